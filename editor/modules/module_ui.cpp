// The module user interface outside forms: whether a document has an interactive interface,
// progress boxes, module menus, overlays, the picks and base point forms give the view, and
// opening saved reports in a browser.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "model/geometry.h"
#include "model/memory.h"
#include "model/render_sink.h"
#include "modules/form_animation.h"
#include "modules/api_entity.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_forms.h"
#include "modules/service_tables.h"
#include "modules/value.h"
#include "ui/ui_draw.h"
#include "ui/widgets.h"
#include "view/render_walk.h"

namespace {

// Holds the progress boxes, module menus and overlays that modules put up, each kind in its own
// linked list, and hands them to the drawing code. Modules come in through the two tables at the
// end, whose functions here check the calling thread first. A progress update opens a job that
// stays pending until the box is drawn, so a module that waits for it moves at the pace of the
// screen. Boxes and overlays belong to an operation and leave with ui_release_operation, menus
// belong to a module and leave with module_menus_remove_module, and ui_shutdown empties all three
// lists.
constexpr uint64_t kMaxOverlayItems = 1024;
constexpr int32_t kMaxModuleMenus = 4;
constexpr int32_t kMenuLevelItems = 128;
constexpr int32_t kMenuTotalItems = 256;
// The top level has depth 0 and a submenu is refused under an item at depth 3, so a menu has at
// most four levels.
constexpr int32_t kMenuMaxDepth = 3;
// Counted in bytes; the caption buffers hold 64, so a cut text and its closing zero fit.
constexpr size_t kProgressCut = 55;
constexpr size_t kReportUrlSize = 6272;

UiAvailableTest g_test;
void *g_test_user;
ProgressItem *g_progress;
// Counts up from 1. If it ever wrapped to 0 it would stay there and api_progress_begin would
// refuse new boxes, so no id is given twice.
uint64_t g_next_progress = 1;
ModuleMenuRecord *g_menus;
// Each menu level takes the next number, even in a registration that fails later, so the numbers
// in use can have gaps.
int32_t g_next_menu_id = 10000;

// The entities one operation shows over a document. The record owns its list, and api_overlay_set
// keeps one record at most for an operation.
struct OverlayRecord {
    OverlayRecord *next;
    uint64_t operation_id, document_id;
    EntityList entities;
};
OverlayRecord *g_overlays;

// An id that is not in the registry is passed over, so boxes and overlays can still be freed once
// their document is gone from it.
void redraw(uint64_t document_id)
{
    if (DocumentRegistryRecord *r = registry_find_id(document_id)) r->redraw_requested = 1;
}

// ---- Availability ----

int32_t api_ui_available(uint64_t document_id, int *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    // A document that cannot be resolved is an error here, while one without an interface gives
    // KV_OK and the answer 0.
    if ((st = api_document(document_id, nullptr)) != KV_OK) return st;
    *out = ui_available_for(document_id) ? 1 : 0;
    return KV_OK;
}

// ---- Progress boxes ----

bool text_arg(const char *text, uint64_t length, uint64_t limit)
{
    // A null text is accepted only with length 0. Zero bytes inside are refused because the stored
    // copy is later read up to its first zero.
    return length <= limit && (text || !length) && (!length || !std::memchr(text, 0, length));
}

// The box of the operation: 0, 100 when it belongs to another, 105 when there is none.
int32_t progress_find(uint64_t operation_id, uint64_t progress_id, ProgressItem **out)
{
    OperationContext ctx;
    int32_t st = operation_context_internal(operation_id, &ctx);
    if (st != KV_OK) return st;
    for (ProgressItem *p = g_progress; p; p = p->next)
        if (p->progress_id == progress_id) {
            // Knowing a box's id is not enough: operation, module and document must all be those
            // it was begun with.
            if (p->operation_id != operation_id || p->module_id != ctx.module_id || p->document_id != ctx.document_id)
                return KV_E_INVALID_ARGUMENT;
            *out = p;
            return KV_OK;
        }
    return KV_E_NOT_FOUND;
}

// Takes a box that is already out of the list. A job still waiting for a frame is completed as
// cancelled, since no later drawing of this box can complete it.
void progress_free(ProgressItem *p)
{
    if (p->pending_job) {
        Value null_value{};
        uint64_t job = p->pending_job;
        // Cleared before job_complete, so the box no longer names a job that is being finished.
        p->pending_job = 0;
        job_complete(job, KV_CANCELLED, &null_value);
    }
    redraw(p->document_id);
    std::free(p);
}

void progress_unlink(ProgressItem *p)
{
    for (ProgressItem **link = &g_progress; *link; link = &(*link)->next)
        if (*link == p) {
            *link = p->next;
            // Stops at once: after the unlink *link may be null, and the loop's step would read
            // through it.
            return;
        }
}

int32_t api_progress_begin(uint64_t operation_id, const char *title, uint64_t title_length, const char *text,
                           uint64_t text_length, uint32_t cancellable, uint64_t *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out || !text_arg(title, title_length, 255) || !text_arg(text, text_length, 511) || cancellable > 1)
        return KV_E_INVALID_ARGUMENT;
    OperationContext ctx;
    if ((st = operation_context_internal(operation_id, &ctx)) != KV_OK) return st;
    if (!ctx.interactive) return KV_E_UI_UNAVAILABLE;
    Document *doc = nullptr;
    if ((st = api_document(ctx.document_id, &doc)) != KV_OK) return st;
    // The refusals run from the transaction to an open form to an existing box, and nothing is
    // allocated until all have passed.
    if (transaction_is_open(doc)) return KV_E_TRANSACTION;
    if (module_form_of_document(doc)) return KV_E_BUSY;
    if (!ui_available_for(ctx.document_id)) return KV_E_UI_UNAVAILABLE;
    // A document has one box at a time, whichever operation asks; progress_of_document relies on
    // this when it returns the first match.
    if (progress_of_document(doc) || g_next_progress == 0) return KV_E_BUSY;
    // The zeros from calloc end the title and text copied below, start the fraction at 0 and mean
    // that no job is pending and no cancel is asked.
    ProgressItem *p = static_cast<ProgressItem *>(std::calloc(1, sizeof(ProgressItem)));
    if (!p) return KV_E_OUT_OF_MEMORY;
    p->progress_id = g_next_progress++;
    p->operation_id = operation_id;
    p->document_id = ctx.document_id;
    p->module_id = ctx.module_id;
    if (title_length) std::memcpy(p->title, title, title_length);
    if (text_length) std::memcpy(p->text, text, text_length);
    p->cancellable = uint8_t(cancellable);
    p->next = g_progress;
    g_progress = p;
    *out = p->progress_id;
    redraw(p->document_id);
    return KV_OK;
}

