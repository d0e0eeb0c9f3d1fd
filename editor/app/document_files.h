// Document file commands: new, open, save, export, and the recent-file list.
#pragma once

#include <cstdint>

struct Document;

// Replaces the document's drawing with a new empty one.
void document_new(Document *doc);
// True when the drawing was replaced by the file's content.
bool document_open(Document *doc, const char *path, int32_t format, int32_t version);
// document_open with automatic format and version.
bool document_open_auto(Document *doc, const char *path);
// True when the file was written (format 1 ASCII DXF, 2 DWG, 5 binary DXF).
bool document_save_as(Document *doc, const char *path, int32_t format, int32_t version);
// Chooses format and version for the path, then document_save_as.
bool document_save(Document *doc, const char *path);
// Exports to a path ending in ".stl" or ".svg".
bool document_export(Document *doc, const char *path);
// Reads recent.txt of the configuration folder.
void recent_files_load(Document *doc, const char *config_folder);
// Writes recent.txt of the configuration folder (in place).
void recent_files_save(Document *doc);
// Puts the resolved path at the front of the recent files and saves the list.
void recent_files_add(Document *doc, const char *path);
// Name of a document file format: "DWG", "DXF binary" or "DXF ASCII".
const char *document_format_name(int32_t format);
