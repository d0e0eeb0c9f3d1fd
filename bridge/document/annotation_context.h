// Objects that hang off other objects: annotation-scale context data, the association of a
// dimension with the geometry it measures, two helpers of dynamic blocks, and text fields.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/annotation_objects.h"
#include "document/block_record.h"
#include "document/cad_object_collection.h"
#include "document/class_descriptor.h"
#include "document/dxf_class.h"
#include "document/held_reference.h"
#include "document/non_graphical_object.h"
#include "document/side_records.h"
#include "entities/text_attachment.h"
#include "io/slot_map.h"
#include "io/strings.h"
#include "math/vector.h"

namespace ostrel::entities {
class Dimension;
}

namespace ostrel::document {

// The base of every context data object.
class ObjectContextData : public NonGraphicalObject {
public:
    int16_t Version() const { return version_; }
    void SetVersion(int16_t v) { version_ = v; }
    bool HasFileToExtensionDictionary() const { return hasFileToExtensionDictionary_; }
    void SetHasFileToExtensionDictionary(bool v) { hasFileToExtensionDictionary_ = v; }
    bool Default() const { return default_; }
    void SetDefault(bool v) { default_ = v; }

    std::string SubclassMarker() const override { return "AcDbObjectContextData"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.ObjectContextData"; }

    static const ClassDescriptor &DxfDescriptor();

protected:
    ObjectContextData() = default;
    ObjectContextData(const ObjectContextData &other) = default;

private:
    int16_t version_ = 3;
    bool hasFileToExtensionDictionary_ = true;
    bool default_ = false;
};

// Context data of one annotation scale. The scale is never null; inside a document it is the
// document's scale of that name.
class AnnotScaleObjectContextData : public ObjectContextData {
public:
    std::shared_ptr<Scale> GetScale() const { return scale_; }
    // Null fails with null argument "value".
    void SetScale(std::shared_ptr<Scale> scale);

    std::string SubclassMarker() const override { return "AcDbAnnotScaleObjectContextData"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.AnnotScaleObjectContextData";
    }
    void AssignDocument(CadDocument &document) override;
    // Keeps a free-standing copy of the scale.
    void UnassignDocument() override;

