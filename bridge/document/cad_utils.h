// Conversions the file codecs need: line-weight indexes, code pages, version names and Julian
// dates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "document/acad_version.h"
#include "document/color.h"
#include "io/encoding.h"

namespace ostrel::document {

// A date and time of the proleptic Gregorian calendar (years 1 to 9999).
struct CadDateTime {
    int Year = 1, Month = 1, Day = 1;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
    bool operator==(const CadDateTime &) const = default;
};

// A length of time.
struct CadTimeSpan {
    int64_t Days = 0;
    int Hours = 0, Minutes = 0, Seconds = 0, Milliseconds = 0;
    bool operator==(const CadTimeSpan &) const = default;
};

namespace CadUtils {

// The line weight of a DWG line-weight index.
LineWeightType ToValue(uint8_t index);
// The DWG index of a line weight; 255 for a weight not in the table.
uint8_t ToIndex(LineWeightType weight);

// The code page of a DXF $DWGCODEPAGE name ("ANSI_1252" -> 1252); Unknown when unknown.
io::CodePage GetCodePage(std::string_view name);
// The text encoding of a DXF code-page name; code pages beyond the built-in ones come from the
// platform's converter (not supported when it lacks them).
std::shared_ptr<const io::Encoding> GetListedEncoding(std::string_view name);
// The first DXF name of a code page (1252 -> "ansi_1252"), or none.
std::optional<std::string> GetCodePageName(io::CodePage codePage);
// The code page of a DWG code-page index; Unknown outside 0 to 44.
io::CodePage GetCodePage(int index);
// The first DWG index of a code page, -1 when absent.
int GetCodeIndex(io::CodePage codePage);

// "AC1015" or "AC1.2" to a version; anything else gives Unknown.
ACadVersion GetVersionFromName(std::string_view name);
// The member name with "_" as "." ("AC1.2"); a number without a name gives its decimal text.
std::string GetNameFromVersion(ACadVersion version);

double ToJulianCalendar(const CadDateTime &date);
// j must lie in [1721426, 5373484].
CadDateTime FromJulianCalendar(double julian);
// Days as a length of time; days not finite or past 32 bits are out of range.
CadTimeSpan EditingTime(double days);
// The DWG form of a date: Julian day number and milliseconds into the day.
void DateToJulian(const CadDateTime &date, int32_t &day, int32_t &milliseconds);

} // namespace CadUtils

} // namespace ostrel::document
