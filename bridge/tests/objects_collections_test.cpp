// Scales, groups, draw order, definitions, filters, geodata and the typed collections of the
// root dictionary.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "document/annotation_context.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/collection_references.h"
#include "document/object_collections.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "entities/dimension_kinds.h"
#include "entities/line.h"
#include "entities/mline.h"
#include "entities/raster_image.h"
#include "entities/underlay.h"
#include "io/cad_exception.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;
using ostrel::entities::Entity;
using ostrel::entities::Line;
namespace math = ostrel::math;

namespace {

using test_support::kindOf;

// A document with a registered root dictionary.
struct Drawing {
    // The document is declared first and so destroyed last, after the root dictionary pointer has
    // been released.
    std::unique_ptr<CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<CadDictionary> root = CadDictionary::CreateRoot();
    // Registering the root is what ties its dictionaries to the document. Collections built on
    // them then hand out entries that belong to it.
    Drawing() { doc->SetRootDictionary(root); }
    // Used to fetch the dictionaries that CreateRoot sets up for the well-known names; the
    // collections built on the result refuse a null dictionary.
    std::shared_ptr<CadDictionary> dict(const char *name) const
    {
        return root->GetEntry<CadDictionary>(name);
    }
    // Registers the line straight with the document and not through a block, which is enough for
    // tests that need only membership in the document.
    std::shared_ptr<Line> line()
    {
        auto l = std::make_shared<Line>();
        doc->AddCadObject(l);
        return l;
    }
};

// Such a line has no document, so the test picks the handle itself. That matters for sorting,
// where an entity without an entry is ordered by its own handle.
std::shared_ptr<Line> lineWithHandle(uint64_t handle)
{
    auto l = std::make_shared<Line>();
    l->SetHandle(handle);
    return l;
}

// The entities in the order they are drawn: ascending sort handle, stable.
std::vector<std::shared_ptr<Entity>> drawOrder(const SortEntitiesTable &table,
                                               std::vector<std::shared_ptr<Entity>> entities)
{
    // The list was passed by value, so sorting leaves the caller's order alone. Being stable, the
    // sort keeps entities with equal sort handles in the order given.
    std::stable_sort(entities.begin(), entities.end(), [&](const auto &a, const auto &b) {
        return table.GetSorterHandle(*a) < table.GetSorterHandle(*b);
    });
    return entities;
}

} // namespace

TEST(ObjectsScale, DefaultsAndApply)
{
    auto unit = Scale::Default();
    EXPECT_EQ(unit->Name(), "1:1");
    EXPECT_TRUE(unit->IsUnitScale());
    EXPECT_EQ(unit->ScaleFactor(), 1.0);
    Scale fifty("1:50", 1, 50, false);
    // The factor is 1 / 50 = 0.02, so 100 becomes 2; for the pair below, 50 becomes 1.
    EXPECT_DOUBLE_EQ(fifty.ApplyTo(100.0), 2.0);
    math::XY v = fifty.ApplyTo(math::XY{100, 50});
    EXPECT_DOUBLE_EQ(v.X, 2.0);
    EXPECT_DOUBLE_EQ(v.Y, 1.0);
    EXPECT_EQ(fifty.GetDxfClass()->DxfName, "SCALE");

    Drawing d;
    ScaleCollection scales(d.dict(CadDictionary::AcadScaleList));
    scales.CreateDefaults();
    const std::vector<std::string> names = {"1:1",  "1:2",  "1:4",   "1:5", "1:8", "1:10",
                                            "1:16", "1:20", "1:30",  "1:40", "1:50", "1:100",
                                            "2:1",  "4:1",  "8:1",   "10:1", "100:1"};
    std::vector<std::string> got;
    int unitScales = 0;
    for (const auto &s : scales.Items()) {
        got.push_back(s->Name());
        // The bool counts as 0 or 1, which makes the sum the number of unit scales. Exactly one is
        // expected, the 1:1 entry that serves as fallback.
        unitScales += s->IsUnitScale();
        EXPECT_EQ(s->Document(), d.doc.get());
    }
    EXPECT_EQ(got, names);
    EXPECT_EQ(unitScales, 1);
    EXPECT_DOUBLE_EQ(scales["1:100"]->ScaleFactor(), 0.01);
    EXPECT_DOUBLE_EQ(scales["100:1"]->ScaleFactor(), 100.0);
    // A second call finds each name present and adds nothing, so the count stays at the 17 names
    // listed above.
    scales.CreateDefaults();
    EXPECT_EQ(scales.Items().size(), 17u);
}

