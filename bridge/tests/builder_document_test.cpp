// The document builder: filing templates by handle, handing out missing handles, building
// tables, dictionaries and objects, and the common object build of every template.
#include <gtest/gtest.h>

#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layer.h"
#include "document/layout.h"
#include "entities/modeler_geometry.h"
#include "io/cad_document_builder.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/cad_table_template.h"
#include "document_fixtures.h"

using namespace ostrel;
using namespace ostrel::io;
using document::Layer;

namespace {

// Lets a case run single build steps and look at what they report. Both vectors are filled by the
// same handler, so messages[i] and types[i] belong to one notification.
class TestBuilder : public CadDocumentBuilder {
public:
    explicit TestBuilder(document::CadDocument &doc) : CadDocumentBuilder(document::ACadVersion::AC1032, doc)
    {
        // The handler captures this, so it must not be called once the builder is gone; the cases
        // keep the builder as a local for their whole length.
        OnNotification.Add([this](const void *, const NotificationEventArgs &n) {
            messages.push_back(n.Message());
            types.push_back(n.GetNotificationType());
        });
    }
    bool IgnoreProxyGraphics() const override { return true; }
    bool KeepUnknownEntities() const override { return false; }
    bool KeepUnknownNonGraphicalObjects() const override { return keepUnknown; }
    // Reads a member, so a case can switch the option after construction and before the build.
    bool Failsafe() const override { return failsafe; }

    using CadDocumentBuilder::buildDictionaries;
    using CadDocumentBuilder::createMissingHandles;

    // Compares the whole text, so a change to any word or number in a message makes the check
    // fail.
    bool Has(const std::string &m) const { return std::find(messages.begin(), messages.end(), m) != messages.end(); }

    bool failsafe = true;
    bool keepUnknown = false;
    std::vector<std::string> messages;
    std::vector<NotificationType> types;
};

// The handle is set before the template is filed because filing goes by it; 0 stands for an object
// that still needs one.
std::shared_ptr<CadTemplate> layerTemplate(const std::string &name, uint64_t handle)
{
    auto layer = std::make_shared<Layer>(name);
    layer->SetHandle(handle);
    return std::make_shared<CadTableEntryTemplate<Layer>>(layer);
}

// A template whose own build step fails.
class FailingTemplate : public CadTemplateT<document::XRecord> {
public:
    using CadTemplateT::CadTemplateT;

protected:
    // Overrides the inner build step that the public Build calls, so the exception arises inside
    // the normal build of a filed template.
    void build(CadDocumentBuilder &) override { throw CadException(ErrorKind::FormatError, "broken record"); }
};

} // namespace

// Traces handles from filing to assignment: 5 is taken by "a", the second 5 is cleared, and the
// three objects without a number get theirs from the seed.
TEST(DocumentBuilder, RepeatedAndMissingHandlesGetFreshNumbersInArrivalOrder)
{
    auto docPtr = doc_test::NewDocument(0x100);
    document::CadDocument &doc = *docPtr;
    TestBuilder b(doc);
    std::vector<std::shared_ptr<CadTemplate>> t = {layerTemplate("a", 5), layerTemplate("b", 5),
                                                   layerTemplate("c", 0), layerTemplate("d", 0)};
    // Counts the Read stage alone, since the event reports other stages as well.
    int progress = 0;
    b.OnProgress.Add([&](const void *, const ProgressEventArgs &p) {
        if (p.Stage() == ReadStage::Read) ++progress;
    });
    for (auto &x : t) b.AddTemplate(x);
    b.InitialHandSeed = 47; // the header's seed is above the handles read
    EXPECT_TRUE(b.Has("Repeated handle found 5."));
    // The object filed second loses its handle and from here on waits like those filed with 0; the
    // first keeps its number.
    EXPECT_EQ(t[1]->CadObject->Handle(), 0u);
    // Numbers start one above the seed and follow filing order: 48 for the repeated "b", 49 for
    // "c", 50 for "d".
    b.createMissingHandles();
    EXPECT_EQ(t[0]->CadObject->Handle(), 5u);
    EXPECT_EQ(t[1]->CadObject->Handle(), 48u);
    EXPECT_EQ(t[2]->CadObject->Handle(), 49u);
    EXPECT_EQ(t[3]->CadObject->Handle(), 50u);
    // The seed ends on the last number given, so a further run would continue from 51.
    EXPECT_EQ(b.InitialHandSeed, 50u);
    EXPECT_EQ(progress, 7); // four reads, three again when the handles are given

    // A seed set below a mapped handle never hands that handle out again.
    TestBuilder low(doc);
    auto high = layerTemplate("h", 90);
    low.AddTemplate(high);
    // Lowered after 90 was filed. Counting from the seed alone would give 11; the highest handle
    // filed counts too, so the next number is 91.
    low.InitialHandSeed = 10;
    auto waiting = layerTemplate("w", 0);
    low.AddTemplate(waiting);
    low.createMissingHandles();
    EXPECT_EQ(waiting->CadObject->Handle(), 91u);

    std::shared_ptr<Layer> found;
    // 49 was assigned a moment ago, so this also shows that the new numbers can be looked up. Zero
    // and an absent handle find nothing.
    EXPECT_TRUE(b.TryGetCadObject<Layer>(49u, found));
    EXPECT_FALSE(b.TryGetCadObject<Layer>(0u, found));
    EXPECT_FALSE(b.TryGetCadObject<Layer>(std::nullopt, found));
    std::shared_ptr<document::CadDictionary> wrongKind;
    // Handle 49 exists but is a layer; asking for another type fails instead of giving back a
    // wrongly typed pointer.
    EXPECT_FALSE(b.TryGetCadObject(49u, wrongKind));
}

