// Byte-order converters and the stream reader and writer.
#include "io/stream.h"
#include "io/stream_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::io;

namespace {

// Runs the call and returns the kind of the CadException it throws; message and param are filled
// only then, and only if given. Exceptions of other types pass through to the test.
ErrorKind KindOf(const std::function<void()> &f, std::string *message = nullptr, std::string *param = nullptr)
{
    try {
        f();
    } catch (const CadException &e) {
        if (message)
            *message = e.Message();
        if (param)
            *param = e.ParamName();
        return e.Kind();
    }
    // FAIL() returns without a value, so it cannot stand in a function with a result. This records
    // the failure, and the kind returned next is a mere filler: the test fails even if the caller
    // expected InvalidOperation.
    ADD_FAILURE() << "no exception";
    return ErrorKind::InvalidOperation;
}

} // namespace

TEST(StreamIO, ByteOrder)
{
    StreamIO s(Bytes{0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(s.ReadInt(), 0x04030201);
    // The first read used up all four bytes, so the position goes back before the same bytes are
    // read in the other order.
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt<BigEndianConverter>(), 0x01020304);
    s.SetPosition(0);
    // From here reads that name no converter use this one: the bytes 1 and 2 give 0x0102 and move
    // the position by two.
    s.SetEndianConverter(BigEndianConverter::Instance());
    EXPECT_EQ(s.ReadUShort(), 0x0102);
    EXPECT_EQ(s.Position(), 2);

    const InverseConverter inv;
    const Bytes eight{0, 0, 0, 1, 0, 0, 0, 2};
    // An index picks the value's own bytes and reverses only those: the four from 4 are 0, 0, 0,
    // 2, which give 2.
    EXPECT_EQ(inv.ToInt32(eight, 4), 2);
    EXPECT_EQ(inv.ToInt32(eight, 0), 1);
    // From the array alone: the whole array reversed, read from its start.
    EXPECT_EQ(inv.ToInt32(eight), 2);
    // Eight bytes are needed, but from index 1 only seven are left.
    EXPECT_EQ(KindOf([&] { inv.ToInt64(eight, 1); }), ErrorKind::ArgumentOutOfRange);
    EXPECT_EQ(DefaultEndianConverter().GetBytes(int16_t(0x0102)), (Bytes{0x02, 0x01}));
    EXPECT_EQ(inv.GetBytes(int16_t(0x0102)), (Bytes{0x01, 0x02}));
    EXPECT_EQ(BigEndianConverter::Instance()->ToDouble(inv.GetBytes(1.5)), 1.5);
    // The base converter has no byte order of its own and refuses to convert.
    EXPECT_EQ(KindOf([] { EndianConverter().ToInt32(Bytes{1, 2, 3, 4}); }), ErrorKind::InvalidOperation);
}

TEST(StreamIO, TypedRoundTrip)
{
    auto mem = std::make_shared<MemoryStream>();
    StreamIO w(mem);
    w.Write(int16_t(-2), *LittleEndianConverter::Instance());
    w.Write(uint32_t(0xDEADBEEF), *BigEndianConverter::Instance());
    w.Write<double, LittleEndianConverter>(3.25);
    // Written with the writer's own converter and read back below with the reader's default, so
    // the two defaults must agree.
    w.Write(int64_t(-7), *w.GetEndianConverter());
    w.Write(uint8_t(5), *LittleEndianConverter::Instance());
    w.Write(std::string("h\xC3\xA9"));
    // The string adds just its 3 UTF-8 bytes, with no length before it and no terminator, so the
    // reader has to know the length.
    EXPECT_EQ(mem->Length(), 2 + 4 + 8 + 8 + 1 + 3);

    // The reader shares the writer's stream, which now stands at its end, 26. The last flag moves
    // it back to the start.
    StreamIO r(mem, false, true);
    EXPECT_EQ(r.ReadShort(), -2);
    EXPECT_EQ(r.ReadUInt<BigEndianConverter>(), 0xDEADBEEFu);
    EXPECT_EQ(r.ReadDouble(), 3.25);
    EXPECT_EQ(r.ReadLong(), -7);
    EXPECT_EQ(r.ReadByte(), 5);
    // The length counts bytes, not characters: 3 bytes hold the two characters.
    EXPECT_EQ(r.ReadString(3), "h\xC3\xA9");
    EXPECT_EQ(KindOf([&] { r.ReadByte(); }), ErrorKind::EndOfStream);

    std::string message;
    // A stream made from an empty array has no room and cannot grow. The error names the type that
    // was being written.
    EXPECT_EQ(KindOf([] { StreamIO s(Bytes{}); s.Write(uint8_t(5), *BigEndianConverter::Instance()); }, &message),
              ErrorKind::NotSupported);
    EXPECT_EQ(message, "type uint8_t not supported");
}

TEST(StreamIO, ReadingEdgeCases)
{
    StreamIO s(Bytes{'a', 'b', '\n', 'c', 'd'});
    // The delimiter is part of the result, and the position ends up behind it, at 3.
    EXPECT_EQ(s.ReadUntil('\n'), "ab\n");
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.LookBytes(2), (Bytes{'c', 'd'}));
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.LookByte(), 'c');
    EXPECT_EQ(KindOf([&] { s.ReadUntil('x'); }), ErrorKind::EndOfStream);
    // The test relies on no position after the failed search, so it sets one before going on.
    s.SetPosition(0);
    EXPECT_EQ(s.ReadString(0), "");
    EXPECT_EQ(s.Position(), 0);
    std::string message, param;
    // A negative length is refused before anything is read, so the position stays. The same text
    // arrives both as message and as parameter name.
    EXPECT_EQ(KindOf([&] { s.ReadString(-1); }, &message, &param), ErrorKind::ArgumentOutOfRange);
    EXPECT_EQ(param, "Length cannot be negative.");
    EXPECT_EQ(message, "Length cannot be negative.");
    EXPECT_EQ(s.Position(), 0);
    // GetBytes takes an offset and a length, reads there and puts the position back to where it
    // was.
    EXPECT_EQ(s.GetBytes(3, 2), (Bytes{'c', 'd'}));
    EXPECT_EQ(s.Position(), 0);

    StreamIO twelve(Bytes(12, 0));
    twelve.SetPosition(4);
    // Offset 10 with 4 bytes would end at 14 of 12. On failure the position is not put back to 4
    // but stays at the end.
    EXPECT_EQ(KindOf([&] { twelve.GetBytes(10, 4); }), ErrorKind::EndOfStream);
    EXPECT_EQ(twelve.Position(), 12);
    // A huge length does not allocate: it fails as a short read.
    twelve.SetPosition(0);
    EXPECT_EQ(KindOf([&] { twelve.ReadBytes(int64_t(1) << 40); }), ErrorKind::EndOfStream);

    // 0xE9 alone is no valid UTF-8, so the right character shows that the encoding set on the
    // stream is used.
    StreamIO latin(Bytes{0xE9});
    latin.SetEncoding(TextEncoding::Windows1252());
    EXPECT_EQ(latin.ReadChar(), u'\u00E9');
}

