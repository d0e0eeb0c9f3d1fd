// Conversions keep what the source held: drawings python3-ezdxf writes (some then edited as
// text) go through the library (ASCII -> binary -> ASCII, or to another version), and ezdxf reads
// the same values back from the result as from the source. A row per value that a conversion
// used to lose; the reply names what a conversion left out.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "exports/conversion_core.h"
#include "ezdxf_support.h"

namespace {

namespace fs = std::filesystem;

// One conversion step: the output version (0 as read) and whether binary is written.
struct Step {
    // Passed to ConvertCore as it stands; the rows use 1015, 1018 and 1032 besides 0.
    int version;
    bool binary;
};

// A row: the source (ezdxf code that fills `doc`, then text edits of the saved file), the steps,
// what ezdxf reads (a Python expression over `doc` and `msp`) and a text the last reply must hold.
struct Row {
    const char *name;
    const char *version;
    const char *make;
    // Runs in the same script right after make, so it can use the variables make left behind, such
    // as the handles of the entities it added.
    const char *edit; // Python statements that change the saved text `t` (`re` at hand); null: none
    // Run in order, each reading the file the one before wrote. At least one is needed, because
    // only the last step writes the file that is probed.
    std::vector<Step> steps;
    // Becomes the body of a Python lambda, so it must be a single expression; the helper r is also
    // available to it.
    const char *probe;
    // Compared as text with Python's repr of the probe, so spacing and number form matter: "(1,
    // 1)" matches and "(1,1)" does not.
    const char *expected; // null: the source's value
    // Looked up in the replies of all the row's steps joined together, so a notice from an earlier
    // step counts too.
    const char *notice;   // null: no notice is asked for
};

// Both steps keep the version, so a difference between source and result comes from reading or
// writing and not from a change of version.
const std::vector<Step> kAsciiBinaryAscii = {{0, true}, {0, false}};

const std::vector<Row> &Rows()
{
    // Entries are positional, in the order of Row's fields: a null after make means no text edit,
    // and the last two are expected and notice. Most rows expect the source's own values. The row
    // to version 1015 can't, as the true colour is dropped there: the line with only 0xFF0000 must
    // read as index 1, while the one that also had index 5 keeps 5. The orphan row points one
    // line's owner at an absent handle and the other's at a line, and expects one line in each
    // space.
    static const std::vector<Row> rows = {
        {"R12 linear dimension keeps its points", "R12",
         "d = msp.add_linear_dim(base=(0, 5), p1=(1, 0), p2=(10, 2)); d.render()",
         nullptr,
         {{1015, true}, {0, false}},
         "[(e.dxf.dimtype & 7, r(e.dxf.defpoint2), r(e.dxf.defpoint3)) for e in msp.query('DIMENSION')]",
         nullptr, nullptr},
        {"R12 dimension style keeps its arrow block", "R12",
         "b = doc.blocks.new('007'); b.add_line((0, 0), (1, 1)); doc.dimstyles.new('T', dxfattribs={'dimblk': '007'})",
         nullptr,
         {{1032, false}},
         "(doc.dimstyles.get('T').dxf.get('dimblk'), doc.dimstyles.get('Standard').dxf.get('dimblk', ''))",
         nullptr, nullptr},
        {"R12 radius dimension keeps its kind and point", "R12",
         "d = msp.add_radius_dim(center=(0, 0), radius=3, angle=45); d.render()",
         nullptr,
         {{1032, false}},
         "[(e.dxf.dimtype & 7, r(e.dxf.defpoint), r(e.dxf.defpoint4)) for e in msp.query('DIMENSION')]",
         nullptr, nullptr},
        {"R12 diameter dimension keeps its kind and point", "R12",
         "d = msp.add_diameter_dim(center=(0, 0), radius=3, angle=30); d.render()",
         nullptr,
         {{1018, true}, {0, false}},
         "[(e.dxf.dimtype & 7, r(e.dxf.defpoint), r(e.dxf.defpoint4)) for e in msp.query('DIMENSION')]",
         nullptr, nullptr},
        {"hatch keeps its style", "R2018",
         "h = msp.add_hatch(color=3); h.paths.add_polyline_path([(0, 0), (1, 0), (1, 1)]); h.dxf.hatch_style = 1\n"
         "h = msp.add_hatch(color=4); h.paths.add_polyline_path([(0, 0), (2, 0), (2, 2)]); h.dxf.hatch_style = 2",
         nullptr,
         kAsciiBinaryAscii,
         "[e.dxf.hatch_style for e in msp.query('HATCH')]",
         nullptr, nullptr},
        {"index colour kept beside a true colour", "R2018",
         "l = msp.add_line((0, 0), (1, 1)); l.dxf.color = 5; l.dxf.true_color = 0x123456\n"
         "doc.layers.add('L', color=3).dxf.true_color = 0xFF0000",
         nullptr,
         kAsciiBinaryAscii,
         "([(e.dxf.get('color'), e.dxf.get('true_color')) for e in msp], "
         "doc.layers.get('L').dxf.color, doc.layers.get('L').dxf.get('true_color'))",
         nullptr, nullptr},
        {"true colour alone approximated for 2000", "R2018",
         "l = msp.add_line((0, 0), (1, 1)); l.dxf.true_color = 0xFF0000\n"
         "l = msp.add_line((0, 0), (1, 2)); l.dxf.color = 5; l.dxf.true_color = 0xFF0000",
         nullptr,
         {{1015, false}},
         "[(e.dxf.get('color'), e.dxf.get('true_color')) for e in msp]",
         "[(1, None), (5, None)]", nullptr},
        {"transparency keeps its alpha byte", "R2018",
         "msp.add_line((0, 0), (2, 2)).dxf.transparency = 0x02000080\n"
         "msp.add_line((0, 0), (2, 3)).dxf.transparency = 0x020000FF",
         nullptr,
         kAsciiBinaryAscii,
         "[e.dxf.get('transparency') for e in msp]",
         nullptr, nullptr},
        {"orphan entities stay in their space", "R2018",
         "a = msp.add_line((0, 0), (1, 1)); b = doc.layout('Layout1').add_line((0, 0), (2, 2))",
         "t = t.replace('  5\\n' + a.dxf.handle + '\\n330\\n' + a.dxf.owner + '\\n', '  5\\n' + a.dxf.handle + "
         "'\\n330\\nFFFF0\\n')\n"
         "t = t.replace('  5\\n' + b.dxf.handle + '\\n330\\n' + b.dxf.owner + '\\n', '  5\\n' + b.dxf.handle + "
         "'\\n330\\n' + a.dxf.handle + '\\n')",
         kAsciiBinaryAscii,
         "(len(msp.query('LINE')), len(doc.layout('Layout1').query('LINE')))",
         "(1, 1)", "the entity was kept in model space"},
        {"layer plot style and line type length", "R2018",
         "doc.linetypes.add('X', pattern=[2.5, 1.25, -0.25, 0.5])",
         nullptr,
         kAsciiBinaryAscii,
         "([(l.dxf.name, doc.entitydb[l.dxf.plotstyle_handle].dxftype() if l.dxf.get('plotstyle_handle', '0') in "
         "doc.entitydb else None) for l in doc.layers], [t.value for t in doc.linetypes.get('X').pattern_tags.tags "
         "if t.code == 40])",
         nullptr, nullptr},
        {"image definition keeps its pixel size", "R2018",
         "d = doc.add_image_def('a.png', size_in_pixel=(640, 480)); msp.add_image(d, insert=(0, 0), "
         "size_in_units=(6.4, 4.8)); d.dxf.pixel_size = (0.01, 0.02)",
         nullptr,
         kAsciiBinaryAscii,
         "[(r(e.dxf.image_size), r(e.dxf.pixel_size)) for e in doc.objects.query('IMAGEDEF')]",
         nullptr, nullptr},
        {"view without its own UCS gets the world axes", "R2018",
         "doc.views.new('V1')",
         nullptr,
         kAsciiBinaryAscii,
         "[(r(v.dxf.get('ucs_xaxis', (1.0, 0.0, 0.0))), r(v.dxf.get('ucs_yaxis', (0.0, 1.0, 0.0)))) for v in doc.views]",
         nullptr, nullptr},
        {"multileader context without text attachments keeps the default", "R2007",
         "b = msp.add_multileader_mtext('Standard'); b.set_content('x')\n"
         "b.add_leader_line(ezdxf.render.mleader.ConnectionSide.left, [ezdxf.math.Vec2(-5, -5)]); b.build(insert=ezdxf.math.Vec2(0, 0))",
         nullptr,
         kAsciiBinaryAscii,
         "[(e.context.top_attachment, e.context.bottom_attachment) for e in msp.query('MULTILEADER')]",
         nullptr, nullptr},
        {"attributes keep their alignment", "R2018",
         "b = doc.blocks.new('TAG'); b.add_attdef('T', (0, 0), 'd', dxfattribs={'halign': 2, 'valign': 1, 'align_point': (3, 0)})\n"
         "msp.add_blockref('TAG', (5, 5)).add_attrib('T', 'v', (5, 5), dxfattribs={'halign': 1, 'align_point': (6, 5)})",
         nullptr,
         kAsciiBinaryAscii,
         "([(a.dxf.halign, a.dxf.valign) for i in msp.query('INSERT') for a in i.attribs], "
         "[(a.dxf.halign, a.dxf.valign) for a in doc.blocks.get('TAG').query('ATTDEF')])",
         nullptr, nullptr},
        {"drawing extents are written", "R2018",
         "msp.add_line((0, 0), (10, 5)); doc.header['$EXTMIN'] = (0, 0, 0); doc.header['$EXTMAX'] = (10, 5, 0)",
         nullptr,
         kAsciiBinaryAscii,
         "(r(doc.header.get('$EXTMIN')), r(doc.header.get('$EXTMAX')))",
         nullptr, nullptr},
        {"visual styles are named as left out", "R2018",
         "msp.add_line((0, 0), (1, 1)); d = doc.rootdict.get_required_dict('ACAD_VISUALSTYLE').dxf.handle",
         "t = t.replace('  0\\nENDSEC\\n  0\\nEOF', ''.join('  0\\nVISUALSTYLE\\n  5\\n%X\\n330\\n%s\\n100\\n"
         "AcDbVisualStyle\\n  2\\nS%d\\n 70\\n%d\\n291\\n1\\n' % (0xF000 + i, d, i, i) for i in range(8)) + "
         "'  0\\nENDSEC\\n  0\\nEOF')\n"
         "at = t.index('AcDbDictionary\\n', t.index('  0\\nDICTIONARY\\n  5\\n' + d + '\\n')) + 15\n"
         "t = t[:at] + ''.join('  3\\nS%d\\n350\\n%X\\n' % (i, 0xF000 + i) for i in range(8)) + t[at:]",
         {{0, false}},
         "len(msp)",
         nullptr, "left out: 8 VISUALSTYLE objects"},
    };
    return rows;
}

// Drawings as other programs write them, each through three routes: ASCII -> binary -> ASCII, to
// 2000 and to 2018. ezdxf finds the source's entities in every space of the result.
const std::vector<Row> &ForeignRows()
{
    static const std::vector<Row> rows = [] {
        struct Fixture {
            // Has the fields of Row except steps, which come from the routes below.
            const char *name, *version, *make, *edit, *probe, *expected, *notice;
        };
        // Lists the entity types in model space and the entity count of each layout, so an entity
        // that was lost, added or moved to another space changes the text.
        const char *counts = "(sorted(e.dxftype() for e in msp), sorted((l.name, len(l)) for l in doc.layouts))";
        // The edits put in what ezdxf would not write itself: a handle that leads nowhere, missing
        // owner groups, a zero scale. In the last fixture 0.5 is only a marker that the edit can
        // find and turn into 0.0; the result must read 1.0 on that axis and the reply must say
        // that a value was refused.
        const Fixture fixtures[] = {
            {"viewport names a missing visual style", "R2018", "msp.add_line((0, 0), (1, 1))",
             "t = t.replace('AcDbViewportTableRecord\\n  2\\n*Active\\n', "
             "'AcDbViewportTableRecord\\n  2\\n*Active\\n348\\nFFFFF\\n')",
             counts, nullptr, nullptr},
            {"text names a missing style", "R2018",
             "msp.add_mtext('x', dxfattribs={'style': 'unicode2'}); msp.add_text('y', dxfattribs={'style': 'unicode2'})",
             nullptr, counts, nullptr, nullptr},
            {"layouts and block records without owners", "R2000",
             "msp.add_line((0, 0), (1, 1)); doc.layout('Layout1').add_circle((1, 1), 1)",
             "t = re.sub(r'(\\n  0\\nLAYOUT\\n  5\\n[0-9A-F]+\\n)330\\n[0-9A-F]+\\n', r'\\1', t)\n"
             "t = re.sub(r'(\\n  0\\nBLOCK_RECORD\\n  5\\n[0-9A-F]+\\n)330\\n[0-9A-F]+\\n', r'\\1', t)",
             counts, nullptr, nullptr},
            {"insert with a zero scale", "R2000",
             "b = doc.blocks.new('B'); b.add_line((0, 0), (1, 0)); msp.add_blockref('B', (0, 0)).dxf.zscale = 0.5",
             "t = t.replace(' 43\\n0.5\\n', ' 43\\n0.0\\n')",
             "[r((e.dxf.xscale, e.dxf.yscale, e.dxf.zscale)) for e in msp.query('INSERT')]",
             "[(1.0, 1.0, 1.0)]", "was refused"},
        };
        // The 2018 route goes through binary at the new version, then back to ASCII at the version
        // just read.
        const std::pair<const char *, std::vector<Step>> routes[] = {
            {"ASCII -> binary -> ASCII", kAsciiBinaryAscii},
            {"to 2000", {{1015, false}}},
            {"to 2018", {{1032, true}, {0, false}}},
        };
        // Row holds bare pointers, so the composed names need an owner that lives as long as the
        // rows; a local vector would leave them dangling once the lambda returns.
        static std::vector<std::string> names;
        // Must cover every name added below, here 4 fixtures by 3 routes, so 12. If the vector
        // grew, its strings would move, and a short string keeps its characters inside itself, so
        // pointers already stored in rows would break.
        names.reserve(std::size(fixtures) * std::size(routes));
        std::vector<Row> out;
        for (const Fixture &f : fixtures)
            for (const auto &[route, steps] : routes) {
                names.push_back(std::string(f.name) + ", " + route);
                out.push_back({names.back().c_str(), f.version, f.make, f.edit, steps, f.probe, f.expected, f.notice});
            }
        return out;
    }();
    return rows;
}

// Every row: the losses first, then the drawings of other programs.
const std::vector<Row> &AllRows()
{
    // A row's position in this list is its number in the file names. Both scripts and the test
    // count through the same list, so the order must stay the same within a run.
    static const std::vector<Row> rows = [] {
        std::vector<Row> all = Rows();
        // Copies the row but not its texts; the pointers still lead to literals or to the static
        // names.
        for (const Row &row : ForeignRows()) all.push_back(row);
        return all;
    }();
    return rows;
}

// Writes the sources of every row into the folder; prints "made" when done.
std::string FixtureScript(const std::string &dir)
{
    std::ostringstream s;
    s << "import ezdxf, re\n";
    int i = 0;
    for (const Row &row : AllRows()) {
        // The make text is pasted in without indentation, so it must be valid at the top level of
        // a script. All rows share one Python process; doc and msp are set anew for each, while
        // other variables stay until they are overwritten.
        s << "doc = ezdxf.new('" << row.version << "')\nmsp = doc.modelspace()\n" << row.make << "\n";
        // The path goes between single quotes without escaping, so the folder name must hold no
        // quote or backslash.
        const std::string path = dir + "/src" + std::to_string(i) + ".dxf";
        s << "doc.saveas('" << path << "')\n";
        if (row.edit) {
            // Text mode gives the edit plain \n line ends, which its search strings rely on. The
            // saved file is then overwritten in place.
            s << "t = open('" << path << "', encoding='utf-8').read()\n" << row.edit << "\n";
            s << "open('" << path << "', 'w', encoding='utf-8').write(t)\n";
        }
        ++i;
    }
    // Comes last, so an exception in any row leaves this word out and SetUp fails.
    s << "print('made')\n";
    return s.str();
}

// Prints, per row, what ezdxf reads from the source and from the result, one line each.
std::string ProbeScript(const std::string &dir)
{
    std::ostringstream s;
    // Here r rounds to 9 decimals, so tiny floating-point differences don't count as losses, and
    // turns vectors into plain tuples. The probe catches every exception and returns it as one
    // line starting with "error", with line breaks replaced, because the test counts on exactly
    // two lines per row.
    s << "import ezdxf\n"
         "def r(v):\n"
         "    if v is None: return None\n"
         "    if isinstance(v, float): return round(v, 9)\n"
         "    return tuple(round(x, 9) for x in v)\n"
         "def probe(path, f):\n"
         "    try:\n"
         "        doc = ezdxf.readfile(path)\n"
         "        msp = doc.modelspace()\n"
         "        return repr(f(doc, msp))\n"
         "    except Exception as e:\n"
         "        return 'error ' + type(e).__name__ + ' ' + str(e).replace(chr(10), ' ')\n";
    int i = 0;
    for (const Row &row : AllRows()) {
        // Both prints below use f before the next row rebinds it.
        s << "f = lambda doc, msp: " << row.probe << "\n";
        // Source first, then result: the test reads the lines in this order.
        s << "print(probe('" << dir << "/src" << i << ".dxf', f))\n";
        s << "print(probe('" << dir << "/out" << i << ".dxf', f))\n";
        ++i;
    }
    return s.str();
}

class ConversionFidelity : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the real name in place of the X characters.
        char dir[] = "/tmp/ostrel_fidelity_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        // Stored before the script runs, so TearDown removes the folder even when the next check
        // fails.
        dir_ = dir;
        // A fatal failure here makes googletest skip the test body, so no conversion runs without
        // its sources.
        ASSERT_EQ(ostrel_test::runPython(FixtureScript(dir_)), "made\n") << "python3-ezdxf is not available";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string dir_;
};

} // namespace

