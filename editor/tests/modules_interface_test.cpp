// The module interface: host record, text rules, thread rule and value trees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "app/document.h"
#include "modules/host_api.h"
#include "modules/value.h"
#include "modules_support.h"

namespace {

TEST(ModuleHostQuery, SizesFlagsAndVersionsAreCheckedInOrder)
{
    struct Case {
        const char *name;
        uint32_t minor;
        uint64_t flags;
        uint32_t size;
        int32_t status;
        uint32_t copied;
    };
    const Case cases[] = {
        {"smallest record", 20, 0, 72, KV_OK, 72},
        {"document group one byte short", 20, 0x10, 103, KV_E_BUFFER_TOO_SMALL, 0},
        {"document group fits", 20, 0x10, 104, KV_OK, 104},
        {"style group one byte short", 20, 0x40000, 183, KV_E_BUFFER_TOO_SMALL, 0},
        {"larger room copies the record", 20, 0, 300, KV_OK, 184},
        {"unknown flag", 20, 0x80000, 184, KV_E_UNSUPPORTED, 0},
        {"minor 21 before the flags", 21, 0x80000, 184, KV_E_ABI_MISMATCH, 0},
        {"below the smallest record", 20, 0, 71, KV_E_BUFFER_TOO_SMALL, 0},
        {"older minor", 2, 0x4000, 184, KV_OK, 184},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer(400, 0xAB);
        HostApi *out = reinterpret_cast<HostApi *>(buffer.data());
        ASSERT_EQ(host_query(1, c.minor, c.flags, c.size, out), c.status);
        if (c.status != KV_OK) {
            EXPECT_EQ(buffer[0], 0xAB);
            continue;
        }
        EXPECT_EQ(out->header.size, c.copied);
        EXPECT_EQ(out->header.abi_major, 1u);
        EXPECT_EQ(out->header.abi_minor, 20u);
        EXPECT_EQ(out->capabilities, 0x7FFFFu);
        EXPECT_EQ(buffer[c.copied], 0xAB) << "bytes past the copied record stay";
        EXPECT_NE(buffer[c.copied - 1], 0xAB);
    }
    EXPECT_EQ(host_query(2, 20, 0, 184, nullptr), KV_E_INVALID_ARGUMENT);
    HostApi h{};
    EXPECT_EQ(host_query(2, 20, 0, 184, &h), KV_E_ABI_MISMATCH);
}

TEST(ModuleHostQuery, RecordNamesTheProductAndSixteenTables)
{
    const HostApi &h = modules_test::host();
    EXPECT_EQ(std::string(h.product_name, h.product_name_length), "MIRELKAN");
    EXPECT_EQ(std::string(h.product_version, h.product_version_length), "27-RC2");
    const ApiHeader *tables[] = {&h.memory->header, &h.command->header, &h.document->header, &h.entity->header,
                                 &h.layer->header, &h.transaction->header, &h.module->header, &h.ui->header,
                                 &h.overlay->header, &h.file->header, &h.process->header, &h.table_export->header,
                                 &h.event->header, &h.store->header, &h.selection->header, &h.style->header};
    const uint32_t sizes[] = {32, 120, 96, 184, 56, 40, 48, 96, 32, 64, 32, 24, 56, 48, 32, 88};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(tables[i]->size, sizes[i]) << "table " << i;
        EXPECT_EQ(tables[i]->abi_minor, 20u);
    }
    EXPECT_EQ(h.memory->mem_alloc(0), nullptr);
    void *p = h.memory->mem_alloc(16);
    EXPECT_NE(p, nullptr);
    h.memory->mem_free(p);
}

TEST(ModuleStatusNames, KnownAndUnknownCodes)
{
    EXPECT_STREQ(status_name(0), "KV_OK");
    EXPECT_STREQ(status_name(112), "KV_E_COMMAND_CONFLICT");
    EXPECT_STREQ(status_name(117), "KV_E_ALREADY_EXISTS");
    for (int32_t code : {99, 3, -1, 118}) EXPECT_STREQ(status_name(code), "KV_E_UNKNOWN") << code;
}

