// Preferences: defaults, validation, the options.conf reader and writer, applying to a document.
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/document.h"
#include "app/message_log.h"
#include "model/fs.h"
#include "model/memory.h"

// Set from snap_grid by options_apply. It is one global value, so applying options to one document
// affects whatever reads it for another.
uint8_t snap_to_grid;

namespace {

// The stored type behind a key: double, uint8_t limited to 0 or 1, uint32_t and int32_t, in that
// order.
enum KeyType { KEY_D, KEY_B, KEY_U, KEY_I };

// Fields are reached as raw memory through the offset, so the type must match the field's
// declaration in Options; a mismatch would read or write the wrong number of bytes.
struct KeyRow {
    const char *key;
    KeyType type;
    size_t offset;
};

// The field name doubles as the key in the file, so renaming a field in Options also changes the
// file format.
#define ROW(name, type) {#name, type, offsetof(Options, name)}
// The keyed preferences, in the order they are written.
const KeyRow kKeys[] = {
    ROW(grid_x, KEY_D), ROW(grid_y, KEY_D), ROW(snap_x, KEY_D), ROW(snap_y, KEY_D),
    ROW(wheel_factor, KEY_D), ROW(inquiry_height, KEY_D),
    ROW(grid, KEY_B), ROW(snap_grid, KEY_B), ROW(osnap, KEY_B), ROW(ortho, KEY_B),
    ROW(axes, KEY_B), ROW(adaptive_grid, KEY_B), ROW(grips, KEY_B), ROW(aperture_box, KEY_B),
    ROW(button_feedback, KEY_B), ROW(gpu_surfaces, KEY_B), ROW(hide_navigation, KEY_B),
    ROW(snap_modes, KEY_U),
    ROW(model_background, KEY_I), ROW(layout_background, KEY_I), ROW(crosshair, KEY_I),
    ROW(aperture, KEY_I), ROW(pickbox, KEY_I), ROW(grip_size, KEY_I), ROW(marker_size, KEY_I),
    ROW(save_format, KEY_I), ROW(save_dxf_version, KEY_I), ROW(recent_limit, KEY_I),
    ROW(graphics_mode, KEY_I), ROW(interface_theme, KEY_I), ROW(surftab1, KEY_I),
    ROW(surftab2, KEY_I), ROW(undo_memory_mb, KEY_I),
};
#undef ROW

constexpr size_t kLineSize = 2176;  // lines of up to 2175 bytes

const char kInvalidFile[] = "Invalid or unsupported options.conf; existing settings were preserved.";

void set_msg(char *msg, size_t msg_size, const char *text)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, text);
}

// value - low taken as unsigned, so negative values fail.
bool in_range(int64_t value, int64_t low, int64_t high)
{
    // One comparison covers both ends. For 0 in 1..100 the difference is -1, which becomes a huge
    // unsigned number and exceeds 99.
    return (uint64_t)(value - low) <= (uint64_t)(high - low);
}

bool supported_dxf_version(int32_t v)
{
    static const int32_t versions[] = {1009, 1012, 1014, 1015, 1018, 1021, 1024, 1027, 1032};
    for (int32_t s : versions)
        if (s == v) return true;
    return false;
}

bool spacing_ok(double v) { return std::isfinite(v) && v >= 0.000001 && v <= 1e9; }

// Works in place: trailing blanks are overwritten with zeros and the result points into s, so it
// is not a pointer to free. A string of blanks becomes empty.
char *trim(char *s)
{
    while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n' || *s == '\v' || *s == '\f') ++s;
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r' || s[n - 1] == '\n' ||
                     s[n - 1] == '\v' || s[n - 1] == '\f'))
        s[--n] = 0;
    return s;
}

// Parses one value into the field named by the row. Each failing path returns before the field is
// written. Ranges of particular preferences are left to options_validate.
bool store_value(Options *o, const KeyRow *row, const char *value)
{
    if (!value[0]) return false;
    char *end = nullptr;
    errno = 0;
    double v = strtod(value, &end);
    // The whole text must be a number, so "10mm" is refused.
    if (end == value || *end) return false;
    if (!std::isfinite(v)) return false;
    char *field = (char *)o + row->offset;
    if (row->type == KEY_D) {
        memcpy(field, &v, sizeof v);
        return true;
    }
    // Integer keys pass through a double, so "1e2" is accepted as 100 while "2.5" and negative
    // numbers are refused. The bound is 0xFFFFFF, the largest color options_validate accepts.
    if (v < 0 || v > 16777215 || v != std::floor(v)) return false;
    if (row->type == KEY_B) {
        if (v != 0 && v != 1) return false;
        *(uint8_t *)field = (uint8_t)v;
    } else if (row->type == KEY_U) {
        *(uint32_t *)field = (uint32_t)v;
    } else {
        *(int32_t *)field = (int32_t)v;
    }
    return true;
}

}  // namespace

