// Table export for modules: a table of simple values written as CSV, as one HTML page, or as a
// multi-page PDF whose text is drawn with the stroke font; always through an atomic write.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/cxf_font.h"
#include "modules/host_api.h"
#include "modules/module_files.h"
#include "modules/service_tables.h"
#include "modules/value.h"

namespace {

// Turns a table of values into the bytes of a CSV, HTML or PDF document. cells_build first makes a
// text of each value, with the column titles as row 0, and the three writers work only from those
// texts. The PDF writer lays out pages as streams of pen strokes and then wraps them in numbered
// objects with a table of their offsets. api_table_export checks a module's request and writes the
// finished bytes to a file, while table_export_bytes hands them to host code. Errors are kept in
// the layout and the output buffers and looked at after the writing.
constexpr uint64_t kMaxColumns = 64;
constexpr uint64_t kMaxRows = 10000;
// Includes the title row. With 64 columns this allows 1023 rows in all, so 1022 of data, well
// before kMaxRows is reached.
constexpr uint64_t kMaxCells = 65535;
constexpr uint64_t kMaxCellBytes = 65535;
constexpr size_t kTitleSize = 1024;
constexpr size_t kMaxPages = 4096;
// The PDF puts at most this many columns side by side; a table of 20 columns is laid out as groups
// of 8, 8 and 4.
constexpr uint64_t kGroupColumns = 8;
const char kFont[] = "Standard.cxf";

// The text of every cell, column titles first, in row order.
struct CellTable {
    char **cells;
    uint64_t columns, rows;  // rows counts the title row
};

// Also works on a table that cells_build left unfinished: the cells not reached are null from
// calloc, and freeing null does nothing.
void cells_free(CellTable *t)
{
    if (t->cells)
        for (uint64_t i = 0; i < t->columns * t->rows; ++i) std::free(t->cells[i]);
    std::free(t->cells);
    t->cells = nullptr;
}

char *text_copy(const char *s, size_t n)
{
    char *t = static_cast<char *>(std::malloc(n + 1));
    if (!t) return nullptr;
    std::memcpy(t, s, n);
    t[n] = 0;
    return t;
}

// The text of one cell; 0, 100, 103, 104.
int32_t cell_text(const Value &v, bool title, char **out)
{
    char number[64];
    int n = 0;
    // A title must be a string. In a data row null becomes an empty text, and kinds without a
    // plain text form give KV_E_UNSUPPORTED.
    switch (v.kind) {
    case VALUE_NULL:
        if (title) return KV_E_INVALID_ARGUMENT;
        number[0] = 0;
        break;
    case VALUE_BOOL:
        if (title) return KV_E_INVALID_ARGUMENT;
        n = std::snprintf(number, sizeof number, "%s", v.u.boolean ? "true" : "false");
        break;
    case VALUE_INT:
        if (title) return KV_E_INVALID_ARGUMENT;
        n = std::snprintf(number, sizeof number, "%lld", (long long)v.u.integer);
        break;
    case VALUE_REAL:
        if (title) return KV_E_INVALID_ARGUMENT;
        if (!std::isfinite(v.u.real)) return KV_E_INVALID_ARGUMENT;
        // Seventeen significant digits are enough to read the same double back, at the price of
        // texts such as 0.10000000000000001 for 0.1.
        n = std::snprintf(number, sizeof number, "%.17g", v.u.real);
        break;
    case VALUE_STRING:
        // A zero byte inside is refused because the writers take each cell as a C string and would
        // lose the rest.
        if (v.u.string.length > kMaxCellBytes || std::memchr(v.u.string.data, 0, v.u.string.length))
            return KV_E_INVALID_ARGUMENT;
        *out = text_copy(v.u.string.data ? v.u.string.data : "", v.u.string.length);
        return *out ? KV_OK : KV_E_OUT_OF_MEMORY;
    default: return title ? KV_E_INVALID_ARGUMENT : KV_E_UNSUPPORTED;
    }
    *out = text_copy(number, size_t(n));
    return *out ? KV_OK : KV_E_OUT_OF_MEMORY;
}

// Both values must already be known to be arrays, which is not checked here. After a failure the
// caller still has to call cells_free.
int32_t cells_build(const Value &columns, const Value &rows, CellTable *t)
{
    t->columns = columns.u.array.count;
    t->rows = rows.u.array.count + 1;
    t->cells = static_cast<char **>(std::calloc(t->columns * t->rows, sizeof(char *)));
    if (!t->cells) return KV_E_OUT_OF_MEMORY;
    for (uint64_t c = 0; c < t->columns; ++c) {
        int32_t st = cell_text(columns.u.array.items[c], true, &t->cells[c]);
        if (st != KV_OK) return st;
    }
    for (uint64_t r = 1; r < t->rows; ++r) {
        const Value &row = rows.u.array.items[r - 1];
        // Short or long rows are refused, which keeps the index r * columns + c right: with 3
        // columns, row 2, column 1 is cell 7.
        if (row.kind != VALUE_ARRAY || row.u.array.count != t->columns) return KV_E_INVALID_ARGUMENT;
        for (uint64_t c = 0; c < t->columns; ++c) {
            int32_t st = cell_text(row.u.array.items[c], false, &t->cells[r * t->columns + c]);
            if (st != KV_OK) return st;
        }
    }
    return KV_OK;
}

// ---- CSV and HTML ----

void write_csv(const CellTable &t, OutputBuffer *b)
{
    for (uint64_t r = 0; r < t.rows; ++r) {
        for (uint64_t c = 0; c < t.columns; ++c) {
            if (c) output_buffer_append(b, ",", 1);
            output_buffer_append(b, "\"", 1);
            const char *s = t.cells[r * t.columns + c];
            // Copies up to each quote and writes it doubled, so a"b comes out as "a""b". As every
            // cell is quoted, commas and line breaks in it need no care.
            for (const char *q; (q = std::strchr(s, '"')); s = q + 1) {
                output_buffer_append(b, s, uint64_t(q - s));
                output_buffer_append(b, "\"\"", 2);
            }
            output_buffer_append(b, s, std::strlen(s));
            output_buffer_append(b, "\"", 1);
        }
        output_buffer_append(b, "\r\n", 2);
    }
}

void put(OutputBuffer *b, const char *text)
{
    output_buffer_append(b, text, std::strlen(text));
}

void put_escaped(OutputBuffer *b, const char *s)
{
    // Start of the stretch not yet written. Plain characters are appended in one piece when an
    // entity or the end is reached.
    const char *run = s;
    for (; *s; ++s) {
        const char *entity = *s == '&' ? "&amp;" : *s == '<' ? "&lt;" : *s == '>' ? "&gt;" : *s == '"' ? "&quot;" : nullptr;
        if (!entity) continue;
        output_buffer_append(b, run, uint64_t(s - run));
        put(b, entity);
        run = s + 1;
    }
    output_buffer_append(b, run, uint64_t(s - run));
}

void write_html(const CellTable &t, const char *title, OutputBuffer *b)
{
    put(b, "<!doctype html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width\"><title>");
    put_escaped(b, title);
    // The pre-wrap rule keeps line breaks inside cells, and the header group lets a browser repeat
    // the column titles on each printed page.
    put(b, "</title><style>body{font:15px system-ui,sans-serif;margin:2rem;color:#20242a}h1{font-size:1.5rem}"
           "table{border-collapse:collapse;width:100%}th,td{border:1px solid #b5bdc8;padding:.5rem;text-align:left;"
           "white-space:pre-wrap;overflow-wrap:anywhere}th{background:#eef1f5}thead{display:table-header-group}"
           "tr{break-inside:avoid}@media print{body{margin:0}}</style></head><body><h1>");
    put_escaped(b, title);
    put(b, "</h1><table><thead><tr>");
    for (uint64_t c = 0; c < t.columns; ++c) {
        put(b, "<th>");
        put_escaped(b, t.cells[c]);
        put(b, "</th>");
    }
    put(b, "</tr></thead><tbody>");
    for (uint64_t r = 1; r < t.rows; ++r) {
        put(b, "<tr>");
        for (uint64_t c = 0; c < t.columns; ++c) {
            put(b, "<td>");
            put_escaped(b, t.cells[r * t.columns + c]);
            put(b, "</td>");
        }
        put(b, "</tr>");
    }
    put(b, "</tbody></table></body></html>\n");
}

// ---- PDF ----

struct PdfLayout {
    OutputBuffer *pages;
    // The first error stays in the layout and makes later drawing steps return at once, so callers
    // need not check after each one.
    size_t count, capacity;
    int32_t error;
    // Shared by all texts: each next_chunk overwrites it, so a chunk must be placed before the
    // next is taken.
    char *chunk;  // room for one chunk of text
};

struct StrokeTarget {
    OutputBuffer *content;
    double x, y;
};

// "%.3f" of the number at p; answers the end.
char *put_number(char *p, char *end, double v)
{
    // Unlike printf, to_chars ignores the locale, so the decimal mark is the point that PDF
    // requires.
    return std::to_chars(p, end, v, std::chars_format::fixed, 3).ptr;
}

// One stroke segment as "%.3f %.3f m %.3f %.3f l S\n", offset by the text's placement.
void stroke(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    StrokeTarget *t = static_cast<StrokeTarget *>(user);
    // With sign, point and three decimals a number takes at most 314 characters; four of them and
    // the 10 characters between and after come to 1266.
    char line[1400];  // four numbers of up to 309 digits
    char *end = line + sizeof line, *p = line;
    p = put_number(p, end, t->x + a.x);
    *p++ = ' ';
    p = put_number(p, end, t->y + a.y);
    std::memcpy(p, " m ", 3);
    p = put_number(p + 3, end, t->x + b.x);
    *p++ = ' ';
    p = put_number(p, end, t->y + b.y);
    std::memcpy(p, " l S\n", 5);
    output_buffer_append(t->content, line, uint64_t(p + 5 - line));
}

// Draws text with its baseline starting at (x, y), scaled down to fit the width.
void place_text(PdfLayout *L, const char *text, double x, double y, double height, double max_width)
{
    if (!text[0] || L->error) return;
    Box2 box;
    double width = cxf_text_extents(kFont, text, &box, height, 1) ? box.xmax - box.xmin : 0;
    // A text 240 wide with room for 120 is drawn at half its height. If it cannot be measured the
    // width counts as 0 and the height stays.
    if (width > max_width) height *= max_width / width;
    StrokeTarget target{&L->pages[L->count - 1], x, y};
    if (!cxf_text_emit(kFont, text, stroke, &target, height, 1)) L->error = KV_E_IO;
}

// Copies the chunk starting at *pos (at most n characters, ending after a line break) and
// moves *pos past it.
const char *next_chunk(PdfLayout *L, const char *text, size_t *pos, uint64_t n)
{
    const char *s = text + *pos;
    const char *p = s;
    uint64_t taken = 0;
    bool line_break = false;
    // Counts characters, not bytes, by stepping over UTF-8 continuation bytes. "ab\ncd" with n of
    // 10 gives "ab" and moves to 3, past the break, then gives "cd".
    while (*p && taken < n) {
        if (*p == '\n') {
            line_break = true;
            break;
        }
        ++p;
        while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;
        ++taken;
    }
    size_t length = size_t(p - s);
    std::memcpy(L->chunk, s, length);
    L->chunk[length] = 0;
    *pos += length + (line_break ? 1 : 0);
    return L->chunk;
}

uint64_t chunk_count(PdfLayout *L, const char *text, uint64_t n)
{
    size_t pos = 0, end = std::strlen(text);
    uint64_t count = 0;
    // Runs at least once, so an empty cell still takes one line. n must be 1 or more, or the
    // position would not advance and the loop would not end.
    do {
        next_chunk(L, text, &pos, n);
        ++count;
    } while (pos < end);
    return count;
}

void page_start(PdfLayout *L, const CellTable &t, const char *title, uint64_t first, uint64_t n, double w,
                double text_width, uint64_t chars)
{
    if (L->error) return;
    if (L->count == kMaxPages) {
        L->error = KV_E_BUFFER_TOO_SMALL;
        return;
    }
    if (L->count == L->capacity) {
        size_t grown = L->capacity ? L->capacity * 2 : 8;
        OutputBuffer *p = static_cast<OutputBuffer *>(std::realloc(L->pages, grown * sizeof(OutputBuffer)));
        // The old block is still valid when realloc fails and stays in L->pages, where write_pdf
        // frees it.
        if (!p) {
            L->error = KV_E_OUT_OF_MEMORY;
            return;
        }
        L->pages = p;
        L->capacity = grown;
    }
    OutputBuffer *content = &L->pages[L->count++];
    // Memory from realloc is not cleared, and an output buffer has to start out zeroed.
    std::memset(content, 0, sizeof *content);
    put(content, "0.35 w 0.1 0.13 0.17 RG\n");
    size_t pos = 0;
    // Only the first chunk of the title is shown, up to 100 characters or the first line break;
    // the column titles below are cut the same way.
    place_text(L, next_chunk(L, title, &pos, 100), 36, 556, 12, 720);
    char number[24];
    std::snprintf(number, sizeof number, "%zu", L->count);
    place_text(L, number, 780, 25, 8, 28);
    for (uint64_t i = 0; i < n; ++i) {
        pos = 0;
        place_text(L, next_chunk(L, t.cells[first + i], &pos, chars), 40 + double(i) * w, 529, 9, text_width);
    }
    put(content, "36 521 m 806 521 l S\n");
}

void layout_group(PdfLayout *L, const CellTable &t, const char *title, uint64_t first, uint64_t n)
{
    double w = 770.0 / double(n), text_width = w - 8;
    // Allows 6 points for a character. Eight columns give w 96.25 and a text width of 88.25, so 14
    // characters; a single column gives 127.
    uint64_t chars = uint64_t(std::floor(text_width / 6));
    if (chars < 1) chars = 1;
    // Called before the rows, so a table without data still gets a page with its titles.
    page_start(L, t, title, first, n, w, text_width, chars);
    size_t positions[kGroupColumns];
    double y = 505;
    for (uint64_t r = 1; r < t.rows && !L->error; ++r) {
        char *const *row = t.cells + r * t.columns + first;
        uint64_t lines = 1;
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t k = chunk_count(L, row[i], chars);
            if (k > lines) lines = k;
            positions[i] = 0;
        }
        for (uint64_t line = 0; line < lines && !L->error; ++line) {
            // Tested for each line, so a tall row can continue on the next page. At 19 points for
            // a one-line row, 25 such rows fit between 505 and 48.
            if (y < 48) {
                page_start(L, t, title, first, n, w, text_width, chars);
                y = 505;
            }
            for (uint64_t i = 0; i < n; ++i) {
                // A cell that has run out of text leaves its place blank while longer cells in the
                // row go on.
                if (row[i][positions[i]] == 0 && line) continue;
                place_text(L, next_chunk(L, row[i], &positions[i], chars), 40 + double(i) * w, y, 8, text_width);
            }
            y -= 13;
        }
        y -= 6;
    }
}