int32_t api_progress_update(uint64_t operation_id, uint64_t progress_id, const char *text, uint64_t text_length,
                            uint64_t *out_job_id, double fraction)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!text_arg(text, text_length, 511) || !std::isfinite(fraction) || fraction < 0 || fraction > 1 || !out_job_id)
        return KV_E_INVALID_ARGUMENT;
    ProgressItem *p = nullptr;
    if ((st = progress_find(operation_id, progress_id, &p)) != KV_OK) return st;
    // The last update has not been drawn yet. The module must wait for that job before it sends
    // the next one.
    if (p->pending_job) return KV_E_BUSY;
    uint64_t job = 0;
    // Made before the box is touched, so if no job can be created the old text and fraction stay
    // on show.
    if ((st = job_create(operation_id, &job, true)) != KV_OK) return st;
    p->fraction = fraction;
    // Without this, a shorter text would keep the tail of the longer one before it.
    std::memset(p->text, 0, sizeof p->text);
    if (text_length) std::memcpy(p->text, text, text_length);
    p->pending_job = job;
    *out_job_id = job;
    redraw(p->document_id);
    return KV_OK;
}

// Cancelling is only a flag that the module polls. The box stays until the module calls
// api_progress_end or its operation is released.
int32_t api_progress_cancel_requested(uint64_t operation_id, uint64_t progress_id, int *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    ProgressItem *p = nullptr;
    if ((st = progress_find(operation_id, progress_id, &p)) != KV_OK) return st;
    *out = p->cancel_requested;
    return KV_OK;
}

