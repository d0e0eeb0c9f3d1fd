// Decoding of DXF text control codes (percent codes, Unicode escapes, MTEXT
// formatting) into plain UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the plain UTF-8 of a DXF text string into out (always terminated
// when size is not zero); false when a piece did not fit and was dropped.
bool text_decode_codes(char *out, size_t size, const char *text, bool mtext);

// Writes the UTF-8 form of a code point into buf (at least 4 bytes); answers the byte count.
size_t utf8_encode(uint32_t code, char *buf);
