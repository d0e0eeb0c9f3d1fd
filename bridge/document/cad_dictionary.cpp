/*
 * Keeps named entries in a map that ignores case, and keeps owner, name subscription and listeners
 * in step with it. Add and Remove are the paths that tell listeners, through OnAdd and OnRemove,
 * and most other changes are built on them. A rename of an entry comes back through its
 * subscription and moves the entry to a new key. Extended records hold coded values whose object
 * references count only within the record's own document.
 */
#include "document/cad_dictionary.h"

#include "document/cad_document.h"
#include "io/cad_exception.h"

namespace ostrel::document {

std::shared_ptr<CadObject> NewExtensionDictionary() { return std::make_shared<CadDictionary>(); }

// ---- CadDictionary --------------------------------------------------------------------------

CadDictionary::CadDictionary(const CadDictionary &other)
    : NonGraphicalObject(other), IObservableCadCollection(), cloningFlags_(other.cloningFlags_),
      hardOwnerFlag_(other.hardOwnerFlag_)
{
}

// Entries may be held elsewhere and live on. Their name event calls back with a pointer to this
// dictionary, so it must be disconnected here.
CadDictionary::~CadDictionary()
{
    for (auto &[key, entry] : entries_) {
        unsubscribe(*entry);
        if (entry->Owner() == this) entry->SetOwner(nullptr);
    }
}

std::shared_ptr<CadDictionary> CadDictionary::CreateRoot()
{
    auto root = std::make_shared<CadDictionary>(Root);
    root->CreateDefaultEntries();
    return root;
}

std::shared_ptr<CadObject> CadDictionary::Clone() const
{
    std::shared_ptr<CadDictionary> copy(new CadDictionary(*this));
    // Under the source's key: an entry need not be named after its key (an evaluation graph has
    // no name at all).
    for (const auto &[key, entry] : entries_) copy->Add(key, CloneTyped<NonGraphicalObject>(*entry));
    return copy;
}

std::vector<std::shared_ptr<CadObject>> CadDictionary::Items() const
{
    std::vector<std::shared_ptr<CadObject>> out;
    out.reserve(entries_.Size());
    for (const auto &[key, entry] : entries_) out.push_back(entry);
    return out;
}

// Walks the same map as Entries and EntryHandles, so equal indexes in the three results belong to
// the same entry while nothing is changed in between.
std::vector<std::string> CadDictionary::EntryNames() const
{
    std::vector<std::string> out;
    out.reserve(entries_.Size());
    for (const auto &[key, entry] : entries_) out.push_back(key);
    return out;
}

std::vector<uint64_t> CadDictionary::EntryHandles() const
{
    std::vector<uint64_t> out;
    out.reserve(entries_.Size());
    for (const auto &[key, entry] : entries_) out.push_back(entry->Handle());
    return out;
}

std::vector<std::shared_ptr<NonGraphicalObject>> CadDictionary::Entries() const
{
    std::vector<std::shared_ptr<NonGraphicalObject>> out;
    out.reserve(entries_.Size());
    for (const auto &[key, entry] : entries_) out.push_back(entry);
    return out;
}

std::shared_ptr<NonGraphicalObject> CadDictionary::operator[](const std::string &key) const
{
    const std::shared_ptr<NonGraphicalObject> *e = entries_.Find(key);
    // Unlike GetEntry, which answers null, an absent key throws here.
    if (!e)
        throw CadException(ErrorKind::KeyNotFound,
                           "The given key '" + key + "' was not present in the dictionary.");
    return *e;
}

void CadDictionary::Add(const std::string &key, std::shared_ptr<NonGraphicalObject> value)
{
    if (key.empty())
        throw CadException(ErrorKind::NullArgument,
                           "NonGraphicalObject [" + QualifiedName() + "] must have a name",
                           "value");
    if (!value) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    // Inserting comes before any change to the value, so a duplicate key leaves the value's owner
    // and subscriptions untouched.
    if (!entries_.Insert(key, value))
        throw CadException(ErrorKind::DuplicateKey,
                           "An item with the same key has already been added. Key: " + key);
    value->SetOwner(this);
    NonGraphicalObject *raw = value.get();
    // Captures a plain pointer: a shared_ptr stored in the value's own event would keep the value
    // alive for good.
    subscriptions_[raw] = value->OnNameChanged.Subscribe(
        [this, raw](OnNameChangedArgs &args) { onEntryNameChanged(*raw, args); });
    CollectionChangedEventArgs e(value);
    try {
        OnAdd.Raise(e);
    } catch (...) {
        // A document that refuses the entry leaves the dictionary as it was.
        entries_.Erase(key);
        unsubscribe(*value);
        value->SetOwner(nullptr);
        throw;
    }
}

void CadDictionary::Add(std::shared_ptr<NonGraphicalObject> value)
{
    if (!value) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    // The value is copied, not moved, because the arguments may be evaluated in either order and
    // Name() needs the pointer intact.
    Add(value->Name(), value);
}

bool CadDictionary::TryAdd(std::shared_ptr<NonGraphicalObject> value)
{
    if (!value) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    // Only a taken name gives false. A value with an empty name passes this test and makes Add
    // throw.
    if (entries_.Contains(value->Name())) return false;
    Add(value);
    return true;
}

bool CadDictionary::Remove(const std::string &key, std::shared_ptr<NonGraphicalObject> &value)
{
    value = nullptr;
    const std::string *stored = entries_.FindKey(key);
    if (!stored) return false;
    // Copied because the stored key goes away with Erase. Asking for "acad_group" finds and erases
    // "ACAD_GROUP".
    std::string storedKey = *stored;
    value = *entries_.Find(storedKey);
    entries_.Erase(storedKey);
    // Done before OnRemove, so listeners see an entry this dictionary no longer owns; the local
    // pointer keeps it alive meanwhile.
    if (value->Owner() == this) value->SetOwner(nullptr);
    CollectionChangedEventArgs e(value);
    OnRemove.Raise(e);
    unsubscribe(*value);
    return true;
}

bool CadDictionary::Remove(const std::string &key)
{
    std::shared_ptr<NonGraphicalObject> dropped;
    return Remove(key, dropped);
}

void CadDictionary::Clear()
{
    // EntryNames returns a separate list, so Remove can change the map during the loop. Each
    // removal raises OnRemove.
    for (const std::string &key : EntryNames()) Remove(key);
}

void CadDictionary::ReleaseEntries(std::vector<std::shared_ptr<CadObject>> &out)
{
    for (auto &[key, entry] : entries_) {
        unsubscribe(*entry);
        if (entry->Owner() == this) entry->SetOwner(nullptr);
        // Moved last, since the lines above still read the entry, and the map is left with null
        // pointers until the Clear below.
        out.push_back(std::move(entry));
    }
    entries_.Clear();
}

void CadDictionary::CreateDefaultEntries()
{
    static const char *const kNames[] = {
        AcadColor,        AcadGroup,          AcadLayout,    AcadMaterial,
        AcadSortEnts,     AcadMLeaderStyle,   AcadMLineStyle, AcadTableStyle,
        AcadPlotSettings, VariableDictionary, AcadScaleList, AcadVisualStyle,
        AcadImageDict,    AcadFieldList,
    };
    // TryAdd skips names already present, so calling this on a filled dictionary keeps its
    // entries.
    for (const char *name : kNames) TryAdd(std::make_shared<CadDictionary>(name));
}

void CadDictionary::onEntryNameChanged(NonGraphicalObject &entry, OnNameChangedArgs &args)
{
    const std::string *stored = nullptr;
    // Searches by identity, because an entry's key may differ from its old name.
    for (const auto &[key, e] : entries_)
        if (e.get() == &entry) {
            stored = &key;
            break;
        }
    if (!stored) return;
    // Key and entry are copied before the insertion, which may move the map's storage.
    std::string oldKey = *stored;
    std::shared_ptr<NonGraphicalObject> keep = *entries_.Find(oldKey);
    // A new name that is taken (also by another spelling of the same name) keeps the old key.
    if (!entries_.Insert(args.NewName, keep))
        throw CadException(ErrorKind::DuplicateKey,
                           "An item with the same key has already been added. Key: " +
                               args.NewName);
    // The old key goes only after the new one is in: renaming "Plan" to "Site" inserts "Site",
    // then erases "Plan". A failed insertion leaves "Plan" in place.
    entries_.Erase(oldKey);
}

void CadDictionary::unsubscribe(NonGraphicalObject &entry)
{
    // Does nothing for an entry without a subscription, so repeated calls do no harm.
    if (auto it = subscriptions_.find(&entry); it != subscriptions_.end()) {
        entry.OnNameChanged.Unsubscribe(it->second);
        subscriptions_.erase(it);
    }
}

// ---- CadDictionaryWithDefault ---------------------------------------------------------------

std::shared_ptr<CadObject> CadDictionaryWithDefault::Clone() const
{
    // The base Clone would create a plain CadDictionary. The copy constructor brings the default
    // entry but no named entries, which are cloned below.
    std::shared_ptr<CadDictionaryWithDefault> copy(new CadDictionaryWithDefault(*this));
    const std::vector<std::string> keys = EntryNames();
    const auto entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i) copy->Add(keys[i], CloneTyped<NonGraphicalObject>(*entries[i]));
    return copy;
}

