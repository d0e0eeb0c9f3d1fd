// Analysis overlay of QORA members, drawn by the render walk from extended data, profile
// blocks and the module's stored values (given by a fake module host).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/kept_records.h"
#include "modules/value.h"
#include "render_recorder.h"
#include "view/analysis_overlay.h"

namespace {

struct FakeHost {
    bool registered = true;
    int32_t mask = 32;
    int32_t load_case = 0;
    std::map<std::string, std::function<Value()>> store;
    int nodal_reads = 0;  // reads of "nodal_loads"
};
FakeHost host;

bool fake_display(const Drawing *, int32_t *mask, int32_t *load_case)
{
    if (!host.registered) return false;
    if (mask) *mask = host.mask;
    if (load_case) *load_case = host.load_case;
    return true;
}

int32_t fake_read(const Drawing *, const char *ns, const char *key, Value *out)
{
    if (std::strcmp(key, "nodal_loads") == 0) ++host.nodal_reads;
    auto it = host.store.find(key);
    if (std::strcmp(ns, "org.mirelkan.qora") != 0 || it == host.store.end()) return 105;
    *out = it->second();
    return 0;
}

double fake_number(const char *, const char *, double) { return 1; }

const AnalysisHost kFakeHost = {fake_display, fake_read, fake_number};

Value vint(int64_t v)
{
    Value x{};
    x.kind = VALUE_INT;
    x.u.integer = v;
    return x;
}
Value vreal(double v)
{
    Value x{};
    x.kind = VALUE_REAL;
    x.u.real = v;
    return x;
}
Value vstr(const char *s)
{
    Value x{};
    x.kind = VALUE_STRING;
    x.u.string.length = std::strlen(s);
    x.u.string.data = (char *)std::malloc(x.u.string.length + 1);
    std::memcpy(x.u.string.data, s, x.u.string.length + 1);
    return x;
}
Value varr(std::vector<Value> items)
{
    Value x{};
    x.kind = VALUE_ARRAY;
    x.u.array.count = items.size();
    x.u.array.items = (Value *)std::calloc(items.size() + 1, sizeof(Value));
    for (size_t i = 0; i < items.size(); ++i) x.u.array.items[i] = items[i];
    return x;
}
Value vmap(const char *key, Value v)
{
    Value x{};
    x.kind = VALUE_MAP;
    x.u.map.count = 1;
    x.u.map.entries = (ValueMapEntry *)std::calloc(1, sizeof(ValueMapEntry));
    x.u.map.entries[0].key_length = std::strlen(key);
    x.u.map.entries[0].key = (char *)std::malloc(std::strlen(key) + 1);
    std::memcpy(x.u.map.entries[0].key, key, std::strlen(key) + 1);
    x.u.map.entries[0].value = v;
    return x;
}

void keep(EntityRecord *e, std::initializer_list<std::pair<int32_t, const char *>> groups)
{
    if (!e->preserved) e->preserved = preserved_new("LINE");
    for (const auto &g : groups) dxf_groups_push(&e->preserved->groups, g.first, g.second);
}

// A profile block: an outline polyline of the given (y, z) vertices and its name text.
int32_t add_profile(TestDrawing &t, const char *name, std::vector<std::pair<double, double>> outline,
                    EntityType second = ENTITY_TEXT)
{
    int32_t b = block_append(&t.d, name, Vec3{0, 0, 0});
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, outline.size());
    for (size_t i = 0; i < outline.size(); ++i) pl.vertices[i] = Vertex4{0, outline[i].first, outline[i].second, 0};
    t.add_to(b, pl);
    EntityRecord text = entity_init(second, 0);
    entity_set_text(&text, "IPE 200");
    t.add_to(b, text);
    return b;
}

const std::vector<std::pair<double, double>> kSquare = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

EntityRecord *member(TestDrawing &t, Vec3 a, Vec3 b, const char *profile = "5")
{
    EntityRecord *e = t.line(a, b);
    keep(e, {{0, "LINE"}, {1001, "QORA"}, {1071, profile}, {1071, "1"}});
    return e;
}

bool near(Vec3 a, Vec3 b, double tol = 1e-9)
{
    return vec3_distance(a, b) <= tol;
}

size_t segments_between(const WalkRecorder &r, Vec3 a, Vec3 b)
{
    size_t n = 0;
    for (const WalkSegment &s : r.segments) n += (near(s.a, a) && near(s.b, b)) || (near(s.a, b) && near(s.b, a));
    return n;
}

