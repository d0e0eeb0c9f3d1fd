// Decompression of both LZ77 variants and the Reed-Solomon protection of R2007 files: every
// match form decoded from hand-made streams whose lengths and distances are written out, the
// pages of files written by other programs decompressed to their sizes, and damaged blocks
// repaired.
#include "document/cad_document.h"
#include "dwg/dwg_classes_section.h"
#include "dwg/dwg_lz77.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_reed_solomon.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"
#include "ezdxf_support.h"
#include "shared_samples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::dwg;
using io::Bytes;
namespace fs = std::filesystem;

namespace {

const std::string kSamples = ostrel_test::SharedFolder("dwg-samples");

Bytes FileBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The samples whose names end in the suffix, in name order.
std::vector<std::string> Samples(const std::string &suffix)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(kSamples)) {
        const std::string n = e.path().filename().string();
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

Bytes Distinct(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto &x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

// out followed by a copy of length bytes from distance back, byte by byte.
Bytes WithMatch(Bytes out, size_t length, size_t distance)
{
    for (size_t k = 0; k < length; ++k)
        out.push_back(out[out.size() - distance]);
    return out;
}

// The header section's sentinels as other programs write them.
const Bytes kHeaderStart = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                            0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const Bytes kHeaderEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                          0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const Bytes kClassesStart = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                             0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};

bool Contains(const Bytes &hay, const Bytes &needle, size_t from = 0)
{
    return std::search(hay.begin() + static_cast<ptrdiff_t>(std::min(from, hay.size())), hay.end(), needle.begin(),
                       needle.end()) != hay.end();
}

// The classes of a DXF file as ezdxf reads them: "dxf name|C++ name|application" lines, sorted.
std::vector<std::string> DxfClasses(const std::string &path)
{
    const std::string out = ostrel_test::runPython("import ezdxf\n"
                                                   "doc = ezdxf.readfile('" + path + "')\n"
                                                   "for c in doc.classes:\n"
                                                   "    print(f'{c.dxf.name}|{c.dxf.cpp_class_name}|{c.dxf.app_name}')\n");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos)
            nl = out.size();
        lines.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The header section framed by its sentinels, the classes of the file equal to those of the DXF
// export beside it, and the object section's opening word.
void CheckSections(DwgReader &reader, const std::string &name)
{
    const Bytes head = reader.GetSectionBuffer(DwgSectionDefinition::Header)->ToArray();
    ASSERT_GE(head.size(), 40u) << name;
    EXPECT_EQ(Bytes(head.begin(), head.begin() + 16), kHeaderStart) << name;
    EXPECT_TRUE(Contains(head, kHeaderEnd, 16)) << name;

    document::CadDocument doc(false);
    DwgClassesReader classes(reader.FileHeader().AcadVersion, reader.GetSectionStream(DwgSectionDefinition::Classes),
                             reader.FileHeader(), doc.Classes());
    classes.Read();
    std::vector<std::string> ours;
    for (const auto &c : doc.Classes().Items())
        ours.push_back(c->DxfName + "|" + c->CppClassName + "|" + c->ApplicationName);
    std::sort(ours.begin(), ours.end());
    const std::string dxf = kSamples + name.substr(0, name.size() - 4) + ".dxf";
    const auto expected = DxfClasses(dxf);
    ASSERT_GE(expected.size(), 10u) << "python3-ezdxf reading " << dxf;
    EXPECT_EQ(ours, expected) << name;

    const Bytes objects = reader.GetSectionBuffer(DwgSectionDefinition::AcDbObjects)->ToArray();
    EXPECT_EQ(Bytes(objects.begin(), objects.begin() + 4), (Bytes{0xCA, 0x0D, 0, 0})) << name;
}

} // namespace

// ---- R2004 LZ77 -----------------------------------------------------------------------------

