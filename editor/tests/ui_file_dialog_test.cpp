// The file dialog without a window: listing limits and failures, multiple selection and opening,
// save names, types and versions, replacing files, rendered PNG and layout PDF names, quoted
// paths in command lines, and the preview callbacks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/document.h"
#include "app_test_support.h"
#include "model/file_op_guard.h"
#include "model/layouts.h"
#include "model/memory.h"
#include "output/paper_commands.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui/ui_draw.h"
#include "ui_support.h"
#include "view/canvas.h"
#include "view/preview_sinks.h"
#include "view/screen_sink.h"

namespace {

const char kLineDxf[] = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n5\n31\n0\n0\nENDSEC\n0\nEOF\n";

void touch(const std::string &path, const std::string &text = "")
{
    app_test::write_file(path, text);
}

std::string slurp(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return "";
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

int32_t entry_index(const FileDialogState *fd, const char *name)
{
    for (int32_t i = 0; i < fd->entry_count; ++i)
        if (strcmp(fd->entries[i].name, name) == 0) return i;
    return -1;
}

struct DialogFixture {
    UiFixture f{1280, 800};
    app_test::TempDir dir;
    FileDialogState *fd = &f.app->ui.file_dialog;
    DialogFixture() { window_resized(f.app); }
    ~DialogFixture()
    {
        shell_release(f.app);
        screen_view_free(f.app);  // the buffers of a rendered PNG
    }
    void open_in(bool save)
    {
        str_copy_bounded(fd->folder_path, sizeof fd->folder_path, dir.path.c_str());
        filedlg_open(f.app, save);
    }
    void name(const char *text) { str_copy_bounded(fd->name, sizeof fd->name, text); }
};

bool no_overwrite(Application *, const char *) { return false; }

}  // namespace

TEST(UiFileDialog, ListingLimitFailuresAndSorting)
{
    DialogFixture t;
    for (int i = 0; i < 25000; ++i) {
        char n[32];
        snprintf(n, sizeof n, "/f%05d.dxf", i);
        int fd = open((t.dir.path + n).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    t.open_in(false);
    EXPECT_EQ(t.fd->entry_count, 20000);
    EXPECT_STREQ(t.fd->message, "Folder list limited to 20000 entries; choose a subfolder or filter.");

    // Folders first, then names case-blind; "." never, hidden names only on request; the filter
    // follows the mode and type.
    app_test::TempDir small;
    mkdir((small / "Sub").c_str(), 0755);
    mkdir((small / ".hidden").c_str(), 0755);
    touch(small / "b.DXF");
    touch(small / "A.dwg");
    touch(small / "c.txt");
    touch(small / "noext");
    touch(small / "m.stl");
    str_copy_bounded(t.fd->folder_path, sizeof t.fd->folder_path, small.path.c_str());
    filedlg_open(t.f.app, false);
    ASSERT_EQ(t.fd->entry_count, 4);
    EXPECT_STREQ(t.fd->entries[0].name, "..");
    EXPECT_STREQ(t.fd->entries[1].name, "Sub");
    EXPECT_STREQ(t.fd->entries[2].name, "A.dwg");
    EXPECT_STREQ(t.fd->entries[3].name, "b.DXF");
    EXPECT_STREQ(t.fd->message, "");
    t.fd->import = 1;
    t.fd->show_hidden = 1;
    filedlg_refresh(t.f.app);
    EXPECT_EQ(t.fd->entry_count, 6) << "import lists STL too; show hidden lists .hidden";
    filedlg_set_type(t.f.app, kFileTypeDwg);
    EXPECT_EQ(entry_index(t.fd, "b.DXF"), -1);
    EXPECT_GE(entry_index(t.fd, "A.dwg"), 0);

    // A folder that cannot be read.
    str_copy_bounded(t.fd->folder_path, sizeof t.fd->folder_path, (small / "c.txt").c_str());
    filedlg_refresh(t.f.app);
    EXPECT_STREQ(t.fd->message, "Cannot read this folder.");
    EXPECT_EQ(t.fd->entry_count, 0);
    // The folder stays for the next opening; show hidden is off again.
    str_copy_bounded(t.fd->folder_path, sizeof t.fd->folder_path, small.path.c_str());
    file_dialog_close(t.f.app);
    filedlg_open(t.f.app, false);
    EXPECT_EQ(std::string(t.fd->folder_path), small.path);
    EXPECT_EQ(t.fd->show_hidden, 0);
}

TEST(UiFileDialog, SelectionAndOpeningSeveral)
{
    DialogFixture t;
    for (const char *n : {"A.dxf", "B.dxf", "C.dxf", "D.dxf"}) touch(t.dir / n, kLineDxf);
    mkdir((t.dir / "folder").c_str(), 0755);
    touch(t.dir / "bad.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnot a number\n");
    t.open_in(false);
    int32_t a = entry_index(t.fd, "A.dxf"), c = entry_index(t.fd, "C.dxf"), d = entry_index(t.fd, "D.dxf");
    ASSERT_GE(a, 0);
    filedlg_select(t.f.app, a, 0);
    filedlg_select(t.f.app, d, KMOD_SHIFT);
    for (const char *n : {"A.dxf", "B.dxf", "C.dxf", "D.dxf"}) EXPECT_TRUE(t.fd->entries[entry_index(t.fd, n)].selected) << n;
    EXPECT_FALSE(t.fd->entries[entry_index(t.fd, "folder")].selected);
    EXPECT_STREQ(t.fd->name, "D.dxf");
    filedlg_select(t.f.app, c, KMOD_CTRL);
    EXPECT_FALSE(t.fd->entries[c].selected);
    // Ctrl-clicking away the last selected file empties the name.
    filedlg_select(t.f.app, a, 0);
    filedlg_select(t.f.app, a, KMOD_CTRL);
    EXPECT_STREQ(t.fd->name, "");

    // Three files, one damaged: two open in tabs, the damaged one stays selected.
    filedlg_select(t.f.app, a, 0);
    filedlg_select(t.f.app, entry_index(t.fd, "B.dxf"), KMOD_CTRL);
    int32_t bad = entry_index(t.fd, "bad.dxf");
    filedlg_select(t.f.app, bad, KMOD_CTRL);
    filedlg_accept(t.f.app);
    EXPECT_STREQ(t.fd->message, "Opened 2; 1 failed: bad.dxf. Failed files remain selected.");
    EXPECT_TRUE(t.f.app->ui.file_dialog_open);
    int32_t still = 0;
    for (int32_t i = 0; i < t.fd->entry_count; ++i) still += t.fd->entries[i].selected;
    EXPECT_EQ(still, 1);
    EXPECT_TRUE(t.fd->entries[bad].selected);
    EXPECT_EQ(t.f.app->document_count, 2);
    // A typed name that names a folder enters it; "a:b.dxf" is a name in the folder.
    t.fd->entries[bad].selected = 0;
    t.name("folder");
    filedlg_accept(t.f.app);
    EXPECT_EQ(std::string(t.fd->folder_path), t.dir / "folder");
    t.name("a:b.dxf");
    char path[kFileDialogPathSize];
    ASSERT_TRUE(filedlg_name_path(t.fd, path, sizeof path));
    EXPECT_EQ(std::string(path), t.dir / "folder/a:b.dxf");
    t.name("C:/x.dxf");
    ASSERT_TRUE(filedlg_name_path(t.fd, path, sizeof path));
    EXPECT_STREQ(path, "C:/x.dxf");
}

TEST(UiFileDialog, SaveNamesTypesVersionsAndReplacing)
{
    DialogFixture t;
    Document *doc = &t.f.app->active_document;
    t.open_in(true);
    EXPECT_STREQ(t.fd->name, "drawing.dxf");
    filedlg_set_type(t.f.app, kFileTypeDxf);
    t.fd->version = 1009;
    filedlg_set_type(t.f.app, kFileTypeBinaryDxf);
    EXPECT_EQ(t.fd->version, 1012) << "binary DXF has no R12";
    t.name("x.DXF");
    filedlg_set_type(t.f.app, kFileTypeDwg);
    EXPECT_STREQ(t.fd->name, "x.dwg");
    filedlg_set_type(t.f.app, kFileTypeDxf);
    t.fd->version = 1015;

    t.name("x.dwg");
    filedlg_accept(t.f.app);
    EXPECT_STREQ(t.fd->message, "Filename extension must match the selected file type.");
    t.name("x.bak");
    filedlg_accept(t.f.app);
    EXPECT_FALSE(t.f.app->ui.file_dialog_open);
    EXPECT_EQ(slurp(t.dir / "x.bak.dxf").find("AC1015") != std::string::npos, true);
    EXPECT_EQ(std::string(doc->file_path), t.dir / "x.bak.dxf");

    // An existing file needs a second press; an edit of the name asks again; a refusal leaves it.
    touch(t.dir / "keep.dxf", "original");
    filedlg_open(t.f.app, true);
    t.name("keep.dxf");
    filedlg_accept(t.f.app);
    EXPECT_STREQ(t.fd->message, "File exists. Press Save again to replace it, or Cancel.");
    EXPECT_EQ(slurp(t.dir / "keep.dxf"), "original");
    text_input(t.f.app, "");
    t.f.app->ui.text_fields.focused = t.fd->name;
    text_input(t.f.app, "x");
    EXPECT_STREQ(t.fd->confirmed, "") << "an edit asks again";
    t.name("keep.dxf");
    filedlg_accept(t.f.app);
    EXPECT_EQ(slurp(t.dir / "keep.dxf"), "original");
    filedlg_accept(t.f.app);
    EXPECT_FALSE(t.f.app->ui.file_dialog_open);
    EXPECT_NE(slurp(t.dir / "keep.dxf"), "original");

    // Save before continuing: a refused overwrite question writes nothing.
    filedlg_overwrite_ask = no_overwrite;
    touch(t.dir / "other.dxf", "original");
    filedlg_open(t.f.app, true);
    t.fd->save_before_continue = 1;
    t.name("other.dxf");
    filedlg_accept(t.f.app);
    EXPECT_EQ(slurp(t.dir / "other.dxf"), "original");
    EXPECT_TRUE(t.f.app->ui.file_dialog_open);
    file_dialog_close(t.f.app);
    EXPECT_EQ(t.fd->save_before_continue, 0);
    filedlg_overwrite_ask = nullptr;
}

TEST(UiFileDialog, RenderedPngPdfNamesAndQuotedPaths)
{
    DialogFixture t;
    Document *doc = &t.f.app->active_document;
    doc->grid_on = 1;
    doc->view_mode = 0;
    ui_command(t.f.app, "RENDERPNG");
    ASSERT_TRUE(t.f.app->ui.file_dialog_open);
    EXPECT_EQ(t.fd->rendered_png, 1);
    EXPECT_STREQ(t.fd->name, "render.png");
    str_copy_bounded(t.fd->folder_path, sizeof t.fd->folder_path, t.dir.path.c_str());
    t.name("x.jpg");
    filedlg_accept(t.f.app);
    EXPECT_STREQ(t.fd->message, "Choose a filename ending in .png.");
    t.name("shot");
    filedlg_accept(t.f.app);
    EXPECT_FALSE(t.f.app->ui.file_dialog_open);
    EXPECT_EQ(slurp(t.dir / "shot.png").substr(1, 3), "PNG");
    EXPECT_EQ(doc->grid_on, 1);
    EXPECT_EQ(doc->view_mode, 0);
    // A failing render still restores every switch.
    ui_command(t.f.app, "RENDERPNG");
    t.name((t.dir / "missing/x.png").c_str());
    doc->options.grips = 1;
    filedlg_accept(t.f.app);
    EXPECT_STREQ(t.fd->message, "Could not export rendered PNG.");
    EXPECT_EQ(doc->grid_on, 1);
    EXPECT_EQ(doc->view_mode, 0);
    EXPECT_EQ(doc->options.grips, 1);
    file_dialog_close(t.f.app);

    // EXPORTPDF proposes the layout's name with unsafe characters replaced.
    char msg[256];
    ASSERT_TRUE(layout_create(&doc->drawing, "Sheet", msg, sizeof msg)) << msg;
    // names read from other programs' files may hold what ours refuse
    str_copy_bounded(doc->drawing.layouts[doc->drawing.layout_count - 1].name, kNameSize, "A/B:C");
    layout_switch(doc, doc->drawing.layout_count);
    pdf_export_start(t.f.app, 0);
    ASSERT_TRUE(t.f.app->ui.file_dialog_open) << t.f.app->active_document.message_log[doc->log_count - 1];
    EXPECT_STREQ(t.fd->name, "A_B_C.pdf");
    file_dialog_close(t.f.app);
    layout_switch(doc, 0);

    // A drawing with a blank and a quote in its name is inserted whole.
    std::string odd = t.dir / "my \"odd\" plan.dxf ";  // a trailing blank too
    touch(odd, kLineDxf);
    ui_command(t.f.app, "@INSERTDRAWING");
    str_copy_bounded(t.fd->folder_path, sizeof t.fd->folder_path, t.dir.path.c_str());
    t.name("my \"odd\" plan.dxf ");
    filedlg_accept(t.f.app);
    EXPECT_FALSE(t.f.app->ui.file_dialog_open) << t.fd->message;
    EXPECT_STREQ(doc->command_name, "INSERTDRAWING");
    EXPECT_EQ(doc->command_step, 1);
}

TEST(UiFileDialog, PreviewLinesGuardIsoAndFifo)
{
    UiFixture f(300, 200);
    CanvasRecorder rec{};
    f.app->screen.recorder = &rec;
    PreviewTarget t{};
    t.application = f.app;
    t.box = Box2{0, 0, 100, 100, 1};
    t.scale = 1;
    t.target_w = 100;
    t.target_h = 100;
    for (int i = 0; i < 10000; ++i) preview_line(7, 0, 0, &t, Vec3{0, (double)(i % 100), 0}, Vec3{50, 1, 0});
    EXPECT_EQ(rec.renderer_flushes, 19u);
    // With the guard expired nothing is drawn.
    size_t before = rec.count;
    file_op_begin("File preview", 0);
    preview_line(7, 0, 0, &t, Vec3{0, 0, 0}, Vec3{50, 50, 0});
    canvas_flush(f.app);
    EXPECT_EQ(rec.count, before);
    file_op_end(true, nullptr, 0);
    // Mapping: the world box centred, y up; a zero-length line 3 px wide is three stacked points.
    rec.count = 0;
    t.line_width = 3;
    preview_line(7, 0, 0, &t, Vec3{10, 10, 0}, Vec3{10, 10, 0});
    canvas_flush(f.app);
    EXPECT_EQ(rec.count, 3u);
    Vec3 p = preview_iso_project(Vec3{1, 0, 0});
    EXPECT_NEAR(p.x, 0.8660254, 1e-12);
    EXPECT_NEAR(p.y, 0.5, 1e-12);
    p = preview_iso_project(Vec3{0, 0, 1});
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    f.app->screen.recorder = nullptr;
    canvas_recorder_free(&rec);

    // A FIFO named like an image never blocks the preview pane.
    app_test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "x.png").c_str(), 0644), 0);
    window_resized(f.app);
    f.app->window_width = 1280;
    f.app->window_height = 800;
    FileDialogState *fd = &f.app->ui.file_dialog;
    str_copy_bounded(fd->folder_path, sizeof fd->folder_path, dir.path.c_str());
    ui_command(f.app, "IMAGEATTACH");
    ASSERT_TRUE(f.app->ui.file_dialog_open);
    str_copy_bounded(fd->name, sizeof fd->name, "x.png");
    filedlg_preview(f.app, 0, 0, 200, 150);
    EXPECT_EQ(fd->preview_valid, 0);
    filedlg_accept(f.app);
    EXPECT_STREQ(fd->message, "Cannot decode image. Choose PNG, JPEG or uncompressed 24/32-bit BMP.");
    shell_release(f.app);
}

