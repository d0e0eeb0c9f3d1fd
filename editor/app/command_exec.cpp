// The command-line executor and the drawing aids that may be typed at any time.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "app/alias.h"
#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/command_table.h"
#include "app/document.h"
#include "app/message_log.h"
#include "app/options.h"
#include "model/memory.h"
#include "modules/module_host.h"
#include "output/paper_commands.h"
#include "view/osnap.h"

namespace {

// Takes a line typed on the command line to whoever should handle it. command_line_execute trims
// it, treats an empty line as Enter, lets the drawing aids go first, and then either feeds a
// running command or expands aliases and looks for a new one. Modules are asked before the
// built-in commands. Text left over after the command word is handed to the started command,
// usually word by word. Failures are left in pending_severity.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A value of ON, OFF, 0 or 1: 1 on, 0 off, -1 none of them.
int on_off_value(const char *value)
{
    // ON and OFF match in either case.
    if (str_compare_nocase(value, "ON") == 0 || strcmp(value, "1") == 0) return 1;
    if (str_compare_nocase(value, "OFF") == 0 || strcmp(value, "0") == 0) return 0;
    return -1;
}

// Copies the live switches into the options after a change so the two stay equal. Snap-to-grid is
// a global and not a field of the document, hence the different source.
void mirror_aids(Document *doc)
{
    doc->options.grid = doc->grid_on;
    doc->options.snap_grid = snap_to_grid;
    doc->options.osnap = doc->osnap_on;
    doc->options.ortho = doc->ortho_on;
    doc->options.axes = doc->axes_on;
    doc->options.snap_modes = doc->snap_modes;
}

// Feeds the text word by word while the command runs.
void feed_words(Document *doc, const char *args)
{
    char work[kCommandWorkSize];
    str_copy_bounded(work, sizeof work, args);
    char *p = work;
    // Stops as soon as the command ends, so surplus words are dropped. "CIRCLE 0,0 5" delivers
    // "0,0" and then "5".
    while (*p && doc->command_name[0]) {
        while (is_space(*p)) ++p;
        if (!*p) break;
        // TEXT and MTEXT take the rest as their content once they wait for it.
        if ((strcmp(doc->command_name, "TEXT") == 0 || strcmp(doc->command_name, "MTEXT") == 0) &&
            doc->command_step == 3) {
            // Passed on unsplit, so the spaces inside the content survive: in "TEXT 0,0 2.5 0
            // Hello big world" the last three words arrive as one string once step 3 is reached.
            if (!command_text_input(doc, p)) doc->pending_severity = KV_E_INVALID_ARGUMENT;
            return;
        }
        char *end = p;
        while (*end && !is_space(*end)) ++end;
        // The word is ended in place for the call, then the separator is put back so the scan can
        // go on from there.
        char saved = *end;
        *end = 0;
        if (!command_text_input(doc, p)) doc->pending_severity = KV_E_INVALID_ARGUMENT;
        *end = saved;
        p = end;
    }
}

}  // namespace

// While this is true, a word such as GRID is content and not a switch, unless it is typed with a
// leading apostrophe.
bool command_waits_free_text(const Document *doc)
{
    const char *c = doc->command_name;
    if (!c[0]) return false;
    if ((strcmp(c, "TEXT") == 0 || strcmp(c, "MTEXT") == 0) && doc->command_step == 3) return true;
    if (strcmp(c, "DDEDIT") == 0) return true;
    if (doc->command_substate == 10) return true;
    return strcmp(c, "QLEADER") == 0 && doc->command_step == 2;
}

bool command_transparent_setting(Document *doc, const char *text)
{
    const char *p = text;
    while (*p == '\'' || *p == '_' || is_space(*p)) ++p;
    char word[32];
    size_t n = 0;
    // Keeps at most 31 characters; the tail of a longer word is skipped below so that it is not
    // taken for the value.
    while (p[n] && !is_space(p[n]) && n < sizeof word - 1) {
        word[n] = (char)toupper((unsigned char)p[n]);
        ++n;
    }
    word[n] = 0;
    if (!n) return false;
    const char *value = p + n;
    while (*value && !is_space(*value)) ++value;  // the rest of an overlong word
    while (is_space(*value)) ++value;
    char val[kCommandWorkSize];
    str_copy_bounded(val, sizeof val, value);
    size_t vn = strlen(val);
    while (vn && is_space(val[vn - 1])) val[--vn] = 0;

    // Anything but ON, OFF, 0 or 1 after OSNAP is read as a mode list. The call returns true even
    // for a bad list, because the line was meant for OSNAP and must not reach the running command.
    if (strcmp(word, "OSNAP") == 0 && val[0] && on_off_value(val) < 0) {
        uint32_t mask = 0;
        if (osnap_parse_modes(val, &mask)) {
            doc->snap_modes = mask;
            doc->options.snap_modes = mask;
            // An empty mask switches object snap off instead of leaving it on with nothing to snap
            // to.
            doc->osnap_on = mask != 0;
            doc->options.osnap = doc->osnap_on;
            log_printf(doc, "Object snap modes updated.");
        } else {
            log_printf(doc, "OSNAP ALL / NONE / END,MID,CEN,QUAD,INS,INT,PERP,TAN");
        }
        return true;
    }
    uint8_t *flag = nullptr;
    if (strcmp(word, "GRID") == 0) flag = &doc->grid_on;
    else if (strcmp(word, "SNAP") == 0) flag = &snap_to_grid;
    else if (strcmp(word, "ORTHO") == 0) flag = &doc->ortho_on;
    else if (strcmp(word, "OSNAP") == 0) flag = &doc->osnap_on;
    else if (strcmp(word, "AXES") == 0) flag = &doc->axes_on;
    // Not a drawing aid: nothing has been changed yet, and the caller goes on with the line.
    if (!flag) return false;
    if (val[0]) {
        int v = on_off_value(val);
        if (v < 0) {
            log_printf(doc, "%s accepts ON or OFF.", word);
            return true;
        }
        *flag = (uint8_t)v;
    } else {
        *flag = !*flag;
    }
    // Turning object snap on with no modes chosen would have no effect, so all modes are enabled.
    if (strcmp(word, "OSNAP") == 0 && doc->osnap_on && doc->snap_modes == 0) doc->snap_modes = kSnapModesAll;
    mirror_aids(doc);
    log_printf(doc, "%s %s", word, *flag ? "ON" : "OFF");
    return true;
}

