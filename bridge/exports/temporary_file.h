// Temporary files beside a destination: random names, exclusive creation, replacement by rename;
// a new file written with its disk blocks reserved; the bytes of a file mapped for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/stream.h"

namespace ostrel::exports {

// 32 lower-case hexadecimal digits of a new random 128-bit identifier.
std::string RandomHex128();

// The directory of the path joined with ".zelpa-" + RandomHex128() + the extension.
std::string TemporaryPathBeside(const std::string &path, const std::string &extension);

// The extension of the file name of a path, from its last "." (empty when there is none or the
// name ends with it), lower-cased.
std::string LowerExtension(const std::string &path);

// Writes the bytes to a new, exclusively created file beside the path and renames it over the
// path; on failure the new file is removed, the path is untouched and an error is raised.
void ReplaceFileContents(const std::string &path, std::string_view bytes);
// The same with the bytes in pieces, written in order.
void ReplaceFileContents(const std::string &path, const std::vector<std::string_view> &pieces);

// A new file, created exclusively, with disk blocks reserved for the bytes it is expected to take,
// so that its writes find them allocated; closing gives back the reserved room it did not take,
// before the file is closed (its only close after writing). Where the file system keeps files in
// memory or cannot reserve, nothing is reserved. It does not read.
class ReservedFile final : public io::Stream {
public:
    ReservedFile(const std::string &path, uint64_t expectedBytes);
    ~ReservedFile() override;
    ReservedFile(const ReservedFile &) = delete;
    ReservedFile &operator=(const ReservedFile &) = delete;

    bool CanRead() const override { return false; }
    bool CanSeek() const override { return fd_ >= 0; }
    bool CanWrite() const override { return fd_ >= 0; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t position) override;
    size_t Read(uint8_t *buffer, size_t count) override;
    void Write(const uint8_t *buffer, size_t count) override;
    void Close() override;

private:
    void checkOpen() const;

    int fd_ = -1;
    int64_t position_ = 0;
    // Whether room was asked for, which the close gives back.
    bool reserved_ = false;
};

// The bytes of a file, mapped read-only for as long as it lives. A
// file larger than `most` bytes is not mapped: it is TooLarge, with no bytes.
class MappedFile {
public:
    explicit MappedFile(const std::string &path, size_t most = SIZE_MAX);
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    ~MappedFile() { Release(); }

    std::string_view Bytes() const { return std::string_view(data_ ? data_ : "", size_); }
    bool TooLarge() const { return tooLarge_; }
    void Release();

private:
    const char *data_ = nullptr;
    size_t size_ = 0;
    bool tooLarge_ = false;
};

} // namespace ostrel::exports
