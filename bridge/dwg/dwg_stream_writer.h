// The DWG bit-level writer: every bit code the reader decodes, in the compressed form the
// format prefers, bits gathered from the most significant bit of each byte down.
#pragma once

#include "document/acad_version.h"
#include "document/cad_object.h"
#include "document/cad_utils.h"
#include "document/color.h"
#include "document/object_type.h"
#include "io/cad_exception.h"
#include "io/stream.h"
#include "io/stream_io.h"
#include "math/vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::dwg {

// The Julian pair written for a date: an unset date (0001-01-01) is written as its own Julian
// day, which every reader accepts and ours reads back as unset.
void DwgJulianDate(const document::CadDateTime &date, int32_t &day, int32_t &milliseconds);

// The bytes of a text in a code page; a character the page cannot hold is written as \U+XXXX
// (one escape per UTF-16 unit).
std::vector<uint8_t> CodePageTextBytes(const io::Encoding &encoding, const std::string &value);

// A text longer than its length field holds; the object writer names the record.
class DwgTextTooLong : public CadException {
public:
    explicit DwgTextTooLong(std::string message) : CadException(ErrorKind::NotSupported, std::move(message)) {}
};

// The R2004 CMC value of a colour: ByLayer, an index or a true colour.
uint32_t CmColorValue(const document::Color &color);

// What every writer of DWG bit data offers (the bit writers and the merged object writer).
class IDwgStreamWriter {
public:
    virtual ~IDwgStreamWriter() = default;

    virtual const std::shared_ptr<const io::Encoding> &GetEncoding() const = 0;
    virtual IDwgStreamWriter &Main() = 0;
    virtual const std::shared_ptr<io::Stream> &GetStream() const = 0;
    virtual int64_t PositionInBits() const = 0;
    virtual int64_t SavedPositionInBits() const = 0;

    virtual void WriteBytes(const io::Bytes &bytes) = 0;
    virtual void WriteBytes(const io::Bytes &bytes, size_t offset, size_t count) = 0;
    virtual void WriteInt(int32_t value) = 0;
    virtual void WriteObjectType(int16_t value) = 0;
    virtual void WriteObjectType(document::ObjectType value) = 0;
    virtual void WriteRawLong(int64_t value) = 0;
    virtual void WriteBitDouble(double value) = 0;
    virtual void WriteBitLong(int32_t value) = 0;
    virtual void WriteBitLongLong(int64_t value) = 0;
    virtual void WriteVariableText(const std::string &value) = 0;
    virtual void WriteTextUnicode(const std::string &value) = 0;
    virtual void WriteBit(bool value) = 0;
    virtual void Write2Bits(uint8_t value) = 0;
    virtual void WriteBitShort(int16_t value) = 0;
    virtual void WriteDateTime(const document::CadDateTime &value) = 0;
    virtual void Write8BitJulianDate(const document::CadDateTime &value) = 0;
    virtual void WriteTimeSpan(const document::CadTimeSpan &value) = 0;
    virtual void WriteCmColor(const document::Color &value, bool useTextStream = false) = 0;
    virtual void WriteEnColor(const document::Color &color, document::Transparency transparency) = 0;
    virtual void WriteEnColor(const document::Color &color, document::Transparency transparency, bool isBookColor) = 0;
    virtual void Write2BitDouble(const math::XY &value) = 0;
    virtual void Write3BitDouble(const math::XYZ &value) = 0;
    virtual void Write2RawDouble(const math::XY &value) = 0;
    virtual void WriteByte(uint8_t value) = 0;
    // H: the object's handle (0 for none) or a handle, with reference type Undefined or given.
    virtual void HandleReference(const document::IHandledCadObject *object) = 0;
    virtual void HandleReference(document::DwgReferenceType type, const document::IHandledCadObject *object) = 0;
    virtual void HandleReference(uint64_t handle) = 0;
    virtual void HandleReference(document::DwgReferenceType type, uint64_t handle) = 0;
    // Pads the pending byte with 0 bits and writes it.
    virtual void WriteSpearShift() = 0;
    virtual void WriteRawShort(int16_t value) = 0;
    virtual void WriteRawShort(uint16_t value) = 0;
    virtual void WriteRawDouble(double value) = 0;
    virtual void WriteBitThickness(double value) = 0;
    virtual void WriteBitExtrusion(const math::XYZ &value) = 0;
    virtual void WriteBitDoubleWithDefault(double value, double defaultValue) = 0;
    virtual void Write2BitDoubleWithDefault(const math::XY &value, const math::XY &defaultValue) = 0;
    virtual void Write3BitDoubleWithDefault(const math::XYZ &value, const math::XYZ &defaultValue) = 0;
    virtual void ResetStream() = 0;
    virtual void SavePositonForSize() = 0;
    virtual void SetPositionInBits(int64_t position) = 0;
    // The size words of a string stream.
    virtual void SetPositionByFlag(int64_t size) = 0;
    // Merges the pending high bits with the low bits stored at the stream position.
    virtual void WriteShiftValue() = 0;
};

// The writer of R13 and R14 data; the version subclasses override what changed since.
class DwgStreamWriterBase : public io::StreamIO, public IDwgStreamWriter {
public:
    // The writer of the version's family over the stream (from its position) with the encoding.
    static std::unique_ptr<DwgStreamWriterBase> GetStreamWriter(
        document::ACadVersion version, std::shared_ptr<io::Stream> stream,
        std::shared_ptr<const io::Encoding> encoding);
    // The merged writer of one object record of the version over the stream (from its position).
    static std::unique_ptr<IDwgStreamWriter> GetMergedWriter(
        document::ACadVersion version, std::shared_ptr<io::Stream> stream,
        std::shared_ptr<const io::Encoding> encoding);

