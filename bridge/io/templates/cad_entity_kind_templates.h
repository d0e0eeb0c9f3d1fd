// Templates of the remaining entity kinds: shapes, wipeouts and images, 3D solids, proxy
// entities, walls, the mechanical entities, meshes, splines and unknown entities.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entities/aec_wall.h"
#include "entities/mechanical_entities.h"
#include "entities/mesh.h"
#include "entities/modeler_geometry.h"
#include "entities/proxy_entity.h"
#include "entities/shape.h"
#include "entities/spline.h"
#include "entities/unknown_entity.h"
#include "entities/wipeout.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

// Derives from CadEntityTemplate directly, without the typed base, so the inherited Typed() is not
// declared for Shape; code that needs the shape's own members has to cast CadObject.
class CadShapeTemplate : public CadEntityTemplate {
public:
    explicit CadShapeTemplate(std::shared_ptr<entities::Shape> shape) : CadEntityTemplate(std::move(shape)) {}

    std::string ShapeFileName;
    std::optional<uint64_t> ShapeFileHandle;
    // An empty value means no index was given, which keeps index 0 usable as a real one.
    std::optional<uint16_t> ShapeIndex;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// WIPEOUT and IMAGE: the image definition and its reactor.
class CadWipeoutBaseTemplate : public CadEntityTemplate {
public:
    explicit CadWipeoutBaseTemplate(std::shared_ptr<entities::CadWipeoutBase> entity)
        : CadEntityTemplate(std::move(entity)) {}

    std::optional<uint64_t> ImgDefHandle;
    std::optional<uint64_t> ImgReactorHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Has no build of its own: the inherited one joins the base links with the ACIS text collected
// line by line. HistoryHandle takes no part in that step and stays a number on the template.
class CadSolid3DTemplate : public CadModelerGeometryTemplateT<entities::Solid3D> {
public:
    using CadModelerGeometryTemplateT::CadModelerGeometryTemplateT;
    std::optional<uint64_t> HistoryHandle;
};

// The inherited build links layer, line type, colour and material but does not look at
// ReferencedObjectHandles. The vector keeps the handles in the order they were added, repeats
// included.
class CadProxyEntityTemplate : public CadEntityTemplateT<entities::ProxyEntity> {
public:
    using CadEntityTemplateT::CadEntityTemplateT;
    // Handles of groups 330, 340, 350 and 360 of the record.
    std::vector<uint64_t> ReferencedObjectHandles;
};

class CadWallTemplate : public CadEntityTemplateT<entities::Wall> {
public:
    explicit CadWallTemplate(std::shared_ptr<entities::Wall> wall) : CadEntityTemplateT(std::move(wall)) {}

    // An empty vector and no value are different states: the first is data of zero bytes, the
    // second is no data at all.
    std::optional<std::vector<uint8_t>> RawData;
    std::optional<uint64_t> BinRecordHandle;
    std::optional<uint64_t> CleanupGroupHandle;
    std::optional<uint64_t> StyleHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Besides its own two handles it carries the two standard handles of CadMechanicalEntityTemplate.
// Its build replaces the inherited one, so the common entity links depend on the override calling
// up to the base.
class CadAcmBalloonTemplate : public CadMechanicalEntityTemplate<entities::AcmBalloon> {
public:
    explicit CadAcmBalloonTemplate(std::shared_ptr<entities::AcmBalloon> balloon)
        : CadMechanicalEntityTemplate(std::move(balloon)) {}

    std::optional<uint64_t> BlockHandle;
    std::optional<uint64_t> BomRowHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Without a build override, only the common entity links are resolved when it is built; the
// handles below remain plain numbers for whoever holds the template.
class CadAcmPartListTemplate : public CadMechanicalEntityTemplate<entities::AcmPartList> {
public:
    explicit CadAcmPartListTemplate(std::shared_ptr<entities::AcmPartList> list)
        : CadMechanicalEntityTemplate(std::move(list)) {}

    std::optional<uint64_t> BomHandle;
    std::optional<uint64_t> ItemFilterCustomHandle;
    // Kept in the order added; a repeated row handle is not merged.
    std::vector<uint64_t> RowHandles;
    std::optional<uint64_t> UnknownHandle1;
    std::optional<uint64_t> UnknownHandle2;
};

// Like the part list, it relies on the inherited build, which leaves these handles unresolved.
class CadAcmPartRefTemplate : public CadMechanicalEntityTemplate<entities::AcmPartRef> {
public:
    explicit CadAcmPartRefTemplate(std::shared_ptr<entities::AcmPartRef> ref)
        : CadMechanicalEntityTemplate(std::move(ref)) {}

    std::optional<uint64_t> DataEntryPartHandle;
    std::optional<uint64_t> LineResHandle;
    std::optional<uint64_t> UnknownHandle1;
};

// The inherited constructor takes an existing mesh; the implicit default constructor creates a new
// one through the base.
class CadMeshTemplate : public CadEntityTemplateT<entities::Mesh> {
public:
    using CadEntityTemplateT::CadEntityTemplateT;
    // Whether the AcDbSubDMesh marker has been read.
    bool SubclassMarker = false;
};

// Adds no members, yet the separate type matters: IsBareEntityTemplate compares exact types, so it
// gives false here and true for a plain CadEntityTemplateT of Spline.
class CadSplineTemplate : public CadEntityTemplateT<entities::Spline> {
public:
    using CadEntityTemplateT::CadEntityTemplateT;
};

// An entity of a class the CLASSES section declares but no reader knows.
class CadUnknownEntityTemplate : public CadEntityTemplate {
public:
    explicit CadUnknownEntityTemplate(std::shared_ptr<entities::UnknownEntity> entity)
        : CadEntityTemplate(std::move(entity)) {}

protected:
    // Resolves the references among the groups kept as read.
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
