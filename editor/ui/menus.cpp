// The menu bar's pull-down menus: their tables, cascade layout, hit tests, keys and drawing.
#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/alias.h"
#include "app/document.h"
#include "model/memory.h"
#include "ui/shell.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

// A row counts as a separator when its command is empty, which is what is_separator tests. The
// macro is undefined again after the tables, so the short name stays out of the code below.
#define SEP {"", ""}

// In these tables a command starting with @SUB_ has to match an entry of kSubNames exactly,
// because that match turns the row into a cascade. @RECENT opens the recent list, and commands
// such as @OPEN match no menu name and go to ui_command unchanged. The first run of two or more
// blanks in a label marks where the shortcut hint begins.
const MenuRow kFile[] = {
    {"New       Ctrl+N", "NEW"}, {"Open...   Ctrl+O", "@OPEN"}, {"Import...", "@IMPORT"},
    {"Recent Drawings", "@RECENT"}, SEP, {"Save      Ctrl+S", "SAVE"}, {"Save As...", "@SAVE"}, SEP,
    {"Page Setup... Ctrl+P", "PAGESETUP"}, {"Export...", "@EXPORT"}, {"Export Layout PDF...", "EXPORTPDF"},
    {"Render Image PNG...", "RENDERPNG"}, {"Layouts", "@SUB_LAYOUTS"}, SEP,
    {"Drawing Properties...", "PROPERTIES"}, SEP, {"Close Drawing", "CLOSE"}, {"Exit      Alt+F4", "EXIT"}};
const MenuRow kEdit[] = {{"Undo      Ctrl+Z", "UNDO"}, {"Redo      Ctrl+Y", "REDO"}, SEP,
                         {"Copy      Ctrl+C", "COPYCLIP"}, {"Copy with Base Point...", "COPYBASE"},
                         {"Paste     Ctrl+V", "PASTECLIP"}, SEP, {"Select All   Ctrl+A", "SELECT ALL"},
                         {"Deselect", "DESELECT"}};
const MenuRow kView[] = {{"Zoom", "@SUB_ZOOM"}, {"Pan...", "PAN"}, {"Redraw", "REDRAW"}, SEP,
                         {"3D Views", "@SUB_VIEWS"}, {"Visual Styles", "@SUB_VISUAL"},
                         {"Orbit   Shift+MMB", "ORBIT"}, {"Plan Current UCS", "PLAN"}, SEP,
                         {"Viewports", "@SUB_VIEWPORTS"}};
const MenuRow kInsert[] = {{"Block...", "INSERT"}, {"Raster Image...", "IMAGEATTACH"}, {"Library...", "LIBRARY"},
                           {"Drawing as Block...", "@INSERTDRAWING"}, SEP, {"Block Definition", "@SUB_BLOCKS"}};
const MenuRow kFormat[] = {{"Layer Manager...", "@LAYERMAN"}, {"Make Object's Layer Current", "LAYMCUR"}, SEP,
                           {"Linetype...", "LINETYPE"}, {"Global Linetype Scale...", "LTSCALE"}, SEP,
                           {"Text Style...", "@STYLEMAN"}, {"Dimension Style...", "@DIMMAN"}, SEP,
                           {"Plot Style Manager...", "PLOTSTYLE"}, {"Material Manager...", "MATERIALS"}};
const MenuRow kTools[] = {{"Inquiry", "@SUB_INQUIRY"}, {"UCS", "@SUB_UCS"}, SEP, {"Ortho      F8", "ORTHO"},
                          {"Grid       F7", "GRID"}, {"Object Snap   F3", "OSNAP"}, {"Grid Snap     F9", "SNAP"}, SEP,
                          {"Purge Unused Definitions", "PURGE"}, {"Command Aliases...", "ALIASEDIT"}, SEP,
                          {"Options...", "OPTIONS"}};
const MenuRow kDraw[] = {{"Line", "LINE"}, {"Polyline", "PLINE"}, {"Construction Lines", "@SUB_CONSTRUCTION"},
                         {"Spline", "SPLINE"}, SEP, {"Circle", "@SUB_CIRCLE"}, {"Arc", "@SUB_ARC"},
                         {"Ellipse", "@SUB_ELLIPSE"}, {"Rectangle", "RECTANG"}, {"Polygon", "POLYGON"}, SEP,
                         {"Hatch...", "HATCH"}, {"Boundary Polyline", "BPOLY"}, {"Solid", "SOLID"},
                         {"Wipeout...", "WIPEOUT"}, {"Point", "POINT"}, SEP, {"Text", "@SUB_TEXT"},
                         {"3D Solids and Surfaces", "@SUB_3D"}};
const MenuRow kDimension[] = {{"Linear", "DIMLINEAR"}, {"Aligned", "DIMALIGNED"}, {"Horizontal", "DIMHORIZONTAL"},
                              {"Vertical", "DIMVERTICAL"}, SEP, {"Arc Length", "DIMARC"}, {"Radius", "DIMRADIUS"},
                              {"Diameter", "DIMDIAMETER"}, {"Angular", "DIMANGULAR"}, {"Ordinate", "DIMORDINATE"},
                              SEP, {"Baseline", "DIMBASELINE"}, {"Continue", "DIMCONTINUE"}, SEP,
                              {"Leader", "LEADER"}, {"Quick Leader...", "QLEADER"}};
