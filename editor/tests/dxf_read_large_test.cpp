// Large files, whose plain entity records are decoded on worker threads: entities keep the
// file's order and values, layers appear in the order the file first names them, and a file
// refused halfway leaves nothing behind.
#include <gtest/gtest.h>

#include "dxf_read_support.h"
#include "files/parallel_run.h"
#include "model/kept_records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

struct Expected {
    EntityType type;
    double x;
    std::string layer;
};

// Record i of the test file: mostly plain records on 50 layers, with a POLYLINE (read in the
// main pass) every seventh record on layers of its own, so that both kinds name new layers.
std::string record(int i, std::vector<Expected> *want)
{
    char buf[512];
    char name[16];
    std::snprintf(name, sizeof name, i % 7 == 0 ? "P%d" : "L%d", i % 7 == 0 ? i / 1000 : (i * 37) % 50);
    std::string layer = name;
    double x = i;
    if (i % 7 == 0) {
        std::snprintf(buf, sizeof buf,
                      "0\nPOLYLINE\n8\n%s\n66\n1\n70\n0\n10\n0\n20\n0\n30\n0\n"
                      "0\nVERTEX\n8\n%s\n10\n%.1f\n20\n0\n30\n0\n0\nVERTEX\n8\n%s\n10\n%.1f\n20\n1\n30\n0\n"
                      "0\nSEQEND\n8\n%s\n",
                      layer.c_str(), layer.c_str(), x, layer.c_str(), x + 1, layer.c_str());
        want->push_back({ENTITY_POLYLINE, x, layer});
        return buf;
    }
    switch (i % 5) {
    case 0:
        std::snprintf(buf, sizeof buf, "0\nLINE\n8\n%s\n10\n%.1f\n20\n2\n30\n0\n11\n%.1f\n21\n3\n31\n0\n", layer.c_str(), x,
                      x + 1);
        want->push_back({ENTITY_LINE, x, layer});
        break;
    case 1:
        std::snprintf(buf, sizeof buf, "0\nCIRCLE\n8\n%s\n10\n%.1f\n20\n2\n30\n0\n40\n0.5\n", layer.c_str(), x);
        want->push_back({ENTITY_CIRCLE, x, layer});
        break;
    case 2:
        std::snprintf(buf, sizeof buf, "0\nARC\n8\n%s\n10\n%.1f\n20\n2\n30\n0\n40\n0.5\n50\n0\n51\n90\n", layer.c_str(), x);
        want->push_back({ENTITY_ARC, x, layer});
        break;
    case 3:
        std::snprintf(buf, sizeof buf, "0\nTEXT\n8\n%s\n10\n%.1f\n20\n2\n30\n0\n40\n1\n1\nT%d\n", layer.c_str(), x, i);
        want->push_back({ENTITY_TEXT, x, layer});
        break;
    default:
        std::snprintf(buf, sizeof buf, "0\nLWPOLYLINE\n8\n%s\n90\n2\n70\n0\n10\n%.1f\n20\n2\n10\n%.1f\n20\n3\n",
                      layer.c_str(), x, x + 1);
        want->push_back({ENTITY_POLYLINE, x, layer});
        break;
    }
    return buf;
}

TEST(DxfReadLarge, WorkerDecodedRecordsKeepOrderValuesAndLayerOrder)
{
    const int n = 70000;  // more than two windows of records decoded ahead
    std::vector<Expected> want;
    std::string entities;
    for (int i = 0; i < n; ++i)
        entities += record(i, &want);
    Drawing d;
    drawing_init(&d);
    std::string msg;
    ASSERT_TRUE(dxftest::read_text(dxftest::dxf_file("9\n$ACADVER\n1\nAC1015\n", "", "", entities), &d, &msg)) << msg;
    ASSERT_EQ(d.entities.count, want.size());
    std::vector<std::string> first_seen = {"0"};
    for (const Expected &w : want) {
        bool known = false;
        for (const std::string &l : first_seen)
            known = known || l == w.layer;
        if (!known)
            first_seen.push_back(w.layer);
    }
    ASSERT_EQ(d.layer_count, first_seen.size());
    for (size_t i = 0; i < first_seen.size(); ++i)
        EXPECT_STREQ(d.layers[i].name, first_seen[i].c_str()) << "layer " << i;
    size_t wrong = 0;
    for (size_t k = 0; k < want.size(); ++k) {
        const EntityRecord &e = d.entities.items[k];
        double x = e.type == ENTITY_POLYLINE ? (e.vertex_count ? e.vertices[0].x : -1) : e.p0.x;
        bool ok = e.type == want[k].type && x == want[k].x && e.layer >= 0 &&
                  (uint64_t)e.layer < d.layer_count && want[k].layer == d.layers[e.layer].name;
        if (e.type == ENTITY_TEXT) {
            char t[16];
            std::snprintf(t, sizeof t, "T%d", (int)want[k].x);
            ok = ok && std::strcmp(e.text, t) == 0;
        }
        if (!ok && wrong++ < 5)
            ADD_FAILURE() << "entity " << k << " type " << e.type << " x " << x;
    }
    EXPECT_EQ(wrong, 0u);
    drawing_free(&d);
}

