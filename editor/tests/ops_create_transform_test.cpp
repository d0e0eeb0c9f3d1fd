// New entities with their UCS conversion, the edit commit, and transforms of the selection.
#include <gtest/gtest.h>

#include <cmath>

#include "app/command_line.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "ops/selection_transform.h"
#include "ops_support.h"
#include "recording_sink.h"

using namespace opstest;

namespace {

// Puts the document in the middle of the named command without going through the command line, so
// a test can call the commit functions directly.
void set_command(Document *doc, const char *name)
{
    str_copy_bounded(doc->command_name, sizeof doc->command_name, name);
    doc->command_step = 1;
}

// Sets the origin and two axes; the Z direction follows as their cross product. Nothing is
// normalized here, so callers pass perpendicular unit vectors.
void set_ucs(Document *doc, Vec3 origin, Vec3 x, Vec3 y)
{
    doc->ucs_origin = origin;
    doc->ucs_x_axis = x;
    doc->ucs_y_axis = y;
}

void expect_vec(Vec3 a, Vec3 b, const char *what)
{
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
    EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

}  // namespace

// The UCS X axis points along world Y, so the local end (10,0,0) becomes (5,5,0) + 10 * (0,1,0) =
// (5,15,0). X cross Y is still (0,0,1), hence the unchanged normal.
TEST(CommandAddEntity, LineInTurnedUcsIsStoredInWorld)
{
    Doc f;
    set_command(f.doc.get(), "LINE");
    set_ucs(f.doc.get(), Vec3{5, 5, 0}, Vec3{0, 1, 0}, Vec3{-1, 0, 0});
    EntityRecord e = line(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0, false);
    entity_set_linetype(&e, "DASHED");
    const uint64_t before = f.doc->revision;
    command_add_entity(f.doc.get(), true, e);
    ASSERT_EQ(f.space()->count, 1u);
    expect_vec(f.at(0).p0, Vec3{5, 5, 0}, "start");
    expect_vec(f.at(0).p1, Vec3{5, 15, 0}, "end");
    expect_vec(f.at(0).normal, Vec3{0, 0, 1}, "normal");
    // The linetype set by the caller does not survive the commit.
    EXPECT_STREQ(f.at(0).linetype, "BYLAYER");
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    EXPECT_EQ(f.doc->revision, before + 1);
    // The drawing carries the revision of the document that last changed it, so the two must be
    // equal after a commit.
    EXPECT_EQ(f.d()->change_stamp, f.doc->revision);
    EXPECT_TRUE(document_is_modified(f.doc.get()));
}

// A circle or arc keeps its type while the UCS normal is world Z. Once the plane is tilted or
// flipped it is stored as an ellipse, whose p1 and p2 hold the axis vectors.
TEST(CommandAddEntity, CirclesAndArcsByUcs)
{
    struct Case {
        const char *name;
        Vec3 x, y;
        EntityType type;
        EntityType stored;
        double start_shift;
    };
    // For the turn of 30 degrees about Z the arc stays an arc, and its start angle is then
    // measured from world X: 0.25 + pi/6, about 0.774. The ellipses carry the turn in their axis
    // vectors, so their start stays 0.25.
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const Case cases[] = {
        {"circle, UCS turned about X", {1, 0, 0}, {0, 0, 1}, ENTITY_CIRCLE, ENTITY_ELLIPSE, 0},
        {"arc, UCS turned 30 about Z", {c30, s30, 0}, {-s30, c30, 0}, ENTITY_ARC, ENTITY_ARC, M_PI / 6},
        {"arc, UCS facing down", {1, 0, 0}, {0, -1, 0}, ENTITY_ARC, ENTITY_ELLIPSE, 0},
        {"circle, world UCS", {1, 0, 0}, {0, 1, 0}, ENTITY_CIRCLE, ENTITY_CIRCLE, 0},
    };
    for (const Case &c : cases) {
        Doc f;
        set_command(f.doc.get(), c.type == ENTITY_ARC ? "ARC" : "CIRCLE");
        set_ucs(f.doc.get(), Vec3{1, 2, 3}, c.x, c.y);
        EntityRecord e = entity_init(c.type, 0);
        e.p0 = Vec3{1, 0, 0};
        e.radius = 4;
        e.start_angle = 0.25;
        e.sweep = c.type == ENTITY_ARC ? 1.0 : 2 * M_PI;
        command_add_entity(f.doc.get(), true, e);
        const EntityRecord &s = f.at(0);
        EXPECT_EQ(s.type, c.stored) << c.name;
        // The local centre (1,0,0) is one unit along the UCS X axis from the origin, so the world
        // centre is the origin plus that axis.
        expect_vec(s.p0, vec3_add(Vec3{1, 2, 3}, c.x), c.name);
        expect_vec(s.normal, vec3_cross(c.x, c.y), c.name);
        EXPECT_NEAR(s.sweep, e.sweep, 1e-12) << c.name;
        EXPECT_NEAR(s.start_angle, 0.25 + c.start_shift, 1e-12) << c.name;
        if (c.stored == ENTITY_ELLIPSE) {
            // The axis vectors have the radius 4 as their length and follow the UCS axes, which
            // keeps the direction of the sweep when the plane faces down.
            expect_vec(s.p1, vec3_scale(4, c.x), c.name);
            expect_vec(s.p2, vec3_scale(4, c.y), c.name);
        }
    }
}

TEST(CommandAddEntity, DimensionStyleChainBaseAndOneSnapshotForTwo)
{
    Doc f;
    set_command(f.doc.get(), "DIMLINEAR");
    f.d()->dim_styles[0].text_height = 3.5;
    EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);
    dim.p1 = Vec3{10, 0, 0};
    dim.text_height = 9;
    // The snapshot is taken once by hand and both additions pass false so as not to record their
    // own. One undo step therefore removes the line and the dimension together.
    undo_record(&f.doc->undo, f.d());
    command_add_entity(f.doc.get(), false, line(Vec3{0, 0, 0}, Vec3{1, 1, 0}, 0, false));
    command_add_entity(f.doc.get(), false, dim);
    ASSERT_EQ(f.space()->count, 2u);
    // The height 9 set by the caller gives way to the 3.5 of the dimension style.
    EXPECT_EQ(f.at(1).text_height, 3.5);
    EXPECT_STREQ(f.at(1).style, f.d()->dim_styles[0].name);
    expect_vec(f.at(1).side->dim_direction, Vec3{0, 0, 0}, "zero direction stays");
    // This is the index of the dimension in the space, 1 because the line came first.
    EXPECT_EQ(f.doc->last_dimension, 1);
    EXPECT_EQ(f.doc->undo.undo_count, 1);
    ASSERT_EQ(undo_step(&f.doc->undo, f.d()), 1);
    EXPECT_EQ(f.space()->count, 0u);
}

