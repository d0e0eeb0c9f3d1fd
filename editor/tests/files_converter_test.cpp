// The converter worker: its command line, library search, outcomes and leftovers.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/bridge_client.h"
#include "files/converter_worker.h"
#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "files_support.h"
#include "model/drawing.h"

using app_test::exists;
using app_test::read_file;
using app_test::run;
using app_test::write_file;
using files_test::ConverterEnv;
using files_test::ProgramCopy;
using files_test::TempDir;

namespace {

// Owns one Drawing for the length of a scope. The constructor runs drawing_init after the member
// is allocated, and the destructor body runs drawing_free before the unique_ptr deletes the
// storage, so an ASSERT that returns early from a test still releases the drawing.
struct DrawingBox {
    std::unique_ptr<Drawing> d = std::make_unique<Drawing>();
    DrawingBox() { drawing_init(d.get()); }
    ~DrawingBox() { drawing_free(d.get()); }
};

// Wraps the text in single quotes so that the shell passes spaces and dollar signs through
// untouched. Nothing inside is escaped, so the text must hold no single quote of its own.
std::string shq(const std::string &s)
{
    return "'" + s + "'";
}

// The array's own terminating NUL counts as part of the sentinel: 18 letters and spaces, CR, LF,
// 0x1A and the NUL give sizeof 22. Code that builds a file from it must pass the size, since a
// plain C string conversion would drop the last byte.
const char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";

}  // namespace

