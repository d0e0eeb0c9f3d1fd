// The built-in command table: names, behaviour flags and option summaries.
#pragma once

#include <cstdint>

constexpr int32_t CMD_INTERACTIVE = 1;      // runs as a step machine
constexpr int32_t CMD_SELECTION_FIRST = 2;  // works on the selection
constexpr int32_t CMD_UCS_POINTS = 4;       // its points are UCS points
constexpr int kCommandRefCount = 155;

// One built-in command.
struct CommandRef {
    const char *name;
    int32_t flags;
    const char *description;
};

// 155.
int command_ref_count();
// The row at the index, or null outside 0..154.
const CommandRef *command_ref_at(int index);
// The first row whose name equals the word ignoring ASCII case, or null.
const CommandRef *command_ref_find(const char *word);
// The quick-reference list printed by --help (17 lines, no final LF).
const char *command_help_text();