TEST(ObjectsCollections, RemovedEntriesFallBackToTheDefault)
{
    Drawing d;
    ScaleCollection scales(d.dict(CadDictionary::AcadScaleList));
    scales.CreateDefaults();
    auto owner = std::make_shared<XRecord>("Viewport");
    d.root->Add(owner);
    std::shared_ptr<Scale> held;
    // Stands in for the field of a referring object. The collection calls it at once with the
    // resolved entry and again when that entry is removed.
    auto assign = [&](std::shared_ptr<Scale> s) { held = std::move(s); };
    // A new object of a present name resolves to the collection's entry.
    auto result = scales.UpdateReference(*owner, std::make_shared<Scale>("1:50"), assign);
    EXPECT_EQ(result, scales["1:50"]);
    EXPECT_EQ(held, scales["1:50"]);
    EXPECT_EQ(scales.GetReferences("1:50").size(), 1u);
    // Removing the entry also runs the stored callback, which moves held to the 1:1 scale instead
    // of leaving it on an object outside the collection.
    EXPECT_TRUE(scales.Remove("1:50"));
    EXPECT_EQ(held, scales["1:1"]);
    EXPECT_FALSE(scales.Remove("1:50"));
    // The index operator throws for an unknown name; it neither returns null nor creates an entry.
    EXPECT_EQ(kindOf([&] { scales["1:50"]; }), ErrorKind::KeyNotFound);

    // A collection without a default entry re-points at none.
    ImageDefinitionCollection images(d.dict(CadDictionary::AcadImageDict));
    std::shared_ptr<ImageDefinition> image;
    // Unlike 1:50 above, Photo is not in the collection yet, so the object passed in has to join
    // it for the later Remove to find it.
    images.UpdateReference(*owner, std::make_shared<ImageDefinition>("Photo"),
                           [&](std::shared_ptr<ImageDefinition> i) { image = std::move(i); });
    ASSERT_NE(image, nullptr);
    // The lower-case name finds the entry Photo. With no default to fall back on, the callback
    // receives null.
    images.Remove("photo");
    EXPECT_EQ(image, nullptr);

    std::string message;
    // This record was never added to a document, so the collection cannot register it as a
    // referrer and refuses the call.
    XRecord outsider("Out");
    EXPECT_EQ(kindOf([&] { scales.UpdateReference(outsider, Scale::Default(), assign); },
                     &message),
              ErrorKind::InvalidArgument);
    EXPECT_EQ(message, "The reference must belong to the same document as the table.");
    EXPECT_EQ(kindOf([&] { scales.UpdateReference(*owner, nullptr, assign); }),
              ErrorKind::NullArgument);
    EXPECT_EQ(kindOf([] { ScaleCollection none(nullptr); }), ErrorKind::NullArgument);
}

