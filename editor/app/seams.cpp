// Stand-ins for application services whose own code has not landed yet; each reports
// "not available" in the document's log and answers failure.
#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"

#include <cstring>
