// The reader's static entry points, with and without a configuration and a handler, from a path
// and from a stream, read what an instance reads: the configuration is applied, the handler
// hears the read's notices and a stream is closed after the read.
#include "document/cad_document.h"
#include "document/block_record.h"
#include "document/side_records.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"
#include "exports/conversion_core.h"
#include "io/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace ostrel;
using document::ACadVersion;
namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path dir = fs::path(testing::TempDir()) / ("dwg_reader_entry_" + std::to_string(getpid()));
    Scratch()
    {
        // A directory left by an earlier process with the same id is cleared first, so a test
        // never finds old files.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    // Only joins the path; the file comes into being when a writer opens it.
    std::string operator/(const std::string &name) const { return (dir / name).string(); }
};

// The single line and the title are what the overload test below counts and compares, so a change
// here must be made there as well.
std::shared_ptr<document::CadDocument> Drawing(ACadVersion version)
{
    auto doc = std::make_shared<document::CadDocument>(version);
    doc->ModelSpace()->Entities().Add(std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 2, 0}));
    auto summary = std::make_shared<document::CadSummaryInfo>();
    summary->Title = "Entry points";
    doc->SetSummaryInfo(summary);
    return doc;
}

std::shared_ptr<io::FileStream> Open(const std::string &path)
{
    return std::make_shared<io::FileStream>(path, io::FileMode::Open, io::FileAccess::Read);
}

} // namespace

TEST(DwgReaderEntry, StaticReadsFromPathAndStreamKeepTheDataStorage)
{
    const Scratch dir;
    // A minimal ACIS text with its end marker, which gives the solid data that can be compared
    // byte for byte after the read.
    const std::string sat = "700 0 1 0\nbody $-1 -1 $-1 $1 $-1 $-1 #\nEnd-of-ACIS-data\n";
    for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1027}) {
        SCOPED_TRACE(dwg::VersionName(version));
        auto doc = std::make_shared<document::CadDocument>(version);
        auto solid = std::make_shared<entities::Solid3D>();
        solid->SetAcisData(std::vector<uint8_t>(sat.begin(), sat.end()));
        doc->ModelSpace()->Entities().Add(solid);
        doc->ModelSpace()->Entities().Add(std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 2, 0}));
        const std::string path = dir / (dwg::VersionName(version) + ".dwg");
        dwg::DwgWriter::Write(path, doc);

        dwg::DwgReaderConfiguration strict;
        // With Failsafe off this read is the strict one; the three others use the defaults, and
        // all four must give the same document.
        strict.Failsafe = false;
        // The empty braces pass an empty handler, so this overload is also called with nobody
        // listening.
        const auto fromPath = dwg::DwgReader::Read(path, strict, {});
        const auto plain = dwg::DwgReader::Read(path);
        const auto fromStream = dwg::DwgReader::Read(Open(path));
        const auto converted = exports::Exports::Read(path);
        for (const auto &read : {fromPath, plain, fromStream, converted}) {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->Header()->Version(), version);
            EXPECT_EQ(read->ModelSpace()->Entities().Count(), 2u);
            // The solid is looked up by the handle it had in the source document, so the handle
            // too must survive the write and the read.
            auto readSolid = read->GetCadObject<entities::Solid3D>(solid->Handle());
            ASSERT_TRUE(readSolid);
            ASSERT_TRUE(readSolid->AcisData());
            EXPECT_EQ(*readSolid->AcisData(), *solid->AcisData());
            // The section of an R2013 file reaches the document; an R2000 file has none.
            EXPECT_EQ(read->DataStorage() != nullptr, version == ACadVersion::AC1027);
        }
    }
}

// Each overload family: the configuration given (no summary read) or a new one (the summary
// read), the handler given hearing the damaged sentinel, and the stream closed afterwards.
TEST(DwgReaderEntry, EveryOverloadAppliesItsConfigurationAndHandler)
{
    const Scratch dir;
    const std::string r2004 = dir / "summary.dwg";
    dwg::DwgWriter::Write(r2004, Drawing(ACadVersion::AC1018));
    // An R2000 file whose header section starts with a damaged sentinel: read with a warning.
    const std::string damaged = dir / "sentinel.dwg";
    dwg::DwgWriter::Write(damaged, Drawing(ACadVersion::AC1015));
    {
        // Opening with both in and out, and without trunc, keeps the file's content, so one byte
        // can be replaced in place.
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        // istreambuf_iterator takes the bytes straight from the buffer and sets no end-of-file
        // state on the stream, so the seekp below still works.
        std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        // None of the 16 bytes is zero, so the literal is not cut short when it becomes a string,
        // and the zero written over its first byte, 0xCF, is a real change.
        const std::string sentinel = "\xCF\x7B\x1F\x23\xFD\xDE\x38\xA9\x5F\x7C\x68\xB8\x4E\x6D\x33\x5F";
        const size_t at = bytes.find(sentinel);
        ASSERT_NE(at, std::string::npos);
        f.seekp(static_cast<std::streamoff>(at));
        f.put('\0');
    }
    dwg::DwgReaderConfiguration noSummary;
    noSummary.ReadSummaryInfo = false;
    enum Form { PathConfigured, Path, StreamConfigured, Stream };
    for (Form form : {PathConfigured, Path, StreamConfigured, Stream}) {
        SCOPED_TRACE(form);
        const bool configured = form == PathConfigured || form == StreamConfigured;
        const bool stream = form == StreamConfigured || form == Stream;
        std::vector<std::string> heard;
        // Only warnings are kept, so notices of other types cannot upset the check below that the
        // intact file gives none.
        auto handler = [&](const void *, const io::NotificationEventArgs &n) {
            if (n.GetNotificationType() == io::NotificationType::Warning) heard.push_back(n.Message());
        };
        // The stream forms ignore the path and the path forms ignore the file, so the caller gives
        // both and leaves the file null for a path.
        auto read = [&](const std::string &path, std::shared_ptr<io::FileStream> file) {
            if (stream)
                return configured ? dwg::DwgReader::Read(file, noSummary, handler) : dwg::DwgReader::Read(file, handler);
            return configured ? dwg::DwgReader::Read(path, noSummary, handler) : dwg::DwgReader::Read(path, handler);
        };
        // The test keeps its own shared pointer to the stream, which is how it can still ask
        // afterwards whether the reader closed it.
        std::shared_ptr<io::FileStream> file = stream ? Open(r2004) : nullptr;
        const auto summary = read(r2004, file);
        ASSERT_TRUE(summary->SummaryInfo());
        // With the summary switched off the document still has a summary object, but its title is
        // empty.
        EXPECT_EQ(summary->SummaryInfo()->Title, configured ? "" : "Entry points");
        if (stream) {
            EXPECT_FALSE(file->CanRead());
        }
        // The message is evaluated only when the check fails, so front() is never called on an
        // empty list.
        EXPECT_TRUE(heard.empty()) << heard.front();

        // The first read closed its stream, so the second file needs a new one. The list is not
        // cleared, but the check above has just shown it to be empty.
        file = stream ? Open(damaged) : nullptr;
        const auto warned = read(damaged, file);
        EXPECT_EQ(warned->ModelSpace()->Entities().Count(), 1u);
        // Other warnings may stand beside this one; on failure the message shows how many were
        // heard.
        EXPECT_NE(std::find(heard.begin(), heard.end(), "Invalid section sentinel found in AcDb:Header"), heard.end())
            << heard.size();
        if (stream) {
            EXPECT_FALSE(file->CanRead());
        }
    }
}
