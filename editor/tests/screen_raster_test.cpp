// CPU surface rasterizer: depth order, transparency, light, hidden mode, textures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app_test_support.h"
#include "model/image.h"
#include "model/material.h"
#include "screen_support.h"
#include "view/cpu_raster.h"
#include "view/view_render.h"

namespace {

const uint8_t *rgba_at(ScreenFixture &f, int32_t x, int32_t row)
{
    return f.app->screen.color_buffer + ((size_t)row * (size_t)f.doc()->view_width + (size_t)x) * 4;
}

// A MESH of two triangles covering the square [x0, x1] x [y0, y1] at height z.
EntityRecord square_mesh(int32_t layer, int32_t colour, double x0, double y0, double x1, double y1, double z)
{
    EntityRecord e = entity_init(ENTITY_MESH, layer);
    e.colour = colour;
    entity_set_vertex_count(&e, 6);
    const double v[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 6; ++i) e.vertices[i] = Vertex4{v[i][0], v[i][1], z, 1};
    return e;
}

MaterialRecord glass(int32_t rgb, double opacity)
{
    MaterialRecord m = material_default();
    m.present = 1;
    m.colour = rgb;
    m.opacity = opacity;
    return m;
}

}  // namespace

TEST(ScreenRaster, LaterTriangleWinsAtEqualDepth)
{
    ScreenFixture f(40, 40, false);
    f.doc()->view_mode = 2;
    ASSERT_TRUE(cpu_raster_prepare(f.app));
    Vec3 a{0, 0, 0}, b{40, 0, 0}, c{0, 40, 0};
    cpu_raster_triangle_flat(1, 0, f.app, a, b, c);
    cpu_raster_triangle_flat(3, 0, f.app, a, b, c);
    const uint8_t *p = rgba_at(f, 5, 30);  // row 30 of the view = drawing y 9.5
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 219);  // 255 x (0.3 + 0.7 x 0.802), truncated
    EXPECT_EQ(p[3], 255);
    // Outside the triangle stays empty.
    EXPECT_EQ(rgba_at(f, 39, 0)[3], 0);
    EXPECT_TRUE(std::isinf(f.app->screen.z_buffer[39]));
}

TEST(ScreenRaster, LightFacingTheDefaultLightKeepsFullColour)
{
    ScreenFixture f(40, 40, false);
    f.doc()->view_mode = 2;
    ASSERT_TRUE(cpu_raster_prepare(f.app));
    // A face whose normal is the default light direction (0.267, -0.535, 0.802).
    Vec3 n{0.267, -0.535, 0.802};
    Vec3 u = vec3_cross(n, Vec3{1, 0, 0});
    u = vec3_scale(1 / vec3_length(u), u);
    Vec3 v = vec3_cross(n, u);
    Vec3 o{20, 20, 0};
    Vec3 a = vec3_add(o, vec3_scale(-30, u)), b = vec3_add(o, vec3_scale(30, u)), c = vec3_add(o, vec3_scale(30, v));
    cpu_raster_triangle_flat(1, 0, f.app, a, c, b);
    int covered = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint8_t *p = rgba_at(f, x, y);
            if (!p[3]) continue;
            ++covered;
            EXPECT_EQ(p[0], 255);
        }
    EXPECT_GT(covered, 0);
}

TEST(ScreenRaster, EdgeOnAndHiddenFaces)
{
    ScreenFixture f(40, 40, false);
    f.doc()->view_mode = 1;
    ASSERT_TRUE(cpu_raster_prepare(f.app));
    // Seen edge-on in the plan view: nothing.
    cpu_raster_triangle_flat(1, 0, f.app, Vec3{0, 10, 0}, Vec3{30, 10, 0}, Vec3{0, 10, 20});
    for (int32_t i = 0; i < 40 * 40; ++i) ASSERT_EQ(f.app->screen.color_buffer[i * 4 + 3], 0);
    // HIDDEN: black surfaces that hide lines behind them.
    cpu_raster_triangle_flat(1, 0, f.app, Vec3{0, 0, 5}, Vec3{40, 0, 5}, Vec3{0, 40, 5});
    const uint8_t *p = rgba_at(f, 2, 36);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 255);
    view_draw_segment(f.app, 7, Vec3{0, 2, 0}, Vec3{39, 2, 0});
    canvas_flush(f.app);
    size_t behind = f.count(CANVAS_POINT);
    EXPECT_LT(behind, 10u);  // only past the hypotenuse
}

TEST(ScreenRaster, TransparentMaterialOverWhite)
{
    ScreenFixture f(60, 60, false);
    Drawing *d = f.drawing();
    d->ambient = 1;
    d->diffuse = 0;
    int32_t layer = layer_ensure(d, "GLASS", 1);
    d->layers[layer].material = glass(0xFF0000, 0.5);
    int32_t clear = layer_ensure(d, "CLEAR", 1);
    d->layers[clear].material = glass(0x00FF00, 0);
    entity_list_append(&d->entities, square_mesh(0, 7, 0, 0, 60, 60, 0));
    entity_list_append(&d->entities, square_mesh(layer, 1, 10, 10, 50, 50, 1));
    entity_list_append(&d->entities, square_mesh(clear, 1, 0, 0, 8, 8, 2));
    f.doc()->view_mode = 4;
    f.doc()->options.gpu_surfaces = 1;
    view_render(f.app);
    const uint8_t *p = rgba_at(f, 30, 30);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 127);
    EXPECT_EQ(p[2], 127);
    // Opacity 0 draws in neither pass: the white face shows.
    const uint8_t *q = rgba_at(f, 2, 57);
    EXPECT_EQ(q[0], 255);
    EXPECT_EQ(q[1], 255);
    // The composite texture covers the view.
    ASSERT_EQ(f.count(CANVAS_IMAGE), 1u);
}

TEST(ScreenRaster, TexturesTileAndFollowTheMappingMode)
{
    app_test::TempDir dir;
    // 2 x 1 texture: left texel red, right texel blue.
    const unsigned char px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    std::string path = dir / "tex.png";
    ASSERT_TRUE(save_png(path.c_str(), 2, 1, px));
    ScreenFixture f(40, 40, false);
    Drawing *d = f.drawing();
    d->ambient = 1;
    d->diffuse = 0;
    int32_t layer = layer_ensure(d, "TEX", 1);
    MaterialRecord m = glass(0xFFFFFF, 1);
    snprintf(m.texture_path, sizeof m.texture_path, "%s", path.c_str());
    m.scale_u = m.scale_v = 40;  // one tile over the view
    d->layers[layer].material = m;
    entity_list_append(&d->entities, square_mesh(layer, 1, 0, 0, 40, 40, 0));
    f.doc()->view_mode = 4;
    view_render(f.app);
    // Column 2 samples at s = 0.0625: 0.625 of the red texel and, wrapped around, 0.375 of the
    // blue one; column 37 mirrors it.
    const uint8_t *left = rgba_at(f, 2, 20), *right = rgba_at(f, 37, 20), *mid = rgba_at(f, 10, 20);
    EXPECT_EQ(left[0], 159);
    EXPECT_EQ(left[2], 95);
    EXPECT_EQ(right[0], 95);
    EXPECT_EQ(right[2], 159);
    EXPECT_EQ(mid[0], 248);  // 0.975 red at s = 0.2625
    EXPECT_EQ(mid[2], 6);
}
