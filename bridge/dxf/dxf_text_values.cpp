#include "dxf/dxf_text_values.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "io/cad_exception.h"

namespace ostrel::dxf {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

bool IsAscii(std::string_view text)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80) return false;
    return true;
}

bool UnescapeCarets(std::string_view text, std::string &out)
{
    size_t i = text.find('^');
    if (i == std::string_view::npos) return false;
    out.assign(text.data(), i);
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            const char n = text[i + 1];
            const char r = n == 'J' ? '\n' : n == 'M' ? '\r' : n == 'I' ? '\t' : n == ' ' ? '^' : 0;
            if (r) {
                out.push_back(r);
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return true;
}

bool NeedsCaretEscape(std::string_view text)
{
    for (char c : text)
        if (c == '^' || c == '\n' || c == '\r' || c == '\t') return true;
    return false;
}

void AppendEscapedCarets(std::string_view text, std::string &out)
{
    for (char c : text) {
        switch (c) {
        case '^': out += "^ "; break;
        case '\n': out += "^J"; break;
        case '\r': out += "^M"; break;
        case '\t': out += "^I"; break;
        default: out.push_back(c);
        }
    }
}

std::string_view TrimNumberText(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && isBlank(text[a])) ++a;
    while (b > a && isBlank(text[b - 1])) --b;
    return text.substr(a, b - a);
}

template <class T> bool ParseInteger(std::string_view text, T &value)
{
    text = TrimNumberText(text);
    const char *b = text.data(), *e = b + text.size();
    if (b != e && *b == '+') {
        ++b;
        if (b != e && *b == '-') return false;
    }
    if (b == e) return false;
    T v{};
    auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value = v;
    return true;
}

template bool ParseInteger<int16_t>(std::string_view, int16_t &);
template bool ParseInteger<int32_t>(std::string_view, int32_t &);
template bool ParseInteger<int64_t>(std::string_view, int64_t &);

bool ParseDoubleText(std::string_view text, double &value)
{
    text = TrimNumberText(text);
    const char *b = text.data(), *e = b + text.size();
    if (b != e && *b == '+') {
        ++b;
        if (b != e && (*b == '-' || *b == '+')) return false;
    }
    if (b == e) return false;
    double v = 0;
    auto r = std::from_chars(b, e, v, std::chars_format::general);
    if (r.ptr != e) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: an exponent below zero, or none with nothing but
        // zeros before the point, means too small.
        const bool negative = *b == '-';
        const char *x = b;
        while (x != e && *x != 'e' && *x != 'E') ++x;
        bool tiny;
        if (x != e) {
            tiny = x + 1 != e && x[1] == '-';
        } else {
            tiny = true;
            for (const char *p = b; p != e && *p != '.'; ++p)
                if (*p >= '1' && *p <= '9') tiny = false;
        }
        const double m = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        value = negative ? -m : m;
        return true;
    }
    if (r.ec != std::errc()) return false;
    value = v;
    return true;
}

bool ParseHandleText(std::string_view text, uint64_t &value)
{
    text = TrimNumberText(text);
    if (text.empty()) return false;
    const char *b = text.data(), *e = b + text.size();
    if (hexDigit(*b) < 0) return false;
    uint64_t v = 0;
    auto r = std::from_chars(b, e, v, 16);
    if (r.ec != std::errc() || r.ptr != e) return false;
    value = v;
    return true;
}

void ParseHexBytes(std::string_view text, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        if (i + 1 >= text.size())
            throw CadException(ErrorKind::ArgumentOutOfRange,
                               "Index and length must refer to a location within the string.",
                               "length");
        const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) {
            bytes.clear();
            return;
        }
        bytes.push_back(uint8_t(hi << 4 | lo));
    }
}

} // namespace ostrel::dxf
