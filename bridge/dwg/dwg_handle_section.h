// The object map section "AcDb:Handles": pages of delta-coded (handle, position) entries,
// each with a big-endian size and CRC, closed by an empty page.
#pragma once

#include "dwg/dwg_section_io.h"

#include <cstdint>
#include <map>
#include <memory>

namespace ostrel::dwg {

class DwgHandleReader : public DwgSectionIO {
public:
    DwgHandleReader(document::ACadVersion version, IDwgStreamReader &reader);

    std::string SectionName() const override { return DwgSectionDefinition::Handles; }
    // The map from handle to position, as the file gives it.
    std::map<uint64_t, int64_t> Read();

private:
    IDwgStreamReader &_sreader;
};

class DwgHandleWriter : public DwgSectionIO {
public:
    // A page's size field never passes this.
    static constexpr int64_t kMaxPageSize = 2032;

    // The map is read by Write and must outlive the writer.
    DwgHandleWriter(document::ACadVersion version, std::shared_ptr<io::MemoryStream> stream,
                    const std::map<uint64_t, int64_t> &handleMap);

    std::string SectionName() const override { return DwgSectionDefinition::Handles; }
    // Writes the section at the stream's position, every position plus sectionOffset.
    void Write(int32_t sectionOffset);

private:
    std::shared_ptr<io::MemoryStream> _stream;
    const std::map<uint64_t, int64_t> &_handleMap;
};

} // namespace ostrel::dwg
