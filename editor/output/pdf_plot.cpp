// PDF plotting: the plot transform, the page sink that turns the render walk into PDF content
// operators, image XObjects with their soft masks, and the file with its cross-reference table.
#include "output/pdf_plot.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <unistd.h>
#include <zlib.h>

#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/file_op_guard.h"
#include "model/fs.h"
#include "model/geometry.h"
#include "model/image.h"
#include "model/layouts.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "model/undo.h"
#include "view/extents.h"
#include "view/render_walk.h"
#include "files/parallel_run.h"

namespace {

// PDF user space has 72 points to the inch, and an inch is 25.4 mm. A sheet 210 mm wide therefore
// becomes 595.275591 points.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr size_t kCopyBlock = 8192;
constexpr size_t kPageMessageSize = 256;
constexpr const char kFailedText[] = "PDF export failed; destination preserved.";

// Callers may pass a null or zero-sized message buffer, in which case the text is dropped.
void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size) str_copy_bounded(msg, size, text);
}

// The content stream's compression: a zlib stream cut into blocks of 1 MiB that are deflated at
// the fastest level side by side, each primed with the 32 KiB before it and ended on a byte
// boundary (a sync flush), the last one finished; one batch is deflated while the next is filled.
constexpr size_t kDeflateBlock = size_t(1) << 20;
// This is the full reach of a deflate back-reference, matching the window bits of 15 that
// deflate_part asks for.
constexpr size_t kDeflateWindow = 32768;

// One slot of a batch. The workers touch nothing but their own slot, so they need no lock. in_used
// and dict_used are set while filling, out_used and ok by deflate_part.
struct DeflateBlock {
    unsigned char *in;   // kDeflateBlock bytes
    size_t in_used;
    unsigned char *dict; // kDeflateWindow bytes: the data before this block
    size_t dict_used;
    unsigned char *out;
    size_t out_size, out_used;
    bool last, ok;
};

// Two batches take turns: the filling one belongs to deflate_put, the other to the workers while
// running is true. A block of the running batch must not be touched before parallel_wait has
// returned.
struct PdfDeflate {
    FILE *file;
    unsigned parts;           // blocks per batch
    DeflateBlock batch[2][kParallelMaxParts];
    int filling;              // the batch being filled
    unsigned block;           // its block being filled
    ParallelJob job;          // the other batch's deflating, while running
    bool running;
    // The checksum covers the uncompressed bytes and is updated in deflate_put, in input order, so
    // it does not depend on how the workers are scheduled.
    unsigned long adler;
    long written;             // compressed bytes in the file
    bool error;
};

// Compresses one block with a z_stream of its own. A failure is left in b.ok, since a worker has
// no other way to report it; deflate_write turns it into the stream's error.
void deflate_part(void *ctx, unsigned part)
{
    DeflateBlock &b = static_cast<DeflateBlock *>(ctx)[part];
    b.ok = false;
    b.out_used = 0;
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits ask for raw deflate without header or checksum. The outputs can then be
    // put end to end as one stream, framed by the header from deflate_begin and the tail from
    // deflate_end.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    // The very first block has no data before it and skips the dictionary. For the others the
    // dictionary holds bytes that the reader has already decoded by then, so matches may point
    // back into them.
    bool ok = !b.dict_used || deflateSetDictionary(&z, b.dict, (uInt)b.dict_used) == Z_OK;
    z.next_in = b.in;
    z.avail_in = (uInt)b.in_used;
    z.next_out = b.out;
    z.avail_out = (uInt)b.out_size;
    const int rc = ok ? deflate(&z, b.last ? Z_FINISH : Z_SYNC_FLUSH) : Z_STREAM_ERROR;
    // With a sync flush, a full output buffer could mean that more output is pending. At least one
    // free byte must remain for the block to count as complete.
    ok = ok && (b.last ? rc == Z_STREAM_END : rc == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
    b.out_used = b.out_size - z.avail_out;
    deflateEnd(&z);
    b.ok = ok;
}

// Allocates two batches of parts slots and writes the two header bytes to the file at once. Each
// call needs a later deflate_free. parts must stay within kParallelMaxParts, the size of the batch
// arrays.
void deflate_begin(PdfDeflate *d, FILE *file)
{
    std::memset(d, 0, sizeof *d);
    d->file = file;
    d->parts = parallel_threads(8);
    // Called with a null buffer, adler32 returns its starting value, which is 1 and not 0.
    d->adler = adler32(0, nullptr, 0);
    // deflateBound with a null stream gives a conservative bound. The extra bytes leave room for
    // the flush marker and for the free byte that deflate_part insists on.
    const size_t out_size = deflateBound(nullptr, kDeflateBlock) + 64;
    for (int k = 0; k < 2; ++k)
        for (unsigned i = 0; i < d->parts; ++i) {
            DeflateBlock &b = d->batch[k][i];
            b.in = static_cast<unsigned char *>(mem_alloc_checked(kDeflateBlock));
            b.dict = static_cast<unsigned char *>(mem_alloc_checked(kDeflateWindow));
            b.out = static_cast<unsigned char *>(mem_alloc_checked(out_size));
            b.out_size = out_size;
        }
    // The zlib header: deflate with a 32 KiB window, fastest level.
    const unsigned char head[2] = {0x78, 0x01};
    // The two header bytes read as one big-endian number must be a multiple of 31: 0x7801 is
    // 30721, or 31 * 991.
    if (std::fwrite(head, 1, 2, file) != 2) d->error = true;
    d->written = 2;
}

// Writes the first n blocks of a deflated batch in order.
void deflate_write(PdfDeflate *d, DeflateBlock *batch, unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        DeflateBlock &b = batch[i];
        if (!b.ok || std::fwrite(b.out, 1, b.out_used, d->file) != b.out_used) d->error = true;
        // The count becomes the content stream's /Length, so it includes the header here and the
        // tail later.
        d->written += (long)b.out_used;
        // Emptying the slots here makes the batch ready to be filled again.
        b.in_used = b.out_used = 0;
    }
}

// Waits for the running batch (always a full one) and writes it.
void deflate_collect(PdfDeflate *d)
{
    // Nothing runs until the first batch has filled up, so the first call from deflate_put returns
    // here.
    if (!d->running) return;
    parallel_wait(&d->job);
    d->running = false;
    // filling names the batch being filled, 0 or 1, so 1 - filling is the one the workers had.
    deflate_write(d, d->batch[1 - d->filling], d->parts);
}