int32_t write_pdf(const CellTable &t, const char *title, OutputBuffer *b)
{
    PdfLayout L{};
    size_t longest = std::strlen(title);
    // No chunk is longer than the text it comes from, so one buffer of the longest length serves
    // them all.
    for (uint64_t i = 0; i < t.columns * t.rows; ++i) longest = std::max(longest, std::strlen(t.cells[i]));
    L.chunk = static_cast<char *>(std::malloc(longest + 1));
    if (!L.chunk) return KV_E_OUT_OF_MEMORY;
    for (uint64_t first = 0; first < t.columns && !L.error; first += kGroupColumns)
        layout_group(&L, t, title, first, std::min(kGroupColumns, t.columns - first));
    // A failed append is recorded only in the page's own buffer, so it is collected here before
    // the pages are used.
    for (size_t k = 0; k < L.count && !L.error; ++k)
        if (L.pages[k].error) L.error = L.pages[k].error;
    if (!L.error) {
        // Object 0, the catalog, the page tree and two objects for each page. Three pages give 9,
        // with pages at 3, 5 and 7 and their contents at 4, 6 and 8.
        uint64_t objects = 2 * L.count + 3;
        uint64_t *offsets = static_cast<uint64_t *>(std::calloc(objects, sizeof(uint64_t)));
        if (!offsets) L.error = KV_E_OUT_OF_MEMORY;
        else {
            put(b, "%PDF-1.4\n%MIRELKAN\n");
            // Each offset is taken just before its object is written; text put in between would
            // make the reference table point to the wrong place.
            offsets[1] = b->length;
            put(b, "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
            offsets[2] = b->length;
            output_buffer_printf(b, "2 0 obj << /Type /Pages /Count %zu /Kids [", L.count);
            for (size_t k = 0; k < L.count; ++k) output_buffer_printf(b, "%zu 0 R ", 3 + 2 * k);
            put(b, "] >> endobj\n");
            for (size_t k = 0; k < L.count; ++k) {
                offsets[3 + 2 * k] = b->length;
                output_buffer_printf(b,
                                     "%zu 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 842 595] /Resources << >> "
                                     "/Contents %zu 0 R >> endobj\n",
                                     3 + 2 * k, 4 + 2 * k);
                offsets[4 + 2 * k] = b->length;
                output_buffer_printf(b, "%zu 0 obj << /Length %zu >> stream\n", 4 + 2 * k, size_t(L.pages[k].length));
                output_buffer_append(b, L.pages[k].data, L.pages[k].length);
                put(b, "\nendstream endobj\n");
            }
            uint64_t xref = b->length;
            output_buffer_printf(b, "xref\n0 %zu\n0000000000 65535 f \n", size_t(objects));
            // The format demands exactly 20 bytes for each entry, which is why there is a space
            // before the line break.
            for (uint64_t i = 1; i < objects; ++i) output_buffer_printf(b, "%010zu 00000 n \n", size_t(offsets[i]));
            output_buffer_printf(b, "trailer << /Size %zu /Root 1 0 R >>\nstartxref\n%zu\n%%%%EOF\n", size_t(objects),
                                 size_t(xref));
            std::free(offsets);
        }
    }
    for (size_t k = 0; k < L.count; ++k) output_buffer_free(&L.pages[k]);
    std::free(L.pages);
    std::free(L.chunk);
    return L.error;
}

int32_t api_table_export(const TableExportRequest *request)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!request) return KV_E_INVALID_ARGUMENT;
    if ((st = api_header_check(&request->header, sizeof(TableExportRequest))) != KV_OK) return st;
    if (request->replace > 1 || request->format < 1 || request->format > 3) return KV_E_INVALID_ARGUMENT;
    char path[kApiPathSize], title[kTitleSize];
    if (!api_path_copy(request->destination.data, request->destination.length, path, sizeof path, false) ||
        !api_path_copy(request->title.data, request->title.length, title, sizeof title, true))
        return KV_E_INVALID_ARGUMENT;
    Value columns, rows;
    if ((st = value_copy(&columns, &request->columns)) != KV_OK) return st;
    if ((st = value_copy(&rows, &request->rows)) != KV_OK) {
        value_free(&columns);
        return st;
    }
    CellTable table{};
    // The title row counts towards the cell limit. The kinds are tested before the counts, since a
    // count means something only for an array.
    if (columns.kind != VALUE_ARRAY || columns.u.array.count < 1 || columns.u.array.count > kMaxColumns ||
        rows.kind != VALUE_ARRAY || rows.u.array.count > kMaxRows ||
        (rows.u.array.count + 1) * columns.u.array.count > kMaxCells)
        st = KV_E_INVALID_ARGUMENT;
    else
        st = cells_build(columns, rows, &table);
    // The cells hold their own copies of the texts, so the values can go before the document is
    // written.
    value_free(&columns);
    value_free(&rows);
    OutputBuffer bytes{};
    if (st == KV_OK) {
        if (request->format == 1) write_csv(table, &bytes);
        else if (request->format == 2) write_html(table, title, &bytes);
        else st = write_pdf(table, title, &bytes);
        if (st == KV_OK && bytes.error) st = bytes.error == KV_E_BUFFER_TOO_SMALL ? KV_E_OUT_OF_MEMORY : bytes.error;
    }
    cells_free(&table);
    // Reached only with a complete document, so a failed export does not touch the destination.
    if (st == KV_OK) st = file_write_atomic(path, bytes.data ? bytes.data : "", bytes.length, request->replace);
    output_buffer_free(&bytes);
    return st;
}

}  // namespace

// Needs arrays for columns and rows and does not apply the size limits of api_table_export.
// Formats other than 1 and 2 give a PDF. On success the caller owns the buffer in *out; on failure
// *out and *length are left as they were.
int32_t table_export_bytes(const Value *columns, const Value *rows, const char *title, uint32_t format, char **out,
                           uint64_t *length)
{
    CellTable table{};
    int32_t st = cells_build(*columns, *rows, &table);
    OutputBuffer bytes{};
    if (st == KV_OK) {
        if (format == 1) write_csv(table, &bytes);
        else if (format == 2) write_html(table, title, &bytes);
        else st = write_pdf(table, title, &bytes);
        if (st == KV_OK) st = bytes.error;
    }
    cells_free(&table);
    if (st != KV_OK) {
        output_buffer_free(&bytes);
        return st;
    }
    *out = bytes.data;
    *length = bytes.length;
    return KV_OK;
}

const TableExportApi kTableExportApi = {ApiHeader{16 + 8 * 1, KV_ABI_MAJOR, KV_ABI_MINOR, 0}, api_table_export};
