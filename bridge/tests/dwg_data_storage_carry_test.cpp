// The data-storage section of DWG files written by another program reaches the document, and its
// records go through conversions to the versions that hold the section (DWG and DXF 2013+);
// the others leave them out with a notice.
#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "dwg/dwg_classes_section.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_reader.h"
#include "dxf/reader/dxf_reader.h"
#include "dwg/dwg_section_io.h"
#include "exports_support.h"
#include "ezdxf_support.h"
#include "io/file_data_storage.h"
#include "io/file_data_storage_segments.h"
#include "outside_reader_support.h"
#include "shared_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

const std::string kSamples = ostrel_test::SharedFolder("dwg-samples");

// Two digits a byte, the high half first and in upper case: 0xAF gives b >> 4 = 10, "A", then b &
// 15 = 15, "F". The case matters, because the result is compared as text with Python's
// data.hex().upper().
std::string Hex(const std::vector<uint8_t> &bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The records a read document carries beside its entities.
std::vector<io::KeptDataRecord> Kept(const document::CadDocument &doc)
{
    // A document without a data storage gives an empty list, just as a storage with no kept
    // records does. Tests that must tell the two apart check DataStorage() itself.
    return doc.DataStorage() ? io::CadFileDataStorage::KeptRecords(*doc.DataStorage())
                             : std::vector<io::KeptDataRecord>{};
}

// The name of the layout that owns the record, or none.
std::string OwnerLayout(const document::CadDocument &doc, const io::KeptDataRecord &record)
{
    // The handle is looked up as a Layout, so the placeholder text comes back when no layout is
    // found under it. Comparing by name lets a test match owners between files without relying on
    // equal handle values.
    const auto layout = doc.GetCadObject<document::Layout>(record.Handle);
    return layout ? layout->Name() : "(no layout)";
}

// The outside reader's first line for the file: "OK AC1015 BAD_NONE" or the like.
std::string OutsideStatus(const std::string &dwg)
{
    // Node prints the listing to its standard output. The paths stand in single quotes so that the
    // shell takes each one as a single word, spaces included.
    const std::string listing =
        outside_test::Shell("LIBDXFRW_WEB_DIR='" + outside_test::OutsideReaderPackage() + "' node '" +
                            OSTREL_SOURCE_DIR + "/bridge/tests/tools/dwg_outside_entities.mjs' '" + dwg + "'");
    // Without a line break find gives npos, and substr then returns the whole output, so a
    // one-line reply still comes through complete.
    return listing.substr(0, listing.find('\n'));
}

// The objects whose records say they have data in the data storage (the R2013+ bit after the
// extension dictionary), read object by object.
std::set<uint64_t> DataStorageBits(const std::string &path)
{
    // The stages of reading are run by hand here because the flag sits on the object templates,
    // which the builder holds, and not on the finished document that DwgReader::Read returns.
    dwg::DwgReader reader(path);
    const auto &file = reader.FileHeader();
    auto doc = std::make_shared<document::CadDocument>(false);
    doc->SetHeader(reader.ReadHeader());
    // The classes must be in the document before the objects are read, since the object reader
    // below is handed doc->Classes().
    std::shared_ptr<dwg::DwgStreamReaderBase> classes = reader.GetSectionStream(dwg::DwgSectionDefinition::Classes);
    dwg::DwgClassesReader(file.AcadVersion, classes, file, doc->Classes()).Read();
    const auto map = dwg::DwgHandleReader(file.AcadVersion, *reader.GetSectionStream(dwg::DwgSectionDefinition::Handles)).Read();
    dwg::DwgReaderConfiguration configuration;
    dwg::DwgDocumentBuilder builder(file.AcadVersion, *doc, configuration);
    builder.HeaderHandles = reader.HeaderHandles();
    // The reader starts from the handles the header names, with the unset ones skipped. The handle
    // map supplies the position of each object in the file.
    std::deque<uint64_t> queue;
    for (const auto &h : reader.HeaderHandles()->GetHandles())
        if (h) queue.push_back(*h);
    dwg::DwgObjectReader(file.AcadVersion, builder, reader.GetSectionStream(dwg::DwgSectionDefinition::AcDbObjects),
                         std::move(queue), map, doc->Classes())
        .Read();
    std::set<uint64_t> out;
    // This goes through the whole handle map, not only the header's handles, and passes over
    // handles for which no template was built. A test that compares the result with a set of one
    // handle therefore also proves that no other template read has the bit.
    for (const auto &[handle, position] : map) {
        std::shared_ptr<io::CadTemplate> tmpl;
        if (builder.TryGetObjectTemplate(handle, tmpl) && tmpl && tmpl->HasDsBinaryData) out.insert(handle);
    }
    return out;
}

} // namespace

