// Program entry point: the workspace shell is wired into the desktop loop, then the program runs.
#include <csignal>

#include "app/startup.h"
#include "ui/shell.h"

int main(int argc, char **argv)
{
    DesktopShell shell{};
    shell.window_resized = window_resized;
    shell.tick = [](Application *app) { shell_tick(app); };
    shell.event = shell_event;
    shell.frame = shell_frame;
    shell.progress = progress_callback;
    shell.release = shell_release;
    desktop_shell_install(&shell);
    // A file-size limit fails the write that reaches it (EFBIG) instead of ending the program,
    // so a save past the limit is a failed save that leaves the destination as it was.
    std::signal(SIGXFSZ, SIG_IGN);
    return app_main(argc, argv);
}
