/*
 * Puts typed reads and writes on top of a seekable stream, which is opened from a path, wrapped
 * around given bytes, copied, or shared with the caller. Reads deliver the full count or throw,
 * and the string and look-ahead calls build on that. The position lives in the underlying stream,
 * so calls that visit another offset save it and set it back. The asynchronous forms do their work
 * on the calling thread and hand back a future that is already complete.
 */
#include "io/stream_io.h"

#include "io/strings.h"

#include <algorithm>

namespace ostrel::io {

namespace {

[[noreturn]] void ThrowEndOfStream()
{
    throw CadException(ErrorKind::EndOfStream, "Unable to read beyond the end of the stream.");
}

} // namespace

// The file must exist and be open to writing, even if the caller only reads.
StreamIO::StreamIO(const std::string &path) : StreamIO(path, FileMode::Open, FileAccess::ReadWrite) {}

StreamIO::StreamIO(const std::string &path, FileMode mode, FileAccess access)
    : stream_(std::make_shared<FileStream>(path, mode, access))
{
}

StreamIO::StreamIO(std::shared_ptr<io::Stream> stream, bool createCopy, bool resetPosition)
{
    if (!stream)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
    // The memory and file streams also report false here once closed, so a closed one is turned
    // away too.
    if (!stream->CanSeek())
        throw CadException(ErrorKind::NotSupported, "Stream does not support seeking.");
    const int64_t p = stream->Position();
    if (createCopy) {
        stream->SetPosition(0);
        const int64_t len = stream->Length();
        // Sized from the reported length, then cut to what was really read, so a short read leaves
        // no trailing zeros.
        std::vector<uint8_t> bytes(static_cast<size_t>(len));
        const size_t got = len > 0 ? stream->Read(bytes.data(), bytes.size()) : 0;
        bytes.resize(got);
        // The copy has a fixed size: its bytes can be overwritten, but a write past the end fails.
        // It starts at position 0 whatever resetPosition says, while the source gets its old
        // position back.
        stream_ = std::make_shared<MemoryStream>(std::move(bytes), true);
        stream->SetPosition(p);
    } else {
        // Without a copy the caller's stream is shared, so reads here move its position and
        // Dispose closes it.
        stream_ = std::move(stream);
    }
    if (resetPosition)
        stream_->SetPosition(0);
}

StreamIO::StreamIO(std::vector<uint8_t> bytes)
    : stream_(std::make_shared<MemoryStream>(std::move(bytes), true))
{
}

int64_t StreamIO::Length() const { return stream_->Length(); }

int64_t StreamIO::Position() const { return stream_->Position(); }

void StreamIO::SetPosition(int64_t position) { stream_->SetPosition(position); }

uint8_t StreamIO::ReadByte()
{
    uint8_t b;
    if (stream_->Read(&b, 1) != 1)
        ThrowEndOfStream();
    return b;
}

void StreamIO::CheckLength(int64_t n)
{
    if (n < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "Length cannot be negative.",
                           "Length cannot be negative.");
}

Bytes StreamIO::ReadBytes(int64_t n)
{
    CheckLength(n);
    // A large request never allocates more than the stream still holds; a short read consumes
    // what is left either way.
    if (n > 4096) {
        const int64_t left = stream_->Length() - stream_->Position();
        if (n > left) {
            // With 300 bytes left, a request for 5000 moves to the end and throws. The max keeps a
            // position already past the end from being pulled back.
            stream_->SetPosition(std::max(stream_->Position(), stream_->Length()));
            ThrowEndOfStream();
        }
    }
    Bytes b(static_cast<size_t>(n));
    if (n > 0 && stream_->Read(b.data(), b.size()) != b.size())
        ThrowEndOfStream();
    return b;
}

void StreamIO::WriteBytes(const Bytes &bytes) { stream_->Write(bytes.data(), bytes.size()); }

void StreamIO::WriteBytes(const Bytes &bytes, size_t offset, size_t count)
{
    // Written as a subtraction because offset + count could wrap. For 10 bytes, offset 8 and count
    // 3, the 2 left are fewer than 3, so it throws.
    if (offset > bytes.size() || bytes.size() - offset < count)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Offset and length were out of bounds for the array.", "count");
    stream_->Write(bytes.data() + offset, count);
}

namespace {

// Runs read before returning, so lambdas may capture the caller's locals by reference.
// Cancellation is looked at once, before the work starts, and exceptions surface when the future's
// get is called.
template <class T, class F> std::future<T> Completed(const std::stop_token &cancellation, F read)
{
    std::promise<T> promise;
    try {
        if (cancellation.stop_requested())
            throw CadException(ErrorKind::InvalidOperation, "The operation was canceled.");
        promise.set_value(read());
    } catch (...) {
        promise.set_exception(std::current_exception());
    }
    return promise.get_future();
}

} // namespace

std::future<uint8_t> StreamIO::ReadByteAsync(std::stop_token cancellation)
{
    return Completed<uint8_t>(cancellation, [&] { return ReadByte(); });
}

std::future<Bytes> StreamIO::ReadBytesAsync(int64_t n, std::stop_token cancellation)
{
    return Completed<Bytes>(cancellation, [&] { return ReadBytes(n); });
}

std::future<Bytes> StreamIO::GetBytesAsync(int64_t offset, int64_t length)
{
    return Completed<Bytes>(std::stop_token{}, [&] {
        CheckLength(length);
        const int64_t saved = Position();
        SetPosition(offset);
        // The future is already complete, so get does not wait; it only returns the bytes or
        // rethrows.
        Bytes b = ReadBytesAsync(length).get();
        SetPosition(saved);
        return b;
    });
}

std::string StreamIO::ReadString(int64_t n, const io::Encoding &encoding)
{
    if (n == 0)
        return {};
    const Bytes b = ReadBytes(n);
    return encoding.GetString(b);
}

std::string StreamIO::ReadUntil(char c)
{
    std::string raw;
    while (true) {
        const uint8_t b = ReadByte();
        raw.push_back(static_cast<char>(b));
        // The cast is needed where char is signed: byte 0xE9 reads as 233, but the same char is
        // -23 and would never match. The terminator stays in the result, and reaching the end
        // without it throws.
        if (b == static_cast<uint8_t>(c))
            break;
    }
    return Latin1ToUtf8(raw);
}

Bytes StreamIO::LookBytes(int64_t n)
{
    Bytes b = ReadBytes(n);
    // Stepping back by n is exact because ReadBytes returns precisely n bytes or throws.
    SetPosition(Position() - n);
    return b;
}

Bytes StreamIO::GetBytes(int64_t offset, int64_t length)
{
    CheckLength(length);
    const int64_t saved = Position();
    SetPosition(offset);
    Bytes b = ReadBytes(length);
    SetPosition(saved);
    return b;
}

void StreamIO::Write(const std::string &text, const io::Encoding &encoding)
{
    WriteBytes(encoding.GetBytes(text));
}

void StreamIO::Dispose()
{
    // Closes the stream for other holders of the pointer as well. The pointer is kept, so later
    // calls reach the closed stream rather than null.
    if (stream_)
        stream_->Close();
}

} // namespace ostrel::io
