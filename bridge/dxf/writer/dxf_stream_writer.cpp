/*
 * Turns DXF group codes and values into ASCII or binary bytes and hands them to a stream in large
 * pieces. The code of a group decides the form of its value, and the group's start in the output
 * buffer is remembered so that a value that fails can be cut off together with its code. Typed
 * calls such as WriteDouble put a matching kind straight into the buffer; the rest goes through
 * the general Write, which applies the class map and the caret escapes. Held writers have no
 * stream and gather groups until AppendHeld moves them into another writer.
 */
#include "dxf/writer/dxf_stream_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "dxf/dxf_exception.h"
#include "dxf/dxf_text_values.h"
#include "dxf/writer/dxf_shortest_digits.h"
#include "io/cad_exception.h"
#include "io/strings.h"
#include "math/math_helper.h"

namespace ostrel::dxf {

using document::Color;
using document::DxfValue;
using document::GroupCodeValueType;
namespace DxfConvert = document::DxfConvert;

namespace {

// The buffer goes to the stream once it holds this much. The constructors reserve 1024 bytes more,
// so that a usual group that crosses the limit still fits without growth.
constexpr size_t kFlushSize = 64 * 1024;
// The most bytes one chunk group carries: 254 hexadecimal digits in ASCII, and in binary a count
// that fits its single length byte. A value of 300 bytes becomes groups of 127, 127 and 46.
constexpr size_t kChunkPiece = 127;
constexpr double kRadiansToDegrees = 57.29577951308232;

// Codes 0 to 1071 by table, the others as the group codes give them.
constexpr int kTableCodes = 1072;

// Made when the library loads, so a group asks no guard of a local static.
const std::array<GroupCodeValueType, kTableCodes> kKinds = [] {
    std::array<GroupCodeValueType, kTableCodes> t{};
    for (int c = 0; c < kTableCodes; ++c) t[c] = document::GroupCodeValue::TransformValue(c);
    return t;
}();

GroupCodeValueType kindOf(int code)
{
    if (code >= 0 && code < kTableCodes) return kKinds[code];
    return document::GroupCodeValue::TransformValue(code);
}

// The code line of an ASCII group: right-aligned in three places (a negative code after two
// spaces) when padded, then LF.
struct CodeLine {
    // The longest line, two spaces, "-2147483648" and LF, takes 14 bytes. The size is fixed at 16
    // so that storeCode can copy the whole array at once.
    char bytes[16];
    uint8_t size;
};

CodeLine makeCodeLine(int code, bool pad)
{
    CodeLine line{};
    char *o = line.bytes;
    // Padded, 0 becomes "  0", 62 becomes " 62" and 330 stays as it is.
    if (pad && code < 10) *o++ = ' ', *o++ = ' ';
    else if (pad && code < 100) *o++ = ' ';
    // The limit of 15 keeps the last byte for the LF.
    o = std::to_chars(o, line.bytes + 15, code).ptr;
    *o++ = '\n';
    line.size = uint8_t(o - line.bytes);
    return line;
}

std::array<CodeLine, kTableCodes> makeCodeLines(bool pad)
{
    std::array<CodeLine, kTableCodes> t{};
    for (int c = 0; c < kTableCodes; ++c) t[c] = makeCodeLine(c, pad);
    return t;
}

const std::array<CodeLine, kTableCodes> kCodeLines = makeCodeLines(true);
const std::array<CodeLine, kTableCodes> kPlainCodeLines = makeCodeLines(false);

// The index is not checked: callers test that the code lies in 0 to kTableCodes - 1 and build a
// line with makeCodeLine otherwise.
const CodeLine &codeLine(int code, bool pad) { return pad ? kCodeLines[code] : kPlainCodeLines[code]; }

void appendCodeLine(DxfOutputBuffer &out, int code, bool pad)
{
    if (code >= 0 && code < kTableCodes) {
        const CodeLine &line = codeLine(code, pad);
        out.append(line.bytes, line.size);
        return;
    }
    const CodeLine line = makeCodeLine(code, pad);
    out.append(line.bytes, line.size);
}


// Tells whether ASCII text may be copied without asking the encoding. For the code pages listed,
// text goes through GetBytes instead.
bool isAsciiCompatible(const io::Encoding &e)
{
    switch (e.CodePage()) {
    case 65000: case 1200: case 1201: case 12000: case 12001: return false;
    default: return true;
    }
}

// Stores the value with its low byte first on any machine, so 330 (0x014A) as int16_t gives 4A 01.
// The caller must have reserved the room; memcpy is used because `b` may have any alignment.
template <class T> void storeLittle(char *b, T value)
{
    std::memcpy(b, &value, sizeof value);
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof value);
}

template <class T> void appendLittle(DxfOutputBuffer &out, T value)
{
    char *b = out.room(sizeof value);
    std::memcpy(b, &value, sizeof value);
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof value);
    out.commit(sizeof value);
}