TEST(ObjectsCollections, DefaultEntriesOfTheOtherCollections)
{
    Drawing d;
    DictionaryVariableCollection vars(d.dict(CadDictionary::VariableDictionary));
    // Added before the defaults, so CreateDefaults has to leave this name alone. The value 1:50
    // survives, and the entry stays first in the list.
    vars.AddVariable("CANNOSCALE", "1:50");
    vars.CreateDefaults();
    std::vector<std::string> names;
    for (const auto &v : vars.Items()) names.push_back(v->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"CANNOSCALE", "CMLEADERSTYLE", "CTABLESTYLE",
                                               "WIPEOUTFRAME", "CVIEWDETAILSTYLE",
                                               "CVIEWSECTIONSTYLE"}));
    EXPECT_EQ(vars.GetValue("CANNOSCALE"), "1:50");
    EXPECT_EQ(vars.GetValue("CVIEWDETAILSTYLE"), "Metric50");
    EXPECT_EQ(vars.GetValue("WIPEOUTFRAME"), "1");
    // The first call overwrites the value of an existing variable, the second creates a new one.
    // Reading back in lower case shows that names match in any case.
    vars.AddOrUpdateVariable("CANNOSCALE", "1:1");
    vars.AddOrUpdateVariable("NEWVAR", "x");
    EXPECT_EQ(vars.GetValue("cannoscale"), "1:1");
    EXPECT_EQ(vars.GetValue("NEWVAR"), "x");
    // A missing variable gives an empty optional, not an exception, unlike the index operator of
    // the collections.
    EXPECT_FALSE(vars.GetValue("NOPE").has_value());

    MLineStyleCollection mlines(d.dict(CadDictionary::AcadMLineStyle));
    mlines.CreateDefaults();
    ASSERT_EQ(mlines.Items().size(), 1u);
    EXPECT_EQ(mlines["standard"]->Elements().size(), 2u);
    auto first = mlines["Standard"];
    // TryAdd does not replace: it returns the Standard style that is already there and ignores the
    // new one.
    EXPECT_EQ(mlines.TryAdd(MLineStyle::Default()), first);

    MaterialCollection materials(d.dict(CadDictionary::AcadMaterial));
    materials.CreateDefaults();
    names.clear();
    for (const auto &m : materials.Items()) names.push_back(m->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Global", "ByLayer", "ByBlock"}));
}

TEST(ObjectsGroup, NamesMembersAndReactors)
{
    // A group counts as unnamed if its name is empty, blank or begins with an asterisk.
    EXPECT_TRUE(Group("").IsUnnamed());
    EXPECT_TRUE(Group("  ").IsUnnamed());
    EXPECT_TRUE(Group("*A3").IsUnnamed());
    EXPECT_FALSE(Group("Walls").IsUnnamed());

    Drawing d;
    GroupCollection groups(d.dict(CadDictionary::AcadGroup));
    auto a = d.line(), b = d.line();
    // Without a name, the collection makes one from *D and a running number, starting at 0.
    auto g0 = groups.CreateGroup({a, b});
    EXPECT_EQ(g0->Name(), "*D0");
    EXPECT_EQ(g0->Entities().size(), 2u);
    auto reactors = a->Reactors();
    // The ASSERT guards the index below. Each member lists its group among its reactors, and this
    // link has to be undone whenever the membership ends.
    ASSERT_EQ(reactors.size(), 1u);
    EXPECT_EQ(reactors[0], g0);
    auto g1 = groups.CreateGroup({});
    EXPECT_EQ(g1->Name(), "*D1");
    auto named = groups.CreateGroup("Walls", {b});
    EXPECT_EQ(named->Name(), "Walls");
    // The line b is in two groups at once, the unnamed one and Walls, and has one reactor for
    // each.
    EXPECT_EQ(b->Reactors().size(), 2u);

    EXPECT_TRUE(g0->Remove(a));
    EXPECT_TRUE(a->Reactors().empty());
    EXPECT_FALSE(g0->Remove(a));
    g0->Clear();
    // Clearing the first group drops only that group's reactor; the one for Walls must remain.
    EXPECT_EQ(b->Reactors().size(), 1u);

    // An entity of another document.
    auto other = doc_test::NewDocument();
    auto foreign = std::make_shared<Line>();
    other->AddCadObject(foreign);
    std::string message;
    EXPECT_EQ(kindOf([&] { named->Add(foreign); }, &message), ErrorKind::InvalidOperation);
    EXPECT_EQ(message, "The Group and the entity must belong to the same document.");
    // The refused entity was not added halfway: only b is still a member.
    EXPECT_EQ(named->Entities().size(), 1u);
    auto detached = std::make_shared<Group>();
    // A group without a document accepts a line without one. The pair then cannot join a document,
    // because the line would still be outside it.
    detached->Add(std::make_shared<Line>());
    EXPECT_EQ(kindOf([&] { groups.Add(detached); }, &message), ErrorKind::InvalidOperation);
    EXPECT_EQ(message,
              "Entities in a group must be in the same document as the group being added.");
    // The refused Add left nothing behind under the next free number.
    EXPECT_FALSE(groups.ContainsKey("*D2"));

    // A clone has no entities; leaving the document lets go of them.
    EXPECT_TRUE(CloneTyped(*named)->Entities().empty());
    // Removing a group empties it and takes its reactor off each member, so no entity keeps a link
    // to a group that is no longer in the document.
    groups.Remove("Walls");
    EXPECT_TRUE(named->Entities().empty());
    EXPECT_TRUE(b->Reactors().empty());
}

