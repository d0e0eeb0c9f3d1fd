// SVG output of blocks and layouts: units, colours, elements per entity kind, and files that
// xmllint accepts and rsvg-convert renders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

#include "document/block_record.h"
#include "document/layer.h"
#include "document/layout.h"
#include "document/tables.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/mtext.h"
#include "entities/spline.h"
#include "entities/text_entity.h"
#include "io/cad_exception.h"
#include "io/stream.h"
#include "svg/svg_writer.h"

using namespace ostrel;
using document::UnitsType;

namespace {

// The result of one write: the SVG text and the messages raised meanwhile.
struct Svg {
    std::string text;
    std::vector<std::string> notifications;
};

// Writes one block to memory and returns the text with its notifications. Exceptions pass through
// to the caller, which the test on refused units relies on.
Svg WriteBlock(const std::shared_ptr<document::CadDocument> &doc, const document::BlockRecord &record)
{
    Svg out;
    auto stream = std::make_shared<io::MemoryStream>();
    svg::SvgWriter writer(stream, doc);
    writer.OnNotification.Add([&out](const void *, const io::NotificationEventArgs &e) {
        out.notifications.push_back(e.Message());
    });
    writer.Write(record);
    // The bytes are read while the writer is still alive, so Write has to have put everything into
    // the stream by the time it returns.
    const auto bytes = stream->ToArray();
    out.text.assign(bytes.begin(), bytes.end());
    return out;
}

// Does the same for a layout but attaches no handler, so notifications stays empty whatever the
// writer reports.
Svg WriteLayout(const std::shared_ptr<document::CadDocument> &doc, const document::Layout &layout)
{
    Svg out;
    auto stream = std::make_shared<io::MemoryStream>();
    svg::SvgWriter writer(stream, doc);
    writer.Write(layout);
    const auto bytes = stream->ToArray();
    out.text.assign(bytes.begin(), bytes.end());
    return out;
}

// Whether xmllint accepts the text as well-formed XML (true when xmllint is missing).
bool WellFormed(const std::string &text, const std::string &name)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) return true;
    // The process id and the caller's name keep test runs that overlap from writing to the same
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("ostrel_svg_" + std::to_string(::getpid()) + "_" + name + ".svg");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint reads it.
    std::ofstream(path) << text;
    const int rc = std::system(("xmllint --noout '" + path.string() + "' 2>/dev/null").c_str());
    std::filesystem::remove(path);
    return rc == 0;
}

// Adds a line and returns the shared object, so that a caller can still colour it or read its
// handle after the record has taken it.
std::shared_ptr<entities::Line> AddLine(document::BlockRecord &record, math::XYZ a, math::XYZ b)
{
    auto line = std::make_shared<entities::Line>(a, b);
    record.Entities().Add(line);
    return line;
}

} // namespace

TEST(SvgWriter, MillimetreBlockWithOneLine)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    auto block = std::make_shared<document::BlockRecord>("KV_MM");
    block->SetUnits(UnitsType::Millimeters);
    doc->BlockRecords()->Add(block);
    auto line = AddLine(*block, {0, 0, 0}, {10, 0, 0});
    const Svg svg = WriteBlock(doc, *block);
    EXPECT_TRUE(WellFormed(svg.text, "mm"));
    // Searching backwards from position 0 can match nowhere else, so this asks whether the text
    // starts with the declaration.
    EXPECT_EQ(svg.text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    // The width is given in millimetres, the view box in pixels at 96 per inch: 10 / 25.4 * 96 =
    // 37.795. The height is 0 because the line is flat.
    EXPECT_NE(svg.text.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\""), std::string::npos);
    // The view box covers the flipped range in pixels; the group inside turns the Y axis up.
    EXPECT_NE(svg.text.find("viewBox=\"0 0 37.795275590551185 0\"") , std::string::npos) << svg.text;
    EXPECT_NE(svg.text.find("<g transform=\"scale(1,-1)\">"), std::string::npos);
    // The comment written for an entity carries its handle in decimal, so the expected text is
    // built from the line itself.
    EXPECT_NE(svg.text.find("<!--LINE | " + std::to_string(line->Handle()) + "-->"), std::string::npos);
    EXPECT_NE(svg.text.find("x1=\"0mm\""), std::string::npos);
    EXPECT_NE(svg.text.find("x2=\"10mm\""), std::string::npos);
    // A block gets no background; the layout test below expects a white one.
    EXPECT_EQ(svg.text.find("background-color"), std::string::npos);
}

