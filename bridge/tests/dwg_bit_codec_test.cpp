// The DWG bit reader and writer: every code written and read back at every bit offset for
// every version family, the exact bit patterns of the compressed forms, the reader's decoding
// of hand-made bits, positioning, back-patching and the refusals.
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using document::CadDateTime;
using document::CadTimeSpan;
using document::Color;
using document::DwgReferenceType;
using document::ObjectType;
using document::Transparency;
using io::Bytes;
using math::XY;
using math::XYZ;

namespace {

// The last three versions share one reader and writer class, but they are still run one by one
// because codes and expectations are chosen by version.
const ACadVersion kVersions[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015,
                                 ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                 ACadVersion::AC1027, ACadVersion::AC1032};

// Runs f and gives back the message of the CadException it throws, or "no exception", so a missing
// refusal shows up as a text mismatch. The kind is stored only when something was thrown: a
// variable reused over several calls keeps the kind of an earlier one. Exceptions of another type
// pass through to the test framework.
std::string Fail(const std::function<void()> &f, ErrorKind *kind = nullptr)
{
    try {
        f();
    } catch (const CadException &e) {
        if (kind)
            *kind = e.Kind();
        return e.Message();
    }
    return "no exception";
}

struct Written {
    // Declared before the writer because members are initialized in this order and the writer is
    // built over this stream. Sharing it lets a test look at the bytes while the writer is still
    // in use.
    std::shared_ptr<io::MemoryStream> stream = std::make_shared<io::MemoryStream>();
    std::unique_ptr<DwgStreamWriterBase> writer;
    explicit Written(ACadVersion v)
        : writer(DwgStreamWriterBase::GetStreamWriter(v, stream, io::TextEncoding::Windows1252())) {}
    // The bits written so far, before any padding: the pending byte is padded out, read and
    // then taken up again.
    std::string Bits()
    {
        // The position has to be taken before the padding, which moves the writer on to the next
        // byte boundary. It limits the result to bits really written and is the place to go back
        // to, so a test may go on writing after this call.
        const int64_t n = writer->PositionInBits();
        writer->WriteSpearShift();
        const Bytes b = stream->ToArray();
        writer->SetPositionInBits(n);
        std::string s;
        // Bits run from the highest of each byte to the lowest: bit 9 is in byte 1, shifted down
        // by 6.
        for (int64_t i = 0; i < n; ++i)
            s.push_back(((b[static_cast<size_t>(i / 8)] >> (7 - i % 8)) & 1) ? '1' : '0');
        return s;
    }
};

// The reader gets its own stream over the given bytes, and the same Windows-1252 encoding that
// Written gives its writer, so that texts stored in a code page come back as they were.
std::unique_ptr<DwgStreamReaderBase> ReaderOver(ACadVersion v, Bytes bytes)
{
    return DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(std::move(bytes)),
                                                 io::TextEncoding::Windows1252());
}

// "01 xFF": bit strings and hexadecimal bytes ("x" prefix) as one bit string.
std::string Pattern(const std::string &bits)
{
    // Spaces only part the tokens and leave no bits behind. "01 xFF" becomes "0111111111", ten
    // bits with the byte starting at bit 2, which is how an unaligned byte is written down in the
    // tables below.
    std::string out;
    size_t i = 0;
    while (i < bits.size()) {
        if (bits[i] == ' ') {
            ++i;
            continue;
        }
        size_t j = bits.find(' ', i);
        if (j == std::string::npos)
            j = bits.size();
        const std::string token = bits.substr(i, j - i);
        // An "x" token gives exactly eight bits, highest first, so each byte needs a token of its
        // own. Any other token is copied as it stands and must consist of 0 and 1.
        if (token[0] == 'x') {
            const unsigned v = static_cast<unsigned>(std::stoul(token.substr(1), nullptr, 16));
            for (int k = 7; k >= 0; --k)
                out.push_back(((v >> k) & 1) ? '1' : '0');
        } else {
            out += token;
        }
        i = j;
    }
    return out;
}

