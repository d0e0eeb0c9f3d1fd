// Entity, hatch and table writers: the groups written for single records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dxf_write_support.h"
#include "files/dxf_writer.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"

using namespace dxfwrite;

namespace {

// Text written by fn into a temporary stream.
template <class Fn> std::string capture(Fn fn)
{
    // The temporary file disappears when it is closed, so no test has to remove it. The stream
    // reaches read_back at the position where fn stopped writing; nothing here rewinds it.
    FILE *f = std::tmpfile();
    fn(f);
    std::string s = read_back(f);
    std::fclose(f);
    return s;
}

// Runs one entity through the same dispatcher for every type, so a test picks the writer only by
// how it fills the record. The tests here leave the index at 0.
std::string write_one(const Drawing *d, const EntityRecord *e, uint64_t index = 0)
{
    return capture([&](FILE *f) { dxf_write_entity_dispatch(f, d, e, index); });
}

size_t count_records(const std::string &text, const std::string &type)
{
    return records_of(text, type).size();
}

// Repeated codes are told apart by nth, counted from 0. atof turns an empty value into 0, so where
// a missing group must differ from a written zero, compare the string from value_of instead.
double num(const std::vector<std::pair<int, std::string>> &r, int code, int nth = 0)
{
    return std::atof(value_of(r, code, nth).c_str());
}

} // namespace

