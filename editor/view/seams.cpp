// Stand-ins for the analysis overlay until it is built: nothing is an analysis member,
// switches keep their defaults and members get no symbols.
#include "view/qora_overlay.h"

bool qora_view_switch(const Drawing *, const char *, uint8_t default_on)
{
    return default_on != 0;
}

BlockDefinition *qora_member_profile(const Drawing *, const EntityRecord *)
{
    return nullptr;
}

bool qora_member_releases(const EntityRecord *, int32_t *, int32_t *)
{
    return false;
}

void qora_draw_member(const Drawing *, const EntityRecord *, RenderSink *, int32_t, uint8_t, uint64_t, Xform)
{
}

// Object snap is not built yet: the mode keywords are read here; no step has an angle
// reference, so clicked angles are not available.
#include <cctype>
#include <cstring>

#include "view/osnap.h"

bool osnap_parse_modes(const char *text, uint32_t *mask)
{
    static const struct {
        const char *name;
        uint32_t bit;
    } words[] = {{"END", OSNAP_END},   {"ENDPOINT", OSNAP_END},       {"MID", OSNAP_MID},
                 {"MIDPOINT", OSNAP_MID}, {"CEN", OSNAP_CEN},         {"CENTER", OSNAP_CEN},
                 {"QUAD", OSNAP_QUAD}, {"QUADRANT", OSNAP_QUAD},      {"INS", OSNAP_INS},
                 {"INSERTION", OSNAP_INS}, {"INT", OSNAP_INT},        {"INTERSECTION", OSNAP_INT},
                 {"PERP", OSNAP_PERP}, {"PERPENDICULAR", OSNAP_PERP}, {"PER", OSNAP_PERP},
                 {"TAN", OSNAP_TAN},   {"TANGENT", OSNAP_TAN},        {"NEAR", OSNAP_NEAR},
                 {"NEAREST", OSNAP_NEAR}};
    auto equal_nocase = [](const char *a, const char *b) {
        for (; *a && *b; ++a, ++b)
            if (toupper((unsigned char)*a) != toupper((unsigned char)*b)) return false;
        return *a == *b;
    };
    if (equal_nocase(text, "ALL")) {
        *mask = 511;
        return true;
    }
    if (equal_nocase(text, "NONE")) {
        *mask = 0;
        return true;
    }
    uint32_t m = 0;
    int count = 0;
    const char *p = text;
    for (;;) {
        while (*p == ',' || isspace((unsigned char)*p)) ++p;
        if (!*p) break;
        char word[32];
        size_t n = 0;
        while (p[n] && p[n] != ',' && !isspace((unsigned char)p[n])) {
            if (n >= sizeof word - 1) return false;
            word[n] = (char)toupper((unsigned char)p[n]);
            ++n;
        }
        word[n] = 0;
        p += n;
        bool found = false;
        for (const auto &w : words)
            if (strcmp(w.name, word) == 0) {
                m |= w.bit;
                found = true;
                break;
            }
        if (!found) return false;
        ++count;
    }
    if (!count) return false;
    *mask = m;
    return true;
}

bool command_reference(const Document *, CommandReference *) { return false; }

bool command_cursor_angle(const Document *, double *, Vec3) { return false; }

// The OpenGL surface renderer is not built: its probe reports it unavailable, once, and every
// 3D frame goes to the CPU rasterizer.
#include <SDL.h>

#include <cstring>

#include "app/document.h"
#include "app/message_log.h"
#include "view/gl_surface.h"

int32_t gl_surface_pass(Application *app)
{
    if (app->screen.gl_probe == 0) {
        app->screen.gl_probe = 2;
        const char *driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "dummy") != 0)
            log_printf(&app->active_document, "3D graphics: %s", "CPU: OpenGL unavailable (renderer not built)");
    }
    return kGlPassFallback;
}
