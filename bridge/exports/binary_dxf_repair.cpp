#include "exports/binary_dxf_repair.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/release_in_parts.h"
#include "document/tables.h"
#include "entities/insert.h"
#include "entities/polyline.h"
#include "exports/temporary_file.h"
#include "io/cached_cast.h"
#include "io/cad_exception.h"
#include "io/strings.h"
#include "io/uninitialized_allocator.h"

namespace ostrel::exports::BinaryDxfRepair {

namespace {

CadException invalidData(std::string message) { return CadException(ErrorKind::InvalidData, std::move(message)); }

CadException tooLarge(uint64_t limit)
{
    return invalidData("Binary DXF validation exceeds " + std::to_string(limit >> 20) + " MiB limit.");
}

CadException unsupportedGroup(int32_t code)
{
    return invalidData("Unsupported binary DXF group " + std::to_string(code) + "; destination preserved.");
}

// Checks that the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); the error names the offset of the first bad sequence. Whether any byte is past ASCII.
bool RequireUtf8(const uint8_t *data, size_t size, size_t base)
{
    size_t i = 0;
    bool wide = false;
    while (i < size) {
        // Thirty-two ASCII bytes at a time, then eight.
        while (i + 32 <= size) {
            uint64_t words[4];
            std::memcpy(words, data + i, sizeof words);
            if ((words[0] | words[1] | words[2] | words[3]) & 0x8080808080808080ull) break;
            i += 32;
        }
        while (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, data + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= size) break;
        const uint8_t b = data[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        wide = true;
        size_t n = 0;
        uint32_t cp = 0, min = 0;
        if ((b & 0xE0) == 0xC0) n = 1, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) n = 2, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) n = 3, cp = b & 0x07, min = 0x10000;
        bool ok = n != 0 && i + n < size;
        for (size_t k = 1; ok && k <= n; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (data[i + k] & 0x3F);
        }
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", b);
            throw CadException(ErrorKind::FormatError, std::string("Unable to translate bytes [") + hex + "] at index " +
                                                           std::to_string(base + i) + " from UTF-8 to Unicode.");
        }
        i += n + 1;
    }
    return wide;
}

// One group: its code and where its value lies in the file's bytes (ASCII: the value line;
// binary: the value after the code, without the NUL of a text).
struct FileTag {
    int32_t code;
    uint32_t offset;
    uint32_t length;
};

// A record: where its first group starts, that group's number, its kind (the text of its 0)
// and the handle it is known by (none when empty).
struct Record {
    uint32_t start, firstTag;
    uint32_t kindOffset, kindLength;
    uint32_t handleOffset, handleLength;
};

// Groups taken off SEQEND records (by number) and those appended to owners' records.
struct Moves {
    std::vector<uint8_t> removed;
    std::unordered_map<size_t, std::vector<FileTag>> appended;

    bool IsRemoved(uint32_t t) const { return !removed.empty() && removed[t]; }
};

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

int32_t ParseCode(std::string_view line)
{
    size_t a = 0, z = line.size();
    while (a < z && IsBlank((uint8_t)line[a])) ++a;
    while (z > a && IsBlank((uint8_t)line[z - 1])) --z;
    std::string_view s = line.substr(a, z - a);
    bool plus = false;
    if (!s.empty() && s[0] == '+') s.remove_prefix(1), plus = true;
    int32_t value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || (plus && s[0] == '-'))
        throw CadException(ErrorKind::FormatError,
                           "The input string '" + std::string(line) + "' was not in a correct format.");
    return value;
}

// Size's answer, -2 for an unsupported code.
int RawSize(int32_t code)
{
    if (IsString(code)) return -1;
    if ((code >= 310 && code <= 319) || code == 1004) return 0;
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 160 && code <= 169) ||
        (code >= 210 && code <= 239) || (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
        return 8;
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
        return 4;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070))
        return 2;
    if (code >= 290 && code <= 299) return 1;
    return -2;
}

// Codes 0 to 1071 with their binary value sizes.
const std::array<int8_t, 1072> kSizes = [] {
    std::array<int8_t, 1072> t{};
    for (int c = 0; c < 1072; ++c) t[c] = (int8_t)RawSize(c);
    return t;
}();

bool IsText(int32_t code) { return code >= 0 && code < 1072 ? kSizes[code] == -1 : IsString(code); }

int SizeOf(int32_t code)
{
    if (code >= 0 && code < 1072) {
        if (kSizes[code] == -2) throw unsupportedGroup(code);
        return kSizes[code];
    }
    const int size = RawSize(code);
    if (size == -2) throw unsupportedGroup(code);
    return size;
}

bool IsReal(int32_t code) { return code >= 0 && code < 1072 && kSizes[code] == 8; }

// Whether the value of a real group is no finite number: binary, the 8 bytes of an IEEE double
// with every exponent bit set; ASCII, a text whose first character after the sign is no digit
// or point ("NaN", "Infinity", "-Infinity" as the writer puts them).
bool NotFinite(const uint8_t *value, size_t length, bool binary)
{
    if (binary) {
        if (length != 8) return false;
        uint64_t bits;
        std::memcpy(&bits, value, 8);
        if constexpr (std::endian::native != std::endian::little) bits = __builtin_bswap64(bits);
        return ((bits >> 52) & 0x7FF) == 0x7FF;
    }
    size_t i = length > 0 && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    while (i < length && value[i] == ' ') ++i;
    return i < length && value[i] >= 'A';
}

CadException notFinite(int32_t code)
{
    return invalidData("The written DXF holds a number that is not finite (group " + std::to_string(code) +
                       "); destination preserved.");
}

// Codes an ordinary group cannot have: a record's start (0), the code page's (3, 9), the handle
// of a record (5 or 105), a SEQEND's owner (330).
constexpr uint8_t kAlways = 1, kHandle5 = 2, kHandle105 = 4, kOwner = 8, kRecord = 16;
const std::array<uint8_t, 1072> kSpecial = [] {
    std::array<uint8_t, 1072> t{};
    t[0] = kRecord;
    t[3] = t[9] = kAlways;
    t[5] = kHandle5;
    t[105] = kHandle105;
    t[330] = kOwner;
    return t;
}();

// The first byte at or after `i` that is CR or LF, or `end`.
size_t LineEnd(const uint8_t *b, size_t i, size_t end)
{
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
        if (hit) return i + (size_t)__builtin_ctz((unsigned)hit);
    }
#endif
    while (i < end && b[i] != '\n' && b[i] != '\r') ++i;
    return i;
}

