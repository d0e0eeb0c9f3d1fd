// Test-only makers of R2007 (AC1021) data, which the library never writes, laid out as the files
// of other programs are: compressed data with matches of every form, Reed-Solomon blocks with
// their parity, maps repeated by their correction factor, the page map first and the section
// map last, each with a copy, and pages larger than their descriptor's page size.
#pragma once

#include "dwg/dwg_lz77.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace dwg_test {

using Bytes = std::vector<uint8_t>;

// The literal bytes of a run in their stored order: blocks of 32 last eight first, the rest
// through the decompressor's order of that length.
inline void PutAC21Literals(Bytes &out, const uint8_t *data, size_t n)
{
    size_t at = 0;
    for (; n - at >= 32; at += 32)
        for (int g = 3; g >= 0; --g)
            out.insert(out.end(), data + at + g * 8, data + at + g * 8 + 8);
    const size_t rest = n - at;
    if (rest > 0) {
        const auto &order = ostrel::dwg::DwgLZ77AC21Decompressor::LiteralOrder(static_cast<int>(rest));
        Bytes block(rest);
        for (size_t j = 0; j < rest; ++j)
            block[order[j]] = data[at + j];
        out.insert(out.end(), block.begin(), block.end());
    }
}

// A literal length opcode (8 bytes and more).
inline void PutAC21LiteralLength(Bytes &out, size_t n)
{
    if (n - 8 < 0x0F) {
        out.push_back(static_cast<uint8_t>(n - 8));
        return;
    }
    out.push_back(0x0F);
    size_t r = n - 0x17;
    if (r < 0xFF) {
        out.push_back(static_cast<uint8_t>(r));
        return;
    }
    out.push_back(0xFF);
    r -= 0xFF;
    while (r >= 0xFFFF) {
        out.insert(out.end(), {0xFF, 0xFF});
        r -= 0xFFFF;
    }
    out.push_back(static_cast<uint8_t>(r));
    out.push_back(static_cast<uint8_t>(r >> 8));
}

// Data the R2007 decompressor expands to exactly `data`: one literal run.
inline Bytes EncodeAC21Literals(const Bytes &data)
{
    Bytes out;
    const size_t n = data.size();
    if (n == 0)
        return out;
    if (n < 8)
        out = {0x20, 0, 0, static_cast<uint8_t>(n)};
    else
        PutAC21LiteralLength(out, n);
    PutAC21Literals(out, data.data(), n);
    return out;
}

// A match instruction; its last byte carries `literals` (0 to 7) in its low bits. After a match
// the 0x00-0x0F form is written as 0xF0-0xFF.
inline void PutAC21Match(Bytes &out, size_t length, size_t distance, unsigned literals, bool afterMatch)
{
    const size_t e = distance - 1;
    if (length >= 3 && length <= 14 && e < 512) {
        out.push_back(static_cast<uint8_t>(length << 4 | (e & 0x0F)));
        out.push_back(static_cast<uint8_t>((e >> 4) << 3 | literals));
    } else if (length >= 3 && length <= 18 && e < 8192) {
        out.push_back(static_cast<uint8_t>(0x10 | (length - 3)));
        out.push_back(static_cast<uint8_t>(e));
        out.push_back(static_cast<uint8_t>((e >> 8) << 3 | literals));
    } else if (length >= 19 && length <= 50 && e < 4096) {
        const bool longer = length >= 35;
        const size_t o = length - (longer ? 35 : 19);
        out.push_back(static_cast<uint8_t>((afterMatch ? 0xF0 : 0) | o));
        out.push_back(static_cast<uint8_t>(e));
        out.push_back(static_cast<uint8_t>((e >> 8) << 3 | (longer ? 0x80 : 0) | literals));
    } else if (length < 0x100 && distance < 0x10000) {
        out.push_back(static_cast<uint8_t>(0x20 | (length & 7)));
        out.push_back(static_cast<uint8_t>(distance));
        out.push_back(static_cast<uint8_t>(distance >> 8));
        out.push_back(static_cast<uint8_t>((length & 0xF8) | literals));
    } else {
        const size_t r = length - 0x100;
        out.push_back(static_cast<uint8_t>(0x28 | (r & 7)));
        out.push_back(static_cast<uint8_t>(e));
        out.push_back(static_cast<uint8_t>(e >> 8));
        out.push_back(static_cast<uint8_t>(r >> 3));
        out.push_back(static_cast<uint8_t>((r >> 11) << 3 | literals));
    }
}

