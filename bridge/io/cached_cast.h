// A dynamic cast for hot paths: the answer of the cast depends only on the object's dynamic
// class, so each thread keeps the last few classes it saw (per target type) with the offset
// found; objects of a handful of classes in turn (lines, arcs and circles of a drawing) then
// need no search of the hierarchy.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace ostrel::io {

namespace detail {

// The offset of T in objects of a dynamic class, or that it is none.
struct CastAnswer {
    const std::type_info *Type = nullptr;
    std::ptrdiff_t Offset = 0;
    bool Null = true;
};

// The answers of one target type on this thread, replaced in turn.
template <class T> struct CastAnswers {
    static constexpr unsigned kSize = 8;
    CastAnswer Entries[kSize];
    unsigned Next = 0;
};

// The answer for p's class; p is not null.
template <class T, class U> const CastAnswer &castAnswer(U *p)
{
    thread_local CastAnswers<T> answers;
    const std::type_info &type = typeid(*p);
    for (const CastAnswer &a : answers.Entries)
        if (a.Type == &type) return a;
    CastAnswer &a = answers.Entries[answers.Next++ % CastAnswers<T>::kSize];
    using Target = std::conditional_t<std::is_const_v<U>, const T, T>;
    Target *c = dynamic_cast<Target *>(p);
    a.Null = c == nullptr;
    a.Offset = c ? reinterpret_cast<const char *>(c) - reinterpret_cast<const char *>(p) : 0;
    a.Type = &type;
    return a;
}

} // namespace detail

// dynamic_cast<T *>(p).
template <class T, class U> auto CachedCast(U *p) -> std::conditional_t<std::is_const_v<U>, const T, T> *
{
    using Target = std::conditional_t<std::is_const_v<U>, const T, T>;
    if (!p) return nullptr;
    if constexpr (std::is_base_of_v<T, U>) {
        return static_cast<Target *>(p);
    } else {
        const detail::CastAnswer &a = detail::castAnswer<T>(p);
        if (a.Null) return nullptr;
        using Byte = std::conditional_t<std::is_const_v<U>, const char, char>;
        return reinterpret_cast<Target *>(reinterpret_cast<Byte *>(p) + a.Offset);
    }
}

// std::dynamic_pointer_cast<T>(p), sharing p's ownership.
template <class T, class U> std::shared_ptr<T> CachedCast(const std::shared_ptr<U> &p)
{
    if (!p) return nullptr;
    if constexpr (std::is_base_of_v<T, U>) {
        return std::static_pointer_cast<T>(p);
    } else {
        T *c = CachedCast<T>(p.get());
        if (!c) return nullptr;
        return std::shared_ptr<T>(p, c);
    }
}

} // namespace ostrel::io
