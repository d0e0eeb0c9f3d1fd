// Subdivision meshes: defaults, edges, texture coordinates in the extension record, transform,
// box and clones.
#include "entities/mesh.h"

#include <gtest/gtest.h>

#include "document/cad_dictionary.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::CadDictionary;
using document::DxfValue;
using document::XRecord;
using math::Transform;
using math::XYZ;

namespace {

// Looks the record up without creating anything. A mesh without an extension dictionary gives a
// null cast result and so a null record, which lets tests tell a missing record from an empty one.
std::shared_ptr<XRecord> record(const Mesh &mesh)
{
    auto dictionary = std::dynamic_pointer_cast<CadDictionary>(mesh.XDictionary());
    return dictionary ? dictionary->GetEntry<XRecord>(Mesh::TextureCoordsXRecordName) : nullptr;
}

// Lists the group codes in stored order, so a test can check the layout of the record and not only
// the values read back from it.
std::vector<int32_t> codes(const XRecord &r)
{
    std::vector<int32_t> out;
    for (const auto &e : r.Entries()) out.push_back(e->Code());
    return out;
}

} // namespace

TEST(MeshEntity, DefaultsEdgesAndClassRecord)
{
    Mesh m;
    EXPECT_EQ(m.Version(), 2);
    EXPECT_FALSE(m.BlendCrease());
    EXPECT_EQ(m.SubdivisionLevel(), 0);
    EXPECT_EQ(m.GetObjectType(), document::ObjectType::UNLISTED);
    EXPECT_EQ(m.SubclassMarker(), "AcDbSubDMesh");
    EXPECT_EQ(m.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);

    // The crease is optional: an edge without one prints just its two vertex indices, and the
    // third part appears once a value is set.
    Mesh::Edge edge(1, 2);
    EXPECT_FALSE(edge.Crease.has_value());
    EXPECT_EQ(edge.ToString(), "1|2");
    edge.Crease = 0.5;
    EXPECT_EQ(edge.ToString(), "1|2|0.5");

    auto cls = m.GetDxfClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->ApplicationName, "ObjectDBX Classes");
    EXPECT_EQ(cls->CppClassName, "AcDbSubDMesh");
    EXPECT_EQ(cls->ClassNumber, 500);
    EXPECT_EQ(cls->ItemClassId(), 498);
}

TEST(MeshEntity, TextureCoordinatesLiveInTheExtensionRecord)
{
    Mesh m;
    EXPECT_TRUE(m.TextureCoordinates().empty());
    EXPECT_EQ(m.XDictionary(), nullptr); // reading creates nothing

    m.SetTextureCoordinates({XYZ(1, 2, 3), XYZ(4, 5, 6)});
    // A second call replaces the first list and does not append to it; neither (1, 2, 3) nor (4,
    // 5, 6) may be left over.
    m.SetTextureCoordinates({XYZ(0.5, 0.25, 0)});
    EXPECT_EQ(m.TextureCoordinates(), (std::vector<XYZ>{XYZ(0.5, 0.25, 0)}));
    m.AddTextureCoordinate(XYZ(7, 8, 9));
    ASSERT_NE(record(m), nullptr);
    // Each coordinate takes three entries, coded 43, 44 and 45. Two coordinates make six, so this
    // also shows that the entries of the replaced list are gone from the record.
    EXPECT_EQ(codes(*record(m)), (std::vector<int32_t>{43, 44, 45, 43, 44, 45}));
    EXPECT_EQ(m.TextureCoordinates(), (std::vector<XYZ>{XYZ(0.5, 0.25, 0), XYZ(7, 8, 9)}));

    // A record read from a file: a 45 without both u and v is dropped; other codes are ignored.
    Mesh read;
    auto r = std::make_shared<XRecord>(Mesh::TextureCoordsXRecordName);
    r->CreateEntry(43, DxfValue(1.0));
    // An integer value is accepted for a coordinate and read back as 2.0. The text entry between
    // 44 and 45 does not interrupt the triple, so the 45 that follows completes (1, 2, 3).
    r->CreateEntry(44, DxfValue(int16_t(2)));
    r->CreateEntry(1, DxfValue(std::string("note")));
    r->CreateEntry(45, DxfValue(3.0));
    r->CreateEntry(43, DxfValue(4.0));
    // This 45 follows a 43 without a 44 in between. Nothing comes out of it, which shows that the
    // v of the previous triple is not carried over.
    r->CreateEntry(45, DxfValue(5.0));
    // The record is filed under its own name, the key by which TextureCoordinates looks it up.
    std::dynamic_pointer_cast<CadDictionary>(read.CreateExtendedDictionary())->Add(r->Name(), r);
    EXPECT_EQ(read.TextureCoordinates(), (std::vector<XYZ>{XYZ(1, 2, 3)}));
    // Writing reuses the record that is there.
    read.AddTextureCoordinate(XYZ(0, 0, 1));
    EXPECT_EQ(record(read), r);
    EXPECT_EQ(read.TextureCoordinates().size(), 2u);
}

