/*
 * Turns the bytes of a stream into DWG values on top of one piece of shared state: the last byte
 * taken and the number of its bits already used. ReadBit, Read2Bits, ReadByte and readRaw move
 * that state, and the raw numbers, compressed codes, texts, colours and dates are built on them,
 * so they work at any bit offset. GetStreamHandler picks the class for a version, and later
 * classes override just the codes whose form differs. Fields carry no markers of their own, so a
 * caller must read them in the order and form they were written; one wrong read shifts everything
 * after it.
 */
#include "dwg/dwg_stream_reader.h"

#include "dwg/dwg_modular_chars.h"
#include "io/strings.h"

#include <algorithm>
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

[[noreturn]] void ThrowFailedToRead(const char *what)
{
    throw CadException(ErrorKind::FormatError, std::string("Failed to read ") + what);
}

double DoubleOf(const uint8_t *b)
{
    uint64_t v = 0;
    // Starts at b[7], the most significant byte, so the value does not depend on the byte order of
    // the machine.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// Drops zero units wherever they stand, not just at the end: the units A, 0, B give "AB". The data
// must hold 2 * units bytes.
std::string DecodeUtf16(const uint8_t *data, size_t units)
{
    std::u16string s;
    s.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        char16_t c = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (c != 0)
            s.push_back(c);
    }
    return io::Utf16ToUtf8(s);
}

std::string WithoutNul(std::string s)
{
    std::erase(s, '\0');
    return s;
}

// Days from 0001-01-01 to the civil date (proleptic Gregorian).
void CivilFromDays(int64_t days, int &year, int &month, int &day)
{
    // Shift to the era scheme starting 0000-03-01: 0001-01-01 is day 306 of year 0.
    int64_t z = days + 306;
    // An era is 400 years, or 146097 days. The division rounds toward zero, so z must not be
    // negative; JulianToDate rejects earlier dates before it calls.
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days to get the year within the era, 0 to 399. The last term keeps the
    // final day in year 399: doe 146096 gives (146096 - 100 + 4 - 1) / 365 = 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, so that the leap day ends the year, and five of them in a row span
    // 153 days. For days = 0, doy is 306, mp is 10 and the result is 1 January; the year then goes
    // up by one because January and February belong to the next civil year.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

constexpr int64_t kMsPerDay = 86400000;
// Days from 0001-01-01 to 1970-01-01, and to 10000-01-01.
constexpr int64_t kUnixEpochDays = 719162;
constexpr int64_t kMaxDays = 3652059;

} // namespace

std::string VersionName(ACadVersion version)
{
    switch (version) {
    case ACadVersion::Unknown: return "Unknown";
    case ACadVersion::MC0_0: return "MC0_0";
    case ACadVersion::AC1_2: return "AC1_2";
    case ACadVersion::AC1_4: return "AC1_4";
    case ACadVersion::AC1_50: return "AC1_50";
    case ACadVersion::AC2_10: return "AC2_10";
    case ACadVersion::AC1002: return "AC1002";
    case ACadVersion::AC1003: return "AC1003";
    case ACadVersion::AC1004: return "AC1004";
    case ACadVersion::AC1006: return "AC1006";
    case ACadVersion::AC1009: return "AC1009";
    case ACadVersion::AC1012: return "AC1012";
    case ACadVersion::AC1014: return "AC1014";
    case ACadVersion::AC1015: return "AC1015";
    case ACadVersion::AC1018: return "AC1018";
    case ACadVersion::AC1021: return "AC1021";
    case ACadVersion::AC1024: return "AC1024";
    case ACadVersion::AC1027: return "AC1027";
    case ACadVersion::AC1032: return "AC1032";
    }
    return std::to_string(static_cast<int>(version));
}

