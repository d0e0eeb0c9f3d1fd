// Saved files by version, refusals that keep the destination, the validator's refusals and
// round trips of ezdxf-made drawings.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/resource.h>

#include "app/demo.h"
#include "app/document.h"
#include "dxf_write_support.h"
#include "files/dxf_versions.h"
#include "files/dxf_writer.h"
#include "model/file_op_guard.h"
#include "model/memory.h"
#include "model/layouts.h"

using namespace dxfwrite;

namespace {

struct DemoDoc {
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    DemoDoc()
    {
        document_init(doc.get());
        demo_drawing_build(doc.get());
    }
    ~DemoDoc() { document_free(doc.get()); }
};

std::vector<std::string> staged_names(const std::string &dir)
{
    std::vector<std::string> out;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return out;
    while (dirent *e = readdir(d))
        if (std::strstr(e->d_name, ".kv-") && std::strstr(e->d_name, ".tmp"))
            out.push_back(e->d_name);
    closedir(d);
    return out;
}

void remove_dir(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            std::remove((dir + "/" + e->d_name).c_str());
    closedir(d);
    std::remove(dir.c_str());
}

EntityRecord text_entity(const char *s)
{
    EntityRecord t = entity_init(ENTITY_TEXT, 0);
    t.text_height = 1;
    t.p1 = Vec3{1, 0, 0};
    t.p2 = Vec3{0, 1, 0};
    entity_set_text(&t, s);
    return t;
}

uint64_t hex(const std::string &s)
{
    return std::strtoull(s.c_str(), nullptr, 16);
}

} // namespace

TEST(DxfWriteVersions, Output2018)
{
    DemoDoc demo;
    std::string dir = dxftest::temp_dir("dxf2018");
    std::string path = dir + "/plan.dxf";
    bool ok = false;
    std::string msg = save(&demo.doc->drawing, path, 1032, &ok);
    ASSERT_TRUE(ok) << msg;
    std::string text = read_all(path);
    auto g = groups_of(text);
    uint64_t seed = 0, largest = 0;
    for (size_t i = 0; i + 1 < g.size(); ++i) {
        if (g[i].first == 9 && g[i].second == "$HANDSEED")
            seed = hex(g[i + 1].second);
        if ((g[i].first == 5 || g[i].first == 105) && !(i > 0 && g[i - 1].second == "$HANDSEED"))
            largest = std::max(largest, hex(g[i].second));
    }
    EXPECT_GT(largest, 0xFFu);
    EXPECT_GT(seed, largest);
    std::set<std::string> blocks;
    for (auto &b : records_of(text, "BLOCK"))
        blocks.insert(value_of(b, 2));
    for (const char *kind : {"OPEN", "DOT", "TICK", "CLOSEDFILLED", "DOTFILLED", "CLOSED"})
        EXPECT_TRUE(blocks.count(std::string("*KV_MARK_") + kind + "_0")) << kind;
    EXPECT_TRUE(blocks.count("*Model_Space"));
    EXPECT_TRUE(blocks.count("*Paper_Space"));
    size_t dims = 0;
    for (uint64_t i = 0; i < demo.doc->drawing.entities.count; ++i)
        if (demo.doc->drawing.entities.items[i].type == ENTITY_DIMENSION) {
            ++dims;
            EXPECT_TRUE(blocks.count("*KV_D_" + std::to_string(i) + "_0")) << i;
        }
    EXPECT_EQ(dims, 2u);
    std::set<std::string> records;
    for (auto &r : records_of(text, "BLOCK_RECORD"))
        records.insert(value_of(r, 2));
    EXPECT_TRUE(records.count("*Model_Space"));
    EXPECT_EQ(records.size(), blocks.size());
    EXPECT_EQ(text.find("BLOCK_RECORD") != std::string::npos, true);
    remove_dir(dir);
}

