// Group reader: value checks by code, limits, line numbers; versions and code pages.
#include <gtest/gtest.h>

#include "files/dxf_group_reader.h"
#include "files/dxf_versions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Read {
    bool ok;
    std::string msg;
    uint64_t count;
};

Read read_text(const std::string &text, DxfGroupTable *keep = nullptr)
{
    DxfGroupTable t{};
    char msg[256] = "";
    bool ok = dxf_read_groups_from_memory(text.data(), text.size(), &t, msg, sizeof msg);
    Read r{ok, msg, t.count};
    if (keep)
        *keep = t;
    else
        dxf_group_table_free(&t);
    return r;
}

// The same through a file, which the thread cut may read again: it packs the values as it goes.
Read read_file(const std::string &text, DxfGroupTable *keep = nullptr)
{
    char path[] = "/tmp/mirelkan-groups-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return Read{false, "cannot create a temporary file", 0};
    const bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
    close(fd);
    FILE *f = written ? std::fopen(path, "rb") : nullptr;
    DxfGroupTable t{};
    char msg[256] = "";
    bool ok = f && dxf_read_groups(f, &t, msg, sizeof msg);
    if (f)
        std::fclose(f);
    unlink(path);
    Read r{ok, f ? msg : "cannot write a temporary file", t.count};
    if (keep)
        *keep = t;
    else
        dxf_group_table_free(&t);
    return r;
}

} // namespace

TEST(DxfGroupReader, ValueChecksByCode)
{
    struct Case {
        const char *name;
        std::string text;
        bool ok;
        const char *msg;
    } cases[] = {
        {"real between spaces", "10\n 1.5 \n", true, ""},
        {"code between spaces", " 10 \n1\n", true, ""},
        {"code 10a", "10a\n1\n", false, "DXF: invalid group code at line 1."},
        {"lone plus", "+\n1\n", false, "DXF: invalid group code at line 1."},
        {"code 1072", "0\nX\n1072\n1\n", false, "DXF: invalid group code at line 3."},
        {"negative code", "-1\n1\n", false, "DXF: invalid group code at line 1."},
        {"hex float", "10\n0x1p3\n", false, "DXF: invalid numeric value at line 2."},
        {"overflow", "10\n1e999\n", false, "DXF: invalid numeric value at line 2."},
        {"nan", "0\nA\n10\nnan\n", false, "DXF: invalid numeric value at line 4."},
        {"empty real", "10\n\n", false, "DXF: invalid numeric value at line 2."},
        {"62 = 40000", "62\n40000\n", false, "DXF: invalid numeric value at line 2."},
        {"90 = 40000", "90\n40000\n", true, ""},
        {"70 = 70002, a table count", "70\n70002\n", true, ""},
        {"71 = 70002", "71\n70002\n", false, "DXF: invalid numeric value at line 2."},
        {"280 = 256", "280\n256\n", false, "DXF: invalid numeric value at line 2."},
        {"290 = 2", "290\n2\n", false, "DXF: invalid numeric value at line 2."},
        {"bom ignored", "\xEF\xBB\xBF" "0\nSECTION\n", true, ""},
        {"bom later", "0\nA\n\xEF\xBB\xBF" "0\nB\n", false, "DXF: invalid group code at line 3."},
        {"missing value", "0\nA\n0\n", false, "DXF: missing value at line 3."},
        {"code without line feed", "0\nA\n0", false, "DXF: overlong group code at line 3."},
        {"last value without line feed", "0\nEOF", true, ""},
        {"crlf", "0\r\nSECTION\r\n10\r\n2.5\r\n", true, ""},
    };
    for (const Case &c : cases) {
        Read r = read_text(c.text);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.msg, c.msg) << c.name;
    }
}

TEST(DxfGroupReader, TrimsExceptFreeTextAndKeepsValues)
{
    DxfGroupTable t{};
    Read r = read_text("1\n word \n2\n word \n10\n 1.5 \n40\n1\n40\n2\n", &t);
    ASSERT_TRUE(r.ok) << r.msg;
    ASSERT_EQ(t.count, 5u);
    EXPECT_STREQ(t.items[0].value, " word ");
    EXPECT_STREQ(t.items[1].value, "word");
    EXPECT_DOUBLE_EQ(dxf_group_real(&t, 0, t.count, 10, 0), 1.5);
    // Only the first group 40 counts, even when it is not a number.
    dxf_group_table_set_value(&t, 3, "abc", 3);
    EXPECT_DOUBLE_EQ(dxf_group_real(&t, 0, t.count, 40, -7), -7);
    dxf_group_table_set_value(&t, 1, "replaced", 8);
    EXPECT_STREQ(t.items[1].value, "replaced");
    dxf_group_table_free(&t);
}

