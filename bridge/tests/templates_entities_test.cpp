// Entity templates: layers created for names the table lacks, line types by flags, handle or
// name, book colours, materials, proxy graphics, ACIS text and the walk of entity chains.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "document/book_color.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/material.h"
#include "document/raster_objects.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"
#include "entities/proxy_entity.h"
#include "entities/unknown_entity.h"
#include "exception_support.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/cad_table_template.h"
#include "io/templates/cad_underlay_template.h"
#include "io/templates/object_templates.h"

using namespace builder_test;
using document::Layer;
using document::LineType;
using entities::Line;
using LineTemplate = CadEntityTemplateT<Line>;

namespace {

// Exposes the chain walk of templates.
class Walker : public CadTemplate {
public:
    // The base takes the object it builds. A fresh Line fills that place, and it has no part in
    // what the walk returns.
    Walker() : CadTemplate(std::make_shared<Line>()) {}
    using CadTemplate::getEntitiesCollection;
};

// Gives a line template that refers to its layer by name alone, as LayerHandle stays unset. The
// caller still has to register it with a builder under a handle before Build.
std::shared_ptr<LineTemplate> lineOn(const std::string &layer)
{
    auto t = std::make_shared<LineTemplate>();
    t->LayerName = layer;
    return t;
}

} // namespace

TEST(EntityTemplate, MissingLayerIsCreatedOnceWithTwoWarnings)
{
    Fixture f;
    // The two names differ only in case, so both lines have to end on the same table entry. Build
    // order matters below: the first build creates the layer and the second finds it.
    auto first = f.builder.add(lineOn("Walls"), 0x10);
    auto second = f.builder.add(lineOn("WALLS"), 0x11);
    first->Build(f.builder);
    // The failed lookup reports first, then the creation. Handles are printed in decimal, so 0x10
    // reads 16, and the part after "handle:" is blank because the template has a name but no layer
    // handle.
    ASSERT_EQ(f.builder.messages,
              (std::vector<std::string>{
                  "Ostrel.Tables.Layer table reference with handle:  | name: Walls not found for "
                  "Ostrel.Entities.Line with handle 16",
                  "Layer Walls not found in the LAYER table, created for Ostrel.Entities.Line with handle 16"}));
    EXPECT_EQ(f.builder.types[1], NotificationType::Warning);
    auto created = first->Typed()->GetLayer();
    EXPECT_EQ(created->Name(), "Walls");
    std::shared_ptr<Layer> inDocument;
    // The key is lower case while the layer was created as "Walls", so this also checks that the
    // table ignores case. Finding it here proves the new layer joined the document and not just
    // the line.
    ASSERT_TRUE(f.doc->GetTable<document::LayersTable>(document::DocumentTable::Layers)->TryGetValue("walls", inDocument));
    EXPECT_EQ(inDocument, created);

    // Cleared so that the check below covers the second build alone.
    f.builder.messages.clear();
    second->Build(f.builder);
    EXPECT_TRUE(f.builder.messages.empty());
    // Compares pointers, not names: a second layer with an equal name would fail here.
    EXPECT_EQ(second->Typed()->GetLayer(), created);

    // Neither name nor handle: the constructor's layer stays, silently.
    auto plain = f.builder.add(std::make_shared<LineTemplate>(), 0x12);
    plain->Build(f.builder);
    EXPECT_TRUE(f.builder.messages.empty());
    EXPECT_EQ(plain->Typed()->GetLayer()->Name(), "0");
}

TEST(EntityTemplate, LayerByHandleWinsOverName)
{
    Fixture f;
    auto byHandle = std::make_shared<Layer>("ByHandle");
    byHandle->SetHandle(0x30);
    // The two ways to a layer use different registries: a handle goes through the builder's
    // templates, a name through the Layers table. This template is what makes 0x30 resolvable.
    f.builder.add(std::make_shared<CadTableEntryTemplate<Layer>>(byHandle), 0x30);
    f.builder.Layers->Add(byHandle);
    // This layer must exist for the test to mean anything. With both references able to resolve,
    // the result shows which one is tried first, and no warning can come from a failed name.
    f.builder.Layers->Add(std::make_shared<Layer>("ByName"));
    auto t = f.builder.add(lineOn("ByName"), 0x10);
    t->LayerHandle = 0x30;
    t->Build(f.builder);
    EXPECT_EQ(t->Typed()->GetLayer(), byHandle);
    EXPECT_TRUE(f.builder.messages.empty());
}

