// Drawings written by ezdxf at every version, saved by the editor at every older version it
// offers and converted by the library to each of them from R13 on: ezdxf audits each result
// clean and finds the entities of the drawing it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "dxf_write_support.h"
#include "files/dxf_versions.h"
#include "model/layouts.h"

namespace {

// Writes one drawing per version into the folder: model-space entities of every kind each
// version holds, a block with a polyline and an attribute definition inserted with its
// attribute, a paper-space circle, and a dimension style with an arc-length symbol from 2000 on.
const char *kMakeDrawings = R"PY(
import sys, ezdxf
folder = sys.argv[1]
for ver in sys.argv[2:]:
    doc = ezdxf.new(ver)
    if ver != 'R12':
        ds = doc.dimstyles.new('ARCS')
        ds.dxf.dimarcsym = 1
    b = doc.blocks.new('PART')
    b.add_line((0, 0), (1, 1))
    b.add_polyline2d([(0, 0), (2, 0), (2, 1)], close=True)
    b.add_attdef('TAG', (0, -1), dxfattribs={'height': 0.5})
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5))
    msp.add_circle((3, 3), 2)
    msp.add_arc((5, 5), 3, 10, 200)
    msp.add_text('A^Jb c', dxfattribs={'height': 1.5}).set_placement((1, 8))
    msp.add_point((7, 7))
    msp.add_polyline2d([(0, 0), (4, 0), (4, 4)])
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    ins = msp.add_blockref('PART', (20, 0))
    ins.add_auto_attribs({'TAG': 'value'})
    doc.layout().add_circle((50, 50), 5)
    doc.saveas(f'{folder}/{ver}.dxf')
)PY";

// For each file: the ezdxf audit ("OK" or its errors) and the entity counts of model space
// and of the block, one line a file.
const char *kReadDrawings = R"PY(
import sys, ezdxf
for path in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(path)
        a = doc.audit()
        audit = 'OK' if not a.has_errors else 'FAIL ' + '; '.join(e.message for e in a.errors)
        counts = {}
        for e in doc.modelspace():
            counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
            if e.dxftype() == 'INSERT':
                for at in e.attribs:
                    counts['ATTRIB'] = counts.get('ATTRIB', 0) + 1
        for e in doc.layout():
            counts['PAPER.' + e.dxftype()] = counts.get('PAPER.' + e.dxftype(), 0) + 1
        if 'PART' in doc.blocks:
            for e in doc.blocks['PART']:
                counts['PART.' + e.dxftype()] = counts.get('PART.' + e.dxftype(), 0) + 1
        print(path, '|', audit, '|', ' '.join(f'{k}={v}' for k, v in sorted(counts.items())))
    except Exception as ex:
        print(path, '|', 'UNREADABLE', type(ex).__name__, ex, '|')
)PY";

struct Reading {
    std::string audit;
    std::string counts;
};

std::map<std::string, Reading> read_all(const std::string &dir, const std::vector<std::string> &paths)
{
    std::string args;
    for (const std::string &p : paths)
        args += " '" + p + "'";
    int status = 0;
    std::string out = dxftest::run_python(dir, kReadDrawings, args, &status);
    EXPECT_EQ(status, 0) << out;
    std::map<std::string, Reading> m;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t a = line.find(" | "), b = line.find(" | ", a + 3);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        m[line.substr(0, a)] = {line.substr(a + 3, b - a - 3), line.substr(b + 3)};
    }
    return m;
}

// The library worker converts src to version v at lib; true when it did.
bool library_converts(const std::string &src, const std::string &lib, int v, const std::string &what)
{
    app_test::RunResult run = app_test::run("env ZELPA_OSTREL_LIBRARY='" MIRELKAN_BUILD_DIR
                                            "/ostrel/kv_ostrel.so' '" MIRELKAN_BINARY "' --kv-convert-worker '" +
                                            src + "' '" + lib + "' " + std::to_string(v) + " 0 0");
    EXPECT_EQ(run.status, 0) << what << " converted to " << dxf_version_name(v) << ": " << run.out;
    return run.status == 0;
}

