// User folders, file-system helpers, installation seeding, file-dialog places, the Lua probe.
#include "app/user_dirs.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/document.h"
#include "app/message_log.h"
#include "app/options.h"
#include "model/memory.h"
#include "output/plot_style.h"

namespace {

// Finds the user's configuration and data folders, fills them from the installation and loads the
// preferences into the document. user_environment_setup drives this: it asks user_dirs for the two
// homes, creates the subfolders, seeds each one and reads or writes the options file last. Seeding
// rests on seed_file, which does not overwrite an existing file, and on a per-folder list of files
// already handed out, so a file the user deleted stays deleted. Failures travel as false plus
// errno, so errno has to survive until the message is built. The file dialog's places and the Lua
// package probe are separate and share just the path helpers.
const char kTooLong[] = "User configuration/data path is too long.";

// Callers may pass a null buffer or a zero size when they do not want the text; nothing is written
// then.
void set_msg(char *msg, size_t msg_size, const char *text)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, text);
}

// Joins a and b with "/" (none added after a trailing "/") into 2048 bytes.
bool join(char *out, const char *a, const char *b)
{
    // An empty a gets no separator, so join(out, "", "cadlib") gives the relative path "cadlib"
    // and not "/cadlib". The set-up relies on this when there is no base folder.
    size_t n = strlen(a);
    const char *sep = (n == 0 || a[n - 1] == '/') ? "" : "/";
    // snprintf returns the length it wanted to write, so a result of 2048 or more means the path
    // was cut and must not be used. The output buffer has to hold kSeedPathSize bytes.
    return (size_t)snprintf(out, kSeedPathSize, "%s%s%s", a, sep, b) < kSeedPathSize;
}

const char *password_home()
{
    // The record belongs to the C library and a later passwd lookup may overwrite it, so callers
    // use the pointer at once and do not free it.
    struct passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : nullptr;
}

// HOME wins when it is set and not empty, then the password database. The result can be null,
// which callers check before joining it.
const char *home_folder()
{
    const char *home = getenv("HOME");
    if (home && home[0]) return home;
    return password_home();
}

// Paths are compared byte for byte, so "A.lua" and "a.lua" are two entries. The search is linear,
// once for each seeded file.
bool list_contains(const SeededList *list, const char *path)
{
    for (size_t i = 0; i < list->count; ++i)
        if (strcmp(list->items[i], path) == 0) return true;
    return false;
}

// Stores its own copy of path, which list_free releases. A path already present is ignored, so the
// count grows only for new entries; seed_folder_tracked uses that to tell whether the list file
// needs rewriting.
void list_add(SeededList *list, const char *path)
{
    if (list_contains(list, path)) return;
    if (list->count == list->capacity) {
        // Capacity goes 16, 32, 64 and so on; a zeroed list is a valid empty one because realloc
        // of null allocates.
        list->capacity = list->capacity ? list->capacity * 2 : 16;
        list->items = (char **)mem_realloc_checked(list->items, list->capacity * sizeof(char *));
    }
    list->items[list->count++] = mem_strdup_checked(path);
}

void list_free(SeededList *list)
{
    for (size_t i = 0; i < list->count; ++i) free(list->items[i]);
    free(list->items);
    // Zeroing leaves a valid empty list, so a second list_free or a new list_add does no harm.
    memset(list, 0, sizeof *list);
}

// Looks at the last dot and ignores case: "plan.DXF" passes, "plan.dxf.bak" and "README" do not.
bool seeded_extension(const char *name)
{
    const char *dot = strrchr(name, '.');
    if (!dot) return false;
    static const char *const exts[] = {".dxf", ".dwg", ".scr", ".svg", ".stl", ".png", ".jpg", ".jpeg", ".bmp"};
    for (const char *e : exts)
        if (strcasecmp(dot, e) == 0) return true;
    return false;
}

// Declared ahead because seed_entry and seed_folder_at call each other to walk the folder tree.
bool seed_entry(const char *source, const char *destination, const char *relative, const char *name,
                SeededList *list);

