// One object record's main, string and handle data written through one writer and joined
// into the record's stream when it ends.
#pragma once

#include "dwg/dwg_stream_writer.h"

#include <memory>

namespace ostrel::dwg {

// The R2007-and-later form: texts and handles are gathered in streams of their own and
// appended after the main data, with the string-size trailer between.
class DwgMergedStreamWriter : public IDwgStreamWriter {
public:
    DwgMergedStreamWriter(std::shared_ptr<io::Stream> stream, std::unique_ptr<IDwgStreamWriter> main,
                          std::unique_ptr<IDwgStreamWriter> text, std::unique_ptr<IDwgStreamWriter> handle);

    // String data of this many bits or more has no size form the reader can take.
    static constexpr int64_t kMaxStringBits = 0x40000000;

    const std::shared_ptr<const io::Encoding> &GetEncoding() const override { return main_->GetEncoding(); }
    IDwgStreamWriter &Main() override { return *main_; }
    IDwgStreamWriter &TextWriter() { return *text_; }
    IDwgStreamWriter &HandleWriter() { return *handle_; }
    const std::shared_ptr<io::Stream> &GetStream() const override { return stream_; }
    // The bit position of the data-size placeholder.
    int64_t PositionInBits() const override { return positionInBits_; }
    void SetPositionInBits(int64_t position) override;
    void SetSavedPositionInBits(int64_t position) { savedPositionInBits_ = position; }
    // The bit position in the main stream where the handle data starts.
    int64_t SavedPositionInBits() const override { return savedPositionInBits_; }

    void WriteBytes(const io::Bytes &bytes) override { main_->WriteBytes(bytes); }
    void WriteBytes(const io::Bytes &bytes, size_t offset, size_t count) override { main_->WriteBytes(bytes, offset, count); }
    void WriteInt(int32_t value) override { main_->WriteInt(value); }
    void WriteObjectType(int16_t value) override { main_->WriteObjectType(value); }
    void WriteObjectType(document::ObjectType value) override { main_->WriteObjectType(value); }
    void WriteRawLong(int64_t value) override { main_->WriteRawLong(value); }
    void WriteBitDouble(double value) override { main_->WriteBitDouble(value); }
    void WriteBitLong(int32_t value) override { main_->WriteBitLong(value); }
    void WriteBitLongLong(int64_t value) override { main_->WriteBitLongLong(value); }
    void WriteVariableText(const std::string &value) override { text_->WriteVariableText(value); }
    void WriteTextUnicode(const std::string &value) override { text_->WriteTextUnicode(value); }
    void WriteBit(bool value) override { main_->WriteBit(value); }
    void Write2Bits(uint8_t value) override { main_->Write2Bits(value); }
    void WriteBitShort(int16_t value) override { main_->WriteBitShort(value); }
    void WriteDateTime(const document::CadDateTime &value) override { main_->WriteDateTime(value); }
    void Write8BitJulianDate(const document::CadDateTime &value) override { main_->Write8BitJulianDate(value); }
    void WriteTimeSpan(const document::CadTimeSpan &value) override { main_->WriteTimeSpan(value); }
    void WriteCmColor(const document::Color &value, bool useTextStream = false) override;
    void WriteEnColor(const document::Color &color, document::Transparency transparency) override
    {
        main_->WriteEnColor(color, transparency);
    }
    void WriteEnColor(const document::Color &color, document::Transparency transparency, bool isBookColor) override
    {
        main_->WriteEnColor(color, transparency, isBookColor);
    }
    void Write2BitDouble(const math::XY &value) override { main_->Write2BitDouble(value); }
    void Write3BitDouble(const math::XYZ &value) override { main_->Write3BitDouble(value); }
    void Write2RawDouble(const math::XY &value) override { main_->Write2RawDouble(value); }
    void WriteByte(uint8_t value) override { main_->WriteByte(value); }
    void HandleReference(const document::IHandledCadObject *object) override { handle_->HandleReference(object); }
    void HandleReference(document::DwgReferenceType type, const document::IHandledCadObject *object) override
    {
        handle_->HandleReference(type, object);
    }
    void HandleReference(uint64_t handle) override { handle_->HandleReference(handle); }
    void HandleReference(document::DwgReferenceType type, uint64_t handle) override { handle_->HandleReference(type, handle); }
    // Ends the record: joins the three streams into the main one.
    void WriteSpearShift() override;
    void WriteRawShort(int16_t value) override { main_->WriteRawShort(value); }
    void WriteRawShort(uint16_t value) override { main_->WriteRawShort(value); }
    void WriteRawDouble(double value) override { main_->WriteRawDouble(value); }
    void WriteBitThickness(double value) override { main_->WriteBitThickness(value); }
    void WriteBitExtrusion(const math::XYZ &value) override { main_->WriteBitExtrusion(value); }
    void WriteBitDoubleWithDefault(double value, double defaultValue) override
    {
        main_->WriteBitDoubleWithDefault(value, defaultValue);
    }
    void Write2BitDoubleWithDefault(const math::XY &value, const math::XY &defaultValue) override
    {
        main_->Write2BitDoubleWithDefault(value, defaultValue);
    }
    void Write3BitDoubleWithDefault(const math::XYZ &value, const math::XYZ &defaultValue) override
    {
        main_->Write3BitDoubleWithDefault(value, defaultValue);
    }
    // Empties the streams; a saved placeholder position stays.
    void ResetStream() override;
    // Records the placeholder's position and writes an RL 0 there.
    void SavePositonForSize() override;
    void SetPositionByFlag(int64_t size) override;
    void WriteShiftValue() override;

protected:
    // Appends the whole content of a gathered stream to the main data.
    void appendStream(IDwgStreamWriter &from);

    std::shared_ptr<io::Stream> stream_;
    std::unique_ptr<IDwgStreamWriter> main_;
    std::unique_ptr<IDwgStreamWriter> ownedText_;
    IDwgStreamWriter *text_;
    std::unique_ptr<IDwgStreamWriter> handle_;
    int64_t positionInBits_ = 0;
    int64_t savedPositionInBits_ = 0;
    bool _savedPosition = false;
};

// The R13-R2004 form: texts stay in the main data; handles follow it.
class DwgMergedStreamWriterAC14 : public DwgMergedStreamWriter {
public:
    DwgMergedStreamWriterAC14(std::shared_ptr<io::Stream> stream, std::unique_ptr<IDwgStreamWriter> main,
                              std::unique_ptr<IDwgStreamWriter> handle);

    void WriteSpearShift() override;
};

} // namespace ostrel::dwg
