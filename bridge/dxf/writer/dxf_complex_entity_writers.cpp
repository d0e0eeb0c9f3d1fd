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

constexpr size_t kSatPiece = 255;

double lengthSquared(const math::XYZ &v) { return v.X * v.X + v.Y * v.Y + v.Z * v.Z; }

// The bytes of a stream from its position to its end; the position is kept where it can be.
std::vector<uint8_t> streamBytes(io::Stream &stream)
{
    std::vector<uint8_t> out;
    const bool seek = stream.CanSeek();
    const int64_t start = seek ? stream.Position() : 0;
    if (seek && stream.Length() > start) out.reserve(static_cast<size_t>(stream.Length() - start));
    uint8_t buffer[4096];
    for (;;) {
        const size_t n = stream.Read(buffer, sizeof buffer);
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    if (seek) stream.SetPosition(start);
    return out;
}

// The byte offsets at which the code points of a UTF-8 text start, and the text's length.
std::vector<size_t> codePointStarts(const std::string &text)
{
    std::vector<size_t> starts;
    starts.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

std::string lowerGuid(const entities::Guid &guid)
{
    std::string text = guid.ToString();
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

void DxfSectionWriterBase::writeSpline(const entities::Spline &spline)
{
    using entities::SplineFlags;
    const auto *map = classMap(entities::Spline::DxfDescriptor());
    const auto flags = static_cast<int16_t>(spline.Flags());
    writer_.Write(100, DxfValue("AcDbSpline"));
    if (flags & static_cast<int16_t>(SplineFlags::Planar)) writer_.Write(210, spline.Normal(), map);
    writer_.Write(70, DxfValue(flags), map);
    writer_.Write(71, DxfValue(static_cast<int16_t>(spline.Degree())), map);
    writer_.Write(72, DxfValue(static_cast<int16_t>(spline.Knots().size())), map);
    writer_.Write(73, DxfValue(static_cast<int16_t>(spline.ControlPoints().size())), map);
    if (!spline.FitPoints().empty())
        writer_.Write(74, DxfValue(static_cast<int16_t>(spline.FitPoints().size())), map);
    writer_.Write(42, DxfValue(spline.KnotTolerance()), map);
    writer_.Write(43, DxfValue(spline.ControlPointTolerance()), map);
    writer_.Write(44, DxfValue(spline.FitTolerance()), map);
    if (lengthSquared(spline.StartTangent()) > 1e-24) writer_.Write(12, spline.StartTangent(), map);
    if (lengthSquared(spline.EndTangent()) > 1e-24) writer_.Write(13, spline.EndTangent(), map);
    for (double knot : spline.Knots()) writer_.Write(40, DxfValue(knot), map);
    for (double weight : spline.Weights()) writer_.Write(41, DxfValue(weight), map);
    for (const auto &point : spline.ControlPoints()) writer_.Write(10, point, map);
    for (const auto &point : spline.FitPoints()) writer_.Write(11, point, map);
}

void DxfSectionWriterBase::writeMesh(const entities::Mesh &mesh)
{
    const auto *map = classMap(entities::Mesh::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbSubDMesh"));
    writer_.Write(71, DxfValue(mesh.Version()), map);
    writer_.Write(72, DxfValue(int16_t(mesh.BlendCrease() ? 1 : 0)), map);
    writer_.Write(91, DxfValue(mesh.SubdivisionLevel()), map);
    writer_.Write(92, DxfValue(static_cast<int32_t>(mesh.Vertices().size())), map);
    for (const auto &vertex : mesh.Vertices()) writer_.Write(10, vertex, map);

    size_t faceEntries = mesh.Faces().size();
    for (const auto &face : mesh.Faces()) faceEntries += face.size();
    writer_.Write(93, DxfValue(static_cast<int32_t>(faceEntries)));
    for (const auto &face : mesh.Faces()) {
        writer_.Write(90, DxfValue(static_cast<int32_t>(face.size())));
        for (int32_t index : face) writer_.Write(90, DxfValue(index));
    }

    const auto edges = static_cast<int32_t>(mesh.Edges().size());
    writer_.Write(94, DxfValue(edges), map);
    for (const auto &edge : mesh.Edges()) {
        writer_.Write(90, DxfValue(edge.Start));
        writer_.Write(90, DxfValue(edge.End));
    }
    writer_.Write(95, DxfValue(edges), map);
    for (const auto &edge : mesh.Edges()) writer_.Write(140, DxfValue(edge.Crease.value_or(0.0)));
    writer_.Write(90, DxfValue(int32_t(0)));
}

void DxfSectionWriterBase::writeModelerGeometry(const entities::ModelerGeometry &geometry)
{
    const auto *map = classMap(entities::ModelerGeometry::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbModelerGeometry"));
    if (version_ >= ACadVersion::AC1027) {
        // The ACIS data of these versions goes to the ACDSDATA section.
        const entities::Guid guid = geometry.GetGuid();
        writer_.Write(290, DxfValue(int16_t(guid == entities::Guid{} ? 0 : 1)), map);
        writer_.Write(2, DxfValue(lowerGuid(guid)), map);
        return;
    }
    writer_.Write(70, DxfValue(geometry.ModelerFormatVersion()), map);
    if (geometry.IsBinaryAcisData()) {
        notify("Encrypted SAB data is not supported in DXF version " +
                   document::CadUtils::GetNameFromVersion(version_) + ".",
               NotificationType::Warning);
        return;
    }
    writeEncryptedSAT(geometry);
}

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
    while (at <= text->size()) {
        size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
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
            size_t c = std::min(kSatPiece, count - b);
            if (b + c < count) {
                // End the piece with its last space when there is one after its start.
                for (size_t i = b + c; i-- > b + 1;) {
                    if (line[starts[i]] == ' ') {
                        c = i - b + 1;
                        break;
                    }
                }
            }
            writer_.Write(firstPiece ? 1 : 3,
                          DxfValue(line.substr(starts[b], starts[b + c] - starts[b])));
            firstPiece = false;
            b += c;
        }
    }
}

void DxfSectionWriterBase::writeSolid3D(const entities::Solid3D &solid)
{
    writeModelerGeometry(solid);
    if (version_ < ACadVersion::AC1021) return;
    writer_.Write(100, DxfValue("AcDb3dSolid"));
    writer_.Write(350, DxfValue(uint64_t(0)));
}

void DxfSectionWriterBase::writeCadImage(const entities::CadWipeoutBase &image)
{
    using entities::ClipType;
    const document::DxfClassMap *map =
        typeid(image) == typeid(entities::Wipeout)
            ? classMap(entities::Wipeout::DxfDescriptor())
            : classMap(entities::RasterImage::DxfDescriptor());
    writer_.Write(100, DxfValue(image.SubclassMarker()));
    writer_.Write(90, DxfValue(image.ClassVersion()), map);
    writer_.Write(10, image.InsertPoint(), map);
    writer_.Write(11, image.UVector(), map);
    writer_.Write(12, image.VVector(), map);
    writer_.Write(13, image.Size(), map);
    writer_.WriteHandle(340, image.Definition().get(), map);
    writer_.Write(70, DxfValue(static_cast<int16_t>(image.Flags())), map);
    writer_.Write(280, DxfValue(image.ClippingState()), map);
    writer_.Write(281, DxfValue(image.Brightness()), map);
    writer_.Write(282, DxfValue(image.Contrast()), map);
    writer_.Write(283, DxfValue(image.Fade()), map);
    if (auto reactor = image.DefinitionReactor()) {
        writer_.Write(360, DxfValue(reactor->Handle()), map);
        holder_.Objects.push(reactor);
    }
    const ClipType clip = image.GetClipType();
    const auto &vertices = image.ClipBoundaryVertices();
    // A polygon is written closed; one read back from a file already ends on its first vertex.
    const bool close = clip == ClipType::Polygonal && !(vertices.back() == vertices.front());
    writer_.Write(71, DxfValue(static_cast<int16_t>(clip)), map);
    writer_.Write(91, DxfValue(static_cast<int32_t>(vertices.size() + (close ? 1 : 0))), map);
    for (const auto &vertex : vertices) writer_.Write(14, vertex, map);
    if (close) writer_.Write(14, vertices.front(), map);
}

void DxfSectionWriterBase::writePdfUnderlay(const entities::PdfUnderlay &underlay)
{
    const auto *map = classMap(entities::PdfUnderlay::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbUnderlayReference"));
    writer_.WriteHandle(340, underlay.Definition().get(), map);
    writer_.Write(10, underlay.InsertPoint(), map);
    // Scale, rotation and normal, which the reader takes back.
    writer_.Write(41, DxfValue(underlay.XScale()), map);
    writer_.Write(42, DxfValue(underlay.YScale()), map);
    writer_.Write(43, DxfValue(underlay.ZScale()), map);
    writer_.Write(50, DxfValue(underlay.Rotation()), map);
    writer_.Write(210, underlay.Normal(), map);
    writer_.Write(280, DxfValue(static_cast<uint8_t>(underlay.Flags())), map);
    writer_.Write(281, DxfValue(underlay.Contrast()), map);
    writer_.Write(282, DxfValue(underlay.Fade()), map);
    for (const auto &vertex : underlay.ClipBoundaryVertices()) writer_.Write(11, vertex, map);
}

void DxfSectionWriterBase::writeOle2Frame(const entities::Ole2Frame &frame)
{
    const auto *map = classMap(entities::Ole2Frame::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbOle2Frame"));
    writer_.Write(70, DxfValue(frame.Version()), map);
    if (frame.SourceApplication()) writer_.Write(3, DxfValue(*frame.SourceApplication()), map);
    writer_.Write(10, frame.UpperLeftCorner(), map);
    writer_.Write(11, frame.LowerRightCorner(), map);
    writer_.Write(71, DxfValue(static_cast<int32_t>(frame.OleObjectType())), map);
    writer_.Write(72, DxfValue(frame.IsPaperSpace()), map);
    writer_.Write(73, DxfValue(int32_t(3)), map);
    const size_t size = frame.BinaryData() ? frame.BinaryData()->size() : 0;
    writer_.Write(90, DxfValue(static_cast<int32_t>(size)), map);
    if (size != 0) writer_.Write(310, DxfValue(*frame.BinaryData()), map);
    writer_.Write(1, DxfValue("OLE"));
}

void DxfSectionWriterBase::writeProxyEntity(entities::ProxyEntity &proxy)
{
    const auto *map = classMap(entities::ProxyEntity::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbProxyEntity"));
    writer_.Write(90, DxfValue(proxy.ProxyClassId()), map);
    writer_.Write(91, DxfValue(proxy.ClassNumber()), map);
    writer_.Write(71, DxfValue(static_cast<int16_t>(proxy.Version())), map);
    writer_.Write(97, DxfValue(proxy.MaintenanceVersion()), map);
    writer_.Write(70, DxfValue(int16_t(proxy.OriginalDataFormatDxf() ? 1 : 0)), map);
    if (proxy.HasProxyGeometries()) {
        const std::vector<uint8_t> graphics = entities::ProxyGeometryWriter::WriteGeometries(
            version_, io::TextEncoding::GetListedEncoding(io::CodePage::Utf8),
            proxy.ProxyGeometries());
        writer_.Write(160, DxfValue(static_cast<int32_t>(graphics.size())), map);
        writer_.Write(310, DxfValue(graphics), map);
    }
    auto writeStream = [&](int sizeCode, int dataCode, const std::shared_ptr<io::Stream> &stream) {
        if (!stream) {
            writer_.Write(sizeCode, DxfValue(int32_t(0)), map);
            return;
        }
        const std::vector<uint8_t> bytes = streamBytes(*stream);
        writer_.Write(sizeCode, DxfValue(static_cast<int64_t>(bytes.size())), map);
        writer_.Write(dataCode, DxfValue(bytes), map);
    };
    writeStream(162, 311, proxy.StringData());
    writeStream(161, 310, proxy.BinaryData());
}

} // namespace ostrel::dxf