// Goes on after a failed entry, so one unreadable file does not keep the rest from being seeded;
// the result is still false. The destination folder must exist already: seed_entry makes
// subfolders before descending, and the caller makes the top one.
bool seed_folder_at(const char *source, const char *destination, const char *relative, SeededList *list)
{
    DIR *dir = opendir(source);
    if (!dir) return false;
    bool ok = true;
    int first_error = 0;  // the error of the first entry that failed, not of what came after
    struct dirent *ent;
    while ((ent = readdir(dir)) != nullptr) {
        if (!seed_entry(source, destination, relative, ent->d_name, list)) {
            if (ok) first_error = errno;
            ok = false;
        }
    }
    closedir(dir);
    // Later entries and closedir may have changed errno, so the first failure is put back for the
    // caller's message.
    if (!ok) errno = first_error;
    return ok;
}

// Handles one directory entry: a folder is created and walked, a regular file is copied if the
// rules below allow it, and anything else is passed over as success. relative is the path below
// the seeding root and is empty at the top.
bool seed_entry(const char *source, const char *destination, const char *relative, const char *name,
                SeededList *list)
{
    // Following these two names would walk the same folder again without end.
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return true;
    char src[kSeedPathSize], dst[kSeedPathSize], rel[kSeedPathSize];
    if (!join(src, source, name) || !join(dst, destination, name)) {
        errno = ENAMETOOLONG;
        return false;
    }
    // The list stores paths relative to the root, so "a.lua" inside "tools" is kept as
    // "tools/a.lua" and does not clash with an "a.lua" at the top.
    if (relative[0]) {
        if (!join(rel, relative, name)) { errno = ENAMETOOLONG; return false; }
    } else {
        str_copy_bounded(rel, sizeof rel, name);
    }
    struct stat st;
    // lstat does not follow links, so a symbolic link is neither a folder nor a regular file here
    // and is skipped; a link back to a parent cannot cause endless descent.
    if (lstat(src, &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        if (!make_dirs(dst)) return false;
        return seed_folder_at(src, dst, rel, list);
    }
    if (!S_ISREG(st.st_mode)) return true;
    // With a list, a listed file is skipped even when it is gone from the destination, which
    // respects a deletion by the user. A file is listed only after seed_file succeeds, and a copy
    // that was already there counts as success.
    if (list) {
        if (list_contains(list, rel)) return true;
        if (!seed_file(src, dst)) return false;
        list_add(list, rel);
        return true;
    }
    // Without a list just the drawing and image types are copied. Nothing is remembered either, so
    // a deleted file comes back at the next seeding.
    if (!seeded_extension(name)) return true;
    return seed_file(src, dst);
}

void read_seeded_list(const char *path, SeededList *list)
{
    FILE *f = fopen(path, "rb");
    // A missing list file means nothing has been recorded yet, which leaves the list empty.
    if (!f) return;
    char line[2048];
    while (fgets(line, sizeof line, f)) {
        // Cuts the line at the first CR or LF, so lists with either line ending match; blank lines
        // are dropped.
        line[strcspn(line, "\r\n")] = 0;
        if (line[0]) list_add(list, line);
    }
    fclose(f);
}

// The installation source of an entry: <base>/<name>, else beside the program's own path.
bool installation_source(const char *base_folder, const char *name, char *out)
{
    // A given base folder is final: if the entry is not there, the program's own folder is not
    // tried. The result is just a path, so callers still test that it exists.
    if (base_folder && base_folder[0]) return join(out, base_folder, name);
    char folder[kSeedPathSize];
    installation_folder(folder, sizeof folder);
    if (!folder[0]) return false;
    return join(out, folder, name);
}

}  // namespace

// Both buffers must hold kSeedPathSize bytes. Their contents count only when the result is true,
// since data_home is not filled once config_home has failed to fit.
bool user_dirs(char *config_home, char *data_home, char *msg, size_t msg_size)
{
    const char *home = home_folder();
    const char *xdg_config = getenv("XDG_CONFIG_HOME");
    const char *xdg_data = getenv("XDG_DATA_HOME");
    // Only absolute XDG values are accepted; a relative one is treated as unset. The home folder
    // is therefore needed only if at least one of the two falls back to it.
    bool config_abs = xdg_config && xdg_config[0] == '/';
    bool data_abs = xdg_data && xdg_data[0] == '/';
    if ((!config_abs || !data_abs) && (!home || !home[0])) {
        set_msg(msg, msg_size, "Cannot locate user configuration/data directories.");
        return false;
    }
    bool fits = config_abs ? (size_t)snprintf(config_home, kSeedPathSize, "%s", xdg_config) < kSeedPathSize
                           : join(config_home, home, ".config");
    fits = fits && (data_abs ? (size_t)snprintf(data_home, kSeedPathSize, "%s", xdg_data) < kSeedPathSize
                             : join(data_home, home, ".local/share"));
    if (!fits) {
        set_msg(msg, msg_size, kTooLong);
        return false;
    }
    return true;
}

