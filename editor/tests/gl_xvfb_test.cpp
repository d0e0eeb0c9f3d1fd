// The OpenGL surface renderer on a real driver: a private Xvfb server with Mesa's software
// OpenGL (allowed by ZELPA_TEST_GPU3D) renders shaded meshes, and the frame must agree with
// the CPU rasterizer's frame of the same view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ops/mesh_primitives.h"
#include "screen_support.h"
#include "view/cpu_raster.h"
#include "view/gl_surface.h"
#include "view/render_walk.h"
#include "xvfb_support.h"

// Under LeakSanitizer: what the X11, D-Bus and Mesa libraries keep until the process ends is
// not this program's leak.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\nleak:libGLX_mesa.so\nleak:swrast_dri.so\n"
           "leak:libLLVM\n";
}

// LeakSanitizer's switches, present only in sanitizer builds.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

struct Frame {
    std::vector<uint8_t> colour;
    std::vector<float> depth;
};

Frame take(const ScreenFixture &f)
{
    const ScreenViewState *s = &f.app->screen;
    size_t n = (size_t)s->buffer_width * (size_t)s->buffer_height;
    return Frame{std::vector<uint8_t>(s->color_buffer, s->color_buffer + 4 * n),
                 std::vector<float>(s->z_buffer, s->z_buffer + n)};
}

Frame cpu_frame(ScreenFixture &f)
{
    EXPECT_TRUE(cpu_raster_prepare(f.app));
    RenderSink cpu{};
    cpu.on_triangle = cpu_raster_triangle_flat;
    cpu.on_lit_triangle = cpu_raster_triangle;
    cpu.pixels_per_unit = f.doc()->view_scale;
    cpu.user = f.app;
    render_sink_from_view(f.app, &cpu);
    f.app->screen.raster_pass = 0;
    render_drawing(f.drawing(), &cpu);
    return take(f);
}

}  // namespace

TEST(GlXvfb, GpuAndCpuFramesOfShadedMeshesAgree)
{
    xvfb_test::Server server;
    std::string why;
    ASSERT_TRUE(server.start("320x240x24", "", &why)) << why;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("ZELPA_TEST_GPU3D", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // What the X11 back end and the GL driver keep for the process's lifetime (a D-Bus
    // connection among it) is not watched for leaks; the renderer's own allocations are
    // checked by the tests with a fake GL table.
    struct LeakWatchOff {
        LeakWatchOff() { if (__lsan_disable) __lsan_disable(); }
        ~LeakWatchOff() { if (__lsan_enable) __lsan_enable(); }
    } leak_watch_off;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        ScreenFixture f(160, 120, false);
        Document *doc = f.doc();
        doc->view_code = 1;  // isometric
        doc->view_scale = 1.5;
        doc->pan_x = 80;
        doc->pan_y = 50;
        Drawing *d = f.drawing();
        entity_list_append(&d->entities, mesh_sphere(0, 24, 12, 30, Vec3{0, 0, 0}));
        EntityRecord box = mesh_box(0, Vec3{-10, -45, -20}, Vec3{40, -5, 15});
        box.colour = 3;
        entity_list_append(&d->entities, box);
        struct Case {
            int32_t mode;
            const char *name;
        } const modes[] = {{2, "SHADE"}, {1, "HIDDEN"}};
        for (const Case &c : modes) {
            SCOPED_TRACE(c.name);
            doc->view_mode = c.mode;
            ASSERT_TRUE(cpu_raster_prepare(f.app));
            ASSERT_EQ(gl_surface_pass(f.app), kGlPassSuccess) << f.app->screen.gl_state->gpu_status;
            EXPECT_EQ(std::strncmp(f.app->screen.gl_state->gpu_status, "OpenGL surfaces: ", 17), 0);
            Frame gpu = take(f);
            Frame cpu = cpu_frame(f);
            size_t covered = 0, coverage_diff = 0, colour_diff = 0, depth_diff = 0;
            for (size_t i = 0; i < cpu.depth.size(); ++i) {
                bool g = gpu.colour[4 * i + 3] != 0, k = cpu.colour[4 * i + 3] != 0;
                covered += k;
                if (g != k) {
                    ++coverage_diff;
                    continue;
                }
                if (!k) continue;
                int worst = 0;
                for (int ch = 0; ch < 3; ++ch)
                    worst = std::max(worst, std::abs((int)gpu.colour[4 * i + ch] - (int)cpu.colour[4 * i + ch]));
                colour_diff += worst > 3;
                depth_diff += std::fabs(gpu.depth[i] - cpu.depth[i]) > 0.5;
            }
            ASSERT_GT(covered, 4000u);
            // Only pixels along silhouettes and across face edges may differ.
            EXPECT_LE(coverage_diff, covered / 50) << "pixels covered by one renderer only";
            EXPECT_LE(colour_diff, covered / 50) << "pixels of different colour";
            EXPECT_LE(depth_diff, covered / 50) << "pixels of different depth";
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("ZELPA_TEST_GPU3D");
}
