// DWG files written by commercial CAD programs (every file of ../shared/dwg-samples, so a file
// added there is checked too): each converts to DXF 2018 through the worker with the entities
// and values of the DXF the writing program exported beside it (without one, of the outside
// DWG reader @mlightcad/libdxfrw-web run by node); the editor opens each, saves it as DXF that
// ezdxf reads with the same entities, and as DWG at its own version (2007 at 2010) and at 2018
// that the outside reader reads with the same entities.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "files/file_dispatch.h"
#include "files_support.h"
#include "model/drawing.h"

namespace {

namespace fs = std::filesystem;
using app_test::TempDir;

const char kLibrary[] = MIRELKAN_BUILD_DIR "/ostrel/kv_ostrel.so";

// "full REF OURS": model and paper space of both DXF files hold the same entities with the same
// values. "outside COUNTS REF OURS": our model space holds the outside reader's listing (COUNTS,
// "TYPE=n,..."), and the kinds its DXF holds have our values. "counts PATH": "model TYPE=n,...
// paper TYPE=n,...". Each job prints one line "n: result".
const char kCompare[] = R"PY(
import sys, ezdxf

def vec(v):
    return [float(x) for x in v]

def text(s):
    return s.replace('\x00', '') if isinstance(s, str) else s

def values(e):
    t, d = e.dxftype(), e.dxf
    g = lambda k, dflt=None: d.get(k, dflt)
    out = {'layer': text(g('layer', '0')), 'color': g('color', 256)}
    if d.hasattr('true_color'):
        out['true_color'] = g('true_color')
    if t == 'LINE':
        out.update(start=vec(g('start')), end=vec(g('end')))
    elif t == 'POINT':
        out.update(location=vec(g('location')))
    elif t in ('CIRCLE', 'ARC'):
        out.update(center=vec(g('center')), radius=g('radius'))
        if t == 'ARC':
            out.update(start_angle=g('start_angle') % 360.0, end_angle=g('end_angle') % 360.0)
    elif t == 'ELLIPSE':
        out.update(center=vec(g('center')), major_axis=vec(g('major_axis')), ratio=g('ratio'),
                   start_param=g('start_param'), end_param=g('end_param'))
    elif t == 'TEXT':
        out.update(insert=vec(g('insert')), height=g('height'), text=text(g('text')), rotation=g('rotation', 0.0))
    elif t == 'MTEXT':
        out.update(insert=vec(g('insert')), char_height=g('char_height'), text=text(e.text))
    elif t == 'INSERT':
        out.update(name=g('name'), insert=vec(g('insert')), xscale=g('xscale', 1.0), yscale=g('yscale', 1.0),
                   zscale=g('zscale', 1.0), rotation=g('rotation', 0.0))
    elif t == 'LWPOLYLINE':
        out.update(points=[vec(p) for p in e.get_points('xyb')], closed=e.closed)
    elif t == 'POLYLINE':
        out.update(points=[vec(v.dxf.location) for v in e.vertices], closed=e.is_closed)
    elif t == 'SPLINE':
        out.update(degree=g('degree'), control=[vec(p) for p in e.control_points],
                   knots=[float(k) for k in e.knots])
        if len(e.fit_points):
            out['fit'] = [vec(p) for p in e.fit_points]
    elif t == 'DIMENSION':
        out.update(defpoint=vec(g('defpoint', (0, 0, 0))), defpoint2=vec(g('defpoint2', (0, 0, 0))),
                   defpoint3=vec(g('defpoint3', (0, 0, 0))), text_midpoint=vec(g('text_midpoint', (0, 0, 0))))
        measurement = e.get_measurement()
        out['measurement'] = float(measurement) if isinstance(measurement, (int, float)) else vec(measurement)
    elif t == 'VIEWPORT':
        out.update(center=vec(g('center')), width=g('width'), height=g('height'))
    return out

def close(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    return a == b

def rounded(x):
    if isinstance(x, float):
        return round(x, 6) + 0.0
    return [rounded(y) for y in x] if isinstance(x, list) else x

def key(v):
    return repr(sorted((k, rounded(x)) for k, x in v.items()))

def spaces(doc):
    return list(doc.modelspace()), [e for l in doc.layouts if not l.is_modelspace for e in l]

def counts(ents):
    c = {}
    for e in ents:
        c[e.dxftype()] = c.get(e.dxftype(), 0) + 1
    return ','.join('%s=%d' % kv for kv in sorted(c.items()))

def same_values(ref, ours, space, kinds, problems):
    for t in kinds:
        r = [e for e in ref if e.dxftype() == t]
        o = [e for e in ours if e.dxftype() == t]
        if len(r) != len(o):
            problems.append('%s %s: %d, ours %d' % (space, t, len(r), len(o)))
            continue
        handle = lambda e: int(e.dxf.handle, 16)
        if sorted(map(handle, r)) == sorted(map(handle, o)):
            pairs = [(values(a), values(b), a.dxf.handle) for a, b in zip(sorted(r, key=handle), sorted(o, key=handle))]
        else:
            pairs = [(a, b, '?') for a, b in zip(sorted(map(values, r), key=key), sorted(map(values, o), key=key))]
        for a, b, h in pairs:
            for k in a:
                if k not in b or not close(a[k], b[k]):
                    problems.append('%s %s %s: %s is %r, ours %r' % (space, t, h, k, a[k], b.get(k)))

for n, line in enumerate(open(sys.argv[1]).read().splitlines()):
    job = line.split('\t')
    problems = []
    try:
        if job[0] == 'counts':
            m, p = spaces(ezdxf.readfile(job[1]))
            print('%d: model %s paper %s' % (n, counts(m), counts(p)))
            continue
        ref, ours = spaces(ezdxf.readfile(job[-2])), spaces(ezdxf.readfile(job[-1]))
        if job[0] == 'full':
            for i, space in enumerate(('model', 'paper')):
                if counts(ref[i]) != counts(ours[i]):
                    problems.append('%s holds %s, ours %s' % (space, counts(ref[i]), counts(ours[i])))
                else:
                    same_values(ref[i], ours[i], space, set(e.dxftype() for e in ref[i]), problems)
        else:
            if job[1] != counts(ours[0]):
                problems.append('model holds %s, ours %s' % (job[1], counts(ours[0])))
            same_values(ref[0], ours[0], 'model', set(e.dxftype() for e in ref[0]), problems)
    except Exception as e:
        problems.append('%s: %s' % (type(e).__name__, e))
    print('%d: %s' % (n, ' | '.join(problems) if problems else 'same'))
)PY";

std::string version_of(const std::string &path)
{
    std::string head = app_test::read_file(path).substr(0, 6);
    return head.rfind("AC", 0) == 0 ? head : "?";
}

// The DXF version code the editor saves a DWG of this version at (2007 files, never written, at 2010).
int32_t save_code(const std::string &version)
{
    const int32_t code = std::atoi(version.c_str() + 2);
    return code == 1021 ? 1024 : code;
}

// "TYPE=n,..." of listing lines "TYPE LAYER", viewports (paper space) left out.
std::string listing_counts(const std::vector<std::string> &lines)
{
    std::map<std::string, int> m;
    for (const std::string &line : lines) {
        const std::string type = line.substr(0, line.find(' '));
        if (type != "VIEWPORT") ++m[type];
    }
    std::string s;
    for (const auto &[k, n] : m) s += (s.empty() ? "" : ",") + k + "=" + std::to_string(n);
    return s;
}

struct Outside {
    std::string status; // "OK", "PARTIAL", "FAILED" and the version
    std::vector<std::string> lines;
};

// The outside reader's reading of each file (one node run for all).
std::map<std::string, Outside> read_outside(const std::vector<std::string> &files, const std::string &dxf_dir)
{
    std::string cmd = "LIBDXFRW_WEB_DIR='" + app_test::outside_reader_package() + "'";
    if (!dxf_dir.empty()) cmd += " OUTSIDE_DXF_DIR='" + dxf_dir + "'";
    cmd += " node '" MIRELKAN_SOURCE_DIR "/bridge/tests/tools/dwg_outside_model.mjs'";
    for (const std::string &f : files) cmd += " '" + f + "'";
    app_test::RunResult r = app_test::run(cmd, false);
    EXPECT_EQ(r.status, 0) << "node with @mlightcad/libdxfrw-web (scripts/setup installs it): " << r.out;
    std::map<std::string, Outside> out;
    std::istringstream in(r.out);
    Outside *cur = nullptr;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("FILE ", 0) == 0) {
            cur = &out[line.substr(5)];
        } else if (cur && cur->status.empty()) {
            cur->status = line;
        } else if (cur) {
            cur->lines.push_back(line);
        }
    }
    return out;
}

