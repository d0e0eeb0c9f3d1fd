// Re-saving what was opened keeps what the model does not edit, checked by ezdxf against the
// file it wrote, per version: frozen and off layers, header variables, complex linetypes.
#include <gtest/gtest.h>

#include <string>

#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "model/drawing.h"

namespace {

// Runs a round trip for several DXF versions: a Python script has ezdxf write a drawing, the
// editor reads and saves it, and a second script prints what both files contain. The printed text
// is compared as a whole, so the order and wording of the print calls are part of the expectation
// built in the test. The first script adds the complex linetype only when the version is not R12,
// and the second prints its two linetype lines only if the source has it, so the case table must
// agree with both.
const char kWrite[] = R"(import sys, ezdxf
doc = ezdxf.new(sys.argv[1])
doc.header['$INSUNITS'] = 4
doc.header['$LUNITS'] = 4
doc.header['$MEASUREMENT'] = 1
doc.layers.add('FROZEN').freeze()
doc.layers.add('OFF').off()
both = doc.layers.add('FROZENOFF')
both.freeze()
both.off()
msp = doc.modelspace()
if sys.argv[1] != 'R12':
    doc.linetypes.add('GAS', pattern='A,.5,-.2,["GAS",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25',
                      description='Gas ----GAS----', length=0.95)
    msp.add_line((0, 0), (10, 0), dxfattribs={'linetype': 'GAS'})
msp.add_line((0, 1), (10, 1), dxfattribs={'layer': 'OFF'})
doc.saveas(sys.argv[2])
)";

// One line per fact, the source's value then the saved file's.
const char kCompare[] = R"(import sys, ezdxf
src, out = ezdxf.readfile(sys.argv[1]), ezdxf.readfile(sys.argv[2])
for name in ('FROZEN', 'OFF', 'FROZENOFF'):
    a, b = src.layers.get(name), out.layers.get(name)
    print(name, a.is_frozen(), b.is_frozen(), a.is_off(), b.is_off())
for v in ('$INSUNITS', '$LUNITS', '$MEASUREMENT'):
    print(v, src.header.get(v), out.header.get(v))
if 'GAS' in src.linetypes:
    a, b = src.linetypes.get('GAS'), out.linetypes.get('GAS')
    print('GAS', b is not None and a.dxf.description == b.dxf.description and
          [t.value for t in a.pattern_tags.tags] == [t.value for t in b.pattern_tags.tags])
    print('linetypes', [e.dxf.linetype for e in out.modelspace().query('LINE')])
print('audit', len(out.audit().errors))
)";

}  // namespace

TEST(ResaveFidelity, FrozenOffHeaderAndComplexLinetypesComeBack)
{
    std::string dir = dxftest::temp_dir("resave");
    // R12 has no $INSUNITS or $MEASUREMENT, and ezdxf writes it no complex linetype.
    struct Case {
        const char *version;
        // Each line gives the source's value, then the saved one. None on both sides means that
        // the save did not invent a variable the source lacks.
        const char *units;  // the header lines of those
        bool complex_linetype;
    } cases[] = {
        {"R12", "$INSUNITS None None\n$LUNITS 4 4\n$MEASUREMENT None None\n", false},
        {"R2000", "$INSUNITS 4 4\n$LUNITS 4 4\n$MEASUREMENT 1 1\n", true},
        {"R2007", "$INSUNITS 4 4\n$LUNITS 4 4\n$MEASUREMENT 1 1\n", true},
        {"R2018", "$INSUNITS 4 4\n$LUNITS 4 4\n$MEASUREMENT 1 1\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        std::string src = dir + "/src_" + c.version + ".dxf", out = dir + "/out_" + c.version + ".dxf";
        int status = 0;
        std::string log = dxftest::run_python(dir, kWrite, std::string(c.version) + " " + src, &status);
        ASSERT_EQ(status, 0) << "python3-ezdxf: " << log;
        Drawing d;
        drawing_init(&d);
        char msg[512] = "";
        ASSERT_TRUE(dxf_read_file_auto(src.c_str(), &d, msg, sizeof msg)) << msg;
        // Passing the version found on reading keeps the output in the format of the source, which
        // the version-dependent header lines rely on.
        bool saved = dxf_save_file(out.c_str(), &d, d.source_version, msg, sizeof msg);
        // Freed before the assertion, because a failed ASSERT returns from the test at once. The
        // message lives in its own buffer and can still be printed.
        drawing_free(&d);
        ASSERT_TRUE(saved) << msg;
        std::string facts = dxftest::run_python(dir, kCompare, src + " " + out, &status);
        ASSERT_EQ(status, 0) << facts;
        // The columns are frozen in source and output, then off in source and output. FROZENOFF
        // shows that neither state swallows the other.
        std::string want = "FROZEN True True False False\nOFF False False True True\nFROZENOFF True True True True\n";
        want += c.units;
        if (c.complex_linetype)
            want += "GAS True\nlinetypes ['GAS', 'BYLAYER']\n";
        want += "audit 0\n";
        EXPECT_EQ(facts, want);
    }
    dxftest::remove_dir(dir);
}
