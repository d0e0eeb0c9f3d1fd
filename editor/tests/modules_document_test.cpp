// Module access to drawings: transactions, entity records and services, layers and styles,
// overlays and built-in command runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/document_files.h"
#include "model/drawing.h"
#include "model/undo.h"
#include "modules/api_entity.h"
#include "modules/module_host.h"
#include "modules/value.h"
#include "modules_support.h"

namespace {

using modules_test::head;
using modules_test::host;
using modules_test::string_value;

// Drives the module API against a real Document and checks both the returned status codes and the
// state the document is left in. The fixture registers a document and supplies the usual sequence:
// begin a transaction, write to its working copy, then commit or abort. Many refused writes also
// end their transaction, which is why tests call begin again after an expected failure. RunFixture
// adds a command whose start callback launches a built-in command as a child operation; when
// module_pump has run, the child's outcome has been copied into the RunProbe that g_probe points
// to.
struct DocFixture : testing::Test {
    Document *doc = new Document;
    uint64_t id = 0;
    void SetUp() override
    {
        document_init(doc);
        id = registry_document_id(doc);
        // The API calls address the document by this id, so a test without one stops here.
        ASSERT_NE(id, 0u);
    }
    void TearDown() override
    {
        // Operations still running may refer to the document, so they are cancelled and the pump
        // run before it is freed. The loop reads r->next after the cancel and so relies on
        // operation_cancel leaving the record in the list.
        for (OperationRecord *r = g_operations; r; r = r->next)
            if (!r->finished) host().command->operation_cancel(r->id);
        module_pump();
        document_free(doc);
        delete doc;
    }
    // A refused begin is reported as a test failure but does not stop the test; tx is then
    // whatever the call left, starting from 0.
    uint64_t begin(const char *name = "test")
    {
        uint64_t tx = 0;
        EXPECT_EQ(host().transaction->transaction_begin(id, name, std::strlen(name), &tx), KV_OK);
        return tx;
    }
    static ApiEntity line(double x0, double y0, double x1, double y1)
    {
        ApiEntity e;
        // Initialise first, then set the end points: entity_record_init prepares the whole record
        // for its kind and would overwrite earlier values.
        host().entity->entity_record_init(API_ENTITY_LINE, sizeof e, &e);
        e.data.line.start[0] = x0, e.data.line.start[1] = y0;
        e.data.line.end[0] = x1, e.data.line.end[1] = y1;
        return e;
    }
    // Adds one entity and checks the status against expect, so the same helper serves refusals.
    // The returned handle is of use only when the add succeeded.
    uint64_t add(uint64_t tx, const ApiEntity &e, int32_t expect = KV_OK)
    {
        EntityRef ref{};
        EXPECT_EQ(host().entity->entity_add(tx, &e, &ref), expect);
        return ref.handle;
    }
    // Needs at least one logged message, because it indexes with log_count − 1.
    std::string last_log() const { return doc->message_log[doc->log_count - 1]; }
};

TEST_F(DocFixture, CommitIsOneUndoStepAndOneChangeEvent)
{
    uint64_t listener = 0;
    // Subscribed before the commit, so that the event it raises is queued for this listener.
    ASSERT_EQ(host().event->event_subscribe(modules_test::example_module_id(), id, 1, &listener), KV_OK);
    const uint64_t stamp = doc->drawing.change_stamp;
    uint64_t tx = begin("three lines");
    uint64_t inner = 0;
    ASSERT_EQ(host().transaction->transaction_begin(id, "inner", 5, &inner), KV_OK);
    EXPECT_EQ(inner, tx) << "a nested begin joins the open transaction";
    for (int i = 0; i < 3; ++i) add(tx, line(0, i, 10, i));
    DocumentInfo info;
    ASSERT_EQ(host().document->document_info(id, sizeof info, &info), KV_OK);
    EXPECT_EQ(info.entity_count, 3u) << "reads see the working copy";
    EXPECT_EQ(info.flags & 4, 4u);
    EXPECT_EQ(doc->drawing.entities.count, 0u);
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    EXPECT_EQ(doc->drawing.entities.count, 0u) << "the inner commit only counts down";
    // Two begins need two commits. This second one brings the count to zero and publishes all
    // three lines as a single undo step.
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    EXPECT_EQ(doc->drawing.entities.count, 3u);
    EXPECT_EQ(doc->undo.undo_count, 1);
    EXPECT_GT(doc->drawing.change_stamp, stamp);
    // The log carries the name given to the outer begin; the nested name "inner" does not replace
    // it.
    EXPECT_EQ(last_log(), "API: three lines");
    EventRecord rec;
    ASSERT_EQ(host().event->event_next(listener, sizeof rec, &rec), KV_OK);
    EXPECT_EQ(rec.kind, MODULE_EVENT_CHANGED);
    EXPECT_EQ(rec.revision, doc->drawing.change_stamp);
    // KV_PENDING means that the queue is empty, so the three adds and two commits raised just one
    // event.
    EXPECT_EQ(host().event->event_next(listener, sizeof rec, &rec), KV_PENDING);
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_E_TRANSACTION);
    host().event->event_unsubscribe(listener);
}

