// Whole documents through the OBJECTS reader: drawings written by python3-ezdxf (ASCII and
// binary) read with their dictionaries, layouts, groups, styles, records and definitions, and
// documents of our own writer read back unchanged.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/annotation_objects.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "document/line_type.h"
#include "document/mline_style.h"
#include "document/multileader_style.h"
#include "document/object_collections.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "dxf_writer_support.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "ezdxf_support.h"
#include "io/stream.h"

namespace {

using namespace ostrel;
using document::CadDictionary;

// Strict read from memory: errors in the file throw, so a test fails at the read instead of on a
// half-filled document. The configuration is a local passed by address and lives until Read
// returns.
std::shared_ptr<document::CadDocument> readBytes(const std::string &bytes)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    config.KeepUnknownEntities = true;
    config.KeepUnknownNonGraphicalObjects = true;
    auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
    return dxf::DxfReader::Read(stream, &config);
}

// The same strict settings as readBytes, but through the overload that takes a path.
std::shared_ptr<document::CadDocument> readFile(const std::string &path)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    config.KeepUnknownEntities = true;
    config.KeepUnknownNonGraphicalObjects = true;
    return dxf::DxfReader::Read(path, &config);
}

// Null when the document has no root or the root is not a CadDictionary.
std::shared_ptr<CadDictionary> root(const document::CadDocument &doc)
{
    return std::dynamic_pointer_cast<CadDictionary>(doc.RootDictionary());
}

// Lines "key|value|value..." printed by the script, by key.
std::multimap<std::string, std::vector<std::string>> facts(const std::string &printed)
{
    // A multimap, because the script prints several rows with the key "layout". Rows with equal
    // keys keep the order in which they were printed.
    std::multimap<std::string, std::vector<std::string>> out;
    std::istringstream in(printed);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '|');) fields.push_back(field);
        // A row needs a key and at least one value, so blank lines are passed over. For example
        // "scales|17" is stored as the key "scales" with the single field "17".
        if (fields.size() < 2) continue;
        const std::string key = fields[0];
        fields.erase(fields.begin());
        out.emplace(key, fields);
    }
    return out;
}

// The root's entries that hold something, in order (the writer leaves empty dictionaries out).
std::vector<std::string> filledEntries(const document::CadDocument &doc)
{
    std::vector<std::string> out;
    for (const auto &name : root(doc)->EntryNames()) {
        auto entry = root(doc)->GetEntry<document::NonGraphicalObject>(name);
        auto dict = std::dynamic_pointer_cast<CadDictionary>(entry);
        // An entry that is not a dictionary counts as filled, and a dictionary counts when it has
        // entries. The material dictionary is left out of the comparison whatever it holds.
        if (name != CadDictionary::AcadMaterial && (!dict || dict->Count() > 0)) out.push_back(name);
    }
    return out;
}

// Turns a printed handle into its number, "1F" into 31. Text that does not start with a
// hexadecimal number makes stoull throw, which fails the test.
uint64_t hexValue(const std::string &text) { return std::stoull(text, nullptr, 16); }

// Builds one drawing, saves it as ASCII and as binary under the base path in its first argument,
// then prints the facts to check. Both files come from the same document, so one printout serves
// for both. The rows have the form that facts() splits: a key, then values separated by bars.
const char *kEzdxfScript = R"PY(
import sys, ezdxf
doc = ezdxf.new('R2018')
msp = doc.modelspace()
a = msp.add_line((0, 0), (1, 0))
b = msp.add_circle((0, 0), 1)
g = doc.groups.new('DOORS', description='the doors')
g.extend([a, b])
doc.layouts.new('Sheet B')
doc.layouts.new('Sheet A')
lay = doc.layouts.get('Layout1')
lay.page_setup(size=(420, 297), margins=(10, 10, 10, 10), units='mm', scale=(1, 50))
st = doc.mline_styles.new('Twin')
st.elements.append(0.5, 1)
st.elements.append(-0.5, 5)
xr = doc.objects.add_xrecord(doc.rootdict.dxf.handle)
xr.reset([(1, 'text'), (40, 1.5), (10, (1, 2, 3)), (330, a.dxf.handle)])
doc.rootdict['KV_XREC'] = xr
doc.add_image_def('photo.png', size_in_pixel=(640, 480))
ms = doc.mleader_styles.new('Callout')
ms.dxf.char_height = 3.5
ms.dxf.text_style_handle = doc.styles.get('Standard').dxf.handle
ms.dxf.leader_linetype_handle = doc.linetypes.get('Continuous').dxf.handle
doc.saveas(sys.argv[1] + '.dxf')
doc.saveas(sys.argv[1] + '.bin.dxf', fmt='bin')
for l in doc.layouts:
    d = l.dxf_layout.dxf
    print('|'.join(['layout', l.name, str(d.taborder), d.handle, d.block_record_handle]))
