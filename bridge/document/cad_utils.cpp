/*
 * Converts between the codes stored in DWG and DXF files and the values used in memory: line
 * weights, code pages, version names and dates. Table searches run from the front, so where a
 * value occurs twice the first entry decides what is written back. ToJulianCalendar and
 * FromJulianCalendar form a pair whose day number changes at midnight, while DateToJulian changes
 * day at noon and returns the milliseconds apart. Table lookups answer a miss with a fallback
 * value; the conversions from a number of days throw when it is out of range.
 */
#include "document/cad_utils.h"

#include <cmath>
#include <utility>
#include <vector>

#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::document::CadUtils {

namespace {

// The position is the DWG index, so the order is part of the format: index 7 stands for 25.
const int16_t kLineWeights[24] = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                  53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

// The position is the DWG code-page index. Some pages occur twice: 932 sits at 22 and 38, so a
// file's index 38 reads as 932 but GetCodeIndex writes it back as 22.
const int kDwgCodePages[45] = {0,     20127, 28591, 28592, 28593, 28594, 28595, 28596, 28597,
                               28598, 28599, 437,   850,   852,   855,   857,   860,   861,
                               863,   864,   865,   869,   932,   10000, 950,   949,   1361,
                               866,   1250,  1251,  1252,  936,   1253,  1254,  1255,  1256,
                               1257,  874,   932,   936,   949,   950,   1361,  1200,  1258};

// The DXF code-page names in their insertion order.
const std::vector<std::pair<std::string, int>> &codePageNames()
{
    // Built once, on first use. The order matters because GetCodePageName returns the first match:
    // 936 gives "gb2312", not "ansi_936". Names must be lower case, since GetCodePage lowers only
    // the name it is given.
    static const std::vector<std::pair<std::string, int>> names = [] {
        std::vector<std::pair<std::string, int>> n = {
            {"gb2312", 936},   {"kcs5601", 949},   {"ascii", 20127},   {"big5", 950},
            {"johab", 1361},   {"mac-roman", 10010}, {"dos437", 437},  {"dos850", 850},
            {"dos852", 852},   {"dos737", 737},    {"dos866", 866},    {"dos855", 855},
            {"dos857", 857},   {"dos860", 860},    {"dos861", 861},    {"dos863", 863},
            {"dos864", 864},   {"dos865", 865},    {"dos869", 869},    {"dos720", 720},
            {"dos775", 775},   {"dos932", 932},    {"dos950", 950},    {"ansi_874", 874},
            {"ansi_932", 932}, {"ansi_936", 936},  {"ansi_950", 950},
        };
        for (int cp = 1250; cp <= 1257; ++cp) {
            n.emplace_back("ansi_" + std::to_string(cp), cp);
            n.emplace_back("ansi" + std::to_string(cp), cp);
        }
        n.emplace_back("iso8859-1", 28591);
        n.emplace_back("iso88591", 28591);
        for (int k = 2; k <= 9; ++k) {
            n.emplace_back("iso8859-" + std::to_string(k), 28590 + k);
            n.emplace_back("iso8859" + std::to_string(k), 28590 + k);
        }
        n.emplace_back("iso8859-10", 28600);
        n.emplace_back("iso885910", 28600);
        n.emplace_back("iso8859-13", 28603);
        n.emplace_back("iso885913", 28603);
        // The form without the hyphen goes in first here, so 28605 is named "iso885915".
        n.emplace_back("iso885915", 28605);
        n.emplace_back("iso8859-15", 28605);
        return n;
    }();
    return names;
}

struct VersionName {
    const char *name;
    ACadVersion version;
};

// Searched in both directions. The underscore stands where the text form has a dot.
const VersionName kVersionNames[] = {
    {"Unknown", ACadVersion::Unknown}, {"MC0_0", ACadVersion::MC0_0},
    {"AC1_2", ACadVersion::AC1_2},     {"AC1_4", ACadVersion::AC1_4},
    {"AC1_50", ACadVersion::AC1_50},   {"AC2_10", ACadVersion::AC2_10},
    {"AC1002", ACadVersion::AC1002},   {"AC1003", ACadVersion::AC1003},
    {"AC1004", ACadVersion::AC1004},   {"AC1006", ACadVersion::AC1006},
    {"AC1009", ACadVersion::AC1009},   {"AC1012", ACadVersion::AC1012},
    {"AC1014", ACadVersion::AC1014},   {"AC1015", ACadVersion::AC1015},
    {"AC1018", ACadVersion::AC1018},   {"AC1021", ACadVersion::AC1021},
    {"AC1024", ACadVersion::AC1024},   {"AC1027", ACadVersion::AC1027},
    {"AC1032", ACadVersion::AC1032},
};

// Truncation toward zero of a double.
int64_t trunc64(double v) { return static_cast<int64_t>(std::trunc(v)); }

} // namespace

