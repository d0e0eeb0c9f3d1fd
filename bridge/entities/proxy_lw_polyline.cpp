/*
 * Converts a lightweight polyline to and from its bit-coded form: a flag word, the optional single
 * values, the point count, the optional array counts, then the arrays. Nothing in the stream marks
 * a field, so ReadProxyLwPolyline and WriteProxyLwPolyline must handle the same fields in the same
 * order and change together. The version picks the bit reader or writer and also how points after
 * the first are coded.
 */
#include "entities/proxy_lw_polyline.h"

#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"
#include "entities/proxy_geometry.h"

namespace ostrel::entities {

using document::ACadVersion;

std::shared_ptr<IProxyGeometry> ProxyLwPolyine::Clone() const
{
    auto copy = std::make_shared<ProxyLwPolyine>(*this);
    // Gives the copy its own polyline, so that edits made through one record do not reach the
    // other. A record without an Entity is copied as it is.
    if (Entity)
        copy->Entity = std::dynamic_pointer_cast<LwPolyline>(Entity->Clone());
    return copy;
}

namespace {

// These bits belong to the record and are translated to and from LwPolylineFlags one by one, never
// cast. For example 0x204 is a closed polyline with a constant width.
constexpr int kConstantWidth = 4, kElevation = 8, kThickness = 2, kNormal = 1, kBulges = 0x10,
              kIds = 0x400, kWidths = 0x20, kPlinegen = 0x100, kClosed = 0x200;

bool RawLocations(ACadVersion v) { return v == ACadVersion::AC1012 || v == ACadVersion::AC1014; }

// Guards the array loops against counts larger than the point list: with 3 points and a bulge
// count of 5, the call for index 3 throws.
LwPolyline::Vertex &VertexAt(LwPolyline &p, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= p.Vertices().size())
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Index was out of range. Must be non-negative and less than the size of the collection.",
                           "index");
    return p.Vertices()[static_cast<size_t>(index)];
}

} // namespace

std::shared_ptr<LwPolyline> ReadProxyLwPolyline(ACadVersion version, const uint8_t *data, size_t size, size_t &used)
{
    auto stream = std::make_shared<io::MemoryStream>(data, size);
    auto r = dwg::DwgStreamReaderBase::GetStreamHandler(version, stream);
    auto p = std::make_shared<LwPolyline>();
    // The cast through uint16_t keeps a set top bit from turning the flags into a negative int.
    const int flags = static_cast<uint16_t>(r->ReadBitShort());
    int32_t bits = 0;
    if (flags & kPlinegen)
        bits |= static_cast<int32_t>(LwPolylineFlags::Plinegen);
    if (flags & kClosed)
        bits |= static_cast<int32_t>(LwPolylineFlags::Closed);
    p->SetFlags(static_cast<LwPolylineFlags>(bits));
    if (flags & kConstantWidth)
        p->SetConstantWidth(r->ReadBitDouble());
    if (flags & kElevation)
        p->SetElevation(r->ReadBitDouble());
    if (flags & kThickness)
        p->SetThickness(r->ReadBitDouble());
    if (flags & kNormal)
        p->SetNormal(r->Read3BitDouble());
    // All counts stand together ahead of the first array, so they are read before any point. A
    // count of zero or less just skips its loop.
    const int32_t points = r->ReadBitLong();
    const int32_t bulges = (flags & kBulges) ? r->ReadBitLong() : 0;
    const int32_t ids = (flags & kIds) ? r->ReadBitLong() : 0;
    const int32_t widths = (flags & kWidths) ? r->ReadBitLong() : 0;
    for (int32_t i = 0; i < points; ++i) {
        // Later points are coded against the one before, so they must be decoded in order. The
        // first has no predecessor and is raw in every version.
        const math::XY location = RawLocations(version) || i == 0
                                      ? r->Read2RawDouble()
                                      : r->Read2BitDoubleWithDefault(p->Vertices().back().Location());
        p->Vertices().emplace_back(location);
    }
    for (int32_t i = 0; i < bulges; ++i) {
        const double bulge = r->ReadBitDouble();
        VertexAt(*p, i).SetBulge(bulge);
    }
    for (int32_t i = 0; i < ids; ++i) {
        const int32_t id = r->ReadBitLong();
        VertexAt(*p, i).SetId(id);
    }
    for (int32_t i = 0; i < widths; ++i) {
        const double start = r->ReadBitDouble();
        const double end = r->ReadBitDouble();
        LwPolyline::Vertex &v = VertexAt(*p, i);
        v.SetStartWidth(start);
        v.SetEndWidth(end);
    }
    used = static_cast<size_t>(stream->Position());
    return p;
}

