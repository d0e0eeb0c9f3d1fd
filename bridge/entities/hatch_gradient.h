// The colour gradient that fills a hatch instead of a line pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/color.h"

namespace ostrel::entities {

// One colour of a gradient at its position.
class GradientColor {
public:
    GradientColor() = default;
    // The position is stored as passed, with no range check or ordering against other colours.
    GradientColor(double value, document::Color color) : value_(value), color_(color) {}

    double Value() const { return value_; }
    void SetValue(double value) { value_ = value; }
    document::Color GetColor() const { return color_; }
    void SetColor(document::Color color) { color_ = color; }

    GradientColor Clone() const { return *this; }

private:
    double value_ = 0;
    document::Color color_;
};

class HatchGradientPattern {
public:
    // A default pattern is switched off, has no colours and has an empty name.
    HatchGradientPattern() = default;
    // Giving a name does not switch the gradient on; enabled_ stays false until SetEnabled is
    // called.
    explicit HatchGradientPattern(const std::string &name) : name_(name) {}

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    int32_t Reserved() const { return reserved_; }
    void SetReserved(int32_t value) { reserved_ = value; }
    bool IsSingleColorGradient() const { return isSingleColorGradient_; }
    // Changes the flag alone: the colour list is neither shortened nor extended to match.
    void SetIsSingleColorGradient(bool value) { isSingleColorGradient_ = value; }
    // Callers edit the list in place through this reference. Adding a colour may reallocate the
    // vector, which invalidates references to single colours taken earlier.
    std::vector<GradientColor> &Colors() { return colors_; }
    const std::vector<GradientColor> &Colors() const { return colors_; }
    double Angle() const { return angle_; }
    // Kept exactly as given, without unit conversion or wrapping to one turn, so Angle returns the
    // same number.
    void SetAngle(double angle) { angle_ = angle; }
    double Shift() const { return shift_; }
    void SetShift(double shift) { shift_ = shift; }
    double ColorTint() const { return colorTint_; }
    void SetColorTint(double tint) { colorTint_ = tint; }
    // Empty when the gradient has none.
    const std::string &Name() const { return name_; }
    void SetName(const std::string &name) { name_ = name; }

    // A copy holding copies of the colours.
    HatchGradientPattern Clone() const { return *this; }

private:
    bool enabled_ = false;
    int32_t reserved_ = 0;
    bool isSingleColorGradient_ = false;
    std::vector<GradientColor> colors_;
    double angle_ = 0;
    double shift_ = 0;
    double colorTint_ = 0;
    std::string name_;
};

} // namespace ostrel::entities
