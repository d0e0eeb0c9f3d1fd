// Hatch creation from selected boundary objects and adding a hatch to the drawing with undo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/document.h"
#include "model/drawing.h"
#include "model/undo.h"
#include "ops/hatch.h"

namespace {

// Turns selected boundary objects into a hatch entity and checks that adding one changes the
// entity list, the undo history and a revision counter together. Doc keeps those pieces apart and
// hands them to the hatch functions one by one, while MiniDocument and the editor's Document use
// the forms that take a whole document. Boundaries are found through the selected flag, so a test
// must mark its objects before it asks for a hatch. Refusals are judged by the exact message text
// as well as by the return value.
constexpr double kTwoPi = 6.283185307179586;

// The counter plays the part of a document's revision: hatch() passes its address, and after a
// successful add the tests expect both it and the drawing's change stamp to have moved from 0 to
// 1.
struct Doc {
  Drawing drawing{};
  UndoHistory undo{};
  uint64_t counter = 0;
  Vec3 origin{0, 0, 0}, x{1, 0, 0}, y{0, 1, 0};
  Doc() { drawing_init(&drawing); }
  ~Doc() {
    undo_history_clear(&undo);
    drawing_free(&drawing);
  }
  // Overwrites the entity's selected flag whatever the caller set, so the second argument alone
  // decides whether it can serve as a boundary.
  EntityRecord &add(EntityRecord e, bool selected = true) {
    e.selected = selected ? 1 : 0;
    return *entity_list_append(&drawing.entities, e);
  }
  bool from_selected(EntityRecord *out, char *msg, size_t size) {
    return hatch_from_selected(&drawing, origin, x, y, out, msg, size);
  }
  // The trailing 0 and 1 are the pattern's angle in degrees and its scale.
  bool hatch(const char *pattern, char *msg, size_t size) {
    return hatch_selected_with_pattern(&drawing, &undo, &counter, origin, x, y, pattern, msg, size, 0, 1);
  }
};

// Vertex 0 gets only its z here, so the square relies on entity_set_vertex_count leaving its x and
// y at zero. The closed flag supplies the fourth side; without it the same corners are an open
// polyline, which the first test uses as a refused case.
EntityRecord closed_square(double side, double z = 0) {
  EntityRecord e = entity_init(ENTITY_POLYLINE, 0);
  entity_set_vertex_count(&e, 4);
  e.vertices[1] = Vertex4{side, 0, z, 0};
  e.vertices[2] = Vertex4{side, side, z, 0};
  e.vertices[3] = Vertex4{0, side, z, 0};
  e.vertices[0].z = z;
  e.closed = 1;
  return e;
}

// The axis vectors are perpendicular with lengths 4 and 2, and sweep is a signed angle in radians,
// so a full turn is plus or minus kTwoPi.
EntityRecord full_ellipse(double sweep) {
  EntityRecord e = entity_init(ENTITY_ELLIPSE, 0);
  e.p1 = Vec3{4, 0, 0};
  e.p2 = Vec3{0, 2, 0};
  e.sweep = sweep;
  return e;
}

}  // namespace

// An empty message in a case means the selection must be accepted; other text must come back
// exactly, along with a refusal. The table keeps its own entities and each drawing gets clones, so
// both sides are freed separately.
TEST(HatchCreate, AcceptedAndRefusedBoundaries) {
  const char *unusable = "Select closed polylines, circles or ellipses in the current plane.";
  struct Case {
    const char *name;
    std::vector<EntityRecord> selected;
    const char *message;
  };
  EntityRecord arc = entity_init(ENTITY_ARC, 0);
  arc.radius = 1;
  arc.sweep = 1;
  auto open = [] {
    EntityRecord e = closed_square(3);
    e.closed = 0;
    return e;
  };
  EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
  circle.radius = 2;
  EntityRecord lifted = circle;
  lifted.p0.z = 1;
  auto hidden = [] {
    EntityRecord e = closed_square(2);
    // Layer 1 is the index that layer_ensure is expected to give OFF in the fresh drawing of each
    // case; the loop then switches that layer off.
    e.layer = 1;
    return e;
  };
  std::vector<Case> cases;
  cases.push_back({"closed polyline and circle", {closed_square(5), circle}, ""});
  // One unusable object refuses the whole selection: the arc spans only 1 radian, and the valid
  // square beside it does not help.
  cases.push_back({"closed polyline and arc", {closed_square(5), arc}, unusable});
  cases.push_back({"open polyline", {open()}, unusable});
  cases.push_back({"circle off the plane", {lifted}, unusable});
  cases.push_back({"polyline on a layer that is off", {hidden()}, unusable});
  // This case and the next bracket the tolerance for a full turn: a gap of 5e-9 still counts as
  // closed, a gap of 2e-8 does not.
  cases.push_back({"ellipse short of a turn by 5e-9", {full_ellipse(kTwoPi - 5e-9)}, ""});
  cases.push_back({"ellipse short of a turn by 2e-8", {full_ellipse(kTwoPi - 2e-8)}, unusable});
  cases.push_back({"clockwise full ellipse", {full_ellipse(-kTwoPi)}, ""});
  cases.push_back({"nothing selected", {}, "Select boundary objects or use Pick point."});
  for (Case &c : cases) {
    Doc doc;
    const int32_t off = layer_ensure(&doc.drawing, "OFF", 3);
    doc.drawing.layers[off].on = 0;
    doc.add(closed_square(50), false);  // not selected: never a boundary
    for (EntityRecord &e : c.selected) doc.add(entity_clone(&e));
    EntityRecord h{};
    // Starts as "x" so that an accepted case proves the message is cleared, not merely left alone.
    char msg[256] = "x";
    const bool ok = doc.from_selected(&h, msg, sizeof msg);
    EXPECT_EQ(ok, c.message[0] == '\0') << c.name;
    EXPECT_STREQ(msg, c.message) << c.name;
    if (ok) {
      EXPECT_EQ(h.type, ENTITY_HATCH) << c.name;
      // Every selected object becomes one loop. The display list is still empty because no pattern
      // has been applied at this stage.
      EXPECT_EQ(h.hatch->loop_count, c.selected.size()) << c.name;
      EXPECT_EQ(h.hatch->display.count, 0u) << c.name;
      EXPECT_EQ(h.hatch->loops[0].flag, 0) << c.name;
      entity_destroy(&h);
    }
    for (EntityRecord &e : c.selected) entity_destroy(&e);
  }
}