// The first NUL at or after `i`, or `end`; `wide` tells whether a byte before it is past ASCII.
size_t TextEnd(const uint8_t *b, size_t i, size_t end, bool &wide)
{
    wide = false;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= end; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        const unsigned nul = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero));
        const unsigned high = (unsigned)_mm_movemask_epi8(v);
        if (nul) {
            const unsigned at = (unsigned)__builtin_ctz(nul);
            if (high & ((1u << at) - 1)) wide = true;
            return i + at;
        }
        if (high) wide = true;
    }
#endif
    uint8_t any = 0;
    while (i < end && b[i] != 0) any |= b[i++];
    if (any & 0x80) wide = true;
    return i;
}

// The lines of an ASCII file: each ends at its first CR or LF; CR LF ends it as one.
struct Lines {
    const uint8_t *b;
    size_t end;

    // The line starting at `from`: its length, and `from` moved past its end.
    size_t Next(size_t &from) const
    {
        const size_t start = from;
        const size_t i = LineEnd(b, from, end);
        from = i;
        if (from < end) from += (b[from] == '\r' && from + 1 < end && b[from + 1] == '\n') ? 2 : 1;
        return i - start;
    }
};

// A code line of spaces and up to nine digits: its code, and the count of spaces in `blanks`
// when the digits are in normal form (no leading zero), else npos. False for any other line.
bool PlainCode(std::string_view line, int32_t &code, size_t &blanks)
{
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t digits = line.size() - i;
    if (digits == 0 || digits > 9) return false;
    int32_t value = 0;
    for (size_t k = i; k < line.size(); ++k) {
        const unsigned d = (unsigned)(line[k] - '0');
        if (d > 9) return false;
        value = value * 10 + (int32_t)d;
    }
    code = value;
    blanks = digits > 1 && line[i] == '0' ? std::string_view::npos : i;
    return true;
}

// One pass over the file: its groups checked, its records listed and its normalised form made
// (only from the first group that changes; before that it is the file's own bytes).
class Scan {
public:
    Scan(std::string_view bytes, bool binary, bool legacy, const Moves *moves, const Limits &limits)
        : b_(reinterpret_cast<const uint8_t *>(bytes.data())), end_(bytes.size()), binary_(binary), legacy_(legacy),
          moves_(moves), maxGroups_(limits.MaxGroups), maxLines_(limits.MaxLines)
    {
    }
    // The part [from, to) of a file's bytes, scanned as a file of its own that starts at a
    // record (a binary part after the first without the sentinel); offsets stay those of the
    // whole file, and the normalised form is that of the part.
    Scan(std::string_view bytes, size_t from, size_t to, bool binary, bool legacy, const Limits &limits)
        : b_(reinterpret_cast<const uint8_t *>(bytes.data())), end_(to), binary_(binary), legacy_(legacy),
          moves_(nullptr), maxGroups_(limits.MaxGroups), maxLines_(limits.MaxLines), begin_(from), flushed_(from)
    {
    }

    void Run() { binary_ ? RunBinary() : RunAscii(); }

    // Left unset when the list grows: the parts of a scan in parts fill their own places.
    std::vector<Record, io::UninitializedAllocator<Record>> records;
    // LAYOUT and BLOCK_RECORD records, and SEQEND records with their owner (the first 330).
    std::vector<uint32_t> linked;
    std::vector<std::pair<uint32_t, FileTag>> seqends;
    uint32_t tagCount = 0;
    // The lines of an ASCII file, the groups of a binary one.
    uint64_t lineCount = 0;
    // Whether the normalised form differs from the file, and then that form: in `out`, or, for
    // a file scanned in parts, the parts' own forms and the file's bytes as `pieces` in order.
    bool changed = false;
    std::string out;
    std::vector<std::string> partOuts;
    std::vector<std::string_view> pieces;

    std::string_view Text(uint32_t offset, uint32_t length) const
    {
        return std::string_view(reinterpret_cast<const char *>(b_) + offset, length);
    }
    std::string_view Kind(size_t r) const { return Text(records[r].kindOffset, records[r].kindLength); }
    std::string_view Handle(size_t r) const { return Text(records[r].handleOffset, records[r].handleLength); }

    // The groups of a record of the checked file, each with its number.
    std::vector<std::pair<uint32_t, FileTag>> Tags(size_t r) const
    {
        std::vector<std::pair<uint32_t, FileTag>> tags;
        const size_t stop = r + 1 < records.size() ? records[r + 1].start : end_;
        uint32_t n = records[r].firstTag;
        const Lines lines{b_, end_};
        for (size_t at = records[r].start; at < stop; ++n) {
            FileTag tag{};
            if (binary_) {
                tag.code = b_[at] | (b_[at + 1] << 8);
                at += 2;
                tag.offset = (uint32_t)at;
                const int size = SizeOf(tag.code);
                if (size < 0) {
                    tag.length = (uint32_t)(static_cast<const uint8_t *>(std::memchr(b_ + at, 0, end_ - at)) - (b_ + at));
                    at += tag.length + 1;
                } else {
                    tag.length = (uint32_t)(size == 0 ? 1 + (size_t)b_[at] : (size_t)size);
                    at += tag.length;
                }
            } else {
                const size_t codeAt = at;
                const size_t codeLength = lines.Next(at);
                tag.code = ParseCode(Text((uint32_t)codeAt, (uint32_t)codeLength));
                tag.offset = (uint32_t)at;
                tag.length = (uint32_t)lines.Next(at);
            }
            tags.emplace_back(n, tag);
        }
        return tags;
    }

private:
    void RunBinary()
    {
        size_t at = begin_;
        if (begin_ == 0) {
            if (end_ < kSentinelSize || std::memcmp(b_, kSentinel, kSentinelSize) != 0)
                throw invalidData("Invalid binary DXF signature.");
            at = kSentinelSize;
        }
        uint64_t count = 0;
        while (at < end_) {
            if (!records.empty()) {
                at = OrdinaryBinary(at, count);
                if (at >= end_) break;
            }
            if (++count > maxGroups_ || end_ - at < 2) throw invalidData("Invalid or excessive binary DXF groups.");
            const size_t source = at;
            const int32_t code = b_[at] | (b_[at + 1] << 8);
            at += 2;
            const int size = SizeOf(code);
            FileTag tag{code, (uint32_t)at, 0};
            bool wide = false;
            if (size < 0) {
                const size_t i = TextEnd(b_, at, end_, wide);
                if (i == end_) throw invalidData("Unterminated binary DXF string.");
                tag.length = (uint32_t)(i - at);
                if (wide) RequireUtf8(b_ + at, tag.length, at);
                at = i + 1;
            } else {
                size_t n = (size_t)size;
                if (size == 0) {
                    if (at >= end_) throw invalidData("Truncated binary data.");
                    n = 1 + (size_t)b_[at];
                }
                if (n > end_ - at) throw invalidData("Truncated binary DXF value.");
                tag.length = (uint32_t)n;
                at += n;
            }
            if (code != 0 && records.empty()) throw invalidData("Missing binary DXF section.");
            if (size == 8 && NotFinite(b_ + tag.offset, 8, true)) throw notFinite(code);
            if (Ordinary(code, wide)) {
                ++tagCount;
                if (size < 0) afterCodePage_ = false;
                continue;
            }
            Group(tag, source, at, 0, wide);
        }
        lineCount = count;
        Finish();
    }

