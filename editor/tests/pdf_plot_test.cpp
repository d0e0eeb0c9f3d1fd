// PDF plotting: the plot transform, the file's bytes as outside readers check them (qpdf, pdfinfo,
// pdftoppm, pdfimages), refusals that leave the destination as it was, and EXPORTPDF with its
// plot-style table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/demo.h"
#include "app_test_support.h"
#include "cmd_support.h"
#include "model/image.h"
#include "model/layouts.h"
#include "model/memory.h"
#include "model/undo.h"
#include "files/parallel_run.h"
#include "output/paper_commands.h"
#include "output/pdf_plot.h"
#include "output/plot_style.h"

namespace {

using cmd_test::Doc;

// A document with layout "A" current and nothing on it.
struct SheetDoc : Doc {
    explicit SheetDoc(const std::string &plotstyles = "")
    {
        run("LAYOUT NEW A");
        str_copy_bounded(doc->plotstyles_folder, sizeof doc->plotstyles_folder, plotstyles.c_str());
    }
    LayoutRecord &layout() { return doc->drawing.layouts[0]; }
    EntityRecord *paper_line(Vec3 a, Vec3 b) { return add_line(a, b); }
};

std::vector<std::string> temp_files(const std::string &dir)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::strstr(e->d_name, ".tmp")) out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

std::string tool(const std::string &command, int *status = nullptr)
{
    app_test::RunResult r = app_test::run(command);
    if (status) *status = r.status;
    return r.out;
}

// The content stream of object 4, inflated; empty when it is not a whole zlib stream of its length.
std::string content_of(const std::string &pdf)
{
    const std::string head = "4 0 obj << /Length ";
    const size_t at = pdf.find(head);
    if (at == std::string::npos) return "";
    const long length = std::atol(pdf.c_str() + at + head.size());
    const size_t start = pdf.find(" /Filter /FlateDecode >> stream\n", at) + 32;
    if (length <= 0 || start + (size_t)length > pdf.size() || pdf.compare(start + length, 11, "\nendstream\n") != 0)
        return "";
    std::string out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return "";
    z.next_in = (Bytef *)pdf.data() + start;
    z.avail_in = (uInt)length;
    int rc = Z_OK;
    char block[65536];
    while (rc == Z_OK) {
        z.next_out = (Bytef *)block;
        z.avail_out = sizeof block;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(block, sizeof block - z.avail_out);
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : "";
}

// Every xref entry points at "N 0 obj" and startxref at "xref".
void expect_xref_consistent(const std::string &pdf)
{
    const size_t tail = pdf.rfind("startxref\n");
    ASSERT_NE(tail, std::string::npos);
    const long xref = std::atol(pdf.c_str() + tail + 10);
    ASSERT_EQ(pdf.compare((size_t)xref, 5, "xref\n"), 0);
    const size_t count = (size_t)std::atol(pdf.c_str() + xref + 7);
    ASSERT_GE(count, 5u);
    const char *rows = pdf.c_str() + pdf.find("65535 f \n", (size_t)xref) + 9;
    for (size_t i = 1; i < count; ++i) {
        const char *row = rows + (i - 1) * 20;
        ASSERT_EQ(std::string(row + 10, 10), " 00000 n \n") << i;
        const long offset = std::atol(std::string(row, 10).c_str());
        const std::string head = std::to_string(i) + " 0 obj";
        EXPECT_EQ(pdf.compare((size_t)offset, head.size(), head), 0) << "object " << i << " at " << offset;
    }
}

// The darkest grey (0..255) within r pixels of (x, y).
int darkest(const ImageBuffer &img, double x, double y, int r)
{
    int best = 255;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = (int)std::lround(x) + dx, py = (int)std::lround(y) + dy;
            if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
            const unsigned char *p = img.pixels + ((size_t)py * img.width + px) * 4;
            best = std::min(best, (p[0] + p[1] + p[2]) / 3);
        }
    return best;
}

}  // namespace

