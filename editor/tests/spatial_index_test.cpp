// The spatial index: its answers against the exhaustive walk over random mixed drawings (picks,
// windows, crossings, snaps, culled frames), and its upkeep through edits, undo and switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "model/drawing.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/undo.h"
#include "model/views.h"
#include "dxf_read_support.h"
#include "files/file_dispatch.h"
#include "view/osnap.h"
#include "view/pick.h"
#include "view/render_walk.h"
#include "view/select_window.h"
#include "view/spatial_index.h"

namespace {

// Index on for every list size while a test runs; off again for the exhaustive answers.
struct IndexOn {
    uint64_t saved = spatial_index_min_entities;
    IndexOn() { spatial_index_min_entities = 0; }
    ~IndexOn()
    {
        spatial_index_min_entities = saved;
        spatial_index_clear_all();
    }
};

template <typename F>
auto exhaustive(F f)
{
    uint64_t saved = spatial_index_min_entities;
    spatial_index_min_entities = UINT64_MAX;
    auto r = f();
    spatial_index_min_entities = saved;
    return r;
}

struct Random {
    std::mt19937_64 g;
    explicit Random(uint64_t seed) : g(seed) {}
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(g); }
    int whole(int a, int b) { return std::uniform_int_distribution<int>(a, b)(g); }
};

constexpr double kSide = 120;

void add_blocks(Drawing *d)
{
    int32_t inner = block_append(d, "INNER", Vec3{0, 0, 0});
    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.p0 = Vec3{1, 1, 0};
    c.radius = 0.7;
    entity_list_append(&d->blocks[inner].entities, c);
    int32_t b = block_append(d, "MARK", Vec3{0.5, 0, 0});
    EntityRecord l = entity_init(ENTITY_LINE, 0);
    l.p0 = Vec3{-1, 0, 0};
    l.p1 = Vec3{2, 0.5, 0};
    entity_list_append(&d->blocks[b].entities, l);
    EntityRecord t = entity_init(ENTITY_TEXT, 0);
    t.p0 = Vec3{0, -1, 0};
    t.text_height = 0.6;
    entity_set_text(&t, "MK");
    entity_list_append(&d->blocks[b].entities, t);
    EntityRecord a = entity_init(ENTITY_ATTDEF, 0);
    a.p0 = Vec3{3, 3, 0};  // a snap point far from the block's strokes
    a.text_height = 0.4;
    entity_set_text(&a, "TAG");
    entity_list_append(&d->blocks[b].entities, a);
    EntityRecord n = entity_init(ENTITY_INSERT, 0);
    entity_set_name(&n, "inner");
    n.p0 = Vec3{0, 1, 0};
    n.rotation = 30;
    entity_list_append(&d->blocks[b].entities, n);
}

