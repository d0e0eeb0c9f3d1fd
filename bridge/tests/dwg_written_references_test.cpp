// Every handle the DWG objects section refers to is a record of the section: an object of a
// written kind that nothing queues (registered with the document, in no dictionary) gets no
// record, so references to it are written null instead of dangling.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/cad_dictionary.h"
#include "dwg_object_support.h"
#include "entities/line.h"

namespace {

using namespace ostrel;
using document::ACadVersion;

struct Drawing {
    document::CadDocument doc;
    std::shared_ptr<entities::Line> line = std::make_shared<entities::Line>(math::XYZ(0, 0, 0), math::XYZ(1, 1, 0));
    std::shared_ptr<document::XRecord> kept = std::make_shared<document::XRecord>("KEPT");
    std::shared_ptr<document::XRecord> loose = std::make_shared<document::XRecord>("LOOSE");

    explicit Drawing(bool withLoose)
    {
        doc.ModelSpace()->Entities().Add(line);
        std::static_pointer_cast<document::CadDictionary>(doc.RootDictionary())->Add(kept);
        line->AddReactor(kept);
        if (withLoose) {
            // In the document but in no dictionary: no pass of the writer reaches it.
            doc.AddCadObject(loose);
            line->AddReactor(loose);
        }
    }
};

struct ReadBack {
    std::vector<std::string> notes;       // the writer's
    std::vector<uint64_t> unresolved;     // referred to without a record
    std::shared_ptr<document::CadDocument> doc;
};

ReadBack WriteAndRead(document::CadDocument &source, ACadVersion version)
{
    if (version < ACadVersion::AC1018 && !source.VEntityControl())
        source.SetVEntityControl(document::ViewportEntityControl::Create(source));
    const dwg_test::ObjectsSection section = dwg_test::WriteObjectsSection(source, version);
    ReadBack out;
    out.notes = section.Notes;
    out.doc = std::make_shared<document::CadDocument>(false);
    out.doc->SetHeader(std::make_shared<document::CadHeader>(*out.doc));
    out.doc->Header()->SetVersion(version);
    for (const auto &c : source.Classes().Items()) out.doc->Classes().AddOrUpdate(std::make_shared<document::DxfClass>(*c));
    dwg::DwgDocumentBuilder builder(version, *out.doc, {});
    builder.HeaderHandles->SetHandle("MODEL_SPACE", source.ModelSpace()->Handle());
    builder.HeaderHandles->SetHandle("PAPER_SPACE", source.PaperSpace()->Handle());
    dwg::DwgObjectReader reader(version, builder,
                                dwg::DwgStreamReaderBase::GetStreamHandler(
                                    version, std::make_shared<io::MemoryStream>(section.Stream->ToArray()),
                                    io::TextEncoding::Windows1252()),
                                dwg_test::StartHandles(source), section.Map, out.doc->Classes());
    reader.Read();
    builder.BuildDocument();
    out.unresolved = reader.UnresolvedHandles();
    return out;
}

} // namespace

TEST(DwgWrittenReferences, ObjectNothingQueuesIsReferredToAsNull)
{
    for (const ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(version));
        Drawing with(true), without(false);
        ASSERT_NE(with.loose->Handle(), 0u);
        const ReadBack back = WriteAndRead(with.doc, version);
        EXPECT_EQ(back.unresolved, std::vector<uint64_t>{});
        // Reported as a drawing without the loose object is, once each.
        std::vector<std::string> notes = back.notes, plain = WriteAndRead(without.doc, version).notes;
        std::sort(notes.begin(), notes.end());
        std::sort(plain.begin(), plain.end());
        EXPECT_EQ(notes, plain);

        std::shared_ptr<entities::Line> line;
        ASSERT_TRUE(back.doc->TryGetCadObject(with.line->Handle(), line));
        std::vector<uint64_t> reactors;
        for (const auto &r : line->Reactors())
            if (r) reactors.push_back(r->Handle());
        EXPECT_EQ(reactors, std::vector<uint64_t>{with.kept->Handle()});
    }
}
