// The DXF document builder and the block-record template: model space for files without one,
// entities from owner handles, BLOCK templates, reference templates and chains, orphans and
// their owners, and entities built without a document.
#include <gtest/gtest.h>

#include "builder_support.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "entities/block.h"
#include "entities/line.h"
#include "entities/unknown_entity.h"
#include "io/dxf_document_builder.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/table_entry_templates.h"

using namespace builder_test;
using entities::Line;
using LineTemplate = CadEntityTemplateT<Line>;

namespace {

// Runs the real DXF build and keeps its messages. The configuration goes in through the
// constructor, so a case has to fill it in before creating the builder.
class RecordingDxfBuilder : public DxfDocumentBuilder {
public:
    explicit RecordingDxfBuilder(document::CadDocument &doc, dxf::DxfReaderConfiguration config = {})
        : DxfDocumentBuilder(document::ACadVersion::AC1015, doc, config)
    {
        OnNotification.Add([this](const void *, const NotificationEventArgs &n) { messages.push_back(n.Message()); });
    }
    bool Has(const std::string &m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }
    // Sets the handle before filing, since filing looks at it, and returns the template with its
    // own type so that callers can go on filling it in.
    template <class T> std::shared_ptr<T> add(std::shared_ptr<T> tmpl, uint64_t handle)
    {
        tmpl->CadObject->SetHandle(handle);
        AddTemplate(tmpl);
        return tmpl;
    }
    std::vector<std::string> messages;
};

// Keeps the order of the entities, which is what most callers compare; sorting here would hide a
// wrong joining order.
std::vector<uint64_t> handlesOf(const document::BlockRecord &record)
{
    std::vector<uint64_t> out;
    for (const auto &e : record.Entities().Elements()) out.push_back(e->Handle());
    return out;
}

// An empty owner means that none was given, which the build treats differently from a handle that
// leads nowhere.
std::shared_ptr<LineTemplate> lineOwnedBy(std::optional<uint64_t> owner)
{
    auto t = std::make_shared<LineTemplate>();
    t->OwnerHandle = owner;
    return t;
}

} // namespace

// As in R12 files: no BLOCK_RECORD table and no model-space record.
TEST(DxfDocumentBuilder, CreatesModelSpaceForOwnerlessEntities)
{
    auto doc = doc_test::NewDocument(0x1000);
    RecordingDxfBuilder b(*doc);
    std::vector<std::shared_ptr<LineTemplate>> lines;
    // The last line has no handle, so the build must number it before it can be found in the
    // document.
    for (uint64_t h : {0x10, 0x11, 0}) {
        auto t = b.add(std::make_shared<LineTemplate>(), h);
        // The list takes plain pointers, so the templates have to stay alive until the build is
        // over.
        b.ModelSpaceEntities.push_back(t.get());
        lines.push_back(t);
    }
    b.BuildDocument();
    ASSERT_NE(b.ModelSpaceTemplate, nullptr);
    auto records = doc->GetTable<document::BlockRecordsTable>(document::DocumentTable::BlockRecords);
    std::shared_ptr<document::BlockRecord> model;
    ASSERT_TRUE(records->TryGetValue("*Model_Space", model));
    // The template left in the builder and the entry in the document's table refer to one record,
    // not to two with the same name.
    EXPECT_EQ(model, b.ModelSpaceTemplate->Typed());
    EXPECT_NE(model->Handle(), 0u);
    // The third handle is read after the build because it is assigned there; the order is the one
    // in which the templates were filed.
    EXPECT_EQ(handlesOf(*model), (std::vector<uint64_t>{0x10, 0x11, lines[2]->CadObject->Handle()}));
    EXPECT_NE(lines[2]->CadObject->Handle(), 0u);
    for (const auto &t : lines) EXPECT_EQ(t->CadObject->Owner(), model.get());
    EXPECT_EQ(doc->GetCadObject(0x10), lines[0]->CadObject);
}

