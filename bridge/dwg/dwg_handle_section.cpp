#include "dwg/dwg_handle_section.h"

#include <algorithm>
#include <stdexcept>

#include "dwg/crc.h"
#include "dwg/dwg_modular_chars.h"
#include "io/cad_exception.h"
#include "io/endian_converter.h"

namespace ostrel::dwg {

DwgHandleReader::DwgHandleReader(document::ACadVersion version, IDwgStreamReader &reader)
    : DwgSectionIO(version), _sreader(reader)
{
}

void HandleOffsets::Finish()
{
    if (ordered_) return;
    direct_.clear();
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    // The last of equal handles is kept.
    size_t out = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i + 1 < entries_.size() && entries_[i + 1].first == entries_[i].first) continue;
        entries_[out++] = entries_[i];
    }
    entries_.resize(out);
    ordered_ = true;
}

void HandleOffsets::IndexDirectly()
{
    direct_.clear();
    if (entries_.empty() || !ordered_ || entries_.size() >= UINT32_MAX) return;
    const uint64_t top = entries_.back().first;
    if (top > 4 * uint64_t(entries_.size()) + 4096) return;
    direct_.assign(size_t(top) + 1, uint32_t(entries_.size()));
    for (size_t i = 0; i < entries_.size(); ++i) direct_[size_t(entries_[i].first)] = uint32_t(i);
}

size_t HandleOffsets::search(uint64_t handle) const
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), handle,
                                     [](const auto &entry, uint64_t h) { return entry.first < h; });
    return at != entries_.end() && at->first == handle ? size_t(at - entries_.begin()) : entries_.size();
}

const int64_t *HandleOffsets::Find(uint64_t handle) const
{
    const size_t at = IndexOf(handle);
    return at < entries_.size() ? &entries_[at].second : nullptr;
}

int64_t HandleOffsets::at(uint64_t handle) const
{
    const int64_t *position = Find(handle);
    if (!position) throw std::out_of_range("HandleOffsets::at");
    return *position;
}

HandleOffsets DwgHandleReader::ReadOffsets()
{
    HandleOffsets map;
    // The bytes are taken from the stream a window at a time when the reader stands on a byte
    // and decoded from memory (a reader of an older file reads the file itself, so the rest of
    // the stream may be much more than the section); at the stream's end the stream is asked
    // for a byte, and refuses it as it would.
    const int64_t start = _sreader.Position();
    const auto &stream = _sreader.GetStream();
    const bool windowed = stream && _sreader.PositionInBits() == start * 8;
    const int64_t length = windowed ? stream->Length() : 0;
    constexpr int64_t kWindow = int64_t(1) << 18;
    // An entry takes two bytes at the least; room is made for at most a few million at once.
    if (length > start) map.Reserve(size_t(std::min<int64_t>((length - start) / 2, int64_t(1) << 21)));
    io::Bytes window;
    size_t at = 0;
    // The bytes handed out before the window.
    int64_t before = 0;
    auto next = [&]() -> uint8_t {
        if (at < window.size()) return window[at++];
        before += int64_t(window.size());
        window.clear();
        at = 0;
        const int64_t left = length - (start + before);
        if (left <= 0) {
            ++before;
            return _sreader.ReadByte();
        }
        window = _sreader.ReadBytes(std::min(left, kWindow));
        return window[at++];
    };
    // The place of the next byte in the section.
    auto offset = [&] { return before + int64_t(at); };
    auto bigEndianShort = [&] {
        const uint8_t b[2] = {next(), next()};
        return io::BigEndianConverter::Instance()->ToInt16(b, 2, 0);
    };
    for (;;) {
        uint64_t handle = 0;
        // Summed in unsigned arithmetic: damaged offsets wrap and are refused where they are used.
        uint64_t position = 0;
        const int16_t size = bigEndianShort();
        if (size == 2)
            break;
        const int64_t end = offset() + std::clamp<int64_t>(size - 2, 0, 2032);
        while (offset() < end) {
            const uint64_t d = DecodeModularChar(next);
            handle += d;
            position += static_cast<uint64_t>(DecodeSignedModularChar(next));
            if (d > 0)
                map.Add(handle, static_cast<int64_t>(position));
            else
                notify("Negative offset: " + std::to_string(d) + " for the handle: " + std::to_string(handle),
                       io::NotificationType::Warning);
        }
        // The CRC, not compared.
        bigEndianShort();
    }
    if (windowed)
        _sreader.SetPosition(start + offset());
    map.Finish();
    return map;
}

