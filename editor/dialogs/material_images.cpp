// Picture cache for textures and IMAGE entities.
#include "dialogs/material_images.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "model/memory.h"

namespace {

// One cached file. A slot goes from empty to used when material_image_get loads a path, and back
// through slot_empty when the file changed, its turn comes round or the budget is exceeded. A used
// slot with null pixels remembers a failed load, so a bad file is not decoded again until its time
// or size changes.
struct ImageSlot {
    ImageBuffer image;  // pixels null when the load failed
    char path[kImagePathSize];
    int64_t mtime_sec, mtime_nsec, size;
    uint8_t used;
};

ImageSlot slots[kMaterialImageSlots];
uint32_t next_slot;

void slot_empty(ImageSlot *s)
{
    image_free(&s->image);
    std::memset(s, 0, sizeof *s);
}

bool regular_file(const char *path, struct stat *st)
{
    return stat(path, st) == 0 && S_ISREG(st->st_mode);
}

// snprintf returns the length the whole path needs, so a result of kImagePathSize or more means it
// was cut short and is refused. An empty folder is skipped.
bool candidate(char *out, const char *folder, const char *middle, const char *name, struct stat *st)
{
    if (!folder || !folder[0]) return false;
    int n = std::snprintf(out, kImagePathSize, "%s%s%s", folder, middle, name);
    if (n < 0 || (size_t)n >= kImagePathSize) return false;
    return regular_file(out, st);
}

bool resolve(const Application *app, const char *name, char *out, struct stat *st)
{
    if (name[0] == '/' || (name[0] && name[1] == ':')) {
        if (std::strlen(name) >= kImagePathSize) return false;
        std::strcpy(out, name);
        return regular_file(out, st);
    }
    const Document *doc = &app->active_document;
    // A document path without a slash has no folder to search. For "/plan.dxf" the length is 0, so
    // "/" with no middle gives "/oak.png" rather than "//oak.png".
    const char *slash = std::strrchr(doc->file_path, '/');
    if (slash) {
        char folder[kPathSize];
        size_t len = (size_t)(slash - doc->file_path);
        if (len < sizeof folder) {
            std::memcpy(folder, doc->file_path, len);
            folder[len] = 0;
            if (candidate(out, len ? folder : "/", len ? "/" : "", name, st)) return true;
        }
    }
    if (candidate(out, doc->textures_folder, "/", name, st)) return true;
    if (candidate(out, app->base_folder, "/materials/", name, st)) return true;
    return candidate(out, "materials", "/", name, st);
}

// The cast widens the product before it can overflow: 4096 x 4096 pixels count 67,108,864 bytes,
// and four such pictures just meet the budget.
int64_t decoded_total()
{
    int64_t total = 0;
    for (const ImageSlot &s : slots)
        if (s.image.pixels) total += (int64_t)s.image.width * s.image.height * 4;
    return total;
}

}  // namespace

// The result points into a slot, so a later call may empty it: use or copy the pixels before
// asking for another picture.
const ImageBuffer *material_image_get(Application *app, const char *name)
{
    if (!name || !name[0]) return nullptr;
    char path[kImagePathSize];
    struct stat st;
    if (!resolve(app, name, path, &st)) return nullptr;
    for (ImageSlot &s : slots) {
        if (!s.used || std::strcmp(s.path, path) != 0) continue;
        if (s.mtime_sec == (int64_t)st.st_mtim.tv_sec && s.mtime_nsec == (int64_t)st.st_mtim.tv_nsec &&
            s.size == (int64_t)st.st_size)
            return s.image.pixels ? &s.image : nullptr;
        slot_empty(&s);
    }
    ImageSlot *slot = &slots[next_slot++ % kMaterialImageSlots];
    slot_empty(slot);
    slot->used = 1;
    std::strcpy(slot->path, path);
    slot->mtime_sec = (int64_t)st.st_mtim.tv_sec;
    slot->mtime_nsec = (int64_t)st.st_mtim.tv_nsec;
    slot->size = (int64_t)st.st_size;
    if (!load_image(&slot->image, path)) std::memset(&slot->image, 0, sizeof slot->image);
    // Empties the other slots in array order until the total fits; the new picture stays even if
    // it alone exceeds the budget.
    for (ImageSlot &s : slots) {
        if (decoded_total() <= kMaterialImageBudget) break;
        if (&s != slot) slot_empty(&s);
    }
    return slot->image.pixels ? &slot->image : nullptr;
}

void material_image_cache_free()
{
    for (ImageSlot &s : slots) slot_empty(&s);
    next_slot = 0;
}