print('|'.join(['group', g.dxf.handle, a.dxf.handle, b.dxf.handle]))
print('|'.join(['root'] + list(doc.rootdict.keys())))
print('|'.join(['scales', str(len(doc.rootdict['ACAD_SCALELIST']))]))
print('|'.join(['mleaderstyle', ms.dxf.handle, ms.dxf.text_style_handle, ms.dxf.leader_linetype_handle]))
)PY";

TEST(DxfReaderObjectsDocuments, EzdxfDrawingsKeepTheirObjects)
{
    char folder[] = "/tmp/ostrel_objects_XXXXXX";
    // Both temporary names are filled in place, which is why they are writable arrays and not
    // string literals.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = std::string(folder) + "/drawing";
    char scriptPath[] = "/tmp/ostrel_objects_script_XXXXXX";
    const int fd = mkstemp(scriptPath);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    fputs(kEzdxfScript, f);
    // Closing flushes the script to disk and also closes the descriptor that fdopen took over. It
    // has to happen before Python starts, or the interpreter could read an empty file.
    fclose(f);
    std::string printed;
    // Error output is discarded, so a missing interpreter or module shows up as missing rows, not
    // as text mixed in with the facts.
    if (FILE *p = popen(("/usr/bin/python3 " + std::string(scriptPath) + " " + base + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) printed.append(buf, n);
        pclose(p);
    }
    std::remove(scriptPath);
    const auto expected = facts(printed);
    // Model, Layout1 and the two added sheets make four. The printed text is attached to show how
    // far the script got.
    ASSERT_EQ(expected.count("layout"), 4u) << printed;

    // Both forms are held to the same expectations, so a difference between the ASCII and the
    // binary reader shows up under its suffix.
    for (const std::string suffix : {".dxf", ".bin.dxf"}) {
        SCOPED_TRACE(suffix);
        std::shared_ptr<document::CadDocument> doc;
        ASSERT_NO_THROW(doc = readFile(base + suffix));
        ASSERT_TRUE(doc && doc->Layouts());

        // The root's entries in file order, before the named dictionaries the document adds.
        const auto &fileNames = expected.find("root")->second;
        auto names = root(*doc)->EntryNames();
        // Has to precede the resize, which would otherwise lengthen a short list with empty names.
        ASSERT_GE(names.size(), fileNames.size());
        names.resize(fileNames.size());
        EXPECT_EQ(names, fileNames);

        // Layouts: names, tab order, their records and the plot settings of Layout1.
        auto range = expected.equal_range("layout");
        for (auto it = range.first; it != range.second; ++it) {
            const auto &row = it->second;
            // The key is already gone, leaving the name, the tab order, the layout's handle and
            // the handle of its block record.
            ASSERT_EQ(row.size(), 4u);
            auto layout = doc->Layouts()->GetEntry(row[0]);
            ASSERT_TRUE(layout) << row[0];
            EXPECT_EQ(layout->TabOrder(), std::stoi(row[1])) << row[0];
            EXPECT_EQ(layout->Handle(), hexValue(row[2])) << row[0];
            // The layout must be linked to a real block record and not merely remember its handle.
            ASSERT_TRUE(layout->AssociatedBlock()) << row[0];
            EXPECT_EQ(layout->AssociatedBlock()->Handle(), hexValue(row[3])) << row[0];
        }
        auto sheet = doc->Layouts()->GetEntry("Layout1");
        ASSERT_TRUE(sheet);
        // These values come from the page_setup call: a 420 by 297 sheet, margins of 10 and a
        // scale of 1 to 50.
        EXPECT_EQ(sheet->PaperWidth(), 420);
        EXPECT_EQ(sheet->PaperHeight(), 297);
        EXPECT_EQ(sheet->UnprintableMargin().Left, 10);
        EXPECT_EQ(sheet->NumeratorScale(), 1);
        EXPECT_EQ(sheet->DenominatorScale(), 50);

        // The group with its two entities.
        const auto &handles = expected.find("group")->second;
        ASSERT_EQ(handles.size(), 3u);
        const std::string &groupHandle = handles[0], &lineHandle = handles[1], &circleHandle = handles[2];
        auto doors = doc->Groups()->GetEntry("DOORS");
        ASSERT_TRUE(doors);
        EXPECT_EQ(doors->Handle(), hexValue(groupHandle));
        EXPECT_EQ(doors->Description(), "the doors");
        ASSERT_EQ(doors->Entities().size(), 2u);
        // The order inside the group counts: the line was added before the circle.
        EXPECT_EQ(doors->Entities()[0]->Handle(), hexValue(lineHandle));
        EXPECT_EQ(doors->Entities()[1]->Handle(), hexValue(circleHandle));

        // The multiline style and its elements.
        auto twin = doc->MLineStyles()->GetEntry("Twin");
        ASSERT_TRUE(twin);
        ASSERT_EQ(twin->Elements().size(), 2u);
        EXPECT_EQ(twin->Elements()[0]->Offset(), 0.5);
        EXPECT_EQ(twin->Elements()[1]->GetColor(), document::Color(int16_t(5)));
        EXPECT_TRUE(doc->MLineStyles()->GetEntry("Standard"));

        // The record with its handle linked to the line.
        auto record = root(*doc)->GetEntry<document::XRecord>("KV_XREC");
        ASSERT_TRUE(record);
        // The point is one entry although the file spreads it over the groups 10, 20 and 30, so
        // the four values set by the script give four entries and not six.
        ASSERT_EQ(record->Entries().size(), 4u);
        EXPECT_EQ(record->Entries()[0]->Value(), document::DxfValue(std::string("text")));
        EXPECT_EQ(record->Entries()[2]->Value(), document::DxfValue(math::XYZ{1, 2, 3}));
        // Entry 3 was a handle in the file. After the read it has to lead to the line object
        // itself.
        auto linked = record->Entries()[3]->GetReference();
        ASSERT_TRUE(linked);
        EXPECT_EQ(linked->Handle(), hexValue(lineHandle));

        // The image definition and the standard scales.
        auto images = doc->ImageDefinitions()->Items();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0]->FileName(), std::optional<std::string>("photo.png"));
        EXPECT_EQ(images[0]->GetSize(), math::XY(640, 480));
        // The number of scales comes from the script, so the test does not depend on how many a
        // new drawing contains.
        EXPECT_EQ(doc->Scales()->Items().size(), std::stoul(expected.find("scales")->second.at(0)));

        // The multileader style with its text style and leader line type.
        const auto &leaderStyle = expected.find("mleaderstyle")->second;
        ASSERT_EQ(leaderStyle.size(), 3u);
        auto callout = doc->MLeaderStyles()->GetEntry("Callout");
        ASSERT_TRUE(callout);
        EXPECT_EQ(callout->Handle(), hexValue(leaderStyle[0]));
        EXPECT_EQ(callout->TextHeight(), 3.5);
        ASSERT_TRUE(callout->GetTextStyle());
        EXPECT_EQ(callout->GetTextStyle()->Handle(), hexValue(leaderStyle[1]));
        ASSERT_TRUE(callout->LeaderLineType());
        EXPECT_EQ(callout->LeaderLineType()->Handle(), hexValue(leaderStyle[2]));
        // The style made by the script must not push out the one called Standard.
        EXPECT_TRUE(doc->MLeaderStyles()->GetEntry("Standard"));
    }
    std::remove((base + ".dxf").c_str());
    std::remove((base + ".bin.dxf").c_str());
    // A folder can be removed only when it is empty, so both drawings go first.
    rmdir(folder);
}

