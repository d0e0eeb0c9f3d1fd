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

[[noreturn]] void OutOfRange(const std::string &what)
{
    throw CadException(ErrorKind::IndexOutOfRange, "Damaged compressed data: " + what + ".");
}

} // namespace

// ---- R2004 decompression ------------------------------------------------------------------

size_t DwgLZ77AC18Decompressor::DecompressBytes(const uint8_t *src, size_t size, std::vector<uint8_t> &out,
                                                size_t maxOutput)
{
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
    if (op > 0x11) {
        literal(op - 0x11u);
        op = next();
    }
    if (op < 0x10) {
        literal(literalLength(op));
        op = next();
    }
    while (op != 0x11) {
        int64_t count;
        size_t offset;
        uint8_t literalBits;
        if (op < 0x10 || op >= 0x40) {
            count = (op >> 4) - 1;
            const uint8_t b = next();
            offset = (size_t(b) << 2) + ((op >> 2) & 3) + 1;
            literalBits = op;
        } else if (op >= 0x20) {
            count = (op & 0x1F) ? (op & 0x1F) + 2 : static_cast<int64_t>(0x1F + 2 + extension());
            const uint8_t b1 = next();
            const uint8_t b2 = next();
            offset = (size_t(b2) << 6) + (b1 >> 2) + 1;
            literalBits = b1;
        } else {
            count = (op & 7) ? (op & 7) + 2 : static_cast<int64_t>(7 + 2 + extension());
            const uint8_t b1 = next();
            const uint8_t b2 = next();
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
            uint8_t *d = out.data();
            if (offset >= n) {
                std::memcpy(d + at, d + from, n);
            } else {
                for (size_t k = 0; k < n; ++k)
                    d[at + k] = d[from + k];
            }
        }
        const unsigned lit = literalBits & 3;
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
    return i;
}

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
    out.resize(decompressedSize);
    return std::make_shared<io::MemoryStream>(std::move(out), true);
}

// ---- R2004 compression --------------------------------------------------------------------

DwgLZ77AC18Compressor::DwgLZ77AC18Compressor() : _block(0x8000, -1) {}

void DwgLZ77AC18Compressor::Compress(const std::vector<uint8_t> &source, size_t offset, size_t length,
                                     io::Stream &destination)
{
    if (offset > source.size() || length > source.size() - offset)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The range lies outside the source.", "length");
    std::vector<uint8_t> out;
    CompressBytes(source.data() + offset, length, out);
    destination.Write(out.data(), out.size());
}

