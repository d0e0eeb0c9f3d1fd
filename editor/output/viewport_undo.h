// Undo and zoom services that keep layout viewports in step with the view.
#pragma once

#include <cstdint>

struct Document;

// Module host services that undo and redo report to, set at start-up; null means no host.
struct ViewportUndoHooks {
    bool (*transaction_open)(const Document *doc);  // a module write transaction is open
    void (*post_event)(Document *doc, int32_t kind); // event 2 undo, 4 redo
};
extern ViewportUndoHooks viewport_undo_hooks;

// Undo (redo = 0) or redo (redo = 1) one step, keeping the view and the edited viewport;
// true when a step was taken.
bool undo_redo_keep_viewport(Document *doc, int redo);
// A zoom factor relative to paper space ("2XP"); true when the text was such a factor.
bool zoom_xp(Document *doc, const char *text);