template <class T> void appendDecimal(DxfOutputBuffer &out, T value)
{
    // The longest 64-bit decimal, "-9223372036854775808", has 20 characters, so to_chars cannot
    // run out of room.
    char *b = out.room(24);
    out.commitTo(std::to_chars(b, b + 24, value).ptr);
}

// Upper-case hexadecimal digits without leading zeros ("0" for zero) at `b` (16 bytes of
// room): where they end.
char *storeHex(char *b, uint64_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    // One digit for every four bits begun: 0x1F has 59 leading zeros, and (67 - 59) / 4 gives 2.
    // Zero has 64 and would give no digit at all, so it is set to 1 apart. The loop fills from the
    // last digit backwards.
    const int n = value ? (67 - std::countl_zero(value)) / 4 : 1;
    for (int i = n - 1; i >= 0; --i, value >>= 4) b[i] = digits[value & 15];
    return b + n;
}

void appendHex(DxfOutputBuffer &out, uint64_t value) { out.commitTo(storeHex(out.room(16), value)); }

// Characters of a text by what they ask of the writer: a caret escape, care for a NUL, or an
// encoding past ASCII.
constexpr uint8_t kEscapedChar = 1, kNulChar = 2, kWideChar = 4;
const std::array<uint8_t, 256> kTextChars = [] {
    std::array<uint8_t, 256> t{};
    t[(unsigned char)'^'] = t[(unsigned char)'\n'] = t[(unsigned char)'\r'] = t[(unsigned char)'\t'] = kEscapedChar;
    t[0] = kNulChar;
    for (int c = 0x80; c < 256; ++c) t[c] = kWideChar;
    return t;
}();

// The marks are bits joined over the whole text, so one pass answers all three questions for
// WriteText. An empty text gives 0.
uint8_t textChars(std::string_view text)
{
    uint8_t marks = 0;
    for (const char c : text) marks |= kTextChars[(unsigned char)c];
    return marks;
}

void appendHexBytes(DxfOutputBuffer &out, const uint8_t *p, size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    char *o = out.room(2 * n);
    for (size_t i = 0; i < n; ++i) {
        *o++ = digits[p[i] >> 4];
        *o++ = digits[p[i] & 15];
    }
    out.commit(2 * n);
}

// Each coordinate of a point travels as a double in a group of its own, so Point3D counts as a
// double here, as it does in both writeValue switches.
bool isDoubleKind(GroupCodeValueType k)
{
    return k == GroupCodeValueType::Point3D || k == GroupCodeValueType::Double ||
           k == GroupCodeValueType::ExtendedDataDouble;
}
bool isTextKind(GroupCodeValueType k)
{
    return k == GroupCodeValueType::String || k == GroupCodeValueType::Comment ||
           k == GroupCodeValueType::ExtendedDataString;
}
bool isHandleKind(GroupCodeValueType k)
{
    return k == GroupCodeValueType::Handle || k == GroupCodeValueType::ObjectId ||
           k == GroupCodeValueType::ExtendedDataHandle;
}
// Bool is left out because the binary form stores it in one byte instead of two; WriteInt16 adds
// it for ASCII.
bool isInt16Kind(GroupCodeValueType k)
{
    return k == GroupCodeValueType::Byte || k == GroupCodeValueType::Int16 ||
           k == GroupCodeValueType::ExtendedDataInt16;
}
bool isInt32Kind(GroupCodeValueType k)
{
    return k == GroupCodeValueType::Int32 || k == GroupCodeValueType::ExtendedDataInt32;
}

// A handle-kind value: the number, or the handle of the object held.
uint64_t handleOf(const DxfValue &value)
{
    // The held object is dereferenced without a test. That holds because Write returns on a null
    // object before it reaches writeValue.
    if (auto o = value.TryGet<document::DxfObject>()) return (*o)->Handle();
    return DxfConvert::ToUInt64(value);
}

const std::vector<uint8_t> &bytesOf(const DxfValue &value)
{
    // Any value but a byte vector throws, and the catch in writeValue then removes the group
    // already begun.
    if (auto b = value.TryGet<std::vector<uint8_t>>()) return *b;
    DxfConvert::ThrowInvalidCast(value, "Byte[]");
}

// The text of a value under a text code.
std::string textOf(const DxfValue &value)
{
    if (auto c = value.TryGet<char16_t>()) return io::Utf16ToUtf8(std::u16string_view(c, 1));
    if (auto b = value.TryGet<bool>()) return *b ? "True" : "False";
    return value.ToString();
}

} // namespace

