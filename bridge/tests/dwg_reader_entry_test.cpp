// The reader's static entry points, with and without a configuration and a handler, from a path
// and from a stream, read what an instance reads.
#include "document/cad_document.h"
#include "document/block_record.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"
#include "exports/conversion_core.h"
#include "io/stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace ostrel;
using document::ACadVersion;
namespace fs = std::filesystem;

TEST(DwgReaderEntry, StaticReadsFromPathAndStreamKeepTheDataStorage)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_reader_entry_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string sat = "700 0 1 0\nbody $-1 -1 $-1 $1 $-1 $-1 #\nEnd-of-ACIS-data\n";
    for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1027}) {
        SCOPED_TRACE(dwg::VersionName(version));
        auto doc = std::make_shared<document::CadDocument>(version);
        auto solid = std::make_shared<entities::Solid3D>();
        solid->SetAcisData(std::vector<uint8_t>(sat.begin(), sat.end()));
        doc->ModelSpace()->Entities().Add(solid);
        doc->ModelSpace()->Entities().Add(std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 2, 0}));
        const std::string path = (dir / (dwg::VersionName(version) + ".dwg")).string();
        dwg::DwgWriter::Write(path, doc);

        int notes = 0;
        dwg::DwgReaderConfiguration strict;
        strict.Failsafe = false;
        const auto fromPath = dwg::DwgReader::Read(path, strict, [&](const void *, const io::NotificationEventArgs &) { ++notes; });
        const auto plain = dwg::DwgReader::Read(path);
        const auto fromStream = dwg::DwgReader::Read(std::make_shared<io::FileStream>(path, io::FileMode::Open, io::FileAccess::Read));
        const auto converted = exports::Exports::Read(path);
        for (const auto &read : {fromPath, plain, fromStream, converted}) {
            ASSERT_TRUE(read);
            EXPECT_EQ(read->Header()->Version(), version);
            EXPECT_EQ(read->ModelSpace()->Entities().Count(), 2u);
            auto readSolid = read->GetCadObject<entities::Solid3D>(solid->Handle());
            ASSERT_TRUE(readSolid);
            ASSERT_TRUE(readSolid->AcisData());
            EXPECT_EQ(*readSolid->AcisData(), *solid->AcisData());
        }
        EXPECT_GE(notes, 0);
    }
    fs::remove_all(dir);
}
