// The OpenGL 2.1 entry points the surface renderer uses, with the types and enum values
// they take. Every call goes through a GlFunctions table filled by name at run time, so
// tests can hand the renderer a table of their own.
#pragma once

#include <cstddef>
#include <cstdint>

// Declares the fixed-width types, enum values and function pointers through which the renderer
// talks to OpenGL. The table holds nothing but pointers, so the loader can treat it as a plain
// array and fill it by position. Member order is therefore part of the contract with the name list
// in the renderer, and the assertion at the end guards the size.
typedef uint32_t GLenum;
typedef uint32_t GLuint;
typedef int32_t GLint;
typedef int32_t GLsizei;
typedef uint8_t GLboolean;
typedef uint32_t GLbitfield;
typedef float GLfloat;
typedef double GLdouble;
typedef char GLchar;
typedef uint8_t GLubyte;
// As wide as a pointer, so the byte size of a large vertex batch is not cut to 32 bits.
typedef ptrdiff_t GLsizeiptr;

constexpr GLenum kGlNoError = 0;
constexpr GLboolean kGlFalse = 0;
constexpr GLenum kGlTriangles = 0x0004;
// The two clear masks are separate bits and are combined with | in one Clear call.
constexpr GLbitfield kGlDepthBufferBit = 0x0100;
constexpr GLbitfield kGlColorBufferBit = 0x4000;
// Passes equal depths too, so of two surfaces at the same depth the one drawn later shows.
constexpr GLenum kGlLequal = 0x0203;
constexpr GLenum kGlCullFace = 0x0B44;
constexpr GLenum kGlDepthTest = 0x0B71;
constexpr GLenum kGlBlend = 0x0BE2;
// Set to 1 before reading back, so that rows follow each other without padding.
constexpr GLenum kGlPackAlignment = 0x0D05;
constexpr GLenum kGlMaxTextureSize = 0x0D33;
constexpr GLenum kGlTexture2D = 0x0DE1;
constexpr GLenum kGlUnsignedByte = 0x1401;
constexpr GLenum kGlFloat = 0x1406;
constexpr GLenum kGlDepthComponent = 0x1902;
constexpr GLenum kGlRgba = 0x1908;
constexpr GLenum kGlRenderer = 0x1F01;
constexpr GLenum kGlNearest = 0x2600;
constexpr GLenum kGlTextureMagFilter = 0x2800;
constexpr GLenum kGlTextureMinFilter = 0x2801;
// The sized format guarantees an alpha channel, which the read-back needs to tell covered pixels
// from empty ones.
constexpr GLenum kGlRgba8 = 0x8058;
constexpr GLenum kGlDepthComponent24 = 0x81A6;
constexpr GLenum kGlArrayBuffer = 0x8892;
constexpr GLenum kGlStreamDraw = 0x88E0;
constexpr GLenum kGlFragmentShader = 0x8B30;
constexpr GLenum kGlVertexShader = 0x8B31;
constexpr GLenum kGlCompileStatus = 0x8B81;
constexpr GLenum kGlLinkStatus = 0x8B82;
constexpr GLenum kGlColorAttachment0 = 0x8CE0;
constexpr GLenum kGlFramebufferComplete = 0x8CD5;
constexpr GLenum kGlDepthAttachment = 0x8D00;
constexpr GLenum kGlFramebuffer = 0x8D40;
constexpr GLenum kGlRenderbuffer = 0x8D41;

