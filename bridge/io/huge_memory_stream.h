// An in-memory stream in chunks of 1 GiB, for buffers beyond what one array holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "io/stream.h"

namespace ostrel::io {

class HugeMemoryStream : public Stream {
public:
    static constexpr int kChunkBits = 30;
    static constexpr int64_t kChunkSize = int64_t(1) << kChunkBits;
    static constexpr int64_t kMaxArrayLength = (int64_t(1) << 31) - 1;
    using Chunks = std::vector<std::vector<uint8_t>>;

    // A plain writable memory stream of zeros for a length up to kMaxArrayLength, else a
    // chunked stream.
    static std::unique_ptr<Stream> Create(int64_t length);
    // A new stream over the same bytes, position 0: a chunked stream shares its chunks; a
    // memory stream gives a writable memory stream over a copy of its bytes. Other streams
    // fail with not supported.
    static std::unique_ptr<Stream> Clone(const Stream &stream);

    // Chunks of 2^chunkBits bytes (kChunkBits unless a test asks for small chunks).
    explicit HugeMemoryStream(int64_t length, int chunkBits = kChunkBits);
    // Shares the chunk list; every chunk but the last must hold 2^chunkBits bytes.
    explicit HugeMemoryStream(std::shared_ptr<Chunks> chunks, int chunkBits = kChunkBits);

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return true; }
    int64_t Length() const override { return length_; }
    int64_t Position() const override { return position_; }
    // Fails with out of range beyond the end; the end itself is allowed.
    void SetPosition(int64_t position) override;
    // Reads count bytes; fails with an argument error when that passes the end, after the
    // whole chunks before it have been copied.
    size_t Read(uint8_t *buffer, size_t count) override;
    void Write(const uint8_t *buffer, size_t count) override;
    int ReadByte();
    void WriteByte(uint8_t value);
    // Not implemented.
    void Flush() override;
    void Seek(int64_t offset);
    void SetLength(int64_t length);

    std::unique_ptr<HugeMemoryStream> Clone() const;
    size_t ChunkCount() const { return chunks_->size(); }

private:
    template <class Op>
    void Transfer(size_t count, Op op);

    std::shared_ptr<Chunks> chunks_;
    int chunkBits_ = kChunkBits;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

} // namespace ostrel::io
