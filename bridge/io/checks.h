// Range and null checks that fail with fixed messages.
#pragma once

#include "io/cad_exception.h"

#include <memory>
#include <type_traits>
#include <string>

namespace ostrel::io {

namespace ObjectExtensions {

void InRangeDouble(double value, double min, double max, const std::string &message, bool inclusive,
                   const std::string &name);
void InRangeInt(int32_t value, int32_t min, int32_t max, const std::string &message, bool inclusive,
                const std::string &name);

// Passes when min <= value <= max and, unless inclusive, value equals neither bound; otherwise
// argument out of range with the parameter name and message. A NaN value always fails.
// The value's type picks the double or the 32-bit integer comparison.
template <class V, class A, class B>
    requires std::is_arithmetic_v<V> && std::is_arithmetic_v<A> && std::is_arithmetic_v<B>
void InRange(V value, A min, B max, const std::string &message, bool inclusive, const std::string &name)
{
    if constexpr (std::is_floating_point_v<V>)
        InRangeDouble(value, static_cast<double>(min), static_cast<double>(max), message, inclusive, name);
    else
        InRangeInt(static_cast<int32_t>(value), static_cast<int32_t>(min), static_cast<int32_t>(max),
                   message, inclusive, name);
}

// The message is "{name} valid values are from {min} to {max}."
void InRange(double value, double min, double max, bool inclusive, const std::string &name);

// A null pointer fails with null argument (naming the parameter when given).
template <class P> void ThrowIfNull(const P &object, const std::string &name = {},
                                    const std::string &message = {})
{
    if (object == nullptr)
        throw CadException(ErrorKind::NullArgument,
                           message.empty() ? std::string("Value cannot be null.") : message, name);
}

// A value the check rejects fails with an error of the given kind (and message).
template <class T, class Check>
void ThrowIf(ErrorKind kind, const T &value, Check check, const std::string &message = {})
{
    if (check(value))
        throw CadException(kind, message);
}

} // namespace ObjectExtensions

} // namespace ostrel::io
