// The module key/value store as the host's own code reads it.
#pragma once

#include <cstdint>

struct Drawing;
struct Value;

// The positive finite number stored under the key in the module's user-scope store, else the default.
double store_read_number(const char *module_namespace, const char *key, double default_value);
// 0 and the value stored in the drawing for the module and key (the caller frees it with
// value_free); any other status when it is absent or unreadable.
int32_t store_read_drawing(const Drawing *d, const char *module_namespace, const char *key, Value *out);
