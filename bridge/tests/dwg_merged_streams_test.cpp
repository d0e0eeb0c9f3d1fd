// DWG record streams and check values: the version flags and sentinels of a section, the
// check values against zlib, and one record's three streams written as one and read back.
#include "dwg/crc.h"
#include "dwg/dwg_merged_reader.h"
#include "dwg/dwg_merged_stream_writer.h"
#include "dwg/dwg_section_io.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using document::Color;
using document::DwgReferenceType;
using io::Bytes;

namespace {

// Four versions lie below AC1021 and keep their texts in the main data; the four from AC1021 on
// have a separate string stream. The round-trip test thus runs both layouts.
const ACadVersion kVersions[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015,
                                 ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                 ACadVersion::AC1027, ACadVersion::AC1032};

// Copies the characters as they are, without a closing zero, so the lengths and check values count
// the visible characters only.
Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Opens the section's sentinel check to the tests. The name it returns is the one that ends up in
// the warning text.
class HeaderSection : public DwgSectionIO {
public:
    using DwgSectionIO::DwgSectionIO;
    std::string SectionName() const override { return DwgSectionDefinition::Header; }
    void Check(IDwgStreamReader &r, const Bytes &expected) { checkSentinel(r, expected); }
};

// An exception of another type passes through and fails the test by itself. When nothing is
// thrown, the InvalidData returned matches neither of the kinds the callers expect, so their
// comparison fails as well.
ErrorKind KindOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const CadException &e) {
        return e.Kind();
    }
    ADD_FAILURE() << "no exception";
    return ErrorKind::InvalidData;
}

// A merged writer of the version over a fresh stream.
struct Record {
    // Must stay declared before the writer: members are initialised in this order, and the
    // writer's initialiser already uses the stream.
    std::shared_ptr<io::MemoryStream> stream = std::make_shared<io::MemoryStream>();
    std::unique_ptr<IDwgStreamWriter> writer;
    explicit Record(ACadVersion v)
        : writer(DwgStreamWriterBase::GetMergedWriter(v, stream, io::TextEncoding::Windows1252())) {}
    // Reaches the members that the writer interface lacks. The cast is to a reference, so a writer
    // of another class throws instead of giving null.
    DwgMergedStreamWriter &Merged() { return dynamic_cast<DwgMergedStreamWriter &>(*writer); }
    // Each call copies the bytes written so far into a new stream. Readers therefore move
    // independently of each other, and a reader made before WriteSpearShift would not see the
    // finished record.
    std::unique_ptr<DwgStreamReaderBase> Reader(ACadVersion v)
    {
        auto r = DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(stream->ToArray()));
        r->SetEncoding(io::TextEncoding::Windows1252());
        return r;
    }
};

} // namespace

TEST(DwgSectionIO, WrongSentinelWarnsOnceAndReadingGoesOn)
{
    Bytes data = DwgSectionDefinition::StartSentinel("AcDb:Header");
    // One flipped bit in the last byte makes the sentinel wrong but keeps its length. The 0x5A
    // behind it then shows that the check consumed exactly the sentinel, despite the mismatch.
    data.back() ^= 1;
    data.push_back(0x5A);
    // The second pass has no handler, so raising the warning must also work with nobody listening.
    for (bool subscribed : {true, false}) {
        HeaderSection s(ACadVersion::AC1015);
        std::vector<std::pair<std::string, io::NotificationType>> seen;
        if (subscribed)
            s.OnNotification.Add([&](const void *sender, const io::NotificationEventArgs &e) {
                EXPECT_EQ(sender, &s);
                seen.emplace_back(e.Message(), e.GetNotificationType());
            });
        auto r = DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015, std::make_shared<io::MemoryStream>(data));
        s.Check(*r, DwgSectionDefinition::StartSentinel("AcDb:Header"));
        EXPECT_EQ(r->ReadByte(), 0x5A);
        if (subscribed) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].first, "Invalid section sentinel found in AcDb:Header");
            EXPECT_EQ(seen[0].second, io::NotificationType::Warning);
        }
        // The right sentinel raises nothing.
        auto good = DwgStreamReaderBase::GetStreamHandler(
            ACadVersion::AC1015, std::make_shared<io::MemoryStream>(DwgSectionDefinition::StartSentinel("AcDb:Header")));
        // The same section object is used again, so the list must still hold just the one earlier
        // warning.
        s.Check(*good, DwgSectionDefinition::StartSentinel("AcDb:Header"));
        EXPECT_EQ(seen.size(), subscribed ? 1u : 0u);
    }
}

