/*
 * Packs and unpacks two LZ77 byte formats, in which runs of literal bytes alternate with matches
 * that copy earlier output by distance and length. In the R2004 half, wrappers move data between
 * streams and flat buffers around one decoding loop, and a hash-table search feeds an emitter
 * whose biases and ranges must mirror that loop. The compressor keeps its table, base and buffer
 * between calls, so one object cannot serve two calls at once. The R2007 half decodes from memory
 * into a buffer sized beforehand, its literals stored in shuffled order, and its compressor only
 * throws.
 */
#include "dwg/dwg_lz77.h"

#include "io/cad_exception.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace ostrel::dwg {

namespace {

[[noreturn]] void Damaged(const std::string &what)
{
    throw CadException(ErrorKind::FormatError, "Damaged compressed data: " + what + ".");
}

// The R2007 decoder's counterpart of Damaged: the same message prefix but another error kind, so a
// caller that catches by kind must expect both.
[[noreturn]] void OutOfRange(const std::string &what)
{
    throw CadException(ErrorKind::IndexOutOfRange, "Damaged compressed data: " + what + ".");
}

} // namespace

// ---- R2004 decompression ------------------------------------------------------------------

size_t DwgLZ77AC18Decompressor::DecompressBytes(const uint8_t *src, size_t size, std::vector<uint8_t> &out,
                                                size_t maxOutput)
{
    // i never passes size and out never passes maxOutput, so the subtractions in the checks below
    // cannot wrap. The caller must hand in an out no longer than maxOutput; bytes already in it
    // are history that matches may reach into.
    size_t i = 0;
    auto next = [&]() -> uint8_t {
        if (i >= size)
            Damaged("the data ends before its end mark");
        return src[i++];
    };
    // An extension: 255 per zero byte, then the first non-zero byte.
    auto extension = [&]() -> size_t {
        size_t total = 0;
        uint8_t b;
        while ((b = next()) == 0)
            total += 255;
        return total + b;
    };
    // A non-zero low nibble gives 4 to 18 bytes; zero means 18 plus an extension. The bytes 0x00
    // 0x05 thus announce 23 literals.
    auto literalLength = [&](uint8_t l) -> size_t { return (l & 0x0F) ? (l & 0x0F) + 3u : 0x0F + 3 + extension(); };
    auto literal = [&](size_t n) {
        if (n > size - i)
            Damaged("a literal run passes the end of the data");
        if (n > maxOutput - out.size())
            Damaged("the output is longer than expected");
        out.insert(out.end(), src + i, src + i + n);
        i += n;
    };

    uint8_t op = next();
    // Only the opening byte is read this way: 0x14 brings 3 literals. The compressor needs it for
    // inputs of 1 to 3 bytes, since later runs that short travel inside a match.
    if (op > 0x11) {
        literal(op - 0x11u);
        op = next();
    }
    if (op < 0x10) {
        literal(literalLength(op));
        op = next();
    }
    while (op != 0x11) {
        // Signed, because an opcode below 0x10 makes the count -1 here: its offset byte and
        // literal bits are still consumed, but nothing is copied.
        int64_t count;
        size_t offset;
        uint8_t literalBits;
        // Short form, two bytes, distances 1 to 0x400. 0x56 0x02 gives length 5 - 1 = 4, distance
        // 8 + 1 + 1 = 10 and, from the low two bits, 2 literals.
        if (op < 0x10 || op >= 0x40) {
            count = (op >> 4) - 1;
            const uint8_t b = next();
            offset = (size_t(b) << 2) + ((op >> 2) & 3) + 1;
            literalBits = op;
        } else if (op >= 0x20) {
            // Middle form, distances 1 to 0x4000. Lengths up to 33 fit the opcode; zero low bits
            // mean 33 plus an extension, which stands before the two distance bytes.
            count = (op & 0x1F) ? (op & 0x1F) + 2 : static_cast<int64_t>(0x1F + 2 + extension());
            const uint8_t b1 = next();
            const uint8_t b2 = next();
            offset = (size_t(b2) << 6) + (b1 >> 2) + 1;
            literalBits = b1;
        } else {
            count = (op & 7) ? (op & 7) + 2 : static_cast<int64_t>(7 + 2 + extension());
            const uint8_t b1 = next();
            const uint8_t b2 = next();
            // Far form: bit 3 of the opcode adds another 0x4000, so the reach is 0x4000 to 0xBFFF.
            offset = (size_t(op & 0x08) << 11) + (b1 >> 2) + (size_t(b2) << 6) + 0x4000;
            literalBits = b1;
        }
        if (count > 0) {
            const size_t n = static_cast<size_t>(count);
            if (offset > out.size())
                Damaged("a match reaches before the start of the output");
            if (n > maxOutput - out.size())
                Damaged("the output is longer than expected");
            size_t from = out.size() - offset;
            const size_t at = out.size();
            out.resize(at + n);
            // Taken after the resize, which may move the storage.
            uint8_t *d = out.data();
            // A match longer than its distance reads bytes it has just written, so it must run
            // forward byte by byte: distance 1 and length 5 repeat the last byte five times.
            if (offset >= n) {
                std::memcpy(d + at, d + from, n);
            } else {
                for (size_t k = 0; k < n; ++k)
                    d[at + k] = d[from + k];
            }
        }
        const unsigned lit = literalBits & 3;
        // Zero means no literals or a run of at least 4. The next byte tells which: from 0x10 up
        // it is already the next opcode, below that a literal length.
        if (lit == 0) {
            const uint8_t n = next();
            if (n >= 0x10) {
                op = n;
                continue;
            }
            literal(literalLength(n));
        } else {
            literal(lit);
        }
        op = next();
    }
    // Counts up to and including the 0x11; the two zero bytes that the compressor writes after it
    // are not consumed.
    return i;
}

