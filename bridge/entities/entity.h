// The base of every graphical object: the display properties every entity carries.
#pragma once

#include "document/cad_object.h"
#include "document/class_descriptor.h"
#include "document/color.h"

namespace ostrel::entities {

// A graphical object of a document (marker AcDbEntity).
class Entity : public document::CadObject {
public:
    document::Color GetColor() const { return color_; }
    void SetColor(document::Color color) { color_ = color; }

    document::LineWeightType LineWeight() const { return lineWeight_; }
    void SetLineWeight(document::LineWeightType weight) { lineWeight_ = weight; }

    double LineTypeScale() const { return lineTypeScale_; }
    void SetLineTypeScale(double scale) { lineTypeScale_ = scale; }

    document::Transparency GetTransparency() const { return transparency_; }
    void SetTransparency(document::Transparency transparency) { transparency_ = transparency; }

    bool IsInvisible() const { return isInvisible_; }
    void SetIsInvisible(bool invisible) { isInvisible_ = invisible; }

    std::string SubclassMarker() const override { return "AcDbEntity"; }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Entity() = default;
    Entity(const Entity &) = default;

private:
    document::Color color_ = document::Color::ByLayer;
    document::LineWeightType lineWeight_ = document::LineWeightType::ByLayer;
    double lineTypeScale_ = 1.0;
    document::Transparency transparency_ = document::Transparency::ByLayer;
    bool isInvisible_ = false;
};

} // namespace ostrel::entities
