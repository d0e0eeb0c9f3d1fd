// The modular forms of DWG numbers, decoded from any source of bytes: seven bits a byte, the
// high bit saying that another byte follows; the signed form keeps the sign in the last byte.
#pragma once

#include <cstdint>

namespace ostrel::dwg {

// next() gives the following byte (or throws at the end).
template <class Next>
uint64_t DecodeModularChar(Next &&next)
{
    uint64_t value = 0;
    int shift = 0;
    uint8_t b;
    do {
        b = next();
        if (shift < 64)
            value |= uint64_t(b & 0x7F) << shift;
        shift += 7;
    } while (b & 0x80);
    return value;
}

template <class Next>
int64_t DecodeSignedModularChar(Next &&next)
{
    uint8_t b = next();
    if ((b & 0x80) == 0) {
        const int64_t v = b & 0x3F;
        return (b & 0x40) ? -v : v;
    }
    uint64_t value = b & 0x7F;
    int shift = 7;
    for (;;) {
        b = next();
        if (b & 0x80) {
            if (shift < 64)
                value |= uint64_t(b & 0x7F) << shift;
            shift += 7;
            continue;
        }
        if (shift < 64)
            value |= uint64_t(b & 0x3F) << shift;
        // Negated in unsigned arithmetic, so no value overflows.
        return static_cast<int64_t>((b & 0x40) ? uint64_t(0) - value : value);
    }
}

} // namespace ostrel::dwg
