// Command aliases.
#include "app/alias.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/document.h"
#include "app/message_log.h"
#include "model/fs.h"
#include "model/memory.h"
#include "modules/module_host.h"

namespace {

// Turns a typed command word into the command it stands for, and loads, edits, checks and saves
// the alias file. alias_expand rewrites the first word of a line through repeated alias_lookup
// calls until a lookup gives the same word back. The editing side works on an AliasTable: loading
// fills it and keeps the file's text, and saving first checks the table and compares the kept text
// with the disk. Both sides read lines through parse_parts, so a line splits the same way for
// lookup and editing.
struct BuiltinAlias {
    const char *alias;
    const char *expansion;
};

// Searched from the top without regard to case, and the first match wins. An expansion may carry
// arguments, as ZW gives "ZOOM W". An entry that maps to itself, such as SAVEAS, ends the
// expansion just as a word without an entry does.
const BuiltinAlias kBuiltinAliases[] = {
    {"LEN", "LENGTHEN"}, {"LENGHT", "LENGTH"}, {"F", "FILLET"}, {"CHA", "CHAMFER"}, {"DAR", "DIMARC"},
    {"CREDITS", "ABOUT"}, {"DRA", "DIMRADIUS"}, {"DDI", "DIMDIAMETER"}, {"DAN", "DIMANGULAR"}, {"DOR", "DIMORDINATE"},
    {"DLI", "DIMLINEAR"}, {"LE", "QLEADER"}, {"L", "LINE"}, {"C", "CIRCLE"}, {"A", "ARC"},
    {"ACS", "ARCCSE"}, {"FS", "FULLSCREEN"}, {"ACSE", "ARCCSE"}, {"CC", "COPYBASE"}, {"PU", "PURGE"},
    {"OPT", "OPTIONS"}, {"PL", "PLINE"}, {"POLYLINE", "PLINE"}, {"REC", "RECTANG"}, {"RECTANGLE", "RECTANG"},
    {"EL", "ELLIPSE"}, {"HA", "HATCH"}, {"BO", "BPOLY"}, {"E", "ERASE"}, {"3DO", "ORBIT"},
    {"OR", "ORBIT"}, {"UO", "UCS ORIGIN"}, {"M", "MOVE"}, {"S", "STRETCH"}, {"AR", "ARRAY"},
    {"FI", "INSERTDRAWING"}, {"LIB", "LIBRARY"}, {"CO", "COPY"}, {"CP", "COPY"}, {"RO", "ROTATE"},
    {"SC", "SCALE"}, {"MI", "MIRROR"}, {"O", "OFFSET"}, {"DOFFSET", "DOUBLEOFFSET"}, {"OFFSETBOTH", "DOUBLEOFFSET"},
    {"TR", "TRIM"}, {"MA", "MATCHPROP"}, {"MATCHPROPERTIES", "MATCHPROP"}, {"LT", "LINETYPE"}, {"EX", "EXTEND"},
    {"B", "BLOCK"}, {"I", "INSERT"}, {"X", "EXPLODE"}, {"U", "UNDO"}, {"Z", "ZOOM"},
    {"ZW", "ZOOM W"}, {"ZE", "ZOOM E"}, {"ZI", "ZOOM 2"}, {"ZO", "ZOOM .5"}, {"VT", "VIEW TOP"},
    {"VI", "VIEW ISO"}, {"VF", "VIEW FRONT"}, {"VR", "VIEW RIGHT"}, {"UW", "UCS WORLD"}, {"UT", "UCS TOP"},
    {"UF", "UCS FRONT"}, {"UR", "UCS RIGHT"}, {"U3", "UCS 3POINT"}, {"LN", "LAYER NEW"}, {"LS", "LAYER SET"},
    {"LC", "LAYMCUR"}, {"LCO", "LAYER COLOR"}, {"LH", "LAYER HIDE"}, {"LSHOW", "LAYER SHOW"}, {"LL", "LAYER LIST"},
    {"LLOCK", "LAYER LOCK"}, {"LU", "LAYER UNLOCK"}, {"TV", "VIEW TOP"}, {"IV", "VIEW ISO"}, {"FV", "VIEW FRONT"},
    {"RV", "VIEW RIGHT"}, {"OS", "OSNAP"}, {"GS", "SNAP"}, {"LM", "LAYER"}, {"LR", "LAYER RENAME"},
    {"LD", "LAYER DELETE"}, {"AD", "DIMALIGNED"}, {"HD", "DIMHORIZONTAL"}, {"VD", "DIMVERTICAL"}, {"SALL", "SELECT ALL"},
    {"SA", "SAVEAS"}, {"MB", "BLOCK"}, {"IB", "INSERT"}, {"ET", "DDEDIT"}, {"TS", "STYLE"},
    {"DS", "DIMSTYLE"}, {"DSS", "DIMSTYLE SET"}, {"LA", "LAYER"}, {"T", "TEXT"}, {"D", "DIMSTYLE"},
    {"DAL", "DIMALIGNED"}, {"ST", "STYLE"}, {"SHA", "SHADE"}, {"HI", "HIDE"}, {"SHADEMODE", "SHADEMODE"},
    {"V", "VIEW"}, {"VP", "VPOINT"}, {"PO", "POINT"}, {"DIM", "DIMALIGNED"}, {"DIMLINEAR", "DIMLINEAR"},
    {"DH", "DIMHORIZONTAL"}, {"DV", "DIMVERTICAL"}, {"DA", "DIMALIGNED"}, {"DB", "DIMBASELINE"}, {"DC", "DIMCONTINUE"},
    {"BM", "BLOCKMAN"}, {"QSAVE", "SAVE"}, {"CLOSE", "NEW"}, {"REGEN", "REDRAW"}, {"QUIT", "EXIT"},
    {"POL", "POLYGON"}, {"SAVEAS", "SAVEAS"},
};

// Counts the terminator, so a line may hold up to 4095 bytes both before and after a rewrite.
constexpr size_t kWorkSize = 4096;

// Holds the command that alias_lookup returns for an alias file match. The next such match
// overwrites it, so a caller must use or copy the result before looking up again.
char lookup_buffer[kAliasCommandSize];

// A null or zero-sized buffer means the caller wants no text, so the table functions can be called
// for their result alone.
void set_msg(char *msg, size_t msg_size, const char *text)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, text);
}