// Indexes 28 and 29 both mean ByLayer, and ToIndex writes 29 for either. Indexes with no meaning
// here, 24 to 27 and 32 upward, fall back to Default rather than fail.
LineWeightType ToValue(uint8_t index)
{
    switch (index) {
    case 28:
    case 29:
        return LineWeightType::ByLayer;
    case 30:
        return LineWeightType::ByBlock;
    case 31:
        return LineWeightType::Default;
    default:
        if (index >= 24) return LineWeightType::Default;
        return static_cast<LineWeightType>(kLineWeights[index]);
    }
}

uint8_t ToIndex(LineWeightType weight)
{
    switch (weight) {
    case LineWeightType::Default:
        return 31;
    case LineWeightType::ByBlock:
        return 30;
    case LineWeightType::ByLayer:
        return 29;
    default:
        for (int i = 0; i < 24; ++i)
            if (kLineWeights[i] == static_cast<int16_t>(weight)) return static_cast<uint8_t>(i);
        return 255;
    }
}

io::CodePage GetCodePage(std::string_view name)
{
    std::string key = io::ToLower(name);
    for (const auto &[n, cp] : codePageNames())
        if (n == key) return static_cast<io::CodePage>(cp);
    return io::CodePage::Unknown;
}

std::shared_ptr<const io::Encoding> GetListedEncoding(std::string_view name)
{
    io::CodePage cp = GetCodePage(name);
    if (auto listed = io::TextEncoding::GetListedEncoding(cp)) return listed;
    // An unrecognised name also arrives here, with the number of CodePage::Unknown.
    return io::Encoding::GetEncoding(static_cast<int32_t>(cp));
}

std::optional<std::string> GetCodePageName(io::CodePage codePage)
{
    for (const auto &[n, cp] : codePageNames())
        if (cp == static_cast<int>(codePage)) return n;
    return std::nullopt;
}

io::CodePage GetCodePage(int index)
{
    if (index < 0 || index > 44) return io::CodePage::Unknown;
    return static_cast<io::CodePage>(kDwgCodePages[index]);
}

int GetCodeIndex(io::CodePage codePage)
{
    for (int i = 0; i < 45; ++i)
        if (kDwgCodePages[i] == static_cast<int>(codePage)) return i;
    return -1;
}

ACadVersion GetVersionFromName(std::string_view name)
{
    std::string key(name);
    for (char &c : key)
        if (c == '.') c = '_';
    // Both sides of the comparison are upper-cased because the table holds the mixed-case
    // "Unknown". "ac1.2" has become "AC1_2" by now.
    key = io::ToUpper(key);
    for (const auto &v : kVersionNames)
        if (io::ToUpper(v.name) == key) return v.version;
    // A decimal number.
    if (key.empty()) return ACadVersion::Unknown;
    size_t i = 0;
    bool negative = false;
    if (key[0] == '-' || key[0] == '+') {
        negative = key[0] == '-';
        i = 1;
    }
    if (i == key.size()) return ACadVersion::Unknown;
    long value = 0;
    for (; i < key.size(); ++i) {
        if (key[i] < '0' || key[i] > '9') return ACadVersion::Unknown;
        value = value * 10 + (key[i] - '0');
        // Stopping inside the loop keeps a long digit string from overflowing value. The limit is
        // 32768, not 32767, so that "-32768" still passes; the check after the sign is applied
        // rejects "+32768".
        if (value > 32768) return ACadVersion::Unknown;
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) return ACadVersion::Unknown;
    // The number need not belong to a named version. GetNameFromVersion writes such a version as
    // decimal text, which this branch reads back.
    return static_cast<ACadVersion>(static_cast<int16_t>(value));
}

std::string GetNameFromVersion(ACadVersion version)
{
    for (const auto &v : kVersionNames) {
        if (v.version == version) {
            std::string n = v.name;
            for (char &c : n)
                if (c == '_') c = '.';
            return n;
        }
    }
    return std::to_string(static_cast<int>(version));
}

// The whole part changes at midnight: 2000-01-01 00:00 gives exactly 2451545. Do not mix the
// result with DateToJulian, which gives day 2451544 and 43200000 ms for the same moment.
double ToJulianCalendar(const CadDateTime &date)
{
    int64_t y = date.Year, m = date.Month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    int64_t n = y / 400 - y / 100;
    n += y >= 0 ? trunc64(365.25 * double(y)) : trunc64(365.25 * double(y) - 0.75);
    // For January (m = 13) this adds trunc(428.4014) = 428 days. The extra 0.0001 keeps products
    // such as 30.6 * 5 from landing just below a whole number.
    n += trunc64(30.6001 * double(m + 1)) + 1720997;
    return double(n) + date.Day + date.Hour / 24.0 + date.Minute / 1440.0 +
           (date.Second + date.Millisecond / 1000.0) / 86400.0;
}

namespace {

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

} // namespace