// The demonstration plan on layout A through a fitted viewport, written by the program and read
// by the outside tools: the walls land where the viewport maps them, the margins stay white.
TEST(PdfProgram, DemoLayoutPrintsTheWallsThroughItsViewport)
{
    app_test::TempDir dir;
    const std::string pdf = dir / "out.pdf";
    app_test::write_file(dir / "p.scr", "LAYOUT NEW A\nMVIEW FIT\nEXPORTPDF " + pdf + "\n");
    app_test::RunResult r =
        app_test::run(app_test::program(dir) + " --headless --demo --script '" + (dir / "p.scr") + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("PDF created: " + pdf), std::string::npos) << r.out;

    int status = -1;
    std::string out = tool("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << "qpdf: " << out;
    out = tool("pdfinfo '" + pdf + "'", &status);
    EXPECT_EQ(status, 0) << "pdfinfo: " << out;
    EXPECT_NE(out.find("Pages:           1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Page size:       841.89 x 595.276 pts (A4)"), std::string::npos) << out;
    out = tool("pdftoppm -png -r 144 -singlefile '" + pdf + "' '" + (dir / "page") + "'", &status);
    ASSERT_EQ(status, 0) << "pdftoppm: " << out;

    // Where the same commands put the viewport and its view.
    Doc f;
    demo_drawing_build(f.doc);
    f.run("LAYOUT NEW A");
    f.run("MVIEW FIT");
    ASSERT_EQ(f.doc->drawing.entities.count, 1u);
    const EntityRecord vp = f.doc->drawing.entities.items[0];
    ASSERT_EQ(vp.type, ENTITY_VIEWPORT);
    const double s = vp.side->vp_height / vp.side->view_height;
    auto to_pixel = [&](double mx, double my, double *px, double *py) {
        const double paper_x = vp.p0.x + s * (mx - vp.side->view_target.x - vp.side->view_centre.x);
        const double paper_y = vp.p0.y + s * (my - vp.side->view_target.y - vp.side->view_centre.y);
        *px = paper_x / 25.4 * 144;
        *py = (210 - paper_y) / 25.4 * 144;
    };
    ImageBuffer img{};
    ASSERT_TRUE(load_image(&img, (dir / "page.png").c_str()));
    EXPECT_EQ(img.width, 1684);
    EXPECT_EQ(img.height, 1191);
    const double walls[][2] = {{62.5, 0}, {125, 42.5}, {62.5, 85}, {0, 42.5}};
    for (const auto &w : walls) {
        double x, y;
        to_pixel(w[0], w[1], &x, &y);
        EXPECT_LT(darkest(img, x, y, 2), 100) << "wall at " << w[0] << "," << w[1] << " pixel " << x << "," << y;
    }
    // A 5 mm margin is 28 pixels at 144 dpi.
    int margin_dark = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (x >= 27 && x < img.width - 27 && y >= 27 && y < img.height - 27) continue;
            if (darkest(img, x, y, 0) < 250) ++margin_dark;
        }
    EXPECT_EQ(margin_dark, 0);
    image_free(&img);
}

// A content stream of many blocks is deflated in parts side by side (two at a time here); it
// inflates whole, the outside tools accept it, and the page renders exactly as the same file
// with its stream uncompressed by qpdf.
TEST(PdfBytes, CompressedContentRendersAsUncompressed)
{
    app_test::TempDir dir;
    SheetDoc f;
    constexpr int kLines = 70000;
    for (int i = 0; i < kLines; ++i) {
        const double x = 10 + (i * 37 % 2700) * 0.1, y = 10 + (i * 91 % 1900) * 0.1;
        f.paper_line(Vec3{x, y, 0}, Vec3{x + i % 13 * 0.7, y + i % 7 * 0.9, 0});
    }
    const std::string path = dir / "many.pdf", plain = dir / "plain.pdf";
    const unsigned before = parallel_set_limit(2);
    const bool exported = exportpdf_run(f.doc, path.c_str());
    parallel_set_limit(before);
    ASSERT_TRUE(exported) << f.last_log();
    const std::string pdf = app_test::read_file(path);
    expect_xref_consistent(pdf);
    const std::string content = content_of(pdf);
    ASSERT_GT(content.size(), size_t(4) << 20);
    size_t strokes = 0;
    for (size_t at = content.find(" l S\n"); at != std::string::npos; at = content.find(" l S\n", at + 1)) ++strokes;
    EXPECT_EQ(strokes, (size_t)kLines);
    EXPECT_EQ(content.substr(content.size() - 6), "l S\nQ\n");
    EXPECT_LT(pdf.size(), content.size() / 2);

    int status = -1;
    std::string out = tool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << "qpdf: " << out;
    out = tool("pdfinfo '" + path + "'", &status);
    EXPECT_EQ(status, 0) << "pdfinfo: " << out;
    out = tool("qpdf --stream-data=uncompress '" + path + "' '" + plain + "'", &status);
    ASSERT_EQ(status, 0) << "qpdf: " << out;
    EXPECT_EQ(app_test::read_file(plain).find("/FlateDecode"), std::string::npos);
    for (const std::string &p : {path, plain}) {
        out = tool("pdftoppm -r 50 -singlefile '" + p + "' '" + p + "'", &status);
        ASSERT_EQ(status, 0) << "pdftoppm: " << out;
    }
    const std::string ours = app_test::read_file(path + ".ppm"), theirs = app_test::read_file(plain + ".ppm");
    ASSERT_GT(ours.size(), 100000u);
    EXPECT_TRUE(ours == theirs);
    size_t dark = 0;
    for (size_t i = ours.find("255\n") + 4; i < ours.size(); ++i) dark += (unsigned char)ours[i] < 128;
    EXPECT_GT(dark, 10000u);
}

