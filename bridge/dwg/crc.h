// The check values of DWG files: the 16-bit CRC of sections and records, the 32-bit CRC of
// the R2004 file-header block, the page checksum and the format's pseudo-random sequence.
#pragma once

#include "io/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::dwg {

// The CRC tables and the 16-bit CRC over a byte array.
class CRC {
public:
    // CRC-16/ARC: reflected polynomial 0xA001.
    static const std::array<uint16_t, 256> &CrcTable();
    // CRC-32/IEEE: reflected polynomial 0xEDB88320.
    static const std::array<uint32_t, 256> &Crc32Table();

    // The 16-bit CRC of the bytes started from seed (no final inversion).
    static uint16_t ApplyCrc8(uint16_t seed, const std::vector<uint8_t> &bytes);
    static uint16_t ApplyCrc8(uint16_t seed, const uint8_t *data, size_t count);
    // The inverted CRC-32 register after the bytes: pass ~seed in, take ~result out.
    static uint32_t ApplyCrc32Register(uint32_t reg, const uint8_t *data, size_t count);
};

// A stream wrapper that runs the 16-bit CRC over every byte read or written through it.
class CRC8StreamHandler : public io::Stream {
public:
    CRC8StreamHandler(std::shared_ptr<io::Stream> stream, uint16_t seed);

    uint16_t Seed() const { return seed_; }
    void SetSeed(uint16_t seed) { seed_ = seed; }

    // The CRC of count bytes of buffer from start, started from seed.
    static uint16_t GetCRCValue(uint16_t seed, const uint8_t *buffer, size_t start, size_t count);
    static uint16_t GetCRCValue(uint16_t seed, const std::vector<uint8_t> &buffer, size_t start, size_t count);
    // One CRC step.
    static uint16_t decode(uint16_t crc, uint8_t value)
    {
        return static_cast<uint16_t>(CRC::CrcTable()[(crc ^ value) & 0xFF] ^ (crc >> 8));
    }

    bool CanRead() const override { return stream_->CanRead(); }
    bool CanSeek() const override { return stream_->CanSeek(); }
    bool CanWrite() const override { return stream_->CanWrite(); }
    int64_t Length() const override { return stream_->Length(); }
    int64_t Position() const override { return stream_->Position(); }
    void SetPosition(int64_t position) override { stream_->SetPosition(position); }
    // The CRC runs over the whole range asked for, also past what the wrapped stream gave.
    size_t Read(uint8_t *buffer, size_t count) override;
    void Write(const uint8_t *buffer, size_t count) override;
    void Flush() override { stream_->Flush(); }

private:
    std::shared_ptr<io::Stream> stream_;
    uint16_t seed_;
};

// A stream wrapper that runs the 32-bit CRC over every byte read or written through it.
class CRC32StreamHandler : public io::Stream {
public:
    // Unscrambles buffer in place with the pseudo-random sequence and reads from a copy of it.
    CRC32StreamHandler(std::vector<uint8_t> &buffer, uint32_t seed);
    CRC32StreamHandler(std::shared_ptr<io::Stream> stream, uint32_t seed);

    // The CRC-32 of what has passed.
    uint32_t Seed() const { return ~seed_; }

    bool CanRead() const override { return stream_->CanRead(); }
    bool CanSeek() const override { return stream_->CanSeek(); }
    bool CanWrite() const override { return stream_->CanWrite(); }
    int64_t Length() const override { return stream_->Length(); }
    int64_t Position() const override { return stream_->Position(); }
    void SetPosition(int64_t position) override { stream_->SetPosition(position); }
    size_t Read(uint8_t *buffer, size_t count) override;
    void Write(const uint8_t *buffer, size_t count) override;
    void Flush() override { stream_->Flush(); }

private:
    std::shared_ptr<io::Stream> stream_;
    uint32_t seed_;
};

// The page checksum, padding lengths and the pseudo-random sequence.
class DwgCheckSumCalculator {
public:
    // The first 256 bytes of the sequence.
    static const std::array<uint8_t, 256> &MagicSequence();

    // The Adler-style checksum (modulus 0xFFF1) of count bytes of buffer from start.
    static uint32_t Calculate(uint32_t seed, const uint8_t *buffer, size_t start, size_t count);
    static uint32_t Calculate(uint32_t seed, const std::vector<uint8_t> &buffer, size_t start, size_t count);
    // Padding bytes that bring length up to a multiple of 32.
    static int CompressionCalculator(int64_t length);
    // XORs the bytes with the sequence started afresh at data[0] (scrambles and unscrambles).
    static void Scramble(uint8_t *data, size_t count);
};

} // namespace ostrel::dwg