// The attributes are not selected themselves. They are tied to the INSERT through its handle 0x2A,
// given as their owner, and so move and copy with it.
TEST(SelectionTransform, AttributesFollowTheirInsert)
{
    Doc f;
    add_block(f.d(), "TAG", {line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, false)});
    EntityRecord ins = insert("TAG", Vec3{0, 0, 0});
    keep(&ins, "INSERT", 0x2A);
    entity_list_append(f.space(), ins);
    for (int i = 0; i < 2; ++i) {
        EntityRecord a = entity_init(ENTITY_ATTRIB, 0);
        a.p0 = Vec3{double(i), 1, 0};
        keep(&a, "ATTRIB", 0x30 + i, 0x2A);
        entity_list_append(f.space(), a);
    }
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 0, 0}, 0, false));

    set_command(f.doc.get(), "MOVE");
    selection_apply_transform(f.doc.get(), false, xform_translation(Vec3{10, 0, 0}));
    EXPECT_EQ(f.at(0).p0.x, 10);
    EXPECT_EQ(f.at(1).p0.x, 10);
    // The second attribute started at x=1, so the shift of 10 takes it to 11.
    EXPECT_EQ(f.at(2).p0.x, 11);
    EXPECT_EQ(f.at(3).p0.x, 0) << "unselected, not owned";
    EXPECT_EQ(f.doc->undo.undo_count, 1);

    // COPY: the INSERT copy gets a new DXF handle and the attribute copies name it.
    f.at(0).selected = 1;
    set_command(f.doc.get(), "COPY");
    f.doc->copy_multiple = 0;
    selection_apply_transform(f.doc.get(), true, xform_translation(Vec3{0, 20, 0}));
    // Four entities plus the copied INSERT and its two attributes make 7; the copies are appended
    // in the order of their sources, at 4, 5 and 6.
    ASSERT_EQ(f.space()->count, 7u);
    const EntityRecord &copy = f.at(4);
    EXPECT_EQ(copy.type, ENTITY_INSERT);
    EXPECT_EQ(copy.selected, 1);
    // After a single copy the selection passes from the source to the copy.
    EXPECT_EQ(f.at(0).selected, 0);
    const uint64_t h = copy.dxf_handle;
    EXPECT_NE(h, 0x2Au);
    EXPECT_EQ(f.at(0).dxf_handle, 0x2Au);
    // The owner has to be rewritten to the new INSERT handle. Otherwise the copied attributes
    // would still belong to the original and move with it.
    EXPECT_EQ(owner_of(f.at(5)), h);
    EXPECT_EQ(owner_of(f.at(6)), h);
    EXPECT_EQ(owner_of(f.at(1)), 0x2Au);
    EXPECT_EQ(f.at(5).p0.y, 21);
    EXPECT_NE(f.at(5).dxf_handle, 0x30u);

    // A locked INSERT: nothing moves, and no undo step is spent.
    undo_step(&f.doc->undo, f.d());
    // The undo just made leaves one redo entry, which the refused transforms below must not
    // discard.
    ASSERT_EQ(f.doc->undo.redo_count, 1);
    drawing_clear_selection(f.d());
    f.at(0).selected = 1;
    f.d()->layers[0].locked = 1;
    // The counters are read after the undo and the layer change, so that later differences can
    // come from the transform alone.
    const int32_t undo_before = f.doc->undo.undo_count;
    const uint64_t rev = f.doc->revision;
    set_command(f.doc.get(), "MOVE");
    selection_apply_transform(f.doc.get(), false, xform_translation(Vec3{5, 5, 0}));
    EXPECT_EQ(f.at(0).p0.x, 10);
    EXPECT_EQ(f.doc->undo.undo_count, undo_before);
    EXPECT_EQ(f.doc->undo.redo_count, 1) << "a transform that moves nothing keeps the redo stack";
    EXPECT_EQ(f.doc->revision, rev);

    // A move by nothing changes nothing either.
    f.d()->layers[0].locked = 0;
    // The layer is unlocked again and the INSERT still selected, so the zero shift is now the one
    // reason for nothing to happen.
    selection_apply_transform(f.doc.get(), false, xform_translation(Vec3{0, 0, 0}));
    EXPECT_EQ(f.doc->undo.redo_count, 1);
    EXPECT_EQ(f.doc->revision, rev);
}