TEST(SvgWriter, WhiteIsDrawnAsGreyOnALayout)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    auto layout = doc->PaperSpace()->GetLayout();
    ASSERT_TRUE(layout);
    layout->SetPaperUnits(document::PlotPaperUnits::Millimeters);
    layout->SetPaperWidth(297);
    layout->SetPaperHeight(210);
    auto white = AddLine(*doc->PaperSpace(), {0, 0, 0}, {100, 50, 0});
    white->SetColor(document::Color(int16_t(7)));
    // Colour 7 is expected to come out as colour 250 on paper. The RGB values are taken from Color
    // itself, so the test does not repeat them.
    const auto grey = document::Color(int16_t(250)).GetRgb();
    const std::string greyText = "stroke=\"rgb(" + std::to_string(grey[0]) + "," +
                                 std::to_string(grey[1]) + "," + std::to_string(grey[2]) + ")\"";
    const Svg paper = WriteLayout(doc, *layout);
    EXPECT_TRUE(WellFormed(paper.text, "layout"));
    EXPECT_NE(paper.text.find(greyText), std::string::npos) << paper.text;
    // The size comes from the paper and not from the drawing, whose line covers just 100 by 50.
    EXPECT_NE(paper.text.find("width=\"297mm\" height=\"210mm\""), std::string::npos);
    EXPECT_NE(paper.text.find("style=\"background-color:white\""), std::string::npos);
    EXPECT_EQ(paper.text.find("viewBox"), std::string::npos);
    // Turning the Y axis up would push the drawing above the page, so it is moved down by the
    // paper height: 210 / 25.4 * 96 = 793.70 pixels.
    EXPECT_NE(paper.text.find("<g transform=\"translate(0,793.7007874015749)scale(1,-1)\">"),
              std::string::npos);

    // The same colour 7 in model space stays white, so the switch to grey must depend on writing a
    // layout.
    auto modelWhite = AddLine(*doc->ModelSpace(), {0, 0, 0}, {1, 1, 0});
    modelWhite->SetColor(document::Color(int16_t(7)));
    const Svg model = WriteBlock(doc, *doc->ModelSpace());
    EXPECT_NE(model.text.find("stroke=\"rgb(255,255,255)\""), std::string::npos);
}

TEST(SvgWriter, UnitsWithoutPixelSizeAreRefused)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    auto block = std::make_shared<document::BlockRecord>("KV_FT");
    block->SetUnits(UnitsType::Feet);
    doc->BlockRecords()->Add(block);
    AddLine(*block, {0, 0, 0}, {10, 0, 0});
    // The exception is caught by hand because its kind and parameter name are checked, which
    // EXPECT_THROW could not do.
    try {
        WriteBlock(doc, *block);
        FAIL() << "no error";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_EQ(e.ParamName(), "units");
    }
}

