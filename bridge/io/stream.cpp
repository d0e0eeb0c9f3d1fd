/*
 * Implements two byte streams behind one interface: one over memory, one over a file descriptor.
 * The memory stream's inline writes stay under a limit that drops to zero when it is read-only or
 * closed, so other cases fall through to a slow path that checks, grows and zero-fills. The file
 * stream keeps its own position and passes it to pread and pwrite, so the descriptor's own offset
 * is never used. Reads go through a small buffer that a write discards. A helper creates uniquely
 * named temporary files on top of the file stream.
 */
#include "io/stream.h"

#include "io/cad_exception.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::io {

namespace {

[[noreturn]] void ThrowClosed()
{
    throw CadException(ErrorKind::InvalidOperation, "Cannot access a closed Stream.");
}

[[noreturn]] void ThrowNegativePosition()
{
    throw CadException(ErrorKind::ArgumentOutOfRange, "Non-negative number required.", "value");
}

} // namespace

// ---- MemoryStream ----

MemoryStream::MemoryStream(std::vector<uint8_t> bytes, bool writable)
    : bytes_(std::move(bytes)), writable_(writable), expandable_(false)
{
    // The pointer is taken only after the vector has been moved into the member, and that vector
    // is never resized afterwards, so it stays valid for the stream's life.
    data_ = bytes_.data();
    capacity_ = size_ = windowEnd_ = bytes_.size();
    // A limit of 0 sends a write on a read-only stream past the inline copy into writeSlow, which
    // refuses it.
    writeLimit_ = writable_ ? capacity_ : 0;
}

// The const_cast only lets the view share the data_ field: writable_ is false and writeLimit_
// stays 0, so no write reaches these bytes.
MemoryStream::MemoryStream(const uint8_t *data, size_t size)
    : data_(const_cast<uint8_t *>(data)), capacity_(size), size_(size), windowEnd_(size), writable_(false),
      expandable_(false)
{
}

MemoryStream::~MemoryStream()
{
    // Only a growable stream owns data_, a realloc block. Otherwise the bytes belong to bytes_ or
    // to the caller, and freeing them here would corrupt the heap.
    if (expandable_)
        std::free(data_);
}

// The io:: qualifier matters: unqualified, the name would find this member again and recurse.
void MemoryStream::ThrowClosed() { io::ThrowClosed(); }

void MemoryStream::SetPosition(int64_t position)
{
    CheckOpen();
    if (position < 0)
        ThrowNegativePosition();
    // A position past the end is accepted. Reads there return 0, and a later write in a growable
    // stream fills the gap with zeros.
    position_ = static_cast<size_t>(position);
}

size_t Stream::ReadAt(int64_t, uint8_t *, size_t) const
{
    throw CadException(ErrorKind::NotSupported, "Stream does not support reading at an offset.");
}

size_t MemoryStream::ReadAt(int64_t offset, uint8_t *buffer, size_t count) const
{
    CheckOpen();
    // The sign is tested first, since a negative offset cast to unsigned would be huge. Past this
    // line size_ - offset cannot wrap.
    if (offset < 0 || uint64_t(offset) >= size_) return 0;
    const size_t n = std::min(count, size_ - size_t(offset));
    std::memcpy(buffer, data_ + offset, n);
    return n;
}

size_t MemoryStream::Read(uint8_t *buffer, size_t count)
{
    CheckOpen();
    if (position_ >= size_)
        return 0;
    const size_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return n;
}

namespace {

// A large block's whole huge pages are asked for: a stream of many megabytes otherwise takes a
// page fault every 4 KB as it fills.
void AdviseHugePages(uint8_t *data, size_t capacity)
{
#ifdef MADV_HUGEPAGE
    constexpr size_t kHuge = size_t(2) << 20;
    if (capacity < 2 * kHuge)
        return;
    // The start is rounded up and the end down to 2 MB boundaries, so only whole huge pages inside
    // the block are named. A 5 MB block starting 1 MB past a boundary yields the 4 MB from 2 MB to
    // 6 MB.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~uintptr_t(kHuge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + capacity) & ~uintptr_t(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)capacity;
#endif
}

} // namespace

void MemoryStream::grow(size_t needed)
{
    // Doubling keeps the number of moves small as a stream fills. From empty, a 10-byte write
    // takes 256 bytes and a 300-byte write takes 300; a full 256-byte block that needs 257 goes to
    // 512.
    size_t capacity = std::max<size_t>(capacity_ < 128 ? 256 : capacity_ * 2, needed);
    // Large blocks are moved by the system's remapping rather than copied.
    auto *data = static_cast<uint8_t *>(std::realloc(data_, capacity));
    // A failed realloc leaves the old block alone, and data_ is not yet replaced, so the stream
    // keeps its contents when this throws.
    if (!data)
        throw std::bad_alloc();
    data_ = data;
    capacity_ = capacity;
    writeLimit_ = capacity;
    AdviseHugePages(data_, capacity_);
}

