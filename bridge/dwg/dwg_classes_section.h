// The classes section "AcDb:Classes": the class records of object types from 500 up, framed
// by sentinels, size and CRC; from R2007 on the texts are a string stream of their own.
#pragma once

#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "dwg/dwg_file_header.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_writer.h"

#include <memory>

namespace ostrel::dwg {

class DwgClassesReader : public DwgSectionIO {
public:
    DwgClassesReader(document::ACadVersion version, std::shared_ptr<DwgStreamReaderBase> reader,
                     const DwgFileHeader &fileHeader, document::DxfClassCollection &classes);

    std::string SectionName() const override { return DwgSectionDefinition::Classes; }
    void Read();

private:
    document::DxfClassCollection &_classes;
    const DwgFileHeader &_fileHeader;
    std::shared_ptr<DwgStreamReaderBase> _sectionReader;
};

class DwgClassesWriter : public DwgSectionIO {
public:
    DwgClassesWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document,
                     std::shared_ptr<const io::Encoding> encoding);

    std::string SectionName() const override { return DwgSectionDefinition::Classes; }
    // Writes the section at the output stream's position.
    void Write();

private:
    std::shared_ptr<io::Stream> _stream;
    std::shared_ptr<document::CadDocument> _document;
    std::shared_ptr<io::MemoryStream> _sectionStream;
    std::unique_ptr<DwgStreamWriterBase> _startWriter;
    std::unique_ptr<IDwgStreamWriter> _writer;
};

// Whether a header or classes section carries the high RL of its size.
bool HasSizeHigh(document::ACadVersion version, int maintenanceVersion);

} // namespace ostrel::dwg
