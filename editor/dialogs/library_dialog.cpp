// The block library browser: roots and categories, tiles rendered one a frame under a time
// limit, the per-user thumbnail cache (BMP plus an 8-byte validation key), and Insert.
#include "dialogs/library_dialog.h"

#include <SDL.h>
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "dialogs/dialogs.h"
#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "model/fs.h"
#include "model/memory.h"
#include "ui/dialog_geometry.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/extents.h"
#include "view/preview_sinks.h"
#include "view/render_walk.h"

namespace {

constexpr uint64_t kFnvBasis = 0x14650FB0739D0383ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
// Time limit in milliseconds, given to file_op_begin both for reading a drawing and for the
// preview as a whole.
constexpr int64_t kPreviewLimitMs = 3000;
// The rendering is exactly twice the thumbnail in both directions, which the 2 x 2 averaging in
// render_small needs. The sizes also stand as plain numbers elsewhere: 976 and 592 in
// render_small, 512 and 320 in library_draw. Change them together.
constexpr int32_t kRenderW = 1024, kRenderH = 640, kThumbW = 512, kThumbH = 320;

// The byte is mixed in before the multiplication, the FNV-1a order. The running hash is a
// parameter, so library_validation_key can continue from an earlier result. A change here gives
// cached files other names and keys.
uint64_t fnv(uint64_t h, const void *data, size_t n)
{
    const unsigned char *p = (const unsigned char *)data;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

void status_set(LibraryBrowser *b, const char *text) { str_copy_bounded(b->status, sizeof b->status, text); }

// SDL destroys textures together with their renderer, so after a change of renderer library_draw
// clears the pointers itself instead of calling this.
void tile_drop_texture(LibraryTile *t)
{
    if (t->texture) SDL_DestroyTexture((SDL_Texture *)t->texture);
    t->texture = nullptr;
    t->present = 0;
}

void close_dialog(Application *app)
{
    app->dialog_id = 0;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// library_open_folder ends here whether or not its scan worked, so a failure can be read in the
// dialog's own status line.
void show(Application *app)
{
    command_cancel(&app->active_document);
    app->ui.dialog.typing = 0;
    app->dialog_id = kDialogLibrary;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// Tiles draw the picture at varying sizes, hence the linear scaling. Null is returned if SDL
// cannot make the texture; the surface remains the caller's to free.
SDL_Texture *texture_from(Application *app, SDL_Surface *s)
{
    SDL_Texture *t = SDL_CreateTextureFromSurface(app->renderer, s);
    if (t) SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// The cache files of a drawing path: false when there is no cache or the names do not fit.
struct CacheEntry {
    char bmp[kLibraryPathSize];
    char meta[kLibraryPathSize];
    // What the .meta file must contain for the BMP to count as current.
    uint64_t key;
};

bool cache_entry(const char *path, const struct stat &st, CacheEntry *out)
{
    char folder[kLibraryPathSize];
    if (!library_cache_folder(folder, sizeof folder)) return false;
    // Resolving links gives one entry to a drawing that is reached by several paths. If that
    // fails, the path is used as given.
    char real[PATH_MAX];
    const char *named = realpath(path, real) ? real : path;
    const uint64_t name = library_name_key(named);
    // The file names depend on the path alone, the key also on size and time of change. An edited
    // drawing therefore overwrites its old entry instead of adding another.
    out->key = library_validation_key(name, (uint64_t)st.st_size, (int64_t)st.st_mtim.tv_sec, (int64_t)st.st_mtim.tv_nsec);
    int a = snprintf(out->bmp, sizeof out->bmp, "%s/%016llx.bmp", folder, (unsigned long long)name);
    int b = snprintf(out->meta, sizeof out->meta, "%s/%016llx.meta", folder, (unsigned long long)name);
    // snprintf returns the length it needed, so a value at or above the buffer size means a cut
    // name, and the entry is refused.
    return a > 0 && (size_t)a < sizeof out->bmp && b > 0 && (size_t)b < sizeof out->meta;
}

// A false result sends the caller on to render the drawing. The file sizes and the key are tested
// before the BMP is decoded, so a stale entry costs little. On success the texture is set, while
// marking the tile as present is left to the caller.
bool cache_read(Application *app, const CacheEntry &c, LibraryTile *tile)
{
    struct stat st;
    if (stat(c.meta, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 8) return false;
    if (stat(c.bmp, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FILE *f = fopen(c.meta, "rb");
    if (!f) return false;
    unsigned char bytes[8];
    const bool read = fread(bytes, 1, 8, f) == 8;
    fclose(f);
    uint64_t key = 0;
    // cache_write stores the lowest byte first, so the loop starts with byte 7, which is shifted
    // up to the top.
    for (int i = 7; i >= 0; --i) key = key << 8 | bytes[i];
    if (!read || key != c.key) return false;
    SDL_Surface *s = SDL_LoadBMP(c.bmp);
    if (!s) return false;
    // library_draw takes the picture as 512 x 320 when it works out the scale, so another size
    // would come out distorted.
    bool ok = s->w == kThumbW && s->h == kThumbH;
    if (ok) {
        tile->texture = texture_from(app, s);
        ok = tile->texture != nullptr;
    }
    SDL_FreeSurface(s);
    return ok;
}

// The BMP and then its key, each through an exclusively created temporary name.
void cache_write(SDL_Surface *small, const CacheEntry &c)
{
    // The key goes last. If writing stops after the BMP, a key left from before an edit does not
    // match the drawing, and the entry is a miss. Failures are not reported, since a missing entry
    // costs no more than another rendering.
    char tmp[kLibraryPathSize + 32];
    snprintf(tmp, sizeof tmp, "%s.tmp-%llu", c.bmp, (unsigned long long)SDL_GetPerformanceCounter());
    FILE *f = create_exclusive(tmp, true);
    if (!f) return;
    // SDL_TRUE hands the file over to the stream, and the 1 lets SDL_SaveBMP_RW close the stream
    // whether or not it succeeds. If no stream was made, the file still has to be closed here.
    SDL_RWops *rw = SDL_RWFromFP(f, SDL_TRUE);
    bool ok = rw && SDL_SaveBMP_RW(small, rw, 1) == 0;
    if (!rw) fclose(f);
    ok = ok && rename_file(tmp, c.bmp);
    // After a successful rename the temporary name no longer exists and this does nothing; after a
    // failure it removes the leftover.
    unlink(tmp);
    if (!ok) return;
    snprintf(tmp, sizeof tmp, "%s.tmp-%llu", c.meta, (unsigned long long)SDL_GetPerformanceCounter());
    f = create_exclusive(tmp, true);
    if (!f) return;
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = (unsigned char)(c.key >> (8 * i));
    ok = fwrite(bytes, 1, 8, f) == 8;
    // fclose stands on the left so that it runs even after a short write. Its result counts,
    // because buffered bytes may fail to reach the disk at that point.
    ok = fclose(f) == 0 && ok;
    if (ok) rename_file(tmp, c.meta);
    unlink(tmp);
}

// Renders the drawing on a 1024 x 640 target and halves it; null when that cannot be done.
SDL_Surface *render_small(Application *app, const Drawing *d, Box2 box)
{
    SDL_Renderer *r = app->renderer;
    SDL_Texture *target = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, kRenderW, kRenderH);
    if (!target) return nullptr;
    // Drawing still waiting in the canvas belongs to the old target and is flushed before the
    // switch, or it would land in the thumbnail. The flush after render_drawing serves the same
    // end: the preview must be on the target before its pixels are read.
    canvas_flush(app);
    // The clip and the render target are restored further down on success and failure alike, so no
    // early return may be added in between.
    CanvasRect saved_clip;
    const bool clipped = canvas_clip_get(app, &saved_clip);
    SDL_Texture *before = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, target);
    canvas_clip_set(app, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // The lower bound avoids a division by zero for a drawing without width or height, such as a
    // single horizontal line.
    const double width = std::max(box.xmax - box.xmin, 1e-6), height = std::max(box.ymax - box.ymin, 1e-6);
    PreviewTarget t{};
    t.application = app;
    t.box = box;
    // The smaller ratio fits in both directions: a drawing 100 by 50 gives min(9.76, 11.84) = 9.76
    // pixels a unit. 976 and 592 are the target size less a margin of 24 on both sides.
    t.scale = std::min(976 / width, 592 / height);
    t.target_x = 24;
    t.target_y = 24;
    t.target_w = 976;
    t.target_h = 592;
    t.drawing = d;
    t.skip_tiny = 1;
    t.skip_tiny_texts = 1;
    // Four pixels here become two in the halved picture.
    t.line_width = 4;
    RenderSink sink{};
    sink.on_segment = preview_line;
    sink.on_triangle = preview_sink_triangle;
    sink.on_fill_triangle = preview_sink_triangle;
    sink.on_text = preview_sink_text_slot;
    sink.user = &t;
    sink.pixels_per_unit = t.scale;
    sink.reduce_pixel_tolerance = 0.2;
    render_drawing(d, &sink);
    canvas_flush(app);
    SDL_Surface *big = SDL_CreateRGBSurfaceWithFormat(0, kRenderW, kRenderH, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Surface *small = SDL_CreateRGBSurfaceWithFormat(0, kThumbW, kThumbH, 32, SDL_PIXELFORMAT_RGBA8888);
    bool ok = big && small &&
              SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA8888, big->pixels, big->pitch) == 0;
    SDL_SetRenderTarget(r, before);
    canvas_clip_set(app, clipped ? &saved_clip : nullptr);
    SDL_DestroyTexture(target);
    if (ok) {
        // An output byte is the rounded mean of one channel over a 2 x 2 block: a and b are two
        // neighbouring rows, and 8 bytes are two pixels. The + 2 does the rounding: 10, 11, 11 and
        // 11 give 45 / 4 = 11, where 43 / 4 would give 10.
        for (int32_t y = 0; y < kThumbH; ++y) {
            const uint8_t *a = (const uint8_t *)big->pixels + (size_t)(2 * y) * big->pitch;
            const uint8_t *b = a + big->pitch;
            uint8_t *o = (uint8_t *)small->pixels + (size_t)y * small->pitch;
            for (int32_t x = 0; x < kThumbW; ++x)
                for (int32_t c = 0; c < 4; ++c)
                    o[4 * x + c] = (uint8_t)((a[8 * x + c] + a[8 * x + 4 + c] + b[8 * x + c] + b[8 * x + 4 + c] + 2) / 4);
        }
    }
    SDL_FreeSurface(big);
    // Either surface may be null here, which SDL_FreeSurface accepts. On success the small one
    // passes to the caller, who frees it.
    if (!ok) {
        SDL_FreeSurface(small);
        return nullptr;
    }
    return small;
}

int32_t category_rows(const Application *app)
{
    const UiRect f = library_rect(app);
    // A frame of 168 has room for (168 - 144) / 24 = 1 row; a lower one has none.
    return f.h < 168 ? 0 : (f.h - 144) / 24;
}

// With 10 rows and scroll 0, moving to category 10 scrolls to 10 - 10 + 1 = 1.
void keep_category_visible(Application *app)
{
    LibraryBrowser *b = library_browser(app);
    const int32_t rows = std::max(1, category_rows(app));
    if (b->current_category < b->category_scroll) b->category_scroll = b->current_category;
    else if (b->current_category >= b->category_scroll + rows) b->category_scroll = b->current_category - rows + 1;
    b->category_scroll = std::max(0, b->category_scroll);
}

bool tile_has_thumbnail(const LibraryBrowser *b)
{
    // The selection counts through the whole category, the tiles through one page: with 12 tiles a
    // page, entry 14 on page 1 is tile 2. A selection of -1 or one on another page gives false.
    const int32_t tile = b->selected - b->page * kLibraryTiles;
    return tile >= 0 && tile < kLibraryTiles && b->selected >= 0 && b->tiles[tile].present;
}

}  // namespace

LibraryBrowser *library_browser(Application *app) { return &dialog_copies(app)->library; }

uint64_t library_name_key(const char *real_path) { return fnv(kFnvBasis, real_path, strlen(real_path)); }

// Chains the values onto the name key, so a change of size, time or cache version gives another
// key and the old thumbnail is ignored. The bytes are split by hand, lowest first, so the key does
// not depend on the byte order of the machine.
uint64_t library_validation_key(uint64_t name_key, uint64_t size, int64_t mtime_sec, int64_t mtime_nsec)
{
    const uint64_t values[4] = {size, (uint64_t)mtime_sec, (uint64_t)mtime_nsec, kLibraryCacheVersion};
    uint64_t h = name_key;
    for (uint64_t v : values) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = (unsigned char)(v >> (8 * i));
        h = fnv(h, bytes, 8);
    }
    return h;
}

// The environment variable wins if it is set and not empty; one that is too long is refused rather
// than replaced by the default. The SDL folder loses its trailing slash, because cache_entry adds
// one. False means that previews are rendered without a cache.
bool library_cache_folder(char *out, size_t size)
{
    const char *env = getenv("ZELPA_LIBRARY_CACHE");
    if (env && env[0]) {
        if (strlen(env) >= size) return false;
        str_copy_bounded(out, size, env);
    } else {
        char *pref = SDL_GetPrefPath("mirelkan", "thumbnails");
        if (!pref) return false;
        size_t n = strlen(pref);
        while (n > 1 && pref[n - 1] == '/') pref[--n] = 0;
        // Noted before the string is freed, so that it is freed on both outcomes.
        const bool fits = n < size;
        if (fits) str_copy_bounded(out, size, pref);
        SDL_free(pref);
        if (!fits) return false;
    }
    // The result is not looked at, since mkdir also fails when the folder is already there. If it
    // cannot be made, the cache files fail to open later and the drawings are rendered again.
    mkdir(out, 0700);
    return true;
}

int library_entry_compare(const void *a, const void *b)
{
    const LibraryEntry *x = (const LibraryEntry *)a, *y = (const LibraryEntry *)b;
    if (x->is_folder != y->is_folder) return x->is_folder ? -1 : 1;
    return str_compare_nocase(x->name, y->name);
}

bool library_path_join(const char *folder, const char *name, char *out, size_t out_size)
{
    // Paths are held to kLibraryPathSize even if the caller's buffer is larger. The 2 in the test
    // below counts the slash and the terminator. A path that does not fit is refused with the
    // output untouched, because a cut path could name another file.
    const size_t size = std::min(out_size, kLibraryPathSize);
    const size_t a = strlen(folder), b = strlen(name);
    if (a + b + 2 > size) return false;
    memcpy(out, folder, a);
    out[a] = '/';
    memcpy(out + a + 1, name, b + 1);
    return true;
}

bool library_scan_folder(const char *folder, bool folders_only, LibraryEntry **list, int32_t *count, char *msg,
                         size_t msg_size)
{
    // The list must be null or come from an earlier scan, because it is freed before the folder is
    // opened. A folder that cannot be read thus leaves an empty list, with the reason in the
    // message.
    free(*list);
    *list = nullptr;
    *count = 0;
    DIR *dir = opendir(folder);
    if (!dir) {
        str_copy_bounded(msg, msg_size, "Cannot read library folder.");
        return false;
    }
    int32_t capacity = 0;
    while (const dirent *e = readdir(dir)) {
        const char *name = e->d_name;
        // The test for a leading dot drops "." and ".." as well as hidden files. A name too long
        // for an entry is skipped, as it could not be opened later from a cut copy.
        if (name[0] == '.' || strlen(name) >= kLibraryNameSize) continue;
        char path[kLibraryPathSize];
        if (!library_path_join(folder, name, path, sizeof path)) continue;
        struct stat st;
        // stat follows links, so a link to a folder or a drawing counts as its target, and one
        // that leads nowhere is skipped.
        if (stat(path, &st) != 0) continue;
        const bool is_dir = S_ISDIR(st.st_mode);
        if (!is_dir && !S_ISREG(st.st_mode)) continue;
        if (folders_only != is_dir) continue;
        if (!is_dir) {
            const char *dot = strrchr(name, '.');
            if (!dot || (strcasecmp(dot, ".dxf") != 0 && strcasecmp(dot, ".dwg") != 0 && strcasecmp(dot, ".svg") != 0 &&
                         strcasecmp(dot, ".stl") != 0))
                continue;
        }
        if (*count == capacity) {
            // Doubles from 16: 40 entries take three allocations, of 16, 32 and 64.
            capacity = capacity ? capacity * 2 : 16;
            *list = (LibraryEntry *)mem_realloc_checked(*list, (size_t)capacity * sizeof(LibraryEntry));
        }
        LibraryEntry *out = &(*list)[(*count)++];
        str_copy_bounded(out->name, sizeof out->name, name);
        out->is_folder = is_dir ? 1 : 0;
    }
    closedir(dir);
    // An empty folder leaves the list null, which is not passed to qsort.
    if (*count >= 2) qsort(*list, (size_t)*count, sizeof(LibraryEntry), library_entry_compare);
    if (msg_size) msg[0] = 0;
    return true;
}

bool library_entry_path(const LibraryBrowser *b, int32_t entry, char *out, size_t out_size)
{
    if (b->current_category < 0 || b->current_category >= b->category_count) return false;
    if (entry < 0 || entry >= b->entry_count) return false;
    const char *category = b->categories[b->current_category].name;
    char folder[kLibraryPathSize];
    // The category "." is the one library_open_folder adds for drawings lying in the root itself,
    // so there is no folder name to join.
    if (strcmp(category, ".") == 0) str_copy_bounded(folder, sizeof folder, b->root);
    else if (!library_path_join(b->root, category, folder, sizeof folder)) return false;
    return library_path_join(folder, b->entries[entry].name, out, out_size);
}

// The page count is rounded up: 25 drawings give (25 + 11) / 12 = 3 pages. An empty category reads
// "Page 0 / 0".
void library_page_label(const LibraryBrowser *b, char *out, size_t size)
{
    snprintf(out, size, "Page %d / %d   %d drawings", b->entry_count ? b->page + 1 : 0, (b->entry_count + 11) / 12,
             b->entry_count);
}

bool library_next_enabled(const LibraryBrowser *b) { return (b->page + 1) * kLibraryTiles < b->entry_count; }

// Tiles belong to places on the page, not to entries, so this has to run whenever the page or the
// category changes; otherwise old pictures would stay above new names. With page_done and
// tiles_processed cleared, library_draw loads again from tile 0.
void library_reset_tiles(LibraryBrowser *b)
{
    for (LibraryTile &t : b->tiles) {
        tile_drop_texture(&t);
        t.tried = 0;
        t.message[0] = 0;
    }
    b->page_done = 0;
    b->tiles_processed = 0;
}

// The root and the remembered category are left alone, because library_open_folder needs them to
// return to the category that was open.
void library_free(LibraryBrowser *b)
{
    if (!b) return;
    library_reset_tiles(b);
    free(b->categories);
    free(b->entries);
    b->categories = b->entries = nullptr;
    b->category_count = b->entry_count = 0;
}

void library_open_category(Application *app, int32_t index)
{
    LibraryBrowser *b = library_browser(app);
    if (index < 0 || index >= b->category_count) return;
    library_reset_tiles(b);
    b->current_category = index;
    // Remembered so that Refresh, or opening the same root again, comes back to this category.
    str_copy_bounded(b->previous_root, sizeof b->previous_root, b->root);
    str_copy_bounded(b->previous_category, sizeof b->previous_category, b->categories[index].name);
    b->page = 0;
    b->selected = -1;
    char folder[kLibraryPathSize];
    const char *name = b->categories[index].name;
    if (strcmp(name, ".") == 0) {
        str_copy_bounded(folder, sizeof folder, b->root);
    } else if (!library_path_join(b->root, name, folder, sizeof folder)) {
        // The entries of the category before must not stay on show under the new one.
        free(b->entries);
        b->entries = nullptr;
        b->entry_count = 0;
        status_set(b, "Library folder path is too long.");
        return;
    }
    char msg[256] = "";
    if (!library_scan_folder(folder, false, &b->entries, &b->entry_count, msg, sizeof msg)) status_set(b, msg);
    if (b->entry_count > 0) b->selected = 0;
}

void library_open_folder(Application *app, const char *root)
{
    LibraryBrowser *b = library_browser(app);
    char path[kLibraryPathSize];
    str_copy_bounded(path, sizeof path, root);  // root may be b->root itself
    library_free(b);
    str_copy_bounded(b->root, sizeof b->root, path);
    b->tiles_focus = 0;
    b->current_category = -1;
    b->category_scroll = 0;
    b->page = 0;
    b->selected = -1;
    b->status[0] = 0;
    char msg[256] = "";
    if (!library_scan_folder(b->root, true, &b->categories, &b->category_count, msg, sizeof msg)) {
        status_set(b, msg);
    } else {
        // This scan serves for its count alone. Drawings in the root itself get a category named
        // ".", put in front of the folders; their list is read again when that category is opened.
        LibraryEntry *files = nullptr;
        int32_t file_count = 0;
        library_scan_folder(b->root, false, &files, &file_count, msg, sizeof msg);
        free(files);
        if (file_count > 0) {
            b->categories =
                (LibraryEntry *)mem_realloc_checked(b->categories, (size_t)(b->category_count + 1) * sizeof(LibraryEntry));
            memmove(&b->categories[1], &b->categories[0], (size_t)b->category_count * sizeof(LibraryEntry));
            memset(&b->categories[0], 0, sizeof(LibraryEntry));
            strcpy(b->categories[0].name, ".");
            b->categories[0].is_folder = 1;
            b->category_count++;
        }
    }
    // A failed scan or a root with neither folders nor drawings still opens the dialog, so that
    // another path can be chosen there.
    if (b->category_count == 0) {
        show(app);
        return;
    }
    // Category 0, unless this root was the last one open. The category is then searched by name,
    // since its index changes when folders come or go.
    int32_t open = 0;
    if (strcmp(b->root, b->previous_root) == 0)
        for (int32_t i = 0; i < b->category_count; ++i)
            if (strcmp(b->categories[i].name, b->previous_category) == 0) {
                open = i;
                break;
            }
    library_open_category(app, open);
    // Leaves up to eight categories in view above the open one: category 12 gives scroll 4,
    // category 5 gives 0.
    b->category_scroll = std::max(0, open - 8);
    show(app);
}

// Picks the root by the first case that applies: the root already in use, a configured path that
// exists, the first configured path, the document's own folder, and at last a "cadlib" folder in
// the working directory or under the base folder. With an options path set but no library paths
// listed, the dialog opens empty with a message instead of trying "cadlib".
void library_command(Application *app)
{
    LibraryBrowser *b = library_browser(app);
    const Document *doc = &app->active_document;
    const Options *o = &doc->options;
    const int32_t n = std::clamp(o->library_path_count, 0, kMaxLibraryPaths);
    if (b->root[0] && is_directory(b->root)) {
        bool configured = false;
        for (int32_t i = 0; i < n; ++i) configured = configured || strcmp(o->library_paths[i], b->root) == 0;
        // The root in use is kept while the options still list it, or when there are neither
        // listed paths nor an options path. One that was removed from the options is given up.
        if (configured || (n == 0 && !doc->options_path[0])) {
            library_open_folder(app, b->root);
            return;
        }
    }
    if (n > 0) {
        for (int32_t i = 0; i < n; ++i)
            if (is_directory(o->library_paths[i])) {
                library_open_folder(app, o->library_paths[i]);
                return;
            }
        // None of the paths is a folder. The first is opened all the same, so the dialog shows
        // which path it is and that it cannot be read.
        library_open_folder(app, o->library_paths[0]);
        return;
    }
    if (doc->cadlib_folder[0] && !doc->environment_ready) {
        library_open_folder(app, doc->cadlib_folder);
        return;
    }
    if (doc->options_path[0]) {
        library_free(b);
        b->root[0] = 0;
        b->current_category = -1;
        b->selected = -1;
        b->page = 0;
        status_set(b, "No Library paths. Configure Tools > Options > Files.");
        show(app);
        return;
    }
    if (is_directory("cadlib")) {
        library_open_folder(app, "cadlib");
        return;
    }
    char path[kLibraryPathSize];
    // Nothing is put between the two parts, so the base folder has to end in a slash.
    snprintf(path, sizeof path, "%.2000scadlib", app->base_folder);
    library_open_folder(app, path);
}

void library_next_root(Application *app)
{
    LibraryBrowser *b = library_browser(app);
    const Options *o = &app->active_document.options;
    const int32_t n = std::clamp(o->library_path_count, 0, kMaxLibraryPaths);
    if (n == 0) return;
    int32_t at = -1;
    for (int32_t i = 0; i < n; ++i)
        if (strcmp(o->library_paths[i], b->root) == 0) at = i;
    // A root that is not in the list leaves the index at -1, which leads to path 0; after the last
    // path it wraps round to 0 as well.
    library_open_folder(app, o->library_paths[(at + 1) % n]);
}

void library_page(Application *app, int32_t delta)
{
    LibraryBrowser *b = library_browser(app);
    const int32_t page = b->page + delta;
    // Also refuses page 0 of an empty category, since 0 >= 0.
    if (page < 0 || page * kLibraryTiles >= b->entry_count) return;
    library_reset_tiles(b);
    b->page = page;
    b->selected = page * kLibraryTiles;
}

void library_thumbnail(Application *app, int32_t tile)
{
    LibraryBrowser *b = library_browser(app);
    if (tile < 0 || tile >= kLibraryTiles || b->tiles[tile].tried) return;
    LibraryTile *t = &b->tiles[tile];
    // Set before the work, so that a drawing that fails is not opened again at the next draw.
    // library_reset_tiles clears it.
    t->tried = 1;
    char path[kLibraryPathSize];
    if (!library_entry_path(b, b->page * kLibraryTiles + tile, path, sizeof path)) return;
    if (!app->renderer) return;
    if (b->renderer != app->renderer) {
        b->renderer = app->renderer;
    }
    struct stat st;
    CacheEntry cache{};
    // Stays false when the file cannot be examined or has no cache names; the cache is then
    // neither read nor written.
    const bool cached = stat(path, &st) == 0 && cache_entry(path, st, &cache);
    if (cached && cache_read(app, cache, t)) {
        t->present = 1;
        b->previews_from_cache++;
        return;
    }
    Drawing *d = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
    drawing_init(d);
    char msg[512] = "";
    file_op_begin("Library preview", kPreviewLimitMs);
    bool ok = drawing_file_open_auto(path, d, msg, sizeof msg);
    char stop[kFileOpMessageSize] = "";
    // file_op_end stands on the left so that it runs even when the opening failed and the guard is
    // closed in both cases. A message from the reader takes precedence over the one from the
    // guard.
    ok = file_op_end(ok, stop, sizeof stop) && ok;
    if (!msg[0] && stop[0]) str_copy_bounded(msg, sizeof msg, stop);
    // The quick extents from entity boxes: a second exact walk would cost as much as the drawing.
    const Box2 box = ok ? drawing_projected_extents(d, 0) : Box2{};
    SDL_Surface *small = nullptr;
    if (ok && box.has_point && d->entities.count > 0) small = render_small(app, d, box);
    if (small) {
        b->previews_rendered++;
        t->texture = texture_from(app, small);
        t->present = t->texture != nullptr;
        // A picture is kept for later if it became a texture, has cache names and the operation
        // has not been stopped meanwhile.
        if (t->present && cached && file_op_check(nullptr, 0)) cache_write(small, cache);
        SDL_FreeSurface(small);
    }
    if (!t->present) str_copy_bounded(t->message, sizeof t->message, msg[0] ? msg : "No visible supported geometry.");
    drawing_free(d);
    free(d);
}

// Puts the rendering and the cache under the time limit too; the guard inside library_thumbnail
// covers reading the file. If the limit is reported at the end, even a finished texture is dropped
// and the tile shows the message instead. It stays marked as tried, so it is not loaded again at
// the next draw.
void library_preview_load(Application *app, int32_t tile)
{
    LibraryBrowser *b = library_browser(app);
    file_op_begin("Library preview", kPreviewLimitMs);
    if (file_op_check(nullptr, 0)) library_thumbnail(app, tile);
    char msg[kFileOpMessageSize] = "";
    if (!file_op_end(true, msg, sizeof msg) && tile >= 0 && tile < kLibraryTiles) {
        LibraryTile *t = &b->tiles[tile];
        t->tried = 1;
        tile_drop_texture(t);
        str_copy_bounded(t->message, sizeof t->message, msg);
    }
}

void library_insert(Application *app)
{
    LibraryBrowser *b = library_browser(app);
    Document *doc = &app->active_document;
    const int32_t tile = b->selected - b->page * kLibraryTiles;
    // The selected tile may not have had its turn in library_draw yet, so it is loaded now; one
    // already tried returns at once. An entry without a preview is then refused.
    if (tile >= 0 && tile < kLibraryTiles) library_preview_load(app, tile);
    char path[kLibraryPathSize];
    if (!tile_has_thumbnail(b) || !library_entry_path(b, b->selected, path, sizeof path)) {
        status_set(b, "Choose a valid DXF tile before inserting.");
        return;
    }
    command_cancel(doc);
    // Quoted, so a path with blanks arrives whole.
    char line[kLibraryPathSize + 32];
    snprintf(line, sizeof line, "INSERTDRAWING \"%s\"", path);
    command_line_execute(doc, line);
    // Success is read from the command state: INSERTDRAWING must be the running command and stand
    // at step 1. Otherwise the dialog stays open with a message.
    if (strcmp(doc->command_name, "INSERTDRAWING") != 0 || doc->command_step != 1) {
        status_set(b, "Could not stage the selected drawing; see command history.");
        return;
    }
    close_dialog(app);
    library_reset_tiles(b);
}

void library_key(Application *app, int32_t key, uint16_t)
{
    LibraryBrowser *b = library_browser(app);
    // These keys work whichever side has the focus. The arrows, Home and End further down go to
    // the tiles or to the categories, as tiles_focus says.
    switch (key) {
    case SDLK_F6: library_next_root(app); return;
    case SDLK_ESCAPE: close_dialog(app); return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: library_insert(app); return;
    case SDLK_TAB: b->tiles_focus = !b->tiles_focus; return;
    case SDLK_PAGEUP: library_page(app, -1); return;
    case SDLK_PAGEDOWN: library_page(app, 1); return;
    default: break;
    }
    if (b->tiles_focus) {
        int32_t n = b->selected;
        switch (key) {
        case SDLK_LEFT: n -= 1; break;
        case SDLK_RIGHT: n += 1; break;
        // Tiles are counted four to a row, so up and down move by four entries.
        case SDLK_UP: n -= 4; break;
        case SDLK_DOWN: n += 4; break;
        case SDLK_HOME: n = 0; break;
        case SDLK_END: n = b->entry_count - 1; break;
        default: return;
        }
        if (n < 0 || n >= b->entry_count) return;
        // Stepping over the edge turns the page: with 12 tiles a page, Right from entry 11 gives
        // 12 / 12 = page 1.
        if (n / kLibraryTiles != b->page) {
            library_reset_tiles(b);
            b->page = n / kLibraryTiles;
        }
        b->selected = n;
        return;
    }
    int32_t n = b->current_category;
    switch (key) {
    case SDLK_UP: n -= 1; break;
    case SDLK_DOWN: n += 1; break;
    case SDLK_HOME: n = 0; break;
    case SDLK_END: n = b->category_count - 1; break;
    default: return;
    }
    // Opening the current category again would throw away its thumbnails and load them anew, so a
    // key that leads nowhere else is ignored.
    if (n < 0 || n >= b->category_count || n == b->current_category) return;
    library_open_category(app, n);
    keep_category_visible(app);
}

void library_click(Application *app, int32_t px, int32_t py)
{
    LibraryBrowser *b = library_browser(app);
    const UiRect f = library_rect(app);
    const int32_t x = f.x, y = f.y, w = f.w, h = f.h;
    if (px >= x + w - 240 && px < x + w - 20 && py > y + 35 && py <= y + 65) return library_next_root(app);
    if (px >= x + w - 44 && px < x + w - 10 && py > y + 4 && py <= y + 34) return close_dialog(app);
    if (scrollbar_click(app, px, py)) return;
    if (px > x + 17 && px <= x + 199 && py > y + 71 && py < y + h - 68) {
        // Rows are 24 high from y + 72, as library_draw paints them. With scroll 3, a click 50
        // pixels below that is row 50 / 24 + 3 = 5.
        const int32_t row = (py - y - 72) / 24 + b->category_scroll;
        if (row < b->category_count) library_open_category(app, row);
        b->tiles_focus = 0;
        return;
    }
    for (int32_t n = 0; n < kLibraryTiles; ++n) {
        const UiRect r = library_tile_rect(app, n);
        if (px < r.x || px >= r.x + r.w || py < r.y || py >= r.y + r.h) continue;
        const int32_t index = b->page * kLibraryTiles + n;
        // A click on an empty place keeps the selection but still gives the tiles the focus.
        if (index < b->entry_count) b->selected = index;
        b->tiles_focus = 1;
        b->status[0] = 0;
        return;
    }
    // What remains is the bottom row of buttons. The spans below repeat the positions and widths
    // of the buttons table in library_draw, so both must change together. Disabled buttons are not
    // tested here, because library_page and library_insert refuse by themselves.
    if (py < y + h - 40 || py >= y + h - 10) return;
    if (px > x + 219 && px <= x + 329) library_page(app, -1);
    else if (px > x + 339 && px <= x + 449) library_page(app, 1);
    else if (px > x + 17 && px <= x + 177) library_open_folder(app, b->root);
    else if (px >= x + w - 250 && px < x + w - 140) library_insert(app);
    else if (px >= x + w - 128 && px < x + w - 18) close_dialog(app);
}

void library_draw(Application *app)
{
    LibraryBrowser *b = library_browser(app);
    if (b->renderer != app->renderer) {
        // Textures of another renderer are not this one's to draw (or destroy).
        for (LibraryTile &t : b->tiles) t.texture = nullptr, t.present = 0, t.tried = 0;
        b->page_done = 0;
        b->tiles_processed = 0;
        b->renderer = app->renderer;
    }
    // With 5 drawings on page 0 the fifth draw loads tile 4 and raises tiles_processed to 5, which
    // ends the page, so the empty places behind it are not tried.
    if (!b->page_done) {
        if (b->tiles_processed < kLibraryTiles) library_preview_load(app, b->tiles_processed++);
        if (b->tiles_processed >= kLibraryTiles || b->tiles_processed + b->page * kLibraryTiles >= b->entry_count)
            b->page_done = 1;
    }
    const UiRect f = library_rect(app);
    const int32_t x = f.x, y = f.y, w = f.w, h = f.h;
    ui_dialog_frame(app, x, y, w, h, "Library - Drawing Blocks");
    ui_text(app, x + 18, y + 46, "Categories", 0);
    ui_text_clip(app, x + 220, y + 46, b->root, 0, std::max(0, (w - 480) / 8));
    ui_button(app, x + w - 240, y + 36, 220, "Next Library Path / F6");

    ui_panel(app, x + 14, y + 68, 190, h - 132, false);
    ui_rect_fill(app, x + 18, y + 72, 182, h - 140, 7);
    const int32_t rows = category_rows(app);
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t i = b->category_scroll + k;
        if (i >= b->category_count) break;
        const int32_t ry = y + 76 + 24 * k;
        const bool current = i == b->current_category;
        if (current) ui_rect_fill(app, x + 18, ry - 4, 182, 24, 5);
        const char *name = strcmp(b->categories[i].name, ".") == 0 ? "[Root files]" : b->categories[i].name;
        ui_text_clip(app, x + 24, ry, name, current ? 7 : 0, 21);
    }
    ui_scrollbar(app, x + 182, y + 72, 18, rows * 24, &b->category_scroll, b->category_count, rows);

    for (int32_t n = 0; n < kLibraryTiles; ++n) {
        const UiRect r = library_tile_rect(app, n);
        ui_panel(app, r.x, r.y, r.w, r.h, false);
        ui_rect_fill(app, r.x + 3, r.y + 3, r.w - 6, r.h - 26, 0);
        const int32_t index = b->page * kLibraryTiles + n;
        if (index == b->selected) {
            ui_rect_outline(app, r.x - 1, r.y - 1, r.w + 2, r.h + 2, 5);
            ui_rect_outline(app, r.x, r.y, r.w, r.h, 5);
        }
        if (index >= b->entry_count) continue;
        const LibraryTile *t = &b->tiles[n];
        if (t->present && t->texture) {
            // Fits the picture into the tile without distortion, leaving room for the name. A tile
            // of 264 x 188 gives min(160 / 320, 256 / 512) = 0.5, so it is drawn at 256 x 160.
            const double s = std::min((r.h - 28) / 320.0, (r.w - 8) / 512.0);
            const int32_t dw = (int32_t)(512 * s), dh = (int32_t)(320 * s);
            if (dw > 0 && dh > 0) {
                // The copy goes straight to the renderer, past the canvas. Without the flush, the
                // tile background still waiting there would be painted over the picture.
                canvas_flush(app);
                SDL_Rect dst{r.x + 4 + (r.w - 8 - dw) / 2, r.y + 4 + (r.h - 28 - dh) / 2, dw, dh};
                SDL_RenderCopy(app->renderer, (SDL_Texture *)t->texture, nullptr, &dst);
            }
        } else {
            ui_text_clip(app, r.x + 10, r.y + 30, t->tried ? "Preview unavailable" : "Loading preview...", 7,
                         std::max(0, (r.w - 20) / 8));
        }
        ui_text_clip(app, r.x + 6, r.y + r.h - 20, b->entries[index].name, 0, std::max(0, (r.w - 12) / 8));
    }

    const int32_t selected_tile = b->selected - b->page * kLibraryTiles;
    const bool on_page = b->selected >= 0 && selected_tile >= 0 && selected_tile < kLibraryTiles;
    const int32_t max = std::max(0, (w - 36) / 8);
    // One line with three sources in order of weight: the status of the last operation, the
    // general hint while the selected tile has a picture or none is selected on this page, and
    // otherwise the reason why its preview failed. That reason is empty until the tile has been
    // tried.
    if (b->status[0]) ui_text_clip(app, x + 18, y + h - 58, b->status, 1, max);
    else if (!on_page || b->tiles[selected_tile].present)
        ui_text_clip(app, x + 18, y + h - 58, "Choose a category and tile; Insert asks for point, scale and angle.", 0, max);
    else ui_text_clip(app, x + 18, y + h - 58, b->tiles[selected_tile].message, 0, max);
    char page[96];
    library_page_label(b, page, sizeof page);
    ui_text(app, x + 220, y + h - 87, page, 0);

    struct Button {
        int32_t bx, bw;
        const char *label;
        bool enabled;
    } const buttons[] = {
        {x + 220, 110, "Previous", b->page > 0},
        {x + 340, 110, "Next", library_next_enabled(b)},
        {x + 18, 160, "Refresh", true},
        {x + w - 250, 110, "Insert", on_page && b->tiles[selected_tile].present},
        {x + w - 128, 110, "Close", true},
    };
    for (const Button &bt : buttons) {
        ui_button(app, bt.bx, y + h - 40, bt.bw, bt.label);
        // The label is painted a second time in colour 8. "Next" is 4 * 8 = 32 pixels wide, so it
        // starts (110 - 32) / 2 = 39 pixels inside the button.
        if (!bt.enabled) {
            const int32_t tw = (int32_t)strlen(bt.label) * 8;
            ui_text(app, bt.bx + (bt.bw - tw) / 2, y + h - 32, bt.label, 8);
        }
    }
}