// Counts the carriage return as blank, so lines ending in CR LF lose it with the other trailing
// blanks.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Parses an alias line (leading blanks allowed) into alias and command with trailing blanks dropped.
bool parse_parts(const char *line, char *alias, size_t alias_size, char *command, size_t command_size)
{
    while (is_blank(*line)) ++line;
    if (*line == ';' || *line == '#') return false;
    const char *comma = strchr(line, ',');
    if (!comma) return false;
    // Splits at the first comma, so a command may contain commas but an alias may not. The line "
    // L , *LINE" gives alias "L" and command "LINE".
    size_t an = (size_t)(comma - line);
    while (an > 0 && is_blank(line[an - 1])) --an;
    if (an == 0 || an >= alias_size) return false;
    const char *p = comma + 1;
    while (is_blank(*p)) ++p;
    // The star is required: "L, LINE" is not an alias line, and alias_table_save copies it through
    // as plain text.
    if (*p != '*') return false;
    ++p;
    size_t cn = strcspn(p, "\n");
    while (cn > 0 && is_blank(p[cn - 1])) --cn;
    if (cn == 0 || cn >= command_size) return false;
    // The outputs are first written here, after the checks, so a refused line leaves them as they
    // were.
    memcpy(alias, line, an);
    alias[an] = 0;
    memcpy(command, p, cn);
    command[cn] = 0;
    return true;
}

// First word of text, upper-cased, at most 39 bytes.
void first_word(const char *text, char *out)
{
    while (is_blank(*text)) ++text;
    size_t n = 0;
    while (text[n] && !is_blank(text[n]) && n + 1 < kAliasNameSize) {
        // toupper is undefined for negative values other than EOF, so bytes above 127 have to pass
        // through unsigned char.
        out[n] = (char)toupper((unsigned char)text[n]);
        ++n;
    }
    out[n] = 0;
}

}  // namespace