// A literal run of n bytes opening an R2004 stream (n >= 4).
Bytes Opening18(size_t n)
{
    if (n <= 18)
        return {static_cast<uint8_t>(n - 3)};
    Bytes b = {0x00};
    size_t rest = n - 18;
    while (rest > 255) {
        b.push_back(0x00);
        rest -= 255;
    }
    b.push_back(static_cast<uint8_t>(rest));
    return b;
}

TEST(DwgLz77AC18, EveryMatchFormFromAKnownStream)
{
    struct Row {
        const char *form;
        size_t prefix;
        Bytes instruction; // the match and what its literal bits call for
        size_t length, distance;
        size_t literals; // literal bytes after the match
    } rows[] = {
        {"short, 2 literals in the opcode", 20, {0x5A, 0x03}, 4, 15, 2},
        {"short, longest and farthest", 1100, {0xF0, 0xFF}, 14, 1021, 0},
        {"short, overlapping, then a literal length", 9, {0x84, 0x00, 0x01}, 7, 2, 4},
        {"0x20 family, count in the opcode", 100, {0x25, 0x0D, 0x01}, 7, 68, 1},
        {"0x20 family, count extended", 0x4000 + 10, {0x20, 0x00, 0x05, 0xFC, 0xFF}, 293, 0x4000, 0},
        {"0x10 family, nearest", 0x4001 + 3, {0x13, 0x06, 0x00}, 5, 0x4001, 2},
        {"0x10 family, bit 3 and extended count", 0xBFFF + 5, {0x18, 0x07, 0xFF, 0xFF}, 16, 0xBFFF, 3},
        {"0x10 family, bit 3 nearest", 0x8000 + 1, {0x19, 0x00, 0x00}, 3, 0x8000, 0},
    };
    for (const auto &row : rows) {
        const Bytes lit = Distinct(row.prefix, static_cast<uint32_t>(row.prefix));
        const Bytes tail = Distinct(row.literals, 99);
        Bytes src = Opening18(row.prefix);
        src.insert(src.end(), lit.begin(), lit.end());
        src.insert(src.end(), row.instruction.begin(), row.instruction.end());
        src.insert(src.end(), tail.begin(), tail.end());
        src.push_back(0x11);
        Bytes expected = WithMatch(lit, row.length, row.distance);
        expected.insert(expected.end(), tail.begin(), tail.end());
        Bytes out;
        const size_t used = DwgLZ77AC18Decompressor::DecompressBytes(src.data(), src.size(), out, 1 << 20);
        EXPECT_EQ(used, src.size()) << row.form;
        EXPECT_EQ(out, expected) << row.form;
    }

    // Opening forms: 0x15 gives 4 literals, then a literal length of 4 more before the match.
    const Bytes src = {0x15, 1, 2, 3, 4, 0x01, 5, 6, 7, 8, 0x40, 0x01, 0x11};
    Bytes out;
    DwgLZ77AC18Decompressor::DecompressBytes(src.data(), src.size(), out, 64);
    EXPECT_EQ(out, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 4, 5, 6}));
}

// ---- R2007 LZ77 -----------------------------------------------------------------------------

// A literal run of n bytes (a multiple of 32) opening an R2007 stream, the bytes in their
// stored order: each block of 32 keeps its last 8 first.
Bytes Opening21(const Bytes &lit)
{
    Bytes b;
    const size_t n = lit.size();
    b.push_back(0x0F);
    if (n - 0x17 < 0xFF) {
        b.push_back(static_cast<uint8_t>(n - 0x17));
    } else {
        b.push_back(0xFF);
        size_t rest = n - 0x17 - 0xFF;
        while (rest >= 0xFFFF) {
            b.insert(b.end(), {0xFF, 0xFF});
            rest -= 0xFFFF;
        }
        b.push_back(static_cast<uint8_t>(rest));
        b.push_back(static_cast<uint8_t>(rest >> 8));
    }
    for (size_t at = 0; at < n; at += 32)
        for (size_t group : {24, 16, 8, 0})
            b.insert(b.end(), lit.begin() + static_cast<ptrdiff_t>(at + group),
                     lit.begin() + static_cast<ptrdiff_t>(at + group + 8));
    return b;
}

