// The TABLES section: table heads of both forms, the entry readers with their own rules
// (layer colours, line-type segments, dimension-style codes and checks, text styles without a
// name, the model-space record) and the errors of the section.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dxf/reader/dxf_reader.h"
#include "io/stream.h"

namespace {

using namespace ostrel;
using io::NotificationType;

using Groups = std::vector<std::pair<int, std::string>>;

// What one read leaves behind. On success doc is set and error is empty; when the reader throws,
// doc stays null and error holds the exception text, so a test checks error before it touches doc.
struct ReadResult {
    std::shared_ptr<document::CadDocument> doc;
    std::vector<std::pair<NotificationType, std::string>> messages;
    std::string error;
    // Counts the messages of one type that begin with the prefix. Callers end the prefix before a
    // line number, so adding groups to a test body does not break the count.
    size_t count(NotificationType type, const std::string &prefix) const
    {
        size_t n = 0;
        // rfind with position 0 can match only at the start of the message. The comparison result
        // is a bool, which adds 0 or 1.
        for (const auto &m : messages) n += m.first == type && m.second.rfind(prefix, 0) == 0;
        return n;
    }
};

// Wraps the groups in a minimal drawing, a HEADER with only $ACADVER and then TABLES, and reads it
// from memory. The version string decides which form of table head the reader expects.
ReadResult readTables(const std::string &version, const Groups &tables)
{
    Groups all = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}, {0, "ENDSEC"},
                  {0, "SECTION"}, {2, "TABLES"}};
    // The body goes in unchecked, so a test may pass broken tables, or close TABLES itself and
    // open another section. The ENDSEC added next then closes whichever section is open last.
    all.insert(all.end(), tables.begin(), tables.end());
    all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    std::string text;
    for (const auto &[code, value] : all) text += std::to_string(code) + "\n" + value + "\n";
    ReadResult r;
    auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(text.begin(), text.end()), false);
    dxf::DxfReaderConfiguration config;
    // With Failsafe off a structural error reaches the catch below as an exception, and its text
    // can be compared.
    config.Failsafe = false;
    try {
        // The callback holds r by reference, which is valid because Read runs to its end inside
        // this function. Messages sent before an exception are kept too.
        r.doc = dxf::DxfReader::Read(stream, &config, [&r](const void *, const io::NotificationEventArgs &n) {
            r.messages.emplace_back(n.GetNotificationType(), n.Message());
        });
    } catch (const std::exception &e) {
        r.error = e.what();
    }
    return r;
}

// Builds one table from head to ENDTAB. The default head is the form with a subclass marker; R12
// tests pass a head without it. The 70 in the head need not match the entries: the STYLE table
// below says 1 and holds two, and both must be read.
Groups table(const std::string &name, const Groups &entries, const Groups &head = {{100, "AcDbSymbolTable"}, {70, "1"}})
{
    Groups g = {{0, "TABLE"}, {2, name}, {5, "9"}};
    g.insert(g.end(), head.begin(), head.end());
    g.insert(g.end(), entries.begin(), entries.end());
    g.push_back({0, "ENDTAB"});
    return g;
}

TEST(DxfReaderTables, R12TablesWithoutMarkers)
{
    // A negative colour means that the layer is off and the absolute value is its colour, so -7
    // gives colour 7 and IsOn false. Colour 0 is no valid layer colour and must give a warning.
    Groups layers = table("LAYER",
                          {{0, "LAYER"}, {2, "A"}, {70, "0"}, {62, "-7"}, {6, "CONTINUOUS"},
                           {0, "LAYER"}, {2, "B"}, {70, "0"}, {62, "0"}, {6, "CONTINUOUS"}},
                          {{70, "2"}});
    // Written by hand instead of through table(), since this head has no handle group either.
    Groups emptyViews = {{0, "TABLE"}, {2, "VIEW"}, {70, "0"}, {0, "ENDTAB"}};
    ReadResult r = readTables("AC1009", [&] {
        Groups g = layers;
        g.insert(g.end(), emptyViews.begin(), emptyViews.end());
        return g;
    }());
    // Ends the test on a read error, because doc would be null in the lines below.
    ASSERT_EQ(r.error, "");
    // The head's 70 is reported once; the entries are read.
    EXPECT_EQ(r.count(NotificationType::None, "Unhandled dxf code 70 at line "), 2u);
    std::shared_ptr<document::Layer> a, b;
    ASSERT_TRUE(r.doc->Layers()->TryGetValue("A", a));
    ASSERT_TRUE(r.doc->Layers()->TryGetValue("B", b));
    EXPECT_FALSE(a->IsOn());
    EXPECT_EQ(a->GetColor().Index(), 7);
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(r.count(NotificationType::Warning, "Wrong index 0 for layer B"), 1u);
    // The refused 0 leaves the layer with colour 7.
    EXPECT_EQ(b->GetColor().Index(), 7);
    // The empty R12 table creates nothing; the document still has a table of views.
    ASSERT_TRUE(r.doc->Views());
    EXPECT_EQ(r.doc->Views()->Count(), 0u);
}

