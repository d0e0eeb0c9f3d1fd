/*
 * Keeps a stream of fixed length in a list of equally large chunks, of which only the last may be
 * shorter, so no single array has to hold it all. A position splits by shift and mask into a chunk
 * number and an offset; multi-byte reads and writes go through Transfer, which cuts them at chunk
 * borders, while single bytes are indexed directly. Clones share the chunks but keep their own
 * position, so a write through one is seen by the others. Running past the end throws: nothing
 * here grows the stream or returns a short count.
 */
#include "io/huge_memory_stream.h"

#include <cstring>

#include "io/cad_exception.h"

namespace ostrel::io {

std::unique_ptr<Stream> HugeMemoryStream::Create(int64_t length)
{
    if (length < 0) throw CadException(ErrorKind::ArgumentOutOfRange, "Length must not be negative.", "length");
    // A length of exactly kMaxArrayLength still gets the plain stream.
    if (length <= kMaxArrayLength)
        return std::make_unique<MemoryStream>(std::vector<uint8_t>(size_t(length)), true);
    return std::make_unique<HugeMemoryStream>(length);
}

std::unique_ptr<Stream> HugeMemoryStream::Clone(const Stream &stream)
{
    // This clone shares its bytes with the source, so writes to either reach both.
    if (auto huge = dynamic_cast<const HugeMemoryStream *>(&stream)) return huge->Clone();
    if (auto memory = dynamic_cast<const MemoryStream *>(&stream))
        return std::make_unique<MemoryStream>(memory->ToArray(), true);
    throw CadException(ErrorKind::NotSupported, "The provided stream type is not supported for cloning.");
}

HugeMemoryStream::HugeMemoryStream(int64_t length, int chunkBits)
    : chunks_(std::make_shared<Chunks>()), chunkBits_(chunkBits), length_(length)
{
    const int64_t chunkSize = int64_t(1) << chunkBits_;
    if (length < 0) throw CadException(ErrorKind::ArgumentOutOfRange, "Length must not be negative.", "length");
    // With 4 chunk bits, length 40 makes chunks of 16, 16 and 8; length 32 makes two and no empty
    // third.
    for (int64_t left = length; left > 0; left -= chunkSize)
        chunks_->emplace_back(size_t(left < chunkSize ? left : chunkSize));
}

// Every chunk but the last must hold exactly 2^chunkBits bytes, since positions are turned into
// chunk numbers by shifting alone.
HugeMemoryStream::HugeMemoryStream(std::shared_ptr<Chunks> chunks, int chunkBits)
    : chunks_(std::move(chunks)), chunkBits_(chunkBits)
{
    if (!chunks_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "chunks");
    for (const auto &c : *chunks_) length_ += int64_t(c.size());
}

// A refused position leaves the current one unchanged.
void HugeMemoryStream::SetPosition(int64_t position)
{
    // The end of a stream whose length is a multiple of the chunk size has no chunk; it is
    // still a valid position.
    if (position < 0 || (position > length_) ||
        (position < length_ && (position >> chunkBits_) >= int64_t(chunks_->size())))
        throw CadException(ErrorKind::ArgumentOutOfRange, "Position is outside the stream.", "value");
    position_ = position;
}

// Calls op(chunk bytes, bytes done so far, part size) for each piece. With 4 chunk bits, 10 bytes
// from position 14 go as 2 from chunk 0, then 8 from chunk 1. The position advances per piece, so
// when a later piece fails the earlier ones stay transferred.
template <class Op>
void HugeMemoryStream::Transfer(size_t count, Op op)
{
    size_t done = 0;
    while (done < count) {
        size_t index = size_t(position_ >> chunkBits_);
        size_t offset = size_t(position_ & ((int64_t(1) << chunkBits_) - 1));
        // Reached when the last chunk is full and the request goes on beyond it.
        if (index >= chunks_->size())
            throw CadException(ErrorKind::InvalidArgument,
                               "Offset and length were out of bounds for the stream.", "count");
        auto &chunk = (*chunks_)[index];
        size_t part = count - done;
        if (offset + part > chunk.size()) {
            // A short chunk is the last one, so the rest of the request has nowhere to go.
            if (chunk.size() < (size_t(1) << chunkBits_))
                throw CadException(ErrorKind::InvalidArgument,
                                   "Offset and length were out of bounds for the stream.", "count");
            part = chunk.size() - offset;
        }
        op(chunk.data() + offset, done, part);
        done += part;
        position_ += int64_t(part);
    }
}

size_t HugeMemoryStream::Read(uint8_t *buffer, size_t count)
{
    // A single byte skips the chunk loop; past the end it throws just the same.
    if (count == 1) {
        buffer[0] = uint8_t(ReadByte());
        return 1;
    }
    Transfer(count, [buffer](uint8_t *at, size_t done, size_t part) { std::memcpy(buffer + done, at, part); });
    return count;
}

void HugeMemoryStream::Write(const uint8_t *buffer, size_t count)
{
    if (count == 1) {
        WriteByte(buffer[0]);
        return;
    }
    Transfer(count, [buffer](uint8_t *at, size_t done, size_t part) { std::memcpy(at, buffer + done, part); });
}

int HugeMemoryStream::ReadByte()
{
    // The end is an exception here, not a return value of -1.
    if (position_ >= length_)
        throw CadException(ErrorKind::InvalidArgument, "Offset and length were out of bounds for the stream.", "count");
    uint8_t b = (*chunks_)[size_t(position_ >> chunkBits_)][size_t(position_ & ((int64_t(1) << chunkBits_) - 1))];
    ++position_;
    return b;
}

void HugeMemoryStream::WriteByte(uint8_t value)
{
    if (position_ >= length_)
        throw CadException(ErrorKind::InvalidArgument, "Offset and length were out of bounds for the stream.", "count");
    (*chunks_)[size_t(position_ >> chunkBits_)][size_t(position_ & ((int64_t(1) << chunkBits_) - 1))] = value;
    ++position_;
}

void HugeMemoryStream::Flush()
{
    throw CadException(ErrorKind::NotImplemented, "The method or operation is not implemented.");
}

// Moving is done with SetPosition; this always throws.
void HugeMemoryStream::Seek(int64_t)
{
    throw CadException(ErrorKind::NotImplemented, "The method or operation is not implemented.");
}

void HugeMemoryStream::SetLength(int64_t)
{
    throw CadException(ErrorKind::NotImplemented, "The method or operation is not implemented.");
}

std::unique_ptr<HugeMemoryStream> HugeMemoryStream::Clone() const
{
    // The new stream's length is summed from the shared chunks.
    return std::make_unique<HugeMemoryStream>(chunks_, chunkBits_);
}

} // namespace ostrel::io
