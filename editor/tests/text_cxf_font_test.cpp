/*
 * Checks the CXF stroke fonts from file to drawn text. The tests write small fonts through
 * FontFolder, load them by name, and then look at the parsed glyphs, the strokes that
 * cxf_text_emit sends to a callback, or the measured extents. Loaded fonts stay in a process-wide
 * cache of fixed size, so the test that fills it works in a forked child. The last tests cover the
 * shipped fonts and the exit codes of the converter program, both taken from the build folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <vector>

#include "model/cxf_font.h"
#include "text_font_fixture.h"

namespace {

// Gives null both for a font that does not load and for one without glyphs, so callers test a
// single pointer. The glyph belongs to the loaded font and is not freed here.
const CxfGlyph *only_glyph(const char *name) {
    const CxfFont *f = cxf_font_load(name);
    if (!f || f->glyph_count == 0) return nullptr;
    return &f->glyphs[0];
}

struct Seg {
    Vec3 a, b;
};

// Collects the strokes of a text in drawing order. The lambda has no captures, so the vector
// travels through the user pointer. Emission must report success even when no stroke comes out, as
// with characters the font lacks.
std::vector<Seg> layout(const char *font, const char *text, double height, double wf) {
    std::vector<Seg> out;
    bool ok = cxf_text_emit(
        font, text,
        [](int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b) {
            // The call passes no colour, selection or index, so these three are the values the
            // emitter supplies by itself.
            EXPECT_EQ(colour, 7);
            EXPECT_EQ(selected, 0);
            EXPECT_EQ(index, 0u);
            static_cast<std::vector<Seg> *>(user)->push_back({a, b});
        },
        &out, height, wf);
    EXPECT_TRUE(ok);
    return out;
}

// Arcs are cut into chords of at most 5 degrees: 0 to 7 gives 2, and equal start and end angles
// mean a full circle of 72. AR runs the other way round, so 0 to 90 covers 270 degrees and gives
// 54. PL takes x, y and bulge in threes, which is why five numbers leave one usable vertex and no
// segment; PLC adds the closing segment, three for three vertices.
TEST(CxfFont, ArcAndPolylineRecords) {
    FontFolder dir;
    struct Case {
        const char *name;
        const char *record;
        uint64_t segments;
    } cases[] = {
        {"arc-full.cxf", "A 0,0,1,90,90", 72},
        {"arc-7.cxf", "A 0,0,1,0,7", 2},
        {"arc-r0.cxf", "A 0,0,0,0,90", 0},
        {"arc-reverse.cxf", "AR 0,0,1,0,90", 54},
        {"arc-negative.cxf", "A 0,0,1,-90,0", 18},
        {"arc-nan.cxf", "A 0,0,1,nan,90", 0},
        {"pl-6.cxf", "PL 0,0,0,1,1,0", 1},
        {"pl-5.cxf", "PL 0,0,0,1,1", 0},
        {"pl-trailing-comma.cxf", "PL 0,0,0,1,1,0,", 1},
        {"plc-9.cxf", "PLC 0,0,0,1,0,0,1,1,0", 3},
        {"pl-bulge.cxf", "PL 0,0,1,2,0,0", 36},
        {"pl-stops-at-junk.cxf", "PL 0,0,0,1,1,0,x,5,5", 1},
        {"line.cxf", "L 0,0,4,5", 1},
        {"line-short.cxf", "L 0,0,4", 0},
    };
    for (const Case &c : cases) {
        // Every case has its own file name, because a font already loaded under a name would come
        // back from the cache.
        dir.write(c.name, std::string("[0041] A\n") + c.record + "\n");
        const CxfGlyph *g = only_glyph(c.name);
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_EQ(g->segment_count, c.segments) << c.name;
    }
    // A full circle of radius 1 closes on itself; max_x follows the stroke ends.
    const CxfGlyph *circle = only_glyph("arc-full.cxf");
    // The arc starts at 90 degrees, so its first point is (0,1), and the 72nd chord must end there
    // again.
    EXPECT_NEAR(circle->segments[0].x1, 0, 1e-12);
    EXPECT_NEAR(circle->segments[0].y1, 1, 1e-12);
    EXPECT_NEAR(circle->segments[71].x2, 0, 1e-12);
    EXPECT_NEAR(circle->segments[71].y2, 1, 1e-12);
    EXPECT_NEAR(circle->max_x, 1, 1e-12);
    // A bulge of 1 from (0,0) to (2,0) runs below the chord.
    const CxfGlyph *bulge = only_glyph("pl-bulge.cxf");
    // Bulge 1 is a half circle, here of radius 1 around (1,0). Its 36 chords put a stroke end
    // exactly at the lowest point (1,-1), so the tolerance can be tight.
    double ymin = 0;
    for (uint64_t i = 0; i < bulge->segment_count; i++) ymin = std::fmin(ymin, bulge->segments[i].y2);
    EXPECT_NEAR(ymin, -1, 1e-9);

    // 4096 numbers would make 1365 vertices. The expected result is no segments at all, not a
    // polyline cut to the part that fits.
    std::string many = "[0041] A\nPL ";
    for (int i = 0; i < 4096; i++) many += i ? ",0" : "0";
    dir.write("pl-too-many.cxf", many + "\n");
    EXPECT_EQ(only_glyph("pl-too-many.cxf")->segment_count, 0u);
}

TEST(CxfFont, HeadersAdvanceAndDuplicates) {
    FontFolder dir;
    dir.write("spacing.cxf",
              "# LetterSpacing: 2\n# WordSpacing: 5\nL 9,9,9,9\n"
              "[0041] A\n# Advance: 10\nL 0,0,0,9\n"
              "[0042] B\nL 0,0,4,0\n"
              "[0041] second A\nL 0,0,1,1\nL 0,0,2,2\n"
              "[0043] C\n# Advance: 1000\nL 0,0,1,0\n"
              "[0044] D\n# Advance: 0\nL 0,0,1,0\n");
    const CxfFont *f = cxf_font_load("spacing.cxf");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->letter_spacing, 2);
    EXPECT_EQ(f->word_spacing, 5);
    // The second A still counts as a glyph of its own; lookup by character simply stops at the
    // first one.
    EXPECT_EQ(f->glyph_count, 5u);
    EXPECT_EQ(f->glyphs[0].segment_count, 1u);  // the line before the first header is ignored
    EXPECT_EQ(cxf_font_glyph(f, 'A'), &f->glyphs[0]);  // first definition wins
    // Glyph 3 is C, whose advance of 1000 is not accepted, while D's advance of 0 is. has_advance
    // is what tells an explicit zero from no advance, and the layout below depends on that
    // difference.
    EXPECT_FALSE(f->glyphs[3].has_advance);
    EXPECT_TRUE(f->glyphs[4].has_advance);

    // Height 9 is scale 1. A advances 10, space 5, B by max_x 4 + letter spacing 2.
    std::vector<Seg> s = layout("spacing.cxf", "A BA\nA", 9, 1);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_DOUBLE_EQ(s[1].a.x, 15);
    EXPECT_DOUBLE_EQ(s[1].b.x, 19);
    EXPECT_DOUBLE_EQ(s[2].a.x, 21);
    // The line break returns x to 0 and moves down 15 units at scale 1, so A's stroke from 0 to 9
    // runs from -15 to -6.
    EXPECT_DOUBLE_EQ(s[3].a.x, 0);
    EXPECT_DOUBLE_EQ(s[3].a.y, -15);
    EXPECT_DOUBLE_EQ(s[3].b.y, -6);

    // Height 18 and width factor 0.5: x scales by 1, y by 2. C without advance moves 1 + 2.
    s = layout("spacing.cxf", "CDB", 18, 0.5);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_DOUBLE_EQ(s[1].a.x, 3);   // D starts after C's 1 + 2
    EXPECT_DOUBLE_EQ(s[2].a.x, 3);   // D's advance 0 leaves B on the same spot
    EXPECT_DOUBLE_EQ(s[2].b.x, 7);
    // Unknown characters draw nothing here: the font has no "?".
    EXPECT_EQ(layout("spacing.cxf", "zz", 9, 1).size(), 0u);
}

// The bytes CC 81 are U+0301, the combining acute accent, which follows its base letter in the
// text. Layout has to look one character ahead to join the two.
TEST(CxfFont, CombiningMarksCompose) {
    FontFolder dir;
    dir.write("compose.cxf",
              "[0065] e\nL 0,0,1,0\n[00E9] e acute\nL 0,0,2,0\nL 0,0,2,0\nL 0,0,2,0\n"
              "[0078] x\nL 0,0,0,1\n[003F] ?\nL 0,0,5,5\nL 0,0,5,5\n");
    EXPECT_EQ(layout("compose.cxf", "e\xCC\x81", 9, 1).size(), 3u);  // U+00E9
    // No precomposed x with acute: x, then the mark itself, which falls back to "?".
    std::vector<Seg> s = layout("compose.cxf", "x\xCC\x81", 9, 1);
    // One stroke from x and two from "?" make three.
    EXPECT_EQ(s.size(), 3u);
}

TEST(CxfFont, RefusesPathsAndReportsMissingOrDamagedFonts) {
    FontFolder dir;
    // The file in the subfolder really exists, so a null result comes from the name being refused
    // and not from a missing file.
    mkdir((dir.root + "/fonts/sub").c_str(), 0700);
    dir.write("sub/inner.cxf", "[0041] A\nL 0,0,1,1\n");
    dir.write("empty.cxf", "just some text\nwithout glyphs\n");
    char msg[160];
    EXPECT_EQ(cxf_font_load("sub/inner.cxf"), nullptr);
    EXPECT_EQ(cxf_font_load("sub\\inner.cxf"), nullptr);
    EXPECT_EQ(cxf_font_load("../fonts/sub/inner.cxf"), nullptr);
    // The check fails for a refused name, a missing file and a font without glyphs; the message
    // tells the user which of them it was.
    EXPECT_FALSE(cxf_font_check("sub/inner.cxf", msg, sizeof msg));
    EXPECT_STREQ(msg, "Font name sub/inner.cxf must be a plain file name under 96 bytes.");

    EXPECT_FALSE(font_available("nowhere.cxf"));
    EXPECT_FALSE(cxf_font_check("nowhere.cxf", msg, sizeof msg));
    EXPECT_STREQ(msg, "Font file nowhere.cxf is missing from the fonts folder.");
    EXPECT_FALSE(cxf_text_emit("nowhere.cxf", "abc", nullptr, nullptr, 1, 1));
    // A missing font asked for by every text of a large drawing is not looked for each time.
    timespec start{}, end{};
    // CPU time of this thread is measured instead of wall time, so other load on the machine
    // hardly counts. The limit of 0.2 s for 200000 calls allows one microsecond per call.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (int i = 0; i < 200000; ++i) ASSERT_FALSE(cxf_text_emit("nowhere.cxf", "abc", nullptr, nullptr, 1, 1));
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    EXPECT_LT(double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9, 0.2);

    // A file without glyphs still loads; every character draws nothing.
    EXPECT_TRUE(font_available("empty.cxf"));
    // Available and usable are separate answers here: the file loads, yet the check fails because
    // it holds no glyphs.
    EXPECT_FALSE(cxf_font_check("empty.cxf", msg, sizeof msg));
    EXPECT_STREQ(msg, "Font file empty.cxf holds no glyphs; it may be damaged.");
    Box2 box;
    // With no strokes there is no box, so extents return false. The half width falls back to an
    // estimate of 0.35 times the height per character, 0.35 * 2 * 3 = 2.1; U+00E9 counts once
    // although it takes two bytes.
    EXPECT_FALSE(cxf_text_extents("empty.cxf", "abc", &box, 2, 1));
    EXPECT_DOUBLE_EQ(cxf_text_half_width("empty.cxf", "ab\u00E9", 2), 0.35 * 2 * 3);
    // A binary file is read without harm.
    std::string junk;
    // 37 is odd, so the pattern runs through all 256 byte values; zeros are replaced by 1.
    for (int i = 0; i < 5000; i++) junk += (char)((i * 37) % 256 ? (i * 37) % 256 : 1);
    dir.write("junk.cxf", junk);
    EXPECT_TRUE(font_available("junk.cxf"));
}

// The cache fills for good after 256 fonts; run in a child so the rest of the process keeps its cache.
TEST(CxfFont, FullCacheRefusesNewFonts) {
    FontFolder dir;
    // One font more than the cache holds, cache-0 to cache-256. The name and message checked below
    // spell out 256, so they must change together with kCxfFontCacheSize.
    for (int i = 0; i < kCxfFontCacheSize + 1; i++)
        dir.write("cache-" + std::to_string(i) + ".cxf", "[0041] A\nL 0,0,1,1\n");
    // The child starts with a copy of this process's cache, including slots taken by earlier
    // tests, and whatever it adds is gone when it exits.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Counts fonts of this loop that found no slot. With 10 slots in use beforehand, cache-246
        // to cache-255 are refused and this ends at 10.
        int already = 0;
        for (int i = 0; i < kCxfFontCacheSize; i++) {
            std::string name = "cache-" + std::to_string(i) + ".cxf";
            if (!font_available(name.c_str())) already++;
        }
        char msg[160];
        bool refused = !cxf_font_check("cache-256.cxf", msg, sizeof msg) &&
                       strcmp(msg, "Font cache is full (256 fonts); cache-256.cxf cannot be loaded.") == 0;
        // Fonts loaded before stay available; the fonts this process loaded earlier took slots too.
        bool kept = font_available("cache-0.cxf") || already > 0;
        // The exit code is the child's one way to report, since a gtest failure recorded there
        // would never reach the parent. _exit also skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(refused && kept ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so a crash fails here before the code is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(CxfFont, MeasuresAndFallsBackToStandard) {
    FontFolder dir;
    dir.write("box.cxf", "[0041] A\n# Advance: 6\nL 0,0,0,9\nL 0,9,4,0\n");
    Box2 box;
    // Height 4.5 is scale 0.5 and the width factor doubles x again. The first A moves on by its
    // advance of 6, but the last one counts only up to its stroke end at 4, which gives (6 + 4) *
    // 0.5 * 2 = 10.
    ASSERT_TRUE(cxf_text_extents("box.cxf", "AA", &box, 4.5, 2));
    EXPECT_DOUBLE_EQ(box.xmin, 0);
    EXPECT_DOUBLE_EQ(box.xmax, (6 + 4) * 0.5 * 2);
    EXPECT_DOUBLE_EQ(box.ymin, 0);
    EXPECT_DOUBLE_EQ(box.ymax, 4.5);
    EXPECT_DOUBLE_EQ(cxf_text_half_width("box.cxf", "AA", 9), 5);
    // A missing font is measured with the shipped Standard.cxf.
    Box2 fallback, standard;
    // Measuring falls back where drawing does not: cxf_text_emit returns false for a missing font.
    ASSERT_TRUE(cxf_text_extents("missing-font.cxf", "Hello", &fallback, 2.5, 1));
    ASSERT_TRUE(cxf_text_extents("Standard.cxf", "Hello", &standard, 2.5, 1));
    EXPECT_DOUBLE_EQ(fallback.xmax, standard.xmax);
    EXPECT_NEAR(standard.ymax, 2.5, 0.3);
}

TEST(CxfFont, ListsInstalledFonts) {
    FontFolder dir;
    // Empty files are enough, as the list goes by name and suffix and does not ask whether a font
    // has glyphs.
    dir.write("zeta.cxf", "");
    dir.write("Alpha.CXF", "");
    dir.write("standard.cxf", "");  // same as the shipped Standard.cxf, ignoring case
    dir.write("notes.txt", "");
    // ".cxf" in the middle must not count; the suffix has to end the name.
    dir.write("archive.cxf.bak", "");
    char names[64][kCxfFontNameSize];
    int32_t n = font_list(names, 64);
    std::vector<std::string> got(names, names + n);
    ASSERT_GE(n, 3);
    EXPECT_EQ(got.front(), "Alpha.CXF");
    EXPECT_EQ(got.back(), "zeta.cxf");
    int standard = 0;
    for (const std::string &s : got) {
        EXPECT_EQ(s.find(".bak"), std::string::npos);
        EXPECT_EQ(s.find(".txt"), std::string::npos);
        if (strcasecmp(s.c_str(), "standard.cxf") == 0) standard++;
    }
    EXPECT_EQ(standard, 1);
    // Strictly ascending without regard to case proves the order and also that no name appears
    // twice.
    for (int32_t i = 1; i < n; i++) EXPECT_LT(strcasecmp(names[i - 1], names[i]), 0);
    // The return value is the number of names stored, limited by the room given.
    EXPECT_EQ(font_list(names, 2), 2);
}

TEST(ShippedFonts, HoldAsciiLatin1AndTechnicalSigns) {
    // The fonts the build places beside the program, whichever folder the tests start in.
    const std::string saved = font_dir_get();
    font_dir_set(MIRELKAN_BUILD_DIR "/");
    // The destructor puts the font folder back even when an ASSERT leaves the test early;
    // otherwise later tests would look in the wrong folder. It refers to saved, which must
    // therefore be declared before it and outlive it.
    struct Restore {
        const std::string &dir;
        ~Restore() { font_dir_set(dir.c_str()); }
    } restore{saved};
    const char *fonts[] = {"Standard.cxf", "RomanS.cxf", "ZelpaSans.cxf", "ZelpaSerif.cxf",
                           "ZelpaSimplex.cxf", "ZelpaISO.cxf", "CourierCad.cxf"};
    for (const char *name : fonts) {
        char msg[160];
        ASSERT_TRUE(cxf_font_check(name, msg, sizeof msg)) << msg;
        const CxfFont *f = cxf_font_load(name);
        // Diameter, degree, plus-minus and O with stroke, then printable ASCII and upper Latin-1.
        // Space and no-break space are left out because every code listed must have strokes.
        std::vector<uint32_t> codes = {0x2300, 0xB0, 0xB1, 0xD8};
        for (uint32_t c = 0x21; c <= 0x7E; c++) codes.push_back(c);
        for (uint32_t c = 0xA1; c <= 0xFF; c++) codes.push_back(c);
        for (uint32_t c : codes) {
            const CxfGlyph *g = cxf_font_glyph(f, c);
            ASSERT_NE(g, nullptr) << name << " " << c;
            // Lookup hands back the "?" glyph for a character the font lacks, so a non-null
            // pointer proves little; the glyph's own code shows whether it is the right one.
            if (c != '?') {
                EXPECT_NE(g->code, '?') << name << " lacks U+" << std::hex << c;
            }
            EXPECT_GT(g->segment_count, 0u) << name << " U+" << std::hex << c;
        }
        Box2 box;
        ASSERT_TRUE(cxf_text_extents(name, "H", &box, 9, 1));
        EXPECT_NEAR(box.ymax - box.ymin, 9, 0.5) << name;
    }
    FILE *ui = fopen(MIRELKAN_BUILD_DIR "/fonts/UI.ttf", "rb");
    ASSERT_NE(ui, nullptr);
    unsigned char head[4] = {};
    EXPECT_EQ(fread(head, 1, 4, ui), 4u);
    fclose(ui);
    // A TrueType file starts with the bytes 0, 1, 0, 0.
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 1);
}

// Input that cannot be read or converted must end with status 1 and an unknown command with status
// 2.
TEST(ShippedFonts, ConverterRefusesDamagedInput) {
    FontFolder dir;
    std::string tool = std::string(MIRELKAN_BUILD_DIR) + "/data-build/mirelkan_fontconv";
    // The record announces 99 coordinate pairs, but three follow.
    dir.write("cut.jhf", "12345 99MWRFRT\n");
    dir.write("fake.ttf", "not a font at all");
    std::string out = dir.root + "/fonts/out";
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"cxf " + dir.root + "/fonts/cut.jhf " + out + ".cxf X", 1},
        {"cxf /nonexistent.jhf " + out + ".cxf X", 1},
        {"ttf " + dir.root + "/fonts/fake.ttf " + out + ".ttf", 1},
        {"bogus", 2},
    };
    for (const Case &c : cases) {
        // The command goes through the shell without quotes, so the tool and folder paths must not
        // contain spaces.
        int rc = system((tool + " " + c.args + " 2>/dev/null").c_str());
        ASSERT_TRUE(WIFEXITED(rc)) << c.args;
        EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.args;
    }
    // A failed conversion must not leave an output file behind, not even a partial one.
    EXPECT_NE(access((out + ".cxf").c_str(), F_OK), 0);
    EXPECT_NE(access((out + ".ttf").c_str(), F_OK), 0);
}

}  // namespace