int32_t api_progress_end(uint64_t operation_id, uint64_t progress_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    ProgressItem *p = nullptr;
    if ((st = progress_find(operation_id, progress_id, &p)) != KV_OK) return st;
    // Unlinked first, because progress_free does not touch the list and would leave a dangling
    // entry in it.
    progress_unlink(p);
    progress_free(p);
    return KV_OK;
}

// The first bytes of a text within a limit, cut before a character that would not fit whole.
void cut_whole(char *out, size_t size, const char *text, size_t limit)
{
    size_t n = std::strlen(text);
    // With limit 55 and a two-byte character at bytes 54 and 55, text[55] is a continuation byte,
    // so n steps back to 54 and the character is left out whole.
    if (n > limit) {
        n = limit;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

// ---- Menus ----

bool menu_text(const Value *v, size_t lo, size_t hi)
{
    // Lengths are in bytes and both bounds are included. Line breaks are refused because a label
    // or title is a single line, and zero bytes because the text is used as a C string.
    return v && v->kind == VALUE_STRING && v->u.string.length >= lo && v->u.string.length <= hi &&
           !std::memchr(v->u.string.data, 0, v->u.string.length) &&
           !std::memchr(v->u.string.data, '\r', v->u.string.length) &&
           !std::memchr(v->u.string.data, '\n', v->u.string.length);
}

// Accepts 1 to 63 ASCII letters, digits, '-' and '_'. Both registering and removing use it, so
// they agree on which ids can exist.
bool menu_id_valid(const char *id, uint64_t length)
{
    if (!id || length < 1 || length > 63) return false;
    for (uint64_t i = 0; i < length; ++i) {
        char c = id[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    }
    return true;
}

// Siblings are freed in the loop and only children by recursion, so the recursion goes no deeper
// than the menu. Labels and commands are not freed here: they belong to the registration copy.
void node_free(ModuleMenuNode *n)
{
    while (n) {
        ModuleMenuNode *next = n->sibling;
        node_free(n->child);
        std::free(n->items);
        std::free(n);
        n = next;
    }
}

void menu_free(ModuleMenuRecord *m)
{
    node_free(m->root);
    value_free(&m->registration);
    std::free(m);
}

// One level of items; the texts point into the registration copy (NUL-terminated by the copy).
int32_t parse_level(const Value *items, const char *title, int32_t depth, int32_t *total, ModuleMenuNode **out)
{
    // An empty level is refused, so a submenu has at least one item.
    if (!items || items->kind != VALUE_ARRAY || items->u.array.count < 1 ||
        items->u.array.count > uint64_t(kMenuLevelItems))
        return KV_E_INVALID_ARGUMENT;
    ModuleMenuNode *node = static_cast<ModuleMenuNode *>(std::calloc(1, sizeof(ModuleMenuNode)));
    if (!node) return KV_E_OUT_OF_MEMORY;
    node->id = g_next_menu_id++;
    if (g_next_menu_id < 10000) g_next_menu_id = 10000;
    node->title = title;
    node->items = static_cast<ModuleMenuItem *>(std::calloc(items->u.array.count, sizeof(ModuleMenuItem)));
    if (!node->items) {
        std::free(node);
        return KV_E_OUT_OF_MEMORY;
    }
    *out = node;
    // The node is already in *out at this point. When an item below is refused, the caller can
    // therefore reach the half-built level and menu_free releases it.
    ModuleMenuNode **last_child = &node->child;
    for (uint64_t i = 0; i < items->u.array.count; ++i) {
        const Value *item = &items->u.array.items[i];
        ModuleMenuItem *mi = &node->items[node->item_count++];
        // The total runs through all levels of the menu and includes separators, so nested levels
        // cannot together pass 256 items.
        if (++*total > kMenuTotalItems || item->kind != VALUE_MAP) return KV_E_INVALID_ARGUMENT;
        const Value *separator = form_key(item, "separator");
        if (separator) {
            // A separator must be the value true and the only key of its map; false is an error,
            // not a plain item.
            if (separator->kind != VALUE_BOOL || !separator->u.boolean || item->u.map.count != 1)
                return KV_E_INVALID_ARGUMENT;
            mi->separator = 1;
            continue;
        }
        const Value *label = form_key(item, "label"), *command = form_key(item, "command");
        const Value *sub = form_key(item, "items");
        // An item has either a command or a submenu: the comparison is true, and the item refused,
        // when both are missing or both are present.
        if (!menu_text(label, 1, 96) || (command == nullptr) == (sub == nullptr)) return KV_E_INVALID_ARGUMENT;
        mi->label = label->u.string.data;
        if (command) {
            if (!menu_text(command, 1, 512)) return KV_E_INVALID_ARGUMENT;
            mi->command = command->u.string.data;
            continue;
        }
        if (depth >= kMenuMaxDepth) return KV_E_INVALID_ARGUMENT;
        ModuleMenuNode *child = nullptr;
        int32_t st = parse_level(sub, mi->label, depth + 1, total, &child);
        // The child is linked before its status is looked at, because a level that failed halfway
        // must still be freed with the tree.
        if (child) {
            *last_child = child;
            last_child = &child->sibling;
        }
        if (st != KV_OK) return st;
        // The item keeps the number of its submenu, not a pointer; module_menu_find_item turns the
        // number back into the level.
        mi->submenu = child->id;
    }
    return KV_OK;
}

int32_t api_menu_register(uint64_t module_id, const Value *menu)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!menu || menu->kind != VALUE_MAP) return KV_E_INVALID_ARGUMENT;
    ModuleRecord *owner = module_find(module_id);  // a module may add menus while it loads
    if (!owner || owner->unloading) return KV_E_NOT_FOUND;
    ModuleMenuRecord *m = static_cast<ModuleMenuRecord *>(std::calloc(1, sizeof(ModuleMenuRecord)));
    if (!m) return KV_E_OUT_OF_MEMORY;
    m->module_id = module_id;
    if ((st = value_copy(&m->registration, menu)) != KV_OK) {
        std::free(m);
        return st;
    }
    // Read from the copy, not from the caller's value, because the parsed items keep pointers into
    // these texts for as long as the menu lives.
    const Value *id = form_key(&m->registration, "id"), *title = form_key(&m->registration, "title");
    const Value *items = form_key(&m->registration, "items");
    if (!id || id->kind != VALUE_STRING || !menu_id_valid(id->u.string.data, id->u.string.length) ||
        !menu_text(title, 1, 24))
        st = KV_E_INVALID_ARGUMENT;
    int32_t total = 0;
    if (st == KV_OK) {
        std::memcpy(m->menu_id, id->u.string.data, id->u.string.length);
        std::memcpy(m->title, title->u.string.data, title->u.string.length);
        st = parse_level(items, m->title, 0, &total, &m->root);
    }
    if (st != KV_OK) {
        menu_free(m);
        return st;
    }
    // A menu with the same module and id is replaced in place. It keeps its position and is not
    // counted again, so replacing works even when four menus exist.
    ModuleMenuRecord **link = &g_menus;
    int32_t count = 0;
    for (; *link; link = &(*link)->next, ++count)
        if ((*link)->module_id == module_id && !std::strcmp((*link)->menu_id, m->menu_id)) {
            ModuleMenuRecord *old = *link;
            m->next = old->next;
            *link = m;
            menu_free(old);
            return KV_OK;
        }
    // The limit is shared by all modules. The walk has reached the end here, so count is the full
    // number of menus.
    if (count >= kMaxModuleMenus) {
        menu_free(m);
        return KV_E_BUSY;
    }
    *link = m;
    return KV_OK;
}

int32_t api_menu_remove(uint64_t module_id, const char *menu_id, uint64_t length)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!menu_id_valid(menu_id, length)) return KV_E_INVALID_ARGUMENT;
    if (module_listing_by_id(module_id, nullptr) != KV_OK) return KV_E_NOT_FOUND;
    for (ModuleMenuRecord **link = &g_menus; *link; link = &(*link)->next) {
        ModuleMenuRecord *m = *link;
        // The caller's id comes with a length and need not end in a zero, so the lengths are
        // compared before the bytes.
        if (m->module_id == module_id && std::strlen(m->menu_id) == length && !std::memcmp(m->menu_id, menu_id, length)) {
            *link = m->next;
            menu_free(m);
            return KV_OK;
        }
    }
    return KV_E_NOT_FOUND;
}

