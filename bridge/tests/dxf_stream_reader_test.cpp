// The group-code tokenizers: ASCII and binary (8-bit and 16-bit codes) value forms, comments,
// caret escapes, positions, errors, Find, line ends and encodings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dxf/dxf_exception.h"
#include "dxf/reader/dxf_stream_reader.h"
#include "dxf_stream_support.h"
#include "io/cad_exception.h"
#include "io/encoding.h"

using namespace ostrel;
using namespace ostrel::dxf;
using document::GroupCodeValueType;
using ostrel_test::binaryFile;
using ostrel_test::bytesStream;
using ostrel_test::textReader;

namespace {

// The message of the DxfException the call raises, or "" when it raises none.
template <class F> std::string dxfError(F f)
{
    try {
        f();
    } catch (const DxfException &e) {
        // Exceptions of other types pass through and fail the calling test.
        return e.what();
    }
    return "";
}

// Returns the kind of the CadException raised by the call. When nothing is raised it records a
// failure and returns NotImplemented, which no caller here expects, so the caller's comparison
// fails as well. ADD_FAILURE is used because FAIL returns without a value and cannot stand in a
// function that returns one.
template <class F> ErrorKind errorKind(F f)
{
    try {
        f();
    } catch (const CadException &e) {
        return e.Kind();
    }
    ADD_FAILURE() << "no error raised";
    return ErrorKind::NotImplemented;
}

} // namespace

// Before the first ReadNext the code is -9999, which marks that no group has been read. Position
// counts lines in the text form and bytes in the binary form, so the binary reader starts at 22,
// just behind the sentinel.
TEST(DxfStreamReader, StandsBeforeTheFirstGroup)
{
    auto r = textReader("  0\nEOF\n");
    EXPECT_EQ(r->Code(), -9999);
    EXPECT_EQ(r->Position(), 0);
    EXPECT_EQ(r->ValueAsString(), "");
    DxfBinaryReader b(bytesStream(binaryFile(std::string("\0\0EOF\0", 6))));
    EXPECT_EQ(b.Code(), -9999);
    EXPECT_EQ(b.Position(), 22);
}

// One group per ReadNext, in the order of the text. A number that cannot be parsed or does not fit
// its type reads as 0 instead of raising an error, and the group after it is still found.
TEST(DxfStreamReader, AsciiValueForms)
{
    auto r = textReader("  0\nSECTION\n  2\nHEADER  \n 10\n1e3\n 20\n -0.5 \n 30\n1,5\n"
                        "  5\n 1F \n105\n0x1F\n310\n0A0B\n310\n0A0G\n290\n1\n290\n300\n"
                        " 70\n -12\n 90\n+7\n160\n-9000000000\n 40\nNaN\n 41\n-Infinity\n"
                        " 42\n1e999\n 43\n1e-999\n 71\n70000\n  0\nEOF\n");
    r->ReadNext();
    EXPECT_EQ(r->Code(), 0);
    EXPECT_EQ(r->GroupCodeValue(), GroupCodeValueType::String);
    EXPECT_EQ(r->ValueAsString(), "SECTION");
    r->ReadNext();
    EXPECT_EQ(r->ValueAsString(), "HEADER  "); // text values keep their blanks
    r->ReadNext();
    // The type comes from the group code: 10 belongs to a point, although the group itself carries
    // a single coordinate.
    EXPECT_EQ(r->GroupCodeValue(), GroupCodeValueType::Point3D);
    EXPECT_EQ(r->ValueAsDouble(), 1000.0);
    r->ReadNext();
    EXPECT_EQ(r->ValueAsDouble(), -0.5);
    r->ReadNext();
    EXPECT_EQ(r->ValueAsDouble(), 0.0); // the comma is no decimal separator
    EXPECT_EQ(r->ValueRaw(), "1,5");
    r->ReadNext();
    // Blanks around a handle are ignored and its digits are hexadecimal: 1F is 31.
    EXPECT_EQ(r->ValueAsHandle(), 31u);
    r->ReadNext();
    // The 0x prefix is not part of the handle syntax, so the whole value becomes 0.
    EXPECT_EQ(r->ValueAsHandle(), 0u);
    r->ReadNext();
    ASSERT_NE(r->ValueAsBinaryChunk(), nullptr);
    EXPECT_EQ(*r->ValueAsBinaryChunk(), (std::vector<uint8_t>{0x0A, 0x0B}));
    r->ReadNext();
    ASSERT_NE(r->ValueAsBinaryChunk(), nullptr);
    // One bad digit discards the entire chunk, including the good byte before it. The result is an
    // empty vector and not a null pointer, which would mean that the group is not binary.
    EXPECT_TRUE(r->ValueAsBinaryChunk()->empty());
    r->ReadNext();
    EXPECT_TRUE(r->ValueAsBool());
    r->ReadNext();
    EXPECT_FALSE(r->ValueAsBool()); // outside 0..255
    r->ReadNext();
    // Comparing whole DxfValues checks the stored type as well as the number: 70 holds 16 bits, 90
    // holds 32 and 160 holds 64. The 160 value, -9000000000, would not fit in 32 bits.
    EXPECT_EQ(r->Value(), document::DxfValue(int16_t(-12)));
    r->ReadNext();
    EXPECT_EQ(r->Value(), document::DxfValue(int32_t(7)));
    r->ReadNext();
    EXPECT_EQ(r->Value(), document::DxfValue(int64_t(-9000000000)));
    r->ReadNext();
    EXPECT_TRUE(std::isnan(r->ValueAsDouble()));
    r->ReadNext();
    EXPECT_EQ(r->ValueAsDouble(), -INFINITY);
    r->ReadNext();
    // A double too large for its type becomes infinity, and one too small becomes 0.
    EXPECT_EQ(r->ValueAsDouble(), INFINITY);
    r->ReadNext();
    EXPECT_EQ(r->ValueAsDouble(), 0.0);
    r->ReadNext();
    // 70000 gives 0 and not 4464, which cutting it to 16 bits would leave.
    EXPECT_EQ(r->ValueAsShort(), 0); // out of the 16-bit range
    r->ReadNext();
    EXPECT_EQ(r->ValueAsString(), "EOF");
    // Twenty groups of two lines each.
    EXPECT_EQ(r->Position(), 40);
}

