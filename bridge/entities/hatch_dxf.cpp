// The DXF description of the hatch. The pattern and the gradient are written by name; their
// lines, colours and the boundary paths are records of their own that the readers and
// writers walk themselves.
#include "entities/dxf_descriptor_rows.h"
#include "entities/hatch.h"

namespace ostrel::entities {

namespace {

// Casting a getter to this type selects the const member that returns a const vector reference, so
// Accessor is handed one definite function even where the name alone would be ambiguous.
template <class T>
using HatchListGetter = const std::vector<T> &(Hatch::*)() const;

// Rows with an empty accessor, Pattern and GradientColor, give generic code no way to read or set
// the value, so only their codes and the name marking come from here. Paths and SeedPoints have a
// getter but no setter, because codes 91 and 98 carry a count that follows from the list. The
// further codes 10 and 20 belong to the X and Y of a single seed point.
const PropertyDescriptor kHatchProperties[] = {
    {"Elevation", K::Double, {30}, R::None, Accessor<&Hatch::Elevation, &Hatch::SetElevation>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Hatch::Normal, &Hatch::SetNormal>()},
    {"Pattern", K::Other, {2}, R::Name, {}, "HatchPattern"},
    {"IsSolid", K::Bool, {70}, R::None, Accessor<&Hatch::IsSolid, &Hatch::SetIsSolid>()},
    {"IsAssociative", K::Bool, {71}, R::None,
     Accessor<&Hatch::IsAssociative, &Hatch::SetIsAssociative>()},
    {"Paths", K::Sequence, {91}, R::Count,
     Accessor<static_cast<HatchListGetter<std::shared_ptr<HatchBoundaryPath>>>(&Hatch::Paths)>(),
     "BoundaryPath"},
    {"Style", K::Enum, {75}, R::None, Accessor<&Hatch::Style, &Hatch::SetStyle>(),
     "HatchStyleType"},
    {"PatternType", K::Enum, {76}, R::None,
     Accessor<&Hatch::PatternType, &Hatch::SetPatternType>(), "HatchPatternType"},
    {"PatternAngle", K::Double, {52}, R::IsAngle,
     Accessor<&Hatch::PatternAngle, &Hatch::SetPatternAngle>()},
    {"PatternScale", K::Double, {41}, R::None,
     Accessor<&Hatch::PatternScale, &Hatch::SetPatternScale>()},
    {"IsDouble", K::Bool, {77}, R::None, Accessor<&Hatch::IsDouble, &Hatch::SetIsDouble>()},
    {"SeedPoints", K::Sequence, {98}, R::Count,
     Accessor<static_cast<HatchListGetter<math::XY>>(&Hatch::SeedPoints)>(), "XY", {10, 20}},
    {"PixelSize", K::Double, {47}, R::None, Accessor<&Hatch::PixelSize, &Hatch::SetPixelSize>()},
    {"GradientColor", K::Other, {470}, R::Name, {}, "HatchGradientPattern"},
};

} // namespace

const ClassDescriptor &HatchDescriptor()
{
    // Built on the first call and kept until the program ends, so the returned reference can be
    // stored. The entity descriptor is linked by address, which is why the table above lists only
    // what a hatch adds.
    static const ClassDescriptor d{"Hatch", "Ostrel.Entities.Hatch", "HATCH",
                                   DxfSubClass{"AcDbHatch", false}, &EntityDescriptor,
                                   kHatchProperties};
    return d;
}

// Forwards to the same static object, so descriptors obtained either way compare equal by address.
const ClassDescriptor &Hatch::DxfDescriptor() { return HatchDescriptor(); }

} // namespace ostrel::entities
