// Writes small CXF fonts into a private folder that the font search finds.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "model/cxf_font.h"

// A temporary program folder whose fonts/ holds the fonts a test writes;
// font names must be unique per process because fonts are never reloaded.
struct FontFolder {
    std::string root;
    FontFolder() {
        char tmpl[] = "/tmp/mirelkan-fonts-XXXXXX";
        root = mkdtemp(tmpl);
        mkdir((root + "/fonts").c_str(), 0700);
        font_dir_set((root + "/").c_str());
    }
    ~FontFolder() {
        std::string cmd = "rm -rf '" + root + "'";
        if (system(cmd.c_str()) != 0) perror("rm");
        font_dir_set("");
    }
    void write(const std::string &name, const std::string &body) const {
        FILE *f = fopen((root + "/fonts/" + name).c_str(), "w");
        fputs(body.c_str(), f);
        fclose(f);
    }
};