struct Overlay : ::testing::Test {
    void SetUp() override
    {
        host = FakeHost{};
        analysis_host_set(&kFakeHost);
    }
    void TearDown() override { analysis_host_set(nullptr); }
};

}  // namespace

TEST_F(Overlay, MemberIdentityNeedsTheProfileBlockShape)
{
    struct Case {
        const char *block, *profile_id;
        size_t vertices;
        EntityType second;
        bool member;
    } const cases[] = {
        {"QORA_PROFILE_5", "5", 4, ENTITY_TEXT, true},  {"qora_Profile_5", "5", 4, ENTITY_TEXT, true},
        {"QORA_PROFILE_5", "5", 4, ENTITY_CIRCLE, false}, {"QORA_PROFILE_5", "5", 2, ENTITY_TEXT, false},
        {"QORA_PROFILE_5", "6", 4, ENTITY_TEXT, false}, {"QORA_PROFILE_0", "0", 4, ENTITY_TEXT, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.block) + " for " + c.profile_id);
        TestDrawing t;
        std::vector<std::pair<double, double>> outline(kSquare.begin(), kSquare.begin() + (long)c.vertices);
        add_profile(t, c.block, outline, c.second);
        EntityRecord *e = member(t, {0, 0, 0}, {10, 0, 0}, c.profile_id);
        EXPECT_EQ(qora_member_profile(&t.d, e) != nullptr, c.member);
    }
    // The QORA group among the last two groups does not count.
    TestDrawing t;
    add_profile(t, "QORA_PROFILE_5", kSquare);
    EntityRecord *e = t.line({0, 0, 0}, {10, 0, 0});
    keep(e, {{0, "LINE"}, {1001, "QORA"}, {1071, "5"}});
    EXPECT_EQ(qora_member_profile(&t.d, e), nullptr);
}

TEST_F(Overlay, ReleaseCodesAndMarkers)
{
    struct Case {
        const char *start, *end;
        bool valid;
    } const cases[] = {{"1", "3", true}, {"0", "0", true}, {"1a", "3", false}, {"4", "0", false}, {"-1", "0", false},
                       {"", "1", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "," + c.end);
        EntityRecord e = make_line({0, 0, 0}, {10, 0, 0});
        keep(&e, {{0, "LINE"}, {1001, "QORA_RELEASES"}, {1070, c.start}, {1070, c.end}});
        int32_t s = -9, t = -9;
        EXPECT_EQ(qora_member_releases(&e, &s, &t), c.valid);
        if (c.valid) {
            EXPECT_EQ(s, std::atoi(c.start));
            EXPECT_EQ(t, std::atoi(c.end));
        } else {
            EXPECT_EQ(s, -9);
        }
        entity_destroy(&e);
    }
    // Codes 1 and 3 on a 10-unit member: radius 0.5, one circle at the start, three at the end,
    // the line from 1 to 9.
    TestDrawing t;
    EntityRecord *e = t.line({0, 0, 0}, {10, 0, 0});
    keep(e, {{0, "LINE"}, {1001, "QORA_RELEASES"}, {1070, "1"}, {1070, "3"}});
    WalkRecorder r;
    render_drawing(&t.d, &r.sink);
    EXPECT_EQ(segments_between(r, {1, 0, 0}, {9, 0, 0}), 1u);
    size_t start = 0, end = 0;
    for (const WalkSegment &s : r.segments) {
        auto on = [&](Vec3 c) {
            return std::fabs(vec3_distance(s.a, c) - 0.5) < 1e-9 && std::fabs(vec3_distance(s.b, c) - 0.5) < 1e-9;
        };
        start += on({0.5, 0, 0});
        end += on({9.5, 0, 0});
    }
    EXPECT_EQ(start, 32u);
    EXPECT_EQ(end, 96u);
    EXPECT_EQ(r.segments.size(), 1u + 32u + 96u);
}

