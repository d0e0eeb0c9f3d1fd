// Round trips of the complex kinds: python3-ezdxf writes hatches (patterned, and gradient
// filled with every edge kind), meshes with creases, multilines, clipped images, wipeouts,
// clipped PDF underlays and multileaders; the library reads each file, writes it in both forms
// and writes its own output again. ezdxf reads every written file back: it audits it clean and
// finds the same key values of every entity as in its own file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "ezdxf_support.h"

using namespace ostrel;

namespace {

// The script has two modes. "make" writes each of three versions as ASCII and binary, six files.
// Any other mode prints, per path, a FILE line, an AUDIT line, one line per entity, then styles,
// geodata and drawing order. Values are made comparable first: r() rounds to nine decimals, turns
// -0.0 into 0 and prints six digits, and hatch angles are taken modulo 360, so -90 and 270 agree.
// Geodata is left out for R2004, and R2018 gets binary ACIS data instead of text.
const char *kScript = R"PY(
import ezdxf, hashlib, os, sys
from ezdxf.math import Vec2, Vec3
from ezdxf.render import mleader

def make(out):
    for v in ['R2004', 'R2010', 'R2018']:
        doc = ezdxf.new(v, setup=True)
        msp = doc.modelspace()
        g = msp.add_hatch()
        g.set_gradient((255, 0, 0), (0, 0, 255), rotation=30.0, name='CYLINDER')
        g.paths.add_polyline_path([(0, 0, 0.5), (4, 0), (4, 4)], is_closed=True)
        e = g.paths.add_edge_path()
        e.add_line((10, 0), (14, 0))
        e.add_arc((14, 2), 2, -90, 90)
        e.add_ellipse((12, 4), (2, 0), 0.5, 0, 180)
        e.add_spline(control_points=[(10, 4), (9, 3), (10, 0)], knot_values=[0, 0, 0, 1, 1, 1], degree=2)
        p = msp.add_hatch(color=3)
        p.set_pattern_fill('ANSI31', scale=0.5, angle=15)
        p.paths.add_polyline_path([(0, 0), (4, 0), (4, 4), (0, 4)], is_closed=True)
        p.set_seed_points([(1, 1), (2, 2)])
        m = msp.add_mesh()
        with m.edit_data() as d:
            d.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0.5, 0.5, 1)]
            d.faces = [(0, 1, 4), (1, 2, 4), (2, 3, 4), (3, 0, 1, 2)]
            d.edges = [(0, 1), (1, 2), (2, 3)]
            d.edge_crease_values = [0.5, 0, 2]
        msp.add_mline([(0, 0), (5, 0), (5, 5), (0, 5)], close=True, dxfattribs={'scale_factor': 2.0, 'justification': 1})
        image_def = doc.add_image_def(filename='plan.png', size_in_pixel=(640, 480))
        im = msp.add_image(image_def, insert=(1, 2), size_in_units=(6.4, 4.8), rotation=30)
        im.set_boundary_path([(10, 10), (600, 20), (500, 400), (30, 300)])
        im2 = msp.add_image(image_def, insert=(20, 2), size_in_units=(6.4, 4.8))
        im2.set_boundary_path([(0, 0), (320, 240)])
        msp.add_wipeout([(0, 0), (2, 0), (2, 1), (0.5, 1.5)])
        underlay_def = doc.add_underlay_def(filename='sheet.pdf', fmt='pdf', name='1')
        u = msp.add_underlay(underlay_def, insert=(1, 1), scale=(2.0, 3.0, 1.0), rotation=45)
        u.set_boundary_path([(0, 0), (5, 0), (5, 5)])
        u.clipping = True
        ml = msp.add_multileader_mtext('Standard')
        ml.set_content('Note one', color=(0, 128, 255), char_height=2.5)
        ml.set_leader_properties(color=(255, 0, 0))
        ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-20, 15), Vec2(-10, 5)])
        ml.add_leader_line(mleader.ConnectionSide.right, [Vec2(30, 20)])
        ml.build(insert=Vec2(5, 0))
        msp.add_spline([(0, 0), (1, 1), (2, 0), (3, 1)], dxfattribs={'color': 4})
        msp.add_rational_spline([(0, 0, 0), (1, 2, 0), (3, 2, 0), (4, 0, 0)], [1, 0.5, 2, 1], degree=3)
        if v != 'R2018':
            # A SAT text with a line longer than one group, and one with spaces to cut at.
            sat = ['700 0 1 0', '@4 kvso 12 ASM 7.0 ' + 'q' * 300, 'body $-1 -1 $-1 $1 $-1 ' + ' '.join(['w' * 40] * 9), 'End-of-ACIS-data']
            msp.add_3dsolid().sat = sat
            msp.add_region().sat = sat[:2] + ['End-of-ACIS-data']
        else:
            # Binary ACIS data, which the file keeps in its ACDSDATA section.
            msp.add_3dsolid().sab = b'ACIS BinaryFile' + bytes(range(256)) * 3
        st = doc.mline_styles.new('KV_TRIPLE')
        st.elements.append(1.5, 1, 'BYLAYER')
        st.elements.append(0, 3, 'BYBLOCK')
        st.elements.append(-1.5, 5, 'BYLAYER')
        st.dxf.description = 'three lines'
        msp.add_mline([(0, 10), (8, 10)], dxfattribs={'style_name': 'KV_TRIPLE'})
        ms = doc.mleader_styles.new('KV_ARROWS')
        ms.dxf.arrow_head_size = 3.5
        ms.dxf.landing_gap_size = 1.25
        ms.dxf.char_height = 4.0
        ms.dxf.leader_line_color = -1023475712
        ms.dxf.text_color = -1056964603
        ms.dxf.block_color = -1040154369
        if v != 'R2004':
            geo = msp.new_geodata()
            geo.dxf.design_point = (10, 20, 0)
            geo.dxf.reference_point = (13.4, 52.5, 34)
            geo.dxf.north_direction = (0.6, 0.8)
            geo.coordinate_system_definition = '<Dictionary version="1.0">' + 'c' * 600 + '</Dictionary>'
            geo.source_vertices.extend([(1, 2), (5, 6), (9, 1)])
            geo.target_vertices.extend([(3, 4), (7, 8), (2, 3)])
            geo.faces = [(0, 1, 2)]
        first = msp.add_line((0, 0), (9, 9))
        second = msp.add_circle((3, 3), 1)
        msp.set_redraw_order({first.dxf.handle: 'FFF0', second.dxf.handle: 'FFE0'})
        for fmt in ['asc', 'bin']:
            doc.saveas(os.path.join(out, v + '_' + fmt + '.dxf'), fmt=fmt)

