// DWG containers and their compression: the R2004 LZ77 both ways and the R2007 form read,
// named sections laid out as a file of each version family and read back by name, the fixed
// bytes of the headers, and damaged containers failing cleanly.
#include "dwg_ac21_test_container.h"
#include "dwg/crc.h"
#include "dwg/dwg_file_header_writer.h"
#include "dwg/dwg_lz77.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_section_io.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <random>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using io::Bytes;
using D = DwgSectionDefinition;

namespace {

// Each byte is widened to uint32_t before its shift, so a top byte of 0x80 or more does not run
// into a sign bit. There is no bounds check: at + 3 must lie inside b.
uint32_t Le32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The standard fixes the output of mt19937, so the same n and seed give the same bytes on every
// run and platform. Tests rely on this when they build the same data twice.
Bytes Random(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

Bytes Compress18(const Bytes &b)
{
    DwgLZ77AC18Compressor c;
    Bytes out;
    c.CompressBytes(b.data(), b.size(), out);
    return out;
}

// max caps the output, and data that expands beyond it throws. The default of 16 MiB is far above
// the sizes used here, so only calls that pass their own max meet the limit.
Bytes Decompress18(const Bytes &c, size_t max = 1 << 24)
{
    Bytes out;
    DwgLZ77AC18Decompressor::DecompressBytes(c.data(), c.size(), out, max);
    return out;
}

std::shared_ptr<document::CadDocument> DocumentOf(ACadVersion v, const std::string &codePage = "ANSI_1252")
{
    auto doc = std::make_shared<document::CadDocument>(false);
    auto header = std::make_shared<document::CadHeader>(v);
    header->SetCodePage(codePage);
    doc->SetHeader(header);
    return doc;
}

// The flag makes the stream writable; RefusalsOfTheWriters passes false to get a stream that the
// writer refuses.
std::shared_ptr<io::MemoryStream> StreamOf(const Bytes &b) { return std::make_shared<io::MemoryStream>(b, true); }

// Filled by position in braces, so the order of the fields matters: name, content, compressed,
// page size. Entries that give only the first two are compressed in pages of 0x7400 bytes.
struct Section {
    std::string name;
    Bytes content;
    bool compressed = true;
    int32_t pageSize = 0x7400;
};

// The sections of the round trips: empty, one byte, one page, two pages and a byte (zero or not).
std::vector<Section> Sections(bool r2004)
{
    // 0x7400 * 2 + 1 is 59393 bytes, which leaves one byte for a third page. The page counts
    // checked for R2004 need that byte to be non-zero here and zero in twoZero, so changing the
    // seed can break them.
    Bytes two = Random(0x7400 * 2 + 1, 7);
    Bytes twoZero = two;
    twoZero.back() = 0;
    Bytes page = Random(0x7400, 8);
    for (size_t i = 0; i < page.size(); i += 3)
        page[i] = 0x41; // partly compressible
    // The order is the file order that R2000HeaderBytes adds up. Other tests use the positions:
    // index 1 must stay the preview and index 2 the header section.
    std::vector<Section> s = {
        {D::AuxHeader, Random(1, 1)}, {D::Preview, {}},       {D::Header, page},
        {D::Classes, two},            {D::AcDbObjects, twoZero}, {D::Handles, Random(300, 2)},
        {D::ObjFreeSpace, Bytes(53, 0)}, {D::Template, {4, 0, 1, 0}},
    };
    // The R2004 writer refuses to write a file without preview, summary and application sections,
    // so they get content here. The small page sizes also spread sections over several pages:
    // 0x100 bytes in pages of 0x80 make two.
    if (r2004) {
        s[1].content = Random(0x120, 3);
        s.push_back({D::SummaryInfo, Random(0x80, 4), false, 0x100});
        s.push_back({D::AppInfo, Random(0x100, 5), false, 0x80});
        s.push_back({D::FileDepList, Bytes(8, 0), false, 0x80});
        s.push_back({D::RevHistory, Random(0x400 * 2, 6), false, 0x400});
    }
    return s;
}

// Versions up to AC1015 use the flat R2000 layout and later ones the paged R2004 layout. The
// sections must all be added before WriteFile, which lays out the file from them; the stream is
// shared with the writer, so its bytes can be taken afterwards.
Bytes WriteContainer(ACadVersion v, const std::vector<Section> &sections, const std::string &codePage = "ANSI_1252")
{
    auto out = std::make_shared<io::MemoryStream>();
    std::unique_ptr<IDwgFileHeaderWriter> w;
    if (v <= ACadVersion::AC1015)
        w = std::make_unique<DwgFileHeaderWriterAC15>(out, io::TextEncoding::Windows1252(), DocumentOf(v, codePage));
    else
        w = std::make_unique<DwgFileHeaderWriterAC18>(out, io::TextEncoding::Windows1252(), DocumentOf(v, codePage));
    for (const auto &s : sections)
        w->AddSection(s.name, StreamOf(s.content), s.compressed, s.pageSize);
    w->WriteFile();
    return out->ToArray();
}

// Only CadException is turned into text; another exception type escapes and fails the test. A call
// that does not throw yields "no exception", which contains none of the phrases the callers look
// for, so a missing refusal is reported too.
std::string FailureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const CadException &e) {
        return e.Message();
    }
    return "no exception";
}

} // namespace

