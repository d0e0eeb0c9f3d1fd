// The program saves its demonstration drawing as DWG and opens it again: the reopened drawing
// holds the same entities for ezdxf, and the outside DWG reader @mlightcad/libdxfrw-web (node)
// reads the saved file with the same entity kinds and layers.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "app_test_support.h"

namespace {

using app_test::TempDir;

// "TYPE LAYER" per model-space entity of a DXF, as ezdxf reads it.
const char kEzdxfEntities[] = "import sys, ezdxf\n"
                              "for e in ezdxf.readfile(sys.argv[1]).modelspace(): print(e.dxftype(), e.dxf.layer)\n";

std::multiset<std::string> Lines(const std::string &text)
{
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.insert(line);
    return lines;
}

TEST(DwgExchange, DemoDrawingGoesThroughDwg)
{
    TempDir dir;
    const std::string dwg = dir / "plan.dwg", back = dir / "back.dxf";
    app_test::RunResult r = app_test::run(app_test::program(dir) + " --headless --demo --export '" + dwg + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("plan.dwg [DWG, 2018 / AC1032]"), std::string::npos) << r.out;
    r = app_test::run(app_test::program(dir) + " --headless '" + dwg + "' --export '" + back + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("plan.dwg [DWG, 2018 / AC1032] (18 objects"), std::string::npos) << r.out;

    app_test::write_file(dir / "entities.py", kEzdxfEntities);
    r = app_test::run("/usr/bin/python3 '" + (dir / "entities.py") + "' '" + back + "'", false);
    ASSERT_EQ(r.status, 0) << "python3-ezdxf: " << r.out;
    const std::multiset<std::string> ours = Lines(r.out);
    EXPECT_EQ(ours.size(), 18u) << r.out;

    const std::string package = app_test::outside_reader_package();
    r = app_test::run("LIBDXFRW_WEB_DIR='" + package + "' node '" MIRELKAN_SOURCE_DIR
                      "/bridge/tests/tools/dwg_outside_entities.mjs' '" + dwg + "'", false);
    ASSERT_EQ(r.status, 0) << "@mlightcad/libdxfrw-web (node): " << r.out;
    ASSERT_EQ(r.out.rfind("OK AC1032 ", 0), 0u) << r.out;
    // "TYPE HANDLE LAYER" lines after the first; the paper-space viewport is listed with them.
    std::multiset<std::string> outside;
    for (const std::string &line : Lines(r.out.substr(r.out.find('\n') + 1))) {
        std::istringstream words(line);
        std::string type, handle, layer;
        words >> type >> handle >> layer;
        if (type != "VIEWPORT") outside.insert(type + " " + layer);
    }
    EXPECT_EQ(outside, ours);
}

} // namespace