TEST(SvgWriter, ElementsOfEachKindAndTheLeftOut)
{
    using namespace entities;
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    auto model = doc->ModelSpace();
    // The same three points are added twice: closed they must become a polygon, open a polyline.
    for (bool closed : {true, false}) {
        auto lw = std::make_shared<LwPolyline>();
        lw->Vertices().emplace_back(math::XY{0, 0});
        lw->Vertices().emplace_back(math::XY{5, 0});
        lw->Vertices().emplace_back(math::XY{5, 5});
        if (closed) lw->SetFlags(LwPolylineFlags::Closed);
        model->Entities().Add(lw);
    }
    auto ellipse = std::make_shared<Ellipse>();
    ellipse->SetMajorAxisEndPoint({4, 0, 0});
    ellipse->SetRadiusRatio(0.5);
    // An end parameter of 2 pi makes the ellipse full. SVG draws nothing for an arc whose ends
    // coincide, so a full turn has to be split into two arcs.
    ellipse->SetEndParameter(2 * M_PI);
    model->Entities().Add(ellipse);
    auto mtext = std::make_shared<MText>();
    // \P is the paragraph break of MText and gives two lines. The ampersand and the angle brackets
    // would break the XML if they were not escaped.
    mtext->SetValue("one\\Ptwo & <three>");
    mtext->SetAttachmentPoint(AttachmentPointType::MiddleCenter);
    model->Entities().Add(mtext);
    auto text = std::make_shared<TextEntity>();
    text->SetValue("a \"quoted\" text");
    model->Entities().Add(text);
    auto spline = std::make_shared<Spline>();
    model->Entities().Add(spline);
    auto circle = std::make_shared<Circle>();
    circle->SetRadius(2);
    model->Entities().Add(circle);

    const Svg svg = WriteBlock(doc, *model);
    EXPECT_TRUE(WellFormed(svg.text, "kinds")) << svg.text;
    EXPECT_NE(svg.text.find("<polygon"), std::string::npos);
    EXPECT_NE(svg.text.find("<polyline"), std::string::npos);
    EXPECT_NE(svg.text.find("<circle"), std::string::npos);
    // A full ellipse is a path of two arcs.
    const std::regex twoArcs("d=\"M [^\"]* A [^\"]* A [^\"]*\"");
    EXPECT_TRUE(std::regex_search(svg.text, twoArcs));
    // Two lines and the hidden one, centred.
    size_t tspans = 0;
    // Stepping one character past each match finds the next tag and keeps the loop from meeting
    // the same one again.
    for (size_t at = svg.text.find("<tspan"); at != std::string::npos; at = svg.text.find("<tspan", at + 1))
        ++tspans;
    EXPECT_EQ(tspans, 3u);
    EXPECT_NE(svg.text.find("alignment-baseline=\"middle\" text-anchor=\"middle\""), std::string::npos);
    EXPECT_NE(svg.text.find("two &amp; &lt;three&gt;"), std::string::npos);
    // The spline has no element: its comment and a notification.
    EXPECT_NE(svg.text.find("<!--SPLINE | "), std::string::npos);
    // Exactly one message also means that the other kinds in this drawing were written without
    // complaint. The assertion guards the index below.
    ASSERT_EQ(svg.notifications.size(), 1u);
    EXPECT_EQ(svg.notifications[0], "[SPLINE] Entity not implemented.");
}

TEST(SvgWriter, FileIsStagedAndRenders)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    AddLine(*doc->ModelSpace(), {0, 0, 0}, {40, 30, 0});
    auto circle = std::make_shared<entities::Circle>();
    circle->SetCenter({20, 15, 0});
    circle->SetRadius(10);
    doc->ModelSpace()->Entities().Add(circle);
    // A folder of its own makes the file count below meaningful, since nothing else writes into
    // it.
    const auto dir = std::filesystem::temp_directory_path() / ("ostrel_svgw_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "model.svg";
    {
        // The writer's scope ends before the folder is examined, so anything its destructor does
        // has already happened.
        svg::SvgWriter writer(path.string(), doc);
        writer.Write();
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    size_t files = 0;
    // Each regular file adds one, as the bool converts to 1.
    for (const auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u); // no staged file left behind
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WellFormed(text, "file"));
    // Rendering is checked only where rsvg-convert is installed; elsewhere the test ends with the
    // XML check.
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") == 0) {
        const auto png = dir / "model.png";
        EXPECT_EQ(std::system(("rsvg-convert -o '" + png.string() + "' '" + path.string() +
                               "' 2>/dev/null").c_str()),
                  0);
        ASSERT_TRUE(std::filesystem::exists(png));
        std::ifstream p(png, std::ios::binary);
        char magic[8] = {};
        p.read(magic, 8);
        // A PNG file starts with a non-text byte followed by the letters PNG, so the comparison
        // begins at the second byte.
        EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    }
    // Reached only when no assertion above has ended the test; a failed one leaves the folder
    // behind with its files.
    std::filesystem::remove_all(dir);
}