// Bytes of a bit string, zero padded.
Bytes BytesOf(const std::string &bits)
{
    // The size is rounded up to whole bytes: ten bits take two bytes and leave six zero bits that
    // a reader can still read. A test for running out of data must therefore ask for more than the
    // padded length.
    Bytes b((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            b[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return b;
}

std::unique_ptr<DwgStreamReaderBase> ReaderOfBits(ACadVersion v, const std::string &bits)
{
    return ReaderOver(v, BytesOf(Pattern(bits)));
}

// Compares the stored bits instead of the values, because == calls 0.0 and -0.0 equal and a NaN
// unequal to itself. Both would give the wrong answer for a codec that has to keep the exact
// pattern.
bool SameDouble(double a, double b)
{
    uint64_t x, y;
    std::memcpy(&x, &a, 8);
    std::memcpy(&y, &b, 8);
    return x == y;
}

// Modular encodings written by hand (the section writers that own them build them too).
Bytes ModularChar(uint64_t v)
{
    // Seven bits go in each byte, the lowest group first, and the high bit says that another byte
    // follows. 128 gives 0x80, 0x01. The loop tests at its end so that 0 still yields one byte.
    Bytes b;
    do {
        uint8_t c = v & 0x7F;
        v >>= 7;
        if (v)
            c |= 0x80;
        b.push_back(c);
    } while (v);
    return b;
}

Bytes SignedModularChar(int64_t value)
{
    const bool negative = value < 0;
    // The magnitude is found in unsigned arithmetic, where negating the smallest 64-bit value is
    // well defined; negating it as a signed number would overflow.
    uint64_t v = negative ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    Bytes b;
    // The last byte has room for six value bits, since 0x40 in it is the sign. The limit is
    // therefore 0x3F and not 0x7F: 64 needs two bytes, 0xC0 and 0x00, and -128 gives 0x80, 0x41.
    // With a limit of 0x7F, the value 64 would be read as a minus sign.
    while (v > 0x3F) {
        b.push_back(static_cast<uint8_t>(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    b.push_back(static_cast<uint8_t>(v | (negative ? 0x40 : 0)));
    return b;
}

// The same scheme with 15 bits in each little-endian word, 0x8000 being the mark that another word
// follows. 65535 leaves 0x7FFF in the first word, marked as 0xFFFF, and 1 in the second: FF FF 01
// 00.
Bytes ModularShort(uint32_t v)
{
    Bytes b;
    do {
        uint16_t w = v & 0x7FFF;
        v >>= 15;
        if (v)
            w |= 0x8000;
        b.push_back(static_cast<uint8_t>(w));
        b.push_back(static_cast<uint8_t>(w >> 8));
    } while (v);
    return b;
}

// These two compare enumerators, so they rely on ACadVersion being declared in order of release.
bool Pre2004(ACadVersion v) { return v < ACadVersion::AC1018; }
bool Pre2007(ACadVersion v) { return v < ACadVersion::AC1021; }

// One code with its value: how it is written and how it is checked on reading.
struct Code {
    std::string name;
    // Write and check are a pair: the check must take exactly the bits its write produced, because
    // the codes are read one after another from one stream.
    std::function<void(IDwgStreamWriter &)> write;
    std::function<void(IDwgStreamReader &)> check;
    // Codes whose form or result depends on the version replace this; the round trip asks it both
    // when writing and when reading, and the answers must agree.
    std::function<bool(ACadVersion)> applies = [](ACadVersion) { return true; };
};

// Builds the list used by the round trip; its order is both the writing and the reading order. The
// values are picked around the points where the encoding changes its form, since those are where a
// wrong limit would show.
std::vector<Code> AllCodes()
{
    std::vector<Code> codes;
    // The lambdas given to add capture their values by copy, as they are run long after the loop
    // variables they come from are gone.
    auto add = [&](Code c) { codes.push_back(std::move(c)); };

    for (bool b : {true, false})
        add({"B", [=](IDwgStreamWriter &w) { w.WriteBit(b); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadBit(), b); }});
    for (uint8_t v = 0; v < 4; ++v)
        add({"BB", [=](IDwgStreamWriter &w) { w.Write2Bits(v); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.Read2Bits(), v); }});
    for (uint8_t v : {uint8_t(0), uint8_t(0x5A), uint8_t(0xFF)})
        add({"RC", [=](IDwgStreamWriter &w) { w.WriteByte(v); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadByte(), v); }});
    for (int16_t v : {int16_t(0), int16_t(-1), int16_t(0x1234), int16_t(-32768)})
        add({"RS", [=](IDwgStreamWriter &w) { w.WriteRawShort(v); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadShort(), v); }});
    for (int32_t v : {0, -1, 0x12345678, std::numeric_limits<int32_t>::min()})
        add({"RL", [=](IDwgStreamWriter &w) { w.WriteRawLong(v); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadRawLong(), v); }});
    add({"RL int", [](IDwgStreamWriter &w) { w.WriteInt(-123456); }, [](IDwgStreamReader &r) { EXPECT_EQ(r.ReadInt(), -123456); }});
    // The same four bytes read without a sign: -1 comes back as 0xFFFFFFFF.
    add({"RL uint", [](IDwgStreamWriter &w) { w.WriteInt(-1); }, [](IDwgStreamReader &r) { EXPECT_EQ(r.ReadUInt(), 0xFFFFFFFFu); }});
    for (double v : {0.0, -0.0, 1.0, 3.25, -1e300, std::numeric_limits<double>::quiet_NaN()})
        add({"RD", [=](IDwgStreamWriter &w) { w.WriteRawDouble(v); }, [=](IDwgStreamReader &r) { EXPECT_TRUE(SameDouble(r.ReadDouble(), v)); }});
    add({"2RD", [](IDwgStreamWriter &w) { w.Write2RawDouble(XY(1.5, -2)); },
         [](IDwgStreamReader &r) { EXPECT_EQ(r.Read2RawDouble(), XY(1.5, -2)); }});
    // 0 and 256 have forms of two bits and no bytes, 1 to 255 take one byte more, and everything
    // else, 257 and the negative values included, is stored as two whole bytes. The values stand
    // on both sides of each limit.
    for (int16_t v : {int16_t(0), int16_t(1), int16_t(255), int16_t(256), int16_t(257), int16_t(-1), int16_t(32767), int16_t(-32768)})
        add({"BS " + std::to_string(v), [=](IDwgStreamWriter &w) { w.WriteBitShort(v); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadBitShort(), v); }});
    // Unlike the bit short, this code has no short form for 256, which therefore takes four whole
    // bytes.
    for (int32_t v : {0, 1, 255, 256, -1, 0x7FFFFFFF, std::numeric_limits<int32_t>::min()})
        add({"BL " + std::to_string(v), [=](IDwgStreamWriter &w) { w.WriteBitLong(v); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadBitLong(), v); }});
    // The last value is 2^56 - 1, the largest that fits: the length is a three-bit count of bytes
    // and so at most 7. 0xFF and 0x100 are the step from one byte to two.
    for (int64_t v : {int64_t(0), int64_t(1), int64_t(0xFF), int64_t(0x100), int64_t(0xFFFFFFFFFFFFFF)})
        add({"BLL " + std::to_string(v), [=](IDwgStreamWriter &w) { w.WriteBitLongLong(v); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadBitLongLong(), v); }});
    // -0.0 is left out here although the raw doubles include it: the writer gives it the short
    // form of zero, so the sign does not come back and a comparison of bits would fail.
    for (double v : {0.0, 1.0, 2.0, -1.0, 1e-300, std::numeric_limits<double>::infinity()})
        add({"BD", [=](IDwgStreamWriter &w) { w.WriteBitDouble(v); }, [=](IDwgStreamReader &r) { EXPECT_TRUE(SameDouble(r.ReadBitDouble(), v)); }});
    add({"2BD", [](IDwgStreamWriter &w) { w.Write2BitDouble(XY(0, 7.5)); }, [](IDwgStreamReader &r) { EXPECT_EQ(r.Read2BitDouble(), XY(0, 7.5)); }});
    add({"3BD", [](IDwgStreamWriter &w) { w.Write3BitDouble(XYZ(1, 0, -3.5)); }, [](IDwgStreamReader &r) { EXPECT_EQ(r.Read3BitDouble(), XYZ(1, 0, -3.5)); }});
    // Value and default pairs hitting each of the four forms; a zero of the other sign is no default.
    const std::pair<double, double> dd[] = {{1.0, 1.0},  {1.03125, 1.0}, {1.0000000074505806, 1.0}, {3.0, 1.0},
                                            {-5.0, 0.0}, {0.0, 17.25},   {-0.0, 0.0},               {0.0, -0.0}};
    // The form depends on how many of the high bytes the value shares with its default. 1.03125 is
    // 3FF08000 00000000 and 1.0 is 3FF00000 00000000: the top two bytes agree and six are stored.
    // For 1.0000000074505806 the top four agree and four are stored. 3.0 begins with 4008 and is
    // stored whole.
    for (auto [v, d] : dd)
        add({"DD", [=](IDwgStreamWriter &w) { w.WriteBitDoubleWithDefault(v, d); },
             [=](IDwgStreamReader &r) { EXPECT_TRUE(SameDouble(r.ReadBitDoubleWithDefault(d), v)); }});
    add({"2DD", [](IDwgStreamWriter &w) { w.Write2BitDoubleWithDefault(XY(10.5, 20), XY(10, 20)); },
         [](IDwgStreamReader &r) { EXPECT_EQ(r.Read2BitDoubleWithDefault(XY(10, 20)), XY(10.5, 20)); }});
    add({"3DD", [](IDwgStreamWriter &w) { w.Write3BitDoubleWithDefault(XYZ(1, 2.0000001, -9), XYZ(1, 2, 3)); },
         [](IDwgStreamReader &r) { EXPECT_EQ(r.Read3BitDoubleWithDefault(XYZ(1, 2, 3)), XYZ(1, 2.0000001, -9)); }});
    // The writer has no call for modular numbers, so the bytes are built by hand and written at
    // the current bit position. 127 and 128 are the last value of one byte and the first of two.
    for (uint64_t v : {uint64_t(0), uint64_t(127), uint64_t(128), uint64_t(0x12345678), uint64_t(0xFFFFFFFFFFFFF)})
        add({"MC", [=](IDwgStreamWriter &w) { w.WriteBytes(ModularChar(v)); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadModularChar(), v); }});
    // 63 and 64 are the border of the last byte with its sign bit, and the two large values check
    // that the reader shifts in 64 bits.
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(63), int64_t(64), int64_t(-128), int64_t(1) << 40, -(int64_t(1) << 40)})
        add({"SMC", [=](IDwgStreamWriter &w) { w.WriteBytes(SignedModularChar(v)); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadSignedModularChar(), v); }});
    // 0x7FFF is the largest value of one word, 0x8000 the smallest of two, and 0x3FFFFFFF fills
    // the 30 bits of two words.
    for (uint32_t v : {0u, 5u, 0x7FFFu, 0x8000u, 65535u, 0x3FFFFFFFu})
        add({"MS", [=](IDwgStreamWriter &w) { w.WriteBytes(ModularShort(v)); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadModularShort(), int32_t(v)); }});
    const std::pair<DwgReferenceType, uint64_t> handles[] = {
        {DwgReferenceType::Undefined, 0}, {DwgReferenceType::HardOwnership, 0x1A2B},
        {DwgReferenceType::SoftOwnership, 0xFF}, {DwgReferenceType::HardPointer, 0x0102030405060708}};
    for (auto [t, h] : handles)
        add({"H", [=](IDwgStreamWriter &w) { w.HandleReference(t, h); },
             [=](IDwgStreamReader &r) {
                 DwgReferenceType got;
                 // The handles are stored as absolute values, so the reference handle 0x999 must
                 // have no influence on the result.
                 EXPECT_EQ(r.HandleReference(0x999, got), h);
                 // Reading keeps the low two bits of the stored code. A HardPointer is written as
                 // 5 and comes back as 5 & 3 = 1, so comparing with the written type directly
                 // would fail.
                 EXPECT_EQ(static_cast<int>(got), static_cast<int>(t) & 3);
             }});
    // The accented letter, the multiplication sign and the euro sign all exist in Windows-1252.
    // They have to, because before R2007 the text is stored in that code page, and a character
    // outside it could not come back.
    for (const char *t : {"", "AB", "Wände 2 × 3", "a\xE2\x82\xAC"})
        add({std::string("T ") + t, [=](IDwgStreamWriter &w) { w.WriteVariableText(t); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadVariableText(), t); }});
    // From R2007 on the text is a count of 16-bit units that includes the terminator, so "A" is
    // stored with a count of 2. The filter keeps the case to those versions.
    for (const char *t : {"", "Zelpa Ü"})
        add({std::string("TU ") + t, [=](IDwgStreamWriter &w) { w.WriteTextUnicode(t); },
             [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadTextUnicode(), t); }, [](ACadVersion v) { return !Pre2007(v); }});
    for (int16_t i : {int16_t(0), int16_t(1), int16_t(255), int16_t(256)})
        add({"CMC index", [=](IDwgStreamWriter &w) { w.WriteCmColor(Color(i)); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadCmColor(), Color(i)); }});
    // ByEntity has a form of its own only before R2004 (later the colour value keeps one byte).
    add({"CMC ByEntity", [](IDwgStreamWriter &w) { w.WriteCmColor(Color::ByEntity); },
         [](IDwgStreamReader &r) { EXPECT_EQ(r.ReadCmColor(), Color::ByEntity); }, Pre2004});
    // From R2004 the three components are stored, so the exact colour comes back. Earlier versions
    // keep an index alone, which is why the next case expects pure red to return as index 1.
    add({"CMC true", [](IDwgStreamWriter &w) { w.WriteCmColor(Color(10, 200, 30)); },
         [](IDwgStreamReader &r) { EXPECT_EQ(r.ReadCmColor(), Color(10, 200, 30)); }, [](ACadVersion v) { return !Pre2004(v); }});
    add({"CMC true to index", [](IDwgStreamWriter &w) { w.WriteCmColor(Color(255, 0, 0)); },
         [](IDwgStreamReader &r) { EXPECT_EQ(r.ReadCmColor(), Color(1)); }, Pre2004});
    // The combinations cover an index, a true colour and the two inherited colours, each with and
    // without a transparency of its own, and the book flag, which changes where the colour is
    // kept.
    struct En { Color c; Transparency t; bool book; };
    const En ens[] = {{Color(5), Transparency::ByLayer, false}, {Color(5), Transparency(50), false},
                      {Color::ByLayer, Transparency(10), false}, {Color::ByBlock, Transparency(90), false},
                      {Color(1, 2, 3), Transparency::ByLayer, false}, {Color(1, 2, 3), Transparency::ByBlock, false},
                      {Color(9, 8, 7), Transparency::ByLayer, true}, {Color(42), Transparency(20), true},
                      {Color::ByLayer, Transparency::ByLayer, true}};
    for (const En &e : ens)
        add({"ENC", [=](IDwgStreamWriter &w) { w.WriteEnColor(e.c, e.t, e.book); },
             [=](IDwgStreamReader &r) {
                 Transparency t;
                 bool book;
                 EXPECT_EQ(r.ReadEnColor(t, book), e.c);
                 EXPECT_EQ(t, e.t);
                 EXPECT_EQ(book, e.book);
             }, [](ACadVersion v) { return !Pre2004(v); }});
    add({"ENC before 2004", [](IDwgStreamWriter &w) { w.WriteEnColor(Color(3), Transparency(40)); },
         [](IDwgStreamReader &r) {
             Transparency t;
             // Starts as true so that the check for false proves the reader sets it. Before R2004
             // the transparency is not stored either, hence ByLayer below although 40 was written.
             bool book = true;
             EXPECT_EQ(r.ReadEnColor(t, book), Color(3));
             EXPECT_TRUE(t.IsByLayer());
             EXPECT_FALSE(book);
         }, Pre2004});
    // The first vector has a one-bit form from R2000 on, the others are three full bit doubles.
    // Nothing is rounded on the way, so exact equality is right even for 0.6 and 0.8.
    for (XYZ e : {XYZ(0, 0, 1), XYZ(0, 1, 0), XYZ(0.6, 0, 0.8)})
        add({"BE", [=](IDwgStreamWriter &w) { w.WriteBitExtrusion(e); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadBitExtrusion(), e); }});
    for (double t : {0.0, 1.0, 2.5})
        add({"BT", [=](IDwgStreamWriter &w) { w.WriteBitThickness(t); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadBitThickness(), t); }});
    // From R2010 the type has three forms: one byte for 0 to 255, one byte added to 0x1F0, and a
    // whole short. The second form ends at 0x1F0 + 0xFF = 751, so 751 and 752 lie on the two sides
    // of that limit, and -999 needs the whole short.
    for (int16_t t : {int16_t(1), int16_t(0), int16_t(255), int16_t(498), int16_t(751), int16_t(752), int16_t(800), int16_t(-999)})
        add({"OT " + std::to_string(t), [=](IDwgStreamWriter &w) { w.WriteObjectType(t); },
             [=](IDwgStreamReader &r) { EXPECT_EQ(static_cast<int16_t>(r.ReadObjectType()), t); }});
    // A stored day with 0 milliseconds means noon, so one time is taken after noon and one before
    // it. The first also has a leap day and a fraction of a second.
    const CadDateTime afternoon{2024, 2, 29, 13, 45, 30, 250}, morning{2000, 1, 1, 6, 0, 0, 0};
    for (CadDateTime d : {afternoon, morning}) {
        add({"date", [=](IDwgStreamWriter &w) { w.WriteDateTime(d); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadDateTime(), d); }});
        add({"julian", [=](IDwgStreamWriter &w) { w.Write8BitJulianDate(d); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.Read8BitJulianDate(), d); }});
    }
    // Five different values, so that two fields exchanged by the codec cannot cancel out.
    const CadTimeSpan span{3, 4, 5, 6, 7};
    add({"time span", [=](IDwgStreamWriter &w) { w.WriteTimeSpan(span); }, [=](IDwgStreamReader &r) { EXPECT_EQ(r.ReadTimeSpan(), span); }});
    // The arguments 1 and 3 are the start and the count, so the 9 before and the 5 after the range
    // must stay out.
    add({"bytes", [](IDwgStreamWriter &w) { w.WriteBytes(Bytes{9, 8, 7, 6, 5}, 1, 3); },
         [](IDwgStreamReader &r) { EXPECT_EQ(r.ReadBytes(3), (Bytes{8, 7, 6})); }});
    return codes;
}

} // namespace