    void RunAscii()
    {
        size_t first = begin_;
        if (end_ - begin_ >= 3 && b_[begin_] == 0xEF && b_[begin_ + 1] == 0xBB && b_[begin_ + 2] == 0xBF) first += 3;
        wideFile_ = RequireUtf8(b_ + first, end_ - first, first);
        // The BOM is left out of the normalised form.
        if (first != begin_) changed = true, flushed_ = first;
        // Lines are counted to the end before a failed pair is told of: the count decides first.
        const Lines lines{b_, end_};
        uint64_t count = 0;
        std::exception_ptr failure;
        for (size_t at = first; at < end_;) {
            if (!failure && !records.empty()) {
                at = OrdinaryAscii(at, count);
                if (at >= end_) break;
            }
            const size_t source = at;
            // The usual code line first: spaces, then up to nine digits without a leading zero, LF.
            size_t i = at;
            while (i < end_ && b_[i] == ' ') ++i;
            const size_t digitsAt = i;
            int32_t plain = 0;
            while (i < end_ && i - digitsAt < 9 && (unsigned)(b_[i] - '0') <= 9) plain = plain * 10 + (b_[i++] - '0');
            if (!failure && i < end_ && b_[i] == '\n' && i > digitsAt && (i - digitsAt == 1 || b_[digitsAt] != '0')) {
                at = i + 1;
                if (++count > maxLines_) throw invalidData("Invalid ASCII DXF output.");
                if (at >= end_) break;
                const size_t valueAt = at;
                const size_t valueLength = lines.Next(at);
                if (++count > maxLines_) throw invalidData("Invalid ASCII DXF output.");
                if (plain != 0 && records.empty()) {
                    failure = std::make_exception_ptr(invalidData("Missing DXF section."));
                    continue;
                }
                const size_t stop = valueAt + valueLength;
                const size_t blanks = stop < end_ && b_[stop] == '\n' ? digitsAt - source : kOther;
                const bool text = IsText(plain);
                const bool wide = wideFile_ && text && HasWide(b_ + valueAt, valueLength);
                if (IsReal(plain) && NotFinite(b_ + valueAt, valueLength, false)) {
                    failure = std::make_exception_ptr(notFinite(plain));
                    continue;
                }
                if (blanks != kOther && Ordinary(plain, wide)) {
                    ++tagCount;
                    if (text) afterCodePage_ = false;
                    if (blanks != 0) {
                        Flush(source);
                        flushed_ = source + blanks;
                    }
                    continue;
                }
                Group(FileTag{plain, (uint32_t)valueAt, (uint32_t)valueLength}, source, at, blanks, wide);
                continue;
            }
            const size_t codeLength = lines.Next(at);
            if (++count > maxLines_) throw invalidData("Invalid ASCII DXF output.");
            if (at >= end_) break; // a code without its value: the count is odd
            const size_t valueAt = at;
            const size_t valueLength = lines.Next(at);
            if (++count > maxLines_) throw invalidData("Invalid ASCII DXF output.");
            if (failure) continue;
            const std::string_view line = Text((uint32_t)source, (uint32_t)codeLength);
            int32_t code = 0;
            size_t blanks = kOther;
            try {
                if (!PlainCode(line, code, blanks)) {
                    code = ParseCode(line);
                    // Normal when the code is its digits after any blanks.
                    size_t k = 0;
                    while (k < line.size() && IsBlank((uint8_t)line[k])) ++k;
                    char digits[16];
                    const auto [p, ec] = std::to_chars(digits, digits + sizeof digits, code);
                    (void)ec;
                    blanks = line.substr(k) == std::string_view(digits, (size_t)(p - digits)) ? k : kOther;
                }
                if (code != 0 && records.empty()) throw invalidData("Missing DXF section.");
            } catch (...) {
                failure = std::current_exception();
                continue;
            }
            // Normal only when both lines end in LF.
            if (!(source + codeLength < end_ && b_[source + codeLength] == '\n' && valueAt + valueLength < end_ &&
                  b_[valueAt + valueLength] == '\n'))
                blanks = kOther;
            const bool wide = wideFile_ && IsText(code) && HasWide(b_ + valueAt, valueLength);
            if (IsReal(code) && NotFinite(b_ + valueAt, valueLength, false)) {
                failure = std::make_exception_ptr(notFinite(code));
                continue;
            }
            Group(FileTag{code, (uint32_t)valueAt, (uint32_t)valueLength}, source, at, blanks, wide);
        }
        lineCount = count;
        if (count % 2 != 0) throw invalidData("Invalid ASCII DXF output.");
        if (failure) std::rethrow_exception(failure);
        Finish();
    }

    // The groups from `at` on while they are ordinary, in normal form and known well-formed
    // without the general checks (a record begun, the counts within their limits, ASCII text
    // when wide text would be escaped): where the first other group starts.
    size_t OrdinaryBinary(size_t at, uint64_t &count)
    {
        if (moves_) return at;
        const uint8_t *const b = b_;
        const size_t end = end_;
        uint8_t special = special_;
        uint32_t tags = tagCount;
        bool afterCodePage = afterCodePage_;
        uint64_t groups = count;
        while (end - at >= 2 && groups < maxGroups_) {
            uint16_t word;
            std::memcpy(&word, b + at, sizeof word);
            const unsigned code = std::endian::native == std::endian::little ? word : b[at] | (b[at + 1] << 8);
            if (code >= 1072) break;
            // A record's start and its handle are kept here; the other marked codes go on.
            const uint8_t mark = kSpecial[code] & special;
            if (mark & (kAlways | kOwner)) break;
            const int size = kSizes[code];
            size_t next;
            if (size > 0) {
                if ((size_t)size > end - at - 2) break;
                if (size == 8 && NotFinite(b + at + 2, 8, true)) break;
                next = at + 2 + (size_t)size;
            } else if (size == -1) {
                bool wide;
                const size_t i = TextEnd(b, at + 2, end, wide);
                if (i == end || wide) break;
                afterCodePage = false;
                next = i + 1;
            } else {
                break;
            }
            if (mark) {
                const FileTag tag{(int32_t)code, (uint32_t)(at + 2), (uint32_t)(next - at - 3)};
                if (mark & kRecord) BeginRecord(tag, at, tags), special = special_;
                else HandleOf(tag);
            }
            ++groups;
            ++tags;
            at = next;
        }
        count = groups;
        tagCount = tags;
        afterCodePage_ = afterCodePage;
        return at;
    }

