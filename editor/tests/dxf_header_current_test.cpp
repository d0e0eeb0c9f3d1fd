// The current layer, text style and dimension style named in the header of a drawing written by
// ezdxf survive the program's open and save, as ASCII DXF of 2018 and 2000 and
// through DWG; ezdxf reads them back and audits the files.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"

namespace {

const char kFixture[] = R"PY(
import sys, ezdxf
doc = ezdxf.new(sys.argv[2])
doc.layers.add('WALLS', color=3)
doc.layers.add('NOTES', color=2)
doc.styles.new('LABELS', dxfattribs={'font': 'txt'})
doc.dimstyles.new('ARCH')
doc.header['$CLAYER'] = 'WALLS'
doc.header['$TEXTSTYLE'] = 'LABELS'
doc.header['$DIMSTYLE'] = 'ARCH'
doc.modelspace().add_line((0, 0), (10, 0))
doc.saveas(sys.argv[1])
)PY";

const char kHeader[] = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1]); h = doc.header
print(h.get('$CLAYER'), h.get('$TEXTSTYLE'), h.get('$DIMSTYLE'), 'errors', len(doc.audit().errors))
)PY";

}  // namespace

TEST(DxfHeaderCurrent, CurrentNamesSurviveSaveAndReopen)
{
    app_test::TempDir dir;
    const std::string fixture = dir / "fx.py", header = dir / "header.py", src = dir / "ez.dxf";
    app_test::write_file(fixture, kFixture);
    app_test::write_file(header, kHeader);
    ASSERT_EQ(app_test::run("/usr/bin/python3 '" + fixture + "' '" + src + "' R2018").status, 0);
    const std::string program = app_test::program(dir);
    auto names = [&](const std::string &dxf) {
        return app_test::run("/usr/bin/python3 '" + header + "' '" + dxf + "'").out;
    };

    app_test::RunResult r = app_test::run(program + " --headless '" + src + "' --export '" + (dir / "a.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(names(dir / "a.dxf"), "WALLS LABELS ARCH errors 0\n");

    // A current layer chosen in the program goes through DWG and back.
    app_test::write_file(dir / "set.scr", "LAYER SET NOTES\n");
    r = app_test::run(program + " --headless '" + src + "' --script '" + (dir / "set.scr") + "' --export '" +
                      (dir / "b.dwg") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    r = app_test::run(program + " --headless '" + (dir / "b.dwg") + "' --export '" + (dir / "c.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(names(dir / "c.dxf"), "NOTES LABELS ARCH errors 0\n");

    // A 2000 drawing saved as 2000 holds the same three variables.
    const std::string old = dir / "ez2000.dxf";
    ASSERT_EQ(app_test::run("/usr/bin/python3 '" + fixture + "' '" + old + "' R2000").status, 0);
    app_test::write_file(dir / ".config/mirelkan/options.conf",
                         "# MIRELKAN general preferences\nversion=1\nsave_dxf_version=1015\n");
    r = app_test::run(program + " --headless '" + old + "' --export '" + (dir / "r2000.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(app_test::read_file(dir / "r2000.dxf").find("AC1015"), std::string::npos);
    EXPECT_EQ(names(dir / "r2000.dxf"), "WALLS LABELS ARCH errors 0\n");
}