void options_defaults(Options *o)
{
    // Fields not set below stay zero, including the library path count, graphics_mode and
    // undo_memory_mb. The complete set passes options_validate.
    memset(o, 0, sizeof *o);
    o->grid_x = o->grid_y = o->snap_x = o->snap_y = 10;
    o->wheel_factor = 1.2;
    o->inquiry_height = 2.5;
    o->osnap = 1;
    o->axes = 1;
    o->adaptive_grid = 1;
    o->grips = 1;
    o->button_feedback = 1;
    o->gpu_surfaces = 1;
    o->snap_modes = 255;
    o->layout_background = 16777215;
    o->crosshair = 100;
    o->aperture = 8;
    o->pickbox = 5;
    o->grip_size = 3;
    o->marker_size = 5;
    o->save_format = 1;
    o->save_dxf_version = 1032;
    o->recent_limit = 10;
    o->interface_theme = 2;
    o->surftab1 = 64;
    o->surftab2 = 16;
}

// Checks a whole set of preferences without changing it and stops at the first problem. On success
// a given message buffer is emptied.
bool options_validate(const Options *o, char *msg, size_t msg_size)
{
    if (!spacing_ok(o->grid_x) || !spacing_ok(o->grid_y) || !spacing_ok(o->snap_x) ||
        !spacing_ok(o->snap_y) || !spacing_ok(o->inquiry_height)) {
        set_msg(msg, msg_size, "Grid/snap spacing and text height must be between 0.000001 and 1e9.");
        return false;
    }
    // Casting the colors to unsigned makes negative values too large to pass. One rule spans two
    // fields: save_format 5 is refused with version 1009, the one supported version not above
    // 1011.
    bool ok = std::isfinite(o->wheel_factor) && o->wheel_factor >= 1.01 && o->wheel_factor <= 4 &&
              in_range(o->crosshair, 1, 100) && in_range(o->aperture, 1, 50) &&
              in_range(o->pickbox, 1, 25) && in_range(o->grip_size, 1, 20) &&
              in_range(o->marker_size, 1, 25) && (uint32_t)o->model_background <= 0xFFFFFF &&
              (uint32_t)o->layout_background <= 0xFFFFFF && in_range(o->recent_limit, 1, 10) &&
              (o->save_format == 1 || o->save_format == 2 || o->save_format == 5) &&
              supported_dxf_version(o->save_dxf_version) &&
              !(o->save_format == 5 && o->save_dxf_version <= 1011) && o->snap_modes < 512 &&
              in_range(o->undo_memory_mb, 0, 16777215);
    if (!ok) {
        set_msg(msg, msg_size, "Invalid display, cursor, selection or file preference value.");
        return false;
    }
    if (!in_range(o->surftab1, 3, 256) || !in_range(o->surftab2, 2, 256)) {
        set_msg(msg, msg_size, "SURFTAB1 must be 3..256; SURFTAB2 must be 2..256.");
        return false;
    }
    if ((uint32_t)o->interface_theme > 2) {
        set_msg(msg, msg_size, "Invalid interface theme.");
        return false;
    }
    if ((uint32_t)o->graphics_mode > 2) {
        set_msg(msg, msg_size, "Graphics mode must be Auto (0), GPU (1) or Software (2).");
        return false;
    }
    // The cast also refuses a negative count, so the loops below stay within the array.
    if ((uint32_t)o->library_path_count > (uint32_t)kMaxLibraryPaths) {
        set_msg(msg, msg_size, "At most eight Library paths are supported.");
        return false;
    }
    for (int32_t i = 0; i < o->library_path_count; ++i) {
        const char *p = o->library_paths[i];
        size_t n = strnlen(p, kPathSize);
        // The length test comes before strchr, which would run past the array if a path had no
        // terminator. Line breaks are refused because each path is written as one line.
        if (n == 0 || n >= kPathSize || strchr(p, '\r') || strchr(p, '\n')) {
            set_msg(msg, msg_size, "Library paths must be nonempty single lines.");
            return false;
        }
        for (int32_t j = 0; j < i; ++j) {
            if (strcmp(p, o->library_paths[j]) == 0) {
                set_msg(msg, msg_size, "Remove duplicate Library paths.");
                return false;
            }
        }
    }
    if (msg && msg_size) msg[0] = 0;
    return true;
}

