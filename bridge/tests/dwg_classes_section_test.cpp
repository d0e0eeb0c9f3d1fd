// The classes section written and read back for every version, with its framing: preamble,
// size-high field, CRC, sentinels and the R2004+ padding.
#include "dwg/crc.h"
#include "dwg/dwg_classes_section.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using io::Bytes;
using D = DwgSectionDefinition;

namespace {

const ACadVersion kVersions[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015,
                                 ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                 ACadVersion::AC1027, ACadVersion::AC1032};

// Builds a document whose class records differ by index, so that swapped or skipped fields show
// up: odd records carry item class id 0x1F2, even ones 0x1F3, the proxy flags run 0, 3, 6 and the
// instance counts 0, 10, 20. The zombie mark is set on record 2 alone, so a count of at least 3 is
// needed to cover it.
std::shared_ptr<document::CadDocument> DocumentWithClasses(ACadVersion v, int16_t maintenance, int count)
{
    auto doc = std::make_shared<document::CadDocument>(false);
    auto header = std::make_shared<document::CadHeader>(v);
    header->SetMaintenanceVersion(maintenance);
    doc->SetHeader(header);
    for (int i = 0; i < count; ++i) {
        auto c = std::make_shared<document::DxfClass>();
        c->ClassNumber = static_cast<int16_t>(500 + i);
        c->DxfName = "KV_CLASS_" + std::to_string(i);
        c->CppClassName = "AcDbKv" + std::to_string(i);
        // The two escaped bytes are the UTF-8 form of é. That letter also exists in Windows-1252,
        // the code page both helpers use, so the name can come back unchanged from versions that
        // store text in a code page.
        c->ApplicationName = i % 2 ? "ObjectDBX Classes" : "Kv \xC3\xA9";
        c->SetItemClassId(i % 2 ? 0x1F2 : 0x1F3);
        c->SetProxyFlags(static_cast<document::ProxyFlags>(i * 3));
        c->InstanceCount = i * 10;
        c->WasZombie = i == 2;
        c->DwgVersion = ACadVersion::AC1015;
        c->MaintenanceVersion = 7;
        doc->Classes().Add(c);
    }
    return doc;
}

Bytes WriteClasses(const std::shared_ptr<document::CadDocument> &doc)
{
    auto out = std::make_shared<io::MemoryStream>();
    DwgClassesWriter(out, doc, io::TextEncoding::Windows1252()).Write();
    return out->ToArray();
}

// The maintenance version must match the one the bytes were written with, because it decides
// whether a size-high field is expected. Pass warnings to collect the reader's notifications; with
// null they are dropped.
std::vector<std::shared_ptr<document::DxfClass>> ReadClasses(ACadVersion v, int maintenance, const Bytes &bytes,
                                                             std::vector<std::string> *warnings = nullptr)
{
    auto header = DwgFileHeader::CreateFileHeader(v);
    header->AcadMaintenanceVersion = maintenance;
    auto doc = std::make_shared<document::CadDocument>(false);
    auto reader = DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(bytes),
                                                        io::TextEncoding::Windows1252());
    DwgClassesReader r(v, std::move(reader), *header, doc->Classes());
    if (warnings)
        r.OnNotification.Add([&](const void *, const io::NotificationEventArgs &e) { warnings->push_back(e.Message()); });
    r.Read();
    return doc->Classes().Items();
}

} // namespace