TEST(DwgLz77AC21, EveryMatchFormFromAKnownStream)
{
    // Literal runs of 1 to 7 bytes after a match: stored order of the bytes A, B, C, ...
    const Bytes tails[8] = {{},
                            {'A'},
                            {'B', 'A'},
                            {'C', 'B', 'A'},
                            {'A', 'B', 'C', 'D'},
                            {'B', 'C', 'D', 'E', 'A'},
                            {'F', 'B', 'C', 'D', 'E', 'A'},
                            {'G', 'C', 'D', 'E', 'F', 'B', 'A'}};
    struct Row {
        const char *form;
        size_t prefix;
        Bytes instruction;
        size_t length, distance;
        size_t literals; // from the low bits of the instruction's last byte
    } rows[] = {
        {"0x30 and above", 32, {0x35, 0x08}, 3, 22, 0},
        {"0x30 and above, longest and farthest", 512, {0xEF, 0xFB}, 14, 512, 3},
        {"0xF0 right after literals is not remapped", 64, {0xF2, 0x10}, 15, 35, 0},
        {"0x00 to 0x0F", 1312, {0x03, 0x10, 0x28}, 22, 1297, 0},
        {"0x00 to 0x0F, long", 4096, {0x0C, 0xFF, 0xFA}, 12 + 19 + 16, 4096, 2},
        {"0x10 to 0x1F", 8192, {0x1F, 0xFF, 0xFD}, 18, 8192, 5},
        {"0x10 to 0x1F, nearest", 32, {0x10, 0x00, 0x07}, 3, 1, 7},
        {"0x20, bit 3 clear", 4672, {0x25, 0x34, 0x12, 0x41}, 69, 0x1234, 1},
        {"0x20, bit 3 set", 65536, {0x2B, 0xFF, 0xFF, 0x02, 0x09}, 3 + 16 + 0x800 + 0x100, 65536, 1},
        {"0x20, bit 3 set, nearest", 32, {0x28, 0x00, 0x00, 0x00, 0x04}, 0x100, 1, 4},
    };
    for (const auto &row : rows) {
        const Bytes lit = Distinct(row.prefix, static_cast<uint32_t>(row.prefix) + 5);
        Bytes src = Opening21(lit);
        src.insert(src.end(), row.instruction.begin(), row.instruction.end());
        src.insert(src.end(), tails[row.literals].begin(), tails[row.literals].end());
        Bytes expected = WithMatch(lit, row.length, row.distance);
        for (size_t k = 0; k < row.literals; ++k)
            expected.push_back(static_cast<uint8_t>('A' + k));
        Bytes out(expected.size() + 16, 0xEE);
        const size_t n = DwgLZ77AC21Decompressor::Decompress(src, 0, src.size(), out);
        EXPECT_EQ(n, expected.size()) << row.form;
        out.resize(n);
        EXPECT_EQ(out, expected) << row.form;
    }

    // After a match: 0xF4 is the 0x04 form (length 4 + 19 + 16 with bit 7 of its last byte), a
    // byte below 0x10 is a literal length (2 + 8 bytes), and literals are followed by a match.
    const Bytes lit = Distinct(32, 1);
    Bytes src = Opening21(lit);
    src.insert(src.end(), {0x30, 0x00});             // length 3, distance 1
    src.insert(src.end(), {0xF4, 0x01, 0x80});       // length 39, distance 2
    src.push_back(0x02);                             // 10 literals, stored 9, 1-8, 0
    src.insert(src.end(), {'J', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'A'});
    src.insert(src.end(), {0x40, 0x00});             // length 4, distance 1
    Bytes expected = WithMatch(WithMatch(lit, 3, 1), 39, 2);
    for (char c = 'A'; c <= 'J'; ++c)
        expected.push_back(static_cast<uint8_t>(c));
    expected = WithMatch(expected, 4, 1);
    Bytes out(expected.size());
    EXPECT_EQ(DwgLZ77AC21Decompressor::Decompress(src, 0, src.size(), out), expected.size());
    EXPECT_EQ(out, expected);
}

