/*
 * Turns DXF values into typed extended data records and keeps, for one owning object, lists of
 * such records keyed by application id objects. The dictionary holds no entries itself: they sit
 * in the owner's links, read through entries(), which may give null, and written through
 * makeEntries(). Keys are compared by address, so resolve() exchanges an id for the document
 * table's record before Add stores it, which makes equal names meet in one key. BindToDocument
 * does that exchange for entries already stored, and DetachFromDocument gives the owner separate
 * ids again.
 */
#include "document/extended_data.h"

#include "document/cad_document.h"
#include "document/layer.h"
#include "document/tables.h"
#include "io/cad_exception.h"

namespace ostrel::document {

namespace {

// Gives null for codes without a name here, such as 1020, which ToString then prints as the plain
// number.
const char *codeName(DxfCode code)
{
    switch (code) {
    case DxfCode::ExtendedDataAsciiString: return "ExtendedDataAsciiString";
    case DxfCode::ExtendedDataRegAppName: return "ExtendedDataRegAppName";
    case DxfCode::ExtendedDataControlString: return "ExtendedDataControlString";
    case DxfCode::ExtendedDataLayerName: return "ExtendedDataLayerName";
    case DxfCode::ExtendedDataBinaryChunk: return "ExtendedDataBinaryChunk";
    case DxfCode::ExtendedDataHandle: return "ExtendedDataHandle";
    case DxfCode::ExtendedDataXCoordinate: return "ExtendedDataXCoordinate";
    case DxfCode::ExtendedDataWorldXCoordinate: return "ExtendedDataWorldXCoordinate";
    case DxfCode::ExtendedDataWorldXDisp: return "ExtendedDataWorldXDisp";
    case DxfCode::ExtendedDataWorldXDir: return "ExtendedDataWorldXDir";
    case DxfCode::ExtendedDataReal: return "ExtendedDataReal";
    case DxfCode::ExtendedDataDist: return "ExtendedDataDist";
    case DxfCode::ExtendedDataScale: return "ExtendedDataScale";
    case DxfCode::ExtendedDataInteger16: return "ExtendedDataInteger16";
    case DxfCode::ExtendedDataInteger32: return "ExtendedDataInteger32";
    default: return nullptr;
    }
}

CadException keyNotFound(const std::string &key)
{
    return CadException(ErrorKind::KeyNotFound,
                        "The given key '" + key + "' was not present in the dictionary.");
}

CadException duplicateKey(const std::string &key)
{
    return CadException(ErrorKind::DuplicateKey,
                        "An item with the same key has already been added. Key: " + key);
}

} // namespace

std::string ExtendedDataRecord::ToString() const
{
    const char *name = codeName(code_);
    std::string code = name ? name : std::to_string(static_cast<int32_t>(code_));
    // A held string is printed unchanged; other types go through DxfValue::ToString. An opening
    // control string gives "ExtendedDataControlString:{".
    const std::string *text = rawValue_.TryGet<std::string>();
    return code + ":" + (text ? *text : rawValue_.ToString());
}

// The value kind alone selects the record class, and the class fixes the group code. Several kinds
// therefore share one record: Byte, Int16 and Bool all end as ExtendedDataInteger16 with code
// 1070.
std::shared_ptr<ExtendedDataRecord> ExtendedDataRecord::Create(GroupCodeValueType kind,
                                                               const DxfValue &value)
{
    using K = GroupCodeValueType;
    switch (kind) {
    case K::String:
    case K::Comment:
    case K::ExtendedDataString: {
        const std::string *text = value.TryGet<std::string>();
        return std::make_shared<ExtendedDataString>(text ? *text : value.ToString());
    }
    case K::Point3D:
        // Get does not convert, so the value must already hold a math::XYZ, whereas the numeric
        // cases below go through DxfConvert.
        return std::make_shared<ExtendedDataCoordinate>(value.Get<math::XYZ>());
    case K::Double:
    case K::ExtendedDataDouble:
        return std::make_shared<ExtendedDataReal>(DxfConvert::ToDouble(value));
    case K::Byte:
    case K::Int16:
    case K::ExtendedDataInt16:
        return std::make_shared<ExtendedDataInteger16>(DxfConvert::ToInt16(value));
    case K::Int32:
    case K::Int64:
    case K::ExtendedDataInt32:
        return std::make_shared<ExtendedDataInteger32>(DxfConvert::ToInt32(value));
    // The object form is tested first because it needs its own route to a number; a null object
    // reference becomes handle 0.
    case K::Handle:
    case K::ObjectId:
    case K::ExtendedDataHandle: {
        // An object reference gives its handle.
        if (const DxfObject *o = value.TryGet<DxfObject>())
            return std::make_shared<ExtendedDataHandle>(*o ? (*o)->Handle() : 0);
        return std::make_shared<ExtendedDataHandle>(DxfConvert::ToUInt64(value));
    }
    // Extended data has no boolean record here, so true is stored as the 16-bit integer 1 and
    // false as 0.
    case K::Bool:
        return std::make_shared<ExtendedDataInteger16>(
            static_cast<int16_t>(DxfConvert::ToBoolean(value) ? 1 : 0));
    case K::Chunk:
    case K::ExtendedDataChunk:
        // An empty value becomes a chunk of zero bytes. It must be caught before Get, which needs
        // a value that holds a byte vector.
        if (value.Empty()) return std::make_shared<ExtendedDataBinaryChunk>(std::vector<uint8_t>());
        return std::make_shared<ExtendedDataBinaryChunk>(value.Get<std::vector<uint8_t>>());
    case K::None:
        break;
    }
    // Reached for None and for a number outside the enumeration, so no caller receives a null
    // record.
    throw CadException(ErrorKind::NotSupported,
                       "A value without a value kind has no extended data record.");
}

template <class T>
std::shared_ptr<CadObject> ExtendedDataReference<T>::ResolveReference(
    const CadDocument &document) const
{
    return document.GetCadObject<T>(Value());
}

// The template body is defined in this source file, so each class used as T needs an explicit
// instantiation here; a new reference type without one fails at link time.
template class ExtendedDataReference<Layer>;
template class ExtendedDataReference<CadObject>;

// Looks at the first and last record only, so a list already framed stays as it is and a second
// call adds nothing. A list of one text record becomes "{", text, "}"; a list holding just "{"
// gains only the closing "}".
void ExtendedData::AddControlStrings()
{
    auto isControl = [](const std::shared_ptr<ExtendedDataRecord> &r, bool closing) {
        // The cast gives null for other record classes and for a null pointer, so both count as
        // not being a control string.
        auto *c = dynamic_cast<const ExtendedDataControlString *>(r.get());
        return c && c->IsClosing() == closing;
    };
    // An empty list is handled apart because front() and back() below need at least one record.
    if (Records.empty()) {
        Records.push_back(ExtendedDataControlString::Open());
        Records.push_back(ExtendedDataControlString::Close());
        return;
    }
    if (!isControl(Records.front(), false))
        Records.insert(Records.begin(), ExtendedDataControlString::Open());
    if (!isControl(Records.back(), true)) Records.push_back(ExtendedDataControlString::Close());
}

CadDocument *ExtendedDataDictionary::Document() const
{
    return owner_ ? owner_->Document() : nullptr;
}

// Null means the owner is missing or has no links yet, and readers treat that as an empty
// dictionary. The method is const yet gives mutable access, since the entries belong to the owner
// and not to this object.
std::vector<ExtendedDataDictionary::Entry> *ExtendedDataDictionary::entries() const
{
    return owner_ && owner_->links_ ? &owner_->links_->extendedData : nullptr;
}

// Used for adding only. It dereferences the owner unchecked, so a dictionary without an owner can
// be read but not added to.
std::vector<ExtendedDataDictionary::Entry> &ExtendedDataDictionary::makeEntries()
{
    return owner_->links().extendedData;
}

size_t ExtendedDataDictionary::Count() const
{
    const auto *e = entries();
    return e ? e->size() : 0;
}

bool ExtendedDataDictionary::Empty() const
{
    const auto *e = entries();
    return !e || e->empty();
}

void ExtendedDataDictionary::Clear()
{
    // Swapping with a temporary also releases the vector's memory, which clear() would keep.
    if (auto *e = entries()) std::vector<Entry>().swap(*e);
}

const std::vector<ExtendedDataDictionary::Entry> &ExtendedDataDictionary::Entries() const
{
    const auto *e = entries();
    return e ? *e : none();
}

// One shared empty vector lets Entries() return a reference when nothing is stored, and makes
// begin() and end() come from the same container.
const std::vector<ExtendedDataDictionary::Entry> &ExtendedDataDictionary::none()
{
    static const std::vector<Entry> empty;
    return empty;
}

// Compares addresses, so another AppId object with an equal name is not found.
const ExtendedDataDictionary::Entry *ExtendedDataDictionary::find(const AppId &appId) const
{
    for (const auto &e : Entries())
        if (e.first.get() == &appId) return &e;
    return nullptr;
}

// Returns the first match in insertion order, which matters when an owner outside a document holds
// two ids of the same name.
ExtendedDataDictionary::Entry *ExtendedDataDictionary::findByName(const std::string &name)
{
    auto *entries = this->entries();
    if (!entries) return nullptr;
    for (auto &e : *entries)
        if (io::EqualsIgnoreCase(e.first->Name(), name)) return &e;
    return nullptr;
}

// Without an application id table the id is kept as given; otherwise the caller must go on with
// the returned id, which may be a different object.
std::shared_ptr<AppId> ExtendedDataDictionary::resolve(std::shared_ptr<AppId> appId,
                                                       CadDocument &document) const
{
    auto table = document.GetTable<AppIdsTable>(DocumentTable::AppIds);
    if (!table) return appId;
    return table->TryAdd(std::move(appId));
}

ExtendedData &ExtendedDataDictionary::insert(std::shared_ptr<AppId> appId, ExtendedData data)
{
    // Checked before makeEntries(), so a duplicate leaves the owner untouched.
    if (find(*appId)) throw duplicateKey(appId->Name());
    auto &entries = makeEntries();
    // The data lives in its own heap object, so references returned earlier stay valid when the
    // vector grows.
    entries.emplace_back(std::move(appId), std::make_shared<ExtendedData>(std::move(data)));
    return *entries.back().second;
}

ExtendedData &ExtendedDataDictionary::Add(std::shared_ptr<AppId> appId, ExtendedData data)
{
    if (!appId) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "app");
    // The id has to be resolved before insert() compares addresses. In a document, adding "A"
    // twice meets the same table record and throws; without a document, each call by name makes a
    // new AppId and both entries are stored.
    if (CadDocument *doc = Document()) appId = resolve(std::move(appId), *doc);
    return insert(std::move(appId), std::move(data));
}

