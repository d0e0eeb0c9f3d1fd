// The module key/value store: the byte format of value trees, the per-user store file with its
// lock, drawing records kept as XRECORD objects, revisions and tombstones.
#include "modules/module_store.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/document.h"
#include "app/message_log.h"
#include "app/user_dirs.h"
#include "model/drawing.h"
#include "model/fs.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/module_files.h"
#include "modules/service_tables.h"
#include "modules/value.h"

namespace {

// Keeps module values as revisioned records, encoded to bytes and held either in one file per
// module or in XRECORD objects of a drawing; document_id 0 selects the file. Puts and deletes
// share store_write, which validates, checks the expected revision, builds the record, encodes it,
// proves it decodes again and then stores it. Reads find the record, decode it and copy the value
// out. A delete leaves a tombstone, so revisions keep rising over the life of a key. File writes
// hold a lock file from read to write; drawing writes go into a transaction's working copy.
constexpr char kMagic[8] = {'K', 'V', 'S', 'T', 'O', 'R', 'E', 1};
// Applies twice: to the encoded bytes, and through charge to the memory the decoder hands out.
constexpr uint64_t kStoreMaxBytes = 16777216;
constexpr uint64_t kStoreMaxCount = 65536;
constexpr uint64_t kKeyMaxBytes = 128;
// At 109 bytes the hexadecimal name has 218 digits; with .kvstore and .damaged added it reaches
// 234 characters.
constexpr size_t kHexNameMaxModule = 109;  // longer names get a hashed file name
constexpr size_t kStorePathSize = 4096;
// Handles from here up are not counted as the highest in use, or next_handle would carry on from
// the end of the 64-bit range.
constexpr uint64_t kHandleIgnoredFrom = 0xFFFFFFFFFFFFEFFFull;
// 120 bytes become 240 hexadecimal digits, within the 254 that xrecord_read accepts in one group.
constexpr size_t kHexChunk = 120;
const char kRecordTag[] = "MIRELKAN_STORE_V1";

uint64_t g_store_writes;  // successful user-scope writes

// The running hash comes in as h, so several pieces can be chained into one hash by passing each
// result to the next call.
uint64_t fnv1a(uint64_t h, const void *bytes, size_t n)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

// ---- Byte format ----

void put_u64(OutputBuffer *b, uint64_t v)
{
    unsigned char bytes[8];
    // Low byte first whatever the machine's byte order: 258 is written as 02 01 and six zero
    // bytes.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
    output_buffer_append(b, bytes, 8);
}

void put_real(OutputBuffer *b, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    put_u64(b, bits);
}

void put_reals(OutputBuffer *b, const double *d, int n)
{
    for (int i = 0; i < n; ++i) put_real(b, d[i]);
}

int32_t encode_node(OutputBuffer *b, const Value *v, uint32_t depth)
{
    // The depth starts at 0 for the root, and a value gets deeper when it is wrapped in a record,
    // so a tree that encodes alone can still be refused inside one.
    if (depth > kValueMaxDepth) return KV_E_INVALID_ARGUMENT;
    // Entity references have no stored form, and a kind above VALUE_BYTES is unknown to the
    // decoder as well.
    if (v->kind == VALUE_ENTITY_REF || v->kind == VALUE_ENTITY_REF_LIST || v->kind > VALUE_BYTES) return KV_E_UNSUPPORTED;
    unsigned char kind = static_cast<unsigned char>(v->kind);
    output_buffer_append(b, &kind, 1);
    switch (v->kind) {
    case VALUE_NULL: break;
    // Normalised to 0 or 1, because decode_node refuses a larger number for a boolean.
    case VALUE_BOOL: put_u64(b, v->u.boolean ? 1 : 0); break;
    case VALUE_INT: put_u64(b, uint64_t(v->u.integer)); break;
    case VALUE_REAL: put_real(b, v->u.real); break;
    case VALUE_STRING:
    case VALUE_BYTES:
        if (!v->u.string.data && v->u.string.length) return KV_E_INVALID_ARGUMENT;
        // Checked before the append, so an oversized length is refused without copying its data.
        if (v->u.string.length > kStoreMaxBytes) return KV_E_BUFFER_TOO_SMALL;
        put_u64(b, v->u.string.length);
        output_buffer_append(b, v->u.string.data, v->u.string.length);
        break;
    case VALUE_ARRAY:
        if (!v->u.array.items && v->u.array.count) return KV_E_INVALID_ARGUMENT;
        if (v->u.array.count > kStoreMaxCount) return KV_E_INVALID_ARGUMENT;
        put_u64(b, v->u.array.count);
        for (uint64_t i = 0; i < v->u.array.count; ++i) {
            int32_t st = encode_node(b, &v->u.array.items[i], depth + 1);
            if (st != KV_OK) return st;
            // Appends report failure through the buffer's error field; testing it per item stops a
            // long array early.
            if (b->error) return b->error;
        }
        break;
    case VALUE_MAP:
        if (!v->u.map.entries && v->u.map.count) return KV_E_INVALID_ARGUMENT;
        if (v->u.map.count > kStoreMaxCount) return KV_E_INVALID_ARGUMENT;
        put_u64(b, v->u.map.count);
        for (uint64_t i = 0; i < v->u.map.count; ++i) {
            const ValueMapEntry &e = v->u.map.entries[i];
            if (!e.key && e.key_length) return KV_E_INVALID_ARGUMENT;
            put_u64(b, e.key_length);
            output_buffer_append(b, e.key, e.key_length);
            int32_t st = encode_node(b, &e.value, depth + 1);
            if (st != KV_OK) return st;
            if (b->error) return b->error;
        }
        break;
    case VALUE_POINT:
    case VALUE_VECTOR: put_reals(b, v->u.numbers, 3); break;
    case VALUE_MATRIX: put_reals(b, v->u.numbers, 16); break;
    case VALUE_FACE: {
        int32_t c = v->u.face.corner_count;
        if ((c != 3 && c != 4) || v->u.face.edge_flags > 15) return KV_E_INVALID_ARGUMENT;
        put_u64(b, uint64_t(c));
        put_u64(b, v->u.face.edge_flags);
        for (int k = 0; k < c; ++k) put_reals(b, v->u.face.corners[k], 3);
        break;
    }
    case VALUE_MESH: {
        const auto &m = v->u.mesh;
        if ((!m.vertices && m.vertex_count) || (!m.faces && m.face_count)) return KV_E_INVALID_ARGUMENT;
        // The limits also keep the int product below in range: 65536 vertices make 196608 reals.
        if (m.vertex_count > kStoreMaxCount || m.face_count > kStoreMaxCount) return KV_E_INVALID_ARGUMENT;
        put_u64(b, m.vertex_count);
        put_u64(b, m.face_count);
        put_reals(b, static_cast<const double *>(m.vertices), int(m.vertex_count * 3));
        const ValueMeshFace *faces = static_cast<const ValueMeshFace *>(m.faces);
        for (uint64_t i = 0; i < m.face_count; ++i) {
            uint32_t c = faces[i].corner_count;
            if ((c != 3 && c != 4) || faces[i].edge_flags > 15) return KV_E_INVALID_ARGUMENT;
            put_u64(b, c);
            put_u64(b, faces[i].edge_flags);
            for (uint32_t k = 0; k < c; ++k) put_u64(b, faces[i].index[k]);
        }
        break;
    }
    }
    return b->error;
}

// The store format of a value: magic, then one node; 0, 100, 102, 103, 104.
int32_t store_encode(const Value *v, OutputBuffer *out)
{
    std::memset(out, 0, sizeof *out);
    output_buffer_append(out, kMagic, sizeof kMagic);
    int32_t st = encode_node(out, v, 0);
    if (st == KV_OK && out->length > kStoreMaxBytes) st = KV_E_BUFFER_TOO_SMALL;
    // On failure the partial bytes are released here and the status alone is returned.
    if (st != KV_OK) output_buffer_free(out);
    return st;
}

struct Reader {
    const unsigned char *p;
    uint64_t left;
    // Nodes seen in the whole tree, not per level; the limit is kValueMaxNodes.
    uint32_t nodes;
    uint64_t bytes;  // decoded data so far
};

bool get_u64(Reader *r, uint64_t *v)
{
    if (r->left < 8) return false;
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x |= uint64_t(r->p[i]) << (8 * i);
    r->p += 8;
    r->left -= 8;
    *v = x;
    return true;
}

bool get_reals(Reader *r, double *d, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t bits;
        if (!get_u64(r, &bits)) return false;
        std::memcpy(&d[i], &bits, 8);
        // Infinities and NaN count as damage, so decoded reals are finite.
        if (!std::isfinite(d[i])) return false;
    }
    return true;
}

