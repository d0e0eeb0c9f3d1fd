// The DXF save pipeline: checks, a staged name reserved beside the destination, one write of the
// intermediate 2018 form (kept as groups), finalising and down-converting into the staged file, validation of the
// staged file read back, and the rename over the destination.
#include "files/dxf_save.h"
#include "model/fs.h"
#include "files/dxf_group_reader.h"
#include "files/dxf_reader.h"
#include "files/dxf_versions.h"
#include "files/dxf_writer.h"
#include "model/file_op_guard.h"
#include "model/drawing.h"
#include "model/image.h"
#include "model/memory.h"
#include "model/wipeout.h"
#include "model/layouts.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

constexpr size_t kStreamBuffer = 1 << 20;
// Room made at once for the intermediate form: the tables and a plain entity's groups.
constexpr uint64_t kReserveGroups = 16384;
constexpr uint64_t kReserveGroupsPerEntity = 16;
constexpr size_t kReserveBytes = 1 << 20;
constexpr size_t kReserveBytesPerEntity = 160;
constexpr size_t kDxfNoticeSize = 1024;

uint32_t staged_counter = 0;

// The staged name beside the destination: its base name, shortened where the suffix would make
// it longer than a file name may be (at a UTF-8 character start), then the suffix. False when
// the destination's own name is too long.
bool staged_name(char *out, size_t size, const char *path, unsigned long stamp, uint32_t counter)
{
    char suffix[64];
    int s = std::snprintf(suffix, sizeof suffix, ".kv-%lu-%u.tmp", stamp, counter);
    const char *slash = std::strrchr(path, '/');
    size_t dir_len = slash ? (size_t)(slash - path) + 1 : 0;
    size_t base_len = std::strlen(path + dir_len);
    const size_t name_max = 255;
    if (base_len > name_max)
        return false;
    if (base_len + (size_t)s > name_max) {
        base_len = name_max > (size_t)s ? name_max - (size_t)s : 0;
        while (base_len > 0 && ((unsigned char)path[dir_len + base_len] & 0xC0) == 0x80)
            --base_len;
    }
    int n = std::snprintf(out, size, "%.*s%s", (int)(dir_len + base_len), path, suffix);
    return n > 0 && (size_t)n < size;
}

void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

// An intermediate text kept in memory; its bytes are taken over once the stream is closed.
struct MemoryStream {
    char *data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    FILE *f = nullptr;
};

ssize_t memory_write(void *cookie, const char *bytes, size_t n)
{
    MemoryStream *m = static_cast<MemoryStream *>(cookie);
    if (m->size + n + 1 > m->capacity) {
        size_t cap = m->capacity ? m->capacity : kStreamBuffer;
        while (cap < m->size + n + 1)
            cap *= 2;
        m->data = static_cast<char *>(mem_realloc_checked(m->data, cap));
        m->capacity = cap;
    }
    std::memcpy(m->data + m->size, bytes, n);
    m->size += n;
    m->data[m->size] = 0;
    return static_cast<ssize_t>(n);
}

// A fully buffered stream writing into the growing block (the usual stdio buffer in front).
bool memory_open(MemoryStream *m)
{
    cookie_io_functions_t io{};
    io.write = memory_write;
    m->f = fopencookie(m, "w", io);
    if (m->f)
        std::setvbuf(m->f, nullptr, _IOFBF, kStreamBuffer);
    return m->f != nullptr;
}

// Room for about bytes of text at once (backed by huge pages), before anything is written.
void memory_reserve(MemoryStream *m, size_t bytes)
{
    if (m->data || bytes <= kStreamBuffer)
        return;
    m->data = static_cast<char *>(mem_alloc_checked(bytes));
    m->capacity = bytes;
}

// Closes the stream; false when a write failed (data, when set, is still to be freed).
bool memory_close(MemoryStream *m)
{
    bool ok = std::fflush(m->f) == 0 && !std::ferror(m->f);
    if (std::fclose(m->f) != 0)
        ok = false;
    m->f = nullptr;
    if (!m->data) {
        m->data = static_cast<char *>(mem_alloc_checked(1));
        m->data[0] = 0;
    }
    return ok;
}

// Closes the stream and cuts its text into groups that t takes over.
bool memory_groups(MemoryStream *m, DxfGroupTable *t, char *msg, size_t msg_size)
{
    bool ok = memory_close(m);
    if (ok)
        ok = dxf_read_groups_owned(m->data, m->size, t, msg, msg_size);
    else
        std::free(m->data);
    m->data = nullptr;
    return ok;
}