void command_line_execute(Document *doc, const char *line)
{
    bool builtin = module_builtin_executing();
    // A built-in run from a module keeps the severity gathered so far; only a fresh outside call
    // starts from 0.
    if (!builtin) doc->pending_severity = 0;
    if (document_transaction_open(doc)) {
        log_printf(doc, "Finish or cancel the API write transaction first.");
        return;
    }
    char work[kCommandWorkSize];
    // A null line is treated like an empty one and ends up as Enter.
    const char *start = line ? line : "";
    while (is_space(*start)) ++start;
    str_copy_bounded(work, sizeof work, start);
    size_t n = strlen(work);
    while (n && is_space(work[n - 1])) work[--n] = 0;
    if (!n) {
        command_enter_checked(doc);
        return;
    }
    log_printf(doc, "%s %s", doc->prompt, work);

    bool apostrophe = work[0] == '\'';
    // Comes before the running command, so ORTHO can be toggled in the middle of a LINE without
    // ending it.
    if ((apostrophe || !command_waits_free_text(doc)) && command_transparent_setting(doc, work)) return;

    if (doc->command_name[0]) {
        if (!command_text_input(doc, work)) doc->pending_severity = KV_E_INVALID_ARGUMENT;
        return;
    }

    char expanded[kCommandWorkSize];
    // Built-in calls use the words as given, so user aliases cannot change what they run.
    if (builtin) {
        str_copy_bounded(expanded, sizeof expanded, work);
    } else if (!alias_expand(doc, work, expanded, sizeof expanded)) {
        return;
    }

    char word[kCommandNameSize];
    size_t wn = 0;
    const char *p = expanded;
    while (p[wn] && !is_space(p[wn]) && wn < kCommandNameSize - 1) {
        word[wn] = (char)toupper((unsigned char)p[wn]);
        ++wn;
    }
    word[wn] = 0;
    const char *args = p + wn;
    if (is_space(*args)) {
        while (is_space(*args)) ++args;
    }

    if (module_command_typed(doc, expanded)) return;

    const CommandRef *row = command_ref_find(word);
    // With nothing selected, the command starts by gathering objects, and the arguments go in as
    // one string to answer that selection prompt.
    if (row && (row->flags & CMD_SELECTION_FIRST) && entity_list_count_selected(&doc->drawing.entities) == 0) {
        command_begin(doc, word);
        if (args[0] && doc->command_name[0] && !command_text_input(doc, args))
            doc->pending_severity = KV_E_INVALID_ARGUMENT;
        return;
    }

    // Both dispatchers return true once they have handled the word, which keeps it from also
    // starting interactively.
    if (paper_command_dispatch(doc, word, args)) return;
    if (command_immediate(doc, word, args)) return;

    if (row && (row->flags & CMD_INTERACTIVE)) {
        if (strcmp(word, "BLOCK") == 0 && entity_list_count_selected(&doc->drawing.entities) == 0) {
            log_printf(doc, "Select objects first (click, window or SELECT ALL).");
            return;
        }
        command_begin(doc, word);
        // An empty name means command_begin refused, so the arguments have no command to go to.
        if (!doc->command_name[0] || !args[0]) return;
        // Passed whole, so a block name containing spaces is not broken up.
        if (strcmp(word, "BLOCK") == 0 || strcmp(word, "INSERT") == 0) {
            if (!command_text_input(doc, args)) doc->pending_severity = KV_E_INVALID_ARGUMENT;
        } else {
            feed_words(doc, args);
        }
        return;
    }
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Unknown command: %s. F1 lists commands.", word);
}

void command_enter_checked(Document *doc)
{
    // A pending modifier needs a point, so Enter is held back before it can finish or advance the
    // command underneath.
    if (doc->point_modifier_depth > 0) {
        log_printf(doc, "Specify a point, or Esc to cancel the point modifier.");
        return;
    }
    if (!module_builtin_executing()) doc->pending_severity = 0;
    // Tested here as well, since this function can be called without going through the executor.
    if (document_transaction_open(doc)) {
        log_printf(doc, "Finish or cancel the API write transaction first.");
        return;
    }
    command_enter(doc);
}