TEST(DxfWriteVersions, HeaderValuesAndEncodings)
{
    TestDrawing t;
    entity_list_append(&t.d.entities, text_entity("caf\xC3\xA9"));
    EntityRecord dim = entity_init(ENTITY_DIMENSION, 0);
    dim.p0 = Vec3{0, 0, 0};
    dim.p1 = Vec3{10, 0, 0};
    dim.p2 = Vec3{5, 5, 0};
    dim.text_height = 1;
    entity_set_style(&dim, t.d.dim_styles[0].name);
    entity_list_append(&t.d.entities, dim);
    std::string dir = dxftest::temp_dir("dxfver");
    struct VersionCase {
        int version;
        const char *acadver, *codepage, *cafe;
    } cases[] = {{1015, "AC1015", "ANSI_1252", "caf\\U+00E9"},
                 {1024, "AC1024", "UTF-8", "caf\xC3\xA9"},
                 {1027, "AC1027", "UTF-8", "caf\xC3\xA9"},
                 {1009, "AC1009", "ANSI_1252", "caf\xE9"}};
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.version);
        std::string path = dir + "/v" + std::to_string(c.version) + ".dxf";
        bool ok = false;
        std::string msg = save(&t.d, path, c.version, &ok);
        ASSERT_TRUE(ok) << msg;
        std::string text = read_all(path);
        auto g = groups_of(text);
        std::string acadver, codepage;
        for (size_t i = 0; i + 1 < g.size(); ++i) {
            if (g[i].first == 9 && g[i].second == "$ACADVER")
                acadver = g[i + 1].second;
            if (g[i].first == 9 && g[i].second == "$DWGCODEPAGE")
                codepage = g[i + 1].second;
        }
        EXPECT_EQ(acadver, c.acadver);
        EXPECT_EQ(codepage, c.codepage);
        bool found = false;
        for (auto &r : records_of(text, "TEXT"))
            found = found || value_of(r, 1) == c.cafe;
        EXPECT_TRUE(found);
        if (c.version == 1009) {
            for (const char *part : {"CLASSES", "OBJECTS", "BLOCK_RECORD"})
                EXPECT_EQ(text.find(part), std::string::npos) << part;
            std::string type;
            for (auto &p : g) {
                if (p.first == 0)
                    type = p.second;
                EXPECT_TRUE(p.first != 105 && p.first != 100 && p.first != 330) << p.first;
                EXPECT_TRUE(p.first != 5 || type == "DIMSTYLE") << type;
            }
            auto dims = records_of(text, "DIMENSION");
            ASSERT_EQ(dims.size(), 1u);
            for (auto &d : dims)
                EXPECT_NE(value_of(d, 50), "");
        }
        TestDrawing back;
        char rmsg[256] = "";
        ASSERT_TRUE(dxf_read_file(path.c_str(), &back.d, 0, rmsg, sizeof rmsg)) << rmsg;
        ASSERT_EQ(back.d.entities.count, 2u);
        EXPECT_STREQ(back.d.entities.items[0].text, "caf\xC3\xA9");
        std::string audit = ezdxf_audit(path);
        EXPECT_NE(audit.find("OK"), std::string::npos) << audit;
    }
    remove_dir(dir);
}

TEST(DxfWriteVersions, RefusalsKeepTheDestination)
{
    std::string dir = dxftest::temp_dir("dxfrefuse");
    std::string path = dir + "/keep.dxf";
    dxftest::write_file(path, "original contents\n");
    struct RefusalCase {
        const char *what;
        int version;
        const char *message;
    } cases[] = {
        {"check", 1009, "DXF R12 cannot encode this text. Choose R13+ for Unicode escapes or 2007+ for UTF-8. "
                        "Destination preserved."},
        {"ltscale", 1009, "DXF R12 cannot preserve per-entity linetype scale; choose R13 or newer. Destination "
                          "preserved."},
        {"empty style", 1032, "Text style name must not be empty; destination preserved."},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.what);
        TestDrawing t;
        if (!std::strcmp(c.what, "check")) {
            entity_list_append(&t.d.entities, text_entity("\xE2\x9C\x93"));
        } else if (!std::strcmp(c.what, "ltscale")) {
            EntityRecord line = entity_init(ENTITY_LINE, 0);
            line.linetype_scale = 0.5;
            entity_list_append(&t.d.entities, line);
        } else {
            t.d.text_styles[0].name[0] = 0;
        }
        bool ok = true;
        std::string msg = save(&t.d, path, c.version, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(read_all(path), "original contents\n");
        EXPECT_TRUE(staged_names(dir).empty());
    }
    // Arguments: nothing happens and no message is written.
    TestDrawing t;
    char msg[64] = "untouched";
    EXPECT_FALSE(dxf_save_file(nullptr, &t.d, 1032, msg, sizeof msg));
    EXPECT_FALSE(dxf_save_file("", &t.d, 1032, msg, sizeof msg));
    EXPECT_FALSE(dxf_save_file(path.c_str(), nullptr, 1032, msg, sizeof msg));
    EXPECT_FALSE(dxf_save_file(path.c_str(), &t.d, 1032, msg, 0));
    EXPECT_STREQ(msg, "untouched");
    // A destination whose name is longer than a file name may be.
    std::string long_path = dir + "/" + std::string(2100, 'x') + ".dxf";
    bool long_ok = true;
    EXPECT_EQ(save(&t.d, long_path, 1032, &long_ok), std::string("Cannot create DXF: ") + std::strerror(ENAMETOOLONG));
    EXPECT_FALSE(long_ok);
    file_op_begin("Saving DXF", kDxfSaveLimitMs);
    EXPECT_FALSE(dxf_write_file("", &t.d, 1032, msg, sizeof msg));
    file_op_end(true, nullptr, 0);
    EXPECT_STREQ(msg, "Specify a DXF filename.");
    remove_dir(dir);
}

