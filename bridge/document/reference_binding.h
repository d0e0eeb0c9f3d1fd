// Reference properties that point at a table entry or a named object of the owner's document:
// inside a document the document's own entry of that name, outside one the value as given.
#pragma once

#include <memory>
#include <string>

#include "document/cad_document.h"
#include "document/cad_object.h"
#include "document/table.h"

namespace ostrel::document {

// Stores value in slot, first passed through the container's UpdateReference when the owner
// is in a document and the container exists, so the slot follows renames and removals of the
// entry. A removed entry re-points the slot at the container's replacement; with
// keepOnRemove a missing replacement leaves the slot as it is.
template <class T, class C>
void BindReference(CadObject &owner, std::shared_ptr<T> &slot, std::shared_ptr<T> value,
                   C *container, bool keepOnRemove = true)
{
    if (!value || !container || !owner.Document()) {
        slot = std::move(value);
        return;
    }
    if constexpr (requires { container->UpdateReference(owner, value, slot, keepOnRemove); }) {
        container->UpdateReference(owner, std::move(value), slot, keepOnRemove);
    } else {
        std::shared_ptr<T> *target = &slot;
        container->UpdateReference(
            owner, std::move(value),
            FollowingAssign<T>(
                [target] { return *target; },
                [target](std::shared_ptr<T> v) { *target = std::move(v); },
                [target, keepOnRemove](std::shared_ptr<T> v) {
                    if (v || !keepOnRemove) *target = std::move(v);
                }));
    }
}

// On joining a document: an entry of another document is replaced by a copy, then the slot
// is bound through the container.
template <class T, class C>
void AdoptReference(CadObject &owner, CadDocument &document, std::shared_ptr<T> &slot,
                    C *container, bool keepOnRemove = true)
{
    if (!slot) return;
    if (slot->Document() && slot->Document() != &document) slot = CloneTyped(*slot);
    if (container) BindReference(owner, slot, slot, container, keepOnRemove);
}

// On leaving a document: drops the owner's registration under the entry's name.
template <class T, class C>
void ReleaseReference(const CadObject &owner, const std::shared_ptr<T> &slot, C *container)
{
    if (slot && container && !slot->Name().empty()) container->RemoveReference(slot->Name(), owner);
}

// A detached copy of the entry, or null.
template <class T> std::shared_ptr<T> CloneOrNull(const std::shared_ptr<T> &value)
{
    return value ? CloneTyped(*value) : nullptr;
}

} // namespace ostrel::document