const MenuRow kModify[] = {{"Move", "MOVE"}, {"Copy", "COPY"}, {"Rotate", "ROTATE"}, {"Rotate 3D", "ROTATE3D"},
                           {"Scale", "SCALE"}, {"Mirror", "MIRROR"}, {"Stretch", "STRETCH"}, {"Array...", "@ARRAY"},
                           SEP, {"Offset", "OFFSET"}, {"Double Offset", "DOUBLEOFFSET"}, {"Trim", "TRIM"},
                           {"Extend", "EXTEND"}, {"Lengthen", "LENGTHEN"}, {"Fillet", "FILLET"},
                           {"Chamfer", "CHAMFER"}, SEP, {"Erase", "ERASE"}, {"Explode", "EXPLODE"}, SEP,
                           {"Edit Polyline (PEDIT)", "PEDIT"}, {"Edit Text...", "DDEDIT"},
                           {"Match Properties", "MATCHPROP"}};
const MenuRow kWindow[] = {{"Next Drawing    Ctrl+Right", "@NEXTDRAWING"},
                           {"Previous Drawing    Ctrl+Left", "@PREVDRAWING"}, SEP,
                           {"Fullscreen    F11", "FULLSCREEN"}, {"Text Window    F2", "@TEXT"}};
const MenuRow kHelp[] = {{"Command Reference...    F1", "HELP"}, SEP, {"Zelpa Tools Website", "@WEBSITE"},
                         {"About MIRELKAN...", "ABOUT"}};
const MenuRow kZoom[] = {{"Extents", "ZOOM E"}, {"Window", "ZOOM W"}, SEP, {"In", "ZOOM 2"}, {"Out", "ZOOM .5"},
                         {"Scale...", "ZOOM"}};
const MenuRow kViews[] = {{"Top", "VIEW TOP"}, {"Bottom", "VIEW BOTTOM"}, {"Front", "VIEW FRONT"},
                          {"Back", "VIEW BACK"}, {"Left", "VIEW LEFT"}, {"Right", "VIEW RIGHT"}, SEP,
                          {"SW Isometric", "VIEW SWISO"}, {"SE Isometric", "VIEW SEISO"},
                          {"NE Isometric", "VIEW NEISO"}, {"NW Isometric", "VIEW NWISO"}};
const MenuRow kVisual[] = {{"Wireframe", "WIREFRAME"}, {"Hidden", "HIDE"}, {"Shaded", "SHADEMODE SHADED"},
                           {"Shaded with Edges", "SHADE"}, {"Rendered", "RENDER"}};
const MenuRow kViewports[] = {{"Create Rectangular Viewport", "MVIEW"}, {"Fit Viewport", "MVIEW FIT"}, SEP,
                              {"Model Space in Viewport", "MSPACE"}, {"Paper Space", "PSPACE"},
                              {"Viewport Scale...", "VPSCALE"}, SEP, {"Lock Viewport...", "MVIEW LOCK"},
                              {"Turn On...", "MVIEW ON"}, {"Turn Off...", "MVIEW OFF"},
                              {"View Center...", "MVIEW CENTER"}, {"View Twist...", "MVIEW TWIST"},
                              {"Delete Viewport...", "MVIEW DELETE"}};
const MenuRow kLayouts[] = {{"New Layout...", "@LAYOUTNEW"}, {"Manage Layouts...", "LAYOUT"}};
const MenuRow kBlocks[] = {{"Create Block", "BLOCK"}, {"Block Manager...", "@BLOCKMAN"}, {"List Blocks", "BLOCKS"}};
const MenuRow kInquiry[] = {{"Distance", "DIST"}, {"Length", "LENGTH"}, {"Area", "AREA"},
                            {"Section Properties...", "SECTIONPROPS"}};
const MenuRow kUcs[] = {{"World", "UCS WORLD"}, {"Origin...", "UCS ORIGIN"}, {"3 Points...", "UCS 3POINT"},
                        {"Previous", "UCS PREVIOUS"}, SEP, {"View", "UCS VIEW"}, {"ZX Plane", "UCS ZX"},
                        {"YZ Plane", "UCS YZ"}, SEP, {"Top", "UCS TOP"}, {"Front", "UCS FRONT"},
                        {"Right", "UCS RIGHT"}};
