// The record tests' objects section: a document's records written into an in-memory section
// (with records of the test's own making after them, where a test needs some), read back whole
// into a new document, or framed one record at a time by a reader over the section.
#pragma once

#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_object_support.h"
#include "io/encoding.h"
#include "io/stream.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::dwg_test {

struct Section {
    std::vector<uint8_t> bytes;
    std::map<uint64_t, int64_t> map;
    std::vector<std::string> notes;
};

// How a section is written: the writer's flags, and whether an R13 or R14 document without a
// viewport entity control gets one first.
struct SectionOptions {
    bool writeXRecords = true;
    bool dynamicBlocks = false;
    bool viewportControl = true;
};

// The document's objects section in the version, written by a W (the object writer or a test's
// subclass of it); `more` writes further records after the section's own.
template <class W = dwg::DwgObjectWriter>
Section WriteSection(document::CadDocument &doc, document::ACadVersion version, const SectionOptions &options = {},
                     const std::function<void(W &)> &more = {})
{
    if (options.viewportControl && version < document::ACadVersion::AC1018 && !doc.VEntityControl())
        doc.SetVEntityControl(document::ViewportEntityControl::Create(doc));
    doc.UpdateDxfClasses(false);
    doc.Header()->SetVersion(version);
    auto stream = std::make_shared<io::MemoryStream>();
    W writer(stream, doc, io::TextEncoding::Windows1252(), options.writeXRecords, true, false, options.dynamicBlocks);
    Section s;
    Collect(writer.OnNotification, s.notes);
    writer.Write();
    if (more) more(writer);
    s.map = writer.Map();
    s.bytes = stream->ToArray();
    return s;
}

// The section read back into a new document that knows the source's classes.
inline std::shared_ptr<document::CadDocument> ReadSection(const Section &section, const document::CadDocument &source,
                                                         document::ACadVersion version,
                                                         std::vector<std::string> *notes = nullptr)
{
    auto doc = std::make_shared<document::CadDocument>(false);
    doc->SetHeader(std::make_shared<document::CadHeader>(*doc));
    doc->Header()->SetVersion(version);
    for (const auto &c : source.Classes().Items()) doc->Classes().AddOrUpdate(std::make_shared<document::DxfClass>(*c));
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = false;
    dwg::DwgDocumentBuilder builder(version, *doc, configuration);
    std::vector<std::string> ignored;
    Collect(builder.OnNotification, notes ? *notes : ignored);
    builder.HeaderHandles->SetHandle("MODEL_SPACE", source.ModelSpace()->Handle());
    builder.HeaderHandles->SetHandle("PAPER_SPACE", source.PaperSpace()->Handle());
    std::shared_ptr<dwg::IDwgStreamReader> reader = dwg::DwgStreamReaderBase::GetStreamHandler(
        version, std::make_shared<io::MemoryStream>(section.bytes), io::TextEncoding::Windows1252());
    dwg::DwgObjectReader objects(version, builder, reader, StartHandles(source), section.map, doc->Classes());
    Collect(objects.OnNotification, notes ? *notes : ignored);
    objects.Read();
    builder.BuildDocument();
    return doc;
}

// An object reader over records written in memory; tests derive from it to frame one record
// (through its map) and read its fields.
class SectionProbe : public dwg::DwgObjectReader {
public:
    SectionProbe(document::ACadVersion version, dwg::DwgDocumentBuilder &builder, const std::vector<uint8_t> &bytes,
                 const std::map<uint64_t, int64_t> &map, const document::DxfClassCollection &classes,
                 std::deque<uint64_t> start = {})
        : DwgObjectReader(version, builder,
                          dwg::DwgStreamReaderBase::GetStreamHandler(version, std::make_shared<io::MemoryStream>(bytes),
                                                                     io::TextEncoding::Windows1252()),
                          std::move(start), map, classes)
    {
    }
    SectionProbe(document::ACadVersion version, dwg::DwgDocumentBuilder &builder, const Section &section,
                 const document::DxfClassCollection &classes)
        : SectionProbe(version, builder, section.bytes, section.map, classes)
    {
    }
};

} // namespace ostrel::dwg_test