TEST(DxfReadLarge, RefusalHalfwayLeavesTheDrawingAlone)
{
    std::vector<Expected> want;
    std::string entities;
    for (int i = 1; i < 40000; ++i)
        entities += i == 35001 ? std::string("0\nVIEWPORT\n40\n10\n41\n-1\n") : record(i, &want);
    Drawing d;
    drawing_init(&d);
    layer_ensure(&d, "KEEP", 3);
    std::string msg;
    EXPECT_FALSE(dxftest::read_text(dxftest::dxf_file("9\n$ACADVER\n1\nAC1015\n", "", "", entities), &d, &msg));
    EXPECT_EQ(msg, "Invalid viewport dimensions.");
    EXPECT_EQ(d.entities.count, 0u);
    EXPECT_EQ(d.layer_count, 2u);
    drawing_free(&d);
}

// Kept records naming the vertices of polylines, looked for on several threads whose stretches
// start among those vertices: a plain polyline's vertices and SEQEND are written anew, so
// references to them are dropped; a polygon mesh's are kept whole, and so are references to
// them. The count and the records left match the read on one thread.
TEST(DxfReadLarge, ReferencesToRebuiltVerticesDropOnEveryThread)
{
    const int kPolylines = 42, kVertices = 1000;
    std::string entities, objects;
    char buf[256];
    unsigned handle = 0x100;
    auto refer = [&](unsigned h) {
        std::snprintf(buf, sizeof buf, "0\nXRECORD\n5\n%X\n330\n%X\n100\nAcDbXrecord\n280\n1\n", 0x100000 + h, h);
        objects += buf;
    };
    for (int p = 0; p < kPolylines; ++p) {
        const bool mesh = p % 3 == 2;
        std::snprintf(buf, sizeof buf, "0\nPOLYLINE\n5\n%X\n8\n0\n66\n1\n10\n0\n20\n0\n30\n0\n70\n%d\n%s", handle++,
                      mesh ? 16 : 0, mesh ? "71\n25\n72\n40\n" : "");
        entities += buf;
        for (int v = 0; v <= kVertices; ++v) {
            refer(handle);
            if (v == kVertices)
                std::snprintf(buf, sizeof buf, "0\nSEQEND\n5\n%X\n8\n0\n", handle++);
            else
                std::snprintf(buf, sizeof buf, "0\nVERTEX\n5\n%X\n8\n0\n10\n%d\n20\n%d\n30\n0\n70\n%d\n", handle++,
                              v % 40, v / 40, mesh ? 64 : 0);
            entities += buf;
        }
    }
    std::string text = dxftest::dxf_file("9\n$ACADVER\n1\nAC1015\n", "", "", entities, false);
    text += "0\nSECTION\n2\nOBJECTS\n" + objects + "0\nENDSEC\n0\nEOF\n";
    const std::string want = std::to_string(kPolylines / 3 * 2 * (kVertices + 1)) + " references to missing objects were dropped.";
    std::string kept[2];
    size_t zeroed[2] = {0, 0};
    for (int one = 0; one < 2; ++one) {
        SCOPED_TRACE(one ? "one thread" : "threads");
        const unsigned before = parallel_set_limit(one ? 1 : 0);
        Drawing d;
        drawing_init(&d);
        std::string msg;
        const bool ok = dxftest::read_text(text, &d, &msg);
        parallel_set_limit(before);
        ASSERT_TRUE(ok) << msg;
        EXPECT_NE(msg.find(want), std::string::npos) << msg;
        EXPECT_EQ(d.entities.count, (uint64_t)kPolylines);
        for (uint64_t k = 0; k < d.kept_count; ++k) {
            const DxfGroupList &g = d.kept_records[k].groups;
            if (!g.count || std::strcmp(g.items[0].value, "XRECORD"))
                continue;
            const std::string owner = dxf_groups_find(&g, 330, "?");
            kept[one] += owner + " ";
            zeroed[one] += owner == "0";
        }
        drawing_free(&d);
    }
    EXPECT_EQ(zeroed[0], (size_t)(kPolylines / 3 * 2 * (kVertices + 1)));
    EXPECT_EQ(zeroed[1], zeroed[0]);
    EXPECT_TRUE(kept[0] == kept[1]) << "the owners left differ between the threaded and the one-thread read";
}