bool charge(Reader *r, uint64_t n)
{
    // Subtracting from the limit avoids the overflow that adding a huge n to bytes could cause;
    // bytes never exceeds the limit, so the difference cannot wrap.
    if (n > kStoreMaxBytes - r->bytes) return false;
    r->bytes += n;
    return true;
}

bool get_text(Reader *r, char **out, uint64_t *length)
{
    uint64_t n;
    // Comparing n with the bytes left comes first, so n + 1 cannot wrap. The extra byte is for the
    // terminator added below.
    if (!get_u64(r, &n) || n > r->left || !charge(r, n + 1)) return false;
    char *t = static_cast<char *>(std::malloc(n + 1));
    if (!t) return false;
    if (n) std::memcpy(t, r->p, n);
    t[n] = 0;
    r->p += n;
    r->left -= n;
    *out = t;
    *length = n;
    return true;
}

// One node; false for damaged data (what was decoded is left for the caller to free).
bool decode_node(Reader *r, Value *v, uint32_t depth)
{
    // Zeroed at once, so that after a failure at any later point value_free meets null pointers
    // and zero counts instead of stale data.
    std::memset(v, 0, sizeof *v);
    if (depth > kValueMaxDepth || r->left < 1 || ++r->nodes > kValueMaxNodes) return false;
    uint32_t kind = *r->p++;
    --r->left;
    uint64_t n = 0, flags = 0;
    switch (kind) {
    case VALUE_NULL: break;
    case VALUE_BOOL:
        if (!get_u64(r, &n) || n > 1) return false;
        v->u.boolean = uint32_t(n);
        break;
    case VALUE_INT:
        if (!get_u64(r, &n)) return false;
        v->u.integer = int64_t(n);
        break;
    case VALUE_REAL:
        if (!get_reals(r, &v->u.real, 1)) return false;
        break;
    case VALUE_STRING:
    case VALUE_BYTES:
        // Kinds that own memory set the kind before their data is read, since the caller's
        // value_free needs it to release a half-read value; the plain kinds set it at the end.
        v->kind = kind;
        return get_text(r, &v->u.string.data, &v->u.string.length);
    case VALUE_ARRAY:
        // Charging the array before allocating it stops a few input bytes from claiming a large
        // block; the count limit keeps the product small enough to compute.
        if (!get_u64(r, &n) || n > kStoreMaxCount || !charge(r, n * sizeof(Value))) return false;
        v->kind = kind;
        if (!n) return true;
        v->u.array.items = static_cast<Value *>(std::calloc(n, sizeof(Value)));
        if (!v->u.array.items) return false;
        for (uint64_t i = 0; i < n; ++i) {
            // The count takes in the item before it is decoded, so if the third of ten fails, the
            // first three are freed and the untouched rest is not walked.
            v->u.array.count = i + 1;
            if (!decode_node(r, &v->u.array.items[i], depth + 1)) return false;
        }
        return true;
    case VALUE_MAP:
        if (!get_u64(r, &n) || n > kStoreMaxCount || !charge(r, n * sizeof(ValueMapEntry))) return false;
        v->kind = kind;
        if (!n) return true;
        v->u.map.entries = static_cast<ValueMapEntry *>(std::calloc(n, sizeof(ValueMapEntry)));
        if (!v->u.map.entries) return false;
        for (uint64_t i = 0; i < n; ++i) {
            ValueMapEntry &e = v->u.map.entries[i];
            v->u.map.count = i + 1;
            if (!get_text(r, &e.key, &e.key_length) || !decode_node(r, &e.value, depth + 1)) return false;
        }
        return true;
    case VALUE_POINT:
    case VALUE_VECTOR:
        if (!get_reals(r, v->u.numbers, 3)) return false;
        break;
    case VALUE_MATRIX:
        if (!get_reals(r, v->u.numbers, 16)) return false;
        break;
    case VALUE_FACE:
        if (!get_u64(r, &n) || (n != 3 && n != 4) || !get_u64(r, &flags) || flags > 15) return false;
        v->u.face.corner_count = int32_t(n);
        v->u.face.edge_flags = uint32_t(flags);
        for (uint64_t k = 0; k < n; ++k)
            if (!get_reals(r, v->u.face.corners[k], 3)) return false;
        break;
    case VALUE_MESH: {
        uint64_t faces = 0;
        if (!get_u64(r, &n) || !get_u64(r, &faces) || n > kStoreMaxCount || faces > kStoreMaxCount) return false;
        // A vertex is three 8-byte reals, so two need 48 bytes; the input must hold them before
        // memory is taken.
        if (n * 24 > r->left || !charge(r, n * 24 + faces * sizeof(ValueMeshFace))) return false;
        v->kind = kind;
        if (n) {
            v->u.mesh.vertices = std::malloc(n * 24);
            if (!v->u.mesh.vertices) return false;
            v->u.mesh.vertex_count = n;
            if (!get_reals(r, static_cast<double *>(v->u.mesh.vertices), n * 3)) return false;
        }
        if (faces) {
            ValueMeshFace *f = static_cast<ValueMeshFace *>(std::calloc(faces, sizeof(ValueMeshFace)));
            if (!f) return false;
            v->u.mesh.faces = f;
            v->u.mesh.face_count = faces;
            for (uint64_t i = 0; i < faces; ++i) {
                uint64_t c, fl;
                if (!get_u64(r, &c) || (c != 3 && c != 4) || !get_u64(r, &fl) || fl > 15) return false;
                f[i].corner_count = uint32_t(c);
                f[i].edge_flags = uint32_t(fl);
                for (uint64_t k = 0; k < c; ++k)
                    if (!get_u64(r, &f[i].index[k])) return false;
            }
        }
        return true;
    }
    default: return false;
    }
    v->kind = kind;
    return true;
}

