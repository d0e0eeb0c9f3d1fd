/*
 * Finds and repairs wrong bytes in 255-byte Reed-Solomon blocks. The constructor fills the power,
 * logarithm and multiplication tables, and the const methods only read them afterwards. Correct
 * starts from the syndromes, derives an error locator from them, searches for the positions it
 * marks and computes a value for each. It accepts the result only when a patched copy passes the
 * same syndrome test.
 */
#include "dwg/dwg_reed_solomon.h"

#include <algorithm>
#include <cstring>

namespace ostrel::dwg {

const DwgReedSolomon &DwgReedSolomon::SystemPages()
{
    static const DwgReedSolomon code(239, 0x169);
    return code;
}

const DwgReedSolomon &DwgReedSolomon::DataPages()
{
    static const DwgReedSolomon code(251, 0x11D);
    return code;
}

// The data size must leave 4 or 16 parity bytes, the two counts that syndromes handles; times_ has
// 16 rows. The power and logarithm tables come first because Multiply and Power need them to fill
// times_.
DwgReedSolomon::DwgReedSolomon(int dataSize, unsigned fieldPolynomial) : dataSize_(dataSize)
{
    unsigned x = 1;
    for (int i = 0; i < 255; ++i) {
        exp_[static_cast<size_t>(i)] = static_cast<uint8_t>(x);
        log_[x] = i;
        x <<= 1;
        if (x & 0x100)
            x ^= fieldPolynomial;
    }
    // The repeated powers let Multiply add two logarithms without a modulo: the largest sum is 254
    // + 254 = 508.
    for (int i = 255; i < 512; ++i)
        exp_[static_cast<size_t>(i)] = exp_[static_cast<size_t>(i - 255)];
    // Zero has no logarithm, so this entry is a filler; Multiply tests for zero first, and Correct
    // never inverts a zero.
    log_[0] = 0;
    for (int k = 0; k < ParitySize(); ++k)
        for (int v = 0; v < 256; ++v)
            times_[static_cast<size_t>(k)][static_cast<size_t>(v)] = Multiply(static_cast<uint8_t>(v), Power(k + 1));
}

uint8_t DwgReedSolomon::Multiply(uint8_t a, uint8_t b) const
{
    if (a == 0 || b == 0)
        return 0;
    return exp_[static_cast<size_t>(log_[a] + log_[b])];
}

namespace {

// All N syndromes in one pass over the block, each by Horner's rule.
template <int N>
bool Syndromes(const std::array<std::array<uint8_t, 256>, 16> &times, const uint8_t *block, uint8_t *s)
{
    uint8_t v[N] = {};
    for (int j = DwgReedSolomon::kBlockSize - 1; j >= 0; --j) {
        const uint8_t b = block[j];
        for (int k = 0; k < N; ++k)
            v[k] = times[static_cast<size_t>(k)][v[k]] ^ b;
    }
    uint8_t any = 0;
    for (int k = 0; k < N; ++k) {
        s[k] = v[k];
        any |= v[k];
    }
    return any == 0;
}

} // namespace

bool DwgReedSolomon::syndromes(const uint8_t *block, uint8_t *s) const
{
    return ParitySize() == 4 ? Syndromes<4>(times_, block, s) : Syndromes<16>(times_, block, s);
}

bool DwgReedSolomon::IsCodeword(const uint8_t *block) const
{
    uint8_t s[16];
    return syndromes(block, s);
}

bool DwgReedSolomon::Correct(uint8_t *block, int &repaired) const
{
    repaired = 0;
    const int n = ParitySize();
    uint8_t s[16];
    if (syndromes(block, s))
        return true;

    // Berlekamp-Massey: the error locator lambda, lambda[0] = 1.
    uint8_t lambda[17] = {1}, prev[17] = {1}, temp[17];
    int degree = 0, shift = 1;
    uint8_t lastDiscrepancy = 1;
    for (int r = 0; r < n; ++r) {
        uint8_t d = s[r];
        for (int i = 1; i <= degree; ++i)
            d ^= Multiply(lambda[i], s[r - i]);
        if (d == 0) {
            ++shift;
            continue;
        }
        const uint8_t factor = Multiply(d, inverse(lastDiscrepancy));
        // The locator from before this update becomes prev if the degree grows below.
        std::memcpy(temp, lambda, sizeof lambda);
        for (int i = 0; i + shift <= n; ++i)
            lambda[i + shift] ^= Multiply(factor, prev[i]);
        if (2 * degree <= r) {
            degree = r + 1 - degree;
            std::memcpy(prev, temp, sizeof prev);
            lastDiscrepancy = d;
            shift = 1;
        } else {
            ++shift;
        }
    }
    // Each error needs two parity bytes, so 16 repair up to 8 errors and 4 repair up to 2.
    if (degree > n / 2)
        return false;

    // omega = S(x) lambda(x) mod x^n.
    uint8_t omega[16] = {};
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= std::min(i, degree); ++j)
            omega[i] ^= Multiply(s[i - j], lambda[j]);

    // Chien search over the 255 positions, Forney for each value.
    int positions[16], found = 0;
    uint8_t values[16];
    for (int j = 0; j < kBlockSize; ++j) {
        // This is alpha^-j, the root that an error at byte j gives the locator; j = 0 yields
        // Power(255) = 1.
        const uint8_t xInv = Power(255 - j);
        uint8_t v = 0, p = 1;
        for (int i = 0; i <= degree; ++i) {
            v ^= Multiply(lambda[i], p);
            p = Multiply(p, xInv);
        }
        if (v != 0)
            continue;
        if (found == degree)
            return false;
        uint8_t num = 0, den = 0;
        p = 1;
        for (int i = 0; i < n; ++i) {
            num ^= Multiply(omega[i], p);
            // In GF(2^m) the derivative of lambda keeps only its odd terms, so lambda[i + 1]
            // counts for even i.
            if (i % 2 == 0 && i + 1 <= degree)
                den ^= Multiply(lambda[i + 1], p);
            p = Multiply(p, xInv);
        }
        if (den == 0)
            return false;
        positions[found] = j;
        values[found] = Multiply(num, inverse(den));
        ++found;
    }
    // Fewer roots than the degree means that the locator describes no real set of positions in the
    // block.
    if (found != degree)
        return false;
    // The repair is made on a copy so that a failed final check leaves the caller's block
    // unchanged.
    uint8_t fixed[kBlockSize];
    std::memcpy(fixed, block, kBlockSize);
    for (int i = 0; i < found; ++i)
        fixed[positions[i]] ^= values[i];
    if (!IsCodeword(fixed))
        return false;
    std::memcpy(block, fixed, kBlockSize);
    repaired = found;
    return true;
}

} // namespace ostrel::dwg