// Data the R2007 decompressor expands to exactly `data`, with the longest earlier match found
// by a 3-byte hash chain at each position (distance up to 0xFFFF).
inline Bytes EncodeAC21(const Bytes &data)
{
    const size_t n = data.size();
    Bytes out;
    if (n == 0)
        return out;
    std::unordered_map<uint32_t, std::vector<size_t>> chains;
    auto key = [&](size_t p) { return uint32_t(data[p]) | uint32_t(data[p + 1]) << 8 | uint32_t(data[p + 2]) << 16; };
    auto find = [&](size_t p, size_t &length, size_t &distance) {
        length = 0;
        if (p + 3 > n)
            return;
        auto it = chains.find(key(p));
        if (it == chains.end())
            return;
        const auto &chain = it->second;
        for (size_t c = chain.size(), tries = 0; c-- > 0 && tries < 16; ++tries) {
            const size_t from = chain[c];
            if (p - from > 0xFFFF)
                break;
            size_t l = 0;
            while (p + l < n && l < 0x100 + 0xFFFF && data[from + l] == data[p + l])
                ++l;
            if (l > length) {
                length = l;
                distance = p - from;
            }
        }
        if (length < 3)
            length = 0;
    };
    auto enter = [&](size_t p) {
        if (p + 3 <= n)
            chains[key(p)].push_back(p);
    };

    // The instructions: a literal run first, then matches, each maybe followed by a run.
    struct Item {
        bool match;
        size_t a, b; // run: start and length; match: length and distance
    };
    std::vector<Item> items;
    size_t p = 0, runStart = 0;
    while (p < n) {
        size_t length = 0, distance = 0;
        if (p > 0)
            find(p, length, distance);
        if (length == 0) {
            enter(p++);
            continue;
        }
        if (p > runStart)
            items.push_back({false, runStart, p - runStart});
        items.push_back({true, length, distance});
        for (size_t k = 0; k < length; ++k)
            enter(p + k);
        p += length;
        runStart = p;
    }
    if (n > runStart)
        items.push_back({false, runStart, n - runStart});

    for (size_t i = 0; i < items.size(); ++i) {
        const Item &it = items[i];
        if (it.match) {
            const bool shortRunNext = i + 1 < items.size() && !items[i + 1].match && items[i + 1].b < 8;
            PutAC21Match(out, it.a, it.b, shortRunNext ? static_cast<unsigned>(items[i + 1].b) : 0,
                         i > 0 && items[i - 1].match);
        } else if (i == 0) {
            if (it.b < 8)
                out.insert(out.end(), {0x20, 0, 0, static_cast<uint8_t>(it.b)});
            else
                PutAC21LiteralLength(out, it.b);
            PutAC21Literals(out, data.data() + it.a, it.b);
        } else {
            if (it.b >= 8)
                PutAC21LiteralLength(out, it.b);
            PutAC21Literals(out, data.data() + it.a, it.b);
        }
    }
    return out;
}

// The Reed-Solomon codes of the format, encoded by division: byte j of a block is the
// coefficient of x^j, data first; the roots are alpha^1 to alpha^parity.
class TestReedSolomon {
public:
    TestReedSolomon(int dataSize, unsigned polynomial) : k_(dataSize)
    {
        unsigned x = 1;
        for (int i = 0; i < 255; ++i) {
            exp_[i] = static_cast<uint8_t>(x);
            exp_[i + 255] = static_cast<uint8_t>(x);
            log_[x] = i;
            x <<= 1;
            if (x & 0x100)
                x ^= polynomial;
        }
        // Reversed, the block is a systematic codeword with the roots alpha^-1 .. alpha^-parity.
        gen_ = {1};
        for (int i = 1; i <= 255 - k_; ++i) {
            const uint8_t root = exp_[255 - i];
            Bytes next(gen_.size() + 1, 0);
            for (size_t j = 0; j < gen_.size(); ++j) {
                next[j + 1] ^= gen_[j];
                next[j] ^= mul(gen_[j], root);
            }
            gen_ = next;
        }
    }
    static const TestReedSolomon &System()
    {
        static const TestReedSolomon c(239, 0x169);
        return c;
    }
    static const TestReedSolomon &Data()
    {
        static const TestReedSolomon c(251, 0x11D);
        return c;
    }
    int DataSize() const { return k_; }

    // Fills block[k..255) from block[0..k).
    void Encode(uint8_t *block) const
    {
        const int p = 255 - k_;
        Bytes r(255, 0);
        for (int i = p; i < 255; ++i)
            r[i] = block[254 - i];
        for (int i = 254; i >= p; --i) {
            const uint8_t c = r[i];
            if (c == 0)
                continue;
            for (int j = 0; j <= p; ++j)
                r[i - p + j] ^= mul(c, gen_[j]);
        }
        for (int i = 0; i < p; ++i)
            block[254 - i] = r[i];
    }

