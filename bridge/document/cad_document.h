// The drawing database: the header, the class records, the tables and the handle registry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/cad_header.h"
#include "document/cad_object.h"
#include "document/cad_object_collection.h"
#include "io/cad_exception.h"
#include "io/slot_map.h"

namespace ostrel::io {
class CadFileDataStorage;
class DataStorage;
}

namespace ostrel::document {

class BlockRecord;
class CadSummaryInfo;
class DxfClassCollection;
class ColorCollection;
class DictionaryVariableCollection;
class GroupCollection;
class ImageDefinitionCollection;
class LayoutCollection;
class MaterialCollection;
class MLineStyleCollection;
class MultiLeaderStyleCollection;
class PdfDefinitionCollection;
class ScaleCollection;
class TableStyleCollection;
class AppIdsTable;
class BlockRecordsTable;
class DimensionStylesTable;
class LayersTable;
class LineTypesTable;
class TextStylesTable;
class UCSTable;
class ViewsTable;
class VPortsTable;
class ViewportEntityControl;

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
    // The data-storage section of a read DWG file as its segments hold it, or null; the writers
    // carry its records that the entities do not give again.
    std::shared_ptr<io::DataStorage> DataStorage() const { return dataStorage_; }
    void SetDataStorage(std::shared_ptr<io::DataStorage> storage) { dataStorage_ = std::move(storage); }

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
        std::shared_ptr<CadObject> table = GetTable(kind);
        // The table of the kind's own class (always, but for tables of derived classes) needs
        // no search of the hierarchy.
        if (!table) return nullptr;
        const CadObject &object = *table;
        if (typeid(object) == typeid(T)) return std::static_pointer_cast<T>(std::move(table));
        return std::dynamic_pointer_cast<T>(std::move(table));
    }
    // The same as a plain pointer, for a caller that uses the table in place.
    template <class T>
    T *TableOf(DocumentTable kind) const
    {
        CadObject *table = tables_[static_cast<size_t>(kind)].get();
        if (!table) return nullptr;
        if (typeid(*table) == typeid(T)) return static_cast<T *>(table);
        return dynamic_cast<T *>(table);
    }

    // The tables by kind (null while missing).
    std::shared_ptr<BlockRecordsTable> BlockRecords() const;
    std::shared_ptr<LayersTable> Layers() const;
    std::shared_ptr<DimensionStylesTable> DimensionStyles() const;
    std::shared_ptr<TextStylesTable> TextStyles() const;
    std::shared_ptr<LineTypesTable> LineTypes() const;
    std::shared_ptr<ViewsTable> Views() const;
    std::shared_ptr<UCSTable> UCSs() const;
    std::shared_ptr<VPortsTable> VPorts() const;
    std::shared_ptr<AppIdsTable> AppIds() const;
    // The viewport entity headers of DWG files before R2004, when the document has them.
    std::shared_ptr<ViewportEntityControl> VEntityControl() const { return vEntityControl_; }
    void SetVEntityControl(std::shared_ptr<ViewportEntityControl> control) { vEntityControl_ = std::move(control); }

    // The typed views of the root's named dictionaries, bound by UpdateCollections (null
    // while unbound).
    std::shared_ptr<LayoutCollection> Layouts() const { return layouts_; }
    std::shared_ptr<GroupCollection> Groups() const { return groups_; }
    std::shared_ptr<ScaleCollection> Scales() const { return scales_; }
    std::shared_ptr<MLineStyleCollection> MLineStyles() const { return mlineStyles_; }
    std::shared_ptr<MultiLeaderStyleCollection> MLeaderStyles() const { return mleaderStyles_; }
    std::shared_ptr<TableStyleCollection> TableStyles() const { return tableStyles_; }
    std::shared_ptr<ImageDefinitionCollection> ImageDefinitions() const
    {
        return imageDefinitions_;
    }
    std::shared_ptr<PdfDefinitionCollection> PdfDefinitions() const { return pdfDefinitions_; }
    std::shared_ptr<ColorCollection> Colors() const { return colors_; }
    std::shared_ptr<DictionaryVariableCollection> DictionaryVariables() const
    {
        return dictionaryVariables_;
    }
    std::shared_ptr<MaterialCollection> Materials() const { return materials_; }

    // The model-space and paper-space records (null while missing).
    std::shared_ptr<BlockRecord> ModelSpace() const;
    std::shared_ptr<BlockRecord> PaperSpace() const;

    // Registers an object: see the handle rules in the source.
    void AddCadObject(const std::shared_ptr<CadObject> &object);
    // Room for n more objects in the registry, and some for the few that usually follow a large
    // addition (defaults, another space's entities), so that they do not move the registry.
    void ReserveObjects(size_t n) { registry_.Reserve(registry_.Size() + n + n / 32 + 256); }
    // Asks for the registry's entry of a handle ahead of adding or finding it.
    void PrefetchObject(uint64_t handle) const { registry_.Prefetch(handle); }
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
    // Visits the same objects in the same order without copying the list.
    template <class Visit> void ForEachObject(Visit &&visit) const
    {
        for (const auto &[handle, object] : registry_)
            if (object) visit(object);
    }

    // Renumbers every object 1, 2, 3, ... in registry order. The references that unknown DWG
    // records hold follow their objects, and the unknown records that only such records hold
    // take the numbers after the last; a reference to an object not in the document is made
    // null, with the returned notice.
    std::vector<std::string> RestoreHandles();

    // Observes a collection: its present and future elements are registered.
    void RegisterCollection(IObservableCadCollection &collection);
    // Stops observing a collection and unregisters its elements; tables cannot leave.
    void UnregisterCollection(IObservableCadCollection &collection);
    // Whether the document is the only listener of the collection's additions: a caller adding
    // many items may then register each through RegisterAdded instead of raising OnAdd.
    bool ObservesAlone(const IObservableCadCollection &collection) const
    {
        auto it = subscriptions_.find(&collection);
        return it != subscriptions_.end() && collection.OnAdd.HandledOnlyBy(it->second.add);
    }
    // What the document does when an observed collection gains the item.
    void RegisterAdded(CollectionChangedEventArgs &e) { onAdd(e); }

    // Adds a run of items to an observed collection in order, each as the collection's Add of
    // it would (handles, owners, notices, and events for other listeners the same): next(k)
    // gives the k-th item, or null to pass it over, right before it joins, so what it does for
    // one item sees the items before it joined. While the document is the collection's only
    // listener, the registry and the collection make room for the run once and each item is
    // registered without an event. A failure leaves the items before it joined.
    template <class T, class Next>
    void AddRun(CadObjectCollection<T> &collection, size_t count, Next &&next)
    {
        // A collection closed by a SEQEND raises more than OnAdd on its first item.
        if (!ObservesAlone(collection) || dynamic_cast<const ISeqendCollection *>(&collection)) {
            for (size_t k = 0; k < count; ++k)
                if (T *item = next(k)) collection.Add(std::static_pointer_cast<T>(item->shared_from_this()));
            return;
        }
        ReserveObjects(count);
        collection.Reserve(count);
        const auto registrar = [this](const std::shared_ptr<T> &stored) { registerObject(stored); };
        for (size_t k = 0; k < count; ++k)
            if (T *item = next(k)) collection.AddStored(std::static_pointer_cast<T>(item->shared_from_this()), registrar);
    }

    // Creates the missing header, tables, dictionaries and default entries.
    void CreateDefaults();
    // Binds the typed collections to the named dictionaries of the root, creating the missing
    // dictionaries and adding the default entries when asked.
    void UpdateCollections(bool createDictionaries, bool createDefaults = false);

    // The current entry of a kind (Layer, LineType, TextStyle, DimensionStyle, MLineStyle);
    // not supported for other kinds.
    template <class T> std::shared_ptr<T> GetCurrent() const
    {
        throw notConfigurable(std::make_shared<T>()->QualifiedName());
    }
    // Makes the entry (added to its table or collection when missing) the current one.
    void SetCurrent(const std::shared_ptr<CadObject> &entry);

    // Class records for the registered objects: reset empties the list first, otherwise the
    // counts restart at 0; numbers are given again from 500.
    void UpdateDxfClasses(bool reset);
    // Fresh definition reactors for every registered raster image with a definition.
    void UpdateImageReactors();
    // The data-storage records of the registered modeller entities that carry ACIS data;
    // null when there are none.
    std::shared_ptr<io::CadFileDataStorage> CreateDataStorage() const;

    // The text form of the header.
    std::string ToString() const;