ExtendedData &ExtendedDataDictionary::Add(std::shared_ptr<AppId> appId)
{
    return Add(std::move(appId), ExtendedData());
}

ExtendedData &ExtendedDataDictionary::Add(const std::string &name)
{
    return Add(std::make_shared<AppId>(name), ExtendedData());
}

ExtendedData &ExtendedDataDictionary::Add(const std::string &name, ExtendedData data)
{
    return Add(std::make_shared<AppId>(name), std::move(data));
}

ExtendedData &ExtendedDataDictionary::Add(
    std::shared_ptr<AppId> appId, const std::vector<std::shared_ptr<ExtendedDataRecord>> &records)
{
    if (!appId) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "app");
    // The list is copied but the record objects are shared, so changing a record's value shows on
    // both sides.
    return insert(std::move(appId), ExtendedData(records));
}

bool ExtendedDataDictionary::ContainsKeyName(const std::string &name) const
{
    // With "Acme" stored, "ACME" gives false here, while Get and TryGet by name would find it.
    for (const auto &e : Entries())
        if (e.first->Name() == name) return true;
    return false;
}

ExtendedData &ExtendedDataDictionary::Get(const AppId &appId)
{
    const Entry *e = find(appId);
    if (!e) throw keyNotFound(appId.Name());
    return *e->second;
}

