// The base of every graphical object: the display properties every entity carries, their
// binding to the entries of the entity's document, their effective values and the transform
// helpers of the planar entity kinds.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/book_color.h"
#include "document/cad_object.h"
#include "document/class_descriptor.h"
#include "document/color.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/material.h"
#include "document/reference_link.h"
#include "entities/proxy_geometry.h"
#include "math/bounding_box.h"
#include "math/matrix.h"
#include "math/transform.h"
#include "math/vector.h"

namespace ostrel::entities {

// What every entity kind supplies: its transform and its extent.
class IGeometricEntity {
public:
    virtual ~IGeometricEntity() = default;
    virtual void ApplyTransform(const math::Transform &transform) = 0;
    virtual math::BoundingBox GetBoundingBox() const = 0;
};

// A graphical object of a document (marker AcDbEntity).
//
// Inside a document the layer, line type, book colour and material are the document's own
// entries of their names; outside one they are free-standing objects owned by the entity.
class Entity : public document::CadObject, public IGeometricEntity {
public:
    std::string SubclassMarker() const override { return "AcDbEntity"; }

    // Never null. Setting null fails with null argument "value"; inside a document the
    // document's layer of the same name is stored (the given one is added when missing).
    std::shared_ptr<document::Layer> GetLayer() const;
    virtual void SetLayer(std::shared_ptr<document::Layer> layer);
    // Never null; the same rules with the document's line types.
    std::shared_ptr<document::LineType> GetLineType() const;
    virtual void SetLineType(std::shared_ptr<document::LineType> lineType);
    // GetLayer()->Name() and GetLineType()->Name() in place, without taking a share of the
    // record, which writers on several threads would contend for; valid until the entity's
    // layer or line type is changed or renamed.
    const std::string &LayerName() const { return heldLayer()->NameRef(); }
    const std::string &LineTypeName() const { return heldLineType()->NameRef(); }
    // The layer and line type themselves on the same terms.
    const document::Layer &LayerRecord() const { return *heldLayer(); }
    const document::LineType &LineTypeRecord() const { return *heldLineType(); }

    document::Color GetColor() const { return color_; }
    void SetColor(document::Color color) { color_ = color; }

    // May be null; inside a document re-pointed through the document's colour collection.
    std::shared_ptr<document::BookColor> GetBookColor() const { return rare_ ? rare_->BookColor : nullptr; }
    void SetBookColor(std::shared_ptr<document::BookColor> color);

    document::LineWeightType LineWeight() const { return lineWeight_; }
    void SetLineWeight(document::LineWeightType weight) { lineWeight_ = weight; }

    double LineTypeScale() const { return rare_ ? rare_->LineTypeScale : 1.0; }
    void SetLineTypeScale(double scale)
    {
        if (rare_ || !sameBits(scale, 1.0)) rare().LineTypeScale = scale;
    }

    document::Transparency GetTransparency() const { return transparency_; }
    void SetTransparency(document::Transparency transparency) { transparency_ = transparency; }

    bool IsInvisible() const { return isInvisible_; }
    void SetIsInvisible(bool invisible) { isInvisible_ = invisible; }

    // May be null; inside a document re-pointed through the document's materials.
    std::shared_ptr<document::Material> GetMaterial() const { return rare_ ? rare_->Material : nullptr; }
    void SetMaterial(std::shared_ptr<document::Material> material);

    // The proxy graphics records read with the entity; created empty on first use.
    std::vector<std::shared_ptr<IProxyGeometry>> &ProxyGeometries();
    bool HasProxyGeometries() const { return rare_ && !rare_->ProxyGeometries.empty(); }

    // The colour, line type and line weight the entity is drawn with: ByLayer and ByBlock
    // resolved through the layer and the owning block record's block entity.
    document::Color GetActiveColor() const;
    std::shared_ptr<document::LineType> GetActiveLineType() const;
    document::LineWeightType GetActiveLineWeightType() const;

    // Copies the display properties of another entity (not the book colour nor the proxy
    // graphics). Null fails with null argument "entity".
    void MatchProperties(const Entity *entity);

    // Transforms built from a translation, an axis and angle (radians) or a scale.
    void ApplyTranslation(const math::XYZ &translation);
    void ApplyRotation(const math::XYZ &axis, double angle);
    void ApplyScaling(const math::XYZ &scale);
    void ApplyScaling(const math::XYZ &scale, const math::XYZ &origin);

    void AssignDocument(document::CadDocument &document) override;
    void UnassignDocument() override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Entity();
    // The copy made by Clone: detached, with clones of the layer, line type, material and
    // proxy records; the book colour is shared.
    Entity(const Entity &other);

