// OpenGL surface renderer against a fake platform and a fake GL table: probe outcomes and
// their log lines, batch limits, materials, the frame target, the matrix and the read-back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/message_log.h"
#include "model/material.h"
#include "screen_support.h"
#include "model/memory.h"
#include "model/views.h"
#include "view/cpu_raster.h"
#include "view/gl_surface.h"

namespace {

// What the fake driver reports and what it was asked.
struct FakeGl {
    const char *driver = "x11";
    const char *renderer = "Fake GPU 1.0";
    std::string missing;       // entry point name the loader does not find
    bool ext_only = false;     // frame-buffer entries only under their EXT names
    bool no_context = false;
    bool compile_fails = false;
    bool link_fails = false;
    GLint max_texture = 16384;
    GLenum framebuffer_status = kGlFramebufferComplete;
    GLenum read_error = kGlNoError;
    // Number of error codes that f_get_error hands out before it reports anything else.
    int pending_errors = 0;
    // Every pixel gets this colour on read-back, apart from the marked row. Alpha 0 stands for a
    // pixel that no surface covered.
    GLubyte read_rgba[4] = {10, 20, 30, 255};
    float read_depth = 0.25f;
    // recorded
    SDL_Window *current_window = nullptr;
    SDL_GLContext current_context = nullptr;
    int draws = 0;
    GLsizei drawn = 0;
    // Holds the latest vertex upload only, nine floats per vertex: position, normal, colour.
    std::vector<float> uploaded;
    GLfloat matrix[16] = {};
    // Starts at -1, a value that shows the uniform was not set.
    GLfloat hide = -1;
    GLsizei viewport_w = 0, viewport_h = 0;
    int contexts_deleted = 0, programs_deleted = 0;
    // Set by a depth read and cleared by the next error query, so read_error is reported once per
    // read.
    bool read_error_pending = false;
};

// The fakes are plain function pointers without a context argument, so they share this one object.
// It must be reset before each scenario.
FakeGl g;
// Only the addresses serve, as distinct non-null handles; nothing reads the characters through
// them.
char g_window_token, g_context_token;

const char *p_driver() { return g.driver; }
SDL_Window *p_current_window() { return g.current_window; }
SDL_GLContext p_current_context() { return g.current_context; }
int p_get_attribute(SDL_GLattr, int *v) { *v = 3; return 0; }
int p_set_attribute(SDL_GLattr, int) { return 0; }
SDL_Window *p_create_window(const char *, int, int, int, int, Uint32) { return (SDL_Window *)&g_window_token; }
// Creating a context also makes it current, as SDL does, so the code under test has to put the
// caller's context back itself.
SDL_GLContext p_create_context(SDL_Window *)
{
    if (g.no_context) return nullptr;
    g.current_window = (SDL_Window *)&g_window_token;
    g.current_context = &g_context_token;
    return &g_context_token;
}
int p_make_current(SDL_Window *w, SDL_GLContext c)
{
    g.current_window = w;
    g.current_context = c;
    return 0;
}
// Counts the call but leaves current_context alone. A test that finds the old context current
// again therefore knows that p_make_current was called for it.
void p_delete_context(SDL_GLContext) { ++g.contexts_deleted; }
void p_destroy_window(SDL_Window *) {}
const char *p_error() { return "no GLX visual"; }

const GLubyte *f_get_string(GLenum) { return (const GLubyte *)g.renderer; }
void f_get_integerv(GLenum name, GLint *v) { *v = name == kGlMaxTextureSize ? g.max_texture : 0; }
// Errors queued beforehand come out first, then the one armed by a depth read. A caller that
// drains until kGlNoError terminates, since both sources run dry.
GLenum f_get_error()
{
    if (g.pending_errors > 0) {
        --g.pending_errors;
        return 0x0500;
    }
    if (g.read_error_pending) {
        g.read_error_pending = false;
        return g.read_error;
    }
    return kGlNoError;
}
void f_viewport(GLint, GLint, GLsizei w, GLsizei h) { g.viewport_w = w; g.viewport_h = h; }
void f_cap(GLenum) {}
void f_clear_depth(GLdouble) {}
void f_clear_colour(GLfloat, GLfloat, GLfloat, GLfloat) {}
void f_clear(GLbitfield) {}
void f_pixel_store(GLenum, GLint) {}
// Fills the caller's buffer as tightly packed RGBA bytes or as one float per pixel, depending on
// the format. It writes w * h elements, so the buffer must be that large.
void f_read_pixels(GLint, GLint, GLsizei w, GLsizei h, GLenum format, GLenum, void *data)
{
    size_t n = (size_t)w * (size_t)h;
    for (size_t i = 0; i < n; ++i) {
        if (format == kGlRgba) {
            std::memcpy((GLubyte *)data + 4 * i, g.read_rgba, 4);
            // the bottom frame-buffer row is marked so that the row flip shows
            if (i < (size_t)w) ((GLubyte *)data)[4 * i] = 99;
        } else {
            ((float *)data)[i] = g.read_depth;
        }
    }
    // Arms read_error after the depth data is written. With its default of kGlNoError the next
    // query still reports success.
    if (format != kGlRgba) g.read_error_pending = true;
}
// Serves textures, frame buffers, render buffers and vertex buffers alike. The shared name 7 is
// enough because no fake looks names up; it only has to be non-zero.
void f_gen(GLsizei n, GLuint *names) { for (GLsizei i = 0; i < n; ++i) names[i] = 7; }
void f_delete(GLsizei, const GLuint *) {}
void f_bind(GLenum, GLuint) {}
void f_tex_parameter(GLenum, GLenum, GLint) {}
void f_tex_image(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *) {}
void f_storage(GLenum, GLenum, GLsizei, GLsizei) {}
void f_fb_texture(GLenum, GLenum, GLenum, GLuint, GLint) {}
void f_fb_renderbuffer(GLenum, GLenum, GLenum, GLuint) {}
GLenum f_check_fb(GLenum) { return g.framebuffer_status; }
GLuint f_create_shader(GLenum) { return 3; }
void f_shader_source(GLuint, GLsizei, const GLchar *const *, const GLint *) {}
void f_compile(GLuint) {}
void f_shader_iv(GLuint, GLenum, GLint *v) { *v = g.compile_fails ? 0 : 1; }
// The size limit passed by the caller bounds the write, including the terminating zero.
void f_info_log(GLuint, GLsizei size, GLsizei *, GLchar *log) { std::snprintf(log, (size_t)size, "0:1(1): error: bad"); }
void f_program_info_log(GLuint, GLsizei size, GLsizei *, GLchar *log) { std::snprintf(log, (size_t)size, "link: no main"); }
void f_delete_shader(GLuint) {}
GLuint f_create_program() { return 5; }
void f_attach(GLuint, GLuint) {}
void f_bind_attrib(GLuint, GLuint, const GLchar *) {}
void f_link(GLuint) {}
void f_program_iv(GLuint, GLenum, GLint *v) { *v = g.link_fails ? 0 : 1; }
void f_delete_program(GLuint) { ++g.programs_deleted; }
void f_use(GLuint) {}
// The location is the index in this list, and f_uniform1 relies on hide being 4. Reordering the
// names would stop g.hide from being recorded.
GLint f_uniform_location(GLuint, const GLchar *name)
{
    static const char *const names[5] = {"matrix", "light", "ambient", "diffuse", "hide"};
    for (GLint i = 0; i < 5; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    return -1;
}
void f_matrix(GLint, GLsizei, GLboolean, const GLfloat *m) { std::memcpy(g.matrix, m, sizeof g.matrix); }
void f_uniform3(GLint, GLfloat, GLfloat, GLfloat) {}
void f_uniform1(GLint loc, GLfloat v) { if (loc == 4) g.hide = v; }
// The size is in bytes and is divided down to floats: one triangle is 108 bytes, hence 27 floats.
// Assigning replaces the previous upload, so sizes do not add up over frames.
void f_buffer_data(GLenum, GLsizeiptr size, const void *data, GLenum)
{
    g.uploaded.assign((const float *)data, (const float *)data + size / (GLsizeiptr)sizeof(float));
}
void f_attrib(GLuint) {}
void f_attrib_pointer(GLuint, GLint, GLenum, GLboolean, GLsizei, const void *) {}
void f_draw(GLenum, GLint, GLsizei count) { ++g.draws; g.drawn = count; }

// The position of each entry must match gl_entry_point_name(i), because p_proc pairs the two by
// index. The casts hide a mismatch from the compiler, so an inserted entry point needs its fake at
// the same place. Entry points with the same parameters share one fake.
void *const kFakeEntries[kGlEntryPointCount] = {
    (void *)f_get_string, (void *)f_get_integerv, (void *)f_get_error, (void *)f_viewport, (void *)f_cap,
    (void *)f_cap, (void *)f_cap, (void *)f_clear_depth, (void *)f_clear_colour, (void *)f_clear,
    (void *)f_pixel_store, (void *)f_read_pixels, (void *)f_gen, (void *)f_delete, (void *)f_bind,
    (void *)f_tex_parameter, (void *)f_tex_image, (void *)f_gen, (void *)f_delete, (void *)f_bind,
    (void *)f_storage, (void *)f_gen, (void *)f_delete, (void *)f_bind, (void *)f_fb_texture,
    (void *)f_fb_renderbuffer, (void *)f_check_fb, (void *)f_create_shader, (void *)f_shader_source,
    (void *)f_compile, (void *)f_shader_iv, (void *)f_info_log, (void *)f_delete_shader, (void *)f_create_program,
    (void *)f_attach, (void *)f_bind_attrib, (void *)f_link, (void *)f_program_iv, (void *)f_program_info_log,
    (void *)f_delete_program, (void *)f_use, (void *)f_uniform_location, (void *)f_matrix, (void *)f_uniform3,
    (void *)f_uniform1, (void *)f_gen, (void *)f_delete, (void *)f_bind, (void *)f_buffer_data, (void *)f_attrib,
    (void *)f_attrib, (void *)f_attrib_pointer, (void *)f_draw,
};

// Looks a name up as a GL loader would, returning null for what the scenario withholds. The
// missing name is compared in full, so withholding a plain name does not withhold its EXT form.
void *p_proc(const char *name)
{
    if (g.missing == name) return nullptr;
    for (size_t i = 0; i < kGlEntryPointCount; ++i) {
        const char *n = gl_entry_point_name(i);
        // Indices 17 to 26 are the frame-buffer group, from generating render buffers or frame
        // buffers to the completeness check. The range has to move if entries are inserted before
        // or within it.
        bool fb = i >= 17 && i <= 26;
        if (std::strcmp(n, name) == 0) return g.ext_only && fb ? nullptr : kFakeEntries[i];
        // A frame-buffer name is also found with EXT appended. With ext_only set the plain lookup
        // above fails, so the loader must ask again with the suffix.
        if (fb && std::strncmp(n, name, std::strlen(n)) == 0 && std::strcmp(name + std::strlen(n), "EXT") == 0)
            return kFakeEntries[i];
    }
    return nullptr;
}

const GlPlatform kFakePlatform = {p_driver,       p_current_window, p_current_context, p_get_attribute,
                                  p_set_attribute, p_create_window,  p_create_context,  p_make_current,
                                  p_delete_context, p_destroy_window, p_proc,            p_error};

// The third vertex is raised by 2, so the triangle is not parallel to the XY plane. Only its x and
// y extent and base height vary between tests.
EntityRecord triangle_mesh(double x0, double y0, double x1, double y1, double z)
{
    EntityRecord e = entity_init(ENTITY_MESH, 0);
    e.colour = 1;
    entity_set_vertex_count(&e, 3);
    e.vertices[0] = Vertex4{x0, y0, z, 1};
    e.vertices[1] = Vertex4{x1, y0, z, 1};
    e.vertices[2] = Vertex4{x0, y1, z + 2, 1};
    return e;
}

// Gives each test a fresh fake driver and a small screen, and measures log lines from a baseline.
// Tests add surfaces, call frame() and then inspect both the renderer's state and what the fake
// recorded.
struct GlFixture : ::testing::Test {
    ScreenFixture f{40, 30, false};
    int32_t initial_log = 0;
    void SetUp() override
    {
        g = FakeGl{};
        gl_platform_set(&kFakePlatform);
        // A value inherited from the environment could let software renderers pass the probe, so
        // it is cleared first.
        unsetenv("ZELPA_TEST_GPU3D");
        f.doc()->view_mode = 2;
        f.doc()->view_scale = 1;
        initial_log = f.doc()->log_count;
    }
    void TearDown() override
    {
        // The view is freed while the fake platform is still installed, so that its GL clean-up
        // reaches the fakes and not the real platform.
        screen_view_free(f.app);
        gl_platform_set(nullptr);
        unsetenv("ZELPA_TEST_GPU3D");
    }
    int32_t frame()
    {
        // The CPU buffers are prepared before the pass because the read-back writes into the
        // colour and depth buffers, even when the GPU draws.
        EXPECT_TRUE(cpu_raster_prepare(f.app));
        return gl_surface_pass(f.app);
    }
    // Empty until a first pass has created the GL state.
    std::string status() const { return f.app->screen.gl_state ? f.app->screen.gl_state->gpu_status : ""; }
    std::vector<std::string> new_log() const
    {
        std::vector<std::string> lines;
        for (int32_t i = initial_log; i < f.app->active_document.log_count; ++i)
            lines.push_back(f.app->active_document.message_log[i]);
        return lines;
    }
    void add(EntityRecord e) { entity_list_append(&f.drawing()->entities, e); }
};

}  // namespace

TEST_F(GlFixture, ProbeOutcomesAndTheirLogLines)
{
    struct Case {
        const char *driver, *renderer, *missing;
        bool env, ext_only, no_context, compile_fails, link_fails;
        const char *status;
        bool logged;
    };
    // Software renderers are recognised regardless of letter case, as LLVMpipe shows, and the
    // environment variable admits them. A missing driver is the one outcome that is not logged.
    // Compile and link failures report the driver's own log text.
    const Case cases[] = {
        {"dummy", "Fake", "", false, false, false, false, false, "CPU: no OpenGL display driver", false},
        {"x11", "LLVMpipe (LLVM 15.0.6, 256 bits)", "", false, false, false, false, false,
         "CPU: OpenGL driver is software-only", true},
        {"x11", "Google SwiftShader", "", false, false, false, false, false, "CPU: OpenGL driver is software-only", true},
        {"x11", "llvmpipe (LLVM 15.0.6, 256 bits)", "", true, false, false, false, false,
         "OpenGL ready: llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"x11", "Fake GPU", "", false, true, false, false, false, "OpenGL ready: Fake GPU", true},
        {"x11", "Fake GPU", "glUniform1f", false, false, false, false, false, "CPU: OpenGL unavailable (no GLX visual)",
         true},
        {"x11", "Fake GPU", "", false, false, true, false, false, "CPU: OpenGL unavailable (no GLX visual)", true},
        {"x11", "Fake GPU", "", false, false, false, true, false, "0:1(1): error: bad", true},
        {"x11", "Fake GPU", "", false, false, false, false, true, "link: no main", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " / " + c.renderer + " / " + c.missing + " / " + c.status);
        // Freeing the view drops the state that remembers an earlier probe, so each case probes
        // anew. It comes before the reset of g so that deletions from the previous case are not
        // counted in this one.
        screen_view_free(f.app);
        g = FakeGl{};
        g.driver = c.driver;
        g.renderer = c.renderer;
        g.missing = c.missing;
        g.ext_only = c.ext_only;
        g.no_context = c.no_context;
        g.compile_fails = c.compile_fails;
        g.link_fails = c.link_fails;
        if (c.env) setenv("ZELPA_TEST_GPU3D", "", 1); else unsetenv("ZELPA_TEST_GPU3D");
        initial_log = f.doc()->log_count;
        frame();
        frame();  // the probe runs once
        // Only the beginning is compared, so the status may carry more text than the case lists;
        // the log line below must match in full.
        EXPECT_EQ(status().substr(0, std::strlen(c.status)), c.status);
        std::vector<std::string> log = new_log();
        if (c.logged) {
            // Two frames have run, so a single line shows that the second one neither probed nor
            // logged again.
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], std::string("3D graphics: ") + c.status);
        } else {
            EXPECT_TRUE(log.empty());
        }
        bool ready = std::strncmp(c.status, "OpenGL ready", 12) == 0;
        EXPECT_EQ(f.app->screen.gl_state->available, ready ? 1 : 0);
        EXPECT_EQ(f.app->screen.gl_state->tried, 1);
        // a failed probe leaves no context behind and restores the caller's (none here)
        EXPECT_EQ(g.current_context, nullptr);
        // The cases left out here never got a context, so there is nothing to delete. In the
        // others the context exists before the failure and must be deleted exactly once.
        if (!ready && !c.no_context && std::strcmp(c.driver, "dummy") != 0) {
            EXPECT_EQ(g.contexts_deleted, 1);
        }
    }
}

