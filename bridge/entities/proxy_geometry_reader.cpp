/*
 * Turns a block of proxy graphics bytes into a list of typed records. ReadGeometries passes over
 * the block size, takes the record count, then reads each record's size and type code and hands
 * the cursor to ReadRecord, which picks the class and fills its fields in layout order. One
 * BlockReader carries the position through all of this, so each read starts where the previous one
 * stopped, and swapping two reads would shift everything after them. The declared record size then
 * moves the cursor over bytes left unread, which is how a type without a case is passed over. A
 * read beyond the block throws, and no partial list is returned.
 */
#include "entities/proxy_geometry_reader.h"

#include "entities/proxy_lw_polyline.h"
#include "io/cad_exception.h"
#include "io/strings.h"

#include <cstring>
#include <limits>

namespace ostrel::entities {

using math::XY;
using math::XYZ;

namespace {

// Skip and need share this, so a truncated block gives the same error whichever read meets its
// end. The noreturn mark tells the compiler that no path continues after the call.
[[noreturn]] void ThrowEndOfStream()
{
    throw CadException(ErrorKind::EndOfStream, "Unable to read beyond the end of the stream.");
}

// A forward cursor over the block's bytes, little-endian whatever the platform.
class BlockReader {
public:
    // Nothing is copied here: the bytes and the encoding must outlive the reader.
    BlockReader(const uint8_t *data, size_t size, const io::Encoding &encoding)
        : data_(data), size_(size), encoding_(encoding) {}

    size_t Position() const { return pos_; }
    const uint8_t *Data() const { return data_; }
    size_t Size() const { return size_; }
    void Seek(size_t position) { pos_ = position; }

