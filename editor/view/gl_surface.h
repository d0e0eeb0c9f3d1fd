// The OpenGL surface pass of 3D frames: a one-time probe, one GLSL program, an off-screen
// frame buffer and the read-back of colour and depth into the view's 3D buffers.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"
#include "view/gl_api.h"

struct Application;
struct MaterialRecord;

constexpr int32_t kGlPassSuccess = 0;
constexpr int32_t kGlPassDeferred = 1;   // success, transparent materials left to the CPU
constexpr int32_t kGlPassFallback = 2;   // the frame goes to the CPU rasterizer

constexpr size_t kGlRendererNameSize = 160;
constexpr size_t kGlStatusSize = 256;
constexpr size_t kGlInfoLogSize = 256;
constexpr uint64_t kGlFirstBatchCapacity = 4096;       // vertices
constexpr uint64_t kGlBatchVertexLimit = 12000000;     // vertices (about 432 MB)
constexpr size_t kGlVertexFloats = 9;                  // position, normal, colour
constexpr double kGlCoordinateLimit = 8.507059e37;     // a quarter of the float range

// The windowing calls the renderer makes, SDL's by default; tests install their own.
struct GlPlatform {
    const char *(*video_driver)();
    SDL_Window *(*current_window)();
    SDL_GLContext (*current_context)();
    int (*get_attribute)(SDL_GLattr attr, int *value);
    int (*set_attribute)(SDL_GLattr attr, int value);
    SDL_Window *(*create_window)(const char *title, int x, int y, int w, int h, Uint32 flags);
    SDL_GLContext (*create_context)(SDL_Window *window);
    int (*make_current)(SDL_Window *window, SDL_GLContext context);
    void (*delete_context)(SDL_GLContext context);
    void (*destroy_window)(SDL_Window *window);
    void *(*get_proc_address)(const char *name);
    const char *(*last_error)();
};

// The renderer's record, owned by the Application (allocated on the first 3D frame that may use it).
struct GlState {
    SDL_Window *window;
    SDL_GLContext context;
    uint8_t tried;
    uint8_t available;
    uint8_t image_ready;
    uint8_t fallback;
    uint8_t cpu_materials;
    char renderer_name[kGlRendererNameSize];
    char gpu_status[kGlStatusSize];
    GLuint program, buffer, framebuffer, texture, renderbuffer;
    int32_t target_width, target_height;
    GLint uniforms[5];  // matrix, light, ambient, diffuse, hide
    float *vertices;
    uint64_t vertex_count, vertex_capacity;
    uint8_t *read_colour;
    float *read_depth;
    uint64_t read_capacity;
    Vec3 origin;
    Vec3 view_direction;
    double depth_max, depth_min;
    GlFunctions gl;
};

// The platform calls in force (SDL's unless a test installed others); null restores SDL's.
const GlPlatform *gl_platform();
void gl_platform_set(const GlPlatform *platform);

// Looks every entry point up by name; false at the first one missing.
bool gl_load_entry_points(GlState *gl);
// A compiled shader of the kind, or 0 with the compile log in gpu_status.
GLuint gl_compile_shader(GlState *gl, GLenum kind, const char *source);
// Deletes the GL objects, the context and the hidden window; tried stays set.
void gl_state_destroy(GlState *gl);
// on_lit_triangle of the GPU pass (user = Application): batches one lit triangle.
void gpu_batch_triangle(int32_t colour, uint8_t selected, const MaterialRecord *material, void *user, Vec3 a, Vec3 b,
                        Vec3 c);
// Renders the opaque surfaces into color_buffer and z_buffer; one of the results above.
int32_t gl_surface_pass(Application *app);
// Destroys and frees the application's GlState (at exit).
void gl_surface_free(Application *app);