EntityRecord random_record(Random &r, Drawing *d, uint64_t *handle, std::vector<EntityRecord> *attribs)
{
    double x = r.real(0, kSide), y = r.real(0, kSide);
    int32_t layer = r.whole(0, (int)d->layer_count - 1);
    EntityRecord e;
    switch (r.whole(0, 12)) {
    case 0:
    case 1:
        e = entity_init(ENTITY_LINE, layer);
        e.p0 = Vec3{x, y, 0};
        e.p1 = Vec3{x + r.real(-6, 6), y + r.real(-6, 6), 0};
        break;
    case 2:
        e = entity_init(ENTITY_CIRCLE, layer);
        e.p0 = Vec3{x, y, 0};
        e.radius = r.real(0.2, 5);
        break;
    case 3:
        e = entity_init(ENTITY_ARC, layer);
        e.p0 = Vec3{x, y, 0};
        e.radius = r.real(0.5, 12);  // small arcs of large circles: the centre is far from the strokes
        e.start_angle = r.real(0, 6.28);
        e.sweep = r.real(-1.5, 1.5);
        break;
    case 4:
        e = entity_init(ENTITY_ELLIPSE, layer);
        e.p0 = Vec3{x, y, 0};
        e.p1 = Vec3{r.real(1, 4), r.real(-1, 1), 0};
        e.p2 = Vec3{-e.p1.y * 0.5, e.p1.x * 0.5, 0};
        e.start_angle = 0;
        e.sweep = r.real(1, 6.28);
        break;
    case 5: {
        e = entity_init(ENTITY_POLYLINE, layer);
        uint64_t n = (uint64_t)r.whole(2, 6);
        entity_set_vertex_count(&e, n);
        for (uint64_t k = 0; k < n; k++)
            e.vertices[k] = Vertex4{x + r.real(-4, 4), y + r.real(-4, 4), 0, r.whole(0, 2) ? 0 : r.real(-1.5, 1.5)};
        e.closed = (uint8_t)r.whole(0, 1);
        if (r.whole(0, 1)) {  // wide segments
            e.fit = (PlineFitData *)mem_calloc_checked(1, sizeof(PlineFitData));
            e.fit->records = (PlineVertexData *)mem_calloc_checked(n, sizeof(PlineVertexData));
            e.fit->record_count = n;
            for (uint64_t k = 0; k < n; k++) {
                e.fit->records[k].start_width = r.real(0, 3);
                e.fit->records[k].end_width = r.real(0, 3);
            }
        }
        break;
    }
    case 6:
        e = entity_init(ENTITY_TEXT, layer);
        e.p0 = Vec3{x, y, 0};
        e.text_height = r.real(0.3, 3);
        e.rotation = r.real(-180, 180);
        entity_set_text(&e, r.whole(0, 1) ? "Wide WWW text" : "i");
        if (!r.whole(0, 5)) {  // kept groups, some of them hiding the text
            e.preserved = preserved_new("TEXT");
            dxf_groups_push(&e.preserved->groups, 60, r.whole(0, 1) ? "1" : "0");
        }
        break;
    case 7:
    case 8: {
        e = entity_init(ENTITY_INSERT, layer);
        entity_set_name(&e, "MARK");
        e.p0 = Vec3{x, y, 0};
        e.rotation = r.real(-180, 180);
        e.side.edit()->scale_x = r.real(0.3, 3) * (r.whole(0, 3) ? 1 : -1);
        e.side.edit()->scale_y = r.real(0.3, 3);
        e.preserved = preserved_new("INSERT");
        e.dxf_handle = ++*handle;
        char owner[24];
        std::snprintf(owner, sizeof owner, "%llX", (unsigned long long)*handle);
        for (int a = 0; a < 2; a++) {
            EntityRecord att = entity_init(ENTITY_ATTRIB, layer);
            att.p0 = Vec3{x + 1, y + a, 0};
            att.text_height = 0.5;
            entity_set_text(&att, a ? "VALUE" : "TAG");
            att.preserved = preserved_new("ATTRIB");
            // A few invisible ones, and a few naming an INSERT that is not there.
            dxf_groups_push(&att.preserved->groups, 330, r.whole(0, 9) ? owner : "FFFFFF");
            if (!r.whole(0, 5))
                dxf_groups_push(&att.preserved->groups, r.whole(0, 1) ? 70 : 60, "1");
            attribs->push_back(att);
        }
        break;
    }
    case 9: {
        e = entity_init(ENTITY_HATCH, layer);
        e.hatch = (HatchData *)mem_calloc_checked(1, sizeof(HatchData));
        double w = r.real(1, 8), h = r.real(1, 8);
        EntityRecord face = entity_init(ENTITY_3DFACE, layer);
        entity_set_vertex_count(&face, 3);
        face.vertices[0] = Vertex4{x, y, 0, 0};
        face.vertices[1] = Vertex4{x + w, y, 0, 0};
        face.vertices[2] = Vertex4{x, y + h, 0, 0};
        entity_list_append(&e.hatch->display, face);
        for (int k = 1; k < 4; k++) {
            EntityRecord l = entity_init(ENTITY_LINE, layer);
            l.p0 = Vec3{x, y + k * h / 4, 0};
            l.p1 = Vec3{x + w * (1 - k / 4.0), y + k * h / 4, 0};
            entity_list_append(&e.hatch->display, l);
        }
        break;
    }
    case 10:
        e = entity_init(ENTITY_DIMENSION, layer);
        e.side.edit()->dim_kind = 0;
        e.p0 = Vec3{x, y, 0};
        e.p1 = Vec3{x + r.real(2, 10), y, 0};
        e.p2 = Vec3{x, y + r.real(-4, 4), 0};
        e.side.edit()->def_point1 = e.p0;
        e.side.edit()->def_point2 = e.p1;
        e.side.edit()->dim_direction = Vec3{1, 0, 0};
        e.normal = Vec3{0, 0, 1};
        break;
    case 11:
        e = entity_init(ENTITY_POINT, layer);
        e.p0 = Vec3{x, y, 0};
        break;
    default:
        e = entity_init(r.whole(0, 1) ? ENTITY_RAY : ENTITY_XLINE, layer);
        e.p0 = Vec3{x, y, 0};
        e.p1 = Vec3{r.real(-1, 1), r.real(-1, 1), 0};
        break;
    }
    return e;
}

