// The object map section: exact bytes of small maps, paging, offsets and the reader's
// warnings, checked by writing and reading back.
#include "dwg/crc.h"
#include "dwg/dwg_handle_section.h"

#include <gtest/gtest.h>

#include <random>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using io::Bytes;

namespace {

Bytes WriteMap(const std::map<uint64_t, int64_t> &map, int32_t offset = 0)
{
    auto stream = std::make_shared<io::MemoryStream>();
    DwgHandleWriter(ACadVersion::AC1015, stream, map).Write(offset);
    return stream->ToArray();
}

std::map<uint64_t, int64_t> ReadMap(const Bytes &bytes, std::vector<std::string> *warnings = nullptr)
{
    auto r = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015, std::make_shared<io::MemoryStream>(bytes));
    DwgHandleReader reader(ACadVersion::AC1015, *r);
    if (warnings)
        reader.OnNotification.Add(
            [&](const void *, const io::NotificationEventArgs &e) { warnings->push_back(e.Message()); });
    return reader.Read();
}

Bytes Page(Bytes content)
{
    const uint16_t crc = CRC::ApplyCrc8(0xC0C1, content);
    content.push_back(static_cast<uint8_t>(crc >> 8));
    content.push_back(static_cast<uint8_t>(crc));
    return content;
}

} // namespace

TEST(DwgHandleSection, ExactBytes)
{
    const Bytes empty = WriteMap({});
    EXPECT_EQ(empty, (Bytes{0x00, 0x02, 0x01, 0xD0, 0x00, 0x02, 0x01, 0xD0}));
    EXPECT_TRUE(ReadMap(empty).empty());

    Bytes expected = Page({0x00, 0x07, 0x01, 0xE4, 0x00, 0x01, 0x4A});
    const Bytes closing = Page({0x00, 0x02});
    expected.insert(expected.end(), closing.begin(), closing.end());
    const std::map<uint64_t, int64_t> two = {{1, 100}, {2, 90}};
    const Bytes written = WriteMap(two);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 9), (Bytes{0x00, 0x07, 0x01, 0xE4, 0x00, 0x01, 0x4A, 0x2C, 0x4B}));
    EXPECT_EQ(ReadMap(written), two);
}

TEST(DwgHandleSection, PagesOffsetsAndLargeMaps)
{
    std::mt19937_64 rng(124);
    std::map<uint64_t, int64_t> map;
    uint64_t h = 0;
    for (int i = 0; i < 5000; ++i) {
        h += 1 + rng() % (i % 100 == 0 ? 100000 : 3);
        map[h] = static_cast<int64_t>(rng() % 0x7FFFFFF);
    }
    const Bytes bytes = WriteMap(map, 1000);
    std::map<uint64_t, int64_t> expected;
    for (const auto &[k, v] : map)
        expected[k] = v + 1000;
    EXPECT_EQ(ReadMap(bytes), expected);
    // Every page's size field is at most 2032 and its CRC covers the size and entries.
    size_t at = 0, pages = 0;
    for (;;) {
        const size_t size = size_t(bytes[at]) << 8 | bytes[at + 1];
        ASSERT_LE(size, 2032u);
        const uint16_t crc = static_cast<uint16_t>(bytes[at + size] << 8 | bytes[at + size + 1]);
        EXPECT_EQ(crc, CRC::ApplyCrc8(0xC0C1, bytes.data() + at, size));
        at += size + 2;
        ++pages;
        if (size == 2)
            break;
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_GT(pages, 10u);
}

TEST(DwgHandleSection, ReaderWarningsAndRepeats)
{
    // A zero handle offset is skipped with a warning; a repeated handle keeps its later position.
    Bytes page = Page({0x00, 0x08, 0x05, 0x0A, 0x00, 0x01, 0x01, 0x0C});
    Bytes second = Page({0x00, 0x04, 0x05, 0x14});
    Bytes closing = Page({0x00, 0x02});
    Bytes all = page;
    all.insert(all.end(), second.begin(), second.end());
    all.insert(all.end(), closing.begin(), closing.end());
    std::vector<std::string> warnings;
    const auto map = ReadMap(all, &warnings);
    EXPECT_EQ(map, (std::map<uint64_t, int64_t>{{5, 20}, {6, 23}}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Negative offset: 0 for the handle: 5");
    // Cut short anywhere before the closing page's CRC (which is not read), inside a number or
    // a page's size or CRC: the read fails.
    for (size_t cut = 0; cut + 2 < all.size(); ++cut)
        EXPECT_THROW(ReadMap(Bytes(all.begin(), all.begin() + cut)), CadException) << cut;
    // A number whose bytes all say more follows runs to the end and fails the same way.
    Bytes endless = {0x00, 0x08, 0x85, 0x8A, 0x80, 0x81, 0x81, 0x8C};
    EXPECT_THROW(ReadMap(endless), CadException);
}

// The map as the object reader looks it up: entries out of order are put in order, the last of
// a repeated handle wins, an absent handle is not found.
TEST(DwgHandleSection, OffsetsInAnyOrderAreFound)
{
    HandleOffsets offsets;
    for (const auto &[handle, position] : std::vector<std::pair<uint64_t, int64_t>>{
             {9, 90}, {3, 30}, {7, 70}, {3, 31}, {12, 120}, {1, 10}})
        offsets.Add(handle, position);
    offsets.Finish();
    EXPECT_EQ(offsets.ToMap(), (std::map<uint64_t, int64_t>{{1, 10}, {3, 31}, {7, 70}, {9, 90}, {12, 120}}));
    EXPECT_EQ(offsets.at(3), 31);
    EXPECT_EQ(offsets.at(12), 120);
    for (uint64_t absent : {0u, 2u, 8u, 13u}) EXPECT_EQ(offsets.Find(absent), nullptr) << absent;
    EXPECT_THROW(offsets.at(2), std::out_of_range);
}

// A map read from a stream that holds more than the section, as an older file's reader reads
// the file itself: bytes before and after it, and a map longer than the reader takes at once.
TEST(DwgHandleSection, LargeMapInsideALongerStream)
{
    std::map<uint64_t, int64_t> map;
    for (uint64_t h = 1; h <= 300000; ++h)
        map[h * 2] = static_cast<int64_t>(h * 37);
    const Bytes section = WriteMap(map);
    ASSERT_GT(section.size(), size_t(1) << 19);
    Bytes all(100, 0xAB);
    all.insert(all.end(), section.begin(), section.end());
    all.insert(all.end(), 1000, 0xCD);
    auto r = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015, std::make_shared<io::MemoryStream>(all));
    r->SetPosition(100);
    DwgHandleReader reader(ACadVersion::AC1015, *r);
    EXPECT_EQ(reader.Read(), map);
    // The closing page's CRC is left unread.
    EXPECT_EQ(r->Position(), int64_t(100 + section.size() - 2));
}