// Templates filed for model space join in order under the handles they end with, after the
// record's own handles; those of one stored layer name share the table's record.
TEST(DxfDocumentBuilder, ModelSpaceTemplatesJoinInOrder)
{
    auto doc = doc_test::NewDocument(0x1000);
    RecordingDxfBuilder b(*doc);
    auto walls = std::make_shared<document::Layer>("Walls");
    b.Layers->Add(walls);
    // Model space exists beforehand, so the build has to use this record; the pointer comparison
    // near the end catches a second one being created.
    auto record = document::BlockRecord::ModelSpace();
    b.BlockRecords->Add(record);
    // 0x30 stays the highest handle filed in this case, so the first number given to an object
    // without one is 0x31.
    b.ModelSpaceTemplate = b.add(std::make_shared<CadBlockRecordTemplate>(record), 0x30);
    b.add(lineOwnedBy(0x30), 0x10);
    // This line joins by handle and not through ModelSpaceEntities, and is therefore expected
    // ahead of those filed in the loop.
    b.ModelSpaceTemplate->OwnedObjectsHandlers().Add(0x10);
    std::vector<std::shared_ptr<LineTemplate>> filed;
    // The second Walls is the first one's stored name; 0x11 again is a repeated handle.
    for (uint64_t h : {0x11, 0x12, 0, 0x11, 0x13}) {
        auto t = std::make_shared<LineTemplate>();
        // The second template copies the name held by the first, the third asks for a layer that
        // does not exist, and the rest spell out "Walls" again.
        if (filed.size() == 1) t->LayerName = filed[0]->LayerName;
        else t->LayerName = filed.size() == 2 ? "Missing" : "Walls";
        b.add(t, h);
        b.ModelSpaceEntities.push_back(t.get());
        filed.push_back(t);
    }
    b.BuildDocument();

    std::shared_ptr<document::BlockRecord> model;
    ASSERT_TRUE(doc->GetTable<document::BlockRecordsTable>(document::DocumentTable::BlockRecords)
                    ->TryGetValue("*Model_Space", model));
    // Built after BuildDocument because two of the filed templates get their final handles during
    // it.
    std::vector<uint64_t> expected{0x10};
    for (const auto &t : filed) expected.push_back(t->CadObject->Handle());
    EXPECT_EQ(handlesOf(*model), expected);
    // The handles of the line filed with 0 and of the one repeating 0x11, given in filing order.
    // The positions are one higher than in filed because 0x10 comes first.
    EXPECT_EQ(expected[3], 0x31u);
    EXPECT_EQ(expected[4], 0x32u);
    for (size_t i : {0, 1, 3, 4}) EXPECT_EQ(filed[i]->Typed()->GetLayer(), walls);
    // A layer name without a record creates the layer and adds it to the table, so the entity is
    // not left without one.
    EXPECT_EQ(filed[2]->Typed()->GetLayer()->Name(), "Missing");
    EXPECT_TRUE(b.Layers->Contains("Missing"));
    EXPECT_TRUE(b.Has("Repeated handle found 17."));
    EXPECT_EQ(model, record);
    // The build empties the list, so no plain pointers to templates remain in it.
    EXPECT_TRUE(b.ModelSpaceEntities.empty());
}

// Tries each outcome for an entity left without a place: a block record that can own it, an owner
// that does not exist, a layer, a dictionary, and no owner at all.
TEST(DxfDocumentBuilder, OrphansAndTheirOwners)
{
    auto doc = doc_test::NewDocument(0x1000);
    RecordingDxfBuilder b(*doc);
    auto record = std::make_shared<document::BlockRecord>("B");
    auto recordTemplate = b.add(std::make_shared<CadBlockRecordTemplate>(record), 0x20);
    b.BlockRecords->Add(record);
    b.add(std::make_shared<CadLayerTemplate>(std::make_shared<document::Layer>("L")), 0x21);
    b.add(std::make_shared<CadDictionaryTemplate>(), 0x22);

    auto inBlock = b.add(lineOwnedBy(0x20), 0x10);
    // This line is listed by its record and is also among the orphans; it has to end up in the
    // record and must not be moved to model space.
    recordTemplate->OwnedObjectsHandlers().Add(0x10);
    auto lost = b.add(lineOwnedBy(0x99), 0x11);
    auto onLayer = b.add(lineOwnedBy(0x21), 0x12);
    auto inDictionary = b.add(lineOwnedBy(0x22), 0x13);
    auto noOwner = b.add(lineOwnedBy(std::nullopt), 0x14);
    for (const auto &t : {inBlock, lost, onLayer, inDictionary, noOwner}) b.OrphanTemplates.push_back(t);
    b.BuildDocument();

    // An entity whose owner is missing or cannot own it stays in model space, and says so.
    EXPECT_EQ(inBlock->CadObject->Owner(), record.get());
    EXPECT_TRUE(b.Has("Owner 153 not found for LINE with handle 17; the entity was kept in model space."));
    EXPECT_TRUE(b.Has("Owner 33 not found for LINE with handle 18; the entity was kept in model space."));
    for (const auto &t : {lost, onLayer}) EXPECT_EQ(t->CadObject->Owner(), b.ModelSpaceTemplate->Typed().get());
    // A dictionary as owner, or no owner, leaves the entity unowned: it is neither moved to model
    // space nor reported.
    for (const auto &t : {inDictionary, noOwner}) EXPECT_EQ(t->CadObject->Owner(), nullptr);
    int ownerMessages = 0;
    // rfind with position 0 is a prefix test, and each match adds one. The total of 2 shows that
    // the other three orphans raised no such message.
    for (const auto &m : b.messages) ownerMessages += m.rfind("Owner ", 0) == 0;
    EXPECT_EQ(ownerMessages, 2);
}

