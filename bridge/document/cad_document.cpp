#include "document/cad_document.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/dxf_class.h"
#include "document/object_cycles.h"
#include "document/record_links.h"
#include "document/release_in_parts.h"
#include "document/tables.h"
#include "document/type_test.h"
#include "entities/dimension.h"
#include "entities/insert.h"
#include "entities/unknown_entity.h"
#include "io/cached_cast.h"
#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

bool IsSpace(const BlockRecord &record)
{
    const std::string &name = record.Name();
    return name.rfind(BlockRecord::ModelSpaceName, 0) == 0 || name.rfind(BlockRecord::PaperSpaceName, 0) == 0;
}

// The block records other than the spaces, each before the blocks its inserts and dimensions
// name: let go of in this order, a block is never freed inside the freeing of another, so
// blocks nested to any depth are freed without a stack as deep.
std::vector<std::shared_ptr<BlockRecord>> BlocksInsertersFirst(const BlockRecordsTable *table)
{
    std::vector<std::shared_ptr<BlockRecord>> order;
    if (!table) return order;
    const auto blockOf = [](const entities::Entity *entity) -> std::shared_ptr<BlockRecord> {
        if (const auto *insert = io::CachedCast<entities::Insert>(entity)) return insert->GetBlock();
        if (const auto *dimension = io::CachedCast<entities::Dimension>(entity)) return dimension->GetBlock();
        return nullptr;
    };
    // Depth first with its own stack; a block is listed when all it names are (post-order),
    // and the list is then turned round.
    std::unordered_map<const BlockRecord *, bool> seen;
    struct Frame {
        std::shared_ptr<BlockRecord> record;
        size_t next;
    };
    std::vector<Frame> stack;
    for (const auto &root : table->Entries()) {
        if (!root || IsSpace(*root) || seen[root.get()]) continue;
        seen[root.get()] = true;
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame &top = stack.back();
            const auto slots = top.record->Entities().Slots();
            std::shared_ptr<BlockRecord> child;
            while (!child && top.next < slots.size()) {
                const auto &entity = slots[top.next++];
                if (auto block = entity ? blockOf(entity.get()) : nullptr; block && !IsSpace(*block) && !seen[block.get()])
                    child = std::move(block);
            }
            if (child) {
                seen[child.get()] = true;
                stack.push_back({std::move(child), 0});
            } else {
                order.push_back(std::move(top.record));
                stack.pop_back();
            }
        }
    }
    return std::vector<std::shared_ptr<BlockRecord>>(order.rbegin(), order.rend());
}

} // namespace

CadDocument::CadDocument(bool createDefaults)
    : classes_(std::make_unique<DxfClassCollection>(*this)),
      self_(std::make_shared<CadDocument *>(this))
{
    registry_.Insert(0, nullptr);
    if (createDefaults) CreateDefaults();
}

CadDocument::CadDocument() : CadDocument(ACadVersion::AC1032) {}

CadDocument::CadDocument(ACadVersion version) : CadDocument(true)
{
    requireHeader().SetVersion(version);
}

