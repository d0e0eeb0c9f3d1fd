// The error of malformed DXF input: a group code that no value kind takes, a code other than
// the expected one, a group the writer cannot encode.
#pragma once

#include <cstdint>
#include <string>

#include "io/cad_exception.h"

namespace ostrel::dxf {

class DxfException : public CadException {
public:
    // "Invalid dxf code with value {code}, at line {line}."
    DxfException(int code, int64_t line)
        : CadException(ErrorKind::FormatError, "Invalid dxf code with value " +
                                                   std::to_string(code) + ", at line " +
                                                   std::to_string(line) + ".") {}
    // "{message}, at line {line}."
    DxfException(const std::string &message, int64_t line)
        : CadException(ErrorKind::FormatError,
                       message + ", at line " + std::to_string(line) + ".") {}
    explicit DxfException(const std::string &message)
        : CadException(ErrorKind::FormatError, message) {}
};

} // namespace ostrel::dxf
