// Plot style tables: the built-in tables and the .kvplot writer.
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

bool plot_style_write(const PlotStyleTable *table, const char *path, char *msg, size_t msg_size)
{
    static unsigned write_counter;
    for (int aci = 1; aci <= 255; ++aci) {
        double w = table->rows[aci].width_mm;
        if (!std::isfinite(w) || w < 0 || w > 10) {
            if (msg && msg_size) str_copy_bounded(msg, msg_size, "Widths must be from 0 to 10 mm.");
            return false;
        }
    }
    char tmp[2176];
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
