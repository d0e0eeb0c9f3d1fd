// Saving and reading large drawings on worker threads gives the bytes, refusals and messages of
// the same work done on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "dxf_write_support.h"
#include "files/dxf_entity_decoder.h"
#include "files/dxf_writer.h"
#include "files/parallel_run.h"
#include "model/kept_records.h"
#include "model/memory.h"

using namespace dxfwrite;

namespace {

// Runs the rest of the scope with every job on one thread.
struct OneThread {
    unsigned before;
    OneThread() : before(parallel_set_limit(1)) {}
    ~OneThread() { parallel_set_limit(before); }
};

// A record of that type kept verbatim with its own handle and the given second subclass marker.
EntityRecord kept_line(uint64_t handle, const char *marker, const char *type = "LINE")
{
    EntityRecord e = entity_init(ENTITY_PROXY, 0);
    e.preserved = preserved_new(type);
    e.preserved->verbatim = 1;
    e.dxf_handle = handle;
    DxfGroupList &g = e.preserved->groups;
    char h[32];
    std::snprintf(h, sizeof h, "%llX", (unsigned long long)handle);
    dxf_groups_push(&g, 0, type);
    dxf_groups_push(&g, 5, h);
    dxf_groups_push(&g, 100, "AcDbEntity");
    dxf_groups_push(&g, 8, "0");
    dxf_groups_push(&g, 100, marker);
    dxf_groups_push(&g, 10, "0");
    dxf_groups_push(&g, 20, "0");
    dxf_groups_push(&g, 30, "0");
    dxf_groups_push(&g, 11, "1");
    dxf_groups_push(&g, 21, "1");
    dxf_groups_push(&g, 31, "0");
    return e;
}

// 40,000 entities of many kinds (more than one window of every threaded stage) on several
// layers, a block of its own inserted throughout, polylines with vertices and kept records whose
// handles repeat.
void fill_mixed(Drawing *d, bool kept)
{
    int32_t layers[4];
    for (int k = 0; k < 4; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "L%d", k);
        layers[k] = layer_ensure(d, name, k + 1);
    }
    int32_t b = block_append(d, "PART", Vec3{0, 0, 0});
    EntityRecord bl = entity_init(ENTITY_LINE, 0);
    bl.p1 = Vec3{1, 0, 0};
    entity_list_append(&d->blocks[b].entities, bl);
    EntityRecord bc = entity_init(ENTITY_CIRCLE, 0);
    bc.radius = 0.5;
    entity_list_append(&d->blocks[b].entities, bc);
    for (uint64_t i = 0; i < 40000; ++i) {
        static const EntityType kinds[] = {ENTITY_LINE, ENTITY_CIRCLE, ENTITY_ARC,   ENTITY_POINT,
                                           ENTITY_TEXT, ENTITY_INSERT, ENTITY_3DFACE, ENTITY_POLYLINE};
        EntityType kind = kinds[i % 8];
        if (kept && i % 997 == 0) {
            // Kept records, every second one repeating an earlier handle.
            entity_list_append(&d->entities, kept_line(0x5000 + (i / 997) / 2, "AcDbLine"));
            continue;
        }
        EntityRecord e = entity_init(kind, layers[i % 4]);
        e.p0 = Vec3{(double)i * 0.25, (double)(i % 101) / 7.0, 0};
        e.p1 = Vec3{(double)i * 0.25 + 3, 1.5, 0};
        e.p2 = Vec3{2, (double)(i % 13), 0};
        e.radius = 0.5 + (double)(i % 17);
        e.sweep = 1.25;
        e.colour = (int32_t)(i % 9);
        if (kind == ENTITY_TEXT) {
            char text[32];
            std::snprintf(text, sizeof text, "T%llu \xC3\xA9", (unsigned long long)i);
            entity_set_text(&e, text);
            e.text_height = 2.5;
        } else if (kind == ENTITY_INSERT) {
            entity_set_name(&e, "PART");
        } else if (kind == ENTITY_POLYLINE) {
            entity_append_vertex(&e, Vec3{0, 0, 0}, 0);
            entity_append_vertex(&e, Vec3{1, (double)i, 0}, 0.5);
            entity_append_vertex(&e, Vec3{2, 0, 0}, 0);
        }
        entity_list_append(&d->entities, e);
    }
}

struct Saved {
    bool ok;
    std::string msg, bytes;
};

