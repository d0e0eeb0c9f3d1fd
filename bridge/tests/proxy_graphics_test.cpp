// Proxy graphics: the record classes, the block writer's exact bytes, the reader on hand-made
// blocks, and write-then-read of every record class.
#include "entities/proxy_geometry.h"
#include "entities/proxy_geometry_reader.h"
#include "entities/proxy_geometry_writer.h"
#include "entities/lw_polyline.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace ostrel;
using namespace ostrel::entities;
using document::ACadVersion;
using document::Color;
using math::XY;
using math::XYZ;
using Bytes = std::vector<uint8_t>;

namespace {

// The version the Read and Write helpers use. Tests that depend on another version call the reader
// and writer classes directly.
const auto R2018 = ACadVersion::AC1032;

// Little-endian block bytes made by hand.
struct GraphicsBlock {
    // The bytes so far. Each method appends here and returns the block itself, so calls chain in
    // the order the bytes must stand.
    Bytes b;
    // Appends four bytes, lowest first. The value becomes unsigned before the shift, so a negative
    // one gives its two's complement bytes: -3 becomes FD FF FF FF.
    GraphicsBlock &Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    GraphicsBlock &Double(double d)
    {
        // The bit pattern is copied into an integer and taken apart by shifts, so the order of the
        // bytes does not depend on the machine's own.
        uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    GraphicsBlock &Point(double x, double y, double z) { return Double(x).Double(y).Double(z); }
    // Appends the bytes as they are, with no terminator or padding. Callers that build a text add
    // its zeros themselves, as in {'H', 'i', 0, 0}.
    GraphicsBlock &Raw(Bytes bytes)
    {
        b.insert(b.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A record: its size (header included), type and data.
    GraphicsBlock &Record(int32_t type, const GraphicsBlock &data, int32_t extra = 0)
    {
        // The written size counts the eight header bytes and the filler. Circle data of 56 bytes
        // with extra 8 gives 56 + 8 + 8 = 72.
        Int(static_cast<int32_t>(data.b.size()) + 8 + extra).Int(type).Raw(data.b);
        // The filler stands for bytes inside the record that its type does not use. It is not
        // zero, so a reader that took it for a field or for the next header would see a value that
        // stands out.
        b.insert(b.end(), static_cast<size_t>(extra), 0xEE);
        return *this;
    }
};

// Builds a whole block: total size, record count, then what the callbacks append. The count is the
// number of callbacks, so each one should append one record. They get the raw block instead of
// finished records, which lets a test write a header that does not fit its data.
Bytes BlockOf(std::initializer_list<std::function<void(GraphicsBlock &)>> records)
{
    // The body comes first because the size in front of it must be known. That size includes its
    // own eight header bytes, so one bare 8-byte record makes a block of 16.
    GraphicsBlock body;
    for (const auto &r : records)
        r(body);
    GraphicsBlock whole;
    whole.Int(static_cast<int32_t>(body.b.size()) + 8).Int(static_cast<int32_t>(records.size())).Raw(body.b);
    return whole.b;
}

ProxyGeometryList Read(const Bytes &bytes)
{
    return ProxyGeometryReader::ReadGeometries(R2018, io::TextEncoding::Windows1252(), bytes);
}

Bytes Write(const ProxyGeometryList &list)
{
    return ProxyGeometryWriter::WriteGeometries(R2018, io::TextEncoding::Windows1252(), list);
}

// Reads a little-endian int32 at a byte offset. There is no range check, so four bytes must exist
// from there on. In a block from Write, offset 0 is the total size, 4 the count, 8 the first
// record's size, 12 its type and 16 the start of its data.
int32_t IntAt(const Bytes &b, size_t at)
{
    return static_cast<int32_t>(uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
                                (uint32_t(b[at + 3]) << 24));
}

// Gives the record as the class the test expects. It throws because the ASSERT macros of
// GoogleTest work only in functions that return void; the exception fails the test instead. The
// reference points into the object the shared pointer owns, so tests that pass an element of a
// temporary list either copy the result or use it within the same expression. A derived class
// passes too, which is why exact classes are compared with typeid.
template <class T> const T &As(const std::shared_ptr<IProxyGeometry> &g)
{
    auto *p = dynamic_cast<const T *>(g.get());
    if (!p)
        throw std::runtime_error("unexpected record class");
    return *p;
}

// Gives each of the sixteen elements its own value, so a swapped or lost element changes the
// result. Numbered(100) runs from 100 to 115.
math::Matrix4 Numbered(double base)
{
    math::Matrix4 m;
    for (int k = 0; k < 16; ++k)
        m[k] = base + k;
    return m;
}

// One record of every class with non-default values, and its record size in the block.
struct Sample {
    const char *name;
    // Builds a new object on each call, so tests may change or keep a record without touching
    // another test's copy.
    std::function<std::shared_ptr<IProxyGeometry>()> make;
    // Counts the 8-byte record header. 0 means that the size is not checked.
    int32_t size;
};

// The order is part of the contract: the round-trip test takes the push clip at index 23 and the
// second "unicode text" entry as the last but one. A sample added before the clip moves the first,
// one added at the end moves the second.
std::vector<Sample> Samples()
{
    std::vector<Sample> s;
    s.push_back({"extents", [] { auto g = std::make_shared<ProxyExtents>(); g->Min = {1, 2, 3}; g->Max = {4, 5, 6}; return g; }, 56});
    s.push_back({"circle", [] { auto g = std::make_shared<ProxyCircle>(); g->Center = {1, 2, 3}; g->Radius = 4; g->Normal = {0, 1, 0}; return g; }, 64});
    s.push_back({"circle 3pt", [] { auto g = std::make_shared<ProxyCirclePt3>(); g->Point1 = {1, 0, 0}; g->Point2 = {0, 1, 0}; g->Point3 = {-1, 0, 0}; return g; }, 80});
    // 100 is 8 for the header, 24 for the centre, 8 for the radius, 24 each for normal and start
    // direction, 8 for the sweep and 4 for the arc type.
    s.push_back({"arc", [] {
        auto g = std::make_shared<ProxyCircularArc>();
        g->Center = {1, 2, 3}; g->Radius = 2; g->Normal = {0, 0, -1}; g->StartVectorDirection = {1, 0, 0}; g->SweepAngle = 1.5; g->ArcType = 2;
        return g; }, 100});
    s.push_back({"arc 3pt", [] { auto g = std::make_shared<ProxyCircularArc3Pt>(); g->Point1 = {1, 0, 0}; g->Point2 = {0, 1, 0}; g->Point3 = {-1, 0, 0}; g->ArcType = 1; return g; }, 84});
    s.push_back({"polyline", [] { auto g = std::make_shared<ProxyPolyline>(); g->Points = {{0, 0, 0}, {1, 2, 3}}; return g; }, 60});
    s.push_back({"polygon", [] { auto g = std::make_shared<ProxyPolygon>(); g->Points = std::vector<XYZ>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}; return g; }, 84});
    s.push_back({"mesh", [] {
        auto g = std::make_shared<ProxyMesh>();
        g->RowCount = 2; g->ColumnCount = 2;
        g->Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
        // emplace creates the optional traits and returns them, so a field can be set in the same
        // statement. Calling it again would replace them and drop what was set, so further fields
        // go through the arrow, as Orientation does below.
        g->EdgeTraits.emplace().Colors = {1, 2, 3, 4};
        g->FaceTraits.emplace().Normals = {{0, 0, 1}};
        g->VertexTraits.emplace().Normals = std::vector<XYZ>{{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
        g->VertexTraits->Orientation = 1;
        // 264 adds up as header 8, row and column counts 8, four vertices 96, edge traits 4 + 16,
        // face traits 4 + 24, and vertex traits 4 + 96 + 4. Each trait group starts with its
        // flags, and the vertex group ends with the orientation.
        return g; }, 264});
    s.push_back({"shell", [] {
        auto g = std::make_shared<ProxyShell>();
        g->Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        g->Faces = {{0, 1, 2}};
        g->FaceTraits.emplace().Colors = {5};
        g->VertexTraits.emplace().Orientation = -1;
        // 124 is header 8, vertex count 4, vertices 72, face list 4 + 16, empty edge traits 4,
        // face traits 4 + 4, and vertex traits 4 + 4 for flags and orientation.
        return g; }, 124});
    s.push_back({"text", [] {
        auto g = std::make_shared<ProxyText>();
        g->StartPoint = {1, 2, 0}; g->TextDirection = {1, 0, 0}; g->Height = 2.5; g->WidthFactor = 1; g->ObliqueAngle = 0.1; g->Text = "ABC";
        return g; }, 108});
    s.push_back({"text2", [] {
        auto g = std::make_shared<ProxyText2>();
        g->StartPoint = {1, 2, 0}; g->TextDirection = {0, 1, 0}; g->Text = "ABCD"; g->TextLength = 4; g->IsRaw = true;
        g->Height = 3; g->WidthFactor = 0.8; g->ObliqueAngle = 0.2; g->TrackingPercentage = 1.1;
        g->IsBackwards = true; g->IsVertical = true; g->IsOverlined = true; g->FontFilename = "f.shx";
        // 160 is header 8, three points 72, "ABCD" with its zero padded to 8, length and raw flag
        // 8, four doubles 32, five style flags 20, "f.shx" padded to 8 and the empty big font name
        // 4.
        return g; }, 160});
    s.push_back({"xline", [] { auto g = std::make_shared<ProxyXLine>(); g->Point1 = {1, 1, 1}; g->Point2 = {2, 2, 2}; return g; }, 56});
    s.push_back({"ray", [] { auto g = std::make_shared<ProxyRay>(); g->ConstructionLinePoint = {1, 1, 1}; g->Point2 = {2, 3, 4}; return g; }, 56});
    s.push_back({"colour", [] { auto g = std::make_shared<ProxySubentColor>(); g->ColorIndex = 42; return g; }, 12});
    s.push_back({"layer", [] { auto g = std::make_shared<ProxySubentLayer>(); g->LayerIndex = 7; return g; }, 12});
    // This is the index that IsByBlock recognises. As a signed int32 it would be -2, so it also
    // covers values above the signed range.
    s.push_back({"line type", [] { auto g = std::make_shared<ProxySubentLineType>(); g->LineTypeIndex = 0xFFFFFFFEu; return g; }, 12});
    s.push_back({"marker", [] { auto g = std::make_shared<ProxySubentMarker>(); g->MarkerIndex = -3; return g; }, 12});
    s.push_back({"fill", [] { auto g = std::make_shared<ProxySubentFillon>(); g->IsOn = true; return g; }, 12});
    s.push_back({"true colour", [] { auto g = std::make_shared<ProxySubentTrueColor>(); g->Color = Color(10, 20, 30); g->ColorMethod = ProxyColorMethod::ByColor; return g; }, 12});
    s.push_back({"line weight", [] { auto g = std::make_shared<ProxySubentLineWeight>(); g->LineWeight = document::LineWeightType::ByBlock; return g; }, 12});
    s.push_back({"line-type scale", [] { auto g = std::make_shared<ProxySubentLineTypeScale>(); g->LineTypeScale = 2.5; return g; }, 16});
    s.push_back({"thickness", [] { auto g = std::make_shared<ProxySubentThickness>(); g->Thickness = -1.5; return g; }, 16});
    s.push_back({"plot style", [] { auto g = std::make_shared<ProxySubentPlotStyleName>(); g->Type = ProxyPlotStyleType::PlotstyleById; g->PlotStyleIndex = 9; return g; }, 16});
    s.push_back({"push clip", [] {
        auto g = std::make_shared<ProxyPushClip>();
        g->Extrusion = {0, 0, 1}; g->ClipBoundaryOrigin = {1, 2, 3}; g->ClipBoundary = std::vector<XY>{{0, 0}, {5, 5}};
        g->ClipBoundaryTransformMatrix = Numbered(1); g->InverseBlockTransformMatrix = Numbered(100);
        g->FrontClipOn = true; g->DrawBoundary = true; g->FrontClip = 2; g->BackClip = -2;
        // 376 is header 8, two 3D points 48, point count 4, two 2D points 32, two matrices 256,
        // three int32 flags 12 and two clip distances 16.
        return g; }, 376});
    // A record without data is only its header, hence 8.
    s.push_back({"pop clip", [] { return std::make_shared<ProxyPopClip>(); }, 8});
    s.push_back({"push transform", [] { auto g = std::make_shared<ProxyPushModelTransform>(); g->TransformationMatrix = Numbered(3); return g; }, 136});
    s.push_back({"push transform 2", [] { auto g = std::make_shared<ProxyPushModelTransform2>(); g->TransformationMatrix = Numbered(-8); return g; }, 136});
    s.push_back({"pop transform", [] { return std::make_shared<ProxyPopModelTransform>(); }, 8});
    s.push_back({"polyline with normal", [] { auto g = std::make_shared<ProxyPolylineWithNormal>(); g->Points = {{0, 0, 0}, {1, 1, 0}}; g->Normal = {1, 0, 0}; return g; }, 84});
    s.push_back({"material", [] { auto g = std::make_shared<ProxySubEntityMaterial>(); g->MaterialHandle = 0x2F; return g; }, 16});
    s.push_back({"mapper", [] {
        auto g = std::make_shared<ProxySubEntityMapper>();
        g->Projection = 1; g->UTiling = 2; g->VTiling = 3; g->AutoTransform = 4; g->DummyValue1 = 5; g->DummyValue2 = 6; g->DummyValue3 = 7;
        return g; }, 36});
    s.push_back({"unicode text", [] { auto g = std::make_shared<ProxyUnicodeText>(); g->StartPoint = {1, 0, 0}; g->Height = 1; g->Text = "AB"; return g; }, 112});
    s.push_back({"unknown 37", [] { return std::make_shared<ProxyUnknown37>(); }, 8});
    s.push_back({"unicode text 2", [] {
        auto g = std::make_shared<ProxyUnicodeText2>();
        g->Text = "A"; g->TextLength = 1; g->Height = 2; g->IsUnderlined = true; g->IsUpsideDown = true;
        auto &f = g->FontDescriptor.emplace();
        f.Typeface = "Arial"; f.FontFilename = "arial.ttf"; f.Charset = 0xA1; f.PitchAndFamily = 34; f.IsBold = true;
        // Texts here are UTF-16 with a 2-byte zero, padded to a multiple of four: "A" takes 4
        // bytes, "Arial" 12, "arial.ttf" 20 and the empty big font name 4.
        return g; }, 196});
    s.push_back({"lw polyline", [] {
        auto g = std::make_shared<ProxyLwPolyine>();
        auto p = std::make_shared<LwPolyline>();
        // 129 sets bits 1 and 128 together, so two separate flags have to survive the coding.
        p->SetFlags(static_cast<LwPolylineFlags>(129));
        p->SetConstantWidth(0.5); p->SetElevation(2); p->SetThickness(3); p->SetNormal({0, 1, 0});
        p->Vertices() = {LwPolyline::Vertex(0, 0), LwPolyline::Vertex(1, 0), LwPolyline::Vertex(1, 1)};
        p->Vertices()[1].SetBulge(0.5); p->Vertices()[2].SetId(7); p->Vertices()[0].SetEndWidth(0.25);
        g->Entity = p; g->Unknown1 = 1; g->Unknown2 = 2; g->Unknown3 = 3;
        // The polyline is bit-coded and its length depends on the values, so the size stays 0 and
        // the round-trip test skips that check.
        return g; }, 0});
    return s;
}

} // namespace

TEST(ProxyGraphics, RecordDefaultsAndClones)
{
    EXPECT_EQ(ProxyCircle().Normal, XYZ::AxisZ);
    EXPECT_EQ(ProxyCircularArc().Normal, XYZ::AxisZ);
    EXPECT_EQ(ProxyText().Normal, XYZ::AxisZ);
    EXPECT_EQ(ProxyText2().Normal, XYZ::AxisZ);
    EXPECT_EQ(ProxyUnicodeText().Normal, XYZ::AxisZ);
    EXPECT_EQ(ProxyUnicodeText2().Normal, XYZ::AxisZ);
    EXPECT_EQ(ProxyPolylineWithNormal().Normal, XYZ::AxisZ);
    EXPECT_EQ(ProxySubentTrueColor().ColorMethod, ProxyColorMethod::None);
    EXPECT_FALSE(ProxyPolygon().Points.has_value());
    EXPECT_FALSE(ProxyPushClip().ClipBoundary.has_value());
    EXPECT_TRUE(ProxyPolyline().Points.empty());

    ProxySubentLineType lt;
    // The two highest indices have a meaning of their own. An ordinary index such as 0 must answer
    // false to both questions.
    const std::tuple<uint32_t, bool, bool> kinds[] = {{0xFFFFFFFFu, true, false}, {0xFFFFFFFEu, false, true}, {0, false, false}};
    for (auto [index, byLayer, byBlock] : kinds) {
        lt.LineTypeIndex = index;
        EXPECT_EQ(lt.IsByLayer(), byLayer);
        EXPECT_EQ(lt.IsByBlock(), byBlock);
    }

    ProxyPolylineWithNormal withNormal;
    EXPECT_EQ(withNormal.GetGraphicsType(), GraphicsType::PolylineWithNormal);
    EXPECT_EQ(ProxyPolyline().GetGraphicsType(), GraphicsType::Polyline);
    withNormal.Points = {{1, 1, 1}};
    auto withNormalCopy = withNormal.Clone();
    EXPECT_EQ(withNormalCopy->GetGraphicsType(), GraphicsType::PolylineWithNormal);
    // Called only for its check: it throws if the clone lost its derived class.
    As<ProxyPolylineWithNormal>(withNormalCopy);

    // Each sample reports its own type and its clone is independent.
    for (const Sample &sample : Samples()) {
        auto g = sample.make();
        auto copy = g->Clone();
        EXPECT_EQ(copy->GetGraphicsType(), g->GetGraphicsType()) << sample.name;
        // typeid on the dereferenced pointer gives the class of the object itself, so a clone made
        // as a base class fails here even if its type number agreed.
        EXPECT_EQ(typeid(*copy), typeid(*g)) << sample.name;
    }
    // A shell holds nested vectors and optional traits, so it shows whether Clone copies all
    // levels. The test changes one value on each level of the clone and then looks at the
    // original.
    ProxyShell shell;
    shell.Faces = {{0, 1, 2}};
    shell.Vertices = {{0, 0, 0}};
    shell.EdgeTraits.emplace().Colors = {1};
    auto shellCopy = shell.Clone();
    // As returns a const reference, but the cloned object itself is not const, so taking the const
    // away to change it is allowed.
    auto &s2 = const_cast<ProxyShell &>(As<ProxyShell>(shellCopy));
    s2.Faces[0][1] = 9;
    s2.Vertices[0] = {5, 5, 5};
    s2.EdgeTraits->Colors[0] = 7;
    EXPECT_EQ(shell.Faces[0][1], 1);
    EXPECT_EQ(shell.Vertices[0], XYZ(0, 0, 0));
    EXPECT_EQ(shell.EdgeTraits->Colors[0], 1);
}

TEST(ProxyGraphics, WriterBlockLayout)
{
    // An empty list still gives a full header: size 8, which counts the header itself, and a count
    // of 0.
    EXPECT_EQ(Write({}), (Bytes{8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(Read(Write({})).empty());

    auto circle = std::make_shared<ProxyCircle>();
    circle->Center = {1, 2, 3};
    circle->Radius = 4;
    const Bytes c = Write({circle});
    // 72 is the block header of 8 plus the circle record of 64. The first four bytes repeat it as
    // 0x48.
    ASSERT_EQ(c.size(), 72u);
    EXPECT_EQ((Bytes(c.begin(), c.begin() + 4)), (Bytes{0x48, 0, 0, 0}));
    EXPECT_EQ(IntAt(c, 4), 1);
    EXPECT_EQ(IntAt(c, 8), 64);
    EXPECT_EQ(IntAt(c, 12), 2);
    double radius;
    // The data starts at 16 and the centre fills its first 24 bytes, so the radius stands at 40.
    std::memcpy(&radius, &c[16 + 24], 8);
    EXPECT_EQ(radius, 4.0);

    const Bytes pop = Write({std::make_shared<ProxyPopClip>()});
    EXPECT_EQ(pop, (Bytes{16, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 28, 0, 0, 0}));

    // Records without a layout (none here but a null entry and the base interface) are dropped.
    struct Foreign : IProxyGeometry {
        std::shared_ptr<IProxyGeometry> Clone() const override { return std::make_shared<Foreign>(); }
    };
    // The result equals the block of the single pop clip, so the count in the header is 1. It has
    // to be taken from the records written, not from the length of the list, or a reader would
    // look for two more.
    EXPECT_EQ(Write({nullptr, std::make_shared<Foreign>(), std::make_shared<ProxyPopClip>()}), pop);

    // Padded texts: "ABCD" takes 8 bytes, "ABC" 4; UTF-16 "AB" 8 and "ABC" 8.
    auto text = std::make_shared<ProxyText>();
    const std::pair<const char *, int> codePage[] = {{"ABC", 4}, {"ABCD", 8}, {"", 4}, {"ABCDEFG", 8}};
    for (auto [t, bytes] : codePage) {
        text->Text = t;
        // The fixed part is the header of 8, three points of 24 and three doubles of 8. The text
        // adds its bytes and a zero, rounded up to a multiple of four: "ABCD" needs 5 and takes 8.
        EXPECT_EQ(IntAt(Write({text}), 8), 8 + 72 + 24 + bytes) << t;
    }
    auto unicode = std::make_shared<ProxyUnicodeText>();
    const std::pair<const char *, int> utf16[] = {{"AB", 8}, {"ABC", 8}, {"", 4}, {"A", 4}};
    // Each UTF-16 unit takes two bytes and so does the zero: "AB" needs 6 and takes 8, "ABC" needs
    // exactly 8. Reading the text back shows that the padding does not end up in it.
    for (auto [t, bytes] : utf16) {
        unicode->Text = t;
        const Bytes b = Write({unicode});
        EXPECT_EQ(IntAt(b, 8), 8 + 72 + 24 + bytes) << t;
        EXPECT_EQ(As<ProxyUnicodeText>(Read(b).at(0)).Text, t);
    }

    // Meshes and trait arrays hold exactly the counts their shape gives.
    auto mesh = std::make_shared<ProxyMesh>();
    mesh->RowCount = 2;
    mesh->ColumnCount = 2;
    // Three vertices for a 2 by 2 mesh, which needs four, and below five edge colours where the
    // mesh has 2 * 1 + 2 * 1 = 4 edges. The missing vertex is filled with zeros and the surplus
    // colour is left out. Without this the reader, which works out the counts from the shape,
    // would lose its place.
    mesh->Vertices = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    mesh->EdgeTraits.emplace().Colors = {1, 2, 3, 4, 5};
    auto readMesh = As<ProxyMesh>(Read(Write({mesh})).at(0));
    ASSERT_EQ(readMesh.Vertices.size(), 4u);
    EXPECT_EQ(readMesh.Vertices[3], XYZ(0, 0, 0));
    EXPECT_EQ(readMesh.EdgeTraits->Colors, (std::vector<int32_t>{1, 2, 3, 4}));
    auto edges = std::make_shared<ProxyShell>();
    // One face of eight indices has eight edges. Five colours are filled up with zeros, and the
    // ten set below are cut to eight. The shell has no vertices here: the indices are not checked
    // against them.
    edges->Faces = {{0, 1, 2, 3, 4, 5, 6, 7}};
    edges->EdgeTraits.emplace().Colors = {1, 2, 3, 4, 5};
    EXPECT_EQ(As<ProxyShell>(Read(Write({edges})).at(0)).EdgeTraits->Colors, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 0, 0}));
    edges->EdgeTraits->Colors = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(As<ProxyShell>(Read(Write({edges})).at(0)).EdgeTraits->Colors.size(), 8u);

    // A shell with faces of 3 and 4 indices: m = 9, then each count and its indices.
    auto shell = std::make_shared<ProxyShell>();
    shell->Faces = {{0, 1, 2}, {0, 2, 3, 4}};
    shell->EdgeTraits.emplace().MakerIds = {1};
    shell->FaceTraits.emplace().VisibilityIndicators = {1, 0};
    const Bytes sb = Write({shell});
    EXPECT_EQ(IntAt(sb, 16), 0);  // no vertices
    // The number counts the integers that follow, not the faces: (1 + 3) + (1 + 4) = 9. The face
    // counts then stand at 24 and 40, each followed by its indices, and the list ends at 60.
    EXPECT_EQ(IntAt(sb, 20), 9);
    EXPECT_EQ(IntAt(sb, 24), 3);
    EXPECT_EQ(IntAt(sb, 40), 4);
    // The single marker id is filled up to one value per edge, 3 + 4 = 7, so the face flags stand
    // at 64 + 28 = 92. Two face values follow them, and the vertex flags at 104 end the block at
    // 108.
    EXPECT_EQ(IntAt(sb, 60), 0x20);         // edge traits: MakerIds, 7 values
    EXPECT_EQ(IntAt(sb, 64 + 7 * 4), 0x40); // face traits: VisibilityIndicators, 2 values
    EXPECT_EQ(IntAt(sb, 96 + 2 * 4), 0);    // no vertex traits
    EXPECT_EQ(sb.size(), 108u);

    // Empty trait lists are written as flags 0 and come back absent; vertex traits always carry
    // their orientation.
    auto bare = std::make_shared<ProxyShell>();
    bare->EdgeTraits.emplace();
    // An optional that holds an empty list differs from one without a list, but the block has no
    // way to tell them apart. Such a record does not come back equal field by field.
    bare->VertexTraits.emplace().Normals = std::vector<XYZ>{};
    auto bareRead = As<ProxyShell>(Read(Write({bare})).at(0));
    EXPECT_FALSE(bareRead.EdgeTraits.has_value());
    ASSERT_TRUE(bareRead.VertexTraits.has_value());
    EXPECT_FALSE(bareRead.VertexTraits->Normals.has_value());

    // Handles keep their low 32 bits, sign-extended when read.
    auto material = std::make_shared<ProxySubEntityMaterial>();
    // The low half is 0xFFFFFFFF, which is -1 as an int32 and fills all 64 bits when it is
    // widened.
    material->MaterialHandle = 0x1FFFFFFFFull;
    EXPECT_EQ(As<ProxySubEntityMaterial>(Read(Write({material})).at(0)).MaterialHandle, 0xFFFFFFFFFFFFFFFFull);
}

TEST(ProxyGraphics, TrueColourMethods)
{
    struct Case { Bytes bytes; Color color; ProxyColorMethod method; };
    // The fourth byte selects the method and decides what the first three mean: red, green and
    // blue for 194, an index in the first byte for 195. The other rows ignore them, which is why
    // some carry values that must not show up in the colour. The int16_t casts choose the
    // constructor that takes an index.
    const Case cases[] = {
        {{10, 20, 30, 194}, Color(10, 20, 30), ProxyColorMethod::ByColor},
        {{5, 0, 0, 195}, Color(int16_t(5)), ProxyColorMethod::ByACI},
        {{0, 0, 0, 192}, Color::ByLayer, ProxyColorMethod::ByLayer},
        {{9, 9, 9, 193}, Color::ByBlock, ProxyColorMethod::ByBlock},
        {{1, 2, 3, 197}, Color(int16_t(7)), ProxyColorMethod::Foreground},
        {{1, 2, 3, 200}, Color(), ProxyColorMethod::None},
    };
    for (const Case &c : cases) {
        auto list = Read(BlockOf({[&](GraphicsBlock &b) { b.Record(22, GraphicsBlock().Raw(c.bytes)); }}));
        const auto &g = As<ProxySubentTrueColor>(list.at(0));
        EXPECT_EQ(g.Color, c.color) << int(c.bytes[3]);
        EXPECT_EQ(g.ColorMethod, c.method);
    }

    auto tc = std::make_shared<ProxySubentTrueColor>();
    auto bytesOf = [&](Color color, ProxyColorMethod method) {
        tc->Color = color;
        tc->ColorMethod = method;
        const Bytes b = Write({tc});
        // Skips the block header and the record header, 8 bytes each, and leaves the four colour
        // bytes.
        return Bytes(b.begin() + 16, b.end());
    };
    // The method decides the form, not the way the colour was made. Index 3 written by colour
    // becomes its RGB value 0, 255, 0, while index 5 below keeps its number. A colour made from
    // RGB has no index and gives 255, and None writes zeros whatever the colour.
    EXPECT_EQ(bytesOf(Color(int16_t(3)), ProxyColorMethod::ByColor), (Bytes{0, 255, 0, 194}));
    EXPECT_EQ(bytesOf(Color(int16_t(5)), ProxyColorMethod::ByACI), (Bytes{5, 0, 0, 195}));
    EXPECT_EQ(bytesOf(Color(1, 2, 3), ProxyColorMethod::ByACI), (Bytes{255, 0, 0, 195}));
    EXPECT_EQ(bytesOf(Color(1, 2, 3), ProxyColorMethod::None), (Bytes{0, 0, 0, 200}));
    // ByLayer by index does not come back as ByBlock.
    tc->Color = Color::ByLayer;
    // In AutoCAD's numbering ByBlock is 0 and ByLayer is 256. The index has a single byte, and 256
    // cut to one byte would be 0, so ByLayer would turn into ByBlock.
    tc->ColorMethod = ProxyColorMethod::ByACI;
    EXPECT_EQ(As<ProxySubentTrueColor>(Read(Write({tc})).at(0)).Color, Color::ByLayer);
    tc->Color = Color::ByBlock;
    EXPECT_EQ(As<ProxySubentTrueColor>(Read(Write({tc})).at(0)).Color, Color::ByBlock);
}

TEST(ProxyGraphics, ReaderOnHandMadeBlocks)
{
    GraphicsBlock circle;
    // A full circle record's 56 bytes: centre, radius and normal. It goes into the block with 8
    // bytes of filler that the reader has to pass over.
    circle.Point(1, 2, 3).Double(4).Point(0, 0, 1);
    GraphicsBlock polyline;
    polyline.Int(1).Point(7, 8, 9);
    // A record of type 15 is skipped by its size; so are unknown, zero and negative types and
    // the bytes of a record its type does not use.
    const Bytes bytes = BlockOf({[&](GraphicsBlock &b) { b.Record(15, GraphicsBlock().Int(1).Int(2).Int(3)); },
                                 [&](GraphicsBlock &b) { b.Record(2, circle, 8); },
                                 [&](GraphicsBlock &b) { b.Record(0, GraphicsBlock().Int(5)); },
                                 [&](GraphicsBlock &b) { b.Record(-4, GraphicsBlock()); },
                                 [&](GraphicsBlock &b) { b.Record(99, GraphicsBlock().Int(5)); },
                                 [&](GraphicsBlock &b) { b.Record(6, polyline); }});
    // Checks the builder first: 8 for the header and three integers of 4.
    EXPECT_EQ(IntAt(bytes, 8), 20);
    auto list = Read(bytes);
    // The header counts six records but only two come back. The last one is read correctly, so
    // each skip before it ended on the exact start of the next record.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(As<ProxyCircle>(list[0]).Radius, 4.0);
    EXPECT_EQ(As<ProxyPolyline>(list[1]).Points, (std::vector<XYZ>{{7, 8, 9}}));

    // A record shorter than its data: decoding goes on where the data ended.
    const Bytes shortRecord = BlockOf({[&](GraphicsBlock &b) { b.Int(8).Int(14).Int(3); }, [&](GraphicsBlock &b) { b.Record(20, GraphicsBlock().Int(1)); }});
    // The first record claims 8 bytes, only its header, yet its colour index takes four more.
    // Going back to start plus size would read the 3 as the size of the next record.
    list = Read(shortRecord);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(As<ProxySubentColor>(list[0]).ColorIndex, 3);
    EXPECT_TRUE(As<ProxySubentFillon>(list[1]).IsOn);

    // A shell face list 3,0,1,2,-3,2,3,0: two faces, the second kept positive; edge traits then
    // hold 6 values per array and face traits 2; vertex traits 0x480 a normal per vertex.
    GraphicsBlock shell;
    shell.Int(4).Point(0, 0, 0).Point(1, 0, 0).Point(1, 1, 0).Point(0, 1, 0);
    // The leading 8 counts the integers after it, signs and face counts included.
    shell.Int(8).Int(3).Int(0).Int(1).Int(2).Int(-3).Int(2).Int(3).Int(0);
    // The flags 1 and 0x40 announce two edge arrays, which follow one after the other: 0 to 5 are
    // the colours and 6 to 11 the visibility values. The order is fixed, so swapping the arrays
    // would not fail but would give wrong values.
    shell.Int(1 | 0x40);
    for (int i = 0; i < 12; ++i)
        shell.Int(i);
    shell.Int(0x20).Int(11).Int(12);
    // The orientation comes after the four normals as one integer.
    shell.Int(0x480).Point(0, 0, 1).Point(0, 0, 1).Point(0, 0, 1).Point(0, 0, -1).Int(1);
    list = Read(BlockOf({[&](GraphicsBlock &b) { b.Record(9, shell); }, [&](GraphicsBlock &b) { b.Record(28, GraphicsBlock()); }}));
    ASSERT_EQ(list.size(), 2u);
    const auto &s = As<ProxyShell>(list[0]);
    EXPECT_EQ(s.Faces, (std::vector<std::vector<int32_t>>{{0, 1, 2}, {2, 3, 0}}));
    EXPECT_EQ(s.EdgeTraits->Colors, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(s.EdgeTraits->VisibilityIndicators, (std::vector<int32_t>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(s.FaceTraits->MakerIds, (std::vector<int32_t>{11, 12}));
    ASSERT_TRUE(s.VertexTraits->Normals.has_value());
    EXPECT_EQ(s.VertexTraits->Normals->size(), 4u);
    EXPECT_EQ(s.VertexTraits->Orientation, 1);
    // The record after the shell must still be a pop clip. If the shell had read past its own
    // data, the header here would be taken from the wrong place.
    As<ProxyPopClip>(list[1]);

    // A mesh of 3 rows and 4 columns: 12 vertices, 17 edge values, 6 face values.
    GraphicsBlock mesh;
    mesh.Int(3).Int(4);
    for (int i = 0; i < 12; ++i)
        mesh.Point(i, 0, 0);
    mesh.Int(2);
    // Edges along the rows are 3 * 3 = 9 and along the columns 4 * 2 = 8, which gives 17. The six
    // faces below are 2 * 3. Unequal row and column counts show a mix-up of the two.
    for (int i = 0; i < 17; ++i)
        mesh.Int(-i);
    mesh.Int(1);
    for (int i = 0; i < 6; ++i)
        mesh.Int(i);
    // With flags 0 no orientation follows, so a mesh or shell without vertex traits ends at this
    // integer.
    mesh.Int(0);
    list = Read(BlockOf({[&](GraphicsBlock &b) { b.Record(8, mesh); }, [&](GraphicsBlock &b) { b.Record(31, GraphicsBlock()); }}));
    ASSERT_EQ(list.size(), 2u);
    const auto &m = As<ProxyMesh>(list[0]);
    EXPECT_EQ(m.Vertices.size(), 12u);
    EXPECT_EQ(m.Vertices[11], XYZ(11, 0, 0));
    ASSERT_EQ(m.EdgeTraits->LayerHandles.size(), 17u);
    // The file holds an int32, and a negative one keeps its sign when it becomes a 64-bit handle.
    EXPECT_EQ(m.EdgeTraits->LayerHandles[16], static_cast<uint64_t>(-16));
    EXPECT_EQ(m.FaceTraits->Colors.size(), 6u);
    EXPECT_FALSE(m.VertexTraits.has_value());

    // Text2: raw flag 0 is raw; only 1 sets a style flag.
    GraphicsBlock text2;
    text2.Point(0, 0, 0).Point(0, 0, 1).Point(1, 0, 0).Raw({'H', 'i', 0, 0}).Int(2).Int(0);
    // Four doubles, then the five style flags. The first is 2 and leaves IsBackwards false, the
    // second is 1 and sets IsUpsideDown.
    text2.Double(1).Double(1).Double(0).Double(0).Int(2).Int(1).Int(0).Int(0).Int(0);
    // "f.shx" and its zero need 6 bytes and are padded to 8. The empty second name still takes 4.
    text2.Raw({'f', '.', 's', 'h', 'x', 0, 0, 0}).Raw({0, 0, 0, 0});
    const auto t2 = As<ProxyText2>(Read(BlockOf({[&](GraphicsBlock &b) { b.Record(11, text2); }})).at(0));
    EXPECT_TRUE(t2.IsRaw);
    EXPECT_FALSE(t2.IsBackwards);
    EXPECT_TRUE(t2.IsUpsideDown);
    EXPECT_EQ(t2.Text, "Hi");
    EXPECT_EQ(t2.FontFilename, "f.shx");
    EXPECT_EQ(t2.BigFontFilename, "");

    // Code-page texts decode with the given encoding.
    GraphicsBlock text;
    // 0xE9 is é in Windows-1252 and becomes the two UTF-8 bytes C3 A9. Copying the byte unchanged
    // would fail here.
    text.Point(0, 0, 0).Point(0, 0, 1).Point(1, 0, 0).Double(1).Double(1).Double(0).Raw({0xE9, 0, 0, 0});
    EXPECT_EQ(As<ProxyText>(Read(BlockOf({[&](GraphicsBlock &b) { b.Record(10, text); }})).at(0)).Text, "\xC3\xA9");

    // A negative count gives an empty list, not an error.
    EXPECT_TRUE(Read(GraphicsBlock().Int(8).Int(-1).b).empty());
}

TEST(ProxyGraphics, ReaderFailsAtTheEndOfTheData)
{
    // Runs the reader and returns the kind of error it raised. InvalidOperation stands for
    // "nothing was thrown", so no case here may expect that kind. An exception that is not a
    // CadException passes through and fails the test.
    auto kindOf = [](const Bytes &b) {
        try {
            Read(b);
        } catch (const CadException &e) {
            return e.Kind();
        }
        return ErrorKind::InvalidOperation;
    };
    GraphicsBlock circle;
    // The normal is left out: 32 bytes of data under a header that promises 56, so the read fails
    // inside the record.
    circle.Point(1, 2, 3).Double(4);
    EXPECT_EQ(kindOf(BlockOf({[&](GraphicsBlock &b) { b.Int(64).Int(2).Raw(circle.b); }})), ErrorKind::EndOfStream);
    // The skip of unused record bytes reaches past the end.
    EXPECT_EQ(kindOf(BlockOf({[&](GraphicsBlock &b) { b.Int(40).Int(28); }})), ErrorKind::EndOfStream);
    // The size is there but the data ends before the count.
    EXPECT_EQ(kindOf(GraphicsBlock().Int(8).b), ErrorKind::EndOfStream);
    // A text without its terminator.
    GraphicsBlock text;
    text.Point(0, 0, 0).Point(0, 0, 1).Point(1, 0, 0).Double(1).Double(1).Double(0).Raw({'A', 'B'});
    EXPECT_EQ(kindOf(BlockOf({[&](GraphicsBlock &b) { b.Record(10, text); }})), ErrorKind::EndOfStream);
    // A face count of the most negative int32 overflows its absolute value.
    GraphicsBlock shell;
    // No vertices, a list of one integer, and that integer as the face count. Its absolute value
    // would be 2147483648, one more than an int32 can hold, so it is reported as a format error.
    shell.Int(0).Int(1).Int(INT32_MIN);
    EXPECT_EQ(kindOf(BlockOf({[&](GraphicsBlock &b) { b.Record(9, shell); }})), ErrorKind::FormatError);
    // Counts far beyond the data fail at its end without reserving for them.
    EXPECT_EQ(kindOf(BlockOf({[&](GraphicsBlock &b) { b.Record(6, GraphicsBlock().Int(0x7FFFFFFF)); }})), ErrorKind::EndOfStream);
    // Both counts are at the int32 maximum and their product is far outside that range. A failed
    // allocation would raise another exception type, which kindOf does not catch.
    EXPECT_EQ(kindOf(BlockOf({[&](GraphicsBlock &b) { b.Record(8, GraphicsBlock().Int(0x7FFFFFFF).Int(0x7FFFFFFF)); }})), ErrorKind::EndOfStream);
}

// Every record class written, read back and written again gives the same bytes, with the
// record size its layout gives.
TEST(ProxyGraphics, EveryRecordClassRoundTrips)
{
    ProxyGeometryList all;
    for (const Sample &sample : Samples()) {
        auto g = sample.make();
        const Bytes once = Write({g});
        if (sample.size) {
            EXPECT_EQ(IntAt(once, 8), sample.size) << sample.name;
        }
        EXPECT_EQ(IntAt(once, 12), static_cast<int32_t>(g->GetGraphicsType())) << sample.name;
        auto back = Read(once);
        ASSERT_EQ(back.size(), 1u) << sample.name;
        EXPECT_EQ(typeid(*back[0]), typeid(*g)) << sample.name;
        // Comparing bytes covers each field that is written, without a list of fields per class.
        // It cannot notice a value that the first write already lost, hence the field checks at
        // the end.
        EXPECT_EQ(Write(back), once) << sample.name;
        // Keeps the original record, not the one read back, so the joint block below starts from
        // fresh input.
        all.push_back(g);
    }
    // All of them in one block, in order.
    const Bytes block = Write(all);
    EXPECT_EQ(IntAt(block, 0), static_cast<int32_t>(block.size()));
    auto back = Read(block);
    ASSERT_EQ(back.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(back[i]->GetGraphicsType(), all[i]->GetGraphicsType());
    EXPECT_EQ(Write(back), block);

    // A few field checks where a lost field would not change the bytes' length.
    const auto &t2 = As<ProxyUnicodeText2>(back[back.size() - 2]);
    EXPECT_EQ(t2.FontDescriptor->Typeface, "Arial");
    EXPECT_EQ(t2.FontDescriptor->Charset, 0xA1);
    EXPECT_TRUE(t2.FontDescriptor->IsBold);
    EXPECT_TRUE(t2.IsUnderlined);
    const auto &clip = As<ProxyPushClip>(back[23]);
    // The last element of Numbered(100), 100 + 15, so the whole second matrix was read at its
    // right place.
    EXPECT_EQ(clip.InverseBlockTransformMatrix.M33, 115.0);
    EXPECT_EQ(clip.ClipBoundary->at(1), XY(5, 5));
    EXPECT_TRUE(clip.FrontClipOn);
    // The sample switches on only the front clip, so a swap of the two flags would show in this
    // pair of checks.
    EXPECT_FALSE(clip.BackClipOn);
    // A UnicodeText2 without a font is written with an empty one.
    auto plain = std::make_shared<ProxyUnicodeText2>();
    const auto plainBack = As<ProxyUnicodeText2>(Read(Write({plain})).at(0));
    // The layout has no mark for a missing font, so the descriptor is present after reading even
    // though the written record had none.
    ASSERT_TRUE(plainBack.FontDescriptor.has_value());
    EXPECT_EQ(plainBack.FontDescriptor->Typeface, "");
    EXPECT_FALSE(plainBack.FontDescriptor->IsItalic);
}

TEST(ProxyGraphics, LightweightPolylineBitCoding)
{
    auto record = std::make_shared<ProxyLwPolyine>();
    auto p = std::make_shared<LwPolyline>();
    p->Vertices() = {LwPolyline::Vertex(0, 0), LwPolyline::Vertex(1, 0), LwPolyline::Vertex(1, 1)};
    // The record shares this polyline. Later changes to p therefore show up in each further write
    // of the record.
    record->Entity = p;
    // Returns only the bit-coded part of the single record. Its byte count stands at 16 and the
    // bits start at 20; three more bytes close the record, which the size check includes. No
    // encoding is passed, as the record holds no text.
    auto bitsOf = [&](ACadVersion v) {
        const Bytes b = ProxyGeometryWriter::WriteGeometries(v, nullptr, {record});
        const int32_t n = IntAt(b, 16);
        EXPECT_EQ(IntAt(b, 8), 8 + 4 + n + 3);
        return Bytes(b.begin() + 20, b.begin() + 20 + n);
    };
    // R2004: flags 0 (BS 10), three points (BL 01 x03), the first raw, the others against
    // their predecessor: x 1 against 0 whole (11), y equal (00); then x equal, y 1 whole.
    const Bytes r2004 = bitsOf(ACadVersion::AC1018);
    // 276 bits, rounded up to 35 bytes: flags 2, count 10, first point 128, then 66 + 2 and 2 + 66
    // for the other two. A coordinate equal to its predecessor costs 2 bits, a changed one 2 + 64.
    // This holds only while no bulge, width or other extra is set, so it must come before the loop
    // below.
    EXPECT_EQ(r2004.size(), static_cast<size_t>((2 + 10 + 128 + 66 + 2 + 2 + 66 + 7) / 8));
    auto bits = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018, std::make_shared<io::MemoryStream>(r2004));
    EXPECT_EQ(bits->ReadBitShort(), 0);
    EXPECT_EQ(bits->ReadBitLong(), 3);
    EXPECT_EQ(bits->Read2RawDouble(), XY(0, 0));
    EXPECT_EQ(bits->Read2Bits(), 3);
    // R14: every location raw.
    const Bytes r14 = bitsOf(ACadVersion::AC1014);
    // 396 bits give 50 bytes, against 35 with the coding relative to the previous point.
    EXPECT_EQ(r14.size(), static_cast<size_t>((2 + 10 + 3 * 128 + 7) / 8));
    p->SetIsClosed(true);
    auto closed = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018,
                                                             std::make_shared<io::MemoryStream>(bitsOf(ACadVersion::AC1018)));
    // In the coded flags closed is bit 0x200, and with nothing else set it is the only one.
    EXPECT_EQ(closed->ReadBitShort(), 0x200);

    // Read back in each family, with the version the block was written for.
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1021, ACadVersion::AC1032}) {
        // Replaces the flags as a whole, so the closed bit set above is gone and the comparison
        // below can ask for exactly this one flag.
        p->SetFlags(LwPolylineFlags::Plinegen);
        p->Vertices()[2].SetBulge(-1);
        p->Vertices()[1].SetStartWidth(0.1);
        const Bytes b = ProxyGeometryWriter::WriteGeometries(v, nullptr, {record});
        auto back = ProxyGeometryReader::ReadGeometries(v, nullptr, b);
        ASSERT_EQ(back.size(), 1u);
        const auto &q = *As<ProxyLwPolyine>(back[0]).Entity;
        EXPECT_EQ(q.Flags(), LwPolylineFlags::Plinegen);
        ASSERT_EQ(q.Vertices().size(), 3u);
        EXPECT_EQ(q.Vertices()[2].Location(), XY(1, 1));
        EXPECT_EQ(q.Vertices()[2].Bulge(), -1.0);
        EXPECT_EQ(q.Vertices()[1].StartWidth(), 0.1);
        // Writing for the same version again must give the same bytes, which also covers the
        // fields not compared above.
        EXPECT_EQ(ProxyGeometryWriter::WriteGeometries(v, nullptr, back), b);
    }

    // A record without a polyline is written as an empty one; a version without a bit coding fails.
    auto empty = std::make_shared<ProxyLwPolyine>();
    const auto emptyBack = Read(Write({empty}));
    // The reader creates a polyline in any case, so Entity is set here although the written record
    // had none.
    EXPECT_TRUE(As<ProxyLwPolyine>(emptyBack.at(0)).Entity->Vertices().empty());
    ErrorKind kind{};
    try {
        ProxyGeometryWriter::WriteGeometries(ACadVersion::AC1009, nullptr, {empty});
    } catch (const CadException &e) {
        kind = e.Kind();
    }
    EXPECT_EQ(kind, ErrorKind::NotSupported);

    // More bulges than points: the first missing vertex fails the read.
    auto stream = std::make_shared<io::MemoryStream>();
    auto w = dwg::DwgStreamWriterBase::GetStreamWriter(R2018, stream, nullptr);
    // Codes the polyline by hand because the records above take their bulges from the vertices and
    // so cannot have too many. Flag 0x10 announces a bulge list; then come one point, two bulges,
    // the point and the two values.
    w->WriteBitShort(0x10);
    w->WriteBitLong(1);
    w->WriteBitLong(2);
    w->Write2RawDouble(XY(5, 5));
    w->WriteBitDouble(0.5);
    w->WriteBitDouble(0.25);
    w->WriteSpearShift();
    const Bytes coded = stream->ToArray();
    GraphicsBlock data;
    // The same frame the writer uses: the byte count, the coded bytes and three closing bytes. The
    // record is therefore complete, and the failure can come only from the counts inside it.
    data.Int(static_cast<int32_t>(coded.size())).Raw(coded).Raw({0, 0, 0});
    // Cleared of the NotSupported from above, so a read that does not throw cannot pass with an
    // old value.
    kind = ErrorKind::InvalidOperation;
    try {
        Read(BlockOf({[&](GraphicsBlock &b) { b.Record(33, data); }}));
    } catch (const CadException &e) {
        kind = e.Kind();
    }
    // The first bulge has its vertex; the second asks for a vertex at index 1, which does not
    // exist.
    EXPECT_EQ(kind, ErrorKind::ArgumentOutOfRange);

    // A clone owns its polyline.
    auto copy = record->Clone();
    // No const_cast is needed here: the record is const, but the polyline its pointer leads to is
    // not. If the clone shared the pointer, p would be empty as well.
    As<ProxyLwPolyine>(copy).Entity->Vertices().clear();
    EXPECT_EQ(p->Vertices().size(), 3u);
}
