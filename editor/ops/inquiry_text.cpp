// Inquiry results: the kept AREA or SECTIONPROPS measurement, its report in the log or as TEXT
// lines in the drawing, and the section's axes as LINEs with labels.
#include <cstdio>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/module_host.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "output/section_properties.h"

namespace {

// Keeps one section measurement in the document and turns it into log lines, TEXT entities or axis
// lines. The report is not stored: it is formatted again from the kept section whenever it is
// needed, then split line by line. A measurement must be kept before its text is inserted. The
// axis labels use the coordinate system saved with the measurement, while the report text follows
// the one current at insertion.
constexpr size_t kReportSize = 1536;

// Calls fn(line) for each line of the text; a final line feed adds no empty line.
template <class Fn> void for_each_line(const char *text, Fn fn)
{
    char line[kEntityTextSize];
    const char *p = text;
    while (*p) {
        const char *end = strchr(p, '\n');
        size_t n = end ? (size_t)(end - p) : strlen(p);
        // A line too long for a text entity is cut to fit with its terminator, but p still moves
        // past the whole line. Blank lines inside the text are passed on as empty strings.
        size_t keep = n < sizeof line - 1 ? n : sizeof line - 1;
        memcpy(line, p, keep);
        line[keep] = 0;
        fn(line);
        if (!end) break;
        p = end + 1;
    }
}

}  // namespace

void inquiry_keep_result(Document *doc, const SectionProperties *section)
{
    // Saved now because the user may change the UCS before the axes are drawn.
    doc->inquiry_ucs[0] = doc->ucs_origin;
    doc->inquiry_ucs[1] = doc->ucs_x_axis;
    doc->inquiry_ucs[2] = doc->ucs_y_axis;
    doc->inquiry_section = *section;
    doc->inquiry_result_pending = 1;
    doc->command_step = 2;
    char report[kReportSize];
    section_report_text(section, doc->inquiry_is_sectionprops != 0, report, sizeof report);
    // The line goes through "%s", so a percent sign in the report is not read as a format.
    for_each_line(report, [doc](const char *line) { log_printf(doc, "%s", line); });
    str_copy_bounded(doc->prompt, sizeof doc->prompt, "[Text] to insert results or Enter to finish:");
}

void inquiry_insert_text(Document *doc)
{
    char report[kReportSize];
    section_report_text(&doc->inquiry_section, doc->inquiry_is_sectionprops != 0, report, sizeof report);
    // One snapshot before the loop lets a single undo remove the whole report.
    undo_record(&doc->undo, &doc->drawing);
    const double h = doc->inquiry_height;
    const Vec3 x = doc->ucs_x_axis, y = doc->ucs_y_axis, z = vec3_cross(x, y);
    Vec3 at = doc->step_points[0];
    for_each_line(report, [&](const char *line) {
        EntityRecord t = entity_init(ENTITY_TEXT, doc->drawing.current_layer);
        t.p0 = at;
        t.p1 = x;
        t.p2 = y;
        t.normal = z;
        t.text_height = h;
        entity_set_text(&t, line);
        command_add_entity(doc, false, t);
        // Each line sits 1.5 text heights below the last along the UCS y axis: with height 2 the
        // offsets are 0, -3 and -6.
        at = vec3_sub(at, vec3_scale(1.5 * h, y));
    });
    log_printf(doc, "Inserted inquiry report with text height %.8g.", h);
    command_end(doc);
}

bool section_axes_draw(Document *doc)
{
    SectionAxis axes[4];
    int count = section_axes(doc, axes);
    // Leaves before the snapshot, so a section without axes adds no undo step.
    if (count == 0) return false;
    Drawing *d = &doc->drawing;
    undo_record(&doc->undo, d);
    // The order must match the axes array: the centroid pair first, then the principal pair, which
    // is present only when count is 4.
    static const char *const labels[4] = {"x", "y", "1 (max)", "2 (min)"};
    const Vec3 ux = doc->inquiry_ucs[1], uy = doc->inquiry_ucs[2];
    const char *style = d->current_text_style >= 0 && d->current_text_style < d->text_style_count
                            ? d->text_styles[d->current_text_style].name
                            : "";
    for (int i = 0; i < count; ++i) {
        const int32_t colour = i < 2 ? 1 : 3;
        EntityRecord line = entity_init(ENTITY_LINE, d->current_layer);
        line.colour = colour;
        line.p0 = axes[i].start;
        line.p1 = axes[i].end;
        entity_list_append_new(&d->entities, line);
        EntityRecord label = entity_init(ENTITY_TEXT, d->current_layer);
        label.colour = colour;
        label.p0 = axes[i].end;
        label.p1 = ux;
        label.p2 = uy;
        label.normal = vec3_cross(ux, uy);
        // The label scales with its axis: a 200 unit axis gets text 5 high.
        label.text_height = 0.025 * vec3_distance(axes[i].start, axes[i].end);
        entity_set_style(&label, style);
        entity_set_text(&label, labels[i]);
        entity_list_append_new(&d->entities, label);
    }
    edit_commit(doc);
    log_printf(doc, "Drew centroid axes x/y%s.",
               count == 4 ? " and principal axes 1 (maximum)/2 (minimum)" : " (principal axes coincide)");
    return true;
}
