// Module file access: bounded reads, atomic writes, status, listings and the desktop opener,
// and the output buffer the store and table encoders build their bytes in.
#include "modules/module_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/fs.h"
#include "modules/host_api.h"
#include "modules/service_tables.h"
#include "modules/value.h"

namespace {

constexpr size_t kReadBlock = 16384;
constexpr int kTempAttempts = 32;

unsigned g_temp_counter;

int32_t stat_status(const char *path, struct stat *st)
{
    if (::stat(path, st) == 0) return KV_OK;
    return errno == ENOENT || errno == ENOTDIR ? KV_E_NOT_FOUND : KV_E_IO;
}

// Gives 1 for a folder, 2 for a regular file and 0 for anything else. stat follows symbolic links,
// so a link reports the kind of its target. The sort in api_folder_list tests bit 0 of this
// number.
uint32_t stat_kind(const struct stat &st)
{
    if (S_ISDIR(st.st_mode)) return 1;
    if (S_ISREG(st.st_mode)) return 2;
    return 0;
}

// write may take fewer bytes than asked, so the loop carries on from where it stopped, and a call
// interrupted by a signal is repeated.
bool write_all(int fd, const void *bytes, uint64_t size)
{
    const char *p = static_cast<const char *>(bytes);
    while (size) {
        ssize_t n = ::write(fd, p, size > (1u << 30) ? (1u << 30) : size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= uint64_t(n);
    }
    return true;
}

// Syncs the folder holding the path so that a rename or link survives a power cut.
void sync_parent(const char *path)
{
    char folder[kApiPathSize];
    const char *slash = std::strrchr(path, '/');
    if (!slash) std::snprintf(folder, sizeof folder, ".");
    else if (slash == path) std::snprintf(folder, sizeof folder, "/");
    else std::snprintf(folder, sizeof folder, "%.*s", int(slash - path), path);
    int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

int32_t api_file_read(const char *path, uint64_t length, uint64_t max_bytes, FileBuffer **out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (max_bytes == 0) max_bytes = kFileMaxBytes;
    if (max_bytes > kFileMaxBytes) return KV_E_INVALID_ARGUMENT;
    char copy[kApiPathSize];
    if (!api_path_copy(path, length, copy, sizeof copy, false)) return KV_E_INVALID_ARGUMENT;
    struct stat s;
    if ((st = stat_status(copy, &s)) != KV_OK) return st;
    if (!S_ISREG(s.st_mode)) return KV_E_INVALID_ARGUMENT;
    // Turns away an oversized file before any allocation; the loop checks again because the file
    // can grow after the stat.
    if (uint64_t(s.st_size) > max_bytes) return KV_E_BUFFER_TOO_SMALL;
    FILE *f = std::fopen(copy, "rb");
    if (!f) return KV_E_IO;
    uint64_t capacity = uint64_t(s.st_size) + 1;
    // Header and contents share one block, so api_file_buffer_free needs a single free. The extra
    // byte in capacity is for the terminating zero.
    FileBuffer *b = static_cast<FileBuffer *>(std::malloc(sizeof(FileBuffer) + capacity));
    if (!b) {
        std::fclose(f);
        return KV_E_OUT_OF_MEMORY;
    }
    uint64_t used = 0;
    st = KV_OK;
    for (;;) {
        if (capacity - used < kReadBlock + 1) {
            // The cap of max_bytes + 2 leaves room for one byte beyond the limit and the
            // terminator, which is how a file that grew gets noticed. With max_bytes 10 and a
            // 10-byte file, capacity goes from 11 to 12 and room is 11: reading 10 bytes ends the
            // loop, while an 11th makes used exceed the limit. As used is at most max_bytes
            // whenever the loop repeats, room is at least 1.
            uint64_t want = std::min<uint64_t>(std::max<uint64_t>(capacity * 2, used + kReadBlock + 1), max_bytes + 2);
            if (want > capacity) {
                FileBuffer *grown = static_cast<FileBuffer *>(std::realloc(b, sizeof(FileBuffer) + want));
                if (!grown) {
                    st = KV_E_OUT_OF_MEMORY;
                    break;
                }
                b = grown;
                capacity = want;
            }
        }
        // Worked out anew in each pass because realloc may have moved the block; b->data is set
        // only after the loop for the same reason.
        uint8_t *bytes = reinterpret_cast<uint8_t *>(b + 1);
        size_t room = size_t(std::min<uint64_t>(kReadBlock, capacity - used - 1));
        size_t n = std::fread(bytes + used, 1, room, f);
        used += n;
        if (used > max_bytes) {
            st = KV_E_BUFFER_TOO_SMALL;
            break;
        }
        if (n < room) {
            if (std::ferror(f)) st = KV_E_IO;
            break;
        }
    }
    if (std::fclose(f) != 0 && st == KV_OK) st = KV_E_IO;
    if (st != KV_OK) {
        std::free(b);
        return st;
    }
    uint8_t *bytes = reinterpret_cast<uint8_t *>(b + 1);
    // The zero is not counted in length, so text can be read as a C string while binary data keeps
    // its true size.
    bytes[used] = 0;
    api_header_fill(&b->header, sizeof(FileBuffer));
    b->data = bytes;
    b->length = used;
    *out = b;
    return KV_OK;
}

void api_file_buffer_free(FileBuffer *buffer)
{
    std::free(buffer);
}

int32_t api_file_write(const char *path, uint64_t length, const void *bytes, uint64_t size, uint32_t mode)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    // Mode 0 creates a file and fails if the name exists, mode 1 replaces it. Null bytes are
    // accepted with size 0, which writes an empty file.
    if (size > kFileMaxBytes || mode > 1 || (!bytes && size)) return KV_E_INVALID_ARGUMENT;
    char copy[kApiPathSize];
    if (!api_path_copy(path, length, copy, sizeof copy, false)) return KV_E_INVALID_ARGUMENT;
    return file_write_atomic(copy, bytes, size, mode);
}

int32_t api_file_stat(const char *path, uint64_t length, uint32_t size, FileStat *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(FileStat)) return KV_E_BUFFER_TOO_SMALL;
    char copy[kApiPathSize];
    if (!api_path_copy(path, length, copy, sizeof copy, false)) return KV_E_INVALID_ARGUMENT;
    struct stat s;
    if ((st = stat_status(copy, &s)) != KV_OK) return st;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof *out);
    out->size = uint64_t(s.st_size);
    out->modified = int64_t(s.st_mtime);
    out->kind = stat_kind(s);
    return KV_OK;
}

