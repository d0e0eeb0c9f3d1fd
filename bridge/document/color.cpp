/*
 * Converts colours, transparency and line weights between their in-memory form and the integers
 * that drawing files carry. A colour is one word, either an index up to 257 or a flagged true
 * colour, and IsTrueColor decides which way each conversion goes. The component getters, the DXF
 * value, the text form and the nearest-index search take their bytes from GetRgb, which falls back
 * to the palette for an index colour. Red is the low byte of the stored word but the third byte of
 * the DXF and packed forms, so those conversions reverse the byte order. A transparency carries
 * the alpha word it was read from until SetValue clears it.
 */
#include "document/color.h"

#include <cstdlib>

#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

// The AutoCAD Color Index palette; row i is the colour of index i.
const uint8_t kIndexRgb[256][3] = {
    {0, 0, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
    {0, 0, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {192, 192, 192},
    {255, 0, 0}, {255, 127, 127}, {165, 0, 0}, {165, 82, 82}, {127, 0, 0},
    {127, 63, 63}, {76, 0, 0}, {76, 38, 38}, {38, 0, 0}, {38, 19, 19},
    {255, 63, 0}, {255, 159, 127}, {165, 41, 0}, {165, 103, 82}, {127, 31, 0},
    {127, 79, 63}, {76, 19, 0}, {76, 47, 38}, {38, 9, 0}, {38, 28, 19},
    {255, 127, 0}, {255, 191, 127}, {165, 82, 0}, {165, 124, 82}, {127, 63, 0},
    {127, 95, 63}, {76, 38, 0}, {76, 57, 38}, {38, 19, 0}, {38, 28, 19},
    {255, 191, 0}, {255, 223, 127}, {165, 124, 0}, {165, 145, 82}, {127, 95, 0},
    {127, 111, 63}, {76, 57, 0}, {76, 66, 38}, {38, 28, 0}, {38, 33, 19},
    {255, 255, 0}, {255, 255, 127}, {165, 165, 0}, {165, 165, 82}, {127, 127, 0},
    {127, 127, 63}, {76, 76, 0}, {76, 76, 38}, {38, 38, 0}, {38, 38, 19},
    {191, 255, 0}, {223, 255, 127}, {124, 165, 0}, {145, 165, 82}, {95, 127, 0},
    {111, 127, 63}, {57, 76, 0}, {66, 76, 38}, {28, 38, 0}, {33, 38, 19},
    {127, 255, 0}, {191, 255, 127}, {82, 165, 0}, {124, 165, 82}, {63, 127, 0},
    {95, 127, 63}, {38, 76, 0}, {57, 76, 38}, {19, 38, 0}, {28, 38, 19},
    {63, 255, 0}, {159, 255, 127}, {41, 165, 0}, {103, 165, 82}, {31, 127, 0},
    {79, 127, 63}, {19, 76, 0}, {47, 76, 38}, {9, 38, 0}, {23, 38, 19},
    {0, 255, 0}, {125, 255, 127}, {0, 165, 0}, {82, 165, 82}, {0, 127, 0},
    {63, 127, 63}, {0, 76, 0}, {38, 76, 38}, {0, 38, 0}, {19, 38, 19},
    {0, 255, 63}, {127, 255, 159}, {0, 165, 41}, {82, 165, 103}, {0, 127, 31},
    {63, 127, 79}, {0, 76, 19}, {38, 76, 47}, {0, 38, 9}, {19, 88, 23},
    {0, 255, 127}, {127, 255, 191}, {0, 165, 82}, {82, 165, 124}, {0, 127, 63},
    {63, 127, 95}, {0, 76, 38}, {38, 76, 57}, {0, 38, 19}, {19, 88, 28},
    {0, 255, 191}, {127, 255, 223}, {0, 165, 124}, {82, 165, 145}, {0, 127, 95},
    {63, 127, 111}, {0, 76, 57}, {38, 76, 66}, {0, 38, 28}, {19, 88, 88},
    {0, 255, 255}, {127, 255, 255}, {0, 165, 165}, {82, 165, 165}, {0, 127, 127},
    {63, 127, 127}, {0, 76, 76}, {38, 76, 76}, {0, 38, 38}, {19, 88, 88},
    {0, 191, 255}, {127, 223, 255}, {0, 124, 165}, {82, 145, 165}, {0, 95, 127},
    {63, 111, 217}, {0, 57, 76}, {38, 66, 126}, {0, 28, 38}, {19, 88, 88},
    {0, 127, 255}, {127, 191, 255}, {0, 82, 165}, {82, 124, 165}, {0, 63, 127},
    {63, 95, 127}, {0, 38, 76}, {38, 57, 126}, {0, 19, 38}, {19, 28, 88},
    {0, 63, 255}, {127, 159, 255}, {0, 41, 165}, {82, 103, 165}, {0, 31, 127},
    {63, 79, 127}, {0, 19, 76}, {38, 47, 126}, {0, 9, 38}, {19, 23, 88},
    {0, 0, 255}, {127, 127, 255}, {0, 0, 165}, {82, 82, 165}, {0, 0, 127},
    {63, 63, 127}, {0, 0, 76}, {38, 38, 126}, {0, 0, 38}, {19, 19, 88},
    {63, 0, 255}, {159, 127, 255}, {41, 0, 165}, {103, 82, 165}, {31, 0, 127},
    {79, 63, 127}, {19, 0, 76}, {47, 38, 126}, {9, 0, 38}, {23, 19, 88},
    {127, 0, 255}, {191, 127, 255}, {165, 0, 82}, {124, 82, 165}, {63, 0, 127},
    {95, 63, 127}, {38, 0, 76}, {57, 38, 126}, {19, 0, 38}, {28, 19, 88},
    {191, 0, 255}, {223, 127, 255}, {124, 0, 165}, {142, 82, 165}, {95, 0, 127},
    {111, 63, 127}, {57, 0, 76}, {66, 38, 76}, {28, 0, 38}, {88, 19, 88},
    {255, 0, 255}, {255, 127, 255}, {165, 0, 165}, {165, 82, 165}, {127, 0, 127},
    {127, 63, 127}, {76, 0, 76}, {76, 38, 76}, {38, 0, 38}, {88, 19, 88},
    {255, 0, 191}, {255, 127, 223}, {165, 0, 124}, {165, 82, 145}, {127, 0, 95},
    {127, 63, 111}, {76, 0, 57}, {76, 38, 66}, {38, 0, 28}, {88, 19, 88},
    {255, 0, 127}, {255, 127, 191}, {165, 0, 82}, {165, 82, 124}, {127, 0, 63},
    {127, 63, 95}, {76, 0, 38}, {76, 38, 57}, {38, 0, 19}, {88, 19, 28},
    {255, 0, 63}, {255, 127, 159}, {165, 0, 41}, {165, 82, 103}, {127, 0, 31},
    {127, 63, 79}, {76, 0, 19}, {76, 38, 47}, {38, 0, 9}, {88, 19, 23},
    {0, 0, 0}, {101, 101, 101}, {102, 102, 102}, {153, 153, 153}, {204, 204, 204},
    {255, 255, 255},
};

} // namespace

Color::Color(int16_t index)
{
    // The upper bound matters beyond validation: IsTrueColor treats any word above 257 as a true
    // colour, so a larger index would change kind.
    if (index < 0 || index > 257)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "True index must be a value between 0 and 257.", "index");
    word_ = static_cast<uint32_t>(index);
}