namespace {

size_t ModularChar(uint64_t value, uint8_t *out)
{
    size_t n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<uint8_t>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<uint8_t>(value);
    return n;
}

size_t SignedModularChar(int32_t value, uint8_t *out)
{
    const bool negative = value < 0;
    uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(static_cast<int64_t>(value))
                                  : static_cast<uint64_t>(value);
    size_t n = 0;
    while (magnitude >= 64) {
        out[n++] = static_cast<uint8_t>((magnitude & 0x7F) | 0x80);
        magnitude >>= 7;
    }
    out[n++] = static_cast<uint8_t>(magnitude | (negative ? 0x40 : 0));
    return n;
}

} // namespace

DwgHandleMap::DwgHandleMap(const std::map<uint64_t, int64_t> &map)
{
    for (const auto &[h, position] : map) Add(h, position);
}

void DwgHandleMap::clear()
{
    table_.clear();
    sparse_.clear();
    count_ = 0;
    top_ = 0;
}

bool DwgHandleMap::addSlow(uint64_t handle, int64_t position)
{
    if (sparse_.empty()) {
        // The table grows by doubling while it stays a few times the entries; a handle further
        // out turns the map into an ordered one for good.
        const uint64_t limit = 4 * uint64_t(count_ + 1) + 65536;
        if (handle < limit) {
            table_.resize(std::max<size_t>(static_cast<size_t>(handle) + 1, table_.size() * 2), kNone);
            return Add(handle, position);
        }
        ForEach([&](uint64_t h, int64_t p) { sparse_.emplace_hint(sparse_.end(), h, p); });
        table_.clear();
        table_.shrink_to_fit();
    }
    if (!sparse_.emplace(handle, position).second) return false;
    ++count_;
    if (handle > top_) top_ = handle;
    return true;
}

int64_t DwgHandleMap::at(uint64_t handle) const
{
    if (!Contains(handle)) throw std::out_of_range("DwgHandleMap::at");
    return sparse_.empty() ? table_[handle] : sparse_.at(handle);
}

std::map<uint64_t, int64_t> DwgHandleMap::ToMap() const
{
    if (!sparse_.empty()) return sparse_;
    std::map<uint64_t, int64_t> map;
    ForEach([&](uint64_t h, int64_t position) { map.emplace_hint(map.end(), h, position); });
    return map;
}

DwgHandleWriter::DwgHandleWriter(document::ACadVersion version, std::shared_ptr<io::MemoryStream> stream,
                                 const DwgHandleMap &handleMap)
    : DwgSectionIO(version), _stream(std::move(stream)), _handleMap(handleMap)
{
    if (!_stream)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
}

DwgHandleWriter::DwgHandleWriter(document::ACadVersion version, std::shared_ptr<io::MemoryStream> stream,
                                 const std::map<uint64_t, int64_t> &handleMap)
    : DwgSectionIO(version), _stream(std::move(stream)), _owned(std::make_unique<DwgHandleMap>(handleMap)),
      _handleMap(*_owned)
{
    if (!_stream)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
}

void DwgHandleWriter::Write(int32_t sectionOffset)
{
    // Gathered in memory and written at once: pages of handle and offset steps, each with its
    // size in front and its check value after it.
    std::vector<uint8_t> out;
    out.reserve(_handleMap.size() * 5 + 16);
    size_t page = 0;
    auto openPage = [&] {
        page = out.size();
        out.push_back(0);
        out.push_back(0);
    };
    auto closePage = [&] {
        const size_t n = out.size() - page;
        out[page] = static_cast<uint8_t>(n >> 8);
        out[page + 1] = static_cast<uint8_t>(n);
        const uint16_t crc = CRC::ApplyCrc8(0xC0C1, out.data() + page, n);
        out.push_back(static_cast<uint8_t>(crc >> 8));
        out.push_back(static_cast<uint8_t>(crc));
    };
    openPage();
    uint64_t lastHandle = 0;
    int64_t lastPosition = 0;
    uint8_t mc[10], smc[5];
    _handleMap.ForEach([&](uint64_t h, int64_t v) {
        const int64_t p = v + sectionOffset;
        size_t a = ModularChar(h - lastHandle, mc);
        size_t b = SignedModularChar(static_cast<int32_t>(p - lastPosition), smc);
        if (static_cast<int64_t>(out.size() - page + a + b) > kMaxPageSize) {
            closePage();
            openPage();
            if (h == 0)
                throw CadException(ErrorKind::InvalidOperation, "The object map cannot start a page with handle 0.");
            a = ModularChar(h, mc);
            b = SignedModularChar(static_cast<int32_t>(p), smc);
        }
        out.insert(out.end(), mc, mc + a);
        out.insert(out.end(), smc, smc + b);
        lastHandle = h;
        lastPosition = p;
    });
    closePage();
    openPage();
    closePage();
    _stream->Write(out.data(), out.size());
}

} // namespace ostrel::dwg