void file_places_add(FilePlace *places, int *count, int capacity, const char *label, const char *path)
{
    // Folders that do not exist, paths too long to store and a full table are all dropped
    // silently, so callers can offer candidates without checking them first.
    if (!path || !path[0] || strlen(path) >= kSeedPathSize || !is_directory(path) || *count >= capacity) return;
    // The first label for a path wins, which makes the order of calls matter: a mount at a path
    // already listed adds no second entry.
    for (int i = 0; i < *count; ++i)
        if (strcmp(places[i].path, path) == 0) return;
    str_copy_bounded(places[*count].label, kPlaceLabelSize, label);
    str_copy_bounded(places[*count].path, kSeedPathSize, path);
    ++*count;
}

// Adds home, the six usual folders, the root and then the mounted drives, in the order the dialog
// shows them. With a small capacity the later ones are lost first.
int file_places_list(FilePlace *places, int capacity)
{
    int count = 0;
    const char *home = home_folder();
    if (home && home[0]) {
        file_places_add(places, &count, capacity, "Home", home);
        static const char *const labels[] = {"Desktop", "Documents", "Downloads", "Pictures", "Music", "Videos"};
        static const char *const keys[] = {"DESKTOP", "DOCUMENTS", "DOWNLOAD", "PICTURES", "MUSIC", "VIDEOS"};
        char paths[6][kSeedPathSize];
        for (int i = 0; i < 6; ++i) {
            // Starts from the default names, such as Downloads under the home folder, and lets
            // user-dirs.dirs replace them below. An empty path means no place.
            if (!join(paths[i], home, labels[i])) paths[i][0] = 0;
        }
        char config[kSeedPathSize], dirs_file[kSeedPathSize];
        const char *xdg = getenv("XDG_CONFIG_HOME");
        bool ok = (xdg && xdg[0] == '/') ? (size_t)snprintf(config, sizeof config, "%s", xdg) < sizeof config
                                         : join(config, home, ".config");
        FILE *f = ok && join(dirs_file, config, "user-dirs.dirs") ? fopen(dirs_file, "rb") : nullptr;
        if (f) {
            char line[4096];
            while (fgets(line, sizeof line, f)) {
                for (int i = 0; i < 6; ++i) {
                    char prefix[64];
                    snprintf(prefix, sizeof prefix, "XDG_%s_DIR=\"", keys[i]);
                    size_t pn = strlen(prefix);
                    // labels, keys and paths run in parallel, so the index of the matching key
                    // picks the path to replace.
                    if (strncmp(line, prefix, pn) != 0) continue;
                    char *value = line + pn;
                    char *quote = strrchr(value, '"');
                    if (!quote) continue;
                    *quote = 0;
                    // With home /home/u, the line XDG_MUSIC_DIR="$HOME/Audio" gives /home/u/Audio.
                    // An absolute value is taken as it is, and any other form leaves the default.
                    if (strncmp(value, "$HOME/", 6) == 0) {
                        if (!join(paths[i], home, value + 6)) paths[i][0] = 0;
                    } else if (value[0] == '/') {
                        str_copy_bounded(paths[i], kSeedPathSize, value);
                    }
                }
            }
            fclose(f);
        }
        for (int i = 0; i < 6; ++i) file_places_add(places, &count, capacity, labels[i], paths[i]);
    }
    file_places_add(places, &count, capacity, "Filesystem /", "/");
    FILE *m = fopen("/proc/mounts", "rb");
    if (m) {
        char line[4096];
        while (fgets(line, sizeof line, m)) {
            char device[2048], mount[2048];
            if (sscanf(line, "%2047s %2047s", device, mount) != 2) continue;
            // Keeps device-backed mounts, the usual mount folders for removable media, and network
            // shares, whose device reads like "//server/share" or "host:/export".
            bool wanted = strncmp(device, "/dev/", 5) == 0 || strncmp(mount, "/media/", 7) == 0 ||
                          strncmp(mount, "/run/media/", 11) == 0 || strncmp(mount, "/mnt/", 5) == 0 ||
                          strncmp(device, "//", 2) == 0 || strchr(device, ':');
            // Wins over the test above, so kernel file systems and mounts under /etc stay out even
            // when their device matches.
            bool system = strncmp(mount, "/proc", 5) == 0 || strncmp(mount, "/sys", 4) == 0 ||
                          strncmp(mount, "/dev", 4) == 0 || strncmp(mount, "/etc/", 5) == 0;
            if (!wanted || system) continue;
            const char *last = strrchr(mount, '/');
            last = last ? last + 1 : mount;
            char label[kPlaceLabelSize];
            // /media/u/STICK becomes "Drive: STICK"; a mount point ending in "/" has no last part,
            // so the whole path is used. The cut at 110 characters keeps the label within its 128
            // bytes.
            snprintf(label, sizeof label, "Drive: %.110s", last[0] ? last : mount);
            file_places_add(places, &count, capacity, label, mount);
        }
        fclose(m);
    }
    return count;
}