TEST(DxfStreamReader, CommentsAreInvisibleButCounted)
{
    auto r = textReader("  0\nSECTION\n999\nmade by hand\n  2\nHEADER\n999\none\n999\ntwo\n  0\nEOF\n");
    r->ReadNext();
    EXPECT_EQ(r->Position(), 2);
    r->ReadNext();
    EXPECT_EQ(r->Code(), 2);
    EXPECT_EQ(r->ValueAsString(), "HEADER");
    EXPECT_EQ(r->Position(), 6);
    r->ReadNext();
    EXPECT_EQ(r->Code(), 0);
    EXPECT_EQ(r->Position(), 12);
}

TEST(DxfStreamReader, CaretEscapesAreReplacedInTheValueNotInTheRawLine)
{
    auto r = textReader("  1\nA^Jb^ c\n  1\n^M^I^^J^X^\n  1\nplain\n");
    r->ReadNext();
    EXPECT_EQ(r->ValueAsString(), "A\nb^c");
    EXPECT_EQ(r->Value(), document::DxfValue("A\nb^c"));
    EXPECT_EQ(r->ValueRaw(), "A^Jb^ c");
    r->ReadNext();
    // The scan goes from left to right: in ^^J the first caret starts no known pair and is kept,
    // then the second one forms ^J.
    EXPECT_EQ(r->ValueAsString(), "\r\t^\n^X^");
    r->ReadNext();
    EXPECT_EQ(r->ValueAsString(), "plain");
}

