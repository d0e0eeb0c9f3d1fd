#include "ui/dialog_hooks.h"

namespace {

DialogHooks g_hooks;
bool g_installed = false;

}  // namespace

void dialog_hooks_install(const DialogHooks *hooks)
{
    g_installed = hooks != nullptr;
    if (hooks) g_hooks = *hooks;
}

const DialogHooks *dialog_hooks() { return g_installed ? &g_hooks : nullptr; }
