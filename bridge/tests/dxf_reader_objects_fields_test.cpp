// Table styles, fields and field lists through the OBJECTS reader, and the builds of their
// templates and of table entity cells.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builder_support.h"
#include "document/annotation_context.h"
#include "document/table_style.h"
#include "entities/table_entity.h"
#include "io/templates/cad_table_templates.h"
#include "objects_read_support.h"

namespace {

using namespace objects_test;
using document::TableStyle;

// A value record that holds the text `text`.
Groups textValue(const std::string &text)
{
    // The text stands under both 1 and 302, so a test can compare the value and its FormattedValue
    // with the same string. The closing 304 matters as much as the text: it tells the reader that
    // the groups after it belong to the field again, or start the next key.
    return {{90, "4"}, {1, text}, {94, "0"}, {300, ""}, {302, text}, {304, "ACVALUE_END"}};
}

// Joins the parts in the order given, with nothing put between them. The reader gives a code its
// meaning from the groups before it, so a part moved in a call changes what the record says.
Groups concat(std::initializer_list<Groups> parts)
{
    Groups out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(DxfReaderTableStyle, CellStyleGroupsActOnTheLastCellStyle)
{
    // Groups before the first 7 describe the table style itself. Each 7 opens a new cell style and
    // names its text style, and what follows goes to that cell style until the next 7. So 62 is
    // read twice here, as colour 1 of the first cell style and colour 7 of the second.
    ObjectsRead read({{0, "TABLESTYLE"}, {5, "20"}, {330, "1"}, {100, "AcDbTableStyle"}, {3, "Mine"}, {70, "1"},
                      {71, "0"}, {40, "0.25"}, {41, "0.5"}, {280, "1"}, {281, "0"},
                      {7, "Standard"}, {140, "2.5"}, {170, "5"}, {62, "1"}, {63, "2"}, {283, "1"}, {90, "1"}, {91, "2"},
                      {274, "25"}, {284, "1"}, {64, "3"}, {279, "50"}, {289, "0"}, {69, "4"},
                      {7, "Second"}, {62, "7"}, {276, "13"}, {286, "1"}, {1, "ignored"}});
    read.run();
    auto tmpl = read.get<io::CadTableStyleTemplate>(0x20);
    ASSERT_TRUE(tmpl);
    auto style = tmpl->Typed();
    EXPECT_EQ(style->Description(), std::optional<std::string>("Mine"));
    EXPECT_EQ(style->FlowDirection(), document::TableFlowDirectionType::Up);
    EXPECT_DOUBLE_EQ(style->HorizontalCellMargin(), 0.25);
    EXPECT_DOUBLE_EQ(style->VerticalCellMargin(), 0.5);
    EXPECT_TRUE(style->SuppressTitle());

    ASSERT_EQ(tmpl->CellStyleTemplates.size(), 2u);
    // The current template is the one opened last. It is the same pointer as the last list entry,
    // not a copy, so groups written through it show up in the list.
    EXPECT_EQ(tmpl->CurrentCellStyleTemplate, tmpl->CellStyleTemplates[1]);
    const TableStyle::CellStyle &first = tmpl->CellStyleTemplates[0]->GetCellStyle();
    EXPECT_EQ(tmpl->CellStyleTemplates[0]->TextStyleName, "Standard");
    EXPECT_DOUBLE_EQ(first.TextHeight, 2.5);
    EXPECT_EQ(first.CellAlignment, TableStyle::CellAlignmentType::MiddleCenter);
    EXPECT_EQ(first.Color, document::Color(int16_t(1)));
    EXPECT_EQ(first.BackgroundColor, document::Color(int16_t(2)));
    EXPECT_TRUE(first.IsFillColorOn);
    EXPECT_EQ(first.Type, TableStyle::CellStyleType::Cell);
    EXPECT_EQ(first.StyleClass, TableStyle::CellStyleClass::Label);
    // Border 0 is the top one, border 5 the right one.
    EXPECT_EQ(first.TopBorder.LineWeight, static_cast<document::LineWeightType>(25));
    // A border's codes are a base plus its number n: line weight 274 + n, this flag 284 + n,
    // colour 64 + n. Border 0 thus takes 274, 284 and 64, and border 5 takes 279, 289 and 69.
    EXPECT_TRUE(first.TopBorder.IsInvisible);
    EXPECT_EQ(first.TopBorder.Color, document::Color(int16_t(3)));
    EXPECT_EQ(first.RightBorder.LineWeight, static_cast<document::LineWeightType>(50));
    EXPECT_FALSE(first.RightBorder.IsInvisible);
    EXPECT_EQ(first.RightBorder.Color, document::Color(int16_t(4)));

    const TableStyle::CellStyle &second = tmpl->CellStyleTemplates[1]->GetCellStyle();
    EXPECT_EQ(tmpl->CellStyleTemplates[1]->TextStyleName, "Second");
    EXPECT_EQ(second.Color, document::Color(int16_t(7)));
    // 276 is 274 + 2 and 286 is 284 + 2, so both belong to border 2, the bottom one.
    EXPECT_EQ(second.BottomBorder.LineWeight, static_cast<document::LineWeightType>(13));
    EXPECT_TRUE(second.BottomBorder.IsInvisible);
    // The flag set by 284 in the first cell style must not carry over: every cell style starts
    // with borders of its own.
    EXPECT_FALSE(second.TopBorder.IsInvisible);
}

TEST(DxfReaderTableStyle, CellStyleGroupBeforeAnyCellStyleIsAReadError)
{
    // The 62 comes while no cell style is open. The 7 after it would open one, but too late, as
    // the read of this object has already failed. The second record shows whether reading picks up
    // at the next object.
    const Groups body = {{0, "TABLESTYLE"}, {5, "20"}, {100, "AcDbTableStyle"}, {62, "1"}, {7, "Standard"},
                         {0, "TABLESTYLE"}, {5, "21"}, {100, "AcDbTableStyle"}, {3, "Next"}};
    ObjectsRead strict(body);
    EXPECT_TRUE(strict.fails());

    ObjectsRead tolerant(body, true);
    tolerant.run();
    // The failed object leaves no template at all, not one filled up to the bad group.
    EXPECT_FALSE(tolerant.get<io::CadTableStyleTemplate>(0x20));
    ASSERT_TRUE(tolerant.get<io::CadTableStyleTemplate>(0x21));
    ASSERT_EQ(tolerant.of(NotificationType::Error).size(), 1u);
    // rfind with start position 0 can match only at the beginning, so this is a test for the
    // prefix. The line number that follows is left open.
    EXPECT_EQ(tolerant.of(NotificationType::Error)[0].rfind("Error while reading an object at line ", 0), 0u);
}

// Two ways for Build to fill the data, header and title styles from the list of cell styles. Names
// decide where they are given; a list of three without names is taken by position.
TEST(TableStyleTemplate, StandardCellStylesTakenByNameOrElseByPosition)
{
    builder_test::Fixture f;
    auto named = f.builder.add(std::make_shared<io::CadTableStyleTemplate>(), 0x30);
    // A copy, not a reference: Build works on the same style object, and a reference would compare
    // the title with itself.
    const TableStyle::CellStyle titleBefore = named->Typed()->TitleCellStyle();
    // The order is chosen so that position would give another result. By position the second entry
    // would be the title, but its name makes it the header. The two standard names differ in case,
    // and both have to be found.
    const char *names[] = {"_data", "_HEADER", "Mine"};
    for (int i = 0; i < 3; ++i) {
        auto &cell = named->CreateCurrentCellStyleTemplate().GetCellStyle();
        cell.Name = names[i];
        // The heights 1, 2 and 3 mark the entries, so each check below can tell which one arrived.
        cell.TextHeight = 1.0 + i;
    }
    named->Build(f.builder);
    auto style = named->Typed();
    EXPECT_DOUBLE_EQ(style->DataCellStyle().TextHeight, 1.0);
    EXPECT_EQ(style->DataCellStyle().Name, std::optional<std::string>("_data"));
    EXPECT_DOUBLE_EQ(style->HeaderCellStyle().TextHeight, 2.0);
    // No entry is named as the title, so the title keeps its earlier values. "Mine", with height
    // 3, must not fill the gap.
    EXPECT_EQ(style->TitleCellStyle().Name, titleBefore.Name);
    EXPECT_DOUBLE_EQ(style->TitleCellStyle().TextHeight, titleBefore.TextHeight);

    // A record of three unnamed cell styles (data, title, header, as they are written).
    auto unnamed = f.builder.add(std::make_shared<io::CadTableStyleTemplate>(), 0x31);
    // Heights 10, 11 and 12 stand for positions 0, 1 and 2. The title is in the middle, so it gets
    // 11 and the header 12.
    for (int i = 0; i < 3; ++i) unnamed->CreateCurrentCellStyleTemplate().GetCellStyle().TextHeight = 10.0 + i;
    unnamed->Build(f.builder);
    EXPECT_DOUBLE_EQ(unnamed->Typed()->DataCellStyle().TextHeight, 10.0);
    EXPECT_DOUBLE_EQ(unnamed->Typed()->TitleCellStyle().TextHeight, 11.0);
    EXPECT_DOUBLE_EQ(unnamed->Typed()->HeaderCellStyle().TextHeight, 12.0);
}

TEST(TableStyleTemplate, TextStyleOfACellStyleByNameAndTheWarningWhenMissing)
{
    builder_test::Fixture f;
    auto text = std::make_shared<document::TextStyle>("Notes");
    f.doc->TextStyles()->Add(text);
    auto tmpl = f.builder.add(std::make_shared<io::CadTableStyleTemplate>(), 0x30);
    // Three cases in one list: a name that differs from "Notes" only in case and is found, a name
    // that no text style has, and no name at all. The last one must stay silent, which is why just
    // one warning is expected below.
    tmpl->CreateCurrentCellStyleTemplate().TextStyleName = "notes";
    tmpl->CreateCurrentCellStyleTemplate().TextStyleName = "Missing";
    tmpl->CreateCurrentCellStyleTemplate();
    tmpl->Build(f.builder);
    EXPECT_EQ(tmpl->CellStyleTemplates[0]->GetCellStyle().TextStyle, text);
    std::vector<std::string> warnings;
    // messages and types run in parallel: entry i of one belongs to entry i of the other.
    for (size_t i = 0; i < f.builder.messages.size(); ++i)
        if (f.builder.types[i] == NotificationType::Warning) warnings.push_back(f.builder.messages[i]);
    // The template has a name but no handle, so the text shows nothing between "handle:" and the
    // bar.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Ostrel.Tables.TextStyle table reference with handle:  | name: "
                                                  "Missing not found for Ostrel.Objects.TableStyle.CellStyle"}));
}