TEST(SelectionTransform, CopyMultipleKeepsSelectionAndSelectedAttribMovesAlone)
{
    Doc f;
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 0, 0}));
    set_command(f.doc.get(), "COPY");
    f.doc->copy_multiple = 1;
    // The selection stays on the original, so each shift is measured from it: the copies land at y
    // = 1, 2 and 3, not 1, 3 and 6. Every round records its own undo step.
    for (int i = 1; i <= 3; ++i) selection_apply_transform(f.doc.get(), true, xform_translation(Vec3{0, double(i), 0}));
    ASSERT_EQ(f.space()->count, 4u);
    EXPECT_EQ(f.doc->undo.undo_count, 3);
    EXPECT_EQ(f.at(0).selected, 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(f.at(i).selected, 0);
        EXPECT_EQ(f.at(i).p0.y, i);
    }
    // With copy_multiple set the command stays active and asks for the next point.
    EXPECT_STREQ(f.doc->command_name, "COPY");
    EXPECT_STREQ(f.doc->prompt, "Specify second point or [Undo/Exit] <Exit>:");

    EntityRecord a = entity_init(ENTITY_ATTRIB, 0);
    // No INSERT in this drawing has the owner handle 0x99, so the attribute can move through its
    // own selection alone.
    keep(&a, "ATTRIB", 0x40, 0x99);
    a.selected = 1;
    Drawing *d = f.d();
    drawing_clear_selection(d);
    entity_list_append(f.space(), a);
    // The call on the bare drawing returns the number of entities moved and needs no document,
    // command or undo.
    EXPECT_EQ(selection_transform(d, false, xform_translation(Vec3{3, 0, 0})), 1u);
    EXPECT_EQ(f.at(4).p0.x, 3);

    Xform s;
    transform_scale_about(&s, 2, Vec3{1, 1, 1});
    // Scaling by 2 about (1,1,1) gives 1 + 2 * (2 - 1) = 3 on each axis.
    const Vec3 p = xform_apply(&s, Vec3{2, 2, 2});
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(p.z, 3);
}