TEST(DwgDataStorageCarry, FilesOfAnotherProgramKeepTheirThumbnailOnTheDocument)
{
    for (const char *name : {"arc_2018.dwg", "line_2018.dwg", "text_2018.dwg"}) {
        SCOPED_TRACE(name);
        const auto doc = dwg::DwgReader::Read(kSamples + name);
        ASSERT_TRUE(doc->DataStorage());
        const auto kept = Kept(*doc);
        // This has to stop the test on failure, because kept[0] is used right below.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].Schema, io::CadFileDataStorage::ThumbnailSchema);
        // A lower bound and not an exact size, so that one check serves three drawings with
        // different pictures.
        EXPECT_GT(kept[0].Data.size(), 800u);
        EXPECT_EQ(OwnerLayout(*doc, kept[0]), "Model");
        // The writing program marks the owner's record as having data there.
        EXPECT_EQ(DataStorageBits(kSamples + name), std::set<uint64_t>{kept[0].Handle});
    }
    // Files without the section leave the document without one.
    EXPECT_FALSE(dwg::DwgReader::Read(kSamples + "line_2000.dwg")->DataStorage());
    // The 2013 version can hold the section, so this sample shows that a missing section, and not
    // just an older version, leaves the storage null.
    EXPECT_FALSE(dwg::DwgReader::Read(kSamples + "line_2013.dwg")->DataStorage());
}

TEST(DwgDataStorageCarry, ConversionsCarryTheRecordsWhereTheTargetHoldsThem)
{
    const std::string source = kSamples + "line_2018.dwg";
    const auto read = dwg::DwgReader::Read(source);
    const auto kept = Kept(*read);
    ASSERT_EQ(kept.size(), 1u);
    const std::string layout = OwnerLayout(*read, kept[0]);
    // The outside reader stops at the layouts of 2013+ files, the writing program's own too.
    const std::string sampleStatus = OutsideStatus(source);
    // The status expected of the carried files in the loop is built on this one. If the outside
    // reader ever gets further with the source, the test ends here instead of failing in each
    // case.
    ASSERT_EQ(sampleStatus, "FAILED AC1032 BAD_READ_OBJECTS") << "libdxfrw-web";
    exports_test::Library library;
    auto convert = library.Get<exports_test::ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_TRUE(convert);
    // The process id keeps test runs that go on at the same time out of each other's folder. What
    // an earlier process with the same id left behind is removed first.
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_storage_carry_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The common start of the notice; the text of each case completes it. The "1 record" in it
    // holds because the source was found to have exactly one.
    const std::string leftOut = "The data storage of the drawing (1 record of the schema AcDb_Thumbnail_Schema) "
                                "is left out of the ";
    // The version is the number in the file's AC code, so 1018 stands for AC1018. The notice is
    // null exactly where the record is carried, and the cases lie on both sides of the 2013 limit
    // for DWG and for DXF.
    struct Case {
        int version;
        const char *extension;
        bool carried;
        const char *notice;
    } cases[] = {
        {1032, ".dwg", true, nullptr},
        {1027, ".dwg", true, nullptr},
        {1018, ".dwg", false, "DWG AC1018 file: the version has no data-storage section."},
        {1015, ".dwg", false, "DWG AC1015 file: the version has no data-storage section."},
        {1032, ".dxf", true, nullptr},
        {1024, ".dxf", false, "DXF AC1024 file: the version has no ACDSDATA section."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + c.extension);
        const std::string out = (dir / ("out" + std::to_string(c.version) + c.extension)).string();
        char reply[4096] = {};
        // Zero means success. The reply buffer then holds the notices checked below, and on
        // failure it is printed with the message.
        ASSERT_EQ(convert(source.c_str(), out.c_str(), c.version, 0, 0, reply, sizeof reply), 0) << reply;
        const std::string notices = reply;
        // Checked both ways: a target that drops the record must say so, and one that carries it
        // must not. Without the second half, a false notice on a 2013+ file would go unseen.
        EXPECT_EQ(notices.find(leftOut) != std::string::npos, !c.carried) << notices;
        if (c.notice) {
            EXPECT_NE(notices.find(leftOut + c.notice), std::string::npos) << notices;
        }
        if (std::string(c.extension) == ".dwg") {
            // The outside reader reads the file as far as it reads the source; ours finds the
            // record with its owner and bytes.
            const std::string ac = "AC" + std::to_string(c.version);
            // Version 1018 expects "OK AC1018 BAD_NONE", and 1027 expects "FAILED AC1027
            // BAD_READ_OBJECTS", the same stop as in the source.
            EXPECT_EQ(OutsideStatus(out), c.carried ? "FAILED " + ac + " BAD_READ_OBJECTS" : "OK " + ac + " BAD_NONE")
                << "libdxfrw-web";
            const auto written = dwg::DwgReader::Read(out);
            const auto back = Kept(*written);
            if (!c.carried) {
                EXPECT_TRUE(back.empty());
                // There is no record to compare, so the case ends before back[0] is touched.
                continue;
            }
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0].Schema, kept[0].Schema);
            EXPECT_EQ(back[0].Data, kept[0].Data);
            EXPECT_EQ(OwnerLayout(*written, back[0]), layout);
            // The handle comes from the written file and not from the source, so a conversion may
            // number its objects anew. What must hold is that the record's owner, and nothing
            // else, carries the bit.
            EXPECT_EQ(DataStorageBits(out), std::set<uint64_t>{back[0].Handle});
        } else {
            // python3-ezdxf finds the record in the ACDSDATA section, or no section at all.
            const std::string found = ostrel_test::runPython(
                "import ezdxf\n"
                "doc = ezdxf.readfile(r'" + out + "')\n"
                "for e in doc.acdsdata.entities:\n"
                "    if e.dxftype() == 'ACDSRECORD' and e.has_section('Thumbnail_Data'):\n"
                "        owner = [t.value for t in e.get_section('AcDbDs::ID') if t.code == 320][0]\n"
                "        data = b''.join(t.value for t in e.get_section('Thumbnail_Data') if t.code == 310)\n"
                "        owned = doc.entitydb.get(owner)\n"
                "        print(data.hex().upper(), owned.dxftype() if owned else None, owned.dxf.name if owned else None)\n"
                "print('read')\n");
            // A carried record prints its bytes, LAYOUT and the layout's name on one line, with
            // "read" after it. That last word tells a file without the record from a script that
            // broke off: for 1024 the output must be "read" and not empty.
            EXPECT_EQ(found, c.carried ? Hex(kept[0].Data) + " LAYOUT " + layout + "\nread\n" : std::string("read\n"))
                << "python3-ezdxf";
        }
    }
    fs::remove_all(dir);
}