TEST(HatchCreate, HatchInARotatedUcs) {
  Doc doc;
  doc.origin = Vec3{10, 0, 0};
  // The plane is turned 90 degrees counter-clockwise: its x runs along world Y and its y along
  // world -X.
  doc.x = Vec3{0, 1, 0};
  doc.y = Vec3{-1, 0, 0};
  EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
  c.p0 = Vec3{10, 0, 0};
  c.radius = 40;
  doc.add(c);
  char msg[256];
  ASSERT_TRUE(doc.hatch("ANSI31", msg, sizeof msg));
  const EntityRecord &h = doc.drawing.entities.items[doc.drawing.entities.count - 1];
  EXPECT_EQ(h.hatch->x_axis.y, 1);
  EXPECT_EQ(h.hatch->y_axis.x, -1);
  EXPECT_NEAR(h.p0.x, 10, 1e-9);
  EXPECT_NEAR(h.p0.y, 0, 1e-9);
  // The pattern turns with the UCS: 45 degrees in the plane is 135 degrees in the world.
  const EntityRecord &l = h.hatch->display.items[0];
  // An absolute slope of 1 together with a negative product means a slope of -1, whichever end of
  // the segment comes first.
  EXPECT_NEAR(std::fabs((l.p1.y - l.p0.y) / (l.p1.x - l.p0.x)), 1, 1e-9);
  EXPECT_LT((l.p1.y - l.p0.y) * (l.p1.x - l.p0.x), 0);
}

TEST(HatchCreate, AddWithUndoOnTheCurrentLayer) {
  Doc doc;
  const int32_t walls = layer_ensure(&doc.drawing, "WALLS", 2);
  doc.drawing.current_layer = walls;
  doc.add(closed_square(10));
  char msg[256] = "x";
  ASSERT_TRUE(doc.hatch("ansi31", msg, sizeof msg));
  EXPECT_STREQ(msg, "");
  ASSERT_EQ(doc.drawing.entities.count, 2u);
  const EntityRecord &h = doc.drawing.entities.items[1];
  EXPECT_EQ(h.type, ENTITY_HATCH);
  EXPECT_EQ(h.layer, walls);
  EXPECT_EQ(h.selected, 0);
  // The pattern was asked for in lower case, but the hatch stores the table's spelling.
  EXPECT_STREQ(h.hatch->name, "ANSI31");
  EXPECT_GT(h.hatch->display.count, 0u);
  EXPECT_EQ(doc.counter, 1u);
  EXPECT_EQ(doc.drawing.change_stamp, 1u);
  ASSERT_EQ(doc.undo.undo_count, 1);
  // The snapshot holds the state before the add: the square alone.
  EXPECT_EQ(doc.undo.undo_snapshots[0]->entities.count, 1u);

  // A locked current layer adds nothing and records no undo step.
  doc.drawing.layers[walls].locked = 1;
  EXPECT_FALSE(doc.hatch("ANSI31", msg, sizeof msg));
  EXPECT_STREQ(msg, "Current layer must be visible and unlocked.");
  EXPECT_EQ(doc.drawing.entities.count, 2u);
  EXPECT_EQ(doc.undo.undo_count, 1);
  doc.drawing.layers[walls].locked = 0;
  doc.drawing.layers[walls].on = 0;
  EXPECT_FALSE(doc.hatch("ANSI31", msg, sizeof msg));
  EXPECT_STREQ(msg, "Current layer must be visible and unlocked.");

  // Unknown pattern: the message of the pattern step, nothing added.
  doc.drawing.layers[walls].on = 1;
  EXPECT_FALSE(doc.hatch("NOPE", msg, sizeof msg));
  EXPECT_STREQ(msg, "Choose a pattern, finite angle and positive scale.");
  EXPECT_EQ(doc.drawing.entities.count, 2u);

  EntityRecord line = entity_init(ENTITY_LINE, 0);
  EXPECT_FALSE(hatch_add_to_drawing(&doc.drawing, &doc.undo, &doc.counter, &line, msg, sizeof msg));
  EXPECT_STREQ(msg, "Invalid hatch.");
  // Still 1 after four refusals: locked layer, layer off, unknown pattern and wrong entity type.
  EXPECT_EQ(doc.undo.undo_count, 1);
}