TEST(DxfReaderField, ValuesHandlesAndLongTexts)
{
    ObjectsRead read(concat({{{0, "FIELD"}, {5, "40"}, {330, "1"}, {100, "AcDbField"}, {1, "AcVar"},
                              {3, "\\AcVar "}, {3, "Date "}, {2, "\\f M/d/yyyy"}, {90, "0"}, {97, "2"},
                              {331, "A1"}, {331, "A2"}, {360, "C1"}, {91, "1"}, {92, "0"}, {94, "2"}, {95, "2"},
                              {96, "0"}, {300, ""}, {93, "2"}, {6, "A"}},
                             textValue("first"),
                             {{6, "B"}},
                             textValue("second"),
                             {{7, "ACFD_FIELD_VALUE"}},
                             textValue("shown"),
                             {{9, "%tc"}, {301, "1"}, {98, "5"}}}));
    // A value after a 6 goes into Values under that key, and the one after the 7 becomes the
    // field's own Value. After the last end group, 9 and 301 are read as parts of the format
    // string again.
    read.run();
    auto tmpl = read.get<io::CadFieldTemplate>(0x40);
    ASSERT_TRUE(tmpl);
    auto field = tmpl->Typed();
    EXPECT_EQ(field->EvaluatorId, std::optional<std::string>("AcVar"));
    // Pieces before the main group are kept, in file order.
    EXPECT_EQ(field->FieldCode, std::optional<std::string>("\\AcVar Date \\f M/d/yyyy"));
    EXPECT_EQ(field->FormatString, std::optional<std::string>("%tc1"));
    EXPECT_EQ(field->EvaluationOptionFlags, document::EvaluationOptionFlags::OnOpen);
    EXPECT_EQ(field->EvaluationStatusFlags, document::EvaluationStatusFlags::Success);
    // Handles are hexadecimal text in the file: "A1" is 0xA1. The 331 handles and the 360 handle
    // are kept in separate lists, which Build resolves later.
    EXPECT_EQ(tmpl->CadObjectsHandles, (std::vector<uint64_t>{0xA1, 0xA2}));
    EXPECT_EQ(tmpl->ChildrenHandles, (std::vector<uint64_t>{0xC1}));

    ASSERT_EQ(field->Values.Size(), 2u);
    // The key was written as "B", so finding it as "b" shows that the lookup ignores case.
    ASSERT_TRUE(field->Values.Find("A") && field->Values.Find("b"));
    EXPECT_EQ(field->Values.Find("A")->ToString(), "first");
    EXPECT_EQ(field->Values.Find("b")->ToString(), "second");
    EXPECT_EQ(field->Value.ToString(), "shown");
    // Every value read gets a template, in file order: two for the keyed values and a third for
    // the field's own Value.
    ASSERT_EQ(tmpl->CadValueTemplates.size(), 3u);
    EXPECT_EQ(tmpl->CadValueTemplates[0].Value->FormattedValue, std::optional<std::string>("first"));
    EXPECT_EQ(tmpl->CadValueTemplates[1].Value->FormattedValue, std::optional<std::string>("second"));
    // Unhandled groups are reported with type None, so an empty list here means that every group
    // of the record found a place.
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
}

