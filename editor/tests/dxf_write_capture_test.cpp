// The intermediate form kept as groups equals the intermediate text read back: same groups, or the
// same refusal with the same line, also for raw text and for values the reader trims or refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dxf_write_support.h"
#include "files/dxf_entity_decoder.h"
#include "files/dxf_group_reader.h"
#include "files/dxf_writer.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"

using namespace dxfwrite;

namespace {

struct Outcome {
    bool ok = false;
    std::string msg;
    std::vector<std::pair<int, std::string>> groups;
};

Outcome from_table(bool ok, const char *msg, DxfGroupTable *t)
{
    Outcome o;
    o.ok = ok;
    o.msg = msg;
    if (ok)
        for (uint64_t i = 0; i < t->count; ++i) {
            EXPECT_EQ(std::strlen(t->items[i].value), (size_t)t->items[i].length);
            o.groups.emplace_back((int)t->items[i].code, std::string(t->items[i].value, t->items[i].length));
        }
    dxf_group_table_free(t);
    return o;
}

Outcome through_text(const Drawing *d)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    dxf_write_intermediate(f, d);
    std::fclose(f);
    DxfGroupTable t{};
    char msg[256] = "";
    bool ok = dxf_read_groups_from_memory(buf, size, &t, msg, sizeof msg);
    std::free(buf);
    return from_table(ok, msg, &t);
}

Outcome captured(const Drawing *d)
{
    DxfGroupTable t{};
    FILE *f = dxf_capture_open(&t);
    EXPECT_NE(f, nullptr);
    dxf_write_intermediate(f, d);
    char msg[256] = "";
    bool ok = dxf_capture_close(f, msg, sizeof msg);
    return from_table(ok, msg, &t);
}

// A LINE carrying XDATA groups as given.
EntityRecord line_with_xdata(const std::vector<std::pair<int, std::string>> &xdata)
{
    EntityRecord e = entity_init(ENTITY_LINE, 0);
    e.p1 = Vec3{1, 2, 0};
    e.preserved = preserved_new("LINE");
    dxf_groups_push(&e.preserved->groups, 0, "LINE");
    dxf_groups_push(&e.preserved->groups, 1001, "ACAD");
    for (const auto &g : xdata)
        dxf_groups_push(&e.preserved->groups, g.first, g.second.c_str());
    return e;
}

TEST(DxfGroupCapture, EqualsTheTextReadBack)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, std::string>> xdata;
        bool ok;
    } cases[] = {
        {"plain values", {{1000, "note"}, {1040, "2.5"}, {1070, "12"}}, true},
        {"blanks kept by 1000, trimmed elsewhere", {{1000, "  padded  "}, {1005, " 1F "}, {1040, " 3 "}}, true},
        {"carriage return cuts the value", {{1000, "left\rright"}}, true},
        {"line feed splits the group", {{1000, "a\nb"}}, false},
        {"line feed pair realigns", {{1000, "a\n1000\nb"}, {1000, "after"}}, true},
        {"bad real", {{1040, "nan"}}, false},
        {"int out of range", {{1070, "40000"}}, false},
        {"overlong value", {{1000, std::string(9000, 'x')}}, false},
    };
    for (const Case &c : cases) {
        TestDrawing t;
        entity_list_append(&t.d.entities, line_with_xdata(c.xdata));
        EntityRecord big = entity_init(ENTITY_CIRCLE, 0);
        big.radius = 1e300;
        big.p0 = Vec3{-0.0, 5e-324, 1e-300};
        entity_list_append(&t.d.entities, big);
        Outcome a = through_text(&t.d), b = captured(&t.d);
        EXPECT_EQ(a.ok, c.ok) << c.name << ": " << a.msg;
        EXPECT_EQ(b.ok, a.ok) << c.name;
        EXPECT_EQ(b.msg, a.msg) << c.name;
        EXPECT_EQ(b.groups, a.groups) << c.name;
    }
}

