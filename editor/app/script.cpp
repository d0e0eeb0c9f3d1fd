// The script runner.
#include "app/script.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/command_line.h"
#include "app/command_state.h"
#include "modules/module_host.h"

namespace {

// Feeds a script file to the document line by line, as Enter, Escape or a command, and skips
// comments. After each line that acts, the runner pumps the modules until no process job is
// running, so the next line starts from finished results.
enum ScriptLine { LINE_ENTER, LINE_ESCAPE, LINE_COMMENT, LINE_COMMAND };

ScriptLine classify(const char *line)
{
    if (!line[0] || strcmp(line, "<ENTER>") == 0) return LINE_ENTER;
    if (strcmp(line, "<ESC>") == 0) return LINE_ESCAPE;
    // Blanks are skipped only to find a comment mark; the two key names above must fill the whole
    // line exactly.
    const char *p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ';') return LINE_COMMENT;
    if (*p == '#') {
        // "#12" is a command, while "#" alone and "#12 a" are comments.
        const char *q = p + 1;
        while (*q >= '0' && *q <= '9') ++q;
        while (*q == ' ' || *q == '\t') ++q;
        // "#" followed only by digits and blanks is a command line.
        return (*q || q == p + 1) ? LINE_COMMENT : LINE_COMMAND;
    }
    return LINE_COMMAND;
}

void wait_for_modules()
{
    // Pumps once even with no job running, then about every millisecond until the jobs end.
    module_pump();
    while (process_jobs_running()) {
        struct timespec ms = {0, 1000000};
        nanosleep(&ms, nullptr);
        module_pump();
    }
}

}  // namespace

bool script_run(Document *doc, const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "Cannot read script: %s\n", path);
        return false;
    }
    char line[2048];
    while (fgets(line, sizeof line, f)) {
        // Cuts at the first CR or LF, so files with either line ending read alike.
        line[strcspn(line, "\r\n")] = 0;
        switch (classify(line)) {
        case LINE_COMMENT: continue;
        case LINE_ENTER: command_enter_checked(doc); break;
        case LINE_ESCAPE: command_cancel_deselect(doc); break;
        case LINE_COMMAND: command_line_execute(doc, line); break;
        }
        wait_for_modules();
    }
    // A read error (a folder given as the script, a failing device) fails the run.
    bool ok = !ferror(f);
    fclose(f);
    if (!ok) fprintf(stderr, "Cannot read script: %s\n", path);
    return ok;
}
