// One object record's main, string and handle data read through one reader.
#pragma once

#include "dwg/dwg_stream_reader.h"

#include <memory>

namespace ostrel::dwg {

// Routes each read to the stream its field lives in: texts to the string data, handles to the
// handle data, the rest to the main data. Positioning of the whole is refused.
class DwgMergedReader : public IDwgStreamReader {
public:
    // The text reader may be the main reader itself (before R2007); the handle reader may be
    // null for data without handles.
    DwgMergedReader(std::shared_ptr<IDwgStreamReader> mainReader, std::shared_ptr<IDwgStreamReader> textReader,
                    std::shared_ptr<IDwgStreamReader> handleReader);

    // Throws InvalidOperation, since the combined readers can each stand at a different bit of a
    // byte.
    int BitShift() const override;
    // The main reader answers for all of them; SetEncoding passes a change on to each reader,
    // which keeps them in agreement.
    const std::shared_ptr<const io::Encoding> &GetEncoding() const override { return _mainReader->GetEncoding(); }
    void SetEncoding(std::shared_ptr<const io::Encoding> encoding) override;
    // False even when the text reader is empty; ReadVariableText and ReadTextUnicode test that
    // reader themselves.
    bool IsEmpty() const override { return false; }
    // Counts main data only: reading a text or a handle does not move it, unless that field's
    // reader is the main reader itself.
    int64_t Position() const override { return _mainReader->Position(); }
    void SetPosition(int64_t position) override;
    const std::shared_ptr<io::Stream> &GetStream() const override;

    // Skips in the main data alone. Texts and handles that belong to a skipped field still have to
    // be read, or later ones are taken from the wrong place.
    void Advance(int count) override { _mainReader->Advance(count); }
    void AdvanceByte() override;
    // The handle reads fail with InvalidOperation when this reader was built without a handle
    // reader.
    uint64_t HandleReference() override { return handles().HandleReference(); }
    uint64_t HandleReference(uint64_t referenceHandle) override { return handles().HandleReference(referenceHandle); }
    uint64_t HandleReference(uint64_t referenceHandle, document::DwgReferenceType &referenceType) override
    {
        return handles().HandleReference(referenceHandle, referenceType);
    }
    // Pairs with SetPositionInBits on the main reader: restoring a position saved here does not
    // rewind separate text or handle readers.
    int64_t PositionInBits() const override { return _mainReader->PositionInBits(); }

    math::XY Read2BitDouble() override { return _mainReader->Read2BitDouble(); }
    math::XY Read2BitDoubleWithDefault(const math::XY &d) override { return _mainReader->Read2BitDoubleWithDefault(d); }
    uint8_t Read2Bits() override { return _mainReader->Read2Bits(); }
    math::XY Read2RawDouble() override { return _mainReader->Read2RawDouble(); }
    math::XYZ Read3BitDouble() override { return _mainReader->Read3BitDouble(); }
    math::XYZ Read3BitDoubleWithDefault(const math::XYZ &d) override { return _mainReader->Read3BitDoubleWithDefault(d); }
    math::XYZ Read3RawDouble() override { return _mainReader->Read3RawDouble(); }
    // Throws NotImplemented; ReadDateTime is the date read that is passed on to the main data.
    document::CadDateTime Read8BitJulianDate() override;
    bool ReadBit() override { return _mainReader->ReadBit(); }
    int16_t ReadBitAsShort() override { return _mainReader->ReadBitAsShort(); }
    double ReadBitDouble() override { return _mainReader->ReadBitDouble(); }
    double ReadBitDoubleWithDefault(double d) override { return _mainReader->ReadBitDoubleWithDefault(d); }
    math::XYZ ReadBitExtrusion() override { return _mainReader->ReadBitExtrusion(); }
    int32_t ReadBitLong() override { return _mainReader->ReadBitLong(); }
    int64_t ReadBitLongLong() override { return _mainReader->ReadBitLongLong(); }
    int16_t ReadBitShort() override { return _mainReader->ReadBitShort(); }
    bool ReadBitShortAsBool() override { return _mainReader->ReadBitShortAsBool(); }
    double ReadBitThickness() override { return _mainReader->ReadBitThickness(); }
    uint8_t ReadByte() override { return _mainReader->ReadByte(); }
    io::Bytes ReadBytes(int64_t count) override { return _mainReader->ReadBytes(count); }
    // With useTextStream the R2004 layout is used for a main reader of any version: a short, a
    // long and a byte from the main data, then up to two names from the text data.
    document::Color ReadCmColor(bool useTextStream = false) override;
    document::Color ReadColorByIndex() override;
    document::CadDateTime ReadDateTime() override { return _mainReader->ReadDateTime(); }
    // Throws NotImplemented, as do ReadInt, ReadUInt, the modular reads and ReadObjectType. A
    // caller that needs one of these has to call it on the main reader directly.
    double ReadDouble() override;
    document::Color ReadEnColor(document::Transparency &transparency, bool &isBookColor) override
    {
        return _mainReader->ReadEnColor(transparency, isBookColor);
    }
    int32_t ReadInt() override;
    uint64_t ReadModularChar() override;
    int32_t ReadModularShort() override;
    document::ObjectType ReadObjectType() override;
    // A raw character comes from the main data, unlike whole texts, which come from the text
    // reader.
    char16_t ReadRawChar() override { return _mainReader->ReadRawChar(); }
    int64_t ReadRawLong() override { return _mainReader->ReadRawLong(); }
    uint64_t ReadRawULong() override { return _mainReader->ReadRawULong(); }
    io::Bytes ReadSentinel() override { return _mainReader->ReadSentinel(); }
    int16_t ReadShort() override { return _mainReader->ReadShort(); }
    // Throws NotImplemented; only the form without a converter reads. The using declaration below
    // keeps the base's other overloads visible, which the overrides here would otherwise hide.
    int16_t ReadShort(const io::IEndianConverter &converter) override;
    using IDwgStreamReader::ReadShort;
    int64_t ReadSignedModularChar() override;
    // Gives an empty string when the text reader is empty, so a record without string data can
    // still be read through.
    std::string ReadTextUnicode() override;
    document::CadTimeSpan ReadTimeSpan() override { return _mainReader->ReadTimeSpan(); }
    uint32_t ReadUInt() override;
    std::string ReadVariableText() override;
    uint16_t ResetShift() override { return _mainReader->ResetShift(); }
    // Throws InvalidOperation, so positioning by the flag has to be done on the single reader
    // before it is merged.
    int64_t SetPositionByFlag(int64_t position) override;
    void SetPositionInBits(int64_t position) override { _mainReader->SetPositionInBits(position); }

private:
    // The handle reads all go through here, which keeps the null check in one place.
    IDwgStreamReader &handles();

    // Not null once the constructor has succeeded, so the forwarding methods use it unchecked.
    std::shared_ptr<IDwgStreamReader> _mainReader;
    // Not null either, but it may be the same object as _mainReader; each text read then advances
    // the main position too.
    std::shared_ptr<IDwgStreamReader> _textReader;
    // Null when the data has no handles, so reach it through handles() or test it first, as
    // SetEncoding does.
    std::shared_ptr<IDwgStreamReader> _handleReader;
};

} // namespace ostrel::dwg
