// The group writers: ASCII and binary formatting, read back through the tokenizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "document/class_descriptor.h"
#include "document/dxf_map.h"
#include "dxf/dxf_exception.h"
#include "dxf/reader/dxf_stream_reader.h"
#include "dxf/writer/dxf_release12_writer.h"
#include "dxf/writer/dxf_stream_writer.h"
#include "dxf_stream_support.h"
#include "io/cad_exception.h"

using namespace ostrel;
using namespace ostrel::dxf;
using document::DxfValue;
using ostrel_test::bytesStream;

namespace {

// Runs values through the ASCII, binary and 8-bit binary group writers into memory streams. The
// resulting bytes are compared with literals, with what the matching readers give back, or with
// the bytes of another way to write the same values. Output ties one writer to one stream, and its
// bytes() flushes before it copies, so a test can write, look and write on. The class map built
// from flagDescriptor() brings angles and optional groups into the typed and general writes.
// ShortestDoublesMatchTheStandardLibrary needs no stream: it calls the number formatter directly.
std::string text(const io::MemoryStream &s)
{
    auto b = s.ToArray();
    return std::string(b.begin(), b.end());
}

// Groups written by one writer into memory; the bytes when done.
template <class W> struct Output {
    // Declared before the writer because members are initialised in this order and the writer's
    // initialiser takes the stream.
    std::shared_ptr<io::MemoryStream> stream = std::make_shared<io::MemoryStream>();
    W writer{stream, io::Encoding::Default()};
    std::string bytes()
    {
        // The flush must come before the copy, or groups the writer still holds would be lacking
        // from the result.
        writer.Flush();
        return text(*stream);
    }
};
using Ascii = Output<DxfAsciiWriter>;
using Binary = Output<DxfBinaryWriter>;
using Binary8 = Output<DxfBinaryWriterAC1009>;

struct Group {
    int code;
    DxfValue value;
};

// One value of every kind, in the type the kind reads back as.
std::vector<Group> everyKind()
{
    // Holds the edges of each kind. The text under 1 has a line feed, a carriage return and a
    // literal ^J, which must stay distinct after escaping. The 300 under 280 does not fit in one
    // byte, so that code must be stored wider. The 127 bytes under 1004 are the most that stay in
    // one group, so each entry here comes back from exactly one ReadNext.
    return {
        {0, DxfValue("SECTION")},
        {1, DxfValue("tab\there ^ and\nline\r^J")},
        {1000, DxfValue(std::string(300, 'w'))},
        {102, DxfValue("{ACAD_REACTORS")},
        {5, DxfValue(uint64_t(0xFFFFFFFFFFFFFFFFull))},
        {330, DxfValue(uint64_t(0))},
        {1005, DxfValue(uint64_t(0x2A))},
        {10, DxfValue(1.0 / 3)},
        {40, DxfValue(-1e-300)},
        {1010, DxfValue(std::numeric_limits<double>::max())},
        {62, DxfValue(int16_t(-32768))},
        {280, DxfValue(int16_t(300))},
        {1070, DxfValue(int16_t(32767))},
        {90, DxfValue(int32_t(std::numeric_limits<int32_t>::min()))},
        {1071, DxfValue(int32_t(123456789))},
        {160, DxfValue(int64_t(std::numeric_limits<int64_t>::max()))},
        {290, DxfValue(true)},
        {291, DxfValue(false)},
        {310, DxfValue(std::vector<uint8_t>{0, 1, 0x7F, 0x80, 0xFF})},
        {1004, DxfValue(std::vector<uint8_t>(127, 0x5A))},
        {0, DxfValue("EOF")},
    };
}

// Reads one group for each expected one, so a group too many or too few shifts all that follow and
// shows as a wrong code. ASSERT_EQ leaves only this helper: the calling test goes on with its next
// form, which is why the form is part of the message.
void expectGroups(IDxfStreamReader &r, const std::vector<Group> &groups, const char *form)
{
    for (const Group &g : groups) {
        r.ReadNext();
        ASSERT_EQ(r.Code(), g.code) << form;
        if (auto s = g.value.TryGet<std::string>())
            EXPECT_EQ(r.ValueAsString(), *s) << form << " " << g.code;
        else
            EXPECT_EQ(r.Value(), g.value) << form << " " << g.code;
    }
}

// Puts each flag on a double code and on an integer code: angles at 50 and 75, optional groups at
// 43 and 76. Code 3 has no flag and shows that being in the map changes nothing by itself.
const document::PropertyDescriptor kFlagRows[] = {
    {"Angle", document::DxfValueKind::Double, {50}, document::DxfReferenceType::IsAngle},
    {"Width", document::DxfValueKind::Double, {43}, document::DxfReferenceType::Optional},
    {"Turn", document::DxfValueKind::Int16, {75}, document::DxfReferenceType::IsAngle},
    {"Count", document::DxfValueKind::Int16, {76}, document::DxfReferenceType::Optional},
    {"Marker", document::DxfValueKind::String, {3}, document::DxfReferenceType::None},
};
// The descriptor is a function static, so it is built at the first call and the returned reference
// stays valid while the tests run.
const document::ClassDescriptor &flagDescriptor()
{
    static const document::ClassDescriptor d{"Flags", "Ostrel.Tests.Flags", "FLAGS",
                                             document::DxfSubClass{"AcDbFlags", false},
                                             &document::CadObjectDescriptor, kFlagRows};
    return d;
}

// Has a name but the handle 0, to show that a present object with handle 0 is still written, while
// a null pointer writes no group.
struct Named : document::INamedCadObject, document::IHandledCadObject {
    std::string Name() const override { return "Walls"; }
    void SetName(const std::string &) override {}
    uint64_t Handle() const override { return 0; }
};

} // namespace