const MenuRow kConstruction[] = {{"Ray", "RAY"}, {"Construction Line", "XLINE"}};
const MenuRow kCircle[] = {{"Center, Radius", "CIRCLE"}, {"2 Points", "CIRCLE 2P"}, {"3 Points", "CIRCLE 3P"}};
const MenuRow kArc[] = {{"3 Points", "ARC"}, {"Center, Start, End", "ARCCSE"}};
const MenuRow kEllipse[] = {{"Axis, End", "ELLIPSE"}, {"Center", "ELLIPSE C"}};
const MenuRow kText[] = {{"Single Line Text", "TEXT"}, {"Multiline Text", "MTEXT"}};
const MenuRow k3d[] = {{"Primitives...", "PRIMITIVES"}, SEP, {"Extrude", "EXTRUDE"}, {"Revolve", "REVOLVE"},
                       {"Sweep", "SWEEP"}, {"Loft", "LOFT"}, SEP, {"Ruled Surface", "RULESURF"},
                       {"Tabulated Surface", "TABSURF"}, {"Revolved Surface", "REVSURF"},
                       {"Edge Surface", "EDGESURF"}, {"Planar Surface", "PLANESURF"},
                       {"Surface Patch", "SURFPATCH"}, {"3D Mesh", "3DMESH"}, {"3D Face", "3DFACE"}};

#undef SEP

// Rows and their count travel together because the tables differ in length and carry no end
// marker.
struct MenuTable {
    const MenuRow *rows;
    int32_t count;
};

// Takes the count from the array type, so it works on the tables themselves and not on a pointer
// to one.
#define T(a) MenuTable{a, (int32_t)(sizeof a / sizeof a[0])}
// The position in this array is the menu id, so the order has to follow kTitles: a row moved here
// without its title would open under the wrong heading.
const MenuTable kMenus[] = {T(kFile), T(kEdit), T(kView), T(kInsert), T(kFormat), T(kTools),
                            T(kDraw), T(kDimension), T(kModify), T(kWindow), T(kHelp)};
// Submenu ids are 100 plus the position here, and menu_id_from_name gets the same number from
// kSubNames. A new submenu therefore goes at the same place in both arrays; @SUB_UCS is entry 7 in
// each and has id 107.
const MenuTable kSubmenus[] = {T(kZoom),    T(kViews),        T(kVisual), T(kViewports), T(kLayouts),
                               T(kBlocks),  T(kInquiry),      T(kUcs),    T(kConstruction), T(kCircle),
                               T(kArc),     T(kEllipse),      T(kText),   T(k3d)};
#undef T

const char *const kTitles[kMenuTitles] = {"File",   "Edit", "View",      "Insert", "Format", "Tools",
                                          "Draw",   "Dimension", "Modify", "Window", "Help"};
const char *const kSubNames[] = {"@SUB_ZOOM",   "@SUB_VIEWS",  "@SUB_VISUAL",       "@SUB_VIEWPORTS", "@SUB_LAYOUTS",
                                 "@SUB_BLOCKS", "@SUB_INQUIRY", "@SUB_UCS",         "@SUB_CONSTRUCTION",
                                 "@SUB_CIRCLE", "@SUB_ARC",    "@SUB_ELLIPSE",      "@SUB_TEXT",      "@SUB_3D"};

// Height, drawing, hit testing and cascade placement step down the rows with these two heights, so
// the highlighted row and the clicked row agree only while the four keep the same arithmetic.
constexpr int32_t kRowHeight = 25;
constexpr int32_t kSeparatorHeight = 9;
constexpr int32_t kRecentWidth = 620;

// Rows of the Recent Drawings list, rebuilt on each call from the document's recent files.
MenuRow g_recent_rows[kRecentFileLimit];

// Looks at the command and ignores the label, so a row with text but no command would still be
// drawn as a line and could not be chosen.
bool is_separator(const MenuRow &r)
{
    return r.command[0] == 0;
}

// Adds 4 pixels of frame above and below the rows. The Zoom submenu has five rows and one
// separator: 8 + 5 * 25 + 9 = 142. An empty recent list still gets the height of one row, which
// menus_draw fills with a notice.
int32_t menu_height(const Application *app, int32_t id)
{
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, id, &n);
    if (id == kMenuRecent) return 8 + kRowHeight * (n > 0 ? n : 1);
    int32_t h = 8;
    for (int32_t i = 0; i < n; ++i) h += is_separator(rows[i]) ? kSeparatorHeight : kRowHeight;
    return h;
}

// The label split at its first run of two blanks: the label proper and the hint.
void split_label(const char *label, char *first, size_t first_size, const char **hint)
{
    // For "Undo      Ctrl+Z" the label proper becomes "Undo" and the hint "Ctrl+Z". The hint
    // points into the caller's label and is not copied, so that buffer has to outlive it. A label
    // without a double blank yields an empty hint.
    const char *gap = strstr(label, "  ");
    size_t n = gap ? (size_t)(gap - label) : strlen(label);
    // Cuts an overlong label so that the terminating zero still fits; first_size must be at least
    // 1.
    if (n >= first_size) n = first_size - 1;
    memcpy(first, label, n);
    first[n] = 0;
    *hint = "";
    if (gap) {
        while (*gap == ' ') ++gap;
        *hint = gap;
    }
}

