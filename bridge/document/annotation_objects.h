// Annotation scales, entity groups and the draw order of a block (SORTENTSTABLE).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/dxf_class.h"
#include "document/non_graphical_object.h"
#include "entities/entity.h"
#include "math/vector.h"

namespace ostrel::document {

// An annotation scale: paper units per drawing units.
class Scale : public NonGraphicalObject, public IDxfClassDefined {
public:
    Scale() = default;
    explicit Scale(const std::string &name) { initName(name); }
    Scale(const std::string &name, double paperUnits, double drawingUnits, bool isUnitScale)
        : paperUnits_(paperUnits), drawingUnits_(drawingUnits), isUnitScale_(isUnitScale)
    {
        initName(name);
    }

    // "1:1", one to one, the unit scale.
    static std::shared_ptr<Scale> Default()
    {
        return std::make_shared<Scale>("1:1", 1.0, 1.0, true);
    }

    std::string ObjectName() const override { return "SCALE"; }
    std::string SubclassMarker() const override { return "AcDbScale"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.Scale"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<Scale>(new Scale(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("Scale");
    }

    double PaperUnits() const { return paperUnits_; }
    void SetPaperUnits(double units) { paperUnits_ = units; }
    double DrawingUnits() const { return drawingUnits_; }
    void SetDrawingUnits(double units) { drawingUnits_ = units; }
    bool IsUnitScale() const { return isUnitScale_; }
    void SetIsUnitScale(bool unit) { isUnitScale_ = unit; }
    double ScaleFactor() const { return paperUnits_ / drawingUnits_; }

    double ApplyTo(double value) const { return value * ScaleFactor(); }
    math::XY ApplyTo(const math::XY &v) const { return {v.X * ScaleFactor(), v.Y * ScaleFactor()}; }
    math::XYZ ApplyTo(const math::XYZ &v) const
    {
        const double f = ScaleFactor();
        return {v.X * f, v.Y * f, v.Z * f};
    }

protected:
    Scale(const Scale &other) = default;

private:
    double paperUnits_ = 0.0;
    double drawingUnits_ = 0.0;
    bool isUnitScale_ = false;
};

// A named selection of entities; a group reacts to changes of its entities.
class Group : public NonGraphicalObject {
public:
    Group() = default;
    explicit Group(const std::string &name) { initName(name); }

    std::string ObjectName() const override { return "GROUP"; }
    ObjectType GetObjectType() const override { return ObjectType::GROUP; }
    std::string SubclassMarker() const override { return "AcDbGroup"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.Group"; }
    // A copy without entities.
    std::shared_ptr<CadObject> Clone() const override;

    void AssignDocument(CadDocument &document) override;
    // Leaves the document and lets go of every entity.
    void UnassignDocument() override;

    std::string Description() const { return description_; }
    void SetDescription(std::string text) { description_ = std::move(text); }
    bool Selectable() const { return selectable_; }
    void SetSelectable(bool selectable) { selectable_ = selectable; }
    // Empty, blank or starting with "*".
    bool IsUnnamed() const;

    const std::vector<std::shared_ptr<entities::Entity>> &Entities() const { return entities_; }
    // An entity of another document is an invalid operation.
    void Add(const std::shared_ptr<entities::Entity> &entity);
    void AddRange(const std::vector<std::shared_ptr<entities::Entity>> &entities);
    bool Remove(const std::shared_ptr<entities::Entity> &entity);
    void Clear();

protected:
    Group(const Group &other)
        : NonGraphicalObject(other), description_(other.description_),
          selectable_(other.selectable_)
    {
    }

private:
    std::string description_;
    bool selectable_ = true;
    std::vector<std::shared_ptr<entities::Entity>> entities_;
};

// The draw order of the entities of one block: entities are drawn in ascending sort handle,
// an entity without a sorter by its own handle.
class SortEntitiesTable : public NonGraphicalObject, public IDxfClassDefined {
public:
    static constexpr const char *DictionaryEntryName = "ACAD_SORTENTS";

    struct Sorter {
        std::shared_ptr<entities::Entity> Entity;
        uint64_t SortHandle = 0;
        // "{SortHandle} | {Entity}".
        std::string ToString() const;
    };

    SortEntitiesTable() { initName(DictionaryEntryName); }
    explicit SortEntitiesTable(const std::shared_ptr<BlockRecord> &blockOwner)
        : SortEntitiesTable()
    {
        blockOwner_ = blockOwner;
    }

    std::string ObjectName() const override { return "SORTENTSTABLE"; }
    std::string SubclassMarker() const override { return "AcDbSortentsTable"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.SortEntitiesTable"; }
    // A copy without sorters.
    std::shared_ptr<CadObject> Clone() const override;
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("SortEntitiesTable");
    }

    std::shared_ptr<BlockRecord> BlockOwner() const { return blockOwner_.lock(); }
    void SetBlockOwner(const std::shared_ptr<BlockRecord> &block) { blockOwner_ = block; }

    void Add(const std::shared_ptr<entities::Entity> &entity, uint64_t sortHandle);
    bool Remove(const std::shared_ptr<entities::Entity> &entity);
    void Clear() { sorters_.clear(); }
    size_t Count() const { return sorters_.size(); }
    // The sorters in drawing order (sorted in place by sort handle).
    const std::vector<Sorter> &Sorters();

    // The entity's sort handle, or its own handle without a sorter.
    uint64_t GetSorterHandle(const entities::Entity &entity) const;

    // Drawn after every other sorted entity.
    void MoveToTop(const std::shared_ptr<entities::Entity> &entity);
    // Drawn before every other sorted entity.
    void MoveToBottom(const std::shared_ptr<entities::Entity> &entity);
    // Exchanges places with the entity drawn next after it.
    void OneStepUp(const std::shared_ptr<entities::Entity> &entity);
    // Exchanges places with the entity drawn just before it.
    void OneStepDown(const std::shared_ptr<entities::Entity> &entity);

protected:
    SortEntitiesTable(const SortEntitiesTable &other)
        : NonGraphicalObject(other), blockOwner_(other.blockOwner_)
    {
    }

private:
    Sorter *find(const entities::Entity &entity);
    void setHandle(const std::shared_ptr<entities::Entity> &entity, uint64_t handle);
    void sort();

    std::weak_ptr<BlockRecord> blockOwner_;
    std::vector<Sorter> sorters_;
};

} // namespace ostrel::document