// Every code is written after 0 to 7 filler bits and read back, for every version family;
// the reader must stand at the writer's bit position after each value.
TEST(DwgBitCodec, EveryCodeRoundTripsAtEveryBitOffset)
{
    const std::vector<Code> codes = AllCodes();
    for (ACadVersion v : kVersions) {
        for (int offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(VersionName(v) + " offset " + std::to_string(offset));
            Written out(v);
            // The filler alternates 1, 0, 1 and so on, and is checked again before the first value
            // is read, so a shifted start is told apart from a fault in the first code.
            for (int i = 0; i < offset; ++i)
                out.writer->WriteBit(i % 2 == 0);
            // The writer's position after each code that applies. The reading loop skips the same
            // codes and so stays in step with this list through k.
            std::vector<int64_t> ends;
            for (const Code &c : codes) {
                if (!c.applies(v))
                    continue;
                c.write(*out.writer);
                ends.push_back(out.writer->PositionInBits());
            }
            // Without this the bits of the last, partly filled byte would not be in the stream
            // when its bytes are taken.
            out.writer->WriteSpearShift();
            EXPECT_EQ(out.writer->PositionInBits() % 8, 0);

            auto in = ReaderOver(v, out.stream->ToArray());
            for (int i = 0; i < offset; ++i)
                ASSERT_EQ(in->ReadBit(), i % 2 == 0);
            size_t k = 0;
            for (const Code &c : codes) {
                if (!c.applies(v))
                    continue;
                SCOPED_TRACE(c.name);
                c.check(*in);
                // Stops the test at the first difference: once the reader stands at a wrong bit,
                // the values after it would be read from the wrong place and report failures that
                // say nothing about their own codes.
                ASSERT_EQ(in->PositionInBits(), ends[k++]);
            }
        }
    }
}