ExtendedData &ExtendedDataDictionary::Get(const std::string &name)
{
    Entry *e = findByName(name);
    if (!e) throw keyNotFound(name);
    return *e->second;
}

bool ExtendedDataDictionary::TryGet(const AppId &appId, ExtendedData *&data)
{
    const Entry *e = find(appId);
    // The pointer is cleared on a miss, so no earlier value remains. It does not own the data and
    // is valid only while something holds the entry.
    data = e ? e->second.get() : nullptr;
    return e != nullptr;
}

bool ExtendedDataDictionary::TryGet(const std::string &name, ExtendedData *&data)
{
    Entry *e = findByName(name);
    data = e ? e->second.get() : nullptr;
    return e != nullptr;
}

ExtendedData &ExtendedDataDictionary::TryAdd(const std::string &name, ExtendedData data)
{
    // On a hit the passed data is dropped and the stored data stays unchanged. This test also
    // prevents a second entry of the same name outside a document, where Add would accept it.
    if (Entry *e = findByName(name)) return *e->second;
    return Add(name, std::move(data));
}

std::unordered_map<std::string, ExtendedData, io::NameHash, io::NameEqual>
ExtendedDataDictionary::GetExtendedDataByName() const
{
    std::unordered_map<std::string, ExtendedData, io::NameHash, io::NameEqual> out;
    // Each value is a copy with its own record list, but the records in it are still shared with
    // this dictionary.
    for (const auto &e : Entries())
        if (!out.emplace(e.first->Name(), *e.second).second) throw duplicateKey(e.first->Name());
    return out;
}

void ExtendedDataDictionary::BindToDocument(CadDocument &document)
{
    auto *entries = this->entries();
    if (!entries) return;
    // Built aside, so a failure leaves the owner with its own application ids.
    std::vector<Entry> bound;
    bound.reserve(entries->size());
    for (const auto &e : *entries) {
        auto appId = resolve(e.first, document);
        // Ids that were distinct objects can resolve to one table record: two entries named "A"
        // made outside a document collide here and throw.
        for (const auto &b : bound)
            if (b.first == appId) throw duplicateKey(appId->Name());
        // The data pointer is carried over, so references to the ExtendedData survive the change
        // of keys.
        bound.emplace_back(std::move(appId), e.second);
    }
    *entries = std::move(bound);
}

void ExtendedDataDictionary::DetachFromDocument()
{
    auto *entries = this->entries();
    if (!entries) return;
    // Only the key is replaced; order and data stay. Without the clone the owner would go on
    // sharing the AppId object with the document's table.
    for (auto &e : *entries) e.first = CloneTyped(*e.first);
}

} // namespace ostrel::document
