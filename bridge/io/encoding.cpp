/*
 * Converts between the program's UTF-8 strings and the bytes of a code page. UTF-8, UTF-16, ASCII
 * and Windows-1252 are coded here, and other code pages go through a pair of iconv converters.
 * GetEncoding returns a shared object or throws NotSupported, while GetListedEncoding answers from
 * a few fixed cases and may return null. Lookups hand out const objects kept in static variables
 * or in a cache, so callers on several threads can hold the same one; the iconv kind therefore
 * locks around each conversion. Characters that cannot be converted are replaced and do not raise
 * an error.
 */
#include "io/encoding.h"

#include "io/cad_exception.h"
#include "io/strings.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace ostrel::io {

namespace {

// Being in this list only decides what IsListedCodePage answers; it does not promise that iconv
// has a converter for the number.
constexpr int32_t kListed[] = {
    0,     37,    437,   708,   720,   737,   775,   850,   852,   855,   857,   860,   861,
    862,   863,   864,   865,   866,   869,   870,   874,   875,   932,   936,   949,   950,
    1026,  1047,  1140,  1141,  1142,  1143,  1144,  1145,  1146,  1147,  1148,  1149,  1200,
    1201,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,  1258,  1361,  10000, 10001,
    10002, 10003, 10004, 10005, 10006, 10007, 10008, 10010, 10017, 10021, 10029, 10079, 10081,
    10082, 12000, 12001, 20000, 20001, 20002, 20003, 20004, 20005, 20105, 20106, 20107, 20108,
    20127, 20261, 20269, 20273, 20277, 20278, 20280, 20284, 20285, 20290, 20297, 20420, 20423,
    20424, 20833, 20838, 20866, 20871, 20880, 20905, 20924, 20932, 20936, 20949, 21025, 21866,
    28591, 28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28600, 28603, 28605, 29001,
    38598, 50220, 50221, 50222, 50225, 50227, 51932, 51936, 51949, 52936, 54936, 57002, 57003,
    57004, 57005, 57006, 57007, 57008, 57009, 57010, 57011, 65000, 65001,
};

// UTF-8, passing valid text through and replacing malformed sequences.
std::string SanitizeUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++pos;
        } else {
            // Utf8Next moves pos past what it read, and this is what lets the loop end; the branch
            // above has to advance pos itself.
            AppendUtf8(out, Utf8Next(s, pos));
        }
    }
    return out;
}