TEST(StreamIO, AsynchronousForms)
{
    StreamIO s(Bytes{1, 2, 3});
    EXPECT_EQ(s.ReadByteAsync().get(), 1);
    EXPECT_EQ(s.ReadBytesAsync(2).get(), (Bytes{2, 3}));
    // The call itself does not throw; the error waits in the future until get() is called.
    auto atEnd = s.ReadByteAsync();
    EXPECT_EQ(KindOf([&] { atEnd.get(); }), ErrorKind::EndOfStream);
    s.SetPosition(1);
    // As with the synchronous form, reading at an offset leaves the position alone.
    EXPECT_EQ(s.GetBytesAsync(0, 2).get(), (Bytes{1, 2}));
    EXPECT_EQ(s.Position(), 1);
    std::stop_source stop;
    // The stop is requested before the read starts, so the read fails without consuming a byte.
    stop.request_stop();
    auto cancelled = s.ReadBytesAsync(1, stop.get_token());
    EXPECT_EQ(KindOf([&] { cancelled.get(); }), ErrorKind::InvalidOperation);
    EXPECT_EQ(s.Position(), 1);
    auto negative = s.GetBytesAsync(0, -1);
    EXPECT_EQ(KindOf([&] { negative.get(); }), ErrorKind::ArgumentOutOfRange);
}