namespace {

// The parts of a Document that the document forms read.
struct MiniDocument {
  Drawing drawing{};
  UndoHistory undo{};
  // Starting at 7 shows that the change stamp follows the document's revision (8, then 9) and is
  // not counted from zero.
  uint64_t revision = 7;
  Vec3 ucs_origin{0, 0, 0}, ucs_x_axis{0, 1, 0}, ucs_y_axis{-1, 0, 0};
  MiniDocument() { drawing_init(&drawing); }
  ~MiniDocument() {
    undo_history_clear(&undo);
    drawing_free(&drawing);
  }
};

}  // namespace

TEST(HatchCreate, DocumentForms) {
  MiniDocument doc;
  EntityRecord h = hatch_new(&doc);
  EXPECT_EQ(h.hatch->x_axis.y, 1);  // the rotated UCS is stored
  EXPECT_EQ(h.hatch->y_axis.x, -1);
  EXPECT_EQ(h.hatch->scale, 1);
  EXPECT_EQ(h.hatch->pattern_type, 1);
  EXPECT_EQ(h.hatch->name[0], '\0');
  entity_destroy(&h);

  EntityRecord sq = closed_square(10);
  // The square stays selected, so the later hatch_from_selection call finds the same boundary
  // again.
  sq.selected = 1;
  entity_list_append(&doc.drawing.entities, sq);
  char msg[256];
  // The dialog's way: a made hatch, a copy with the pattern, then hatch_add.
  EntityRecord made{};
  ASSERT_TRUE(hatch_from_boundaries(&doc, &made, msg, sizeof msg));
  EntityRecord copy = entity_clone(&made);
  ASSERT_TRUE(hatch_set_pattern(&copy, "NET", msg, sizeof msg, 0, 1));
  ASSERT_TRUE(hatch_add(&doc, &copy, msg, sizeof msg));
  // The drawing must hold its own data by now, because the pattern name of the added hatch is read
  // after this copy is destroyed.
  entity_destroy(&copy);
  entity_destroy(&made);
  EXPECT_EQ(doc.revision, 8u);
  EXPECT_EQ(doc.drawing.change_stamp, 8u);
  ASSERT_TRUE(hatch_from_selection(&doc, "ANSI37", msg, sizeof msg, 15, 2));
  EXPECT_EQ(doc.revision, 9u);
  EXPECT_EQ(doc.undo.undo_count, 2);
  ASSERT_EQ(doc.drawing.entities.count, 3u);
  EXPECT_STREQ(doc.drawing.entities.items[1].hatch->name, "NET");
  EXPECT_EQ(doc.drawing.entities.items[2].hatch->angle, 15);
  // One undo step takes the last hatch away again.
  ASSERT_TRUE(undo_step(&doc.undo, &doc.drawing));
  EXPECT_EQ(doc.drawing.entities.count, 2u);
}

TEST(HatchCreate, OnTheEditorsDocument) {
  Document *doc = static_cast<Document *>(mem_calloc_checked(1, sizeof(Document)));
  document_init(doc);
  const uint64_t revision = doc->revision;
  EntityRecord c = entity_init(ENTITY_CIRCLE, 0);
  c.radius = 20;
  c.selected = 1;
  entity_list_append(&doc->drawing.entities, c);
  char msg[256];
  ASSERT_TRUE(hatch_from_selection(doc, "ANSI31", msg, sizeof msg, 0, 1)) << msg;
  EXPECT_EQ(doc->drawing.entities.count, 2u);
  // Compared with the value read after document_init, so the test does not depend on where
  // revisions start.
  EXPECT_EQ(doc->revision, revision + 1);
  EXPECT_EQ(doc->drawing.change_stamp, doc->revision);
  EXPECT_EQ(doc->undo.undo_count, 1);
  EntityRecord h = hatch_new(doc);
  EXPECT_EQ(h.hatch->x_axis.x, 1);
  entity_destroy(&h);
  // Two steps in this order: document_free releases what the document holds, then std::free
  // returns the block itself.
  document_free(doc);
  std::free(doc);
}