// Entries are listed in the table template by handle and resolved during BuildTables, which is why
// the layer templates can be filed after the table that names them.
TEST(DocumentBuilder, TablesTakeTheirEntriesAndReportConflicts)
{
    auto docPtr = doc_test::NewDocument(0x100);
    document::CadDocument &doc = *docPtr;
    TestBuilder b(doc);
    auto table = std::make_shared<document::LayersTable>();
    table->SetHandle(2);
    auto tableTemplate = std::make_shared<CadTableTemplate<Layer>>(table);
    tableTemplate->EntryHandles().Add(10);
    tableTemplate->EntryHandles().Add(10); // listed twice, kept once
    tableTemplate->EntryHandles().Add(11);
    tableTemplate->EntryHandles().Add(12); // no template: skipped silently
    b.AddTemplate(tableTemplate);
    b.AddTemplate(layerTemplate("Walls", 10));
    // Differs from the first name in case alone. Names are unique without regard to case, so this
    // entry is reported and left out.
    b.AddTemplate(layerTemplate("WALLS", 11));
    // Has to be set before RegisterTables, which passes the builder's tables on to the document.
    b.Layers = table;

    b.RegisterTables();
    b.BuildTables();
    EXPECT_EQ(table->Count(), 1u);
    EXPECT_TRUE(b.Has("[AcDbSymbolTable] the entry WALLS already exists"));
    EXPECT_TRUE(b.Has("Table APPID not found in the document"));
    EXPECT_FALSE(b.Has("Table LAYER not found in the document"));
    // The document holds this very table, not a copy, so entries added through either are seen by
    // both.
    EXPECT_EQ(doc.GetTable(document::DocumentTable::Layers), table);

    std::shared_ptr<Layer> layer;
    EXPECT_TRUE(b.TryGetTableEntry("wAlLs", layer));
    // Handle 10 shows that the first of the two conflicting layers is the one that stayed.
    EXPECT_EQ(layer->Handle(), 10u);
    EXPECT_FALSE(b.TryGetTableEntry("", layer));
}

// A name asked again answers as the table does after renames, removals and a new table.
TEST(DocumentBuilder, TableEntryByNameFollowsTheTable)
{
    auto docPtr = doc_test::NewDocument(0x100);
    TestBuilder b(*docPtr);
    auto walls = std::make_shared<Layer>("Walls");
    auto doors = std::make_shared<Layer>("Doors");
    b.Layers->Add(walls);
    b.Layers->Add(doors);
    std::shared_ptr<Layer> found;
    // Names alternate and repeat, so an answer kept from an earlier call must not be given for
    // another name, while "WALLS" has to reach the same layer as "Walls".
    for (const char *name : {"Walls", "Doors", "WALLS", "Walls", "Doors"}) {
        ASSERT_TRUE(b.TryGetTableEntry(name, found)) << name;
        EXPECT_EQ(found, std::string(name) == "Doors" ? doors : walls) << name;
    }

    // The rename leaves the number of entries and the object as they were, and still the old name
    // has to stop answering at once.
    walls->SetName("Partitions");
    EXPECT_FALSE(b.TryGetTableEntry("Walls", found));
    ASSERT_TRUE(b.TryGetTableEntry("Partitions", found));
    EXPECT_EQ(found, walls);
    // The freed name can be taken by a new layer, and the lookup must then give that one, not the
    // layer that used to bear it.
    auto newWalls = std::make_shared<Layer>("Walls");
    b.Layers->Add(newWalls);
    ASSERT_TRUE(b.TryGetTableEntry("Walls", found));
    EXPECT_EQ(found, newWalls);

    // As many entries as before, one of them another record.
    b.Layers->Remove("Doors");
    auto otherDoors = std::make_shared<Layer>("Doors");
    b.Layers->Add(otherDoors);
    // The table held three entries before the swap and holds three now, so comparing counts would
    // not reveal that the earlier "Doors" is gone.
    ASSERT_TRUE(b.TryGetTableEntry("Doors", found));
    EXPECT_EQ(found, otherDoors);

    // The replacement table is empty; an answer remembered from the previous table would wrongly
    // find "Doors" here.
    b.Layers = std::make_shared<document::LayersTable>();
    EXPECT_FALSE(b.TryGetTableEntry("Doors", found));
}