    // Moves over n bytes that need no decoding. The comparison is signed, so a large n taken from
    // a record size fails here instead of wrapping the position. Asking for exactly the bytes that
    // are left is allowed and leaves the cursor at the end.
    void Skip(int64_t n)
    {
        if (n > static_cast<int64_t>(size_ - pos_)) {
            pos_ = size_;
            ThrowEndOfStream();
        }
        pos_ += static_cast<size_t>(n);
    }
    uint8_t Byte()
    {
        need(1);
        return data_[pos_++];
    }
    uint32_t UInt()
    {
        need(4);
        const uint8_t *b = data_ + pos_;
        pos_ += 4;
        // Each byte is widened to uint32_t before its shift, because a byte of 128 or more shifted
        // by 24 would not fit a signed int. The bytes 04 03 02 01 give 0x01020304.
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    int32_t Int() { return static_cast<int32_t>(UInt()); }
    // Only the value 1 counts as true; 0 and any other number read as false.
    bool Flag() { return Int() == 1; }
    double Double()
    {
        need(8);
        uint64_t v = 0;
        // Goes from the highest byte down, so the first one taken ends up at the top of v. For 1.0
        // the stored bytes are six zeros, F0, 3F, and v becomes 0x3FF0000000000000.
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | data_[pos_ + static_cast<size_t>(i)];
        pos_ += 8;
        double d;
        // Copies the bit pattern; a pointer cast between the two types would break the aliasing
        // rules.
        std::memcpy(&d, &v, 8);
        return d;
    }
    XYZ Point()
    {
        // X and Y go into locals first because C++ leaves the evaluation order of function
        // arguments open; three Double calls in one argument list could swap the coordinates.
        const double x = Double();
        const double y = Double();
        return XYZ(x, y, Double());
    }
    XY Point2()
    {
        const double x = Double();
        return XY(x, Double());
    }
    math::Matrix4 Matrix()
    {
        math::Matrix4 m;
        // The sixteen values are stored row by row, M00 to M03 first. A braced list is walked in
        // order, so this list is the layout and must match the one in RecordWriter::Matrix.
        for (double *f : {&m.M00, &m.M01, &m.M02, &m.M03, &m.M10, &m.M11, &m.M12, &m.M13, &m.M20,
                          &m.M21, &m.M22, &m.M23, &m.M30, &m.M31, &m.M32, &m.M33})
            *f = Double();
        return m;
    }
    // Bytes up to a zero byte, padded so that text and terminator fill whole 4-byte words.
    std::string PaddedString()
    {
        const size_t start = pos_;
        while (true) {
            need(1);
            if (data_[pos_++] == 0)
                break;
        }
        // k counts the terminator too, hence k - 1 bytes of text. The padding depends on k alone,
        // not on the position in the block: "ab" has k = 3 and skips one byte, "abc" has k = 4 and
        // skips none, an empty text has k = 1 and skips three.
        const size_t k = pos_ - start;
        std::string text = encoding_.GetString(data_ + start, k - 1);
        if (k % 4)
            Skip(static_cast<int64_t>(4 - k % 4));
        return text;
    }
    // UTF-16 units up to a zero unit; two more padding bytes when the unit count is even.
    std::string PaddedUnicodeString()
    {
        std::u16string units;
        while (true) {
            need(2);
            const char16_t c = static_cast<char16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
            pos_ += 2;
            if (c == 0)
                break;
            units.push_back(c);
        }
        // The terminator is one more unit, so an even number of text units makes an odd total that
        // needs another 2 bytes to fill a 4-byte word. Two units take 4 + 2 + 2 = 8 bytes, three
        // take 6 + 2 = 8, and an empty text takes 4.
        if (units.size() % 2 == 0)
            Skip(2);
        return io::Utf16ToUtf8(units);
    }
    // n int32 values (none for n of 0 or less); a count beyond the data fails at its end.
    std::vector<int32_t> Ints(int64_t n)
    {
        std::vector<int32_t> v;
        // The reservation is capped by what the remaining bytes can hold, so a corrupt count
        // cannot ask for a huge allocation: with 100 bytes left, a count of two billion reserves
        // 25 entries, and the loop then fails at the end of the data.
        if (n > 0)
            v.reserve(static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>((size_ - pos_) / 4))));
        for (int64_t i = 0; i < n; ++i)
            v.push_back(Int());
        return v;
    }
    std::vector<uint64_t> Handles(int64_t n)
    {
        std::vector<uint64_t> v;
        // Handles are stored as 32-bit signed values and sign-extended to 64 bits, so a stored -1
        // becomes a handle with all bits set.
        for (int32_t x : Ints(n))
            v.push_back(static_cast<uint64_t>(static_cast<int64_t>(x)));
        return v;
    }
    std::vector<XYZ> Points(int64_t n)
    {
        std::vector<XYZ> v;
        // Same cap as in Ints, with 24 bytes for the three doubles of a point. A count of 0 or
        // less gives an empty list.
        if (n > 0)
            v.reserve(static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>((size_ - pos_) / 24))));
        for (int64_t i = 0; i < n; ++i)
            v.push_back(Point());
        return v;
    }

private:
    void need(size_t n)
    {
        // Compares with the bytes left instead of adding n to pos_, so the test cannot overflow.
        // It relies on pos_ being at most size_, which holds as long as each read checks before it
        // advances.
        if (size_ - pos_ < n) {
            pos_ = size_;
            ThrowEndOfStream();
        }
    }

    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
    const io::Encoding &encoding_;
};

// Reads the lists that edges and faces have in common. They come first in both layouts, so
// ReadTraits calls this before its own flags. A list whose bit is clear takes no bytes and stays
// empty.
void ReadPrimitiveTraits(BlockReader &r, PrimitiveTraits &t, int32_t flags, int64_t n)
{
    if (flags & 1)
        t.Colors = r.Ints(n);
    if (flags & 2)
        t.LayerHandles = r.Handles(n);
}