// All three writers get the same list, and each output goes to the reader of its own form. A value
// must therefore survive hexadecimal text, two-byte codes and one-byte codes alike.
TEST(DxfStreamWriter, EveryValueKindReadsBackInAllThreeForms)
{
    const std::vector<Group> groups = everyKind();
    Ascii a;
    Binary b;
    Binary8 b8;
    for (const Group &g : groups) {
        a.writer.Write(g.code, g.value);
        b.writer.Write(g.code, g.value);
        b8.writer.Write(g.code, g.value);
    }
    DxfTextReader ra(bytesStream(a.bytes()), io::Encoding::Default());
    expectGroups(ra, groups, "ascii");
    DxfBinaryReader rb(bytesStream(b.bytes()), io::Encoding::Default());
    expectGroups(rb, groups, "binary");
    DxfBinaryReaderAC1009 r8(bytesStream(b8.bytes()), io::Encoding::Default());
    expectGroups(r8, groups, "8-bit");
}

TEST(DxfStreamWriter, DoublesReadBackBitForBit)
{
    // Covers the smallest subnormal, the smallest normal and the largest double, both infinities
    // and negative zero. The last literal is 2^53 + 1, which no double holds: it is already
    // rounded to 9007199254740992 before it is written.
    const double values[] = {0.1, 1e-5, 1e15, 123456789012345.0, 0.0001, -0.0, 5e-324,
                             2.2250738585072014e-308, 1.7976931348623157e308, 1e22, 1e21,
                             -123.456e-7, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 9007199254740993.0};
    Ascii a;
    for (double v : values) a.writer.Write(40, DxfValue(v));
    // NaN is written last and checked apart, since only its being a NaN has to survive, not its
    // bit pattern.
    a.writer.Write(40, DxfValue(std::nan("")));
    DxfTextReader r(bytesStream(a.bytes()), nullptr);
    for (double v : values) {
        r.ReadNext();
        const double got = r.ValueAsDouble();
        // Compares the bytes because == takes 0.0 and -0.0 as equal and would hide a lost sign.
        EXPECT_EQ(std::memcmp(&got, &v, sizeof v), 0) << r.ValueRaw();
    }
    r.ReadNext();
    EXPECT_TRUE(std::isnan(r.ValueAsDouble()));
}