def r(x): return '%.6g' % (round(x, 9) + 0.0)
def pt(p): return '(' + ','.join(r(c) for c in p) + ')'

def hatch(e):
    s = [e.dxf.pattern_name, str(e.dxf.solid_fill), 'paths=%d' % len(e.paths)]
    for path in e.paths:
        if path.type == ezdxf.entities.BoundaryPathType.POLYLINE:
            s.append('poly%d:%s' % (int(path.is_closed), ';'.join(pt(v) for v in path.vertices)))
        else:
            for edge in path.edges:
                t = edge.type.name
                if t == 'LINE': s.append('line' + pt(edge.start) + pt(edge.end))
                elif t == 'ARC': s.append('arc' + pt(edge.center) + r(edge.radius) + ':' + r(edge.start_angle % 360) + ':' + r(edge.end_angle % 360) + ':' + str(edge.ccw))
                elif t == 'ELLIPSE': s.append('ell' + pt(edge.center) + pt(edge.major_axis) + r(edge.ratio) + ':' + r(edge.start_angle % 360) + ':' + r(edge.end_angle % 360))
                elif t == 'SPLINE': s.append('spl%d:%s:%s' % (edge.degree, ';'.join(pt(c) for c in edge.control_points), ';'.join(r(k) for k in edge.knot_values)))
    if e.pattern:
        s.append('pat%d:%s:%s' % (len(e.pattern.lines), r(e.dxf.pattern_angle), r(e.dxf.pattern_scale)))
    s.append('seeds=' + ';'.join(pt(p) for p in e.seeds))
    g = e.gradient
    if g:
        s.append('grad:%s:%s:%s:%s:%d' % (g.name, g.color1, g.color2, r(g.rotation), g.one_color))
    return s