// Looks through a level, its submenus and then its siblings. The number names a whole level, not
// one item in it.
const ModuleMenuNode *node_find(const ModuleMenuNode *n, int32_t id)
{
    for (; n; n = n->sibling) {
        if (n->id == id) return n;
        if (const ModuleMenuNode *c = node_find(n->child, id)) return c;
    }
    return nullptr;
}

// ---- Overlays ----

void overlay_free(OverlayRecord *o)
{
    redraw(o->document_id);
    entity_list_free(&o->entities);
    std::free(o);
}

int32_t api_overlay_clear(uint64_t operation_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    for (OverlayRecord **link = &g_overlays; *link; link = &(*link)->next)
        if ((*link)->operation_id == operation_id) {
            OverlayRecord *o = *link;
            *link = o->next;
            overlay_free(o);
            // Needed as well as enough: there is one overlay for an operation, and *link may now
            // be null. Having none to clear still gives KV_OK.
            break;
        }
    return KV_OK;
}

int32_t api_overlay_set(uint64_t operation_id, const ApiEntity *items, uint64_t count)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (count > kMaxOverlayItems || (!items && count)) return KV_E_INVALID_ARGUMENT;
    OperationContext ctx;
    if ((st = operation_context_internal(operation_id, &ctx)) != KV_OK) return st;
    Document *doc = nullptr;
    if ((st = api_document(ctx.document_id, &doc)) != KV_OK) return st;
    if (!ui_available_for(ctx.document_id)) return KV_E_UI_UNAVAILABLE;
    if (transaction_is_open(doc)) return KV_E_TRANSACTION;
    OverlayRecord *o = static_cast<OverlayRecord *>(std::calloc(1, sizeof(OverlayRecord)));
    if (!o) return KV_E_OUT_OF_MEMORY;
    o->operation_id = operation_id;
    o->document_id = ctx.document_id;
    for (uint64_t i = 0; i < count; ++i) {
        EntityRecord e;
        // The new overlay is built in full before the old one is cleared, so one bad entity leaves
        // the overlay on screen as it was.
        if ((st = api_entity_to_record(&doc->drawing, &items[i], nullptr, &e)) != KV_OK) {
            entity_list_free(&o->entities);
            std::free(o);
            return st;
        }
        // Overlay entities share one colour and are never drawn as selected, whatever the module
        // sent.
        e.colour = 4;
        e.selected = 0;
        entity_list_append_new(&o->entities, e);
    }
    api_overlay_clear(operation_id);
    o->next = g_overlays;
    g_overlays = o;
    redraw(o->document_id);
    return KV_OK;
}