// ---- Reed-Solomon ---------------------------------------------------------------------------

TEST(DwgReedSolomon, DeinterleavingTakesEachBlockInTurn)
{
    // Two blocks of three data bytes, a and b, stored byte by byte in turn.
    const Bytes encoded = {0xA0, 0xB0, 0xA1, 0xB1, 0xA2, 0xB2, 0xAF, 0xBF};
    Bytes decoded(6);
    DwgReader::ReedSolomonDecoding(encoded.data(), encoded.size(), decoded.data(), decoded.size(), 2, 3);
    EXPECT_EQ(decoded, (Bytes{0xA0, 0xA1, 0xA2, 0xB0, 0xB1, 0xB2}));
    // Fewer bytes wanted than the blocks hold: the last block gives only the rest.
    const Bytes three = {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32};
    Bytes five(5);
    DwgReader::ReedSolomonDecoding(three.data(), three.size(), five.data(), five.size(), 3, 2);
    EXPECT_EQ(five, (Bytes{0x10, 0x11, 0x20, 0x21, 0x30}));
}

TEST(DwgReedSolomon, BlocksOfOtherProgramsFilesAreCodewordsAndDamageIsRepaired)
{
    const Bytes file = FileBytes(kSamples + "line_2007.dwg");
    ASSERT_GT(file.size(), 0x480u) << "line_2007.dwg";
    const auto &system = DwgReedSolomon::SystemPages();
    const auto &data = DwgReedSolomon::DataPages();

    // The file header area: three interleaved blocks of the 239-byte code.
    const Bytes area(file.begin() + 0x80, file.begin() + 0x480);
    Bytes plain(717);
    DwgReader::ReedSolomonDecoding(area.data(), area.size(), plain.data(), plain.size(), 3, 239);
    uint8_t block[255];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 255; ++j)
            block[j] = area[static_cast<size_t>(i + 3 * j)];
        EXPECT_TRUE(system.IsCodeword(block)) << "header block " << i;
        EXPECT_FALSE(data.IsCodeword(block)) << "header block " << i;
    }

    // Up to 8 wrong bytes in a block are repaired; 9 are not and the stored bytes are kept. The
    // third block stays whole: when all fail, the file is taken for one written without parity.
    struct Damage {
        int perBlock;
        size_t unrepaired;
    } damages[] = {{1, 0}, {8, 0}, {9, 2}};
    for (const auto &d : damages) {
        Bytes bad = area;
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < d.perBlock; ++k)
                bad[static_cast<size_t>(i + 3 * (k * 28 + i))] ^= static_cast<uint8_t>(0x5A + k);
        Bytes got(717);
        const size_t left = DwgReader::ReedSolomonRepairing(bad.data(), bad.size(), got.data(), got.size(), 3, system);
        EXPECT_EQ(left, d.unrepaired) << d.perBlock;
        Bytes stored(717);
        DwgReader::ReedSolomonDecoding(bad.data(), bad.size(), stored.data(), stored.size(), 3, 239);
        EXPECT_EQ(got, d.unrepaired ? stored : plain) << d.perBlock;
    }
    // Parity left out (zeros): every block fails, nothing is changed and nothing is reported.
    {
        Bytes unprotected = area;
        for (size_t j = 239; j < 255; ++j)
            for (size_t i = 0; i < 3; ++i)
                unprotected[i + 3 * j] = 0;
        Bytes got(717);
        EXPECT_EQ(DwgReader::ReedSolomonRepairing(unprotected.data(), unprotected.size(), got.data(), got.size(), 3,
                                                  system),
                  0u);
        EXPECT_EQ(got, plain);
    }

    // A data page (the 251-byte code, 2 bytes repairable per block): the header section's page.
    DwgReader reader(std::make_shared<io::MemoryStream>(file, true));
    auto &header = dynamic_cast<DwgFileHeaderAC21 &>(reader.FileHeader());
    const auto &map = header.Descriptors.at(DwgSectionDefinition::Header).LocalSections.at(0);
    const auto &page = header.Records.at(map.PageNumber);
    const Bytes stored(file.begin() + page.Seeker + 0x480, file.begin() + page.Seeker + 0x480 + page.Size);
    const size_t blocks = (((map.CompressedSize + 7) & ~uint64_t(7)) + 250) / 251;
    Bytes expected(blocks * 251);
    DwgReader::ReedSolomonDecoding(stored.data(), stored.size(), expected.data(), expected.size(),
                                   static_cast<int>(blocks), 251);
    ASSERT_GE(blocks, 2u);
    for (int wrong : {2, 3}) {
        Bytes bad = stored;
        for (size_t i = 1; i < blocks; ++i)
            for (int k = 0; k < wrong; ++k)
                bad[i + blocks * static_cast<size_t>(k * 100 + 7)] ^= 0xC3;
        Bytes got(expected.size());
        const size_t left = DwgReader::ReedSolomonRepairing(bad.data(), bad.size(), got.data(), got.size(),
                                                            static_cast<int>(blocks), data);
        // Beyond repair the code may also take a block for another codeword: either way not the data.
        if (wrong == 2) {
            EXPECT_EQ(left, 0u);
        }
        EXPECT_EQ(got == expected, wrong == 2) << wrong;
    }
}