Saved save_to(const Drawing *d, const std::string &path, int version)
{
    Saved s;
    s.msg = save(d, path, version, &s.ok);
    s.bytes = read_all(path);
    return s;
}

} // namespace

TEST(DxfSaveThreads, LargeDrawingSavesTheSameBytesOnOneThread)
{
    std::string dir = dxftest::temp_dir("threads");
    for (int version : {1032, 1015}) {
        TestDrawing t;
        fill_mixed(&t.d, version == 1032);
        Saved many = save_to(&t.d, dir + "/many.dxf", version);
        Saved one;
        {
            OneThread limit;
            one = save_to(&t.d, dir + "/one.dxf", version);
        }
        ASSERT_TRUE(many.ok) << version << ": " << many.msg;
        ASSERT_TRUE(one.ok) << version << ": " << one.msg;
        EXPECT_GT(many.bytes.size(), 2000000u);
        EXPECT_TRUE(many.bytes == one.bytes) << version;
        // Read back on threads and on one; both drawings save to the same bytes again.
        TestDrawing a, b;
        char msg[512] = "";
        ASSERT_TRUE(dxf_read_file((dir + "/many.dxf").c_str(), &a.d, 0, msg, sizeof msg)) << msg;
        {
            OneThread limit;
            ASSERT_TRUE(dxf_read_file((dir + "/one.dxf").c_str(), &b.d, 0, msg, sizeof msg)) << msg;
        }
        EXPECT_EQ(a.d.entities.count, b.d.entities.count);
        EXPECT_GT(a.d.entities.count, 39000u);
        Saved again_a = save_to(&a.d, dir + "/again_a.dxf", version);
        Saved again_b = save_to(&b.d, dir + "/again_b.dxf", version);
        ASSERT_TRUE(again_a.ok && again_b.ok) << again_a.msg << again_b.msg;
        EXPECT_TRUE(again_a.bytes == again_b.bytes) << version;
    }
    dxftest::remove_dir(dir);
}

// The finaliser refuses the first bad record in file order, wherever the thread parts fall.
TEST(DxfSaveThreads, FinaliserRefusesTheFirstBadRecord)
{
    struct Case {
        const char *name;
        uint64_t bad[2]; // indexes of records with a wrong marker, 0 for none
        const char *type[2];
        const char *message;
    } cases[] = {
        {"none", {0, 0}, {"", ""}, ""},
        {"late", {61000, 0}, {"LINE", ""}, "Invalid DXF subclass chain for LINE; destination preserved."},
        {"two, the first wins", {70001, 15003}, {"LINE", "CIRCLE"},
         "Invalid DXF subclass chain for CIRCLE; destination preserved."},
    };
    for (const Case &c : cases) {
        TestDrawing t;
        for (uint64_t i = 0; i < 80000; ++i) {
            const char *type = "LINE", *marker = "AcDbLine";
            for (int k = 0; k < 2; ++k)
                if (c.bad[k] && i == c.bad[k]) {
                    type = c.type[k];
                    marker = "AcDbText";
                }
            entity_list_append(&t.d.entities, kept_line(0x1000 + i, marker, type));
        }
        std::string outs[2], msgs[2];
        bool oks[2];
        for (int one = 0; one < 2; ++one) {
            unsigned before = parallel_set_limit(one ? 1 : 0);
            FILE *a = std::tmpfile(), *b = std::tmpfile();
            dxf_write_intermediate(a, &t.d);
            std::fflush(a);
            std::rewind(a);
            char m[256] = "";
            oks[one] = dxf_finalise_2018(a, b, &t.d, m, sizeof m);
            msgs[one] = m;
            outs[one] = read_back(b);
            std::fclose(a);
            std::fclose(b);
            parallel_set_limit(before);
        }
        EXPECT_EQ(oks[0], !c.message[0]) << c.name << ": " << msgs[0];
        EXPECT_EQ(oks[1], oks[0]) << c.name;
        EXPECT_EQ(msgs[0], c.message) << c.name;
        EXPECT_EQ(msgs[1], msgs[0]) << c.name;
        if (oks[0]) {
            EXPECT_TRUE(outs[0] == outs[1]) << c.name;
        }
    }
}

