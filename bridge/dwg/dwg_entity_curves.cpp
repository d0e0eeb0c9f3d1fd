// The records of splines, subdivision meshes and multilines, read and written.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "io/cad_exception.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_mline_template.h"

namespace ostrel::dwg {

using document::DwgReferenceType;
using entities::KnotParametrization;
using entities::SplineFlags;
using entities::SplineFlags1;
using math::XYZ;

namespace {

// Gives true as soon as one bit is shared, so a bit argument made of several bits does not need
// all of them: 5 against 6 shares the bit 4 and gives true. The casts let the three helpers work
// on enum types that have no bitwise operators of their own.
template <class E>
bool Has(E flags, E bit)
{
    return (static_cast<int32_t>(flags) & static_cast<int32_t>(bit)) != 0;
}

// Returns a new value and leaves the argument alone, so callers have to store the result through a
// setter. It adds bits and cannot clear them: 1 with 4 gives 5, and adding 4 again still gives 5.
template <class E>
E With(E flags, E bit)
{
    return static_cast<E>(static_cast<int32_t>(flags) | static_cast<int32_t>(bit));
}

// Clears the given bits and keeps the others: 7 without 2 gives 5. Clearing a bit that was not set
// changes nothing.
template <class E>
E Without(E flags, E bit)
{
    return static_cast<E>(static_cast<int32_t>(flags) & ~static_cast<int32_t>(bit));
}

} // namespace

// ---- reading ----------------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readSpline()
{
    auto spline = NewEntity<entities::Spline>();
    auto tmpl = NewTemplate<io::CadSplineTemplate>(spline);
    // The common entity data comes ahead of the spline's own fields in the stream, so this call
    // has to stay before the first read below.
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // The scenario picks the layout of the rest of the record: 1 means knots and control points, 2
    // means fit points. From R2013 on the stored number is read just to move past it and is worked
    // out again from the flags and the parametrization. In older records it decides, and with any
    // other number nothing after the degree is read.
    int32_t scenario = r.ReadBitLong();
    if (R2013Plus) {
        spline->SetFlags1(static_cast<SplineFlags1>(r.ReadBitLong()));
        spline->SetIsClosed(Has(spline->Flags1(), SplineFlags1::Closed));
        const auto parametrization = static_cast<KnotParametrization>(r.ReadBitLong());
        spline->SetKnotParametrization(parametrization);
        // Fit data needs both conditions; a Custom parametrization or a missing UseKnotParameter
        // bit gives layout 1. writeSpline sets or clears that bit to match its own choice, so a
        // change to this test needs the same change there.
        scenario = parametrization != KnotParametrization::Custom && Has(spline->Flags1(), SplineFlags1::UseKnotParameter)
                       ? 2
                       : 1;
    } else if (scenario == 2) {
        // The older layout has no Flags1 field, so the fit-point method is derived from the
        // scenario alone.
        spline->SetFlags1(With(spline->Flags1(), SplineFlags1::MethodFitPoints));
    } else {
        spline->SetKnotParametrization(KnotParametrization::Custom);
    }
    spline->SetDegree(r.ReadBitLong());
    if (scenario == 1) {
        // A set bit adds its flag and a clear bit does nothing, so this part cannot remove a flag
        // the spline already has.
        if (r.ReadBit()) spline->SetFlags(With(spline->Flags(), SplineFlags::Rational));
        if (r.ReadBit()) spline->SetFlags(With(spline->Flags(), SplineFlags::Closed));
        if (r.ReadBit()) spline->SetFlags(With(spline->Flags(), SplineFlags::Periodic));
        spline->SetKnotTolerance(r.ReadBitDouble());
        spline->SetControlPointTolerance(r.ReadBitDouble());
        // Both counts and the weight bit precede the lists, because neither list carries a length
        // of its own.
        const int32_t knots = r.ReadBitLong();
        const int32_t points = r.ReadBitLong();
        const bool weighted = r.ReadBit();
        // The 2 is the least number of bits a BitDouble takes, and the 6 for control points is
        // three of them. The count goes through the check before reserve, so memory is not sized
        // by an unchecked number.
        checkCount(knots, 2, "knot");
        spline->Knots().reserve(static_cast<size_t>(knots));
        for (int32_t i = 0; i < knots; ++i) spline->Knots().push_back(r.ReadBitDouble());
        checkCount(points, 6, "control point");
        spline->ControlPoints().reserve(static_cast<size_t>(points));
        for (int32_t i = 0; i < points; ++i) {
            spline->ControlPoints().push_back(r.Read3BitDouble());
            // Weights are interleaved with the points. The weight list ends up either empty or as
            // long as the point list, and writeSpline derives the weight bit from whether it is
            // empty.
            if (weighted) spline->Weights().push_back(r.ReadBitDouble());
        }
    } else if (scenario == 2) {
        spline->SetFitTolerance(r.ReadBitDouble());
        spline->SetStartTangent(r.Read3BitDouble());
        spline->SetEndTangent(r.Read3BitDouble());
        const int32_t fits = r.ReadBitLong();
        checkCount(fits, 6, "fit point");
        spline->FitPoints().reserve(static_cast<size_t>(fits));
        for (int32_t i = 0; i < fits; ++i) spline->FitPoints().push_back(r.Read3BitDouble());
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMesh()
{
    auto mesh = NewEntity<entities::Mesh>();
    auto tmpl = NewTemplate<io::CadMeshTemplate>(mesh);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    mesh->SetVersion(r.ReadBitShort());
    mesh->SetBlendCrease(r.ReadBit());
    mesh->SetSubdivisionLevel(r.ReadBitLong());
    const int32_t n = r.ReadBitLong();
    checkCount(n, 6, "vertex");
    mesh->Vertices().reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) mesh->Vertices().push_back(r.Read3BitDouble());
    // The size counts the numbers in the face list, not the faces: a face takes one number for its
    // length plus its indices. Two quads give 2 * (4 + 1) = 10, and a quad with a triangle gives 5
    // + 4 = 9.
    const int32_t size = r.ReadBitLong();
    checkCount(size, 2, "face list");
    for (int32_t consumed = 0; consumed < size;) {
        const int32_t m = r.ReadBitLong();
        checkCount(m, 2, "face index");
        std::vector<int32_t> face;
        face.reserve(static_cast<size_t>(m));
        for (int32_t i = 0; i < m; ++i) face.push_back(r.ReadBitLong());
        mesh->Faces().push_back(std::move(face));
        // The extra 1 is the length number itself. Without it the loop would run on past the list
        // and take the edge count for the length of another face.
        consumed += m + 1;
    }
    const int32_t edges = r.ReadBitLong();
    checkCount(edges, 4, "edge");
    mesh->Edges().reserve(static_cast<size_t>(edges));
    for (int32_t i = 0; i < edges; ++i) {
        entities::Mesh::Edge edge;
        edge.Start = r.ReadBitLong();
        edge.End = r.ReadBitLong();
        mesh->Edges().push_back(edge);
    }
    const int32_t creases = r.ReadBitLong();
    // Creases belong to edges by position, so a larger count would index past the edge list. A
    // smaller one is accepted and leaves the later edges without a value from the record.
    if (creases > edges)
        throw CadException(ErrorKind::IndexOutOfRange, "The mesh has more creases than edges.");
    for (int32_t i = 0; i < creases; ++i) mesh->Edges()[static_cast<size_t>(i)].Crease = r.ReadBitDouble();
    // One closing number is read and dropped; writeMesh puts a 0 there.
    r.ReadBitLong();
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMLine()
{
    auto mline = NewEntity<entities::MLine>();
    auto tmpl = NewTemplate<io::CadMLineTemplate>(mline);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    mline->SetScaleFactor(r.ReadBitDouble());
    mline->SetJustification(static_cast<entities::MLineJustification>(r.ReadByte()));
    mline->SetStartPoint(r.Read3BitDouble());
    mline->SetNormal(r.Read3BitDouble());
    // Only the exact value 3 counts as closed; 1, or anything else, adds HasVertices instead.
    // writeMLine stores 3 or 1 to match.
    mline->SetFlags(With(mline->Flags(), r.ReadBitShort() == 3 ? entities::MLineFlags::Closed
                                                                 : entities::MLineFlags::HasVertices));
    const int32_t lines = r.ReadByte();
    const int32_t count = r.ReadBitShort();
    // Each line adds at least two BitShort counts of 2 bits to a vertex, hence lines * 4. With two
    // lines the check gets 6 + 8 = 14.
    checkCount(count, 6 + lines * 4, "vertex");
    auto &vertices = mline->Vertices();
    vertices.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        entities::MLine::Vertex vertex;
        vertex.SetPosition(r.Read3BitDouble());
        vertex.SetDirection(r.Read3BitDouble());
        vertex.SetMiter(r.Read3BitDouble());
        // No vertex stores its own number of segments; the count from the head of the record
        // applies to them all.
        for (int32_t j = 0; j < lines; ++j) {
            entities::MLine::Vertex::Segment segment;
            const int16_t p = r.ReadBitShort();
            checkCount(p, 2, "parameter");
            for (int16_t k = 0; k < p; ++k) segment.Parameters().push_back(r.ReadBitDouble());
            const int16_t a = r.ReadBitShort();
            checkCount(a, 2, "area fill parameter");
            for (int16_t k = 0; k < a; ++k) segment.AreaFillParameters().push_back(r.ReadBitDouble());
            vertex.Segments().push_back(std::move(segment));
        }
        vertices.push_back(std::move(vertex));
    }
    // The style stays a handle in the template at this stage. A zero handle leaves the template's
    // field as it was.
    if (const uint64_t h = handleReference()) tmpl->MLineStyleHandle = h;
    return tmpl;
}

// ---- writing ----------------------------------------------------------------------------------

void DwgObjectWriter::writeSpline(entities::Spline &spline)
{
    // From R2013 on this method changes the spline it is given: it adjusts Flags1 to agree with
    // the chosen layout. readSpline goes by those flags and not by the stored scenario, so they
    // must be set before they are written.
    int32_t scenario;
    if (R2013Plus) {
        if (spline.GetKnotParametrization() == KnotParametrization::Custom || spline.FitPoints().empty()) {
            scenario = 1;
            spline.SetFlags1(Without(spline.Flags1(), SplineFlags1::UseKnotParameter));
        } else {
            scenario = 2;
            spline.SetFlags1(With(With(spline.Flags1(), SplineFlags1::MethodFitPoints), SplineFlags1::UseKnotParameter));
        }
        _writer->WriteBitLong(scenario);
        _writer->WriteBitLong(static_cast<int32_t>(spline.Flags1()));
        _writer->WriteBitLong(static_cast<int32_t>(spline.GetKnotParametrization()));
    } else {
        // The older layout has no field for the parametrization, so only a Chord spline with fit
        // points uses layout 2. Another parametrization is stored by its knots and control points,
        // and the fit points are left out.
        scenario = !spline.FitPoints().empty() && spline.GetKnotParametrization() == KnotParametrization::Chord ? 2 : 1;
        _writer->WriteBitLong(scenario);
    }
    _writer->WriteBitLong(spline.Degree());
    if (scenario == 1) {
        _writer->WriteBit(Has(spline.Flags(), SplineFlags::Rational));
        _writer->WriteBit(Has(spline.Flags(), SplineFlags::Closed));
        _writer->WriteBit(Has(spline.Flags(), SplineFlags::Periodic));
        _writer->WriteBitDouble(spline.KnotTolerance());
        _writer->WriteBitDouble(spline.ControlPointTolerance());
        const auto &weights = spline.Weights();
        const bool weighted = !weights.empty();
        _writer->WriteBitLong(static_cast<int32_t>(spline.Knots().size()));
        _writer->WriteBitLong(static_cast<int32_t>(spline.ControlPoints().size()));
        _writer->WriteBit(weighted);
        for (double knot : spline.Knots()) _writer->WriteBitDouble(knot);
        for (size_t i = 0; i < spline.ControlPoints().size(); ++i) {
            _writer->Write3BitDouble(spline.ControlPoints()[i]);
            // Once the weight bit is set, the reader expects a weight after each point, so a short
            // list is filled up with 1.0. With 4 points and 2 weights, the last two points get
            // 1.0.
            if (weighted) _writer->WriteBitDouble(i < weights.size() ? weights[i] : 1.0);
        }
    } else {
        _writer->WriteBitDouble(spline.FitTolerance());
        _writer->Write3BitDouble(spline.StartTangent());
        _writer->Write3BitDouble(spline.EndTangent());
        _writer->WriteBitLong(static_cast<int32_t>(spline.FitPoints().size()));
        for (const XYZ &p : spline.FitPoints()) _writer->Write3BitDouble(p);
    }
}

void DwgObjectWriter::writeMesh(entities::Mesh &mesh)
{
    _writer->WriteBitShort(mesh.Version());
    _writer->WriteBit(mesh.BlendCrease());
    _writer->WriteBitLong(mesh.SubdivisionLevel());
    _writer->WriteBitLong(static_cast<int32_t>(mesh.Vertices().size()));
    for (const XYZ &p : mesh.Vertices()) _writer->Write3BitDouble(p);
    // The size goes out ahead of the first face, so the faces are walked twice. It includes a
    // length number per face, as readMesh counts it: a single triangle gives 4.
    int32_t size = 0;
    for (const auto &face : mesh.Faces()) size += static_cast<int32_t>(face.size()) + 1;
    _writer->WriteBitLong(size);
    for (const auto &face : mesh.Faces()) {
        _writer->WriteBitLong(static_cast<int32_t>(face.size()));
        for (int32_t index : face) _writer->WriteBitLong(index);
    }
    const auto &edges = mesh.Edges();
    _writer->WriteBitLong(static_cast<int32_t>(edges.size()));
    for (const auto &edge : edges) {
        _writer->WriteBitLong(edge.Start);
        _writer->WriteBitLong(edge.End);
    }
    // The crease count equals the edge count, and an edge without a crease gets 0.0. Read back,
    // such an edge has a crease of 0.0 instead of none.
    _writer->WriteBitLong(static_cast<int32_t>(edges.size()));
    for (const auto &edge : edges) _writer->WriteBitDouble(edge.Crease.value_or(0.0));
    _writer->WriteBitLong(0);
}

void DwgObjectWriter::writeMLine(entities::MLine &mline)
{
    _writer->WriteBitDouble(mline.ScaleFactor());
    _writer->WriteByte(static_cast<uint8_t>(mline.Justification()));
    _writer->Write3BitDouble(mline.StartPoint());
    _writer->Write3BitDouble(mline.Normal());
    _writer->WriteBitShort(Has(mline.Flags(), entities::MLineFlags::Closed) ? 3 : 1);
    const auto &vertices = mline.Vertices();
    // The number is stored in one byte, hence the limit of 255. It comes from the first vertex, so
    // segments beyond it in later vertices are not written; without vertices it is 0.
    const size_t lines = vertices.empty() ? 0 : std::min<size_t>(vertices.front().Segments().size(), 255);
    _writer->WriteByte(static_cast<uint8_t>(lines));
    _writer->WriteBitShort(static_cast<int16_t>(vertices.size()));
    for (const auto &vertex : vertices) {
        _writer->Write3BitDouble(vertex.Position());
        _writer->Write3BitDouble(vertex.Direction());
        _writer->Write3BitDouble(vertex.Miter());
        // Every vertex carries as many segments as the first; one with fewer gets empty ones.
        const auto &segments = vertex.Segments();
        for (size_t j = 0; j < lines; ++j) {
            if (j >= segments.size()) {
                // The two zeros are the lengths of the parameter list and of the area fill list,
                // both of which readMLine reads for each line.
                _writer->WriteBitShort(0);
                _writer->WriteBitShort(0);
                continue;
            }
            const auto &segment = segments[j];
            _writer->WriteBitShort(static_cast<int16_t>(segment.Parameters().size()));
            for (double v : segment.Parameters()) _writer->WriteBitDouble(v);
            _writer->WriteBitShort(static_cast<int16_t>(segment.AreaFillParameters().size()));
            for (double v : segment.AreaFillParameters()) _writer->WriteBitDouble(v);
        }
    }
    handle(DwgReferenceType::HardPointer, mline.Style().get());
}

} // namespace ostrel::dwg