struct ListedEntry {
    char *name;
    uint64_t size;
    uint32_t kind;
};

void free_entries(ListedEntry *e, uint64_t n)
{
    for (uint64_t i = 0; i < n; ++i) std::free(e[i].name);
    std::free(e);
}

int32_t api_folder_list(const char *path, uint64_t length, uint32_t max_entries, uint32_t size, FolderListing *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(FolderListing)) return KV_E_BUFFER_TOO_SMALL;
    if (max_entries == 0) max_entries = kFolderMaxEntries;
    if (max_entries > kFolderMaxEntries) return KV_E_INVALID_ARGUMENT;
    char copy[kApiPathSize];
    if (!api_path_copy(path, length, copy, sizeof copy, false)) return KV_E_INVALID_ARGUMENT;
    ListedEntry *entries = static_cast<ListedEntry *>(std::calloc(max_entries, sizeof(ListedEntry)));
    if (!entries) return KV_E_OUT_OF_MEMORY;
    DIR *dir = ::opendir(copy);
    if (!dir) {
        std::free(entries);
        return KV_E_IO;
    }
    uint64_t n = 0;
    while (struct dirent *d = ::readdir(dir)) {
        if (!std::strcmp(d->d_name, ".") || !std::strcmp(d->d_name, "..")) continue;
        // Reaching the limit is an error only when another entry follows: a folder with exactly
        // max_entries names is listed, and one more fails the whole call rather than cutting the
        // list short.
        if (n == max_entries) {
            st = KV_E_BUFFER_TOO_SMALL;
            break;
        }
        char joined[kApiPathSize];
        if (size_t(std::snprintf(joined, sizeof joined, "%s/%s", copy, d->d_name)) >= sizeof joined) {
            st = KV_E_INVALID_ARGUMENT;
            break;
        }
        struct stat s;
        if ((st = stat_status(joined, &s)) != KV_OK) break;
        size_t name_length = std::strlen(d->d_name);
        entries[n].name = static_cast<char *>(std::malloc(name_length + 1));
        if (!entries[n].name) {
            st = KV_E_OUT_OF_MEMORY;
            break;
        }
        std::memcpy(entries[n].name, d->d_name, name_length + 1);
        entries[n].size = uint64_t(s.st_size);
        entries[n].kind = stat_kind(s);
        // Counted only once its name is owned, so after an early break free_entries(entries, n)
        // covers exactly the filled entries.
        ++n;
    }
    ::closedir(dir);
    if (st != KV_OK) {
        free_entries(entries, n);
        return st;
    }
    // Folders come first because only their kind has bit 0 set (1, against 2 and 0), then names
    // follow in byte order: folder b with files a and B gives b, B, a.
    std::sort(entries, entries + n, [](const ListedEntry &a, const ListedEntry &b) {
        bool fa = a.kind & 1, fb = b.kind & 1;
        if (fa != fb) return fa;
        return std::strcmp(a.name, b.name) < 0;
    });
    // The listing as a value tree of lent texts, then one validated copy of it.
    Value *items = static_cast<Value *>(std::calloc(n ? n : 1, sizeof(Value)));
    // At least one element is requested so that a null pointer means lack of memory, since calloc
    // of 0 elements may return null.
    ValueMapEntry *fields = static_cast<ValueMapEntry *>(std::calloc(n ? n * 3 : 1, sizeof(ValueMapEntry)));
    if (!items || !fields) {
        std::free(items);
        std::free(fields);
        free_entries(entries, n);
        return KV_E_OUT_OF_MEMORY;
    }
    static const char *const kKeys[3] = {"name", "size", "flags"};
    for (uint64_t i = 0; i < n; ++i) {
        ValueMapEntry *f = fields + 3 * i;
        for (int k = 0; k < 3; ++k) {
            f[k].key = const_cast<char *>(kKeys[k]);
            f[k].key_length = std::strlen(kKeys[k]);
        }
        f[0].value.kind = VALUE_STRING;
        f[0].value.u.string.data = entries[i].name;
        f[0].value.u.string.length = std::strlen(entries[i].name);
        value_set_int(&f[1].value, int64_t(entries[i].size));
        value_set_int(&f[2].value, int64_t(entries[i].kind));
        items[i].kind = VALUE_MAP;
        items[i].u.map.entries = f;
        items[i].u.map.count = 3;
    }
    Value list{};
    list.kind = VALUE_ARRAY;
    list.u.array.items = n ? items : nullptr;
    list.u.array.count = n;
    Value copied;
    // The tree borrows the names and the key literals, so the copy has to come before
    // free_entries. The tree itself goes with plain free calls, because value_free is meant for
    // values that own their texts.
    st = value_copy(&copied, &list);
    std::free(items);
    std::free(fields);
    free_entries(entries, n);
    if (st != KV_OK) return st;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof *out);
    out->entries = copied;
    return KV_OK;
}

