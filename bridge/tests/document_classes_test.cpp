// DXF class records and the document's class collection.
#include <gtest/gtest.h>

#include "document/dxf_class.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"

using namespace doc_test;
using ostrel::CadException;

namespace {

// Builds a record whose two names differ between calls, so several can sit in one collection; "A"
// gives DxfName "A" and CppClassName "AcDbA". ClassNumber keeps its default here, so a test that
// compares numbers has to call ResetClassNumbers first.
std::shared_ptr<DxfClass> newClass(const char *dxfName)
{
    auto c = std::make_shared<DxfClass>();
    c->DxfName = dxfName;
    c->CppClassName = std::string("AcDb") + dxfName;
    return c;
}

} // namespace

TEST(DocumentClasses, UpdateAddsTheTenDefaultClasses)
{
    auto doc = NewDocument();
    DxfClassCollection &classes = doc->Classes();
    classes.UpdateDxfClasses();
    // ASSERT rather than EXPECT, because the loop below indexes ten items and must not run on a
    // shorter list.
    ASSERT_EQ(classes.Count(), 10u);
    const char *names[] = {"CELLSTYLEMAP",      "EXACXREFPANELOBJECT",  "NPOCOLLECTION",
                           "LAYER_INDEX",       "SPATIAL_INDEX",        "IDBUFFER",
                           "ACDBSECTIONVIEWSTYLE", "ACDBDETAILVIEWSTYLE",
                           "ACDB_TEXTOBJECTCONTEXTDATA_CLASS", "TABLEGEOMETRY"};
    // Items() hands out the collection's own records, not copies of them. That is why the write
    // through items[0] further down can be seen through GetByName.
    auto items = classes.Items();
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(items[i]->DxfName, names[i]);
        // Numbers run without gaps from 500 in list order: CELLSTYLEMAP gets 500 and TABLEGEOMETRY
        // 509.
        EXPECT_EQ(items[i]->ClassNumber, 500 + int(i));
        EXPECT_EQ(items[i]->InstanceCount, 0);
        // 499 is the item class id of a class that is not an entity; entities carry 498.
        EXPECT_EQ(items[i]->ItemClassId(), 499);
        EXPECT_EQ(items[i]->ApplicationName, "ObjectDBX Classes");
    }
    EXPECT_EQ(items[5]->CppClassName, "AcDbIdBuffer");
    EXPECT_EQ(static_cast<int>(items[5]->DwgVersion), 21);
    EXPECT_EQ(items[5]->GetProxyFlags(), ProxyFlags::R13FormatProxy);
    EXPECT_EQ(items[0]->MaintenanceVersion, 25);

    // A second update keeps the classes and refreshes only their counts.
    items[0]->MaintenanceVersion = 99;
    // One object of this class in the document raises its count from 0 to 1 at the next update.
    // The lower-case lookup below also shows that names are matched without regard to case.
    doc->AddCadObject(std::make_shared<TestObject>("CELLSTYLEMAP"));
    classes.UpdateDxfClasses();
    EXPECT_EQ(classes.Count(), 10u);
    EXPECT_EQ(classes.GetByName("cellstylemap")->InstanceCount, 1);
    // An update that replaced the record with a fresh definition would bring back 25 here.
    EXPECT_EQ(classes.GetByName("CELLSTYLEMAP")->MaintenanceVersion, 99);
}

TEST(DocumentClasses, InstanceCountsAndLookups)
{
    auto doc = NewDocument();
    DxfClassCollection &classes = doc->Classes();
    auto first = GetDxfClassDefinition("BookColor");
    // The first call registers the record it is given. The second call brings another record of
    // the same name, which is not added but counted on the first, hence one class with an instance
    // count of 2.
    classes.IncreaseInstanceCount(first);
    classes.IncreaseInstanceCount(GetDxfClassDefinition("BookColor"));
    ASSERT_EQ(classes.Count(), 1u);
    EXPECT_EQ(classes.GetByName("dbcolor"), first);
    EXPECT_EQ(first->InstanceCount, 2);
    EXPECT_TRUE(classes.Contains("DbColor"));
    EXPECT_TRUE(classes.Contains(*first));
    // Given a record, Contains asks for that very object. A new definition with the same content
    // is not found, although its name is.
    EXPECT_FALSE(classes.Contains(*GetDxfClassDefinition("BookColor")));
    // A taken name is refused by both ways of adding: Add throws, TryAdd returns false.
    EXPECT_THROW(classes.Add(GetDxfClassDefinition("BookColor")), CadException);
    EXPECT_FALSE(classes.TryAdd(GetDxfClassDefinition("BookColor")));
    EXPECT_EQ(first->ToString(), "DBCOLOR:500");
}

