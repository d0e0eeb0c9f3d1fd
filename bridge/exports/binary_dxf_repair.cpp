#include "exports/binary_dxf_repair.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/tables.h"
#include "entities/insert.h"
#include "entities/polyline.h"
#include "exports/temporary_file.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::exports::BinaryDxfRepair {

namespace {

CadException invalidData(std::string message) { return CadException(ErrorKind::InvalidData, std::move(message)); }

CadException unsupportedGroup(int32_t code)
{
    return invalidData("Unsupported binary DXF group " + std::to_string(code) + "; destination preserved.");
}

// Checks that the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF); the error names the offset of the first bad sequence.
void RequireUtf8(const uint8_t *data, size_t size, size_t base)
{
    size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time.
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
}

// One group of the file: its code and where its value lies in the file's bytes (ASCII: the
// value line; binary: the value after the code, without the NUL of a text).
struct FileTag {
    int32_t code;
    uint32_t offset;
    uint32_t length;
};

struct ParsedFile {
    std::vector<uint8_t> bytes;
    std::vector<FileTag> tags;
    // Record r holds tags [starts[r], starts[r + 1]).
    std::vector<uint32_t> starts;
    bool binary = false;

    size_t RecordCount() const { return starts.size(); }
    uint32_t Begin(size_t r) const { return starts[r]; }
    uint32_t End(size_t r) const { return r + 1 < starts.size() ? starts[r + 1] : (uint32_t)tags.size(); }
    std::string_view View(const FileTag &t) const
    {
        return std::string_view(reinterpret_cast<const char *>(bytes.data()) + t.offset, t.length);
    }
};

std::vector<uint8_t> ReadWhole(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) throw CadException(ErrorKind::InvalidOperation, "Could not open " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        throw CadException(ErrorKind::InvalidOperation, "Could not read " + path + ": " + std::strerror(errno));
    }
    const long size = std::ftell(f);
    std::rewind(f);
    if (size < 0 || (uint64_t)size > kMaxFileBytes) {
        std::fclose(f);
        throw invalidData("Binary DXF validation exceeds 256 MiB limit.");
    }
    bytes.resize((size_t)size);
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    const bool more = std::fgetc(f) != EOF;
    std::fclose(f);
    if (got != bytes.size()) throw CadException(ErrorKind::InvalidOperation, "Could not read " + path);
    if (more) throw invalidData("Binary DXF validation exceeds 256 MiB limit.");
    return bytes;
}

void ParseBinary(ParsedFile &file)
{
    const std::vector<uint8_t> &b = file.bytes;
    const size_t end = b.size();
    if (end < kSentinelSize || std::memcmp(b.data(), kSentinel, kSentinelSize) != 0)
        throw invalidData("Invalid binary DXF signature.");
    size_t at = kSentinelSize;
    uint64_t count = 0;
    while (at < end) {
        if (++count > kMaxBinaryGroups || end - at < 2) throw invalidData("Invalid or excessive binary DXF groups.");
        const int32_t code = b[at] | (b[at + 1] << 8);
        at += 2;
        const int size = Size(code);
        FileTag tag{code, (uint32_t)at, 0};
        if (size < 0) {
            const void *nul = std::memchr(b.data() + at, 0, end - at);
            if (!nul) throw invalidData("Unterminated binary DXF string.");
            tag.length = (uint32_t)(static_cast<const uint8_t *>(nul) - (b.data() + at));
            RequireUtf8(b.data() + at, tag.length, at);
            at += tag.length + 1;
        } else {
            size_t n = (size_t)size;
            if (size == 0) {
                if (at >= end) throw invalidData("Truncated binary data.");
                n = 1 + (size_t)b[at];
            }
            if (n > end - at) throw invalidData("Truncated binary DXF value.");
            tag.length = (uint32_t)n;
            at += n;
        }
        if (code == 0) file.starts.push_back((uint32_t)file.tags.size());
        else if (file.starts.empty()) throw invalidData("Missing binary DXF section.");
        file.tags.push_back(tag);
    }
}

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