TEST_F(GlFixture, FrameFallbacksAndStatuses)
{
    // Without surfaces the frame goes to the CPU and the probe's status stays.
    EXPECT_EQ(frame(), kGlPassFallback);
    EXPECT_EQ(status(), "OpenGL ready: Fake GPU 1.0");
    EXPECT_EQ(g.draws, 0);

    // A vertex 1e38 units from the first: the whole frame goes to the CPU.
    add(triangle_mesh(0, 0, 10, 10, 0));
    EntityRecord far = triangle_mesh(0, 0, 1e38, 10, 0);
    add(far);
    // The ordinary triangle is in range, yet it is not drawn either: the frame is never split
    // between GPU and CPU for this reason.
    EXPECT_EQ(frame(), kGlPassFallback);
    EXPECT_EQ(status(), "CPU: coordinates exceed GPU precision range");
    EXPECT_EQ(g.draws, 0);
    // The record is released before the count drops, since lowering the count alone would only put
    // it out of reach.
    entity_destroy(&f.drawing()->entities.items[1]);
    f.drawing()->entities.count = 1;

    EXPECT_EQ(frame(), kGlPassSuccess);
    EXPECT_EQ(status(), "OpenGL surfaces: Fake GPU 1.0");
    EXPECT_EQ(g.draws, 1);
    EXPECT_EQ(g.drawn, 3);
    EXPECT_EQ(f.app->screen.gl_state->image_ready, 1);

    // A view wider than the largest texture renders on the CPU.
    g.max_texture = 30;
    // The width changes along with the limit, so a target kept from the frame before would no
    // longer have the right size.
    f.doc()->view_width = 41;
    EXPECT_EQ(frame(), kGlPassFallback);
    EXPECT_EQ(status(), "CPU: OpenGL target or drawing failed");
    // The earlier success had set this flag; a failed frame must clear it so that the old image is
    // not taken for the new one.
    EXPECT_EQ(f.app->screen.gl_state->image_ready, 0);

    // An incomplete frame buffer, and an error on reading back.
    g.max_texture = 16384;
    g.framebuffer_status = 0x8CD6;
    EXPECT_EQ(frame(), kGlPassFallback);
    EXPECT_EQ(status(), "CPU: OpenGL target or drawing failed");
    g.framebuffer_status = kGlFramebufferComplete;
    // The fake reports this error after the depth read, so drawing has already succeeded when the
    // frame is given up.
    g.read_error = 0x0502;
    EXPECT_EQ(frame(), kGlPassFallback);
    g.read_error = kGlNoError;
    // Errors left pending by others are drained before the target is made.
    g.pending_errors = 5;
    f.doc()->view_width = 1;
    f.doc()->view_height = 600;
    // Success here also shows that the failures above are not remembered: once the driver behaves,
    // the next frame uses the GPU again.
    EXPECT_EQ(frame(), kGlPassSuccess);
    EXPECT_EQ(g.viewport_w, 1);
    EXPECT_EQ(g.viewport_h, 600);
}