private:
    struct Subscription {
        io::EventToken add = 0, remove = 0, seqendAdd = 0, seqendRemove = 0;
    };

    static CadException notConfigurable(const std::string &typeName);
    void onAdd(CollectionChangedEventArgs &e);
    // onAdd for the item of an added collection slot.
    void registerObject(const std::shared_ptr<CadObject> &item);
    void onRemove(CollectionChangedEventArgs &e);
    CadHeader &requireHeader();
    // Points the references of the renumbered unknown records at their objects' new handles;
    // olds holds the old handle of each new one.
    std::vector<std::string> renumberRawReferences(const std::vector<CadObject *> &unknown,
                                                   const std::vector<uint64_t> &olds);

    std::shared_ptr<CadHeader> header_;
    std::shared_ptr<CadSummaryInfo> summaryInfo_;
    std::shared_ptr<io::DataStorage> dataStorage_;
    std::unique_ptr<DxfClassCollection> classes_;
    std::shared_ptr<CadObject> rootDictionary_;
    std::shared_ptr<LayoutCollection> layouts_;
    std::shared_ptr<GroupCollection> groups_;
    std::shared_ptr<ScaleCollection> scales_;
    std::shared_ptr<MLineStyleCollection> mlineStyles_;
    std::shared_ptr<MultiLeaderStyleCollection> mleaderStyles_;
    std::shared_ptr<TableStyleCollection> tableStyles_;
    std::shared_ptr<ImageDefinitionCollection> imageDefinitions_;
    std::shared_ptr<PdfDefinitionCollection> pdfDefinitions_;
    std::shared_ptr<ColorCollection> colors_;
    std::shared_ptr<DictionaryVariableCollection> dictionaryVariables_;
    std::shared_ptr<MaterialCollection> materials_;
    std::array<std::shared_ptr<CadObject>, 10> tables_;
    std::shared_ptr<ViewportEntityControl> vEntityControl_;
    // Handle -> object; the document itself stands first under 0 (as null).
    io::SlotMap<uint64_t, std::shared_ptr<CadObject>, io::HandleRunHash> registry_;
    std::unordered_map<const IObservableCadCollection *, Subscription> subscriptions_;
    // Cleared on destruction so handlers left in outliving collections do nothing.
    std::shared_ptr<CadDocument *> self_;
};

class Layer;
class LineType;
class TextStyle;
class DimensionStyle;
class MLineStyle;
template <> std::shared_ptr<Layer> CadDocument::GetCurrent<Layer>() const;
template <> std::shared_ptr<LineType> CadDocument::GetCurrent<LineType>() const;
template <> std::shared_ptr<TextStyle> CadDocument::GetCurrent<TextStyle>() const;
template <> std::shared_ptr<DimensionStyle> CadDocument::GetCurrent<DimensionStyle>() const;
template <> std::shared_ptr<MLineStyle> CadDocument::GetCurrent<MLineStyle>() const;
// The data storage of the modeler data the document's objects carry, or null when none does.
std::shared_ptr<io::CadFileDataStorage> CreateDataStorage(const CadDocument &document);

} // namespace ostrel::document