bool dummy_video()
{
    // Before video is started there is no current driver to ask, so the environment variable
    // decides.
    const char *d = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    return d && !std::strcmp(d, "dummy");
}

Document *active_document(Application *app)
{
    return app ? &app->active_document : nullptr;
}

}  // namespace

void ui_available_set_callback(UiAvailableTest test, void *user)
{
    g_test = test;
    g_test_user = user;
}

// Without a registered test the answer is false, as before ui_available_set_callback and after
// ui_shutdown.
bool ui_available_for(uint64_t document_id)
{
    Document *doc = nullptr;
    return g_test && api_document(document_id, &doc) == KV_OK && g_test(g_test_user, doc);
}

ProgressItem *progress_of_document(const Document *doc)
{
    // An id of 0 stands for a document that is not registered, and such a document has no box.
    uint64_t id = registry_document_id(doc);
    for (ProgressItem *p = g_progress; p && id; p = p->next)
        if (p->document_id == id) return p;
    return nullptr;
}

void progress_request_cancel(ProgressItem *item)
{
    if (!item || !item->cancellable || item->cancel_requested) return;
    item->cancel_requested = 1;
    redraw(item->document_id);
}

void progress_frame_drawn(ProgressItem *item)
{
    if (!item || !item->pending_job) return;
    uint64_t job = item->pending_job;
    // Cleared before the job completes. If completing it led to another update, that update would
    // not be refused as busy and its new job would not be wiped.
    item->pending_job = 0;
    Value null_value{};
    job_complete(job, KV_OK, &null_value);
}