// The shortest form against the standard library's: plain within 1e-4 to 1e15, else the
// scientific form with a capital E, over the edges of the double range and of the plain range,
// powers of two and ten and their neighbours, random bit patterns and short decimals.
TEST(DxfStreamWriter, ShortestDoublesMatchTheStandardLibrary)
{
    // Without a precision, std::to_chars gives the shortest digits that read back to the same
    // double. Zero is named separately because it lies below 1e-4 and would otherwise come out in
    // the scientific form.
    auto expected = [](double v) {
        char b[64];
        const double a = std::fabs(v);
        const bool plain = (a >= 1e-4 && a < 1e15) || a == 0;
        char *end = std::to_chars(b, b + sizeof b, v, plain ? std::chars_format::fixed
                                                            : std::chars_format::scientific).ptr;
        std::replace(b, end, 'e', 'E');
        return std::string(b, end);
    };
    int failures = 0;
    auto check = [&](double v) {
        // Skips infinities and NaN, which the neighbour and random loops below do produce, and
        // falls silent after eleven failures so that a broken formatter does not flood the log.
        if (!std::isfinite(v) || failures > 10) return;
        char b[1100];
        const std::string got(b, FormatDxfDouble(v, std::nullopt, b));
        const std::string want = expected(v);
        if (got != want) {
            ++failures;
            ADD_FAILURE() << std::hexfloat << v << ": " << got << " instead of " << want;
        }
    };
    // Adjacent bit patterns are adjacent doubles, so adding d to the bits steps through the
    // neighbours. A negative d wraps round in uint64_t and so subtracts. Stepping below 5e-324,
    // whose bits are 1, runs past zero into NaN patterns, and stepping above the largest double
    // reaches infinity; check drops both.
    auto around = [&](double v, int n) {
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        for (int d = -n; d <= n; ++d) check(std::bit_cast<double>(bits + uint64_t(int64_t(d))));
    };
    for (double v : {1e-4, 1e15, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.1, 0.3,
                     9007199254740992.0, 1125899906842624.0, 1e23})
        around(v, 2000), around(-v, 50);
    // Here e is the exponent field of the double: 1 to 2046 gives every normal power of two, and
    // 2047 would be infinity. The gap to the next double below a power of two is half the gap
    // above it, a special case for any shortest-digits method.
    for (int e = 1; e < 2047; ++e) around(std::bit_cast<double>(uint64_t(e) << 52), 3);
    // 1e-323 is the lowest power of ten that does not round to zero, and 1e308 the highest that
    // stays finite.
    for (int e = -323; e <= 308; ++e) around(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr), 3);
    // The fixed seed repeats the same numbers in each run, so a failure can be found again.
    std::mt19937_64 random(73);
    for (int i = 0; i < 400000; ++i) {
        // Random bits spread evenly over the exponents, unlike random values in a range. The
        // decimals below have up to eight digits and exponents from -330 to 309, so some become
        // zero or infinity.
        check(std::bit_cast<double>(random()));
        const std::string decimal = std::to_string(random() % 100000000) + "e" +
                                    std::to_string(int(random() % 640) - 330);
        check(std::strtod(decimal.c_str(), nullptr));
    }
}