TEST(DwgChecksums, KnownVectors)
{
    // Entry 1 is the value 1 after eight shift steps with 0xA001, the polynomial that BitwiseCrc16
    // uses further down.
    EXPECT_EQ(CRC::CrcTable()[1], 0xC0C1);
    EXPECT_EQ(CRC::Crc32Table()[1], 0x77073096u);
    EXPECT_EQ(CRC::ApplyCrc8(0, Text("123")), 0xBA04);
    // No input returns the seed unchanged. The next line asks the same of a zero length at offset
    // 1 in a buffer that is not empty.
    EXPECT_EQ(CRC::ApplyCrc8(0xC0C1, Bytes{}), 0xC0C1);
    EXPECT_EQ(CRC8StreamHandler::GetCRCValue(0x1234, Text("abc"), 1, 0), 0x1234);

    auto sink = std::make_shared<io::MemoryStream>();
    CRC32StreamHandler crc32(sink, 0);
    const Bytes digits = Text("123456789");
    crc32.Write(digits.data(), digits.size());
    // This is the well-known CRC-32 check value for these nine digits. Seed() thus gives the
    // finished value, with no inversion left to the caller, and the sink receives the bytes
    // unaltered.
    EXPECT_EQ(crc32.Seed(), 0xCBF43926u);
    EXPECT_EQ(sink->ToArray(), digits);

    // The low half is 1 + 97 + 98 + 99 = 295, or 0x127. The high half adds up the running sums 98
    // + 196 + 295 = 589, or 0x24D.
    EXPECT_EQ(DwgCheckSumCalculator::Calculate(1, Text("abc"), 0, 3), 0x024D0127u);
    EXPECT_EQ(DwgCheckSumCalculator::Calculate(0xABCD1234u, Bytes{}, 0, 0), 0xABCD1234u);
    // 5553 bytes of 0xFF: the block reduction equals reducing after every byte.
    const Bytes ff(5553, 0xFF);
    // The seed holds two sums: 0x1234 in the low half and 0x5678 in the high half. This slow loop
    // reduces both at each byte and serves as the reference.
    uint32_t a = 0x1234, b = 0x5678;
    for (uint8_t x : ff) {
        a = (a + x) % 0xFFF1;
        b = (b + a) % 0xFFF1;
    }
    EXPECT_EQ(DwgCheckSumCalculator::Calculate(0x56781234u, ff, 0, ff.size()), (b << 16) | a);

    // The pad fills a length up to the next multiple of 32: 33 + 31 and 63 + 1 both give 64. A
    // length already on a multiple, zero included, gets none.
    const std::pair<int64_t, int> pads[] = {{0, 0}, {1, 31}, {32, 0}, {33, 31}, {63, 1}};
    for (auto [length, pad] : pads)
        EXPECT_EQ(DwgCheckSumCalculator::CompressionCalculator(length), pad) << length;

    const Bytes start = {0x29, 0x23, 0xBE, 0x84, 0xE1, 0x6C, 0xD6, 0xAE};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), DwgCheckSumCalculator::MagicSequence().begin()));
    Bytes block = Text("AcFssFcAJMB");
    block.resize(300, 7);
    const Bytes plain = block;
    // Scrambling is an XOR with the magic sequence, so a second pass over the same bytes restores
    // them; the test relies on this two lines down.
    DwgCheckSumCalculator::Scramble(block.data(), block.size());
    EXPECT_EQ(block[0], 'A' ^ 0x29);
    DwgCheckSumCalculator::Scramble(block.data(), block.size());
    EXPECT_EQ(block, plain);
}

