/*
 * Maps a numeric type code to a fixed type name, as a view of a string literal, so the caller may
 * keep the result.
 */
#include "io/enum_extensions.h"

namespace ostrel::io::EnumExtensions {

std::optional<std::string_view> getEnumType(int typeCode)
{
    switch (typeCode) {
    case 1: return "object";
    case 2: return "null";
    case 3: return "bool";
    case 4: return "char16_t";
    case 5: return "int8_t";
    case 6: return "uint8_t";
    case 7: return "int16_t";
    case 8: return "uint16_t";
    case 9: return "int32_t";
    case 10: return "uint32_t";
    case 11: return "int64_t";
    case 12: return "uint64_t";
    case 13: return "float";
    case 14: return "double";
    case 15: return "decimal";
    case 16: return "DateTime";
    case 18: return "std::string";
    // Code 17 has no case and gives none, just as 0 or 19 does.
    default: return std::nullopt;
    }
}

} // namespace ostrel::io::EnumExtensions
