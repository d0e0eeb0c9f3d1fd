// Environment variables, guarded calls and type queries.
#pragma once

#include "io/cad_exception.h"
#include "io/number_format.h"

#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace ostrel::io {

// Where a variable lives. Only the process environment exists here; the other scopes fail with
// not supported.
enum class EnvironmentVariableTarget { Process = 0, User = 1, Machine = 2 };

namespace EnvironmentVars {

bool EqualsIgnoreCaseAscii(const std::string &a, const char *b);

void Set(const std::string &name, const std::string &value,
         EnvironmentVariableTarget target = EnvironmentVariableTarget::Process);
// Sets it for the process only when it is not set.
void SetIfNull(const std::string &name, const std::string &value,
               EnvironmentVariableTarget target = EnvironmentVariableTarget::Process);
std::optional<std::string> Get(const std::string &name,
                               EnvironmentVariableTarget target = EnvironmentVariableTarget::Process);
void Delete(const std::string &name, EnvironmentVariableTarget target = EnvironmentVariableTarget::Process);

// None when unset; otherwise the text converted to T with invariant number formats; a text
// that does not convert fails with a format error.
template <class T>
std::optional<T> Get(const std::string &name, EnvironmentVariableTarget target = EnvironmentVariableTarget::Process)
{
    const std::optional<std::string> text = Get(name, target);
    if (!text)
        return std::nullopt;
    if constexpr (std::is_same_v<T, std::string>) {
        return *text;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (EqualsIgnoreCaseAscii(*text, "true"))
            return true;
        if (EqualsIgnoreCaseAscii(*text, "false"))
            return false;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (auto v = ParseDouble(*text))
            return static_cast<T>(*v);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        if (auto v = ParseInt(*text); v && *v >= std::numeric_limits<T>::min() && *v <= std::numeric_limits<T>::max())
            return static_cast<T>(*v);
    } else if constexpr (std::is_integral_v<T>) {
        if (auto v = ParseUInt(*text); v && *v <= std::numeric_limits<T>::max())
            return static_cast<T>(*v);
    }
    throw CadException(ErrorKind::FormatError, "The value of " + name + " is not in a correct format.");
}

} // namespace EnvironmentVars

namespace Try {

// Runs the action; true when it completes, false with the caught error when it throws.
template <class F> bool Do(F action, std::exception_ptr &error)
{
    try {
        action();
        error = nullptr;
        return true;
    } catch (...) {
        error = std::current_exception();
        return false;
    }
}

template <class F> bool Do(F action)
{
    std::exception_ptr ignored;
    return Do(action, ignored);
}

} // namespace Try

namespace ReflectionExtensions {

// Whether type T implements the interface I (an abstract class); an I that is not abstract
// fails with invalid argument "Generic type is not an interface".
template <class I, class T> bool HasInterface()
{
    if (!std::is_abstract_v<I>)
        throw CadException(ErrorKind::InvalidArgument, "Generic type is not an interface");
    return std::is_base_of_v<I, T>;
}

} // namespace ReflectionExtensions

} // namespace ostrel::io