TEST_F(DocFixture, ChangeBesideTheTransactionEndsIt)
{
    uint64_t tx = begin();
    add(tx, line(0, 0, 1, 1));
    doc->revision++;
    doc->drawing.change_stamp = doc->revision;  // as a dialog's Apply does
    // The live drawing's stamp moved after begin, so committing would overwrite the other change.
    // The commit is refused, the working copy is dropped and the added line never reaches the
    // drawing.
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_E_BUSY);
    EXPECT_EQ(host().transaction->transaction_abort(tx), KV_E_TRANSACTION) << "the transaction is gone";
    EXPECT_EQ(doc->drawing.entities.count, 0u);
}

TEST_F(DocFixture, WritesThatChangeNothingAddNoUndoStep)
{
    uint64_t tx = begin();
    uint64_t h = add(tx, line(0, 0, 1, 1));
    ASSERT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    ASSERT_EQ(doc->undo.undo_count, 1);
    tx = begin();
    ApiEntityProps same{};
    // These two values are what a new line already has. Left at the zero from the initialiser they
    // would count as a change and add an undo step.
    same.lineweight = -1;
    same.linetype_scale = 1;
    EXPECT_EQ(host().entity->entity_set_properties(tx, id, h, &same), KV_OK);
    ApiEntity again = line(0, 0, 1, 1);
    EXPECT_EQ(host().entity->entity_replace(tx, id, h, &again), KV_OK);
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    // Still the one step from the first commit: the second commit succeeds but finds the records
    // equal.
    EXPECT_EQ(doc->undo.undo_count, 1);
}

// A change to a field the listed comparison left out (here the normal of a circle) is applied.
TEST_F(DocFixture, CommitComparesWholeRecords)
{
    uint64_t tx = begin();
    ApiEntity c;
    host().entity->entity_record_init(API_ENTITY_CIRCLE, sizeof c, &c);
    c.data.circle.radius = 5;
    uint64_t h = add(tx, c);
    ASSERT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    EntityRecord *e = &doc->drawing.entities.items[0];
    // Fixes the starting normal in the live drawing before begin takes the working copy, so the
    // only difference in the next transaction is the one made below.
    e->normal = Vec3{0, 0, 1};
    tx = begin();
    // Only the normal changes: the modified flag is set by a write, and the whole record decides.
    DocumentRegistryRecord *r = registry_find_transaction(tx);
    r->working_copy->entities.items[0].normal = Vec3{0, 1, 0};
    r->modified = 1;
    ASSERT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    // One step for adding the circle and one for the changed normal.
    EXPECT_EQ(doc->undo.undo_count, 2);
    EXPECT_EQ(doc->drawing.entities.items[0].normal.y, 1.0);
    tx = begin();
    // With normal (0,1,0) the original circle description matches the stored record again, so the
    // replace finds nothing to write and leaves modified at 0.
    c.data.circle.normal[1] = 1, c.data.circle.normal[2] = 0;
    EXPECT_EQ(host().entity->entity_replace(tx, id, h, &c), KV_OK);
    EXPECT_EQ(registry_find_transaction(tx)->modified, 0) << "the same normal again";
    host().transaction->transaction_abort(tx);
}

