// The DXF descriptions of the geometric tolerance and the shape.
#include "entities/dxf_descriptor_rows.h"
#include "entities/shape.h"
#include "entities/tolerance.h"

namespace ostrel::entities {

namespace {

// Style is referred to by name under code 3, and its setter throws on null, so the name has to be
// resolved to a style before the row is used to set it. Text goes through an optional string, so
// an absent text differs from an empty one. Codes 11, 21 and 31 hold a direction here, not a
// point.
const PropertyDescriptor kToleranceProperties[] = {
    {"Style", K::NamedObject, {3}, R::Name, Accessor<&Tolerance::Style, &Tolerance::SetStyle>()},
    {"InsertionPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Tolerance::InsertionPoint, &Tolerance::SetInsertionPoint>()},
    {"Direction", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&Tolerance::Direction, &Tolerance::SetDirection>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None,
     Accessor<&Tolerance::Normal, &Tolerance::SetNormal>()},
    {"Text", K::String, {1}, R::None, Accessor<&Tolerance::Text, &Tolerance::SetText>()},
};

// Rotation and ObliqueAngle are the two rows marked as angles; size, scale and thickness are plain
// numbers.
const PropertyDescriptor kShapeProperties[] = {
    {"ShapeStyle", K::NamedObject, {2}, R::Name,
     Accessor<&Shape::ShapeStyle, &Shape::SetShapeStyle>()},
    // Not written under a code of its own.
    {"ShapeIndex", K::UInt16, {}, R::None, Accessor<&Shape::ShapeIndex, &Shape::SetShapeIndex>()},
    {"InsertionPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Shape::InsertionPoint, &Shape::SetInsertionPoint>()},
    {"Size", K::Double, {40}, R::None, Accessor<&Shape::Size, &Shape::SetSize>()},
    {"RelativeXScale", K::Double, {41}, R::None,
     Accessor<&Shape::RelativeXScale, &Shape::SetRelativeXScale>()},
    {"Rotation", K::Double, {50}, R::IsAngle, Accessor<&Shape::Rotation, &Shape::SetRotation>()},
    {"ObliqueAngle", K::Double, {51}, R::IsAngle,
     Accessor<&Shape::ObliqueAngle, &Shape::SetObliqueAngle>()},
    {"Thickness", K::Double, {39}, R::None, Accessor<&Shape::Thickness, &Shape::SetThickness>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Shape::Normal, &Shape::SetNormal>()},
};

} // namespace

// A function with external linkage, so the descriptor can also be reached without naming the
// class. It is built on the first call and then shared.
const ClassDescriptor &ToleranceDescriptor()
{
    static const ClassDescriptor d{"Tolerance", "Ostrel.Entities.Tolerance", "TOLERANCE",
                                   DxfSubClass{"AcDbFcf", false}, &EntityDescriptor,
                                   kToleranceProperties};
    return d;
}

const ClassDescriptor &ShapeDescriptor()
{
    static const ClassDescriptor d{"Shape", "Ostrel.Entities.Shape", "SHAPE",
                                   DxfSubClass{"AcDbShape", false}, &EntityDescriptor,
                                   kShapeProperties};
    return d;
}

// Forwards instead of building a second descriptor, so both routes return the same object and its
// address can serve as identity.
const ClassDescriptor &Tolerance::DxfDescriptor() { return ToleranceDescriptor(); }
const ClassDescriptor &Shape::DxfDescriptor() { return ShapeDescriptor(); }

} // namespace ostrel::entities