void MemoryStream::Reserve(size_t capacity)
{
    CheckOpen();
    // Takes exactly the requested size without doubling, and never shrinks the block.
    if (!expandable_ || !writable_ || capacity <= capacity_)
        return;
    auto *data = static_cast<uint8_t *>(std::realloc(data_, capacity));
    if (!data)
        throw std::bad_alloc();
    data_ = data;
    capacity_ = capacity;
    writeLimit_ = capacity;
    AdviseHugePages(data_, capacity_);
}

void MemoryStream::writeSlow(const uint8_t *buffer, size_t count)
{
    CheckOpen();
    if (!writable_)
        throw CadException(ErrorKind::NotSupported, "Stream does not support writing.");
    // Checked before adding, because a wrapped end would look small and slip past the size tests
    // below.
    if (count > SIZE_MAX - position_)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The write passes the largest position.", "count");
    const size_t end = position_ + count;
    if (end > size_) {
        if (!expandable_)
            throw CadException(ErrorKind::NotSupported, "Memory stream is not expandable.");
        // Growth comes before the zero fill, which may reach beyond the old block. With size 4,
        // position 10 and 3 bytes to write, end is 13, bytes 4 to 9 are zeroed and the data lands
        // at 10 to 12.
        if (end > capacity_)
            grow(end);
        // Bytes between the old end and a position set beyond it read as zeros.
        if (position_ > size_)
            std::memset(data_ + size_, 0, position_ - size_);
        size_ = end;
    }
    if (count)
        std::memcpy(data_ + position_, buffer, count);
    position_ = end;
}

void MemoryStream::SetLength(int64_t length)
{
    CheckOpen();
    if (!writable_ || !expandable_)
        throw CadException(ErrorKind::NotSupported, "Memory stream is not expandable.");
    if (length < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "Length cannot be negative.", "length");
    const size_t n = static_cast<size_t>(length);
    if (n > capacity_)
        grow(n);
    // The fill is needed even without growth: fresh room is uninitialised, and room left by an
    // earlier cut still holds the old bytes.
    if (n > size_)
        std::memset(data_ + size_, 0, n - size_);
    size_ = n;
}

std::vector<uint8_t> MemoryStream::ToArray() const
{
    // There is no open check: closing keeps the block until destruction, so the bytes can still be
    // copied out afterwards.
    if (!size_)
        return {};
    return std::vector<uint8_t>(data_, data_ + size_);
}

void MemoryStream::WriteTo(Stream &destination) const
{
    CheckOpen();
    if (size_)
        destination.Write(data_, size_);
}

// ---- FileStream ----

FileStream::FileStream(const std::string &path, FileMode mode, FileAccess access)
    : FileStream(path, mode, access, FileShare::None)
{
}

FileStream::FileStream(const std::string &path, FileMode mode, FileAccess access, FileShare share)
    : access_(access)
{
    int flags = access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
    switch (mode) {
    case FileMode::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case FileMode::Create: flags |= O_CREAT | O_TRUNC; break;
    case FileMode::Open: break;
    case FileMode::OpenOrCreate: flags |= O_CREAT; break;
    case FileMode::Truncate: flags |= O_TRUNC; break;
    case FileMode::Append: flags |= O_CREAT; break;
    }
    // Refused before the open call, so a read-only request cannot create or empty a file by these
    // modes. OpenOrCreate is allowed and may leave a new empty file.
    if (access == FileAccess::Read && mode != FileMode::Open && mode != FileMode::OpenOrCreate)
        throw CadException(ErrorKind::InvalidArgument,
                           "The file mode needs write access to the file.", "mode");
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd_ < 0)
        throw CadException(ErrorKind::InvalidOperation,
                           "Could not open file '" + path + "': " + std::strerror(errno));
    // An unshared open takes an exclusive lock and a shared one a shared lock; LOCK_NB makes a
    // conflict fail at once instead of waiting. The lock is advisory, so it binds only openers
    // that also use flock, and it goes when the descriptor is closed.
    if (::flock(fd_, (share == FileShare::None ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno. The descriptor is closed by hand since
        // the destructor does not run when this constructor throws.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw CadException(ErrorKind::InvalidOperation,
                           "Could not open file '" + path + "': " + std::strerror(err));
    }
    // O_APPEND is not set, so this is only a starting point: SetPosition can still move later
    // writes to earlier bytes.
    if (mode == FileMode::Append)
        position_ = Length();
}