TEST(DwgReedSolomon, RepairsGiveCodewordsOrLeaveTheBlock)
{
    // Codewords of both codes from line_2007.dwg (the header area's blocks and those of the first
    // objects page), cyclically shifted, then 0 to 12 wrong bytes: within the code's reach the
    // original comes back; beyond it the block is left or becomes another codeword.
    const Bytes file = FileBytes(kSamples + "line_2007.dwg");
    ASSERT_GT(file.size(), 0x480u) << "line_2007.dwg";
    DwgReader reader(std::make_shared<io::MemoryStream>(file, true));
    auto &header = dynamic_cast<DwgFileHeaderAC21 &>(reader.FileHeader());
    const auto &map = header.Descriptors.at(DwgSectionDefinition::AcDbObjects).LocalSections.at(0);
    const int64_t page = header.Records.at(map.PageNumber).Seeker + 0x480;
    const size_t pageBlocks = (((map.CompressedSize + 7) & ~uint64_t(7)) + 250) / 251;
    auto codeword = [&](bool system, size_t i, uint8_t *out) {
        const size_t step = system ? 3 : pageBlocks;
        const size_t from = system ? 0x80 : static_cast<size_t>(page);
        for (size_t j = 0; j < 255; ++j)
            out[j] = file[from + i % step + step * j];
    };
    std::mt19937 rng(101);
    for (const DwgReedSolomon *code : {&DwgReedSolomon::SystemPages(), &DwgReedSolomon::DataPages()}) {
        const bool system = code == &DwgReedSolomon::SystemPages();
        const int t = code->ParitySize() / 2;
        int repairedBeyond = 0;
        for (int trial = 0; trial < 600; ++trial) {
            uint8_t stored[255], good[255];
            codeword(system, static_cast<size_t>(trial), stored);
            for (size_t j = 0; j < 255; ++j)
                good[(j + static_cast<size_t>(trial)) % 255] = stored[j];
            ASSERT_TRUE(code->IsCodeword(good)) << trial;
            uint8_t block[255];
            std::copy(good, good + 255, block);
            const int wrong = trial % 13;
            std::vector<int> at(255);
            std::iota(at.begin(), at.end(), 0);
            std::shuffle(at.begin(), at.end(), rng);
            for (int k = 0; k < wrong; ++k)
                block[at[k]] ^= static_cast<uint8_t>(1 + rng() % 255);
            uint8_t before[255];
            std::copy(block, block + 255, before);
            int repaired = -1;
            const bool ok = code->Correct(block, repaired);
            if (wrong <= t) {
                ASSERT_TRUE(ok) << trial;
                EXPECT_EQ(repaired, wrong) << trial;
                EXPECT_TRUE(std::equal(block, block + 255, good)) << trial;
            } else if (ok) {
                EXPECT_TRUE(code->IsCodeword(block)) << trial;
                EXPECT_LE(repaired, t) << trial;
                ++repairedBeyond;
            } else {
                EXPECT_TRUE(std::equal(block, block + 255, before)) << trial;
            }
        }
        // The 16-byte code rarely takes heavy damage for another codeword.
        if (t == 8) {
            EXPECT_LT(repairedBeyond, 10);
        }
    }
}