TEST_F(Overlay, DefaultMaskShowsOnlySupports)
{
    TestDrawing t;
    add_profile(t, "QORA_PROFILE_5", kSquare);
    int32_t support = block_append(&t.d, "QORA_SUPPORT_FIXED", Vec3{0, 0, 0});
    t.add_to(support, make_line({0, 0, 0}, {0, -1, 0}));
    member(t, {0, 0, 0}, {10, 0, 0});
    t.add(make_insert("QORA_SUPPORT_FIXED", {0, 0, 0}));
    struct Case {
        bool registered;
        int32_t mask;
        size_t segments;
    } const cases[] = {{true, 32, 2}, {false, 0, 2}, {true, 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        host.registered = c.registered;
        host.mask = c.mask;
        WalkRecorder r;
        r.record_triangles();
        render_drawing(&t.d, &r.sink);
        EXPECT_EQ(r.segments.size(), c.segments);  // the member line (and the support)
        EXPECT_TRUE(r.texts.empty());
        EXPECT_TRUE(r.triangles.empty());
    }
}

TEST_F(Overlay, SectionsAreExtrudedAndTurnedByMemberAndLayerRotation)
{
    struct Case {
        size_t vertices;
        size_t triangles;
    } const cases[] = {{4, 12}, {5, 10}};
    const std::vector<std::pair<double, double>> pentagon = {{-1, -1}, {1, -1}, {1, 1}, {0, 2}, {-1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vertices);
        TestDrawing t;
        add_profile(t, "QORA_PROFILE_5", c.vertices == 4 ? kSquare : pentagon);
        member(t, {0, 0, 0}, {10, 0, 0});
        host.mask = 4;  // sections
        WalkRecorder r;
        r.record_triangles();
        render_drawing(&t.d, &r.sink);
        EXPECT_EQ(r.triangles.size(), c.triangles);
        EXPECT_EQ(r.segments.size(), 1 + 3 * c.vertices);
        // Unrotated: profile y along the member's y (0, 1, 0), z along (0, 0, 1).
        EXPECT_EQ(segments_between(r, {0, -1, -1}, {10, -1, -1}), 1u);
    }
    TestDrawing t;
    add_profile(t, "QORA_PROFILE_5", {{2, 0}, {0, 1}, {0, -1}, {-1, 0}});
    EntityRecord *e = member(t, {0, 0, 0}, {10, 0, 0});
    keep(e, {{1001, "QORA_ROTATION"}, {1040, "30"}});
    host.mask = 4;
    host.store["layer:0"] = [] { return vmap("rotation_deg", vint(60)); };
    WalkRecorder r;
    r.record_triangles();
    render_drawing(&t.d, &r.sink);
    // 90 degrees in all: the profile's y axis points along the member's z.
    EXPECT_EQ(segments_between(r, {0, 0, 2}, {10, 0, 2}), 1u);
    EXPECT_EQ(segments_between(r, {0, -1, 0}, {10, -1, 0}), 1u);
}

TEST_F(Overlay, NodeMemberAndProfileLabelsAndDirectionArrow)
{
    TestDrawing t;
    add_profile(t, "QORA_PROFILE_5", kSquare);
    EntityRecord *first = member(t, {0, 0, 0}, {10, 0, 0});
    first->handle = 0x2A;
    EntityRecord *second = member(t, {10, 0, 0}, {10, 10, 0});
    second->handle = 0x2B;
    host.mask = 1 | 2 | 8 | 16;  // nodes, members, directions, profiles
    WalkRecorder r;
    render_drawing(&t.d, &r.sink);
    std::vector<std::string> texts;
    for (const WalkText &w : r.texts) {
        texts.push_back(w.text);
        EXPECT_EQ(w.name, "$QORA");
        EXPECT_EQ(w.height, 1);
    }
    const std::vector<std::string> want = {"N1", "N2", "#42", "IPE 200", "N3", "#43", "IPE 200"};
    EXPECT_EQ(texts, want);
    ASSERT_EQ(r.texts.size(), want.size());
    EXPECT_TRUE(near(r.texts[0].p0, {1, 1, 0}));
    EXPECT_TRUE(near(r.texts[2].p0, {5, 1, 0}));  // M + H y
    // The profile name lies along the member below it, facing the viewer (plan view).
    EXPECT_TRUE(near(r.texts[3].p0, {5, -2, 0}));
    EXPECT_TRUE(near(r.texts[3].p1, {1, 0, 0}));
    EXPECT_TRUE(near(r.texts[3].p2, {0, 1, 0}));
    // Direction arrow of the first member: M to T, barbs from B +- 0.02 L y.
    EXPECT_EQ(segments_between(r, {5, 0, 0}, {5.8, 0, 0}), 1u);
    EXPECT_EQ(segments_between(r, {5.2, 0.2, 0}, {5.8, 0, 0}), 1u);
    // Without the walk's node cache the second member still finds only its own node N3.
    WalkRecorder one;
    Xform id;
    xform_identity(&id);
    render_entity(&t.d, second, &one.sink, id);
    std::vector<std::string> alone;
    for (const WalkText &w : one.texts) alone.push_back(w.text);
    EXPECT_EQ(alone, (std::vector<std::string>{"N3", "#43", "IPE 200"}));
}

TEST_F(Overlay, NodalLoadsOfTheCurrentCaseAtTheFirstLine)
{
    TestDrawing t;
    t.line({0, 0, 0}, {10, 0, 0});
    t.line({10, 0, 0}, {10, 10, 0});
    host.store["nodal_loads"] = [] {
        return varr({varr({vint(2), vint(5), vint(-3), vreal(10), vreal(0), vreal(0)}),
                     varr({vint(2), vreal(0.7), vreal(2), vreal(10), vreal(10), vreal(0)}),  // Fx at the far end
                     varr({vint(2), vint(5), vint(1), vreal(0), vreal(0)}),                  // five items
                     varr({vint(2), vint(6), vint(1), vreal(0), vreal(0), vreal(0)}),        // component 6
                     vstr("junk")});
    };
    host.load_case = 2;
    WalkRecorder r;
    render_drawing(&t.d, &r.sink);
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0].text, "Mz -3 kN cm");
    EXPECT_EQ(r.texts[0].name, "$QORA_NODELOAD");
    EXPECT_EQ(r.texts[0].colour, 3);
    EXPECT_TRUE(near(r.texts[0].p0, {11, 0, 0}));  // N + H p, p = x for moments about z
    EXPECT_EQ(r.texts[1].text, "Fx 2 kN");
    size_t arc = 0;
    for (const WalkSegment &s : r.segments) arc += s.colour == 3;
    EXPECT_EQ(arc, 40u + 2u + 3u);  // arc and its head, then the force arrow
    // Clockwise about +z: the arc starts at N + 1.6 x and turns towards -y.
    const WalkSegment *first = nullptr;
    for (const WalkSegment &s : r.segments)
        if (s.colour == 3) {
            first = &s;
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(near(first->a, {11.6, 0, 0}));
    EXPECT_LT(first->b.y, 0);
    // Force: shaft from N - 4H a to N.
    EXPECT_EQ(segments_between(r, {6, 10, 0}, {10, 10, 0}), 1u);

    host.load_case = 1;
    WalkRecorder other;
    render_drawing(&t.d, &other.sink);
    EXPECT_TRUE(other.texts.empty());
    EXPECT_EQ(other.segments.size(), 2u);
}

