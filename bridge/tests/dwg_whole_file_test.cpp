// Whole DWG files of drawings without entities: written in every writable version and read
// back, checked against an outside DWG reader and through the conversions.
#include "dwg_older_file_writers.h"
#include "dxf_writer_support.h"
#include "ezdxf_support.h"

#include "document/annotation_context.h"
#include "document/annotation_objects.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/evaluation_graph.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"
#include "entities/multileader.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "outside_reader_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

using namespace ostrel;
using document::ACadVersion;
namespace fs = std::filesystem;

namespace {

// Builds drawings in memory, writes them to DWG bytes, reads those bytes back and compares the two
// documents by table names, dictionary paths and single properties. The helpers gather the notices
// of writer and reader, and the tests turn notices into failures, so a record that is skipped with
// a message does not pass unseen. One test instead hands the same drawing as DWG to a node program
// and as DXF to ezdxf and compares the names both report. The last two tests cover R13 and R2007,
// which this list leaves out, through the writers of dwg_test.
const ACadVersion kWritable[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                 ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

io::Bytes WriteDwg(const std::shared_ptr<document::CadDocument> &doc, std::vector<std::string> *notes = nullptr)
{
    // The stream is shared with the writer and read again after Write, so it has to outlive the
    // writing and stay open.
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, doc);
    // Set before Write: the bytes are taken from the same stream afterwards with ToArray.
    writer.Configuration().CloseStream = false;
    // The lambda copies the pointer, so the caller's vector must live until Write returns. With a
    // null pointer the notices are dropped.
    writer.OnNotification.Add([notes](const void *, const io::NotificationEventArgs &n) {
        if (notes) notes->push_back(n.Message());
    });
    writer.Write();
    return out->ToArray();
}

std::shared_ptr<document::CadDocument> ReadDwg(const io::Bytes &bytes, std::vector<std::string> *notes = nullptr)
{
    // The notice handler goes in with the constructor, so it is in place before anything is read.
    // Unlike WriteDwg there is no stream to keep: the reader gets a stream of its own made from
    // the bytes.
    dwg::DwgReader reader(std::make_shared<io::MemoryStream>(bytes),
                          [notes](const void *, const io::NotificationEventArgs &n) {
                              if (notes) notes->push_back(n.Message());
                          });
    reader.Configuration().Failsafe = false;
    return reader.Read();
}

// Entry names of a dictionary and of the dictionaries below it, as paths.
void DictionaryPaths(const document::CadDictionary &dictionary, const std::string &prefix, std::set<std::string> &out)
{
    // Names and entries are fetched as two lists and paired by index, so both must come in the
    // same order and length.
    const auto names = dictionary.EntryNames();
    const auto entries = dictionary.Entries();
    for (size_t i = 0; i < names.size(); ++i) {
        // The object name is part of the path, so an entry that comes back under its name but as
        // another kind of object makes the sets differ. An entry without an object gets a dash: a
        // null entry "a" at the root gives "/a:-".
        const std::string path = prefix + "/" + names[i] + ":" + (entries[i] ? entries[i]->ObjectName() : "-");
        out.insert(path);
        // The cast gives null for a missing entry as well as for other objects, so both end the
        // descent here. The path with its object name becomes the prefix below: "settings" in
        // "KV_DATA" starts with "/KV_DATA:", then the dictionary's object name, then "/settings:".
        if (auto *sub = dynamic_cast<const document::CadDictionary *>(entries[i].get()))
            DictionaryPaths(*sub, path, out);
    }
}

std::set<std::string> DictionaryPaths(const document::CadDocument &doc)
{
    std::set<std::string> out;
    // Without a root dictionary the set stays empty. The root itself gets no path; its entries
    // start with a slash after the empty prefix.
    if (auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc.RootDictionary()))
        DictionaryPaths(*root, "", out);
    return out;
}

