// Splits work over many items among threads: the teardown of a large drawing, the reading of
// a large file's records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace ostrel::document {

// The number of items from which work is done in parts.
inline constexpr size_t kReleaseInPartsMinimum = size_t(1) << 16;

// The length of the parts of count items on at most `most` threads (count itself below the
// minimum).
inline size_t PartSize(size_t count, size_t most)
{
    if (count < kReleaseInPartsMinimum) return count;
    const size_t parts = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, most);
    return (count + parts - 1) / parts;
}

// The length of the parts ReleaseInParts makes of count items.
inline size_t ReleasePartSize(size_t count) { return PartSize(count, 4); }

// Calls part(begin, end) for the contiguous parts of [0, count) of `size` items, each on a
// thread of its own, the calling thread taking the first part. Returns when every part is done;
// a part whose thread cannot be started runs on the calling thread.
template <class Part>
void InPartsOf(size_t count, size_t size, const Part &part)
{
    std::vector<std::thread> helpers;
    for (size_t begin = size; begin < count; begin += size) {
        const size_t end = std::min(count, begin + size);
        try {
            helpers.emplace_back([&part, begin, end] { part(begin, end); });
        } catch (...) {
            part(begin, end);
        }
    }
    part(0, std::min(count, size));
    for (std::thread &helper : helpers) helper.join();
}

// InPartsOf where a failure ends only its part; the first is thrown once every part has ended.
template <class Part>
void InPartsOfCaught(size_t count, size_t size, const Part &part)
{
    std::vector<std::exception_ptr> failures(size ? (count + size - 1) / size : 1);
    InPartsOf(count, size, [&](size_t begin, size_t end) {
        try {
            part(begin, end);
        } catch (...) {
            failures[size ? begin / size : 0] = std::current_exception();
        }
    });
    for (const std::exception_ptr &failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// Calls part(begin, end) for the contiguous parts of [0, count) of PartSize(count, most): on up
// to `most` threads, the calling thread taking the first part.
template <class Part>
void InParts(size_t count, size_t most, const Part &part)
{
    InPartsOf(count, PartSize(count, most), part);
}

// InParts where each part fills a state of its own, given in the parts' order (one state when
// count is zero). A failure ends only its part; the first is thrown once every part has ended.
template <class State, class Part>
std::vector<State> InPartsWithStates(size_t count, size_t most, const Part &part)
{
    const size_t size = PartSize(count, most);
    std::vector<State> states(size ? (count + size - 1) / size : 1);
    InPartsOfCaught(count, size, [&](size_t begin, size_t end) { part(states[size ? begin / size : 0], begin, end); });
    return states;
}

// Calls part(begin, end) for contiguous parts of [0, count) on up to `most` threads however few
// the items (each is a large piece of work), the calling thread taking the first part. A
// failure ends only its part; the first is thrown once every part has ended.
template <class Part>
void InThreads(size_t count, size_t most, const Part &part)
{
    const size_t parts = std::min(count, std::clamp<size_t>(std::thread::hardware_concurrency(), 1, most));
    if (parts <= 1) {
        part(size_t(0), count);
        return;
    }
    InPartsOfCaught(count, (count + parts - 1) / parts, part);
}

// InParts on up to four threads, for a teardown.
template <class Part>
void ReleaseInParts(size_t count, const Part &part)
{
    InParts(count, 4, part);
}

} // namespace ostrel::document
