// Stand-ins for application services whose own code has not landed yet; each reports
// "not available" in the document's log and answers failure.
#include "app/command_line.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "model/memory.h"

void command_line_execute(Document *doc, const char *line)
{
    const char *p = line;
    while (*p == ' ' || *p == '\t') ++p;
    char word[kCommandNameSize];
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t' && n + 1 < sizeof word) {
        word[n] = p[n];
        ++n;
    }
    word[n] = 0;
    if (!n) {
        command_enter_checked(doc);
        return;
    }
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Command %s is not available.", word);
}

void command_enter_checked(Document *doc)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Enter is not available.");
}

bool document_save_as(Document *doc, const char *path, int32_t, int32_t)
{
    log_printf_level(doc, KV_E_IO, "Saving %s is not available.", path ? path : "");
    return false;
}

bool document_save(Document *doc, const char *path)
{
    return document_save_as(doc, path, 0, 0);
}

bool document_export(Document *doc, const char *path)
{
    log_printf_level(doc, KV_E_IO, "Exporting %s is not available.", path);
    return false;
}

void recent_files_load(Document *doc, const char *config_folder)
{
    str_copy_bounded(doc->config_folder, sizeof doc->config_folder, config_folder);
}