template <class Table>
std::vector<std::string> NamesOf(const Table &table)
{
    // Takes a pointer to the table, as the arrow below shows. A vector rather than a set keeps
    // duplicates, so a table entry read twice makes the comparison fail.
    std::vector<std::string> names;
    for (const auto &e : table->Entries())
        names.push_back(e->Name());
    // Sorting makes the comparison independent of the order in which the entries were stored or
    // read.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

namespace {

// A drawing without entities that uses every object kind of the whole-file writer.
std::shared_ptr<document::CadDocument> RichDocument(ACadVersion v, bool imageDefinition = true)
{
    using namespace document;
    auto doc = std::make_shared<CadDocument>(v);
    doc->Layers()->Add(std::make_shared<Layer>("Walls"));
    doc->Layers()->Add(std::make_shared<Layer>("Doors"));
    // Kept in a variable because the multiline style below refers to this same line type, which
    // must also stand in the table.
    auto dashed = std::make_shared<LineType>("Dashed");
    doc->LineTypes()->Add(std::make_shared<LineType>("Center"));
    doc->LineTypes()->Add(dashed);
    doc->BlockRecords()->Add(std::make_shared<BlockRecord>("Door"));

    // The second argument names the paper space block that goes with the layout. The tests expect
    // exactly these names after reading, so a renumbered block would be noticed.
    auto second = std::make_shared<Layout>("Sheet A", "*Paper_Space0");
    second->SetTabOrder(2);
    // Negative minimum limits, different in x and y, show a lost sign or swapped axes.
    second->SetMinLimits({-5, -6});
    second->SetMaxLimits({420, 297});
    doc->Layouts()->Add(second);
    auto third = std::make_shared<Layout>("Sheet B", "*Paper_Space1");
    third->SetTabOrder(3);
    doc->Layouts()->Add(third);

    auto group = std::make_shared<Group>("Fixtures");
    group->SetDescription("kitchen");
    group->SetSelectable(false);
    doc->Groups()->Add(group);
    doc->Scales()->Add(std::make_shared<Scale>("1:25 kv", 1, 25, false));

    auto style = std::make_shared<MLineStyle>("Wall2");
    // The two flags are joined as integers and cast back to the flag type. The reading test builds
    // the same number to compare with, so a flag that is lost or added shows.
    style->SetFlags(static_cast<MLineStyleFlags>(static_cast<int32_t>(MLineStyleFlags::FillOn) |
                                                 static_cast<int32_t>(MLineStyleFlags::StartRoundCap)));
    auto element = std::make_shared<MLineStyle::Element>();
    element->SetOffset(0.25);
    style->AddElement(element);
    // Sets the line type after the element has joined the style. It is not a default the reader
    // could fill in by itself, so finding "Dashed" again proves that the reference was stored.
    element->SetLineType(dashed);
    doc->MLineStyles()->Add(style);

    auto steel = std::make_shared<Material>("Steel");
    steel->SetDiffuseColorMethod(ColorMethod::Override);
    // Three different channel values, so channels in the wrong order cannot compare equal.
    steel->SetDiffuseColor(Color(uint8_t(90), uint8_t(100), uint8_t(110)));
    steel->SetDiffuseMapFileName("steel.png");
    doc->Materials()->Add(steel);

    auto image = std::make_shared<ImageDefinition>("site");
    image->SetFileName("site.png");
    image->SetSize({640, 480});
    // The image is always built but joins the drawing only on request; the outside reader test
    // leaves it out for the versions where that reader refuses it.
    if (imageDefinition) doc->ImageDefinitions()->Add(image);
    auto pdf = std::make_shared<PdfUnderlayDefinition>();
    pdf->SetName("survey");
    pdf->SetFile("survey.pdf");
    pdf->SetPage("2");
    doc->PdfDefinitions()->Add(pdf);
    auto color = std::make_shared<BookColor>("RAL 3020");
    color->SetColor(Color(uint8_t(204), uint8_t(6), uint8_t(5)));
    doc->Colors()->Add(color);

    auto root = std::dynamic_pointer_cast<CadDictionary>(doc->RootDictionary());
    auto kv = std::make_shared<CadDictionary>("KV_DATA");
    // Added under its own name, the one given to its constructor, while the geographic data below
    // is added with its key spelled out.
    root->Add(kv);
    auto record = std::make_shared<XRecord>("settings");
    // One text, one real and one integer value. The tests address them by position, so their order
    // is part of what is checked: index 0 is "north", index 2 is 77.
    record->CreateEntry(1, std::string("north"));
    record->CreateEntry(40, 2.5);
    record->CreateEntry(90, int32_t(77));
    kv->Add(record);
    auto filter = std::make_shared<SpatialFilter>("SPATIAL");
    filter->BoundaryPoints() = {{0, 0}, {10, 0}, {10, 5}};
    kv->Add(filter);
    auto geo = std::make_shared<GeoData>();
    geo->SetName("ACAD_GEOGRAPHICDATA");
    // Makes the geographic data refer to model space, so the reader must resolve a handle to a
    // block record; the test checks the name of that block.
    geo->SetHostBlock(doc->ModelSpace());
    geo->SetCoordinateSystemDefinition("WGS84");
    root->Add("ACAD_GEOGRAPHICDATA", geo);
    auto sort = std::make_shared<SortEntitiesTable>(doc->ModelSpace());
    kv->Add(sort);
    return doc;
}

// Notices of what this build leaves out on purpose or has no writer for yet.
bool Expected(const std::string &note)
{
    // The viewport notice is matched by any text that contains the class name, the table style
    // notice only by its whole text. Only notices from writing are filtered this way; those from
    // reading all count as failures.
    return note.find("Ostrel.Entities.Viewport") != std::string::npos ||
           note == "Object type not implemented Ostrel.Objects.TableStyle";
}

} // namespace

// Dictionary paths of what the file holds: every kind is written.
std::set<std::string> WrittenPaths(const document::CadDocument &doc) { return DictionaryPaths(doc); }

TEST(DwgWholeFile, DefaultDocumentComesBackInEveryVersion)
{
    for (ACadVersion v : kWritable) {
        SCOPED_TRACE(dwg::VersionName(v));
        auto doc = std::make_shared<document::CadDocument>(v);
        std::vector<std::string> notes;
        const io::Bytes file = WriteDwg(doc, &notes);
        // The notices are checked before reading, so a record left out by the writer is reported
        // as such and not only as a difference further down.
        for (const auto &n : notes)
            if (!Expected(n)) ADD_FAILURE() << n;
        std::vector<std::string> readNotes;
        auto back = ReadDwg(file, &readNotes);
        for (const auto &n : readNotes)
            ADD_FAILURE() << n;
        EXPECT_EQ(back->Header()->Version(), v);
        EXPECT_EQ(NamesOf(back->Layers()), NamesOf(doc->Layers()));
        EXPECT_EQ(NamesOf(back->BlockRecords()), NamesOf(doc->BlockRecords()));
        // Compares the whole tree of named objects at once, so both a missing and an extra entry
        // fail.
        EXPECT_EQ(DictionaryPaths(*back), WrittenPaths(*doc));
        // A failed ASSERT returns from the whole test body, so the later versions are not tried
        // either. It is needed here because the next line follows the pointer.
        ASSERT_TRUE(back->Layouts()->GetEntry("Layout1"));
        // Compares pointers, not names: the layout must refer to the very block record the
        // document gives as its paper space, not to a second one of the same name.
        EXPECT_EQ(back->Layouts()->GetEntry("Layout1")->AssociatedBlock(), back->PaperSpace());
        EXPECT_EQ(back->Layouts()->GetEntry("Model")->AssociatedBlock(), back->ModelSpace());
    }
}

TEST(DwgWholeFile, DrawingWithEveryObjectKindComesBackInEveryVersion)
{
    using namespace document;
    for (ACadVersion v : kWritable) {
        SCOPED_TRACE(dwg::VersionName(v));
        auto doc = RichDocument(v);
        // Set on the document, not in RichDocument, because only this test checks the summary
        // information.
        doc->SummaryInfo()->Title = "Kitchen";
        std::vector<std::string> notes;
        const io::Bytes file = WriteDwg(doc, &notes);
        for (const auto &n : notes)
            if (!Expected(n)) ADD_FAILURE() << n;
        std::vector<std::string> readNotes;
        auto back = ReadDwg(file, &readNotes);
        for (const auto &n : readNotes)
            ADD_FAILURE() << n;
        EXPECT_EQ(NamesOf(back->Layers()), NamesOf(doc->Layers()));
        EXPECT_EQ(NamesOf(back->LineTypes()), NamesOf(doc->LineTypes()));
        EXPECT_EQ(NamesOf(back->BlockRecords()), NamesOf(doc->BlockRecords()));
        EXPECT_EQ(DictionaryPaths(*back), WrittenPaths(*doc));

        // Layouts keep their blocks, tabs and limits; the second paper space keeps its name.
        auto sheet = back->Layouts()->GetEntry("Sheet A");
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->TabOrder(), 2);
        EXPECT_EQ(sheet->MinLimits(), math::XY(-5, -6));
        EXPECT_EQ(sheet->MaxLimits(), math::XY(420, 297));
        ASSERT_TRUE(sheet->AssociatedBlock());
        EXPECT_EQ(sheet->AssociatedBlock()->Name(), "*Paper_Space0");
        ASSERT_TRUE(back->Layouts()->GetEntry("Sheet B"));
        EXPECT_EQ(back->Layouts()->GetEntry("Sheet B")->AssociatedBlock()->Name(), "*Paper_Space1");

        auto group = back->Groups()->GetEntry("Fixtures");
        ASSERT_TRUE(group);
        EXPECT_EQ(group->Description(), "kitchen");
        EXPECT_FALSE(group->Selectable());
        auto scale = back->Scales()->GetEntry("1:25 kv");
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->DrawingUnits(), 25);
        // The multiline style's element keeps its own line type before R2018 as from it on.
        auto style = back->MLineStyles()->GetEntry("Wall2");
        ASSERT_TRUE(style);
        EXPECT_EQ(static_cast<int32_t>(style->Flags()),
                  static_cast<int32_t>(MLineStyleFlags::FillOn) | static_cast<int32_t>(MLineStyleFlags::StartRoundCap));
        // Exactly one element: the style must come back without the element being lost, doubled or
        // joined by a default one.
        ASSERT_EQ(style->Elements().size(), 1u);
        ASSERT_TRUE(style->Elements()[0]->GetLineType());
        EXPECT_EQ(style->Elements()[0]->GetLineType()->Name(), "Dashed");
        auto steel = back->Materials()->GetEntry("Steel");
        ASSERT_TRUE(steel);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ(steel->DiffuseColor().GetRgb(), (std::array<uint8_t, 3>{90, 100, 110}));
        EXPECT_EQ(steel->DiffuseMapFileName().value_or(""), "steel.png");
        auto image = back->ImageDefinitions()->GetEntry("site");
        ASSERT_TRUE(image);
        EXPECT_EQ(image->FileName().value_or(""), "site.png");
        EXPECT_EQ(image->GetSize(), math::XY(640, 480));
        auto pdf = back->PdfDefinitions()->GetEntry("survey");
        ASSERT_TRUE(pdf);
        EXPECT_EQ(pdf->Page().value_or(""), "2");
        // The colour is added as "RAL 3020" but looked up with a leading dollar sign. It is
        // checked only from AC1018 on, so for AC1014 and AC1015 this pointer may be null and is
        // not followed.
        auto color = back->Colors()->GetEntry("$RAL 3020");
        if (v >= ACadVersion::AC1018) {
            ASSERT_TRUE(color);
            EXPECT_EQ(color->GetColor().GetRgb(), (std::array<uint8_t, 3>{204, 6, 5}));
        }
        auto root = std::dynamic_pointer_cast<CadDictionary>(back->RootDictionary());
        auto kv = root->GetEntry<CadDictionary>("KV_DATA");
        ASSERT_TRUE(kv);
        auto record = kv->GetEntry<XRecord>("settings");
        ASSERT_TRUE(record);
        ASSERT_EQ(record->Entries().size(), 3u);
        EXPECT_EQ(record->Entries()[0]->Value().ToString(), "north");
        // The value was stored as int32_t but is asked for as int64_t after reading. If it holds
        // another type, the -1 makes the comparison fail instead of following an empty result.
        EXPECT_EQ(record->Entries()[2]->Value().TryGet<int64_t>() ? *record->Entries()[2]->Value().TryGet<int64_t>() : -1, 77);
        auto geo = root->GetEntry<GeoData>("ACAD_GEOGRAPHICDATA");
        ASSERT_TRUE(geo);
        EXPECT_EQ(geo->CoordinateSystemDefinition(), "WGS84");
        ASSERT_TRUE(geo->HostBlock());
        EXPECT_EQ(geo->HostBlock()->Name(), "*Model_Space");
        auto filter = kv->GetEntry<SpatialFilter>("SPATIAL");
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->BoundaryPoints().size(), 3u);
        // The title is expected only from AC1018 on. For AC1014 and AC1015 the test demands an
        // empty title, so it would also fail if one appeared there.
        EXPECT_EQ(back->SummaryInfo()->Title, v >= ACadVersion::AC1018 ? "Kitchen" : "");
    }
}

