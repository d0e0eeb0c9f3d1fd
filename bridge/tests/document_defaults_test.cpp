// The default document: tables, root dictionary, collections, default entries, the two
// spaces and their layouts; current entries; class and reactor upkeep before writing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <memory>

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "document/layout.h"
#include "document/object_collections.h"
#include "document/side_records.h"
#include "document/annotation_objects.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "document/type_test.h"
#include "document_fixtures.h"
#include "entities/modeler_geometry.h"
#include "io/file_data_storage.h"
#include "entities/line.h"
#include "entities/raster_image.h"
#include "entities/viewport.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::document;

TEST(DocumentDefaults, NewDocumentHasTheStandardHandlesAndEntries)
{
    CadDocument doc;
    ASSERT_TRUE(doc.Header());
    EXPECT_EQ(doc.Header()->Version(), ACadVersion::AC1032);
    EXPECT_TRUE(doc.SummaryInfo());

    // The order in which a new document creates its tables. Handles are given out in that order,
    // so BlockRecords has handle 1 and AppIds 9; moving a table here or in the document shifts the
    // handles after it.
    const DocumentTable order[] = {
        DocumentTable::BlockRecords, DocumentTable::Layers,   DocumentTable::DimensionStyles,
        DocumentTable::TextStyles,   DocumentTable::LineTypes, DocumentTable::Views,
        DocumentTable::UCSs,         DocumentTable::VPorts,   DocumentTable::AppIds,
    };
    for (size_t i = 0; i < std::size(order); ++i) {
        auto table = doc.GetTable(order[i]);
        ASSERT_TRUE(table) << i;
        EXPECT_EQ(table->Handle(), i + 1) << i;
    }
    auto root = std::dynamic_pointer_cast<CadDictionary>(doc.RootDictionary());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Name(), "ROOT");
    EXPECT_EQ(root->Handle(), 10u);
    auto entries = root->Entries();
    // The loop below reads fourteen entries by index, so a shorter dictionary must end the test
    // here.
    ASSERT_GE(entries.size(), 14u);
    // The root dictionary took handle 10, and its first fourteen entries follow as 11 to 24 in
    // entry order.
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(entries[i]->Handle(), 11 + i) << entries[i]->Name();

    uint64_t highest = 0;
    for (const auto &o : doc.Objects()) highest = std::max(highest, o->Handle());
    // The seed is the next free handle, one above the highest in use. A lower seed would let a
    // later object receive a handle that is already taken.
    EXPECT_EQ(doc.Header()->HandleSeed(), highest + 1);

    EXPECT_TRUE(doc.AppIds()->Contains("ACAD"));
    EXPECT_TRUE(doc.LineTypes()->Contains("ByLayer"));
    EXPECT_TRUE(doc.LineTypes()->Contains("ByBlock"));
    EXPECT_TRUE(doc.LineTypes()->Contains("Continuous"));
    EXPECT_TRUE(doc.Layers()->Contains("0"));
    EXPECT_TRUE(doc.TextStyles()->Contains("Standard"));
    EXPECT_TRUE(doc.DimensionStyles()->Contains("Standard"));
    EXPECT_TRUE(doc.VPorts()->Contains("*Active"));
    EXPECT_EQ(doc.Scales()->Items().size(), 17u);
    EXPECT_TRUE(doc.MLineStyles()->GetEntry("Standard"));
    EXPECT_TRUE(doc.Materials()->GetEntry("Global"));

    auto model = doc.ModelSpace();
    // The layouts are reached through the two space records, so both records must exist before
    // they are followed.
    auto paper = doc.PaperSpace();
    ASSERT_TRUE(model && paper);
    ASSERT_TRUE(model->GetLayout() && paper->GetLayout());
    EXPECT_EQ(model->GetLayout()->Name(), "Model");
    EXPECT_EQ(paper->GetLayout()->Name(), "Layout1");
    // Model is the other layout; the first paper layout has tab 1.
    EXPECT_EQ(paper->GetLayout()->TabOrder(), 1);
    EXPECT_EQ(doc.Layouts()->Items().size(), 2u);
    EXPECT_EQ(paper->GetLayout()->Document(), &doc);
    auto vp = paper->GetLayout()->PaperViewport();
    ASSERT_TRUE(vp);
    EXPECT_EQ(vp->Document(), &doc);
    EXPECT_EQ(vp->Center(), (math::XYZ{148.5, 105, 0}));
    // The viewport that belongs to the paper layout is protected: Remove refuses it and returns
    // false.
    EXPECT_FALSE(paper->Entities().Remove(vp));
}

