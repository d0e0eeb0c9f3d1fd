// The small sections of a DWG file: the summary information, the auxiliary header, the
// template, and the free-space, revision-history and file-dependency sections as written.
#pragma once

#include "document/cad_header.h"
#include "document/side_records.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_writer.h"

#include <cstdint>
#include <memory>

namespace ostrel::dwg {

// "AcDb:SummaryInfo" (R2004 and later).
class DwgSummaryInfoReader : public DwgSectionIO {
public:
    DwgSummaryInfoReader(document::ACadVersion version, IDwgStreamReader &reader);

    std::string SectionName() const override { return DwgSectionDefinition::SummaryInfo; }
    // A new summary, filled as far as the section could be read.
    std::shared_ptr<document::CadSummaryInfo> Read();

private:
    std::string readText();

    IDwgStreamReader &_reader;
};

class DwgSummaryInfoWriter : public DwgSectionIO {
public:
    // Texts go as Windows-1252 before R2007, as UTF-16 from it on.
    DwgSummaryInfoWriter(document::ACadVersion version, std::shared_ptr<io::Stream> stream);

    std::string SectionName() const override { return DwgSectionDefinition::SummaryInfo; }
    void Write(const document::CadSummaryInfo &summary);

private:
    std::unique_ptr<DwgStreamWriterBase> _writer;
};

// "AcDb:AuxHeader": version numbers, dates and the handle seed.
class DwgAuxHeaderReader : public DwgSectionIO {
public:
    DwgAuxHeaderReader(document::ACadVersion version, IDwgStreamReader &reader);

    std::string SectionName() const override { return DwgSectionDefinition::AuxHeader; }
    // Reads every field; nothing is kept.
    void Read();

private:
    IDwgStreamReader &_sreader;
};

class DwgAuxHeaderWriter : public DwgSectionIO {
public:
    DwgAuxHeaderWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                       const document::CadHeader &header);

    std::string SectionName() const override { return DwgSectionDefinition::AuxHeader; }
    void Write();

private:
    const document::CadHeader &_header;
    std::shared_ptr<io::Stream> _stream;
    std::unique_ptr<DwgStreamWriterBase> _writer;
};

// "AcDb:ObjFreeSpace" as written: 53 bytes naming the number of objects and the update date.
void WriteObjFreeSpace(io::Stream &stream, const document::CadHeader &header, uint32_t objectCount);
// "AcDb:Template" as written: no description, then the measurement value.
void WriteTemplate(io::Stream &stream, const document::CadHeader &header);
// Reads the measurement of a template section into the header; short sections are ignored.
void ReadTemplate(io::Stream &section, document::CadHeader &header, bool unicodeDescription = false);
// "AcDb:RevHistory" (three zero words) and "AcDb:FileDepList" (two zero words).
void WriteRevHistory(io::Stream &stream);
void WriteFileDepList(io::Stream &stream);

} // namespace ostrel::dwg
