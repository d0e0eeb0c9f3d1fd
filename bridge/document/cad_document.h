// The drawing database: the header, the class records, the tables and the handle registry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/cad_header.h"
#include "document/cad_object.h"
#include "io/slot_map.h"

namespace ostrel::io {
class CadFileDataStorage;
}

namespace ostrel::document {

class CadSummaryInfo;
class DxfClassCollection;

// One drawing. Every object in it is registered under its handle through the notifications
// of the collections the document observes.
class CadDocument : public IHandledCadObject {
public:
    // A document with defaults (version AC1032).
    CadDocument();
    // With createDefaults false the document has no header, tables or dictionaries.
    explicit CadDocument(bool createDefaults);
    // A document with defaults and the given version.
    explicit CadDocument(ACadVersion version);
    ~CadDocument() override;
    CadDocument(const CadDocument &) = delete;
    CadDocument &operator=(const CadDocument &) = delete;

    uint64_t Handle() const override { return 0; }

    std::shared_ptr<CadHeader> Header() const { return header_; }
    void SetHeader(std::shared_ptr<CadHeader> header) { header_ = std::move(header); }

    // The drawing properties.
    std::shared_ptr<CadSummaryInfo> SummaryInfo() const { return summaryInfo_; }
    void SetSummaryInfo(std::shared_ptr<CadSummaryInfo> info) { summaryInfo_ = std::move(info); }

    DxfClassCollection &Classes() { return *classes_; }
    const DxfClassCollection &Classes() const { return *classes_; }

    // The named-object dictionary; setting it makes the document its owner and registers it.
    std::shared_ptr<CadObject> RootDictionary() const { return rootDictionary_; }
    void SetRootDictionary(std::shared_ptr<CadObject> dictionary);

    // The table of a kind registered with the document, or null.
    std::shared_ptr<CadObject> GetTable(DocumentTable kind) const;
    template <class T>
    std::shared_ptr<T> GetTable(DocumentTable kind) const
    {
        return std::dynamic_pointer_cast<T>(GetTable(kind));
    }

    // Registers an object: see the handle rules in the source.
    void AddCadObject(const std::shared_ptr<CadObject> &object);
    // Unregisters the object held under the object's handle and detaches it.
    void RemoveCadObject(CadObject &object);

    // The object under a handle, or null (also for 0, the document's own handle).
    std::shared_ptr<CadObject> GetCadObject(uint64_t handle) const;
    template <class T>
    std::shared_ptr<T> GetCadObject(uint64_t handle) const
    {
        return std::dynamic_pointer_cast<T>(GetCadObject(handle));
    }
    template <class T>
    bool TryGetCadObject(uint64_t handle, std::shared_ptr<T> &out) const
    {
        out = handle == 0 ? nullptr : GetCadObject<T>(handle);
        return out != nullptr;
    }

    // The number of registered objects whose object name equals the text exactly.
    int GetInstanceCount(const std::string &objectName) const;

    // The number of registered objects, the document excluded.
    size_t ObjectCount() const { return registry_.Size() - 1; }

    // The registered objects in registry order (the document excluded).
    std::vector<std::shared_ptr<CadObject>> Objects() const;

    // Renumbers every object 1, 2, 3, ... in registry order.
    void RestoreHandles();

    // Observes a collection: its present and future elements are registered.
    void RegisterCollection(IObservableCadCollection &collection);
    // Stops observing a collection and unregisters its elements; tables cannot leave.
    void UnregisterCollection(IObservableCadCollection &collection);

    // Creates the default header, tables, dictionaries and entries.
    void CreateDefaults();
    // Binds the typed collections to the named dictionaries of the root, creating the missing
    // dictionaries when asked.
    void UpdateCollections(bool createDictionaries);
    // Refreshes the reactor links between raster images and their definitions.
    void UpdateImageReactors();
    // Recounts the instances of the class-defined objects (emptying the class list first when
    // reset is set), adds missing classes and renumbers them.
    void UpdateDxfClasses(bool reset);

    // The text form of the header.
    std::string ToString() const;

private:
    struct Subscription {
        io::EventToken add = 0, remove = 0, seqendAdd = 0, seqendRemove = 0;
    };

    void onAdd(CollectionChangedEventArgs &e);
    void onRemove(CollectionChangedEventArgs &e);
    CadHeader &requireHeader();

    std::shared_ptr<CadHeader> header_;
    std::shared_ptr<CadSummaryInfo> summaryInfo_;
    std::unique_ptr<DxfClassCollection> classes_;
    std::shared_ptr<CadObject> rootDictionary_;
    std::array<std::shared_ptr<CadObject>, 10> tables_;
    // Handle -> object; the document itself stands first under 0 (as null).
    io::SlotMap<uint64_t, std::shared_ptr<CadObject>> registry_;
    std::unordered_map<const IObservableCadCollection *, Subscription> subscriptions_;
    // Cleared on destruction so handlers left in outliving collections do nothing.
    std::shared_ptr<CadDocument *> self_;
};

// The data storage of the modeler data the document's objects carry, or null when none does.
std::shared_ptr<io::CadFileDataStorage> CreateDataStorage(const CadDocument &document);

} // namespace ostrel::document