TEST(DocumentDefaults, CreateDefaultsKeepsWhatIsThere)
{
    auto doc = doc_test::NewDocument(0x100);
    auto root = CadDictionary::CreateRoot();
    // Takes a standard entry out of the root, so that CreateDefaults has a gap to fill beside the
    // custom entry it must leave alone.
    root->Remove(CadDictionary::AcadGroup);
    auto custom = std::make_shared<CadDictionary>("MY_APP_DATA");
    root->Add(custom);
    doc->SetRootDictionary(root);
    // The document now has a layer table with one layer but without the default layer "0".
    auto layers = LayersTable::Create(*doc);
    auto red = std::make_shared<Layer>("Red");
    layers->Add(red);

    doc->CreateDefaults();
    // The comparisons are by pointer: the root, the table and the layer must be the same objects
    // as before, not equal replacements.
    EXPECT_EQ(doc->RootDictionary(), root);
    EXPECT_EQ(root->GetEntry<CadDictionary>("MY_APP_DATA"), custom);
    // The removed entry is back in the same root.
    EXPECT_TRUE(root->GetEntry<CadDictionary>(CadDictionary::AcadGroup));
    EXPECT_EQ(doc->Layers(), layers);
    EXPECT_EQ((*layers)["Red"], red);
    EXPECT_TRUE(layers->Contains("0"));
    ASSERT_TRUE(doc->Groups());
    // The dictionary behind the collection has to be registered in the document too, not merely
    // created.
    EXPECT_EQ(doc->Groups()->Dictionary()->Document(), doc.get());

    // A second run adds nothing.
    size_t count = doc->ObjectCount();
    doc->CreateDefaults();
    EXPECT_EQ(doc->ObjectCount(), count);
    EXPECT_EQ(doc->Layouts()->Items().size(), 2u);
}

TEST(DocumentDefaults, SpaceRecordsWithoutLayoutsGetTheirLayouts)
{
    // Records as light writers leave them: the spaces without layouts, besides a further paper
    // space whose layout already holds the name "Layout1".
    auto doc = doc_test::NewDocument(0x100);
    // The root dictionary and the collections built on it come first, because doc->Layouts() is
    // used below, before CreateDefaults has run.
    doc->SetRootDictionary(CadDictionary::CreateRoot());
    doc->UpdateCollections(true, false);
    auto records = BlockRecordsTable::Create(*doc);
    std::map<std::string, std::shared_ptr<BlockRecord>> made;
    // The names probe which records count as spaces. Upper-case "*PAPER_SPACE" does, and so do
    // names with a number at the end; "*Paper_SpaceX" and "DOOR" do not.
    for (const char *name : {"*Model_Space", "*PAPER_SPACE", "*Paper_Space0", "*Paper_Space1", "*Paper_SpaceX", "DOOR"}) {
        made[name] = std::make_shared<BlockRecord>(name);
        records->Add(made[name]);
    }
    // This layout occupies the name "Layout1" and tab 1, so the layouts made for the other paper
    // spaces must go around both.
    auto kept = std::make_shared<Layout>("Layout1");
    kept->SetAssociatedBlock(made["*Paper_Space1"]);
    kept->SetTabOrder(1);
    doc->Layouts()->Add(kept);

    doc->CreateDefaults();
    struct Expected {
        const char *record, *layout;
        // Model gets tab 0. Name and tab 1 are taken, so "*PAPER_SPACE" receives Layout2 with tab
        // 2 and "*Paper_Space0" Layout3 with tab 3, in the order of the records.
        int tab;
    } expected[] = {{"*Model_Space", "Model", 0}, {"*PAPER_SPACE", "Layout2", 2}, {"*Paper_Space0", "Layout3", 3},
                    {"*Paper_Space1", "Layout1", 1}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.record);
        auto layout = made[e.record]->GetLayout();
        // The lines below follow this pointer, so a missing layout ends the whole test, with the
        // record named by the trace.
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->Name(), e.layout);
        EXPECT_EQ(layout->TabOrder(), e.tab);
        // The link has to hold in both directions, from record to layout and back, and the layout
        // must also be found by name in the collection.
        EXPECT_EQ(layout->AssociatedBlock(), made[e.record]);
        EXPECT_EQ(doc->Layouts()->GetEntry(e.layout), layout);
        EXPECT_EQ(layout->Document(), doc.get());
        EXPECT_EQ(layout->IsPaperSpace(), e.tab != 0);
    }
    // The record that already had a layout keeps that very object.
    EXPECT_EQ(made["*Paper_Space1"]->GetLayout(), kept);
    EXPECT_FALSE(made["*Paper_SpaceX"]->GetLayout());
    EXPECT_FALSE(made["DOOR"]->GetLayout());
    // Three layouts were made and one was kept.
    EXPECT_EQ(doc->Layouts()->Items().size(), 4u);
    // The existing records keep their entities: no paper viewport is added to them.
    EXPECT_TRUE(made["*PAPER_SPACE"]->Entities().Elements().empty());
    // Still the six records from above: the upper-case name was recognised as the paper space, so
    // no second one was added.
    EXPECT_EQ(records->Count(), 6u);

    // Once the gaps are filled, a further run finds nothing to create.
    size_t count = doc->ObjectCount();
    doc->CreateDefaults();
    EXPECT_EQ(doc->ObjectCount(), count);
}

