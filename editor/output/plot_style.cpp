// Plot style tables: the built-in tables and the .kvplot reader and writer.
#include "output/plot_style.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "model/file_op_guard.h"
#include "model/linetypes.h"
#include "model/memory.h"

// Fills, edits, loads and saves a table of printed colour and width for ACI numbers 1 to 255, in
// storage the caller owns. The reader parses into a scratch table and copies it over the caller's
// only once the whole file has passed. The writer fills a temporary file and renames it over the
// target, so the old file stays in place until the new one is complete. Both sides share one text
// form: a version header, then one row per number.
void plot_style_defaults(PlotStyleTable *table, int32_t monochrome)
{
    memset(table, 0, sizeof *table);
    for (int aci = 1; aci <= 255; ++aci) {
        PlotStyleEntry *row = &table->rows[aci];
        aci_to_rgb(aci, &row->red, &row->green, &row->blue);
        row->width_mm = 0.25;
    }
    table->rows[7].red = table->rows[7].green = table->rows[7].blue = 0;
    if (monochrome) plot_style_monochrome(table);
}

void plot_style_monochrome(PlotStyleTable *table)
{
    for (int aci = 1; aci <= 255; ++aci) {
        if (aci == 8 || aci == 9 || aci >= 250) continue;
        table->rows[aci].red = table->rows[aci].green = table->rows[aci].blue = 0;
    }
}

bool plot_style_read(PlotStyleTable *table, const char *path, char *msg, size_t msg_size)
{
    FILE *f = fopen(path, "r");
    if (!f) {
        if (msg && msg_size) snprintf(msg, msg_size, "Cannot read plot style: %s", strerror(errno));
        return false;
    }
    PlotStyleTable scratch;
    plot_style_defaults(&scratch, 0);
    bool seen[256] = {};
    bool header = false, ok = true;
    int rows = 0, line_number = 0;
    // fgets stores at most 511 characters here, so a longer line comes back without its line feed
    // and is refused below.
    char line[512];
    while (ok && fgets(line, sizeof line, f)) {
        ++line_number;
        const size_t n = strlen(line);
        // A line without its line feed is taken only as the last line of the file.
        if (n == 0 || (line[n - 1] != '\n' && !feof(f))) {
            ok = false;
            break;
        }
        const char *p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p || *p == '\n' || *p == '\r' || *p == '#' || *p == ';') continue;
        char extra;
        if (!header) {
            int version = 0;
            // The trailing %c catches leftovers: "ZELPA_PLOT_STYLE 1" converts one item, while
            // "ZELPA_PLOT_STYLE 1 x" converts two and fails.
            ok = sscanf(p, "ZELPA_PLOT_STYLE %d %c", &version, &extra) == 1 && version == 1;
            header = ok;
            continue;
        }
        int aci, r, g, b;
        double w;
        // The range test on aci must stay ahead of seen[aci], which it keeps inside the array.
        ok = sscanf(p, "%d %d %d %d %lf %c", &aci, &r, &g, &b, &w, &extra) == 5 && aci >= 1 && aci <= 255 &&
             !seen[aci] && r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255 && std::isfinite(w) &&
             w >= 0 && w <= 10;
        if (!ok) break;
        seen[aci] = true;
        scratch.rows[aci] = PlotStyleEntry{(uint8_t)r, (uint8_t)g, (uint8_t)b, w};
        ++rows;
    }
    if (ferror(f)) ok = false;
    fclose(f);
    // Duplicates were refused, so 255 accepted rows mean that each number from 1 to 255 occurred
    // once. An empty file fails on the header flag.
    if (!ok || !header || rows != 255) {
        if (msg && msg_size)
            snprintf(msg, msg_size,
                     "Invalid .kvplot at line %d; require 255 unique ACI rows, RGB 0..255, widths 0..10 mm.", line_number);
        return false;
    }
    *table = scratch;
    if (msg && msg_size) msg[0] = 0;
    return true;
}

bool plot_style_write(const PlotStyleTable *table, const char *path, char *msg, size_t msg_size)
{
    static unsigned write_counter;
    for (int aci = 1; aci <= 255; ++aci) {
        double w = table->rows[aci].width_mm;
        // Widths are tested before any file is created, with the same limits the reader applies,
        // so a saved table is not refused for its widths.
        if (!std::isfinite(w) || w < 0 || w > 10) {
            if (msg && msg_size) str_copy_bounded(msg, msg_size, "Widths must be from 0 to 10 mm.");
            return false;
        }
    }
    char tmp[2176];
    // The counter separates two saves within the same second, and mode "wx" refuses a name that
    // already exists.
    ++write_counter;
    snprintf(tmp, sizeof tmp, "%s.%lu-%u.tmp", path, (unsigned long)time(nullptr), write_counter);
    FILE *f = fopen(tmp, "wx");
    if (!f) {
        if (msg && msg_size) snprintf(msg, msg_size, "Cannot save plot style: %s", strerror(errno));
        return false;
    }
    fputs("ZELPA_PLOT_STYLE 1\n# ACI red green blue width_mm; 0 mm = hairline\n", f);
    for (int aci = 1; aci <= 255; ++aci) {
        const PlotStyleEntry *row = &table->rows[aci];
        fprintf(f, "%d %u %u %u %.9g\n", aci, row->red, row->green, row->blue, row->width_mm);
    }
    bool ok = !ferror(f);
    // Buffered output may reach the disk only at fclose, so its result has to be known before the
    // rename.
    if (fclose(f) != 0) ok = false;
    if (ok && !file_op_check(nullptr, 0)) ok = false;
    if (ok && rename(tmp, path) != 0) ok = false;
    if (!ok) {
        unlink(tmp);
        if (msg && msg_size) str_copy_bounded(msg, msg_size, "Cannot replace plot style file.");
        return false;
    }
    if (msg && msg_size) msg[0] = 0;
    return true;
}