TEST(DwgChecksums, StreamHandlers)
{
    // The 16-bit handler over reads and writes, also a read past the end.
    const Bytes data = Text("0123456789");
    CRC8StreamHandler reader(std::make_shared<io::MemoryStream>(data), 0xC0C1);
    // The zeros matter: a short read leaves the rest of the requested range untouched, and those
    // bytes still enter the expected check value.
    uint8_t buffer[16] = {};
    EXPECT_EQ(reader.Read(buffer, 4), 4u);
    reader.SetPosition(8);
    // Six bytes are asked for at position 8 of ten, so two arrive. The check value still covers
    // all six, that is "89" and four zeros. The bytes skipped by SetPosition do not count.
    EXPECT_EQ(reader.Read(buffer + 4, 6), 2u);
    Bytes asked(buffer, buffer + 10);
    EXPECT_EQ(reader.Seed(), CRC::ApplyCrc8(0xC0C1, asked));

    auto out = std::make_shared<io::MemoryStream>();
    CRC8StreamHandler writer(out, 0xC0C1);
    writer.Write(data.data(), data.size());
    EXPECT_EQ(writer.Seed(), CRC::ApplyCrc8(0xC0C1, data));
    EXPECT_EQ(out->ToArray(), data);

    // The 32-bit handler over a scrambled buffer unscrambles it and reads the plain bytes.
    Bytes scrambled = data;
    DwgCheckSumCalculator::Scramble(scrambled.data(), scrambled.size());
    // This constructor works on the caller's own buffer, which is why the next check finds it
    // already equal to the plain data.
    CRC32StreamHandler plain(scrambled, 0);
    EXPECT_EQ(scrambled, data);
    uint8_t got[10];
    EXPECT_EQ(plain.Read(got, 10), 10u);
    EXPECT_EQ(Bytes(got, got + 10), data);
    EXPECT_EQ(plain.Seed(), crc32(0, data.data(), 10));
}

