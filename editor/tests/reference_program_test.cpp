// ROTATE3D and ROTATE Reference driven by a headless script; the export read back by ezdxf.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"

using namespace app_test;

TEST(ReferenceProgram, Rotate3dThenRotateReference)
{
    TempDir home;
    // The line turns 90 degrees about a vertical axis, then (still selected) by 90 - 30.
    write_file(home / "s.scr", "LINE\n1,0\n2,0\n\nROTATE3D\nL\n\nZ\n0,0\n90\n"
                               "ROTATE\n0,0\nR\n30\n90\n");
    RunResult r = run(program(home) + " --headless --script '" + (home / "s.scr") + "' --export '" +
                      (home / "out.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Specify new angle or [Points]: 90"), std::string::npos) << r.out;
    write_file(home / "check.py", "import sys, ezdxf\n"
                                  "for e in ezdxf.readfile(sys.argv[1]).modelspace():\n"
                                  "    s, f = e.dxf.start, e.dxf.end\n"
                                  "    print('%.6f %.6f %.6f %.6f' % (s.x, s.y, f.x, f.y))\n");
    RunResult c = run("/usr/bin/python3 '" + (home / "check.py") + "' '" + (home / "out.dxf") + "'");
    ASSERT_EQ(c.status, 0) << c.out;
    EXPECT_EQ(c.out, "-0.866025 0.500000 -1.732051 1.000000\n");
}