// Counts characters instead of bytes, because widths are reckoned at 8 pixels a character and a
// multi-byte letter would otherwise widen the menu.
size_t utf8_chars(const char *s)
{
    size_t n = 0;
    while (*s) {
        utf8_decode_next(&s);
        ++n;
    }
    return n;
}

// Gives the top edge of a row by adding up the rows above it. In the Zoom submenu row 3 starts at
// rect.y + 4 + 25 + 25 + 9, that is rect.y + 63. A row of -1 gives the top of the first row.
int32_t row_y(const Application *app, int32_t id, UiRect rect, int32_t row)
{
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, id, &n);
    int32_t y = rect.y + 4;
    for (int32_t i = 0; i < row && i < n; ++i) y += is_separator(rows[i]) ? kSeparatorHeight : kRowHeight;
    return y;
}

// The range is tested before the row is read, so an unknown menu, which has a count of 0 and no
// rows, answers false without touching the null pointer.
bool row_selectable(const Application *app, int32_t id, int32_t row)
{
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, id, &n);
    return row >= 0 && row < n && !is_separator(rows[row]);
}

}  // namespace

// Extension point for menus supplied by a module. The functions here test a hook for null before
// calling it, so the menu bar also works with none of them set.
ShellModuleHooks g_shell_module_hooks;

// Module titles come after the built-in ones, so their ids start at kMenuTitles. Their ids have to
// stay below 100, where menu_items looks for the submenus first.
int32_t menubar_title_count()
{
    return kMenuTitles + (g_shell_module_hooks.menu_count ? g_shell_module_hooks.menu_count() : 0);
}

// Maps a row's command to the id of the menu it opens, or -1 for an ordinary command. Callers use
// the sign of the result to tell a cascade row from a command row.
int32_t menu_id_from_name(const char *command)
{
    if (strcmp(command, "@RECENT") == 0) return kMenuRecent;
    int32_t module_menu = 0;
    char rest = 0;
    // The trailing %c catches anything after the number: "@KV_M_10001" converts one item and is
    // accepted, while "@KV_M_10001x" converts two and is refused. The floor of 10000 keeps these
    // ids clear of the titles and of the submenus from 100 up.
    if (sscanf(command, "@KV_M_%d%c", &module_menu, &rest) == 1 && module_menu >= 10000) return module_menu;
    for (int32_t i = 0; i < (int32_t)(sizeof kSubNames / sizeof kSubNames[0]); ++i)
        if (strcmp(command, kSubNames[i]) == 0) return 100 + i;
    return -1;
}

// The single place where an id becomes rows. The count is cleared first, so an unknown id gives a
// null pointer with a count of 0 and the callers' loops simply do not run.
const MenuRow *menu_items(const Application *app, int32_t id, int32_t *count)
{
    *count = 0;
    if (id >= 0 && id < kMenuTitles) {
        *count = kMenus[id].count;
        return kMenus[id].rows;
    }
    if (id >= 100 && id < 100 + (int32_t)(sizeof kSubmenus / sizeof kSubmenus[0])) {
        *count = kSubmenus[id - 100].count;
        return kSubmenus[id - 100].rows;
    }
    // A module title is passed with its index counted from 0 among the module's own titles; a
    // module submenu is passed with -1 and is known by its id alone.
    if (g_shell_module_hooks.menu_rows && ((id >= kMenuTitles && id < menubar_title_count()) || id >= 10000))
        return g_shell_module_hooks.menu_rows(id < 10000 ? id - kMenuTitles : -1, id, count);
    if (id == kMenuRecent) {
        const Document *doc = &app->active_document;
        // The clamp keeps the loop inside g_recent_rows.
        int32_t n = doc->recent_count < kRecentFileLimit ? doc->recent_count : kRecentFileLimit;
        // Label and command are the same pointer into the document's list, so the rows hold only
        // while that list is unchanged. They also sit in one shared array that the next call for
        // this menu overwrites.
        for (int32_t i = 0; i < n; ++i) g_recent_rows[i] = MenuRow{doc->recent_files[i], doc->recent_files[i]};
        *count = n;
        return g_recent_rows;
    }
    return nullptr;
}

// Returns null for an index outside the bar, and also for a module index when no title hook is
// set; menubar_title_width turns null into a width of 0.
const char *menubar_title(int32_t i)
{
    if (i >= kMenuTitles && i < menubar_title_count() && g_shell_module_hooks.menu_title)
        return g_shell_module_hooks.menu_title(i - kMenuTitles);
    return i >= 0 && i < kMenuTitles ? kTitles[i] : nullptr;
}

int32_t menubar_title_width(int32_t i)
{
    const char *t = menubar_title(i);
    if (!t || !*t) return 0;
    // Eight pixels a character plus 24 of padding, so "File" takes 4 * 8 + 24 = 56.
    return 8 * (int32_t)utf8_chars(t) + 24;
}