TEST(DxfStreamWriter, AsciiLines)
{
    Ascii a;
    for (int code : {0, 9, 10, 99, 100, 1071, -1}) a.writer.Write(code, DxfValue(int16_t(1)));
    // Padding goes by the value of the code and not by its width: below 10 two blanks, below 100
    // one. So -1 also gets two blanks and ends up four characters wide.
    EXPECT_EQ(a.bytes(), "  0\n1\n  9\n1\n 10\n1\n 99\n1\n100\n1\n1071\n1\n  -1\n1\n");
    // Unpadded: the digits alone, a chunk's continuation lines too.
    Ascii plain;
    plain.writer.SetPadCodes(false);
    for (int code : {0, 9, 10, 99, 100, 1071, -1}) plain.writer.Write(code, DxfValue(int16_t(1)));
    // 130 bytes make a piece of 127 and one of 3, the second again under its own 310 line.
    plain.writer.Write(310, DxfValue(std::vector<uint8_t>(130, 0xAB)));
    std::string hex;
    for (int i = 0; i < 127; ++i) hex += "AB";
    EXPECT_EQ(plain.bytes(),
              "0\n1\n9\n1\n10\n1\n99\n1\n100\n1\n1071\n1\n-1\n1\n310\n" + hex + "\n310\nABABAB\n");

    // The line is the expected value line alone, without the code line and the line end.
    struct Case {
        int code;
        DxfValue value;
        const char *line;
    };
    // Beside numbers the cases fix the caret rules. A line feed becomes ^J and a caret gets a
    // blank after it, so "a^b\nc" gives "a^ b^Jc", and a literal ^J gives "^ J", which cannot be
    // mistaken for a line feed. Values whose type differs from the kind of the code are converted,
    // such as an int32_t 7 under 40 or a 3.5 under 1.
    const Case cases[] = {
        {40, DxfValue(0.1), "0.1"},
        {40, DxfValue(1e-5), "1E-05"},
        {40, DxfValue(0.0001), "0.0001"},
        {40, DxfValue(1e15), "1E+15"},
        {40, DxfValue(123456789012345.0), "123456789012345"},
        // Either side of the plain range.
        {40, DxfValue(std::nextafter(0.0001, 0.0)), "9.999999999999999E-05"},
        {40, DxfValue(std::nextafter(1e15, 0.0)), "999999999999999.9"},
        {40, DxfValue(-0.000123), "-0.000123"},
        {40, DxfValue(-1.5e-300), "-1.5E-300"},
        {40, DxfValue(2.0), "2"},
        {40, DxfValue(-0.0), "-0"},
        {40, DxfValue(-42.0), "-42"},
        {40, DxfValue(999999999999999.0), "999999999999999"},
        {40, DxfValue(1e14 + 0.5), "100000000000000.5"},
        {40, DxfValue(int32_t(7)), "7"},
        {5, DxfValue(uint64_t(255)), "FF"},
        {5, DxfValue(uint64_t(0)), "0"},
        {290, DxfValue(true), "1"},
        {290, DxfValue(false), "0"},
        {70, DxfValue(true), "1"},
        {1, DxfValue("a^b\nc"), "a^ b^Jc"},
        {1, DxfValue("^J"), "^ J"},
        {1, DxfValue(char16_t(u'{')), "{"},
        {1, DxfValue(3.5), "3.5"},
        {80, DxfValue(int32_t(5)), "5"},
    };
    for (const Case &c : cases) {
        Ascii one;
        one.writer.Write(c.code, c.value);
        const std::string out = one.bytes();
        // Drops the code line. Line feeds inside a value are escaped, so the first one in the
        // output ends the code line.
        EXPECT_EQ(out.substr(out.find('\n') + 1), std::string(c.line) + "\n") << c.line;
    }

    Ascii p;
    // The precision is a maximum: 3.14159 gives 3.14, but 2.0 stays "2" without trailing zeros.
    // -0.001 rounds to zero and loses its sign, whereas -0.0 without a precision keeps it as "-0".
    // A later call changes only the groups written after it.
    p.writer.SetDecimalPrecision(2);
    p.writer.Write(40, DxfValue(3.14159));
    p.writer.Write(40, DxfValue(2.0));
    p.writer.Write(40, DxfValue(-0.001));
    p.writer.SetDecimalPrecision(6);
    p.writer.Write(40, DxfValue(0.1234567));
    EXPECT_EQ(p.bytes(), " 40\n3.14\n 40\n2\n 40\n0\n 40\n0.123457\n");
}

// Each further component of a vector adds 10 to the code, so a point under 10 fills 10, 20 and 30.
// An empty value, a null object and a value equal to its default write nothing at all, not even
// the code line.
TEST(DxfStreamWriter, VectorsAndNullsAndDefaults)
{
    Ascii a;
    a.writer.Write(10, math::XYZ{1, 2, 3});
    a.writer.Write(12, math::XY{4.5, -6});
    a.writer.Write(11, DxfValue(math::XYZ{7, 8, 9}));
    a.writer.Write(1, DxfValue());
    a.writer.WriteHandle(330, nullptr);
    a.writer.WriteName(8, nullptr);
    a.writer.WriteIfNotDefault(48, 1.0, 1.0);
    a.writer.WriteIfNotDefault(48, 1.5, 1.0);
    a.writer.WriteIfNotDefault(8, std::string("0"), std::string("0"));
    a.writer.WriteIfNotDefault(8, std::string("Walls"), std::string("0"));
    Named named;
    a.writer.WriteName(3, &named);
    a.writer.WriteHandle(5, &named);
    EXPECT_EQ(a.bytes(), " 10\n1\n 20\n2\n 30\n3\n 12\n4.5\n 22\n-6\n 11\n7\n 21\n8\n 31\n9\n"
                         " 48\n1.5\n  8\nWalls\n  3\nWalls\n  5\n0\n");
}

