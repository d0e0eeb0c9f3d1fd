// Drawings that open must save, and a save that cannot finish leaves only the destination as it
// was: remapped styles, sections cut short by EOF, file-size limits and long file names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app_test_support.h"
#include "cmd_support.h"
#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "files/dxf_writer.h"
#include "files_support.h"
#include "model/drawing.h"

using app_test::exists;
using app_test::read_file;
using app_test::run;
using app_test::write_file;
using files_test::count_entries;
using files_test::TempDir;

namespace {

struct DrawingBox {
    Drawing d;
    DrawingBox() { drawing_init(&d); }
    ~DrawingBox() { drawing_free(&d); }
};

// Values of the groups with that code in records of that type, in file order.
std::string group_values(const std::string &text, const char *type, int code)
{
    std::string out;
    size_t at = 0;
    bool in = false;
    while (at < text.size()) {
        size_t a = text.find('\n', at);
        if (a == std::string::npos) break;
        size_t b = text.find('\n', a + 1);
        if (b == std::string::npos) b = text.size();
        int c = std::atoi(text.substr(at, a - at).c_str());
        std::string v = text.substr(a + 1, b - a - 1);
        if (c == 0) in = v == type;
        else if (in && c == code) out += v + ";";
        at = b + 1;
    }
    return out;
}

}  // namespace

// Seventy text styles: the ones past the table's capacity fall to the first style, in the
// MTEXT's own kept groups as in the TEXT, so the saved file names only styles it defines.
TEST(SaveFaults, MtextOfARemappedStyleSaves)
{
    std::string tables = "0\nTABLE\n2\nSTYLE\n70\n70\n";
    for (int i = 0; i < 70; ++i)
        tables += "0\nSTYLE\n2\nS" + std::to_string(i) + "\n70\n0\n40\n0\n41\n1\n50\n0\n71\n0\n42\n2.5\n3\ntxt\n4\n\n";
    tables += "0\nENDTAB\n";
    const std::string entities = "0\nMTEXT\n5\n2A\n8\n0\n100\nAcDbEntity\n100\nAcDbMText\n10\n1\n20\n2\n30\n0\n40\n1\n"
                                 "41\n10\n71\n1\n1\nhello\n7\nS69\n0\nTEXT\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nt\n7\nS68\n";
    DrawingBox box;
    std::string msg;
    ASSERT_TRUE(dxftest::read_text(dxftest::dxf_file("9\n$ACADVER\n1\nAC1032\n", tables, "", entities), &box.d, &msg))
        << msg;
    TempDir dir;
    std::string path = dir / "styles.dxf";
    char save_msg[512] = "";
    ASSERT_TRUE(dxf_save_file_2018(path.c_str(), &box.d, save_msg, sizeof save_msg)) << save_msg;
    std::string text = read_file(path);
    EXPECT_EQ(group_values(text, "MTEXT", 7), "STANDARD;");
    EXPECT_EQ(group_values(text, "TEXT", 7), "STANDARD;");
}

// An OBJECTS section that ends in EOF without ENDSEC is closed on save: one EOF, at the end.
TEST(SaveFaults, SectionCutShortByEofSavesWithOneEof)
{
    const std::string text = dxftest::dxf_file("9\n$ACADVER\n1\nAC1032\n", "", "", "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n",
                                               false) +
                             "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\n0C\n330\n0\n100\nAcDbDictionary\n0\nEOF\n";
    DrawingBox box;
    std::string msg;
    ASSERT_TRUE(dxftest::read_text(text, &box.d, &msg)) << msg;
    TempDir dir;
    std::string path = dir / "closed.dxf";
    char save_msg[512] = "";
    ASSERT_TRUE(dxf_save_file_2018(path.c_str(), &box.d, save_msg, sizeof save_msg)) << save_msg;
    std::string saved = read_file(path);
    size_t first = saved.find("\nEOF\n");
    EXPECT_EQ(first, saved.size() - 5) << "EOF before the end";
    // The staged check refuses an end of file before the last record.
    std::string bad = dir / "bad.dxf";
    write_file(bad, saved.substr(0, saved.rfind("0\nENDSEC\n")) + "0\nEOF\n0\nENDSEC\n0\nEOF\n");
    char check_msg[256] = "";
    EXPECT_FALSE(dxf_validate_staged(bad.c_str(), 1032, check_msg, sizeof check_msg));
    EXPECT_STREQ(check_msg, "DXF end of file before the last record; destination preserved.");
}

