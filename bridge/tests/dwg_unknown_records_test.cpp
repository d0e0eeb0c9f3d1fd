// Records of classes the library does not model, in DWG files written by other programs: kept
// as read and written back to files of the same object layout, where the outside reader still
// reads the whole drawing and our reader finds the same records; left out with a notice from
// files of another layout.
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/cad_header.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_writer.h"
#include "io/stream.h"
#include "outside_reader_support.h"
#include "shared_samples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <algorithm>
#include <unistd.h>

using namespace ostrel;
using document::ACadVersion;
namespace fs = std::filesystem;

namespace {

const std::string kSamples = ostrel_test::SharedFolder("dwg-samples");
const std::string kUnknownNotice = " has been read as an UnknownNonGraphicalObject";

struct Reading {
    std::shared_ptr<document::CadDocument> Document;
    // Per class name, the unknown records read.
    std::map<std::string, int> Unknown;
};

Reading Read(const io::Bytes &file, bool keep = true)
{
    auto stream = std::make_shared<io::MemoryStream>(io::Bytes(file));
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = false;
    configuration.KeepUnknownEntities = keep;
    configuration.KeepUnknownNonGraphicalObjects = keep;
    Reading r;
    r.Document = dwg::DwgReader::Read(stream, configuration, [&](const void *, const io::NotificationEventArgs &n) {
        const std::string &m = n.Message();
        const std::string prefix = "Unlisted object with DXF name ";
        if (m.rfind(prefix, 0) == 0 && m.size() > kUnknownNotice.size() &&
            m.compare(m.size() - kUnknownNotice.size(), kUnknownNotice.size(), kUnknownNotice) == 0)
            r.Unknown[m.substr(prefix.size(), m.size() - prefix.size() - kUnknownNotice.size())]++;
    });
    return r;
}

Reading ReadFile(const std::string &path, bool keep = true)
{
    std::ifstream f(path, std::ios::binary);
    io::Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return Read(bytes, keep);
}

void Save(const fs::path &path, const io::Bytes &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

io::Bytes Write(const std::shared_ptr<document::CadDocument> &doc, ACadVersion version,
                std::vector<std::string> &notes)
{
    doc->Header()->SetVersion(version);
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, doc);
    writer.Configuration().CloseStream = false;
    writer.OnNotification.Add([&](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
    writer.Write();
    return out->ToArray();
}

// The registered unknown records by handle: class name and the record's own bits.
std::map<uint64_t, std::string> RawRecords(const document::CadDocument &doc)
{
    std::map<uint64_t, std::string> out;
    for (const auto &o : doc.Objects()) {
        auto *u = dynamic_cast<const document::UnknownNonGraphicalObject *>(o.get());
        if (!u) continue;
        std::string text = u->ObjectName();
        if (const auto &raw = u->RawRecord) {
            text.append(" data ").append(std::to_string(raw->Data.Count)).append(":");
            text.append(raw->Data.Bytes.begin(), raw->Data.Bytes.end());
            text.append(" text ").append(std::to_string(raw->Text.Count));
            for (const auto &ref : raw->References) text.append(" ").append(std::to_string(ref.Handle));
        }
        out[u->Handle()] = text;
    }
    return out;
}

// The outside reader's verdict (OK, PARTIAL: it gave up after the model space, or FAILED) and
// its model-space listing, sorted.
struct Outside {
    std::string Status;
    std::vector<std::string> Model;
};

Outside OutsideRead(const std::string &path)
{
    const std::string out =
        outside_test::Shell("LIBDXFRW_WEB_DIR='" + outside_test::OutsideReaderPackage() + "' node '" +
                            OSTREL_SOURCE_DIR + "/bridge/tests/tools/dwg_outside_model.mjs' '" + path + "'");
    Outside o;
    std::istringstream lines(out);
    std::string line;
    if (!std::getline(lines, line) || line.rfind("FILE ", 0) != 0 || !std::getline(lines, o.Status))
        return {"node with @mlightcad/libdxfrw-web: " + out, {}};
    o.Status = o.Status.substr(0, o.Status.find(' '));
    while (std::getline(lines, line)) o.Model.push_back(line);
    std::sort(o.Model.begin(), o.Model.end());
    return o;
}

} // namespace

TEST(DwgUnknownRecords, WrittenBackToFilesOfTheSameLayout)
{
    struct Case {
        const char *Name;
        ACadVersion Target;
    };
    const Case cases[] = {
        {"line_R14.dwg", ACadVersion::AC1014},
        {"line_2000.dwg", ACadVersion::AC1015},
        {"polyline2d_line_2000.dwg", ACadVersion::AC1015},
        {"line_2004.dwg", ACadVersion::AC1018},
        {"line_2010.dwg", ACadVersion::AC1024},
        {"line_2013.dwg", ACadVersion::AC1032},
        {"line_2018.dwg", ACadVersion::AC1032},
        // Associative networks: unknown records owned by unknown records, which refer to entities.
        {"mechanical_example-imperial.dwg", ACadVersion::AC1024},
        {"mechanical_example-imperial.dwg", ACadVersion::AC1032},
    };
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_unknown_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int readInFull = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + dwg::VersionName(c.Target));
        const std::string source = kSamples + c.Name;
        Reading first = ReadFile(source);
        ASSERT_FALSE(first.Unknown.empty());
        const auto records = RawRecords(*first.Document);
        std::vector<std::string> notes;
        const io::Bytes bytes = Write(first.Document, c.Target, notes);
        for (const auto &n : notes)
            EXPECT_EQ(n.find("UnknownNonGraphicalObject"), std::string::npos) << n;

        Reading again = Read(bytes);
        EXPECT_EQ(again.Unknown, first.Unknown);
        EXPECT_EQ(RawRecords(*again.Document), records);

        // The outside reader reads the drawing with the records as it reads it without them.
        const fs::path kept = dir / "kept.dwg", dropped = dir / "dropped.dwg";
        Save(kept, bytes);
        std::vector<std::string> ignored;
        Save(dropped, Write(ReadFile(source, false).Document, c.Target, ignored));
        const Outside withRecords = OutsideRead(kept.string());
        const Outside without = OutsideRead(dropped.string());
        ASSERT_TRUE(withRecords.Status == "OK" || withRecords.Status == "PARTIAL") << withRecords.Status;
        EXPECT_EQ(withRecords.Status, without.Status);
        EXPECT_EQ(withRecords.Model, without.Model);
        readInFull += withRecords.Status == "OK";
        // It lists the other program's model space as ours.
        const Outside theirs = OutsideRead(source);
        if (theirs.Status == "OK" || theirs.Status == "PARTIAL") {
            EXPECT_EQ(withRecords.Model, theirs.Model);
        }
    }
    EXPECT_GE(readInFull, 2);
    fs::remove_all(dir);
}