bool seed_file(const char *source, const char *destination)
{
    // O_EXCL makes the existence test and the creation one step, so a file that appears meanwhile
    // is not overwritten. An existing destination is success, which makes seeding repeatable.
    int out = open(destination, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) return errno == EEXIST;
    int in = open(source, O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    char buf[16384];
    while (ok) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0) { ok = false; break; }
        if (n == 0) break;
        // write may take fewer bytes than asked, so the rest is offered again until the block is
        // done.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, (size_t)(n - done));
            if (w <= 0) { ok = false; break; }
            done += w;
        }
    }
    if (in >= 0) close(in);
    // Some file systems report a write error only at close, so its result counts too.
    if (close(out) != 0) ok = false;
    // A partial file left behind would pass for an existing one at the next run and never be
    // completed.
    if (!ok) unlink(destination);
    return ok;
}

bool seed_folder(const char *source, const char *destination, SeededList *list)
{
    return seed_folder_at(source, destination, "", list);
}

// Reads the destination's list, seeds with it and saves it again if it grew. On failure errno
// holds the reason for the caller's message.
bool seed_folder_tracked(const char *source, const char *destination)
{
    char list_path[kSeedPathSize], tmp_path[kSeedPathSize];
    if (!join(list_path, destination, ".seeded-files") || !join(tmp_path, destination, ".seeded-files.tmp")) {
        errno = ENAMETOOLONG;
        return false;
    }
    SeededList list = {};
    read_seeded_list(list_path, &list);
    size_t before = list.count;
    bool ok = seed_folder(source, destination, &list);
    const int seed_error = errno;
    // The list is also written when there is none yet, even after a failed seeding, so the files
    // that did arrive are recorded. With an old list and a failure it stays as it was; the next
    // run finds those files present and lists them then.
    if ((ok && list.count > before) || !is_regular_file(list_path)) {
        // The new list goes to a temporary file that is renamed over the old one only after every
        // write and the close succeeded, so a full disk cannot leave a half-written list.
        FILE *f = create_exclusive(tmp_path, true);
        bool written = f != nullptr;
        if (f) {
            for (size_t i = 0; i < list.count; ++i) fprintf(f, "%s\n", list.items[i]);
            if (ferror(f)) written = false;
            if (fclose(f) != 0) written = false;
            if (written && !rename_file(tmp_path, list_path)) written = false;
            if (!written) unlink(tmp_path);
        }
        if (!written) ok = false;
        else if (!ok) errno = seed_error;  // the seeding's error, not the list's
    } else if (!ok) {
        errno = seed_error;
    }
    list_free(&list);
    return ok;
}