// The root is recognised by its owner handle 0, and child dictionaries are then reached from its
// entries by handle.
TEST(DocumentBuilder, DictionariesFindTheirRootAndEntries)
{
    auto docPtr = doc_test::NewDocument(0x100);
    document::CadDocument &doc = *docPtr;
    TestBuilder b(doc);
    auto root = std::make_shared<CadDictionaryTemplate>();
    root->CadObject->SetHandle(0xC);
    root->OwnerHandle = 0;
    root->Entries["ACAD_GROUP"] = 0xD;
    // An entry without a handle is reported and skipped. The message below names the dictionary in
    // decimal: 0xC is 12.
    root->Entries["MISSING"] = std::nullopt;
    auto groups = std::make_shared<CadDictionaryTemplate>();
    groups->CadObject->SetHandle(0xD);
    groups->OwnerHandle = 0; // a second owner-0 dictionary stays ordinary
    b.AddTemplate(root);
    b.AddTemplate(groups);
    b.buildDictionaries();

    EXPECT_EQ(doc.RootDictionary(), root->CadObject);
    auto rootDict = root->Typed();
    ASSERT_TRUE(rootDict->ContainsKey("ACAD_GROUP"));
    // The child was given no name of its own; it takes the key under which the root lists it.
    EXPECT_EQ(groups->Typed()->Name(), "ACAD_GROUP");
    EXPECT_TRUE(b.Has("Entry not found MISSING| for dictionary |12"));
    // The named collections are bound over the read dictionaries; the missing ones are
    // created empty.
    ASSERT_TRUE(doc.Groups());
    // The collection works on the dictionary that was read, so groups added to it land in the same
    // object.
    EXPECT_EQ(doc.Groups()->Dictionary(), groups->Typed());
    ASSERT_TRUE(doc.Layouts());
    EXPECT_EQ(doc.Layouts()->Dictionary()->Count(), 0u);
    // A collection created empty is also entered in the root, so it belongs to the document's
    // dictionary tree.
    EXPECT_TRUE(rootDict->ContainsKey("ACAD_LAYOUT"));
    ASSERT_TRUE(doc.Scales());
    EXPECT_EQ(doc.Scales()->Items().size(), 0u);
    EXPECT_EQ(std::find(b.types.begin(), b.types.end(), NotificationType::NotImplemented), b.types.end());

    // Without a root the step reports the problem and returns normally.
    auto otherPtr = doc_test::NewDocument();
    document::CadDocument &other = *otherPtr;
    TestBuilder none(other);
    none.buildDictionaries();
    EXPECT_TRUE(none.Has("The root dictionary could not be found."));
}

// Covers the references that each template resolves in the same way: extension dictionary,
// reactors and extended data, with one good and one bad target for the last two.
TEST(DocumentBuilder, CommonBuildResolvesReferencesOnce)
{
    auto docPtr = doc_test::NewDocument(0x100);
    document::CadDocument &doc = *docPtr;
    TestBuilder b(doc);
    auto xdict = std::make_shared<CadDictionaryTemplate>();
    xdict->CadObject->SetHandle(0x20);
    auto app = std::make_shared<document::AppId>("MYAPP");
    app->SetHandle(0x21);
    b.AppIds->Add(app);
    b.AddTemplate(std::make_shared<CadTableEntryTemplate<document::AppId>>(app));
    b.AddTemplate(xdict);

    auto t = layerTemplate("L", 0x30);
    t->XDictHandle = 0x20;
    // One dictionary serves as both extension dictionary and reactor, so the two references are
    // resolved independently. 0x99 belongs to no object and appears as 153 in the message.
    t->ReactorsHandles.Add(0x20);
    t->ReactorsHandles.Add(0x99);
    // The table holds "MYAPP", so the application name must match without regard to case. "NOAPP"
    // matches nothing, which leaves one set of extended data on the layer.
    t->EDataTemplateByAppName["myapp"] = {};
    t->EDataTemplateByAppName["NOAPP"] = {};
    // A layer cannot take a class definition; this is reported and the rest of the build goes on.
    t->DxfClass = std::make_shared<document::DxfClass>();
    b.AddTemplate(t);

    int built = 0;
    b.OnProgress.Add([&](const void *, const ProgressEventArgs &p) {
        if (p.Stage() == ReadStage::Build) ++built;
    });
    t->Build(b);
    // The second call must do nothing. Otherwise the counter would reach 2 and the missing reactor
    // would be reported twice.
    t->Build(b);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(t->CadObject->XDictionary(), xdict->CadObject);
    EXPECT_EQ(t->CadObject->Reactors().size(), 1u);
    EXPECT_EQ(std::count(b.messages.begin(), b.messages.end(), "Reactor with handle 153 not found"), 1);
    EXPECT_TRUE(b.Has("AppId in extended data with handle NOAPP not found"));
    EXPECT_TRUE(b.Has("Ostrel.Tables.Layer does not implement IDxfClassDefined"));
    EXPECT_EQ(t->CadObject->ExtendedData().Count(), 1u);
}