void write_header(FILE *f, const Drawing *d)
{
    dxf_put_text(f, 0, "SECTION");
    dxf_put_text(f, 2, "HEADER");
    dxf_put_text(f, 9, "$ACADVER");
    dxf_put_text(f, 1, "AC1032");
    dxf_put_text(f, 9, "$DWGCODEPAGE");
    dxf_put_text(f, 3, "UTF-8");
    dxf_put_text(f, 9, "$LTSCALE");
    dxf_put_real(f, 40, d->ltscale);
    dxf_put_text(f, 9, "$INSBASE");
    dxf_write_point(f, 10, d->insertion_base);
    dxf_put_text(f, 9, "$UCSORG");
    dxf_write_point(f, 10, d->ucs_origin);
    dxf_put_text(f, 9, "$UCSXDIR");
    dxf_write_point(f, 10, d->ucs_x_dir);
    dxf_put_text(f, 9, "$UCSYDIR");
    dxf_write_point(f, 10, d->ucs_y_dir);
    if (d->current_layer >= 0 && (uint64_t)d->current_layer < d->layer_count) {
        dxf_put_text(f, 9, "$CLAYER");
        dxf_put_text(f, 8, d->layers[d->current_layer].name);
    }
    if (d->current_text_style >= 0 && d->current_text_style < d->text_style_count) {
        dxf_put_text(f, 9, "$TEXTSTYLE");
        dxf_put_text(f, 7, d->text_styles[d->current_text_style].name);
    }
    if (d->current_dim_style >= 0 && d->current_dim_style < d->dim_style_count) {
        dxf_put_text(f, 9, "$DIMSTYLE");
        dxf_put_text(f, 2, d->dim_styles[d->current_dim_style].name);
    }
    for (uint64_t i = 0; i < d->kept_count; ++i)
        if (!std::strcmp(d->kept_records[i].section, "HEADER"))
            dxf_write_group_list(f, &d->kept_records[i].groups);
    dxf_put_text(f, 0, "ENDSEC");
}

void write_intermediate(FILE *f, const Drawing *d)
{
    write_header(f, d);
    dxf_write_kept_sections(f, d, "CLASSES");
    dxf_put_text(f, 0, "SECTION");
    dxf_put_text(f, 2, "TABLES");
    dxf_write_vport_table(f, d);
    dxf_write_ltype_table(f, d);
    dxf_write_layer_table(f, d);
    dxf_write_style_table(f, d);
    dxf_write_dimstyle_table(f, d);
    dxf_write_appid_table(f, d);
    dxf_write_kept_tables(f, d);
    dxf_put_text(f, 0, "ENDSEC");
    dxf_write_blocks_section(f, d);
    dxf_write_entities_section(f, d);
    dxf_write_kept_sections(f, d, "OBJECTS");
    dxf_put_text(f, 0, "EOF");
}

bool needs_copy(const Drawing *d)
{
    return d->layout_count > 0 || drawing_has_image(d) || drawing_has_wipeout(d) || d->wipeout_frame != 1;
}

} // namespace

void dxf_write_intermediate(FILE *f, const Drawing *d)
{
    write_intermediate(f, d);
}

uint32_t dxf_staged_name_counter()
{
    return staged_counter;
}

namespace {

bool write_file(const char *path, const Drawing *d, int version, char *msg, size_t msg_size);

} // namespace

bool dxf_write_file(const char *path, const Drawing *d, int version, char *msg, size_t msg_size)
{
    dxf_group_limits_saving(true);
    const bool ok = write_file(path, d, version, msg, msg_size);
    dxf_group_limits_saving(false);
    return ok;
}

