// The Reed-Solomon codes that protect R2007 files: 255-byte blocks over GF(256), byte j of a
// block being the coefficient of x^j and the parity bytes following the data bytes. The file
// header area and the maps use 239 data bytes (field polynomial 0x169), the data pages 251
// (field polynomial 0x11D); the roots are alpha^1 to alpha^(255 - data bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ostrel::dwg {

class DwgReedSolomon {
public:
    static constexpr int kBlockSize = 255;

    // The code of the file header area and the page and section maps.
    static const DwgReedSolomon &SystemPages();
    // The code of the data pages of sections with encoding 4.
    static const DwgReedSolomon &DataPages();

    DwgReedSolomon(int dataSize, unsigned fieldPolynomial);

    int DataSize() const { return dataSize_; }
    int ParitySize() const { return kBlockSize - dataSize_; }

    // True when the 255 bytes are a codeword.
    bool IsCodeword(const uint8_t *block) const;
    // Repairs up to ParitySize() / 2 wrong bytes in place. False (and the block unchanged)
    // when the damage is beyond repair; otherwise the number of repaired bytes in `repaired`.
    bool Correct(uint8_t *block, int &repaired) const;

    uint8_t Multiply(uint8_t a, uint8_t b) const;
    // alpha^n for any n >= 0.
    uint8_t Power(int n) const { return exp_[static_cast<size_t>(n % 255)]; }

private:
    // The syndromes S_1 .. S_parity; true when all are zero.
    bool syndromes(const uint8_t *block, uint8_t *s) const;
    uint8_t inverse(uint8_t a) const { return exp_[static_cast<size_t>(255 - log_[a])]; }

    int dataSize_;
    std::array<uint8_t, 512> exp_{};
    std::array<int, 256> log_{};
    // Horner steps by each root: times_[k][v] = v * alpha^(k + 1).
    std::array<std::array<uint8_t, 256>, 16> times_{};
};

} // namespace ostrel::dwg