// ezdxf reads every file; each written file audits clean with its source's entity counts.
void expect_written_like_sources(const std::string &dir, const std::vector<std::string> &all,
                                 const std::vector<std::pair<std::string, std::string>> &from)
{
    std::map<std::string, Reading> r = read_all(dir, all);
    for (const auto &[out, src] : from) {
        SCOPED_TRACE(out);
        ASSERT_TRUE(r.count(out) && r.count(src));
        EXPECT_EQ(r[out].audit, "OK");
        EXPECT_EQ(r[out].counts, r[src].counts);
    }
}

} // namespace

TEST(DxfSaveOlder, EzdxfDrawingsOfEveryVersionSaveToEveryOlderOneAndAuditClean)
{
    struct Source {
        const char *ezdxf;
        int code;
    } const sources[] = {{"R12", 1009},   {"R2000", 1015}, {"R2004", 1018}, {"R2007", 1021},
                         {"R2010", 1024}, {"R2013", 1027}, {"R2018", 1032}};
    std::string dir = dxftest::temp_dir("older");
    std::string args = "'" + dir + "'";
    for (const Source &s : sources)
        args += std::string(" ") + s.ezdxf;
    int status = 0;
    std::string made = dxftest::run_python(dir, kMakeDrawings, args, &status);
    ASSERT_EQ(status, 0) << "python3-ezdxf: " << made;

    std::vector<std::string> sources_read, saved;
    std::vector<std::pair<std::string, std::string>> from;  // saved file, its source file
    for (const Source &s : sources) {
        std::string src = dir + "/" + s.ezdxf + ".dxf";
        sources_read.push_back(src);
        dxfwrite::TestDrawing t;
        char msg[1024] = "";
        ASSERT_TRUE(dxf_read_file(src.c_str(), &t.d, 0, msg, sizeof msg)) << s.ezdxf << ": " << msg;
        for (int v : kDxfVersions) {
            if (v > s.code)
                continue;
            std::string out = dir + "/" + s.ezdxf + "-as-" + dxf_version_name(v) + ".dxf";
            bool ok = false;
            std::string m = dxfwrite::save(&t.d, out, v, &ok);
            EXPECT_TRUE(ok) << s.ezdxf << " saved as " << dxf_version_name(v) << ": " << m;
            // What the version cannot hold is named in the notices of the save.
            std::string target = dxf_version_name(v);
            if (v < 1018 && v != 1009 && s.code >= 1015) {
                EXPECT_NE(m.find("DXF " + target + " cannot hold dimension arc symbols; left out."), std::string::npos)
                    << m;
            }
            if (v <= 1014 && s.code >= 1015) {
                EXPECT_NE(m.find("DXF " + target + " cannot hold these records; left out:"), std::string::npos) << m;
                EXPECT_NE(m.find(" 2 LAYOUT"), std::string::npos) << m;
            }
            if (v == s.code) {
                EXPECT_EQ(m.find("cannot hold these records"), std::string::npos) << m;
            }
            // R12 files carry no handles and say so.
            if (ok && v == 1009) {
                std::string text = dxfwrite::read_all(out);
                size_t handling = text.find("$HANDLING\n70\n");
                EXPECT_TRUE(handling == std::string::npos || text.compare(handling + 13, 2, "0\n") == 0);
                EXPECT_EQ(text.find("$HANDSEED"), std::string::npos);
            }
            if (ok) {
                saved.push_back(out);
                from.emplace_back(out, src);
            }
            // The library converts the same file to the version (it writes R13 and newer).
            if (v < 1012)
                continue;
            std::string lib = dir + "/" + s.ezdxf + "-library-" + dxf_version_name(v) + ".dxf";
            if (library_converts(src, lib, v, s.ezdxf)) {
                saved.push_back(lib);
                from.emplace_back(lib, src);
            }
        }
    }
    std::vector<std::string> all = sources_read;
    all.insert(all.end(), saved.begin(), saved.end());
    expect_written_like_sources(dir, all, from);
    if (!HasFailure())
        dxftest::remove_dir(dir);
}