TEST(ObjectsGroup, UnnamedGroupsWithoutDigitsDoNotBlockAdding)
{
    Drawing d;
    auto dict = d.dict(CadDictionary::AcadGroup);
    // Written by another program: unnamed, but without a number.
    dict->Add(std::make_shared<Group>("*X"));
    dict->Add(std::make_shared<Group>("*D7"));
    // This number does not fit into 64 bits. It is passed over when the next name is sought,
    // neither wrapping round nor failing.
    dict->Add(std::make_shared<Group>("*D99999999999999999999999"));
    GroupCollection groups(dict);
    auto g = groups.CreateGroup({});
    // The next number is one above the highest usable one, 7 + 1 = 8; the unused numbers below it
    // are not filled in.
    EXPECT_EQ(g->Name(), "*D8");
    EXPECT_EQ(groups["*D8"], g);

    Drawing fresh;
    GroupCollection only(fresh.dict(CadDictionary::AcadGroup));
    fresh.dict(CadDictionary::AcadGroup)->Add(std::make_shared<Group>("*NoDigits"));
    // With no number to build on, counting starts at 0.
    EXPECT_EQ(only.CreateGroup({})->Name(), "*D0");
}

TEST(ObjectsSortTable, MovesFollowTheDrawingOrder)
{
    auto a = lineWithHandle(0x10), b = lineWithHandle(0x11), c = lineWithHandle(0x12);
    const std::vector<std::shared_ptr<Entity>> all = {a, b, c};
    SortEntitiesTable table;
    EXPECT_EQ(table.Name(), "ACAD_SORTENTS");
    // Each entity starts with its own handle as sort handle, so the first drawing order is a, b, c
    // with 0x10, 0x11 and 0x12.
    for (const auto &e : all) table.Add(std::static_pointer_cast<Line>(e), e->Handle());
    using V = std::vector<std::shared_ptr<Entity>>;

    // The entity goes one above the highest sort handle: a gets 0x13 and is drawn last, on top of
    // the others.
    table.MoveToTop(a);
    EXPECT_EQ(drawOrder(table, all), (V{b, c, a}));
    // The lowest sort handle is now b's 0x11, so c gets 0x10 and is drawn first.
    table.MoveToBottom(c);
    EXPECT_EQ(drawOrder(table, all), (V{c, b, a}));
    table.MoveToBottom(a);
    EXPECT_EQ(drawOrder(table, all), (V{a, c, b}));
    table.MoveToTop(c);
    EXPECT_EQ(drawOrder(table, all), (V{a, b, c}));
    // A move changes the existing entry and adds no second one, so three entities still mean three
    // entries.
    EXPECT_EQ(table.Count(), 3u);

    // Stepping exchanges with the neighbour in drawing order; the ends stay.
    table.OneStepUp(a);
    EXPECT_EQ(drawOrder(table, all), (V{b, a, c}));
    // c is already on top, so there is no neighbour to trade with and the order stays. The same
    // holds further down for b at the bottom.
    table.OneStepUp(c);
    EXPECT_EQ(drawOrder(table, all), (V{b, a, c}));
    table.OneStepDown(c);
    EXPECT_EQ(drawOrder(table, all), (V{b, c, a}));
    table.OneStepDown(b);
    EXPECT_EQ(drawOrder(table, all), (V{b, c, a}));
    auto unsorted = lineWithHandle(0x40);
    // An entity without an entry has no place to step from, and the call must not create one for
    // it.
    table.OneStepDown(unsorted);
    EXPECT_EQ(table.Count(), 3u);
}

