// Screen wipeouts and images: scanline spans, frames, missing pictures, resampling, and the
// picture cache refusing what is not a regular file of a decodable size.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "app_test_support.h"
#include "model/image.h"
#include "model/memory.h"
#include "screen_support.h"
#include "view/cpu_raster.h"
#include "view/screen_images.h"

namespace {

EntityRecord wipeout(std::vector<Vec3> corners)
{
    EntityRecord e = entity_init(ENTITY_WIPEOUT, 0);
    entity_set_vertex_count(&e, corners.size());
    for (size_t i = 0; i < corners.size(); ++i) e.vertices[i] = Vertex4{corners[i].x, corners[i].y, 0, 0};
    return e;
}

EntityRecord image(const char *path, Vec3 origin, double w, double h)
{
    EntityRecord e = entity_init(ENTITY_IMAGE, 0);
    e.p0 = origin;
    e.p1 = Vec3{w, 0, 0};
    e.p2 = Vec3{0, h, 0};
    e.side.edit()->image_path = mem_strdup_checked(path);
    return e;
}

Xform identity()
{
    Xform x;
    xform_identity(&x);
    return x;
}

}  // namespace

TEST(ScreenImages, WipeoutSpansStartAtRoundedColumns)
{
    struct Case {
        double left;
        float first_column;
    } cases[] = {{10.5, 10}, {10.6, 11}, {10.4, 10}};
    for (const Case &c : cases) {
        ScreenFixture f(100, 100, false);
        f.doc()->options.model_background = 0x123456;
        f.drawing()->wipeout_frame = 0;
        // Drawing y 10..30 is window rows 126..146 at scale 1.
        EntityRecord e = wipeout({{c.left, 10, 0}, {40, 10, 0}, {40, 30, 0}, {c.left, 30, 0}});
        screen_sink_polygon(&e, 7, 0, 0, f.app, identity());
        ASSERT_EQ(f.rec.count, 20u) << c.left;  // rows 126..145, no frame
        for (size_t i = 0; i < f.rec.count; ++i) {
            EXPECT_EQ(f.rec.ops[i].x0, c.first_column);
            EXPECT_EQ(f.rec.ops[i].x1, 39);
            EXPECT_EQ(op_rgb(f.rec.ops[i]), 0x123456);
        }
        EXPECT_EQ(f.rec.ops[0].y0, 126);
        entity_destroy(&e);
    }
}

TEST(ScreenImages, WipeoutFramesAndDegenerateOutlines)
{
    ScreenFixture f(100, 100, false);
    f.doc()->options.model_background = 0xFFFFFF;
    EntityRecord two = wipeout({{10, 10, 0}, {40, 10, 0}});
    screen_sink_polygon(&two, 7, 0, 0, f.app, identity());
    EXPECT_EQ(f.rec.count, 0u);
    EntityRecord tri = wipeout({{10, 10, 0}, {40, 10, 0}, {10, 40, 0}});
    f.drawing()->wipeout_frame = 0;
    screen_sink_polygon(&tri, 7, 1, 0, f.app, identity());  // selected: cyan frame anyway
    size_t n = f.rec.count;
    ASSERT_GE(n, 3u);
    EXPECT_EQ(op_rgb(f.rec.ops[n - 1]), 0x00FFFF);
    f.clear();
    f.drawing()->wipeout_frame = 1;
    screen_sink_polygon(&tri, 7, 0, 0, f.app, identity());  // frame in ACI 7 turned black
    EXPECT_EQ(op_rgb(f.rec.ops[f.rec.count - 1]), 0x000000);
    // Clipped by a viewport: spans stay inside the clip.
    f.clear();
    CanvasRect clip{20, 56, 10, 100};
    canvas_clip_set(f.app, &clip);
    f.drawing()->wipeout_frame = 0;
    screen_sink_polygon(&tri, 7, 0, 0, f.app, identity());
    for (size_t i = 0; i < f.rec.count; ++i) {
        EXPECT_GE(f.rec.ops[i].x0, 20);
        EXPECT_LE(f.rec.ops[i].x1, 29);
    }
    entity_destroy(&two);
    entity_destroy(&tri);
}

TEST(ScreenImages, MissingPictureIsARedFrameWithACross)
{
    for (uint8_t selected = 0; selected < 2; ++selected) {
        ScreenFixture f(200, 200, false);
        EntityRecord e = image("/nonexistent/picture.png", Vec3{10, 10, 0}, 100, 50);
        screen_sink_image(&e, 7, selected, 0, f.app, identity());
        ASSERT_EQ(f.rec.count, 6u);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(op_rgb(f.rec.ops[i]), selected ? 0x00FFFF : 0xFF0000);
        EXPECT_EQ(op_rgb(f.rec.ops[4]), 0xFF0000);
        EXPECT_EQ(op_rgb(f.rec.ops[5]), 0xFF0000);
        entity_destroy(&e);
    }
}