TEST(DxfStreamReader, ErrorsNameTheCodeAndTheLine)
{
    // Each text is read the given number of times, and the message must come from one of those
    // reads.
    struct Case {
        const char *text;
        int reads;
        const char *message;
    };
    // The line in the message depends on what failed. A number that is no valid code is reported
    // with the lines finished before its group, so 80 on the third line gives 2. A code line that
    // is no number, or is missing, gives code -9999 and is itself counted, so the result is 3.
    // Comment lines count too, which makes 1072 fail at 4.
    const Case cases[] = {
        {"  0\nX\n 80\n1\n", 2, "Invalid dxf code with value 80, at line 2."},
        {"  0\nX\n999\nc\n1072\n1\n", 2, "Invalid dxf code with value 1072, at line 4."},
        {"  0\nX\n -1\n1\n", 2, "Invalid dxf code with value -1, at line 2."},
        {"  0\nX\nabc\n1\n", 2, "Invalid dxf code with value -9999, at line 3."},
        {"  0\nX\n", 2, "Invalid dxf code with value -9999, at line 3."},
    };
    for (const Case &c : cases) {
        auto r = textReader(c.text);
        EXPECT_EQ(dxfError([&] {
                      for (int i = 0; i < c.reads; ++i) r->ReadNext();
                  }),
                  c.message)
            << c.text;
    }
    auto r = textReader("  0\nX\n  2\nY\n");
    r->ExpectedCode(0);
    EXPECT_EQ(dxfError([&] { r->ExpectedCode(5); }), "Invalid dxf code with value 2, at line 4.");

    // An odd number of hex digits is an error, unlike the bad digit in the value forms test, which
    // empties the chunk. A binary group without a value line is an error as well, while a text
    // group in the same state holds an empty value.
    EXPECT_EQ(errorKind([] { textReader("310\n0A0\n")->ReadNext(); }), ErrorKind::ArgumentOutOfRange);
    EXPECT_EQ(errorKind([] { textReader("310\n")->ReadNext(); }), ErrorKind::EndOfStream);
}

// The ValueAs calls convert the current group without moving on, so several can be asked of one
// group. They are stricter than parsing: a number out of range raises an error here, where a bad
// number line in the file reads as 0.
TEST(DxfStreamReader, ConversionsOfTheCurrentValue)
{
    auto r = textReader(" 40\n2.5\n 40\n3.5\n 40\n1e6\n  1\nTRUE\n  1\n12\n  1\nx\n 50\n180\n  1\n");
    r->ReadNext();
    EXPECT_EQ(r->ValueAsShort(), 2); // ties to even
    EXPECT_TRUE(r->ValueAsBool());
    r->ReadNext();
    // 3.5 goes to 4 and 2.5 above went to 2, so halves round to the even neighbour.
    EXPECT_EQ(r->ValueAsInt(), 4);
    r->ReadNext();
    EXPECT_EQ(errorKind([&] { r->ValueAsShort(); }), ErrorKind::ArgumentOutOfRange);
    EXPECT_EQ(r->ValueAsLong(), 1000000);
    EXPECT_EQ(r->ValueAsString(), "1000000");
    // A double has no handle form and raises InvalidCast, whereas asking for a binary chunk gives
    // a null pointer without an error.
    EXPECT_EQ(errorKind([&] { r->ValueAsHandle(); }), ErrorKind::InvalidCast);
    EXPECT_EQ(r->ValueAsBinaryChunk(), nullptr);
    r->ReadNext();
    EXPECT_TRUE(r->ValueAsBool());
    r->ReadNext();
    // Text that spells a number converts to it; text that does not, as the x below, raises
    // FormatError.
    EXPECT_EQ(r->ValueAsUShort(), 12);
    EXPECT_EQ(r->ValueAsDouble(), 12.0);
    r->ReadNext();
    EXPECT_EQ(errorKind([&] { r->ValueAsInt(); }), ErrorKind::FormatError);
    r->ReadNext();
    // Angles are stored in degrees and returned in radians. The comparison allows for rounding in
    // the conversion.
    EXPECT_DOUBLE_EQ(r->ValueAsAngle(), M_PI);
    // A text group whose value line is missing holds no value.
    r->ReadNext();
    EXPECT_TRUE(r->Value().Empty());
    // An empty value counts as 0 and false, but has no string form.
    EXPECT_EQ(r->ValueAsInt(), 0);
    EXPECT_FALSE(r->ValueAsBool());
    EXPECT_EQ(errorKind([&] { r->ValueAsString(); }), ErrorKind::InvalidOperation);
}

