// Stand-in for the module store until the module host is built: no value is stored.
#include "modules/module_store.h"

double store_read_number(const char *, const char *, double default_value)
{
    return default_value;
}