TEST(DxfStreamWriter, ByteArraysAreCutInto127BytePieces)
{
    Ascii a;
    a.writer.Write(310, DxfValue(std::vector<uint8_t>(127, 0xAB)));
    a.writer.Write(310, DxfValue(std::vector<uint8_t>(128, 0xAB)));
    std::string piece;
    for (int i = 0; i < 127; ++i) piece += "AB";
    EXPECT_EQ(a.bytes(), "310\n" + piece + "\n310\n" + piece + "\n310\nAB\n");

    Binary b;
    // 300 bytes are cut into 127, 127 and 46. An empty array still makes one group, with a length
    // of zero.
    b.writer.Write(1004, DxfValue(std::vector<uint8_t>(300, 7)));
    b.writer.Write(310, DxfValue(std::vector<uint8_t>()));
    const std::string out = b.bytes().substr(BinarySentinel.size());
    // Every piece has a two-byte code and a length byte before its data: 3 * 3 + 300 for the three
    // pieces and 3 for the empty group. The pieces start at 0, 130 and 260, and the checks below
    // index from there.
    ASSERT_EQ(out.size(), 3 * 3 + 300 + 3u);
    EXPECT_EQ(uint8_t(out[2]), 127);
    // The code is repeated before the second piece, low byte first: 1004 is 0x03EC, so EC 03.
    EXPECT_EQ(out.substr(3 + 127, 2), std::string("\xEC\x03", 2));
    EXPECT_EQ(uint8_t(out[3 + 127 + 2]), 127);
    EXPECT_EQ(uint8_t(out[2 * (3 + 127) + 2]), 46);
    EXPECT_EQ(out.substr(out.size() - 3), std::string("\x36\x01\x00", 3));
}

TEST(DxfStreamWriter, BinaryBytes)
{
    // The sentinel is there even when no group is written.
    Binary empty;
    EXPECT_EQ(empty.bytes(), std::string(BinarySentinel));

    Binary b;
    b.writer.Write(280, DxfValue(int16_t(1)));
    b.writer.Write(290, DxfValue(true));
    b.writer.Write(5, DxfValue(uint64_t(255)));
    b.writer.Write(1, DxfValue(std::string("a\0b^", 4)));
    // 22 is the length of the sentinel. Codes take two bytes, low byte first: 280 is 0x0118, so 18
    // 01. Its value takes two bytes, the flag under 290 one, and the handle 255 is the text FF
    // with a closing zero. The zero inside "a\0b^" is left out, as it would end the string early.
    // The length is given because the literal holds zeros, and the pieces are split so that "\x00"
    // does not swallow the F after it.
    EXPECT_EQ(b.bytes().substr(22), std::string("\x18\x01\x01\x00" "\x22\x01\x01" "\x05\x00" "FF\x00"
                                                "\x01\x00" "ab^ \x00",
                                                4 + 3 + 5 + 7));

    // In this form a code takes one byte, 70 being 0x46. Codes that do not fit have FF in front of
    // two bytes: 1071 is 0x042F, so FF 2F 04.
    Binary8 eight;
    eight.writer.Write(70, DxfValue(int16_t(1)));
    eight.writer.Write(1071, DxfValue(int32_t(-2)));
    eight.writer.Write(1000, DxfValue("x"));
    EXPECT_EQ(eight.bytes().substr(22), std::string("\x46\x01\x00" "\xFF\x2F\x04\xFE\xFF\xFF\xFF"
                                                    "\xFF\xE8\x03x\x00",
                                                    3 + 7 + 5));

    // The binary form needs the kind of a code to choose the layout of its value, so 80, which has
    // none, is refused. The ASCII writer took the same code in AsciiLines.
    Binary bad;
    try {
        bad.writer.Write(80, DxfValue(int16_t(1)));
        ADD_FAILURE();
    } catch (const DxfException &e) {
        EXPECT_STREQ(e.what(), "Code: 80 doesn't belong to any GroupCodeValueType");
    }
    // A value that does not fit its kind leaves nothing of its group behind.
    EXPECT_THROW(bad.writer.Write(70, DxfValue(int32_t(70000))), CadException);
    Ascii badText;
    EXPECT_THROW(badText.writer.Write(40, DxfValue("x")), CadException);
    // The stream holds the sentinel alone after two failed writes, so neither left a code behind.
    EXPECT_EQ(bad.bytes(), std::string(BinarySentinel));
    EXPECT_EQ(badText.bytes(), "");
}