TEST(DxfGroupReader, OneCharacterValuesInEveryLineForm)
{
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> values;
    } cases[] = {
        {"lf", "62\n7\n1\nA\n", {"7", "A"}},
        {"crlf", "62\r\n7\r\n1\r\nA\r\n", {"7", "A"}},
        {"empty crlf", "1\r\n\r\n1\n\n", {"", ""}},
        {"lone cr", "1\n\r\n1\nB\n", {"", "B"}},
        {"last without line feed", "40\n5\n40\n9", {"5", "9"}},
        {"blank", "2\n \n1\n \n", {"", " "}},
    };
    for (const Case &c : cases) {
        DxfGroupTable t{};
        Read r = read_text(c.text, &t);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.msg;
        ASSERT_EQ(t.count, c.values.size()) << c.name;
        for (size_t i = 0; i < t.count; ++i) {
            EXPECT_EQ(std::string(t.items[i].value, t.items[i].length), c.values[i]) << c.name;
            EXPECT_EQ(std::strlen(t.items[i].value), t.items[i].length) << c.name;
        }
        dxf_group_table_free(&t);
    }
}

TEST(DxfGroupReader, LineLengthLimits)
{
    std::string ok_value(8190, 'a'), long_value(8191, 'a');
    Read r = read_text("1\n" + ok_value + "\n");
    EXPECT_TRUE(r.ok) << r.msg;
    r = read_text("0\nA\n1\n" + long_value + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, "DXF: overlong group value at line 4.");
    r = read_text("1\n" + ok_value); // last line without its line feed
    EXPECT_TRUE(r.ok) << r.msg;
    r = read_text("1\n" + long_value);
    EXPECT_FALSE(r.ok);
    r = read_text(std::string(62, ' ') + "\nA\n");
    EXPECT_EQ(r.msg, "DXF: invalid group code at line 1.");
    r = read_text(std::string(63, ' ') + "\nA\n");
    EXPECT_EQ(r.msg, "DXF: overlong group code at line 1.");
}

TEST(DxfGroupReader, LimitsFollowTheProcessMemory)
{
    // 640 MiB of process memory give ten million groups and 256 MiB of group memory.
    dxf_group_limits_set_memory(uint64_t(640) << 20);
    std::string text;
    text.reserve(40000004);
    for (int i = 0; i < 10000000; ++i)
        text += "9\n\n";
    Read r = read_text(text);
    EXPECT_TRUE(r.ok) << r.msg;
    EXPECT_EQ(r.count, 10000000u);
    text += "9\n\n";
    r = read_text(text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, "DXF exceeds the limit of 10000000 groups of this machine. Simplify or split the drawing.");
    // A save writes more groups than its drawing was read from, and reads its staged file back
    // under limits four times as wide; past them it names the drawing's size.
    dxf_group_limits_saving(true);
    r = read_text(text);
    EXPECT_TRUE(r.ok) << r.msg;
    char msg[128];
    dxf_group_limit_message(msg, sizeof msg, false, 40000001);
    EXPECT_STREQ(msg, "This drawing is too large to save as DXF (40000001 groups, limit 40000000).");
    dxf_group_limits_saving(false);
    // Twice the memory takes twice the groups.
    dxf_group_limits_set_memory(uint64_t(1280) << 20);
    r = read_text(text);
    EXPECT_TRUE(r.ok) << r.msg;
    EXPECT_EQ(dxf_group_limits().groups, 20000000u);

    // A process of 100 MiB: 40 MiB of group memory; a file of 42 MB of texts is refused.
    dxf_group_limits_set_memory(uint64_t(100) << 20);
    const std::string long_text = "1\n" + std::string(8000, 'x') + "\n";
    std::string big;
    big.reserve(5300 * long_text.size());
    for (int i = 0; i < 5300; ++i)
        big += long_text;
    r = read_text(big);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.msg, "DXF input exceeds the 40 MiB group-memory limit of this machine. Simplify or split the drawing.");
    dxf_group_limits_set_memory(0);
    EXPECT_EQ(dxf_group_limits().memory, dxf_group_limits_for(dxf_process_memory()).memory);
}

TEST(DxfGroupReader, ProcessMemoryHonoursTheDataLimit)
{
    const uint64_t probed = dxf_process_memory();
    const uint64_t cap = uint64_t(768) << 20;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct rlimit l;
        getrlimit(RLIMIT_DATA, &l);
        l.rlim_cur = cap;
        uint64_t v = setrlimit(RLIMIT_DATA, &l) == 0 ? dxf_process_memory() : 0;
        _exit(write(fds[1], &v, sizeof v) == (ssize_t)sizeof v ? 0 : 1);
    }
    close(fds[1]);
    uint64_t seen = 0;
    EXPECT_EQ(read(fds[0], &seen, sizeof seen), (ssize_t)sizeof seen);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(seen, probed < cap ? probed : cap);
}