TEST(DxfReaderTables, LineTypeSegments)
{
    // Each 49 opens a new segment, and the groups up to the next 49 belong to it. The second
    // segment carries text: 46 is the scale, 50 the rotation in degrees, 44 and 45 the offset and
    // 9 the text. The entry AFTER has no segments and shows that the reader stops at the right
    // group when MIXED ends.
    Groups ltype = table("LTYPE", {{0, "LTYPE"},  {5, "14"},  {100, "AcDbSymbolTableRecord"},
                                   {100, "AcDbLinetypeTableRecord"}, {2, "MIXED"}, {70, "0"}, {3, "mixed"},
                                   {72, "65"},    {73, "3"},   {40, "2.5"},  {49, "1.0"},  {74, "0"},
                                   {49, "-0.5"},  {74, "2"},   {75, "0"},    {340, "11"},  {46, "0.1"},
                                   {50, "90"},    {44, "0.2"}, {45, "-0.3"}, {9, "T"},     {49, "-1.0"},
                                   {74, "0"},     {0, "LTYPE"}, {5, "15"},   {100, "AcDbSymbolTableRecord"},
                                   {100, "AcDbLinetypeTableRecord"}, {2, "AFTER"}, {70, "0"}, {3, "after"},
                                   {72, "65"},    {73, "0"},   {40, "0"}});
    ReadResult r = readTables("AC1015", ltype);
    ASSERT_EQ(r.error, "");
    std::shared_ptr<document::LineType> mixed, after;
    ASSERT_TRUE(r.doc->LineTypes()->TryGetValue("MIXED", mixed));
    ASSERT_TRUE(r.doc->LineTypes()->TryGetValue("AFTER", after));
    EXPECT_EQ(mixed->Description(), std::optional<std::string>("mixed"));
    const auto segments = mixed->Segments();
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[0]->Length(), 1.0);
    EXPECT_EQ(segments[1]->Length(), -0.5);
    EXPECT_EQ(segments[1]->Text(), "T");
    // The group holds 90 degrees, while the document keeps radians.
    EXPECT_DOUBLE_EQ(segments[1]->Rotation(), M_PI / 2);
    EXPECT_EQ(segments[1]->Offset().Y, -0.3);
    EXPECT_EQ(segments[1]->Scale(), 0.1);
    EXPECT_EQ(segments[2]->Length(), -1.0);
    // Handles are hexadecimal text, so "15" is 0x15 and not 15.
    EXPECT_EQ(after->Handle(), 0x15u);
}