void random_drawing(Drawing *d, Random &r, uint64_t count)
{
    drawing_init(d);
    layer_ensure(d, "A", 1);
    int32_t locked = layer_ensure(d, "LOCKED", 2);
    int32_t off = layer_ensure(d, "OFF", 3);
    d->layers[locked].locked = 1;
    d->layers[off].on = 0;
    add_blocks(d);
    uint64_t handle = 0x100;
    while (d->entities.count < count) {
        std::vector<EntityRecord> attribs;
        EntityRecord e = random_record(r, d, &handle, &attribs);
        if (e.type == ENTITY_RAY || e.type == ENTITY_XLINE) {
            if (r.whole(0, 20)) {  // a few only
                entity_destroy(&e);
                continue;
            }
        }
        entity_list_append(&d->entities, e);
        for (EntityRecord &a : attribs)
            entity_list_append(&d->entities, a);
    }
}

std::vector<uint8_t> selection_of(const Drawing *d)
{
    std::vector<uint8_t> s(d->entities.count);
    for (uint64_t i = 0; i < d->entities.count; i++)
        s[i] = d->entities.items[i].selected;
    return s;
}

struct Answers {
    int64_t pick;
    OsnapResult snap;
    std::vector<uint8_t> window;
};

// One pick, one snap and one window (or crossing) around a random point, as the user gives them.
Answers ask(Drawing *d, Random &r, bool crossing)
{
    double x = r.real(-5, kSide + 5), y = r.real(-5, kSide + 5);
    double tol = r.real(0.05, 2), aperture = r.real(0.1, 2);
    double w = r.real(0, 30), h = r.real(0, 30);
    Vec3 ref{r.real(0, kSide), r.real(0, kSide), 0};
    Answers a{};
    a.pick = drawing_nearest_entity_plan(d, tol, Vec3{x, y, 0});
    osnap_find(d, 0, &ref, 511, &a.snap, aperture, Vec3{x, y, 0});
    selection_window_plan(d, crossing, false, Vec3{x, y, 0}, Vec3{x + w, y - h, 0});
    a.window = selection_of(d);
    return a;
}

void expect_same(const Answers &got, const Answers &want, int query)
{
    EXPECT_EQ(got.pick, want.pick) << "pick " << query;
    EXPECT_EQ(got.snap.found, want.snap.found) << "snap " << query;
    if (got.snap.found && want.snap.found) {
        EXPECT_EQ(got.snap.kind, want.snap.kind) << "snap " << query;
        EXPECT_EQ(std::memcmp(&got.snap.point, &want.snap.point, sizeof(Vec3)), 0) << "snap " << query;
    }
    EXPECT_TRUE(got.window == want.window) << "window " << query;
}

// Ten seeds of a thousand picks, windows and snaps each: 10,000 in all, run as parallel cases.
class SpatialIndexRandom : public ::testing::TestWithParam<int> {};

TEST_P(SpatialIndexRandom, AnswersEqualTheExhaustiveWalk)
{
    IndexOn on;
    Random r(1000 + (uint64_t)GetParam());
    Drawing d;
    random_drawing(&d, r, 700);
    SpatialCandidates all{};
    ASSERT_TRUE(spatial_index_query(&d, 0, 0, kSide, kSide, 0, &all));  // the index answers, not the walk
    EXPECT_GT(all.count, 600u);
    spatial_candidates_free(&all);
    for (int q = 0; q < 1000; q++) {
        uint64_t seed = r.g();
        bool crossing = q % 2 == 0;
        Random a(seed), b(seed);
        Answers want = exhaustive([&] { return ask(&d, a, crossing); });
        Answers got = ask(&d, b, crossing);
        expect_same(got, want, q);
        if (HasFailure())
            break;
    }
    drawing_free(&d);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SpatialIndexRandom, ::testing::Range(0, 10));

// A query over the whole drawing (as a full-extents frame asks) gives, in order, every record
// whose box meets it or that has no bounded box, also after moves out of the grid and appends;
// the larger drawing has its boxes built on several threads.
TEST(SpatialIndex, WholeDrawingQueryAfterEdits)
{
    for (uint64_t size : {900u, 70000u}) {
        IndexOn on;
        Random r(31);
        Drawing d;
        random_drawing(&d, r, size);
        auto expected = [&](double x0, double y0, double x1, double y1) {
            std::vector<uint64_t> want;
            for (uint64_t i = 0; i < d.entities.count; i++) {
                Box2 b{};
                const bool bounded = spatial_entity_box(&d, &std::as_const(d.entities).items[i], &b);
                const bool finite = std::isfinite(b.xmin) && std::isfinite(b.ymin) && std::isfinite(b.xmax) && std::isfinite(b.ymax);
                if (!bounded || (b.has_point && !finite) ||
                    (b.has_point && !(b.xmin > x1 || b.xmax < x0 || b.ymin > y1 || b.ymax < y0)))
                    want.push_back(i);
            }
            return want;
        };
        const double rects[][4] = {{-1e6, -1e6, 1e6, 1e6}, {-300, -300, 300, 300}, {-400, -400, 60, 400}};
        for (int stage = 0; stage < 3; stage++) {
            if (stage == 1) {
                // Moved far out of the grid's extents: they go to the extra list.
                for (uint64_t i = 5; i < d.entities.count; i += 97) {
                    EntityRecord &e = d.entities.items[i];
                    e.p0.x += 250;
                    e.p1.x += 250;
                }
                d.change_stamp++;
            } else if (stage == 2) {
                for (int k = 0; k < 20; k++) {
                    EntityRecord e = entity_init(ENTITY_LINE, 0);
                    e.p0 = Vec3{-200.0 - k, 50, 0};
                    e.p1 = Vec3{-190.0 - k, 55, 0};
                    entity_list_append(&d.entities, e);
                }
                d.change_stamp++;
            }
            for (const auto &q : rects) {
                SpatialCandidates got{};
                ASSERT_TRUE(spatial_index_query(&d, q[0], q[1], q[2], q[3], 0, &got)) << "stage " << stage << ", size " << size;
                const std::vector<uint64_t> want = expected(q[0], q[1], q[2], q[3]);
                EXPECT_EQ(std::vector<uint64_t>(got.items, got.items + got.count), want) << "stage " << stage << ", rect " << q[2] << ", size " << size;
                spatial_candidates_free(&got);
            }
        }
        drawing_free(&d);
    }
}

