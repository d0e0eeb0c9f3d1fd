// Table-entry templates: layer line types and materials, line-type segments with their text
// styles, dimension-style references, viewport UCSs and extended-record handles.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "document/cad_dictionary.h"
#include "document/material.h"
#include "document/text_style.h"
#include "io/templates/object_templates.h"
#include "io/templates/table_entry_templates.h"
#include "io/templates/xrecord_template.h"

using namespace builder_test;
using document::LineType;

// One layer resolves both references silently. The other names a line type that is not in the
// table and must keep a usable default.
TEST(LayerTemplate, LineTypeMaterialAndTheMissingLineTypeWarnings)
{
    Fixture f;
    auto dashed = std::make_shared<LineType>("Dashed");
    // The line type is given no handle and only enters the table, so the layer can reach it by
    // name alone. The lookup ignores case.
    f.builder.LineTypesTable->Add(dashed);
    auto material = f.builder.add(std::make_shared<CadMaterialTemplate>(), 0x20);

    auto good = f.builder.add(std::make_shared<CadLayerTemplate>(std::make_shared<document::Layer>("A")), 0x10);
    good->LineTypeName = "DASHED";
    good->MaterialHandle = 0x20;
    good->Build(f.builder);
    EXPECT_EQ(good->Typed()->GetLineType(), dashed);
    EXPECT_EQ(good->Typed()->Material(), material->Typed());
    EXPECT_TRUE(f.builder.messages.empty());

    auto missing = f.builder.add(std::make_shared<CadLayerTemplate>(std::make_shared<document::Layer>("B")), 0x11);
    missing->LineTypeName = "Hidden";
    missing->Build(f.builder);
    // A single missing name gives two warnings in this order: first the general table lookup, then
    // the layer's own. No handle was set, so both leave its place blank, and 17 is the layer's
    // 0x11.
    EXPECT_EQ(f.builder.messages,
              (std::vector<std::string>{"Ostrel.Tables.LineType table reference with handle:  | name: Hidden not found "
                                        "for Ostrel.Tables.Layer with handle 17",
                                        "Linetype with handle  could not be found for layer B"}));
    // The failed lookup must not clear the line type the layer already had.
    EXPECT_EQ(missing->Typed()->GetLineType()->Name(), "Continuous");
}

// Checks that Build moves the segments over in the order they were read and makes the line type
// their owner, whether or not a style was found.
TEST(LineTypeTemplate, SegmentsInOrderWithTheirStyles)
{
    Fixture f;
    auto style = std::make_shared<document::TextStyle>("Shapes");
    f.builder.add(std::make_shared<CadTableEntryTemplate<document::TextStyle>>(style), 0x30);
    auto t = f.builder.add(std::make_shared<CadLineTypeTemplate>(std::make_shared<LineType>("Fence")), 0x10);
    for (double length : {0.5, -0.25, 0.0}) {
        // Declared inside the loop so that each pass gets a segment of its own; one shared
        // template would leave every entry with the last length.
        CadLineTypeTemplate::SegmentTemplate segment;
        segment.Segment->SetLength(length);
        t->SegmentTemplates.push_back(segment);
    }
    // The first segment keeps its default style handle, so the three cover no style, a found style
    // and a missing one.
    t->SegmentTemplates[1].StyleHandle = 0x30;
    t->SegmentTemplates[2].StyleHandle = 0x99; // names nothing: added without a style
    t->Build(f.builder);
    const auto &segments = t->Typed()->Segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0]->Length(), 0.5);
    EXPECT_EQ(segments[1]->Style(), style);
    EXPECT_EQ(segments[2]->Style(), nullptr);
    // Ownership is checked on the segment whose style failed, since that one shows a missing style
    // does not cut the adoption short.
    EXPECT_EQ(segments[2]->Owner(), t->Typed().get());
    EXPECT_TRUE(f.builder.messages.empty());
}

// Mixes the two ways of referring to a table entry: the text style and the arrow block go by name,
// the extension line type by handle. Names differ in case from the entries on purpose.
TEST(DimensionStyleTemplate, ReferencesByHandleAndNameAndTheirWarnings)
{
    Fixture f;
    auto text = std::make_shared<document::TextStyle>("Romans");
    f.builder.TextStyles->Add(text);
    auto center = std::make_shared<LineType>("Center");
    // Registered through a template and not put in the line type table, so handle 0x40 is the way
    // to it.
    f.builder.add(std::make_shared<CadTableEntryTemplate<LineType>>(center), 0x40);
    auto arrow = std::make_shared<document::BlockRecord>("_Dot");
    f.builder.BlockRecords->Add(arrow);

    auto t = f.builder.add(std::make_shared<CadDimensionStyleTemplate>(std::make_shared<document::DimensionStyle>("D")), 0x10);
    t->TextStyle_Name = "ROMANS";
    t->Dimltex1 = 0x40;
    t->Dimltex2 = 0;       // no handle: no lookup warning
    t->DIMBL_Name = "_dot";
    t->DIMBLK1 = 0x41;     // names nothing
    t->BlockHandle = 0;    // not from an external reference
    t->Build(f.builder);
    auto style = t->Typed();
    EXPECT_EQ(style->Style(), text);
    EXPECT_EQ(style->LineTypeExt1(), center);
    EXPECT_EQ(style->ArrowBlock(), arrow);
    EXPECT_EQ(style->DimArrow1(), nullptr);
    // Exactly one warning, for DIMBLK1: 0x41 is 65 and the style's 0x10 is 16. The two zero
    // handles add nothing to the list.
    EXPECT_EQ(f.builder.messages,
              std::vector<std::string>{"Ostrel.Tables.BlockRecord table reference with handle: 65 | name:  not found "
                                       "for Ostrel.Tables.DimensionStyle with handle 16"});
}