TEST_F(GlFixture, MaterialsInRenderedMode)
{
    Drawing *d = f.drawing();
    int32_t glass = layer_ensure(d, "GLASS", 1);
    MaterialRecord m = material_default();
    m.present = 1;
    m.colour = 0x336699;
    m.opacity = 0.5;
    d->layers[glass].material = m;
    EntityRecord opaque = triangle_mesh(0, 0, 20, 20, 0);
    EntityRecord clear = triangle_mesh(5, 5, 25, 25, 1);
    // The entity has no material of its own here; it takes the one of its layer.
    clear.layer = glass;
    add(opaque);
    add(clear);
    // Outside RENDERED mode materials do not count.
    EXPECT_EQ(frame(), kGlPassSuccess);
    // Both triangles are drawn, 2 * 3 vertices, although one lies on a layer with opacity 0.5.
    EXPECT_EQ(g.drawn, 6);
    f.doc()->view_mode = 4;
    // The translucent triangle is held back for the CPU, so the GPU draws only the opaque one, 3
    // vertices.
    EXPECT_EQ(frame(), kGlPassDeferred);
    EXPECT_EQ(status(), "OpenGL + CPU materials: Fake GPU 1.0");
    EXPECT_EQ(g.drawn, 3);
    // An opaque material gives its colour.
    d->layers[glass].material.opacity = 1;
    EXPECT_EQ(frame(), kGlPassSuccess);
    // Six vertices of nine floats each.
    ASSERT_EQ(g.uploaded.size(), 54u);
    // 27 skips the first triangle and 6 skips position and normal, which leads to the red of the
    // second triangle's first vertex. 0x33 / 255 is 0.2, and the blue two floats later is 0x99 /
    // 255, or 0.6.
    EXPECT_FLOAT_EQ(g.uploaded[27 + 6], (float)(0x33 / 255.0));
    EXPECT_FLOAT_EQ(g.uploaded[27 + 8], (float)(0x99 / 255.0));
    // A textured opaque material makes the whole frame a CPU frame.
    str_copy_bounded(d->layers[glass].material.texture_path, sizeof m.texture_path, "wood.png");
    EXPECT_EQ(frame(), kGlPassFallback);
    EXPECT_EQ(status(), "CPU for textured opaque surfaces");
    // The three successful or deferred frames above made one draw each; the fallback frame adds
    // none.
    EXPECT_EQ(g.draws, 3);
}