// Boxes hold every stroke the walk draws and every snap point, for each kind of record.
struct BoxCheck {
    const Box2 *box;
    bool outside;
};

TEST(SpatialIndex, BoxesHoldStrokesAndSnapPoints)
{
    Random r(7);
    Drawing d;
    random_drawing(&d, r, 400);
    for (uint64_t i = 0; i < d.entities.count; i++) {
        const EntityRecord *e = &d.entities.items[i];
        Box2 box{};
        if (!spatial_entity_box(&d, e, &box))
            continue;  // unbounded records are always candidates
        BoxCheck check{&box, false};
        RenderSink sink{};
        sink.user = &check;
        sink.pixels_per_unit = 37;
        sink.include_hidden_layers = 1;
        sink.query_only = 1;
        sink.on_segment = [](int32_t, uint8_t, uint64_t, void *u, Vec3 a, Vec3 b) {
            BoxCheck *c = (BoxCheck *)u;
            for (Vec3 p : {a, b})
                if (p.x < c->box->xmin || p.x > c->box->xmax || p.y < c->box->ymin || p.y > c->box->ymax)
                    c->outside = true;
        };
        Xform identity;
        xform_identity(&identity);
        render_entity(&d, e, &sink, identity);
        // POINT markers are two pixels wide at any scale: the queries' margins hold them.
        EXPECT_TRUE(!check.outside || e->type == ENTITY_POINT) << "record " << i << " type " << e->type;
        // The insertion point and the centres of arcs are snapped to.
        bool holds = e->p0.x >= box.xmin && e->p0.x <= box.xmax && e->p0.y >= box.ymin && e->p0.y <= box.ymax;
        EXPECT_TRUE(holds || e->type == ENTITY_POLYLINE || e->type == ENTITY_HATCH)
            << "record " << i;
    }
    drawing_free(&d);
}

// A culled frame draws exactly the strokes of a full walk that fall within the view.
TEST(SpatialIndex, CulledFrameKeepsEveryVisibleStroke)
{
    IndexOn on;
    Random r(11);
    Drawing d;
    random_drawing(&d, r, 1500);
    struct Strokes {
        std::vector<double> inside;
        double box[4];
    };
    auto frame = [&](double x0, double y0, double x1, double y1) {
        Strokes s{{}, {x0, y0, x1, y1}};
        RenderSink sink{};
        sink.user = &s;
        sink.pixels_per_unit = 8;
        sink.cull = 1;
        sink.view_box_test = 1;
        sink.view_box[0] = x0;
        sink.view_box[1] = y0;
        sink.view_box[2] = x1;
        sink.view_box[3] = y1;
        sink.on_segment = [](int32_t, uint8_t, uint64_t i, void *u, Vec3 a, Vec3 b) {
            Strokes *s = (Strokes *)u;
            double lo_x = std::fmin(a.x, b.x), hi_x = std::fmax(a.x, b.x);
            double lo_y = std::fmin(a.y, b.y), hi_y = std::fmax(a.y, b.y);
            if (hi_x < s->box[0] || lo_x > s->box[2] || hi_y < s->box[1] || lo_y > s->box[3])
                return;
            s->inside.insert(s->inside.end(), {(double)i, a.x, a.y, b.x, b.y});
        };
        render_drawing(&d, &sink);
        return s.inside;
    };
    for (int k = 0; k < 40; k++) {
        double x = r.real(0, kSide), y = r.real(0, kSide), w = r.real(1, 40), h = r.real(1, 30);
        std::vector<double> want = exhaustive([&] { return frame(x, y, x + w, y + h); });
        EXPECT_TRUE(frame(x, y, x + w, y + h) == want) << "view " << k;
    }
    drawing_free(&d);
}

