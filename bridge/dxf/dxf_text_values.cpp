#include "dxf/dxf_text_values.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "dxf/dxf_digit_words.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int hexDigit(char c) { return HexDigitValue(uint8_t(c)); }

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
    // The usual form: up to nine digits after an optional '-', nothing around them.
    if (const size_t n = text.size(); n - 1 < 10) {
        const char *p = text.data(), *e = p + n;
        const bool negative = *p == '-';
        p += negative;
        if (p != e && e - p <= 9) {
            int64_t v = 0;
            for (; p != e; ++p) {
                const unsigned d = unsigned(*p - '0');
                if (d >= 10) break;
                v = v * 10 + d;
            }
            if (p == e) {
                if (negative) v = -v;
                if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
                value = T(v);
                return true;
            }
        }
    }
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

namespace {

// 5^0 to 5^27, all below 2^63.
constexpr uint64_t kPowersOfFive[28] = {
    1ull, 5ull, 25ull, 125ull, 625ull, 3125ull, 15625ull, 78125ull, 390625ull, 1953125ull,
    9765625ull, 48828125ull, 244140625ull, 1220703125ull, 6103515625ull, 30517578125ull,
    152587890625ull, 762939453125ull, 3814697265625ull, 19073486328125ull, 95367431640625ull,
    476837158203125ull, 2384185791015625ull, 11920928955078125ull, 59604644775390625ull,
    298023223876953125ull, 1490116119384765625ull, 7450580596923828125ull};

constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

using u128 = unsigned __int128;

constexpr unsigned bitWidth(uint64_t n) { return 64 - unsigned(std::countl_zero(n)); }
unsigned bitWidth(u128 n)
{
    const uint64_t hi = uint64_t(n >> 64);
    return hi ? 64 + bitWidth(hi) : bitWidth(uint64_t(n));
}

// (n + f) * 2^e rounded to the nearest double, ties to even, where 0 <= f < 1 and `inexact`
// tells f > 0. n is not zero and the result is a normal double.
template <class U> double roundToDouble(U n, bool inexact, int e)
{
    const int bits = int(bitWidth(n));
    uint64_t m;
    if (bits <= 53) {
        // Exact (inexact is never set here).
        m = uint64_t(n) << (53 - bits);
        e -= 53 - bits;
    } else {
        const int shift = bits - 53;
        m = uint64_t(n >> shift);
        const U rest = n & ((U(1) << shift) - 1), half = U(1) << (shift - 1);
        if (rest > half || (rest == half && (inexact || (m & 1)))) ++m;
        e += shift;
        if (m >> 53) {
            m >>= 1;
            ++e;
        }
    }
    // m is in [2^52, 2^53): the value is m * 2^e.
    return std::bit_cast<double>((uint64_t(e + 52 + 1023) << 52) | (m & ((uint64_t(1) << 52) - 1)));
}

// w / d with w < 2^128 and a quotient that fits 64 bits; the remainder in `rest`.
uint64_t divide(u128 w, uint64_t d, uint64_t &rest)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    uint64_t q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(uint64_t(w)), "d"(uint64_t(w >> 64)), "r"(d));
    rest = r;
    return q;
#else
    const uint64_t q = uint64_t(w / d);
    rest = uint64_t(w - u128(q) * d);
    return q;
#endif
}

// floor(2^(127 + L) / 5^k) for k = 1 to 27, L being the bit width of 5^k: a number of exactly
// 128 bits, as its high and low words (found by long division when the library is built), and
// L + k - 1.
struct ReciprocalsOfFive {
    uint64_t hi[28], lo[28];
    int scale[28];
    constexpr ReciprocalsOfFive() : hi(), lo(), scale()
    {
        for (int k = 1; k < 28; ++k) {
            const uint64_t d = kPowersOfFive[k];
            const int top = 127 + int(bitWidth(d));
            u128 quotient = 0;
            uint64_t rest = 0;
            for (int i = top; i >= 0; --i) {
                rest = rest * 2 + (i == top);
                quotient <<= 1;
                if (rest >= d) {
                    rest -= d;
                    quotient |= 1;
                }
            }
            hi[k] = uint64_t(quotient >> 64);
            lo[k] = uint64_t(quotient);
            scale[k] = int(bitWidth(d)) + k - 1;
        }
    }
};
constexpr ReciprocalsOfFive kReciprocalsOfFive;