TEST(DwgLz77AC18, FixedForms)
{
    // A literal run of 4 to 18 bytes opens with its length less 3, so ten bytes open with 0x07.
    // The three bytes 0x11, 0, 0 end the data.
    Bytes ten = Random(10, 1);
    Bytes expected = {0x07};
    expected.insert(expected.end(), ten.begin(), ten.end());
    expected.insert(expected.end(), {0x11, 0, 0});
    EXPECT_EQ(Compress18(ten), expected);

    // Five literals (0x02 is 5 - 3), then one match for the other 95 bytes: 0x20 starts a long
    // match and 0x3E adds 62 to its base of 33. The distance is 1, so the match reads bytes it has
    // just written.
    EXPECT_EQ(Compress18(Bytes(100, 0x41)),
              (Bytes{0x02, 0x41, 0x41, 0x41, 0x41, 0x41, 0x20, 0x3E, 0x00, 0x00, 0x11, 0x00, 0x00}));
    EXPECT_EQ(Decompress18(Compress18(Bytes(100, 0x41))), Bytes(100, 0x41));

    // Literal runs of 19, 273 and 274 bytes.
    const std::pair<size_t, Bytes> runs[] = {{19, {0x00, 0x01}}, {273, {0x00, 0xFF}}, {274, {0x00, 0x00, 0x01}}};
    // An opcode of 0x00 stands for 18 bytes plus an extension, where each further 0x00 adds 255
    // and the first non-zero byte ends it. So 19 is 18 + 1, 273 is 18 + 255, and 274 is 18 + 255 +
    // 1, which takes one byte more.
    for (const auto &[n, start] : runs) {
        const Bytes data = Random(n, static_cast<uint32_t>(n));
        const Bytes c = Compress18(data);
        // The size is exact: the length bytes, the n literals and the three-byte end mark. A
        // chance match in the random data would change it.
        ASSERT_EQ(c.size(), n + start.size() + 3) << n;
        EXPECT_TRUE(std::equal(start.begin(), start.end(), c.begin())) << n;
        EXPECT_EQ(Decompress18(c), data) << n;
    }

    // 0 to 3 bytes: the empty form, and 0x11 + n before the bytes.
    EXPECT_EQ(Compress18({}), (Bytes{0x11, 0, 0}));
    // These lengths cannot use the usual form: three bytes would give 3 - 3 = 0, which already
    // announces an extended length. They get 0x12, 0x13 and 0x14 instead.
    for (size_t n = 1; n <= 3; ++n) {
        const Bytes data = Random(n, 40 + static_cast<uint32_t>(n));
        const Bytes c = Compress18(data);
        EXPECT_EQ(c[0], 0x11 + n);
        EXPECT_EQ(Decompress18(c), data) << n;
    }

    // A first byte 0x14 copies three literal bytes.
    EXPECT_EQ(Decompress18({0x14, 1, 2, 3, 0x11, 0, 0}), (Bytes{1, 2, 3}));
}

TEST(DwgLz77AC18, RandomPagesRoundTrip)
{
    std::mt19937 rng(64);
    for (int i = 0; i < 60; ++i) {
        // The first 20 rounds stay below 64 bytes, where the short forms and the end of the data
        // matter most; the rest go up to just under one page.
        const size_t n = i < 20 ? rng() % 64 : rng() % 0x7400;
        Bytes data(n);
        // Runs and repeats at every distance class, far ones included.
        for (size_t k = 0; k < n; ++k) {
            // One draw picks the branch and also the value or distance. The near copy reaches back
            // 1 to 40 bytes, and k > 40 keeps its index inside the data. Odd rounds use only four
            // byte values, which gives many short matches.
            const uint32_t r = rng();
            if (k > 0x4001 && r % 7 == 0)
                data[k] = data[k - 0x4001];
            else if (k > 0xBFFF && r % 5 == 0)
                data[k] = data[k - 0xBFFF];
            else if (k > 40 && r % 3 == 0)
                data[k] = data[k - 1 - r % 40];
            else
                data[k] = static_cast<uint8_t>(r % (i % 2 ? 4 : 256));
        }
        ASSERT_EQ(Decompress18(Compress18(data)), data) << i << " of " << n;
    }
    // Far matches: a block repeated 0x4001 and 0xBFFF bytes later.
    for (size_t d : {size_t(0x4001), size_t(0xBFFF), size_t(0xC000)}) {
        // Random data with its first 100 bytes repeated exactly d bytes later, so that a match at
        // distance d is the only large saving on offer.
        Bytes data = Random(d + 200, static_cast<uint32_t>(d));
        std::copy(data.begin(), data.begin() + 100, data.begin() + static_cast<ptrdiff_t>(d));
        const Bytes c = Compress18(data);
        EXPECT_EQ(Decompress18(c), data) << d;
        // The same seed gives the same data without the repeat, so the difference in size shows
        // whether the match was used. Up to 0xBFFF it has to save more than 50 of the 100 bytes;
        // at 0xC000 nothing may be saved.
        const size_t plain = Compress18(Random(d + 200, static_cast<uint32_t>(d))).size();
        if (d == 0xC000) {
            EXPECT_EQ(c.size(), plain) << "no match beyond 0xBFFF";
        } else {
            EXPECT_LT(c.size(), plain - 50) << d;
        }
    }
}