TEST(DwgBitCodec, FactoriesPickTheFamilyAndRefuseOtherVersions)
{
    auto stream = std::make_shared<io::MemoryStream>();
    // AC1014 shares the family of AC1012, and AC1027 and AC1032 share that of AC1024; the other
    // versions have one each.
    const std::pair<ACadVersion, int> families[] = {
        {ACadVersion::AC1012, 12}, {ACadVersion::AC1014, 12}, {ACadVersion::AC1015, 15}, {ACadVersion::AC1018, 18},
        {ACadVersion::AC1021, 21}, {ACadVersion::AC1024, 24}, {ACadVersion::AC1027, 24}, {ACadVersion::AC1032, 24}};
    for (auto [v, family] : families) {
        auto r = DwgStreamReaderBase::GetStreamHandler(v, stream);
        auto w = DwgStreamWriterBase::GetStreamWriter(v, stream, nullptr);
        // The casts are tried from the newest class to the oldest, so that a class derived from an
        // older one is still reported under its own number. 12 is what remains when no cast
        // succeeds. The same holds for the writers below.
        auto *r24 = dynamic_cast<DwgStreamReaderAC24 *>(r.get());
        auto *r21 = dynamic_cast<DwgStreamReaderAC21 *>(r.get());
        auto *r18 = dynamic_cast<DwgStreamReaderAC18 *>(r.get());
        auto *r15 = dynamic_cast<DwgStreamReaderAC15 *>(r.get());
        const int got = r24 ? 24 : r21 ? 21 : r18 ? 18 : r15 ? 15 : 12;
        EXPECT_EQ(got, family) << VersionName(v);
        auto *w24 = dynamic_cast<DwgStreamWriterAC24 *>(w.get());
        auto *w21 = dynamic_cast<DwgStreamWriterAC21 *>(w.get());
        auto *w18 = dynamic_cast<DwgStreamWriterAC18 *>(w.get());
        auto *w15 = dynamic_cast<DwgStreamWriterAC15 *>(w.get());
        EXPECT_EQ(w24 ? 24 : w21 ? 21 : w18 ? 18 : w15 ? 15 : 12, family) << VersionName(v);
        // Without an encoding the reader keeps the default one.
        EXPECT_EQ(r->GetEncoding(), io::Encoding::Default());
    }
    ErrorKind kind{};
    EXPECT_EQ(Fail([&] { DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1009, stream); }, &kind),
              "File version not supported: AC1009");
    EXPECT_EQ(kind, ErrorKind::NotSupported);
    EXPECT_EQ(Fail([&] { DwgStreamReaderBase::GetStreamHandler(ACadVersion::MC0_0, stream); }),
              "File version not supported: MC0_0");
    EXPECT_EQ(Fail([&] { DwgStreamReaderBase::GetStreamHandler(ACadVersion::Unknown, stream); }),
              "File version not supported: Unknown");
    // 20 is not the value of a named version, and the reader factory tells this apart from a known
    // version it has no reader for: the kind is the same, the message differs.
    EXPECT_EQ(Fail([&] { DwgStreamReaderBase::GetStreamHandler(static_cast<ACadVersion>(20), stream); }, &kind),
              "File version not recognized");
    EXPECT_EQ(kind, ErrorKind::NotSupported);
    EXPECT_EQ(Fail([&] { DwgStreamWriterBase::GetStreamWriter(ACadVersion::AC1009, stream, nullptr); }, &kind),
              "Dwg version not supported: AC1009");
    EXPECT_EQ(kind, ErrorKind::NotSupported);
    EXPECT_EQ(Fail([&] { DwgStreamWriterBase::GetStreamWriter(static_cast<ACadVersion>(20), stream, nullptr); }),
              "Dwg version not supported: 20");
    // Unknown is refused by the writer factory as an invalid operation, whereas the reader factory
    // names it as not supported. The message is left unchecked here.
    Fail([&] { DwgStreamWriterBase::GetStreamWriter(ACadVersion::Unknown, stream, nullptr); }, &kind);
    EXPECT_EQ(kind, ErrorKind::InvalidOperation);
}

