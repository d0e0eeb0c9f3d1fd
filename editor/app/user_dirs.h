// The user's folders, seeding and the Lua probe (the file-system helpers are in model/fs.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/fs.h"

struct Document;

constexpr size_t kPlaceLabelSize = 128;
constexpr size_t kSeedPathSize = 2048;

// A place of the file dialog.
struct FilePlace {
    char label[kPlaceLabelSize];
    char path[kSeedPathSize];
};

// Relative paths of every file seeded into a tracked folder (.seeded-files).
struct SeededList {
    char **items;
    size_t count;
    size_t capacity;
};

// Result of probing the optional Lua package.
struct LuaPackageProbe {
    int32_t state;  // 0 not installed, 1 planned, 2 incomplete or invalid, 3 ready
    char package_path[kSeedPathSize];
    char bridge_path[kSeedPathSize];
    char detail[128];
};

// The configuration and data homes (2048 bytes each); false with a message.
bool user_dirs(char *config_home, char *data_home, char *msg, size_t msg_size);
// Fills the file dialog's places; answers how many.
int file_places_list(FilePlace *places, int capacity);
// Adds a place when its path is an existing folder not yet listed and there is room.
void file_places_add(FilePlace *places, int *count, int capacity, const char *label, const char *path);
// Copies source to a destination that does not exist yet (an existing one counts as done).
bool seed_file(const char *source, const char *destination);
// Seeds every entry of the source folder recursively; with a list, skips listed files.
bool seed_folder(const char *source, const char *destination, SeededList *list);
// Seeds with the destination's .seeded-files list.
bool seed_folder_tracked(const char *source, const char *destination);
// Prepares the user's folders, seeds them from the installation and loads the preferences.
bool user_environment_setup(Document *doc, const char *base_folder, char *msg, size_t msg_size);
// Probes modules/lua under the base folder.
void lua_package_probe(const char *base_folder, LuaPackageProbe *result);
// The state's name.
const char *lua_package_state_name(int32_t state);
// Prints the probe report.
void lua_package_report(FILE *out, const LuaPackageProbe *result);
