// The base of every object with a handle, and the interfaces of the collections that own
// objects and notify the document.
//
// Getters whose name equals a type name carry a Get prefix (GetObjectType); every other
// property keeps its plain name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/acad_version.h"
#include "document/extended_data.h"
#include "document/object_type.h"
#include "io/event.h"

namespace ostrel::document {

class CadDocument;
class CadObject;

// Anything that carries a handle; the document answers 0.
class IHandledCadObject {
public:
    virtual ~IHandledCadObject() = default;
    virtual uint64_t Handle() const = 0;
};

// The old and new name of a rename, raised before the name changes.
struct OnNameChangedArgs {
    OnNameChangedArgs(std::string oldName, std::string newName)
        : OldName(std::move(oldName)), NewName(std::move(newName)) {}
    const std::string OldName;
    const std::string NewName;
};

// Anything with a name that announces its renames.
class INamedCadObject {
public:
    virtual ~INamedCadObject() = default;
    virtual std::string Name() const = 0;
    virtual void SetName(const std::string &name) = 0;
    io::Event<OnNameChangedArgs> OnNameChanged;
};

// The element a collection gained or loses; a before-remove listener sets Cancel to veto.
struct CollectionChangedEventArgs : io::CancelArgs {
    explicit CollectionChangedEventArgs(std::shared_ptr<CadObject> item) : Item(std::move(item)) {}
    std::shared_ptr<CadObject> Item;
};

// The nine symbol tables a document keeps in its own properties.
enum class DocumentTable {
    None,
    AppIds,
    BlockRecords,
    DimensionStyles,
    Layers,
    LineTypes,
    TextStyles,
    UCSs,
    Views,
    VPorts,
};

// A collection whose additions and removals the document observes (tables, dictionaries,
// owned collections). The document registers it through this base.
class IObservableCadCollection {
public:
    virtual ~IObservableCadCollection() = default;

    // The elements in enumeration order.
    virtual std::vector<std::shared_ptr<CadObject>> Items() const = 0;

    // The symbol table this collection is, or None.
    virtual DocumentTable TableKind() const { return DocumentTable::None; }

    io::Event<CollectionChangedEventArgs> OnAdd;
    io::Event<CollectionChangedEventArgs> OnRemove;
};

// A collection closed by a SEQEND entity that exists only while the collection has items.
class ISeqendCollection {
public:
    virtual ~ISeqendCollection() = default;
    virtual std::shared_ptr<CadObject> Seqend() const = 0;
    io::Event<CollectionChangedEventArgs> OnSeqendAdded;
    io::Event<CollectionChangedEventArgs> OnSeqendRemoved;
};

// The base of every object that lives in a drawing database.
class CadObject : public IHandledCadObject, public std::enable_shared_from_this<CadObject> {
public:
    CadObject();
    ~CadObject() override;
    CadObject &operator=(const CadObject &) = delete;

    // Registry key; 0 while not registered. Readers set the handle read from a file.
    uint64_t Handle() const override { return handle_; }
    void SetHandle(uint64_t handle) { handle_ = handle; }

    // The document the object is registered in, or null.
    CadDocument *Document() const { return document_; }

    // The owning table, dictionary, record or collection, or the document; set by containers.
    IHandledCadObject *Owner() const { return owner_; }
    void SetOwner(IHandledCadObject *owner) { owner_ = owner; }

    // Extended data by application.
    ExtendedDataDictionary &ExtendedData() { return extendedData_; }
    const ExtendedDataDictionary &ExtendedData() const { return extendedData_; }

    // Persistent reactors (not owned); an expired one reads as null.
    std::vector<std::shared_ptr<CadObject>> Reactors() const;
    void AddReactor(const std::shared_ptr<CadObject> &reactor);
    bool RemoveReactor(const std::shared_ptr<CadObject> &reactor);
    // Removes every reactor the test holds for (it sees null for an expired one), keeping the
    // order of the others.
    template <class Test>
    void RemoveReactorsIf(Test test)
    {
        if (!links_) return;
        std::erase_if(links_->reactors, [&](const std::weak_ptr<CadObject> &w) { return test(w.lock().get()); });
    }
    // Drops every reactor that is not in this object's document.
    void CleanReactors();

    // The extension dictionary, or null. Setting null keeps the present one.
    std::shared_ptr<CadObject> XDictionary() const { return links_ ? links_->xdictionary : nullptr; }
    void SetXDictionary(std::shared_ptr<CadObject> dictionary);
    // Creates an empty extension dictionary when there is none; returns it.
    std::shared_ptr<CadObject> CreateExtendedDictionary();
    bool HasXDictionary() const { return links_ && links_->xdictionary; }
    // Lets go of the extension dictionary, which no longer has this object as its owner.
    std::shared_ptr<CadObject> ReleaseXDictionary();