// The last 32 KiB of a full block prime the block after it.
void deflate_prime(DeflateBlock *next, const DeflateBlock &full)
{
    // The source is still in the full block's input buffer, so this must run before that buffer is
    // reused. in_used equals kDeflateBlock here, which keeps the start of the copy inside the
    // buffer.
    std::memcpy(next->dict, full.in + full.in_used - kDeflateWindow, kDeflateWindow);
    next->dict_used = kDeflateWindow;
}

// Copies the data into the current block and moves on when it is full. With 1.5 MiB put into an
// empty deflater, block 0 takes 1 MiB and is closed, and block 1 holds the remaining 0.5 MiB.
void deflate_put(PdfDeflate *d, const char *data, size_t n)
{
    while (n > 0) {
        DeflateBlock &b = d->batch[d->filling][d->block];
        const size_t take = std::min(n, kDeflateBlock - b.in_used);
        std::memcpy(b.in + b.in_used, data, take);
        d->adler = adler32(d->adler, reinterpret_cast<const Bytef *>(data), (uInt)take);
        b.in_used += take;
        data += take;
        n -= take;
        // A block that is not full means the data has run out, so the loop ends at its condition.
        if (b.in_used < kDeflateBlock) continue;
        b.last = false;
        if (d->block + 1 < d->parts) {
            // The increment inside the argument makes the next slot the current one as it is
            // primed.
            deflate_prime(&d->batch[d->filling][++d->block], b);
            continue;
        }
        // A full batch goes to the workers once the other one, filled next, has been written.
        deflate_collect(d);
        // The other batch's dictionary may be overwritten only now: until deflate_collect
        // returned, a worker could still be reading it. The full block b is merely read, both here
        // and by the job started next.
        deflate_prime(&d->batch[1 - d->filling][0], b);
        parallel_start(&d->job, d->parts, deflate_part, d->batch[d->filling]);
        d->running = true;
        d->filling = 1 - d->filling;
        d->block = 0;
    }
}

// Ends the stream: the last block finished, the Adler-32 of all data after it; false on an error.
bool deflate_end(PdfDeflate *d)
{
    // The current block may be empty, for instance after exactly 1 MiB of input. It still has to
    // be deflated, because the finishing call writes the end marker of the stream.
    d->batch[d->filling][d->block].last = true;
    // The running batch holds earlier data and has to reach the file before the blocks of the
    // current one.
    deflate_collect(d);
    parallel_run(d->block + 1, deflate_part, d->batch[d->filling]);
    deflate_write(d, d->batch[d->filling], d->block + 1);
    // The zlib format stores the Adler-32 with its most significant byte first.
    const unsigned char tail[4] = {(unsigned char)(d->adler >> 24), (unsigned char)(d->adler >> 16),
                                   (unsigned char)(d->adler >> 8), (unsigned char)d->adler};
    if (std::fwrite(tail, 1, 4, d->file) != 4) d->error = true;
    d->written += 4;
    return !d->error;
}

// The workers read and write these buffers, so a batch still running is waited for before anything
// is freed. The PdfDeflate itself remains the caller's to free.
void deflate_free(PdfDeflate *d)
{
    if (d->running) parallel_wait(&d->job);
    d->running = false;
    for (int k = 0; k < 2; ++k)
        for (unsigned i = 0; i < d->parts; ++i) {
            std::free(d->batch[k][i].in);
            std::free(d->batch[k][i].dict);
            std::free(d->batch[k][i].out);
        }
}

// A buffered writer that counts its bytes and remembers an error; with a deflater, what it writes
// goes compressed to the deflater's file.
struct PdfOut {
    // Used directly only when deflate is null; otherwise the deflater writes to its own file.
    FILE *file;
    PdfDeflate *deflate;
    // Counts the bytes handed in, including those still in the buffer. For the plain output file
    // that equals the file offset of the next byte, which pdf_assemble records for the
    // cross-reference table. With a deflater it is the uncompressed size.
    long written;
    bool error;
    size_t used;
    // Kept as the last member so that setup can clear the fields before it with offsetof and leave
    // these 64 KiB alone.
    char buffer[1 << 16];
};

// Passes the buffer to the deflater or to stdio. It does not flush the FILE, which copy_file does
// before reading back. Errors from the deflater stay in PdfDeflate::error and do not show up in
// o->error.
void out_flush(PdfOut *o)
{
    if (o->used && o->deflate)
        deflate_put(o->deflate, o->buffer, o->used);
    else if (o->used && std::fwrite(o->buffer, 1, o->used, o->file) != o->used)
        o->error = true;
    o->used = 0;
}

void out_put(PdfOut *o, const char *text, size_t n)
{
    // Text that does not fit empties the buffer first, which keeps the order of the bytes. A text
    // larger than the whole buffer then bypasses it, while one of exactly 65536 bytes still fits.
    if (o->used + n > sizeof o->buffer) {
        out_flush(o);
        if (n > sizeof o->buffer) {
            if (o->deflate)
                deflate_put(o->deflate, text, n);
            else if (std::fwrite(text, 1, n, o->file) != n)
                o->error = true;
            o->written += (long)n;
            return;
        }
    }
    std::memcpy(o->buffer + o->used, text, n);
    o->used += n;
    o->written += (long)n;
}

void out_text(PdfOut *o, const char *text) { out_put(o, text, std::strlen(text)); }

// printf's "%.<precision>g", as to_chars writes it.
void out_number(PdfOut *o, double v, int precision)
{
    char tmp[40];
    // to_chars ignores the locale, so the decimal sign is a point, as PDF requires, whatever the
    // user's language settings are.
    const char *end = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, precision).ptr;
    out_put(o, tmp, (size_t)(end - tmp));
}

