// The block library browser (dialog 9): library roots, their sub-folders as categories, the
// drawings of a category as 12 thumbnail tiles a page, rendered one a frame and kept in a
// per-user thumbnail cache, and Insert through INSERTDRAWING.
#pragma once

#include <cstddef>
#include <cstdint>

struct Application;

constexpr int32_t kDialogLibrary = 9;
constexpr int32_t kLibraryTiles = 12;
constexpr size_t kLibraryNameSize = 512;
constexpr size_t kLibraryPathSize = 2048;
constexpr uint64_t kLibraryCacheVersion = 6;

struct LibraryEntry {
    char name[kLibraryNameSize];
    uint8_t is_folder;
};

struct LibraryTile {
    uint8_t tried;
    void *texture;  // SDL texture of LibraryBrowser::renderer
    uint8_t present;
    char message[160];
};

struct LibraryBrowser {
    char root[kLibraryPathSize];
    char previous_root[kLibraryPathSize];
    char previous_category[kLibraryNameSize];
    LibraryEntry *categories;
    LibraryEntry *entries;
    int32_t category_count, current_category, category_scroll, entry_count;
    int32_t page;
    int32_t selected;  // index into entries, -1 none
    uint8_t tiles_focus;
    uint8_t page_done;
    int32_t tiles_processed;
    int32_t previews_rendered, previews_from_cache;
    LibraryTile tiles[kLibraryTiles];
    void *renderer;  // the renderer the tile textures belong to
    char status[256];
};

// The application's browser (made on first use, kept for the run).
LibraryBrowser *library_browser(Application *app);

// LIBRARY and LIB: chooses the folder (last browsed, configured paths, personal library) and opens it.
void library_command(Application *app);
void library_open_folder(Application *app, const char *root);
void library_next_root(Application *app);
void library_open_category(Application *app, int32_t index);
void library_page(Application *app, int32_t delta);
void library_preview_load(Application *app, int32_t tile);
void library_thumbnail(Application *app, int32_t tile);
void library_insert(Application *app);
void library_key(Application *app, int32_t key, uint16_t modifiers);
void library_click(Application *app, int32_t x, int32_t y);
void library_draw(Application *app);
// Drops the tile textures and both lists (the browser record stays).
void library_free(LibraryBrowser *browser);
// "Page %d / %d   %d drawings" of the current page, and whether a next page exists.
void library_page_label(const LibraryBrowser *b, char *out, size_t size);
bool library_next_enabled(const LibraryBrowser *b);
// Destroys the 12 textures and clears the tiles' flags, page done and tiles processed.
void library_reset_tiles(LibraryBrowser *browser);

// Lists a folder: folders only, or regular files ending in .dxf, .dwg, .svg or .stl (any case);
// hidden names skipped; sorted by library_entry_compare. The list is the caller's (free).
bool library_scan_folder(const char *folder, bool folders_only, LibraryEntry **list, int32_t *count, char *msg,
                         size_t msg_size);
// Folders first, then names compared without regard to ASCII case.
int library_entry_compare(const void *a, const void *b);
// folder "/" name; false when it would not fit in out_size (at most 2048).
bool library_path_join(const char *folder, const char *name, char *out, size_t out_size);
// root "/" category "/" entry name; false without a category, index or room.
bool library_entry_path(const LibraryBrowser *b, int32_t entry, char *out, size_t out_size);

// The thumbnail cache folder ($ZELPA_LIBRARY_CACHE when set and not empty, else SDL's preference
// path mirelkan/thumbnails), made when missing; false when there is none.
bool library_cache_folder(char *out, size_t size);
// The cache keys of a drawing: FNV-1a of its real path, continued over size, modification
// seconds, nanoseconds and the cache version (each 8 bytes little-endian).
uint64_t library_name_key(const char *real_path);
uint64_t library_validation_key(uint64_t name_key, uint64_t size, int64_t mtime_sec, int64_t mtime_nsec);
