// Picture files: PNG through libpng's simplified interface, JPEG through libjpeg,
// uncompressed 24/32-bit BMP by hand; PNG output through a temporary name.
#include "model/image.h"
#include "model/file_op_guard.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <png.h>
#include <unistd.h>

#include <jpeglib.h>

namespace {

// Decodes picture files into top-down RGBA pixels and writes such pixels out as PNG. Loading opens
// the file, picks a decoder from its leading bytes and hands the caller's buffer over only once
// decoding and the closing file_op_end have both succeeded. Each decoder checks the dimensions
// before allocating pixels, and on failure frees what it allocated and leaves its output alone.
// Loading and saving each run between file_op_begin and file_op_end, with the BMP and JPEG row
// loops polling file_op_check in between.
constexpr long long kImageReadLimitMs = 15000;
constexpr long long kImageWriteLimitMs = 30000;
constexpr size_t kPngTempNameSize = 2088;

// The side limits are tested first, so the product stays small enough not to overflow. The pixel
// limit is tighter than the two sides together: 8192 x 2048 is exactly 16777216 and passes, 8192 x
// 8192 does not.
bool size_ok(long long w, long long h)
{
    return w >= 1 && w <= kImageMaxSide && h >= 1 && h <= kImageMaxSide && w * h <= kImageMaxPixels;
}

// Never returns null, because running out of memory ends the program. Callers must check the
// dimensions first, as the size is computed here without an overflow test.
unsigned char *alloc_pixels(long long w, long long h)
{
    unsigned char *p = (unsigned char *)std::malloc((size_t)(w * h * 4));
    if (!p) {
        std::fputs("MIRELKAN: out of memory\n", stderr);
        std::abort();
    }
    return p;
}

bool read_png(FILE *f, ImageBuffer *out)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&img, f))
        return false;
    if (!size_ok(img.width, img.height)) {
        png_image_free(&img);
        return false;
    }
    // Setting the format between the begin and finish calls makes libpng convert whatever the file
    // holds to four 8-bit channels, matching the 4 bytes per pixel allocated below.
    img.format = PNG_FORMAT_RGBA;
    unsigned char *pixels = alloc_pixels(img.width, img.height);
    if (!png_image_finish_read(&img, nullptr, pixels, 0, nullptr)) {
        png_image_free(&img);
        std::free(pixels);
        return false;
    }
    out->width = (int32_t)img.width;
    out->height = (int32_t)img.height;
    out->pixels = pixels;
    return true;
}

