// Stand-in for viewport drawing until layouts are built: a viewport draws nothing.
#include "output/viewport.h"

void viewport_draw(const Drawing *, const EntityRecord *, RenderSink *, int32_t, uint8_t, uint64_t, Xform)
{
}


// The paper-space commands are not built yet: their words are reported as not available.
#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "output/paper_commands.h"

bool paper_command_dispatch(Document *doc, const char *word, const char *)
{
    static const char *const words[] = {"MSPACE", "PSPACE", "VPSCALE", "EXPORTPDF", "PLOTSTYLE",
                                        "PAGESETUP", "MVIEW", "VPORTS", "LAYOUT"};
    for (const char *w : words)
        if (strcmp(w, word) == 0) {
            log_printf_level(doc, 100, "%s is not available.", word);
            return true;
        }
    return false;
}

bool layout_name_input(Document *, const char *) { return false; }

bool mview_option_input(Document *, const char *) { return false; }

bool export_stl_svg(const char *path, const Drawing *, int, char *msg, size_t msg_size)
{
    snprintf(msg, msg_size, "Exporting %s is not available.", path);
    return false;
}

// Stand-in until layouts are built: no viewport is being edited.
const EntityRecord *layout_active_viewport(const Document *)
{
    return nullptr;
}

// STL and SVG import is not built yet either.
#include "output/exchange.h"

bool import_stl_svg(const char *path, Drawing *, char *msg, size_t msg_size)
{
    if (msg && msg_size) snprintf(msg, msg_size, "Importing %s is not available.", path);
    return false;
}

// Model space cannot be entered through a viewport yet, so there is no viewport view to store.
void viewport_view_store(Document *) {}

// Stand-ins until layout viewports are built: each reports "not available".
bool mspace_enter(Document *doc, int64_t)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "MSPACE is not available.");
    return false;
}

bool viewport_create(Document *doc, Vec3, Vec3)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "MVIEW is not available.");
    return false;
}

bool viewport_apply_option(Document *doc, int64_t)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "MVIEW is not available.");
    return false;
}

// Until viewports keep their own views, undo and redo step the drawing and leave the view
// alone; XP zoom factors are not taken.
#include "model/undo.h"
#include "output/viewport_undo.h"

bool undo_redo_keep_viewport(Document *doc, int redo)
{
    return (redo ? redo_step(&doc->undo, &doc->drawing) : undo_step(&doc->undo, &doc->drawing)) != 0;
}

bool zoom_xp(Document *, const char *) { return false; }