// One compressor over a run of pages, as the container uses it: each page expands to itself and
// compresses to the same bytes as with a fresh compressor (nothing of an earlier page is used).
// The pages mix incompressible stretches, which the search steps through faster, with repeats
// right after them and matches running up to the last byte.
TEST(DwgLz77AC18, OneCompressorForManyPages)
{
    std::mt19937 rng(11);
    DwgLZ77AC18Compressor reused;
    Bytes previous;
    for (int i = 0; i < 40; ++i) {
        // Every fifth page is a full one, so large and small pages alternate and a short page
        // often follows a longer one. That is when leftover search state could point past the
        // current data.
        const size_t n = i % 5 == 0 ? 0x7400 : rng() % 0x7400;
        Bytes data = Random(n, 100 + static_cast<uint32_t>(i));
        // The source starts at or before at and the copy lands at at + 100, so the distance is at
        // least 100. A run longer than its distance repeats bytes it has just written.
        for (size_t at = 0; at + 600 < n; at += 1000 + rng() % 3000) {
            const size_t len = 8 + rng() % 500;
            const size_t from = rng() % (at + 1);
            for (size_t k = 0; k < len; ++k)
                data[at + 100 + k] = data[from + k];
        }
        // A run of 40 equal bytes at the very end makes a match that stops exactly at the last
        // byte, where the search must not read on.
        if (i % 3 == 0 && n > 64)
            std::fill(data.end() - 40, data.end(), 0x5A);
        // A page that repeats the previous one: an earlier call's bytes must not be referred to.
        if (i % 7 == 6)
            data = previous;
        Bytes c;
        reused.CompressBytes(data.data(), data.size(), c);
        // Equality with a fresh compressor is stricter than the round trip below: it also catches
        // state that merely changes the choice of matches and still decodes correctly.
        ASSERT_EQ(c, Compress18(data)) << i;
        ASSERT_EQ(Decompress18(c), data) << i;
        previous = data;
    }
    // Incompressible data costs no more than its literal opcodes.
    const Bytes noise = Random(0x7400, 5);
    // One literal run of 29696 bytes needs an opcode, 116 zero bytes for 255 each and a last
    // length byte, 118 in all, plus the three-byte end mark. That is 121 extra bytes against an
    // allowance of 116 + 8 = 124.
    EXPECT_LE(Compress18(noise).size(), noise.size() + noise.size() / 255 + 8);
}

TEST(DwgLz77AC18, DamagedDataFailsCleanly)
{
    // 5000 equal bytes become a short literal and one long match. Cut to seven bytes, that leaves
    // the length byte, five literals and a bare match opcode with neither length nor distance.
    const Bytes good = Compress18(Bytes(5000, 0x33));
    const std::pair<const char *, Bytes> cases[] = {
        {"empty", {}},
        {"cut in the literal", {0x07, 1, 2, 3}},
        {"no end mark", {0x02, 1, 2, 3, 4, 5}},
        {"match before the start", {0x02, 1, 2, 3, 4, 5, 0x20, 0x3E, 0xFC, 0x00, 0x11}},
        {"match at the very start", {0x40, 0x05, 0x11}},
        {"cut match", Bytes(good.begin(), good.begin() + 7)},
        {"endless extension", Bytes(4096, 0x00)},
    };
    // The all-zero case reads as a length extension that never meets its closing non-zero byte, so
    // the decoder has to stop at the end of the input. Every case must give the library's own
    // message, not a crash or another exception type.
    for (const auto &[name, data] : cases) {
        const std::string m = FailureOf([&] { Decompress18(data); });
        EXPECT_NE(m.find("Damaged compressed data"), std::string::npos) << name << ": " << m;
    }
    // Output beyond the expected size.
    EXPECT_NE(FailureOf([&] { Decompress18(good, 4999); }).find("longer than expected"), std::string::npos);
    // The stream takes the length asked for, 6000, although the data expands to only 5000 bytes,
    // and it is rewound so that a caller can read from the start.
    auto stream = DwgLZ77AC18Decompressor::Decompress(*StreamOf(good), 6000);
    EXPECT_EQ(stream->Length(), 6000);
    EXPECT_EQ(stream->Position(), 0);

    // Every cut of a real page fails or decodes to a prefix; never more.
    const Bytes data = Random(3000, 9);
    // The second half repeats the first, so the compressed form has a long literal followed by a
    // far match and cuts can fall in either.
    Bytes mixed = data;
    mixed.insert(mixed.end(), data.begin(), data.end());
    const Bytes c = Compress18(mixed);
    // The cuts stop short of the last three bytes, the end mark, so each part lacks it entirely
    // and must throw.
    for (size_t cut = 0; cut < c.size() - 3; cut += 7) {
        Bytes part(c.begin(), c.begin() + static_cast<ptrdiff_t>(cut));
        Bytes out;
        try {
            DwgLZ77AC18Decompressor::DecompressBytes(part.data(), part.size(), out, mixed.size());
            ADD_FAILURE() << "cut at " << cut << " decoded";
        } catch (const CadException &) {
        }
    }
}