TEST(DxfReaderField, RepeatedKeyIsAReadError)
{
    // The key "A" comes twice with different values. Neither wins: the whole field is dropped,
    // together with the first value that had already been read, and the field after it is still
    // read.
    const Groups body = concat({{{0, "FIELD"}, {5, "40"}, {100, "AcDbField"}, {6, "A"}}, textValue("x"),
                                {{6, "A"}}, textValue("y"), {{0, "FIELD"}, {5, "41"}, {100, "AcDbField"}}});
    ObjectsRead strict(body);
    EXPECT_TRUE(strict.fails());
    ObjectsRead tolerant(body, true);
    tolerant.run();
    EXPECT_FALSE(tolerant.get<io::CadFieldTemplate>(0x40));
    EXPECT_TRUE(tolerant.get<io::CadFieldTemplate>(0x41));
}

TEST(DxfReaderField, ValuesOfOlderFilesEndWithoutTheirEndGroup)
{
    // As 2000 files hold them: no ACVALUE_END, the next key, format or record ends a value.
    ObjectsRead read({{0, "FIELD"}, {5, "40"}, {100, "AcDbField"}, {1, "_text"}, {93, "2"},
                      {6, "ACFD_FIELDTEXT_ATTDEF"}, {90, "1"}, {91, "1"},
                      {6, "ACFD_FIELDTEXT_CHECKSUM"}, {90, "2"}, {140, "350.0"},
                      {7, "ACFD_FIELD_VALUE"}, {90, "0"}, {91, "0"}, {301, "%lu2"}, {98, "0"},
                      {0, "FIELD"}, {5, "41"}, {100, "AcDbField"}, {1, "_text"}, {6, "K"}, {90, "1"}, {91, "7"}});
    // Inside a value 90 is the value type and 91 or 140 its content, so the end of each value has
    // to be recognised, or the next groups would be taken for the wrong thing. The 6 ends the
    // first value, the 7 the second and 301 the third.
    read.run();
    auto first = read.get<io::CadFieldTemplate>(0x40), second = read.get<io::CadFieldTemplate>(0x41);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->Typed()->Values.Size(), 2u);
    // Type 2 takes its content from 140 as a real number, and 350.0 is written back without its
    // fraction.
    EXPECT_EQ(first->Typed()->Values.Find("ACFD_FIELDTEXT_CHECKSUM")->ToString(), "350");
    EXPECT_EQ(first->Typed()->FormatString, std::optional<std::string>("%lu2"));
    // This value is the last thing in the section, so the end of the section has to close it as
    // well.
    EXPECT_EQ(second->Typed()->Values.Find("K")->ToString(), "7");

    // A value of another kind than its type fails the read naming the record and the value type.
    ObjectsRead mismatch({{0, "FIELD"}, {5, "42"}, {100, "AcDbField"}, {6, "K"}, {90, "1"}, {140, "2.5"}});
    // Type 1 takes its content from 91, as in the records above, but here a real number in 140
    // follows. The exact text is checked because the record name and the handle are added to the
    // message of the value reader.
    try {
        mismatch.run();
        // Without this line a read that does not throw would pass the test unnoticed.
        ADD_FAILURE() << "the read went on";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Message(), "A value of another kind than its value type 1. (reading a FIELD object with handle 42)");
    }
}

