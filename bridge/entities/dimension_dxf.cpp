// The DXF descriptions of the dimensions. The style and the block are written by name.
#include "entities/dimension_kinds.h"
#include "entities/dxf_descriptor_rows.h"

namespace ostrel::entities {

namespace {

using D = Dimension;

// A row gives the property's name, its kind, its DXF group codes, its flags, its accessors and,
// for enums and named objects, the type referred to. A point takes three codes, one for each
// coordinate. An empty code list means that the property has no group code of its own; the three
// such rows at the end are there by name only. An accessor with a getter alone makes the property
// read-only: Measurement is computed from the points of each kind, so there is nothing to set.
const PropertyDescriptor kDimensionProperties[] = {
    {"Version", K::Byte, {280}, R::None, Accessor<&D::Version, &D::SetVersion>()},
    {"Block", K::NamedObject, {2}, R::Name, Accessor<&D::GetBlock, &D::SetBlock>(),
     "BlockRecord"},
    {"DefinitionPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&D::DefinitionPoint, &D::SetDefinitionPoint>()},
    {"TextMiddlePoint", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&D::TextMiddlePoint, &D::SetTextMiddlePoint>()},
    {"InsertionPoint", K::XYZ, {12, 22, 32}, R::None,
     Accessor<&D::InsertionPoint, &D::SetInsertionPoint>()},
    {"Flags", K::Enum, {70}, R::None, Accessor<&D::Flags, &D::SetFlags>(), "DimensionType"},
    {"AttachmentPoint", K::Enum, {71}, R::None,
     Accessor<&D::AttachmentPoint, &D::SetAttachmentPoint>(), "AttachmentPointType"},
    {"LineSpacingStyle", K::Enum, {72}, R::Optional,
     Accessor<&D::LineSpacingStyle, &D::SetLineSpacingStyle>(), "LineSpacingStyleType"},
    {"LineSpacingFactor", K::Double, {41}, R::Optional,
     Accessor<&D::LineSpacingFactor, &D::SetLineSpacingFactor>()},
    {"Measurement", K::Double, {42}, R::Optional, Accessor<&D::Measurement>()},
    {"Text", K::String, {1}, R::Optional, Accessor<&D::Text, &D::SetText>()},
    {"TextRotation", K::Double, {53}, R::Optional | R::IsAngle,
     Accessor<&D::TextRotation, &D::SetTextRotation>()},
    {"HorizontalDirection", K::Double, {51}, R::Optional | R::IsAngle,
     Accessor<&D::HorizontalDirection, &D::SetHorizontalDirection>()},
    {"FlipArrow1", K::Bool, {74}, R::None, Accessor<&D::FlipArrow1, &D::SetFlipArrow1>()},
    {"FlipArrow2", K::Bool, {75}, R::None, Accessor<&D::FlipArrow2, &D::SetFlipArrow2>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&D::Normal, &D::SetNormal>()},
    {"Style", K::NamedObject, {3}, R::Name, Accessor<&D::Style, &D::SetStyle>(),
     "DimensionStyle"},
    {"IsAngular", K::Bool, {}, R::None, Accessor<&D::IsAngular>()},
    {"IsTextUserDefinedLocation", K::Bool, {}, R::None,
     Accessor<&D::IsTextUserDefinedLocation, &D::SetIsTextUserDefinedLocation>()},
    {"HasStyleOverride", K::Bool, {}, R::None, Accessor<&D::HasStyleOverride>()},
};

// Offset needs no code because it is the distance between the second point (14) and the definition
// point (10 in the base table), which are both stored. Setting it moves the definition point, so
// the measured points have to be in place first.
const PropertyDescriptor kAlignedProperties[] = {
    {"FirstPoint", K::XYZ, {13, 23, 33}, R::None,
     Accessor<&DimensionAligned::FirstPoint, &DimensionAligned::SetFirstPoint>()},
    {"SecondPoint", K::XYZ, {14, 24, 34}, R::None,
     Accessor<&DimensionAligned::SecondPoint, &DimensionAligned::SetSecondPoint>()},
    {"ExtLineRotation", K::Double, {52}, R::Optional,
     Accessor<&DimensionAligned::ExtLineRotation, &DimensionAligned::SetExtLineRotation>()},
    {"Offset", K::Double, {}, R::None,
     Accessor<&DimensionAligned::Offset, &DimensionAligned::SetOffset>()},
};

// Offset is in the aligned table as well. This row binds the setter of DimensionLinear, which
// moves the definition point square to Rotation, where the aligned setter moves it square to the
// measured segment.
const PropertyDescriptor kLinearProperties[] = {
    {"Rotation", K::Double, {50}, R::IsAngle,
     Accessor<&DimensionLinear::Rotation, &DimensionLinear::SetRotation>()},
    {"Offset", K::Double, {}, R::None,
     Accessor<&DimensionLinear::Offset, &DimensionLinear::SetOffset>()},
};

using A2 = DimensionAngular2Line;
// The first and second points span one line; the angle vertex and the base's definition point span
// the other. Center is where the two lines meet, so it has a getter alone, and it is NaN when they
// are parallel or do not meet. The point under code 16 selects which of the angles around the
// centre is measured.
const PropertyDescriptor kAngular2LineProperties[] = {
    {"FirstPoint", K::XYZ, {13, 23, 33}, R::None, Accessor<&A2::FirstPoint, &A2::SetFirstPoint>()},
    {"SecondPoint", K::XYZ, {14, 24, 34}, R::None,
     Accessor<&A2::SecondPoint, &A2::SetSecondPoint>()},
    {"AngleVertex", K::XYZ, {15, 25, 35}, R::None,
     Accessor<&A2::AngleVertex, &A2::SetAngleVertex>()},
    {"DimensionArc", K::XYZ, {16, 26, 36}, R::None,
     Accessor<&A2::GetDimensionArc, &A2::SetDimensionArc>()},
    {"Center", K::XYZ, {}, R::None, Accessor<&A2::Center>()},
    {"Offset", K::Double, {}, R::None, Accessor<&A2::Offset, &A2::SetOffset>()},
};

using A3 = DimensionAngular3Pt;
// Here the vertex is stored under code 15 and not derived from two lines, so the table needs no
// Center row.
const PropertyDescriptor kAngular3PtProperties[] = {
    {"AngleVertex", K::XYZ, {15, 25, 35}, R::None,
     Accessor<&A3::AngleVertex, &A3::SetAngleVertex>()},
    {"FirstPoint", K::XYZ, {13, 23, 33}, R::None, Accessor<&A3::FirstPoint, &A3::SetFirstPoint>()},
    {"SecondPoint", K::XYZ, {14, 24, 34}, R::None,
     Accessor<&A3::SecondPoint, &A3::SetSecondPoint>()},
};

using Ar = DimensionArc;
// Codes 41, 70 and 71 also occur in the base table with other meanings. In the DXF text the
// subclass marker before each group of codes tells them apart, so these rows must stay under
// AcDbArcDimension and not move to the base.
const PropertyDescriptor kArcProperties[] = {
    {"FirstPoint", K::XYZ, {13, 23, 33}, R::None, Accessor<&Ar::FirstPoint, &Ar::SetFirstPoint>()},
    {"SecondPoint", K::XYZ, {14, 24, 34}, R::None,
     Accessor<&Ar::SecondPoint, &Ar::SetSecondPoint>()},
    {"Center", K::XYZ, {15, 25, 35}, R::None, Accessor<&Ar::Center, &Ar::SetCenter>()},
    {"LeaderPoint1", K::XYZ, {16, 26, 36}, R::None,
     Accessor<&Ar::LeaderPoint1, &Ar::SetLeaderPoint1>()},
    {"LeaderPoint2", K::XYZ, {17, 27, 37}, R::None,
     Accessor<&Ar::LeaderPoint2, &Ar::SetLeaderPoint2>()},
    {"StartAngle", K::Double, {40}, R::None, Accessor<&Ar::StartAngle, &Ar::SetStartAngle>()},
    {"EndAngle", K::Double, {41}, R::None, Accessor<&Ar::EndAngle, &Ar::SetEndAngle>()},
    {"IsPartial", K::Bool, {70}, R::None, Accessor<&Ar::IsPartial, &Ar::SetIsPartial>()},
    {"HasLeader", K::Bool, {71}, R::None, Accessor<&Ar::HasLeader, &Ar::SetHasLeader>()},
};

using Di = DimensionDiameter;
// The angle vertex and the base's definition point are the two ends of the measured diameter.
// Center is their midpoint, hence without a code and without a setter.
const PropertyDescriptor kDiameterProperties[] = {
    {"AngleVertex", K::XYZ, {15, 25, 35}, R::None,
     Accessor<&Di::AngleVertex, &Di::SetAngleVertex>()},
    {"LeaderLength", K::Double, {40}, R::None,
     Accessor<&Di::LeaderLength, &Di::SetLeaderLength>()},
    {"Center", K::XYZ, {}, R::None, Accessor<&Di::Center>()},
};

using Ra = DimensionRadius;
// The measured radius runs from the base's definition point to this angle vertex.
const PropertyDescriptor kRadiusProperties[] = {
    {"AngleVertex", K::XYZ, {15, 25, 35}, R::None,
     Accessor<&Ra::AngleVertex, &Ra::SetAngleVertex>()},
    {"LeaderLength", K::Double, {40}, R::None,
     Accessor<&Ra::LeaderLength, &Ra::SetLeaderLength>()},
};

using Or = DimensionOrdinate;
// IsOrdinateTypeX is one bit of Flags, which the base table already stores under code 70. It has
// no code here, since a second copy could disagree with the first.
const PropertyDescriptor kOrdinateProperties[] = {
    {"FeatureLocation", K::XYZ, {13, 23, 33}, R::None,
     Accessor<&Or::FeatureLocation, &Or::SetFeatureLocation>()},
    {"LeaderEndpoint", K::XYZ, {14, 24, 34}, R::None,
     Accessor<&Or::LeaderEndpoint, &Or::SetLeaderEndpoint>()},
    {"IsOrdinateTypeX", K::Bool, {}, R::None,
     Accessor<&Or::IsOrdinateTypeX, &Or::SetIsOrdinateTypeX>()},
};

} // namespace

// The descriptor is a function-local static: it is built on the first call, safely across threads,
// and later calls return the same object. The parent is handed over as a function and not as an
// object, so building this one does not depend on whether the parent's has been built. The
// descriptors below follow the same pattern.
const ClassDescriptor &DimensionDescriptor()
{
    static const ClassDescriptor d{"Dimension", "Ostrel.Entities.Dimension", "DIMENSION",
                                   DxfSubClass{"AcDbDimension", false}, &EntityDescriptor,
                                   kDimensionProperties};
    return d;
}

const ClassDescriptor &DimensionAlignedDescriptor()
{
    static const ClassDescriptor d{"DimensionAligned", "Ostrel.Entities.DimensionAligned",
                                   "DIMENSION", DxfSubClass{"AcDbAlignedDimension", false},
                                   &DimensionDescriptor, kAlignedProperties};
    return d;
}

// The parent is the aligned descriptor, as in the class hierarchy. A linear dimension therefore
// has three dimension subclasses in its chain: AcDbDimension, AcDbAlignedDimension and
// AcDbRotatedDimension.
const ClassDescriptor &DimensionLinearDescriptor()
{
    static const ClassDescriptor d{"DimensionLinear", "Ostrel.Entities.DimensionLinear",
                                   "DIMENSION", DxfSubClass{"AcDbRotatedDimension", false},
                                   &DimensionAlignedDescriptor, kLinearProperties};
    return d;
}

const ClassDescriptor &DimensionAngular2LineDescriptor()
{
    static const ClassDescriptor d{
        "DimensionAngular2Line", "Ostrel.Entities.DimensionAngular2Line", "DIMENSION",
        DxfSubClass{"AcDb2LineAngularDimension", false}, &DimensionDescriptor,
        kAngular2LineProperties};
    return d;
}

const ClassDescriptor &DimensionAngular3PtDescriptor()
{
    static const ClassDescriptor d{
        "DimensionAngular3Pt", "Ostrel.Entities.DimensionAngular3Pt", "DIMENSION",
        DxfSubClass{"AcDb3PointAngularDimension", false}, &DimensionDescriptor,
        kAngular3PtProperties};
    return d;
}

// The one kind here with an entity name of its own. The others share DIMENSION, so for them the
// name alone does not tell the kind. The constructor of DimensionArc sets the type Angular3Point,
// so that value does not separate it from DimensionAngular3Pt either.
const ClassDescriptor &DimensionArcDescriptor()
{
    static const ClassDescriptor d{"DimensionArc", "Ostrel.Entities.DimensionArc",
                                   "ARC_DIMENSION", DxfSubClass{"AcDbArcDimension", false},
                                   &DimensionDescriptor, kArcProperties};
    return d;
}

const ClassDescriptor &DimensionDiameterDescriptor()
{
    static const ClassDescriptor d{"DimensionDiameter", "Ostrel.Entities.DimensionDiameter",
                                   "DIMENSION", DxfSubClass{"AcDbDiametricDimension", false},
                                   &DimensionDescriptor, kDiameterProperties};
    return d;
}

const ClassDescriptor &DimensionRadiusDescriptor()
{
    static const ClassDescriptor d{"DimensionRadius", "Ostrel.Entities.DimensionRadius",
                                   "DIMENSION", DxfSubClass{"AcDbRadialDimension", false},
                                   &DimensionDescriptor, kRadiusProperties};
    return d;
}

const ClassDescriptor &DimensionOrdinateDescriptor()
{
    static const ClassDescriptor d{"DimensionOrdinate", "Ostrel.Entities.DimensionOrdinate",
                                   "DIMENSION", DxfSubClass{"AcDbOrdinateDimension", false},
                                   &DimensionDescriptor, kOrdinateProperties};
    return d;
}

// Each class answers with the descriptor of its own kind, the same object that the free function
// returns. A new kind needs both functions; without its own member it would inherit the parent's
// and lose its extra properties.
const ClassDescriptor &Dimension::DxfDescriptor() { return DimensionDescriptor(); }
const ClassDescriptor &DimensionAligned::DxfDescriptor() { return DimensionAlignedDescriptor(); }
const ClassDescriptor &DimensionLinear::DxfDescriptor() { return DimensionLinearDescriptor(); }
const ClassDescriptor &DimensionAngular2Line::DxfDescriptor()
{
    return DimensionAngular2LineDescriptor();
}
const ClassDescriptor &DimensionAngular3Pt::DxfDescriptor()
{
    return DimensionAngular3PtDescriptor();
}
const ClassDescriptor &DimensionArc::DxfDescriptor() { return DimensionArcDescriptor(); }
const ClassDescriptor &DimensionDiameter::DxfDescriptor() { return DimensionDiameterDescriptor(); }
const ClassDescriptor &DimensionRadius::DxfDescriptor() { return DimensionRadiusDescriptor(); }
const ClassDescriptor &DimensionOrdinate::DxfDescriptor() { return DimensionOrdinateDescriptor(); }

} // namespace ostrel::entities
