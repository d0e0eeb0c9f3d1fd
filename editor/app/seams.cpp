// Stand-ins for application services whose own code has not landed yet; each reports
// "not available" in the document's log and answers failure.
#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"

#include <cstring>

// The immediate commands are not built yet; ERASE is, so that a selection can be erased.
bool command_immediate(Document *doc, const char *word, const char *)
{
    if (strcmp(word, "ERASE") == 0) {
        command_erase(doc);
        return true;
    }
    return false;
}
