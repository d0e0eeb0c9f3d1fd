// The DWG bit-level reader: the bit codes of every DWG section and object record, read from
// the most significant bit of each byte down, with one reader class per version family.
#pragma once

#include "document/acad_version.h"
#include "document/cad_utils.h"
#include "document/color.h"
#include "document/object_type.h"
#include "io/stream_io.h"
#include "math/vector.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrel::dwg {

// The enumeration name of a version ("AC1009", "MC0_0"), or its number when it has none.
std::string VersionName(document::ACadVersion version);

// The text with its \U+XXXX escapes turned into the characters (pairs of surrogate escapes
// joined); other text is kept.
std::string DecodeUnicodeEscapes(const std::string &value);

// A colour of the R2004 CMC value: ByLayer, an index in the low byte, or a true colour.
document::Color ColorOfCmValue(uint32_t value);

// What every reader of DWG bit data offers (the bit readers and the merged object reader).
class IDwgStreamReader {
public:
    virtual ~IDwgStreamReader() = default;

    virtual int BitShift() const = 0;
    virtual const std::shared_ptr<const io::Encoding> &GetEncoding() const = 0;
    virtual void SetEncoding(std::shared_ptr<const io::Encoding> encoding) = 0;
    virtual bool IsEmpty() const = 0;
    // Byte position of the stream; setting it drops the pending bits.
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    virtual const std::shared_ptr<io::Stream> &GetStream() const = 0;

    // Moves on by max(count, 1) bytes, keeping the bit offset.
    virtual void Advance(int count) = 0;
    // Moves on by 8 bits.
    virtual void AdvanceByte() = 0;
    // H against reference handle 0, against a reference handle, and giving the reference type.
    virtual uint64_t HandleReference() = 0;
    virtual uint64_t HandleReference(uint64_t referenceHandle) = 0;
    virtual uint64_t HandleReference(uint64_t referenceHandle, document::DwgReferenceType &referenceType) = 0;
    virtual int64_t PositionInBits() const = 0;

    virtual math::XY Read2BitDouble() = 0;
    virtual math::XY Read2BitDoubleWithDefault(const math::XY &defaultValue) = 0;
    virtual uint8_t Read2Bits() = 0;
    virtual math::XY Read2RawDouble() = 0;
    virtual math::XYZ Read3BitDouble() = 0;
    virtual math::XYZ Read3BitDoubleWithDefault(const math::XYZ &defaultValue) = 0;
    virtual math::XYZ Read3RawDouble() = 0;
    virtual document::CadDateTime Read8BitJulianDate() = 0;
    virtual bool ReadBit() = 0;
    virtual int16_t ReadBitAsShort() = 0;
    virtual double ReadBitDouble() = 0;
    virtual double ReadBitDoubleWithDefault(double defaultValue) = 0;
    virtual math::XYZ ReadBitExtrusion() = 0;
    virtual int32_t ReadBitLong() = 0;
    virtual int64_t ReadBitLongLong() = 0;
    virtual int16_t ReadBitShort() = 0;
    virtual bool ReadBitShortAsBool() = 0;
    virtual double ReadBitThickness() = 0;
    virtual uint8_t ReadByte() = 0;
    virtual io::Bytes ReadBytes(int64_t count) = 0;
    virtual document::Color ReadCmColor(bool useTextStream = false) = 0;
    virtual document::Color ReadColorByIndex() = 0;
    virtual document::CadDateTime ReadDateTime() = 0;
    virtual double ReadDouble() = 0;
    virtual document::Color ReadEnColor(document::Transparency &transparency, bool &isBookColor) = 0;
    virtual int32_t ReadInt() = 0;
    virtual uint64_t ReadModularChar() = 0;
    virtual int32_t ReadModularShort() = 0;
    virtual document::ObjectType ReadObjectType() = 0;
    virtual char16_t ReadRawChar() = 0;
    virtual int64_t ReadRawLong() = 0;
    virtual uint64_t ReadRawULong() = 0;
    virtual io::Bytes ReadSentinel() = 0;
    virtual int16_t ReadShort() = 0;
    // RS in the byte order of the converter (the type-parameter form below).
    virtual int16_t ReadShort(const io::IEndianConverter &converter) = 0;
    template <class C> int16_t ReadShort() { return ReadShort(C()); }
    virtual int64_t ReadSignedModularChar() = 0;
    virtual std::string ReadTextUnicode() = 0;
    virtual document::CadTimeSpan ReadTimeSpan() = 0;
    virtual uint32_t ReadUInt() = 0;
    virtual std::string ReadVariableText() = 0;
    // Drops the pending bits and reads a raw little-endian 16-bit value.
    virtual uint16_t ResetShift() = 0;
    // Finds the string data of a record from the bit position of its flag bit.
    virtual int64_t SetPositionByFlag(int64_t position) = 0;
    virtual void SetPositionInBits(int64_t position) = 0;
};