int32_t menubar_hit(int32_t x)
{
    // The same starting offset as in menus_layout, which has to agree with it for a menu to hang
    // under its title. "File" covers x from 6 to 61 and "Edit" begins at 62. A title of width 0
    // can never be hit.
    int32_t left = 6;
    for (int32_t i = 0; i < menubar_title_count(); ++i) {
        int32_t w = menubar_title_width(i);
        if (x >= left && x < left + w) return i;
        left += w;
    }
    return -1;
}

// Appends the aliases of a command to its label in brackets. The leading double blank makes
// split_label treat them as the hint when the label has none: "Line" with the alias L becomes
// "Line  [L]", and the L in brackets is drawn at the right edge. The label must already be
// terminated within size.
void menu_label_aliases(const Application *app, const char *command, char *label, size_t size)
{
    // These rows carry an internal command, while the alias table holds the word a user types, so
    // the word is swapped in before comparing.
    static const char *const kWords[][2] = {
        {"@OPEN", "OPEN"},   {"@SAVE", "SAVEAS"},     {"@INSERTDRAWING", "INSERTDRAWING"}, {"@LAYERMAN", "LAYER"},
        {"@STYLEMAN", "STYLE"}, {"@DIMMAN", "DIMSTYLE"}, {"@BLOCKMAN", "BLOCKMAN"}, {"@ARRAY", "ARRAY"},
        {"@ABOUT", "ABOUT"}};
    if (menu_id_from_name(command) >= 0) return;
    const char *word = command;
    for (const auto &w : kWords)
        if (strcmp(command, w[0]) == 0) word = w[1];
    const AliasTable *t = &app->menu_alias_table;
    size_t len = strlen(label);
    bool first = true;
    for (int32_t i = 0; i < t->count; ++i) {
        const AliasEntry *a = &t->entries[i];
        // The whole command is compared without regard to case, so the "CIRCLE 2P" row does not
        // pick up aliases of plain CIRCLE. An alias that merely repeats the command word is left
        // out.
        if (strcasecmp(a->command, word) != 0 || strcasecmp(a->alias, word) == 0) continue;
        char part[kAliasNameSize + 8];
        snprintf(part, sizeof part, "%s%s", first ? "  [" : ", ", a->alias);
        size_t add = strlen(part);
        if (len + add + 1 >= size) break;  // the closing bracket must still fit
        memcpy(label + len, part, add + 1);
        len += add;
        first = false;
    }
    // Still true when no alias was appended, in which case the label stays as it was and gets no
    // bracket.
    if (!first) {
        label[len] = ']';
        label[len + 1] = 0;
    }
}

// Reads the alias file afresh so that labels follow edits made since the last time; menus_click
// calls it when a title is opened. The old table is freed before loading. Messages from loading
// and checking are not shown, and a table that fails the check is freed rather than partly used.
void alias_menu_reload(Application *app)
{
    AliasTable *t = &app->menu_alias_table;
    alias_table_free(t);
    char msg[512];
    if (!alias_table_load(t, app->active_document.alias_path, msg, sizeof msg)) return;
    if (alias_table_check(t, msg, sizeof msg)) alias_menu_expand(app);
    else alias_table_free(t);
}

// Replaces the stored command of an alias with its full expansion, so that menu_label_aliases can
// compare it with the command in a menu row. An entry that cannot be expanded keeps the text it
// was loaded with.
void alias_menu_expand(Application *app)
{
    AliasTable *t = &app->menu_alias_table;
    char out[4096];
    for (int32_t i = 0; i < t->count; ++i)
        if (alias_expand(&app->active_document, t->entries[i].alias, out, sizeof out))
            str_copy_bounded(t->entries[i].command, sizeof t->entries[i].command, out);
}

// Returns a width in pixels, not a rectangle. The result is at least 230 unless the window is too
// narrow, and at most the window width less 16.
int32_t menu_rect(const Application *app, int32_t id)
{
    int32_t W = app->window_width;
    // Recent paths are not measured; the list has a fixed width and menus_draw clips long paths.
    // The two cases meet without a jump, as a window 636 wide gives 636 - 16 = 620.
    if (id == kMenuRecent) return W < 637 ? W - 16 : kRecentWidth;
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, id, &n);
    int32_t width = 230;
    for (int32_t i = 0; i < n; ++i) {
        char label[1024];
        str_copy_bounded(label, sizeof label, rows[i].label);
        menu_label_aliases(app, rows[i].command, label, sizeof label);
        char first[1024];
        const char *hint;
        split_label(label, first, sizeof first, &hint);
        // The 42 matches the margins in menus_draw, where the clip width works out to exactly the
        // length of the label when the menu is this wide. "Previous Drawing    Ctrl+Left" needs 8
        // * 16 + 8 * 9 + 42 = 242. Change the two together.
        int32_t need = 8 * (int32_t)utf8_chars(first) + 8 * (int32_t)utf8_chars(hint) + 42;
        if (need > width) width = need;
    }
    if (width > W - 16) width = W - 16;
    return width;
}

