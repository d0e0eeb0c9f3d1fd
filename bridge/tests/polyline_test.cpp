// Polylines and vertices: flags of the kinds, points with bulge arcs, explosion, boxes,
// transforms of plane and world-coordinate kinds, clones, documents and DXF descriptions.
#include "document/dxf_map.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "entities/arc.h"
#include "entities/dxf_descriptors.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/polyline.h"
#include "entities/polyline_extensions.h"
#include "ezdxf_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::Transform;
using math::XY;
using math::XYZ;
namespace PE = ostrel::entities::PolylineExtensions;

namespace {

// Compares each coordinate by itself; the tolerance is not a distance.
void ExpectNear(const XYZ &a, const XYZ &b, double tol = 1e-9)
{
    EXPECT_NEAR(a.X, b.X, tol);
    EXPECT_NEAR(a.Y, b.Y, tol);
    EXPECT_NEAR(a.Z, b.Z, tol);
}

using test_support::messageOf;

// A document with layer and line-type tables holding their defaults.
struct Drawing {
    // The member order matters: both tables are created on the document, so it has to be built
    // before them, and it is destroyed after them.
    std::unique_ptr<document::CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<document::LineTypesTable> lineTypes = document::LineTypesTable::Create(*doc);
    std::shared_ptr<document::LayersTable> layers = document::LayersTable::Create(*doc);
    Drawing()
    {
        lineTypes->CreateDefaultEntries();
        layers->CreateDefaultEntries();
    }
    // The layer is added to the table before any entity uses it, so entities and document share
    // this one object and tests can compare layers by pointer.
    std::shared_ptr<document::Layer> addLayer(const std::string &name)
    {
        auto layer = std::make_shared<document::Layer>(name);
        layers->Add(layer);
        return layer;
    }
};

// Bulge i bends the edge that leaves vertex i; on a closed polyline the last one bends the edge
// back to the start. The list may be shorter than the points, leaving the rest straight, but must
// not be longer, since it indexes the vertices.
std::shared_ptr<LwPolyline> Lw(std::vector<XY> points, std::vector<double> bulges = {},
                               bool closed = false)
{
    auto p = std::make_shared<LwPolyline>(points);
    for (size_t i = 0; i < bulges.size(); ++i) p->Vertices()[i].SetBulge(bulges[i]);
    p->SetIsClosed(closed);
    return p;
}

// P is the polyline kind and V the vertex kind that belongs to it. Vertices past the end of the
// bulge list keep their default bulge.
template <class P, class V>
std::shared_ptr<P> Heavy(std::vector<XYZ> points, std::vector<double> bulges = {})
{
    auto p = std::make_shared<P>();
    for (size_t i = 0; i < points.size(); ++i) {
        auto v = std::make_shared<V>(points[i]);
        if (i < bulges.size()) v->SetBulge(bulges[i]);
        p->Vertices().Add(v);
    }
    return p;
}

// World points of a polyline's outline: object coordinates at the elevation for plane kinds.
std::vector<XYZ> WorldOutline(const IPolyline &p)
{
    // This matrix takes object coordinates to world coordinates. For the normal (0, 0, -1) the
    // object X axis is world -X, so (1, 0) at elevation 2 becomes (-1, 0, -2).
    const math::Matrix4 m = math::Matrix4::GetArbitraryAxis(p.Normal());
    std::vector<XYZ> out;
    for (XYZ q : PE::GetPoints<XYZ>(p, 9)) {
        // In a plane kind the elevation replaces the Z of the point; the world-coordinate kinds
        // already hold world points and pass unchanged.
        if (p.HasPlaneCoordinates()) q = m * XYZ(q.X, q.Y, p.Elevation());
        out.push_back(q);
    }
    return out;
}

// Rotations, moves, one uniform scale and mirrors keep circles circular, so a bulge can still
// describe each arc afterwards. A scale that differs in size between the axes would turn arcs into
// ellipses and does not belong in this list.
const std::vector<std::pair<const char *, Transform>> &Transforms()
{
    static const std::vector<std::pair<const char *, Transform>> t = {
        {"translation", Transform::CreateTranslation({1, 2, 3})},
        {"about X", Transform(math::Matrix4::CreateFromAxisAngle({1, 0, 0}, 0.7))},
        {"about Y", Transform(math::Matrix4::CreateFromAxisAngle({0, 1, 0}, -1.1) *
                              math::Matrix4::CreateTranslation(0, 1, 2))},
        {"about Z scaled", Transform(math::Matrix4::CreateFromAxisAngle({0, 0, 1}, M_PI / 2) *
                                     math::Matrix4::CreateScale(2.0))},
        {"mirror X", Transform(math::Matrix4::CreateScale(XYZ(-1, 1, 1)))},
        {"mirror Z", Transform(math::Matrix4::CreateScale(XYZ(1, 1, -1)))},
    };
    return t;
}

} // namespace

