// Views of a document: zoom to extents, saved views.
#pragma once

struct Document;

// Fits the drawing's extents into the document's view.
void view_zoom_extents(Document *doc);
