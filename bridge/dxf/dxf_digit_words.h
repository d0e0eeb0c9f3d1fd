// ASCII digits read eight at a time from a little-endian 64-bit word (the first byte lowest).
#pragma once

#include <bit>
#include <cstdint>

namespace ostrel::dxf {

// The number of ASCII digits that open the word, 0 to 8. The lowest byte that is no digit is
// found exactly: no carry reaches it from the digits below.
inline unsigned LeadingDigits(uint64_t x)
{
    constexpr uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
    const uint64_t m =
        ((x & kHighNibbles) ^ kThrees) | (((x + 0x0606060606060606ull) & kHighNibbles) ^ kThrees);
    return m ? unsigned(std::countr_zero(m)) >> 3 : 8;
}

// The number the first k digits of the word stand for, 1 <= k <= 8: the digits are moved to the
// top bytes, zeros stand before them, and the eight are weighed at once.
inline uint64_t DigitsValue(uint64_t x, unsigned k)
{
    x = (x - 0x3030303030303030ull) << (8 * (8 - k));
    x = x * 10 + (x >> 8);
    return (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
}

} // namespace ostrel::dxf
