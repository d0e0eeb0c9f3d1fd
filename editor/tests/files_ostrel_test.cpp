// Binary DXF through the real conversion library: the worker's output, files python3-ezdxf
// writes opened with the entity counts ezdxf reads from them, and binary DXF saved by the editor
// that ezdxf reads and audits clean.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dxf_read_support.h"
#include "files/file_dispatch.h"
#include "files_support.h"
#include "model/drawing.h"
#include "model/image.h"

using app_test::read_file;
using app_test::TempDir;

namespace {

// Takes ezdxf as the outside judge of what the conversion library and the editor do with binary
// DXF. For each fixture test the embedded script writes four sample drawings and reports their
// version, audit result and entity counts, and describe() turns that report into rows keyed by
// path. The tests then convert, open or save and compare with those rows, using kinds_of() for
// drawings held in memory. RealLibrary has to exist before the editor code converts anything,
// because the library path and the temporary folder are passed on through the process environment.
const char kLibrary[] = MIRELKAN_BUILD_DIR "/ostrel/kv_ostrel.so";
// The signature on disk has a zero byte after these 21 characters. The tests hand this to rfind as
// a C string, which ends at the terminator, so they compare the 21 and leave the zero out.
const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";

// "make DIR" writes R2000 and R2018 in both forms; "check FILE..." reads each file, audits it
// and prints "FILE version errors fixes kind=n,..." of its model space.
const char kScript[] = R"PY(
import sys, ezdxf
from collections import Counter

def describe(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:
        print(path, 'READ', type(e).__name__)
        return
    a = doc.audit()
    c = Counter(e.dxftype() for e in doc.modelspace())
    print(path, doc.dxfversion, len(a.errors), len(a.fixes), ','.join('%s=%d' % kv for kv in sorted(c.items())))
    for e in a.errors:
        print('    error', e.message)

if sys.argv[1] == 'make':
    for ver in ['R2000', 'R2018']:
        doc = ezdxf.new(ver)
        msp = doc.modelspace()
        doc.layers.add('WALLS', color=3)
        msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'WALLS'})
        msp.add_line((0, 5), (10, 0))
        msp.add_circle((5, 5), 2)
        msp.add_arc((0, 0), 3, 10, 200)
        msp.add_lwpolyline([(0, 0), (4, 0), (4, 4)], close=True)
        msp.add_polyline2d([(0, 0), (1, 2), (3, 1)])
        msp.add_text('Hello', dxfattribs={'height': 2.5})
        msp.add_mtext('one\\Ptwo', dxfattribs={'char_height': 1})
        msp.add_point((7, 7))
        msp.add_ellipse((0, 0), major_axis=(4, 0), ratio=0.5)
        b = doc.blocks.new('DOOR')
        b.add_line((0, 0), (1, 0))
        b.add_attdef('TAG', (0, 0))
        ref = msp.add_blockref('DOOR', (20, 0))
        ref.add_attrib('TAG', 'D1', (20, 0))
        doc.saveas(sys.argv[2] + '/' + ver + '.dxf', fmt='bin')
        doc.saveas(sys.argv[2] + '/' + ver + 'a.dxf')
    for ver in ['R2000', 'R2018']:
        for form in ['', 'a']:
            describe(sys.argv[2] + '/' + ver + form + '.dxf')
else:
    for path in sys.argv[2:]:
        describe(path)
)PY";

// One line of the script's report. The counts begin at -1, so a row that nothing was read into
// cannot pass for a drawing with 0 errors and 0 fixes.
struct Described {
    std::string version;
    int errors = -1, fixes = -1;
    std::string kinds;
};

// Runs the script and keys its rows by the path exactly as printed. The whole output goes to *out
// for failure messages. A script that exits with an error gives an empty map, so callers assert
// that the rows are there before they look at one.
std::map<std::string, Described> describe(const std::string &dir, const std::string &args, std::string *out)
{
    int status = 0;
    *out = dxftest::run_python(dir, kScript, args, &status);
    std::map<std::string, Described> rows;
    if (status != 0) return rows;
    std::istringstream lines(*out);
    for (std::string line; std::getline(lines, line);) {
        // Audit messages are indented by four spaces under the row of their file. They are not
        // rows themselves and stay readable in *out.
        if (line.rfind("    ", 0) == 0) continue;
        std::istringstream f(line);
        std::string path;
        Described d;
        // Extraction splits on blanks, so neither the path nor the kinds may contain one. For a
        // file ezdxf cannot read, the line holds the path, READ and an exception name: version
        // becomes READ, errors fails to parse and is set to 0, and fixes keeps its -1.
        f >> path >> d.version >> d.errors >> d.fixes >> d.kinds;
        rows[path] = d;
    }
    return rows;
}