TEST(Clipboard, CopyBaseMovesTheCopyOnlyAndKeepsLockedEntities)
{
    Doc f;
    entity_list_append(f.space(), line(Vec3{10, 10, 0}, Vec3{20, 10, 0}));
    const int32_t locked = layer_ensure(f.d(), "LOCKED", 1);
    entity_list_append(f.space(), line(Vec3{10, 10, 0}, Vec3{10, 20, 0}, locked));
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{5, 5, 0}, 0, false));
    f.d()->layers[locked].locked = 1;
    const uint64_t rev = f.doc->revision;
    // The base point is subtracted from the copies: the first line runs from x = 10 - 10 = 0 to 20
    // - 10 = 10. The source stays where it is, which is why a locked entity may be copied.
    clipboard_copy_selection(f.doc.get(), Vec3{10, 10, 0});
    ASSERT_NE(f.doc->clipboard, nullptr);
    const EntityList &c = f.doc->clipboard->entities;
    ASSERT_EQ(c.count, 2u);
    EXPECT_EQ(c.items[0].p0.x, 0);
    EXPECT_EQ(c.items[0].p1.x, 10);
    EXPECT_EQ(c.items[1].p1.y, 10);
    // The clipboard drawing has the layer at the same index and still locked, so the layer index
    // of the copied entity stays meaningful.
    EXPECT_EQ(f.doc->clipboard->layers[locked].locked, 1);
    EXPECT_EQ(f.at(0).p0.x, 10);
    EXPECT_EQ(f.doc->revision, rev);
    // Copying to the clipboard changes no drawing data, so it costs neither a revision nor an undo
    // step.
    EXPECT_EQ(f.doc->undo.undo_count, 0);
    EXPECT_STREQ(f.doc->message_log[f.doc->log_count - 1], "2 objects copied to internal clipboard.");
}