// The version is checked before the stream, so an unsupported version is reported even when the
// stream is null.
std::unique_ptr<DwgStreamReaderBase> DwgStreamReaderBase::GetStreamHandler(
    ACadVersion version, std::shared_ptr<io::Stream> stream,
    std::shared_ptr<const io::Encoding> encoding, bool copy)
{
    const int v = static_cast<int>(version);
    switch (version) {
    case ACadVersion::AC1012:
    case ACadVersion::AC1014:
    case ACadVersion::AC1015:
    case ACadVersion::AC1018:
    case ACadVersion::AC1021:
    case ACadVersion::AC1024:
    case ACadVersion::AC1027:
    case ACadVersion::AC1032:
        break;
    default:
        // Rejected values from -1 to 9 are named in the message; others get a text without a
        // number.
        if (v >= -1 && v <= 9)
            throw CadException(ErrorKind::NotSupported, "File version not supported: " + VersionName(version));
        throw CadException(ErrorKind::NotSupported, "File version not recognized");
    }
    if (!stream)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
    // A seekable source is copied from its first byte and then put back where it stood, so its
    // owner sees it unmoved. One that cannot seek is consumed from its current place to its end.
    if (copy || !stream->CanSeek()) {
        std::vector<uint8_t> bytes;
        const bool seekable = stream->CanSeek();
        int64_t kept = 0;
        if (seekable) {
            kept = stream->Position();
            stream->SetPosition(0);
        }
        uint8_t chunk[4096];
        for (size_t got; (got = stream->Read(chunk, sizeof chunk)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        if (seekable)
            stream->SetPosition(kept);
        stream = std::make_shared<io::MemoryStream>(std::move(bytes), true);
    }
    std::unique_ptr<DwgStreamReaderBase> reader;
    // The default branch serves AC1024, AC1027 and AC1032; the first switch has already turned
    // away everything else.
    switch (version) {
    case ACadVersion::AC1012:
    case ACadVersion::AC1014: reader = std::make_unique<DwgStreamReaderAC12>(stream); break;
    case ACadVersion::AC1015: reader = std::make_unique<DwgStreamReaderAC15>(stream); break;
    case ACadVersion::AC1018: reader = std::make_unique<DwgStreamReaderAC18>(stream); break;
    case ACadVersion::AC1021: reader = std::make_unique<DwgStreamReaderAC21>(stream); break;
    default: reader = std::make_unique<DwgStreamReaderAC24>(stream); break;
    }
    if (encoding)
        reader->SetEncoding(std::move(encoding));
    return reader;
}

// The window is fetched once, here. Its position is reached through a pointer, so bytes taken from
// memory and calls such as Position() on the stream have to agree on one place.
DwgStreamReaderBase::DwgStreamReaderBase(std::shared_ptr<io::Stream> stream)
    : StreamIO(std::move(stream), false, false)
{
    if (stream_) window_ = stream_->ReadWindow();
}

// GetStreamHandler leaves resetPosition at false, so its readers begin at the stream's current
// position.
DwgStreamReaderAC12::DwgStreamReaderAC12(std::shared_ptr<io::Stream> stream, bool resetPosition)
    : DwgStreamReaderBase(std::move(stream))
{
    if (resetPosition)
        stream_->SetPosition(0);
}

// ---- the four primitives ---------------------------------------------------------------

void DwgStreamReaderBase::nextRawAtEnd()
{
    // A position set past the end reads nothing, as the stream would.
    ThrowEndOfStream();
}

uint8_t DwgStreamReaderBase::nextRawFromStream()
{
    uint8_t b;
    if (stream_->Read(&b, 1) != 1)
        ThrowEndOfStream();
    return b;
}

// bitShift_ counts the used bits of lastByte_, from 0 to 7; 0 means that nothing is pending and a
// new byte must be fetched. With lastByte_ 0xA0 and a shift of 2, the third bit from the top is
// returned, which is 1.
bool DwgStreamReaderBase::ReadBit()
{
    if (bitShift_ == 0) {
        lastByte_ = nextRaw();
        bitShift_ = 1;
        return (lastByte_ & 0x80) != 0;
    }
    const bool bit = ((lastByte_ >> (7 - bitShift_)) & 1) != 0;
    // The mask wraps 8 to 0, so the read after the eighth bit fetches a fresh byte.
    bitShift_ = (bitShift_ + 1) & 7;
    return bit;
}

uint8_t DwgStreamReaderBase::Read2Bits()
{
    if (bitShift_ == 0) {
        lastByte_ = nextRaw();
        bitShift_ = 2;
        return static_cast<uint8_t>(lastByte_ >> 6);
    }
    // With one bit left the pair straddles two bytes: the last bit of the old byte becomes the
    // high bit and the top bit of the new one the low bit. An old byte ending in 1 followed by
    // 0x80 gives 3 and leaves a shift of 1.
    if (bitShift_ == 7) {
        const uint8_t high = static_cast<uint8_t>((lastByte_ & 1) << 1);
        lastByte_ = nextRaw();
        bitShift_ = 1;
        return static_cast<uint8_t>(high | (lastByte_ >> 7));
    }
    const uint8_t value = static_cast<uint8_t>((lastByte_ >> (6 - bitShift_)) & 3);
    bitShift_ = (bitShift_ + 2) & 7;
    return value;
}

uint8_t DwgStreamReaderBase::ReadByte()
{
    if (bitShift_ == 0) {
        lastByte_ = nextRaw();
        return lastByte_;
    }
    // Joins the unused low bits of the old byte to the top bits of the next one. With a shift of
    // 2, 0x3F followed by 0x80 gives 0xFC | 0x02 = 0xFE. Eight bits go in and eight come out, so
    // bitShift_ stays as it is.
    const uint8_t n = nextRaw();
    const uint8_t value = static_cast<uint8_t>((lastByte_ << bitShift_) | (n >> (8 - bitShift_)));
    lastByte_ = n;
    return value;
}

// Fetches the whole block in one copy and then shifts it in place, with the same result as count
// calls of ReadByte. A count of 0 returns before the stream or the bit state is touched.
void DwgStreamReaderBase::readRaw(uint8_t *out, size_t count)
{
    if (count == 0)
        return;
    if (window_.data) {
        // The remaining length is compared by subtraction, after the check that at lies before the
        // end, so a huge count cannot overflow the sum.
        const size_t at = *window_.position;
        if (at >= *window_.end || *window_.end - at < count) {
            // The stream reads what is left, then fails.
            if (at < *window_.end) *window_.position = *window_.end;
            ThrowEndOfStream();
        }
        std::memcpy(out, window_.data + at, count);
        *window_.position = at + count;
    } else if (stream_->Read(out, count) != count) {
        ThrowEndOfStream();
    }
    // At offset 0 the copied bytes are already the values, and lastByte_ may stay stale because no
    // bit of it is pending.
    if (bitShift_ == 0)
        return;
    const int s = bitShift_;
    uint8_t pending = lastByte_;
    for (size_t i = 0; i < count; ++i) {
        // The unshifted byte is saved before out[i] is overwritten, since its low bits open the
        // next value. With a shift of 4 and 0x0A pending, 0xBC 0xDE becomes 0xAB 0xCD and 0xDE
        // stays pending.
        const uint8_t n = out[i];
        out[i] = static_cast<uint8_t>((pending << s) | (n >> (8 - s)));
        pending = n;
    }
    lastByte_ = pending;
}

io::Bytes DwgStreamReaderBase::ReadBytes(int64_t count)
{
    if (count < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "Length cannot be negative.", "count");
    // A large count is held against the bytes left before memory is allocated, so a corrupt length
    // fails at once instead of asking for gigabytes. The position still goes to the end, as after
    // a short read. Small counts leave the check to readRaw.
    if (count > 4096 && count > stream_->Length() - stream_->Position()) {
        stream_->SetPosition(stream_->Length());
        ThrowEndOfStream();
    }
    io::Bytes bytes(static_cast<size_t>(count));
    readRaw(bytes.data(), bytes.size());
    return bytes;
}

// ---- raw values ------------------------------------------------------------------------

int16_t DwgStreamReaderBase::ReadShort()
{
    uint8_t b[2];
    readRaw(b, 2);
    // Low byte first: 0x34 0x12 gives 0x1234.
    return static_cast<int16_t>(b[0] | (b[1] << 8));
}

int16_t DwgStreamReaderBase::ReadShort(const io::IEndianConverter &converter)
{
    uint8_t b[2];
    readRaw(b, 2);
    return converter.ToInt16(b, 2, 0);
}

uint16_t DwgStreamReaderBase::ReadUShort() { return static_cast<uint16_t>(ReadShort()); }

uint32_t DwgStreamReaderBase::ReadUInt()
{
    uint8_t b[4];
    readRaw(b, 4);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

int32_t DwgStreamReaderBase::ReadInt() { return static_cast<int32_t>(ReadUInt()); }

uint64_t DwgStreamReaderBase::ReadRawULong()
{
    uint8_t b[8];
    readRaw(b, 8);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return v;
}

int64_t DwgStreamReaderBase::ReadLong() { return static_cast<int64_t>(ReadRawULong()); }

double DwgStreamReaderBase::ReadDouble()
{
    uint8_t b[8];
    readRaw(b, 8);
    return DoubleOf(b);
}

XY DwgStreamReaderBase::Read2RawDouble()
{
    // x is read in a statement of its own because C++ does not fix the order in which constructor
    // arguments are evaluated; two reads in one call could swap the coordinates. The other point
    // readers do the same.
    const double x = ReadDouble();
    return XY(x, ReadDouble());
}

XYZ DwgStreamReaderBase::Read3RawDouble()
{
    const double x = ReadDouble();
    const double y = ReadDouble();
    return XYZ(x, y, ReadDouble());
}

// ---- compressed codes ------------------------------------------------------------------

int16_t DwgStreamReaderBase::ReadBitShort()
{
    // The byte form is unsigned: code 1 followed by 0xFF gives 255, not -1. Code 3 holds the value
    // 256 without further bits.
    switch (Read2Bits()) {
    case 0: return ReadShort();
    case 1: return ReadByte();
    case 2: return 0;
    default: return 256;
    }
}

int32_t DwgStreamReaderBase::ReadBitLong()
{
    switch (Read2Bits()) {
    case 0: return ReadInt();
    case 1: return ReadByte();
    case 2: return 0;
    // Code 3 has no meaning here, unlike in ReadBitShort, so it fails instead of giving a value.
    default: throw CadException(ErrorKind::InvalidOperation, "Failed to read ReadBitLong");
    }
}

// Three bits, highest first, give the number of bytes that follow, lowest byte first: a count of 2
// with 0x34 0x12 gives 0x1234. A count of 0 gives 0, and with at most 7 bytes the result is never
// negative.
int64_t DwgStreamReaderBase::ReadBitLongLong()
{
    int n = 0;
    for (int i = 0; i < 3; ++i)
        n = (n << 1) | (ReadBit() ? 1 : 0);
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint64_t(ReadByte()) << (8 * i);
    return static_cast<int64_t>(v);
}

double DwgStreamReaderBase::ReadBitDouble()
{
    switch (Read2Bits()) {
    case 0: return ReadDouble();
    case 1: return 1.0;
    case 2: return 0.0;
    default: ThrowFailedToRead("ReadBitDouble");
    }
}

XY DwgStreamReaderBase::Read2BitDouble()
{
    const double x = ReadBitDouble();
    return XY(x, ReadBitDouble());
}

XYZ DwgStreamReaderBase::Read3BitDouble()
{
    const double x = ReadBitDouble();
    const double y = ReadBitDouble();
    return XYZ(x, y, ReadBitDouble());
}

// Patches the little-endian bytes of the default with the ones stored. The codes differ from
// ReadBitDouble: 0 is the default itself and 3 a full double.
double DwgStreamReaderBase::ReadBitDoubleWithDefault(double defaultValue)
{
    uint8_t b[8];
    uint64_t bits;
    std::memcpy(&bits, &defaultValue, 8);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(bits >> (8 * i));
    switch (Read2Bits()) {
    case 0: return defaultValue;
    // Replaces the low four bytes and keeps the upper half. With a default of 1.0, the bytes 00 00
    // 00 80 give 1 + 2^-21.
    case 1: readRaw(b, 4); break;
    case 2:
        // Bytes 4 and 5 are stored ahead of bytes 0 to 3, so the two reads must keep this order.
        // Bytes 6 and 7, with the sign and the exponent, stay those of the default.
        readRaw(b + 4, 2);
        readRaw(b, 4);
        break;
    default: return ReadDouble();
    }
    return DoubleOf(b);
}

XY DwgStreamReaderBase::Read2BitDoubleWithDefault(const XY &d)
{
    const double x = ReadBitDoubleWithDefault(d.X);
    return XY(x, ReadBitDoubleWithDefault(d.Y));
}

XYZ DwgStreamReaderBase::Read3BitDoubleWithDefault(const XYZ &d)
{
    const double x = ReadBitDoubleWithDefault(d.X);
    const double y = ReadBitDoubleWithDefault(d.Y);
    return XYZ(x, y, ReadBitDoubleWithDefault(d.Z));
}

uint64_t DwgStreamReaderBase::ReadModularChar()
{
    // The decoder gets its bytes through ReadByte, so the code may start at any bit offset.
    return DecodeModularChar([this] { return ReadByte(); });
}

int64_t DwgStreamReaderBase::ReadSignedModularChar()
{
    return DecodeSignedModularChar([this] { return ReadByte(); });
}

// Each 16-bit word carries 15 bits, the lowest group first, and its top bit says that another word
// follows. The bytes 0x34 0x92 0x01 0x00 give 0x1234 + (1 << 15) = 0x9234.
int32_t DwgStreamReaderBase::ReadModularShort()
{
    uint32_t value = 0;
    int shift = 0;
    uint8_t b1;
    do {
        const uint8_t b0 = ReadByte();
        b1 = ReadByte();
        const uint32_t word = b0 | (uint32_t(b1 & 0x7F) << 8);
        // Shifting a 32-bit value by 32 or more is undefined, so later words are read but add
        // nothing. Reading them still leaves the stream behind the whole number.
        if (shift < 32)
            value |= word << shift;
        shift += 15;
    } while (b1 & 0x80);
    return static_cast<int32_t>(value);
}

uint64_t DwgStreamReaderBase::HandleReference(uint64_t referenceHandle)
{
    document::DwgReferenceType type;
    return HandleReference(referenceHandle, type);
}

uint64_t DwgStreamReaderBase::HandleReference(uint64_t referenceHandle, document::DwgReferenceType &referenceType)
{
    // Bytes in memory with room for the longest reference: its bytes taken from them at once.
    // A form that fails is read byte by byte below.
    if (window_.data) {
        uint64_t handle = 0;
        unsigned code = 0;
        auto take = [&](uint64_t h, unsigned c) {
            handle = h;
            code = c;
        };
        const size_t read = bitShift_ == 0 ? windowReferences<false>(1, referenceHandle, take)
                                           : windowReferences<true>(1, referenceHandle, take);
        // When nothing was taken, because fewer than nine bytes are left or the form is not
        // accepted, position and bit state are unchanged and the byte-by-byte read starts from the
        // same place.
        if (read == 1) {
            referenceType = static_cast<document::DwgReferenceType>(code & 3);
            return handle;
        }
    }
    // The high half of the first byte is the code, the low half the number of bytes that follow.
    // 0x52 0x01 0x2A is code 5 with two bytes, handle 0x12A.
    const uint8_t form = ReadByte();
    const int code = form >> 4;
    const int counter = form & 0x0F;
    referenceType = static_cast<document::DwgReferenceType>(code & 3);
    auto counted = [&]() -> uint64_t {
        // More than eight bytes would not fit the 64-bit handle.
        if (counter > 8)
            throw CadException(ErrorKind::IndexOutOfRange, "Index was outside the bounds of the array.");
        // Handle bytes come highest first, unlike the raw integers above.
        uint64_t v = 0;
        for (int i = 0; i < counter; ++i)
            v = (v << 8) | ReadByte();
        return v;
    };
    switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 5: return counted();
    // Codes 6 and 8 mean the next and the previous handle and read no further bytes. Codes 0xA and
    // 0xC add or subtract an offset: against handle 0x100, 0xA1 0x05 gives 0x105 and 0xC1 0x05
    // gives 0xFB.
    case 6: return referenceHandle + 1;
    case 8: return referenceHandle - 1;
    case 0xA: return referenceHandle + counted();
    case 0xC: return referenceHandle - counted();
    default:
        throw CadException(ErrorKind::FormatError,
                           "[HandleReference] invalid reference code with value: " + std::to_string(code));
    }
}

std::string DecodeUnicodeEscapes(const std::string &value)
{
    if (value.find("\\U+") == std::string::npos && value.find("\\u+") == std::string::npos)
        return value;
    // Tells whether a complete seven-character escape starts at the given place, which may lie
    // past the end of the text. unit is meaningful only after a true result, since a bad digit can
    // leave it half built.
    auto hex = [&value](size_t at, unsigned &unit) {
        if (at + 7 > value.size() || value[at] != '\\' || (value[at + 1] != 'U' && value[at + 1] != 'u') ||
            value[at + 2] != '+')
            return false;
        unit = 0;
        for (size_t i = at + 3; i < at + 7; ++i) {
            const char c = value[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        return true;
    };
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        unsigned unit;
        if (!hex(i, unit)) {
            // Anything that is not a full escape is copied byte by byte, so UTF-8 sequences and
            // cut-off escapes such as \U+12 pass unchanged.
            out.push_back(value[i++]);
            continue;
        }
        unsigned low;
        // A high surrogate must be followed directly by an escaped low one. \U+D83D\U+DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both escapes, 14 characters, are skipped.
        if (unit >= 0xD800 && unit < 0xDC00 && hex(i + 7, low) && low >= 0xDC00 && low < 0xE000) {
            io::AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 14;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            out.append(value, i, 7); // a lone surrogate stays as written
            i += 7;
        } else {
            io::AppendUtf8(out, unit);
            i += 7;
        }
    }
    return out;
}

std::string DwgStreamReaderBase::ReadVariableText()
{
    // The length is unsigned: up to 65535 bytes.
    const uint16_t n = static_cast<uint16_t>(ReadBitShort());
    if (n == 0)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    readRaw(bytes.data(), bytes.size());
    // Characters outside the code page come as \U+XXXX escapes.
    return DecodeUnicodeEscapes(WithoutNul(GetEncoding()->GetString(bytes)));
}

std::string DwgStreamReaderBase::ReadTextUnicode()
{
    const uint16_t n = static_cast<uint16_t>(ReadShort());
    // The code page index is present even for an empty text, so it must be read before the early
    // return.
    const uint8_t index = ReadByte();
    if (n == 0)
        return {};
    const io::CodePage page = document::CadUtils::GetCodePage(static_cast<int>(index));
    std::shared_ptr<const io::Encoding> encoding;
    // An unknown index falls back to the default encoding. For a known page the listed encodings
    // are tried first, then the general lookup. NULs and escapes stay in the result, unlike in
    // ReadVariableText.
    if (page == io::CodePage::Unknown) {
        encoding = io::Encoding::Default();
    } else {
        encoding = io::TextEncoding::GetListedEncoding(page);
        if (!encoding)
            encoding = io::Encoding::GetEncoding(static_cast<int32_t>(page));
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    readRaw(bytes.data(), bytes.size());
    return encoding->GetString(bytes);
}

// The length counts UTF-16 units, not bytes: 3 means six bytes. No escapes are decoded here.
std::string DwgStreamReaderAC21::ReadVariableText()
{
    const uint16_t n = static_cast<uint16_t>(ReadBitShort());
    if (n == 0)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
    readRaw(bytes.data(), bytes.size());
    return DecodeUtf16(bytes.data(), static_cast<size_t>(n));
}

// The length is a raw short, not a bit short, and no code page index follows it as it does in the
// base class.
std::string DwgStreamReaderAC21::ReadTextUnicode()
{
    const uint16_t n = static_cast<uint16_t>(ReadShort());
    if (n == 0)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
    readRaw(bytes.data(), bytes.size());
    return DecodeUtf16(bytes.data(), static_cast<size_t>(n));
}

// ---- colours, extrusion, thickness, object type ----------------------------------------

Color DwgStreamReaderBase::ReadColorByIndex() { return Color(ReadBitShort()); }

Color DwgStreamReaderBase::ReadCmColor(bool) { return Color(ReadBitShort()); }

Color DwgStreamReaderBase::ReadEnColor(Transparency &transparency, bool &isBookColor)
{
    // Both outputs are set although this form stores neither, so callers need not know the
    // version.
    transparency = Transparency::ByLayer;
    isBookColor = false;
    return Color(ReadBitShort());
}

// The whole value 0xC0000000 is tested first, as it would otherwise come out as a black true
// colour. Then bit 0x01000000 marks an index: 0xC3000005 is index 5, while 0xC2FF8000 is the true
// colour 255, 128, 0.
Color ColorOfCmValue(uint32_t v)
{
    if (v == 0xC0000000u)
        return Color::ByLayer;
    if (v & 0x01000000u)
        return Color(static_cast<int16_t>(v & 0xFF));
    return Color(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v));
}

Color DwgStreamReaderAC18::ReadCmColor(bool)
{
    const int16_t index = ReadBitShort();
    const Color color = ColorOfCmValue(static_cast<uint32_t>(ReadBitLong())).WithStoredIndex(index);
    // Bits 1 and 2 each announce a text. The texts are dropped but must be read, or the next field
    // would start inside them. The call is virtual, so the R2007 classes read them as UTF-16.
    const uint8_t names = ReadByte();
    if (names & 1)
        ReadVariableText();
    if (names & 2)
        ReadVariableText();
    return color;
}

Color DwgStreamReaderAC18::ReadEnColor(Transparency &transparency, bool &isBookColor)
{
    transparency = Transparency::ByLayer;
    isBookColor = false;
    const uint16_t flags = static_cast<uint16_t>(ReadBitShort());
    // Zero flags are the entire colour: no value and no transparency follow.
    if (flags == 0) {
        transparency = Transparency::Opaque;
        return Color::ByBlock;
    }
    Color color;
    // Tested before 0x8000 so that, with both bits set, the single colour value is read once.
    if (flags & 0x4000) {
        // A book colour always carries its colour value, in the form of a CMC value.
        isBookColor = true;
        color = ColorOfCmValue(static_cast<uint32_t>(ReadBitLong()));
    } else if (flags & 0x8000) {
        // The low 24 bits are the colour, and the low byte of the flags is kept beside it as the
        // stored index.
        const uint32_t v = static_cast<uint32_t>(ReadBitLong());
        color = Color(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v))
                    .WithStoredIndex(static_cast<int16_t>(flags & 0xFF));
    } else {
        color = Color(static_cast<int16_t>(flags & 0x0FFF));
    }
    // The transparency comes after the colour value, so it is read last in each form. Flags 0x2005
    // mean index 5 followed by a transparency.
    if (flags & 0x2000)
        transparency = Transparency::FromAlphaValue(ReadBitLong());
    return color;
}

XYZ DwgStreamReaderBase::ReadBitExtrusion() { return Read3BitDouble(); }

double DwgStreamReaderBase::ReadBitThickness() { return ReadBitDouble(); }

// A set bit stands for the Z axis and nothing follows it; a clear one is followed by the three
// full coordinates.
XYZ DwgStreamReaderAC15::ReadBitExtrusion() { return ReadBit() ? XYZ::AxisZ : Read3BitDouble(); }

double DwgStreamReaderAC15::ReadBitThickness() { return ReadBit() ? 0.0 : ReadBitDouble(); }

document::ObjectType DwgStreamReaderBase::ReadObjectType()
{
    return static_cast<document::ObjectType>(ReadBitShort());
}

document::ObjectType DwgStreamReaderAC24::ReadObjectType()
{
    // Code 0 is a plain byte and code 1 a byte counted from 0x1F0, so 0x05 gives 0x1F5. Codes 2
    // and 3 both read a full short.
    switch (Read2Bits()) {
    case 0: return static_cast<document::ObjectType>(ReadByte());
    case 1: return static_cast<document::ObjectType>(ReadByte() + 0x1F0);
    default: return static_cast<document::ObjectType>(ReadShort());
    }
}

// ---- dates -----------------------------------------------------------------------------

CadDateTime DwgStreamReaderBase::JulianToDate(int64_t day, int64_t milliseconds)
{
    // Day 0 is what writers store for a date never set.
    if (day == 0)
        return CadDateTime{};
    // 1970-01-01 plus (day - 2440587.5) days: half a day past the day number's midnight.
    const int64_t days = kUnixEpochDays + (day - 2440588);
    // The day is bounded before it is multiplied, and -1 sends a bad one to the throw below.
    // Negative milliseconds count as 0, and a day's worth or more carries into the date. Day
    // 2440588 with 0 milliseconds gives 1970-01-01 12:00.
    int64_t ms = (days < -kMaxDays - 1 || days > kMaxDays) ? -1
                                                           : days * kMsPerDay + kMsPerDay / 2 + std::max<int64_t>(milliseconds, 0);
    if (ms < 0 || ms >= kMaxDays * kMsPerDay)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The date is outside the years 1 to 9999.", "day");
    CadDateTime out;
    CivilFromDays(ms / kMsPerDay, out.Year, out.Month, out.Day);
    const int64_t t = ms % kMsPerDay;
    out.Hour = static_cast<int>(t / 3600000);
    out.Minute = static_cast<int>(t / 60000 % 60);
    out.Second = static_cast<int>(t / 1000 % 60);
    out.Millisecond = static_cast<int>(t % 1000);
    return out;
}

CadDateTime DwgStreamReaderBase::Read8BitJulianDate()
{
    // Two raw integers, where ReadDateTime takes two bit longs. Both are read even when the day is
    // 0, so the reader ends up behind the pair either way.
    const int64_t day = ReadInt();
    return JulianToDate(day, ReadInt());
}

CadDateTime DwgStreamReaderBase::ReadDateTime()
{
    const int64_t day = ReadBitLong();
    return JulianToDate(day, ReadBitLong());
}

CadTimeSpan DwgStreamReaderBase::ReadTimeSpan()
{
    const int64_t days = ReadBitLong();
    const int64_t ms = ReadBitLong();
    CadTimeSpan span;
    // A negative part gives an empty span instead of an error; both numbers have been read by
    // then, so reading can go on.
    if (days < 0 || ms < 0)
        return span;
    // Whole days in the milliseconds are carried over: 1 day and 90000000 ms become 2 days and 1
    // hour.
    span.Days = days + ms / kMsPerDay;
    const int64_t t = ms % kMsPerDay;
    span.Hours = static_cast<int>(t / 3600000);
    span.Minutes = static_cast<int>(t / 60000 % 60);
    span.Seconds = static_cast<int>(t / 1000 % 60);
    span.Milliseconds = static_cast<int>(t % 1000);
    return span;
}

// ---- positioning -----------------------------------------------------------------------

void DwgStreamReaderBase::SetPosition(int64_t position)
{
    stream_->SetPosition(position);
    bitShift_ = 0;
}

int64_t DwgStreamReaderBase::PositionInBits() const
{
    const int64_t bits = stream_->Position() * 8;
    // The stream already stands behind the partly used byte, so its unused bits are taken off.
    // Byte position 5 with a shift of 3 is 40 - 5 = bit 35.
    return bitShift_ ? bits - (8 - bitShift_) : bits;
}

void DwgStreamReaderBase::SetPositionInBits(int64_t position)
{
    SetPosition(position >> 3);
    // Inside a byte the other reads expect it in lastByte_, so it is loaded here. Bit 35 loads
    // byte 4 and sets a shift of 3. On a byte boundary nothing is fetched, so the very end of the
    // stream is a valid target.
    bitShift_ = static_cast<int>(position & 7);
    if (bitShift_ != 0)
        lastByte_ = nextRaw();
}

void DwgStreamReaderBase::Advance(int count)
{
    // Moves the stream directly, because the reader's own SetPosition would clear the bit offset.
    // The ReadByte that follows covers the last byte of the distance and refreshes lastByte_, so
    // the pending bits belong to the new place.
    if (count > 1)
        stream_->SetPosition(stream_->Position() + count - 1);
    ReadByte();
}

void DwgStreamReaderBase::AdvanceByte() { lastByte_ = nextRaw(); }

uint16_t DwgStreamReaderBase::ResetShift()
{
    // Clearing the shift drops the rest of the current byte. The two bytes after it are taken
    // unshifted, low one first, and the reader is left on a byte boundary.
    bitShift_ = 0;
    const uint8_t b1 = nextRaw();
    const uint8_t b2 = nextRaw();
    lastByte_ = b2;
    return static_cast<uint16_t>(b2 * 256 + b1);
}

// The string data is found backwards: the flag bit stands last, its 16-bit size directly before
// it, and the data before the size. With the flag at bit 1000 and a size of 200 bits, the size
// starts at 984 and the data at 784, which is returned.
int64_t DwgStreamReaderBase::SetPositionByFlag(int64_t position)
{
    SetPositionInBits(position);
    if (!ReadBit()) {
        isEmpty_ = true;
        // Without string data the reader is parked at the end, so a stray read fails instead of
        // decoding bits of other fields.
        SetPosition(stream_->Length());
        return position;
    }
    int64_t e = position - 16;
    SetPositionInBits(e);
    uint64_t size = static_cast<uint16_t>(ReadShort());
    // The top bit says that a second word, 16 bits further back, holds the upper part of the size.
    // 0x8010 with an upper word of 1 means 0x10 + 0x8000 = 32784 bits. e follows the earlier word,
    // because the data ends where that word begins.
    if (size & 0x8000) {
        e -= 16;
        SetPositionInBits(e);
        const uint64_t hi = static_cast<uint16_t>(ReadShort());
        size = (size & 0x7FFF) + hi * 0x8000;
    }
    const int64_t start = e - static_cast<int64_t>(size);
    SetPositionInBits(start);
    return start;
}

} // namespace ostrel::dwg
