// Records which objects point at a named entry, so each reference can be re-pointed when the
// entry is renamed or goes away.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "document/cad_object.h"

namespace ostrel::document {

template <class TKey, class TValue>
class CadObjectReferenceHandler {
public:
    // One referencing object and how to store a new entry into it.
    struct ReferenceHolder {
        std::weak_ptr<CadObject> Owner;
        std::function<void(TValue)> AssignTo;
    };

    // Records that owner refers to the entry of key.
    void AddReference(const TKey &key, const std::shared_ptr<CadObject> &owner,
                      std::function<void(TValue)> assign)
    {
        auto holder = std::make_shared<ReferenceHolder>(ReferenceHolder{owner, std::move(assign)});
        references_[key].push_back(holder);
        byOwner_[owner.get()] = holder;
    }

    // Re-registers owner's reference under key (an empty key is not tracked), so it follows
    // renames and removals, then stores entry into owner through assign.
    void Bind(const TKey &key, CadObject &owner, TValue entry, const std::function<void(TValue)> &assign)
    {
        if (key != TKey{}) {
            RemoveReference(key, owner);
            if (auto self = owner.weak_from_this().lock()) AddReference(key, self, assign);
        }
        assign(std::move(entry));
    }

    // Forgets the owner's latest reference to key.
    void RemoveReference(const TKey &key, const CadObject &owner)
    {
        auto set = references_.find(key);
        auto latest = byOwner_.find(&owner);
        if (set == references_.end() || latest == byOwner_.end()) return;
        std::erase(set->second, latest->second);
        if (set->second.empty()) references_.erase(set);
    }

    // Forgets key and re-points every object that referred to it at the replacement.
    void RemoveReference(const TKey &key, TValue replacement)
    {
        auto set = references_.find(key);
        if (set == references_.end()) return;
        std::vector<std::shared_ptr<ReferenceHolder>> holders = std::move(set->second);
        references_.erase(set);
        for (const auto &h : holders)
            if (!h->Owner.expired() && h->AssignTo) h->AssignTo(replacement);
    }

    // Moves the references of the old key to the new key.
    void ChangeKey(const TKey &oldKey, const TKey &newKey)
    {
        auto set = references_.find(oldKey);
        if (set == references_.end()) return;
        std::vector<std::shared_ptr<ReferenceHolder>> holders = std::move(set->second);
        references_.erase(set);
        references_[newKey] = std::move(holders);
    }

    // The objects that refer to key.
    std::vector<std::shared_ptr<CadObject>> GetReferences(const TKey &key) const
    {
        std::vector<std::shared_ptr<CadObject>> out;
        auto set = references_.find(key);
        if (set == references_.end()) return out;
        for (const auto &h : set->second)
            if (auto o = h->Owner.lock()) out.push_back(o);
        return out;
    }

private:
    std::map<TKey, std::vector<std::shared_ptr<ReferenceHolder>>> references_;
    std::unordered_map<const CadObject *, std::shared_ptr<ReferenceHolder>> byOwner_;
};

} // namespace ostrel::document