// Entry points in the order they are looked up.
struct GlFunctions {
    const GLubyte *(*GetString)(GLenum name);
    void (*GetIntegerv)(GLenum name, GLint *data);
    // Hands out one pending error and clears it, so emptying the queue takes repeated calls.
    GLenum (*GetError)();
    void (*Viewport)(GLint x, GLint y, GLsizei w, GLsizei h);
    void (*Enable)(GLenum cap);
    void (*Disable)(GLenum cap);
    void (*DepthFunc)(GLenum func);
    void (*ClearDepth)(GLdouble depth);
    void (*ClearColor)(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
    void (*Clear)(GLbitfield mask);
    void (*PixelStorei)(GLenum name, GLint value);
    // Rows arrive from the bottom up, while the screen buffers are filled from the top down.
    void (*ReadPixels)(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void *data);
    void (*GenTextures)(GLsizei n, GLuint *names);
    void (*DeleteTextures)(GLsizei n, const GLuint *names);
    void (*BindTexture)(GLenum target, GLuint texture);
    void (*TexParameteri)(GLenum target, GLenum name, GLint value);
    // With null data the storage is allocated but not filled, which is how the render target is
    // made.
    void (*TexImage2D)(GLenum target, GLint level, GLint internal_format, GLsizei w, GLsizei h, GLint border,
                       GLenum format, GLenum type, const void *data);
    void (*GenRenderbuffers)(GLsizei n, GLuint *names);
    void (*DeleteRenderbuffers)(GLsizei n, const GLuint *names);
    void (*BindRenderbuffer)(GLenum target, GLuint renderbuffer);
    void (*RenderbufferStorage)(GLenum target, GLenum internal_format, GLsizei w, GLsizei h);
    void (*GenFramebuffers)(GLsizei n, GLuint *names);
    void (*DeleteFramebuffers)(GLsizei n, const GLuint *names);
    void (*BindFramebuffer)(GLenum target, GLuint framebuffer);
    void (*FramebufferTexture2D)(GLenum target, GLenum attachment, GLenum tex_target, GLuint texture, GLint level);
    void (*FramebufferRenderbuffer)(GLenum target, GLenum attachment, GLenum rb_target, GLuint renderbuffer);
    GLenum (*CheckFramebufferStatus)(GLenum target);
    GLuint (*CreateShader)(GLenum kind);
    void (*ShaderSource)(GLuint shader, GLsizei count, const GLchar *const *text, const GLint *length);
    void (*CompileShader)(GLuint shader);
    void (*GetShaderiv)(GLuint shader, GLenum name, GLint *value);
    void (*GetShaderInfoLog)(GLuint shader, GLsizei size, GLsizei *length, GLchar *log);
    void (*DeleteShader)(GLuint shader);
    GLuint (*CreateProgram)();
    void (*AttachShader)(GLuint program, GLuint shader);
    // Takes effect at the next LinkProgram, so the attribute positions must be bound before
    // linking.
    void (*BindAttribLocation)(GLuint program, GLuint index, const GLchar *name);
    void (*LinkProgram)(GLuint program);
    void (*GetProgramiv)(GLuint program, GLenum name, GLint *value);
    void (*GetProgramInfoLog)(GLuint program, GLsizei size, GLsizei *length, GLchar *log);
    void (*DeleteProgram)(GLuint program);
    void (*UseProgram)(GLuint program);
    GLint (*GetUniformLocation)(GLuint program, const GLchar *name);
    // The matrix is read column by column when transpose is false: elements 12 to 14 hold the
    // translation.
    void (*UniformMatrix4fv)(GLint location, GLsizei count, GLboolean transpose, const GLfloat *value);
    void (*Uniform3f)(GLint location, GLfloat x, GLfloat y, GLfloat z);
    void (*Uniform1f)(GLint location, GLfloat x);
    void (*GenBuffers)(GLsizei n, GLuint *names);
    void (*DeleteBuffers)(GLsizei n, const GLuint *names);
    void (*BindBuffer)(GLenum target, GLuint buffer);
    // Copies the data during the call, so the batch memory may be reused or moved afterwards.
    void (*BufferData)(GLenum target, GLsizeiptr size, const void *data, GLenum usage);
    void (*EnableVertexAttribArray)(GLuint index);
    void (*DisableVertexAttribArray)(GLuint index);
    // With a buffer bound, offset is a byte position in that buffer cast to a pointer, not an
    // address.
    void (*VertexAttribPointer)(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                const void *offset);
    void (*DrawArrays)(GLenum mode, GLint first, GLsizei count);
};

// Adding an entry point means changing this count, the struct and the name list together, at the
// same position.
constexpr size_t kGlEntryPointCount = 53;
// Catches a member added or removed without the count, but not two members swapped, since the size
// stays the same.
static_assert(sizeof(GlFunctions) == kGlEntryPointCount * sizeof(void *), "one pointer per entry point");

// The name of entry point i (0 .. 52) in lookup order.
const char *gl_entry_point_name(size_t i);