TEST(DwgReedSolomon, ADamagedFileReadsAsTheWholeOneAndWarnsOfWhatIsBeyondRepair)
{
    const Bytes file = FileBytes(kSamples + "line_2007.dwg");
    ASSERT_GT(file.size(), 0x480u) << "line_2007.dwg";
    DwgReader clean(std::make_shared<io::MemoryStream>(file, true));
    auto &header = dynamic_cast<DwgFileHeaderAC21 &>(clean.FileHeader());

    // Every protected block of the file gets as many wrong bytes as its code repairs: the file
    // header area, both maps and every data page.
    Bytes bad = file;
    // The first block of each run of several stays whole (all failing is read as no parity).
    auto damage = [&](int64_t at, size_t blocks, int wrong) {
        for (size_t i = blocks > 1 ? 1 : 0; i < blocks; ++i)
            for (int k = 0; k < wrong; ++k)
                bad[static_cast<size_t>(at) + i + blocks * static_cast<size_t>(k * 13 + 1)] ^= 0xA5;
    };
    damage(0x80, 3, 8);
    const auto &m = header.CompressedMetadata;
    damage(0x480 + static_cast<int64_t>(m.PagesMapOffset),
           (((m.PagesMapSizeCompressed + 7) & ~uint64_t(7)) * m.PagesMapCorrectionFactor + 238) / 239, 8);
    damage(0x480 + header.Records.at(static_cast<int32_t>(m.SectionsMapId)).Seeker,
           (((m.SectionsMapSizeCompressed + 7) & ~uint64_t(7)) * m.SectionsMapCorrectionFactor + 238) / 239, 8);
    std::vector<std::string> names;
    for (const auto &[name, descriptor] : header.Descriptors) {
        if (!descriptor.Encoding || *descriptor.Encoding != 4)
            continue;
        names.push_back(name);
        for (const auto &map : descriptor.LocalSections)
            damage(0x480 + header.Records.at(map.PageNumber).Seeker,
                   (((map.CompressedSize + 7) & ~uint64_t(7)) + 250) / 251, 2);
    }
    ASSERT_GE(names.size(), 5u);
    std::vector<std::string> notices;
    DwgReader repaired(std::make_shared<io::MemoryStream>(bad, true),
                       [&](const void *, const io::NotificationEventArgs &e) { notices.push_back(e.Message()); });
    for (const auto &name : names)
        EXPECT_EQ(repaired.GetSectionBuffer(name)->ToArray(), clean.GetSectionBuffer(name)->ToArray()) << name;
    EXPECT_TRUE(notices.empty()) << notices.front();

    // Nine wrong bytes in one block of the section map: a warning that names the map.
    Bytes worse = file;
    const size_t mapBlocks =
        (((m.SectionsMapSizeCompressed + 7) & ~uint64_t(7)) * m.SectionsMapCorrectionFactor + 238) / 239;
    const size_t mapAt = 0x480 + static_cast<size_t>(header.Records.at(static_cast<int32_t>(m.SectionsMapId)).Seeker);
    for (size_t k = 0; k < 9; ++k)
        worse[mapAt + 1 + mapBlocks * (k * 20 + 3)] ^= 0x3C;
    notices.clear();
    try {
        DwgReader damaged(std::make_shared<io::MemoryStream>(worse, true),
                          [&](const void *, const io::NotificationEventArgs &e) { notices.push_back(e.Message()); });
        damaged.FileHeader();
    } catch (const CadException &) {
    }
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices[0], "The DWG file is damaged: 1 protected block of the section map could not be repaired.");
}

