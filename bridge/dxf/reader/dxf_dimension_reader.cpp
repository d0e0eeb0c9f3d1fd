// DIMENSION and ARC_DIMENSION: the record starts on a placeholder and becomes the concrete kind
// once a subclass marker, a rotation or (R12 and older) the type flags tell it.
#include <memory>
#include <string>
#include <typeinfo>

#include "dxf/reader/dxf_entity_readers.h"
#include "entities/dimension_kinds.h"
#include "io/templates/cad_dimension_template.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;
using entities::Dimension;
using entities::DimensionType;
using io::CadDimensionTemplate;

// The class map of T under `marker` added to the record's map unless the marker is there (the
// map is shared by the records of the class: only the first record of a kind makes it).
template <class T> void addKindMap(DxfMap &map, const char *marker)
{
    if (!map.FindSubClass(marker)) map.TryAddSubClass(marker, document::DxfClassMap::Create(T::DxfDescriptor()));
}

// The concrete object of a kind: made, carried over, and its marker added to the record's map.
template <class T> void becomeKind(CadDimensionTemplate &tmpl, DxfMap &map, const char *marker)
{
    tmpl.SetDimensionObject(std::make_shared<T>());
    addKindMap<T>(map, marker);
}

// The kinds named by their markers; false for any other marker.
bool becomeKindOfMarker(CadDimensionTemplate &tmpl, DxfMap &map, const std::string &marker)
{
    if (marker == "AcDbRotatedDimension") becomeKind<entities::DimensionLinear>(tmpl, map, "AcDbRotatedDimension");
    else if (marker == "AcDbAlignedDimension") becomeKind<entities::DimensionAligned>(tmpl, map, "AcDbAlignedDimension");
    else if (marker == "AcDb2LineAngularDimension")
        becomeKind<entities::DimensionAngular2Line>(tmpl, map, "AcDb2LineAngularDimension");
    else if (marker == "AcDbDiametricDimension")
        becomeKind<entities::DimensionDiameter>(tmpl, map, "AcDbDiametricDimension");
    else if (marker == "AcDbRadialDimension") becomeKind<entities::DimensionRadius>(tmpl, map, "AcDbRadialDimension");
    else if (marker == "AcDb3PointAngularDimension")
        becomeKind<entities::DimensionAngular3Pt>(tmpl, map, "AcDb3PointAngularDimension");
    else if (marker == "AcDbArcDimension") becomeKind<entities::DimensionArc>(tmpl, map, "AcDbArcDimension");
    else if (marker == "AcDbOrdinateDimension")
        becomeKind<entities::DimensionOrdinate>(tmpl, map, "AcDbOrdinateDimension");
    else return false;
    return true;
}

// R12 and older: the kind from the low bits of the flags (bits 32, 64 and 128 say how the
// block, the ordinate axis and the text are placed); 7 keeps the placeholder.
void becomeKindOfFlags(CadDimensionTemplate &tmpl, DxfMap &map, int flags)
{
    switch (flags & 0x07) {
    case 0:
        becomeKind<entities::DimensionLinear>(tmpl, map, "AcDbRotatedDimension");
        addKindMap<entities::DimensionAligned>(map, "AcDbAlignedDimension");
        break;
    case 1: becomeKind<entities::DimensionAligned>(tmpl, map, "AcDbAlignedDimension"); break;
    case 2: becomeKind<entities::DimensionAngular2Line>(tmpl, map, "AcDb2LineAngularDimension"); break;
    case 3: becomeKind<entities::DimensionDiameter>(tmpl, map, "AcDbDiametricDimension"); break;
    case 4: becomeKind<entities::DimensionRadius>(tmpl, map, "AcDbRadialDimension"); break;
    case 5: becomeKind<entities::DimensionAngular3Pt>(tmpl, map, "AcDb3PointAngularDimension"); break;
    case 6: becomeKind<entities::DimensionOrdinate>(tmpl, map, "AcDbOrdinateDimension"); break;
    default: break;
    }
}

// Whether the object is a T (no class derives from the kinds asked about here: the exact type
// tells it without a search of the hierarchy).
template <class T> bool isKind(const io::CadEntityTemplate &tmpl)
{
    const document::CadObject &object = *tmpl.CadObject;
    return typeid(object) == typeid(T);
}

bool beforeR13(DxfSectionReaderBase &base) { return base.Builder().Version() < document::ACadVersion::AC1012; }

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewDimensionTemplate() { return std::make_shared<CadDimensionTemplate>(); }

bool ReadDimension(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &dimension = static_cast<CadDimensionTemplate &>(tmpl);
    switch (reader.Code()) {
    case 2: dimension.BlockName = reader.ValueAsString(); return true;
    case 3: dimension.StyleName = reader.ValueAsString(); return true;
    case 42:
    case 73:
    case 90:
    case 361: return true;
    case 50: {
        // Before R13 the flags fix the kind: a rotation beside other kinds changes nothing.
        const bool linear = isKind<entities::DimensionLinear>(dimension);
        if (beforeR13(base) && !dimension.IsPlaceholder() && !linear) return true;
        if (!linear)
            becomeKind<entities::DimensionLinear>(dimension, map, "AcDbRotatedDimension");
        else
            addKindMap<entities::DimensionLinear>(map, "AcDbRotatedDimension");
        static_cast<entities::DimensionLinear &>(*dimension.CadObject).SetRotation(reader.ValueAsAngle());
        return true;
    }
    case 70: {
        if (isKind<entities::DimensionArc>(dimension) && base.currentSubclass == "AcDbArcDimension") {
            static_cast<entities::DimensionArc &>(*dimension.CadObject).SetIsPartial(reader.ValueAsBool());
            return true;
        }
        const int16_t flags = reader.ValueAsShort();
        dimension.SetDimensionFlags(static_cast<DimensionType>(flags));
        if (dimension.IsPlaceholder() && beforeR13(base)) {
            becomeKindOfFlags(dimension, map, flags);
            // Records without markers: the later groups find their class map through this.
            base.currentSubclass = isKind<entities::DimensionLinear>(dimension)
                                       ? std::string("AcDbAlignedDimension")
                                       : dimension.CadObject->SubclassMarker();
        }
        return true;
    }
    case 100: {
        base.currentSubclass = reader.ValueAsString();
        if (base.currentSubclass == "AcDbDimension") return true;
        return becomeKindOfMarker(dimension, map, base.currentSubclass);
    }
    default: break;
    }
    if (base.currentSubclass.empty()) base.currentSubclass = dimension.CadObject->SubclassMarker();
    if (base.tryAssignCurrentValue(*dimension.CadObject, map)) return true;
    if (beforeR13(base)) return base.tryAssignCurrentValue(*dimension.CadObject, RequireSubClass(map, "AcDbDimension"));
    return false;
}

bool KeepDimension(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl)
{
    if (!static_cast<CadDimensionTemplate &>(tmpl).IsPlaceholder()) return true;
    base.notify("[DIMENSION] No subtype found, object discarded.", io::NotificationType::Warning);
    return false;
}

} // namespace ostrel::dxf