TEST(ObjectsSortTable, SortHandleValues)
{
    // The sort handles already in the table, then the values that an entity with handle 0x2A must
    // get when moved to the top and to the bottom.
    struct Case {
        std::vector<uint64_t> sorters;
        uint64_t top, bottom;
    };
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    // An empty table works from the entity's own handle, giving 0x2B or 0x29. With 5 and 9 the
    // results are 9 + 1 and 5 - 1. At the ends of the range the value stays at 0 or the maximum,
    // since wrapping round would throw the entity to the opposite end.
    const Case cases[] = {
        {{}, 0x2B, 0x29},
        {{5, 9}, 10, 4},
        {{0, 3}, 4, 0},
        {{kMax}, kMax, kMax - 1},
    };
    for (const Case &c : cases) {
        // Each direction gets a fresh table, because a first move would shift the lowest or
        // highest value that the second one starts from.
        for (bool top : {true, false}) {
            SortEntitiesTable table;
            // These handles start at 100, so none of them is the 0x2A (42) of the entity being
            // moved.
            for (size_t i = 0; i < c.sorters.size(); ++i)
                table.Add(lineWithHandle(100 + i), c.sorters[i]);
            auto e = lineWithHandle(0x2A);
            // Without an entry the entity's own handle is the answer, so entities that were never
            // sorted still have a place in the order.
            EXPECT_EQ(table.GetSorterHandle(*e), 0x2Au);
            if (top) table.MoveToTop(e);
            else table.MoveToBottom(e);
            EXPECT_EQ(table.GetSorterHandle(*e), top ? c.top : c.bottom)
                << c.sorters.size() << (top ? " top" : " bottom");
        }
    }
    // The sorters enumerate by sort handle; a clone has none.
    SortEntitiesTable table;
    auto x = lineWithHandle(1), y = lineWithHandle(2);
    table.Add(x, 9);
    table.Add(y, 3);
    // y comes first with 3 although x was added before it with 9: the order is that of the sort
    // handles, not of insertion.
    EXPECT_EQ(table.Sorters()[0].Entity, y);
    EXPECT_EQ(table.Sorters()[0].ToString(), "3 | " + y->ToString());
    EXPECT_EQ(CloneTyped(table)->Count(), 0u);
    EXPECT_TRUE(table.Remove(x));
    EXPECT_FALSE(table.Remove(x));
    // Once its entry is gone, x is ordered by its own handle 1 again.
    EXPECT_EQ(table.GetSorterHandle(*x), 1u);
}