TEST(DocumentClasses, NumbersFollowEnumerationOrder)
{
    auto doc = NewDocument();
    DxfClassCollection &classes = doc->Classes();
    auto a = newClass("A"), b = newClass("B"), c = newClass("C"), d = newClass("D");
    for (auto &x : {a, b, c}) classes.Add(x);
    classes.ResetClassNumbers();
    EXPECT_EQ(a->ClassNumber, 500);
    EXPECT_EQ(b->ClassNumber, 501);
    EXPECT_EQ(c->ClassNumber, 502);
    // The first removal leaves a gap between a and c; the second finds nothing to remove and
    // returns false.
    EXPECT_TRUE(classes.Remove(*b));
    EXPECT_FALSE(classes.Remove(*b));
    classes.Add(d); // takes b's position
    // Adding gives no final number by itself, so the numbers are dealt out again in the order a,
    // d, c: 500, 501, 502.
    classes.ResetClassNumbers();
    EXPECT_EQ(d->ClassNumber, 501);
    EXPECT_EQ(c->ClassNumber, 502);
    EXPECT_EQ(classes.GetByClassNumber(501), d);
    std::shared_ptr<DxfClass> out;
    EXPECT_FALSE(classes.TryGetByClassNumber(600, out));
    EXPECT_TRUE(classes.TryGetByName("c", out));
    EXPECT_EQ(out, c);
}

TEST(DocumentClasses, EntityFlagAndItemClassStayConsistent)
{
    DxfClass c;
    // The id and the flag are two views of one state: 498 sets the flag, clearing the flag turns
    // the id into 499, and an id such as 1 also reads as not an entity.
    c.SetItemClassId(498);
    EXPECT_TRUE(c.IsAnEntity());
    c.SetIsAnEntity(false);
    EXPECT_EQ(c.ItemClassId(), 499);
    c.SetItemClassId(1);
    EXPECT_FALSE(c.IsAnEntity());
}

TEST(DocumentClasses, DefinitionsOfModelledClasses)
{
    struct Case {
        const char *className, *dxfName, *application;
        int dwgVersion, maintenance, proxyFlags;
        bool entity;
    };
    // The DXF name cannot be derived from the class name by upper-casing it: BlockRotationAction
    // is recorded as BLOCKROTATEACTION.
    const Case cases[] = {
        {"RasterImage", "IMAGE", "ISM", 20, 0, 32895, true},
        {"CadDictionaryWithDefault", "ACDBDICTIONARYWDFLT", "ObjectDBX Classes", 22, 42, 32768,
         false},
        {"Wipeout", "WIPEOUT", "WipeOut", 23, 0, 32895, true},
        {"BlockGripLocationComponent", "BLOCKGRIPLOCATIONCOMPONENT", "ObjectDBX Classes", 25, 20,
         1153, false},
        {"EvaluationGraph", "ACAD_EVALUATION_GRAPH", "ObjectDBX Classes", 25, 55, 1153, false},
        {"BlockRotationAction", "BLOCKROTATEACTION", "ObjectDBX Classes", 25, 55, 1153, false},
    };
    for (const auto &c : cases) {
        auto d = GetDxfClassDefinition(c.className);
        ASSERT_NE(d, nullptr) << c.className;
        EXPECT_EQ(d->DxfName, c.dxfName);
        EXPECT_EQ(d->ApplicationName, c.application);
        EXPECT_EQ(static_cast<int>(d->DwgVersion), c.dwgVersion) << c.className;
        EXPECT_EQ(d->MaintenanceVersion, c.maintenance) << c.className;
        EXPECT_EQ(static_cast<int>(d->GetProxyFlags()), c.proxyFlags) << c.className;
        EXPECT_EQ(d->IsAnEntity(), c.entity) << c.className;
        EXPECT_EQ(d->ItemClassId(), c.entity ? 498 : 499) << c.className;
        // A definition already carries 500 before any collection has numbered it.
        EXPECT_EQ(d->ClassNumber, 500);
    }
    // A type without a class record yields null, so callers have to test the result.
    EXPECT_EQ(GetDxfClassDefinition("Line"), nullptr);
    // The named pointer keeps the record alive while app refers to a string inside it.
    auto wipeoutVariables = GetDxfClassDefinition("WipeoutVariables");
    const std::string &app = wipeoutVariables->ApplicationName;
    // The quotation marks belong to the stored name itself.
    EXPECT_EQ(app.front(), '"');
    EXPECT_EQ(app.back(), '"');
    EXPECT_NE(app.find("|Product Desc:     WipeOut Dbx Application|"), std::string::npos);
    EXPECT_NE(app.find("|Company:          Autodesk, Inc.|"), std::string::npos);
    EXPECT_NE(app.find("|WEB Address:      "), std::string::npos);
}