    // The points turned by the angle (radians); within 1e-12 of zero a plain copy.
    static std::vector<math::XY> applyRotation(const std::vector<math::XY> &points,
                                               double rotation);
    // The plane matrices of the old normal (object to world) and of the new normal (world to
    // object), and the linear part of the transform, all applied row by vector.
    static math::Matrix3 getWorldMatrix(const math::Transform &transform,
                                        const math::XYZ &normal, const math::XYZ &newNormal,
                                        math::Matrix3 &planeToWorld,
                                        math::Matrix3 &worldToPlane);
    // An object point of the old plane through the whole transform (translation included)
    // into object coordinates of the new plane.
    static math::XYZ applyWorldMatrix(const math::XYZ &point, const math::Transform &transform,
                                      const math::Matrix3 &planeToWorld,
                                      const math::Matrix3 &worldToPlane);
    // An in-plane vector of the old plane through the linear part into the new plane.
    static math::XYZ carryVector(const math::XYZ &vector, const math::Matrix3 &linear,
                                 const math::Matrix3 &planeToWorld,
                                 const math::Matrix3 &worldToPlane);
    // The normal carried by the transform: perpendicular to the carried plane (the inverse
    // transpose of the linear part), snapped and normalised; translation and a uniform scale
    // never change it, a rotation turns it like the points.
    static math::XYZ transformNormal(const math::Transform &transform, const math::XYZ &normal);
    // A direction through the linear part, keeping its length (so only rotations and
    // reflections, and the shear of a non-uniform scale, change it); snapped.
    static math::XYZ transformDirection(const math::Transform &transform,
                                        const math::XYZ &direction);
    // The 3x3 linear part of the transform, applied row by vector.
    static math::Matrix3 linearPart(const math::Transform &transform);
    static double determinant(const math::Matrix3 &m);
    // Whether the transform reflects (negative determinant of the linear part). With the
    // normal carried by transformNormal, a reflection reverses the sense of rotation in the
    // plane as seen from the new normal.
    static bool isMirroring(const math::Transform &transform);

    // The normal and thickness of the planar kinds, kept with the rare properties once either
    // leaves its default ((0, 0, 1) and 0; a value equal bit for bit to it, so not -0.0,
    // stores nothing).
    math::XYZ planeNormal() const { return rare_ ? rare_->Normal : math::XYZ(0, 0, 1); }
    void setPlaneNormal(const math::XYZ &n)
    {
        if (rare_ || !sameBits(n.X, 0) || !sameBits(n.Y, 0) || !sameBits(n.Z, 1)) rare().Normal = n;
    }
    double planeThickness() const { return rare_ ? rare_->Thickness : 0; }
    void setPlaneThickness(double t)
    {
        if (rare_ || !sameBits(t, 0)) rare().Thickness = t;
    }

    // Whether the kind holds only values besides what every entity holds, so that destroying
    // it reaches no other object (the kinds say so; derived kinds must hold to it too).
    virtual bool holdsValuesOnly() const { return false; }

private:
    // Unbinds the layer and line type and drops them, the extended data keys too, for a kind
    // that holds values only and has no book colour, material or extension dictionary.
    bool detachForRelease() override;

    // The stored layer and line type, the defaults set first when none is.
    const std::shared_ptr<document::Layer> &heldLayer() const;
    const std::shared_ptr<document::LineType> &heldLineType() const;

    static bool sameBits(double a, double b)
    {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    }

    // Store into the field, through the document's table while there is one.
    void pointLayer(std::shared_ptr<document::Layer> layer);
    void pointLineType(std::shared_ptr<document::LineType> type);
    void pointDefaultLayer();
    void pointDefaultLineType();
    // On joining a document: the field's record bound through the document's table (or the
    // default record when the field is empty).
    void bindLayer();
    void bindLineType();
    std::shared_ptr<document::BookColor> pointBookColor(
        std::shared_ptr<document::BookColor> color);
    std::shared_ptr<document::Material> pointMaterial(
        std::shared_ptr<document::Material> material);

    // Null until first needed: a new layer "0" and line type ByLayer are made then, or the
    // document's own ones when the entity joins a document. Inside a document each is listed
    // by its table, so it follows renames and removals.
    mutable document::ReferenceLink<std::shared_ptr<document::Layer>> layer_;
    mutable document::ReferenceLink<std::shared_ptr<document::LineType>> lineType_;
    // The properties few entities have, made when one is first stored.
    struct Rare {
        std::shared_ptr<document::BookColor> BookColor;
        std::shared_ptr<document::Material> Material;
        std::vector<std::shared_ptr<IProxyGeometry>> ProxyGeometries;
        double LineTypeScale = 1.0;
        math::XYZ Normal{0, 0, 1};
        double Thickness = 0;
    };
    Rare &rare();
    // Null values make no Rare.
    void storeBookColor(std::shared_ptr<document::BookColor> color);
    void storeMaterial(std::shared_ptr<document::Material> material);
    std::unique_ptr<Rare> rare_;
    // Laid out like bases, so the small fields fill the tail of the colour and transparency.
    [[no_unique_address]] document::Color color_ = document::Color::ByLayer;
    bool isInvisible_ = false;
    [[no_unique_address]] document::Transparency transparency_ = document::Transparency::ByLayer;
    document::LineWeightType lineWeight_ = document::LineWeightType::ByLayer;
};

} // namespace ostrel::entities
