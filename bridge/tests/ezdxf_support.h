// Helpers for tests that check the library against DXF text written by python3-ezdxf.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ostrel_test {

// Runs a Python script with /usr/bin/python3 and the given arguments and returns what it printed
// (empty on failure), with its error output too when asked.
inline std::string runPython(const std::string &script, const std::string &args = {}, bool withErrors = false)
{
    char path[] = "/tmp/ostrel_ezdxf_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    FILE *f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    fclose(f);
    std::string out;
    if (FILE *p = popen((std::string("/usr/bin/python3 ") + path + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::remove(path);
    return out;
}

// One group of a DXF text: code and value.
struct Pair {
    int code;
    std::string value;
};

// The text without leading and trailing blanks, tabs and carriage returns.
inline std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \r\t"), b = s.find_last_not_of(" \r\t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

} // namespace ostrel_test