TEST(PdfBytes, HeaderMediaBoxRotationXrefAndHairlines)
{
    app_test::TempDir dir;
    SheetDoc f;
    f.paper_line(Vec3{10, 10, 0}, Vec3{100, 50, 0});
    f.paper_line(Vec3{10, 50, 0}, Vec3{100, 10, 0});
    const std::string path = dir / "a.pdf";
    ASSERT_TRUE(exportpdf_run(f.doc, path.c_str())) << f.last_log();
    std::string pdf = app_test::read_file(path);
    ASSERT_GE(pdf.size(), 15u);
    EXPECT_EQ(pdf.substr(0, 15), std::string("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));
    EXPECT_NE(pdf.find("/MediaBox [0 0 841.889764 595.275591] /Rotate 0 "), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 6), "%%EOF\n");
    expect_xref_consistent(pdf);
    const std::string content = content_of(pdf);
    EXPECT_EQ(content.rfind("q\n14.1732283 14.1732283 813.543307 566.929134 re W n\n1 J 1 j\n", 0), 0u) << content;
    // ACI 7 prints black at 0.25 mm with "Print lineweights" on.
    EXPECT_NE(content.find("0 0 0 RG\n0.708661417 w\n28.3464567 28.3464567 m 283.464567 141.732283 l S\n"),
              std::string::npos)
        << content;

    f.layout().rotation = 1;
    f.layout().plot_flags &= ~128;
    ASSERT_TRUE(exportpdf_run(f.doc, path.c_str())) << f.last_log();
    pdf = app_test::read_file(path);
    EXPECT_NE(pdf.find("/MediaBox [0 0 841.889764 595.275591] /Rotate 90 "), std::string::npos);
    expect_xref_consistent(pdf);
    const std::string hair = content_of(pdf);
    size_t strokes = 0;
    for (size_t at = hair.find("RG\n"); at != std::string::npos; at = hair.find("RG\n", at + 1)) {
        EXPECT_EQ(hair.compare(at + 3, 4, "0 w\n"), 0) << hair.substr(at, 40);
        ++strokes;
    }
    EXPECT_EQ(strokes, 2u);
    int status = -1;
    EXPECT_EQ((tool("qpdf --check '" + path + "'", &status), status), 0);
    EXPECT_NE(tool("pdfinfo '" + path + "'").find("Page rot:        90"), std::string::npos);
    EXPECT_TRUE(temp_files(dir.path).empty());
}

// One picture placed twice: one colour XObject with its soft mask, two placements.
TEST(PdfImages, OneImageUsedTwiceIsWrittenOnce)
{
    app_test::TempDir dir;
    unsigned char rgba[4 * 4 * 4];
    for (int i = 0; i < 16; ++i) {
        rgba[4 * i] = (unsigned char)(i * 16);
        rgba[4 * i + 1] = 200;
        rgba[4 * i + 2] = 30;
        rgba[4 * i + 3] = i < 8 ? 255 : 128;
    }
    const std::string png = dir / "p.png";
    ASSERT_TRUE(save_png(png.c_str(), 4, 4, rgba));
    SheetDoc f;
    for (double x : {20.0, 120.0}) {
        EntityRecord e = entity_init(ENTITY_IMAGE, 0);
        e.p0 = Vec3{x, 20, 0};
        e.p1 = Vec3{80, 0, 0};
        e.p2 = Vec3{0, 60, 0};
        e.side.edit()->image_path = mem_strdup_checked(png.c_str());
        e.side.edit()->image_width = e.side.edit()->image_height = 4;
        entity_list_append(&f.doc->drawing.entities, e);
    }
    const std::string path = dir / "i.pdf";
    ASSERT_TRUE(exportpdf_run(f.doc, path.c_str())) << f.last_log();
    const std::string pdf = app_test::read_file(path);
    expect_xref_consistent(pdf);
    EXPECT_NE(pdf.find("/XObject << /Im0 5 0 R >>"), std::string::npos);
    EXPECT_NE(pdf.find("5 0 obj << /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                       "/BitsPerComponent 8 /Filter /FlateDecode /Length 7 0 R /SMask 6 0 R >> stream\n"),
              std::string::npos);
    EXPECT_NE(pdf.find("/ColorSpace /DeviceGray"), std::string::npos);
    EXPECT_EQ(pdf.find("/Im1"), std::string::npos);
    const std::string content = content_of(pdf);
    EXPECT_NE(content.find("q 226.771654 0 0 170.07874 56.6929134 56.6929134 cm /Im0 Do Q\n"), std::string::npos)
        << content;
    size_t uses = 0;
    for (size_t at = content.find(" Do "); at != std::string::npos; at = content.find(" Do ", at + 1)) ++uses;
    EXPECT_EQ(uses, 2u);

    int status = -1;
    std::string out = tool("qpdf --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << "qpdf: " << out;
    out = tool("pdfimages -list '" + path + "'", &status);
    ASSERT_EQ(status, 0) << "pdfimages: " << out;
    // "page num type width height color comp bpc enc interp object ID ..."
    int images = 0, masks = 0;
    size_t line = out.find('\n', out.find('\n') + 1) + 1;
    while (line < out.size()) {
        const size_t end = out.find('\n', line);
        char type[16] = {};
        int page = 0, num = 0, width = 0, height = 0, object = 0;
        char colour[16], enc[16], interp[8];
        int comp = 0, bpc = 0;
        if (std::sscanf(out.c_str() + line, "%d %d %15s %d %d %15s %d %d %15s %7s %d", &page, &num, type, &width, &height,
                        colour, &comp, &bpc, enc, interp, &object) == 11) {
            // pdfimages names a soft mask by the object of the image it belongs to.
            EXPECT_EQ(object, 5) << out;
            if (!std::strcmp(type, "image")) {
                ++images;
                EXPECT_STREQ(colour, "rgb");
            } else if (!std::strcmp(type, "smask")) {
                ++masks;
                EXPECT_STREQ(colour, "gray");
            }
        }
        line = end == std::string::npos ? out.size() : end + 1;
    }
    EXPECT_EQ(images, 2) << out;
    EXPECT_EQ(masks, 2) << out;

    // The opaque top half of the picture shows its colours where it is placed.
    out = tool("pdftoppm -png -r 72 -singlefile '" + path + "' '" + (dir / "img") + "'", &status);
    ASSERT_EQ(status, 0) << "pdftoppm: " << out;
    ImageBuffer page{};
    ASSERT_TRUE(load_image(&page, (dir / "img.png").c_str()));
    for (double x : {20.0, 120.0}) {
        // Pixel column 1 of row 0 (red 16, green 200, blue 30), 80 x 60 mm from (x, 20).
        const int px = (int)((x + 80 * 1.5 / 4) / 25.4 * 72), py = (int)((210 - (20 + 60 * 3.5 / 4)) / 25.4 * 72);
        const unsigned char *p = page.pixels + ((size_t)py * page.width + px) * 4;
        EXPECT_NEAR(p[0], 16, 3) << x;
        EXPECT_NEAR(p[1], 200, 3) << x;
        EXPECT_NEAR(p[2], 30, 3) << x;
    }
    image_free(&page);
}

// Viewport frames print only with "Plot viewport borders"; the content is clipped either way, and a
// perspective viewport that is off does not stop the export.
TEST(PdfBytes, ViewportBordersAndClip)
{
    app_test::TempDir dir;
    SheetDoc f;
    EntityList &model = f.doc->drawing.blocks[block_lookup(&f.doc->drawing, "*Paper_Space")].entities;
    EntityRecord line = entity_init(ENTITY_LINE, 0);
    line.p0 = Vec3{-1000, 0, 0};
    line.p1 = Vec3{1000, 0, 0};
    entity_list_append(&model, line);
    for (int k = 0; k < 2; ++k) {
        EntityRecord v = entity_init(ENTITY_VIEWPORT, 0);
        v.p0 = Vec3{100, 100, 0};
        v.side.edit()->vp_width = 100;
        v.side.edit()->vp_height = v.side.edit()->view_height = 50;
        v.side.edit()->view_direction = Vec3{0, 0, 1};
        v.side.edit()->vp_id = 2 + k;
        v.side.edit()->vp_status = k == 0 ? 1 : 0;
        v.side.edit()->vp_flags = k == 0 ? 0 : 1;
        entity_list_append(&f.doc->drawing.entities, v);
    }
    const std::string path = dir / "v.pdf";
    // Frame corners (50, 75) .. (150, 125) mm in points.
    const std::string clip = "q\n141.732283 212.598425 m\n425.19685 212.598425 l\n425.19685 354.330709 l\n"
                             "141.732283 354.330709 l\nh W n\n";
    const std::string frame = "141.732283 212.598425 m 425.19685 212.598425 l S\n";
    const std::string clipped = "141.732283 283.464567 m 425.19685 283.464567 l S\n";
    for (bool borders : {false, true}) {
        f.layout().plot_flags = borders ? f.layout().plot_flags | 1 : f.layout().plot_flags & ~1;
        ASSERT_TRUE(exportpdf_run(f.doc, path.c_str())) << f.last_log();
        const std::string content = content_of(app_test::read_file(path));
        EXPECT_NE(content.find(clip), std::string::npos) << content;
        EXPECT_NE(content.find(clipped), std::string::npos) << content;
        EXPECT_EQ(content.find(frame) != std::string::npos, borders) << content;
    }
}

// Refusals and failures: the message, no temporary left and the destination byte for byte.
TEST(PdfRefusals, NothingIsLeftAndTheDestinationStays)
{
    app_test::TempDir dir;
    const std::string png = dir / "p.png";
    const unsigned char pixel[4] = {1, 2, 3, 255};
    ASSERT_TRUE(save_png(png.c_str(), 1, 1, pixel));
    const char kFailed[] = "PDF export failed; destination preserved.";
    enum Extra { NONE, PERSPECTIVE, FAR_LINE, FAR_FACE, FAR_WIPEOUT, FAR_IMAGE, MISSING_IMAGE, MODEL };
    struct Case {
        const char *name;
        void (*edit)(LayoutRecord *);
        Extra extra;
        const char *message;
    } cases[] = {
        {"plot area Display", [](LayoutRecord *L) { L->plot_area = 0; }, NONE,
         "PDF supports Layout, Extents and Window plot areas; select one in Page Setup."},
        {"plot area Limits", [](LayoutRecord *L) { L->plot_area = 2; }, NONE,
         "PDF supports Layout, Extents and Window plot areas; select one in Page Setup."},
        {"shade mode Hidden", [](LayoutRecord *L) { L->shade_mode = 2; }, NONE,
         "Select As displayed or Wireframe for vector PDF export."},
        {"model space", [](LayoutRecord *) {}, MODEL, "Select a layout before exporting PDF."},
        {"perspective viewport", [](LayoutRecord *) {}, PERSPECTIVE,
         "PDF cannot export perspective or nonrectangular viewport clipping yet."},
        {"margins wider than the paper", [](LayoutRecord *L) { L->margin_left = 300; }, NONE,
         "PDF requires valid physical paper units, margins, rotation and scale."},
        {"paper beyond ten million points", [](LayoutRecord *L) { L->paper_width = 4e6; }, NONE,
         "Invalid PDF paper size."},
        {"window without size", [](LayoutRecord *L) { L->plot_area = 4; }, NONE,
         "Window maximum must exceed its minimum."},
        {"line beyond the double range", [](LayoutRecord *L) { L->scale_paper_units = 1e10; }, FAR_LINE, kFailed},
        {"triangle beyond the double range", [](LayoutRecord *L) { L->scale_paper_units = 1e10; }, FAR_FACE,
         kFailed},
        {"wipeout beyond the double range", [](LayoutRecord *L) { L->scale_paper_units = 1e10; }, FAR_WIPEOUT,
         kFailed},
        {"image placed beyond the double range", [](LayoutRecord *L) { L->scale_paper_units = 1e10; }, FAR_IMAGE,
         kFailed},
        {"transform overflowing to points", [](LayoutRecord *L) { L->scale_paper_units = 1e308; }, NONE, kFailed},
        {"missing image file", [](LayoutRecord *) {}, MISSING_IMAGE, "Cannot load PDF image: /no/such/picture.png"},
    };
    const std::string dest = dir / "keep.pdf";
    for (const Case &c : cases) {
        app_test::write_file(dest, "old bytes\n");
        SheetDoc f;
        f.paper_line(Vec3{10, 10, 0}, Vec3{20, 20, 0});
        c.edit(&f.layout());
        EntityList &paper = f.doc->drawing.entities;
        const double far = 1e300;
        if (c.extra == PERSPECTIVE) {
            EntityRecord v = entity_init(ENTITY_VIEWPORT, 0);
            v.p0 = Vec3{100, 100, 0};
            v.side.edit()->vp_width = v.side.edit()->vp_height = v.side.edit()->view_height = 50;
            v.side.edit()->view_direction = Vec3{0, 0, 1};
            v.side.edit()->vp_id = 2;
            v.side.edit()->vp_status = 1;
            v.side.edit()->vp_flags = 1;
            entity_list_append(&paper, v);
        } else if (c.extra == FAR_LINE) {
            f.paper_line(Vec3{far, 0, 0}, Vec3{0, 0, 0});
        } else if (c.extra == FAR_FACE || c.extra == FAR_WIPEOUT) {
            EntityRecord e = entity_init(c.extra == FAR_FACE ? ENTITY_3DFACE : ENTITY_WIPEOUT, 0);
            entity_set_vertex_count(&e, 3);
            e.vertices[0] = Vertex4{0, 0, 0, -1};
            e.vertices[1] = Vertex4{far, 0, 0, -1};
            e.vertices[2] = Vertex4{0, 1, 0, -1};
            entity_list_append(&paper, e);
        } else if (c.extra == FAR_IMAGE || c.extra == MISSING_IMAGE) {
            EntityRecord e = entity_init(ENTITY_IMAGE, 0);
            e.p0 = Vec3{c.extra == FAR_IMAGE ? far : 1, 1, 0};
            e.p1 = Vec3{1, 0, 0};
            e.p2 = Vec3{0, 1, 0};
            e.side.edit()->image_path = mem_strdup_checked(c.extra == FAR_IMAGE ? png.c_str() : "/no/such/picture.png");
            entity_list_append(&paper, e);
        } else if (c.extra == MODEL) {
            f.run("LAYOUT SET Model");
        }
        const uint64_t revision = f.doc->revision;
        EXPECT_FALSE(exportpdf_run(f.doc, dest.c_str())) << c.name;
        EXPECT_EQ(f.last_log(), c.message) << c.name;
        EXPECT_EQ(app_test::read_file(dest), "old bytes\n") << c.name;
        EXPECT_EQ(f.doc->revision, revision) << c.name;
        EXPECT_EQ(temp_files(dir.path), std::vector<std::string>{}) << c.name;
    }

    // A folder that does not exist: nothing is made, and a retyped name finishes the command.
    SheetDoc f;
    EXPECT_FALSE(exportpdf_run(f.doc, (dir.path + "/" + std::string(2100, 'a') + ".pdf").c_str()));
    EXPECT_EQ(f.last_log(), "PDF file name is too long.");
    f.run("EXPORTPDF");
    ASSERT_EQ(std::string(f.doc->prompt), "PDF output filename:");
    command_text_input(f.doc, (dir / "none/x.pdf").c_str());
    EXPECT_EQ(f.last_log(), "Cannot create PDF: No such file or directory");
    EXPECT_EQ(std::string(f.doc->prompt), "PDF output filename:");
    command_text_input(f.doc, (dir / "x.pdf").c_str());
    EXPECT_EQ(f.last_log(), "PDF created: " + (dir / "x.pdf"));
    EXPECT_EQ(std::string(f.doc->command_name), "");
}

// The plot-style table named by the layout is read only with "Use plot styles" on.
TEST(PdfPlotStyles, TableIsReadOnlyWhenUsed)
{
    app_test::TempDir dir;
    PlotStyleTable t;
    plot_style_defaults(&t, 0);
    t.rows[7] = PlotStyleEntry{255, 0, 0, 2};
    char msg[256];
    ASSERT_TRUE(plot_style_write(&t, (dir / "red.kvplot").c_str(), msg, sizeof msg)) << msg;
    const std::string path = dir / "s.pdf";
    struct Case {
        const char *table;
        bool use;
        const char *log;     // the message, or "" for success
        const char *stroke;  // the stroke of ACI 7 in the content
    } cases[] = {
        {"missing.kvplot", false, "", "0 0 0 RG\n0.708661417 w\n"},
        {"missing.kvplot", true, "Cannot read plot style: No such file or directory", nullptr},
        {"../red.kvplot", true, "Select a .kvplot style from the plot-style manager.", nullptr},
        {"red.txt", true, "Select a .kvplot style from the plot-style manager.", nullptr},
        {"RED.KVPLOT", false, "", "0 0 0 RG\n"},
        {"red.kvplot", true, "", "1 0 0 RG\n5.66929134 w\n"},
        {"", true, "", "0 0 0 RG\n0.708661417 w\n"},
    };
    for (const Case &c : cases) {
        SheetDoc f(dir.path);
        f.paper_line(Vec3{10, 10, 0}, Vec3{20, 20, 0});
        str_copy_bounded(f.layout().plot_style_table, kNameSize, c.table);
        f.layout().plot_flags = c.use ? f.layout().plot_flags | 32 : f.layout().plot_flags & ~32;
        const bool ok = exportpdf_run(f.doc, path.c_str());
        EXPECT_EQ(ok, c.log[0] == 0) << c.table << ": " << f.last_log();
        if (c.log[0]) {
            EXPECT_EQ(f.last_log(), c.log) << c.table;
        }
        if (ok) {
            EXPECT_NE(content_of(app_test::read_file(path)).find(c.stroke), std::string::npos) << c.table;
        }
    }
}

TEST(PlotTransform, AreasScalesAndOffsets)
{
    Drawing d;
    drawing_init(&d);
    char msg[256];
    ASSERT_TRUE(layout_create(&d, "A", msg, sizeof msg));
    ASSERT_TRUE(layout_activate(&d, 1));
    struct Case {
        const char *name;
        bool line;  // a line from (0,0) to (100,50) on the sheet
        void (*edit)(LayoutRecord *);
        const char *message;  // "" = accepted
        double mm_per_unit, ox, oy;
    } cases[] = {
        {"layout: plain scale, origin", true, [](LayoutRecord *L) { L->plot_origin_x = 2, L->plot_origin_y = 3; }, "",
         1, 2, 3},
        {"extents of an empty sheet: plain scale, origin", false,
         [](LayoutRecord *L) { L->plot_area = 1, L->plot_origin_x = 2, L->scale_drawing_units = 4; }, "", 0.25, 2, 0},
        {"extents start at the margins", true, [](LayoutRecord *L) { L->plot_area = 1; }, "", 1, 5, 5},
        {"fit to paper", true, [](LayoutRecord *L) { L->plot_flags |= 16, L->standard_scale_type = 0; }, "", 2.87, 5,
         5},
        {"standard scale factor", true,
         [](LayoutRecord *L) { L->plot_flags |= 16, L->standard_scale_type = 17, L->standard_scale_factor = 0.5; }, "",
         0.5, 0, 0},
        {"centred", true, [](LayoutRecord *L) { L->plot_flags |= 4; }, "", 1, 98.5, 80},
        {"inch paper", true, [](LayoutRecord *L) { L->paper_units = 0, L->plot_origin_x = 1; }, "", 25.4, 25.4, 0},
        {"window", true,
         [](LayoutRecord *L) {
             L->plot_area = 4, L->window_min_x = 10, L->window_min_y = 20, L->window_max_x = 30, L->window_max_y = 40;
         },
         "", 1, -5, -15},
        {"display", true, [](LayoutRecord *L) { L->plot_area = 0; }, "PDF supports Layout, Extents and Window plot areas.",
         0, 0, 0},
        {"zero denominator", true, [](LayoutRecord *L) { L->scale_drawing_units = 0; },
         "Enter valid paper dimensions, margins, units and scale.", 0, 0, 0},
        {"non-finite margin", true, [](LayoutRecord *L) { L->margin_top = NAN; },
         "Enter valid paper dimensions, margins, units and scale.", 0, 0, 0},
        {"inverted window", true, [](LayoutRecord *L) { L->plot_area = 4, L->window_max_x = -1; },
         "Window maximum must exceed its minimum.", 0, 0, 0},
        {"overflowing offset", true, [](LayoutRecord *L) { L->plot_origin_x = 1e308, L->paper_units = 0; },
         "Invalid plot transform.", 0, 0, 0},
    };
    for (const Case &c : cases) {
        entity_list_free(&d.entities);
        if (c.line) {
            EntityRecord e = entity_init(ENTITY_LINE, 0);
            e.p1 = Vec3{100, 50, 0};
            entity_list_append(&d.entities, e);
        }
        LayoutRecord L = d.layouts[0];
        c.edit(&L);
        PlotTransform t;
        const bool ok = plot_transform(&d, &L, &t, msg, sizeof msg);
        EXPECT_EQ(ok, c.message[0] == 0) << c.name << ": " << msg;
        EXPECT_STREQ(msg, c.message) << c.name;
        if (!ok) continue;
        EXPECT_NEAR(t.mm_per_unit, c.mm_per_unit, 1e-9) << c.name;
        EXPECT_NEAR(t.offset_x_mm, c.ox, 1e-9) << c.name;
        EXPECT_NEAR(t.offset_y_mm, c.oy, 1e-9) << c.name;
    }
    drawing_free(&d);
}

TEST(PageSetupApply, ChecksOnACloneThenTakesOneUndoStep)
{
    SheetDoc f;
    f.run("LAYOUT NEW B");
    f.run("LAYOUT SET A");
    const int32_t undo = f.doc->undo.undo_count;
    const uint64_t revision = f.doc->revision;
    char msg[256];
    LayoutRecord r = f.doc->drawing.layouts[0];
    str_copy_bounded(r.name, sizeof r.name, "b");
    EXPECT_FALSE(page_setup_apply(f.doc, &r, msg, sizeof msg));
    EXPECT_STREQ(msg, "Invalid or duplicate layout name.");
    EXPECT_EQ(f.doc->undo.undo_count, undo);
    EXPECT_EQ(f.doc->revision, revision);
    EXPECT_STREQ(f.doc->drawing.layouts[0].name, "A");

    r = f.doc->drawing.layouts[0];
    r.paper_width = 420;
    r.paper_height = 297;
    ASSERT_TRUE(page_setup_apply(f.doc, &r, msg, sizeof msg)) << msg;
    EXPECT_STREQ(msg, "");
    EXPECT_EQ(f.doc->undo.undo_count, undo + 1);
    EXPECT_EQ(f.doc->revision, revision + 1);
    EXPECT_DOUBLE_EQ(f.doc->drawing.layouts[0].paper_width, 420);
    EXPECT_EQ(f.last_log(), "Current space: A");

    f.run("LAYOUT SET Model");
    EXPECT_FALSE(page_setup_apply(f.doc, &r, msg, sizeof msg));
    EXPECT_STREQ(msg, "Invalid or duplicate layout name.");
}
