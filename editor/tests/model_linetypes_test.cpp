// Linetype table, the standard set, LIN files and the colour palette.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "model/drawing.h"

namespace {

// Writes a LIN file into a fresh temporary folder and answers its path.
std::string write_lin(const std::string &text)
{
    // mkdtemp writes the generated name over the X characters, so this must be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/mirelkan-lin-XXXXXX";
    if (!mkdtemp(dir))
        return "";
    std::string path = std::string(dir) + "/test.lin";
    FILE *f = fopen(path.c_str(), "w");
    fputs(text.c_str(), f);
    fclose(f);
    return path;
}

// The file goes first, because rmdir removes only empty folders. The folder is the path up to its
// last slash, which fits the one-file layout made by write_lin.
void remove_lin(const std::string &path)
{
    unlink(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
}

// GoogleTest builds a new fixture for each test, so changes to the linetype table in one test
// cannot reach another.
struct LinetypeFixture : ::testing::Test {
    Drawing d{};
    void SetUp() override { drawing_init(&d); }
    void TearDown() override { drawing_free(&d); }
};

} // namespace

using LinetypeTable = LinetypeFixture;

TEST_F(LinetypeTable, StandardSetAndLookup)
{
    ASSERT_EQ(d.linetype_count, 29);
    // These checks pin the order as well as the names, at both ends of the table and where the ISO
    // types give way to the others.
    EXPECT_STREQ(d.linetypes[0].name, "CONTINUOUS");
    EXPECT_STREQ(d.linetypes[12].name, "ACAD_ISO05W100");
    EXPECT_STREQ(d.linetypes[13].name, "DASHED2");
    EXPECT_STREQ(d.linetypes[28].name, "PHANTOMX2");
    int32_t i = linetype_lookup(&d, "dashedx2");
    ASSERT_GE(i, 0);
    EXPECT_STREQ(d.linetypes[i].name, "DASHEDX2");
    EXPECT_EQ(d.linetypes[i].dash_count, 2);
    EXPECT_DOUBLE_EQ(d.linetypes[i].dashes[0], 25.4);
    // A positive element is a drawn dash and a negative one a gap, so this type draws 25.4 and
    // leaves 12.7 free.
    EXPECT_DOUBLE_EQ(d.linetypes[i].dashes[1], -12.7);
    EXPECT_STREQ(d.linetypes[i].description, "Dashed");

    LinetypeRecord r{};
    strcpy(r.name, "ByLayer");
    // BYLAYER stands for the layer's own linetype and cannot be defined as an entry, whatever the
    // letter case. An empty name is refused too.
    EXPECT_FALSE(linetype_set(&d, &r));
    r.name[0] = '\0';
    EXPECT_FALSE(linetype_set(&d, &r));
    // Fills each remaining slot, so that the next new name meets a full table.
    for (int k = d.linetype_count; k < kMaxLinetypes; ++k) {
        snprintf(r.name, sizeof r.name, "T%d", k);
        ASSERT_TRUE(linetype_set(&d, &r));
    }
    strcpy(r.name, "ONEMORE");
    EXPECT_FALSE(linetype_set(&d, &r));
    // The name matches T40 without regard to case, so the entry is replaced and no slot is needed.
    // This relies on the loop having reached 40, that is on kMaxLinetypes being larger than that.
    strcpy(r.name, "t40");
    EXPECT_TRUE(linetype_set(&d, &r));  // a replacement still fits
}

TEST_F(LinetypeTable, LinFileOutcomes)
{
    const char *invalid = "No types loaded: invalid LIN, full library, or only unsupported text/SHX patterns.";
    // added is the expected growth of the table. Text and SHX definitions are skipped and counted,
    // and simple ones beside them still load. A malformed definition rejects the whole file: in
    // "ends after header" the valid OK entry is dropped as well.
    struct Case {
        const char *name;
        const char *text;
        bool ok;
        const char *message;
        int added;
    } cases[] = {
        {"one simple", "*DOTS,Dots\nA,0,-2.5\n", true, "Loaded 1 simple linetypes; skipped 0 text/SHX definitions.", 1},
        {"comments and complex", "; c\n\n  *A1,x\nA, 1 ,-1 ; tail\n*GAS,Gas\nA,1,[\"GAS\",STANDARD],-1\n", true,
         "Loaded 1 simple linetypes; skipped 1 text/SHX definitions.", 1},
        {"only complex", "*GAS,Gas\nA,1,[\"GAS\",STANDARD],-1\n", false, invalid, 0},
        {"negative first", "*N,x\nA,-1,1\n", false, invalid, 0},
        {"zero sum", "*Z,x\nA,0,0\n", false, invalid, 0},
        {"33 elements", "*L,x\nA,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1\n",
         false, invalid, 0},
        {"ends after header", "*OK,x\nA,1,-1\n*LATE,y\n", false, invalid, 0},
        {"one element", "*ONE,x\nA,1\n", false, invalid, 0},
        {"pattern without header", "A,1,-1\n", false, invalid, 0},
        {"text after number", "*B,x\nA,1,-1 x\n", false, invalid, 0},
        {"empty file", "", false, invalid, 0},
    };
    for (const Case &c : cases) {
        static LinetypeRecord before[kMaxLinetypes];
        // The snapshot covers the whole array, unused slots included, so a failed load that left
        // half-parsed data behind the last entry would show up in the memcmp below.
        memcpy(before, d.linetypes, sizeof before);
        std::string path = write_lin(c.text);
        char msg[256] = "";
        int32_t count = d.linetype_count;
        EXPECT_EQ(linetype_load_lin(&d, path.c_str(), msg, sizeof msg), c.ok) << c.name;
        EXPECT_STREQ(msg, c.message) << c.name;
        EXPECT_EQ(d.linetype_count, count + c.added) << c.name;
        if (!c.ok) {
            EXPECT_EQ(memcmp(d.linetypes, before, sizeof before), 0) << c.name;
        }
        remove_lin(path);
        // Returns to the 29 standard entries, so that a type added by one case does not change the
        // count or the lookups of the next.
        linetypes_standard(&d);
    }
    int32_t dots = -1;
    std::string path = write_lin("*DOTS,Dots\nA,0,-2.5\n");
    char msg[256];
    ASSERT_TRUE(linetype_load_lin(&d, path.c_str(), msg, sizeof msg));
    dots = linetype_lookup(&d, "DOTS");
    // The table was just reset, so the new type takes the first index after the standard ones, 0
    // to 28.
    ASSERT_EQ(dots, 29);
    EXPECT_STREQ(d.linetypes[dots].description, "Dots");
    EXPECT_DOUBLE_EQ(d.linetypes[dots].dashes[1], -2.5);
    remove_lin(path);

    path = write_lin("*DASHED,Mine\nA,5,-5\n");
    // The index is read before loading, because a redefinition has to replace the entry where it
    // stands. Anything that refers to the linetype by index then stays correct.
    int32_t dashed = linetype_lookup(&d, "DASHED");
    ASSERT_TRUE(linetype_load_lin(&d, path.c_str(), msg, sizeof msg));
    EXPECT_EQ(linetype_lookup(&d, "DASHED"), dashed);
    EXPECT_STREQ(d.linetypes[dashed].description, "Mine");
    EXPECT_DOUBLE_EQ(d.linetypes[dashed].dashes[0], 5);
    remove_lin(path);

    // A file that cannot be opened is reported with its path, apart from the message for unusable
    // contents.
    EXPECT_FALSE(linetype_load_lin(&d, "/nonexistent/x.lin", msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot open LIN file: /nonexistent/x.lin");
}

TEST(Palette, AciToRgb)
{
    // Values from 0x1000000 up carry the colour in their low 24 bits, so 0x123456 splits into
    // 0x12, 0x34 and 0x56. Indexes 10 to 249 step the hue by 15 degrees for every ten: 130 is 12
    // steps, or 180 degrees, which is cyan. Here -1 and 256 both give white, and 0 gives black.
    struct Case {
        int32_t colour;
        int r, g, b;
    } cases[] = {
        {1, 255, 0, 0},     {7, 255, 255, 255}, {8, 128, 128, 128}, {10, 255, 0, 0},
        {11, 255, 127, 127}, {30, 255, 127, 0}, {250, 51, 51, 51},  {255, 255, 255, 255},
        {0x1000000 + 0x123456, 0x12, 0x34, 0x56}, {-1, 255, 255, 255}, {256, 255, 255, 255},
        {0, 0, 0, 0},       {130, 0, 255, 255}, {170, 0, 0, 255},
    };
    for (const Case &c : cases) {
        uint8_t r, g, b;
        aci_to_rgb(c.colour, &r, &g, &b);
        EXPECT_EQ(r, c.r) << c.colour;
        EXPECT_EQ(g, c.g) << c.colour;
        EXPECT_EQ(b, c.b) << c.colour;
    }
}