TEST(DwgLz77AC21, LiteralOrdersAndMatches)
{
    // Three literals after the 0x2X first opcode come out reversed.
    {
        const Bytes src = {0x20, 0, 0, 0x03, 'A', 'B', 'C'};
        Bytes out(3);
        DwgLZ77AC21Decompressor::Decompress(src, 0, src.size(), out);
        EXPECT_EQ(out, (Bytes{'C', 'B', 'A'}));
    }
    // 35 literal bytes: a block of 32 in the order 24-31, 16-23, 8-15, 0-7, then 3 reversed;
    // opcode 0x0F and the extension 35 - 0x17.
    {
        // Each literal holds its own index, so the output shows directly which source position
        // every byte came from. Opcode 0x0F stands for 0x17 = 23 bytes and the extension adds 35 -
        // 23 = 12.
        Bytes lit(35);
        for (int i = 0; i < 35; ++i)
            lit[i] = static_cast<uint8_t>(i);
        Bytes src = {0x0F, 35 - 0x17};
        src.insert(src.end(), lit.begin(), lit.end());
        Bytes out(35);
        DwgLZ77AC21Decompressor::Decompress(src, 0, src.size(), out);
        Bytes expected;
        for (int g : {24, 16, 8, 0})
            for (int k = 0; k < 8; ++k)
                expected.push_back(static_cast<uint8_t>(g + k));
        expected.insert(expected.end(), {34, 33, 32});
        EXPECT_EQ(out, expected);
    }
    // Every literal order is a permutation.
    for (int n = 1; n < 32; ++n) {
        // Sorting a copy and comparing it with 0 to n - 1 finds an index that is missing or used
        // twice, either of which would lose a literal byte. Only lengths below 32 are asked for,
        // since longer runs go in blocks of 32 first.
        std::vector<uint8_t> order = DwgLZ77AC21Decompressor::LiteralOrder(n);
        std::sort(order.begin(), order.end());
        ASSERT_EQ(order.size(), size_t(n));
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(order[k], k) << n;
    }
    // 24 literals, then the match 35 08: length 3 at distance 22, no literal after it.
    {
        // 0x0F with the extension 1 gives 23 + 1 = 24 literals. order[j] is the source position of
        // output byte j, so storing 100 + j there makes the output count up from 100. The match
        // then starts at 24 - 22 = 2 and appends 102, 103 and 104.
        Bytes src = {0x0F, 0x01};
        const auto &order = DwgLZ77AC21Decompressor::LiteralOrder(24);
        Bytes lit(24);
        for (int j = 0; j < 24; ++j)
            lit[order[j]] = static_cast<uint8_t>(100 + j);
        src.insert(src.end(), lit.begin(), lit.end());
        src.insert(src.end(), {0x35, 0x08});
        Bytes out(27);
        DwgLZ77AC21Decompressor::Decompress(src, 0, src.size(), out);
        for (int j = 0; j < 24; ++j)
            EXPECT_EQ(out[j], 100 + j);
        EXPECT_EQ(out[24], 102);
        EXPECT_EQ(out[26], 104);
    }
    // A long literal length: 0x0F, 0xFF, then the words 0xFFFF and 0x0005.
    {
        // The sum is 23 + 255 + 65535 + 5 = 65818. An extension byte of 0xFF is followed by
        // little-endian words; a word of 0xFFFF continues the length and the first smaller one
        // ends it.
        const size_t n = 0x17 + 0xFF + 0xFFFF + 5;
        Bytes src = {0x0F, 0xFF, 0xFF, 0xFF, 0x05, 0x00};
        src.resize(src.size() + n, 0x5A);
        // The buffer is one byte larger than the data, so the returned count must be the bytes
        // written and not the buffer size.
        Bytes out(n + 1);
        EXPECT_EQ(DwgLZ77AC21Decompressor::Decompress(src, 0, src.size(), out), n);
        EXPECT_EQ(out[n - 1], 0x5A);
    }
    // One byte gives nothing.
    Bytes none(4, 0xEE);
    // A lone byte is accepted as empty data, and the buffer keeps its 0xEE filling. The same 0x05
    // with bytes after it is a literal opcode and can fail, as the next test shows.
    DwgLZ77AC21Decompressor::Decompress(Bytes{0x05}, 0, 1, none);
    EXPECT_EQ(none, Bytes(4, 0xEE));
}

