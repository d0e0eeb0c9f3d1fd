// Records of classes the library does not model, in DWG files written by other programs: kept
// as read and written back to files of the same object layout, where the outside reader still
// reads the whole drawing and our reader finds the same records; left out with a notice from
// files of another layout.
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/cad_header.h"
#include "document/cad_utils.h"
#include "document/layer.h"
#include "document/tables.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_writer.h"
#include "entities/unknown_entity.h"
#include "exports/conversion_core.h"
#include "io/stream.h"
#include "outside_reader_support.h"
#include "shared_samples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <algorithm>
#include <unistd.h>

using namespace ostrel;
using document::ACadVersion;
namespace fs = std::filesystem;

namespace {

// File names are appended to this directly, so the folder's path has to end with its separator.
const std::string kSamples = ostrel_test::SharedFolder("dwg-samples");
const std::string kUnknownNotice = " has been read as an UnknownNonGraphicalObject";

// The counts come from the reader's notices, not from the document, and cover non-graphical
// objects; unknown entities are not counted.
struct Reading {
    std::shared_ptr<document::CadDocument> Document;
    // Per class name, the unknown records read.
    std::map<std::string, int> Unknown;
};

// Reads a copy of the bytes. With keep false, both kinds of unknown records are dropped, which
// gives the tests a drawing without them to compare with.
Reading Read(const io::Bytes &file, bool keep = true)
{
    auto stream = std::make_shared<io::MemoryStream>(io::Bytes(file));
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = false;
    configuration.KeepUnknownEntities = keep;
    configuration.KeepUnknownNonGraphicalObjects = keep;
    Reading r;
    r.Document = dwg::DwgReader::Read(stream, configuration, [&](const void *, const io::NotificationEventArgs &n) {
        const std::string &m = n.Message();
        const std::string prefix = "Unlisted object with DXF name ";
        // The class name is what stands between the two fixed parts. For KV_PROBE_OBJECT the
        // message has 91 characters: 30 before the name and 46 after it leave 91 - 30 - 46 = 15.
        // The size test comes first, so that the subtraction for the ending cannot go below zero.
        if (m.rfind(prefix, 0) == 0 && m.size() > kUnknownNotice.size() &&
            m.compare(m.size() - kUnknownNotice.size(), kUnknownNotice.size(), kUnknownNotice) == 0)
            r.Unknown[m.substr(prefix.size(), m.size() - prefix.size() - kUnknownNotice.size())]++;
    });
    return r;
}

Reading ReadFile(const std::string &path, bool keep = true)
{
    std::ifstream f(path, std::ios::binary);
    io::Bytes bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return Read(bytes, keep);
}

// The stream is a temporary and so is flushed and closed on return; the outside reader, another
// process, then finds the whole file.
void Save(const fs::path &path, const io::Bytes &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Sets the version on the document itself, which keeps it after the call. The writer's notices are
// appended to notes, so a vector used twice would hold those of both writings.
io::Bytes Write(const std::shared_ptr<document::CadDocument> &doc, ACadVersion version,
                std::vector<std::string> &notes)
{
    doc->Header()->SetVersion(version);
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, doc);
    // The stream has to stay open after Write, as its bytes are taken from it on the last line.
    writer.Configuration().CloseStream = false;
    writer.OnNotification.Add([&](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
    writer.Write();
    return out->ToArray();
}

// The registered unknown records by handle: class name and the record's own bits.
std::map<uint64_t, std::string> RawRecords(const document::CadDocument &doc)
{
    std::map<uint64_t, std::string> out;
    for (const auto &o : doc.Objects()) {
        auto *u = dynamic_cast<const document::UnknownNonGraphicalObject *>(o.get());
        // Other objects are passed over. A record without raw data still gets an entry with its
        // class name alone, so losing the raw data shows as a difference.
        if (!u) continue;
        std::string text = u->ObjectName();
        if (const auto &raw = u->RawRecord) {
            // Count is in bits and goes in beside the bytes, as the last byte may be used in part.
            // Of the strings just the bit count is compared, and of the references just the
            // handles; Describe below compares these in full.
            text.append(" data ").append(std::to_string(raw->Data.Count)).append(":");
            text.append(raw->Data.Bytes.begin(), raw->Data.Bytes.end());
            text.append(" text ").append(std::to_string(raw->Text.Count));
            for (const auto &ref : raw->References) text.append(" ").append(std::to_string(ref.Handle));
        }
        out[u->Handle()] = text;
    }
    return out;
}

// Every unknown record with a record as read, the ones only other records hold included.
struct Held {
    // Both pointers lead into the document and hold as long as it keeps the object. They are not
    // const: the tests change records through them.
    document::CadObject *Object;
    document::DwgRawRecord *Raw;
};

std::vector<Held> AllRawRecords(const document::CadDocument &doc)
{
    std::vector<Held> out;
    // The two unknown classes each have a RawRecord of their own, so both have to be tried; for
    // any other object the result is null and the walk stops there.
    auto rawOf = [](document::CadObject &o) -> document::DwgRawRecord * {
        if (auto *u = dynamic_cast<document::UnknownNonGraphicalObject *>(&o)) return u->RawRecord.get();
        if (auto *u = dynamic_cast<entities::UnknownEntity *>(&o)) return u->RawRecord.get();
        return nullptr;
    };
    // A std::function, because the lambda calls itself for the owned records.
    std::function<void(document::CadObject &)> walk = [&](document::CadObject &o) {
        document::DwgRawRecord *raw = rawOf(o);
        if (!raw) return;
        out.push_back({&o, raw});
        // An owned object that has a document is left to the loop over the document's objects, or
        // it would be listed twice. One without a document can be reached through its owner alone.
        for (const auto &owned : raw->Owned)
            if (owned && !owned->Document()) walk(*owned);
    };
    for (const auto &o : doc.Objects()) walk(*o);
    return out;
}

// The object a handle names: an unknown record that only others hold, else a registered one.
document::CadObject *Named(const document::CadDocument &doc, const std::vector<Held> &records, uint64_t handle)
{
    // Zero is the null reference and names nothing, so it is answered before any search.
    if (handle == 0) return nullptr;
    // Objects without a document are not found by GetCadObject, so they are looked for in the list
    // first.
    for (const Held &h : records)
        if (!h.Object->Document() && h.Object->Handle() == handle) return h.Object;
    return doc.GetCadObject(handle).get();
}

// Per record (by its handle), the handles it refers to and the class names they name.
std::map<uint64_t, std::string> References(const document::CadDocument &doc)
{
    const auto records = AllRawRecords(doc);
    std::map<uint64_t, std::string> out;
    for (const Held &h : records) {
        std::string text = h.Object->ObjectName();
        text.append(" owner ").append(std::to_string(h.Raw->OwnerHandle)).append(":");
        for (const auto &r : h.Raw->References) {
            const document::CadObject *target = Named(doc, records, r.Handle);
            text.append(" ").append(std::to_string(r.Handle)).append("=");
            text.append(r.Handle == 0 ? "null" : target ? target->ObjectName() : "?");
        }
        out[h.Object->Handle()] = text;
    }
    return out;
}

// What the records refer to without the numbers: per record, its class and the classes it names.
std::multiset<std::string> Shapes(const document::CadDocument &doc)
{
    // A multiset, so two records of the same shape count as two, and losing one of them shows.
    std::multiset<std::string> out;
    for (const auto &[handle, text] : References(doc)) {
        std::string shape;
        for (size_t at = 0; at < text.size();) {
            const size_t digits = text.find_first_of("0123456789", at);
            if (digits == std::string::npos) {
                shape.append(text, at, std::string::npos);
                break;
            }
            shape.append(text, at, digits - at).append("#");
            at = text.find_first_not_of("0123456789", digits);
            // The text ended with digits; going on with npos as the position would be wrong, and
            // nothing is left to copy.
            if (at == std::string::npos) break;
        }
        out.insert(shape);
    }
    return out;
}

// The outside reader's verdict (OK, PARTIAL: it gave up after the model space, or FAILED) and
// its model-space listing, sorted.
struct Outside {
    // The first word of the verdict line, or the whole output behind a hint when the tool did not
    // answer as expected. The tests print it when they fail, so the cause is seen there.
    std::string Status;
    std::vector<std::string> Model;
};

Outside OutsideRead(const std::string &path)
{
    const std::string out =
        outside_test::Shell("LIBDXFRW_WEB_DIR='" + outside_test::OutsideReaderPackage() + "' node '" +
                            OSTREL_SOURCE_DIR + "/bridge/tests/tools/dwg_outside_model.mjs' '" + path + "'");
    Outside o;
    std::istringstream lines(out);
    std::string line;
    if (!std::getline(lines, line) || line.rfind("FILE ", 0) != 0 || !std::getline(lines, o.Status))
        return {"node with @mlightcad/libdxfrw-web: " + out, {}};
    o.Status = o.Status.substr(0, o.Status.find(' '));
    while (std::getline(lines, line)) o.Model.push_back(line);
    // Sorted, so that two files holding the same entities in another order compare equal.
    std::sort(o.Model.begin(), o.Model.end());
    return o;
}

} // namespace

TEST(DwgUnknownRecords, WrittenBackToFilesOfTheSameLayout)
{
    struct Case {
        const char *Name;
        ACadVersion Target;
    };
    // The target need not be the version of the sample, just one with the same object layout: the
    // 2013 file is written as AC1032.
    const Case cases[] = {
        {"line_R14.dwg", ACadVersion::AC1014},
        {"line_2000.dwg", ACadVersion::AC1015},
        {"polyline2d_line_2000.dwg", ACadVersion::AC1015},
        {"line_2004.dwg", ACadVersion::AC1018},
        {"line_2010.dwg", ACadVersion::AC1024},
        {"line_2013.dwg", ACadVersion::AC1032},
        {"line_2018.dwg", ACadVersion::AC1032},
        // Associative networks: unknown records owned by unknown records, which refer to entities.
        {"mechanical_example-imperial.dwg", ACadVersion::AC1024},
        {"mechanical_example-imperial.dwg", ACadVersion::AC1032},
    };
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_unknown_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int readInFull = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + dwg::VersionName(c.Target));
        const std::string source = kSamples + c.Name;
        Reading first = ReadFile(source);
        // A sample without unknown records would pass everything below while checking nothing.
        ASSERT_FALSE(first.Unknown.empty());
        // Taken before Write gets the document, so the file is compared with the records as they
        // were read.
        const auto records = RawRecords(*first.Document);
        std::vector<std::string> notes;
        const io::Bytes bytes = Write(first.Document, c.Target, notes);
        // A record the writer leaves out would be named in its notices; none may be.
        for (const auto &n : notes)
            EXPECT_EQ(n.find("UnknownNonGraphicalObject"), std::string::npos) << n;

        Reading again = Read(bytes);
        EXPECT_EQ(again.Unknown, first.Unknown);
        // The records are keyed by handle, so this also shows that writing leaves their handles as
        // they are.
        EXPECT_EQ(RawRecords(*again.Document), records);

        // The outside reader reads the drawing with the records as it reads it without them.
        const fs::path kept = dir / "kept.dwg", dropped = dir / "dropped.dwg";
        Save(kept, bytes);
        std::vector<std::string> ignored;
        // Read anew from the sample with keep false: the same drawing at the same target, with
        // just the unknown records gone.
        Save(dropped, Write(ReadFile(source, false).Document, c.Target, ignored));
        const Outside withRecords = OutsideRead(kept.string());
        const Outside without = OutsideRead(dropped.string());
        ASSERT_TRUE(withRecords.Status == "OK" || withRecords.Status == "PARTIAL") << withRecords.Status;
        // PARTIAL is accepted, but it has to be the verdict without the records too; the records
        // may not be what makes the outside reader give up.
        EXPECT_EQ(withRecords.Status, without.Status);
        EXPECT_EQ(withRecords.Model, without.Model);
        readInFull += withRecords.Status == "OK";
        // It lists the other program's model space as ours.
        const Outside theirs = OutsideRead(source);
        // The outside reader may fail on the sample itself; then there is no listing to compare
        // with.
        if (theirs.Status == "OK" || theirs.Status == "PARTIAL") {
            EXPECT_EQ(withRecords.Model, theirs.Model);
        }
    }
    // Asks for at least two files read to the end, so that the test cannot pass on PARTIAL
    // verdicts alone.
    EXPECT_GE(readInFull, 2);
    fs::remove_all(dir);
}

