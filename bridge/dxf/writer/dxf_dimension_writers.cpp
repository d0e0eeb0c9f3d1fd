// The DIMENSION and ARC_DIMENSION records: the part every dimension shares, then its kind's.
#include <typeinfo>

#include "document/block_record.h"
#include "document/dimension_style.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/dimension.h"
#include "entities/dimension_kinds.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::DxfValue;
using namespace entities;

namespace {

// typeid on a polymorphic object gives its run-time class, so a class derived from T is refused
// here, where a dynamic_cast would accept it.
template <class T, class U> bool isExactly(const U &object) { return typeid(object) == typeid(T); }

// Flags go out as 16-bit integers, 0 or 1.
DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

} // namespace

// The shared AcDbDimension part comes first, then one part chosen by the run-time class. An arc
// dimension uses 41, 70 and 71 in both parts with different meanings, so the 100 marker between
// them must stay where it is.
void DxfSectionWriterBase::writeDimension(const Dimension &dimension)
{
    const auto *map = classMap(Dimension::DxfDescriptor());
    writer_.WriteValue(100, "AcDbDimension");
    // A dimension without a block has no group 2, just as one without a style has no group 3.
    if (const auto block = dimension.GetBlock()) writer_.WriteValue(2, block->Name(), map);
    writer_.Write(10, dimension.DefinitionPoint(), map);
    writer_.Write(11, dimension.TextMiddlePoint(), map);
    writer_.Write(12, dimension.InsertionPoint(), map);
    writer_.WriteValue(53, dimension.TextRotation(), map);
    writer_.WriteValue(70, static_cast<int16_t>(dimension.Flags()), map);
    writer_.WriteValue(71, static_cast<int16_t>(dimension.AttachmentPoint()), map);
    writer_.WriteValue(72, static_cast<int16_t>(dimension.LineSpacingStyle()), map);
    writer_.WriteValue(41, dimension.LineSpacingFactor(), map);
    // From AC1021 on both groups are written even when neither arrow is flipped.
    if (version_ >= document::ACadVersion::AC1021) {
        writer_.Write(74, flag16(dimension.FlipArrow1()), map);
        writer_.Write(75, flag16(dimension.FlipArrow2()), map);
    }
    // Text that is absent and text that is empty both leave out group 1.
    if (dimension.Text() && !dimension.Text()->empty()) writer_.WriteValue(1, *dimension.Text(), map);
    writer_.Write(210, dimension.Normal(), map);
    if (const auto style = dimension.Style()) writer_.WriteValue(3, style->Name(), map);

    // The only kind tested without isExactly, because a DimensionLinear is also a DimensionAligned
    // and gets its addition inside this branch. Any other class derived from DimensionAligned
    // would be written as a plain aligned dimension.
    if (auto *aligned = dynamic_cast<const DimensionAligned *>(&dimension)) {
        const auto *m = classMap(DimensionAligned::DxfDescriptor());
        writer_.WriteValue(100, "AcDbAlignedDimension");
        writer_.Write(13, aligned->FirstPoint(), m);
        writer_.Write(14, aligned->SecondPoint(), m);
        if (auto *linear = dynamic_cast<const DimensionLinear *>(aligned)) {
            const auto *lm = classMap(DimensionLinear::DxfDescriptor());
            // The rotation comes before the marker, so it belongs to the AcDbAlignedDimension part
            // and the AcDbRotatedDimension part holds no groups.
            writer_.WriteValue(50, linear->Rotation(), lm);
            writer_.WriteValue(100, "AcDbRotatedDimension");
        }
    } else if (auto *radius = dynamic_cast<const DimensionRadius *>(&dimension);
               radius && isExactly<DimensionRadius>(dimension)) {
        const auto *m = classMap(DimensionRadius::DxfDescriptor());
        writer_.WriteValue(100, "AcDbRadialDimension");
        writer_.Write(15, radius->AngleVertex(), m);
        writer_.WriteValue(40, radius->LeaderLength(), m);
    } else if (auto *diameter = dynamic_cast<const DimensionDiameter *>(&dimension);
               diameter && isExactly<DimensionDiameter>(dimension)) {
        // Same codes as for the radius, 15 and 40; only the marker tells the two kinds apart.
        const auto *m = classMap(DimensionDiameter::DxfDescriptor());
        writer_.WriteValue(100, "AcDbDiametricDimension");
        writer_.Write(15, diameter->AngleVertex(), m);
        writer_.WriteValue(40, diameter->LeaderLength(), m);
    } else if (auto *two = dynamic_cast<const DimensionAngular2Line *>(&dimension);
               two && isExactly<DimensionAngular2Line>(dimension)) {
        const auto *m = classMap(DimensionAngular2Line::DxfDescriptor());
        writer_.WriteValue(100, "AcDb2LineAngularDimension");
        writer_.Write(13, two->FirstPoint(), m);
        writer_.Write(14, two->SecondPoint(), m);
        writer_.Write(15, two->AngleVertex(), m);
        writer_.Write(16, two->GetDimensionArc(), m);
    } else if (auto *three = dynamic_cast<const DimensionAngular3Pt *>(&dimension);
               three && isExactly<DimensionAngular3Pt>(dimension)) {
        const auto *m = classMap(DimensionAngular3Pt::DxfDescriptor());
        writer_.WriteValue(100, "AcDb3PointAngularDimension");
        // 13, 14 and 15 are used as in the two-line kind, but there is no 16 here.
        writer_.Write(13, three->FirstPoint(), m);
        writer_.Write(14, three->SecondPoint(), m);
        writer_.Write(15, three->AngleVertex(), m);
    } else if (auto *arc = dynamic_cast<const DimensionArc *>(&dimension);
               arc && isExactly<DimensionArc>(dimension)) {
        const auto *m = classMap(DimensionArc::DxfDescriptor());
        writer_.WriteValue(100, "AcDbArcDimension");
        writer_.Write(13, arc->FirstPoint(), m);
        writer_.Write(14, arc->SecondPoint(), m);
        writer_.Write(15, arc->Center(), m);
        // The four groups from here to 71 are written without the class map, unlike the points
        // around them.
        writer_.Write(70, flag16(arc->IsPartial()));
        writer_.WriteValue(40, arc->StartAngle());
        writer_.WriteValue(41, arc->EndAngle());
        writer_.Write(71, flag16(arc->HasLeader()));
        // The 71 just written announces whether 16 and 17 follow, so both must depend on the same
        // HasLeader value.
        if (arc->HasLeader()) {
            writer_.Write(16, arc->LeaderPoint1(), m);
            writer_.Write(17, arc->LeaderPoint2(), m);
        }
    } else if (auto *ordinate = dynamic_cast<const DimensionOrdinate *>(&dimension);
               ordinate && isExactly<DimensionOrdinate>(dimension)) {
        const auto *m = classMap(DimensionOrdinate::DxfDescriptor());
        writer_.WriteValue(100, "AcDbOrdinateDimension");
        writer_.Write(13, ordinate->FeatureLocation(), m);
        writer_.Write(14, ordinate->LeaderEndpoint(), m);
    } else {
        // Reached by a class that fits none of the tests, which includes one derived from an
        // exactly tested kind. The shared part has already been written by then.
        throw CadException(ErrorKind::NotImplemented,
                           "Dimension type not implemented " + dimension.QualifiedName());
    }
}

} // namespace ostrel::dxf