// Writes no terminator and returns the length. `buffer` needs 1100 bytes when `decimals` is set
// and 48 when it is not.
size_t FormatDxfDouble(double value, std::optional<int> decimals, char *buffer)
{
    char *o = buffer;
    auto put = [&o](std::string_view s) {
        std::memcpy(o, s.data(), s.size());
        o += s.size();
    };
    // These go first because to_chars would spell them "nan" and "inf", and because the cast to an
    // integer further down needs a finite value.
    if (std::isnan(value)) {
        put("NaN");
        return size_t(o - buffer);
    }
    if (std::isinf(value)) {
        put(value > 0 ? "Infinity" : "-Infinity");
        return size_t(o - buffer);
    }
    if (decimals) {
        // The largest double has 309 digits before the point. With a sign, the point and 700
        // decimals that makes 1011 characters, within the 1100 given to to_chars.
        const int n = std::clamp(*decimals, 0, 700);
        auto r = std::to_chars(buffer, buffer + 1100, value, std::chars_format::fixed, n);
        char *end = r.ptr;
        // Zeros are cut only behind a decimal point, otherwise 100 with no decimals would shrink
        // to "1". "2.500" becomes "2.5", and "3.000" loses its point as well and becomes "3".
        if (std::find(buffer, end, '.') != end) {
            while (end[-1] == '0') --end;
            if (end[-1] == '.') --end;
        }
        // A small negative value can round to nothing: -0.001 with two decimals gives "-0.00", is
        // cut to "-0" and ends as "0".
        if (end - buffer == 2 && buffer[0] == '-' && buffer[1] == '0') {
            buffer[0] = '0';
            end = buffer + 1;
        }
        return size_t(end - buffer);
    }
    // Decimal exponents -4 to 14 print in plain notation: the shortest round-trip digits in
    // fixed form are exactly those (|value| >= 1e-4 holds just when the shortest digits of the
    // value have exponent -4 or more, |value| < 1e15 just when they have 14 or less).
    const double a = std::fabs(value);
    const bool plain = (a >= 1e-4 && a < 1e15) || a == 0;
    // The range test must come before the cast, since casting a double beyond the range of int64_t
    // is undefined.
    if (plain) {
        // A whole number below 2^53 has its own digits as its shortest form: every integer
        // near it is a double too.
        if (const auto whole = static_cast<int64_t>(value); static_cast<double>(whole) == value) {
            // An integer zero has no sign, so the minus of -0.0 is written by hand. Unlike the
            // form with decimals, this one keeps "-0".
            if (whole == 0 && std::signbit(value)) *o++ = '-';
            return size_t(std::to_chars(o, buffer + 48, whole).ptr - buffer);
        }
    }
    return FormatShortestDouble(value, plain, buffer);
}

// ---- the shared operations --------------------------------------------------------------------

void DxfStreamWriterBase::Write(int code, const DxfValue &value, const document::DxfClassMap *map)
{
    // Empty values and null objects leave before the code goes out, as a code without a value
    // would put every later line or byte out of step.
    if (value.Empty()) return;
    if (auto o = value.TryGet<document::DxfObject>(); o && !*o) return;
    if (auto v = value.TryGet<math::XYZ>()) return Write(code, *v, map);
    if (auto v = value.TryGet<math::XY>()) return Write(code, *v, map);

    // Points at the caller's value or at `angle`, which is declared outside the branch so that it
    // lives until writeValue has used it.
    const DxfValue *out = &value;
    DxfValue angle;
    if (map) {
        if (const document::DxfProperty *p = map->DxfProperties().Find(code)) {
            const auto rt = p->ReferenceType();
            if (document::HasFlag(rt, document::DxfReferenceType::Optional) && !writeOptional_)
                return;
            if (document::HasFlag(rt, document::DxfReferenceType::IsAngle)) {
                angle = DxfValue(math::MathHelper::normalizeAngle(
                    DxfConvert::ToDouble(value) * kRadiansToDegrees, 360, true));
                out = &angle;
            }
        }
    }
    // All the quiet returns lie above this point. From here on a group is open, and writeValue
    // either completes it or cuts it off.
    writeDxfCode(code);
    if (auto s = out->TryGet<std::string>(); s && NeedsCaretEscape(*s)) {
        // The string's storage is lent to the value and moved back afterwards, so repeated escapes
        // reuse one allocation. If writeValue throws it is not moved back, and this clear() then
        // makes the moved-from string usable again.
        escaped_.clear();
        AppendEscapedCarets(*s, escaped_);
        DxfValue text(std::move(escaped_));
        writeValue(code, text);
        escaped_ = std::move(std::get<std::string>(text.Value));
        return;
    }
    writeValue(code, *out);
}