TEST(PolylineTest, KindsReportTheirFlagBits)
{
    Polyline3D p3;
    EXPECT_EQ(static_cast<int>(p3.Flags()), 8);
    // Assigning Default does not clear the bit that marks the kind: a 3D polyline still reports 8.
    p3.SetFlags(PolylineFlags::Default);
    EXPECT_EQ(static_cast<int>(p3.Flags()), 8);
    EXPECT_EQ(static_cast<int>(PolyfaceMesh().Flags()), 64);
    EXPECT_EQ(static_cast<int>(PolygonMesh().Flags()), 16);
    EXPECT_EQ(static_cast<int>(Polyline2D().Flags()), 0);
    const auto closed = std::make_shared<Polyline3D>(std::vector<XYZ>{{0, 0, 0}, {1, 2, 3}}, true);
    // 41 is 8 for the 3D kind plus 33, the two closed bits 1 and 32.
    EXPECT_EQ(static_cast<int>(closed->Flags()), 41);
    ASSERT_EQ(closed->Vertices().Count(), 2u);
    EXPECT_EQ(closed->Vertices()[1]->Location(), XYZ(1, 2, 3));

    const std::pair<std::shared_ptr<Vertex>, int> vertices[] = {
        {std::make_shared<Vertex2D>(), 1},
        {std::make_shared<Vertex3D>(), 33},
        {std::make_shared<PolygonMeshVertex>(), 1},
        {std::make_shared<VertexFaceMesh>(), 193},
        {std::make_shared<VertexFaceRecord>(), 129},
    };
    // Each vertex is given the extra-vertex flag, value 1, and adds the bits of its own kind: 32 +
    // 1 = 33 for the 3D vertex, 128 + 64 + 1 = 193 for the face mesh vertex and 128 + 1 = 129 for
    // the face record.
    for (const auto &[v, expected] : vertices) {
        v->SetFlags(VertexFlags::CurveFittingExtraVertex);
        EXPECT_EQ(static_cast<int>(v->Flags()), expected) << v->QualifiedName();
        EXPECT_EQ(v->ObjectName(), "VERTEX");
    }
}

TEST(PolylineTest, ClosedBits)
{
    Polyline2D p;
    p.SetIsClosed(true);
    // Closing sets both bits, 1 and 32.
    EXPECT_EQ(static_cast<int>(p.Flags()), 33);
    // Bit 32 alone is enough for the polyline to count as closed.
    p.SetFlags(PolylineFlags::ClosedPolygonMeshInN);
    EXPECT_TRUE(p.IsClosed());
    // Opening clears both closed bits and leaves the others: 33 | 4 becomes 4.
    p.SetFlags(static_cast<PolylineFlags>(33 | 4));
    p.SetIsClosed(false);
    EXPECT_EQ(static_cast<int>(p.Flags()), 4);

    LwPolyline lw;
    lw.SetFlags(LwPolylineFlags::Plinegen);
    lw.SetIsClosed(true);
    // The light polyline closes with bit 1 alone: 128 + 1 = 129. Opening it takes the 1 away and
    // keeps 128.
    EXPECT_EQ(static_cast<int>(lw.Flags()), 129);
    lw.SetIsClosed(false);
    EXPECT_EQ(static_cast<int>(lw.Flags()), 128);
}

