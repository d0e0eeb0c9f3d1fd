// Entity records read ahead on helper threads give the document, the notices and the failure
// that reading the records one by one gives: files of other programs, the fault inputs, large
// drawings of every writable version and a damaged one.
#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/cad_header.h"
#include "document/layer.h"
#include "document/tables.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/vertex.h"
#include "entities/attribute.h"
#include "entities/text_entity.h"
#include "io/stream.h"
#include "shared_samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ostrel;
using document::ACadVersion;
namespace fs = std::filesystem;

namespace {

// Sets the read-ahead threshold for one scope.
struct ReadAheadFrom {
    // This initializer runs before the constructor body, so it saves the old threshold before the
    // body replaces it.
    size_t before = dwg::DwgObjectReader::ReadAheadMinimum();
    explicit ReadAheadFrom(size_t records) { dwg::DwgObjectReader::SetReadAheadMinimum(records); }
    // The destructor also runs when a read throws, so a failing file cannot leave its threshold to
    // the tests that follow.
    ~ReadAheadFrom() { dwg::DwgObjectReader::SetReadAheadMinimum(before); }
};

// Everything a read gives: its notices in order, the failure, every object (handle, kind, owner)
// and the document written as ASCII DXF with fixed dates.
std::string Dump(const std::string &path, size_t readAheadFrom)
{
    ReadAheadFrom scope(readAheadFrom);
    std::string out;
    std::shared_ptr<document::CadDocument> doc;
    try {
        // The handler appends to the dump while the read runs, so notices given before a failure
        // stay in it, in their order.
        doc = dwg::DwgReader::Read(path, [&out](const void *, const io::NotificationEventArgs &e) {
            out += "notice " + std::to_string(int(e.GetNotificationType())) + ": " + e.Message() + "\n";
        });
    } catch (const std::exception &e) {
        // A failed read still returns its notices and the message, so two failing reads can be
        // compared like two successful ones.
        return out + "failed: " + e.what() + "\n";
    }
    char line[256];
    // The objects are listed in the document's own order, so a read that gives the same objects in
    // another order also counts as a difference.
    for (const auto &object : doc->Objects()) {
        const auto *owner = object->Owner();
        std::snprintf(line, sizeof line, "%" PRIX64 " %s owner %" PRIX64 "\n", object->Handle(),
                      object->QualifiedName().c_str(), owner ? owner->Handle() : uint64_t(0));
        out += line;
    }
    auto &header = *doc->Header();
    // Dates and GUIDs get the same values in every dump, so a difference between two dumps never
    // comes from them.
    const document::CadDateTime date{2000, 1, 2, 3, 4, 5, 6};
    header.SetCreateDateTime(date);
    header.SetUpdateDateTime(date);
    header.SetUniversalCreateDateTime(date);
    header.SetUniversalUpdateDateTime(date);
    header.SetFingerPrintGuid("{00000000-0000-0000-0000-000000000001}");
    header.SetVersionGuid("{00000000-0000-0000-0000-000000000002}");
    try {
        auto stream = std::make_shared<io::MemoryStream>();
        dxf::DxfWriter::Write(stream, doc, false, nullptr, nullptr);
        const auto bytes = stream->ToArray();
        out.append(bytes.begin(), bytes.end());
    } catch (const std::exception &e) {
        // A failing DXF write becomes text in the dump as well, so both ways of reading must lead
        // to the same failure.
        out += std::string("write failed: ") + e.what() + "\n";
    }
    return out;
}

// The largest size_t: no file has that many records, so reading ahead stays off. The opposite end
// is 0, which the tests use to read every record ahead.
constexpr size_t kOneByOne = ~size_t(0);

// Empty when the dumps agree, else the first line where they part.
std::string Difference(const std::string &ahead, const std::string &oneByOne)
{
    if (ahead == oneByOne) return {};
    size_t at = 0, line = 1;
    // The loop stops at the first differing byte or at the end of the shorter dump, so a dump that
    // is only the beginning of the other is reported too.
    while (at < ahead.size() && at < oneByOne.size() && ahead[at] == oneByOne[at]) {
        if (ahead[at] == '\n') ++line;
        ++at;
    }
    auto lineOf = [at](const std::string &s) {
        // The search starts one before the difference because s[at] may itself be the newline that
        // ends the line. For "ab\ncd" and "ab\nce", at is 4, the newline is found at 2 and the
        // lines shown are "cd" and "ce".
        const size_t begin = s.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t from = begin == std::string::npos ? 0 : begin + 1;
        // On a last line without a newline find gives npos; the difference is then still huge, so
        // the limit of 200 applies and substr stops at the end of the string.
        return s.substr(from, std::min<size_t>(s.find('\n', from) - from, 200));
    };
    return "line " + std::to_string(line) + ": read ahead \"" + lineOf(ahead) + "\", one by one \"" +
           lineOf(oneByOne) + "\"";
}

// Lines, arcs, circles, points, polylines, texts on two layers and inserts of a block (some with
// an attribute) in model space, and
// a share of them in paper space: 24,000 entities, more than the read-ahead threshold.
std::shared_ptr<document::CadDocument> MixedDrawing(ACadVersion version)
{
    auto doc = std::make_shared<document::CadDocument>(version);
    auto walls = std::make_shared<document::Layer>("Walls");
    doc->Layers()->Add(walls);
    auto door = std::make_shared<document::BlockRecord>("Door");
    doc->BlockRecords()->Add(door);
    auto inside = std::make_shared<entities::Line>();
    inside->SetEndPoint({1, 2, 0});
    door->Entities().Add(inside);
    for (int i = 0; i < 24000; ++i) {
        // A grid of 211 columns: i / 211 is an integer division, so i = 500 lands at x = 78, y = 2
        // and the last entity is in row 113.
        const double x = i % 211, y = i / 211;
        std::shared_ptr<entities::Entity> e;
        switch (i % 6) {
        case 0: {
            auto line = std::make_shared<entities::Line>();
            line->SetStartPoint({x, y, 0});
            // Only multiples of 6 get here, so the end is raised to z = 2 for every second line (i
            // = 0, 12, 24) and the others stay flat.
            line->SetEndPoint({x + 1, y + 0.5, i % 4 == 0 ? 2.0 : 0.0});
            e = line;
            break;
        }
        case 1: {
            auto circle = std::make_shared<entities::Circle>();
            circle->SetCenter({x, y, 0});
            circle->SetRadius(0.25 + i % 7);
            e = circle;
            break;
        }
        case 2: {
            auto arc = std::make_shared<entities::Arc>();
            arc->SetCenter({x, y, 0});
            arc->SetRadius(1.5);
            // i is even here, so the start angle runs from 0 to 0.8 and stays below the end angle
            // of 3.
            arc->SetStartAngle(0.1 * (i % 10));
            arc->SetEndAngle(3);
            e = arc;
            break;
        }
        case 3: {
            auto text = std::make_shared<entities::TextEntity>();
            // Each text carries its own index, so two records that change places show up in the
            // dump.
            text->SetValue("T" + std::to_string(i));
            text->SetInsertPoint({x, y, 0});
            text->SetHeight(0.5);
            e = text;
            break;
        }
        case 4: {
            auto insert = std::make_shared<entities::Insert>();
            insert->SetBlock(door);
            insert->SetInsertPoint({x, y, 0});
            insert->SetRotation(0.01 * i);
            // Every second insert (i = 4, 16, 28) owns an attribute and the others (i = 10, 22)
            // own none, so both shapes of the record are read.
            if (i % 12 == 4) {
                auto attribute = std::make_shared<entities::AttributeEntity>();
                attribute->SetTag("N");
                attribute->SetValue(std::to_string(i));
                attribute->SetInsertPoint({x, y, 0});
                insert->Attributes().Add(attribute);
            }
            e = insert;
            break;
        }
        default: {
            // This case is shared: i = 5, 17, 29 give points, and i = 11, 23, 35 give polylines
            // with three vertices of their own.
            if (i % 12 == 5) {
                auto point = std::make_shared<entities::Point>();
                point->SetLocation({x, y, 1});
                e = point;
                break;
            }
            auto polyline = std::make_shared<entities::Polyline2D>();
            for (double dx : {0.0, 0.5, 1.0}) polyline->Vertices().Add(std::make_shared<entities::Vertex2D>(math::XY(x + dx, y)));
            e = polyline;
            break;
        }
        }
        // Multiples of 3 are cases 0 and 3 only, so the lines and the texts are on Walls and the
        // other kinds keep their default layer.
        if (i % 3 == 0) e->SetLayer(walls);
        // i % 10 == 9 holds for odd i only, so paper space gets 2,400 circles, texts, points and
        // polylines but no lines, arcs or inserts.
        if (i % 10 == 9)
            doc->PaperSpace()->Entities().Add(e);
        else
            doc->ModelSpace()->Entities().Add(e);
    }
    return doc;
}

std::string Scratch(const std::string &name)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_read_ahead_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

TEST(DwgReadAhead, FilesOfOtherProgramsReadAsOneByOne)
{
    // Every record of these small files is read ahead.
    std::vector<std::string> files;
    for (const char *folder : {"dwg-samples", "faults"}) {
        const std::string dir = ostrel_test::SharedFolder(folder);
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path().extension() == ".dwg") files.push_back(e.path().string());
    }
    // Directory iteration has no fixed order; sorting makes the files run, and fail, in the same
    // order each time.
    std::sort(files.begin(), files.end());
    // Without a lower bound, folders with no drawings in them would let the loop below pass
    // without comparing anything.
    ASSERT_GT(files.size(), 40u);
    for (const std::string &file : files) {
        const std::string one = Dump(file, kOneByOne);
        EXPECT_EQ(Difference(Dump(file, 0), one), "") << file;
        // The search finds both "failed: " from the read and "write failed: " from the DXF write.
        EXPECT_EQ(one.find("failed"), std::string::npos) << file;
    }
}