// A document of our own writer reads back with the same objects.
TEST(DxfReaderObjectsDocuments, WrittenObjectsReadBack)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    auto line = std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{5, 5, 0});
    auto circle = std::make_shared<entities::Circle>();
    doc->ModelSpace()->Entities().Add(line);
    doc->ModelSpace()->Entities().Add(circle);

    auto group = std::make_shared<document::Group>("WALLS");
    group->SetDescription("outer walls");
    // Set to false so that the value has to come from the file: the check below would fail if the
    // group came back selectable.
    group->SetSelectable(false);
    doc->Groups()->Add(group);
    group->Add(line);
    group->Add(circle);

    auto layout = doc->PaperSpace()->GetLayout();
    layout->SetPageName("A3 sheet");
    layout->SetNumeratorScale(1);
    layout->SetDenominatorScale(20);
    // Four different margins, so that a swapped pair is noticed; the last argument is the top one,
    // checked as 4 after the read.
    layout->SetUnprintableMargin(document::PaperMargin(1, 2, 3, 4));
    layout->SetTabOrder(3);

    // The name is not the plain ratio, so the lookup by name and the drawing units of 25 are
    // separate checks.
    doc->Scales()->Add(std::make_shared<document::Scale>("1:25 kv", 1, 25, false));

    auto style = std::make_shared<document::MLineStyle>("Wall");
    style->SetDescription(std::string("two lines"));
    for (double offset : {0.25, -0.25}) {
        auto element = std::make_shared<document::MLineStyle::Element>();
        element->SetOffset(offset);
        // The offset 0.25 gets colour 1 and -0.25 gets colour 3. No line type is set, and both
        // elements are expected to stand on ByLayer.
        element->SetColor(document::Color(int16_t(offset > 0 ? 1 : 3)));
        style->AddElement(element);
    }
    doc->MLineStyles()->Add(style);

    auto image = std::make_shared<document::ImageDefinition>();
    image->SetName("plan");
    image->SetFileName(std::string("plan.png"));
    image->SetSize(math::XY(100, 50));
    doc->ImageDefinitions()->Add(image);

    auto record = std::make_shared<document::XRecord>("KV_NOTES");
    record->CreateEntry(1, document::DxfValue(std::string("note")));
    record->CreateEntry(40, document::DxfValue(2.5));
    record->CreateEntry(10, document::DxfValue(math::XYZ{1, 2, 3}));
    // Entry 3 refers to the line object itself. The file can store only its handle, so the read
    // has to find the object again.
    record->CreateEntry(330, document::DxfValue(document::DxfObject(line)));
    root(*doc)->Add(record);

    auto extension = std::make_shared<CadDictionary>();
    line->SetXDictionary(extension);
    auto note = std::make_shared<document::XRecord>("KV_LINE");
    note->CreateEntry(70, document::DxfValue(int16_t(7)));
    // The record is added through the line, so it lands in the dictionary that the line really
    // holds, whichever object that is after SetXDictionary.
    std::dynamic_pointer_cast<CadDictionary>(line->XDictionary())->Add(note);

    // The same document is written twice and compared in memory each time, so the second pass
    // would also show it if writing had changed the document.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const auto written = dxfw_test::Write(doc, binary);
        std::shared_ptr<document::CadDocument> back;
        ASSERT_NO_THROW(back = readBytes(written.bytes));
        ASSERT_TRUE(back);

        // Compares names and order of the filled entries alone, since an empty dictionary is not
        // written and would make the raw lists differ.
        EXPECT_EQ(filledEntries(*back), filledEntries(*doc));

        auto walls = back->Groups()->GetEntry("WALLS");
        ASSERT_TRUE(walls);
        EXPECT_EQ(walls->Handle(), group->Handle());
        EXPECT_EQ(walls->Description(), "outer walls");
        EXPECT_FALSE(walls->Selectable());
        ASSERT_EQ(walls->Entities().size(), 2u);
        EXPECT_EQ(walls->Entities()[0]->Handle(), line->Handle());
        EXPECT_EQ(walls->Entities()[1]->Handle(), circle->Handle());

        std::vector<std::string> names, backNames;
        for (const auto &l : doc->Layouts()->Items()) names.push_back(l->Name());
        for (const auto &l : back->Layouts()->Items()) backNames.push_back(l->Name());
        EXPECT_EQ(backNames, names);
        auto sheet = back->Layouts()->GetEntry(layout->Name());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->PageName(), "A3 sheet");
        EXPECT_EQ(sheet->TabOrder(), 3);
        EXPECT_EQ(sheet->DenominatorScale(), 20);
        EXPECT_EQ(sheet->UnprintableMargin().Top, 4);
        ASSERT_TRUE(sheet->AssociatedBlock());
        EXPECT_EQ(sheet->AssociatedBlock()->Handle(), doc->PaperSpace()->Handle());

        auto scale = back->Scales()->GetEntry("1:25 kv");
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->DrawingUnits(), 25);
        // Equal sizes show that the reader did not add its own default scales on top of those in
        // the file.
        EXPECT_EQ(back->Scales()->Items().size(), doc->Scales()->Items().size());

        auto wall = back->MLineStyles()->GetEntry("Wall");
        ASSERT_TRUE(wall);
        EXPECT_EQ(wall->Description(), std::optional<std::string>("two lines"));
        ASSERT_EQ(wall->Elements().size(), 2u);
        EXPECT_EQ(wall->Elements()[1]->Offset(), -0.25);
        EXPECT_EQ(wall->Elements()[1]->GetColor(), document::Color(int16_t(3)));
        ASSERT_TRUE(wall->Elements()[0]->GetLineType());
        EXPECT_EQ(wall->Elements()[0]->GetLineType()->Name(), "ByLayer");

        auto plan = back->ImageDefinitions()->GetEntry("plan");
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->FileName(), std::optional<std::string>("plan.png"));
        EXPECT_EQ(plan->GetSize(), math::XY(100, 50));

        auto notes = root(*back)->GetEntry<document::XRecord>("KV_NOTES");
        ASSERT_TRUE(notes);
        ASSERT_EQ(notes->Entries().size(), 4u);
        EXPECT_EQ(notes->Entries()[1]->Value(), document::DxfValue(2.5));
        EXPECT_EQ(notes->Entries()[2]->Value(), document::DxfValue(math::XYZ{1, 2, 3}));
        auto target = notes->Entries()[3]->GetReference();
        ASSERT_TRUE(target);
        EXPECT_EQ(target->Handle(), line->Handle());

        // Finds the line by its handle in the whole document, then follows its extension
        // dictionary to the record placed there.
        auto backLine = back->GetCadObject(line->Handle());
        ASSERT_TRUE(backLine && backLine->XDictionary());
        auto lineNote = std::dynamic_pointer_cast<CadDictionary>(backLine->XDictionary())
                            ->GetEntry<document::XRecord>("KV_LINE");
        ASSERT_TRUE(lineNote);
        ASSERT_EQ(lineNote->Entries().size(), 1u);
        EXPECT_EQ(lineNote->Entries()[0]->Code(), 70);
    }
}

} // namespace

