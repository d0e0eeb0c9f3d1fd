// Raster images (PNG, JPEG, BMP into RGBA) and the DXF objects behind IMAGE entities.
#pragma once
#include <cstddef>
#include <cstdint>

struct Drawing;
struct DxfGroupList;

constexpr int kImageMaxSide = 8192;
constexpr int64_t kImageMaxPixels = 16777216;
constexpr size_t kImagePathSize = 2048;
constexpr int kPngMaxSide = 32768;

// A decoded picture: 8-bit RGBA rows from the top, with the file stamps of its cache entry.
struct ImageBuffer {
    int32_t width;
    int32_t height;
    unsigned char *pixels;
    char path[kImagePathSize];
    int64_t modified_sec;
    int64_t modified_nsec;
    int64_t file_size;
};

// Decodes a PNG, JPEG or BMP file; on failure the buffer is untouched.
bool load_image(ImageBuffer *image, const char *path);
// Writes RGBA pixels as a PNG file through a temporary name.
bool save_png(const char *path, int width, int height, const unsigned char *rgba);
// Frees the pixels and clears the record.
void image_free(ImageBuffer *image);

// True when an IMAGE exists in the current space or any block.
bool drawing_has_image(const Drawing *d);
// Makes or refreshes the image, wipeout and class objects before a write.
void drawing_write_image_objects(Drawing *d);
// Resolves IMAGE file paths and reads the wipeout frame setting after a read.
void drawing_read_image_objects(Drawing *d, const char *drawing_path);

// Replaces the first group `code` or appends it.
void kept_groups_set(DxfGroupList *groups, int code, const char *text);
// Appends an OBJECTS record (0 type, 5 handle, 330 owner) and returns its handle.
uint64_t kept_object_add(Drawing *d, const char *type, uint64_t owner, uint64_t *next_handle);
// Group list of the OBJECTS record of that type and handle, or null.
DxfGroupList *kept_object_find(Drawing *d, uint64_t handle, const char *type);
// Handle after the group 3 equal to name (350 or 360), 0 when none.
uint64_t dict_entry_handle(const DxfGroupList *groups, const char *name);
// Sets or appends the entry name -> handle of a DICTIONARY.
void dict_set_entry(Drawing *d, uint64_t dict_handle, const char *name, uint64_t handle);
