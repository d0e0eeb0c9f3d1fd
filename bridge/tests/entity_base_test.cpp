// The entity base: display-property defaults, references bound to the document's own table
// records, effective values through layers and blocks, matching, cloning, leaving a document,
// and the plane helpers of the planar kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/block_record.h"
#include "document/material.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/seqend.h"
#include "io/cad_exception.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::document;
using entities::Entity;
using entities::Line;
using math::Matrix3;
using math::Transform;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;

using test_support::raised;

// A document with layer and line-type tables holding their defaults.
struct Drawing {
    // The document is declared first because the table initialisers below use it. Members go in
    // reverse order, so the fixture lets go of its table pointers before the document.
    std::unique_ptr<CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<LineTypesTable> lineTypes = LineTypesTable::Create(*doc);
    std::shared_ptr<LayersTable> layers = LayersTable::Create(*doc);
    Drawing()
    {
        lineTypes->CreateDefaultEntries();
        layers->CreateDefaultEntries();
    }
    // Returns the very record handed to the table, so tests can compare layers by identity and not
    // only by name.
    std::shared_ptr<Layer> addLayer(const std::string &name, int16_t color = 7)
    {
        auto layer = std::make_shared<Layer>(name);
        layer->SetColor(Color(color));
        layers->Add(layer);
        return layer;
    }
    // The document holds a share of the line, so callers may drop the returned pointer and the
    // line lives on until the document goes.
    std::shared_ptr<Line> addLine()
    {
        auto line = std::make_shared<Line>();
        doc->AddCadObject(line);
        return line;
    }
};

// A proxy record with a value, to tell copies apart.
struct Record : entities::IProxyGeometry {
    int value = 0;
    explicit Record(int v) : value(v) {}
    std::shared_ptr<IProxyGeometry> Clone() const override
    {
        // A new record with the same value: a copy is told from the original by its address, and
        // later changes to one do not show in the other.
        return std::make_shared<Record>(value);
    }
};

// Opens the plane helpers of the entity base.
struct Probe : Line {
    using Entity::getWorldMatrix;
    using Entity::carryVector;
    using Entity::applyRotation;
    using Entity::transformNormal;
    using Entity::isMirroring;
};

void expectNear(const XYZ &a, const XYZ &b, double tol = 1e-12)
{
    EXPECT_NEAR(a.X, b.X, tol) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.Y, b.Y, tol) << a.ToString() << " vs " << b.ToString();
    EXPECT_NEAR(a.Z, b.Z, tol) << a.ToString() << " vs " << b.ToString();
}

} // namespace