// Numbers print exactly as "%.15g" would: edge values of both layouts and of the exponent
// widths, numbers needing more than 15 digits, subnormals, and random bit patterns and decimals.
TEST(DxfWriteEntities, RealsPrintAsPercent15g)
{
    // %.15g uses the plain layout for exponents from -4 to 14 and the exponent layout outside
    // that, hence the pairs around 1e-4 and 1e15. Rounding can move a value across:
    // 9999999999999998 has 16 digits and prints as 1e+16, while 0.1 + 0.2 must print as 0.3.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 0.1 + 0.2, 1.0 / 3.0, -2.0 / 3.0, 1e15, 1e15 + 1,
                                  999999999999999.0, 9999999999999998.0, 123456789012345.6, 1e-4, 9.99999e-5,
                                  0.00012345, 1e-5, 1.5e-7, 1e100, -1.25e-100, 1e300, 1.7976931348623157e308,
                                  2.2250738585072014e-308, 4.9e-324, 1e-310, 12.345678, 24.691356, 0.5, 100.0,
                                  1234567.125, 3.14159265358979, 6.283185307179586, 99999999999999.99,
                                  0.000999999999999999, 1e14, 1e14 - 0.5, std::nan(""), HUGE_VAL, -HUGE_VAL};
    // The seed is fixed so that a failure repeats on every run. It must not be zero, because the
    // shifts and exclusive-ors below would then give zero for ever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = next();
        double v;
        // Copying the bits reaches every kind of double, including NaNs, infinities and
        // subnormals, which arithmetic on small numbers would hardly produce.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        // Decimals of a few digits at many scales, as drawings hold them.
        double scale = std::pow(10.0, (int)(next() % 24) - 12);
        // The subtraction is unsigned and wraps for small remainders; the cast to int64_t turns it
        // back into a signed number. A remainder of 3 becomes -9999997, so the factor runs from
        // -10000000 to 10000000, scaled by 1e-12 up to 1e11.
        values.push_back((double)(int64_t)(next() % 20000001 - 10000000) * scale);
        values.push_back((double)(next() % 1000) * 12.345678 + (double)(next() % 1000) * 1e-6);
    }
    int wrong = 0;
    for (double v : values) {
        char ours[kDxfRealSize], want[64];
        size_t n = dxf_format_real(ours, v);
        std::snprintf(want, sizeof want, "%.15g", v);
        // The returned length is part of the contract: it must equal the length of the text
        // without its terminator.
        if (std::strcmp(ours, want) != 0 || n != std::strlen(want)) {
            // More than 600000 values are tried, so only the first five mismatches are printed;
            // the count checked after the loop still covers them all.
            if (++wrong <= 5)
                ADD_FAILURE() << "value " << want << " printed as " << ours;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(DxfWriteEntities, ArcLinesFacesAndColours)
{
    TestDrawing t;
    // An arc with a negative sweep writes its end as 50 and its start as 51.
    EntityRecord arc = entity_init(ENTITY_ARC, 0);
    arc.radius = 2;
    arc.start_angle = M_PI / 2;
    // The arc runs from 90 degrees back to 45. DXF arcs go counter-clockwise from 50 to 51, so the
    // same curve is 45 to 90; the unswapped pair would describe the other 315 degrees.
    arc.sweep = -M_PI / 4;
    auto r = records_of(write_one(&t.d, &arc), "ARC");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(num(r[0], 50), 45, 1e-9);
    EXPECT_NEAR(num(r[0], 51), 90, 1e-9);

    // True colour, ByBlock, ByLayer; an out-of-range layer index falls back to the first layer.
    struct ColourCase {
        // The low 24 bits of a true colour are its RGB value and bit 24 marks it as one: 0x1FF0000
        // without that bit is 0xFF0000, or 16711680. An empty string in the table means that the
        // group must be absent.
        int32_t colour;
        const char *g62, *g420;
    } cases[] = {{0x1FF0000, "", "16711680"}, {-1, "0", ""}, {0, "", ""}, {5, "5", ""}};
    for (const ColourCase &c : cases) {
        EntityRecord line = entity_init(ENTITY_LINE, 42);
        line.colour = c.colour;
        auto lr = records_of(write_one(&t.d, &line), "LINE");
        ASSERT_EQ(lr.size(), 1u);
        EXPECT_EQ(value_of(lr[0], 62), c.g62) << c.colour;
        EXPECT_EQ(value_of(lr[0], 420), c.g420) << c.colour;
        EXPECT_EQ(value_of(lr[0], 8), "0");
        EXPECT_EQ(value_of(lr[0], 6), "BYLAYER");
    }

    // A 3DFACE of three vertices repeats the third; a SOLID writes vertices 0, 1, 3, 2.
    EntityRecord face = entity_init(ENTITY_3DFACE, 0);
    entity_set_vertex_count(&face, 3);
    for (int i = 0; i < 3; ++i)
        face.vertices[i] = Vertex4{double(i), double(i * i), 0, 0};
    auto fr = records_of(write_one(&t.d, &face), "3DFACE");
    ASSERT_EQ(fr.size(), 1u);
    // The third vertex is (2, 4), so its x appears in 12 and again in 13, and its y in 23.
    EXPECT_EQ(value_of(fr[0], 12), "2");
    EXPECT_EQ(value_of(fr[0], 13), "2");
    EXPECT_EQ(value_of(fr[0], 23), "4");
    entity_set_vertex_count(&face, 4);
    for (int i = 0; i < 4; ++i)
        face.vertices[i] = Vertex4{double(i), 0, 0, 0};
    // The record's type stays ENTITY_3DFACE; the name alone makes the writer produce a SOLID.
    entity_set_name(&face, "SOLID");
    auto sr = records_of(write_one(&t.d, &face), "SOLID");
    ASSERT_EQ(sr.size(), 1u);
    // Each vertex has its own index as x, so joining the four x values spells the order in which
    // they were written. SOLID swaps its last two corners compared with a walk around the outline.
    EXPECT_EQ(value_of(sr[0], 10) + value_of(sr[0], 11) + value_of(sr[0], 12) + value_of(sr[0], 13), "0132");
    entity_destroy(&face);
}

TEST(DxfWriteEntities, MultiLineTextAndKeptJustification)
{
    TestDrawing t;
    EntityRecord text = entity_init(ENTITY_TEXT, 0);
    text.text_height = 2;
    text.p0 = Vec3{1, 10, 0};
    text.p1 = Vec3{1, 0, 0};
    text.p2 = Vec3{0, 1, 0};
    entity_set_text(&text, "first\nsecond");
    text.preserved = preserved_new("TEXT");
    text.dxf_handle = 0x2A;
    DxfGroupList &g = text.preserved->groups;
    dxf_groups_push(&g, 0, "TEXT");
    // The alignment point in 11, 21 and 31 has a meaning only beside a non-zero 72 or 73, so these
    // groups have to survive together.
    dxf_groups_push(&g, 72, "1");
    dxf_groups_push(&g, 11, "3");
    dxf_groups_push(&g, 21, "10");
    dxf_groups_push(&g, 31, "0");
    dxf_groups_push(&g, 41, "0.8");
    dxf_groups_push(&g, 51, "15");
    dxf_groups_push(&g, 73, "2");
    dxf_groups_push(&g, 1001, "ACME");
    dxf_groups_push(&g, 1000, "kept");
    std::string out = write_one(&t.d, &text);
    auto r = records_of(out, "TEXT");
    // Each line of the text becomes a TEXT record of its own.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(value_of(r[0], 1), "first");
    EXPECT_EQ(value_of(r[1], 1), "second");
    // The line step is 1.667 times the text height: with height 2, the second line sits 3.334
    // below the first.
    EXPECT_NEAR(num(r[0], 20) - num(r[1], 20), 3.334, 1e-9);
    // A handle must be unique in a file, so only the first of the two records carries the entity's
    // handle, in upper-case hexadecimal. The extended data likewise goes out once, with the first
    // record.
    EXPECT_EQ(value_of(r[0], 5), "2A");
    EXPECT_EQ(value_of(r[1], 5), "");
    EXPECT_EQ(value_of(r[0], 1001), "ACME");
    EXPECT_EQ(value_of(r[1], 1001), "");
    // Justification, alignment point, width factor and oblique angle are written back.
    EXPECT_EQ(value_of(r[0], 72), "1");
    EXPECT_EQ(value_of(r[0], 73), "2");
    EXPECT_EQ(value_of(r[0], 11), "3");
    EXPECT_EQ(value_of(r[0], 41), "0.8");
    EXPECT_EQ(value_of(r[0], 51), "15");
    entity_destroy(&text);
}

TEST(DxfWriteEntities, MeshPolyfaceLimit)
{
    TestDrawing t;
    struct MeshCase {
        // Three vertices make a triangle, so the count moves in steps of three. 32760 still fits
        // one polyface of 10920 faces; the next count, 32763, is written as 32763 / 3 = 10921
        // separate 3DFACE records.
        uint64_t vertices;
        size_t polylines, faces;
    } cases[] = {{32760, 1, 0}, {32763, 0, 10921}};
    for (const MeshCase &c : cases) {
        EntityRecord mesh = entity_init(ENTITY_MESH, 0);
        entity_set_vertex_count(&mesh, c.vertices);
        // The three points of a triangle lie on one row, for example (0, 0), (1, 0) and (2, 0).
        // The faces have no area, yet the expected counts include every one of them.
        for (uint64_t i = 0; i < c.vertices; ++i)
            mesh.vertices[i] = Vertex4{double(i % 3), double(i / 3), 0, 0};
        // A negative w hides the edge that starts at this vertex. In a polyface this shows as a
        // negative vertex index, in a 3DFACE as a bit in group 70.
        mesh.vertices[1].w = -1;
        std::string out = write_one(&t.d, &mesh);
        EXPECT_EQ(count_records(out, "POLYLINE"), c.polylines) << c.vertices;
        EXPECT_EQ(count_records(out, "3DFACE"), c.faces) << c.vertices;
        if (c.polylines) {
            auto p = records_of(out, "POLYLINE");
            // The value 64 marks a polyface mesh; 71 and 72 then give its numbers of vertices and
            // faces.
            EXPECT_EQ(value_of(p[0], 70), "64");
            EXPECT_EQ(value_of(p[0], 71), "32760");
            EXPECT_EQ(value_of(p[0], 72), "10920");
            EXPECT_EQ(count_records(out, "VERTEX"), 32760u + 10920u);
            auto v = records_of(out, "VERTEX");
            // Face records are VERTEX records too and follow the 32760 positions, so this index is
            // the first face. Its indices count from 1, and the hidden edge at the second vertex
            // makes that index -2.
            EXPECT_EQ(value_of(v[32760], 71), "1");
            EXPECT_EQ(value_of(v[32760], 72), "-2");
        } else {
            auto f = records_of(out, "3DFACE");
            // Bit value 2 hides the second edge, the one that starts at vertex 1.
            EXPECT_EQ(value_of(f[0], 70), "2");
        }
        entity_destroy(&mesh);
    }
}

TEST(DxfWriteEntities, PolylinePlaneAndWidths)
{
    TestDrawing t;
    EntityRecord pl = entity_init(ENTITY_POLYLINE, 0);
    entity_set_vertex_count(&pl, 3);
    pl.vertices[0] = Vertex4{0, 0, 0, 0};
    // The fourth number of a polyline vertex is its bulge, expected below in group 42.
    pl.vertices[1] = Vertex4{4, 0, 0, 0.5};
    pl.vertices[2] = Vertex4{4, 4, 0, 0};
    auto r = records_of(write_one(&t.d, &pl), "POLYLINE");
    ASSERT_EQ(r.size(), 1u);
    // With the normal left as entity_init set it, no extrusion is written.
    EXPECT_EQ(value_of(r[0], 210), "");
    EXPECT_EQ(value_of(r[0], 70), "0");
    // Normal (0, 0, -1): OCS coordinates (x negated) and 210.
    pl.normal = Vec3{0, 0, -1};
    std::string out = write_one(&t.d, &pl);
    r = records_of(out, "POLYLINE");
    EXPECT_EQ(value_of(r[0], 230), "-1");
    auto v = records_of(out, "VERTEX");
    ASSERT_EQ(v.size(), 3u);
    // For the normal (0, 0, -1) the DXF axis rule gives an x axis of (-1, 0, 0) and leaves y
    // alone, so the point (4, 0) is written as (-4, 0). The bulge keeps its sign.
    EXPECT_EQ(value_of(v[1], 10), "-4");
    EXPECT_EQ(value_of(v[1], 42), "0.5");
    EXPECT_EQ(count_records(out, "SEQEND"), 1u);
    entity_destroy(&pl);
}

TEST(DxfWriteEntities, HatchEdges)
{
    TestDrawing t;
    EntityRecord h = entity_init(ENTITY_HATCH, 0);
    // Zeroed memory matters here: the fields not set below and the entity lists of the loops start
    // out empty.
    h.hatch = (HatchData *)mem_calloc_checked(1, sizeof(HatchData));
    HatchData *hd = h.hatch;
    std::strcpy(hd->name, "SOLID");
    hd->solid = 1;
    hd->origin = Vec3{0, 0, 5};
    hd->x_axis = Vec3{1, 0, 0};
    hd->y_axis = Vec3{0, 1, 0};
    hd->loop_count = 2;
    hd->loops = (HatchLoop *)mem_calloc_checked(2, sizeof(HatchLoop));
    EntityRecord circle = entity_init(ENTITY_CIRCLE, 0);
    circle.p0 = Vec3{1, 1, 0};
    circle.radius = 3;
    entity_list_append(&hd->loops[0].entities, circle);
    hd->loops[0].flag = 1;
    EntityRecord square = entity_init(ENTITY_POLYLINE, 0);
    // The closing edge counts as well, so four vertices give four line edges; an open outline
    // would have three.
    square.closed = 1;
    entity_set_vertex_count(&square, 4);
    square.vertices[1] = Vertex4{1, 0, 0, 0};
    square.vertices[2] = Vertex4{1, 1, 0, 0};
    square.vertices[3] = Vertex4{0, 1, 0, 0};
    entity_list_append(&hd->loops[1].entities, square);
    EntityRecord clockwise = entity_init(ENTITY_ARC, 0);
    clockwise.radius = 1;
    clockwise.start_angle = M_PI / 2;
    clockwise.sweep = -M_PI / 2;
    std::string out = write_one(&t.d, &h);
    auto r = records_of(out, "HATCH");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(value_of(r[0], 30), "5");
    EXPECT_EQ(value_of(r[0], 230), "1");
    // Group 93 gives the number of edges in a loop and 72 the type of each edge. The loops follow
    // each other in one record, so 72 number 0 belongs to the circle (2, an arc) and numbers 1 to
    // 4 to the square (1, a line).
    EXPECT_EQ(value_of(r[0], 93, 0), "1");
    EXPECT_EQ(value_of(r[0], 72, 0), "2");
    // A full circle is one arc edge whose end lies 360 degrees past its start, not at the same
    // angle.
    EXPECT_NEAR(num(r[0], 51), num(r[0], 50) + 360, 1e-9);
    EXPECT_EQ(value_of(r[0], 93, 1), "4");
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(value_of(r[0], 72, i), "1");
    // A solid hatch ends with 76 then 98.
    auto &rec = r[0];
    ASSERT_GE(rec.size(), 2u);
    EXPECT_EQ(rec[rec.size() - 2].first, 76);
    EXPECT_EQ(rec.back().first, 98);
    // A clockwise arc boundary: 73 0 and its angles negated.
    std::string edge = capture([&](FILE *f) {
        Vec3 ax{1, 0, 0}, ay{0, 1, 0};
        dxf_write_hatch_boundary(f, hd, &clockwise, ax, ay);
    });
    auto eg = groups_of(edge);
    std::map<int, std::string> m;
    // A repeated code keeps only its last value, which is enough for the single edge written here.
    for (auto &p : eg)
        m[p.first] = p.second;
    EXPECT_EQ(m[73], "0");
    // The arc goes from 90 degrees down to 0. Negated, the start becomes -90, written as 270, and
    // the end stays 0.
    EXPECT_NEAR(std::atof(m[50].c_str()), 270, 1e-9);
    EXPECT_NEAR(std::atof(m[51].c_str()), 0, 1e-9);
    // Only the hatch is destroyed: the circle and the square were handed to its loops, and the
    // writer calls above still needed them.
    entity_destroy(&h);
}

TEST(DxfWriteTables, LayersStylesAndAppids)
{
    TestDrawing t;
    int32_t walls = layer_ensure(&t.d, "WALLS", 3);
    t.d.layers[walls].on = 0;
    t.d.layers[walls].locked = 1;
    t.d.layers[walls].no_plot = 1;
    // A kept LAYER entry with true colour, lineweight and foreign XDATA.
    KeptRecord k;
    // The group list must be empty before the first push, and an unset field must not hold stray
    // bytes.
    std::memset(&k, 0, sizeof k);
    std::strcpy(k.section, "TABLES");
    std::strcpy(k.table, "LAYER");
    const char *groups[][2] = {{"0", "LAYER"}, {"5", "40"},   {"2", "WALLS"}, {"62", "3"},
                               {"420", "1193046"}, {"370", "50"}, {"1001", "ACME"}, {"1000", "note"}};
    for (auto &g : groups)
        dxf_groups_push(&k.groups, std::atoi(g[0]), g[1]);
    drawing_append_kept(&t.d, k);
    std::string out = capture([&](FILE *f) { dxf_write_layer_table(f, &t.d); });
    auto layers = records_of(out, "LAYER");
    ASSERT_EQ(layers.size(), 2u);
    // Switching a layer off makes its colour negative, locking it sets bit 4 of group 70, and a
    // layer that does not plot gets 290 with 0.
    EXPECT_EQ(value_of(layers[1], 62), "-3");
    EXPECT_EQ(value_of(layers[1], 70), "4");
    EXPECT_EQ(value_of(layers[1], 290), "0");
    EXPECT_EQ(value_of(layers[1], 420), "1193046");
    EXPECT_EQ(value_of(layers[1], 370), "50");
    EXPECT_EQ(value_of(layers[1], 1001), "ACME");
    EXPECT_EQ(value_of(layers[0], 1001), "ZELPA_RENDER");
    // The layer's colour changed: the kept true colour no longer applies.
    t.d.layers[walls].colour = 4;
    out = capture([&](FILE *f) { dxf_write_layer_table(f, &t.d); });
    EXPECT_EQ(value_of(records_of(out, "LAYER")[1], 420), "");

    // One KV_DIM_ text style per dimension style, unique against user styles and each other.
    ASSERT_GE(t.d.dim_style_count, 1);
    std::string dim = t.d.dim_styles[0].name;
    // A user style takes the very name that the first dimension style would get, which forces the
    // generated one to add _1.
    std::snprintf(t.d.text_styles[t.d.text_style_count].name, kNameSize, "KV_DIM_%s", dim.c_str());
    std::strcpy(t.d.text_styles[t.d.text_style_count].font_file, "Standard.cxf");
    t.d.text_styles[t.d.text_style_count].width_factor = 1;
    ++t.d.text_style_count;
    out = capture([&](FILE *f) { dxf_write_style_table(f, &t.d); });
    std::vector<std::string> names;
    for (auto &s : records_of(out, "STYLE"))
        names.push_back(value_of(s, 2));
    ASSERT_EQ(names.size(), size_t(t.d.text_style_count + t.d.dim_style_count));
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_NE(str_compare_nocase(names[i].c_str(), names[j].c_str()), 0) << names[i];
    char generated[kDxfDimStyleNameSize];
    dxf_dim_text_style_name(&t.d, dim.c_str(), generated);
    EXPECT_EQ(std::string(generated), "KV_DIM_" + dim + "_1");
    // R12 keeps generated names within 31 bytes.
    std::memset(t.d.dim_styles[0].name, 'N', 60);
    t.d.dim_styles[0].name[60] = 0;
    // This switch is global, so it is put back straight after the call and before any check;
    // otherwise later tests would get short names as well.
    dxf_write_r12_names = true;
    dxf_dim_text_style_name(&t.d, t.d.dim_styles[0].name, generated);
    dxf_write_r12_names = false;
    EXPECT_LE(std::strlen(generated), 31u);

    out = capture([&](FILE *f) { dxf_write_appid_table(f, &t.d); });
    std::vector<std::string> apps;
    for (auto &a : records_of(out, "APPID"))
        apps.push_back(value_of(a, 2));
    // ACME is in the list only because the kept LAYER entry carries its extended data. The
    // comparison also fixes the order and rules out duplicates.
    std::vector<std::string> want = {"ACAD", "ZELPA_RENDER", "ZELPA_DXF_STYLE", "MIRELKAN_PEDIT", "ACME"};
    EXPECT_EQ(apps, want);
}
