// The polyline records, read and written: the heavy polylines (2D, 3D, polyface and polygon
// meshes) with their vertex and face records, and the lightweight polyline.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "io/cad_exception.h"

#include <cmath>

namespace ostrel::dwg {

using document::DwgReferenceType;
using entities::PolylineFlags;
using math::XY;
using math::XYZ;

namespace {

// Ors bits into the flags by way of int32_t and casts back. Bits already set stay set, so flags of
// 1 with bits 8 give 9.
PolylineFlags WithFlags(PolylineFlags flags, int32_t bits)
{
    return static_cast<PolylineFlags>(static_cast<int32_t>(flags) | bits);
}

// Turns the kind of a caught CadException into the text that readLWPolyline puts in its
// notification. The switch has no default label, so a compiler that checks enum switches can point
// out a newly added kind. Until such a kind has a case here, it falls through to "CadException".
const char *ErrorKindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::InvalidArgument: return "InvalidArgument";
    case ErrorKind::NullArgument: return "NullArgument";
    case ErrorKind::ArgumentOutOfRange: return "ArgumentOutOfRange";
    case ErrorKind::InvalidOperation: return "InvalidOperation";
    case ErrorKind::NotSupported: return "NotSupported";
    case ErrorKind::NotImplemented: return "NotImplemented";
    case ErrorKind::EndOfStream: return "EndOfStream";
    case ErrorKind::FormatError: return "FormatError";
    case ErrorKind::InvalidCast: return "InvalidCast";
    case ErrorKind::KeyNotFound: return "KeyNotFound";
    case ErrorKind::DuplicateKey: return "DuplicateKey";
    case ErrorKind::IndexOutOfRange: return "IndexOutOfRange";
    case ErrorKind::InvalidData: return "InvalidData";
    }
    return "CadException";
}

} // namespace

// ---- reading ----------------------------------------------------------------------------------

void DwgObjectReader::readPolylineOwnedHandles(io::CadPolyLineTemplate &tmpl)
{
    // Two layouts exist. From R2004 on the record lists each owned object. Before that it names
    // just the first and last vertex, and the two handles go into fields of their own in the
    // template.
    if (R2004Plus) {
        const int32_t n = _mergedReaders->ReadBitLong();
        // The count comes from the file, so it is checked before the loop relies on it.
        checkCount(n, 8, "owned object");
        // A zero handle is read but not kept, so the list can end up shorter than n.
        for (int32_t i = 0; i < n; ++i)
            if (const uint64_t h = handleReference()) tmpl.OwnedObjectsHandlers().Add(h);
    } else {
        tmpl.FirstVertexHandle = handleReference();
        tmpl.LastVertexHandle = handleReference();
    }
    // Both layouts end with the SEQEND handle, so it is read outside the branch.
    tmpl.SeqendHandle = handleReference();
}

// The stream is sequential, so the order of the reads is the format. After the common entity data,
// the fields must match writePolyline2D one for one, and the owned handles come last.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readPolyline2D()
{
    auto polyline = NewEntity<entities::Polyline2D>();
    auto tmpl = NewTemplate<io::CadPolyLineTemplate>(polyline);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    polyline->SetFlags(static_cast<PolylineFlags>(r.ReadBitShort()));
    polyline->SetSmoothSurface(static_cast<entities::SmoothSurfaceType>(r.ReadBitShort()));
    polyline->SetStartWidth(r.ReadBitDouble());
    polyline->SetEndWidth(r.ReadBitDouble());
    polyline->SetThickness(r.ReadBitThickness());
    polyline->SetElevation(r.ReadBitDouble());
    polyline->SetNormal(r.ReadBitExtrusion());
    readPolylineOwnedHandles(*tmpl);
    return tmpl;
}