// ---- streams inside other programs' files ---------------------------------------------------

TEST(DwgSampleStreams, R2007PagesDecompressToTheirSizesAndSectionsParse)
{
    const auto names = Samples("_2007.dwg");
    ASSERT_GE(names.size(), 7u);
    for (const auto &n : names) {
        const Bytes file = FileBytes(kSamples + n);
        DwgReader reader(std::make_shared<io::MemoryStream>(file, true));
        auto &header = dynamic_cast<DwgFileHeaderAC21 &>(reader.FileHeader());
        int compressedPages = 0;
        for (const auto &[name, descriptor] : header.Descriptors) {
            for (const auto &map : descriptor.LocalSections) {
                if (map.IsEmpty || map.CompressedSize == map.DecompressedSize)
                    continue;
                const auto &page = header.Records.at(map.PageNumber);
                Bytes bytes(file.begin() + page.Seeker + 0x480, file.begin() + page.Seeker + 0x480 + page.Size);
                if (descriptor.Encoding && *descriptor.Encoding == 4) {
                    const size_t blocks = (((map.CompressedSize + 7) & ~uint64_t(7)) + 250) / 251;
                    Bytes plain(blocks * 251);
                    DwgReader::ReedSolomonDecoding(bytes.data(), bytes.size(), plain.data(), plain.size(),
                                                   static_cast<int>(blocks), 251);
                    bytes = plain;
                }
                Bytes out(map.DecompressedSize);
                EXPECT_EQ(DwgLZ77AC21Decompressor::Decompress(bytes.data(), 0, map.CompressedSize, out.data(),
                                                              out.size()),
                          map.DecompressedSize)
                    << n << " " << name;
                ++compressedPages;
            }
        }
        EXPECT_GE(compressedPages, 8) << n;

        // The end sentinel right after the data (its size at 16) and the CRC.
        const Bytes head = reader.GetSectionBuffer(DwgSectionDefinition::Header)->ToArray();
        ASSERT_GE(head.size(), 40u) << n;
        const size_t size = uint32_t(head[16]) | uint32_t(head[17]) << 8 | uint32_t(head[18]) << 16;
        ASSERT_LE(20 + size + 2 + 16, head.size()) << n;
        EXPECT_EQ(Bytes(head.begin() + 20 + size + 2, head.begin() + 20 + size + 18), kHeaderEnd) << n;
        CheckSections(reader, n);
    }
}

