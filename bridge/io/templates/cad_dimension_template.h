// Template of dimensions: the style and anonymous block they name, and the stand-in object a
// DIMENSION record is read into until it tells its kind.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "entities/dimension.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

class CadDimensionTemplate : public CadEntityTemplate {
public:
    // The dimension of a record whose kind is not known yet; it never reaches a document.
    class DimensionPlaceholder : public entities::Dimension {
    public:
        DimensionPlaceholder() : Dimension(entities::DimensionType::Linear) {}

        double Measurement() const override { return measurement_; }
        document::ObjectType GetObjectType() const override { return document::ObjectType::INVALID; }
        std::string ObjectName() const override { return "DIMENSION"; }
        std::string QualifiedName() const override
        {
            return "Ostrel.IO.Templates.CadDimensionTemplate.DimensionPlaceholder";
        }
        std::shared_ptr<document::CadObject> Clone() const override
        {
            return std::shared_ptr<DimensionPlaceholder>(new DimensionPlaceholder(*this));
        }
        // Fails with invalid operation.
        math::BoundingBox GetBoundingBox() const override;
        // Both fail with not implemented.
        void ApplyTransform(const math::Transform &transform) override;
        void UpdateBlock() override;

    private:
        DimensionPlaceholder(const DimensionPlaceholder &other) = default;
        double measurement_ = 0;
    };

    // Around a new placeholder (DXF).
    CadDimensionTemplate() : CadEntityTemplate(std::make_shared<DimensionPlaceholder>()) {}
    // Around a dimension of known kind (DWG).
    explicit CadDimensionTemplate(std::shared_ptr<entities::Dimension> dimension)
        : CadEntityTemplate(std::move(dimension)) {}

    // Group 2.
    std::string BlockName;
    // Group 3.
    std::string StyleName;
    std::optional<uint64_t> StyleHandle;
    std::optional<uint64_t> BlockHandle;

    // The wrapped dimension (or placeholder).
    std::shared_ptr<entities::Dimension> Dimension() const
    {
        return std::static_pointer_cast<entities::Dimension>(CadObject);
    }
    bool IsPlaceholder() const { return dynamic_cast<const DimensionPlaceholder *>(CadObject.get()) != nullptr; }

    // Group 70, stored whole as the flags.
    void SetDimensionFlags(entities::DimensionType flags);
    // Replaces the wrapped object by `dimension` of another class, carrying over what was read
    // so far; an object of the same class changes nothing.
    void SetDimensionObject(std::shared_ptr<entities::Dimension> dimension);

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
