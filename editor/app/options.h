// The user's general preferences: the Options record and the options.conf file.
#pragma once

#include <cstddef>
#include <cstdint>

struct Document;

constexpr int32_t kMaxLibraryPaths = 8;
constexpr size_t kPathSize = 2048;  // every path field: at most 2047 bytes

// Preferences; each Document holds a whole copy.
struct Options {
    char library_paths[kMaxLibraryPaths][kPathSize];
    int32_t library_path_count;
    double grid_x, grid_y, snap_x, snap_y, wheel_factor, inquiry_height;
    uint8_t grid, snap_grid, osnap, ortho, axes, adaptive_grid, grips, aperture_box,
        button_feedback, gpu_surfaces, hide_navigation;
    uint32_t snap_modes;
    int32_t model_background, layout_background, crosshair, aperture, pickbox, grip_size,
        marker_size, save_format, save_dxf_version, recent_limit, graphics_mode, surftab1,
        surftab2, interface_theme;
    int32_t undo_memory_mb;  // undo history budget in MiB; 0 = a quarter of physical memory
};

// The process-wide snap-to-grid switch (one for all documents).
extern uint8_t snap_to_grid;

// Fills the record with the defaults (empty library list).
void options_defaults(Options *o);
// True when every value is in range; else false with the first failing message.
bool options_validate(const Options *o, char *msg, size_t msg_size);
// Reads options.conf into the target; a damaged file (no version 1, a line without "=", an
// overlong line) changes nothing. A value that cannot be read or would be invalid is refused
// alone: false with its message, while every other key is read.
bool options_read(Options *target, const char *path, char *msg, size_t msg_size);
// Writes the record through "%s.tmp" and a rename; the previous file stays on failure.
bool options_write(const Options *o, const char *path, char *msg, size_t msg_size);
// Copies the record into the document and derives its live settings.
void options_apply(Document *doc, const Options *o);
// Stores the document's inquiry height in its preferences and saves both files.
void inquiry_height_save(Document *doc);
