// Zoom to extents: the drawing's box in the document's view, centred with a 40-pixel border.
#include "model/views.h"

#include <cmath>

#include "app/document.h"
#include "view/extents.h"

void view_zoom_extents(Document *doc)
{
    Box2 box = drawing_extents_view(&doc->drawing, false, doc->view_code);
    if (!box.has_point) {
        doc->view_scale = 5;
        doc->pan_x = 70;
        doc->pan_y = 70;
        return;
    }
    double du = std::fmax(box.xmax - box.xmin, 1), dv = std::fmax(box.ymax - box.ymin, 1);
    double scale = std::fmin((doc->view_width - 80) / du, (doc->view_height - 80) / dv);
    if (!(scale >= 1e-8))
        scale = 1e-8;
    if (scale > 1e8)
        scale = 1e8;
    doc->view_scale = scale;
    doc->pan_x = (doc->view_width - du * scale) / 2 - box.xmin * scale;
    doc->pan_y = (doc->view_height - dv * scale) / 2 - box.ymin * scale;
}