TEST(DocumentDefaults, CurrentEntriesGoThroughTheTables)
{
    CadDocument doc;
    EXPECT_EQ(doc.GetCurrent<Layer>()->Name(), "0");
    EXPECT_EQ(doc.GetCurrent<TextStyle>()->Name(), "Standard");
    EXPECT_EQ(doc.GetCurrent<MLineStyle>()->Name(), "Standard");

    auto walls = std::make_shared<Layer>("Walls");
    // The layer is not in the table yet. SetCurrent adds it there and stores its name in the
    // header, and GetCurrent then finds it through that name.
    doc.SetCurrent(walls);
    EXPECT_EQ(doc.Header()->CurrentLayerName(), "Walls");
    EXPECT_EQ((*doc.Layers())["Walls"], walls);
    EXPECT_EQ(doc.GetCurrent<Layer>(), walls);

    // An entry of a present name selects the table's entry, not the given one.
    auto other = std::make_shared<LineType>("Continuous");
    doc.SetCurrent(other);
    EXPECT_EQ(doc.GetCurrent<LineType>(), doc.LineTypes()->Continuous());

    const std::string expected =
        "The type Ostrel.Objects.Scale is not a configurable type in the document.";
    // raised runs the call and hands back the exception for inspection. Scale stands for a type
    // that has no current entry; reading and setting fail with the same kind and message.
    auto e = test_support::raised([&] { doc.GetCurrent<Scale>(); });
    EXPECT_EQ(e.Kind(), ErrorKind::NotSupported);
    EXPECT_EQ(e.what(), expected);
    e = test_support::raised([&] { doc.SetCurrent(std::make_shared<Scale>("1:3")); });
    EXPECT_EQ(e.Kind(), ErrorKind::NotSupported);
    EXPECT_EQ(e.what(), expected);
}

TEST(DocumentDefaults, ClassesCountTheRegisteredObjects)
{
    CadDocument doc;
    // With true the class list is built anew from the objects in the document.
    doc.UpdateDxfClasses(true);
    std::shared_ptr<DxfClass> layout;
    ASSERT_TRUE(doc.Classes().TryGetByName("LAYOUT", layout));
    // One instance for each layout of a new document, Model and Layout1.
    EXPECT_EQ(layout->InstanceCount, 2);
    auto items = doc.Classes().Items();
    for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->ClassNumber, 500 + int(i));

    // Without reset the counts start again from zero and stay in place.
    auto extra = std::make_shared<DxfClass>();
    extra->DxfName = "KV_UNUSED";
    extra->CppClassName = "KvUnused";
    doc.Classes().Add(extra);
    doc.UpdateDxfClasses(false);
    // Still 2 and not 4, read through the pointer obtained earlier: the same record was recounted,
    // not replaced.
    EXPECT_EQ(layout->InstanceCount, 2);
    EXPECT_EQ(extra->InstanceCount, 0);
    EXPECT_TRUE(doc.Classes().Contains("KV_UNUSED"));
    doc.UpdateDxfClasses(true);
    EXPECT_FALSE(doc.Classes().Contains("KV_UNUSED"));
}