// The line-type flags choose the name; flag 3 leaves the handle to decide.
TEST(EntityTemplate, LineTypeFlagsHandlesAndNames)
{
    Fixture f;
    // These four have no template, so they can be found by name only. Center, added next, is also
    // reachable by handle 0x40.
    for (const char *name : {"ByLayer", "ByBlock", "Continuous", "Dashed"})
        f.builder.LineTypesTable->Add(std::make_shared<LineType>(name));
    auto center = std::make_shared<LineType>("Center");
    f.builder.add(std::make_shared<CadTableEntryTemplate<LineType>>(center), 0x40);
    f.builder.LineTypesTable->Add(center);

    // An empty optional stands for a value that was not read, which differs from a flag of 0: that
    // one picks ByLayer.
    struct Case {
        std::optional<uint8_t> flags;
        std::optional<uint64_t> handle;
        const char *name;
        const char *expected;
    };
    // The first row has flag 0 and the name Dashed and still gives ByLayer, so the flag beats the
    // name. In the fourth, flag 3 passes the choice to handle 0x40, giving Center over Dashed. The
    // last has neither flag nor handle, so the name decides, whatever its case.
    const Case cases[] = {
        {0, std::nullopt, "Dashed", "ByLayer"}, {1, std::nullopt, "", "ByBlock"},
        {2, std::nullopt, "", "Continuous"},    {3, 0x40, "Dashed", "Center"},
        {std::nullopt, std::nullopt, "dashed", "Dashed"},
    };
    // Every template needs a handle of its own. The five cases use 0x100 to 0x104, which leaves
    // 0x105 for the missing line type after the loop.
    uint64_t handle = 0x100;
    for (const auto &c : cases) {
        auto t = f.builder.add(std::make_shared<LineTemplate>(), handle++);
        t->LtypeFlags = c.flags;
        t->LineTypeHandle = c.handle;
        t->LineTypeName = c.name;
        t->Build(f.builder);
        EXPECT_EQ(t->Typed()->GetLineType()->Name(), c.expected) << c.expected;
    }
    EXPECT_TRUE(f.builder.messages.empty());

    // A missing line type warns and keeps the default; no line type is created.
    auto missing = f.builder.add(std::make_shared<LineTemplate>(), handle);
    missing->LineTypeName = "Phantom";
    missing->Build(f.builder);
    EXPECT_EQ(f.builder.messages.size(), 1u);
    EXPECT_EQ(missing->Typed()->GetLineType()->Name(), "ByLayer");
    // Here line types differ from layers, which are created when their name is unknown.
    EXPECT_FALSE(f.builder.LineTypesTable->Contains("Phantom"));
}

TEST(EntityTemplate, BookColourAndMaterialByHandle)
{
    Fixture f;
    auto color = std::make_shared<document::BookColor>("BOOK$RED");
    // The colour is wrapped in the general template for non-graphical objects, so the lookup has
    // to judge by the kind of the object found and not by the kind of template.
    f.builder.add(std::make_shared<CadNonGraphicalObjectTemplate>(color), 0x50);
    auto material = f.builder.add(std::make_shared<CadMaterialTemplate>(), 0x51);
    auto t = f.builder.add(std::make_shared<LineTemplate>(), 0x10);
    t->ColorHandle = 0x50;
    t->MaterialHandle = 0x51;
    t->Build(f.builder);
    EXPECT_EQ(t->Typed()->GetBookColor(), color);
    EXPECT_EQ(t->Typed()->GetMaterial(), material->Typed());

    // Handles of other kinds resolve to nothing, without a report.
    auto wrong = f.builder.add(std::make_shared<LineTemplate>(), 0x11);
    // The two handles are swapped: 0x51 is the material and 0x50 the colour. The name RED is given
    // as well, yet the book colour stays null.
    wrong->ColorHandle = 0x51;
    wrong->MaterialHandle = 0x50;
    wrong->BookColorName = "RED";
    wrong->Build(f.builder);
    EXPECT_EQ(wrong->Typed()->GetBookColor(), nullptr);
    EXPECT_EQ(wrong->Typed()->GetMaterial(), nullptr);
    EXPECT_TRUE(f.builder.messages.empty());
}

// Proxy graphics are decoded only when not ignored; bytes that do not decode cost the
// graphics, not the entity.
TEST(EntityTemplate, ProxyGraphics)
{
    Fixture f;
    auto ignored = f.builder.add(std::make_shared<LineTemplate>(), 0x10);
    // The fixture's builder starts with proxy graphics ignored, so these bytes are never decoded
    // and cause no message. The next block feeds the same bytes with decoding switched on.
    ignored->ProxyGraphics = std::vector<uint8_t>{1, 2, 3};
    ignored->Build(f.builder);
    EXPECT_FALSE(ignored->Typed()->HasProxyGeometries());
    EXPECT_TRUE(f.builder.messages.empty());

    f.builder.ignoreProxyGraphics = false;
    auto broken = f.builder.add(std::make_shared<LineTemplate>(), 0x11);
    broken->ProxyGraphics = std::vector<uint8_t>{1, 2, 3};
    broken->Build(f.builder);
    EXPECT_FALSE(broken->Typed()->HasProxyGeometries());
    // Asserted before indexing, because messages[0] on an empty vector would be undefined
    // behaviour.
    ASSERT_EQ(f.builder.messages.size(), 1u);
    EXPECT_EQ(f.builder.messages[0], "Proxy graphics of Ostrel.Entities.Line with handle 17 could not be read");
}

