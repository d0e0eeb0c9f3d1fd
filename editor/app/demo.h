// The demonstration floor plan built by --demo.
#pragma once

struct Document;

// Replaces the document's drawing with the demonstration floor plan (no unsaved changes).
void demo_drawing_build(Document *doc);