TEST(DocumentDefaults, DataStorageHoldsTheSolidsWithAcisData)
{
    CadDocument doc;
    // Without any solid there is nothing to store, and the result is null rather than an empty
    // storage.
    EXPECT_FALSE(doc.CreateDataStorage());
    // Two solids that must not count: one whose data was set but is empty, and one whose data was
    // never set.
    auto empty = std::make_shared<entities::Solid3D>();
    empty->SetAcisData(std::vector<uint8_t>{});
    doc.ModelSpace()->Entities().Add(empty);
    doc.ModelSpace()->Entities().Add(std::make_shared<entities::Solid3D>());
    EXPECT_FALSE(doc.CreateDataStorage());

    auto solid = std::make_shared<entities::Solid3D>();
    solid->SetAcisData(std::vector<uint8_t>{1, 2, 3});
    doc.ModelSpace()->Entities().Add(solid);
    auto storage = doc.CreateDataStorage();
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->Schemes.size(), 6u);
    // The space now holds three solids, but only the one with the bytes 1, 2, 3 yields a record.
    ASSERT_EQ(storage->Records.size(), 1u);
}

TEST(DocumentDefaults, ImageReactorsAreMadeAfreshForEachWrite)
{
    CadDocument doc;
    auto definition = std::make_shared<ImageDefinition>("site");
    auto image = std::make_shared<entities::RasterImage>(definition);
    doc.ModelSpace()->Entities().Add(image);
    // Read back after the image has joined the document, so the checks follow the definition that
    // the image refers to from then on.
    auto held = image->Definition();
    ASSERT_TRUE(held);

    // Makes a reactor for the image and ties it in at four places: the image points to it, it
    // points back as image and owner, the document finds it by handle, and the definition lists
    // it.
    doc.UpdateImageReactors();
    auto first = image->DefinitionReactor();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ClassVersion(), 2);
    EXPECT_EQ(first->Image(), image);
    EXPECT_EQ(first->Owner(), image.get());
    EXPECT_EQ(doc.GetCadObject(first->Handle()), first);
    ASSERT_EQ(held->Reactors().size(), 1u);
    EXPECT_EQ(held->Reactors()[0], first);

    doc.UpdateImageReactors();
    auto second = image->DefinitionReactor();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The old handle may be unused or given to another object by now; what matters is that it no
    // longer leads to the old reactor.
    EXPECT_NE(doc.GetCadObject(first->Handle()), first);
    EXPECT_EQ(first->Document(), nullptr);
    EXPECT_EQ(doc.GetCadObject(second->Handle()), second);
    // One entry, not two: the reactor of the earlier write has to leave the definition's list, or
    // the list would grow with each write.
    ASSERT_EQ(held->Reactors().size(), 1u);
    EXPECT_EQ(held->Reactors()[0], second);
    EXPECT_EQ(doc.GetInstanceCount("IMAGEDEF_REACTOR"), 1);
}

TEST(DocumentDefaults, ImageReactorsOfASharedDefinitionKeepTheirOrderAndTheOtherReactors)
{
    CadDocument doc;
    auto definition = std::make_shared<ImageDefinition>("site");
    std::vector<std::shared_ptr<entities::RasterImage>> images;
    for (int i = 0; i < 3; ++i) {
        images.push_back(std::make_shared<entities::RasterImage>(definition));
        // All three images refer to one definition, so their reactors gather in a single list.
        doc.ModelSpace()->Entities().Add(images.back());
    }
    auto held = images[0]->Definition();
    ASSERT_TRUE(held);
    // A reactor of another kind stays through every write.
    auto other = std::make_shared<XRecord>();
    held->AddReactor(other);

    for (int write = 0; write < 3; ++write) {
        doc.UpdateImageReactors();
        // Taken again in each round, since the update exchanges the image reactors.
        const auto reactors = held->Reactors();
        // The XRecord plus one reactor for each of the three images.
        ASSERT_EQ(reactors.size(), 4u) << "write " << write;
        // The foreign reactor was there first and stays in front; the new image reactors follow in
        // the order of the images.
        EXPECT_EQ(reactors[0], other);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(reactors[1 + i], images[i]->DefinitionReactor()) << i;
        EXPECT_EQ(doc.GetInstanceCount("IMAGEDEF_REACTOR"), 3);
    }
}

