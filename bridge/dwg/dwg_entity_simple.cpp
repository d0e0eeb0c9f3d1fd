// The simple entity records, read and written: lines, points, circles and arcs, ellipses, rays,
// construction lines, solids (and traces), 3D faces, shapes, tolerances and SEQEND.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_table_record_fields.h"

#include "entities/seqend.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_leader_template.h"

namespace ostrel::dwg {

using document::DwgReferenceType;
using math::XY;
using math::XYZ;

namespace {

// A radius the model refuses (zero or less) becomes the smallest one it takes.
double ReadableRadius(double radius) { return radius > 0 ? radius : 1e-12; }

} // namespace

// ---- reading ----------------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readLine()
{
    auto line = NewEntity<entities::Line>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(line);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // R13 and R14 store two full points. Later versions store each end coordinate relative to the
    // start coordinate, and share one bit that says whether Z is left out.
    if (R13_14Only) {
        line->SetStartPoint(r.Read3BitDouble());
        line->SetEndPoint(r.Read3BitDouble());
    } else {
        const bool zeroZ = r.ReadBit();
        XYZ start, end;
        // Start and end alternate axis by axis, because each end value is decoded with its start
        // value as the default. Reading the whole start point first would break the sequence
        // writeLine produces.
        start.X = _objectReader->ReadDouble();
        end.X = r.ReadBitDoubleWithDefault(start.X);
        start.Y = _objectReader->ReadDouble();
        end.Y = r.ReadBitDoubleWithDefault(start.Y);
        // When the bit is set, no Z is stored for either point, and both keep the value a new XYZ
        // has.
        if (!zeroZ) {
            start.Z = _objectReader->ReadDouble();
            end.Z = r.ReadBitDoubleWithDefault(start.Z);
        }
        line->SetStartPoint(start);
        line->SetEndPoint(end);
    }
    // Thickness and normal close the record in both forms, in the compact codings that writeLine
    // uses.
    line->SetThickness(r.ReadBitThickness());
    line->SetNormal(r.ReadBitExtrusion());
    return tmpl;
}

// The record has the same layout for each version handled here. The rotation comes after the
// normal, as in writePoint.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readPoint()
{
    auto point = NewEntity<entities::Point>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(point);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    point->SetLocation(r.Read3BitDouble());
    point->SetThickness(r.ReadBitThickness());
    point->SetNormal(r.ReadBitExtrusion());
    point->SetRotation(r.ReadBitDouble());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readCircle()
{
    auto circle = NewEntity<entities::Circle>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(circle);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    circle->SetCenter(r.Read3BitDouble());
    // A radius of -3 or 0 becomes 1e-12, and so does NaN, because the comparison with 0 is then
    // false. One bad value therefore does not make the setter refuse the circle, and the rest of
    // the record is still read.
    circle->SetRadius(ReadableRadius(r.ReadBitDouble()));
    circle->SetThickness(r.ReadBitThickness());
    circle->SetNormal(r.ReadBitExtrusion());
    return tmpl;
}

// The first four fields are those of a circle, and the two angles follow. writeArc relies on this
// by calling writeCircle for the shared part, so the two readers must keep the same order.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readArc()
{
    auto arc = NewEntity<entities::Arc>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(arc);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    arc->SetCenter(r.Read3BitDouble());
    arc->SetRadius(ReadableRadius(r.ReadBitDouble()));
    arc->SetThickness(r.ReadBitThickness());
    arc->SetNormal(r.ReadBitExtrusion());
    arc->SetStartAngle(r.ReadBitDouble());
    arc->SetEndAngle(r.ReadBitDouble());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readEllipse()
{
    auto ellipse = NewEntity<entities::Ellipse>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(ellipse);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    ellipse->SetCenter(r.Read3BitDouble());
    ellipse->SetMajorAxisEndPoint(r.Read3BitDouble());
    // The normal is a full point here, not the compact extrusion used for circles and arcs.
    ellipse->SetNormal(r.Read3BitDouble());
    // The ratio does not go straight to its setter as the other fields do. The helper gets the
    // getter, the setter and the value just read, so the stream moves past the field whatever
    // becomes of the value.
    fields::SetAccepted(*ellipse, &entities::Ellipse::RadiusRatio, &entities::Ellipse::SetRadiusRatio, r.ReadBitDouble(),
                        refusedValue());
    ellipse->SetStartParameter(r.ReadBitDouble());
    ellipse->SetEndParameter(r.ReadBitDouble());
    return tmpl;
}

// A ray is a point and a direction, with neither thickness nor normal after the common data.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readRay()
{
    auto ray = NewEntity<entities::Ray>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(ray);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    ray->SetStartPoint(r.Read3BitDouble());
    ray->SetDirection(r.Read3BitDouble());
    return tmpl;
}

// The same two fields as a ray. Only the entity type differs.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readXLine()
{
    auto xline = NewEntity<entities::XLine>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(xline);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    xline->SetFirstPoint(r.Read3BitDouble());
    xline->SetDirection(r.Read3BitDouble());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readSolid()
{
    auto solid = NewEntity<entities::Solid>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(solid);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    solid->SetThickness(r.ReadBitThickness());
    // The record stores one height for the whole solid, and each corner takes it as its Z.
    const double elevation = r.ReadBitDouble();
    // Each call takes the next pair of raw doubles from the stream, so the order of the calls is
    // the order of the corners. Keep them in separate statements: as arguments of a single call
    // their order would not be fixed.
    auto corner = [&] {
        const XY p = r.Read2RawDouble();
        return XYZ(p.X, p.Y, elevation);
    };
    solid->SetFirstCorner(corner());
    solid->SetSecondCorner(corner());
    solid->SetThirdCorner(corner());
    solid->SetFourthCorner(corner());
    solid->SetNormal(r.ReadBitExtrusion());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::read3dFace()
{
    auto face = NewEntity<entities::Face3D>();
    auto tmpl = NewTemplate<io::CadEntityTemplate>(face);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // The old form has four full points and a flags field that is present in each record, so it
    // returns early. The bits below exist only in the later form.
    if (R13_14Only) {
        face->SetFirstCorner(r.Read3BitDouble());
        face->SetSecondCorner(r.Read3BitDouble());
        face->SetThirdCorner(r.Read3BitDouble());
        face->SetFourthCorner(r.Read3BitDouble());
        face->SetFlags(static_cast<entities::InvisibleEdgeFlags>(r.ReadBitShort()));
        return tmpl;
    }
    // The bit is set when the flags are absent, so the test on it further down is inverted.
    const bool noFlags = r.ReadBit();
    const bool zeroZ = r.ReadBit();
    XYZ first;
    first.X = _objectReader->ReadDouble();
    first.Y = _objectReader->ReadDouble();
    // The bit concerns the first corner alone. The other corners carry their own Z through the
    // defaulted points.
    if (!zeroZ) first.Z = _objectReader->ReadDouble();
    face->SetFirstCorner(first);
    // Each corner is coded against the one before it: the second against the first, the third
    // against the second, the fourth against the third. An error in one corner therefore spreads
    // to those after it.
    const XYZ second = r.Read3BitDoubleWithDefault(first);
    face->SetSecondCorner(second);
    const XYZ third = r.Read3BitDoubleWithDefault(second);
    face->SetThirdCorner(third);
    face->SetFourthCorner(r.Read3BitDoubleWithDefault(third));
    // Without stored flags the face keeps the ones it was created with.
    if (!noFlags) face->SetFlags(static_cast<entities::InvisibleEdgeFlags>(r.ReadBitShort()));
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readShape()
{
    auto shape = NewEntity<entities::Shape>();
    auto tmpl = NewTemplate<io::CadShapeTemplate>(shape);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    shape->SetInsertionPoint(r.Read3BitDouble());
    shape->SetSize(r.ReadBitDouble());
    shape->SetRotation(r.ReadBitDouble());
    shape->SetRelativeXScale(r.ReadBitDouble());
    shape->SetObliqueAngle(r.ReadBitDouble());
    // Thickness is a plain double and the normal below a full point, unlike the compact forms in
    // lines and circles. Taking the compact readers here would lose the position in the stream.
    shape->SetThickness(r.ReadBitDouble());
    // The field is a signed short but the index is unsigned. An index of 40000 arrives as -25536,
    // and the cast gives 40000 again. It goes to both the entity and the template.
    const auto index = static_cast<uint16_t>(r.ReadBitShort());
    shape->SetShapeIndex(index);
    tmpl->ShapeIndex = index;
    shape->SetNormal(r.Read3BitDouble());
    // A zero handle means that no shape file is named, and the template field is then left as it
    // was.
    if (const uint64_t h = handleReference()) tmpl->ShapeFileHandle = h;
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readTolerance()
{
    auto tolerance = NewEntity<entities::Tolerance>();
    auto tmpl = NewTemplate<io::CadToleranceTemplate>(tolerance);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // R13 and R14 have three more fields in front of the insertion point. Their values are not
    // used, but they must be read to reach it.
    if (R13_14Only) {
        r.ReadBitShort();
        r.ReadBitDouble();
        r.ReadBitDouble();
    }
    tolerance->SetInsertionPoint(r.Read3BitDouble());
    tolerance->SetDirection(r.Read3BitDouble());
    tolerance->SetNormal(r.Read3BitDouble());
    tolerance->SetText(r.ReadVariableText());
    // The dimension style is known only by its handle at this point, so it is kept in the
    // template. Zero leaves the field untouched.
    if (const uint64_t h = handleReference()) tmpl->DimensionStyleHandle = h;
    return tmpl;
}

// The record has no fields of its own after the common entity data.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readSeqend()
{
    auto tmpl = NewTemplate<io::CadEntityTemplate>(NewEntity<entities::Seqend>());
    readCommonEntityData(*tmpl);
    return tmpl;
}

// ---- writing ----------------------------------------------------------------------------------

void DwgObjectWriter::writeLine(entities::Line &line)
{
    const XYZ start = line.StartPoint();
    const XYZ end = line.EndPoint();
    if (R13_14Only) {
        _writer->Write3BitDouble(start);
        _writer->Write3BitDouble(end);
    } else {
        // Both heights must be 0 for the short form, since the one bit speaks for both points.
        // With a start Z of 0 and an end Z of 5 the bit is clear and both are written.
        const bool zeroZ = start.Z == 0.0 && end.Z == 0.0;
        _writer->WriteBit(zeroZ);
        // The same alternation of start and end as in readLine, with the start value as the
        // default for the end. For a line parallel to the Y axis the end X equals its default.
        _writer->WriteRawDouble(start.X);
        _writer->WriteBitDoubleWithDefault(end.X, start.X);
        _writer->WriteRawDouble(start.Y);
        _writer->WriteBitDoubleWithDefault(end.Y, start.Y);
        if (!zeroZ) {
            _writer->WriteRawDouble(start.Z);
            _writer->WriteBitDoubleWithDefault(end.Z, start.Z);
        }
    }
    _writer->WriteBitThickness(line.Thickness());
    _writer->WriteBitExtrusion(line.Normal());
}

// Rotation goes last, where readPoint looks for it.
void DwgObjectWriter::writePoint(entities::Point &point)
{
    _writer->Write3BitDouble(point.Location());
    _writer->WriteBitThickness(point.Thickness());
    _writer->WriteBitExtrusion(point.Normal());
    _writer->WriteBitDouble(point.Rotation());
}

// writeArc also uses this method, so a field added or moved here changes the arc record as well.
void DwgObjectWriter::writeCircle(entities::Circle &circle)
{
    _writer->Write3BitDouble(circle.Center());
    _writer->WriteBitDouble(circle.Radius());
    _writer->WriteBitThickness(circle.Thickness());
    _writer->WriteBitExtrusion(circle.Normal());
}

void DwgObjectWriter::writeArc(entities::Arc &arc)
{
    // An arc record begins exactly like a circle record, and the angles are appended after the
    // normal.
    writeCircle(arc);
    _writer->WriteBitDouble(arc.StartAngle());
    _writer->WriteBitDouble(arc.EndAngle());
}

// Center, axis end point and normal are full points, followed by the ratio and the two parameters,
// just as readEllipse takes them.
void DwgObjectWriter::writeEllipse(entities::Ellipse &ellipse)
{
    _writer->Write3BitDouble(ellipse.Center());
    _writer->Write3BitDouble(ellipse.MajorAxisEndPoint());
    _writer->Write3BitDouble(ellipse.Normal());
    _writer->WriteBitDouble(ellipse.RadiusRatio());
    _writer->WriteBitDouble(ellipse.StartParameter());
    _writer->WriteBitDouble(ellipse.EndParameter());
}

// No thickness or normal is written, in line with readRay.
void DwgObjectWriter::writeRay(entities::Ray &ray)
{
    _writer->Write3BitDouble(ray.StartPoint());
    _writer->Write3BitDouble(ray.Direction());
}

// Uses the same two-point layout as writeRay.
void DwgObjectWriter::writeXLine(entities::XLine &xline)
{
    _writer->Write3BitDouble(xline.FirstPoint());
    _writer->Write3BitDouble(xline.Direction());
}

void DwgObjectWriter::writeSolid(entities::Solid &solid)
{
    _writer->WriteBitThickness(solid.Thickness());
    // The Z of the first corner serves as the elevation for all four. Corners at heights 1, 2, 2
    // and 2 are read back at height 1, because the pairs below hold only X and Y.
    _writer->WriteBitDouble(solid.FirstCorner().Z);
    _writer->Write2RawDouble(XY(solid.FirstCorner()));
    _writer->Write2RawDouble(XY(solid.SecondCorner()));
    _writer->Write2RawDouble(XY(solid.ThirdCorner()));
    _writer->Write2RawDouble(XY(solid.FourthCorner()));
    _writer->WriteBitExtrusion(solid.Normal());
}

void DwgObjectWriter::writeFace3D(entities::Face3D &face)
{
    // The flags are converted once, so that the presence bit and the field at the end test the
    // same value.
    const auto flags = static_cast<int16_t>(face.Flags());
    if (R13_14Only) {
        _writer->Write3BitDouble(face.FirstCorner());
        _writer->Write3BitDouble(face.SecondCorner());
        _writer->Write3BitDouble(face.ThirdCorner());
        _writer->Write3BitDouble(face.FourthCorner());
        _writer->WriteBitShort(flags);
        return;
    }
    const XYZ first = face.FirstCorner();
    // Testing the first corner is enough. If the second corner lies at Z 5 while the first is at
    // 0, its height is still stored, coded against the default of 0.
    const bool zeroZ = first.Z == 0.0;
    // The presence bit is inverted: true says that no flags follow. It must agree with the
    // condition on the last write of this method.
    _writer->WriteBit(flags == 0);
    _writer->WriteBit(zeroZ);
    _writer->WriteRawDouble(first.X);
    _writer->WriteRawDouble(first.Y);
    if (!zeroZ) _writer->WriteRawDouble(first.Z);
    // The defaults must be the same neighbours read3dFace uses, each corner against its
    // predecessor. Using the first corner for all would make the reader rebuild different points.
    _writer->Write3BitDoubleWithDefault(face.SecondCorner(), first);
    _writer->Write3BitDoubleWithDefault(face.ThirdCorner(), face.SecondCorner());
    _writer->Write3BitDoubleWithDefault(face.FourthCorner(), face.ThirdCorner());
    if (flags != 0) _writer->WriteBitShort(flags);
}

void DwgObjectWriter::writeShape(entities::Shape &shape)
{
    _writer->Write3BitDouble(shape.InsertionPoint());
    _writer->WriteBitDouble(shape.Size());
    _writer->WriteBitDouble(shape.Rotation());
    _writer->WriteBitDouble(shape.RelativeXScale());
    _writer->WriteBitDouble(shape.ObliqueAngle());
    _writer->WriteBitDouble(shape.Thickness());
    // The cast keeps the 16 bits of the index, and readShape casts them back to unsigned. An index
    // of 40000 is stored as -25536.
    _writer->WriteBitShort(static_cast<int16_t>(shape.ShapeIndex()));
    _writer->Write3BitDouble(shape.Normal());
    // The slot for the shape file is filled with a 0 handle, so the record keeps its layout. On 0,
    // readShape leaves ShapeFileHandle unset.
    _writer->HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
}

void DwgObjectWriter::writeTolerance(entities::Tolerance &tolerance)
{
    // Fills the three extra fields of the old form with zeros, so that readTolerance finds the
    // insertion point where it expects it.
    if (R13_14Only) {
        _writer->WriteBitShort(0);
        _writer->WriteBitDouble(0.0);
        _writer->WriteBitDouble(0.0);
    }
    _writer->Write3BitDouble(tolerance.InsertionPoint());
    _writer->Write3BitDouble(tolerance.Direction());
    _writer->Write3BitDouble(tolerance.Normal());
    // A tolerance without a text is written with an empty one, since the field cannot be left out.
    _writer->WriteVariableText(tolerance.Text().value_or(std::string()));
    handle(DwgReferenceType::HardPointer, tolerance.Style().get());
}

} // namespace ostrel::dwg