// w * 10^-k for 1 <= k <= 27 and w != 0, correctly rounded, as the bits of the double; false,
// with nothing set, in the few cases too close to call.
inline bool scaleDown(uint64_t w, int k, uint64_t &bits)
{
    // n = w * 2^t has its top bit set and R = kReciprocalsOfFive[k] is 2^(127 + L) / 5^k less
    // some r in (0, 1), L being the bit width of 5^k. The exact X = n * 2^(127 + L) / 5^k is
    // P = n * R (words P2 P1 P0) plus n * r, which is below 2^64; so unless P1 is all ones (a
    // carry may reach P2) or zero (X / 2^128 may be whole), X / 2^128 is P2 and a fraction above
    // zero, and w * 10^-k = X / 2^128 * 2^(1 - t - L - k).
    const int t = std::countl_zero(w);
    const uint64_t n = w << t;
    const u128 low = u128(n) * kReciprocalsOfFive.lo[k];
    const u128 upper = u128(n) * kReciprocalsOfFive.hi[k] + uint64_t(low >> 64);
    if (uint64_t(upper) + 1 <= 1) return false;
    // P2 has 63 or 64 bits; with the fraction above zero, the bit below the 53 kept rounds
    // (no tie is possible). A mantissa that reaches 2^53 carries into the exponent by the sum.
    const uint64_t p2 = uint64_t(upper >> 64);
    const int top = int(p2 >> 63);
    const uint64_t m = ((p2 >> (9 + top)) + 1) >> 1;
    bits = (uint64_t(-t - kReciprocalsOfFive.scale[k] + 10 + top + 1074) << 52) + m;
    return true;
}

// w * 10^q correctly rounded, for w != 0 and |q| <= 27: the product is formed exactly in
// integers; for q < 0 a 128-bit reciprocal decides all but a few cases, which the exact quotient
// then decides.
double scaleByPowerOfTen(uint64_t w, int q)
{
    if (w <= (uint64_t(1) << 53) && q >= -22 && q <= 22) {
        // The digits and the power are exact doubles: one operation rounds once.
        return q >= 0 ? double(w) * kPowersOfTen[q] : double(w) / kPowersOfTen[-q];
    }
    if (q >= 0) return roundToDouble(u128(w) * kPowersOfFive[q], false, q);
    if (uint64_t bits; scaleDown(w, -q, bits)) return std::bit_cast<double>(bits);
    // w / 5^-q * 2^q: the dividend is shifted so that the quotient has 63 or 64 bits.
    const uint64_t d = kPowersOfFive[-q];
    const int s = 63 + int(bitWidth(d)) - int(bitWidth(w));
    uint64_t rest;
    const uint64_t quotient = divide(u128(w) << s, d, rest);
    return roundToDouble(quotient, rest != 0, q - s);
}