// BuildEntities is the way to get entities without filling a document: they come back in filing
// order, detached from it.
TEST(DxfDocumentBuilder, BuildEntitiesGivesFreeEntitiesWithoutHandles)
{
    auto doc = doc_test::NewDocument(0x1000);
    RecordingDxfBuilder b(*doc);
    std::vector<std::shared_ptr<LineTemplate>> lines;
    for (uint64_t h : {0x10, 0}) {
        auto t = b.add(std::make_shared<LineTemplate>(), h);
        t->LayerName = "0";
        lines.push_back(t);
    }
    auto entities = b.BuildEntities();
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entities[0], lines[0]->CadObject);
    EXPECT_EQ(entities[1], lines[1]->CadObject);
    for (const auto &e : entities) {
        // Holds for both lines, so the handle 0x10 that one was filed with is cleared as well.
        EXPECT_EQ(e->Handle(), 0u);
        EXPECT_EQ(e->GetLayer()->Name(), "0");
        EXPECT_EQ(e->Document(), nullptr);
    }
    // The layers have the same name but are separate objects, so changing the layer of one free
    // entity does not affect the other.
    EXPECT_NE(entities[0]->GetLayer(), entities[1]->GetLayer());
    EXPECT_EQ(doc->ObjectCount(), 0u);
}

// Compares the two ways a record finds its entities: from lists of handles and templates, and by
// walking from a first to a last handle.
TEST(BlockRecordTemplate, EntitiesFromHandlesBlockEntityReferencesAndChains)
{
    Fixture f;
    std::map<uint64_t, std::shared_ptr<LineTemplate>> t;
    for (uint64_t h : {0x10, 0x11, 0x12, 0x13, 0x14, 0x15}) t[h] = f.builder.add(std::make_shared<LineTemplate>(), h);
    // An unknown entity is dropped or kept according to keepUnknownEntities, so the same object is
    // missing from the first result and present in the second.
    auto unknown = std::make_shared<CadEntityTemplate>(std::make_shared<entities::UnknownEntity>(nullptr));
    f.builder.add(unknown, 0x16);

    // Owner handles, the BLOCK template's handles after them, then the reference templates.
    auto block = f.builder.add(std::make_shared<CadBlockRecordTemplate>(std::make_shared<document::BlockRecord>("A")), 0x30);
    auto blockEntity = std::make_shared<CadBlockRecordTemplate>(std::make_shared<document::BlockRecord>("BLOCK"));
    block->BlockEntityTemplate = blockEntity;
    // 0x99 has no template and is skipped without a message, as the empty message list at the end
    // confirms.
    for (uint64_t h : {0x11, 0x16, 0x99}) block->OwnedObjectsHandlers().Add(h);
    blockEntity->OwnedObjectsHandlers().Add(0x10);
    // 0x11 is listed by both templates but joins once, at its first place, which gives 0x11, 0x10
    // and then 0x12 from the reference templates.
    blockEntity->OwnedObjectsHandlers().Add(0x11);
    block->ReferenceTemplates.push_back(t[0x12]);
    block->Build(f.builder);
    EXPECT_EQ(handlesOf(*block->Typed()), (std::vector<uint64_t>{0x11, 0x10, 0x12}));

    // A chain from the first to the last entity; the owner handles are not used then.
    f.builder.keepUnknownEntities = true;
    auto chained = f.builder.add(std::make_shared<CadBlockRecordTemplate>(std::make_shared<document::BlockRecord>("C")), 0x31);
    chained->FirstEntityHandle = 0x13;
    // No links between the entities are set here; the walk goes through the handles 0x13, 0x14,
    // 0x15 and 0x16, with the last one included.
    chained->LastEntityHandle = 0x16;
    chained->OwnedObjectsHandlers().Add(0x15);
    chained->Build(f.builder);
    EXPECT_EQ(handlesOf(*chained->Typed()), (std::vector<uint64_t>{0x13, 0x14, 0x15, 0x16}));
    EXPECT_TRUE(f.builder.messages.empty());
}