void CadDictionaryWithDefault::SetDefaultEntry(std::shared_ptr<CadObject> entry)
{
    if (CadDocument *doc = Document()) {
        // The new entry is registered before the old one leaves. Setting the same entry does
        // neither, null only removes the old one, and an entry that already has a document is not
        // added again.
        if (entry && entry != defaultEntry_ && !entry->Document()) doc->AddCadObject(entry);
        if (defaultEntry_ && defaultEntry_ != entry) doc->RemoveCadObject(*defaultEntry_);
    }
    defaultEntry_ = std::move(entry);
}

// ---- XRecord --------------------------------------------------------------------------------

bool XRecord::Entry::HasLinkedObject() const
{
    GroupCodeValueType t = GroupCode();
    return t == GroupCodeValueType::Handle || t == GroupCodeValueType::ObjectId ||
           t == GroupCodeValueType::ExtendedDataHandle;
}

std::shared_ptr<CadObject> XRecord::Entry::GetReference() const
{
    if (!HasLinkedObject()) return nullptr;
    const DxfObject *o = value_.TryGet<DxfObject>();
    // Null when the value is not an object, such as a handle not yet replaced, or is an empty
    // object pointer.
    if (!o || !*o) return nullptr;
    auto object = std::dynamic_pointer_cast<CadObject>(*o);
    // An object that has left the document is no longer returned, though the value still holds it.
    // Two missing documents compare equal, so a detached record can refer to a detached object.
    if (!object || object->Document() != owner_->Document()) return nullptr;
    return object;
}

std::string XRecord::Entry::ToString() const
{
    return std::to_string(code_) + ":" + value_.ToString();
}

std::shared_ptr<CadObject> XRecord::Clone() const
{
    std::shared_ptr<XRecord> copy(new XRecord(*this));
    // Each entry points back to its record, so new ones are made with the copy as owner.
    // Referenced objects are shared, not cloned.
    for (const auto &e : entries_) copy->CreateEntry(e->Code(), e->Value());
    return copy;
}

XRecord::Entry &XRecord::CreateEntry(int32_t code, DxfValue value)
{
    // Allocated one by one, so a returned reference stays valid while the vector grows, until
    // Clear or the record's end. Repeated codes are kept in order.
    entries_.push_back(std::make_unique<Entry>(*this, code, std::move(value)));
    return *entries_.back();
}

} // namespace ostrel::document
