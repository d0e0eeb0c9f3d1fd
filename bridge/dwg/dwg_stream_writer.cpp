#include "dwg/dwg_stream_writer.h"

#include "dwg/dwg_stream_reader.h"
#include "io/strings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ostrel::dwg {

using document::ACadVersion;
using document::CadDateTime;
using document::CadTimeSpan;
using document::Color;
using document::Transparency;
using math::XY;
using math::XYZ;

namespace {

[[noreturn]] void ThrowEndOfStream()
{
    throw CadException(ErrorKind::EndOfStream, "Unable to read beyond the end of the stream.");
}

uint64_t BitsOf(double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    return v;
}

void PutLe(uint8_t *out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The number of significant bytes of v (0 for 0).
int SignificantBytes(uint64_t v)
{
    int n = 0;
    while (v) {
        ++n;
        v >>= 8;
    }
    return n;
}

} // namespace

std::unique_ptr<DwgStreamWriterBase> DwgStreamWriterBase::GetStreamWriter(
    ACadVersion version, std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding)
{
    switch (version) {
    case ACadVersion::AC1012:
    case ACadVersion::AC1014: return std::make_unique<DwgStreamWriterAC12>(std::move(stream), std::move(encoding));
    case ACadVersion::AC1015: return std::make_unique<DwgStreamWriterAC15>(std::move(stream), std::move(encoding));
    case ACadVersion::AC1018: return std::make_unique<DwgStreamWriterAC18>(std::move(stream), std::move(encoding));
    case ACadVersion::AC1021: return std::make_unique<DwgStreamWriterAC21>(std::move(stream), std::move(encoding));
    case ACadVersion::AC1024:
    case ACadVersion::AC1027:
    case ACadVersion::AC1032: return std::make_unique<DwgStreamWriterAC24>(std::move(stream), std::move(encoding));
    case ACadVersion::Unknown: throw CadException(ErrorKind::InvalidOperation, "The version is unknown.");
    default:
        throw CadException(ErrorKind::NotSupported, "Dwg version not supported: " + VersionName(version));
    }
}

DwgStreamWriterBase::DwgStreamWriterBase(std::shared_ptr<io::Stream> stream,
                                         std::shared_ptr<const io::Encoding> encoding)
    : StreamIO(std::move(stream), false, false)
{
    if (encoding)
        SetEncoding(std::move(encoding));
    memory_ = dynamic_cast<io::MemoryStream *>(stream_.get());
}

// ---- bit output ------------------------------------------------------------------------

void DwgStreamWriterBase::WriteBit(bool value)
{
    if (bitShift_ == 7) {
        if (value)
            lastByte_ |= 1;
        put(lastByte_);
        bitShift_ = 0;
        lastByte_ = 0;
        return;
    }
    if (value)
        lastByte_ |= static_cast<uint8_t>(1 << (7 - bitShift_));
    ++bitShift_;
}

void DwgStreamWriterBase::Write2Bits(uint8_t value)
{
    value &= 3;
    if (bitShift_ < 6) {
        lastByte_ |= static_cast<uint8_t>(value << (6 - bitShift_));
        bitShift_ += 2;
    } else if (bitShift_ == 6) {
        lastByte_ |= value;
        put(lastByte_);
        bitShift_ = 0;
        lastByte_ = 0;
    } else {
        lastByte_ |= static_cast<uint8_t>(value >> 1);
        put(lastByte_);
        lastByte_ = static_cast<uint8_t>((value & 1) << 7);
        bitShift_ = 1;
    }
}

void DwgStreamWriterBase::WriteByte(uint8_t value)
{
    if (bitShift_ == 0) {
        put(value);
        return;
    }
    put(static_cast<uint8_t>(lastByte_ | (value >> bitShift_)));
    lastByte_ = static_cast<uint8_t>(value << (8 - bitShift_));
}

void DwgStreamWriterBase::writeRaw(const uint8_t *data, size_t count)
{
    if (bitShift_ == 0) {
        if (count)
            stream_->Write(data, count);
        return;
    }
    // Shifted bytes are gathered in a small buffer so the stream sees few writes.
    uint8_t buffer[256];
    const int s = bitShift_;
    uint8_t pending = lastByte_;
    size_t used = 0;
    for (size_t i = 0; i < count; ++i) {
        buffer[used++] = static_cast<uint8_t>(pending | (data[i] >> s));
        pending = static_cast<uint8_t>(data[i] << (8 - s));
        if (used == sizeof buffer) {
            stream_->Write(buffer, used);
            used = 0;
        }
    }
    if (used)
        stream_->Write(buffer, used);
    lastByte_ = pending;
}

void DwgStreamWriterBase::WriteBytes(const io::Bytes &bytes) { writeRaw(bytes.data(), bytes.size()); }

void DwgStreamWriterBase::WriteBytes(const io::Bytes &bytes, size_t offset, size_t count)
{
    if (offset > bytes.size() || bytes.size() - offset < count)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Offset and length were out of bounds for the array.", "count");
    writeRaw(bytes.data() + offset, count);
}

void DwgStreamWriterBase::WriteSpearShift()
{
    if (bitShift_ > 0) {
        put(lastByte_);
        bitShift_ = 0;
        lastByte_ = 0;
    }
}

// ---- raw values ------------------------------------------------------------------------

void DwgStreamWriterBase::WriteRawShort(int16_t value) { WriteRawShort(static_cast<uint16_t>(value)); }

void DwgStreamWriterBase::WriteRawShort(uint16_t value)
{
    uint8_t b[2];
    PutLe(b, value, 2);
    writeRaw(b, 2);
}

void DwgStreamWriterBase::WriteRawLong(int64_t value)
{
    uint8_t b[4];
    PutLe(b, static_cast<uint64_t>(value), 4);
    writeRaw(b, 4);
}

// Written through the byte rule: identical to a plain stream write when aligned, and it keeps
// the order of the bytes when bits are pending.
void DwgStreamWriterBase::WriteInt(int32_t value) { WriteRawLong(value); }

void DwgStreamWriterBase::WriteRawDouble(double value)
{
    uint8_t b[8];
    PutLe(b, BitsOf(value), 8);
    writeRaw(b, 8);
}

void DwgStreamWriterBase::Write2RawDouble(const XY &value)
{
    WriteRawDouble(value.X);
    WriteRawDouble(value.Y);
}

// ---- compressed codes ------------------------------------------------------------------

void DwgStreamWriterBase::WriteBitShort(int16_t value)
{
    if (value == 0) {
        Write2Bits(2);
    } else if (value > 0 && value < 256) {
        Write2Bits(1);
        WriteByte(static_cast<uint8_t>(value));
    } else if (value == 256) {
        Write2Bits(3);
    } else {
        Write2Bits(0);
        WriteRawShort(value);
    }
}

void DwgStreamWriterBase::WriteBitLong(int32_t value)
{
    if (value == 0) {
        Write2Bits(2);
    } else if (value > 0 && value < 256) {
        Write2Bits(1);
        WriteByte(static_cast<uint8_t>(value));
    } else {
        Write2Bits(0);
        WriteRawLong(value);
    }
}

void DwgStreamWriterBase::WriteBitLongLong(int64_t value)
{
    const uint64_t v = static_cast<uint64_t>(value);
    const int n = SignificantBytes(v);
    if (n > 7)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "A bit long long holds at most 7 bytes (values 0 to 2^56 - 1).", "value");
    WriteBit(n & 4);
    WriteBit(n & 2);
    WriteBit(n & 1);
    uint8_t b[8];
    PutLe(b, v, n);
    writeRaw(b, static_cast<size_t>(n));
}