namespace {

// The model-space entities of a document by kind, "LINE 1, TEXT 2".
std::string EntityCounts(const document::CadDocument &doc)
{
    // The map sorts by kind, so the order of the entities in the file has no effect on the text
    // and two documents can be compared with a plain string test. An empty model space gives an
    // empty string.
    std::map<std::string, int> counts;
    for (const auto &entity : doc.ModelSpace()->Entities().Elements()) ++counts[entity->ObjectName()];
    std::string out;
    for (const auto &[kind, n] : counts) out += (out.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    return out;
}

} // namespace

// Each sample goes from DWG to DXF and back to DWG, once through ASCII and once through binary
// DXF, and the end is compared with the start.
TEST(DwgDataStorageCarry, TheRecordsGoThroughDxfBackToDwg)
{
    exports_test::Library library;
    auto convert = library.Get<exports_test::ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_TRUE(convert);
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_storage_dxf_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char *name : {"arc_2018.dwg", "line_2018.dwg", "text_2018.dwg"}) {
        const std::string source = kSamples + name;
        const auto read = dwg::DwgReader::Read(source);
        const auto kept = Kept(*read);
        ASSERT_EQ(kept.size(), 1u) << name;
        const std::string layout = OwnerLayout(*read, kept[0]);
        // Taken from each source separately, so the final check asks only that the round trip
        // leaves the outside reader's result unchanged, whatever that result is.
        const std::string outsideSource = OutsideStatus(source);
        for (int binary : {0, 1}) {
            SCOPED_TRACE(std::string(name) + (binary ? " binary" : " ASCII"));
            // The sample's name stays in full, so each pass has its own files: line_2018.dwg gives
            // line_2018.dwg.dxf and line_2018.dwg.b.dxf, and ".dwg" is added again for the way
            // back.
            const std::string dxf = (dir / (std::string(name) + (binary ? ".b.dxf" : ".dxf"))).string();
            const std::string dwg = dxf + ".dwg";
            char reply[4096] = {};
            ASSERT_EQ(convert(source.c_str(), dxf.c_str(), 1032, binary, 0, reply, sizeof reply), 0) << reply;
            // python3-ezdxf reads the DXF, finds nothing to mend and sees the record on its layout.
            const std::string found = ostrel_test::runPython(
                "import ezdxf\n"
                "doc = ezdxf.readfile(r'" + dxf + "')\n"
                "for e in doc.audit().errors:\n"
                "    print('AUDIT', e.code, e.message)\n"
                "for e in doc.acdsdata.entities:\n"
                "    if e.dxftype() == 'ACDSRECORD' and e.has_section('Thumbnail_Data'):\n"
                "        owner = [t.value for t in e.get_section('AcDbDs::ID') if t.code == 320][0]\n"
                "        owned = doc.entitydb.get(owner)\n"
                "        print(owned.dxftype() if owned else None, owned.dxf.name if owned else None)\n");
            // An exact match, so an audit error or a second thumbnail record would add a line and
            // fail it. The bytes are not printed here; they are compared after the way back.
            EXPECT_EQ(found, "LAYOUT " + layout + "\n") << "python3-ezdxf";
            ASSERT_EQ(convert(dxf.c_str(), dwg.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
            const auto written = dwg::DwgReader::Read(dwg);
            const auto back = Kept(*written);
            ASSERT_EQ(back.size(), 1u);
            EXPECT_EQ(back[0].Schema, kept[0].Schema);
            EXPECT_EQ(back[0].Data, kept[0].Data);
            EXPECT_EQ(OwnerLayout(*written, back[0]), layout);
            EXPECT_EQ(DataStorageBits(dwg), std::set<uint64_t>{back[0].Handle});
            EXPECT_EQ(EntityCounts(*written), EntityCounts(*read));
            // The outside reader reads the final file as far as it reads the source.
            EXPECT_EQ(OutsideStatus(dwg), outsideSource) << "libdxfrw-web";
        }
    }
    fs::remove_all(dir);
}

// Two small edits to a good DXF each spoil its one record. Reading must drop that record with a
// message and keep the line entity, and the result must still convert.
TEST(DwgDataStorageCarry, ADamagedAcdsDataSectionLeavesTheRestOfTheDrawing)
{
    exports_test::Library library;
    auto convert = library.Get<exports_test::ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_TRUE(convert);
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_storage_damaged_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string good = (dir / "good.dxf").string();
    char reply[4096] = {};
    // The first 0 asks for ASCII DXF, which the edits below need, as they search and change the
    // file as text.
    ASSERT_EQ(convert((kSamples + "line_2018.dwg").c_str(), good.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
    std::string text;
    {
        // Binary mode on both the reading and the writing side keeps the line ends as they are, so
        // the damaged file differs from the good one only in the edit.
        std::ifstream in(good, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The thumbnail column's byte count (94) and its first chunk (310).
    const size_t column = text.find("Thumbnail_Data\n");
    ASSERT_NE(column, std::string::npos);
    const size_t count = text.find("94\n", column);
    const size_t chunk = text.find("310\n", column);
    // This also catches a missing count: npos is the largest size_t, so it cannot be less than
    // chunk. A missing chunk would pass here, which is why the next line checks it by itself.
    ASSERT_LT(count, chunk);
    ASSERT_NE(chunk, std::string::npos);
    // The offsets step over the group code and its line break, 3 characters for "94" and 4 for
    // "310". With a count of 900 the first edit writes 901 and leaves the data alone; the second
    // puts "ZZ" before the first hexadecimal digit of the chunk.
    struct Case {
        const char *what;
        std::string file;
    } cases[] = {
        {"byte count one more", text.substr(0, count + 3) + std::to_string(std::stoi(text.substr(count + 3)) + 1) +
                                    text.substr(text.find('\n', count + 3))},
        {"chunk not hexadecimal", text.substr(0, chunk + 4) + "ZZ" + text.substr(chunk + 4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / "damaged.dxf").string();
        {
            // The inner block closes the stream, so the whole text is on disk before the reader
            // opens the path. Both cases use the same name, and trunc clears the previous one.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.file;
        }
        std::vector<std::string> messages;
        const auto doc = dxf::DxfReader::Read(path, nullptr, [&](const void *, const io::NotificationEventArgs &n) {
            messages.push_back(n.Message());
        });
        // With its only record dropped the document has no storage at all, not an empty one.
        EXPECT_FALSE(doc->DataStorage());
        EXPECT_EQ(EntityCounts(*doc), "LINE 1");
        EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                               [](const std::string &m) {
                                   // Only the start and the end are matched, so the middle of the
                                   // message may differ between a wrong count and a bad digit.
                                   return m.starts_with("The ACDS record column Thumbnail_Data holds ") &&
                                          m.ends_with(": the record is left out.");
                               }),
                  messages.end());
        // The drawing still converts, without the record.
        const std::string dwg = (dir / "damaged.dwg").string();
        // Leaving out the record does not count as a failed conversion: the call must still return
        // 0.
        ASSERT_EQ(convert(path.c_str(), dwg.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
        const auto written = dwg::DwgReader::Read(dwg);
        EXPECT_TRUE(Kept(*written).empty());
        EXPECT_EQ(EntityCounts(*written), "LINE 1");
    }
    fs::remove_all(dir);
}