    // "{ObjectName}:{Handle}".
    virtual std::string ToString() const;
    virtual bool HasDynamicSubclass() const { return false; }
    // The DXF object name; empty in the base.
    virtual std::string ObjectName() const { return {}; }
    virtual ObjectType GetObjectType() const = 0;
    virtual std::string SubclassMarker() const = 0;
    // The full class name, namespace included ("Ostrel.Entities.Line"), used in messages.
    virtual std::string QualifiedName() const = 0;

    // A detached copy: handle 0, no document, owner or reactors, no extended data, and a clone
    // of the extension dictionary owned by the copy.
    virtual std::shared_ptr<CadObject> Clone() const = 0;

    // Whether the object can be written; messages says why not.
    virtual bool IsValid(CadFileFormat format, ACadVersion version,
                         std::vector<std::string> &messages) const;
    bool IsValid(CadFileFormat format, ACadVersion version) const;

    // The dictionary view of a dictionary object (registered recursively); null otherwise.
    virtual IObservableCadCollection *AsDictionary() { return nullptr; }

    // Objects registered right after this one and before AssignDocument (a block record's
    // BLOCK and ENDBLK entities).
    virtual std::vector<std::shared_ptr<CadObject>> CompanionObjects() const { return {}; }

    // Joins and leaves a document; called only by the document's registry.
    virtual void AssignDocument(CadDocument &document);
    virtual void UnassignDocument();

    // Called by a document that is destroyed while the object is still registered.
    void ForgetDocument() { document_ = nullptr; }

protected:
    // The copy made by Clone: see Clone for what is reset.
    CadObject(const CadObject &other);

    // Whether the object has a normal of zero length (oriented entities override it).
    virtual bool HasZeroNormal() const { return false; }

    // For detachForRelease: drops the keys of the extended data; false, with nothing dropped,
    // when the object has an extension dictionary.
    bool dropSharedLinks();

    // For setters of reference properties: the table's entry of the same name (through the
    // table's UpdateReference) when both are present, else the entry unchanged.
    template <class TEntry, class TTable>
    std::shared_ptr<TEntry> updateTableEntry(std::shared_ptr<TEntry> entry,
                                             std::function<void(std::shared_ptr<TEntry>)> assign,
                                             TTable *table)
    {
        if (!table || !entry) return entry;
        return table->UpdateReference(*this, std::move(entry), std::move(assign));
    }
    // The same through a typed object collection of the root dictionary.
    template <class TEntry, class TCollection>
    std::shared_ptr<TEntry> updateCollectionEntry(
        std::shared_ptr<TEntry> entry, std::function<void(std::shared_ptr<TEntry>)> assign,
        TCollection *collection)
    {
        if (!collection || !entry) return entry;
        return collection->UpdateReference(*this, std::move(entry), std::move(assign));
    }

private:
    template <class> friend class CadObjectCollection;
    friend class ExtendedDataDictionary;

    // The reactors, the extension dictionary and the extended data, which few objects have:
    // allocated with the first of them.
    struct Links {
        std::vector<std::weak_ptr<CadObject>> reactors;
        std::shared_ptr<CadObject> xdictionary;
        std::vector<ExtendedDataDictionary::Entry> extendedData;
    };
    Links &links();

    // Called by a collection that holds the last reference before it destroys the object on
    // another thread: drops everything the object shares with the rest of the drawing except
    // reference counts and its own memory. False, with nothing changed, when the object's
    // destruction may reach further than that.
    virtual bool detachForRelease() { return false; }

    uint64_t handle_ = 0;
    CadDocument *document_ = nullptr;
    IHandledCadObject *owner_ = nullptr;
    ExtendedDataDictionary extendedData_{this};
    std::unique_ptr<Links> links_;
    // The object's slot in the first collection that holds it (CadObjectCollection), so that
    // collection finds it without a search; kNoSlot while none does.
    static constexpr uint32_t kNoSlot = ~uint32_t(0);
    uint32_t collectionSlot_ = kNoSlot;
};

// Clone with the caller's static type.
template <class T>
std::shared_ptr<T> CloneTyped(const T &object)
{
    return std::static_pointer_cast<T>(object.Clone());
}

// Makes a new empty extension dictionary (provided by the dictionary classes).
std::shared_ptr<CadObject> NewExtensionDictionary();

} // namespace ostrel::document