TEST(DwgLz77AC21, DamagedDataFailsCleanly)
{
    // An opening opcode below 0x0F means that many literals plus 8. So 0x05 asks for 13 bytes
    // where two follow, and 0x00 takes the eight bytes given and leads on to a bad or cut match
    // instruction.
    const std::pair<const char *, Bytes> cases[] = {
        {"literal past the end", {0x05, 1, 2}},
        {"match before the start", {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x30, 0xF8}},
        {"cut instruction", {0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x10}},
        {"cut extension", {0x0F, 0xFF, 0xFF}},
    };
    for (const auto &[name, src] : cases) {
        Bytes out(64);
        const std::string m = FailureOf([&] { DwgLZ77AC21Decompressor::Decompress(src, 0, src.size(), out); });
        EXPECT_NE(m.find("Damaged compressed data"), std::string::npos) << name << ": " << m;
    }
    // Eight literals for a four-byte buffer: the decoder has to compare the length with the room
    // left before it copies.
    Bytes small(4);
    EXPECT_NE(FailureOf([&] { DwgLZ77AC21Decompressor::Decompress(Bytes{0x00, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 9, small); })
                  .find("longer than its buffer"),
              std::string::npos);
    io::MemoryStream sink;
    EXPECT_EQ(FailureOf([&] { DwgLZ77AC21Compressor().Compress(Bytes{1}, 0, 1, sink); }),
              "Writing R2007 compressed data is not implemented.");
}

TEST(DwgContainer, SectionsRoundTripForEveryWritableVersion)
{
    // AC1021 is left out because its compressor refuses to write; R2007ContainersReadByName covers
    // reading it. AC1012 is covered below by changing the tag of an AC1014 file.
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1024,
                          ACadVersion::AC1027, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        const auto sections = Sections(v >= ACadVersion::AC1018);
        const Bytes file = WriteContainer(v, sections);
        DwgReader reader(StreamOf(file));
        EXPECT_EQ(reader.FileHeader().AcadVersion, v);
        EXPECT_EQ(reader.FileHeader().DrawingCodePage, io::CodePage::Windows1252);
        const bool r2004 = v >= ACadVersion::AC1018;
        for (const auto &s : sections) {
            auto buffer = reader.GetSectionBuffer(s.name);
            if (!r2004 && !D::GetSectionLocatorByName(s.name)) {
                // The preview and the objects have no locator: found by address only.
                EXPECT_FALSE(buffer) << s.name;
                continue;
            }
            ASSERT_TRUE(buffer) << s.name;
            // The whole content has to come back, including trailing zeros. In the R2004 layout an
            // all-zero page may not be stored at all, so the reader must fill the section up to
            // its recorded size.
            EXPECT_EQ(buffer->ToArray(), s.content) << s.name;
        }
        // An unknown name gives a null buffer and no exception, so callers have to test the
        // result.
        EXPECT_FALSE(reader.GetSectionBuffer("AcDb:NoSuchSection"));
        auto header = reader.GetSectionStream(D::Header);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->ReadByte(), sections[2].content[0]);
    }
    // An AC1014 container tagged AC1012 reads as R13.
    const auto sections = Sections(false);
    Bytes file = WriteContainer(ACadVersion::AC1014, sections);
    // Byte 5 is the last digit of the tag, so AC1014 becomes AC1012 and everything else in the
    // file stays the same.
    file[5] = '2';
    DwgReader reader(StreamOf(file));
    EXPECT_EQ(reader.FileHeader().AcadVersion, ACadVersion::AC1012);
    for (const auto &s : sections)
        if (D::GetSectionLocatorByName(s.name)) {
            EXPECT_EQ(reader.GetSectionBuffer(s.name)->ToArray(), s.content) << s.name;
        }
}

TEST(DwgContainer, R2000HeaderBytes)
{
    const auto sections = Sections(false);
    const Bytes file = WriteContainer(ACadVersion::AC1015, sections, "UTF-8");
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "AC1015");
    EXPECT_EQ(Bytes(file.begin() + 6, file.begin() + 13), (Bytes{0, 0, 0, 0, 0, 0x0F, 0x01}));
    EXPECT_EQ(file[0x11], 0x1B);
    EXPECT_EQ(file[0x13] | file[0x14] << 8, 30); // UTF-8 has no DWG index
    EXPECT_EQ(Le32(file, 0x15), 6u);
    // Locators 0 to 5; the sections follow the 97-byte header in file order.
    int64_t expectedAddress[6];
    // The header is 0x19 = 25 bytes, six locators of 9 bytes, a two-byte CRC and a 16-byte
    // sentinel: 25 + 54 + 2 + 16 = 97.
    int64_t address = 97;
    for (const auto &s : sections) {
        if (auto n = D::GetSectionLocatorByName(s.name))
            expectedAddress[*n] = address;
        // The preview has no locator, so its address is a field of its own at 0x0D. Here it is 97
        // + 1 = 98, after the one-byte auxiliary header; the header section also starts at 98,
        // since the preview is empty.
        if (s.name == D::Preview) {
            EXPECT_EQ(Le32(file, 0x0D), address);
        }
        address += static_cast<int64_t>(s.content.size());
    }
    // The sections are stored as they are, without padding between them or anything after the last
    // one, so the running address ends at the file size.
    EXPECT_EQ(static_cast<int64_t>(file.size()), address);
    for (int n = 0; n < 6; ++n) {
        // Each locator is nine bytes and starts with its number, followed by a four-byte address.
        // Locator 1, for example, is at 0x22 with its address at 0x23.
        EXPECT_EQ(file[0x19 + 9 * n], n);
        EXPECT_EQ(Le32(file, 0x19 + 9 * n + 1), expectedAddress[n]) << n;
    }
    const uint16_t crc = static_cast<uint16_t>(file[0x19 + 54] | file[0x19 + 55] << 8);
    // The CRC starts from 0xC0C1 and covers the 79 bytes from the version tag through the last
    // locator, so a change to any of them needs a new CRC.
    EXPECT_EQ(crc, CRC::ApplyCrc8(0xC0C1, Bytes(file.begin(), file.begin() + 0x19 + 54)));
    EXPECT_EQ(Bytes(file.begin() + 0x51, file.begin() + 97), DwgFileHeaderAC15::EndSentinel());
    EXPECT_EQ(DwgFileHeaderAC15::EndSentinel().front(), 0x95);

    // The writer's offset of the objects; an unknown section name is refused.
    auto out = std::make_shared<io::MemoryStream>();
    DwgFileHeaderWriterAC15 w(out, nullptr, DocumentOf(ACadVersion::AC1015));
    w.AddSection(D::Header, StreamOf(Bytes(10)), false);
    w.AddSection(D::AuxHeader, StreamOf(Bytes(3)), false);
    // The offset is known before WriteFile runs: the 97-byte header plus the 10 and 3 bytes added
    // so far, which makes 110.
    EXPECT_EQ(w.HandleSectionOffset(), 97 + 13);
    EXPECT_NE(FailureOf([&] { w.AddSection("AcDb:Nothing", StreamOf({}), false); }).find("AcDb:Nothing"),
              std::string::npos);
}

