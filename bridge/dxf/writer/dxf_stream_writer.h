// Group writers: one DXF group at a time (a code and a value) into the bytes of an ASCII or a
// binary DXF file. The value is encoded by the kind of its code, never by its own type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "document/cad_object.h"
#include "document/color.h"
#include "document/dxf_map.h"
#include "document/dxf_value.h"
#include "document/group_code.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "math/vector.h"

namespace ostrel::dxf {

// The group writer every DXF section writer writes through. The last argument of each write is
// the map of the subclass being written (or null): it marks angles and optional groups.
class IDxfStreamWriter {
public:
    virtual ~IDxfStreamWriter() = default;

    // Whether groups the map marks as optional are written.
    virtual bool WriteOptional() const = 0;
    virtual void SetWriteOptional(bool value) = 0;
    // Flushes and closes the stream.
    virtual void Close() = 0;
    virtual void Flush() = 0;

    // One group; an empty value writes nothing. A vector value writes one group per component.
    virtual void Write(int code, const document::DxfValue &value,
                       const document::DxfClassMap *map = nullptr) = 0;
    void Write(document::DxfCode code, const document::DxfValue &value,
               const document::DxfClassMap *map = nullptr)
    {
        Write(static_cast<int>(code), value, map);
    }
    // Component i as a double under code + 10 i.
    template <math::IVector T>
    void Write(int code, const T &value, const document::DxfClassMap *map = nullptr)
    {
        double components[T::Dimension];
        for (int i = 0; i < static_cast<int>(T::Dimension); ++i) components[i] = static_cast<double>(value[i]);
        WriteDoubles(code, components, static_cast<int>(T::Dimension), map);
    }
    // WriteDouble(code + 10 i, values[i], map) for each of the `count` values.
    virtual void WriteDoubles(int code, const double *values, int count,
                              const document::DxfClassMap *map = nullptr)
    {
        for (int i = 0; i < count; ++i) WriteDouble(code + 10 * i, values[i], map);
    }

    // Write(code, DxfValue(value), map) for a value of a known type: the same group, which
    // the buffered writers write without making the dynamic value.
    virtual void WriteDouble(int code, double value, const document::DxfClassMap *map = nullptr)
    {
        Write(code, document::DxfValue(value), map);
    }
    virtual void WriteInt16(int code, int16_t value, const document::DxfClassMap *map = nullptr)
    {
        Write(code, document::DxfValue(value), map);
    }
    virtual void WriteInt32(int code, int32_t value, const document::DxfClassMap *map = nullptr)
    {
        Write(code, document::DxfValue(value), map);
    }
    // A handle number (0 included) or another unsigned value.
    virtual void WriteUInt64(int code, uint64_t handle,
                                  const document::DxfClassMap *map = nullptr)
    {
        Write(code, document::DxfValue(handle), map);
    }
    virtual void WriteText(int code, std::string_view text,
                           const document::DxfClassMap *map = nullptr)
    {
        Write(code, document::DxfValue(std::string(text)), map);
    }
    template <math::IVector T>
    void Write(document::DxfCode code, const T &value, const document::DxfClassMap *map = nullptr)
    {
        Write(static_cast<int>(code), value, map);
    }

    // Write(code, DxfValue(value), map) through the typed form of the value's type, if any.
    template <class T>
    void WriteValue(int code, T &&value, const document::DxfClassMap *map = nullptr)
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, double>) WriteDouble(code, value, map);
        else if constexpr (std::is_same_v<U, int16_t>) WriteInt16(code, value, map);
        else if constexpr (std::is_same_v<U, int32_t>) WriteInt32(code, value, map);
        else if constexpr (std::is_same_v<U, uint64_t>) WriteUInt64(code, value, map);
        else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view> ||
                           std::is_convertible_v<T, const char *>)
            WriteText(code, std::string_view(value), map);
        else if constexpr (std::is_same_v<U, document::DxfValue>) Write(code, value, map);
        else Write(code, document::DxfValue(std::forward<T>(value)), map);
    }

    // An index (Int16 codes) or a packed colour word (0xC2RRGGBB, 0xC10000II).
    virtual void WriteCmColor(int code, const document::Color &color,
                              const document::DxfClassMap *map = nullptr) = 0;
    // The object's handle (0 included); a null object writes nothing.
    virtual void WriteHandle(int code, const document::IHandledCadObject *object,
                             const document::DxfClassMap *map = nullptr) = 0;
    // The object's name; a null object writes nothing.
    virtual void WriteName(int code, const document::INamedCadObject *object,
                           const document::DxfClassMap *map = nullptr) = 0;
    // 0x00RRGGBB; an index colour gives its palette colour.
    virtual void WriteTrueColor(int code, const document::Color &color,
                                const document::DxfClassMap *map = nullptr) = 0;

    // The group, unless the value equals the default.
    template <class T>
    void WriteIfNotDefault(int code, const T &value, const T &defaultValue,
                           const document::DxfClassMap *map = nullptr)
    {
        if (!(value == defaultValue)) Write(code, document::DxfValue(value), map);
    }
};