// Slashes stay as they are so the path keeps its shape. strchr would also match a zero byte, but
// the caller's loop ends before one.
bool url_plain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/-._~", c);
}

// Starts xdg-open on the URL detached from the editor (a grandchild nobody waits for); false
// when the opener could not be executed.
bool open_detached(const char *url)
{
    // The pipe reports whether exec worked. O_CLOEXEC closes the grandchild's write end when exec
    // succeeds, so the parent reads 0 bytes; a failed second fork or exec writes errno first, so
    // the parent reads more than 0.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        pid_t grandchild = ::fork();
        if (grandchild < 0) {
            int e = errno;
            ssize_t ignored = ::write(fds[1], &e, sizeof e);
            (void)ignored;
            ::_exit(1);
        }
        // The middle process exits at once, so the grandchild is adopted by another process and
        // the parent's waitpid does not wait for the opener. _exit skips the exit handlers and
        // stdio buffers inherited from the editor.
        if (grandchild > 0) ::_exit(0);
        int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
            if (null_fd > 2) ::close(null_fd);
        }
        ::execlp("xdg-open", "xdg-open", url, static_cast<char *>(nullptr));
        int e = errno;
        ssize_t ignored = ::write(fds[1], &e, sizeof e);
        (void)ignored;
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[4];
    ssize_t got;
    // The parent has closed its own write end by now; otherwise this read would not see the end of
    // the pipe.
    do got = ::read(fds[0], buf, sizeof buf);
    while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    int status;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return got == 0;
}

int32_t api_file_open_external(const char *path, uint64_t length)
{
    char copy[kApiPathSize];
    if (!api_path_copy(path, length, copy, sizeof copy, false)) return KV_E_INVALID_ARGUMENT;
    char resolved[kApiPathSize];
    if (!resolve_path(nullptr, copy, resolved, sizeof resolved)) return KV_E_INVALID_ARGUMENT;
    struct stat s;
    int32_t st = stat_status(resolved, &s);
    if (st != KV_OK) return st;
    if (!S_ISREG(s.st_mode)) return KV_E_INVALID_ARGUMENT;
    // Worst case: 7 characters of scheme, three for each path byte if all are escaped, and the
    // terminator.
    char url[7 + 3 * kApiPathSize + 1];
    size_t n = std::snprintf(url, sizeof url, "file://");
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(resolved); *p; ++p) {
        if (url_plain(*p)) url[n++] = char(*p);
        else n += size_t(std::snprintf(url + n, sizeof url - n, "%%%02X", *p));
    }
    url[n] = 0;
    return open_detached(url) ? KV_OK : KV_E_IO;
}

}  // namespace

