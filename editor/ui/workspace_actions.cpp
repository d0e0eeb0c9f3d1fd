// The interface command dispatcher, the per-pass tick with the Save / Discard / Cancel
// question, the command reference and website, and the progress box of guarded file operations.
#include <SDL.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/alias.h"
#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "ui/dialog_hooks.h"
#include "ui/file_dialog.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

extern char **environ;

#ifndef MIRELKAN_WEBSITE
#define MIRELKAN_WEBSITE ""
#endif

namespace {

constexpr const char *kPendingQuestion = "Answer the pending Save/Discard/Cancel prompt first.";
constexpr size_t kUrlSize = 6272;

// SDL's dummy driver means there is no desktop. Callers then log the address instead of starting a
// browser, unless an opener was installed. The driver name is null while video is not initialised.
bool dummy_driver()
{
    const char *d = SDL_GetCurrentVideoDriver();
    return d && strcmp(d, "dummy") == 0;
}

UrlOpener g_url_opener;  // set by tests; null: the desktop's opener

// The opener still running after its first wait, reaped by the tick, and what it opened.
pid_t g_opener_pid = -1;
// Copies, because the caller's strings may be gone by the time opener_reap reports a failure.
char g_opener_label[64];
char g_opener_url[kUrlSize];

// Looks for an executable called name in each PATH folder, so that a missing program can be
// reported in plain words before any process is started.
bool opener_on_path(const char *name)
{
    const char *path = getenv("PATH");
    if (!path || !*path) return false;
    for (const char *p = path; *p;) {
        const char *end = strchr(p, ':');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        char candidate[4096];
        // The 2 covers the slash and the terminating zero. Empty entries, as in "/usr/bin::/bin",
        // and entries too long for the buffer are skipped.
        if (n > 0 && n + strlen(name) + 2 < sizeof candidate) {
            snprintf(candidate, sizeof candidate, "%.*s/%s", (int)n, p, name);
            if (access(candidate, X_OK) == 0) return true;
        }
        p += n;
        if (*p == ':') ++p;
    }
    return false;
}

// Expects a status filled in by waitpid. The exit code has a meaning only when the process exited
// by itself, so an opener ended by a signal gets the other text.
void opener_failure(char *why, size_t why_size, int status)
{
    if (WIFEXITED(status))
        snprintf(why, why_size, "no web browser could be started (xdg-open ended with %d)", WEXITSTATUS(status));
    else
        snprintf(why, why_size, "no web browser could be started (xdg-open was stopped)");
}

// xdg-open with the URL, its output discarded; an opener that fails at once (no browser, no
// desktop) is a failure with its reason, one still running after a short wait is reaped later.
bool desktop_url_open(const char *label, const char *url, char *why, size_t why_size)
{
    if (!opener_on_path("xdg-open")) {
        snprintf(why, why_size, "no program to open web pages was found (xdg-open is not installed)");
        return false;
    }
    // waitpid gives 0 while the earlier opener still runs; any other result means it has ended or
    // can no longer be waited for, so its pid is forgotten.
    if (g_opener_pid > 0 && waitpid(g_opener_pid, nullptr, WNOHANG) != 0) g_opener_pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 0, 1 and 2 of the child all go to /dev/null, so it neither reads from nor writes
    // to the editor's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char program[] = "xdg-open";
    // The URL is one argument and no shell is involved, so characters such as & or spaces need no
    // quoting.
    char *argv[] = {program, const_cast<char *>(url), nullptr};
    pid_t pid = -1;
    int err = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (err != 0) {
        snprintf(why, why_size, "xdg-open could not be started (%s)", strerror(err));
        return false;
    }
    // Polls 80 times with 10 ms between, about 0.8 s in which the caller is blocked. That is long
    // enough to report a quick failure directly.
    for (int i = 0; i < 80; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
            opener_failure(why, why_size, status);
            return false;
        }
        SDL_Delay(10);
    }
    if (g_opener_pid > 0) waitpid(g_opener_pid, nullptr, WNOHANG);
    // Still running counts as success for now. The pid and the texts are kept for opener_reap,
    // which reports a later failure from the tick.
    g_opener_pid = pid;
    str_copy_bounded(g_opener_label, sizeof g_opener_label, label);
    str_copy_bounded(g_opener_url, sizeof g_opener_url, url);
    return true;
}

