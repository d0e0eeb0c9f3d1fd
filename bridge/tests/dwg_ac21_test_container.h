// Test-only makers of R2007 (AC1021) data, which the library never writes: literal-only
// compressed data, Reed-Solomon interleaving with zero parity, and whole containers of named
// sections.
#pragma once

#include "dwg/dwg_lz77.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dwg_test {

using Bytes = std::vector<uint8_t>;

// Data the R2007 decompressor expands to exactly `data`: one literal run.
inline Bytes EncodeAC21Literals(const Bytes &data)
{
    Bytes out;
    const size_t n = data.size();
    if (n == 0)
        return out;
    if (n < 8) {
        out = {0x20, 0, 0, static_cast<uint8_t>(n)};
    } else if (n - 8 < 0x0F) {
        out.push_back(static_cast<uint8_t>(n - 8));
    } else {
        out.push_back(0x0F);
        size_t r = n - 0x17;
        if (r < 0xFF) {
            out.push_back(static_cast<uint8_t>(r));
        } else {
            out.push_back(0xFF);
            r -= 0xFF;
            while (r >= 0xFFFF) {
                out.insert(out.end(), {0xFF, 0xFF});
                r -= 0xFFFF;
            }
            out.push_back(static_cast<uint8_t>(r));
            out.push_back(static_cast<uint8_t>(r >> 8));
        }
    }
    size_t at = 0;
    for (; n - at >= 32; at += 32) {
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 8; ++k)
                out.push_back(data[at + (3 - g) * 8 + k]);
    }
    const size_t rest = n - at;
    if (rest > 0) {
        const auto &order = ostrel::dwg::DwgLZ77AC21Decompressor::LiteralOrder(static_cast<int>(rest));
        Bytes block(rest);
        for (size_t j = 0; j < rest; ++j)
            block[order[j]] = data[at + j];
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// Interleaves `decoded` as ceil(size / blockSize) Reed-Solomon blocks of 255 bytes, parity 0.
inline Bytes InterleaveRS(const Bytes &decoded, size_t blockSize, size_t factor = 0)
{
    if (factor == 0)
        factor = (decoded.size() + blockSize - 1) / blockSize;
    Bytes encoded(factor * 255, 0);
    for (size_t i = 0; i < factor; ++i)
        for (size_t j = 0; j < blockSize && i * blockSize + j < decoded.size(); ++j)
            encoded[i + j * factor] = decoded[i * blockSize + j];
    return encoded;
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

// A whole AC1021 file holding the sections, pages of 0x7400 bytes.
inline Bytes MakeAC21Container(const std::vector<AC21Section> &sections)
{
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
    std::vector<Page> pages;
    Bytes sectionMap;
    int64_t address = 0;
    auto addPage = [&](Bytes bytes) {
        // Pages are multiples of 8 bytes long, as stored data is.
        bytes.resize((bytes.size() + 7) / 8 * 8, 0);
        const int64_t id = static_cast<int64_t>(pages.size()) + 1;
        const int64_t at = address;
        address += static_cast<int64_t>(bytes.size());
        pages.push_back({id, std::move(bytes)});
        return std::pair<int64_t, int64_t>(id, at);
    };
    for (const auto &s : sections) {
        const uint64_t pageSize = 0x7400;
        const size_t count = (s.content.size() + pageSize - 1) / pageSize;
        Bytes entries;
        for (size_t p = 0; p < count; ++p) {
            const size_t offset = p * pageSize;
            const size_t n = std::min<size_t>(pageSize, s.content.size() - offset);
            Bytes plain(s.content.begin() + static_cast<ptrdiff_t>(offset),
                        s.content.begin() + static_cast<ptrdiff_t>(offset + n));
            Bytes data = s.compressed ? EncodeAC21Literals(plain) : plain;
            const size_t compressedSize = data.size();
            if (s.interleaved) {
                data.resize((data.size() + 7) / 8 * 8, 0);
                data = InterleaveRS(data, 251);
            }
            const auto [id, at] = addPage(data);
            (void)at;
            Put64(entries, offset);
            Put64(entries, pages.back().bytes.size());
            Put64(entries, static_cast<uint64_t>(id));
            Put64(entries, n);
            Put64(entries, compressedSize);
            Put64(entries, 0);
            Put64(entries, 0);
        }
        std::u16string name(s.name.begin(), s.name.end());
        name.push_back(0);
        Put64(sectionMap, s.content.size());
        Put64(sectionMap, pageSize);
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
    // A map page: literal-compressed, interleaved with blocks of 239 data bytes.
    auto mapPage = [](const Bytes &content, uint64_t &compressedSize) {
        Bytes c = EncodeAC21Literals(content);
        compressedSize = c.size();
        c.resize((c.size() + 7) / 8 * 8, 0);
        return InterleaveRS(c, 239);
    };
    uint64_t sectionsCompressed = 0;
    const auto [sectionMapId, sectionMapAt] = addPage(mapPage(sectionMap, sectionsCompressed));
    (void)sectionMapAt;
    // The page map lists every page, itself last.
    Bytes pageMap;
    for (const auto &p : pages) {
        Put64(pageMap, p.bytes.size());
        Put64(pageMap, static_cast<uint64_t>(p.id));
    }
    const int64_t pageMapAt = address;
    uint64_t pagesCompressed = 0;
    Bytes pageMapBytes = mapPage(pageMap, pagesCompressed);

    Bytes meta;
    const uint64_t fields[34] = {0x70, 0, 0, 1, 0, 0, 0, static_cast<uint64_t>(pageMapAt), 0, 0,
                                 pagesCompressed, pageMap.size(), pages.size(), pages.size(), 0x20, 0x40, 0, 0xF800, 4, 1,
                                 sections.size(), 0, sectionsCompressed, 0, static_cast<uint64_t>(sectionMapId),
                                 sectionMap.size(), 0, 1, 0, 0x60100, 0, 0, 0, 0};
    for (uint64_t f : fields)
        Put64(meta, f);
    Bytes area(0x20, 0);
    const Bytes compressed = EncodeAC21Literals(meta);
    area[0x18] = static_cast<uint8_t>(compressed.size());
    area[0x19] = static_cast<uint8_t>(compressed.size() >> 8);
    area.insert(area.end(), compressed.begin(), compressed.end());
    area.resize(717, 0);
    const Bytes encoded = InterleaveRS(area, 239, 3);
    std::copy(encoded.begin(), encoded.end(), file.begin() + 0x80);
    for (const auto &p : pages)
        file.insert(file.end(), p.bytes.begin(), p.bytes.end());
    file.insert(file.end(), pageMapBytes.begin(), pageMapBytes.end());
    return file;
}

} // namespace dwg_test