TEST(DxfWriteSafety, StagedNamesTimeOutAndWriteErrors)
{
    std::string dir = dxftest::temp_dir("dxfsafe");
    std::string path = dir + "/plan.dxf";
    dxftest::write_file(path, "previous drawing\n");
    TestDrawing t;
    entity_list_append(&t.d.entities, entity_init(ENTITY_LINE, 0));

    // 100 staged names taken: the save cannot reserve one.
    uint32_t next = dxf_staged_name_counter() + 1;
    long now = (long)std::time(nullptr);
    for (long s = now; s <= now + 2; ++s)
        for (uint32_t k = 0; k < 100; ++k)
            dxftest::write_file(path + ".kv-" + std::to_string(s) + "-" + std::to_string(next + k) + ".tmp", "x");
    bool ok = true;
    std::string msg = save(&t.d, path, 1032, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(msg, std::string("Cannot create DXF: ") + std::strerror(EEXIST));
    EXPECT_EQ(read_all(path), "previous drawing\n");
    for (const std::string &n : staged_names(dir))
        std::remove((dir + "/" + n).c_str());

    // A time limit reached while writing: the guard's sentence, no staged file left.
    TestDrawing big;
    for (int i = 0; i < 200000; ++i) {
        EntityRecord line = entity_init(ENTITY_LINE, 0);
        line.p1 = Vec3{double(i), 1, 0};
        entity_list_append(&big.d.entities, line);
    }
    file_op_begin("Saving DXF", 5);
    msg = save(&big.d, path, 1032, &ok);
    EXPECT_FALSE(file_op_end(ok, nullptr, 0));
    EXPECT_FALSE(ok);
    EXPECT_NE(msg.find("Saving DXF stopped: time limit exceeded"), std::string::npos) << msg;
    EXPECT_TRUE(staged_names(dir).empty());
    EXPECT_EQ(read_all(path), "previous drawing\n");

    // A write error while the file is written (file-size limit): the destination stays.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    msg = save(&big.d, path, 1032, &ok);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_NE(msg.find("DXF save failed: "), std::string::npos) << msg;
    EXPECT_EQ(read_all(path), "previous drawing\n");
    EXPECT_TRUE(staged_names(dir).empty());

    // And the same drawing saves once nothing is in the way.
    msg = save(&big.d, path, 1032, &ok);
    EXPECT_TRUE(ok) << msg;
    EXPECT_TRUE(staged_names(dir).empty());
    remove_dir(dir);
}

TEST(DxfWriteValidator, Refusals)
{
    DemoDoc demo;
    std::string dir = dxftest::temp_dir("dxfval");
    std::string path = dir + "/good.dxf";
    bool ok = false;
    std::string msg = save(&demo.doc->drawing, path, 1032, &ok);
    ASSERT_TRUE(ok) << msg;
    std::string good = read_all(path);
    auto g = groups_of(good);
    auto join = [](const std::vector<std::pair<int, std::string>> &v) {
        std::string s;
        for (auto &p : v)
            s += std::to_string(p.first) + "\n" + p.second + "\n";
        return s;
    };
    size_t seed_at = 0, line_handle_at = 0, arc_handle_at = 0;
    uint64_t largest = 0;
    for (size_t i = 0; i + 1 < g.size(); ++i) {
        if (g[i].first == 9 && g[i].second == "$HANDSEED")
            seed_at = i + 1;
        else if ((g[i].first == 5 || g[i].first == 105) && i != seed_at)
            largest = std::max(largest, hex(g[i].second));
        if (g[i].first == 0 && g[i].second == "LINE" && !line_handle_at)
            line_handle_at = i + 1;
        if (g[i].first == 0 && g[i].second == "ARC" && !arc_handle_at)
            arc_handle_at = i + 1;
    }
    ASSERT_TRUE(seed_at && line_handle_at && arc_handle_at);
    char hexbuf[32];
    struct Mutation {
        const char *what;
        std::string expect;
    };
    std::vector<Mutation> mutations = {
        {"seed", "DXF HANDSEED does not exceed all object handles; destination preserved."},
        {"duplicate", ""},
        {"layer case", "Duplicate DXF LAYER symbol: "},
        {"owner text", "Invalid DXF handle in LINE group 330; destination preserved."},
        {"xdata twice", "Repeated DXF XDATA application ACAD in LINE; destination preserved."},
    };
    for (const Mutation &m : mutations) {
        SCOPED_TRACE(m.what);
        auto v = g;
        std::string expect = m.expect;
        if (!std::strcmp(m.what, "seed")) {
            std::snprintf(hexbuf, sizeof hexbuf, "%llX", (unsigned long long)largest);
            v[seed_at].second = hexbuf;
        } else if (!std::strcmp(m.what, "duplicate")) {
            v[arc_handle_at].second = v[line_handle_at].second;
            expect = "Duplicate DXF handle " + v[line_handle_at].second + "; destination preserved.";
        } else if (!std::strcmp(m.what, "layer case")) {
            for (size_t i = 0; i + 3 < v.size(); ++i)
                if (v[i].first == 0 && v[i].second == "LAYER") {
                    size_t k = i + 1;
                    while (v[k].first != 2)
                        ++k;
                    std::string lower = v[k].second;
                    for (char &ch : lower)
                        ch = (char)std::tolower((unsigned char)ch);
                    std::vector<std::pair<int, std::string>> copy(v.begin() + (long)i, v.begin() + (long)k + 1);
                    copy.back().second = lower;  // equal ignoring case
                    // A fresh handle for the copy.
                    for (auto &p : copy)
                        if (p.first == 5)
                            p.second = "FFFFF";
                    v.insert(v.begin() + (long)i, copy.begin(), copy.end());
                    break;
                }
            std::snprintf(hexbuf, sizeof hexbuf, "%llX", 0x200000ull);
            v[seed_at].second = hexbuf;
        } else if (!std::strcmp(m.what, "owner text")) {
            v[line_handle_at + 1].second = "XYZ";
        } else {
            v.insert(v.begin() + (long)line_handle_at + 1, {{1001, "ACAD"}, {1000, "a"}});
            size_t end = line_handle_at + 3;
            while (v[end].first != 0)
                ++end;
            v.insert(v.begin() + (long)end, {{1001, "ACAD"}, {1000, "b"}});
        }
        std::string bad = dir + "/bad.dxf";
        dxftest::write_file(bad, join(v));
        char vmsg[256] = "";
        EXPECT_FALSE(dxf_validate_staged(bad.c_str(), 1032, vmsg, sizeof vmsg));
        EXPECT_EQ(std::string(vmsg).substr(0, expect.size()), expect);
    }
    char vmsg[256] = "";
    EXPECT_FALSE(dxf_validate_staged((dir + "/missing.dxf").c_str(), 1032, vmsg, sizeof vmsg));
    EXPECT_STREQ(vmsg, "Cannot reopen staged DXF for validation.");
    remove_dir(dir);
}

TEST(DxfWriteRoundTrip, EzdxfDrawings)
{
    std::string dir = dxftest::temp_dir("dxfround");
    int status = 0;
    std::string out = dxftest::run_python(dir, R"PY(
import ezdxf
for ver in ['R12', 'R2000', 'R2004', 'R2010', 'R2018']:
    doc = ezdxf.new(ver)
    doc.layers.add('WALLS', color=3)
    doc.layers.add('DOORS', color=5, linetype='DASHED')
    b = doc.blocks.new('CHAIR')
    b.add_line((0, 0), (1, 0))
    b.add_circle((0.5, 0.5), 0.25)
    m = doc.modelspace()
    m.add_line((0, 0), (10, 0), dxfattribs={'layer': 'WALLS'})
    m.add_line((0, 0), (0, 10), dxfattribs={'layer': 'DOORS', 'linetype': 'DASHED'})
    m.add_circle((5, 5), 2, dxfattribs={'color': 1})
    m.add_arc((5, 5), 3, 10, 80)
    m.add_text('Hello', dxfattribs={'height': 2, 'insert': (1, 1)})
    m.add_blockref('CHAIR', (3, 3))
    m.add_point((7, 7))
    m.add_polyline2d([(0, 0), (4, 0), (4, 4)], close=True)
    if ver != 'R12':
        m.add_ellipse((0, 0), major_axis=(4, 0), ratio=0.5)
        m.add_lwpolyline([(0, 0), (1, 1), (2, 0)])
        m.add_mtext('Multi line', dxfattribs={'char_height': 1})
        m.add_spline([(0, 0), (1, 2), (3, 1), (4, 4)])
        h = m.add_hatch(color=2)
        h.paths.add_polyline_path([(0, 0), (2, 0), (2, 2), (0, 2)], is_closed=True)
    doc.saveas('src_%s.dxf' % ver)
print('done')
)PY",
                                          "", &status);
    ASSERT_EQ(status, 0) << out;
    for (const char *ver : {"R12", "R2000", "R2004", "R2010", "R2018"}) {
        SCOPED_TRACE(ver);
        std::string src = dir + "/src_" + ver + ".dxf";
        TestDrawing first;
        char rmsg[256] = "";
        ASSERT_TRUE(dxf_read_file(src.c_str(), &first.d, 0, rmsg, sizeof rmsg)) << rmsg;
        for (int v : {1032, first.d.source_version}) {
            std::string dst = dir + "/out_" + ver + "_" + std::to_string(v) + ".dxf";
            bool ok = false;
            std::string msg = save(&first.d, dst, v, &ok);
            ASSERT_TRUE(ok) << msg;
            TestDrawing second;
            ASSERT_TRUE(dxf_read_file(dst.c_str(), &second.d, 0, rmsg, sizeof rmsg)) << rmsg;
            EXPECT_EQ(type_counts(&second.d), type_counts(&first.d));
            ASSERT_EQ(second.d.layer_count, first.d.layer_count);
            for (uint64_t i = 0; i < first.d.layer_count; ++i) {
                EXPECT_STREQ(second.d.layers[i].name, first.d.layers[i].name);
                EXPECT_EQ(second.d.layers[i].colour, first.d.layers[i].colour);
            }
            ASSERT_EQ(second.d.block_count, first.d.block_count);
            for (uint64_t i = 0; i < first.d.block_count; ++i)
                EXPECT_STREQ(second.d.blocks[i].name, first.d.blocks[i].name);
            ASSERT_EQ(second.d.entities.count, first.d.entities.count);
            for (uint64_t i = 0; i < first.d.entities.count; ++i) {
                EXPECT_STREQ(second.d.entities.items[i].linetype, first.d.entities.items[i].linetype) << i;
                EXPECT_STREQ(second.d.entities.items[i].text, first.d.entities.items[i].text) << i;
            }
            uint64_t objects1 = 0, objects2 = 0;
            for (uint64_t i = 0; i < first.d.kept_count; ++i)
                objects1 += !std::strcmp(first.d.kept_records[i].section, "OBJECTS");
            for (uint64_t i = 0; i < second.d.kept_count; ++i)
                objects2 += !std::strcmp(second.d.kept_records[i].section, "OBJECTS");
            if (v == first.d.source_version && v != 1009) {
                EXPECT_EQ(objects2, objects1);
            }
            std::string audit = ezdxf_audit(dst);
            EXPECT_NE(audit.find("OK"), std::string::npos) << audit;
        }
    }
    remove_dir(dir);
}

