// Line-weight indexes, code pages, version names and Julian dates.
#include <gtest/gtest.h>

#include <cmath>

#include "document/cad_utils.h"
#include "io/cad_exception.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::io::CodePage;

// Checks the conversions of CadUtils against fixed values: line weights and code pages to and from
// the numbers and names that stand for them, version names, and dates as day counts. The tests
// share no state and can run in any order. Dates go both ways through doubles, first for known
// days, then minute by minute through one day, and last against rows printed by a python3 process.
// Two day counts occur: ToJulianCalendar starts a day at midnight, DateToJulian at noon.
TEST(DocumentUtils, LineWeightIndexes)
{
    EXPECT_EQ(CadUtils::ToIndex(LineWeightType::W211), 23);
    EXPECT_EQ(CadUtils::ToValue(23), LineWeightType::W211);
    EXPECT_EQ(CadUtils::ToIndex(LineWeightType::W0), 0);
    // 28 and 29 both read as ByLayer, but ToIndex gives 29 back, so an index of 28 does not
    // survive a round trip.
    EXPECT_EQ(CadUtils::ToValue(28), LineWeightType::ByLayer);
    EXPECT_EQ(CadUtils::ToValue(29), LineWeightType::ByLayer);
    EXPECT_EQ(CadUtils::ToValue(30), LineWeightType::ByBlock);
    EXPECT_EQ(CadUtils::ToValue(31), LineWeightType::Default);
    EXPECT_EQ(CadUtils::ToValue(24), LineWeightType::Default);
    EXPECT_EQ(CadUtils::ToIndex(LineWeightType::ByDIPs), 255);
    EXPECT_EQ(CadUtils::ToIndex(LineWeightType::Default), 31);
    EXPECT_EQ(CadUtils::ToIndex(LineWeightType::ByBlock), 30);
    EXPECT_EQ(CadUtils::ToIndex(LineWeightType::ByLayer), 29);
    // The round trip stops at 23, the last index with a width of its own: 24 reads as Default,
    // which goes back as 31.
    for (uint8_t i = 0; i < 24; ++i) EXPECT_EQ(CadUtils::ToIndex(CadUtils::ToValue(i)), i);
}

