// Release 12 files: the group writer that keeps to the codes that release knows, so the
// subclass markers, owner and reactor handles and the groups of later releases that the
// section writers emit for every version stay out of an AC1009 file.
#pragma once

#include <memory>

#include "dxf/writer/dxf_stream_writer.h"

namespace ostrel::dxf {

// Whether release 12 has the group code: 0 to 89, 140 to 149 and 170 to 179 (the dimension
// style variables and 105, the dimension style's handle), 210 to 239, 999 and the extended data codes from 1000.
bool IsRelease12Code(int code);

// Passes the groups of release 12 codes to the inner writer and drops the others.
class DxfRelease12Writer : public IDxfStreamWriter {
public:
    explicit DxfRelease12Writer(std::unique_ptr<IDxfStreamWriter> inner) : inner_(std::move(inner)) {}

    using IDxfStreamWriter::Write;
    bool WriteOptional() const override { return inner_->WriteOptional(); }
    void SetWriteOptional(bool value) override { inner_->SetWriteOptional(value); }
    void Close() override { inner_->Close(); }
    void Flush() override { inner_->Flush(); }
    void Write(int code, const document::DxfValue &value,
               const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->Write(code, value, map);
    }
    void WriteCmColor(int code, const document::Color &color,
                      const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteCmColor(code, color, map);
    }
    void WriteHandle(int code, const document::IHandledCadObject *object,
                     const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteHandle(code, object, map);
    }
    void WriteName(int code, const document::INamedCadObject *object,
                   const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteName(code, object, map);
    }
    void WriteTrueColor(int code, const document::Color &color,
                        const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteTrueColor(code, color, map);
    }
    void WriteDouble(int code, double value, const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteDouble(code, value, map);
    }
    void WriteInt16(int code, int16_t value, const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteInt16(code, value, map);
    }
    void WriteInt32(int code, int32_t value, const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteInt32(code, value, map);
    }
    void WriteUInt64(int code, uint64_t handle,
                          const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteUInt64(code, handle, map);
    }
    void WriteText(int code, std::string_view text,
                   const document::DxfClassMap *map = nullptr) override
    {
        if (IsRelease12Code(code)) inner_->WriteText(code, text, map);
    }

private:
    std::unique_ptr<IDxfStreamWriter> inner_;
};

} // namespace ostrel::dxf
