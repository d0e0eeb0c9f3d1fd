// FILLET and CHAMFER driven by a headless script; the export read back by ezdxf.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"

using namespace app_test;

// Runs the program headless on a script that fillets one pair of lines and chamfers another, then
// lets a separate Python process print the exported entities. The checks depend on order: the
// program must exit cleanly before the export is read, and the reader before its text is compared.
// Entities other than ARC and LINE are not printed.
TEST(FilletProgram, ScriptedFilletAndChamferReadBackByEzdxf)
{
    TempDir home;
    write_file(home / "s.scr", "LINE\n0,0\n20,0\n\nLINE\n0,0\n0,20\n\n"
                               "FILLET\nR\n10\n15,0\n0,15\n"
                               "LINE\n50,0\n70,0\n\nLINE\n50,0\n50,20\n\n"
                               "CHAMFER\nD\n5\n3\n60,0\n50,10\n"
                               "CHAMFER\nA\n4\n90\n");
    RunResult r = run(program(home) + " --headless --script '" + (home / "s.scr") + "' --export '" + (home / "out.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Fillet radius <0>: 10"), std::string::npos) << r.out;
    write_file(home / "check.py",
               "import sys, ezdxf\n"
               "doc = ezdxf.readfile(sys.argv[1])\n"
               "for e in doc.modelspace():\n"
               "    t = e.dxftype()\n"
               "    if t == 'ARC':\n"
               "        c = e.dxf.center\n"
               "        print('ARC %.6f %.6f %.6f' % (c.x, c.y, e.dxf.radius))\n"
               "    elif t == 'LINE':\n"
               "        s, f = e.dxf.start, e.dxf.end\n"
               "        print('LINE %.6f %.6f %.6f %.6f' % (s.x, s.y, f.x, f.y))\n");
    RunResult c = run("/usr/bin/python3 '" + (home / "check.py") + "' '" + (home / "out.dxf") + "'");
    ASSERT_EQ(c.status, 0) << c.out;
    // The exact text pins entity order as well as geometry. Radius 10 at the corner 0,0 trims both
    // lines to 10 and centres the arc at 10,10; distances 5 and 3 move the second corner's ends to
    // 55,0 and 50,3.
    EXPECT_EQ(c.out,
              "LINE 10.000000 0.000000 20.000000 0.000000\n"
              "LINE 0.000000 10.000000 0.000000 20.000000\n"
              "ARC 10.000000 10.000000 10.000000\n"
              "LINE 55.000000 0.000000 70.000000 0.000000\n"
              "LINE 50.000000 3.000000 50.000000 20.000000\n"
              "LINE 55.000000 0.000000 50.000000 3.000000\n");
}
