// Symbol tables: naming, renaming, removal, default records and references that follow them.
#include <gtest/gtest.h>

#include "document/tables.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;

namespace {

// Runs f and expects a CadException of the given kind. The message is compared only when it is not
// empty, so callers pass "" where the kind alone matters. An exception of another type is not
// caught here and ends the calling test as failed.
template <class F>
void expectError(F &&f, ErrorKind kind, const std::string &message)
{
    try {
        f();
        // Reached only when f returned normally. The failure is not fatal, so the caller's
        // remaining checks still run.
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), kind) << message;
        if (!message.empty()) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

// A document with the tables this file needs.
struct Fixture {
    // Members are initialised in the order of declaration, so doc must stay first: the Create
    // calls below dereference it.
    std::unique_ptr<CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<LineTypesTable> lineTypes = LineTypesTable::Create(*doc);
    std::shared_ptr<LayersTable> layers = LayersTable::Create(*doc);
    std::shared_ptr<TextStylesTable> styles = TextStylesTable::Create(*doc);
    Fixture()
    {
        // Create alone leaves a table without its default records. The tests that use this fixture
        // rely on layer "0" and on the line types ByLayer, ByBlock and Continuous being there.
        lineTypes->CreateDefaultEntries();
        layers->CreateDefaultEntries();
        styles->CreateDefaultEntries();
    }
};

} // namespace

TEST(TablesNaming, EmptyNamesGetTheFirstFreeUnnamedName)
{
    LayersTable table;
    auto a = std::make_shared<Layer>(), b = std::make_shared<Layer>();
    table.Add(a);
    table.Add(b);
    EXPECT_EQ(a->Name(), "unnamed0");
    EXPECT_EQ(b->Name(), "unnamed1");

    LayersTable other;
    // Taken names are skipped without regard to case: "UNNAMED1" blocks "unnamed1", so c gets
    // number 0 and d goes on to number 2.
    other.Add(std::make_shared<Layer>("UNNAMED1"));
    auto c = std::make_shared<Layer>(), d = std::make_shared<Layer>();
    other.Add(c);
    other.Add(d);
    EXPECT_EQ(c->Name(), "unnamed0");
    EXPECT_EQ(d->Name(), "unnamed2");
}

TEST(TablesNaming, TakenNamesAreRefusedWithoutRegardToCase)
{
    LayersTable table;
    auto walls = std::make_shared<Layer>("WALLS");
    table.Add(walls);
    auto other = std::make_shared<Layer>("Walls");
    // A refused Add must leave no trace: the count stays at 1 and the record gets no owner.
    expectError([&] { table.Add(other); }, ErrorKind::DuplicateKey, "");
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(other->Owner(), nullptr);
    // TryAdd does not throw on a taken name but hands back the record that already holds it.
    EXPECT_EQ(table.TryAdd(other), walls);
    EXPECT_TRUE(table.Contains("walls"));
    EXPECT_EQ(table["wAlls"], walls);
    // Indexing throws for an unknown name instead of returning null; Contains is the query that
    // does not throw.
    expectError([&] { (void)table["Doors"]; }, ErrorKind::KeyNotFound, "");
}

TEST(TablesNaming, NameRulesOfTheRecords)
{
    expectError([] { Layer l(""); }, ErrorKind::NullArgument, "Layer must have a name.");
    // A name of blanks only gets the message SetName gives below, not the one the constructor has
    // for an empty name.
    expectError([] { Layer l("   "); }, ErrorKind::NullArgument,
                "Table entry [Ostrel.Tables.Layer] must have a name");
    Layer l("A");
    expectError([&] { l.SetName(" \t"); }, ErrorKind::NullArgument,
                "Table entry [Ostrel.Tables.Layer] must have a name");
    // The refused rename left the old name in place.
    EXPECT_EQ(l.Name(), "A");
    EXPECT_EQ(l.ToString(), "LAYER:A");

    std::vector<std::string> notes;
    // The constructor accepts the colon. It is IsValid that reports it, for DXF and not for DWG,
    // by adding a note and returning false.
    Layer bad("a:b");
    EXPECT_FALSE(bad.IsValid(CadFileFormat::DXF, ACadVersion::AC1032, notes));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Ostrel.Tables.Layer: Name has an invalid name for a DXF file.");
    EXPECT_TRUE(bad.IsValid(CadFileFormat::DWG, ACadVersion::AC1032, notes));

    // Old DWG viewport entity headers keep any name.
    ViewportEntityControl control;
    auto header = std::make_shared<ViewportEntityHeader>();
    header->SetName("");
    EXPECT_EQ(header->Name(), "");
    header->SetName("x");
    EXPECT_EQ(header->Name(), "x");
}