    size_t OrdinaryAscii(size_t at, uint64_t &count)
    {
        if (moves_) return at;
        const uint8_t *const b = b_;
        const size_t end = end_;
        uint8_t special = special_;
        const bool checkWide = wideFile_ && legacy_;
        uint32_t tags = tagCount;
        bool afterCodePage = afterCodePage_;
        uint64_t lines = count;
        // Away from the end a code line of up to nine digits and its LF are read unchecked.
        while (end - at > 16 && lines + 2 <= maxLines_) {
            unsigned d = (unsigned)(b[at] - '0');
            if (d > 9) break;
            unsigned code = d;
            size_t i = at + 1;
            while ((d = (unsigned)(b[i] - '0')) <= 9 && i - at < 9) code = code * 10 + d, ++i;
            if (b[i] != '\n' || (i - at > 1 && b[at] == '0') || code >= 1072) break;
            // A record's start and its handle are kept here; the other marked codes go on.
            const uint8_t mark = kSpecial[code] & special;
            if (mark & (kAlways | kOwner)) break;
            const size_t valueAt = i + 1;
            const size_t stop = LineEnd(b, valueAt, end);
            if (stop == end || b[stop] != '\n') break;
            const bool text = kSizes[code] == -1;
            if (text && checkWide && HasWide(b + valueAt, stop - valueAt)) break;
            if (kSizes[code] == 8 && stop > valueAt && b[valueAt] > '9') break;
            if (kSizes[code] == 8 && stop > valueAt + 1 && b[valueAt] == '-' && b[valueAt + 1] > '9') break;
            if (text) afterCodePage = false;
            if (mark) {
                const FileTag tag{(int32_t)code, (uint32_t)valueAt, (uint32_t)(stop - valueAt)};
                if (mark & kRecord) BeginRecord(tag, at, tags), special = special_;
                else HandleOf(tag);
            }
            lines += 2;
            ++tags;
            at = stop + 1;
        }
        count = lines;
        tagCount = tags;
        afterCodePage_ = afterCodePage;
        return at;
    }

    static bool HasWide(const uint8_t *p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            if (p[i] & 0x80) return true;
        return false;
    }

    static constexpr size_t kOther = ~(size_t)0;

    // A group that changes no record's entry nor the code-page state, and is written as it
    // stands when its lines are in normal form.
    bool Ordinary(int32_t code, bool wide) const
    {
        return !moves_ && code != 0 && code != handleCode_ && code != 3 && code != 9 && !(seqend_ && code == 330) &&
               !(legacy_ && wide);
    }

    // One group read from [source, stop). `blanks`: for ASCII, the blanks before a code that
    // is otherwise in normal form, or kOther; `wide`: a text with bytes past ASCII.
    void Group(const FileTag &tag, size_t source, size_t stop, size_t blanks, bool wide)
    {
        const uint32_t n = tagCount++;
        if (tag.code == 0) BeginRecord(tag, source, n);
        else if (tag.code == handleCode_) HandleOf(tag);
        if (seqend_ && tag.code == 330 && !owner_) {
            owner_ = true;
            seqends.emplace_back((uint32_t)(records.size() - 1), tag);
        }
        if (moves_ && moves_->IsRemoved(n)) {
            Flush(source);
            flushed_ = stop;
            return;
        }
        Put(tag, source, stop, blanks, wide);
    }

    // A record begins with its group 0, the record's group number n.
    void BeginRecord(const FileTag &tag, size_t source, uint32_t n)
    {
        EndRecord(source);
        const size_t r = records.size();
        records.push_back(Record{(uint32_t)source, n, tag.offset, tag.length, 0, 0});
        const std::string_view kind = Text(tag.offset, tag.length);
        handleCode_ = kind == "DIMSTYLE" ? 105 : 5;
        seqend_ = kind == "SEQEND";
        special_ = uint8_t(kAlways | kRecord | (handleCode_ == 5 ? kHandle5 : kHandle105) | (seqend_ ? kOwner : 0));
        owner_ = false;
        if (kind == "LAYOUT" || kind == "BLOCK_RECORD") linked.push_back((uint32_t)r);
    }

    // A group of the record's handle code: the first names the record.
    void HandleOf(const FileTag &tag)
    {
        if (!handle_) {
            records.back().handleOffset = tag.offset;
            records.back().handleLength = tag.length;
        }
        handle_ = true;
    }

    void EndRecord(size_t at)
    {
        handle_ = false;
        if (!moves_ || records.empty()) return;
        const auto found = moves_->appended.find(records.size() - 1);
        if (found == moves_->appended.end()) return;
        Flush(at);
        for (const FileTag &t : found->second)
            Put(t, kOther, kOther, kOther, IsText(t.code) && HasWide(b_ + t.offset, t.length));
    }

    void Finish()
    {
        EndRecord(end_);
        if (changed) Flush(end_);
    }

    // The file's bytes from the last change up to `at` go out as they are.
    void Flush(size_t at)
    {
        if (!changed) {
            changed = true;
            out.reserve(end_ - begin_ + (end_ - begin_) / 8 + 64);
        }
        out.append(reinterpret_cast<const char *>(b_) + flushed_, at - flushed_);
        flushed_ = at;
    }