// "KIND=n,..." of the records the editor holds, as ezdxf counts a model space (attributes
// and SEQEND travel with their owner).
std::string kinds_of(const Drawing &d)
{
    // std::map orders its keys as sorted() does in the script, which lets the two strings be
    // compared directly. The script's model space gives
    // ARC=1,CIRCLE=1,ELLIPSE=1,INSERT=1,LINE=2,LWPOLYLINE=1,MTEXT=1,POINT=1,POLYLINE=1,TEXT=1.
    std::map<std::string, int> m;
    for (uint64_t i = 0; i < d.entities.count; ++i) {
        const EntityRecord &e = d.entities.items[i];
        // A preserved record counts under the DXF name it carries, which is the kind of name ezdxf
        // reports.
        std::string t = e.preserved ? e.preserved->dxf_type : entity_type_name(e.type);
        if (t == "ATTRIB" || t == "SEQEND") continue;
        m[t]++;
    }
    std::string s;
    for (const auto &[k, n] : m) s += (s.empty() ? "" : ",") + k + "=" + std::to_string(n);
    return s;
}

// The worker and the converter routes bind the real library; conversions run in a private
// TMPDIR.
struct RealLibrary {
    // Destroyed after the destructor body, so TMPDIR no longer names this folder by then.
    TempDir tmp;
    RealLibrary()
    {
        // The test program is not the editor, so the worker's binary has to be named here.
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

// Makes a fresh set of sample files for each test and keeps ezdxf's account of them in made_ as
// the expected values.
class FilesOstrel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing library fails the test instead of skipping it. FAIL also returns from SetUp,
        // and GoogleTest does not run the test body after a fatal failure here.
        if (!app_test::exists(kLibrary)) FAIL() << "no conversion library at " << kLibrary;
        dir_ = dxftest::temp_dir("ostrel");
        std::string out;
        made_ = describe(dir_, "make '" + dir_ + "'", &out);
        // R2000 and R2018, each in binary and ASCII form, make four rows.
        ASSERT_EQ(made_.size(), 4u) << out;
    }
    void TearDown() override { dxftest::remove_dir(dir_); }

    // Has to spell the path just as the script prints it, because the result is also the key into
    // made_.
    std::string file(const char *name) const { return dir_ + "/" + name + ".dxf"; }

    std::string dir_;
    std::map<std::string, Described> made_;
};

} // namespace

TEST_F(FilesOstrel, WorkerWritesBinaryDxfThatEzdxfAuditsClean)
{
    RealLibrary lib;
    // The input is the ASCII form, so a sentinel in the output can only come from the conversion.
    const std::string in = file("R2018a"), out = dir_ + "/worker.dxf";
    // After the two paths come the output version, 1 for binary DXF, and the version the input is
    // said to have, where 0 lets the R2018 file through.
    auto r = app_test::run("env ZELPA_OSTREL_LIBRARY='" + std::string(kLibrary) + "' '" MIRELKAN_BINARY
                           "' --kv-convert-worker '" + in + "' '" + out + "' 1015 1 0");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(out).rfind(kSentinel, 0), 0u);
    std::string log;
    auto rows = describe(dir_, "check '" + out + "'", &log);
    // Stops here when the row is missing, since rows[out] would otherwise add an empty one.
    ASSERT_EQ(rows.count(out), 1u) << log;
    EXPECT_EQ(rows[out].version, "AC1015") << log;
    EXPECT_EQ(rows[out].errors, 0) << log;
    EXPECT_EQ(rows[out].fixes, 0) << log;
    EXPECT_EQ(rows[out].kinds, made_[in].kinds) << log;

    // A version the file does not have is refused with the library's text; nothing is written.
    const std::string refused = dir_ + "/refused.dxf";
    r = app_test::run("env ZELPA_OSTREL_LIBRARY='" + std::string(kLibrary) + "' '" MIRELKAN_BINARY
                      "' --kv-convert-worker '" + in + "' '" + refused + "' 1015 1 1018");
    EXPECT_EQ(r.status, 1) << r.out;
    // Only the start of the output is compared, so text after this first line may vary.
    EXPECT_EQ(r.out.rfind("Ostrel.ArgumentException: DXF version mismatch: file is AC1032, selected AC1018. "
                          "Use Auto or matching version.\n", 0),
              0u)
        << r.out;
    EXPECT_FALSE(app_test::exists(refused));
    EXPECT_EQ(files_test::count_entries(dir_, ".zelpa-"), 0);
}