// A handle that names nothing is reported, while a zero handle counts as no reference and stays
// silent.
TEST(VPortTemplate, UcsReferencesAndTheBoundaryWarnings)
{
    Fixture f;
    auto ucs = std::make_shared<document::UCS>("Front");
    f.builder.add(std::make_shared<CadUcsTemplate>(ucs), 0x20);
    auto t = f.builder.add(std::make_shared<CadVPortTemplate>(std::make_shared<document::VPort>("*Active")), 0x10);
    t->BaseUcsHandle = 0x20;
    t->NamedUcsHandle = 0x21;
    t->Build(f.builder);
    EXPECT_EQ(t->Typed()->BaseUcs(), ucs);
    EXPECT_EQ(t->Typed()->NamedUcs(), nullptr);
    // The text speaks of a boundary, but the handle is that of the named UCS: 0x21 is 33, and 16
    // is the viewport's 0x10.
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Boundary 33 not found for viewport 16"});

    // Cleared so that the final check sees only what the second viewport reports.
    f.builder.messages.clear();
    auto silent = f.builder.add(std::make_shared<CadVPortTemplate>(std::make_shared<document::VPort>("V2")), 0x11);
    silent->BaseUcsHandle = 0;
    silent->Build(f.builder);
    EXPECT_TRUE(f.builder.messages.empty());
}

// A record entry first holds the raw handle as a number. Build replaces it with the object when
// one is registered under that handle and otherwise leaves the number in place.
TEST(XRecordTemplate, HandlesBecomeObjectsOrStayWithAWarning)
{
    Fixture f;
    auto target = f.builder.add(std::make_shared<CadMaterialTemplate>(), 0x20);
    auto t = f.builder.add(std::make_shared<CadXRecordTemplate>(), 0x10);
    auto record = t->Typed();
    record->CreateEntry(1, std::string("text"));
    // CreateEntry returns the entry it made, and handing it to AddHandleReference marks it for
    // resolving. The text entry above is not marked, so Build must leave it alone.
    t->AddHandleReference(record->CreateEntry(330, uint64_t{0x20}));
    t->AddHandleReference(record->CreateEntry(340, uint64_t{0x21}));
    t->Build(f.builder);
    const auto &entries = record->Entries();
    EXPECT_EQ(entries[0]->Value(), document::DxfValue(std::string("text")));
    const auto *linked = entries[1]->Value().TryGet<document::DxfObject>();
    ASSERT_TRUE(linked);
    // Both sides are compared as the same base pointer, because the address of a base part can
    // differ from that of the whole object.
    EXPECT_EQ(linked->get(), static_cast<document::IHandledCadObject *>(target->Typed().get()));
    // The unresolved handle survives as a number, so the information is not lost; the warning
    // prints it as 33.
    EXPECT_EQ(entries[2]->Value(), document::DxfValue(uint64_t{0x21}));
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"XRecord with handle 16 reference with handle 33 not found."});
}

// A record the read placed nowhere lets go of its links with its template: one linked to
// itself is freed.
TEST(XRecordTemplate, UnplacedRecordFreesWithItsTemplate)
{
    // Declared outside the block so that it outlives the fixture and the template, and can tell
    // afterwards whether the record was freed.
    std::weak_ptr<document::XRecord> weak;
    {
        Fixture f;
        auto t = f.builder.add(std::make_shared<CadXRecordTemplate>(), 0x10);
        weak = t->Typed();
        // 0x10 is the record's own handle, so after Build the record holds a link to itself, which
        // would keep it alive unless something breaks the cycle.
        t->AddHandleReference(t->Typed()->CreateEntry(340, uint64_t{0x10}));
        t->Build(f.builder);
        // These two checks keep the test meaningful: the self link really was made, and no
        // document owns the record.
        ASSERT_TRUE(t->Typed()->Entries()[0]->Value().TryGet<document::DxfObject>());
        ASSERT_FALSE(t->Typed()->Document());
    }
    EXPECT_TRUE(weak.expired());
}

// The entry handles act as a set, so adding 5 twice counts once. The failed cast shows that code
// looking for table templates will pass this one by.
TEST(ControlTemplates, ViewportEntityControlIsAPlainObjectTemplate)
{
    Fixture f;
    auto t = std::make_shared<CadViewportEntityControlTemplate>();
    t->EntryHandles.Add(5);
    t->EntryHandles.Add(5);
    EXPECT_EQ(t->EntryHandles.Count(), 1u);
    f.builder.add(t, 0x10);
    t->Build(f.builder);
    EXPECT_TRUE(t->HasBeenBuilt);
    EXPECT_EQ(dynamic_cast<ICadTableTemplate *>(t.get()), nullptr);
}
