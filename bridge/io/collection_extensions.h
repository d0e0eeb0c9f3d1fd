// Sequence and queue conveniences.
#pragma once

#include "io/cad_exception.h"

#include <cstdint>
#include <deque>
#include <queue>
#include <vector>

namespace ostrel::io {

namespace CollectionExtensions {

template <class C> bool IsEmpty(const C &sequence) { return sequence.begin() == sequence.end(); }

template <class C> std::queue<typename C::value_type> ToQueue(const C &sequence)
{
    std::queue<typename C::value_type> q;
    for (const auto &e : sequence)
        q.push(e);
    return q;
}

// False and the default value past the end; a negative index fails with argument out of range.
template <class C> bool TryGet(const C &sequence, int64_t index, typename C::value_type &item)
{
    if (index < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Index was out of range. Must be non-negative and less than the size of the collection.",
                           "index");
    int64_t i = 0;
    for (const auto &e : sequence) {
        if (i++ == index) {
            item = e;
            return true;
        }
    }
    item = typename C::value_type{};
    return false;
}

// The elements without the trailing ones equal to item; none left fails with invalid operation.
template <class C, class T> std::vector<typename C::value_type> RemoveLastEquals(const C &sequence, const T &item)
{
    std::vector<typename C::value_type> out(sequence.begin(), sequence.end());
    while (!out.empty() && out.back() == item)
        out.pop_back();
    if (out.empty())
        throw CadException(ErrorKind::InvalidOperation, "Sequence contains no elements");
    return out;
}

template <class C, class F> void ForEach(C &sequence, F action)
{
    for (auto &e : sequence)
        action(e);
}

} // namespace CollectionExtensions

namespace QueueExtensions {

template <class T> bool TryDequeue(std::queue<T> &queue, T &item)
{
    if (queue.empty()) {
        item = T{};
        return false;
    }
    item = std::move(queue.front());
    queue.pop();
    return true;
}

// The dequeued element, or the default value when the queue is empty.
template <class T> T TryDequeue(std::queue<T> &queue)
{
    T item{};
    TryDequeue(queue, item);
    return item;
}

} // namespace QueueExtensions

} // namespace ostrel::io