    // `data` as interleaved blocks with parity, factor = ceil(size / k) blocks.
    Bytes Interleave(const Bytes &data) const
    {
        const size_t k = static_cast<size_t>(k_);
        const size_t factor = std::max<size_t>(1, (data.size() + k - 1) / k);
        Bytes encoded(factor * 255, 0);
        uint8_t block[255];
        for (size_t i = 0; i < factor; ++i) {
            std::fill(block, block + 255, 0);
            for (size_t j = 0; j < k && i * k + j < data.size(); ++j)
                block[j] = data[i * k + j];
            Encode(block);
            for (size_t j = 0; j < 255; ++j)
                encoded[i + j * factor] = block[j];
        }
        return encoded;
    }

private:
    uint8_t mul(uint8_t a, uint8_t b) const { return a && b ? exp_[log_[a] + log_[b]] : 0; }
    int k_;
    std::array<uint8_t, 510> exp_{};
    std::array<int, 256> log_{};
    Bytes gen_;
};

// Interleaves `decoded` with the code of the block size (239 or 251), parity included.
inline Bytes InterleaveRS(const Bytes &decoded, size_t blockSize)
{
    return (blockSize == 239 ? TestReedSolomon::System() : TestReedSolomon::Data()).Interleave(decoded);
}

struct AC21Section {
    std::string name;
    Bytes content;
    bool compressed = true;
    bool interleaved = false; // encoding 4
};