// Each step leaves the do-while block on failure, so the one free at the end is reached on every
// path after the allocation. The order matters: paths are built first, folders exist before they
// are seeded, and the options come last.
bool user_environment_setup(Document *doc, const char *base_folder, char *msg, size_t msg_size)
{
    // Cleared first and set only at the very end, so a failed set-up does not look ready. The
    // paths are emptied as well, so values from an earlier run do not linger when the homes cannot
    // be found.
    doc->environment_ready = 0;
    doc->options_path[0] = doc->textures_folder[0] = doc->cadlib_folder[0] = 0;
    doc->examples_folder[0] = doc->alias_path[0] = 0;
    char config_home[kSeedPathSize], data_home[kSeedPathSize];
    if (!user_dirs(config_home, data_home, msg, msg_size)) return false;
    const char *base = base_folder ? base_folder : "";
    char data_root[kSeedPathSize], path[kSeedPathSize], source[kSeedPathSize];
    // The chain runs left to right and stops at the first path that does not fit; config_folder
    // and data_root must be filled before the paths built on them.
    bool fits = join(doc->config_folder, config_home, "mirelkan") && join(data_root, data_home, "mirelkan") &&
                join(doc->alias_path, doc->config_folder, "alias.conf") &&
                join(doc->options_path, doc->config_folder, "options.conf") &&
                join(doc->cadlib_folder, data_root, "cadlib") &&
                join(doc->examples_folder, data_root, "examples") &&
                join(doc->textures_folder, data_root, "textures");
    if (!fits) {
        set_msg(msg, msg_size, kTooLong);
        return false;
    }
    Options *prefs = (Options *)mem_alloc_checked(sizeof(Options));
    bool ok = false;
    char failure[512] = "";
    // Any failing step below ends the set-up with the system error text.
    auto fail_errno = [&](void) {
        // Reads errno when called, so it must come straight after the failing step.
        snprintf(msg, msg_size, "Cannot prepare user configuration/library: %s. Check user directory permissions.",
                 strerror(errno));
    };
    do {
        *prefs = doc->options;
        // The user's own library folder becomes the one library path before any file is touched;
        // the options are applied again near the end, once the preferences are read.
        str_copy_bounded(prefs->library_paths[0], kPathSize, doc->cadlib_folder);
        prefs->library_path_count = 1;
        options_apply(doc, prefs);

        if (!make_dirs(doc->config_folder)) { fail_errno(); break; }
        if (!join(path, doc->config_folder, "scripts")) { set_msg(msg, msg_size, kTooLong); break; }
        if (!make_dirs(path)) { fail_errno(); break; }
        if (base[0]) {
            if (!join(source, base, "modules/lua/scripts")) { set_msg(msg, msg_size, kTooLong); break; }
            // An installation without scripts is no error; only a source folder that exists can
            // fail the set-up.
            if (is_directory(source) && !seed_folder_tracked(source, path)) { fail_errno(); break; }
        }

        if (!join(doc->plotstyles_folder, doc->config_folder, "plotstyles")) { set_msg(msg, msg_size, kTooLong); break; }
        if (!make_dirs(doc->plotstyles_folder)) { fail_errno(); break; }
        // The position is the kind handed to plot_style_defaults, so the order of the names must
        // match the kinds.
        static const char *const styles[2] = {"standard.kvplot", "monochrome.kvplot"};
        bool styles_ok = true;
        for (int kind = 0; kind < 2 && styles_ok; ++kind) {
            char rel[64], dest[kSeedPathSize];
            snprintf(rel, sizeof rel, "plotstyles/%s", styles[kind]);
            if (!join(source, base, rel) || !join(dest, doc->plotstyles_folder, styles[kind])) {
                set_msg(msg, msg_size, kTooLong);
                styles_ok = false;
                break;
            }
            // If the base folder has no such file, the same relative path is tried from the
            // current directory.
            if (!is_regular_file(source)) str_copy_bounded(source, sizeof source, rel);
            if (is_regular_file(source)) {
                if (!seed_file(source, dest)) { fail_errno(); styles_ok = false; }
            } else if (!is_regular_file(dest)) {
                PlotStyleTable table;
                plot_style_defaults(&table, kind);
                char style_msg[256];
                if (!plot_style_write(&table, dest, style_msg, sizeof style_msg)) {
                    fail_errno();
                    styles_ok = false;
                }
            }
        }
        if (!styles_ok) break;

        if (!join(doc->inquiry_height_path, doc->config_folder, "inquiry-height.txt")) {
            set_msg(msg, msg_size, kTooLong);
            break;
        }
        FILE *h = fopen(doc->inquiry_height_path, "rb");
        if (h) {
            double v;
            // A missing, unreadable, zero, negative or infinite height keeps the value the
            // document already has.
            if (fscanf(h, "%lf", &v) == 1 && std::isfinite(v) && v > 0) doc->inquiry_height = v;
            fclose(h);
        }

        // A missing alias file is not fatal: typed commands then use the built-in aliases.
        if (!is_regular_file(doc->alias_path) && installation_source(base, "alias.conf", source) &&
            is_regular_file(source)) {
            bool seeded = seed_file(source, doc->alias_path);
            if (!seeded || !is_regular_file(doc->alias_path)) {
                // seed_file counts any existing entry as done, so a folder named alias.conf gets
                // here without an error code of its own; EINVAL gives the message a reason.
                if (seeded) errno = EINVAL;  // else the copy's own error
                // Kept for later instead of ending here, so the other folders and the options are
                // still set up before the failure is reported.
                snprintf(failure, sizeof failure,
                         "Cannot prepare user configuration/library: %s. Check user directory permissions.",
                         strerror(errno));
            }
        }

        if (!make_dirs(doc->examples_folder)) { fail_errno(); break; }
        // Passing no list limits the examples to the drawing and image types, and deleted ones are
        // seeded again.
        if (installation_source(base, "examples", source) && is_directory(source) &&
            !seed_folder(source, doc->examples_folder, nullptr)) { fail_errno(); break; }

        if (!make_dirs(doc->cadlib_folder)) { fail_errno(); break; }
        if (installation_source(base, "cadlib", source) && is_directory(source) &&
            strcmp(source, doc->cadlib_folder) != 0 && !seed_folder_tracked(source, doc->cadlib_folder)) {
            fail_errno();
            break;
        }

        if (!make_dirs(doc->textures_folder)) { fail_errno(); break; }
        if (installation_source(base, "materials", source) && is_directory(source) &&
            !seed_folder_tracked(source, doc->textures_folder)) { fail_errno(); break; }
        if (!join(path, doc->config_folder, "materials")) { set_msg(msg, msg_size, kTooLong); break; }
        if (!make_dirs(path)) { fail_errno(); break; }

        *prefs = doc->options;
        str_copy_bounded(prefs->library_paths[0], kPathSize, doc->cadlib_folder);
        prefs->library_path_count = 1;
        // Placed in the record before options_read works on it.
        prefs->inquiry_height = doc->inquiry_height;
        char read_msg[512];
        if (is_regular_file(doc->options_path)) {
            // A user's options file that cannot be read is only logged and the set-up goes on; the
            // file is not rewritten, so the user can still repair it.
            if (!options_read(prefs, doc->options_path, read_msg, sizeof read_msg)) log_printf(doc, "%s", read_msg);
            options_apply(doc, prefs);
        } else {
            if (!join(source, base, "options.conf")) { set_msg(msg, msg_size, kTooLong); break; }
            // On the first run the installation's options, if present, are the starting point and
            // are then written to the user's file. A failure here does end the set-up, with the
            // message options_read left in msg.
            if (base[0] && is_regular_file(source) && !options_read(prefs, source, msg, msg_size)) break;
            options_apply(doc, prefs);
            if (!options_write(prefs, doc->options_path, msg, msg_size)) break;
        }
        if (failure[0]) {
            set_msg(msg, msg_size, failure);
            break;
        }
        doc->environment_ready = 1;
        if (msg && msg_size) msg[0] = 0;
        ok = true;
    } while (false);
    free(prefs);
    return ok;
}