TEST(PolylineTest, PointsWithBulgeArcs)
{
    struct Case {
        const char *name;
        std::vector<XY> points;
        std::vector<double> bulges;
        bool closed;
        // The number of points on each arc with both its ends, so 3 gives start, middle and end.
        // The end is shared with the next edge and appears once.
        int precision;
        std::vector<XYZ> expected;
    };
    // A bulge is the tangent of a quarter of the arc's sweep, so 1 is a half circle. Positive runs
    // counterclockwise: from (0, 0) to (2, 0) it passes below, through (1, -1), and -1 passes
    // above. The closing arc runs from (2, 0) back to (0, 0), so its positive bulge passes above,
    // through (1, 1). A closed outline repeats its first point at the end, which gives a single
    // vertex twice, while no vertices give no points.
    const Case cases[] = {
        {"open", {{0, 0}, {10, 0}, {10, 10}}, {}, false, 5, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}},
        {"closed",
         {{0, 0}, {10, 0}, {10, 10}},
         {},
         true,
         5,
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}},
        {"bulge 1", {{0, 0}, {2, 0}}, {1}, false, 3, {{0, 0, 0}, {1, -1, 0}, {2, 0, 0}}},
        {"bulge -1", {{0, 0}, {2, 0}}, {-1}, false, 3, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}},
        {"arc after a line",
         {{-1, 0}, {0, 0}, {2, 0}},
         {0, -1},
         false,
         3,
         {{-1, 0, 0}, {0, 0, 0}, {1, 1, 0}, {2, 0, 0}}},
        {"closing arc",
         {{0, 0}, {2, 0}},
         {0, 1},
         true,
         3,
         {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}}},
        {"empty", {}, {}, true, 3, {}},
        {"one vertex, closed", {{3, 4}}, {}, true, 3, {{3, 4, 0}, {3, 4, 0}}},
    };
    for (const Case &c : cases) {
        const auto p = Lw(c.points, c.bulges, c.closed);
        const auto got = PE::GetPoints<XYZ>(*p, c.precision);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) ExpectNear(got[i], c.expected[i], 1e-12);
        // Without a precision the result is the bare vertices: arcs are not divided and a closed
        // polyline does not repeat its start.
        EXPECT_EQ(PE::GetPoints<XY>(*p).size(), c.points.size()) << c.name;
    }
    // The precision is checked even when no edge has a bulge.
    EXPECT_EQ(messageOf([] { PE::GetPoints<XY>(*Lw({{0, 0}, {1, 0}}), 1); }),
              "The arc precision must be equal or greater than two.");
    // Two equal points with a bulge have a chord of 0 and so a radius of 0, which is refused with
    // an error.
    EXPECT_EQ(messageOf([] { PE::GetPoints<XY>(*Lw({{1, 1}, {1, 1}}, {1}), 4); }),
              "The radius must be greater than 0.");

    // Arcs between vertices off Z 0 keep the vertices' heights.
    const auto p2 = Heavy<Polyline2D, Vertex2D>({{0, 0, 5}, {2, 0, 5}}, {1});
    const auto high = PE::GetPoints<XYZ>(*p2, 3);
    ASSERT_EQ(high.size(), 3u);
    ExpectNear(high[1], XYZ(1, -1, 5), 1e-12);
}