void DxfStreamWriterBase::WriteCmColor(int code, const Color &color, const document::DxfClassMap *map)
{
    if (kindOf(code) == GroupCodeValueType::Int16) {
        const int16_t index = color.GetApproxIndex();
        // No map is passed, so the index is written even where the map marks the code as optional.
        Write(code, DxfValue(index), nullptr);
        return;
    }
    // The top byte tells the two forms apart. Red 255, green 128, blue 0 packs to 0xC2FF8000, and
    // color index 7 to 0xC1000007.
    uint32_t word;
    if (color.IsTrueColor())
        word = 0xC2000000u | uint32_t(color.R()) << 16 | uint32_t(color.G()) << 8 | color.B();
    else
        word = 0xC1000000u | (uint32_t(color.Index()) & 0xFF);
    // The top bit is set in both forms, so the number comes out negative: 0xC1000007 is written as
    // -1056964601.
    Write(code, DxfValue(static_cast<int32_t>(word)), map);
}

void DxfStreamWriterBase::WriteTrueColor(int code, const Color &color, const document::DxfClassMap *map)
{
    // Here the word has no marker byte, so an indexed color is first looked up as RGB. Red 255,
    // green 128, blue 0 gives 16744448.
    const auto rgb = color.IsTrueColor() ? color.GetRgb()
                                         : Color::GetIndexRGB(static_cast<uint8_t>(color.Index()));
    const int32_t word = int32_t(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    Write(code, DxfValue(word), map);
}

void DxfStreamWriterBase::WriteHandle(int code, const document::IHandledCadObject *object,
                                      const document::DxfClassMap *map)
{
    if (!object) return;
    Write(code, DxfValue(object->Handle()), map);
}

void DxfStreamWriterBase::WriteName(int code, const document::INamedCadObject *object,
                                    const document::DxfClassMap *map)
{
    if (!object) return;
    Write(code, DxfValue(object->Name()), map);
}

// ---- buffering --------------------------------------------------------------------------------

void DxfOutputBuffer::grow(size_t count)
{
    // Capacity at least doubles, which keeps the copying cheap over many appends. The bytes move
    // to a new block, so pointers into the old one are dead, and bytes stored past `size_` but not
    // committed are not carried over.
    const size_t capacity = std::max({capacity_ * 2, size_ + count, kFlushSize + 1024});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
}

DxfBufferedWriter::DxfBufferedWriter(std::shared_ptr<io::Stream> stream,
                                     std::shared_ptr<const io::Encoding> encoding, bool binary,
                                     bool byteCodes)
    : stream_(std::move(stream)), encoding_(encoding ? std::move(encoding) : io::Encoding::Default()),
      flushSize_(kFlushSize), binary_(binary), byteCodes_(byteCodes)
{
    // DxfBinaryWriter writes to the stream in its own constructor body and relies on this check
    // having passed.
    if (!stream_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
    utf8_ = encoding_->CodePage() == 65001;
    asciiCompatible_ = isAsciiCompatible(*encoding_);
    out_.room(kFlushSize + 1024);
}

// Takes over the settings but no stream. With a flush size of SIZE_MAX, flushIfFull does not get
// as far as the null `stream_`, and the buffer simply grows.
DxfBufferedWriter::DxfBufferedWriter(Held, const DxfBufferedWriter &settings)
    : encoding_(settings.encoding_), utf8_(settings.utf8_), asciiCompatible_(settings.asciiCompatible_),
      flushSize_(SIZE_MAX), decimalPrecision_(settings.decimalPrecision_), padCodes_(settings.padCodes_),
      binary_(settings.binary_), byteCodes_(settings.byteCodes_)
{
    writeOptional_ = settings.writeOptional_;
    out_.room(kFlushSize + 1024);
}

void DxfBufferedWriter::AppendHeld(DxfBufferedWriter &held)
{
    if (closed_) throw CadException(ErrorKind::InvalidOperation, "Cannot write to a closed stream.");
    if (held.out_.empty()) return;
    if (!stream_) {
        out_.append(held.out_.data(), held.out_.size());
    } else {
        // This writer's own bytes came earlier and must reach the stream first. The held bytes
        // then follow directly, without a copy through `out_`.
        if (!out_.empty()) {
            stream_->Write(reinterpret_cast<const uint8_t *>(out_.data()), out_.size());
            out_.clear();
        }
        stream_->Write(reinterpret_cast<const uint8_t *>(held.out_.data()), held.out_.size());
    }
    // Emptied so that the held writer can be filled again; its group start was an offset into the
    // bytes now gone.
    held.out_.clear();
    held.groupStart_ = 0;
}

// ---- typed groups -----------------------------------------------------------------------------
// Each writes what Write(code, DxfValue(value), map) writes; a code of another kind, or a
// property the map converts, takes that general path.

DxfBufferedWriter::MapRule DxfBufferedWriter::mappedRule(int code, const document::DxfClassMap &map) const
{
    // Repeats the map tests of Write in the same order, so an optional property is dropped before
    // its angle is considered. The two must change together.
    const document::DxfProperty *p = map.DxfProperties().Find(code);
    if (!p) return MapRule::Write;
    const auto rt = p->ReferenceType();
    if (document::HasFlag(rt, document::DxfReferenceType::Optional) && !writeOptional_)
        return MapRule::LeaveOut;
    if (document::HasFlag(rt, document::DxfReferenceType::IsAngle)) return MapRule::Angle;
    return MapRule::Write;
}

// Returns a place inside the buffer, with nothing committed until closeGroup. `valueRoom` must
// cover the whole value, and nothing else may be appended in between, as growth would move the
// storage.
inline char *DxfBufferedWriter::openGroup(int code, size_t valueRoom)
{
    if (closed_) throw CadException(ErrorKind::InvalidOperation, "Cannot write to a closed stream.");
    groupStart_ = out_.size();
    // A code line or code takes at most 16 bytes; an ASCII value its LF after it.
    return storeCode(out_.room(16 + valueRoom + 1), code);
}

inline char *DxfBufferedWriter::storeCode(char *b, int code) const
{
    if (!binary_) {
        if (code >= 0 && code < kTableCodes) {
            const CodeLine &line = codeLine(code, padCodes_);
            // Copies all 16 bytes, which is cheaper than a variable length. Those past `size` are
            // overwritten by the value or left uncommitted, and every caller reserves 16 bytes for
            // the code.
            std::memcpy(b, line.bytes, sizeof line.bytes);
            return b + line.size;
        }
        const CodeLine line = makeCodeLine(code, padCodes_);
        std::memcpy(b, line.bytes, line.size);
        return b + line.size;
    }
    // With byte codes, 0 to 254 take one byte. The value 255 is kept as a mark that a two-byte
    // code follows, so 1071 becomes FF 2F 04. DxfBinaryWriterAC1009::appendCode has to give the
    // same bytes.
    if (byteCodes_ && code >= 0 && code < 255) {
        *b = char(uint8_t(code));
        return b + 1;
    }
    if (byteCodes_) *b++ = '\xFF';
    storeLittle<int16_t>(b, static_cast<int16_t>(code));
    return b + 2;
}

inline void DxfBufferedWriter::closeGroup(char *end)
{
    if (!binary_) *end++ = '\n';
    out_.commitTo(end);
    flushIfFull();
}

// Commits the code at once, so that the value may be appended in steps while the buffer grows. A
// failure after this needs a cut back to `groupStart_`.
void DxfBufferedWriter::beginGroup(int code) { out_.commitTo(openGroup(code, 0)); }

void DxfBufferedWriter::endGroup()
{
    if (!binary_) out_.push_back('\n');
    flushIfFull();
}

void DxfBufferedWriter::WriteDouble(int code, double value, const document::DxfClassMap *map)
{
    if (!isDoubleKind(kindOf(code))) return DxfStreamWriterBase::Write(code, DxfValue(value), map);
    switch (mapRule(code, map)) {
    case MapRule::Write: break;
    case MapRule::LeaveOut: return;
    case MapRule::Angle:
        // The same conversion as in Write: radians in, degrees out, brought into one turn by
        // normalizeAngle.
        value = math::MathHelper::normalizeAngle(value * kRadiansToDegrees, 360, true);
        break;
    }
    char *b = openGroup(code, binary_ ? sizeof value : 1100);
    if (binary_) {
        storeLittle<double>(b, value);
        b += sizeof value;
    } else {
        b += FormatDxfDouble(value, decimalPrecision_, b);
    }
    closeGroup(b);
}

void DxfBufferedWriter::WriteDoubles(int code, const double *values, int count, const document::DxfClassMap *map)
{
    // Groups the map leaves as they are share one piece of room and one check for a flush.
    bool asIs = count <= 4;
    // Codes go up in tens, so a point at 10 uses 10, 20 and 30. One code of another kind, or one
    // the map leaves out or converts, sends all the values one by one through WriteDouble.
    for (int i = 0; asIs && i < count; ++i)
        asIs = isDoubleKind(kindOf(code + 10 * i)) && mapRule(code + 10 * i, map) == MapRule::Write;
    if (!asIs) {
        for (int i = 0; i < count; ++i) WriteDouble(code + 10 * i, values[i], map);
        return;
    }
    if (closed_) throw CadException(ErrorKind::InvalidOperation, "Cannot write to a closed stream.");
    // A value takes 8 bytes in binary; in ASCII 48 (FormatDxfDouble's room), 1100 with decimals.
    const size_t valueRoom = binary_ ? sizeof(double) : decimalPrecision_ ? 1100 : 48;
    // Three coordinates without decimals reserve 3 * (16 + 48 + 1) = 195 bytes. Nothing is
    // committed before the loop ends.
    char *b = out_.room(size_t(count) * (16 + valueRoom + 1));
    for (int i = 0; i < count; ++i) {
        // Taken from the pointer, since the size of `out_` does not yet count the groups stored in
        // this loop.
        groupStart_ = size_t(b - out_.data());
        b = storeCode(b, code + 10 * i);
        if (binary_) {
            storeLittle<double>(b, values[i]);
            b += sizeof(double);
        } else {
            b += FormatDxfDouble(values[i], decimalPrecision_, b);
            *b++ = '\n';
        }
    }
    out_.commitTo(b);
    flushIfFull();
}

// The width of T sets the number of bytes in binary, so callers must first check that the kind of
// the code has that width.
template <class T> void DxfBufferedWriter::writeInteger(int code, T value, const document::DxfClassMap *map)
{
    const MapRule rule = mapRule(code, map);
    if (rule == MapRule::Angle) return DxfStreamWriterBase::Write(code, DxfValue(value), map);
    if (rule == MapRule::LeaveOut) return;
    char *b = openGroup(code, 24);
    if (binary_) {
        storeLittle<T>(b, value);
        b += sizeof value;
    } else {
        b = std::to_chars(b, b + 24, value).ptr;
    }
    closeGroup(b);
}

void DxfBufferedWriter::WriteInt16(int code, int16_t value, const document::DxfClassMap *map)
{
    const GroupCodeValueType kind = kindOf(code);
    // In ASCII a bool is written as the same decimal digits as a 16-bit integer. In binary it
    // takes one byte and goes through writeValue.
    const bool asIs = isInt16Kind(kind) || (!binary_ && kind == GroupCodeValueType::Bool);
    if (!asIs) return DxfStreamWriterBase::Write(code, DxfValue(value), map);
    writeInteger(code, value, map);
}

void DxfBufferedWriter::WriteInt32(int code, int32_t value, const document::DxfClassMap *map)
{
    if (!isInt32Kind(kindOf(code))) return DxfStreamWriterBase::Write(code, DxfValue(value), map);
    writeInteger(code, value, map);
}

void DxfBufferedWriter::WriteUInt64(int code, uint64_t handle, const document::DxfClassMap *map)
{
    if (!isHandleKind(kindOf(code))) return DxfStreamWriterBase::Write(code, DxfValue(handle), map);
    const MapRule rule = mapRule(code, map);
    if (rule == MapRule::Angle) return DxfStreamWriterBase::Write(code, DxfValue(handle), map);
    if (rule == MapRule::LeaveOut) return;
    // Up to 16 digits, and in binary the NUL that ends them: handles are text in both formats.
    char *b = storeHex(openGroup(code, 17), handle);
    if (binary_) *b++ = '\0';
    closeGroup(b);
}

void DxfBufferedWriter::WriteText(int code, std::string_view text, const document::DxfClassMap *map)
{
    // A code of another kind is marked as if it held an escape, which sends it down the general
    // path without a scan of the text.
    const uint8_t marks = isTextKind(kindOf(code)) ? textChars(text) : kEscapedChar;
    // Angle serves here as the sign for the general path. The map is not asked in that case,
    // because Write asks it again.
    const MapRule rule = marks & kEscapedChar ? MapRule::Angle : mapRule(code, map);
    if (rule == MapRule::Angle) // the general path escapes carets and converts
        return DxfStreamWriterBase::Write(code, DxfValue(std::string(text)), map);
    if (rule == MapRule::LeaveOut) return;
    // Text the encoding keeps as it is (and, in binary, without a NUL to drop) is copied whole.
    if ((utf8_ || (asciiCompatible_ && !(marks & kWideChar))) && !(binary_ && (marks & kNulChar))) {
        char *b = openGroup(code, text.size() + 1);
        // The data pointer of an empty view may be null, which memcpy does not allow even for zero
        // bytes.
        if (!text.empty()) std::memcpy(b, text.data(), text.size());
        b += text.size();
        if (binary_) *b++ = '\0';
        closeGroup(b);
        return;
    }
    beginGroup(code);
    // The code is already committed and the encoding may throw, so the group is cut back whole.
    // The flush in endGroup stays outside, because `groupStart_` no longer fits a buffer that has
    // been emptied.
    try {
        appendText(text, binary_);
    } catch (...) {
        out_.resize(groupStart_);
        throw;
    }
    if (binary_) out_.push_back('\0');
    endGroup();
}

void DxfBufferedWriter::WriteHandle(int code, const document::IHandledCadObject *object,
                                    const document::DxfClassMap *map)
{
    if (!object) return;
    WriteUInt64(code, object->Handle(), map);
}

void DxfBufferedWriter::WriteName(int code, const document::INamedCadObject *object,
                                  const document::DxfClassMap *map)
{
    if (!object) return;
    WriteText(code, object->Name(), map);
}

DxfBufferedWriter::~DxfBufferedWriter()
{
    // A destructor must not let an exception out, so a failed last write is lost here. A caller
    // who needs to know of it calls Close first.
    try {
        Close();
    } catch (...) {
    }
}

void DxfBufferedWriter::Flush()
{
    // A held writer returns here and keeps its bytes for AppendHeld.
    if (closed_ || !stream_) return;
    if (!out_.empty()) {
        stream_->Write(reinterpret_cast<const uint8_t *>(out_.data()), out_.size());
        out_.clear();
    }
    stream_->Flush();
}

void DxfBufferedWriter::Close()
{
    if (closed_) return;
    // Must run before `closed_` is set, since Flush does nothing on a closed writer and the last
    // bytes would be lost.
    Flush();
    closed_ = true;
    if (stream_) stream_->Close();
}

// Called when a group is whole, not between its code and its value: cutting back to `groupStart_`
// works only while the group is still in the buffer.
void DxfBufferedWriter::flushIfFull()
{
    if (out_.size() >= flushSize_) {
        stream_->Write(reinterpret_cast<const uint8_t *>(out_.data()), out_.size());
        out_.clear();
    }
}

void DxfBufferedWriter::appendText(std::string_view text, bool dropNul)
{
    // ASCII text has the same bytes in a compatible encoding, so the conversion and its allocation
    // are skipped. `dropNul` is set for binary output, where a NUL ends the string.
    if (utf8_ || (asciiCompatible_ && IsAscii(text))) {
        if (dropNul && text.find('\0') != std::string_view::npos) {
            for (char c : text)
                if (c) out_.push_back(c);
        } else {
            out_.append(text);
        }
        return;
    }
    const std::vector<uint8_t> bytes = encoding_->GetBytes(text);
    for (uint8_t b : bytes)
        if (b || !dropNul) out_.push_back(char(b));
}

// ---- ASCII ------------------------------------------------------------------------------------

DxfAsciiWriter::DxfAsciiWriter(std::shared_ptr<io::Stream> stream,
                               std::shared_ptr<const io::Encoding> encoding)
    : DxfBufferedWriter(std::move(stream), std::move(encoding), false) {}


// The copy has the same class and settings, so its bytes have the very form this writer gives and
// AppendHeld can take them unchanged.
std::unique_ptr<DxfBufferedWriter> DxfAsciiWriter::HeldCopy() const
{
    return std::unique_ptr<DxfBufferedWriter>(new DxfAsciiWriter(Held{}, *this));
}

void DxfAsciiWriter::writeDxfCode(int code)
{
    if (closed_) throw CadException(ErrorKind::InvalidOperation, "Cannot write to a closed stream.");
    // Noted before the code is appended, so that a cut removes the code line as well.
    groupStart_ = out_.size();
    appendCodeLine(out_, code, padCodes_);
}

void DxfAsciiWriter::writeValue(int code, const DxfValue &value)
{
    using K = GroupCodeValueType;
    try {
        switch (kindOf(code)) {
        case K::String:
        case K::Comment:
        case K::ExtendedDataString:
            // A held string is used in place; other values need the temporary that textOf makes.
            if (auto s = value.TryGet<std::string>()) appendText(*s);
            else appendText(textOf(value));
            break;
        case K::Point3D:
        case K::Double:
        case K::ExtendedDataDouble: {
            char b[1100];
            out_.append(b, FormatDxfDouble(DxfConvert::ToDouble(value), decimalPrecision_, b));
            break;
        }
        case K::Byte:
        case K::Int16:
        case K::ExtendedDataInt16:
        case K::Bool:
            appendDecimal(out_, DxfConvert::ToInt16(value));
            break;
        case K::Int32:
        case K::ExtendedDataInt32:
            appendDecimal(out_, DxfConvert::ToInt32(value));
            break;
        case K::Int64:
            appendDecimal(out_, DxfConvert::ToInt64(value));
            break;
        case K::Handle:
        case K::ObjectId:
        case K::ExtendedDataHandle:
            appendHex(out_, handleOf(value));
            break;
        case K::Chunk:
        case K::ExtendedDataChunk: {
            const std::vector<uint8_t> &bytes = bytesOf(value);
            // The loop runs at least once, so an empty chunk still writes an empty value line
            // after its code.
            size_t at = 0;
            do {
                const size_t n = std::min(kChunkPiece, bytes.size() - at);
                // The first piece uses the code line from writeDxfCode; each later piece needs its
                // own. 200 bytes give two groups, of 127 and 73 bytes.
                if (at > 0) appendCodeLine(out_, code, padCodes_);
                appendHexBytes(out_, bytes.data() + at, n);
                out_ += '\n';
                at += n;
            } while (at < bytes.size());
            flushIfFull();
            // Each piece has already ended its own line, and going on to the shared LF below would
            // add an empty one.
            return;
        }
        // ASCII writes a code of no known kind as text, while the binary writer refuses it: there,
        // a reader could not tell where the value ends.
        case K::None:
            appendText(textOf(value));
            break;
        }
    } catch (...) {
        // Removes the code line and any pieces already written, so the output ends with the last
        // complete group.
        out_.resize(groupStart_);
        throw;
    }
    out_ += '\n';
    flushIfFull();
}

// ---- binary -----------------------------------------------------------------------------------

DxfBinaryWriter::DxfBinaryWriter(std::shared_ptr<io::Stream> stream,
                                 std::shared_ptr<const io::Encoding> encoding)
    : DxfBinaryWriter(std::move(stream), std::move(encoding), false) {}

DxfBinaryWriter::DxfBinaryWriter(std::shared_ptr<io::Stream> stream,
                                 std::shared_ptr<const io::Encoding> encoding, bool byteCodes)
    : DxfBufferedWriter(std::move(stream), std::move(encoding), true, byteCodes)
{
    // Goes straight to the stream, ahead of anything buffered, because the sentinel must be the
    // first bytes of a binary DXF file.
    stream_->Write(reinterpret_cast<const uint8_t *>(BinarySentinel.data()), BinarySentinel.size());
}

std::unique_ptr<DxfBufferedWriter> DxfBinaryWriter::HeldCopy() const
{
    return std::unique_ptr<DxfBufferedWriter>(new DxfBinaryWriter(Held{}, *this));
}

void DxfBinaryWriter::appendCode(int code) { appendLittle<int16_t>(out_, static_cast<int16_t>(code)); }

// Takes the place of the two-byte code: 62 is the single byte 3E, and 1000 becomes FF E8 03.
void DxfBinaryWriterAC1009::appendCode(int code)
{
    if (code >= 0 && code < 255) {
        out_ += char(uint8_t(code));
        return;
    }
    out_ += '\xFF';
    appendLittle<int16_t>(out_, static_cast<int16_t>(code));
}

void DxfBinaryWriter::writeDxfCode(int code)
{
    if (closed_) throw CadException(ErrorKind::InvalidOperation, "Cannot write to a closed stream.");
    // Checked before the code goes out, so a refused group leaves no stray code behind.
    if (kindOf(code) == GroupCodeValueType::None)
        throw DxfException("Code: " + std::to_string(code) +
                           " doesn't belong to any GroupCodeValueType");
    // Set after the refusal above, so a thrown group leaves both the buffer and the earlier mark
    // as they were.
    groupStart_ = out_.size();
    appendCode(code);
}

void DxfBinaryWriter::writeValue(int code, const DxfValue &value)
{
    using K = GroupCodeValueType;
    try {
        switch (kindOf(code)) {
        case K::String:
        case K::Comment:
        case K::ExtendedDataString:
            // A NUL byte would end the string early and shift every later group.
            if (auto s = value.TryGet<std::string>()) appendText(*s, true);
            else appendText(textOf(value), true);
            out_ += '\0';
            break;
        case K::Point3D:
        case K::Double:
        case K::ExtendedDataDouble:
            appendLittle<double>(out_, DxfConvert::ToDouble(value));
            break;
        case K::Byte:
        case K::Int16:
        case K::ExtendedDataInt16:
            appendLittle<int16_t>(out_, DxfConvert::ToInt16(value));
            break;
        case K::Int32:
        case K::ExtendedDataInt32:
            appendLittle<int32_t>(out_, DxfConvert::ToInt32(value));
            break;
        case K::Int64:
            appendLittle<int64_t>(out_, DxfConvert::ToInt64(value));
            break;
        case K::Handle:
        case K::ObjectId:
        case K::ExtendedDataHandle:
            appendHex(out_, handleOf(value));
            out_ += '\0';
            break;
        case K::Bool:
            // One byte, not the two of Int16; this is why WriteInt16 does not write a bool
            // directly in binary.
            out_ += char(DxfConvert::ToByte(value));
            break;
        case K::Chunk:
        case K::ExtendedDataChunk: {
            const std::vector<uint8_t> &bytes = bytesOf(value);
            size_t at = 0;
            do {
                const size_t n = std::min(kChunkPiece, bytes.size() - at);
                if (at > 0) appendCode(code);
                // Each piece starts with its length, at most 127. 200 bytes give 7F and 127 bytes,
                // the code again, then 49 and 73 bytes; an empty chunk is a single zero length.
                out_ += char(uint8_t(n));
                out_.append(reinterpret_cast<const char *>(bytes.data() + at), n);
                at += n;
            } while (at < bytes.size());
            break;
        }
        case K::None:
            // writeDxfCode has already refused such a code, so this is reached only if writeValue
            // is called without it.
            throw DxfException("Code: " + std::to_string(code) +
                               " doesn't belong to any GroupCodeValueType");
        }
    } catch (...) {
        out_.resize(groupStart_);
        throw;
    }
    // Nothing is appended to close the group: a binary value ends by its fixed width, its length
    // byte or its NUL.
    flushIfFull();
}

} // namespace ostrel::dxf
