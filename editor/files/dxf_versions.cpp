// DXF versions, the R12 name rule and text encodings through iconv.
#include "files/dxf_versions.h"
#include "model/memory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>

// Maps version codes to names and header strings, applies the R12 name rule, and converts text
// between UTF-8 and the form a version stores. Both version tables run from newest to oldest, and
// dxf_version_older relies on that by taking the next row. dxf_encode_text chooses CP1252, escapes
// or plain UTF-8 by version, and dxf_decode_unicode_escapes turns escapes back into UTF-8.
// Converted strings are heap blocks for the caller to free, and null means failure.
const int kDxfVersions[kDxfVersionCount] = {1032, 1027, 1024, 1021, 1018, 1015, 1014, 1012, 1009};

namespace {

struct VersionRow {
    int code;
    const char *name;
    const char *acadver;
};

const VersionRow kVersionRows[kDxfVersionCount] = {
    {1032, "2018", "AC1032"}, {1027, "2013", "AC1027"}, {1024, "2010", "AC1024"},
    {1021, "2007", "AC1021"}, {1018, "2004", "AC1018"}, {1015, "2000", "AC1015"},
    {1014, "R14", "AC1014"},  {1012, "R13", "AC1012"},  {1009, "R12", "AC1009"},
};

int version_row(int code)
{
    for (int i = 0; i < kDxfVersionCount; ++i)
        if (kVersionRows[i].code == code)
            return i;
    return -1;
}

// Writes 1 to 4 bytes without a terminator and moves out past them; E9 becomes C3 A9. The caller
// provides the room and a valid code point.
void append_utf8(char *&out, unsigned cp)
{
    if (cp < 0x80) {
        *out++ = (char)cp;
    } else if (cp < 0x800) {
        *out++ = (char)(0xC0 | (cp >> 6));
        *out++ = (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = (char)(0xE0 | (cp >> 12));
        *out++ = (char)(0x80 | ((cp >> 6) & 0x3F));
        *out++ = (char)(0x80 | (cp & 0x3F));
    } else {
        *out++ = (char)(0xF0 | (cp >> 18));
        *out++ = (char)(0x80 | ((cp >> 12) & 0x3F));
        *out++ = (char)(0x80 | ((cp >> 6) & 0x3F));
        *out++ = (char)(0x80 | (cp & 0x3F));
    }
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

const char *dxf_version_name(int code)
{
    if (code == 0)
        return "Auto";
    int r = version_row(code);
    return r < 0 ? "Unsupported" : kVersionRows[r].name;
}

bool dxf_version_supported(int code)
{
    return version_row(code) >= 0;
}

const char *dxf_version_acadver(int code)
{
    int r = version_row(code);
    return r < 0 ? nullptr : kVersionRows[r].acadver;
}

// Steps from 0 to 1032 and on down to 1009. From there, or from an unknown code, it goes to 0 if
// allow_auto is set and otherwise back to 1032, so repeated calls cycle.
int dxf_version_older(int code, bool allow_auto)
{
    if (code == 0)
        return 1032;
    int r = version_row(code);
    if (r < 0 || r == kDxfVersionCount - 1)
        return allow_auto ? 0 : 1032;
    return kVersionRows[r + 1].code;
}

bool dxf_check_r12_name(const char *name, bool block, char *msg, size_t msg_size)
{
    if (!name)
        name = "";
    size_t len = std::strlen(name);
    // Counts bytes, not characters, and includes a leading star.
    bool ok = len <= 31;
    const char *p = name;
    // A block name may start with one star; a star further on is refused like the other reserved
    // characters.
    if (block && *p == '*')
        ++p;
    for (; ok && *p; ++p)
        if (std::strchr(" <>/\\\";:*?|=,\t\r\n", *p))
            ok = false;
    if (!ok && msg && msg_size)
        std::snprintf(msg, msg_size,
                      "R12 symbol names must fit 31 bytes without spaces/reserved characters: %.80s. Rename it or choose R13+.",
                      name);
    return ok;
}

bool dxf_parse_unicode_escape(const char *text, unsigned *code)
{
    if (!text || text[0] != '\\' || text[1] != 'U' || text[2] != '+')
        return false;
    unsigned v = 0;
    // Needs exactly four hex digits, so \U+00E9 gives 233. The terminator is no hex digit, so a
    // string that is too short ends the loop before anything past it is read.
    for (int i = 3; i < 7; ++i) {
        int h = hex_digit(text[i]);
        if (h < 0)
            return false;
        v = v * 16 + (unsigned)h;
    }
    if (code)
        *code = v;
    return true;
}

char *text_iconv_n(const char *text, size_t len, const char *from, const char *to)
{
    if (!text || !from || !to)
        return nullptr;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        return nullptr;
    // Allows eight output bytes per input byte plus some slack, with one byte held back below for
    // the terminator. If that were too little, iconv would fail and the result be null.
    size_t cap = len * 8 + 16;
    char *out = (char *)mem_realloc_checked(nullptr, cap);
    char *in = const_cast<char *>(text);
    size_t in_left = len;
    char *op = out;
    size_t out_left = cap - 1;
    // Input left over, such as a character cut off at the end, counts as failure.
    bool ok = iconv(cd, &in, &in_left, &op, &out_left) != (size_t)-1 && in_left == 0;
    if (ok) // flush any shift state
        ok = iconv(cd, nullptr, nullptr, &op, &out_left) != (size_t)-1;
    iconv_close(cd);
    if (!ok) {
        std::free(out);
        return nullptr;
    }
    *op = 0;
    return out;
}

char *text_iconv(const char *text, const char *from, const char *to)
{
    if (!text)
        return nullptr;
    return text_iconv_n(text, std::strlen(text), from, to);
}

bool utf8_is_valid(const char *text, size_t len)
{
    const unsigned char *s = (const unsigned char *)text;
    size_t i = 0;
    while (i < len) {
        unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        unsigned cp;
        // C0 and C1 could only start overlong forms, and F5 and up would exceed 10FFFF, so they
        // fall through to the refusal.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            // The length is tested before the byte is read, so a sequence cut off by len is
            // refused.
            if (i + k >= len || (s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Refuses overlong forms and surrogates: E0 80 80 decodes to 0, below 0x800, and ED A0 80
        // to D800.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

char *dxf_decode_unicode_escapes(const char *text)
{
    if (!text)
        return nullptr;
    size_t len = std::strlen(text);
    // The result never outgrows the input: 7 characters of escape give at most 3 bytes, and a pair
    // of 14 gives 4.
    char *out = (char *)mem_realloc_checked(nullptr, len + 1);
    char *o = out;
    const char *p = text;
    while (*p) {
        // A doubled backslash is copied as it is and skipped whole, so its second half cannot
        // start an escape.
        if (p[0] == '\\' && p[1] == '\\') {
            *o++ = '\\';
            *o++ = '\\';
            p += 2;
            continue;
        }
        unsigned cp;
        if (dxf_parse_unicode_escape(p, &cp)) {
            // A zero would cut the string short, and a low surrogate without a high one before it
            // is no character.
            if (cp == 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) {
                std::free(out);
                return nullptr;
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                unsigned low;
                // A high surrogate needs a low one right behind it. D83D with DE00 gives 65536 +
                // 61 * 1024 + 512, which is 1F600.
                if (!dxf_parse_unicode_escape(p + 7, &low) || low < 0xDC00 || low > 0xDFFF) {
                    std::free(out);
                    return nullptr;
                }
                append_utf8(o, 65536 + (cp - 0xD800) * 1024 + (low - 0xDC00));
                p += 14;
                continue;
            }
            append_utf8(o, cp);
            p += 7;
            continue;
        }
        *o++ = *p++;
    }
    *o = 0;
    return out;
}

char *dxf_encode_text(const char *text, int version)
{
    if (!text)
        return nullptr;
    if (version == 1009)
        return text_iconv(text, "UTF-8", "CP1252");
    // Converting UTF-8 to itself makes a copy and fails on malformed input, so the decoding below
    // can do without checks of its own.
    char *valid = text_iconv(text, "UTF-8", "UTF-8");
    if (!valid || version >= 1021)
        return valid;
    size_t len = std::strlen(valid);
    // Large enough, as 2 bytes of input become at most 7 characters and 4 bytes become 14, less
    // than eight per byte.
    char *out = (char *)mem_realloc_checked(nullptr, len * 8 + 1);
    char *o = out;
    const unsigned char *s = (const unsigned char *)valid;
    size_t i = 0;
    while (i < len) {
        unsigned c = s[i];
        if (c < 0x80) {
            *o++ = (char)c;
            ++i;
            continue;
        }
        unsigned cp;
        size_t n;
        if (c < 0xE0) {
            cp = c & 0x1F;
            n = 1;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            n = 2;
        } else {
            cp = c & 0x07;
            n = 3;
        }
        for (size_t k = 1; k <= n; ++k)
            cp = (cp << 6) | (s[i + k] & 0x3F);
        i += n + 1;
        if (cp > 0xFFFF) {
            // Splits a code point into a surrogate pair: 1F600 gives D83D and DE00. The low half
            // needs no subtraction, because 0x10000 has its lower ten bits clear.
            unsigned hi = ((cp - 0x10000) >> 10) + 0xD800;
            unsigned lo = (cp & 0x3FF) | 0xDC00;
            o += std::sprintf(o, "\\U+%04X\\U+%04X", hi, lo);
        } else {
            o += std::sprintf(o, "\\U+%04X", cp);
        }
    }
    *o = 0;
    std::free(valid);
    return out;
}