// Decodes the store format; 0, or 113 for damaged data, or value_copy's status.
int32_t store_decode(const unsigned char *bytes, uint64_t size, Value *out)
{
    // The smallest store is 9 bytes: 8 of magic and one kind byte for a null.
    if (size < 9 || size > kStoreMaxBytes || std::memcmp(bytes, kMagic, 8) != 0) return KV_E_IO;
    Reader r{bytes + 8, size - 8, 0, 0};
    Value v;
    // Bytes left over after the root node count as damage too.
    bool ok = decode_node(&r, &v, 0) && r.left == 0;
    if (!ok) {
        value_free(&v);
        return KV_E_IO;
    }
    // The copy applies the rules of value trees to what was decoded; a refusal there is reported
    // as damage, except running out of memory.
    int32_t st = value_copy(out, &v);
    value_free(&v);
    return st == KV_OK ? KV_OK : (st == KV_E_OUT_OF_MEMORY ? st : KV_E_IO);
}

// The limits of reading apply to what is stored as a whole (the user file holds every key of
// the module), so a write is checked on the bytes it would leave: 0, or 102 when they would not
// read back (the old file or record stays).
int32_t store_reads_back(const OutputBuffer &encoded)
{
    // Encoded and decoded sizes differ: a null in an array is one byte in the file but is charged
    // sizeof(Value) when read, so a write under the byte limit can still be unreadable.
    Value back;
    int32_t st = store_decode(reinterpret_cast<const unsigned char *>(encoded.data), encoded.length, &back);
    if (st == KV_OK) value_free(&back);
    return st == KV_OK || st == KV_E_OUT_OF_MEMORY ? st : KV_E_BUFFER_TOO_SMALL;
}

// ---- Records ----

bool int_entry(const Value *map, const char *key, int64_t *out)
{
    const Value *v = value_map_find(map->u.map.entries, map->u.map.count, key);
    if (!v || v->kind != VALUE_INT) return false;
    *out = v->u.integer;
    return true;
}

// A stored record's schema, revision, value and tombstone mark; false when it is damaged.
struct RecordView {
    uint64_t schema;
    int64_t revision;
    const Value *value;
    bool deleted;
};

bool record_view(const Value *record, RecordView *out)
{
    if (!record || record->kind != VALUE_MAP) return false;
    int64_t schema, revision;
    // Schemas run from 1 to the largest uint32_t, the range left by the zero test and the cast in
    // api_store_put.
    if (!int_entry(record, "schema", &schema) || schema < 1 || schema > int64_t(UINT32_MAX)) return false;
    if (!int_entry(record, "revision", &revision) || revision < 1) return false;
    const Value *value = value_map_find(record->u.map.entries, record->u.map.count, "value");
    // A tombstone has this entry as well, holding null.
    if (!value) return false;
    const Value *deleted = value_map_find(record->u.map.entries, record->u.map.count, "deleted");
    out->schema = uint64_t(schema);
    out->revision = revision;
    out->value = value;
    // No deleted entry means the record is live.
    out->deleted = deleted && deleted->kind == VALUE_BOOL && deleted->u.boolean;
    return true;
}

bool set_key(ValueMapEntry *e, const char *key, size_t n)
{
    e->key = static_cast<char *>(std::malloc(n + 1));
    if (!e->key) return false;
    std::memcpy(e->key, key, n);
    e->key[n] = 0;
    e->key_length = n;
    return true;
}

// {schema, revision, value} or the tombstone {schema, revision, null, deleted true}; the value is copied.
int32_t record_make(uint64_t schema, int64_t revision, const Value *value, bool tombstone, Value *out)
{
    std::memset(out, 0, sizeof *out);
    uint64_t n = tombstone ? 4 : 3;
    // Zeroed entries let value_free release a record whose keys are only partly set.
    ValueMapEntry *e = static_cast<ValueMapEntry *>(std::calloc(n, sizeof(ValueMapEntry)));
    if (!e) return KV_E_OUT_OF_MEMORY;
    out->kind = VALUE_MAP;
    out->u.map.entries = e;
    out->u.map.count = n;
    static const char *const kKeys[4] = {"schema", "revision", "value", "deleted"};
    for (uint64_t i = 0; i < n; ++i)
        if (!set_key(&e[i], kKeys[i], std::strlen(kKeys[i]))) {
            value_free(out);
            return KV_E_OUT_OF_MEMORY;
        }
    value_set_int(&e[0].value, int64_t(schema));
    value_set_int(&e[1].value, revision);
    // The value entry of a tombstone stays as calloc left it, which is the null value.
    if (tombstone) {
        e[3].value.kind = VALUE_BOOL;
        e[3].value.u.boolean = 1;
    } else {
        int32_t st = value_copy(&e[2].value, value);
        if (st != KV_OK) {
            value_free(out);
            return st;
        }
    }
    return KV_OK;
}

bool key_valid(const char *key, uint64_t length)
{
    // A zero byte is refused since keys are also handled as terminated strings, for example when a
    // drawing record is compared.
    return key && length >= 1 && length <= kKeyMaxBytes && utf8_valid(key, length) && !std::memchr(key, 0, length);
}

