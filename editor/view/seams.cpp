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
