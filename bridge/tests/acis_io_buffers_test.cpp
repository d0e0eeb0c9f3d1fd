// The chunked memory stream and the ACIS text codec.
#include <gtest/gtest.h>

#include <numeric>

#include "io/acis_text_codec.h"
#include "io/cad_exception.h"
#include "io/huge_memory_stream.h"

using namespace ostrel::io;
using ostrel::CadException;
using ostrel::ErrorKind;

namespace {

// Returns the kind of the CadException that f throws, or the value -1 if f returns normally, so a
// missing throw shows up as a failed comparison. Exceptions of other types pass through to the
// test framework.
template <class F> ErrorKind kindOf(F f)
{
    try {
        f();
    } catch (const CadException &e) {
        return e.Kind();
    }
    return static_cast<ErrorKind>(-1);
}

std::vector<uint8_t> bytes(const std::string &s) { return {s.begin(), s.end()}; }

} // namespace

TEST(HugeMemoryStream, CreateKeepsSmallBuffersPlain)
{
    auto small = HugeMemoryStream::Create(100);
    ASSERT_NE(dynamic_cast<MemoryStream *>(small.get()), nullptr);
    EXPECT_EQ(small->Length(), 100);
    EXPECT_TRUE(small->CanWrite());
    uint8_t b = 7;
    // Offset 99 is the last byte of the 100, so the write fits exactly and leaves the position at
    // the length.
    small->SetPosition(99);
    small->Write(&b, 1);
    EXPECT_EQ(small->Position(), 100);
}

// Small chunks (16 bytes) exercise exactly the paths of the 1 GiB chunks.
TEST(HugeMemoryStream, ReadsAndWritesAcrossChunks)
{
    // The second argument is the chunk size as a power of two: 2^4 = 16 bytes. The 26 bytes
    // therefore take one full chunk and a tail of 10.
    HugeMemoryStream s(16 + 10, 4);
    EXPECT_EQ(s.ChunkCount(), 2u);
    std::vector<uint8_t> data(26);
    // The bytes run from 1 to 26, so the value at an offset is the offset plus one.
    std::iota(data.begin(), data.end(), uint8_t(1));
    s.Write(data.data(), data.size());
    EXPECT_EQ(s.Position(), 26);

    // Starting at 6, the 20 bytes split into 10 from the first chunk and 10 from the tail.
    s.SetPosition(16 - 10);
    std::vector<uint8_t> got(20);
    EXPECT_EQ(s.Read(got.data(), got.size()), 20u);
    EXPECT_EQ(got, std::vector<uint8_t>(data.begin() + 6, data.end()));
    EXPECT_EQ(s.Position(), 26);

    // Offset 16 is the first byte of the second chunk and holds 17.
    s.SetPosition(16);
    EXPECT_EQ(s.ReadByte(), 17);
    s.SetPosition(3);
    s.WriteByte(200);
    s.SetPosition(3);
    EXPECT_EQ(s.ReadByte(), 200);

    // A clone shares the bytes and has its own position.
    auto c = s.Clone();
    EXPECT_EQ(c->Position(), 0);
    EXPECT_EQ(c->Length(), 26);
    c->SetPosition(3);
    EXPECT_EQ(c->ReadByte(), 200);
    c->SetPosition(4);
    c->WriteByte(99);
    s.SetPosition(4);
    EXPECT_EQ(s.ReadByte(), 99);
}

TEST(HugeMemoryStream, EndOfWholeChunksIsReachableButNotPassable)
{
    HugeMemoryStream s(32, 4);
    std::vector<uint8_t> data(32, 5);
    s.Write(data.data(), data.size()); // ends exactly on the chunk boundary
    EXPECT_EQ(s.Position(), 32);
    s.SetPosition(32);
    uint8_t b = 0;
    // A read at the end raises an error and does not report zero bytes, while setting the position
    // to 32, the length itself, is accepted.
    EXPECT_EQ(kindOf([&] { s.Read(&b, 1); }), ErrorKind::InvalidArgument);
    EXPECT_EQ(kindOf([&] { s.SetPosition(33); }), ErrorKind::ArgumentOutOfRange);

    // A transfer running past the end keeps what the whole chunks before it took.
    s.SetPosition(10);
    // From 10 the read takes 6 bytes of the first chunk and 16 of the second. The other 18 have no
    // chunk to come from, so it throws with the position at 32.
    std::vector<uint8_t> big(40);
    EXPECT_EQ(kindOf([&] { s.Read(big.data(), big.size()); }), ErrorKind::InvalidArgument);
    EXPECT_EQ(s.Position(), 32);

    // Chunks of 16 and 4 bytes. From 14 the read takes 2 bytes, then wants 8 more from a tail of
    // 4. The tail is not read in part, so the position stops at 16.
    HugeMemoryStream shortTail(20, 4);
    shortTail.SetPosition(14);
    EXPECT_EQ(kindOf([&] { shortTail.Read(big.data(), 10); }), ErrorKind::InvalidArgument);
    EXPECT_EQ(shortTail.Position(), 16);
}