// Looks at files only and loads nothing. Each way out sets state and detail, so the result can be
// reported whatever was found.
void lua_package_probe(const char *base_folder, LuaPackageProbe *r)
{
    memset(r, 0, sizeof *r);
    // The fallback "." makes base at least one character long, which the look at its last
    // character needs.
    const char *base = base_folder && base_folder[0] ? base_folder : ".";
    size_t bn = strlen(base);
    const char *sep = (base[bn - 1] == '/' || base[bn - 1] == '\\') ? "" : "/";
    if ((size_t)snprintf(r->package_path, sizeof r->package_path, "%s%smodules/lua", base, sep) >=
        sizeof r->package_path) {
        r->state = 2;
        str_copy_bounded(r->detail, sizeof r->detail, "module path is too long");
        return;
    }
    // The 32 extra bytes hold the longest suffix: "/bin/mirelkan_lua.so" is 20 characters, so
    // these paths cannot be cut.
    char manifest[kSeedPathSize + 32], runtime[kSeedPathSize + 32], bridge[kSeedPathSize + 32];
    snprintf(manifest, sizeof manifest, "%s/manifest.json", r->package_path);
    snprintf(runtime, sizeof runtime, "%s/bin/liblua.so", r->package_path);
    snprintf(bridge, sizeof bridge, "%s/bin/mirelkan_lua.so", r->package_path);
    auto present = [](const char *p) {
        FILE *f = fopen(p, "rb");
        if (f) fclose(f);
        return f != nullptr;
    };
    bool has_manifest = present(manifest), has_runtime = present(runtime), has_bridge = present(bridge);
    if (!has_manifest && !has_runtime && !has_bridge) {
        r->state = 0;
        str_copy_bounded(r->detail, sizeof r->detail, "optional Lua package is not installed");
        return;
    }
    char status[32] = "";
    if (has_manifest) {
        FILE *f = fopen(manifest, "rb");
        char text[4096];
        size_t n = f ? fread(text, 1, sizeof text - 1, f) : 0;
        // A manifest that fills the buffer, 4095 bytes or more, may have been cut and is not
        // searched; status stays empty and the package counts as invalid.
        bool small = f && n < sizeof text - 1;
        if (f) fclose(f);
        text[n] = 0;
        // A plain text search for the first "status" in quotes, not a JSON parser. The 8 added
        // below is the length of that key with its quotes.
        const char *key = small ? strstr(text, "\"status\"") : nullptr;
        if (key) {
            const char *p = key + 8;
            while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
            if (*p == ':') {
                ++p;
                while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
                if (*p == '"') {
                    ++p;
                    size_t len = 0;
                    while (p[len] && p[len] != '"' && p[len] != '\\' && p[len] >= 32 && p[len] < 127) ++len;
                    // The value must end in a quote and have 1 to 31 characters, which fits status
                    // with its terminator. An escape or a non-ASCII byte stops the scan early and
                    // the value is rejected.
                    if (p[len] == '"' && len >= 1 && len <= 31) {
                        memcpy(status, p, len);
                        status[len] = 0;
                    }
                }
            }
        }
    }
    // The manifest and the files have to agree: "planned" with a library already there, or
    // "installed" with one lacking, falls through to state 2.
    if (strcmp(status, "planned") == 0 && !has_runtime && !has_bridge) {
        r->state = 1;
        str_copy_bounded(r->detail, sizeof r->detail, "Lua package is planned but not installed");
    } else if (strcmp(status, "installed") == 0 && has_runtime && has_bridge) {
        // bridge has 32 bytes more than bridge_path, so the length is checked before the plain
        // strcpy.
        if (strlen(bridge) >= sizeof r->bridge_path) {
            r->state = 2;
            str_copy_bounded(r->detail, sizeof r->detail, "Lua bridge path is too long");
        } else {
            r->state = 3;
            strcpy(r->bridge_path, bridge);
            str_copy_bounded(r->detail, sizeof r->detail, "Lua package is ready for automatic loading from modules/lua/bin");
        }
    } else {
        r->state = 2;
        str_copy_bounded(r->detail, sizeof r->detail, "manifest, runtime or MIRELKAN bridge is missing or invalid");
    }
}

// The numbers are those lua_package_probe sets; state 3 reads "not loaded" because the probe stops
// at finding the files.
const char *lua_package_state_name(int32_t state)
{
    switch (state) {
    case 0: return "not installed";
    case 1: return "planned, not installed";
    case 2: return "incomplete or invalid installation";
    case 3: return "package detected; not loaded";
    default: return "unknown";
    }
}

void lua_package_report(FILE *out, const LuaPackageProbe *r)
{
    fprintf(out, "Lua module: %s\n%s\n", lua_package_state_name(r->state), r->detail);
    fprintf(out, "Path: %s\n", r->package_path);
}
