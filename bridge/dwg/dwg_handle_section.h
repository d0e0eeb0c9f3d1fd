// The object map section "AcDb:Handles": pages of delta-coded (handle, position) entries,
// each with a big-endian size and CRC, closed by an empty page.
#pragma once

#include "dwg/dwg_section_io.h"

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel::dwg {

// The object map as read: (handle, position) pairs in handle order, each handle once (the last
// entry of a repeated handle wins).
class HandleOffsets {
public:
    HandleOffsets() = default;
    HandleOffsets(const std::map<uint64_t, int64_t> &map) : entries_(map.begin(), map.end()) {}

    // Appends an entry; Finish puts them in order when they came out of it.
    void Add(uint64_t handle, int64_t position)
    {
        if (!entries_.empty() && entries_.back().first >= handle) ordered_ = false;
        entries_.emplace_back(handle, position);
        if (!direct_.empty()) direct_.clear();
    }
    void Finish();
    // Room for count entries.
    void Reserve(size_t count) { entries_.reserve(count); }

    // The position of a handle, or null.
    const int64_t *Find(uint64_t handle) const;
    // The position of a handle; std::out_of_range when absent, as a map's at.
    int64_t at(uint64_t handle) const;
    // The place of a handle's entry, or Size() when absent; the position of an entry by place.
    size_t IndexOf(uint64_t handle) const
    {
        if (!direct_.empty()) return handle < direct_.size() ? direct_[handle] : entries_.size();
        return search(handle);
    }
    // Makes IndexOf a table lookup when the handles are dense enough (after the last Add and Finish).
    void IndexDirectly();
    int64_t PositionAt(size_t index) const { return entries_[index].second; }
    uint64_t HandleAt(size_t index) const { return entries_[index].first; }
    size_t Size() const { return entries_.size(); }
    std::map<uint64_t, int64_t> ToMap() const { return {entries_.begin(), entries_.end()}; }

private:
    size_t search(uint64_t handle) const;

    std::vector<std::pair<uint64_t, int64_t>> entries_;
    // The place of every handle below its size (Size() for none), when built.
    std::vector<uint32_t> direct_;
    bool ordered_ = true;
};

// The section offset of every record written, by handle: a table indexed by handle while the
// handles stay dense (a drawing's usually are), else an ordered map.
class DwgHandleMap {
public:
    DwgHandleMap() = default;
    DwgHandleMap(const std::map<uint64_t, int64_t> &map);
    DwgHandleMap(const DwgHandleMap &) = default;
    DwgHandleMap &operator=(const DwgHandleMap &) = default;
    // The map moved from is left empty.
    DwgHandleMap(DwgHandleMap &&other) noexcept { *this = std::move(other); }
    DwgHandleMap &operator=(DwgHandleMap &&other) noexcept
    {
        if (this != &other) {
            table_ = std::move(other.table_);
            sparse_ = std::move(other.sparse_);
            count_ = other.count_;
            top_ = other.top_;
            other.clear();
        }
        return *this;
    }

    // Adds an entry; false, changing nothing, when the handle has one already.
    bool Add(uint64_t handle, int64_t position)
    {
        if (sparse_.empty() && handle < table_.size()) {
            if (table_[handle] != kNone) return false;
            table_[handle] = position;
            ++count_;
            if (handle > top_) top_ = handle;
            return true;
        }
        return addSlow(handle, position);
    }
    bool Contains(uint64_t handle) const
    {
        if (sparse_.empty()) return handle < table_.size() && table_[handle] != kNone;
        return sparse_.count(handle) != 0;
    }
    size_t count(uint64_t handle) const { return Contains(handle) ? 1 : 0; }
    // The position of a handle; std::out_of_range when absent, as a map's at.
    int64_t at(uint64_t handle) const;
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // The largest handle held (0 when empty).
    uint64_t MaxHandle() const { return top_; }
    void clear();

    // Calls f(handle, position) for every entry in handle order.
    template <class F> void ForEach(F &&f) const
    {
        if (sparse_.empty()) {
            const size_t end = count_ ? static_cast<size_t>(top_) + 1 : 0;
            for (size_t h = 0; h < end; ++h)
                if (table_[h] != kNone) f(uint64_t(h), table_[h]);
        } else {
            for (const auto &[h, position] : sparse_) f(h, position);
        }
    }
    // The same entries as an ordered map.
    std::map<uint64_t, int64_t> ToMap() const;
    operator std::map<uint64_t, int64_t>() const { return ToMap(); }
    // The same entries as the reader's map.
    operator HandleOffsets() const
    {
        HandleOffsets offsets;
        ForEach([&](uint64_t h, int64_t position) { offsets.Add(h, position); });
        return offsets;
    }

private:
    static constexpr int64_t kNone = INT64_MIN;
    bool addSlow(uint64_t handle, int64_t position);

    // Position by handle (kNone for none) while dense; the entries once a handle was too far out.
    std::vector<int64_t> table_;
    std::map<uint64_t, int64_t> sparse_;
    size_t count_ = 0;
    uint64_t top_ = 0;
};

class DwgHandleReader : public DwgSectionIO {
public:
    DwgHandleReader(document::ACadVersion version, IDwgStreamReader &reader);

    std::string SectionName() const override { return DwgSectionDefinition::Handles; }
    // The map from handle to position, as the file gives it.
    HandleOffsets ReadOffsets();
    std::map<uint64_t, int64_t> Read() { return ReadOffsets().ToMap(); }

private:
    IDwgStreamReader &_sreader;
};

class DwgHandleWriter : public DwgSectionIO {
public:
    // A page's size field never passes this.
    static constexpr int64_t kMaxPageSize = 2032;

    // The map is read by Write and must outlive the writer.
    DwgHandleWriter(document::ACadVersion version, std::shared_ptr<io::MemoryStream> stream,
                    const DwgHandleMap &handleMap);
    // The same over a copy of the map.
    DwgHandleWriter(document::ACadVersion version, std::shared_ptr<io::MemoryStream> stream,
                    const std::map<uint64_t, int64_t> &handleMap);

    std::string SectionName() const override { return DwgSectionDefinition::Handles; }
    // Writes the section at the stream's position, every position plus sectionOffset.
    void Write(int32_t sectionOffset);

private:
    std::shared_ptr<io::MemoryStream> _stream;
    std::unique_ptr<DwgHandleMap> _owned;
    const DwgHandleMap &_handleMap;
};

} // namespace ostrel::dwg
