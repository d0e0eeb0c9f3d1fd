// Numbers and units of SVG output: lengths with a unit suffix and plain pixel numbers.
#pragma once

#include <string>

#include "document/unit_style_format.h"
#include "math/vector.h"

namespace ostrel::svg::SvgConverter {

// The shortest round-trip form of the number.
std::string ToSvg(double value);
// The number followed by "in", "mm" or "cm" for inches, millimetres and centimetres; other
// units have no suffix.
std::string ToSvg(double value, document::UnitsType units);
// "x,y" of the first two components.
std::string ToSvg(const math::XYZ &value);
std::string ToSvg(const math::XYZ &value, document::UnitsType units);
// Pixels of a length: unitless as it is, inches times 96, millimetres times 96 / 25.4; other
// units raise invalid argument for "units".
double ToPixelSize(double value, document::UnitsType units);
math::XYZ ToPixelSize(const math::XYZ &value, document::UnitsType units);

} // namespace ostrel::svg::SvgConverter
