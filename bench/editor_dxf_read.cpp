// DXF reading throughput: a 500,000-LINE 2018 file (about 60 MB) and a 200,000-entity mixed
// one, generated into /tmp from an ezdxf-written template, read by the group reader alone
// and by the whole reader; python3-ezdxf's readfile of the same files gives the ratio.
#include <benchmark/benchmark.h>

#include "files/dxf_group_reader.h"
#include "files/dxf_reader.h"
#include "model/drawing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const char kTemplateScript[] =
    "import sys, ezdxf\n"
    "doc = ezdxf.new('R2018')\n"
    "doc.layers.add('WALLS', color=3)\n"
    "b = doc.blocks.new('MARK')\n"
    "b.add_line((0, 0), (1, 0))\n"
    "b.add_circle((0, 0), 0.5)\n"
    "doc.saveas(sys.argv[1])\n";

std::string read_all(const std::string &path)
{
    std::string s;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}

// The value after "\n<code>\n<value>" following position at, or empty.
std::string model_space_handle(const std::string &t)
{
    size_t p = t.find("\n*Model_Space\n");
    size_t r = t.rfind("BLOCK_RECORD\n  5\n", p);
    if (p == std::string::npos || r == std::string::npos)
        return "1F";
    size_t s = r + std::strlen("BLOCK_RECORD\n  5\n");
    return t.substr(s, t.find('\n', s) - s);
}

void append_line(std::string &o, unsigned long long h, const std::string &owner, double x, double y)
{
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "  0\nLINE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n"
                  " 11\n%.6f\n 21\n%.6f\n 31\n0.0\n",
                  h, owner.c_str(), x, y, x + 10.123456, y + 3.5);
    o += buf;
}

void append_mixed(std::string &o, unsigned long long h, const std::string &owner, int i)
{
    char buf[1024];
    double x = (i % 1000) * 1.5, y = (i / 1000) * 1.5;
    switch (i % 5) {
    case 0:
        append_line(o, h, owner, x, y);
        return;
    case 1:
        std::snprintf(buf, sizeof buf,
                      "  0\nCIRCLE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\nWALLS\n100\nAcDbCircle\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 40\n0.75\n",
                      h, owner.c_str(), x, y);
        break;
    case 2:
        std::snprintf(buf, sizeof buf,
                      "  0\nARC\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbCircle\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 40\n0.5\n100\nAcDbArc\n 50\n10.0\n 51\n200.0\n",
                      h, owner.c_str(), x, y);
        break;
    case 3:
        std::snprintf(buf, sizeof buf,
                      "  0\nLWPOLYLINE\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\nWALLS\n100\nAcDbPolyline\n 90\n4\n 70\n1\n"
                      " 10\n%.6f\n 20\n%.6f\n 10\n%.6f\n 20\n%.6f\n 42\n0.5\n 10\n%.6f\n 20\n%.6f\n 10\n%.6f\n 20\n%.6f\n",
                      h, owner.c_str(), x, y, x + 1, y, x + 1, y + 1, x, y + 1);
        break;
    default:
        std::snprintf(buf, sizeof buf,
                      "  0\nINSERT\n  5\n%llX\n330\n%s\n100\nAcDbEntity\n  8\n0\n100\nAcDbBlockReference\n  2\nMARK\n"
                      " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 50\n30.0\n",
                      h, owner.c_str(), x, y);
        break;
    }
    o += buf;
}

// Writes the file once per run; the template comes from ezdxf so that ezdxf reads it back.
bool make_file(const std::string &path, int count, bool mixed)
{
    std::string tpl_path = path + ".template.dxf";
    std::string script = path + ".template.py";
    FILE *f = std::fopen(script.c_str(), "w");
    if (!f)
        return false;
    std::fputs(kTemplateScript, f);
    std::fclose(f);
    std::string cmd = "/usr/bin/python3 '" + script + "' '" + tpl_path + "'";
    if (std::system(cmd.c_str()) != 0)
        return false;
    std::string t = read_all(tpl_path);
    std::remove(tpl_path.c_str());
    std::remove(script.c_str());
    size_t ent = t.find("ENTITIES\n");
    size_t end = ent == std::string::npos ? std::string::npos : t.find("  0\nENDSEC\n", ent);
    if (end == std::string::npos)
        return false;
    std::string owner = model_space_handle(t);
    std::string body;
    body.reserve((size_t)count * 140);
    unsigned long long h = 0x100000;
    for (int i = 0; i < count; ++i, ++h) {
        if (mixed)
            append_mixed(body, h, owner, i);
        else
            append_line(body, h, owner, i * 0.5, i * 0.25);
    }
    std::string out = t.substr(0, end) + body + t.substr(end);
    // Raise $HANDSEED above the new handles.
    size_t hs = out.find("$HANDSEED\n  5\n");
    if (hs != std::string::npos) {
        size_t s = hs + std::strlen("$HANDSEED\n  5\n");
        char seed[32];
        std::snprintf(seed, sizeof seed, "%llX", h + 1);
        out.replace(s, out.find('\n', s) - s, seed);
    }
    f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return true;
}