TEST(DwgContainer, R2004HeaderBlockPagesAndChecksums)
{
    const auto sections = Sections(true);
    auto out = std::make_shared<io::MemoryStream>();
    // Built here and not through WriteContainer, because the checks below need the header that the
    // writer keeps, with its page addresses and counts. The reference h is valid only as long as w
    // is.
    DwgFileHeaderWriterAC18 w(out, io::TextEncoding::Windows1252(), DocumentOf(ACadVersion::AC1032));
    for (const auto &s : sections)
        w.AddSection(s.name, StreamOf(s.content), s.compressed, s.pageSize);
    w.WriteFile();
    const Bytes file = out->ToArray();
    const DwgFileHeaderAC18 &h = w.FileHeader();

    // The header block and its copy; unscrambled it starts with the file id; its CRC is zlib's.
    Bytes block(file.begin() + 0x80, file.begin() + 0x80 + 0x6C);
    const Bytes copy(file.begin() + static_cast<ptrdiff_t>(h.SecondHeaderAddr),
                     file.begin() + static_cast<ptrdiff_t>(h.SecondHeaderAddr + 0x6C));
    EXPECT_EQ(block, copy);
    // Scrambling is its own inverse, so the same call restores the plain block. It works in place,
    // which is why the comparison with the second copy comes first.
    DwgCheckSumCalculator::Scramble(block.data(), block.size());
    EXPECT_EQ(std::string(block.begin(), block.begin() + 12), std::string("AcFssFcAJMB\0", 12));
    // The CRC fills the last four bytes of the block and is computed with those bytes zero, so it
    // has to be saved before the field is cleared.
    const uint32_t stored = Le32(block, 0x68);
    std::fill(block.begin() + 0x68, block.end(), 0);
    EXPECT_EQ(stored, crc32(0, block.data(), 0x6C));
    const auto &seq = DwgCheckSumCalculator::MagicSequence();
    // The block ends at 0x80 + 0x6C = 0xEC, and the tail of the magic sequence follows directly.
    // Its index 236 is also 0xEC, so index and file offset agree.
    EXPECT_TRUE(std::equal(seq.begin() + 236, seq.end(), file.begin() + 0xEC));
    EXPECT_EQ(file[0x0C], 3);
    EXPECT_EQ(file[0x11], 0x21);
    EXPECT_EQ(Le32(file, 0x28), 0x80u);

    // Every data page unmasks to its type; both checksums are zlib's adler32.
    int pages = 0;
    for (const std::string &name : h.DescriptorOrder) {
        for (const auto &map : h.Descriptors.at(name).LocalSections) {
            // The mask depends on the page's own file offset, so a page header can only be read by
            // someone who knows where it lies, and moving a page means masking it again.
            const uint32_t mask = 0x4164536Bu ^ static_cast<uint32_t>(map.Seeker);
            Bytes ph(file.begin() + map.Seeker, file.begin() + map.Seeker + 32);
            for (size_t k = 0; k < 32; k += 4)
                for (int b = 0; b < 4; ++b)
                    ph[k + b] ^= static_cast<uint8_t>(mask >> (8 * b));
            EXPECT_EQ(Le32(ph, 0), 0x4163043Bu) << name;
            const uint32_t size = Le32(ph, 8);
            // The order of the two sums matters: the data's sum is taken first and stored at 0x1C.
            // It then seeds the sum of the header, which is computed with its own field at 0x18
            // zero and the data's sum in place.
            EXPECT_EQ(Le32(ph, 0x1C), adler32(0, file.data() + map.Seeker + 32, size)) << name;
            const uint32_t headerSum = Le32(ph, 0x18);
            std::fill(ph.begin() + 0x18, ph.begin() + 0x1C, 0);
            EXPECT_EQ(headerSum, adler32(Le32(ph, 0x1C), ph.data(), 32)) << name;
            EXPECT_EQ(map.Seeker % 32, 0) << name;
            ++pages;
        }
    }
    // Two pages and a zero byte give two pages; 8 zero bytes stored give none.
    EXPECT_EQ(h.Descriptors.at(D::Classes).PageCount, 3);
    // The third page would hold only a zero byte, so it is not written. The same content with a
    // non-zero last byte, in the classes section, needs all three pages.
    EXPECT_EQ(h.Descriptors.at(D::AcDbObjects).PageCount, 2);
    EXPECT_EQ(h.Descriptors.at(D::FileDepList).PageCount, 0);
    EXPECT_EQ(h.Descriptors.at(D::FileDepList).CompressedSize, 8u);
    // The two system pages take the ids after the data pages: first the section map, then the page
    // map.
    EXPECT_EQ(h.SectionMapId, static_cast<uint32_t>(pages + 1));
    EXPECT_EQ(h.SectionPageMapId, static_cast<uint32_t>(pages + 2));
    EXPECT_EQ(h.SectionAmount, static_cast<uint32_t>(pages + 1));

    // A system page's checksum: the header's with the field 0, then the data's.
    const Bytes pm(file.begin() + static_cast<ptrdiff_t>(h.PageMapAddress), file.end());
    EXPECT_EQ(Le32(pm, 0), 0x41630E3Bu);
    // Here the chain runs the other way round from a data page: the 20-byte header, with its sum
    // at 16 cleared, is summed first and seeds the sum of the data behind it.
    Bytes sh(pm.begin(), pm.begin() + 20);
    const uint32_t sum = Le32(sh, 16);
    std::fill(sh.begin() + 16, sh.end(), 0);
    EXPECT_EQ(sum, adler32(adler32(0, sh.data(), 20), pm.data() + 20, Le32(pm, 8)));

    // A wrong file id still reads, with one warning.
    Bytes bad = file;
    // One changed bit in the scrambled block alters the first character of the file id and leaves
    // the rest of the block readable.
    bad[0x80] ^= 0x01;
    std::vector<std::string> warnings;
    DwgReader reader(StreamOf(bad), [&](const void *, const io::NotificationEventArgs &e) { warnings.push_back(e.Message()); });
    EXPECT_EQ(reader.GetSectionBuffer(D::Header)->ToArray(), sections[2].content);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].substr(0, 50), "File validation failed, id should be : AcFssFcAJMB");
    // The id is twelve bytes with its closing zero, and the message carries that zero too. The
    // text before it is 50 characters long, so the zero is at index 50.
    EXPECT_EQ(warnings[0][50], '\0');
}

