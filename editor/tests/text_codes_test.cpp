/*
 * Feeds short strings with drawing text codes to text_decode_codes and compares the UTF-8 it
 * writes. One test runs a table of inputs through a buffer with room to spare, where each call
 * must report success. The other shrinks the buffer down to zero bytes to pin down what is
 * dropped, what is still written and when the result turns false.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "model/text_codes.h"

namespace {

// mtext selects the backslash codes: "\P" becomes a line break with it and stays as typed without
// it, while "\U+" escapes decode either way.
struct DecodeCase {
    const char *name;
    const char *input;
    bool mtext;
    const char *expected;
};

TEST(TextCodes, DecodesPercentUnicodeAndMtextCodes) {
    // The digits after "%%" are a decimal character code, so "%%123" gives "{". The split literal
    // in the last case keeps the hex escape from swallowing the letter A.
    const DecodeCase cases[] = {
        {"diameter", "%%c25", false, "\u230025"},
        {"diameter upper case", "%%C25", false, "\u230025"},
        {"degree and plus-minus", "90%%d %%p0.1", false, "90\u00B0 \u00B10.1"},
        {"percent", "%%%", false, "%"},
        {"three digits", "%%123", false, "{"},
        {"code 000 gives nothing", "a%%000b", false, "ab"},
        {"underline toggles vanish", "%%uab%%o%%k", false, "ab"},
        {"unknown percent code stays", "%%x1", false, "%%x1"},
        {"lone percent pair at end", "ab%%", false, "ab%%"},
        {"unicode escape", "\\U+00B0C", false, "\u00B0C"},
        {"unicode escape in mtext", "\\U+00e9", true, "\u00E9"},
        {"surrogate becomes replacement", "\\U+D800", false, "\uFFFD"},
        {"short escape keeps backslash", "\\U+12", false, "\\U+12"},
        {"escape 0000 gives nothing", "a\\U+0000b", false, "ab"},
        {"plain text keeps \\P", "a\\Pb", false, "a\\Pb"},
        {"paragraph", "a\\Pb\\Nc", true, "a\nb\nc"},
        {"stacked fraction", "\\S1^2;", true, "1/2"},
        {"stacked with #", "x\\S3#4;y", true, "x3/4y"},
        {"stacked to end", "\\S5^8", true, "5/8"},
        {"font change in braces", "{\\fArial|b1;abc}", true, "abc"},
        {"height without semicolon keeps backslash", "\\H2x", true, "\\H2x"},
        {"escaped braces and backslash", "\\{\\}\\\\", true, "{}\\"},
        {"overline toggles", "\\Lab\\l", true, "ab"},
        {"non-breaking space", "a\\~b", true, "a b"},
        {"other backslash stays", "\\zq", true, "\\zq"},
        {"malformed byte passes", "a\xC3" "A", false, "a\xC3" "A"},
    };
    for (const DecodeCase &c : cases) {
        char out[128];
        EXPECT_TRUE(text_decode_codes(out, sizeof out, c.input, c.mtext)) << c.name;
        EXPECT_STREQ(out, c.expected) << c.name;
    }
}

TEST(TextCodes, DropsPiecesThatDoNotFit) {
    char out[4];
    // Four bytes hold "abc" and the terminator, so "d" and the two-byte sign are lost and the call
    // returns false.
    EXPECT_FALSE(text_decode_codes(out, sizeof out, "abcd\u00E9", false));
    EXPECT_STREQ(out, "abc");
    // A multi-byte piece is dropped whole; later pieces that fit still go in.
    char small[2];
    // U+00E9 needs two bytes plus the terminator and is skipped; "a" then fits and "b" does not.
    EXPECT_FALSE(text_decode_codes(small, sizeof small, "\u00E9ab", false));
    EXPECT_STREQ(small, "a");
    char one[1];
    EXPECT_FALSE(text_decode_codes(one, sizeof one, "a", false));
    EXPECT_STREQ(one, "");
    char zero = 'x';
    // With size 0 there is no room even for the terminator, so the byte must stay untouched.
    EXPECT_FALSE(text_decode_codes(&zero, 0, "a", false));
    EXPECT_EQ(zero, 'x');
    char empty[2];
    // Empty input loses nothing, which counts as success.
    EXPECT_TRUE(text_decode_codes(empty, sizeof empty, "", true));
    EXPECT_STREQ(empty, "");
}

}  // namespace
