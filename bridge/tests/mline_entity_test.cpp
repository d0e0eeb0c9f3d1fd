// Multilines: defaults, the style rule, transform of vertices and segments, box and clones.
#include "entities/mline.h"

#include <gtest/gtest.h>

#include <numbers>

#include "document_fixtures.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::Transform;
using math::XYZ;

namespace {

// Two vertices along X with unit miters along Y and one segment per style element.
void fill(MLine &m)
{
    // Adds to whatever is in the list, so it expects an empty multiline. The two offsets, 0.5 and
    // -0.5, match the two elements of the Standard style that a new multiline carries.
    for (double x : {0.0, 10.0}) {
        MLine::Vertex v;
        v.SetPosition(XYZ(x, 0, 0));
        v.SetDirection(XYZ(1, 0, 0));
        v.SetMiter(XYZ(0, 1, 0));
        for (double offset : {0.5, -0.5}) {
            MLine::Vertex::Segment s;
            s.Parameters() = {offset, 0};
            s.AreaFillParameters() = {1.5};
            v.Segments().push_back(s);
        }
        // The vertex is copied into the list, so the local one can go out of scope at the end of
        // each pass.
        m.Vertices().push_back(v);
    }
}

} // namespace

TEST(MLineEntity, DefaultsAndStyleRule)
{
    MLine m;
    ASSERT_NE(m.Style(), nullptr);
    EXPECT_EQ(m.Style()->Name(), "Standard");
    EXPECT_EQ(m.Style()->Elements().size(), 2u);
    // Style returns the pointer by value, hence one count for the temporary and one for the
    // member. A default style also held elsewhere would raise the count to 3.
    EXPECT_EQ(m.Style().use_count(), 2); // this one and the multiline's
    EXPECT_EQ(m.ScaleFactor(), 1.0);
    EXPECT_EQ(m.Justification(), MLineJustification::Top);
    EXPECT_EQ(m.Flags(), MLineFlags::None);
    EXPECT_EQ(m.Normal(), XYZ(0, 0, 1));
    EXPECT_TRUE(m.Vertices().empty());
    EXPECT_EQ(m.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
    EXPECT_EQ(m.GetObjectType(), document::ObjectType::MLINE);
    EXPECT_EQ(m.SubclassMarker(), "AcDbMline");

    auto style = m.Style();
    const CadException e = test_support::raised([&] { m.SetStyle(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.Message(), "Multi line style cannot be null");
    EXPECT_EQ(e.ParamName(), "value");
    // The null was refused before anything was stored, so the earlier style is still in place.
    EXPECT_EQ(m.Style(), style);

    auto other = std::make_shared<document::MLineStyle>("Walls");
    m.SetStyle(other);
    EXPECT_EQ(m.Style(), other);
}

TEST(MLineEntity, BoxOfThePositions)
{
    MLine m;
    fill(m);
    // Only the positions count. Each vertex has a unit miter along Y, yet the largest Y stays 0
    // and does not become 1.
    m.Vertices()[1].SetPosition(XYZ(10, -3, 2));
    const math::BoundingBox box = m.GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(0, -3, 0));
    EXPECT_EQ(box.Max(), XYZ(10, 0, 2));
}

TEST(MLineEntity, TransformCarriesVerticesAndScalesSegmentsOnce)
{
    {
        MLine m;
    fill(m);
        // The start point is a value of its own, not read from the first vertex, so fill leaves it
        // alone and the transform has to move it separately.
        m.SetStartPoint(XYZ(0, 0, 0));
        m.ApplyTransform(Transform::CreateTranslation(XYZ(1, 2, 3)));
        EXPECT_EQ(m.StartPoint(), XYZ(1, 2, 3));
        EXPECT_EQ(m.Vertices()[1].Position(), XYZ(11, 2, 3));
        // Direction and miter are directions and not points, so a translation must leave them
        // unchanged.
        EXPECT_EQ(m.Vertices()[1].Direction(), XYZ(1, 0, 0));
        EXPECT_EQ(m.Vertices()[1].Miter(), XYZ(0, 1, 0));
        EXPECT_EQ(m.Vertices()[1].Segments()[0].Parameters(), (std::vector<double>{0.5, 0}));
    }
    {
        MLine m;
    fill(m);
        m.ApplyTransform(Transform::CreateScaling(XYZ(2, 2, 2)));
        for (const MLine::Vertex &v : m.Vertices()) {
            // Miter and direction keep the scaled length 2 and are not normalised again. The
            // segments grow by the same factor: 0.5 becomes 1, -0.5 becomes -1 and the fill value
            // 1.5 becomes 3.
            EXPECT_EQ(v.Miter(), XYZ(0, 2, 0));
            EXPECT_EQ(v.Direction(), XYZ(2, 0, 0));
            EXPECT_EQ(v.Segments()[0].Parameters(), (std::vector<double>{1, 0}));
            EXPECT_EQ(v.Segments()[1].Parameters(), (std::vector<double>{-1, 0}));
            EXPECT_EQ(v.Segments()[1].AreaFillParameters(), (std::vector<double>{3}));
        }
        EXPECT_EQ(m.Vertices()[1].Position(), XYZ(20, 0, 0));
        // The size goes into the segment parameters, not into the scale factor; changing both
        // would apply the scaling twice.
        EXPECT_EQ(m.ScaleFactor(), 1.0);
        EXPECT_EQ(m.Normal(), XYZ(0, 0, 1));
        // A later transform that keeps lengths leaves the parameters alone.
        m.ApplyTransform(Transform::CreateTranslation(XYZ(0, 0, 1)));
        m.ApplyTransform(Transform::CreateRotation(XYZ(0, 0, 1), std::numbers::pi / 2));
        // The miter already has length 2 at this point. The factor must come from the change of
        // length, 2 / 2 = 1; taking the length itself would double the parameters with each later
        // transform.
        EXPECT_EQ(m.Vertices()[0].Segments()[0].Parameters(), (std::vector<double>{1, 0}));
        EXPECT_EQ(m.Vertices()[0].Miter(), XYZ(-2, 0, 0));
    }
    {
        MLine m;
    fill(m);
        m.ApplyTransform(Transform::CreateRotation(XYZ(1, 0, 0), std::numbers::pi / 2));
        // A quarter turn about X takes the normal from Z to -Y and the miter from Y to Z, so both
        // have to follow the rotation together.
        EXPECT_EQ(m.Normal(), XYZ(0, -1, 0));
        EXPECT_EQ(m.Vertices()[0].Miter(), XYZ(0, 0, 1));
    }
}

TEST(MLineEntity, CloneOwnsStyleAndVertices)
{
    MLine source;
    fill(source);
    auto copy = std::dynamic_pointer_cast<MLine>(source.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Style(), source.Style());
    EXPECT_EQ(copy->Style()->Name(), "Standard");
    ASSERT_EQ(copy->Vertices().size(), 2u);
    EXPECT_EQ(copy->Vertices()[0].Segments()[1].Parameters(),
              source.Vertices()[0].Segments()[1].Parameters());

    copy->Style()->SetName("Changed");
    // The edits run from the innermost list outwards, because the pop_back on the next line
    // removes the segment changed here.
    copy->Vertices()[0].Segments()[1].Parameters()[0] = 42;
    copy->Vertices()[0].Segments().pop_back();
    copy->Vertices().pop_back();
    EXPECT_EQ(source.Style()->Name(), "Standard");
    EXPECT_EQ(source.Vertices().size(), 2u);
    ASSERT_EQ(source.Vertices()[0].Segments().size(), 2u);
    EXPECT_EQ(source.Vertices()[0].Segments()[1].Parameters()[0], -0.5);

    // Vertex::Clone has to copy the parameter lists inside each segment too, or the 9 added below
    // would show up in the source.
    MLine::Vertex v = source.Vertices()[1].Clone();
    v.Segments()[0].AreaFillParameters().push_back(9);
    EXPECT_EQ(source.Vertices()[1].Segments()[0].AreaFillParameters().size(), 1u);
}

TEST(MLineEntity, LeavingADocumentKeepsAPrivateStyle)
{
    auto doc = doc_test::NewDocument();
    auto m = std::make_shared<MLine>();
    auto style = std::make_shared<document::MLineStyle>("Walls");
    m->SetStyle(style);
    doc->AddCadObject(m);
    EXPECT_EQ(m->Style()->Name(), "Walls");
    // On leaving, the style is swapped for a private copy with the same name, so the multiline
    // never ends up without a style.
    doc->RemoveCadObject(*m);
    ASSERT_NE(m->Style(), nullptr);
    EXPECT_NE(m->Style(), style);
    EXPECT_EQ(m->Style()->Name(), "Walls");
    EXPECT_EQ(m->Style()->Document(), nullptr);
}
