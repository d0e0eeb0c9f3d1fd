// The module interface's value tree: a fixed-size tagged node whose arrays and maps hold
// further nodes. A tree made by the host owns everything it points to.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t VALUE_NULL = 0;
constexpr uint32_t VALUE_BOOL = 1;
constexpr uint32_t VALUE_INT = 2;
constexpr uint32_t VALUE_REAL = 3;
constexpr uint32_t VALUE_STRING = 4;
constexpr uint32_t VALUE_ARRAY = 5;
constexpr uint32_t VALUE_MAP = 6;
constexpr uint32_t VALUE_POINT = 7;
constexpr uint32_t VALUE_VECTOR = 8;
constexpr uint32_t VALUE_MATRIX = 9;
constexpr uint32_t VALUE_ENTITY_REF = 10;
constexpr uint32_t VALUE_ENTITY_REF_LIST = 11;
constexpr uint32_t VALUE_FACE = 12;
constexpr uint32_t VALUE_MESH = 13;
constexpr uint32_t VALUE_BYTES = 14;

struct ValueMapEntry;

// 136 bytes: kind, a reserved zero word and 128 bytes of payload by kind.
struct Value {
    uint32_t kind;
    uint32_t reserved;
    union {
        uint32_t boolean;
        int64_t integer;
        double real;
        struct {
            char *data;
            uint64_t length;
        } string;  // VALUE_STRING and VALUE_BYTES
        struct {
            Value *items;
            uint64_t count;
        } array;
        struct {
            ValueMapEntry *entries;
            uint64_t count;
        } map;
        struct {
            void *items;
            uint64_t count;
        } refs;  // VALUE_ENTITY_REF_LIST
        struct {
            void *vertices;
            uint64_t vertex_count;
            void *faces;
            uint64_t face_count;
        } mesh;
        double numbers[16];  // point, vector, matrix, face corners
        uint8_t bytes[128];
    } u;
};
static_assert(sizeof(Value) == 136, "a value node is 136 bytes");

// 152 bytes: the key text, its length and the value.
struct ValueMapEntry {
    char *key;
    uint64_t key_length;
    Value value;
};
static_assert(sizeof(ValueMapEntry) == 152, "a map entry is 152 bytes");

// Frees everything the value owns (through arrays and maps) and zeroes it (VALUE_NULL).
void value_free(Value *value);
// The value of the first entry whose key has the same bytes as the key, or null.
const Value *value_map_find(const ValueMapEntry *entries, uint64_t count, const char *key);