// Find starts again from the beginning of the stream, so it can reach a value that was already
// passed. A failed search leaves the reader on the EOF group and a successful one on the group
// that matched.
TEST(DxfStreamReader, FindRewindsAndStopsAtEof)
{
    auto r = textReader("  0\nSECTION\n  2\nENTITIES\n  0\nEOF\n");
    r->ReadNext();
    r->ReadNext();
    EXPECT_FALSE(r->Find("HEADER"));
    EXPECT_EQ(r->Code(), 0);
    EXPECT_EQ(r->ValueAsString(), "EOF");
    EXPECT_TRUE(r->Find("ENTITIES"));
    EXPECT_EQ(r->Position(), 4);
    r->Start();
    EXPECT_EQ(r->Position(), 0);
    r->ReadNext();
    EXPECT_EQ(r->ValueAsString(), "SECTION");

    auto noEof = textReader("  0\nSECTION\n  0\nENDSEC\n");
    // Without an EOF group the search runs past the last line and raises a DxfException instead of
    // returning false.
    EXPECT_NE(dxfError([&] { noEof->Find("HEADER"); }), "");
}

TEST(DxfStreamReader, LineEndsFoundAtEveryOffset)
{
    // Control bytes, bytes above 127 and every line end, at each place in an eight-byte word.
    const std::string fillers[] = {"", "\x01", "\t", "\x0B\x0C", "\xC3\x84", "\x0E\x7F\xE2\x82\xAC"};
    const char *ends[] = {"\n", "\r", "\r\n"};
    // Leads of 0 to 17 shift the line end through every offset of two eight-byte words and a
    // little beyond, so a search that works a word at a time is tried at each boundary.
    for (size_t lead = 0; lead < 18; ++lead)
        for (const std::string &filler : fillers)
            for (const char *end : ends) {
                // The closing w keeps the filler away from the line end, so a control byte must be
                // kept as part of the value and must not end the line.
                const std::string value = std::string(lead, 'v') + filler + "w";
                auto r = textReader(std::string("  1") + end + value + end + "  0" + end + "EOF" + end);
                r->ReadNext();
                // The filler's first byte is printed as a number because it may be a control
                // character.
                EXPECT_EQ(r->ValueAsString(), value) << lead << " " << int(filler.empty() ? 0 : filler[0]);
                r->ReadNext();
                EXPECT_EQ(r->Code(), 0);
                EXPECT_EQ(r->ValueAsString(), "EOF");
            }
}

TEST(DxfStreamReader, LineEndsAndEncodings)
{
    // The kinds of line end may be mixed within one stream, and the last line may lack one.
    auto mixed = textReader("  0\r\nA\r  2\rB\n  0\nEOF");
    mixed->ReadNext();
    EXPECT_EQ(mixed->ValueAsString(), "A");
    mixed->ReadNext();
    EXPECT_EQ(mixed->ValueAsString(), "B");
    mixed->ReadNext();
    EXPECT_EQ(mixed->Code(), 0);
    EXPECT_EQ(mixed->ValueAsString(), "EOF");

    // CR as the last byte of a buffer and LF as the first of the next.
    const std::string big(65530, 'x');
    // "  1\r\n" is 5 bytes and the text 65530, so the CR is byte 65536 and the LF opens the next
    // 64 KiB block. Counting the pair as two line ends would shift the groups and make the final
    // position larger than 4.
    auto split = textReader("  1\r\n" + big + "\r\n  0\r\nEOF\r\n");
    split->ReadNext();
    EXPECT_EQ(split->ValueAsString().size(), big.size());
    split->ReadNext();
    EXPECT_EQ(split->ValueAsString(), "EOF");
    EXPECT_EQ(split->Position(), 4);

    auto cp1252 = io::TextEncoding::Windows1252();
    // The byte C4 is Ä in Windows-1252 and must come out as the UTF-8 pair C3 84. No EOF group is
    // needed because the search ends at the match.
    EXPECT_EQ(textReader("  1\n\xC4pfel\n", cp1252)->Find("\xC3\x84pfel"), true);
    // A byte-order mark overrides the given encoding.
    EXPECT_EQ(textReader("\xEF\xBB\xBF  1\n\xC3\x84\n  0\nEOF\n", cp1252)->Find("\xC3\x84"), true);
    std::string utf16;
    // FF FE is the byte-order mark of little-endian UTF-16, so the low byte of each unit is
    // written first below.
    utf16 += "\xFF\xFE";
    for (char16_t c : std::u16string(u"  1\r\n\u00C4\U0001F600\r\n  0\r\nEOF\r\n")) {
        utf16 += char(c & 0xFF);
        utf16 += char(c >> 8);
    }
    auto wide = textReader(utf16, cp1252);
    wide->ReadNext();
    // The second character lies beyond 16 bits and takes two UTF-16 units, which must be joined
    // into one UTF-8 sequence of four bytes.
    EXPECT_EQ(wide->ValueAsString(), "\xC3\x84\xF0\x9F\x98\x80");
    wide->ReadNext();
    EXPECT_EQ(wide->ValueAsString(), "EOF");
}