// Rotated views ask the index with the plan box of what they show: picks, windows, crossings
// and snaps answer as the exhaustive walk does, and culled frames draw the same strokes within
// the view, over a drawing lifted off its plane.
TEST(SpatialIndex, RotatedViewsAnswerAsTheExhaustiveWalk)
{
    IndexOn on;
    Random r(21);
    Drawing d;
    random_drawing(&d, r, 900);
    for (uint64_t i = 0; i < d.entities.count; i++) {
        EntityRecord &e = d.entities.items[i];
        double z = r.real(-25, 25);
        e.p0.z += z;
        if (e.type == ENTITY_LINE)
            e.p1.z += r.real(-25, 25);
        if (e.type == ENTITY_POLYLINE || e.type == ENTITY_ATTRIB || e.type == ENTITY_TEXT)
            e.p0.z -= z;  // kept in their plane
    }
    d.change_stamp++;
    const int32_t views[] = {1, 2, 3, view_code_encode(35, 20), view_code_encode(200, -50),
                             view_custom_intern(Vec3{0.6, 0.8, 0}, Vec3{-0.48, 0.36, 0.8})};
    for (int32_t view : views) {
        SpatialCandidates near{};  // the index answers, not the walk
        Vec3 middle = view_project(view, Vec3{kSide / 2, kSide / 2, 0});
        ASSERT_TRUE(spatial_index_query_view(&d, view, middle.x, middle.y, middle.x + 2, middle.y + 2, 0, &near));
        spatial_candidates_free(&near);
        for (int q = 0; q < 150; q++) {
            Vec3 at = view_project(view, Vec3{r.real(-5, kSide + 5), r.real(-5, kSide + 5), r.real(-25, 25)});
            double tol = r.real(0.05, 2), w = r.real(0, 30), h = r.real(0, 30);
            Vec3 ref{r.real(0, kSide), r.real(0, kSide), 0};
            bool crossing = q % 2 == 0;
            int64_t pick = drawing_nearest_entity(&d, view, tol, at);
            EXPECT_EQ(pick, exhaustive([&] { return drawing_nearest_entity(&d, view, tol, at); })) << view << " " << q;
            OsnapResult got{}, want{};
            osnap_find(&d, view, &ref, 511, &got, tol, at);
            exhaustive([&] { return osnap_find(&d, view, &ref, 511, &want, tol, at); });
            EXPECT_EQ(got.found, want.found) << view << " " << q;
            EXPECT_EQ(std::memcmp(&got.point, &want.point, sizeof(Vec3)), 0) << view << " " << q;
            Vec3 b{at.x + w, at.y - h, 0};
            selection_window(&d, crossing, false, view, at, b);
            std::vector<uint8_t> selected = selection_of(&d);
            exhaustive([&] {
                selection_window(&d, crossing, false, view, at, b);
                return 0;
            });
            EXPECT_TRUE(selected == selection_of(&d)) << view << " " << q;
            if (HasFailure())
                break;
        }
        struct Strokes {
            std::vector<double> inside;
            double box[4];
            int32_t view;
        };
        for (int k = 0; k < 10; k++) {
            Vec3 c = view_project(view, Vec3{r.real(0, kSide), r.real(0, kSide), 0});
            double w = r.real(1, 40), h = r.real(1, 30);
            auto frame = [&] {
                Strokes s{{}, {c.x, c.y, c.x + w, c.y + h}, view};
                RenderSink sink{};
                sink.user = &s;
                sink.pixels_per_unit = 8;
                sink.cull = 1;
                sink.view_box_test = 1;
                sink.view_code = view;
                for (int j = 0; j < 4; j++)
                    sink.view_box[j] = s.box[j];
                sink.on_segment = [](int32_t, uint8_t, uint64_t i, void *u, Vec3 a, Vec3 b) {
                    Strokes *s = (Strokes *)u;
                    Vec3 pa = view_project(s->view, a), pb = view_project(s->view, b);
                    if (std::fmax(pa.x, pb.x) < s->box[0] || std::fmin(pa.x, pb.x) > s->box[2] ||
                        std::fmax(pa.y, pb.y) < s->box[1] || std::fmin(pa.y, pb.y) > s->box[3])
                        return;
                    s->inside.insert(s->inside.end(), {(double)i, a.x, a.y, a.z, b.x, b.y, b.z});
                };
                render_drawing(&d, &sink);
                return s.inside;
            };
            std::vector<double> want = exhaustive(frame);
            EXPECT_FALSE(want.empty()) << view << " frame " << k;
            EXPECT_TRUE(frame() == want) << view << " frame " << k;
        }
    }
    drawing_free(&d);
}

