// Temporary files beside a destination: random names, exclusive creation, replacement by rename;
// the bytes of a file mapped for reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// The bytes of a file, mapped read-only with their pages present for as long as it lives. A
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
