// Block references: the block-to-world transform, transforms of the insert itself (checked
// against the composition of the transforms), boxes of turned blocks, explosion, attributes
// made from and matched to the block's definitions, document binding, clones and the DXF map.
#include <gtest/gtest.h>

#include <cmath>

#include "document/cad_dictionary.h"
#include "document/dxf_map.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/block.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "exception_support.h"
#include "ezdxf_support.h"

#include <sstream>

using namespace ostrel;
using namespace ostrel::entities;
using document::BlockRecord;
using document::CadDocument;
using document::DxfMap;
using math::Matrix3;
using math::Matrix4;
using math::Transform;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;
// Rotations are held in radians, so 30 * kDeg is a turn of 30 degrees.
constexpr double kDeg = kPi / 180;

::testing::AssertionResult near(const XYZ &a, const XYZ &b, double tol = 1e-9)
{
    // The tolerance applies to each coordinate on its own, not to the distance. A NaN fails every
    // <= comparison and so counts as a mismatch.
    if (std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol && std::fabs(a.Z - b.Z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

::testing::AssertionResult near(const Matrix4 &a, const Matrix4 &b, double tol = 1e-9)
{
    // The comparison is negated rather than written with >, because a NaN element would pass a >
    // test unnoticed. The first differing element is the one reported.
    for (int k = 0; k < 16; ++k)
        if (!(std::fabs(a[k] - b[k]) <= tol))
            return ::testing::AssertionFailure() << "element " << k << ": " << a[k] << " vs " << b[k];
    return ::testing::AssertionSuccess();
}

// Makes a definition to put into a block; the point is in the coordinates of that block, before
// any insert places it.
std::shared_ptr<AttributeDefinition> definition(const std::string &tag, const std::string &value,
                                                const XYZ &at = XYZ::Zero)
{
    auto d = std::make_shared<AttributeDefinition>();
    d->SetTag(tag);
    d->SetValue(value);
    d->SetInsertPoint(at);
    return d;
}

// The BLOCK entity of a record.
Block &baseOf(BlockRecord &record)
{
    // A record without a BLOCK entity is given one first, so a test can set the base point on a
    // fresh record. The reference cast throws if the entity is of another type.
    if (!record.BlockEntity()) record.SetBlockEntity(std::make_shared<Block>());
    return dynamic_cast<Block &>(*record.BlockEntity());
}

// A document with the tables an insert's entities bind to.
struct Drawing {
    // The document is declared first because the tables are created on it. Members are built in
    // this order and destroyed in reverse, so it also outlives the pointers below.
    std::unique_ptr<CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<document::BlockRecordsTable> blocks = document::BlockRecordsTable::Create(*doc);
    std::shared_ptr<document::LayersTable> layers = document::LayersTable::Create(*doc);
    std::shared_ptr<document::LineTypesTable> lineTypes = document::LineTypesTable::Create(*doc);
    std::shared_ptr<document::TextStylesTable> styles = document::TextStylesTable::Create(*doc);
    Drawing()
    {
        // The block table gets no default entries here; tests add the records they need.
        layers->CreateDefaultEntries();
        lineTypes->CreateDefaultEntries();
        styles->CreateDefaultEntries();
    }
};

} // namespace

TEST(InsertTest, KindFollowsRowsAndColumns)
{
    Insert insert;
    EXPECT_EQ(insert.GetObjectType(), document::ObjectType::INSERT);
    EXPECT_EQ(insert.SubclassMarker(), "AcDbBlockReference");
    EXPECT_TRUE(insert.HasDynamicSubclass());
    insert.SetRowCount(2);
    EXPECT_EQ(insert.GetObjectType(), document::ObjectType::MINSERT);
    EXPECT_EQ(insert.SubclassMarker(), "AcDbMInsertBlock");
    // Back at one row, three columns alone must make the insert multiple again. The object name
    // stays INSERT in both forms; the type and the subclass marker are what change.
    insert.SetRowCount(1);
    insert.SetColumnCount(3);
    EXPECT_TRUE(insert.IsMultiple());
    EXPECT_EQ(insert.ObjectName(), "INSERT");
}

TEST(InsertTest, ScalesRefuseZeroAndBlockIsRequired)
{
    Insert insert;
    using Setter = void (Insert::*)(double);
    // Pointers to the setters let one loop check that all three refuse zero and name their own
    // scale in the error.
    const std::pair<Setter, const char *> setters[] = {
        {&Insert::SetXScale, "XScale"}, {&Insert::SetYScale, "YScale"}, {&Insert::SetZScale, "ZScale"}};
    for (const auto &[set, name] : setters) {
        CadException e = test_support::raised([&] { (insert.*set)(0.0); });
        EXPECT_EQ(e.Kind(), ErrorKind::ArgumentOutOfRange);
        EXPECT_EQ(e.ParamName(), name);
        EXPECT_EQ(std::string(e.what()), std::string(name) + " value must be none zero.");
        (insert.*set)(-2.5);
    }
    // Negative scales are legal, since they express a mirrored block; just zero is refused.
    EXPECT_EQ(insert.XScale(), -2.5);
    EXPECT_EQ(insert.ZScale(), -2.5);

    EXPECT_EQ(test_support::raised([] { Insert bad(nullptr); }).ParamName(), "block");
    std::vector<std::string> notes;
    // Without a block, IsValid reports the problem as a note and returns false, whereas the box
    // and the explosion throw InvalidOperation because they need the block's content.
    EXPECT_FALSE(insert.IsValid(document::CadFileFormat::DXF, document::ACadVersion::AC1032, notes));
    EXPECT_EQ(notes, (std::vector<std::string>{"Insert entity has no block reference."}));
    EXPECT_EQ(test_support::raised([&] { insert.GetBoundingBox(); }).Kind(),
              ErrorKind::InvalidOperation);
    EXPECT_EQ(test_support::raised([&] { insert.Explode(); }).Kind(), ErrorKind::InvalidOperation);
    insert.SetBlock(std::make_shared<BlockRecord>("B"));
    notes.clear();
    EXPECT_TRUE(insert.IsValid(document::CadFileFormat::DXF, document::ACadVersion::AC1032, notes));
}

TEST(InsertTest, BlockToWorldTransform)
{
    auto record = std::make_shared<BlockRecord>("B");
    baseOf(*record).SetBasePoint({1, 0, 0});
    Insert insert(record);
    insert.SetInsertPoint({10, 0, 0});
    insert.SetXScale(2);
    insert.SetYScale(2);
    insert.SetZScale(2);
    insert.SetRotation(kPi / 2);
    const Transform t = insert.GetTransform();
    // The base point of the block must land on the insertion point, whatever the scale and
    // rotation.
    EXPECT_TRUE(near(t.ApplyTransform({1, 0, 0}), {10, 0, 0}));
    // Traced: (2, 0, 0) less the base point is (1, 0, 0), scaled it is (2, 0, 0), turned by 90
    // degrees (0, 2, 0), and moved (10, 2, 0). Another order of these steps gives another point.
    EXPECT_TRUE(near(t.ApplyTransform({2, 0, 0}), {10, 2, 0}));

    // A tilted normal takes the placed block from object coordinates to world.
    insert.SetNormal({0.6, 0, 0.8});
    // ArbitraryAxis takes world to object coordinates. It is a rotation, so its transpose is the
    // inverse. The insertion point is itself in object coordinates, hence the whole placed point
    // (10, 2, 0) is turned, not just the offset.
    const Matrix3 toWorld = Matrix3::ArbitraryAxis({0.6, 0, 0.8}).Transpose();
    EXPECT_TRUE(near(insert.GetTransform().ApplyTransform({2, 0, 0}), toWorld * XYZ(10, 2, 0)));
}

TEST(InsertTest, TransformsComposeWithTheBlockTransform)
{
    // The rotation, in degrees, and the scale are what an insert with normal Z, turned by 30
    // degrees and scaled by (1, 2, 1), should hold after the transform.
    struct Case {
        const char *name;
        Transform transform;
        double rotation;
        XYZ scale;
    };
    // In the mirror case the X axis at 30 degrees goes to 150 and the Y axis at 120 goes to 60. A
    // rotation of 150 would put Y at 240, the opposite direction, so the Y scale turns negative:
    // (1, -2, 1).
    const Case cases[] = {
        {"identity", Transform(), 30, {1, 2, 1}},
        {"translation", Transform::CreateTranslation({3, -4, 5}), 30, {1, 2, 1}},
        {"turn about Z", Transform::CreateRotation(XYZ::AxisZ, kPi / 2), 120, {1, 2, 1}},
        {"scale 2", Transform::CreateScaling({2, 2, 2}), 30, {2, 4, 2}},
        {"mirror X", Transform(Matrix4::CreateScale(XYZ(-1, 1, 1))), 150, {1, -2, 1}},
    };
    // Both normals have length 1. The second one makes object and world coordinates differ, which
    // exposes a transform applied in the wrong frame.
    for (const XYZ &normal : {XYZ::AxisZ, XYZ(0.6, 0, 0.8)})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " normal " + normal.ToString());
            Insert insert;
            insert.SetBlock(std::make_shared<BlockRecord>("B"));
            baseOf(*insert.GetBlock()).SetBasePoint({0.5, 0.25, 0});
            insert.SetNormal(normal);
            insert.SetInsertPoint({1, 2, 3});
            insert.SetRotation(30 * kDeg);
            insert.SetYScale(2);
            // Must be taken before the transform changes the insert. The product below then has
            // the transform on the left, so it acts after the block's own placement.
            const Matrix4 before = insert.GetTransform().Matrix();
            insert.ApplyTransform(c.transform);
            EXPECT_TRUE(near(insert.GetTransform().Matrix(), c.transform.Matrix() * before));
            // The separate parts are checked just where their expected values are known. For the
            // tilted scaling and mirror cases the matrix comparison above is the whole test.
            if (normal == XYZ::AxisZ || std::string(c.name) == "turn about Z" ||
                std::string(c.name) == "identity" || std::string(c.name) == "translation") {
                // A turn about Z turns a tilted object frame with its normal.
                const bool tilted = !(normal == XYZ::AxisZ);
                EXPECT_NEAR(insert.Rotation(), (tilted ? 30 : c.rotation) * kDeg, 1e-12);
                EXPECT_TRUE(near(XYZ(insert.XScale(), insert.YScale(), insert.ZScale()),
                                 tilted ? XYZ(1, 2, 1) : c.scale, 1e-12));
            }
            // The insertion point is stored in object coordinates. The turn about Z carries point
            // and frame together, so the stored numbers stay (1, 2, 3) although the world position
            // changes.
            if (!(normal == XYZ::AxisZ) && std::string(c.name) == "turn about Z") {
                EXPECT_TRUE(near(insert.InsertPoint(), {1, 2, 3}));
            }
            if (std::string(c.name) == "translation") {
                // The translation is given in world coordinates and has to be taken into the
                // object frame before it is added to the stored point.
                EXPECT_TRUE(near(insert.InsertPoint(),
                                 XYZ(1, 2, 3) + Matrix3::ArbitraryAxis(normal) * XYZ(3, -4, 5)));
            }
        }
}