TEST(TablesRename, RenamesMoveTheKeyAndTheReferences)
{
    Fixture f;
    auto walls = std::make_shared<Layer>("Walls");
    f.layers->Add(walls);
    auto holder = std::make_shared<doc_test::TestObject>();
    // The holder has to be in the table's document before UpdateReference, which refuses objects
    // from elsewhere.
    f.doc->AddCadObject(holder);
    std::shared_ptr<Layer> held;
    // The table keeps the setter and calls it again when the record is removed, so held shows what
    // the holder points at now.
    f.layers->UpdateReference(*holder, walls, [&](std::shared_ptr<Layer> l) { held = l; });

    // Even the record's own name in other letters counts as taken, because keys are compared
    // without regard to case.
    expectError([&] { walls->SetName("walls"); }, ErrorKind::DuplicateKey, "");
    EXPECT_EQ(walls->Name(), "Walls");

    // A rename must move both the lookup key and the list of referrers. If the list stayed under
    // "Walls", the removal below would not find the holder.
    walls->SetName("Doors");
    EXPECT_EQ(f.layers->operator[]("doors"), walls);
    EXPECT_FALSE(f.layers->Contains("Walls"));
    EXPECT_TRUE(f.layers->GetReferences("Walls").empty());
    ASSERT_EQ(f.layers->GetReferences("Doors").size(), 1u);
    EXPECT_EQ(f.layers->GetReferences("Doors")[0], holder);

    // Removing the renamed layer re-points the holder at "0".
    EXPECT_EQ(f.layers->Remove("DOORS"), walls);
    // The removal ran the stored setter with the default layer, which is here because the fixture
    // created the default entries.
    EXPECT_EQ(held, (*f.layers)["0"]);
    EXPECT_EQ(walls->Owner(), nullptr);
    EXPECT_EQ(walls->Document(), nullptr);
    EXPECT_EQ(walls->Handle(), 0u);
    // A detached record renames freely.
    walls->SetName("Free");
    EXPECT_EQ(walls->Name(), "Free");
}

TEST(TablesDefaults, DefaultRecordsCannotBeRenamedOrRemoved)
{
    Fixture f;
    auto zero = (*f.layers)["0"];
    // The refusal must come before any change, since the name is read again right after.
    expectError([&] { zero->SetName("Zero"); }, ErrorKind::InvalidArgument,
                "The name 0 belongs to a default entry.");
    EXPECT_EQ(zero->Name(), "0");
    auto continuous = f.lineTypes->Continuous();
    expectError([&] { continuous->SetName("Solid"); }, ErrorKind::InvalidArgument,
                "The name Continuous belongs to a default entry.");
    // Removing a default record does not throw. It returns null, just as for a name that is not in
    // the table, so the result does not tell the two apart.
    EXPECT_EQ(f.layers->Remove("0"), nullptr);
    EXPECT_EQ(f.lineTypes->Remove("BYLAYER"), nullptr);
    EXPECT_EQ(f.lineTypes->Remove("nothing"), nullptr);
    EXPECT_EQ(f.lineTypes->Count(), 3u);

    // A detached default-named record renames.
    Layer detached("0");
    // Being in a table is what makes the name fixed; the name "0" alone does not.
    detached.SetName("Zero");
    EXPECT_EQ(detached.Name(), "Zero");

    LineTypesTable partial;
    // One default is already present, so CreateDefaultEntries has to add just the two missing ones
    // and not fail on the duplicate.
    partial.Add(LineType::ByLayer());
    partial.CreateDefaultEntries();
    std::vector<std::string> names;
    for (const auto &lt : partial.Entries()) names.push_back(lt->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"ByLayer", "ByBlock", "Continuous"}));

    LineTypesTable empty;
    expectError([&] { (void)empty.ByBlock(); }, ErrorKind::KeyNotFound, "");
    expectError([&] { (void)empty.GetDefaultEntry(); }, ErrorKind::KeyNotFound, "");
}

TEST(TablesRemove, MissingDefaultRecordGivesNullReferrers)
{
    auto doc = doc_test::NewDocument();
    // CreateDefaultEntries is left out on purpose here, so the table has no layer to fall back on.
    auto layers = LayersTable::Create(*doc);
    auto walls = std::make_shared<Layer>("Walls");
    layers->Add(walls);
    auto holder = std::make_shared<doc_test::TestObject>();
    doc->AddCadObject(holder);
    std::shared_ptr<Layer> held;
    layers->UpdateReference(*holder, walls, [&](std::shared_ptr<Layer> l) { held = l; });
    // UpdateReference calls the setter at once, not only on later changes.
    EXPECT_EQ(held, walls);
    // No layer "0" in this table: the removal completes and the holder is left without.
    EXPECT_EQ(layers->Remove("Walls"), walls);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(layers->Count(), 0u);
    EXPECT_EQ(walls->Document(), nullptr);

    // A UCS table has no default: referrers get null.
    auto ucss = UCSTable::Create(*doc);
    auto ucs = std::make_shared<UCS>("Front");
    ucss->Add(ucs);
    std::shared_ptr<UCS> heldUcs;
    ucss->UpdateReference(*holder, ucs, [&](std::shared_ptr<UCS> u) { heldUcs = u; });
    EXPECT_EQ(heldUcs, ucs);
    ucss->Remove("front");
    EXPECT_EQ(heldUcs, nullptr);
}