namespace {

// CRC-16/ARC one bit at a time.
uint16_t BitwiseCrc16(uint16_t crc, const Bytes &b, size_t from)
{
    for (size_t i = from; i < b.size(); ++i) {
        // The byte enters at the low end and the value shifts right, so each byte is taken lowest
        // bit first.
        crc ^= b[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

} // namespace

TEST(DwgChecksums, AgreeWithZlibOnRandomBuffers)
{
    // A fixed seed gives the same buffers on every run, so a failing index can be reproduced.
    std::mt19937 rng(63);
    for (int i = 0; i < 1000; ++i) {
        Bytes b(rng() % 20000);
        for (auto &x : b)
            x = static_cast<uint8_t>(rng());
        // Both halves stay below 0xFFF1, as reduced Adler-32 sums do, so the seed is a state that
        // a real calculation could have reached.
        const uint32_t seed = ((rng() % 0xFFF1) << 16) | (rng() % 0xFFF1);
        CRC32StreamHandler h(std::make_shared<io::MemoryStream>(), 0);
        h.Write(b.data(), b.size());
        ASSERT_EQ(h.Seed(), crc32(0, b.data(), static_cast<uInt>(b.size()))) << i;
        ASSERT_EQ(DwgCheckSumCalculator::Calculate(seed, b, 0, b.size()),
                  adler32(seed, b.data(), static_cast<uInt>(b.size())))
            << i;
        // The sixteen- and eight-byte steps equal the plain bit-by-bit CRC, from any start.
        const size_t from = b.empty() ? 0 : rng() % std::min<size_t>(b.size(), 40);
        const uint16_t seed16 = static_cast<uint16_t>(rng());
        // The start lies below 40 and inside the buffer, so at least one byte remains unless the
        // buffer is empty; then the seed must come back.
        ASSERT_EQ(CRC::ApplyCrc8(seed16, b.data() + from, b.size() - from), BitwiseCrc16(seed16, b, from)) << i;
    }
    // Sums at their largest: bytes of 0xFF from the largest seed, across the 16-byte steps and
    // the 5552-byte blocks, from unaligned starts.
    const uint32_t top = (0xFFF0u << 16) | 0xFFF0u;
    // The sizes lie just below, on and just above a step and a block. 11135 is two blocks of 5552,
    // one step of 16 and 15 single bytes, so every path runs in one call.
    for (size_t n : {size_t(15), size_t(16), size_t(17), size_t(5551), size_t(5552), size_t(5553), size_t(11135),
                     size_t(100003)}) {
        // Three spare bytes let each of the starts 0, 1 and 2 still have n bytes after it.
        const Bytes ff(n + 3, 0xFF);
        for (size_t from = 0; from < 3; ++from)
            ASSERT_EQ(DwgCheckSumCalculator::Calculate(top, ff.data(), from, n), adler32(top, ff.data() + from, uInt(n)))
                << n << " from " << from;
    }
}

TEST(DwgMergedWriter, StringTrailerAndHandleStart)
{
    // No text: a single flag bit 0 and r = m + 1.
    {
        Record rec(ACadVersion::AC1021);
        // Reserves the 32-bit value r, which is filled in later with the bit where the handles
        // begin. It sits at bit 0 here, so m counts it too: 32 bits plus 18 for the short 300 make
        // m = 50 and r = 51.
        rec.writer->SavePositonForSize();
        rec.writer->WriteBitShort(300);
        const int64_t m = rec.writer->Main().PositionInBits();
        rec.writer->HandleReference(DwgReferenceType::HardOwnership, uint64_t(0x1F));
        rec.writer->WriteSpearShift();
        auto r = rec.Reader(ACadVersion::AC1021);
        EXPECT_EQ(r->ReadRawLong(), m + 1);
        r->SetPositionInBits(m);
        EXPECT_FALSE(r->ReadBit());
        EXPECT_EQ(rec.Merged().SavedPositionInBits(), m + 1);
        EXPECT_EQ(r->HandleReference(), 0x1Fu);
        // The output ends at the byte after the last handle bit (code, counter, one byte).
        EXPECT_EQ(rec.stream->Length(), (m + 1 + 16 + 7) / 8);
    }
    // 0x8000 bits of strings: size words 0x0001 then 0x8000, then flag 1; r = m + 0x8000 + 33.
    {
        Record rec(ACadVersion::AC1024);
        // The leading bit puts the placeholder at bit 1, so filling it in later has to work off a
        // byte boundary. Here m is 33.
        rec.writer->WriteBit(true);
        rec.writer->SavePositonForSize();
        const int64_t m = rec.writer->Main().PositionInBits();
        // 0x1000 bytes are 0x8000 bits, the first size that no longer fits in 15 bits. The word
        // next to the flag then holds the low 15 bits, all zero, plus the mark 0x8000, and the
        // word before it holds the rest, 1.
        rec.Merged().TextWriter().WriteBytes(Bytes(0x1000, 0xA5));
        rec.writer->HandleReference(uint64_t(5));
        rec.writer->WriteSpearShift();
        auto r = rec.Reader(ACadVersion::AC1024);
        r->SetPositionInBits(1);
        EXPECT_EQ(r->ReadRawLong(), m + 0x8000 + 33);
        r->SetPositionInBits(m + 0x8000);
        EXPECT_EQ(static_cast<uint16_t>(r->ReadShort()), 0x0001);
        EXPECT_EQ(static_cast<uint16_t>(r->ReadShort()), 0x8000);
        EXPECT_TRUE(r->ReadBit());
        EXPECT_EQ(rec.Merged().SavedPositionInBits(), m + 0x8000 + 33);
        EXPECT_EQ(r->PositionInBits(), rec.Merged().SavedPositionInBits());
        // Given the position of the flag bit, the reader walks back over both size words and the
        // strings and returns where the strings start.
        EXPECT_EQ(r->SetPositionByFlag(m + 0x8000 + 32), m);
    }
    // The AC14 form fills the placeholder with the main data's bit count.
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1018}) {
        Record rec(v);
        rec.writer->WriteBit(false);
        rec.writer->SavePositonForSize();
        // In these versions the text goes into the main data, so m is taken after it. There is no
        // flag bit, and the handles begin at m itself.
        rec.writer->WriteVariableText("abc");
        const int64_t m = rec.writer->Main().PositionInBits();
        rec.writer->HandleReference(uint64_t(0x2A));
        rec.writer->WriteSpearShift();
        auto r = rec.Reader(v);
        r->ReadBit();
        EXPECT_EQ(r->ReadRawLong(), m) << VersionName(v);
        EXPECT_EQ(rec.Merged().SavedPositionInBits(), 0);
        r->SetPositionInBits(m);
        EXPECT_EQ(r->HandleReference(), 0x2Au);
    }
}

TEST(DwgMergedWriter, RefusesStringDataTheReaderCannotSize)
{
    Record rec(ACadVersion::AC1032);
    rec.writer->WriteBitShort(1);
    // Moving the position makes the text stream look full without writing that much data. The
    // limit value itself is already refused.
    rec.Merged().TextWriter().SetPositionInBits(DwgMergedStreamWriter::kMaxStringBits);
    const int64_t before = rec.stream->Length();
    try {
        rec.writer->WriteSpearShift();
        ADD_FAILURE() << "no exception";
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidOperation);
        EXPECT_NE(e.Message().find("too long"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(rec.stream->Length(), before); // the pending bits were never written
}

TEST(DwgMergedStreams, RecordsRoundTripForEveryVersion)
{
    for (ACadVersion v : kVersions) {
        SCOPED_TRACE(VersionName(v));
        const bool r2007 = v >= ACadVersion::AC1021;
        Record rec(v);
        auto &w = *rec.writer;
        // The object type comes before the placeholder, so a reader has to take it first to find
        // the size.
        w.WriteObjectType(int16_t(0x1F2));
        w.SavePositonForSize();
        w.WriteBitShort(-2);
        w.WriteVariableText("Layer \xC3\xA9"); // é
        w.WriteBitDouble(2.5);
        // Handles, texts and main data are mixed on purpose. Each goes to its own stream, so order
        // matters only within a stream, and the reads below follow the same order.
        w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0x1234));
        w.Write3BitDouble(math::XYZ(1, -2, 3.25));
        // An empty text still takes its place among the strings; otherwise the texts read after it
        // would shift.
        w.WriteVariableText("");
        w.WriteCmColor(Color(7));
        // The extra argument must be the same when writing and reading, as it is in
        // ReadCmColor(true) below.
        w.WriteCmColor(Color(10, 20, 30), true);
        w.WriteBitLongLong(1234567);
        // A five-byte handle, too large for 32 bits, shows that handles are not cut short on the
        // way.
        w.HandleReference(DwgReferenceType::HardOwnership, uint64_t(0x7FFFFFFFFF));
        if (r2007)
            w.WriteTextUnicode("unicode \xE2\x82\xAC");
        w.WriteVariableText("last");
        w.WriteBitShort(257);
        // Has to come last: it joins the streams and fills the placeholder, and the readers below
        // copy the result.
        w.WriteSpearShift();

        // The readers as the object reader sets them up.
        std::shared_ptr<DwgStreamReaderBase> main = rec.Reader(v);
        std::shared_ptr<DwgStreamReaderBase> handles = rec.Reader(v);
        // Below AC1021 this is the same object as main, not a second reader, so reading a text
        // also moves the main position.
        std::shared_ptr<DwgStreamReaderBase> texts = r2007 ? rec.Reader(v) : main;
        main->ReadObjectType();
        const int64_t size = main->ReadRawLong();
        handles->SetPositionInBits(size);
        // The flag bit is the last bit before the handles, hence size - 1. The call leaves the
        // text reader at the first string.
        const int64_t stringStart = r2007 ? texts->SetPositionByFlag(size - 1) : 0;
        DwgMergedReader r(main, texts, handles);
        EXPECT_FALSE(r.IsEmpty());
        EXPECT_EQ(r.ReadBitShort(), -2);
        EXPECT_EQ(r.ReadVariableText(), "Layer \xC3\xA9");
        EXPECT_EQ(r.ReadBitDouble(), 2.5);
        EXPECT_EQ(r.HandleReference(), 0x1234u);
        EXPECT_EQ(r.Read3BitDouble(), math::XYZ(1, -2, 3.25));
        EXPECT_EQ(r.ReadVariableText(), "");
        EXPECT_EQ(r.ReadCmColor(), Color(7));
        EXPECT_EQ(r.ReadCmColor(true), Color(10, 20, 30));
        EXPECT_EQ(r.ReadBitLongLong(), 1234567);
        document::DwgReferenceType type;
        EXPECT_EQ(r.HandleReference(0, type), 0x7FFFFFFFFFu);
        if (r2007) {
            EXPECT_EQ(r.ReadTextUnicode(), "unicode \xE2\x82\xAC");
        }
        EXPECT_EQ(r.ReadVariableText(), "last");
        EXPECT_EQ(r.ReadColorByIndex(), Color(1)); // BS 257, low 8 bits
        // Each stream is read to its end: main data up to the strings (or the handles), the strings
        // up to their size word.
        EXPECT_EQ(main->PositionInBits(), r2007 ? stringStart : size);
        if (r2007) {
            // Behind the strings come one 16-bit size word and the flag bit. One word is enough
            // because the texts here stay far below 0x8000 bits.
            EXPECT_EQ(texts->PositionInBits(), size - 1 - 16);
        }
        // The last handle ends in the final byte of the stream, so nothing is written after it but
        // the bits that fill up that byte.
        EXPECT_EQ((handles->PositionInBits() + 7) / 8, rec.stream->Length());
    }
}

TEST(DwgMergedStreams, ReaderWithoutStringsAndRefusals)
{
    Record rec(ACadVersion::AC1027);
    rec.writer->SavePositonForSize();
    rec.writer->WriteBit(true);
    rec.writer->WriteSpearShift();
    std::shared_ptr<DwgStreamReaderBase> main = rec.Reader(ACadVersion::AC1027);
    std::shared_ptr<DwgStreamReaderBase> texts = rec.Reader(ACadVersion::AC1027);
    const int64_t size = main->ReadRawLong();
    // The flag at this position is 0, so the text reader marks itself empty instead of looking for
    // a size word.
    texts->SetPositionByFlag(size - 1);
    DwgMergedReader r(main, texts, rec.Reader(ACadVersion::AC1027));
    EXPECT_TRUE(texts->IsEmpty());
    // The merged reader does not pass on the empty state of its text reader. Text reads give empty
    // strings and leave the main data alone, which is why the bit written above can still be read
    // last.
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_EQ(r.ReadVariableText(), "");
    EXPECT_EQ(r.ReadTextUnicode(), "");
    EXPECT_TRUE(r.ReadBit());

    // These calls expose or move a single position, while the merged reader holds three. They are
    // refused as invalid operations, unlike the calls in the next table, which report that they
    // are not implemented.
    const std::pair<const char *, std::function<void()>> invalid[] = {
        {"Stream", [&] { r.GetStream(); }},
        {"BitShift", [&] { r.BitShift(); }},
        {"Position set", [&] { r.SetPosition(0); }},
        {"AdvanceByte", [&] { r.AdvanceByte(); }},
        {"SetPositionByFlag", [&] { r.SetPositionByFlag(0); }},
    };
    for (const auto &[name, f] : invalid)
        EXPECT_EQ(KindOf(f), ErrorKind::InvalidOperation) << name;
    // The last three entries go to the merged writer, the others to the reader. The lambdas hold
    // references to both, so the table must not outlive them.
    const std::pair<const char *, std::function<void()>> missing[] = {
        {"Read8BitJulianDate", [&] { r.Read8BitJulianDate(); }},
        {"ReadDouble", [&] { r.ReadDouble(); }},
        {"ReadInt", [&] { r.ReadInt(); }},
        {"ReadUInt", [&] { r.ReadUInt(); }},
        {"ReadModularChar", [&] { r.ReadModularChar(); }},
        {"ReadSignedModularChar", [&] { r.ReadSignedModularChar(); }},
        {"ReadModularShort", [&] { r.ReadModularShort(); }},
        {"ReadObjectType", [&] { r.ReadObjectType(); }},
        {"ReadShort order", [&] { r.ReadShort(*io::LittleEndianConverter::Instance()); }},
        {"writer SetPositionInBits", [&] { rec.writer->SetPositionInBits(0); }},
        {"writer SetPositionByFlag", [&] { rec.writer->SetPositionByFlag(0); }},
        {"writer WriteShiftValue", [&] { rec.writer->WriteShiftValue(); }},
    };
    for (const auto &[name, f] : missing)
        EXPECT_EQ(KindOf(f), ErrorKind::NotImplemented) << name;
}

TEST(DwgMergedWriter, ResetStreamKeepsThePlaceholder)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1032}) {
        Record rec(v);
        rec.writer->SavePositonForSize();
        rec.writer->WriteVariableText("dropped");
        rec.writer->HandleReference(uint64_t(9));
        // Drops what all the streams hold but remembers where the placeholder was, so
        // SavePositonForSize is not called again for the next record.
        rec.writer->ResetStream();
        EXPECT_EQ(rec.stream->Length(), 0);
        EXPECT_EQ(rec.writer->Main().PositionInBits(), 0);
        // The next record writes its RL where the placeholder was and still gets it filled.
        rec.writer->WriteRawLong(0);
        rec.writer->WriteBitShort(0);
        // The 32-bit value and the two bits of a zero short make m = 34. The filled value is then
        // 34 for AC1015 and 35 for AC1032, which adds the flag bit.
        const int64_t m = rec.writer->Main().PositionInBits();
        rec.writer->WriteSpearShift();
        auto r = rec.Reader(v);
        // If the dropped text had survived the reset, its bits, size word and flag would push the
        // AC1032 value well past m + 1.
        EXPECT_EQ(r->ReadRawLong(), v == ACadVersion::AC1032 ? m + 1 : m) << VersionName(v);
    }
}
