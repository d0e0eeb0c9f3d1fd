// The two LZ77 variants of DWG files: the R2004 form (both ways) and the R2007 form (reading).
// Every read and copy is bounded: damaged or truncated data fails with a format error.
#pragma once

#include "io/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::dwg {

// Something that compresses a run of bytes onto a stream.
class ICompressor {
public:
    virtual ~ICompressor() = default;
    virtual void Compress(const std::vector<uint8_t> &source, size_t offset, size_t length, io::Stream &destination) = 0;
};

// The R2004 decompressor.
class DwgLZ77AC18Decompressor {
public:
    // The data decompressed into a stream of exactly decompressedSize bytes at position 0 (a
    // shorter result leaves zeros; a longer one fails).
    static std::shared_ptr<io::MemoryStream> Decompress(io::Stream &compressed, size_t decompressedSize);
    // Decompresses from the stream's position, appending to the output, at most maxOutput bytes.
    static void DecompressToDest(io::Stream &compressed, io::MemoryStream &output, size_t maxOutput);
    // The core over bytes: decompresses src[0..size) into out (appended), which may grow to
    // at most maxOutput bytes; returns the compressed bytes used up to the end opcode.
    static size_t DecompressBytes(const uint8_t *src, size_t size, std::vector<uint8_t> &out, size_t maxOutput);
};

// The R2004 compressor: a hash table of the last position of each 4-byte prefix, one candidate
// per position, a search that steps faster through data without matches, and the output built
// in a buffer of the worst-case size.
class DwgLZ77AC18Compressor : public ICompressor {
public:
    DwgLZ77AC18Compressor();
    void Compress(const std::vector<uint8_t> &source, size_t offset, size_t length, io::Stream &destination) override;
    // The same onto bytes (appended).
    void CompressBytes(const uint8_t *source, size_t length, std::vector<uint8_t> &out);

private:
    // Positions are stored plus a base that moves past each call's input, so the table needs
    // no reset between calls: an entry below the base is from an earlier call.
    std::vector<uint32_t> _table;
    uint32_t _base = 1;
    std::vector<uint8_t> _buffer;
};

// The R2007 decompressor, literal runs in their shuffled byte order.
class DwgLZ77AC21Decompressor {
public:
    // Expands length bytes of source from initialOffset into buffer[0..size); returns the number
    // of bytes written.
    static size_t Decompress(const uint8_t *source, size_t initialOffset, size_t length, uint8_t *buffer, size_t size);
    static size_t Decompress(const std::vector<uint8_t> &source, size_t initialOffset, size_t length,
                             std::vector<uint8_t> &buffer);
    // The order of a literal run of n bytes (1 to 31): destination j takes source order[j].
    static const std::vector<uint8_t> &LiteralOrder(int n);
};

// No R2007 file is written.
class DwgLZ77AC21Compressor : public ICompressor {
public:
    void Compress(const std::vector<uint8_t> &source, size_t offset, size_t length, io::Stream &destination) override;
};

} // namespace ostrel::dwg