struct Fixture {
    std::string path;
    size_t bytes = 0;
    int entities = 0;
    double ezdxf_seconds = -1;
};

double ezdxf_read_seconds(const std::string &path)
{
    std::string cmd = "/usr/bin/python3 -c \"import sys, time, ezdxf\nt = time.perf_counter()\nezdxf.readfile(sys.argv[1])\n"
                      "print(time.perf_counter() - t)\" '" + path + "' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    double s = -1;
    if (p) {
        if (std::fscanf(p, "%lf", &s) != 1)
            s = -1;
        pclose(p);
    }
    return s;
}

Fixture &fixture(bool mixed)
{
    static Fixture lines, mix;
    Fixture &f = mixed ? mix : lines;
    if (f.path.empty()) {
        f.path = mixed ? "/tmp/mirelkan-bench-mixed-200k.dxf" : "/tmp/mirelkan-bench-lines-500k.dxf";
        f.entities = mixed ? 200000 : 500000;
        if (!make_file(f.path, f.entities, mixed))
            f.path = "";
        struct stat st;
        if (!f.path.empty() && stat(f.path.c_str(), &st) == 0)
            f.bytes = (size_t)st.st_size;
        if (!f.path.empty() && !std::getenv("MIRELKAN_BENCH_NO_EZDXF"))
            f.ezdxf_seconds = ezdxf_read_seconds(f.path);
    }
    return f;
}

void read_whole(benchmark::State &state, bool mixed)
{
    Fixture &f = fixture(mixed);
    if (f.path.empty()) {
        state.SkipWithError("cannot generate the DXF file (python3-ezdxf)");
        return;
    }
    double total = 0;
    size_t read_entities = 0;
    for (auto _ : state) {
        Drawing d;
        drawing_init(&d);
        char msg[512] = "";
        auto t0 = std::chrono::steady_clock::now();
        bool ok = dxf_read_file(f.path.c_str(), &d, 0, msg, sizeof msg);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError(msg);
            break;
        }
        read_entities = d.entities.count;
        state.PauseTiming();
        drawing_free(&d);
        state.ResumeTiming();
    }
    double per = total / (double)state.iterations();
    state.SetBytesProcessed((int64_t)(f.bytes * state.iterations()));
    state.SetItemsProcessed((int64_t)(read_entities * state.iterations()));
    state.counters["MB_per_s"] = (double)f.bytes / 1e6 / per;
    state.counters["entities"] = (double)read_entities;
    struct rusage ru;
    if (getrusage(RUSAGE_SELF, &ru) == 0)
        state.counters["peak_RSS_MB"] = (double)ru.ru_maxrss / 1024.0;
    if (f.ezdxf_seconds > 0) {
        state.counters["ezdxf_s"] = f.ezdxf_seconds;
        state.counters["ezdxf_over_ours"] = f.ezdxf_seconds / per;
    }
}

void group_reader_only(benchmark::State &state, bool mixed)
{
    Fixture &f = fixture(mixed);
    if (f.path.empty()) {
        state.SkipWithError("cannot generate the DXF file (python3-ezdxf)");
        return;
    }
    for (auto _ : state) {
        FILE *file = std::fopen(f.path.c_str(), "rb");
        DxfGroupTable t{};
        char msg[256] = "";
        bool ok = file && dxf_read_groups(file, &t, msg, sizeof msg);
        if (file)
            std::fclose(file);
        benchmark::DoNotOptimize(t.count);
        state.PauseTiming();
        dxf_group_table_free(&t);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError(msg);
            break;
        }
    }
    state.SetBytesProcessed((int64_t)(f.bytes * state.iterations()));
}

void BM_DxfRead_Lines500k(benchmark::State &s) { read_whole(s, false); }
void BM_DxfRead_Mixed200k(benchmark::State &s) { read_whole(s, true); }
void BM_DxfGroups_Lines500k(benchmark::State &s) { group_reader_only(s, false); }
void BM_DxfGroups_Mixed200k(benchmark::State &s) { group_reader_only(s, true); }

} // namespace

BENCHMARK(BM_DxfGroups_Lines500k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DxfRead_Lines500k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DxfGroups_Mixed200k)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DxfRead_Mixed200k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