// The exact bits the writer chooses for each value.
TEST(DwgBitCodec, WriterPicksTheCompressedForms)
{
    // One value, the version whose writer is asked, and the exact bits it must give in the
    // notation of Pattern. A round trip cannot replace this, since a writer that stored each value
    // in its longest form would still read back correctly.
    struct Case {
        const char *name;
        ACadVersion version;
        std::function<void(IDwgStreamWriter &)> write;
        const char *bits;
    };
    // R14 is used for forms that need no later feature; the later versions appear where the form
    // changes. The extrusion (0, 0, 1) takes the six bits "10 10 01" in R14 and one bit in R2000.
    const auto R14 = ACadVersion::AC1014, R2000 = ACadVersion::AC1015, R2004 = ACadVersion::AC1018,
               R2007 = ACadVersion::AC1021, R2010 = ACadVersion::AC1024;
    // Some less obvious entries: the six-byte default form stores bytes 4 and 5 before bytes 0 to
    // 3. A handle starts with its code and byte count in one byte, x52 for code 5 and two bytes,
    // and its bytes follow highest first. Type 498 is 0x1F0 + 2, hence "01 x02". In an entity
    // colour the short holds an index with flags above it: 0x2000 for a transparency, 0x8000 for a
    // true colour and 0xC000 for one from a book, whose index is then 0.
    const Case cases[] = {
        {"BS 0", R14, [](auto &w) { w.WriteBitShort(0); }, "10"},
        {"BS 1", R14, [](auto &w) { w.WriteBitShort(1); }, "01 x01"},
        {"BS 255", R14, [](auto &w) { w.WriteBitShort(255); }, "01 xFF"},
        {"BS 256", R14, [](auto &w) { w.WriteBitShort(256); }, "11"},
        {"BS -1", R14, [](auto &w) { w.WriteBitShort(-1); }, "00 xFF xFF"},
        {"BS 257", R14, [](auto &w) { w.WriteBitShort(257); }, "00 x01 x01"},
        {"BL 0", R14, [](auto &w) { w.WriteBitLong(0); }, "10"},
        {"BL 255", R14, [](auto &w) { w.WriteBitLong(255); }, "01 xFF"},
        {"BL -1", R14, [](auto &w) { w.WriteBitLong(-1); }, "00 xFF xFF xFF xFF"},
        {"BL 256", R14, [](auto &w) { w.WriteBitLong(256); }, "00 x00 x01 x00 x00"},
        {"BD 0", R14, [](auto &w) { w.WriteBitDouble(0.0); }, "10"},
        {"BD -0", R14, [](auto &w) { w.WriteBitDouble(-0.0); }, "10"},
        {"BD 1", R14, [](auto &w) { w.WriteBitDouble(1.0); }, "01"},
        {"BD 2", R14, [](auto &w) { w.WriteBitDouble(2.0); }, "00 x00 x00 x00 x00 x00 x00 x00 x40"},
        {"DD same", R14, [](auto &w) { w.WriteBitDoubleWithDefault(1.0, 1.0); }, "00"},
        {"DD six bytes", R14, [](auto &w) { w.WriteBitDoubleWithDefault(1.03125, 1.0); }, "10 x00 x80 x00 x00 x00 x00"},
        {"DD four bytes", R14, [](auto &w) { w.WriteBitDoubleWithDefault(1.0000000074505806, 1.0); }, "01 x00 x00 x00 x02"},
        {"DD whole", R14, [](auto &w) { w.WriteBitDoubleWithDefault(3.0, 1.0); }, "11 x00 x00 x00 x00 x00 x00 x08 x40"},
        {"BLL 0", R14, [](auto &w) { w.WriteBitLongLong(0); }, "000"},
        {"BLL 0x1234", R14, [](auto &w) { w.WriteBitLongLong(0x1234); }, "010 x34 x12"},
        {"H 1A2B type 5", R14, [](auto &w) { w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x1A2B)); }, "x52 x1A x2B"},
        {"H 0 type 3", R14, [](auto &w) { w.HandleReference(DwgReferenceType::HardOwnership, uint64_t(0)); }, "x30"},
        {"H FF", R14, [](auto &w) { w.HandleReference(uint64_t(0xFF)); }, "x01 xFF"},
        {"H no object", R14, [](auto &w) { w.HandleReference(DwgReferenceType::SoftPointer, static_cast<const document::IHandledCadObject *>(nullptr)); }, "x40"},
        {"OT 498 R2010", R2010, [](auto &w) { w.WriteObjectType(ObjectType::ACAD_PROXY_ENTITY); }, "01 x02"},
        {"OT 800 R2010", R2010, [](auto &w) { w.WriteObjectType(int16_t(800)); }, "10 x20 x03"},
        {"OT 19 R2010", R2010, [](auto &w) { w.WriteObjectType(int16_t(19)); }, "00 x13"},
        {"OT 498 R2007", R2007, [](auto &w) { w.WriteObjectType(int16_t(498)); }, "00 xF2 x01"},
        {"BE R2000", R2000, [](auto &w) { w.WriteBitExtrusion(XYZ(0, 0, 1)); }, "1"},
        {"BE R14", R14, [](auto &w) { w.WriteBitExtrusion(XYZ(0, 0, 1)); }, "10 10 01"},
        {"BT R2000", R2000, [](auto &w) { w.WriteBitThickness(0.0); }, "1"},
        {"BT R2000 one", R2000, [](auto &w) { w.WriteBitThickness(1.0); }, "0 01"},
        {"BT R14", R14, [](auto &w) { w.WriteBitThickness(0.0); }, "10"},
        {"T R2007 AB", R2007, [](auto &w) { w.WriteVariableText("AB"); }, "01 x02 x41 x00 x42 x00"},
        {"T R2007 empty", R2007, [](auto &w) { w.WriteVariableText(""); }, "10"},
        {"T R2000 1252", R2000, [](auto &w) { w.WriteVariableText("\xC3\xA9"); }, "01 x01 xE9"},
        // Before R2007 the TU writer puts a terminator and no code-page byte.
        {"TU R2000", R2000, [](auto &w) { w.WriteTextUnicode("AB"); }, "x03 x00 x41 x42 x00"},
        {"TU R2007", R2007, [](auto &w) { w.WriteTextUnicode("A"); }, "x02 x00 x41 x00 x00 x00"},
        {"CMC R2000", R2000, [](auto &w) { w.WriteCmColor(Color::ByLayer); }, "11"},
        {"CMC R2004 ByLayer", R2004, [](auto &w) { w.WriteCmColor(Color::ByLayer); }, "10 00 x00 x00 x00 xC0 x00"},
        {"CMC R2004 ByBlock", R2004, [](auto &w) { w.WriteCmColor(Color::ByBlock); }, "10 00 x00 x00 x00 xC3 x00"},
        // A true colour gives its nearest index too (orange: 30) for readers of indices.
        {"CMC R2004 true", R2004, [](auto &w) { w.WriteCmColor(Color(255, 128, 0)); }, "01 x1E 00 x00 x80 xFF xC2 x00"},
        {"ENC ByBlock", R2004, [](auto &w) { w.WriteEnColor(Color::ByBlock, Transparency::ByLayer); }, "10"},
        {"ENC index 1, 50%", R2004, [](auto &w) { w.WriteEnColor(Color(1), Transparency(50)); }, "00 x01 x20 00 x7F x00 x00 x02"},
        {"ENC true", R2004, [](auto &w) { w.WriteEnColor(Color(1, 2, 3), Transparency::ByLayer); }, "00 xFA x80 00 x03 x02 x01 xC2"},
        {"ENC true, own index", R2004, [](auto &w) { w.WriteEnColor(Color(1, 2, 3).WithStoredIndex(6), Transparency::ByLayer); }, "00 x06 x80 00 x03 x02 x01 xC2"},
        {"ENC book true", R2004, [](auto &w) { w.WriteEnColor(Color(1, 2, 3), Transparency::ByLayer, true); }, "00 x00 xC0 00 x03 x02 x01 xC2"},
        {"size word", R14, [](auto &w) { w.SetPositionByFlag(0x7FFF); }, "xFF x7F"},
        {"size words", R14, [](auto &w) { w.SetPositionByFlag(0x8000); }, "x01 x00 x00 x80"},
        {"size three words", R14, [](auto &w) { w.SetPositionByFlag(0x40000001); }, "x01 x00 x00 x80 x01 x80"},
        {"B 1, FF, spear", R14, [](auto &w) { w.WriteBit(true); w.WriteByte(0xFF); w.WriteSpearShift(); }, "xFF x80"},
    };
    // The size words are meant to be read backwards from a flag, so the highest part is written
    // first and a word with 0x8000 set has another one before it. 0x8000 bits give the words
    // 0x0001 and 0x8000, and 0x40000001 gives 0x0001, 0x8000 and 0x8001.
    for (const Case &c : cases) {
        Written out(c.version);
        c.write(*out.writer);
        EXPECT_EQ(out.Bits(), Pattern(c.bits)) << c.name;
    }
    // The bit form of a text is the same at any bit position.
    Written shifted(ACadVersion::AC1018);
    // One bit is enough to put each following byte across two bytes of the stream.
    shifted.writer->WriteBit(true);
    shifted.writer->WriteTextUnicode("A");
    EXPECT_EQ(shifted.Bits(), Pattern("1 x02 x00 x41 x00"));
}

TEST(DwgBitCodec, WriterPositionsAndBackPatching)
{
    Written out(ACadVersion::AC1015);
    out.writer->WriteBit(true);
    out.writer->Write2Bits(1);
    EXPECT_EQ(out.writer->PositionInBits(), 3);
    out.writer->WriteSpearShift();
    EXPECT_EQ(out.writer->PositionInBits(), 8);
    // On a byte boundary there is nothing to pad, so a second call must not add an empty byte.
    out.writer->WriteSpearShift();
    EXPECT_EQ(out.writer->PositionInBits(), 8);
    EXPECT_EQ(out.writer->SavedPositionInBits(), 0);
    EXPECT_EQ(&out.writer->Main(), out.writer.get());

    // Going back into written bits: later bits are ORed into the stored byte, and
    // WriteShiftValue merges the pending high bits with the stored low bits.
    out.writer->WriteByte(0x55);
    // Bit 12 is the middle of the second byte, 0x55 or 0101 0101. The 1 sets bit 12; the 0 written
    // to bit 13 does not clear the 1 stored there. The result is 0101 1101, or 0x5D. Writing over
    // old bits therefore works as a replacement only where those bits were zero.
    out.writer->SetPositionInBits(12);
    out.writer->WriteBit(true);
    out.writer->WriteBit(false);
    out.writer->WriteShiftValue();
    EXPECT_EQ(out.stream->ToArray(), (Bytes{0xA0, 0x5D}));
    // The patched byte has been stored and passed, so the stream stands at its end again.
    EXPECT_EQ(out.stream->Position(), 2);

    ErrorKind kind{};
    // Bit 43 lies inside byte 5 while two bytes exist: a position within a byte needs that byte to
    // be there, as the writer has to take up its first bits.
    Fail([&] { out.writer->SetPositionInBits(8 * 5 + 3); }, &kind);
    EXPECT_EQ(kind, ErrorKind::EndOfStream);
    // Puts the writer back at a valid place after the refusal. Saving room for a size then adds
    // four bytes to the two already there, which makes 6.
    out.writer->SetPositionInBits(16);
    out.writer->SavePositonForSize();
    EXPECT_EQ(out.stream->Length(), 6);

    out.writer->ResetStream();
    EXPECT_EQ(out.stream->Length(), 0);
    EXPECT_EQ(out.writer->PositionInBits(), 0);

    // 2^56 is the first value that needs eight bytes, and -1 would need eight as well; the
    // three-bit count can say no more than 7.
    EXPECT_EQ(Fail([&] { out.writer->WriteBitLongLong(int64_t(1) << 56); }, &kind),
              "A bit long long holds at most 7 bytes (values 0 to 2^56 - 1).");
    EXPECT_EQ(Fail([&] { out.writer->WriteBitLongLong(-1); }, &kind),
              "A bit long long holds at most 7 bytes (values 0 to 2^56 - 1).");
}

