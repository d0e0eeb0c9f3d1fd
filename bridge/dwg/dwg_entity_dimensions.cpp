// The dimension records, read and written: the data every kind shares, the fields of each kind
// and the style and block handles.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "io/cad_exception.h"

namespace ostrel::dwg {

using document::DwgReferenceType;
using math::XY;
using math::XYZ;

// ---- reading ----------------------------------------------------------------------------------

void DwgObjectReader::readCommonDimensionData(io::CadDimensionTemplate &tmpl)
{
    // The fields have no markers, so position alone tells them apart. The order and the version
    // conditions must match writeCommonDimensionData, or the fields that follow are read from the
    // wrong place.
    auto &dimension = *tmpl.Dimension();
    IDwgStreamReader &r = *_mergedReaders;
    if (R2010Plus) dimension.SetVersion(r.ReadByte());
    dimension.SetNormal(r.Read3BitDouble());
    // The stream holds this point and the insertion point as X and Y with a single elevation for
    // both. A middle of (4, 5), an elevation of 2 and an insertion of (1, 1) give (4, 5, 2) and
    // (1, 1, 2).
    const XY middle = r.Read2RawDouble();
    const double elevation = r.ReadBitDouble();
    dimension.SetTextMiddlePoint(XYZ(middle.X, middle.Y, elevation));
    // The bit is inverted: a clear lowest bit means a user defined location. The other bits are
    // ignored, so 0 and 2 give true while 1 and 3 give false.
    dimension.SetIsTextUserDefinedLocation((r.ReadByte() & 1) == 0);
    const std::string text = r.ReadVariableText();
    // An empty string stands for no text of its own. The writer stores a missing text as an empty
    // string, so a dimension with an explicitly empty text comes back with none.
    dimension.SetText(text.empty() ? std::nullopt : std::optional<std::string>(text));
    dimension.SetTextRotation(r.ReadBitDouble());
    dimension.SetHorizontalDirection(r.ReadBitDouble());
    // These four numbers are read to keep the position and then dropped. The writer fills their
    // places with 1.0, 1.0, 1.0 and 0.0.
    r.ReadBitDouble();
    r.ReadBitDouble();
    r.ReadBitDouble();
    r.ReadBitDouble();
    if (R2000Plus) {
        dimension.SetAttachmentPoint(static_cast<entities::AttachmentPointType>(r.ReadBitShort()));
        dimension.SetLineSpacingStyle(static_cast<entities::LineSpacingStyleType>(r.ReadBitShort()));
        dimension.SetLineSpacingFactor(r.ReadBitDouble());
        // The writer stores the measurement here; on reading it is dropped.
        r.ReadBitDouble();
    }
    if (R2007Plus) {
        // The first of the three bits is dropped, and the writer stores false for it. Leaving out
        // this read would shift both arrow flags by one.
        r.ReadBit();
        dimension.SetFlipArrow1(r.ReadBit());
        dimension.SetFlipArrow2(r.ReadBit());
    }
    const XY insertion = r.Read2RawDouble();
    dimension.SetInsertionPoint(XYZ(insertion.X, insertion.Y, elevation));
}

void DwgObjectReader::readCommonDimensionAlignedData(io::CadDimensionTemplate &tmpl)
{
    // The cast is not checked at run time. The template has to hold a DimensionAligned or a type
    // derived from it, as in readDimAligned and readDimLinear; with another kind the behaviour is
    // undefined.
    auto &dimension = static_cast<entities::DimensionAligned &>(*tmpl.Dimension());
    IDwgStreamReader &r = *_mergedReaders;
    dimension.SetFirstPoint(r.Read3BitDouble());
    dimension.SetSecondPoint(r.Read3BitDouble());
    // The definition point comes after the two measured points here, while the ordinate, radius
    // and arc records begin with it.
    dimension.SetDefinitionPoint(r.Read3BitDouble());
    dimension.SetExtLineRotation(r.ReadBitDouble());
}

void DwgObjectReader::readCommonDimensionHandles(io::CadDimensionTemplate &tmpl)
{
    // Nothing but position tells the two handles apart: style first, then block. Both are read
    // whatever the first one gives, and a zero handle leaves its field in the template as it was.
    if (const uint64_t h = handleReference()) tmpl.StyleHandle = h;
    if (const uint64_t h = handleReference()) tmpl.BlockHandle = h;
}

namespace {

// Fills the caller's pointer, so the caller keeps the exact type for the setters of that kind,
// while the shared readers reach the dimension through the template. T is deduced from the
// pointer, so its declaration picks the kind.
template <class T>
std::shared_ptr<io::CadDimensionTemplate> NewDimension(std::shared_ptr<T> &dimension)
{
    dimension = NewEntity<T>();
    return NewTemplate<io::CadDimensionTemplate>(dimension);
}

} // namespace

// The steps here are the pattern for the readers below: common entity data, common dimension data,
// the fields of the kind, then the handles. The record is read front to back, so the first three
// cannot change places.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimOrdinate()
{
    std::shared_ptr<entities::DimensionOrdinate> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    dimension->SetDefinitionPoint(r.Read3BitDouble());
    dimension->SetFeatureLocation(r.Read3BitDouble());
    dimension->SetLeaderEndpoint(r.Read3BitDouble());
    // Only the lowest bit counts: 1 and 3 select the X type, 0 and 2 do not.
    dimension->SetIsOrdinateTypeX((r.ReadByte() & 1) != 0);
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

// An aligned record with a rotation after it. writeDimensionLinear is built the same way, so a
// change to the aligned part affects both kinds.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimLinear()
{
    std::shared_ptr<entities::DimensionLinear> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    readCommonDimensionAlignedData(*tmpl);
    dimension->SetRotation(_mergedReaders->ReadBitDouble());
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

// The aligned part covers all the fields of this kind, so nothing of its own is read between it
// and the handles.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimAligned()
{
    std::shared_ptr<entities::DimensionAligned> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    readCommonDimensionAlignedData(*tmpl);
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

// Holds the same four points as the two-line angular record but starts with the definition point,
// which comes last there. Exchanging the two orders would mix up the points without any error,
// since they are all encoded alike.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimAngular3pt()
{
    std::shared_ptr<entities::DimensionAngular3Pt> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    dimension->SetDefinitionPoint(r.Read3BitDouble());
    dimension->SetFirstPoint(r.Read3BitDouble());
    dimension->SetSecondPoint(r.Read3BitDouble());
    dimension->SetAngleVertex(r.Read3BitDouble());
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

// Creates a DimensionAngular2Line and is the counterpart of writeDimensionAngular2Line.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimLine2pt()
{
    std::shared_ptr<entities::DimensionAngular2Line> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    const XY arc = r.Read2RawDouble();
    // The stream holds just X and Y for the arc point, and Z comes from the text middle point.
    // readCommonDimensionData must therefore have run before: an arc of (3, 4) at elevation 2
    // becomes (3, 4, 2).
    dimension->SetDimensionArc(XYZ(arc.X, arc.Y, dimension->TextMiddlePoint().Z));
    dimension->SetFirstPoint(r.Read3BitDouble());
    dimension->SetSecondPoint(r.Read3BitDouble());
    dimension->SetAngleVertex(r.Read3BitDouble());
    dimension->SetDefinitionPoint(r.Read3BitDouble());
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimRadius()
{
    std::shared_ptr<entities::DimensionRadius> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // Definition point first, then the vertex; readDimDiameter takes the two in the opposite
    // order, and each agrees with its own writer.
    dimension->SetDefinitionPoint(r.Read3BitDouble());
    dimension->SetAngleVertex(r.Read3BitDouble());
    dimension->SetLeaderLength(r.ReadBitDouble());
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimDiameter()
{
    std::shared_ptr<entities::DimensionDiameter> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    dimension->SetAngleVertex(r.Read3BitDouble());
    dimension->SetDefinitionPoint(r.Read3BitDouble());
    dimension->SetLeaderLength(r.ReadBitDouble());
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimArc()
{
    std::shared_ptr<entities::DimensionArc> dimension;
    auto tmpl = NewDimension(dimension);
    readCommonEntityData(*tmpl);
    readCommonDimensionData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    dimension->SetDefinitionPoint(r.Read3BitDouble());
    dimension->SetFirstPoint(r.Read3BitDouble());
    dimension->SetSecondPoint(r.Read3BitDouble());
    dimension->SetCenter(r.Read3BitDouble());
    // The two flags do not change the layout. The angles are stored for a full arc too, and both
    // leader points are stored without a leader, so none of these reads may be made conditional.
    dimension->SetIsPartial(r.ReadBit());
    dimension->SetStartAngle(r.ReadBitDouble());
    dimension->SetEndAngle(r.ReadBitDouble());
    dimension->SetHasLeader(r.ReadBit());
    dimension->SetLeaderPoint1(r.Read3BitDouble());
    dimension->SetLeaderPoint2(r.Read3BitDouble());
    readCommonDimensionHandles(*tmpl);
    return tmpl;
}

// ---- writing ----------------------------------------------------------------------------------

void DwgObjectWriter::writeCommonDimensionData(entities::Dimension &dimension)
{
    // Writes what readCommonDimensionData reads, in the same order, and adds the two handles at
    // the end. The version byte exists from R2010 on only.
    if (R2010Plus) _writer->WriteByte(dimension.Version());
    _writer->Write3BitDouble(dimension.Normal());
    _writer->Write2RawDouble(XY(dimension.TextMiddlePoint()));
    // The elevation is taken from the insertion point, and the Z of the text middle point is not
    // written. With a middle at Z 5 and an insertion at Z 2, both come back at Z 2.
    _writer->WriteBitDouble(dimension.InsertionPoint().Z);
    // Inverted as in the reader: 0 says that the user placed the text.
    _writer->WriteByte(dimension.IsTextUserDefinedLocation() ? 0 : 1);
    _writer->WriteVariableText(dimension.Text().value_or(std::string()));
    _writer->WriteBitDouble(dimension.TextRotation());
    _writer->WriteBitDouble(dimension.HorizontalDirection());
    _writer->WriteBitDouble(1.0);
    _writer->WriteBitDouble(1.0);
    _writer->WriteBitDouble(1.0);
    _writer->WriteBitDouble(0.0);
    if (R2000Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(dimension.AttachmentPoint()));
        _writer->WriteBitShort(static_cast<int16_t>(dimension.LineSpacingStyle()));
        _writer->WriteBitDouble(dimension.LineSpacingFactor());
        _writer->WriteBitDouble(dimension.Measurement());
    }
    if (R2007Plus) {
        _writer->WriteBit(false);
        _writer->WriteBit(dimension.FlipArrow1());
        _writer->WriteBit(dimension.FlipArrow2());
    }
    _writer->Write2RawDouble(XY(dimension.InsertionPoint()));
    // The handles are issued here, before the fields of the kind, whereas the reader asks for them
    // last. What must agree is their order among themselves: style, then block.
    handle(DwgReferenceType::HardPointer, dimension.Style().get());
    handle(DwgReferenceType::HardPointer, dimension.GetBlock().get());
}

// Like the other writers of a single kind, this writes just its own fields. The reader expects the
// common dimension data first, so writeCommonDimensionData has to run before it.
void DwgObjectWriter::writeDimensionOrdinate(entities::DimensionOrdinate &dimension)
{
    _writer->Write3BitDouble(dimension.DefinitionPoint());
    _writer->Write3BitDouble(dimension.FeatureLocation());
    _writer->Write3BitDouble(dimension.LeaderEndpoint());
    _writer->WriteByte(dimension.IsOrdinateTypeX() ? 1 : 0);
}

// Also serves as the first part of a linear dimension, so a field added here would appear in that
// record too.
void DwgObjectWriter::writeDimensionAligned(entities::DimensionAligned &dimension)
{
    _writer->Write3BitDouble(dimension.FirstPoint());
    _writer->Write3BitDouble(dimension.SecondPoint());
    _writer->Write3BitDouble(dimension.DefinitionPoint());
    _writer->WriteBitDouble(dimension.ExtLineRotation());
}

void DwgObjectWriter::writeDimensionLinear(entities::DimensionLinear &dimension)
{
    writeDimensionAligned(dimension);
    _writer->WriteBitDouble(dimension.Rotation());
}

void DwgObjectWriter::writeDimensionAngular3Pt(entities::DimensionAngular3Pt &dimension)
{
    _writer->Write3BitDouble(dimension.DefinitionPoint());
    _writer->Write3BitDouble(dimension.FirstPoint());
    _writer->Write3BitDouble(dimension.SecondPoint());
    _writer->Write3BitDouble(dimension.AngleVertex());
}

// The arc point loses its Z here; readDimLine2pt replaces it with the shared elevation.
void DwgObjectWriter::writeDimensionAngular2Line(entities::DimensionAngular2Line &dimension)
{
    _writer->Write2RawDouble(XY(dimension.GetDimensionArc()));
    _writer->Write3BitDouble(dimension.FirstPoint());
    _writer->Write3BitDouble(dimension.SecondPoint());
    _writer->Write3BitDouble(dimension.AngleVertex());
    _writer->Write3BitDouble(dimension.DefinitionPoint());
}

void DwgObjectWriter::writeDimensionRadius(entities::DimensionRadius &dimension)
{
    _writer->Write3BitDouble(dimension.DefinitionPoint());
    _writer->Write3BitDouble(dimension.AngleVertex());
    _writer->WriteBitDouble(dimension.LeaderLength());
}

// The vertex goes first, the reverse of writeDimensionRadius, as readDimDiameter expects.
void DwgObjectWriter::writeDimensionDiameter(entities::DimensionDiameter &dimension)
{
    _writer->Write3BitDouble(dimension.AngleVertex());
    _writer->Write3BitDouble(dimension.DefinitionPoint());
    _writer->WriteBitDouble(dimension.LeaderLength());
}

// Writes all the fields whatever the partial and leader flags say, because readDimArc reads them
// unconditionally.
void DwgObjectWriter::writeDimensionArc(entities::DimensionArc &dimension)
{
    _writer->Write3BitDouble(dimension.DefinitionPoint());
    _writer->Write3BitDouble(dimension.FirstPoint());
    _writer->Write3BitDouble(dimension.SecondPoint());
    _writer->Write3BitDouble(dimension.Center());
    _writer->WriteBit(dimension.IsPartial());
    _writer->WriteBitDouble(dimension.StartAngle());
    _writer->WriteBitDouble(dimension.EndAngle());
    _writer->WriteBit(dimension.HasLeader());
    _writer->Write3BitDouble(dimension.LeaderPoint1());
    _writer->Write3BitDouble(dimension.LeaderPoint2());
}

} // namespace ostrel::dwg
