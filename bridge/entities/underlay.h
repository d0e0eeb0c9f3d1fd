// Underlays: a page of an outside document (a PDF definition) placed, scaled and turned in the
// plane of a normal.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/cad_document.h"
#include "document/collection_references.h"
#include "document/dxf_class.h"
#include "document/raster_objects.h"
#include "document/table.h"
#include "entities/entity.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

enum class UnderlayDisplayFlags : uint8_t {
    ClippingOn = 1,
    ShowUnderlay = 2,
    Monochrome = 4,
    AdjustForBackground = 8,
    ClipInsideMode = 16,
    Default = 11,
};

namespace detail {
// Invalid argument "Invalid {name} value: {value}, must be in range 0-100" above 100.
uint8_t CheckUnderlayPercent(uint8_t value, const char *name);
// Argument out of range "{name} value must be none zero." for 0.
double CheckUnderlayScale(double value, const char *name);
} // namespace detail

// The common part of the underlay kinds; T is the definition class. Its properties are
// written under the kind's marker.
template <class T>
class UnderlayEntity : public Entity {
public:
    std::string SubclassMarker() const override { return "AcDbUnderlayReference"; }

    // Never null once set; inside a document the document's definition of that name.
    std::shared_ptr<T> Definition() const { return definition_; }
    void SetDefinition(std::shared_ptr<T> definition)
    {
        if (!definition)
            throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
        definition_ = pointDefinition(std::move(definition));
    }

    math::XYZ InsertPoint() const { return insertPoint_; }
    void SetInsertPoint(const math::XYZ &p) { insertPoint_ = p; }
    double XScale() const { return xScale_; }
    void SetXScale(double v) { xScale_ = detail::CheckUnderlayScale(v, "XScale"); }
    double YScale() const { return yScale_; }
    void SetYScale(double v) { yScale_ = detail::CheckUnderlayScale(v, "YScale"); }
    double ZScale() const { return zScale_; }
    void SetZScale(double v) { zScale_ = detail::CheckUnderlayScale(v, "ZScale"); }
    // Radians.
    double Rotation() const { return rotation_; }
    void SetRotation(double r) { rotation_ = r; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    UnderlayDisplayFlags Flags() const { return flags_; }
    void SetFlags(UnderlayDisplayFlags f) { flags_ = f; }
    uint8_t Contrast() const { return contrast_; }
    void SetContrast(uint8_t v) { contrast_ = detail::CheckUnderlayPercent(v, "Contrast"); }
    uint8_t Fade() const { return fade_; }
    void SetFade(uint8_t v) { fade_ = detail::CheckUnderlayPercent(v, "Fade"); }
    std::vector<math::XY> &ClipBoundaryVertices() { return clipBoundaryVertices_; }
    const std::vector<math::XY> &ClipBoundaryVertices() const { return clipBoundaryVertices_; }
    void SetClipBoundaryVertices(std::vector<math::XY> v) { clipBoundaryVertices_ = std::move(v); }

    void AssignDocument(document::CadDocument &document) override
    {
        Entity::AssignDocument(document);
        if (!definition_) return;
        if (definition_->Document() && definition_->Document() != &document)
            definition_ = document::CloneTyped(*definition_);
        definition_ = pointDefinition(definition_);
    }

    void UnassignDocument() override
    {
        document::ObjectCollectionKind kind;
        if (Document() && definition_ && !definition_->Name().empty() &&
            getDocumentCollection(Document(), kind))
            document::RemoveCollectionReference(*Document(), kind, definition_->Name(), *this);
        Entity::UnassignDocument();
        if (definition_) definition_ = document::CloneTyped(*definition_);
    }

    // The insert point as a point, the normal carried, the rotation following the carried X
    // axis and the scales multiplied by the transform's. A reflection reverses the Y scale,
    // so the mirrored page reads mirrored while the normal stays on the carried side.
    void ApplyTransform(const math::Transform &transform) override
    {
        using math::MathHelper::FixZero;
        const math::XYZ point = FixZero(transform.ApplyTransform(insertPoint_, false));
        const math::XYZ newNormal = transformNormal(transform, normal_);
        math::Matrix3 planeToWorld, worldToPlane;
        const math::Matrix3 linear =
            getWorldMatrix(transform, normal_, newNormal, planeToWorld, worldToPlane);
        const math::XYZ u(std::cos(rotation_), std::sin(rotation_), 0);
        const math::XYZ w = worldToPlane * (linear * (planeToWorld * u));
        const math::XYZ scale = transform.Scale();
        math::XYZ factors = scale;
        if (isMirroring(transform))
            factors = math::XYZ(std::abs(scale.X), -std::abs(scale.Y), std::abs(scale.Z));
        // Checked before anything changes, so a refused scale leaves the underlay as it was.
        const double xs = detail::CheckUnderlayScale(factors.X * xScale_, "XScale");
        const double ys = detail::CheckUnderlayScale(factors.Y * yScale_, "YScale");
        const double zs = detail::CheckUnderlayScale(factors.Z * zScale_, "ZScale");
        insertPoint_ = point;
        normal_ = newNormal;
        rotation_ = std::atan2(w.Y, w.X);
        xScale_ = xs;
        yScale_ = ys;
        zScale_ = zs;
    }

    // Always the null box.
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }

protected:
    UnderlayEntity() = default;
    explicit UnderlayEntity(std::shared_ptr<T> definition) { SetDefinition(std::move(definition)); }
    // Detached copy with a clone of the definition and its own clip list.
    UnderlayEntity(const UnderlayEntity &other)
        : Entity(other), insertPoint_(other.insertPoint_), xScale_(other.xScale_),
          yScale_(other.yScale_), zScale_(other.zScale_), rotation_(other.rotation_),
          normal_(other.normal_), flags_(other.flags_), contrast_(other.contrast_),
          fade_(other.fade_), clipBoundaryVertices_(other.clipBoundaryVertices_)
    {
        if (other.definition_) definition_ = document::CloneTyped(*other.definition_);
    }

    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }

    // The document's collection of definitions of this kind, when the document holds one.
    virtual bool getDocumentCollection(const document::CadDocument *document,
                                       document::ObjectCollectionKind &kind) const = 0;

