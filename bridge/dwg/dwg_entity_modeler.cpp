// REGION, 3DSOLID, BODY and the surface records: the ACIS data (SAT text blocks or SAB bytes
// before R2013; the data-storage section from R2013), the wireframe and the GUID.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "io/acis_text_codec.h"
#include "math/vector.h"

namespace ostrel::dwg {

using io::NotificationType;

using document::DwgReferenceType;

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readModelerGeometry(
    std::shared_ptr<io::CadModelerGeometryTemplate> tmpl)
{
    // The cast below is unchecked: the caller must pass a template whose CadObject is a
    // ModelerGeometry or derived from it.
    readCommonEntityData(*tmpl);
    auto &geometry = static_cast<entities::ModelerGeometry &>(*tmpl->CadObject);
    IDwgStreamReader &r = *_mergedReaders;

    // Before R2013 the record opens with a bit that is set when there is no ACIS data. From R2013
    // that bit does not exist, and the short circuit keeps it from being read, so the order of the
    // two operands matters.
    if (!R2013Plus && !r.ReadBit()) {
        // The ACIS data and nothing more of the record.
        readModelerGeometryData(*tmpl);
        return tmpl;
    }
    // This bit covers the whole wireframe part. Within it the point and the wires have presence
    // bits of their own, while the silhouettes have only a count, which may be 0.
    if (r.ReadBit()) {
        if (r.ReadBit())
            geometry.SetPoint(r.Read3BitDouble());
        r.ReadBitLong(); // isolines
        if (r.ReadBit()) {
            const int32_t n = r.ReadBitLong();
            checkCount(n, 8, "wire");
            for (int32_t i = 0; i < n; ++i)
                geometry.Wires().push_back(readWire());
        }
        const int32_t s = r.ReadBitLong();
        checkCount(s, 8, "silhouette");
        for (int32_t i = 0; i < s; ++i)
            geometry.Silhouettes().push_back(readSilhouette());
        // A second "ACIS empty" bit closes the wireframe part; when it is clear, the ACIS data
        // follows right here.
        if (!r.ReadBit())
            readModelerGeometryData(*tmpl);
    }
    // Declared outside the block because the count is used twice: for the number pairs here and
    // for the handles after the GUID. Before R2007 it stays 0 and no material handle is read.
    int32_t materials = 0;
    if (R2007Plus) {
        materials = r.ReadBitLong();
        checkCount(materials, 4, "material entry");
        for (int32_t i = 0; i < materials; ++i) {
            r.ReadBitLong();
            r.ReadBitLong();
        }
    }
    if (R2013Plus) {
        // The GUID is read whatever this bit says, because writeModelerGeometry writes it even
        // when it is empty.
        r.ReadBit(); // GUID present
        geometry.SetGuid(readGuid());
        r.ReadBitLong();
    }
    for (int32_t i = 0; i < materials; ++i)
        tmpl->MaterialHandles.push_back(handleReference());
    return tmpl;
}

// The shared geometry record comes first, then from R2007 one history handle. A zero handle means
// no history and leaves HistoryHandle unset.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readSolid3D()
{
    auto tmpl = NewTemplate<io::CadSolid3DTemplate>();
    readModelerGeometry(tmpl);
    if (R2007Plus) {
        // Kept as the handle, not queued for reading.
        const uint64_t history = _handlesReader->HandleReference();
        if (history != 0)
            tmpl->HistoryHandle = history;
    }
    return tmpl;
}

// Fills the ACIS data according to the format number: 1 is text in blocks, 2 is binary. Any other
// format gives a warning and leaves the data unset, with none of its bytes skipped.
void DwgObjectReader::readModelerGeometryData(io::CadModelerGeometryTemplate &tmpl)
{
    auto &geometry = static_cast<entities::ModelerGeometry &>(*tmpl.CadObject);
    IDwgStreamReader &r = *_mergedReaders;
    r.ReadBit();
    const int16_t format = r.ReadBitShort();
    if (format == 1) {
        std::vector<uint8_t> text;
        // Each block has its own length, and a length of 0 or less ends the list. Lengths 4096,
        // 120, 0 mean two blocks, decoded one by one and joined into one text.
        for (;;) {
            const int32_t n = r.ReadBitLong();
            if (n <= 0)
                break;
            checkCount(n, 8, "ACIS text byte");
            const io::Bytes block = io::AcisTextCodec::Decode(r.ReadBytes(n));
            text.insert(text.end(), block.begin(), block.end());
        }
        if (!text.empty())
            geometry.SetAcisData(std::move(text));
    } else if (format == 2) {
        // Binary data has no length field, so all whole bytes up to the end of the record are
        // taken and then cut at the ACIS end.
        const int64_t at = _objectReader->PositionInBits();
        const int64_t left = (_recordEndBits - at) / 8;
        if (left <= 0)
            return;
        const io::Bytes data = io::AcisTextCodec::TrimAtAcisEnd(_objectReader->ReadBytes(left));
        // Goes back to just behind the real data so that the following fields are read from the
        // right bit. With at = 1000 and the record end at 9000, 1000 bytes are read; if 600 remain
        // after the cut, reading resumes at bit 1000 + 600 * 8 = 5800.
        _objectReader->SetPositionInBits(at + int64_t(data.size()) * 8);
        if (!data.empty())
            geometry.SetAcisData(data);
    } else {
        _builder.Notify("Modeler geometry data version " + std::to_string(format) + " not recognized for " +
                            geometry.ObjectName(),
                        NotificationType::Warning);
    }
}

// Used for the wires of the geometry and for those inside silhouettes. The field order must match
// writeWire.
entities::ModelerGeometry::Wire DwgObjectReader::readWire()
{
    IDwgStreamReader &r = *_mergedReaders;
    entities::ModelerGeometry::Wire wire;
    wire.Type = r.ReadByte();
    wire.SelectionMarker = r.ReadBitLong();
    int16_t color = r.ReadBitShort();
    // 256 is the ByLayer index, the highest one kept here: a stored 300 becomes 256.
    if (color > 256)
        color = 256;
    wire.Color = document::Color(color);
    wire.AcisIndex = r.ReadBitLong();
    const int32_t n = r.ReadBitLong();
    checkCount(n, 6, "wire point");
    wire.Points.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        wire.Points.push_back(r.Read3BitDouble());
    wire.ApplyTransformPresent = r.ReadBit();
    // Without the transform bit none of these fields are stored, and the wire keeps its default
    // values.
    if (wire.ApplyTransformPresent) {
        wire.XAxis = r.Read3BitDouble();
        wire.YAxis = r.Read3BitDouble();
        wire.ZAxis = r.Read3BitDouble();
        wire.Translation = r.Read3BitDouble();
        wire.Scale = r.ReadBitDouble();
        wire.HasRotation = r.ReadBit();
        wire.HasReflection = r.ReadBit();
        wire.HasShear = r.ReadBit();
    }
    return wire;
}

// The view comes first, then a bit telling whether wires follow; no count is stored when it is
// clear. The writing side is the silhouette loop in writeModelerGeometry, so a change here must be
// made there too.
entities::ModelerGeometry::Silhouette DwgObjectReader::readSilhouette()
{
    IDwgStreamReader &r = *_mergedReaders;
    entities::ModelerGeometry::Silhouette silhouette;
    silhouette.ViewportId = r.ReadBitLongLong();
    silhouette.ViewportTarget = r.Read3BitDouble();
    silhouette.ViewportDirectionFromTarget = r.Read3BitDouble();
    silhouette.ViewportUpDirection = r.Read3BitDouble();
    silhouette.ViewportPerspective = r.ReadBit();
    if (r.ReadBit()) {
        const int32_t n = r.ReadBitLong();
        checkCount(n, 8, "silhouette wire");
        for (int32_t i = 0; i < n; ++i)
            silhouette.Wires.push_back(readWire());
    }
    return silhouette;
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeModelerGeometry(const entities::ModelerGeometry &geometry)
{
    IDwgStreamWriter &w = *_writer;
    bool hasData = geometry.AcisData() && !geometry.AcisData()->empty();
    if (!R2013Plus) {
        // Before R2013 only text is written. Clearing hasData drops the binary data but lets the
        // rest of the record, such as the wireframe, still go out.
        if (hasData && geometry.IsBinaryAcisData()) {
            notify("Binary ACIS data cannot be written for " + geometry.ObjectName() + " in " + VersionName(_version) +
                       ", the geometry will be empty",
                   NotificationType::Warning);
            hasData = false;
        }
        w.WriteBit(!hasData);
        // With ACIS data the record ends here, matching the early return in readModelerGeometry;
        // wireframe and material count are then not written.
        if (hasData) {
            writeModelerGeometryData(geometry);
            return;
        }
    }
    w.WriteBit(geometry.HasWireframeData());
    if (geometry.HasWireframeData()) {
        // A point at the origin, within 1e-12, counts as absent and costs only the clear bit.
        const bool point = math::VectorExtensions::GetLength(geometry.Point()) > 1e-12;
        w.WriteBit(point);
        if (point)
            w.Write3BitDouble(geometry.Point());
        // This fills the isolines slot, which the reader drops; the count that matters follows the
        // presence bit. Three wires give 3, true, 3 and the wires, no wires give 0, false.
        w.WriteBitLong(static_cast<int32_t>(geometry.Wires().size()));
        w.WriteBit(!geometry.Wires().empty());
        if (!geometry.Wires().empty()) {
            w.WriteBitLong(static_cast<int32_t>(geometry.Wires().size()));
            for (const auto &wire : geometry.Wires())
                writeWire(wire);
        }
        w.WriteBitLong(static_cast<int32_t>(geometry.Silhouettes().size()));
        for (const auto &silhouette : geometry.Silhouettes()) {
            w.WriteBitLongLong(silhouette.ViewportId);
            w.Write3BitDouble(silhouette.ViewportTarget);
            w.Write3BitDouble(silhouette.ViewportDirectionFromTarget);
            w.Write3BitDouble(silhouette.ViewportUpDirection);
            w.WriteBit(silhouette.ViewportPerspective);
            w.WriteBit(!silhouette.Wires.empty());
            if (!silhouette.Wires.empty()) {
                w.WriteBitLong(static_cast<int32_t>(silhouette.Wires.size()));
                for (const auto &wire : silhouette.Wires)
                    writeWire(wire);
            }
        }
        // A clear bit would make readModelerGeometry look for ACIS data at this place, and none is
        // ever written here.
        w.WriteBit(true); // ACIS empty
    }
    if (R2007Plus)
        w.WriteBitLong(0); // material entries
    if (R2013Plus) {
        w.WriteBit(!(geometry.GetGuid() == entities::Guid{}));
        writeGuid(geometry.GetGuid());
        w.WriteBitLong(0);
    }
}

// Writes the text as a single block with a closing 0 length. The caller must make sure that the
// data is present and not empty: an empty block's length would itself be taken as the end of the
// list, leaving the closing 0 unread.
void DwgObjectWriter::writeModelerGeometryData(const entities::ModelerGeometry &geometry)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteBit(false);
    w.WriteBitShort(1);
    // The same Decode serves both directions, so it has to be its own inverse for the reader to
    // get the original text back.
    const io::Bytes text = io::AcisTextCodec::Decode(*geometry.AcisData());
    w.WriteBitLong(static_cast<int32_t>(text.size()));
    w.WriteBytes(text);
    w.WriteBitLong(0);
}

void DwgObjectWriter::writeWire(const entities::ModelerGeometry::Wire &wire)
{
    IDwgStreamWriter &w = *_writer;
    w.WriteByte(wire.Type);
    w.WriteBitLong(wire.SelectionMarker);
    // A true colour has no index of its own: its nearest index is written.
    w.WriteBitShort(wire.Color.IsTrueColor() ? wire.Color.GetApproxIndex() : wire.Color.Index());
    w.WriteBitLong(wire.AcisIndex);
    w.WriteBitLong(static_cast<int32_t>(wire.Points.size()));
    for (const auto &p : wire.Points)
        w.Write3BitDouble(p);
    w.WriteBit(wire.ApplyTransformPresent);
    // The transform fields depend on the bit just written; readWire expects all eight of them or
    // none.
    if (wire.ApplyTransformPresent) {
        w.Write3BitDouble(wire.XAxis);
        w.Write3BitDouble(wire.YAxis);
        w.Write3BitDouble(wire.ZAxis);
        w.Write3BitDouble(wire.Translation);
        w.WriteBitDouble(wire.Scale);
        w.WriteBit(wire.HasRotation);
        w.WriteBit(wire.HasReflection);
        w.WriteBit(wire.HasShear);
    }
}

// From R2007 a null history reference fills the slot that readSolid3D reads, so a history handle
// found on reading is not passed on.
void DwgObjectWriter::writeSolid3D(const entities::Solid3D &solid)
{
    writeModelerGeometry(solid);
    if (R2007Plus)
        _writer->HandleReference(DwgReferenceType::HardOwnership, uint64_t(0));
}

} // namespace ostrel::dwg