// Merges the file into target; keys it does not mention keep their values, and unknown keys are
// ignored. A malformed file or missing version leaves target unchanged. If only single values were
// refused, the rest is still stored although the result is false, so false does not mean that
// nothing changed.
bool options_read(Options *target, const char *path, char *msg, size_t msg_size)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        set_msg(msg, msg_size, "Cannot read options file.");
        return false;
    }
    // All edits go into copy, and before holds its state ahead of the current line so that one bad
    // value can be undone.
    Options *copy = (Options *)mem_alloc_checked(sizeof(Options));
    Options *before = (Options *)mem_alloc_checked(sizeof(Options));
    *copy = *target;
    char *line = (char *)mem_alloc_checked(kLineSize);
    bool valid = true, version_seen = false, library_started = false;
    // A value that cannot be read, or that would make the preferences invalid, is refused alone:
    // its key keeps what it had and the first refusal's message is answered.
    char refused[256] = "";
    while (valid && fgets(line, (int)kLineSize, f)) {
        size_t n = strlen(line);
        // A full buffer without a newline means the line was too long. Reading on would treat its
        // tail as a separate line, so the file is rejected instead.
        if (n > 0 && line[n - 1] != '\n') {
            // A line without its newline is allowed only at the end of the file.
            int c = fgetc(f);
            if (c != EOF) { valid = false; break; }
        }
        char *text = trim(line);
        if (!text[0] || text[0] == '#' || text[0] == ';') continue;
        char *eq = strchr(text, '=');
        if (!eq) { valid = false; break; }
        *eq = 0;
        char *key = trim(text);
        char *value = trim(eq + 1);
        if (strcmp(key, "version") == 0) {
            // Clearing valid ends the loop at its next test. The version may stand on any line,
            // but must occur.
            if (strcmp(value, "1") != 0) valid = false;
            version_seen = true;
            continue;
        }
        *before = *copy;
        bool stored = true;
        if (strcmp(key, "library_path") == 0) {
            // The first library_path line drops the list taken from target before adding its own
            // entry; later ones append.
            if (!library_started) { copy->library_path_count = 0; library_started = true; }
            size_t len = strlen(value);
            if (copy->library_path_count >= kMaxLibraryPaths || len == 0 || len >= kPathSize) {
                stored = false;
            } else {
                memcpy(copy->library_paths[copy->library_path_count++], value, len + 1);
            }
        } else if (strcmp(key, "library_paths_empty") == 0) {
            if (strcmp(value, "1") != 0) {
                stored = false;
            } else {
                library_started = true;
                copy->library_path_count = 0;
            }
        } else {
            for (const KeyRow &row : kKeys) {
                if (strcmp(key, row.key) == 0) {
                    stored = store_value(copy, &row, value);
                    break;
                }
            }
        }
        char why[256] = "";
        if (!stored) set_msg(why, sizeof why, kInvalidFile);
        // Validation runs on the whole set after each line, so a value that parses but is out of
        // range, or a repeated library path, is rolled back too.
        if (!stored || !options_validate(copy, why, sizeof why)) {
            *copy = *before;
            if (!refused[0]) set_msg(refused, sizeof refused, why);
        }
    }
    // fgets also returns null on a read error, which must not pass for the end of the file.
    if (ferror(f)) valid = false;
    fclose(f);
    free(line);
    bool ok = false;
    if (!valid || !version_seen) {
        set_msg(msg, msg_size, kInvalidFile);
    } else if (options_validate(copy, msg, msg_size)) {
        *target = *copy;
        ok = !refused[0];
        if (!ok) set_msg(msg, msg_size, refused);
    }
    free(copy);
    free(before);
    return ok;
}