TEST(StreamIO, FixedSizeAndCopies)
{
    // A stream made from an array keeps that array's size: two bytes fit and the third is refused.
    StreamIO fixed(Bytes(2, 0));
    fixed.WriteBytes(Bytes{1, 2});
    EXPECT_EQ(KindOf([&] { fixed.WriteBytes(Bytes{3}); }), ErrorKind::NotSupported);

    auto src = std::make_shared<MemoryStream>();
    src->Write(Bytes{9, 8, 7}.data(), 3);
    src->SetPosition(1);
    // The copy takes all the bytes and starts at 0, although the source stands at 1, and the
    // source is not moved. Without either flag, as below, the stream is shared and keeps its
    // position.
    StreamIO copy(src, true, false);
    EXPECT_EQ(src->Position(), 1);
    EXPECT_EQ(copy.Position(), 0);
    EXPECT_EQ(copy.ReadByte(), 9);
    EXPECT_NE(copy.GetStream(), src);
    StreamIO same(src, false, false);
    EXPECT_EQ(same.Position(), 1);
    EXPECT_EQ(same.GetStream(), src);
}

TEST(StreamIO, Files)
{
    // mkstemp writes the chosen name into this array, so it cannot be a constant. It also creates
    // the file, and only the name is needed afterwards.
    char path[] = "/tmp/ostrel_stream_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        StreamIO w(path, FileMode::Create, FileAccess::Write);
        for (int i = 0; i < 3000; ++i)
            w.Write(int32_t(i), *LittleEndianConverter::Instance());
        // The writer is finished before the file is opened again, so that the reader sees all
        // 12000 bytes.
        w.Dispose();
    }
    {
        StreamIO r(path, FileMode::Open, FileAccess::Read);
        EXPECT_EQ(r.Length(), 12000);
        for (int i = 0; i < 3000; ++i)
            ASSERT_EQ(r.ReadInt(), i);
        // Each number takes 4 bytes, so number 1234 starts at byte 4936.
        r.SetPosition(4 * 1234);
        EXPECT_EQ(r.ReadInt(), 1234);
        EXPECT_EQ(KindOf([&] { r.SetPosition(12000); r.ReadByte(); }), ErrorKind::EndOfStream);
    }
    std::remove(path);
    std::string message;
    // The file was just removed. The braces matter: with parentheses this would declare a function
    // taking a parameter named path.
    EXPECT_EQ(KindOf([&] { StreamIO missing{std::string(path)}; }, &message), ErrorKind::InvalidOperation);
    EXPECT_NE(message.find(path), std::string::npos);
}

TEST(StreamIO, CreateNewNeverTakesAnExistingName)
{
    char dir[] = "/tmp/ostrel_create_new_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string existing = std::string(dir) + "/kept.dxf", link = std::string(dir) + "/link.dxf";
    if (FILE *f = std::fopen(existing.c_str(), "w")) {
        std::fputs("kept", f);
        std::fclose(f);
    }
    ASSERT_EQ(symlink(existing.c_str(), link.c_str()), 0);
    // Neither the file nor a link to it is emptied or written through.
    for (const std::string &path : {existing, link})
        EXPECT_EQ(KindOf([&] { FileStream s(path, FileMode::CreateNew, FileAccess::ReadWrite); }),
                  ErrorKind::InvalidOperation)
            << path;
    // An empty text to start with makes the comparison below fail if the file cannot be opened.
    char text[16] = "";
    if (FILE *f = std::fopen(existing.c_str(), "r")) {
        text[std::fread(text, 1, sizeof text - 1, f)] = '\0';
        std::fclose(f);
    }
    EXPECT_STREQ(text, "kept");
    // remove takes away the link itself, not its target. Both entries have to go first, because
    // rmdir accepts only an empty directory.
    std::remove(link.c_str());
    std::remove(existing.c_str());
    rmdir(dir);
}

