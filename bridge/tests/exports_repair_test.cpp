// The check and rewrite of written DXF: limits and malformed files refused with the file kept,
// value sizes of binary groups, the normalised ASCII form, code page and escapes by version,
// entity presence by handle, and extended data moved from SEQEND records to their owners.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/extended_data.h"
#include "dxf_writer_support.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "exception_support.h"
#include "exports/binary_dxf_repair.h"

using namespace ostrel;
using namespace ostrel::exports;
using document::ACadVersion;

namespace {

// Gives each test its own temporary directory with one path in it. A test writes the input with
// Put, runs Normalize on path_ and reads the outcome with Get. The directory starts empty, so
// Refusal can also tell whether a failed run left another file behind.
class RepairFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/ostrel_repair_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        // Set only once the directory exists, since TearDown deletes whatever dir_ names.
        dir_ = dir;
        path_ = dir_ + "/out.dxf";
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    void Put(const std::string &bytes)
    {
        // The stream is a temporary that is destroyed at the end of this statement, so the bytes
        // are flushed and the file closed before Normalize opens it. Opening it this way also
        // drops what an earlier Put in the same test wrote.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    std::string Get() const
    {
        // Binary mode keeps CR, LF and zero bytes as they are, which the byte-for-byte comparisons
        // depend on.
        std::ifstream f(path_, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The message Normalize fails with, after checking that the file did not change and no
    // other file appeared.
    std::string Refusal(const std::string &bytes, const document::CadDocument &doc, bool binary)
    {
        Put(bytes);
        // When Normalize does not throw, messageOf yields "(no error)", so a file accepted by
        // mistake shows up as a wrong message in the caller's comparison.
        std::string message = test_support::messageOf([&] { BinaryDxfRepair::Normalize(path_, doc, binary); });
        // EXPECT and not ASSERT: the fatal form returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(Get(), bytes);
        EXPECT_EQ(Listing(), "out.dxf\n");
        return message;
    }
    std::string Listing() const
    {
        // The -A option lists hidden files as well, so a temporary file whose name starts with a
        // dot would be noticed. Written to a pipe, ls puts one name on each line, hence the
        // "out.dxf\n" that Refusal expects. If popen fails the result is empty and that comparison
        // fails rather than passing unnoticed.
        std::string out;
        if (FILE *p = popen(("ls -A '" + dir_ + "'").c_str(), "r")) {
            char buf[512];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            pclose(p);
        }
        return out;
    }

    std::string dir_, path_;
};

// The size is passed because the signature contains a zero byte, at which a string built from the
// pointer alone would end.
std::string Sentinel() { return std::string(BinaryDxfRepair::kSentinel, BinaryDxfRepair::kSentinelSize); }

// A binary group: the code in two bytes and the value bytes as given.
std::string Bin(int code, const std::string &value)
{
    std::string s;
    // Low byte first: 1071 is 0x042F and becomes the bytes 2F 04. The value has no length or
    // terminator added, so callers can build truncated groups with it.
    s.push_back((char)(code & 0xFF));
    s.push_back((char)(code >> 8));
    return s + value;
}
// The terminator is built as a one-character string because appending the literal "\0" would add
// nothing.
std::string BinText(int code, const std::string &text) { return Bin(code, text + std::string(1, '\0')); }

std::string Ascii(std::initializer_list<std::pair<int, std::string>> groups)
{
    // Codes without padding and a single line feed after each line: {5, "2F"} gives "5\n2F\n".
    // This is already the normal form, so the result serves both as input and as expected output.
    std::string s;
    for (const auto &[code, value] : groups) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

// No entity is added to the document, so files without any entity record can be checked against
// it. The version matters because it decides the code page and whether text is escaped.
std::shared_ptr<document::CadDocument> EmptyDoc(ACadVersion version = ACadVersion::AC1032)
{
    return dxfw_test::NewDocument(version);
}

} // namespace

TEST_F(RepairFile, MalformedFilesAreRefusedAndKept)
{
    const auto doc = EmptyDoc();
    // A file has to open with a section, so the cases that aim at a later fault start with this
    // group to get past that test.
    const std::string sec = BinText(0, "SECTION");
    // The indexes in the UTF-8 messages count bytes from the start of the file. In binary: 22 for
    // the signature, 10 for the SECTION group (two for the code, seven letters, a zero) and two
    // for the next code make 34. In ASCII: "0\nSECTION\n" is 10 and "1\n" two more, which makes
    // 12. For the duplicate handle, 1A and 1a are one key and the message quotes the later
    // spelling.
    struct Case {
        const char *name;
        bool binary;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"signature", true, "AutoCAD Binary DXG\r\n\x1a" + std::string(1, '\0') + sec, "Invalid binary DXF signature."},
        {"short signature", true, "AutoCAD", "Invalid binary DXF signature."},
        {"unterminated text", true, Sentinel() + sec + Bin(1, "abc"), "Unterminated binary DXF string."},
        {"truncated real", true, Sentinel() + sec + Bin(10, "1234567"), "Truncated binary DXF value."},
        {"truncated chunk", true, Sentinel() + sec + Bin(310, std::string("\x05" "ab", 3)), "Truncated binary DXF value."},
        {"chunk without length", true, Sentinel() + sec + Bin(310, ""), "Truncated binary data."},
        {"one byte left", true, Sentinel() + sec + "\x01", "Invalid or excessive binary DXF groups."},
        {"group 1072", true, Sentinel() + sec + Bin(1072, "abcd"), "Unsupported binary DXF group 1072; destination preserved."},
        {"binary before section", true, Sentinel() + BinText(2, "HEADER") + sec, "Missing binary DXF section."},
        {"bad UTF-8", true, Sentinel() + sec + BinText(1, "\xC3("), "Unable to translate bytes [C3] at index 34 from UTF-8 to Unicode."},
        {"odd lines", false, "0\nSECTION\n2\n", "Invalid ASCII DXF output."},
        {"ascii before section", false, Ascii({{2, "HEADER"}, {0, "SECTION"}}), "Missing DXF section."},
        {"code not a number", false, Ascii({{0, "SECTION"}}) + "x1\nA\n", "The input string 'x1' was not in a correct format."},
        {"ascii overlong form", false, Ascii({{0, "SECTION"}, {1, "\xC0\xAF"}}), "Unable to translate bytes [C0] at index 12 from UTF-8 to Unicode."},
        {"duplicate handle", false, Ascii({{0, "LINE"}, {5, "1A"}, {0, "CIRCLE"}, {5, "1a"}}),
         "An item with the same key has already been added. Key: 1a"},
    };
    for (const auto &c : cases) EXPECT_EQ(Refusal(c.bytes, *doc, c.binary), c.message) << c.name;
}

// A layout must name an existing block record after its own marker, and a block record a layout
// or none, or other readers cannot open the file.
TEST_F(RepairFile, LayoutsAndBlockRecordsNameEachOther)
{
    const auto doc = EmptyDoc();
    // The record's handle is always 1F; the argument goes into group 340, its link to a layout.
    const auto record = [](const std::string &layout) {
        return Ascii({{0, "BLOCK_RECORD"}, {5, "1F"}, {330, "1"}, {100, "AcDbSymbolTableRecord"},
                      {100, "AcDbBlockTableRecord"}, {2, "*Paper_Space"}, {340, layout}});
    };
    // Groups 1 and 330 both occur twice. The pair before the AcDbLayout marker ("page" and 1A)
    // must be passed over: a check that took the first ones would report the name "page" and look
    // up 1A instead of the given block.
    const auto layout = [](const std::string &block) {
        return Ascii({{0, "LAYOUT"}, {5, "2A"}, {330, "1A"}, {100, "AcDbPlotSettings"}, {1, "page"}, {100, "AcDbLayout"},
                      {1, "Layout1"}, {330, block}});
    };
    const std::string sec = Ascii({{0, "SECTION"}});
    // Record 1F and layout 2A point at each other in the accepted case, and a 340 of "0" counts as
    // no layout. In "layout names a layout" the handle 2A does exist in the file, but belongs to a
    // LAYOUT, so existence alone is not enough.
    struct Case {
        const char *name;
        std::string bytes;
        const char *message; // null: accepted
    } cases[] = {
        {"linked both ways", sec + record("2A") + layout("1F"), nullptr},
        {"record without layout", sec + record("0"), nullptr},
        {"layout names nothing", sec + record("2A") + layout("99"),
         "Layout Layout1 names no block record; destination preserved."},
        {"layout names a layout", sec + record("2A") + layout("2A"),
         "Layout Layout1 names no block record; destination preserved."},
        {"layout without block", sec + record("2A") + Ascii({{0, "LAYOUT"}, {5, "2A"}, {100, "AcDbLayout"}, {1, "L"}}),
         "Layout L names no block record; destination preserved."},
        {"record names nothing", sec + record("77"), "Block record *Paper_Space names no layout; destination preserved."},
    };
    for (const auto &c : cases) {
        if (c.message) {
            EXPECT_EQ(Refusal(c.bytes, *doc, false), c.message) << c.name;
        } else {
            // The accepted files are already in normal form, so they must also come back
            // unchanged.
            Put(c.bytes);
            EXPECT_NO_THROW(BinaryDxfRepair::Normalize(path_, *doc, false)) << c.name;
            EXPECT_EQ(Get(), c.bytes) << c.name;
        }
    }
}

TEST_F(RepairFile, SizeLimitIsExactly256MiB)
{
    const auto doc = EmptyDoc();
    // The limit itself and one byte more, so that an off-by-one in either direction fails one of
    // the two rounds.
    for (const off_t size : {(off_t)BinaryDxfRepair::kMaxFileBytes, (off_t)BinaryDxfRepair::kMaxFileBytes + 1}) {
        Put("0\nSECTION\n");
        // Growing the file with truncate fills it with zero bytes without writing 256 MiB from
        // memory. The zeros contain no line feed and so count as one long third line.
        ASSERT_EQ(truncate(path_.c_str(), size), 0);
        const std::string message = test_support::messageOf([&] { BinaryDxfRepair::Normalize(path_, *doc, false); });
        // Both sizes are refused, so the message is what tells them apart: at the limit the
        // complaint is about the line count, which proves that the size was accepted.
        if (size == (off_t)BinaryDxfRepair::kMaxFileBytes)
            EXPECT_EQ(message, "Invalid ASCII DXF output."); // past the size test: three lines
        else
            EXPECT_EQ(message, "Binary DXF validation exceeds 256 MiB limit.");
    }
}

TEST_F(RepairFile, BinaryValueSizesAreKeptByteForByte)
{
    // 1071 takes four bytes, 1004 a length byte and its bytes, 290 one byte, 10 eight, 70 two.
    const std::string body = BinText(0, "SECTION") + BinText(2, "ENTITIES") + BinText(0, "XRECORD") +
                             Bin(10, "12345678") + Bin(70, "\x01\x02") + Bin(290, "\x01") +
                             BinText(1001, "APP") + Bin(1071, std::string("\0\x01\0\x02", 4)) +
                             Bin(1004, std::string("\x03\0\xFF\x01", 4)) + Bin(1070, std::string("\x05\0", 2)) +
                             BinText(0, "ENDSEC") + BinText(0, "EOF");
    // Several values contain zero bytes, and their literals carry explicit lengths for that
    // reason. If one value size were wrong, the codes after it would be read from the wrong offset
    // and the file would not come back intact.
    Put(Sentinel() + body);
    BinaryDxfRepair::Normalize(path_, *EmptyDoc(), true);
    EXPECT_EQ(Get(), Sentinel() + body);
}

TEST_F(RepairFile, AsciiComesOutAsPlainCodesAndLineFeeds)
{
    // Mixes CR LF, a lone CR, a lone LF and a last line with no ending. Only code lines lose their
    // blanks: " 10" becomes "10", while the value " 1.5" keeps its leading blank.
    Put("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n 10\r\n 1.5\r\n  0\rENDSEC\n  0\r\nEOF");
    BinaryDxfRepair::Normalize(path_, *EmptyDoc(), false);
    EXPECT_EQ(Get(), "0\nSECTION\n2\nENTITIES\n10\n 1.5\n0\nENDSEC\n0\nEOF\n");
}

TEST_F(RepairFile, CodePageAndEscapesFollowTheVersion)
{
    // The second character lies beyond U+FFFF and needs two escapes, one for each UTF-16 unit:
    // 0x1D11E less 0x10000 is 0xD11E, whose upper ten bits give D834 and lower ten DD1E.
    const std::string text = "\xC3\x84 \xF0\x9D\x84\x9E";  // Ä and U+1D11E
    struct Case {
        ACadVersion version;
        std::string codePage, text;
    } cases[] = {
        {ACadVersion::AC1018, "ANSI_1252", "\\U+00C4 \\U+D834\\U+DD1E"},
        {ACadVersion::AC1027, "UTF-8", text},
    };
    // The file names ANSI_1251 in both rounds, so the expected code page can come only from the
    // document's version. The group 3 after $X must stay "keep": the rewrite depends on the
    // variable name before it, not on the code alone.
    for (const auto &c : cases) {
        // ASCII
        Put(Ascii({{0, "SECTION"}, {2, "HEADER"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}, {9, "$X"}, {3, "keep"},
                   {0, "ENDSEC"}, {0, "SECTION"}, {1, text}, {0, "EOF"}}));
        BinaryDxfRepair::Normalize(path_, *EmptyDoc(c.version), false);
        EXPECT_EQ(Get(), Ascii({{0, "SECTION"}, {2, "HEADER"}, {9, "$DWGCODEPAGE"}, {3, c.codePage}, {9, "$X"},
                                {3, "keep"}, {0, "ENDSEC"}, {0, "SECTION"}, {1, c.text}, {0, "EOF"}}));
        // Binary: a number between the name and its value leaves the decision as it was.
        Put(Sentinel() + BinText(0, "SECTION") + BinText(9, "$DWGCODEPAGE") + Bin(70, std::string("\x01\0", 2)) +
            BinText(3, "ANSI_1251") + BinText(1, text) + BinText(0, "EOF"));
        BinaryDxfRepair::Normalize(path_, *EmptyDoc(c.version), true);
        EXPECT_EQ(Get(), Sentinel() + BinText(0, "SECTION") + BinText(9, "$DWGCODEPAGE") + Bin(70, std::string("\x01\0", 2)) +
                             BinText(3, c.codePage) + BinText(1, c.text) + BinText(0, "EOF"));
    }
}

TEST(RepairText, LegacyAndDecodeName)
{
    // ASCII letters pass through and just the two-byte character C3 A9 is replaced by its escape.
    EXPECT_EQ(BinaryDxfRepair::Legacy("a\xC3\xA9z"), "a\\U+00E9z");
    EXPECT_EQ(BinaryDxfRepair::Legacy("\xE2\x82\xAC"), "\\U+20AC");
    EXPECT_EQ(BinaryDxfRepair::DecodeName("A\\U+00c4\\U+00C4x\\U+12\\u+0041"), u"A\u00C4\u00C4x\\U+12\\u+0041");
    // Two escapes that form a surrogate pair come back as one character, the reverse of what the
    // code page test expects on writing.
    EXPECT_EQ(BinaryDxfRepair::DecodeName("\\U+D834\\U+DD1E"), u"\U0001D11E");
}

namespace {

// A document with one line under handle 2F and one 2D polyline with extended data of "A".
struct Drawing {
    std::shared_ptr<document::CadDocument> doc = dxfw_test::NewDocument();
    std::shared_ptr<entities::Line> line = std::make_shared<entities::Line>();
    std::shared_ptr<entities::Polyline2D> polyline = std::make_shared<entities::Polyline2D>();

    // Pass false when the test's file has no record for handle 30; with the polyline in the
    // document, Normalize would refuse such a file for the missing entity.
    explicit Drawing(bool withPolyline = true)
    {
        line->SetHandle(0x2F);
        doc->ModelSpace()->Entities().Add(line);
        if (withPolyline) {
            polyline->SetHandle(0x30);
            // The application name "A" is what Normalize looks for among the SEQEND data, and the
            // polyline's data must be found in the file for it to be accepted.
            polyline->ExtendedData().Add("A", document::ExtendedData({std::make_shared<document::ExtendedDataString>("x")}));
            doc->ModelSpace()->Entities().Add(polyline);
        }
    }
};

} // namespace

TEST_F(RepairFile, EntitiesAreFoundByHandleIgnoringCase)
{
    Drawing d(false);
    // Guards the premise of the test: adding the line to the model space must not have given it
    // another handle.
    ASSERT_EQ(d.line->Handle(), 0x2Fu);
    const std::string ok = Ascii({{0, "SECTION"}, {0, "LINE"}, {5, "2f"}, {0, "EOF"}});
    Put(ok);
    BinaryDxfRepair::Normalize(path_, *d.doc, false);
    EXPECT_EQ(Get(), ok);

    // A DIMSTYLE is indexed by its 105: its 5 naming 2F does not count as the line's record.
    EXPECT_EQ(Refusal(Ascii({{0, "DIMSTYLE"}, {5, "2F"}, {105, "99"}, {0, "EOF"}}), *d.doc, false),
              "Ostrel cannot preserve entity LINE (2F) in this DXF version.");
    // Indexed by its 105, the DIMSTYLE is the record of 2F: the file is accepted as it stands.
    const std::string indexed = Ascii({{0, "DIMSTYLE"}, {105, "2F"}, {5, "1"}, {0, "LINE"}, {5, "1"}});
    // The 5 of the DIMSTYLE and that of the LINE are both 1, yet this is no duplicate, because the
    // DIMSTYLE is entered under 2F only. Presence goes by handle alone: the record of 2F need not
    // be a LINE.
    Put(indexed);
    EXPECT_NO_THROW(BinaryDxfRepair::Normalize(path_, *d.doc, false));
    EXPECT_EQ(Get(), indexed);
}

// Handles far apart (not a renumbered drawing's) are found and told apart as well.
TEST_F(RepairFile, HandlesFarApartAreFoundAsWell)
{
    Drawing d(false);
    // The handle is changed after the line was added, so the document now expects a record under
    // this much larger value.
    d.line->SetHandle(0xABCDEF12345ull);
    // Handles run from 1 to FFFFFFFFFFFF in one small file, and the line's own is written in lower
    // case.
    const std::string ok = Ascii({{0, "SECTION"}, {5, "1"}, {0, "ARC"}, {5, "FFFFFFFFFFFF"}, {0, "LINE"},
                                  {5, "abcdef12345"}, {0, "EOF"}});
    Put(ok);
    EXPECT_NO_THROW(BinaryDxfRepair::Normalize(path_, *d.doc, false));
    EXPECT_EQ(Get(), ok);
    // The added record differs from the ARC's handle only in case and stands after EOF, and is
    // still reported as a duplicate.
    EXPECT_EQ(Refusal(ok + Ascii({{0, "CIRCLE"}, {5, "ffffffffffff"}}), *d.doc, false),
              "An item with the same key has already been added. Key: ffffffffffff");
    // ABCDEF12344 is one below the line's handle, so a near match must not count as the entity.
    EXPECT_EQ(Refusal(Ascii({{0, "SECTION"}, {0, "ARC"}, {5, "FFFFFFFFFFFF"}, {0, "LINE"}, {5, "ABCDEF12344"}}), *d.doc,
                      false),
              "Ostrel cannot preserve entity LINE (ABCDEF12345) in this DXF version.");
}

TEST_F(RepairFile, SeqendExtendedDataMovesToItsPolyline)
{
    Drawing d;
    ASSERT_EQ(d.polyline->Handle(), 0x30u);
    // Builds the same drawing each time and varies just the groups at the end of the SEQEND
    // record. The VERTEX and the SEQEND both name the polyline, 30, as owner in group 330.
    const auto file = [](std::initializer_list<std::pair<int, std::string>> seqendData) {
        std::string s = Ascii({{0, "SECTION"}, {0, "LINE"}, {5, "2F"}, {0, "POLYLINE"}, {5, "30"}, {66, "1"},
                               {0, "VERTEX"}, {5, "31"}, {330, "30"}, {0, "SEQEND"}, {5, "32"}, {330, "30"},
                               {8, "0"}});
        return s + Ascii(seqendData) + Ascii({{0, "ENDSEC"}, {0, "EOF"}});
    };
    // Data of "A" (written escaped, in another case) and of an app the polyline lacks.
    Put(file({{1001, "B"}, {1000, "b"}, {1001, "\\U+0061"}, {1000, "x"}, {1070, "3"}}));
    BinaryDxfRepair::Normalize(path_, *d.doc, false);
    // The name "\\U+0061" decodes to "a" and matches "A" without regard to case, so its whole run
    // (1001, 1000 and 1070) moves to the end of the POLYLINE record, before the VERTEX. It moves
    // as written, still escaped. The data of "B" stays with the SEQEND.
    EXPECT_EQ(Get(), Ascii({{0, "SECTION"}, {0, "LINE"}, {5, "2F"}, {0, "POLYLINE"}, {5, "30"}, {66, "1"},
                            {1001, "\\U+0061"}, {1000, "x"}, {1070, "3"}, {0, "VERTEX"}, {5, "31"}, {330, "30"},
                            {0, "SEQEND"}, {5, "32"}, {330, "30"}, {8, "0"}, {1001, "B"}, {1000, "b"},
                            {0, "ENDSEC"}, {0, "EOF"}}));

    // "A" and "a" are one application, so there are two candidates for the polyline's data and
    // neither is picked.
    EXPECT_EQ(Refusal(file({{1001, "A"}, {1000, "x"}, {1001, "a"}, {1000, "y"}}), *d.doc, false),
              "Ambiguous SEQEND/parent XDATA; destination preserved.");
    // The polyline carries data of "A" and the file has none for it anywhere, which counts as a
    // loss.
    EXPECT_EQ(Refusal(file({{1001, "B"}, {1000, "b"}}), *d.doc, false),
              "Ostrel did not preserve composite-entity XDATA; destination preserved.");
    // Twice an app the polyline does not carry is not ambiguous.
    Put(file({{1001, "B"}, {1000, "b"}, {1001, "B"}, {1000, "c"}, {1001, "A"}}));
    // Passing means that no exception escapes. The 1001 group of "A" suffices even without values
    // after it.
    BinaryDxfRepair::Normalize(path_, *d.doc, false);
}

TEST_F(RepairFile, WriterOutputPassesInBothForms)
{
    for (const bool binary : {false, true}) {
        // Built anew for each form, so writing the ASCII file cannot affect the document used for
        // the binary one.
        Drawing d;
        const std::string written = dxfw_test::Write(d.doc, binary).bytes;
        Put(written);
        BinaryDxfRepair::Normalize(path_, *d.doc, binary);
        const std::string again = Get();
        // The signature is 22 bytes long. It must be present exactly when the binary form was
        // asked for.
        EXPECT_EQ(again.substr(0, 22) == Sentinel(), binary);
        // A second pass changes nothing: the form is already normal.
        BinaryDxfRepair::Normalize(path_, *d.doc, binary);
        EXPECT_EQ(Get(), again) << binary;
    }
}

TEST_F(RepairFile, AsciiCodeLinesInEveryFormComeOutPlain)
{
    // The byte order mark is dropped, and a code is written back as its plain number: "+5" gives
    // 5, "  010" gives 10 and " -1" gives -1. The mark's literal is split in two because "\xBF0"
    // would be read as one longer hex escape.
    struct Case {
        const char *name;
        std::string bytes, normal;
    } cases[] = {
        {"byte order mark", "\xEF\xBB\xBF" "0\nSECTION\n0\nEOF\n", "0\nSECTION\n0\nEOF\n"},
        {"tab, plus and leading zero", "\t0\nSECTION\n+5\n1A\n  010\n1.5\n0\nEOF\n", "0\nSECTION\n5\n1A\n10\n1.5\n0\nEOF\n"},
        {"blanks after the code", "0 \nSECTION\n 2\t\nENTITIES\n", "0\nSECTION\n2\nENTITIES\n"},
        {"negative code", "0\nSECTION\n -1\nx\n", "0\nSECTION\n-1\nx\n"},
        {"plain lines between changed ones", "0\nSECTION\n  2\nHEADER\n9\n$X\n1\nplain\n  0\nEOF\r\n",
         "0\nSECTION\n2\nHEADER\n9\n$X\n1\nplain\n0\nEOF\n"},
    };
    for (const auto &c : cases) {
        Put(c.bytes);
        BinaryDxfRepair::Normalize(path_, *EmptyDoc(), false);
        EXPECT_EQ(Get(), c.normal) << c.name;
    }
}

// Handles are compared as text, the case of letters aside: a leading zero makes another handle.
TEST_F(RepairFile, HandlesWithLeadingZerosAreOtherHandles)
{
    Drawing d(false);
    // The line's handle prints as 2F, and a record under 02F does not stand in for it.
    EXPECT_EQ(Refusal(Ascii({{0, "SECTION"}, {0, "LINE"}, {5, "02F"}, {0, "EOF"}}), *d.doc, false),
              "Ostrel cannot preserve entity LINE (2F) in this DXF version.");
    // Four different keys: 2F, 02f, 0 and 00. Comparing them as numbers would find two duplicates
    // here.
    const std::string distinct = Ascii({{0, "SECTION"}, {0, "LINE"}, {5, "2F"}, {0, "CIRCLE"}, {5, "02f"},
                                        {0, "ARC"}, {5, "0"}, {0, "ARC"}, {5, "00"}, {0, "EOF"}});
    Put(distinct);
    EXPECT_NO_THROW(BinaryDxfRepair::Normalize(path_, *d.doc, false));
    EXPECT_EQ(Get(), distinct);
    // 02F does clash with 02f, since those differ only in case.
    EXPECT_EQ(Refusal(distinct + Ascii({{0, "ARC"}, {5, "02F"}}), *d.doc, false),
              "An item with the same key has already been added. Key: 02F");
}

TEST_F(RepairFile, SeqendExtendedDataMovesInBinaryWithEscapesBeforeAC1021)
{
    Drawing d;
    // With this version the moved text must be escaped as well, so moving and rewriting meet in
    // the same groups.
    d.doc->Header()->SetVersion(ACadVersion::AC1018);
    // Ends with the last group of the POLYLINE record, so the moved data is expected directly
    // after this part.
    const std::string head = Sentinel() + BinText(0, "SECTION") + BinText(9, "$DWGCODEPAGE") + BinText(3, "UTF-8") +
                             BinText(0, "LINE") + BinText(5, "2F") + BinText(0, "POLYLINE") + BinText(5, "30") +
                             Bin(66, std::string("\x01\0", 2));
    const std::string seqend = BinText(0, "SEQEND") + BinText(5, "32") + BinText(330, "30");
    const std::string data = BinText(1001, "A") + BinText(1000, "\xC3\xA9") + Bin(1070, std::string("\x03\0", 2));
    const std::string tail = BinText(0, "ENDSEC") + BinText(0, "EOF");
    Put(head + seqend + data + tail);
    BinaryDxfRepair::Normalize(path_, *d.doc, true);
    // The two bytes of the character become the seven of its escape, while the name and the
    // two-byte number move unchanged.
    const std::string escaped = BinText(1001, "A") + BinText(1000, "\\U+00E9") + Bin(1070, std::string("\x03\0", 2));
    const std::string expected = Sentinel() + BinText(0, "SECTION") + BinText(9, "$DWGCODEPAGE") + BinText(3, "ANSI_1252") +
                                 BinText(0, "LINE") + BinText(5, "2F") + BinText(0, "POLYLINE") + BinText(5, "30") +
                                 Bin(66, std::string("\x01\0", 2)) + escaped + seqend + tail;
    EXPECT_EQ(Get(), expected);
}

// Groups that need a closer look, met amid long runs of plain groups rather than near the end
// of the file, come out as they do alone.
TEST_F(RepairFile, GroupsAmidPlainRunsComeOutAsAlone)
{
    // An AC1018 document, so that wide text and the code page have to be rewritten and do not
    // count as plain groups.
    const auto doc = EmptyDoc(ACadVersion::AC1018);
    struct Case {
        const char *name;
        bool binary;
        std::string bytes, normal, message;
    };
    const std::string wide = "\xC3\x84";
    // These groups need no change in either direction. They stand both before and after the tested
    // group, so a scan that skips over plain runs has to stop at the right place and resume
    // correctly.
    const std::string asciiRun = Ascii({{10, "1.5"}, {20, "-2.25"}, {1, "some text"}, {70, "3"}, {1071, "7"}});
    const std::string binaryRun = Bin(10, "12345678") + BinText(1, "some text") + Bin(70, std::string("\x03\0", 2)) +
                                  Bin(290, "\x01") + Bin(1071, std::string("\0\x01\0\x02", 4));
    const std::string asciiHead = Ascii({{0, "SECTION"}, {2, "ENTITIES"}}) + asciiRun;
    const std::string binaryHead = Sentinel() + BinText(0, "SECTION") + BinText(2, "ENTITIES") + binaryRun;
    // Code 1072 passes in ASCII, where a value is simply the next line, but is refused in binary,
    // where the code has to tell the size of the value. Leading zeros do not alter a code even at
    // ten digits: 0000000020 becomes 20. The bad byte's index is the length of the head plus two
    // for the group's code.
    const Case cases[] = {
        {"padded code", false, "  10\n1.5\n", "10\n1.5\n", ""},
        {"CR LF lines", false, "10\r\n1.5\r\n", "10\n1.5\n", ""},
        {"value ended by CR", false, "10\n1.5\r", "10\n1.5\n", ""},
        {"leading zero", false, "010\n1.5\n", "10\n1.5\n", ""},
        {"nine and ten digits", false, "000000010\n1.5\n0000000020\n2.5\n", "10\n1.5\n20\n2.5\n", ""},
        {"code past the table", false, "1072\nx\n", "1072\nx\n", ""},
        {"code page", false, "9\n$DWGCODEPAGE\n3\nANSI_1251\n", "9\n$DWGCODEPAGE\n3\nANSI_1252\n", ""},
        {"wide text", false, "1\n" + wide + "\n", "1\n\\U+00C4\n", ""},
        {"handle and owner", false, "0\nSEQEND\n5\n2F\n330\n1\n", "0\nSEQEND\n5\n2F\n330\n1\n", ""},
        {"code not a number", false, "x1\nA\n", "", "The input string 'x1' was not in a correct format."},
        {"wide text", true, BinText(1, wide), BinText(1, "\\U+00C4"), ""},
        {"chunk", true, Bin(310, "\x02" "ab"), Bin(310, "\x02" "ab"), ""},
        {"code page", true, BinText(9, "$DWGCODEPAGE") + BinText(3, "ANSI_1251"),
         BinText(9, "$DWGCODEPAGE") + BinText(3, "ANSI_1252"), ""},
        {"group 1072", true, Bin(1072, "abcd"), "", "Unsupported binary DXF group 1072; destination preserved."},
        {"bad UTF-8", true, BinText(1, "\xC3("), "",
         "Unable to translate bytes [C3] at index " + std::to_string(binaryHead.size() + 2) +
             " from UTF-8 to Unicode."},
    };
    for (const auto &c : cases) {
        const std::string &head = c.binary ? binaryHead : asciiHead;
        const std::string tail = c.binary ? binaryRun + BinText(0, "ENDSEC") + BinText(0, "EOF")
                                          : asciiRun + Ascii({{0, "ENDSEC"}, {0, "EOF"}});
        if (!c.message.empty()) {
            // The refusal must come although valid groups follow, and Refusal also checks that the
            // file was left as it was.
            EXPECT_EQ(Refusal(head + c.bytes + tail, *doc, c.binary), c.message) << c.name;
            continue;
        }
        Put(head + c.bytes + tail);
        BinaryDxfRepair::Normalize(path_, *doc, c.binary);
        // Head and tail are compared along with the group, so a change that spills into the
        // neighbouring runs fails too.
        EXPECT_EQ(Get(), head + c.normal + tail) << c.name << (c.binary ? " (binary)" : "");
    }
}