void out_format(PdfOut *o, const char *format, ...) __attribute__((format(printf, 2, 3)));
// For short texts: a result of 512 bytes or more sets the error and writes nothing, so no
// truncated object can get into the file.
void out_format(PdfOut *o, const char *format, ...)
{
    char tmp[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(tmp, sizeof tmp, format, args);
    va_end(args);
    if (n < 0 || (size_t)n >= sizeof tmp) {
        o->error = true;
        return;
    }
    out_put(o, tmp, (size_t)n);
}

// One distinct image: its path and the file offsets (within the image file) of its objects
// 4i + 5 .. 4i + 8.
struct PdfImage {
    char *path;
    // In object order: the colour image, its mask, the length of the image, the length of the
    // mask. Image 0 owns objects 5 to 8 and image 1 objects 9 to 12.
    long offsets[4];
};

// The state behind the page sink.
struct PdfPage {
    // Handed to each sink callback as user. Callbacks cannot return an error, so they set failed
    // and the export is rejected after the walk. The content writer and image file are borrowed;
    // the images array and its paths are owned and released by page_free.
    PdfOut *content;
    FILE *image_file;
    long image_written;
    const Drawing *drawing;
    PlotStyleTable styles;
    int32_t plot_flags;
    // Page points per drawing unit, then the offset in points; to_page applies them.
    double sx, sy, ox, oy;
    double lineweight_factor;
    bool failed;
    PdfImage *images;
    size_t image_count, image_capacity;
    char message[kPageMessageSize];
};

// The first message wins, so the cause is not replaced by later failures. Without a text the user
// gets kFailedText at the end.
void fail(PdfPage *p, const char *text = nullptr)
{
    if (text && !p->message[0]) str_copy_bounded(p->message, sizeof p->message, text);
    p->failed = true;
}

// Page coordinates of a drawing point; false when either is not finite.
bool to_page(const PdfPage *p, Vec3 v, double *x, double *y)
{
    *x = v.x * p->sx + p->ox;
    *y = v.y * p->sy + p->oy;
    // z is dropped, so the page is a plan view. Infinite or NaN results, including those from
    // overflow, are refused because PDF has no way to write them.
    return std::isfinite(*x) && std::isfinite(*y);
}

// The printed colour and width of a resolved colour value.
void plot_colour(const PdfPage *p, int32_t c, uint8_t rgb[3], double *width_mm)
{
    *width_mm = 0.25;
    // Black at 0.25 mm is what remains for a value that no branch below handles, such as 0, 256 or
    // a negative number.
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (c >= 1 && c <= 255) {
        // Flag 32 turns on the plot style table, which is indexed directly by the colour number.
        // It is the one source of a width other than 0.25 mm.
        if (p->plot_flags & 32) {
            const PlotStyleEntry &row = p->styles.rows[c];
            rgb[0] = row.red;
            rgb[1] = row.green;
            rgb[2] = row.blue;
            *width_mm = row.width_mm;
        } else if (c != 7) {
            // Colour 7 is white or black depending on the background, so it keeps the black set
            // above and stays visible on paper.
            aci_to_rgb(c, &rgb[0], &rgb[1], &rgb[2]);
        }
    } else if (c > 0xFFFFFF) {
        // A true colour has a marker above its lower 24 bits, which hold red, green and blue.
        // 0x1FF8000 gives 255, 128, 0, as the casts cut off the higher bits.
        rgb[0] = (uint8_t)(c >> 16);
        rgb[1] = (uint8_t)(c >> 8);
        rgb[2] = (uint8_t)c;
    }
}

// PDF components run from 0 to 1, so a byte of 128 is written as 0.501961. op is RG for strokes or
// rg for fills.
void put_rgb(PdfOut *o, const uint8_t rgb[3], const char *op)
{
    for (int i = 0; i < 3; ++i) {
        out_number(o, rgb[i] / 255.0, 6);
        out_put(o, " ", 1);
    }
    out_text(o, op);
    out_put(o, "\n", 1);
}

// Stroke colour and width; false (and the page failed) when the width is not finite.
bool put_stroke_colour(PdfPage *p, int32_t colour)
{
    uint8_t rgb[3];
    double mm;
    plot_colour(p, colour, rgb, &mm);
    // Without flag 128 the width is 0, which PDF draws as the thinnest line of the device. With
    // it, 0.25 mm at a factor of 1 gives 0.708661417 points.
    const double w = (p->plot_flags & 128) ? mm * p->lineweight_factor * kPointsPerMm : 0;
    if (!std::isfinite(w)) {
        fail(p);
        return false;
    }
    put_rgb(p->content, rgb, "RG");
    out_number(p->content, w, 9);
    out_put(p->content, " w\n", 3);
    return true;
}

// A fill has no line width, so the width that plot_colour reports is ignored.
void put_fill_colour(PdfPage *p, int32_t colour)
{
    uint8_t rgb[3];
    double mm;
    plot_colour(p, colour, rgb, &mm);
    put_rgb(p->content, rgb, "rg");
}

// op has to bring its own trailing space or newline. An empty op leaves two operands waiting for
// an operator written later, as the re clips do.
void put_pair(PdfOut *o, double x, double y, const char *op)
{
    out_number(o, x, 9);
    out_put(o, " ", 1);
    out_number(o, y, 9);
    out_put(o, " ", 1);
    out_text(o, op);
}

// Each segment becomes a path of its own with its colour and width set again, so no callback
// relies on the state left by another. Both ends are checked before anything is written.
void pdf_segment(int32_t colour, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    PdfPage *p = static_cast<PdfPage *>(user);
    double x0, y0, x1, y1;
    if (!to_page(p, a, &x0, &y0) || !to_page(p, b, &x1, &y1)) {
        fail(p);
        return;
    }
    if (!put_stroke_colour(p, colour)) return;
    put_pair(p->content, x0, y0, "m ");
    put_pair(p->content, x1, y1, "l S\n");
}

// Serves both triangle callbacks of the sink. The path is closed and filled without a stroke, and
// a triangle with a corner that is not finite fails the page before any output.
void pdf_triangle(int32_t colour, uint8_t, void *user, Vec3 a, Vec3 b, Vec3 c)
{
    PdfPage *p = static_cast<PdfPage *>(user);
    double x[3], y[3];
    if (!to_page(p, a, &x[0], &y[0]) || !to_page(p, b, &x[1], &y[1]) || !to_page(p, c, &x[2], &y[2])) {
        fail(p);
        return;
    }
    put_fill_colour(p, colour);
    put_pair(p->content, x[0], y[0], "m ");
    put_pair(p->content, x[1], y[1], "l ");
    put_pair(p->content, x[2], y[2], "l h f\n");
}

void pdf_text(const EntityRecord *e, int32_t colour, uint8_t, uint64_t, void *user, Xform xform)
{
    PdfPage *p = static_cast<PdfPage *>(user);
    // Text is broken into strokes that come back through pdf_segment, which is why p is passed on
    // as its user pointer. The PDF needs no font objects.
    text_entity_emit(p->drawing, e, xform, colour, pdf_segment, p);
}

// The polygon's points as "x y m" then "x y l"; false when one is not finite.
bool put_polygon_path(PdfPage *p, const double *xy, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i) put_pair(p->content, xy[2 * i], xy[2 * i + 1], i == 0 ? "m\n" : "l\n");
    return true;
}

