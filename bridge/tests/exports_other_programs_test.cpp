// Drawings saved as DXF by other CAD programs (the shared sample folder, every file found there)
// convert from ASCII to binary DXF and back, at the file's own version and at 2018, with every
// entity's values as ezdxf reads them in the source. The library writes no R12 DXF: a file of
// that version is converted at 2018 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

#include "ezdxf_support.h"
#include "exports_support.h"

namespace {

namespace fs = std::filesystem;
using namespace exports_test;

// The shared folder beside the project's root (or beside a folder above it, for worktrees).
std::string SharedFolder(const char *name)
{
    fs::path at(OSTREL_SOURCE_DIR);
    for (int up = 0; up < 4; ++up, at = at.parent_path()) {
        const fs::path p = at / ".." / "shared" / name;
        if (fs::is_directory(p)) return fs::canonical(p).string();
        if (at == at.parent_path()) break;
    }
    return {};
}

std::vector<std::string> DxfFilesIn(const std::string &dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && ext == ".dxf") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The version number of an ASCII DXF's $ACADVER, 1009 when it names none.
int VersionOf(const std::string &path)
{
    const std::string text = Slurp(path);
    const size_t at = text.find("$ACADVER");
    if (at == std::string::npos) return 1009;
    const size_t ac = text.find("AC", at + 8);
    return ac == std::string::npos ? 1009 : std::atoi(text.c_str() + ac + 2);
}

} // namespace

TEST(ExportsOtherPrograms, SamplesConvertToBinaryAndBackWithTheirEntities)
{
    const std::string samples = SharedFolder("dxf-samples");
    ASSERT_FALSE(samples.empty()) << "the shared dxf-samples folder is missing beside " << OSTREL_SOURCE_DIR;
    const std::vector<std::string> files = DxfFilesIn(samples);
    ASSERT_FALSE(files.empty()) << samples;
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    char dir[] = "/tmp/ostrel_samples_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string values = std::string(OSTREL_SOURCE_DIR) + "/editor/tests/tools/dxf_entity_values.py";
    for (const std::string &src : files) {
        const std::string name = fs::path(src).stem().string();
        SCOPED_TRACE(name);
        const int own = VersionOf(src);
        std::vector<int> versions{1032};
        if (own >= 1012 && own != 1032) versions.insert(versions.begin(), 0);
        std::string argv = "'" + src + "'", expected;
        for (int version : versions) {
            const std::string tag = name + "_" + std::to_string(version ? version : own);
            const std::string binary = std::string(dir) + "/" + tag + "_bin.dxf";
            const std::string ascii = std::string(dir) + "/" + tag + "_back.dxf";
            char reply[8192] = "";
            ASSERT_EQ(convert(src.c_str(), binary.c_str(), version, 1, 0, reply, sizeof reply), 0) << reply;
            ASSERT_EQ(convert(binary.c_str(), ascii.c_str(), version, 0, 0, reply, sizeof reply), 0) << reply;
            argv += ", '" + binary + "', '" + ascii + "'";
            expected += "same\nsame\n";
        }
        const std::string script = "import sys\nsys.argv = ['values', " + argv + "]\nexec(open('" + values + "').read())\n";
        EXPECT_EQ(ostrel_test::runPython(script), expected) << "(python3-ezdxf compares the entities)";
    }
    fs::remove_all(dir);
}

// A kind the library keeps but the target version cannot hold (a helix below 2007), or one it
// does not write (a surface), is left out with its notice; the conversion goes on and the rest
// of the drawing arrives.
TEST(ExportsOtherPrograms, KindsLeftOutAreNamedAndTheConversionGoesOn)
{
    char dir[] = "/tmp/ostrel_leftout_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string src = std::string(dir) + "/src.dxf";
    ASSERT_EQ(ostrel_test::runPython("import ezdxf\ndoc = ezdxf.new('R2018')\nmsp = doc.modelspace()\n"
                                     "msp.add_helix(2, 1, 3)\nmsp.add_extruded_surface()\nmsp.add_line((0, 0), (4, 2))\n"
                                     "doc.saveas('" + src + "')\nprint('made')\n"),
              "made\n")
        << "python3-ezdxf is not available";
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    const struct {
        int version;
        bool helix;
    } cases[] = {{1018, false}, {1032, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const std::string out = std::string(dir) + "/out" + std::to_string(c.version) + ".dxf";
        char reply[16384] = "";
        ASSERT_EQ(convert(src.c_str(), out.c_str(), c.version, 1, 0, reply, sizeof reply), 0) << reply;
        const std::string text(reply);
        EXPECT_EQ(text.find("Entity HELIX with handle") != std::string::npos, !c.helix) << text;
        EXPECT_NE(text.find("ExtrudedSurface"), std::string::npos) << text;
        const std::string seen = ostrel_test::runPython(
            "import ezdxf\nprint(sorted(e.dxftype() for e in ezdxf.readfile('" + out + "').modelspace()))\n");
        EXPECT_EQ(seen, c.helix ? "['HELIX', 'LINE']\n" : "['LINE']\n");
    }
    fs::remove_all(dir);
}

// Carets of texts, attributes and attribute definitions come back unchanged through any number
// of conversions, ASCII and binary.
TEST(ExportsOtherPrograms, TextCaretsSurviveRepeatedConversions)
{
    char dir[] = "/tmp/ostrel_carets_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string src = std::string(dir) + "/src.dxf";
    const char *texts[] = {"A^Jb^ c", "x^Iy", "^ ^M end"};
    std::string make = "import ezdxf\ndoc = ezdxf.new('R2018')\nmsp = doc.modelspace()\nb = doc.blocks.new('B')\n"
                       "i = msp.add_blockref('B', (0, 0))\n";
    for (int k = 0; k < 3; ++k) {
        const std::string t = std::string("'") + texts[k] + "'", tag = "'T" + std::to_string(k) + "'";
        make += "msp.add_text(" + t + ")\nb.add_attdef(" + tag + ", (0, 0), " + t + ")\ni.add_attrib(" + tag +
                ", " + t + ", (0, 0))\n";
    }
    const std::string list = "import ezdxf, sys\nd = ezdxf.readfile(sys.argv[1])\nm = d.modelspace()\n"
                             "print([e.dxf.text for e in m.query('TEXT')], [a.dxf.text for e in m.query('INSERT') "
                             "for a in e.attribs], [a.dxf.text for a in d.blocks['B'].query('ATTDEF')])\n";
    ASSERT_EQ(ostrel_test::runPython(make + "doc.saveas('" + src + "')\nprint('made')\n"), "made\n")
        << "python3-ezdxf is not available";
    const std::string source = ostrel_test::runPython("import sys\nsys.argv = ['', '" + src + "']\n" + list);
    ASSERT_NE(source.find("A^Jb^ c"), std::string::npos) << source;
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    std::string from = src;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const std::string to = std::string(dir) + "/round" + std::to_string(round) + ".dxf";
        char reply[8192] = "";
        ASSERT_EQ(convert(from.c_str(), to.c_str(), 1032, round % 2, 0, reply, sizeof reply), 0) << reply;
        EXPECT_EQ(ostrel_test::runPython("import sys\nsys.argv = ['', '" + to + "']\n" + list), source);
        from = to;
    }
    fs::remove_all(dir);
}
