// The DWG writing and reading pipelines over whole files, with the objects step given by the
// test: sections in their order, the summary, auxiliary header and small sections, refusals.
#include "dwg_ac21_test_container.h"

#include "document/cad_dictionary.h"
#include "document/extended_data.h"
#include "document/layer.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dwg/dwg_classes_section.h"
#include "dwg/dwg_header_section.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_small_sections.h"
#include "dwg/dwg_writer.h"
#include "io/cad_exception.h"
#include "outside_reader_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using document::CadDateTime;
using io::Bytes;
using D = DwgSectionDefinition;
namespace fs = std::filesystem;

namespace {

// AC1012 and AC1021 are left out because the writer refuses them; the Refusals test holds that
// rule.
const ACadVersion kWritable[] = {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                                 ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

// The writer with an objects section of the test's own: a few bytes and two handles.
class TestWriter : public DwgWriter {
public:
    using DwgWriter::DwgWriter;
    // Gives the names the base writer has gathered, in writing order, so it tells something only
    // after Write has run.
    const std::vector<std::string> &Sections() const { return _sectionNames; }

protected:
    // Stands in for the base writer's objects step, so the tests know the section's exact bytes
    // and the two positions that the handles section must carry.
    void writeObjects(std::shared_ptr<io::MemoryStream> stream, DwgHandleMap &map) override
    {
        // Both positions added below lie inside these 120 bytes, and the fill value lets a test
        // recognise the start of the section in the finished file.
        const Bytes bytes(120, 0x5A);
        stream->Write(bytes.data(), bytes.size());
        // Positions fall from 100 to 90 while the handles rise, so the stored map has to cope with
        // a step backwards.
        map.Add(1, 100);
        map.Add(2, 90);
    }
};

// The using declarations make the two single-section reads callable from the tests, which need
// them without reading the whole file.
class TestReader : public DwgReader {
public:
    using DwgReader::DwgReader;
    using DwgReader::readClasses;
    using DwgReader::readHandles;
};

// An extended data record of a kind no file format has.
class OddRecord : public document::ExtendedDataRecord {
public:
    // Borrows the code and value of an ordinary real, so only its C++ type sets it apart from a
    // record that can be written.
    OddRecord() : ExtendedDataRecord(document::DxfCode::ExtendedDataReal, document::DxfValue(1.0)) {}
};

std::shared_ptr<document::CadDocument> DocumentOf(ACadVersion v)
{
    auto doc = std::make_shared<document::CadDocument>();
    doc->Header()->SetVersion(v);
    return doc;
}

// Runs the whole writer into memory with the test's objects step. The section names are handed
// back only when the caller passes a place for them.
Bytes WriteFile(const std::shared_ptr<document::CadDocument> &doc, std::vector<std::string> *sections = nullptr)
{
    auto out = std::make_shared<io::MemoryStream>();
    TestWriter writer(out, doc);
    // Has to be set before Write, because the bytes are taken from the same stream afterwards.
    writer.Configuration().CloseStream = false;
    writer.Write();
    if (sections)
        *sections = writer.Sections();
    return out->ToArray();
}

// Each call makes a stream of its own, so two readers over the same bytes do not share a position.
std::shared_ptr<io::MemoryStream> StreamOf(const Bytes &bytes) { return std::make_shared<io::MemoryStream>(bytes); }

// Turns a refusal into text that can be compared. Only CadException is caught; another kind of
// exception escapes and fails the test. Comparing with "no failure" therefore tells whether f was
// refused at all.
std::string FailureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const CadException &e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

// Writes a document with a few marked values in each writable version and reads it back section by
// section, then checks what differs between the files before R2004 and those from it on.
TEST(DwgPipeline, EveryWritableVersionReadsBack)
{
    // Serves twice: as the order the writer reports and as the order of the descriptors found in
    // the file. The handles come after the objects because the map they store is filled while the
    // objects are written.
    const std::vector<std::string> r2004 = {D::Header,    D::Classes,   D::SummaryInfo, D::Preview,
                                            D::AppInfo,   D::FileDepList, D::RevHistory, D::AuxHeader,
                                            D::AcDbObjects, D::ObjFreeSpace, D::Template, D::Handles};
    // The same order without the four sections these files lack: summary, application info, file
    // dependencies and revision history.
    const std::vector<std::string> r2000 = {D::Header,    D::Classes,      D::Preview,  D::AuxHeader,
                                            D::AcDbObjects, D::ObjFreeSpace, D::Template, D::Handles};
    for (ACadVersion v : kWritable) {
        SCOPED_TRACE(VersionName(v));
        auto doc = DocumentOf(v);
        doc->Header()->SetLineTypeScale(3.25);
        doc->Header()->SetMeasurementUnits(document::MeasurementUnits::English);
        // The accented letter is outside ASCII, so the title comes back right only if writer and
        // reader agree on the text encoding of the version.
        doc->SummaryInfo()->Title = "Plan \xC3\xA9";
        doc->SummaryInfo()->Properties["client"] = "kv";
        auto c = std::make_shared<document::DxfClass>();
        c->ClassNumber = 500;
        c->DxfName = "KV_THING";
        c->CppClassName = "AcDbKvThing";
        doc->Classes().Add(c);
        std::vector<std::string> sections;
        const Bytes file = WriteFile(doc, &sections);
        // Relies on the enumerators standing in the order of the releases.
        const bool isR2004 = v >= ACadVersion::AC1018;
        EXPECT_EQ(sections, isR2004 ? r2004 : r2000);
        // The file opens with its version name as six plain characters, such as AC1015.
        EXPECT_EQ(std::string(file.begin(), file.begin() + 6), VersionName(v));
        // Before R2004 a viewport entity control object is added; from it on none.
        EXPECT_EQ(doc->VEntityControl() != nullptr, !isR2004);

        TestReader reader(StreamOf(file));
        auto header = reader.ReadHeader();
        EXPECT_EQ(header->Version(), v);
        EXPECT_EQ(header->LineTypeScale(), 3.25);
        // The seed is taken from the document after the write, not before it, since writing can
        // add a control object that needs a handle.
        EXPECT_EQ(header->HandleSeed(), doc->Header()->HandleSeed());
        auto summary = reader.ReadSummaryInfo();
        // Without a summary section the reader still returns a summary, an empty one, instead of
        // failing.
        EXPECT_EQ(summary->Title, isR2004 ? "Plan \xC3\xA9" : "");
        EXPECT_EQ(summary->Properties.count("client"), isR2004 ? 1u : 0u);
        EXPECT_EQ(reader.HeaderHandles()->VIEWPORT_ENTITY_HEADER_CONTROL_OBJECT().has_value(), !isR2004);
        const auto map = reader.readHandles().ToMap();
        // The test does not know where the objects start in an older file, so it works that out
        // from handle 2. If handle 2 is read as 1090, the start is 1000, and handle 1 must then be
        // at 1100. From R2004 on positions count from the start of the section, so nothing is
        // added.
        const int64_t offset = isR2004 ? 0 : map.at(2) - 90;
        EXPECT_EQ(map, (std::map<uint64_t, int64_t>{{1, 100 + offset}, {2, 90 + offset}}));
        if (!isR2004) {
            // R13-R2000 positions are file positions: the objects start there.
            EXPECT_EQ(file[static_cast<size_t>(offset)], 0x5A);
        }
        // Nothing is compared here: the classes only have to be read without an exception.
        reader.readClasses();
        auto preview = reader.ReadPreview();
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->Code, document::PreviewType::Unknown);
        if (isR2004) {
            // The cast is to a reference, so a file header of another type throws and fails the
            // test rather than giving a null pointer.
            const auto &names = dynamic_cast<DwgFileHeaderAC18 &>(reader.FileHeader()).DescriptorOrder;
            EXPECT_EQ(names, r2004);
            EXPECT_EQ(reader.GetSectionBuffer(D::RevHistory)->ToArray(), Bytes(12, 0));
            EXPECT_EQ(reader.GetSectionBuffer(D::FileDepList)->ToArray(), Bytes(8, 0));
            const Bytes freeSpace = reader.GetSectionBuffer(D::ObjFreeSpace)->ToArray();
            // Stops the test here on a wrong size, because the next line indexes into the bytes.
            ASSERT_EQ(freeSpace.size(), 53u);
            // The number of handles in the map, here the two that writeObjects added.
            EXPECT_EQ(freeSpace[4], 2);
            // Two bytes of description length, then two for the units, which are 0 because the
            // header was set to English.
            EXPECT_EQ(reader.GetSectionBuffer(D::Template)->ToArray(), (Bytes{0, 0, 0, 0}));
        }
        // The whole read frames the test's objects, which are no records: the framing fails.
        TestReader whole(StreamOf(file));
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the message begins with these words. "no failure" gives npos and fails.
        EXPECT_EQ(FailureOf([&] { whole.Read(); }).rfind("The record at ", 0), 0u);
    }
}

// Neither version can be written by DwgWriter, so one file is made by changing a tag and the other
// is put together from sections written singly.
TEST(DwgPipeline, R13AndR2007FilesAreReadDownToTheirSections)
{
    // R13: an R14 file tagged AC1012.
    Bytes r13 = WriteFile(DocumentOf(ACadVersion::AC1014));
    // The last of the six version characters: "AC1014" becomes "AC1012".
    r13[5] = '2';
    TestReader reader(StreamOf(r13));
    auto header = reader.ReadHeader();
    EXPECT_EQ(header->Version(), ACadVersion::AC1012);
    EXPECT_TRUE(reader.HeaderHandles()->VIEWPORT_ENTITY_HEADER_CONTROL_OBJECT());
    EXPECT_EQ(reader.readHandles().Size(), 2u);

    // R2007: the sections of our writers in the test container.
    auto doc = DocumentOf(ACadVersion::AC1021);
    doc->Header()->SetLineTypeScale(4.5);
    doc->Header()->SetMenuFileName("men\xC3\xBC");
    doc->SummaryInfo()->Author = "Zo\xC3\xAB";
    auto c = std::make_shared<document::DxfClass>();
    c->ClassNumber = 500;
    c->DxfName = "KV_THING";
    doc->Classes().Add(c);
    // Gives one section writer an empty stream and returns what it wrote, so each section is made
    // apart from the others.
    auto bytesOf = [](const std::function<void(std::shared_ptr<io::MemoryStream>)> &write) {
        auto s = std::make_shared<io::MemoryStream>();
        write(s);
        return s->ToArray();
    };
    const auto enc = io::TextEncoding::Windows1252();
    std::vector<dwg_test::AC21Section> sections = {
        {D::Header, bytesOf([&](auto s) { DwgHeaderWriter(s, doc, enc).Write(); })},
        {D::Classes, bytesOf([&](auto s) { DwgClassesWriter(s, doc, enc).Write(); })},
        {D::SummaryInfo,
         bytesOf([&](auto s) { DwgSummaryInfoWriter(ACadVersion::AC1021, s).Write(*doc->SummaryInfo()); }), false},
        {D::Handles, bytesOf([&](auto s) {
             // A start of 0 leaves the positions at 100 and 90, as they are expected back below.
             DwgHandleWriter(ACadVersion::AC1021, s, {{1, 100}, {2, 90}}).Write(0);
         })},
        {D::Template, Bytes{0, 0, 1, 0}},
        {D::AcDbObjects, Bytes(16, 0)},
    };
    TestReader r2007(StreamOf(dwg_test::MakeAC21Container(sections)));
    auto header21 = r2007.ReadHeader();
    EXPECT_EQ(header21->Version(), ACadVersion::AC1021);
    EXPECT_EQ(header21->LineTypeScale(), 4.5);
    EXPECT_EQ(header21->MenuFileName(), "men\xC3\xBC");
    // Shows that the handles of the header section were read in step: a field too many or too few
    // before this one would shift it.
    EXPECT_EQ(r2007.HeaderHandles()->LAYER_CONTROL_OBJECT(), doc->Layers()->Handle());
    EXPECT_EQ(r2007.ReadSummaryInfo()->Author, "Zo\xC3\xAB");
    EXPECT_EQ(r2007.readHandles().ToMap(), (std::map<uint64_t, int64_t>{{1, 100}, {2, 90}}));
    // Handles 1 and 2 point to 100 and 90, but the objects section above has only 16 bytes, so the
    // full read must stop at the map.
    EXPECT_EQ(FailureOf([&] { r2007.Read(); }), "The object map points outside the objects section.");
}

// Each version is written twice from one document, before and after its layouts are removed, and
// the other reader must report the same both times.
TEST(DwgPipeline, OutsideReaderReadsWholeFiles)
{
    // libdxfrw reads our whole files of every version, with and without layouts. A cut file stops
    // at its classes. The Standard style gets a font and a last height: from R2007 on libdxfrw
    // reads a style record with the older table-entry fields, and with an empty font and zero
    // heights it then runs past the record (BAD_READ_TABLES).
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_pipeline_outside_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string package = outside_test::OutsideReaderPackage();
    auto read = [&](const Bytes &bytes) {
        const fs::path file = dir / "drawing.dwg";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before node opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        // The error output is joined to the normal output, so a reader that cannot start shows its
        // message in the failed comparison.
        const std::string command = "LIBDXFRW_WEB_DIR='" + package + "' node '" + OSTREL_SOURCE_DIR +
                                    "/bridge/tests/tools/dwg_outside_read.mjs' '" + file.string() + "' 2>&1";
        std::string out;
        // If the command cannot be started, the output stays empty and the comparison fails.
        if (FILE *p = popen(command.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = fread(buf, 1, sizeof buf, p)) > 0)
                out.append(buf, n);
            pclose(p);
        }
        return out;
    };
    // Uses the real writer and not TestWriter, because the other reader needs true object records.
    auto write = [](const std::shared_ptr<document::CadDocument> &doc) {
        auto out = std::make_shared<io::MemoryStream>();
        DwgWriter writer(out, doc);
        writer.Configuration().CloseStream = false;
        writer.Write();
        return out->ToArray();
    };
    for (ACadVersion v : kWritable) {
        SCOPED_TRACE(VersionName(v));
        auto doc = std::make_shared<document::CadDocument>(v);
        doc->Header()->SetMenuFileName("kv");
        doc->Layers()->Add(std::make_shared<document::Layer>("Walls"));
        auto standard = (*doc->TextStyles())["Standard"];
        standard->SetFilename("txt");
        standard->SetLastHeight(2.5);
        const Bytes file = write(doc);
        // The output is compared whole, final newline included, so an extra block, another layer
        // order or a stray message fails as well.
        const std::string whole = "{\"ok\":true,\"version\":\"" + VersionName(v) +
                                  "\",\"error\":\"BAD_NONE\",\"layers\":[\"Walls\",\"0\"],"
                                  "\"blocks\":[\"*Paper_Space\",\"*Model_Space\"],\"counts\":{\"VIEWPORT\":1}}\n";
        EXPECT_EQ(read(file), whole) << "node with @mlightcad/libdxfrw-web (scripts/setup installs it)";
        // Only the entries of the layout dictionary are taken out; the paper space block and its
        // viewport are still expected.
        auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
        auto layouts = root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadLayout);
        for (const auto &name : layouts->EntryNames())
            layouts->Remove(name);
        EXPECT_EQ(read(write(doc)), whole);
        if (v == ACadVersion::AC1015) {
            const Bytes cut(file.begin(), file.begin() + 600);
            // Only the error name is looked for, so the rest of the report for a cut file may
            // vary.
            EXPECT_NE(read(cut).find("BAD_READ_CLASSES"), std::string::npos);
        }
    }
    fs::remove_all(dir);
}

