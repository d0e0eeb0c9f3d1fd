/*
 * Maps ACIS text between its coded and plain characters, tells which form a text is in, and splits
 * ACIS data behind its end marker. The string functions step through UTF-8 with one shared reader
 * that hands back a malformed byte alone, so damaged text still moves the loop forward; the byte
 * version maps each byte by itself. No state is kept between calls.
 */
#include "io/acis_text_codec.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ostrel::io::AcisTextCodec {

namespace {

// Reads one UTF-8 code point at i; a malformed byte is returned as itself with length 1.
char32_t NextCodePoint(const std::string &s, size_t i, size_t &len)
{
    unsigned char b = uint8_t(s[i]);
    len = 1;
    // 80 to BF are continuation bytes and C0 and C1 start only overlong forms, so none of them can
    // lead: they give -1 and come back as single bytes, as does a sequence cut off by the end of
    // the string.
    int extra = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xF0 && b < 0xF5 ? 3 : -1;
    if (extra <= 0 || i + size_t(extra) >= s.size()) return b;
    // The mask keeps the lead byte's payload, 5, 4 or 3 bits for one, two or three further bytes.
    // C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char c = uint8_t(s[i + size_t(k)]);
        if ((c & 0xC0) != 0x80) return b;
        cp = (cp << 6) | (c & 0x3F);
    }
    len = size_t(extra) + 1;
    return cp;
}

void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// First code points of the decimal-digit runs (each ten long) beyond Latin-1.
constexpr std::array<char32_t, 24> kDigitRuns = {
    0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
    0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0xA620, 0xFF10,
};

bool IsUnicodeDigit(char32_t cp)
{
    for (char32_t start : kDigitRuns)
        if (cp >= start && cp < start + 10) return true;
    return false;
}

// The literals are split after each length byte because a hex escape takes in all hex digits that
// follow: "\x03End" would swallow the E.
constexpr std::string_view kMarkers[] = {
    std::string_view("End-of-ACIS-data", 16),
    std::string_view("End-of-ASM-data", 15),
    std::string_view("\x0E\x03" "End" "\x0E\x02" "of" "\x0E\x04" "ACIS" "\x0D\x04" "data", 21),
    std::string_view("\x0E\x03" "End" "\x0E\x02" "of" "\x0E\x03" "ASM" "\x0D\x04" "data", 20),
};

} // namespace

std::string Decode(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t len = 1;
        char32_t cp = NextCodePoint(text, i, len);
        // A stray byte 0x85 and the valid two-byte code point U+0085 give the same cp; only the
        // length tells them apart, and without this test the stray byte would be mapped.
        if (len == 1 && uint8_t(text[i]) >= 0x80) {
            out += text[i]; // a malformed byte stays as it is
        } else if (cp > 32 && cp < 159) {
            // 'A' (65) becomes '^' (94), and '^' becomes 'A' again.
            AppendUtf8(out, 159 - cp);
        } else {
            out.append(text, i, len);
        }
        i += len;
    }
    return out;
}

std::optional<std::string> Decode(const std::optional<std::string> &text)
{
    if (!text) return std::nullopt;
    return Decode(*text);
}

std::vector<uint8_t> Decode(const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> out(bytes);
    for (auto &b : out)
        if (b > 32 && b < 159) b = uint8_t(159 - b);
    return out;
}

bool IsEncoded(const std::optional<std::string> &text)
{
    if (!text) return false;
    const std::string &s = *text;
    for (size_t i = 0; i < s.size();) {
        size_t len = 1;
        char32_t cp = NextCodePoint(s, i, len);
        i += len;
        if (cp <= 32) continue;
        if (cp > 255) return !IsUnicodeDigit(cp);
        return !(cp >= '0' && cp <= '9');
    }
    // Absent, empty or blank text counts as plain.
    return false;
}

std::vector<uint8_t> TrimAtAcisEnd(const std::vector<uint8_t> &bytes, std::vector<uint8_t> &rest)
{
    rest.clear();
    if (bytes.empty()) return bytes;
    // The order of the list outranks the position in the data: a later marker is tried only when
    // those before it occur nowhere. With no match the whole input is returned and rest stays
    // empty.
    for (std::string_view marker : kMarkers) {
        auto it = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end(),
                              [](uint8_t a, char b) { return a == uint8_t(b); });
        if (it == bytes.end()) continue;
        auto end = it + std::ptrdiff_t(marker.size());
        rest.assign(end, bytes.end());
        return std::vector<uint8_t>(bytes.begin(), end);
    }
    return bytes;
}

std::vector<uint8_t> TrimAtAcisEnd(const std::vector<uint8_t> &bytes)
{
    std::vector<uint8_t> rest;
    return TrimAtAcisEnd(bytes, rest);
}

} // namespace ostrel::io::AcisTextCodec
