// Module file access and child processes: atomic writes, bounded reads, listings, the desktop
// opener (a recording fake on PATH), and process jobs with exit codes, limits and captures.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/document.h"
#include "modules/module_host.h"
#include "modules/value.h"
#include "dxf_read_support.h"
#include "modules_support.h"

namespace {

using modules_test::head;
using modules_test::host;

// The stream is not checked: a file that cannot be opened gives an empty string, as an empty file
// does, so a comparison fails instead of throwing.
std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct FilesFixture : testing::Test {
    std::string dir = dxftest::temp_dir("modfiles");
    void TearDown() override { dxftest::remove_dir(dir); }
    // Mode 0 creates a file and refuses an existing one, mode 1 also replaces, and mode 2 is
    // refused. Lengths travel beside the pointers, so "" is a write of zero bytes.
    int32_t write(const std::string &path, const std::string &bytes, uint32_t mode)
    {
        return host().file->file_write(path.c_str(), path.size(), bytes.data(), bytes.size(), mode);
    }
};

TEST_F(FilesFixture, WritesAreAtomicAndReadsBounded)
{
    std::string f = dir + "/a.txt";
    ASSERT_EQ(write(f, "hello world", 0), KV_OK);
    EXPECT_EQ(write(f, "other", 0), KV_E_ALREADY_EXISTS);
    EXPECT_EQ(slurp(f), "hello world");
    // The new text has 11 bytes; the read limits of 10 and 11 and the expected st.size below
    // depend on that length.
    EXPECT_EQ(write(f, "replaced!!!", 1), KV_OK);
    EXPECT_EQ(slurp(f), "replaced!!!");
    EXPECT_EQ(write(f, "x", 2), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(write(dir + "/no/such/folder.txt", "x", 1), KV_E_IO);
    EXPECT_EQ(host().file->file_write(f.c_str(), f.size(), nullptr, 1, 1), KV_E_INVALID_ARGUMENT);
    for (const auto &e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".kvapi-"), std::string::npos) << e.path();

    FileBuffer *b = nullptr;
    EXPECT_EQ(host().file->file_read(f.c_str(), f.size(), 10, &b), KV_E_BUFFER_TOO_SMALL);
    ASSERT_EQ(host().file->file_read(f.c_str(), f.size(), 11, &b), KV_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(b->data), b->length), "replaced!!!");
    host().file->file_buffer_free(b);
    std::string empty = dir + "/empty";
    ASSERT_EQ(write(empty, "", 0), KV_OK);
    ASSERT_EQ(host().file->file_read(empty.c_str(), empty.size(), 0, &b), KV_OK);
    EXPECT_EQ(b->length, 0u);
    // data is read although length is 0: the buffer must keep a zero byte after its contents, even
    // for an empty file.
    EXPECT_EQ(b->data[0], 0);
    host().file->file_buffer_free(b);
    EXPECT_EQ(host().file->file_read(dir.c_str(), dir.size(), 0, &b), KV_E_INVALID_ARGUMENT);
    // 16777217 is 16 MiB plus one. The limit itself is refused, although the file has only 11
    // bytes.
    EXPECT_EQ(host().file->file_read(f.c_str(), f.size(), 16777217, &b), KV_E_INVALID_ARGUMENT);
    std::string missing = dir + "/missing";
    EXPECT_EQ(host().file->file_read(missing.c_str(), missing.size(), 0, &b), KV_E_NOT_FOUND);

    FileStat st;
    EXPECT_EQ(host().file->file_stat(missing.c_str(), missing.size(), sizeof st, &st), KV_E_NOT_FOUND);
    EXPECT_EQ(host().file->file_stat(f.c_str(), f.size(), 39, &st), KV_E_BUFFER_TOO_SMALL);
    ASSERT_EQ(host().file->file_stat(f.c_str(), f.size(), sizeof st, &st), KV_OK);
    EXPECT_EQ(st.size, 11u);
    EXPECT_EQ(st.kind, 2u);
    ASSERT_EQ(host().file->file_stat(dir.c_str(), dir.size(), sizeof st, &st), KV_OK);
    EXPECT_EQ(st.kind, 1u);
    // The 8 bytes include the embedded zero: 3 for "bad", the zero, and 4 for "path". A host that
    // measured the text itself would stop at "bad" and miss it.
    EXPECT_EQ(host().file->file_stat("bad\0path", 8, sizeof st, &st), KV_E_INVALID_ARGUMENT);
}