TEST(ObjectsDefinitions, DefaultsOfTheDataObjects)
{
    PdfUnderlayDefinition pdf;
    // Setting no page is accepted and reads back as an empty text, so readers of Page need not
    // handle a missing value.
    pdf.SetPage(std::nullopt);
    EXPECT_EQ(pdf.Page(), "");
    pdf.SetPage("2");
    EXPECT_EQ(pdf.Page(), "2");
    EXPECT_EQ(pdf.SubclassMarker(), "AcDbUnderlayDefinition");
    EXPECT_EQ(pdf.GetDxfClass()->CppClassName, "AcDbPdfDefinition");

    SpatialFilter filter("clip");
    EXPECT_EQ(filter.Origin().Z, 1.0);
    EXPECT_EQ(filter.Normal().Z, 1.0);
    // Both matrices start as the identity, which the test samples by some diagonal entries and one
    // off the diagonal.
    EXPECT_EQ(filter.InsertTransform().M33, 1.0);
    EXPECT_EQ(filter.InverseInsertTransform().M11, 1.0);
    EXPECT_EQ(filter.InsertTransform().M10, 0.0);

    GeoData geo;
    EXPECT_EQ(geo.Version(), GeoDataVersion::R2013);
    EXPECT_EQ(geo.CoordinatesType(), DesignCoordinatesType::LocalGrid);
    EXPECT_EQ(geo.HorizontalUnits(), UnitsType::Meters);
    EXPECT_EQ(geo.VerticalUnits(), UnitsType::Meters);
    EXPECT_EQ(geo.NorthDirection().Y, 1.0);
    EXPECT_EQ(geo.UpDirection().Z, 1.0);
    EXPECT_EQ(geo.ScaleEstimationMethod(), ScaleEstimationType::None);
    EXPECT_EQ(kindOf([&] { geo.SetHostBlock(nullptr); }), ErrorKind::NullArgument);
    const GeoData::GeoMeshPoint point{math::XY{1, 2}, math::XY{3, 4}};
    EXPECT_EQ(point.ToString(), "src:" + point.Source.ToString() + " dest:" +
                                    point.Destination.ToString());

    ImageDefinition image("Photo");
    EXPECT_TRUE(image.IsLoaded());
    EXPECT_EQ(image.DefaultSize().X, 1.0);
    EXPECT_EQ(image.GetDxfClass()->ApplicationName, "ISM");
    auto owner = std::make_shared<XRecord>("stand-in image");
    ImageDefinitionReactor reactor(owner);
    // The one constructor argument becomes both the image and the owner. Any object will do here,
    // so a plain XRecord takes the image's place.
    EXPECT_EQ(reactor.Image(), owner);
    EXPECT_EQ(reactor.Owner(), owner.get());
    EXPECT_EQ(reactor.ClassVersion(), 2);
    EXPECT_EQ(RasterVariables().DisplayQuality(), ImageDisplayQuality::High);
    EXPECT_FALSE(WipeoutVariables().DisplayImageFrame());
    EXPECT_EQ(AecBinRecord().ObjectName(), "BINRECORD");
    EXPECT_EQ(AecWallStyle("W").SubclassMarker(), "AecDbWallStyle");
}

TEST(ObjectsDefinitions, GeoDataHostBlockIsTheDocumentsRecord)
{
    auto doc = doc_test::NewDocument();
    // The table of block records has to exist before the geodata joins, since the host block is
    // looked up in it at that moment.
    auto blocks = BlockRecordsTable::Create(*doc);
    auto model = std::make_shared<BlockRecord>(BlockRecord::ModelSpaceName);
    blocks->Add(model);
    auto geo = std::make_shared<GeoData>();
    // A detached record whose name differs only in case. It serves as a name, and joining the
    // document exchanges it for the real model space record.
    geo->SetHostBlock(std::make_shared<BlockRecord>("*model_space"));
    doc->AddCadObject(geo);
    EXPECT_EQ(geo->HostBlock(), model);
    EXPECT_EQ(blocks->GetReferences(BlockRecord::ModelSpaceName).size(), 1u);
    doc->RemoveCadObject(*geo);
    // The host stays the same object after leaving, with no private copy made; only the entry in
    // the list of references goes away.
    EXPECT_EQ(geo->HostBlock(), model);
    EXPECT_TRUE(blocks->GetReferences(BlockRecord::ModelSpaceName).empty());
}

// A location in its host's extension dictionary, as files keep it, does not hold its host back:
// both go with the document. A clone, detached, keeps the host.
TEST(ObjectsDefinitions, GeoDataInItsHostsDictionaryGoesWithTheDocument)
{
    // Weak pointers watch the two objects without keeping them alive, so they can tell after the
    // block whether anything still holds them.
    std::weak_ptr<BlockRecord> model;
    std::weak_ptr<GeoData> geo;
    std::shared_ptr<GeoData> clone;
    {
        auto doc = std::make_shared<CadDocument>();
        auto location = std::make_shared<GeoData>();
        auto xdict = std::dynamic_pointer_cast<CadDictionary>(doc->ModelSpace()->CreateExtendedDictionary());
        ASSERT_TRUE(xdict);
        xdict->Add("ACAD_GEOGRAPHICDATA", location);
        // Set once the geodata is in the block's own dictionary. A strong pointer back to the
        // block would close a ring from block to dictionary to geodata and back, and none of them
        // would ever be freed.
        location->SetHostBlock(doc->ModelSpace());
        EXPECT_EQ(location->HostBlock(), doc->ModelSpace());
        clone = std::dynamic_pointer_cast<GeoData>(location->Clone());
        model = doc->ModelSpace();
        geo = location;
    }
    ASSERT_TRUE(clone && clone->HostBlock());
    EXPECT_EQ(clone->HostBlock()->Name(), BlockRecord::ModelSpaceName);
    // The clone keeps its host alive on purpose, so it has to go before the checks on expiry mean
    // anything.
    clone.reset();
    EXPECT_TRUE(geo.expired());
    EXPECT_TRUE(model.expired());
}

