// What the library's DWG object benchmarks share: a document's objects section written by the
// object writer and read back into a new document.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "document/cad_document.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "io/encoding.h"
#include "ostrel_peak_memory.h"

namespace ostrel_bench {

struct Section {
    std::vector<uint8_t> Bytes;
    std::map<uint64_t, int64_t> Map;
};

// The document's objects section in the version (the document's header takes the version).
inline Section writeSection(ostrel::document::CadDocument &doc, ostrel::document::ACadVersion version)
{
    using namespace ostrel;
    doc.Header()->SetVersion(version);
    if (version < document::ACadVersion::AC1018 && !doc.VEntityControl())
        doc.SetVEntityControl(document::ViewportEntityControl::Create(doc));
    auto stream = std::make_shared<io::MemoryStream>();
    dwg::DwgObjectWriter writer(stream, doc, io::TextEncoding::Windows1252());
    writer.Write();
    return {stream->ToArray(), writer.Map()};
}

// The section read from the source's control objects (and root dictionary, when asked) into a new
// document with a header and, when asked, the source's classes; built.
inline std::shared_ptr<ostrel::document::CadDocument> readSection(const Section &s,
                                                                  const ostrel::document::CadDocument &source,
                                                                  ostrel::document::ACadVersion version,
                                                                  bool withClassesAndRoot)
{
    using namespace ostrel;
    auto doc = std::make_shared<document::CadDocument>(false);
    auto header = std::make_shared<document::CadHeader>(version);
    header->SetDocument(doc.get());
    doc->SetHeader(header);
    if (withClassesAndRoot)
        for (const auto &c : source.Classes().Items())
            doc->Classes().AddOrUpdate(std::make_shared<document::DxfClass>(*c));
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = false;
    dwg::DwgDocumentBuilder builder(version, *doc, configuration);
    builder.HeaderHandles->SetHandle("MODEL_SPACE", source.ModelSpace()->Handle());
    builder.HeaderHandles->SetHandle("PAPER_SPACE", source.PaperSpace()->Handle());
    std::deque<uint64_t> start{source.BlockRecords()->Handle(), source.Layers()->Handle(),
                               source.LineTypes()->Handle(),    source.TextStyles()->Handle(),
                               source.AppIds()->Handle(),       source.DimensionStyles()->Handle(),
                               source.VPorts()->Handle(),       source.Views()->Handle(),
                               source.UCSs()->Handle()};
    if (withClassesAndRoot)
        if (auto root = source.RootDictionary()) start.push_back(root->Handle());
    auto section = std::make_shared<io::MemoryStream>(s.Bytes);
    dwg::DwgObjectReader reader(
        version, builder, dwg::DwgStreamReaderBase::GetStreamHandler(version, section, io::TextEncoding::Windows1252()),
        start, s.Map, doc->Classes());
    reader.Read();
    builder.BuildDocument();
    return doc;
}

}  // namespace ostrel_bench