// The flag changes nothing but GetPreamble. GetBytes does not write the mark, so a caller that
// wants it must write the preamble first, and GetString leaves a leading mark in the text.
class Utf8Encoding final : public Encoding {
public:
    explicit Utf8Encoding(bool bom) : bom_(bom) {}
    int32_t CodePage() const override { return 65001; }
    std::string BodyName() const override { return "utf-8"; }
    std::string EncodingName() const override { return "Unicode (UTF-8)"; }
    std::vector<uint8_t> GetPreamble() const override
    {
        if (bom_)
            return {0xEF, 0xBB, 0xBF};
        return {};
    }
    std::vector<uint8_t> GetBytes(std::string_view text) const override
    {
        const std::string s = SanitizeUtf8(text);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    std::string GetString(const uint8_t *data, size_t size) const override
    {
        return SanitizeUtf8(std::string_view(reinterpret_cast<const char *>(data), size));
    }

private:
    bool bom_;
};

class AsciiEncoding final : public Encoding {
public:
    int32_t CodePage() const override { return 20127; }
    std::string BodyName() const override { return "us-ascii"; }
    std::vector<uint8_t> GetBytes(std::string_view text) const override
    {
        std::vector<uint8_t> out;
        out.reserve(text.size());
        size_t pos = 0;
        while (pos < text.size()) {
            const char32_t cp = Utf8Next(text, pos);
            if (cp >= 0x10000)
                out.push_back('?'); // a surrogate pair is two characters
            out.push_back(cp < 0x80 ? static_cast<uint8_t>(cp) : '?');
        }
        return out;
    }
    std::string GetString(const uint8_t *data, size_t size) const override
    {
        std::string out;
        out.reserve(size);
        // Bytes from 0x80 up become a plain "?" here, not U+FFFD as in the UTF-16 and iconv
        // decoders.
        for (size_t i = 0; i < size; ++i)
            out.push_back(data[i] < 0x80 ? static_cast<char>(data[i]) : '?');
        return out;
    }
};

class Utf16Encoding final : public Encoding {
public:
    explicit Utf16Encoding(bool bigEndian) : big_(bigEndian) {}
    int32_t CodePage() const override { return big_ ? 1201 : 1200; }
    std::string BodyName() const override { return big_ ? "utf-16BE" : "utf-16"; }
    std::vector<uint8_t> GetPreamble() const override
    {
        if (big_)
            return {0xFE, 0xFF};
        return {0xFF, 0xFE};
    }
    std::vector<uint8_t> GetBytes(std::string_view text) const override
    {
        const std::u16string u = Utf8ToUtf16(text);
        std::vector<uint8_t> out;
        out.reserve(u.size() * 2);
        for (char16_t c : u) {
            // U+20AC splits into lo 0xAC and hi 0x20, written as AC 20 in little-endian order and
            // 20 AC in big-endian.
            const auto lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
            out.push_back(big_ ? hi : lo);
            out.push_back(big_ ? lo : hi);
        }
        return out;
    }
    std::string GetString(const uint8_t *data, size_t size) const override
    {
        std::u16string u;
        u.reserve(size / 2 + 1);
        // Testing i + 1 keeps the read of the second byte inside the data. With 5 bytes the loop
        // makes two units and stops at i = 4.
        for (size_t i = 0; i + 1 < size; i += 2)
            u.push_back(big_ ? static_cast<char16_t>(data[i] << 8 | data[i + 1])
                             : static_cast<char16_t>(data[i + 1] << 8 | data[i]));
        std::string out = Utf16ToUtf8(u);
        // The odd byte left over cannot form a unit and becomes one U+FFFD, so truncated input
        // stays visible in the text.
        if (size % 2)
            AppendUtf8(out, kReplacementChar);
        return out;
    }

private:
    bool big_;
};

// An encoding of the C library's iconv; one converter per direction, guarded for shared use.
class IconvEncoding final : public Encoding {
public:
    IconvEncoding(int32_t codePage, std::string name, iconv_t toBytes, iconv_t toText)
        : codePage_(codePage), name_(std::move(name)), toBytes_(toBytes), toText_(toText)
    {
        // The replacement for unmappable characters is "?" in this code page.
        std::lock_guard<std::mutex> lock(mutex_);
        // Passes false for encoding because the other mode would insert question_, which is still
        // empty at this point. An empty result falls back to the ASCII byte.
        question_ = Convert(toBytes_, "?", 1, false);
        if (question_.empty())
            question_ = {'?'};
    }
    // The object owns both converters from construction on. Its mutex makes it non-copyable, so
    // each handle is closed once.
    ~IconvEncoding() override
    {
        iconv_close(toBytes_);
        iconv_close(toText_);
    }
    int32_t CodePage() const override { return codePage_; }
    std::string BodyName() const override { return name_; }
    std::vector<uint8_t> GetBytes(std::string_view text) const override
    {
        // iconv keeps its state inside the handle, and both directions take this one lock, so
        // conversions on the same object run one after another.
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleaning first means that Convert meets only well-formed sequences and can skip a whole
        // code point when the code page lacks it.
        const std::string clean = SanitizeUtf8(text);
        return Convert(toBytes_, clean.data(), clean.size(), true);
    }
    std::string GetString(const uint8_t *data, size_t size) const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::vector<uint8_t> r = Convert(toText_, reinterpret_cast<const char *>(data), size, false);
        return std::string(r.begin(), r.end());
    }

private:
    // Runs one conversion. Input that does not convert is replaced: "?" per code point on the
    // way to bytes, U+FFFD per byte on the way to text.
    std::vector<uint8_t> Convert(iconv_t cd, const char *in, size_t inSize, bool encoding) const
    {
        // Puts the converter back in its initial shift state; otherwise a stateful code page could
        // start in the state the previous text left behind.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // The extra 16 bytes give even empty input some room for the closing sequence; the buffer
        // doubles whenever iconv reports it full.
        std::vector<uint8_t> out(inSize * 4 + 16);
        char *src = const_cast<char *>(in);
        size_t srcLeft = inSize;
        size_t used = 0;
        while (srcLeft > 0) {
            // Recomputed on every pass, because a resize can move the buffer.
            char *dst = reinterpret_cast<char *>(out.data()) + used;
            size_t dstLeft = out.size() - used;
            const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r != static_cast<size_t>(-1))
                continue;
            // iconv has already advanced src and counted what it wrote, so after growing the
            // buffer the loop resumes where it stopped and repeats nothing.
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL: replace and skip.
            size_t skip = 1;
            std::vector<uint8_t> rep;
            if (encoding) {
                // Utf8Next is used only to measure the code point: an unmappable U+00E9 takes two
                // bytes, so both are skipped for one replacement.
                size_t p = 0;
                Utf8Next(std::string_view(src, srcLeft), p);
                skip = p;
                rep = question_;
            } else {
                // These three bytes are U+FFFD in UTF-8. Just one input byte is skipped, so
                // decoding can pick up again at the very next byte.
                rep = {0xEF, 0xBF, 0xBD};
            }
            // Doubling and then adding the length of rep guarantees the room the copy below needs,
            // as std::copy does not grow the vector.
            if (out.size() - used < rep.size())
                out.resize(out.size() * 2 + rep.size());
            std::copy(rep.begin(), rep.end(), out.begin() + static_cast<std::ptrdiff_t>(used));
            used += rep.size();
            src += skip;
            srcLeft -= skip;
        }
        // Close the shift state of stateful code pages.
        while (true) {
            char *dst = reinterpret_cast<char *>(out.data()) + used;
            size_t dstLeft = out.size() - used;
            // A null input with a real output buffer asks iconv to write the bytes that return to
            // the initial state, as ISO-2022-JP needs after Japanese text. Stateless code pages
            // write nothing.
            const size_t r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r == static_cast<size_t>(-1) && errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            break;
        }
        // Cuts off the unused tail; without this the result would end in zero bytes.
        out.resize(used);
        return out;
    }

    int32_t codePage_;
    std::string name_;
    iconv_t toBytes_;
    iconv_t toText_;
    std::vector<uint8_t> question_;
    mutable std::mutex mutex_;
};