TEST_F(ConversionFidelity, EzdxfReadsTheSourceValuesBack)
{
    const auto &rows = AllRows();
    std::vector<std::string> replies(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string in = dir_ + "/src" + std::to_string(i) + ".dxf";
        for (size_t k = 0; k < rows[i].steps.size(); ++k) {
            // Only the last step writes the outN file that the probe opens. Row 0 has two steps
            // and goes from src0.dxf through mid0_0.dxf to out0.dxf.
            const bool last = k + 1 == rows[i].steps.size();
            const std::string out =
                dir_ + (last ? "/out" + std::to_string(i) : "/mid" + std::to_string(i) + "_" + std::to_string(k)) + ".dxf";
            char reply[4096] = "";
            const int result = ostrel::exports::Exports::ConvertCore(in.c_str(), out.c_str(), reply, sizeof reply,
                                                                     rows[i].steps[k].version, rows[i].steps[k].binary, 0);
            // Not fatal, so one failed row does not hide the others. If its output is missing, the
            // probe still prints an error line and later rows stay in step.
            EXPECT_EQ(result, 0) << rows[i].name << ": " << reply;
            // Collected over all steps, both for the notice check and for the failure message.
            replies[i] += reply;
            replies[i] += "\n";
            in = out;
        }
    }
    // One Python run reads all sources and results after every conversion is done.
    std::istringstream lines(ostrel_test::runPython(ProbeScript(dir_)));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        std::string source, converted;
        // Fatal, because once a line is missing the remaining rows have nothing to compare.
        ASSERT_TRUE(std::getline(lines, source) && std::getline(lines, converted)) << "python3-ezdxf is not available";
        // With position 0, rfind matches only at the start of the line. Without this check, a
        // source and a result that fail with the same error would compare as equal.
        EXPECT_EQ(source.rfind("error", 0), std::string::npos) << source;
        EXPECT_EQ(converted, rows[i].expected ? rows[i].expected : source) << "reply: " << replies[i];
        if (rows[i].notice) {
            EXPECT_NE(replies[i].find(rows[i].notice), std::string::npos) << replies[i];
        }
    }
}