// The reader of R13 to R2004 data; the version subclasses override what changed since.
class DwgStreamReaderBase : public io::StreamIO, public IDwgStreamReader {
public:
    // The reader of the version's family over the stream: the stream itself from its position,
    // or an in-memory copy of all of it when copy is set or the stream cannot seek. A given
    // encoding becomes the reader's.
    static std::unique_ptr<DwgStreamReaderBase> GetStreamHandler(
        document::ACadVersion version, std::shared_ptr<io::Stream> stream,
        std::shared_ptr<const io::Encoding> encoding = nullptr, bool copy = false);

    int BitShift() const override { return bitShift_; }
    const std::shared_ptr<const io::Encoding> &GetEncoding() const override { return StreamIO::GetEncoding(); }
    void SetEncoding(std::shared_ptr<const io::Encoding> encoding) override { StreamIO::SetEncoding(std::move(encoding)); }
    bool IsEmpty() const override { return isEmpty_; }
    int64_t Position() const override { return stream_->Position(); }
    void SetPosition(int64_t position) override;
    const std::shared_ptr<io::Stream> &GetStream() const override { return StreamIO::GetStream(); }
    int64_t Length() const override { return stream_->Length(); }

    void Advance(int count) override;
    void AdvanceByte() override;
    uint64_t HandleReference() override { return HandleReference(0); }
    uint64_t HandleReference(uint64_t referenceHandle) override;
    uint64_t HandleReference(uint64_t referenceHandle, document::DwgReferenceType &referenceType) override;
    // count handle references against referenceHandle, each given to take(handle) in turn: as
    // many calls of HandleReference, with the bytes in memory taken in one loop.
    template <class Take> void HandleReferences(size_t count, uint64_t referenceHandle, Take &&take)
    {
        size_t i = 0;
        if (window_.data) {
            auto given = [&take](uint64_t handle, unsigned) { take(handle); };
            i = bitShift_ == 0 ? windowReferences<false>(count, referenceHandle, given)
                               : windowReferences<true>(count, referenceHandle, given);
        }
        for (; i < count; ++i) take(HandleReference(referenceHandle));
    }
    int64_t PositionInBits() const override;

    math::XY Read2BitDouble() override;
    math::XY Read2BitDoubleWithDefault(const math::XY &defaultValue) override;
    uint8_t Read2Bits() override;
    math::XY Read2RawDouble() override;
    math::XYZ Read3BitDouble() override;
    math::XYZ Read3BitDoubleWithDefault(const math::XYZ &defaultValue) override;
    math::XYZ Read3RawDouble() override;
    document::CadDateTime Read8BitJulianDate() override;
    bool ReadBit() override;
    int16_t ReadBitAsShort() override { return ReadBit() ? 1 : 0; }
    double ReadBitDouble() override;
    double ReadBitDoubleWithDefault(double defaultValue) override;
    math::XYZ ReadBitExtrusion() override;
    int32_t ReadBitLong() override;
    int64_t ReadBitLongLong() override;
    int16_t ReadBitShort() override;
    bool ReadBitShortAsBool() override { return ReadBitShort() != 0; }
    double ReadBitThickness() override;
    uint8_t ReadByte() override;
    io::Bytes ReadBytes(int64_t count) override;
    document::Color ReadCmColor(bool useTextStream = false) override;
    document::Color ReadColorByIndex() override;
    document::CadDateTime ReadDateTime() override;
    double ReadDouble() override;
    document::Color ReadEnColor(document::Transparency &transparency, bool &isBookColor) override;
    int32_t ReadInt() override;
    uint64_t ReadModularChar() override;
    int32_t ReadModularShort() override;
    document::ObjectType ReadObjectType() override;
    char16_t ReadRawChar() override { return ReadByte(); }
    int64_t ReadRawLong() override { return ReadInt(); }
    uint64_t ReadRawULong() override;
    io::Bytes ReadSentinel() override { return ReadBytes(16); }
    int16_t ReadShort() override;
    int16_t ReadShort(const io::IEndianConverter &converter) override;
    using IDwgStreamReader::ReadShort;
    int64_t ReadSignedModularChar() override;
    std::string ReadTextUnicode() override;
    document::CadTimeSpan ReadTimeSpan() override;
    uint32_t ReadUInt() override;
    std::string ReadVariableText() override;
    uint16_t ResetShift() override;
    int64_t SetPositionByFlag(int64_t position) override;
    void SetPositionInBits(int64_t position) override;