// ---- User scope ----

// The store folder: MIRELKAN_API_DATA_DIR (made absolute against the working folder and
// created when missing), else mirelkan/api under the user's data folder; 0, 100, 113.
int32_t store_folder(char *out, size_t size)
{
    const char *env = std::getenv("MIRELKAN_API_DATA_DIR");
    char folder[kStorePathSize];
    if (env && env[0]) {
        if (env[0] == '/') {
            if (std::strlen(env) >= sizeof folder) return KV_E_INVALID_ARGUMENT;
            std::strcpy(folder, env);
        } else {
            char cwd[kStorePathSize];
            if (!::getcwd(cwd, sizeof cwd)) return KV_E_INVALID_ARGUMENT;
            // snprintf returns the length it wanted, so a result of at least the buffer size means
            // a cut path; a negative one turns huge in the cast and is caught as well.
            if (size_t(std::snprintf(folder, sizeof folder, "%s/%s", cwd, env)) >= sizeof folder)
                return KV_E_INVALID_ARGUMENT;
        }
        if (!make_dirs(folder)) return KV_E_IO;
        // realpath needs an existing folder, so it follows make_dirs; it allocates the result,
        // which is freed below.
        char *resolved = ::realpath(folder, nullptr);
        if (!resolved) return KV_E_INVALID_ARGUMENT;
        bool fits = std::strlen(resolved) < size;
        if (fits) std::strcpy(out, resolved);
        std::free(resolved);
        return fits ? KV_OK : KV_E_INVALID_ARGUMENT;
    }
    char config[2048], data[2048], msg[256];
    if (!user_dirs(config, data, msg, sizeof msg)) return KV_E_IO;
    if (size_t(std::snprintf(out, size, "%s/mirelkan/api", data)) >= size) return KV_E_INVALID_ARGUMENT;
    return make_dirs(out) ? KV_OK : KV_E_IO;
}

// The store file of a module: its name in lower-case hexadecimal, or for long names (whose
// lock and temporary names would pass the file-name limit) "x" and a 128-bit hash.
int32_t store_file_path(const char *module_name, char *out, size_t size)
{
    char folder[kStorePathSize];
    int32_t st = store_folder(folder, sizeof folder);
    if (st != KV_OK) return st;
    size_t n = std::strlen(module_name);
    char name[2 * 256 + 1];
    if (n <= kHexNameMaxModule) {
        // Two digits per byte, so ab becomes 6162, and characters such as a slash cannot affect
        // the path. The terminator of each write is overwritten by the next.
        for (size_t i = 0; i < n; ++i)
            std::snprintf(name + 2 * i, 3, "%02x", static_cast<unsigned char>(module_name[i]));
        name[2 * n] = 0;
    } else {
        // One hash runs forwards and the other backwards from a different start. The leading x is
        // no hexadecimal digit, so such a name cannot equal a short module's name.
        uint64_t a = fnv1a(0xcbf29ce484222325ull, module_name, n);
        uint64_t b = 0x84222325cbf29ce4ull;
        for (size_t i = n; i-- > 0;) b = fnv1a(b, module_name + i, 1);
        std::snprintf(name, sizeof name, "x%016llx%016llx", (unsigned long long)a, (unsigned long long)b);
    }
    if (size_t(std::snprintf(out, size, "%s/%s.kvstore", folder, name)) >= size) return KV_E_BUSY;
    return KV_OK;
}

// Reads the user-scope map of a store file (missing: an empty map); 0, 102, 104, 113. damaged,
// when given, tells that the whole file was read and its bytes are not a store.
int32_t user_map_read(const char *path, Value *out, bool *damaged = nullptr)
{
    if (damaged) *damaged = false;
    // An empty map is ready before the file is opened, so a missing file returns success with a
    // usable result.
    std::memset(out, 0, sizeof *out);
    out->kind = VALUE_MAP;
    FILE *f = std::fopen(path, "rb");
    if (!f) return errno == ENOENT ? KV_OK : KV_E_IO;
    struct stat s;
    // The check is made on the open file, so it holds for what is read next.
    if (::fstat(::fileno(f), &s) != 0 || !S_ISREG(s.st_mode)) {
        std::fclose(f);
        return KV_E_IO;
    }
    if (uint64_t(s.st_size) > kStoreMaxBytes) {
        std::fclose(f);
        if (damaged) *damaged = true;
        return KV_E_BUFFER_TOO_SMALL;
    }
    uint64_t size = uint64_t(s.st_size);
    unsigned char *bytes = static_cast<unsigned char *>(std::malloc(size ? size : 1));
    if (!bytes) {
        std::fclose(f);
        return KV_E_OUT_OF_MEMORY;
    }
    size_t got = std::fread(bytes, 1, size, f);
    // Trying one byte more shows a file that grew while it was read. A short, grown or failed read
    // is KV_E_IO without being damage, so the file is not set aside.
    bool more = std::fgetc(f) != EOF;
    bool failed = std::ferror(f);
    std::fclose(f);
    bool complete = got == size && !more && !failed;
    int32_t st = complete ? store_decode(bytes, size, out) : KV_E_IO;
    std::free(bytes);
    if (st == KV_OK && out->kind != VALUE_MAP) st = KV_E_IO;
    if (damaged) *damaged = complete && (st == KV_E_IO || st == KV_E_BUFFER_TOO_SMALL);
    // Callers free the map even after a failure, so it is put back to an empty one.
    if (st != KV_OK) {
        value_free(out);
        out->kind = VALUE_MAP;
    }
    return st;
}

// A store file that is not a store is set aside as "%s.damaged" (its bytes kept for the user)
// and reported once, so the module's later calls find an empty store instead of failing for
// good. Reads take the lock for the move; a writer holds it already (locked).
void user_map_set_aside(const char *path, const char *module_name, int32_t status, bool locked)
{
    char aside[kStorePathSize + 16], lock_path[kStorePathSize + 8];
    if (size_t(std::snprintf(aside, sizeof aside, "%s.damaged", path)) >= sizeof aside) return;
    int lock = -1;
    if (!locked) {
        // The same name that store_write locks, so the move and a write exclude each other.
        std::snprintf(lock_path, sizeof lock_path, "%s.lock", path);
        lock = ::open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            if (lock >= 0) ::close(lock);
            return;  // a writer is at it: the next call looks again
        }
    }
    bool moved = std::rename(path, aside) == 0;
    if (lock >= 0) {
        ::flock(lock, LOCK_UN);
        ::close(lock);
    }
    Document *log = registry_active_document();
    if (moved && log)
        log_printf_level(log, status, "The store of module %s could not be read (%s); it was moved to %s and the module's store starts empty.",
                         module_name, status_name(status), aside);
}