TEST(DocumentDefaults, ReactorsAndClassesOfALargeDocumentFollowItsOrder)
{
    // Enough objects for the walks to go in parts: images and their definitions lie in several.
    CadDocument doc;
    std::vector<std::shared_ptr<entities::RasterImage>> images;
    std::vector<std::shared_ptr<ImageDefinition>> definitions;
    for (int i = 0; i < 3; ++i) definitions.push_back(std::make_shared<ImageDefinition>("site" + std::to_string(i)));
    for (size_t i = 0; i < 100000; ++i) {
        // True for i = 7, 23463, 46919, 70375 and 93831, which gives five images far apart among
        // the lines. The definitions are used in turn as 0, 1, 2, 0, 1, so the first two are
        // shared by images that lie far from each other.
        if (i % 23456 == 7) {
            images.push_back(std::make_shared<entities::RasterImage>(definitions[images.size() % 3]));
            doc.ModelSpace()->Entities().Add(images.back());
        } else {
            doc.ModelSpace()->Entities().Add(std::make_shared<entities::Line>());
        }
    }
    ASSERT_EQ(images.size(), 5u);
    // The second round has to replace the reactors of the first and arrive at the same order and
    // counts.
    for (int write = 0; write < 2; ++write) {
        SCOPED_TRACE(write);
        // The reactors come before the classes, because they are registered objects that the class
        // counts include. In the other order the first round would count no IMAGEDEF_REACTOR.
        doc.UpdateImageReactors();
        doc.UpdateDxfClasses(true);
        for (const auto &definition : definitions) {
            // The reactors this definition should list, in document order, because images was
            // filled in that order.
            std::vector<std::shared_ptr<CadObject>> expected;
            for (const auto &image : images)
                if (image->Definition() == definition) expected.push_back(image->DefinitionReactor());
            EXPECT_EQ(definition->Reactors(), expected);
        }
        // The classes as a walk in order finds them: first met first, each counted.
        std::vector<std::string> order;
        std::map<std::string, int> counts;
        for (const auto &object : doc.Objects())
            if (const auto *defined = dynamic_cast<const IDxfClassDefined *>(object.get())) {
                const std::string name = defined->GetDxfClass()->DxfName;
                // A name met for the first time starts at 0, so it enters order once, while the
                // count rises with each object.
                if (counts[name]++ == 0) order.push_back(name);
            }
        std::vector<std::string> listed;
        for (const auto &c : doc.Classes().Items()) {
            listed.push_back(c->DxfName);
            // A listed class that the walk never met would be compared with 0 here, and the
            // comparison of the two lists below would fail as well.
            EXPECT_EQ(c->InstanceCount, counts[c->DxfName]) << c->DxfName;
        }
        EXPECT_EQ(listed, order);
        EXPECT_EQ(counts["IMAGE"], 5);
        EXPECT_EQ(counts["IMAGEDEF_REACTOR"], 5);
        EXPECT_EQ(doc.GetInstanceCount("IMAGEDEF_REACTOR"), 5);
    }
}

TEST(DocumentDefaults, TypeTestsAnswerAsTheCastForEveryType)
{
    // More kinds than the cache has slots, interleaved, so answers are evicted and asked again.
    std::vector<std::shared_ptr<CadObject>> objects = {
        std::make_shared<entities::RasterImage>(),  std::make_shared<XRecord>(),
        std::make_shared<entities::Solid3D>(),      std::make_shared<ImageDefinition>("a"),
        std::make_shared<ImageDefinitionReactor>(), std::make_shared<entities::Viewport>(),
        std::make_shared<Layout>(),                 std::make_shared<CadDictionary>(),
        std::make_shared<Group>(),                  std::make_shared<Layer>("L"),
    };
    // One tester for each target type, kept through all rounds, so that later answers can come
    // from what it remembered earlier.
    TypeTest<IDxfClassDefined> classDefined;
    TypeTest<NonGraphicalObject> nonGraphical;
    TypeTest<entities::Entity> entity;
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < objects.size(); ++i) {
            // 7 and 10 share no factor, so each round visits all ten objects: round 0 goes 0, 7,
            // 4, 1, 8, 5, 2, 9, 6, 3, and the next rounds start one further on. With a list whose
            // length is a multiple of 7 the step would skip objects, so it must change if the list
            // grows to such a length.
            const CadObject &o = *objects[(i * 7 + round) % objects.size()];
            // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, which
            // makes it the plain reference answer for the cached test.
            EXPECT_EQ(classDefined(o), dynamic_cast<const IDxfClassDefined *>(&o) != nullptr) << o.QualifiedName();
            EXPECT_EQ(nonGraphical(o), dynamic_cast<const NonGraphicalObject *>(&o) != nullptr) << o.QualifiedName();
            EXPECT_EQ(entity(o), dynamic_cast<const entities::Entity *>(&o) != nullptr) << o.QualifiedName();
        }
}
