// Thumbnail and preview sinks: fit into the target, flushing, tiny texts, themed colours, and
// releasing the file preview cache.
#include <gtest/gtest.h>

#include "model/memory.h"
#include "screen_support.h"
#include "text_font_fixture.h"
#include "view/preview_sinks.h"

namespace {

PreviewTarget target(Application *app)
{
    PreviewTarget t{};
    t.application = app;
    t.box = Box2{0, 0, 200, 100, 1};
    t.scale = 2;
    t.target_x = 24;
    t.target_y = 24;
    t.target_w = 976;
    t.target_h = 592;
    return t;
}

}  // namespace

TEST(ScreenPreview, BoxIsCentredInTheTarget)
{
    ScreenFixture f(10, 10, false);
    PreviewTarget t = target(f.app);
    float x, y;
    preview_map_point(&t, Vec3{0, 0, 0}, &x, &y);
    EXPECT_FLOAT_EQ(x, 312);
    EXPECT_FLOAT_EQ(y, 420);
    preview_map_point(&t, Vec3{200, 100, 0}, &x, &y);
    EXPECT_FLOAT_EQ(x, 712);
    EXPECT_FLOAT_EQ(y, 220);
    // Projected first when asked: a front view shows z as height.
    t.project = 1;
    t.view_code = 2;
    preview_map_point(&t, Vec3{0, 0, 100}, &x, &y);
    EXPECT_FLOAT_EQ(y, 220);
}

TEST(ScreenPreview, TrianglesFlushEvery512)
{
    ScreenFixture f(10, 10, false);
    PreviewTarget t = target(f.app);
    for (int i = 0; i < 511; ++i) preview_sink_triangle(1, 1, &t, Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 10, 0});
    EXPECT_EQ(f.rec.renderer_flushes, 0u);
    preview_sink_triangle(1, 1, &t, Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 10, 0});
    EXPECT_EQ(f.rec.renderer_flushes, 1u);
    EXPECT_EQ(t.triangle_count, 512);
    ASSERT_EQ(f.count(CANVAS_TRIANGLE), 512u);
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0xFF0000);  // the selected flag is ignored
    EXPECT_FLOAT_EQ(f.rec.ops[0].x0, 312);
}

TEST(ScreenPreview, TextsTinyAndThemed)
{
    FontFolder dir;
    dir.write("PreviewOne.cxf", "[0041] A\nL 0,0,4,0\n");
    ScreenFixture f(10, 10, false);
    Drawing *d = f.drawing();
    StyleRecord s = d->text_styles[0];
    snprintf(s.name, sizeof s.name, "PV");
    snprintf(s.font_file, sizeof s.font_file, "PreviewOne.cxf");
    d->text_styles[d->text_style_count++] = s;
    EntityRecord e = entity_init(ENTITY_TEXT, 0);
    entity_set_text(&e, "A");
    entity_set_style(&e, "PV");
    e.text_height = 2.5;
    Xform id;
    xform_identity(&id);
    PreviewTarget t = target(f.app);
    t.skip_tiny_texts = 1;
    t.scale = 1;
    EXPECT_FALSE(preview_sink_text(&e, 7, 0, 0, &t, id));
    EXPECT_EQ(f.rec.count, 0u);
    t.scale = 2;
    EXPECT_TRUE(preview_sink_text(&e, 7, 0, 0, &t, id));
    ASSERT_EQ(f.rec.count, 1u);
    struct Case {
        int32_t theme;
        int32_t rgb;
    } cases[] = {{0, 0x000000}, {1, 0x000000}, {2, 0xF2F2F2}};
    for (const Case &c : cases) {
        f.clear();
        f.doc()->options.interface_theme = c.theme;
        EXPECT_TRUE(preview_sink_text_themed(&e, 7, 0, 0, &t, id));
        ASSERT_EQ(f.rec.count, 1u);
        EXPECT_EQ(op_rgb(f.rec.ops[0]), c.rgb) << c.theme;
    }
    // During a view rendering ACI 7 is black whatever the theme.
    f.clear();
    f.app->screen.view_render_active = 1;
    preview_sink_text_themed(&e, 7, 0, 0, &t, id);
    EXPECT_EQ(op_rgb(f.rec.ops[0]), 0x000000);
    f.app->screen.view_render_active = 0;
    // No style of that name: "Standard.cxf"; a missing font answers false.
    snprintf(d->text_styles[d->text_style_count - 1].font_file, kNameSize, "NoSuchPreviewFont.cxf");
    EXPECT_FALSE(preview_sink_text(&e, 7, 0, 0, &t, id));
}

TEST(ScreenPreview, FreeingTheFilePreview)
{
    // A preview that holds a drawing of several entity chunks and a texture lets go of both (the
    // sanitizer tree's leak check sees anything kept) and clears the slot; freeing it again, or an
    // empty slot, is harmless.
    FilePreviewCache cache{};
    preview_slot_free(&cache);
    EXPECT_EQ(cache.path[0], 0);
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer *renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr);
    cache.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 8, 8);
    ASSERT_NE(cache.texture, nullptr);
    cache.drawing = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
    drawing_init(cache.drawing);
    for (int i = 0; i < 600; ++i) {
        EntityRecord e = entity_init(i % 2 ? ENTITY_TEXT : ENTITY_POLYLINE, 0);
        if (e.type == ENTITY_TEXT) entity_set_text(&e, "preview");
        else {
            Vec3 points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
            e.vertices = (Vertex4 *)mem_calloc_checked(3, sizeof(Vertex4));
            for (int k = 0; k < 3; ++k) e.vertices[k] = Vertex4{points[k].x, points[k].y, points[k].z, 0};
            e.vertex_count = 3;
        }
        entity_list_append(&cache.drawing->entities, e);
    }
    cache.valid = 1;
    cache.width = 10;
    cache.height = 8;
    snprintf(cache.path, sizeof cache.path, "/tmp/x.dxf");
    snprintf(cache.message, sizeof cache.message, "read");
    preview_slot_free(&cache);
    EXPECT_EQ(cache.texture, nullptr);
    EXPECT_EQ(cache.drawing, nullptr);
    EXPECT_EQ(cache.valid, 0);
    EXPECT_EQ(cache.width, 0);
    EXPECT_EQ(cache.height, 0);
    EXPECT_EQ(cache.path[0], 0);
    EXPECT_EQ(cache.message[0], 0);
    preview_slot_free(&cache);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
