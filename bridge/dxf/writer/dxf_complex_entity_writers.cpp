// The kind groups of splines, subdivision meshes, modeler geometry (solids, regions, bodies),
// raster images and wipeouts, PDF underlays, OLE frames and proxy entities.
#include <algorithm>
#include <cctype>
#include <typeinfo>

#include "document/cad_utils.h"
#include "document/dxf_class.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/mesh.h"
#include "entities/modeler_geometry.h"
#include "entities/ole2_frame.h"
#include "entities/proxy_entity.h"
#include "entities/proxy_geometry_writer.h"
#include "entities/raster_image.h"
#include "entities/spline.h"
#include "entities/underlay.h"
#include "entities/wipeout.h"
#include "io/acis_text_codec.h"
#include "io/encoding.h"
#include "math/vector.h"

namespace ostrel::dxf {

using document::ACadVersion;
using document::DxfValue;
using io::NotificationType;

namespace {

// The most characters, not bytes, that writeEncryptedSAT puts into one group; a longer line is cut
// into several.
constexpr size_t kSatPiece = 255;

// Left squared so that writeSpline can test a tangent for zero without taking a square root.
double lengthSquared(const math::XYZ &v) { return v.X * v.X + v.Y * v.Y + v.Z * v.Z; }

// The bytes of a stream from its position to its end; the position is kept where it can be.
std::vector<uint8_t> streamBytes(io::Stream &stream)
{
    std::vector<uint8_t> out;
    const bool seek = stream.CanSeek();
    const int64_t start = seek ? stream.Position() : 0;
    // The comparison also keeps a position past the end from giving a negative difference, which
    // the cast to size_t would turn into a huge reservation.
    if (seek && stream.Length() > start) out.reserve(static_cast<size_t>(stream.Length() - start));
    uint8_t buffer[4096];
    // A short read is not taken as the end; only a count of zero leaves the loop.
    for (;;) {
        const size_t n = stream.Read(buffer, sizeof buffer);
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    // Going back to the start lets the same entity be written again with the same bytes. A stream
    // that can't seek stays consumed.
    if (seek) stream.SetPosition(start);
    return out;
}

// The byte offsets at which the code points of a UTF-8 text start, and the text's length.
std::vector<size_t> codePointStarts(const std::string &text)
{
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    // Bytes of the form 10xxxxxx continue a character and are skipped. The text "aé" is the bytes
    // 61 C3 A9 and gives 0, 1 and 3: two starts and the length.
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    // The extra entry lets a caller cut up to the last character with the same subtraction as
    // anywhere else, and makes the character count size() - 1.
    starts.push_back(text.size());
    return starts;
}

std::string lowerGuid(const entities::Guid &guid)
{
    std::string text = guid.ToString();
    // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// Counts and scalars go out before the lists, and each list repeats one code of its own: 40 knots,
// 41 weights, 10 control points, 11 fit points. The weights are the one list with no count group.
void DxfSectionWriterBase::writeSpline(const entities::Spline &spline)
{
    using entities::SplineFlags;
    const auto *map = classMap(entities::Spline::DxfDescriptor());
    const auto flags = static_cast<int16_t>(spline.Flags());
    writer_.WriteValue(100, "AcDbSpline");
    // Only a spline with the Planar flag gets a normal; the flag itself follows in 70.
    if (flags & static_cast<int16_t>(SplineFlags::Planar)) writer_.Write(210, spline.Normal(), map);
    writer_.WriteValue(70, flags, map);
    writer_.WriteValue(71, static_cast<int16_t>(spline.Degree()), map);
    writer_.WriteValue(72, static_cast<int16_t>(spline.Knots().size()), map);
    writer_.WriteValue(73, static_cast<int16_t>(spline.ControlPoints().size()), map);
    // A spline without fit points has no 74 at all, rather than a 74 of 0.
    if (!spline.FitPoints().empty())
        writer_.WriteValue(74, static_cast<int16_t>(spline.FitPoints().size()), map);
    writer_.WriteValue(42, spline.KnotTolerance(), map);
    writer_.WriteValue(43, spline.ControlPointTolerance(), map);
    writer_.WriteValue(44, spline.FitTolerance(), map);
    // The limit applies to the squared length, so 1e-24 stands for a length of 1e-12. A tangent no
    // longer than that counts as unset and its group is left out.
    if (lengthSquared(spline.StartTangent()) > 1e-24) writer_.Write(12, spline.StartTangent(), map);
    if (lengthSquared(spline.EndTangent()) > 1e-24) writer_.Write(13, spline.EndTangent(), map);
    for (double knot : spline.Knots()) writer_.WriteValue(40, knot, map);
    for (double weight : spline.Weights()) writer_.WriteValue(41, weight, map);
    for (const auto &point : spline.ControlPoints()) writer_.Write(10, point, map);
    for (const auto &point : spline.FitPoints()) writer_.Write(11, point, map);
}

// Group 90 serves for face sizes, vertex indexes, edge ends and the closing value, so only the
// order and the counts in 93 and 94 tell them apart. Keep both in step when changing this method.
void DxfSectionWriterBase::writeMesh(const entities::Mesh &mesh)
{
    const auto *map = classMap(entities::Mesh::DxfDescriptor());
    writer_.WriteValue(100, "AcDbSubDMesh");
    writer_.WriteValue(71, mesh.Version(), map);
    writer_.WriteValue(72, int16_t(mesh.BlendCrease() ? 1 : 0), map);
    writer_.WriteValue(91, mesh.SubdivisionLevel(), map);
    writer_.WriteValue(92, static_cast<int32_t>(mesh.Vertices().size()), map);
    for (const auto &vertex : mesh.Vertices()) writer_.Write(10, vertex, map);

    // 93 counts list entries, not faces: each face adds one for its size and one for each index. A
    // quad and a triangle give 2 + 4 + 3 = 9 groups of 90.
    size_t faceEntries = mesh.Faces().size();
    for (const auto &face : mesh.Faces()) faceEntries += face.size();
    writer_.WriteValue(93, static_cast<int32_t>(faceEntries));
    for (const auto &face : mesh.Faces()) {
        writer_.WriteValue(90, static_cast<int32_t>(face.size()));
        for (int32_t index : face) writer_.WriteValue(90, index);
    }

    const auto edges = static_cast<int32_t>(mesh.Edges().size());
    writer_.WriteValue(94, edges, map);
    for (const auto &edge : mesh.Edges()) {
        writer_.WriteValue(90, edge.Start);
        writer_.WriteValue(90, edge.End);
    }
    // The creases are a parallel list in edge order with the same count as 94. An edge without a
    // crease still writes 0.0, or the later values would slip to the wrong edges.
    writer_.WriteValue(95, edges, map);
    for (const auto &edge : mesh.Edges()) writer_.WriteValue(140, edge.Crease.value_or(0.0));
    writer_.WriteValue(90, int32_t(0));
}

// Solids and surfaces call this first and then add their own parts, also when it returns early.
// What follows the marker depends on version and data: a GUID, the encoded text lines, or a
// warning and no ACIS data.
void DxfSectionWriterBase::writeModelerGeometry(const entities::ModelerGeometry &geometry)
{
    const auto *map = classMap(entities::ModelerGeometry::DxfDescriptor());
    writer_.WriteValue(100, "AcDbModelerGeometry");
    if (version_ >= ACadVersion::AC1027) {
        // The ACIS data of these versions goes to the ACDSDATA section.
        const entities::Guid guid = geometry.GetGuid();
        // 290 is 1 when the GUID differs from a default-built one; the 2 after it is written in
        // both cases.
        writer_.WriteValue(290, int16_t(guid == entities::Guid{} ? 0 : 1), map);
        writer_.WriteValue(2, lowerGuid(guid), map);
        return;
    }
    writer_.WriteValue(70, geometry.ModelerFormatVersion(), map);
    // Binary data is not converted to text, so the record keeps its marker and its 70 and the user
    // gets a warning.
    if (geometry.IsBinaryAcisData()) {
        notify("Encrypted SAB data is not supported in DXF version " +
                   document::CadUtils::GetNameFromVersion(version_) + ".",
               NotificationType::Warning);
        return;
    }
    writeEncryptedSAT(geometry);
}

// Each line of the stored text goes through AcisTextCodec::Decode on its own and is then cut into
// groups. Lines are split before the codec runs, so a line break is looked for only in the stored
// text.
void DxfSectionWriterBase::writeEncryptedSAT(const entities::ModelerGeometry &geometry)
{
    const std::optional<std::string> text = geometry.GetAcisText();
    if (!text || text->empty()) {
        notify("Encrypted SAT not found for " + geometry.ObjectName() + ": " +
                   std::to_string(geometry.Handle()) + ".",
               NotificationType::Warning);
        return;
    }
    size_t at = 0;
    // The test is <= because at ends one past the size. For A, a line break and B the size is 3
    // and at takes 0, 2 and 4, which stops the loop. A text that ends in a line break yields one
    // more, empty line, which is dropped.
    while (at <= text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        // Carriage returns are trimmed at both ends, so CRLF text gives the same lines as LF text.
        size_t first = at, last = end;
        while (first < last && (*text)[first] == '\r') ++first;
        while (last > first && (*text)[last - 1] == '\r') --last;
        at = end + 1;
        if (first == last) continue;

        const std::string line = io::AcisTextCodec::Decode(text->substr(first, last - first));
        const std::vector<size_t> starts = codePointStarts(line);
        const size_t count = starts.size() - 1; // characters of the line
        size_t b = 0;
        bool firstPiece = true;
        while (b < count) {
            // A line of 600 characters without a space is cut into 255, 255 and 90.
            size_t c = std::min(kSatPiece, count - b);
            if (b + c < count) {
                // End the piece with its last space when there is one after its start.
                for (size_t i = b + c; i-- > b + 1;) {
                    // With a space at index 200 of the first piece, c becomes 201: the space stays
                    // in this piece and the next one starts at 201. A space on the first character
                    // of a piece is not considered.
                    if (line[starts[i]] == ' ') {
                        c = i - b + 1;
                        break;
                    }
                }
            }
            // 1 opens a line of the ACIS text and 3 continues it, which is why firstPiece starts
            // anew for each line. Cutting at the offsets in starts never splits a multi-byte
            // character.
            writer_.WriteValue(firstPiece ? 1 : 3,
                          line.substr(starts[b], starts[b + c] - starts[b]));
            firstPiece = false;
            b += c;
        }
    }
}

// Below AC1021 the record ends with the modeler geometry. From there on the solid has a part of
// its own, whose 350 is a zero handle.
void DxfSectionWriterBase::writeSolid3D(const entities::Solid3D &solid)
{
    writeModelerGeometry(solid);
    if (version_ < ACadVersion::AC1021) return;
    writer_.WriteValue(100, "AcDb3dSolid");
    writer_.WriteValue(350, uint64_t(0));
}

// A plain surface ends after its isoline numbers. A more specific kind, known by its marker, adds
// that marker and its own list of code and value pairs.
void DxfSectionWriterBase::writeSurface(const entities::Surface &surface)
{
    writeModelerGeometry(surface);
    writer_.WriteValue(100, "AcDbSurface");
    writer_.WriteValue(71, surface.UIsolines());
    writer_.WriteValue(72, surface.VIsolines());
    const std::string marker = surface.SubclassMarker();
    if (marker == "AcDbSurface") return;
    writer_.WriteValue(100, marker);
    for (const auto &group : surface.KindGroups()) writer_.Write(group.Code, group.Value);
}

void DxfSectionWriterBase::writeCadImage(const entities::CadWipeoutBase &image)
{
    using entities::ClipType;
    // The exact class is compared, so whatever is not a Wipeout itself takes the RasterImage map.
    const document::DxfClassMap *map =
        typeid(image) == typeid(entities::Wipeout)
            ? classMap(entities::Wipeout::DxfDescriptor())
            : classMap(entities::RasterImage::DxfDescriptor());
    writer_.WriteValue(100, image.SubclassMarker());
    writer_.WriteValue(90, image.ClassVersion(), map);
    writer_.Write(10, image.InsertPoint(), map);
    writer_.Write(11, image.UVector(), map);
    writer_.Write(12, image.VVector(), map);
    writer_.Write(13, image.Size(), map);
    writer_.WriteHandle(340, image.Definition().get(), map);
    writer_.WriteValue(70, static_cast<int16_t>(image.Flags()), map);
    writer_.WriteValue(280, image.ClippingState(), map);
    writer_.WriteValue(281, image.Brightness(), map);
    writer_.WriteValue(282, image.Contrast(), map);
    writer_.WriteValue(283, image.Fade(), map);
    // The 360 holds only a handle, so the reactor is also queued to be written as an object;
    // otherwise the handle could refer to something the file does not contain.
    if (auto reactor = image.DefinitionReactor()) {
        writer_.WriteValue(360, reactor->Handle(), map);
        holder_.Objects.push(reactor);
    }
    const ClipType clip = image.GetClipType();
    const auto &vertices = image.ClipBoundaryVertices();
    // A polygon is written closed; one read back from a file already ends on its first vertex.
    const bool close = clip == ClipType::Polygonal && !(vertices.back() == vertices.front());
    writer_.WriteValue(71, static_cast<int16_t>(clip), map);
    // The count includes the closing vertex. A triangle held as 3 vertices gives 4 and repeats the
    // first at the end; held as 4 with the first repeated, it stays 4. For other clip types the
    // vertices go out as they are.
    writer_.WriteValue(91, static_cast<int32_t>(vertices.size() + (close ? 1 : 0)), map);
    for (const auto &vertex : vertices) writer_.Write(14, vertex, map);
    if (close) writer_.Write(14, vertices.front(), map);
}

// Unlike in the image record, the clip vertices have no count group and no closing vertex is
// added.
void DxfSectionWriterBase::writePdfUnderlay(const entities::PdfUnderlay &underlay)
{
    const auto *map = classMap(entities::PdfUnderlay::DxfDescriptor());
    writer_.WriteValue(100, "AcDbUnderlayReference");
    writer_.WriteHandle(340, underlay.Definition().get(), map);
    writer_.Write(10, underlay.InsertPoint(), map);
    // Scale, rotation and normal, which the reader takes back.
    writer_.WriteValue(41, underlay.XScale(), map);
    writer_.WriteValue(42, underlay.YScale(), map);
    writer_.WriteValue(43, underlay.ZScale(), map);
    writer_.WriteValue(50, underlay.Rotation(), map);
    writer_.Write(210, underlay.Normal(), map);
    writer_.WriteValue(280, static_cast<uint8_t>(underlay.Flags()), map);
    writer_.WriteValue(281, underlay.Contrast(), map);
    writer_.WriteValue(282, underlay.Fade(), map);
    for (const auto &vertex : underlay.ClipBoundaryVertices()) writer_.Write(11, vertex, map);
}

void DxfSectionWriterBase::writeOle2Frame(const entities::Ole2Frame &frame)
{
    const auto *map = classMap(entities::Ole2Frame::DxfDescriptor());
    writer_.WriteValue(100, "AcDbOle2Frame");
    writer_.WriteValue(70, frame.Version(), map);
    if (frame.SourceApplication()) writer_.WriteValue(3, *frame.SourceApplication(), map);
    writer_.Write(10, frame.UpperLeftCorner(), map);
    writer_.Write(11, frame.LowerRightCorner(), map);
    writer_.WriteValue(71, static_cast<int32_t>(frame.OleObjectType()), map);
    writer_.WriteValue(72, frame.IsPaperSpace(), map);
    writer_.WriteValue(73, int32_t(3), map);
    // Missing and empty data are treated alike: the 90 is 0 and no 310 follows.
    const size_t size = frame.BinaryData() ? frame.BinaryData()->size() : 0;
    writer_.WriteValue(90, static_cast<int32_t>(size), map);
    if (size != 0) writer_.WriteValue(310, *frame.BinaryData(), map);
    writer_.WriteValue(1, "OLE");
}

// Up to three blocks of bytes follow the header values: graphics, string data and binary data. 310
// carries both the graphics and the binary data, so the size group before it, 160 or 161, tells
// which one it is.
void DxfSectionWriterBase::writeProxyEntity(entities::ProxyEntity &proxy)
{
    const auto *map = classMap(entities::ProxyEntity::DxfDescriptor());
    writer_.WriteValue(100, "AcDbProxyEntity");
    writer_.WriteValue(90, proxy.ProxyClassId(), map);
    writer_.WriteValue(91, proxy.ClassNumber(), map);
    writer_.WriteValue(71, static_cast<int16_t>(proxy.Version()), map);
    writer_.WriteValue(97, proxy.MaintenanceVersion(), map);
    writer_.WriteValue(70, int16_t(proxy.OriginalDataFormatDxf() ? 1 : 0), map);
    // Without geometries even the 160 is left out, while a missing stream further down still
    // writes its size as 0.
    if (proxy.HasProxyGeometries()) {
        const std::vector<uint8_t> graphics = entities::ProxyGeometryWriter::WriteGeometries(
            version_, io::TextEncoding::GetListedEncoding(io::CodePage::Utf8),
            proxy.ProxyGeometries());
        writer_.WriteValue(160, static_cast<int32_t>(graphics.size()), map);
        writer_.WriteValue(310, graphics, map);
    }
    // A null stream writes the size group alone. A stream that exists but has no bytes left writes
    // a size of 0 and then its data group as well.
    auto writeStream = [&](int sizeCode, int dataCode, const std::shared_ptr<io::Stream> &stream) {
        if (!stream) {
            writer_.WriteValue(sizeCode, int32_t(0), map);
            return;
        }
        const std::vector<uint8_t> bytes = streamBytes(*stream);
        writer_.WriteValue(sizeCode, static_cast<int64_t>(bytes.size()), map);
        writer_.WriteValue(dataCode, bytes, map);
    };
    writeStream(162, 311, proxy.StringData());
    writeStream(161, 310, proxy.BinaryData());
}

} // namespace ostrel::dxf
