// The hatch: a planar region bounded by loops and filled by a line pattern or a gradient.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "entities/entity.h"
#include "entities/hatch_boundary_path.h"
#include "entities/hatch_gradient.h"
#include "entities/hatch_pattern.h"
#include "math/vector.h"

namespace ostrel::entities {

class Line;

enum class HatchStyleType : int32_t {
    Normal = 0,
    Outer = 1,
    Ignore = 2,
};

enum class HatchPatternType : int32_t {
    PatternFill = 0,
    SolidFill = 1,
    Custom = 2,
};

// A filled region (HATCH, marker AcDbHatch). Boundary and pattern geometry lie in the object
// coordinates of the normal at the elevation.
class Hatch : public Entity {
public:
    using BoundaryPath = HatchBoundaryPath;

    // Pattern "SOLID" without lines, a gradient without colours, pattern scale 1.
    Hatch();

    double Elevation() const { return elevation_; }
    void SetElevation(double e) { elevation_ = e; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    // May be null.
    std::shared_ptr<HatchPattern> Pattern() const { return pattern_; }
    void SetPattern(std::shared_ptr<HatchPattern> pattern) { pattern_ = std::move(pattern); }
    bool IsSolid() const { return isSolid_; }
    void SetIsSolid(bool solid) { isSolid_ = solid; }
    bool IsAssociative() const { return isAssociative_; }
    void SetIsAssociative(bool associative) { isAssociative_ = associative; }
    std::vector<std::shared_ptr<BoundaryPath>> &Paths() { return paths_; }
    const std::vector<std::shared_ptr<BoundaryPath>> &Paths() const { return paths_; }
    HatchStyleType Style() const { return style_; }
    void SetStyle(HatchStyleType style) { style_ = style; }
    HatchPatternType PatternType() const { return patternType_; }
    void SetPatternType(HatchPatternType type) { patternType_ = type; }
    // Radians. Setting stores the value and turns the pattern's lines by it.
    double PatternAngle() const { return patternAngle_; }
    void SetPatternAngle(double angle);
    // Setting stores the value and scales the pattern's lines by it.
    double PatternScale() const { return patternScale_; }
    void SetPatternScale(double scale);
    bool IsDouble() const { return isDouble_; }
    void SetIsDouble(bool value) { isDouble_ = value; }
    std::vector<math::XY> &SeedPoints() { return seedPoints_; }
    const std::vector<math::XY> &SeedPoints() const { return seedPoints_; }
    double PixelSize() const { return pixelSize_; }
    void SetPixelSize(double size) { pixelSize_ = size; }
    // May be null.
    std::shared_ptr<HatchGradientPattern> GetGradientColor() const { return gradient_; }
    void SetGradientColor(std::shared_ptr<HatchGradientPattern> gradient)
    {
        gradient_ = std::move(gradient);
    }

    // Every edge of every path as its entity, in order.
    std::vector<std::shared_ptr<Entity>> Explode() const;
    // The pattern lines clipped to the boundary by the even-odd rule and dashed, in object
    // coordinates with Z 0, carrying the hatch's display properties.
    std::vector<std::shared_ptr<entities::Line>> ExplodePattern() const;

    std::string ObjectName() const override { return "HATCH"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::HATCH; }
    std::string SubclassMarker() const override { return "AcDbHatch"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Hatch"; }
    // Clones of the pattern, the gradient and every path.
    std::shared_ptr<document::CadObject> Clone() const override;

    // The paths follow the transform, the pattern turns, scales and moves with it.
    void ApplyTransform(const math::Transform &transform) override;
    // The boxes of the paths.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Hatch(const Hatch &other);
    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }

private:
    double elevation_ = 0;
    math::XYZ normal_{0, 0, 1};
    std::shared_ptr<HatchPattern> pattern_;
    bool isSolid_ = false;
    bool isAssociative_ = false;
    std::vector<std::shared_ptr<BoundaryPath>> paths_;
    HatchStyleType style_ = HatchStyleType::Normal;
    HatchPatternType patternType_ = HatchPatternType::PatternFill;
    double patternAngle_ = 0;
    double patternScale_ = 1;
    bool isDouble_ = false;
    std::vector<math::XY> seedPoints_;
    double pixelSize_ = 0;
    std::shared_ptr<HatchGradientPattern> gradient_;
};

} // namespace ostrel::entities