// Renumbering gives every object a new handle; the references unknown records hold follow their
// objects, in memory, in our reading of the written file and in the outside reader's.
TEST(DwgUnknownRecords, RenumberingKeepsTheirReferencesOnTheirObjects)
{
    const struct {
        const char *Name;
        ACadVersion Target;
    } cases[] = {
        {"mechanical_example-imperial.dwg", ACadVersion::AC1024},
        {"mechanical_example-imperial.dwg", ACadVersion::AC1032},
        {"line_R14.dwg", ACadVersion::AC1014},
        {"line_2004.dwg", ACadVersion::AC1018},
    };
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_renumber_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + dwg::VersionName(c.Target));
        Reading first = ReadFile(kSamples + c.Name);
        auto &doc = *first.Document;
        // What each record's references name, as objects, before the renumbering.
        const auto records = AllRawRecords(doc);
        ASSERT_FALSE(records.empty());
        std::vector<std::vector<document::CadObject *>> before;
        // Records, before and oldHandles run in parallel: index i means the same record in all
        // three, and k the same reference within it.
        std::vector<uint64_t> oldHandles;
        size_t entityReferences = 0;
        for (const Held &h : records) {
            oldHandles.push_back(h.Object->Handle());
            std::vector<document::CadObject *> named;
            for (const auto &r : h.Raw->References) {
                named.push_back(Named(doc, records, r.Handle));
                // Each reference that is not null has to name an object at the start; two
                // unresolved ones would otherwise compare equal as null pointers afterwards.
                EXPECT_TRUE(r.Handle == 0 || named.back()) << h.Object->ObjectName() << " names " << r.Handle;
                // A null pointer stays null through the cast, so null references are not counted.
                entityReferences += dynamic_cast<entities::Entity *>(named.back()) != nullptr;
            }
            before.push_back(named);
        }

        // The result lists the references that had to be made null, so an empty one means that
        // each found its object.
        EXPECT_TRUE(doc.RestoreHandles().empty());
        size_t moved = 0;
        std::set<uint64_t> handles;
        for (size_t i = 0; i < records.size(); ++i) {
            const Held &h = records[i];
            moved += h.Object->Handle() != oldHandles[i];
            EXPECT_TRUE(handles.insert(h.Object->Handle()).second) << "handle given twice: " << h.Object->Handle();
            // Records held by others alone are renumbered too, though the document does not find
            // them by handle. Their handles have to lie below the seed, from which new ones are
            // given, or a later object could get the same one.
            if (!h.Object->Document()) {
                EXPECT_EQ(doc.GetCadObject(h.Object->Handle()), nullptr) << h.Object->Handle();
                EXPECT_LT(h.Object->Handle(), doc.Header()->HandleSeed());
            }
            // The objects are compared by pointer: the number in the reference may be a new one,
            // but looked up now it has to lead to the object it led to before.
            for (size_t k = 0; k < h.Raw->References.size(); ++k)
                EXPECT_EQ(Named(doc, records, h.Raw->References[k].Handle), before[i][k])
                    << h.Object->ObjectName() << " reference " << k;
        }
        // If no record had moved, the checks above would prove nothing about renumbering.
        EXPECT_GT(moved, 0u);

        // Our reading of the file written at its own layout finds the same records naming the same.
        const auto expected = References(doc);
        std::vector<std::string> notes;
        // The expected references were taken after the renumbering, and Write keeps handles, so
        // they have to match number for number.
        const io::Bytes bytes = Write(first.Document, c.Target, notes);
        Reading again = Read(bytes);
        EXPECT_EQ(References(*again.Document), expected);
        EXPECT_EQ(again.Unknown, first.Unknown);

        // The conversion renumbers as well: its file holds records naming what they named.
        const fs::path converted = dir / "converted.dwg";
        char reply[4096] = "";
        // The version goes in as a number: the name AC1024 without its first two letters is 1024.
        ASSERT_EQ(exports::Exports::ConvertCore((kSamples + c.Name).c_str(), converted.c_str(), reply, sizeof reply,
                                                std::stoi(document::CadUtils::GetNameFromVersion(c.Target).substr(2)), false, 0),
                  0)
            << reply;
        EXPECT_EQ(std::string(reply).find("is not in the document"), std::string::npos) << reply;
        // The conversion gives handles of its own, so the numbers cannot be compared and Shapes
        // leaves them out. The sample is read anew because doc has been renumbered.
        EXPECT_EQ(Shapes(*ReadFile(converted.string()).Document), Shapes(*ReadFile(kSamples + c.Name).Document));

        // The outside reader finds at each entity handle referred to an entity of that class.
        if (entityReferences == 0) continue;
        const fs::path written = dir / "renumbered.dwg";
        Save(written, bytes);
        const std::string listing = outside_test::Shell(
            "OUTSIDE_HANDLES=1 LIBDXFRW_WEB_DIR='" + outside_test::OutsideReaderPackage() + "' node '" +
            OSTREL_SOURCE_DIR + "/bridge/tests/tools/dwg_outside_model.mjs' '" + written.string() + "'");
        // FILE, the verdict, then "TYPE LAYER HANDLE" per model-space entity.
        std::map<uint64_t, std::string> outside;
        std::istringstream lines(listing);
        std::string line, verdict;
        ASSERT_TRUE(std::getline(lines, line) && std::getline(lines, verdict)) << "node with @mlightcad/libdxfrw-web: " << listing;
        ASSERT_TRUE(verdict.rfind("OK ", 0) == 0 || verdict.rfind("PARTIAL ", 0) == 0) << listing;
        while (std::getline(lines, line)) {
            // The type ends at the first space and the handle, in hex, starts after the last one,
            // so a layer name with spaces between them does no harm: "LINE My Layer 2F" gives LINE
            // and 47.
            const std::string type = line.substr(0, line.find(' '));
            outside[std::stoull(line.substr(line.rfind(' ') + 1), nullptr, 16)] = type;
        }
        ASSERT_FALSE(outside.empty()) << listing;
        size_t checked = 0;
        for (size_t i = 0; i < records.size(); ++i)
            for (const auto &r : records[i].Raw->References) {
                auto *entity = dynamic_cast<entities::Entity *>(Named(doc, records, r.Handle));
                // The listing covers the model space alone, so entities of other owners, such as
                // those in blocks, cannot be found in it.
                if (!entity || entity->Owner() != doc.ModelSpace().get()) continue;
                ASSERT_TRUE(outside.count(r.Handle)) << entity->ObjectName() << " " << r.Handle;
                const std::string &type = outside[r.Handle];
                const std::string ours = entity->ObjectName();
                // Our name for all dimensions is DIMENSION, while the outside reader may use a
                // name of its own for each kind that begins with DIM.
                EXPECT_TRUE(type == ours || (ours == "DIMENSION" && type.rfind("DIM", 0) == 0))
                    << r.Handle << ": ours " << ours << ", outside " << type;
                ++checked;
            }
        EXPECT_GT(checked, 0u);
    }
    fs::remove_all(dir);
}