uint64_t load8(const char *p)
{
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

template <class T> uint64_t loadSmall(const char *p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The text's bytes from p on, eight at most, the first in the lowest byte and 0x00 past the
// end; p is before e. `begin` is the start of the text: a text of eight bytes or more is read
// in whole words that stay within it.
inline uint64_t loadDigitWord(const char *begin, const char *p, const char *e)
{
    const ptrdiff_t k = e - p;
    if (k >= 8) return load8(p);
    if (e - begin >= 8) return load8(e - 8) >> (8 * (8 - k));
    // Two overlapping loads of the same bytes.
    if (k >= 4) return loadSmall<uint32_t>(p) | loadSmall<uint32_t>(e - 4) << (8 * (k - 4));
    if (k >= 2) return loadSmall<uint16_t>(p) | loadSmall<uint16_t>(e - 2) << (8 * (k - 2));
    return uint8_t(*p);
}

constexpr uint64_t kSmallPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000,
                                           100000000};

// The digits from p on appended to w (with wrap-around past 19 digits); the end of the digits.
inline const char *readDigits(const char *begin, const char *p, const char *e, uint64_t &w)
{
    if constexpr (std::endian::native == std::endian::little) {
        while (p != e) {
            const uint64_t x = loadDigitWord(begin, p, e);
            const unsigned k = LeadingDigits(x);
            if (k == 0) break;
            w = w * kSmallPowersOfTen[k] + DigitsValue(x, k);
            p += k;
            if (k < 8) break;
        }
        return p;
    }
    for (; p != e; ++p) {
        const unsigned d = unsigned(*p - '0');
        if (d >= 10) break;
        w = w * 10 + d;
    }
    return p;
}

// The value of the first k digits of the word, 0 to 8 of them.
inline uint64_t wordDigits(uint64_t x, unsigned k) { return k ? DigitsValue(x, k) : 0; }

// The plainest form read in whole words, for a text of 40 bytes or more from p on: an optional
// '-', up to seven digits and an optional point with up to 23 more, 19 digits at most, and no
// exponent. The byte after it, or null, with nothing set, for any other text.
inline const char *scanPlainDecimal(const char *p, double &value)
{
    const uint64_t negative = *p == '-';
    p += negative;
    const uint64_t x = load8(p);
    const unsigned whole = LeadingDigits(x);
    if (whole == 8) return nullptr;
    p += whole;
    uint64_t w = wordDigits(x, whole);
    unsigned fraction = 0;
    if (*p == '.') {
        ++p;
        for (int words = 0; words < 3; ++words) {
            const uint64_t y = load8(p);
            const unsigned k = LeadingDigits(y);
            w = w * kSmallPowersOfTen[k] + wordDigits(y, k);
            fraction += k;
            p += k;
            if (k < 8) break;
        }
    }
    if (whole + fraction - 1 >= 19 || *p == 'e' || *p == 'E') return nullptr;
    uint64_t bits;
    if (w == 0) bits = 0;
    else if (fraction == 0 || !scaleDown(w, int(fraction), bits))
        bits = std::bit_cast<uint64_t>(scaleByPowerOfTen(w, -int(fraction)));
    value = std::bit_cast<double>(bits | negative << 63);
    return p;
}

// The usual forms from p on: an optional sign, digits with an optional point, an optional
// exponent of up to three digits, up to 19 significant digits and a decimal exponent within 27
// of them. The byte after the number (e when it ends there), or null, with nothing set, for any
// other text (the full parser then decides).
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
const char *scanShortDecimal(const char *p, const char *e, double &value)
{
    const char *begin = p;
    if (p == e) return nullptr;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char *start = p;
    while (p != e && *p == '0') ++p;
    const char *first = p;
    uint64_t w = 0;
    int q = 0;
    p = readDigits(begin, p, e, w);
    ptrdiff_t n = p - first;
    bool any = p != start;
    if (p != e && *p == '.') {
        const char *f = ++p;
        if (n == 0)
            while (p != e && *p == '0') ++p;
        const char *digits = p;
        p = readDigits(begin, p, e, w);
        n += p - digits;
        q = -int(p - f);
        any = any || p != f;
    }
    if (!any || n > 19) return nullptr;
    if (p != e && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negExp = false;
        if (p != e && (*p == '-' || *p == '+')) negExp = *p++ == '-';
        const char *digits = p;
        int x = 0;
        for (; p != e; ++p) {
            const unsigned d = unsigned(*p - '0');
            if (d >= 10) break;
            if (p - digits == 3) return nullptr;
            x = x * 10 + int(d);
        }
        if (p == digits) return nullptr;
        q += negExp ? -x : x;
    }
    if (w == 0) {
        value = negative ? -0.0 : 0.0;
        return p;
    }
    if (q < -27 || q > 27) return nullptr;
    const double magnitude = scaleByPowerOfTen(w, q);
    value = negative ? -magnitude : magnitude;
    return p;
}

// Every form scanShortDecimal leaves, through std::from_chars.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
bool parseDoubleFully(std::string_view text, double &value)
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

} // namespace

bool ParseDoubleText(std::string_view text, double &value)
{
    const char *e = text.data() + text.size();
    double v;
    if (scanShortDecimal(text.data(), e, v) == e) {
        value = v;
        return true;
    }
    return parseDoubleFully(text, value);
}

const char *ParseDoublePrefix(const char *p, const char *e, double &value)
{
    if (e - p >= 40)
        if (const char *end = scanPlainDecimal(p, value)) return end;
    return scanShortDecimal(p, e, value);
}

bool ParseHandleText(std::string_view text, uint64_t &value)
{
    if (!text.empty() && text.size() <= 16) {
        // The usual form: nothing but the digits.
        uint64_t v = 0;
        size_t i = 0;
        for (; i < text.size(); ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0) break;
            v = v << 4 | unsigned(d);
        }
        if (i == text.size()) {
            value = v;
            return true;
        }
    }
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
