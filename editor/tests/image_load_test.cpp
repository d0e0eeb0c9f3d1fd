// Picture files: size limits, BMP variants, PNG round trip.
#include <gtest/gtest.h>

#include "model/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

namespace {

// mkdtemp replaces the X characters in place, so the template must be a writable array and not a
// string literal.
std::string temp_dir()
{
    char tmpl[] = "/tmp/mirelkan-image-XXXXXX";
    const char *d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

// Writes the low byte first, as BMP requires, whatever the byte order of the host. A negative
// height passes through as its two's complement.
void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(v >> (8 * i));
}

void put16(unsigned char *p, uint16_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
}

// A BMP of w x h pixels with the given header values; pixel (x, y) of the stored rows is (x, y, 7).
std::string write_bmp(const std::string &path, int w, int h, int bpp, int planes, int compression)
{
    int bytes = bpp / 8 ? bpp / 8 : 1;
    // BMP rows are padded to a multiple of 4 bytes: three 24-bit pixels take 9 bytes and are
    // stored in 12.
    size_t stride = ((size_t)w * bytes + 3) & ~(size_t)3;
    int rows = h < 0 ? -h : h;
    std::vector<unsigned char> file(54 + stride * rows, 0);
    file[0] = 'B';
    file[1] = 'M';
    put32(&file[2], (uint32_t)file.size());
    // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header.
    put32(&file[10], 54);
    put32(&file[14], 40);
    put32(&file[18], (uint32_t)w);
    put32(&file[22], (uint32_t)h);
    put16(&file[26], (uint16_t)planes);
    put16(&file[28], (uint16_t)bpp);
    put32(&file[30], (uint32_t)compression);
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < w; ++x) {
            unsigned char *p = &file[54 + r * stride + x * bytes];
            // The stored order is blue, green, red, so blue is always 7, green is the stored row
            // and red is x.
            p[0] = 7;
            if (bytes > 1)
                p[1] = (unsigned char)r;
            if (bytes > 2)
                p[2] = (unsigned char)x;
            // A fourth byte other than 255, so a loader that took it for alpha would be noticed.
            if (bytes > 3)
                p[3] = 9;
        }
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return path;
}

void write_jpeg(const std::string &path, int w, int h)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // libjpeg needs the error handler in place before the compressor is created, since creation
    // can already report errors.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = (JDIMENSION)w;
    c.image_height = (JDIMENSION)h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row((size_t)w * 3, 200);
    // The library advances next_scanline itself; the same grey row is passed for each line.
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

} // namespace

TEST(ImageLoad, JpegDecodesWithOpaqueAlpha)
{
    std::string dir = temp_dir();
    std::string p = dir + "/j.jpg";
    write_jpeg(p, 16, 8);
    ImageBuffer img{};
    ASSERT_TRUE(load_image(&img, p.c_str()));
    EXPECT_EQ(img.width, 16);
    EXPECT_EQ(img.height, 8);
    EXPECT_EQ(img.pixels[3], 255);
    // JPEG is lossy, so the grey of 200 is only expected to within 3.
    EXPECT_NEAR(img.pixels[0], 200, 3);
    image_free(&img);
    // A truncated JPEG is refused and leaves the buffer alone.
    FILE *f = std::fopen(p.c_str(), "r+b");
    // Cuts the file to 40 bytes, which ends it before any picture data.
    ftruncate(fileno(f), 40);
    std::fclose(f);
    EXPECT_FALSE(load_image(&img, p.c_str()));
    EXPECT_EQ(img.pixels, nullptr);
    std::remove(p.c_str());
    rmdir(dir.c_str());
}