TEST(DwgClassesSection, RoundTripForEveryVersion)
{
    for (ACadVersion v : kVersions) {
        for (int count : {0, 3}) {
            SCOPED_TRACE(VersionName(v) + " with " + std::to_string(count));
            auto doc = DocumentWithClasses(v, 4, count);
            const Bytes bytes = WriteClasses(doc);
            const auto read = ReadClasses(v, 4, bytes);
            const auto written = doc->Classes().Items();
            ASSERT_EQ(read.size(), written.size());
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(read[i]->ClassNumber, written[i]->ClassNumber);
                EXPECT_EQ(read[i]->DxfName, written[i]->DxfName);
                EXPECT_EQ(read[i]->CppClassName, written[i]->CppClassName);
                EXPECT_EQ(read[i]->ApplicationName, written[i]->ApplicationName);
                EXPECT_EQ(read[i]->IsAnEntity(), written[i]->ItemClassId() == 0x1F2);
                EXPECT_EQ(read[i]->GetProxyFlags(), written[i]->GetProxyFlags());
                EXPECT_EQ(read[i]->WasZombie, written[i]->WasZombie);
                const bool r2004 = v >= ACadVersion::AC1018;
                // Before R2004 the records hold neither the instance count nor the maintenance
                // version, so both come back as 0 even though 10, 20 and 7 were set.
                EXPECT_EQ(read[i]->InstanceCount, r2004 ? written[i]->InstanceCount : 0);
                EXPECT_EQ(read[i]->MaintenanceVersion, r2004 ? 7 : 0);
            }
            // Frame: sentinels, CRC over the size fields and data, 8 zero bytes from R2004.
            const auto &start = DwgSectionDefinition::StartSentinel(D::Classes);
            const auto &end = DwgSectionDefinition::EndSentinel(D::Classes);
            ASSERT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
            // The size is a little-endian 32-bit value right behind the 16-byte start sentinel.
            // The top byte is widened before the shift so that it can't reach the sign bit of an
            // int.
            const size_t size = bytes[16] | bytes[17] << 8 | bytes[18] << 16 | size_t(bytes[19]) << 24;
            const bool high = v == ACadVersion::AC1024 || v == ACadVersion::AC1027 || v == ACadVersion::AC1032;
            // The size counts the data only. With a size of 100 and the size-high field present
            // the CRC sits at 16 + 4 + 4 + 100 = 124, and it covers the 108 bytes from offset 16
            // on, so the sentinel is left out of it.
            const size_t crcAt = 16 + 4 + (high ? 4 : 0) + size;
            const uint16_t crc = static_cast<uint16_t>(bytes[crcAt] | bytes[crcAt + 1] << 8);
            EXPECT_EQ(crc, CRC::ApplyCrc8(0xC0C1, bytes.data() + 16, crcAt - 16));
            EXPECT_TRUE(std::equal(end.begin(), end.end(), bytes.begin() + static_cast<ptrdiff_t>(crcAt + 2)));
            EXPECT_EQ(bytes.size(), crcAt + 2 + 16 + (v >= ACadVersion::AC1018 ? 8 : 0));
            if (v >= ACadVersion::AC1018) {
                EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), Bytes(8, 0));
            }
        }
    }
}

TEST(DwgClassesSection, PreambleSizeHighAndDuplicates)
{
    // R2004: BS max class number (502: code 00, 16 bits), RC 0, RC 0, B 1 open the data.
    {
        const Bytes b = WriteClasses(DocumentWithClasses(ACadVersion::AC1018, 0, 3));
        auto r = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018, std::make_shared<io::MemoryStream>(b));
        // Offset 20 is the 16-byte sentinel plus the 4-byte size; AC1018 has no size-high field,
        // so the data begins there.
        r->SetPosition(20);
        EXPECT_EQ(r->ReadBitShort(), 502);
        EXPECT_EQ(r->ReadByte(), 0);
        EXPECT_EQ(r->ReadByte(), 0);
        EXPECT_TRUE(r->ReadBit());
        // R2000: the first record follows the size at once.
        const Bytes old = WriteClasses(DocumentWithClasses(ACadVersion::AC1015, 0, 3));
        auto r0 = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015, std::make_shared<io::MemoryStream>(old));
        r0->SetPosition(20);
        EXPECT_EQ(r0->ReadBitShort(), 500);
    }
    // The size high RL: AC1024 only from maintenance 4, always for AC1032, never for AC1018.
    const std::tuple<ACadVersion, int16_t, bool> highs[] = {
        {ACadVersion::AC1018, 9, false}, {ACadVersion::AC1024, 3, false}, {ACadVersion::AC1024, 4, true},
        {ACadVersion::AC1032, 0, true},
    };
    for (const auto &[v, maintenance, high] : highs) {
        const Bytes b = WriteClasses(DocumentWithClasses(v, maintenance, 1));
        // Two bytes of the size are enough here, since a single class record takes far less than
        // 65,536 bytes.
        const size_t size = b[16] | b[17] << 8;
        EXPECT_EQ(b.size(), 16 + 4 + (high ? 4u : 0u) + size + 2 + 16 + 8) << VersionName(v) << " " << maintenance;
        EXPECT_EQ(ReadClasses(v, maintenance, b).size(), 1u);
    }
    // Two records of one DXF name: the first stays; a wrong sentinel warns once.
    auto doc = DocumentWithClasses(ACadVersion::AC1015, 0, 2);
    // The records are shared, so renaming one after Add changes what the writer sees.
    doc->Classes().Items()[1]->DxfName = "KV_CLASS_0";
    Bytes b = WriteClasses(doc);
    // Byte 3 lies inside the start sentinel, ahead of the size and the range of the CRC, so only
    // the sentinel check is upset and the records still decode. The exact list of warnings below
    // also shows that the dropped duplicate is silent.
    b[3] ^= 0xFF;
    std::vector<std::string> warnings;
    const auto read = ReadClasses(ACadVersion::AC1015, 0, b, &warnings);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->ClassNumber, 500);
    EXPECT_EQ(warnings, std::vector<std::string>{"Invalid section sentinel found in AcDb:Classes"});
}