// iconv names to try for a code page, most specific first.
std::vector<std::string> IconvNames(int32_t cp)
{
    struct Named {
        int32_t cp;
        const char *name;
    };
    static const Named kSpecial[] = {
        {37, "IBM037"},         {708, "ISO-8859-6"},    {936, "CP936"},         {950, "BIG5"},
        {1361, "JOHAB"},        {10000, "MACINTOSH"},   {10006, "MAC-GREEK"},   {10007, "MAC-CYRILLIC"},
        {10029, "MAC-CENTRALEUROPE"}, {10079, "MAC-IS"}, {10081, "MAC-TURKISH"}, {10017, "MAC-UK"},
        {12000, "UTF-32LE"},    {12001, "UTF-32BE"},    {1200, "UTF-16LE"},     {1201, "UTF-16BE"},
        {20127, "ASCII"},       {20866, "KOI8-R"},      {21866, "KOI8-U"},      {20932, "EUC-JP"},
        {51932, "EUC-JP"},      {51936, "EUC-CN"},      {51949, "EUC-KR"},      {20936, "GB2312"},
        {20949, "EUC-KR"},      {54936, "GB18030"},     {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"},
        {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"}, {52936, "HZ-GB-2312"},  {28600, "ISO-8859-10"},
        {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"}, {38598, "ISO-8859-8"},  {65000, "UTF-7"},
        {65001, "UTF-8"},       {874, "CP874"},         {20838, "IBM-1160"},
    };
    std::vector<std::string> names;
    // The special names must come first. 20866 would otherwise reach the last rules and be tried
    // as IBM866, which is a different code page from KOI8-R.
    for (const auto &n : kSpecial)
        if (n.cp == cp)
            names.push_back(n.name);
    // The offset gives the part number: 28592 becomes ISO-8859-2.
    if (cp >= 28591 && cp <= 28599)
        names.push_back("ISO-8859-" + std::to_string(cp - 28590));
    names.push_back("CP" + std::to_string(cp));
    names.push_back("IBM" + std::to_string(cp));
    char buf[16];
    // Pads to three digits, so 37 is tried as IBM037 as well as IBM37. For longer numbers this
    // repeats the name before it, which costs only one more failed open.
    std::snprintf(buf, sizeof buf, "IBM%03d", static_cast<int>(cp));
    names.push_back(buf);
    // 20273 is tried as IBM273 once the names with the full number have failed.
    if (cp >= 20000 && cp < 21000)
        names.push_back("IBM" + std::to_string(cp - 20000));
    if (cp >= 1140 && cp <= 1149) {
        // Five digits with a leading zero: 1140 becomes IBM01140.
        std::snprintf(buf, sizeof buf, "IBM%05d", static_cast<int>(cp));
        names.push_back(buf);
    }
    return names;
}

// Changes ASCII letters only and so does not depend on the locale. GetEncoding uses it to turn the
// iconv name that worked into the body name.
std::string Lower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

} // namespace

// One built-in Windows-1252 encoding shared by every lookup (it holds no mutable state).
static std::shared_ptr<const Encoding> SharedWindows1252()
{
    // Windows1252() builds new tables on every call; the static keeps a single copy.
    static const std::shared_ptr<const Encoding> e = TextEncoding::Windows1252();
    return e;
}

bool IsListedCodePage(int32_t number)
{
    for (int32_t v : kListed)
        if (v == number)
            return true;
    return false;
}

std::shared_ptr<const Encoding> Encoding::Default()
{
    // No preamble here, unlike UTF8() below, although both report code page 65001.
    static const auto e = std::make_shared<Utf8Encoding>(false);
    return e;
}

std::shared_ptr<const Encoding> Encoding::UTF8()
{
    static const auto e = std::make_shared<Utf8Encoding>(true);
    return e;
}

std::shared_ptr<const Encoding> Encoding::ASCII()
{
    static const auto e = std::make_shared<AsciiEncoding>();
    return e;
}

std::shared_ptr<const Encoding> Encoding::Unicode()
{
    static const auto e = std::make_shared<Utf16Encoding>(false);
    return e;
}

std::shared_ptr<const Encoding> Encoding::BigEndianUnicode()
{
    static const auto e = std::make_shared<Utf16Encoding>(true);
    return e;
}

std::shared_ptr<const Encoding> Encoding::UTF7()
{
    // If iconv has no UTF-7, GetEncoding throws, the static stays uninitialized, and the next call
    // tries again.
    static const std::shared_ptr<const Encoding> e = [] {
        return GetEncoding(65000);
    }();
    return e;
}

// Finds the encoding of a code page: fixed objects first, then the cache, then each candidate
// iconv name until one opens in both directions. Failures are not cached, so an unsupported number
// goes through all its names on every call.
std::shared_ptr<const Encoding> Encoding::GetEncoding(int32_t codePage)
{
    switch (codePage) {
    case 65001: return UTF8();
    case 1200: return Unicode();
    case 1201: return BigEndianUnicode();
    case 20127: return ASCII();
    case 1252: return SharedWindows1252();
    default: break;
    }
    // Converters are immutable apart from their guarded iconv state, so one per code page is
    // kept and shared.
    static std::mutex cacheMutex;
    static std::unordered_map<int32_t, std::shared_ptr<const Encoding>> cache;
    {
        // The lock is released before any converter is opened, so a slow iconv_open does not hold
        // up other lookups.
        std::lock_guard<std::mutex> lock(cacheMutex);
        auto it = cache.find(codePage);
        if (it != cache.end())
            return it->second;
    }
    // Zero, negative numbers and anything above 65535 go straight to the NotSupported error.
    if (codePage > 0 && codePage < 65536) {
        for (const std::string &name : IconvNames(codePage)) {
            iconv_t toBytes = iconv_open(name.c_str(), "UTF-8");
            if (toBytes == reinterpret_cast<iconv_t>(-1))
                continue;
            iconv_t toText = iconv_open("UTF-8", name.c_str());
            if (toText == reinterpret_cast<iconv_t>(-1)) {
                // A name that opens in one direction only is no use, and its first handle must be
                // closed here because no object owns it yet.
                iconv_close(toBytes);
                continue;
            }
            auto e = std::make_shared<IconvEncoding>(codePage, Lower(name), toBytes, toText);
            std::lock_guard<std::mutex> lock(cacheMutex);
            // Two threads may both have built this encoding. emplace keeps the one stored first,
            // both callers get that one, and the other closes its converters when it is destroyed.
            return cache.emplace(codePage, std::move(e)).first->second;
        }
    }
    throw CadException(ErrorKind::NotSupported,
                       "No data is available for encoding " + std::to_string(codePage) + ".",
                       "codepage");
}

// ---- TextEncoding ----

TextEncoding::TextEncoding(int32_t codePage, std::string name, const char16_t (&chars)[256],
                           const uint8_t (&bytes)[256])
    : codePage_(codePage), name_(std::move(name))
{
    // chars_ is indexed by byte and bytes_ by code point, so the two are separate tables and need
    // not mirror each other.
    for (int i = 0; i < 256; ++i) {
        chars_[i] = chars[i];
        bytes_[i] = bytes[i];
    }
    for (int i = 0; i < 255; ++i) {
        // Characters above 0xFF do not fit the 256-entry bytes_ table and need a reverse map. In
        // Windows-1252, byte 0x80 stands for U+20AC, so relation_ maps 0x20AC back to 0x80. Two
        // bytes for one such character would make encoding ambiguous, hence the error.
        if (chars_[i] > 0xFF) {
            if (!relation_.emplace(chars_[i], static_cast<uint8_t>(i)).second)
                throw CadException(ErrorKind::DuplicateKey,
                                   "An item with the same key has already been added.");
        }
    }
}

uint8_t TextEncoding::ByteOf(char32_t c) const
{
    // A character up to 0xFF is answered by the table alone, even when the answer is "?";
    // relation_ is not asked.
    if (c <= 0xFF)
        return bytes_[c];
    if (c <= 0xFFFF) {
        auto it = relation_.find(static_cast<char16_t>(c));
        if (it != relation_.end())
            return it->second;
    }
    return '?';
}

std::vector<uint8_t> TextEncoding::GetBytes(std::string_view text) const
{
    std::vector<uint8_t> out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            // ASCII skips the decoding step but still goes through the table, so a code page may
            // map these characters differently.
            out.push_back(bytes_[b]);
            ++pos;
            continue;
        }
        const char32_t cp = Utf8Next(text, pos);
        if (cp >= 0x10000) {
            // Two UTF-16 code units, neither mapped.
            out.push_back('?');
            // Two marks keep the output at one byte per UTF-16 unit, the same count the overload
            // for UTF-16 input gives.
            out.push_back('?');
        } else {
            out.push_back(ByteOf(cp));
        }
    }
    return out;
}