TEST(PolylineTest, ExplodeMakesLinesAndArcs)
{
    Drawing d;
    const auto walls = d.addLayer("walls");
    auto p = Lw({{0, 0}, {4, 0}, {4, 3}}, {}, true);
    p->SetLayer(walls);
    p->SetColor(document::Color(5));
    const auto pieces = PE::Explode(*p);
    // Three vertices give two edges, and closing adds the third.
    ASSERT_EQ(pieces.size(), 3u);
    // The pieces take over layer and colour but belong to no document and have no owner, so the
    // caller can add them where it likes.
    for (const auto &e : pieces) {
        EXPECT_EQ(e->GetLayer()->Name(), "walls");
        EXPECT_EQ(e->GetColor(), document::Color(5));
        EXPECT_EQ(e->Document(), nullptr);
        EXPECT_EQ(e->Owner(), nullptr);
    }
    auto last = std::dynamic_pointer_cast<Line>(pieces[2]);
    ASSERT_TRUE(last);
    // The closing edge comes last and runs from the last vertex to the first.
    EXPECT_EQ(last->StartPoint(), XYZ(4, 3, 0));
    EXPECT_EQ(last->EndPoint(), XYZ(0, 0, 0));

    // Bulges (0, 1, 0): a line and an arc; closed adds the line back.
    auto b = Lw({{0, 0}, {2, 0}, {4, 0}}, {0, 1, 0});
    b->SetElevation(5);
    b->SetThickness(0.5);
    // The static function of the base class is called here and the one of PolylineExtensions
    // elsewhere in this test, so both ways in are covered.
    auto open = PolylineBase::Explode(*b);
    // An open polyline of three vertices has two edges; the bulge of its last vertex has no edge
    // to bend.
    ASSERT_EQ(open.size(), 2u);
    auto line = std::dynamic_pointer_cast<Line>(open[0]);
    auto arc = std::dynamic_pointer_cast<Arc>(open[1]);
    ASSERT_TRUE(line && arc);
    EXPECT_EQ(line->StartPoint(), XYZ(0, 0, 5)); // straight pieces at the elevation too
    // The half circle from (2, 0) to (4, 0) has its centre midway at (3, 0) and a radius of 1; Z
    // is the elevation.
    EXPECT_EQ(arc->Center(), XYZ(3, 0, 5));
    EXPECT_EQ(arc->Radius(), 1);
    EXPECT_EQ(arc->Thickness(), 0.5);
    b->SetIsClosed(true);
    // The added edge starts at the third vertex, whose bulge is 0, so it is a line.
    EXPECT_EQ(PE::Explode(*b).size(), 3u);
    EXPECT_TRUE(PE::Explode(LwPolyline()).empty());

    // A plane polyline upside down: lines in world coordinates, arcs in its plane.
    auto flipped = Lw({{1, 0}, {3, 0}, {5, 0}}, {0, 1});
    flipped->SetNormal({0, 0, -1});
    flipped->SetElevation(2);
    const auto f = PE::Explode(*flipped);
    ASSERT_EQ(f.size(), 2u);
    // With the normal (0, 0, -1) the object X axis points along world -X, so the vertex (1, 0) at
    // elevation 2 lies at (-1, 0, -2).
    EXPECT_EQ(std::dynamic_pointer_cast<Line>(f[0])->StartPoint(), XYZ(-1, 0, -2));
    // The arc keeps the normal of the polyline, and its centre has to be read in that plane,
    // unlike the ends of the line.
    EXPECT_EQ(std::dynamic_pointer_cast<Arc>(f[1])->Normal(), XYZ(0, 0, -1));

    // A 3D polyline's lines join its world vertices.
    auto p3 = Heavy<Polyline3D, Vertex3D>({{0, 0, 1}, {1, 2, 3}});
    // The elevation of 9 must have no effect: the line's end keeps the vertex's own Z of 3.
    p3->SetElevation(9);
    const auto l3 = PE::Explode(*p3);
    ASSERT_EQ(l3.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<Line>(l3[0])->EndPoint(), XYZ(1, 2, 3));
}