TEST(ModuleText, StrictUtf8AndBoundedCopies)
{
    struct Case {
        const char *bytes;
        size_t length;
        bool valid;
    };
    const Case cases[] = {
        {"plain", 5, true},
        {"\xC3\xA9", 2, true},
        {"\xF0\x9F\x98\x80", 4, true},
        {"\xC0\x80", 2, false},          // overlong NUL
        {"\xED\xA0\x80", 3, false},      // surrogate
        {"\xF4\x90\x80\x80", 4, false},  // above U+10FFFF
        {"\x80", 1, false},              // stray continuation
        {"\xE2\x82", 2, false},          // cut sequence
        {"\xF5\x80\x80\x80", 4, false},
    };
    for (const Case &c : cases) EXPECT_EQ(utf8_valid(c.bytes, c.length), c.valid) << c.length;
    EXPECT_FALSE(utf8_valid(nullptr, 1));
    EXPECT_TRUE(utf8_valid(nullptr, 0));
    char out[8];
    EXPECT_TRUE(api_text_copy(out, sizeof out, "seven77", 7));
    EXPECT_STREQ(out, "seven77");
    EXPECT_FALSE(api_text_copy(out, sizeof out, "eight888", 8)) << "must be shorter than the destination";
    EXPECT_FALSE(api_text_copy(out, sizeof out, "a\0b", 3)) << "NUL inside";

    char name[40];
    EXPECT_TRUE(command_name_normalize(name, "my_cmd2", 7));
    EXPECT_STREQ(name, "MY_CMD2");
    EXPECT_FALSE(command_name_normalize(name, "my-cmd", 6));
    EXPECT_FALSE(command_name_normalize(name, "", 0));
    std::string forty(40, 'A');
    EXPECT_FALSE(command_name_normalize(name, forty.data(), 40));
    EXPECT_TRUE(command_name_normalize(name, forty.data(), 39));
    char id[32];
    EXPECT_TRUE(api_identifier_copy("QORA_1", 6, id));
    EXPECT_FALSE(api_identifier_copy("QORA 1", 6, id));
    EXPECT_FALSE(api_identifier_copy(std::string(32, 'A').data(), 32, id));
}

TEST(ModuleThreadRule, OnlyTheRegisteringThreadPasses)
{
    Document *doc = new Document;
    document_init(doc);
    ASSERT_EQ(api_thread_check(), KV_OK);
    int32_t other = KV_OK, count_status = KV_OK;
    std::thread t([&] {
        other = api_thread_check();
        uint64_t n = 0;
        count_status = modules_test::host().document->document_count(&n);
    });
    t.join();
    EXPECT_EQ(other, KV_E_WRONG_THREAD);
    EXPECT_EQ(count_status, KV_E_WRONG_THREAD);
    document_free(doc);
    delete doc;
}

// A chain of arrays levels deep (the root counts as one level).
Value *nested(int levels, std::vector<Value> &storage)
{
    storage.assign(size_t(levels), Value{});
    for (int i = 0; i + 1 < levels; ++i) {
        storage[size_t(i)].kind = VALUE_ARRAY;
        storage[size_t(i)].u.array.items = &storage[size_t(i) + 1];
        storage[size_t(i)].u.array.count = 1;
    }
    return &storage[0];
}

TEST(ModuleValues, TreeLimitsOfDepthNodesAndBytes)
{
    std::vector<Value> chain;
    Value copy{};
    EXPECT_EQ(value_copy(&copy, nested(17, chain)), KV_OK);
    value_free(&copy);
    EXPECT_EQ(value_copy(&copy, nested(18, chain)), KV_E_INVALID_ARGUMENT);

    std::vector<Value> nulls(65536);
    Value array{};
    array.kind = VALUE_ARRAY;
    array.u.array.items = nulls.data();
    array.u.array.count = 65535;
    EXPECT_EQ(value_copy(&copy, &array), KV_OK);
    EXPECT_EQ(copy.u.array.count, 65535u);
    value_free(&copy);
    array.u.array.count = 65536;
    EXPECT_EQ(value_copy(&copy, &array), KV_E_INVALID_ARGUMENT) << "65,537 nodes with the root";

    std::string big(16777215, 'x');
    Value s = modules_test::string_value(big.c_str());
    EXPECT_EQ(value_copy(&copy, &s), KV_OK);
    value_free(&copy);
    std::string half(8u << 20, 'y');
    Value pair[2] = {modules_test::string_value(half.c_str()), modules_test::string_value(half.c_str())};
    array.u.array.items = pair;
    array.u.array.count = 2;
    EXPECT_EQ(value_copy(&copy, &array), KV_E_INVALID_ARGUMENT);
}

