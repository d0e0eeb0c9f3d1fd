// The process-wide guard of long file operations: time limit, progress callback, stop message.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kFileOpLabelSize = 160;    // label: at most 159 bytes
constexpr size_t kFileOpMessageSize = 256;  // pending message: at most 255 bytes
constexpr int64_t kFileOpCallbackIntervalMs = 50;

// Time limits of the guarded operations, in milliseconds.
constexpr int64_t kFileOpOpenLimitMs = 15000;     // opening, reading, importing, loading images
constexpr int64_t kFileOpSaveLimitMs = 30000;     // saving and exporting
constexpr int64_t kFileOpPreviewLimitMs = 3000;   // previews and folder listings

// Progress callback: user pointer, label, elapsed milliseconds; non-zero goes on, 0 cancels.
typedef int (*FileOpProgressCallback)(void *user, const char *label, int64_t elapsed_ms);

// The guard's state; one per process.
struct FileOpGuard {
    int32_t depth;
    char label[kFileOpLabelSize];
    int64_t start;
    int64_t deadline;
    int64_t next_callback;
    char message[kFileOpMessageSize];
    FileOpProgressCallback callback;
    void *callback_user;
    uint8_t in_callback;
};

// The process's guard (read by tests and the progress overlay).
extern FileOpGuard file_op_guard;

// Monotonic milliseconds; 0 when the clock cannot be read.
int64_t file_op_now_ms();
// Installs the progress callback (or none) and its user pointer.
void file_op_set_progress_callback(FileOpProgressCallback callback, void *user);
// Begins an operation; only the outermost one sets the label and the time limit.
void file_op_begin(const char *label, int64_t limit_ms);
// True while the operation may go on; false with the stop message copied into msg.
bool file_op_check(char *msg, size_t msg_size);
// file_op_check for loops that call it per segment or triangle: a stop already found answers at
// once, and the clock is read only on every 64th call.
bool file_op_check_often();
// Ends an operation; the result is false with the stop message when one is pending.
bool file_op_end(bool ok, char *msg, size_t msg_size);
// The pending stop message (empty when none).
const char *file_op_message();
// True when the path names a regular file and the guard lets the operation go on.
bool check_input_file(const char *path, char *msg, size_t msg_size);
