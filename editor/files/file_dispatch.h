// Opening and saving drawing files by format (ASCII DXF natively, DWG and binary DXF by the worker).
#pragma once

#include <cstddef>
#include <cstdint>

struct Drawing;

// True when the target holds the file's content; on failure the target is unchanged.
bool drawing_file_open(const char *path, Drawing *target, int32_t format, int32_t version,
                       char *msg, size_t msg_size);
// True when the destination holds the new file.
bool drawing_file_save(const char *path, const Drawing *d, int32_t format, int32_t version,
                       char *msg, size_t msg_size);
// The converter worker's entry: its exit status when this process is the worker, else negative.
int converter_worker_main(int argc, char **argv);
