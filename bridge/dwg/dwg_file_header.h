// The model of a DWG file's container: the file header of each version family, its section
// locator records (R13-R2000, and the pages of later versions) and section descriptors.
#pragma once

#include "document/acad_version.h"
#include "io/encoding.h"
#include "io/stream_io.h"
#include "io/stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::dwg {

class DwgSectionDescriptor;

// One section (R13-R2000) or one page (later versions): number, file address and length.
class DwgSectionLocatorRecord {
public:
    DwgSectionLocatorRecord() = default;
    explicit DwgSectionLocatorRecord(std::optional<int32_t> number) : Number(number) {}
    DwgSectionLocatorRecord(std::optional<int32_t> number, int64_t seeker, int64_t size)
        : Number(number), Seeker(seeker), Size(size) {}

    std::optional<int32_t> Number;
    int64_t Seeker = 0;
    int64_t Size = 0;
    // The section's bytes while writing.
    std::shared_ptr<io::MemoryStream> Stream;

    bool IsInTheRecord(int64_t position) const { return Seeker <= position && position < Seeker + Size; }
    std::string ToString() const;
};

// The header of every version: version, preview address, maintenance version and code page.
class DwgFileHeader {
public:
    virtual ~DwgFileHeader() = default;

    // The header class of the version's family; versions before R13 are not supported.
    static std::unique_ptr<DwgFileHeader> CreateFileHeader(document::ACadVersion version);

    document::ACadVersion AcadVersion = document::ACadVersion::Unknown;
    int64_t PreviewAddress = -1;
    int32_t AcadMaintenanceVersion = 0;
    io::CodePage DrawingCodePage = io::CodePage::Windows1252;

    virtual void AddSection(const std::string &name);
    virtual DwgSectionDescriptor &GetDescriptor(const std::string &name);

protected:
    explicit DwgFileHeader(document::ACadVersion version) : AcadVersion(version) {}
};

// R13 to R2000: the locator records by number.
class DwgFileHeaderAC15 : public DwgFileHeader {
public:
    explicit DwgFileHeaderAC15(document::ACadVersion version) : DwgFileHeader(version) {}

    static const io::Bytes &EndSentinel();

    std::map<int32_t, DwgSectionLocatorRecord> Records;
};

// One page of a section, or one system page.
class DwgLocalSectionMap {
public:
    DwgLocalSectionMap() = default;
    explicit DwgLocalSectionMap(int32_t sectionMap) : SectionMap(sectionMap) {}

    int32_t Compression = 2;
    bool IsEmpty = false;
    uint64_t Offset = 0;
    uint64_t CompressedSize = 0;
    int32_t PageNumber = 0;
    uint64_t DecompressedSize = 0;
    int64_t Seeker = 0;
    int64_t Size = 0;
    uint64_t Checksum = 0;
    uint64_t CRC = 0;
    int64_t PageSize = 0;
    uint32_t ODA = 0;
    int32_t SectionMap = 0;
};

// One named section of the R2004 and R2007 containers.
class DwgSectionDescriptor {
public:
    DwgSectionDescriptor() = default;
    explicit DwgSectionDescriptor(std::string name) : Name(std::move(name)) {}

    static constexpr int64_t kPageType = 0x4163043B;

    int64_t PageType = kPageType;
    std::string Name;
    uint64_t CompressedSize = 0;
    int32_t PageCount = 0;
    uint64_t DecompressedSize = 0x7400;
    int32_t CompressedCode() const { return compressedCode_; }
    // 1 stored, 2 compressed; anything else fails.
    void SetCompressedCode(int32_t code);
    bool IsCompressed() const { return compressedCode_ == 2; }
    int32_t SectionId = 0;
    int32_t Encrypted = 0;
    std::optional<uint64_t> HashCode;
    std::optional<uint64_t> Encoding;
    std::vector<DwgLocalSectionMap> LocalSections;

private:
    int32_t compressedCode_ = 2;
};

// R2004 and later: the pages by number and the sections by name.
class DwgFileHeaderAC18 : public DwgFileHeaderAC15 {
public:
    explicit DwgFileHeaderAC18(document::ACadVersion version) : DwgFileHeaderAC15(version) {}

    uint8_t DwgVersion = 0;
    uint8_t AppReleaseVersion = 0;
    int64_t SummaryInfoAddr = 0;
    int64_t SecurityType = 0;
    int64_t VbaProjectAddr = 0;
    int32_t RootTreeNodeGap = 0;
    uint32_t GapArraySize = 0;
    uint32_t CRCSeed = 0;
    int32_t LastPageId = 0;
    uint64_t LastSectionAddr = 0;
    uint64_t SecondHeaderAddr = 0;
    uint32_t GapAmount = 0;
    uint32_t SectionAmount = 0;
    uint32_t SectionPageMapId = 0;
    uint64_t PageMapAddress = 0;
    uint32_t SectionMapId = 0;
    uint32_t SectionArrayPageSize = 0;
    int32_t RigthGap = 0;
    int32_t LeftGap = 0;

    // The sections in the order they were added.
    std::vector<std::string> DescriptorOrder;
    std::map<std::string, DwgSectionDescriptor> Descriptors;

    void AddSection(const std::string &name) override;
    void AddSection(DwgSectionDescriptor descriptor);
    DwgSectionDescriptor &GetDescriptor(const std::string &name) override;
};

// The 34 numbers that locate the R2007 maps.
struct Dwg21CompressedMetadata {
    uint64_t HeaderSize = 0x70, FileSize = 0, PagesMapCrcCompressed = 0, PagesMapCorrectionFactor = 0,
             PagesMapCrcSeed = 0, Map2Offset = 0, Map2Id = 0, PagesMapOffset = 0, PagesMapId = 0, Header2offset = 0,
             PagesMapSizeCompressed = 0, PagesMapSizeUncompressed = 0, PagesAmount = 0, PagesMaxId = 0,
             Unknow0x20 = 0x20, Unknow0x40 = 0x40, PagesMapCrcUncompressed = 0, Unknown0xF800 = 0xF800, Unknown4 = 4,
             Unknown1 = 1, SectionsAmount = 0, SectionsMapCrcUncompressed = 0, SectionsMapSizeCompressed = 0,
             SectionsMap2Id = 0, SectionsMapId = 0, SectionsMapSizeUncompressed = 0, SectionsMapCrcCompressed = 0,
             SectionsMapCorrectionFactor = 0, SectionsMapCrcSeed = 0, StreamVersion = 0x60100, CrcSeed = 0,
             CrcSeedEncoded = 0, RandomSeed = 0, HeaderCRC64 = 0;

    // The fields in their stored order.
    uint64_t *Fields() { return &HeaderSize; }
    static constexpr int kFieldCount = 34;
};

// R2007.
class DwgFileHeaderAC21 : public DwgFileHeaderAC18 {
public:
    explicit DwgFileHeaderAC21(document::ACadVersion version) : DwgFileHeaderAC18(version) {}
    Dwg21CompressedMetadata CompressedMetadata;
};

} // namespace ostrel::dwg
