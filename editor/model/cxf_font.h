// Single-stroke CXF fonts: the process-wide font cache, text layout into
// segments, text measuring and the list of installed fonts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"
#include "model/render_sink.h"

constexpr int32_t kCxfFontCacheSize = 256;   // fonts held for the whole process
constexpr size_t kCxfFontNameSize = 96;      // font file names, at most 95 bytes
constexpr size_t kFontDirSize = 2048;        // program folder with its trailing separator
constexpr double kCxfCapitalHeight = 9.0;    // font units of a capital letter
constexpr double kCxfLineSpacing = 15.0;     // font units between lines

// One stroke of a glyph, in font units (z is 0).
struct CxfSegment {
    double x1, y1, z1, x2, y2, z2;
};

// One glyph: its code point, strokes and advance.
struct CxfGlyph {
    int32_t code;
    CxfSegment *segments;
    uint64_t segment_count;
    uint64_t segment_capacity;
    double max_x;           // largest x of any stroke end, from 0
    double advance;
    uint8_t has_advance;
};

// Code point to glyph, first definition in file order.
struct CxfGlyphIndexEntry {
    int32_t code;
    int32_t glyph;
};

// One loaded font; fonts are never freed or reloaded.
struct CxfFont {
    char name[kCxfFontNameSize];   // the file name it was requested by (exact key)
    CxfGlyph *glyphs;              // file order
    uint64_t glyph_count;
    uint64_t glyph_capacity;
    double letter_spacing;         // font units after a glyph without its own advance
    double word_spacing;           // font units of a space
    int32_t latin1[256];           // glyph of each code point below 256, -1 none
    CxfGlyphIndexEntry *index;     // the other code points, sorted by code
    uint64_t index_count;
    int32_t fallback;              // glyph of "?", -1 none
};

// Sets the program folder searched after "fonts" in the current folder (at most 2047 bytes).
void font_dir_set(const char *path);
// The folder set by font_dir_set ("" until start-up sets it).
const char *font_dir_get();

// The cached font of that file name or a newly read one; null when it cannot be had.
const CxfFont *cxf_font_load(const char *name);
// Whether cxf_font_load gives a font (the font stays cached).
bool font_available(const char *name);
// Like font_available, and on failure writes why into msg.
bool cxf_font_check(const char *name, char *msg, size_t msg_size);
// The glyph drawn for a code point: its first definition, else "?", else null.
const CxfGlyph *cxf_font_glyph(const CxfFont *font, uint32_t code);

// Lays the text out at the origin and hands every stroke to the callback
// (colour 7, not selected, index 0); false only when the font cannot be loaded.
bool cxf_text_emit(const char *font_name, const char *text, SinkSegmentFn callback, void *user, double height,
                   double width_factor);
// Stroke box of the text relative to its start point (falls back to "Standard.cxf");
// answers whether the box holds a point.
bool cxf_text_extents(const char *font_name, const char *text, Box2 *box, double height, double width_factor);
// Half the drawn width of the text; 0.35 x height per character when nothing is drawn.
double cxf_text_half_width(const char *font_name, const char *text, double height);

// Writes the sorted names of the installed CXF fonts; answers how many.
int32_t font_list(char (*names)[kCxfFontNameSize], int32_t capacity);