// An installed opener replaces the desktop one completely and gets no label. The reason is emptied
// first, so a caller can print it even if the opener writes nothing there.
bool open_url(const char *label, const char *url, char *why, size_t why_size)
{
    why[0] = 0;
    if (g_url_opener) return g_url_opener(url, why, why_size);
    return desktop_url_open(label, url, why, why_size);
}

// A late opener's end: its failure is said on the command line.
void opener_reap(Document *doc)
{
    int status = 0;
    // Never blocks: with no opener, or one still running, the tick goes on at once.
    if (g_opener_pid <= 0 || waitpid(g_opener_pid, &status, WNOHANG) != g_opener_pid) return;
    // Cleared before the status is judged, so an ended process is neither waited for nor reported
    // twice.
    g_opener_pid = -1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    char why[256];
    opener_failure(why, sizeof why, status);
    log_printf(doc, "Cannot open %s: %s. %s", g_opener_label, why, g_opener_url);
}

// The first word of s, upper-cased, at most 39 characters.
void first_word(const char *s, char *out, size_t size)
{
    while (*s == ' ') ++s;
    size_t n = 0;
    while (s[n] && s[n] != ' ' && n + 1 < size && n < 39) {
        // The cast matters: toupper is undefined for negative values, which bytes above 127 would
        // be where char is signed.
        out[n] = (char)toupper((unsigned char)s[n]);
        ++n;
    }
    out[n] = 0;
}

// Returns a pointer into s, not a copy, so it lives only as long as s. Spaces inside the rest are
// kept: "OPEN my plan" gives "my plan".
const char *after_first_word(const char *s)
{
    while (*s == ' ') ++s;
    while (*s && *s != ' ') ++s;
    while (*s == ' ') ++s;
    return s;
}

// There are two kinds of open question: the save prompt of a tab being closed, and the
// confirmation that confirm_pending reports. Either one blocks commands that would open, add or
// close a drawing.
bool question_pending(const Application *app)
{
    return app->save_prompt_pending || confirm_pending(app);
}

void not_available(Application *app, const char *what)
{
    log_printf(&app->active_document, "%s is not available.", what);
}

// Ends menus, scrollbar drags and grip editing before a command runs.
void close_transients(Application *app)
{
    menus_close(app);
    ScrollRegionRegistry *reg = &app->ui.scroll_regions;
    // The flag is tested before it is cleared, otherwise the mouse would stay captured.
    if (reg->dragging) SDL_CaptureMouse(SDL_FALSE);
    reg->dragging = 0;
    // The regions hold pointers to scroll indexes, so they are dropped until the next frame
    // registers them again.
    reg->count = 0;
    app->grip_edit_active = 0;
}

void command_reference(Application *app, const char *rest)
{
    Document *doc = &app->active_document;
    char name[64];
    first_word(rest, name, sizeof name);
    char url[kUrlSize];
    // Without a command word null is passed, which opens the index page without an anchor.
    if (!help_url(app, name[0] ? name : nullptr, url, sizeof url)) {
        log_printf(doc, "Command Reference not found. Place the help folder next to the application.");
        return;
    }
    if (!g_url_opener && dummy_driver()) {
        log_printf(doc, "Command Reference: %s", url);
        return;
    }
    char why[256];
    if (!open_url("Command Reference", url, why, sizeof why))
        log_printf(doc, "Cannot open Command Reference: %s. %s", why, url);
}

void fullscreen(Application *app, const char *rest)
{
    menus_close(app);
    char arg[64];
    first_word(rest, arg, sizeof arg);
    bool now = app->ui.shell.fullscreen != 0;
    bool want;
    // No argument and TOGGLE both flip the current state; ON and OFF set it whatever it was.
    // Another word prints the usage and leaves the window as it is.
    if (!arg[0] || strcmp(arg, "TOGGLE") == 0) want = !now;
    else if (strcmp(arg, "ON") == 0) want = true;
    else if (strcmp(arg, "OFF") == 0) want = false;
    else {
        log_printf(&app->active_document, "FULLSCREEN [ON/OFF] or F11");
        return;
    }
    window_set_fullscreen(app, want);
}