def dump(path):
    d = ezdxf.readfile(path)
    a = d.audit()
    print('AUDIT', len(a.errors), ' | '.join(x.message for x in a.errors))
    for e in d.modelspace():
        t = e.dxftype()
        s = [t, e.dxf.layer, str(e.dxf.get('color', 256))]
        if t == 'HATCH': s += hatch(e)
        elif t == 'MESH':
            s += [';'.join(pt(v) for v in e.vertices), ';'.join(','.join(map(str, f)) for f in e.faces),
                  ';'.join('%d,%d' % tuple(x) for x in e.edges), ';'.join(r(c) for c in e.creases)]
        elif t == 'MLINE':
            s += [e.dxf.style_name, r(e.dxf.scale_factor), str(e.dxf.justification), str(e.is_closed),
                  ';'.join(pt(v.location) + pt(v.line_direction) + pt(v.miter_direction) +
                           '/'.join(','.join(r(x) for x in p) for p in v.line_params) +
                           '/'.join(','.join(r(x) for x in p) for p in v.fill_params) for v in e.vertices)]
        elif t in ('IMAGE', 'WIPEOUT'):
            s += [pt(e.dxf.insert), pt(e.dxf.u_pixel), pt(e.dxf.v_pixel), pt(e.dxf.image_size),
                  str(e.dxf.flags), str(e.dxf.clipping), str(e.dxf.clipping_boundary_type),
                  ';'.join(pt(v) for v in e.boundary_path)]
            if t == 'IMAGE': s.append(e.image_def.dxf.filename)
        elif t == 'PDFUNDERLAY':
            s += [pt(e.dxf.insert), r(e.dxf.scale_x), r(e.dxf.scale_y), r(e.dxf.rotation), str(e.dxf.flags),
                  ';'.join(pt(v) for v in e.boundary_path), d.entitydb[e.dxf.underlay_def_handle].dxf.filename]
        elif t == 'SPLINE':
            s += [str(e.dxf.degree), str(e.dxf.flags), ';'.join(pt(p) for p in e.control_points),
                  ';'.join(r(k) for k in e.knots), ';'.join(r(w) for w in e.weights), ';'.join(pt(p) for p in e.fit_points)]
        elif t in ('3DSOLID', 'REGION'):
            if e.sat:
                s += ['|'.join(e.sat)]
            else:
                s += ['sab%d:%s' % (len(e.sab), hashlib.md5(e.sab).hexdigest()), str(e.dxf.get('uid', '')).upper()]
        elif t == 'MULTILEADER':
            c = e.context
            s += [d.entitydb[e.dxf.style_handle].dxf.name, str(e.dxf.leader_line_color), str(e.dxf.text_color), str(e.dxf.block_color), r(c.scale),
                  str(c.mtext.color) if c.mtext else '-',
                  c.mtext.default_content if c.mtext else '-', pt(c.mtext.insert) if c.mtext else '-']
            for l in c.leaders:
                s.append('leader' + pt(l.last_leader_point) + ':' + '|'.join(';'.join(pt(v) for v in ln.vertices) for ln in l.lines))
        print(' '.join(s))
    for _, st in d.mline_styles:
        print('MLINESTYLE', st.dxf.name, st.dxf.get('description', ''), ';'.join('%s,%s,%s' % (r(x.offset), x.color, x.linetype.upper()) for x in st.elements))
    for _, st in d.mleader_styles:
        print('MLEADERSTYLE', st.dxf.name, r(st.dxf.arrow_head_size), r(st.dxf.landing_gap_size), r(st.dxf.char_height), st.dxf.leader_line_color,
              st.dxf.text_color, st.dxf.block_color)
    geo = d.modelspace().get_geodata()
    if geo:
        print('GEODATA', pt(geo.dxf.design_point), pt(geo.dxf.reference_point), pt(geo.dxf.north_direction),
              len(geo.coordinate_system_definition), ';'.join(pt(v) for v in geo.source_vertices),
              ';'.join(pt(v) for v in geo.target_vertices), geo.faces)
    print('ORDER', ' '.join(e.dxftype() for e in d.modelspace().entities_in_redraw_order()))

if sys.argv[1] == 'make': make(sys.argv[2])
else:
    for path in sys.argv[2:]:
        print('FILE', path)
        try:
            dump(path)
        except Exception as x:
            print('ERROR', type(x).__name__, x)
)PY";

// Failsafe is off, so a damaged structure throws and ASSERT_NO_THROW reports it. The name
// overloads the POSIX read from unistd.h; the string argument selects this one.
std::shared_ptr<document::CadDocument> read(const std::string &path)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    return dxf::DxfReader::Read(path, &config);
}

// What ezdxf found in each file: its audit line and one line of key values per entity.
std::map<std::string, std::vector<std::string>> dumps(const std::string &script,
                                                      const std::vector<std::string> &paths)
{
    // All paths go to a single Python process, since starting Python and importing ezdxf for each
    // of 30 files would be slow. The quotes keep a path with blanks in one piece.
    std::string command = "/usr/bin/python3 '" + script + "' dump";
    for (const auto &p : paths) command += " '" + p + "'";
    std::string printed;
    // stderr is merged into the output, so a Python traceback ends up among the collected lines.
    // If popen fails, the map stays empty and the test stops at its check for empty lists.
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) printed.append(buf, n);
        // Closes the pipe and waits for Python to end. Success is judged by the printed lines, not
        // by the exit status.
        pclose(p);
    }
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream lines(printed);
    std::string line, file;
    while (std::getline(lines, line)) {
        // A FILE line switches the current key and is not stored itself, so the first stored line
        // of a normal dump is the AUDIT line. Anything printed before the first FILE line goes
        // under the empty key, which no test path uses.
        if (line.rfind("FILE ", 0) == 0)
            file = line.substr(5);
        else
            out[file].push_back(line);
    }
    return out;
}

} // namespace

