// Summary information, previews, cell values, error texts and the DXF name check.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "document/book_color.h"
#include "document/side_records.h"
#include "document_fixtures.h"

using namespace doc_test;
using ostrel::CadException;
using ostrel::ErrorKind;
using ostrel::math::XY;
using ostrel::math::XYZ;

// Checks small types that stand beside a document and need none to be tested: summary information,
// preview images, typed cell values, error factories and the name check. The tests share no state.
// Refusals are expected as CadException, with the exact message compared where callers would read
// it. A CadValue has a value type, set directly or through SetValue, and each new value is checked
// against it or converted to it.
TEST(DocumentSideRecords, NewSummaryInfo)
{
    CadSummaryInfo info;
    for (const std::string *s : {&info.Title, &info.Subject, &info.Author, &info.Keywords,
                                 &info.Comments, &info.LastSavedBy, &info.RevisionNumber,
                                 &info.HyperlinkBase})
        EXPECT_TRUE(s->empty());
    // Exact equality requires both dates to come from one moment; two separate clock readings
    // could differ.
    EXPECT_EQ(info.CreatedDate, info.ModifiedDate);
    EXPECT_GE(info.CreatedDate.Year, 2000);
    EXPECT_TRUE(info.Properties.empty());
}

TEST(DocumentSideRecords, PreviewSave)
{
    // The process id keeps test runs going on at the same time from writing to the same file.
    std::string path = "/tmp/ostrel_preview_" + std::to_string(getpid()) + ".png";
    DwgPreview unknown;
    try {
        unknown.Save(path);
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NotSupported);
        EXPECT_STREQ(e.what(), "Preview with code Unknown not supported.");
    }
    // A number outside the named preview types must be refused as well, not written out as if it
    // were an image.
    EXPECT_THROW(DwgPreview(static_cast<PreviewType>(9), {}, {}).Save(path), CadException);
    // The bytes include 0 and 255, so saving that stops at a zero or alters bytes would show up in
    // the comparison.
    std::vector<uint8_t> image = {0x89, 'P', 'N', 'G', 0, 1, 2, 255};
    // The second argument must not reach the file: only the image bytes are expected back.
    DwgPreview png(PreviewType::Png, {9, 9, 9}, image);
    png.Save(path);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, image);
    std::remove(path.c_str());
    EXPECT_THROW(png.Save("/nonexistent-dir/x.png"), CadException);
}

TEST(DocumentSideRecords, CellValueKinds)
{
    CadValue v;
    v.SetValue(std::string("12"), CadValueType::General);
    EXPECT_EQ(v.ToString(), "12");
    CadValue cell;
    cell.ValueType = CadValueType::Long;
    EXPECT_THROW(cell.SetValue(std::string("12")), CadException);
    // A refused value leaves the cell as it was, here still empty.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cell.Value()));
    cell.SetValue(int32_t(12));
    EXPECT_EQ(cell.ToString(), "12");
    // An empty value is refused for Long, while a cell with the default type accepts one further
    // down.
    EXPECT_THROW(cell.SetValue(CadAnyValue{}), CadException);

    CadValue point;
    // The requested type decides what is stored: the three-part point loses its Z and is kept as
    // an XY.
    point.SetValue(XYZ(1, 2, 3), CadValueType::Point2D);
    ASSERT_TRUE(std::holds_alternative<XY>(point.Value()));
    EXPECT_EQ(std::get<XY>(point.Value()).X, 1);
    EXPECT_EQ(std::get<XY>(point.Value()).Y, 2);
    // Going the other way, the missing Z is filled with 0.
    point.SetValue(XY(4, 5), CadValueType::Point3D);
    EXPECT_EQ(std::get<XYZ>(point.Value()).Z, 0);

    CadValue unknown;
    unknown.SetValue(CadAnyValue{});
    unknown.SetValue(2.5);
    EXPECT_EQ(unknown.ToString(), "2.5");
    CadValue buffer;
    // Buffer is refused even when the value consists of bytes.
    EXPECT_THROW(buffer.SetValue(std::vector<uint8_t>{1}, CadValueType::Buffer), CadException);
    CadValue handle;
    auto o = std::make_shared<TestObject>("LINE");
    // Converted to the base pointer because a CadValue holds objects as CadObject. The text joins
    // name and handle, and the handle is 0 since the object was never registered.
    handle.SetValue(std::shared_ptr<CadObject>(o), CadValueType::Handle);
    EXPECT_EQ(handle.ToString(), "LINE:0");
    CadValue date;
    // Month, day, hour, minute and second all differ, so two swapped fields would change the text.
    date.SetValue(CadDateTime{2000, 1, 2, 3, 4, 5, 0}, CadValueType::Date);
    EXPECT_EQ(date.ToString(), "01/02/2000 03:04:05");

    CadValue flags;
    flags.SetIsEmpty(true);
    EXPECT_EQ(flags.Flags, 1);
    EXPECT_TRUE(flags.IsEmpty());
}

TEST(DocumentSideRecords, ErrorTexts)
{
    // The two overloads differ in the first argument: a number is put into a fixed sentence, while
    // a text is used as given. Both append the line.
    EXPECT_STREQ(CadErrors::Dxf(7, 120).what(), "Invalid dxf code with value 7, at line 120.");
    EXPECT_STREQ(CadErrors::Dxf("Bad value", 3).what(), "Bad value, at line 3.");
    EXPECT_STREQ(CadErrors::NotSupported().what(), "File version not recognized");
    EXPECT_STREQ(CadErrors::NotSupported(ACadVersion::AC1009).what(),
                 "File version not supported: AC1009");
    // This version is printed with a dot where its enumerator has an underscore.
    EXPECT_STREQ(CadErrors::NotSupported(ACadVersion::MC0_0).what(),
                 "File version not supported: MC0.0");
    EXPECT_EQ(CadErrors::NotSupported().Kind(), ErrorKind::NotSupported);
}

TEST(DocumentSideRecords, ValidDxfNames)
{
    std::string n31(31, 'A'), n32(32, 'A'), n255(255, 'B'), n256(256, 'B');
    struct Case {
        std::string name;
        ACadVersion version;
        bool valid;
    };
    // An asterisk passes at the start but not inside a name. The length limit depends on the
    // version: 32 characters fail for AC1015 but pass for AC1018, and 255 is the longest accepted
    // for AC1032.
    const Case cases[] = {
        {"*Model_Space", ACadVersion::AC1015, true},
        {"A*B", ACadVersion::AC1018, false},
        {"A;B", ACadVersion::AC1018, false},
        {"", ACadVersion::AC1018, false},
        {n31, ACadVersion::AC1015, true},
        {n32, ACadVersion::AC1015, false},
        {n32, ACadVersion::AC1018, true},
        {n255, ACadVersion::AC1032, true},
        {n256, ACadVersion::AC1032, false},
        {"a`b", ACadVersion::AC1032, false},
        {"x=y", ACadVersion::AC1032, false},
        {"Layer 1-\xc3\xa9", ACadVersion::AC1032, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasValidDxfName(c.name, c.version), c.valid) << c.name.substr(0, 40);
    // 31 two-byte characters are 31 characters, not 62.
    std::string accents;
    for (int i = 0; i < 31; ++i) accents += "\xc3\xa9";
    EXPECT_TRUE(HasValidDxfName(accents, ACadVersion::AC1015));
    BookColor named("RAL$1");
    EXPECT_TRUE(HasValidDxfName(named, ACadVersion::AC1015));
}