// An editor drawing with a layout, a non-plot layer and an advanced dimension style: R14 and R12
// leave these out with a notice naming each, and the file audits clean.
TEST(DxfSaveOlder, WhatR14AndR12CannotHoldIsLeftOutWithANotice)
{
    dxfwrite::TestDrawing t;
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    line.p1 = Vec3{5, 5, 0};
    entity_list_append(&t.d.entities, line);
    char m[256];
    ASSERT_TRUE(layout_create(&t.d, "Sheet", m, sizeof m)) << m;
    t.d.layers[0].no_plot = true;
    t.d.dim_styles[0].angle_unit = 1;
    std::string dir = dxftest::temp_dir("older-notices");
    for (int v : {1014, 1009}) {
        std::string name = dxf_version_name(v);
        SCOPED_TRACE(name);
        std::string path = dir + "/sheet-" + name + ".dxf";
        bool ok = false;
        std::string msg = dxfwrite::save(&t.d, path, v, &ok);
        ASSERT_TRUE(ok) << msg;
        for (const char *what : {"non-plot layer flags", "advanced dimension style settings"})
            EXPECT_NE(msg.find("DXF " + name + " cannot hold " + std::string(what) + "; left out."), std::string::npos)
                << msg;
        EXPECT_NE(msg.find("DXF " + name + " cannot hold these records; left out:"), std::string::npos) << msg;
        EXPECT_NE(msg.find("LAYOUT"), std::string::npos) << msg;
        std::string audit = dxfwrite::ezdxf_audit(path);
        EXPECT_EQ(audit, "OK\n");
        dxfwrite::TestDrawing back;
        ASSERT_TRUE(dxf_read_file(path.c_str(), &back.d, 0, m, sizeof m)) << m;
        EXPECT_EQ(dxfwrite::type_counts(&back.d), (std::map<std::string, int>{{"LINE", 1}}));
    }
    if (!HasFailure())
        dxftest::remove_dir(dir);
}

// A 2018 record of a kind with no class entry and none built in: an older version leaves it out
// with what it owns, its dictionary entry and a reference to it; 2018 keeps it.
TEST(DxfSaveOlder, RecordAnOlderVersionCannotHoldGoesWithWhatNamesIt)
{
    const char *make = R"PY(
import ezdxf
doc = ezdxf.new('R2018')
things = doc.rootdict.add_new_dict('W98_THINGS')
x = things.add_xrecord('THING')
x.reset([(1, 'thing')])
things.add_xrecord('POINTER').reset([(1, 'pointer'), (340, x.dxf.handle)])
doc.objects.add_xrecord(owner=x.dxf.handle).reset([(1, 'owned by the thing')])
doc.modelspace().add_line((0, 0), (1, 1))
doc.saveas('src.dxf')
lines = [l.strip() for l in open('src.dxf').read().split('\n')]
out = []
for i in range(0, len(lines) - 1, 2):
    c, v = lines[i], lines[i + 1]
    if c == '0' and v == 'XRECORD' and lines[i + 3] == x.dxf.handle:
        v = 'WIDGETTHING'
    out += [c, v]
open('src.dxf', 'w').write('\n'.join(out) + '\n')
)PY";
    std::string dir = dxftest::temp_dir("older-record");
    int status = 0;
    std::string made = dxftest::run_python(dir, make, "", &status);
    ASSERT_EQ(status, 0) << "python3-ezdxf: " << made;
    dxfwrite::TestDrawing t;
    char m[1024] = "";
    ASSERT_TRUE(dxf_read_file((dir + "/src.dxf").c_str(), &t.d, 0, m, sizeof m)) << m;
    struct Case {
        int version;
        bool kept;
    } const cases[] = {{1032, true}, {1027, false}, {1015, false}, {1012, false}};
    for (const Case &c : cases) {
        std::string name = dxf_version_name(c.version);
        SCOPED_TRACE(name);
        std::string path = dir + "/as-" + name + ".dxf";
        bool ok = false;
        std::string msg = dxfwrite::save(&t.d, path, c.version, &ok);
        ASSERT_TRUE(ok) << msg;
        std::string text = dxfwrite::read_all(path);
        for (const char *what : {"\nWIDGETTHING\n", "\nowned by the thing\n", "\nTHING\n", "\npointer\n340\n"})
            EXPECT_EQ(text.find(what) != std::string::npos, c.kept) << what;
        for (const char *what : {"\nW98_THINGS\n", "\nPOINTER\n", "\npointer\n"})
            EXPECT_NE(text.find(what), std::string::npos) << what;
        if (c.kept) {
            EXPECT_EQ(msg, "");
        } else {
            size_t notice = msg.find("DXF " + name + " cannot hold these records; left out:");
            ASSERT_NE(notice, std::string::npos) << msg;
            EXPECT_NE(msg.find(" 1 WIDGETTHING, 1 XRECORD.", notice), std::string::npos) << msg;
        }
        EXPECT_EQ(dxfwrite::ezdxf_audit(path), "OK\n");
    }
    if (!HasFailure())
        dxftest::remove_dir(dir);
}