// Decoding of bits made by hand, the cases the writer never produces included.
TEST(DwgBitCodec, ReaderDecodesHandMadeBits)
{
    const auto R14 = ACadVersion::AC1014, R2004 = ACadVersion::AC1018, R2007 = ACadVersion::AC1021,
               R2010 = ACadVersion::AC1024;
    EXPECT_EQ(ReaderOfBits(R14, "10")->ReadBitShort(), 0);
    EXPECT_EQ(ReaderOfBits(R14, "11")->ReadBitShort(), 256);
    EXPECT_EQ(ReaderOfBits(R14, "01 x80")->ReadBitLong(), 128);
    EXPECT_EQ(ReaderOfBits(R14, "01")->ReadBitDouble(), 1.0);
    // This form takes the high four bytes from the default and reads the low four, here zero,
    // which gives the default itself. The writer would use "00" for that, but the longer form is
    // still valid input.
    EXPECT_EQ(ReaderOfBits(R14, "01 x00 x00 x00 x00")->ReadBitDoubleWithDefault(1.0), 1.0);
    EXPECT_EQ(ReaderOfBits(R14, "10 x00 x80 x00 x00 x00 x00")->ReadBitDoubleWithDefault(1.0), 1.03125);
    EXPECT_EQ(ReaderOfBits(R14, "x7F")->ReadModularChar(), 127u);
    EXPECT_EQ(ReaderOfBits(R14, "x80 x01")->ReadModularChar(), 128u);
    // Two groups of seven set bits: 0x7F + (0x7F << 7) = 0x3FFF.
    EXPECT_EQ(ReaderOfBits(R14, "xFF x7F")->ReadModularChar(), 0x3FFFu);
    EXPECT_EQ(ReaderOfBits(R14, "x41")->ReadSignedModularChar(), -1);
    EXPECT_EQ(ReaderOfBits(R14, "x80 x41")->ReadSignedModularChar(), -128);
    EXPECT_EQ(ReaderOfBits(R14, "x05 x00")->ReadModularShort(), 5);
    EXPECT_EQ(ReaderOfBits(R14, "xFF xFF x01 x00")->ReadModularShort(), 65535);
    // The first three bits are the byte count, here 0, so the value is 0 and the set bits further
    // on are not looked at.
    EXPECT_EQ(ReaderOfBits(R14, "x01 x00 x00 x00 xFF")->ReadBitLongLong(), 0);
    EXPECT_EQ(ReaderOfBits(R14, "001 xFF")->ReadBitLongLong(), 255);

    DwgReferenceType type;
    EXPECT_EQ(ReaderOfBits(R14, "x51 x2A")->HandleReference(0, type), 0x2Au);
    EXPECT_EQ(type, static_cast<DwgReferenceType>(1));
    EXPECT_EQ(ReaderOfBits(R14, "x40")->HandleReference(), 0u);
    // Codes 6 and 8 are the reference handle plus and minus one and carry no bytes. Codes A and C
    // add or subtract the offset that follows: 0x10 + 5 = 0x15 and 0x10 - 5 = 0x0B.
    EXPECT_EQ(ReaderOfBits(R14, "x60")->HandleReference(0x10), 0x11u);
    EXPECT_EQ(ReaderOfBits(R14, "x80")->HandleReference(0x10), 0x0Fu);
    EXPECT_EQ(ReaderOfBits(R14, "xA1 x05")->HandleReference(0x10), 0x15u);
    EXPECT_EQ(ReaderOfBits(R14, "xC1 x05")->HandleReference(0x10), 0x0Bu);
    // A relative code against no reference handle is an offset from 0.
    EXPECT_EQ(ReaderOfBits(R14, "x60")->HandleReference(), 1u);

    auto text = ReaderOfBits(R14, "10 x99");
    // A length of 0 ends the text at once, so the position stays at bit 2 and the x99 is left for
    // the next read.
    EXPECT_EQ(text->ReadVariableText(), "");
    EXPECT_EQ(text->PositionInBits(), 2);
    // The length is 3 and the zero unit in the middle is counted and read, but dropped from the
    // result. The next line asks the same of single bytes.
    EXPECT_EQ(ReaderOfBits(R2007, "01 x03 x41 x00 x00 x00 x42 x00")->ReadVariableText(), "AB");
    EXPECT_EQ(ReaderOfBits(R14, "01 x03 x41 x00 xE9")->ReadVariableText(), "A\xC3\xA9");
    // TU before R2007: length, code-page index (30 is Windows-1252, 255 the default), bytes.
    auto tu = ReaderOfBits(R14, "x00 x00 x1E x01");
    EXPECT_EQ(tu->ReadTextUnicode(), "");
    // The code-page byte is taken even for an empty text: two bytes of length and one of index. If
    // it were left, the following field would start at the wrong byte.
    EXPECT_EQ(tu->Position(), 3);
    EXPECT_EQ(ReaderOfBits(R14, "x01 x00 x1E xE9")->ReadTextUnicode(), "\xC3\xA9");
    EXPECT_EQ(ReaderOfBits(R14, "x02 x00 xFF xC3 xA9")->ReadTextUnicode(), "\xC3\xA9");
    EXPECT_EQ(ReaderOfBits(R2007, "x02 x00 x41 x00 x00 x00")->ReadTextUnicode(), "A");

    // After the index comes a long whose top byte tells the kind: C3 means that the low byte is an
    // index, C2 that the low three bytes are blue, green and red, and C0 ByLayer. The byte after
    // it says which names follow, none here.
    EXPECT_EQ(ReaderOfBits(R2004, "10 00 x05 x00 x00 xC3 x00")->ReadCmColor(), Color(5));
    EXPECT_EQ(ReaderOfBits(R2004, "10 00 x00 x80 xFF xC2 x00")->ReadCmColor(), Color(255, 128, 0));
    // The names are read even for ByLayer: colour name "A", book name "B".
    auto named = ReaderOfBits(R2004, "10 00 x00 x00 x00 xC0 x03 01 x01 x41 01 x01 x42 01 x07");
    EXPECT_EQ(named->ReadCmColor(), Color::ByLayer);
    // A name left unread would show here, as the 7 stands directly behind the second one.
    EXPECT_EQ(named->ReadBitShort(), 7);

    Transparency t;
    bool book;
    // The short alone decides here: 0 is ByBlock and comes with an opaque transparency, whereas
    // the plain index 5 below comes with one that is ByLayer.
    EXPECT_EQ(ReaderOfBits(R2004, "10")->ReadEnColor(t, book), Color::ByBlock);
    EXPECT_EQ(t, Transparency::Opaque);
    EXPECT_EQ(ReaderOfBits(R2004, "01 x05")->ReadEnColor(t, book), Color(5));
    EXPECT_TRUE(t.IsByLayer());
    EXPECT_EQ(ReaderOfBits(R2004, "00 x05 x20 00 x7F x00 x00 x02")->ReadEnColor(t, book), Color(5));
    EXPECT_EQ(t, Transparency::FromAlphaValue(0x0200007F));
    EXPECT_FALSE(book);
    // With the book flags 0xC000 the colour is taken from the long, not from the short, and C3 in
    // its top byte makes it index 5.
    EXPECT_EQ(ReaderOfBits(R2004, "00 x00 xC0 00 x05 x00 x00 xC3")->ReadEnColor(t, book), Color(5));
    EXPECT_TRUE(book);

    EXPECT_EQ(ReaderOfBits(R2010, "01 x02")->ReadObjectType(), ObjectType::ACAD_PROXY_ENTITY);
    EXPECT_EQ(static_cast<int>(ReaderOfBits(R2010, "00 x13")->ReadObjectType()), 19);
    // The prefix "11", which the writer does not use, is read as a whole short in the same way as
    // "10": 0x0320 is 800.
    EXPECT_EQ(static_cast<int>(ReaderOfBits(R2010, "11 x20 x03")->ReadObjectType()), 800);

    // The bit-coded Julian date and the raw one give the same date; day 2440588 at noon.
    const CadDateTime noon{1970, 1, 1, 12, 0, 0, 0};
    // The long 0x00253D8C is day 2440588, and "10" is 0 milliseconds. In the raw form below the
    // millisecond count is FFFFFFFF, or -1 as a signed number, and adds nothing to the day.
    EXPECT_EQ(ReaderOfBits(R14, "00 x8C x3D x25 x00 10")->ReadDateTime(), noon);
    EXPECT_EQ(ReaderOfBits(R14, "x8C x3D x25 x00 xFF xFF xFF xFF")->Read8BitJulianDate(), noon);
    // Negative durations give an empty span.
    EXPECT_EQ(ReaderOfBits(R14, "00 xFF xFF xFF xFF 10")->ReadTimeSpan(), CadTimeSpan{});
}

