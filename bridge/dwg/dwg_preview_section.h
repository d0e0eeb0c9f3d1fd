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
    // A preview whose section page starts at startPosition of the file.
    void Write(const document::DwgPreview &preview, int64_t startPosition);
    // The page size that keeps a section of that length in one page.
    static int32_t PageSizeFor(int64_t length) { return static_cast<int32_t>(length / 1024 * 1024 + 1024); }

private:
    std::unique_ptr<DwgStreamWriterBase> _swriter;
    io::Bytes _startSentinel;
    io::Bytes _endSentinel;
};

} // namespace ostrel::dwg