// Members that name their layer and line type by handles alone, as DWG records do, some of
// them alike: joining binds what each template's own build would, answers kept for one set of
// handles never go to another, and a member whose layer is missing is left to its own build.
TEST(BlockRecordTemplate, MembersNamedByHandlesBindAsTheirOwnBuildWould)
{
    // An empty optional means that the value was not read, which differs from a handle that was
    // read as 0; the cases below contain both.
    struct Case {
        std::optional<uint64_t> layer, lineType;
        std::optional<uint8_t> flags;
    };
    // The first two are alike, and the ninth repeats the third after others came between. The
    // fifth names a layer that does not exist, and the last two differ in their layer handle and
    // flags.
    const Case cases[] = {
        {0x30, 0x40, 3}, {0x30, 0x40, 3},          {0x30, std::nullopt, 0}, {0x31, std::nullopt, 1},
        {0x99, std::nullopt, 0}, {0x30, std::nullopt, 2}, {std::nullopt, 0x40, 3}, {0x31, 0x40, std::nullopt},
        {0x30, std::nullopt, 0}, {0, std::nullopt, 1},
    };
    struct Made {
        // The fixture lives on the heap so that its address, and with it that of its builder,
        // stays the same when a Made is returned or moved.
        std::unique_ptr<Fixture> f = std::make_unique<Fixture>();
        std::vector<std::shared_ptr<LineTemplate>> members;
    };
    // A drawing with its tables' records registered by handle; its members come from cases.
    auto make = [&] {
        Made m;
        Fixture &f = *m.f;
        // These three are in the table by name and have no handle; Center alone is filed under a
        // handle, 0x40.
        for (const char *name : {"ByLayer", "ByBlock", "Continuous"})
            f.builder.LineTypesTable->Add(std::make_shared<document::LineType>(name));
        auto center = std::make_shared<document::LineType>("Center");
        f.builder.add(std::make_shared<CadTableEntryTemplate<document::LineType>>(center), 0x40);
        f.builder.LineTypesTable->Add(center);
        f.builder.Layers->Add(std::make_shared<document::Layer>("0"));
        // The loop counts up from here, so "walls" is 0x30 and "doors" is 0x31, the layer handles
        // used in the cases.
        uint64_t h = 0x30;
        for (const char *name : {"walls", "doors"}) {
            auto layer = std::make_shared<document::Layer>(name);
            f.builder.add(std::make_shared<CadTableEntryTemplate<document::Layer>>(layer), h++);
            f.builder.Layers->Add(layer);
        }
        // Members are numbered from 0x100, clear of the handles of the table records and of the
        // block at 0x20.
        h = 0x100;
        for (const Case &c : cases) {
            auto t = f.builder.add(std::make_shared<LineTemplate>(), h++);
            t->LayerHandle = c.layer;
            t->LineTypeHandle = c.lineType;
            t->LtypeFlags = c.flags;
            m.members.push_back(t);
        }
        return m;
    };
    // Puts layer and line type in one text, so that a wrong binding of either shows up in the
    // comparison.
    auto names = [](const LineTemplate &t) {
        return t.Typed()->GetLayer()->Name() + "/" + t.Typed()->GetLineType()->Name();
    };

    // The reference result: each template resolves its own handles with no block involved, so
    // nothing can carry over from joining.
    Made alone = make();
    for (const auto &t : alone.members) t->Build(alone.f->builder);

    // A second drawing is needed because a template builds once; those of the first have already
    // been used.
    Made joined = make();
    Fixture &f = *joined.f;
    auto record = std::make_shared<document::BlockRecord>("A");
    f.doc->BlockRecords()->Add(record);
    auto block = f.builder.add(std::make_shared<CadBlockRecordTemplate>(record), 0x20);
    for (const auto &t : joined.members) block->OwnedObjectsHandlers().Add(t->CadObject->Handle());
    block->Build(f.builder);
    ASSERT_EQ(record->Entities().Count(), std::size(cases));
    // Index 4 is the member with the missing layer 0x99. It joins the block but stays unresolved,
    // while the other nine are already bound at this point.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(joined.members[i]->LayerAndLineTypeResolved(), i != 4) << i;
    // The members' own builds follow the joining, as in a full build. They must settle the open
    // case and leave the bound ones as they are.
    for (const auto &t : joined.members) t->Build(f.builder);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(names(*joined.members[i]), names(*alone.members[i])) << i;
    // With flags 0 and no line type handle the member ends as ByLayer; this pins one result by
    // name, apart from the comparison of the two ways.
    EXPECT_EQ(names(*joined.members[2]), "walls/ByLayer");
    // Equal lists show that the missing layer is reported the same way on both paths and that
    // joining adds no messages.
    EXPECT_EQ(f.builder.messages, alone.f->builder.messages);
}