void progress_box_captions(const ProgressItem *item, char title[64], char text[64])
{
    // The title falls back to a fixed word when the module gave none; an empty text stays empty.
    cut_whole(title, 64, item->title[0] ? item->title : "Progresso", kProgressCut);
    cut_whole(text, 64, item->text, kProgressCut);
}

namespace {

// The box's place in a window of that size: left, top, width, inner and bar widths.
void progress_geometry(int32_t W, int32_t H, int32_t *x, int32_t *y, int32_t *w, int32_t *inner, int32_t *bar)
{
    int32_t L = W - 48;
    // The inner width is the box width less 32 and the bar 4 less again. A window 600 wide gives x
    // 60, w 480, inner 448, bar 444; one 400 wide gives 24, 352, 320, 316.
    if (L > 480) *x = (W - 480) / 2, *w = 480, *inner = 448, *bar = 444;
    else if (L > 259) *x = 24, *w = L, *inner = W - 80, *bar = W - 84;
    else *x = 8, *w = W - 16, *inner = W - 48, *bar = W - 52;
    *y = (H - 148) / 2;
}

}  // namespace

bool progress_cancel_hit(const ProgressItem *item, int32_t W, int32_t H, int32_t px, int32_t py)
{
    if (!item || !item->cancellable) return false;
    int32_t x, y, w, inner, bar;
    progress_geometry(W, H, &x, &y, &w, &inner, &bar);
    // These offsets and the width of 96 must match the button in progress_box_draw, or clicks
    // would miss what is shown.
    int32_t bx = x + w - 112, by = y + 108;
    return px >= bx && px < bx + 96 && py >= by && py < by + 30;
}

