// Stand-in for the preview stroke callback until the file dialog's preview callbacks are built.
#include "ui/ui_draw.h"

#include "app/document.h"
#include "app/message_log.h"
#include "ui/shell.h"
#include "view/canvas.h"
#include "view/preview_sinks.h"

// Until the shell's preview lines exist, text strokes are placed by the text's insertion and
// rotation and the target's text transform, without dashes or batching.
void preview_line_3d(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    PreviewTarget *t = (PreviewTarget *)user;
    const EntityRecord *e = t->text_entity;
    if (!e) return;
    Xform place = xform_insert_2d(1, 1, e->rotation, e->p0, Vec3{0, 0, 0});
    Xform all = xform_compose(&t->text_xform, &place);
    float x0, y0, x1, y1;
    preview_map_point(t, xform_apply(&all, a), &x0, &y0);
    preview_map_point(t, xform_apply(&all, b), &x1, &y1);
    canvas_set_colour_value(t->application, t->text_colour);
    canvas_line(t->application, x0, y0, x1, y1);
}

// Until the Edit Text dialog exists, a double click on a text says so and acts as a press.
bool textdlg_open(Application *app, int64_t entity)
{
    const EntityList *list = &app->active_document.drawing.entities;
    if (entity < 0 || (uint64_t)entity >= list->count) return false;
    EntityType t = list->items[entity].type;
    if (t == ENTITY_TEXT || t == ENTITY_MTEXT || t == ENTITY_DIMENSION)
        log_printf(&app->active_document, "Edit Text is not available.");
    return false;
}
