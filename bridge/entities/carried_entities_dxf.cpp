// The DXF descriptions of the carried entities: the proxy entity, the OLE frame and the
// entities of the vertical products. Rows of
// enumerations and of optional data are data only (their codes and order are fixed).
#include "entities/aec_wall.h"
#include "entities/dxf_descriptor_rows.h"
#include "entities/mechanical_entities.h"
#include "entities/ole2_frame.h"
#include "entities/proxy_entity.h"

namespace ostrel::entities {

namespace {

// Version has an empty accessor: its code and type name are listed, but the row gives no way to
// read or set the value. ProxyClassId, ClassNumber and DrawingFormat have a getter only, so they
// can be read through their rows but not assigned.
const PropertyDescriptor kProxyEntityProperties[] = {
    {"Version", K::Enum, {71}, R::None, {}, "ACadVersion"},
    {"MaintenanceVersion", K::Int32, {97}, R::None,
     Accessor<&ProxyEntity::MaintenanceVersion, &ProxyEntity::SetMaintenanceVersion>()},
    {"ProxyClassId", K::Int32, {90}, R::None, Accessor<&ProxyEntity::ProxyClassId>()},
    {"OriginalDataFormatDxf", K::Bool, {70}, R::None,
     Accessor<&ProxyEntity::OriginalDataFormatDxf, &ProxyEntity::SetOriginalDataFormatDxf>()},
    {"ClassNumber", K::Int32, {91}, R::None, Accessor<&ProxyEntity::ClassNumber>()},
    {"DrawingFormat", K::Int32, {95}, R::None, Accessor<&ProxyEntity::DrawingFormat>()},
};

// BinaryData and SourceApplication stop after their codes, leaving the remaining members at their
// defaults, and OleObjectType has an empty accessor. Code that walks this table has to expect rows
// without a getter or setter. Each corner is one point spread over three codes, as 10, 20 and 30
// for the upper left.
const PropertyDescriptor kOle2FrameProperties[] = {
    {"Version", K::Int16, {70}, R::None, Accessor<&Ole2Frame::Version, &Ole2Frame::SetVersion>()},
    {"OleObjectType", K::Enum, {71}, R::None, {}, "OleObjectType"},
    {"BinaryData", K::Bytes, {310}},
    {"SourceApplication", K::String, {3}},
    {"IsPaperSpace", K::Bool, {72}, R::None, Accessor<&Ole2Frame::IsPaperSpace, &Ole2Frame::SetIsPaperSpace>()},
    {"UpperLeftCorner", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Ole2Frame::UpperLeftCorner, &Ole2Frame::SetUpperLeftCorner>()},
    {"LowerRightCorner", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&Ole2Frame::LowerRightCorner, &Ole2Frame::SetLowerRightCorner>()},
};

} // namespace

// The static lives in this free function, and the class's DxfDescriptor at the end of the
// namespace forwards to it. Both routes give the same object, built on the first call.
const ClassDescriptor &ProxyEntityDescriptor()
{
    static const ClassDescriptor d{"ProxyEntity", "Ostrel.Entities.ProxyEntity", "ACAD_PROXY_ENTITY",
                                   DxfSubClass{"AcDbProxyEntity", false}, &EntityDescriptor,
                                   kProxyEntityProperties};
    return d;
}

const ClassDescriptor &Ole2FrameDescriptor()
{
    static const ClassDescriptor d{"Ole2Frame", "Ostrel.Entities.Ole2Frame", "OLE2FRAME",
                                   DxfSubClass{"AcDbOle2Frame", false}, &EntityDescriptor,
                                   kOle2FrameProperties};
    return d;
}

// A wall has no property rows, so its description holds only the names, the marker and the parent.
// Data a wall carries beyond the common entity can't be found through it.
const ClassDescriptor &WallDescriptor()
{
    static const ClassDescriptor d{"Wall", "Ostrel.Entities.AEC.Wall", "AEC_WALL",
                                   DxfSubClass{"AecDbWall", false}, &EntityDescriptor, {}};
    return d;
}

// The marker is the bare class name, without the AcDb prefix used by the proxy entity and the OLE
// frame. The same holds for the part list and part reference below, and none of the three has
// rows.
const ClassDescriptor &AcmBalloonDescriptor()
{
    static const ClassDescriptor d{"AcmBalloon", "Ostrel.Entities.Mechanical.AcmBalloon",
                                   "ACMBALLOON", DxfSubClass{"AcmBalloon", false},
                                   &EntityDescriptor, {}};
    return d;
}

const ClassDescriptor &AcmPartListDescriptor()
{
    static const ClassDescriptor d{"AcmPartList", "Ostrel.Entities.Mechanical.AcmPartList",
                                   "ACMPARTLIST", DxfSubClass{"AcmPartList", false},
                                   &EntityDescriptor, {}};
    return d;
}

const ClassDescriptor &AcmPartRefDescriptor()
{
    static const ClassDescriptor d{"AcmPartRef", "Ostrel.Entities.Mechanical.AcmPartRef",
                                   "ACMPARTREF", DxfSubClass{"AcmPartRef", false},
                                   &EntityDescriptor, {}};
    return d;
}

// These forwarders give each class the static member that other entities define directly. A
// further entity in this scheme needs both its free function and a line here.
const ClassDescriptor &ProxyEntity::DxfDescriptor() { return ProxyEntityDescriptor(); }
const ClassDescriptor &Wall::DxfDescriptor() { return WallDescriptor(); }
const ClassDescriptor &AcmBalloon::DxfDescriptor() { return AcmBalloonDescriptor(); }
const ClassDescriptor &AcmPartList::DxfDescriptor() { return AcmPartListDescriptor(); }
const ClassDescriptor &AcmPartRef::DxfDescriptor() { return AcmPartRefDescriptor(); }
const ClassDescriptor &Ole2Frame::DxfDescriptor() { return Ole2FrameDescriptor(); }

} // namespace ostrel::entities