TEST_F(GlFixture, MatrixReproducesTheViewAndDepthReadsBack)
{
    Document *doc = f.doc();
    doc->view_width = 200;
    doc->view_height = 100;
    doc->view_scale = 2.5;
    // far from the origin, brought into the view by the pan
    Vec3 q = view_project(1, Vec3{1000, 2000, 7});
    // Projected x times the scale plus the pan gives 60, and y gives 20 in the same way, so the
    // first vertex stays in view despite its large coordinates.
    doc->pan_x = 60 - q.x * 2.5;
    doc->pan_y = 20 - q.y * 2.5;
    doc->view_code = 1;  // isometric
    doc->view_mode = 1;  // HIDDEN: surfaces black
    add(triangle_mesh(1000, 2000, 1030, 2040, 7));
    ASSERT_EQ(frame(), kGlPassSuccess);
    EXPECT_EQ(g.hide, 1);
    const GlState *gl = f.app->screen.gl_state;
    ASSERT_EQ(g.uploaded.size(), 27u);
    const EntityRecord &e = f.drawing()->entities.items[0];
    // The depth range is widened at both ends by a thousandth of its extent, but by at least
    // 0.001, so a flat scene still has a range above zero. The test repeats this calculation to
    // predict the renderer's depths.
    double margin = std::fmax((gl->depth_max - gl->depth_min) * 0.001, 0.001);
    double near_d = gl->depth_max + margin, range = near_d - (gl->depth_min - margin);
    for (int v = 0; v < 3; ++v) {
        const float *p = &g.uploaded[9 * v];
        Vec3 world{e.vertices[v].x, e.vertices[v].y, e.vertices[v].z};
        // positions are relative to the first vertex
        EXPECT_NEAR(p[0] + gl->origin.x, world.x, 1e-3);
        // The matrix is column-major: elements 12 to 14 hold the translation, and each row is
        // gathered in steps of four.
        const GLfloat *m = g.matrix;
        double cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        double cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        double cz = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
        // normalised device coordinates to window pixels (frame-buffer row 0 at the bottom)
        double sx = (cx + 1) * 0.5 * doc->view_width;
        // Screen rows count downwards below the top rows, so y is flipped. With a height of 100,
        // cy = 1 gives kViewTopRows and cy = -1 gives kViewTopRows + 100.
        double sy = kViewTopRows + doc->view_height - (cy + 1) * 0.5 * doc->view_height;
        ScreenPoint want = model_to_screen(f.app, world);
        EXPECT_NEAR(sx, want.x, 1e-3);
        EXPECT_NEAR(sy, want.y, 1e-3);
        // window depth (near - d) / range, 0 for the nearest
        double d = vec3_dot(view_direction(1), vec3_sub(world, gl->origin));
        EXPECT_NEAR((cz + 1) * 0.5, (near_d - d) / range, 1e-5);
        // unit face normal
        EXPECT_NEAR(std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]), 1, 1e-6);
    }
    // Read-back: top view row comes from the last frame-buffer row; depth is absolute.
    const ScreenViewState *st = &f.app->screen;
    // The fake marks the first row it returns with 99. Finding 10 at the top and 99 in the last
    // view row proves that the rows were reversed.
    EXPECT_EQ(st->color_buffer[0], 10);
    EXPECT_EQ(st->color_buffer[(size_t)(doc->view_height - 1) * doc->view_width * 4], 99);
    // A window depth of 0.25 lies a quarter of the range behind the near end. Adding the origin's
    // own depth turns the relative value into an absolute one.
    double want = near_d - 0.25 * range + vec3_dot(view_direction(1), gl->origin);
    // The tolerance grows with the value because single-precision depths lose absolute accuracy at
    // large coordinates.
    EXPECT_NEAR(st->z_buffer[5], want, 1e-3 * std::fabs(want) + 1e-3);
    // Nothing covered: no depth.
    g.read_rgba[3] = 0;
    ASSERT_EQ(frame(), kGlPassSuccess);
    EXPECT_TRUE(std::isinf(st->z_buffer[5]));
}