TEST(DxfReaderTables, DimensionStyleCodes)
{
    // A dimension style has its handle in 105 instead of 5. Code 70 occurs twice in the entry: the
    // first, 0, is the entry's flags and the second, 5, is the text background colour, so the
    // reader has to tell them apart by order.
    Groups dimstyle =
        table("DIMSTYLE",
              {{0, "DIMSTYLE"}, {105, "1A"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbDimStyleTableRecord"},
               {2, "S"}, {70, "0"}, {3, "mm"}, {40, "-1"}, {41, "2.5"}, {140, "0"}, {176, "1"}, {70, "5"},
               {271, "3"}, {277, "4"}, {172, "1"}},
              {{100, "AcDbSymbolTable"}, {70, "1"}, {100, "AcDbDimStyleTable"}, {71, "1"}, {340, "1A"}});
    ReadResult r = readTables("AC1015", dimstyle);
    ASSERT_EQ(r.error, "");
    // The head's own groups after its marker are skipped silently.
    EXPECT_EQ(r.count(NotificationType::None, "[AcDbSymbolTable]"), 0u);
    std::shared_ptr<document::DimensionStyle> s;
    ASSERT_TRUE(r.doc->DimensionStyles()->TryGetValue("S", s));
    EXPECT_EQ(s->Handle(), 0x1Au);
    EXPECT_EQ(s->PostFix(), "mm");
    EXPECT_EQ(r.count(NotificationType::Warning, "[AcDbDimStyleTableRecord] Assignation error for ScaleFactor."), 1u);
    // The scale of -1 is refused with a warning and the smallest positive value is stored in its
    // place, so the style stays usable.
    EXPECT_EQ(s->ScaleFactor(), 1e-12);
    EXPECT_EQ(s->ArrowSize(), 2.5);
    EXPECT_EQ(r.count(NotificationType::Warning, "[AcDbDimStyleTableRecord] Assignation error for TextHeight."), 1u);
    // A text height of 0 is refused as well; the test asks only that the height left is positive.
    EXPECT_GT(s->TextHeight(), 0);
    EXPECT_EQ(s->DimensionLineColor().Index(), 1);
    EXPECT_EQ(s->TextBackgroundColor().Index(), 5);
    EXPECT_EQ(s->DecimalPlaces(), 3);
    EXPECT_EQ(int(s->GetLinearUnitFormat()), 4);
    EXPECT_TRUE(s->TextOutsideExtensions());
}

TEST(DxfReaderTables, StylesAndModelSpaceRecord)
{
    // The first style has an empty name and flag 1, as an entry for a shape file has. The second
    // is an ordinary named style.
    Groups styles = table("STYLE", {{0, "STYLE"}, {5, "30"}, {100, "AcDbSymbolTableRecord"},
                                    {100, "AcDbTextStyleTableRecord"}, {2, ""}, {70, "1"}, {40, "0"},
                                    {3, "ltypeshp.shx"}, {0, "STYLE"}, {5, "31"}, {100, "AcDbSymbolTableRecord"},
                                    {100, "AcDbTextStyleTableRecord"}, {2, "Notes"}, {70, "0"}, {41, "0.8"},
                                    {3, "arial.ttf"}});
    // The name is in capitals here but is looked up as *Model_Space below, so case must not
    // matter. The record has to become the document's own model space and keep handle 1F.
    Groups records = table("BLOCK_RECORD", {{0, "BLOCK_RECORD"}, {5, "1F"}, {100, "AcDbSymbolTableRecord"},
                                            {100, "AcDbBlockTableRecord"}, {2, "*MODEL_SPACE"}, {70, "4"}});
    Groups all = styles;
    all.insert(all.end(), records.begin(), records.end());
    // The line names 1F as its owner through 330, which ties the entity to the record read from
    // the table.
    all.insert(all.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {5, "40"}, {330, "1F"},
                           {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"}, {10, "1"}, {20, "1"}});
    // The ENTITIES section follows the tables in the same body.
    ReadResult r = readTables("AC1015", all);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.doc->TextStyles()->Count(), 2u);
    std::shared_ptr<document::TextStyle> notes, unnamed;
    ASSERT_TRUE(r.doc->TextStyles()->TryGetValue("Notes", notes));
    EXPECT_EQ(notes->Width(), 0.8);
    EXPECT_EQ(notes->Filename(), "arial.ttf");
    // The unnamed style is found by its handle, because the name it is given is not fixed by this
    // test; it only must not be empty.
    for (const auto &style : r.doc->TextStyles()->Entries())
        if (style->Handle() == 0x30) unnamed = style;
    ASSERT_TRUE(unnamed);
    EXPECT_FALSE(unnamed->Name().empty());
    std::shared_ptr<document::BlockRecord> ms;
    ASSERT_TRUE(r.doc->BlockRecords()->TryGetValue("*Model_Space", ms));
    EXPECT_EQ(ms->Handle(), 0x1Fu);
    EXPECT_EQ(int(ms->Units()), 4);
    EXPECT_EQ(ms->Entities().Count(), 1u);
}

TEST(DxfReaderTables, StructuralErrors)
{
    // Each body breaks the section in one way, and the whole error text is compared.
    struct Case {
        Groups body;
        const char *error;
    } cases[] = {
        {{{0, "LAYER"}}, "Unexpected token at the beginning of a table: LAYER, at line 16."},
        {table("NOTATABLE", {{0, "X"}, {2, "x"}}), "Unknown table name NOTATABLE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(readTables("AC1015", c.body).error, c.error);
    }
}

} // namespace