// Codes are two bytes with the low byte first, and the code decides the size of the value. The
// groups are assembled by hand so that each byte position can be checked.
TEST(DxfStreamReader, BinaryWithSixteenBitCodes)
{
    std::string g;
    // The lengths are given because the literals contain zero bytes, at which a plain C string
    // would end.
    g += std::string("\x00\x00SECTION\x00", 10);
    g += std::string("\x18\x01\x05\x00", 4);        // 280: two value bytes
    g += std::string("\x22\x01\x01", 3);            // 290: one
    g += std::string("\x0A\x00", 2);                // 10
    // The double is copied as it lies in memory, which matches the file form on a little-endian
    // machine.
    const double d = -2.25;
    g.append(reinterpret_cast<const char *>(&d), 8);
    // The literal is split because 1 and F are hex digits and would otherwise be taken into the
    // \x00 escape; the same holds for the A and the E further down.
    g += std::string("\x05\x00" "1F\x00", 5);       // 5: handle as text
    g += std::string("\x36\x01\x03\xAA\xBB\xCC", 6); // 310: length and bytes
    g += std::string("\x2F\x04\xFE\xFF\xFF\xFF", 6); // 1071: -2
    g += std::string("\xE7\x03x\x00", 4);           // 999 comment
    g += std::string("\x01\x00" "A^Jb\x00", 7);
    g += std::string("\x00\x00" "EOF\x00", 6);
    DxfBinaryReader r(bytesStream(binaryFile(g)));
    struct Step {
        int code;
        int64_t position;
    };
    // Positions are byte offsets after each group, the 22 sentinel bytes included. SECTION takes 2
    // + 7 + 1 bytes and ends at 32. The step from 66 to 77 is the 4-byte comment, which is
    // skipped, and the 7 bytes of the 1 group.
    const Step steps[] = {{0, 32}, {280, 36}, {290, 39}, {10, 49}, {5, 54},
                          {310, 60}, {1071, 66}, {1, 77}, {0, 83}};
    for (const Step &s : steps) {
        r.ReadNext();
        EXPECT_EQ(r.Code(), s.code);
        EXPECT_EQ(r.Position(), s.position) << s.code;
        switch (s.code) {
        case 280: EXPECT_EQ(r.ValueAsShort(), 5); break;
        case 290: EXPECT_TRUE(r.ValueAsBool()); break;
        case 10: EXPECT_EQ(r.ValueAsDouble(), -2.25); break;
        case 5: EXPECT_EQ(r.ValueAsHandle(), 31u); break;
        case 310: EXPECT_EQ(*r.ValueAsBinaryChunk(), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC})); break;
        case 1071: EXPECT_EQ(r.ValueAsInt(), -2); break;
        case 1: EXPECT_EQ(r.ValueAsString(), "A\nb"); break;
        }
    }
    EXPECT_TRUE(r.Find("SECTION"));
    // Rewinding returns to the byte behind the sentinel, so the first group ends at 32 again.
    EXPECT_EQ(r.Position(), 32);

    // Input that ends inside a group.
    for (size_t cut : {g.size() - 2, size_t(12), size_t(41), size_t(57)}) {
        // The cuts fall in different parts of a group: 59 bytes stop inside the text EOF, 12
        // behind the code of the 280 group, 41 after one of the four bytes of the integer, and 57
        // behind the code of the last group.
        DxfBinaryReader t(bytesStream(binaryFile(g.substr(0, cut))));
        EXPECT_EQ(errorKind([&] {
                      // The loop has no exit of its own; the exception ends it.
                      for (;;) t.ReadNext();
                  }),
                  ErrorKind::EndOfStream)
            << cut;
    }
    // The number after "line" is a byte offset in the binary form: 22 for the sentinel and 2 for
    // the code that was just read.
    EXPECT_EQ(dxfError([] {
                  DxfBinaryReader t(bytesStream(binaryFile(std::string("\x50\x00\x01\x00", 4))));
                  t.ReadNext();
              }),
              "Invalid dxf code with value 80, at line 24.");
}

