// The library's one exception type for unrecoverable errors.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace ostrel {

// What kind of failure an exception reports.
enum class ErrorKind {
    InvalidArgument,
    NullArgument,
    ArgumentOutOfRange,
    InvalidOperation,
    NotSupported,
    NotImplemented,
    EndOfStream,
    FormatError,
    InvalidCast,
    KeyNotFound,
    DuplicateKey,
    IndexOutOfRange,
    // Data that is not in the form it must have (a written file that fails its checks).
    InvalidData,
};

// An unrecoverable error: its kind, its message text and, for argument errors, the parameter.
class CadException : public std::exception {
public:
    CadException(ErrorKind kind, std::string message, std::string paramName = {})
        : kind_(kind), message_(std::move(message)), paramName_(std::move(paramName)) {}

    ErrorKind Kind() const noexcept { return kind_; }
    const std::string &Message() const noexcept { return message_; }
    const std::string &ParamName() const noexcept { return paramName_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    ErrorKind kind_;
    std::string message_;
    std::string paramName_;
};

} // namespace ostrel