TEST(DwgContainer, RefusalsOfTheWriters)
{
    auto out = std::make_shared<io::MemoryStream>();
    DwgFileHeaderWriterAC18 w(out, nullptr, DocumentOf(ACadVersion::AC1018));
    w.AddSection(D::Header, StreamOf(Bytes(40, 1)), false, 0x80);
    EXPECT_NE(FailureOf([&] { w.AddSection(D::Header, StreamOf({}), true); }).find("same key"), std::string::npos);
    // Pages start at multiples of 32 in the file, so a page size of 40 is turned down when the
    // section is added, not when the file is written.
    EXPECT_NE(FailureOf([&] { w.AddSection(D::Classes, StreamOf(Bytes(40, 1)), false, 40); }).find("multiple of 32"),
              std::string::npos);
    // The first bytes need the preview, summary and application sections.
    EXPECT_NE(FailureOf([&] { w.WriteFile(); }).find(D::Preview), std::string::npos);
    auto readOnly = std::make_shared<io::MemoryStream>(Bytes(4), false);
    EXPECT_NE(FailureOf([&] { DwgFileHeaderWriterAC15(readOnly, nullptr, DocumentOf(ACadVersion::AC1015)); })
                  .find("seeking and writing"),
              std::string::npos);
}

TEST(DwgContainer, VersionRefusals)
{
    const std::pair<std::string, std::string> cases[] = {
        {"AC1009", "File version not supported: AC1009"},
        {"XYZ123", "File version not recognized"},
        {"AC", "File version not recognized"},
    };
    // A known but unsupported version is named in the message; an unknown tag or one cut short is
    // not. The reader is built outside FailureOf because it must not throw until the header is
    // asked for.
    for (const auto &[head, message] : cases) {
        Bytes file(head.begin(), head.end());
        file.resize(std::max<size_t>(file.size(), head.size()), 0);
        DwgReader reader(StreamOf(file));
        EXPECT_EQ(FailureOf([&] { reader.FileHeader(); }), message) << head;
    }
    Bytes lower = WriteContainer(ACadVersion::AC1015, Sections(false));
    std::copy_n("ac1015", 6, lower.begin());
    DwgReader reader(StreamOf(lower));
    EXPECT_EQ(reader.FileHeader().AcadVersion, ACadVersion::AC1015);
}