// Computes the rectangles of the open levels, parents first because a child is placed from its
// parent's rectangle. Drawing, clicks and motion each call it anew, so they share the same
// geometry. Entries of out beyond the depth are not written, and a menu has to be open.
void menus_layout(Application *app, UiRect out[kMenuLevels])
{
    MenuState *m = &app->ui.menu;
    int32_t W = app->window_width, H = app->window_height;
    // Starts over at the first level when the open title no longer matches the stored chain, so
    // submenus of the former title are dropped.
    if (m->depth == 0 || m->level_menu[0] != app->open_menu) {
        m->depth = 1;
        m->level_menu[0] = app->open_menu;
        m->level_hot[0] = -1;
    }
    for (int32_t level = 0; level < m->depth; ++level) {
        int32_t id = m->level_menu[level];
        int32_t w = menu_rect(app, id), h = menu_height(app, id), x, y;
        if (level == 0) {
            x = 6;
            for (int32_t i = 0; i < app->open_menu; ++i) x += menubar_title_width(i);
            y = kShellMenuBarHeight;
            // Pushes the menu back from the right edge; the left limit is applied afterwards and
            // wins when both cannot be met.
            if (x + w >= W - 3) x = W - w - 4;
            if (x < 4) x = 4;
        } else {
            const UiRect &p = out[level - 1];
            // The child lines up with the highlighted row of its parent, which is why level_hot
            // has to be set before a submenu is laid out.
            y = row_y(app, m->level_menu[level - 1], p, m->level_hot[level - 1]);
            // A child prefers the right side and overlaps its parent by 2 pixels, then tries the
            // left. In a window 800 wide, with a parent at 500 and both menus 230 wide, the right
            // side would end at 958, so the child goes to 500 - 230 + 2 = 272.
            if (p.x + p.w - 2 + w < W - 3) {
                x = p.x + p.w - 2;
            } else if (p.x - 2 >= w) {
                x = p.x - w + 2;
                if (x < 4) x = 4;
            } else {
                // Neither side holds the full width, so the child is narrowed to the space beside
                // the parent, provided at least 230 pixels remain there, with the roomier side
                // preferred. Failing that, it keeps its width and covers part of the parent.
                int32_t room = W - (p.x + p.w) - 2;
                if (room > 229 && W - (p.x + p.w) >= p.x) {
                    x = p.x + p.w - 2;
                    if (x < 4) x = 4;
                    w = room;
                } else if (p.x - 2 > 229) {
                    x = 4;
                    w = p.x - 2;
                } else {
                    x = W - w - 4;
                    if (x < 4) x = 4;
                }
            }
        }
        // Slides a menu up when it would reach the bottom: at y 500 and 142 high in a window 600
        // high it moves to 454. The menu bar is the upper limit, so a menu too tall for the window
        // starts right below the bar.
        if (y + h >= H - 3) {
            y = H - h - 4;
            if (y < kShellMenuBarHeight) y = kShellMenuBarHeight;
        }
        out[level] = UiRect{x, y, w, h};
    }
}

// Returns the row under the point, or -1 for the frame, a separator or a point outside. The notice
// in an empty recent list is not a row, so it cannot be hit either.
int32_t menu_item_hit(const Application *app, int32_t id, UiRect rect, int32_t x, int32_t y)
{
    if (x < rect.x || x >= rect.x + rect.w || !(rect.y + 3 < y && y < rect.y + rect.h - 4)) return -1;
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, id, &n);
    int32_t top = rect.y + 4;
    for (int32_t i = 0; i < n; ++i) {
        int32_t h = is_separator(rows[i]) ? kSeparatorHeight : kRowHeight;
        if (y >= top && y < top + h) return is_separator(rows[i]) ? -1 : i;
        top += h;
    }
    return -1;
}

// Makes the chain of open menus fit the given row: a cascade row opens its submenu one level down,
// and another row closes whatever was open below this level. The level test keeps the new index
// within the kMenuLevels entries that menus_layout fills.
void menu_open_sub(Application *app, int32_t level, int32_t row)
{
    MenuState *m = &app->ui.menu;
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, m->level_menu[level], &n);
    int32_t sub = row >= 0 && row < n ? menu_id_from_name(rows[row].command) : -1;
    if (sub >= 0 && sub != kMenuRecent && level <= kMenuLevels - 2) {
        // The submenu is already open and is the deepest level, so its highlight is kept; without
        // this, pointer motion along the parent row would clear it over and over.
        if (m->depth == level + 2 && m->level_menu[level + 1] == sub) return;
        m->depth = level + 2;
        m->level_menu[level + 1] = sub;
        m->level_hot[level + 1] = -1;
        return;
    }
    if (sub == kMenuRecent && level <= kMenuLevels - 2) {
        m->depth = level + 2;
        m->level_menu[level + 1] = kMenuRecent;
        m->level_hot[level + 1] = -1;
        return;
    }
    m->depth = level + 1;
}

// Clearing the depth as well makes the next layout start from a fresh first level. No redraw is
// requested here, so that is left to the caller.
void menus_close(Application *app)
{
    app->open_menu = -1;
    app->ui.menu.depth = 0;
}