TEST(DxfStreamWriter, MapFlagsAnglesAndOptionalGroups)
{
    const document::DxfClassMap map = document::DxfClassMap::Create(flagDescriptor());
    Ascii a;
    // With the map, radians become degrees and negative angles are brought into the positive turn:
    // -pi/2 gives 270. A full turn stays 360 and does not fall back to 0.
    a.writer.Write(50, DxfValue(M_PI), &map);
    a.writer.Write(50, DxfValue(-M_PI / 2), &map);
    a.writer.Write(50, DxfValue(2 * M_PI), &map);
    a.writer.Write(50, DxfValue(M_PI)); // no map: no conversion
    // Code 43 is optional in the map, so this 0.5 is missing from the expected bytes. The same
    // code is written once SetWriteOptional is on.
    a.writer.Write(43, DxfValue(0.5), &map);
    a.writer.SetWriteOptional(true);
    a.writer.Write(43, DxfValue(0.75), &map);
    EXPECT_EQ(a.bytes(), " 50\n180\n 50\n270\n 50\n360\n 50\n3.141592653589793\n 43\n0.75\n");
}

// The typed writes must give what the general write of the same value gives: under codes of
// every kind, through a map with angles and optional groups, in the three forms.
template <class W> void expectTypedAsGeneral(bool optional)
{
    const document::DxfClassMap map = document::DxfClassMap::Create(flagDescriptor());
    // Includes the codes flagged in kFlagRows (43, 50, 75 and 76), so that a run with the map
    // differs from one without it.
    const int codes[] = {0, 1, 3, 5, 10, 40, 43, 50, 62, 75, 76, 90, 160, 280, 290, 310, 330, 999,
                         1000, 1004, 1005, 1010, 1040, 1070, 1071, 1200, -5};
    // Many of these do not fit many of the codes, such as 70000 under a 16-bit code or "AcDbLine"
    // under a double. That is wanted: conversions and refusals must agree as well as plain writes.
    const std::vector<DxfValue> values = {
        DxfValue(2.5),           DxfValue(-0.0),           DxfValue(1e-7),
        DxfValue(int16_t(-3)),   DxfValue(int16_t(300)),   DxfValue(int32_t(70000)),
        DxfValue(uint64_t(31)),  DxfValue("AcDbLine"),     DxfValue("a^b"),
        DxfValue("7"),
    };
    // The cast gives both list elements one type; a bare nullptr beside &map would not let the
    // list type be deduced.
    for (const document::DxfClassMap *m : {static_cast<const document::DxfClassMap *>(nullptr), &map}) {
        for (int code : codes) {
            for (const DxfValue &value : values) {
                // Each combination gets two fresh writers, so a refused write cannot affect the
                // next and the bytes are those of one group.
                Output<W> typed, general;
                typed.writer.SetWriteOptional(optional);
                general.writer.SetWriteOptional(optional);
                bool typedThrew = false, generalThrew = false;
                try {
                    // The visit hands over the held value in its own type, so the typed overload
                    // is chosen at compile time, as it is for a direct call.
                    std::visit([&](const auto &v) { typed.writer.WriteValue(code, v, m); }, value.Value);
                } catch (const std::exception &) {
                    typedThrew = true;
                }
                try {
                    general.writer.Write(code, value, m);
                } catch (const std::exception &) {
                    generalThrew = true;
                }
                EXPECT_EQ(typedThrew, generalThrew) << code << " " << value.ToString();
                // Compared after a refusal too: both ways must leave the same bytes behind.
                EXPECT_EQ(typed.bytes(), general.bytes()) << code << " " << value.ToString();
            }
        }
    }
}

// A vector gives the groups of its components written one by one: plain double codes, codes
// of other kinds and codes the map turns into angles or leaves out, with and without decimals.
template <class W> void expectPointsAsComponents(std::optional<int> decimals)
{
    const document::DxfClassMap map = document::DxfClassMap::Create(flagDescriptor());
    for (const document::DxfClassMap *m : {static_cast<const document::DxfClassMap *>(nullptr), &map}) {
        // Under 40 the y component falls on 50, an angle in the map, and z on 60, which is not a
        // double code. Under 43 the x component is optional and left out while y and z are still
        // written.
        for (int code : {10, 13, 40, 43, 210, 1010, 1020}) {
            Output<W> points, components;
            // The decimals are set only for the ASCII writer; the binary forms run with their
            // doubles unchanged.
            if constexpr (std::is_same_v<W, DxfAsciiWriter>) {
                points.writer.SetDecimalPrecision(decimals);
                components.writer.SetDecimalPrecision(decimals);
            }
            const math::XYZ xyz{1.0 / 3, -2.5e-7, 1234.5};
            const math::XY xy{M_PI, 0.0};
            points.writer.Write(code, xyz, m);
            points.writer.Write(code, xy, m);
            for (int i = 0; i < 3; ++i) components.writer.WriteDouble(code + 10 * i, xyz[i], m);
            for (int i = 0; i < 2; ++i) components.writer.WriteDouble(code + 10 * i, xy[i], m);
            EXPECT_EQ(points.bytes(), components.bytes()) << code;
        }
    }
}