TEST(ImageLoad, PngSizeLimits)
{
    std::string dir = temp_dir();
    struct Case {
        int w, h;
        bool loads;
    } cases[] = {{8192, 2048, true}, {8193, 1, false}, {4097, 4097, false}, {3, 2, true}};
    for (const Case &c : cases) {
        std::vector<unsigned char> px((size_t)c.w * c.h * 4, 0);
        px[0] = 10;
        px[3] = 128;
        std::string path = dir + "/p.png";
        ASSERT_TRUE(save_png(path.c_str(), c.w, c.h, px.data())) << c.w << "x" << c.h;
        ImageBuffer img{};
        EXPECT_EQ(load_image(&img, path.c_str()), c.loads) << c.w << "x" << c.h;
        if (c.loads) {
            EXPECT_EQ(img.width, c.w);
            EXPECT_EQ(img.height, c.h);
            // Red 10 with alpha 128 would come back as about 5 if the colours were multiplied by
            // alpha.
            EXPECT_EQ(img.pixels[0], 10);
            EXPECT_EQ(img.pixels[3], 128); // alpha kept
        }
        image_free(&img);
        std::remove(path.c_str());
        // Saving must not leave its temporary file beside the picture.
        EXPECT_NE(access((path + ".render.tmp").c_str(), F_OK), 0);
    }
    rmdir(dir.c_str());
}

TEST(ImageLoad, BmpVariantsAndRefusals)
{
    std::string dir = temp_dir();
    std::string p = dir + "/b.bmp";
    ImageBuffer img{};
    // Bottom-up 24-bit: the first stored row is the bottom row.
    write_bmp(p, 3, 2, 24, 1, 0);
    ASSERT_TRUE(load_image(&img, p.c_str()));
    EXPECT_EQ(img.height, 2);
    // Two rows of three pixels come out top row first, so the bottom row's last pixel is number 1
    // * 3 + 2 = 5.
    EXPECT_EQ(img.pixels[(1 * 3 + 2) * 4 + 0], 2); // bottom row x = 2: red = x
    EXPECT_EQ(img.pixels[(1 * 3 + 2) * 4 + 1], 0); // stored row 0
    EXPECT_EQ(img.pixels[(1 * 3 + 2) * 4 + 2], 7);
    // Top-down 32-bit: the fourth byte is ignored.
    write_bmp(p, 2, -2, 32, 1, 0);
    ASSERT_TRUE(load_image(&img, p.c_str()));
    EXPECT_EQ(img.pixels[1], 0); // first stored row is the top row
    EXPECT_EQ(img.pixels[3], 255);
    image_free(&img);
    struct Case {
        const char *name;
        int bpp, planes, compression;
    } refused[] = {{"16 bpp", 16, 1, 0}, {"two planes", 24, 2, 0}, {"compressed", 24, 1, 1}};
    // The buffer was freed above, so a null pointer after each refusal shows that nothing was left
    // in it.
    for (const Case &c : refused) {
        write_bmp(p, 2, 2, c.bpp, c.planes, c.compression);
        EXPECT_FALSE(load_image(&img, p.c_str())) << c.name;
        EXPECT_EQ(img.pixels, nullptr) << c.name;
    }
    // One byte: read as JPEG and refused.
    FILE *f = std::fopen(p.c_str(), "wb");
    std::fputc('x', f);
    std::fclose(f);
    EXPECT_FALSE(load_image(&img, p.c_str()));
    std::remove(p.c_str());
    EXPECT_FALSE(load_image(&img, ""));
    EXPECT_FALSE(load_image(&img, std::string(2048, 'a').c_str()));
    // The data is far too short for a picture, so the zero width has to be refused before pixels
    // are read.
    EXPECT_FALSE(save_png((dir + "/x.png").c_str(), 0, 10, (const unsigned char *)"x"));
    // Large enough for the full row, so only the width of 32769 can be the reason for the refusal.
    std::vector<unsigned char> px(32769 * 4);
    EXPECT_FALSE(save_png((dir + "/x.png").c_str(), 32769, 1, px.data()));
    EXPECT_FALSE(save_png(std::string(2076, 'a').c_str(), 1, 1, px.data()));
    rmdir(dir.c_str());
}
