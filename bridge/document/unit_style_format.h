// The text of lengths and angles as dimensions show them, in every unit style, and the unit
// enumerations the header and the styles share.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::document {

enum class FractionFormat : int16_t {
    Horizontal = 0,
    Diagonal = 1,
    None = 2,
};

// Values 0 to 3 are alternatives for feet and inches, not flags: 3 is not the union of 1 and 2.
// The decimal rules do combine as bits, 4 for leading and 8 for trailing zeroes, and 4 | 8 gives
// the named value 12.
enum class ZeroHandling : uint8_t {
    SuppressZeroFeetAndInches = 0,
    ShowZeroFeetAndInches = 1,
    ShowZeroFeetSuppressZeroInches = 2,
    SuppressZeroFeetShowZeroInches = 3,
    SuppressDecimalLeadingZeroes = 4,
    SuppressDecimalTrailingZeroes = 8,
    SuppressDecimalLeadingAndTrailingZeroes = 12,
};

// Leading and trailing zeroes are the bits 1 and 2 here, together 3, while ZeroHandling uses 4 and
// 8 for the same two rules. A value therefore cannot be cast from one enumeration to the other.
enum class AngularZeroHandling : uint8_t {
    DisplayAll = 0,
    SuppressLeadingZeroes = 1,
    SupressTrailingZeroes = 2,
    SupressAll = 3,
};

enum class AngularDirection : int16_t {
    CounterClockWise = 0,
    ClockWise = 1,
};

enum class AngularUnitFormat : int16_t {
    DecimalDegrees = 0,
    DegreesMinutesSeconds = 1,
    Gradians = 2,
    Radians = 3,
    SurveyorsUnits = 4,
};

// Zero is kept for None, so the formats start at 1, whereas AngularUnitFormat already uses 0 for a
// real format, DecimalDegrees.
enum class LinearUnitFormat : int16_t {
    None = 0,
    Scientific = 1,
    Decimal = 2,
    Engineering = 3,
    Architectural = 4,
    Fractional = 5,
    WindowsDesktop = 6,
};

enum class UnitsType : int16_t {
    Unitless = 0,
    Inches = 1,
    Feet = 2,
    Miles = 3,
    Millimeters = 4,
    Centimeters = 5,
    Meters = 6,
    Kilometers = 7,
    Microinches = 8,
    Mils = 9,
    Yards = 10,
    Angstroms = 11,
    Nanometers = 12,
    Microns = 13,
    Decimeters = 14,
    Decameters = 15,
    Hectometers = 16,
    Gigameters = 17,
    AstronomicalUnits = 18,
    LightYears = 19,
    Parsecs = 20,
    USSurveyFeet = 21,
    USSurveyInches = 22,
    USSurveyYards = 23,
    USSurveyMiles = 24,
};

// Numbered differently from UnitsType: Millimeters is 1 here and 4 there, Inches is 5 here and 1
// there. Only Unitless has the same number in both, so converting between them takes a mapping by
// name, not a cast.
enum class ImageUnits : int16_t {
    Unitless = 0,
    Millimeters = 1,
    Centimeters = 2,
    Meters = 3,
    Kilometers = 4,
    Inches = 5,
    Feet = 6,
    Yards = 7,
    Miles = 8,
};

// One font name.
struct FontData {
    std::string Name;
};

// Formats lengths and angles with the unit settings of a dimension style.
class UnitStyleFormat {
public:
    int16_t LinearDecimalPlaces() const { return linearDecimalPlaces_; }
    // The numeric settings are private and change through setters, while the symbols and
    // enumerations below are public fields that take whatever is assigned to them.
    void SetLinearDecimalPlaces(int16_t value);
    int16_t AngularDecimalPlaces() const { return angularDecimalPlaces_; }
    void SetAngularDecimalPlaces(int16_t value);
    double FractionHeightScale() const { return fractionHeightScale_; }
    void SetFractionHeightScale(double value);

    std::string DecimalSeparator = ".";
    std::string FeetInchesSeparator = "-";
    std::string FeetSymbol = "'";
    std::string InchesSymbol = "\"";
    // Not an ASCII character: with a UTF-8 execution character set this string is two bytes long,
    // so the byte length of a formatted angle is not its character count.
    std::string DegreesSymbol = "\u00B0";
    std::string MinutesSymbol = "'";
    std::string SecondsSymbol = "\"";
    std::string RadiansSymbol = "r";
    std::string GradiansSymbol = "g";
    FractionFormat FractionType = FractionFormat::Horizontal;
    ZeroHandling LinearZeroHandling = ZeroHandling::SuppressDecimalTrailingZeroes;
    // The field has the same name as its type and hides it inside the class, so the type has to be
    // written with its namespace.
    document::AngularZeroHandling AngularZeroHandling = document::AngularZeroHandling::DisplayAll;

    bool SuppressLinearLeadingZeros() const;
    bool SuppressLinearTrailingZeros() const;
    bool SuppressAngularLeadingZeros() const;
    bool SuppressAngularTrailingZeros() const;
    bool SuppressZeroFeet() const;
    bool SuppressZeroInches() const;

    // The number pattern ("0.00", "#.##") of lengths or, with angular, of angles.
    std::string GetZeroHandlingFormat(bool angular = false) const;

    std::string ToDecimal(double value, bool angular = false) const;
    std::string ToScientific(double value) const;
    // Feet and decimal inches of a length in inches.
    std::string ToEngineering(double value) const;
    // Feet and fractional inches of a length in inches.
    std::string ToArchitectural(double value) const;
    std::string ToFractional(double value) const;
    // Angles given in radians.
    std::string ToDegrees(double radians) const;
    std::string ToDegreesMinutesSeconds(double radians) const;
    std::string ToGradians(double radians) const;
    std::string ToRadians(double radians) const;

private:
    std::string format(double value, bool angular) const;
    // Hands both parts of the fraction back through the reference arguments; stacked() takes a
    // numerator and denominator of the same integer type.
    void fraction(double value, int64_t &numerator, int64_t &denominator) const;
    std::string zeroInches(int64_t feet) const;
    std::string stacked(const std::string &prefix, int64_t whole, int64_t numerator,
                        int64_t denominator) const;

    int16_t linearDecimalPlaces_ = 2;
    int16_t angularDecimalPlaces_ = 0;
    double fractionHeightScale_ = 1.0;
};

} // namespace ostrel::document
