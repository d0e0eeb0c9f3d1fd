// 3DSOLID, REGION, BODY and the surfaces: their ACIS text (lines 1, continuations 3), the GUID
// and the kind's own groups.
#include <memory>
#include <string>

#include "dxf/reader/dxf_entity_readers.h"
#include "entities/modeler_geometry.h"
#include "io/templates/cad_entity_kind_templates.h"

namespace ostrel::dxf {

std::shared_ptr<io::CadEntityTemplate> NewSolid3DTemplate() { return std::make_shared<io::CadSolid3DTemplate>(); }

// Shared by all the ACIS-based kinds. `subclass` names the class map to use for codes not handled
// here; if it is empty, the entity's own marker is taken. The solid and surface readers both pass
// the modeler geometry marker, since their own marker names a different map.
bool ReadModelerGeometry(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                         std::string_view subclass)
{
    auto &reader = base.Reader();
    auto &geometryTemplate = static_cast<io::CadModelerGeometryTemplate &>(tmpl);
    auto &geometry = static_cast<entities::ModelerGeometry &>(*tmpl.CadObject);
    switch (reader.Code()) {
    case 1:
    case 3: {
        const std::string &text = reader.ValueAsString();
        // The template is told whether the text starts a new line (1) or continues the last one
        // (3). The geometry also receives each piece just as it was read, without that
        // distinction, so both must be fed for every group.
        if (reader.Code() == 1) geometryTemplate.AppendAcisLine(text);
        else geometryTemplate.AppendAcisContinuation(text);
        geometry.AppendProprietaryLine(text);
        return true;
    }
    case 2: {
        entities::Guid guid;
        // A GUID that cannot be parsed ends the read with an exception that quotes the text; it is
        // not replaced by an empty one.
        if (!entities::Guid::TryParse(reader.ValueAsString(), guid))
            throw CadException(ErrorKind::FormatError,
                               "Unrecognized Guid format: " + reader.ValueAsString());
        geometry.SetGuid(guid);
        return true;
    }
    case 290: return true;
    default: {
        const std::string marker = subclass.empty() ? geometry.SubclassMarker() : std::string(subclass);
        return base.tryAssignCurrentValue(geometry, RequireSubClass(map, marker));
    }
    }
}

bool ReadSolid3d(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view)
{
    // The history handle belongs to the solid alone, so it is taken before the shared reader sees
    // the group and kept on the solid's template.
    if (base.Reader().Code() == 350) {
        static_cast<io::CadSolid3DTemplate &>(tmpl).HistoryHandle = base.Reader().ValueAsHandle();
        return true;
    }
    return ReadModelerGeometry(base, tmpl, map, "AcDbModelerGeometry");
}

bool ReadSurfaceEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                       std::string_view)
{
    // The kind's own groups (after its marker, which a plain SURFACE does not have) are kept as
    // read, ACIS-like codes included; handle groups name objects the kind does not keep.
    auto &reader = base.Reader();
    auto &surface = static_cast<entities::Surface &>(*tmpl.CadObject);
    // For kinds with a marker of their own, reading has two phases. Before the marker, groups are
    // treated as surface and ACIS data; after it, they are stored as kind groups. A plain SURFACE
    // skips this block altogether.
    const std::string marker = surface.SubclassMarker();
    if (marker != "AcDbSurface") {
        if (reader.Code() == 100 && reader.ValueAsString() == marker) {
            // The subclass is set here because returning true ends the handling of this group, and
            // the test below depends on it for the groups that follow.
            base.currentSubclass = marker;
            return true;
        }
        // This must come before the switch. Once the marker has passed, a group 1 is stored with
        // the kind's groups, whereas before it the same code adds a line of ACIS text. Codes from
        // 1000 up are extended data and are left out.
        if (reader.Code() < 1000 && base.currentSubclass == marker) {
            const auto kind = reader.GroupCodeValue();
            // The code is stored with its value, in file order, so that repeated codes stay
            // distinguishable by position.
            if (kind != document::GroupCodeValueType::Handle && kind != document::GroupCodeValueType::ObjectId)
                surface.KindGroups().push_back({reader.Code(), reader.Value()});
            else
                base.notify(surface.ObjectName() + ": the reference to another object in group " +
                                std::to_string(reader.Code()) + " is not kept.",
                            io::NotificationType::Warning);
            return true;
        }
    }
    switch (reader.Code()) {
    case 1:
    case 2:
    case 3:
    case 290: return ReadModelerGeometry(base, tmpl, map, "AcDbModelerGeometry");
    default:
        // The surface's own map is tried first, and only a group it does not take goes on to the
        // modeler geometry. Codes 1, 2, 3 and 290 bypass this order, so the map cannot claim the
        // ACIS text or the GUID.
        if (base.tryAssignCurrentValue(*tmpl.CadObject, map)) return true;
        return ReadModelerGeometry(base, tmpl, map, "AcDbModelerGeometry");
    }
}

} // namespace ostrel::dxf