TEST(DwgBitCodec, ReaderFailures)
{
    // Must stay a constant known at compile time: the lambdas below use it with an empty capture
    // list.
    const auto R14 = ACadVersion::AC1014;
    ErrorKind kind{};
    // "11" means 256 for a bit short but has no meaning for a bit long or a bit double. The two
    // refuse it with different error kinds, so each is checked.
    EXPECT_EQ(Fail([] { ReaderOfBits(R14, "11")->ReadBitLong(); }, &kind), "Failed to read ReadBitLong");
    EXPECT_EQ(kind, ErrorKind::InvalidOperation);
    EXPECT_EQ(Fail([] { ReaderOfBits(R14, "11")->ReadBitDouble(); }, &kind), "Failed to read ReadBitDouble");
    EXPECT_EQ(kind, ErrorKind::FormatError);
    EXPECT_EQ(Fail([] { ReaderOfBits(R14, "x70")->HandleReference(); }, &kind),
              "[HandleReference] invalid reference code with value: 7");
    EXPECT_EQ(kind, ErrorKind::FormatError);
    // The low half of the first byte claims nine bytes, one more than a 64-bit handle can hold.
    Fail([] { ReaderOfBits(R14, "x09 x01 x02 x03 x04 x05 x06 x07 x08 x09")->HandleReference(); }, &kind);
    EXPECT_EQ(kind, ErrorKind::IndexOutOfRange);
    // Day 0 is an unset date; day 1 lies before the year 1.
    EXPECT_EQ(ReaderOfBits(R14, "10 10")->ReadDateTime(), CadDateTime{});
    Fail([] { ReaderOfBits(R14, "01 x01 10")->ReadDateTime(); }, &kind);
    EXPECT_EQ(kind, ErrorKind::ArgumentOutOfRange);
    // Ten bits are padded to sixteen, but a whole short needs eighteen with its prefix, so the
    // padding is not enough to hide the missing byte.
    Fail([] { ReaderOfBits(R14, "00 x01")->ReadBitShort(); }, &kind);
    EXPECT_EQ(kind, ErrorKind::EndOfStream);
    Fail([] { ReaderOfBits(R14, "x01")->ReadBytes(-1); }, &kind);
    EXPECT_EQ(kind, ErrorKind::ArgumentOutOfRange);
    // The count is far beyond the single byte there is and must be refused as the end of the data.
    Fail([] { ReaderOfBits(R14, "x01")->ReadBytes(int64_t(1) << 40); }, &kind);
    EXPECT_EQ(kind, ErrorKind::EndOfStream);
    // The short is 0x0501 = 1281, well above the highest index allowed.
    EXPECT_EQ(Fail([] { ReaderOfBits(R14, "00 x01 x05")->ReadCmColor(); }, &kind),
              "True index must be a value between 0 and 257.");
    EXPECT_EQ(kind, ErrorKind::ArgumentOutOfRange);
}

TEST(DwgBitCodec, ReaderPositioning)
{
    const auto R2007 = ACadVersion::AC1021;
    Bytes bytes(20, 0);
    bytes[10] = 0x80;
    auto r = ReaderOver(R2007, bytes);
    // Byte 10 starts at bit 80, the one bit set in these bytes, so reading a 1 proves the
    // position. One bit further the reader is at bit 81 with a shift of 1.
    r->SetPosition(10);
    EXPECT_TRUE(r->ReadBit());
    EXPECT_EQ(r->PositionInBits(), 81);
    EXPECT_EQ(r->BitShift(), 1);
    // Setting a byte position also drops the shift left by the last read; otherwise the next value
    // would start one bit late.
    r->SetPosition(4);
    EXPECT_EQ(r->BitShift(), 0);
    EXPECT_EQ(r->PositionInBits(), 32);
    r->SetPositionInBits(83);
    EXPECT_EQ(r->PositionInBits(), 83);
    // Bit 83 is the fourth bit of byte 10. That byte is already taken from the stream, so the byte
    // position is 11 while the bit position still counts within byte 10.
    EXPECT_EQ(r->Position(), 11);
    r->Advance(3);
    EXPECT_EQ(r->PositionInBits(), 83 + 24);
    // An advance of 0 still moves on by one byte, from 83 + 24 to 83 + 32, just as AdvanceByte
    // does after it. The shift of 3 bits is kept in each of these moves.
    r->Advance(0);
    EXPECT_EQ(r->PositionInBits(), 83 + 32);
    r->AdvanceByte();
    EXPECT_EQ(r->PositionInBits(), 83 + 40);

    // ResetShift drops the pending bits and reads a little-endian word.
    auto crc = ReaderOfBits(R2007, "x80 xFF x34 x12");
    crc->ReadBit();
    // Bit 9 is one bit into the second byte, so the rest of xFF is dropped and the word is read
    // from the next two bytes, x34 and x12.
    crc->SetPositionInBits(9);
    EXPECT_EQ(crc->ResetShift(), 0x1234);

    // The string data of a record: a flag 0 marks none.
    auto none = ReaderOver(R2007, Bytes(8, 0));
    // The flag at bit 40 is 0: its position is returned unchanged and the reader goes to the end
    // of its bytes. An attempt to read a string from it then fails instead of taking other data
    // for text.
    EXPECT_EQ(none->SetPositionByFlag(40), 40);
    EXPECT_TRUE(none->IsEmpty());
    EXPECT_EQ(none->Position(), 8);
    ErrorKind kind{};
    Fail([&] { none->ReadBitShort(); }, &kind);
    EXPECT_EQ(kind, ErrorKind::EndOfStream);

    // Size words 0x8003 and 0x0002 just before the flag: 0x10003 bits of strings.
    const int64_t flag = 0x10003 + 32 + 64;
    Bytes big(static_cast<size_t>(flag / 8 + 2), 0);
    // The stream is filled with zeros in advance because the writer can only go to a place that
    // exists, and because bits are ORed into what is stored there.
    auto w = DwgStreamWriterBase::GetStreamWriter(R2007, std::make_shared<io::MemoryStream>(big), nullptr);
    w->SetPositionInBits(flag - 32);
    w->WriteRawShort(uint16_t(0x0002));
    w->WriteRawShort(uint16_t(0x8003));
    w->WriteBit(true);
    w->WriteSpearShift();
    // The last argument asks for a copy, which starts at byte 0 wherever the writer has left the
    // stream.
    auto strings = DwgStreamReaderBase::GetStreamHandler(R2007, w->GetStream(), nullptr, true);
    EXPECT_EQ(strings->SetPositionByFlag(flag), flag - 32 - 0x10003);
    EXPECT_EQ(strings->PositionInBits(), flag - 32 - 0x10003);
    EXPECT_FALSE(strings->IsEmpty());
}