// user_map_read, setting a damaged file aside.
int32_t user_map_load(const char *path, const char *module_name, Value *out, bool locked)
{
    bool damaged = false;
    int32_t st = user_map_read(path, out, &damaged);
    // This call still returns the read error; once the file is moved, the next one finds none and
    // starts from an empty map.
    if (damaged) user_map_set_aside(path, module_name, st, locked);
    return st;
}

Value *map_find(Value *map, const char *key, uint64_t length)
{
    // The pointer returned leads into the entries, so it is valid until they are reallocated or
    // freed.
    for (uint64_t i = 0; i < map->u.map.count; ++i) {
        ValueMapEntry &e = map->u.map.entries[i];
        if (e.key_length == length && std::memcmp(e.key, key, length) == 0) return &e.value;
    }
    return nullptr;
}

// ---- Drawing scope ----

bool is_objects(const KeptRecord &r)
{
    return std::strcmp(r.section, "OBJECTS") == 0 && r.groups.count && r.groups.items[0].code == 0;
}

bool type_is(const KeptRecord &r, const char *type)
{
    return is_objects(r) && std::strcmp(r.groups.items[0].value, type) == 0;
}

int64_t root_dictionary(const Drawing *d)
{
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &r = d->kept_records[i];
        // The root is the first dictionary whose owner is handle 0; a dictionary without group 330
        // counts as well.
        if (type_is(r, "DICTIONARY") && dxf_handle_parse(dxf_groups_find(&r.groups, 330, "0")) == 0) return int64_t(i);
    }
    return -1;
}

void record_name(const char *module_name, const char *key, uint64_t key_length, char out[32])
{
    uint64_t h = fnv1a(0xcbf29ce484222325ull, module_name, std::strlen(module_name));
    // A separator byte is hashed between the names, so module ab with key c feeds in different
    // bytes from module a with key bc.
    h = fnv1a(h, "", 1);
    h = fnv1a(h, key, key_length);
    std::snprintf(out, 32, "MIRELKAN_API_%016llX", (unsigned long long)h);
}

// The handle the root dictionary's entry of that name points at; 0 when there is none.
uint64_t entry_handle(const KeptRecord &dict, const char *name)
{
    const DxfGroupList &g = dict.groups;
    // A dictionary entry is two neighbouring groups, the name in 3 and the handle in 350 or 360,
    // so the loop stops one short of the end.
    for (uint64_t i = 0; i + 1 < g.count; ++i)
        if (g.items[i].code == 3 && std::strcmp(g.items[i].value, name) == 0 &&
            (g.items[i + 1].code == 350 || g.items[i + 1].code == 360))
            return dxf_handle_parse(g.items[i + 1].value);
    return 0;
}

int64_t object_with_handle(const Drawing *d, uint64_t handle)
{
    for (uint64_t i = 0; i < d->kept_count; ++i)
        if (is_objects(d->kept_records[i]) && kept_record_handle(&d->kept_records[i]) == handle) return int64_t(i);
    return -1;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The record map kept in an XRECORD of this module and key; 0, 104, 113, 117.
int32_t xrecord_read(const KeptRecord &x, const char *module_name, const char *key, uint64_t key_length, Value *out)
{
    const DxfGroupList &g = x.groups;
    if (!type_is(x, "XRECORD")) return KV_E_ALREADY_EXISTS;
    const char *tag = dxf_groups_find(&g, 1, nullptr), *module = dxf_groups_find(&g, 2, nullptr);
    const char *k = dxf_groups_find(&g, 3, nullptr);
    // The object's name is only a 64-bit hash, so the module and key kept inside are compared in
    // full; a clash is reported rather than read as this key's value.
    if (!tag || !module || !k || std::strcmp(tag, kRecordTag) != 0 || std::strcmp(module, module_name) != 0 ||
        std::strlen(k) != key_length || std::memcmp(k, key, key_length) != 0)
        return KV_E_ALREADY_EXISTS;
    OutputBuffer bytes{};
    for (uint64_t i = 0; i < g.count; ++i) {
        if (g.items[i].code != 310) continue;
        const char *h = g.items[i].value;
        size_t n = std::strlen(h);
        // Two digits make a byte, so an odd length is damage. Bytes of successive 310 groups are
        // joined in order: 4B56 adds 4B and 56.
        if (n > 254 || n % 2) {
            output_buffer_free(&bytes);
            return KV_E_IO;
        }
        for (size_t j = 0; j < n; j += 2) {
            int hi = hex_digit(h[j]), lo = hex_digit(h[j + 1]);
            if (hi < 0 || lo < 0) {
                output_buffer_free(&bytes);
                return KV_E_IO;
            }
            unsigned char byte = static_cast<unsigned char>(hi * 16 + lo);
            output_buffer_append(&bytes, &byte, 1);
        }
    }
    int32_t st = bytes.error ? bytes.error : store_decode(reinterpret_cast<unsigned char *>(bytes.data), bytes.length, out);
    output_buffer_free(&bytes);
    return st;
}

// The record of a module and key in a drawing: 0 with the record map, 105 when there is none,
// or a damage or clash status.
int32_t drawing_record_read(const Drawing *d, const char *module_name, const char *key, uint64_t key_length,
                            Value *out, int64_t *record_index = nullptr)
{
    if (record_index) *record_index = -1;
    int64_t root = root_dictionary(d);
    if (root < 0) return KV_E_NOT_FOUND;
    char name[32];
    record_name(module_name, key, key_length, name);
    uint64_t handle = entry_handle(d->kept_records[root], name);
    if (!handle) return KV_E_NOT_FOUND;
    int64_t at = object_with_handle(d, handle);
    if (at < 0) return KV_E_NOT_FOUND;
    // Set before the object is read. An entry whose object is missing leaves -1, and
    // drawing_record_write then makes a new object for it.
    if (record_index) *record_index = at;
    return xrecord_read(d->kept_records[at], module_name, key, key_length, out);
}

void raise_handle(uint64_t h, uint64_t *top)
{
    if (h < kHandleIgnoredFrom && h > *top) *top = h;
}

void raise_handle_list(const EntityList &list, uint64_t *top)
{
    for (uint64_t i = 0; i < list.count; ++i)
        raise_handle(list.items[i].dxf_handle, top);
}

uint64_t next_handle(const Drawing *d)
{
    uint64_t top = 0;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const DxfGroupList &g = d->kept_records[i].groups;
        // Groups 5 and 105 are where DXF records carry their own handle.
        for (uint64_t k = 0; k < g.count; ++k)
            if (g.items[k].code == 5 || g.items[k].code == 105) raise_handle(dxf_handle_parse(g.items[k].value), &top);
    }
    raise_handle_list(d->entities, &top);
    for (uint64_t b = 0; b < d->block_count; ++b) raise_handle_list(d->blocks[b].entities, &top);
    // New handles start at 0x100: a highest handle of 0x2F gives 0x100, while 0x1A3 gives 0x1A4.
    return top + 1 < 0x100 ? 0x100 : top + 1;
}

