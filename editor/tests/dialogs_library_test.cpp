// The library browser without a window: categories and tiles of a root, pages, the thumbnail
// cache (names and keys cross-checked in Python, the BMP read by PIL), a touched drawing voiding
// its entry, the preference-path fallback, Insert refusals and staging, and reopening a root.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/document.h"
#include "dialogs/dialogs.h"
#include "dialogs/library_dialog.h"
#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "model/memory.h"
#include "ops_support.h"
#include "ui/shell.h"
#include "ui_support.h"

namespace {

namespace fs = std::filesystem;

// Every test gets its own temporary directory, with the library and the thumbnail cache side by
// side in it. Members are initialised in the order declared, so dir must stay ahead of root and
// cache, which are built from it.
struct LibraryFixture : UiFixture {
    std::string dir = dxftest::temp_dir("library");
    std::string root = dir + "/my lib", cache = dir + "/cache";  // a blank in the path
    LibraryFixture() : UiFixture(1280, 800, 0)
    {
        dialogs_install_hooks();
        window_resized(app);
        fs::create_directories(root);
        // Sends the thumbnails to the temporary directory, so that a test neither finds nor leaves
        // entries in the user's own cache.
        setenv("ZELPA_LIBRARY_CACHE", cache.c_str(), 1);
    }
    ~LibraryFixture()
    {
        // The dialogs are released while app and the cache folder still exist; only then are the
        // variable and the directory removed.
        dialogs_release(app);
        unsetenv("ZELPA_LIBRARY_CACHE");
        dxftest::remove_dir(dir);
    }
    LibraryBrowser *b() { return library_browser(app); }
    // Saves two crossing diagonals, so that the thumbnail has something visible in it. ASSERT can
    // be used only in a function returning void, and a failure leaves this helper, not the calling
    // test.
    void drawing(const std::string &path, double size = 10)
    {
        Drawing d;
        drawing_init(&d);
        entity_list_append_new(&d.entities, opstest::line({0, 0, 0}, {size, size, 0}, 0, false));
        entity_list_append_new(&d.entities, opstest::line({0, size, 0}, {size, 0, 0}, 0, false));
        char msg[256] = "";
        ASSERT_TRUE(dxf_save_file(path.c_str(), &d, 0, msg, sizeof msg)) << msg;
        drawing_free(&d);
    }
    void open() { library_open_folder(app, root.c_str()); }
};

// Works out the cache names again, independently of the C++ code. The file name is a hash of the
// real path; the key continues that hash over the size, the modification time in seconds and
// nanoseconds, and a constant, packed as little-endian 64-bit numbers. A changed drawing thus
// keeps its file names but gets another key. getbbox returns None for an all-black picture, so the
// last value shows that something was drawn.
const char kCacheCheck[] = R"PY(
import os, sys, struct
from PIL import Image
path, cache = sys.argv[1], sys.argv[2]
def fnv(h, data):
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h
name = fnv(0x14650FB0739D0383, os.path.realpath(path).encode())
st = os.stat(path)
key = fnv(name, struct.pack('<QQQQ', st.st_size, st.st_mtime_ns // 10**9, st.st_mtime_ns % 10**9, 6))
meta = open(os.path.join(cache, '%016x.meta' % name), 'rb').read()
img = Image.open(os.path.join(cache, '%016x.bmp' % name))
print(len(meta), struct.unpack('<Q', meta)[0] == key, img.size, img.mode, img.convert('RGB').getbbox() is not None)
)PY";

}  // namespace

TEST(DialogLibrary, RootFilesComeFirstAndOnlyDrawingsBecomeTiles)
{
    LibraryFixture f;
    fs::create_directories(f.root + "/beta");
    fs::create_directories(f.root + "/Alpha");
    fs::create_directories(f.root + "/.hidden");
    // Names with a leading dot, other extensions and names without one must be left out, while
    // .DWG in capitals counts. The root has drawings of its own, so it becomes the category "."
    // ahead of its subfolders.
    for (const char *name : {".secret.dxf", "A.DWG", "notes.txt", "noext", "two.dxf", "Shape.svg"})
        dxftest::write_file(f.root + "/" + name, "0\nEOF\n");
    f.open();
    ASSERT_EQ(f.app->dialog_id, kDialogLibrary);
    ASSERT_EQ(f.b()->category_count, 3);
    EXPECT_STREQ(f.b()->categories[0].name, ".");
    EXPECT_STREQ(f.b()->categories[1].name, "Alpha");
    EXPECT_STREQ(f.b()->categories[2].name, "beta");
    EXPECT_EQ(f.b()->current_category, 0);
    ASSERT_EQ(f.b()->entry_count, 3);
    EXPECT_STREQ(f.b()->entries[0].name, "A.DWG");
    EXPECT_STREQ(f.b()->entries[1].name, "Shape.svg");
    EXPECT_STREQ(f.b()->entries[2].name, "two.dxf");
    // reopening the same root opens the category browsed last; another root its first
    library_open_category(f.app, 2);
    f.open();
    EXPECT_EQ(f.b()->current_category, 2);
    // This root has no drawings of its own, so there is no "." category and the first subfolder
    // takes index 0.
    fs::create_directories(f.dir + "/other/zeta");
    fs::create_directories(f.dir + "/other/eta");
    library_open_folder(f.app, (f.dir + "/other").c_str());
    EXPECT_EQ(f.b()->current_category, 0);
    EXPECT_STREQ(f.b()->categories[0].name, "eta");
    library_open_folder(f.app, (f.dir + "/missing").c_str());
    EXPECT_STREQ(f.b()->status, "Cannot read library folder.");
    // A folder that cannot be read must also clear the categories of the root shown before.
    EXPECT_EQ(f.b()->category_count, 0);
}

TEST(DialogLibrary, PagesOfTwelve)
{
    LibraryFixture f;
    fs::create_directories(f.root + "/parts");
    // Counting from 100 keeps the names equally long, so sorting them as text gives their numeric
    // order. Empty files are enough, as listing does not depend on what they contain.
    for (int i = 0; i < 25; ++i) dxftest::write_file(f.root + "/parts/p" + std::to_string(100 + i) + ".dxf", "");
    f.open();
    ASSERT_EQ(f.b()->entry_count, 25);
    char label[96];
    library_page_label(f.b(), label, sizeof label);
    EXPECT_STREQ(label, "Page 1 / 3   25 drawings");
    library_key(f.app, SDLK_PAGEDOWN, 0);
    library_key(f.app, SDLK_PAGEDOWN, 0);
    // 25 drawings at twelve a page make pages of 12, 12 and 1. The third press has nowhere to go
    // and stays on page 2, whose first tile is 2 * 12 = 24.
    library_key(f.app, SDLK_PAGEDOWN, 0);
    EXPECT_EQ(f.b()->page, 2);
    EXPECT_EQ(f.b()->selected, 24);
    library_page_label(f.b(), label, sizeof label);
    EXPECT_STREQ(label, "Page 3 / 3   25 drawings");
    EXPECT_FALSE(library_next_enabled(f.b()));
    // tiles: Up from the last page's only tile goes four back onto the previous page
    f.b()->tiles_focus = 1;
    // A row has four tiles, so Up goes from 24 to 20, and 20 / 12 puts that on page 1. The page
    // has to follow the selection.
    library_key(f.app, SDLK_UP, 0);
    EXPECT_EQ(f.b()->selected, 20);
    EXPECT_EQ(f.b()->page, 1);
    library_key(f.app, SDLK_HOME, 0);
    EXPECT_EQ(f.b()->page, 0);
    library_key(f.app, SDLK_LEFT, 0);
    EXPECT_EQ(f.b()->selected, 0) << "a move outside the tiles does nothing";
}

TEST(DialogLibrary, ThumbnailCacheWritesValidatesAndIsVoidedByATouch)
{
    LibraryFixture f;
    const std::string path = f.root + "/cross.dxf";
    f.drawing(path);
    dxftest::write_file(f.root + "/broken.dxf", "this is not a drawing\n");
    f.open();
    ASSERT_EQ(f.b()->entry_count, 2);
    ASSERT_STREQ(f.b()->entries[1].name, "cross.dxf");
    // The tiles are filled in over several frames, so one drawing pass may not finish the page.
    for (int frame = 0; frame < 3; ++frame) library_draw(f.app);
    EXPECT_TRUE(f.b()->page_done);
    EXPECT_FALSE(f.b()->tiles[0].present);
    EXPECT_TRUE(f.b()->tiles[0].message[0]) << "the broken drawing says why";
    ASSERT_TRUE(f.b()->tiles[1].present);
    // The broken drawing does not count as rendered.
    EXPECT_EQ(f.b()->previews_rendered, 1);
    int status = 0;
    const std::string args = "'" + path + "' '" + f.cache + "'";
    std::string out = dxftest::run_python(f.dir, kCacheCheck, args, &status);
    // In order: a meta file of 8 bytes, a matching key, the picture size, its mode, and a picture
    // that is not blank.
    EXPECT_EQ(out, "8 True (512, 320) RGBA True\n") << out;
    struct stat st;
    ASSERT_EQ(stat(f.cache.c_str(), &st), 0);
    // Only the owner may enter the cache folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // a resize drops the tiles, which come back progressively
    window_resized(f.app);
    EXPECT_FALSE(f.b()->tiles[1].present);
    EXPECT_FALSE(f.b()->page_done);
    for (int frame = 0; frame < 3; ++frame) library_draw(f.app);
    EXPECT_TRUE(f.b()->tiles[1].present);
    EXPECT_EQ(f.b()->previews_from_cache, 1);
    // Set back to zero so that the next check counts only the load that follows it.
    f.b()->previews_from_cache = 0;
    // insert: the broken tile is refused, the drawn one stages INSERTDRAWING
    f.b()->selected = 0;
    library_insert(f.app);
    EXPECT_STREQ(f.b()->status, "Choose a valid DXF tile before inserting.");
    EXPECT_EQ(f.app->dialog_id, kDialogLibrary);
    // the second showing comes from the cache
    library_reset_tiles(f.b());
    library_preview_load(f.app, 1);
    EXPECT_TRUE(f.b()->tiles[1].present);
    EXPECT_EQ(f.b()->previews_from_cache, 1);
    EXPECT_EQ(f.b()->previews_rendered, 1);
    // a touched drawing misses and is rendered again, and its entry replaced
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 5}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    library_reset_tiles(f.b());
    library_preview_load(f.app, 1);
    EXPECT_EQ(f.b()->previews_rendered, 2);
    out = dxftest::run_python(f.dir, kCacheCheck, args, &status);
    EXPECT_EQ(out, "8 True (512, 320) RGBA True\n") << out;
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(f.cache)) {
        ++files;
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    }
    // One .meta and one .bmp: the new rendering replaced the old pair under the same names, the
    // broken drawing left nothing, and no temporary file remains.
    EXPECT_EQ(files, 2u);
    f.b()->selected = 1;
    library_insert(f.app);
    EXPECT_EQ(f.app->dialog_id, 0);
    EXPECT_STREQ(f.app->active_document.command_name, "INSERTDRAWING");
    // Insert closes the browser and leaves the command waiting at step 1, with the drawing already
    // chosen.
    EXPECT_EQ(f.app->active_document.command_step, 1);
}

