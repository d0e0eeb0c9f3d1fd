// Hatch patterns: pattern files read and written (byte-order marks, comments, malformed
// lines), the re-placement of pattern lines, and copies of patterns and gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "entities/hatch_gradient.h"
#include "entities/hatch_pattern.h"
#include "exception_support.h"
#include "ezdxf_support.h"

using namespace ostrel;
using entities::GradientColor;
using entities::HatchGradientPattern;
using entities::HatchPattern;
using math::XY;

namespace {

constexpr double kPi = 3.141592653589793;

// The bytes are copied unchanged, so a test can put a byte-order mark or broken UTF-8 into its
// input with plain \x escapes.
std::vector<uint8_t> bytesOf(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A folder of its own for one test, removed with everything in it.
struct TempDir {
    std::string path;
    TempDir()
    {
        // mkdtemp writes the final name over the six X characters, so the template has to be a
        // writable array and not a string literal.
        char name[] = "/tmp/ostrel_pat_XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir()
    {
        // rmdir removes only an empty folder, so the files go first. files() has collected the
        // names and closed the directory before the first removal.
        for (const std::string &f : files()) std::remove((path + "/" + f).c_str());
        rmdir(path.c_str());
    }
    // Gives bare names without the folder, in whatever order readdir delivers them, so a direct
    // comparison with a list is dependable only for a single entry. A folder that cannot be opened
    // gives an empty list.
    std::vector<std::string> files() const
    {
        std::vector<std::string> out;
        if (DIR *d = opendir(path.c_str())) {
            while (dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    out.push_back(e->d_name);
            closedir(d);
        }
        return out;
    }
};

// Compares name, description and all line data. A failed ASSERT leaves only this helper, not the
// test that called it, so the caller carries on after a size mismatch.
void expectSamePatterns(const std::vector<HatchPattern> &a, const std::vector<HatchPattern> &b)
{
    // The loops index b by the sizes of a, so unequal sizes must stop here.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].Name(), b[i].Name());
        EXPECT_EQ(a[i].Description(), b[i].Description());
        ASSERT_EQ(a[i].Lines().size(), b[i].Lines().size()) << a[i].Name();
        for (size_t j = 0; j < a[i].Lines().size(); ++j) {
            const HatchPattern::Line &p = a[i].Lines()[j], &q = b[i].Lines()[j];
            // Angles are degrees in the file and radians in memory, so a round trip may cost the
            // last bits. Offsets are also turned by the angle, hence their wider tolerance.
            EXPECT_NEAR(p.Angle(), q.Angle(), 1e-14);
            EXPECT_NEAR(p.BasePoint().X, q.BasePoint().X, 1e-14);
            EXPECT_NEAR(p.BasePoint().Y, q.BasePoint().Y, 1e-14);
            EXPECT_NEAR(p.Offset().X, q.Offset().X, 1e-13);
            EXPECT_NEAR(p.Offset().Y, q.Offset().Y, 1e-13);
            // Dashes need no conversion and must match exactly, which requires the text to carry
            // enough digits for a double.
            EXPECT_EQ(p.DashLengths(), q.DashLengths());
        }
    }
}

TEST(HatchPatternFile, ReadsHeadersLinesCommentsAndBlankLines)
{
    // One input mixes CRLF and LF endings, indented headers and a comment that directly follows
    // the UTF-8 mark, which must not become part of the first line.
    const std::string text = "\xEF\xBB\xBF; standard patterns\r\n"
                             "   *DIAG, Diagonal lines  \r\n"
                             "45,0,0,0,.125\r\n"
                             "\r\n"
                             "; dashed next\n"
                             "\t*DASH,Dashed lines\n"
                             " 0 , 0.5 , -1 , 0.25 , 1 , 0.5 , -0.25 , 0\n";
    const auto patterns = HatchPattern::ReadPatterns(bytesOf(text));
    ASSERT_EQ(patterns.size(), 2u);
    EXPECT_EQ(patterns[0].Name(), "DIAG");
    EXPECT_EQ(patterns[0].Description(), "Diagonal lines");
    ASSERT_EQ(patterns[0].Lines().size(), 1u);
    const HatchPattern::Line &diag = patterns[0].Lines()[0];
    EXPECT_DOUBLE_EQ(diag.Angle(), kPi / 4);
    EXPECT_EQ(diag.BasePoint(), XY(0, 0));
    // The file gives shift 0 and offset 0.125 relative to the line, while Offset() is in drawing
    // axes: (-0.125 sin 45°, 0.125 cos 45°) = (-0.0884, 0.0884). LineOffset() and Shift() lead
    // back to the file's numbers.
    EXPECT_NEAR(diag.Offset().X, -0.0884, 5e-5);
    EXPECT_NEAR(diag.Offset().Y, 0.0884, 5e-5);
    EXPECT_NEAR(diag.LineOffset(), 0.125, 1e-15);
    EXPECT_NEAR(diag.Shift(), 0, 1e-15);
    // Dashes start at the sixth field, so a line of five fields has none.
    EXPECT_TRUE(diag.DashLengths().empty());

    const HatchPattern::Line &dash = patterns[1].Lines()[0];
    EXPECT_EQ(dash.BasePoint(), XY(0.5, -1));
    // Angle 0: the shift runs along X, the offset across it.
    EXPECT_EQ(dash.Offset(), XY(0.25, 1));
    // Of the eight fields, the first five are angle, base point, shift and offset, leaving three
    // dashes. The trailing 0 is a dash of length zero and must be kept.
    EXPECT_EQ(dash.DashLengths(), (std::vector<double>{0.5, -0.25, 0}));
}

TEST(HatchPatternFile, ReadsUtf16AndUtf32ByTheirMarks)
{
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and \x9Fe would be a different escape.
    const std::string text = "*R\xC3\x84UTE,Gr\xC3\xB6\xC3\x9F" "e\n30,1,2,0.5,3\n";
    const auto expected = HatchPattern::ReadPatterns(bytesOf(text));
    const std::u16string wide = u"*R\u00C4UTE,Gr\u00F6\u00DFe\n30,1,2,0.5,3\n";
    // The UTF-32 mark starts with the same two bytes as the little-endian UTF-16 mark, so a reader
    // has to test for the longer one first.
    std::vector<uint8_t> le = {0xFF, 0xFE}, be = {0xFE, 0xFF}, le32 = {0xFF, 0xFE, 0, 0};
    // None of these characters needs a surrogate pair, so each char16_t is a whole code point and
    // its UTF-32 form just adds two zero bytes.
    for (char16_t c : wide) {
        le.push_back(uint8_t(c & 0xFF));
        le.push_back(uint8_t(c >> 8));
        be.push_back(uint8_t(c >> 8));
        be.push_back(uint8_t(c & 0xFF));
        le32.insert(le32.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8), 0, 0});
    }
    for (const auto &bytes : {le, be, le32}) {
        const auto patterns = HatchPattern::ReadPatterns(bytes);
        expectSamePatterns(patterns, expected);
        // Names are held as UTF-8 whatever the encoding of the file.
        EXPECT_EQ(patterns[0].Name(), "R\xC3\x84UTE");
    }
}

TEST(HatchPatternFile, MalformedLinesRaiseClearErrors)
{
    struct Case {
        const char *text;
        ErrorKind kind;
        const char *inMessage;
    } cases[] = {
        {"*DIAG\n45,0,0,0,.125\n", ErrorKind::ArgumentOutOfRange, "line 1"},
        {"*DIAG,d\n45,0,0,0\n", ErrorKind::IndexOutOfRange, "line 2"},
        {"*DIAG,d\n\n45,0,0,zero,.125\n", ErrorKind::FormatError, "line 3: \"zero\""},
        {"*DIAG,d\n45,0,0,0,.125,\n", ErrorKind::FormatError, "line 2"},
        {"*DIAG,d\n45,0,0,0,nan\n", ErrorKind::FormatError, "line 2"},
        {"*DIAG,d\n45,0,0,0,1e999\n", ErrorKind::FormatError, "line 2"},
        {"*DIAG,d\n45,0,0,0,1,2;comment\n", ErrorKind::FormatError, "line 2"},
        {"; before any header\n45,0,0,0,.125\n", ErrorKind::FormatError, "line 2"},
        {"*DIAG,d\n45,0,0,0,1,\xFF\xFE\n", ErrorKind::FormatError, "line 2"},
    };
    for (const Case &c : cases) {
        std::string message;
        EXPECT_EQ(test_support::kindOf([&] { HatchPattern::ReadPatterns(bytesOf(c.text)); },
                                       &message),
                  c.kind)
            << c.text;
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
    }
}

TEST(HatchPatternFile, SaveThenLoadGivesEqualPatterns)
{
    HatchPattern diag("DIAG");
    diag.SetDescription("Diagonal lines");
    HatchPattern::Line a;
    a.SetAngle(kPi / 4);
    a.SetOffset(XY(-0.125 / std::sqrt(2.0), 0.125 / std::sqrt(2.0)));
    diag.Lines().push_back(a);
    HatchPattern mixed("MIXED");
    HatchPattern::Line b;
    // 2.1 radians is about 120.32 degrees, with no short decimal form; together with -3e-7 and 1/3
    // it tests the digits and exponents that are written.
    b.SetAngle(2.1);
    b.SetBasePoint(XY(0.1, -3e-7));
    b.SetOffset(XY(0.3, 1.7));
    b.DashLengths() = {0.5, -0.25, 0, 1.0 / 3};
    mixed.Lines().push_back(b);
    mixed.Lines().push_back(HatchPattern::Line());
    const std::vector<HatchPattern> patterns = {diag, mixed, HatchPattern::Solid()};

    TempDir dir;
    const std::string path = dir.path + "/my.pat";
    { std::ofstream(path) << "old contents\n"; }
    // The target already exists, so saving has to replace its whole content; the ofstream was a
    // temporary and is closed by now.
    HatchPattern::SavePatterns(path, patterns);
    const auto loaded = HatchPattern::LoadFrom(path);
    expectSamePatterns(loaded, patterns);
    // A pattern without description reads back with none.
    EXPECT_EQ(loaded[2].Description(), "");
    // The folder may hold nothing but the target, so a helper file left behind by saving would
    // fail here.
    EXPECT_EQ(dir.files(), std::vector<std::string>{"my.pat"});
    EXPECT_EQ(HatchPattern::WritePatterns({diag}).substr(0, 21), "*DIAG,Diagonal lines\n");
}

// What we write, read by ezdxf's pattern parser: the same angles, base points, offsets and
// dashes.
TEST(HatchPatternFile, WrittenFileReadsTheSameInEzdxf)
{
    HatchPattern brick("BRICK");
    brick.SetDescription("Brick or masonry-type surface");
    brick.Lines().push_back(HatchPattern::Line());
    brick.Lines().back().SetOffset(XY(0, 0.25));
    HatchPattern::Line up;
    up.SetAngle(kPi / 2);
    // At 90 degrees "along" is +Y and "across" is -X, so (-0.25, 0.25) stands for shift 0.25 and
    // offset 0.25.
    up.SetOffset(XY(-0.25, 0.25));
    up.DashLengths() = {0.25, -0.25};
    brick.Lines().push_back(up);
    HatchPattern odd("ODD");
    HatchPattern::Line l;
    // The comparison below does not wrap by 360, so the angle of about -40.1 degrees must be
    // written as a negative number.
    l.SetAngle(-0.7);
    l.SetBasePoint(XY(0.3, -1.25));
    l.SetOffset(XY(0.125, 0.6));
    l.DashLengths() = {1.5, -0.5, 0, -0.5};
    odd.Lines().push_back(l);
    const std::vector<HatchPattern> patterns = {brick, odd};
    // The pattern text is pasted into a triple-quoted Python string, so it must not contain ''' or
    // backslashes. repr prints doubles without loss, and the dash count tells the reading loop how
    // many numbers follow.
    const std::string script = "import ezdxf.tools.pattern as p\ntext = '''" +
                               HatchPattern::WritePatterns(patterns) + "'''\n" + R"(
for name, lines in p.parse(text).items():
    for a, b, o, d in lines:
        print(name, repr(a), repr(b[0]), repr(b[1]), repr(o[0]), repr(o[1]), len(d), *map(repr, d))
)";
    const std::string out = ostrel_test::runPython(script);
    if (out.empty()) FAIL() << "python3-ezdxf is not available";
    std::istringstream in(out);
    size_t count = 0;
    std::string name;
    while (in >> name) {
        const HatchPattern &pattern = name == "BRICK" ? brick : odd;
        // count runs over the lines of both patterns and BRICK has two, so ODD's line at count 2
        // gets index 0. If BRICK came back with one line, 1 - 2 would wrap to a huge value and
        // fail the next check.
        const size_t index = name == "BRICK" ? count : count - 2;
        ASSERT_LT(index, pattern.Lines().size());
        const HatchPattern::Line &line = pattern.Lines()[index];
        double a, bx, by, ox, oy;
        size_t n;
        in >> a >> bx >> by >> ox >> oy >> n;
        EXPECT_NEAR(a * kPi / 180, line.Angle(), 1e-9) << name;
        EXPECT_NEAR(bx, line.BasePoint().X, 1e-9);
        EXPECT_NEAR(by, line.BasePoint().Y, 1e-9);
        EXPECT_NEAR(ox, line.Offset().X, 1e-9) << name;
        EXPECT_NEAR(oy, line.Offset().Y, 1e-9) << name;
        std::vector<double> dashes(n);
        for (double &d : dashes) in >> d;
        EXPECT_EQ(dashes, line.DashLengths());
        ++count;
    }
    // A stream error also ends the loop, so the total proves that all three lines were compared.
    EXPECT_EQ(count, 3u);
}