uint32_t le32(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

uint16_t le16(const unsigned char *p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}

bool read_bmp(FILE *f, ImageBuffer *out)
{
    unsigned char h[54];
    if (std::fread(h, 1, sizeof h, f) != sizeof h)
        return false;
    uint32_t offset = le32(h + 10);
    uint32_t info_size = le32(h + 14);
    int32_t width = (int32_t)le32(h + 18);
    int32_t height = (int32_t)le32(h + 22);
    uint16_t planes = le16(h + 26);
    uint16_t bpp = le16(h + 28);
    uint32_t compression = le32(h + 30);
    // The lower bound on height also rules out INT32_MIN, whose negation would not fit. An offset
    // under 54 would place the pixels inside the header just read.
    if (info_size < 40 || width < 1 || width > kImageMaxSide || height == 0 || height < -kImageMaxSide ||
        height > kImageMaxSide || planes != 1 || compression != 0 || (bpp != 24 && bpp != 32) ||
        offset < 54)
        return false;
    long long rows = height < 0 ? -(long long)height : height;
    if ((long long)width * rows > kImageMaxPixels)
        return false;
    if (std::fseek(f, (long)offset, SEEK_SET) != 0)
        return false;
    size_t bytes_pp = bpp / 8;
    // BMP rows are padded to a multiple of 4 bytes. A 24-bit row 5 pixels wide has 15 bytes, and
    // (15 + 3) with the low two bits cleared gives 16.
    size_t stride = ((size_t)width * bytes_pp + 3) & ~(size_t)3;
    unsigned char *row = (unsigned char *)std::malloc(stride);
    unsigned char *pixels = alloc_pixels(width, rows);
    bool ok = row != nullptr;
    for (long long r = 0; ok && r < rows; ++r) {
        if (!file_op_check(nullptr, 0) || std::fread(row, 1, stride, f) != stride) {
            ok = false;
            break;
        }
        // A positive height means the rows are stored bottom-up: with 10 rows, file row 0 goes to
        // output row 9. A negative height means they are already top-down.
        long long y = height < 0 ? r : rows - 1 - r;
        unsigned char *dst = pixels + (size_t)y * (size_t)width * 4;
        for (int32_t x = 0; x < width; ++x) {
            const unsigned char *s = row + (size_t)x * bytes_pp;
            // BMP stores blue, green, red, so the channels are swapped. The fourth byte of a
            // 32-bit pixel is ignored and the result is opaque.
            dst[x * 4 + 0] = s[2];
            dst[x * 4 + 1] = s[1];
            dst[x * 4 + 2] = s[0];
            dst[x * 4 + 3] = 255;
        }
    }
    std::free(row);
    if (!ok) {
        std::free(pixels);
        return false;
    }
    out->width = width;
    out->height = (int32_t)rows;
    out->pixels = pixels;
    return true;
}

// mgr must stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and
// jpeg_error_exit casts it back to reach jump.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires error_exit not to return, so control jumps back to the setjmp in read_jpeg.
void jpeg_error_exit(j_common_ptr cinfo)
{
    JpegError *e = (JpegError *)cinfo->err;
    longjmp(e->jump, 1);
}

void jpeg_silent(j_common_ptr) {}

bool read_jpeg(FILE *f, ImageBuffer *out)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Volatile because it is assigned after setjmp; without it the value read after a longjmp
    // would be indeterminate and the free could miss the buffer.
    unsigned char *volatile pixels = nullptr;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_error_exit;
    err.mgr.output_message = jpeg_silent;
    // Fatal libjpeg errors from any call below land here, so the error handlers are installed
    // first and this point is set before the decompressor is created.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(pixels);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    if (!size_ok(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3 || !size_ok(cinfo.output_width, cinfo.output_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    int w = (int)cinfo.output_width, h = (int)cinfo.output_height;
    pixels = alloc_pixels(w, h);
    // The row buffer belongs to the decompressor's image pool and goes away with
    // jpeg_destroy_decompress, so no path frees it separately.
    JSAMPROW line = (JSAMPROW)(*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, (JDIMENSION)w * 3, 1)[0];
    while (cinfo.output_scanline < cinfo.output_height) {
        if (!file_op_check(nullptr, 0)) {
            jpeg_destroy_decompress(&cinfo);
            std::free(pixels);
            return false;
        }
        // Taken before the read, since jpeg_read_scanlines advances output_scanline.
        unsigned y = cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &line, 1);
        unsigned char *dst = pixels + (size_t)y * (size_t)w * 4;
        for (int x = 0; x < w; ++x) {
            dst[x * 4 + 0] = line[x * 3 + 0];
            dst[x * 4 + 1] = line[x * 3 + 1];
            dst[x * 4 + 2] = line[x * 3 + 2];
            dst[x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->width = w;
    out->height = h;
    out->pixels = pixels;
    return true;
}

// Opens the path for reading only when it is a regular file, without blocking on a FIFO or
// device that replaced it after the check.
FILE *open_regular_file(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // The type is tested on the open descriptor, not on the path, so it describes the very file
    // that will be read. F_SETFL with 0 then clears O_NONBLOCK for ordinary reads.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE *f = fdopen(fd, "rb");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only on failure
    // must it be closed here.
    if (!f)
        close(fd);
    return f;
}

} // namespace

bool load_image(ImageBuffer *image, const char *path)
{
    if (!image || !path || !*path || std::strlen(path) >= kImagePathSize)
        return false;
    file_op_begin("Loading image", kImageReadLimitMs);
    ImageBuffer decoded;
    std::memset(&decoded, 0, sizeof decoded);
    bool ok = check_input_file(path, nullptr, 0);
    FILE *f = ok ? open_regular_file(path) : nullptr;
    ok = f != nullptr;
    if (ok) {
        unsigned char head[8];
        size_t n = std::fread(head, 1, sizeof head, f);
        // The decoders expect to start at byte 0, so the bytes read for detection are given back.
        std::rewind(f);
        // Anything without a PNG or BMP signature is tried as JPEG, and libjpeg rejects what is
        // not one.
        if (n == 8 && png_sig_cmp(head, 0, 8) == 0)
            ok = read_png(f, &decoded);
        else if (n >= 2 && head[0] == 'B' && head[1] == 'M')
            ok = read_bmp(f, &decoded);
        else
            ok = read_jpeg(f, &decoded);
        std::fclose(f);
    }
    // file_op_end stands first so that it runs even after a failure, closing the operation opened
    // above.
    ok = file_op_end(ok, nullptr, 0) && ok;
    if (!ok) {
        std::free(decoded.pixels);
        return false;
    }
    // The old pixels are freed, so the field must be null or a malloc block on entry. The whole
    // record is replaced, which also zeroes path and the file stamps; a caller that needs them
    // must fill them in afterwards.
    std::free(image->pixels);
    *image = decoded;
    return true;
}

bool save_png(const char *path, int width, int height, const unsigned char *rgba)
{
    if (!path || !*path || width < 1 || width > kPngMaxSide || height < 1 || height > kPngMaxSide || !rgba)
        return false;
    char tmp[kPngTempNameSize];
    // The suffix takes 11 characters plus the terminator, so paths of up to 2076 characters fit
    // and longer ones are refused rather than cut.
    int n = std::snprintf(tmp, sizeof tmp, "%s.render.tmp", path);
    if (n < 0 || (size_t)n >= sizeof tmp)
        return false;
    file_op_begin("Saving image", kImageWriteLimitMs);
    // O_EXCL makes the save fail when the temporary name already exists, and that existing file is
    // then left in place.
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    if (ok) {
        close(fd);
        png_image img;
        std::memset(&img, 0, sizeof img);
        img.version = PNG_IMAGE_VERSION;
        img.width = (png_uint_32)width;
        img.height = (png_uint_32)height;
        img.format = PNG_FORMAT_RGBA;
        ok = png_image_write_to_file(&img, tmp, 0, rgba, 0, nullptr) != 0;
        ok = ok && file_op_check(nullptr, 0);
        // The target is replaced only after a complete write. The temporary file sits in the same
        // directory, so the rename stays within one file system and a failed write leaves the old
        // picture intact.
        if (ok)
            ok = std::rename(tmp, path) == 0;
        if (!ok)
            std::remove(tmp);
    }
    return file_op_end(ok, nullptr, 0) && ok;
}

void image_free(ImageBuffer *image)
{
    if (!image)
        return;
    std::free(image->pixels);
    // Clearing the record makes a second call harmless, since it then frees a null pointer.
    std::memset(image, 0, sizeof *image);
}
