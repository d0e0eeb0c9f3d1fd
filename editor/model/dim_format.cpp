/*
 * Turns measured values into dimension labels according to a style, and translates between
 * arrowhead kinds and their names. A length is scaled and rounded, formatted by dim_format_number,
 * wrapped by dim_apply_template and, if wanted, followed by alternate units in brackets. Angles
 * take a shorter path of their own without templates. dim_text_override runs last, on the finished
 * label. Text is built in local buffers and copied out with a bound, so long labels are cut to the
 * caller's size.
 */
#include "model/dim_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/memory.h"
#include "model/text_codes.h"

namespace {

// The position is the kind number that dim_arrow_name and dim_arrow_lookup translate, so
// reordering the names changes what a number means.
const char *const kArrowNames[kDimArrowKindCount] = {"OPEN", "DOT", "TICK", "CLOSED FILLED", "DOT FILLED", "CLOSED"};

unsigned long long gcd(unsigned long long a, unsigned long long b) {
    while (b) {
        unsigned long long t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int32_t clamp_precision(int32_t p) { return p < 0 ? 0 : (p > 16 ? 16 : p); }

// Bit 8 drops trailing zeros and bit 4 the leading one: "0.500" becomes ".5" with both. Trailing
// zeros must go first: "0.000" then ends as "0", while the reverse order would leave nothing.
void suppress_zeros(char *s, int32_t bits) {
    // Without a decimal point the zeros belong to the whole number, and 100 must not shrink to 1.
    if ((bits & 8) && strchr(s, '.')) {
        size_t n = strlen(s);
        while (n > 0 && s[n - 1] == '0') s[--n] = 0;
        if (n > 0 && s[n - 1] == '.') s[--n] = 0;
    }
    if (bits & 4) {
        if (s[0] == '0' && s[1] == '.') memmove(s, s + 1, strlen(s));
        else if (s[0] == '-' && s[1] == '0' && s[2] == '.') memmove(s + 1, s + 2, strlen(s + 1));
    }
}

}  // namespace

void dim_format_number(const StyleRecord *style, int32_t precision, char *out, size_t size, double value) {
    if (size == 0) return;
    // The bound keeps the whole part within the 64-bit integers used for fractions; infinities and
    // NaN also show as "?".
    if (!std::isfinite(value) || fabs(value) > 1e18) {
        snprintf(out, size, "?");
        return;
    }
    int32_t p = clamp_precision(precision);
    if (fabs(value) < 0.5 * pow(10.0, -p)) value = 0;  // no negative zero
    const char *sign = value < 0 ? "-" : "";
    double a = fabs(value);
    char buf[kDimNumberSize];
    switch (style->linear_unit) {
    case 1:
        snprintf(buf, sizeof buf, "%.*E", p, value);
        break;
    case 3: {
        double feet = floor(a / 12);
        double scale = pow(10.0, p);
        double inches = round((a - 12 * feet) * scale) / scale;
        // Rounding can fill up a foot: 23.999 at two decimals gives 1 foot and 12.00 inches, which
        // is carried to 2'-0.00".
        if (inches >= 12) {
            inches = 0;
            feet += 1;
        }
        snprintf(buf, sizeof buf, "%s%.0f'-%.*f\"", sign, feet, p, inches);
        break;
    }
    case 4:
    case 5: {
        // Here the precision is a power of two: 4 means sixteenths. 5.75 gives 12/16, reduced to
        // "5 3/4".
        int32_t fp = p > 12 ? 12 : p;
        unsigned long long den = 1ull << fp;
        unsigned long long whole = (unsigned long long)floor(a);
        unsigned long long num = (unsigned long long)llround((a - (double)whole) * (double)den);
        char frac[48] = "";
        // A fraction rounded up to a full unit is carried before feet are split off, so 11.99 in
        // sixteenths becomes 1'-0".
        if (num >= den) {
            whole += 1;
        } else if (num != 0) {
            unsigned long long g = gcd(num, den);
            snprintf(frac, sizeof frac, " %llu/%llu", num / g, den / g);
        }
        if (style->linear_unit == 4)
            snprintf(buf, sizeof buf, "%s%llu'-%llu%s\"", sign, whole / 12, whole % 12, frac);
        else
            snprintf(buf, sizeof buf, "%s%llu%s", sign, whole, frac);
        break;
    }
    default:
        snprintf(buf, sizeof buf, "%.*f", p, value);
        suppress_zeros(buf, style->zero_suppress);
        break;
    }
    str_copy_bounded(out, size, buf);
}

// The first "<>" in the template is replaced by the text; without one the template is a suffix.
// "<> mm" and " mm" both turn 12.5 into "12.5 mm".
void dim_apply_template(const char *templ, const char *text, char *out, size_t size) {
    char decoded[288];
    text_decode_codes(decoded, sizeof decoded, templ ? templ : "", false);
    const char *mark = strstr(decoded, "<>");
    char buf[kDimTextSize + 288];
    if (mark)
        snprintf(buf, sizeof buf, "%.*s%s%s", (int)(mark - decoded), decoded, text, mark + 2);
    else
        snprintf(buf, sizeof buf, "%s%s", text, decoded);
    str_copy_bounded(out, size, buf);
}

void dim_format_measurement(const StyleRecord *s, char *out, size_t size, double measured) {
    double value = measured * s->measure_scale;
    // Rounds to the nearest multiple of round_off after scaling: 3.3 with a step of 0.25 becomes
    // 3.25.
    if (s->round_off > 0) value = s->round_off * round(measured * s->measure_scale / s->round_off);
    char main_text[kDimNumberSize];
    dim_format_number(s, s->decimals, main_text, sizeof main_text, value);
    // Limits replace the nominal value with upper over lower on two lines. The template is applied
    // once to the pair, so its prefix precedes the upper value and its suffix follows the lower.
    if (s->limits) {
        char upper[kDimNumberSize], lower[kDimNumberSize];
        dim_format_number(s, s->decimals, upper, sizeof upper, value + s->tol_plus);
        dim_format_number(s, s->decimals, lower, sizeof lower, value - s->tol_minus);
        snprintf(main_text, sizeof main_text, "%.72s\n%.72s", upper, lower);
    }
    char with_template[kDimTextSize];
    dim_apply_template(s->post_template, main_text, with_template, sizeof with_template);
    if (!s->alt_units) {
        str_copy_bounded(out, size, with_template);
        return;
    }
    char alt[kDimNumberSize], alt_text[kDimTextSize];
    // Alternate units start from the rounded main value and show no limits, even when the main
    // text does.
    dim_format_number(s, s->alt_decimals, alt, sizeof alt, value * s->alt_factor);
    dim_apply_template(s->alt_post_template, alt, alt_text, sizeof alt_text);
    char buf[2 * kDimTextSize + 4];
    snprintf(buf, sizeof buf, "%s [%s]", with_template, alt_text);
    str_copy_bounded(out, size, buf);
}

void dim_format_angle(const StyleRecord *s, char *out, size_t size, double degrees) {
    // A negative angle_decimals means the style's linear decimals apply.
    int32_t p = clamp_precision(s->angle_decimals < 0 ? s->decimals : s->angle_decimals);
    char buf[kDimNumberSize];
    if (!std::isfinite(degrees) || fabs(degrees) > 1e18) {
        snprintf(buf, sizeof buf, "?");
    } else if (s->angle_unit == 1) {
        double scale = pow(10.0, p);
        // Rounding the total seconds before splitting lets carries reach minutes and degrees:
        // 29.99999 at no decimals gives 30°0'0" rather than 60 seconds.
        double total = round(degrees * 3600 * scale) / scale;
        int d = (int)floor(total / 3600);
        int m = (int)floor(fmod(total, 3600) / 60);
        double sec = fmod(total, 60);
        snprintf(buf, sizeof buf, "%d\u00B0%d'%.*f\"", d, m, p, sec);
    } else if (s->angle_unit == 2) {
        snprintf(buf, sizeof buf, "%.*f%s", p, degrees / 0.9, "g");
    } else if (s->angle_unit == 3) {
        snprintf(buf, sizeof buf, "%.*f%s", p, degrees * M_PI / 180, "r");
    } else {
        snprintf(buf, sizeof buf, "%.*f%s", p, degrees, "\u00B0");
    }
    str_copy_bounded(out, size, buf);
}

// An entity without text keeps the measured label. Otherwise its text takes over, with every "<>"
// replaced by the label, not just the first as in a template.
void dim_text_override(const EntityRecord *e, char *text, size_t size) {
    if (!e->text[0]) return;
    char measured[kDimTextSize];
    // text is both input and output, so the measured label is saved before the result overwrites
    // it.
    str_copy_bounded(measured, sizeof measured, text);
    char buf[kDimTextSize];
    size_t n = 0;
    const size_t cap = sizeof buf - 1;
    for (const char *p = e->text; *p && n < cap;) {
        if (p[0] == '<' && p[1] == '>') {
            for (const char *q = measured; *q && n < cap; q++) buf[n++] = *q;
            p += 2;
        } else {
            buf[n++] = *p++;
        }
    }
    buf[n] = 0;
    str_copy_bounded(text, size, buf);
}

// Numbers outside the table read as "OPEN".
const char *dim_arrow_name(int32_t kind) {
    return kind >= 0 && kind < kDimArrowKindCount ? kArrowNames[kind] : kArrowNames[0];
}

// Ignores case and answers -1 for null or an unknown name, so callers must check before using the
// result as a kind.
int32_t dim_arrow_lookup(const char *name) {
    if (!name) return -1;
    for (int32_t i = 0; i < kDimArrowKindCount; i++)
        if (str_compare_nocase(kArrowNames[i], name) == 0) return i;
    return -1;
}