TEST(TablesReferences, UpdateReferenceStoresTheTablesOwnRecord)
{
    Fixture f;
    auto holder = std::make_shared<doc_test::TestObject>();
    f.doc->AddCadObject(holder);
    std::shared_ptr<LineType> held;
    auto assign = [&](std::shared_ptr<LineType> lt) { held = lt; };

    // The record passed in matches Continuous by name without regard to case, so the setter and
    // the result both get the table's record and the new one is dropped.
    auto result = f.lineTypes->UpdateReference(*holder, std::make_shared<LineType>("continuous"),
                                               assign);
    EXPECT_EQ(result, f.lineTypes->Continuous());
    EXPECT_EQ(held, result);

    auto dashed = std::make_shared<LineType>("DASHED");
    // No record has this name yet, so the table adopts the one passed in, which thereby gets a
    // document and a handle.
    EXPECT_EQ(f.lineTypes->UpdateReference(*holder, dashed, assign), dashed);
    EXPECT_EQ(dashed->Document(), f.doc.get());
    EXPECT_NE(dashed->Handle(), 0u);

    expectError([&] { f.lineTypes->UpdateReference(*holder, nullptr, assign); },
                ErrorKind::NullArgument, "");
    expectError([&] { f.lineTypes->UpdateReference(*holder, dashed, nullptr); },
                ErrorKind::NullArgument, "");
    // This object was never added to the document, so the table refuses to track it.
    doc_test::TestObject stranger;
    expectError([&] { f.lineTypes->UpdateReference(stranger, dashed, assign); },
                ErrorKind::InvalidArgument,
                "The reference must belong to the same document as the table.");
}

TEST(TablesBlockRecords, AnonymousRecordsTakeTheNextStarAName)
{
    BlockRecordsTable table;
    auto first = std::make_shared<BlockRecord>("*U1");
    first->SetIsAnonymous(true);
    table.Add(first);
    // The name is taken, but an anonymous record is given a new one instead of being refused. The
    // first record keeps "*U1".
    auto second = std::make_shared<BlockRecord>("*U1");
    second->SetIsAnonymous(true);
    table.Add(second);
    EXPECT_EQ(second->Name(), "*A0");
    EXPECT_EQ(table["*U1"], first);
    // Adding the same object twice is a different error from a name clash: InvalidArgument here,
    // DuplicateKey for the second "Door" below.
    expectError([&] { table.Add(first); }, ErrorKind::InvalidArgument,
                "The BlockRecord with name *U1 has already been added.");
    table.Add(std::make_shared<BlockRecord>("Door"));
    expectError([&] { table.Add(std::make_shared<BlockRecord>("Door")); },
                ErrorKind::DuplicateKey, "");
    // The three are first, second and one "Door"; neither refused Add counted.
    EXPECT_EQ(table.Count(), 3u);
}

TEST(TablesVPorts, RepeatedNamesLiveUnderTheirHandle)
{
    auto doc = doc_test::NewDocument(10);
    auto vports = VPortsTable::Create(*doc);
    auto active = VPort::Default();
    auto second = VPort::Default();
    vports->Add(active);
    // Both records are named "*Active". The first keeps the plain key, and the second is stored
    // under its handle in decimal, a colon and the name: handle 18 would give "18:*Active".
    vports->Add(second);
    EXPECT_EQ(vports->Count(), 2u);
    EXPECT_EQ((*vports)["*Active"], active);
    EXPECT_NE(second->Handle(), 0u);
    EXPECT_EQ((*vports)[std::to_string(second->Handle()) + ":*Active"], second);

    // A repeated non-default name follows a rename of the right record.
    auto a = std::make_shared<VPort>("Split");
    auto b = std::make_shared<VPort>("Split");
    vports->Add(a);
    vports->Add(b);
    // The rename has to find b under its handle key. Going by the old name "Split" would move a
    // instead.
    b->SetName("Other");
    EXPECT_EQ((*vports)["Split"], a);
    EXPECT_EQ((*vports)["Other"], b);
}

TEST(TablesDocument, RecordsJoinAndLeaveTheDocument)
{
    auto doc = doc_test::NewDocument();
    auto layers = LayersTable::Create(*doc);
    EXPECT_EQ(doc->GetTable<LayersTable>(DocumentTable::Layers), layers);
    EXPECT_EQ(layers->Owner(), doc.get());
    EXPECT_EQ(layers->ObjectName(), "LAYER");
    EXPECT_EQ(layers->QualifiedName(), "Ostrel.Tables.Collections.LayersTable");
    auto walls = std::make_shared<Layer>("Walls");
    layers->Add(walls);
    EXPECT_EQ(walls->Owner(), layers.get());
    // Adding to a table that belongs to a document also makes the record reachable by its handle.
    EXPECT_EQ(doc->GetCadObject(walls->Handle()), walls);

    // A clone is detached and known to no table.
    auto clone = CloneTyped(*walls);
    EXPECT_EQ(clone->Handle(), 0u);
    EXPECT_EQ(clone->Owner(), nullptr);
    // The same rename on a record inside the table would throw DuplicateKey; the clone has no
    // table to object.
    clone->SetName("walls");
    EXPECT_EQ(walls->Name(), "Walls");
}