    // A group in normal form; one from [source, stop) that is already so stays in the run of
    // unchanged bytes (`source` kOther: a group from elsewhere in the file).
    void Put(const FileTag &tag, size_t source, size_t stop, size_t blanks, bool wide)
    {
        std::string_view text = Text(tag.offset, tag.length);
        bool same = source != kOther && (binary_ || blanks != kOther);
        bool escape = false;
        const bool isText = IsText(tag.code);
        if (isText) {
            if (afterCodePage_ && tag.code == 3) {
                const std::string_view named = legacy_ ? "ANSI_1252" : "UTF-8";
                if (named != text) same = false, wide = false;
                text = named;
            }
            escape = legacy_ && wide;
            if (escape) same = false;
            afterCodePage_ = tag.code == 9 && text == "$DWGCODEPAGE";
        }
        if (same) {
            if (blanks != 0 && blanks != kOther) {
                Flush(source);
                flushed_ = source + blanks;
            }
            return;
        }
        if (source != kOther) Flush(source);
        if (binary_) {
            out.push_back((char)(tag.code & 0xFF));
            out.push_back((char)((tag.code >> 8) & 0xFF));
        } else {
            char digits[16];
            const auto [p, ec] = std::to_chars(digits, digits + sizeof digits, tag.code);
            (void)ec;
            out.append(digits, p);
            out.push_back('\n');
        }
        if (escape) out.append(Legacy(text));
        else out.append(text);
        if (isText) out.push_back(binary_ ? '\0' : '\n');
        else if (!binary_) out.push_back('\n');
        if (source != kOther) flushed_ = stop;
    }

    const uint8_t *b_;
    size_t end_;
    bool binary_, legacy_;
    const Moves *moves_;
    uint64_t maxGroups_, maxLines_;
    size_t begin_ = 0;
    bool wideFile_ = false;
    size_t flushed_ = 0;
    bool afterCodePage_ = false;
    int32_t handleCode_ = 5;
    bool handle_ = false, seqend_ = false, owner_ = false;
    // The marks of kSpecial that keep a code of the current record from being ordinary.
    uint8_t special_ = kAlways | kRecord | kHandle5;
};

struct AsciiUpperHash {
    size_t operator()(std::string_view s) const noexcept
    {
        size_t h = 1469598103934665603ull;
        for (unsigned char c : s) h = (h ^ (size_t)(c >= 'a' && c <= 'z' ? c - 32 : c)) * 1099511628211ull;
        return h;
    }
};
struct AsciiEqualNoCase {
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            unsigned char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z') x -= 32;
            if (y >= 'a' && y <= 'z') y -= 32;
            if (x != y) return false;
        }
        return true;
    }
};

// Records by handle, the case of hexadecimal digits ignored. A handle in the writer's form
// (hexadecimal without leading zeros) is kept by its value; any other text by itself: the two
// never name the same key. Values up to `most` that are few times the count (a renumbered
// drawing's) index a table directly; others are hashed.
class HandleIndex {
public:
    static constexpr uint32_t kNone = ~(uint32_t)0;

    HandleIndex(size_t count, uint64_t most)
    {
        if (most / 4 <= count + 4096) {
            direct_.assign((size_t)most + 1, kNone);
            return;
        }
        size_t capacity = 16;
        bits_ = 4;
        while (capacity < 2 * count) capacity *= 2, ++bits_;
        keys_.resize(capacity);
        values_.assign(capacity, kNone);
        mask_ = capacity - 1;
    }

    // False when the handle is there already.
    bool Insert(std::string_view handle, uint32_t record)
    {
        uint64_t value;
        if (!Value(handle, value)) return others_.emplace(handle, record).second;
        return InsertValue(value, record);
    }

    // Insert of a handle in the writer's form, by its value.
    bool InsertValue(uint64_t value, uint32_t record)
    {
        if (!direct_.empty()) {
            if (value >= direct_.size()) direct_.resize((size_t)value + 1, kNone);
            if (direct_[value] != kNone) return false;
            direct_[value] = record;
            return true;
        }
        size_t i = Slot(value);
        while (values_[i] != kNone) {
            if (keys_[i] == value) return false;
            i = (i + 1) & mask_;
        }
        keys_[i] = value;
        values_[i] = record;
        return true;
    }

    uint32_t Find(uint64_t value) const
    {
        if (!direct_.empty()) return value < direct_.size() ? direct_[value] : kNone;
        for (size_t i = Slot(value); values_[i] != kNone; i = (i + 1) & mask_)
            if (keys_[i] == value) return values_[i];
        return kNone;
    }

    uint32_t Find(std::string_view handle) const
    {
        uint64_t value;
        if (Value(handle, value)) return Find(value);
        const auto found = others_.find(handle);
        return found == others_.end() ? kNone : found->second;
    }

    // The value of a handle in the writer's form (hexadecimal without leading zeros); false
    // for any other text.
    static bool Value(std::string_view s, uint64_t &value)
    {
        if (s.empty() || s.size() > 16 || (s.size() > 1 && s[0] == '0')) return false;
        value = 0;
        for (const char c : s) {
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else return false;
            value = (value << 4) | (uint64_t)d;
        }
        return true;
    }

private:
    // Handles below the capacity (a renumbered drawing's, numbered from 1) take their own slot,
    // so the file's order and the document's order walk the table in order without a collision;
    // the bits above the capacity's scramble the slot of larger ones.
    size_t Slot(uint64_t value) const
    {
        return (size_t)(value ^ ((value >> bits_) * 0x9E3779B97F4A7C15ull)) & mask_;
    }

    std::vector<uint32_t> direct_;
    std::vector<uint64_t> keys_;
    std::vector<uint32_t> values_;
    size_t mask_ = 0;
    unsigned bits_ = 0;
    std::unordered_map<std::string_view, uint32_t, AsciiUpperHash, AsciiEqualNoCase> others_;
};

// An application name as compared: escapes decoded, case folded.
std::string NameKeyOf(std::string_view text) { return io::NameKey(io::Utf16ToUtf8(DecodeName(text))); }

std::string HexHandle(uint64_t handle)
{
    char buf[17];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, handle, 16);
    (void)ec;
    std::string s(buf, p);
    for (char &c : s)
        if (c >= 'a' && c <= 'f') c -= 32;
    return s;
}

// Extended data of a composite entity that the writer put on its SEQEND goes back to the owner.
struct Repair {
    const Scan &file;
    Moves moves;
    // SEQEND records by their owner's handle in upper case, in file order.
    std::unordered_map<std::string, std::vector<size_t>> seqends;
    bool listed = false;