    static const ClassDescriptor &DxfDescriptor();

protected:
    AnnotScaleObjectContextData() : scale_(Scale::Default()) {}
    // The copy holds a clone of the scale.
    AnnotScaleObjectContextData(const AnnotScaleObjectContextData &other);

private:
    std::shared_ptr<Scale> scale_;
};

// The appearance of an annotative block reference at one scale.
class BlockReferenceObjectContextData : public AnnotScaleObjectContextData,
                                        public IDxfClassDefined {
public:
    BlockReferenceObjectContextData() = default;

    math::XYZ InsertionPoint() const { return insertionPoint_; }
    void SetInsertionPoint(const math::XYZ &p) { insertionPoint_ = p; }
    // Zero fails with argument out of range "XScale value must be none zero." (likewise Y
    // and Z); any other value is stored.
    double XScale() const { return xScale_; }
    void SetXScale(double value);
    double YScale() const { return yScale_; }
    void SetYScale(double value);
    double ZScale() const { return zScale_; }
    void SetZScale(double value);
    double Rotation() const { return rotation_; }
    void SetRotation(double value) { rotation_ = value; }

    std::string ObjectName() const override { return "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.BlockReferenceObjectContextData";
    }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<BlockReferenceObjectContextData>(
            new BlockReferenceObjectContextData(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("BlockReferenceObjectContextData");
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    BlockReferenceObjectContextData(const BlockReferenceObjectContextData &other) = default;

private:
    math::XYZ insertionPoint_{0, 0, 0};
    double xScale_ = 1.0;
    double yScale_ = 1.0;
    double zScale_ = 1.0;
    double rotation_ = 0;
};

// The appearance of an attribute's multi-line text at one scale.
class MTextAttributeObjectContextData : public AnnotScaleObjectContextData,
                                        public IDxfClassDefined {
public:
    MTextAttributeObjectContextData() = default;

    math::XYZ InsertPoint() const { return insertPoint_; }
    void SetInsertPoint(const math::XYZ &p) { insertPoint_ = p; }
    math::XYZ AlignmentPoint() const { return alignmentPoint_; }
    void SetAlignmentPoint(const math::XYZ &p) { alignmentPoint_ = p; }
    entities::AttachmentPointType AttachmentPoint() const { return attachmentPoint_; }
    void SetAttachmentPoint(entities::AttachmentPointType v) { attachmentPoint_ = v; }
    double Rotation() const { return rotation_; }
    void SetRotation(double value) { rotation_ = value; }
    bool Value290() const { return value290_; }
    void SetValue290(bool v) { value290_ = v; }

    std::string ObjectName() const override
    {
        return "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS";
    }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.MTextAttributeObjectContextData";
    }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<MTextAttributeObjectContextData>(
            new MTextAttributeObjectContextData(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("MTextAttributeObjectContextData");
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    MTextAttributeObjectContextData(const MTextAttributeObjectContextData &other) = default;

private:
    math::XYZ insertPoint_{0, 0, 0};
    math::XYZ alignmentPoint_{1, 0, 0};
    entities::AttachmentPointType attachmentPoint_ = entities::AttachmentPointType::TopLeft;
    double rotation_ = 0;
    bool value290_ = false;
};

enum class AssociativityFlags : int16_t {
    None = 0,
    FirstPointReference = 1,
    SecondPointReference = 2,
    ThirdPointReference = 4,
    FourthPointReference = 8,
};

enum class RotatedDimensionType : int16_t {
    Unknown = 0,
    Parallel = 1,
    Perpendicular = 2,
};

enum class ObjectOsnapType : int16_t {
    None = 0,
    Endpoint = 1,
    Midpoint = 2,
    Center = 3,
    Node = 4,
    Quadrant = 5,
    Intersection = 6,
    Insertion = 7,
    Perpendicular = 8,
    Tangent = 9,
    Nearest = 10,
    ApparentIntersection = 11,
    Parallel = 12,
    StartPoint = 13,
};

enum class SubentType : int16_t {
    Unknown = 0,
    Edge = 1,
    Face = 2,
};

// The association of a dimension with the geometry its points were snapped to.
class DimensionAssociation : public NonGraphicalObject, public IDxfClassDefined {
public:
    // One associated point.
    struct OsnapPointRef {
        document::ObjectOsnapType ObjectOsnapType = document::ObjectOsnapType::None; // 72
        // The snapped geometry, owned by its block record (an owning reference here could
        // form a cycle through the dimension that holds this association).
        std::weak_ptr<CadObject> Geometry;                                           // 331
        document::SubentType SubentType = document::SubentType::Unknown;             // 73
        int32_t GsMarker = 0;                                                        // 91
        document::SubentType IntersectionSubType = document::SubentType::Unknown;    // 74
        int32_t IntersectionGsMarker = 0;                        // 92
        bool HasLastPointRef = false;                            // 75
        math::XYZ OsnapPoint{0, 0, 0};                           // 10, 20, 30
        double GeometryParameter = 0;                            // 40
    };

    DimensionAssociation() = default;

    // The associated dimension; held weakly while both are in one document, since the
    // association sits in the dimension's extension dictionary.
    std::shared_ptr<entities::Dimension> Dimension() const { return dimension_.Get(); }
    void SetDimension(std::shared_ptr<entities::Dimension> d);
    AssociativityFlags GetAssociativityFlags() const { return associativityFlags_; }
    void SetAssociativityFlags(AssociativityFlags v) { associativityFlags_ = v; }
    bool IsTransSpace() const { return isTransSpace_; }
    void SetIsTransSpace(bool v) { isTransSpace_ = v; }
    RotatedDimensionType GetRotatedDimensionType() const { return rotatedDimensionType_; }
    void SetRotatedDimensionType(RotatedDimensionType v) { rotatedDimensionType_ = v; }
    std::optional<OsnapPointRef> FirstPointRef;
    std::optional<OsnapPointRef> SecondPointRef;
    std::optional<OsnapPointRef> ThirdPointRef;
    std::optional<OsnapPointRef> FourthPointRef;

    std::string ObjectName() const override { return "DIMASSOC"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbDimAssoc"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.DimensionAssociation"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<DimensionAssociation>(new DimensionAssociation(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("DimensionAssociation");
    }

    static const ClassDescriptor &DxfDescriptor();

    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

protected:
    DimensionAssociation(const DimensionAssociation &other) = default;

private:
    HeldReference<entities::Dimension> dimension_;
    AssociativityFlags associativityFlags_ = AssociativityFlags::None;
    bool isTransSpace_ = false;
    RotatedDimensionType rotatedDimensionType_ = RotatedDimensionType::Unknown;
};

// The block a dynamic block's representation was made from.
class BlockRepresentationData : public NonGraphicalObject, public IDxfClassDefined {
public:
    BlockRepresentationData() = default;

    int16_t Version() const { return version_; }
    void SetVersion(int16_t v) { version_ = v; }
    std::shared_ptr<BlockRecord> Block() const { return block_; }
    void SetBlock(std::shared_ptr<BlockRecord> b) { block_ = std::move(b); }

    std::string ObjectName() const override { return "ACDB_BLOCKREPRESENTATION_DATA"; }
    std::string SubclassMarker() const override { return "AcDbBlockRepresentationData"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.BlockRepresentationData";
    }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<BlockRepresentationData>(new BlockRepresentationData(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("BlockRepresentationData");
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    BlockRepresentationData(const BlockRepresentationData &other) = default;

private:
    int16_t version_ = 0;
    std::shared_ptr<BlockRecord> block_;
};

// Keeps a dynamic block from being purged.
class DynamicBlockPurgePreventer : public NonGraphicalObject, public IDxfClassDefined {
public:
    DynamicBlockPurgePreventer() = default;

    int16_t Version() const { return version_; }
    void SetVersion(int16_t v) { version_ = v; }
    // Null once the block is gone: the preventer sits in the block's own dictionary, so it
    // must not keep the block alive.
    std::shared_ptr<BlockRecord> Block() const { return block_.lock(); }
    void SetBlock(const std::shared_ptr<BlockRecord> &b) { block_ = b; }

    std::string ObjectName() const override { return "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbDynamicBlockPurgePreventer"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.DynamicBlockPurgePreventer";
    }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<DynamicBlockPurgePreventer>(new DynamicBlockPurgePreventer(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("DynamicBlockPurgePreventer");
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    DynamicBlockPurgePreventer(const DynamicBlockPurgePreventer &other) = default;

private:
    int16_t version_ = 0;
    std::weak_ptr<BlockRecord> block_;
};

enum class EvaluationOptionFlags : int32_t {
    Never = 0,
    OnOpen = 1,
    OnSave = 2,
    OnPlot = 4,
    OnPackedETransmit = 8,
    OnRegeneration = 16,
    OnDemand = 32,
};

enum class FilingOptionFlags : int32_t {
    None = 0,
    NoFieldResult = 1,
};

enum class FieldStateFlags : int32_t {
    Unknown = 0,
    Initialized = 1,
    Compiled = 2,
    Modified = 4,
    Evaluated = 8,
    Cached = 16,
};

enum class EvaluationStatusFlags : int32_t {
    NotEvaluated = 1,
    Success = 2,
    EvaluatorNotFound = 4,
    SyntaxError = 8,
    InvalidCode = 16,
    InvalidContext = 32,
    OtherError = 64,
};

// A text field: its code, evaluation state, cached value and child fields.
class Field : public NonGraphicalObject, public IDxfClassDefined {
public:
    using ValueMap = io::SlotMap<std::string, CadValue, io::NameHash, io::NameEqual>;

    Field();
    ~Field() override;

    std::optional<std::string> EvaluatorId;            // 1
    std::optional<std::string> FieldCode;              // 2
    std::optional<std::string> FormatString;           // 301
    // Objects the field refers to (331 by handle, count on 97); shared references.
    std::vector<std::shared_ptr<CadObject>> CadObjects;
    document::EvaluationOptionFlags EvaluationOptionFlags =
        document::EvaluationOptionFlags::Never;                                           // 91
    document::FilingOptionFlags FilingOptionFlags = document::FilingOptionFlags::None;    // 92
    document::FieldStateFlags FieldStateFlags = document::FieldStateFlags::Unknown;       // 94
    document::EvaluationStatusFlags EvaluationStatusFlags =
        static_cast<document::EvaluationStatusFlags>(0);                                  // 95
    int32_t EvaluationErrorCode = 0;                    // 96
    std::optional<std::string> EvaluationErrorMessage; // 300
    // In insertion order (a read field: file order); keys compare without regard to case.
    ValueMap Values;
    CadValue Value; // 7

    // Child fields owned by the field (360 by handle, count on 90).
    CadObjectCollection<Field> &Children() { return *children_; }
    const CadObjectCollection<Field> &Children() const { return *children_; }

    std::string ObjectName() const override { return "FIELD"; }
    std::string SubclassMarker() const override { return "AcDbField"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.Field"; }
    // A copy without child fields; the referred objects stay shared.
    std::shared_ptr<CadObject> Clone() const override;
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("Field");
    }
    // The children are registered with the document and follow later additions.
    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

    static const ClassDescriptor &DxfDescriptor();

protected:
    Field(const Field &other);

private:
    std::unique_ptr<CadObjectCollection<Field>> children_;
};

// The fields of a drawing.
class FieldList : public NonGraphicalObject, public IDxfClassDefined {
public:
    FieldList() = default;

    std::vector<std::shared_ptr<Field>> &Fields() { return fields_; }
    const std::vector<std::shared_ptr<Field>> &Fields() const { return fields_; }

    std::string ObjectName() const override { return "FIELDLIST"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbFieldList"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.FieldList"; }
    // A new list holding a clone of every field, in order.
    std::shared_ptr<CadObject> Clone() const override;
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("FieldList");
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    FieldList(const FieldList &other) : NonGraphicalObject(other) {}

private:
    std::vector<std::shared_ptr<Field>> fields_;
};

} // namespace ostrel::document