// Paints the polygon white so that it hides whatever was drawn before it, then strokes its outline
// if frames are on. The order of the render walk therefore decides what is covered.
void pdf_polygon(const EntityRecord *e, int32_t colour, uint8_t, uint64_t, void *user, Xform xform)
{
    PdfPage *p = static_cast<PdfPage *>(user);
    const uint64_t n = e->vertex_count;
    // Fewer than three points enclose no area; such an entity is skipped without failing the page.
    if (n < 3 || !e->vertices) return;
    // All points are transformed before the first operator is written, and the array is used again
    // for the frame.
    double *xy = static_cast<double *>(mem_alloc_checked(sizeof(double) * 2 * n));
    bool ok = true;
    for (uint64_t i = 0; i < n && ok; ++i) {
        const Vertex4 &v = e->vertices[i];
        ok = to_page(p, xform_apply(&xform, Vec3{v.x, v.y, v.z}), &xy[2 * i], &xy[2 * i + 1]);
    }
    if (!ok) {
        std::free(xy);
        fail(p);
        return;
    }
    // The q here and the Q at the end keep the white fill and the frame's stroke settings from
    // leaking into later drawing.
    out_text(p->content, "q 1 1 1 rg\n");
    put_polygon_path(p, xy, n);
    // f* fills by the even-odd rule, so a part that a self-crossing outline encloses twice stays
    // open.
    out_text(p->content, "h f*\n");
    // If the width is not finite the frame is left out, but the closing Q below is still written.
    if (p->drawing->wipeout_frame == 1 && put_stroke_colour(p, colour)) {
        put_polygon_path(p, xy, n);
        out_text(p->content, "h S\n");
    }
    out_text(p->content, "Q\n");
    std::free(xy);
}

void pdf_viewport_begin(const EntityRecord *vp, void *user, Xform xform)
{
    PdfPage *p = static_cast<PdfPage *>(user);
    // p0 is the centre of the viewport, so its corners lie half a width and half a height away.
    const double hw = vp->side->vp_width / 2, hh = vp->side->vp_height / 2;
    const Vec3 c = vp->p0;
    const Vec3 corners[4] = {{c.x - hw, c.y - hh, c.z}, {c.x + hw, c.y - hh, c.z}, {c.x + hw, c.y + hh, c.z},
                             {c.x - hw, c.y + hh, c.z}};
    double xy[8];
    bool ok = true;
    for (int i = 0; i < 4; ++i) ok = ok && to_page(p, xform_apply(&xform, corners[i]), &xy[2 * i], &xy[2 * i + 1]);
    // The clip state stays balanced with the viewport's end even when its frame cannot be written.
    out_text(p->content, "q\n");
    if (!ok) {
        fail(p);
        return;
    }
    put_polygon_path(p, xy, 4);
    // W intersects the clip with this rectangle and n ends the path without painting it. The clip
    // lasts until the Q from pdf_viewport_end.
    out_text(p->content, "h W n\n");
}

void pdf_viewport_end(void *user) { out_text(static_cast<PdfPage *>(user)->content, "Q\n"); }

// Writes bytes to the image file, counting them.
bool image_put(PdfPage *p, const void *data, size_t n)
{
    if (std::fwrite(data, 1, n, p->image_file) != n) return false;
    p->image_written += (long)n;
    return true;
}

