// The text forms of DXF values: caret escapes, and the invariant number, handle and byte-array
// syntax of ASCII DXF. Parsing goes through std::from_chars, never through the locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::dxf {

// The 22 bytes that open a binary DXF file: the text, CR, LF, SUB and NUL.
inline constexpr std::string_view BinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// The values of the hexadecimal digits by byte, -1 for every other byte.
struct HexDigitTable {
    int8_t values[256];
    constexpr HexDigitTable() : values()
    {
        for (int c = 0; c < 256; ++c)
            values[c] = int8_t(c >= '0' && c <= '9'   ? c - '0'
                               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                               : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                      : -1);
    }
};
inline constexpr HexDigitTable kHexDigits;

// The value of the hexadecimal digit `c`, or -1.
inline int HexDigitValue(uint8_t c) { return kHexDigits.values[c]; }

// Whether every byte is below 0x80.
bool IsAscii(std::string_view text);

// Writes `text` with "^J", "^M", "^I" and "^ " replaced by LF, CR, tab and "^" into `out` and
// returns true, or returns false (leaving `out` alone) when the text holds no caret.
bool UnescapeCarets(std::string_view text, std::string &out);
// Appends `text` with "^" written as "^ " and LF, CR, tab as "^J", "^M", "^I".
void AppendEscapedCarets(std::string_view text, std::string &out);
// Whether the text holds a character that AppendEscapedCarets changes.
bool NeedsCaretEscape(std::string_view text);

// The text without the white space (tab, LF, VT, FF, CR, blank) around it.
std::string_view TrimNumberText(std::string_view text);

// A decimal integer with white space around it and an optional sign; false when the text is
// not one or does not fit T.
template <class T> bool ParseInteger(std::string_view text, T &value);
extern template bool ParseInteger<int16_t>(std::string_view, int16_t &);
extern template bool ParseInteger<int32_t>(std::string_view, int32_t &);
extern template bool ParseInteger<int64_t>(std::string_view, int64_t &);

// A decimal floating-point number (sign, digits, optional point and exponent, the words for
// not-a-number and infinity), white space around it; too large gives an infinity, too small
// zero.
bool ParseDoubleText(std::string_view text, double &value);
// The usual form of ParseDoubleText (sign, digits, point, exponent, nothing around them) read
// from p on, stopping at the first byte after it; that byte (e when the number ends there), or
// null, with nothing set, when what stands there is no such form (ParseDoubleText decides then).
const char *ParseDoublePrefix(const char *p, const char *e, double &value);
// Hexadecimal digits, no prefix, white space around them, fitting 64 bits.
bool ParseHandleText(std::string_view text, uint64_t &value);
// Two hexadecimal digits per byte. A pair that is no hexadecimal byte gives an empty array; a
// text of odd length raises argument out of range on its last character.
void ParseHexBytes(std::string_view text, std::vector<uint8_t> &bytes);

} // namespace ostrel::dxf