// The result may point into word, into the shared lookup_buffer or at a constant string. The
// caller must not free it and must keep word alive while using it.
const char *alias_lookup(const Document *doc, const char *word)
{
    bool skip_file = false;
    // Underscores and dots at the front are dropped; a dot also bypasses the alias file for this
    // one call, while the built-in table still applies. So "_.L" gives LINE even when the file
    // redefines L.
    while (*word == '_' || *word == '.') {
        if (*word == '.') skip_file = true;
        ++word;
    }
    if (*word == '-') return word + 1;
    // Checked ahead of the file and the built-in table, so an alias of the same name cannot hide
    // such a word.
    if (module_command_exists(word)) return word;
    if (!skip_file && doc && doc->alias_path[0]) {
        FILE *f = fopen(doc->alias_path, "rb");
        if (f) {
            char line[4096];
            char alias[kAliasNameSize], command[kAliasCommandSize];
            bool matched = false;
            // Reads on after a match, so the last line for an alias wins. This agrees with
            // alias_table_load, where a later duplicate replaces the earlier command.
            while (fgets(line, sizeof line, f)) {
                if (!parse_parts(line, alias, sizeof alias, command, sizeof command)) continue;
                if (str_compare_nocase(alias, word) == 0) {
                    str_copy_bounded(lookup_buffer, sizeof lookup_buffer, command);
                    matched = true;
                }
            }
            fclose(f);
            if (matched) {
                // A file alias that maps CC to exactly COPYCLIP is answered with COPYBASE, like
                // the built-in CC. Other expansions of CC pass through unchanged.
                if (str_compare_nocase(word, "CC") == 0 && str_compare_nocase(lookup_buffer, "COPYCLIP") == 0)
                    return "COPYBASE";
                return lookup_buffer;
            }
        }
    }
    for (const BuiltinAlias &a : kBuiltinAliases)
        if (str_compare_nocase(a.alias, word) == 0) return a.expansion;
    // Handing back the word itself is the sign by which alias_expand knows that it is done.
    return word;
}

// Arguments travel along unchanged after the expanded word, and out is written only on success.
// With the built-in table, "zw" becomes "ZOOM W"; the next pass finds that ZOOM stays ZOOM and
// returns "ZOOM W".
bool alias_expand(Document *doc, const char *line, char *out, size_t out_size)
{
    if (strlen(line) > kWorkSize - 1) {
        log_printf(doc, "Command is too long.");
        return false;
    }
    // args points into work, so the new line has to be built in candidate and copied back
    // afterwards.
    char work[kWorkSize], candidate[kWorkSize];
    str_copy_bounded(work, sizeof work, line);
    char seen[kAliasRewriteLimit + 1][kAliasNameSize];
    int seen_count = 0;
    int steps = 0;
    for (;;) {
        const char *p = work;
        while (is_blank(*p)) ++p;
        size_t wn = 0;
        while (p[wn] && !is_blank(p[wn])) ++wn;
        if (wn == 0 || wn > kAliasNameSize - 1) {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Invalid command name.");
            return false;
        }
        char word[kAliasNameSize];
        for (size_t i = 0; i < wn; ++i) word[i] = (char)toupper((unsigned char)p[i]);
        word[wn] = 0;
        // A word met a second time means a loop, as with A to B to A. An alias that maps to itself
        // does not get this far, because the pass that finds it returns.
        for (int i = 0; i < seen_count; ++i) {
            if (strcmp(seen[i], word) == 0) {
                log_printf(doc, "Cyclic alias: %s.", word);
                return false;
            }
        }
        if (seen_count < kAliasRewriteLimit + 1) memcpy(seen[seen_count++], word, sizeof word);
        const char *args = p + wn;
        while (is_blank(*args)) ++args;
        const char *replacement = alias_lookup(doc, word);
        int needed = args[0] ? snprintf(candidate, sizeof candidate, "%s %s", replacement, args)
                             : snprintf(candidate, sizeof candidate, "%s", replacement);
        // snprintf returns the length the full text needs, so a cut-off line is caught here before
        // it can be run.
        if (needed < 0 || (size_t)needed > kWorkSize - 1) {
            log_printf(doc, "Expanded command is too long.");
            return false;
        }
        char next[kAliasNameSize];
        first_word(candidate, next);
        if (str_compare_nocase(next, word) == 0) {
            if (strlen(candidate) >= out_size) {
                log_printf(doc, "Expanded command is too long.");
                return false;
            }
            memcpy(out, candidate, strlen(candidate) + 1);
            return true;
        }
        memcpy(work, candidate, sizeof work);
        if (++steps >= kAliasRewriteLimit) {
            log_printf(doc, "Alias nesting exceeds 16 commands.");
            return false;
        }
    }
}

char *alias_file_read(const char *path)
{
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f) return nullptr;
    // Two bytes above the limit: one lets fread show that the file is too long, the other holds
    // the terminator.
    char *text = (char *)mem_alloc_checked(kAliasFileLimit + 2);
    size_t n = fread(text, 1, kAliasFileLimit + 1, f);
    // A NUL byte is refused because the string functions that later walk the text would stop there
    // and lose the rest. An empty file passes and gives an empty string, which differs from the
    // null of a failure.
    bool ok = !ferror(f) && n <= kAliasFileLimit && memchr(text, 0, n) == nullptr;
    fclose(f);
    if (!ok) {
        free(text);
        return nullptr;
    }
    text[n] = 0;
    return text;
}

bool alias_line_parse(const char *line, AliasEntry *entry)
{
    return parse_parts(line, entry->alias, sizeof entry->alias, entry->command, sizeof entry->command);
}