// The DXF exports of commercial CAD programs beside the shared DWG samples, saved at every
// version up to their own and converted by the library to each older one from R13 on: each save
// goes through or is refused for an entity the version cannot hold (never for kept records or
// layouts), and ezdxf audits each file written clean with the entities it reads in the source.
TEST(DxfSaveOlder, OtherProgramsDrawingsSaveToEveryOlderVersion)
{
    std::string samples;
    for (std::filesystem::path at = std::filesystem::path(MIRELKAN_SOURCE_DIR); samples.empty();
         at = at.parent_path()) {
        std::error_code ec;
        if (std::filesystem::is_directory(at / ".." / "shared" / "dwg-samples", ec))
            samples = std::filesystem::canonical(at / ".." / "shared" / "dwg-samples").string();
        if (at == at.parent_path())
            break;
    }
    ASSERT_FALSE(samples.empty()) << "no shared/dwg-samples beside " << MIRELKAN_SOURCE_DIR << " or above it";
    std::vector<std::string> sources;
    for (const auto &e : std::filesystem::directory_iterator(samples))
        if (e.is_regular_file() && e.path().extension() == ".dxf")
            sources.push_back(e.path().string());
    std::sort(sources.begin(), sources.end());
    ASSERT_FALSE(sources.empty()) << samples;
    std::string dir = dxftest::temp_dir("older-samples");
    std::vector<std::string> all = sources;
    std::vector<std::pair<std::string, std::string>> from;
    for (const std::string &src : sources) {
        std::string name = std::filesystem::path(src).stem().string();
        dxfwrite::TestDrawing t;
        char msg[4096] = "";
        ASSERT_TRUE(dxf_read_file(src.c_str(), &t.d, 0, msg, sizeof msg)) << name << ": " << msg;
        for (int v : kDxfVersions) {
            if (v > t.d.source_version)
                continue;
            std::string out = dir + "/" + name + "-as-" + dxf_version_name(v) + ".dxf";
            bool ok = false;
            std::string m = dxfwrite::save(&t.d, out, v, &ok);
            if (!ok) {
                // Only an entity the version cannot hold refuses the save.
                EXPECT_EQ(m.find(std::string("DXF ") + dxf_version_name(v) + " cannot preserve "), 0u)
                    << name << " as " << dxf_version_name(v) << ": " << m;
                for (const char *never : {"OBJECTS", "CLASSES", "layouts", "opaque", "Unresolved"})
                    EXPECT_EQ(m.find(never), std::string::npos) << name << " as " << dxf_version_name(v) << ": " << m;
                continue;
            }
            all.push_back(out);
            from.emplace_back(out, src);
        }
        // The library converts the drawing to each older version it writes (R13 and newer).
        for (int v : kDxfVersions) {
            if (v >= t.d.source_version || v < 1012)
                continue;
            std::string lib = dir + "/" + name + "-library-" + dxf_version_name(v) + ".dxf";
            if (library_converts(src, lib, v, name)) {
                all.push_back(lib);
                from.emplace_back(lib, src);
            }
        }
    }
    expect_written_like_sources(dir, all, from);
    if (!HasFailure())
        dxftest::remove_dir(dir);
}