// A record linked to an object that holds it (its dictionary, itself) frees with its document;
// a record that outlives the document keeps the handle it linked to.
TEST(DxfReaderObjectsDocuments, LinkedRecordsFreeWithTheirDocument)
{
    // A file with nothing but an OBJECTS section: the root dictionary C holds the record D under
    // KV, and the record has a text and a 340 link to the given handle.
    const auto drawing = [](const std::string &target) {
        return "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nKV\n350\nD\n"
               "0\nXRECORD\n5\nD\n330\nC\n100\nAcDbXrecord\n1\ntext\n340\n" + target + "\n0\nENDSEC\n0\nEOF\n";
    };
    // Target C closes a loop through two objects, dictionary to record and back; target D makes
    // the record refer to itself. With plain owning pointers neither loop would be freed.
    for (const auto &[target, handle] : {std::pair{"C", 0xCu}, {"D", 0xDu}}) {
        SCOPED_TRACE(target);
        auto doc = readBytes(drawing(target));
        auto record = root(*doc)->GetEntry<document::XRecord>("KV");
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->Entries()[1]->GetReference());
        EXPECT_EQ(record->Entries()[1]->GetReference()->Handle(), handle);
        // Weak pointers observe the objects without keeping them alive, so they can tell later
        // whether the memory was released.
        std::weak_ptr<document::CadObject> dictionary = doc->RootDictionary();
        std::weak_ptr<document::XRecord> weak = record;

        // The document goes while the record is still held. Its link must then fall back from the
        // object to the bare handle, with the text entry untouched.
        doc.reset();
        EXPECT_EQ(record->Entries()[1]->Value(), document::DxfValue(uint64_t{handle}));
        EXPECT_EQ(record->Entries()[0]->Value(), document::DxfValue(std::string("text")));
        // Drops the test's own last pointer; whatever keeps the record alive beyond this point
        // would be a loop.
        record.reset();
        EXPECT_TRUE(weak.expired());
        EXPECT_TRUE(dictionary.expired());
    }
}

