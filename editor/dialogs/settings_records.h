// The Options and Command aliases dialogs' states, held in the DialogCopies.
#pragma once

#include <cstdint>

#include "app/alias.h"
#include "app/options.h"

// Options (dialog 26): a working copy of the preferences edited over seven pages.
struct OptionsDialogState {
    Options working;
    int32_t page;           // 0..6, kept between openings
    int32_t selected_path;  // the selected library path
    char path_field[kPathSize];
    uint8_t valid;          // the working copy exists
    uint8_t browsing;       // the file dialog chooses a folder for the path field
};

// Command aliases (dialog 14) and its unsaved-changes prompt (15).
struct AliasDialogState {
    char alias_draft[kAliasNameSize];
    char command_draft[kAliasCommandSize];
    int32_t selected;
    int32_t first_visible;
    int32_t focus;    // 0 the alias field, 1 the command field
    uint8_t unsaved;  // the editor table differs from the file
};