void ParseAscii(ParsedFile &file)
{
    const std::vector<uint8_t> &b = file.bytes;
    size_t at = 0;
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) at = 3;
    RequireUtf8(b.data() + at, b.size() - at, at);
    const size_t first = at, end = b.size();
    // The line after the one starting at `from`: its start and length through the references.
    const auto nextLine = [&](size_t &from, uint32_t &start, uint32_t &length) {
        const uint8_t *p = b.data() + from;
        const uint8_t *lf = static_cast<const uint8_t *>(std::memchr(p, '\n', end - from));
        const uint8_t *cr = static_cast<const uint8_t *>(std::memchr(p, '\r', (lf ? lf : b.data() + end) - p));
        const size_t stop = (size_t)((cr ? cr : lf ? lf : b.data() + end) - b.data());
        start = (uint32_t)from;
        length = (uint32_t)(stop - from);
        from = stop;
        if (from < end) from += (b[from] == '\r' && from + 1 < end && b[from + 1] == '\n') ? 2 : 1;
    };
    // The count of lines decides before any pair is read.
    uint64_t count = 0;
    for (size_t pos = first; pos < end;) {
        uint32_t start, length;
        nextLine(pos, start, length);
        if (++count > kMaxAsciiLines) throw invalidData("Invalid ASCII DXF output.");
    }
    if (count % 2 != 0) throw invalidData("Invalid ASCII DXF output.");
    file.tags.reserve(count / 2);
    for (size_t pos = first; pos < end;) {
        uint32_t codeStart, codeLength, valueStart, valueLength;
        nextLine(pos, codeStart, codeLength);
        nextLine(pos, valueStart, valueLength);
        const int32_t code =
            ParseCode(std::string_view(reinterpret_cast<const char *>(b.data()) + codeStart, codeLength));
        if (code == 0) file.starts.push_back((uint32_t)file.tags.size());
        else if (file.starts.empty()) throw invalidData("Missing DXF section.");
        file.tags.push_back(FileTag{code, valueStart, valueLength});
    }
}

// The text of the first group with the code in the record, or empty.
std::string_view Value(const ParsedFile &file, size_t record, int32_t code)
{
    for (uint32_t i = file.Begin(record), e = file.End(record); i < e; ++i)
        if (file.tags[i].code == code) return IsString(code) ? file.View(file.tags[i]) : std::string_view();
    return {};
}

std::string_view RecordHandle(const ParsedFile &file, size_t record)
{
    return Value(file, record, 0) == "DIMSTYLE" ? Value(file, record, 105) : Value(file, record, 5);
}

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

struct Repair {
    ParsedFile &file;
    // Groups removed from SEQEND records and those appended to owners' records.
    std::vector<uint8_t> removed;
    std::unordered_map<size_t, std::vector<FileTag>> appended;

    bool IsRemoved(uint32_t t) const { return !removed.empty() && removed[t]; }

    void MoveSeqendData(size_t owner, const std::string &h, const std::unordered_set<std::string> &apps,
                        std::unordered_set<std::string> &present)
    {
        for (size_t s = 0; s < file.RecordCount(); ++s) {
            if (Value(file, s, 0) != "SEQEND" || !AsciiEqualNoCase{}(Value(file, s, 330), h)) continue;
            const uint32_t b = file.Begin(s), e = file.End(s);
            std::vector<uint32_t> starts;
            for (uint32_t t = b; t < e; ++t)
                if (file.tags[t].code == 1001 && !IsRemoved(t)) starts.push_back(t);
            if (starts.empty()) continue;
            std::unordered_map<std::string, int> seen;
            for (uint32_t t : starts) {
                const std::string key = NameKeyOf(file.View(file.tags[t]));
                if (++seen[key] == 2 && apps.count(key))
                    throw invalidData("Ambiguous SEQEND/parent XDATA; destination preserved.");
            }
            for (size_t k = 0; k < starts.size(); ++k) {
                const uint32_t i = starts[k];
                const uint32_t j = k + 1 < starts.size() ? starts[k + 1] : e;
                const std::string key = NameKeyOf(file.View(file.tags[i]));
                if (!apps.count(key) || present.count(key)) continue;
                if (removed.empty()) removed.assign(file.tags.size(), 0);
                auto &target = appended[owner];
                for (uint32_t t = i; t < j; ++t) {
                    if (IsRemoved(t)) continue;
                    target.push_back(file.tags[t]);
                    removed[t] = 1;
                }
                present.insert(key);
            }
        }
    }
};

void AppendCode(std::string &out, int32_t code, bool binary)
{
    if (binary) {
        out.push_back((char)(code & 0xFF));
        out.push_back((char)((code >> 8) & 0xFF));
    } else {
        char buf[16];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, code);
        (void)ec;
        out.append(buf, p);
        out.push_back('\n');
    }
}

std::string Render(const ParsedFile &file, const Repair &repair, bool legacy)
{
    std::string out;
    out.reserve(file.bytes.size() + file.bytes.size() / 8 + 64);
    if (file.binary) out.append(kSentinel, kSentinelSize);
    bool afterCodePage = false;
    const auto put = [&](const FileTag &t) {
        AppendCode(out, t.code, file.binary);
        if (!IsString(t.code)) {
            out.append(file.View(t));
            if (!file.binary) out.push_back('\n');
            return;
        }
        std::string_view text = file.View(t);
        if (afterCodePage && t.code == 3) text = legacy ? "ANSI_1252" : "UTF-8";
        const bool plain = !legacy || std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
        if (plain) out.append(text);
        else out.append(Legacy(text));
        out.push_back(file.binary ? '\0' : '\n');
        afterCodePage = t.code == 9 && text == "$DWGCODEPAGE";
    };
    for (size_t r = 0; r < file.RecordCount(); ++r) {
        for (uint32_t t = file.Begin(r), e = file.End(r); t < e; ++t)
            if (!repair.IsRemoved(t)) put(file.tags[t]);
        if (auto it = repair.appended.find(r); it != repair.appended.end())
            for (const FileTag &t : it->second) put(t);
    }
    return out;
}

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
    throw unsupportedGroup(code);
}