TEST(InsertTest, FlattenedScaleStaysNonZero)
{
    // A scale component within 1e-12 of zero (both bounds, either sign) becomes 1e-12; the others,
    // negative ones included, are kept. The X axis is not turned, so no rotation mixes them.
    struct Case {
        // The factor multiplies the scale already held. For example 1e-13 * 3 = 3e-13 is still
        // under the bound and becomes 1e-12, while -2 * 1.5 = -3 is kept. At exactly -1e-12 the
        // bound is met and the sign is lost.
        XYZ factor;
        double yScale;
        XYZ expected;
    } cases[] = {
        {XYZ(1, 1e-13, 1), 3, XYZ(1, 1e-12, 1)},
        {XYZ(1, 0, 1), 3, XYZ(1, 1e-12, 1)},
        {XYZ(1, -1e-13, 1), 3, XYZ(1, 1e-12, 1)},
        {XYZ(1, -1e-12, 1), 1, XYZ(1, 1e-12, 1)},
        {XYZ(1, 1e-11, 1), 1, XYZ(1, 1e-11, 1)},
        {XYZ(1, -2, 1), 1.5, XYZ(1, -3, 1)},
        {XYZ(4, 1, 0), 2, XYZ(4, 2, 1e-12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.factor.ToString());
        Insert insert;
        insert.SetYScale(c.yScale);
        insert.ApplyTransform(Transform(Matrix4::CreateScale(c.factor)));
        // EXPECT_DOUBLE_EQ compares relative to the size of the numbers. The near helper with its
        // 1e-9 would accept 0 in place of 1e-12 and miss what is tested.
        EXPECT_DOUBLE_EQ(insert.XScale(), c.expected.X);
        EXPECT_DOUBLE_EQ(insert.YScale(), c.expected.Y);
        EXPECT_DOUBLE_EQ(insert.ZScale(), c.expected.Z);
        // Neither a flattened Z nor a mirrored Y may end up in the normal or the rotation; the
        // whole change belongs in the scale.
        EXPECT_TRUE(near(insert.Normal(), XYZ::AxisZ));
        EXPECT_EQ(insert.Rotation(), 0);
    }
}

TEST(InsertTest, BoxCarriesAllCornersOfTheBlock)
{
    auto record = std::make_shared<BlockRecord>("B");
    Insert insert(record);
    // A block without entities has no extent, so its box is Null rather than a point at the
    // insertion point.
    EXPECT_EQ(insert.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);

    // Turned by 45 degrees this line runs straight up, so its two end points alone would give a
    // box of no width. The block's box has corners (1, 0) and (0, 1) as well, which go to (h, h)
    // and (-h, h) with h = 0.7071. They give the expected width from 5 - h to 5 + h, and (1, 1)
    // gives the height 2h.
    record->Entities().Add(std::make_shared<Line>(XYZ(0, 0, 0), XYZ(1, 1, 0)));
    insert.SetRotation(45 * kDeg);
    insert.SetInsertPoint({5, 0, 0});
    const math::BoundingBox box = insert.GetBoundingBox();
    const double h = std::sqrt(0.5);
    EXPECT_TRUE(near(box.Min(), {5 - h, 0, 0}));
    EXPECT_TRUE(near(box.Max(), {5 + h, 2 * h, 0}));
}

TEST(InsertTest, ExplodeCarriesEveryEntityOfTheBlock)
{
    auto record = std::make_shared<BlockRecord>("B");
    auto circle = std::make_shared<Circle>(XYZ(1, 0, 0), 1.0);
    auto tilted = std::make_shared<Circle>(XYZ(0, 0, 2), 0.5);
    tilted->SetNormal({0.6, 0, 0.8});
    auto arc = std::make_shared<Arc>(XYZ(0, 0, 0), 2.0, 0, kPi / 2);
    auto line = std::make_shared<Line>(XYZ(0, 0, 0), XYZ(3, 0, 0));
    auto nested = std::make_shared<Insert>();
    nested->SetBlock(std::make_shared<BlockRecord>("Inner"));
    auto def = definition("TAG", "v", {1, 1, 0});
    circle->SetColor(document::Color(5));
    // The order matters: the parts of the explosion are looked up by the same index below, from 0
    // for the circle to 5 for the attribute definition.
    for (const std::shared_ptr<Entity> &e : std::vector<std::shared_ptr<Entity>>{
             circle, tilted, arc, line, nested, def})
        record->Entities().Add(e);

    // Plain, mirrored, and placed in a tilted plane.
    for (int config = 0; config < 3; ++config) {
        const bool mirror = config == 1;
        SCOPED_TRACE(config);
        // Created after the block is filled, since the constructor makes the attributes from the
        // definitions it finds. The single definition gives the single attribute counted below.
        Insert insert(record);
        if (config == 2) insert.SetNormal({0, -0.6, 0.8});
        insert.SetInsertPoint({10, 5, 0});
        insert.SetRotation(kPi / 6);
        // One negative scale reverses the orientation while all three keep the magnitude 2, so
        // lengths are the same in each configuration.
        insert.SetXScale(mirror ? -2 : 2);
        insert.SetYScale(2);
        insert.SetZScale(2);
        // The transform of the insert is the yardstick: every part is compared with the source
        // geometry carried by it.
        const Transform t = insert.GetTransform();
        const auto parts = insert.Explode();
        ASSERT_EQ(parts.size(), 6u);
        EXPECT_EQ(insert.Attributes().Count(), 1u);

        auto e = std::dynamic_pointer_cast<Ellipse>(parts[0]);
        ASSERT_TRUE(e) << "a circle explodes into an ellipse";
        EXPECT_EQ(e->GetColor().Index(), 5);
        EXPECT_TRUE(near(e->Center(), t.ApplyTransform(circle->WorldCenter())));
        // Radius 1 times scale 2 gives a major axis of 2, and equal scale magnitudes keep the
        // ratio at 1. The result is an Ellipse even though it is still round.
        EXPECT_NEAR(math::VectorExtensions::GetLength(e->MajorAxisEndPoint()), 2, 1e-12);
        EXPECT_NEAR(e->RadiusRatio(), 1, 1e-12);

        // The tilted circle: a valid ellipse through the carried points of the circle.
        auto te = std::dynamic_pointer_cast<Ellipse>(parts[1]);
        ASSERT_TRUE(te);
        std::vector<std::string> notes;
        EXPECT_TRUE(te->IsValid(document::CadFileFormat::DXF, document::ACadVersion::AC1032, notes))
            << (notes.empty() ? "" : notes[0]);
        for (const XYZ &p : tilted->PolygonalVertexes(8)) {
            const XYZ q = t.ApplyTransform(p);
            const XYZ d = q - te->Center();
            // The carried point lies on the ellipse: in its frame (x/a)^2 + (y/b)^2 = 1.
            const XYZ major = te->MajorAxisEndPoint(), minor = te->MinorAxisEndPoint();
            // Dividing the dot product by the squared length of the axis gives x/a directly,
            // without normalising the axis first.
            const double x = math::VectorExtensions::Dot(d, major) / math::VectorExtensions::Dot(major, major);
            const double y = math::VectorExtensions::Dot(d, minor) / math::VectorExtensions::Dot(minor, minor);
            EXPECT_NEAR(x * x + y * y, 1, 1e-9);
        }

        auto a = std::dynamic_pointer_cast<Arc>(parts[2]);
        // The cast alone would also accept a class derived from Arc; typeid demands an Arc itself.
        ASSERT_TRUE(a && typeid(*a) == typeid(Arc));
        XYZ s0, e0, s1, e1;
        arc->GetEndVertices(s0, e0);
        a->GetEndVertices(s1, e1);
        // A reflection runs the arc the other way round.
        EXPECT_TRUE(near(mirror ? e1 : s1, t.ApplyTransform(s0)));
        EXPECT_TRUE(near(mirror ? s1 : e1, t.ApplyTransform(e0)));
        // Matching end points do not tell an arc from its complement, so the middle is compared as
        // well; the source runs from 0 to 90 degrees and has it at 45. The mean needs an end angle
        // above the start angle: one wrapped below it would put the point on the opposite side.
        EXPECT_TRUE(near(a->PolarCoordinateRelativeToCenter((a->StartAngle() + a->EndAngle()) / 2),
                         t.ApplyTransform(arc->PolarCoordinateRelativeToCenter(kPi / 4))));

        auto l = std::dynamic_pointer_cast<Line>(parts[3]);
        ASSERT_TRUE(l);
        // Exploding must hand out a new line, not the one owned by the block.
        EXPECT_NE(l, line);
        EXPECT_TRUE(near(l->EndPoint(), t.ApplyTransform({3, 0, 0})));
        auto n = std::dynamic_pointer_cast<Insert>(parts[4]);
        ASSERT_TRUE(n);
        // Object points, compared in world coordinates.
        auto world = [](const XYZ &normal, const XYZ &p) {
            // Inserts and attribute definitions store their point relative to their normal. The
            // parts may have another normal than the sources, so the raw numbers cannot be
            // compared.
            return Matrix3::ArbitraryAxis(normal).Transpose() * p;
        };
        // The nested insert sits at the block's origin, so it must arrive where the transform
        // takes (0, 0, 0).
        EXPECT_TRUE(near(world(n->Normal(), n->InsertPoint()), t.ApplyTransform(XYZ::Zero)));
        auto d = std::dynamic_pointer_cast<AttributeDefinition>(parts[5]);
        ASSERT_TRUE(d);
        EXPECT_TRUE(near(world(d->Normal(), d->InsertPoint()), t.ApplyTransform({1, 1, 0})));
    }
    // The source block is untouched.
    EXPECT_TRUE(near(line->EndPoint(), {3, 0, 0}));
}

TEST(InsertTest, AttributesComeFromTheDefinitions)
{
    auto record = std::make_shared<BlockRecord>("B");
    baseOf(*record).SetBasePoint({1, 0, 0});
    // This point and the base point (1, 0, 0) differ by (1, 0, 0), which is where the attribute is
    // expected below.
    auto a = definition("A", "first", {2, 0, 0});
    auto keep = definition("K", "kept");
    record->Entities().Add(a);
    record->Entities().Add(keep);
    auto multi = definition("NO", "x");
    multi->SetMText(std::make_shared<MText>("multi"));
    record->Entities().Add(multi);

    Insert insert(record);
    // Setting the insertion point afterwards does not move the attributes: the first one is still
    // expected at (1, 0, 0), not (11, 0, 0). ApplyTransform does carry them, as
    // TransformCarriesTheAttributes shows.
    insert.SetInsertPoint({10, 0, 0});
    ASSERT_EQ(insert.Attributes().Count(), 3u);
    EXPECT_TRUE(insert.HasAttributes());
    // The SEQEND exists as long as there are attributes and belongs to the insert, as they do.
    ASSERT_TRUE(insert.Attributes().Seqend());
    EXPECT_EQ(insert.Attributes().Seqend()->Owner(), &insert);
    // Placed by the transform of the new insert (base point moved to the origin).
    EXPECT_TRUE(near(insert.Attributes()[0]->InsertPoint(), {1, 0, 0}));
    EXPECT_EQ(insert.Attributes()[0]->Owner(), &insert);
    EXPECT_EQ(insert.Attributes()[2]->Tag(), "NO");
    ASSERT_TRUE(insert.Attributes()[2]->GetMText());
    // The multiline text of a definition is copied, so editing it on the attribute cannot change
    // the block.
    EXPECT_NE(insert.Attributes()[2]->GetMText(), multi->GetMText());

    // An edited value must survive the update, which matches attributes to definitions by tag. K
    // keeps its attribute, A loses its definition and goes, and B is new.
    insert.Attributes()[1]->SetValue("edited");
    record->Entities().Remove(std::static_pointer_cast<Entity>(a));
    record->Entities().Add(definition("B", "second"));
    insert.UpdateAttributes();
    std::vector<std::string> tags, values;
    for (const auto &att : insert.Attributes().Elements()) {
        tags.push_back(att->Tag());
        values.push_back(att->Value());
    }
    // The order is part of the expectation: B comes first although its definition was added to the
    // block last.
    EXPECT_EQ(tags, (std::vector<std::string>{"B", "K", "NO"}) ) ;
    EXPECT_EQ(values[1], "edited");
    EXPECT_EQ(values[0], "second");

    // Every attribute gone: no SEQEND.
    for (const auto &att : insert.Attributes().Elements()) insert.Attributes().Remove(att);
    EXPECT_FALSE(insert.HasAttributes());
    EXPECT_EQ(insert.Attributes().Seqend(), nullptr);
}

TEST(InsertTest, TransformCarriesTheAttributes)
{
    auto record = std::make_shared<BlockRecord>("B");
    record->Entities().Add(definition("A", "v", {1, 0, 0}));
    Insert insert(record);
    // The definition at (1, 0, 0) first becomes an attribute there; the quarter turn then takes it
    // to (0, 1, 0) and has to turn its text by the same 90 degrees.
    insert.ApplyTransform(Transform::CreateRotation(XYZ::AxisZ, kPi / 2));
    EXPECT_TRUE(near(insert.Attributes()[0]->InsertPoint(), {0, 1, 0}));
    EXPECT_NEAR(insert.Attributes()[0]->Rotation(), kPi / 2, 1e-12);
}

TEST(InsertTest, DocumentBindsTheBlockByName)
{
    Drawing d;
    auto record = std::make_shared<BlockRecord>("Door");
    record->Entities().Add(definition("W", "90"));
    d.blocks->Add(record);

    auto insert = std::make_shared<Insert>(record);
    // The record already belongs to a document and the insert does not, so the insert holds a
    // detached copy with the same name.
    EXPECT_NE(insert->GetBlock(), record);
    EXPECT_EQ(insert->GetBlock()->Name(), "Door");
    EXPECT_EQ(insert->GetBlock()->Document(), nullptr);
    d.doc->AddCadObject(insert);
    // Joining the document swaps the copy for the table's own record. The two are different
    // objects, so the name is what links them.
    EXPECT_EQ(insert->GetBlock(), record);
    // Attributes and their SEQEND are registered with the insert.
    const auto attribute = insert->Attributes()[0];
    // A handle other than zero shows that the attribute was registered along with the insert,
    // without being added separately.
    EXPECT_NE(attribute->Handle(), 0u);
    EXPECT_EQ(attribute->Document(), d.doc.get());
    EXPECT_NE(insert->Attributes().Seqend()->Handle(), 0u);

    // A block the document lacks is added to its table.
    auto other = std::make_shared<Insert>();
    other->SetBlock(std::make_shared<BlockRecord>("Window"));
    d.doc->AddCadObject(other);
    // The table takes the very record held by the insert, so both refer to one object.
    EXPECT_EQ((*d.blocks)["Window"], other->GetBlock());

    // Leaving: a detached copy, and the attributes leave too.
    d.doc->RemoveCadObject(*insert);
    // The insert goes back to a detached copy, so later changes to it cannot reach the document.
    // The table keeps its record, as the last check confirms.
    EXPECT_NE(insert->GetBlock(), record);
    EXPECT_EQ(insert->GetBlock()->Document(), nullptr);
    EXPECT_EQ(attribute->Document(), nullptr);
    EXPECT_EQ((*d.blocks)["Door"], record);
}

TEST(InsertTest, CloneOwnsItsBlockCopyAndAttributes)
{
    auto record = std::make_shared<BlockRecord>("B");
    record->Entities().Add(definition("A", "v"));
    Insert insert(record);
    // CloneTyped returns the type it is given, so no cast from a base pointer is needed.
    auto clone = document::CloneTyped(insert);
    ASSERT_EQ(clone->Attributes().Count(), 1u);
    EXPECT_NE(clone->Attributes()[0], insert.Attributes()[0]);
    EXPECT_EQ(clone->Attributes()[0]->Owner(), clone.get());
    // Attributes and SEQEND of the copy must name the copy as their owner; keeping the old owner
    // would tie them to the source insert.
    EXPECT_EQ(clone->Attributes().Seqend()->Owner(), clone.get());
    EXPECT_NE(clone->GetBlock(), insert.GetBlock());
    clone->Attributes()[0]->SetValue("changed");
    clone->SetXScale(3);
    // Renaming the clone's block would show in the source as well if the two still shared one
    // record.
    clone->GetBlock()->SetName("Renamed");
    EXPECT_EQ(insert.Attributes()[0]->Value(), "v");
    EXPECT_EQ(insert.XScale(), 1);
    EXPECT_EQ(insert.GetBlock()->Name(), "B");
}

TEST(InsertTest, SpatialFilterLivesInTheExtensionDictionary)
{
    Insert insert;
    EXPECT_EQ(insert.GetSpatialFilter(), nullptr);
    auto first = std::make_shared<document::SpatialFilter>();
    insert.SetSpatialFilter(first);
    EXPECT_EQ(insert.GetSpatialFilter(), first);
    auto second = std::make_shared<document::SpatialFilter>();
    insert.SetSpatialFilter(second);
    EXPECT_EQ(insert.GetSpatialFilter(), second);
    auto xdict = std::dynamic_pointer_cast<document::CadDictionary>(insert.XDictionary());
    ASSERT_TRUE(xdict);
    auto filters = xdict->GetEntry<document::CadDictionary>("ACAD_FILTER");
    ASSERT_TRUE(filters);
    // Setting a second filter replaces the first. A count of 2 would mean that the old one stayed
    // behind in the dictionary.
    EXPECT_EQ(filters->Count(), 1u);
}

TEST(InsertTest, DxfMapHasTheReferenceCodes)
{
    const DxfMap map = DxfMap::Create<Insert>();
    EXPECT_EQ(map.Name(), "INSERT");
    ASSERT_TRUE(map.FindSubClass("AcDbBlockReference"));
    // The keys are compared in sequence, so moving a code within the map fails here even when the
    // set of codes is unchanged.
    EXPECT_EQ(map.FindSubClass("AcDbBlockReference")->DxfProperties().Keys(),
              (std::vector<int32_t>{2, 10, 20, 30, 41, 42, 43, 50, 210, 220, 230, 70, 71, 44, 45,
                                    66}));
    const auto &props = map.FindSubClass("AcDbBlockReference")->DxfProperties();
    EXPECT_EQ(props.At(2).ReferenceType(), document::DxfReferenceType::Name);
    EXPECT_EQ(props.At(50).ReferenceType(), document::DxfReferenceType::IsAngle);
    EXPECT_EQ(props.At(66).ReferenceType(), document::DxfReferenceType::Ignored);
}

TEST(InsertTest, DxfMapCarriesEveryValueBetweenInserts)
{
    // The scales, the two counts and the two spacings differ from one another, so a pair of
    // swapped codes would show up in the target.
    Insert source;
    source.SetInsertPoint({1, 2, 3});
    source.SetXScale(2);
    source.SetYScale(-3);
    source.SetZScale(4);
    source.SetRotation(0.5);
    source.SetNormal({0, 0.6, 0.8});
    source.SetColumnCount(3);
    source.SetRowCount(5);
    source.SetColumnSpacing(1.5);
    source.SetRowSpacing(2.5);
    Insert target;
    const auto &props = DxfMap::Create<Insert>().FindSubClass("AcDbBlockReference")->DxfProperties();
    for (int32_t code : props.Keys()) {
        if (code == 2 || code == 66) continue; // the block goes by name; 66 is derived
        // Values go across one code at a time. A point is therefore rebuilt from its three codes,
        // for example 10, 20 and 30, and setting one coordinate must not disturb the other two.
        props.At(code).SetValue(code, static_cast<document::CadObject &>(target),
                                props.At(code).GetRawValue(code, source));
    }
    EXPECT_TRUE(near(target.InsertPoint(), {1, 2, 3}));
    EXPECT_TRUE(near(XYZ(target.XScale(), target.YScale(), target.ZScale()), {2, -3, 4}));
    EXPECT_EQ(target.Rotation(), 0.5);
    EXPECT_TRUE(near(target.Normal(), {0, 0.6, 0.8}));
    EXPECT_EQ(target.ColumnCount(), 3);
    EXPECT_EQ(target.RowCount(), 5);
    EXPECT_EQ(target.ColumnSpacing(), 1.5);
    EXPECT_EQ(target.RowSpacing(), 2.5);
}

TEST(InsertEzdxfTest, CarriedInsertsAgree)
{
    // Rotations, a move with uniform scaling and a mirror keep perpendicular axes perpendicular,
    // so each result can be expressed as an insert with a normal, one rotation and three scales.
    const Matrix4 cases[] = {
        Matrix4::CreateFromAxisAngle(XYZ::AxisX, 0.8),
        Matrix4::CreateFromAxisAngle(XYZ(1, 2, 3), -0.9),
        Matrix4::CreateTranslation(XYZ(3, -2, 1)) * Matrix4::CreateScale(2.5),
        Matrix4::CreateScale(XYZ(-1, 1, 1)),
    };
    std::ostringstream py;
    // Seventeen significant digits are enough for a double to be read back unchanged, so both
    // sides work with the same matrix.
    py.precision(17);
    py << "import ezdxf, math\nfrom ezdxf.math import Matrix44\n"
          "doc = ezdxf.new()\nmsp = doc.modelspace()\ndoc.blocks.new('B')\n"
          "def show(v): print(repr(v.x), repr(v.y), repr(v.z))\n";
    // All cases go into one script, so Python is started once. Its output has ten numbers per
    // case, in the order of this array.
    for (const Matrix4 &m : cases) {
        py << "m = Matrix44([";
        // The elements are handed over in flat index order without transposing, so both sides must
        // keep the translation in the same places.
        for (int k = 0; k < 16; ++k) py << (k ? "," : "") << m[k];
        py << "])\n"
              "i = msp.add_blockref('B', (1, 2, 3), dxfattribs={'rotation': 30, 'xscale': 1.5, "
              "'yscale': 1.5, 'zscale': 1.5, 'extrusion': (0.6, 0, 0.8)})\n"
              "i.transform(m)\nshow(i.dxf.insert)\nshow(i.dxf.extrusion)\n"
              "print(repr(math.radians(i.dxf.rotation)), repr(i.dxf.xscale), repr(i.dxf.yscale), "
              "repr(i.dxf.zscale))\n";
    }
    std::istringstream out(ostrel_test::runPython(py.str()));
    // Walks the cases in the same order as the loop that wrote the script; otherwise the numbers
    // read would belong to another matrix.
    for (const Matrix4 &m : cases) {
        // No block is set here, so no base point enters the transform, and the values repeat those
        // of the script. The script gives the rotation in degrees and prints it back in radians.
        Insert insert;
        insert.SetInsertPoint({1, 2, 3});
        insert.SetRotation(30 * kDeg);
        insert.SetXScale(1.5);
        insert.SetYScale(1.5);
        insert.SetZScale(1.5);
        insert.SetNormal({0.6, 0, 0.8});
        const Matrix4 before = insert.GetTransform().Matrix();
        insert.ApplyTransform(Transform(m));
        XYZ p, n;
        double rotation, sx, sy, sz;
        // Output that is short or not numeric stops the test here, before values that were never
        // read are used.
        ASSERT_TRUE(out >> p.X >> p.Y >> p.Z >> n.X >> n.Y >> n.Z >> rotation >> sx >> sy >> sz);
        // Both place the block the same way, whatever parts they split the placement into.
        Insert theirs;
        theirs.SetInsertPoint(p);
        theirs.SetNormal(n);
        theirs.SetRotation(rotation);
        theirs.SetXScale(sx);
        theirs.SetYScale(sy);
        theirs.SetZScale(sz);
        // Checking the other library's result against the composed matrix first shows that the
        // inputs were understood alike. The agreement tested next then rests on a known placement.
        EXPECT_TRUE(near(theirs.GetTransform().Matrix(), m * before));
        EXPECT_TRUE(near(insert.GetTransform().Matrix(), theirs.GetTransform().Matrix()));
    }
}