TEST_F(DocFixture, ConversionRefusals)
{
    // One vertex more than the limit. The two limit cases share this buffer and differ only in the
    // count they pass.
    std::vector<ApiVertex> many(1000001);
    for (size_t i = 0; i < many.size(); ++i) many[i] = ApiVertex{double(i), 0, 0, 0, 0, 0};
    // The first vertex has a bulge of 0.5 and the second lies at z = 0.5, so the polyline has both
    // an arc and vertices at different heights.
    ApiVertex off_plane[3] = {{0, 0, 0, 0.5, 0, 0}, {1, 0, 0.5, 0, 0, 0}, {1, 1, 0, 0, 0, 0}};
    struct Case {
        const char *name;
        uint32_t kind;
        // The buffers are passed as parameters because only a lambda without captures converts to
        // a plain function pointer.
        void (*fill)(ApiEntity &, std::vector<ApiVertex> &, ApiVertex *);
        int32_t status;
    };
    const Case cases[] = {
        {"closed two-vertex polyline", API_ENTITY_POLYLINE,
         [](ApiEntity &e, std::vector<ApiVertex> &m, ApiVertex *) {
             e.data.polyline.vertices = m.data();
             e.data.polyline.vertex_count = 2;
             e.data.polyline.closed = 1;
         },
         KV_E_INVALID_ARGUMENT},
        {"1,000,001 vertices", API_ENTITY_POLYLINE,
         [](ApiEntity &e, std::vector<ApiVertex> &m, ApiVertex *) {
             e.data.polyline.vertices = m.data();
             e.data.polyline.vertex_count = 1000001;
         },
         KV_E_INVALID_ARGUMENT},
        {"1,000,000 vertices", API_ENTITY_POLYLINE,
         [](ApiEntity &e, std::vector<ApiVertex> &m, ApiVertex *) {
             e.data.polyline.vertices = m.data();
             // The limit is inclusive: 1,000,000 vertices are accepted and one more is refused.
             e.data.polyline.vertex_count = 1000000;
         },
         KV_OK},
        {"bulges off the plane", API_ENTITY_POLYLINE,
         [](ApiEntity &e, std::vector<ApiVertex> &, ApiVertex *v) {
             e.data.polyline.vertices = v;
             e.data.polyline.vertex_count = 3;
         },
         KV_E_UNSUPPORTED},
        {"arc sweep -pi", API_ENTITY_ARC,
         [](ApiEntity &e, std::vector<ApiVertex> &, ApiVertex *) {
             e.data.arc.radius = 1;
             // A negative sweep is valid and stands for a clockwise arc, here a half circle.
             e.data.arc.sweep = -M_PI;
         },
         KV_OK},
        {"arc sweep 0", API_ENTITY_ARC,
         [](ApiEntity &e, std::vector<ApiVertex> &, ApiVertex *) {
             e.data.arc.radius = 1;
             e.data.arc.sweep = 0;
         },
         KV_E_INVALID_ARGUMENT},
        {"arc sweep 7", API_ENTITY_ARC,
         [](ApiEntity &e, std::vector<ApiVertex> &, ApiVertex *) {
             e.data.arc.radius = 1;
             // More than a full turn, since 2·pi is about 6.283.
             e.data.arc.sweep = 7.0;
         },
         KV_E_INVALID_ARGUMENT},
        {"zero-length line", API_ENTITY_LINE, [](ApiEntity &, std::vector<ApiVertex> &, ApiVertex *) {},
         KV_E_INVALID_ARGUMENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ApiEntity e;
        ASSERT_EQ(host().entity->entity_record_init(c.kind, sizeof e, &e), KV_OK);
        c.fill(e, many, off_plane);
        // Each case gets its own transaction, because a refused write closes the one it was made
        // in.
        uint64_t tx = begin();
        add(tx, e, c.status);
        EXPECT_EQ(host().transaction->transaction_abort(tx), c.status == KV_OK ? KV_OK : KV_E_TRANSACTION)
            << "a failing write ends its transaction";
    }
    // With the bulge gone the same three vertices are accepted, so it is the combination of a
    // bulge and differing heights that is refused, not the heights.
    off_plane[0].bulge = 0;
    ApiEntity flat;
    host().entity->entity_record_init(API_ENTITY_POLYLINE, sizeof flat, &flat);
    flat.data.polyline.vertices = off_plane;
    flat.data.polyline.vertex_count = 3;
    uint64_t tx = begin();
    add(tx, flat, KV_OK);
    host().transaction->transaction_abort(tx);
    ApiEntity e;
    EXPECT_EQ(host().entity->entity_record_init(10, sizeof e, &e), KV_E_UNSUPPORTED);
    EXPECT_EQ(host().entity->entity_record_init(1, 191, &e), KV_E_BUFFER_TOO_SMALL);
}

TEST_F(DocFixture, ReadoutsOfQuadMeshAndTurnedText)
{
    uint64_t tx = begin();
    double vs[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    // One face using all four corners of a unit square, with no hidden edges.
    ApiMeshFace quad{{0, 1, 2, 3}, 4, 0};
    ApiEntity m;
    host().entity->entity_record_init(API_ENTITY_MESH, sizeof m, &m);
    m.data.mesh.vertices = vs;
    m.data.mesh.vertex_count = 4;
    m.data.mesh.faces = &quad;
    m.data.mesh.face_count = 1;
    uint64_t mesh = add(tx, m);
    ApiEntity t;
    host().entity->entity_record_init(API_ENTITY_TEXT, sizeof t, &t);
    // Given as 370 degrees in radians; the readout below returns it reduced to one turn, 10
    // degrees.
    t.data.text.rotation = 370 * M_PI / 180;
    t.data.text.text = ApiText{"turned", 6};
    uint64_t text = add(tx, t);
    ASSERT_EQ(host().transaction->transaction_commit(tx), KV_OK);

    EntityReadout *ro = nullptr;
    ASSERT_EQ(host().entity->entity_read(id, mesh, &ro), KV_OK);
    ASSERT_EQ(ro->entity.kind, API_ENTITY_MESH);
    // The quad comes back as triangles 0-1-2 and 0-2-3. Bit i of hidden_edges hides the edge that
    // starts at corner i, so the shared diagonal is bit 2 (value 4) in the first and bit 0 (value
    // 1) in the second.
    ASSERT_EQ(ro->entity.data.mesh.face_count, 2u);
    const ApiMeshFace *f = ro->entity.data.mesh.faces;
    EXPECT_EQ(f[0].hidden_edges, 4u) << "edge 2-0 of the first triangle is the diagonal";
    EXPECT_EQ(f[1].hidden_edges, 1u) << "edge 0-1 of the second triangle is the diagonal";
    EXPECT_EQ(std::string(ro->type_name.data), "MESH");
    // The faces and names read above belong to the readout, so it is freed only after the checks
    // and before ro is reused.
    host().entity->entity_readout_free(ro);
    ASSERT_EQ(host().entity->entity_read(id, text, &ro), KV_OK);
    EXPECT_NEAR(ro->entity.data.text.rotation, 10 * M_PI / 180, 1e-12);
    EXPECT_EQ(std::string(ro->entity.data.text.text.data, ro->entity.data.text.text.length), "turned");
    EXPECT_STREQ(ro->entity.props.layer.data, "0");
    host().entity->entity_readout_free(ro);
    int exists = -1;
    // An unknown handle is an answer, not an error: the call returns KV_OK and writes 0 over the
    // initial −1.
    EXPECT_EQ(host().entity->entity_exists(id, 999999999, &exists), KV_OK);
    EXPECT_EQ(exists, 0);
}

TEST_F(DocFixture, LockedLayersExistingBlocksAndSelection)
{
    // New entities go on layer "0" by default, so locking it in the live drawing before begin
    // makes the add fail.
    doc->drawing.layers[0].locked = 1;
    uint64_t tx = begin();
    add(tx, line(0, 0, 1, 1), KV_E_LAYER_LOCKED);
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_E_TRANSACTION) << "gone with the failure";
    doc->drawing.layers[0].locked = 0;

    block_append(&doc->drawing, "DOOR", Vec3{0, 0, 0});
    EntityRecord in_block = entity_init(ENTITY_LINE, 0);
    in_block.p1 = Vec3{1, 0, 0};
    // The stored record is kept for its handle, which is read further down. No transaction commits
    // before then, so the live block list is not replaced meanwhile.
    EntityRecord *stored = entity_list_append(&doc->drawing.blocks[doc->drawing.block_count - 1].entities, in_block);
    tx = begin();
    ApiEntity item = line(0, 0, 2, 2);
    // Block names match regardless of case, so "door" collides with DOOR. This refusal leaves the
    // transaction open, unlike the invalid names below.
    EXPECT_EQ(host().entity->entity_define_block(tx, "door", 4, &item, 1), KV_E_ALREADY_EXISTS);
    add(tx, line(0, 0, 1, 1));  // the transaction stayed open
    EXPECT_EQ(host().entity->entity_define_block(tx, "*Paper_Space3", 13, &item, 1), KV_E_INVALID_ARGUMENT)
        << "layout blocks belong to the program";
    // The refused layout block name has already ended the transaction, so there is nothing left to
    // abort.
    EXPECT_EQ(host().transaction->transaction_abort(tx), KV_E_TRANSACTION);
    tx = begin();
    EXPECT_EQ(host().entity->entity_define_block(tx, "two\nlines", 9, &item, 1), KV_E_INVALID_ARGUMENT);

    // selection_set is for a running operation's own callbacks; a block entity is not selectable.
    static uint64_t block_handle;
    static int32_t selection_status;
    // Assigned separately, not in the declaration, because a static's initialiser would run only
    // once even if the test is repeated.
    block_handle = stored->handle;
    static uint64_t doc_id;
    doc_id = id;
    CommandRegistration reg;
    head(reg);
    reg.module_id = modules_test::example_module_id();
    reg.name = "DOCTEST_SELECT";
    reg.name_length = 14;
    // The callback must convert to a plain function pointer, so it captures nothing and reaches
    // its data through the statics above.
    reg.start = [](void *, uint64_t op) -> int32_t {
        EntityRef ref{doc_id, block_handle};
        EntityRefList list{&ref, 1};
        selection_status = host().selection->selection_set(op, &list);
        return KV_OK;
    };
    // Removes a registration left by an earlier run of this test; the result is ignored because
    // there may be none.
    host().command->command_unregister(reg.module_id, "DOCTEST_SELECT", 14);
    ASSERT_EQ(host().command->command_register(&reg), KV_OK);
    OperationStart req;
    head(req);
    req.module_id = reg.module_id;
    req.document_id = id;
    req.command = "DOCTEST_SELECT";
    req.command_length = 14;
    uint64_t op = 0;
    document_registry_activate(doc);
    ASSERT_EQ(host().command->operation_start(&req, &op), KV_OK);
    // The start callback has already run inside operation_start, so no pump is needed. The handle
    // exists, but only within a block, and is reported as gone.
    EXPECT_EQ(selection_status, KV_E_ENTITY_GONE);
}

// Names and texts are saved as single DXF lines: a line break in them is refused.
TEST_F(DocFixture, LineBreaksInSavedTextsAreRefused)
{
    uint64_t tx = begin();
    uint64_t h = add(tx, line(0, 0, 1, 1));
    Value items[2] = {modules_test::string_value("fine"), modules_test::string_value("two\rlines")};
    Value groups{};
    groups.kind = VALUE_ARRAY;
    groups.u.array.items = items;
    // The count decides how much of items is seen: with 1 only "fine" is checked, with 2 the
    // string holding the carriage return comes into view.
    groups.u.array.count = 1;
    EXPECT_EQ(host().entity->entity_set_xdata(tx, id, h, "MYAPP", 5, &groups), KV_OK);
    groups.u.array.count = 2;
    EXPECT_EQ(host().entity->entity_set_xdata(tx, id, h, "MYAPP", 5, &groups), KV_E_INVALID_ARGUMENT);
    // The refused xdata ended the previous transaction, so the text check needs a new one.
    tx = begin();
    ApiEntity t;
    host().entity->entity_record_init(API_ENTITY_TEXT, sizeof t, &t);
    t.data.text.text = ApiText{"a\nb", 3};
    add(tx, t, KV_E_INVALID_ARGUMENT);
}

TEST_F(DocFixture, LayerAndStyleServices)
{
    // The record keeps the name pointer it is given, so the name must outlive it; the callers pass
    // string literals.
    auto layer_record = [](const char *name) {
        LayerSpec s;
        head(s);
        s.name = ApiText{name, std::strlen(name)};
        s.colour = 3;
        s.on = 1;
        s.plotted = 1;
        return s;
    };
    uint64_t tx = begin();
    LayerSpec base = layer_record("Base");
    // The record carries the name Base, so this asks for layer "0" to be renamed.
    EXPECT_EQ(host().layer->layer_modify(tx, "0", 1, &base), KV_E_INVALID_ARGUMENT);
    EXPECT_EQ(host().transaction->transaction_abort(tx), KV_E_TRANSACTION);
    tx = begin();
    LayerSpec walls = layer_record("WALLS");
    ASSERT_EQ(host().layer->layer_add(tx, &walls), KV_OK);
    LayerSpec lower = layer_record("walls");
    // Layer names also match regardless of case.
    EXPECT_EQ(host().layer->layer_add(tx, &lower), KV_E_ALREADY_EXISTS);
    tx = begin();
    LayerSpec broken = layer_record("bad\nname");
    EXPECT_EQ(host().layer->layer_add(tx, &broken), KV_E_INVALID_ARGUMENT);
    tx = begin();
    // WALLS can be added again because the transaction that first held it was never committed.
    ASSERT_EQ(host().layer->layer_add(tx, &walls), KV_OK);
    LayerInfo info;
    // The lookup goes by document id, yet it finds the uncommitted layer: reads see the working
    // copy while a transaction is open.
    ASSERT_EQ(host().layer->layer_find(id, "walls", 5, sizeof info, &info), KV_OK);
    // The record set no linetype, and the layer reads back with this default.
    EXPECT_STREQ(info.linetype, "CONTINUOUS");
    EXPECT_EQ(info.plotted, 1u);
    LinetypeSpec lt;
    head(lt);
    lt.element_count = 2;
    lt.elements[0] = 2e12;
    lt.elements[1] = -1;
    EXPECT_EQ(host().style->linetype_set(tx, "CONTINUOUS", 10, &lt), KV_E_INVALID_ARGUMENT);
    // The refused linetype ended the transaction and took the uncommitted WALLS layer with it.
    EXPECT_EQ(host().transaction->transaction_commit(tx), KV_E_TRANSACTION);
    DimStyleInfo dim;
    // Fills the record with a known byte so that a write beyond the size passed to the call shows
    // up. Byte 320 is the first one the call must leave alone.
    std::memset(&dim, 0x7F, sizeof dim);
    ASSERT_EQ(host().style->dim_style_info_at(id, 0, 320, &dim), KV_OK);
    uint8_t *tail = reinterpret_cast<uint8_t *>(&dim) + 320;
    EXPECT_EQ(tail[0], 0x7F) << "a 320-byte record lacks only the centre mark";
    EXPECT_EQ(host().style->dim_style_info_at(id, 0, 319, &dim), KV_E_BUFFER_TOO_SMALL);
}

TEST_F(DocFixture, OverlayRefusesScreenTextOnALine)
{
    ApiEntity items[2] = {line(0, 0, 1, 1), line(1, 1, 2, 2)};
    ASSERT_EQ(host().document->document_set_overlay(id, items, 2), KV_OK);
    ASSERT_NE(document_overlay_current(doc), nullptr);
    items[1].screen_text = 1;
    EXPECT_EQ(host().document->document_set_overlay(id, items, 2), KV_E_INVALID_ARGUMENT);
    ASSERT_NE(document_overlay_current(doc), nullptr);
    EXPECT_EQ(document_overlay_current(doc)->count, 2u) << "the old overlay stays";
    // The overlay is tied to the stamp the drawing had when it was set, so moving the stamp is
    // enough to hide it.
    doc->drawing.change_stamp++;
    EXPECT_EQ(document_overlay_current(doc), nullptr) << "an edit hides it";
}

// Built-in runs through a module operation (a child of a test command).

struct RunProbe {
    std::string command;
    Value argument;
    uint32_t inputs_only = 0;
    // Stays −1 until probe_child runs, so a child that never reported cannot pass for one that
    // returned KV_OK.
    int32_t status = -1;
    uint64_t created = 0;
    // A negative value cannot be a measured distance, so −1 shows that the result held none.
    double distance = -1;
};
// Set by run() and read by both callbacks. The probe it points to must stay alive until
// module_pump returns.
RunProbe *g_probe;
uint64_t g_probe_doc;

// Starts the probe's command as a child of op. Returning KV_PENDING keeps the parent open until
// probe_child is called with the child's result; if the child cannot start, its status is returned
// at once.
int32_t probe_start(void *, uint64_t op)
{
    OperationStart req;
    head(req);
    req.module_id = modules_test::example_module_id();
    req.document_id = g_probe_doc;
    req.parent_id = op;
    req.command = g_probe->command.c_str();
    req.command_length = g_probe->command.size();
    req.inputs_only = g_probe->inputs_only;
    req.argument = g_probe->argument;
    uint64_t child = 0;
    int32_t st = host().command->operation_start(&req, &child);
    return st == KV_OK ? KV_PENDING : st;
}

// Copies the child's outcome into the probe. The result map is read before operation_release gives
// the child up, and returning KV_OK then completes the parent. A result that is not a map, or
// lacks a key, leaves the probe's defaults in place.
int32_t probe_child(void *, uint64_t, const OperationResult *child)
{
    g_probe->status = child->status;
    if (child->result.kind == VALUE_MAP)
        if (const Value *c = value_map_find(child->result.u.map.entries, child->result.u.map.count, "created"))
            g_probe->created = c->u.refs.count;
    if (child->result.kind == VALUE_MAP)
        if (const Value *c = value_map_find(child->result.u.map.entries, child->result.u.map.count, "distance"))
            g_probe->distance = c->u.real;
    host().command->operation_release(child->id);
    return KV_OK;
}

struct RunFixture : DocFixture {
    void SetUp() override
    {
        // The base fixture must run first, because it creates the document whose id is stored
        // next.
        DocFixture::SetUp();
        g_probe_doc = id;
        CommandRegistration reg;
        head(reg);
        reg.module_id = modules_test::example_module_id();
        reg.name = "DOCTEST_RUN";
        reg.name_length = 11;
        reg.start = probe_start;
        reg.child_finished = probe_child;
        // TearDown does not unregister the command, so one left by the previous test is removed
        // before it is registered again.
        host().command->command_unregister(reg.module_id, "DOCTEST_RUN", 11);
        ASSERT_EQ(host().command->command_register(&reg), KV_OK);
    }
    // Starts the test command, which launches the probe's built-in, and returns the built-in's
    // status rather than that of the test command.
    int32_t run(RunProbe &probe)
    {
        g_probe = &probe;
        OperationStart req;
        head(req);
        req.module_id = modules_test::example_module_id();
        req.document_id = id;
        req.command = "DOCTEST_RUN";
        req.command_length = 11;
        uint64_t op = 0;
        EXPECT_EQ(host().command->operation_start(&req, &op), KV_OK);
        // Lets the child finish and report; the status is read only after this.
        module_pump();
        return probe.status;
    }
};

Value point(double x, double y)
{
    Value v{};
    v.kind = VALUE_POINT;
    v.u.numbers[0] = x, v.u.numbers[1] = y;
    return v;
}

TEST_F(RunFixture, RunsOfLineOptionsAndUndo)
{
    // Two points followed by an empty value, which stands for Enter. The cases use a prefix of
    // this array by changing its count.
    Value three[3] = {point(0, 0), point(5, 5), Value{}};
    Value list{};
    list.kind = VALUE_ARRAY;
    list.u.array.items = three;
    struct Case {
        const char *name;
        const char *command;
        uint64_t inputs;
        int32_t status;
        uint64_t created;
    };
    const Case cases[] = {
        {"two points leave LINE waiting", "LINE", 2, KV_E_INVALID_ARGUMENT, 0},
        {"two points and Enter", "LINE", 3, KV_OK, 1},
        {"a dialog command", "OPTIONS", 0, KV_E_UI_UNAVAILABLE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A full copy is kept because an equal entity count would not show that a failed run left
        // every record alone.
        Drawing *before = drawing_clone(&doc->drawing);
        const int32_t undo_before = doc->undo.undo_count;
        RunProbe probe;
        probe.command = c.command;
        probe.inputs_only = 1;
        // Set before the assignment below, which copies the array's pointer and count as they are
        // then. With 2 inputs LINE still waits for more and the run fails; with 3 the Enter ends
        // it and one line is made.
        list.u.array.count = c.inputs;
        probe.argument = list;
        EXPECT_EQ(run(probe), c.status);
        EXPECT_EQ(probe.created, c.created);
        if (c.status != KV_OK) {
            EXPECT_TRUE(drawings_equal(before, &doc->drawing)) << "a failing run leaves the drawing";
            EXPECT_EQ(doc->undo.undo_count, undo_before);
        } else {
            EXPECT_EQ(doc->undo.undo_count, undo_before + 1) << "one undo step";
        }
        drawing_release(before);
    }
    document_new(doc);
    // The document has been started afresh, so both stored ids are read again before the next run
    // uses them.
    id = registry_document_id(doc);
    g_probe_doc = id;
    RunProbe undo;
    undo.command = "UNDO";
    undo.inputs_only = 1;
    undo.argument = list;
    undo.argument.u.array.count = 0;
    // A new document has no undo step to take back, which is reported as not found.
    EXPECT_EQ(run(undo), KV_E_NOT_FOUND);
}

// The result's distance is the one the command logged, in one measurement and in Multiple mode.
TEST_F(RunFixture, DistReturnsTheDistanceItLogged)
{
    struct Case {
        const char *name;
        std::vector<Value> inputs;
        double distance;
        const char *logged;
    };
    // The first case measures sqrt(36 + 64) = 10. The second adds 5 from (0,0) to (3,4) and 6 from
    // there to (3,10), giving 11, and the empty value ends it. The space after "Distance: 10"
    // keeps a longer number from matching.
    const Case cases[] = {
        {"one distance", {point(0, 0), point(6, 8)}, 10, "Distance: 10 "},
        {"multiple", {string_value("M"), point(0, 0), point(3, 4), point(3, 10), Value{}}, 11,
         "Accumulated distance: 11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, but the argument needs a pointer to modifiable values, so a copy is
        // used.
        std::vector<Value> inputs = c.inputs;
        RunProbe probe;
        probe.command = "DIST";
        probe.inputs_only = 1;
        probe.argument = Value{};
        probe.argument.kind = VALUE_ARRAY;
        probe.argument.u.array.items = inputs.data();
        probe.argument.u.array.count = inputs.size();
        EXPECT_EQ(run(probe), KV_OK);
        EXPECT_DOUBLE_EQ(probe.distance, c.distance);
        bool logged = false;
        for (int32_t i = 0; i < doc->log_count; ++i)
            logged = logged || std::string(doc->message_log[i]).find(c.logged) != std::string::npos;
        EXPECT_TRUE(logged) << c.logged;
    }
}

TEST_F(RunFixture, LockedLayerLeftOverInputsAndTransactions)
{
    // LINE is finished by the third value, so the fourth has no prompt to answer. That fails the
    // whole run, and the line already drawn is not kept.
    Value four[4] = {point(0, 0), point(5, 5), Value{}, point(1, 1)};
    Value list{};
    list.kind = VALUE_ARRAY;
    list.u.array.items = four;
    list.u.array.count = 4;
    RunProbe extra;
    extra.command = "LINE";
    extra.inputs_only = 1;
    extra.argument = list;
    EXPECT_EQ(run(extra), KV_E_INVALID_ARGUMENT) << "inputs left over";
    EXPECT_EQ(doc->drawing.entities.count, 0u);

    doc->drawing.layers[0].locked = 1;
    RunProbe locked = extra;
    // The copied probe still holds the previous status, so it is reset to show that this run
    // reported.
    locked.status = -1;
    locked.argument.u.array.count = 3;
    EXPECT_EQ(run(locked), KV_E_LAYER_LOCKED);
    doc->drawing.layers[0].locked = 0;

    // Inside an open transaction the run changes the working copy only.
    uint64_t tx = begin();
    // Reuses the three inputs that were refused on the locked layer; with the layer unlocked they
    // draw one line.
    RunProbe inside = locked;
    inside.status = -1;
    EXPECT_EQ(run(inside), KV_OK);
    EXPECT_EQ(doc->drawing.entities.count, 0u);
    EXPECT_EQ(doc->undo.undo_count, 0);
    // Only this commit publishes the line, and the run and the transaction together make one undo
    // step.
    ASSERT_EQ(host().transaction->transaction_commit(tx), KV_OK);
    EXPECT_EQ(doc->drawing.entities.count, 1u);
    EXPECT_EQ(doc->undo.undo_count, 1);
}

}  // namespace