TEST(DxfVersions, NamesAndStepping)
{
    EXPECT_STREQ(dxf_version_name(1032), "2018");
    EXPECT_STREQ(dxf_version_name(0), "Auto");
    EXPECT_STREQ(dxf_version_name(1016), "Unsupported");
    EXPECT_EQ(dxf_version_older(1032, false), 1027);
    EXPECT_EQ(dxf_version_older(1009, true), 0);
    EXPECT_EQ(dxf_version_older(1009, false), 1032);
    EXPECT_EQ(dxf_version_older(1016, true), 0);
    EXPECT_EQ(dxf_version_older(0, true), 1032);
    EXPECT_FALSE(dxf_version_supported(0));
    char msg[256];
    EXPECT_TRUE(dxf_check_r12_name(std::string(31, 'A').c_str(), false, msg, sizeof msg));
    EXPECT_FALSE(dxf_check_r12_name(std::string(32, 'A').c_str(), false, msg, sizeof msg));
    EXPECT_TRUE(dxf_check_r12_name("*ABC", true, msg, sizeof msg));
    EXPECT_FALSE(dxf_check_r12_name("*ABC", false, msg, sizeof msg));
    EXPECT_STREQ(msg, "R12 symbol names must fit 31 bytes without spaces/reserved characters: *ABC. Rename it or choose R13+.");
}

TEST(DxfVersions, EscapesAndEncodings)
{
    struct Case {
        const char *in;
        const char *out; // null: refused
    } cases[] = {
        {"a\\U+00E9b", "a\xC3\xA9" "b"},
        {"\\\\U+00E9", "\\\\U+00E9"},
        {"\\U+D83D\\U+DE00", "\xF0\x9F\x98\x80"},
        {"\\U+DE00", nullptr},
        {"\\U+D83Dx", nullptr},
        {"\\U+0000", nullptr},
        {"\\U+00G9", "\\U+00G9"},
    };
    for (const Case &c : cases) {
        char *r = dxf_decode_unicode_escapes(c.in);
        if (!c.out)
            EXPECT_EQ(r, nullptr) << c.in;
        else
            EXPECT_STREQ(r, c.out) << c.in;
        std::free(r);
    }
    char *e = dxf_encode_text("\xC3\xA9", 1018);
    EXPECT_STREQ(e, "\\U+00E9");
    std::free(e);
    e = dxf_encode_text("\xC3\xA9", 1009);
    EXPECT_STREQ(e, "\xE9");
    std::free(e);
    EXPECT_EQ(dxf_encode_text("\xE2\x88\x9E", 1009), nullptr); // infinity sign is not CP1252
    e = dxf_encode_text("\xF0\x9F\x98\x80", 1015);
    EXPECT_STREQ(e, "\\U+D83D\\U+DE00");
    std::free(e);
    EXPECT_EQ(dxf_encode_text("\xC3", 1021), nullptr);
    char *c = text_iconv("\xC0", "CP1251", "UTF-8");
    EXPECT_STREQ(c, "\xD0\x90");
    std::free(c);
}

