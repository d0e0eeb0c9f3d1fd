// A long ENTITIES section is written in runs on several threads: the same bytes, queued
// objects, notifications and failure as one record after another. Entities of a kind that is
// not written in runs (a 2D polyline) go one at a time between the runs of the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/cad_dictionary.h"
#include "document/extended_data.h"
#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"
#include "entities/arc.h"
#include "entities/ellipse.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/text_entity.h"

using namespace dxfw_test;
using namespace ostrel;

namespace {

// A record type the extended data writer does not know: its write fails.
class UnknownRecord : public document::ExtendedDataRecord {
public:
    UnknownRecord() : ExtendedDataRecord(document::DxfCode::ExtendedDataInteger16, document::DxfValue(int16_t(1))) {}
};

struct WrittenSection {
    std::string bytes;
    std::vector<std::string> messages;
    std::vector<const document::CadObject *> queued;
    std::string failure;
};

// The ENTITIES section of the entities as the stream holds it, also after a failed write.
WrittenSection WriteSection(const std::vector<std::shared_ptr<entities::Entity>> &list, bool binary)
{
    auto doc = NewDocument();
    auto stream = std::make_shared<io::MemoryStream>();
    std::unique_ptr<dxf::DxfBufferedWriter> writer;
    if (binary) writer = std::make_unique<dxf::DxfBinaryWriter>(stream, io::Encoding::Default());
    else writer = std::make_unique<dxf::DxfAsciiWriter>(stream, io::Encoding::Default());
    io::CadObjectHolder holder;
    for (const auto &e : list) holder.Entities.push(e);
    dxf::DxfWriterConfiguration config;
    dxf::DxfEntitiesSectionWriter section(*writer, *doc, holder, config);
    WrittenSection out;
    section.OnNotification.Add(
        [&out](const void *, const io::NotificationEventArgs &e) { out.messages.push_back(e.Message()); });
    try {
        section.Write();
    } catch (const std::exception &e) {
        out.failure = e.what();
    }
    writer->Flush();
    const std::vector<uint8_t> bytes = stream->ToArray();
    out.bytes.assign(bytes.begin(), bytes.end());
    for (; !holder.Objects.empty(); holder.Objects.pop()) out.queued.push_back(holder.Objects.front().get());
    return out;
}

// The same section written as pieces too short for runs, joined: one record after another.
WrittenSection WriteSerially(const std::vector<std::shared_ptr<entities::Entity>> &list, bool binary)
{
    const std::string empty = WriteSection({}, binary).bytes;
    const size_t endsec = binary ? 2 + 7 : 7;
    const std::string head = empty.substr(0, empty.size() - endsec);
    WrittenSection out;
    out.bytes = head;
    constexpr size_t kPiece = 4096;
    for (size_t i = 0; i < list.size() && out.failure.empty(); i += kPiece) {
        const std::vector<std::shared_ptr<entities::Entity>> piece(
            list.begin() + i, list.begin() + std::min(list.size(), i + kPiece));
        WrittenSection part = WriteSection(piece, binary);
        const size_t end = part.failure.empty() ? part.bytes.size() - endsec : part.bytes.size();
        out.bytes += part.bytes.substr(head.size(), end - head.size());
        out.messages.insert(out.messages.end(), part.messages.begin(), part.messages.end());
        out.queued.insert(out.queued.end(), part.queued.begin(), part.queued.end());
        out.failure = part.failure;
    }
    if (out.failure.empty()) out.bytes += empty.substr(head.size());
    return out;
}

// Twelve runs' worth of entities of the kinds written in runs, some with an extension
// dictionary, some invalid (reported and left out), on two layers.
std::vector<std::shared_ptr<entities::Entity>> Entities(size_t count)
{
    std::vector<std::shared_ptr<entities::Entity>> list;
    for (size_t i = 0; i < count; ++i) {
        const double x = double(i) * 0.1;
        std::shared_ptr<entities::Entity> e;
        switch (i % 5) {
        case 0: {
            auto line = std::make_shared<entities::Line>();
            line->SetEndPoint({x, 1, 0});
            e = line;
            break;
        }
        case 1: {
            auto arc = std::make_shared<entities::Arc>();
            arc->SetRadius(x + 1);
            e = arc;
            break;
        }
        case 2: {
            auto point = std::make_shared<entities::Point>();
            point->SetLocation({x, x, x});
            e = point;
            break;
        }
        case 3: {
            auto ellipse = std::make_shared<entities::Ellipse>();
            // Every 997th one has its axis off the plane: invalid.
            ellipse->SetMajorAxisEndPoint(i % 997 == 3 ? math::XYZ{0, 0, 1} : math::XYZ{x + 1, 0, 0});
            e = ellipse;
            break;
        }
        default: {
            auto text = std::make_shared<entities::TextEntity>();
            text->SetValue("t" + std::to_string(i));
            e = text;
            break;
        }
        }
        if (i % 1013 == 7) e->SetXDictionary(std::make_shared<document::CadDictionary>());
        if (i % 3 == 0) e->SetLayer(std::make_shared<document::Layer>("L" + std::to_string(i % 7)));
        list.push_back(e);
    }
    return list;
}

} // namespace