// The operations both writers share, over two primitives: the code and the value.
class DxfStreamWriterBase : public IDxfStreamWriter {
public:
    using IDxfStreamWriter::Write;

    bool WriteOptional() const override { return writeOptional_; }
    void SetWriteOptional(bool value) override { writeOptional_ = value; }

    void Write(int code, const document::DxfValue &value,
               const document::DxfClassMap *map = nullptr) override;
    void WriteCmColor(int code, const document::Color &color,
                      const document::DxfClassMap *map = nullptr) override;
    void WriteHandle(int code, const document::IHandledCadObject *object,
                     const document::DxfClassMap *map = nullptr) override;
    void WriteName(int code, const document::INamedCadObject *object,
                   const document::DxfClassMap *map = nullptr) override;
    void WriteTrueColor(int code, const document::Color &color,
                        const document::DxfClassMap *map = nullptr) override;

protected:
    DxfStreamWriterBase() = default;

    virtual void writeDxfCode(int code) = 0;
    virtual void writeValue(int code, const document::DxfValue &value) = 0;

    bool writeOptional_ = false;
    // The escaped form of a text value.
    std::string escaped_;
};

// The output bytes of a writer: appended in place, written out in large pieces.
class DxfOutputBuffer {
public:
    DxfOutputBuffer() = default;
    DxfOutputBuffer(const DxfOutputBuffer &) = delete;
    DxfOutputBuffer &operator=(const DxfOutputBuffer &) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char *data() const { return data_.get(); }
    void clear() { size_ = 0; }
    // Drops the bytes from `size` on.
    void resize(size_t size) { size_ = size < size_ ? size : size_; }
    // Room for `count` more bytes at the returned place; commit() says how many were used.
    char *room(size_t count)
    {
        if (capacity_ - size_ < count) grow(count);
        return data_.get() + size_;
    }
    void commit(size_t count) { size_ += count; }
    void commitTo(const char *end) { size_ = size_t(end - data_.get()); }
    void append(const char *bytes, size_t count)
    {
        if (count == 0) return;  // an empty source may be a null pointer
        std::memcpy(room(count), bytes, count);
        size_ += count;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void push_back(char c) { *room(1) = c, ++size_; }
    DxfOutputBuffer &operator+=(std::string_view text) { return append(text), *this; }
    DxfOutputBuffer &operator+=(char c) { return push_back(c), *this; }

private:
    void grow(size_t count);

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// What both writers keep: the stream, the encoding and the output buffer.
class DxfBufferedWriter : public DxfStreamWriterBase {
public:
    using DxfStreamWriterBase::Write;

    ~DxfBufferedWriter() override;
    void Close() override;
    void Flush() override;

    void WriteDouble(int code, double value, const document::DxfClassMap *map = nullptr) override;
    void WriteDoubles(int code, const double *values, int count,
                      const document::DxfClassMap *map = nullptr) override;
    void WriteInt16(int code, int16_t value, const document::DxfClassMap *map = nullptr) override;
    void WriteInt32(int code, int32_t value, const document::DxfClassMap *map = nullptr) override;
    void WriteUInt64(int code, uint64_t handle,
                          const document::DxfClassMap *map = nullptr) override;
    void WriteText(int code, std::string_view text,
                   const document::DxfClassMap *map = nullptr) override;
    void WriteHandle(int code, const document::IHandledCadObject *object,
                     const document::DxfClassMap *map = nullptr) override;
    void WriteName(int code, const document::INamedCadObject *object,
                   const document::DxfClassMap *map = nullptr) override;

    // Whether codes and values are written in binary form.
    bool Binary() const { return binary_; }
    // A writer of the same form and settings that keeps its groups in memory, for records
    // written apart from this writer; null for a form that has none.
    virtual std::unique_ptr<DxfBufferedWriter> HeldCopy() const { return nullptr; }
    // The bytes a held copy kept, after this writer's own; the copy is left empty for more.
    void AppendHeld(DxfBufferedWriter &held);

protected:
    // `binary`: codes and values in binary form, codes of one byte with `byteCodes`.
    DxfBufferedWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                      bool binary, bool byteCodes = false);
    // A held copy of `settings`: no stream, every byte kept in the buffer.
    struct Held {};
    DxfBufferedWriter(Held, const DxfBufferedWriter &settings);

    // Appends text in the writer's encoding (without NUL bytes when `dropNul`).
    void appendText(std::string_view text, bool dropNul = false);
    // Writes the buffer out when it is full; called between groups.
    void flushIfFull();

    std::shared_ptr<io::Stream> stream_;
    std::shared_ptr<const io::Encoding> encoding_;
    bool utf8_ = true;
    bool asciiCompatible_ = true;
    DxfOutputBuffer out_;
    // The buffer is written out once it holds this many bytes (never for a held copy).
    size_t flushSize_;
    // Where the current group began in out_; a failed value drops the group.
    size_t groupStart_ = 0;
    bool closed_ = false;
    // Decimals of doubles in ASCII; absent gives the shortest round-trip form.
    std::optional<int> decimalPrecision_;
    // ASCII code lines right-aligned in three places, else the code's digits alone.
    bool padCodes_ = true;

private:
    // What the map asks of the group: as it is, left out (an optional group), or in degrees.
    enum class MapRule { Write, LeaveOut, Angle };
    MapRule mapRule(int code, const document::DxfClassMap *map) const
    {
        return map ? mappedRule(code, *map) : MapRule::Write;
    }
    MapRule mappedRule(int code, const document::DxfClassMap &map) const;
    // Starts a group of the code (the writer must be open) with room for `valueRoom` bytes of
    // value: where the value goes. closeGroup ends the group where its value ends.
    char *openGroup(int code, size_t valueRoom);
    // The code line or code at `b` (16 bytes of room): where the value goes.
    char *storeCode(char *b, int code) const;
    void closeGroup(char *end);
    // The same for a value appended to the buffer.
    void beginGroup(int code);
    void endGroup();
    // A 16- or 32-bit integer group of a code that takes it as is, after the map's rule.
    template <class T> void writeInteger(int code, T value, const document::DxfClassMap *map);

    bool binary_;
    bool byteCodes_;
};

// ASCII DXF: a code line and a value line per group, LF line ends.
class DxfAsciiWriter : public DxfBufferedWriter {
public:
    DxfAsciiWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding);