TEST(MeshEntity, TransformMovesVerticesOnly)
{
    Mesh m;
    m.Vertices() = {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(0, 1, 1)};
    m.Faces() = {{0, 1, 2}};
    m.Edges() = {Mesh::Edge(0, 1)};
    m.Edges()[0].Crease = 2.0;
    m.SetTextureCoordinates({XYZ(0, 0, 0)});
    // Scaling comes before moving: (1, 0, 0) becomes (2, 0, 0) and then (3, 1, 1). The other order
    // would give (4, 2, 2).
    m.ApplyTransform(Transform(XYZ(1, 1, 1), XYZ(2, 2, 2), XYZ(0, 0, 0)));
    EXPECT_EQ(m.Vertices(), (std::vector<XYZ>{XYZ(1, 1, 1), XYZ(3, 1, 1), XYZ(1, 3, 3)}));
    EXPECT_EQ(m.Faces(), (std::vector<std::vector<int32_t>>{{0, 1, 2}}));
    EXPECT_EQ(m.Edges()[0].Crease, 2.0);
    EXPECT_EQ(m.TextureCoordinates(), (std::vector<XYZ>{XYZ(0, 0, 0)}));
    const math::BoundingBox box = m.GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(1, 1, 1));
    // The largest X comes from one vertex and the largest Y and Z from another, so the corner (3,
    // 3, 3) is not itself a vertex.
    EXPECT_EQ(box.Max(), XYZ(3, 3, 3));
}

TEST(MeshEntity, CloneOwnsListsAndTextureRecord)
{
    Mesh source;
    source.Vertices() = {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(0, 1, 0)};
    source.Faces() = {{0, 1, 2}};
    source.Edges() = {Mesh::Edge(0, 1)};
    source.SetTextureCoordinates({XYZ(1, 1, 0)});
    auto copy = std::dynamic_pointer_cast<Mesh>(source.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Vertices(), source.Vertices());
    EXPECT_EQ(copy->TextureCoordinates(), source.TextureCoordinates());

    // Each list is changed on the copy, down to the inner index list of a face. If any of them
    // were shared, the matching check on the source below would fail.
    copy->Vertices()[0] = XYZ(9, 9, 9);
    copy->Faces()[0].push_back(0);
    copy->Edges()[0].Crease = 1.0;
    // The coordinates sit in the extension dictionary and not in a list of the mesh, so the clone
    // needs its own dictionary and record for this write to miss the source.
    copy->SetTextureCoordinates({XYZ(5, 5, 5), XYZ(6, 6, 6)});
    EXPECT_EQ(source.Vertices()[0], XYZ(0, 0, 0));
    EXPECT_EQ(source.Faces()[0].size(), 3u);
    EXPECT_FALSE(source.Edges()[0].Crease.has_value());
    EXPECT_EQ(source.TextureCoordinates(), (std::vector<XYZ>{XYZ(1, 1, 0)}));
}