TEST(ScreenImages, PictureIsResampledBilinearlyWithAlpha)
{
    app_test::TempDir dir;
    // 2 x 2: red, green / blue, transparent.
    const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 0};
    std::string path = dir / "p.png";
    ASSERT_TRUE(save_png(path.c_str(), 2, 2, px));
    ScreenFixture f(300, 300);
    f.doc()->options.model_background = 0;
    // 200 x 200 pixels from window column 50, rows 56 + 50 .. 56 + 250.
    EntityRecord e = image(path.c_str(), Vec3{50, 50, 0}, 200, 200);
    canvas_set_colour(f.app, 0, 0, 0, 255);
    canvas_fill_rect(f.app, 0, 0, 300, 356);
    f.clear();
    screen_sink_image(&e, 7, 0, 0, f.app, identity());
    ASSERT_EQ(f.count(CANVAS_IMAGE), 1u);
    EXPECT_EQ(f.count(CANVAS_LINE), 0u);  // no frame unless selected
    // Top-left quarter near the corner: the red texel; top-right: green.
    EXPECT_EQ(f.pixel(60, 116), 0xFF0000);
    EXPECT_EQ(f.pixel(240, 116), 0x00FF00);
    EXPECT_EQ(f.pixel(60, 296), 0x0000FF);
    // Next to the transparent texel: the neighbours' colours at reduced alpha over black.
    int32_t p = f.pixel(240, 296);
    EXPECT_EQ(p, 0x000000);
    int32_t edge = f.pixel(150, 296);  // halfway between blue and transparent
    EXPECT_EQ(edge & 0xFF0000, 0);
    EXPECT_GT(edge & 0xFF, 0x40);
    EXPECT_LT(edge & 0xFF, 0xFF);
    // Selected: the frame in ACI 4 on top.
    f.clear();
    screen_sink_image(&e, 7, 1, 0, f.app, identity());
    ASSERT_EQ(f.count(CANVAS_LINE), 4u);
    // Degenerate on screen: no picture, a selected frame still shows.
    f.clear();
    EntityRecord flat = image(path.c_str(), Vec3{50, 50, 0}, 200, 0);
    screen_sink_image(&flat, 7, 1, 0, f.app, identity());
    EXPECT_EQ(f.count(CANVAS_IMAGE), 0u);
    EXPECT_EQ(f.count(CANVAS_LINE), 4u);
    entity_destroy(&e);
    entity_destroy(&flat);
}

TEST(ScreenImages, PictureHiddenBehindASurfaceWritesDepth)
{
    app_test::TempDir dir;
    const unsigned char px[4] = {255, 255, 0, 255};
    std::string path = dir / "y.png";
    ASSERT_TRUE(save_png(path.c_str(), 1, 1, px));
    ScreenFixture f(100, 100, false);
    f.doc()->view_mode = 2;
    ASSERT_TRUE(cpu_raster_prepare(f.app));
    for (int32_t i = 0; i < 100 * 50; ++i) f.app->screen.z_buffer[i] = 5;  // top half: a surface at z 5
    EntityRecord e = image(path.c_str(), Vec3{0, 0, 1}, 100, 100);
    screen_sink_image(&e, 7, 0, 0, f.app, identity());
    ASSERT_EQ(f.count(CANVAS_IMAGE), 1u);
    EXPECT_FLOAT_EQ(f.app->screen.z_buffer[0], 5);             // hidden: depth kept
    EXPECT_FLOAT_EQ(f.app->screen.z_buffer[99 * 100 + 50], 1);  // shown: its depth written
    // A line behind the picture is hidden where the picture is opaque.
    f.clear();
    view_draw_segment(f.app, 1, Vec3{0, 20, -5}, Vec3{99, 20, -5});
    canvas_flush(f.app);
    EXPECT_EQ(f.count(CANVAS_POINT), 0u);
    entity_destroy(&e);
}

TEST(ScreenImages, CacheOpensOnlyRegularFilesOfDecodableSize)
{
    app_test::TempDir dir;
    ScreenFixture f(10, 10, false);
    std::string fifo = dir / "pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(material_image_get(f.app, fifo.c_str()), nullptr);  // returns at once
    EXPECT_EQ(material_image_get(f.app, "/dev/zero"), nullptr);
    EXPECT_EQ(material_image_get(f.app, dir.path.c_str()), nullptr);
    // Wider than the 8192-pixel limit: refused without decoding.
    std::vector<unsigned char> wide(9000 * 4, 200);
    std::string big = dir / "wide.png";
    ASSERT_TRUE(save_png(big.c_str(), 9000, 1, wide.data()));
    EXPECT_EQ(material_image_get(f.app, big.c_str()), nullptr);
    // A relative name is found beside the drawing, and cached until the file changes.
    const unsigned char px[4] = {1, 2, 3, 255};
    ASSERT_TRUE(save_png((dir / "rel.png").c_str(), 1, 1, px));
    snprintf(f.doc()->file_path, sizeof f.doc()->file_path, "%s/drawing.dxf", dir.path.c_str());
    const ImageBuffer *a = material_image_get(f.app, "rel.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->pixels[0], 1);
    EXPECT_EQ(material_image_get(f.app, "rel.png"), a);
    const unsigned char px2[8] = {7, 7, 7, 255, 7, 7, 7, 255};
    ASSERT_TRUE(save_png((dir / "rel.png").c_str(), 2, 1, px2));
    const ImageBuffer *b = material_image_get(f.app, "rel.png");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->width, 2);
    EXPECT_EQ(material_image_get(f.app, ""), nullptr);
    EXPECT_EQ(material_image_get(f.app, "absent.png"), nullptr);
}