TEST(DxfRoundTripComplex, EzdxfFindsTheSameEntitiesInOurFiles)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_round_trip_complex_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "complex.py").string();
    {
        // The script must be closed before Python starts, or part of it could still sit in the
        // buffer of this process.
        std::FILE *f = std::fopen(script.c_str(), "w");
        std::fputs(kScript, f);
        std::fclose(f);
    }
    // A separate probe tells a missing ezdxf apart from an error in the script. FAIL ends the test
    // here, so a machine without ezdxf reports a failure and not a skipped test.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null") != 0)
        FAIL() << "python3-ezdxf is not available";
    // stderr is left open in this call, so an error raised while the sources are made shows in the
    // test output.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' make '" + dir.string() + "'").c_str()), 0);

    // Each source, then what we write of it, then what we write of our own output.
    std::vector<std::pair<std::string, std::string>> pairs;
    // Every path to dump: 6 sources and 4 outputs of each, 30 in all. The pairs above hold only
    // the 24 outputs, each beside the source it is compared with.
    std::vector<std::string> all;
    // The versions and forms must match the names that the script's make mode builds, such as
    // R2004_asc.dxf.
    for (const char *version : {"R2004", "R2010", "R2018"}) {
        for (const char *form : {"asc", "bin"}) {
            const std::string source = (dir / (std::string(version) + "_" + form + ".dxf")).string();
            SCOPED_TRACE(source);
            all.push_back(source);
            std::shared_ptr<document::CadDocument> doc;
            // A fatal check, because the writes below need a document.
            ASSERT_NO_THROW(doc = read(source));
            // The same document is written in both forms, so the first write must leave it fit for
            // the second.
            for (const bool binary : {false, true}) {
                // The suffix is added to the whole source name: R2004_asc.dxf gives
                // R2004_asc.dxf.asc1.dxf and R2004_asc.dxf.bin1.dxf. No output overwrites a source
                // or another output.
                const std::string first = source + (binary ? ".bin1.dxf" : ".asc1.dxf");
                const std::string second = source + (binary ? ".bin2.dxf" : ".asc2.dxf");
                ASSERT_NO_THROW(dxf::DxfWriter::Write(first, doc, binary));
                std::shared_ptr<document::CadDocument> again;
                // Reads back what was just written, which tests the reader on the library's own
                // files as well as on those of ezdxf.
                ASSERT_NO_THROW(again = read(first));
                // The second generation shows losses that need two passes, such as a group that
                // the writer puts in a form its own reader passes over.
                ASSERT_NO_THROW(dxf::DxfWriter::Write(second, again, binary));
                for (const auto &out : {first, second}) {
                    // Both generations are compared with the original source and not with each
                    // other, so a value lost in the first pass cannot become the new standard.
                    pairs.emplace_back(source, out);
                    all.push_back(out);
                }
            }
        }
    }

    // Runs once, after every file is written. The map is not const because operator[] is used on
    // it below.
    auto found = dumps(script, all);
    for (const auto &[source, out] : pairs) {
        SCOPED_TRACE(out);
        // A path that Python never reported gets an empty list here, which the assertions below
        // catch. The reference stays valid when the next lookup inserts a key, since std::map does
        // not move its elements.
        const auto &expected = found[source];
        const auto &got = found[out];
        ASSERT_FALSE(expected.empty());
        ASSERT_FALSE(got.empty());
        // The blank at the end belongs to the text: print puts it between the count 0 and the
        // empty list of messages.
        EXPECT_EQ(got.front(), "AUDIT 0 ");
        // The audit line is left out on both sides, as the source may have audit messages of its
        // own. Skipping one element is valid only because both lists were found not to be empty.
        std::vector<std::string> e(expected.begin() + 1, expected.end());
        std::vector<std::string> g(got.begin() + 1, got.end());
        // Fatal, because the loop below indexes g with the positions of e.
        ASSERT_EQ(g.size(), e.size());
        // Lines are compared by position, so the order of entities and styles must survive too.
        // The last line of a dump is the drawing order, which checks the redraw table.
        for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(g[i], e[i]);
        // If the dump breaks at the same entity in source and output, both lists can hold the same
        // ERROR line and compare as equal. This check makes such a case fail.
        for (const auto &line : expected) EXPECT_NE(line.rfind("ERROR", 0), 0u) << source << ": " << line;
    }
    // Reached only if no fatal check ended the test, so after such a failure the files remain for
    // inspection. A failed EXPECT does not keep them.
    std::filesystem::remove_all(dir);
}
