// Fresh memory about to be filled by one thread is made present on several first: the kernel's
// work of giving pages is spread over cores instead of falling on the filling pass.
#pragma once

#include <cstddef>

namespace ostrel::io {

// From this many bytes the pages are made present ahead.
inline constexpr size_t kPrefaultMinimum = size_t(1) << 20;

// Makes the pages wholly inside [begin, begin + bytes) present and writable, keeping what they
// hold; on up to eight threads. Only a hint: below kPrefaultMinimum, or where the system cannot,
// nothing happens.
void PrefaultForWrite(void *begin, size_t bytes) noexcept;

// The room of a vector past its elements, made present ahead of being filled.
template <class Vector>
void PrefaultSpare(Vector &v) noexcept
{
    if (v.capacity() > v.size()) PrefaultForWrite(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(*v.data()));
}

} // namespace ostrel::io
