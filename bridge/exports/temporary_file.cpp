/*
 * Writes and reads whole files through POSIX calls, turning failures into CadException. A
 * replacement goes to a randomly named file in the destination's directory and is renamed over the
 * destination only after every write and the close have succeeded. ReservedFile instead creates
 * the path it is given, locks it, asks for disk blocks ahead, and keeps its own write position
 * until Close trims the unused room. MappedFile maps a file for reading and holds the mapping, not
 * the descriptor, so views of its bytes end with Release.
 */
#include "exports/temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "io/cad_exception.h"

namespace ostrel::exports {

namespace {

// The error number comes in as a value because cleanup calls such as close or unlink may change
// errno before the message is built.
CadException systemError(const std::string &what, const std::string &path, int error)
{
    return CadException(ErrorKind::InvalidOperation, what + " '" + path + "': " + std::strerror(error));
}

} // namespace

std::string RandomHex128()
{
    unsigned char bytes[16];
    size_t got = 0;
    while (got < sizeof bytes) {
        // May return fewer bytes than asked or be interrupted by a signal, so the loop goes on
        // from what it already has.
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw CadException(ErrorKind::InvalidOperation,
                               std::string("No random identifier: ") + std::strerror(errno));
        }
        got += (size_t)n;
    }
    static const char digits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (size_t i = 0; i < sizeof bytes; ++i) {
        // High half first: byte 0x3f becomes "3f", so 16 bytes fill exactly 32 digits.
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
    return out;
}

std::string LowerExtension(const std::string &path)
{
    // The directory is cut off first so that a dot in it doesn't count: "/a.b/c" has no extension,
    // "/a.b/c.DWG" gives ".dwg".
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return {};
    std::string ext = name.substr(dot);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z') c += 32;
    return ext;
}

std::string TemporaryPathBeside(const std::string &path, const std::string &extension)
{
    // The slash stays with the directory; a bare file name gives an empty one, which keeps the
    // temporary file in the current directory. Sharing the directory lets rename replace the
    // destination in one step.
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return dir + ".zelpa-" + RandomHex128() + extension;
}

void ReplaceFileContents(const std::string &path, std::string_view bytes)
{
    ReplaceFileContents(path, std::vector<std::string_view>{bytes});
}

void ReplaceFileContents(const std::string &path, const std::vector<std::string_view> &pieces)
{
    const std::string tmp = TemporaryPathBeside(path, LowerExtension(path));
    // O_EXCL makes an already existing name an error instead of overwriting that file.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) throw systemError("Could not create", tmp, errno);
    int error = 0;
    for (size_t p = 0; p < pieces.size() && error == 0; ++p) {
        const std::string_view bytes = pieces[p];
        size_t done = 0;
        while (done < bytes.size()) {
            // A write may take only part of the bytes; done moves on by what was taken.
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                error = errno;
                break;
            }
            done += (size_t)n;
        }
    }
    // Close can report a late write failure, so it counts too, but an earlier error is kept as the
    // cause.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(tmp.c_str());
        throw systemError("Could not write", path, error);
    }
}

MappedFile::MappedFile(const std::string &path, size_t most)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw systemError("Could not open", path, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw systemError("Could not read", path, error);
    }
    // The sign is tested before the cast, which would turn a negative size into a huge one. A file
    // of exactly most bytes is still mapped.
    if (st.st_size < 0 || (uint64_t)st.st_size > most) {
        ::close(fd);
        tooLarge_ = true;
        return;
    }
    // mmap refuses a length of zero, so an empty file stays unmapped and Bytes gives an empty
    // view.
    if (st.st_size > 0) {
        // The pages come in as they are first read: the scan of a large file reads its parts on
        // several threads, each faulting in its own part.
        void *data = ::mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            throw systemError("Could not read", path, error);
        }
        data_ = static_cast<const char *>(data);
        size_ = (size_t)st.st_size;
    }
    ::close(fd);
}

// Clearing both fields makes a second call, such as the destructor's, do nothing.
void MappedFile::Release()
{
    if (data_) ::munmap(const_cast<char *>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

ReservedFile::ReservedFile(const std::string &path, uint64_t expectedBytes)
{
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) throw systemError("Could not open file", path, errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        // The destructor doesn't run when a constructor throws, so the descriptor is closed here
        // by hand.
        fd_ = -1;
        throw systemError("Could not open file", path, error);
    }
    struct statfs fs;
    // The upper bound keeps the cast to off_t from overflowing. The reservation leaves the file
    // size alone, so Length still starts at 0.
    if (expectedBytes > 0 && expectedBytes < uint64_t(INT64_MAX) && ::fstatfs(fd_, &fs) == 0 &&
        fs.f_type != TMPFS_MAGIC) {
        // Room reserved only in part (a full disk) is given back at the close all the same.
        reserved_ = true;
        ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, off_t(expectedBytes));
    }
}

ReservedFile::~ReservedFile() { Close(); }

void ReservedFile::checkOpen() const
{
    if (fd_ < 0) throw CadException(ErrorKind::InvalidOperation, "Cannot access a closed Stream.");
}

int64_t ReservedFile::Length() const
{
    checkOpen();
    struct stat st;
    if (::fstat(fd_, &st) != 0) throw CadException(ErrorKind::InvalidOperation, std::strerror(errno));
    return int64_t(st.st_size);
}

int64_t ReservedFile::Position() const
{
    checkOpen();
    return position_;
}

void ReservedFile::SetPosition(int64_t position)
{
    checkOpen();
    if (position < 0) throw CadException(ErrorKind::ArgumentOutOfRange, "Non-negative number required.", "value");
    // A position past the end is accepted; a later write there leaves a gap that reads as zeros.
    position_ = position;
}

size_t ReservedFile::Read(uint8_t *, size_t)
{
    checkOpen();
    throw CadException(ErrorKind::NotSupported, "Stream does not support reading.");
}

void ReservedFile::Write(const uint8_t *data, size_t count)
{
    checkOpen();
    size_t done = 0;
    while (done < count) {
        // Writes at position_ without using the descriptor's own offset. The position moves with
        // each part written, so after a failure it stands just behind the last byte taken.
        const ssize_t w = ::pwrite(fd_, data + done, count - done, position_);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw CadException(ErrorKind::InvalidOperation, std::string("Could not write the file: ") + std::strerror(errno));
        }
        done += size_t(w);
        position_ += w;
    }
}

void ReservedFile::Close()
{
    if (fd_ < 0) return;
    // A cut at the file's own length frees the blocks reserved past it.
    struct stat st;
    // With 10 MB reserved and 4 MB written, the size is 4 MB and the cut gives back the other 6.
    if (reserved_ && ::fstat(fd_, &st) == 0)
        while (::ftruncate(fd_, st.st_size) != 0 && errno == EINTR) {
        }
    ::close(fd_);
    // Marks the stream closed: another Close returns at once, and checkOpen rejects further use.
    fd_ = -1;
}

} // namespace ostrel::exports
