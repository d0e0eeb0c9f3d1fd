// Byte-level reader and writer over a seekable stream: raw bytes, fixed-width numbers through
// an exchangeable byte-order converter, and texts through an exchangeable encoding. Bit-level
// readers derive from it and redefine the position and byte primitives.
#pragma once

#include "io/encoding.h"
#include "io/endian_converter.h"
#include "io/stream.h"

#include <future>
#include <memory>
#include <stop_token>
#include <string>

namespace ostrel::io {

class StreamIO {
public:
    // Opens an existing file for reading and writing.
    explicit StreamIO(const std::string &path);
    StreamIO(const std::string &path, FileMode mode, FileAccess access);
    // Reads through the stream itself, or through an in-memory copy of it when createCopy is set
    // (the source's position is kept); resetPosition then moves to 0. A stream that cannot seek
    // fails with not supported.
    explicit StreamIO(std::shared_ptr<Stream> stream, bool createCopy = false, bool resetPosition = false);
    // A fixed-size, writable in-memory stream over the bytes.
    explicit StreamIO(std::vector<uint8_t> bytes);
    virtual ~StreamIO() = default;
    StreamIO(const StreamIO &) = delete;
    StreamIO &operator=(const StreamIO &) = delete;

    // Properties named like types are read through Get...: Encoding, EndianConverter, Stream.
    const std::shared_ptr<const io::Encoding> &GetEncoding() const { return encoding_; }
    void SetEncoding(std::shared_ptr<const io::Encoding> e) { encoding_ = std::move(e); }
    const std::shared_ptr<const IEndianConverter> &GetEndianConverter() const { return converter_; }
    void SetEndianConverter(std::shared_ptr<const IEndianConverter> c) { converter_ = std::move(c); }
    const std::shared_ptr<io::Stream> &GetStream() const { return stream_; }

    virtual int64_t Length() const;
    virtual int64_t Position() const;
    virtual void SetPosition(int64_t position);
    // One byte; at the end of the stream fails with end of stream.
    virtual uint8_t ReadByte();
    // n bytes; a negative n fails with argument out of range, a short read with end of stream.
    virtual Bytes ReadBytes(int64_t n);
    virtual void WriteBytes(const Bytes &bytes);
    virtual void WriteBytes(const Bytes &bytes, size_t offset, size_t count);
    // The asynchronous forms complete before they return (the streams are in memory or local
    // files); failures arrive through the future. A stop requested beforehand fails the read with
    // invalid operation "The operation was canceled.".
    virtual std::future<uint8_t> ReadByteAsync(std::stop_token cancellation = {});
    virtual std::future<Bytes> ReadBytesAsync(int64_t n, std::stop_token cancellation = {});
    std::future<Bytes> GetBytesAsync(int64_t offset, int64_t length);

    // The common worker of the typed reads: n bytes through a conversion.
    template <class F> auto readValue(int64_t n, F convert) -> decltype(convert(Bytes{}))
    {
        return convert(ReadBytes(n));
    }

    // The byte widened to a character, without decoding.
    char16_t ReadChar() { return ReadByte(); }
    int16_t ReadShort() { return readValue(2, [&](const Bytes &b) { return converter_->ToInt16(b); }); }
    uint16_t ReadUShort() { return readValue(2, [&](const Bytes &b) { return converter_->ToUInt16(b); }); }
    int32_t ReadInt() { return readValue(4, [&](const Bytes &b) { return converter_->ToInt32(b); }); }
    uint32_t ReadUInt() { return readValue(4, [&](const Bytes &b) { return converter_->ToUInt32(b); }); }
    float ReadSingle() { return readValue(4, [&](const Bytes &b) { return converter_->ToSingle(b); }); }
    int64_t ReadLong() { return readValue(8, [&](const Bytes &b) { return converter_->ToInt64(b); }); }
    uint64_t ReadULong() { return readValue(8, [&](const Bytes &b) { return converter_->ToUInt64(b); }); }
    double ReadDouble() { return readValue(8, [&](const Bytes &b) { return converter_->ToDouble(b); }); }

    // The same through a new converter of type C.
    template <class C> int16_t ReadShort() { return readValue(2, [](const Bytes &b) { return C().ToInt16(b); }); }
    template <class C> uint16_t ReadUShort() { return readValue(2, [](const Bytes &b) { return C().ToUInt16(b); }); }
    template <class C> int32_t ReadInt() { return readValue(4, [](const Bytes &b) { return C().ToInt32(b); }); }
    template <class C> uint32_t ReadUInt() { return readValue(4, [](const Bytes &b) { return C().ToUInt32(b); }); }
    template <class C> float ReadSingle() { return readValue(4, [](const Bytes &b) { return C().ToSingle(b); }); }
    template <class C> int64_t ReadLong() { return readValue(8, [](const Bytes &b) { return C().ToInt64(b); }); }
    template <class C> uint64_t ReadULong() { return readValue(8, [](const Bytes &b) { return C().ToUInt64(b); }); }
    template <class C> double ReadDouble() { return readValue(8, [](const Bytes &b) { return C().ToDouble(b); }); }

    // n bytes decoded with the stream's encoding (or the given one); 0 reads nothing.
    std::string ReadString(int64_t n) { return ReadString(n, *encoding_); }
    std::string ReadString(int64_t n, const io::Encoding &encoding);
    // Bytes up to and including the first byte equal to c, each widened to a character.
    std::string ReadUntil(char c);

    uint8_t LookByte() { return LookBytes(1)[0]; }
    // The next n bytes, the position left where it was.
    Bytes LookBytes(int64_t n);
    // length bytes at offset, the position restored afterwards (not when the read fails).
    Bytes GetBytes(int64_t offset, int64_t length);

    void Write(const std::string &text) { Write(text, *encoding_); }
    void Write(const std::string &text, const io::Encoding &encoding);
    // The converter's bytes of the value, written whole.
    template <class T> void Write(T value, const IEndianConverter &converter)
    {
        WriteBytes(converter.GetBytesOf(value));
    }
    template <class T, class C> void Write(T value) { WriteBytes(C().GetBytesOf(value)); }

    // Closes the underlying stream.
    void Dispose();

protected:
    static void CheckLength(int64_t n);

    std::shared_ptr<io::Stream> stream_;
    std::shared_ptr<const io::Encoding> encoding_ = io::Encoding::Default();
    std::shared_ptr<const IEndianConverter> converter_ = std::make_shared<DefaultEndianConverter>();
};

} // namespace ostrel::io