// An association in its dimension's extension dictionary does not hold the dimension back,
// whether it names the dimension before or after joining; a clone, detached, keeps it.
TEST(ObjectsDefinitions, DimensionAssociationGoesWithItsDimension)
{
    // Both orders are tried: named first, the association must loosen its hold when it joins the
    // dictionary; named later, it must not take a strong hold at all.
    for (const bool nameFirst : {true, false}) {
        SCOPED_TRACE(nameFirst);
        std::weak_ptr<ostrel::entities::Dimension> dimension;
        std::weak_ptr<DimensionAssociation> association;
        std::shared_ptr<DimensionAssociation> clone;
        {
            auto doc = std::make_shared<CadDocument>();
            auto dim = std::make_shared<ostrel::entities::DimensionAligned>();
            doc->ModelSpace()->Entities().Add(dim);
            auto assoc = std::make_shared<DimensionAssociation>();
            if (nameFirst) assoc->SetDimension(dim);
            std::dynamic_pointer_cast<CadDictionary>(dim->CreateExtendedDictionary())
                ->Add("ACAD_DIMASSOC", assoc);
            if (!nameFirst) assoc->SetDimension(dim);
            EXPECT_EQ(assoc->Dimension(), dim);
            clone = std::dynamic_pointer_cast<DimensionAssociation>(assoc->Clone());
            dimension = dim;
            association = assoc;
        }
        ASSERT_TRUE(clone && clone->Dimension());
        clone.reset();
        // A strong link back to the dimension would keep both alive here, since the dimension
        // holds the association through its extension dictionary.
        EXPECT_TRUE(association.expired());
        EXPECT_TRUE(dimension.expired());
    }
}