TEST_F(GlFixture, DestroyKeepsTriedAndRestoresTheCallersContext)
{
    add(triangle_mesh(0, 0, 10, 10, 0));
    ASSERT_EQ(frame(), kGlPassSuccess);
    // The pass restores whatever was current before it.
    EXPECT_EQ(g.current_context, nullptr);
    GlState *gl = f.app->screen.gl_state;
    static char other;
    // Another context is current when the state is destroyed. The renderer must switch to its own
    // to delete GL objects and then switch back.
    g.current_context = &other;
    gl_state_destroy(gl);
    EXPECT_EQ(gl->available, 0);
    // With available cleared and tried kept, later frames go straight to the CPU instead of
    // creating a context again.
    EXPECT_EQ(gl->tried, 1);
    EXPECT_EQ(g.programs_deleted, 1);
    EXPECT_EQ(g.contexts_deleted, 1);
    EXPECT_EQ(g.current_context, &other);
    EXPECT_EQ(frame(), kGlPassFallback);  // no second probe
    // The frame after destruction deletes nothing a second time.
    EXPECT_EQ(g.programs_deleted, 1);
}

TEST_F(GlFixture, BatchBudgetAndSelectedColour)
{
    add(triangle_mesh(0, 0, 10, 10, 0));
    // A first frame is needed so that the GL state and its vertex buffer exist before the test
    // changes them.
    ASSERT_EQ(frame(), kGlPassSuccess);
    GlState *gl = f.app->screen.gl_state;
    // A selected triangle is drawn in ACI 4 (cyan) whatever its colour.
    f.drawing()->entities.items[0].selected = 1;
    ASSERT_EQ(frame(), kGlPassSuccess);
    // Floats 6 to 8 are the first vertex's colour; cyan is 0, 1, 1.
    EXPECT_FLOAT_EQ(g.uploaded[6], 0);
    EXPECT_FLOAT_EQ(g.uploaded[7], 1);
    EXPECT_FLOAT_EQ(g.uploaded[8], 1);
    // A batch that would outgrow the budget sends the frame to the CPU; nothing is allocated.
    float *kept = gl->vertices;
    uint64_t kept_capacity = gl->vertex_capacity;
    gl->vertices = nullptr;
    // Three more vertices would make kGlBatchVertexLimit + 1, just over the budget. Since the
    // buffer pointer is null, the check has to come before any write.
    gl->vertex_count = kGlBatchVertexLimit - 2;
    gl->vertex_capacity = kGlBatchVertexLimit - 2;
    gpu_batch_triangle(1, 0, nullptr, f.app, Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0});
    EXPECT_EQ(gl->fallback, 1);
    EXPECT_STREQ(gl->gpu_status, "CPU: surface batch exceeds GPU memory budget");
    EXPECT_EQ(gl->vertices, nullptr);
    // Buffer and capacity go back together, so that the clean-up in TearDown finds the real
    // allocation; the invented count is reset to zero.
    gl->vertices = kept;
    gl->vertex_capacity = kept_capacity;
    gl->vertex_count = 0;
}