TEST(DxfStreamWriter, TypedWritesGiveTheGeneralGroups)
{
    for (bool optional : {false, true}) {
        expectTypedAsGeneral<DxfAsciiWriter>(optional);
        expectTypedAsGeneral<DxfBinaryWriter>(optional);
        expectTypedAsGeneral<DxfBinaryWriterAC1009>(optional);
    }
    for (std::optional<int> decimals : {std::optional<int>(), std::optional<int>(3)}) {
        expectPointsAsComponents<DxfAsciiWriter>(decimals);
        expectPointsAsComponents<DxfBinaryWriter>(decimals);
        expectPointsAsComponents<DxfBinaryWriterAC1009>(decimals);
    }
    // The release 12 writer passes the typed groups of its codes on.
    auto stream = std::make_shared<io::MemoryStream>();
    // The wrapper owns the ASCII writer, while the stream stays shared so that the test can read
    // it afterwards.
    DxfRelease12Writer r12(std::make_unique<DxfAsciiWriter>(stream, io::Encoding::Default()));
    r12.WriteValue(330, uint64_t(5));
    r12.WriteValue(100, "AcDbEntity");
    r12.WriteValue(8, "Walls");
    r12.WriteValue(40, 1.5);
    r12.WriteValue(370, int16_t(5));
    r12.WriteValue(62, int16_t(5));
    r12.WriteValue(90, int32_t(5));
    // 1071 passes while 90 above does not, though both hold an int32_t: the choice goes by code
    // and not by kind.
    r12.WriteValue(1071, int32_t(6));
    r12.Flush();
    EXPECT_EQ(text(*stream), "  8\nWalls\n 40\n1.5\n 62\n5\n1071\n6\n");
}

TEST(DxfStreamWriter, Colours)
{
    using document::Color;
    Ascii a;
    a.writer.WriteCmColor(62, Color(255, 0, 0));
    a.writer.WriteCmColor(62, Color::ByLayer);
    a.writer.WriteCmColor(420, Color(int16_t(1)));
    a.writer.WriteCmColor(420, Color(0x12, 0x34, 0x56));
    a.writer.WriteTrueColor(420, Color(int16_t(1)));
    a.writer.WriteTrueColor(420, Color(0x12, 0x34, 0x56));
    // Under 62 the index is written, 256 for ByLayer. WriteCmColor under 420 packs a marker into
    // the top byte: C1 for an index, so index 1 is 0xC1000001 or -1056964607, and C2 for red,
    // green and blue. WriteTrueColor writes the bare 24 bits and turns index 1 into its red,
    // 0xFF0000 or 16711680.
    const std::string expected = " 62\n" + std::to_string(Color::ApproxIndex(255, 0, 0)) +
                                 "\n 62\n256\n420\n-1056964607\n420\n" +
                                 std::to_string(int32_t(0xC2123456u)) + "\n420\n16711680\n420\n" +
                                 std::to_string(0x123456) + "\n";
    EXPECT_EQ(a.bytes(), expected);
}

TEST(DxfStreamWriter, CloseEndsTheStream)
{
    auto stream = std::make_shared<io::MemoryStream>();
    {
        DxfAsciiWriter w(stream, nullptr);
        w.Write(0, DxfValue("EOF"));
        w.Close();
        // After Close a write is refused with an exception rather than dropped.
        EXPECT_THROW(w.Write(0, DxfValue("EOF")), CadException);
    }
    // The stream is looked at once the writer is gone as well. The test still holds its own
    // pointer, so it is the closing and not the end of the stream's life that stops writing.
    EXPECT_FALSE(stream->CanWrite());
}
