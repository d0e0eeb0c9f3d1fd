// Build-time texture generator.
//
//   mirelkan_texgen OUTPUT_FOLDER
//       Draws the 32 preset material textures (steel.png ... asphalt.png) as procedural
//       256 x 256 RGB pictures that tile seamlessly, and writes them as PNG files.
//
// Outputs are written to an exclusively created temporary name beside the destination and
// renamed over it only after a complete write.

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Side length in pixels, shared by the pixel loop, the PNG header and row stride, and the GRANULAR
// and CARPET grids. Keep it even, because CARPET wraps its blocks at kSize / 2.
constexpr int kSize = 256;

enum Kind { NOISE, BRUSHED, WOOD, PLANKS, BRICK, TILES, GRASS, MARBLE, GRANULAR, CARPET, ROOF, PATINA, GLASS };

// One row of the preset table. Rows are filled by position, so changing the field order means
// changing every row.
struct Texture {
    const char *file;
    Kind kind;
    // Colours at pattern strength 0 and 1. In BRICK and TILES the accent is therefore the joint
    // colour.
    uint32_t base, accent;  // 0xRRGGBB
    double contrast;
    // Selects the random field. Two rows with the same kind and seed get the same pattern and
    // differ only by colour and contrast.
    uint32_t seed;
};

const Texture kTextures[] = {
    {"steel.png", BRUSHED, 0x8C9096, 0xC8CCD2, 0.6, 1},
    {"aluminum.png", BRUSHED, 0xB4B8BC, 0xE2E4E6, 0.4, 2},
    {"copper.png", BRUSHED, 0xB06A3C, 0xE09A68, 0.5, 3},
    {"oak.png", WOOD, 0xA87A48, 0x7A5028, 0.8, 4},
    {"walnut.png", WOOD, 0x5E3E26, 0x3A2414, 0.8, 5},
    {"pine.png", WOOD, 0xDCB47C, 0xB0844C, 0.7, 6},
    {"concrete.png", NOISE, 0x9A9894, 0x7C7A76, 0.5, 7},
    {"brick.png", BRICK, 0xA0462E, 0xC8C0B4, 0.5, 8},
    {"ceramic.png", TILES, 0xE8E6E0, 0xA8A49C, 0.2, 9},
    {"wood_floor.png", PLANKS, 0xB88A56, 0x8A5E34, 0.7, 10},
    {"grass.png", GRASS, 0x4C8A34, 0x2E5E1E, 0.8, 11},
    {"glass.png", GLASS, 0xBCD8E4, 0xE8F4F8, 0.3, 12},
    {"granite_gray.png", GRANULAR, 0x8A8A8A, 0x3C3C3C, 0.9, 13},
    {"granite_black.png", GRANULAR, 0x2A2A2C, 0x8C8C90, 0.7, 14},
    {"marble_white.png", MARBLE, 0xECEAE6, 0x9C9A98, 0.8, 15},
    {"marble_green.png", MARBLE, 0x2E5E48, 0xBCD4C4, 0.8, 16},
    {"limestone.png", NOISE, 0xD8CCB0, 0xBCAE90, 0.4, 17},
    {"sandstone.png", NOISE, 0xC89A64, 0xA8784A, 0.5, 18},
    {"slate.png", NOISE, 0x4A5058, 0x343A40, 0.6, 19},
    {"basalt.png", GRANULAR, 0x3A3A3C, 0x1E1E20, 0.6, 20},
    {"travertine.png", MARBLE, 0xD8C8A8, 0xB8A482, 0.5, 21},
    {"quartzite.png", GRANULAR, 0xE0DCD4, 0xB4ACA0, 0.5, 22},
    {"carpet_gray.png", CARPET, 0x6C6C70, 0x505054, 0.6, 23},
    {"carpet_beige.png", CARPET, 0xC8B694, 0xA8966E, 0.6, 24},
    {"roof_concrete.png", ROOF, 0x7C5A4A, 0x4E382C, 0.6, 25},
    {"copper_polished.png", BRUSHED, 0xD0844C, 0xF4BC8C, 0.4, 26},
    {"copper_patina.png", PATINA, 0x5EA08C, 0x8C5A34, 0.7, 27},
    {"earth_dry.png", NOISE, 0x9C7C58, 0x7A5C3C, 0.7, 28},
    {"earth_red.png", NOISE, 0x9C4A2E, 0x743420, 0.7, 29},
    {"gravel.png", GRANULAR, 0x8C8478, 0x5C564C, 1.0, 30},
    {"sand.png", GRANULAR, 0xDCC494, 0xC4A878, 0.4, 31},
    {"asphalt.png", GRANULAR, 0x3C3C3E, 0x6C6C6E, 0.6, 32},
};