// The commands that choose a file through the file dialog; true when s was one.
bool file_dialog_command(Application *app, const char *s)
{
    Document *doc = &app->active_document;
    FileDialogState *fd = &app->ui.file_dialog;
    char word[64];
    first_word(s, word, sizeof word);
    const char *rest = after_first_word(s);
    // The command words open a dialog only without arguments; a line such as "SAVEAS plan" falls
    // through to the command engine. The @ actions must match the whole line.
    bool alone = !*rest;
    if (strcmp(s, "@OPEN") == 0) {
        filedlg_open(app, false);
    } else if (strcmp(s, "@INSERTDRAWING") == 0) {
        filedlg_open(app, false);
        // The mode flags are set after filedlg_open and before filedlg_refresh, so that the
        // refresh already sees them. The branches below keep the same order.
        fd->insert_block = 1;
        filedlg_refresh(app);
    } else if (strcmp(s, "@SAVE") == 0 || (alone && strcmp(word, "SAVEAS") == 0) ||
               (alone && strcmp(word, "SAVE") == 0 && !doc->file_path[0])) {
        filedlg_open(app, true);
    } else if (strcmp(s, "@IMPORT") == 0 || (alone && strcmp(word, "IMPORT") == 0)) {
        filedlg_open(app, false);
        fd->import = 1;
        fd->insert_block = 1;
        filedlg_refresh(app);
    } else if (strcmp(s, "@EXPORT") == 0 || (alone && strcmp(word, "EXPORT") == 0)) {
        filedlg_open(app, true);
        fd->export_mode = 1;
        fd->type = 4;
        str_copy_bounded(fd->name, sizeof fd->name, "drawing.svg");
        filedlg_refresh(app);
    } else if (alone && strcmp(word, "IMAGEATTACH") == 0) {
        filedlg_open(app, false);
        fd->raster_image = 1;
        filedlg_refresh(app);
    } else if (alone && strcmp(word, "RENDERPNG") == 0) {
        // The dialog is remembered before the file dialog opens, because dialog_id is set to 0
        // below; png_return_dialog holds the one to go back to.
        int32_t before = app->dialog_id;
        filedlg_open(app, true);
        fd->rendered_png = 1;
        fd->png_return_dialog = before;
        str_copy_bounded(fd->name, sizeof fd->name, "render.png");
        filedlg_refresh(app);
        app->dialog_id = 0;
    } else if (alone && strcmp(word, "EXPORTPDF") == 0) {
        pdf_export_start(app, app->dialog_id);
    } else {
        return false;
    }
    return true;
}

