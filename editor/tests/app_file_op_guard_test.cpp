// The file-operation guard: nesting, time limit, cancel, input-file checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "model/file_op_guard.h"

namespace {

// file_op_guard is one global record, so it is zeroed on both sides of a test. The destructor also
// runs when an ASSERT returns early, so an operation left open cannot lend its depth, label or
// deadline to the next test.
struct GuardReset {
    GuardReset() { std::memset(&file_op_guard, 0, sizeof file_op_guard); }
    ~GuardReset() { std::memset(&file_op_guard, 0, sizeof file_op_guard); }
};

// Counted by both callbacks, so a test sets it to 0 before each operation it measures.
int calls;
// A return of 0 cancels the operation, and 1 lets it go on.
int cancel_callback(void *, const char *, int64_t) { ++calls; return 0; }
int go_on_callback(void *, const char *, int64_t) { ++calls; return 1; }

}  // namespace

TEST(FileOpGuard, OutsideAnyOperationAlwaysGoesOn)
{
    GuardReset reset;
    char msg[256] = "x";
    EXPECT_TRUE(file_op_check(msg, sizeof msg));
    // A caller that wants no message may pass a null buffer with size 0.
    EXPECT_TRUE(file_op_check(nullptr, 0));
    EXPECT_STREQ(file_op_message(), "");
}

TEST(FileOpGuard, TimeOutFailsEveryLaterCheckAndTheEnd)
{
    GuardReset reset;
    char msg[256] = "";
    // With a limit of 0 the deadline is reached at once, so the first check fails without any
    // waiting.
    file_op_begin("Opening drawing", 0);
    EXPECT_FALSE(file_op_check(msg, sizeof msg));
    std::string first = msg;
    EXPECT_EQ(first.rfind("Opening drawing stopped: time limit exceeded (", 0), 0u) << first;
    EXPECT_NE(first.find(" s). Try a local copy or simplify the file."), std::string::npos);
    // The buffer is emptied so that the next comparison proves the later check writes the stored
    // message again.
    msg[0] = 0;
    EXPECT_FALSE(file_op_check(msg, sizeof msg));
    EXPECT_EQ(first, msg);
    msg[0] = 0;
    // The caller reports success with true, but a guard that has timed out overrides it and
    // returns false with the same message.
    EXPECT_FALSE(file_op_end(true, msg, sizeof msg));
    EXPECT_EQ(first, msg);
    EXPECT_EQ(file_op_guard.depth, 0);
    // The message stays readable after the end; the next begin clears it.
    EXPECT_EQ(first, file_op_message());
    // A null label is replaced by a default one, and starting a new outermost operation drops the
    // old failure.
    file_op_begin(nullptr, 10000);
    EXPECT_STREQ(file_op_message(), "");
    EXPECT_STREQ(file_op_guard.label, "File operation");
    EXPECT_TRUE(file_op_end(true, msg, sizeof msg));
    EXPECT_FALSE(file_op_end(false, nullptr, 0));
}

TEST(FileOpGuard, NestedOperationKeepsTheOuterLabelAndDeadline)
{
    GuardReset reset;
    char msg[256] = "";
    file_op_begin("Opening drawing", 0);
    int64_t deadline = file_op_guard.deadline;
    // The inner operation asks for 15000 but gets the outer deadline, which has already passed. A
    // nested step can therefore neither extend the time limit nor change the name in the message.
    file_op_begin("Reading DXF", 15000);
    EXPECT_EQ(file_op_guard.depth, 2);
    EXPECT_EQ(file_op_guard.deadline, deadline);
    EXPECT_FALSE(file_op_check(msg, sizeof msg));
    EXPECT_EQ(std::string(msg).rfind("Opening drawing stopped", 0), 0u) << msg;
    // A failure belongs to the whole nest: the inner end reports it and lowers the depth to 1, and
    // the outer end reports it again.
    EXPECT_FALSE(file_op_end(true, nullptr, 0));
    EXPECT_EQ(file_op_guard.depth, 1);
    EXPECT_FALSE(file_op_end(true, msg, sizeof msg));
    EXPECT_EQ(file_op_guard.depth, 0);
    EXPECT_FALSE(file_op_end(true, nullptr, 0));  // unbalanced end stays at depth 0
    EXPECT_EQ(file_op_guard.depth, 0);
}

TEST(FileOpGuard, CancelFromTheCallbackAndRateLimit)
{
    GuardReset reset;
    char msg[256] = "";
    calls = 0;
    file_op_set_progress_callback(go_on_callback, nullptr);
    file_op_begin("Saving DXF", 30000);
    EXPECT_TRUE(file_op_check(msg, sizeof msg));
    EXPECT_TRUE(file_op_check(msg, sizeof msg));  // within 50 ms: no second call
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(file_op_end(true, msg, sizeof msg));

    calls = 0;
    file_op_set_progress_callback(cancel_callback, nullptr);
    file_op_begin("Saving DXF", 30000);
    EXPECT_FALSE(file_op_check(msg, sizeof msg));
    EXPECT_STREQ(msg, "Saving DXF cancelled. The current drawing and existing destination were preserved.");
    // A cancel is remembered. This check fails without asking the callback again, which is why
    // calls stays at 1.
    EXPECT_FALSE(file_op_check(nullptr, 0));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(file_op_end(true, msg, sizeof msg));
    // cancel_callback is taken out again so that it cannot cancel an operation in a later test.
    file_op_set_progress_callback(nullptr, nullptr);
}

TEST(FileOpGuard, LongLabelIsCutAndTheMessageShowsNinetyBytes)
{
    GuardReset reset;
    std::string label(300, 'L');
    // A negative limit puts the deadline in the past, with the same effect as 0. The label is cut
    // twice: 159 characters are stored, and the message shows the first 90 of those.
    file_op_begin(label.c_str(), -1);
    EXPECT_EQ(std::strlen(file_op_guard.label), 159u);
    char msg[256];
    EXPECT_FALSE(file_op_check(msg, sizeof msg));
    EXPECT_EQ(std::string(msg).rfind(std::string(90, 'L') + " stopped", 0), 0u) << msg;
    file_op_end(false, nullptr, 0);
}

TEST(FileOpGuard, CheckInputFile)
{
    GuardReset reset;
    char msg[256];
    EXPECT_FALSE(check_input_file("", msg, sizeof msg));
    EXPECT_STREQ(msg, "Specify an input filename.");
    EXPECT_FALSE(check_input_file(nullptr, msg, sizeof msg));
    EXPECT_FALSE(check_input_file("/nonexistent/file.dxf", msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot access input file: No such file or directory");
    // A folder exists and can be accessed, so it passes the earlier checks and is refused only for
    // its kind.
    EXPECT_FALSE(check_input_file("/tmp", msg, sizeof msg));
    EXPECT_STREQ(msg, "Choose a regular file; folders, pipes and devices cannot be opened as drawings.");
    char path[] = "/tmp/mirelkan-guard-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp leaves an empty file, and check_input_file accepts it: the contents play no part
    // here.
    close(fd);
    EXPECT_TRUE(check_input_file(path, msg, sizeof msg));
    // The same path was accepted just before, so the refusal comes from the guard, whose time
    // limit check_input_file also observes.
    file_op_begin("Opening drawing", 0);
    EXPECT_FALSE(check_input_file(path, msg, sizeof msg));
    EXPECT_NE(std::string(msg).find("time limit exceeded"), std::string::npos);
    file_op_end(false, nullptr, 0);
    unlink(path);
}