// The edge, face and vertex traits of a mesh or shell.
void ReadTraits(BlockReader &r, ProxyMeshBase &mesh, int64_t edges, int64_t faces, int64_t vertices)
{
    // Each of the three groups starts with its own flags word. Zero means the group is absent:
    // nothing follows it and the optional member stays unset. The lists carry no counts of their
    // own, so their lengths come from the numbers passed in, and a wrong number would misplace all
    // later reads.
    if (const int32_t flags = r.Int()) {
        EdgeTraits &t = mesh.EdgeTraits.emplace();
        ReadPrimitiveTraits(r, t, flags, edges);
        if (flags & 4)
            t.LineTypeHandles = r.Handles(edges);
        if (flags & 0x20)
            t.MakerIds = r.Ints(edges);
        if (flags & 0x40)
            t.VisibilityIndicators = r.Ints(edges);
    }
    if (const int32_t flags = r.Int()) {
        FaceTraits &t = mesh.FaceTraits.emplace();
        ReadPrimitiveTraits(r, t, flags, faces);
        if (flags & 0x20)
            t.MakerIds = r.Ints(faces);
        // Normals come before the visibility values although their bit is the higher one; the
        // order of these tests is the order of the data, not of the bits.
        if (flags & 0x80)
            t.Normals = r.Points(faces);
        if (flags & 0x40)
            t.VisibilityIndicators = r.Ints(faces);
    }
    if (const int32_t flags = r.Int()) {
        VertexTraits &t = mesh.VertexTraits.emplace();
        if (flags & 0x80)
            t.Normals = r.Points(vertices);
        // One value for the whole group, not one for each vertex.
        if (flags & 0x400)
            t.Orientation = r.Int();
    }
}

// A template, so that the four text records can share one field order whatever their classes. The
// code-page and UTF-16 variants differ only in how they read their strings.
template <class T> void ReadTextHead(BlockReader &r, T &t)
{
    t.StartPoint = r.Point();
    t.Normal = r.Point();
    t.TextDirection = r.Point();
}

template <class T> void ReadText2Body(BlockReader &r, T &t)
{
    t.TextLength = r.Int();
    // The stored value is inverted: 0 means raw, and anything else means not raw.
    t.IsRaw = r.Int() == 0;
    t.Height = r.Double();
    t.WidthFactor = r.Double();
    t.ObliqueAngle = r.Double();
    t.TrackingPercentage = r.Double();
    t.IsBackwards = r.Flag();
    t.IsUpsideDown = r.Flag();
    t.IsVertical = r.Flag();
    t.IsUnderlined = r.Flag();
    t.IsOverlined = r.Flag();
}

// The fourth byte selects how the other three are read. With 194 they form one number with b0
// lowest, so 1, 2, 3 give 0x030201; with 195 only b0 counts, as a color index. The remaining cases
// ignore all three, and an unlisted method gives a default Color.
document::Color TrueColorOf(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t method)
{
    switch (method) {
    case 192: return document::Color::ByLayer;
    case 193: return document::Color::ByBlock;
    case 194: return document::Color::FromTrueColor(uint32_t(b0) | (uint32_t(b1) << 8) | (uint32_t(b2) << 16));
    case 195: return document::Color(static_cast<int16_t>(b0));
    case 197: return document::Color(int16_t(7));
    default: return document::Color();
    }
}

