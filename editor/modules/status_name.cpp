// Names of the module status codes.
#include "modules/module_host.h"

// Gives the name of a status constant as a string literal, which the caller must not free. The
// numbers are written out in the switch, so a status code that is added or renumbered must be
// changed here too; a number not listed gives "KV_E_UNKNOWN", never null.
const char *status_name(int32_t status)
{
    switch (status) {
    case 0: return "KV_OK";
    case 1: return "KV_PENDING";
    case 2: return "KV_CANCELLED";
    case 100: return "KV_E_INVALID_ARGUMENT";
    case 101: return "KV_E_ABI_MISMATCH";
    case 102: return "KV_E_BUFFER_TOO_SMALL";
    case 103: return "KV_E_UNSUPPORTED";
    case 104: return "KV_E_OUT_OF_MEMORY";
    case 105: return "KV_E_NOT_FOUND";
    case 106: return "KV_E_DOCUMENT_CLOSED";
    case 107: return "KV_E_ENTITY_GONE";
    case 108: return "KV_E_BUSY";
    case 109: return "KV_E_LAYER_LOCKED";
    case 110: return "KV_E_TRANSACTION";
    case 111: return "KV_E_UI_UNAVAILABLE";
    case 112: return "KV_E_COMMAND_CONFLICT";
    case 113: return "KV_E_IO";
    case 114: return "KV_E_TIMEOUT";
    case 115: return "KV_E_INTERNAL";
    case 116: return "KV_E_WRONG_THREAD";
    case 117: return "KV_E_ALREADY_EXISTS";
    default: return "KV_E_UNKNOWN";
    }
}
