// PEDIT: selection, whole-polyline options, Undo and its limits, and an ezdxf-made fixture
// edited by a headless script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/document.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "ops/command_ops.h"
#include "app_test_support.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Drives PEDIT by direct calls: a test puts entities into a document, sets the pedit_* fields that
// hold the command's state, lets pedit_convert take the target, then feeds option strings to
// pedit_option one at a time. Results are read back from the same document: pedit_mode, the newest
// logged message, the prompt, the entities and the undo counts. The last test instead runs the
// whole program on a script, with Python and ezdxf making its input and reading its output.
const char *last_log(const Document *doc) { return doc->log_count ? doc->message_log[doc->log_count - 1] : ""; }

// PEDIT started on polyline 0 as the command engine does it.
void start(Doc &t)
{
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "PEDIT");
    t.doc->pedit_mode = 0;
    t.doc->pedit_multiple = 0;
    // Taken before pedit_convert, so a step recorded from here on counts above the base.
    t.doc->pedit_undo_base = t.doc->undo.undo_count;
    t.doc->pedit_target = 0;
    pedit_convert(t.doc.get(), false);
}

}  // namespace

TEST(PeditCommand, OptionsUndoAndNoOpSteps)
{
    Doc t;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}}, false));
    start(t);
    // A target that is a polyline already skips the conversion question (mode 31) and goes
    // straight to the option prompt.
    EXPECT_EQ(t.doc->pedit_mode, 2);
    // A refused option still returns true, so the log is what tells refusal from success.
    EXPECT_TRUE(pedit_option(t.doc.get(), "u"));
    EXPECT_STREQ(last_log(t.doc.get()), "No PEDIT operation to undo.");
    EXPECT_TRUE(pedit_option(t.doc.get(), "w"));
    EXPECT_EQ(t.doc->pedit_mode, 3);
    // The refusal keeps the width question open: the 2 that follows is taken as the width.
    EXPECT_TRUE(pedit_option(t.doc.get(), "-1"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter a finite nonnegative number.");
    EXPECT_TRUE(pedit_option(t.doc.get(), "2"));
    EXPECT_EQ(t.doc->undo.undo_count, 1);
    ASSERT_NE(t.at(0).fit, nullptr);
    EXPECT_DOUBLE_EQ(t.at(0).fit->records[1].end_width, 2);

    // Close twice: the second changes nothing and records no step, redo history untouched.
    EXPECT_TRUE(pedit_option(t.doc.get(), "C"));
    EXPECT_EQ(t.at(0).closed, 1);
    EXPECT_EQ(t.doc->undo.undo_count, 2);
    EXPECT_TRUE(pedit_option(t.doc.get(), "C"));
    EXPECT_EQ(t.doc->undo.undo_count, 2);
    EXPECT_TRUE(pedit_option(t.doc.get(), "U"));
    EXPECT_EQ(t.at(0).closed, 0);
    int32_t redo = t.doc->undo.redo_count;
    // The undone Close is waiting for redo. O on an open polyline changes nothing, so that step
    // must survive, with the width step alone on the undo side.
    EXPECT_TRUE(pedit_option(t.doc.get(), "O"));
    EXPECT_EQ(t.doc->undo.redo_count, redo);
    EXPECT_EQ(t.doc->undo.undo_count, 1);
    EXPECT_TRUE(pedit_option(t.doc.get(), "nonsense"));
    EXPECT_STREQ(last_log(t.doc.get()), "Choose an option shown in the PEDIT prompt.");
}

TEST(PeditCommand, UndoStopsAtTheStackLimit)
{
    Doc t;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}}, false));
    start(t);
    // The vertex list differs from its own reverse, so each R is a real change and records a step.
    for (int i = 0; i < 40; ++i) pedit_option(t.doc.get(), "R");
    EXPECT_EQ(t.doc->undo.undo_count, kUndoLimit);
    int undone = 0;
    for (int i = 0; i < 40; ++i) {
        // With the log emptied, last_log returns "" unless this U itself writes a message.
        t.doc->log_count = 0;
        pedit_option(t.doc.get(), "U");
        if (strcmp(last_log(t.doc.get()), "No PEDIT operation to undo.") == 0) break;
        undone++;
    }
    // The 33rd U finds nothing left and ends the loop before its 40 tries run out.
    EXPECT_EQ(undone, 32);
}