std::vector<uint8_t> WriteProxyLwPolyline(ACadVersion version, std::shared_ptr<const io::Encoding> encoding,
                                          const LwPolyline &p)
{
    auto stream = std::make_shared<io::MemoryStream>();
    auto w = dwg::DwgStreamWriterBase::GetStreamWriter(version, stream, std::move(encoding));
    int flags = 0;
    const int32_t own = static_cast<int32_t>(p.Flags());
    if (own & static_cast<int32_t>(LwPolylineFlags::Plinegen))
        flags |= kPlinegen;
    if (own & static_cast<int32_t>(LwPolylineFlags::Closed))
        flags |= kClosed;
    if (p.ConstantWidth() != 0)
        flags |= kConstantWidth;
    if (p.Elevation() != 0)
        flags |= kElevation;
    if (p.Thickness() != 0)
        flags |= kThickness;
    if (p.Normal() != math::XYZ::AxisZ)
        flags |= kNormal;
    // One vertex with a non-zero value turns the array on for all of them: bulges 0, 0.5, 0 are
    // written as count 3 and three values.
    for (const auto &v : p.Vertices()) {
        if (v.Bulge() != 0)
            flags |= kBulges;
        if (v.Id() != 0)
            flags |= kIds;
        if (v.StartWidth() != 0 || v.EndWidth() != 0)
            flags |= kWidths;
    }
    w->WriteBitShort(static_cast<int16_t>(flags));
    if (flags & kConstantWidth)
        w->WriteBitDouble(p.ConstantWidth());
    if (flags & kElevation)
        w->WriteBitDouble(p.Elevation());
    if (flags & kThickness)
        w->WriteBitDouble(p.Thickness());
    if (flags & kNormal)
        w->Write3BitDouble(p.Normal());
    const int32_t n = static_cast<int32_t>(p.Vertices().size());
    w->WriteBitLong(n);
    // This is the order in which the reader takes the counts, not the numeric order of the bits.
    for (int flag : {kBulges, kIds, kWidths})
        if (flags & flag)
            w->WriteBitLong(n);
    for (size_t i = 0; i < p.Vertices().size(); ++i) {
        const math::XY location = p.Vertices()[i].Location();
        // Must stay the same test as in the reader, or the two disagree on the coding of each
        // point.
        if (RawLocations(version) || i == 0)
            w->Write2RawDouble(location);
        else
            w->Write2BitDoubleWithDefault(location, p.Vertices()[i - 1].Location());
    }
    if (flags & kBulges)
        for (const auto &v : p.Vertices())
            w->WriteBitDouble(v.Bulge());
    if (flags & kIds)
        for (const auto &v : p.Vertices())
            w->WriteBitLong(v.Id());
    if (flags & kWidths)
        for (const auto &v : p.Vertices()) {
            w->WriteBitDouble(v.StartWidth());
            w->WriteBitDouble(v.EndWidth());
        }
    // Has to follow the last field, since it fills up the final byte before the bytes are taken.
    w->WriteSpearShift();
    return stream->ToArray();
}

} // namespace ostrel::entities