// Moves, deletions, insertions, block and style edits, undo, redo and switching between
// drawings: the index never answers from a stale box, and one edit updates one box.
TEST(SpatialIndex, FollowsEditsUndoAndSwitches)
{
    IndexOn on;
    Random r(3);
    Drawing d, other;
    random_drawing(&d, r, 1500);
    random_drawing(&other, r, 1500);
    Random probe(99);
    auto check = [&](Drawing *dr, const char *step) {
        for (int q = 0; q < 30; q++) {
            uint64_t seed = probe.g();
            Random a(seed), b(seed);
            Answers want = exhaustive([&] { return ask(dr, a, q % 2 == 0); });
            Answers got = ask(dr, b, q % 2 == 0);
            expect_same(got, want, q);
            if (HasFailure()) {
                ADD_FAILURE() << step;
                return;
            }
        }
    };
    check(&d, "first build");

    // Move one line onto a spot of its own and pick it there; the old spot answers nothing of it.
    uint64_t line = 0;
    while (d.entities.items[line].type != ENTITY_LINE)
        line++;
    EntityRecord *e = &d.entities.items[line];
    Vec3 old_p0 = e->p0;
    uint64_t builds = spatial_index_stats().builds;
    UndoHistory history{};
    undo_record(&history, &d);
    e = &d.entities.items[line];
    e->p0 = Vec3{500, 500, 0};
    e->p1 = Vec3{501, 500, 0};
    d.change_stamp++;
    EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, Vec3{500.5, 500, 0}), (int64_t)line);
    EXPECT_EQ(spatial_index_stats().builds, builds);
    EXPECT_EQ(spatial_index_stats().box_updates, 1u);
    EXPECT_NE(drawing_nearest_entity_plan(&d, 0.01, old_p0), (int64_t)line);
    check(&d, "moved");

    ASSERT_EQ(undo_step(&history, &d), 1);
    EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, Vec3{500.5, 500, 0}), -1);
    EXPECT_EQ(spatial_index_stats().builds, builds);  // the undone copy reuses the boxes
    check(&d, "undone");
    ASSERT_EQ(redo_step(&history, &d), 1);
    EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, Vec3{500.5, 500, 0}), (int64_t)line);
    check(&d, "redone");

    // Delete the moved line from the middle of the list: later records shift down.
    entity_list_erase(&d.entities, line, 1);
    d.change_stamp++;
    EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, Vec3{500.5, 500, 0}), -1);
    check(&d, "deleted");

    // Append a circle far away.
    EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
    c.p0 = Vec3{-300, -300, 0};
    c.radius = 2;
    entity_list_append(&d.entities, c);
    d.change_stamp++;
    EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, Vec3{-298, -300, 0}), (int64_t)d.entities.count - 1);
    check(&d, "appended");

    // The block every INSERT shows grows a far line; the inserts answer there now.
    int32_t b = block_lookup(&d, "MARK");
    EntityRecord far = entity_init(ENTITY_LINE, 0);
    far.p0 = Vec3{0, 0, 0};
    far.p1 = Vec3{0, 40, 0};
    entity_list_append(&d.blocks[b].entities, far);
    d.change_stamp++;
    check(&d, "block edited");

    // A wider text style.
    d.text_styles[0].width_factor = 3;
    d.change_stamp++;
    check(&d, "style edited");

    // Switching drawings back and forth.
    check(&other, "other drawing");
    check(&d, "back");
    undo_history_clear(&history);
    drawing_free(&other);

    // A new drawing where the freed one lay, of the same length and stamp, is not answered from the old boxes.
    uint64_t count = d.entities.count, stamp = d.change_stamp;
    drawing_free(&d);
    Random again(12345);
    random_drawing(&d, again, count);
    while (d.entities.count > count) {
        entity_destroy(&d.entities.items[d.entities.count - 1]);
        d.entities.count--;
    }
    d.change_stamp = stamp;
    check(&d, "new drawing in the old place");
    drawing_free(&d);
}

// Shares every chunk once and lets go again, as an undo step that is later dropped does: the
// chunks are no longer marked written.
void freeze(Drawing *d)
{
    UndoHistory h{};
    undo_record(&h, d);
    undo_history_clear(&h);
}

