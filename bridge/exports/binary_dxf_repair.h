// The check and rewrite of a DXF file the conversion has just written: limits, well-formed
// groups, every entity present, composite-entity extended data moved off SEQEND records back
// to their owner, the code page named for the version, non-ASCII text escaped before AC1021.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "document/cad_document.h"

namespace ostrel::exports {

namespace BinaryDxfRepair {

// Largest file the pass reads.
inline constexpr uint64_t kMaxFileBytes = 268435456;
// Most groups of a binary file.
inline constexpr uint64_t kMaxBinaryGroups = 10000000;
// Most lines of an ASCII file.
inline constexpr uint64_t kMaxAsciiLines = 20000000;

// "AutoCAD Binary DXF" CR LF 0x1A NUL.
inline constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
inline constexpr size_t kSentinelSize = 22;

// One group: its code, the bytes it is written as when its text is kept, and its text for
// string-valued codes.
struct Tag {
    int32_t Code = 0;
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
    std::optional<std::string> Text;

    bool operator==(const Tag &other) const
    {
        return Code == other.Code && Bytes == other.Bytes && Text == other.Text;
    }
    // "Tag { Code = 0, Bytes = uint8_t[], Text = SECTION }".
    std::string ToString() const;
};

// Whether the code's binary value is NUL-terminated text.
bool IsString(int32_t code);
// The binary value size of a code: -1 for text, 0 for a length-prefixed chunk, else the byte
// count; an unsupported code is an invalid-data error.
int Size(int32_t code);

// Every UTF-16 unit above 127 as "\U+XXXX".
std::string Legacy(std::string_view text);
// Every "\U+XXXX" (hexadecimal in any case) as the UTF-16 unit it names.
std::u16string DecodeName(std::string_view text);

// What one check reads at most: the file's bytes, its binary groups and its ASCII lines.
struct Limits {
    uint64_t MaxBytes = kMaxFileBytes;
    uint64_t MaxGroups = kMaxBinaryGroups;
    uint64_t MaxLines = kMaxAsciiLines;
};
// The limits for the output of a conversion whose input has that many bytes: the fixed ones,
// raised where the output of such an input may be larger (up to 64 times the input, a DWG's
// compressed records written out as text), never past what the check can address (4 GiB).
Limits LimitsFor(uint64_t inputBytes);

// Checks the written file against the document and rewrites it in normalised form; the file is
// left as it was when a check fails, and when it is in that form already.
void Normalize(const std::string &path, const document::CadDocument &document, bool binary);
// The same check of a file's bytes: true with the normalised form in `normalised` when it
// differs from the bytes, false when they are in that form already. The entities whose handles
// `leftOut` holds were left out by the writer and are not looked for.
bool Normalize(std::string_view bytes, const document::CadDocument &document, bool binary, std::string &normalised,
               const Limits &limits = {}, const std::unordered_set<uint64_t> *leftOut = nullptr);

} // namespace BinaryDxfRepair

} // namespace ostrel::exports