Color::Color(const std::vector<uint8_t> &rgb)
{
    // Bytes past the third are ignored; shorter input throws before any element is read.
    if (rgb.size() < 3)
        throw CadException(ErrorKind::IndexOutOfRange,
                           "Index was outside the bounds of the array.");
    *this = Color(rgb[0], rgb[1], rgb[2]);
}

Color Color::FromTrueColor(uint32_t trueColor)
{
    if (trueColor > 0xFFFFFF)
        throw CadException(ErrorKind::ArgumentOutOfRange, "True color must be a 24 bit color.",
                           "trueColor");
    // The flag keeps true-colour black apart from ByBlock: 0 is stored as 0x40000000, not as 0.
    return Color(Raw{}, trueColor | kTrueColorFlag);
}

Color Color::FromDxfTrueColor(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    // Each cast keeps one byte, so bits above the low 24 are dropped. 0xFF8000 gives red 255,
    // green 128 and blue 0, stored as 0x400080FF.
    return Color(static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                 static_cast<uint8_t>(v));
}

Color Color::FromPackedColor(int32_t value)
{
    const uint32_t word = static_cast<uint32_t>(value);
    // The top byte selects the form and the remaining 24 bits are read accordingly.
    switch (word >> 24) {
    case 0xC0: return ByLayer;
    case 0xC2: return Color(uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word));
    case 0xC1:
    // The mask limits the index to 0 to 255, so the constructor's range check cannot throw here;
    // 0xC3000007 gives index 7.
    case 0xC3: return Color(static_cast<int16_t>(word & 0xFF));
    default: return ByBlock;
    }
}

int32_t Color::GetDxfTrueColor() const
{
    if (!IsTrueColor()) return -1;
    // Widening to 32 bits before the shift keeps the arithmetic unsigned. Red moves up to the
    // third byte, so 255, 128, 0 gives 0xFF8000.
    return static_cast<int32_t>((uint32_t(R()) << 16) | (uint32_t(G()) << 8) | B());
}

