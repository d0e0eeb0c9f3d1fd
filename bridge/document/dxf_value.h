// The dynamic value that crosses the DXF maps, the header map and extended data.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "document/cad_utils.h"
#include "document/color.h"
#include "document/paper_margin.h"
#include "math/vector.h"

namespace ostrel::document {

class IHandledCadObject;

// A member of an enumeration: the enumeration's name and the member's integer value.
struct EnumValue {
    const char *TypeName = "";
    int64_t Value = 0;
    bool operator==(const EnumValue &o) const { return Value == o.Value && sameType(o); }

private:
    bool sameType(const EnumValue &o) const;
};

// The number of items of a collection property.
struct ItemCount {
    int64_t Count = 0;
    bool operator==(const ItemCount &) const = default;
};

// An object of the model (a table entry, an owner); may be empty.
using DxfObject = std::shared_ptr<IHandledCadObject>;

// Text, boolean, integers, double, bytes, vectors, dates, an enumeration member, a count, an
// object, a colour, a transparency or paper margins; empty for no value.
struct DxfValue {
    using Variant =
        std::variant<std::monostate, std::string, bool, uint8_t, char16_t, int16_t, int32_t,
                     int64_t, uint16_t, uint64_t, double, std::vector<uint8_t>, math::XY,
                     math::XYZ, CadDateTime, CadTimeSpan, EnumValue, ItemCount, DxfObject,
                     Color, Transparency, PaperMargin>;

    Variant Value;

    DxfValue() = default;
    DxfValue(const char *text) : Value(std::string(text)) {}
    template <class T>
        requires(!std::same_as<std::remove_cvref_t<T>, DxfValue> &&
                 std::is_constructible_v<Variant, T>)
    DxfValue(T &&value) : Value(std::forward<T>(value)) {}

    bool Empty() const { return std::holds_alternative<std::monostate>(Value); }
    template <class T> bool Is() const { return std::holds_alternative<T>(Value); }
    // The held value; a value of another type raises invalid cast.
    template <class T> const T &Get() const;
    template <class T> const T *TryGet() const { return std::get_if<T>(&Value); }

    // The name of the held type ("Int16", "String", "XYZ", "Empty").
    const char *TypeName() const;
    // A short text of the value, for messages and tests.
    std::string ToString() const;

    bool operator==(const DxfValue &o) const { return Value == o.Value; }
};

namespace DxfConvert {

// The conversions of the maps. A value that cannot be converted raises invalid cast; a number
// outside the target's range raises argument out of range; text that is no number raises a
// format error.
double ToDouble(const DxfValue &value);
bool ToBoolean(const DxfValue &value);
char16_t ToChar(const DxfValue &value);
uint8_t ToByte(const DxfValue &value);
int16_t ToInt16(const DxfValue &value);
int32_t ToInt32(const DxfValue &value);
int64_t ToInt64(const DxfValue &value);
uint16_t ToUInt16(const DxfValue &value);
uint64_t ToUInt64(const DxfValue &value);

// The invalid-cast error of a value that is not of the wanted type.
[[noreturn]] void ThrowInvalidCast(const DxfValue &value, const char *target);

} // namespace DxfConvert

template <class T> const T &DxfValue::Get() const
{
    if (const T *v = std::get_if<T>(&Value)) return *v;
    DxfConvert::ThrowInvalidCast(*this, "the property's type");
}

} // namespace ostrel::document