TEST_F(FilesFixture, ListingsSortFoldersFirstAndStopAtDanglingLinks)
{
    // By name alone "zfolder" would come last, so finding it first shows that folders precede
    // files. Among the files ".hidden" leads because '.' sorts before letters.
    std::filesystem::create_directories(dir + "/zfolder");
    dxftest::write_file(dir + "/b.txt", "12345");
    dxftest::write_file(dir + "/.hidden", "");
    dxftest::write_file(dir + "/a.txt", "1");
    FolderListing l;
    ASSERT_EQ(host().file->folder_list(dir.c_str(), dir.size(), 0, sizeof l, &l), KV_OK);
    ASSERT_EQ(l.entries.kind, VALUE_ARRAY);
    std::string order;
    for (uint64_t i = 0; i < l.entries.u.array.count; ++i) {
        const Value &m = l.entries.u.array.items[i];
        const Value *name = value_map_find(m.u.map.entries, m.u.map.count, "name");
        const Value *size = value_map_find(m.u.map.entries, m.u.map.count, "size");
        const Value *flags = value_map_find(m.u.map.entries, m.u.map.count, "flags");
        // Each entry becomes "name:flags", plus ":size" for files, whose flags are 2; folders have
        // 1. "b.txt" with its 5 bytes gives "b.txt:2:5 ".
        order += std::string(name->u.string.data) + ":" + std::to_string(flags->u.integer) +
                 (flags->u.integer == 2 ? ":" + std::to_string(size->u.integer) : "") + " ";
    }
    EXPECT_EQ(order, "zfolder:1 .hidden:2:0 a.txt:2:1 b.txt:2:5 ");
    host().command->operation_result_release(reinterpret_cast<OperationResult *>(&l));
    // The folder holds four entries, so a limit of 3 is one short. The limit of 4097 is refused as
    // an argument, whatever the folder holds.
    EXPECT_EQ(host().file->folder_list(dir.c_str(), dir.size(), 3, sizeof l, &l), KV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(host().file->folder_list(dir.c_str(), dir.size(), 4097, sizeof l, &l), KV_E_INVALID_ARGUMENT);
    ASSERT_EQ(::symlink((dir + "/gone").c_str(), (dir + "/dangling").c_str()), 0);
    EXPECT_EQ(host().file->folder_list(dir.c_str(), dir.size(), 0, sizeof l, &l), KV_E_NOT_FOUND);
    std::string file = dir + "/a.txt";
    EXPECT_EQ(host().file->folder_list(file.c_str(), file.size(), 0, sizeof l, &l), KV_E_IO);
}

TEST_F(FilesFixture, OpenerGetsAPercentEncodedFileUrl)
{
    // A recording xdg-open first on PATH.
    std::string bin = dir + "/bin", record = dir + "/opened.txt";
    std::filesystem::create_directories(bin);
    // The script writes to a ".part" file and renames it, so the loop that waits for the record
    // never sees half a URL. printf adds no newline, which lets the comparison be exact.
    dxftest::write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + ".part'\nmv '" + record +
                                               ".part' '" + record + "'\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + old_path).c_str(), 1);
    std::string f = dir + "/my plan;$(x).pdf";
    dxftest::write_file(f, "%PDF");
    EXPECT_EQ(host().file->file_open_external(dir.c_str(), dir.size()), KV_E_INVALID_ARGUMENT);
    std::string missing = dir + "/missing.pdf";
    EXPECT_EQ(host().file->file_open_external(missing.c_str(), missing.size()), KV_E_NOT_FOUND);
    EXPECT_EQ(host().file->file_open_external(f.c_str(), f.size()), KV_OK);
    // The call does not wait for the opener's work, so the record is polled for up to 500 x 10 ms,
    // five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The slashes stay, while space, ";", "$", "(" and ")" become %20, %3B, %24, %28 and %29.
    EXPECT_EQ(slurp(record), "file://" + dir + "/my%20plan%3B%24%28x%29.pdf");
    // No opener at all.
    ::setenv("PATH", dir.c_str(), 1);
    EXPECT_EQ(host().file->file_open_external(f.c_str(), f.size()), KV_E_IO);
    ::setenv("PATH", old_path.c_str(), 1);
}

// A module command whose start callback starts one process job; the job's result is kept.
struct ProcessRun {
    std::string shell;         // run through process_shell when set
    SpawnRequest *spawn = nullptr;  // else through process_spawn
    uint64_t time_limit = 0;
    int32_t call_status = -1;
    int32_t job_status = -1;
    bool done = false;
    // The start value -99 means no result map arrived; it differs from the -1 that a timed-out job
    // reports.
    int64_t exit_code = -99;
    std::string out, err;
    bool out_truncated = false, err_truncated = false;
};
// The callbacks ignore their user pointer and find the current run here. It must be set before the
// operation starts and stay set until the last pump.
ProcessRun *g_run;

int32_t process_start(void *, uint64_t id)
{
    uint64_t job = 0;
    ProcessRun *r = g_run;
    if (r->spawn) r->call_status = host().process->process_spawn(id, r->spawn, &job);
    else
        r->call_status =
            host().process->process_shell(id, r->shell.data(), r->shell.size(), nullptr, 0, r->time_limit, &job);
    // A refused call creates no job, so process_finished never comes; without this, run would wait
    // out its 120 seconds.
    if (r->call_status != KV_OK) r->done = true;
    return r->call_status == KV_OK ? KV_PENDING : r->call_status;
}

int32_t process_finished(void *, uint64_t, const OperationResult *child)
{
    ProcessRun *r = g_run;
    r->done = true;
    r->job_status = child->status;
    const Value &m = child->result;
    if (m.kind != VALUE_MAP) return KV_OK;
    auto find = [&](const char *k) { return value_map_find(m.u.map.entries, m.u.map.count, k); };
    r->exit_code = find("exit_code")->u.integer;
    // The data pointer may be null when nothing was captured. Copying by length keeps zero bytes,
    // which the output of /dev/zero consists of.
    r->out.assign(find("stdout")->u.string.data ? find("stdout")->u.string.data : "", find("stdout")->u.string.length);
    r->err.assign(find("stderr")->u.string.data ? find("stderr")->u.string.data : "", find("stderr")->u.string.length);
    r->out_truncated = find("stdout_truncated")->u.boolean;
    r->err_truncated = find("stderr_truncated")->u.boolean;
    return KV_OK;
}

struct ProcessFixture : testing::Test {
    Document *doc = new Document;
    std::string dir = dxftest::temp_dir("modproc");
    void SetUp() override
    {
        // The command stays registered for the whole test process, so only the first test
        // registers it. Its callbacks are plain functions and hold no pointer to a fixture.
        document_init(doc);
        if (!module_command_exists("PROCTEST")) {
            CommandRegistration reg;
            head(reg);
            reg.module_id = modules_test::example_module_id();
            reg.name = "PROCTEST";
            reg.name_length = 8;
            reg.start = process_start;
            reg.child_finished = process_finished;
            ASSERT_EQ(host().command->command_register(&reg), KV_OK);
        }
    }
    void TearDown() override
    {
        module_pump();
        document_free(doc);
        delete doc;
        dxftest::remove_dir(dir);
    }
    // Runs the command and pumps until its job is delivered (at most 120 s: a loaded machine or a
    // sanitizer tree may be slow, and only a fault waits that long).
    void run(ProcessRun &r)
    {
        g_run = &r;
        OperationStart req;
        head(req);
        req.module_id = modules_test::example_module_id();
        req.document_id = registry_document_id(doc);
        req.command = "PROCTEST";
        req.command_length = 8;
        uint64_t id = 0;
        ASSERT_EQ(host().command->operation_start(&req, &id), KV_OK);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!r.done && std::chrono::steady_clock::now() < until) {
            module_pump();
            if (!r.done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The pump after the release delivers what is still queued while g_run points to the run;
        // only then is it cleared.
        host().command->operation_release(id);
        module_pump();
        g_run = nullptr;
    }
};

TEST_F(ProcessFixture, ShellJobsReportExitCodesSignalsAndCaptures)
{
    struct Case {
        const char *command;
        int32_t status;
        int64_t exit_code;
        const char *out, *err;
    };
    // Signal 9 is reported the way a shell does it, as 128 + 9 = 137. The failing read shows that
    // the child's input is at its end, and a null out stands for the current folder.
    const Case cases[] = {
        {"exit 3", KV_OK, 3, "", ""},
        {"kill -9 $$", KV_OK, 137, "", ""},
        {"echo out; echo err >&2; read x || echo no-input", KV_OK, 0, "out\nno-input\n", "err\n"},
        {"pwd", KV_OK, 0, nullptr, ""},
    };
    for (const Case &c : cases) {
        ProcessRun r;
        r.shell = c.command;
        run(r);
        EXPECT_EQ(r.call_status, KV_OK) << c.command;
        ASSERT_TRUE(r.done) << c.command;
        EXPECT_EQ(r.job_status, c.status) << c.command;
        EXPECT_EQ(r.exit_code, c.exit_code) << c.command;
        if (c.out) EXPECT_EQ(r.out, c.out) << c.command;
        else EXPECT_EQ(r.out, std::filesystem::current_path().string() + "\n");
        EXPECT_EQ(r.err, c.err) << c.command;
    }
    EXPECT_FALSE(process_jobs_running());

    ProcessRun big;
    // The command writes 2 MiB and 1 MiB is kept. The job still ends normally, so the rest must be
    // read and dropped, or the writer would block on a full pipe. Each stream has its own flag.
    big.shell = "head -c 2097152 /dev/zero; echo done >&2";
    run(big);
    EXPECT_EQ(big.job_status, KV_OK);
    EXPECT_EQ(big.out.size(), 1048576u);
    EXPECT_TRUE(big.out_truncated);
    EXPECT_FALSE(big.err_truncated);
    EXPECT_EQ(big.err, "done\n");
}

TEST_F(ProcessFixture, TimeLimitsKillTheWholeGroup)
{
    std::string pid_file = dir + "/pid";
    ProcessRun r;
    // exec replaces the shell by sleep, so the recorded process id belongs to the process that
    // must die.
    r.shell = "echo $$ > '" + pid_file + "'; exec sleep 30";
    r.time_limit = 100;
    auto start = std::chrono::steady_clock::now();
    run(r);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.job_status, KV_E_TIMEOUT);
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_LT(took, std::chrono::seconds(15));  // the job was cut short, not run to its end
    pid_t group = pid_t(std::stol(slurp(pid_file)));
    // Signal 0 sends nothing and only asks whether the group exists. ESRCH means that no process
    // is left in it, not even an ended child that nobody has waited for.
    EXPECT_EQ(::kill(-group, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(process_jobs_running());
}

TEST_F(ProcessFixture, SpawnPassesArgumentsVerbatimAndReportsMissingPrograms)
{
    // Arguments reach the program as they are: no shell reads them.
    std::string marker = dir + "/injected";
    // One argument full of shell syntax: a shell reading it would run touch and create the marker.
    // printf with "%s|" returns it whole, followed by the bar.
    std::string hostile = "a b; touch '" + marker + "' $(touch '" + marker + "')";
    Value args[2] = {modules_test::string_value("%s|"), modules_test::string_value(hostile.c_str())};
    SpawnRequest req;
    head(req);
    req.program = ApiText{"printf", 6};
    req.working_folder = ApiText{dir.c_str(), dir.size()};
    req.arguments.kind = VALUE_ARRAY;
    req.arguments.u.array.items = args;
    req.arguments.u.array.count = 2;
    ProcessRun r;
    r.spawn = &req;
    run(r);
    EXPECT_EQ(r.job_status, KV_OK);
    EXPECT_EQ(r.out, hostile + "|");
    EXPECT_FALSE(std::filesystem::exists(marker));

    req.program = ApiText{"pwd", 3};
    req.arguments.u.array.count = 0;
    ProcessRun in_folder;
    in_folder.spawn = &req;
    run(in_folder);
    EXPECT_EQ(in_folder.out, std::filesystem::canonical(dir).string() + "\n");

    // A program that cannot be found does not fail the call: the call answers KV_OK and KV_E_IO
    // arrives as the job's status.
    req.program = ApiText{"mirelkan-no-such-program", 24};
    ProcessRun missing;
    missing.spawn = &req;
    run(missing);
    EXPECT_EQ(missing.call_status, KV_OK);
    EXPECT_EQ(missing.job_status, KV_E_IO);

    struct Bad {
        const char *what;
        uint64_t time_limit, capture;
        uint32_t kind;
    };
    // Each row breaks one rule by the smallest step: a day is 86,400,000 ms and 4 MiB are
    // 4,194,304 bytes. The program is still the missing one, so the refusal comes from the
    // arguments.
    const Bad bad[] = {
        {"time limit over a day", 86400001, 0, VALUE_ARRAY},
        {"capture over 4 MiB", 0, 4194305, VALUE_ARRAY},
        {"arguments not an array", 0, 0, VALUE_NULL},
    };
    for (const Bad &b : bad) {
        req.time_limit_ms = b.time_limit;
        req.capture_limit = b.capture;
        req.arguments.kind = b.kind;
        ProcessRun refused;
        refused.spawn = &req;
        run(refused);
        EXPECT_EQ(refused.call_status, KV_E_INVALID_ARGUMENT) << b.what;
    }
}

}  // namespace