// Past the file-size limit the start names the error it met and the save fails with its
// message, naming the format saved; the destination and the folder are as they were.
TEST(SaveFaults, FileSizeLimitIsAFailedSave)
{
    for (const char *kind : {"DXF", "DWG"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        std::string dest = dir / (std::string("plan.") + (kind[1] == 'X' ? "dxf" : "dwg"));
        write_file(dest, "old drawing");
        app_test::RunResult r = run("bash -c 'ulimit -f 8 && env HOME=" + dir.path + " TMPDIR=" + dir.path +
                                    " ZELPA_OSTREL_LIBRARY=" FAKE_OSTREL_LIBRARY
                                    " XDG_CONFIG_HOME= XDG_DATA_HOME= " MIRELKAN_BINARY " --headless --demo --export " +
                                    dest + "'");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("Cannot prepare user configuration/library: File too large."), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(std::string(kind) + " save failed: File too large"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(dest), "old drawing");
        EXPECT_EQ(count_entries(dir.path, ".kv-"), 0);
    }
}

// A save keeps the nature of its destination: a link stays a link and its target gets the
// drawing, a replaced file keeps its permission bits, and a FIFO or device is refused.
TEST(SaveFaults, DestinationsKeepTheirNature)
{
    struct Case {
        const char *name;
        const char *setup;  // shell commands run in the folder; the save goes to "dest.EXT"
        const char *refusal;  // null: the save succeeds
        const char *check;  // shell test run in the folder afterwards
    };
    const Case cases[] = {
        {"link to a file", "echo old > target.EXT && chmod 640 target.EXT && ln -s target.EXT dest.EXT", nullptr,
         "test -L dest.EXT && head -2 target.EXT | grep -q SECTION && test $(stat -c %a target.EXT) = 640"},
        {"link to a missing file", "ln -s made.EXT dest.EXT", nullptr, "test -L dest.EXT && test -f made.EXT"},
        {"replaced file", "echo old > dest.EXT && chmod 604 dest.EXT", nullptr,
         "head -2 dest.EXT | grep -q SECTION && test $(stat -c %a dest.EXT) = 604"},
        {"FIFO", "mkfifo dest.EXT", "is not a regular file (a FIFO, device or socket).", "test -p dest.EXT"},
        {"link to a device", "ln -s /dev/null dest.EXT", "is not a regular file (a FIFO, device or socket).",
         "test -c /dev/null"},
    };
    for (const char *ext : {"dxf", "dwg"}) {
        const std::string kind = ext[1] == 'x' ? "DXF" : "DWG";
        for (const Case &c : cases) {
            SCOPED_TRACE(kind + " " + c.name);
            TempDir dir;
            auto in_dir = [&](std::string command) {
                for (size_t at; (at = command.find("EXT")) != std::string::npos;) command.replace(at, 3, ext);
                return run("cd '" + dir.path + "' && " + command);
            };
            ASSERT_EQ(in_dir(c.setup).status, 0);
            app_test::RunResult r = run("env TMPDIR=" + dir.path + " ZELPA_OSTREL_LIBRARY=" FAKE_OSTREL_LIBRARY " " +
                                        app_test::program(dir) + " --headless --demo --export '" + dir.path +
                                        "/dest." + ext + "'");
            if (c.refusal) {
                EXPECT_EQ(r.status, 1) << r.out;
                EXPECT_NE(r.out.find(kind + " save failed: " + dir.path + "/dest." + ext + " " + c.refusal),
                          std::string::npos)
                    << r.out;
            } else {
                EXPECT_EQ(r.status, 0) << r.out;
            }
            EXPECT_EQ(in_dir(c.check).status, 0) << r.out;
            EXPECT_EQ(count_entries(dir.path, ".kv-"), 0);
        }
    }
}

// Destination names up to the file-name limit save: the staged name is shortened to fit.
TEST(SaveFaults, LongDestinationNamesSave)
{
    TempDir dir;
    DrawingBox box;
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    line.p1 = Vec3{10, 5, 0};
    entity_list_append(&box.d.entities, line);
    for (size_t length : {236u, 245u, 255u}) {
        std::string name = std::string(length - 4, 'n') + ".dxf";
        // One two-byte character where the cut may fall keeps the staged name valid UTF-8.
        name.replace(length - 30, 2, "\xc3\xa9");
        std::string path = dir / name;
        char msg[512] = "";
        EXPECT_TRUE(dxf_save_file_2018(path.c_str(), &box.d, msg, sizeof msg)) << length << ": " << msg;
        EXPECT_TRUE(exists(path)) << length;
        EXPECT_EQ(count_entries(dir.path, ".kv-"), 0) << length;
    }
}

// The question before replacing a file names the format the save writes.
TEST(SaveFaults, ReplaceQuestionNamesTheFormat)
{
    TempDir dir;
    for (const char *name : {"old.dxf", "old.dwg", "old"}) {
        SCOPED_TRACE(name);
        std::string path = dir / name;
        write_file(path + (std::strchr(name, '.') ? "" : ".dxf"), "old drawing");
        cmd_test::Doc d;
        d.run("SAVEAS");
        command_text_input(d.doc, path.c_str());
        EXPECT_STREQ(d.doc->prompt, std::strstr(name, ".dwg") ? "Replace existing DWG? Yes / No:"
                                                                 : "Replace existing DXF? Yes / No:");
    }
}
