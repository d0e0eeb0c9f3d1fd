// Opening and saving drawing files by format (ASCII DXF natively, DWG and binary DXF by the worker).
#pragma once

#include <cstddef>
#include <cstdint>

struct Drawing;

// True when the target holds the file's content; on failure the target is unchanged.
bool drawing_file_open(const char *path, Drawing *target, int32_t format, int32_t version,
                       char *msg, size_t msg_size);
// drawing_file_open with format 0 and version 0.
bool drawing_file_open_auto(const char *path, Drawing *target, char *msg, size_t msg_size);
// True when the file starts with the binary DXF sentinel "AutoCAD Binary DXF".
bool drawing_file_is_binary_dxf(const char *path);
// The time an open may take: 15 s, and 15 s more for every further 256 MiB of an ASCII DXF or
// 16 MiB of a DWG or binary DXF (route 2 or 5), which hold several times the drawing per byte.
long long drawing_open_limit_ms(uint64_t file_bytes, int route);
// True when the destination holds the new file.
bool drawing_file_save(const char *path, const Drawing *d, int32_t format, int32_t version,
                       char *msg, size_t msg_size);
// The converter worker's entry: its exit status when this process is the worker, else negative.
int converter_worker_main(int argc, char **argv);
// Converts DWG or binary DXF through the worker and reads the result into the drawing.
bool converter_open(const char *path, Drawing *d, int32_t expected_version, char *msg, size_t msg_size);
// Writes the drawing as 2018 DXF, has the worker convert it and renames the result over the
// destination.
bool converter_save(const char *path, const Drawing *d, int32_t version, int32_t binary, char *msg,
                    size_t msg_size);
// Saves the drawing as DWG through the worker.
bool drawing_save_dwg(const char *path, const Drawing *d, char *msg, size_t msg_size);