namespace {

bool write_file(const char *path, const Drawing *d, int version, char *msg, size_t msg_size)
{
    // Past a file-size limit the write fails with EFBIG rather than the process ending.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int32_t i = 0; i < d->text_style_count; ++i)
        if (!d->text_styles[i].name[0]) {
            set_msg(msg, msg_size, "Text style name must not be empty; destination preserved.");
            return false;
        }
    for (int32_t i = 0; i < d->dim_style_count; ++i)
        if (!d->dim_styles[i].name[0]) {
            set_msg(msg, msg_size, "Dimension style name must not be empty; destination preserved.");
            return false;
        }
    if (!path || !path[0]) {
        set_msg(msg, msg_size, "Specify a DXF filename.");
        return false;
    }
    if (!drawing_check_for_dxf(d, &d->entities, 0, msg, msg_size))
        return false;
    for (uint64_t b = 0; b < d->block_count; ++b)
        if (!drawing_check_for_dxf(d, &d->blocks[b].entities, 0, msg, msg_size))
            return false;
    // Reserve the staged name.
    char staged[kDxfStagedNameSize];
    bool reserved = false;
    int err = 0;
    for (int attempt = 0; attempt < kDxfStageAttempts; ++attempt) {
        ++staged_counter;
        if (!staged_name(staged, sizeof staged, path, (unsigned long)std::time(nullptr), staged_counter)) {
            err = ENAMETOOLONG;
            break;
        }
        FILE *f = create_exclusive(staged, true);
        if (f) {
            std::fclose(f);
            reserved = true;
            break;
        }
        err = errno;
        if (err != EEXIST)
            break;
    }
    if (!reserved) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "Cannot create DXF: %s", std::strerror(err));
        return false;
    }
    bool ok = false;
    // What the version cannot hold and the save leaves out, a line each; the message on success.
    char notices[kDxfNoticeSize] = "";
    if (version != 1032)
        dxf_downgrade_notices(d, version, notices, sizeof notices);
    DxfGroupTable groups{};
    FILE *stream = dxf_capture_open(&groups);
    if (!stream) {
        set_msg(msg, msg_size, "Cannot create DXF staging stream.");
        std::remove(staged);
        return false;
    }
    uint64_t records = d->entities.count;
    for (uint64_t b = 0; b < d->block_count; ++b)
        records += d->blocks[b].entities.count;
    dxf_capture_reserve(stream, kReserveGroups + records * kReserveGroupsPerEntity,
                        kReserveBytes + records * kReserveBytesPerEntity);
    dxf_write_r12_names = version == 1009;
    write_intermediate(stream, d);
    dxf_write_r12_names = false;
    errno = 0;
    bool have_groups = dxf_capture_close(stream, msg, msg_size) && file_op_check(msg, msg_size);
    FILE *out = nullptr;
    if (have_groups) {
        out = std::fopen(staged, "wb");
        if (out)
            std::setvbuf(out, nullptr, _IOFBF, kStreamBuffer);
    }
    if (have_groups && out) {
        if (version == 1032) {
            ok = dxf_finalise_2018_groups(&groups, out, d, msg, msg_size);
        } else if (version == 1009) {
            ok = dxf_convert_version_groups(&groups, out, 1009, msg, msg_size, d->source_version, notices,
                                            sizeof notices);
        } else {
            MemoryStream second;
            if (memory_open(&second)) {
                // The finalised text: the intermediate one with handles, owners and markers added.
                memory_reserve(&second, groups.image_size + groups.image_size / 4 + kReserveBytes);
                ok = dxf_finalise_2018_groups(&groups, second.f, d, msg, msg_size);
                dxf_group_table_free(&groups);
                if (ok) {
                    ok = memory_groups(&second, &groups, msg, msg_size) &&
                         dxf_convert_version_groups(&groups, out, version, msg, msg_size, d->source_version,
                                                    notices, sizeof notices);
                } else {
                    memory_close(&second);
                    std::free(second.data);
                }
            }
        }
    }
    if (out) {
        if (std::fflush(out) != 0 || std::ferror(out))
            ok = false;
        if (ok && fsync(fileno(out)) != 0)
            ok = false;
        if (std::fclose(out) != 0)
            ok = false;
    }
    if (ok && !file_op_check(msg, msg_size))
        ok = false;
    // The staged file is read back from disk into the memory of the last table.
    if (ok)
        ok = dxf_validate_staged_into(staged, version, &groups, msg, msg_size);
    dxf_group_table_free(&groups);
    if (ok)
        keep_destination_mode(staged, path);
    if (ok && std::rename(staged, path) != 0) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "DXF save failed: %s", std::strerror(errno));
        ok = false;
    }
    if (ok) {
        if (msg && msg_size)
            str_copy_bounded(msg, msg_size, notices);
        return true;
    }
    int e = errno;
    if (file_op_message()[0])
        set_msg(msg, msg_size, file_op_message());
    else if (msg && msg_size && !msg[0])
        std::snprintf(msg, msg_size, "DXF save failed: %s", std::strerror(e ? e : EIO));
    std::remove(staged);
    return false;
}

} // namespace

bool dxf_save_file(const char *path, const Drawing *drawing, int version, char *msg, size_t msg_size)
{
    if (!path || !path[0] || !drawing || !msg || !msg_size)
        return false;
    // A link keeps being a link: its target gets the drawing.
    char destination[kFsPathSize];
    if (save_destination(path, destination, sizeof destination)) {
        path = destination;
    } else if (errno == ENXIO || errno == ELOOP) {
        if (errno == ENXIO)
            std::snprintf(msg, msg_size, "DXF save failed: %s is not a regular file (a FIFO, device or socket).", path);
        else
            std::snprintf(msg, msg_size, "DXF save failed: %s", std::strerror(errno));
        return false;
    }  // else the path as given: staging beside it says what is wrong
    if (version == 0)
        version = 1032;
    file_op_begin("Saving DXF", kDxfSaveLimitMs);
    msg[0] = 0;
    if (!file_op_check(msg, msg_size))
        return file_op_end(false, msg, msg_size);
    if (!check_dxf_downgrade(drawing, version, msg, msg_size)) {
        file_op_end(false, msg, msg_size);
        return false;
    }
    bool ok;
    if (!needs_copy(drawing)) {
        ok = dxf_write_file(path, drawing, version, msg, msg_size);
    } else {
        Drawing *copy = drawing_clone(drawing);
        if (!layout_activate(copy, 0)) {
            set_msg(msg, msg_size, "Invalid active layout.");
            ok = false;
        } else {
            layouts_write_objects(copy);
            drawing_write_image_objects(copy);
            ok = dxf_write_file(path, copy, version, msg, msg_size);
        }
        drawing_free(copy);
        std::free(copy);
    }
    return file_op_end(ok, msg, msg_size);
}

bool dxf_save_file_2018(const char *path, const Drawing *drawing, char *msg, size_t msg_size)
{
    return dxf_save_file(path, drawing, 1032, msg, msg_size);
}