TEST(DwgSampleStreams, R2010PagesDecompressToTheirSizesAndSectionsParse)
{
    const auto names = Samples("_2010.dwg");
    ASSERT_GE(names.size(), 7u);
    for (const auto &n : names) {
        const Bytes file = FileBytes(kSamples + n);
        DwgReader reader(std::make_shared<io::MemoryStream>(file, true));
        auto &header = dynamic_cast<DwgFileHeaderAC18 &>(reader.FileHeader());
        int compressedPages = 0;
        for (const auto &[name, descriptor] : header.Descriptors) {
            if (!descriptor.IsCompressed())
                continue;
            // Every page but the last is full, and each ends at its end mark and two zeros.
            for (size_t p = 0; p < descriptor.LocalSections.size(); ++p) {
                const auto &map = descriptor.LocalSections[p];
                ASSERT_FALSE(map.IsEmpty) << n << " " << name;
                // A page: a 32-byte masked header, then its compressed data.
                const Bytes data(file.begin() + map.Seeker + 32,
                                 file.begin() + map.Seeker + 32 + static_cast<int64_t>(map.CompressedSize));
                Bytes out;
                EXPECT_EQ(DwgLZ77AC18Decompressor::DecompressBytes(data.data(), data.size(), out,
                                                                   descriptor.DecompressedSize),
                          map.CompressedSize - 2)
                    << n << " " << name;
                if (p + 1 < descriptor.LocalSections.size()) {
                    EXPECT_EQ(out.size(), map.DecompressedSize) << n << " " << name;
                }
                ++compressedPages;
            }
        }
        EXPECT_GE(compressedPages, 5) << n;

        CheckSections(reader, n);
    }
}

namespace {

// A stream read only in turn, as a caller's own may be: the pages are then read in order before
// any is expanded.
class InTurnStream final : public io::MemoryStream {
public:
    explicit InTurnStream(Bytes bytes) : io::MemoryStream(std::move(bytes), false) {}
    bool ReadsAt() const override { return false; }
};

// The kinds and handles of the model space in order, or the failure of the read.
std::string Outline(std::shared_ptr<io::Stream> stream)
{
    try {
        DwgReader reader(std::move(stream));
        const auto doc = reader.Read();
        std::string out;
        for (const auto &entity : doc->ModelSpace()->Entities().Elements())
            out += entity->ObjectName() + ":" + std::to_string(entity->Handle()) + " ";
        return out;
    } catch (const std::exception &e) {
        return std::string("failed: ") + e.what();
    }
}

} // namespace

// The pages of files from 2004 on read the same from a stream read at offsets on several threads
// and from one read only in turn; a file cut short fails the same way through both.
TEST(DwgSampleStreams, PagesReadTheSameInTurnAsAtOffsets)
{
    std::vector<std::string> names;
    for (const char *suffix : {"_2004.dwg", "_2010.dwg", "_2018.dwg"})
        for (const auto &n : Samples(suffix)) names.push_back(n);
    ASSERT_GE(names.size(), 15u);
    // And a drawing whose objects take several megabytes, expanded on several threads.
    const fs::path large = fs::path(testing::TempDir()) / ("pages_large_" + std::to_string(getpid()) + ".dwg");
    {
        auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
        std::mt19937_64 random(5);
        std::uniform_real_distribution<double> c(-1e4, 1e4);
        for (int i = 0; i < 150000; ++i) {
            auto line = std::make_shared<entities::Line>();
            line->SetStartPoint({c(random), c(random), 0});
            line->SetEndPoint({c(random), c(random), 0});
            doc->ModelSpace()->Entities().Add(line);
        }
        DwgWriter::Write(large.string(), doc);
    }
    names.push_back(large.string());
    for (const auto &n : names) {
        SCOPED_TRACE(n);
        const Bytes file = FileBytes(n == large.string() ? n : kSamples + n);
        const std::string atOffsets = Outline(std::make_shared<io::MemoryStream>(file, false));
        EXPECT_EQ(atOffsets.rfind("failed", 0), std::string::npos) << atOffsets;
        EXPECT_EQ(Outline(std::make_shared<InTurnStream>(file)), atOffsets);
        const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(file.size() * 3 / 4));
        const std::string cutAtOffsets = Outline(std::make_shared<io::MemoryStream>(cut, false));
        EXPECT_EQ(cutAtOffsets.rfind("failed: The DWG file is damaged", 0), 0u) << cutAtOffsets;
        EXPECT_EQ(Outline(std::make_shared<InTurnStream>(cut)), cutAtOffsets);
    }
    fs::remove(large);
}