// A failing object build is reported and the object dropped under Failsafe; without Failsafe
// it ends the build.
TEST(DocumentBuilder, FailsafeDropsAnObjectThatCannotBeBuilt)
{
    auto docPtr = doc_test::NewDocument(0x100);
    document::CadDocument &doc = *docPtr;
    TestBuilder b(doc);
    // Filed ahead of the others, so the later layer being built proves that the build went on
    // after the failure.
    auto bad = std::make_shared<FailingTemplate>(std::make_shared<document::XRecord>("bad"));
    bad->CadObject->SetHandle(0x40);
    auto good = layerTemplate("after", 0x41);
    b.AddTemplate(bad);
    b.AddTemplate(std::make_shared<CadTemplateT<document::XRecord>>(std::make_shared<document::XRecord>("ok")));
    b.AddTemplate(good);
    b.BuildDocument();
    EXPECT_TRUE(good->HasBeenBuilt);
    ASSERT_FALSE(b.types.empty());
    EXPECT_EQ(b.types.front(), NotificationType::Error);
    std::shared_ptr<document::XRecord> gone;
    // The dropped object can no longer be found by its handle, so a later reference to 0x40 is
    // treated like one to an object that does not exist.
    EXPECT_FALSE(b.TryGetCadObject(0x40u, gone));

    // The second builder starts with no templates of its own; both work on the same document, and
    // the failing record gets a handle not used above.
    TestBuilder strict(doc);
    strict.failsafe = false;
    auto bad2 = std::make_shared<FailingTemplate>(std::make_shared<document::XRecord>("bad"));
    bad2->CadObject->SetHandle(0x50);
    strict.AddTemplate(bad2);
    EXPECT_THROW(strict.BuildDocument(), CadException);
}

// Records are matched to solids by the handle in their id column, and the bytes of the data column
// become the solid's ACIS data.
TEST(DocumentBuilder, DataStorageGivesModelerGeometryItsAcisData)
{
    auto docPtr = doc_test::NewDocument(0x100);
    document::CadDocument &doc = *docPtr;
    TestBuilder b(doc);
    auto solid = std::make_shared<entities::Solid3D>();
    solid->SetHandle(0x60);
    // The solid goes straight into the document without a template, because this step looks its
    // objects up there.
    doc.AddCadObject(solid);

    b.DataStorage = std::make_shared<CadFileDataStorage>();
    // The subscript creates a column on first use, so each record ends up with an id column and a
    // data column.
    auto record = [](uint64_t handle, std::vector<uint8_t> data) {
        AcdsRecord r;
        r.Columns[CadFileDataStorage::AcDbDsId].Handle = handle;
        r.Columns[CadFileDataStorage::AsmData].Data = std::make_shared<MemoryStream>(std::move(data));
        return r;
    };
    b.DataStorage->Records.push_back(record(0x60, {1, 2, 3}));
    b.DataStorage->Records.push_back(record(0x61, {4}));
    // Shares the handle of the good record and comes after it, so the final bytes also show that a
    // record without data does not erase what was set before.
    AcdsRecord noData;
    noData.Columns[CadFileDataStorage::AcDbDsId].Handle = 0x60;
    b.DataStorage->Records.push_back(noData); // skipped: no ASM_Data column
    b.BuildDataStorage();
    ASSERT_TRUE(solid->AcisData().has_value());
    EXPECT_EQ(*solid->AcisData(), (std::vector<uint8_t>{1, 2, 3}));
    // 97 is 0x61, the handle without a solid. The exact comparison also shows that the record
    // without data is passed over without a message.
    EXPECT_EQ(b.messages, std::vector<std::string>{"ModelerGeometry with handle 97 not found in the document"});
}
