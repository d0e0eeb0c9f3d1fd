// The native ASCII DXF reader (R12 to 2018) and its entry points.
#pragma once
#include <cstddef>

struct Drawing;
struct EntityList;

constexpr int kDxfMaxNesting = 25;
constexpr int kDxfInsertArrayMaxSide = 1000;
constexpr long long kDxfInsertArrayMaxCount = 10000;
constexpr int kHatchMaxPaths = 4096;
constexpr int kHatchMaxEdges = 40000;
constexpr int kHatchMaxPatternLines = 4096;
constexpr int kHatchMaxDashes = 256;

// Reads one ASCII DXF into a new drawing and replaces *drawing only on success. Image files are
// found relative to image_base, the file's own path when null (a converted file names the
// drawing it came from).
bool dxf_load(const char *path, Drawing *drawing, int selected_version, char *msg, size_t msg_size,
              const char *image_base = nullptr);
// Guarded read of an ASCII DXF (selected version 0 = Auto).
bool dxf_read_file(const char *path, Drawing *drawing, int selected_version, char *msg, size_t msg_size,
                   const char *image_base = nullptr);
// dxf_read_file with Auto.
bool dxf_read_file_auto(const char *path, Drawing *drawing, char *msg, size_t msg_size,
                        const char *image_base = nullptr);
// Structural checks of an entity list and every block it inserts (depth-first).
bool drawing_check_for_dxf(const Drawing *d, const EntityList *list, int depth, char *msg, size_t msg_size);