TEST(DwgContainer, DamagedContainersFailCleanly)
{
    const Bytes r2000 = WriteContainer(ACadVersion::AC1015, Sections(false));
    const Bytes r2004 = WriteContainer(ACadVersion::AC1018, Sections(true));
    std::mt19937 rng(65);
    const auto started = std::chrono::steady_clock::now();
    int failures = 0;
    for (const Bytes *source : {&r2000, &r2004}) {
        for (int i = 0; i < 300; ++i) {
            Bytes file = *source;
            if (i % 3 == 0) {
                // The new length is always below the old one and can be 0, so an empty file is
                // among the possible inputs.
                file.resize(rng() % file.size());
            } else {
                const int flips = 1 + static_cast<int>(rng() % 8);
                for (int k = 0; k < flips; ++k) {
                    // Mostly the headers and maps, where counts and addresses live.
                    const size_t at = rng() % 3 ? rng() % std::min<size_t>(file.size(), 0x100)
                                                : file.size() - 1 - rng() % std::min<size_t>(file.size(), 0x600);
                    file[at] = static_cast<uint8_t>(rng());
                }
            }
            try {
                DwgReader reader(StreamOf(file));
                // The contents are not compared, because damage inside a section can go unnoticed.
                // What counts is that a read either returns or throws CadException; any other
                // exception fails the test.
                for (const char *name : {D::Header, D::Classes, D::AcDbObjects, D::Handles})
                    reader.GetSectionBuffer(name);
            } catch (const CadException &) {
                ++failures;
            }
        }
    }
    // 200 of the 600 files are cut short, so more than 100 failures shows that damage really is
    // detected. The time limit catches a damaged count or address that sends the reader into a
    // very long loop.
    EXPECT_GT(failures, 100);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));

    // Counts far beyond the file: a locator list and a page map.
    Bytes many = r2000;
    // The count becomes 0xFFFF. At nine bytes each, 65535 locators would need 589815 bytes, while
    // the whole file has under 150000.
    many[0x15] = 0xFF;
    many[0x16] = 0xFF;
    DwgReader r1(StreamOf(many));
    EXPECT_NE(FailureOf([&] { r1.FileHeader(); }).find("damaged"), std::string::npos);
}

TEST(DwgContainer, R2007ContainersReadByName)
{
    Bytes two = Random(0x7C00 * 2 + 1, 21);
    Bytes twoZero = two;
    twoZero.back() = 0;
    // Repeats near and far, short and long, so the pages hold matches of every form.
    Bytes repeats = Random(0x7C00 + 300, 26);
    std::mt19937 shapes(27);
    for (size_t at = 600; at + 600 < repeats.size(); at += 40 + shapes() % 300) {
        const size_t length = 3 + shapes() % (shapes() % 2 ? 16 : 400);
        // The distance is capped at at, so a copy never reaches before the first byte. Copying
        // byte by byte lets a short distance repeat itself: distance 3 and length 10 give the same
        // three bytes over and over.
        const size_t distance = 1 + shapes() % std::min<size_t>(at, shapes() % 2 ? 500 : 0xFFFF);
        for (size_t k = 0; k < length && at + k < repeats.size(); ++k)
            repeats[at + k] = repeats[at + k - distance];
    }
    // Guards the test data itself: if the encoder found few matches, the round trip below would
    // hardly exercise the match forms of the decoder.
    EXPECT_LT(dwg_test::EncodeAC21(repeats).size(), repeats.size() * 3 / 4);
    const std::vector<dwg_test::AC21Section> sections = {
        {D::Header, Random(0x7400, 22)},
        {D::ObjFreeSpace, repeats, true, true},
        {D::Classes, two, true, true},
        {D::AcDbObjects, twoZero},
        {D::Handles, Random(1, 23), true, true},
        {D::Template, {}},
        {D::SummaryInfo, Random(0x100, 24), false},
        {D::AppInfo, Random(0x7400 + 40, 25), false, true},
    };
    // The library's R2007 compressor refuses to write, so the container comes from the test
    // helper. The results depend on that helper and the reader agreeing on the format.
    const Bytes file = dwg_test::MakeAC21Container(sections);
    DwgReader reader(StreamOf(file));
    // A cast to a reference throws if the header is of another class, so a wrongly chosen version
    // family fails the test here.
    auto &header = dynamic_cast<DwgFileHeaderAC21 &>(reader.FileHeader());
    EXPECT_EQ(header.AcadVersion, ACadVersion::AC1021);
    EXPECT_EQ(header.CompressedMetadata.StreamVersion, 0x60100u);
    EXPECT_EQ(header.DrawingCodePage, io::CodePage::Windows1252);
    for (const auto &s : sections) {
        auto buffer = reader.GetSectionBuffer(s.name);
        ASSERT_TRUE(buffer) << s.name;
        EXPECT_EQ(buffer->ToArray(), s.content) << s.name;
    }
    EXPECT_FALSE(reader.GetSectionBuffer(D::Preview));
    EXPECT_EQ(reader.GetSectionStream(D::Handles)->ReadByte(), sections[4].content[0]);

    // Damaged copies fail cleanly.
    std::mt19937 rng(66);
    int failures = 0;
    for (int i = 0; i < 300; ++i) {
        Bytes bad = file;
        if (i % 3 == 0) {
            bad.resize(rng() % bad.size());
        } else {
            // The overwrites start at 0x80 and leave the version tag alone, so these copies are
            // still taken for R2007 files and reach the code under test.
            for (int k = 0; k < 4; ++k)
                bad[0x80 + rng() % (bad.size() - 0x80)] = static_cast<uint8_t>(rng());
        }
        try {
            DwgReader r(StreamOf(bad));
            for (const auto &s : sections)
                r.GetSectionBuffer(s.name);
        } catch (const CadException &) {
            ++failures;
        }
    }
    // The bound is lower than for the other formats: there are only 300 copies, and the overwrites
    // are spread over the whole file, where many hit content and not a map or header.
    EXPECT_GT(failures, 50);
}
