// Flag arithmetic on enumerations and enumeration members named by texts.
//
// An enumeration takes part in the name and text lookups by declaring its members once, next to
// it, as data found by argument-dependent lookup:
//     inline constexpr EnumMember<Kind> kKindMembers[] = {{Kind::A, "A", "text of A"}, ...};
//     constexpr std::span<const EnumMember<Kind>> EnumMembers(Kind) { return kKindMembers; }
// The optional third column is the member's attached text.
#pragma once

#include "io/cad_exception.h"
#include "io/number_format.h"
#include "io/strings.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrel::io {

template <class T> struct EnumMember {
    T Value;
    std::string_view Name;
    const char *StringValue = nullptr;
};

namespace EnumExtensions {

template <class T> std::span<const EnumMember<T>> Members() { return EnumMembers(T{}); }

// value = value OR flag, computed on the 64-bit unsigned form.
template <class T> void AddFlag(T &value, T flag)
{
    using U = std::underlying_type_t<T>;
    value = static_cast<T>(static_cast<U>(static_cast<uint64_t>(value) | static_cast<uint64_t>(flag)));
}

// value = value AND NOT flag.
template <class T> void RemoveFlag(T &value, T flag)
{
    using U = std::underlying_type_t<T>;
    value = static_cast<T>(static_cast<U>(static_cast<uint64_t>(value) & ~static_cast<uint64_t>(flag)));
}

// The member of that exact name, or the zero value.
template <class T> T GetValueByName(std::string_view name)
{
    for (const auto &m : Members<T>())
        if (m.Name == name)
            return m.Value;
    return T{};
}

// The member with that name (or numeric text), ignoring case when asked; an unknown name fails
// with invalid argument.
template <class T> T Parse(std::string_view text, bool ignoreCase = false)
{
    for (const auto &m : Members<T>())
        if (ignoreCase ? EqualsIgnoreCase(m.Name, text) : m.Name == text)
            return m.Value;
    if (auto n = ParseInt(text))
        return static_cast<T>(*n);
    throw CadException(ErrorKind::InvalidArgument,
                       "Requested value '" + std::string(text) + "' was not found.", "value");
}

// The first member, in declaration order, whose text equals `text` ignoring case.
template <class T> bool TryParseByStringValue(std::string_view text, T &value)
{
    for (const auto &m : Members<T>())
        if (m.StringValue && EqualsIgnoreCase(m.StringValue, text)) {
            value = m.Value;
            return true;
        }
    value = T{};
    return false;
}

// As TryParseByStringValue; none fails with null argument "value".
template <class T> T ParseByStringValue(std::string_view text)
{
    T v{};
    if (!TryParseByStringValue(text, v))
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    return v;
}

// The attached text of the member, or none.
template <class T> std::optional<std::string> GetStringValue(T value)
{
    for (const auto &m : Members<T>())
        if (m.Value == value)
            return m.StringValue ? std::optional<std::string>(m.StringValue) : std::nullopt;
    return std::nullopt;
}

// The name of the value type of a type code, or none.
std::optional<std::string_view> getEnumType(int typeCode);

} // namespace EnumExtensions

} // namespace ostrel::io