TEST(PolylineTest, BoundingBoxes)
{
    const auto plain = Lw({{0, 0}, {2, 0}, {2, 1}});
    EXPECT_EQ(plain->GetBoundingBox().Min(), XYZ(0, 0, 0));
    EXPECT_EQ(plain->GetBoundingBox().Max(), XYZ(2, 1, 0));
    const auto arc = Lw({{0, 0}, {2, 0}}, {1});
    // The half circle dips to Y -1 although both vertices lie at Y 0, so the box must follow the
    // arc and not just the vertices. The tolerance is wider here than in the other geometry
    // checks.
    EXPECT_NEAR(arc->GetBoundingBox().Min().Y, -1, 1e-4);
    // A polyline without vertices has a Null box, not a box at the origin.
    EXPECT_EQ(LwPolyline().GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
    const auto p3 = Heavy<Polyline3D, Vertex3D>({{0, 0, 1}, {1, 2, 3}});
    EXPECT_EQ(p3->GetBoundingBox().Max(), XYZ(1, 2, 3));

    Vertex3D v(XYZ(1, 2, 3));
    EXPECT_EQ(v.GetBoundingBox().Extent(), math::BoundingBoxExtent::Point);
    EXPECT_EQ(v.ToString(), "VERTEX|1,2,3");
    EXPECT_EQ(LwPolyline::Vertex(1.5, 2).ToString(), "1.5,2");
}

// A plane polyline after a transform draws the transformed outline; a world-coordinate one
// moves every vertex as a point.
TEST(PolylineTest, TransformsCarryTheGeometry)
{
    for (const auto &[name, t] : Transforms()) {
        // The bulges have both signs and the polyline is closed, so a transform that loses the
        // sign or the closing edge shows up in the outline.
        auto lw = Lw({{0, 0}, {4, 0}, {4, 3}, {1, 2}}, {0, 0.5, -0.3}, true);
        lw->SetElevation(1.5);
        auto p2 = Heavy<Polyline2D, Vertex2D>({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, {0.4});
        // The normal is tilted and of unit length, so the transform has to carry a plane that is
        // not parallel to world XY.
        p2->SetNormal(math::VectorExtensions::Normalize(XYZ(0.3, 0.1, 1)));
        for (IPolyline *p : {static_cast<IPolyline *>(lw.get()), static_cast<IPolyline *>(p2.get())}) {
            std::vector<XYZ> expected;
            // The expected points are taken first, because ApplyTransform changes the polyline in
            // place.
            for (const XYZ &q : WorldOutline(*p)) expected.push_back(t.ApplyTransform(q, false));
            // IPolyline does not offer the transform, so the cast goes sideways to the Entity part
            // of the same object.
            dynamic_cast<Entity *>(p)->ApplyTransform(t);
            const auto got = WorldOutline(*p);
            ASSERT_EQ(got.size(), expected.size()) << name;
            // Points are compared index by index, so a transform must also keep the vertex order;
            // a mirror may not reverse the polyline.
            for (size_t i = 0; i < got.size(); ++i) ExpectNear(got[i], expected[i], 1e-9);
        }

        auto p3 = Heavy<Polyline3D, Vertex3D>({{0, 0, 1}, {1, 2, 3}, {-1, 4, 0}});
        auto mesh = Heavy<PolygonMesh, PolygonMeshVertex>({{0, 0, 1}, {1, 2, 3}});
        auto face = Heavy<PolyfaceMesh, VertexFaceMesh>({{0, 0, 1}, {1, 2, 3}});
        for (PolylineBase *p : {static_cast<PolylineBase *>(p3.get()),
                                static_cast<PolylineBase *>(mesh.get()),
                                static_cast<PolylineBase *>(face.get())}) {
            // These kinds hold world points, so each vertex location is expected to move like any
            // other point, again noted before the change.
            std::vector<XYZ> expected;
            for (const IVertex *v : p->PolylineVertices())
                expected.push_back(t.ApplyTransform(v->VertexLocation()));
            p->ApplyTransform(t);
            const auto after = p->PolylineVertices();
            for (size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(after[i]->VertexLocation(), expected[i]) << name << " " << p->QualifiedName();
            // The kinds in world coordinates keep the Z axis as normal even after a rotation or a
            // mirror.
            EXPECT_EQ(p->Normal(), XYZ(0, 0, 1));
        }
    }

    // A translation along Z moves the plane of a flat polyline.
    auto lw = Lw({{1, 1}, {2, 2}});
    lw->SetElevation(4);
    lw->ApplyTranslation({1, 2, 3});
    // The X and Y of the move go to the vertices, (2, 2) + (1, 2) = (3, 4), and its Z to the
    // elevation, 4 + 3 = 7.
    EXPECT_EQ(lw->Vertices()[1].Location(), XY(3, 4));
    EXPECT_EQ(lw->Elevation(), 7);
    // A mirror turns the bulges round.
    auto m = Lw({{0, 0}, {2, 0}}, {1});
    m->ApplyScaling({-1, 1, 1});
    // After the mirror the edge runs from (0, 0) to (-2, 0) and the arc still passes below,
    // through (-1, -1). Seen along the edge it now lies on the other side, so the sign has to
    // change.
    EXPECT_EQ(m->Vertices()[0].Bulge(), -1);
}

TEST(PolylineTest, ClonesOwnFreshVertices)
{
    Drawing d;
    auto p = Heavy<PolyfaceMesh, VertexFaceMesh>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    auto f = std::make_shared<VertexFaceRecord>();
    f->SetIndex1(1);
    f->SetIndex2(2);
    f->SetIndex3(3);
    p->Faces().Add(f);
    // Adding the mesh gives handles to its vertices and face records too, which makes the zero
    // handles of the clone below a real check.
    d.doc->AddCadObject(p);
    ASSERT_NE(p->Vertices()[0]->Handle(), 0u);
    EXPECT_NE(f->Handle(), 0u);

    auto c = std::dynamic_pointer_cast<PolyfaceMesh>(p->Clone());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->Vertices().Count(), 3u);
    ASSERT_EQ(c->Faces().Count(), 1u);
    // The clone has an end marker of its own that names the clone as owner; a shared marker would
    // tie the two vertex lists together.
    EXPECT_NE(c->Vertices().Seqend(), p->Vertices().Seqend());
    EXPECT_EQ(c->Vertices().Seqend()->Owner(), c.get());
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(c->Vertices()[i], p->Vertices()[i]);
        // Handle 0 means the copied vertex is not registered in a document, even though its source
        // is.
        EXPECT_EQ(c->Vertices()[i]->Handle(), 0u);
        EXPECT_EQ(c->Vertices()[i]->Owner(), c.get());
        EXPECT_EQ(c->Vertices()[i]->Location(), p->Vertices()[i]->Location());
    }
    EXPECT_EQ(c->Faces()[0]->Index3(), 3);
    // Changes to the clone must not reach the source, neither through a vertex nor through a face
    // record.
    c->Vertices()[0]->SetLocation({9, 9, 9});
    c->Faces()[0]->SetIndex3(7);
    EXPECT_EQ(p->Vertices()[0]->Location(), XYZ(0, 0, 0));
    EXPECT_EQ(p->Faces()[0]->Index3(), 3);

    auto lw = Lw({{0, 0}, {1, 1}});
    auto lc = std::dynamic_pointer_cast<LwPolyline>(lw->Clone());
    // The light polyline holds its vertices as values and hands them out by reference, so this
    // writes into the clone's own list.
    lc->Vertices()[0].SetBulge(0.5);
    EXPECT_EQ(lw->Vertices()[0].Bulge(), 0);
}

TEST(PolylineTest, VerticesJoinAndLeaveWithThePolyline)
{
    Drawing d;
    const auto walls = d.addLayer("walls");
    auto p = Heavy<Polyline2D, Vertex2D>({{0, 0, 0}, {1, 0, 0}});
    p->SetLayer(walls);
    d.doc->AddCadObject(p);
    auto seqend = p->Vertices().Seqend();
    ASSERT_TRUE(seqend);
    EXPECT_NE(seqend->Handle(), 0u);
    // Adding the polyline registers its vertices with the same document, each with a handle, and
    // they have the polyline's layer.
    for (const auto &v : p->Vertices().Elements()) {
        EXPECT_NE(v->Handle(), 0u);
        EXPECT_EQ(v->Document(), d.doc.get());
        EXPECT_EQ(v->GetLayer(), walls);
    }

    // Vertices added later take the polyline's layer; a new layer is pushed to all.
    auto later = std::make_shared<Vertex2D>(XYZ(2, 0, 0));
    p->Vertices().Add(later);
    EXPECT_NE(later->Handle(), 0u);
    EXPECT_EQ(later->GetLayer(), walls);
    const auto doors = d.addLayer("doors");
    p->SetLayer(doors);
    for (const auto &v : p->Vertices().Elements()) EXPECT_EQ(v->GetLayer(), doors);
    // A null layer is refused before anything changes: the vertices keep the layer they had.
    EXPECT_THROW(p->SetLayer(nullptr), CadException);
    EXPECT_EQ(later->GetLayer(), doors);

    auto dashed = std::make_shared<document::LineType>("DASHED");
    d.lineTypes->Add(dashed);
    p->SetLineType(dashed);
    for (const auto &v : p->Vertices().Elements()) EXPECT_EQ(v->GetLineType(), dashed);

    // With matching off, a new layer stays with the polyline, and a vertex added afterwards keeps
    // its own default layer "0".
    p->SetMatchVerticesEntityProperties(false);
    p->SetLayer(walls);
    EXPECT_EQ(later->GetLayer(), doors);
    auto own = std::make_shared<Vertex2D>(XYZ(3, 0, 0));
    p->Vertices().Add(own);
    EXPECT_EQ(own->GetLayer()->Name(), "0");

    // The handle is noted while the vertex is still in the document, so the lookup after the
    // removal uses the number it had there.
    const uint64_t handle = later->Handle();
    d.doc->RemoveCadObject(*p);
    EXPECT_EQ(d.doc->GetCadObject(handle), nullptr);
    EXPECT_EQ(later->Document(), nullptr);
    // Leaving the document does not take the polyline apart: it still owns its vertices.
    EXPECT_EQ(later->Owner(), p.get());
    EXPECT_NE(later->GetLayer(), doors); // a free-standing copy
    EXPECT_EQ(later->GetLayer()->Name(), "doors");
}

TEST(PolylineTest, DxfMapsOfTheKinds)
{
    using document::DxfMap;
    // Lists the subclass markers in the order in which the map holds them, so the comparisons
    // below check order as well as names.
    auto markers = [](const DxfMap &m) {
        std::vector<std::string> names;
        for (const auto &s : m.SubClasses()) names.push_back(s.first);
        return names;
    };
    const DxfMap lw = DxfMap::Create<LwPolyline>();
    EXPECT_EQ(lw.Name(), "LWPOLYLINE");
    // The keys are compared as a sequence, so moving a property in the description changes this
    // result even when the set of codes stays the same.
    EXPECT_EQ(lw.FindSubClass("AcDbPolyline")->DxfProperties().Keys(),
              (std::vector<int32_t>{70, 43, 38, 39, 210, 220, 230, 90}));
    const DxfMap p2 = DxfMap::Create<Polyline2D>();
    EXPECT_EQ(p2.Name(), "POLYLINE");
    EXPECT_EQ(markers(p2), (std::vector<std::string>{"AcDbEntity", "AcDb2dPolyline"}));
    EXPECT_EQ(p2.FindSubClass("AcDb2dPolyline")->DxfProperties().Keys(),
              (std::vector<int32_t>{70, 30, 39, 40, 41, 75, 210, 220, 230}));
    const DxfMap mesh = DxfMap::Create<PolygonMesh>();
    // The mesh's own codes 71 to 74 come first, followed by the same nine codes as in the 2D
    // polyline.
    EXPECT_EQ(mesh.FindSubClass("AcDbPolygonMesh")->DxfProperties().Keys(),
              (std::vector<int32_t>{71, 72, 73, 74, 70, 30, 39, 40, 41, 75, 210, 220, 230}));
    const DxfMap v3 = DxfMap::Create<Vertex3D>();
    EXPECT_EQ(markers(v3),
              (std::vector<std::string>{"AcDbEntity", "AcDbVertex", "AcDb3dPolylineVertex"}));

    // Values travel through the accessors.
    auto poly = Lw({{0, 0}, {1, 1}});
    poly->SetElevation(2.5);
    // Create with an object fills the map with that object's values, whereas DxfMap::Create above
    // describes a type without one.
    const auto filled = document::DxfClassMap::Create(*poly);
    EXPECT_EQ(filled.DxfProperties().At(38).StoredValue(), document::DxfValue(2.5));
    auto v = std::make_shared<Vertex2D>(XYZ(1, 2, 3));
    v->SetBulge(0.25);
    const auto vf = document::DxfClassMap::Create(*v);
    EXPECT_EQ(vf.DxfProperties().At(42).StoredValue(), document::DxfValue(0.25));
    // Group code 20 is the Y coordinate, so the point (1, 2, 3) gives 2.
    EXPECT_EQ(vf.DxfProperties().At(20).StoredValue(), document::DxfValue(2.0));
}

// Explosion of a tilted, closed polyline with bulges against ezdxf's virtual entities: lines
// in world coordinates at the elevation, arcs in the polyline's plane.
TEST(PolylineTest, ExplodeMatchesEzdxf)
{
    // Both sides get the same unit normal, so differences in normalizing cannot enter the
    // comparison.
    const XYZ n = math::VectorExtensions::Normalize(XYZ(0.3, 0.1, 1));
    auto p = Lw({{1, 0}, {3, 0}, {5, 2}, {6, 0}}, {1, 0, -0.5, 0}, true);
    p->SetElevation(2);
    p->SetNormal(n);
    std::ostringstream py;
    // With 17 significant digits a double survives the trip through text unchanged.
    py.precision(17);
    // The script repeats the polyline above with the bulge as third value of each point. It prints
    // one piece per line, a word for the kind and then the numbers, which the loop below reads in
    // the same order.
    py << "import ezdxf\n"
          "doc = ezdxf.new()\n"
          "lw = doc.modelspace().add_lwpolyline([(1,0,1),(3,0,0),(5,2,-0.5),(6,0,0)], "
          "format='xyb', dxfattribs={'elevation': 2.0, 'extrusion': ("
       << n.X << "," << n.Y << "," << n.Z
       << ")})\n"
          "lw.closed = True\n"
          "for e in lw.virtual_entities():\n"
          "    if e.dxftype() == 'LINE': print('LINE', *e.dxf.start, *e.dxf.end)\n"
          "    else: print('ARC', *e.dxf.center, e.dxf.radius, e.dxf.start_angle, "
          "e.dxf.end_angle)\n";
    const std::string out = ostrel_test::runPython(py.str());
    // No output at all counts as a failure, not a skip; otherwise the loop would have nothing to
    // compare.
    if (out.empty()) FAIL() << "python3-ezdxf is not available";
    std::istringstream in(out);
    const auto pieces = PE::Explode(*p);
    size_t count = 0;
    std::string kind;
    // Turns radians into degrees from 0 up to 360. The 360 is added before fmod because fmod keeps
    // the sign: -90 becomes 270.
    auto degrees = [](double a) { return std::fmod(a * 180 / M_PI + 360, 360); };
    auto wrap = [](double d) { return std::fmod(d + 360, 360); };
    while (in >> kind) {
        // Stops before indexing past our pieces if ezdxf prints more of them.
        ASSERT_LT(count, pieces.size());
        // The count goes up here, so the messages below number the pieces from 1.
        const auto &e = pieces[count++];
        if (kind == "LINE") {
            XYZ a, b;
            in >> a.X >> a.Y >> a.Z >> b.X >> b.Y >> b.Z;
            auto line = std::dynamic_pointer_cast<Line>(e);
            ASSERT_TRUE(line) << count;
            ExpectNear(line->StartPoint(), a, 1e-9);
            ExpectNear(line->EndPoint(), b, 1e-9);
        } else {
            XYZ c;
            double r, s, t;
            in >> c.X >> c.Y >> c.Z >> r >> s >> t;
            auto arc = std::dynamic_pointer_cast<Arc>(e);
            ASSERT_TRUE(arc) << count;
            ExpectNear(arc->Center(), c, 1e-9);
            EXPECT_NEAR(arc->Radius(), r, 1e-9);
            // The third edge has the bulge -0.5 and runs clockwise, while an arc entity runs
            // counterclockwise about its normal. As the normal has to stay n, the arc must start
            // at the end of the edge and finish at its start.
            EXPECT_NEAR(degrees(arc->StartAngle()), wrap(s), 1e-7);
            EXPECT_NEAR(degrees(arc->EndAngle()), wrap(t), 1e-7);
            ExpectNear(arc->Normal(), n, 1e-12);
        }
    }
    // Catches pieces of ours beyond those that ezdxf printed.
    EXPECT_EQ(count, pieces.size());
}