// A frame reads the store's nodal loads once, not once per LINE, and still draws each load at
// the first LINE of its node: the same strokes as each LINE reading the store itself.
TEST_F(Overlay, NodalLoadsAreReadOncePerWalk)
{
    TestDrawing t;
    for (int i = 0; i < 60; ++i) {  // a chain of 60 lines listed out of order: most nodes have two
        double x = (i * 7) % 60;
        t.line({x, 0, 0}, {x + 1, 0, 0});
    }
    host.store["nodal_loads"] = [] {
        std::vector<Value> loads;
        for (int k = 0; k <= 60; k += 3)
            loads.push_back(varr({vint(k % 2 ? 2 : 3), vint(k % 6), vreal(k + 0.5), vreal(k), vreal(0), vreal(0)}));
        loads.push_back(varr({vint(2), vint(0), vint(1), vreal(100), vreal(0), vreal(0)}));  // no line there
        loads.push_back(vstr("junk"));
        return varr(loads);
    };
    host.load_case = 2;
    WalkRecorder whole;
    render_drawing(&t.d, &whole.sink);
    EXPECT_LE(host.nodal_reads, 2);
    EXPECT_EQ(whole.texts.size(), 10u);  // the case-2 loads at k = 3, 9, .., 57

    host.nodal_reads = 0;
    WalkRecorder alone;
    Xform id;
    xform_identity(&id);
    for (uint64_t i = 0; i < t.d.entities.count; ++i)
        qora_draw_nodal_loads(&t.d, &std::as_const(t.d.entities).items[i], &alone.sink, 2, 0, 0, id);
    EXPECT_EQ(host.nodal_reads, 60);
    ASSERT_EQ(alone.texts.size(), whole.texts.size());
    for (size_t k = 0; k < whole.texts.size(); ++k) {
        EXPECT_EQ(alone.texts[k].text, whole.texts[k].text) << k;
        EXPECT_TRUE(near(alone.texts[k].p0, whole.texts[k].p0)) << k;
    }
    std::vector<WalkSegment> loads;
    for (const WalkSegment &s : whole.segments)
        if (s.colour == qora_load_case_colour(2)) loads.push_back(s);
    ASSERT_EQ(alone.segments.size(), loads.size());
    for (size_t k = 0; k < loads.size(); ++k)
        EXPECT_TRUE(near(alone.segments[k].a, loads[k].a) && near(alone.segments[k].b, loads[k].b)) << k;
}