// Depends on nothing but its arguments, so a build repeats the same picture. The arithmetic is
// unsigned so that overflow wraps instead of being undefined.
uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

double lattice(int x, int y, int period, uint32_t seed)
{
    // The second modulo handles negative input, as % keeps the sign in C++. With period 4, -1
    // becomes 3 and 4 becomes 0, which makes opposite edges share values.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // Keeps the low 16 bits, giving 0 to 1 with both ends included.
    return (hash(x, y, seed) & 0xFFFF) / 65535.0;
}

// Smooth value noise of the given cell count across the tile, wrapping at its edges.
double noise(double u, double v, int cells, uint32_t seed)
{
    double x = u * cells, y = v * cells;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    double fx = x - x0, fy = y - y0;
    // Smoothstep easing has zero slope at both ends of a cell, which hides creases along the grid.
    // For example, 0.25 becomes 0.15625.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = lattice(x0, y0, cells, seed), b = lattice(x0 + 1, y0, cells, seed);
    double c = lattice(x0, y0 + 1, cells, seed), d = lattice(x0 + 1, y0 + 1, cells, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Adds five octaves, each with twice the cells and half the weight. Starting from 4 cells they use
// 4, 8, 16, 32 and 64, all whole numbers, so each octave still wraps. Dividing by the total
// weight, 1.9375, keeps the result within 0 to 1.
double fractal(double u, double v, int cells, uint32_t seed)
{
    double sum = 0, weight = 0, w = 1;
    for (int octave = 0; octave < 5; ++octave) {
        sum += w * noise(u, v, cells << octave, seed + (uint32_t)octave * 101);
        weight += w;
        w *= 0.5;
    }
    return sum / weight;
}

double clamp01(double t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

void mix(const Texture &t, double k, uint8_t *out)
{
    // Several kinds in pattern() return values outside 0 to 1. Without this clamp the blend could
    // leave the range of a byte.
    k = clamp01(k);
    for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 pick red, green and blue. Steel's red runs from 140 to 200, so k =
        // 0.5 writes 170.
        int shift = 16 - 8 * c;
        double a = (t.base >> shift) & 0xFF, b = (t.accent >> shift) & 0xFF;
        out[c] = (uint8_t)std::lround(a + (b - a) * k);
    }
}

// Strength of the accent colour at (u, v), both 0..1 across the tile.
double pattern(const Texture &t, double u, double v)
{
    const double kPi = 3.14159265358979323846;
    // Broad variation shared by most kinds, usually centred by subtracting 0.5 so that it both
    // lightens and darkens.
    const double n = fractal(u, v, 4, t.seed);
    switch (t.kind) {
    case NOISE: return 0.5 + (n - 0.5) * 2 * t.contrast;
    case BRUSHED: return 0.5 + (noise(u, v * 0.02 + 0.5, 64, t.seed) - 0.5) * 1.6 * t.contrast + (n - 0.5) * 0.3;
    case WOOD: {
        double ring = std::sin((v * 12 + n * 3) * 2 * kPi);
        return 0.5 + ring * 0.5 * t.contrast;
    }
    case PLANKS: {
        int plank = (int)(v * 8);
        double along = u + lattice(plank, 0, 8, t.seed);
        // Adding the plank number to the seed gives each board its own grain.
        double grain = std::sin((v * 64 + fractal(along, v, 4, t.seed + plank) * 4) * 2 * kPi) * 0.3;
        // A plank is 32 pixels high, so 0.04 marks its first 2 rows. Adding 1 pushes the sum past
        // the clamp, making the gap fully accent.
        double edge = std::fmod(v * 8, 1.0) < 0.04 ? 1 : 0;
        return clamp01(0.35 + grain * t.contrast + lattice(plank, 1, 8, t.seed) * 0.3 + edge);
    }
    case BRICK: {
        int row = (int)(v * 8);
        // Odd rows shift by half a brick, which is 32 of its 64 pixels.
        double x = u * 4 + (row % 2 ? 0.5 : 0);
        // Both limits come to 4 pixels: 0.12 of a 32-pixel row and 0.06 of a 64-pixel brick, so
        // joints look equally thick.
        bool mortar = std::fmod(v * 8, 1.0) < 0.12 || std::fmod(x, 1.0) < 0.06;
        return mortar ? 1 : (n - 0.5) * t.contrast * 0.6 + lattice((int)x, row, 8, t.seed) * 0.15;
    }
    case TILES: {
        bool joint = std::fmod(u * 4, 1.0) < 0.04 || std::fmod(v * 4, 1.0) < 0.04;
        return joint ? 1 : (n - 0.5) * t.contrast;
    }
    case GRASS: return clamp01(0.5 + (noise(u * 4, v, 64, t.seed) - 0.5) * 2 * t.contrast + (n - 0.5));
    case MARBLE: {
        // The absolute sine repeats whenever its argument grows by pi, so the whole factors 3 and
        // 2 make the veins meet at the edges. A fractional factor would leave a seam.
        double vein = std::fabs(std::sin((u * 3 + v * 2 + fractal(u, v, 4, t.seed) * 4) * kPi));
        // The sixth power thins the veins: halfway up the sine, 0.5 drops to about 0.016.
        return std::pow(1 - vein, 6) * t.contrast + (n - 0.5) * 0.2;
    }
    case GRANULAR: {
        // One random value per pixel, whereas CARPET uses one per 2 by 2 block.
        double speck = lattice((int)(u * kSize), (int)(v * kSize), kSize, t.seed);
        return 0.5 + (speck - 0.5) * t.contrast + (n - 0.5) * 0.6;
    }
    case CARPET: {
        double loop = lattice((int)(u * kSize / 2), (int)(v * kSize / 2), kSize / 2, t.seed);
        return 0.5 + (loop - 0.5) * t.contrast + (n - 0.5) * 0.4;
    }
    case ROOF: {
        double row = std::fmod(v * 6, 1.0);
        double x = std::fmod(u * 6 + ((int)(v * 6) % 2 ? 0.5 : 0), 1.0);
        // Darkening grows down each course, and the second term marks the narrow joint where x is
        // near 0 or 1.
        double shade = row * 0.6 + (std::fabs(x - 0.5) > 0.47 ? 0.4 : 0);
        return clamp01(shade + (n - 0.5) * t.contrast * 0.5);
    }
    // The threshold switches abruptly between two levels, giving patches with hard borders.
    case PATINA: return fractal(u, v, 8, t.seed) > 0.55 ? 0.8 + (n - 0.5) : (n - 0.5) * t.contrast;
    case GLASS: return 0.5 + std::sin((u + v) * 4 * kPi) * 0.3 * t.contrast + (n - 0.5) * 0.2;
    }
    return 0;
}

// Expects kSize * kSize * 3 bytes in rgb. It leaves f open on every path, since write_png closes
// it.
bool encode(FILE *f, const std::vector<uint8_t> &rgb)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value, so a failure in any later
    // call lands in this cleanup branch.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kSize; ++y) png_write_row(png, rgb.data() + (size_t)y * kSize * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_png(const std::string &path, const std::vector<uint8_t> &rgb)
{
    std::string tmp = path + ".tmp-XXXXXX";
    // mkstemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    // The later rename and unlink use the resulting name.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "mirelkan_texgen: cannot create %s: %s\n", name.data(), std::strerror(errno));
        return false;
    }
    // mkstemp creates the file for its owner alone; this lets others read the finished texture.
    fchmod(fd, 0644);
    FILE *f = fdopen(fd, "wb");
    bool ok = f && encode(f, rgb);
    // fclose comes first so that it runs even after a failed encode. Its result counts because
    // buffered data may fail to reach the disk only now. When fdopen fails, the descriptor still
    // belongs to this function and is closed directly.
    if (f) ok = std::fclose(f) == 0 && ok;
    else close(fd);
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "mirelkan_texgen: cannot write %s\n", path.c_str());
        unlink(name.data());
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirelkan_texgen OUTPUT_FOLDER\n");
        return 2;
    }
    for (const Texture &t : kTextures) {
        std::vector<uint8_t> rgb((size_t)kSize * kSize * 3);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                mix(t, pattern(t, (double)x / kSize, (double)y / kSize), &rgb[((size_t)y * kSize + x) * 3]);
        // Stops at the first failure with status 1, leaving textures already written in place. The
        // folder must exist beforehand.
        if (!write_png(std::string(argv[1]) + "/" + t.file, rgb)) return 1;
    }
    return 0;
}