TEST(EntityTemplate, ObjectDataCarriesTheReferencesAsRead)
{
    // This template is neither registered nor built. The data therefore shows the references as
    // they were set, with no table lookup behind them.
    auto t = std::make_shared<LineTemplate>();
    t->CadObject->SetHandle(0x10);
    t->LayerName = "L";
    t->LayerHandle = 7;
    t->LineTypeName = "Dashed";
    t->BookColorName = "RED";
    t->OwnerHandle = 3;
    // The scale is set on the line itself and the names on the template, so GetObjectData has to
    // gather from both.
    t->Typed()->SetLineTypeScale(2.5);
    auto data = t->GetObjectData();
    EXPECT_EQ(data.Handle(), 0x10u);
    EXPECT_EQ(data.OwnerHandle(), 3u);
    ASSERT_TRUE(data.GetEntityData());
    const auto &e = *data.GetEntityData();
    EXPECT_EQ(e.Layer.Name, "L");
    EXPECT_EQ(e.Layer.Handle, 7u);
    EXPECT_EQ(e.LineType.Name, "Dashed");
    // A handle that was not set stays empty instead of turning into 0.
    EXPECT_FALSE(e.LineType.Handle);
    EXPECT_EQ(e.BookColor.Name, "RED");
    EXPECT_EQ(e.LineTypeScale, 2.5);
}

TEST(EntityTemplate, UnlinkedReferencesAreFreeObjectsOfTheNames)
{
    auto t = lineOn("Walls");
    t->LineTypeName = "Dashed";
    // No builder takes part, so the names cannot be looked up. The line gets new objects carrying
    // those names, and its layer belongs to no document.
    t->SetUnlinkedReferences();
    EXPECT_EQ(t->Typed()->GetLayer()->Name(), "Walls");
    EXPECT_EQ(t->Typed()->GetLineType()->Name(), "Dashed");
    EXPECT_EQ(t->Typed()->GetLayer()->Document(), nullptr);
}

TEST(ModelerGeometryTemplate, AcisTextLinesContinuationsAndCoding)
{
    // When line is true the text starts a new line of ACIS text; when false it is joined to the
    // text before it.
    struct Piece {
        bool line;
        const char *text;
    };
    // A continuation adds no break: "400 0 1" and " 0" give "400 0 1 0". An empty continuation at
    // the start leaves no blank line behind. The last row is coded: each character other than a
    // blank becomes 159 minus its code, so '>' (62) gives 'a' (97), '=' gives 'b' and '<' gives
    // 'c', while blanks and line breaks stay.
    const std::pair<std::vector<Piece>, const char *> cases[] = {
        {{{true, "400 0 1"}, {false, " 0"}}, "400 0 1 0"},
        {{{true, "400 0 1"}, {true, " 0"}}, "400 0 1\n 0"},
        {{{false, ""}, {true, "7 x"}}, "7 x"},
        {{{true, "  >=<"}, {true, "="}, {false, ">"}}, "  abc\nba"},
    };
    for (const auto &[pieces, expected] : cases) {
        CadModelerGeometryTemplateT<entities::Solid3D> t;
        for (const auto &p : pieces) p.line ? t.AppendAcisLine(p.text) : t.AppendAcisContinuation(p.text);
        EXPECT_EQ(t.AcisText(), expected);
    }

    Fixture f;
    auto fresh = f.builder.add(std::make_shared<CadModelerGeometryTemplateT<entities::Solid3D>>(), 0x10);
    fresh->AppendAcisLine("700 0 1 0");
    fresh->Build(f.builder);
    EXPECT_EQ(fresh->Typed()->AcisData(), (std::vector<uint8_t>{'7', '0', '0', ' ', '0', ' ', '1', ' ', '0'}));

    auto stored = f.builder.add(std::make_shared<CadModelerGeometryTemplateT<entities::Solid3D>>(), 0x11);
    // Data already on the solid wins: the text lines collected by the template do not replace it
    // during Build.
    stored->Typed()->SetAcisData(std::vector<uint8_t>{1, 2});
    stored->AppendAcisLine("700 0 1 0");
    stored->Build(f.builder);
    EXPECT_EQ(stored->Typed()->AcisData(), (std::vector<uint8_t>{1, 2}));
}