TEST(EntityBase, NewEntityDefaults)
{
    Line line;
    EXPECT_EQ(line.GetColor(), Color::ByLayer);
    EXPECT_EQ(line.LineWeight(), LineWeightType::ByLayer);
    EXPECT_EQ(line.GetTransparency(), Transparency::ByLayer);
    EXPECT_EQ(line.LineTypeScale(), 1.0);
    EXPECT_EQ(line.GetLayer()->Name(), "0");
    // The default layer of a detached entity belongs to no document, although it bears the usual
    // name "0".
    EXPECT_EQ(line.GetLayer()->Document(), nullptr);
    EXPECT_EQ(line.GetLineType()->Name(), "ByLayer");
    EXPECT_EQ(line.GetMaterial(), nullptr);
    EXPECT_EQ(line.GetBookColor(), nullptr);
    EXPECT_FALSE(line.IsInvisible());
    EXPECT_FALSE(line.HasProxyGeometries());
    // Asking for the list may not by itself make the entity claim to have proxy geometry, which is
    // why the flag is checked on both sides of this call.
    EXPECT_TRUE(line.ProxyGeometries().empty());
    EXPECT_FALSE(line.HasProxyGeometries());
    EXPECT_EQ(line.SubclassMarker(), "AcDbLine");

    // Null references: layer and line type refuse, material and book colour clear.
    auto layer = line.GetLayer();
    CadException e = raised([&] { line.SetLayer(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "value");
    EXPECT_EQ(raised([&] { line.SetLineType(nullptr); }).ParamName(), "value");
    EXPECT_EQ(line.GetLayer(), layer);
    // Set first, so that the null really has something to clear.
    line.SetMaterial(std::make_shared<Material>("Steel"));
    line.SetMaterial(nullptr);
    line.SetBookColor(std::make_shared<BookColor>("RAL$1000"));
    line.SetBookColor(nullptr);
    EXPECT_EQ(line.GetMaterial(), nullptr);
    EXPECT_EQ(line.GetBookColor(), nullptr);

    entities::Seqend seqend;
    EXPECT_EQ(seqend.SubclassMarker(), "AcDbEntity");
    // An end marker has no geometry, so its box is Null and not a point at the origin.
    EXPECT_EQ(seqend.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
}

TEST(EntityBase, LayerAndLineTypeAreTheDocumentsOwnRecords)
{
    Drawing d;
    auto walls = d.addLayer("WALLS");
    auto line = d.addLine();
    // Joining alone binds the defaults to the table records; identity is compared, since an equal
    // copy would not follow later changes.
    EXPECT_EQ(line->GetLayer(), (*d.layers)["0"]);
    EXPECT_EQ(line->GetLineType(), d.lineTypes->ByLayer());

    // A free-standing record of a name the document holds selects the document's record.
    line->SetLayer(std::make_shared<Layer>("walls"));
    EXPECT_EQ(line->GetLayer(), walls);
    // A new name adds the given record.
    auto doors = std::make_shared<Layer>("doors");
    // The record itself goes into the table, not a copy of it, so the caller's pointer remains the
    // document's layer.
    line->SetLayer(doors);
    EXPECT_EQ(line->GetLayer(), doors);
    EXPECT_EQ(doors->Document(), d.doc.get());
    EXPECT_TRUE(d.layers->Contains("DOORS"));
    auto dashed = std::make_shared<LineType>("Dashed");
    line->SetLineType(dashed);
    EXPECT_EQ((*d.lineTypes)["DASHED"], dashed);

    // The reference follows renames and falls back to "0" on removal.
    doors->SetName("Openings");
    EXPECT_EQ(line->GetLayer()->Name(), "Openings");
    d.layers->Remove("Openings");
    EXPECT_EQ(line->GetLayer(), (*d.layers)["0"]);
    // Removal also ignores case, and a line type falls back to ByLayer where a layer falls back to
    // "0".
    d.lineTypes->Remove("dashed");
    EXPECT_EQ(line->GetLineType(), d.lineTypes->ByLayer());
}

TEST(EntityBase, DefaultRecordsAreOwnUntilTheEntityJoins)
{
    // Each detached entity and each clone has its own layer "0" and line type ByLayer.
    Line a, b;
    // Writing to one entity's default must not reach another. With a single shared default layer,
    // colour 3 would show up in b, which has to stay at 7.
    a.GetLayer()->SetColor(Color(int16_t(3)));
    a.GetLineType()->SetDescription("mine");
    EXPECT_EQ(b.GetLayer()->GetColor(), Color(int16_t(7)));
    EXPECT_NE(b.GetLineType()->Description(), std::optional<std::string>("mine"));
    auto copy = std::dynamic_pointer_cast<Line>(b.Clone());
    // The same holds between an entity and its clone: the copy's layer "0" is separate from the
    // one in b.
    copy->GetLayer()->SetColor(Color(int16_t(4)));
    EXPECT_EQ(b.GetLayer()->GetColor(), Color(int16_t(7)));

    // An entity whose defaults were never asked for binds the document's records and follows them.
    Drawing d;
    auto line = d.addLine();
    EXPECT_EQ(line->GetLayer(), (*d.layers)["0"]);
    // Joining registers the entity with the table once, so the list holds exactly this line.
    EXPECT_EQ(d.layers->GetReferences("0"), std::vector<std::shared_ptr<document::CadObject>>{line});
    // The line was not asked for its line type before this, so the registration cannot depend on a
    // first read.
    EXPECT_EQ(d.lineTypes->GetReferences("ByLayer"),
              std::vector<std::shared_ptr<document::CadObject>>{line});

    // Tables without their defaults receive new ones.
    auto doc = doc_test::NewDocument();
    auto layers = LayersTable::Create(*doc);
    auto lineTypes = LineTypesTable::Create(*doc);
    auto bare = std::make_shared<Line>();
    // The tables are empty here, so joining has to put in "0" and "ByLayer" before the line can be
    // bound to them.
    doc->AddCadObject(bare);
    ASSERT_TRUE(layers->Contains("0"));
    ASSERT_TRUE(lineTypes->Contains("ByLayer"));
    EXPECT_EQ(bare->GetLayer(), (*layers)["0"]);
    EXPECT_EQ(bare->GetLineType(), (*lineTypes)["ByLayer"]);
}

TEST(EntityBase, RecordOfAnotherDocument)
{
    Drawing a, b;
    auto foreign = b.addLayer("Foreign");
    auto shared = b.addLayer("Walls");
    auto own = a.addLayer("WALLS");
    auto line = a.addLine();
    // Held by pointer to prove that the failed call below leaves the binding as it was.
    auto before = line->GetLayer();

    // Document a has no layer named "Foreign", so the record itself would have to be added, and a
    // record that already belongs to another document is refused.
    CadException e = raised([&] { line->SetLayer(foreign); });
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
    // The message carries the handle of the refused record, not that of the line.
    EXPECT_EQ(std::string(e.what()), "The item with handle " + std::to_string(foreign->Handle()) +
                                         " is already assigned to a document");
    EXPECT_EQ(line->GetLayer(), before);
    EXPECT_EQ(foreign->Document(), b.doc.get());

    // A name the entity's document holds takes its record; the other document is untouched.
    line->SetLayer(shared);
    EXPECT_EQ(line->GetLayer(), own);
    EXPECT_EQ(shared->Document(), b.doc.get());
    // Layer "0", "Foreign" and "Walls": the other table has neither lost nor gained a record.
    EXPECT_EQ(b.layers->Count(), 3u);

    // An entity holding another document's record while detached joins with a copy of it.
    auto loose = std::make_shared<Line>();
    // While detached, the line may hold any record. On joining, the name is missing from a and the
    // record is b's, so a copy is added, where the direct call above threw.
    loose->SetLayer(foreign);
    a.doc->AddCadObject(loose);
    EXPECT_EQ(loose->GetLayer()->Document(), a.doc.get());
    EXPECT_NE(loose->GetLayer(), foreign);
    EXPECT_EQ(loose->GetLayer()->Name(), "Foreign");
    EXPECT_EQ(foreign->Document(), b.doc.get());
}

TEST(EntityBase, JoiningAndLeavingTheDocument)
{
    Drawing d;
    auto walls = d.addLayer("WALLS", 3);
    auto line = std::make_shared<Line>();
    // Free-standing records serve as names only: on joining, "walls" and "continuous" are replaced
    // by the records the document already has under those names.
    line->SetLayer(std::make_shared<Layer>("walls"));
    line->SetLineType(std::make_shared<LineType>("continuous"));
    d.doc->AddCadObject(line);
    EXPECT_EQ(line->GetLayer(), walls);
    EXPECT_EQ(line->GetLineType(), d.lineTypes->Continuous());

    // On leaving, the line swaps the shared records for detached copies. The copy comes from the
    // document's record, so it is named "WALLS" and has colour 3, unlike the "walls" the line was
    // first given.
    d.doc->RemoveCadObject(*line);
    EXPECT_EQ(line->Document(), nullptr);
    ASSERT_NE(line->GetLayer(), walls);
    EXPECT_EQ(line->GetLayer()->Name(), "WALLS");
    EXPECT_EQ(line->GetLayer()->Document(), nullptr);
    EXPECT_EQ(line->GetLayer()->GetColor(), Color(int16_t(3)));
    EXPECT_NE(line->GetLineType(), d.lineTypes->Continuous());
    EXPECT_EQ(walls->Document(), d.doc.get());
    // The table drops the line from its list too, so a later rename or removal cannot reach it.
    EXPECT_TRUE(d.layers->GetReferences("WALLS").empty());

    // The detached entity no longer follows the table.
    walls->SetName("Old");
    EXPECT_EQ(line->GetLayer()->Name(), "WALLS");
}

// A layer reference is listed by the table while the entity is in the document: binding it
// again keeps one registration, binding another record leaves the old one listed (it re-points
// nothing), and the entity, the table or the document may each go first.
TEST(EntityBase, ReferencesAcrossRebindingAndLifetimes)
{
    using Objects = std::vector<std::shared_ptr<CadObject>>;
    {
        Drawing d;
        auto walls = d.addLayer("Walls");
        auto doors = d.addLayer("Doors");
        auto line = d.addLine();
        line->SetLayer(walls);
        // Binding the same layer twice must not list the line twice.
        line->SetLayer(walls);
        EXPECT_EQ(d.layers->GetReferences("Walls"), Objects{line});
        // The line is now listed under both names, although it uses only "Doors".
        line->SetLayer(doors);
        EXPECT_EQ(d.layers->GetReferences("Walls"), Objects{line});
        EXPECT_EQ(d.layers->GetReferences("Doors"), Objects{line});
        // The line is still listed under "Walls", but only a reference that really points to the
        // removed record may fall back; the line must stay on "Doors".
        d.layers->Remove("Walls");
        EXPECT_EQ(line->GetLayer(), doors);
        // The list moves with the rename, so the line is found under the new name and removal
        // under that name still reaches it.
        doors->SetName("Gates");
        EXPECT_EQ(d.layers->GetReferences("Gates"), Objects{line});
        d.layers->Remove("Gates");
        EXPECT_EQ(line->GetLayer(), (*d.layers)["0"]);
        // Asking for a name the table does not hold gives an empty list and no error.
        EXPECT_TRUE(d.layers->GetReferences("Gates").empty());
    }

    // Entities that go while the table stays leave its lists.
    std::shared_ptr<LayersTable> table;
    // These are declared outside the block so that they outlive the document, each standing for a
    // caller that keeps a share.
    std::shared_ptr<Layer> walls;
    std::shared_ptr<Line> kept;
    {
        Drawing d;
        table = d.layers;
        walls = d.addLayer("Walls");
        // The returned pointers are dropped at once, so these three lines live only as long as the
        // document.
        for (int i = 0; i < 3; ++i) d.addLine()->SetLayer(walls);
        kept = d.addLine();
        kept->SetLayer(walls);
        EXPECT_EQ(table->GetReferences("Walls").size(), 4u);
    }
    // The three lines went with the document and must have left the list; the kept line stays
    // listed although it no longer has a document.
    EXPECT_EQ(table->GetReferences("Walls"), Objects{kept});
    walls->SetName("Outer");
    EXPECT_EQ(table->GetReferences("Outer"), Objects{kept});
    EXPECT_EQ(kept->Document(), nullptr);
    // The entity outlives the table it is listed by.
    table.reset();
    EXPECT_EQ(kept->GetLayer(), walls);
    kept->SetLayer(std::make_shared<Layer>("Loose"));
    EXPECT_EQ(kept->GetLayer()->Name(), "Loose");
    kept.reset();

    // An entity whose document and tables go first keeps its records.
    std::shared_ptr<Line> survivor;
    {
        Drawing d;
        survivor = d.addLine();
        // Colour 3 marks the layer, so that the clone below can be seen to copy the record and not
        // start from a default one.
        survivor->SetLayer(d.addLayer("Walls", 3));
    }
    // The document cleared itself from the line as it went, so no pointer to it stays behind.
    EXPECT_EQ(survivor->Document(), nullptr);
    EXPECT_EQ(survivor->GetLayer()->Name(), "Walls");
    EXPECT_EQ(survivor->GetLineType()->Name(), "ByLayer");
    EXPECT_EQ(std::dynamic_pointer_cast<Line>(survivor->Clone())->GetLayer()->GetColor(), Color(int16_t(3)));
}

// A full document goes while a caller keeps the model-space record or the layer table: the
// record's entities stay with it and keep their records; entities that go leave the kept table.
TEST(EntityBase, DocumentGoesBeforeKeptRecordOrTable)
{
    for (const bool keepRecord : {true, false}) {
        SCOPED_TRACE(keepRecord ? "record kept" : "table kept");
        auto doc = std::make_unique<CadDocument>();
        auto walls = std::make_shared<Layer>("Walls");
        doc->Layers()->Add(walls);
        std::shared_ptr<BlockRecord> record = doc->ModelSpace();
        // Weak pointers watch the lines without keeping them alive; a shared one would hide
        // whether the last owner let go.
        std::vector<std::weak_ptr<Line>> lines;
        for (int i = 0; i < 3; ++i) {
            auto line = std::make_shared<Line>();
            // The middle line goes on layer "0", so a default record and an added one are both
            // covered.
            line->SetLayer(i == 1 ? (*doc->Layers())["0"] : walls);
            record->Entities().Add(line);
            lines.push_back(line);
        }
        std::shared_ptr<LayersTable> layers = doc->Layers();
        // Just one of the two shares is left when the document goes, and so each pass tests one
        // order of destruction.
        if (keepRecord) layers.reset();
        else record.reset();
        // The test's own share of the layer is dropped, so only the lines and the table can keep
        // the record alive.
        walls.reset();
        doc.reset();
        if (keepRecord) {
            ASSERT_EQ(record->Entities().Count(), 3u);
            for (size_t i = 0; i < 3; ++i) {
                // This share ends with each turn of the loop; if it lasted longer, the final check
                // would find the line still alive.
                auto line = lines[i].lock();
                ASSERT_TRUE(line);
                EXPECT_EQ(line->Document(), nullptr);
                // The document is gone but the block record is not, so the line keeps its owner
                // while its document is null.
                EXPECT_EQ(line->Owner(), record.get());
                EXPECT_EQ(line->GetLayer()->Name(), i == 1 ? "0" : "Walls");
            }
            record.reset();
        } else {
            // All three lines died with the document, and a dead line left in the list would be
            // reached by the removal below.
            EXPECT_TRUE(layers->GetReferences("Walls").empty());
            EXPECT_TRUE(layers->GetReferences("0").empty());
            layers->Remove("Walls");
            layers.reset();
        }
        // Whichever share was kept, releasing it must free all the lines; a survivor would point
        // to a leftover share or a cycle.
        for (const auto &line : lines) EXPECT_TRUE(line.expired());
    }
}

// Collections large enough to be destroyed in parts on several threads: the entities that go
// leave their layers' lists intact around one that stays, drop their shares of the records,
// and kinds that cannot be detached (here one with a material) go in place.
TEST(EntityBase, LargeCollectionsGoInParts)
{
    constexpr int kEntities = 70000;
    // The same load is run once as the model space of a full document, where the layers sit in its
    // table, and once in a loose record with no table behind it.
    for (const bool inDocument : {true, false}) {
        SCOPED_TRACE(inDocument ? "model space of a document" : "detached record");
        auto doc = std::make_unique<CadDocument>();
        std::shared_ptr<BlockRecord> record = inDocument ? doc->ModelSpace() : std::make_shared<BlockRecord>("Loose");
        auto walls = std::make_shared<Layer>("Walls"), doors = std::make_shared<Layer>("Doors");
        if (inDocument) {
            doc->Layers()->Add(walls);
            doc->Layers()->Add(doors);
        }
        auto material = std::make_shared<Material>("Glass");
        std::shared_ptr<Line> kept;
        std::vector<std::weak_ptr<Entity>> gone;
        for (int i = 0; i < kEntities; ++i) {
            std::shared_ptr<Entity> entity;
            // Every fourth entity is a circle, so a run of neighbours holds mixed kinds.
            if (i % 4 == 3) {
                auto circle = std::make_shared<entities::Circle>();
                // The indices 3, 1003, 2003 and so on all leave 3 when divided by 4, so they are
                // circles: 70 of the 70000 hold the material.
                if (i % 1000 == 3) circle->SetMaterial(material);
                entity = circle;
            } else {
                entity = std::make_shared<Line>();
            }
            // Odd indices use "Doors" and even ones "Walls"; circles have odd indices, so all of
            // them are on "Doors".
            entity->SetLayer(i % 2 ? doors : walls);
            if (i % 10 == 0) entity->ExtendedData().Add("ACAD").Records.push_back(std::make_shared<ExtendedDataString>("note"));
            record->Entities().Add(entity);
            // Index 35000 divides by 4, so the entity is a line and the cast holds. It is even, so
            // it lies on "Walls", and it divides by 10, so it carries extended data. The checks
            // below rely on all three.
            if (i == kEntities / 2) kept = std::static_pointer_cast<Line>(entity);
            else gone.push_back(entity);
        }
        // Taken before the document goes, so that its lists can still be read afterwards.
        std::shared_ptr<LayersTable> layers = doc->Layers();
        if (inDocument) {
            doc.reset();
        } else {
            record.reset();
            // Exact counts show that each destroyed entity gave back its share of the layer once.
            // They are read only in this pass, as a table would hold shares of its own.
            EXPECT_EQ(walls.use_count(), 2); // the test's and the kept line's
            EXPECT_EQ(doors.use_count(), 1);
        }
        // In the first pass this drops the last share of the model space after its document; in
        // the second the record is already gone and nothing happens.
        record.reset();
        // Fatal, so that a fault stops at the first entity and does not print up to 69999
        // failures.
        for (const auto &entity : gone) ASSERT_TRUE(entity.expired());
        // The surviving line may not keep a pointer to the record that held it.
        EXPECT_EQ(kept->Owner(), nullptr);
        EXPECT_EQ(kept->Document(), nullptr);
        EXPECT_EQ(kept->GetLayer(), walls);
        // Destroying its neighbours must leave the extended data of the survivor alone.
        EXPECT_EQ(kept->ExtendedData().Count(), 1u);
        if (inDocument) {
            // The survivor has to remain in the list after tens of thousands of its neighbours
            // were taken out around it.
            EXPECT_EQ(layers->GetReferences("Walls"), std::vector<std::shared_ptr<CadObject>>{kept});
            EXPECT_TRUE(layers->GetReferences("Doors").empty());
        }
        // The circles all gave back their share, so only the test's own is left.
        EXPECT_EQ(material.use_count(), 1);
    }
}

TEST(EntityBase, ActiveValuesResolveLayerAndBlock)
{
    auto layer = std::make_shared<Layer>("L");
    layer->SetColor(Color(int16_t(5)));
    layer->SetLineType(std::make_shared<LineType>("Dashed"));
    layer->SetLineWeight(LineWeightType::W50);

    auto record = std::make_shared<BlockRecord>("B");
    auto block = std::make_shared<ostrel::entities::Block>();
    block->SetColor(Color(int16_t(1)));
    block->SetLineType(std::make_shared<LineType>("Center"));
    block->SetLineWeight(LineWeightType::W100);
    record->SetBlockEntity(block);

    Line inside;
    inside.SetLayer(layer);
    // The owner is how a ByBlock value finds its block entity: inside gets the record, outside
    // stays without an owner.
    inside.SetOwner(record.get());
    Line outside;
    outside.SetLayer(layer);

    EXPECT_EQ(inside.GetActiveColor(), Color(int16_t(5))); // ByLayer
    inside.SetColor(Color::ByBlock);
    outside.SetColor(Color::ByBlock);
    // ByBlock takes the block entity's value when there is one, here colour 1. With no owning
    // block the answer stays ByBlock and does not fall back to the layer.
    EXPECT_EQ(inside.GetActiveColor(), Color(int16_t(1)));
    EXPECT_EQ(outside.GetActiveColor(), Color::ByBlock);
    // When the block itself says ByLayer, the colour comes from the layer of the entity (5) and
    // not from that of the block. Line weights behave differently, as the last check of this test
    // shows.
    block->SetColor(Color::ByLayer);
    EXPECT_EQ(inside.GetActiveColor(), Color(int16_t(5))); // the entity's own layer
    // An explicit colour is returned as it is, with neither layer nor block consulted.
    inside.SetColor(Color(uint8_t(1), uint8_t(2), uint8_t(3)));
    EXPECT_EQ(inside.GetActiveColor(), Color(uint8_t(1), uint8_t(2), uint8_t(3)));

    // The special line types are known by name, whatever the case, so a free-standing "BYLAYER"
    // record resolves like the built-in one.
    inside.SetLineType(std::make_shared<LineType>("BYLAYER"));
    EXPECT_EQ(inside.GetActiveLineType()->Name(), "Dashed");
    inside.SetLineType(std::make_shared<LineType>("byblock"));
    outside.SetLineType(std::make_shared<LineType>("ByBlock"));
    EXPECT_EQ(inside.GetActiveLineType()->Name(), "Center");
    EXPECT_EQ(outside.GetActiveLineType()->Name(), "ByBlock");

    EXPECT_EQ(inside.GetActiveLineWeightType(), LineWeightType::W50);
    inside.SetLineWeight(LineWeightType::ByBlock);
    outside.SetLineWeight(LineWeightType::ByBlock);
    // W100 is the block's weight; W50 here would mean the layer had been used in place of the
    // block.
    EXPECT_EQ(inside.GetActiveLineWeightType(), LineWeightType::W100);
    EXPECT_EQ(outside.GetActiveLineWeightType(), LineWeightType::ByBlock);
    // The block entity's ByLayer resolves through the block entity's own layer ("0": Default).
    block->SetLineWeight(LineWeightType::ByLayer);
    // The expected value is read from the block entity's own layer, and the entity's layer, which
    // has W50, is passed over.
    EXPECT_EQ(inside.GetActiveLineWeightType(), block->GetLayer()->LineWeight());
}

TEST(EntityBase, MatchPropertiesSharesWithinADocumentAndCopiesAcross)
{
    Drawing a, b;
    auto walls = a.addLayer("Walls");
    // Same name in another case, so matching across documents has to find this record and not add
    // a second one.
    auto bWalls = b.addLayer("WALLS");
    auto source = a.addLine();
    source->SetLayer(walls);
    source->SetColor(Color(int16_t(2)));
    source->SetLineWeight(LineWeightType::W30);
    source->SetLineTypeScale(3);
    source->SetIsInvisible(true);
    source->SetTransparency(Transparency(int16_t(40)));
    source->SetBookColor(std::make_shared<BookColor>("RAL$1000"));

    auto same = a.addLine();
    // Within one document the layer is shared, so the very same record is expected.
    same->MatchProperties(source.get());
    EXPECT_EQ(same->GetLayer(), walls);
    EXPECT_EQ(same->GetColor(), Color(int16_t(2)));
    EXPECT_EQ(same->LineWeight(), LineWeightType::W30);
    EXPECT_EQ(same->LineTypeScale(), 3.0);
    EXPECT_TRUE(same->IsInvisible());
    EXPECT_EQ(same->GetTransparency(), Transparency(int16_t(40)));
    EXPECT_EQ(same->GetBookColor(), nullptr); // not copied

    auto other = b.addLine();
    other->MatchProperties(source.get());
    EXPECT_EQ(other->GetLayer(), bWalls); // re-pointed to its own document's record
    // With the name gone from b, the next match finds no record to point to and has to bring in a
    // copy, since walls belongs to a and must stay there.
    b.layers->Remove("WALLS");
    auto third = b.addLine();
    third->MatchProperties(source.get());
    EXPECT_NE(third->GetLayer(), walls);
    EXPECT_EQ(third->GetLayer()->Document(), b.doc.get());
    EXPECT_EQ(walls->Document(), a.doc.get());

    Line loose;
    // A detached target gets a copy too; holding a's record directly would let changes to the
    // loose line's layer reach document a.
    loose.MatchProperties(source.get());
    EXPECT_NE(loose.GetLayer(), walls);
    EXPECT_EQ(loose.GetLayer()->Name(), "Walls");

    EXPECT_EQ(raised([&] { loose.MatchProperties(nullptr); }).ParamName(), "entity");
}

TEST(EntityBase, CloneIsDetachedAndOwnsItsCopies)
{
    Drawing d;
    auto walls = d.addLayer("Walls");
    auto line = d.addLine();
    line->SetLayer(walls);
    auto book = std::make_shared<BookColor>("RAL$1000");
    line->SetBookColor(book);
    line->SetMaterial(std::make_shared<Material>("Steel"));
    // The value 7 lets the copy of this record be recognised by content while its address differs.
    line->ProxyGeometries().push_back(std::make_shared<Record>(7));
    line->SetStartPoint({1, 2, 3});

    auto copy = CloneTyped(*line);
    // The clone has handle 0 and neither document nor owner, so it can be added anywhere as a new
    // object.
    EXPECT_EQ(copy->Handle(), 0u);
    EXPECT_EQ(copy->Document(), nullptr);
    EXPECT_EQ(copy->Owner(), nullptr);
    EXPECT_NE(copy->GetLayer(), walls);
    EXPECT_EQ(copy->GetLayer()->Name(), "Walls");
    EXPECT_EQ(copy->GetLayer()->Document(), nullptr);
    EXPECT_EQ(copy->GetBookColor(), book); // shared
    ASSERT_NE(copy->GetMaterial(), nullptr);
    // Layer, material and proxy records are copied, while the book colour above is the same object
    // in both.
    EXPECT_NE(copy->GetMaterial(), line->GetMaterial());
    ASSERT_EQ(copy->ProxyGeometries().size(), 1u);
    EXPECT_NE(copy->ProxyGeometries()[0], line->ProxyGeometries()[0]);
    // The cast holds because Clone of Record returns a Record again.
    EXPECT_EQ(static_cast<Record &>(*copy->ProxyGeometries()[0]).value, 7);

    copy->SetStartPoint({9, 9, 9});
    copy->GetLayer()->SetName("Changed");
    // Changes first the copied record and then the list that holds it, so sharing at either level
    // would show in the original.
    static_cast<Record &>(*copy->ProxyGeometries()[0]).value = 8;
    copy->ProxyGeometries().clear();
    EXPECT_EQ(line->StartPoint(), XYZ(1, 2, 3));
    EXPECT_EQ(walls->Name(), "Walls");
    ASSERT_EQ(line->ProxyGeometries().size(), 1u);
    EXPECT_EQ(static_cast<Record &>(*line->ProxyGeometries()[0]).value, 7);

    Line plain;
    // Cloning an entity without proxy geometry must not give the copy any.
    EXPECT_FALSE(CloneTyped(plain)->HasProxyGeometries());
}

TEST(EntityBase, PlaneMatricesCarryInPlaneVectors)
{
    const XYZ tilted(0.6, 0, 0.8);
    struct Case {
        const char *name;
        Transform transform;
        XYZ normal;
        XYZ expected;
    };
    const Transform rotZ = Transform::CreateRotation(XYZ::AxisZ, kPi / 2);
    // Example, quarter turn about X: the plane's X axis for the tilted normal is world Y, which
    // turns to world Z. The new normal is (0.6, -0.8, 0), whose plane has world Z as its Y axis,
    // so (1, 0, 0) is carried to (0, 1, 0).
    const Case cases[] = {
        {"identity, tilted", Transform(), tilted, {1, 0, 0}},
        {"Z quarter turn", rotZ, XYZ::AxisZ, {0, 1, 0}},
        {"Z quarter turn, tilted", rotZ, tilted, {1, 0, 0}},
        {"translation", Transform::CreateTranslation({5, -3, 2}), tilted, {1, 0, 0}},
        // The arbitrary-axis frame of the turned normal does not turn with it about X or Y.
        {"X quarter turn, tilted", Transform::CreateRotation(XYZ::AxisX, kPi / 2), tilted,
         {0, 1, 0}},
        {"Y turn", Transform::CreateRotation(XYZ::AxisY, 0.3), XYZ::AxisZ, {0, -1, 0}},
    };
    for (const Case &c : cases) {
        // The new normal comes first because the matrices depend on both planes. getWorldMatrix
        // also fills p2w and w2p, and carryVector needs all three results from the same call.
        const XYZ newNormal = Probe::transformNormal(c.transform, c.normal);
        Matrix3 p2w, w2p;
        const Matrix3 l = Probe::getWorldMatrix(c.transform, c.normal, newNormal, p2w, w2p);
        expectNear(Probe::carryVector({1, 0, 0}, l, p2w, w2p), c.expected);
        EXPECT_NEAR(math::VectorExtensions::GetLength(newNormal), 1.0, 1e-15) << c.name;
    }

    // Normals turn with the points about every axis, and a reflection is detected whatever
    // the transform's decomposition makes of it.
    const XYZ n = Probe::transformNormal(Transform::CreateRotation(XYZ::AxisX, kPi / 2), XYZ::AxisZ);
    EXPECT_EQ(n, XYZ(0, -1, 0));
    EXPECT_EQ(Probe::transformNormal(Transform::CreateRotation(XYZ::AxisY, kPi / 2), XYZ::AxisZ),
              XYZ(1, 0, 0));
    const Transform mirror(math::Matrix4::CreateScale(XYZ(-1, 1, 1)));
    EXPECT_TRUE(Probe::isMirroring(mirror));
    // A mirror in X leaves the Z normal pointing up; the change of handedness is reported by
    // isMirroring alone.
    EXPECT_EQ(Probe::transformNormal(mirror, XYZ::AxisZ), XYZ::AxisZ);
    // A turn combined with one mirrored axis is still a reflection, since the determinant stays
    // negative.
    EXPECT_TRUE(Probe::isMirroring(Transform(
        math::Matrix4::CreateFromAxisAngle(XYZ::AxisZ, kPi / 2) *
        math::Matrix4::CreateScale(XYZ(1, -1, 1)))));
    // A half turn about X flips both Y and Z; two flips make a rotation and not a reflection.
    EXPECT_FALSE(Probe::isMirroring(Transform::CreateRotation(XYZ::AxisX, kPi)));
    // Unequal factors must not change the length of the normal, which stays exactly (0, 0, 1) and
    // not (0, 0, 7).
    EXPECT_EQ(Probe::transformNormal(Transform::CreateScaling({2, 5, 7}), XYZ::AxisZ),
              XYZ::AxisZ);

    const std::vector<math::XY> pts = {{1, 0}, {0, 2}};
    // An angle this small counts as no rotation and the points come back unchanged: a real turn
    // would leave about 1e-13 in Y of the first point and fail the exact comparison.
    EXPECT_EQ(Probe::applyRotation(pts, 1e-13), pts);
    const auto turned = Probe::applyRotation(pts, kPi / 2);
    EXPECT_NEAR(turned[0].X, 0, 1e-15);
    EXPECT_NEAR(turned[0].Y, 1, 1e-15);
    // A quarter turn takes (x, y) to (-y, x), so (0, 2) lands on (-2, 0).
    EXPECT_NEAR(turned[1].X, -2, 1e-15);
}

TEST(EntityBase, ConvenienceTransformsEqualTheirTransforms)
{
    // Two equal lines go through the same steps, a by the short calls and b by explicit
    // transforms, so each check also covers the steps before it.
    Line a({1, 2, 3}, {4, -5, 6}), b({1, 2, 3}, {4, -5, 6});
    a.ApplyTranslation({1, 2, 3});
    b.ApplyTransform(Transform::CreateTranslation({1, 2, 3}));
    EXPECT_EQ(a.StartPoint(), b.StartPoint());
    EXPECT_EQ(a.StartPoint(), XYZ(2, 4, 6));

    a.ApplyRotation(XYZ::AxisZ, kPi / 2);
    b.ApplyTransform(Transform(math::Matrix4::CreateFromAxisAngle(XYZ::AxisZ, kPi / 2)));
    EXPECT_EQ(a.StartPoint(), b.StartPoint());
    EXPECT_EQ(a.EndPoint(), b.EndPoint());
    // The start point is (2, 4, 6) after the translation, and the quarter turn about Z makes it
    // (-4, 2, 6).
    expectNear(a.StartPoint(), {-4, 2, 6});

    // The second argument is the point that stays fixed: the end point is (3, 5, 9) by now, and
    // doubling it about (1, 1, 1) gives (5, 9, 17).
    a.ApplyScaling({2, 2, 2}, {1, 1, 1});
    b.ApplyTransform(Transform(math::Matrix4::CreateScale(XYZ(2, 2, 2), XYZ(1, 1, 1))));
    EXPECT_EQ(a.EndPoint(), b.EndPoint());
    // With no fixed point given, the scale is about the origin, so X goes from 5 to 15. Only a is
    // scaled, and b serves as the value before.
    a.ApplyScaling({3, 1, 1});
    EXPECT_NEAR(a.EndPoint().X, 3 * b.EndPoint().X, 1e-12);
}
