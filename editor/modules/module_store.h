// The module key/value store as the host's own code reads it.
#pragma once

// The positive finite number stored under the key in the module's user-scope store, else the default.
double store_read_number(const char *module_namespace, const char *key, double default_value);