TEST(DwgUnknownRecords, LeftOutWithANoticeFromFilesOfAnotherLayout)
{
    const struct {
        const char *Name;
        ACadVersion Target;
    } cases[] = {
        {"line_2010.dwg", ACadVersion::AC1018},
        {"line_2004.dwg", ACadVersion::AC1015},
        {"line_2000.dwg", ACadVersion::AC1032},
        {"mtext_2000.dwg", ACadVersion::AC1014},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + dwg::VersionName(c.Target));
        Reading first = ReadFile(kSamples + c.Name);
        ASSERT_FALSE(first.Unknown.empty());
        std::vector<std::string> notes;
        const io::Bytes bytes = Write(first.Document, c.Target, notes);
        std::map<std::string, int> leftOut;
        for (const auto &[name, count] : first.Unknown)
            for (const auto &n : notes)
                if (n.rfind(name + " with handle ", 0) == 0 &&
                    n.find(" is left out of the DWG ") != std::string::npos &&
                    n.find("whose object layout differs") != std::string::npos)
                    leftOut[name]++;
        EXPECT_EQ(leftOut, first.Unknown);
        EXPECT_TRUE(Read(bytes).Unknown.empty());
    }
}

// A null reference is no missing object: no sample names one as not found, and none reads
// with an error.
TEST(DwgUnknownRecords, NullReferencesOfTheSamplesGiveNoNotice)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(kSamples))
        if (e.path().extension() == ".dwg") names.push_back(e.path().filename().string());
    ASSERT_GE(names.size(), 40u) << kSamples;
    for (const auto &n : names) {
        dwg::DwgReaderConfiguration configuration;
        configuration.KeepUnknownEntities = true;
        configuration.KeepUnknownNonGraphicalObjects = true;
        std::vector<std::string> wrong;
        std::ifstream f(kSamples + n, std::ios::binary);
        const io::Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            auto notice = [&](const void *, const io::NotificationEventArgs &a) {
            const std::string &m = a.Message();
            if (a.GetNotificationType() == io::NotificationType::Error ||
                m.find("reference with handle 0 ") != std::string::npos ||
                m.find("reference with handle: 0 | name:  ") != std::string::npos)
                wrong.push_back(m);
        };
        dwg::DwgReader::Read(std::make_shared<io::MemoryStream>(io::Bytes(file)), configuration, notice);
        EXPECT_TRUE(wrong.empty()) << n << ": " << wrong.front();
    }
}
