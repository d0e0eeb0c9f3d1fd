// The DXF descriptions of the multiline, the subdivision mesh, the wipeout and raster image
// kinds and the PDF underlay. The image and underlay bases have no marker of their own: their
// codes go under the kind's marker.
#include "entities/dxf_descriptor_rows.h"
#include "entities/mesh.h"
#include "entities/mline.h"
#include "entities/raster_image.h"
#include "entities/underlay.h"
#include "entities/wipeout.h"

namespace ostrel::entities {

namespace {

using PdfUnderlayBase = UnderlayEntity<document::PdfUnderlayDefinition>;

// Spells out the const form of a list getter. Where a class has both a const and a mutable getter
// of one name, the bare name is ambiguous as a template argument of Accessor, and the static_cast
// to this type picks the const one.
template <class C, class T> using ListGetter = const std::vector<T> &(C::*)() const;

// A row gives the property name, its value kind, its group codes, the role flags and the accessor,
// then the name of the enum or item type where there is one. A row with R::Count names the code
// that holds the number of items: three vertices put 3 under 72. The vertex row lists no item
// codes, so a vertex is described by its type name "Vertex" alone.
const PropertyDescriptor kMLineProperties[] = {
    {"Style", K::NamedObject, {340}, R::Handle | R::Name,
     Accessor<&MLine::Style, &MLine::SetStyle>()},
    {"ScaleFactor", K::Double, {40}, R::None,
     Accessor<&MLine::ScaleFactor, &MLine::SetScaleFactor>()},
    {"Justification", K::Enum, {70}, R::None,
     Accessor<&MLine::Justification, &MLine::SetJustification>(), "MLineJustification"},
    {"Flags", K::Enum, {71}, R::None, Accessor<&MLine::Flags, &MLine::SetFlags>(), "MLineFlags"},
    {"StartPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&MLine::StartPoint, &MLine::SetStartPoint>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&MLine::Normal, &MLine::SetNormal>()},
    {"Vertices", K::Sequence, {72}, R::Count,
     Accessor<static_cast<ListGetter<MLine, MLine::Vertex>>(&MLine::Vertices)>(), "Vertex"},
};

// Faces and edges both use 90 for their items, so that code alone does not tell which list a value
// belongs to; the count before it does, 93 for faces and 94 for edges. Codes have a meaning only
// inside their own kind: 72 is the crease flag here but the vertex count in the multiline table.
const PropertyDescriptor kMeshProperties[] = {
    {"Version", K::Int16, {71}, R::None, Accessor<&Mesh::Version, &Mesh::SetVersion>()},
    {"BlendCrease", K::Bool, {72}, R::None,
     Accessor<&Mesh::BlendCrease, &Mesh::SetBlendCrease>()},
    {"SubdivisionLevel", K::Int32, {91}, R::None,
     Accessor<&Mesh::SubdivisionLevel, &Mesh::SetSubdivisionLevel>()},
    {"Vertices", K::Sequence, {92}, R::Count,
     Accessor<static_cast<ListGetter<Mesh, math::XYZ>>(&Mesh::Vertices)>(), "XYZ", {10, 20, 30}},
    {"Faces", K::Sequence, {93}, R::Count,
     Accessor<static_cast<ListGetter<Mesh, std::vector<int32_t>>>(&Mesh::Faces)>(), "Face",
     {90}},
    {"Edges", K::Sequence, {94}, R::Count,
     Accessor<static_cast<ListGetter<Mesh, Mesh::Edge>>(&Mesh::Edges)>(), "Edge", {90}},
};

// Shared by the raster image and the wipeout, which add no rows of their own, so a change here
// reaches both. ClipType has a getter but no setter, which makes it readable and not writable
// through its row. The boundary is counted under 91 and its points are 14/24 pairs: a triangle has
// 3 under 91 and three pairs.
const PropertyDescriptor kCadWipeoutBaseProperties[] = {
    {"ClassVersion", K::Int32, {90}, R::None,
     Accessor<&CadWipeoutBase::ClassVersion, &CadWipeoutBase::SetClassVersion>()},
    {"InsertPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&CadWipeoutBase::InsertPoint, &CadWipeoutBase::SetInsertPoint>()},
    {"UVector", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&CadWipeoutBase::UVector, &CadWipeoutBase::SetUVector>()},
    {"VVector", K::XYZ, {12, 22, 32}, R::None,
     Accessor<&CadWipeoutBase::VVector, &CadWipeoutBase::SetVVector>()},
    {"Size", K::XY, {13, 23}, R::None,
     Accessor<&CadWipeoutBase::Size, &CadWipeoutBase::SetSize>()},
    {"Flags", K::Enum, {70}, R::None,
     Accessor<&CadWipeoutBase::Flags, &CadWipeoutBase::SetFlags>(), "ImageDisplayFlags"},
    {"ClipType", K::Enum, {71}, R::None, Accessor<&CadWipeoutBase::GetClipType>(), "ClipType"},
    {"ClippingState", K::Bool, {280}, R::None,
     Accessor<&CadWipeoutBase::ClippingState, &CadWipeoutBase::SetClippingState>()},
    {"Brightness", K::Byte, {281}, R::None,
     Accessor<&CadWipeoutBase::Brightness, &CadWipeoutBase::SetBrightness>()},
    {"Contrast", K::Byte, {282}, R::None,
     Accessor<&CadWipeoutBase::Contrast, &CadWipeoutBase::SetContrast>()},
    {"Fade", K::Byte, {283}, R::None,
     Accessor<&CadWipeoutBase::Fade, &CadWipeoutBase::SetFade>()},
    {"ClipMode", K::Enum, {290}, R::None,
     Accessor<&CadWipeoutBase::GetClipMode, &CadWipeoutBase::SetClipMode>(), "ClipMode"},
    {"ClipBoundaryVertices", K::Sequence, {91}, R::Count,
     Accessor<static_cast<ListGetter<CadWipeoutBase, math::XY>>(
         &CadWipeoutBase::ClipBoundaryVertices)>(),
     "XY", {14, 24}},
    {"Definition", K::NamedObject, {340}, R::Handle,
     Accessor<&CadWipeoutBase::Definition, &CadWipeoutBase::SetDefinition>()},
    {"DefinitionReactor", K::Object, {360}, R::Handle,
     Accessor<&CadWipeoutBase::DefinitionReactor, &CadWipeoutBase::SetDefinitionReactor>()},
};

// The accessors need members of a real class, so they go through the PDF instantiation of the
// underlay template; another underlay kind would need rows of its own. Do not copy codes from the
// image table: 281 is contrast and 282 fade here, while there 281 is brightness, 282 contrast and
// 283 fade. Rotation is the one row of these tables flagged as an angle.
const PropertyDescriptor kUnderlayProperties[] = {
    {"Definition", K::NamedObject, {340}, R::Handle,
     Accessor<&PdfUnderlayBase::Definition, &PdfUnderlayBase::SetDefinition>()},
    {"InsertPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&PdfUnderlayBase::InsertPoint, &PdfUnderlayBase::SetInsertPoint>()},
    {"XScale", K::Double, {41}, R::None,
     Accessor<&PdfUnderlayBase::XScale, &PdfUnderlayBase::SetXScale>()},
    {"YScale", K::Double, {42}, R::None,
     Accessor<&PdfUnderlayBase::YScale, &PdfUnderlayBase::SetYScale>()},
    {"ZScale", K::Double, {43}, R::None,
     Accessor<&PdfUnderlayBase::ZScale, &PdfUnderlayBase::SetZScale>()},
    {"Rotation", K::Double, {50}, R::IsAngle,
     Accessor<&PdfUnderlayBase::Rotation, &PdfUnderlayBase::SetRotation>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None,
     Accessor<&PdfUnderlayBase::Normal, &PdfUnderlayBase::SetNormal>()},
    {"Flags", K::Enum, {280}, R::None,
     Accessor<&PdfUnderlayBase::Flags, &PdfUnderlayBase::SetFlags>(), "UnderlayDisplayFlags"},
    {"Contrast", K::Byte, {281}, R::None,
     Accessor<&PdfUnderlayBase::Contrast, &PdfUnderlayBase::SetContrast>()},
    {"Fade", K::Byte, {282}, R::None,
     Accessor<&PdfUnderlayBase::Fade, &PdfUnderlayBase::SetFade>()},
    // Written as one 11/21 pair per vertex, without a count.
    {"ClipBoundaryVertices", K::Sequence, {}, R::None,
     Accessor<static_cast<ListGetter<PdfUnderlayBase, math::XY>>(
         &PdfUnderlayBase::ClipBoundaryVertices)>(),
     "XY", {11, 21}},
};

} // namespace

// The descriptor is a local static, built on the first call and the same object on later ones, so
// callers may keep the reference.
const ClassDescriptor &MLineDescriptor()
{
    // The parent is passed as a function and not as an object, so no descriptor depends on another
    // file's statics having been built first.
    static const ClassDescriptor d{"MLine", "Ostrel.Entities.MLine", "MLINE",
                                   DxfSubClass{"AcDbMline", false}, &EntityDescriptor,
                                   kMLineProperties};
    return d;
}

const ClassDescriptor &MeshDescriptor()
{
    // The class name and the marker differ: the entity is "MESH", but its codes stand under
    // "AcDbSubDMesh".
    static const ClassDescriptor d{"Mesh", "Ostrel.Entities.Mesh", "MESH",
                                   DxfSubClass{"AcDbSubDMesh", false}, &EntityDescriptor,
                                   kMeshProperties};
    return d;
}

// An abstract step between the entity and the two image kinds. It has neither an entity name nor a
// marker, hence the two nulls.
const ClassDescriptor &CadWipeoutBaseDescriptor()
{
    static const ClassDescriptor d{"CadWipeoutBase", "Ostrel.Entities.CadWipeoutBase", nullptr,
                                   DxfSubClass{nullptr, true}, &EntityDescriptor,
                                   kCadWipeoutBaseProperties};
    return d;
}

const ClassDescriptor &RasterImageDescriptor()
{
    // The empty row list is deliberate: the properties come from the parent, and only the entity
    // name and the marker are this kind's own.
    static const ClassDescriptor d{"RasterImage", "Ostrel.Entities.RasterImage", "IMAGE",
                                   DxfSubClass{"AcDbRasterImage", false},
                                   &CadWipeoutBaseDescriptor, {}};
    return d;
}

const ClassDescriptor &WipeoutDescriptor()
{
    // Differs from the raster image in names and marker only; the parent and the empty row list
    // are the same.
    static const ClassDescriptor d{"Wipeout", "Ostrel.Entities.Wipeout", "WIPEOUT",
                                   DxfSubClass{"AcDbWipeout", false}, &CadWipeoutBaseDescriptor,
                                   {}};
    return d;
}

// Markerless like the image base, so its rows are reached through a concrete kind that names it as
// parent.
const ClassDescriptor &UnderlayEntityDescriptor()
{
    static const ClassDescriptor d{"UnderlayEntity", "Ostrel.Entities.UnderlayEntity", nullptr,
                                   DxfSubClass{nullptr, true}, &EntityDescriptor,
                                   kUnderlayProperties};
    return d;
}

const ClassDescriptor &PdfUnderlayDescriptor()
{
    // The marker names underlay references in general, and the entity name "PDFUNDERLAY" is what
    // tells the PDF kind apart.
    static const ClassDescriptor d{"PdfUnderlay", "Ostrel.Entities.PdfUnderlay", "PDFUNDERLAY",
                                   DxfSubClass{"AcDbUnderlayReference", false},
                                   &UnderlayEntityDescriptor, {}};
    return d;
}

// The static members hand out the same objects as the free functions, so a descriptor reached
// either way can be compared by address. The underlay base has no such member here; its descriptor
// is found through the parent of the PDF kind.
const ClassDescriptor &MLine::DxfDescriptor() { return MLineDescriptor(); }
const ClassDescriptor &Mesh::DxfDescriptor() { return MeshDescriptor(); }
const ClassDescriptor &CadWipeoutBase::DxfDescriptor() { return CadWipeoutBaseDescriptor(); }
const ClassDescriptor &RasterImage::DxfDescriptor() { return RasterImageDescriptor(); }
const ClassDescriptor &Wipeout::DxfDescriptor() { return WipeoutDescriptor(); }
const ClassDescriptor &PdfUnderlay::DxfDescriptor() { return PdfUnderlayDescriptor(); }

} // namespace ostrel::entities