// Rule 11 of the dispatcher: dialogs, file-dialog actions and the command engine.
void dispatch(Application *app, const char *s)
{
    Document *doc = &app->active_document;
    // Runs even for an empty line, so an empty command still closes menus and ends a drag.
    close_transients(app);
    if (!s[0]) return;
    // nocase chooses the comparison, and what is the name used in the message when the dialog
    // cannot be opened.
    struct Named {
        const char *word;
        bool nocase;
        const char *what;
    };
    static const Named kDialogs[] = {
        {"LAYER", false, "Layer Manager"},           {"LA", false, "Layer Manager"},
        {"@LAYERMAN", false, "Layer Manager"},       {"STYLE", false, "Text Styles"},
        {"ST", false, "Text Styles"},                {"@STYLEMAN", false, "Text Styles"},
        {"DIMSTYLE", false, "Dimension Styles"},     {"D", false, "Dimension Styles"},
        {"@DIMMAN", false, "Dimension Styles"},      {"@BLOCKMAN", false, "Block Manager"},
        {"BLOCKMAN", false, "Block Manager"},        {"BM", false, "Block Manager"},
        {"@LAYOUTNEW", false, "New Layout"},         {"PLOTSTYLE", true, "Plot Style Manager"},
        {"PAGESETUP", true, "Page Setup"},
        {"@LAYOUTPROPS", false, "Page Setup"},       {"ALIASEDIT", true, "Command aliases"},
        {"@ALIASEDIT", true, "Command aliases"},     {"LIBRARY", false, "Library"},
        {"LIB", false, "Library"},                   {"PROPERTIES", true, "Drawing Properties"},
        {"PRIMITIVES", true, "Primitives"},          {"ABOUT", false, "About"},
        {"CREDITS", false, "About"},                 {"@ABOUT", false, "About"},
        {"HATCH", false, "Boundary Hatch"},          {"BHATCH", false, "Boundary Hatch"},
        {"MATERIALS", true, "Materials"},            {"DDEDIT", false, "Edit Text"},
        {"OPTIONS", true, "Options"},                {"@OPTIONS", true, "Options"},
        {"@RECENT", false, "Recent Drawings"},
    };
    // Comes before the table and the engine, so that SAVE of an untitled drawing gets the file
    // dialog.
    if (file_dialog_command(app, s)) return;
    for (const Named &n : kDialogs) {
        if (n.nocase ? strcasecmp(s, n.word) == 0 : strcmp(s, n.word) == 0) {
            if (strcmp(s, "HATCH") == 0 || strcmp(s, "BHATCH") == 0) command_cancel(doc);
            // No hooks, or an open that returns false, both end in the "not available" message;
            // the line does not go on to the command engine.
            if (dialog_hooks() && dialog_hooks()->open(app, s)) return;
            not_available(app, n.what);
            return;
        }
    }
    if (strcmp(s, "ORBIT") == 0) {
        app->orbit_mode = 1;
        log_printf(doc, "Orbit: drag with middle mouse; Shift+middle also works. Esc exits.");
        return;
    }
    if (strcmp(s, "@WEBSITE") == 0) {
        website_open(app);
        return;
    }
    if (strcmp(s, "@TEXT") == 0) {
        textwin_open(app);
        return;
    }
    if (strcmp(s, "@ARRAY") == 0 || strcmp(s, "ARRAY") == 0) {
        command_cancel(doc);
        bool selected = false;
        // Stops at the first selected entity, since one is enough to open the Array dialog.
        const EntityList *list = &doc->drawing.entities;
        for (uint64_t i = 0; i < list->count && !selected; ++i) selected = list->items[i].selected != 0;
        if (!selected) {
            // With nothing selected the engine's ARRAY asks for objects first. array_pending makes
            // shell_tick send ARRAY again when the selection is finished.
            command_line_execute(doc, "ARRAY");
            app->array_pending = 1;
        } else if (!dialog_hooks() || !dialog_hooks()->open(app, "ARRAY")) {
            not_available(app, "Array");
        }
        return;
    }
    // An @ action that matched nothing above ends here, so it never reaches the command engine as
    // typed text.
    if (s[0] == '@') return;
    // SAVEAS, and SAVE of an untitled drawing, ask for the file name on the command line until
    // the program's own file dialog takes them.
    if (strncmp(doc->command_name, "CONFIRM_", 8) == 0) {
        // Cancelling the running command below would drop the question it is asking, so a new line
        // is refused until that is answered.
        log_printf(doc, "%s", kPendingQuestion);
        return;
    }
    command_cancel(doc);
    command_line_execute(doc, s);
    // The command may have raised a question, and the tick shows its dialog now instead of on the
    // next pass.
    if (!app->save_prompt_pending) shell_tick(app);
    app->view_dirty = 1;
}