CadDateTime FromJulianCalendar(double julian)
{
    // Written as a negated range so that NaN is rejected too. The upper bound is the midnight that
    // begins December 31, 9999.
    if (!(julian >= 1721426.0 && julian <= 5373484.0))
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The valid values range from 1721426 and 5373484 that correspond to "
                           "January 1, 1 and December 31, 9999 respectively.",
                           "date");
    int64_t a = trunc64(julian);
    // The time of day to the nearest millisecond: a Julian double carries about 50 us of
    // rounding, which plain truncation would turn into one millisecond less (00:01:00 read
    // back as 00:00:59.999).
    int64_t ms = std::llround((julian - double(a)) * 86400000.0);
    // Rounding can reach a full day, as for 23:59:59.9996. The carry must come before the calendar
    // steps below, which derive the date from a.
    if (ms >= 86400000) {
        a += 1;
        ms -= 86400000;
    }
    // Undoes ToJulianCalendar. For 2451545: alpha = 15, b = 2453082, c = 6715, d = 429 and e = 14,
    // which gives month 1, year 2000 and day 1.
    int64_t alpha = trunc64((double(a) - 1867216.25) / 36524.25);
    int64_t b = trunc64(double(a + 1 + alpha - alpha / 4)) + 1524;
    int64_t c = trunc64((double(b) - 122.1) / 365.25);
    int64_t d = b - trunc64(365.25 * double(c));
    int64_t e = trunc64(double(d) / 30.6001);
    CadDateTime out;
    out.Month = static_cast<int>(e < 14 ? e - 1 : e - 13);
    out.Year = static_cast<int>(out.Month > 2 ? c - 4716 : c - 4715);
    out.Day = static_cast<int>(d - trunc64(30.6001 * double(e)));
    out.Hour = static_cast<int>(ms / 3600000);
    out.Minute = static_cast<int>(ms / 60000 % 60);
    out.Second = static_cast<int>(ms / 1000 % 60);
    out.Millisecond = static_cast<int>(ms % 1000);
    if (out.Month < 1 || out.Month > 12 || out.Year < 1 || out.Year > 9999 || out.Day < 1 ||
        out.Day > daysInMonth(out.Year, out.Month) || out.Second > 59 || out.Millisecond > 999)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Year, Month, and Day parameters describe an un-representable "
                           "DateTime.");
    return out;
}

CadTimeSpan EditingTime(double days)
{
    // DWG files hold the days in 32 bits.
    if (!(std::fabs(days) <= 2147483647.0))
        throw CadException(ErrorKind::ArgumentOutOfRange, "The editing time must be a finite number of days within 32 bits.",
                           "days");
    CadTimeSpan out;
    // Truncation toward zero gives the days and the time parts the same sign: -1.25 becomes -1 day
    // and -6 hours.
    out.Days = trunc64(days);
    // Rounded to the nearest millisecond, as for dates.
    int64_t ms = std::llround((days - double(out.Days)) * 86400000.0);
    // Rounding may yield a whole day in either direction; it moves into Days so that Hours stays
    // within -23 to 23.
    if (ms >= 86400000 || ms <= -86400000) {
        out.Days += ms / 86400000;
        ms %= 86400000;
    }
    out.Hours = static_cast<int>(ms / 3600000);
    out.Minutes = static_cast<int>(ms / 60000 % 60);
    out.Seconds = static_cast<int>(ms / 1000 % 60);
    out.Milliseconds = static_cast<int>(ms % 1000);
    return out;
}

void DateToJulian(const CadDateTime &date, int32_t &day, int32_t &milliseconds)
{
    // Going back 12 hours from here would leave year 1, so these times all give 0 and 0, as does a
    // default CadDateTime.
    if (date.Year == 1 && date.Month == 1 && date.Day == 1 && date.Hour < 12) {
        day = 0;
        milliseconds = 0;
        return;
    }
    // Shift back 12 hours.
    int y = date.Year, mo = date.Month, d = date.Day, h = date.Hour - 12;
    // Borrows a day, then a month, then a year. 2000-03-01 06:00 becomes 2000-02-29 18:00; the
    // month length is looked up only after mo and y have changed, or it would be that of the wrong
    // month.
    if (h < 0) {
        h += 24;
        if (--d < 1) {
            if (--mo < 1) {
                mo = 12;
                --y;
            }
            d = daysInMonth(y, mo);
        }
    }
    // a is 1 for January and February and 0 otherwise, so m counts months from March = 0. (153 * m
    // + 2) / 5 is then the number of days before the month: 31 for April, 275 for December.
    int64_t a = (14 - mo) / 12;
    int64_t yy = y + 4800 - a;
    int64_t m = mo + 12 * a - 3;
    day = static_cast<int32_t>(d + (153 * m + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 -
                               32045);
    milliseconds = 3600000 * h + 60000 * date.Minute + 1000 * date.Second + date.Millisecond;
}

} // namespace ostrel::document::CadUtils