// Writes a temporary file next to the target and renames it into place, so the existing file stays
// as it was until the new one is complete.
bool options_write(const Options *o, const char *path, char *msg, size_t msg_size)
{
    if (!options_validate(o, msg, msg_size)) return false;
    char tmp[2080];
    // A negative snprintf result becomes huge when cast and is caught by the same test as a path
    // that is too long. Up to 2075 bytes fit with ".tmp" and the terminator.
    if (!path || !path[0] || (size_t)snprintf(tmp, sizeof tmp, "%s.tmp", path) >= sizeof tmp) {
        set_msg(msg, msg_size, "Options path unavailable or too long.");
        return false;
    }
    FILE *f = create_exclusive(tmp, true);
    if (!f) {
        set_msg(msg, msg_size,
                "Cannot create options file. Check folder permissions or an existing options.conf.tmp.");
        return false;
    }
    fputs("# MIRELKAN general preferences\nversion=1\n", f);
    // States an empty list outright; without this line options_read would keep the paths its
    // target already had.
    if (o->library_path_count == 0) fputs("library_paths_empty=1\n", f);
    for (int32_t i = 0; i < o->library_path_count; ++i) fprintf(f, "library_path=%s\n", o->library_paths[i]);
    for (const KeyRow &row : kKeys) {
        const char *field = (const char *)o + row.offset;
        switch (row.type) {
        // Seventeen significant digits let a double read back as exactly the same value.
        case KEY_D: { double v; memcpy(&v, field, sizeof v); fprintf(f, "%s=%.17g\n", row.key, v); break; }
        case KEY_B: fprintf(f, "%s=%d\n", row.key, *(const uint8_t *)field ? 1 : 0); break;
        case KEY_U: fprintf(f, "%s=%u\n", row.key, *(const uint32_t *)field); break;
        case KEY_I: fprintf(f, "%s=%d\n", row.key, *(const int32_t *)field); break;
        }
    }
    bool ok = !ferror(f);
    // Buffered data may reach the disk only at fclose, so its result has to be checked before the
    // rename.
    if (fclose(f) != 0) ok = false;
    if (ok && !rename_file(tmp, path)) ok = false;
    if (!ok) {
        unlink(tmp);
        set_msg(msg, msg_size, "Cannot save options; previous file was preserved.");
        return false;
    }
    if (msg && msg_size) msg[0] = 0;
    return true;
}

void options_apply(Document *doc, const Options *o)
{
    // Callers may pass the document's own options, in which case there is nothing to copy.
    if (&doc->options != o) doc->options = *o;
    doc->ortho_on = o->ortho;
    doc->grid_on = o->grid;
    doc->osnap_on = o->osnap;
    doc->axes_on = o->axes;
    doc->grid_spacing = o->grid_x;
    doc->snap_modes = o->snap_modes;
    doc->inquiry_height = o->inquiry_height;
    // Shortens the recent list at once when the limit drops: with 10 entries and a limit of 4, the
    // count becomes 4.
    if (doc->recent_count > o->recent_limit) doc->recent_count = o->recent_limit < 0 ? 0 : o->recent_limit;
    // Megabytes to bytes, so 64 gives 67108864. Widening comes before the shift because 4096 MB
    // would already overflow 32 bits.
    doc->undo.budget_bytes = o->undo_memory_mb > 0 ? (uint64_t)o->undo_memory_mb << 20 : 0;
    snap_to_grid = o->snap_grid;
}

// Saves the height in both the options file and its own file. The two are independent: a failure
// in the first is logged and the second is still attempted. An empty path skips that file.
void inquiry_height_save(Document *doc)
{
    doc->options.inquiry_height = doc->inquiry_height;
    char msg[512];
    if (doc->options_path[0] && !options_write(&doc->options, doc->options_path, msg, sizeof msg))
        log_printf(doc, "%s", msg);
    if (!doc->inquiry_height_path[0]) return;
    // The 8 extra bytes hold ".tmp" and the terminator for a path that fits in kPathSize.
    char tmp[kPathSize + 8];
    bool ok = (size_t)snprintf(tmp, sizeof tmp, "%s.tmp", doc->inquiry_height_path) < sizeof tmp;
    if (ok) {
        FILE *f = create_exclusive(tmp, true);  // never through a link or over another writer's file
        if (!f) {
            ok = false;
        } else {
            fprintf(f, "%.17g\n", doc->inquiry_height);
            ok = !ferror(f);
            if (fclose(f) != 0) ok = false;
            if (ok && !rename_file(tmp, doc->inquiry_height_path)) ok = false;
            if (!ok) unlink(tmp);
        }
    }
    if (!ok) log_printf(doc, "Cannot save inquiry text height.");
}