// stat follows symbolic links, so a link to a file counts, while a folder of that name does not.
bool file_exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool help_url(const Application *app, const char *command, char *out, size_t size)
{
    char page[kPathSize + 32];
    // The program's folder is tried first, then the current folder.
    snprintf(page, sizeof page, "%shelp/index.html", app->base_folder);
    if (!file_exists(page)) str_copy_bounded(page, sizeof page, "help/index.html");
    if (!file_exists(page)) return false;
    char real[PATH_MAX];
    // A file URL needs an absolute path, which the second, relative candidate is not.
    if (!realpath(page, real)) return false;
    size_t n = (size_t)snprintf(out, size, "%s", real[0] == '/' ? "file://" : "file:///");
    for (const char *c = real; *c; ++c) {
        unsigned char b = (unsigned char)(*c == '\\' ? '/' : *c);
        char piece[4];
        if (isalnum(b) || strchr("-._~/", b)) {
            piece[0] = (char)b;
            piece[1] = 0;
        } else {
            snprintf(piece, sizeof piece, "%%%02X", b);
        }
        size_t k = strlen(piece);
        // n + k must stay below size to leave room for the zero. k + 1 bytes are copied, so out is
        // a complete string after each piece.
        if (n + k >= size) return false;
        memcpy(out + n, piece, k + 1);
        n += k;
    }
    // An unknown command still gives a usable URL: the page opens at its top, without an anchor.
    if (command && command[0] && command_ref_find(command)) {
        char anchor[64];
        snprintf(anchor, sizeof anchor, "#%s", command);
        for (char *c = anchor; *c; ++c) *c = (char)toupper((unsigned char)*c);
        if (n + strlen(anchor) >= size) return false;
        strcat(out, anchor);
    }
    return true;
}

void website_open(Application *app)
{
    Document *doc = &app->active_document;
    const char *address = MIRELKAN_WEBSITE;
    if (!address[0]) {
        log_printf(doc, "This build has no website address.");
        return;
    }
    if (!g_url_opener && dummy_driver()) {
        log_printf(doc, "Website: %s", address);
        return;
    }
    char why[256];
    if (!open_url(address, address, why, sizeof why)) log_printf(doc, "Cannot open %s: %s", address, why);
}

// The entry for menu actions and typed lines. The order of the tests matters: what must not
// disturb a running command comes first, then the document commands, and the rest goes to
// dispatch, which cancels the running command.
void ui_command(Application *app, const char *s)
{
    Document *doc = &app->active_document;
    // Handled before everything else, so a setting can change in the middle of a command without
    // cancelling it.
    if (command_transparent_setting(doc, s)) {
        menus_close(app);
        app->view_dirty = 1;
        return;
    }
    if (strcasecmp(s, "CLOSE") == 0) {
        if (!question_pending(app)) document_tab_close(app, false);
        return;
    }
    if (strcmp(s, "@NEXTDRAWING") == 0 || strcmp(s, "@PREVDRAWING") == 0) {
        // The second letter tells the two actions apart: N steps forward, otherwise back.
        document_tab_switch(app, app->active_index + (s[1] == 'N' ? 1 : -1));
        menus_close(app);
        return;
    }
    char expanded[kCommandLineSize];
    const char *line = s;
    // Actions starting with @ and lines starting with - skip alias expansion and go to dispatch as
    // they are.
    if (s[0] && s[0] != '@' && s[0] != '-') {
        if (!alias_expand(doc, s, expanded, sizeof expanded)) return;
        line = expanded;
        char word[64];
        first_word(line, word, sizeof word);
        const char *rest = after_first_word(line);
        if (strcmp(word, "OPEN") == 0 || strcmp(word, "NEW") == 0 || strcmp(word, "CLOSE") == 0 ||
            strcmp(word, "EXIT") == 0 || strcmp(word, "QUIT") == 0) {
            menus_close(app);
            // Opening, adding or closing a drawing while a question is open would change the
            // drawing it asks about, so the line is refused with a message.
            if (question_pending(app)) {
                log_printf(doc, "%s", kPendingQuestion);
                return;
            }
            if (strcmp(word, "OPEN") == 0) {
                // OPEN followed by a path opens that file directly; alone it shows the file
                // dialog.
                if (*rest) document_open_file(app, rest, 0, 0);
                else filedlg_open(app, false);
            } else if (strcmp(word, "NEW") == 0) {
                document_tab_add(app, document_create(app));
            } else {
                // The flag is false for CLOSE and true for EXIT and QUIT.
                document_tab_close(app, strcmp(word, "CLOSE") != 0);
            }
            app->view_dirty = 1;
            return;
        }
        if (strcmp(word, "HELP") == 0) {
            command_reference(app, rest);
            return;
        }
        if (strcmp(word, "FULLSCREEN") == 0) {
            fullscreen(app, rest);
            return;
        }
        static const char *const kUpper[] = {"ABOUT",  "HELP",     "PROPERTIES", "PRIMITIVES", "ALIASEDIT", "LAYER",
                                             "STYLE",  "DIMSTYLE", "BLOCKMAN",   "CREDITS",    "HATCH",     "BHATCH",
                                             "ARRAY",  "ORBIT",    "DDEDIT",     "LIBRARY",    "FULLSCREEN"};
        for (const char *u : kUpper) {
            // Compares the whole line, so arguments prevent a match. The table's upper-case
            // spelling is passed on because dispatch compares many words case-sensitively: "layer"
            // arrives as "LAYER".
            if (strcasecmp(line, u) == 0) {
                dispatch(app, u);
                return;
            }
        }
    }
    dispatch(app, line);
}