TEST(DocumentUtils, CodePageNames)
{
    struct Case {
        const char *name;
        int codePage;
    };
    // Case, underscores and hyphens in a name do not matter, so ANSI_1252 and ansi1252 meet at
    // 1252. ISO parts add to 28590: part 15 gives 28605, part 2 gives 28592.
    const Case cases[] = {{"ANSI_1252", 1252}, {"ansi1252", 1252}, {"utf-8", 0},
                          {"DOS932", 932},     {"iso8859-15", 28605}, {"ISO88592", 28592},
                          {"mac-roman", 10010}, {"", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(static_cast<int>(CadUtils::GetCodePage(c.name)), c.codePage) << c.name;
    auto nameOf = [](int cp) { return CadUtils::GetCodePageName(static_cast<CodePage>(cp)); };
    EXPECT_EQ(nameOf(1252), "ansi_1252");
    EXPECT_EQ(nameOf(932), "dos932");
    EXPECT_EQ(nameOf(936), "gb2312");
    EXPECT_EQ(nameOf(28605), "iso885915");
    EXPECT_EQ(nameOf(65001), std::nullopt);
    EXPECT_EQ(CadUtils::GetCodePage(30), CodePage::Windows1252);
    EXPECT_EQ(CadUtils::GetCodePage(45), CodePage::Unknown);
    EXPECT_EQ(CadUtils::GetCodePage(-1), CodePage::Unknown);
    EXPECT_EQ(CadUtils::GetCodeIndex(CodePage::Shift_jis), 22);
    // -1 marks a page without an index, and GetCodePage turns -1 into Unknown.
    EXPECT_EQ(CadUtils::GetCodeIndex(CodePage::Utf8), -1);
}

TEST(DocumentUtils, EncodingsByCodePageName)
{
    auto ansi = CadUtils::GetListedEncoding("ANSI_1252");
    ASSERT_NE(ansi, nullptr);
    // The text is UTF-8 on this side: the euro sign is three bytes there and the single byte 0x80
    // in Windows-1252.
    EXPECT_EQ(ansi->GetBytes("\xe2\x82\xac"), std::vector<uint8_t>{0x80});
    // Cyrillic comes from the platform converter.
    auto cyrillic = CadUtils::GetListedEncoding("ansi_1251");
    ASSERT_NE(cyrillic, nullptr);
    EXPECT_EQ(cyrillic->GetString(std::vector<uint8_t>{0xC0}), "\xd0\x90");
    // An unknown name falls back to UTF-8.
    EXPECT_EQ(CadUtils::GetListedEncoding("no-such-page")->CodePage(), 65001);
}

TEST(DocumentUtils, VersionNames)
{
    EXPECT_EQ(CadUtils::GetVersionFromName("AC1015"), ACadVersion::AC1015);
    EXPECT_EQ(CadUtils::GetVersionFromName("ac1.2"), ACadVersion::AC1_2);
    EXPECT_EQ(CadUtils::GetVersionFromName("R14"), ACadVersion::Unknown);
    // Digits are taken as the enum's number, and in the other direction a value without a name is
    // written as its number, as 22 is below.
    EXPECT_EQ(static_cast<int>(CadUtils::GetVersionFromName("20")), 20);
    EXPECT_EQ(CadUtils::GetNameFromVersion(ACadVersion::AC1_2), "AC1.2");
    EXPECT_EQ(CadUtils::GetNameFromVersion(ACadVersion::AC1032), "AC1032");
    EXPECT_EQ(CadUtils::GetNameFromVersion(static_cast<ACadVersion>(22)), "22");
}

TEST(DocumentUtils, JulianDates)
{
    CadDateTime y2k{2000, 1, 1, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(CadUtils::ToJulianCalendar(y2k), 2451545.0);
    EXPECT_EQ(CadUtils::FromJulianCalendar(2451545.0), y2k);
    CadDateTime noon{2000, 1, 1, 12, 0, 0, 0};
    // The day starts at midnight here, not at noon as in astronomy, so noon adds 0.5.
    EXPECT_DOUBLE_EQ(CadUtils::ToJulianCalendar(noon), 2451545.5);
    EXPECT_EQ(CadUtils::FromJulianCalendar(2451545.5), noon);
    CadDateTime leap{2024, 2, 29, 6, 30, 0, 0};
    EXPECT_EQ(CadUtils::FromJulianCalendar(CadUtils::ToJulianCalendar(leap)).Day, 29);
    EXPECT_EQ(CadUtils::FromJulianCalendar(CadUtils::ToJulianCalendar(leap)).Minute, 30);
    EXPECT_EQ(CadUtils::FromJulianCalendar(1721426.0).Year, 1);
    EXPECT_EQ(CadUtils::FromJulianCalendar(5373484.0).Year, 9999);
    // The upper limit is the midnight that starts December 31, 9999, so half a day later is
    // already refused. NaN is neither below nor above a limit, so two plain comparisons would let
    // it through.
    for (double bad : {1721425.9, 5373484.5, std::nan("")}) {
        try {
            CadUtils::FromJulianCalendar(bad);
            FAIL() << bad;
        } catch (const CadException &e) {
            EXPECT_EQ(e.Kind(), ostrel::ErrorKind::ArgumentOutOfRange);
            EXPECT_STREQ(e.what(), "The valid values range from 1721426 and 5373484 that "
                                   "correspond to January 1, 1 and December 31, 9999 "
                                   "respectively.");
            EXPECT_EQ(e.ParamName(), "date");
        }
    }
}

TEST(DocumentUtils, JulianDatesRoundTripToTheSecond)
{
    // Every minute of a day, at a few seconds each, reads back exactly.
    int mismatches = 0;
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m)
            for (int sec : {0, 7, 59}) {
                CadDateTime d{2023, 7, 14, h, m, sec, 0};
                if (!(CadUtils::FromJulianCalendar(CadUtils::ToJulianCalendar(d)) == d))
                    ++mismatches;
            }
    EXPECT_EQ(mismatches, 0);
    // At this size neighbouring doubles lie about 0.04 ms apart, so rounding to the nearest
    // millisecond can bring back 23:59:59.999 without slipping into the next day.
    CadDateTime lastMs{1999, 12, 31, 23, 59, 59, 999};
    EXPECT_EQ(CadUtils::FromJulianCalendar(CadUtils::ToJulianCalendar(lastMs)), lastMs);
    // Within half a millisecond of midnight rounds into the next day.
    CadDateTime next = CadUtils::FromJulianCalendar(2451545.0 - 1e-9);
    EXPECT_EQ(next, (CadDateTime{2000, 1, 1, 0, 0, 0, 0}));
}

TEST(DocumentUtils, EditingTimeAndDwgDates)
{
    CadTimeSpan t = CadUtils::EditingTime(1.75);
    EXPECT_EQ(t.Days, 1);
    EXPECT_EQ(t.Hours, 18);
    EXPECT_EQ(t.Minutes, 0);
    CadTimeSpan minute = CadUtils::EditingTime(2.0 + 1.0 / 1440.0);
    EXPECT_EQ(minute, (CadTimeSpan{2, 0, 1, 0, 0}));
    // Starting from -1 shows that both outputs are written even where the result is 0.
    int32_t day = -1, ms = -1;
    CadUtils::DateToJulian(CadDateTime{1, 1, 1, 6, 0, 0, 0}, day, ms);
    EXPECT_EQ(day, 0);
    EXPECT_EQ(ms, 0);
    CadUtils::DateToJulian(CadDateTime{2000, 1, 1, 12, 0, 0, 0}, day, ms);
    EXPECT_EQ(day, 2451545);
    EXPECT_EQ(ms, 0);
    // Days run from noon to noon here: 6:00 is 18 hours after the noon of the day before, hence
    // 2451544 and 64,800,000 ms.
    CadUtils::DateToJulian(CadDateTime{2000, 1, 1, 6, 0, 0, 0}, day, ms);
    EXPECT_EQ(day, 2451544);
    EXPECT_EQ(ms, 18 * 3600000);
}

TEST(DocumentUtils, JulianDatesAgreeWithPythonCalendar)
{
    // Python's proleptic Gregorian ordinals as the outside reference: day n of the calendar
    // is Julian n + 1721425 at midnight.
    const char *script =
        "import random, datetime\n"
        "r = random.Random(7)\n"
        "for _ in range(300):\n"
        "    o = r.randint(1, datetime.date(9999, 12, 31).toordinal())\n"
        "    d = datetime.date.fromordinal(o)\n"
        "    print(d.year, d.month, d.day, o + 1721425)\n";
    std::string cmd = "/usr/bin/python3 -c '" + std::string(script) + "'";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    int y, m, d;
    long j;
    int rows = 0;
    while (fscanf(p, "%d %d %d %ld", &y, &m, &d, &j) == 4) {
        ++rows;
        CadDateTime date{y, m, d, 0, 0, 0, 0};
        EXPECT_DOUBLE_EQ(CadUtils::ToJulianCalendar(date), double(j)) << y << "-" << m << "-" << d;
        EXPECT_EQ(CadUtils::FromJulianCalendar(double(j)), date) << j;
    }
    pclose(p);
    // Without python3 the pipe still opens and the loop reads nothing, so this count is what makes
    // such a run fail.
    EXPECT_EQ(rows, 300);
}