TEST(DwgReadAhead, LargeDrawingsOfEveryVersionReadAsOneByOne)
{
    for (ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1024,
                                ACadVersion::AC1027, ACadVersion::AC1032}) {
        SCOPED_TRACE(int(version));
        const std::string path = Scratch("mixed_" + std::to_string(int(version)) + ".dwg");
        dwg::DwgWriter::Write(path, MixedDrawing(version));
        // Dump puts the threshold back before it returns, so the ReadAheadMinimum() asked for
        // below is the default again and not kOneByOne.
        const std::string one = Dump(path, kOneByOne);
        ASSERT_EQ(one.find("failed"), std::string::npos) << one.substr(0, 2000);
        EXPECT_NE(one.find("Walls"), std::string::npos);
        // The default threshold reads these ahead.
        EXPECT_EQ(Difference(Dump(path, dwg::DwgObjectReader::ReadAheadMinimum()), one), "");
        fs::remove(path);
    }
}

TEST(DwgReadAhead, DamagedRecordsGiveTheSameNoticesAndFailure)
{
    // An R2000 file keeps its records uncompressed: bytes spoiled in the middle of the objects
    // fail records, which the walk then reads and reports itself.
    const std::string path = Scratch("damaged.dwg");
    dwg::DwgWriter::Write(path, MixedDrawing(ACadVersion::AC1015));
    std::vector<char> bytes(fs::file_size(path));
    std::ifstream(path, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    for (int spoil = 0; spoil < 3; ++spoil) {
        std::vector<char> damaged = bytes;
        // Damage stays in the middle half of the file, away from its start and end. Each round
        // shifts the first position by 977 and widens the step by one, so the rounds hit different
        // bytes; the mask is never 0, so every byte touched really changes.
        for (size_t at = damaged.size() / 4 + size_t(spoil) * 977; at < damaged.size() * 3 / 4; at += 4099 + size_t(spoil))
            damaged[at] = char(damaged[at] ^ (0x5A + spoil));
        const std::string file = Scratch("damaged_" + std::to_string(spoil) + ".dwg");
        std::ofstream(file, std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));
        const std::string one = Dump(file, kOneByOne);
        // At least one notice proves that the damage reached something the reader checks;
        // otherwise the comparison would only cover an intact read.
        EXPECT_NE(one.find("notice"), std::string::npos) << spoil;
        EXPECT_EQ(Difference(Dump(file, 0), one), "") << spoil;
        fs::remove(file);
    }
    fs::remove(path);
}

} // namespace