struct RealLibrary {
    TempDir tmp;
    RealLibrary()
    {
        converter_set_own_path(MIRELKAN_BINARY);
        setenv("ZELPA_OSTREL_LIBRARY", kLibrary, 1);
        setenv("TMPDIR", tmp.path.c_str(), 1);
    }
    ~RealLibrary()
    {
        unsetenv("ZELPA_OSTREL_LIBRARY");
        unsetenv("TMPDIR");
    }
};

// ../shared/dwg-samples beside the project's root; from a work tree deeper down, the nearest
// ancestor's. Empty when there is none.
fs::path samples_folder()
{
    for (fs::path at = fs::path(MIRELKAN_SOURCE_DIR).parent_path();; at = at.parent_path()) {
        if (fs::is_directory(at / "shared" / "dwg-samples")) return at / "shared" / "dwg-samples";
        if (at == at.root_path()) return {};
    }
}

} // namespace

TEST(DwgSamples, OtherProgramsFilesConvertOpenAndSave)
{
    ASSERT_TRUE(app_test::exists(kLibrary)) << "no conversion library at " << kLibrary;
    const fs::path samples = samples_folder();
    ASSERT_FALSE(samples.empty()) << "no shared/dwg-samples beside " << MIRELKAN_SOURCE_DIR << " or above it";
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(samples))
        if (e.path().extension() == ".dwg") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no DWG files in " << samples;

    RealLibrary lib;
    const std::string dir = dxftest::temp_dir("dwgsamples");
    const std::string outside_dir = dir + "/outside";
    fs::create_directory(outside_dir);
    std::map<std::string, Outside> sources = read_outside(files, outside_dir);

    struct Row {
        std::string name, version, reference; // reference: "full" or "outside"
        bool read = false;
        std::string converted, saved_dxf, own_dwg, dwg_2018;
    };
    std::vector<Row> rows;
    std::vector<std::string> jobs;
    for (const std::string &file : files) {
        Row row;
        row.name = fs::path(file).stem().string();
        row.version = version_of(file);
        SCOPED_TRACE(row.name + " " + row.version);

        // Through the worker, as the editor converts.
        row.converted = dir + "/" + row.name + ".worker.dxf";
        app_test::RunResult r = app_test::run("env ZELPA_OSTREL_LIBRARY='" + std::string(kLibrary) + "' '" MIRELKAN_BINARY
                                              "' --kv-convert-worker '" + file + "' '" + row.converted + "' 1032 0 0");
        ASSERT_EQ(r.status, 0) << r.out;
        const fs::path beside = fs::path(file).replace_extension(".dxf");
        const Outside &o = sources[file];
        if (fs::exists(beside)) {
            row.reference = "full\t" + beside.string();
        } else if (!o.lines.empty()) {
            row.reference = "outside\t" + listing_counts(o.lines) + "\t" + outside_dir + "/" + row.name + ".dxf";
        } else {
            // The outside reader read no entity: the writing program's DXF of the same drawing
            // saved in another version (NAME_VERSION.dxf) is the reference.
            const std::string stem = row.name.substr(0, row.name.rfind('_') + 1);
            for (const auto &e : fs::directory_iterator(samples))
                if (e.path().extension() == ".dxf" && e.path().filename().string().rfind(stem, 0) == 0)
                    row.reference = "full\t" + e.path().string();
            ASSERT_FALSE(row.reference.empty()) << "no reference: the outside reader read nothing (" << o.status
                                                << ") and no DXF of the drawing lies beside it";
        }

        // The editor opens it and saves it as DXF and as DWG.
        Drawing d;
        drawing_init(&d);
        char msg[8192] = "";
        const bool opened = drawing_file_open_auto(file.c_str(), &d, msg, sizeof msg);
        EXPECT_TRUE(opened) << msg;
        if (opened) {
            row.read = true;
            row.saved_dxf = dir + "/" + row.name + ".saved.dxf";
            msg[0] = 0;
            EXPECT_TRUE(dxf_save_file(row.saved_dxf.c_str(), &d, 1032, msg, sizeof msg)) << msg;
            row.own_dwg = dir + "/" + row.name + ".own.dwg";
            row.dwg_2018 = dir + "/" + row.name + ".2018.dwg";
            msg[0] = 0;
            EXPECT_TRUE(converter_save(row.own_dwg.c_str(), &d, save_code(row.version), 0, msg, sizeof msg)) << msg;
            msg[0] = 0;
            EXPECT_TRUE(converter_save(row.dwg_2018.c_str(), &d, 1032, 0, msg, sizeof msg)) << msg;
        }
        drawing_free(&d);
        rows.push_back(row);
    }

    // ezdxf: the worker's DXF against the reference, the editor's DXF against the worker's.
    std::string job_text;
    for (const Row &row : rows) {
        job_text += row.reference + "\t" + row.converted + "\n";
        job_text += "counts\t" + row.converted + "\n";
        job_text += "counts\t" + (row.read ? row.saved_dxf : row.converted) + "\n";
    }
    dxftest::write_file(dir + "/jobs.txt", job_text);
    int status = 0;
    const std::string results = dxftest::run_python(dir, kCompare, "'" + dir + "/jobs.txt'", &status);
    ASSERT_EQ(status, 0) << "python3-ezdxf: " << results;
    std::vector<std::string> lines;
    std::istringstream in(results);
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(": ") + 2));
    ASSERT_EQ(lines.size(), 3 * rows.size()) << results;

    // The outside reader: both saved DWG files.
    std::vector<std::string> saved;
    for (const Row &row : rows)
        if (row.read) saved.insert(saved.end(), {row.own_dwg, row.dwg_2018});
    std::map<std::string, Outside> back = read_outside(saved, "");

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.name + " " + row.version);
        EXPECT_EQ(lines[3 * i], "same");
        const std::string converted = lines[3 * i + 1];
        EXPECT_EQ(lines[3 * i + 2], converted) << "the editor's DXF";
        if (!row.read) continue;
        const std::string model = converted.substr(6, converted.find(" paper ") - 6);
        for (const std::string &dwg : {row.own_dwg, row.dwg_2018}) {
            const Outside &o = back[dwg];
            // From 2010 on the outside reader gives up on the objects after the entities of every
            // drawing here, the other programs' files as much as ours: its listing still counts.
            const bool r2010 = version_of(dwg) >= "AC1024";
            EXPECT_TRUE(o.status.rfind("OK ", 0) == 0 || (r2010 && o.status.rfind("PARTIAL ", 0) == 0))
                << dwg << ": " << o.status;
            EXPECT_EQ(listing_counts(o.lines), model) << dwg;
        }
    }
    dxftest::remove_dir(dir);
}

