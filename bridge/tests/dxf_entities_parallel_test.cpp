// The ENTITIES section read on several threads gives the document, the notifications and the
// error of the sequential read, for ranges cut anywhere, in ASCII and binary, damaged or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/group_code.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "entities/entity.h"
#include "dxf/reader/dxf_entities_parallel.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "io/stream.h"

namespace {

using namespace ostrel;
using Groups = std::vector<std::pair<int, std::string>>;

// A drawing of `count` runs of records of the kinds whose reads differ: plain entities,
// extended data, carets, an insert with attributes, a polyline with vertices, an unknown kind,
// comments and codes nobody reads. `damage` edits the entity groups.
Groups drawing(int count, const std::function<void(Groups &)> &damage = {})
{
    Groups g = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1018"}, {0, "ENDSEC"},
                {0, "SECTION"}, {2, "ENTITIES"}};
    // The records are gathered apart from the frame of sections in `g`, so that `damage` sees
    // entity groups alone: index 0 is the first LINE, and an edit at a fixed index can't hit the
    // header or the closing ENDSEC and EOF.
    Groups body;
    int handle = 0x100;
    // Handles are handed out in hexadecimal, counting up from 100. A braced list evaluates its
    // elements from left to right, so handles rise in the order of the records in the file.
    auto next = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%X", handle++);
        return std::string(text);
    };
    // Each run holds a LINE of 11 groups and a CIRCLE of 13; the remainders below add the rarer
    // kinds at different rhythms, so their neighbours vary. Run 1 adds a TEXT, run 2 an INSERT,
    // run 3 a POLYLINE, run 4 the unknown kind, and run 9 both a TEXT and a POLYLINE. With 40 runs
    // the body comes to 1794 groups. The fixed indexes and half-way searches of the tests depend
    // on this layout, so a group added here moves the place they damage.
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        body.insert(body.end(), {{0, "LINE"}, {5, next()}, {100, "AcDbEntity"}, {8, "L" + std::to_string(i % 3)},
                                 {100, "AcDbLine"}, {10, n}, {20, "1.5"}, {30, "0"}, {11, "2"}, {21, n},
                                 {31, "0"}});
        body.insert(body.end(), {{0, "CIRCLE"}, {5, next()}, {100, "AcDbEntity"}, {8, "0"}, {62, "3"},
                                 {100, "AcDbCircle"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "0.5"},
                                 {1001, "ACAD"}, {1000, "note " + n}, {1070, "7"}});
        if (i % 4 == 1)
            body.insert(body.end(), {{999, "a comment"}, {0, "TEXT"}, {5, next()}, {100, "AcDbEntity"},
                                     {8, "0"}, {100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"},
                                     {40, "2.5"}, {1, "a^Jb " + n}, {1, "again"}, {100, "AcDbText"}});
        if (i % 5 == 2) {
            // The handle is kept because the ATTRIB records and the SEQEND name it as their owner
            // under code 330.
            const std::string insert = next();
            body.insert(body.end(), {{0, "INSERT"}, {5, insert}, {100, "AcDbEntity"}, {8, "0"},
                                     {100, "AcDbBlockReference"}, {66, "1"}, {2, "B" + n}, {10, "0"},
                                     {20, "0"}, {30, "0"}});
            for (int a = 0; a < 2; ++a)
                body.insert(body.end(), {{0, "ATTRIB"}, {5, next()}, {330, insert}, {100, "AcDbEntity"},
                                         {8, "0"}, {100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"},
                                         {40, "1"}, {1, "v"}, {100, "AcDbAttribute"}, {2, "T" + std::to_string(a)},
                                         {70, "0"}});
            body.insert(body.end(), {{0, "SEQEND"}, {5, next()}, {330, insert}, {100, "AcDbEntity"}, {8, "0"}});
        }
        if (i % 6 == 3) {
            const std::string polyline = next();
            body.insert(body.end(), {{0, "POLYLINE"}, {5, polyline}, {100, "AcDbEntity"}, {8, "0"},
                                     {100, "AcDb3dPolyline"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                                     {70, "8"}});
            for (int v = 0; v < 3; ++v)
                body.insert(body.end(), {{0, "VERTEX"}, {5, next()}, {330, polyline}, {100, "AcDbEntity"},
                                         {8, "0"}, {100, "AcDbVertex"}, {100, "AcDb3dPolylineVertex"},
                                         {10, std::to_string(v)}, {20, "1"}, {30, "2"}, {70, "32"}});
            body.insert(body.end(), {{0, "SEQEND"}, {5, next()}, {330, polyline}, {100, "AcDbEntity"}, {8, "0"}});
        }
        if (i % 7 == 4) body.insert(body.end(), {{0, "NOSUCHKIND"}, {5, next()}, {8, "0"}, {10, "1"}});
    }
    // Damage comes before the copy into `g`; an edit of `body` after the next line would not reach
    // the file.
    if (damage) damage(body);
    g.insert(g.end(), body.begin(), body.end());
    g.insert(g.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return g;
}

// Writes the code and the value on a line each, the code without padding: {8, "L1"} becomes "8",
// line end, "L1", line end. The tests that search the text for a code line count on the missing
// padding.
std::string asciiFile(const Groups &groups, const char *lineEnd = "\n")
{
    std::string out;
    for (const auto &[code, value] : groups) out += std::to_string(code) + lineEnd + value + lineEnd;
    return out;
}

// Writes the same groups in the binary form: the sentinel, then for each group a two-byte code and
// a value whose size follows from the code. Numbers are copied as they lie in memory, so the bytes
// have the order of the machine that runs the test.
std::string binaryFile(const Groups &groups)
{
    std::string out(dxf::BinarySentinel);
    auto put = [&](const void *p, size_t n) { out.append(static_cast<const char *>(p), n); };
    for (const auto &[code, value] : groups) {
        const int16_t c = int16_t(code);
        put(&c, 2);
        using K = document::GroupCodeValueType;
        // The reader gets no length for a number, so the width written here has to be the one its
        // code implies. Codes of a numeric kind need a text that parses as a number, since
        // std::stod and std::stoi throw otherwise.
        switch (document::GroupCodeValue::TransformValue(code)) {
        case K::Point3D:
        case K::Double:
        case K::ExtendedDataDouble: {
            const double d = std::stod(value);
            put(&d, 8);
            break;
        }
        // A Byte value takes two bytes here, as an Int16 does; Bool below is the one written as a
        // single byte.
        case K::Byte:
        case K::Int16:
        case K::ExtendedDataInt16: {
            const int16_t v = int16_t(std::stoi(value));
            put(&v, 2);
            break;
        }
        case K::Int32:
        case K::ExtendedDataInt32: {
            const int32_t v = std::stoi(value);
            put(&v, 4);
            break;
        }
        case K::Bool: out += char(std::stoi(value)); break;
        // Chunks carry their length in one byte in front of the data, which may therefore contain
        // zero bytes but can't be longer than 255.
        case K::Chunk:
        case K::ExtendedDataChunk:
            out += char(value.size());
            out += value;
            break;
        // Other values are text ended by a zero byte, so they must not contain one themselves.
        default: out += value + '\0'; break;
        }
    }
    return out;
}

// Two extended-data blocks of one application: the record fails to read.
void duplicateApplication(Groups &body)
{
    // The search starts half way so that whole records lie before the failing one. With 40 runs it
    // starts at group 897, where run 21 begins, and meets the 1001 of that run's CIRCLE at 918.
    // The new pair goes in front of it, which gives the one record two ACAD blocks. The return
    // keeps the damage to a single record.
    for (size_t i = body.size() / 2; i < body.size(); ++i)
        if (body[i].first == 1001) {
            body.insert(body.begin() + std::ptrdiff_t(i), {{1001, "ACAD"}, {1000, "twice"}});
            return;
        }
}

// What two reads are compared by. The document is compared through the text it is written back as;
// `written` stays empty when the read or the write throws, while the messages received up to then
// are kept.
struct Outcome {
    std::string written;
    std::vector<std::string> messages;
    std::string error;
};

// Reads at offsets that give out from `failFrom` on, as a file cut short under the reader.
class FailingReadAtStream final : public io::MemoryStream {
public:
    FailingReadAtStream(std::vector<uint8_t> bytes, int64_t failFrom)
        : io::MemoryStream(std::move(bytes), false), failFrom_(failFrom) {}
    // A read that crosses the limit is shortened and one that starts at or past it returns 0. With
    // a limit of 100, 20 bytes at 80 come whole, 20 at 90 are cut to 10, and any at 100 give none.
    // Only ReadAt is overridden; the other reads of the stream are those of the base class.
    size_t ReadAt(int64_t offset, uint8_t *buffer, size_t count) const override
    {
        if (offset + int64_t(count) <= failFrom_) return io::MemoryStream::ReadAt(offset, buffer, count);
        return offset < failFrom_ ? io::MemoryStream::ReadAt(offset, buffer, size_t(failFrom_ - offset)) : 0;
    }

private:
    int64_t failFrom_;
};

// Reads the bytes under the given tuning and writes the document back, turning an exception into
// `error` instead of letting it end the test. A negative `readAtFailsFrom` means a plain stream; 0
// is a real limit, under which no read at an offset yields a byte.
Outcome read(const std::string &bytes, bool failsafe, const dxf::ParallelEntitiesTuning &tuning,
             int64_t readAtFailsFrom = -1)
{
    // Stays alive until the function returns, so the tuning is in place before the reader starts.
    dxf::ScopedParallelEntitiesTuning scope(tuning);
    Outcome out;
    dxf::DxfReaderConfiguration config;
    config.Failsafe = failsafe;
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    auto stream = readAtFailsFrom < 0 ? std::make_shared<io::MemoryStream>(std::move(data), false)
                                      : std::make_shared<FailingReadAtStream>(std::move(data), readAtFailsFrom);
    // Flattens a notification into one string: type number, message and, where it carries one, the
    // text of its exception. Comparing the strings thus compares all three.
    auto note = [&out](const void *, const io::NotificationEventArgs &n) {
        std::string line = std::to_string(int(n.GetNotificationType())) + " " + n.Message();
        if (n.Exception()) {
            try {
                // An exception_ptr doesn't give access to its message; it has to be thrown again
                // and caught to get at what().
                std::rethrow_exception(n.Exception());
            } catch (const std::exception &e) {
                line += std::string(" | ") + e.what();
            }
        }
        out.messages.push_back(line);
    };
    try {
        auto doc = dxf::DxfReader::Read(stream, &config, note);
        auto sink = std::make_shared<io::MemoryStream>();
        dxf::DxfWriterConfiguration writing;
        // The sink is read after the writer is done with it, so the writer must leave it open.
        writing.CloseStream = false;
        dxf::DxfWriter writer(sink, doc, false);
        writer.SetConfiguration(writing);
        writer.Write();
        const std::vector<uint8_t> written = sink->ToArray();
        // The dates of the header are those of the write.
        std::vector<std::string> lines(1);
        for (uint8_t b : written) {
            if (b == '\n') lines.emplace_back();
            else lines.back() += char(b);
        }
        // A header variable takes a line for its name, one for the group code and one for the
        // value: with "$TDCREATE" at line i the date is at i + 2. The value line is emptied rather
        // than removed, so the lines after it keep their places. Without this, two writes at
        // different moments would differ even for equal documents.
        for (size_t i = 0; i + 2 < lines.size(); ++i)
            if (lines[i].rfind("$TD", 0) == 0) lines[i + 2].clear();
        for (const std::string &line : lines) out.written += line + '\n';
    } catch (const std::exception &e) {
        out.error = e.what();
    }
    return out;
}

TEST(DxfEntitiesParallelTest, RangesCutAnywhereReadAsTheSequentialLoop)
{
    // The file is a function so that each one is built when its turn comes. The lambdas refer to
    // the locals below, which live until the end of the test.
    struct Case {
        const char *name;
        std::function<std::string()> file;
    };
    const Groups plain = drawing(40);
    const Groups failing = drawing(40, duplicateApplication);
    std::string truncated = asciiFile(plain);
    // Cutting at three fifths of the bytes pays no heed to groups, so the file can end in the
    // middle of a value, and it has neither ENDSEC nor EOF.
    truncated.resize(truncated.size() * 3 / 5);
    std::string binaryTruncated = binaryFile(plain);
    binaryTruncated.resize(binaryTruncated.size() * 3 / 5);
    const Case cases[] = {
        {"ascii", [&] { return asciiFile(plain); }},
        {"ascii CR LF", [&] { return asciiFile(plain, "\r\n"); }},
        {"ascii CR", [&] { return asciiFile(plain, "\r"); }},
        {"binary", [&] { return binaryFile(plain); }},
        {"ascii failing record", [&] { return asciiFile(failing); }},
        {"binary failing record", [&] { return binaryFile(failing); }},
        {"ascii truncated", [&] { return truncated; }},
        {"binary truncated", [&] { return binaryTruncated; }},
        // A code line of another form, and a code of no kind: the scan stops there.
        {"ascii odd code line",
         [&] {
             std::string text = asciiFile(plain);
             // Of the records drawn, only a LINE has 1.5 under code 20, so this finds a LINE in
             // the second half of the file. The four characters replaced are the code line with
             // the line ends around it; the value stays as it was.
             const size_t at = text.find("\n20\n1.5\n", text.size() / 2);
             return text.replace(at, 4, "\n+20\n");
         }},
        {"ascii code of no kind",
         [&] {
             // Group 300 is the start of the CIRCLE of run 7, so the new group becomes the last
             // one of the LINE before it and the records on both sides stay well formed.
             return asciiFile(drawing(40, [](Groups &b) { b.insert(b.begin() + 300, {{3000, "x"}}); }));
         }},
        {"binary code of no kind",
         [&] {
             return binaryFile(drawing(40, [](Groups &b) { b.insert(b.begin() + 300, {{3000, "x"}}); }));
         }},
        // A POLYLINE whose vertices run into the next record kinds unannounced.
        {"ascii polyline without end",
         [&] {
             return asciiFile(drawing(40, [](Groups &b) {
                 // The search starts at group 897, the first of run 21, and 21 % 6 == 3 makes that
                 // a run with a POLYLINE. The SEQEND met first is therefore the polyline's, and
                 // the five groups erased are its whole record: codes 0, 5, 330, 100 and 8. The
                 // LINE of run 22 then follows the last VERTEX directly.
                 for (size_t i = b.size() / 2; i < b.size(); ++i)
                     if (b[i] == std::pair<int, std::string>{0, "SEQEND"} && b[i - 1].first != 70) continue;
                     else if (b[i] == std::pair<int, std::string>{0, "SEQEND"}) {
                         b.erase(b.begin() + std::ptrdiff_t(i), b.begin() + std::ptrdiff_t(i) + 5);
                         return;
                     }
             }));
         }},
        // An application group left open swallows the records up to a later closing group,
        // across ranges: the read from that range on is the sequential loop's.
        {"ascii group across ranges",
         [&] {
             return asciiFile(drawing(40, [](Groups &b) {
                 // The later index goes first, as an insertion at 200 would shift what is at 400.
                 // The group opens just before the LINE of run 4 and closes inside the CIRCLE of
                 // run 9, in front of its radius, so several runs lie between the two.
                 b.insert(b.begin() + 400, {{102, "}"}});
                 b.insert(b.begin() + 200, {{102, "{APP"}});
             }));
         }},
        // Another section after ENTITIES: its records are not the section's.
        {"binary section after",
         [&] {
             Groups objects = {{0, "SECTION"}, {2, "OBJECTS"}};
             // The handles are decimal digits, 61440 to 61539, which a reader of hexadecimal
             // handles takes as far larger numbers than those of the entities, so none is
             // repeated.
             for (int i = 0; i < 100; ++i)
                 objects.insert(objects.end(), {{0, "DICTIONARY"}, {5, std::to_string(0xF000 + i)},
                                                {100, "AcDbDictionary"}});
             objects.push_back({0, "ENDSEC"});
             Groups g = plain;
             // `g.end() - 1` is the EOF group, so the new section comes after the ENDSEC of
             // ENTITIES and before the end of the file.
             g.insert(g.end() - 1, objects.begin(), objects.end());
             return binaryFile(g);
         }},
        // Bytes that look like a record start, and like the section's end, inside a value.
        {"binary record look-alike",
         [&] {
             // In the layout of binaryFile these bytes are a code 0 with LINE, a code 5 with AB,
             // and a code 0 with ENDSEC. They are stored as a chunk under 1004, 22 bytes counting
             // the terminator of the literal, so only a reader that honours the length byte passes
             // over them.
             return binaryFile(drawing(40, [](Groups &b) {
                 static const char lookAlike[] = "\0\0LINE\0\5\0AB\0\0\0ENDSEC\0";
                 // The increment inside the insertion puts the chunk behind the 1070 and leaves i
                 // on the new group, so the loop goes on after it. Each CIRCLE gets one, which
                 // spreads the look-alikes over the whole section.
                 for (size_t i = 0; i < b.size(); ++i)
                     if (b[i].first == 1070)
                         b.insert(b.begin() + std::ptrdiff_t(++i), {1004, std::string(lookAlike, sizeof lookAlike)});
             }));
         }},
        // Records without handles: no range start is seen, the ranges are walked.
        {"binary without handles",
         [&] {
             return binaryFile(drawing(40, [](Groups &b) {
                 // Only code 5 goes. The 330 groups of attributes, vertices and SEQEND records
                 // stay and name handles that no record has any more.
                 std::erase_if(b, [](const std::pair<int, std::string> &g) { return g.first == 5; });
             }));
         }},
        {"no ENDSEC", [&] {
             // The search runs from the end because the HEADER section has an ENDSEC too. The cut
             // drops the last ENDSEC together with the EOF after it, and the EOF alone is put
             // back.
             std::string text = asciiFile(plain);
             return text.substr(0, text.rfind("0\nENDSEC\n")) + "0\nEOF\n";
         }},
    };
    dxf::ParallelEntitiesTuning sequential;
    // No file reaches this size, which keeps the read on the sequential loop and makes it the
    // reference. The runs compared with it set 0, so that even these small files are split.
    sequential.MinBytes = std::numeric_limits<size_t>::max();
    for (const Case &c : cases) {
        const std::string file = c.file();
        for (bool failsafe : {true, false}) {
            // The reference is read anew for each failsafe setting, because a failing record is
            // skipped under one and ends the read under the other.
            const Outcome expected = read(file, failsafe, sequential);
            // A range of one byte asks for a cut at every opportunity, 150 bytes hold few records
            // and 2000 hold many. One thread still goes through the ranges, which tells a fault of
            // the cutting from one of the threads running together.
            for (size_t rangeBytes : {size_t(1), size_t(150), size_t(2000)}) {
                for (unsigned threads : {1u, 3u}) {
                    SCOPED_TRACE(std::string(c.name) + (failsafe ? " failsafe" : "") + " range " +
                                 std::to_string(rangeBytes) + " threads " + std::to_string(threads));
                    dxf::ParallelEntitiesTuning tuning;
                    tuning.MinBytes = 0;
                    tuning.RangeBytes = rangeBytes;
                    tuning.Threads = threads;
                    const Outcome got = read(file, failsafe, tuning);
                    EXPECT_EQ(got.error, expected.error);
                    // The vectors compare element by element, so the notifications have to come in
                    // the sequential order and not merely be the same ones.
                    EXPECT_EQ(got.messages, expected.messages);
                    // Compared inside EXPECT_TRUE so that a failure doesn't print two whole
                    // drawings.
                    EXPECT_TRUE(got.written == expected.written);
                }
            }
        }
    }
}

TEST(DxfEntitiesParallelTest, BinaryRangesReadThePassedOverBytesThemselves)
{
    // The scan reads only around each cut; the workers read the rest of their range at its
    // offset. A read at an offset that gives out (the file cut short under the reader) leaves
    // the range, and the ranges after it, to the sequential loop: the same document.
    struct Case {
        const char *name;
        std::string file;
    };
    // 600 runs make files of many times the 12000 bytes of a range, so there is something between
    // the cuts to pass over.
    const Case cases[] = {
        {"binary", binaryFile(drawing(600))},
        {"binary without handles", binaryFile(drawing(600, [](Groups &b) {
             std::erase_if(b, [](const std::pair<int, std::string> &g) { return g.first == 5; });
         }))},
    };
    dxf::ParallelEntitiesTuning sequential;
    sequential.MinBytes = std::numeric_limits<size_t>::max();
    for (const Case &c : cases) {
        const Outcome expected = read(c.file, true, sequential);
        // Without this check two reads that failed alike would count as equal.
        ASSERT_EQ(expected.error, "");
        const int64_t size = int64_t(c.file.size());
        // -1 reads from a plain stream, half the size lets the earlier ranges succeed before a
        // read gives out, and 0 fails from the first read at an offset. The reference has no
        // limit, so in all three cases the complete document is expected.
        for (int64_t failFrom : {int64_t(-1), size / 2, int64_t(0)}) {
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(std::string(c.name) + " fails from " + std::to_string(failFrom) + " threads " +
                             std::to_string(threads));
                dxf::ParallelEntitiesTuning tuning;
                tuning.MinBytes = 0;
                tuning.RangeBytes = 12000;
                tuning.HoleBytes = 1;
                tuning.Threads = threads;
                const Outcome got = read(c.file, true, tuning, failFrom);
                EXPECT_EQ(got.error, expected.error);
                EXPECT_EQ(got.messages, expected.messages);
                EXPECT_TRUE(got.written == expected.written);
            }
        }
    }
}

// The cases above are read at all: the plain drawing has every kind, and the damaged ones
// end as the sequential read ends them.
TEST(DxfEntitiesParallelTest, FailingRecordEndsTheReadOnlyWithoutFailsafe)
{
    dxf::ParallelEntitiesTuning tuning;
    tuning.MinBytes = 0;
    tuning.RangeBytes = 100;
    tuning.Threads = 2;
    const Outcome plain = read(asciiFile(drawing(40)), true, tuning);
    EXPECT_EQ(plain.error, "");
    // The word gets into the output only if the polyline kept its vertices through the read and
    // the write.
    EXPECT_NE(plain.written.find("VERTEX"), std::string::npos);
    EXPECT_NE(plain.written.find("AcDbText"), std::string::npos);
    const std::string failing = binaryFile(drawing(40, duplicateApplication));
    // The second ACAD block of the record is refused as a repeated key, and without failsafe that
    // exception leaves the reader.
    EXPECT_NE(read(failing, false, tuning).error.find("same key"), std::string::npos);
    const Outcome skipped = read(failing, true, tuning);
    EXPECT_EQ(skipped.error, "");
    bool reported = false;
    // The record is dropped under failsafe but must not vanish silently: a notification has to
    // tell of it.
    for (const auto &m : skipped.messages) reported |= m.find("Error while reading an entity at line") != std::string::npos;
    EXPECT_TRUE(reported);
}

// Groups of a drawing of `runs` runs of seven entity records: layers found, missing or not
// named, a line type, a colour with extended data, a circle, a kind nobody reads; the first
// four of each run name the model space as their owner, the others name none.
Groups runsDrawing(int runs)
{
    // The tables have fixed handles from A0 to A6, below the 100 at which the entities start. A6
    // is the model space record that owned entities name under 330. Layers 0 and L1 exist here and
    // the layer called Missing doesn't, so the third line of a run refers to one the file never
    // defines.
    Groups g = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1018"}, {0, "ENDSEC"},
                {0, "SECTION"}, {2, "TABLES"},
                {0, "TABLE"}, {2, "LTYPE"}, {5, "A0"}, {100, "AcDbSymbolTable"}, {70, "1"},
                {0, "LTYPE"}, {5, "A3"}, {330, "A0"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLinetypeTableRecord"},
                {2, "DASHED"}, {70, "0"}, {3, "dashes"}, {72, "65"}, {73, "0"}, {40, "0"},
                {0, "ENDTAB"},
                {0, "TABLE"}, {2, "LAYER"}, {5, "A1"}, {100, "AcDbSymbolTable"}, {70, "2"},
                {0, "LAYER"}, {5, "A4"}, {330, "A1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
                {2, "0"}, {70, "0"}, {62, "7"},
                {0, "LAYER"}, {5, "A5"}, {330, "A1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"},
                {2, "L1"}, {70, "0"}, {62, "3"},
                {0, "ENDTAB"},
                {0, "TABLE"}, {2, "BLOCK_RECORD"}, {5, "A2"}, {100, "AcDbSymbolTable"}, {70, "1"},
                {0, "BLOCK_RECORD"}, {5, "A6"}, {330, "A2"}, {100, "AcDbSymbolTableRecord"},
                {100, "AcDbBlockTableRecord"}, {2, "*Model_Space"},
                {0, "ENDTAB"}, {0, "ENDSEC"},
                {0, "SECTION"}, {2, "ENTITIES"}};
    int handle = 0x100;
    auto next = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%X", handle++);
        return std::string(text);
    };
    for (int i = 0; i < runs; ++i) {
        const std::string n = std::to_string(i);
        // Appends one LINE to `g`. The owner goes before the AcDbEntity marker and `common`
        // between it and AcDbLine, where the layer, line type and colour belong. The run number is
        // found in the coordinates only, so equal lines of different runs differ in nothing else
        // but the handle.
        auto line = [&](bool owned, Groups common) {
            Groups r = {{0, "LINE"}, {5, next()}};
            if (owned) r.push_back({330, "A6"});
            r.push_back({100, "AcDbEntity"});
            r.insert(r.end(), common.begin(), common.end());
            r.insert(r.end(), {{100, "AcDbLine"}, {10, n}, {20, "0"}, {30, "0"}, {11, "1"}, {21, n}, {31, "0"}});
            g.insert(g.end(), r.begin(), r.end());
        };
        line(true, {{8, "L1"}});
        line(true, {});
        line(true, {{8, "Missing"}});
        line(true, {{8, "L1"}, {6, "DASHED"}});
        line(false, {{8, "0"}, {62, "5"}});
        // Extended data belongs to the record before it, so this has to follow the fifth line
        // directly.
        g.insert(g.end(), {{1001, "ACAD"}, {1000, "note " + n}});
        g.insert(g.end(), {{0, "CIRCLE"}, {5, next()}, {100, "AcDbEntity"}, {8, "L1"}, {100, "AcDbCircle"},
                           {10, n}, {20, "2"}, {30, "0"}, {40, "0.5"}});
        g.insert(g.end(), {{0, "NOSUCHKIND"}, {5, next()}, {8, "0"}, {10, "1"}});
    }
    g.insert(g.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return g;
}

// What a model-space entity is, its handle and coordinates left out; and the notifications of
// the read with their numbers left out.
struct Built {
    std::vector<std::string> entities;
    std::vector<std::string> messages;
};

// Reads with the default configuration and sets no tuning, so the size of the drawing alone
// decides how the reader goes about it.
Built readBuilt(const std::string &bytes)
{
    Built out;
    auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
    dxf::DxfReaderConfiguration config;
    auto note = [&out](const void *, const io::NotificationEventArgs &n) {
        std::string line = std::to_string(int(n.GetNotificationType())) + " " + n.Message();
        // Handles and line numbers differ between a small and a large drawing. The digits are
        // removed from the whole string, so the comparison rests on the words of the message.
        std::erase_if(line, [](char c) { return c >= '0' && c <= '9'; });
        out.messages.push_back(line);
    };
    auto doc = dxf::DxfReader::Read(stream, &config, note);
    auto model = doc->ModelSpace();
    for (const auto &e : model->Entities().Slots()) {
        // A slot of the collection can be empty.
        if (!e) continue;
        // The last two parts are empty for an entity that points to this document and is found in
        // it by its handle; a failed check adds a word and so makes the text differ.
        std::string text = e->ObjectName() + " layer " + e->GetLayer()->Name() + " type " + e->GetLineType()->Name() +
                           " colour " + std::to_string(e->GetColor().Index()) + " xdata " +
                           std::to_string(e->ExtendedData().Count()) + (e->Owner() == model.get() ? " owned" : " loose") +
                           (e->Document() == doc.get() ? "" : " outside") +
                           (doc->GetCadObject(e->Handle()) == e ? "" : " unregistered");
        out.entities.push_back(text);
    }
    // Registry order: the kinds of the model space's entities as the document lists them.
    std::string order;
    for (const auto &object : doc->Objects())
        if (object->Owner() == model.get() && object->ObjectName() != "BLOCK" && object->ObjectName() != "ENDBLK")
            order += object->ObjectName()[0];
    // The last string is no entity but the registry order, one letter for each object. Callers
    // have to count it apart, hence the + 1 in the test below.
    out.entities.push_back(order);
    return out;
}

TEST(DxfEntitiesParallelTest, LargeDrawingsBuildTheirEntitiesAsSmallOnes)
{
    // Enough records that the model space's members are looked up and its templates checked
    // on several threads: every entity is what the same records make in a small drawing.
    constexpr int kSmall = 3, kLarge = 12000;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        // Three runs give 21 records and 12000 give 84000. The unknown kind leaves no entity, so
        // six of each seven are kept.
        const Groups small = runsDrawing(kSmall), large = runsDrawing(kLarge);
        const Built a = readBuilt(binary ? binaryFile(small) : asciiFile(small));
        const Built b = readBuilt(binary ? binaryFile(large) : asciiFile(large));
        // The small drawing: the four owned entities of each run, then the two kept of those
        // without an owner, then the registry's order.
        constexpr size_t kOwned = 4, kLoose = 2, kRun = kOwned + kLoose;
        // 6 * 3 + 1 = 19 strings: 12 owned entities, 6 without an owner, and the order.
        ASSERT_EQ(a.entities.size(), kRun * kSmall + 1);
        std::vector<std::string> expected;
        // All owned entities come before those without an owner, whatever their order in the file.
        // The expected list therefore repeats the first four strings 12000 times, and then the
        // pair at indexes 12 and 13 as often.
        for (int i = 0; i < kLarge; ++i)
            expected.insert(expected.end(), a.entities.begin(), a.entities.begin() + std::ptrdiff_t(kOwned));
        for (int i = 0; i < kLarge; ++i)
            expected.insert(expected.end(), a.entities.begin() + std::ptrdiff_t(kOwned * kSmall),
                            a.entities.begin() + std::ptrdiff_t(kOwned * kSmall + kLoose));
        const std::string &smallOrder = a.entities.back();
        ASSERT_EQ(smallOrder.size(), kRun * kSmall);
        std::string order;
        for (int i = 0; i < kLarge; ++i) order += smallOrder.substr(0, kOwned);
        for (int i = 0; i < kLarge; ++i) order += smallOrder.substr(kOwned * kSmall, kLoose);
        expected.push_back(order);
        // The loop further down indexes both vectors by the expected size, so a different length
        // has to stop the test here.
        ASSERT_EQ(b.entities.size(), expected.size());
        EXPECT_TRUE(b.entities == expected);
        // Names the first entity that differs and stops, as one misplaced entity could make
        // thousands after it differ too.
        for (size_t i = 0; i < expected.size(); ++i)
            if (b.entities[i] != expected[i]) {
                ADD_FAILURE() << "entity " << i << ": " << b.entities[i] << " instead of " << expected[i];
                break;
            }
        // A notification of each record comes once per run; one of the drawing once.
        for (const std::string &m : a.messages) {
            const auto inSmall = std::count(a.messages.begin(), a.messages.end(), m);
            const auto inLarge = std::count(b.messages.begin(), b.messages.end(), m);
            // A message given once in each run occurs 3 times in the small drawing and 3 / 3 *
            // 12000 = 12000 times in the large one; one about the drawing as a whole keeps its
            // count.
            EXPECT_TRUE(inLarge == inSmall || inLarge == inSmall / kSmall * kLarge) << m << ": " << inLarge;
        }
        // The other direction: the large drawing may not bring a message that the small one
        // doesn't have.
        for (const std::string &m : b.messages)
            EXPECT_NE(std::find(a.messages.begin(), a.messages.end(), m), a.messages.end()) << m;
    }
}

} // namespace

