// Routines of the objects that tie annotations to other objects: dimension associations with
// their object-snap references and the annotation-scale contexts of block references and
// attribute texts.
#include "document/annotation_context.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "io/templates/cad_mleader_template.h"

namespace ostrel::dxf {

using document::DimensionAssociation;
using document::DxfMap;
using io::CadTemplate;

namespace {

using PointRefTemplate = io::CadDimensionAssociationTemplate::OsnapPointRefTemplate;

// One "AcDbOsnapPointRef" block from the group after its 1 on; left on the first group that is
// not part of the reference.
std::shared_ptr<PointRefTemplate> readOsnapPointRef(IDxfStreamReader &reader)
{
    auto tmpl = std::make_shared<PointRefTemplate>();
    DimensionAssociation::OsnapPointRef &ref = tmpl->OsnapPointRef;
    for (reader.ReadNext();; reader.ReadNext()) {
        switch (reader.Code()) {
        case 10: ref.OsnapPoint.X = reader.ValueAsDouble(); break;
        case 20: ref.OsnapPoint.Y = reader.ValueAsDouble(); break;
        case 30: ref.OsnapPoint.Z = reader.ValueAsDouble(); break;
        case 40: ref.GeometryParameter = reader.ValueAsDouble(); break;
        case 72: ref.ObjectOsnapType = static_cast<document::ObjectOsnapType>(reader.ValueAsShort()); break;
        case 73: ref.SubentType = static_cast<document::SubentType>(reader.ValueAsShort()); break;
        case 74: ref.IntersectionSubType = static_cast<document::SubentType>(reader.ValueAsShort()); break;
        case 75: ref.HasLastPointRef = reader.ValueAsBool(); break;
        case 91: ref.GsMarker = reader.ValueAsInt(); break;
        case 92: ref.IntersectionGsMarker = reader.ValueAsInt(); break;
        case 302:
        case 332: break;
        case 331: tmpl->ObjectHandle = reader.ValueAsHandle(); break;
        default: return tmpl;
        }
    }
}

} // namespace

bool DxfObjectsSectionReader::readDimensionAssociation(CadTemplate &tmpl, DxfMap &map)
{
    auto &assoc = static_cast<io::CadDimensionAssociationTemplate &>(tmpl);
    auto &object = static_cast<DimensionAssociation &>(*tmpl.CadObject);
    switch (_reader.Code()) {
    case 1: {
        if (_reader.ValueAsString() != "AcDbOsnapPointRef") break;
        // The first slot the flags allow that is still empty; a reference without one loses
        // its groups to the common codes.
        struct Slot {
            int flag;
            std::optional<DimensionAssociation::OsnapPointRef> &ref;
            std::shared_ptr<PointRefTemplate> &tmpl;
        };
        Slot slots[] = {{1, object.FirstPointRef, assoc.FirstPointRef},
                        {2, object.SecondPointRef, assoc.SecondPointRef},
                        {4, object.ThirdPointRef, assoc.ThirdPointRef},
                        {8, object.FourthPointRef, assoc.FourthPointRef}};
        const int flags = static_cast<int>(object.GetAssociativityFlags());
        for (Slot &slot : slots) {
            if (!(flags & slot.flag) || slot.ref) continue;
            slot.tmpl = readOsnapPointRef(_reader);
            slot.ref = slot.tmpl->OsnapPointRef;
            lockPointer = true;
            return true;
        }
        return true;
    }
    case 330:
        // The first 330 is the owner; the one after it names the dimension.
        if (!tmpl.OwnerHandle) break;
        assoc.DimensionHandle = _reader.ValueAsHandle();
        return true;
    default:
        break;
    }
    return assignFromMap(tmpl, map, "AcDbDimAssoc");
}

bool DxfObjectsSectionReader::readAnnotScaleObjectContextData(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 340) {
        static_cast<io::CadAnnotScaleObjectContextDataTemplate &>(tmpl).ScaleHandle = _reader.ValueAsHandle();
        return true;
    }
    return assignFromMap(tmpl, map, currentSubclass.empty() ? tmpl.CadObject->SubclassMarker() : currentSubclass);
}

} // namespace ostrel::dxf
