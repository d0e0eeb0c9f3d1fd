// Code pages: the built-in Windows-1252 table, the listed-encoding rule and iconv code pages.
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/strings.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::io;

TEST(Encoding, Windows1252Table)
{
    const auto e = TextEncoding::GetListedEncoding(1252);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetBytes("\xE2\x82\xAC"), (std::vector<uint8_t>{0x80}));   // U+20AC
    EXPECT_EQ(e->GetString(std::vector<uint8_t>{0x80}), "\xE2\x82\xAC");
    EXPECT_EQ(e->GetBytes("\xC4\x80"), (std::vector<uint8_t>{0x3F}));       // U+0100
    EXPECT_EQ(e->GetBytes("\xC2\x85"), (std::vector<uint8_t>{0x3F}));       // U+0085
    EXPECT_EQ(e->GetBytes("\xC2\x81"), (std::vector<uint8_t>{0x81}));       // U+0081
    EXPECT_EQ(e->GetString(std::vector<uint8_t>{0x81}), "\xC2\x81");
    EXPECT_EQ(e->GetString(std::vector<uint8_t>{0x99}), "\xE2\x84\xA2");    // U+2122
    for (const char *name : {"Windows-1252"})
        EXPECT_EQ(e->BodyName(), name);
    EXPECT_EQ(e->EncodingName(), "Windows-1252");
    EXPECT_EQ(e->HeaderName(), "Windows-1252");
    EXPECT_EQ(e->WebName(), "Windows-1252");
    // Every byte decodes to one character and back to itself, except the five undefined ones
    // which decode to their control characters and encode back as well.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    const std::string text = e->GetString(all);
    EXPECT_EQ(Utf16Length(text), 256u);
    EXPECT_EQ(e->GetBytes(text), all);
    // n characters always give n bytes, also above the Basic Multilingual Plane.
    EXPECT_EQ(e->GetBytes("a\xF0\x9F\x98\x80").size(), 3u);

    const auto table = TextEncoding::Windows1252();
    const std::u16string units = u"\u20AC\u0100A";
    uint8_t out[3];
    EXPECT_EQ(table->GetBytes(units.data(), units.size(), 0, 3, out, sizeof out, 0), 3);
    EXPECT_EQ(out[0], 0x80);
    EXPECT_EQ(out[1], 0x3F);
    EXPECT_EQ(out[2], 'A');
    EXPECT_THROW(table->GetBytes(units.data(), units.size(), 0, 3, out, 2, 0), CadException);
}

TEST(Encoding, DuplicateCharactersAreRefused)
{
    char16_t chars[256];
    uint8_t bytes[256];
    for (int i = 0; i < 256; ++i) {
        chars[i] = static_cast<char16_t>(i);
        bytes[i] = static_cast<uint8_t>(i);
    }
    chars[0x80] = 0x20AC;
    chars[0x81] = 0x20AC;
    try {
        TextEncoding t(9999, "dup", chars, bytes);
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::DuplicateKey);
    }
    // Byte 255 is not examined.
    chars[0x81] = 0x81;
    chars[0xFF] = 0x20AC;
    EXPECT_NO_THROW(TextEncoding(9999, "last", chars, bytes));
}

TEST(Encoding, ListedEncodings)
{
    struct Case {
        int32_t cp;
        int32_t expected; // 0: none
    } cases[] = {
        {1252, 1252}, {20127, 20127}, {65000, 65000}, {65001, 65001},
        {1251, 0},    {932, 0},       {37, 0},        {57011, 0},
        {28600, 65001}, {0, 65001},   {99999, 65001}, {-5, 65001},
    };
    for (const auto &c : cases) {
        const auto e = TextEncoding::GetListedEncoding(c.cp);
        if (c.expected == 0) {
            EXPECT_FALSE(e) << c.cp;
        } else {
            ASSERT_TRUE(e) << c.cp;
            EXPECT_EQ(e->CodePage(), c.expected) << c.cp;
        }
    }
    // UTF-8 of 65001 has the byte-order mark as preamble; the default (0, unlisted) has none.
    EXPECT_EQ(TextEncoding::GetListedEncoding(65001)->GetPreamble().size(), 3u);
    EXPECT_TRUE(TextEncoding::GetListedEncoding(0)->GetPreamble().empty());
    int listed = 0;
    for (int32_t n = 0; n <= 65001; ++n)
        listed += IsListedCodePage(n) ? 1 : 0;
    EXPECT_EQ(listed, 140);
    EXPECT_EQ(Encoding::ASCII()->GetBytes("a\xC3\xA9"), (std::vector<uint8_t>{'a', '?'}));
}

TEST(Encoding, IconvCodePages)
{
    // Cyrillic through windows-1251 and back.
    const auto cp1251 = Encoding::GetEncoding(1251);
    const std::string text = "\xD0\x9F\xD1\x80\xD0\xB8"; // При
    EXPECT_EQ(cp1251->GetBytes(text), (std::vector<uint8_t>{0xCF, 0xF0, 0xE8}));
    EXPECT_EQ(cp1251->GetString(cp1251->GetBytes(text)), text);
    // Characters the code page lacks become "?".
    EXPECT_EQ(cp1251->GetBytes("a\xE4\xB8\xAD" "b"), (std::vector<uint8_t>{'a', '?', 'b'}));
    // Double-byte: Shift-JIS.
    const auto sjis = Encoding::GetEncoding(932);
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC"; // 日本
    const auto bytes = sjis->GetBytes(nihon);
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_EQ(sjis->GetString(bytes), nihon);
    // A truncated double-byte sequence decodes to U+FFFD.
    EXPECT_EQ(sjis->GetString(std::vector<uint8_t>{bytes[0]}), "\xEF\xBF\xBD");
    // UTF-7 (stateful) round trip.
    const auto utf7 = Encoding::UTF7();
    EXPECT_EQ(utf7->GetString(utf7->GetBytes("A\xE2\x82\xAC")), "A\xE2\x82\xAC");
    EXPECT_EQ(Encoding::GetEncoding(1252)->GetBytes("\xE2\x82\xAC"), (std::vector<uint8_t>{0x80}));
    for (int32_t cp : {437, 850, 866, 936, 949, 950, 1250, 1253, 1254, 1255, 1256, 1257, 1258, 874,
                       28591, 28605, 20866, 21866, 54936, 10000})
        EXPECT_NO_THROW(Encoding::GetEncoding(cp)) << cp;
    try {
        Encoding::GetEncoding(4242);
        FAIL();
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::NotSupported);
    }
    // UTF-16 both ways.
    EXPECT_EQ(Encoding::Unicode()->GetBytes("A\xE2\x82\xAC"), (std::vector<uint8_t>{'A', 0, 0xAC, 0x20}));
    EXPECT_EQ(Encoding::BigEndianUnicode()->GetString(std::vector<uint8_t>{0, 'A', 0x20, 0xAC}), "A\xE2\x82\xAC");
}