void progress_box_draw(Application *app, ProgressItem *item, int32_t W, int32_t H)
{
    if (!item) return;
    int32_t x, y, w, inner, bar;
    progress_geometry(W, H, &x, &y, &w, &inner, &bar);
    char title[64], text[64], percent[16];
    progress_box_captions(item, title, text);
    ui_dialog_frame(app, x, y, w, 148, title);
    ui_text(app, x + 16, y + 50, text, 0);
    // The length returned by snprintf places the figure against the right edge of the inner area:
    // a fraction of 0.5 gives "50%", three glyphs wide.
    int32_t shown = std::snprintf(percent, sizeof percent, "%d%%", int(std::lround(item->fraction * 100)));
    ui_text(app, x + 16 + inner - shown * kUiGlyphWidth, y + 61, percent, 0);
    ui_panel(app, x + 16, y + 82, inner, 18, false);
    // For a bar of 444 and a fraction of 0.25 this gives 111 pixels; at 0 no fill is drawn.
    int32_t fill = int32_t(std::lround(bar * item->fraction));
    ui_rect_fill(app, x + 18, y + 84, bar, 14, 7);
    if (fill > 0) ui_rect_fill(app, x + 18, y + 84, fill, 14, 0x14A9BDB);
    if (item->cancellable) ui_button(app, x + w - 112, y + 108, 96, item->cancel_requested ? "Cancelando" : "Cancelar");
    // Comes last, so the update's job completes only after the new text and fraction have been
    // drawn.
    progress_frame_drawn(item);
}

int32_t module_menu_count()
{
    int32_t n = 0;
    for (ModuleMenuRecord *m = g_menus; m; m = m->next) ++n;
    return n;
}

const ModuleMenuRecord *module_menu_at(int32_t index)
{
    // For index 2 the loop steps twice and leaves index at -1, which marks the menu as reached.
    // Past the end of the list the result is null.
    ModuleMenuRecord *m = g_menus;
    while (m && index-- > 0) m = m->next;
    return index < 0 ? m : nullptr;
}

const ModuleMenuNode *module_menu_find_item(int32_t numeric_id)
{
    for (ModuleMenuRecord *m = g_menus; m; m = m->next)
        if (const ModuleMenuNode *n = node_find(m->root, numeric_id)) return n;
    return nullptr;
}

void module_menus_remove_module(uint64_t module_id)
{
    ModuleMenuRecord **link = &g_menus;
    while (*link) {
        ModuleMenuRecord *m = *link;
        if (m->module_id == module_id) {
            *link = m->next;
            menu_free(m);
        } else {
            // Moves on only when nothing was removed; after a removal *link is already the next
            // menu, which may belong to the same module.
            link = &m->next;
        }
    }
}

void form_draw_picks(const Document *doc, RenderSink *sink)
{
    uint64_t id = registry_document_id(doc);
    if (!id || !sink) return;
    Xform identity;
    xform_identity(&identity);
    const FormInstance *f = module_form_of_document(doc);
    // Picked references are matched to the drawing by handle, so one whose entity no longer exists
    // draws nothing.
    if (f && f->pick_selection.kind == VALUE_ENTITY_REF_LIST) {
        const EntityRef *refs = static_cast<const EntityRef *>(f->pick_selection.u.refs.items);
        const EntityList &list = doc->drawing.entities;
        for (uint64_t i = 0; i < list.count; ++i)
            for (uint64_t k = 0; k < f->pick_selection.u.refs.count; ++k)
                if (refs[k].handle == list.items[i].handle) {
                    // Recoloured in a copy, so the drawing's own entity keeps its colour and
                    // selection.
                    EntityRecord copy = list.items[i];
                    copy.colour = 4;
                    copy.selected = 0;
                    render_entity(&doc->drawing, &copy, sink, identity);
                    // A handle listed twice among the picks is still drawn once.
                    break;
                }
    }
    for (OverlayRecord *o = g_overlays; o; o = o->next)
        if (o->document_id == id)
            for (uint64_t i = 0; i < o->entities.count; ++i)
                render_entity(&doc->drawing, &o->entities.items[i], sink, identity);
}