    // StreamIO's other typed reads, bit-exact through the same byte rule.
    uint16_t ReadUShort();
    int64_t ReadLong();
    uint64_t ReadULong() { return ReadRawULong(); }

    // The Julian pair (day number, milliseconds of the day) as a date-time; a result outside
    // the years 1 to 9999 fails with argument out of range.
    static document::CadDateTime JulianToDate(int64_t day, int64_t milliseconds);

protected:
    explicit DwgStreamReaderBase(std::shared_ptr<io::Stream> stream);

    // count bytes by the byte rule into out.
    void readRaw(uint8_t *out, size_t count);
    // One stream byte, unshifted; end of stream fails.
    uint8_t nextRaw()
    {
        if (window_.data) {
            if (*window_.position >= *window_.end) nextRawAtEnd();
            return window_.data[(*window_.position)++];
        }
        return nextRawFromStream();
    }
    uint8_t nextRawFromStream();
    [[noreturn]] void nextRawAtEnd();
    // The stream's bytes in memory, when it has them: read without a call per byte.
    io::Stream::Window window_;
    // References read from the window while it holds the longest one, each given to
    // take(handle, code); the number read. A form the loop does not take is left for the byte
    // by byte read.
    template <bool Shifted, class Take> size_t windowReferences(size_t count, uint64_t referenceHandle, Take &take)
    {
        size_t at = *window_.position;
        const size_t end = *window_.end;
        const unsigned shift = unsigned(bitShift_);
        uint8_t last = lastByte_;
        size_t i = 0;
        for (; i < count && at < end && end - at >= 9; ++i) {
            const uint8_t *p = window_.data + at;
            const auto byteAt = [p, shift, last](size_t k) -> uint8_t {
                if constexpr (!Shifted) {
                    (void)shift, (void)last;
                    return p[k];
                } else
                    return static_cast<uint8_t>(((k == 0 ? last : p[k - 1]) << shift) | (p[k] >> (8 - shift)));
            };
            const uint8_t form = byteAt(0);
            const unsigned code = form >> 4, counter = form & 0x0F;
            const bool counts = code <= 5 || code == 0xA || code == 0xC;
            if (counter > 8 || !(counts || code == 6 || code == 8)) break;
            const size_t used = counts ? 1 + counter : 1;
            uint64_t v = 0;
            for (size_t k = 1; k < used; ++k) v = (v << 8) | byteAt(k);
            at += used;
            last = p[used - 1];
            switch (code) {
            case 6: v = referenceHandle + 1; break;
            case 8: v = referenceHandle - 1; break;
            case 0xA: v = referenceHandle + v; break;
            case 0xC: v = referenceHandle - v; break;
            default: break;
            }
            // Stored before the handle is given on, so that take may fail with the reader in place.
            *window_.position = at;
            lastByte_ = last;
            take(v, code);
        }
        return i;
    }

    int bitShift_ = 0;
    bool isEmpty_ = false;
    uint8_t lastByte_ = 0;
};

// R13 and R14.
class DwgStreamReaderAC12 : public DwgStreamReaderBase {
public:
    explicit DwgStreamReaderAC12(std::shared_ptr<io::Stream> stream, bool resetPosition = false);
};

// R2000: the extrusion and thickness have a one-bit default form.
class DwgStreamReaderAC15 : public DwgStreamReaderAC12 {
public:
    using DwgStreamReaderAC12::DwgStreamReaderAC12;
    math::XYZ ReadBitExtrusion() override;
    double ReadBitThickness() override;
};

// R2004: colours with true colours, names and transparency.
class DwgStreamReaderAC18 : public DwgStreamReaderAC15 {
public:
    using DwgStreamReaderAC15::DwgStreamReaderAC15;
    document::Color ReadCmColor(bool useTextStream = false) override;
    document::Color ReadEnColor(document::Transparency &transparency, bool &isBookColor) override;
};

// R2007: texts are UTF-16.
class DwgStreamReaderAC21 : public DwgStreamReaderAC18 {
public:
    using DwgStreamReaderAC18::DwgStreamReaderAC18;
    std::string ReadTextUnicode() override;
    std::string ReadVariableText() override;
};

// R2010 to R2018: the object type has its own two-bit form.
class DwgStreamReaderAC24 : public DwgStreamReaderAC21 {
public:
    using DwgStreamReaderAC21::DwgStreamReaderAC21;
    document::ObjectType ReadObjectType() override;
};

} // namespace ostrel::dwg