void shell_set_url_opener(UrlOpener opener) { g_url_opener = opener; }

bool shell_desktop_url_open(const char *url, char *why, size_t why_size)
{
    return desktop_url_open(url, url, why, why_size);
}

// Run on each pass and after commands that may raise a question. Returns the dialog that was open
// before, so a caller can tell whether the tick changed it.
int32_t shell_tick(Application *app)
{
    int32_t before = app->dialog_id;
    Document *doc = &app->active_document;
    opener_reap(doc);
    // Picks up the ARRAY that dispatch left waiting, once the selection has ended. The flag is
    // cleared first, so it is tried once per selection.
    if (app->array_pending && !doc->selecting_objects) {
        app->array_pending = 0;
        bool selected = false;
        const EntityList *list = &doc->drawing.entities;
        for (uint64_t i = 0; i < list->count && !selected; ++i) selected = list->items[i].selected != 0;
        // If the command was cancelled or nothing was picked, the dialog is not opened.
        if (strcmp(doc->command_name, "ARRAY") == 0 && selected) ui_command(app, "ARRAY");
    }
    // The file dialog goes first: it may be asking for the name under which to save before the
    // question is settled.
    if (confirm_pending(app) && !app->ui.file_dialog_open) {
        // Only a dialog that is just appearing starts on Save. Resetting the focus on each tick
        // would undo every Tab press.
        if (app->dialog_id != kDialogUnsaved) app->ui.shell.unsaved_focus = 0;
        app->dialog_id = kDialogUnsaved;
        app->ui.dialog.typing = 0;
        menus_close(app);
        app->view_dirty = 1;
    } else if (app->dialog_id == kDialogUnsaved && !app->save_prompt_pending) {
        app->dialog_id = 0;
    }
    return before;
}

// Answers are 0 save, 1 discard and 2 cancel. The first half settles the prompt of a tab being
// closed, the second half the question held by the command engine.
void unsaved_answer(Application *app, int32_t answer)
{
    Document *doc = &app->active_document;
    if (app->save_prompt_pending) {
        if (answer == 2) {
            app->save_prompt_pending = 0;
            // Cancel also stops a close of all drawings, not just the current one.
            app->closing_all = 0;
            app->dialog_id = 0;
        } else if (answer == 1) {
            document_tab_close_now(app);
        } else if (doc->file_path[0]) {
            // The tab closes only if the save succeeded; after a failure the prompt stays pending
            // and the drawing stays open.
            if (document_save(doc, doc->file_path)) document_tab_close_now(app);
        } else {
            app->dialog_id = 0;
            filedlg_open(app, true);
            // An untitled drawing needs a name first. The prompt stays pending, and this flag
            // records that the interrupted action is to go on after the save.
            app->ui.file_dialog.save_before_continue = 1;
        }
        app->view_dirty = 1;
        return;
    }
    // The engine's Save has no path to use here either, so the answer is held back until the file
    // dialog has supplied one.
    if (answer == 0 && !doc->file_path[0]) {
        app->dialog_id = 0;
        filedlg_open(app, true);
        app->ui.file_dialog.save_before_continue = 1;
        return;
    }
    // The engine takes the answer as a typed word, the same way as on the command line.
    command_line_execute(doc, answer == 0 ? "Save" : answer == 1 ? "Discard" : "Cancel");
    app->ui.file_dialog.save_before_continue = 0;
    app->dialog_id = 0;
    if (!app->save_prompt_pending) shell_tick(app);
    app->view_dirty = 1;
    // If the answer let an OPEN go ahead, it now waits for a file name, which the file dialog asks
    // for.
    if (strcmp(app->active_document.command_name, "OPEN") == 0) filedlg_open(app, false);
}

