// Text helpers: splitting into lines and arguments, reading between brackets, hexadecimal.
// Texts are UTF-8; indices and lengths count bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::io {

namespace StringExtensions {

inline bool IsNull(const std::optional<std::string> &s) { return !s.has_value(); }
inline bool IsNullOrEmpty(const std::optional<std::string> &s) { return !s || s->empty(); }
bool IsNullOrWhiteSpace(const std::optional<std::string> &s);

// A null or empty text fails with invalid argument "String cannot be null or empty" (or the
// given message).
void TrowIfNullOrEmpty(const std::optional<std::string> &s);
void TrowIfNullOrEmpty(const std::optional<std::string> &s, const std::string &message);

// Lines split at "\n" ("\r\n" counts as one), a last empty part dropped; none for none.
std::optional<std::vector<std::string>> GetLines(const std::optional<std::string> &s);

// Whether the text reads as a number (white space, sign, decimal point, thousands separators,
// exponent allowed).
bool IsNumeric(const std::optional<std::string> &s);

// Two hexadecimal digits per byte; an odd length fails with argument out of range, a
// character that is no digit with a format error.
std::vector<uint8_t> ToByteArray(std::string_view hex);

// The character at index, or none.
std::optional<char> TryGet(std::string_view s, int64_t index);
// Without its last character (code point).
std::string RemoveLast(std::string_view s);
// Without its leading " " characters.
std::string RemoveStartWhiteSpaces(std::string_view s);
// The characters start .. end - 1.
std::string SubstringByIndex(std::string_view s, size_t start, size_t end);

// The text before the first c; rest starts at c (empty, and the whole text returned, when c
// does not occur).
std::string ReadUntil(std::string_view s, char c);
std::string ReadUntil(std::string_view s, char c, std::string &rest);

// Of the given characters, the one occurring first in s (earliest position; on a tie the one
// listed first), with its index; none when none occurs.
std::optional<char> FirstEqual(std::string_view s, std::string_view chars);
std::optional<char> FirstEqual(std::string_view s, std::string_view chars, size_t &index);

// The text inside the first `open` and its matching `close` (nested pairs stay inside).
bool TryReadBetween(std::string_view s, char open, char close, std::string &result,
                    bool keepDelimiters = false);
// As TryReadBetween; no closing character fails with a format error
// "Closing character not found, this is an open line."
std::string ReadBetween(std::string_view s, char open, char close, bool keepDelimiters = false);

// Arguments split at a separator outside quotes.
std::vector<std::string> ToArgs(std::string_view s, bool keepQuotes = false, bool removeEmpty = true);
std::vector<std::string> ToArgs(std::string_view s, char separator, bool keepQuotes, bool removeEmpty);
std::vector<std::string> ToArgs(std::string_view s, char separator, char quote, bool keepQuotes,
                                bool removeEmpty);
// Arguments split at a separator, a pair of brackets (`pairs`: opening to closing character)
// keeping its content, and the text before the opening character, in one argument.
std::vector<std::string> ToArgs(std::string_view s, char separator, const std::map<char, char> &pairs,
                                bool keepDelimiters);

} // namespace StringExtensions

namespace ByteExtensions {
// Two upper-case hexadecimal digits per byte, no separators.
std::string ToHexString(const std::vector<uint8_t> &bytes);
} // namespace ByteExtensions

} // namespace ostrel::io
