/*
 * Converts text between UTF-8, UTF-16 and Latin-1, and maps, compares and hashes it without regard
 * to case. Decoding goes through Utf8Next, which reads one code point and moves the position, and
 * encoding to UTF-8 through AppendUtf8. ToUpper, CompareIgnoreCase and NameHash all fold case by
 * SimpleUpper or an inline ASCII equivalent; these must stay in step, or names that compare equal
 * would get different keys or hashes. The only shared state is the locale Utf8Locale opens on
 * first use.
 */
#include "io/strings.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace ostrel::io {

namespace {

// The C.UTF-8 character classes, or none when the C library lacks them (ASCII and Latin-1
// mappings are then applied by hand).
locale_t Utf8Locale()
{
    // Opened once, under either of two spellings, and kept for the life of the process; the
    // initialisation of a local static is thread-safe. Passing this locale explicitly keeps the
    // global locale from affecting case mapping.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(0));
        return l;
    }();
    return loc;
}

char32_t FallbackUpper(char32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return cp - 32;
    // Latin-1 letters lie 32 apart like ASCII ones: 0xE9 becomes 0xC9. 0xF7 is the division sign
    // and has no upper case.
    if ((cp >= 0xE0 && cp <= 0xFE && cp != 0xF7))
        return cp - 32;
    // The capital of this letter lies outside Latin-1, so the offset of 32 does not apply.
    if (cp == 0xFF)
        return 0x178;
    return cp;
}

char32_t FallbackLower(char32_t cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    // 0xD7 is the multiplication sign, not a letter.
    if ((cp >= 0xC0 && cp <= 0xDE && cp != 0xD7))
        return cp + 32;
    return cp;
}

} // namespace

char32_t Utf8Next(std::string_view s, size_t &pos)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len;
    char32_t cp;
    char32_t min;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms. They, stray
    // continuation bytes and bytes above 0xF4 reach the last branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        ++pos;
        return kReplacementChar;
    }
    // Checked before the loop so that it cannot read past the end of a truncated sequence.
    if (pos + len > s.size()) {
        ++pos;
        return kReplacementChar;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            // Advancing by one byte lets the offending byte be decoded on its own: C3 41 gives
            // U+FFFD and then 'A'.
            ++pos;
            return kReplacementChar;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. ED A0 80 decodes to the
    // surrogate 0xD800 and is rejected as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementChar;
    }
    pos += len;
    return cp;
}

void AppendUtf8(std::string &out, char32_t cp)
{
    // Replaced before the length is chosen, so the substitute is written in its own three-byte
    // form.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUnicodeEscape(std::string &out, char32_t cp)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto unit = [&](uint32_t u) {
        out += "\\U+";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    };
    // Past U+FFFF two escapes are written, one per surrogate: U+1F600 leaves v = 0xF600, giving
    // \U+D83D\U+DE00.
    if (cp > 0xFFFF) {
        const uint32_t v = uint32_t(cp) - 0x10000;
        unit(0xD800 + (v >> 10));
        unit(0xDC00 + (v & 0x3FF));
    } else {
        unit(uint32_t(cp));
    }
}

std::string EscapeWideText(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 16);
    for (size_t pos = 0; pos < s.size();) {
        const char32_t cp = Utf8Next(s, pos);
        if (cp < 0x80) out += char(cp);
        else AppendUnicodeEscape(out, cp);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // The byte count is an upper bound: even a four-byte sequence yields only two units, and a
    // malformed byte one.
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const char32_t cp = Utf8Next(s, pos);
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // The second unit is consumed only when it completes the pair; otherwise it is read on
            // its own next turn. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                ++i;
            } else {
                cp = kReplacementChar;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            cp = kReplacementChar;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

size_t Utf16Length(std::string_view s)
{
    size_t n = 0;
    size_t pos = 0;
    // A malformed byte counts as one unit, which matches the length Utf8ToUtf16 produces.
    while (pos < s.size())
        n += Utf8Next(s, pos) >= 0x10000 ? 2 : 1;
    return n;
}

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    // Without the cast, bytes from 0x80 up would be sign-extended where char is signed and come
    // out as U+FFFD.
    for (char c : bytes)
        AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

char32_t SimpleUpper(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    if (locale_t loc = Utf8Locale())
        return static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), loc));
    return FallbackUpper(cp);
}

char32_t SimpleLower(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (locale_t loc = Utf8Locale())
        return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc));
    return FallbackLower(cp);
}

std::string ToUpper(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>((b >= 'a' && b <= 'z') ? b - 32 : b));
            ++pos;
        } else {
            // Malformed bytes come out as U+FFFD, so the result is well-formed UTF-8 but may be
            // longer than the input.
            AppendUtf8(out, SimpleUpper(Utf8Next(s, pos)));
        }
    }
    return out;
}

std::string ToLower(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>((b >= 'A' && b <= 'Z') ? b + 32 : b));
            ++pos;
        } else {
            AppendUtf8(out, SimpleLower(Utf8Next(s, pos)));
        }
    }
    return out;
}

// The order is that of upper-cased code points, so "a" sorts before "_" (0x41 against 0x5F). A
// text that is a prefix of the other sorts first, and malformed bytes compare equal to one another
// because each decodes to U+FFFD.
int CompareIgnoreCase(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t ca = SimpleUpper(Utf8Next(a, i));
        const char32_t cb = SimpleUpper(Utf8Next(b, j));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    // Fast path: equal lengths of pure ASCII compare byte by byte.
    if (a.size() == b.size()) {
        size_t k = 0;
        for (; k < a.size(); ++k) {
            const auto x = static_cast<unsigned char>(a[k]);
            const auto y = static_cast<unsigned char>(b[k]);
            // Combining the bytes tests both for the high bit at once. After the break k is below
            // the size, so the full comparison below decides from the start of both texts.
            if ((x | y) >= 0x80)
                break;
            if (x != y) {
                const unsigned char ux = (x >= 'a' && x <= 'z') ? x - 32 : x;
                const unsigned char uy = (y >= 'a' && y <= 'z') ? y - 32 : y;
                if (ux != uy)
                    return false;
            }
        }
        if (k == a.size())
            return true;
    }
    // Texts of different byte lengths also come here, since a character and its upper case can
    // differ in encoded length.
    return CompareIgnoreCase(a, b) == 0;
}

size_t NameHash::operator()(std::string_view s) const noexcept
{
    uint64_t h = 1469598103934665603ull;
    size_t pos = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos]);
        char32_t cp;
        if (b < 0x80) {
            cp = (b >= 'a' && b <= 'z') ? b - 32 : b;
            ++pos;
        } else {
            cp = SimpleUpper(Utf8Next(s, pos));
        }
        // Whole folded code points are mixed in, not bytes, so the hash follows the same equality
        // as NameEqual. The unsigned product wraps around by design of the language.
        h = (h ^ cp) * 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

} // namespace ostrel::io
