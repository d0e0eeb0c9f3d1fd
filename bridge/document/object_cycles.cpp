/*
 * Finds unregistered objects that keep only each other alive and makes them let go. ReleaseCycles
 * gathers the watched objects and the unregistered ones they reach, takes the links among them off
 * their reference counts, marks what is still held from outside with everything below it, and has
 * the rest release their links. ForEachHeld and ReleaseHeld have to cover the same links, or the
 * counts no longer match what gets released. CycleWatch runs this when its scope ends.
 */
#include "document/object_cycles.h"

#include <unordered_map>

#include "document/cad_dictionary.h"
#include "document/record_links.h"

namespace ostrel::document {

namespace {

// Calls held(object) for every object the object holds through a link ReleaseHeld lets go of,
// once per link.
template <class Held>
void ForEachHeld(CadObject &object, Held &&held)
{
    if (CadObject *xdictionary = object.XDictionary().get()) held(xdictionary);
    if (auto *dictionary = dynamic_cast<CadDictionary *>(&object)) {
        for (const auto &entry : dictionary->Entries()) held(entry.get());
        if (auto *withDefault = dynamic_cast<CadDictionaryWithDefault *>(dictionary))
            if (CadObject *fallback = withDefault->DefaultEntry().get()) held(fallback);
    } else if (auto *record = dynamic_cast<XRecord *>(&object)) {
        for (const auto &entry : record->Entries())
            if (const DxfObject *linked = entry->Value().TryGet<DxfObject>(); linked && *linked)
                if (auto *target = dynamic_cast<CadObject *>(linked->get())) held(target);
    }
}

void ReleaseHeld(CadObject &object, std::vector<std::shared_ptr<CadObject>> &out, std::vector<DxfObject> &linked)
{
    if (auto xdictionary = object.ReleaseXDictionary()) out.push_back(std::move(xdictionary));
    if (auto *dictionary = dynamic_cast<CadDictionary *>(&object)) {
        dictionary->ReleaseEntries(out);
        if (auto *withDefault = dynamic_cast<CadDictionaryWithDefault *>(dictionary))
            if (auto fallback = withDefault->ReleaseDefaultEntry()) out.push_back(std::move(fallback));
    } else if (auto *record = dynamic_cast<XRecord *>(&object)) {
        ReleaseLinks(*record, linked);
    }
}

} // namespace

void ReleaseCycles(const std::vector<std::weak_ptr<CadObject>> &watched)
{
    struct Node {
        std::shared_ptr<CadObject> object;
        long held = 0;
        bool reached = false;
    };
    std::vector<Node> nodes;
    std::unordered_map<const CadObject *, size_t> index;
    const auto add = [&](std::shared_ptr<CadObject> object) {
        // An object in a document never becomes a node, so its links are not subtracted and count
        // as outside holds on whatever it points to.
        if (!object || object->Document()) return;
        if (index.emplace(object.get(), nodes.size()).second) nodes.push_back({std::move(object)});
    };
    for (const auto &weak : watched) add(weak.lock());
    if (nodes.empty()) return;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // nodes grows during this loop, hence the index and the copied pointer. The copy is gone
        // before the counts are read, where it would look like an outside hold.
        const std::shared_ptr<CadObject> object = nodes[i].object;
        ForEachHeld(*object, [&](CadObject *held) { add(held->weak_from_this().lock()); });
    }
    // Each node is held once here; what stays after the links among them is held from outside.
    for (Node &node : nodes) node.held = node.object.use_count() - 1;
    // Two objects holding just each other have a use count of 2 each: 1 without the node's own
    // hold, 0 after this loop.
    for (Node &node : nodes)
        ForEachHeld(*node.object, [&](CadObject *held) {
            if (auto it = index.find(held); it != index.end()) --nodes[it->second].held;
        });
    std::vector<size_t> stack;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].held > 0) {
            nodes[i].reached = true;
            stack.push_back(i);
        }
    while (!stack.empty()) {
        CadObject &object = *nodes[stack.back()].object;
        stack.pop_back();
        ForEachHeld(object, [&](CadObject *held) {
            if (auto it = index.find(held); it != index.end() && !nodes[it->second].reached) {
                nodes[it->second].reached = true;
                stack.push_back(it->second);
            }
        });
    }
    std::vector<std::shared_ptr<CadObject>> released;
    std::vector<DxfObject> linked;
    for (Node &node : nodes)
        if (!node.reached) ReleaseHeld(*node.object, released, linked);
    nodes.clear();
    released.clear();
    linked.clear();
}

// Locals declared after the watch are already gone here; a pointer still alive in an earlier one
// counts as an outside hold and keeps its objects.
CycleWatch::~CycleWatch()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        ReleaseCycles(watched_);
    } catch (...) {
        // Out of memory for the check: the objects stay as they were.
    }
}

} // namespace ostrel::document