TEST(DxfReaderField, FieldListTakesTheHandlesOfItsIdSet)
{
    // The meaning of 330 depends on its place: before the first marker it is the owner, after
    // AcDbIdSet a listed field. F1 is listed twice but kept once, so two handles remain although
    // 90 says three.
    ObjectsRead read({{0, "FIELDLIST"}, {5, "50"}, {330, "1"}, {100, "AcDbIdSet"}, {90, "3"}, {330, "F1"},
                      {330, "F2"}, {330, "F1"}, {100, "AcDbFieldList"}});
    read.run();
    auto tmpl = read.get<io::CadFieldListTemplate>(0x50);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(1));
    // Copied into a vector so that the order is compared too: handles stay where they were first
    // seen.
    EXPECT_EQ(std::vector<uint64_t>(tmpl->OwnedObjectsHandlers.begin(), tmpl->OwnedObjectsHandlers.end()),
              (std::vector<uint64_t>{0xF1, 0xF2}));
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
}

TEST(FieldTemplates, BuildsResolveObjectsChildrenAndListedFields)
{
    // Only the templates with handles 0x61 and 0x62 can be found. Each list also names one unknown
    // handle, 0x70 or 0x71, which is skipped and reported without stopping the build.
    builder_test::Fixture f;
    auto child = f.builder.add(std::make_shared<io::CadFieldTemplate>(), 0x61);
    auto other = f.builder.add(std::make_shared<io::CadFieldTemplate>(), 0x62);
    auto field = f.builder.add(std::make_shared<io::CadFieldTemplate>(), 0x60);
    field->CadObjectsHandles = {0x62, 0x70};
    field->ChildrenHandles = {0x71, 0x61};
    field->Build(f.builder);
    ASSERT_EQ(field->Typed()->CadObjects.size(), 1u);
    EXPECT_EQ(field->Typed()->CadObjects[0], other->CadObject);
    EXPECT_EQ(field->Typed()->Children().Count(), 1u);
    // Messages give handles in decimal: 0x70 is 112 and 0x71 is 113. Their order shows that
    // objects are resolved before children.
    EXPECT_EQ(f.builder.messages, (std::vector<std::string>{"[AcDbField] CadObject with handle 112 not found.",
                                                           "[AcDbField] CadObject with handle 113 not found."}));

    // Cleared so that the messages of the list's build can be compared alone.
    f.builder.messages.clear();
    auto list = f.builder.add(std::make_shared<io::CadFieldListTemplate>(), 0x80);
    // The repeated 0x61 counts once and 0x99 (153) belongs to no template, which leaves two
    // fields. The list itself is 0x80, or 128 in the message.
    for (uint64_t h : {0x61, 0x99, 0x61, 0x62}) list->OwnedObjectsHandlers.Add(h);
    list->Build(f.builder);
    ASSERT_EQ(list->Typed()->Fields().size(), 2u);
    EXPECT_EQ(list->Typed()->Fields()[0], child->CadObject);
    EXPECT_EQ(f.builder.messages, (std::vector<std::string>{"Field 153 not found for FieldList 128"}));
}

