// Plot style tables: the .kvplot writer's rows and what the reader accepts and refuses.
#include <gtest/gtest.h>

#include <string>

#include "app_test_support.h"
#include "output/plot_style.h"

namespace {

// Both tests go through real .kvplot files in a temporary directory. One sends a default table
// through the writer, checks the text, and reads it back. The other feeds hand-built texts to the
// reader and compares acceptance, message and table with what each case expects. The row helper
// numbers its rows consecutively from the given ACI, so a text with one odd row spliced in must
// resume at the right number to reach 255 rows.
std::string rows(int count, int first = 1, const char *end = "\n")
{
    std::string s;
    for (int aci = first; aci < first + count; ++aci) s += std::to_string(aci) + " 10 20 30 0.5" + end;
    return s;
}

const char kHeader[] = "ZELPA_PLOT_STYLE 1\n";

}  // namespace

TEST(PlotStyle, WriterRowsReadBack)
{
    app_test::TempDir dir;
    PlotStyleTable t;
    plot_style_defaults(&t, 0);
    char msg[256];
    ASSERT_TRUE(plot_style_write(&t, (dir / "s.kvplot").c_str(), msg, sizeof msg)) << msg;
    const std::string text = app_test::read_file(dir / "s.kvplot");
    EXPECT_EQ(text.rfind("ZELPA_PLOT_STYLE 1\n# ACI red green blue width_mm; 0 mm = hairline\n1 255 0 0 0.25\n", 0), 0u);
    EXPECT_NE(text.find("\n7 0 0 0 0.25\n"), std::string::npos);
    PlotStyleTable back{};
    ASSERT_TRUE(plot_style_read(&back, (dir / "s.kvplot").c_str(), msg, sizeof msg)) << msg;
    EXPECT_EQ(back.rows[1].red, 255);
    EXPECT_DOUBLE_EQ(back.rows[255].width_mm, 0.25);
}

TEST(PlotStyle, ReaderRules)
{
    app_test::TempDir dir;
    const std::string full = rows(255);
    const std::string six = rows(4) + "5 10 20 30 0.5 x\n" + rows(250, 6);
    const std::string twice = rows(100) + "100 1 2 3 0\n" + rows(155, 101);
    const std::string wide = rows(9) + "10 1 2 3 10.0001\n" + rows(245, 11);
    const std::string edge = rows(9) + "10 1 2 3 10\n" + rows(244, 11) + "255 1 2 3 0";
    struct Case {
        const char *name;
        std::string text;
        // When rows run out there is no faulty row to name, so the last line counts: a header and
        // 254 rows give 255.
        int bad_line;  // 0: accepted
    } cases[] = {
        {"written form", kHeader + full, 0},
        {"comments and blanks anywhere, CR LF", "# c\n\n  ; x\r\n" + std::string("ZELPA_PLOT_STYLE 1\r\n") + rows(255, 1, "\r\n"), 0},
        {"width 10 and a last row without line feed", kHeader + edge, 0},
        {"text after the version", "ZELPA_PLOT_STYLE 1 x\n" + full, 1},
        {"version 2", "ZELPA_PLOT_STYLE 2\n" + full, 1},
        {"a sixth token", kHeader + six, 6},
        {"a repeated ACI", kHeader + twice, 102},
        {"width 10.0001", kHeader + wide, 11},
        {"254 rows", kHeader + rows(254), 255},
        {"no header", full, 1},
    };
    for (const Case &c : cases) {
        app_test::write_file(dir / "t.kvplot", c.text);
        PlotStyleTable t;
        plot_style_defaults(&t, 1);
        const PlotStyleTable before = t;
        // The buffer starts non-empty so that a successful read is seen to clear it.
        char msg[256] = "x";
        const bool ok = plot_style_read(&t, (dir / "t.kvplot").c_str(), msg, sizeof msg);
        EXPECT_EQ(ok, c.bad_line == 0) << c.name << ": " << msg;
        if (ok) {
            EXPECT_STREQ(msg, "") << c.name;
            EXPECT_EQ(t.rows[3].green, 20) << c.name;
        } else {
            EXPECT_EQ(std::string(msg), "Invalid .kvplot at line " + std::to_string(c.bad_line) +
                                            "; require 255 unique ACI rows, RGB 0..255, widths 0..10 mm.")
                << c.name;
            EXPECT_EQ(t.rows[3].green, before.rows[3].green) << c.name;
        }
    }
    PlotStyleTable t;
    char msg[256];
    EXPECT_FALSE(plot_style_read(&t, (dir / "missing.kvplot").c_str(), msg, sizeof msg));
    EXPECT_EQ(std::string(msg), "Cannot read plot style: No such file or directory");
}