// Only chunks written or replaced since the last query are digested again, through every way
// of writing records: in place, through a reference taken before a query, moves, kept
// sub-entities, copies made by undo, and the undone copy.
TEST(SpatialIndex, DigestsOnlyChunksWrittenSinceTheLastQuery)
{
    IndexOn on;
    Random r(7);
    Drawing d;
    random_drawing(&d, r, 3000);
    Random probe(5);
    auto agree = [&](const char *step, Vec3 spot, int64_t want_at_spot) {
        EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, spot), want_at_spot) << step;
        for (int q = 0; q < 40; q++) {
            Vec3 p{probe.real(-5, kSide + 5), probe.real(-5, kSide + 5), 0};
            double tol = probe.real(0.05, 2);
            Vec3 ref{probe.real(0, kSide), probe.real(0, kSide), 0};
            OsnapResult got{}, want{};
            osnap_find(&d, 0, &ref, 511, &got, tol, p);
            int64_t pick = drawing_nearest_entity_plan(&d, tol, p);
            exhaustive([&] {
                osnap_find(&d, 0, &ref, 511, &want, tol, p);
                return 0;
            });
            EXPECT_EQ(pick, exhaustive([&] { return drawing_nearest_entity_plan(&d, tol, p); })) << step << " " << q;
            EXPECT_EQ(got.found, want.found) << step << " " << q;
            EXPECT_EQ(std::memcmp(&got.point, &want.point, sizeof(Vec3)), 0) << step << " " << q;
        }
    };
    auto line_from = [&](uint64_t i) {
        while (std::as_const(d.entities).items[i].type != ENTITY_LINE)
            i++;
        return i;
    };
    freeze(&d);
    agree("first build", Vec3{-50, -50, 0}, -1);
    EXPECT_EQ(spatial_index_stats().digests, d.entities.count);

    // In place, in a chunk the index has seen unwritten.
    const uint64_t a = line_from(700);
    d.entities.items[a].layer = 0;
    d.entities.items[a].p0 = Vec3{-40, -40, 0};
    d.entities.items[a].p1 = Vec3{-39, -40, 0};
    d.change_stamp++;
    agree("moved in place", Vec3{-39.5, -40, 0}, (int64_t)a);
    EXPECT_EQ(spatial_index_stats().digests, kEntityChunkSize);

    // A reference taken before a query and written after it: the chunk stays written.
    const uint64_t b = line_from(2100);
    EntityRecord &held = d.entities.items[b];
    d.change_stamp++;
    agree("reference taken", Vec3{-30, -30, 0}, -1);
    held.layer = 0;
    held.p0 = Vec3{-30, -30.5, 0};
    held.p1 = Vec3{-30, -29.5, 0};
    d.change_stamp++;
    agree("written through the reference", Vec3{-30, -30, 0}, (int64_t)b);

    // A record taken from one chunk and put into another.
    freeze(&d);
    d.change_stamp++;
    agree("frozen", Vec3{-30, -30, 0}, (int64_t)b);
    EXPECT_EQ(spatial_index_stats().digests, 2 * kEntityChunkSize);  // the two written chunks, shared since
    EntityRecord moved = entity_list_take(&d.entities, b);
    entity_list_insert(&d.entities, 300, moved);
    d.change_stamp++;
    agree("moved between chunks", Vec3{-30, -30, 0}, 300);

    // A kept sub-entity of a hatch, changed through its record.
    freeze(&d);
    d.change_stamp++;
    agree("frozen again", Vec3{-30, -30, 0}, 300);
    uint64_t h = 1500;
    while (std::as_const(d.entities).items[h].type != ENTITY_HATCH)
        h++;
    EntityRecord &hatch = d.entities.items[h];
    hatch.layer = 0;
    hatch.hatch->display.items[1].p0 = Vec3{-20, -20, 0};
    hatch.hatch->display.items[1].p1 = Vec3{-19, -20, 0};
    d.change_stamp++;
    agree("hatch line moved", Vec3{-19.5, -20, 0}, (int64_t)h);
    EXPECT_EQ(spatial_index_stats().digests, kEntityChunkSize);

    // An undo step: the copy made for the edit, then the undone drawing.
    UndoHistory history{};
    undo_record(&history, &d);
    const uint64_t c = line_from(1200);
    Vec3 c0 = d.entities.items[c].p0;
    d.entities.items[c].layer = 0;
    d.entities.items[c].p0 = Vec3{-10, -10, 0};
    d.entities.items[c].p1 = Vec3{-9, -10, 0};
    d.change_stamp++;
    agree("moved after undo_record", Vec3{-9.5, -10, 0}, (int64_t)c);
    EXPECT_LE(spatial_index_stats().digests, 2 * kEntityChunkSize);
    ASSERT_EQ(undo_step(&history, &d), 1);
    d.change_stamp++;
    agree("undone", Vec3{-9.5, -10, 0}, -1);
    EXPECT_LE(spatial_index_stats().digests, 2 * kEntityChunkSize);
    EXPECT_EQ(std::memcmp(&d.entities.items[c].p0, &c0, sizeof c0), 0);
    ASSERT_EQ(redo_step(&history, &d), 1);
    d.change_stamp++;
    agree("redone", Vec3{-9.5, -10, 0}, (int64_t)c);
    undo_history_clear(&history);
    drawing_free(&d);
}