// Appends at the output's position, and maxOutput limits only the new bytes. The output is written
// after decoding succeeds, so a decoding error leaves its content as it was.
void DwgLZ77AC18Decompressor::DecompressToDest(io::Stream &compressed, io::MemoryStream &output, size_t maxOutput)
{
    const int64_t start = compressed.Position();
    const int64_t available = compressed.Length() - start;
    if (available <= 0)
        Damaged("the data ends before its end mark");
    std::vector<uint8_t> src(static_cast<size_t>(available));
    size_t got = 0;
    while (got < src.size()) {
        const size_t n = compressed.Read(src.data() + got, src.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    // The bytes before the position are loaded too, because matches may reach back into data from
    // earlier calls. Whatever lies after the position is dropped from this copy.
    std::vector<uint8_t> out = output.ToArray();
    out.resize(static_cast<size_t>(output.Position()));
    const size_t limit = out.size() + maxOutput;
    const size_t used = DecompressBytes(src.data(), got, out, limit);
    compressed.SetPosition(start + static_cast<int64_t>(used));
    output.SetPosition(0);
    output.Write(out.data(), out.size());
}

std::shared_ptr<io::MemoryStream> DwgLZ77AC18Decompressor::Decompress(io::Stream &compressed, size_t decompressedSize)
{
    const int64_t start = compressed.Position();
    const int64_t available = compressed.Length() - start;
    std::vector<uint8_t> src(static_cast<size_t>(std::max<int64_t>(available, 0)));
    size_t got = 0;
    while (got < src.size()) {
        const size_t n = compressed.Read(src.data() + got, src.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    std::vector<uint8_t> out;
    out.reserve(decompressedSize);
    const size_t used = DecompressBytes(src.data(), got, out, decompressedSize);
    compressed.SetPosition(start + static_cast<int64_t>(used));
    // Longer output has already been refused, so this can only pad a short result with zeros.
    out.resize(decompressedSize);
    return std::make_shared<io::MemoryStream>(std::move(out), true);
}

// ---- R2004 compression --------------------------------------------------------------------

namespace {

constexpr int kHashBits = 15;
// The largest distance the far form can hold: 0x4000 + 0x4000 + 0x3FFF.
constexpr uint32_t kMaxDistance = 0xBFFF;
// After this many positions without a match (as a power of two) the search steps two at a
// time, then three, and so on.
constexpr int kSkipShift = 5;

uint32_t Load32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint32_t Hash4(uint32_t v) { return (v * 2654435761u) >> (32 - kHashBits); }

// The number of equal leading bytes of a and b, at most limit.
size_t CommonLength(const uint8_t *a, const uint8_t *b, size_t limit)
{
    size_t n = 0;
    while (n + 8 <= limit) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            const uint64_t diff = x ^ y;
            // The XOR is non-zero only where bytes differ, and the first byte in memory is the
            // lowest on little-endian machines and the highest on big-endian ones. If byte 2
            // differs first, 16 to 23 zero bits precede it, and dividing by 8 gives 2.
            return n + static_cast<size_t>(std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                                      : std::countl_zero(diff)) /
                           8;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

// Writes instructions into a buffer of the worst-case size.
struct Emitter {
    uint8_t *o;

    // An extension: 0x00 per 255, then the rest as one byte.
    void len(uint32_t count)
    {
        // Counting from count - 1 keeps the closing byte at 1 to 255, as a zero there would read
        // as another 255. 255 becomes the single byte 0xFF, and 282 becomes 0x00 0x1B.
        const uint32_t zeros = (count - 1) / 255;
        std::memset(o, 0, zeros);
        o += zeros;
        *o++ = static_cast<uint8_t>(count - 255 * zeros);
    }
    // Lengths up to the threshold sit in the opcode with a bias of 2; above it the low bits stay
    // zero and the excess follows as an extension.
    void opCode(uint32_t op, uint32_t count, uint32_t threshold)
    {
        if (count > threshold) {
            *o++ = static_cast<uint8_t>(op);
            len(count - threshold);
        } else {
            *o++ = static_cast<uint8_t>(op + count - 2);
        }
    }
    // A match of at least four bytes, the length of the literal run after it in its low bits
    // when that is 1 to 3.
    void match(uint32_t distance, uint32_t length, uint32_t literals)
    {
        const uint32_t lit = literals < 4 ? literals : 0;
        if (length <= 14 && distance <= 0x400) {
            const uint32_t d = distance - 1;
            o[0] = static_cast<uint8_t>(((length + 1) << 4) + ((d & 3) << 2) + lit);
            o[1] = static_cast<uint8_t>(d >> 2);
            o += 2;
            return;
        }
        uint32_t e;
        if (distance > 0x4000) {
            e = distance - 0x4000;
            // Length 3 would produce 0x11, the end mark, so this form relies on matches being at
            // least 4 long, which start at 0x12.
            opCode(e < 0x4000 ? 0x10 : 0x18, length, 9);
        } else {
            e = distance - 1;
            opCode(0x20, length, 0x21);
        }
        o[0] = static_cast<uint8_t>(((e << 2) & 0xFF) + lit);
        o[1] = static_cast<uint8_t>((e >> 6) & 0xFF);
        o += 2;
    }
    // A literal run: 1 to 3 bytes travel in the match before it, or at the very start in an
    // opcode 0x11 + k of their own; longer runs have a length opcode.
    void literals(const uint8_t *from, uint32_t k, bool first)
    {
        if (k >= 4)
            opCode(0, k - 1, 0x11);
        else if (k >= 1 && first)
            *o++ = static_cast<uint8_t>(0x11 + k);
        if (k) {
            std::memcpy(o, from, k);
            o += k;
        }
    }
    // The same for a run followed by at least 16 more source bytes: copied 16 at a time, the
    // bytes written past the run overwritten by what follows.
    void literalsBeforeMatch(const uint8_t *from, uint32_t k, bool first)
    {
        if (k >= 4)
            opCode(0, k - 1, 0x11);
        else if (k >= 1 && first)
            *o++ = static_cast<uint8_t>(0x11 + k);
        uint8_t *end = o + k;
        // Runs at least once, even for k = 0, so it touches 16 source and 16 buffer bytes beyond
        // an empty run.
        do {
            std::memcpy(o, from, 16);
            o += 16;
            from += 16;
        } while (o < end);
        o = end;
    }
};

} // namespace

DwgLZ77AC18Compressor::DwgLZ77AC18Compressor() : _table(size_t(1) << kHashBits, 0) {}

void DwgLZ77AC18Compressor::Compress(const std::vector<uint8_t> &source, size_t offset, size_t length,
                                     io::Stream &destination)
{
    // The offset is tested first, so the subtraction cannot wrap.
    if (offset > source.size() || length > source.size() - offset)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The range lies outside the source.", "length");
    std::vector<uint8_t> out;
    CompressBytes(source.data() + offset, length, out);
    destination.Write(out.data(), out.size());
}

void DwgLZ77AC18Compressor::CompressBytes(const uint8_t *source, size_t length, std::vector<uint8_t> &out)
{
    if (length > 0x7FFFFF00u)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The data is too long to compress in one piece.", "length");
    const uint32_t n = static_cast<uint32_t>(length);
    // Slots hold _base plus a position, and _base grows by the length of each input, so entries of
    // earlier calls fall below it and need no clearing. The table is wiped only when the sum would
    // overflow 32 bits; base 1 then makes 0 mean empty.
    if (_base > UINT32_MAX - n) {
        std::fill(_table.begin(), _table.end(), 0);
        _base = 1;
    }
    // Matches never take more bytes than they cover; a literal run adds at most a length
    // opcode and one byte per 255 of its extension.
    const size_t bound = size_t(n) + n / 16 + 64;
    if (_buffer.size() < bound)
        _buffer.resize(bound);
    Emitter e{_buffer.data()};
    const uint8_t *s = source;
    const uint32_t base = _base;
    uint32_t *table = _table.data();
    uint32_t anchor = 0;
    uint32_t prevLength = 0, prevDistance = 0;
    // Keeps n - 19 from wrapping and above the starting position 4. Shorter input becomes one
    // literal run.
    if (n > 23) {
        // The last 19 bytes are left to the final literal run; a match may still reach the end.
        const uint32_t limit = n - 19;
        // Starting at 4 gives the first match at least 4 literals before it, so they get a length
        // opcode.
        uint32_t p = 4;
        uint32_t misses = 0;
        while (p < limit) {
            const uint32_t v = Load32(s + p);
            uint32_t &slot = table[Hash4(v)];
            const uint32_t candidate = slot;
            slot = base + p;
            if (candidate >= base) {
                const uint32_t i = candidate - base;
                const uint32_t d = p - i;
                // Different values can share a slot, so the four bytes are compared before the
                // match is trusted.
                if (d <= kMaxDistance && Load32(s + i) == v) {
                    const uint32_t m = 4 + static_cast<uint32_t>(CommonLength(s + p + 4, s + i + 4, n - p - 4));
                    const uint32_t k = p - anchor;
                    // A match is held back until the next one or the end is found, because its low
                    // bits must state how many literals follow it.
                    if (prevLength > 0)
                        e.match(prevDistance, prevLength, k);
                    e.literalsBeforeMatch(s + anchor, k, prevLength == 0);
                    // Positions inside the match are not entered in the table, which saves time at
                    // the cost of some later matches.
                    p += m;
                    anchor = p;
                    prevLength = m;
                    prevDistance = d;
                    misses = 0;
                    continue;
                }
            }
            // The first 32 misses step by 1, the next 32 by 2; a match resets the count.
            p += 1 + (misses++ >> kSkipShift);
        }
    }
    const uint32_t k = n - anchor;
    if (prevLength > 0)
        e.match(prevDistance, prevLength, k);
    e.literals(s + anchor, k, prevLength == 0);
    e.o[0] = 0x11;
    e.o[1] = 0;
    e.o[2] = 0;
    e.o += 3;
    _base += n;
    // Appends, leaving what out already held in place. _buffer stays allocated for the next call.
    out.insert(out.end(), _buffer.data(), e.o);
}

// ---- R2007 decompression ------------------------------------------------------------------

const std::vector<uint8_t> &DwgLZ77AC21Decompressor::LiteralOrder(int n)
{
    // Entry n lists, for a run of n bytes, which source byte goes to each output place. "4 0-3"
    // for n = 5 turns stored ABCDE into EABCD. The table is built once, on first use.
    static const std::array<std::vector<uint8_t>, 32> orders = [] {
        static const char *const rows[32] = {
            "",
            "0", "1 0", "2 1 0", "0-3", "4 0-3", "5 1-4 0", "6 5 1-4 0", "0-7", "8 0-7", "9 1-8 0",
            "10 9 1-8 0", "8-11 0-7", "12 8-11 0-7", "13 9-12 1-8 0", "14 13 9-12 1-8 0", "8-15 0-7",
            "9-16 8 0-7", "17 9-16 1-8 0", "18 17 16 8-15 0-7", "16-19 8-15 0-7", "20 16-19 8-15 0-7",
            "21 20 16-19 8-15 0-7", "22 21 20 16-19 8-15 0-7", "16-23 8-15 0-7", "17-24 16 8-15 0-7",
            "25 17-24 16 8-15 0-7", "26 25 17-24 16 8-15 0-7", "24-27 16-23 8-15 0-7",
            "28 24-27 16-23 8-15 0-7", "29 28 24-27 16-23 8-15 0-7", "30 26-29 18-25 10-17 2-9 1 0",
        };
        std::array<std::vector<uint8_t>, 32> o;
        for (int n = 1; n < 32; ++n) {
            const std::string row = rows[n];
            size_t at = 0;
            while (at < row.size()) {
                size_t end = row.find(' ', at);
                if (end == std::string::npos)
                    end = row.size();
                const std::string item = row.substr(at, end - at);
                const size_t dash = item.find('-');
                const int a = std::stoi(item.substr(0, dash));
                const int b = dash == std::string::npos ? a : std::stoi(item.substr(dash + 1));
                for (int k = a; k <= b; ++k)
                    o[n].push_back(static_cast<uint8_t>(k));
                at = end + 1;
            }
        }
        return o;
    }();
    return orders[n];
}

// The buffer must already have the full output size, as it is never grown. The result is the
// number of bytes written.
size_t DwgLZ77AC21Decompressor::Decompress(const std::vector<uint8_t> &source, size_t initialOffset, size_t length,
                                           std::vector<uint8_t> &buffer)
{
    if (initialOffset > source.size() || length > source.size() - initialOffset)
        OutOfRange("the compressed range lies outside the data");
    return Decompress(source.data(), initialOffset, length, buffer.data(), buffer.size());
}

size_t DwgLZ77AC21Decompressor::Decompress(const uint8_t *source, size_t initialOffset, size_t length, uint8_t *buffer,
                                           size_t size)
{
    size_t idx = initialOffset;
    const size_t end = initialOffset + length;
    size_t out = 0;
    if (length == 0)
        return 0;
    auto next = [&]() -> uint8_t {
        if (idx >= end)
            OutOfRange("the data ends inside an instruction");
        return source[idx++];
    };
    // 0x0F is extended by a byte and, if that is 0xFF, by little-endian 16-bit words until one is
    // not 0xFFFF. 0F 10 gives 23 + 16 = 39; 0F FF 05 00 gives 23 + 255 + 5 = 283.
    auto literalLength = [&](uint32_t o) -> uint64_t {
        uint64_t n = o + 8;
        if (o == 0x0F) {
            const uint8_t b = next();
            n += b;
            if (b == 0xFF) {
                uint32_t w;
                do {
                    const uint8_t lo = next();
                    w = lo | (uint32_t(next()) << 8);
                    n += w;
                } while (w == 0xFFFF);
            }
        }
        return n;
    };
    auto copyLiteral = [&](uint64_t n) {
        if (n > end - idx)
            OutOfRange("a literal run passes the end of the data");
        if (n > size - out)
            OutOfRange("the output is longer than its buffer");
        const uint8_t *s = source + idx;
        uint8_t *d = buffer + out;
        // Full blocks of 32 hold their four 8-byte groups in reverse order; the remaining 1 to 31
        // bytes follow LiteralOrder.
        while (n >= 32) {
            std::memcpy(d, s + 24, 8);
            std::memcpy(d + 8, s + 16, 8);
            std::memcpy(d + 16, s + 8, 8);
            std::memcpy(d + 24, s, 8);
            s += 32;
            d += 32;
            n -= 32;
            idx += 32;
            out += 32;
        }
        if (n > 0) {
            const auto &order = LiteralOrder(static_cast<int>(n));
            for (size_t j = 0; j < n; ++j)
                d[j] = s[order[j]];
            idx += n;
            out += n;
        }
    };

    uint32_t opCode = source[idx++];
    if (idx >= end)
        return 0;
    uint64_t litLength = 0;
    // An opening opcode 0x20 to 0x2F is followed by two skipped bytes and a third whose low three
    // bits give the first literal length.
    if ((opCode >> 4) == 2) {
        next();
        next();
        litLength = next() & 7;
    }
    while (idx < end) {
        if (litLength == 0)
            litLength = literalLength(opCode);
        copyLiteral(litLength);
        litLength = 0;
        if (idx >= end)
            break;
        // Directly after literals this byte is taken as a match opcode, even below 0x10.
        opCode = next();
        bool more = true;
        while (more) {
            uint64_t matchLength;
            size_t distance;
            const uint32_t o = opCode;
            // Here and in the other forms, the last byte read also carries the next literal count
            // in its low three bits, hence the masks. 0x52 0x0B gives length 5, distance 16 + 2 +
            // 1 = 19 and 3 literals.
            if (o >= 0x30) {
                const uint8_t c = next();
                matchLength = o >> 4;
                distance = ((size_t(c) & 0xF8) << 1) + (o & 0x0F) + 1;
                opCode = c;
            } else if (o < 0x10) {
                const uint8_t d = next();
                const uint8_t e = next();
                // Lengths 19 to 50: bit 7 of the last byte adds 16 and is therefore masked out of
                // the distance, which reaches 0x1000.
                matchLength = (o & 0x0F) + 19 + ((e & 0x80) ? 16 : 0);
                distance = ((size_t(e) & 0x78) << 5) + d + 1;
                opCode = e;
            } else if (o < 0x20) {
                const uint8_t d = next();
                const uint8_t e = next();
                matchLength = (o & 0x0F) + 3;
                distance = ((size_t(e) & 0xF8) << 5) + d + 1;
                opCode = e;
            } else if (!(o & 8)) {
                const uint8_t d1 = next();
                const uint8_t d2 = next();
                const uint8_t f = next();
                matchLength = (o & 7) + (f & 0xF8);
                // This form stores the distance itself, where the others store it less one.
                distance = size_t(d2) * 256 + d1;
                opCode = f;
            } else {
                const uint8_t d1 = next();
                const uint8_t d2 = next();
                const uint8_t f = next();
                const uint8_t g = next();
                // Starts at 256, just above the 255 that the previous form can reach.
                matchLength = (o & 7) + uint64_t(f) * 8 + ((uint64_t(g) & 0xF8) << 8) + 0x100;
                distance = size_t(d2) * 256 + d1 + 1;
                opCode = g;
            }
            if (distance > out)
                OutOfRange("a match reaches before the start of the output");
            if (matchLength > size - out)
                OutOfRange("the output is longer than its buffer");
            // Goes byte by byte because the source may overlap the bytes being written.
            for (uint64_t k = 0; k < matchLength; ++k, ++out)
                buffer[out] = buffer[out - distance];
            litLength = opCode & 7;
            if (litLength != 0)
                break;
            if (idx >= end)
                return out;
            opCode = next();
            // After a match without literals, a byte below 0x10 is a literal length; litLength is
            // still 0, so the outer loop decodes it.
            if (opCode < 0x10)
                break;
            // Since values below 0x10 mean literals at this point, the match form with those
            // opcodes is written as 0xF0 to 0xFF and mapped back here.
            if ((opCode >> 4) == 0x0F)
                opCode &= 0x0F;
        }
    }
    return out;
}

void DwgLZ77AC21Compressor::Compress(const std::vector<uint8_t> &, size_t, size_t, io::Stream &)
{
    // Thrown whatever the arguments, before anything reaches the destination.
    throw CadException(ErrorKind::NotImplemented, "Writing R2007 compressed data is not implemented.");
}

} // namespace ostrel::dwg
