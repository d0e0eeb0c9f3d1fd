// A dynamic cast for hot paths: the answer of the cast depends only on the object's dynamic
// class, so each thread keeps the last class it saw (per target type) with the offset found.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace ostrel::io {

// std::dynamic_pointer_cast<T>(p), sharing p's ownership.
template <class T, class U> std::shared_ptr<T> CachedCast(const std::shared_ptr<U> &p)
{
    if (!p) return nullptr;
    if constexpr (std::is_base_of_v<T, U>) {
        return std::static_pointer_cast<T>(p);
    } else {
        thread_local const std::type_info *lastType = nullptr;
        thread_local std::ptrdiff_t lastOffset = 0;
        thread_local bool lastNull = false;
        const std::type_info &type = typeid(*p);
        if (lastType != &type) {
            T *c = dynamic_cast<T *>(p.get());
            lastNull = c == nullptr;
            lastOffset = c ? reinterpret_cast<const char *>(c) - reinterpret_cast<const char *>(p.get()) : 0;
            lastType = &type;
        }
        if (lastNull) return nullptr;
        using Byte = std::conditional_t<std::is_const_v<U>, const char, char>;
        return std::shared_ptr<T>(p, reinterpret_cast<T *>(reinterpret_cast<Byte *>(p.get()) + lastOffset));
    }
}

} // namespace ostrel::io
