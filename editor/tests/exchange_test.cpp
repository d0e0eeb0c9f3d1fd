// STL and SVG exchange: exports checked by admesh, python3-stl, xmllint and rsvg-convert, the
// refusals that write nothing, and imports of STL meshes and the SVG subset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "model/drawing.h"
#include "model/file_op_guard.h"
#include "model/memory.h"
#include "output/exchange.h"

namespace {

using app_test::TempDir;

// Drives the STL and SVG exporter and importer through real files in a temporary folder and
// compares the returned message, the ok flag and the resulting file or entity list. Export tests
// build a drawing in memory, write it, then read the text back or hand it to an outside program.
// Import tests write a small input file, load it into a drawing and look at its entities. Most
// inputs sit in tables of cases whose name or file is printed with a failure. A Fixture owns its
// drawing from drawing_init to drawing_free, so the pointers kept in case tables hold only while
// their fixtures are in scope.
struct Fixture {
    Drawing d;
    Fixture() { drawing_init(&d); }
    ~Fixture() { drawing_free(&d); }
    // Appends a LINE and hands back the pointer that entity_list_append gives. Colours use two
    // forms here: a small index such as 7, or 0x1000000 plus an RGB value for a true colour.
    EntityRecord *line(Vec3 a, Vec3 b, int32_t colour = 0)
    {
        EntityRecord e = entity_init(ENTITY_LINE, 0);
        e.p0 = a;
        e.p1 = b;
        e.colour = colour;
        return entity_list_append(&d.entities, e);
    }
    // Stores a triangle as a four-cornered 3DFACE whose last corner repeats the third. The vertex
    // count has to be set before the corners are written, because it is what gives the record its
    // four vertex slots.
    void face(Vec3 a, Vec3 b, Vec3 c)
    {
        EntityRecord e = entity_init(ENTITY_3DFACE, 0);
        entity_set_vertex_count(&e, 4);
        e.vertices[0] = Vertex4{a.x, a.y, a.z, 0};
        e.vertices[1] = Vertex4{b.x, b.y, b.z, 0};
        e.vertices[2] = Vertex4{c.x, c.y, c.z, 0};
        e.vertices[3] = e.vertices[2];
        entity_list_append(&d.entities, e);
    }
};

// Runs one export and returns its message, with the result in *ok. Since *ok is set inside the
// call, a caller must finish the call before reading ok; where both share one expression, the
// tests use the comma operator for that order.
std::string export_to(const Drawing *d, const std::string &path, bool *ok)
{
    char msg[512] = "";
    *ok = export_stl_svg(path.c_str(), d, 0, msg, sizeof msg);
    return msg;
}

// Imports a file into a drawing that already holds one line; the message and the result.
std::string import_from(const std::string &path, Drawing *d, bool *ok)
{
    char msg[512] = "";
    *ok = import_stl_svg(path.c_str(), d, msg, sizeof msg);
    return msg;
}

// Runs a script with the folder as working directory, so scripts can name files without a path.
// The output is returned even after a failure, and callers compare it whole, including the newline
// that print adds. The status check is an EXPECT because the ASSERT macros return without a value
// and can't be used in a function that returns a string.
std::string python(const TempDir &dir, const std::string &script)
{
    app_test::write_file(dir / "t.py", script);
    app_test::RunResult r = app_test::run("cd '" + dir.path + "' && /usr/bin/python3 -W ignore t.py");
    EXPECT_EQ(r.status, 0) << "python3: " << r.out;
    return r.out;
}

// These four texts are compared in full, so a change of wording in the importer has to be repeated
// here. The two refusals are general: kStlBad covers an empty, an unfinished and a wrongly spelt
// file alike, and kSvgBad covers bad units, bad path data and a document that yields no geometry.
const char kStlOk[] = "STL imported as triangular faces. STL has no unit metadata: 1 file unit = 1 drawing unit.";
const char kStlBad[] = "Invalid, empty or truncated STL mesh.";
const char kSvgBad[] = "Invalid or unsupported SVG geometry/units; convert text to paths and flatten effects.";
const char kSvgOk[] = "SVG imported as outlines in mm; curves approximated by polylines; fills are outlines.";

// Builds a binary STL in memory: 80 header bytes, a four-byte count, then 50 bytes per triangle.
// Each record keeps a zero normal in its first 12 bytes, takes nine floats (36 bytes) from v, and
// ends with two zero bytes. One triangle gives 84 + 50 = 134 bytes. The count field and the number
// of records are separate arguments, so they can be made to disagree. With no records v is never
// read and may be null. The head is copied without its terminator and must fit the 80 header
// bytes.
std::string binary_stl(const char head[6], uint32_t count, const float *v, size_t records)
{
    std::string s(84, '\0');
    std::memcpy(&s[0], head, std::strlen(head));
    std::memcpy(&s[80], &count, 4);
    for (size_t i = 0; i < records; ++i) {
        std::string r(50, '\0');
        std::memcpy(&r[12], v + 9 * i, 36);
        s += r;
    }
    return s;
}

}  // namespace