// The resident set in bytes: its peak since the last reset (VmHWM) or now (VmRSS).
uint64_t resident(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    unsigned long long kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            kb = std::strtoull(line + n + 1, nullptr, 10);
    std::fclose(f);
    return (uint64_t)kb * 1024;
}

// The file's groups do not stay beside the drawing made of them: the peak of the read is the
// drawing it leaves plus less than the file's size (the groups before the record being read and
// the code lines go back to the system, the entity list takes memory only as records come).
TEST(DxfReadLarge, PeakStaysNearTheDrawingRead)
{
    std::string entities;
    const int kLines = 500000;  // as many as the file the program's peak is judged by
    entities.reserve((size_t)kLines * 150);
    char buf[256];
    for (int i = 0; i < kLines; ++i) {
        std::snprintf(buf, sizeof buf,
                      "  0\nLINE\n  5\n%X\n330\n1F\n100\nAcDbEntity\n  8\n0\n100\nAcDbLine\n 10\n%.6f\n 20\n%.6f\n"
                      " 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n",
                      0x1000 + i, i * 0.5, i * 0.25, i * 0.5 + 10.123456, i * 0.25 + 3.5);
        entities += buf;
    }
    const std::string dir = dxftest::temp_dir("peak");
    const std::string path = dir + "/lines.dxf";
    const std::string text = dxftest::dxf_file("9\n$ACADVER\n1\nAC1032\n", "", "", entities);
    dxftest::write_file(path, text);
    const double file_bytes = (double)text.size();
    std::string().swap(entities);
    FILE *reset = std::fopen("/proc/self/clear_refs", "w");
    ASSERT_NE(reset, nullptr) << "/proc/self/clear_refs cannot be written: the peak cannot be measured";
    Drawing d;
    drawing_init(&d);
    char msg[512] = "";
    const uint64_t before = resident("VmRSS");
    std::fputs("5", reset);
    std::fclose(reset);
    ASSERT_TRUE(dxf_read_file(path.c_str(), &d, 0, msg, sizeof msg)) << msg;
    const uint64_t peak = resident("VmHWM"), after = resident("VmRSS");
    EXPECT_EQ(d.entities.count, (uint64_t)kLines);
    ASSERT_GT(peak, before);
    // The sanitizers map shadow memory beside what the program touches (and the address sanitizer
    // keeps freed blocks in quarantine): their resident set does not measure the read.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const double transient = (double)peak - (double)(after > before ? after : before);
    EXPECT_LT(transient, file_bytes) << "peak " << peak / 1e6 << " MB, drawing " << ((double)after - (double)before) / 1e6
                                     << " MB, file " << file_bytes / 1e6 << " MB";
    // The program opening the file alone, its own start included, peaks at most 2.5 times its size.
    ASSERT_EQ(access("/usr/bin/time", X_OK), 0) << "/usr/bin/time is missing: the program's peak cannot be measured";
    const std::string report = dir + "/peak.txt";
    const std::string command = "/usr/bin/time -f %M -o '" + report + "' env SDL_VIDEODRIVER=dummy " MIRELKAN_BINARY
                                " --headless '" + path + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    FILE *r = std::fopen(report.c_str(), "r");
    ASSERT_NE(r, nullptr) << report;
    unsigned long long peak_kb = 0;
    const int got = std::fscanf(r, "%llu", &peak_kb);
    std::fclose(r);
    ASSERT_EQ(got, 1) << report;
    EXPECT_LT((double)peak_kb * 1024, 2.5 * file_bytes)
        << "program peak " << (double)peak_kb * 1024 / 1e6 << " MB, file " << file_bytes / 1e6 << " MB";
#else
    (void)after;
    (void)file_bytes;
#endif
    drawing_free(&d);
    dxftest::remove_dir(dir);
}

} // namespace
