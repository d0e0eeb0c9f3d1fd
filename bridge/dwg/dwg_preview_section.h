// The preview section "AcDb:Preview": a header block and one image between two sentinels.
#pragma once

#include "document/side_records.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_writer.h"

#include <memory>

namespace ostrel::dwg {

class DwgPreviewReader : public DwgSectionIO {
public:
    DwgPreviewReader(document::ACadVersion version, IDwgStreamReader &reader, int64_t previewAddress);

    std::string SectionName() const override { return DwgSectionDefinition::Preview; }
    document::DwgPreview Read();

private:
    io::Bytes _startSentinel;
    io::Bytes _endSentinel;
    IDwgStreamReader &_reader;
    [[maybe_unused]] int64_t _previewAddress; // the reader comes placed at it
};

class DwgPreviewWriter : public DwgSectionIO {
public:
    DwgPreviewWriter(document::ACadVersion version, std::shared_ptr<io::Stream> stream);

    std::string SectionName() const override { return DwgSectionDefinition::Preview; }
    // The empty preview.
    void Write();
    // A preview whose section page starts at startPosition of the file (R2004 and later), or
    // whose section starts there (before R2004: 0 while the section's place is not known).
    void Write(const document::DwgPreview &preview, int64_t startPosition);
    // Before R2004: adds the section's file offset to the data addresses of a written image
    // preview, once the file header writer has placed the section.
    static void AddPreviewAddress(io::Stream &section, int64_t address);
    // The page size that keeps a section of that length in one page.
    static int32_t PageSizeFor(int64_t length) { return static_cast<int32_t>(length / 1024 * 1024 + 1024); }

private:
    std::unique_ptr<DwgStreamWriterBase> _swriter;
    io::Bytes _startSentinel;
    io::Bytes _endSentinel;
};

} // namespace ostrel::dwg
