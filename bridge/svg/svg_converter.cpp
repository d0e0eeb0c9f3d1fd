/*
 * Formats numbers and points as SVG text and converts lengths to pixels at 96 per inch. The point
 * overloads apply the scalar ones to each component. Text output accepts a unit without a suffix
 * and writes the bare number, while pixel conversion throws, so centimetres can be written but not
 * converted.
 */
#include "svg/svg_converter.h"

#include "io/cad_exception.h"
#include "io/number_format.h"

namespace ostrel::svg::SvgConverter {

using document::UnitsType;

std::string ToSvg(double value) { return io::FormatDouble(value); }

std::string ToSvg(double value, UnitsType units)
{
    std::string out = ToSvg(value);
    switch (units) {
    case UnitsType::Inches: out += "in"; break;
    case UnitsType::Millimeters: out += "mm"; break;
    case UnitsType::Centimeters: out += "cm"; break;
    default: break;
    }
    return out;
}

std::string ToSvg(const math::XYZ &value) { return ToSvg(value.X) + "," + ToSvg(value.Y); }

std::string ToSvg(const math::XYZ &value, UnitsType units)
{
    return ToSvg(value.X, units) + "," + ToSvg(value.Y, units);
}

double ToPixelSize(double value, UnitsType units)
{
    switch (units) {
    case UnitsType::Unitless: return value;
    case UnitsType::Inches: return value * 96;
    // An inch is 25.4 mm, so 25.4 gives 96 and 10 gives about 37.8.
    case UnitsType::Millimeters: return value * 96 / 25.4;
    default:
        throw CadException(ErrorKind::InvalidArgument,
                           "Only unitless, inches and millimetres can be converted to pixels.",
                           "units");
    }
}

math::XYZ ToPixelSize(const math::XYZ &value, UnitsType units)
{
    return {ToPixelSize(value.X, units), ToPixelSize(value.Y, units), ToPixelSize(value.Z, units)};
}

} // namespace ostrel::svg::SvgConverter