// Reads the data of one record, the cursor being just after its type code. It does not know the
// record's size: a type without a case returns null with nothing consumed, and ReadGeometries
// moves on by the declared size.
std::shared_ptr<IProxyGeometry> ReadRecord(BlockReader &r, int32_t type, document::ACadVersion version)
{
    switch (static_cast<GraphicsType>(type)) {
    case GraphicsType::Extents: {
        auto g = std::make_shared<ProxyExtents>();
        g->Min = r.Point();
        g->Max = r.Point();
        return g;
    }
    case GraphicsType::Circle: {
        auto g = std::make_shared<ProxyCircle>();
        g->Center = r.Point();
        g->Radius = r.Double();
        g->Normal = r.Point();
        return g;
    }
    case GraphicsType::CirclePt3: {
        auto g = std::make_shared<ProxyCirclePt3>();
        g->Point1 = r.Point();
        g->Point2 = r.Point();
        g->Point3 = r.Point();
        return g;
    }
    case GraphicsType::CircularArc: {
        auto g = std::make_shared<ProxyCircularArc>();
        g->Center = r.Point();
        g->Radius = r.Double();
        g->Normal = r.Point();
        g->StartVectorDirection = r.Point();
        g->SweepAngle = r.Double();
        g->ArcType = r.Int();
        return g;
    }
    case GraphicsType::CircularArc3Pt: {
        auto g = std::make_shared<ProxyCircularArc3Pt>();
        g->Point1 = r.Point();
        g->Point2 = r.Point();
        g->Point3 = r.Point();
        g->ArcType = r.Int();
        return g;
    }
    case GraphicsType::Polyline: {
        auto g = std::make_shared<ProxyPolyline>();
        g->Points = r.Points(r.Int());
        return g;
    }
    case GraphicsType::PolylineWithNormal: {
        auto g = std::make_shared<ProxyPolylineWithNormal>();
        g->Points = r.Points(r.Int());
        g->Normal = r.Point();
        return g;
    }
    case GraphicsType::Polygon: {
        auto g = std::make_shared<ProxyPolygon>();
        g->Points = r.Points(r.Int());
        return g;
    }
    case GraphicsType::Mesh: {
        auto g = std::make_shared<ProxyMesh>();
        g->RowCount = r.Int();
        g->ColumnCount = r.Int();
        // Rows after rows; no vertex without rows or columns.
        const MeshCounts counts = MeshCounts::Of(g->RowCount, g->ColumnCount);
        g->Vertices = r.Points(counts.Vertices);
        // The trait lists have to be sized by the same counts as the vertices, since the record
        // stores only its rows and columns.
        ReadTraits(r, *g, counts.Edges, counts.Faces, counts.Vertices);
        return g;
    }
    case GraphicsType::Shell: {
        auto g = std::make_shared<ProxyShell>();
        g->Vertices = r.Points(r.Int());
        // m is the number of int32 values in the face list, counting each face's leading count as
        // well as its indices. Two faces of four indices give m = 10: consumed goes to 5, then 10,
        // and the loop ends with indices at 8. Even a face of 0 indices adds 1, so the loop always
        // advances.
        const int64_t m = r.Int();
        int64_t consumed = 0, indices = 0;
        while (consumed < m) {
            const int32_t c = r.Int();
            // A negative count is taken by its magnitude, so -4 announces four indices. The lowest
            // int32 has no positive counterpart in 32 bits and is rejected.
            if (c == std::numeric_limits<int32_t>::min())
                throw CadException(ErrorKind::FormatError, "Arithmetic operation resulted in an overflow.");
            const int64_t count = c < 0 ? -int64_t(c) : c;
            g->Faces.push_back(r.Ints(count));
            consumed += count + 1;
            indices += count;
        }
        // A shell has one edge entry for each face index, so the edge lists are sized by indices,
        // not by the number of faces.
        ReadTraits(r, *g, indices, static_cast<int64_t>(g->Faces.size()),
                   static_cast<int64_t>(g->Vertices.size()));
        return g;
    }
    case GraphicsType::Text: {
        auto g = std::make_shared<ProxyText>();
        ReadTextHead(r, *g);
        g->Height = r.Double();
        g->WidthFactor = r.Double();
        g->ObliqueAngle = r.Double();
        g->Text = r.PaddedString();
        return g;
    }
    case GraphicsType::UnicodeText: {
        auto g = std::make_shared<ProxyUnicodeText>();
        ReadTextHead(r, *g);
        g->Height = r.Double();
        g->WidthFactor = r.Double();
        g->ObliqueAngle = r.Double();
        g->Text = r.PaddedUnicodeString();
        return g;
    }
    case GraphicsType::Text2: {
        auto g = std::make_shared<ProxyText2>();
        ReadTextHead(r, *g);
        g->Text = r.PaddedString();
        ReadText2Body(r, *g);
        g->FontFilename = r.PaddedString();
        g->BigFontFilename = r.PaddedString();
        return g;
    }
    case GraphicsType::UnicodeText2: {
        auto g = std::make_shared<ProxyUnicodeText2>();
        ReadTextHead(r, *g);
        g->Text = r.PaddedUnicodeString();
        ReadText2Body(r, *g);
        TrueTypeFontDescriptor &font = g->FontDescriptor.emplace();
        font.IsBold = r.Flag();
        font.IsItalic = r.Flag();
        font.Charset = static_cast<uint8_t>(r.Int());
        font.PitchAndFamily = static_cast<uint8_t>(r.Int());
        font.Typeface = r.PaddedUnicodeString();
        font.FontFilename = r.PaddedUnicodeString();
        g->BigFontFilename = r.PaddedUnicodeString();
        return g;
    }
    case GraphicsType::XLine: {
        auto g = std::make_shared<ProxyXLine>();
        g->Point1 = r.Point();
        g->Point2 = r.Point();
        return g;
    }
    case GraphicsType::Ray: {
        auto g = std::make_shared<ProxyRay>();
        g->ConstructionLinePoint = r.Point();
        g->Point2 = r.Point();
        return g;
    }
    case GraphicsType::SubentColor: {
        auto g = std::make_shared<ProxySubentColor>();
        g->ColorIndex = r.Int();
        return g;
    }
    case GraphicsType::SubentLayer: {
        auto g = std::make_shared<ProxySubentLayer>();
        g->LayerIndex = r.Int();
        return g;
    }
    case GraphicsType::SubentLineType: {
        auto g = std::make_shared<ProxySubentLineType>();
        g->LineTypeIndex = r.UInt();
        return g;
    }
    case GraphicsType::SubentMarker: {
        auto g = std::make_shared<ProxySubentMarker>();
        g->MarkerIndex = r.Int();
        return g;
    }
    case GraphicsType::SubentFillon: {
        auto g = std::make_shared<ProxySubentFillon>();
        g->IsOn = r.Flag();
        return g;
    }
    case GraphicsType::SubentTrueColor: {
        auto g = std::make_shared<ProxySubentTrueColor>();
        // The declarators of one declaration are evaluated from left to right, so the four bytes
        // arrive in stored order, with the method last.
        const uint8_t b0 = r.Byte(), b1 = r.Byte(), b2 = r.Byte(), b3 = r.Byte();
        g->ColorMethod = static_cast<ProxyColorMethod>(b3);
        g->Color = TrueColorOf(b0, b1, b2, b3);
        return g;
    }
    case GraphicsType::SubentLineWeight: {
        auto g = std::make_shared<ProxySubentLineWeight>();
        // Keeps the low 16 bits with their sign, so a stored -1 stays -1.
        g->LineWeight = static_cast<document::LineWeightType>(static_cast<int16_t>(r.Int()));
        return g;
    }
    case GraphicsType::SubentLineTypeScale: {
        auto g = std::make_shared<ProxySubentLineTypeScale>();
        g->LineTypeScale = r.Double();
        return g;
    }
    case GraphicsType::SubentThickness: {
        auto g = std::make_shared<ProxySubentThickness>();
        g->Thickness = r.Double();
        return g;
    }
    case GraphicsType::SubentPlotStyleName: {
        auto g = std::make_shared<ProxySubentPlotStyleName>();
        g->Type = static_cast<ProxyPlotStyleType>(r.Int());
        g->PlotStyleIndex = r.Int();
        return g;
    }
    case GraphicsType::PushClip: {
        auto g = std::make_shared<ProxyPushClip>();
        g->Extrusion = r.Point();
        g->ClipBoundaryOrigin = r.Point();
        const int32_t n = r.Int();
        std::vector<XY> boundary;
        // The boundary grows only by points actually read, so an oversized count ends in the
        // end-of-stream error. A count of 0 still sets the optional, to an empty list.
        for (int32_t i = 0; i < n; ++i)
            boundary.push_back(r.Point2());
        g->ClipBoundary = std::move(boundary);
        g->ClipBoundaryTransformMatrix = r.Matrix();
        g->InverseBlockTransformMatrix = r.Matrix();
        // Unlike Flag, these switches take any nonzero value as true.
        g->FrontClipOn = r.Int() != 0;
        g->BackClipOn = r.Int() != 0;
        g->FrontClip = r.Double();
        g->BackClip = r.Double();
        g->DrawBoundary = r.Int() != 0;
        return g;
    }
    case GraphicsType::PopClip: return std::make_shared<ProxyPopClip>();
    case GraphicsType::PushModelTransform: {
        auto g = std::make_shared<ProxyPushModelTransform>();
        g->TransformationMatrix = r.Matrix();
        return g;
    }
    case GraphicsType::PushModelTransform2: {
        auto g = std::make_shared<ProxyPushModelTransform2>();
        g->TransformationMatrix = r.Matrix();
        return g;
    }
    case GraphicsType::PopModelTransform: return std::make_shared<ProxyPopModelTransform>();
    case GraphicsType::LwPolyine: {
        r.Int(); // the byte count of the bit-coded polyline, not needed
        auto g = std::make_shared<ProxyLwPolyine>();
        size_t used = 0;
        // The decoder is given everything left in the block and reports through used how many
        // bytes it took. The cursor has to move by that amount, because three plain bytes follow
        // the polyline.
        g->Entity = ReadProxyLwPolyline(version, r.Data() + r.Position(), r.Size() - r.Position(), used);
        r.Skip(static_cast<int64_t>(used));
        g->Unknown1 = r.Byte();
        g->Unknown2 = r.Byte();
        g->Unknown3 = r.Byte();
        return g;
    }
    case GraphicsType::SubEntityMaterial: {
        auto g = std::make_shared<ProxySubEntityMaterial>();
        g->MaterialHandle = static_cast<uint64_t>(static_cast<int64_t>(r.Int()));
        // A second value follows the handle; it is read to keep the position right and is not
        // stored.
        r.Int();
        return g;
    }
    case GraphicsType::SubEntityMapper: {
        auto g = std::make_shared<ProxySubEntityMapper>();
        g->DummyValue1 = r.Int();
        g->DummyValue2 = r.Int();
        g->Projection = r.Int();
        g->UTiling = r.Int();
        g->VTiling = r.Int();
        g->AutoTransform = r.Int();
        g->DummyValue3 = r.Int();
        return g;
    }
    case GraphicsType::Unknown37: return std::make_shared<ProxyUnknown37>();
    default: return nullptr;
    }
}

} // namespace