CadDocument::~CadDocument()
{
    *self_ = nullptr;
    // Held to the end and let go of in order; a failure to list them leaves the plain teardown.
    std::vector<std::shared_ptr<BlockRecord>> blocks;
    try {
        blocks = BlocksInsertersFirst(BlockRecords().get());
    } catch (...) {
    }
    // Objects that outlive the document must not point back at it. The registry's reference
    // is dropped in the same pass where another one remains, so no object is destroyed before
    // all have forgotten the document. The pass touches each object alone, so a large registry
    // is passed in parts on several threads.
    const size_t count = registry_.Size();
    const size_t partSize = ReleasePartSize(count);
    std::vector<decltype(registry_.begin())> starts{registry_.begin()};
    if (partSize < count) {
        size_t position = 0;
        for (auto it = registry_.begin(); it != registry_.end(); ++it, ++position)
            if (position != 0 && position % partSize == 0) starts.push_back(it);
    }
    // The objects records link to are let go of after the pass: a record linked to itself or
    // to one of its owners would otherwise keep them all alive.
    std::vector<std::vector<DxfObject>> linked(starts.size());
    // Dictionaries and holders of extension dictionaries are looked at again once all else
    // has gone: those that only hold each other are freed then.
    std::vector<std::vector<std::weak_ptr<CadObject>>> watched(starts.size());
    if (count) ReleaseInParts(count, [&](size_t begin, size_t end) {
        constexpr size_t kAhead = 8;
        TypeTest<XRecord> isRecord;
        std::vector<DxfObject> &released = linked[begin / partSize];
        std::vector<std::weak_ptr<CadObject>> &watch = watched[begin / partSize];
        auto it = starts[begin / partSize];
        auto ahead = it;
        for (size_t i = begin; i < end && i < begin + kAhead; ++i) ++ahead;
        for (size_t i = begin; i < end; ++i, ++it) {
            if (i + kAhead < end) {
                __builtin_prefetch(ahead->second.get());
                ++ahead;
            }
            std::shared_ptr<CadObject> &object = it->second;
            if (!object) continue;
            object->ForgetDocument();
            if (object->Owner() == this) object->SetOwner(nullptr);
            if (isRecord(*object)) ReleaseLinks(static_cast<XRecord &>(*object), released);
            else if (object->HasXDictionary() || object->AsDictionary()) watch.push_back(object);
            if (object.use_count() > 1) object.reset();
        }
    });
    linked.clear();
    // The holders of entities go before the other tables: an entity destroyed while its layer
    // and line-type tables live leaves their lists in one step, where a table destroyed first
    // would walk every entity to release it.
    tables_[static_cast<size_t>(DocumentTable::BlockRecords)].reset();
    rootDictionary_.reset();
    layouts_.reset();
    groups_.reset();
    scales_.reset();
    mlineStyles_.reset();
    mleaderStyles_.reset();
    tableStyles_.reset();
    imageDefinitions_.reset();
    pdfDefinitions_.reset();
    colors_.reset();
    dictionaryVariables_.reset();
    materials_.reset();
    vEntityControl_.reset();
    for (auto &t : tables_) t.reset();
    registry_.Clear();
    for (auto &block : blocks) block.reset();
    std::vector<std::weak_ptr<CadObject>> survivors;
    for (auto &part : watched)
        for (auto &weak : part)
            if (!weak.expired()) survivors.push_back(std::move(weak));
    watched.clear();
    try {
        ReleaseCycles(survivors);
    } catch (...) {
        // Out of memory for the check: what only held each other stays.
    }
}

CadHeader &CadDocument::requireHeader()
{
    if (!header_)
        throw CadException(ErrorKind::InvalidOperation, "The document has no header.");
    return *header_;
}

void CadDocument::SetRootDictionary(std::shared_ptr<CadObject> dictionary)
{
    if (!dictionary)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    IObservableCadCollection *view = dictionary->AsDictionary();
    if (!view)
        throw CadException(ErrorKind::InvalidArgument, "The root dictionary must be a dictionary.",
                           "value");
    rootDictionary_ = std::move(dictionary);
    rootDictionary_->SetOwner(this);
    RegisterCollection(*view);
}

std::shared_ptr<CadObject> CadDocument::GetTable(DocumentTable kind) const
{
    if (kind == DocumentTable::None) return nullptr;
    return tables_[static_cast<size_t>(kind)];
}

void CadDocument::AddCadObject(const std::shared_ptr<CadObject> &object)
{
    if (!object) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "cadObject");
    if (object->Document())
        throw CadException(ErrorKind::InvalidArgument,
                           "The item with handle " + std::to_string(object->Handle()) +
                               " is already assigned to a document");
    CadHeader &header = requireHeader();

    const uint64_t givenHandle = object->Handle();
    uint64_t handle = givenHandle;
    // A free handle of its own is kept (one probe of the registry); a taken one or none gets
    // the seed.
    if (handle != 0 && registry_.Insert(handle, object)) {
        if (handle >= header.HandleSeed()) header.SetHandleSeed(handle + 1);
    } else {
        uint64_t seed = header.HandleSeed();
        // A seed below a registered handle: refuse before anything changes, so the object
        // keeps its handle and the seed stays where it was.
        if (registry_.Contains(seed))
            throw CadException(ErrorKind::DuplicateKey,
                               "An item with the same key has already been added. Key: " +
                                   std::to_string(seed));
        handle = seed;
        object->SetHandle(handle);
        header.SetHandleSeed(seed + 1);
        registry_.Insert(handle, object);
    }

    std::vector<std::shared_ptr<CadObject>> companions;
    try {
        for (const auto &companion : object->CompanionObjects()) {
            if (!companion) continue;
            AddCadObject(companion);
            companions.push_back(companion);
        }
        object->AssignDocument(*this);
    } catch (...) {
        // An object that refuses to join (its record's name is taken) leaves no trace.
        for (const auto &companion : companions) RemoveCadObject(*companion);
        registry_.Erase(handle);
        object->ForgetDocument();
        object->SetHandle(givenHandle);
        throw;
    }
}

