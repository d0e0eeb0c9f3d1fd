// A drawing long enough for the writer's threaded entity pieces and page compression, written to
// DWG and read by the outside reader: every line comes back with its points and layer.
#include <gtest/gtest.h>

#include "document/cad_document.h"
#include "document/layer.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"
#include "io/stream.h"
#include "outside_reader_support.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace ostrel;
using document::ACadVersion;

namespace fs = std::filesystem;

namespace {

// The builder in ManyLines and the Python check both count to this number, so a change here moves
// the drawing and the expected list together.
constexpr int kLines = 30000;

// Everything about a line follows from its index, and the check script in the test repeats the
// same formulas, so the two must change together. Index 1001 gives start (500.5, 0.25, 0), end
// (503.5, 2, 0) and layer L1.
std::shared_ptr<document::CadDocument> ManyLines(ACadVersion version)
{
    auto doc = std::make_shared<document::CadDocument>(version);
    // The outside reader runs past a style record with an empty font and zero heights.
    auto standard = (*doc->TextStyles())["Standard"];
    standard->SetFilename("txt");
    standard->SetLastHeight(2.5);
    std::shared_ptr<document::Layer> layers[4];
    for (int i = 0; i < 4; ++i) {
        std::string name = "L";
        name += std::to_string(i);
        layers[i] = std::make_shared<document::Layer>(name);
        doc->Layers()->Add(layers[i]);
    }
    for (int i = 0; i < kLines; ++i) {
        // The remainder is taken on integers before the multiplication. The results are multiples
        // of 0.25, which binary doubles hold exactly, so rounding to nine places in the script
        // cannot blur a difference.
        auto line = std::make_shared<entities::Line>(math::XYZ(i * 0.5, i % 1000 * 0.25, 0),
                                                     math::XYZ(i * 0.5 + 3, i % 997 * 0.5, i % 7));
        line->SetLayer(layers[i % 4]);
        doc->ModelSpace()->Entities().Add(line);
    }
    return doc;
}

} // namespace

TEST(DwgManyLinesOutside, EveryLineComesBackInTheOutsideReader)
{
    // The process id keeps test runs that overlap out of each other's files.
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_many_lines_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "dxf");
    const std::string package = outside_test::OutsideReaderPackage();
    for (ACadVersion version : {ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(version));
        auto stream = std::make_shared<io::MemoryStream>();
        {
            dwg::DwgWriter writer(stream, ManyLines(version));
            // The bytes are taken from the stream after the writer is gone, so the writer must
            // leave it open.
            writer.Configuration().CloseStream = false;
            writer.Write();
        }
        const std::vector<uint8_t> bytes = stream->ToArray();
        ASSERT_GT(bytes.size(), size_t(8 * 0x7400)); // pages enough to be compressed on threads
        const fs::path dwg = dir / "lines.dwg";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // node opens it.
        std::ofstream(dwg, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Both versions use the same file names. Without this removal, a second conversion that
        // wrote nothing would be compared with the first one's result.
        fs::remove(dir / "dxf" / "lines.dxf");
        const std::string read = outside_test::Shell(
            "OUTSIDE_DXF_DIR='" + (dir / "dxf").string() + "' LIBDXFRW_WEB_DIR='" + package + "' node '" +
            OSTREL_SOURCE_DIR + "/bridge/tests/tools/dwg_outside_model.mjs' '" + dwg.string() + "'");
        ASSERT_NE(read.find("OK "), std::string::npos) << read.substr(0, 400);
        // ezdxf compares the outside reader's drawing with the lines made above.
        std::string script = "import ezdxf, sys\n"
                             "doc = ezdxf.readfile(sys.argv[1])\n"
                             "got = sorted((round(e.dxf.start.x, 9), round(e.dxf.start.y, 9), round(e.dxf.end.x, 9),"
                             " round(e.dxf.end.y, 9), round(e.dxf.end.z, 9), e.dxf.layer)"
                             " for e in doc.modelspace() if e.dxftype() == 'LINE')\n"
                             "want = sorted((round(i * 0.5, 9), round(i % 1000 * 0.25, 9), round(i * 0.5 + 3, 9),"
                             " round(i % 997 * 0.5, 9), float(i % 7), 'L%d' % (i % 4)) for i in range(";
        script.append(std::to_string(kLines));
        script.append("))\nprint('SAME' if got == want else 'DIFFERENT %d of %d' % (len(got), len(want)))\n");
        std::ofstream(dir / "check.py") << script;
        const std::string compared = outside_test::Shell("/usr/bin/python3 '" + (dir / "check.py").string() + "' '" +
                                                         (dir / "dxf" / "lines.dxf").string() + "'");
        // Both lists are sorted, so file order does not matter, but a missing, doubled or altered
        // line does. A mismatch prints DIFFERENT with the two counts.
        EXPECT_EQ(compared, "SAME\n");
    }
    // A failed ASSERT returns earlier and leaves the files in place.
    fs::remove_all(dir);
}