std::string TextEncoding::GetString(const uint8_t *data, size_t size) const
{
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
        AppendUtf8(out, chars_[data[i]]);
    return out;
}

int TextEncoding::GetBytes(const char16_t *chars, size_t charCount, int start, int count,
                           uint8_t *target, size_t targetSize, int targetIndex) const
{
    // The signs are tested before the casts, and the sums are made in size_t, so large int values
    // cannot overflow. One unit gives one byte, so the same count checks both buffers. The test
    // precedes any write, and a failing call leaves the target unchanged.
    if (start < 0 || count < 0 || static_cast<size_t>(start) + static_cast<size_t>(count) > charCount ||
        targetIndex < 0 || static_cast<size_t>(targetIndex) + static_cast<size_t>(count) > targetSize)
        throw CadException(ErrorKind::IndexOutOfRange, "Index was outside the bounds of the array.");
    for (int i = 0; i < count; ++i)
        target[targetIndex + i] = ByteOf(chars[start + i]);
    return count;
}

int TextEncoding::GetChars(const uint8_t *bytes, size_t byteCount, int start, int count,
                           char16_t *target, size_t targetSize, int targetIndex) const
{
    // The same bounds rule as in GetBytes, with the sizes counted in bytes for the source and in
    // UTF-16 units for the target.
    if (start < 0 || count < 0 || static_cast<size_t>(start) + static_cast<size_t>(count) > byteCount ||
        targetIndex < 0 || static_cast<size_t>(targetIndex) + static_cast<size_t>(count) > targetSize)
        throw CadException(ErrorKind::IndexOutOfRange, "Index was outside the bounds of the array.");
    for (int i = 0; i < count; ++i)
        target[targetIndex + i] = chars_[bytes[start + i]];
    return count;
}