namespace {

// What the command prints, with its error output when `errors` is set.
std::string RunCommand(const std::string &command, bool errors = true)
{
    // The text stays empty when the command cannot be started, and the exit status is not passed
    // on. Callers therefore have to judge success by the text itself.
    std::string out;
    // The redirection is appended to the command line and carried out by the shell. With errors
    // merged, a failure message ends up in the returned text; otherwise it is thrown away.
    if (FILE *p = popen((command + (errors ? " 2>&1" : " 2>/dev/null")).c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The strings of the JSON array named `key` in one line of the outside reader's output.
std::multiset<std::string> JsonStrings(const std::string &json, const std::string &key)
{
    // A multiset ignores the order of the names but still counts duplicates. A missing key gives
    // an empty set, the same as an empty array.
    std::multiset<std::string> out;
    size_t at = json.find("\"" + key + "\":[");
    if (at == std::string::npos) return out;
    // Steps over the key's two quotes, the colon and the bracket. For "layers" that is 6 + 4 = 10
    // characters, which leaves the position on the first value's opening quote or on the closing
    // bracket.
    at += key.size() + 4;
    // Runs as long as a value starts here. For ["0","Walls"] it takes 0, skips the comma, takes
    // Walls and stops at the bracket.
    while (at < json.size() && json[at] == '"') {
        const size_t end = json.find('"', at + 1);
        // Output that breaks off inside a string ends the search with the names found so far.
        if (end == std::string::npos) break;
        out.insert(json.substr(at + 1, end - at - 1));
        at = end + 1;
        if (at < json.size() && json[at] == ',') ++at;
    }
    return out;
}

// The layer names, then the block names, ezdxf reads in a DXF file: "L name" and "B name" lines.
// Entries ezdxf makes itself on loading (Defpoints, arrow blocks) take handles from $HANDSEED on.
const char *kEzdxfNames = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
seed = int(doc.header['$HANDSEED'], 16)
for layer in doc.layers:
    if int(layer.dxf.handle, 16) < seed:
        print('L', layer.dxf.name)
for block in doc.blocks:
    if int(block.block_record.dxf.handle, 16) < seed:
        print('B', block.name)
)PY";

} // namespace

TEST(DwgWholeFile, OutsideReaderNamesTheLayersAndBlocksEzdxfReadsInOurDxf)
{
    const std::string package = outside_test::OutsideReaderPackage();
    // The process number keeps test runs that go on at the same time out of each other's
    // directory.
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_whole_outside_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path py = dir / "names.py";
    // The temporary stream is closed at the end of the statement, so the script is complete on
    // disk before python reads it.
    std::ofstream(py) << kEzdxfNames;
    for (ACadVersion v : kWritable) {
        for (bool rich : {false, true}) {
            SCOPED_TRACE(dwg::VersionName(v) + (rich ? " rich" : " default"));
            // Before R2007 the outside reader reads an image definition with one handle more than
            // the record has (an external reference block, as for table entries) and refuses it.
            auto doc = rich ? RichDocument(v, v >= ACadVersion::AC1021) : std::make_shared<document::CadDocument>(v);
            // Gives the default drawing a layer of its own, so it has at least two, which is the
            // lower bound checked below. The rich drawing brings Walls and Doors and so reaches
            // three.
            if (!rich) doc->Layers()->Add(std::make_shared<document::Layer>("Walls"));
            // The Standard style as AutoCAD and ezdxf write it. From R2007 on the outside reader
            // reads a style record with the older table-entry fields, 18 bits ahead of the file,
            // and with a style of empty font and zero heights it then runs past the record.
            auto standard = (*doc->TextStyles())["Standard"];
            standard->SetFilename("txt");
            standard->SetLastHeight(2.5);
            const fs::path dwgPath = dir / "drawing.dwg";
            const fs::path dxfPath = dir / "drawing.dxf";
            const io::Bytes bytes = WriteDwg(doc);
            // Binary mode keeps the bytes unchanged, and the file is closed at the end of the
            // statement, before node opens it.
            std::ofstream(dwgPath, std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            dxf::DxfWriter::Write(dxfPath.string(), doc, false);

            const std::string outside = RunCommand("LIBDXFRW_WEB_DIR='" + package + "' node '" + OSTREL_SOURCE_DIR +
                                                   "/bridge/tests/tools/dwg_outside_read.mjs' '" + dwgPath.string() + "'");
            // Searching backwards from position 0 tests only the start of the text, so this is a
            // prefix check. As the error output is merged in, a warning printed ahead of the JSON
            // fails here too.
            ASSERT_EQ(outside.rfind("{\"ok\":true,\"version\":\"" + dwg::VersionName(v) + "\",\"error\":\"BAD_NONE\"", 0), 0u)
                << "node with @mlightcad/libdxfrw-web (scripts/setup installs it): " << outside;

            // ezdxf warns on stderr about the GeoData version of R2000 files.
            const std::string names =
                RunCommand("/usr/bin/python3 '" + py.string() + "' '" + dxfPath.string() + "'", false);
            std::multiset<std::string> layers, blocks;
            // Only standard output is split into lines here. Warnings mixed in would carry neither
            // prefix and be reported as failures.
            std::istringstream lines(names);
            for (std::string line; std::getline(lines, line);) {
                // The name is everything after the two characters of the prefix, so names with
                // spaces stay whole: "L Wall 2" gives "Wall 2".
                if (line.rfind("L ", 0) == 0) layers.insert(line.substr(2));
                else if (line.rfind("B ", 0) == 0) blocks.insert(line.substr(2));
                else ADD_FAILURE() << "python3-ezdxf: " << names;
            }
            // If python or ezdxf is missing, the output is empty and the loop above finds nothing
            // to complain about. This lower bound is what reports that case.
            EXPECT_GE(layers.size(), rich ? 3u : 2u) << "python3-ezdxf: " << names;
            EXPECT_EQ(JsonStrings(outside, "layers"), layers);
            EXPECT_EQ(JsonStrings(outside, "blocks"), blocks);
        }
    }
    // Reached only when no assertion has ended the test, so after such a failure the last drawings
    // are still in the directory.
    fs::remove_all(dir);
}

TEST(DwgWholeFile, R13AndR2007FilesOfOurRecordsReadTheSame)
{
    // The two versions the library reads but does not write, against the R2004 file of the same
    // drawing.
    for (bool rich : {false, true}) {
        // Each call builds a fresh drawing, so no document is written twice in different versions.
        auto make = [&](ACadVersion v) { return rich ? RichDocument(v) : std::make_shared<document::CadDocument>(v); };
        // The reference is itself written and read back, so both sides of the comparison have been
        // through a file.
        auto r2004 = ReadDwg(WriteDwg(make(ACadVersion::AC1018)));
        for (ACadVersion v : {ACadVersion::AC1012, ACadVersion::AC1021}) {
            SCOPED_TRACE(dwg::VersionName(v) + (rich ? " rich" : " default"));
            auto doc = make(v);
            std::vector<std::string> notes;
            // Each version has its own writer in dwg_test, but both files go through the same
            // reader as all others.
            auto back = ReadDwg(v == ACadVersion::AC1012 ? dwg_test::WriteR13(doc) : dwg_test::WriteR2007(doc), &notes);
            for (const auto &n : notes)
                ADD_FAILURE() << n;
            EXPECT_EQ(back->Header()->Version(), v);
            EXPECT_EQ(NamesOf(back->Layers()), NamesOf(r2004->Layers()));
            EXPECT_EQ(NamesOf(back->LineTypes()), NamesOf(r2004->LineTypes()));
            EXPECT_EQ(NamesOf(back->BlockRecords()), NamesOf(r2004->BlockRecords()));
            EXPECT_EQ(DictionaryPaths(*back), DictionaryPaths(*r2004));
            for (const auto &layout : r2004->Layouts()->Items()) {
                SCOPED_TRACE(layout->Name());
                auto got = back->Layouts()->GetEntry(layout->Name());
                ASSERT_TRUE(got);
                EXPECT_EQ(got->TabOrder(), layout->TabOrder());
                EXPECT_EQ(got->MinLimits(), layout->MinLimits());
                ASSERT_TRUE(got->AssociatedBlock());
                // Names are compared because the two documents hold separate block records; their
                // pointers could never be equal.
                EXPECT_EQ(got->AssociatedBlock()->Name(), layout->AssociatedBlock()->Name());
            }
            // The checks below look for objects that only RichDocument adds; the default drawing
            // has no "KV_DATA" to follow.
            if (!rich) continue;
            auto root = std::dynamic_pointer_cast<document::CadDictionary>(back->RootDictionary());
            auto record = root->GetEntry<document::CadDictionary>("KV_DATA")->GetEntry<document::XRecord>("settings");
            ASSERT_TRUE(record);
            ASSERT_EQ(record->Entries().size(), 3u);
            EXPECT_EQ(record->Entries()[0]->Value().ToString(), "north");
            auto group = back->Groups()->GetEntry("Fixtures");
            ASSERT_TRUE(group);
            EXPECT_EQ(group->Description(), "kitchen");
            auto style = back->MLineStyles()->GetEntry("Wall2");
            ASSERT_TRUE(style);
            ASSERT_EQ(style->Elements().size(), 1u);
            ASSERT_TRUE(style->Elements()[0]->GetLineType());
            EXPECT_EQ(style->Elements()[0]->GetLineType()->Name(), "Dashed");
            auto image = back->ImageDefinitions()->GetEntry("site");
            ASSERT_TRUE(image);
            EXPECT_EQ(image->FileName().value_or(""), "site.png");
        }
    }
}

// The records of the modeler geometry, fields, contexts, multileaders and dynamic blocks in
// whole R13 and R2007 files (dynamic-block data on).
TEST(DwgWholeFile, R13AndR2007FilesOfSolidsFieldsMultileadersAndDynamicBlocksRead)
{
    using namespace document;
    // A short ACIS text with a single body record. The test does not interpret it but expects the
    // same bytes back.
    const std::string sat = "700 0 1 0\n@6 Ostrel @12 ACIS 700 NT @24 Mon Dec 28 10:00:00 2026\n"
                            "1 9.9999999999999995e-07 1e-10\nbody $-1 -1 $-1 $1 $-1 $-1 #\nEnd-of-ACIS-data\n";
    for (ACadVersion v : {ACadVersion::AC1012, ACadVersion::AC1021}) {
        SCOPED_TRACE(dwg::VersionName(v));
        auto doc = std::make_shared<CadDocument>(v);
        auto solid = std::make_shared<entities::Solid3D>();
        solid->SetAcisData(std::vector<uint8_t>(sat.begin(), sat.end()));
        doc->ModelSpace()->Entities().Add(solid);
        auto leader = std::make_shared<entities::MultiLeader>();
        doc->ModelSpace()->Entities().Add(leader);
        leader->ContextData()->SetHasTextContents(true);
        leader->ContextData()->SetTextLabel("Note");

        auto root = std::static_pointer_cast<CadDictionary>(doc->RootDictionary());
        auto field = std::make_shared<Field>();
        field->FieldCode = "%<\\_FldIdx 0>%";
        auto child = std::make_shared<Field>();
        child->FieldCode = "\\AcVar Date";
        auto fields = std::make_shared<CadDictionary>();
        root->Add("FIELDS", fields);
        fields->Add("MAIN", field);
        // Puts the second field below the first, so it is reached through its parent and not
        // through the dictionary.
        field->Children().Add(child);
        auto list = std::make_shared<FieldList>();
        list->Fields().push_back(field);
        // Takes out whatever the new document holds under this key, so that the list built here is
        // the one stored under it.
        root->Remove("ACAD_FIELDLIST");
        root->Add("ACAD_FIELDLIST", list);

        auto block = std::make_shared<BlockRecord>("DOOR");
        doc->BlockRecords()->Add(block);
        auto leaf = std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{0, 9, 0});
        block->Entities().Add(leaf);
        auto insert = std::make_shared<entities::Insert>(block);
        doc->ModelSpace()->Entities().Add(insert);
        auto context = std::make_shared<BlockReferenceObjectContextData>();
        context->SetXScale(2);
        // The context data hangs on the insert through its extension dictionary, so it comes back
        // only if that dictionary is written and read along with the entity.
        std::static_pointer_cast<CadDictionary>(insert->CreateExtendedDictionary())->Add("*A1", context);
        auto visibility = std::make_shared<BlockVisibilityParameter>();
        // The same line is named twice, by the parameter and by its state "Open". Both are
        // references to an entity that the block owns.
        visibility->Entities() = {leaf};
        BlockVisibilityParameter::State state;
        state.Name = "Open";
        state.Entities = {leaf};
        visibility->AddState(std::move(state));
        auto graph = std::make_shared<EvaluationGraph>();
        graph->CreateNode()->SetExpression(visibility);
        // The graph is attached to the block record, not to the insert, and under the entry name
        // that the class itself defines.
        std::static_pointer_cast<CadDictionary>(block->CreateExtendedDictionary())
            ->Add(EvaluationGraph::DictionaryEntryName, graph);

        std::vector<std::string> notes;
        auto back = ReadDwg(v == ACadVersion::AC1012 ? dwg_test::WriteR13(doc, true) : dwg_test::WriteR2007(doc, true), &notes);
        for (const auto &n : notes)
            ADD_FAILURE() << n;
        EXPECT_EQ(back->Header()->Version(), v);
        // Objects are found again by the handle they have in the written document, so the test
        // also relies on the file keeping handles unchanged.
        auto readSolid = back->GetCadObject<entities::Solid3D>(solid->Handle());
        ASSERT_TRUE(readSolid && readSolid->AcisData());
        EXPECT_EQ(*readSolid->AcisData(), *solid->AcisData());
        auto readLeader = back->GetCadObject<entities::MultiLeader>(leader->Handle());
        ASSERT_TRUE(readLeader);
        EXPECT_EQ(readLeader->ContextData()->TextLabel(), "Note");
        auto readField = back->GetCadObject<Field>(field->Handle());
        ASSERT_TRUE(readField);
        ASSERT_EQ(readField->Children().Count(), 1u);
        EXPECT_EQ(readField->Children()[0]->FieldCode, child->FieldCode);
        auto readList = back->GetCadObject<FieldList>(list->Handle());
        ASSERT_TRUE(readList);
        ASSERT_EQ(readList->Fields().size(), 1u);
        // The list must refer to the same field object that the handle lookup returns; a copy with
        // equal content would fail.
        EXPECT_EQ(readList->Fields()[0].get(), readField.get());
        auto readContext = back->GetCadObject<BlockReferenceObjectContextData>(context->Handle());
        ASSERT_TRUE(readContext);
        EXPECT_EQ(readContext->XScale(), 2);
        auto readGraph = back->GetCadObject<EvaluationGraph>(graph->Handle());
        ASSERT_TRUE(readGraph);
        ASSERT_EQ(readGraph->Nodes().size(), 1u);
        auto readVisibility = std::dynamic_pointer_cast<BlockVisibilityParameter>(readGraph->Nodes()[0]->Expression());
        ASSERT_TRUE(readVisibility);
        // A plain pointer to a state of the parameter just read, so it is used only while
        // readVisibility is held.
        const auto *open = readVisibility->States().Find("Open");
        ASSERT_TRUE(open);
        ASSERT_EQ(open->Entities.size(), 1u);
        // The line read back is a new object, so its handle is what shows that the state refers to
        // the right entity.
        EXPECT_EQ(open->Entities[0]->Handle(), leaf->Handle());
    }
}