// Raw text printed into the stream between group writers (a polyline's fit data) keeps its place.
TEST(DxfGroupCapture, RawTextKeepsItsPlace)
{
    TestDrawing t;
    EntityRecord p = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&p, 3);
    p.vertices[1] = Vertex4{1, 0, 0, 0.5};
    p.vertices[2] = Vertex4{1, 1, 0, 0};
    p.fit = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    p.fit->record_count = 3;
    p.fit->records = static_cast<PlineVertexData *>(mem_calloc_checked(3, sizeof(PlineVertexData)));
    p.fit->records[1].start_width = 0.25;
    entity_list_append(&t.d.entities, p);
    entity_list_append(&t.d.entities, line_with_xdata({{1000, "tail"}}));
    Outcome a = through_text(&t.d), b = captured(&t.d);
    ASSERT_TRUE(a.ok) << a.msg;
    ASSERT_TRUE(b.ok) << b.msg;
    EXPECT_EQ(b.groups, a.groups);
    bool saw_fit = false;
    for (const auto &g : b.groups)
        saw_fit = saw_fit || g.second == "MIRELKAN_PEDIT";
    EXPECT_TRUE(saw_fit);
}

} // namespace

// Large lists are written in parts on worker threads: the groups, a refusal and its line must be
// those of the one-thread text, also when the odd value sits in a worker's part and when a window
// holds an entity that is always written on the main thread.
TEST(DxfGroupCapture, LargeListsWrittenInPartsEqualTheText)
{
    struct Case {
        const char *name;
        uint64_t odd_at;  // index of the line with odd XDATA, or 0 for none
        std::vector<std::pair<int, std::string>> xdata;
        bool ok;
    } cases[] = {
        {"plain", 0, {}, true},
        {"line feed pair in a worker part", 45001, {{1000, "a\n1000\nb"}, {1000, "after"}}, true},
        {"refusal in a worker part", 50001, {{1000, "a\nb"}}, false},
    };
    for (const Case &c : cases) {
        TestDrawing t;
        int32_t layers[5];
        for (int k = 0; k < 5; ++k) {
            char name[8];
            std::snprintf(name, sizeof name, "P%d", k);
            layers[k] = layer_ensure(&t.d, name, k + 1);
        }
        for (uint64_t i = 0; i < 70000; ++i) {
            if (c.odd_at && i == c.odd_at) {
                entity_list_append(&t.d.entities, line_with_xdata(c.xdata));
                continue;
            }
            static const EntityType kinds[] = {ENTITY_LINE, ENTITY_CIRCLE, ENTITY_ARC, ENTITY_POINT, ENTITY_TEXT};
            EntityRecord e = entity_init(kinds[i % 5], layers[i % 5]);
            e.p0 = Vec3{(double)i * 0.1, (double)(i % 97) / 3.0, 0};
            e.p1 = Vec3{1, (double)i, 0};
            e.radius = 0.5 + (double)(i % 11);
            e.sweep = 1.25;
            e.colour = (int32_t)(i % 9);
            if (e.type == ENTITY_TEXT) {
                char text[24];
                std::snprintf(text, sizeof text, "T%llu", (unsigned long long)i);
                entity_set_text(&e, text);
                e.text_height = 2.5;
            }
            if (i == 66000) {  // a polyline: its window is written on the main thread
                e = entity_init(ENTITY_POLYLINE, 0);
                entity_append_vertex(&e, Vec3{0, 0, 0}, 0);
                entity_append_vertex(&e, Vec3{1, 1, 0}, 0);
            }
            entity_list_append(&t.d.entities, e);
        }
        Outcome a = through_text(&t.d), b = captured(&t.d);
        EXPECT_EQ(a.ok, c.ok) << c.name << ": " << a.msg;
        EXPECT_EQ(b.ok, a.ok) << c.name;
        EXPECT_EQ(b.msg, a.msg) << c.name;
        EXPECT_EQ(b.groups.size(), a.groups.size()) << c.name;
        EXPECT_TRUE(b.groups == a.groups) << c.name;
    }
}