// Checks the input before touching the table, so a refusal leaves it unchanged. Names match
// without regard to case and are stored in upper case, which keeps one entry per alias.
bool alias_table_set(AliasTable *table, const char *alias, const char *command, char *msg, size_t msg_size)
{
    size_t an = strlen(alias), cn = strlen(command);
    if (an < 1 || an > 39 || cn < 1 || cn > 2047) {
        set_msg(msg, msg_size, "Alias: 1..39 characters; command: 1..2047.");
        return false;
    }
    for (size_t i = 0; i < an; ++i) {
        unsigned char c = (unsigned char)alias[i];
        // The test against 128 keeps out letters that isalnum may accept in some locales.
        if (!(isalnum(c) && c < 128) && c != '_' && c != '-') {
            set_msg(msg, msg_size, "Alias names use letters, numbers, underscore or hyphen.");
            return false;
        }
    }
    for (size_t i = 0; i < cn; ++i) {
        // A line break in a command would split the saved line in two. Tabs are refused as well,
        // while bytes from 128 up pass.
        if ((unsigned char)command[i] < 32) {
            set_msg(msg, msg_size, "Command must be a single line.");
            return false;
        }
    }
    AliasEntry *slot = nullptr;
    for (int32_t i = 0; i < table->count; ++i)
        if (str_compare_nocase(table->entries[i].alias, alias) == 0) slot = &table->entries[i];
    if (!slot) {
        if (table->count >= kAliasTableLimit) {
            set_msg(msg, msg_size, "Alias limit reached (512).");
            return false;
        }
        table->entries = (AliasEntry *)mem_realloc_checked(table->entries,
                                                          (size_t)(table->count + 1) * sizeof(AliasEntry));
        // Taken after the reallocation, which may move the array; pointers to entries from before
        // the call are no longer valid.
        slot = &table->entries[table->count++];
    }
    for (size_t i = 0; i <= an; ++i) slot->alias[i] = (char)toupper((unsigned char)alias[i]);
    memcpy(slot->command, command, cn + 1);
    return true;
}

bool alias_table_load(AliasTable *table, const char *path, char *msg, size_t msg_size)
{
    char *text = alias_file_read(path);
    if (!text) {
        set_msg(msg, msg_size, "Cannot read alias configuration (maximum 1 MiB).");
        return false;
    }
    // Aliases go into a separate table that owns text, so a failure halfway can drop it whole and
    // leave the caller's table alone.
    AliasTable fresh = {nullptr, 0, text};
    // The loop cuts lines in place, so it works on a copy; the kept text must stay byte for byte
    // for the comparison in alias_table_save.
    char *copy = mem_strdup_checked(text);
    AliasEntry *entry = (AliasEntry *)mem_alloc_checked(sizeof(AliasEntry));
    bool ok = true;
    for (char *line = copy; line && ok;) {
        char *lf = strchr(line, '\n');
        if (lf) *lf = 0;
        // Lines that are not aliases are passed over, but an alias line with a refused name, such
        // as "A B, *LINE", fails the whole load.
        if (alias_line_parse(line, entry) && !alias_table_set(&fresh, entry->alias, entry->command, msg, msg_size))
            ok = false;
        line = lf ? lf + 1 : nullptr;
    }
    free(entry);
    free(copy);
    if (!ok) {
        alias_table_free(&fresh);
        return false;
    }
    alias_table_free(table);
    *table = fresh;
    return true;
}

// The command of the first table entry named word, else the lookup without an alias file.
static const char *resolve_in_table(const AliasTable *table, const char *word)
{
    for (int32_t i = 0; i < table->count; ++i)
        if (str_compare_nocase(table->entries[i].alias, word) == 0) return table->entries[i].command;
    // The null document keeps the alias file out, since the table being checked is what will
    // replace its contents.
    return alias_lookup(nullptr, word);
}