void menu_open_title(Application *app, int32_t title, bool keyboard)
{
    MenuState *m = &app->ui.menu;
    app->open_menu = title;
    m->depth = 1;
    m->level_menu[0] = title;
    // The keyboard needs a row to start from, whereas with the mouse nothing is highlighted until
    // the pointer reaches a row.
    m->level_hot[0] = keyboard ? 0 : -1;
    app->view_dirty = 1;
}

// Runs or opens a row, for Return and Space as well as for clicks. An index outside the menu is
// ignored, which covers Return in an empty recent list.
void menu_activate(Application *app, int32_t level, int32_t row)
{
    MenuState *m = &app->ui.menu;
    int32_t id = m->level_menu[level];
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, id, &n);
    if (row < 0 || row >= n) return;
    if (id == kMenuRecent) {
        char line[kPathSize + 8];
        // The path is copied into a local line before the menu closes, because the row points into
        // the document's own list and OPEN should not depend on that memory. The 8 extra bytes
        // leave room for "OPEN " and the terminator.
        snprintf(line, sizeof line, "OPEN %s", rows[row].command);
        menus_close(app);
        ui_command(app, line);
        return;
    }
    if (is_separator(rows[row])) return;
    // Set before the submenu opens, since the child takes its vertical position from this row.
    m->level_hot[level] = row;
    if (menu_id_from_name(rows[row].command) >= 0) {
        menu_open_sub(app, level, row);
        return;
    }
    char command[256];
    str_copy_bounded(command, sizeof command, rows[row].command);
    // The menu closes first, so the command runs with no menu open and can put up its own
    // interface.
    menus_close(app);
    ui_command(app, command);
}

void menus_draw(Application *app)
{
    if (app->open_menu < 0) return;
    MenuState *m = &app->ui.menu;
    UiRect rects[kMenuLevels];
    menus_layout(app, rects);
    // Parents are drawn before their children, so a child covers the 2 pixels where they overlap.
    for (int32_t level = 0; level < m->depth; ++level) {
        int32_t id = m->level_menu[level];
        UiRect r = rects[level];
        ui_panel(app, r.x, r.y, r.w, r.h, false);
        int32_t n = 0;
        const MenuRow *rows = menu_items(app, id, &n);
        if (id == kMenuRecent && n == 0) {
            ui_text(app, r.x + 10, r.y + 4 + 5, "No recent drawings", 8);
            continue;
        }
        int32_t y = r.y + 4;
        for (int32_t i = 0; i < n; ++i) {
            if (is_separator(rows[i])) {
                canvas_set_colour_value(app, 8);
                canvas_line(app, (float)(r.x + 8), (float)(y + 3), (float)(r.x + r.w - 9), (float)(y + 3));
                canvas_set_colour_value(app, 7);
                canvas_line(app, (float)(r.x + 8), (float)(y + 4), (float)(r.x + r.w - 9), (float)(y + 4));
                y += kSeparatorHeight;
                continue;
            }
            bool hot = m->level_hot[level] == i;
            if (hot) ui_rect_fill(app, r.x + 3, y, r.w - 6, kRowHeight, 5);
            char label[1024];
            str_copy_bounded(label, sizeof label, rows[i].label);
            menu_label_aliases(app, rows[i].command, label, sizeof label);
            char first[1024];
            const char *hint;
            split_label(label, first, sizeof first, &hint);
            int32_t hint_chars = (int32_t)utf8_chars(hint);
            // Leaves room on the right for the hint, or for the arrow when there is none. At a
            // width of 230 a six-character hint leaves (230 - 48 - 32 - 10) / 8 = 17 characters
            // for the label.
            int32_t limit = hint_chars ? r.x + r.w - 8 * hint_chars - 32 : r.x + r.w - 30;
            int32_t colour = hot ? 7 : 0;
            ui_text_clip(app, r.x + 10, y + 5, first, colour, (limit - r.x - 10) / 8);
            if (hint_chars) ui_text(app, r.x + r.w - 12 - 8 * hint_chars, y + 5, hint, colour);
            // Rows of the recent list are paths and not commands, so they never get an arrow.
            if (menu_id_from_name(rows[i].command) >= 0 && id != kMenuRecent)
                ui_arrow(app, r.x + r.w - 17, y + 13, 2, colour);
            y += kRowHeight;
        }
    }
}

