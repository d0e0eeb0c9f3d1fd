// File-system helpers shared by every layer of the editor: folders, exclusive creation,
// renames, the program's own path and path resolution.
#pragma once

#include <cstddef>
#include <cstdio>

// Longest path the helpers build.
constexpr size_t kFsPathSize = 2048;

// Creates the folder and every missing parent with mode 0700.
bool make_dirs(const char *path);
// Opens a new file for writing that must not exist yet.
FILE *create_exclusive(const char *path, bool binary);
// True when the rename succeeded.
bool rename_file(const char *from, const char *to);
// The program's own path from /proc/self/exe, else the fallback.
bool own_executable_path(const char *fallback, char *buf, size_t size);
// An absolute resolved path of path taken relative to the base file's folder.
bool resolve_path(const char *base_file, const char *path, char *out, size_t out_size);
// stat-based tests (false when stat fails).
bool is_directory(const char *path);
bool is_regular_file(const char *path);
// The installation folder: the folder of the program's own path (empty when unknown).
void installation_folder(char *out, size_t out_size);

// The file a save writes for path: the end of a chain of symbolic links (a missing target
// included), so the link stays and its target gets the drawing; else path itself. False, with
// errno, when the chain cannot be followed (ELOOP, or the error of a step), the file there exists
// and is not a regular file or folder (a FIFO, device or socket: ENXIO), or a path is too long.
bool save_destination(const char *path, char *out, size_t size);
// Gives a staged file the permission bits of the file it is about to replace, when there is one.
void keep_destination_mode(const char *staged, const char *destination);