void CadDocument::RemoveCadObject(CadObject &object)
{
    uint64_t handle = object.Handle();
    if (handle == 0) return;
    const auto *held = registry_.Find(handle);
    // Only the object itself leaves, never another one that carries the same number.
    if (!held || held->get() != &object) return;
    std::shared_ptr<CadObject> keep = *held;
    if (registry_.Erase(handle)) object.UnassignDocument();
}

std::shared_ptr<CadObject> CadDocument::GetCadObject(uint64_t handle) const
{
    const auto *held = registry_.Find(handle);
    return held ? *held : nullptr;
}

int CadDocument::GetInstanceCount(const std::string &objectName) const
{
    int count = 0;
    for (const auto &[handle, object] : registry_)
        if (object && object->ObjectName() == objectName) ++count;
    return count;
}

std::vector<std::shared_ptr<CadObject>> CadDocument::Objects() const
{
    std::vector<std::shared_ptr<CadObject>> out;
    out.reserve(registry_.Size());
    for (const auto &[handle, object] : registry_)
        if (object) out.push_back(object);
    return out;
}

namespace {

// The record of an unknown object or entity as a DWG file held it, or null.
DwgRawRecord *RawRecordOf(CadObject &object)
{
    const std::type_info &type = typeid(object);
    if (type == typeid(UnknownNonGraphicalObject)) return static_cast<UnknownNonGraphicalObject &>(object).RawRecord.get();
    if (type == typeid(entities::UnknownEntity)) return static_cast<entities::UnknownEntity &>(object).RawRecord.get();
    return nullptr;
}

// RawRecordOf for walks over many objects: whether a class is one of the two unknown ones is
// kept for the last few classes, so the type names are compared once per class.
class RawRecords {
public:
    DwgRawRecord *operator()(CadObject &object)
    {
        const std::type_info *type = &typeid(object);
        Slot &slot = slots_[(reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1)];
        if (slot.type != type) {
            slot.type = type;
            slot.unknown = *type == typeid(UnknownNonGraphicalObject) || *type == typeid(entities::UnknownEntity);
        }
        return slot.unknown ? RawRecordOf(object) : nullptr;
    }

private:
    struct Slot {
        const std::type_info *type = nullptr;
        bool unknown = false;
    };
    static constexpr size_t kSlots = 8;
    Slot slots_[kSlots];
};

// Registries of this many objects are renumbered in parts on several threads.
constexpr size_t kRenumberThreads = 8;

} // namespace

std::vector<std::string> CadDocument::RestoreHandles()
{
    CadHeader &header = requireHeader();
    header.SetHandleSeed(0);
    // The old handle of each new position, and the unknown records whose references follow.
    std::vector<uint64_t> olds;
    olds.reserve(registry_.Size());
    std::vector<CadObject *> unknown;
    RawRecords rawRecords;
    const auto *first = registry_.At(0);
    const bool startsEmpty = first && first->first == 0 && !first->second;
    // A large registry without holes or empty entries past the first keeps every object where
    // it lies: the objects take their positions as handles on several threads, each part
    // listing its unknown records, and the lists join in order.
    bool renumbered = false;
    if (startsEmpty && registry_.Contiguous() && registry_.Size() >= kReleaseInPartsMinimum) {
        const size_t count = registry_.Size();
        olds.resize(count);
        struct Part {
            std::vector<CadObject *> unknown;
            bool gap = false;
        };
        const auto parts = InPartsWithStates<Part>(count, kRenumberThreads, [&](Part &part, size_t begin, size_t end) {
            RawRecords raw;
            for (size_t position = begin; position < end; ++position) {
                if (position + 8 < end) __builtin_prefetch(registry_.At(position + 8)->second.get(), 1);
                const auto &entry = *registry_.At(position);
                olds[position] = entry.first;
                if (position == 0) continue;
                if (!entry.second) {
                    part.gap = true;
                    return;
                }
                entry.second->SetHandle(position);
                if (raw(*entry.second)) part.unknown.push_back(entry.second.get());
            }
        });
        if (std::none_of(parts.begin(), parts.end(), [](const Part &part) { return part.gap; })) {
            for (const auto &part : parts) unknown.insert(unknown.end(), part.unknown.begin(), part.unknown.end());
            registry_.KeyByPosition([](size_t n, const auto &part) { InParts(n, kRenumberThreads, part); });
            renumbered = true;
        } else {
            // The walk below gives every object its handle again.
            olds.clear();
        }
    }
    // The registry starts with the empty entry of handle 0: the objects are renumbered where
    // they lie, in their order, and the empty entries after the first are dropped.
    if (renumbered) {
        // Done above.
    } else if (startsEmpty) {
        registry_.Renumber(
            8, [](const auto &ahead) { __builtin_prefetch(ahead.second.get(), 1); },
            [](const auto &entry) { return entry.first == 0 || entry.second != nullptr; },
            [&](size_t position, const auto &entry) {
                olds.push_back(entry.first);
                if (position != 0) {
                    entry.second->SetHandle(position);
                    if (rawRecords(*entry.second)) unknown.push_back(entry.second.get());
                }
                return uint64_t(position);
            });
    } else {
        // The registry's references move out and back without touching their counts.
        std::vector<std::shared_ptr<CadObject>> objects;
        objects.reserve(registry_.Size());
        for (auto &[handle, object] : registry_)
            if (object) {
                olds.push_back(handle);
                objects.push_back(std::move(object));
            }
        registry_.Clear();
        registry_.Reserve(objects.size() + 1);
        registry_.Insert(0, nullptr);
        olds.insert(olds.begin(), 0);
        uint64_t next = 1;
        for (auto &object : objects) {
            object->SetHandle(next);
            if (rawRecords(*object)) unknown.push_back(object.get());
            registry_.Insert(next, std::move(object));
            ++next;
        }
    }
    header.SetHandleSeed(registry_.Size());
    if (unknown.empty()) return {};
    return renumberRawReferences(unknown, olds);
}