bool image_printf(PdfPage *p, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Text of 512 bytes or more counts as a failure and is not written cut short.
bool image_printf(PdfPage *p, const char *format, ...)
{
    char tmp[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(tmp, sizeof tmp, format, args);
    va_end(args);
    return n >= 0 && (size_t)n < sizeof tmp && image_put(p, tmp, (size_t)n);
}

// One image XObject (colour or its mask) and its length object; the offsets of both recorded.
bool write_image_object(PdfPage *p, const ImageBuffer *img, int object, int mask_object, long *object_offset,
                        long *length_offset)
{
    // A mask object above 0 marks the colour image, written as RGB with a reference to its mask.
    // With 0 the same pixels are written as the mask, one grey byte from each alpha value.
    const bool colour = mask_object > 0;
    *object_offset = p->image_written;
    // The compressed size is unknown until the stream has been written, so /Length refers to a
    // separate object, numbered object + 2, that follows the stream.
    bool ok = image_printf(p,
                           "%d 0 obj << /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /%s "
                           "/BitsPerComponent 8 /Filter /FlateDecode /Length %d 0 R",
                           object, img->width, img->height, colour ? "DeviceRGB" : "DeviceGray", object + 2);
    if (ok && colour) ok = image_printf(p, " /SMask %d 0 R", mask_object);
    ok = ok && image_printf(p, " >> stream\n");
    if (!ok) return false;

    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    const size_t row_bytes = (size_t)img->width * (colour ? 3 : 1);
    unsigned char *row = static_cast<unsigned char *>(mem_alloc_checked(row_bytes));
    unsigned char chunk[kCopyBlock];
    long compressed = 0;
    // The loop makes one pass more than there are rows. The extra pass supplies no input and asks
    // deflate to finish the stream.
    for (int32_t y = 0; y <= img->height && ok; ++y) {
        const bool last = y == img->height;
        if (!last) {
            // Source pixels take 4 bytes, with alpha as the fourth. For an image 100 pixels wide,
            // row 1 starts at byte 400, while the packed row has 300 bytes for colour or 100 for
            // the mask.
            const unsigned char *src = img->pixels + (size_t)y * (size_t)img->width * 4;
            for (int32_t x = 0; x < img->width; ++x) {
                if (colour) std::memcpy(row + (size_t)x * 3, src + (size_t)x * 4, 3);
                else row[x] = src[(size_t)x * 4 + 3];
            }
            z.next_in = row;
            z.avail_in = (uInt)row_bytes;
        }
        int rc;
        // Drains deflate until it leaves room in the chunk, and on the last pass until it reports
        // the end of the stream. Leaving earlier would overwrite row while some of it was still
        // unread.
        do {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            // Z_BUF_ERROR is not treated as a failure: it can occur when the previous call exactly
            // filled the chunk and nothing was left to write.
            if (rc == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const size_t have = sizeof chunk - z.avail_out;
            if (have && !image_put(p, chunk, have)) ok = false;
            compressed += (long)have;
        } while (ok && (z.avail_out == 0 || (last && rc != Z_STREAM_END)));
    }
    deflateEnd(&z);
    std::free(row);
    // The newline before endstream is not part of the data and is not counted in compressed.
    ok = ok && image_printf(p, "\nendstream\nendobj\n");
    *length_offset = p->image_written;
    return ok && image_printf(p, "%d 0 obj %ld endobj\n", object + 2, compressed);
}

// Writes the image's objects to the image file on first use of its path and then places it in the
// content stream. A path used ten times is stored once and drawn ten times.
void pdf_image(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform xform)
{
    PdfPage *p = static_cast<PdfPage *>(user);
    // A failed page will be thrown away, so no further images are loaded for it.
    if (p->failed) return;
    // index starts one past the last image; if it keeps that value after the search, the path is
    // new.
    size_t index = p->image_count;
    for (size_t i = 0; e->side->image_path && i < p->image_count; ++i)
        if (!std::strcmp(p->images[i].path, e->side->image_path)) index = i;
    if (index == p->image_count) {
        if (p->image_count >= kPdfImageLimit || !e->side->image_path || !e->side->image_path[0]) {
            if (!e->side->image_path || !e->side->image_path[0]) fail(p, "Cannot load PDF image: missing image reference");
            else fail(p);
            return;
        }
        ImageBuffer img;
        // image_free also runs when loading fails, so the buffer must have defined contents
        // beforehand.
        std::memset(&img, 0, sizeof img);
        if (!load_image(&img, e->side->image_path) || !img.pixels || img.width <= 0 || img.height <= 0) {
            image_free(&img);
            char text[kPageMessageSize];
            // The precision limits the path to 180 bytes so that the text fits the page message.
            std::snprintf(text, sizeof text, "Cannot load PDF image: %.180s", e->side->image_path);
            fail(p, text);
            return;
        }
        if (p->image_count == p->image_capacity) {
            // Capacity starts at 8 and doubles. The array can move here, so the reference to the
            // slot is taken afterwards.
            p->image_capacity = p->image_capacity ? p->image_capacity * 2 : 8;
            p->images = static_cast<PdfImage *>(mem_realloc_checked(p->images, sizeof(PdfImage) * p->image_capacity));
        }
        PdfImage &slot = p->images[p->image_count];
        const size_t n = std::strlen(e->side->image_path) + 1;
        slot.path = static_cast<char *>(mem_alloc_checked(n));
        std::memcpy(slot.path, e->side->image_path, n);
        std::memset(slot.offsets, 0, sizeof slot.offsets);
        // Objects 1 to 4 are the catalog, the page tree, the page and its content; images take
        // four numbers each from 5 on. pdf_assemble uses the same formula.
        const int base = (int)(4 * index + 5);
        const bool ok = write_image_object(p, &img, base, base + 1, &slot.offsets[0], &slot.offsets[2]) &&
                        write_image_object(p, &img, base + 1, 0, &slot.offsets[1], &slot.offsets[3]);
        image_free(&img);
        // Counted even when writing failed, because the slot already owns its path and page_free
        // goes by this count.
        p->image_count++;
        if (!ok) {
            fail(p);
            return;
        }
    }
    auto map = [&](Vec3 v) { return xform_apply(&xform, v); };
    const Vec3 o = map(e->p0);
    // Mapping the end point and subtracting the mapped origin leaves the edge as a pure direction,
    // without the translation in xform.
    const Vec3 u = vec3_sub(map(vec3_add(e->p0, e->p1)), o);
    const Vec3 v = vec3_sub(map(vec3_add(e->p0, e->p2)), o);
    // PDF draws an image into the unit square, and this matrix carries that square to the page.
    // With a scale of 2, an offset of (10, 20), an identity xform, p0 (5, 5), p1 (30, 0) and p2
    // (0, 20), it is 60 0 0 40 20 30.
    const double m[6] = {u.x * p->sx, u.y * p->sy, v.x * p->sx, v.y * p->sy, o.x * p->sx + p->ox, o.y * p->sy + p->oy};
    for (double k : m)
        if (!std::isfinite(k)) {
            fail(p);
            return;
        }
    out_text(p->content, "q ");
    for (double k : m) {
        out_number(p->content, k, 9);
        out_put(p->content, " ", 1);
    }
    // The name matches the /Im entry that pdf_assemble puts into the page's resources.
    out_format(p->content, "cm /Im%zu Do Q\n", index);
}

// Copies a whole temporary file into the output in blocks; false on a read or write error.
bool copy_file(FILE *from, PdfOut *to)
{
    // The file was just written through the same stream, so it has to be flushed and repositioned
    // before it can be read.
    if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0) return false;
    char block[kCopyBlock];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, from)) > 0) out_put(to, block, n);
    // The result covers reading; a failed write is kept in to->error, which pdf_assemble tests
    // after its last flush.
    return !std::ferror(from);
}

// Clearing the pointer and the counts makes a second call harmless.
void page_free(PdfPage *p)
{
    for (size_t i = 0; i < p->image_count; ++i) std::free(p->images[i].path);
    std::free(p->images);
    p->images = nullptr;
    p->image_count = p->image_capacity = 0;
}

