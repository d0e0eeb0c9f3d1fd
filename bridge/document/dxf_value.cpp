#include "document/dxf_value.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "document/cad_object.h"
#include "io/cad_exception.h"
#include "io/number_format.h"
#include "io/strings.h"

namespace ostrel::document {

// Equality of two EnumValue objects thus rests on Value alone: members with value 1 and different
// TypeName texts compare equal.
bool EnumValue::sameType(const EnumValue &) const
{
    // Accessors name every enumeration "Enum"; members compare by value.
    return true;
}

namespace {

// Each numeric alternative has its own overload, so no number picks up a name through an implicit
// conversion. The result is a literal, except for EnumValue, whose own TypeName pointer is handed
// on and must stay valid.
struct TypeNames {
    const char *operator()(std::monostate) const { return "Empty"; }
    const char *operator()(const std::string &) const { return "String"; }
    const char *operator()(bool) const { return "Boolean"; }
    const char *operator()(uint8_t) const { return "Byte"; }
    const char *operator()(char16_t) const { return "Char"; }
    const char *operator()(int16_t) const { return "Int16"; }
    const char *operator()(int32_t) const { return "Int32"; }
    const char *operator()(int64_t) const { return "Int64"; }
    const char *operator()(uint16_t) const { return "UInt16"; }
    const char *operator()(uint64_t) const { return "UInt64"; }
    const char *operator()(double) const { return "Double"; }
    const char *operator()(const std::vector<uint8_t> &) const { return "Byte[]"; }
    const char *operator()(const math::XY &) const { return "XY"; }
    const char *operator()(const math::XYZ &) const { return "XYZ"; }
    const char *operator()(const CadDateTime &) const { return "DateTime"; }
    const char *operator()(const CadTimeSpan &) const { return "TimeSpan"; }
    const char *operator()(const EnumValue &e) const { return e.TypeName; }
    const char *operator()(const ItemCount &) const { return "Count"; }
    const char *operator()(const DxfObject &) const { return "CadObject"; }
    const char *operator()(const Color &) const { return "Color"; }
    const char *operator()(const Transparency &) const { return "Transparency"; }
    const char *operator()(const PaperMargin &) const { return "PaperMargin"; }
};

[[noreturn]] void throwOverflow(const char *target)
{
    throw CadException(ErrorKind::ArgumentOutOfRange,
                       std::string("Value was either too large or too small for ") + target +
                           ".");
}

[[noreturn]] void throwFormat(const std::string &text, const char *target)
{
    throw CadException(ErrorKind::FormatError,
                       "The text '" + text + "' is not a valid " + target + ".");
}

// An integer of any width held by the value, or a double rounded half to even; text parsed.
// Signed results in `s`, unsigned ones above INT64_MAX in `u` (is_unsigned set).
struct Integer {
    int64_t s = 0;
    uint64_t u = 0;
    bool big = false; // u holds a value above INT64_MAX
};

// Accepts char16_t as its code number, so a conversion that must refuse characters has to do so
// before calling. Empty values, bytes, vectors, dates, item counts, objects, colours,
// transparencies and margins end in the invalid cast.
Integer integerOf(const DxfValue &value, const char *target)
{
    Integer r;
    const auto &v = value.Value;
    if (auto p = std::get_if<bool>(&v)) r.s = *p ? 1 : 0;
    else if (auto p = std::get_if<uint8_t>(&v)) r.s = *p;
    else if (auto p = std::get_if<char16_t>(&v)) r.s = *p;
    else if (auto p = std::get_if<int16_t>(&v)) r.s = *p;
    else if (auto p = std::get_if<int32_t>(&v)) r.s = *p;
    else if (auto p = std::get_if<int64_t>(&v)) r.s = *p;
    else if (auto p = std::get_if<uint16_t>(&v)) r.s = *p;
    else if (auto p = std::get_if<EnumValue>(&v)) r.s = p->Value;
    else if (auto p = std::get_if<uint64_t>(&v)) {
        if (*p > uint64_t(std::numeric_limits<int64_t>::max())) {
            r.big = true;
            r.u = *p;
        } else {
            r.s = int64_t(*p);
        }
    } else if (auto p = std::get_if<double>(&v)) {
        double d = io::RoundToEven(*p);
        // The accepted range runs from -2^63 up to, but not including, 2^64. Writing the test as a
        // negated range also rejects NaN, which fails both comparisons; converting such a double
        // to an integer would be undefined behaviour.
        if (!(d >= -9223372036854775808.0 && d < 18446744073709551616.0)) throwOverflow(target);
        if (d >= 9223372036854775808.0) {
            r.big = true;
            r.u = uint64_t(d);
        } else {
            r.s = int64_t(d);
        }
    } else if (auto p = std::get_if<std::string>(&v)) {
        // Signed parsing goes first, so the unsigned attempt matters only for text above
        // INT64_MAX, such as 18446744073709551615. That is why its result can be marked big
        // without another check.
        if (auto i = io::ParseInt(*p)) r.s = *i;
        else if (auto u = io::ParseUInt(*p)) {
            r.big = true;
            r.u = *u;
        } else
            throwFormat(*p, target);
    } else {
        DxfConvert::ThrowInvalidCast(value, target);
    }
    return r;
}

// Turns the widened integer into T or raises out of range. The text "40000" becomes 40000 as
// uint16_t but is refused for int16_t, whose maximum is 32767; this is a range error and not a
// format error, since the text did parse.
template <class T> T checkedInteger(const DxfValue &value, const char *target)
{
    Integer i = integerOf(value, target);
    // A big value fits uint64_t alone; for every other T it is an overflow.
    if (i.big) {
        if constexpr (std::is_same_v<T, uint64_t>) return i.u;
        throwOverflow(target);
    }
    // For an unsigned T the minimum is 0, so this test rejects negative numbers before the cast
    // could wrap them.
    if (i.s < int64_t(std::numeric_limits<T>::min())) throwOverflow(target);
    // Left out for uint64_t, because its maximum cast to int64_t would become -1 and reject 0 and
    // every positive value.
    if constexpr (sizeof(T) < 8 || std::is_signed_v<T>) {
        if (i.s > int64_t(std::numeric_limits<T>::max())) throwOverflow(target);
    }
    return static_cast<T>(i.s);
}

} // namespace

const char *DxfValue::TypeName() const { return std::visit(TypeNames{}, Value); }

std::string DxfValue::ToString() const
{
    struct Texts {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string &s) const { return s; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        // Prints the number of the UTF-16 unit and not the character: 'A' gives 65.
        std::string operator()(char16_t c) const { return io::FormatUInt(c); }
        std::string operator()(uint64_t u) const { return io::FormatUInt(u); }
        std::string operator()(double d) const { return io::FormatDouble(d); }
        std::string operator()(const std::vector<uint8_t> &b) const
        {
            return io::FormatUInt(b.size()) + " bytes";
        }
        std::string operator()(const math::XY &p) const
        {
            return io::FormatDouble(p.X) + "," + io::FormatDouble(p.Y);
        }
        std::string operator()(const math::XYZ &p) const
        {
            return io::FormatDouble(p.X) + "," + io::FormatDouble(p.Y) + "," +
                   io::FormatDouble(p.Z);
        }
        std::string operator()(const CadDateTime &) const { return "DateTime"; }
        std::string operator()(const CadTimeSpan &) const { return "TimeSpan"; }
        std::string operator()(const EnumValue &e) const { return io::FormatInt(e.Value); }
        std::string operator()(const ItemCount &c) const { return io::FormatInt(c.Count); }
        std::string operator()(const DxfObject &o) const
        {
            return o ? io::FormatUInt(o->Handle()) : std::string();
        }
        std::string operator()(const Color &c) const { return c.ToString(); }
        std::string operator()(const Transparency &t) const { return io::FormatInt(t.Value()); }
        std::string operator()(const PaperMargin &m) const
        {
            return io::FormatDouble(m.Left) + "," + io::FormatDouble(m.Bottom) + "," +
                   io::FormatDouble(m.Right) + "," + io::FormatDouble(m.Top);
        }
        std::string operator()(uint8_t v) const { return io::FormatInt(v); }
        std::string operator()(int16_t v) const { return io::FormatInt(v); }
        std::string operator()(int32_t v) const { return io::FormatInt(v); }
        std::string operator()(int64_t v) const { return io::FormatInt(v); }
        std::string operator()(uint16_t v) const { return io::FormatInt(v); }
    };
    return std::visit(Texts{}, Value);
}

namespace DxfConvert {

// An empty value asked for as Int32 reads "Invalid cast from 'Empty' to 'Int32'."
void ThrowInvalidCast(const DxfValue &value, const char *target)
{
    throw CadException(ErrorKind::InvalidCast, std::string("Invalid cast from '") +
                                                   value.TypeName() + "' to '" + target + "'.");
}

double ToDouble(const DxfValue &value)
{
    const auto &v = value.Value;
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<std::string>(&v)) {
        if (auto d = io::ParseDouble(*p)) return *d;
        throwFormat(*p, "Double");
    }
    if (std::holds_alternative<char16_t>(v)) ThrowInvalidCast(value, "Double");
    // Handled here because integerOf puts values above INT64_MAX in u, while the last line reads
    // only s. With text and doubles also done by then, the big case cannot reach it.
    if (auto p = std::get_if<uint64_t>(&v)) return double(*p);
    Integer i = integerOf(value, "Double");
    return double(i.s);
}

bool ToBoolean(const DxfValue &value)
{
    const auto &v = value.Value;
    if (auto p = std::get_if<bool>(&v)) return *p;
    // Compared without rounding, so 0.5 is true; integerOf would round it to 0 first.
    if (auto p = std::get_if<double>(&v)) return *p != 0.0;
    if (auto p = std::get_if<std::string>(&v)) {
        // Trims a view only, so an error message still quotes the text as it came in. Apart from
        // the two words nothing is accepted: the text "1" is a format error although the integer 1
        // is true.
        std::string_view t = *p;
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
        if (io::EqualsIgnoreCase(t, "True")) return true;
        if (io::EqualsIgnoreCase(t, "False")) return false;
        throwFormat(*p, "Boolean");
    }
    if (std::holds_alternative<char16_t>(v)) ThrowInvalidCast(value, "Boolean");
    Integer i = integerOf(value, "Boolean");
    // For a big value s is still 0, so the flag has to be tested as well.
    return i.big || i.s != 0;
}

char16_t ToChar(const DxfValue &value)
{
    const auto &v = value.Value;
    if (auto p = std::get_if<char16_t>(&v)) return *p;
    if (auto p = std::get_if<std::string>(&v)) {
        std::u16string u = io::Utf8ToUtf16(*p);
        // Counts UTF-16 units and not bytes: "é" is two UTF-8 bytes but one unit and passes, while
        // empty text or a character needing a surrogate pair fails.
        if (u.size() != 1) throwFormat(*p, "Char");
        return u[0];
    }
    // These two types would pass integerOf as numbers, so they are refused first.
    if (std::holds_alternative<bool>(v) || std::holds_alternative<double>(v))
        ThrowInvalidCast(value, "Char");
    return static_cast<char16_t>(checkedInteger<uint16_t>(value, "Char"));
}

uint8_t ToByte(const DxfValue &value) { return checkedInteger<uint8_t>(value, "Byte"); }
int16_t ToInt16(const DxfValue &value) { return checkedInteger<int16_t>(value, "Int16"); }
int32_t ToInt32(const DxfValue &value) { return checkedInteger<int32_t>(value, "Int32"); }
int64_t ToInt64(const DxfValue &value) { return checkedInteger<int64_t>(value, "Int64"); }
uint16_t ToUInt16(const DxfValue &value) { return checkedInteger<uint16_t>(value, "UInt16"); }
uint64_t ToUInt64(const DxfValue &value) { return checkedInteger<uint64_t>(value, "UInt64"); }

} // namespace DxfConvert

} // namespace ostrel::document
