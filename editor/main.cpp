// Program entry point: the workspace shell is wired into the desktop loop, then the program runs.
#include <csignal>

#include "app/startup.h"
#include "dialogs/dialogs.h"
#include "dialogs/info_dialogs.h"
#include "modules/module_forms.h"
#include "modules/module_shell.h"
#include "ui/shell.h"

int main(int argc, char **argv)
{
    DesktopShell shell{};
    shell.window_resized = window_resized;
    shell.tick = [](Application *app) { shell_tick(app); };
    shell.event = shell_event;
    shell.frame = [](Application *app) {
        module_shell_attach(app);
        shell_frame(app);
    };
    shell.progress = progress_callback;
    shell.busy = shell_busy;
    shell.release = [](Application *app) {
        shell_release(app);
        dialogs_release(app);
    };
    desktop_shell_install(&shell);
    module_shell_install();
    dialogs_install_hooks();
    info_dialogs_set_report_opener(report_open_browser);
    // A file-size limit fails the write that reaches it (EFBIG) instead of ending the program,
    // so a save past the limit is a failed save that leaves the destination as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    return app_main(argc, argv);
}