private:
    std::shared_ptr<T> pointDefinition(std::shared_ptr<T> definition)
    {
        document::ObjectCollectionKind kind;
        if (!definition || !Document() || !getDocumentCollection(Document(), kind))
            return definition;
        auto result = document::UpdateCollectionReference(
            *Document(), kind, *this, std::move(definition),
            document::FollowingAssign<document::CadObject>(
                [this]() -> std::shared_ptr<document::CadObject> { return definition_; },
                [this](std::shared_ptr<document::CadObject> d) {
                    definition_ = std::dynamic_pointer_cast<T>(d);
                }));
        return std::dynamic_pointer_cast<T>(result);
    }

    std::shared_ptr<T> definition_;
    math::XYZ insertPoint_{0, 0, 0};
    double xScale_ = 1.0;
    double yScale_ = 1.0;
    double zScale_ = 1.0;
    double rotation_ = 0.0;
    math::XYZ normal_{0, 0, 1};
    UnderlayDisplayFlags flags_ = UnderlayDisplayFlags::Default;
    uint8_t contrast_ = 100;
    uint8_t fade_ = 0;
    std::vector<math::XY> clipBoundaryVertices_;
};

// PDFUNDERLAY, marker AcDbUnderlayReference: a page of a PDF definition.
class PdfUnderlay : public UnderlayEntity<document::PdfUnderlayDefinition>,
                    public document::IDxfClassDefined {
public:
    PdfUnderlay() = default;
    explicit PdfUnderlay(std::shared_ptr<document::PdfUnderlayDefinition> definition)
        : UnderlayEntity(std::move(definition))
    {
    }

    std::string ObjectName() const override { return "PDFUNDERLAY"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string QualifiedName() const override { return "Ostrel.Entities.PdfUnderlay"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<PdfUnderlay>(new PdfUnderlay(*this));
    }
    // "ObjectDBX Classes" / AcDbPdfReference / PDFUNDERLAY, DWG version 26, proxy flags 4095.
    std::shared_ptr<document::DxfClass> GetDxfClass() const override
    {
        return document::GetDxfClassDefinition("PdfUnderlay");
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    PdfUnderlay(const PdfUnderlay &) = default;
    // The document's PDF definitions.
    bool getDocumentCollection(const document::CadDocument *document,
                               document::ObjectCollectionKind &kind) const override;
};

} // namespace ostrel::entities