void DwgStreamWriterBase::WriteBitDouble(double value)
{
    if (value == 0.0) {
        Write2Bits(2);
    } else if (value == 1.0) {
        Write2Bits(1);
    } else {
        Write2Bits(0);
        WriteRawDouble(value);
    }
}

void DwgStreamWriterBase::Write2BitDouble(const XY &value)
{
    WriteBitDouble(value.X);
    WriteBitDouble(value.Y);
}

void DwgStreamWriterBase::Write3BitDouble(const XYZ &value)
{
    WriteBitDouble(value.X);
    WriteBitDouble(value.Y);
    WriteBitDouble(value.Z);
}

void DwgStreamWriterBase::WriteBitDoubleWithDefault(double value, double defaultValue)
{
    // The same bits, not the same value: -0 against 0 must keep its sign.
    const uint64_t bits = BitsOf(value), defaultBits = BitsOf(defaultValue);
    if (bits == defaultBits) {
        Write2Bits(0);
        return;
    }
    uint8_t v[8], d[8];
    PutLe(v, bits, 8);
    PutLe(d, defaultBits, 8);
    int same = 0;
    for (int i = 7; i >= 0 && v[i] == d[i]; --i)
        ++same;
    if (same >= 4) {
        Write2Bits(1);
        writeRaw(v, 4);
    } else if (same >= 2) {
        Write2Bits(2);
        writeRaw(v + 4, 2);
        writeRaw(v, 4);
    } else {
        Write2Bits(3);
        writeRaw(v, 8);
    }
}

