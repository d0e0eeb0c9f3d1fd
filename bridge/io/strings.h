// Case-insensitive names and keys, and exact UTF-8 / UTF-16 conversion.
//
// Texts are UTF-8 std::string inside the library. Names of table entries, dictionary keys and
// application ids compare ordinally without regard to case: each code point is mapped through
// the simple upper-case mapping and the results compared code point by code point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel::io {

// The code point that replaces malformed input (U+FFFD).
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `pos` of a UTF-8 text and advances `pos` past it; a malformed or
// truncated sequence yields U+FFFD and advances by one byte. `pos` must be below `s.size()`.
char32_t Utf8Next(std::string_view s, size_t &pos);

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF append U+FFFD.
void AppendUtf8(std::string &out, char32_t cp);

// Appends a code point as "\U+XXXX" (four upper-case hexadecimal digits) per UTF-16 unit.
void AppendUnicodeEscape(std::string &out, char32_t cp);

// The text with every character past ASCII as its "\U+XXXX" escapes.
std::string EscapeWideText(std::string_view s);

// UTF-8 to UTF-16 code units; malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);

// The number of UTF-16 code units the UTF-8 text takes.
size_t Utf16Length(std::string_view s);

// Latin-1 bytes (each byte one code point U+0000..U+00FF) to UTF-8.
std::string Latin1ToUtf8(std::string_view bytes);

// The simple upper-case mapping of a code point (the code point itself when it has none).
char32_t SimpleUpper(char32_t cp);

// The simple lower-case mapping of a code point.
char32_t SimpleLower(char32_t cp);

// The text with every code point upper-cased through the simple mapping.
std::string ToUpper(std::string_view s);

// The text with every code point lower-cased through the simple mapping.
std::string ToLower(std::string_view s);

// Ordinal comparison ignoring case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Ordinal three-way comparison ignoring case (negative, zero, positive).
int CompareIgnoreCase(std::string_view a, std::string_view b);

// The key under which a name is stored in a case-insensitive map: its upper-cased form.
// Two names are equal ignoring case exactly when their keys are equal.
inline std::string NameKey(std::string_view name) { return ToUpper(name); }

// Hash and equality functors for unordered containers keyed by names without regard to case.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept;
};

struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        return EqualsIgnoreCase(a, b);
    }
};

} // namespace ostrel::io
