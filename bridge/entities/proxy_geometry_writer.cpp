/*
 * Encodes a list of proxy graphics records as one block of little-endian bytes, the counterpart of
 * ProxyGeometryReader. WriteGeometries sends each record through writeGeometry, which puts the
 * type code into a fresh RecordWriter and lets WriteData add the fields for the record's class.
 * The finished records are collected first, because the block begins with its total size and
 * record count, and both depend on which records could be written. The order of writes in
 * WriteData and its helpers is the layout itself, so a change to it has to be made in the reader
 * as well.
 */
#include "entities/proxy_geometry_writer.h"

#include "entities/proxy_lw_polyline.h"
#include "io/strings.h"

#include <cstring>

namespace ostrel::entities {

using math::XY;
using math::XYZ;

namespace {

// The little-endian byte buffer of one record.
class RecordWriter {
public:
    // Keeps only a reference, so the encoding must live as long as this object.
    explicit RecordWriter(const io::Encoding &encoding) : encoding_(encoding) {}

    // Gives direct access to the buffer, for appending ready-made bytes and for moving the result
    // out.
    std::vector<uint8_t> &Bytes() { return bytes_; }

    void Byte(uint8_t v) { bytes_.push_back(v); }
    // Shifts the value instead of copying its memory, so the lowest byte comes first on any
    // platform: 0x01020304 is written as 04 03 02 01.
    void UInt(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Int(int32_t v) { UInt(static_cast<uint32_t>(v)); }
    // Writes exactly 1 for true, the one value that BlockReader::Flag accepts as true.
    void Flag(bool v) { Int(v ? 1 : 0); }
    void Double(double d)
    {
        uint64_t v;
        // Takes the bit pattern of the double unchanged, so the value survives a round trip
        // exactly.
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Point(const XYZ &p)
    {
        Double(p.X);
        Double(p.Y);
        Double(p.Z);
    }
    void Point2(const XY &p)
    {
        Double(p.X);
        Double(p.Y);
    }
    // A count, then the points.
    void Points(const std::vector<XYZ> &points)
    {
        Int(static_cast<int32_t>(points.size()));
        for (const XYZ &p : points)
            Point(p);
    }
    void Matrix(const math::Matrix4 &m)
    {
        // The elements go out row by row, in the same sequence in which BlockReader::Matrix takes
        // them.
        for (double f : {m.M00, m.M01, m.M02, m.M03, m.M10, m.M11, m.M12, m.M13, m.M20, m.M21,
                         m.M22, m.M23, m.M30, m.M31, m.M32, m.M33})
            Double(f);
    }
    // The text's bytes, a zero byte, then zeros up to a multiple of 4.
    void PaddedString(const std::string &text)
    {
        const std::vector<uint8_t> b = encoding_.GetBytes(text);
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        // k includes the terminator. A text of two bytes has k = 3 and gets one zero of padding,
        // three bytes need none, and an empty text becomes four zero bytes.
        const size_t k = b.size() + 1;
        bytes_.push_back(0);
        if (k % 4)
            bytes_.insert(bytes_.end(), 4 - k % 4, 0);
    }
    // The UTF-16 units, a zero unit, and one more zero unit when the unit count is even.
    void PaddedUnicodeString(const std::string &text)
    {
        const std::u16string units = io::Utf8ToUtf16(text);
        for (char16_t c : units) {
            bytes_.push_back(static_cast<uint8_t>(c));
            bytes_.push_back(static_cast<uint8_t>(c >> 8));
        }
        // The count here is in bytes: 2 for the terminator, or 4 when a padding unit is needed.
        // Two units give 4 + 4 = 8 bytes and three give 6 + 2 = 8, so the text always ends on a
        // multiple of 4.
        const int zeros = units.size() % 2 == 0 ? 4 : 2;
        bytes_.insert(bytes_.end(), static_cast<size_t>(zeros), 0);
    }
    // Exactly n values: the list's entries, then zeros; a longer list is cut at n.
    template <class T, class F> void Values(const std::vector<T> &list, int64_t n, F put)
    {
        // The block holds no length for these lists, and the reader takes exactly n values, so a
        // shorter list has to be filled up. Three colors for n = 4 are written as the three colors
        // and a 0.
        for (int64_t i = 0; i < n; ++i)
            put(i < static_cast<int64_t>(list.size()) ? list[static_cast<size_t>(i)] : T{});
    }
    void IntValues(const std::vector<int32_t> &list, int64_t n)
    {
        Values(list, n, [&](int32_t v) { Int(v); });
    }
    void HandleValues(const std::vector<uint64_t> &list, int64_t n)
    {
        // Only the low 32 bits of a handle fit the record. The reader sign-extends them, so a
        // handle with all bits set comes back unchanged.
        Values(list, n, [&](uint64_t v) { Int(static_cast<int32_t>(static_cast<uint32_t>(v))); });
    }
    void PointValues(const std::vector<XYZ> &list, int64_t n)
    {
        Values(list, n, [&](const XYZ &p) { Point(p); });
    }

private:
    const io::Encoding &encoding_;
    std::vector<uint8_t> bytes_;
};

// Writes the flags word and the lists for edges or faces. Line types and normals come as separate
// pointers because each belongs to only one of the two kinds; the caller passes null for the one
// that does not apply.
void WriteTraits(RecordWriter &w, const PrimitiveTraits *traits, const std::vector<uint64_t> *lineTypes,
                 const std::vector<XYZ> *normals, int64_t n)
{
    if (!traits) {
        w.Int(0);
        return;
    }
    // A bit is set only for a list with entries, so the flags always agree with what follows.
    // Traits whose lists are all empty give a flags word of 0, which reads back as no traits at
    // all.
    int32_t flags = 0;
    if (!traits->Colors.empty())
        flags |= 1;
    if (!traits->LayerHandles.empty())
        flags |= 2;
    if (lineTypes && !lineTypes->empty())
        flags |= 4;
    if (!traits->MakerIds.empty())
        flags |= 0x20;
    if (normals && !normals->empty())
        flags |= 0x80;
    if (!traits->VisibilityIndicators.empty())
        flags |= 0x40;
    w.Int(flags);
    if (flags & 1)
        w.IntValues(traits->Colors, n);
    if (flags & 2)
        w.HandleValues(traits->LayerHandles, n);
    if (flags & 4)
        w.HandleValues(*lineTypes, n);
    if (flags & 0x20)
        w.IntValues(traits->MakerIds, n);
    // Normals go before the visibility values, in the order in which ReadTraits takes them,
    // although the bits were collected in another order.
    if (flags & 0x80)
        w.PointValues(*normals, n);
    if (flags & 0x40)
        w.IntValues(traits->VisibilityIndicators, n);
}

// Writes the three groups in the fixed order edges, faces, vertices. A missing group still needs
// its zero word, or the reader would take the next group's flags for it.
void WriteAllTraits(RecordWriter &w, const ProxyMeshBase &mesh, int64_t edges, int64_t faces, int64_t vertices)
{
    if (mesh.EdgeTraits)
        WriteTraits(w, &*mesh.EdgeTraits, &mesh.EdgeTraits->LineTypeHandles, nullptr, edges);
    else
        w.Int(0);
    if (mesh.FaceTraits)
        WriteTraits(w, &*mesh.FaceTraits, nullptr, &mesh.FaceTraits->Normals, faces);
    else
        w.Int(0);
    if (!mesh.VertexTraits) {
        w.Int(0);
        return;
    }
    const VertexTraits &t = *mesh.VertexTraits;
    const bool normals = t.Normals && !t.Normals->empty();
    // The orientation bit is always set when vertex traits exist, so this word is never 0 and the
    // reader creates the group again even without normals.
    w.Int(0x400 | (normals ? 0x80 : 0));
    if (normals)
        w.PointValues(*t.Normals, vertices);
    w.Int(t.Orientation);
}

// Shared by the four text records, as ReadTextHead is on the reading side.
template <class T> void WriteTextHead(RecordWriter &w, const T &t)
{
    w.Point(t.StartPoint);
    w.Point(t.Normal);
    w.Point(t.TextDirection);
}

template <class T> void WriteText2Body(RecordWriter &w, const T &t)
{
    w.Int(t.TextLength);
    // Inverted on purpose to match the layout: raw is written as 0 and not raw as 1, the opposite
    // of the flags below.
    w.Int(t.IsRaw ? 0 : 1);
    w.Double(t.Height);
    w.Double(t.WidthFactor);
    w.Double(t.ObliqueAngle);
    w.Double(t.TrackingPercentage);
    w.Flag(t.IsBackwards);
    w.Flag(t.IsUpsideDown);
    w.Flag(t.IsVertical);
    w.Flag(t.IsUnderlined);
    w.Flag(t.IsOverlined);
}

// Writes three color bytes and then the method, which tells the reader how to take them. Methods
// that need no color value leave the three bytes at 0.
void WriteTrueColor(RecordWriter &w, const ProxySubentTrueColor &g)
{
    uint8_t b[3] = {0, 0, 0};
    uint8_t method = static_cast<uint8_t>(g.ColorMethod);
    switch (g.ColorMethod) {
    case ProxyColorMethod::ByColor: {
        // The components keep their order, the first one in the lowest byte, which is where
        // TrueColorOf expects it.
        const auto rgb = g.Color.GetRgb();
        b[0] = rgb[0];
        b[1] = rgb[1];
        b[2] = rgb[2];
        break;
    }
    case ProxyColorMethod::ByACI:
        if (g.Color.IsTrueColor())
            b[0] = 255;
        else if (g.Color.IsByLayer())
            // An index byte cannot hold 256 (it would read back as ByBlock): ByLayer has its
            // own method.
            method = static_cast<uint8_t>(ProxyColorMethod::ByLayer);
        else
            b[0] = static_cast<uint8_t>(g.Color.Index());
        break;
    default: break;
    }
    w.Byte(b[0]);
    w.Byte(b[1]);
    w.Byte(b[2]);
    w.Byte(method);
}

// The data of one record by its class; false for a class without a layout.
bool WriteData(RecordWriter &w, const IProxyGeometry &geometry, document::ACadVersion version,
               const std::shared_ptr<const io::Encoding> &encoding)
{
    const IProxyGeometry *g = &geometry;
    // dynamic_cast also succeeds for classes derived from the one named, so a class must be tested
    // before any of its bases. Moving this test behind the plain polyline could lose the normal.
    // The same rule applies when a new class is added to the chain.
    if (auto *p = dynamic_cast<const ProxyPolylineWithNormal *>(g)) {
        w.Points(p->Points);
        w.Point(p->Normal);
    } else if (auto *p = dynamic_cast<const ProxyPolyline *>(g)) {
        w.Points(p->Points);
    } else if (auto *p = dynamic_cast<const ProxyExtents *>(g)) {
        w.Point(p->Min);
        w.Point(p->Max);
    } else if (auto *p = dynamic_cast<const ProxyCircle *>(g)) {
        w.Point(p->Center);
        w.Double(p->Radius);
        w.Point(p->Normal);
    } else if (auto *p = dynamic_cast<const ProxyCirclePt3 *>(g)) {
        w.Point(p->Point1);
        w.Point(p->Point2);
        w.Point(p->Point3);
    } else if (auto *p = dynamic_cast<const ProxyCircularArc *>(g)) {
        w.Point(p->Center);
        w.Double(p->Radius);
        w.Point(p->Normal);
        w.Point(p->StartVectorDirection);
        w.Double(p->SweepAngle);
        w.Int(p->ArcType);
    } else if (auto *p = dynamic_cast<const ProxyCircularArc3Pt *>(g)) {
        w.Point(p->Point1);
        w.Point(p->Point2);
        w.Point(p->Point3);
        w.Int(p->ArcType);
    } else if (auto *p = dynamic_cast<const ProxyPolygon *>(g)) {
        // The points are optional in the object but their count is not optional in the record:
        // without a list, a count of 0 is written.
        w.Points(p->Points ? *p->Points : std::vector<XYZ>{});
    } else if (auto *p = dynamic_cast<const ProxyMesh *>(g)) {
        // The counts the reader takes: none for a grid without rows or columns.
        const MeshCounts counts = MeshCounts::Of(p->RowCount, p->ColumnCount);
        w.Int(p->RowCount);
        w.Int(p->ColumnCount);
        // Written without a count, since the reader derives it from rows and columns. PointValues
        // fills up or cuts the vertex list to that number, so a list that does not match the grid
        // cannot shift the traits behind it.
        w.PointValues(p->Vertices, counts.Vertices);
        WriteAllTraits(w, *p, counts.Edges, counts.Faces, counts.Vertices);
    } else if (auto *p = dynamic_cast<const ProxyShell *>(g)) {
        w.Points(p->Vertices);
        // The total has to precede the faces, so the list is walked twice: once to count and once
        // to write. A triangle and a quad give m = 4 + 5 = 9 and indices = 7, and the edge lists
        // are sized by that 7.
        int64_t m = 0, indices = 0;
        for (const auto &face : p->Faces) {
            m += static_cast<int64_t>(face.size()) + 1;
            indices += static_cast<int64_t>(face.size());
        }
        w.Int(static_cast<int32_t>(m));
        for (const auto &face : p->Faces) {
            w.Int(static_cast<int32_t>(face.size()));
            for (int32_t i : face)
                w.Int(i);
        }
        WriteAllTraits(w, *p, indices, static_cast<int64_t>(p->Faces.size()),
                       static_cast<int64_t>(p->Vertices.size()));
    } else if (auto *p = dynamic_cast<const ProxyText *>(g)) {
        WriteTextHead(w, *p);
        w.Double(p->Height);
        w.Double(p->WidthFactor);
        w.Double(p->ObliqueAngle);
        w.PaddedString(p->Text);
    } else if (auto *p = dynamic_cast<const ProxyUnicodeText *>(g)) {
        WriteTextHead(w, *p);
        w.Double(p->Height);
        w.Double(p->WidthFactor);
        w.Double(p->ObliqueAngle);
        w.PaddedUnicodeString(p->Text);
    } else if (auto *p = dynamic_cast<const ProxyText2 *>(g)) {
        WriteTextHead(w, *p);
        w.PaddedString(p->Text);
        WriteText2Body(w, *p);
        w.PaddedString(p->FontFilename);
        w.PaddedString(p->BigFontFilename);
    } else if (auto *p = dynamic_cast<const ProxyUnicodeText2 *>(g)) {
        WriteTextHead(w, *p);
        w.PaddedUnicodeString(p->Text);
        WriteText2Body(w, *p);
        // The font fields have no presence flag in the record, so a missing descriptor is written
        // as a default one. It reads back as a descriptor that is set.
        const TrueTypeFontDescriptor font = p->FontDescriptor.value_or(TrueTypeFontDescriptor{});
        w.Flag(font.IsBold);
        w.Flag(font.IsItalic);
        w.Int(font.Charset);
        w.Int(font.PitchAndFamily);
        w.PaddedUnicodeString(font.Typeface);
        w.PaddedUnicodeString(font.FontFilename);
        w.PaddedUnicodeString(p->BigFontFilename);
    } else if (auto *p = dynamic_cast<const ProxyXLine *>(g)) {
        w.Point(p->Point1);
        w.Point(p->Point2);
    } else if (auto *p = dynamic_cast<const ProxyRay *>(g)) {
        w.Point(p->ConstructionLinePoint);
        w.Point(p->Point2);
    } else if (auto *p = dynamic_cast<const ProxySubentColor *>(g)) {
        w.Int(p->ColorIndex);
    } else if (auto *p = dynamic_cast<const ProxySubentLayer *>(g)) {
        w.Int(p->LayerIndex);
    } else if (auto *p = dynamic_cast<const ProxySubentLineType *>(g)) {
        w.UInt(p->LineTypeIndex);
    } else if (auto *p = dynamic_cast<const ProxySubentMarker *>(g)) {
        w.Int(p->MarkerIndex);
    } else if (auto *p = dynamic_cast<const ProxySubentFillon *>(g)) {
        w.Flag(p->IsOn);
    } else if (auto *p = dynamic_cast<const ProxySubentTrueColor *>(g)) {
        WriteTrueColor(w, *p);
    } else if (auto *p = dynamic_cast<const ProxySubentLineWeight *>(g)) {
        // Narrowing to int16_t and widening again carries the sign into all four bytes, so -1 is
        // stored as FF FF FF FF.
        w.Int(static_cast<int16_t>(p->LineWeight));
    } else if (auto *p = dynamic_cast<const ProxySubentLineTypeScale *>(g)) {
        w.Double(p->LineTypeScale);
    } else if (auto *p = dynamic_cast<const ProxySubentThickness *>(g)) {
        w.Double(p->Thickness);
    } else if (auto *p = dynamic_cast<const ProxySubentPlotStyleName *>(g)) {
        w.Int(static_cast<int32_t>(p->Type));
        w.Int(p->PlotStyleIndex);
    } else if (auto *p = dynamic_cast<const ProxyPushClip *>(g)) {
        w.Point(p->Extrusion);
        w.Point(p->ClipBoundaryOrigin);
        const std::vector<XY> none;
        // A missing boundary is written as a count of 0, which the reader turns into an empty
        // list.
        const std::vector<XY> &boundary = p->ClipBoundary ? *p->ClipBoundary : none;
        w.Int(static_cast<int32_t>(boundary.size()));
        for (const XY &q : boundary)
            w.Point2(q);
        w.Matrix(p->ClipBoundaryTransformMatrix);
        w.Matrix(p->InverseBlockTransformMatrix);
        w.Flag(p->FrontClipOn);
        w.Flag(p->BackClipOn);
        w.Double(p->FrontClip);
        w.Double(p->BackClip);
        w.Flag(p->DrawBoundary);
    } else if (auto *p = dynamic_cast<const ProxyPushModelTransform *>(g)) {
        w.Matrix(p->TransformationMatrix);
    } else if (auto *p = dynamic_cast<const ProxyPushModelTransform2 *>(g)) {
        w.Matrix(p->TransformationMatrix);
    } else if (auto *p = dynamic_cast<const ProxyLwPolyine *>(g)) {
        const LwPolyline none;
        // The polyline is encoded on its own first, because its byte count has to stand before it.
        // A record without an entity gets the encoding of a default polyline, so the layout stays
        // complete.
        const std::vector<uint8_t> bits = WriteProxyLwPolyline(version, encoding, p->Entity ? *p->Entity : none);
        // The count covers the encoded polyline only, not the three single bytes that follow.
        w.Int(static_cast<int32_t>(bits.size()));
        w.Bytes().insert(w.Bytes().end(), bits.begin(), bits.end());
        w.Byte(p->Unknown1);
        w.Byte(p->Unknown2);
        w.Byte(p->Unknown3);
    } else if (auto *p = dynamic_cast<const ProxySubEntityMaterial *>(g)) {
        w.Int(static_cast<int32_t>(static_cast<uint32_t>(p->MaterialHandle)));
        // Fills the second value of the record, which the reader takes and drops.
        w.Int(0);
    } else if (auto *p = dynamic_cast<const ProxySubEntityMapper *>(g)) {
        w.Int(p->DummyValue1);
        w.Int(p->DummyValue2);
        w.Int(p->Projection);
        w.Int(p->UTiling);
        w.Int(p->VTiling);
        w.Int(p->AutoTransform);
        // These classes carry no data but must still be matched here; otherwise they would fall to
        // the last branch and be left out of the block.
        w.Int(p->DummyValue3);
    } else if (dynamic_cast<const ProxyPopClip *>(g) || dynamic_cast<const ProxyPopModelTransform *>(g) ||
               dynamic_cast<const ProxyUnknown37 *>(g)) {
        // The type code alone.
    } else {
        return false;
    }
    return true;
}

} // namespace

// Replaces a missing encoding with the default here, once, because writeGeometry dereferences the
// pointer without a check.
ProxyGeometryWriter::ProxyGeometryWriter(document::ACadVersion version, std::shared_ptr<const io::Encoding> encoding)
    : version_(version), encoding_(encoding ? std::move(encoding) : io::Encoding::Default())
{
}

// Encodes one record, from its type code to the end of its data, without the size in front. When
// WriteData finds no layout, the buffer that already holds the type code is dropped and an empty
// optional tells the caller to leave the record out.
std::optional<std::vector<uint8_t>> ProxyGeometryWriter::writeGeometry(const IProxyGeometry &geometry) const
{
    RecordWriter w(*encoding_);
    w.Int(static_cast<int32_t>(geometry.GetGraphicsType()));
    if (!WriteData(w, geometry, version_, encoding_))
        return std::nullopt;
    // Bytes returns a reference, so without the move the whole buffer would be copied.
    return std::move(w.Bytes());
}

std::vector<uint8_t> ProxyGeometryWriter::WriteGeometries(document::ACadVersion version,
                                                          std::shared_ptr<const io::Encoding> encoding,
                                                          const ProxyGeometryList &geometries)
{
    const ProxyGeometryWriter writer(version, std::move(encoding));
    std::vector<std::vector<uint8_t>> kept;
    // Starts at 8 for the two header values, the total itself and the record count.
    size_t total = 8;
    for (const auto &g : geometries) {
        // Null entries and records without a layout are left out without an error, and neither
        // adds to the total or the count.
        if (!g)
            continue;
        if (auto bytes = writer.writeGeometry(*g)) {
            // The extra 4 bytes are the size field in front of each record. A circle encodes to 4
            // + 56 = 60 bytes, so a block with one circle has a total of 8 + 64 = 72.
            total += bytes->size() + 4;
            kept.push_back(std::move(*bytes));
        }
    }
    RecordWriter block(*writer.encoding_);
    block.Bytes().reserve(total);
    block.Int(static_cast<int32_t>(total));
    // The count is that of the records kept, not of the list passed in; the reader would otherwise
    // look for records that are not there.
    block.Int(static_cast<int32_t>(kept.size()));
    for (const auto &bytes : kept) {
        // The size written includes its own 4 bytes, as the reader's subtraction of 8 for size and
        // type code assumes.
        block.Int(static_cast<int32_t>(bytes.size() + 4));
        block.Bytes().insert(block.Bytes().end(), bytes.begin(), bytes.end());
    }
    return std::move(block.Bytes());
}

} // namespace ostrel::entities
