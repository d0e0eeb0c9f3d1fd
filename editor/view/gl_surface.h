// The OpenGL surface pass of 3D frames.
#pragma once

#include <cstdint>

struct Application;

constexpr int32_t kGlPassSuccess = 0;
constexpr int32_t kGlPassDeferred = 1;   // success, transparent materials left to the CPU
constexpr int32_t kGlPassFallback = 2;   // the frame goes to the CPU rasterizer

// Renders the opaque surfaces into color_buffer and z_buffer; one of the results above.
int32_t gl_surface_pass(Application *app);