ProxyGeometryList ProxyGeometryReader::ReadGeometries(document::ACadVersion version,
                                                      std::shared_ptr<const io::Encoding> encoding,
                                                      const uint8_t *data, size_t size)
{
    // The local shared_ptr keeps the encoding alive while r holds a reference to it.
    if (!encoding)
        encoding = io::Encoding::Default();
    BlockReader r(data, size, *encoding);
    ProxyGeometryList list;
    // The two header values are required, so a block of fewer than 8 bytes fails even when it has
    // no records.
    r.Int(); // the total size, not needed
    const int32_t count = r.Int();
    for (int32_t i = 0; i < count; ++i) {
        const int64_t recordSize = r.Int();
        const int32_t type = r.Int();
        const size_t p0 = r.Position();
        if (auto g = ReadRecord(r, type, version))
            list.push_back(std::move(g));
        // The record size includes its own 4 bytes and the 4 of the type code, hence the 8. A
        // circle has 56 bytes of data and a size of 64, which leaves 0; an unhandled type of size
        // 20 leaves 12 to skip.
        const int64_t remaining = recordSize - static_cast<int64_t>(r.Position() - p0) - 8;
        if (remaining > 0)
            r.Skip(remaining);
    }
    return list;
}

} // namespace ostrel::entities
