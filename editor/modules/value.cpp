// Freeing and map lookup of module value trees.
#include "modules/value.h"

#include <cstdlib>
#include <cstring>

void value_free(Value *value)
{
    if (!value) return;
    switch (value->kind) {
    case VALUE_STRING:
    case VALUE_BYTES:
        std::free(value->u.string.data);
        break;
    case VALUE_ARRAY:
        for (uint64_t i = 0; i < value->u.array.count && value->u.array.items; ++i) value_free(&value->u.array.items[i]);
        std::free(value->u.array.items);
        break;
    case VALUE_MAP:
        for (uint64_t i = 0; i < value->u.map.count && value->u.map.entries; ++i) {
            std::free(value->u.map.entries[i].key);
            value_free(&value->u.map.entries[i].value);
        }
        std::free(value->u.map.entries);
        break;
    case VALUE_ENTITY_REF_LIST:
        std::free(value->u.refs.items);
        break;
    case VALUE_MESH:
        std::free(value->u.mesh.vertices);
        std::free(value->u.mesh.faces);
        break;
    default:
        break;
    }
    std::memset(value, 0, sizeof *value);
}

const Value *value_map_find(const ValueMapEntry *entries, uint64_t count, const char *key)
{
    if (!entries || !key) return nullptr;
    size_t n = std::strlen(key);
    for (uint64_t i = 0; i < count; ++i)
        if (entries[i].key_length == n && (n == 0 || std::memcmp(entries[i].key, key, n) == 0)) return &entries[i].value;
    return nullptr;
}