void output_buffer_append(OutputBuffer *b, const void *bytes, uint64_t n)
{
    if (b->error) return;
    // Subtracting avoids an overflow in length + n and relies on length staying within
    // kOutputBufferMax. The error sticks: later appends do nothing, so a caller can check once at
    // the end.
    if (n > kOutputBufferMax - b->length) {
        b->error = KV_E_BUFFER_TOO_SMALL;
        return;
    }
    uint64_t need = b->length + n + 1;
    if (need > b->capacity) {
        // Doubles, or takes the exact need if that is larger: with 1000 bytes held in 1024, adding
        // 2000 needs 3001, more than 2048, so 3001 is allocated. The need includes one byte for
        // the terminator.
        uint64_t grown = b->capacity ? b->capacity * 2 : 1024;
        if (grown < need) grown = need;
        char *p = static_cast<char *>(std::realloc(b->data, grown));
        if (!p) {
            b->error = KV_E_OUT_OF_MEMORY;
            return;
        }
        b->data = p;
        b->capacity = grown;
    }
    if (n) std::memcpy(b->data + b->length, bytes, n);
    b->length += n;
    b->data[b->length] = 0;
}

void output_buffer_printf(OutputBuffer *b, const char *format, ...)
{
    if (b->error) return;
    char small[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0 || uint64_t(n) > kOutputPrintfMax) {
        b->error = KV_E_INVALID_ARGUMENT;
        return;
    }
    if (size_t(n) < sizeof small) {
        output_buffer_append(b, small, uint64_t(n));
        return;
    }
    char *block = static_cast<char *>(std::malloc(size_t(n) + 1));
    if (!block) {
        b->error = KV_E_OUT_OF_MEMORY;
        return;
    }
    // The first vsnprintf used up the argument list, so it has to be started again. That call
    // returned the full length even though small cut the text off, so block fits all of it.
    va_start(args, format);
    std::vsnprintf(block, size_t(n) + 1, format, args);
    va_end(args);
    output_buffer_append(b, block, uint64_t(n));
    std::free(block);
}

void output_buffer_free(OutputBuffer *b)
{
    std::free(b->data);
    std::memset(b, 0, sizeof *b);
}

bool api_path_copy(const char *text, uint64_t length, char *destination, size_t size, bool allow_empty)
{
    if (length >= size || (!text && length) || (!length && !allow_empty)) return false;
    // A zero inside the text would cut the path short and name another file.
    if (!utf8_valid(text, length) || (length && std::memchr(text, 0, length))) return false;
    if (length) std::memcpy(destination, text, length);
    destination[length] = 0;
    return true;
}

// Writes a temporary file next to the destination, so that rename and link stay within one folder,
// and gives it the final name only once its bytes are synced. A failure before that leaves an
// existing destination untouched.
int32_t file_write_atomic(const char *destination, const void *bytes, uint64_t size, uint32_t mode)
{
    char temp[kApiPathSize];
    int fd = -1;
    for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
        if (size_t(std::snprintf(temp, sizeof temp, "%s.kvapi-%u-%u.tmp", destination, unsigned(::getpid()),
                                 ++g_temp_counter)) >= sizeof temp)
            return KV_E_INVALID_ARGUMENT;
        fd = ::open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return KV_E_IO;
    }
    if (fd < 0) return KV_E_BUSY;
    bool ok = write_all(fd, bytes, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    // rename replaces an existing file in one step, while link fails with EEXIST, which keeps mode
    // 0 from overwriting. unlink then removes the spare name after a link or the leftover of a
    // failure; after a rename it finds nothing to remove.
    int32_t st = KV_OK;
    if (!ok) st = KV_E_IO;
    else if (mode == 1) {
        if (::rename(temp, destination) != 0) st = KV_E_IO;
    } else if (::link(temp, destination) != 0) {
        st = errno == EEXIST ? KV_E_ALREADY_EXISTS : KV_E_IO;
    }
    ::unlink(temp);
    if (st == KV_OK) sync_parent(destination);
    return st;
}

// Filled by position, so the functions must follow the order of the fields in FileApi. The size
// given in the header is 64: 16 bytes and six pointers of 8.
const FileApi kFileApi = {ApiHeader{16 + 8 * 6, KV_ABI_MAJOR, KV_ABI_MINOR, 0},
                          api_file_read,
                          api_file_buffer_free,
                          api_file_write,
                          api_file_stat,
                          api_folder_list,
                          api_file_open_external};
