// The command table, alias lookup and expansion, and the alias editor's table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/alias.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app_test_support.h"

using namespace app_test;

namespace {

// Each fixture owns a fresh directory, and its document's alias path points at a file there that
// does not exist until file() writes it. Expansions before the first file() call therefore see
// only the builtin aliases.
struct AliasFixture {
    TempDir dir;
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    AliasFixture()
    {
        document_init(doc.get());
        std::strcpy(doc->alias_path, (dir / "alias.conf").c_str());
    }
    ~AliasFixture() { document_free(doc.get()); }
    void file(const std::string &text) { write_file(dir / "alias.conf", text); }
    // The expanded line, or "!" and the last log line on failure.
    std::string expand(const char *line)
    {
        char out[4096];
        if (alias_expand(doc.get(), line, out, sizeof out)) return out;
        std::string failure = "!";
        // Reads the newest log entry, so a failing expansion must have logged at least one
        // message, or the index would be -1.
        failure.append(doc->message_log[doc->log_count - 1]);
        return failure;
    }
};

}  // namespace

TEST(CommandTable, RowsFlagsAndLookup)
{
    // Valid indexes run from 0 to 154; both neighbours, 155 and -1, must give null.
    EXPECT_EQ(command_ref_count(), 155);
    EXPECT_STREQ(command_ref_at(0)->name, "WIPEOUT");
    EXPECT_STREQ(command_ref_at(154)->name, "ABOUT");
    EXPECT_EQ(command_ref_at(155), nullptr);
    EXPECT_EQ(command_ref_at(-1), nullptr);
    const CommandRef *line = command_ref_find("line");
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(line->name, "LINE");
    EXPECT_EQ(line->flags, CMD_INTERACTIVE | CMD_UCS_POINTS);
    EXPECT_EQ(command_ref_find("move")->flags, CMD_INTERACTIVE | CMD_SELECTION_FIRST);
    EXPECT_STREQ(command_ref_find("POLYGON")->description, "Sides/Center/Inscribed/Circumscribed/Edge");
    EXPECT_EQ(command_ref_find("NOPE"), nullptr);
    // Counting starts at 1 because the last line has no newline to count: 16 newlines make 17
    // lines.
    int lines = 1;
    for (const char *p = command_help_text(); *p; ++p) lines += *p == '\n';
    EXPECT_EQ(lines, 17);
}

TEST(Aliases, BuiltinAndFileExpansion)
{
    AliasFixture f;
    struct Case {
        const char *line;
        const char *expected;
    } builtin[] = {
        {"ZW", "ZOOM W"}, {"LN WALLS 3", "LAYER NEW WALLS 3"}, {"L", "LINE"}, {"l 0,0", "LINE 0,0"},
        {"_L", "LINE"}, {".L", "LINE"}, {"-LAYER", "LAYER"}, {"_-LAYER", "LAYER"}, {"CC", "COPYBASE"},
        {"  circle  5,5 ", "CIRCLE 5,5 "}, {"FOO bar", "FOO bar"},
    };
    // No alias file exists yet. In the circle row the leading blanks go and the gap after the name
    // shrinks to one blank, but the trailing blank stays; FOO, being unknown, passes through
    // unchanged.
    for (const Case &c : builtin) EXPECT_EQ(f.expand(c.line), c.expected) << c.line;

    // One file mixes both comment signs, a lower-case duplicate of L, stray blanks and a CRLF
    // ending, and all of its aliases must still parse.
    f.file("; comment\n  # another\nL, *PLINE\nl ,  *XLINE  \nCC,*COPYCLIP\r\nQQ, *ZOOM E\n");
    EXPECT_EQ(f.expand("L"), "XLINE");  // the last line wins
    EXPECT_EQ(f.expand(".L"), "LINE");  // "." skips the alias file
    // The file's COPYCLIP mapping for CC does not take effect, while the MOVE mapping below does,
    // so the file can override this builtin in general.
    EXPECT_EQ(f.expand("CC"), "COPYBASE");
    // The alias's own argument comes before the typed one: ZOOM E, then 1.
    EXPECT_EQ(f.expand("qq 1"), "ZOOM E 1");
    // Rewriting the file under the same document must show in the next expansion, without a reload
    // call.
    f.file("CC, *MOVE\n");
    EXPECT_EQ(f.expand("CC"), "MOVE");
}

TEST(Aliases, ExpansionFailures)
{
    AliasFixture f;
    f.file("A, *B\nB, *A\n");
    EXPECT_EQ(f.expand("A"), "!Cyclic alias: A.");
    EXPECT_EQ(f.expand("   "), "!Invalid command name.");
    EXPECT_EQ(f.doc->pending_severity, 100);
    // 40 characters is one more than the 39 an alias name may have; the 5000 below also exceed the
    // 4096-byte output buffer.
    EXPECT_EQ(f.expand(std::string(40, 'W').c_str()), "!Invalid command name.");
    EXPECT_EQ(f.expand(std::string(5000, 'W').c_str()), "!Command is too long.");

    // A chain W0 -> W1 -> ... : 15 rewrites succeed, the 16th fails.
    std::string chain;
    // The last link is W15 to W16, and W16 has no entry, so expansion from W1 stops there.
    for (int i = 0; i < 16; ++i) {
        char line[32];
        snprintf(line, sizeof line, "W%d, *W%d\n", i, i + 1);
        chain += line;
    }
    f.file(chain);
    EXPECT_EQ(f.expand("W1"), "W16");
    EXPECT_EQ(f.expand("W0"), "!Alias nesting exceeds 16 commands.");
}

