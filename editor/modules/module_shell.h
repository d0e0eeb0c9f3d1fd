// The module host's part of the workspace: menus, the progress box and the availability test.
#pragma once

struct Application;

// Sets the shell's module hooks and the test that offers module interface to the active
// document while no dialog is open.
void module_shell_install();
// The application whose window the test looks at (set before each frame).
void module_shell_attach(Application *app);
