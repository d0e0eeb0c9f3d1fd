/*
 * Turns text holding %% codes, \U+ escapes and, on request, MTEXT formatting into plain UTF-8 in a
 * caller's buffer. text_decode_codes scans once, trying each code form in turn and copying what
 * matches none. Output collects in an Out, whose flag turns false when a piece does not fit. The
 * scan goes on after that, so a shorter later piece may still be written, and a false result means
 * text with gaps, not just a cut end.
 */
#include "model/text_codes.h"

#include <cstring>

#include "model/memory.h"

// Needs room for four bytes at b and adds no terminator. Code 0x2300 becomes the three bytes E2 8C
// 80.
size_t utf8_encode(uint32_t c, char *b) {
    if (c < 0x80) {
        b[0] = (char)c;
        return 1;
    }
    if (c < 0x800) {
        b[0] = (char)(0xC0 | (c >> 6));
        b[1] = (char)(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        b[0] = (char)(0xE0 | (c >> 12));
        b[1] = (char)(0x80 | ((c >> 6) & 0x3F));
        b[2] = (char)(0x80 | (c & 0x3F));
        return 3;
    }
    b[0] = (char)(0xF0 | ((c >> 18) & 0x07));
    b[1] = (char)(0x80 | ((c >> 12) & 0x3F));
    b[2] = (char)(0x80 | ((c >> 6) & 0x3F));
    b[3] = (char)(0x80 | (c & 0x3F));
    return 4;
}

namespace {

// While size is not zero, len stays below size, which leaves room for the final terminator.
struct Out {
    char *buf;
    size_t size;
    size_t len;
    bool ok;
};

// Writes one piece when it fits together with the terminator; else drops it.
void put(Out *o, const char *bytes, size_t n) {
    if (n == 0) return;
    if (o->size == 0 || o->len + n + 1 > o->size) {
        o->ok = false;
        return;
    }
    memcpy(o->buf + o->len, bytes, n);
    o->len += n;
}

void put_code(Out *o, uint32_t c) {
    // A zero byte would end the output early, so "%%000" writes nothing.
    if (c == 0) return;
    char b[4];
    put(o, b, utf8_encode(c, b));
}

// The terminator also gives -1, which lets callers test digit after digit without running past the
// end of the text.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool text_decode_codes(char *out, size_t size, const char *text, bool mtext) {
    Out o = {out, size, 0, true};
    const char *p = text ? text : "";
    while (*p) {
        if (p[0] == '%' && p[1] == '%' && p[2]) {
            char c = p[2];
            char lc = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
            if (lc == 'c') { put_code(&o, 0x2300); p += 3; continue; }
            if (lc == 'd') { put_code(&o, 0x00B0); p += 3; continue; }
            if (lc == 'p') { put_code(&o, 0x00B1); p += 3; continue; }
            if (lc == '%') { put(&o, "%", 1); p += 3; continue; }
            if (lc == 'k' || lc == 'o' || lc == 'u') { p += 3; continue; }
            // The tests stop at the first non-digit, so the terminator is never passed. The number
            // is used as a code point: "%%065" gives "A".
            if (is_digit(p[2]) && is_digit(p[3]) && is_digit(p[4])) {
                put_code(&o, (uint32_t)((p[2] - '0') * 100 + (p[3] - '0') * 10 + (p[4] - '0')));
                p += 5;
                continue;
            }
            put(&o, p, 2);  // any other "%%" stays as it is
            p += 2;
            continue;
        }
        if (p[0] == '\\' && p[1] == 'U' && p[2] == '+') {
            int h0 = hex_value(p[3]);
            int h1 = h0 < 0 ? -1 : hex_value(p[4]);
            int h2 = h1 < 0 ? -1 : hex_value(p[5]);
            int h3 = h2 < 0 ? -1 : hex_value(p[6]);
            if (h3 >= 0) {
                uint32_t c = (uint32_t)((h0 << 12) | (h1 << 8) | (h2 << 4) | h3);
                // Surrogate values have no valid UTF-8 form, so the replacement character stands
                // in.
                if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
                put_code(&o, c);
                p += 7;
                continue;
            }
            // With fewer than four hex digits only the backslash is copied; the rest is then read
            // as ordinary text.
            put(&o, p, 1);
            p += 1;
            continue;
        }
        if (mtext && p[0] == '\\' && p[1]) {
            char c = p[1];
            if (c == 'P' || c == 'N') { put(&o, "\n", 1); p += 2; continue; }
            if (c == '~') { put(&o, " ", 1); p += 2; continue; }
            if (c == '\\' || c == '{' || c == '}') { put(&o, p + 1, 1); p += 2; continue; }
            if (strchr("LlOoKk", c)) { p += 2; continue; }
            // These codes take an argument up to the semicolon, and all of it is dropped: "\H2.5;"
            // leaves nothing. Without a semicolon the backslash stays as text.
            if (strchr("ACcFfHhQqTtWwp", c)) {
                const char *semi = strchr(p + 2, ';');
                if (semi) { p = semi + 1; continue; }
                put(&o, p, 1);
                p += 1;
                continue;
            }
            // Stacked text goes on one line, so "\S1^2;" gives "1/2". It is written whole or not
            // at all, and without a semicolon it takes the rest of the text.
            if (c == 'S') {
                const char *start = p + 2;
                const char *semi = strchr(start, ';');
                const char *end = semi ? semi : start + strlen(start);
                size_t n = (size_t)(end - start);
                if (n > 0 && o.size > 0 && o.len + n + 1 <= o.size) {
                    for (const char *q = start; q < end; q++) o.buf[o.len++] = (*q == '^' || *q == '#') ? '/' : *q;
                } else if (n > 0) {
                    o.ok = false;
                }
                p = semi ? semi + 1 : end;
                continue;
            }
            put(&o, p, 1);
            p += 1;
            continue;
        }
        // Bare braces only group formatting; escaped ones were already written above.
        if (mtext && (p[0] == '{' || p[0] == '}')) {
            p += 1;
            continue;
        }
        // Copying the whole character in one piece keeps a full buffer from cutting it in the
        // middle.
        const char *q = p;
        utf8_decode_next(&q);
        put(&o, p, (size_t)(q - p));
        p = q;
    }
    if (size > 0) out[o.len] = 0;
    return o.ok;
}