TEST(HugeMemoryStream, UnsupportedOperationsAndClones)
{
    HugeMemoryStream s(8, 4);
    EXPECT_EQ(kindOf([&] { s.Flush(); }), ErrorKind::NotImplemented);
    EXPECT_EQ(kindOf([&] { s.Seek(0); }), ErrorKind::NotImplemented);
    EXPECT_EQ(kindOf([&] { s.SetLength(4); }), ErrorKind::NotImplemented);

    MemoryStream plain(bytes("abcdef"));
    // The source is moved off the start to show that its position does not carry over to the
    // clone.
    plain.SetPosition(3);
    auto copy = HugeMemoryStream::Clone(plain);
    EXPECT_EQ(copy->Position(), 0);
    EXPECT_EQ(copy->Length(), 6);
    EXPECT_TRUE(copy->CanWrite());
    EXPECT_NE(dynamic_cast<HugeMemoryStream *>(HugeMemoryStream::Clone(s).get()), nullptr);

    // A stream that is neither a MemoryStream nor a HugeMemoryStream, with just enough code to be
    // instantiated. Clone has to reject it by type.
    class Foreign : public Stream {
    public:
        bool CanRead() const override { return true; }
        bool CanSeek() const override { return true; }
        bool CanWrite() const override { return false; }
        int64_t Length() const override { return 0; }
        int64_t Position() const override { return 0; }
        void SetPosition(int64_t) override {}
        size_t Read(uint8_t *, size_t) override { return 0; }
        void Write(const uint8_t *, size_t) override {}
    } foreign;
    try {
        HugeMemoryStream::Clone(foreign);
        // Reached only when Clone did not throw. FAIL also returns from the test.
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NotSupported);
        EXPECT_STREQ(e.what(), "The provided stream type is not supported for cloning.");
    }
}

// Codes 33 to 126 map to 159 minus the code, so '!' (33) becomes '~' (126) and the reverse. The
// mapping is its own inverse, which is why decoding twice restores the text and Decode also serves
// to encode.
TEST(AcisTextCodec, DecodeMapsThePrintableRangeOntoItself)
{
    std::string printable;
    for (char c = 33; c < 127; ++c) printable += c;
    std::string coded = AcisTextCodec::Decode(printable);
    EXPECT_EQ(coded.front(), '~');
    EXPECT_EQ(coded.back(), '!');
    EXPECT_EQ(AcisTextCodec::Decode(coded), printable);

    // Spaces and controls stay; a null text stays null; characters above 158 stay.
    EXPECT_EQ(AcisTextCodec::Decode(std::string(" \t\n")), " \t\n");
    EXPECT_EQ(AcisTextCodec::Decode(std::optional<std::string>()), std::nullopt);
    // Text is mapped by code point, not by byte: the two bytes here are the single character 233,
    // which lies above the range.
    EXPECT_EQ(AcisTextCodec::Decode(std::string("\xC3\xA9")), "\xC3\xA9"); // U+00E9
    EXPECT_EQ(AcisTextCodec::Decode(std::string("\xC2\x80")), "\x1F");     // U+0080 -> 31

    // The byte overload has the same limits: 33 gives 126, 100 gives 59 and 158 gives 1, while 0,
    // 32, 159 and 255 stay.
    std::vector<uint8_t> raw = {0, 32, 33, 100, 158, 159, 255};
    EXPECT_EQ(AcisTextCodec::Decode(raw), (std::vector<uint8_t>{0, 32, 126, 59, 1, 159, 255}));
}

// Leading white space is skipped. A digit then means plain text and another visible character
// means coded text. Null, empty and blank texts count as not encoded.
TEST(AcisTextCodec, IsEncodedLooksAtTheFirstVisibleCharacter)
{
    struct Case {
        std::optional<std::string> text;
        bool encoded;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {std::string(""), false},
        {std::string("  \t "), false},
        {std::string("   700 0 1 0"), false},
        {AcisTextCodec::Decode(std::string("700 0 1 0")), true}, // '7' codes to 'h'
        {std::string("ABC"), true},
        {std::string("\xEF\xBC\x97"), false}, // fullwidth digit seven
        {std::string("\xE4\xB8\x80"), true},  // an ideograph
    };
    for (const auto &c : cases) EXPECT_EQ(AcisTextCodec::IsEncoded(c.text), c.encoded) << c.text.value_or("<null>");
}

TEST(AcisTextCodec, TrimAtAcisEndFollowsMarkerOrder)
{
    std::vector<uint8_t> rest;
    // The ACIS marker wins although the ASM marker stands earlier in the data, so the cut falls
    // after the later of the two. The marker itself stays in the result and the rest starts right
    // behind it.
    auto data = bytes("head End-of-ASM-data mid End-of-ACIS-data tail");
    EXPECT_EQ(AcisTextCodec::TrimAtAcisEnd(data, rest), bytes("head End-of-ASM-data mid End-of-ACIS-data"));
    EXPECT_EQ(rest, bytes(" tail"));

    // Without an ACIS marker the ASM one ends the data. Nothing follows it here, so the rest is
    // empty.
    data = bytes("x End-of-ASM-data");
    EXPECT_EQ(AcisTextCodec::TrimAtAcisEnd(data, rest), data);
    EXPECT_TRUE(rest.empty());

    // The literal is split because a hex escape would otherwise swallow a following letter such as
    // 'E' or 'A'. The length of 21 is four words of 3, 2, 4 and 4 characters, each behind two
    // bytes.
    std::string sab("\x0E\x03" "End" "\x0E\x02" "of" "\x0E\x04" "ACIS" "\x0D\x04" "data", 21);
    data = bytes("ACIS BinaryFile" + sab + "zz");
    EXPECT_EQ(AcisTextCodec::TrimAtAcisEnd(data, rest), bytes("ACIS BinaryFile" + sab));
    EXPECT_EQ(rest, bytes("zz"));

    data = bytes("no marker here");
    // Filled beforehand to show that a call that finds no marker clears the rest and returns the
    // whole input.
    rest = bytes("stale");
    EXPECT_EQ(AcisTextCodec::TrimAtAcisEnd(data, rest), data);
    EXPECT_TRUE(rest.empty());
    EXPECT_TRUE(AcisTextCodec::TrimAtAcisEnd(std::vector<uint8_t>{}).empty());
}
