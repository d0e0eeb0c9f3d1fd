// The file-operation guard.
#include "model/file_op_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "model/memory.h"

// Limits long file operations by a deadline and a progress callback, using one process-wide state.
// Work is bracketed by file_op_begin and file_op_end and polls file_op_check or
// file_op_check_often in between. The first reason to stop is stored in message and sticks:
// further checks within the operation fail, and file_op_end turns success into failure, until the
// next outermost begin clears it.
FileOpGuard file_op_guard;

int64_t file_op_now_ms()
{
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return (int64_t)ts.tv_sec * 1000 + (int64_t)ts.tv_nsec / 1000000;
}

void file_op_set_progress_callback(FileOpProgressCallback callback, void *user)
{
    file_op_guard.callback = callback;
    file_op_guard.callback_user = user;
}

void file_op_begin(const char *label, int64_t limit_ms)
{
    FileOpGuard *g = &file_op_guard;
    // A nested begin only raises the depth, so it cannot extend the outer deadline, yet it still
    // needs its own file_op_end.
    if (g->depth++ > 0) return;
    g->start = file_op_now_ms();
    // Zero makes the callback due at the first check.
    g->next_callback = 0;
    g->message[0] = 0;
    g->deadline = g->start + limit_ms;
    str_copy_bounded(g->label, sizeof g->label, label ? label : "File operation");
}

static void copy_message(char *msg, size_t msg_size)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, file_op_guard.message);
}

bool file_op_check_often()
{
    const FileOpGuard *g = &file_op_guard;
    if (g->depth <= 0) return true;
    if (g->message[0]) return false;
    static thread_local uint32_t calls = 0;
    // The mask lets the 64th, 128th and so on call of each thread through to the full check.
    if ((++calls & 63) != 0) return true;
    return file_op_check(nullptr, 0);
}

bool file_op_check(char *msg, size_t msg_size)
{
    FileOpGuard *g = &file_op_guard;
    if (g->depth <= 0) return true;
    int64_t now = file_op_now_ms();
    if (!g->message[0] && now >= g->deadline)
        snprintf(g->message, sizeof g->message,
                 "%.90s stopped: time limit exceeded (%.1f s). Try a local copy or simplify the file.",
                 g->label, (double)(now - g->start) / 1000.0);
    if (!g->message[0]) {
        if (!g->callback || g->in_callback || now < g->next_callback) return true;
        // Set around the call so that a callback which itself runs a check gets an answer instead
        // of being called again.
        g->in_callback = 1;
        g->next_callback = now + kFileOpCallbackIntervalMs;
        int go_on = g->callback(g->callback_user, g->label, now - g->start);
        g->in_callback = 0;
        // The callback may have ended the operation, or a check inside it may have passed the
        // deadline, so depth and message are read afresh. A message already set is kept.
        if (go_on || g->depth <= 0) {
            if (!g->message[0]) return true;
        } else if (!g->message[0]) {
            snprintf(g->message, sizeof g->message,
                     "%.159s cancelled. The current drawing and existing destination were preserved.",
                     g->label);
        }
    }
    copy_message(msg, msg_size);
    return false;
}

bool file_op_end(bool ok, char *msg, size_t msg_size)
{
    FileOpGuard *g = &file_op_guard;
    bool result = ok;
    if (g->message[0]) {
        copy_message(msg, msg_size);
        result = false;
    }
    // The message stays in place, so file_op_message still answers after the end and an enclosing
    // operation fails as well.
    if (g->depth > 0) g->depth--;
    return result;
}

const char *file_op_message()
{
    return file_op_guard.message;
}

bool check_input_file(const char *path, char *msg, size_t msg_size)
{
    if (!path || !path[0]) {
        if (msg && msg_size) str_copy_bounded(msg, msg_size, "Specify an input filename.");
        return false;
    }
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path, &st) != 0) {
        if (msg && msg_size) snprintf(msg, msg_size, "Cannot access input file: %s", strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (msg && msg_size)
            str_copy_bounded(msg, msg_size,
                             "Choose a regular file; folders, pipes and devices cannot be opened as drawings.");
        return false;
    }
    return file_op_check(msg, msg_size);
}