bool finite_all(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

// Computes the mapping from drawing units to millimetres on the paper: validate the layout, find
// the plotted area, choose the scale, then place the area. The result is good for use only when
// true is returned.
bool plot_transform(const Drawing *d, const LayoutRecord *L, PlotTransform *out, char *msg, size_t msg_size)
{
    std::memset(out, 0, sizeof *out);
    if (L->plot_area != 1 && L->plot_area != 4 && L->plot_area != 5) {
        set_msg(msg, msg_size, "PDF supports Layout, Extents and Window plot areas.");
        return false;
    }
    const bool units_ok = (L->paper_units == 0 || L->paper_units == 1) && L->rotation >= 0 && L->rotation <= 3;
    const bool finite = finite_all({L->margin_left, L->margin_bottom, L->margin_right, L->margin_top,
                                    L->scale_paper_units, L->scale_drawing_units, L->paper_width, L->paper_height});
    // Conditions written as !(a > b) are also true when a value is NaN.
    if (!units_ok || !finite || !(L->paper_width > 0) || !(L->paper_height > 0) || L->margin_left < 0 ||
        L->margin_bottom < 0 || L->margin_right < 0 || L->margin_top < 0 ||
        !(L->paper_width > L->margin_left + L->margin_right) || !(L->paper_height > L->margin_bottom + L->margin_top) ||
        !(L->scale_paper_units > 0) || !(L->scale_drawing_units > 0)) {
        set_msg(msg, msg_size, "Enter valid paper dimensions, margins, units and scale.");
        return false;
    }
    // Flag 16 selects the standard scale over the custom ratio, flag 4 centres the area on the
    // paper.
    const bool standard = (L->plot_flags & 16) != 0, centred = (L->plot_flags & 4) != 0;
    if (L->plot_area == 4) {
        out->area_min_x = L->window_min_x;
        out->area_min_y = L->window_min_y;
        out->area_max_x = L->window_max_x;
        out->area_max_y = L->window_max_y;
        out->has_area = 1;
    } else if (L->plot_area == 1 || centred || (standard && L->standard_scale_type == 0)) {
        // The extents are needed for an extents plot, for centring and for fitting to the paper.
        // An empty drawing leaves has_area at 0, and the code below then falls back to the plain
        // scale and origin.
        const Box2 box = drawing_extents(d, false);
        if (box.has_point) {
            out->area_min_x = box.xmin;
            out->area_min_y = box.ymin;
            out->area_max_x = box.xmax;
            out->area_max_y = box.ymax;
            out->has_area = 1;
        }
    }
    // A window with equal edges is refused as well as a reversed one, since it has no area to
    // show.
    if (L->plot_area == 4 && (!(out->area_min_x < out->area_max_x) || !(out->area_min_y < out->area_max_y))) {
        set_msg(msg, msg_size, "Window maximum must exceed its minimum.");
        return false;
    }
    // Millimetres per paper unit: 25.4 for inches, 1 for millimetres.
    const double u = L->paper_units == 0 ? 25.4 : 1;
    const double plain = L->scale_paper_units / L->scale_drawing_units;
    double scale = plain;
    if (standard) {
        // Standard type 0 means fit to paper. Other types use their factor, or the custom ratio if
        // the factor is not positive.
        if (L->standard_scale_type != 0) {
            scale = L->standard_scale_factor > 0 ? L->standard_scale_factor : plain;
        } else if (out->has_area) {
            // Each ratio is the printable size over the area's size at scale 1, and the smaller
            // one fits both ways. With 287 by 200 mm printable and an area of 100 by 100 mm, they
            // are 2.87 and 2, so the scale is 2. The floor of 1e-9 avoids a division by zero for
            // flat extents and lets the other axis decide.
            const double h = (L->paper_height - L->margin_top - L->margin_bottom) /
                             std::fmax((out->area_max_y - out->area_min_y) * u, 1e-9);
            const double w = (L->paper_width - L->margin_left - L->margin_right) /
                             std::fmax((out->area_max_x - out->area_min_x) * u, 1e-9);
            scale = std::fmin(h, w);
        }
    }
    out->scale = scale;
    out->mm_per_unit = scale * u;
    if (!out->has_area) {
        // Without an area the drawing's origin goes to the plot origin, measured from the corner
        // of the paper; the margins are not added.
        out->offset_x_mm = L->plot_origin_x * u;
        out->offset_y_mm = L->plot_origin_y * u;
    } else {
        // Moves the lower left corner of the area to the corner of the margins, then shifts it by
        // the plot origin.
        out->offset_x_mm = L->margin_left - out->area_min_x * out->mm_per_unit + L->plot_origin_x * u;
        out->offset_y_mm = L->margin_bottom - out->area_min_y * out->mm_per_unit + L->plot_origin_y * u;
        if (centred) {
            // Half of the space left over goes on each side. In the example of 287 mm for an area
            // printed 200 mm wide, that is 43.5 mm. The plot origin still applies on top.
            out->offset_x_mm += (L->paper_width - L->margin_left - L->margin_right -
                                 (out->area_max_x - out->area_min_x) * out->mm_per_unit) / 2;
            out->offset_y_mm += (L->paper_height - L->margin_bottom - L->margin_top -
                                 (out->area_max_y - out->area_min_y) * out->mm_per_unit) / 2;
        }
    }
    // Valid inputs can still overflow or underflow when multiplied and divided, so the results are
    // tested too.
    if (!std::isfinite(out->mm_per_unit) || !(out->mm_per_unit > 0) || !std::isfinite(out->offset_x_mm) ||
        !std::isfinite(out->offset_y_mm)) {
        set_msg(msg, msg_size, "Invalid plot transform.");
        return false;
    }
    set_msg(msg, msg_size, "");
    return true;
}

namespace {

// Steps 3 to 8: the checks made before any file exists.
bool pdf_check_layout(const Drawing *clone, const LayoutRecord *L, PlotTransform *t, double *page_w, double *page_h,
                      char *msg, size_t msg_size)
{
    // Tested here ahead of plot_transform so that the user gets the message that points to Page
    // Setup.
    if (L->plot_area != 1 && L->plot_area != 4 && L->plot_area != 5) {
        set_msg(msg, msg_size, "PDF supports Layout, Extents and Window plot areas; select one in Page Setup.");
        return false;
    }
    for (uint64_t i = 0; i < clone->entities.count; ++i) {
        const EntityRecord &e = clone->entities.items[i];
        // Viewports are clipped to a plain rectangle by pdf_viewport_begin, so these kinds cannot
        // be reproduced. Those with status 0 do not block the export.
        if (e.type == ENTITY_VIEWPORT && e.side->vp_status != 0 && (e.side->vp_flags & (1 | 0x10000))) {
            set_msg(msg, msg_size, "PDF cannot export perspective or nonrectangular viewport clipping yet.");
            return false;
        }
    }
    if (L->shade_mode != 0 && L->shade_mode != 1) {
        set_msg(msg, msg_size, "Select As displayed or Wireframe for vector PDF export.");
        return false;
    }
    // The margin tests are written as negated comparisons so that NaN is refused as well.
    if (L->paper_units < 0 || L->paper_units > 1 || L->rotation < 0 || L->rotation > 3 || !(L->margin_left >= 0) ||
        !(L->margin_bottom >= 0) || !(L->margin_right >= 0) || !(L->margin_top >= 0) ||
        !(L->paper_width > L->margin_left + L->margin_right) || !(L->paper_height > L->margin_bottom + L->margin_top) ||
        !(L->scale_paper_units > 0) || !(L->scale_drawing_units > 0)) {
        set_msg(msg, msg_size, "PDF requires valid physical paper units, margins, rotation and scale.");
        return false;
    }
    *page_w = L->paper_width * kPointsPerMm;
    *page_h = L->paper_height * kPointsPerMm;
    // The upper limit of 1e7 points is about 3.5 km of paper.
    if (!std::isfinite(*page_w) || !std::isfinite(*page_h) || !(*page_w > 0) || !(*page_h > 0) || *page_w > 1e7 ||
        *page_h > 1e7) {
        set_msg(msg, msg_size, "Invalid PDF paper size.");
        return false;
    }
    return plot_transform(clone, L, t, msg, msg_size);
}

// The file around the content and image files: objects 1 to 4, the images, xref and trailer.
bool pdf_assemble(PdfOut *o, const PdfPage *page, const LayoutRecord *L, double page_w, double page_h, FILE *content,
                  long content_length, long *offsets)
{
    // The length is given because the comment line holds bytes above 127, which tell transfer
    // programs that the file is binary. The two lines make 15 bytes.
    out_put(o, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15);
    // Each offset is taken just before its object is written, and the index in offsets is the
    // object number.
    offsets[1] = o->written;
    out_text(o, "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
    offsets[2] = o->written;
    out_text(o, "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n");
    offsets[3] = o->written;
    out_text(o, "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 ");
    out_number(o, page_w, 9);
    out_put(o, " ", 1);
    out_number(o, page_h, 9);
    out_format(o, "] /Rotate %d /Resources << /XObject << ", L->rotation * 90);
    for (size_t i = 0; i < page->image_count; ++i) out_format(o, "/Im%zu %zu 0 R ", i, 4 * i + 5);
    out_text(o, ">> >> /Contents 4 0 R >> endobj\n");
    offsets[4] = o->written;
    // content_length is the compressed size from the deflater, not the number of bytes written by
    // the page sink.
    out_format(o, "4 0 obj << /Length %ld /Filter /FlateDecode >> stream\n", content_length);
    if (!copy_file(content, o)) return false;
    out_text(o, "\nendstream\nendobj\n");
    const long image_base = o->written;
    // Image offsets were counted from the start of the image file and are shifted by where that
    // file lands. With a base of 5000, an offset of 1200 becomes 6200.
    for (size_t i = 0; i < page->image_count; ++i)
        for (int k = 0; k < 4; ++k) offsets[4 * i + 5 + k] = image_base + page->images[i].offsets[k];
    if (!copy_file(page->image_file, o)) return false;
    const size_t n = 4 * page->image_count + 5;
    const long xref = o->written;
    // Object 0 is the head of the free list and is written literally, so offsets[0] is not used.
    // Readers find entries by position, so each must be exactly 20 bytes, counting the space and
    // the newline at its end.
    out_format(o, "xref\n0 %zu\n0000000000 65535 f \n", n);
    for (size_t i = 1; i < n; ++i) out_format(o, "%010ld 00000 n \n", offsets[i]);
    out_format(o, "trailer << /Size %zu /Root 1 0 R >>\nstartxref\n%ld\n%%%%EOF\n", n, xref);
    // The last bytes may still be in the buffer, so the error flag is meaningful only after this
    // flush.
    out_flush(o);
    return !o->error;
}

}  // namespace

// Renders a clone of the drawing into temporary files, assembles the PDF beside the destination
// and renames it into place as the last step. Until that rename an existing file at path is not
// changed.
bool pdf_write_layout(const char *path, const Drawing *d, int layout_index, const PlotStyleTable *styles, char *msg,
                      size_t msg_size)
{
    // Tells apart temporary names made for the same path within one second.
    static unsigned pdf_counter;
    if (!path || !path[0] || layout_index < 1 || layout_index > d->layout_count) {
        set_msg(msg, msg_size, "Select a paper-space layout and a PDF filename.");
        return false;
    }
    // Activating the layout and clearing the selection change the drawing, so both are done on a
    // copy.
    Drawing *clone = drawing_clone(d);
    if (!layout_activate(clone, layout_index)) {
        drawing_release(clone);
        set_msg(msg, msg_size, "Select a paper-space layout and a PDF filename.");
        return false;
    }
    // Layout numbers start at 1 here, while the array starts at 0.
    const LayoutRecord L = clone->layouts[layout_index - 1];
    for (uint64_t i = 0; i < clone->entities.count; ++i) clone->entities.items[i].selected = 0;
    PlotTransform t;
    double page_w = 0, page_h = 0;
    if (!pdf_check_layout(clone, &L, &t, &page_w, &page_h, msg, msg_size)) {
        drawing_release(clone);
        return false;
    }

    PdfPage page;
    std::memset(&page, 0, sizeof page);
    page.drawing = clone;
    page.styles = *styles;
    page.plot_flags = L.plot_flags;
    page.sx = page.sy = t.mm_per_unit * kPointsPerMm;
    page.ox = t.offset_x_mm * kPointsPerMm;
    page.oy = t.offset_y_mm * kPointsPerMm;
    // With flag 64 line widths follow the plot scale; otherwise they keep their millimetre size on
    // paper.
    page.lineweight_factor = (L.plot_flags & 64) ? t.scale : 1;

    // The temporary name extends the destination path, which puts the file in the same directory
    // and lets the rename replace the destination in one step.
    char temp[kPdfPathLimit + 64];
    ++pdf_counter;
    const int temp_length =
        std::snprintf(temp, sizeof temp, "%s.%lu-%u.tmp", path, (unsigned long)time(nullptr), pdf_counter);
    // Set in advance for the case where the name does not fit and create_exclusive is not called;
    // the message then still gives a fitting reason.
    errno = ENAMETOOLONG;
    FILE *file = temp_length > 0 && (size_t)temp_length < sizeof temp ? create_exclusive(temp, true) : nullptr;
    const int create_errno = errno;
    FILE *content_file = file ? std::tmpfile() : nullptr;
    FILE *image_file = content_file ? std::tmpfile() : nullptr;
    // Each file is opened only if the one before it was, so a null image_file stands for a failure
    // of any of the three.
    if (!image_file) {
        // If the output file exists, errno comes from tmpfile; otherwise the value saved right
        // after create_exclusive applies.
        const int e = file ? errno : create_errno;
        if (content_file) std::fclose(content_file);
        if (file) {
            std::fclose(file);
            unlink(temp);
        }
        char text[320];
        std::snprintf(text, sizeof text, "Cannot create PDF: %s", std::strerror(e));
        set_msg(msg, msg_size, text);
        drawing_release(clone);
        return false;
    }
    PdfOut *content = static_cast<PdfOut *>(mem_alloc_checked(sizeof(PdfOut)));
    // Clears the fields up to the buffer, whose contents do not matter while used is 0.
    std::memset(content, 0, offsetof(PdfOut, buffer));
    content->file = content_file;
    PdfDeflate *deflater = static_cast<PdfDeflate *>(mem_alloc_checked(sizeof(PdfDeflate)));
    deflate_begin(deflater, content_file);
    content->deflate = deflater;
    page.content = content;
    page.image_file = image_file;

    // Everything is clipped to the printable area; a window is clipped to as well.
    out_text(content, "q\n");
    // The two pairs supply the four operands of re. The round caps and joins set after the clip
    // hide gaps where separately stroked segments meet.
    put_pair(content, L.margin_left * kPointsPerMm, L.margin_bottom * kPointsPerMm, "");
    put_pair(content, (L.paper_width - L.margin_left - L.margin_right) * kPointsPerMm,
             (L.paper_height - L.margin_bottom - L.margin_top) * kPointsPerMm, "re W n\n1 J 1 j\n");
    // This second clip intersects the first, so a window larger than the printable area is still
    // cut at the margins.
    if (L.plot_area == 4) {
        const double wx = t.area_min_x * page.sx + page.ox, wy = t.area_min_y * page.sy + page.oy;
        const double ww = (t.area_max_x - t.area_min_x) * page.sx, wh = (t.area_max_y - t.area_min_y) * page.sy;
        if (!finite_all({wx, wy, ww, wh})) fail(&page);
        put_pair(content, wx, wy, "");
        put_pair(content, ww, wh, "re W n\n");
    }
    // Finite millimetre values may overflow when turned into points. sy equals sx and needs no
    // test of its own.
    if (!finite_all({page.sx, page.ox, page.oy})) fail(&page);

    RenderSink sink;
    // Callbacks that are not assigned below stay null.
    std::memset(&sink, 0, sizeof sink);
    sink.on_segment = pdf_segment;
    sink.on_text = pdf_text;
    sink.on_triangle = pdf_triangle;
    sink.on_fill_triangle = pdf_triangle;
    sink.on_polygon = pdf_polygon;
    sink.on_image = pdf_image;
    sink.on_viewport_begin = pdf_viewport_begin;
    sink.on_viewport_end = pdf_viewport_end;
    sink.user = &page;
    sink.pixels_per_unit = 1000;
    sink.apply_linetypes = 1;
    sink.plotting = 1;
    sink.plot_viewport_borders = (L.plot_flags & 1) ? 1 : 0;
    if (!page.failed) render_drawing(clone, &sink);
    // Matches the q that opened the page.
    out_text(content, "Q\n");
    // The writer's remaining bytes must reach the deflater before deflate_end closes the stream.
    out_flush(content);
    const bool deflated = deflate_end(deflater);
    // Read after deflate_end, which adds the last blocks and the tail, and before the deflater is
    // freed.
    const long content_length = deflater->written;
    deflate_free(deflater);
    std::free(deflater);
    // Errors are gathered from each layer: the page sink, the deflater, the buffered writer and
    // stdio.
    bool good = !page.failed && deflated && !content->error && !std::ferror(content_file) && content_length >= 0;

    // One entry for each object number, including 0: two images give 13 entries for objects 0 to
    // 12.
    const size_t n = 4 * page.image_count + 5;
    long *offsets = static_cast<long *>(std::calloc(n, sizeof(long)));
    // The deflater is already gone at this point; everything else acquired so far is released
    // here.
    if (!offsets) {
        std::fclose(file);
        unlink(temp);
        std::fclose(content_file);
        std::fclose(image_file);
        std::free(content);
        page_free(&page);
        drawing_release(clone);
        set_msg(msg, msg_size, "Insufficient memory for PDF index; destination preserved.");
        return false;
    }
    PdfOut *o = static_cast<PdfOut *>(mem_alloc_checked(sizeof(PdfOut)));
    std::memset(o, 0, offsetof(PdfOut, buffer));
    o->file = file;
    if (good) good = pdf_assemble(o, &page, &L, page_w, page_h, content_file, content_length, offsets);
    good = !std::ferror(file) && good;
    // fclose stands before the && so that each file is closed even after a failure. Closing the
    // output also writes what stdio still holds, so a full disk may show up here.
    good = std::fclose(file) == 0 && good;
    good = std::fclose(content_file) == 0 && good;
    good = std::fclose(image_file) == 0 && good;
    // A stop of the guard during the walk leaves an incomplete page: the destination stays.
    good = good && file_op_check(nullptr, 0);
    // Reached only with good still true, after the output file has been closed.
    good = good && rename_file(temp, path);
    std::free(o);
    std::free(offsets);
    std::free(content);
    drawing_release(clone);
    // Also covers a rename that failed, where the finished temporary file would otherwise be left
    // behind.
    if (!good) {
        unlink(temp);
        set_msg(msg, msg_size, page.message[0] ? page.message : kFailedText);
        page_free(&page);
        return false;
    }
    page_free(&page);
    set_msg(msg, msg_size, "");
    return true;
}

// The entry point: it runs pdf_write_layout between the begin and end of the file operation guard.
bool pdf_export(const char *path, const Drawing *d, int layout_index, const PlotStyleTable *styles, char *msg,
                size_t msg_size)
{
    // Bad arguments return before the guard is started, and msg is left as it was.
    if (!path || !path[0] || std::strlen(path) >= kPdfPathLimit || !d || !styles || !msg || !msg_size) return false;
    file_op_begin("Exporting PDF", kFileOpSaveLimitMs);
    msg[0] = 0;
    // After file_op_begin there is no early return, so file_op_end runs on success and failure
    // alike and supplies the final result.
    const bool ok = file_op_check(msg, msg_size) && pdf_write_layout(path, d, layout_index, styles, msg, msg_size);
    return file_op_end(ok, msg, msg_size);
}
