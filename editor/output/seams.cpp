// Stand-ins until their services are built: each reports "not available", never success.
#include <cstdio>

#include "app/document.h"
#include "app/message_log.h"
#include "output/paper_commands.h"

// PDF plotting is not built yet.
bool exportpdf_run(Document *doc, const char *)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "EXPORTPDF is not available.");
    return false;
}
