// Byte streams: the abstraction StreamIO reads and writes, an in-memory stream and a file stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::io {

// A byte stream with length, position and seeking. Operations a stream cannot do fail with
// not supported.
class Stream {
public:
    virtual ~Stream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    // Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual size_t Read(uint8_t *buffer, size_t count) = 0;
    virtual void Write(const uint8_t *buffer, size_t count) = 0;
    virtual void Flush() {}
    // Releases the stream's resources; later operations fail with invalid operation.
    virtual void Close() {}
    // Whether ReadAt may be called, also on other threads while this one reads on.
    virtual bool ReadsAt() const { return false; }
    // Reads up to `count` bytes at `offset` without moving the position; returns how many were
    // read (fewer at the end or on a failure). Fails with not supported unless ReadsAt.
    virtual size_t ReadAt(int64_t offset, uint8_t *buffer, size_t count) const;

    // Bytes held in memory that stay in place while the stream lives, for readers that take
    // them without a call per byte: the bytes, the position the stream keeps (advanced by the
    // reader) and the end reads stop at. Null data when the stream has none.
    struct Window {
        const uint8_t *data = nullptr;
        size_t *position = nullptr;
        const size_t *end = nullptr;
    };
    virtual Window ReadWindow() { return {}; }
};

// A stream over bytes in memory: growable, or fixed-size over given bytes (writing past the
// end then fails with not supported), or a read-only view of bytes owned elsewhere. A growable
// stream doubles its room as it fills and leaves the room unwritten until bytes are written there.
class MemoryStream : public Stream {
public:
    // An empty, growable stream.
    MemoryStream() = default;
    // A fixed-size stream over the bytes, writable unless told otherwise.
    explicit MemoryStream(std::vector<uint8_t> bytes, bool writable = true);
    // A read-only view; the bytes must outlive the stream.
    MemoryStream(const uint8_t *data, size_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream &) = delete;
    MemoryStream &operator=(const MemoryStream &) = delete;

    bool CanRead() const override { return !closed_; }
    bool CanSeek() const override { return !closed_; }
    bool CanWrite() const override { return writable_ && !closed_; }
    int64_t Length() const override
    {
        CheckOpen();
        return static_cast<int64_t>(size_);
    }
    int64_t Position() const override
    {
        CheckOpen();
        return static_cast<int64_t>(position_);
    }
    void SetPosition(int64_t position) override;
    size_t Read(uint8_t *buffer, size_t count) override;
    void Write(const uint8_t *buffer, size_t count) override
    {
        // Within the room already taken and not past the end: one copy.
        if (count != 0 && position_ <= size_ && position_ < writeLimit_ && count <= writeLimit_ - position_) {
            std::memcpy(data_ + position_, buffer, count);
            position_ += count;
            if (position_ > size_)
                size_ = position_;
            return;
        }
        writeSlow(buffer, count);
    }
    void Close() override
    {
        closed_ = true;
        windowEnd_ = 0;
        writeLimit_ = 0;
    }
    bool ReadsAt() const override { return !closed_; }
    size_t ReadAt(int64_t offset, uint8_t *buffer, size_t count) const override;
    // Fixed-size streams only: a growable one may move its bytes.
    Window ReadWindow() override
    {
        if (expandable_) return {};
        return {data_, &position_, &windowEnd_};
    }

    // Write of one byte, inline where it appends within the room already taken.
    void WriteByte(uint8_t value)
    {
        if (position_ == size_ && size_ < writeLimit_) {
            data_[position_++] = value;
            ++size_;
            return;
        }
        writeSlow(&value, 1);
    }
    // Room for at least capacity bytes in a growable stream, taken at once (other streams
    // ignore it).
    void Reserve(size_t capacity);
    // The bytes the stream holds room for: a growable stream moves its bytes only when written
    // past it (or reserved beyond it).
    size_t Capacity() const { return capacity_; }

    // A copy of the stream's bytes.
    std::vector<uint8_t> ToArray() const;
    // The stream's bytes in place (Length() of them), for reading without a copy: valid until
    // the stream is next written, cut or extended, and null while it holds none.
    const uint8_t *Data() const
    {
        CheckOpen();
        return size_ ? data_ : nullptr;
    }
    // Writes the stream's bytes to the other stream at its position.
    void WriteTo(Stream &destination) const;
    // Cuts or extends (with zeros) a growable stream; the position is kept. Other streams fail
    // with not supported.
    void SetLength(int64_t length);

private:
    void CheckOpen() const
    {
        if (closed_)
            ThrowClosed();
    }
    [[noreturn]] static void ThrowClosed();
    void writeSlow(const uint8_t *buffer, size_t count);
    void grow(size_t needed);

    // The bytes of a fixed-size stream; a growable one holds its own block.
    std::vector<uint8_t> bytes_;
    uint8_t *data_ = nullptr;
    // Bytes the block holds (growable) or the fixed size.
    size_t capacity_ = 0;
    size_t size_ = 0;
    size_t position_ = 0;
    // The end writes may reach without a check: the capacity while the stream is writable.
    size_t writeLimit_ = 0;
    // The end a read window stops at: the size until the stream is closed.
    size_t windowEnd_ = 0;
    bool writable_ = true;
    bool expandable_ = true;
    bool closed_ = false;
};

enum class FileMode { CreateNew, Create, Open, OpenOrCreate, Truncate, Append };
enum class FileAccess { Read, Write, ReadWrite };
// Whether other openers may read and write the file while it is open.
enum class FileShare { None, ReadWrite };

// A file opened by path, not shared with other openers, read through a 4096-byte buffer.
// Failing to open raises invalid operation with the system's reason.
class FileStream : public Stream {
public:
    FileStream(const std::string &path, FileMode mode, FileAccess access);
    // Shared with other sharing openers; a file opened unshared elsewhere fails to open.
    FileStream(const std::string &path, FileMode mode, FileAccess access, FileShare share);
    ~FileStream() override;
    FileStream(const FileStream &) = delete;
    FileStream &operator=(const FileStream &) = delete;

    bool CanRead() const override { return fd_ >= 0 && access_ != FileAccess::Write; }
    bool CanSeek() const override { return fd_ >= 0; }
    bool CanWrite() const override { return fd_ >= 0 && access_ != FileAccess::Read; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t position) override;
    size_t Read(uint8_t *buffer, size_t count) override;
    void Write(const uint8_t *buffer, size_t count) override;
    void Close() override;
    bool ReadsAt() const override { return CanRead(); }
    size_t ReadAt(int64_t offset, uint8_t *buffer, size_t count) const override;

private:
    void CheckOpen() const;

    int fd_ = -1;
    FileAccess access_;
    int64_t position_ = 0;
    std::vector<uint8_t> buffer_;
    int64_t bufferStart_ = 0; // file offset of buffer_[0]
};

// A file created exclusively beside path, for a write renamed over path once complete; its
// name goes to stagedPath (cleared when no name could be taken).
std::shared_ptr<Stream> CreateStagedFile(const std::string &path, std::string &stagedPath);

} // namespace ostrel::io
