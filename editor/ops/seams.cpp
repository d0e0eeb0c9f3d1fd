// Stand-ins for operations whose own code has not landed yet; each reports "not available".
#include <cstdio>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "ops/command_ops.h"

namespace {

void not_available(Document *doc)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s is not available.",
                     doc->command_name[0] ? doc->command_name : "This operation");
}

// A point for a command whose handler is missing: refused with the message, taken from the
// later point steps.
bool refuse_point(Document *doc)
{
    not_available(doc);
    return true;
}

}  // namespace

// Typed options: not taken, so the text goes on to the common rules.
bool leader_option(Document *, const char *) { return false; }

bool dimension_pick_point(Document *doc, Vec3)
{
    return command_is_object_dimension(doc->command_name) && refuse_point(doc);
}

bool dimension_chain_base(Document *doc, bool)
{
    not_available(doc);
    return false;
}

void inquiry_keep_result(Document *doc, const SectionProperties *) { not_available(doc); }
void inquiry_insert_text(Document *doc) { not_available(doc); }
void leader_create(Document *doc, const char *) { not_available(doc); }
void wipeout_from_polygon(Document *doc, bool) { not_available(doc); }
