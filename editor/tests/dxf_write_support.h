// Helpers of the DXF writing tests: saving into temporary folders, reading files back, ezdxf audits.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dxf_read_support.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "files/dxf_writer.h"
#include "model/drawing.h"

namespace dxfwrite {

// Everything from the stream's current position to its end.
inline std::string read_rest(FILE *f)
{
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

// A written stream's whole text, read from its start.
inline std::string read_back(FILE *f)
{
    std::fflush(f);
    std::rewind(f);
    return read_rest(f);
}

inline std::string read_all(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    std::string s = read_rest(f);
    std::fclose(f);
    return s;
}

// A drawing initialised with the new-drawing defaults, freed at the end of the scope.
struct TestDrawing {
    Drawing d;
    TestDrawing() { drawing_init(&d); }
    ~TestDrawing() { drawing_free(&d); }
    TestDrawing(const TestDrawing &) = delete;
    TestDrawing &operator=(const TestDrawing &) = delete;
};

// Saves d into dir/name in the version; answers the message (empty on success).
inline std::string save(const Drawing *d, const std::string &path, int version, bool *ok)
{
    char msg[512] = "x";
    *ok = dxf_save_file(path.c_str(), d, version, msg, sizeof msg);
    return msg;
}

// Pairs (code, value) of a DXF text.
inline std::vector<std::pair<int, std::string>> groups_of(const std::string &text)
{
    std::vector<std::pair<int, std::string>> out;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos)
            break;
        int code = std::atoi(text.substr(p, e - p).c_str());
        size_t e2 = text.find('\n', e + 1);
        if (e2 == std::string::npos)
            break;
        out.emplace_back(code, text.substr(e + 1, e2 - e - 1));
        p = e2 + 1;
    }
    return out;
}

// Groups of every record of that type in the ENTITIES section (or anywhere when all).
inline std::vector<std::vector<std::pair<int, std::string>>> records_of(const std::string &text, const std::string &type)
{
    std::vector<std::vector<std::pair<int, std::string>>> out;
    auto g = groups_of(text);
    for (size_t i = 0; i < g.size(); ++i) {
        if (g[i].first != 0 || g[i].second != type)
            continue;
        std::vector<std::pair<int, std::string>> r;
        for (size_t k = i + 1; k < g.size() && g[k].first != 0; ++k)
            r.push_back(g[k]);
        out.push_back(r);
    }
    return out;
}

inline std::string value_of(const std::vector<std::pair<int, std::string>> &r, int code, int nth = 0)
{
    for (auto &p : r)
        if (p.first == code && nth-- == 0)
            return p.second;
    return "";
}

// Entity counts by DXF type name of a drawing's working list.
inline std::map<std::string, int> type_counts(const Drawing *d)
{
    std::map<std::string, int> m;
    for (uint64_t i = 0; i < d->entities.count; ++i)
        ++m[entity_type_name(d->entities.items[i].type)];
    return m;
}

// Runs an ezdxf audit of the file; answers the script's output ("OK" alone when clean).
inline std::string ezdxf_audit(const std::string &path)
{
    std::string dir = dxftest::temp_dir("audit");
    int status = 0;
    std::string out = dxftest::run_python(dir,
                                          "import sys, ezdxf\n"
                                          "doc = ezdxf.readfile(sys.argv[1])\n"
                                          "a = doc.audit()\n"
                                          "for e in a.errors: print('ERROR', e.message)\n"
                                          "print('OK' if not a.has_errors else 'FAIL')\n",
                                          "'" + path + "'", &status);
    std::remove((dir + "/fixture.py").c_str());
    std::remove(dir.c_str());
    return out;
}

} // namespace dxfwrite