// Checks that each refusal is raised and also what it leaves on disk: no new file, and an existing
// file untouched.
TEST(DwgPipeline, Refusals)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_pipeline_refusals_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (ACadVersion v : {ACadVersion::AC1012, ACadVersion::AC1021}) {
        const fs::path out = dir / "out.dwg";
        EXPECT_EQ(FailureOf([&] { DwgWriter::Write(out.string(), DocumentOf(v)); }),
                  "File version not supported: " + VersionName(v));
        // The version must be refused before the output is created, or an empty file would stay
        // behind.
        EXPECT_FALSE(fs::exists(out));
    }
    // Write is not called here, so the refusal has to come from the constructor.
    EXPECT_EQ(FailureOf([&] { DwgWriter(std::make_shared<io::MemoryStream>(), DocumentOf(ACadVersion::AC1009)); }),
              "File version not supported: AC1009");
    // An existing file is never emptied: the output is created exclusively.
    const fs::path existing = dir / "existing.dwg";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // writer tries the same path.
    std::ofstream(existing) << "keep";
    // Any refusal will do; the wording is left open.
    EXPECT_NE(FailureOf([&] { DwgWriter::Write(existing.string(), DocumentOf(ACadVersion::AC1032)); }), "no failure");
    std::ifstream in(existing);
    std::string kept;
    in >> kept;
    // An emptied file would leave the string empty and fail here.
    EXPECT_EQ(kept, "keep");
    // A write that fails (here at extended data of a kind DWG has no code for) leaves no file.
    const fs::path failed = dir / "failed.dwg";
    auto odd = DocumentOf(ACadVersion::AC1032);
    // The record hangs on the block record table, so the failure comes in the middle of writing,
    // after the version has been accepted.
    odd->BlockRecords()->ExtendedData().Add("KV_ODD", document::ExtendedData({std::make_shared<OddRecord>()}));
    EXPECT_NE(FailureOf([&] { WriteDwgFile(failed.string(), odd); }), "no failure");
    EXPECT_FALSE(fs::exists(failed));
    fs::remove_all(dir);

    // A file without "AcDb:Handles": its locator record renumbered.
    Bytes file = WriteFile(DocumentOf(ACadVersion::AC1015));
    const int handles = *D::GetSectionLocatorByName(D::Handles);
    // The count of locator records is at 0x15 and the records follow from 0x19, nine bytes each
    // with the section number first. Record 2, for example, starts at 0x19 + 18 = 0x2B. One byte
    // of the count is enough for so few records.
    const uint32_t n = file[0x15];
    for (uint32_t i = 0; i < n; ++i)
        if (file[0x19 + 9 * i] == handles)
            file[0x19 + 9 * i] = 0x70;
    TestReader reader(StreamOf(file));
    // The message must name the section that is absent, whatever else it says.
    EXPECT_NE(FailureOf([&] { reader.Read(); }).find(D::Handles), std::string::npos);
}

