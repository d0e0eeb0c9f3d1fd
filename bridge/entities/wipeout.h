// Picture-like rectangles placed by an insert point and two pixel vectors: the shared base of
// raster images and wipeouts, and the wipeout that masks what lies beneath it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/dxf_class.h"
#include "document/raster_objects.h"
#include "entities/entity.h"

namespace ostrel::entities {

enum class ImageDisplayFlags : int16_t {
    None = 0,
    ShowImage = 1,
    ShowNotAlignedImage = 2,
    UseClippingBoundary = 4,
    TransparencyIsOn = 8,
};

constexpr ImageDisplayFlags operator|(ImageDisplayFlags a, ImageDisplayFlags b)
{
    return static_cast<ImageDisplayFlags>(static_cast<int16_t>(a) | static_cast<int16_t>(b));
}
constexpr ImageDisplayFlags operator&(ImageDisplayFlags a, ImageDisplayFlags b)
{
    return static_cast<ImageDisplayFlags>(static_cast<int16_t>(a) & static_cast<int16_t>(b));
}

enum class ClipType : int16_t {
    Rectangular = 1,
    Polygonal = 2,
};

enum class ClipMode : uint8_t {
    Outside = 0,
    Inside = 1,
};

// The common part of IMAGE and WIPEOUT. Its properties are written under the marker of the
// kind. The clip boundary is in pixel coordinates: a pixel (x, y) lies at
// InsertPoint + x * UVector + y * VVector.
class CadWipeoutBase : public Entity {
public:
    int32_t ClassVersion() const { return classVersion_; }
    void SetClassVersion(int32_t v) { classVersion_ = v; }
    // The lower-left corner of the image.
    math::XYZ InsertPoint() const { return insertPoint_; }
    void SetInsertPoint(const math::XYZ &p) { insertPoint_ = p; }
    // The extent of one pixel along the width and along the height.
    math::XYZ UVector() const { return uVector_; }
    void SetUVector(const math::XYZ &v) { uVector_ = v; }
    math::XYZ VVector() const { return vVector_; }
    void SetVVector(const math::XYZ &v) { vVector_ = v; }
    // The image size in pixels.
    math::XY Size() const { return size_; }
    void SetSize(const math::XY &s) { size_ = s; }
    ImageDisplayFlags Flags() const { return flags_; }
    void SetFlags(ImageDisplayFlags f) { flags_ = f; }
    // Rectangular with fewer than three clip vertices, else Polygonal.
    entities::ClipType GetClipType() const
    {
        return clipBoundaryVertices_.size() < 3 ? entities::ClipType::Rectangular
                                                : entities::ClipType::Polygonal;
    }
    bool ClippingState() const { return clippingState_; }
    void SetClippingState(bool v) { clippingState_ = v; }
    // 0 to 100; a larger value is an invalid argument and keeps the stored one.
    uint8_t Brightness() const { return brightness_; }
    void SetBrightness(uint8_t value);
    uint8_t Contrast() const { return contrast_; }
    void SetContrast(uint8_t value);
    uint8_t Fade() const { return fade_; }
    void SetFade(uint8_t value);
    entities::ClipMode GetClipMode() const { return clipMode_; }
    void SetClipMode(entities::ClipMode m) { clipMode_ = m; }
    std::vector<math::XY> &ClipBoundaryVertices() { return clipBoundaryVertices_; }
    const std::vector<math::XY> &ClipBoundaryVertices() const { return clipBoundaryVertices_; }
    void SetClipBoundaryVertices(std::vector<math::XY> v) { clipBoundaryVertices_ = std::move(v); }

    // The image definition shown; inside a document the document's definition of that name.
    virtual std::shared_ptr<document::ImageDefinition> Definition() const { return definition_; }
    virtual void SetDefinition(std::shared_ptr<document::ImageDefinition> definition);

    // Owned by this entity; setting it makes the entity the reactor's owner.
    std::shared_ptr<document::ImageDefinitionReactor> DefinitionReactor() const
    {
        return definitionReactor_;
    }
    void SetDefinitionReactor(std::shared_ptr<document::ImageDefinitionReactor> reactor);

    // Bit ShowImage of the flags.
    bool ShowImage() const
    {
        return (flags_ & ImageDisplayFlags::ShowImage) == ImageDisplayFlags::ShowImage;
    }
    void SetShowImage(bool show);

    // A detached copy with a clone of the definition and a reactor of its own (owned by and
    // serving the copy).
    std::shared_ptr<document::CadObject> Clone() const override = 0;

    // At least two clip vertices are needed.
    bool IsValid(document::CadFileFormat format, document::ACadVersion version,
                 std::vector<std::string> &messages) const override;
    using CadObject::IsValid;

    void AssignDocument(document::CadDocument &document) override;
    void UnassignDocument() override;

    // The insert point as a point, the pixel vectors through the linear part.
    void ApplyTransform(const math::Transform &transform) override;
    // The extent of the clip boundary placed through the pixel vectors (every corner of a
    // rectangular clip); the null box without clip vertices.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    CadWipeoutBase() = default;
    CadWipeoutBase(const CadWipeoutBase &other);

    // Completes a fresh copy: its definition through the virtual setter, its own reactor.
    void completeClone(CadWipeoutBase &copy) const;
    void storeDefinition(std::shared_ptr<document::ImageDefinition> definition);

private:
    std::shared_ptr<document::ImageDefinition> pointDefinition(
        std::shared_ptr<document::ImageDefinition> definition);

    int32_t classVersion_ = 0;
    math::XYZ insertPoint_{0, 0, 0};
    math::XYZ uVector_{1, 0, 0};
    math::XYZ vVector_{0, 1, 0};
    math::XY size_{0, 0};
    ImageDisplayFlags flags_ = ImageDisplayFlags::None;
    bool clippingState_ = false;
    uint8_t brightness_ = 50;
    uint8_t contrast_ = 50;
    uint8_t fade_ = 0;
    entities::ClipMode clipMode_ = entities::ClipMode::Outside;
    std::vector<math::XY> clipBoundaryVertices_;
    std::shared_ptr<document::ImageDefinition> definition_;
    std::shared_ptr<document::ImageDefinitionReactor> definitionReactor_;
};

// WIPEOUT, marker AcDbWipeout: shows and clips by default (flags 7).
class Wipeout : public CadWipeoutBase, public document::IDxfClassDefined {
public:
    Wipeout()
    {
        SetFlags(ImageDisplayFlags::ShowImage | ImageDisplayFlags::ShowNotAlignedImage |
                 ImageDisplayFlags::UseClippingBoundary);
    }

    std::string ObjectName() const override { return "WIPEOUT"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbWipeout"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Wipeout"; }
    std::shared_ptr<document::CadObject> Clone() const override;
    // "WipeOut" / AcDbWipeout / WIPEOUT, DWG version 23, proxy flags 32895.
    std::shared_ptr<document::DxfClass> GetDxfClass() const override
    {
        return document::GetDxfClassDefinition("Wipeout");
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Wipeout(const Wipeout &) = default;
};

} // namespace ostrel::entities
