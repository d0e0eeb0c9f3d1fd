// The preview section: the 37-byte empty preview, a preview with an image written and read
// back, and the entry rules of the reader.
#include "document/cad_document.h"
#include "dwg/dwg_preview_section.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using document::PreviewType;
using io::Bytes;

namespace {

document::DwgPreview ReadPreview(const Bytes &bytes)
{
    // The section is read by an AC1018 stream reader whichever version wrote it; the tests below
    // pass in sections written for AC1015 and AC1032 too.
    auto r = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018, std::make_shared<io::MemoryStream>(bytes));
    return DwgPreviewReader(ACadVersion::AC1018, *r, 0).Read();
}

} // namespace

TEST(DwgPreviewSection, EmptyAndWithImage)
{
    auto empty = std::make_shared<io::MemoryStream>();
    DwgPreviewWriter(ACadVersion::AC1015, empty).Write();
    const Bytes e = empty->ToArray();
    // 37 bytes are the 16-byte start sentinel, a 4-byte size, a 1-byte entry count and the 16-byte
    // end sentinel.
    ASSERT_EQ(e.size(), 37u);
    // The size field holds 1 because it covers the count byte even when the count is 0.
    EXPECT_EQ(Bytes(e.begin() + 16, e.begin() + 21), (Bytes{1, 0, 0, 0, 0}));
    const auto none = ReadPreview(e);
    EXPECT_EQ(none.Code, PreviewType::Unknown);
    EXPECT_TRUE(none.RawHeader.empty() && none.RawImage.empty());

    const document::DwgPreview preview(PreviewType::Png, Bytes(80, 0x11), Bytes(1500, 0x89));
    auto stream = std::make_shared<io::MemoryStream>();
    DwgPreviewWriter(ACadVersion::AC1032, stream).Write(preview, 0x1000);
    const Bytes b = stream->ToArray();
    // The 18 bytes are two 9-byte entries, each a code byte, a 4-byte address and a 4-byte size;
    // the total is 1635. The first entry starts at byte 21, so its address starts at byte 22.
    EXPECT_EQ(b.size(), 16u + 4 + 1 + 18 + 80 + 1500 + 16);
    // The header block's address: the page start, its 32-byte header and the 39 bytes before it.
    EXPECT_EQ(b[22] | b[23] << 8, 0x1000 + 22 + 49);
    EXPECT_EQ(DwgPreviewWriter::PageSizeFor(static_cast<int64_t>(b.size())), 2048);
    // A section of exactly 1024 bytes already takes the next page size, so 1024 is not a plain
    // round-up boundary.
    EXPECT_EQ(DwgPreviewWriter::PageSizeFor(1024), 2048);
    const auto read = ReadPreview(b);
    EXPECT_EQ(read.Code, PreviewType::Png);
    EXPECT_EQ(read.RawHeader, preview.RawHeader);
    EXPECT_EQ(read.RawImage, preview.RawImage);
}

TEST(DwgPreviewSection, ReaderKeepsTheLastHeaderAndTheFirstImage)
{
    Bytes b = DwgSectionDefinition::StartSentinel(DwgSectionDefinition::Preview);
    // The size field is left 0 and only the count, 4, is real, so the read below must not depend
    // on the size.
    b.insert(b.end(), {0, 0, 0, 0, 4});
    const std::pair<uint8_t, uint8_t> entries[] = {{1, 2}, {2, 3}, {1, 1}, {6, 2}};
    // The addresses are all 0, so the blocks can only be found by walking them in entry order,
    // each as long as its entry says.
    for (auto [code, size] : entries)
        b.insert(b.end(), {code, 0, 0, 0, 0, size, 0, 0, 0});
    // Cut by the sizes 2, 3, 1 and 2 these are A1 A2 (header), B1 B2 B3 (code 2), C1 (header
    // again) and D1 D2 (code 6). The second header replaces the first, while the code 6 image does
    // not replace the code 2 one.
    b.insert(b.end(), {0xA1, 0xA2, 0xB1, 0xB2, 0xB3, 0xC1, 0xD1, 0xD2});
    const Bytes &end = DwgSectionDefinition::EndSentinel(DwgSectionDefinition::Preview);
    b.insert(b.end(), end.begin(), end.end());
    const auto p = ReadPreview(b);
    EXPECT_EQ(p.Code, PreviewType::Bmp);
    EXPECT_EQ(p.RawHeader, (Bytes{0xC1}));
    EXPECT_EQ(p.RawImage, (Bytes{0xB1, 0xB2, 0xB3}));
}

TEST(DwgPreviewSection, R14AndR2000FilesPointAtTheirImage)
{
    // The file header names the section; its two entries name the file offsets of the header
    // block and the image.
    const document::DwgPreview preview(PreviewType::Bmp, Bytes(80, 0x11), Bytes(1500, 0x89));
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1015}) {
        SCOPED_TRACE(VersionName(v));
        auto doc = std::make_shared<document::CadDocument>(v);
        auto stream = std::make_shared<io::MemoryStream>();
        DwgWriter writer(stream, doc);
        writer.Preview = preview;
        writer.Write();
        const Bytes file = stream->ToArray();
        // at() throws on an offset beyond the file, so a wrong address fails the test instead of
        // reading outside the buffer.
        auto le32 = [&](size_t at) {
            return size_t(file.at(at)) | size_t(file.at(at + 1)) << 8 | size_t(file.at(at + 2)) << 16 |
                   size_t(file.at(at + 3)) << 24;
        };
        const size_t section = le32(0x0D);
        ASSERT_EQ(file.at(section + 20), 2);
        // The first entry's code is at section + 21, so its address is at + 22 and its size at +
        // 26; the second entry is 9 bytes further on, at + 31 and + 35.
        const size_t header = le32(section + 22), image = le32(section + 31);
        EXPECT_EQ(header, section + 39);
        EXPECT_EQ(le32(section + 26), 80u);
        EXPECT_EQ(le32(section + 35), 1500u);
        EXPECT_EQ(Bytes(file.begin() + header, file.begin() + header + 80), preview.RawHeader);
        EXPECT_EQ(Bytes(file.begin() + image, file.begin() + image + 1500), preview.RawImage);
        DwgReader reader(std::make_shared<io::MemoryStream>(file));
        const auto back = reader.ReadPreview();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->RawImage, preview.RawImage);
    }
}
