/*
 * Strips inline format codes from multiline text in two ways, each in one pass from left to right.
 * Parse looks at single characters and skips a wider set of codes, while Unescape jumps from
 * backslash to backslash and copies the stretches between them. Both use pastSemicolon to step
 * over codes that carry a value.
 */
#include "document/text_processor.h"

#include <algorithm>

namespace ostrel::document::TextProcessor {

namespace {

// One past the next ";" at or after from; the end when there is none.
size_t pastSemicolon(const std::string &text, size_t from)
{
    // A code without a closing semicolon runs to the end, so the text after it is dropped.
    size_t p = text.find(';', from);
    return p == std::string::npos ? text.size() : p + 1;
}

void dropClosingBraces(std::string &piece)
{
    piece.erase(std::remove(piece.begin(), piece.end(), '}'), piece.end());
}

} // namespace

std::optional<std::string> Parse(const std::optional<std::string> &text)
{
    // None and empty text come back as they are, so a caller can still tell them apart.
    if (!text || text->empty()) return text;
    const std::string &t = *text;
    std::string out;
    out.reserve(t.size());
    size_t i = 0;
    while (i < t.size()) {
        char c = t[i];
        // A backslash in last place has no code after it and is copied below like an ordinary
        // character.
        if (c == '\\' && i + 1 < t.size()) {
            char next = t[i + 1];
            switch (next) {
            case 'P':
            case 'n':
                out += '\n';
                i += 2;
                break;
            case '\\':
            case '{':
            case '}':
                out += next;
                i += 2;
                break;
            case 'A':
            case 'C':
            case 'H':
            case 'c':
            case 'h':
            case 'p':
            case 'F':
            case 'f':
                // For "\C1;Red" the semicolon is at 3, so i becomes 4 and "Red" is left to copy.
                i = pastSemicolon(t, i);
                break;
            default:
                i += 1;
                break;
            }
            continue;
        }
        bool brace = c == '{' || c == '}';
        if (!brace || (i > 0 && t[i - 1] == '\\')) out += c;
        i += 1;
    }
    return out;
}

std::string Unescape(const std::string &text)
{
    if (text.empty()) return text;
    std::string out;
    size_t b = 0;
    bool braceOpen = false;
    while (b < text.size()) {
        size_t slash = text.find('\\', b);
        // No more codes, or a text that ends in a backslash: the rest is kept as it stands.
        if (slash == std::string::npos || slash == 0 || slash + 1 == text.size()) {
            std::string rest = text.substr(b);
            if (braceOpen) dropClosingBraces(rest);
            out += rest;
            break;
        }
        size_t start = slash;
        // In "ab{\C1;Red}" the backslash is at 3 and the brace at 2, so the piece is "ab". Reading
        // goes on at 7, and the final "Red}" loses its brace, which gives "abRed".
        if (text[slash - 1] == '{') {
            start = slash - 1;
            braceOpen = true;
        }
        // start falls below b when the brace was already consumed as an escape. In "a\{\P" the
        // second round has b = 3 and start = 2; without the test, start - b would wrap around and
        // copy the whole rest.
        std::string piece = start > b ? text.substr(b, start - b) : std::string();
        if (braceOpen && piece.find('}') != std::string::npos) {
            dropClosingBraces(piece);
            braceOpen = false;
        }
        out += piece;
        char code = text[slash + 1];
        switch (code) {
        case 'C':
        case 'c':
        case 'F':
        case 'f':
            b = pastSemicolon(text, slash);
            break;
        case 'P':
        case 'n':
            out += '\n';
            b = slash + 2;
            break;
        case '\\':
        case '{':
        case '}':
            out += code;
            b = slash + 2;
            break;
        default:
            b = slash + 1;
            break;
        }
    }
    return out;
}

} // namespace ostrel::document::TextProcessor