std::vector<std::string> CadDocument::renumberRawReferences(const std::vector<CadObject *> &unknown,
                                                            const std::vector<uint64_t> &olds)
{
    // The unknown records that only other unknown records hold keep the handles they were read
    // with; they are found first, so a reference names them before a registered object that
    // took the same number.
    struct Held {
        CadObject *Object;
        uint64_t Old;
        DwgRawRecord *Raw;
    };
    std::vector<Held> records;
    std::unordered_map<uint64_t, CadObject *> owned;
    std::unordered_set<const DwgRawRecord *> seen;
    for (CadObject *object : unknown) {
        DwgRawRecord *raw = RawRecordOf(*object);
        if (!seen.insert(raw).second) continue;
        const size_t from = records.size();
        records.push_back({object, olds[object->Handle()], raw});
        for (size_t i = from; i < records.size(); ++i)
            for (const auto &child : records[i].Raw->Owned) {
                DwgRawRecord *inner = child ? RawRecordOf(*child) : nullptr;
                if (!inner || child->Document() || !seen.insert(inner).second) continue;
                owned.emplace(child->Handle(), child.get());
                records.push_back({child.get(), child->Handle(), inner});
            }
    }
    // The new handles of the registered objects they name.
    std::unordered_map<uint64_t, uint64_t> renumbered;
    for (const Held &held : records) {
        for (const auto &reference : held.Raw->References)
            if (reference.Handle != 0 && !owned.count(reference.Handle)) renumbered.emplace(reference.Handle, 0);
        if (held.Raw->OwnerHandle != 0 && !owned.count(held.Raw->OwnerHandle))
            renumbered.emplace(held.Raw->OwnerHandle, 0);
    }
    for (size_t position = 1; position < olds.size(); ++position)
        if (auto found = renumbered.find(olds[position]); found != renumbered.end()) found->second = position;
    // The held records follow the registered ones.
    uint64_t next = registry_.Size();
    for (const Held &held : records)
        if (!held.Object->Document()) held.Object->SetHandle(next++);
    requireHeader().SetHandleSeed(next);

    std::vector<std::string> notices;
    const auto follow = [&](const Held &held, uint64_t old, const char *what) -> uint64_t {
        if (old == 0) return 0;
        if (auto found = owned.find(old); found != owned.end()) return found->second->Handle();
        if (auto found = renumbered.find(old); found != renumbered.end() && found->second != 0) return found->second;
        notices.push_back(held.Object->ObjectName() + " with handle " + std::to_string(held.Old) + " names " + what +
                          " " + std::to_string(old) + ", which is not in the document: the reference is made null.");
        return 0;
    };
    for (const Held &held : records) {
        for (auto &reference : held.Raw->References) reference.Handle = follow(held, reference.Handle, "the object");
        held.Raw->OwnerHandle = follow(held, held.Raw->OwnerHandle, "the owner");
    }
    return notices;
}