TEST(DxfWriterEntityRuns, SameSectionAsOneRecordAfterAnother)
{
    const auto plain = Entities(12 * 4096 + 17);
    // Records not written in runs: first, between runs and last; and one in every short stretch.
    auto mixed = plain;
    for (const size_t at : {size_t(0), size_t(5 * 4096 + 3), mixed.size()})
        mixed.insert(mixed.begin() + at, std::make_shared<entities::Polyline2D>());
    auto dense = plain;
    for (size_t at = 0; at < dense.size(); at += 3000) dense.insert(dense.begin() + at, std::make_shared<entities::Polyline2D>());
    // A list long enough to be looked through on several threads, with records that do not write
    // alone at its ends, near the ends of its parts and in runs of their own.
    auto longer = Entities(18 * 4096 + 5);
    for (const size_t at : {size_t(0), size_t(9215), size_t(9216), size_t(9217), size_t(40000), size_t(40001),
                            size_t(61000), longer.size()})
        longer.insert(longer.begin() + at, std::make_shared<entities::Polyline2D>());
    const struct {
        const char *name;
        const std::vector<std::shared_ptr<entities::Entity>> &list;
    } cases[] = {{"runs only", plain},
                 {"polylines between runs", mixed},
                 {"no stretch long enough", dense},
                 {"long list", longer}};
    for (const auto &c : cases)
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (binary ? ", binary" : ", ASCII"));
            const WrittenSection runs = WriteSection(c.list, binary);
            const WrittenSection serial = WriteSerially(c.list, binary);
            ASSERT_TRUE(runs.failure.empty()) << runs.failure;
            ASSERT_TRUE(serial.failure.empty()) << serial.failure;
            // Compared whole, without printing megabytes when they differ.
            EXPECT_TRUE(runs.bytes == serial.bytes) << runs.bytes.size() << " bytes against " << serial.bytes.size();
            EXPECT_EQ(runs.messages, serial.messages);
            EXPECT_FALSE(runs.messages.empty());
            EXPECT_EQ(runs.queued, serial.queued);
            EXPECT_FALSE(runs.queued.empty());
        }
}

TEST(DxfWriterEntityRuns, FailureLeavesWhatOneRecordAfterAnotherLeaves)
{
    auto list = Entities(8 * 4096);
    // In the middle of a run, after records of later runs may have been written.
    auto &data = list[5 * 4096 + 100]->ExtendedData().Add("KV_APP");
    data.Records.push_back(std::make_shared<document::ExtendedDataInteger16>(7));
    data.Records.push_back(std::make_shared<UnknownRecord>());
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const WrittenSection runs = WriteSection(list, binary);
        const WrittenSection serial = WriteSerially(list, binary);
        EXPECT_NE(runs.failure.find("not supported"), std::string::npos) << runs.failure;
        EXPECT_EQ(runs.failure, serial.failure);
        // Compared whole, without printing megabytes when they differ.
        EXPECT_TRUE(runs.bytes == serial.bytes) << runs.bytes.size() << " bytes against " << serial.bytes.size();
        EXPECT_EQ(runs.messages, serial.messages);
        EXPECT_FALSE(runs.messages.empty());
        EXPECT_EQ(runs.queued, serial.queued);
    }
}