void DwgLZ77AC18Compressor::writeLen(int32_t count)
{
    if (count <= 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The count must be positive.", "count");
    while (count >= 256) {
        _out->push_back(0);
        count -= 255;
    }
    _out->push_back(static_cast<uint8_t>(count));
}

void DwgLZ77AC18Compressor::writeOpCode(int32_t opCode, int32_t count, int32_t threshold)
{
    if (count <= 0 || threshold <= 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The count must be positive.", "count");
    if (count > threshold) {
        _out->push_back(static_cast<uint8_t>(opCode));
        writeLen(count - threshold);
    } else {
        _out->push_back(static_cast<uint8_t>(opCode + count - 2));
    }
}

void DwgLZ77AC18Compressor::writeLiteralLength(int32_t count)
{
    if (count >= 4)
        writeOpCode(0, count - 1, 0x11);
}

void DwgLZ77AC18Compressor::applyMask(int32_t distance, int32_t length, int32_t literalCount)
{
    const int32_t lit = literalCount < 4 ? literalCount : 0;
    if (length <= 14 && distance <= 0x400) {
        const int32_t d = distance - 1;
        _out->push_back(static_cast<uint8_t>(((length + 1) << 4) + ((d & 3) << 2) + lit));
        _out->push_back(static_cast<uint8_t>(d >> 2));
        return;
    }
    int32_t e;
    if (distance > 0x4000) {
        e = distance - 0x4000;
        writeOpCode(e < 0x4000 ? 0x10 : 0x18, length, 9);
    } else {
        e = distance - 1;
        writeOpCode(0x20, length, 0x21);
    }
    _out->push_back(static_cast<uint8_t>(((e << 2) & 0xFF) + lit));
    _out->push_back(static_cast<uint8_t>((e >> 6) & 0xFF));
}

bool DwgLZ77AC18Compressor::compressChunk(const uint8_t *s, int32_t p, int32_t &matchLength, int32_t &distance)
{
    const uint32_t h = ((((uint32_t(s[p + 3]) << 6) ^ s[p + 2]) << 5 ^ s[p + 1]) << 5) ^ s[p];
    uint32_t index = (h + (h >> 5)) & 0x7FFF;
    int32_t i = _block[index];
    int32_t d = p - i;
    bool found = i >= _initialOffset && d <= 0xBFFF;
    if (found && d > 0x400 && s[p + 3] != s[i + 3]) {
        index = (index & 0x7FF) ^ 0x401F;
        i = _block[index];
        d = p - i;
        found = i >= _initialOffset && d <= 0xBFFF && !(d > 0x400 && s[p + 3] != s[i + 3]);
    }
    matchLength = 0;
    if (found && s[p] == s[i] && s[p + 1] == s[i + 1] && s[p + 2] == s[i + 2]) {
        int32_t a = p + 3, b = i + 3;
        // Eight bytes at a time while they last, then byte by byte.
        while (a + 8 <= _totalOffset) {
            uint64_t x, y;
            std::memcpy(&x, s + a, 8);
            std::memcpy(&y, s + b, 8);
            if (x != y) {
                const uint64_t diff = x ^ y;
                const int same = (std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                             : std::countl_zero(diff)) / 8;
                a += same;
                b += same;
                break;
            }
            a += 8;
            b += 8;
        }
        if (a + 8 > _totalOffset)
            while (a < _totalOffset && s[a] == s[b]) {
                ++a;
                ++b;
            }
        matchLength = a - p;
        distance = d;
    }
    _block[index] = p;
    return matchLength >= 3;
}

void DwgLZ77AC18Compressor::CompressBytes(const uint8_t *source, size_t length, std::vector<uint8_t> &out)
{
    if (length > 0x7FFFFF00u)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The data is too long to compress in one piece.", "length");
    _out = &out;
    std::fill(_block.begin(), _block.end(), -1);
    const uint8_t *s = source;
    _initialOffset = 0;
    int32_t currOffset = 0;
    int32_t currPosition = 4;
    _totalOffset = static_cast<int32_t>(length);
    int32_t prevLength = 0, prevDistance = 0;
    auto literal = [&](int32_t k) {
        if (k >= 1 && k <= 3 && prevLength == 0) {
            // A run of 1 to 3 bytes at the start, which has no length opcode of its own.
            out.push_back(static_cast<uint8_t>(0x11 + k));
        } else {
            writeLiteralLength(k);
        }
        out.insert(out.end(), s + currOffset, s + currOffset + k);
    };
    while (currPosition < _totalOffset - 19) {
        int32_t n, d;
        if (!compressChunk(s, currPosition, n, d)) {
            ++currPosition;
            continue;
        }
        const int32_t k = currPosition - currOffset;
        if (prevLength > 0)
            applyMask(prevDistance, prevLength, k);
        literal(k);
        currPosition += n;
        currOffset = currPosition;
        prevLength = n;
        prevDistance = d;
    }
    const int32_t k = _totalOffset - currOffset;
    if (prevLength > 0)
        applyMask(prevDistance, prevLength, k);
    literal(k);
    out.push_back(0x11);
    out.push_back(0);
    out.push_back(0);
    _out = nullptr;
}

// ---- R2007 decompression ------------------------------------------------------------------

const std::vector<uint8_t> &DwgLZ77AC21Decompressor::LiteralOrder(int n)
{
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
        opCode = next();
        bool more = true;
        while (more) {
            uint64_t matchLength;
            size_t distance;
            const uint32_t o = opCode;
            if (o >= 0x30) {
                const uint8_t c = next();
                matchLength = o >> 4;
                distance = ((size_t(c) & 0xF8) << 1) + (o & 0x0F) + 1;
                opCode = c;
            } else if (o < 0x10) {
                const uint8_t d = next();
                const uint8_t e = next();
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
                distance = size_t(d2) * 256 + d1;
                opCode = f;
            } else {
                const uint8_t d1 = next();
                const uint8_t d2 = next();
                const uint8_t f = next();
                const uint8_t g = next();
                matchLength = (o & 7) + uint64_t(f) * 8 + ((uint64_t(g) & 0xF8) << 8) + 0x100;
                distance = size_t(d2) * 256 + d1 + 1;
                opCode = g;
            }
            if (distance > out)
                OutOfRange("a match reaches before the start of the output");
            if (matchLength > size - out)
                OutOfRange("the output is longer than its buffer");
            for (uint64_t k = 0; k < matchLength; ++k, ++out)
                buffer[out] = buffer[out - distance];
            litLength = opCode & 7;
            if (litLength != 0)
                break;
            if (idx >= end)
                return out;
            opCode = next();
            if (opCode < 0x10)
                break;
            if ((opCode >> 4) == 0x0F)
                opCode &= 0x0F;
        }
    }
    return out;
}

void DwgLZ77AC21Compressor::Compress(const std::vector<uint8_t> &, size_t, size_t, io::Stream &)
{
    throw CadException(ErrorKind::NotImplemented, "Writing R2007 compressed data is not implemented.");
}

} // namespace ostrel::dwg