TEST(SelectionTransform, CopyCarriesExtensionDictionaries)
{
    Doc f;
    EntityRecord e = line(Vec3{0, 0, 0}, Vec3{1, 0, 0});
    keep(&e, "LINE", 0x200);
    dxf_groups_push(&e.preserved->groups, 102, "{ACAD_XDICTIONARY");
    dxf_groups_push(&e.preserved->groups, 360, "201");
    dxf_groups_push(&e.preserved->groups, 102, "}");
    entity_list_append(f.space(), e);
    KeptRecord dict{};
    str_copy_bounded(dict.section, sizeof dict.section, "OBJECTS");
    dxf_groups_push(&dict.groups, 0, "DICTIONARY");
    dxf_groups_push(&dict.groups, 5, "201");
    dxf_groups_push(&dict.groups, 330, "200");
    drawing_append_kept(f.d(), dict);
    selection_transform(f.d(), true, xform_translation(Vec3{1, 0, 0}));
    ASSERT_EQ(f.d()->kept_count, 2u);
    const EntityRecord &copy = f.at(1);
    const uint64_t dict_copy = dxf_handle_parse(dxf_groups_find(&copy.preserved->groups, 360, "0"));
    // New handles must lie above those in use, including the handle of the kept dictionary, not
    // just those of the entities.
    EXPECT_GT(copy.dxf_handle, 0x201u);
    EXPECT_NE(dict_copy, 0x201u);
    const KeptRecord &k = f.d()->kept_records[1];
    EXPECT_EQ(kept_record_handle(&k), dict_copy);
    // The back pointer of the copied dictionary has to name the copied line instead of the
    // original 200.
    EXPECT_EQ(dxf_handle_parse(dxf_groups_find(&k.groups, 330, "0")), copy.dxf_handle);
}

// The unselected line and the selected line on the switched-off layer must not be drawn, and block
// B is empty. That leaves one segment from the first line and one text from the attribute, which
// is drawn because its INSERT is selected.
TEST(SelectionTransform, GhostDrawsSelectionAndOwnedAttributesMoved)
{
    Doc f;
    const int32_t hidden = layer_ensure(f.d(), "HIDDEN", 1);
    f.d()->layers[hidden].on = 0;
    entity_list_append(f.space(), line(Vec3{0, 0, 0}, Vec3{1, 0, 0}));
    entity_list_append(f.space(), line(Vec3{0, 5, 0}, Vec3{1, 5, 0}, 0, false));
    entity_list_append(f.space(), line(Vec3{0, 9, 0}, Vec3{1, 9, 0}, hidden));
    add_block(f.d(), "B", {});
    EntityRecord ins = insert("B", Vec3{0, 0, 0});
    keep(&ins, "INSERT", 0x70);
    entity_list_append(f.space(), ins);
    EntityRecord a = entity_init(ENTITY_ATTRIB, 0);
    entity_set_text(&a, "TAG");
    keep(&a, "ATTRIB", 0x71, 0x70);
    entity_list_append(f.space(), a);
    const uint64_t rev = f.d()->change_stamp;
    RecordingSink rec;
    selection_draw_preview(f.d(), &rec.sink, xform_translation(Vec3{0, 100, 0}));
    ASSERT_EQ(rec.segments.size(), 1u);
    EXPECT_EQ(rec.segments[0].a.y, 100);
    ASSERT_EQ(rec.texts.size(), 1u);
    EXPECT_EQ(rec.texts[0].p0.y, 100);
    // The preview passes shifted geometry to the sink; the entities and the change stamp stay as
    // they were, so it can be repeated while the cursor moves.
    EXPECT_EQ(f.at(0).p0.y, 0);
    EXPECT_EQ(f.space()->count, 5u);
    EXPECT_EQ(f.d()->change_stamp, rev);
}

TEST(CommandAddEntity, TypedLineThroughTheCommandLineInTurnedUcs)
{
    Doc f;
    set_ucs(f.doc.get(), Vec3{5, 5, 0}, Vec3{0, 1, 0}, Vec3{-1, 0, 0});
    // The empty entry ends LINE after one segment. The typed points are UCS coordinates, so the
    // result equals that of the direct commit: (5,5) to (5,15), with a single undo step.
    for (const char *line : {"LINE", "0,0,0", "10,0,0", ""}) command_line_execute(f.doc.get(), line);
    ASSERT_EQ(f.space()->count, 1u);
    expect_vec(f.at(0).p0, Vec3{5, 5, 0}, "start");
    expect_vec(f.at(0).p1, Vec3{5, 15, 0}, "end");
    EXPECT_EQ(f.doc->undo.undo_count, 1);
}