void push_handle(DxfGroupList *g, int32_t code, uint64_t handle)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", (unsigned long long)handle);
    dxf_groups_push(g, code, text);
}

// Inserts a kept record at an index of the drawing's array.
void kept_insert(Drawing *d, uint64_t at, KeptRecord record)
{
    // Appended first, then moved into place: with 5 records after the append and at 1, the 3
    // records from index 1 shift up and the new one lands there.
    drawing_append_kept(d, record);
    if (at + 1 < d->kept_count) {
        KeptRecord moved = d->kept_records[d->kept_count - 1];
        std::memmove(&drawing_kept_edit(d)[at + 1], &drawing_kept_edit(d)[at], (d->kept_count - 1 - at) * sizeof(KeptRecord));
        drawing_kept_edit(d)[at] = moved;
    }
}

KeptRecord objects_record()
{
    KeptRecord r;
    std::memset(&r, 0, sizeof r);
    std::snprintf(r.section, sizeof r.section, "OBJECTS");
    return r;
}

// Writes the encoded record map into the drawing's XRECORD of this module and key.
void drawing_record_write(Drawing *d, const char *module_name, const char *key, uint64_t key_length,
                          const OutputBuffer &bytes, int64_t existing)
{
    int64_t root = root_dictionary(d);
    if (root < 0) {
        uint64_t at = d->kept_count;
        // The dictionary goes in front of the first object, if there is one, so it opens the
        // section.
        for (uint64_t i = 0; i < d->kept_count; ++i)
            if (is_objects(d->kept_records[i])) {
                at = i;
                break;
            }
        KeptRecord dict = objects_record();
        dxf_groups_push(&dict.groups, 0, "DICTIONARY");
        push_handle(&dict.groups, 5, next_handle(d));
        dxf_groups_push(&dict.groups, 330, "0");
        dxf_groups_push(&dict.groups, 100, "AcDbDictionary");
        dxf_groups_push(&dict.groups, 281, "1");
        kept_insert(d, at, dict);
        root = int64_t(at);
        // The insertion pushed later records up by one, so an index into them has to follow.
        if (existing >= int64_t(at)) ++existing;
    }
    uint64_t root_handle = kept_record_handle(&d->kept_records[root]);
    char name[32];
    record_name(module_name, key, key_length, name);
    if (existing < 0) {
        uint64_t handle = next_handle(d);
        KeptRecord x = objects_record();
        // The handle is enough for now; it is read back below, where the full group list replaces
        // this one.
        push_handle(&x.groups, 5, handle);
        drawing_append_kept(d, x);
        existing = int64_t(d->kept_count - 1);
        DxfGroupList *dg = &drawing_kept_edit(d)[root].groups;
        // An entry can exist whose object is gone; it is redirected instead of adding the name a
        // second time.
        bool pointed = false;
        for (uint64_t i = 0; i + 1 < dg->count && !pointed; ++i)
            if (dg->items[i].code == 3 && std::strcmp(dg->items[i].value, name) == 0 &&
                (dg->items[i + 1].code == 350 || dg->items[i + 1].code == 360)) {
                dxf_group_set_handle(dg, i + 1, handle);
                pointed = true;
            }
        if (!pointed) {
            dxf_groups_push(dg, 3, name);
            push_handle(dg, 350, handle);
        }
    }
    KeptRecord &x = drawing_kept_edit(d)[existing];
    // Taken from the old groups before they are freed, so a rewritten record keeps its handle and
    // the dictionary entry stays right.
    uint64_t handle = kept_record_handle(&x);
    DxfGroupList g{};
    // Room for the 8 fixed groups and the data: 300 bytes reserve 12 groups and use 11, the last
    // three holding 240, 240 and 120 digits.
    dxf_groups_reserve(&g, 10 + bytes.length / kHexChunk, bytes.length * 2 + 512);
    dxf_groups_push(&g, 0, "XRECORD");
    push_handle(&g, 5, handle);
    push_handle(&g, 330, root_handle);
    dxf_groups_push(&g, 100, "AcDbXrecord");
    dxf_groups_push(&g, 280, "1");
    dxf_groups_push(&g, 1, kRecordTag);
    dxf_groups_push(&g, 2, module_name);
    dxf_groups_push_n(&g, 3, key, key_length);
    static const char kHex[] = "0123456789ABCDEF";
    char chunk[2 * kHexChunk];
    for (uint64_t at = 0; at < bytes.length; at += kHexChunk) {
        uint64_t n = bytes.length - at < kHexChunk ? bytes.length - at : kHexChunk;
        for (uint64_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(bytes.data[at + i]);
            chunk[2 * i] = kHex[c >> 4];
            chunk[2 * i + 1] = kHex[c & 15];
        }
        dxf_groups_push_n(&g, 310, chunk, size_t(2 * n));
    }
    dxf_groups_free(&x.groups);
    x.groups = g;
}

bool has_line_break(const char *text, uint64_t length)
{
    return std::memchr(text, '\r', length) || std::memchr(text, '\n', length);
}

void drop_transaction(uint64_t transaction_id)
{
    if (DocumentRegistryRecord *r = registry_find_transaction(transaction_id)) transaction_end(r);
}

// ---- Entries ----