TEST(DxfWriteVersions, LayoutShownWhileSaving)
{
    TestDrawing t;
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    line.p1 = Vec3{5, 5, 0};
    entity_list_append(&t.d.entities, line);
    char m[256];
    ASSERT_TRUE(layout_create(&t.d, "Sheet", m, sizeof m)) << m;
    ASSERT_TRUE(layout_activate(&t.d, 1));
    uint64_t shown = t.d.entities.count;
    std::string dir = dxftest::temp_dir("dxflayout");
    std::string path = dir + "/sheet.dxf";
    bool ok = false;
    std::string msg = save(&t.d, path, 1032, &ok);
    ASSERT_TRUE(ok) << msg;
    // The document still shows the layout; the file holds model space in ENTITIES.
    EXPECT_EQ(t.d.active_layout, 1);
    EXPECT_EQ(t.d.entities.count, shown);
    TestDrawing back;
    ASSERT_TRUE(dxf_read_file(path.c_str(), &back.d, 0, m, sizeof m)) << m;
    EntityList *model = drawing_active_space(&back.d);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->count, 1u);
    EXPECT_EQ(model->items[0].type, ENTITY_LINE);
    EXPECT_GE(back.d.layout_count, 1);
    EXPECT_GE(layout_find(&back.d, "Sheet"), 0);
    std::string audit = ezdxf_audit(path);
    EXPECT_NE(audit.find("OK"), std::string::npos) << audit;
    remove_dir(dir);
}