// Follows each entry's first word from step to step, as alias_expand would, until it repeats
// itself. Nothing is run or changed.
bool alias_table_check(const AliasTable *table, char *msg, size_t msg_size)
{
    char (*chain)[kAliasNameSize] = (char (*)[kAliasNameSize])mem_alloc_checked(
        (kAliasRewriteLimit + 1) * kAliasNameSize);
    bool ok = true;
    for (int32_t e = 0; e < table->count && ok; ++e) {
        int chain_count = 1;
        str_copy_bounded(chain[0], kAliasNameSize, table->entries[e].alias);
        char current[kAliasNameSize];
        str_copy_bounded(current, sizeof current, table->entries[e].alias);
        int steps = 0;
        for (;;) {
            char next[kAliasNameSize];
            first_word(resolve_in_table(table, current), next);
            if (!next[0] || str_compare_nocase(next, current) == 0) break;
            memcpy(current, next, sizeof current);
            // Uses the same limit as alias_expand. It also bounds chain, which holds the starting
            // alias and at most 15 further names.
            if (++steps >= kAliasRewriteLimit) {
                set_msg(msg, msg_size, "Alias expansion exceeds 16 steps.");
                ok = false;
                break;
            }
            bool cyclic = false;
            // Compares with the whole chain, since a loop need not return to its start: A to B to
            // C to B is found at the second B. The message names the entry the walk began with.
            for (int i = 0; i < chain_count; ++i)
                if (str_compare_nocase(chain[i], current) == 0) cyclic = true;
            if (cyclic) {
                if (msg && msg_size) snprintf(msg, msg_size, "Cyclic alias: %s.", table->entries[e].alias);
                ok = false;
                break;
            }
            memcpy(chain[chain_count++], current, sizeof current);
        }
    }
    free(chain);
    return ok;
}

// Works in a fixed order: check the table, compare the disk with the kept text, write a temporary
// file, then rename it over the original. Until the rename, the original is only read.
bool alias_table_save(AliasTable *table, const char *path, char *msg, size_t msg_size)
{
    if (!alias_table_check(table, msg, msg_size)) return false;
    char *disk = alias_file_read(path);
    const char *kept = table->file_text ? table->file_text : "";
    // An unreadable or absent file counts as changed too, so a save needs an existing file whose
    // content equals the kept text.
    if (!disk || strcmp(disk, kept) != 0) {
        free(disk);
        set_msg(msg, msg_size, "Configuration changed on disk. Reload before saving.");
        return false;
    }
    free(disk);
    char tmp[2080];
    if ((size_t)snprintf(tmp, sizeof tmp, "%s.aliases.tmp", path) >= sizeof tmp) {
        set_msg(msg, msg_size, "Path too long.");
        return false;
    }
    FILE *f = create_exclusive(tmp, true);
    if (!f) {
        set_msg(msg, msg_size, "Cannot create temporary alias file; original preserved.");
        return false;
    }
    // One flag per entry, recording what has been written; the extra byte keeps the size above
    // zero for an empty table.
    uint8_t *written = (uint8_t *)mem_calloc_checked((size_t)table->count + 1, 1);
    AliasEntry *entry = (AliasEntry *)mem_alloc_checked(sizeof(AliasEntry));
    char *copy = mem_strdup_checked(kept);
    for (char *line = copy; line;) {
        char *lf = strchr(line, '\n');
        if (!lf && !*line) break;
        if (lf) *lf = 0;
        if (alias_line_parse(line, entry)) {
            // An alias line is rewritten from the table at its first place in the file. Later
            // lines for the same alias are dropped, and so are lines whose alias is no longer in
            // the table.
            for (int32_t i = 0; i < table->count; ++i) {
                if (str_compare_nocase(table->entries[i].alias, entry->alias) == 0) {
                    if (!written[i]) {
                        fprintf(f, "%s, *%s\n", table->entries[i].alias, table->entries[i].command);
                        written[i] = 1;
                    }
                    break;
                }
            }
        } else {
            fputs(line, f);
            if (lf) fputc('\n', f);
        }
        line = lf ? lf + 1 : nullptr;
    }
    size_t kn = strlen(kept);
    // Ends an unfinished last line, or the first appended alias would run on from a closing
    // comment.
    if (kn > 0 && kept[kn - 1] != '\n') fputc('\n', f);
    for (int32_t i = 0; i < table->count; ++i)
        if (!written[i]) fprintf(f, "%s, *%s\n", table->entries[i].alias, table->entries[i].command);
    free(copy);
    free(entry);
    free(written);
    // The stream's error flag stays set, so one test covers the writes above. fclose can still
    // fail while flushing, so it is tested too before the rename.
    bool ok = !ferror(f);
    if (fclose(f) != 0) ok = false;
    if (ok && !rename_file(tmp, path)) ok = false;
    if (!ok) {
        unlink(tmp);
        set_msg(msg, msg_size, "Cannot save aliases; original preserved.");
        return false;
    }
    free(table->file_text);
    // Reads the new file back so that the next save compares against what is now on disk; with the
    // old text it would report a change.
    table->file_text = alias_file_read(path);
    return true;
}

// Clears the fields after freeing, so the table can be loaded or freed again.
void alias_table_free(AliasTable *table)
{
    free(table->entries);
    free(table->file_text);
    table->entries = nullptr;
    table->file_text = nullptr;
    table->count = 0;
}