// Worker command lines run as the program itself, with the library chosen by the environment.
TEST(ConverterWorker, CommandLine)
{
    TempDir dir;
    std::string in = dir / "in.dwg", out = dir / "out.dxf", log = dir / "calls.log";
    write_file(in, "not a drawing");
    // One worker run with the exit status, output and library call it must give. Status 2 goes
    // with arguments that are refused before the library is called, 1 with a failed conversion and
    // 0 with success. The row with "a b c d e" has as many arguments as the accepted rows with
    // three numbers, so it is refused for its values and not for their count.
    struct Case {
        const char *name;
        const char *library;
        std::string args;
        int status;
        const char *output;  // stderr and stdout together; null: not checked
        const char *call;    // the library's log line; null: no call
    } cases[] = {
        {"three arguments", FAKE_OSTREL_LIBRARY, "a b c", 2, "", nullptr},
        {"five arguments", FAKE_OSTREL_LIBRARY, "a b c d e", 2, "", nullptr},
        {"options entry missing", FAKE_OSTREL_PLAIN_LIBRARY, shq(in) + " " + shq(out) + " 1012 1 0", 1,
         "Rebuild/update the Ostrel bridge to enable versioned/binary DXF.\n", nullptr},
        {"expected version needs options", FAKE_OSTREL_PLAIN_LIBRARY, shq(in) + " " + shq(out) + " 0 0 1015",
         1, "Rebuild/update the Ostrel bridge to enable versioned/binary DXF.\n", nullptr},
        {"plain entry for defaults", FAKE_OSTREL_PLAIN_LIBRARY, shq(in) + " " + shq(out) + " -1 0 0", 0, "",
         "convert"},
        {"four arguments", FAKE_OSTREL_LIBRARY, shq(in) + " " + shq(out), 0, "", "options 0 0 0"},
        {"options entry for defaults", FAKE_OSTREL_LIBRARY, shq(in) + " " + shq(out) + " 1032 0 0", 0, "",
         "options 1032 0 0"},
        {"binary output", FAKE_OSTREL_LIBRARY, shq(in) + " " + shq(out) + " 1012 1 0", 0, "",
         "options 1012 1 0"},
        {"failure text", FAKE_OSTREL_LIBRARY, "FAIL " + shq(in) + " " + shq(out), 1,
         "Fake converter refused the file.\n", "options 0 0 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is removed before each run because a row that expects no call checks for an
        // absent or empty log, and a line from the row before would look like a call.
        std::remove(log.c_str());
        std::string args = c.args, mode = "ok";
        // A leading "FAIL " is a mark for this loop and not a worker argument: its five characters
        // are cut off and the fake library is switched to its failing mode instead.
        if (args.rfind("FAIL ", 0) == 0) {
            args = args.substr(5);
            mode = "fail";
        }
        // The variables are set through env, so they reach just this child and leave the test
        // process as it was. The mode goes in unquoted, which holds because it is one of two plain
        // words.
        auto r = run("env ZELPA_OSTREL_LIBRARY=" + shq(c.library) + " FAKE_OSTREL_MODE=" + mode +
                     " FAKE_OSTREL_LOG=" + shq(log) + " " MIRELKAN_BINARY " --kv-convert-worker " + args);
        EXPECT_EQ(r.status, c.status);
        if (c.output) {
            EXPECT_EQ(r.out, c.output);
        }
        // A log that was never created is read as no call, the same as an empty one.
        std::string calls = exists(log) ? read_file(log) : "";
        if (!c.call) {
            EXPECT_EQ(calls, "");
        } else {
            // Splits the expected entry into the function word and its numbers, so that the two
            // paths can be put between them. "options 1012 1 0" becomes "options", the input, the
            // output and then " 1012 1 0"; "convert" has no numbers and gets " 0 0 0".
            std::string entry = c.call, word = entry.substr(0, entry.find(' '));
            std::string expect = word + " " + in + " " + out + (entry.size() > word.size() ? entry.substr(word.size()) : " 0 0 0");
            // Compares the first log line alone, as the fake library can log further lines after
            // the call.
            EXPECT_EQ(calls.substr(0, calls.find('\n')), expect);
        }
    }
}

// The library is looked for beside the program, never in the working folder; a library whose
// version entry does not answer 1 is skipped.
TEST(ConverterWorker, LibrarySearch)
{
    ProgramCopy prog;
    // The working folder and the data folder are kept apart, so the decoy libraries lie in the
    // first while the log, the input and the rejected copy lie in the second.
    TempDir cwd, dir;
    std::string in = dir / "in.dwg", out = dir / "out.dxf", log = dir / "calls.log";
    write_file(in, "not a drawing");
    // Puts loadable libraries at two places under the working folder. They are the same file that
    // succeeds further down, so loading either one would create the log and make the first run
    // succeed.
    std::filesystem::create_directories(cwd.path + "/build/ostrel");
    std::filesystem::copy_file(FAKE_OSTREL_LIBRARY, cwd / "kv_ostrel.so");
    std::filesystem::copy_file(FAKE_OSTREL_LIBRARY, cwd / "build/ostrel/kv_ostrel.so");
    // A copy under its own path lets FAKE_OSTREL_REJECT single out this file, while other copies
    // of the same library go on being accepted.
    std::string rejected = dir / "rejected.so";
    std::filesystem::copy_file(FAKE_OSTREL_LIBRARY, rejected);
    // The prefix ends inside env's list of assignments, so a run can add ZELPA_OSTREL_LIBRARY
    // before the program's name. The variable is unset first, so a value from the developer's
    // shell cannot supply a library.
    std::string worker = "cd " + shq(cwd.path) + " && env -u ZELPA_OSTREL_LIBRARY FAKE_OSTREL_LOG=" +
                         shq(log) + " FAKE_OSTREL_REJECT=" + shq(rejected) + " ";
    std::string tail = " --kv-convert-worker " + shq(in) + " " + shq(out);

    auto none = run(worker + shq(prog.exe) + tail);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "DWG/binary DXF requires the optional Ostrel converter.\n");
    EXPECT_FALSE(exists(log)) << "a library of the working folder was loaded";

    // Naming a library that is rejected must end in the same message as having none, since no
    // other place holds one yet.
    auto skipped = run(worker + "ZELPA_OSTREL_LIBRARY=" + shq(rejected) + " " + shq(prog.exe) + tail);
    EXPECT_EQ(skipped.status, 1);
    EXPECT_EQ(skipped.out, "DWG/binary DXF requires the optional Ostrel converter.\n");

    struct Place {
        const char *name;
        std::string path;
    } places[] = {{"beside the program", prog.folder + "/kv_ostrel.so"},
                  {"below the program's folder", prog.folder + "/ostrel/kv_ostrel.so"}};
    // Each place is tried with the rejected library still named in the environment, so success
    // shows that the search goes on after a rejection instead of stopping at the first file it
    // finds.
    for (const Place &p : places) {
        SCOPED_TRACE(p.name);
        std::filesystem::create_directories(std::filesystem::path(p.path).parent_path());
        std::filesystem::copy_file(FAKE_OSTREL_LIBRARY, p.path);
        // Without this the second place could pass on the log line that the first one left.
        std::remove(log.c_str());
        auto bound = run(worker + "ZELPA_OSTREL_LIBRARY=" + shq(rejected) + " " + shq(prog.exe) + tail);
        EXPECT_EQ(bound.status, 0) << bound.out;
        EXPECT_NE(read_file(log).find("options " + in + " " + out + " 0 0 0"), std::string::npos);
        // Taking the library away again makes the next place the sole source, so the second pass
        // cannot succeed through the first location.
        std::filesystem::remove(p.path);
    }

    // The same order in this process: the environment first, then the program's folder.
    setenv("ZELPA_OSTREL_LIBRARY", rejected.c_str(), 1);
    char candidates[kBridgeCandidateCount][kBridgePathSize];
    // With the variable set there are three candidates: its value and the two places in the
    // program's folder. The working folder adds none.
    ASSERT_EQ(bridge_candidates(candidates), 3);
    EXPECT_STREQ(candidates[0], rejected.c_str());
    // This call runs inside the test process, so the program's folder is that of the test binary,
    // found through /proc/self/exe, and not the ProgramCopy used above.
    EXPECT_EQ(std::string(candidates[1]), std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/kv_ostrel.so");
    EXPECT_EQ(std::string(candidates[2]),
              std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/ostrel/kv_ostrel.so");
    // The variable belongs to the whole process, and a later test that runs here would otherwise
    // still be pointed at the rejected library.
    unsetenv("ZELPA_OSTREL_LIBRARY");
}

// Every way the worker can end, seen through opening a DWG file: the message, the untouched
// drawing, and no interchange folder left behind.
TEST(ConverterWorker, OpenOutcomes)
{
    TempDir dir;
    std::string path = dir / "plan.dwg";
    write_file(path, "not a drawing");
    // Pairs a mode of the fake library with the exact message the caller must get. A null message
    // stands for the long output, which is compared with the text of 511 letters below.
    struct Case {
        const char *mode;
        const char *message;
    } cases[] = {
        {"fail", "Fake converter refused the file.\n"},
        {"long", nullptr},
        {"exit3", "Drawing converter failed (exit 3)."},
        {"segv", "Drawing converter stopped unexpectedly (signal 11). The current drawing was preserved."},
        {"ok", ""},
        {"notices", "left out: 8 VISUALSTYLE objects\nHATCH with handle 9: style kept"},
    };
    // The buffer below holds 512 bytes, so 511 characters and the terminating NUL are what remains
    // of a longer output.
    const std::string kept(511, 'x');  // the worker's output is cut to the caller's buffer
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ConverterEnv env(c.mode);
        DrawingBox box;
        // The single point marks the old drawing. It has to survive a failed open and be gone
        // after a successful one, where a line and a circle take its place.
        entity_list_append(&box.d->entities, entity_init(ENTITY_POINT, 0));
        // The buffer starts with other text so that the "ok" row, which expects an empty message,
        // shows that success clears it.
        char msg[512] = "stale";
        bool ok = drawing_file_open(path.c_str(), box.d.get(), 0, 0, msg, sizeof msg);
        const char *expected = c.message ? c.message : kept.c_str();
        // Success normally means an empty message. The "notices" row is the exception: its open
        // succeeds and the message carries what the conversion left out.
        EXPECT_EQ(ok, expected[0] == 0 || std::string(c.mode) == "notices");
        EXPECT_STREQ(msg, expected);
        if (ok) {
            ASSERT_EQ(box.d->entities.count, 2u);
            EXPECT_EQ(box.d->entities.items[0].type, ENTITY_LINE);
            EXPECT_EQ(box.d->entities.items[1].type, ENTITY_CIRCLE);
        } else {
            ASSERT_EQ(box.d->entities.count, 1u);
            EXPECT_EQ(box.d->entities.items[0].type, ENTITY_POINT);
        }
        // This holds for failures too: after a crash by signal the worker cannot tidy up, so the
        // folder has to be removed on the editor's side.
        EXPECT_EQ(env.interchange_left(), 0);
        EXPECT_NE(env.calls().find("options " + path + " "), std::string::npos);
    }
}

// A worker that runs past the time limit is killed; the guard's message names the operation.
TEST(ConverterWorker, TimeLimitKillsTheWorker)
{
    TempDir dir;
    std::string path = dir / "slow.dwg";
    write_file(path, "not a drawing");
    ConverterEnv env("sleep");
    DrawingBox box;
    char msg[512] = "";
    auto start = std::chrono::steady_clock::now();
    // The outer operation sets the limit; the open nests inside it under the same label.
    file_op_begin("Opening drawing", 400);
    bool ok = drawing_file_open(path.c_str(), box.d.get(), 0, 0, msg, sizeof msg);
    // The outer end turns the expired limit into the final result and message, so both are checked
    // after this call and not straight after the open.
    ok = file_op_end(ok, msg, sizeof msg);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(ok);
    EXPECT_EQ(std::string(msg).rfind("Opening drawing stopped: time limit exceeded", 0), 0u) << msg;
    // A wide bound for slow machines. It tells a killed worker from one that was waited for until
    // it ended by itself.
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(box.d->entities.count, 0u);
    EXPECT_EQ(env.interchange_left(), 0);
    // The brackets keep the search from finding itself: the pattern matches "kv-convert-worker",
    // but the command line of the shell that runs pgrep holds "[k]v-convert-worker", which does
    // not match. A status other than 0 means that no such process was found.
    EXPECT_NE(run("pgrep -f " + shq("[k]v-convert-worker " + path)).status, 0) << "the worker still runs";
}

// A child the library started ends with the worker when the time limit stops it.
TEST(ConverterWorker, TimeLimitEndsTheLibrarysChildren)
{
    TempDir dir;
    std::string path = dir / "slow.dwg";
    write_file(path, "not a drawing");
    ConverterEnv env("child");
    DrawingBox box;
    char msg[512] = "";
    // The limit has to leave the library time to start its child and log it, because the ASSERT
    // below needs the "child" line.
    file_op_begin("Opening drawing", 1500);
    bool ok = drawing_file_open(path.c_str(), box.d.get(), 0, 0, msg, sizeof msg);
    ok = file_op_end(ok, msg, sizeof msg);
    EXPECT_FALSE(ok);
    std::string calls = env.calls();
    size_t at = calls.find("child ");
    ASSERT_NE(at, std::string::npos) << calls;
    // Skips the six characters of "child " and reads the number behind them; atoi stops at the
    // first character that is no digit. A line "child 4711" gives /proc/4711.
    const std::string proc = "/proc/" + std::to_string(std::atoi(calls.c_str() + at + 6));
    // Ended: gone, or a zombie waiting for its new parent.
    bool ended = false;
    // Polls up to 40 times with 50 ms between, about 2 seconds in all, because a process that was
    // killed may take a moment to leave the process table.
    for (int i = 0; i < 40 && !ended; ++i) {
        std::string stat = read_file(proc + "/stat");
        // The process name stands in parentheses and may hold a parenthesis itself, so the last
        // one is searched for. The state letter comes two characters later: in "4711 (name) Z 1"
        // that is the Z of a zombie.
        size_t close_paren = stat.rfind(')');
        ended = stat == "<missing>" || (close_paren != std::string::npos && stat.compare(close_paren + 2, 1, "Z") == 0);
        if (!ended) usleep(50000);
    }
    EXPECT_TRUE(ended) << proc << " still runs";
}

// Routes by extension and sentinel, and the format checks.
TEST(ConverterWorker, OpenRoutes)
{
    TempDir dir;
    const std::string r12 = "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1\n20\n2\n30\n0\n0\nENDSEC\n0\nEOF\n";
    // Built with the array's full size so that the NUL at the end of the sentinel is in the file,
    // followed by four bytes of other content.
    const std::string binary = std::string(kBinarySentinel, sizeof kBinarySentinel) + "rest";
    // The rows pass 0 for automatic choice, 1 for ASCII DXF, 2 for DWG and 5 for binary DXF, while
    // 3 is refused as invalid. The converter flag tells whether the library must have been called,
    // so a mismatch has to be found before any worker does a conversion.
    struct Case {
        const char *name;
        const char *file;
        std::string content;
        int32_t format, version;
        bool converter;
        const char *message;  // null: success
    } cases[] = {
        {"upper-case DXF holding binary DXF", "BIN.DXF", binary, 0, 0, true, nullptr},
        {"no extension, binary DXF", "binary", binary, 0, 0, true, nullptr},
        {"binary DXF chosen", "bin.dxf", binary, 5, 0, true, nullptr},
        {"no extension, ASCII", "ascii", r12, 0, 0, false, nullptr},
        {"DWG", "plan.DWG", "whatever", 2, 0, true, nullptr},
        {"DWG holding the sentinel", "plan.dwg", binary, 0, 0, true, nullptr},
        {"DWG chosen as binary DXF", "plan.dwg", "whatever", 5, 0, false,
         "Selected file type does not match the file. Choose Auto, native ASCII DXF, binary DXF or DWG as "
         "appropriate."},
        {"binary DXF chosen as ASCII", "bin.dxf", binary, 1, 0, false,
         "Selected file type does not match the file. Choose Auto, native ASCII DXF, binary DXF or DWG as "
         "appropriate."},
        {"ASCII chosen as DWG", "plan.dxf", r12, 2, 0, false,
         "Selected file type does not match the file. Choose Auto, native ASCII DXF, binary DXF or DWG as "
         "appropriate."},
        {"STL with a version", "part.stl", "solid x\n", 0, 1015, false, "DXF read options cannot be applied to STL/SVG."},
        {"bad format", "plan.dxf", r12, 3, 0, false, "Invalid file format/version selection."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each row, so that the calls read below are those of this row's
        // open.
        ConverterEnv env;
        std::string path = dir / c.file;
        write_file(path, c.content);
        DrawingBox box;
        char msg[512] = "";
        bool ok = drawing_file_open(path.c_str(), box.d.get(), c.format, c.version, msg, sizeof msg);
        EXPECT_EQ(ok, c.message == nullptr) << msg;
        if (c.message) {
            EXPECT_STREQ(msg, c.message);
        }
        // The log decides the route: a call means that the file went through the converter, and an
        // empty log means it was read directly or refused. The "no extension, ASCII" row succeeds
        // with no call at all.
        EXPECT_EQ(!env.calls().empty(), c.converter);
        EXPECT_EQ(env.interchange_left(), 0);
        // Several rows share a file name with different content, so nothing is left for the next
        // one to pick up.
        std::remove(path.c_str());
    }
}

// The version selected for opening is the version the converter must find, and the drawing
// reports it as read.
TEST(ConverterWorker, ExpectedVersionAndDescriptors)
{
    TempDir dir;
    std::string path = dir / "plan.dwg";
    write_file(path, "whatever");
    ConverterEnv env;
    // A descriptor the editor holds open without close-on-exec must not reach the worker.
    int fd = open((dir / "held.txt").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    DrawingBox box;
    char msg[512] = "";
    ASSERT_TRUE(drawing_file_open(path.c_str(), box.d.get(), 2, 1015, msg, sizeof msg)) << msg;
    EXPECT_EQ(box.d->source_version, 1015);
    std::string calls = env.calls();
    EXPECT_EQ(calls.rfind("options " + path + " ", 0), 0u) << calls;
    // The three numbers at the end are the output version, the binary flag and the version
    // expected of the input. The selected 1015 must arrive as the last one, with the output
    // version left at -1 and the output in ASCII.
    EXPECT_NE(calls.find(" -1 0 1015\n"), std::string::npos) << calls;
    // The fake library logs an "open-fd" line for a descriptor it finds open, so the absence of
    // that text shows that held.txt was not inherited.
    EXPECT_EQ(calls.find("open-fd"), std::string::npos) << calls;
    // The worker must not share the editor's standard input, or it could take what is typed at a
    // terminal.
    EXPECT_NE(calls.find("\nstdin /dev/null\n"), std::string::npos) << calls;
    close(fd);
}

// Without a recorded program path the worker cannot start.
TEST(ConverterWorker, NotInitialized)
{
    TempDir dir;
    std::string path = dir / "plan.dwg";
    write_file(path, "whatever");
    ConverterEnv env;
    // The empty string stands for no recorded path. It is set after the environment object is
    // built, directly before the open that has to notice it.
    converter_set_own_path("");
    DrawingBox box;
    char msg[512] = "";
    EXPECT_FALSE(drawing_file_open(path.c_str(), box.d.get(), 0, 0, msg, sizeof msg));
    EXPECT_STREQ(msg, "Drawing converter worker has not been initialized.");
    EXPECT_EQ(env.interchange_left(), 0);
}

// The program records its own path at start-up, so a headless open of a DWG runs the worker.
TEST(ConverterWorker, ProgramOpensThroughTheWorker)
{
    TempDir home, dir;
    std::string path = dir / "plan.dwg";
    write_file(path, "whatever");
    // TMPDIR points into this test's folder, so the interchange folders of the program's runs can
    // be counted there at the end. The trailing space lets a run add FAKE_OSTREL_MODE before the
    // program's name.
    std::string env = "env TMPDIR=" + shq(dir.path) + " ZELPA_OSTREL_LIBRARY=" + shq(FAKE_OSTREL_LIBRARY) + " ";
    auto ok = run(env + app_test::program(home) + " --headless " + shq(path));
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("Opened " + path + " [DWG, "), std::string::npos) << ok.out;
    // What the conversion left out follows the open, a notice a line.
    auto noticed = run(env + "FAKE_OSTREL_MODE=notices " + app_test::program(home) + " --headless " + shq(path));
    EXPECT_EQ(noticed.status, 0) << noticed.out;
    const size_t opened = noticed.out.find("Opened " + path + " [DWG, ");
    const size_t first = noticed.out.find("\nleft out: 8 VISUALSTYLE objects\n");
    EXPECT_NE(opened, std::string::npos) << noticed.out;
    EXPECT_GT(first, opened) << noticed.out;
    EXPECT_NE(noticed.out.find("\nHATCH with handle 9: style kept\n"), std::string::npos) << noticed.out;
    // A crash of the worker reaches the caller as an ordinary failure: the program itself ends
    // with status 1 instead of dying by the same signal.
    auto crash = run(env + "FAKE_OSTREL_MODE=segv " + app_test::program(home) + " --headless " + shq(path));
    EXPECT_EQ(crash.status, 1);
    EXPECT_NE(crash.out.find("Drawing converter stopped unexpectedly (signal 11)."), std::string::npos) << crash.out;
    EXPECT_EQ(files_test::count_entries(dir.path, "kv-interchange-"), 0);
}

// Follows one folder from creation to removal, then two values of TMPDIR under which none can be
// made. In both failures the message must end with the system's own text for the error.
TEST(ConverterWorker, InterchangeFolder)
{
    TempDir dir;
    char out[kWorkerPathSize], msg[256] = "";
    setenv("TMPDIR", dir.path.c_str(), 1);
    ASSERT_TRUE(interchange_temp_dir(out, msg, sizeof msg)) << msg;
    EXPECT_EQ(std::string(out).rfind(dir.path + "/kv-interchange-", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(out, &st), 0);
    // Only the owner may enter the folder, since it holds the user's drawing while it is
    // converted. The mask drops the file type bits, which st_mode carries as well.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // With a file inside, a plain rmdir would fail, so the removal has to clear the content first.
    write_file(std::string(out) + "/left.dxf", "x");
    interchange_remove(out);
    EXPECT_FALSE(exists(out));
    setenv("TMPDIR", (dir.path + "/missing").c_str(), 1);
    EXPECT_FALSE(interchange_temp_dir(out, msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot create interchange temporary directory: No such file or directory");
    setenv("TMPDIR", std::string(2040, 'a').c_str(), 1);
    EXPECT_FALSE(interchange_temp_dir(out, msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot create interchange temporary directory: File name too long");
    // Later tests in this process also create temporary folders and must not see the overlong
    // name.
    unsetenv("TMPDIR");
}

// An output the library moves into place is read while the worker still ends; what the worker
// does after the move still decides the open, and a refused open leaves the drawing as it was.
TEST(ConverterWorker, OutputMovedIntoPlace)
{
    TempDir dir;
    std::string path = dir / "plan.dwg";
    write_file(path, "not a drawing");
    struct Case {
        const char *mode;
        int64_t limit_ms;     // 0: the open's own limit
        const char *message;  // null: success; a prefix otherwise
    } cases[] = {
        {"moved", 0, nullptr},
        {"moved-fail", 0, "Fake converter failed after its output."},
        {"moved-segv", 0, "Drawing converter stopped unexpectedly (signal 11)."},
        {"moved-sleep", 1500, "Opening drawing stopped: time limit exceeded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ConverterEnv env(c.mode);
        DrawingBox box;
        entity_list_append(&box.d->entities, entity_init(ENTITY_POINT, 0));
        char msg[512] = "";
        // A row without a limit opens with no outer operation, so the open sets its own. Begin and
        // end share the same condition because they must stay paired.
        if (c.limit_ms) file_op_begin("Opening drawing", c.limit_ms);
        bool ok = drawing_file_open(path.c_str(), box.d.get(), 0, 0, msg, sizeof msg);
        if (c.limit_ms) ok = file_op_end(ok, msg, sizeof msg);
        EXPECT_EQ(ok, c.message == nullptr) << msg;
        if (c.message) {
            EXPECT_EQ(std::string(msg).rfind(c.message, 0), 0u) << msg;
            ASSERT_EQ(box.d->entities.count, 1u);
            EXPECT_EQ(box.d->entities.items[0].type, ENTITY_POINT);
        } else {
            EXPECT_STREQ(msg, "");
            ASSERT_EQ(box.d->entities.count, 2u);
            // The drawing comes from the moved file, and the point that was there before is gone.
            EXPECT_EQ(box.d->entities.items[0].type, ENTITY_LINE);
        }
        EXPECT_EQ(env.interchange_left(), 0);
        EXPECT_NE(run("pgrep -f " + shq("[k]v-convert-worker " + path)).status, 0) << "the worker still runs";
    }
}

// The early read runs while the worker waits (it sees the read's mark before ending), and only
// for a file moved in: one written in place is left for the caller after the exit.
TEST(ConverterWorker, EarlyReadOnlyOfAMovedOutput)
{
    TempDir dir;
    std::string path = dir / "plan.dwg";
    write_file(path, "not a drawing");
    // State shared with the two callbacks below: the path of the output, and the text that the
    // early read found there.
    struct Mark {
        std::string output, seen;
    };
    for (const char *mode : {"moved-ack", "ok"}) {
        SCOPED_TRACE(mode);
        ConverterEnv env(mode);
        std::string work = env.tmp / "work";
        ASSERT_TRUE(std::filesystem::create_directory(work));
        Mark mark{work + "/drawing.dxf", ""};
        // Names the folder and file to watch, the read, the step that takes a read back, their
        // context and two result flags. The lambdas capture nothing, so they convert to plain
        // function pointers and reach the mark through the context.
        ConverterOutputRead early = {work.c_str(), "drawing.dxf",
                                     [](void *ctx, const char *read) {
                                         auto *m = (Mark *)ctx;
                                         m->seen = read_file(read);
                                         // In the "moved-ack" mode the library waits for this file
                                         // before it ends, so the message "acknowledged" can come
                                         // only from a read made while the worker was still
                                         // running.
                                         write_file(m->output + ".ack", "");
                                         return true;
                                     },
                                     [](void *ctx) { ((Mark *)ctx)->seen.clear(); }, &mark, false, false};
        char msg[256] = "";
        bool ok = run_converter_worker(MIRELKAN_BINARY, path.c_str(), mark.output.c_str(), -1, 0, 0, msg, sizeof msg,
                                       &early);
        EXPECT_TRUE(ok) << msg;
        bool moved = std::string(mode) == "moved-ack";
        // The "ok" mode writes its output in place, so the callback must not run and both flags
        // stay false, although the conversion itself succeeds.
        EXPECT_EQ(early.ran, moved);
        EXPECT_EQ(early.ok, moved);
        if (moved) {
            EXPECT_STREQ(msg, "acknowledged");
            EXPECT_EQ(mark.seen.rfind("0\nSECTION", 0), 0u);
        }
        EXPECT_TRUE(mark.seen.empty() || moved);
    }
}

// The output is read while the library still checks it (before it is moved into place); the read
// stands only for that very file moved in unchanged, and a failed check leaves the drawing as it was.
// A file of 2004 or older, which the check writes again, is read once it is in place.
TEST(ConverterWorker, OutputReadWhileChecked)
{
    TempDir dir;
    std::string path = dir / "plan.dwg";
    write_file(path, "not a drawing");
    // The entity list tells which file content ended up in the drawing. In "checked-rewrite" an
    // early read took place, but the file moved in is a different one, so the third entity proves
    // that it was read again.
    struct Case {
        const char *mode;
        bool ok;
        const char *message;
        std::vector<EntityType> read;
    } cases[] = {
        {"checked", true, "read before the move", {ENTITY_LINE, ENTITY_CIRCLE}},
        {"checked-rewrite", true, "read before the move", {ENTITY_LINE, ENTITY_CIRCLE, ENTITY_LINE}},
        {"checked-old", true, "not read before the move", {ENTITY_LINE, ENTITY_CIRCLE, ENTITY_LINE}},
        {"checked-scratch", true, "read before the move", {ENTITY_LINE, ENTITY_CIRCLE}},
        {"checked-fail", false, "Fake converter's check refused the output.\n", {ENTITY_POINT}},
        {"checked-segv", false,
         "Drawing converter stopped unexpectedly (signal 11). The current drawing was preserved.", {ENTITY_POINT}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        ConverterEnv env(c.mode);
        DrawingBox box;
        entity_list_append(&box.d->entities, entity_init(ENTITY_POINT, 0));
        char msg[512] = "";
        EXPECT_EQ(drawing_file_open(path.c_str(), box.d.get(), 0, 0, msg, sizeof msg), c.ok) << msg;
        EXPECT_STREQ(msg, c.message);
        // An ASSERT and not an EXPECT, because the loop below indexes the items by the expected
        // count and must not run past a shorter list.
        ASSERT_EQ(box.d->entities.count, c.read.size());
        for (size_t i = 0; i < c.read.size(); ++i)
            EXPECT_EQ(box.d->entities.items[i].type, c.read[i]) << i;
        EXPECT_EQ(env.interchange_left(), 0);
    }
}

// The worker's environment asks for huge pages and a heap grown in large steps, keeps the user's
// own allocator settings and every other setting of the editor's.
TEST(ConverterWorker, EnvironmentAsksForHugePages)
{
    // The text is copied because the pointer from getenv may no longer be valid once setenv
    // changes the variable. Afterwards the pointer serves only to tell unset from empty.
    const char *saved = getenv("GLIBC_TUNABLES");
    std::string keep = saved ? saved : "";
    // A setting is added only where the user has none of that exact name: "hugetlb=0" and
    // "hugetlb=10" both stay and just top_pad is added, whereas "xglibc.malloc.top_pad" is another
    // name and suppresses nothing. The top_pad value is 64 MiB, 64 x 1024 x 1024 = 67108864.
    struct Case {
        const char *tunables;  // null: unset
        const char *expected;
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864"},
        {"", "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864"},
        {"glibc.malloc.check=3", "glibc.malloc.check=3:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864"},
        {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0:glibc.malloc.top_pad=67108864"},
        {"glibc.malloc.top_pad=0:glibc.malloc.hugetlb=2", "glibc.malloc.top_pad=0:glibc.malloc.hugetlb=2"},
        {"glibc.malloc.hugetlb=10", "glibc.malloc.hugetlb=10:glibc.malloc.top_pad=67108864"},
        {"xglibc.malloc.top_pad=1", "xglibc.malloc.top_pad=1:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864"},
    };
    setenv("MIRELKAN_ENV_PROBE", "kept", 1);
    for (const Case &c : cases) {
        if (c.tunables) setenv("GLIBC_TUNABLES", c.tunables, 1);
        else unsetenv("GLIBC_TUNABLES");
        char *made = nullptr;
        // The returned array and the string handed back through the argument belong together and
        // are released by one call at the end of the pass.
        char **env = converter_worker_environment(&made);
        int tunables = 0;
        bool probe = false;
        for (char **e = env; *e; ++e) {
            // Fifteen is the length of "GLIBC_TUNABLES=", so the comparison below starts at the
            // value.
            if (!strncmp(*e, "GLIBC_TUNABLES=", 15)) {
                ++tunables;
                EXPECT_STREQ(*e + 15, c.expected) << (c.tunables ? c.tunables : "(unset)");
            }
            probe = probe || !strcmp(*e, "MIRELKAN_ENV_PROBE=kept");
        }
        // Exactly one entry: the new value must replace the inherited one, as with two of the same
        // name it would be unclear which one counts.
        EXPECT_EQ(tunables, 1);
        EXPECT_TRUE(probe);
        converter_worker_environment_free(env, made);
    }
    unsetenv("MIRELKAN_ENV_PROBE");
    // Puts the variable back as it was found, including the case where it was not set at all.
    if (saved) setenv("GLIBC_TUNABLES", keep.c_str(), 1);
    else unsetenv("GLIBC_TUNABLES");
}