TEST_F(Overlay, LoadCaseColoursStayInTheColourTable)
{
    struct Case {
        int32_t load_case, colour;
    } const cases[] = {{1, 8}, {2, 3}, {5, 6}, {6, 1}, {7, 2}, {0, 1}, {-1, 2}, {-5, 6}, {-6, 1}, {INT_MIN, 3}};
    for (const Case &c : cases) EXPECT_EQ(qora_load_case_colour(c.load_case), c.colour) << c.load_case;
    TestDrawing t;
    t.line({0, 0, 0}, {10, 0, 0});
    host.store["nodal_loads"] = [] { return varr({varr({vint(-5), vint(2), vint(4), vint(0), vint(0), vint(0)})}); };
    host.load_case = -5;
    WalkRecorder r;
    render_drawing(&t.d, &r.sink);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].colour, 6);
    EXPECT_EQ(r.texts[0].text, "Fz 4 kN");
}

TEST_F(Overlay, SelfWeightDiagramAndLabel)
{
    TestDrawing t;
    EntityRecord *e = t.line({0, 0, 0}, {10, 0, 0});
    keep(e, {{0, "LINE"}, {1001, "QORA_WEIGHT"}, {1040, "-0.05"}});
    host.load_case = 1;
    WalkRecorder r;
    render_drawing(&t.d, &r.sink);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].text, "-5 / -5 kN/m (global z)");
    EXPECT_EQ(r.texts[0].name, "$QORA_LOAD");
    EXPECT_EQ(r.texts[0].colour, 8);
    EXPECT_TRUE(near(r.texts[0].p1, {1, 0, 0}));
    EXPECT_TRUE(near(r.texts[0].p2, {0, 0, 1}));
    // Ordinate 5 units (f = 100), nine stations: the outline at z = 5 and an arrow at each.
    size_t diagram = 0;
    for (const WalkSegment &s : r.segments) diagram += s.colour == 8;
    EXPECT_EQ(diagram, 8u + 9u * 3u);
    EXPECT_EQ(segments_between(r, {0, 0, 5}, {1.25, 0, 5}), 1u);
    EXPECT_EQ(segments_between(r, {10, 0, 5}, {10, 0, 0}), 1u);
    // Another case draws nothing.
    host.load_case = 2;
    WalkRecorder none;
    render_drawing(&t.d, &none.sink);
    EXPECT_TRUE(none.texts.empty());
}

TEST_F(Overlay, DistributedLoadsScaledByTheLoadCaseTable)
{
    TestDrawing t;
    EntityRecord *e = t.line({0, 0, 0}, {10, 0, 0});
    keep(e, {{0, "LINE"}, {1001, "QORA_DLOADS"},
             {1071, "3"}, {1071, "2"}, {1071, "2"}, {1040, "9"}, {1040, "9"},        // global flag 2: skipped
             {1071, "3"}, {1071, "1"}, {1071, "2"}, {1040, "2.5"}, {1040, "2.5"},    // drawn
             {1071, "4"}, {1071, "1"}, {1071, "2"}, {1040, "1"}, {1040, "1"}});      // another case
    host.load_case = 3;
    host.store["load_cases"] = [] { return varr({varr({vint(3), vstr("dead"), vreal(2.5)}), vint(7)}); };
    WalkRecorder r;
    render_drawing(&t.d, &r.sink);
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].text, "250 / 250 kN/m (global z)");
    EXPECT_EQ(r.texts[0].colour, 4);
    // Factor 100 / 2.5 = 40: the load of 2.5 is drawn 100 units long, against the load direction.
    EXPECT_EQ(segments_between(r, {0, 0, -100}, {0, 0, 0}), 1u);
    // The label sits half a text height beyond the diagram's top edge, centred on it.
    // (the baseline drops by the font's descent below the box, when the font is found).
    EXPECT_LE(r.texts[0].p0.z, -100.5 + 1e-9);
    EXPECT_GT(r.texts[0].p0.z, -101.5);
    EXPECT_LT(r.texts[0].p0.x, 5 - 1);
    EXPECT_TRUE(near(r.texts[0].p2, {0, 0, -1}));
}