    DwgStreamWriterBase(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding);

    // The bytes of a handle reference (code and length, then the handle's bytes from the
    // highest): at most 9, their count returned.
    static size_t HandleReferenceBytes(document::DwgReferenceType type, uint64_t handle, uint8_t *out);

    const std::shared_ptr<const io::Encoding> &GetEncoding() const override { return StreamIO::GetEncoding(); }
    IDwgStreamWriter &Main() override { return *this; }
    const std::shared_ptr<io::Stream> &GetStream() const override { return StreamIO::GetStream(); }
    int64_t PositionInBits() const override { return stream_->Position() * 8 + bitShift_; }
    int64_t SavedPositionInBits() const override { return 0; }
    int BitShift() const { return bitShift_; }

    void WriteBytes(const io::Bytes &bytes) override;
    void WriteBytes(const io::Bytes &bytes, size_t offset, size_t count) override;
    void WriteInt(int32_t value) override;
    void WriteObjectType(int16_t value) override;
    void WriteObjectType(document::ObjectType value) override { WriteObjectType(static_cast<int16_t>(value)); }
    void WriteRawLong(int64_t value) override;
    void WriteBitDouble(double value) override;
    void WriteBitLong(int32_t value) override;
    void WriteBitLongLong(int64_t value) override;
    void WriteVariableText(const std::string &value) override;
    void WriteTextUnicode(const std::string &value) override;
    void WriteBit(bool value) override;
    void Write2Bits(uint8_t value) override;
    void WriteBitShort(int16_t value) override;
    void WriteDateTime(const document::CadDateTime &value) override;
    void Write8BitJulianDate(const document::CadDateTime &value) override;
    void WriteTimeSpan(const document::CadTimeSpan &value) override;
    void WriteCmColor(const document::Color &value, bool useTextStream = false) override;
    void WriteEnColor(const document::Color &color, document::Transparency transparency) override;
    void WriteEnColor(const document::Color &color, document::Transparency transparency, bool isBookColor) override;
    void Write2BitDouble(const math::XY &value) override;
    void Write3BitDouble(const math::XYZ &value) override;
    void Write2RawDouble(const math::XY &value) override;
    void WriteByte(uint8_t value) override;
    void HandleReference(const document::IHandledCadObject *object) override;
    void HandleReference(document::DwgReferenceType type, const document::IHandledCadObject *object) override;
    void HandleReference(uint64_t handle) override;
    void HandleReference(document::DwgReferenceType type, uint64_t handle) override;
    void WriteSpearShift() override;
    void WriteRawShort(int16_t value) override;
    void WriteRawShort(uint16_t value) override;
    void WriteRawDouble(double value) override;
    void WriteBitThickness(double value) override;
    void WriteBitExtrusion(const math::XYZ &value) override;
    void WriteBitDoubleWithDefault(double value, double defaultValue) override;
    void Write2BitDoubleWithDefault(const math::XY &value, const math::XY &defaultValue) override;
    void Write3BitDoubleWithDefault(const math::XYZ &value, const math::XYZ &defaultValue) override;
    void ResetStream() override;
    void SavePositonForSize() override;
    void SetPositionInBits(int64_t position) override;
    void SetPositionByFlag(int64_t size) override;
    void WriteShiftValue() override;

protected:
    // count bytes by the byte rule.
    void writeRaw(const uint8_t *data, size_t count);
    // One whole byte to the stream.
    void put(uint8_t value)
    {
        if (memory_)
            memory_->WriteByte(value);
        else
            stream_->Write(&value, 1);
    }

    // The stream when it is in memory, for its one-byte write.
    io::MemoryStream *memory_ = nullptr;

    int bitShift_ = 0;
    uint8_t lastByte_ = 0;
};

// R13 and R14.
class DwgStreamWriterAC12 : public DwgStreamWriterBase {
public:
    using DwgStreamWriterBase::DwgStreamWriterBase;
};

// R2000: the extrusion and thickness have a one-bit default form.
class DwgStreamWriterAC15 : public DwgStreamWriterAC12 {
public:
    using DwgStreamWriterAC12::DwgStreamWriterAC12;
    void WriteBitExtrusion(const math::XYZ &value) override;
    void WriteBitThickness(double value) override;
};

// R2004: colours with true colours and transparency.
class DwgStreamWriterAC18 : public DwgStreamWriterAC15 {
public:
    using DwgStreamWriterAC15::DwgStreamWriterAC15;
    void WriteCmColor(const document::Color &value, bool useTextStream = false) override;
    void WriteEnColor(const document::Color &color, document::Transparency transparency) override;
    void WriteEnColor(const document::Color &color, document::Transparency transparency, bool isBookColor) override;
};

// R2007: texts are UTF-16.
class DwgStreamWriterAC21 : public DwgStreamWriterAC18 {
public:
    using DwgStreamWriterAC18::DwgStreamWriterAC18;
    void WriteVariableText(const std::string &value) override;
    void WriteTextUnicode(const std::string &value) override;
};

// R2010 to R2018: the object type has its own two-bit form.
class DwgStreamWriterAC24 : public DwgStreamWriterAC21 {
public:
    using DwgStreamWriterAC21::DwgStreamWriterAC21;
    using DwgStreamWriterBase::WriteObjectType;
    void WriteObjectType(int16_t value) override;
};

} // namespace ostrel::dwg