// The facets are counted in the written text first, and that count then becomes the expected value
// for both outside readers. The upper-case extension also shows that the file type is matched
// without regard to case.
TEST(StlExport, FacesPassAdmeshAndPythonStl)
{
    TempDir dir;
    Fixture f;
    f.face(Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 10, 0});
    f.face(Vec3{0, 0, 0}, Vec3{0, 10, 0}, Vec3{0, 0, 10});
    f.face(Vec3{0, 0, 0}, Vec3{5, 5, 0}, Vec3{10, 10, 0});  // collinear: no facet
    EntityRecord m = entity_init(ENTITY_MESH, 0);           // one more triangle through a MESH
    // The count comes first here too, since the three vertices are written straight into the slots
    // it provides.
    entity_set_vertex_count(&m, 3);
    m.vertices[0] = Vertex4{0, 0, 5, 0};
    m.vertices[1] = Vertex4{5, 0, 5, 0};
    m.vertices[2] = Vertex4{0, 5, 5, 0};
    entity_list_append(&f.d.entities, m);
    bool ok;
    std::string msg = export_to(&f.d, dir / "out.STL", &ok);
    ASSERT_TRUE(ok) << msg;
    EXPECT_EQ(msg, "STL exported as ASCII triangles; units follow the drawing. Watertightness is not guaranteed.");
    std::string text = app_test::read_file(dir / "out.STL");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The next check takes the last 18 characters, the length of the closing line with
    // its newline.
    EXPECT_EQ(text.rfind("solid mirelkan\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 18), "endsolid mirelkan\n");
    size_t facets = 0;
    // The phrase occurs once in each facet, as "endfacet" is not followed by "normal", so the
    // number of matches is the number of facets.
    for (size_t p = text.find("facet normal"); p != std::string::npos; p = text.find("facet normal", p + 1)) ++facets;
    // The two proper faces set the lower bound. The exact number is left to the comparisons below,
    // where admesh and python3-stl must each report what the text holds.
    EXPECT_GE(facets, 2u);
    app_test::RunResult a = app_test::run("admesh '" + (dir / "out.STL") + "'");
    ASSERT_EQ(a.status, 0) << "admesh: " << a.out;
    const size_t at = a.out.find("Number of facets");
    ASSERT_NE(at, std::string::npos) << a.out;
    // The figure is taken from behind the first colon after the label. std::stoul skips the
    // padding and stops at the first character that is not a digit, so further columns on the line
    // do no harm.
    EXPECT_EQ(std::stoul(a.out.substr(a.out.find(':', at) + 1)), facets) << a.out;
    std::string out = python(dir, "from stl import mesh\nm = mesh.Mesh.from_file('out.STL')\nprint(len(m.vectors))\n");
    EXPECT_EQ(out, std::to_string(facets) + "\n");
}

TEST(StlExport, HugeFiniteCornersKeepAFiniteNormal)
{
    TempDir dir;
    Fixture f;
    // Each corner is finite, but an edge is not: 1e308 - (-1e308) = 2e308, above the double limit
    // of about 1.8e308. A normal taken from plain differences would start from infinities and
    // could end as nan, while the triangle lies flat in the XY plane and must give 0 0 1.
    f.face(Vec3{-1e308, -1e308, 0}, Vec3{1e308, -1e308, 0}, Vec3{-1e308, 1e308, 0});
    bool ok;
    std::string msg = export_to(&f.d, dir / "big.stl", &ok);
    ASSERT_TRUE(ok) << msg;
    std::string text = app_test::read_file(dir / "big.stl");
    EXPECT_NE(text.find("facet normal 0 0 1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// Each case must return its exact message, report failure and leave neither the destination nor
// its ".export.tmp" companion. The name cases use a drawing with a valid line, so that the file
// name alone can be the reason for the refusal.
TEST(ExchangeExport, RefusalsWriteNothing)
{
    TempDir dir;
    Fixture lines;
    lines.line(Vec3{0, 0, 0}, Vec3{1, 1, 0});
    Fixture image;
    // The line could be exported by itself. It shows that a single image makes the whole SVG
    // export fail instead of being dropped silently.
    image.line(Vec3{0, 0, 0}, Vec3{1, 1, 0});
    EntityRecord im = entity_init(ENTITY_IMAGE, 0);
    im.p1 = Vec3{1, 0, 0};
    im.p2 = Vec3{0, 1, 0};
    entity_list_append(&image.d.entities, im);
    Fixture far;  // finite points whose box overflows
    // The width of the box is 1.7e308 + 1.7e308 = 3.4e308, which overflows to infinity although
    // both ends are valid.
    far.line(Vec3{-1.7e308, 0, 0}, Vec3{1.7e308, 0, 0});
    struct Case {
        const char *name;
        const Drawing *d;
        const char *file, *message;
    } cases[] = {
        {"lines to STL", &lines.d, "a.stl", "No valid triangular faces to export. STL requires faces/meshes, not 2D lines."},
        {"image to SVG", &image.d, "b.svg",
         "SVG raster images and wipeout masks are not supported. Use DXF/DWG or PDF, or hide the image layer."},
        {"DXF name", &lines.d, "c.dxf", "EXPORT requires a .stl or .svg filename."},
        {"no dot", &lines.d, "plain", "EXPORT requires a .stl or .svg filename."},
        {"box beyond the double range", &far.d, "d.svg", "No visible supported geometry to export as SVG."},
    };
    for (const Case &c : cases) {
        bool ok;
        EXPECT_EQ(export_to(c.d, dir / c.file, &ok), c.message) << c.name;
        EXPECT_FALSE(ok) << c.name;
        EXPECT_FALSE(app_test::exists(dir / c.file)) << c.name;
        EXPECT_FALSE(app_test::exists(dir / (std::string(c.file) + ".export.tmp"))) << c.name;
    }
    // An old temporary file blocks the export and is kept as it was.
    app_test::write_file(dir / "out.svg.export.tmp", "old");
    bool ok;
    EXPECT_EQ(export_to(&lines.d, dir / "out.svg", &ok),
              "Cannot create export file (check folder or existing .export.tmp file).");
    EXPECT_EQ(app_test::read_file(dir / "out.svg.export.tmp"), "old");
    EXPECT_FALSE(app_test::exists(dir / "out.svg"));
}

// Cancelled while the second pass writes: no temporary is left and the destination is as it was.
TEST(StlExport, CancelInTheWritingPassPreservesTheDestination)
{
    TempDir dir;
    Fixture f;
    // The drawing is large because cancelling depends on the progress callback being called while
    // the temporary file exists. A handful of faces might be written without such a call, and the
    // export would then succeed.
    for (int i = 0; i < 200000; ++i) f.face(Vec3{(double)i, 0, 0}, Vec3{(double)i + 1, 0, 0}, Vec3{(double)i, 1, 0});
    app_test::write_file(dir / "out.stl", "old");
    // The callback is a plain function pointer, so the lambda can't capture anything. A static
    // local can be used without a capture, which is how the path reaches it.
    static std::string temp;
    temp = dir / "out.stl.export.tmp";
    // Returning 1 lets the operation go on and 0 cancels it. The answer stays 1 until the
    // temporary file appears, so the cancellation falls in the writing pass and not in the one
    // before it.
    file_op_set_progress_callback([](void *, const char *, int64_t) { return app_test::exists(temp) ? 0 : 1; }, nullptr);
    bool ok;
    std::string msg = export_to(&f.d, dir / "out.stl", &ok);
    // The callback is shared by the whole process, so it is removed before the checks. Left in
    // place, it would go on answering for later file operations.
    file_op_set_progress_callback(nullptr, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_EQ(msg, "Exporting drawing cancelled. The current drawing and existing destination were preserved.");
    EXPECT_FALSE(app_test::exists(temp));
    EXPECT_EQ(app_test::read_file(dir / "out.stl"), "old");
}

// The box of the two lines is 100 by 50, written as millimetres one to one. SVG counts y
// downwards, so a drawing y becomes 50 - y and the line at y 0 appears at y 50. Colour 7 is
// written as black, and a true colour keeps its RGB value in lower-case hex.
TEST(SvgExport, ColoursSizesAndOutsideReaders)
{
    TempDir dir;
    Fixture f;
    f.line(Vec3{0, 0, 0}, Vec3{100, 0, 0}, 7);
    f.line(Vec3{0, 0, 0}, Vec3{0, 50, 0}, 0x1000000 + 0xFF8000);
    bool ok;
    std::string msg = export_to(&f.d, dir / "out.Svg", &ok);
    ASSERT_TRUE(ok) << msg;
    std::string text = app_test::read_file(dir / "out.Svg");
    EXPECT_NE(text.find("width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\""), std::string::npos) << text;
    EXPECT_NE(text.find("<path d=\"M 0 50 L 100 50\" stroke=\"#000000\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("stroke=\"#ff8000\""), std::string::npos) << text;
    EXPECT_EQ(app_test::run("xmllint --noout '" + (dir / "out.Svg") + "'").status, 0);

    Fixture dot;
    dot.line(Vec3{5, 5, 0}, Vec3{5, 5, 0});
    // The comma runs the export before ok is read, and the extra parentheses keep the macro from
    // taking it as two arguments. The line has no length, so its box is 0 by 0, and the page size
    // is raised to 0.001 mm instead of becoming zero.
    ASSERT_TRUE((export_to(&dot.d, dir / "dot.svg", &ok), ok));
    EXPECT_NE(app_test::read_file(dir / "dot.svg").find("width=\"0.001mm\" height=\"0.001mm\""), std::string::npos);
}

// Runs the program itself as a child process, so the command line options and the printed message
// are covered along with the exporter. The SVG must exist before the other tools can read it,
// hence the ASSERT on the first status.
TEST(SvgExport, DemoDrawingRendersNonBlank)
{
    TempDir dir;
    app_test::RunResult r =
        app_test::run(app_test::program(dir) + " --headless --demo --export '" + (dir / "demo.svg") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("SVG exported as 2D outlines in mm using the current view; text and curves are vector strokes."),
              std::string::npos);
    EXPECT_EQ(app_test::run("xmllint --noout '" + (dir / "demo.svg") + "'").status, 0) << "xmllint";
    ASSERT_EQ(app_test::run("rsvg-convert -b white -w 400 '" + (dir / "demo.svg") + "' -o '" + (dir / "demo.png") + "'").status, 0)
        << "rsvg-convert";
    // Some pixel of the rendering is dark.
    std::string out = python(dir, "import zlib, struct\n"
                                  "d = open('demo.png','rb').read()\n"
                                  "i = 8; idat = b''\n"
                                  "while i < len(d):\n"
                                  "    n, t = struct.unpack('>I4s', d[i:i+8]); c = d[i+8:i+8+n]\n"
                                  "    if t == b'IHDR': w, h, bd, ct = struct.unpack('>IIBB', c[:10])\n"
                                  "    if t == b'IDAT': idat += c\n"
                                  "    i += 12 + n\n"
                                  "raw = zlib.decompress(idat)\n"
                                  "print('dark' if min(raw) < 100 else 'blank')\n");
    EXPECT_EQ(out, "dark\n");
}

TEST(StlImport, BinaryAndAsciiForms)
{
    TempDir dir;
    const float tri[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    python(dir, "import numpy, stl\nfrom stl import mesh\n"
                "m = mesh.Mesh(numpy.zeros(2, dtype=mesh.Mesh.dtype))\n"
                "m.vectors[0] = [[0,0,0],[1,0,0],[0,1,0]]\nm.vectors[1] = [[0,0,0],[0,1,0],[0,0,1]]\n"
                "m.save('py.stl', mode=stl.Mode.BINARY)\n");
    app_test::write_file(dir / "empty.stl", binary_stl("", 0, nullptr, 0));
    // A binary file whose header begins with "solid", the word that also opens the ASCII form. It
    // must still be read as binary, so the first word alone can't decide the format.
    app_test::write_file(dir / "solid.stl", binary_stl("solid", 1, tri, 1));
    const std::string facet = "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n";
    app_test::write_file(dir / "ascii.stl", "solid x\n" + facet + "endsolid x\n");
    app_test::write_file(dir / "noend.stl", "solid x\n" + facet);
    // Differs from ascii.stl only in the case of its first word, which is enough for a refusal. In
    // the same way noend.stl lacks only the closing line.
    app_test::write_file(dir / "upper.stl", "SOLID x\n" + facet + "endsolid x\n");
    app_test::write_file(dir / "hollow.stl", "solid x\nendsolid x\n");
    struct Case {
        const char *file;
        bool ok;
        uint64_t faces;
    } cases[] = {
        {"py.stl", true, 2}, {"solid.stl", true, 1}, {"ascii.stl", true, 1}, {"empty.stl", false, 0},
        {"noend.stl", false, 0}, {"upper.stl", false, 0}, {"hollow.stl", false, 0},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.line(Vec3{0, 0, 0}, Vec3{1, 1, 0});
        bool ok;
        std::string msg = import_from(dir / c.file, &f.d, &ok);
        EXPECT_EQ(ok, c.ok) << c.file;
        EXPECT_EQ(msg, c.ok ? kStlOk : kStlBad) << c.file;
        if (c.ok) {
            // The count equals the faces of the file without the line added beforehand, so a
            // successful import replaces the contents and does not append. In all three accepted
            // files the second corner of the first triangle is (1, 0, 0), which is what the x
            // check relies on.
            ASSERT_EQ(f.d.entities.count, c.faces) << c.file;
            EXPECT_EQ(f.d.entities.items[0].type, ENTITY_3DFACE);
            EXPECT_EQ(f.d.entities.items[0].vertices[1].x, 1);
        } else {
            ASSERT_EQ(f.d.entities.count, 1u) << c.file;  // the drawing is untouched
            EXPECT_EQ(f.d.entities.items[0].type, ENTITY_LINE);
        }
    }
}

TEST(SvgImport, DocumentRulesAndRefusals)
{
    TempDir dir;
    const std::string line = "<path d=\"M 0 0 L 10 0\"/>";
    // Wraps a body in a complete document. Attributes are pasted directly behind the namespace, so
    // root_attrs must start with a space when it isn't empty.
    auto doc = [&](const std::string &root_attrs, const std::string &body) {
        return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"" + root_attrs + ">" + body + "</svg>";
    };
    std::string nested_g = line;
    for (int i = 0; i < 128; ++i) nested_g = "<g>" + nested_g + "</g>";
    // Expected places are in mm with y pointing up, so the top edge of the page has y equal to its
    // height. Without a size the height is 150 px at 96 px per inch: 150 * 25.4 / 96 = 39.6875.
    // For the 100 by 50 viewBox on 200 mm squares the scale is min(200/100, 200/50) = 2, the
    // content is 100 mm high and centred, and its top lies at 200 - 50 = 150. The 128-element case
    // strips two "<g>" (6 characters) and two "</g>" (8), leaving 126 groups plus the root and the
    // path.
    struct Case {
        const char *name;
        std::string text;
        const char *message;  // null: success
        double top;           // success: y of the first vertex
        double x1;            // success: x of the second vertex
    } cases[] = {
        {"no size or viewBox", doc("", line), nullptr, 39.6875, 10 * 25.4 / 96},
        {"viewBox in 200mm squares", doc(" width=\"200mm\" height=\"200mm\" viewBox=\"0 0 100 50\"", line), nullptr, 150, 20},
        {"height 10cm", doc(" height=\"10cm\"", line), nullptr, 100, 10 * 25.4 / 96},
        {"width 100%", doc(" width=\"100%\"", line), kSvgBad, 0, 0},
        {"DOCTYPE", "<!DOCTYPE svg>" + doc("", line), "SVG XML entities/DOCTYPE are not supported.", 0, 0},
        {"nested svg", doc("", "<svg>" + line + "</svg>"), "Nested SVG viewports are not supported; flatten them first.", 0, 0},
        {"class", doc("", "<g class=\"a\">" + line + "</g>"), "SVG clipping, masks, filters and CSS classes must be flattened first.", 0, 0},
        {"class inside defs", doc("", "<defs><g class=\"a\"/><use/></defs>" + line), nullptr, 39.6875, 10 * 25.4 / 96},
        {"use", doc("", "<use/>" + line), "SVG CSS, use, images and embedded documents must be flattened/converted to paths first.", 0, 0},
        {"gradient paint", doc("", "<path d=\"M 0 0 L 1 1\" stroke=\"url(#g)\"/>"), kSvgBad, 0, 0},
        {"129 nested g", doc("", "<g>" + nested_g + "</g>"), kSvgBad, 0, 0},
        {"128 open elements", doc("", nested_g.substr(6, nested_g.size() - 14)), nullptr, 39.6875, 10 * 25.4 / 96},
        {"element after the root", doc("", line) + "<g/>", kSvgBad, 0, 0},
        {"comment after the root", doc("", line) + "<!-- end -->", nullptr, 39.6875, 10 * 25.4 / 96},
        {"nothing imported", doc("", "<circle r=\"0\"/>"), kSvgBad, 0, 0},
    };
    for (const Case &c : cases) {
        app_test::write_file(dir / "in.svg", c.text);
        Fixture f;
        // Both outcomes leave exactly one entity, so the type tells them apart: a POLYLINE means
        // the line was replaced, a LINE means the drawing was not touched.
        f.line(Vec3{0, 0, 0}, Vec3{1, 1, 0});
        bool ok;
        std::string msg = import_from(dir / "in.svg", &f.d, &ok);
        if (!c.message) {
            ASSERT_TRUE(ok) << c.name << ": " << msg;
            EXPECT_EQ(msg, kSvgOk) << c.name;
            ASSERT_EQ(f.d.entities.count, 1u) << c.name;
            const EntityRecord &p = f.d.entities.items[0];
            ASSERT_EQ(p.type, ENTITY_POLYLINE) << c.name;
            EXPECT_NEAR(p.vertices[0].y, c.top, 1e-9) << c.name;
            EXPECT_NEAR(p.vertices[1].x - p.vertices[0].x, c.x1, 1e-9) << c.name;
        } else {
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(msg, c.message) << c.name;
            ASSERT_EQ(f.d.entities.count, 1u) << c.name;
            EXPECT_EQ(f.d.entities.items[0].type, ENTITY_LINE) << c.name;
        }
    }
    // Text is omitted, and the message says so; paints give colours.
    app_test::write_file(dir / "t.svg", doc("", "<text>a<tspan>b</tspan></text><path d=\"M0 0 1 1\" stroke=\"none\" fill=\"#00f\"/>"
                                                "<path d=\"M0 0 2 2\" stroke=\"none\" fill=\"none\"/>"));
    Fixture f;
    bool ok;
    EXPECT_EQ(import_from(dir / "t.svg", &f.d, &ok),
              std::string(kSvgOk) + " Text/unsupported elements were omitted; convert them to paths to preserve them.");
    ASSERT_EQ(f.d.entities.count, 2u);
    // With stroke "none" the fill supplies the colour, here #00f as a true colour. When both are
    // "none" the path is still imported, with colour 7.
    EXPECT_EQ(f.d.entities.items[0].colour, 0x1000000 + 0x0000FF);
    EXPECT_EQ(f.d.entities.items[1].colour, 7);
}

TEST(SvgImport, PathGrammarAndShapes)
{
    TempDir dir;
    // Each expected pair is one polyline in file order. After Z a new command starts a second
    // polyline at the start of the subpath, so "M 0 0 L 10 0 Z L 5 5" gives a closed one of 2
    // vertices and an open one from (0, 0) to (5, 5). Shapes without extent, such as a circle of
    // radius 0 or a line to itself, are skipped and not refused, so a drawable line is put beside
    // them to keep the import from being empty.
    struct Case {
        const char *name;
        const char *body;
        bool ok;
        std::vector<std::pair<int, bool>> polylines;  // vertex count and closed flag
    } cases[] = {
        {"numbers after M repeat as L", "<path d=\"M 0 0 10 0 10 10 z\"/>", true, {{3, true}}},
        {"after Z from the subpath start", "<path d=\"M 0 0 L 10 0 Z L 5 5\"/>", true, {{2, true}, {2, false}}},
        {"numbers after Z", "<path d=\"M 0 0 Z 5 5\"/>", false, {}},
        {"starts with L", "<path d=\"L 1 1\"/>", false, {}},
        {"relative m", "<path d=\"m 1 1 2 2\"/>", true, {{2, false}}},
        {"arc flag 2", "<path d=\"M 0 0 A 5 5 0 2 1 10 0\"/>", false, {}},
        {"arc rx 0 is a line", "<path d=\"M 0 0 A 0 5 0 0 1 10 0\"/>", true, {{2, false}}},
        {"circle r 0 beside a line", "<circle r=\"0\"/><line x2=\"3\"/>", true, {{2, false}}},
        {"a line to itself", "<line x1=\"1\" x2=\"1\"/><line x2=\"3\"/>", true, {{2, false}}},
        {"negative rect", "<rect width=\"-1\" height=\"1\"/>", false, {}},
        {"unit on a coordinate", "<line x2=\"3mm\"/>", false, {}},
        {"odd points", "<polygon points=\"0 0 1\"/>", false, {}},
        {"polygon closes", "<polygon points=\"0,0 4,0 4,4\"/>", true, {{3, true}}},
    };
    for (const Case &c : cases) {
        // The viewBox and the size agree, so one user unit is 1 mm. The root has neither an XML
        // declaration nor a namespace, and the import accepts that.
        app_test::write_file(dir / "p.svg", std::string("<svg viewBox=\"0 0 100 100\" width=\"100mm\" height=\"100mm\">") + c.body + "</svg>");
        Fixture f;
        bool ok;
        std::string msg = import_from(dir / "p.svg", &f.d, &ok);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << msg;
        // A refused file has no polylines to compare, and its row leaves the list empty.
        if (!ok) continue;
        ASSERT_EQ(f.d.entities.count, c.polylines.size()) << c.name;
        for (size_t i = 0; i < c.polylines.size(); ++i) {
            EXPECT_EQ(f.d.entities.items[i].vertex_count, (uint64_t)c.polylines[i].first) << c.name << " " << i;
            EXPECT_EQ(f.d.entities.items[i].closed != 0, c.polylines[i].second) << c.name << " " << i;
        }
    }

    // A rect w 10 h 4 rx 3 is rounded with ry 2: its left-most points lie at y 2 from the top.
    app_test::write_file(dir / "r.svg", "<svg viewBox=\"0 0 100 100\" width=\"100mm\" height=\"100mm\"><rect width=\"10\" height=\"4\" rx=\"3\"/></svg>");
    Fixture r;
    bool ok;
    ASSERT_TRUE((import_from(dir / "r.svg", &r.d, &ok), ok));
    const EntityRecord &rect = r.d.entities.items[0];
    // The starting values are far outside the page. If no vertex lay on the left edge, both would
    // stay as they are and the checks against 98 would fail instead of passing by accident.
    double top = -1e9, bottom = 1e9;
    for (uint64_t i = 0; i < rect.vertex_count; ++i)
        if (std::fabs(rect.vertices[i].x) < 1e-9) {
            top = std::fmax(top, rect.vertices[i].y);
            bottom = std::fmin(bottom, rect.vertices[i].y);
        }
    // A missing ry takes the value of rx, 3, and is then limited to half the height, 2. The page
    // is 100 high, so y 2 from the top becomes 98.
    EXPECT_NEAR(top, 98, 1e-9);
    EXPECT_NEAR(bottom, 98, 1e-9);  // the straight side has zero length: ry = 2 of the 4 height
    EXPECT_NEAR(rect.vertices[0].x, 3, 1e-9);

    // A quarter circle of radius 100 mm stays within 0.05 mm of the arc, and saved ezdxf reads it.
    app_test::write_file(dir / "q.svg", "<svg viewBox=\"0 0 200 200\" width=\"200mm\" height=\"200mm\"><path d=\"M 100 0 A 100 100 0 0 1 200 100\"/></svg>");
    Fixture q;
    ASSERT_TRUE((import_from(dir / "q.svg", &q.d, &ok), ok));
    const EntityRecord &arc = q.d.entities.items[0];
    ASSERT_GE(arc.vertex_count, 3u);
    for (uint64_t i = 0; i + 1 < arc.vertex_count; ++i) {
        const Vertex4 &a = arc.vertices[i], &b = arc.vertices[i + 1];
        EXPECT_NEAR(std::hypot(a.x - 100, a.y - 100), 100, 1e-9);
        // The vertices lie on the circle, so a chord is furthest from the arc at its midpoint. A
        // gap of 0.05 at radius 100 allows about 0.0632 radians per chord, so the quarter turn
        // needs at least 25 chords.
        const double mid = std::hypot((a.x + b.x) / 2 - 100, (a.y + b.y) / 2 - 100);
        EXPECT_LE(100 - mid, 0.05);
    }
    char msg[256];
    ASSERT_TRUE(dxf_save_file_2018((dir / "q.dxf").c_str(), &q.d, msg, sizeof msg)) << msg;
    std::string out = python(dir, "import ezdxf\ndoc = ezdxf.readfile('q.dxf')\n"
                                  "p = [e for e in doc.modelspace() if e.dxftype() in ('LWPOLYLINE', 'POLYLINE')]\n"
                                  "pts = list(p[0].vertices()) if p[0].dxftype() == 'LWPOLYLINE' else [v.dxf.location for v in p[0].vertices]\n"
                                  "print(len(p), len(pts), round(pts[0][0], 6), round(pts[0][1], 6))\n");
    // One polyline, with as many points as the import made, starting at (100, 200): the path
    // starts at y 0, which is 200 - 0 after the flip.
    EXPECT_EQ(out, "1 " + std::to_string(arc.vertex_count) + " 100.0 200.0\n");
}