void DwgStreamWriterBase::Write2BitDoubleWithDefault(const XY &value, const XY &defaultValue)
{
    WriteBitDoubleWithDefault(value.X, defaultValue.X);
    WriteBitDoubleWithDefault(value.Y, defaultValue.Y);
}

void DwgStreamWriterBase::Write3BitDoubleWithDefault(const XYZ &value, const XYZ &defaultValue)
{
    WriteBitDoubleWithDefault(value.X, defaultValue.X);
    WriteBitDoubleWithDefault(value.Y, defaultValue.Y);
    WriteBitDoubleWithDefault(value.Z, defaultValue.Z);
}

void DwgStreamWriterBase::WriteObjectType(int16_t value) { WriteBitShort(value); }

void DwgStreamWriterAC24::WriteObjectType(int16_t value)
{
    if (value >= 0 && value <= 255) {
        Write2Bits(0);
        WriteByte(static_cast<uint8_t>(value));
    } else if (value >= 0x1F0 && value <= 0x1F0 + 255) {
        Write2Bits(1);
        WriteByte(static_cast<uint8_t>(value - 0x1F0));
    } else {
        Write2Bits(2);
        WriteRawShort(value);
    }
}

void DwgStreamWriterBase::WriteBitThickness(double value) { WriteBitDouble(value); }

void DwgStreamWriterBase::WriteBitExtrusion(const XYZ &value) { Write3BitDouble(value); }

void DwgStreamWriterAC15::WriteBitThickness(double value)
{
    if (value == 0.0) {
        WriteBit(true);
        return;
    }
    WriteBit(false);
    WriteBitDouble(value);
}

void DwgStreamWriterAC15::WriteBitExtrusion(const XYZ &value)
{
    if (value.X == 0.0 && value.Y == 0.0 && value.Z == 1.0) {
        WriteBit(true);
        return;
    }
    WriteBit(false);
    Write3BitDouble(value);
}

// ---- handles ---------------------------------------------------------------------------

size_t DwgStreamWriterBase::HandleReferenceBytes(document::DwgReferenceType type, uint64_t handle, uint8_t *out)
{
    const int n = SignificantBytes(handle);
    out[0] = static_cast<uint8_t>((static_cast<int>(type) << 4) + n);
    for (int i = n - 1; i >= 0; --i)
        out[n - i] = static_cast<uint8_t>(handle >> (8 * i));
    return static_cast<size_t>(n) + 1;
}

void DwgStreamWriterBase::HandleReference(document::DwgReferenceType type, uint64_t handle)
{
    uint8_t bytes[9];
    const size_t n = HandleReferenceBytes(type, handle, bytes);
    for (size_t i = 0; i < n; ++i)
        DwgStreamWriterBase::WriteByte(bytes[i]);
}

void DwgStreamWriterBase::HandleReference(uint64_t handle)
{
    HandleReference(document::DwgReferenceType::Undefined, handle);
}

void DwgStreamWriterBase::HandleReference(document::DwgReferenceType type, const document::IHandledCadObject *object)
{
    HandleReference(type, object ? object->Handle() : 0);
}

void DwgStreamWriterBase::HandleReference(const document::IHandledCadObject *object)
{
    HandleReference(document::DwgReferenceType::Undefined, object);
}

// ---- texts -----------------------------------------------------------------------------