// Checks the written bytes of an empty summary, then round trips in three versions, then a summary
// built by hand with a repeated property name.
TEST(DwgSmallSections, SummaryInfo)
{
    // An empty R2004 summary: eight 3-byte texts, 8 zero bytes, two dates, RS 0, 8 zero bytes.
    document::CadSummaryInfo empty;
    // Julian days begin at noon, so this date is a whole day number and its milliseconds are 0.
    empty.CreatedDate = CadDateTime{2020, 1, 1, 12, 0, 0, 0};
    empty.ModifiedDate = CadDateTime{};
    auto out = std::make_shared<io::MemoryStream>();
    DwgSummaryInfoWriter(ACadVersion::AC1018, out).Write(empty);
    Bytes expected;
    // An empty text is a length of 1, which counts the terminating NUL, followed by that NUL.
    for (int i = 0; i < 8; ++i)
        expected.insert(expected.end(), {1, 0, 0});
    expected.insert(expected.end(), 8, 0);
    const uint32_t jd = 2458850;
    // The day number goes low byte first in four bytes, the fourth being 0 at this size, and four
    // bytes of milliseconds follow.
    expected.insert(expected.end(), {uint8_t(jd), uint8_t(jd >> 8), uint8_t(jd >> 16), 0, 0, 0, 0, 0});
    // The unset date goes as 0001-01-01 00:00: day 1721425 at 12 hours.
    expected.insert(expected.end(), {0x51, 0x44, 0x1A, 0x00, 0x00, 0x2E, 0x93, 0x02});
    // The number of properties, none here.
    expected.insert(expected.end(), 2, 0);
    expected.insert(expected.end(), 8, 0);
    EXPECT_EQ(out->ToArray(), expected);

    for (ACadVersion v : {ACadVersion::AC1018, ACadVersion::AC1024, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        document::CadSummaryInfo info;
        info.Title = "T\xC3\xA9tel";
        info.Author = "kv";
        info.HyperlinkBase = "https://example.test/";
        info.CreatedDate = CadDateTime{2019, 5, 6, 7, 8, 9, 0};
        info.ModifiedDate = CadDateTime{};
        // The empty value of "b" must come back as an empty text, not as an absent property.
        info.Properties = {{"a", "1"}, {"b", ""}};
        auto s = std::make_shared<io::MemoryStream>();
        DwgSummaryInfoWriter(v, s).Write(info);
        const Bytes bytes = s->ToArray();
        if (v >= ACadVersion::AC1024) {
            // UTF-16 with the terminating NUL counted: "Tétel" is 5 units plus 1.
            EXPECT_EQ(bytes[0], 6);
            // Bytes 0 and 1 are the length, so the first UTF-16 unit starts at byte 2, low byte
            // first.
            EXPECT_EQ(bytes[2], 'T');
            EXPECT_EQ(bytes[3], 0);
        }
        auto reader = DwgStreamReaderBase::GetStreamHandler(v, StreamOf(bytes));
        std::vector<std::string> notes;
        DwgSummaryInfoReader r(v, *reader);
        // The reader reports trouble through this event rather than by throwing, so the notes have
        // to be collected to prove there was none.
        r.OnNotification.Add([&](const void *, const io::NotificationEventArgs &e) { notes.push_back(e.Message()); });
        auto back = r.Read();
        EXPECT_TRUE(notes.empty());
        EXPECT_EQ(back->Title, info.Title);
        EXPECT_EQ(back->Author, "kv");
        EXPECT_EQ(back->HyperlinkBase, info.HyperlinkBase);
        EXPECT_EQ(back->CreatedDate, info.CreatedDate);
        EXPECT_EQ(back->ModifiedDate, CadDateTime{});
        EXPECT_EQ(back->Properties, info.Properties);
        // Cut after the modification date: texts and dates, no properties, no notification.
        const size_t cut = v >= ACadVersion::AC1024 ? bytes.size() - 8 - 2 - (2 * 4 + 2 * 4) - 2 : 0;
        // For AC1018 the value stays 0 and this step is skipped.
        if (cut) {
            Bytes shortBytes(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
            auto sr = DwgStreamReaderBase::GetStreamHandler(v, StreamOf(shortBytes));
            DwgSummaryInfoReader r2(v, *sr);
            // Adds to the same list as the full read, which was found empty above, so a note from
            // either read would show.
            r2.OnNotification.Add([&](const void *, const io::NotificationEventArgs &e) { notes.push_back(e.Message()); });
            auto partial = r2.Read();
            EXPECT_EQ(partial->Title, info.Title);
            EXPECT_EQ(partial->CreatedDate, info.CreatedDate);
            EXPECT_TRUE(partial->Properties.empty());
            EXPECT_TRUE(notes.empty());
        }
    }
    // Two properties of one name keep the first and raise one Error.
    Bytes dup;
    // Here a text has length 0 and no NUL at all. The writer does not make this form, but the
    // reader accepts it.
    for (int i = 0; i < 8; ++i)
        dup.insert(dup.end(), {0, 0});
    // The 8 zero bytes after the texts and two dates of 8 bytes each.
    dup.insert(dup.end(), 8 + 16, 0);
    // A count of 2, then four texts of length 1 without a NUL: "k" with "1" and "k" with "2".
    dup.insert(dup.end(), {2, 0, 1, 0, 'k', 1, 0, '1', 1, 0, 'k', 1, 0, '2'});
    dup.insert(dup.end(), 8, 0);
    // Julian day 0 reads as unset.
    auto dr = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018, StreamOf(dup));
    std::vector<std::string> notes;
    DwgSummaryInfoReader r(ACadVersion::AC1018, *dr);
    r.OnNotification.Add([&](const void *, const io::NotificationEventArgs &e) { notes.push_back(e.Message()); });
    auto back = r.Read();
    EXPECT_EQ(back->Properties, (std::map<std::string, std::string>{{"k", "1"}}));
    // The text is compared letter by letter, so a change of wording in the reader has to be made
    // here too.
    EXPECT_EQ(notes, std::vector<std::string>{"[SummaryInfo] An error ocurred while adding a property in the SummaryInfo"});
    EXPECT_EQ(back->CreatedDate, CadDateTime{});
}

// Checks three small sections by their bytes, since a reader and writer that share a mistake would
// still agree with each other.
TEST(DwgSmallSections, AuxHeaderTemplateAndFreeSpace)
{
    // Writes the auxiliary header for one version and seed, reads it back and returns the bytes
    // for the checks below.
    auto aux = [](ACadVersion v, uint64_t seed) {
        document::CadHeader header(v);
        header.SetHandleSeed(seed);
        auto s = std::make_shared<io::MemoryStream>();
        DwgAuxHeaderWriter(s, io::TextEncoding::Windows1252(), header).Write();
        const Bytes bytes = s->ToArray();
        // Our own reader takes exactly what was written.
        auto r = DwgStreamReaderBase::GetStreamHandler(v, StreamOf(bytes));
        DwgAuxHeaderReader(v, *r).Read();
        // A field added to only one of the two sides leaves the position short of the end or past
        // it.
        EXPECT_EQ(r->Position(), static_cast<int64_t>(bytes.size()));
        return bytes;
    };
    // Both use the same seed, so the two results differ only through the version.
    const Bytes r2013 = aux(ACadVersion::AC1027, 0x10);
    const Bytes r2018 = aux(ACadVersion::AC1032, 0x10);
    // As 2018 files hold it: the maintenance versions stay RS, three RS follow the end (129 bytes).
    EXPECT_EQ(r2018.size(), 129u);
    EXPECT_EQ(r2018.size(), r2013.size() + 6);
    // Offset 0x17 is 23, the sum of the first eight terms of seedAt below: 3 + 2 + 2 + 4 + 4 + 2 +
    // 2 + 4. The four RS after it take 8 bytes and lead to 31, which is 0x1f.
    EXPECT_EQ((Bytes{r2018[0x17], r2018[0x18], r2018[0x1f], r2018[0x20]}), (Bytes{33, 0, 5, 0}));
    EXPECT_EQ((Bytes{r2013[0], r2013[1], r2013[2], r2013[3]}), (Bytes{0xFF, 0x77, 0x01, 31}));
    // The seed after 5 RS/RL fields and the two dates; above 0x7FFFFFFF it is -1.
    const size_t seedAt = 3 + 2 + 2 + 4 + 4 + 2 + 2 + 4 + 2 + 2 + 2 + 2 + 12 + 20 + 16;
    EXPECT_EQ(r2013[seedAt], 0x10);
    // One more than the largest signed 32-bit value, so the smallest seed that no longer fits the
    // field.
    const Bytes big = aux(ACadVersion::AC1027, 0x80000000);
    EXPECT_EQ((Bytes(big.begin() + seedAt, big.begin() + seedAt + 4)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));

    // Template: 2 bytes are ignored; a 10-byte description in 14 bytes gives the last two.
    document::CadHeader header;
    // Starting from English makes both results visible: the two bytes {1, 0} would mean Metric if
    // they were taken as units, and the longer template must change the value.
    header.SetMeasurementUnits(document::MeasurementUnits::English);
    io::MemoryStream two(Bytes{1, 0});
    ReadTemplate(two, header);
    EXPECT_EQ(header.GetMeasurementUnits(), document::MeasurementUnits::English);
    // A length of 10, ten characters and two bytes of units: 2 + 10 + 2 = 14.
    Bytes fourteen{10, 0};
    fourteen.insert(fourteen.end(), 10, 'x');
    fourteen.insert(fourteen.end(), {1, 0});
    io::MemoryStream described(fourteen);
    ReadTemplate(described, header);
    EXPECT_EQ(header.GetMeasurementUnits(), document::MeasurementUnits::Metric);
    io::MemoryStream written;
    WriteTemplate(written, header);
    // The description that was read is not written again: the length is 0, and the units are 1 for
    // Metric.
    EXPECT_EQ(written.ToArray(), (Bytes{0, 0, 1, 0}));

    // ObjFreeSpace: dated from the universal update date from R2000 on.
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1015}) {
        document::CadHeader h(v);
        // The two dates are one day apart, so the day number found below shows which of them was
        // used.
        h.SetUpdateDateTime(CadDateTime{2000, 1, 1, 12, 0, 0, 0});
        h.SetUniversalUpdateDateTime(CadDateTime{2000, 1, 2, 12, 0, 0, 0});
        io::MemoryStream s;
        WriteObjFreeSpace(s, h, 7);
        const Bytes b = s.ToArray();
        ASSERT_EQ(b.size(), 53u);
        EXPECT_EQ(b[4], 7);
        // Four bytes, low byte first. The top byte is made unsigned before the shift so that it
        // cannot run into a sign bit.
        const uint32_t day = b[8] | b[9] << 8 | b[10] << 16 | uint32_t(b[11]) << 24;
        EXPECT_EQ(day, v == ACadVersion::AC1014 ? 2451545u : 2451546u);
        EXPECT_EQ(b[20], 4);
        EXPECT_EQ(b[21], 50);
    }
}