int32_t api_store_get(const char *key, uint64_t length, uint32_t size, StoreRecord *out, StoreScope scope)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(StoreRecord)) return KV_E_BUFFER_TOO_SMALL;
    ModuleListing listing;
    if ((st = module_listing_by_id(scope.module_id, &listing)) != KV_OK) return st;
    if (!key_valid(key, length)) return KV_E_INVALID_ARGUMENT;
    Value record{}, whole{};
    const Value *found = nullptr;
    if (scope.document_id == 0) {
        char path[kStorePathSize];
        if ((st = store_file_path(listing.name, path, sizeof path)) != KV_OK) return st;
        if ((st = user_map_load(path, listing.name, &whole, false)) != KV_OK) return st;
        found = map_find(&whole, key, length);
        if (!found) {
            value_free(&whole);
            return KV_E_NOT_FOUND;
        }
    } else {
        Drawing *d = nullptr;
        if ((st = document_read_drawing(scope.document_id, &d)) != KV_OK) return st;
        if ((st = drawing_record_read(d, listing.name, key, length, &record)) != KV_OK) return st;
        // found points into record or whole, so both are freed only after the value has been
        // copied.
        found = &record;
    }
    RecordView view;
    if (!record_view(found, &view)) st = KV_E_IO;
    else if (view.deleted) st = KV_E_NOT_FOUND;
    else {
        StoreRecord r;
        std::memset(&r, 0, sizeof r);
        api_header_fill(&r.header, sizeof r);
        r.schema = view.schema;
        r.revision = view.revision;
        st = value_copy(&r.value, view.value);
        // The caller's record is written only on success; it then owns the copied value and gives
        // it back through api_store_record_release.
        if (st == KV_OK) *out = r;
    }
    value_free(&record);
    value_free(&whole);
    return st;
}

// The revision check and the new revision of a write against the current record (null when missing).
int32_t next_revision(const Value *current, bool is_delete, int64_t expected, uint64_t *schema, int64_t *revision)
{
    RecordView view{0, 0, nullptr, true};
    if (current && !record_view(current, &view)) return KV_E_IO;
    // A put over a tombstone counts on from its revision: deleted at 5, the key returns as 6.
    bool live = current && !view.deleted;
    if (is_delete && !live) return KV_E_NOT_FOUND;
    // Expected 0 demands that no live record exists, -1 accepts whatever is there, and another
    // number must equal the live revision. With revision 4 live, 0 and 3 are busy while -1 and 4
    // pass and give 5.
    if (expected == 0 ? live : (expected != -1 && (!live || view.revision != expected))) return KV_E_BUSY;
    // The largest revision cannot be raised by one without overflow.
    if (current && view.revision > 0x7FFFFFFFFFFFFFFELL) return KV_E_INTERNAL;
    *schema = view.schema;
    *revision = current ? view.revision + 1 : 1;
    return KV_OK;
}

int32_t store_write(const char *key, uint64_t length, uint64_t schema, int64_t expected, const Value *value,
                    StoreScope scope)
{
    bool is_delete = value == nullptr;
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    ModuleListing listing;
    OutputBuffer encoded{};
    st = module_listing_by_id(scope.module_id, &listing);
    if (st == KV_OK && !key_valid(key, length)) st = KV_E_INVALID_ARGUMENT;
    if (st == KV_OK && !is_delete) {
        // A trial run whose bytes are thrown away: it refuses an unsuitable value before a drawing
        // or the lock is touched.
        st = store_encode(value, &encoded);
        output_buffer_free(&encoded);
        // The tree must also read back: texts, numbers and counts as value trees allow them.
        Value check;
        if (st == KV_OK && (st = value_copy(&check, value)) == KV_OK) value_free(&check);
    }
    if (st == KV_OK && scope.document_id && (has_line_break(key, length) || std::strpbrk(listing.name, "\r\n")))
        st = KV_E_INVALID_ARGUMENT;  // names and keys are written as DXF text lines
    if (st != KV_OK) {
        // A refused write ends its transaction here too, as transaction_mark_written does for
        // failures further on.
        if (scope.transaction_id) drop_transaction(scope.transaction_id);
        return st;
    }
    Value record{};
    uint64_t old_schema = 0;
    int64_t revision = 0;
    if (scope.document_id) {
        Drawing *d = nullptr;
        if ((st = transaction_drawing_for_write(scope.transaction_id, scope.document_id, &d)) != KV_OK) return st;
        Value current{};
        int64_t index = -1;
        st = drawing_record_read(d, listing.name, key, length, &current, &index);
        // A missing record is a normal start for a put; next_revision gets null and decides what a
        // delete means.
        if (st == KV_E_NOT_FOUND) st = KV_OK;
        if (st == KV_OK)
            st = next_revision(current.kind == VALUE_MAP ? &current : nullptr, is_delete, expected, &old_schema,
                               &revision);
        value_free(&current);
        // A tombstone keeps the old schema, because record_view refuses the 0 that a delete passes
        // in.
        if (st == KV_OK) st = record_make(is_delete ? old_schema : schema, revision, value, is_delete, &record);
        if (st == KV_OK) st = store_encode(&record, &encoded);
        if (st == KV_OK) st = store_reads_back(encoded);
        // Reached only when the checks have passed, so a failure leaves the working copy as it
        // was.
        if (st == KV_OK) drawing_record_write(d, listing.name, key, length, encoded, index);
        output_buffer_free(&encoded);
        value_free(&record);
        return transaction_mark_written(scope.transaction_id, st);
    }
    if (scope.transaction_id) return KV_E_INVALID_ARGUMENT;
    char path[kStorePathSize], lock_path[kStorePathSize];
    if ((st = store_file_path(listing.name, path, sizeof path)) != KV_OK) return st;
    if (size_t(std::snprintf(lock_path, sizeof lock_path, "%s.lock", path)) >= kApiPathSize) return KV_E_BUSY;
    // The lock is a separate file, since the store file itself can be renamed away by
    // user_map_set_aside.
    int lock = ::open(lock_path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return KV_E_BUSY;
    // Another writer gives KV_E_BUSY at once instead of making the caller wait.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return KV_E_BUSY;
    }
    Value map;
    // Read under the lock, which is held until the new file is in place, so the revision checked
    // is the one replaced.
    st = user_map_load(path, listing.name, &map, true);
    Value *current = st == KV_OK ? map_find(&map, key, length) : nullptr;
    if (st == KV_OK) st = next_revision(current, is_delete, expected, &old_schema, &revision);
    if (st == KV_OK) st = record_make(is_delete ? old_schema : schema, revision, value, is_delete, &record);
    if (st == KV_OK) {
        if (current) {
            // The record's memory passes to the map, so value_free on the map releases it and
            // record is not freed on this path.
            value_free(current);
            *current = record;
        } else {
            ValueMapEntry *grown = static_cast<ValueMapEntry *>(
                std::realloc(map.u.map.entries, (map.u.map.count + 1) * sizeof(ValueMapEntry)));
            if (!grown || !set_key(&grown[map.u.map.count], key, size_t(length))) {
                // realloc succeeded and only the key failed: the old block is gone, so the map
                // must take the new one. The count is unchanged, and the unfinished entry is
                // ignored.
                if (grown) map.u.map.entries = grown;
                value_free(&record);
                st = KV_E_OUT_OF_MEMORY;
            } else {
                map.u.map.entries = grown;
                grown[map.u.map.count].value = record;
                ++map.u.map.count;
            }
        }
    }
    // The user file nests a value two levels down, map then record, so depth and size are tested
    // again on the whole.
    if (st == KV_OK) st = store_encode(&map, &encoded);
    if (st == KV_OK) st = store_reads_back(encoded);
    if (st == KV_OK) st = file_write_atomic(path, encoded.data, encoded.length, 1);
    output_buffer_free(&encoded);
    value_free(&map);
    ::flock(lock, LOCK_UN);
    ::close(lock);
    if (st != KV_OK) return st;
    // Makes the cached answer of store_read_number stale.
    ++g_store_writes;
    Value detail{};
    // The lock is released by now, so a listener that writes to the store does not run into it.
    if (value_set_string(&detail, key, size_t(length))) {
        module_event_post(MODULE_EVENT_STORE_CHANGED, 0, uint64_t(revision), &detail);
        value_free(&detail);
    }
    return KV_OK;
}

