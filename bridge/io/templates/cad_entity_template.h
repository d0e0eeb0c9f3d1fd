// Templates of entities: the layer, line type, book colour and material an entity names, its
// proxy graphics and the links of entity chains; the typed bases of entity templates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "entities/entity.h"
#include "entities/mechanical_entities.h"
#include "entities/modeler_geometry.h"
#include "io/cad_document_builder.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

class CadEntityTemplate : public CadTemplateT<entities::Entity> {
public:
    explicit CadEntityTemplate(std::shared_ptr<entities::Entity> entity) : CadTemplateT(std::move(entity)) {}

    // The small members first: they fill the padding at the end of the base.
    uint8_t EntityMode = 0;
    // 0 ByLayer, 1 ByBlock, 2 Continuous, 3 the line type of LineTypeHandle.
    std::optional<uint8_t> LtypeFlags;

private:
    bool layerAndLineTypeResolved_ = false;

public:
    // The members most entities are not given hold one pointer while absent.
    RareString BookColorName;
    SharedName LayerName;
    // The name read; LtypeFlags, when set to 0-2, gives the name instead (EffectiveLineTypeName).
    RareString LineTypeName;
    RareOptional<std::vector<uint8_t>> ProxyGraphics;
    OptionalHandle ColorHandle;
    OptionalHandle LayerHandle;
    OptionalHandle LineTypeHandle;
    OptionalHandle MaterialHandle;
    OptionalHandle NextEntity;
    OptionalHandle PrevEntity;

    CadObjectData GetObjectData() const override;
    // Points the entity at its layer and line type (once; the build then leaves them), so an
    // entity that joins its block before it is built binds them on joining, not twice.
    void ResolveLayerAndLineType(CadDocumentBuilder &builder);
    // Whether the layer and line type, where given, are records the builder has (so resolving
    // them creates and reports nothing); they are then found in layer and lineType (null when
    // not given).
    bool FindLayerAndLineType(CadDocumentBuilder &builder, std::shared_ptr<document::Layer> &layer,
                              std::shared_ptr<document::LineType> &lineType) const;
    // ResolveLayerAndLineType with the records FindLayerAndLineType found, for the template's
    // entity, given.
    void BindLayerAndLineType(entities::Entity &entity, std::shared_ptr<document::Layer> layer,
                              std::shared_ptr<document::LineType> lineType);
    bool LayerAndLineTypeResolved() const { return layerAndLineTypeResolved_; }
    // What BindLayerAndLineType ends with, for a caller that bound a layer alone itself.
    void MarkLayerAndLineTypeResolved() { layerAndLineTypeResolved_ = true; }
    // The line-type name LtypeFlags gives, or the name read.
    const std::string &EffectiveLineTypeName() const;
    bool IsBareEntityTemplate() const override { return typeid(*this) == typeid(CadEntityTemplate); }
    // For entities read without a document: free layer and line type objects of the names read.
    void SetUnlinkedReferences();

protected:
    void build(CadDocumentBuilder &builder) override;
};

// An entity template whose entity is a T.
template <class T>
class CadEntityTemplateT : public CadEntityTemplate {
public:
    CadEntityTemplateT() : CadEntityTemplate(std::make_shared<T>()) {}
    explicit CadEntityTemplateT(std::shared_ptr<T> entity) : CadEntityTemplate(std::move(entity)) {}
    std::shared_ptr<T> Typed() const { return CachedCast<T>(CadObject); }
    bool IsBareEntityTemplate() const override { return typeid(*this) == typeid(CadEntityTemplateT); }
};

template <class T>
class CadMechanicalEntityTemplate : public CadEntityTemplateT<T> {
public:
    explicit CadMechanicalEntityTemplate(std::shared_ptr<T> entity) : CadEntityTemplateT<T>(std::move(entity)) {}
    std::optional<uint64_t> BOMStandardDINHandle;
    std::optional<uint64_t> StandardDINHandle;
};

// Solids, regions and bodies with the ACIS text of their record.
class CadModelerGeometryTemplate : public CadEntityTemplate {
public:
    explicit CadModelerGeometryTemplate(std::shared_ptr<entities::ModelerGeometry> entity)
        : CadEntityTemplate(std::move(entity)) {}

    std::vector<uint64_t> MaterialHandles;

    // A text that starts a new SAT line.
    void AppendAcisLine(const std::string &text);
    // The continuation of a long SAT line.
    void AppendAcisContinuation(const std::string &text);
    const std::string &AcisText() const { return acisText_; }

protected:
    void build(CadDocumentBuilder &builder) override;

private:
    void append(const std::string &text);
    std::string acisText_;
    std::optional<bool> encoded_;
};

template <class T>
class CadModelerGeometryTemplateT : public CadModelerGeometryTemplate {
public:
    CadModelerGeometryTemplateT() : CadModelerGeometryTemplate(std::make_shared<T>()) {}
    explicit CadModelerGeometryTemplateT(std::shared_ptr<T> entity) : CadModelerGeometryTemplate(std::move(entity)) {}
    std::shared_ptr<T> Typed() const { return CachedCast<T>(CadObject); }
};

// The entities of a chain from firstHandle to endHandle, linked through NextEntity or, without
// a link, by consecutive handles. A missing first entity is a warning and the walk starts at
// endHandle; a handle without an entity template ends the walk, and so does a handle met a
// second time (a damaged chain that loops).
template <class T>
std::vector<std::shared_ptr<T>> CadTemplate::getEntitiesCollection(CadDocumentBuilder &builder, uint64_t firstHandle,
                                                                   uint64_t endHandle)
{
    std::vector<std::shared_ptr<T>> out;
    std::shared_ptr<CadEntityTemplate> current;
    if (!builder.TryGetObjectTemplate(firstHandle, current)) {
        builder.Notify("Leading entity with handle " + std::to_string(firstHandle) + " not found.",
                       NotificationType::Warning);
        builder.TryGetObjectTemplate(endHandle, current);
    }
    std::unordered_set<uint64_t> seen;
    while (current) {
        auto entity = current->CadObject;
        uint64_t handle = entity->Handle();
        if (!seen.insert(handle).second) break;
        auto typed = std::dynamic_pointer_cast<T>(entity);
        if (!typed)
            throw CadException(ErrorKind::InvalidCast, "Unable to cast object of type " + entity->QualifiedName() +
                                                           " with handle " + std::to_string(handle) +
                                                           " to the entity kind of the chain.");
        out.push_back(std::move(typed));
        if (handle == endHandle) break;
        uint64_t next = current->NextEntity && *current->NextEntity != 0 ? *current->NextEntity : handle + 1;
        std::shared_ptr<CadEntityTemplate> following;
        builder.TryGetObjectTemplate(next, following);
        current = std::move(following);
    }
    return out;
}

} // namespace ostrel::io
