// The DXF description of the leader. The style is written by name, the annotation by handle.
#include "entities/dxf_descriptor_rows.h"
#include "entities/leader.h"

namespace ostrel::entities {

namespace {

using VertexGetter = const std::vector<math::XYZ> &(Leader::*)() const;

// Each row ties a property name and its DXF group codes to accessors of Leader. Rows with a single
// accessor have a getter only: HasHookline is computed from the vertices, and Vertices hands out
// its vector by reference. Vertices is overloaded, so the cast to VertexGetter picks the const
// version. Code 76 carries the vertex count, and 10, 20 and 30 carry the coordinates of a vertex.
const PropertyDescriptor kLeaderProperties[] = {
    {"Style", K::NamedObject, {3}, R::Name, Accessor<&Leader::Style, &Leader::SetStyle>(),
     "DimensionStyle"},
    {"ArrowHeadEnabled", K::Bool, {71}, R::None,
     Accessor<&Leader::ArrowHeadEnabled, &Leader::SetArrowHeadEnabled>()},
    {"PathType", K::Enum, {72}, R::None, Accessor<&Leader::PathType, &Leader::SetPathType>(),
     "LeaderPathType"},
    {"CreationType", K::Enum, {73}, R::None,
     Accessor<&Leader::CreationType, &Leader::SetCreationType>(), "LeaderCreationType"},
    {"HookLineDirection", K::Enum, {74}, R::None,
     Accessor<&Leader::GetHookLineDirection, &Leader::SetHookLineDirection>(),
     "HookLineDirection"},
    {"HasHookline", K::Bool, {75}, R::None, Accessor<&Leader::HasHookline>()},
    {"TextHeight", K::Double, {40}, R::None,
     Accessor<&Leader::TextHeight, &Leader::SetTextHeight>()},
    {"TextWidth", K::Double, {41}, R::None, Accessor<&Leader::TextWidth, &Leader::SetTextWidth>()},
    {"Vertices", K::Sequence, {76}, R::Count,
     Accessor<static_cast<VertexGetter>(&Leader::Vertices)>(), "XYZ", {10, 20, 30}},
    {"AssociatedAnnotation", K::Object, {340}, R::Handle,
     Accessor<&Leader::AssociatedAnnotation, &Leader::SetAssociatedAnnotation>(), "Entity"},
    {"Normal", K::XYZ, {210, 220, 230}, R::None,
     Accessor<&Leader::Normal, &Leader::SetNormal>()},
    {"HorizontalDirection", K::XYZ, {211, 221, 231}, R::None,
     Accessor<&Leader::HorizontalDirection, &Leader::SetHorizontalDirection>()},
    {"BlockOffset", K::XYZ, {212, 222, 232}, R::None,
     Accessor<&Leader::BlockOffset, &Leader::SetBlockOffset>()},
    {"AnnotationOffset", K::XYZ, {213, 223, 233}, R::None,
     Accessor<&Leader::AnnotationOffset, &Leader::SetAnnotationOffset>()},
};

} // namespace

const ClassDescriptor &LeaderDescriptor()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference. The base description is passed as the address of EntityDescriptor, not as a
    // finished object.
    static const ClassDescriptor d{"Leader", "Ostrel.Entities.Leader", "LEADER",
                                   DxfSubClass{"AcDbLeader", false}, &EntityDescriptor,
                                   kLeaderProperties};
    return d;
}

// Forwards to the free function, so both ways of asking yield the same descriptor object.
const ClassDescriptor &Leader::DxfDescriptor() { return LeaderDescriptor(); }

} // namespace ostrel::entities