void CadDocument::RegisterCollection(IObservableCadCollection &collection)
{
    auto *asObject = dynamic_cast<CadObject *>(&collection);
    // Refuse a collection of another document before anything is stored or subscribed.
    if (asObject && asObject->Document())
        throw CadException(ErrorKind::InvalidArgument,
                           "The item with handle " + std::to_string(asObject->Handle()) +
                               " is already assigned to a document");
    DocumentTable kind = collection.TableKind();
    if (kind != DocumentTable::None && asObject) {
        tables_[static_cast<size_t>(kind)] = asObject->shared_from_this();
        asObject->SetOwner(this);
    }

    std::weak_ptr<CadDocument *> self = self_;
    auto addHandler = [self](CollectionChangedEventArgs &e) {
        if (auto p = self.lock(); p && *p) (*p)->onAdd(e);
    };
    auto removeHandler = [self](CollectionChangedEventArgs &e) {
        if (auto p = self.lock(); p && *p) (*p)->onRemove(e);
    };

    Subscription sub;
    if (auto old = subscriptions_.find(&collection); old != subscriptions_.end()) {
        collection.OnAdd.Unsubscribe(old->second.add);
        collection.OnRemove.Unsubscribe(old->second.remove);
    }
    sub.add = collection.OnAdd.Subscribe(addHandler);
    sub.remove = collection.OnRemove.Subscribe(removeHandler);

    if (asObject) AddCadObject(asObject->shared_from_this());

    if (auto *seqend = dynamic_cast<ISeqendCollection *>(&collection)) {
        if (auto old = subscriptions_.find(&collection); old != subscriptions_.end()) {
            seqend->OnSeqendAdded.Unsubscribe(old->second.seqendAdd);
            seqend->OnSeqendRemoved.Unsubscribe(old->second.seqendRemove);
        }
        sub.seqendAdd = seqend->OnSeqendAdded.Subscribe(addHandler);
        sub.seqendRemove = seqend->OnSeqendRemoved.Subscribe(removeHandler);
        if (auto s = seqend->Seqend()) AddCadObject(s);
    }
    subscriptions_[&collection] = sub;

    for (const auto &item : collection.Items()) {
        if (!item) continue;
        if (auto *dict = item->AsDictionary())
            RegisterCollection(*dict);
        else
            AddCadObject(item);
    }
}

void CadDocument::UnregisterCollection(IObservableCadCollection &collection)
{
    auto *asObject = dynamic_cast<CadObject *>(&collection);
    if (collection.TableKind() != DocumentTable::None)
        throw CadException(ErrorKind::InvalidOperation,
                           "The collection " + (asObject ? asObject->QualifiedName() : std::string()) +
                               " cannot be removed from a document.");

    // The collections the outermost call has reached: dictionaries that hold each other (a
    // damaged file) end the walk.
    thread_local std::unordered_set<const IObservableCadCollection *> *reached = nullptr;
    std::unordered_set<const IObservableCadCollection *> own;
    struct Walk {
        std::unordered_set<const IObservableCadCollection *> *&at;
        bool outermost;
        ~Walk()
        {
            if (outermost) at = nullptr;
        }
    } walk{reached, reached == nullptr};
    if (walk.outermost) reached = &own;
    if (!reached->insert(&collection).second) return;

    Subscription sub;
    if (auto it = subscriptions_.find(&collection); it != subscriptions_.end()) {
        sub = it->second;
        subscriptions_.erase(it);
    }
    collection.OnAdd.Unsubscribe(sub.add);
    collection.OnRemove.Unsubscribe(sub.remove);

    if (asObject) RemoveCadObject(*asObject);

    if (auto *seqend = dynamic_cast<ISeqendCollection *>(&collection)) {
        seqend->OnSeqendAdded.Unsubscribe(sub.seqendAdd);
        seqend->OnSeqendRemoved.Unsubscribe(sub.seqendRemove);
        if (auto s = seqend->Seqend()) RemoveCadObject(*s);
    }

    for (const auto &item : collection.Items()) {
        if (!item) continue;
        if (auto *dict = item->AsDictionary())
            UnregisterCollection(*dict);
        else
            RemoveCadObject(*item);
    }
}

void CadDocument::onAdd(CollectionChangedEventArgs &e)
{
    if (e.Item) registerObject(e.Item);
}

void CadDocument::registerObject(const std::shared_ptr<CadObject> &item)
{
    if (auto *dict = item->AsDictionary())
        RegisterCollection(*dict);
    else
        AddCadObject(item);
}

void CadDocument::onRemove(CollectionChangedEventArgs &e)
{
    if (!e.Item) return;
    if (auto *dict = e.Item->AsDictionary())
        UnregisterCollection(*dict);
    else
        RemoveCadObject(*e.Item);
}

std::string CadDocument::ToString() const { return header_ ? header_->ToString() : std::string(); }

} // namespace ostrel::document
