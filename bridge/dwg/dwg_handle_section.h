// The object map section "AcDb:Handles": pages of delta-coded (handle, position) entries,
// each with a big-endian size and CRC, closed by an empty page.
#pragma once

#include "dwg/dwg_section_io.h"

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
    size_t Size() const { return entries_.size(); }
    std::map<uint64_t, int64_t> ToMap() const { return {entries_.begin(), entries_.end()}; }

private:
    size_t search(uint64_t handle) const;

    std::vector<std::pair<uint64_t, int64_t>> entries_;
    // The place of every handle below its size (Size() for none), when built.
    std::vector<uint32_t> direct_;
    bool ordered_ = true;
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
                    const std::map<uint64_t, int64_t> &handleMap);

    std::string SectionName() const override { return DwgSectionDefinition::Handles; }
    // Writes the section at the stream's position, every position plus sectionOffset.
    void Write(int32_t sectionOffset);

private:
    std::shared_ptr<io::MemoryStream> _stream;
    const std::map<uint64_t, int64_t> &_handleMap;
};

} // namespace ostrel::dwg
