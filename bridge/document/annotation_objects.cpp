/*
 * Keeps two kinds of entity list: the members of a group and the sort handles that decide a
 * block's draw order. A group ties membership to reactors, so adding registers the group on the
 * entity, while removing, clearing or leaving the document takes it off again. The sort table
 * leaves its list unsorted during edits and orders it on demand. Moves and single steps change
 * sort handles, not positions, so the new order shows at the next sort.
 */
#include "document/annotation_objects.h"

#include <algorithm>
#include <limits>

#include "document/cad_document.h"
#include "io/cad_exception.h"

namespace ostrel::document {

// ---- Group ----------------------------------------------------------------------------------

std::shared_ptr<CadObject> Group::Clone() const
{
    // The copy constructor is protected, so make_shared could not call it.
    return std::shared_ptr<Group>(new Group(*this));
}

bool Group::IsUnnamed() const
{
    const std::string name = Name();
    if (name.find_first_not_of(" \t\r\n\f\v") == std::string::npos) return true;
    // The blank test comes first, so name[0] exists here. The star counts only in first place:
    // "*A1" is unnamed, " *A1" is not.
    return name[0] == '*';
}

void Group::Add(const std::shared_ptr<entities::Entity> &entity)
{
    if (!entity) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entity");
    if (entity->Document() != Document())
        throw CadException(ErrorKind::InvalidOperation,
                           "The Group and the entity must belong to the same document.");
    entities_.push_back(entity);
    // The lock gives null while no shared_ptr owns the group; the entity is then listed without a
    // reactor.
    if (auto self = weak_from_this().lock()) entity->AddReactor(self);
}

void Group::AddRange(const std::vector<std::shared_ptr<entities::Entity>> &entities)
{
    // An exception ends the loop, and the entities added before it stay in the group.
    for (const auto &e : entities) Add(e);
}

bool Group::Remove(const std::shared_ptr<entities::Entity> &entity)
{
    if (!entity) return false;
    if (auto self = weak_from_this().lock()) entity->RemoveReactor(self);
    auto it = std::find(entities_.begin(), entities_.end(), entity);
    if (it == entities_.end()) return false;
    entities_.erase(it);
    return true;
}

void Group::Clear()
{
    std::shared_ptr<CadObject> self = weak_from_this().lock();
    for (const auto &e : entities_)
        if (self) e->RemoveReactor(self);
    entities_.clear();
}

void Group::AssignDocument(CadDocument &document) { CadObject::AssignDocument(document); }

void Group::UnassignDocument()
{
    CadObject::UnassignDocument();
    Clear();
}

// ---- SortEntitiesTable ----------------------------------------------------------------------

std::string SortEntitiesTable::Sorter::ToString() const
{
    return std::to_string(SortHandle) + " | " + (Entity ? Entity->ToString() : std::string());
}

std::shared_ptr<CadObject> SortEntitiesTable::Clone() const
{
    return std::shared_ptr<SortEntitiesTable>(new SortEntitiesTable(*this));
}

void SortEntitiesTable::Add(const std::shared_ptr<entities::Entity> &entity, uint64_t sortHandle)
{
    if (!entity) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entity");
    sorters_.push_back({entity, sortHandle});
}

bool SortEntitiesTable::Remove(const std::shared_ptr<entities::Entity> &entity)
{
    auto it = std::find_if(sorters_.begin(), sorters_.end(),
                           [&](const Sorter &s) { return s.Entity == entity; });
    if (it == sorters_.end()) return false;
    sorters_.erase(it);
    return true;
}

void SortEntitiesTable::sort()
{
    // The sort is stable, so sorters with equal handles keep their relative order.
    std::stable_sort(sorters_.begin(), sorters_.end(),
                     [](const Sorter &a, const Sorter &b) { return a.SortHandle < b.SortHandle; });
}

// Returns the live list, so a later change to the table shows through the reference and can
// invalidate its iterators.
const std::vector<SortEntitiesTable::Sorter> &SortEntitiesTable::Sorters()
{
    sort();
    return sorters_;
}

SortEntitiesTable::Sorter *SortEntitiesTable::find(const entities::Entity &entity)
{
    for (Sorter &s : sorters_)
        if (s.Entity.get() == &entity) return &s;
    return nullptr;
}

uint64_t SortEntitiesTable::GetSorterHandle(const entities::Entity &entity) const
{
    for (const Sorter &s : sorters_)
        if (s.Entity.get() == &entity) return s.SortHandle;
    return entity.Handle();
}

// Updates the entity's sorter if there is one, so a move does not add a second. The entity is
// dereferenced, so callers must rule out null first.
void SortEntitiesTable::setHandle(const std::shared_ptr<entities::Entity> &entity,
                                  uint64_t handle)
{
    if (Sorter *s = find(*entity)) s->SortHandle = handle;
    else sorters_.push_back({entity, handle});
}

// Entities are drawn in ascending sort handle, so the top is past the largest one and the
// bottom before the smallest one.
void SortEntitiesTable::MoveToTop(const std::shared_ptr<entities::Entity> &entity)
{
    if (!entity) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entity");
    // The entity's own handle is the start only for an empty table: handle 40 gives 41, while
    // sorters at 5 and 9 give 10.
    uint64_t h = entity->Handle();
    if (!sorters_.empty()) {
        h = 0;
        for (const Sorter &s : sorters_) h = std::max(h, s.SortHandle);
    }
    // The largest value is kept as it is, since adding one would wrap to 0 and draw the entity
    // first.
    setHandle(entity, h == std::numeric_limits<uint64_t>::max() ? h : h + 1);
}

void SortEntitiesTable::MoveToBottom(const std::shared_ptr<entities::Entity> &entity)
{
    if (!entity) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "entity");
    uint64_t h = entity->Handle();
    if (!sorters_.empty()) {
        h = std::numeric_limits<uint64_t>::max();
        for (const Sorter &s : sorters_) h = std::min(h, s.SortHandle);
    }
    // Sorters at 5 and 9 give 4. Zero is kept, since subtracting one would wrap to the largest
    // handle.
    setHandle(entity, h == 0 ? 0 : h - 1);
}

void SortEntitiesTable::OneStepUp(const std::shared_ptr<entities::Entity> &entity)
{
    if (!entity || !find(*entity)) return;
    // Neighbours in the list are neighbours in drawing order only after this sort.
    sort();
    for (size_t i = 0; i + 1 < sorters_.size(); ++i)
        if (sorters_[i].Entity == entity) {
            // Only the handles are exchanged: A at 5 and B at 9 become A at 9 and B at 5, and the
            // list itself is reordered by the next sort.
            std::swap(sorters_[i].SortHandle, sorters_[i + 1].SortHandle);
            return;
        }
}

void SortEntitiesTable::OneStepDown(const std::shared_ptr<entities::Entity> &entity)
{
    if (!entity || !find(*entity)) return;
    sort();
    // Starting at 1 leaves the first entity where it is, as nothing is drawn before it.
    for (size_t i = 1; i < sorters_.size(); ++i)
        if (sorters_[i].Entity == entity) {
            std::swap(sorters_[i].SortHandle, sorters_[i - 1].SortHandle);
            return;
        }
}

} // namespace ostrel::document
