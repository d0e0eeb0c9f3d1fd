// Command aliases: the built-in table, alias.conf lookup and expansion, the alias editor's table.
#pragma once

#include <cstddef>
#include <cstdint>

struct Document;

constexpr int32_t kAliasTableLimit = 512;
constexpr size_t kAliasNameSize = 40;      // at most 39 bytes
constexpr size_t kAliasCommandSize = 2048; // at most 2047 bytes
constexpr int kAliasRewriteLimit = 16;     // the 16th rewrite fails
constexpr size_t kAliasFileLimit = 1048576;

// One alias of the alias file.
struct AliasEntry {
    char alias[kAliasNameSize];  // upper case
    char command[kAliasCommandSize];
};

// The alias editor's table of alias.conf.
struct AliasTable {
    AliasEntry *entries;
    int32_t count;
    char *file_text;  // the file as at the last load or save; null when none
};

// One lookup step of a command word: alias file, then the built-in table, else the word.
const char *alias_lookup(const Document *doc, const char *word);
// Expands the first word of a line until it no longer changes; false after logging why.
bool alias_expand(Document *doc, const char *line, char *out, size_t out_size);
// The whole file as one allocated text (null when unreadable, over 1 MiB or holding NUL).
char *alias_file_read(const char *path);
// True with both parts when the line is an alias line.
bool alias_line_parse(const char *line, AliasEntry *entry);
// Adds or replaces one alias.
bool alias_table_set(AliasTable *table, const char *alias, const char *command, char *msg, size_t msg_size);
// Replaces the table with the file's aliases; the table is unchanged on failure.
bool alias_table_load(AliasTable *table, const char *path, char *msg, size_t msg_size);
// True when no alias expands cyclically or needs 16 or more steps.
bool alias_table_check(const AliasTable *table, char *msg, size_t msg_size);
// Writes the table into the file, keeping its comments and order; the file is unchanged on failure.
bool alias_table_save(AliasTable *table, const char *path, char *msg, size_t msg_size);
// Frees the entries and the kept text.
void alias_table_free(AliasTable *table);