bool form_base_point(const Document *doc, double out[3])
{
    const FormInstance *f = module_form_of_document(doc);
    if (!f || f->pick_state == 0) return false;
    // A positive pick state is the field number plus one, so 3 means field 2; a negative state
    // uses field 0.
    int32_t field = f->pick_state > 0 ? f->pick_state - 1 : 0;
    const Value *base = field < f->field_count ? form_key(f->slots[field].definition, "base") : nullptr;
    // The field's own base point comes first, then the form's. A value that is not a point counts
    // as missing.
    if (!base || base->kind != VALUE_POINT) base = form_key(&f->definition, "base");
    if (!base || base->kind != VALUE_POINT) return false;
    std::memcpy(out, base->u.numbers, 3 * sizeof(double));
    return true;
}

void report_open_browser(Application *app, const char *path)
{
    // Yields an absolute path in memory that is freed below, and null when the file does not
    // exist, in which case nothing is opened.
    char *resolved = path ? ::realpath(path, nullptr) : nullptr;
    if (!resolved) return;
    char url[kReportUrlSize];
    size_t n = size_t(std::snprintf(url, sizeof url, "%s", resolved[0] == '/' ? "file://" : "file:///"));
    bool fits = true;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(resolved); *p && fits; ++p) {
        unsigned char c = *p == '\\' ? '/' : *p;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-./:_~", c);
        // Leaves room for a three-character escape and the closing zero. A path that would not fit
        // is given up rather than opened cut short.
        if (n + 4 > sizeof url) fits = false;
        else if (plain) url[n++] = char(c);
        else n += size_t(std::snprintf(url + n, sizeof url - n, "%%%02X", c));
    }
    url[n] = 0;
    std::free(resolved);
    if (!fits) return;
    Document *doc = active_document(app);
    // With the dummy video driver the address goes to the document's log and no browser is
    // started.
    if (dummy_video()) {
        if (doc) log_printf(doc, "Report URL: %s", url);
    } else if (SDL_OpenURL(url) != 0 && doc) {
        log_printf(doc, "Report saved; no browser could open it: %s", SDL_GetError());
    }
}

// Menus are left alone because they belong to modules. Boxes go through progress_free, so an
// update still waiting for a frame ends as cancelled.
void ui_release_operation(uint64_t id)
{
    forms_release_operation(id);
    ProgressItem **link = &g_progress;
    while (*link) {
        ProgressItem *p = *link;
        if (p->operation_id == id) {
            *link = p->next;
            progress_free(p);
        } else {
            link = &p->next;
        }
    }
    OverlayRecord **o = &g_overlays;
    while (*o) {
        OverlayRecord *r = *o;
        if (r->operation_id == id) {
            *o = r->next;
            overlay_free(r);
        } else {
            o = &r->next;
        }
    }
}

void ui_shutdown()
{
    animation_buffers_release();
    forms_free_all();
    while (g_progress) {
        ProgressItem *p = g_progress;
        g_progress = p->next;
        // At shutdown a waiting job is dropped without being completed, and records are freed
        // directly without asking for redraws.
        p->pending_job = 0;
        std::free(p);
    }
    while (g_overlays) {
        OverlayRecord *o = g_overlays;
        g_overlays = o->next;
        entity_list_free(&o->entities);
        std::free(o);
    }
    while (g_menus) {
        ModuleMenuRecord *m = g_menus;
        g_menus = m->next;
        menu_free(m);
    }
    g_test = nullptr;
    g_test_user = nullptr;
}

// The size is 16 bytes of header plus 8 for each of the ten entries, 96 in all. An added entry
// must change the 10 as well, and the order of entries is what modules rely on.
const UiApi kUiApi = {ApiHeader{16 + 8 * 10, KV_ABI_MAJOR, KV_ABI_MINOR, 0},
                      api_ui_available,
                      form_show,
                      form_state,
                      form_set_field,
                      api_progress_begin,
                      api_progress_update,
                      api_progress_cancel_requested,
                      api_progress_end,
                      api_menu_register,
                      api_menu_remove};

const OverlayApi kOverlayApi = {ApiHeader{16 + 8 * 2, KV_ABI_MAJOR, KV_ABI_MINOR, 0}, api_overlay_set,
                                api_overlay_clear};