int32_t api_store_put(const char *key, uint64_t length, int32_t schema, int64_t expected_revision, const Value *value,
                      StoreScope scope)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (schema == 0 || !value) {
        if (scope.transaction_id) drop_transaction(scope.transaction_id);
        return KV_E_INVALID_ARGUMENT;
    }
    // The cast reads a negative schema as a large unsigned one: -1 becomes 4294967295, the top of
    // the range record_view accepts.
    return store_write(key, length, uint32_t(schema), expected_revision, value, scope);
}

int32_t api_store_delete(const char *key, uint64_t length, int64_t expected_revision, StoreScope scope)
{
    // A null value is what makes store_write treat this as a delete.
    return store_write(key, length, 0, expected_revision, nullptr, scope);
}

void api_store_record_release(StoreRecord *record)
{
    if (!record) return;
    value_free(&record->value);
    // Zeroing drops the pointers, so a second release finds nothing to free.
    std::memset(record, 0, sizeof *record);
}

}  // namespace

// When the document has a working copy, that is what is returned, so reads see writes made in an
// open transaction.
int32_t document_read_drawing(uint64_t document_id, Drawing **out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (document_id == 0) return KV_E_INVALID_ARGUMENT;
    DocumentRegistryRecord *r = registry_find_id(document_id);
    if (!r) return KV_E_DOCUMENT_CLOSED;
    *out = r->working_copy ? r->working_copy : &r->document->drawing;
    return KV_OK;
}

int32_t transaction_drawing_for_write(uint64_t transaction_id, uint64_t document_id, Drawing **out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (transaction_id == 0) return KV_E_INVALID_ARGUMENT;
    DocumentRegistryRecord *r = registry_find_transaction(transaction_id);
    if (!r) return KV_E_TRANSACTION;
    if (r->document_id != document_id) {
        // A document that does not match ends the transaction as well as failing the call.
        transaction_end(r);
        return KV_E_INVALID_ARGUMENT;
    }
    *out = r->working_copy;
    return KV_OK;
}

int32_t transaction_mark_written(uint64_t transaction_id, int32_t status)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (transaction_id == 0) return KV_E_INVALID_ARGUMENT;
    DocumentRegistryRecord *r = registry_find_transaction(transaction_id);
    // When the transaction has gone, the write's own error takes precedence over KV_E_TRANSACTION.
    if (!r) return status != KV_OK ? status : KV_E_TRANSACTION;
    if (status != KV_OK) {
        transaction_end(r);
        return status;
    }
    r->modified = 1;
    r->store_changed = 1;
    return KV_OK;
}

int32_t store_read_drawing(const Drawing *d, const char *module_name, const char *key, Value *out)
{
    if (!d || !module_name || !key || !out) return KV_E_INVALID_ARGUMENT;
    Value record{};
    int32_t st = drawing_record_read(d, module_name, key, std::strlen(key), &record);
    if (st != KV_OK) return st;
    // Unlike api_store_get, a deleted record is a success here, with a zeroed value.
    RecordView view;
    if (!record_view(&record, &view)) st = KV_E_IO;
    else if (view.deleted) std::memset(out, 0, sizeof *out);
    else st = value_copy(out, view.value);
    value_free(&record);
    return st;
}

// One answer is cached together with its path, key and the write counter, and finding nothing is
// cached too. A user-scope write to any key in this process makes the next call read the file
// again.
double store_read_number(const char *module_name, const char *key, double default_value)
{
    static char cached_path[kStorePathSize], cached_key[kKeyMaxBytes + 1];
    static uint64_t cached_writes;
    static bool cached, cached_found;
    static double cached_number;
    char path[kStorePathSize];
    // The length limit is what lets the key fit cached_key in the copy below.
    if (!module_name || !key || std::strlen(key) > kKeyMaxBytes) return default_value;
    if (store_file_path(module_name, path, sizeof path) != KV_OK) return default_value;
    if (!(cached && cached_writes == g_store_writes && !std::strcmp(cached_path, path) && !std::strcmp(cached_key, key))) {
        cached_found = false;
        Value map;
        // Uses user_map_read, so a damaged file gives the default and is not moved.
        if (user_map_read(path, &map) == KV_OK) {
            RecordView view;
            const Value *v = map_find(&map, key, std::strlen(key));
            if (v && record_view(v, &view) && !view.deleted) {
                const Value *n = view.value;
                // Kinds other than numbers become 0, which the test for a positive finite number
                // then turns into the default.
                double x = n->kind == VALUE_INT ? double(n->u.integer) : n->kind == VALUE_REAL ? n->u.real : 0;
                if (std::isfinite(x) && x > 0) {
                    cached_found = true;
                    cached_number = x;
                }
            }
        }
        value_free(&map);
        std::strcpy(cached_path, path);
        std::strcpy(cached_key, key);
        cached_writes = g_store_writes;
        cached = true;
    }
    return cached_found ? cached_number : default_value;
}

// The size counts a 16-byte header and four 8-byte function pointers, 48 in all; it and the order
// of the pointers have to follow StoreApi.
const StoreApi kStoreApi = {ApiHeader{16 + 8 * 4, KV_ABI_MAJOR, KV_ABI_MINOR, 0}, api_store_get, api_store_put,
                            api_store_delete, api_store_record_release};
