// Saving a drawing as ASCII DXF through a staged, validated file beside the destination.
#pragma once

#include <cstddef>
#include <cstdint>

struct Drawing;

constexpr size_t kDxfStagedNameSize = 2128;   // destination path (at most 2,048 bytes) and the suffix
constexpr int kDxfStageAttempts = 100;
constexpr int64_t kDxfSaveLimitMs = 30000;

// Saves the drawing to path in the version (0 = 2018); the destination changes only on success.
bool dxf_save_file(const char *path, const Drawing *drawing, int version, char *msg, size_t msg_size);
// dxf_save_file with version 2018.
bool dxf_save_file_2018(const char *path, const Drawing *drawing, char *msg, size_t msg_size);
// The pipeline proper: the guard is running and the drawing is ready to be written as it is.
bool dxf_write_file(const char *path, const Drawing *drawing, int version, char *msg, size_t msg_size);
// Number of staged-name attempts made by this process (the last number used in a name).
uint32_t dxf_staged_name_counter();