inline void Put64(Bytes &b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A whole AC1021 file holding the sections, split into pages of 0x7C00 bytes, each section's
// descriptor naming the smaller page size 0x7400 as other programs' files do.
inline Bytes MakeAC21Container(const std::vector<AC21Section> &sections)
{
    std::mt19937 rng(2007);
    auto filler = [&](Bytes &b, size_t to) {
        while (b.size() < to)
            b.push_back(static_cast<uint8_t>(rng()));
    };
    auto roundUp = [](size_t n, size_t m) { return (n + m - 1) / m * m; };

    Bytes file(0x480, 0);
    const char *version = "AC1021";
    std::copy(version, version + 6, file.begin());
    file[0x0C] = 3;
    file[0x11] = 0x1F;
    file[0x13] = 30;
    file[0x28] = 0x80;

    struct Page {
        int64_t id;
        Bytes bytes;
    };
    std::vector<Page> dataPages;
    int64_t nextId = 1;
    auto addPage = [&](Bytes bytes, size_t align) {
        filler(bytes, roundUp(std::max<size_t>(bytes.size(), 1), align));
        dataPages.push_back({nextId++, std::move(bytes)});
        return dataPages.back().id;
    };

    constexpr uint64_t kPageSize = 0x7C00, kDescribedPageSize = 0x7400;
    Bytes sectionMap;
    for (const auto &s : sections) {
        const size_t count = (s.content.size() + kPageSize - 1) / kPageSize;
        Bytes entries;
        for (size_t p = 0; p < count; ++p) {
            const size_t offset = p * kPageSize;
            const size_t n = std::min<size_t>(kPageSize, s.content.size() - offset);
            const Bytes plain(s.content.begin() + static_cast<ptrdiff_t>(offset),
                              s.content.begin() + static_cast<ptrdiff_t>(offset + n));
            Bytes data = s.compressed ? EncodeAC21(plain) : plain;
            const size_t compressedSize = data.size();
            int64_t id;
            if (s.interleaved) {
                filler(data, roundUp(data.size(), 8));
                id = addPage(TestReedSolomon::Data().Interleave(data), 0x20);
            } else {
                id = addPage(data, 0x80);
            }
            Put64(entries, offset);
            Put64(entries, kDescribedPageSize); // not the page's length
            Put64(entries, static_cast<uint64_t>(id));
            Put64(entries, n);
            Put64(entries, compressedSize);
            Put64(entries, rng());
            Put64(entries, rng());
        }
        std::u16string name(s.name.begin(), s.name.end());
        name.push_back(0);
        Put64(sectionMap, s.content.size());
        Put64(sectionMap, kDescribedPageSize);
        Put64(sectionMap, 0);
        Put64(sectionMap, 0x1234);
        Put64(sectionMap, name.size() * 2);
        Put64(sectionMap, 0);
        Put64(sectionMap, s.interleaved ? 4 : 1);
        Put64(sectionMap, count);
        for (char16_t c : name) {
            sectionMap.push_back(static_cast<uint8_t>(c));
            sectionMap.push_back(static_cast<uint8_t>(c >> 8));
        }
        sectionMap.insert(sectionMap.end(), entries.begin(), entries.end());
    }
    // The closing descriptor without a name or pages.
    for (uint64_t v : {0, 0x7400, 0, 0, 0, 0, 4, 0})
        Put64(sectionMap, v);

    // A map page: compressed, padded to 8, repeated `factor` times, protected by the system code.
    auto mapPage = [&](const Bytes &content, uint64_t factor, uint64_t &compressedSize) {
        Bytes c = EncodeAC21(content);
        compressedSize = c.size();
        filler(c, roundUp(c.size(), 8));
        Bytes repeated;
        for (uint64_t r = 0; r < factor; ++r)
            repeated.insert(repeated.end(), c.begin(), c.end());
        filler(repeated, roundUp(repeated.size(), 239));
        Bytes page = TestReedSolomon::System().Interleave(repeated);
        filler(page, roundUp(page.size(), 0x20));
        return page;
    };
    uint64_t sectionsCompressed = 0;
    const Bytes sectionMapPage = mapPage(sectionMap, 4, sectionsCompressed);
    const int64_t sectionMapId = nextId++, sectionMap2Id = nextId++;
    // A free page with a negative id between the data and the section maps.
    Bytes freePage;
    filler(freePage, 0x100);
    const int64_t freeId = nextId++;
    const int64_t pageMapId = nextId++, pageMap2Id = nextId++;

    // The page map lists every page in file order, itself and its copy first. Its own length
    // is listed in it: a length found too short is raised and the map made again; the page is
    // filled up to the length listed.
    size_t pageMapLength = 0x400;
    Bytes pageMap, pageMapPage;
    uint64_t pagesCompressed = 0;
    for (;;) {
        pageMap.clear();
        Put64(pageMap, pageMapLength);
        Put64(pageMap, static_cast<uint64_t>(pageMapId));
        Put64(pageMap, pageMapLength);
        Put64(pageMap, static_cast<uint64_t>(pageMap2Id));
        for (const auto &p : dataPages) {
            Put64(pageMap, p.bytes.size());
            Put64(pageMap, static_cast<uint64_t>(p.id));
        }
        Put64(pageMap, freePage.size());
        Put64(pageMap, static_cast<uint64_t>(-freeId));
        Put64(pageMap, sectionMapPage.size());
        Put64(pageMap, static_cast<uint64_t>(sectionMapId));
        Put64(pageMap, sectionMapPage.size());
        Put64(pageMap, static_cast<uint64_t>(sectionMap2Id));
        pageMapPage = mapPage(pageMap, 8, pagesCompressed);
        if (pageMapPage.size() <= pageMapLength)
            break;
        pageMapLength = roundUp(pageMapPage.size(), 0x100);
    }
    filler(pageMapPage, pageMapLength);

    const uint64_t fields[34] = {0x70, 0, rng(), 8, rng(), pageMapLength, static_cast<uint64_t>(pageMap2Id), 0,
                                 static_cast<uint64_t>(pageMapId), 0, pagesCompressed, pageMap.size(),
                                 static_cast<uint64_t>(nextId - 1), static_cast<uint64_t>(nextId - 1), 0x20, 0x40,
                                 rng(), 0xF800, 4, 1, sections.size() + 1, rng(), sectionsCompressed,
                                 static_cast<uint64_t>(sectionMap2Id), static_cast<uint64_t>(sectionMapId),
                                 sectionMap.size(), rng(), 4, rng(), 0x60100, 0, rng(), rng(), rng()};
    Bytes meta;
    for (uint64_t f : fields)
        Put64(meta, f);
    Bytes area;
    filler(area, 0x18);
    const Bytes compressed = EncodeAC21(meta);
    Put64(area, compressed.size());
    area.resize(0x20);
    area.insert(area.end(), compressed.begin(), compressed.end());
    filler(area, 717);
    const Bytes encoded = TestReedSolomon::System().Interleave(area);
    std::copy(encoded.begin(), encoded.end(), file.begin() + 0x80);
    // The unused rest of the header area.
    std::generate(file.begin() + 0x80 + static_cast<ptrdiff_t>(encoded.size()), file.begin() + 0x480,
                  [&] { return static_cast<uint8_t>(rng()); });

    file.insert(file.end(), pageMapPage.begin(), pageMapPage.end());
    file.insert(file.end(), pageMapPage.begin(), pageMapPage.end());
    for (const auto &p : dataPages)
        file.insert(file.end(), p.bytes.begin(), p.bytes.end());
    file.insert(file.end(), freePage.begin(), freePage.end());
    file.insert(file.end(), sectionMapPage.begin(), sectionMapPage.end());
    file.insert(file.end(), sectionMapPage.begin(), sectionMapPage.end());
    return file;
}

} // namespace dwg_test