// Codes take one byte here. A byte of 255 announces that the real code follows in two bytes, as
// the 1071 group needs. That group is 1 + 2 + 4 = 7 bytes long and moves the position from 31 to
// 38.
TEST(DxfStreamReader, BinaryWithEightBitCodes)
{
    std::string g;
    g += std::string("\x00SECTION\x00", 9);
    g += std::string("\xFF\x2F\x04\x07\x00\x00\x00", 7); // 1071 behind the 255 escape
    g += std::string("\x46\x02\x00", 3);                 // 70
    g += std::string("\x00" "EOF\x00", 5);
    DxfBinaryReaderAC1009 r(bytesStream(binaryFile(g)), io::Encoding::ASCII());
    r.ReadNext();
    EXPECT_EQ(r.ValueAsString(), "SECTION");
    EXPECT_EQ(r.Position(), 31);
    r.ReadNext();
    EXPECT_EQ(r.Code(), 1071);
    EXPECT_EQ(r.ValueAsInt(), 7);
    EXPECT_EQ(r.Position(), 38);
    r.ReadNext();
    EXPECT_EQ(r.Code(), 70);
    EXPECT_EQ(r.ValueAsShort(), 2);
    r.ReadNext();
    EXPECT_EQ(r.ValueAsString(), "EOF");
    // The EOF group does not stop the reader: one more ReadNext goes on to the end of the input
    // and raises an error.
    EXPECT_EQ(errorKind([&] { r.ReadNext(); }), ErrorKind::EndOfStream);
}

TEST(DxfStreamReader, CaretsAndHighBytesAreFoundAtEveryPlaceOfAText)
{
    auto cp1252 = io::TextEncoding::Windows1252();
    // Lengths up to 18 cover texts shorter than, equal to and longer than one or two eight-byte
    // words, with the special character at each place in them.
    for (size_t n = 2; n <= 18; ++n) {
        for (size_t i = 0; i + 1 < n; ++i) {
            // The two characters of ^J become one, so the expected text is one shorter. The pair
            // needs two places, which is why i stops one before the end.
            std::string text(n, 'a'), want(n - 1, 'a');
            text.replace(i, 2, "^J");
            want[i] = '\n';
            auto r = textReader("  1\n" + text + "\n", cp1252);
            r->ReadNext();
            EXPECT_EQ(r->ValueAsString(), want) << "caret at " << i << " of " << n;
        }
        for (size_t i = 0; i < n; ++i) {
            std::string text(n, 'a'), want(n - 1, 'a');
            text[i] = '\xC4';
            // Here the text grows: the single byte C4 turns into two, so n bytes are read and n +
            // 1 are expected. With i = n - 1 the insertion falls at the very end of want, which
            // insert permits.
            want.insert(i, "\xC3\x84");
            auto r = textReader("  1\n" + text + "\n", cp1252);
            r->ReadNext();
            EXPECT_EQ(r->ValueAsString(), want) << "high byte at " << i << " of " << n;
        }
    }
}

TEST(DxfStreamReader, DoubleLinesOfEveryEndAndTheGroupAfterThem)
{
    // The value line of a 10 group, the double read, and the raw text kept.
    const struct {
        const char *line;
        double value;
        const char *raw;
    } cases[] = {
        {"1.5\n", 1.5, "1.5"},           {"1.5\r\n", 1.5, "1.5"},         {"1.5\r", 1.5, "1.5"},
        {" 1.5 \n", 1.5, " 1.5 "},       {"1.5x\n", 0.0, "1.5x"},         {"1e5\n", 1e5, "1e5"},
        {"1e-300\n", 1e-300, "1e-300"}, {"1e0005\n", 1e5, "1e0005"},     {"1e\n", 0.0, "1e"},
        {"-0\n", -0.0, "-0"},            {"\n", 0.0, ""},                 {"12345678901234567890\n", 12345678901234567890.0, "12345678901234567890"},
    };
    for (const auto &c : cases) {
        auto r = textReader(std::string(" 10\n") + c.line + "  0\nEOF\n");
        r->ReadNext();
        // Compared exactly, so the parser must give the nearest double even for 1e-300 and for the
        // 20-digit number, which has more digits than a double can hold. A line that is only
        // partly a number, such as 1.5x or 1e, gives 0.
        EXPECT_EQ(r->ValueAsDouble(), c.value) << c.line;
        // -0.0 equals 0.0 in a comparison, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(r->ValueAsDouble()), std::signbit(c.value)) << c.line;
        EXPECT_EQ(r->ValueRaw(), c.raw) << c.line;
        // Reading the next group shows that the number's line end was consumed exactly: a CR LF
        // pair must count as one end, and a single CR must not swallow a character of the
        // following line.
        r->ReadNext();
        EXPECT_EQ(r->Code(), 0) << c.line;
        EXPECT_EQ(r->ValueAsString(), "EOF") << c.line;
    }
    // The last line of a stream without its end.
    auto r = textReader(" 10\n2.25");
    r->ReadNext();
    EXPECT_EQ(r->ValueAsDouble(), 2.25);
}