TEST(HatchPatternFile, FileErrorsNameThePath)
{
    TempDir dir;
    const std::string missing = dir.path + "/none.pat";
    std::string message;
    EXPECT_EQ(test_support::kindOf([&] { HatchPattern::LoadFrom(missing); }, &message),
              ErrorKind::InvalidOperation);
    EXPECT_NE(message.find(missing), std::string::npos);
    // Saving does not create missing folders; it fails with the same kind of error as loading a
    // missing file.
    const std::string inMissingFolder = dir.path + "/no/such/folder.pat";
    EXPECT_EQ(test_support::kindOf(
                  [&] { HatchPattern::SavePatterns(inMissingFolder, {HatchPattern::Solid()}); },
                  &message),
              ErrorKind::InvalidOperation);
    EXPECT_NE(message.find(inMissingFolder), std::string::npos);
}

TEST(HatchPatternUpdate, TurnsScalesAndMovesEveryLine)
{
    HatchPattern p("P");
    HatchPattern::Line l;
    l.SetAngle(0.25);
    l.SetBasePoint(XY(1, 2));
    l.SetOffset(XY(0.5, -1));
    l.DashLengths() = {1, -0.5, 0};
    // Two equal lines, with the checks reading index 1 in one case and index 0 in the others, show
    // that the update is not limited to one of them.
    p.Lines() = {l, l};

    HatchPattern scaled = p.Clone();
    // Scaling is about the origin, so the base point moves from (1, 2) to (2, 4), while the angle
    // stays exactly as it was.
    scaled.Update(XY(0, 0), 0, 2);
    EXPECT_EQ(scaled.Lines()[1].BasePoint(), XY(2, 4));
    EXPECT_EQ(scaled.Lines()[1].Offset(), XY(1, -2));
    EXPECT_EQ(scaled.Lines()[1].DashLengths(), (std::vector<double>{2, -1, 0}));
    EXPECT_EQ(scaled.Lines()[1].Angle(), 0.25);

    HatchPattern moved = p.Clone();
    // A move changes the base point alone; the offset is a distance between neighbouring lines.
    moved.Update(XY(3, 4), 0, 1);
    EXPECT_EQ(moved.Lines()[0].BasePoint(), XY(4, 6));
    EXPECT_EQ(moved.Lines()[0].Offset(), XY(0.5, -1));

    // Turned first, then scaled, then moved.
    HatchPattern all = p.Clone();
    // The base point (1, 2) turns to (-2, 1), scales to (-6, 3) and moves to (4, 3). The offset
    // (0.5, -1) turns to (1, 0.5) and scales to (3, 1.5), without the move.
    all.Update(XY(10, 0), kPi / 2, 3);
    EXPECT_NEAR(all.Lines()[0].Angle(), 0.25 + kPi / 2, 1e-15);
    EXPECT_NEAR(all.Lines()[0].BasePoint().X, 10 - 6, 1e-12);
    EXPECT_NEAR(all.Lines()[0].BasePoint().Y, 3, 1e-12);
    EXPECT_NEAR(all.Lines()[0].Offset().X, 3, 1e-12);
    EXPECT_NEAR(all.Lines()[0].Offset().Y, 1.5, 1e-12);

    // The source and its clones share nothing.
    EXPECT_EQ(p.Lines()[0].BasePoint(), XY(1, 2));
    EXPECT_EQ(p.Lines()[0].DashLengths(), (std::vector<double>{1, -0.5, 0}));
}

TEST(HatchGradient, CloneHoldsItsOwnColours)
{
    HatchGradientPattern g("LINEAR");
    g.SetEnabled(true);
    g.SetAngle(0.3);
    g.Colors().push_back(GradientColor(0, document::Color(1)));
    g.Colors().push_back(GradientColor(1, document::Color(5)));
    HatchGradientPattern c = g.Clone();
    ASSERT_EQ(c.Colors().size(), 2u);
    EXPECT_EQ(c.Colors()[1].GetColor(), document::Color(5));
    EXPECT_EQ(c.Name(), "LINEAR");
    EXPECT_TRUE(c.Enabled());
    // Both an entry and the length of the clone's list are changed, so sharing either the list or
    // its entries with the source would show below.
    c.Colors()[0].SetValue(0.5);
    c.Colors().pop_back();
    EXPECT_EQ(g.Colors().size(), 2u);
    EXPECT_EQ(g.Colors()[0].Value(), 0);
    EXPECT_FALSE(HatchGradientPattern().Enabled());
    EXPECT_TRUE(HatchGradientPattern().Colors().empty());
}

} // namespace
