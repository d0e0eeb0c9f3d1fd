// MESH with its positional vertex, face, edge and crease lists, and MLINE with its vertices.
#include <memory>
#include <string>

#include "dxf/reader/dxf_entity_readers.h"
#include "entities/mesh.h"
#include "entities/mline.h"
#include "io/strings.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_mline_template.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;

// The list values follow their count group; the reader stops on the last value, which the
// record loop then moves past.
void readVertices(IDxfStreamReader &reader, entities::Mesh &mesh)
{
    // On entry the reader stands on the count group, hence a ReadNext before each value and none
    // after the last. Values are taken by position, three per vertex, so a count of 2 consumes six
    // groups. A count of zero or less reads nothing.
    const int32_t count = reader.ValueAsInt();
    for (int32_t i = 0; i < count; ++i) {
        reader.ReadNext();
        const double x = reader.ValueAsDouble();
        reader.ReadNext();
        const double y = reader.ValueAsDouble();
        reader.ReadNext();
        mesh.Vertices().push_back({x, y, reader.ValueAsDouble()});
    }
}

void readFaces(IDxfStreamReader &reader, entities::Mesh &mesh)
{
    // The total counts list entries, not faces: each face is its size followed by that many vertex
    // indices. Two triangles make a total of 8, as in 3,a,b,c,3,d,e,f; `i` is the position of the
    // current size entry and goes 0, 4, 8.
    const int32_t total = reader.ValueAsInt();
    if (total <= 0) return;
    reader.ReadNext();
    int32_t i = 0;
    while (i < total) {
        const int32_t size = reader.ValueAsInt();
        // After the size entry, total - i - 1 entries remain, and a face may not claim more. With
        // a total of 5, a first face of 4 fits and one of 5 throws. Subtracting on the right
        // avoids the overflow that adding a huge size to `i` could cause.
        if (size < 0 || size > total - i - 1)
            throw CadException(ErrorKind::ArgumentOutOfRange,
                               "A mesh face of " + std::to_string(size) + " vertices overruns its face list.");
        reader.ReadNext();
        std::vector<int32_t> face;
        for (int32_t j = 0; j < size; ++j) {
            face.push_back(reader.ValueAsInt());
            // The index at hand is entry i + j + 1, so the reader moves on only if another entry
            // follows. For the 8-entry list the last index has i=4, j=2, and 8 < 8 is false, which
            // leaves the reader on it for the record loop.
            if (i + j + 2 < total) reader.ReadNext();
        }
        mesh.Faces().push_back(std::move(face));
        i += size + 1;
    }
}

void readEdges(IDxfStreamReader &reader, entities::Mesh &mesh)
{
    // The count is in edges, each with two values, so a count of 3 covers six groups. Only the End
    // of the last edge is not followed by a ReadNext.
    const int32_t count = reader.ValueAsInt();
    if (count <= 0) return;
    reader.ReadNext();
    for (int32_t e = 0; e < count; ++e) {
        entities::Mesh::Edge edge;
        edge.Start = reader.ValueAsInt();
        reader.ReadNext();
        edge.End = reader.ValueAsInt();
        if (e < count - 1) reader.ReadNext();
        mesh.Edges().push_back(edge);
    }
}

// As many creases as the count says, given to the edges in order; values beyond the edges are
// read and dropped.
void readCreases(IDxfStreamReader &reader, entities::Mesh &mesh)
{
    const int32_t count = reader.ValueAsInt();
    if (count <= 0) return;
    reader.ReadNext();
    for (int32_t e = 0; e < count; ++e) {
        const double crease = reader.ValueAsDouble();
        // Creases are matched to edges by index, so the edge list has to be read before this one.
        if (static_cast<size_t>(e) < mesh.Edges().size()) mesh.Edges()[e].Crease = crease;
        if (e < count - 1) reader.ReadNext();
    }
}

// Gates the call in ReadMLine, where the value is fetched as a double before TryReadVertex sees
// it. Codes outside this list, such as those with text or handles, must not be asked for a double.
bool isMLineVertexCode(int code)
{
    switch (code) {
    case 11:
    case 12:
    case 13:
    case 21:
    case 22:
    case 23:
    case 31:
    case 32:
    case 33:
    case 41:
    case 42:
    case 74:
    case 75: return true;
    default: return false;
    }
}

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewMeshTemplate() { return std::make_shared<io::CadMeshTemplate>(); }
std::shared_ptr<io::CadEntityTemplate> NewMLineTemplate() { return std::make_shared<io::CadMLineTemplate>(); }

bool ReadMesh(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &meshTemplate = static_cast<io::CadMeshTemplate &>(tmpl);
    auto &mesh = static_cast<entities::Mesh &>(*tmpl.CadObject);
    switch (reader.Code()) {
    case 100:
        if (io::EqualsIgnoreCase(reader.ValueAsString(), "AcDbSubDMesh")) meshTemplate.SubclassMarker = true;
        return true;
    case 90: return true;
    case 92:
        // Group 92 can also occur in the common entity data ahead of the mesh's own marker. Until
        // that marker has been seen, false tells the caller that the group was not taken, and no
        // vertices are read from it.
        if (!meshTemplate.SubclassMarker) return false;
        readVertices(reader, mesh);
        return true;
    case 93: readFaces(reader, mesh); return true;
    case 94: readEdges(reader, mesh); return true;
    case 95: readCreases(reader, mesh); return true;
    default: return base.tryAssignCurrentValue(mesh, RequireSubClass(map, "AcDbSubDMesh"));
    }
}

bool ReadMLine(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &mline = static_cast<io::CadMLineTemplate &>(tmpl);
    const int code = reader.Code();
    switch (code) {
    case 2: mline.MLineStyleName = reader.ValueAsString(); return true;
    case 72: mline.NVertex = reader.ValueAsInt(); return true;
    case 73: mline.NElements = reader.ValueAsInt(); return true;
    case 340: mline.MLineStyleHandle = reader.ValueAsHandle(); return true;
    default:
        // If TryReadVertex declines the code, the group is not lost but goes on to the class map.
        if (isMLineVertexCode(code) && mline.TryReadVertex(code, reader.ValueAsDouble())) return true;
        return base.tryAssignCurrentValue(*tmpl.CadObject, RequireSubClass(map, "AcDbMline"));
    }
}

} // namespace ostrel::dxf