namespace {

// Records each filed as their owner handle says: in the model space record, with none, by the
// paper-space flag, in an insert read before, under a later record, under themselves, under 0
// or under no object, and one repeating a handle.
Groups filingDrawing(int runs)
{
    Groups g = runsDrawing(0);
    // With no runs, runsDrawing gives the header, the tables and an ENTITIES section that is
    // closed at once. Dropping the last two groups, ENDSEC and EOF, opens the section again; they
    // are put back after the records.
    g.resize(g.size() - 2);
    int handle = 0x100;
    auto next = [&] {
        char text[16];
        std::snprintf(text, sizeof text, "%X", handle++);
        return std::string(text);
    };
    for (int i = 0; i < runs; ++i) {
        const std::string n = std::to_string(i);
        // `before` goes between the handle and the AcDbEntity marker, which is where the owner and
        // the paper-space flag of a record are given.
        auto line = [&](const std::string &own, Groups before) {
            Groups r = {{0, "LINE"}, {5, own}};
            r.insert(r.end(), before.begin(), before.end());
            r.insert(r.end(), {{100, "AcDbEntity"}, {8, "L1"}, {100, "AcDbLine"}, {10, n}, {20, "0"}, {30, "0"},
                               {11, "1"}, {21, n}, {31, "0"}});
            g.insert(g.end(), r.begin(), r.end());
        };
        const std::string first = next();
        line(first, {{330, "A6"}});
        line(next(), {});
        line(next(), {{67, "1"}});
        const std::string later = next();
        line(later, {{330, next()}});
        const std::string insert = next();
        g.insert(g.end(), {{0, "INSERT"}, {5, insert}, {330, "A6"}, {100, "AcDbEntity"}, {8, "0"},
                           {100, "AcDbBlockReference"}, {2, "B" + n}, {10, "0"}, {20, "0"}, {30, "0"}});
        // The owner named is an INSERT, not a block record, and it has already been read when this
        // line comes.
        line(next(), {{330, insert}});
        const std::string self = next();
        line(self, {{330, self}});
        line(next(), {{330, "0"}});
        // Repeats the handle of the first line of the run, which is what brings the
        // repeated-handle message the test looks for.
        line(first, {{330, "A6"}});
        // Each run takes ten handles, so 60 runs end at 357 in hexadecimal and FFFFF stays free of
        // any object.
        line(next(), {{330, "FFFFF"}});
    }
    g.insert(g.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    return g;
}

} // namespace

TEST(DxfEntitiesParallelTest, RecordsFiledByTheirOwnersReadAsTheSequentialLoop)
{
    const Groups groups = filingDrawing(60);
    dxf::ParallelEntitiesTuning sequential;
    sequential.MinBytes = std::numeric_limits<size_t>::max();
    for (bool binary : {false, true}) {
        const std::string file = binary ? binaryFile(groups) : asciiFile(groups);
        const Outcome expected = read(file, true, sequential);
        ASSERT_EQ(expected.error, "");
        // Makes sure that the drawing does reach the case of the repeated handle; otherwise equal
        // messages would say nothing about it.
        ASSERT_NE(std::find_if(expected.messages.begin(), expected.messages.end(),
                               [](const std::string &m) { return m.find("Repeated handle") != std::string::npos; }),
                  expected.messages.end());
        // ASCII and binary are each held to the sequential read of the same bytes, again with cuts
        // from one byte up to ranges that hold whole runs.
        for (size_t rangeBytes : {size_t(1), size_t(300), size_t(5000)}) {
            for (unsigned threads : {1u, 3u}) {
                SCOPED_TRACE(std::string(binary ? "binary" : "ascii") + " range " + std::to_string(rangeBytes) +
                             " threads " + std::to_string(threads));
                dxf::ParallelEntitiesTuning tuning;
                tuning.MinBytes = 0;
                tuning.RangeBytes = rangeBytes;
                tuning.Threads = threads;
                const Outcome got = read(file, true, tuning);
                EXPECT_EQ(got.error, expected.error);
                EXPECT_EQ(got.messages, expected.messages);
                EXPECT_TRUE(got.written == expected.written);
            }
        }
    }
}
