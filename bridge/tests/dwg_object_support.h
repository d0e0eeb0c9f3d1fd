// Documents through an in-memory objects section and its map: written by the object writer and
// read back by the object reader into a new document through the builder.
#pragma once

#include "document/cad_document.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "io/encoding.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::dwg_test {

struct ObjectsSection {
    std::shared_ptr<io::MemoryStream> Stream = std::make_shared<io::MemoryStream>();
    std::map<uint64_t, int64_t> Map;
    std::vector<std::string> Notes;
};

inline void Collect(io::NotificationEventHandler &event, std::vector<std::string> &notes)
{
    event.Add([&notes](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
}

// The objects section of the document written in the version (the document's header takes it).
inline ObjectsSection WriteObjectsSection(document::CadDocument &document, document::ACadVersion version)
{
    ObjectsSection section;
    document.Header()->SetVersion(version);
    dwg::DwgObjectWriter writer(section.Stream, document, io::TextEncoding::Windows1252());
    Collect(writer.OnNotification, section.Notes);
    writer.Write();
    section.Map = writer.Map();
    return section;
}

// The handles a header would start the read from: the control objects and the root dictionary.
inline std::deque<uint64_t> StartHandles(const document::CadDocument &document)
{
    std::deque<uint64_t> handles;
    auto add = [&](const auto &p) {
        if (p) handles.push_back(p->Handle());
    };
    add(document.BlockRecords());
    add(document.Layers());
    add(document.TextStyles());
    add(document.LineTypes());
    add(document.Views());
    add(document.UCSs());
    add(document.VPorts());
    add(document.AppIds());
    add(document.DimensionStyles());
    add(document.VEntityControl());
    add(document.RootDictionary());
    return handles;
}

// Reads the section from the handles into a new document and builds it.
inline std::shared_ptr<document::CadDocument> ReadObjectsSection(const ObjectsSection &section,
                                                                document::ACadVersion version,
                                                                std::deque<uint64_t> start,
                                                                std::vector<std::string> *notes = nullptr,
                                                                bool failsafe = false,
                                                                std::optional<uint64_t> modelSpace = std::nullopt,
                                                                std::optional<uint64_t> paperSpace = std::nullopt)
{
    auto document = std::make_shared<document::CadDocument>(false);
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = failsafe;
    dwg::DwgDocumentBuilder builder(version, *document, configuration);
    std::vector<std::string> ignored;
    std::vector<std::string> &sink = notes ? *notes : ignored;
    Collect(builder.OnNotification, sink);
    builder.HeaderHandles->SetHandle("MODEL_SPACE", modelSpace);
    builder.HeaderHandles->SetHandle("PAPER_SPACE", paperSpace);
    auto bytes = std::make_shared<io::MemoryStream>(section.Stream->ToArray());
    std::shared_ptr<dwg::IDwgStreamReader> reader =
        dwg::DwgStreamReaderBase::GetStreamHandler(version, bytes, io::TextEncoding::Windows1252());
    dwg::DwgObjectReader objects(version, builder, reader, std::move(start), section.Map, document->Classes());
    Collect(objects.OnNotification, sink);
    objects.Read();
    builder.BuildDocument();
    return document;
}

// Both: the document written in the version and read back from its control objects.
inline std::shared_ptr<document::CadDocument> RoundTripObjects(document::CadDocument &source,
                                                              document::ACadVersion version,
                                                              std::vector<std::string> *notes = nullptr,
                                                              bool failsafe = false)
{
    if (version < document::ACadVersion::AC1018 && !source.VEntityControl())
        source.SetVEntityControl(document::ViewportEntityControl::Create(source));
    ObjectsSection section = WriteObjectsSection(source, version);
    if (notes) notes->insert(notes->end(), section.Notes.begin(), section.Notes.end());
    std::optional<uint64_t> model, paper;
    if (auto m = source.ModelSpace()) model = m->Handle();
    if (auto p = source.PaperSpace()) paper = p->Handle();
    return ReadObjectsSection(section, version, StartHandles(source), notes, failsafe, model, paper);
}

} // namespace ostrel::dwg_test
