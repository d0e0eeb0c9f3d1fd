// The block reference (INSERT, or a multiple insert when it has rows or columns) and its
// attributes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/block_record.h"
#include "document/cad_object_collection.h"
#include "entities/attribute.h"
#include "entities/entity.h"
#include "entities/seqend.h"

namespace ostrel::document {
class SpatialFilter;
}

namespace ostrel::entities {

// Places the entities of a block record with a base point, scale, rotation and normal, and
// owns its attribute values closed by a SEQEND (markers AcDbBlockReference, or
// AcDbMInsertBlock when multiple).
//
// Inside a document the block is the document's record of its name; outside one a private
// copy, so detaching an insert never carries a document's record away.
class Insert : public Entity {
public:
    using AttributeCollection = document::SeqendCollection<AttributeEntity>;

    Insert();
    // The insert of a record (a copy of it when it belongs to a document) with one attribute
    // per attribute definition of the record, placed by the insert's transform. Null fails
    // with null argument "block".
    explicit Insert(std::shared_ptr<document::BlockRecord> block);

    // Stored as given; joining a document points it at the document's record.
    std::shared_ptr<document::BlockRecord> GetBlock() const { return block_; }
    void SetBlock(std::shared_ptr<document::BlockRecord> block) { block_ = std::move(block); }

    // Object coordinates of the normal.
    math::XYZ InsertPoint() const { return insertPoint_; }
    void SetInsertPoint(const math::XYZ &p) { insertPoint_ = p; }
    // Zero fails with argument out of range "XScale value must be none zero." (likewise Y
    // and Z); any other value is stored.
    double XScale() const { return xScale_; }
    void SetXScale(double s);
    double YScale() const { return yScale_; }
    void SetYScale(double s);
    double ZScale() const { return zScale_; }
    void SetZScale(double s);
    // Radians about the normal.
    double Rotation() const { return rotation_; }
    void SetRotation(double r) { rotation_ = r; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    uint16_t ColumnCount() const { return columnCount_; }
    void SetColumnCount(uint16_t n) { columnCount_ = n; }
    uint16_t RowCount() const { return rowCount_; }
    void SetRowCount(uint16_t n) { rowCount_ = n; }
    double ColumnSpacing() const { return columnSpacing_; }
    void SetColumnSpacing(double s) { columnSpacing_ = s; }
    double RowSpacing() const { return rowSpacing_; }
    void SetRowSpacing(double s) { rowSpacing_ = s; }

    bool HasAttributes() const { return attributes_->Count() > 0; }
    bool IsMultiple() const { return rowCount_ > 1 || columnCount_ > 1; }

    AttributeCollection &Attributes() { return *attributes_; }
    const AttributeCollection &Attributes() const { return *attributes_; }
    // Replaces the collection; the insert becomes its owner (and its attributes' owner).
    void SetAttributes(std::unique_ptr<AttributeCollection> attributes);

    // The filter kept under "ACAD_FILTER"/"SPATIAL" of the extension dictionary, or null.
    std::shared_ptr<document::SpatialFilter> GetSpatialFilter() const;
    // Creates the extension dictionary and the "ACAD_FILTER" dictionary when missing and
    // stores the filter under "SPATIAL" (replacing any entry there).
    void SetSpatialFilter(std::shared_ptr<document::SpatialFilter> filter);

    // The block-to-world transform: the base point moved to the origin, scaled, rotated,
    // moved to the insertion point and taken from object coordinates to world.
    math::Transform GetTransform() const;
    // A new entity per entity of the block, carried by the insert's transform: arcs as arcs,
    // circles as ellipses, anything else as a transformed copy. The insert's own attributes
    // and the row and column copies are not included. Without a block: invalid operation.
    std::vector<std::shared_ptr<Entity>> Explode() const;
    // Drops the attributes whose tag no definition of the block has and adds one for each
    // definition whose tag no attribute has; the others keep their values.
    void UpdateAttributes();

    bool HasDynamicSubclass() const override { return true; }
    std::string ObjectName() const override { return "INSERT"; }
    document::ObjectType GetObjectType() const override
    {
        return IsMultiple() ? document::ObjectType::MINSERT : document::ObjectType::INSERT;
    }
    std::string SubclassMarker() const override
    {
        return IsMultiple() ? "AcDbMInsertBlock" : "AcDbBlockReference";
    }
    std::string QualifiedName() const override { return "Ostrel.Entities.Insert"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Insert>(new Insert(*this));
    }
    // Also false, with the note "Insert entity has no block reference.", without a block.
    bool IsValid(document::CadFileFormat format, document::ACadVersion version,
                 std::vector<std::string> &messages) const override;
    using CadObject::IsValid;

    void AssignDocument(document::CadDocument &document) override;
    void UnassignDocument() override;

    // The insertion point, normal, rotation and scales follow the transform (a reflection
    // gives a negative scale); the attributes are transformed with it.
    void ApplyTransform(const math::Transform &transform) override;
    // The block's box (infinite entities left out) with all eight corners carried by the
    // insert's transform; the null box for an empty block. Without a block: invalid operation.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // The copy made by Clone: a copy of the block and a fresh attribute collection holding a
    // clone of every attribute.
    Insert(const Insert &other);

    // Makes the attribute collection (with its SEQEND) owned by the insert.
    virtual void initCollections();

private:
    void addAttributeFrom(const AttributeDefinition &definition, const math::Transform &transform);
    const document::BlockRecord &requireBlock() const;

    std::shared_ptr<document::BlockRecord> block_;
    math::XYZ insertPoint_{0, 0, 0};
    double xScale_ = 1.0;
    double yScale_ = 1.0;
    double zScale_ = 1.0;
    double rotation_ = 0;
    math::XYZ normal_{0, 0, 1};
    uint16_t columnCount_ = 1;
    uint16_t rowCount_ = 1;
    double columnSpacing_ = 0;
    double rowSpacing_ = 0;
    std::unique_ptr<AttributeCollection> attributes_;
};

} // namespace ostrel::entities
