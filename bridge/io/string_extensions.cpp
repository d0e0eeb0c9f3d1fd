/*
 * Stateless helpers that test, cut and split byte strings and convert between bytes and
 * hexadecimal digits. Overloads with fewer parameters forward to fuller ones, so each scan is
 * written once. ReadBetweenSpan is the one bracket scanner: TryReadBetween and ReadBetween hand
 * out its text, and the ToArgs taking bracket pairs also uses the end offset it reports to resume
 * behind the closing character. That ToArgs finds its next delimiter through FirstEqual.
 */
#include "io/string_extensions.h"

#include "io/cad_exception.h"
#include "io/number_format.h"

#include <cctype>

namespace ostrel::io {

namespace StringExtensions {

bool IsNullOrWhiteSpace(const std::optional<std::string> &s)
{
    if (!s)
        return true;
    // An empty text skips the loop and counts as white space. The cast is needed because
    // std::isspace is undefined for negative values, which bytes above 0x7F have where char is
    // signed.
    for (char c : *s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void TrowIfNullOrEmpty(const std::optional<std::string> &s)
{
    TrowIfNullOrEmpty(s, "String cannot be null or empty");
}

void TrowIfNullOrEmpty(const std::optional<std::string> &s, const std::string &message)
{
    if (IsNullOrEmpty(s))
        throw CadException(ErrorKind::InvalidArgument, message);
}

std::optional<std::vector<std::string>> GetLines(const std::optional<std::string> &s)
{
    if (!s)
        return std::nullopt;
    std::vector<std::string> lines;
    std::string current;
    const std::string &t = *s;
    for (size_t i = 0; i < t.size(); ++i) {
        // Only a '\r' directly before '\n' is dropped; the '\n' then ends the line on the next
        // turn. A lone '\r' stays, so "a\r\nb\rc" gives "a" and "b\rc".
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
            continue;
        if (t[i] == '\n') {
            lines.push_back(std::move(current));
            // A moved-from string holds an unspecified value, so it is cleared before the next
            // line is gathered.
            current.clear();
        } else {
            current.push_back(t[i]);
        }
    }
    // "a\n" gives one line and "a\n\n" two, the second empty. An empty text gives an empty list,
    // not none.
    if (!current.empty())
        lines.push_back(std::move(current));
    return lines;
}

bool IsNumeric(const std::optional<std::string> &s)
{
    return s && ParseDouble(*s, true).has_value();
}

std::vector<uint8_t> ToByteArray(std::string_view hex)
{
    if (hex.size() % 2)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The hexadecimal text must have an even number of characters.", "hex");
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw CadException(ErrorKind::FormatError, "Could not find any recognizable digits.");
    };
    std::vector<uint8_t> out;
    out.reserve(hex.size() / 2);
    // The high digit comes first: "1F" gives 1 << 4 | 15 = 31. The even-length check above keeps i
    // + 1 in range.
    for (size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(digit(hex[i]) << 4 | digit(hex[i + 1])));
    return out;
}

std::optional<char> TryGet(std::string_view s, int64_t index)
{
    if (index < 0 || static_cast<uint64_t>(index) >= s.size())
        return std::nullopt;
    return s[static_cast<size_t>(index)];
}

std::string RemoveLast(std::string_view s)
{
    if (s.empty())
        return {};
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so a multi-byte
    // character goes whole: for the bytes 61 C3 A9, end moves from 2 to 1 and "a" remains. The
    // test against 0 stops the walk when no lead byte is found.
    size_t end = s.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        --end;
    return std::string(s.substr(0, end));
}

std::string RemoveStartWhiteSpaces(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return std::string(s.substr(i));
}

std::string SubstringByIndex(std::string_view s, size_t start, size_t end)
{
    // Testing start > end keeps end - start from wrapping around. Equal values are valid, even at
    // the very end, and give an empty text.
    if (start > end || end > s.size())
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Index and length must refer to a location within the string.", "length");
    return std::string(s.substr(start, end - start));
}

std::string ReadUntil(std::string_view s, char c)
{
    std::string rest;
    return ReadUntil(s, c, rest);
}

std::string ReadUntil(std::string_view s, char c, std::string &rest)
{
    const size_t k = s.find(c);
    if (k == std::string_view::npos) {
        rest.clear();
        return std::string(s);
    }
    rest = std::string(s.substr(k));
    return std::string(s.substr(0, k));
}

std::optional<char> FirstEqual(std::string_view s, std::string_view chars)
{
    size_t index;
    return FirstEqual(s, chars, index);
}

std::optional<char> FirstEqual(std::string_view s, std::string_view chars, size_t &index)
{
    std::optional<char> best;
    index = std::string_view::npos;
    // Each candidate is searched in the whole text and the smallest index kept: for "a,b(c" and
    // "(,", '(' is found at 3, then ',' at 1 replaces it. When nothing occurs, index stays npos.
    for (char c : chars) {
        const size_t k = s.find(c);
        if (k != std::string_view::npos && (!best || k < index)) {
            best = c;
            index = k;
        }
    }
    return best;
}

namespace {

// As TryReadBetween, also giving how many characters of s the pair spans (from the first
// opening character to its closing one, both included) and where it starts.
bool ReadBetweenSpan(std::string_view s, char open, char close, std::string &result,
                     bool keepDelimiters, size_t &first, size_t &consumedEnd)
{
    result.clear();
    if (s.empty())
        return false;
    size_t depth = 0;
    bool started = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        // Closing is tested before opening, so with the same character for both, as with quotes,
        // the second occurrence ends the pair instead of nesting. In "a(b(c)d)e" the depth goes 1,
        // 2, 1, 0, giving "b(c)d" with first 1 and consumedEnd 8. A closing character before the
        // first opening one is ignored.
        if (ch == close && started) {
            --depth;
            if (depth == 0) {
                if (keepDelimiters)
                    result.push_back(ch);
                consumedEnd = i + 1;
                return true;
            }
        }
        if (ch == open) {
            ++depth;
            if (!started) {
                started = true;
                first = i;
                if (keepDelimiters)
                    result.push_back(ch);
                continue;
            }
        }
        if (started)
            result.push_back(ch);
    }
    // On failure, result may still hold the text after an unclosed opening character, so callers
    // must go by the return value.
    return false;
}

} // namespace

bool TryReadBetween(std::string_view s, char open, char close, std::string &result, bool keepDelimiters)
{
    size_t first = 0, end = 0;
    return ReadBetweenSpan(s, open, close, result, keepDelimiters, first, end);
}

std::string ReadBetween(std::string_view s, char open, char close, bool keepDelimiters)
{
    std::string result;
    // An empty text or one without the opening character fails here too, with the same message.
    if (!TryReadBetween(s, open, close, result, keepDelimiters))
        throw CadException(ErrorKind::FormatError, "Closing character not found, this is an open line.");
    return result;
}

std::vector<std::string> ToArgs(std::string_view s, bool keepQuotes, bool removeEmpty)
{
    return ToArgs(s, ' ', '"', keepQuotes, removeEmpty);
}

std::vector<std::string> ToArgs(std::string_view s, char separator, bool keepQuotes, bool removeEmpty)
{
    return ToArgs(s, separator, '"', keepQuotes, removeEmpty);
}

std::vector<std::string> ToArgs(std::string_view s, char separator, char quote, bool keepQuotes,
                                bool removeEmpty)
{
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    for (char ch : s) {
        // A quote toggles the state anywhere, also inside a word: a"b c"d becomes the single
        // argument ab cd. An unclosed quote runs to the end of the text without an error.
        if (ch == quote) {
            quoted = !quoted;
            if (keepQuotes)
                current.push_back(ch);
        } else if (ch != separator || quoted) {
            current.push_back(ch);
        } else {
            // For "a,,b" split at ',', this drops the middle part with removeEmpty and keeps it as
            // an empty argument without. A quoted empty text counts as empty too unless keepQuotes
            // is set.
            if (!(current.empty() && removeEmpty))
                parts.push_back(current);
            current.clear();
        }
    }
    // Without removeEmpty the last part is added even when empty, so an empty text gives one empty
    // argument.
    if (!current.empty() || !removeEmpty)
        parts.push_back(current);
    return parts;
}

std::vector<std::string> ToArgs(std::string_view s, char separator, const std::map<char, char> &pairs,
                                bool keepDelimiters)
{
    std::string marks;
    for (const auto &p : pairs)
        marks.push_back(p.first);
    marks.push_back(separator);
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < s.size()) {
        const std::string_view r = s.substr(pos);
        size_t k = 0;
        const std::optional<char> m = FirstEqual(r, marks, k);
        if (!m) {
            parts.emplace_back(r);
            break;
        }
        // Tested before the brackets, so a separator that is also an opening character acts as a
        // separator. Empty arguments are dropped here.
        if (*m == separator) {
            if (k > 0)
                parts.emplace_back(r.substr(0, k));
            pos += k + 1;
            continue;
        }
        // The text before the opening character and the bracketed text form one argument;
        // reading goes on after the closing character.
        std::string between;
        // The scan starts at the opening character, so end counts from k. With ',' and round
        // brackets, "a,b(c,d)e" gives "a", then k = 1 and end = 5 from position 2, adding "bc,d"
        // and moving to 8, where "e" becomes an argument of its own.
        size_t first = 0, end = 0;
        if (!ReadBetweenSpan(r.substr(k), *m, pairs.at(*m), between, keepDelimiters, first, end))
            throw CadException(ErrorKind::FormatError,
                               "Closing character not found, this is an open line.");
        parts.push_back(std::string(r.substr(0, k)) + between);
        pos += k + end;
    }
    return parts;
}

} // namespace StringExtensions

namespace ByteExtensions {

std::string ToHexString(const std::vector<uint8_t> &bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        // High half first, the order ToByteArray reads; a leading zero is kept, so 10 becomes
        // "0A".
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 0xF]);
    }
    return s;
}

} // namespace ByteExtensions

} // namespace ostrel::io