// References of entities to named objects go to the document's collections: a detached object
// of a name is replaced by the collection's entry (added when missing), and a removed entry
// re-points its referrers at the collection's default.
TEST(ObjectsCollections, EntityReferencesFollowTheDocumentsCollections)
{
    CadDocument doc;
    auto space = doc.ModelSpace();
    ASSERT_TRUE(space);

    auto first = std::make_shared<Line>();
    auto second = std::make_shared<Line>();
    space->Entities().Add(first);
    space->Entities().Add(second);
    first->SetMaterial(std::make_shared<Material>("Steel"));
    // A second object with the name of the first. The collection already has a Steel, so this one
    // is dropped and both lines share one material.
    second->SetMaterial(std::make_shared<Material>("Steel"));
    ASSERT_TRUE(doc.Materials()->GetEntry("Steel"));
    EXPECT_EQ(first->GetMaterial(), doc.Materials()->GetEntry("Steel"));
    EXPECT_EQ(second->GetMaterial(), first->GetMaterial());
    EXPECT_NE(first->GetMaterial()->Handle(), 0u);
    // Sharing an entry still counts each referrer: two lines, two references.
    EXPECT_EQ(doc.Materials()->GetReferences("Steel").size(), 2u);

    first->SetBookColor(std::make_shared<BookColor>("RAL$1000"));
    ASSERT_TRUE(doc.Colors()->GetEntry("RAL$1000"));
    EXPECT_EQ(first->GetBookColor(), doc.Colors()->GetEntry("RAL$1000"));

    // A line that leaves the document is no longer a referrer.
    space->Entities().Remove(std::shared_ptr<Entity>(second));
    EXPECT_EQ(doc.Materials()->GetReferences("Steel").size(), 1u);
    // The line that left keeps a material of its own outside the document, so later changes to the
    // collection do not reach it.
    EXPECT_EQ(second->GetMaterial()->Document(), nullptr);

    auto mline = std::make_shared<ostrel::entities::MLine>();
    space->Entities().Add(mline);
    // The multiline is already in the document, so the style is added to the collection by the
    // setter itself and not by a later join.
    mline->SetStyle(std::make_shared<MLineStyle>("Twin"));
    auto twin = doc.MLineStyles()->GetEntry("Twin");
    ASSERT_TRUE(twin);
    EXPECT_EQ(mline->Style(), twin);
    ASSERT_TRUE(doc.MLineStyles()->Remove("Twin"));
    // Unlike an image definition, a multiline style has a default entry to fall back on, so the
    // multiline is never left with null.
    EXPECT_EQ(mline->Style(), doc.MLineStyles()->GetEntry(MLineStyle::DefaultName));

    auto image = std::make_shared<ostrel::entities::RasterImage>(std::make_shared<ImageDefinition>());
    // The definition gets its name before the image joins, as the collection looks entries up by
    // name.
    image->Definition()->SetName("Photo");
    space->Entities().Add(image);
    EXPECT_EQ(image->Definition(), doc.ImageDefinitions()->GetEntry("Photo"));

    auto pdf = std::make_shared<ostrel::entities::PdfUnderlay>();
    auto page = std::make_shared<PdfUnderlayDefinition>();
    page->SetName("Sheet");
    pdf->SetDefinition(page);
    space->Entities().Add(pdf);
    EXPECT_EQ(pdf->Definition(), doc.PdfDefinitions()->GetEntry("Sheet"));
    // No Sheet was present, so the collection takes in the very object that was passed and does
    // not store a copy of it.
    EXPECT_EQ(pdf->Definition(), page);
    EXPECT_EQ(page->Document(), &doc);
}

TEST(ObjectsCollections, CollectionReferencesRefuseWhatDoesNotFit)
{
    CadDocument doc;
    auto line = std::make_shared<Line>();
    doc.ModelSpace()->Entities().Add(line);
    // Does nothing with the entry it receives; these cases look only at what the call returns or
    // throws.
    const auto keep = [](std::shared_ptr<CadObject>) {};
    EXPECT_EQ(kindOf([&] {
                  // The caller picks the collection by its kind, so the compiler cannot match the
                  // entry type to it. A book color offered to the materials has to be caught at
                  // run time.
                  UpdateCollectionReference(doc, ObjectCollectionKind::Materials, *line,
                                            std::make_shared<BookColor>("A$B"), keep);
              }),
              ErrorKind::InvalidCast);
    EXPECT_EQ(kindOf([&] {
                  UpdateCollectionReference(doc, ObjectCollectionKind::Colors, *line, nullptr, keep);
              }),
              ErrorKind::NullArgument);

    // An unnamed entry is no member: it stays the owner's own.
    auto unnamed = std::make_shared<PdfUnderlayDefinition>();
    const size_t pages = doc.PdfDefinitions()->Items().size();
    // The same object comes back and the collection keeps its size, so an owner can pass a
    // nameless definition through this call without losing it.
    EXPECT_EQ(UpdateCollectionReference(doc, ObjectCollectionKind::PdfDefinitions, *line, unnamed, keep), unnamed);
    EXPECT_EQ(doc.PdfDefinitions()->Items().size(), pages);

    // Without bound collections nothing is re-pointed: references are stored as given.
    auto bare = doc_test::NewDocument();
    // Code that may meet such a document asks this first, because the update itself throws
    // InvalidOperation when the collections are not there.
    EXPECT_FALSE(HasObjectCollection(*bare, ObjectCollectionKind::Colors));
    EXPECT_EQ(kindOf([&] {
                  UpdateCollectionReference(*bare, ObjectCollectionKind::MLineStyles, *line,
                                            std::make_shared<MLineStyle>("X"), keep);
              }),
              ErrorKind::InvalidOperation);
}