// A growable memory stream against a plain byte array: appends of every size, one byte at a
// time and in runs, writes over what is there, and gaps behind a position set past the end that
// read as zeros even where earlier bytes were cut off; the reserve hint changes nothing visible.
TEST(StreamIO, GrowableMemoryStreamKeepsItsBytes)
{
    for (bool reserve : {false, true}) {
        MemoryStream m;
        if (reserve)
            m.Reserve(100000);
        Bytes expected;
        // A fixed seed makes every run take the same steps, so a reported step number can be
        // reproduced.
        uint32_t r = 7;
        auto next = [&] { return r = r * 1103515245u + 12345u; };
        for (int step = 0; step < 3000; ++step) {
            // The top four bits give 0 to 15: half the steps write a byte, five in sixteen a run,
            // and one each moves the position, cuts the length or returns to the end. The low bits
            // of such a generator repeat after short periods, so they are not used here.
            const uint32_t kind = next() >> 28;
            if (kind < 8) {
                const uint8_t b = static_cast<uint8_t>(next() >> 16);
                m.WriteByte(b);
                // The position after the write tells where the byte landed. If that is past the
                // old end, resize fills the gap with the zeros the stream must show.
                const size_t at = static_cast<size_t>(m.Position()) - 1;
                if (at >= expected.size()) expected.resize(at + 1, 0);
                expected[at] = b;
            } else if (kind < 13) {
                // A run has 0 to 699 bytes. By this model even an empty one stretches the length
                // to the position when that lies past the end.
                Bytes run(next() % 700);
                for (auto &b : run) b = static_cast<uint8_t>(next() >> 20);
                const size_t at = static_cast<size_t>(m.Position());
                m.Write(run.data(), run.size());
                if (at + run.size() > expected.size()) expected.resize(at + run.size(), 0);
                std::copy(run.begin(), run.end(), expected.begin() + static_cast<ptrdiff_t>(at));
            } else if (kind == 13) {
                // Up to 299 bytes past the end, so that later writes leave gaps.
                m.SetPosition(static_cast<int64_t>(next() % (expected.size() + 300)));
            } else if (kind == 14) {
                // This cuts or keeps the length, never extends it. The model holds no position of
                // its own but asks the stream at each write, so it need not know where a cut
                // leaves it.
                const size_t n = next() % (expected.size() + 1);
                m.SetLength(static_cast<int64_t>(n));
                expected.resize(n);
            } else {
                m.SetPosition(static_cast<int64_t>(expected.size()));
            }
            // Stops at the first difference, since all later steps build on the same bytes.
            ASSERT_EQ(m.Length(), static_cast<int64_t>(expected.size())) << step;
        }
        EXPECT_EQ(m.ToArray(), expected);
        Bytes back(expected.size());
        m.SetPosition(0);
        EXPECT_EQ(m.Read(back.data(), back.size()), back.size());
        EXPECT_EQ(back, expected);
    }

    // Refusals: a closed stream (also for an empty write), a fixed stream past its end, a view.
    MemoryStream closed;
    closed.WriteByte(1);
    closed.Close();
    const uint8_t one = 1;
    EXPECT_EQ(KindOf([&] { closed.Write(&one, 0); }), ErrorKind::InvalidOperation);
    EXPECT_EQ(KindOf([&] { closed.WriteByte(1); }), ErrorKind::InvalidOperation);
    MemoryStream fixed(Bytes(4, 0));
    // One byte of room is left: the first write fills it, the second is refused and must leave the
    // array as it was.
    fixed.SetPosition(3);
    fixed.WriteByte(9);
    EXPECT_EQ(KindOf([&] { fixed.WriteByte(9); }), ErrorKind::NotSupported);
    EXPECT_EQ(fixed.ToArray(), (Bytes{0, 0, 0, 9}));
    const Bytes data = {1, 2, 3};
    MemoryStream view(data.data(), data.size());
    EXPECT_EQ(KindOf([&] { view.Write(&one, 1); }), ErrorKind::NotSupported);
}
