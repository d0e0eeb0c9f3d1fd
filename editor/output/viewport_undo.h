// Undo and zoom services that keep layout viewports in step with the view.
#pragma once

struct Document;

// Undo (redo = 0) or redo (redo = 1) one step, keeping the view and the edited viewport;
// true when a step was taken.
bool undo_redo_keep_viewport(Document *doc, int redo);
// A zoom factor relative to paper space ("2XP"); true when the text was such a factor.
bool zoom_xp(Document *doc, const char *text);