// The staged validator reports the first bad record in file order on threads as on one.
TEST(DxfSaveThreads, ValidatorRefusesTheFirstBadRecord)
{
    std::string dir = dxftest::temp_dir("threads");
    TestDrawing t;
    for (uint64_t i = 0; i < 60000; ++i) {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p1 = Vec3{(double)i, 1, 0};
        entity_list_append(&t.d.entities, e);
    }
    Saved good = save_to(&t.d, dir + "/good.dxf", 1032);
    ASSERT_TRUE(good.ok) << good.msg;
    // The n-th LINE record's layer line, as an offset in the text.
    auto layer_of = [&](const std::string &text, size_t n) {
        size_t p = text.find("ENTITIES\n");
        for (size_t k = 0; k <= n; ++k)
            p = text.find("\nLINE\n", p + 1);
        size_t at = text.find("\n8\n0\n", p);
        EXPECT_NE(at, std::string::npos);
        return at + 3;
    };
    struct Case {
        const char *name;
        size_t bad[2];
        const char *message;
    } cases[] = {
        {"late", {50000, 0}, "Unresolved DXF LAYER symbol: NOPE1 (in LINE); destination preserved."},
        {"two, the first wins", {41000, 12000}, "Unresolved DXF LAYER symbol: NOPE2 (in LINE); destination preserved."},
    };
    for (const Case &c : cases) {
        std::string text = good.bytes;
        // Later offsets first so that earlier ones stay where they are.
        size_t first = c.bad[1] && c.bad[1] < c.bad[0] ? c.bad[1] : c.bad[0];
        size_t second = first == c.bad[0] ? c.bad[1] : c.bad[0];
        if (second)
            text.replace(layer_of(text, second), 1, "NOPE1");
        text.replace(layer_of(text, first), 1, second ? "NOPE2" : "NOPE1");
        std::string path = dir + "/bad.dxf";
        dxftest::write_file(path, text);
        std::string msgs[2];
        for (int one = 0; one < 2; ++one) {
            unsigned before = parallel_set_limit(one ? 1 : 0);
            char m[256] = "";
            EXPECT_FALSE(dxf_validate_staged(path.c_str(), 1032, m, sizeof m)) << c.name;
            msgs[one] = m;
            parallel_set_limit(before);
        }
        EXPECT_EQ(msgs[0], c.message) << c.name;
        EXPECT_EQ(msgs[1], msgs[0]) << c.name;
    }
    char m[256] = "x";
    EXPECT_TRUE(dxf_validate_staged((dir + "/good.dxf").c_str(), 1032, m, sizeof m)) << m;
    dxftest::remove_dir(dir);
}

// The structural check of a long list names the first refused entity, an insert of a missing
// block or a bad coordinate, on threads as on one.
TEST(DxfSaveThreads, DrawingCheckRefusesTheFirstBadEntity)
{
    struct Case {
        const char *name;
        uint64_t missing_insert, bad_point; // indexes, or 0 for none
        const char *message;
    } cases[] = {
        {"none", 0, 0, ""},
        {"insert first", 21000, 33000, "DXF references an undefined block: NOWHERE"},
        {"point first", 38000, 9000, "DXF coordinates outside the supported range."},
    };
    for (const Case &c : cases) {
        TestDrawing t;
        int32_t b = block_append(&t.d, "PART", Vec3{0, 0, 0});
        entity_list_append(&t.d.blocks[b].entities, entity_init(ENTITY_POINT, 0));
        for (uint64_t i = 0; i < 40000; ++i) {
            EntityRecord e = entity_init(i % 3 ? ENTITY_LINE : ENTITY_INSERT, 0);
            e.p1 = Vec3{1, (double)i, 0};
            if (e.type == ENTITY_INSERT)
                entity_set_name(&e, "PART");
            if (c.missing_insert && i == c.missing_insert) {
                e.type = ENTITY_INSERT;
                entity_set_name(&e, "NOWHERE");
            }
            if (c.bad_point && i == c.bad_point)
                e.p0.z = std::nan("");
            entity_list_append(&t.d.entities, e);
        }
        std::string msgs[2];
        bool oks[2];
        for (int one = 0; one < 2; ++one) {
            unsigned before = parallel_set_limit(one ? 1 : 0);
            char m[256] = "";
            oks[one] = drawing_check_for_dxf(&t.d, &t.d.entities, 0, m, sizeof m);
            msgs[one] = m;
            parallel_set_limit(before);
        }
        EXPECT_EQ(oks[0], !c.message[0]) << c.name;
        EXPECT_EQ(oks[1], oks[0]) << c.name;
        EXPECT_EQ(msgs[0], c.message) << c.name;
        EXPECT_EQ(msgs[1], msgs[0]) << c.name;
    }
}