// A drawing just opened holds no chunk marked written: the first edit's refresh digests only the
// chunk it wrote, and the selection after it reads only what the window touched.
TEST(SpatialIndex, OpenedDrawingHasNoChunkWritten)
{
    IndexOn on;
    std::string dir = dxftest::temp_dir("settled");
    std::string path = dir + "/lines.dxf";
    std::string body;
    for (int i = 0; i < 3000; i++) {
        char line[160];
        std::snprintf(line, sizeof line, "0\nLINE\n8\n0\n10\n%d\n20\n%d\n30\n0\n11\n%d.5\n21\n%d\n31\n0\n",
                      i % 60 * 2, i / 60 * 2, i % 60 * 2, i / 60 * 2);
        body += line;
    }
    dxftest::write_file(path, dxftest::dxf_file("", "", "", body));
    Drawing d;
    drawing_init(&d);
    char msg[256] = "";
    ASSERT_TRUE(drawing_file_open_auto(path.c_str(), &d, msg, sizeof msg)) << msg;
    ASSERT_EQ(d.entities.count, 3000u);
    for (uint64_t k = 0; k < d.entities.items.chunk_count; k++)
        EXPECT_EQ(d.entities.items.chunks[k]->written, 0u) << k;
    EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, Vec3{0.25, 0, 0}), 0);
    EXPECT_EQ(spatial_index_stats().digests, 3000u);  // the first build reads everything
    d.entities.items[1000].p0 = Vec3{-5, -5, 0};
    d.change_stamp++;
    EXPECT_EQ(drawing_nearest_entity_plan(&d, 0.1, Vec3{-5, -5, 0}), 1000);
    EXPECT_EQ(spatial_index_stats().digests, kEntityChunkSize);
    drawing_free(&d);
    dxftest::remove_dir(dir);
}

// Window selection leaves unread only what cannot change: records the window did not touch in
// chunks known to hold no selected record, and every untouched record when the others keep their
// flags. A drawing whose chunks stay marked written (read through every time) answers the same
// through windows, crossings, added windows, flags set elsewhere and undo steps dropped.
TEST(SpatialIndex, WindowSelectionReadsWhatCanChange)
{
    IndexOn on;
    Random r(11), r2(11);
    Drawing d, reference;
    random_drawing(&d, r, 3000);
    random_drawing(&reference, r2, 3000);
    Random probe(17);
    for (int step = 0; step < 60; step++) {
        if (step % 5 == 0)
            freeze(&d);
        if (step % 7 == 3) {
            uint64_t j = (uint64_t)probe.whole(0, (int)d.entities.count - 1);
            d.entities.items[j].selected = 1;
            reference.entities.items[j].selected = 1;
        }
        double x = probe.real(-5, kSide), y = probe.real(-5, kSide), w = probe.real(0, 40), h = probe.real(0, 40);
        bool crossing = probe.whole(0, 1), keep = probe.whole(0, 3) == 0;
        selection_window_plan(&d, crossing, keep, Vec3{x, y, 0}, Vec3{x + w, y + h, 0});
        selection_window_plan(&reference, crossing, keep, Vec3{x, y, 0}, Vec3{x + w, y + h, 0});
        ASSERT_TRUE(selection_of(&d) == selection_of(&reference)) << "step " << step;
    }
    drawing_free(&d);
    drawing_free(&reference);
}

}  // namespace

#include "screen_support.h"
#include "view/view_render.h"

namespace {

// The screen's 2D frame asks the index for the records in view: the same canvas calls (hence
// the same pixels) as walking every record, zoomed in and panned over a random drawing.
TEST(SpatialIndex, ScreenFramesDrawTheSameCalls)
{
    IndexOn on;
    ScreenFixture f(160, 120);
    drawing_free(f.drawing());
    Random r(21);
    random_drawing(f.drawing(), r, 1500);
    f.doc()->drawing.entities.items[5].selected = 1;
    for (int k = 0; k < 12; k++) {
        f.doc()->view_scale = r.real(0.5, 12);
        f.doc()->pan_x = -r.real(0, kSide) * f.doc()->view_scale + 80;
        f.doc()->pan_y = -r.real(0, kSide) * f.doc()->view_scale + 60;
        auto frame = [&] {
            f.rec.count = 0;
            view_render(f.app);
            canvas_flush(f.app);
            return std::vector<CanvasOp>(f.rec.ops, f.rec.ops + f.rec.count);
        };
        std::vector<CanvasOp> want = exhaustive(frame);
        std::vector<CanvasOp> got = frame();
        ASSERT_EQ(got.size(), want.size()) << "view " << k;
        EXPECT_EQ(std::memcmp(got.data(), want.data(), got.size() * sizeof(CanvasOp)), 0) << "view " << k;
    }
}

}  // namespace
