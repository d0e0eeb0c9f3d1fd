// Copying, freeing and map lookup of module value trees.
#include "modules/value.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "modules/host_api.h"

namespace {

bool finite_all(const double *v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

int32_t charge(ValueBudget *budget, uint64_t bytes)
{
    if (bytes > kValueMaxBytes - budget->bytes) return KV_E_INVALID_ARGUMENT;
    budget->bytes += bytes;
    return KV_OK;
}

}  // namespace

int32_t value_string_copy(char **out, const char *text, uint64_t length, ValueBudget *budget)
{
    if (!utf8_valid(text, length)) return KV_E_INVALID_ARGUMENT;
    if (charge(budget, length + 1) != KV_OK) return KV_E_INVALID_ARGUMENT;
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (!copy) return KV_E_OUT_OF_MEMORY;
    if (length) std::memcpy(copy, text, length);
    copy[length] = 0;
    *out = copy;
    return KV_OK;
}

int32_t value_array_copy(void **out, const void *source, uint64_t count, uint64_t element_size,
                         ValueBudget *budget)
{
    uint64_t limit = element_size == 1 ? kValueMaxBytes : kValueMaxItems;
    if (count > limit || (!source && count)) return KV_E_INVALID_ARGUMENT;
    if (charge(budget, count * element_size) != KV_OK) return KV_E_INVALID_ARGUMENT;
    if (count == 0) {
        *out = nullptr;
        return KV_OK;
    }
    void *copy = std::malloc(count * element_size);
    if (!copy) return KV_E_OUT_OF_MEMORY;
    std::memcpy(copy, source, count * element_size);
    *out = copy;
    return KV_OK;
}

int32_t value_copy_bounded(Value *destination, const Value *source, uint32_t depth, ValueBudget *budget)
{
    if (!source || depth > kValueMaxDepth) return KV_E_INVALID_ARGUMENT;
    if (budget->nodes >= kValueMaxNodes) return KV_E_INVALID_ARGUMENT;
    budget->nodes++;
    if (source->reserved != 0 || source->kind > VALUE_BYTES) return KV_E_INVALID_ARGUMENT;
    Value v;
    std::memset(&v, 0, sizeof v);
    v.kind = source->kind;
    int32_t st = KV_OK;
    switch (source->kind) {
    case VALUE_NULL: break;
    case VALUE_BOOL:
        if (source->u.boolean > 1) return KV_E_INVALID_ARGUMENT;
        v.u.boolean = source->u.boolean;
        break;
    case VALUE_INT: v.u.integer = source->u.integer; break;
    case VALUE_REAL:
        if (!std::isfinite(source->u.real)) return KV_E_INVALID_ARGUMENT;
        v.u.real = source->u.real;
        break;
    case VALUE_STRING:
        st = value_string_copy(&v.u.string.data, source->u.string.data, source->u.string.length, budget);
        if (st != KV_OK) return st;
        v.u.string.length = source->u.string.length;
        break;
    case VALUE_ARRAY: {
        uint64_t n = source->u.array.count;
        if (n > kValueMaxItems || (!source->u.array.items && n)) return KV_E_INVALID_ARGUMENT;
        if (charge(budget, n * sizeof(Value)) != KV_OK) return KV_E_INVALID_ARGUMENT;
        if (n) {
            v.u.array.items = static_cast<Value *>(std::calloc(n, sizeof(Value)));
            if (!v.u.array.items) return KV_E_OUT_OF_MEMORY;
        }
        v.u.array.count = n;
        for (uint64_t i = 0; i < n && st == KV_OK; ++i)
            st = value_copy_bounded(&v.u.array.items[i], &source->u.array.items[i], depth + 1, budget);
        break;
    }
    case VALUE_MAP: {
        uint64_t n = source->u.map.count;
        if (n > kValueMaxItems || (!source->u.map.entries && n)) return KV_E_INVALID_ARGUMENT;
        if (charge(budget, n * sizeof(ValueMapEntry)) != KV_OK) return KV_E_INVALID_ARGUMENT;
        if (n) {
            v.u.map.entries = static_cast<ValueMapEntry *>(std::calloc(n, sizeof(ValueMapEntry)));
            if (!v.u.map.entries) return KV_E_OUT_OF_MEMORY;
        }
        v.u.map.count = n;
        for (uint64_t i = 0; i < n && st == KV_OK; ++i) {
            const ValueMapEntry *e = &source->u.map.entries[i];
            st = value_string_copy(&v.u.map.entries[i].key, e->key, e->key_length, budget);
            if (st != KV_OK) break;
            v.u.map.entries[i].key_length = e->key_length;
            st = value_copy_bounded(&v.u.map.entries[i].value, &e->value, depth + 1, budget);
        }
        break;
    }
    case VALUE_POINT:
    case VALUE_VECTOR:
        if (!finite_all(source->u.numbers, 3)) return KV_E_INVALID_ARGUMENT;
        std::memcpy(v.u.numbers, source->u.numbers, 3 * sizeof(double));
        break;
    case VALUE_MATRIX:
        if (!finite_all(source->u.numbers, 16)) return KV_E_INVALID_ARGUMENT;
        std::memcpy(v.u.numbers, source->u.numbers, 16 * sizeof(double));
        break;
    case VALUE_ENTITY_REF:
        if (!source->u.ref.document_id || !source->u.ref.handle) return KV_E_INVALID_ARGUMENT;
        v.u.ref = source->u.ref;
        break;
    case VALUE_ENTITY_REF_LIST:
        st = value_array_copy(&v.u.refs.items, source->u.refs.items, source->u.refs.count, sizeof(EntityRef), budget);
        if (st != KV_OK) return st;
        v.u.refs.count = source->u.refs.count;
        break;
    case VALUE_FACE: {
        int32_t corners = source->u.face.corner_count;
        if ((corners != 3 && corners != 4) || source->u.face.edge_flags >= 16) return KV_E_INVALID_ARGUMENT;
        if (!finite_all(&source->u.face.corners[0][0], corners * 3)) return KV_E_INVALID_ARGUMENT;
        std::memcpy(v.u.face.corners, source->u.face.corners, sizeof v.u.face.corners);
        v.u.face.corner_count = corners;
        v.u.face.edge_flags = source->u.face.edge_flags;
        break;
    }
    case VALUE_MESH: {
        const auto &m = source->u.mesh;
        st = value_array_copy(&v.u.mesh.vertices, m.vertices, m.vertex_count, 3 * sizeof(double), budget);
        if (st != KV_OK) return st;
        v.u.mesh.vertex_count = m.vertex_count;
        st = value_array_copy(&v.u.mesh.faces, m.faces, m.face_count, sizeof(ValueMeshFace), budget);
        if (st == KV_OK) {
            v.u.mesh.face_count = m.face_count;
            if (!finite_all(static_cast<const double *>(v.u.mesh.vertices), int(m.vertex_count * 3)))
                st = KV_E_INVALID_ARGUMENT;
            const ValueMeshFace *faces = static_cast<const ValueMeshFace *>(v.u.mesh.faces);
            for (uint64_t i = 0; i < m.face_count && st == KV_OK; ++i) {
                uint32_t c = faces[i].corner_count;
                if ((c != 3 && c != 4) || faces[i].edge_flags >= 16) st = KV_E_INVALID_ARGUMENT;
                for (uint32_t k = 0; k < c && st == KV_OK; ++k)
                    if (faces[i].index[k] >= m.vertex_count) st = KV_E_INVALID_ARGUMENT;
            }
        }
        break;
    }
    case VALUE_BYTES:
        st = value_array_copy(reinterpret_cast<void **>(&v.u.string.data), source->u.string.data,
                              source->u.string.length, 1, budget);
        if (st != KV_OK) return st;
        v.u.string.length = source->u.string.length;
        break;
    }
    if (st != KV_OK) {
        value_free(&v);
        return st;
    }
    *destination = v;
    return KV_OK;
}

int32_t value_copy(Value *destination, const Value *source)
{
    ValueBudget budget{0, 0};
    return value_copy_bounded(destination, source, 0, &budget);
}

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

bool value_set_string(Value *out, const char *text, size_t length)
{
    std::memset(out, 0, sizeof *out);
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (!copy) return false;
    if (length) std::memcpy(copy, text, length);
    copy[length] = 0;
    out->kind = VALUE_STRING;
    out->u.string.data = copy;
    out->u.string.length = length;
    return true;
}

void value_set_int(Value *out, int64_t number)
{
    std::memset(out, 0, sizeof *out);
    out->kind = VALUE_INT;
    out->u.integer = number;
}