TEST(Aliases, TableSetLimitsAndMessages)
{
    AliasTable table = {};
    char msg[256];
    // None of the three refused calls may leave an entry behind, since the loop below needs all
    // 512 places.
    EXPECT_FALSE(alias_table_set(&table, "A B", "LINE", msg, sizeof msg));
    EXPECT_STREQ(msg, "Alias names use letters, numbers, underscore or hyphen.");
    EXPECT_FALSE(alias_table_set(&table, "AB", "LINE\t1", msg, sizeof msg));
    EXPECT_STREQ(msg, "Command must be a single line.");
    EXPECT_FALSE(alias_table_set(&table, "", "LINE", msg, sizeof msg));
    EXPECT_STREQ(msg, "Alias: 1..39 characters; command: 1..2047.");
    for (int i = 0; i < 512; ++i) {
        char alias[16];
        snprintf(alias, sizeof alias, "a%d", i);
        ASSERT_TRUE(alias_table_set(&table, alias, "LINE", msg, sizeof msg));
    }
    EXPECT_FALSE(alias_table_set(&table, "new", "LINE", msg, sizeof msg));
    EXPECT_STREQ(msg, "Alias limit reached (512).");
    // A7 matches the stored a7 regardless of case and replaces it in place, so a full table still
    // accepts changes to existing aliases.
    EXPECT_TRUE(alias_table_set(&table, "A7", "CIRCLE", msg, sizeof msg));
    EXPECT_EQ(table.count, 512);
    EXPECT_STREQ(table.entries[7].alias, "A7");
    EXPECT_STREQ(table.entries[7].command, "CIRCLE");
    alias_table_free(&table);
}

TEST(Aliases, LoadCheckAndSaveKeepTheFile)
{
    TempDir dir;
    std::string path = dir / "alias.conf";
    write_file(path, "; my aliases\nZZ, *ZOOM\nQQ, *QUIT\n\nZZ, *ZOOM E\nno alias here");
    AliasTable table = {};
    char msg[256];
    ASSERT_TRUE(alias_table_load(&table, path.c_str(), msg, sizeof msg)) << msg;
    // The two ZZ lines merge into one entry, which keeps the first position and takes the last
    // command.
    ASSERT_EQ(table.count, 2);
    EXPECT_STREQ(table.entries[0].command, "ZOOM E");
    ASSERT_TRUE(alias_table_set(&table, "nn", "NEW", msg, sizeof msg));
    ASSERT_TRUE(alias_table_save(&table, path.c_str(), msg, sizeof msg)) << msg;
    // Saving edits the text instead of rebuilding it: the first ZZ line gets the merged command,
    // the second goes, and the comment, blank line and unparsed line stay. That last line gains a
    // newline before NN is appended.
    EXPECT_EQ(read_file(path), "; my aliases\nZZ, *ZOOM E\nQQ, *QUIT\n\nno alias here\nNN, *NEW\n");
    EXPECT_FALSE(exists(path + ".aliases.tmp"));

    // Changed on disk by someone else: refused, both files kept.
    write_file(path, "X, *LINE\n");
    EXPECT_FALSE(alias_table_save(&table, path.c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Configuration changed on disk. Reload before saving.");
    EXPECT_EQ(read_file(path), "X, *LINE\n");

    // Loading again accepts the new contents; otherwise the next save would stop at the
    // changed-file refusal and never reach the temporary file.
    ASSERT_TRUE(alias_table_load(&table, path.c_str(), msg, sizeof msg));
    write_file(path + ".aliases.tmp", "left");
    EXPECT_FALSE(alias_table_save(&table, path.c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot create temporary alias file; original preserved.");
    EXPECT_EQ(read_file(path), "X, *LINE\n");

    // Setting an alias does not look for cycles, so both halves of P to Q to P are accepted and
    // only the check reports them.
    ASSERT_TRUE(alias_table_set(&table, "P", "Q", msg, sizeof msg));
    ASSERT_TRUE(alias_table_set(&table, "Q", "P", msg, sizeof msg));
    EXPECT_FALSE(alias_table_check(&table, msg, sizeof msg));
    EXPECT_STREQ(msg, "Cyclic alias: P.");
    alias_table_free(&table);

    AliasTable untouched = {};
    EXPECT_FALSE(alias_table_load(&untouched, (dir / "missing").c_str(), msg, sizeof msg));
    EXPECT_STREQ(msg, "Cannot read alias configuration (maximum 1 MiB).");
    EXPECT_EQ(untouched.count, 0);
}
