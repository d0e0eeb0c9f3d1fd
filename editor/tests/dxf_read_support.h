// Helpers of the DXF reading tests: temporary folders, small files, ezdxf scripts.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/dxf_reader.h"
#include "model/drawing.h"

namespace dxftest {

inline std::string temp_dir(const char *tag)
{
    std::string t = std::string("/tmp/mirelkan-") + tag + "-XXXXXX";
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s", t.c_str());
    const char *d = mkdtemp(buf);
    return d ? d : "/tmp";
}

inline void write_file(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Removes a folder made by temp_dir with everything in it.
inline void remove_dir(const std::string &dir)
{
    std::error_code ec;
    if (dir.rfind("/tmp/mirelkan-", 0) == 0)
        std::filesystem::remove_all(dir, ec);
}

// Runs a Python script with the system interpreter (python3-ezdxf); returns its stdout.
inline std::string run_python(const std::string &dir, const std::string &script, const std::string &args, int *status)
{
    std::string path = dir + "/fixture.py";
    write_file(path, script);
    std::string cmd = "cd '" + dir + "' && /usr/bin/python3 '" + path + "' " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) {
        *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

// Wraps groups into a minimal file: header with an optional version, then ENTITIES.
inline std::string dxf_file(const std::string &header, const std::string &tables, const std::string &blocks,
                            const std::string &entities, bool eof = true)
{
    std::string s = "0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n";
    if (!tables.empty())
        s += "0\nSECTION\n2\nTABLES\n" + tables + "0\nENDSEC\n";
    if (!blocks.empty())
        s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
    s += "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n";
    if (eof)
        s += "0\nEOF\n";
    return s;
}

// Reads text as a DXF file into d (which the caller initialised); returns the result.
inline bool read_text(const std::string &text, Drawing *d, std::string *msg, int version = 0)
{
    static int counter = 0;
    std::string dir = temp_dir("dxfread");
    std::string path = dir + "/t" + std::to_string(counter++) + ".dxf";
    write_file(path, text);
    char buf[512] = "";
    bool ok = dxf_read_file(path.c_str(), d, version, buf, sizeof buf);
    *msg = buf;
    std::remove(path.c_str());
    std::remove(dir.c_str());
    return ok;
}

} // namespace dxftest
