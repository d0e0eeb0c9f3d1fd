// Script files: command lines fed to the active document as if typed.
#pragma once

struct Document;

// Runs the script; false only when the file cannot be opened or read.
bool script_run(Document *doc, const char *path);