// The editor's DWG save goes through DXF, which holds no record of a class nothing models: the
// save names what the opened DWG held of them, in the program's log, and a drawing that held
// none says nothing of them.
TEST(DwgSamples, DwgSaveNamesTheUnknownRecordsItLeavesOut)
{
    ASSERT_TRUE(app_test::exists(kLibrary)) << "no conversion library at " << kLibrary;
    const fs::path samples = samples_folder();
    ASSERT_FALSE(samples.empty()) << "no shared/dwg-samples beside " << MIRELKAN_SOURCE_DIR << " or above it";
    const std::string dir = dxftest::temp_dir("dwgunknown");
    const struct {
        const char *Name;
        const char *LeftOut; // empty: no such line
    } cases[] = {
        {"mechanical_example-imperial.dwg",
         "17 ACDBASSOCDEPENDENCY, 2 ACDBASSOCNETWORK, 54 ACDBASSOCGEOMDEPENDENCY, 1 ACDBASSOC2DCONSTRAINTGROUP, "
         "17 ASSOCDIMDEPENDENCYBODY, 30 ACDBASSOCVALUEDEPENDENCY, 17 ACDBASSOCVARIABLE"},
        {"line_R14.dwg", "1 ACDBDETAILVIEWSTYLE, 1 ACDBSECTIONVIEWSTYLE, 1 CELLSTYLEMAP"},
        {"line_2010.dxf", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir + "/saved.dwg";
        app_test::RunResult r = app_test::run("cd '" + dir + "' && env SDL_VIDEODRIVER=dummy ZELPA_OSTREL_LIBRARY='" +
                                              std::string(kLibrary) + "' '" MIRELKAN_BINARY "' --headless '" +
                                              (samples / c.Name).string() + "' --export '" + out + "'");
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("Saved: " + out), std::string::npos) << r.out;
        const std::string line = "DWG records of classes this program does not model are left out: ";
        if (c.LeftOut[0])
            EXPECT_NE(r.out.find(line + c.LeftOut + ".\n"), std::string::npos) << r.out;
        else
            EXPECT_EQ(r.out.find(line), std::string::npos) << r.out;
        fs::remove(out);
    }
    dxftest::remove_dir(dir);
}
