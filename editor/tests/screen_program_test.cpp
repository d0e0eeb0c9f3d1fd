// The program's screenshot of a drawing read from a DXF file that ezdxf writes: background,
// an ACI 7 line turned black on a white background, a wipeout hiding a line, and the red frame
// with its cross of an image whose file cannot be decoded.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "app_test_support.h"

using namespace app_test;

namespace {

const char *const kFixtureScript = R"PY(
import ezdxf, sys
doc = ezdxf.new('R2010')
msp = doc.modelspace()
for a, b in [((0, 0), (200, 0)), ((200, 0), (200, 100)), ((200, 100), (0, 100)), ((0, 100), (0, 0))]:
    msp.add_line(a, b, dxfattribs={'color': 7})
msp.add_line((0, 40), (200, 40), dxfattribs={'color': 1})
msp.add_wipeout([(20, 20), (80, 20), (80, 80), (20, 80)])
d = doc.add_image_def(filename='broken.png', size_in_pixel=(64, 64))
msp.add_image(d, insert=(120, 20), size_in_units=(60, 60))
doc.set_modelspace_vport(height=120, center=(100, 50))
doc.viewports.get('*Active')[0].dxf.aspect_ratio = 2.0
doc.saveas(sys.argv[1])
)PY";

struct Shot {
    SDL_Surface *s = nullptr;
    explicit Shot(const std::string &path)
    {
        SDL_Surface *raw = SDL_LoadBMP(path.c_str());
        if (raw) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Shot() { SDL_FreeSurface(s); }
    int32_t at(int x, int y) const
    {
        return (int32_t)(((const uint32_t *)((const uint8_t *)s->pixels + (size_t)y * s->pitch))[x] & 0xFFFFFF);
    }
    // True when a pixel of the colour lies in rows y0..y1 of column x.
    bool any(int x, int y0, int y1, int32_t rgb) const
    {
        for (int y = y0; y <= y1; ++y)
            if (at(x, y) == rgb) return true;
        return false;
    }
};

// Screen position of a drawing point: the drawing's saved view (centre (100, 50), 240 x 120
// units) in the 1280 x 648 view below the 56-row band gives 16/3 pixels per unit.
constexpr double kScale = 16.0 / 3.0;
int sx(double u) { return (int)(640 + kScale * (u - 100)); }
int sy(double v) { return (int)(56 + 324 - kScale * (v - 50)); }

void check_shot(const std::string &path)
{
    Shot shot(path);
    ASSERT_NE(shot.s, nullptr) << SDL_GetError();
    ASSERT_EQ(shot.s->w, 1280);
    ASSERT_EQ(shot.s->h, 800);
    EXPECT_EQ(shot.at(10, 300), 0xFFFFFF);                 // background
    EXPECT_EQ(shot.at(sx(100), sy(70)), 0xFFFFFF);         // empty inside the frame
    EXPECT_TRUE(shot.any(sx(100), sy(0) - 1, sy(0) + 1, 0x000000));   // ACI 7 turned black
    EXPECT_TRUE(shot.any(sx(10), sy(40) - 2, sy(40) + 2, 0xFF0000));  // red line outside the wipeout
    EXPECT_FALSE(shot.any(sx(50), sy(40) - 3, sy(40) + 3, 0xFF0000)); // hidden under the wipeout
    EXPECT_TRUE(shot.any(sx(150), sy(20) - 2, sy(20) + 2, 0xFF0000)); // image frame, bottom edge
    EXPECT_TRUE(shot.any(sx(150), sy(50) - 2, sy(50) + 2, 0xFF0000)); // the crossing diagonals
    EXPECT_TRUE(shot.any(sx(135), sy(35) - 2, sy(35) + 2, 0xFF0000)); // one diagonal
}

}  // namespace

TEST(ScreenProgram, ScreenshotShowsTheDrawing)
{
    TempDir home;
    ASSERT_EQ(std::system(("mkdir -p '" + home.path + "/.config/mirelkan'").c_str()), 0);
    write_file(home / ".config/mirelkan/options.conf", "version=1\nmodel_background=16777215\n");
    write_file(home / "gen.py", kFixtureScript);
    write_file(home / "broken.png", "not a picture\n");
    RunResult gen = run("/usr/bin/python3 '" + (home / "gen.py") + "' '" + (home / "fixture.dxf") + "'");
    ASSERT_EQ(gen.status, 0) << gen.out;
    std::string shot = home / "shot.bmp";
    RunResult r = run(program(home) + " '" + (home / "fixture.dxf") + "' --smoke --screenshot '" + shot + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    check_shot(shot);
    // The same under a virtual X server, when one can be started.
    if (run("command -v xvfb-run").status == 0) {
        std::string xshot = home / "xshot.bmp";
        // Libraries that SDL unloads at exit leave allocations whose origin cannot be named;
        // leak checking stays with the dummy-driver run above.
        std::string cmd = "env HOME='" + home.path + "' XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_VIDEODRIVER=x11 "
                          "LSAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a " MIRELKAN_BINARY " '" +
                          (home / "fixture.dxf") + "' --smoke --screenshot '" + xshot + "'";
        RunResult x = run(cmd);
        ASSERT_EQ(x.status, 0) << x.out;
        check_shot(xshot);
    }
}

TEST(ScreenProgram, DemoScreenshotDrawsTheFloorPlan)
{
    TempDir home;
    std::string shot = home / "demo.bmp";
    RunResult r = run(program(home) + " --demo --smoke --screenshot '" + shot + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    Shot s(shot);
    ASSERT_NE(s.s, nullptr);
    // Default black background with white walls and cyan columns somewhere in the view.
    int white = 0, cyan = 0;
    for (int y = 56; y < 704; ++y)
        for (int x = 0; x < 1280; ++x) {
            int32_t p = s.at(x, y);
            white += p == 0xFFFFFF;
            cyan += p == 0x00FFFF;
        }
    EXPECT_EQ(s.at(5, 60), 0x000000);
    EXPECT_GT(white, 1000);
    EXPECT_GT(cyan, 100);
}