TEST(BlockRecordTemplate, SpaceRecordNamesAreRepaired)
{
    Fixture f;
    // The header names the space records by handle, so 0x40 has to be model space and 0x41 paper
    // space whatever their records are called.
    std::unordered_map<std::string, std::optional<uint64_t>> header = {{"MODEL_SPACE", 0x40}, {"PAPER_SPACE", 0x41}};
    auto caseOnly = f.builder.add(std::make_shared<CadBlockRecordTemplate>(std::make_shared<document::BlockRecord>("*MODEL_SPACE")), 0x40);
    auto wrong = f.builder.add(std::make_shared<CadBlockRecordTemplate>(std::make_shared<document::BlockRecord>("Sheet")), 0x41);
    auto other = f.builder.add(std::make_shared<CadBlockRecordTemplate>(std::make_shared<document::BlockRecord>("Door")), 0x42);
    for (const auto &t : {caseOnly, wrong, other}) t->SetBlockToRecord(f.builder, header);
    // A name that differs in case alone counts as correct and keeps its spelling, without a
    // message.
    EXPECT_EQ(caseOnly->Typed()->Name(), "*MODEL_SPACE");
    EXPECT_EQ(wrong->Typed()->Name(), "*Paper_Space");
    // 0x42 is not in the header, so an ordinary block keeps its name.
    EXPECT_EQ(other->Typed()->Name(), "Door");
    EXPECT_EQ(f.builder.messages, std::vector<std::string>{"Invalid name for Sheet changed to *Paper_Space"});
}

TEST(DxfDocumentBuilder, CreateDefaultsAddsTheEntriesOfANewDrawing)
{
    // Running both settings separates what the option adds, the Standard style and paper space,
    // from model space, which exists either way.
    for (bool defaults : {false, true}) {
        auto doc = doc_test::NewDocument(0x1000);
        dxf::DxfReaderConfiguration config;
        config.CreateDefaults = defaults;
        RecordingDxfBuilder b(*doc, config);
        b.BuildDocument();
        auto styles = doc->GetTable<document::TextStylesTable>(document::DocumentTable::TextStyles);
        // The table itself has to exist even without defaults; the option decides about its
        // entries.
        ASSERT_NE(styles, nullptr);
        EXPECT_EQ(styles->Contains("Standard"), defaults);
        auto records = doc->GetTable<document::BlockRecordsTable>(document::DocumentTable::BlockRecords);
        EXPECT_TRUE(records->Contains("*Model_Space"));
        EXPECT_EQ(records->Contains("*Paper_Space"), defaults);
    }
}

// DWG: the BLOCK and ENDBLK read as entities replace the record's own, keeping the record's
// block settings; a provisional owner names the record.
TEST(BlockRecordTemplate, BlockAndEndBlockJoinTheRecord)
{
    Fixture f;
    auto record = std::make_shared<document::BlockRecord>("A");
    // Set on the block entity that the record starts with; they must be carried over when the read
    // entity takes its place.
    record->BlockEntity()->SetBasePoint({1, 2, 3});
    record->BlockEntity()->SetComments(std::string("note"));
    auto t = f.builder.add(std::make_shared<CadBlockRecordTemplate>(record), 0x40);
    // Stands in for the provisional owner. The block gets a plain pointer to it, so it has to live
    // at least until the block is given to the real record.
    auto named = std::make_shared<document::BlockRecord>("Door");
    auto block = std::make_shared<entities::Block>(named.get());
    block->SetHandle(0x50);
    f.builder.add(std::make_shared<CadEntityTemplate>(block), 0x50);
    auto end = f.builder.add(std::make_shared<CadEntityTemplateT<entities::BlockEnd>>(), 0x51);
    t->BeginBlockHandle = 0x50;
    t->EndBlockHandle = 0x51;
    // The header map is empty, so no space name is repaired here and the change from "A" to "Door"
    // comes from the block's provisional owner.
    t->SetBlockToRecord(f.builder, {});
    EXPECT_EQ(record->Name(), "Door");
    EXPECT_EQ(record->BlockEntity(), block);
    // The owner moves from the provisional record to the real one; a stale pointer would be left
    // dangling once "named" is gone.
    EXPECT_EQ(block->Owner(), record.get());
    EXPECT_EQ(block->BasePoint(), (math::XYZ{1, 2, 3}));
    EXPECT_EQ(block->Comments(), "note");
    EXPECT_EQ(record->BlockEnd(), end->Typed());
    EXPECT_EQ(end->CadObject->Owner(), record.get());
    EXPECT_TRUE(f.builder.messages.empty());
}
