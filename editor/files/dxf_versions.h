// DXF version vocabulary, the downgrade rule, the R12 name rule and text encodings.
#pragma once
#include <cstddef>

struct Drawing;

// The nine supported DXF version codes, newest first; 0 is Auto.
constexpr int kDxfVersionCount = 9;
extern const int kDxfVersions[kDxfVersionCount];

// Name of a version code ("2018", ..., "R12"), "Auto" for 0, else "Unsupported".
const char *dxf_version_name(int code);
// True for one of the nine version codes (0 is not).
bool dxf_version_supported(int code);
// The next older version; R12 and unknown codes give 0 with allow_auto, else 1032.
int dxf_version_older(int code, bool allow_auto);
// `$ACADVER` text of a version code ("AC1032"), null when unsupported.
const char *dxf_version_acadver(int code);
// R12 symbol-name rule (31 bytes, no reserved characters).
bool dxf_check_r12_name(const char *name, bool block, char *msg, size_t msg_size);
// 1014 when the drawing keeps module data that needs R14 or newer, else 0.
int dxf_store_min_version(const Drawing *d);
// True when `version` can hold everything in the drawing; else one refusal message.
bool check_dxf_downgrade(const Drawing *d, int version, char *msg, size_t msg_size);
// Adds a notice line to notices for each drawing setting `version` cannot hold and a save to it
// leaves out (non-plot layer flags, advanced dimension style settings, arc symbols).
void dxf_downgrade_notices(const Drawing *d, int version, char *notices, size_t size);

// True when text starts with a \U+XXXX escape; its value goes to code.
bool dxf_parse_unicode_escape(const char *text, unsigned *code);
// Whole-text conversion between code pages; null on any invalid character. Caller frees.
char *text_iconv(const char *text, const char *from, const char *to);
// Length-aware form of text_iconv (text need not be NUL-terminated).
char *text_iconv_n(const char *text, size_t len, const char *from, const char *to);
// Decodes \U+XXXX escapes into UTF-8; null on a lone surrogate or code point 0. Caller frees.
char *dxf_decode_unicode_escapes(const char *text);
// Encodes UTF-8 text in the form `version` stores; null when it cannot. Caller frees.
char *dxf_encode_text(const char *text, int version);
// True when the bytes are well-formed UTF-8.
bool utf8_is_valid(const char *text, size_t len);
