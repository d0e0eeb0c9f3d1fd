// The OpenGL surface renderer: probe, triangle batch, off-screen pass and read-back.
#include "view/gl_surface.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "model/linetypes.h"
#include "model/material.h"
#include "model/memory.h"
#include "model/views.h"
#include "view/canvas.h"
#include "view/render_walk.h"
#include "view/screen_sink.h"
#include "view/view_coords.h"

namespace {

// Draws a document's lit triangles off screen with OpenGL and copies colour and depth into the
// screen's own buffers. gl_surface_pass drives it: a single probe creates a hidden window, context
// and program, then the render walk fills a vertex batch through gpu_batch_triangle, and
// draw_and_read renders and reads back. State lives in one GlState per application. Whatever
// cannot be handled sets a status text and returns a fallback result. Work done in the renderer's
// own context is bracketed by remembering and restoring the one that was current.
constexpr int32_t kModeHidden = 1;
constexpr int32_t kModeRendered = 4;
constexpr int kDrainLimit = 16;

// The order must match the members of GlFunctions, because the looked-up pointers are copied over
// the table by position.
const char *const kEntryPointNames[kGlEntryPointCount] = {
    "glGetString", "glGetIntegerv", "glGetError", "glViewport", "glEnable", "glDisable", "glDepthFunc",
    "glClearDepth", "glClearColor", "glClear", "glPixelStorei", "glReadPixels", "glGenTextures",
    "glDeleteTextures", "glBindTexture", "glTexParameteri", "glTexImage2D", "glGenRenderbuffers",
    "glDeleteRenderbuffers", "glBindRenderbuffer", "glRenderbufferStorage", "glGenFramebuffers",
    "glDeleteFramebuffers", "glBindFramebuffer", "glFramebufferTexture2D", "glFramebufferRenderbuffer",
    "glCheckFramebufferStatus", "glCreateShader", "glShaderSource", "glCompileShader", "glGetShaderiv",
    "glGetShaderInfoLog", "glDeleteShader", "glCreateProgram", "glAttachShader", "glBindAttribLocation",
    "glLinkProgram", "glGetProgramiv", "glGetProgramInfoLog", "glDeleteProgram", "glUseProgram",
    "glGetUniformLocation", "glUniformMatrix4fv", "glUniform3f", "glUniform1f", "glGenBuffers",
    "glDeleteBuffers", "glBindBuffer", "glBufferData", "glEnableVertexAttribArray",
    "glDisableVertexAttribArray", "glVertexAttribPointer", "glDrawArrays",
};
// The render-buffer and frame-buffer entries, which may also be found with an "EXT" suffix.
constexpr size_t kFirstExtEntry = 17, kLastExtEntry = 26;

// Taking the absolute value of the dot product lights both sides of a face alike, so the winding
// of a triangle does not matter. A hide of 1 turns the colour black while depth is still written,
// which leaves a surface that covers what lies behind it.
const char *const kVertexShader =
    "#version 120\n"
    "attribute vec3 position;attribute vec3 normal;attribute vec3 color;uniform mat4 matrix;uniform vec3 light;"
    "uniform float ambient;uniform float diffuse;uniform float hide;varying vec3 lit;void main(){gl_Position="
    "matrix*vec4(position,1.0);float l=min(1.0,ambient+diffuse*abs(dot(normalize(normal),normalize(light))));"
    "lit=color*l*(1.0-hide);}";
// Alpha is fixed at 1 while the target is cleared to 0, so alpha alone tells covered pixels from
// empty ones, even where a surface is black.
const char *const kFragmentShader = "#version 120\nvarying vec3 lit;void main(){gl_FragColor=vec4(lit,1.0);}";
// The index here is the index into GlState's uniforms, which draw_and_read uses as plain numbers 0
// to 4.
const char *const kUniformNames[5] = {"matrix", "light", "ambient", "diffuse", "hide"};

// Filled by position, so the order has to follow the members of GlPlatform.
const GlPlatform kSdlPlatform = {
    SDL_GetCurrentVideoDriver, SDL_GL_GetCurrentWindow, SDL_GL_GetCurrentContext, SDL_GL_GetAttribute,
    SDL_GL_SetAttribute,       SDL_CreateWindow,        SDL_GL_CreateContext,     SDL_GL_MakeCurrent,
    SDL_GL_DeleteContext,      SDL_DestroyWindow,       SDL_GL_GetProcAddress,    SDL_GetError,
};
const GlPlatform *g_platform = &kSdlPlatform;

// The GL window and context current before the renderer switched to its own.
struct CurrentPair {
    SDL_Window *window;
    SDL_GLContext context;
};

CurrentPair remember_current()
{
    return CurrentPair{g_platform->current_window(), g_platform->current_context()};
}

void restore_current(const CurrentPair &pair)
{
    g_platform->make_current(pair.window, pair.context);
}

// Discards errors left by earlier calls, so that a later GetError speaks for the renderer's own
// work. The limit ends the loop when a broken context keeps reporting errors.
void drain_errors(GlState *gl)
{
    for (int i = 0; i < kDrainLimit && gl->gl.GetError() != kGlNoError; ++i) {
    }
}

bool lower_contains(const char *text, const char *word)
{
    // Text longer than the buffer is searched in its first part, cut to leave room for the
    // terminator.
    char lower[kGlRendererNameSize];
    size_t n = 0;
    for (; text[n] && n + 1 < sizeof lower; ++n) lower[n] = (char)std::tolower((unsigned char)text[n]);
    lower[n] = 0;
    return std::strstr(lower, word) != nullptr;
}

bool software_renderer(const char *name)
{
    return lower_contains(name, "llvmpipe") || lower_contains(name, "softpipe") || lower_contains(name, "software") ||
           lower_contains(name, "swiftshader");
}

// Steps 4.1 to 4.5 of the probe with a current context and loaded entry points; false with
// gpu_status set when the driver is refused or the program cannot be built.
bool probe_build_program(GlState *gl)
{
    const GLubyte *name = gl->gl.GetString(kGlRenderer);
    str_copy_bounded(gl->renderer_name, sizeof gl->renderer_name, name ? (const char *)name : "OpenGL");
    // Software OpenGL is refused in favour of the CPU path, unless the environment variable is
    // set.
    if (!std::getenv("ZELPA_TEST_GPU3D") && software_renderer(gl->renderer_name)) {
        str_copy_bounded(gl->gpu_status, sizeof gl->gpu_status, "CPU: OpenGL driver is software-only");
        return false;
    }
    GLuint vs = gl_compile_shader(gl, kGlVertexShader, kVertexShader);
    // The second shader is not compiled after a failure of the first, so gpu_status keeps the
    // first log.
    GLuint fs = vs ? gl_compile_shader(gl, kGlFragmentShader, kFragmentShader) : 0;
    if (!vs || !fs) {
        if (vs) gl->gl.DeleteShader(vs);
        return false;
    }
    GLuint program = gl->gl.CreateProgram();
    gl->gl.AttachShader(program, vs);
    gl->gl.AttachShader(program, fs);
    // Fixed before linking to positions 0, 1 and 2, the order in which draw_and_read sets up its
    // three attributes.
    gl->gl.BindAttribLocation(program, 0, "position");
    gl->gl.BindAttribLocation(program, 1, "normal");
    gl->gl.BindAttribLocation(program, 2, "color");
    gl->gl.LinkProgram(program);
    GLint linked = 0;
    gl->gl.GetProgramiv(program, kGlLinkStatus, &linked);
    if (!linked) {
        char log[kGlInfoLogSize] = {};
        gl->gl.GetProgramInfoLog(program, (GLsizei)sizeof log, nullptr, log);
        log[sizeof log - 1] = 0;
        str_copy_bounded(gl->gpu_status, sizeof gl->gpu_status, log);
        gl->gl.DeleteShader(vs);
        gl->gl.DeleteShader(fs);
        // Stored although it failed to link, so that gl_state_destroy finds the program and
        // deletes it.
        gl->program = program;  // deleted with the state
        return false;
    }
    gl->program = program;
    // A linked program no longer needs its shader objects. They stay attached, so the driver frees
    // them together with the program.
    gl->gl.DeleteShader(vs);
    gl->gl.DeleteShader(fs);
    for (int i = 0; i < 5; ++i) gl->uniforms[i] = gl->gl.GetUniformLocation(program, kUniformNames[i]);
    gl->gl.GenBuffers(1, &gl->buffer);
    gl->gl.GenFramebuffers(1, &gl->framebuffer);
    gl->gl.GenTextures(1, &gl->texture);
    gl->gl.GenRenderbuffers(1, &gl->renderbuffer);
    return true;
}

// The one-time probe; true when this frame's GPU pass may follow.
bool gl_probe(Application *app, GlState *gl)
{
    Document *doc = &app->active_document;
    const char *driver = g_platform->video_driver();
    // Ends the probe before any window or attribute is touched, so there is nothing to undo.
    if (driver && std::strcmp(driver, "dummy") == 0) {
        str_copy_bounded(gl->gpu_status, sizeof gl->gpu_status, "CPU: no OpenGL display driver");
        return false;
    }
    // Drawing queued by the canvas has to go out while its own context is still current.
    canvas_renderer_flush(app);
    CurrentPair before = remember_current();
    const SDL_GLattr attrs[4] = {SDL_GL_CONTEXT_MAJOR_VERSION, SDL_GL_CONTEXT_MINOR_VERSION,
                                 SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_DOUBLEBUFFER};
    const int fallback_values[4] = {2, 1, 0, 1}, wanted[4] = {2, 1, 0, 0};
    int saved[4];
    for (int i = 0; i < 4; ++i) {
        // The attributes are global to SDL, so each is saved before it is changed. One that cannot
        // be read is later set to its fallback, which for double buffering is 1 although 0 is
        // wanted here.
        if (g_platform->get_attribute(attrs[i], &saved[i]) != 0) saved[i] = fallback_values[i];
        g_platform->set_attribute(attrs[i], wanted[i]);
    }
    gl->window = g_platform->create_window("MIRELKAN 3D renderer", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // Creating the context also makes it current, which the entry point lookup and the program
    // build rely on.
    if (gl->window) gl->context = g_platform->create_context(gl->window);
    // Restored as soon as the context exists, on success or failure, so that windows created later
    // get the settings they expect.
    for (int i = 0; i < 4; ++i) g_platform->set_attribute(attrs[i], saved[i]);
    // Each step needs the one before it, and the first failure stops the chain.
    bool ok = gl->context && gl_load_entry_points(gl) && probe_build_program(gl);
    restore_current(before);
    if (!ok) {
        // A more exact reason from the program build is kept; the general text is for failures
        // that left none, such as a missing window or entry point.
        if (!gl->gpu_status[0]) {
            const char *err = g_platform->last_error();
            std::snprintf(gl->gpu_status, sizeof gl->gpu_status, "CPU: OpenGL unavailable (%.170s)", err ? err : "");
        }
        // Releases whatever part was built. The status text survives this call and is logged after
        // it.
        gl_state_destroy(gl);
        log_printf(doc, "3D graphics: %s", gl->gpu_status);
        return false;
    }
    gl->available = 1;
    std::snprintf(gl->gpu_status, sizeof gl->gpu_status, "OpenGL ready: %.160s", gl->renderer_name);
    log_printf(doc, "3D graphics: %s", gl->gpu_status);
    return true;
}

// Step 5 of the pass: colour texture and depth render buffer of W x H in the frame buffer.
bool ensure_target(GlState *gl, int32_t W, int32_t H)
{
    // The target is kept between frames and rebuilt when the view size changes.
    if (W == gl->target_width && H == gl->target_height) return true;
    GLint max_size = 0;
    gl->gl.GetIntegerv(kGlMaxTextureSize, &max_size);
    // A refused size leaves the old target and its recorded size as they were, so going back to
    // that size needs no rebuild.
    if (W < 1 || H < 1 || W > max_size || H > max_size) return false;
    // Zeroed until the new target is proven complete. A failure further down then forces a full
    // rebuild next time instead of passing the size test above.
    gl->target_width = gl->target_height = 0;
    drain_errors(gl);
    gl->gl.BindTexture(kGlTexture2D, gl->texture);
    gl->gl.TexParameteri(kGlTexture2D, kGlTextureMinFilter, (GLint)kGlNearest);
    gl->gl.TexParameteri(kGlTexture2D, kGlTextureMagFilter, (GLint)kGlNearest);
    gl->gl.TexImage2D(kGlTexture2D, 0, (GLint)kGlRgba8, W, H, 0, kGlRgba, kGlUnsignedByte, nullptr);
    gl->gl.BindRenderbuffer(kGlRenderbuffer, gl->renderbuffer);
    gl->gl.RenderbufferStorage(kGlRenderbuffer, kGlDepthComponent24, W, H);
    gl->gl.BindFramebuffer(kGlFramebuffer, gl->framebuffer);
    gl->gl.FramebufferTexture2D(kGlFramebuffer, kGlColorAttachment0, kGlTexture2D, gl->texture, 0);
    gl->gl.FramebufferRenderbuffer(kGlFramebuffer, kGlDepthAttachment, kGlRenderbuffer, gl->renderbuffer);
    // Both results are taken before unbinding: the status shows whether the attachments fit
    // together, the error whether the storage could be allocated.
    GLenum status = gl->gl.CheckFramebufferStatus(kGlFramebuffer);
    GLenum error = gl->gl.GetError();
    gl->gl.BindFramebuffer(kGlFramebuffer, 0);
    if (status != kGlFramebufferComplete || error != kGlNoError) return false;
    gl->target_width = W;
    gl->target_height = H;
    return true;
}

// Makes room for four colour bytes and one float per pixel; 1920 by 1080 needs 8,294,400 bytes for
// each buffer. The buffers grow but do not shrink.
bool grow_read_buffers(GlState *gl, uint64_t pixels)
{
    if (pixels <= gl->read_capacity) return true;
    uint8_t *colour = (uint8_t *)std::realloc(gl->read_colour, pixels * 4);
    // A successful realloc has released the old block, so the new pointer is stored at once, even
    // if the other buffer fails. The capacity changes after both have succeeded and so holds for
    // both.
    if (colour) gl->read_colour = colour;
    float *depth = (float *)std::realloc(gl->read_depth, pixels * sizeof(float));
    if (depth) gl->read_depth = depth;
    if (!colour || !depth) return false;
    gl->read_capacity = pixels;
    return true;
}

// Steps 6 to 14: draws the batch and reads it back; false on a GL error.
bool draw_and_read(Application *app, GlState *gl, int32_t W, int32_t H)
{
    const Document *doc = &app->active_document;
    ScreenViewState *st = &app->screen;
    drain_errors(gl);
    // Widens the depth range by a thousandth, or by at least 0.001. Depths from 0 to 100 give a
    // range of 100.2, and a flat batch still gets 0.002, which keeps the divisions by range away
    // from zero.
    double margin = std::fmax((gl->depth_max - gl->depth_min) * 0.001, 0.001);
    double far_d = gl->depth_min - margin, near_d = gl->depth_max + margin, range = near_d - far_d;
    // Turns drawing units into clip units: W / s units across the view cover the clip range from
    // -1 to 1, which is 2 wide.
    double s = doc->view_scale, kx = 2 * s / W, ky = 2 * s / H;
    int32_t code = doc->view_code;
    // The projected unit axes become the matrix columns, and the projected batch origin goes into
    // the translation, because vertices are stored relative to that origin.
    Vec3 px = view_project(code, Vec3{1, 0, 0}), py = view_project(code, Vec3{0, 1, 0});
    Vec3 pz = view_project(code, Vec3{0, 0, 1}), o = view_project(code, gl->origin);
    Vec3 D = gl->view_direction;
    // The third row maps near_d to -1 and far_d to 1. Depth grows towards the viewer here, hence
    // the minus sign.
    const GLfloat m[16] = {
        (GLfloat)(kx * px.x), (GLfloat)(ky * px.y), (GLfloat)(-2 * D.x / range), 0,
        (GLfloat)(kx * py.x), (GLfloat)(ky * py.y), (GLfloat)(-2 * D.y / range), 0,
        (GLfloat)(kx * pz.x), (GLfloat)(ky * pz.y), (GLfloat)(-2 * D.z / range), 0,
        (GLfloat)((o.x * s + doc->pan_x) * 2 / W - 1), (GLfloat)((o.y * s + doc->pan_y) * 2 / H - 1),
        (GLfloat)((near_d + far_d) / range), 1,
    };
    const Drawing *d = &doc->drawing;
    bool rendered = doc->view_mode == kModeRendered;
    Vec3 light{0.267, -0.535, 0.802};
    // A light direction of almost no length could not be normalised in the shader, so the default
    // stays in use.
    if (rendered && vec3_length(d->light_direction) > 1e-10) light = d->light_direction;
    double ambient = rendered ? d->ambient : 0.3, diffuse = rendered ? d->diffuse : 0.7;
    // In modes up to hidden, the surfaces serve to cover what is behind them and are drawn black.
    double hide = doc->view_mode <= kModeHidden ? 1 : 0;

    const GlFunctions &f = gl->gl;
    f.BindFramebuffer(kGlFramebuffer, gl->framebuffer);
    f.Viewport(0, 0, W, H);
    f.Disable(kGlBlend);
    f.Disable(kGlCullFace);
    f.Enable(kGlDepthTest);
    // Depth is cleared to 1, the far end, so the first surface at a pixel passes the test.
    f.DepthFunc(kGlLequal);
    f.ClearColor(0, 0, 0, 0);
    f.ClearDepth(1);
    f.Clear(kGlColorBufferBit | kGlDepthBufferBit);
    f.UseProgram(gl->program);
    f.UniformMatrix4fv(gl->uniforms[0], 1, kGlFalse, m);
    f.Uniform3f(gl->uniforms[1], (GLfloat)light.x, (GLfloat)light.y, (GLfloat)light.z);
    f.Uniform1f(gl->uniforms[2], (GLfloat)ambient);
    f.Uniform1f(gl->uniforms[3], (GLfloat)diffuse);
    f.Uniform1f(gl->uniforms[4], (GLfloat)hide);
    f.BindBuffer(kGlArrayBuffer, gl->buffer);
    f.BufferData(kGlArrayBuffer, (GLsizeiptr)(gl->vertex_count * kGlVertexFloats * sizeof(float)), gl->vertices,
                 kGlStreamDraw);
    const GLsizei stride = (GLsizei)(kGlVertexFloats * sizeof(float));
    for (GLuint a = 0; a < 3; ++a) {
        f.EnableVertexAttribArray(a);
        // Position, normal and colour follow each other as three floats each, so attribute a
        // starts at float 3a; this must match the writes in gpu_batch_triangle.
        f.VertexAttribPointer(a, 3, kGlFloat, kGlFalse, stride, (const void *)(uintptr_t)(a * 3 * sizeof(float)));
    }
    f.DrawArrays(kGlTriangles, 0, (GLsizei)gl->vertex_count);
    uint64_t pixels = (uint64_t)W * (uint64_t)H;
    // A failed allocation skips the reading but still goes through the unbinding at the end.
    bool ok = grow_read_buffers(gl, pixels);
    if (ok) {
        // Must be set before reading, as the copy below takes rows to be packed without gaps.
        f.PixelStorei(kGlPackAlignment, 1);
        f.ReadPixels(0, 0, W, H, kGlRgba, kGlUnsignedByte, gl->read_colour);
        f.ReadPixels(0, 0, W, H, kGlDepthComponent, kGlFloat, gl->read_depth);
        ok = f.GetError() == kGlNoError;
    }
    // The screen buffers must exist and have exactly this size; otherwise the frame counts as
    // failed and nothing is copied.
    if (ok && st->color_buffer && st->z_buffer && st->buffer_width == W && st->buffer_height == H) {
        // Batch depths are relative to the origin vertex; adding its own depth makes them
        // absolute.
        double base = vec3_dot(D, gl->origin);
        for (int32_t k = 0; k < H; ++k) {
            // OpenGL's first row is the bottom one, the screen buffer's is the top: with H 600,
            // row 0 is taken from row 599.
            size_t src = (size_t)(H - 1 - k) * (size_t)W, dst = (size_t)k * (size_t)W;
            std::memcpy(st->color_buffer + dst * 4, gl->read_colour + src * 4, (size_t)W * 4);
            for (int32_t j = 0; j < W; ++j) {
                bool covered = gl->read_colour[(src + (size_t)j) * 4 + 3] != 0;
                // Undoes the depth mapping of the matrix. With near_d 100.1 and range 100.2, a
                // stored 0.5 gives 50 before base is added. Uncovered pixels get minus infinity,
                // farther away than any surface.
                st->z_buffer[dst + (size_t)j] =
                    covered ? (float)(near_d - gl->read_depth[src + (size_t)j] * range + base) : -INFINITY;
            }
        }
    } else {
        ok = false;
    }
    // Undone on failure as well, so the next pass starts without leftover bindings.
    for (GLuint a = 0; a < 3; ++a) f.DisableVertexAttribArray(a);
    f.BindBuffer(kGlArrayBuffer, 0);
    f.UseProgram(0);
    f.BindFramebuffer(kGlFramebuffer, 0);
    return ok;
}

void set_status(GlState *gl, const char *text)
{
    str_copy_bounded(gl->gpu_status, sizeof gl->gpu_status, text);
}

}  // namespace

const char *gl_entry_point_name(size_t i)
{
    return i < kGlEntryPointCount ? kEntryPointNames[i] : nullptr;
}

const GlPlatform *gl_platform()
{
    return g_platform;
}

// Null brings back the SDL table. Swap tables while no renderer state is alive: the pointer is
// read at each call, so a context would otherwise be deleted through a table that did not create
// it.
void gl_platform_set(const GlPlatform *platform)
{
    g_platform = platform ? platform : &kSdlPlatform;
}

// Needs a current context. The lookup stops at the first missing entry, and what was found so far
// is still stored, so later members of a fresh state stay null.
bool gl_load_entry_points(GlState *gl)
{
    void *slots[kGlEntryPointCount];
    std::memcpy(slots, &gl->gl, sizeof slots);
    bool ok = true;
    for (size_t i = 0; i < kGlEntryPointCount && ok; ++i) {
        void *p = g_platform->get_proc_address(kEntryPointNames[i]);
        // Framebuffer objects came to OpenGL 2.1 as an extension, so a driver may know these
        // functions by their suffixed names alone.
        if (!p && i >= kFirstExtEntry && i <= kLastExtEntry) {
            char name[64];
            std::snprintf(name, sizeof name, "%sEXT", kEntryPointNames[i]);
            p = g_platform->get_proc_address(name);
        }
        slots[i] = p;
        ok = p != nullptr;
    }
    std::memcpy(&gl->gl, slots, sizeof slots);
    return ok;
}

// Returns 0 on failure, with the compiler's log in gpu_status when the compile itself failed; the
// shader object is already deleted then.
GLuint gl_compile_shader(GlState *gl, GLenum kind, const char *source)
{
    GLuint shader = gl->gl.CreateShader(kind);
    if (!shader) return 0;
    gl->gl.ShaderSource(shader, 1, &source, nullptr);
    gl->gl.CompileShader(shader);
    GLint compiled = 0;
    gl->gl.GetShaderiv(shader, kGlCompileStatus, &compiled);
    if (compiled) return shader;
    char log[kGlInfoLogSize] = {};
    gl->gl.GetShaderInfoLog(shader, (GLsizei)sizeof log, nullptr, log);
    log[sizeof log - 1] = 0;
    str_copy_bounded(gl->gpu_status, sizeof gl->gpu_status, log);
    gl->gl.DeleteShader(shader);
    return 0;
}

// Handles a state that is only partly built, and running it twice does nothing more. The tried
// flag is left set, so a failed probe is not repeated, and the CPU buffers remain for
// gl_surface_free.
void gl_state_destroy(GlState *gl)
{
    if (gl->context) {
        CurrentPair before = remember_current();
        if (g_platform->make_current(gl->window, gl->context) == 0) {
            const GlFunctions &f = gl->gl;
            // The function pointers are tested too, because loading may have stopped before
            // reaching them.
            if (gl->program && f.DeleteProgram) f.DeleteProgram(gl->program);
            if (gl->buffer && f.DeleteBuffers) f.DeleteBuffers(1, &gl->buffer);
            if (gl->framebuffer && f.DeleteFramebuffers) f.DeleteFramebuffers(1, &gl->framebuffer);
            if (gl->texture && f.DeleteTextures) f.DeleteTextures(1, &gl->texture);
            if (gl->renderbuffer && f.DeleteRenderbuffers) f.DeleteRenderbuffers(1, &gl->renderbuffer);
        }
        // If the renderer's context was the current one, restoring it would select a context about
        // to be deleted, so none is made current instead.
        if (before.context == gl->context)
            g_platform->make_current(gl->window, nullptr);
        else
            restore_current(before);
        g_platform->delete_context(gl->context);
    }
    // The window goes after the context that was created on it.
    if (gl->window) g_platform->destroy_window(gl->window);
    gl->window = nullptr;
    gl->context = nullptr;
    gl->program = gl->buffer = gl->framebuffer = gl->texture = gl->renderbuffer = 0;
    gl->target_width = gl->target_height = 0;
    gl->available = 0;
}

void gpu_batch_triangle(int32_t colour, uint8_t selected, const MaterialRecord *material, void *user, Vec3 a, Vec3 b,
                        Vec3 c)
{
    Application *app = (Application *)user;
    GlState *gl = app->screen.gl_state;
    // Once a fallback is decided, the rest of the walk passes through without work, as the batch
    // will not be drawn.
    if (!gl || gl->fallback) return;
    const Document *doc = &app->active_document;
    bool applies = doc->view_mode == kModeRendered && material && material->present && material_validate(material);
    // Tested before the texture: a transparent triangle is left to the CPU while the batch goes
    // on, whereas an opaque textured one gives up the whole pass.
    if (applies && material->opacity < 1) {
        gl->cpu_materials = 1;
        set_status(gl, "CPU for transparency");
        return;
    }
    if (applies && material->texture_path[0]) {
        gl->fallback = 1;
        set_status(gl, "CPU for textured opaque surfaces");
        return;
    }
    Vec3 n = vec3_cross(vec3_sub(b, a), vec3_sub(c, a));
    double len = vec3_length(n);
    // Triangles without area have no usable normal and are dropped, as are those with infinite or
    // NaN corners.
    if (!std::isfinite(len) || len < 1e-20) return;
    n = vec3_scale(1 / len, n);
    // The first kept triangle sets the origin for the batch. Near 5,000,000 a float moves in steps
    // of 0.5, so an edge of 0.25 would be lost; relative to the origin it is stored exactly.
    if (gl->vertex_count == 0) {
        gl->origin = a;
        gl->view_direction = view_direction(doc->view_code);
        gl->depth_max = -INFINITY;
        gl->depth_min = INFINITY;
    }
    if (gl->vertex_count + 3 > gl->vertex_capacity) {
        uint64_t want = gl->vertex_count + 3;
        // Doubling keeps reallocations rare as the batch grows.
        uint64_t cap = gl->vertex_capacity ? gl->vertex_capacity * 2 : kGlFirstBatchCapacity;
        if (cap < want) cap = want;
        // When doubling passes the limit but the triangle still fits, the capacity is set to the
        // limit itself. A need beyond the limit gives a null pointer below and so the fallback.
        if (cap > kGlBatchVertexLimit && want <= kGlBatchVertexLimit) cap = kGlBatchVertexLimit;
        float *grown = cap > kGlBatchVertexLimit
                           ? nullptr
                           : (float *)std::realloc(gl->vertices, cap * kGlVertexFloats * sizeof(float));
        // After a failed realloc the old block is still valid and stays in gl->vertices for later
        // frames.
        if (!grown) {
            gl->fallback = 1;
            set_status(gl, "CPU: surface batch exceeds GPU memory budget");
            return;
        }
        gl->vertices = grown;
        gl->vertex_capacity = cap;
    }
    int32_t shown = colour;
    // Selection has the last word on colour: the highlight also keeps the material colour below
    // from being applied.
    if (selected)
        shown = kHighlightColour;
    else if (app->screen.view_render_active)
        shown = screen_contrast_colour(app, colour);
    uint8_t rgb[3];
    aci_to_rgb(shown, &rgb[0], &rgb[1], &rgb[2]);
    if (applies && !selected) {
        // The material colour is packed as red, green and blue from the high byte down: 0xFF8000
        // gives 255, 128 and 0.
        rgb[0] = (uint8_t)((material->colour >> 16) & 0xFF);
        rgb[1] = (uint8_t)((material->colour >> 8) & 0xFF);
        rgb[2] = (uint8_t)(material->colour & 0xFF);
    }
    const Vec3 pts[3] = {a, b, c};
    Vec3 rel[3];
    // All three corners are checked before any is written, so the batch holds whole triangles.
    for (int i = 0; i < 3; ++i) {
        rel[i] = vec3_sub(pts[i], gl->origin);
        Vec3 r = rel[i];
        if (!std::isfinite(vec3_length(r)) || std::fabs(r.x) > kGlCoordinateLimit ||
            std::fabs(r.y) > kGlCoordinateLimit || std::fabs(r.z) > kGlCoordinateLimit) {
            gl->fallback = 1;
            set_status(gl, "CPU: coordinates exceed GPU precision range");
            return;
        }
    }
    for (int i = 0; i < 3; ++i) {
        // The depth range is gathered with the vertices, so draw_and_read can fit near and far to
        // just what is drawn.
        double d = vec3_dot(rel[i], gl->view_direction);
        if (d > gl->depth_max) gl->depth_max = d;
        if (d < gl->depth_min) gl->depth_min = d;
        float *v = gl->vertices + gl->vertex_count * kGlVertexFloats;
        v[0] = (float)rel[i].x;
        v[1] = (float)rel[i].y;
        v[2] = (float)rel[i].z;
        v[3] = (float)n.x;
        v[4] = (float)n.y;
        v[5] = (float)n.z;
        for (int k = 0; k < 3; ++k) v[6 + k] = (float)(rgb[k] / 255.0);
        ++gl->vertex_count;
    }
}

int32_t gl_surface_pass(Application *app)
{
    ScreenViewState *st = &app->screen;
    if (!st->gl_state) {
        // Zeroed memory is a valid starting state: not tried, not available, and all pointers
        // null.
        st->gl_state = (GlState *)std::calloc(1, sizeof(GlState));
        if (!st->gl_state) return kGlPassFallback;
    }
    GlState *gl = st->gl_state;
    // Cleared first, so each early return leaves the image marked as not ready.
    gl->image_ready = 0;
    if (!gl->tried) {
        // Set before the probe runs, so a failure is remembered and not retried on every frame.
        gl->tried = 1;
        if (!gl_probe(app, gl)) return kGlPassFallback;
    }
    if (!gl->available) return kGlPassFallback;
    Document *doc = &app->active_document;
    gl->fallback = 0;
    gl->cpu_materials = 0;
    // Empties the batch but keeps its memory for the next frame.
    gl->vertex_count = 0;
    RenderSink sink{};
    sink.on_lit_triangle = gpu_batch_triangle;
    sink.pixels_per_unit = doc->view_scale;
    sink.user = app;
    render_sink_from_view(app, &sink);
    // Runs the walk on the CPU and only collects triangles; no context is switched until the batch
    // is known to be usable.
    render_drawing(&doc->drawing, &sink);
    // A batch left empty, for instance when every surface is transparent, is also handed to the
    // CPU.
    if (gl->fallback || gl->vertex_count == 0) return kGlPassFallback;
    canvas_renderer_flush(app);
    CurrentPair before = remember_current();
    if (g_platform->make_current(gl->window, gl->context) != 0) {
        // The failed switch may have changed what is current, so the old pair is set again here
        // too.
        restore_current(before);
        return kGlPassFallback;
    }
    int32_t W = doc->view_width, H = doc->view_height;
    bool ok = ensure_target(gl, W, H) && draw_and_read(app, gl, W, H);
    restore_current(before);
    gl->image_ready = ok ? 1 : 0;
    if (!ok) {
        set_status(gl, "CPU: OpenGL target or drawing failed");
        return kGlPassFallback;
    }
    std::snprintf(gl->gpu_status, sizeof gl->gpu_status,
                  gl->cpu_materials ? "OpenGL + CPU materials: %.160s" : "OpenGL surfaces: %.160s", gl->renderer_name);
    // Deferred tells the caller that the image is ready but transparent surfaces were left out for
    // the CPU to add.
    return gl->cpu_materials ? kGlPassDeferred : kGlPassSuccess;
}

void gl_surface_free(Application *app)
{
    GlState *gl = app->screen.gl_state;
    if (!gl) return;
    // The GL objects are released while the state still holds their names; the buffers and the
    // state itself follow. The pointer is cleared last, so a later pass starts with a new state
    // and probes again.
    gl_state_destroy(gl);
    std::free(gl->vertices);
    std::free(gl->read_colour);
    std::free(gl->read_depth);
    std::free(gl);
    app->screen.gl_state = nullptr;
}