int progress_callback(void *user, const char *label, int64_t elapsed_ms)
{
    Application *app = (Application *)user;
    // Without a window or renderer nothing can be shown or cancelled, so the operation just
    // continues; 1 means go on and 0 means stop.
    if (!app || !app->window || !app->renderer) return 1;
    return progress_overlay(app, label, elapsed_ms);
}

int progress_overlay(Application *app, const char *label, int64_t elapsed_ms)
{
    // The operation blocks the normal event loop, so events are collected here; SDL_PeepEvents
    // does not pump by itself.
    SDL_PumpEvents();
    bool cancel = false;
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) cancel = true;
    int32_t W = app->window_width, H = app->window_height;
    // In a 1280 x 720 window the box starts at (400, 280), so the Cancel button covers x 570 to
    // 709 and y 392 to 423.
    int32_t bx = (W - 480) / 2, by = (H - 160) / 2;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN) > 0)
        if (ev.key.keysym.sym == SDLK_ESCAPE) cancel = true;
    // Takes button presses and releases alike out of the queue, so clicks made during the
    // operation do not act on the interface afterwards. Key presses are drained the same way
    // above.
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP) > 0) {
        if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.button == SDL_BUTTON_LEFT && ev.button.x >= bx + 170 &&
            ev.button.x <= bx + 309 && ev.button.y >= by + 112 && ev.button.y <= by + 143)
            cancel = true;
    }
    // Short operations finish without a flash of the box, but a cancel is already honoured in this
    // time.
    if (elapsed_ms < 250) return cancel ? 0 : 1;
    // The callback can come in the middle of drawing into a texture. Target and clip are saved,
    // the box goes to the window unclipped, and both are put back at the end.
    SDL_Texture *target = SDL_GetRenderTarget(app->renderer);
    SDL_SetRenderTarget(app->renderer, nullptr);
    CanvasRect clip;
    bool clipped = canvas_clip_get(app, &clip);
    canvas_clip_set(app, nullptr);
    ui_rect_fill(app, bx, by, 480, 160, 8);
    ui_rect_outline(app, bx, by, 480, 160, 0);
    ui_rect_fill(app, bx + 3, by + 3, 474, 24, 5);
    ui_text_clip(app, bx + 14, by + 7, label ? label : "", 7, 54);
    char line[64];
    snprintf(line, sizeof line, "Working... %.1f s", (double)elapsed_ms / 1000.0);
    ui_text(app, bx + 22, by + 46, line, 0);
    ui_text(app, bx + 22, by + 72, "Esc or Cancel stops this operation safely.", 0);
    ui_rect_fill(app, bx + 170, by + 112, 140, 32, 8);
    ui_rect_outline(app, bx + 170, by + 112, 140, 32, 0);
    ui_text(app, bx + 210, by + 120, "Cancel", 0);
    // Batched drawing has to reach the renderer before the present, or it would be missing from
    // the box.
    canvas_flush(app);
    SDL_RenderPresent(app->renderer);
    canvas_clip_set(app, clipped ? &clip : nullptr);
    SDL_SetRenderTarget(app->renderer, target);
    // The box has overwritten part of the window, so the view must be painted again.
    app->view_dirty = 1;
    return cancel ? 0 : 1;
}
