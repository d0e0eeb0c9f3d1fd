// Stand-ins until their services are built: each reports "not available", never success.
#include <cstdio>

#include "app/document.h"
#include "app/message_log.h"
#include "output/exchange.h"
#include "output/paper_commands.h"

bool export_stl_svg(const char *path, const Drawing *, int, char *msg, size_t msg_size)
{
    snprintf(msg, msg_size, "Exporting %s is not available.", path);
    return false;
}

bool import_stl_svg(const char *path, Drawing *, char *msg, size_t msg_size)
{
    if (msg && msg_size) snprintf(msg, msg_size, "Importing %s is not available.", path);
    return false;
}

// PDF plotting is not built yet.
bool exportpdf_run(Document *doc, const char *)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "EXPORTPDF is not available.");
    return false;
}