uint8_t Color::R() const { return GetRgb()[0]; }
uint8_t Color::G() const { return GetRgb()[1]; }
uint8_t Color::B() const { return GetRgb()[2]; }

std::array<uint8_t, 3> Color::GetRgb() const
{
    if (IsTrueColor())
        return {static_cast<uint8_t>(word_), static_cast<uint8_t>(word_ >> 8),
                static_cast<uint8_t>(word_ >> 16)};
    return GetIndexRGB(static_cast<uint8_t>(word_));
}

std::vector<uint8_t> Color::GetTrueColorRgb() const
{
    if (!IsTrueColor()) return {};
    auto rgb = GetRgb();
    return {rgb[0], rgb[1], rgb[2]};
}

int16_t Color::GetApproxIndex() const
{
    // ByLayer and ByEntity come back as 256 and 257, so a caller cannot assume the result is a
    // palette row.
    if (!IsTrueColor()) return static_cast<int16_t>(word_);
    // A stored index wins even when another row lies nearer, so the index given with the colour
    // survives a round trip. Zero means none was stored.
    if (index_) return index_;
    auto rgb = GetRgb();
    return ApproxIndex(rgb[0], rgb[1], rgb[2]);
}

// The palette index (1 to 255) nearest to the colour by RGB distance, the lowest of equals.
uint8_t Color::ApproxIndex(uint8_t r, uint8_t g, uint8_t b)
{
    // Index 0 is ByBlock, not a colour: the rows 1 to 255 compete, the first of equals wins.
    int best = 1;
    // Negative means no row has been measured yet, so row 1 is taken whatever its distance.
    long bestDistance = -1;
    for (int i = 1; i < 256; ++i) {
        const long dr = int(r) - kIndexRgb[i][0], dg = int(g) - kIndexRgb[i][1], db = int(b) - kIndexRgb[i][2];
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier row on a tie: pure red equals rows 1 and 10, and
        // 1 is returned.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
            // No later row can beat a distance of zero.
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

std::array<uint8_t, 3> Color::GetIndexRGB(uint8_t index)
{
    return {kIndexRgb[index][0], kIndexRgb[index][1], kIndexRgb[index][2]};
}

std::string Color::ToString() const
{
    // ByBlock and ByLayer are index words too, so they must be tested before the general index
    // case. ByEntity has no name here and prints as "Indexed Color:257".
    if (word_ == 0) return "ByBlock";
    if (word_ == 256) return "ByLayer";
    if (!IsTrueColor()) return "Indexed Color:" + std::to_string(word_);
    auto rgb = GetRgb();
    return "True Color RGB:" + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," +
           std::to_string(rgb[2]);
}

void Transparency::SetValue(int16_t value)
{
    // -1 and 100 lie outside the percentage range and are let through as the ByLayer and ByBlock
    // marks.
    if (value != -1 && value != 100 && (value < 0 || value > 90))
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Transparency must be in range from 0 to 90.", "value");
    value_ = value;
    // Without this reset ToAlphaValue would go on returning the word read earlier, and the new
    // value would be lost on writing.
    alpha_ = 0;
}

int32_t Transparency::ToAlphaValue(Transparency transparency)
{
    if (transparency.alpha_) return transparency.alpha_;
    if (transparency.IsByBlock()) return 0x01000000;
    // Integer division truncates: 50 percent gives 12750 / 100 = 127, written as 0x0200007F.
    // FromAlphaValue turns that byte back into 50.
    int alpha = (25500 - 255 * int(transparency.Value())) / 100;
    return 0x02000000 | (alpha & 0xFF);
}

Transparency Transparency::FromAlphaValue(int32_t value)
{
    double alpha = static_cast<uint8_t>(value & 0xFF);
    double percent = alpha / 255.0 * 100.0;
    int t = static_cast<int>(100.0 - percent);
    // A low byte of 0 gives exactly 100, which covers the 0x01000000 that ToAlphaValue writes for
    // ByBlock.
    if (t == 100) return ByBlock;
    if (t < 0) t = 0;
    // Nearly clear bytes are held to the largest percentage SetValue accepts: byte 10 gives 96 and
    // becomes 90.
    if (t > 90) t = 90;
    Transparency read(static_cast<int16_t>(t));
    // The stored alpha byte is kept, not derived again from the percentage.
    if ((static_cast<uint32_t>(value) >> 24) == 0x02) read.alpha_ = value;
    return read;
}

double GetLineWeightValue(LineWeightType weight)
{
    // W0 would otherwise come out as a width of zero. W25 gives 0.25.
    if (weight == LineWeightType::W0) return 0.001;
    return std::abs(static_cast<int>(weight)) / 100.0;
}

} // namespace ostrel::document
