/*
 * Computes the table-driven 16-bit and 32-bit CRCs and the two-part checksum of DWG data, and
 * applies the XOR byte sequence that scrambles it. Both CRCs run the same way: sixteen bytes per
 * step, then at most one step of eight, then single bytes, using tables built on first use. The
 * stream handlers pass reads and writes on to an inner stream and keep the running CRC in seed_,
 * so the value depends on the order of the calls. The checksum packs its two sums into one 32-bit
 * value, which can serve as the seed for the next piece of data.
 */
#include "dwg/crc.h"

#include "io/cad_exception.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ostrel::dwg {

namespace {

// The base table and fifteen more for sixteen bytes per step: entry k of byte x is the CRC
// effect of x followed by k zero bytes.
template <class T, T Poly>
struct SlicedTables {
    std::array<std::array<T, 256>, 16> t{};
    SlicedTables()
    {
        // Runs each byte value through eight single-bit steps, lowest bit first, which is why the
        // polynomials are given bit-reversed. With 0xA001, byte 1 becomes 0xA001 after the first
        // step and 0xC0C1 after the eighth.
        for (uint32_t i = 0; i < 256; ++i) {
            T c = static_cast<T>(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? static_cast<T>((c >> 1) ^ Poly) : static_cast<T>(c >> 1);
            t[0][i] = c;
        }
        // Row k pushes one more zero byte through row k - 1, so row 0 has to be complete first and
        // the rows must be filled in ascending order.
        for (int k = 1; k < 16; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                t[k][i] = static_cast<T>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    }
};

const SlicedTables<uint16_t, 0xA001> &Crc16Tables()
{
    static const SlicedTables<uint16_t, 0xA001> tables;
    return tables;
}

const SlicedTables<uint32_t, 0xEDB88320u> &Crc32Tables()
{
    static const SlicedTables<uint32_t, 0xEDB88320u> tables;
    return tables;
}

uint64_t Load64(const uint8_t *p)
{
    // Copying with memcpy lets p have any alignment. The first byte must land in the lowest 8
    // bits, because the callers pair that position with the highest table; big-endian hosts
    // therefore swap.
    uint64_t v;
    std::memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

} // namespace

const std::array<uint16_t, 256> &CRC::CrcTable() { return Crc16Tables().t[0]; }

const std::array<uint32_t, 256> &CRC::Crc32Table() { return Crc32Tables().t[0]; }

uint16_t CRC::ApplyCrc8(uint16_t seed, const std::vector<uint8_t> &bytes)
{
    return ApplyCrc8(seed, bytes.data(), bytes.size());
}

// Despite the name, the register and the result are 16 bits wide. Nothing is inverted at the start
// or end, so the result of one piece can seed the next. With seed 0 the text "123456789" gives
// 0xBB3D. A count of zero returns the seed without touching data.
uint16_t CRC::ApplyCrc8(uint16_t seed, const uint8_t *data, size_t count)
{
    const auto &t = Crc16Tables().t;
    uint32_t crc = seed;
    while (count >= 16) {
        // The register is folded into the first bytes of the block, after which each byte can be
        // looked up independently of the others.
        const uint64_t v = Load64(data) ^ crc;
        const uint64_t w = Load64(data + 8);
        // A byte's table is chosen by how many bytes follow it in the block: the first has fifteen
        // behind it and uses t[15], the last uses t[0]. XOR then joins the sixteen separate
        // effects.
        crc = t[15][v & 0xFF] ^ t[14][(v >> 8) & 0xFF] ^ t[13][(v >> 16) & 0xFF] ^ t[12][(v >> 24) & 0xFF] ^
              t[11][(v >> 32) & 0xFF] ^ t[10][(v >> 40) & 0xFF] ^ t[9][(v >> 48) & 0xFF] ^ t[8][v >> 56] ^
              t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
              t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
        data += 16;
        count -= 16;
    }
    if (count >= 8) {
        const uint64_t v = Load64(data) ^ crc;
        crc = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
              t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
        data += 8;
        count -= 8;
    }
    while (count--)
        crc = t[0][(crc ^ *data++) & 0xFF] ^ (crc >> 8);
    return static_cast<uint16_t>(crc);
}

// Works on the raw register and leaves both inversions of the usual CRC-32 to the caller. Starting
// from 0xFFFFFFFF, "123456789" leaves 0x340BC6D9, whose complement is the familiar 0xCBF43926.
uint32_t CRC::ApplyCrc32Register(uint32_t reg, const uint8_t *data, size_t count)
{
    const auto &t = Crc32Tables().t;
    while (count >= 16) {
        const uint64_t v = Load64(data) ^ reg;
        const uint64_t w = Load64(data + 8);
        reg = t[15][v & 0xFF] ^ t[14][(v >> 8) & 0xFF] ^ t[13][(v >> 16) & 0xFF] ^ t[12][(v >> 24) & 0xFF] ^
              t[11][(v >> 32) & 0xFF] ^ t[10][(v >> 40) & 0xFF] ^ t[9][(v >> 48) & 0xFF] ^ t[8][v >> 56] ^
              t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
              t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
        data += 16;
        count -= 16;
    }
    if (count >= 8) {
        const uint64_t v = Load64(data) ^ reg;
        reg = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
              t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
        data += 8;
        count -= 8;
    }
    while (count--)
        reg = t[0][(reg ^ *data++) & 0xFF] ^ (reg >> 8);
    return reg;
}

// ---- CRC8StreamHandler --------------------------------------------------------------------

CRC8StreamHandler::CRC8StreamHandler(std::shared_ptr<io::Stream> stream, uint16_t seed)
    : stream_(std::move(stream)), seed_(seed)
{
    // Tests the member, because the parameter has already been moved from and is null here
    // whatever was passed.
    if (!stream_)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
}

// Does no range check, as a bare pointer carries no size; the caller must guarantee start + count
// bytes. The vector overload does check.
uint16_t CRC8StreamHandler::GetCRCValue(uint16_t seed, const uint8_t *buffer, size_t start, size_t count)
{
    return CRC::ApplyCrc8(seed, buffer + start, count);
}

uint16_t CRC8StreamHandler::GetCRCValue(uint16_t seed, const std::vector<uint8_t> &buffer, size_t start,
                                        size_t count)
{
    // Comparing count with the space left avoids overflow in start + count, and the first test
    // keeps the subtraction from wrapping. With 10 bytes and start 8, a count of 2 passes and 3
    // throws.
    if (start > buffer.size() || count > buffer.size() - start)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The range lies outside the buffer.", "count");
    return CRC::ApplyCrc8(seed, buffer.data() + start, count);
}

size_t CRC8StreamHandler::Read(uint8_t *buffer, size_t count)
{
    const size_t n = stream_->Read(buffer, count);
    // The bytes not delivered are whatever the caller's buffer held.
    seed_ = CRC::ApplyCrc8(seed_, buffer, count);
    return n;
}

// Reads and writes advance the same seed_, so a handler used in both directions yields one CRC
// over all the bytes in call order.
void CRC8StreamHandler::Write(const uint8_t *buffer, size_t count)
{
    seed_ = CRC::ApplyCrc8(seed_, buffer, count);
    stream_->Write(buffer, count);
}

// ---- CRC32StreamHandler -------------------------------------------------------------------

CRC32StreamHandler::CRC32StreamHandler(std::vector<uint8_t> &buffer, uint32_t seed) : seed_(~seed)
{
    // Changes the caller's buffer in place. This comes before the stream is made, so the stream
    // delivers the converted bytes.
    DwgCheckSumCalculator::Scramble(buffer.data(), buffer.size());
    stream_ = std::make_shared<io::MemoryStream>(buffer, true);
}

// The seed is complemented to form the starting register: seed 0 starts at 0xFFFFFFFF, as
// ApplyCrc32Register() needs for a standard CRC-32.
CRC32StreamHandler::CRC32StreamHandler(std::shared_ptr<io::Stream> stream, uint32_t seed)
    : stream_(std::move(stream)), seed_(~seed)
{
    if (!stream_)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
}

size_t CRC32StreamHandler::Read(uint8_t *buffer, size_t count)
{
    const size_t n = stream_->Read(buffer, count);
    seed_ = CRC::ApplyCrc32Register(seed_, buffer, count);
    return n;
}

void CRC32StreamHandler::Write(const uint8_t *buffer, size_t count)
{
    seed_ = CRC::ApplyCrc32Register(seed_, buffer, count);
    stream_->Write(buffer, count);
}

// ---- DwgCheckSumCalculator ----------------------------------------------------------------

const std::array<uint8_t, 256> &DwgCheckSumCalculator::MagicSequence()
{
    // Each byte is bits 16 to 23 of a generator that wraps modulo 2^32. The first step gives
    // 214013 + 2531011 = 2745024, whose shifted value is 41.
    static const std::array<uint8_t, 256> sequence = [] {
        std::array<uint8_t, 256> s{};
        uint32_t r = 1;
        for (auto &b : s) {
            r = r * 214013u + 2531011u;
            b = static_cast<uint8_t>(r >> 16);
        }
        return s;
    }();
    return sequence;
}

// XOR is its own inverse, so a second call restores the data. The first 256 bytes match
// MagicSequence(); after that the generator runs on instead of starting over.
void DwgCheckSumCalculator::Scramble(uint8_t *data, size_t count)
{
    uint32_t r = 1;
    for (size_t i = 0; i < count; ++i) {
        r = r * 214013u + 2531011u;
        data[i] ^= static_cast<uint8_t>(r >> 16);
    }
}

uint32_t DwgCheckSumCalculator::Calculate(uint32_t seed, const uint8_t *buffer, size_t start, size_t count)
{
    // Blocks of 5552 bytes keep both sums within 32 bits before they are reduced.
    constexpr size_t kBlock = 5552;
    // The low half of the seed is the plain byte sum and the high half the sum of its running
    // values. With seed 0, the bytes 1, 2, 3 give 6 and 1 + 3 + 6 = 10, so the result is
    // 0x000A0006. A count of zero returns the seed unchanged.
    uint32_t sum1 = seed & 0xFFFF;
    uint32_t sum2 = seed >> 16;
    const uint8_t *p = buffer + start;
    while (count != 0) {
        size_t block = count < kBlock ? count : kBlock;
        count -= block;
#if defined(__SSE2__)
        // Sixteen bytes a step: the byte sums and their weights 16..1 in vector lanes; each
        // step also adds the byte sum so far, which weighs it by the steps still to come.
        if (block >= 16) {
            const size_t steps = block / 16;
            const __m128i zero = _mm_setzero_si128();
            // The intrinsic lists lanes from high to low, so the first byte gets weight 16: it is
            // counted in all sixteen running sums of its step.
            const __m128i weightsLow = _mm_set_epi16(9, 10, 11, 12, 13, 14, 15, 16);
            const __m128i weightsHigh = _mm_set_epi16(1, 2, 3, 4, 5, 6, 7, 8);
            __m128i bytes = zero, before = zero, weighted = zero;
            for (size_t k = 0; k < steps; ++k) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
                // Must run before bytes is updated, so that it adds only the sums of earlier
                // steps.
                before = _mm_add_epi32(before, bytes);
                bytes = _mm_add_epi32(bytes, _mm_sad_epu8(v, zero));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
                weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
            }
            alignas(16) uint32_t b[4], f[4], w[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(b), bytes);
            _mm_store_si128(reinterpret_cast<__m128i *>(f), before);
            _mm_store_si128(reinterpret_cast<__m128i *>(w), weighted);
            // _mm_sad_epu8 leaves its two partial sums in 32-bit lanes 0 and 2, so the other two
            // lanes stay zero.
            const uint64_t total = uint64_t(b[0]) + b[2];
            // The old sum1 counts once per byte, and earlier steps count sixteen times per later
            // step. For sixteen bytes of 1 with sum1 = 1 and sum2 = 0, this is 16 + 0 + 136 = 152,
            // the same as adding byte by byte.
            const uint64_t s2 = sum2 + uint64_t(16 * steps) * sum1 + 16 * (uint64_t(f[0]) + f[2]) + w[0] + w[1] +
                                w[2] + w[3];
            sum1 = static_cast<uint32_t>((sum1 + total) % 0xFFF1);
            sum2 = static_cast<uint32_t>(s2 % 0xFFF1);
            p += 16 * steps;
            block -= 16 * steps;
        }
#endif
        // Handles what the vector steps left, fewer than sixteen bytes, or the whole block without
        // SSE2. A full block is 347 steps of sixteen and leaves nothing.
        for (size_t i = 0; i < block; ++i) {
            sum1 += p[i];
            sum2 += sum1;
        }
        sum1 %= 0xFFF1;
        sum2 %= 0xFFF1;
        p += block;
    }
    return (sum2 << 16) | (sum1 & 0xFFFF);
}

uint32_t DwgCheckSumCalculator::Calculate(uint32_t seed, const std::vector<uint8_t> &buffer, size_t start,
                                          size_t count)
{
    if (start > buffer.size() || count > buffer.size() - start)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The range lies outside the buffer.", "count");
    return Calculate(seed, buffer.data(), start, count);
}

int DwgCheckSumCalculator::CompressionCalculator(int64_t length)
{
    // Gives the padding that brings length up to a multiple of 32: 40 needs 24. The outer modulo
    // turns 32 into 0 for lengths that already fit, such as 64.
    return static_cast<int>((32 - length % 32) % 32);
}

} // namespace ostrel::dwg
