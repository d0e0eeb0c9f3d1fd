// The pages of a section compressed while it is written: the same bytes and checksums as the
// finished section's pages compressed at once, however the section grows and is fed.
#include "dwg/crc.h"
#include "dwg/dwg_file_header_writer.h"
#include "io/stream.h"

#include <gtest/gtest.h>

#include <random>

using namespace ostrel;
using namespace ostrel::dwg;

namespace {

constexpr int32_t kPage = 0x7400;

std::vector<uint8_t> SectionBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(size);
    // Records of a few repeated shapes with varying numbers, as an objects section holds.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i % 61 < 40 ? (i % 61) * 3 : rng() % 7);
    return bytes;
}

// The pages as the file header writer makes them of the finished bytes, one by one.
std::vector<DwgCompressedPage> OneByOne(const std::vector<uint8_t> &bytes)
{
    std::vector<DwgCompressedPage> pages;
    DwgLZ77AC18Compressor compressor;
    for (size_t at = 0; at < bytes.size(); at += kPage) {
        std::vector<uint8_t> page(bytes.begin() + static_cast<ptrdiff_t>(at),
                                  bytes.begin() + static_cast<ptrdiff_t>(std::min(bytes.size(), at + kPage)));
        if (std::all_of(page.begin(), page.end(), [](uint8_t b) { return b == 0; }) && page.size() < size_t(kPage))
            break;
        page.resize(kPage, 0);
        DwgCompressedPage p;
        compressor.CompressBytes(page.data(), page.size(), p.Bytes);
        p.Checksum = DwgCheckSumCalculator::Calculate(0, p.Bytes.data(), 0, p.Bytes.size());
        pages.push_back(std::move(p));
    }
    return pages;
}

void ExpectSamePages(const std::vector<DwgCompressedPage> &got, const std::vector<DwgCompressedPage> &want,
                     const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Bytes, want[i].Bytes) << what << " page " << i;
        EXPECT_EQ(got[i].Checksum, want[i].Checksum) << what << " page " << i;
    }
}

} // namespace

// A growable stream written in runs of many sizes, fed after each run and told before it, on
// several threads or none: the stream moves its bytes as it grows while pages are read from it.
TEST(DwgPagePipeline, PagesOfAGrowingSectionMatchTheFinishedOnes)
{
    struct Case {
        size_t size;
        size_t threads;
        size_t reserve;
    };
    const Case cases[] = {
        {0, 4, 0},                        // nothing written
        {kPage - 1, 4, 0},                // a part page only
        {size_t(kPage) * 3, 4, 0},        // whole pages only
        {size_t(kPage) * 40 + 999, 4, 0}, // a long section with a part page
        {size_t(kPage) * 40 + 999, 0, 0}, // the same without threads
        {size_t(kPage) * 25 + 5, 8, size_t(kPage) * 4}, // reserved short of the end
    };
    for (const Case &c : cases) {
        const std::string what = "size " + std::to_string(c.size) + ", " + std::to_string(c.threads) + " threads";
        const std::vector<uint8_t> bytes = SectionBytes(c.size, static_cast<uint32_t>(c.size));
        io::MemoryStream section;
        if (c.reserve)
            section.Reserve(c.reserve);
        DwgPagePipeline pipeline(kPage, c.threads);
        std::mt19937 rng(3);
        for (size_t at = 0; at < bytes.size();) {
            const size_t n = std::min(bytes.size() - at, size_t(1) + rng() % (rng() % 4 == 0 ? 90000 : 300));
            pipeline.BeforeWrite(section, n);
            section.Write(bytes.data() + at, n);
            pipeline.Feed(section);
            at += n;
        }
        ASSERT_EQ(section.ToArray(), bytes) << what;
        ExpectSamePages(pipeline.Finish(section.Data(), bytes.size()), OneByOne(bytes), what);
        // Sections of few pages are left to the writer to compress one by one.
        const auto atOnce = DwgFileHeaderWriterAC18::CompressPages(bytes.data(), bytes.size(), kPage);
        if (c.size >= size_t(kPage) * 8)
            ExpectSamePages(atOnce, OneByOne(bytes), what + " at once");
        else
            EXPECT_TRUE(atOnce.empty()) << what;
    }
}

// Pages taken before the section was changed under them are compressed again from the finished
// bytes; a section written again from its start after a reset gives the new bytes' pages.
TEST(DwgPagePipeline, ChangedAndRewrittenSectionsGiveTheFinishedPages)
{
    const std::vector<uint8_t> first = SectionBytes(size_t(kPage) * 12 + 77, 1);
    std::vector<uint8_t> changed = first;
    changed[size_t(kPage) * 2 + 5] ^= 0xFF;
    changed[size_t(kPage) * 9] ^= 0x01;
    {
        // Without threads the pages taken are copies, so the stream may be changed after.
        io::MemoryStream section;
        DwgPagePipeline pipeline(kPage, 0);
        section.Write(first.data(), first.size());
        pipeline.Feed(section);
        section.SetPosition(0);
        section.Write(changed.data(), changed.size());
        ExpectSamePages(pipeline.Finish(section.Data(), changed.size()), OneByOne(changed), "changed");
    }
    {
        io::MemoryStream section;
        DwgPagePipeline pipeline(kPage, 4);
        for (size_t at = 0; at < first.size(); at += 5000) {
            const size_t n = std::min<size_t>(5000, first.size() - at);
            pipeline.BeforeWrite(section, n);
            section.Write(first.data() + at, n);
            pipeline.Feed(section);
        }
        pipeline.Reset();
        section.SetLength(0);
        section.SetPosition(0);
        const std::vector<uint8_t> second = SectionBytes(size_t(kPage) * 7 + 3, 2);
        for (size_t at = 0; at < second.size(); at += 7000) {
            const size_t n = std::min<size_t>(7000, second.size() - at);
            pipeline.BeforeWrite(section, n);
            section.Write(second.data() + at, n);
            pipeline.Feed(section);
        }
        ExpectSamePages(pipeline.Finish(section.Data(), second.size()), OneByOne(second), "rewritten");
    }
}