    std::unique_ptr<DxfBufferedWriter> HeldCopy() const override;

    // Decimals of doubles; absent gives the shortest round-trip form.
    const std::optional<int> &DecimalPrecision() const { return decimalPrecision_; }
    void SetDecimalPrecision(std::optional<int> value) { decimalPrecision_ = value; }
    // Whether code lines are right-aligned in three places (the default) or the digits alone.
    bool PadCodes() const { return padCodes_; }
    void SetPadCodes(bool value) { padCodes_ = value; }

protected:
    DxfAsciiWriter(Held held, const DxfAsciiWriter &settings) : DxfBufferedWriter(held, settings) {}
    void writeDxfCode(int code) override;
    void writeValue(int code, const document::DxfValue &value) override;
};

// Binary DXF with 16-bit codes; the sentinel is written on construction.
class DxfBinaryWriter : public DxfBufferedWriter {
public:
    DxfBinaryWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding);

    std::unique_ptr<DxfBufferedWriter> HeldCopy() const override;

protected:
    DxfBinaryWriter(Held held, const DxfBinaryWriter &settings) : DxfBufferedWriter(held, settings) {}
    DxfBinaryWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                    bool byteCodes);
    void writeDxfCode(int code) override;
    void writeValue(int code, const document::DxfValue &value) override;
    // The bytes of a code: 16 bits, little-endian.
    virtual void appendCode(int code);
};

// Binary DXF with 8-bit codes, the form R12 files take: a code from 0 to 254 is one byte, any
// other is the byte 255 and the code in 16 bits.
class DxfBinaryWriterAC1009 : public DxfBinaryWriter {
public:
    DxfBinaryWriterAC1009(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding)
        : DxfBinaryWriter(std::move(stream), std::move(encoding), true) {}

    std::unique_ptr<DxfBufferedWriter> HeldCopy() const override { return nullptr; }

protected:
    void appendCode(int code) override;
};

// The text form of a double: the shortest round-trip digits ("0.1", "1E-05", "1E+15") or,
// with decimals, at most that many decimals without trailing zeros ("3.14", "2"). Returns
// the length written into `buffer` (at least 48 bytes, 1100 with decimals).
size_t FormatDxfDouble(double value, std::optional<int> decimals, char *buffer);

} // namespace ostrel::dxf