    void MoveSeqendData(size_t owner, const std::string &h, const std::unordered_set<std::string> &apps,
                        std::unordered_set<std::string> &present)
    {
        if (!listed) {
            for (const auto &[record, tag] : file.seqends) {
                std::string key(file.Text(tag.offset, tag.length));
                for (char &c : key)
                    if (c >= 'a' && c <= 'z') c -= 32;
                seqends[key].push_back(record);
            }
            listed = true;
        }
        const auto list = seqends.find(h);
        if (list == seqends.end()) return;
        for (const size_t s : list->second) {
            const auto tags = file.Tags(s);
            std::vector<size_t> starts;
            for (size_t k = 0; k < tags.size(); ++k)
                if (tags[k].second.code == 1001 && !moves.IsRemoved(tags[k].first)) starts.push_back(k);
            if (starts.empty()) continue;
            std::unordered_map<std::string, int> seen;
            for (const size_t k : starts) {
                const FileTag &t = tags[k].second;
                const std::string key = NameKeyOf(file.Text(t.offset, t.length));
                if (++seen[key] == 2 && apps.count(key))
                    throw invalidData("Ambiguous SEQEND/parent XDATA; destination preserved.");
            }
            for (size_t k = 0; k < starts.size(); ++k) {
                const size_t i = starts[k];
                const size_t j = k + 1 < starts.size() ? starts[k + 1] : tags.size();
                const FileTag &t = tags[i].second;
                const std::string key = NameKeyOf(file.Text(t.offset, t.length));
                if (!apps.count(key) || present.count(key)) continue;
                if (moves.removed.empty()) moves.removed.assign(file.tagCount, 0);
                auto &target = moves.appended[owner];
                for (size_t m = i; m < j; ++m) {
                    if (moves.IsRemoved(tags[m].first)) continue;
                    target.push_back(tags[m].second);
                    moves.removed[tags[m].first] = 1;
                }
                present.insert(key);
            }
        }
    }
};

} // namespace

std::string Tag::ToString() const
{
    return "Tag { Code = " + std::to_string(Code) + ", Bytes = uint8_t[], Text = " + Text.value_or("") + " }";
}

