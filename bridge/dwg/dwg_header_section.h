// The header variables section "AcDb:Header": the system variables as one bit-coded record
// between sentinels, with its size and CRC; from R2007 on texts and handles have streams of
// their own.
#pragma once

#include "document/cad_document.h"
#include "dwg/dwg_header_handles.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_writer.h"

#include <memory>

namespace ostrel::dwg {

class DwgHeaderReader : public DwgSectionIO {
public:
    // The reader stands at the section's first byte; the header's version becomes the version.
    DwgHeaderReader(document::ACadVersion version, std::shared_ptr<DwgStreamReaderBase> reader,
                    document::CadHeader &header);

    std::string SectionName() const override { return DwgSectionDefinition::Header; }
    // Reads the section into the header; the handles go to the collection, which the caller
    // holds also when reading fails.
    void Read(int maintenanceVersion, std::shared_ptr<DwgHeaderHandlesCollection> &handles);

private:
    std::shared_ptr<DwgStreamReaderBase> _mainReader;
    std::shared_ptr<IDwgStreamReader> _reader;
    document::CadHeader &_header;
};

class DwgHeaderWriter : public DwgSectionIO {
public:
    DwgHeaderWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document,
                    std::shared_ptr<const io::Encoding> encoding);

    std::string SectionName() const override { return DwgSectionDefinition::Header; }
    // Writes the whole section at the output stream's position.
    void Write();

private:
    std::shared_ptr<io::Stream> _stream;
    std::shared_ptr<io::MemoryStream> _msmain;
    std::unique_ptr<DwgStreamWriterBase> _startWriter;
    std::unique_ptr<IDwgStreamWriter> _writer;
    std::shared_ptr<document::CadDocument> _document;
    std::shared_ptr<document::CadHeader> _header;
    std::shared_ptr<const io::Encoding> _encoding;
};

} // namespace ostrel::dwg