// A reference to an object the document does not hold is made null with a notice.
TEST(DwgUnknownRecords, RenumberingNullsAReferenceToAMissingObject)
{
    Reading first = ReadFile(kSamples + "line_2010.dwg");
    auto records = AllRawRecords(*first.Document);
    ASSERT_FALSE(records.empty());
    document::DwgRawRecord &raw = *records.front().Raw;
    // Kept from before the renumbering, since the notice names the record by its old handle.
    const uint64_t own = records.front().Object->Handle();
    // The seed lies above the handles in use, so a number 1000 beyond it names no object.
    const uint64_t missing = first.Document->Header()->HandleSeed() + 1000;
    raw.References.push_back({5, missing});
    const auto notices = first.Document->RestoreHandles();
    // Exactly one: the sample's own references all find their objects, and the one added here does
    // not.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], records.front().Object->ObjectName() + " with handle " + std::to_string(own) + " names the object " +
                              std::to_string(missing) + ", which is not in the document: the reference is made null.");
    // The reference stays in its place with handle 0 instead of being taken out, so those around
    // it keep their positions.
    EXPECT_EQ(raw.References.back().Handle, 0u);
}

TEST(DwgUnknownRecords, LeftOutWithANoticeFromFilesOfAnotherLayout)
{
    const struct {
        const char *Name;
        ACadVersion Target;
    } cases[] = {
        {"line_2010.dwg", ACadVersion::AC1018},
        {"line_2004.dwg", ACadVersion::AC1015},
        {"line_2000.dwg", ACadVersion::AC1032},
        {"mtext_2000.dwg", ACadVersion::AC1014},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + dwg::VersionName(c.Target));
        Reading first = ReadFile(kSamples + c.Name);
        ASSERT_FALSE(first.Unknown.empty());
        std::vector<std::string> notes;
        const io::Bytes bytes = Write(first.Document, c.Target, notes);
        // Counts the notices by class. The name is matched together with " with handle ", so a
        // class whose name merely begins with that of another is not counted for it.
        std::map<std::string, int> leftOut;
        for (const auto &[name, count] : first.Unknown)
            for (const auto &n : notes)
                if (n.rfind(name + " with handle ", 0) == 0 &&
                    n.find(" is left out of the DWG ") != std::string::npos &&
                    n.find("whose object layout differs") != std::string::npos)
                    leftOut[name]++;
        // Equal maps mean one notice for each record left out, not one for each class.
        EXPECT_EQ(leftOut, first.Unknown);
        EXPECT_TRUE(Read(bytes).Unknown.empty());
    }
}