TEST(DwgBitCodec, ReaderOverTheCallersStreamOrACopy)
{
    auto stream = std::make_shared<io::MemoryStream>(Bytes{0xAA, 0x01, 0x02, 0x03});
    // Position 1 tells the two kinds of reader apart: the direct one reads 0x01 there, the copying
    // one 0xAA from the start.
    stream->SetPosition(1);
    // Without a copy the reader reads from the stream's position and moves it on.
    auto direct = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015, stream, io::Encoding::ASCII());
    EXPECT_EQ(direct->ReadByte(), 0x01);
    EXPECT_EQ(stream->Position(), 2);
    EXPECT_EQ(direct->GetEncoding(), io::Encoding::ASCII());
    // A copy starts at byte 0 and leaves the stream where it was.
    auto copied = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015, stream, nullptr, true);
    EXPECT_EQ(copied->ReadByte(), 0xAA);
    EXPECT_EQ(stream->Position(), 2);
    // The reader holds a stream of its own, so the two cannot move each other's position.
    EXPECT_NE(copied->GetStream(), stream);
}

// Handle references of every form after 0 to 7 bits, with bytes after them and at the very end
// of the bytes: the same handle, kind and position, or the same refusal with the form byte
// taken.
TEST(DwgBitCodec, HandleReferencesOfEveryFormAtEveryOffsetAndAtTheEnd)
{
    struct Case {
        const char *name, *bits;
        uint64_t handle;
        // The type is the code's low two bits, and bytes is how much of the input must be taken,
        // the form byte included. A null error marks a reference that is valid.
        int type, bytes;
        const char *error;
    };
    // The relative forms count from 0x1234: plus 0x0100 is 0x1334, minus 0x34 is 0x1200. The next
    // form ignores its byte count, so x6F takes one byte and not sixteen. A null reference gives 0
    // and not the reference handle.
    const Case cases[] = {
        {"absolute", "x52 x1A x2B", 0x1A2B, 1, 3, nullptr},
        {"null", "x40", 0, 0, 1, nullptr},
        {"eight bytes", "x38 x01 x02 x03 x04 x05 x06 x07 x08", 0x0102030405060708, 3, 9, nullptr},
        {"next", "x60", 0x1235, 2, 1, nullptr},
        {"next with a counter", "x6F", 0x1235, 2, 1, nullptr},
        {"previous", "x83", 0x1233, 0, 1, nullptr},
        {"plus", "xA2 x01 x00", 0x1334, 2, 3, nullptr},
        {"minus", "xC1 x34", 0x1200, 0, 2, nullptr},
        {"counter past eight", "x29 x01 x02 x03 x04 x05 x06 x07 x08 x09", 0, 0, 1,
         "Index was outside the bounds of the array."},
        {"code of no form", "x71 x01", 0, 0, 1, "[HandleReference] invalid reference code with value: 7"},
    };
    for (const Case &c : cases) {
        for (bool tail : {false, true}) {
            for (int offset = 0; offset < 8; ++offset) {
                SCOPED_TRACE(std::string(c.name) + (tail ? " with bytes after" : " at the end") + " offset " +
                             std::to_string(offset));
                // The filler and the tail are ones, unlike the zero padding, so a bit taken from
                // either side of the reference changes the handle.
                std::string bits = std::string(size_t(offset), '1') + Pattern(c.bits);
                if (tail) bits += std::string(16 * 8, '1');
                auto r = ReaderOver(ACadVersion::AC1018, BytesOf(bits));
                for (int i = 0; i < offset; ++i)
                    ASSERT_TRUE(r->ReadBit());
                DwgReferenceType type = DwgReferenceType::Undefined;
                if (c.error) {
                    EXPECT_EQ(Fail([&] { r->HandleReference(0x1234, type); }), c.error);
                } else {
                    EXPECT_EQ(r->HandleReference(0x1234, type), c.handle);
                    EXPECT_EQ(static_cast<int>(type), c.type);
                }
                // In a refused case this is the form byte alone, since the error must come before
                // any of the handle bytes is taken.
                EXPECT_EQ(r->PositionInBits(), offset + 8 * c.bytes);
                if (tail && !c.error) {
                    // The first bit of the tail: the reader is not just at the right number but
                    // goes on reading from the right bit.
                    EXPECT_TRUE(r->ReadBit());
                }
            }
        }
    }
}

// A run of references of every form, after 0 to 7 bits, read in one call: the handles and the
// position of as many single reads, the last ones near the end of the bytes, and a form of no
// kind refused where it stands with the handles before it given.
TEST(DwgBitCodec, HandleReferencesInOneCallReadAsManySingleReads)
{
    const std::string run = "x52 x1A x2B x40 x38 x01 x02 x03 x04 x05 x06 x07 x08 x60 x6F x83 xA2 x01 x00 xC1 x34 x31 x09";
    // Must agree with the number of references in the text above; too high a count would run past
    // the end of the bytes and fail in the whole case.
    constexpr size_t kPerRun = 9;
    for (bool refused : {false, true}) {
        for (int offset = 0; offset < 8; ++offset) {
            SCOPED_TRACE(std::string(refused ? "refused" : "whole") + " offset " + std::to_string(offset));
            std::string bits = std::string(size_t(offset), '1');
            for (int i = 0; i < 3; ++i) bits += Pattern(run);
            // The invalid form is followed by another run, so the refusal cannot be confused with
            // the end of the data, and handles read after it would show up in the lists.
            if (refused) bits += Pattern("x71 x01") + Pattern(run);
            const size_t count = 3 * kPerRun + (refused ? 1 + kPerRun : 0);
            // Two readers over equal bytes: the first gives the expected result one reference at a
            // time, the second is the one under test.
            auto one = ReaderOver(ACadVersion::AC1018, BytesOf(bits));
            auto all = ReaderOver(ACadVersion::AC1018, BytesOf(bits));
            for (int i = 0; i < offset; ++i) {
                ASSERT_TRUE(one->ReadBit());
                ASSERT_TRUE(all->ReadBit());
            }
            std::vector<uint64_t> expected, got;
            std::string expectedError, gotError;
            try {
                for (size_t i = 0; i < count; ++i) expected.push_back(one->HandleReference(0x1234));
            } catch (const std::exception &e) {
                expectedError = e.what();
            }
            try {
                // The callback gets each handle as it is read, so the 27 before the invalid form
                // are already in the list when the call throws. Each relative form counts from
                // 0x1234, not from the handle before it.
                all->HandleReferences(count, 0x1234, [&](uint64_t h) { got.push_back(h); });
            } catch (const std::exception &e) {
                gotError = e.what();
            }
            EXPECT_EQ(got, expected);
            EXPECT_EQ(gotError, expectedError);
            // Equal messages alone would also be met by two empty ones, so this makes sure that an
            // error comes exactly when the run holds the invalid form.
            EXPECT_EQ(refused, !gotError.empty());
            EXPECT_EQ(all->PositionInBits(), one->PositionInBits());
        }
    }
}