TEST(DxfStreamReader, IntegerAndHandleLinesOfEveryEndAndTheGroupAfterThem)
{
    // code, value line, the value read (0 when the line is no such number) and the raw text;
    // first with more groups after it, so the line is found whole in the buffer, then as the
    // stream's last line.
    const struct {
        int code;
        const char *line;
        // One signed column serves all codes. A handle is unsigned and is cast before the
        // comparison, so -1 stands for FFFFFFFFFFFFFFFF.
        int64_t value;
    } cases[] = {
        {70, "32767", 32767},           {70, "-32768", -32768},         {70, "32768", 0},
        {70, "-32769", 0},              {70, "999999999", 0},           {70, "-0", 0},
        {70, "007", 7},                 {70, "-", 0},                   {70, "+5", 5},
        {70, " 5 ", 5},                 {70, "5-", 0},                  {70, "--5", 0},
        {70, "", 0},                    {70, "5\t", 5},                 {90, "2147483647", 2147483647},
        {90, "-2147483648", -2147483648LL}, {90, "2147483648", 0},      {90, "-000000001", -1},
        {90, "0000000001", 1},          {90, "-123456789", -123456789}, {5, "1F", 31},
        {5, "1f", 31},                  {5, "FFFFFFFFFFFFFFFF", -1},    {5, "10000000000000000", 0},
        {5, "0000000000000001F", 31},   {5, "", 0},                     {5, "1G", 0},
        {5, " 1F", 31},                 {5, "-1", 0},                   {90, "123456789", 123456789},
        {160, "-9223372036854775808", std::numeric_limits<int64_t>::min()}, {160, "9223372036854775808", 0},
    };
    // The cases sit on both sides of each type's limits: 32767 is read but 32768 gives 0. The size
    // of the value decides and not the number of digits: 0000000000000001F is 17 digits long and
    // reads as 31, while 10000000000000000, just as long, exceeds 64 bits and gives 0. A leading
    // plus and blanks around the number are accepted.
    const char *ends[] = {"\n", "\r\n", "\r"};
    const std::string kAfter = "the text of the group after the number";
    for (const auto &c : cases)
        for (const char *end : ends) {
            auto r = textReader(std::to_string(c.code) + end + c.line + end + "  0" + end + kAfter + end);
            r->ReadNext();
            if (c.code == 5)
                EXPECT_EQ(r->ValueAsHandle(), uint64_t(c.value)) << c.line;
            else
                EXPECT_EQ(r->ValueAsLong(), c.value) << c.code << " '" << c.line << "'";
            // The raw line is kept even when the number is refused, which lets a caller tell a bad
            // line from a true 0.
            EXPECT_EQ(r->ValueRaw(), c.line);
            r->ReadNext();
            EXPECT_EQ(r->Code(), 0) << c.line;
            EXPECT_EQ(r->ValueAsString(), kAfter) << c.line;
            // Two groups make four lines with each kind of line end.
            EXPECT_EQ(r->Position(), 4);
        }
    // The same lines as the last group of the stream.
    for (const auto &c : cases) {
        // With nothing behind the number the results must stay the same. An empty value line still
        // counts as a line, so it gives 0 and not an end-of-stream error.
        auto r = textReader(std::to_string(c.code) + "\n" + c.line + "\n");
        r->ReadNext();
        if (c.code == 5)
            EXPECT_EQ(r->ValueAsHandle(), uint64_t(c.value)) << c.line;
        else
            EXPECT_EQ(r->ValueAsLong(), c.value) << c.code << " '" << c.line << "'";
    }
}