namespace {

// Bits from the most significant bit of the first byte on.
document::DwgRawRecord::Bits MakeBits(std::initializer_list<uint8_t> bytes, int64_t count)
{
    // Count may be less than the bytes hold: 29 bits in four bytes take the first five bits of the
    // last, and 0x40 is 01000 followed by three unused zeros. Describe compares whole bytes, so
    // the probes keep their unused bits zero.
    document::DwgRawRecord::Bits b;
    b.Bytes = bytes;
    b.Count = count;
    return b;
}

// The flag is what makes it a class of entities or of objects; the test checks that it comes back
// from the file with the entity.
std::shared_ptr<document::DxfClass> ProbeClass(const std::string &name, bool entity)
{
    auto c = std::make_shared<document::DxfClass>();
    c->DxfName = name;
    c->CppClassName = entity ? "KvProbeEntity" : "KvProbeObject";
    c->ApplicationName = "KvProbe";
    c->SetIsAnEntity(entity);
    return c;
}

// A record's common part, its data, strings, references and owner as text, handles included.
std::string Describe(const document::DwgRawRecord &raw)
{
    // Stricter than RawRecords: the bytes of the strings and the code of each reference are in the
    // text as well, as in " 5/31". The test compares the owner handles apart from this.
    std::string t = "data " + std::to_string(raw.Data.Count) + ":";
    t.append(raw.Data.Bytes.begin(), raw.Data.Bytes.end());
    t += " text " + std::to_string(raw.Text.Count) + ":";
    t.append(raw.Text.Bytes.begin(), raw.Text.Bytes.end());
    for (const auto &r : raw.References) t += " " + std::to_string(r.Code) + "/" + std::to_string(r.Handle);
    return t;
}

} // namespace