// Dictionaries that hold each other free with their read, in the document (the root holding a
// dictionary whose default entry is the root) or placed nowhere (one holding itself, two holding
// each other); a root held past its document keeps what it held.
TEST(DxfReaderObjectsDocuments, DictionariesHoldingEachOtherFreeWithTheirDocument)
{
    // The root C holds E under W, and the default entry of E is C again, so the two dictionaries
    // hold each other.
    const std::string placed = "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n3\nW\n350\nE\n"
                               "0\nACDBDICTIONARYWDFLT\n5\nE\n330\nC\n100\nAcDbDictionary\n100\nAcDbDictionaryWithDefault\n"
                               "340\nC\n0\nENDSEC\n0\nEOF\n";
    // The first pass drops the root before the document and expects both dictionaries to be freed.
    // The second keeps the root and expects the pair to survive unchanged.
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        auto doc = readBytes(placed);
        auto held = root(*doc);
        auto withDefault = held->GetEntry<document::CadDictionaryWithDefault>("W");
        ASSERT_TRUE(withDefault);
        ASSERT_EQ(withDefault->DefaultEntry(), held);
        std::weak_ptr<CadDictionary> weakRoot = held, weakEntry = withDefault;
        const size_t count = held->Count();
        // This local pointer would keep the entry alive by itself and spoil the check below.
        withDefault.reset();
        if (!hold) held.reset();
        doc.reset();
        EXPECT_EQ(weakRoot.expired(), !hold);
        EXPECT_EQ(weakEntry.expired(), !hold);
        if (!hold) continue;
        EXPECT_EQ(held->Count(), count);
        // A static cast is enough, as the entry was already obtained under this type above.
        auto entry = std::static_pointer_cast<document::CadDictionaryWithDefault>(weakEntry.lock());
        EXPECT_EQ(held->GetEntry<CadDictionary>("W"), entry);
        EXPECT_EQ(entry->DefaultEntry(), held);
        // With the document gone nothing else opens the loop between the held root and its entry.
        // Without this call both would stay alive after the two resets, and the checks for expiry
        // would fail.
        entry->ReleaseDefaultEntry();
        entry.reset();
        held.reset();
        EXPECT_TRUE(weakRoot.expired());
        EXPECT_TRUE(weakEntry.expired());
    }
    // Placed nowhere: the leak check of the sanitizer build tells.
    for (const char *alone : {"0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nE\n3\nE\n350\nE\n0\nENDSEC\n0\nEOF",
                              "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nE\n3\nF\n350\nF\n0\nDICTIONARY\n5\nF\n3\nE\n350\nE\n"
                              "0\nENDSEC\n0\nEOF\n"})
        EXPECT_TRUE(readBytes(alone));
}
