// Whole DWG files of the two versions the library reads but does not write, made from a
// document with the library's own section writers: R13 (an R14 file of R13 records) and R2007
// (the sections in the test container).
#pragma once

#include "document/cad_document.h"
#include "dwg/dwg_classes_section.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_header_section.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_small_sections.h"
#include "dwg/dwg_writer.h"
#include "dwg_ac21_test_container.h"
#include "io/encoding.h"
#include "io/stream.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace dwg_test {

// An R14 file whose objects are R13 records: tagged AC1012, it is a whole R13 file (the two
// versions share the container and, but for four trailing words, the header variables).
class R13Writer : public ostrel::dwg::DwgWriter {
public:
    using DwgWriter::DwgWriter;

protected:
    void writeObjects(std::shared_ptr<ostrel::io::MemoryStream> stream, ostrel::dwg::DwgHandleMap &map) override
    {
        document_->Header()->SetVersion(ostrel::document::ACadVersion::AC1012);
        ostrel::dwg::DwgObjectWriter writer(std::move(stream), *document_, ostrel::io::TextEncoding::Windows1252(), true,
                                            true, false, configuration_.WriteDynamicBlockData);
        writer.Write();
        map = writer.Map();
        document_->Header()->SetVersion(ostrel::document::ACadVersion::AC1014);
    }
};

inline ostrel::io::Bytes WriteR13(const std::shared_ptr<ostrel::document::CadDocument> &doc, bool dynamicBlocks = false)
{
    doc->Header()->SetVersion(ostrel::document::ACadVersion::AC1014);
    auto out = std::make_shared<ostrel::io::MemoryStream>();
    R13Writer writer(out, doc);
    writer.Configuration().CloseStream = false;
    writer.Configuration().WriteDynamicBlockData = dynamicBlocks;
    writer.Write();
    ostrel::io::Bytes bytes = out->ToArray();
    bytes[5] = '2';
    doc->Header()->SetVersion(ostrel::document::ACadVersion::AC1012);
    return bytes;
}

// An R2007 file of our section writers in the test container (the library writes no R2007).
inline ostrel::io::Bytes WriteR2007(const std::shared_ptr<ostrel::document::CadDocument> &doc, bool dynamicBlocks = false)
{
    using namespace ostrel;
    using D = dwg::DwgSectionDefinition;
    doc->Header()->SetVersion(document::ACadVersion::AC1021);
    doc->UpdateDxfClasses(false);
    const auto enc = io::TextEncoding::Windows1252();
    auto bytesOf = [](const std::function<void(std::shared_ptr<io::MemoryStream>)> &write) {
        auto s = std::make_shared<io::MemoryStream>();
        write(s);
        return s->ToArray();
    };
    std::map<uint64_t, int64_t> map;
    const io::Bytes objects = bytesOf([&](auto s) {
        dwg::DwgObjectWriter writer(s, *doc, enc, true, true, false, dynamicBlocks);
        writer.Write();
        map = writer.Map();
    });
    std::vector<AC21Section> sections = {
        {D::Header, bytesOf([&](auto s) { dwg::DwgHeaderWriter(s, doc, enc).Write(); })},
        {D::Classes, bytesOf([&](auto s) { dwg::DwgClassesWriter(s, doc, enc).Write(); })},
        {D::SummaryInfo,
         bytesOf([&](auto s) { dwg::DwgSummaryInfoWriter(document::ACadVersion::AC1021, s).Write(*doc->SummaryInfo()); }),
         false},
        {D::Handles, bytesOf([&](auto s) { dwg::DwgHandleWriter(document::ACadVersion::AC1021, s, map).Write(0); })},
        {D::AcDbObjects, objects},
    };
    return MakeAC21Container(sections);
}

} // namespace dwg_test