// No file of another program has an entity of a class the reader does not know: one is made
// here, beside a LINE of such a file, with an object of an unknown class in the root dictionary
// that owns another one only it refers to. Read, written at the same layout and read again,
// each keeps its class, data, strings, references, owner and layer; the outside reader reads the
// LINE as it reads it without them.
TEST(DwgUnknownRecords, AnUnknownEntityComesBackAsItWasWritten)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_unknown_entity_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const struct {
        const char *Name;
        ACadVersion Target;
    } cases[] = {
        {"line_R14.dwg", ACadVersion::AC1014},
        {"line_2000.dwg", ACadVersion::AC1015},
        {"line_2004.dwg", ACadVersion::AC1018},
        {"line_2010.dwg", ACadVersion::AC1024},
        {"line_2018.dwg", ACadVersion::AC1032},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + dwg::VersionName(c.Target));
        // Only the targets from AC1021 on get string bits of their own in the probes; for older
        // ones Text stays empty.
        const bool strings = c.Target >= ACadVersion::AC1021;
        auto doc = ReadFile(kSamples + c.Name).Document;
        doc->Header()->SetVersion(c.Target);
        // The lambda is called on the spot. It writes a fresh reading of the sample without the
        // probes, at the same target, so the probes are the one difference between the two
        // listings.
        const std::vector<std::string> before = OutsideRead([&] {
            std::vector<std::string> ignored;
            const fs::path plain = dir / "plain.dwg";
            Save(plain, Write(ReadFile(kSamples + c.Name).Document, c.Target, ignored));
            return plain.string();
        }()).Model;

        std::shared_ptr<entities::Entity> line;
        for (const auto &e : doc->ModelSpace()->Entities().Elements())
            if (e->ObjectName() == "LINE") line = e;
        ASSERT_TRUE(line);
        // References hold plain handle numbers, so the layer, the entity and the outer object are
        // put into the document before their handles are used below.
        auto layer = std::make_shared<document::Layer>("KV_PROBE_LAYER");
        doc->Layers()->Add(layer);

        auto entityClass = ProbeClass("KV_PROBE_ENTITY", true), objectClass = ProbeClass("KV_PROBE_OBJECT", false);
        doc->Classes().Add(entityClass);
        doc->Classes().Add(objectClass);
        auto entity = std::make_shared<entities::UnknownEntity>(entityClass);
        entity->SetLayer(layer);
        doc->ModelSpace()->Entities().Add(entity);
        entity->RawRecord = std::make_shared<document::DwgRawRecord>();
        // The bits are valid for one object layout, so the record is marked with the version it
        // will be written at.
        entity->RawRecord->Version = c.Target;
        entity->RawRecord->Data = MakeBits({0xA5, 0x3C, 0x81, 0x40}, 29);
        if (strings) entity->RawRecord->Text = MakeBits({'K', 'v', 0x00, 0xE0}, 27);
        // The third reference is null on purpose: it has to come back in its place, not be
        // dropped.
        entity->RawRecord->References = {{5, line->Handle()}, {4, layer->Handle()}, {4, 0}};

        // The root dictionary holds the outer object; the inner one only the outer names.
        auto outer = std::make_shared<document::UnknownNonGraphicalObject>(objectClass);
        auto *root = dynamic_cast<document::CadDictionary *>(doc->RootDictionary().get());
        ASSERT_TRUE(root);
        root->Add("KV_PROBE", outer);
        auto inner = std::make_shared<document::UnknownNonGraphicalObject>(objectClass);
        // The inner object is never added to the document, so the test has to give it a handle:
        // ten above the seed, which is then moved past it so that no other object gets the same
        // one.
        inner->SetHandle(doc->Header()->HandleSeed() + 10);
        doc->Header()->SetHandleSeed(inner->Handle() + 1);
        outer->RawRecord = std::make_shared<document::DwgRawRecord>();
        outer->RawRecord->Version = c.Target;
        outer->RawRecord->Data = MakeBits({0x12, 0x34}, 16);
        // The first reference holds just the number of the inner object; Owned on the next line
        // holds the object itself. Both are needed, since nothing else leads to it.
        outer->RawRecord->References = {{3, inner->Handle()}, {5, entity->Handle()}};
        outer->RawRecord->Owned = {inner};
        inner->RawRecord = std::make_shared<document::DwgRawRecord>();
        inner->RawRecord->Version = c.Target;
        inner->RawRecord->OwnerHandle = outer->Handle();
        inner->RawRecord->Data = MakeBits({0xF0, 0x0F, 0x50}, 20);
        // A single bit, a count that fills no whole byte, next to the 27 bits of the entity's
        // strings.
        if (strings) inner->RawRecord->Text = MakeBits({0x80}, 1);
        inner->RawRecord->References = {{4, line->Handle()}};

        std::vector<std::string> notes;
        const io::Bytes bytes = Write(doc, c.Target, notes);
        // Class names, dictionary key and layer all contain KV_PROBE, so a notice about any of
        // them would be caught.
        for (const auto &n : notes) EXPECT_EQ(n.find("KV_PROBE"), std::string::npos) << n;
        Reading again = Read(bytes);
        std::map<std::string, int> unknown = ReadFile(kSamples + c.Name).Unknown;
        // The outer and the inner object add two; the entity adds nothing, as Unknown counts
        // non-graphical objects.
        unknown["KV_PROBE_OBJECT"] += 2;
        EXPECT_EQ(again.Unknown, unknown);
        auto back = std::dynamic_pointer_cast<entities::UnknownEntity>(again.Document->GetCadObject(entity->Handle()));
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->RawRecord);
        EXPECT_EQ(back->ObjectName(), "KV_PROBE_ENTITY");
        EXPECT_TRUE(back->GetDxfClass()->IsAnEntity());
        EXPECT_EQ(back->LayerName(), "KV_PROBE_LAYER");
        EXPECT_EQ(back->Owner(), again.Document->ModelSpace().get());
        EXPECT_EQ(Describe(*back->RawRecord), Describe(*entity->RawRecord));
        EXPECT_EQ(again.Document->GetCadObject(line->Handle())->ObjectName(), "LINE");
        // Pointer equality: the layer reached through the entity has to be the very object
        // registered under that handle, not another one of the same name.
        EXPECT_EQ(again.Document->GetCadObject(layer->Handle()).get(), back->GetLayer().get());
        auto outerBack = std::dynamic_pointer_cast<document::UnknownNonGraphicalObject>(
            again.Document->GetCadObject(outer->Handle()));
        ASSERT_TRUE(outerBack && outerBack->RawRecord);
        EXPECT_EQ(Describe(*outerBack->RawRecord), Describe(*outer->RawRecord));
        ASSERT_EQ(outerBack->RawRecord->Owned.size(), 1u);
        // The inner object is fetched through Owned, as its owner holds it.
        auto innerBack = std::dynamic_pointer_cast<document::UnknownNonGraphicalObject>(outerBack->RawRecord->Owned[0]);
        ASSERT_TRUE(innerBack && innerBack->RawRecord);
        EXPECT_EQ(innerBack->Handle(), inner->Handle());
        EXPECT_EQ(innerBack->RawRecord->OwnerHandle, outer->Handle());
        EXPECT_EQ(Describe(*innerBack->RawRecord), Describe(*inner->RawRecord));

        // Written again at the same layout: the same records.
        std::vector<std::string> notesAgain;
        // This time the document written is one that came from the reader, not one put together by
        // hand, so the records have to survive a second round too.
        Reading third = Read(Write(again.Document, c.Target, notesAgain));
        auto backAgain = std::dynamic_pointer_cast<entities::UnknownEntity>(third.Document->GetCadObject(entity->Handle()));
        ASSERT_TRUE(backAgain && backAgain->RawRecord);
        EXPECT_EQ(Describe(*backAgain->RawRecord), Describe(*entity->RawRecord));
        EXPECT_EQ(References(*third.Document), References(*again.Document));

        const fs::path written = dir / "probe.dwg";
        Save(written, bytes);
        const Outside outside = OutsideRead(written.string());
        ASSERT_TRUE(outside.Status == "OK" || outside.Status == "PARTIAL") << outside.Status;
        // The unknown entity does not show in the listing, and what the outside reader lists is
        // the same as without the probes.
        EXPECT_EQ(outside.Model, before);

        if (c.Target != ACadVersion::AC1015) continue;
        // R2000 keeps its records uncompressed: the inner object's record is damaged in a copy,
        // in its data (every bit from the handle on set, so the handle has no valid code) or in
        // its size (past the end of the file). It is left out with a warning; the rest reads as
        // before, and the reference to it is null when written again.
        const uint32_t handlesAt = uint32_t(bytes[0x15 + 4 + 2 * 9 + 1]) | uint32_t(bytes[0x15 + 4 + 2 * 9 + 2]) << 8 |
                                   uint32_t(bytes[0x15 + 4 + 2 * 9 + 3]) << 16 | uint32_t(bytes[0x15 + 4 + 2 * 9 + 4]) << 24;
        // The locator count is four bytes at 0x15, and nine-byte records follow: a number, then
        // address and size of four bytes each, low byte first. The third therefore starts at 21 +
        // 4 + 18 = 43, with its address at 44 to 47. The number is checked before the address is
        // used.
        ASSERT_EQ(bytes[0x15 + 4 + 2 * 9], 2) << "the third locator record names the handles section";
        ASSERT_LT(handlesAt, bytes.size());
        // The handle reader starts at the beginning of its stream, so it gets the bytes from the
        // section's start on. The offsets in the map count from the start of the whole file.
        io::Bytes tail(bytes.begin() + handlesAt, bytes.end());
        auto stream = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015,
                                                                  std::make_shared<io::MemoryStream>(tail));
        const auto map = dwg::DwgHandleReader(ACadVersion::AC1015, *stream).Read();
        ASSERT_TRUE(map.count(inner->Handle()));
        const struct {
            const char *Damage;
            const char *Warning;
        } damages[] = {
            {"data", "Could not read KV_PROBE_OBJECT number "},
            {"size", "Could not read the record with handle: "},
        };
        for (const auto &d : damages) {
            SCOPED_TRACE(d.Damage);
            // A new copy each time, so the two kinds of damage do not add up.
            io::Bytes damaged = bytes;
            size_t at = size_t(map.at(inner->Handle()));
            if (std::string(d.Damage) == "size") {
                // A modular short of two words: about 2^30 bytes.
                damaged[at] = damaged[at + 1] = damaged[at + 2] = 0xFF;
                // The words are 0xFFFF and 0x7FFF: the top bit of the first says that another
                // follows, that of the second ends the number, and the 30 bits left give
                // 1073741823, far past the end of the file.
                damaged[at + 3] = 0x7F;
            } else {
                // The size (a modular short), the type (18 bits), the size in bits (32 bits).
                size_t size = 0;
                // Each word carries 15 bits of the size, the lowest first, and its top bit says
                // whether one more follows: 0x8005 and 0x0001 give 5 + 32768 = 32773. After the
                // loop, at stands on the first byte of the record itself.
                for (int shift = 0;; shift += 15) {
                    const unsigned word = damaged[at] | unsigned(damaged[at + 1]) << 8;
                    at += 2;
                    size |= size_t(word & 0x7FFF) << shift;
                    if (!(word & 0x8000)) break;
                }
                // Starting at bit 50 = 18 + 32 leaves the type and the size in bits readable, so
                // the record is still taken for one of its class. Bit 50 is mask 0x20 of byte 6.
                // The end is the record's own size, so the bytes after it stay as they were.
                for (int64_t bit = 50; bit < int64_t(size) * 8; ++bit)
                    damaged[at + size_t(bit / 8)] |= uint8_t(0x80 >> (bit % 8));
            }
            const fs::path broken = dir / "damaged.dwg";
            Save(broken, damaged);

            std::vector<std::string> warnings;
            dwg::DwgReaderConfiguration configuration;
            configuration.Failsafe = false;
            configuration.KeepUnknownEntities = true;
            configuration.KeepUnknownNonGraphicalObjects = true;
            auto read = dwg::DwgReader::Read(std::make_shared<io::MemoryStream>(io::Bytes(damaged)), configuration,
                                             [&](const void *, const io::NotificationEventArgs &n) {
                                                 if (n.GetNotificationType() == io::NotificationType::Warning ||
                                                     n.GetNotificationType() == io::NotificationType::Error)
                                                     warnings.push_back(n.Message());
                                             });
            // Exactly one warning with the expected beginning may name the inner object; other
            // warnings are not counted.
            EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                    [&](const std::string &w) {
                                        return w.rfind(d.Warning, 0) == 0 &&
                                               w.find(std::to_string(inner->Handle())) != std::string::npos;
                                    }),
                      1);
            auto outerDamaged =
                std::dynamic_pointer_cast<document::UnknownNonGraphicalObject>(read->GetCadObject(outer->Handle()));
            ASSERT_TRUE(outerDamaged && outerDamaged->RawRecord);
            // The outer object itself is read, but it holds nothing in place of the inner one.
            EXPECT_TRUE(outerDamaged->RawRecord->Owned.empty());
            EXPECT_TRUE(read->GetCadObject(entity->Handle()));
            EXPECT_EQ(read->GetCadObject(line->Handle())->ObjectName(), "LINE");
            std::vector<std::string> ignored;
            Reading rewritten = Read(Write(read, c.Target, ignored));
            auto outerRewritten = std::dynamic_pointer_cast<document::UnknownNonGraphicalObject>(
                rewritten.Document->GetCadObject(outer->Handle()));
            ASSERT_TRUE(outerRewritten && outerRewritten->RawRecord);
            // The count stays at two: the lost object's reference is written as null in first
            // place, and the one to the entity keeps the second.
            ASSERT_EQ(outerRewritten->RawRecord->References.size(), 2u);
            EXPECT_EQ(outerRewritten->RawRecord->References[0].Handle, 0u);
            EXPECT_EQ(outerRewritten->RawRecord->References[1].Handle, entity->Handle());
            // The outside reader gets the damaged file itself, not the one written again, and
            // still lists the same model space.
            EXPECT_EQ(OutsideRead(broken.string()).Model, before);
        }
    }
    fs::remove_all(dir);
}