TEST_F(FilesOstrel, OpensEzdxfBinaryDxfAndSavesBinaryDxf)
{
    RealLibrary lib;
    struct Case {
        const char *name;
        int32_t version;
    } cases[] = {{"R2000", 1015}, {"R2018", 1032}};
    std::string checks;
    std::map<std::string, std::string> expected;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.name);
        // Makes sure ezdxf really wrote the binary form, or the open below would prove nothing
        // about converting it.
        ASSERT_EQ(read_file(path).rfind(kSentinel, 0), 0u);
        ASSERT_TRUE(drawing_file_is_binary_dxf(path.c_str()));
        Drawing d;
        drawing_init(&d);
        char msg[1024] = "";
        ASSERT_TRUE(drawing_file_open_auto(path.c_str(), &d, msg, sizeof msg)) << msg;
        EXPECT_EQ(d.source_version, c.version);
        EXPECT_EQ(kinds_of(d), made_[path].kinds);
        EXPECT_GE(layer_lookup(&d, "WALLS"), 0);
        EXPECT_GE(block_lookup(&d, "DOOR"), 0);

        // Saved again as binary DXF (the 2000 drawing as 2000 and 2018, the 2018 drawing as
        // 2018, whose layers name the materials read with it, and as 2000), read back with the
        // same counts.
        const std::vector<int32_t> versions =
            c.version == 1015 ? std::vector<int32_t>{1015, 1032} : std::vector<int32_t>{1032, 1015};
        for (const int32_t version : versions) {
            // Source and target version are both in the name, as in saved-R2000-1032.dxf, so the
            // four files keep separate rows when ezdxf reads them together.
            const std::string saved = dir_ + "/saved-" + c.name + "-" + std::to_string(version) + ".dxf";
            // Both saves come from the same Drawing, so the second one depends on the first having
            // left it intact.
            ASSERT_TRUE(drawing_file_save(saved.c_str(), &d, 5, version, msg, sizeof msg)) << msg;
            EXPECT_EQ(read_file(saved).rfind(kSentinel, 0), 0u);
            checks += " '" + saved + "'";
            expected[saved] = (version == 1015 ? "AC1015 " : "AC1032 ") + made_[path].kinds;
            Drawing back;
            drawing_init(&back);
            ASSERT_TRUE(drawing_file_open_auto(saved.c_str(), &back, msg, sizeof msg)) << msg;
            EXPECT_EQ(back.source_version, version);
            EXPECT_EQ(kinds_of(back), made_[path].kinds);
            drawing_free(&back);
        }
        drawing_free(&d);
    }
    // Staged outputs sit beside the destination and interchange folders sit in TMPDIR, so both
    // places are searched.
    EXPECT_EQ(files_test::count_entries(dir_, ".kv-convert-"), 0);
    EXPECT_EQ(files_test::count_entries(dir_, ".zelpa-"), 0);
    EXPECT_EQ(files_test::count_entries(lib.tmp.path, "kv-interchange-"), 0);

    std::string log;
    // A single Python run reads the saved files, after the loop has collected their quoted paths.
    auto rows = describe(dir_, "check" + checks, &log);
    // Compared first because a failed script gives no rows, and the loop would then check default
    // values.
    ASSERT_EQ(rows.size(), expected.size()) << log;
    for (const auto &[path, want] : expected) {
        SCOPED_TRACE(path);
        EXPECT_EQ(rows[path].version + " " + rows[path].kinds, want) << log;
        EXPECT_EQ(rows[path].errors, 0) << log;
        EXPECT_EQ(rows[path].fixes, 0) << log;
    }
}

// An image of a binary DXF is found beside the drawing, not in the folder the conversion ran in.
TEST(FilesOstrelImages, ImageRelativeToTheOpenedFile)
{
    if (!app_test::exists(kLibrary)) FAIL() << "no conversion library at " << kLibrary;
    RealLibrary lib;
    const std::string dir = dxftest::temp_dir("ostrel-image");
    // Four bytes for each of the 2 x 2 pixels.
    std::vector<unsigned char> px(16, 255);
    ASSERT_TRUE(save_png((dir + "/pic.png").c_str(), 2, 2, px.data()));
    int status = 0;
    // The script stores the bare name pic.png, so the folder in the path expected below has to be
    // supplied when the drawing is opened.
    const std::string out = dxftest::run_python(dir, R"PY(
import sys, ezdxf
doc = ezdxf.new('R2018')
msp = doc.modelspace()
definition = doc.add_image_def(filename='pic.png', size_in_pixel=(2, 2))
msp.add_image(definition, insert=(0, 0), size_in_units=(2, 2))
msp.add_line((0, 0), (1, 1))
doc.saveas(sys.argv[1] + '/plan.dxf', fmt='bin')
)PY", "'" + dir + "'", &status);
    ASSERT_EQ(status, 0) << out;
    Drawing d;
    drawing_init(&d);
    char msg[1024] = "";
    ASSERT_TRUE(drawing_file_open_auto((dir + "/plan.dxf").c_str(), &d, msg, sizeof msg)) << msg;
    int images = 0;
    for (uint64_t i = 0; i < d.entities.count; ++i) {
        const EntityRecord &e = d.entities.items[i];
        if (e.type != ENTITY_IMAGE) continue;
        ++images;
        // Asserted first because building a std::string from a null pointer is undefined.
        ASSERT_NE(e.side->image_path, nullptr);
        EXPECT_EQ(std::string(e.side->image_path), dir + "/pic.png");
    }
    // Without this count, a drawing that lost its image would pass the loop unchecked.
    EXPECT_EQ(images, 1) << kinds_of(d);
    drawing_free(&d);
    dxftest::remove_dir(dir);
}