bool IsString(int32_t code)
{
    return code <= 9 || (code >= 100 && code <= 102) || code == 105 || (code >= 300 && code <= 309) ||
           (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || (code >= 410 && code <= 419) ||
           (code >= 430 && code <= 439) || (code >= 470 && code <= 481) || code == 999 ||
           (code >= 1000 && code <= 1003) || code == 1005;
}

int Size(int32_t code)
{
    const int size = RawSize(code);
    if (size == -2) throw unsupportedGroup(code);
    return size;
}

std::string Legacy(std::string_view text) { return io::EscapeWideText(text); }

std::u16string DecodeName(std::string_view text)
{
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::u16string out;
    size_t last = 0, i = 0;
    while (i + 7 <= text.size()) {
        if (text[i] == '\\' && text[i + 1] == 'U' && text[i + 2] == '+' && hex(text[i + 3]) >= 0 &&
            hex(text[i + 4]) >= 0 && hex(text[i + 5]) >= 0 && hex(text[i + 6]) >= 0) {
            out += io::Utf8ToUtf16(text.substr(last, i - last));
            out.push_back((char16_t)((hex(text[i + 3]) << 12) | (hex(text[i + 4]) << 8) | (hex(text[i + 5]) << 4) |
                                     hex(text[i + 6])));
            i += 7;
            last = i;
        } else {
            ++i;
        }
    }
    out += io::Utf8ToUtf16(text.substr(last));
    return out;
}

namespace {

// What other readers need to open the file: every layout names an existing block record (its
// 330 after the AcDbLayout marker), and every block record names an existing layout or none.
void CheckLayouts(const Scan &file, const HandleIndex &index)
{
    const auto kindOf = [&](std::string_view handle) -> std::string_view {
        const uint32_t found = index.Find(handle);
        return found == HandleIndex::kNone ? std::string_view() : file.Kind(found);
    };
    for (const uint32_t r : file.linked) {
        const auto tags = file.Tags(r);
        const auto text = [&](const FileTag &t) { return file.Text(t.offset, t.length); };
        // The text of the record's first group with the code, or empty.
        const auto value = [&](int32_t code) {
            for (const auto &[n, t] : tags)
                if (t.code == code) return text(t);
            return std::string_view();
        };
        if (file.Kind(r) == "LAYOUT") {
            bool inLayout = false;
            std::string_view name, block;
            for (const auto &[n, tag] : tags) {
                if (tag.code == 100) inLayout = text(tag) == "AcDbLayout";
                else if (inLayout && tag.code == 1 && name.empty()) name = text(tag);
                else if (inLayout && tag.code == 330 && block.empty()) block = text(tag);
            }
            if (block.empty() || kindOf(block) != "BLOCK_RECORD")
                throw invalidData("Layout " + std::string(name) + " names no block record; destination preserved.");
        } else {
            const std::string_view layout = value(340);
            if (!layout.empty() && layout != "0" && kindOf(layout) != "LAYOUT")
                throw invalidData("Block record " + std::string(value(2)) + " names no layout; destination preserved.");
        }
    }
}

} // namespace

namespace {

// Files from this size on are scanned in parts on several threads.
constexpr size_t kPartsFromBytes = size_t(8) << 20;
// At most this many parts, one a core.
constexpr size_t kParts = 16;

// Whether an ASCII part may start at `at`: a line "0" (after blanks, as a padded code) after
// a LF whose next line begins with a capital letter. In a file of code and value lines that
// "0" is a code line, as a value line is followed by a code.
bool AsciiRecordAt(const char *b, size_t at, size_t size)
{
    if (at == 0 || b[at - 1] != '\n') return false;
    size_t i = at;
    while (i < size && i - at < 8 && b[i] == ' ') ++i;
    return i + 3 <= size && b[i] == '0' && b[i + 1] == '\n' && b[i + 2] >= 'A' && b[i + 2] <= 'Z';
}

// Whether a binary part may start at `at`: a group 0 whose name is capital letters, digits and
// underscores, followed by a few groups of known codes that fit. A false start is found out by
// the join.
bool BinaryRecordAt(const uint8_t *b, size_t at, size_t size)
{
    if (at + 4 > size || b[at] != 0 || b[at + 1] != 0 || b[at + 2] < 'A' || b[at + 2] > 'Z') return false;
    size_t i = at + 3;
    while (i < size && i - at < 64 && ((b[i] >= 'A' && b[i] <= 'Z') || (b[i] >= '0' && b[i] <= '9') || b[i] == '_')) ++i;
    if (i >= size || b[i] != 0) return false;
    ++i;
    for (int groups = 0; groups < 4 && i < size; ++groups) {
        if (size - i < 2) return false;
        const int32_t code = b[i] | (b[i + 1] << 8);
        i += 2;
        const int length = RawSize(code);
        if (length == -2) return false;
        if (length == -1) {
            const void *nul = std::memchr(b + i, 0, std::min<size_t>(size - i, 4096));
            if (!nul) return false;
            i = size_t(static_cast<const uint8_t *>(nul) - b) + 1;
        } else {
            const size_t n = length == 0 ? (i < size ? 1 + (size_t)b[i] : size) : (size_t)length;
            if (n > size - i) return false;
            i += n;
        }
    }
    return true;
}

// The scan of a file as parts on several threads, each starting at a record, joined into
// `file`; a part that changes gives its normalised form, the others their bytes. The join
// holds only when every part ends where the next one starts and fails nowhere (a part that
// begins inside a group cannot be ended by the one before it); false otherwise, and the file
// is scanned whole.
bool ScanInParts(std::string_view bytes, bool binary, bool legacy, const Limits &limits, Scan &file)
{
    const char *b = bytes.data();
    const auto *u = reinterpret_cast<const uint8_t *>(b);
    const size_t size = bytes.size();
    std::vector<size_t> starts{0};
    const size_t partCount = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kParts);
    for (size_t k = 1; k < partCount; ++k) {
        size_t at = std::max(starts.back() + 1, size / partCount * k);
        size_t start = 0;
        while (at + 4 <= size) {
            const void *hit = binary ? std::memchr(b + at, 0, size - at) : std::memchr(b + at, '\n', size - at);
            if (!hit) break;
            const size_t i = size_t(static_cast<const char *>(hit) - b);
            if (binary ? BinaryRecordAt(u, i, size) : AsciiRecordAt(b, i + 1, size)) {
                start = binary ? i : i + 1;
                break;
            }
            at = i + 1;
        }
        if (start == 0) break;
        starts.push_back(start);
    }
    if (starts.size() < 2) return false;
    starts.push_back(size);

    std::vector<std::unique_ptr<Scan>> parts;
    for (size_t k = 0; k + 1 < starts.size(); ++k)
        parts.push_back(std::make_unique<Scan>(bytes, starts[k], starts[k + 1], binary, legacy, limits));
    std::vector<char> failed(parts.size(), 0);
    const auto run = [&](size_t k) {
        try {
            parts[k]->Run();
        } catch (...) {
            failed[k] = 1;
        }
    };
    std::vector<std::thread> threads;
    struct Join {
        std::vector<std::thread> &threads;
        ~Join()
        {
            for (auto &t : threads) t.join();
        }
    } join{threads};
    size_t k = 1;
    try {
        for (; k < parts.size(); ++k) threads.emplace_back(run, k);
    } catch (const std::system_error &) {
        // The parts without a thread are scanned here.
    }
    for (size_t rest = k; rest < parts.size(); ++rest) run(rest);
    run(0);
    for (auto &t : threads) t.join();
    threads.clear();

    uint64_t counted = 0, tags = 0;
    bool changed = false;
    for (size_t p = 0; p < parts.size(); ++p) {
        if (failed[p]) return false;
        counted += parts[p]->lineCount;
        tags += parts[p]->tagCount;
        changed = changed || parts[p]->changed;
    }
    if (counted > (binary ? limits.MaxGroups : limits.MaxLines) || tags > UINT32_MAX) return false;
    // Each part's records go to their place on a thread of their own; the numbers of their
    // first groups follow those of the parts before.
    std::vector<size_t> firstRecord(parts.size());
    std::vector<uint32_t> firstTag(parts.size());
    size_t records = file.records.size();
    uint32_t tagsBefore = file.tagCount;
    for (size_t p = 0; p < parts.size(); ++p) {
        firstRecord[p] = records;
        firstTag[p] = tagsBefore;
        records += parts[p]->records.size();
        tagsBefore += parts[p]->tagCount;
    }
    file.records.resize(records);
    document::InThreads(parts.size(), kParts, [&](size_t begin, size_t end) {
        for (size_t p = begin; p < end; ++p) {
            Record *to = file.records.data() + firstRecord[p];
            for (Record r : parts[p]->records) {
                r.firstTag += firstTag[p];
                *to++ = r;
            }
        }
    });
    for (size_t p = 0; p < parts.size(); ++p) {
        const Scan &part = *parts[p];
        const uint32_t first = (uint32_t)firstRecord[p];
        for (const uint32_t r : part.linked) file.linked.push_back(first + r);
        for (const auto &[r, tag] : part.seqends) file.seqends.emplace_back(first + r, tag);
    }
    file.tagCount = tagsBefore;
    file.lineCount = counted;
    if (changed) {
        file.changed = true;
        file.out.clear();
        file.partOuts.clear();
        file.partOuts.reserve(parts.size());
        for (auto &part : parts)
            if (part->changed) file.partOuts.push_back(std::move(part->out));
        size_t next = 0;
        for (size_t p = 0; p < parts.size(); ++p)
            file.pieces.push_back(parts[p]->changed ? std::string_view(file.partOuts[next++])
                                                    : std::string_view(b + starts[p], starts[p + 1] - starts[p]));
    }
    return true;
}

// A record's handle: none, in the writer's form (kept by its value) or any other text.
enum class HandleForm : uint8_t { None, Value, Other };

// Files from this size on are scanned while another thread lists the document's entities.
constexpr size_t kListApartBytes = size_t(4) << 20;

// The entities of every block record in order, with their handles, and the positions of the
// composite ones that carry extended data. The document holds the entities for as long as the
// check runs.
struct Members {
    std::vector<const entities::Entity *> entities;
    std::vector<uint64_t> handles;
    std::vector<size_t> composites;
    std::exception_ptr failure;
    const std::unordered_set<uint64_t> *leftOut = nullptr;

    void List(const document::CadDocument &document)
    {
        try {
            const auto records = document.BlockRecords();
            if (!records) return;
            for (const auto &record : records->Entries()) {
                const auto inBlock = record->Entities().Slots();
                handles.reserve(handles.size() + record->Entities().Count());
                entities.reserve(entities.size() + record->Entities().Count());
                for (size_t i = 0; i < inBlock.size(); ++i) {
                    // The entities lie apart in memory: one a few places on is fetched meanwhile.
                    if (i + 8 < inBlock.size()) __builtin_prefetch(inBlock[i + 8].get());
                    const auto &entity = inBlock[i];
                    if (!entity || (leftOut && leftOut->count(entity->Handle()))) continue;
                    handles.push_back(entity->Handle());
                    if (!entity->ExtendedData().Empty() && (io::CachedCast<entities::IPolyline>(entity.get()) ||
                                                            io::CachedCast<entities::Insert>(entity.get())))
                        composites.push_back(entities.size());
                    entities.push_back(entity.get());
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

} // namespace

Limits LimitsFor(uint64_t inputBytes)
{
    // Offsets into the file are 32-bit.
    constexpr uint64_t kMostBytes = 0xFFFFFFFFull;
    Limits limits;
    const uint64_t wanted = inputBytes > kMostBytes / 64 ? kMostBytes : inputBytes * 64;
    if (wanted <= limits.MaxBytes) return limits;
    // A raised byte limit bounds the rest: a line takes a byte at least, a binary group three.
    limits.MaxBytes = wanted;
    limits.MaxGroups = std::max(limits.MaxGroups, wanted / 3);
    limits.MaxLines = std::max(limits.MaxLines, wanted);
    return limits;
}

namespace {

// The normalised form of a file in pieces, held here or the file's own bytes.
struct Normalised {
    std::vector<std::string> owned;
    std::vector<std::string_view> pieces;

    void Whole(std::string &&text)
    {
        owned.push_back(std::move(text));
        pieces.assign(1, owned.back());
    }
};

bool NormalizeInto(std::string_view bytes, const document::CadDocument &document, bool binary, Normalised &normalised,
                   const Limits &limits, const std::unordered_set<uint64_t> *leftOut)
{
    if (bytes.size() > limits.MaxBytes) throw tooLarge(limits.MaxBytes);
    const auto header = document.Header();
    const bool legacy = header && header->Version() < document::ACadVersion::AC1021;
    // A large file's entities are listed while it is scanned; the thread is joined however
    // the scan ends.
    Members members;
    members.leftOut = leftOut;
    std::thread lister;
    struct Join {
        std::thread &thread;
        ~Join()
        {
            if (thread.joinable()) thread.join();
        }
    } join{lister};
    if (bytes.size() >= kListApartBytes) {
        try {
            lister = std::thread([&] { members.List(document); });
        } catch (const std::system_error &) {
            // Without a thread the entities are listed after the scan.
        }
    }
    Scan file(bytes, binary, legacy, nullptr, limits);
    if (bytes.size() < kPartsFromBytes || !ScanInParts(bytes, binary, legacy, limits, file)) {
        file = Scan(bytes, binary, legacy, nullptr, limits);
        file.Run();
    }

    // The records' handles are read first, a large file's in parts on several threads; the
    // index takes them in order. The arrays are first written by the parts, and a value is read
    // only where its form is Value.
    const size_t count = file.records.size();
    const auto values = std::make_unique_for_overwrite<uint64_t[]>(count);
    const auto forms = std::make_unique_for_overwrite<HandleForm[]>(count);
    const auto readHandles = [&](size_t begin, size_t end) {
        for (size_t r = begin; r < end; ++r) {
            // The handles lie apart in the file: one a few records on is asked for meanwhile.
            if (r + 16 < end) __builtin_prefetch(file.Handle(r + 16).data());
            const std::string_view h = file.Handle(r);
            forms[r] = h.empty() ? HandleForm::None : HandleIndex::Value(h, values[r]) ? HandleForm::Value : HandleForm::Other;
        }
    };
    document::InParts(count, kParts, readHandles);
    uint64_t most = 0;
    for (size_t r = 0; r < count; ++r)
        if (forms[r] == HandleForm::Value) most = std::max(most, values[r]);
    HandleIndex index(count, most);
    for (size_t r = 0; r < count; ++r) {
        if (forms[r] == HandleForm::None) continue;
        const bool added = forms[r] == HandleForm::Value ? index.InsertValue(values[r], (uint32_t)r)
                                                         : index.Insert(file.Handle(r), (uint32_t)r);
        if (!added)
            throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added. Key: " +
                                                            std::string(file.Handle(r)));
    }

    CheckLayouts(file, index);

    if (lister.joinable()) lister.join();
    else members.List(document);
    if (members.failure) std::rethrow_exception(members.failure);
    Repair repair{file, {}, {}, false};
    size_t next = 0;
    for (size_t i = 0; i < members.handles.size(); ++i) {
        const uint32_t own = index.Find(members.handles[i]);
        // An entity the writer left out (with its notice) is not looked for.
        if (own == HandleIndex::kNone && leftOut && leftOut->count(members.handles[i])) {
            if (next < members.composites.size() && members.composites[next] == i) ++next;
            continue;
        }
        if (own == HandleIndex::kNone)
            throw invalidData("Ostrel cannot preserve entity " + members.entities[i]->ObjectName() + " (" +
                              HexHandle(members.handles[i]) + ") in this DXF version.");
        if (next == members.composites.size() || members.composites[next] != i) continue;
        ++next;
        const entities::Entity *entity = members.entities[i];
        std::unordered_set<std::string> apps, present;
        for (const auto &[app, data] : entity->ExtendedData()) apps.insert(io::NameKey(app->Name()));
        for (const auto &[n, tag] : file.Tags(own))
            if (tag.code == 1001) present.insert(NameKeyOf(file.Text(tag.offset, tag.length)));
        repair.MoveSeqendData(own, HexHandle(entity->Handle()), apps, present);
        for (const auto &app : apps)
            if (!present.count(app))
                throw invalidData("Ostrel did not preserve composite-entity XDATA; destination preserved.");
    }

    if (repair.moves.removed.empty()) {
        if (!file.changed) return false;
        if (file.pieces.empty()) {
            normalised.Whole(std::move(file.out));
        } else {
            // The views lie in the strings' own storage, which the move of the list keeps.
            normalised.owned = std::move(file.partOuts);
            normalised.pieces = std::move(file.pieces);
        }
        return true;
    }
    // Groups moved: the form is made again with them in their places.
    Scan moved(bytes, binary, legacy, &repair.moves, limits);
    moved.Run();
    normalised.Whole(std::move(moved.out));
    return true;
}

} // namespace

bool Normalize(std::string_view bytes, const document::CadDocument &document, bool binary, std::string &normalised,
               const Limits &limits, const std::unordered_set<uint64_t> *leftOut)
{
    Normalised form;
    if (!NormalizeInto(bytes, document, binary, form, limits, leftOut)) return false;
    if (form.pieces.size() == 1 && form.owned.size() == 1) {
        normalised = std::move(form.owned[0]);
        return true;
    }
    size_t length = 0;
    for (const auto piece : form.pieces) length += piece.size();
    normalised.clear();
    normalised.reserve(length);
    for (const auto piece : form.pieces) normalised.append(piece);
    return true;
}

void Normalize(const std::string &path, const document::CadDocument &document, bool binary)
{
    MappedFile file(path, kMaxFileBytes);
    if (file.TooLarge()) throw tooLarge(kMaxFileBytes);
    // The pieces are written as they lie, the file's own bytes among them.
    Normalised form;
    if (NormalizeInto(file.Bytes(), document, binary, form, {}, nullptr)) ReplaceFileContents(path, form.pieces);
}

} // namespace ostrel::exports::BinaryDxfRepair