TEST(TableEntityTemplate, CellsGoRowMajorAndCellsWithoutARowAreDropped)
{
    builder_test::Fixture f;
    auto tmpl = f.builder.add(std::make_shared<io::CadTableEntityTemplate>(), 0x90);
    entities::TableEntity &table = *tmpl->TableEntity();
    // Columns and rows have to be sized first, because CreateCell finds the place of a cell from
    // them. Two columns and three rows leave room for six cells.
    table.Columns().resize(2);
    table.Rows().resize(3);
    for (int i = 0; i < 6; ++i) {
        auto *cell = tmpl->CreateCell(i % 2 ? document::CellType::Block : document::CellType::Text);
        ASSERT_TRUE(cell);
        cell->Cell().CustomData = i;
        // The current cell is the very cell in the table, so data written through either ends up
        // in the same place.
        EXPECT_EQ(tmpl->CurrentCell(), &cell->Cell());
    }
    for (int i = 0; i < 6; ++i) {
        // Cell i belongs in row i / 2 and column i % 2: cell 3 is at (1, 1), cell 4 at (2, 0).
        const auto &cell = table.GetCell(i / 2, i % 2);
        EXPECT_EQ(cell.CustomData, i) << i;
        EXPECT_EQ(cell.Type, i % 2 ? document::CellType::Block : document::CellType::Text) << i;
    }
    // The templates still reach their cells after the rows grew.
    EXPECT_EQ(tmpl->CadTableCellTemplates[0]->Cell().CustomData, 0);

    // The seventh cell has no row left. It gets no template, and the current cell becomes null
    // rather than staying on the sixth, so a caller has to check for null before it writes.
    EXPECT_EQ(tmpl->CreateCell(document::CellType::Text), nullptr);
    EXPECT_EQ(tmpl->CurrentCell(), nullptr);
    EXPECT_EQ(tmpl->CadTableCellTemplates.size(), 6u);
    tmpl->Build(f.builder);
    // 0x90 is 144. No style handle or name was set, which leaves the gap after "[TableStyle]".
    EXPECT_TRUE(f.builder.Has("[TableStyle]  not found for table with handle 144"));
    // CreateCell only counts the dropped cells; the report comes once, from Build.
    EXPECT_TRUE(f.builder.Has(
        "[Ostrel.Entities.TableEntity] 1 cells without a row were dropped from the table with handle 144"));
}

