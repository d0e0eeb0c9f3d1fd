// Colours, transparency and line weights of entities, layers and styles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::document {

// An index colour (0 ByBlock, 1-255 palette, 256 ByLayer, 257 ByEntity) or a 24-bit true
// colour, in one word: 0x40000000 | R | G<<8 | B<<16 for a true colour.
class Color {
public:
    constexpr Color() = default;
    // An index colour, 0 to 257.
    explicit Color(int16_t index);
    // A true colour.
    Color(uint8_t r, uint8_t g, uint8_t b)
        : word_(kTrueColorFlag | r | (uint32_t(g) << 8) | (uint32_t(b) << 16)) {}
    // A true colour from the first three bytes (red, green, blue).
    explicit Color(const std::vector<uint8_t> &rgb);
    // A true colour of at most 24 bits, red in the low byte.
    static Color FromTrueColor(uint32_t trueColor);
    // The true colour of a DXF 420 value (0xRRGGBB: red in the third byte).
    static Color FromDxfTrueColor(int32_t value);
    // The colour of a packed 32-bit word: 0xC2RRGGBB, an index in the low byte after 0xC1 or
    // 0xC3, 0xC0 for ByLayer; any other form is ByBlock.
    static Color FromPackedColor(int32_t word);

    static const Color ByBlock, Red, Yellow, Green, Cyan, Blue, Magenta, Default, DarkGray,
        LightGray, Black, ByLayer, ByEntity;

    // The palette index (1-255) a file gave beside this true colour, 0 when none: writers name
    // it instead of an approximation.
    int16_t StoredIndex() const { return IsTrueColor() ? index_ : 0; }
    // This true colour with the index given beside it (an index colour is returned as it is).
    Color WithStoredIndex(int16_t index) const
    {
        Color c = *this;
        if (IsTrueColor() && index >= 1 && index <= 255) c.index_ = static_cast<uint8_t>(index);
        return c;
    }

    // The stored word.
    uint32_t Word() const { return word_; }
    // The index, or -1 for a true colour.
    int16_t Index() const { return IsTrueColor() ? -1 : static_cast<int16_t>(word_); }
    bool IsByBlock() const { return word_ == 0; }
    bool IsByLayer() const { return word_ == 256; }
    bool IsTrueColor() const { return word_ > 257; }
    // The 24-bit value (red in the low byte), or -1 for an index colour.
    int32_t TrueColor() const
    {
        return IsTrueColor() ? static_cast<int32_t>(word_ & ~kTrueColorFlag) : -1;
    }
    // The DXF 420 value (0xRRGGBB), the form FromDxfTrueColor reads; -1 for an index colour.
    int32_t GetDxfTrueColor() const;

    uint8_t R() const;
    uint8_t G() const;
    uint8_t B() const;

    // Red, green, blue: the palette row for an index colour.
    std::array<uint8_t, 3> GetRgb() const;
    // Red, green, blue of a true colour; empty for an index colour.
    std::vector<uint8_t> GetTrueColorRgb() const;
    // The index; for a true colour the index it carries, else the nearest palette index.
    int16_t GetApproxIndex() const;

    // The palette index (1 to 255) nearest to the colour by RGB distance, the lowest of equals.
    static uint8_t ApproxIndex(uint8_t r, uint8_t g, uint8_t b);
    static std::array<uint8_t, 3> GetIndexRGB(uint8_t index);

    // "ByBlock", "ByLayer", "Indexed Color:{i}" or "True Color RGB:{r},{g},{b}".
    std::string ToString() const;

    bool operator==(const Color &o) const { return word_ == o.word_; }
    bool operator!=(const Color &o) const { return word_ != o.word_; }

private:
    static constexpr uint32_t kTrueColorFlag = 0x40000000;
    struct Raw {};
    constexpr Color(Raw, uint32_t word) : word_(word) {}
    uint32_t word_ = 0;
    uint8_t index_ = 0;
};

inline constexpr Color Color::ByBlock{Raw{}, 0};
inline constexpr Color Color::Red{Raw{}, 1};
inline constexpr Color Color::Yellow{Raw{}, 2};
inline constexpr Color Color::Green{Raw{}, 3};
inline constexpr Color Color::Cyan{Raw{}, 4};
inline constexpr Color Color::Blue{Raw{}, 5};
inline constexpr Color Color::Magenta{Raw{}, 6};
inline constexpr Color Color::Default{Raw{}, 7};
inline constexpr Color Color::DarkGray{Raw{}, 8};
inline constexpr Color Color::LightGray{Raw{}, 9};
inline constexpr Color Color::Black{Raw{}, 250};
inline constexpr Color Color::ByLayer{Raw{}, 256};
inline constexpr Color Color::ByEntity{Raw{}, 257};

// A transparency percentage 0 to 90 (0 opaque), or ByLayer (-1) or ByBlock (100).
class Transparency {
public:
    constexpr Transparency() = default;
    explicit Transparency(int16_t value) { SetValue(value); }

    static const Transparency ByLayer, ByBlock, Opaque;

    int16_t Value() const { return value_; }
    void SetValue(int16_t value);
    bool IsByLayer() const { return value_ == -1; }
    bool IsByBlock() const { return value_ == 100; }

    // The DXF/DWG alpha word.
    static int32_t ToAlphaValue(Transparency transparency);
    static Transparency FromAlphaValue(int32_t value);

    bool operator==(const Transparency &o) const { return value_ == o.value_; }
    bool operator!=(const Transparency &o) const { return value_ != o.value_; }

private:
    struct Raw {};
    constexpr Transparency(Raw, int16_t value) : value_(value) {}
    // The alpha word this value was read from (0 when none), written back as it was.
    int32_t alpha_ = 0;
    int16_t value_ = -1;
};

inline constexpr Transparency Transparency::ByLayer{Raw{}, -1};
inline constexpr Transparency Transparency::ByBlock{Raw{}, 100};
inline constexpr Transparency Transparency::Opaque{Raw{}, 0};

// Line weights in hundredths of a millimetre, or a special value.
enum class LineWeightType : int16_t {
    ByDIPs = -4,
    Default = -3,
    ByBlock = -2,
    ByLayer = -1,
    W0 = 0,
    W5 = 5,
    W9 = 9,
    W13 = 13,
    W15 = 15,
    W18 = 18,
    W20 = 20,
    W25 = 25,
    W30 = 30,
    W35 = 35,
    W40 = 40,
    W50 = 50,
    W53 = 53,
    W60 = 60,
    W70 = 70,
    W80 = 80,
    W90 = 90,
    W100 = 100,
    W106 = 106,
    W120 = 120,
    W140 = 140,
    W158 = 158,
    W200 = 200,
    W211 = 211,
};

// The weight in millimetres (0.001 for W0; special values give |value| / 100).
double GetLineWeightValue(LineWeightType weight);

} // namespace ostrel::document