TEST(DialogLibrary, EmptyCacheVariableFallsBackToThePreferencePath)
{
    LibraryFixture f;
    const std::string data = f.dir + "/xdg";
    const char *old = getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards old serves only to
    // tell whether the variable was set at all.
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // A variable that is set but empty must count as not set, or the cache would have no folder
    // name.
    setenv("ZELPA_LIBRARY_CACHE", "", 1);
    char folder[2048];
    ASSERT_TRUE(library_cache_folder(folder, sizeof folder));
    EXPECT_EQ(std::string(folder), data + "/mirelkan/thumbnails");
    // Asking for the folder also creates it, together with its parents.
    EXPECT_TRUE(fs::is_directory(folder));
    setenv("ZELPA_LIBRARY_CACHE", f.cache.c_str(), 1);
    ASSERT_TRUE(library_cache_folder(folder, sizeof folder));
    EXPECT_EQ(std::string(folder), f.cache);
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST(DialogLibrary, LibraryCommandChoosesTheConfiguredPath)
{
    LibraryFixture f;
    Document *doc = &f.app->active_document;
    fs::create_directories(f.root + "/doors");
    str_copy_bounded(doc->options.library_paths[0], kPathSize, (f.dir + "/gone").c_str());
    str_copy_bounded(doc->options.library_paths[1], kPathSize, f.root.c_str());
    doc->options.library_path_count = 2;
    ui_command(f.app, "LIB");
    ASSERT_EQ(f.app->dialog_id, kDialogLibrary);
    EXPECT_EQ(std::string(f.b()->root), f.root) << "the first existing configured path";
    // F6 moves to the next configured path and wraps from the last to the first. It does not skip
    // a folder that does not exist, unlike the choice made on opening.
    library_key(f.app, SDLK_F6, 0);
    EXPECT_EQ(std::string(f.b()->root), f.dir + "/gone");
    library_key(f.app, SDLK_ESCAPE, 0);
    EXPECT_EQ(f.app->dialog_id, 0);
    doc->options.library_path_count = 0;
    // Emptied as well, so that no folder remains to open when the list of paths is empty.
    doc->cadlib_folder[0] = 0;
    // Points the options file at a name in the temporary directory where nothing has been written,
    // so no stored paths can come from there.
    str_copy_bounded(doc->options_path, kPathSize, (f.dir + "/options.conf").c_str());
    ui_command(f.app, "LIBRARY");
    EXPECT_STREQ(f.b()->status, "No Library paths. Configure Tools > Options > Files.");
    EXPECT_EQ(f.b()->category_count, 0);
}