TEST(ModuleValues, KindRulesLeaveTheDestinationUntouched)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Value point{};
    point.kind = VALUE_POINT;
    point.u.numbers[1] = nan;
    double vertices[6] = {0, 0, 0, 1, nan, 0};
    Value mesh{};
    mesh.kind = VALUE_MESH;
    mesh.u.mesh.vertices = vertices;
    mesh.u.mesh.vertex_count = 2;
    Value mesh_index = mesh;
    double good_vertices[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ValueMeshFace index_face{{0, 1, 3, 0}, 3, 0};
    mesh_index.u.mesh.vertices = good_vertices;
    mesh_index.u.mesh.vertex_count = 3;
    mesh_index.u.mesh.faces = &index_face;
    mesh_index.u.mesh.face_count = 1;
    Value face4{};
    face4.kind = VALUE_FACE;
    face4.u.face.corner_count = 4;
    face4.u.face.corners[3][0] = inf;
    Value face3 = face4;
    face3.u.face.corner_count = 3;
    Value ref{};
    ref.kind = VALUE_ENTITY_REF;
    ref.u.ref.handle = 5;
    EntityRef zero_refs[2] = {};
    Value refs{};
    refs.kind = VALUE_ENTITY_REF_LIST;
    refs.u.refs.items = zero_refs;
    refs.u.refs.count = 2;
    Value boolean{};
    boolean.kind = VALUE_BOOL;
    boolean.u.boolean = 2;
    Value reserved{};
    reserved.reserved = 1;
    Value unknown{};
    unknown.kind = 15;
    Value inner_nan{};
    inner_nan.kind = VALUE_REAL;
    inner_nan.u.real = nan;
    ValueMapEntry entries[2] = {{const_cast<char *>("a"), 1, Value{}}, {const_cast<char *>("b"), 1, inner_nan}};
    Value map{};
    map.kind = VALUE_MAP;
    map.u.map.entries = entries;
    map.u.map.count = 2;

    struct Case {
        const char *name;
        const Value *value;
        int32_t status;
    };
    const Case cases[] = {
        {"NaN in a point", &point, KV_E_INVALID_ARGUMENT},
        {"NaN in a mesh vertex", &mesh, KV_E_INVALID_ARGUMENT},
        {"face index equal to the vertex count", &mesh_index, KV_E_INVALID_ARGUMENT},
        {"infinite fourth corner", &face4, KV_E_INVALID_ARGUMENT},
        {"fourth corner unused by a triangle", &face3, KV_OK},
        {"reference without a document", &ref, KV_E_INVALID_ARGUMENT},
        {"reference list items unchecked", &refs, KV_OK},
        {"bool 2", &boolean, KV_E_INVALID_ARGUMENT},
        {"reserved word", &reserved, KV_E_INVALID_ARGUMENT},
        {"kind 15", &unknown, KV_E_INVALID_ARGUMENT},
        {"NaN deep in a map", &map, KV_E_INVALID_ARGUMENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Value dest;
        std::memset(&dest, 0x5A, sizeof dest);
        ASSERT_EQ(value_copy(&dest, c.value), c.status);
        if (c.status == KV_OK) {
            EXPECT_EQ(dest.kind, c.value->kind);
            value_free(&dest);
        } else {
            EXPECT_EQ(reinterpret_cast<uint8_t *>(&dest)[0], 0x5A);
        }
    }
}

TEST(ModuleValues, DeepCopyOwnsItsTextAndFreesToNull)
{
    Value words[2] = {modules_test::string_value("one"), modules_test::string_value("two")};
    Value array{};
    array.kind = VALUE_ARRAY;
    array.u.array.items = words;
    array.u.array.count = 2;
    ValueMapEntry entries[2] = {{const_cast<char *>("k"), 1, array}, {const_cast<char *>("k"), 1, Value{}}};
    Value map{};
    map.kind = VALUE_MAP;
    map.u.map.entries = entries;
    map.u.map.count = 2;
    Value copy{};
    ASSERT_EQ(value_copy(&copy, &map), KV_OK) << "duplicate keys are not checked";
    const Value *first = value_map_find(copy.u.map.entries, copy.u.map.count, "k");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->kind, VALUE_ARRAY);
    EXPECT_NE(first->u.array.items[1].u.string.data, words[1].u.string.data);
    EXPECT_STREQ(first->u.array.items[1].u.string.data, "two");
    value_free(&copy);
    Value zero{};
    EXPECT_EQ(std::memcmp(&copy, &zero, sizeof zero), 0);
}

}  // namespace