// Images of several MiB are cut on several threads: the table must equal the one-thread cut,
// group for group, and the first bad group in file order must be the one reported, with its
// line, wherever the thread parts fall.
TEST(DxfGroupReader, LargeImagesCutOnThreadsAsOnOne)
{
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < 300000; ++i)
        text += "  0\nLINE\n  8\n L" + std::to_string(i % 7) + " \r\n 10\n" + std::to_string(i) + ".5\n1\n free text \n";
    DxfGroupTable one{};
    one.image = (char *)std::malloc(text.size() + 1);
    std::memcpy(one.image, text.data(), text.size() + 1);
    one.image_size = text.size();
    one.image_capacity = text.size() + 1;
    char msg[256] = "";
    ASSERT_TRUE(dxf_group_table_cut(&one, 0, 1, msg, sizeof msg)) << msg;
    Read r{};
    // From memory the parts pack their values once all are cut; from a file, as they cut.
    for (bool file : {false, true}) {
        DxfGroupTable many{};
        r = file ? read_file(text, &many) : read_text(text, &many);
        ASSERT_TRUE(r.ok) << r.msg;
        ASSERT_EQ(many.count, one.count);
        EXPECT_EQ(many.text_total, one.text_total);
        uint64_t differ = 0;
        for (uint64_t i = 0; i < one.count; ++i)
            if (many.items[i].code != one.items[i].code || many.items[i].length != one.items[i].length ||
                std::strcmp(many.items[i].value, one.items[i].value) != 0)
                ++differ;
        EXPECT_EQ(differ, 0u) << file;
        // The thread cut packs each part's values at its start and gives the rest of the part back:
        // the code lines were a third of the image.
        const uintptr_t page = 4096;
        const uintptr_t lo = ((uintptr_t)many.image + page - 1) & ~(page - 1);
        const size_t pages = ((uintptr_t)many.image + many.image_size - lo) / page;
        std::vector<unsigned char> resident(pages);
        ASSERT_EQ(mincore((void *)lo, pages * page, resident.data()), 0);
        size_t in = 0;
        for (unsigned char r : resident)
            in += r & 1;
        EXPECT_LT(in, pages * 85 / 100) << file;
        dxf_group_table_free(&many);
    }
    dxf_group_table_free(&one);

    // A bad group late in lines that end in different ways: the thread cut puts back every byte
    // it overwrote, so the one-thread cut after it reports as a cut of the untouched text does.
    std::string bad = text;
    const size_t at = bad.find("  0\nLINE\n", bad.size() * 9 / 10);
    ASSERT_NE(at, std::string::npos);
    bad.insert(at, " 62\n4x\n");
    DxfGroupTable alone{};
    alone.image = (char *)std::malloc(bad.size() + 1);
    std::memcpy(alone.image, bad.data(), bad.size() + 1);
    alone.image_size = bad.size();
    alone.image_capacity = bad.size() + 1;
    char expected[256] = "";
    EXPECT_FALSE(dxf_group_table_cut(&alone, 0, 1, expected, sizeof expected));
    dxf_group_table_free(&alone);
    for (bool file : {false, true}) {
        r = file ? read_file(bad) : read_text(bad);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.msg, std::string(expected)) << file;
        EXPECT_NE(r.msg.find("invalid numeric value"), std::string::npos) << r.msg;
    }

    // Each group takes two lines; group g starts on line 2g + 1 (the mark is not counted).
    struct Case {
        const char *name;
        std::vector<std::pair<size_t, std::string>> bad;  // (group, replacement group text)
        std::string message;
    } cases[] = {
        {"late part", {{1300001, "62\n4x\n"}}, "DXF: invalid numeric value at line 2600004."},
        {"two parts, the first wins", {{1700001, "62\n4x\n"}, {500001, "1072\nA\n"}}, "DXF: invalid group code at line 1000003."},
        {"first group", {{0, "abc\nLINE\n"}}, "DXF: invalid group code at line 1."},
    };
    for (const Case &c : cases) {
        std::vector<std::string> groups;
        for (int i = 0; i < 1000000; ++i) {
            groups.push_back("  0\nLINE\n");
            groups.push_back(" 10\n" + std::to_string(i) + "\n");
        }
        for (const auto &b : c.bad)
            groups[b.first] = b.second;
        std::string t;
        for (const std::string &g : groups)
            t += g;
        // A file the thread cut packed is read again for the message.
        for (bool file : {false, true}) {
            r = file ? read_file(t) : read_text(t);
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.msg, c.message) << c.name << (file ? " (file)" : "");
        }
    }
}

// A pass that gives back what lies behind it leaves every later group as it was, and the memory
// it gave back grows with the pass.
TEST(DxfGroupReader, ReleasedPartsLeaveTheRestIntact)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "  0\nLINE\n  8\nL" + std::to_string(i % 7) + "\n 10\n" + std::to_string(i) + ".5\n";
    DxfGroupTable t{}, copy{};
    ASSERT_TRUE(read_text(text, &t).ok);
    ASSERT_TRUE(read_text(text, &copy).ok);
    ASSERT_EQ(t.count, 600000u);
    DxfTableRelease done{0, 0};
    uint64_t last_items = 0, from = 0;
    for (uint64_t keep : {uint64_t(0), uint64_t(1000), uint64_t(250000), uint64_t(249999), uint64_t(500001),
                          t.count, t.count + 5}) {
        dxf_group_table_release_before(&t, keep, &done);
        EXPECT_GE(done.items_bytes, last_items);  // a smaller keep gives back nothing more
        from = keep > from ? keep : from;
        EXPECT_LE(done.items_bytes, (from < t.count ? from : t.count) * sizeof(DxfTableGroup)) << keep;
        last_items = done.items_bytes;
        uint64_t differ = 0;
        for (uint64_t i = from; i < t.count; ++i)
            differ += t.items[i].code != copy.items[i].code || t.items[i].length != copy.items[i].length ||
                      std::strcmp(t.items[i].value, copy.items[i].value) != 0;
        EXPECT_EQ(differ, 0u) << keep;
    }
    // 9.6 MB of groups and 5 MB of image: most of both went back.
    EXPECT_GT(done.items_bytes, t.count * sizeof(DxfTableGroup) / 2);
    EXPECT_GT(done.image_bytes, 0u);
    dxf_group_table_free(&t);
    dxf_group_table_free(&copy);
}