FileStream::~FileStream() { Close(); }

void FileStream::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second Close, such as the destructor's, do nothing, and makes CheckOpen fail
        // from here on.
        fd_ = -1;
    }
}

void FileStream::CheckOpen() const
{
    if (fd_ < 0)
        ThrowClosed();
}

int64_t FileStream::Length() const
{
    CheckOpen();
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        throw CadException(ErrorKind::InvalidOperation, std::strerror(errno));
    return static_cast<int64_t>(st.st_size);
}

int64_t FileStream::Position() const
{
    CheckOpen();
    return position_;
}

void FileStream::SetPosition(int64_t position)
{
    CheckOpen();
    if (position < 0)
        ThrowNegativePosition();
    position_ = position;
}

size_t FileStream::Read(uint8_t *out, size_t count)
{
    CheckOpen();
    if (!CanRead())
        throw CadException(ErrorKind::NotSupported, "Stream does not support reading.");
    size_t done = 0;
    while (done < count) {
        const int64_t bufEnd = bufferStart_ + static_cast<int64_t>(buffer_.size());
        // Seeking leaves the buffer alone, so its range is tested against the position on every
        // pass. After a 100-byte read at 0 of a large file, a 5000-byte read takes 3996 bytes from
        // the buffer and refills it for the last 1004.
        if (position_ >= bufferStart_ && position_ < bufEnd) {
            const size_t off = static_cast<size_t>(position_ - bufferStart_);
            const size_t n = std::min(count - done, buffer_.size() - off);
            std::memcpy(out + done, buffer_.data() + off, n);
            done += n;
            position_ += static_cast<int64_t>(n);
            continue;
        }
        // A remainder of at least a buffer's size goes straight to the caller, saving a copy.
        if (count - done >= 4096) {
            const ssize_t r = ::pread(fd_, out + done, count - done, position_);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            done += static_cast<size_t>(r);
            position_ += r;
            continue;
        }
        buffer_.resize(4096);
        ssize_t r;
        do {
            r = ::pread(fd_, buffer_.data(), buffer_.size(), position_);
        } while (r < 0 && errno == EINTR);
        if (r <= 0) {
            // Emptied so that the full-size buffer, which holds no valid data now, cannot satisfy
            // a later read.
            buffer_.clear();
            break;
        }
        buffer_.resize(static_cast<size_t>(r));
        bufferStart_ = position_;
    }
    return done;
}

// Touches neither position_ nor buffer_, which is what lets it run beside Read on another thread.
// A negative offset reads nothing.
size_t FileStream::ReadAt(int64_t offset, uint8_t *out, size_t count) const
{
    CheckOpen();
    if (!CanRead())
        throw CadException(ErrorKind::NotSupported, "Stream does not support reading.");
    size_t done = 0;
    while (done < count && offset >= 0) {
        const ssize_t r = ::pread(fd_, out + done, count - done, offset + static_cast<int64_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void FileStream::Write(const uint8_t *data, size_t count)
{
    CheckOpen();
    if (!CanWrite())
        throw CadException(ErrorKind::NotSupported, "Stream does not support writing.");
    // The buffer may hold old contents of the range being written, so it is dropped rather than
    // patched.
    buffer_.clear();
    size_t done = 0;
    while (done < count) {
        const ssize_t w = ::pwrite(fd_, data + done, count - done, position_);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            throw CadException(ErrorKind::InvalidOperation, std::string("Could not write the file: ") +
                                                                std::strerror(errno));
        }
        // pwrite may accept fewer bytes than asked, so the loop continues from there. If a later
        // pass throws, the position stands after the bytes already written.
        done += static_cast<size_t>(w);
        position_ += w;
    }
}

std::shared_ptr<Stream> CreateStagedFile(const std::string &path, std::string &stagedPath)
{
    // Shared by calls across threads, so names within one process differ. For path "a" in process
    // 41 they run "a.41-0.tmp", "a.41-1.tmp". CreateNew refuses a name that already exists, so a
    // leftover file is not overwritten.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0;; ++attempt) {
        stagedPath = path + "." + std::to_string(static_cast<unsigned long>(getpid())) + "-" +
                     std::to_string(counter++) + ".tmp";
        try {
            return std::make_shared<FileStream>(stagedPath, FileMode::CreateNew, FileAccess::ReadWrite);
        } catch (const CadException &) {
            if (errno != EEXIST || attempt >= 100) {
                stagedPath.clear();
                throw;
            }
        }
    }
}

} // namespace ostrel::io
