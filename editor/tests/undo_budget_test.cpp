// The undo budget seen from the command line: edits past it keep working and log the notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "app_test_support.h"
#include "cmd_support.h"
#include "files/dxf_reader.h"
#include "model/drawing.h"
#include "model/undo.h"

TEST(UndoBudget, EditsPastTheBudgetLogTheShortenedHistory)
{
    cmd_test::Doc d;
    for (int i = 0; i < 2000; ++i) d.add_line(Vec3{double(i), 0, 0}, Vec3{double(i), 1, 0});
    // Steps share what they did not change: the newest counts as the whole drawing (its edit
    // may change everything), the budget leaves room for two and a half finished steps beside it.
    d.run("LINE");
    for (int i = 0; i < 3; ++i) d.point(i, 5);
    d.doc->undo.budget_bytes = d.doc->undo.undo_bytes[1] + d.doc->undo.undo_bytes[0] * 5 / 2;
    for (int i = 3; i < 8; ++i) d.point(i, 5);
    d.enter();
    EXPECT_LE(d.doc->undo.undo_count, 3);
    EXPECT_GE(d.doc->undo.undo_count, 2);
    EXPECT_TRUE(d.logged("Undo history shortened to " + std::to_string(d.doc->undo.undo_count) +
                         " steps to stay within memory."));
    EXPECT_EQ(d.doc->drawing.entities.count, 2007u);
    // A history that stays at its shortened depth is announced once, not at every edit.
    int notices = 0;
    for (int32_t i = 0; i < d.doc->log_count; ++i)
        notices += std::string(d.doc->message_log[i]).rfind("Undo history shortened", 0) == 0;
    EXPECT_LE(notices, 2);
    const int32_t kept = d.doc->undo.undo_count;
    for (int32_t i = 0; i < kept; ++i) d.run("UNDO");
    EXPECT_EQ(d.doc->drawing.entities.count, 2007u - kept);
    d.run("UNDO");
    EXPECT_EQ(d.last_log(), "Nothing to undo.");
}

// An allocation that fails gives memory back from the history, oldest step first, redo steps
// last; the next edit says so. A budget of its own is kept to half of what the process may have.
TEST(UndoBudget, FailedAllocationsTakeTheOldestStepsAndBudgetsStayWithinMemory)
{
    cmd_test::Doc d;
    for (int i = 0; i < 3; ++i) {
        d.run("LINE");
        d.point(i, 0);
        d.point(i, 1);
        d.enter();
    }
    d.run("UNDO");
    ASSERT_EQ(d.doc->undo.undo_count, 2);
    ASSERT_EQ(d.doc->undo.redo_count, 1);
    struct Step {
        bool released;
        int32_t undo, redo;
    };
    const Step steps[] = {{true, 1, 1}, {true, 0, 1}, {true, 0, 0}, {false, 0, 0}};
    for (const Step &s : steps) {
        EXPECT_EQ(undo_release_oldest(&d.doc->undo), s.released);
        EXPECT_EQ(d.doc->undo.undo_count, s.undo);
        EXPECT_EQ(d.doc->undo.redo_count, s.redo);
    }
    d.run("LINE");
    d.point(5, 0);
    d.point(5, 1);
    d.enter();
    EXPECT_TRUE(d.logged("Memory ran out: the undo history was shortened to 1 steps.")) << d.last_log();
    EXPECT_EQ(d.doc->undo.undo_count, 1);
    EXPECT_EQ(d.doc->drawing.entities.count, 3u);

    UndoHistory h{};
    const uint64_t usable = undo_budget(&h) * 4;  // the default is a quarter
    h.budget_bytes = uint64_t(100000) << 20;
    EXPECT_EQ(undo_budget(&h), usable / 2 < h.budget_bytes ? usable / 2 : h.budget_bytes);
    h.budget_bytes = 1 << 20;
    EXPECT_EQ(undo_budget(&h), uint64_t(1) << 20);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers map far more than any address-space limit allows
#else
constexpr bool kSanitized = false;
#endif

// A budget far beyond the machine (100,000 MB) under a 2 GB address space: a hundred moves of
// 200,000 lines end as edits, not as the end of the program, and the drawing saves.
TEST(UndoBudget, HundredMovesOfAllWithinAnAddressLimit)
{
    ASSERT_EQ(app_test::run("prlimit --version >/dev/null").status, 0) << "prlimit (util-linux) is needed";
    app_test::TempDir home;
    std::filesystem::create_directories(home.path + "/.config/mirelkan");
    app_test::write_file(home.path + "/.config/mirelkan/options.conf", "version=1\nundo_memory_mb=100000\n");
    std::string lines = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200000; ++i) {
        std::string x = std::to_string(i);
        lines += "0\nLINE\n8\n0\n10\n" + x + "\n20\n0\n30\n0\n11\n" + x + "\n21\n1\n31\n0\n";
    }
    lines += "0\nENDSEC\n0\nEOF\n";
    app_test::write_file(home / "lines.dxf", lines);
    const int moves = kSanitized ? 10 : 100;
    std::string script = "SELECT\nALL\n\n";
    for (int i = 0; i < moves; ++i) script += "MOVE\n0,0\n1,0\n";
    app_test::write_file(home / "moves.scr", script);
    const std::string limit = kSanitized ? "" : "prlimit --as=2147483648 ";
    app_test::RunResult r = app_test::run("cd '" + home.path + "' && " + limit + app_test::program(home) +
                                          " --headless lines.dxf --script moves.scr --export moved.dxf");
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    EXPECT_EQ(r.out.find("out of memory"), std::string::npos);
    EXPECT_NE(r.out.find("Saved: moved.dxf"), std::string::npos);
    Drawing d;
    drawing_init(&d);
    char msg[256] = "";
    ASSERT_TRUE(dxf_load((home / "moved.dxf").c_str(), &d, 0, msg, sizeof msg)) << msg;
    ASSERT_EQ(d.entities.count, 200000u);
    EXPECT_EQ(std::as_const(d.entities).items[0].p0.x, double(moves));
    drawing_free(&d);
}