// Keys act on the deepest open level. With a menu open the function returns true even for a key it
// has no use for, so typing does not reach the rest of the program.
bool menus_key(Application *app, int32_t key, uint16_t modifiers)
{
    MenuState *m = &app->ui.menu;
    if (app->open_menu < 0 || m->depth <= 0) return false;
    int32_t level = m->depth - 1;
    int32_t id = m->level_menu[level];
    int32_t n = 0;
    const MenuRow *rows = menu_items(app, id, &n);
    int32_t hot = m->level_hot[level];
    app->view_dirty = 1;
    // Moves to the next selectable row, wrapping at the ends and stepping over separators. Adding
    // n before the second remainder keeps the index positive when going up from row 0. Starting
    // from -1 or from n finds the first or the last row; if nothing is selectable, the starting
    // value comes back.
    auto step = [&](int32_t from, int32_t dir) {
        for (int32_t k = 1; k <= n; ++k) {
            int32_t i = ((from + dir * k) % n + n) % n;
            if (row_selectable(app, id, i)) return i;
        }
        return from;
    };
    switch (key) {
    case SDLK_ESCAPE:
        if (level == 0) menus_close(app);
        else m->depth = level;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
        if (key == SDLK_SPACE) app->ui.dialog.swallow_space = 1;
        // With nothing highlighted yet, the first row is taken.
        menu_activate(app, level, hot >= 0 ? hot : 0);
        return true;
    case SDLK_DOWN:
        if (n) m->level_hot[level] = step(hot < 0 ? -1 : hot, 1);
        return true;
    case SDLK_UP:
        if (n) m->level_hot[level] = step(hot < 0 ? n : hot, -1);
        return true;
    case SDLK_HOME:
        if (n) m->level_hot[level] = step(-1, 1);
        return true;
    case SDLK_END:
        if (n) m->level_hot[level] = step(n, -1);
        return true;
    case SDLK_RIGHT:
        if (hot >= 0 && hot < n && menu_id_from_name(rows[hot].command) >= 0) {
            menu_open_sub(app, level, hot);
            // The depth is tested because menu_open_sub does not go deeper at the last level, and
            // writing the next highlight would then be wrong.
            if (m->depth > level + 1) m->level_hot[level + 1] = 0;
        } else if (level == 0) {
            menu_open_title(app, (app->open_menu + 1) % menubar_title_count(), true);
        }
        return true;
    case SDLK_LEFT:
        if (level > 0) m->depth = level;
        else menu_open_title(app, (app->open_menu + menubar_title_count() - 1) % menubar_title_count(), true);
        return true;
    default:
        break;
    }
    // A letter moves the highlight to the next row starting with it and does not run that row. The
    // search begins after the current row and tries that one last, so repeated presses cycle: in
    // the Draw menu P visits Polyline, Polygon, Point and then Polyline again.
    if (key >= SDLK_a && key <= SDLK_z && !(modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))) {
        for (int32_t k = 1; k <= n; ++k) {
            int32_t i = ((hot < 0 ? -1 : hot) + k) % n;
            if (!row_selectable(app, id, i)) continue;
            if (tolower((unsigned char)rows[i].label[0]) == key) {
                m->level_hot[level] = i;
                break;
            }
        }
    }
    return true;
}

bool menus_click(Application *app, int32_t x, int32_t y)
{
    if (y < kShellMenuBarHeight) {
        int32_t t = menubar_hit(x);
        if (t < 0) {
            if (app->open_menu >= 0) menus_close(app);
            return app->open_menu >= 0;
        }
        if (app->open_menu == t) {
            menus_close(app);
        } else {
            // Aliases are reloaded when a click opens a title; sliding to another title or using
            // the arrow keys reuses the table already loaded.
            alias_menu_reload(app);
            menu_open_title(app, t, false);
        }
        app->view_dirty = 1;
        return true;
    }
    if (app->open_menu < 0) return false;
    MenuState *m = &app->ui.menu;
    UiRect rects[kMenuLevels];
    menus_layout(app, rects);
    // The deepest level is tested first because it lies on top where menus overlap.
    for (int32_t level = m->depth - 1; level >= 0; --level) {
        const UiRect &r = rects[level];
        if (x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h) continue;
        int32_t row = menu_item_hit(app, m->level_menu[level], r, x, y);
        if (row >= 0) menu_activate(app, level, row);
        return true;  // a separator or the frame leaves the menu open
    }
    // A click beside the open menus dismisses them and is used up, so it does not also act on the
    // drawing beneath.
    menus_close(app);
    app->view_dirty = 1;
    return true;
}

// Does nothing until a menu is open, so merely passing over the bar opens none; once one is open,
// moving to another title switches to it.
void menus_motion(Application *app, int32_t x, int32_t y)
{
    if (app->open_menu < 0) return;
    if (y < kShellMenuBarHeight) {
        int32_t t = menubar_hit(x);
        if (t >= 0 && t != app->open_menu) menu_open_title(app, t, false);
        return;
    }
    MenuState *m = &app->ui.menu;
    UiRect rects[kMenuLevels];
    menus_layout(app, rects);
    // The first level with a row under the pointer takes the highlight and opens or closes what
    // lies below it. Over a separator, the frame or empty space no row is found and the chain
    // stays as it was, so a submenu survives the pointer leaving it.
    for (int32_t level = m->depth - 1; level >= 0; --level) {
        int32_t row = menu_item_hit(app, m->level_menu[level], rects[level], x, y);
        if (row < 0) continue;
        if (m->level_hot[level] != row) app->view_dirty = 1;
        m->level_hot[level] = row;
        menu_open_sub(app, level, row);
        return;
    }
}