TEST(EntityChain, LinksConsecutiveHandlesMissingStartsLoopsAndKinds)
{
    Fixture f;
    std::map<uint64_t, std::shared_ptr<LineTemplate>> t;
    // NextEntity is left unset, so the walk steps to the next handle number: 0x10, 0x11, 0x12. The
    // gaps before 0x20 and 0x30 keep these groups apart.
    for (uint64_t h : {0x10, 0x11, 0x12, 0x20, 0x30}) t[h] = f.builder.add(std::make_shared<LineTemplate>(), h);
    f.builder.add(std::make_shared<CadTableEntryTemplate<Layer>>(std::make_shared<Layer>("x")), 0x31);
    auto handles = [&](uint64_t first, uint64_t end) {
        std::vector<uint64_t> out;
        for (const auto &e : Walker().getEntitiesCollection<entities::Entity>(f.builder, first, end))
            out.push_back(e->Handle());
        return out;
    };
    EXPECT_EQ(handles(0x10, 0x12), (std::vector<uint64_t>{0x10, 0x11, 0x12}));
    EXPECT_EQ(handles(0x30, 0x40), (std::vector<uint64_t>{0x30})); // a layer ends the walk
    EXPECT_TRUE(f.builder.messages.empty());

    // The start is missing, so the walk reports it and returns just the entity at the end handle.
    // It does not search upwards, or 0x10 and 0x11 would be in the result.
    EXPECT_EQ(handles(0x05, 0x12), (std::vector<uint64_t>{0x12}));
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Leading entity with handle 5 not found."});

    // A set NextEntity beats the next number: 0x10 now leads to 0x20 and from there back to 0x12,
    // so 0x11 is left out.
    t[0x10]->NextEntity = 0x20;
    t[0x20]->NextEntity = 0x12;
    EXPECT_EQ(handles(0x10, 0x12), (std::vector<uint64_t>{0x10, 0x20, 0x12}));
    t[0x12]->NextEntity = 0x10; // a damaged chain that loops
    // The end handle 0x99 is never met, so only the return to 0x10 can stop this walk. Each entity
    // is listed once.
    EXPECT_EQ(handles(0x10, 0x99), (std::vector<uint64_t>{0x10, 0x20, 0x12}));

    // The chain holds lines while circles are asked for. The walk throws instead of leaving out
    // entities of another type.
    EXPECT_EQ(test_support::kindOf([&] { Walker().getEntitiesCollection<entities::Circle>(f.builder, 0x10, 0x12); }),
              ErrorKind::InvalidCast);
}

// Only kinds that carry no class of their own may come with a class record silently.
TEST(EntityTemplate, ClassRecordWarningSparesProxiesAndUnknownEntities)
{
    Fixture f;
    auto line = f.builder.add(std::make_shared<LineTemplate>(), 0x10);
    auto proxy = f.builder.add(std::make_shared<CadEntityTemplate>(std::make_shared<entities::ProxyEntity>()), 0x11);
    auto unknown =
        f.builder.add(std::make_shared<CadEntityTemplate>(std::make_shared<entities::UnknownEntity>(nullptr)), 0x12);
    // Messages pile up over the three builds, so the single one expected below shows that the
    // proxy and the unknown entity added none.
    for (const auto &t : std::vector<std::shared_ptr<CadEntityTemplate>>{line, proxy, unknown}) {
        t->DxfClass = std::make_shared<document::DxfClass>();
        t->Build(f.builder);
    }
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Ostrel.Entities.Line does not implement IDxfClassDefined"});
}

TEST(UnderlayTemplate, DefinitionByHandleOrAWarning)
{
    Fixture f;
    auto definition = std::make_shared<document::PdfUnderlayDefinition>();
    f.builder.add(std::make_shared<CadNonGraphicalObjectTemplate>(definition), 0x20);
    // A registered object of the wrong kind, so that 0x21 resolves to something that is not an
    // underlay definition.
    f.builder.add(std::make_shared<CadMaterialTemplate>(), 0x21);
    using PdfTemplate = CadUnderlayTemplate<document::PdfUnderlayDefinition>;
    auto found = f.builder.add(std::make_shared<PdfTemplate>(std::make_shared<entities::PdfUnderlay>()), 0x10);
    found->DefinitionHandle = 0x20;
    found->Build(f.builder);
    EXPECT_EQ(std::dynamic_pointer_cast<entities::PdfUnderlay>(found->CadObject)->Definition(), definition);
    EXPECT_TRUE(f.builder.messages.empty());

    auto wrongKind = f.builder.add(std::make_shared<PdfTemplate>(std::make_shared<entities::PdfUnderlay>()), 0x11);
    wrongKind->DefinitionHandle = 0x21;
    wrongKind->Build(f.builder);
    // The entity survives with no definition; the wrong object is not attached.
    EXPECT_EQ(std::dynamic_pointer_cast<entities::PdfUnderlay>(wrongKind->CadObject)->Definition(), nullptr);
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"UnderlayDefinition not found for 17"});
}