TEST(TableEntityTemplate, ContentValuesResolveTheirObjectsAtBuild)
{
    builder_test::Fixture f;
    auto target = f.builder.add(std::make_shared<io::CadFieldTemplate>(), 0x95);
    auto style = f.builder.add(std::make_shared<io::CadTableStyleTemplate>(), 0x96);
    auto tmpl = f.builder.add(std::make_shared<io::CadTableEntityTemplate>(), 0x90);
    tmpl->StyleHandle = 0x96;
    // Without a column and a row CreateCell would return null, and the call to AddContent on its
    // result below would have nothing to work on.
    tmpl->TableEntity()->Columns().resize(1);
    tmpl->TableEntity()->Rows().resize(1);
    auto &content = tmpl->CreateCell(document::CellType::Text)->AddContent();
    // The value made here is handed to the template alone. The checks below look at the cell's
    // content, so Build has to resolve the handle and bring the result there.
    content.CadValueTemplate = std::make_shared<io::CadValueTemplate>(std::make_shared<document::CadValue>());
    content.CadValueTemplate->ValueHandle = 0x95;
    tmpl->Build(f.builder);
    const auto &value = tmpl->TableEntity()->GetCell(0, 0).Contents.at(0).CadValue;
    EXPECT_EQ(value.ValueType, document::CadValueType::Handle);
    EXPECT_EQ(std::get<std::shared_ptr<document::CadObject>>(value.Value()), target->CadObject);
    EXPECT_EQ(tmpl->TableEntity()->Style(), style->CadObject);
    // The test never builds the style itself, so this flag shows that building the table also
    // builds the style it uses.
    EXPECT_TRUE(style->HasBeenBuilt);
}

} // namespace