std::shared_ptr<TextEncoding> TextEncoding::Windows1252()
{
    static const char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    char16_t chars[256];
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) {
        chars[i] = (i >= 0x80 && i < 0xA0) ? kHigh[i - 0x80] : static_cast<char16_t>(i);
        // These five bytes have no character of their own in Windows-1252 and map to the control
        // code of the same number, so they survive a round trip.
        const bool undefined = i == 0x81 || i == 0x8D || i == 0x8F || i == 0x90 || i == 0x9D;
        // For the rest of this range the byte already belongs to another character: U+0080 gives
        // "?", because byte 0x80 means U+20AC.
        bytes[i] = (i >= 0x80 && i < 0xA0 && !undefined) ? '?' : static_cast<uint8_t>(i);
    }
    return std::make_shared<TextEncoding>(1252, "Windows-1252", chars, bytes);
}

// Answers without opening an iconv converter, except for UTF-7.
std::shared_ptr<const Encoding> TextEncoding::GetListedEncoding(int32_t codePage)
{
    switch (codePage) {
    case 1252: return SharedWindows1252();
    case 20127: return Encoding::ASCII();
    case 65000: return Encoding::UTF7();
    case 65001: return Encoding::UTF8();
    case 0:
    case 28600: return Encoding::Default();
    default: break;
    }
    // Null tells the caller that the number is listed but has no case above. An unlisted number
    // gets UTF-8 without a preamble instead.
    if (IsListedCodePage(codePage))
        return nullptr;
    return Encoding::Default();
}

} // namespace ostrel::io