// This record has no flags field. It holds two bytes, from which the flags and the smoothing are
// rebuilt, and writePolyline3D produces the same two bytes.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readPolyline3D()
{
    auto polyline = NewEntity<entities::Polyline3D>();
    auto tmpl = NewTemplate<io::CadPolyLineTemplate>(polyline);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    const uint8_t spline = r.ReadByte();
    // Bit 8 is added to whatever flags a new Polyline3D starts with, whatever the two bytes say.
    PolylineFlags flags = WithFlags(polyline->Flags(), 8);
    // Bit 1 is tested first, so a byte with both low bits set reads as Quadratic.
    if (spline & 1) polyline->SetSmoothSurface(entities::SmoothSurfaceType::Quadratic);
    else if (spline & 2) polyline->SetSmoothSurface(entities::SmoothSurfaceType::Cubic);
    // Either spline bit adds 4 to the flags. Starting from 8, a spline byte of 2 gives 12, and a
    // second byte of 1 then gives 13.
    if (spline & 3) flags = WithFlags(flags, 4 | 8);
    if (r.ReadByte() & 1) flags = WithFlags(flags, 1 | 8);
    // The flags are gathered in a local and stored once, which replaces the flags the entity held
    // before.
    polyline->SetFlags(flags);
    readPolylineOwnedHandles(*tmpl);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readPolyfaceMesh()
{
    auto mesh = NewEntity<entities::PolyfaceMesh>();
    auto tmpl = NewTemplate<io::CadPolyLineTemplate>(mesh);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // These two shorts are where writePolyfaceMesh puts its vertex and face counts. The values are
    // not used, but they must be read so that the owned handles start at the right place.
    r.ReadBitShort();
    r.ReadBitShort();
    // Vertices and faces arrive as one run of handles. Nothing in this method tells them apart.
    readPolylineOwnedHandles(*tmpl);
    return tmpl;
}

// The counterpart of writePolygonMesh: flags, smoothing, then the M and N pairs, each with M
// first, and the owned handles at the end.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readPolylineMesh()
{
    auto mesh = NewEntity<entities::PolygonMesh>();
    auto tmpl = NewTemplate<io::CadPolyLineTemplate>(mesh);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // The flags are taken as stored, including bit 16, which writePolygonMesh adds to each record.
    mesh->SetFlags(static_cast<PolylineFlags>(r.ReadBitShort()));
    mesh->SetSmoothSurface(static_cast<entities::SmoothSurfaceType>(r.ReadBitShort()));
    mesh->SetMVertexCount(r.ReadBitShort());
    mesh->SetNVertexCount(r.ReadBitShort());
    mesh->SetMSmoothSurfaceDensity(r.ReadBitShort());
    mesh->SetNSmoothSurfaceDensity(r.ReadBitShort());
    readPolylineOwnedHandles(*tmpl);
    return tmpl;
}

// Reads one vertex of a 2D polyline. The number of fields varies with the sign of the first width
// and with the version, so an error in either choice shifts what follows it.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readVertex2D()
{
    auto vertex = NewEntity<entities::Vertex2D>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(vertex);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    vertex->SetFlags(static_cast<entities::VertexFlags>(r.ReadByte()));
    vertex->SetLocation(r.Read3BitDouble());
    const double start = r.ReadBitDouble();
    // A negative first width stands for two equal widths, and no second value follows. A stored
    // -2.5 gives start and end widths of 2.5. Zero does not count as negative, so a first value of
    // 0 is followed by an end width like any positive one.
    if (start < 0) {
        vertex->SetStartWidth(-start);
        vertex->SetEndWidth(-start);
    } else {
        vertex->SetStartWidth(start);
        vertex->SetEndWidth(r.ReadBitDouble());
    }
    vertex->SetBulge(r.ReadBitDouble());
    // The id sits between bulge and tangent and exists only from R2010 on. Reading it for an older
    // version would take bits that belong to the tangent.
    if (R2010Plus) vertex->SetId(r.ReadBitLong());
    vertex->SetCurveTangent(r.ReadBitDouble());
    return tmpl;
}

// The caller creates the vertex and so picks its concrete type, which lets several vertex kinds
// share this one layout of flags and location. writeVertex writes the same two fields.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readVertex3D(std::shared_ptr<entities::Vertex> vertex)
{
    auto tmpl = NewTemplate<io::CadEntityTemplate>(vertex);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    vertex->SetFlags(static_cast<entities::VertexFlags>(r.ReadByte()));
    vertex->SetLocation(r.Read3BitDouble());
    return tmpl;
}

// A face record holds four indices after the common data. Unlike the vertex records it stores
// neither flags nor a location.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readPfaceVertex()
{
    auto face = NewEntity<entities::VertexFaceRecord>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(face);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    face->SetIndex1(r.ReadBitShort());
    face->SetIndex2(r.ReadBitShort());
    face->SetIndex3(r.ReadBitShort());
    face->SetIndex4(r.ReadBitShort());
    return tmpl;
}

// The leading word says which optional fields and lists are present. If a CadException is thrown
// after the common data, it is reported and the polyline is still returned with what was read up
// to then.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readLWPolyline()
{
    auto polyline = NewEntity<entities::LwPolyline>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(polyline);
    readCommonEntityData(*tmpl);
    // The common entity data is read before the try block, so a failure there goes on to the
    // caller. Exceptions of other types than CadException also pass through.
    try {
        IDwgStreamReader &r = *_mergedReaders;
        const int16_t word = r.ReadBitShort();
        int32_t flags = 0;
        // Only these two bits describe the polyline itself. The others tested below tell which
        // fields are present, so the word is translated and not cast. A word of 0x210 means
        // closed, with a list of bulges.
        if (word & 0x100) flags |= static_cast<int32_t>(entities::LwPolylineFlags::Plinegen);
        if (word & 0x200) flags |= static_cast<int32_t>(entities::LwPolylineFlags::Closed);
        polyline->SetFlags(static_cast<entities::LwPolylineFlags>(flags));
        // The fields are stored in the order 4, 8, 2, 1 and not by rising bit value.
        // writeLwPolyline uses the same order. A field whose bit is clear keeps the entity's own
        // default.
        if (word & 0x004) polyline->SetConstantWidth(r.ReadBitDouble());
        if (word & 0x008) polyline->SetElevation(r.ReadBitDouble());
        if (word & 0x002) polyline->SetThickness(r.ReadBitDouble());
        if (word & 0x001) polyline->SetNormal(r.Read3BitDouble());
        const int32_t n = r.ReadBitLong();
        // All counts stand together before the first point. A list whose bit is clear has no count
        // in the record and gets 0 here, so its loop does not run.
        const int32_t nb = (word & 0x010) ? r.ReadBitLong() : 0;
        const int32_t ni = (word & 0x400) ? r.ReadBitLong() : 0;
        const int32_t nw = (word & 0x020) ? r.ReadBitLong() : 0;
        // The second argument follows the point encoding: 128 is the size in bits of two raw
        // doubles, while later versions can store a point in far less. The check comes before
        // reserve, so that a damaged count does not decide the allocation.
        checkCount(n, R13_14Only ? 128 : 4, "point");
        auto &vertices = polyline->Vertices();
        vertices.reserve(static_cast<size_t>(n));
        XY previous;
        for (int32_t i = 0; i < n; ++i) {
            // From R2000 on only the first point is stored in full. Each later one is coded
            // against the point before it, so the points can be decoded only in sequence and
            // previous must be updated on each pass.
            const XY p = (R13_14Only || i == 0) ? r.Read2RawDouble() : r.Read2BitDoubleWithDefault(previous);
            vertices.emplace_back(p);
            previous = p;
        }
        // Ties a value to its point by position. With 3 points and 5 bulges, the first three are
        // set and index 3 throws, which ends in the catch below. Lists shorter than n leave the
        // remaining vertices at their defaults.
        auto vertexAt = [&](int32_t i) -> entities::LwPolyline::Vertex & {
            if (i >= n)
                throw CadException(ErrorKind::IndexOutOfRange, "The polyline has more values than points.");
            return vertices[static_cast<size_t>(i)];
        };
        checkCount(nb, 2, "bulge");
        for (int32_t i = 0; i < nb; ++i) vertexAt(i).SetBulge(r.ReadBitDouble());
        checkCount(ni, 2, "vertex id");
        for (int32_t i = 0; i < ni; ++i) vertexAt(i).SetId(r.ReadBitLong());
        checkCount(nw, 4, "width");
        // Widths come as start and end pairs, one pair per vertex, so nw counts pairs and not
        // single values.
        for (int32_t i = 0; i < nw; ++i) {
            auto &v = vertexAt(i);
            v.SetStartWidth(r.ReadBitDouble());
            v.SetEndWidth(r.ReadBitDouble());
        }
    } catch (const CadException &e) {
        // The message carries only the kind. The exception itself goes along as
        // std::current_exception, which is valid here because the handler is still running.
        _builder.Notify(std::string("Exception while reading LwPolyline: ") + ErrorKindName(e.Kind()),
                        io::NotificationType::Error, std::current_exception());
    }
    return tmpl;
}

// ---- writing ----------------------------------------------------------------------------------

namespace {

// The owned records of a polyline: R2004 and later a count and one handle each, before R2004
// the first and the last, then the SEQEND.
template <class Handle>
void WriteOwned(IDwgStreamWriter &writer, bool r2004Plus, const std::vector<const document::CadObject *> &owned,
                DwgReferenceType ownedType, DwgReferenceType seqendType, const document::CadObject *seqend,
                Handle handle)
{
    // The writing side of readPolylineOwnedHandles. The count goes straight to the writer, while
    // each reference goes through the callable, with which the calling methods forward to their
    // own handle function.
    if (r2004Plus) {
        writer.WriteBitLong(static_cast<int32_t>(owned.size()));
        for (const auto *o : owned) handle(ownedType, o);
    } else {
        // The two ends are soft pointers here, whatever ownedType says. An empty list passes
        // nullptr twice, so both slots are still handed on, and a single element is passed as both
        // first and last.
        handle(DwgReferenceType::SoftPointer, owned.empty() ? nullptr : owned.front());
        handle(DwgReferenceType::SoftPointer, owned.empty() ? nullptr : owned.back());
    }
    handle(seqendType, seqend);
}

// Collects plain pointers in the order of the vertex list. They own nothing, so the result must
// not outlive the polyline's elements.
template <class T>
std::vector<const document::CadObject *> OwnedOf(const entities::Polyline<T> &polyline)
{
    std::vector<const document::CadObject *> owned;
    for (const auto &v : polyline.Vertices().Elements()) owned.push_back(v.get());
    return owned;
}

} // namespace

// The fields must stay in the order readPolyline2D takes them. The flags are narrowed to 16 bits
// on the way.
void DwgObjectWriter::writePolyline2D(entities::Polyline2D &polyline)
{
    _writer->WriteBitShort(static_cast<int16_t>(polyline.Flags()));
    _writer->WriteBitShort(static_cast<int16_t>(polyline.SmoothSurface()));
    _writer->WriteBitDouble(polyline.StartWidth());
    _writer->WriteBitDouble(polyline.EndWidth());
    _writer->WriteBitThickness(polyline.Thickness());
    _writer->WriteBitDouble(polyline.Elevation());
    _writer->WriteBitExtrusion(polyline.Normal());
    WriteOwned(*_writer, R2004Plus, OwnedOf(polyline), DwgReferenceType::HardOwnership,
               DwgReferenceType::HardOwnership, polyline.Vertices().Seqend().get(),
               [&](DwgReferenceType t, const document::CadObject *o) { handle(t, o); });
}

void DwgObjectWriter::writePolyline3D(entities::Polyline3D &polyline)
{
    uint8_t spline = 0;
    // Any smoothing other than Quadratic or Cubic is written as 0, which reads back as no spline.
    if (polyline.SmoothSurface() == entities::SmoothSurfaceType::Quadratic) spline = 1;
    else if (polyline.SmoothSurface() == entities::SmoothSurfaceType::Cubic) spline = 2;
    _writer->WriteByte(spline);
    // Only bit 1 of the flags is stored. readPolyline3D adds 8 by itself and derives 4 from the
    // spline byte, so a cubic polyline with flags 13 becomes the bytes 2 and 1 and returns as 13.
    _writer->WriteByte(static_cast<uint8_t>(static_cast<int32_t>(polyline.Flags()) & 1));
    WriteOwned(*_writer, R2004Plus, OwnedOf(polyline), DwgReferenceType::HardOwnership,
               DwgReferenceType::HardOwnership, polyline.Vertices().Seqend().get(),
               [&](DwgReferenceType t, const document::CadObject *o) { handle(t, o); });
}

void DwgObjectWriter::writePolyfaceMesh(entities::PolyfaceMesh &mesh)
{
    std::vector<const document::CadObject *> owned = OwnedOf(mesh);
    // The vertex count must be written before the faces are appended to the same vector. With 8
    // vertices and 6 faces the shorts are 8 and 6, and from R2004 on 14 handles follow.
    _writer->WriteBitShort(static_cast<int16_t>(owned.size()));
    _writer->WriteBitShort(static_cast<int16_t>(mesh.Faces().Count()));
    for (const auto &f : mesh.Faces().Elements()) owned.push_back(f.get());
    // Unlike the other polylines, this record refers to its owned objects and its SEQEND by soft
    // pointers.
    WriteOwned(*_writer, R2004Plus, owned, DwgReferenceType::SoftPointer, DwgReferenceType::SoftPointer,
               mesh.Vertices().Seqend().get(),
               [&](DwgReferenceType t, const document::CadObject *o) { handle(t, o); });
}

void DwgObjectWriter::writePolygonMesh(entities::PolygonMesh &mesh)
{
    // Bit 16 is set in the record even if the entity's flags lack it. The entity itself is not
    // changed.
    _writer->WriteBitShort(static_cast<int16_t>(static_cast<int32_t>(mesh.Flags()) | 16));
    _writer->WriteBitShort(static_cast<int16_t>(mesh.SmoothSurface()));
    _writer->WriteBitShort(mesh.MVertexCount());
    _writer->WriteBitShort(mesh.NVertexCount());
    _writer->WriteBitShort(mesh.MSmoothSurfaceDensity());
    _writer->WriteBitShort(mesh.NSmoothSurfaceDensity());
    WriteOwned(*_writer, R2004Plus, OwnedOf(mesh), DwgReferenceType::HardOwnership,
               DwgReferenceType::HardOwnership, mesh.Vertices().Seqend().get(),
               [&](DwgReferenceType t, const document::CadObject *o) { handle(t, o); });
}

void DwgObjectWriter::writeVertex2D(entities::Vertex2D &vertex)
{
    // The record has one byte for the flags, so only the low eight bits are kept.
    _writer->WriteByte(static_cast<uint8_t>(static_cast<int32_t>(vertex.Flags()) & 0xFF));
    const XYZ p = vertex.Location();
    // The Z of a 2D vertex is written as 0. The height of the whole polyline is in the elevation
    // field of writePolyline2D.
    _writer->Write3BitDouble(XYZ(p.X, p.Y, 0.0));
    // A negative first value stands for two equal widths, so a negative start width is written
    // as the width it reads back as: its absolute value.
    const double start = std::fabs(vertex.StartWidth());
    const double end = vertex.EndWidth();
    // The end is compared with the signed start width. Widths 2 and 2 are written as the single
    // value -2. Widths -2 and 2 differ, so 2 and 2 are written. Zero widths need both values,
    // because readVertex2D would not see a negated zero as negative and would go on to read an end
    // width.
    if (start != 0.0 && end == vertex.StartWidth()) {
        _writer->WriteBitDouble(-start);
    } else {
        _writer->WriteBitDouble(start);
        _writer->WriteBitDouble(end);
    }
    _writer->WriteBitDouble(vertex.Bulge());
    // Must use the same version test as readVertex2D, or the tangent is read from the wrong place.
    if (R2010Plus) _writer->WriteBitLong(vertex.Id());
    _writer->WriteBitDouble(vertex.CurveTangent());
}

// The counterpart of readVertex3D. Here the location keeps its Z, unlike in writeVertex2D.
void DwgObjectWriter::writeVertex(entities::Vertex &vertex)
{
    _writer->WriteByte(static_cast<uint8_t>(static_cast<int32_t>(vertex.Flags()) & 0xFF));
    _writer->Write3BitDouble(vertex.Location());
}

void DwgObjectWriter::writeFaceRecord(entities::VertexFaceRecord &face)
{
    _writer->WriteBitShort(face.Index1());
    _writer->WriteBitShort(face.Index2());
    _writer->WriteBitShort(face.Index3());
    _writer->WriteBitShort(face.Index4());
}

// The word comes first in the record, so everything optional is examined before the first write.
// The same bits then decide what is written, which keeps word and contents in step.
void DwgObjectWriter::writeLwPolyline(entities::LwPolyline &polyline)
{
    const auto &vertices = polyline.Vertices();
    const auto flags = static_cast<int32_t>(polyline.Flags());
    int16_t word = 0;
    if (flags & static_cast<int32_t>(entities::LwPolylineFlags::Plinegen)) word |= 0x100;
    if (flags & static_cast<int32_t>(entities::LwPolylineFlags::Closed)) word |= 0x200;
    // NaN counts as a value other than 0.
    auto set = [](double v) { return !(v == 0.0); };
    if (set(polyline.ConstantWidth())) word |= 0x004;
    if (set(polyline.Elevation())) word |= 0x008;
    if (set(polyline.Thickness())) word |= 0x002;
    // A normal along the Z axis is left out. On reading, the entity then keeps the normal it was
    // created with.
    if (!(polyline.Normal() == XYZ::AxisZ)) word |= 0x001;
    bool bulges = false, widths = false;
    // One vertex with a bulge or a width is enough to bring in the whole list. Four points with a
    // single bulge of 0.5 are stored with four bulges, three of them 0.
    for (const auto &v : vertices) {
        bulges = bulges || set(v.Bulge());
        widths = widths || set(v.StartWidth()) || set(v.EndWidth());
    }
    if (bulges) word |= 0x010;
    if (widths) word |= 0x020;
    _writer->WriteBitShort(word);
    if (word & 0x004) _writer->WriteBitDouble(polyline.ConstantWidth());
    if (word & 0x008) _writer->WriteBitDouble(polyline.Elevation());
    if (word & 0x002) _writer->WriteBitDouble(polyline.Thickness());
    if (word & 0x001) _writer->Write3BitDouble(polyline.Normal());
    const auto n = static_cast<int32_t>(vertices.size());
    // Each list that is present covers all vertices, so the counts are all n. They stand together
    // before the points, in the order readLWPolyline expects.
    _writer->WriteBitLong(n);
    if (bulges) _writer->WriteBitLong(n);
    if (widths) _writer->WriteBitLong(n);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const XY p = vertices[i].Location();
        // The default must be the preceding vertex, the same value the reader holds in previous.
        // The first point has no predecessor and is written raw.
        if (R13_14Only || i == 0) _writer->Write2RawDouble(p);
        else _writer->Write2BitDoubleWithDefault(p, vertices[i - 1].Location());
    }
    if (bulges)
        for (const auto &v : vertices) _writer->WriteBitDouble(v.Bulge());
    // Bulges come before widths, and the two widths of a vertex stay side by side.
    if (widths) {
        for (const auto &v : vertices) {
            _writer->WriteBitDouble(v.StartWidth());
            _writer->WriteBitDouble(v.EndWidth());
        }
    }
}

} // namespace ostrel::dwg
