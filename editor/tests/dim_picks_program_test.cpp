// Object dimensions, a chained dimension, QLEADER and WIPEOUT made by a headless script; the
// export read back by ezdxf.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"

using namespace app_test;

// Takes the dimension commands along the whole path from script to DXF: the program runs without a
// window, exports the drawing, and a Python script prints one line per entity of interest for
// comparison with hand-worked values. Each stage asserts its exit status before the next one uses
// its output.
TEST(DimPicksProgram, ScriptDimensionsLeaderAndWipeoutReadByEzdxf)
{
    TempDir home;
    // An empty line stands for Enter and ends LINE, DIMCONTINUE, WIPEOUT and the points of
    // QLEADER, whose text follows. DIMCONTINUE comes right after DIMLINEAR because it continues
    // that dimension from (10, -10).
    write_file(home / "s.scr", "CIRCLE\n0,0\n5\n"
                               "DIMRADIUS\n5,0\n10,0\nDIMDIAMETER\n0,-5\n3,-10\n"
                               "LINE\n20,0\n30,0\n\nLINE\n20,0\n20,10\n\n"
                               "DIMANGULAR\n25,0\n20,5\n24,4\n"
                               "DIMORDINATE\n3,4\n3,10\n"
                               "DIMLINEAR\n0,-10\n10,-10\n5,-15\nDIMCONTINUE\n25,-10\n\n"
                               "QLEADER\n40,0\n45,5\n50,5\n\n%%c12\n"
                               "WIPEOUT\n50,0\n54,0\n54,3\n\n"
                               "ARC\n60,5\n65,0\n60,-5\nDIMARC\n65,0\n70,0\n");
    RunResult r = run(program(home) + " --headless --script '" + (home / "s.scr") + "' --export '" +
                      (home / "out.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    // The low four bits of dimtype give the kind of dimension. Bit 64 is printed apart for
    // ordinates, where it marks an x value.
    write_file(home / "check.py",
               "import sys, ezdxf\n"
               "doc = ezdxf.readfile(sys.argv[1])\n"
               "def p(v): return '%g,%g' % (v[0], v[1])\n"
               "for e in doc.modelspace():\n"
               "    t, d = e.dxftype(), e.dxf\n"
               "    if t == 'DIMENSION':\n"
               "        k = d.dimtype & 15\n"
               "        if k == 4: print('RADIUS', p(d.defpoint), p(d.defpoint4))\n"
               "        elif k == 3: print('DIAMETER', '%.6f' % e.get_measurement())\n"
               "        elif k == 5: print('ANGULAR', p(d.defpoint2), p(d.defpoint3), p(d.defpoint4),\n"
               "                           '%.6f' % e.get_measurement())\n"
               "        elif k == 6: print('ORDINATE', d.dimtype & 64, p(d.defpoint2), p(d.defpoint3))\n"
               "        else: print('LINEAR', k, p(d.defpoint2), p(d.defpoint3), p(d.defpoint),\n"
               "                    '%.6f' % e.get_measurement())\n"
               "    elif t == 'LEADER': print('LEADER', len(e.vertices), p(e.vertices[0]))\n"
               "    elif t == 'TEXT': print('TEXT', d.text, p(d.insert))\n"
               "    elif t == 'WIPEOUT': print('WIPEOUT', len(e.boundary_path))\n"
               "    elif t == 'ARC_DIMENSION': print('ARCDIM')\n"
               "print('audit', len(doc.audit().errors))\n");
    RunResult c = run("/usr/bin/python3 '" + (home / "check.py") + "' '" + (home / "out.dxf") + "'");
    ASSERT_EQ(c.status, 0) << c.out;
    // Each entry need only be the start of a line: the wipeout's vertex count and the y of the
    // leader text are left open. The angular rays end at the far ends of the picked lines, (30, 0)
    // and (20, 10), and not at the picks.
    const char *expected[] = {
        "RADIUS 0,0 5,0",
        "DIAMETER 10.000000",
        "ANGULAR 30,0 20,10 20,0 90.000000",
        "ORDINATE 64 3,4 3,10",
        "LINEAR 0 0,-10 10,-10 5,-15 10.000000",
        "LINEAR 0 10,-10 25,-10 5,-15 15.000000",
        "LEADER 3 40,0",
        "TEXT \u230012 50,",
        "WIPEOUT",
        "ARCDIM",
        "audit 0",
    };
    size_t at = 0;
    for (const char *line : expected) {
        size_t found = c.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << c.out;
        // The search goes on from the match, so the entries must appear in this order, with other
        // lines allowed between them.
        at = found;
    }
}
