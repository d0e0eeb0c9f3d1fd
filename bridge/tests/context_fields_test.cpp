// Context data, dimension associations, dynamic-block helpers and fields.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "document/annotation_context.h"
#include "document/cad_document.h"
#include "document/object_collections.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::ErrorKind;
using test_support::kindOf;
using test_support::raised;

TEST(ContextData, BlockReferenceDefaultsAndScaleFollowsTheDocument)
{
    auto data = std::make_shared<BlockReferenceObjectContextData>();
    EXPECT_EQ(data->XScale(), 1.0);
    EXPECT_EQ(data->YScale(), 1.0);
    EXPECT_EQ(data->ZScale(), 1.0);
    EXPECT_EQ(data->Version(), 3);
    EXPECT_TRUE(data->HasFileToExtensionDictionary());
    EXPECT_FALSE(data->Default());
    // Stops the test here if there is no scale, since the next lines dereference it.
    ASSERT_NE(data->GetScale(), nullptr);
    EXPECT_EQ(data->GetScale()->Name(), "1:1");
    EXPECT_EQ(data->GetScale()->Document(), nullptr);

    CadDocument doc;
    // A new document already has a "1:1" scale, which is what the data's own free-standing scale
    // can be matched to by name.
    auto documentScale = doc.Scales()->GetEntry("1:1");
    ASSERT_NE(documentScale, nullptr);
    doc.AddCadObject(data);
    // Compares pointers, not names: joining the document must swap the private scale for the
    // document's own entry.
    EXPECT_EQ(data->GetScale(), documentScale);

    // A free-standing scale of a name the document lacks joins the collection.
    data->SetScale(std::make_shared<Scale>("7:3", 7, 3, false));
    EXPECT_EQ(data->GetScale(), doc.Scales()->GetEntry("7:3"));

    // A clone holds a copy, the source keeps the document's scale.
    auto copy = CloneTyped(*data);
    EXPECT_NE(copy->GetScale(), data->GetScale());
    EXPECT_EQ(copy->GetScale()->Document(), nullptr);
    EXPECT_EQ(copy->GetScale()->Name(), "7:3");

    doc.RemoveCadObject(*data);
    EXPECT_EQ(data->Document(), nullptr);
    // Leaving the document swaps the shared entry for a free copy of the same name, so the
    // detached object no longer points into the collection.
    EXPECT_NE(data->GetScale(), doc.Scales()->GetEntry("7:3"));
    EXPECT_EQ(data->GetScale()->Document(), nullptr);
    EXPECT_EQ(data->GetScale()->Name(), "7:3");

    auto e = raised([&] { data->SetScale(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
}

TEST(ContextData, ScalesRefuseExactlyZero)
{
    // Runs the same checks on all three axes through member pointers. The name also forms the
    // start of the expected error text, so it must match the property exactly.
    struct Case {
        const char *name;
        void (BlockReferenceObjectContextData::*set)(double);
        double (BlockReferenceObjectContextData::*get)() const;
    } cases[] = {
        {"XScale", &BlockReferenceObjectContextData::SetXScale,
         &BlockReferenceObjectContextData::XScale},
        {"YScale", &BlockReferenceObjectContextData::SetYScale,
         &BlockReferenceObjectContextData::YScale},
        {"ZScale", &BlockReferenceObjectContextData::SetZScale,
         &BlockReferenceObjectContextData::ZScale},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each axis. The value -2 shows that negative scales are accepted, and as
        // it differs from the default of 1 it also shows whether a refused call left the old value
        // in place.
        BlockReferenceObjectContextData data;
        (data.*c.set)(-2);
        EXPECT_EQ((data.*c.get)(), -2);
        // Negative zero compares equal to 0.0, so it has to be refused too.
        for (double zero : {0.0, -0.0}) {
            auto e = raised([&] { (data.*c.set)(zero); });
            EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
            EXPECT_EQ(std::string(e.what()), std::string(c.name) + " value must be none zero.");
            EXPECT_EQ((data.*c.get)(), -2);
        }
        (data.*c.set)(NAN);
        // NaN is not equal to zero and so gets past the refusal. It is not equal to itself either,
        // hence isnan instead of EXPECT_EQ.
        EXPECT_TRUE(std::isnan((data.*c.get)()));
    }
}

TEST(ContextData, MTextAttributeDefaults)
{
    MTextAttributeObjectContextData data;
    EXPECT_EQ(data.AttachmentPoint(), ostrel::entities::AttachmentPointType::TopLeft);
    // The default alignment point is one unit along X, unlike the insert point, which starts at
    // the origin.
    EXPECT_EQ(data.AlignmentPoint().X, 1.0);
    EXPECT_EQ(data.AlignmentPoint().Y, 0.0);
    EXPECT_EQ(data.InsertPoint().X, 0.0);
    EXPECT_EQ(data.ObjectName(), "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS");
    EXPECT_EQ(data.SubclassMarker(), "AcDbAnnotScaleObjectContextData");
}

TEST(ContextData, AssociationAndDynamicBlockHelpersKeepTheirValues)
{
    auto assoc = std::make_shared<DimensionAssociation>();
    EXPECT_EQ(assoc->GetAssociativityFlags(), AssociativityFlags::None);
    EXPECT_FALSE(assoc->FirstPointRef.has_value());
    DimensionAssociation::OsnapPointRef ref;
    ref.ObjectOsnapType = ObjectOsnapType::Midpoint;
    ref.OsnapPoint = {1, 2, 3};
    assoc->FirstPointRef = ref;
    auto copy = CloneTyped(*assoc);
    // Changes only the clone: the point reference is held by value in an optional, so the source
    // must still read X as 1.
    copy->FirstPointRef->OsnapPoint = {9, 9, 9};
    EXPECT_EQ(assoc->FirstPointRef->OsnapPoint.X, 1);
    EXPECT_EQ(copy->FirstPointRef->ObjectOsnapType, ObjectOsnapType::Midpoint);

    DynamicBlockPurgePreventer preventer;
    EXPECT_EQ(preventer.Version(), 0);
    EXPECT_EQ(preventer.Block(), nullptr);
    EXPECT_EQ(preventer.GetObjectType(), ObjectType::UNLISTED);
}

TEST(Fields, ValuesIgnoreCaseAndChildrenFollowTheDocument)
{
    auto field = std::make_shared<Field>();
    field->Values.Insert("Name", CadValue());
    EXPECT_TRUE(field->Values.Contains("NAME"));
    // Insert reports a key that differs only in case as a duplicate by returning false.
    EXPECT_FALSE(field->Values.Insert("NAME", CadValue()));
    EXPECT_FALSE(field->EvaluatorId.has_value());

    auto first = std::make_shared<Field>();
    // The child is attached while the parent has no document, so adding the parent must register
    // the child as well: it gets a non-zero handle and can be found by it.
    field->Children().Add(first);
    CadDocument doc;
    doc.AddCadObject(field);
    EXPECT_NE(first->Handle(), 0u);
    EXPECT_EQ(doc.GetCadObject(first->Handle()), first);

    auto later = std::make_shared<Field>();
    // The opposite order: the parent is already in the document, so the child must join as soon as
    // it is added.
    field->Children().Add(later);
    EXPECT_EQ(later->Document(), &doc);

    // A clone has no children and no document.
    auto copy = CloneTyped(*field);
    EXPECT_EQ(copy->Children().Count(), 0u);
    EXPECT_EQ(copy->Document(), nullptr);

    doc.RemoveCadObject(*field);
    EXPECT_EQ(first->Document(), nullptr);
    EXPECT_EQ(later->Document(), nullptr);
    // Removing the parent takes both children out of the document but leaves them in its
    // collection.
    EXPECT_EQ(field->Children().Count(), 2u);
}

TEST(Fields, ListCloneHoldsNewFieldsInOrder)
{
    FieldList list;
    for (const char *code : {"a", "b"}) {
        auto f = std::make_shared<Field>();
        // Different codes let the loop below notice a change of order.
        f->FieldCode = code;
        list.Fields().push_back(f);
    }
    auto copy = CloneTyped(list);
    ASSERT_EQ(copy->Fields().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The entries must be different objects with equal codes at the same index; sharing the
        // pointers would let an edit of the clone reach the source.
        EXPECT_NE(copy->Fields()[i], list.Fields()[i]);
        EXPECT_EQ(copy->Fields()[i]->FieldCode, list.Fields()[i]->FieldCode);
    }
}