std::vector<uint8_t> CodePageTextBytes(const io::Encoding &encoding, const std::string &value)
{
    size_t asked = 0;
    for (const char c : value)
        asked += c == '?';
    std::vector<uint8_t> bytes = encoding.GetBytes(value);
    size_t got = 0;
    for (const uint8_t b : bytes)
        got += b == '?';
    if (got == asked)
        return bytes;
    // Some character is not in the code page: encode character by character, escaping those.
    bytes.clear();
    std::string one;
    for (size_t pos = 0; pos < value.size();) {
        const size_t start = pos;
        const char32_t cp = io::Utf8Next(value, pos);
        if (cp < 0x80) {
            bytes.push_back(static_cast<uint8_t>(cp));
            continue;
        }
        one.assign(value, start, pos - start);
        const std::vector<uint8_t> encoded = encoding.GetBytes(one);
        if (!std::all_of(encoded.begin(), encoded.end(), [](uint8_t b) { return b == '?'; })) {
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
            continue;
        }
        one.clear();
        io::AppendUnicodeEscape(one, cp);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

namespace {

// The largest length a text's 16-bit length field holds.
constexpr size_t kMaxTextLength = 0xFFFF;

void CheckTextLength(size_t length, const char *unit)
{
    if (length > kMaxTextLength)
        throw DwgTextTooLong("a text of " + std::to_string(length) + " " + unit +
                             " does not fit a DWG text length field (at most 65535)");
}

} // namespace

void DwgStreamWriterBase::WriteVariableText(const std::string &value)
{
    if (value.empty()) {
        WriteBitShort(0);
        return;
    }
    const std::vector<uint8_t> bytes = CodePageTextBytes(*GetEncoding(), value);
    CheckTextLength(bytes.size(), "bytes");
    WriteBitShort(static_cast<int16_t>(static_cast<uint16_t>(bytes.size())));
    writeRaw(bytes.data(), bytes.size());
}

// The length counts the terminator; the bytes go through the byte rule (the same bytes as a
// plain stream write when aligned).
void DwgStreamWriterBase::WriteTextUnicode(const std::string &value)
{
    std::vector<uint8_t> bytes = CodePageTextBytes(*GetEncoding(), value);
    CheckTextLength(bytes.size() + 1, "bytes");
    WriteRawShort(static_cast<uint16_t>(bytes.size() + 1));
    bytes.push_back(0);
    writeRaw(bytes.data(), bytes.size());
}

namespace {

std::vector<uint8_t> Utf16Bytes(const std::string &value, size_t &units)
{
    const std::u16string s = io::Utf8ToUtf16(DecodeUnicodeEscapes(value));
    units = s.size();
    std::vector<uint8_t> bytes(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(s[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
    }
    return bytes;
}

} // namespace

void DwgStreamWriterAC21::WriteVariableText(const std::string &value)
{
    if (value.empty()) {
        WriteBitShort(0);
        return;
    }
    size_t units;
    const std::vector<uint8_t> bytes = Utf16Bytes(value, units);
    CheckTextLength(units, "UTF-16 units");
    WriteBitShort(static_cast<int16_t>(static_cast<uint16_t>(units)));
    writeRaw(bytes.data(), bytes.size());
}

void DwgStreamWriterAC21::WriteTextUnicode(const std::string &value)
{
    size_t units;
    std::vector<uint8_t> bytes = Utf16Bytes(value, units);
    CheckTextLength(units + 1, "UTF-16 units");
    WriteRawShort(static_cast<uint16_t>(units + 1));
    bytes.push_back(0);
    bytes.push_back(0);
    writeRaw(bytes.data(), bytes.size());
}

// ---- colours ---------------------------------------------------------------------------

void DwgStreamWriterBase::WriteCmColor(const Color &value, bool)
{
    // A true colour keeps the index it carries, else takes the nearest palette index.
    WriteBitShort(value.GetApproxIndex());
}

void DwgStreamWriterBase::WriteEnColor(const Color &color, Transparency)
{
    WriteCmColor(color);
}

void DwgStreamWriterBase::WriteEnColor(const Color &color, Transparency, bool)
{
    WriteCmColor(color);
}

namespace {

uint32_t TrueColorValue(const Color &c)
{
    return 0xC2000000u + (uint32_t(c.R()) << 16) + (uint32_t(c.G()) << 8) + c.B();
}

} // namespace

uint32_t CmColorValue(const Color &c)
{
    if (c.IsTrueColor())
        return TrueColorValue(c);
    if (c.IsByLayer())
        return 0xC0000000u;
    return 0xC3000000u + static_cast<uint32_t>(c.Index());
}

void DwgStreamWriterAC18::WriteCmColor(const Color &value, bool)
{
    // A true colour also gives its index (its own, else the nearest) for readers of indices.
    WriteBitShort(value.IsTrueColor() ? value.GetApproxIndex() : 0);
    WriteBitLong(static_cast<int32_t>(CmColorValue(value)));
    WriteByte(0);
}

void DwgStreamWriterAC18::WriteEnColor(const Color &color, Transparency transparency)
{
    WriteEnColor(color, transparency, false);
}

void DwgStreamWriterAC18::WriteEnColor(const Color &color, Transparency transparency, bool isBookColor)
{
    const bool byLayer = transparency.IsByLayer();
    if (color.IsByBlock() && byLayer && !isBookColor) {
        WriteBitShort(0);
        return;
    }
    uint16_t flags;
    if (isBookColor)
        flags = byLayer ? 0xC000 : 0xE000;
    else if (!color.IsTrueColor())
        flags = static_cast<uint16_t>(color.Index() | (byLayer ? 0 : 0x2000));
    else // the index beside a true colour, for readers of indices
        flags = static_cast<uint16_t>((byLayer ? 0x8000 : 0xA000) | (color.GetApproxIndex() & 0xFF));
    WriteBitShort(static_cast<int16_t>(flags));
    // A book colour always carries its colour value (in the CMC form, so an index colour stays
    // an index), which is what the reader takes after the book flag.
    if (isBookColor)
        WriteBitLong(static_cast<int32_t>(CmColorValue(color)));
    else if (color.IsTrueColor())
        WriteBitLong(static_cast<int32_t>(TrueColorValue(color)));
    if (!byLayer)
        WriteBitLong(Transparency::ToAlphaValue(transparency));
}

// ---- dates -----------------------------------------------------------------------------

void DwgJulianDate(const CadDateTime &date, int32_t &day, int32_t &milliseconds)
{
    document::CadUtils::DateToJulian(date, day, milliseconds);
    if (day == 0) {
        // Less than 12 hours into 0001-01-01: that day's Julian number, the time from noon before.
        day = 1721425;
        milliseconds = 43200000 + 3600000 * date.Hour + 60000 * date.Minute + 1000 * date.Second + date.Millisecond;
    }
}

void DwgStreamWriterBase::WriteDateTime(const CadDateTime &value)
{
    int32_t day, ms;
    DwgJulianDate(value, day, ms);
    WriteBitLong(day);
    WriteBitLong(ms);
}

void DwgStreamWriterBase::Write8BitJulianDate(const CadDateTime &value)
{
    int32_t day, ms;
    DwgJulianDate(value, day, ms);
    WriteRawLong(day);
    WriteRawLong(ms);
}

void DwgStreamWriterBase::WriteTimeSpan(const CadTimeSpan &value)
{
    int64_t ms = ((int64_t(value.Hours) * 60 + value.Minutes) * 60 + value.Seconds) * 1000 + value.Milliseconds;
    int64_t days = value.Days + ms / 86400000;
    ms %= 86400000;
    if (ms < 0) {
        ms += 86400000;
        --days;
    }
    WriteBitLong(static_cast<int32_t>(days));
    WriteBitLong(static_cast<int32_t>(ms));
}

// ---- going back into written data ------------------------------------------------------

void DwgStreamWriterBase::ResetStream()
{
    stream_->SetPosition(0);
    bitShift_ = 0;
    lastByte_ = 0;
    if (auto *memory = dynamic_cast<io::MemoryStream *>(stream_.get()))
        memory->SetLength(0);
}

void DwgStreamWriterBase::SavePositonForSize() { WriteRawLong(0); }

void DwgStreamWriterBase::SetPositionInBits(int64_t position)
{
    const int64_t byte = position >> 3;
    bitShift_ = static_cast<int>(position & 7);
    stream_->SetPosition(byte);
    if (bitShift_ != 0) {
        uint8_t stored;
        if (stream_->Read(&stored, 1) != 1)
            ThrowEndOfStream();
        lastByte_ = stored;
        stream_->SetPosition(byte);
    } else {
        lastByte_ = 0;
    }
}

void DwgStreamWriterBase::WriteShiftValue()
{
    if (bitShift_ <= 0)
        return;
    const int64_t at = stream_->Position();
    uint8_t stored;
    if (stream_->Read(&stored, 1) != 1)
        ThrowEndOfStream();
    const uint8_t merged = static_cast<uint8_t>(lastByte_ | (stored & (0xFF >> bitShift_)));
    stream_->SetPosition(at);
    stream_->Write(&merged, 1);
}

void DwgStreamWriterBase::SetPositionByFlag(int64_t size)
{
    if (size <= 0x7FFF) {
        WriteRawShort(static_cast<uint16_t>(size));
    } else if (size < 0x40000000) {
        WriteRawShort(static_cast<uint16_t>(size >> 15));
        WriteRawShort(static_cast<uint16_t>((size & 0x7FFF) | 0x8000));
    } else {
        WriteRawShort(static_cast<uint16_t>(size >> 30));
        WriteRawShort(static_cast<uint16_t>(((size >> 15) & 0x7FFF) | 0x8000));
        WriteRawShort(static_cast<uint16_t>((size & 0x7FFF) | 0x8000));
    }
}

} // namespace ostrel::dwg
