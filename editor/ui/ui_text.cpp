// The interface text renderer. Glyphs of the face are rasterised once: code points 32..255 go
// into one coverage atlas that becomes a texture of the renderer and is drawn a cell at a time
// in the text colour; without a renderer (recording canvases) and for other code points every
// covered pixel is a point of its own. The bitmap font draws its set bits as batched points.
#include "ui/ui_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "model/memory.h"
#include "ui/widgets.h"
#include "view/canvas.h"

extern const uint8_t kUiBitmapGlyphs[224][14];

namespace {

// Atlas cells: the pen sits kCellPadX, kCellPadY inside each cell (a 14 px face's ink reaches
// at most 2 px left of the pen and 4 px below the 18 px line).
constexpr int32_t kCellW = 12, kCellH = 20;
constexpr int32_t kCellPadX = 2, kCellPadY = 2;
constexpr int32_t kAtlasColumns = 16, kAtlasRows = 14;  // 224 cells
constexpr int32_t kAtlasW = kCellW * kAtlasColumns, kAtlasH = kCellH * kAtlasRows;

struct FontState {
    FT_Library library;
    FT_Face face;
    uint8_t load_tried;
    uint8_t atlas_ready;
    uint8_t coverage[kAtlasW * kAtlasH];
};

FontState g_font;

const uint8_t kQuestionNoTop[14] = {
    0, kUiBitmapGlyphs['?' - 32][1], kUiBitmapGlyphs['?' - 32][2], kUiBitmapGlyphs['?' - 32][3],
    kUiBitmapGlyphs['?' - 32][4], kUiBitmapGlyphs['?' - 32][5], kUiBitmapGlyphs['?' - 32][6],
    kUiBitmapGlyphs['?' - 32][7], kUiBitmapGlyphs['?' - 32][8], kUiBitmapGlyphs['?' - 32][9],
    kUiBitmapGlyphs['?' - 32][10], kUiBitmapGlyphs['?' - 32][11], kUiBitmapGlyphs['?' - 32][12],
    kUiBitmapGlyphs['?' - 32][13]};

void load_face(const Application *app)
{
    g_font.load_tried = 1;
    if (FT_Init_FreeType(&g_font.library) != 0) {
        g_font.library = nullptr;
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(g_font.library, "fonts/UI.ttf", 0, &face) != 0) {
        face = nullptr;
        char path[kPathSize + 16];
        if ((size_t)snprintf(path, sizeof path, "%sfonts/UI.ttf", app->base_folder) < sizeof path &&
            FT_New_Face(g_font.library, path, 0, &face) != 0)
            face = nullptr;
    }
    if (!face) {
        FT_Done_FreeType(g_font.library);
        g_font.library = nullptr;
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kUiFacePixels);
    g_font.face = face;
}

FT_Face face_of(const Application *app)
{
    if (!g_font.load_tried) load_face(app);
    return g_font.face;
}

// Rasterises 32..255 into the coverage atlas once per face.
void build_atlas()
{
    if (g_font.atlas_ready) return;
    memset(g_font.coverage, 0, sizeof g_font.coverage);
    for (uint32_t cp = 32; cp <= 255; ++cp) {
        if (FT_Load_Char(g_font.face, cp, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot s = g_font.face->glyph;
        const FT_Bitmap &bm = s->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
        int32_t cell = (int32_t)cp - 32;
        int32_t cx = (cell % kAtlasColumns) * kCellW, cy = (cell / kAtlasColumns) * kCellH;
        for (uint32_t row = 0; row < bm.rows; ++row) {
            int32_t y = kCellPadY + 12 - s->bitmap_top + (int32_t)row;
            if (y < 0 || y >= kCellH) continue;
            for (uint32_t col = 0; col < bm.width; ++col) {
                int32_t x = kCellPadX + s->bitmap_left + (int32_t)col;
                if (x < 0 || x >= kCellW) continue;
                g_font.coverage[(cy + y) * kAtlasW + cx + x] = bm.buffer[row * bm.pitch + col];
            }
        }
    }
    g_font.atlas_ready = 1;
}

// The atlas texture in the given colour, made on first use; a few colours are kept.
void *atlas_for(Application *app, const uint8_t rgb[3])
{
    InterfaceState *ui = &app->ui;
    if (!app->renderer) return nullptr;
    if (ui->glyph_renderer != app->renderer) {
        for (void *&t : ui->glyph_atlas) t = nullptr;  // went with their renderer
        ui->glyph_renderer = app->renderer;
    }
    uint32_t key = 0x1000000u | ((uint32_t)rgb[0] << 16) | ((uint32_t)rgb[1] << 8) | rgb[2];
    for (int32_t i = 0; i < kGlyphAtlasSlots; ++i)
        if (ui->glyph_atlas[i] && ui->glyph_atlas_rgb[i] == key) return ui->glyph_atlas[i];
    build_atlas();
    int32_t slot = ui->glyph_atlas_next;
    ui->glyph_atlas_next = (slot + 1) % kGlyphAtlasSlots;
    canvas_mask_free(ui->glyph_atlas[slot]);
    canvas_set_colour(app, rgb[0], rgb[1], rgb[2], 255);
    ui->glyph_atlas[slot] = canvas_mask_create(app, g_font.coverage, kAtlasW, kAtlasH);
    ui->glyph_atlas_rgb[slot] = key;
    return ui->glyph_atlas[slot];
}

// One glyph of the face pixel by pixel, each covered pixel a point with the coverage as alpha.
void face_glyph_points(Application *app, FT_Face face, uint32_t cp, int32_t pen, int32_t y, const uint8_t rgb[3])
{
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) return;
    FT_GlyphSlot s = face->glyph;
    const FT_Bitmap &bm = s->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    for (uint32_t row = 0; row < bm.rows; ++row) {
        for (uint32_t col = 0; col < bm.width; ++col) {
            uint8_t c = bm.buffer[row * bm.pitch + col];
            if (!c) continue;
            canvas_set_colour(app, rgb[0], rgb[1], rgb[2], c);
            canvas_point(app, (float)(pen + s->bitmap_left + (int32_t)col),
                         (float)(y + 12 - s->bitmap_top + (int32_t)row));
        }
    }
}

void draw_face(Application *app, FT_Face face, int32_t x, int32_t y, const char *text, const uint8_t rgb[3])
{
    canvas_set_blend(app, true);
    void *atlas = atlas_for(app, rgb);
    int32_t pen = x;
    for (const char *c = text; *c;) {
        uint32_t cp = utf8_decode_next(&c);
        if (cp == '\n') {
            y += kUiFaceLineHeight;
            pen = x;
            continue;
        }
        if (atlas && cp >= 32 && cp <= 255) {
            int32_t cell = (int32_t)cp - 32;
            canvas_mask_draw(app, atlas, (cell % kAtlasColumns) * kCellW, (cell / kAtlasColumns) * kCellH, kCellW,
                             kCellH, pen - kCellPadX, y - kCellPadY);
        } else {
            face_glyph_points(app, face, cp, pen, y, rgb);
        }
        pen += kUiGlyphWidth;
    }
    canvas_set_blend(app, false);
}

void draw_bitmap(Application *app, int32_t x, int32_t y, const char *text, const uint8_t rgb[3])
{
    canvas_set_colour(app, rgb[0], rgb[1], rgb[2], 255);
    int32_t pen = x;
    for (const char *c = text; *c;) {
        uint32_t cp = utf8_decode_next(&c);
        if (cp == '\n') {
            y += kUiBitmapLineHeight;
            pen = x;
            continue;
        }
        const uint8_t *g = ui_font_glyph(cp);
        for (int32_t r = 0; r < kUiGlyphHeight; ++r) {
            uint8_t bits = g[r];
            for (int32_t b = 7; bits && b >= 0; --b)
                if (bits & (1u << b)) canvas_point(app, (float)(pen + 7 - b), (float)(y + r));
        }
        pen += kUiGlyphWidth;
    }
    canvas_flush(app);
}

}  // namespace

const uint8_t *ui_font_glyph(uint32_t code)
{
    if (code < 32 || code > 255) return kQuestionNoTop;
    return kUiBitmapGlyphs[code - 32];
}

void ui_text(Application *app, int32_t x, int32_t y, const char *text, int32_t colour)
{
    if (!text || !*text) return;
    uint8_t rgb[3] = {0, 0, 0};
    aci_to_rgb(ui_color(app, colour, true), &rgb[0], &rgb[1], &rgb[2]);
    FT_Face face = face_of(app);
    if (face) draw_face(app, face, x, y, text, rgb);
    else draw_bitmap(app, x, y, text, rgb);
}

void ui_text_clip(Application *app, int32_t x, int32_t y, const char *text, int32_t colour, int32_t max_chars)
{
    if (max_chars <= 0 || !text) return;
    char buf[kUiTextClipSize];
    size_t limit = (size_t)max_chars < sizeof buf - 1 ? (size_t)max_chars : sizeof buf - 1;
    // Cut at the last whole character within the limit, as the decoder walks it.
    size_t cut = 0;
    for (const char *c = text; *c;) {
        const char *next = c;
        utf8_decode_next(&next);
        if ((size_t)(next - text) > limit) break;
        c = next;
        cut = (size_t)(c - text);
    }
    memcpy(buf, text, cut);
    buf[cut] = 0;
    ui_text(app, x, y, buf, colour);
}

bool ui_text_face_loaded(Application *app)
{
    return face_of(app) != nullptr;
}

void ui_text_release(Application *app)
{
    for (void *&t : app->ui.glyph_atlas) {
        if (t && app->ui.glyph_renderer == app->renderer) canvas_mask_free(t);
        t = nullptr;
    }
    app->ui.glyph_renderer = nullptr;
}

void ui_text_font_reset()
{
    if (g_font.face) FT_Done_Face(g_font.face);
    if (g_font.library) FT_Done_FreeType(g_font.library);
    g_font.face = nullptr;
    g_font.library = nullptr;
    g_font.load_tried = 0;
    g_font.atlas_ready = 0;
}