TEST(UiFileDialog, TitleDragMovesTheFrameAndKeysRoute)
{
    DialogFixture t;
    touch(t.dir / "a.dxf", kLineDxf);
    touch(t.dir / "b.dxf", kLineDxf);
    t.open_in(false);
    FileDialogLayout before = filedlg_layout(t.f.app);
    shell_mouse_button(t.f.app, before.x + 100, before.y + 20, true, 1);
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = before.x + 130;
    ev.motion.y = before.y + 10;
    ev.motion.state = SDL_BUTTON_LMASK;
    shell_event(t.f.app, &ev);
    FileDialogLayout after = filedlg_layout(t.f.app);
    EXPECT_EQ(after.x, before.x + 30);
    EXPECT_EQ(after.y, before.y - 10);
    // Dragged past the right edge, the frame stops at it.
    ev.motion.x = 5000;
    shell_event(t.f.app, &ev);
    shell_mouse_button(t.f.app, 5000, before.y + 10, false, 1);
    after = filedlg_layout(t.f.app);
    EXPECT_EQ(after.r, 1280);
    // Keys go to the dialog: Down moves the list cursor (Open mode: without selecting), Ctrl+A
    // selects every file, Esc closes.
    shell_key(t.f.app, SDLK_DOWN, 0, false);
    shell_key(t.f.app, SDLK_DOWN, 0, false);
    EXPECT_EQ(t.fd->current, 1);
    EXPECT_EQ(t.fd->list_focus, 1);
    shell_key(t.f.app, SDLK_a, KMOD_CTRL, false);
    EXPECT_TRUE(t.fd->entries[entry_index(t.fd, "a.dxf")].selected);
    EXPECT_FALSE(t.fd->entries[entry_index(t.fd, "..")].selected);
    shell_key(t.f.app, SDLK_ESCAPE, 0, false);
    EXPECT_FALSE(t.f.app->ui.file_dialog_open);
    t.f.app->ui.dialog.drag_offset[kFileDialogSlot].dx = t.f.app->ui.dialog.drag_offset[kFileDialogSlot].dy = 0;
    // Ctrl+O opens it, and a frame draws it over the workspace.
    shell_key(t.f.app, SDLK_o, KMOD_CTRL, false);
    ASSERT_TRUE(t.f.app->ui.file_dialog_open);
    shell_frame(t.f.app);
    EXPECT_NE(t.f.pixel(before.x + 20, before.y + 120), t.f.pixel(5, 300));
}