// A null reference is no missing object: no sample names one as not found, and none reads
// with an error.
TEST(DwgUnknownRecords, NullReferencesOfTheSamplesGiveNoNotice)
{
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(kSamples))
        if (e.path().extension() == ".dwg") names.push_back(e.path().filename().string());
    // Guards against a folder that is empty or was not found in full, where the loop below would
    // check little or nothing.
    ASSERT_GE(names.size(), 40u) << kSamples;
    for (const auto &n : names) {
        // Set up here and not through Read above, because this test needs the type and the text of
        // each notice and leaves Failsafe at its default.
        dwg::DwgReaderConfiguration configuration;
        configuration.KeepUnknownEntities = true;
        configuration.KeepUnknownNonGraphicalObjects = true;
        std::vector<std::string> wrong;
        std::ifstream f(kSamples + n, std::ios::binary);
        const io::Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            auto notice = [&](const void *, const io::NotificationEventArgs &a) {
            const std::string &m = a.Message();
            // Two wordings are looked for, one with the handle inside the sentence and one with an
            // empty name after it. The handle 0 is matched with what follows it, so longer numbers
            // do not fit.
            if (a.GetNotificationType() == io::NotificationType::Error ||
                m.find("reference with handle 0 ") != std::string::npos ||
                m.find("reference with handle: 0 | name:  ") != std::string::npos)
                wrong.push_back(m);
        };
        dwg::DwgReader::Read(std::make_shared<io::MemoryStream>(io::Bytes(file)), configuration, notice);
        // The message after the check is built only when it fails, so front() is not reached on an
        // empty list.
        EXPECT_TRUE(wrong.empty()) << n << ": " << wrong.front();
    }
}