std::string Legacy(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 16);
    const auto escape = [&](uint32_t unit) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\U+%04X", unit & 0xFFFF);
        out.append(buf);
    };
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = io::Utf8Next(text, pos);
        if (cp < 0x80) out.push_back((char)cp);
        else if (cp < 0x10000) escape(cp);
        else {
            const uint32_t v = (uint32_t)cp - 0x10000;
            escape(0xD800 + (v >> 10));
            escape(0xDC00 + (v & 0x3FF));
        }
    }
    return out;
}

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

// What other readers need to open the file: every layout names an existing block record (its
// 330 after the AcDbLayout marker), and every block record names an existing layout or none.
template <class Index> void CheckLayouts(const ParsedFile &file, const Index &index)
{
    const auto kindOf = [&](std::string_view handle) -> std::string_view {
        const auto found = index.find(handle);
        return found == index.end() ? std::string_view() : Value(file, found->second, 0);
    };
    for (size_t r = 0; r < file.RecordCount(); ++r) {
        const std::string_view kind = Value(file, r, 0);
        if (kind == "LAYOUT") {
            bool inLayout = false;
            std::string_view name, block;
            for (uint32_t i = file.Begin(r), e = file.End(r); i < e; ++i) {
                const FileTag &tag = file.tags[i];
                if (tag.code == 100) inLayout = file.View(tag) == "AcDbLayout";
                else if (inLayout && tag.code == 1 && name.empty()) name = file.View(tag);
                else if (inLayout && tag.code == 330 && block.empty()) block = file.View(tag);
            }
            if (block.empty() || kindOf(block) != "BLOCK_RECORD")
                throw invalidData("Layout " + std::string(name) + " names no block record; destination preserved.");
        } else if (kind == "BLOCK_RECORD") {
            const std::string_view layout = Value(file, r, 340);
            if (!layout.empty() && layout != "0" && kindOf(layout) != "LAYOUT")
                throw invalidData("Block record " + std::string(Value(file, r, 2)) +
                                  " names no layout; destination preserved.");
        }
    }
}

void Normalize(const std::string &path, const document::CadDocument &document, bool binary)
{
    ParsedFile file;
    file.binary = binary;
    file.bytes = ReadWhole(path);
    if (binary) ParseBinary(file);
    else ParseAscii(file);

    std::unordered_map<std::string_view, size_t, AsciiUpperHash, AsciiEqualNoCase> index;
    index.reserve(file.RecordCount());
    for (size_t r = 0; r < file.RecordCount(); ++r) {
        const std::string_view h = RecordHandle(file, r);
        if (h.empty()) continue;
        if (!index.emplace(h, r).second)
            throw CadException(ErrorKind::DuplicateKey,
                               "An item with the same key has already been added. Key: " + std::string(h));
    }

    CheckLayouts(file, index);

    Repair repair{file, {}, {}};
    if (auto records = document.BlockRecords()) {
        for (const auto &record : records->Entries()) {
            for (const auto &entity : record->Entities().Elements()) {
                const std::string h = HexHandle(entity->Handle());
                const auto found = index.find(h);
                if (found == index.end())
                    throw invalidData("Ostrel cannot preserve entity " + entity->ObjectName() + " (" + h +
                                      ") in this DXF version.");
                const bool composite = dynamic_cast<const entities::IPolyline *>(entity.get()) ||
                                       dynamic_cast<const entities::Insert *>(entity.get());
                if (!composite || entity->ExtendedData().Empty()) continue;
                std::unordered_set<std::string> apps, present;
                for (const auto &[app, data] : entity->ExtendedData()) apps.insert(io::NameKey(app->Name()));
                const size_t own = found->second;
                for (uint32_t t = file.Begin(own), e = file.End(own); t < e; ++t)
                    if (file.tags[t].code == 1001) present.insert(NameKeyOf(file.View(file.tags[t])));
                repair.MoveSeqendData(own, h, apps, present);
                for (const auto &app : apps)
                    if (!present.count(app))
                        throw invalidData("Ostrel did not preserve composite-entity XDATA; destination preserved.");
            }
        }
    }

    const auto header = document.Header();
    const bool legacy = header && header->Version() < document::ACadVersion::AC1021;
    const std::string out = Render(file, repair, legacy);
    ReplaceFileContents(path, out);
}

} // namespace ostrel::exports::BinaryDxfRepair