TEST(PeditCommand, MultipleRefusesVertexEditingAndConvertsLines)
{
    Doc t;
    entity_list_append_new(t.space(), polyline({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}}, false));
    entity_list_append_new(t.space(), line({0, 20, 0}, {10, 20, 0}));
    // start() would reset pedit_multiple to 0, so the fields are set by hand before pedit_convert
    // runs.
    snprintf(t.doc->command_name, sizeof t.doc->command_name, "PEDIT");
    t.doc->pedit_undo_base = 0;
    t.doc->pedit_target = 0;
    t.doc->pedit_multiple = 1;
    pedit_convert(t.doc.get(), false);
    EXPECT_EQ(t.doc->pedit_mode, 31);
    EXPECT_STREQ(t.doc->prompt, "Object is not a polyline. Convert to polyline? [Yes/No] <Yes>:");
    EXPECT_TRUE(pedit_option(t.doc.get(), "maybe"));
    EXPECT_STREQ(last_log(t.doc.get()), "Enter Yes or No.");
    EXPECT_TRUE(pedit_option(t.doc.get(), "Y"));
    EXPECT_EQ(t.at(1).type, ENTITY_POLYLINE);
    EXPECT_EQ(t.doc->pedit_mode, 2);
    EXPECT_TRUE(pedit_option(t.doc.get(), "E"));
    EXPECT_STREQ(last_log(t.doc.get()), "Edit Vertex requires a single polyline.");
    // The refused E recorded no step, so U takes back the conversion.
    EXPECT_TRUE(pedit_option(t.doc.get(), "U"));
    EXPECT_EQ(t.at(1).type, ENTITY_LINE);
    EXPECT_EQ(t.doc->pedit_mode, 2);  // the target itself was a polyline already
}

TEST(PeditCommand, ScriptOnEzdxfFixture)
{
    using namespace app_test;
    TempDir home;
    write_file(home / "mk.py", "import sys, ezdxf\n"
                               "d = ezdxf.new('R2010')\n"
                               "d.modelspace().add_lwpolyline([(0, 0), (10, 0), (10, 10), (0, 10)])\n"
                               "d.saveas(sys.argv[1])\n");
    ASSERT_EQ(run("/usr/bin/python3 '" + (home / "mk.py") + "' '" + (home / "in.dxf") + "'").status, 0);
    // The point 5,0 picks the polyline halfway along its bottom edge; U comes before any change
    // and must be refused.
    write_file(home / "s.scr", "PEDIT\n5,0\nU\nC\nR\nX\n");
    RunResult r = run(program(home) + " --headless --script '" + (home / "s.scr") + "' --export '" +
                      (home / "out.dxf") + "' '" + (home / "in.dxf") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("No PEDIT operation to undo."), std::string::npos) << r.out;
    // The export may hold either polyline type, and ezdxf reads their points through different
    // calls.
    write_file(home / "check.py", "import sys, ezdxf\n"
                                  "for e in ezdxf.readfile(sys.argv[1]).modelspace():\n"
                                  "    pts = e.get_points() if e.dxftype() == 'LWPOLYLINE' else e.points()\n"
                                  "    print(e.is_closed, [(round(p[0]), round(p[1])) for p in pts])\n");
    RunResult c = run("/usr/bin/python3 '" + (home / "check.py") + "' '" + (home / "out.dxf") + "'");
    ASSERT_EQ(c.status, 0) << c.out;
    // True comes from C, and the input order read backwards comes from R.
    EXPECT_EQ(c.out, "True [(0, 10), (10, 10), (10, 0), (0, 0)]\n");
}
