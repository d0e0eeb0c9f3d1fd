// Dictionaries and the small objects of the OBJECTS world: extended records, dictionary
// variables, proxies, place holders and objects of classes the library does not model.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/dwg_raw_record.h"
#include "document/dxf_class.h"
#include "document/dxf_kept_groups.h"
#include "document/dxf_value.h"
#include "document/group_code.h"
#include "document/non_graphical_object.h"
#include "io/slot_map.h"
#include "io/strings.h"

namespace ostrel::document {

enum class DictionaryCloningFlags : int16_t {
    NotApplicable = 0,
    KeepExisting = 1,
    UseClone = 2,
    XrefName = 3,
    Name = 4,
    UnmangleName = 5,
};

// Named entries, looked up without regard to case, in the order they were added (an entry
// added after removals takes the place freed most recently).
class CadDictionary : public NonGraphicalObject, public IObservableCadCollection {
public:
    static constexpr const char *AcadColor = "ACAD_COLOR";
    static constexpr const char *AcadFieldList = "ACAD_FIELDLIST";
    static constexpr const char *AcadGroup = "ACAD_GROUP";
    static constexpr const char *AcadImageDict = "ACAD_IMAGE_DICT";
    static constexpr const char *AcadLayout = "ACAD_LAYOUT";
    static constexpr const char *AcadMaterial = "ACAD_MATERIAL";
    static constexpr const char *AcadMLeaderStyle = "ACAD_MLEADERSTYLE";
    static constexpr const char *AcadMLineStyle = "ACAD_MLINESTYLE";
    static constexpr const char *AcadPdfDefinitions = "ACAD_PDFDEFINITIONS";
    static constexpr const char *AcadPlotSettings = "ACAD_PLOTSETTINGS";
    static constexpr const char *AcadPlotStyleName = "ACAD_PLOTSTYLENAME";
    static constexpr const char *AcadScaleList = "ACAD_SCALELIST";
    static constexpr const char *AcadSortEnts = "ACAD_SORTENTS";
    static constexpr const char *AcadTableStyle = "ACAD_TABLESTYLE";
    static constexpr const char *AcadVisualStyle = "ACAD_VISUALSTYLE";
    static constexpr const char *GeographicData = "ACAD_GEOGRAPHICDATA";
    static constexpr const char *Root = "ROOT";
    static constexpr const char *VariableDictionary = "AcDbVariableDictionary";

    CadDictionary() = default;
    explicit CadDictionary(const std::string &name) { initName(name); }
    CadDictionary &operator=(const CadDictionary &) = delete;
    ~CadDictionary() override;

    // A new "ROOT" with the default entries.
    static std::shared_ptr<CadDictionary> CreateRoot();

    std::string ObjectName() const override { return "DICTIONARY"; }
    ObjectType GetObjectType() const override { return ObjectType::DICTIONARY; }
    std::string SubclassMarker() const override { return "AcDbDictionary"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.CadDictionary"; }
    // A copy holding clones of the entries.
    std::shared_ptr<CadObject> Clone() const override;
    IObservableCadCollection *AsDictionary() override { return this; }
    std::vector<std::shared_ptr<CadObject>> Items() const override;

    DictionaryCloningFlags ClonningFlags() const { return cloningFlags_; }
    void SetClonningFlags(DictionaryCloningFlags flags) { cloningFlags_ = flags; }
    bool HardOwnerFlag() const { return hardOwnerFlag_; }
    void SetHardOwnerFlag(bool hard) { hardOwnerFlag_ = hard; }

    size_t Count() const { return entries_.Size(); }
    std::vector<std::string> EntryNames() const;
    std::vector<uint64_t> EntryHandles() const;
    // The entries in order.
    std::vector<std::shared_ptr<NonGraphicalObject>> Entries() const;

    // The entry of a key; key not found when absent.
    std::shared_ptr<NonGraphicalObject> operator[](const std::string &key) const;

    // An empty key is a null argument; a taken key a duplicate key.
    void Add(const std::string &key, std::shared_ptr<NonGraphicalObject> value);
    void Add(std::shared_ptr<NonGraphicalObject> value);
    // False, and nothing changes, when the value's name is taken.
    bool TryAdd(std::shared_ptr<NonGraphicalObject> value);
    bool Remove(const std::string &key, std::shared_ptr<NonGraphicalObject> &value);
    bool Remove(const std::string &key);
    void Clear();
    // Moves the entries to `out` as Clear would take them out, but without telling anyone: for
    // dictionaries let go of because nothing but each other holds them.
    void ReleaseEntries(std::vector<std::shared_ptr<CadObject>> &out);

    bool ContainsKey(const std::string &key) const { return entries_.Contains(key); }
    template <class T> std::shared_ptr<T> GetEntry(const std::string &name) const
    {
        const std::shared_ptr<NonGraphicalObject> *e = entries_.Find(name);
        return e ? std::dynamic_pointer_cast<T>(*e) : nullptr;
    }
    // True only when the entry exists and is a T.
    template <class T> bool TryGetEntry(const std::string &name, std::shared_ptr<T> &value) const
    {
        value = GetEntry<T>(name);
        return value != nullptr;
    }

    // Adds an empty dictionary for each missing default name, in the standard order.
    void CreateDefaultEntries();

protected:
    // A copy without entries (Clone adds the clones).
    CadDictionary(const CadDictionary &other);

private:
    void onEntryNameChanged(NonGraphicalObject &entry, OnNameChangedArgs &args);
    void unsubscribe(NonGraphicalObject &entry);

    DictionaryCloningFlags cloningFlags_ = DictionaryCloningFlags::NotApplicable;
    bool hardOwnerFlag_ = false;
    io::SlotMap<std::string, std::shared_ptr<NonGraphicalObject>, io::NameHash, io::NameEqual>
        entries_;
    std::unordered_map<const NonGraphicalObject *, io::EventToken> subscriptions_;
};

// A dictionary with an entry to use for names it lacks.
class CadDictionaryWithDefault : public CadDictionary, public IDxfClassDefined {
public:
    CadDictionaryWithDefault() = default;
    CadDictionaryWithDefault(const std::string &name, std::shared_ptr<CadObject> defaultEntry)
        : CadDictionary(name), defaultEntry_(std::move(defaultEntry))
    {
    }

    std::string ObjectName() const override { return "ACDBDICTIONARYWDFLT"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbDictionaryWithDefault"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.CadDictionaryWithDefault";
    }
    // The copy refers to the same default entry.
    std::shared_ptr<CadObject> Clone() const override;
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("CadDictionaryWithDefault");
    }

    std::shared_ptr<CadObject> DefaultEntry() const { return defaultEntry_; }
    // In a document the new entry is registered and the old one unregistered.
    void SetDefaultEntry(std::shared_ptr<CadObject> entry);
    // Lets go of the default entry without telling the document.
    std::shared_ptr<CadObject> ReleaseDefaultEntry()
    {
        std::shared_ptr<CadObject> entry = std::move(defaultEntry_);
        defaultEntry_ = nullptr;
        return entry;
    }

protected:
    CadDictionaryWithDefault(const CadDictionaryWithDefault &other) = default;

private:
    std::shared_ptr<CadObject> defaultEntry_;
};

// A named text value of the variable dictionary.
class DictionaryVariable : public NonGraphicalObject, public IDxfClassDefined {
public:
    static constexpr const char *CurrentAnnotationScale = "CANNOSCALE";
    static constexpr const char *CurrentMultiLeaderStyle = "CMLEADERSTYLE";
    static constexpr const char *CurrentTableStyle = "CTABLESTYLE";
    static constexpr const char *WipeoutFrame = "WIPEOUTFRAME";

    DictionaryVariable() = default;
    DictionaryVariable(const std::string &name, std::optional<std::string> value)
        : value_(std::move(value))
    {
        initName(name);
    }

    std::string ObjectName() const override { return "DICTIONARYVAR"; }
    std::string SubclassMarker() const override { return "DictionaryVariables"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.DictionaryVariable"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<DictionaryVariable>(new DictionaryVariable(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("DictionaryVariable");
    }

    std::optional<std::string> Value() const { return value_; }
    void SetValue(std::optional<std::string> value) { value_ = std::move(value); }
    int32_t ObjectSchemaNumber() const { return schema_; }
    void SetObjectSchemaNumber(int32_t number) { schema_ = number; }

protected:
    DictionaryVariable(const DictionaryVariable &other) = default;

private:
    std::optional<std::string> value_;
    int32_t schema_ = 0;
};

// A record of group codes and values.
class XRecord : public NonGraphicalObject {
public:
    class Entry {
    public:
        Entry(XRecord &owner, int32_t code, DxfValue value)
            : owner_(&owner), code_(code), value_(std::move(value))
        {
        }
        XRecord &Owner() const { return *owner_; }
        int32_t Code() const { return code_; }
        const DxfValue &Value() const { return value_; }
        // Replaces the value (a handle by the object it names, when a record is built).
        void SetValue(DxfValue value) { value_ = std::move(value); }
        GroupCodeValueType GroupCode() const { return GroupCodeValue::TransformValue(code_); }
        // Whether the code carries a handle.
        bool HasLinkedObject() const;
        // The referenced object when it is in the record's document (both possibly none).
        std::shared_ptr<CadObject> GetReference() const;
        // "{Code}:{Value}".
        std::string ToString() const;

    private:
        XRecord *owner_;
        int32_t code_;
        DxfValue value_;
    };

    XRecord() = default;
    explicit XRecord(const std::string &name) { initName(name); }

    std::string ObjectName() const override { return "XRECORD"; }
    ObjectType GetObjectType() const override { return ObjectType::XRECORD; }
    std::string SubclassMarker() const override { return "AcDbXrecord"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.XRecord"; }
    // The same codes and values, owned by the copy.
    std::shared_ptr<CadObject> Clone() const override;

    DictionaryCloningFlags CloningFlags() const { return cloningFlags_; }
    void SetCloningFlags(DictionaryCloningFlags flags) { cloningFlags_ = flags; }

    const std::vector<std::unique_ptr<Entry>> &Entries() const { return entries_; }
    Entry &CreateEntry(int32_t code, DxfValue value);
    void Clear() { entries_.clear(); }

protected:
    XRecord(const XRecord &other) : NonGraphicalObject(other), cloningFlags_(other.cloningFlags_)
    {
    }

private:
    DictionaryCloningFlags cloningFlags_ = DictionaryCloningFlags::NotApplicable;
    std::vector<std::unique_ptr<Entry>> entries_;
};

// An object read from a file whose class the library does not model.
class UnknownNonGraphicalObject : public NonGraphicalObject {
public:
    explicit UnknownNonGraphicalObject(std::shared_ptr<DxfClass> dxfClass)
        : dxfClass_(std::move(dxfClass))
    {
    }

    ~UnknownNonGraphicalObject() override { Kept.ReleaseOwned(*this); }

    std::shared_ptr<DxfClass> GetDxfClass() const { return dxfClass_; }
    // The record as a DWG file held it (null when read from DXF); a copy has none.
    std::shared_ptr<DwgRawRecord> RawRecord;
    // The groups after the common part as a DXF file held them, and the objects it owns.
    DxfKeptRecord Kept;
    std::string ObjectName() const override { return dxfClass_ ? dxfClass_->DxfName : "UNKNOWN"; }
    ObjectType GetObjectType() const override { return ObjectType::UNDEFINED; }
    std::string SubclassMarker() const override
    {
        return dxfClass_ ? dxfClass_->CppClassName : "AcDbEntity";
    }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.UnknownNonGraphicalObject";
    }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<UnknownNonGraphicalObject>(new UnknownNonGraphicalObject(*this));
    }

protected:
    UnknownNonGraphicalObject(const UnknownNonGraphicalObject &other)
        : NonGraphicalObject(other), dxfClass_(other.dxfClass_)
    {
        Kept.Groups = other.Kept.Groups;
        Kept.ReadVersion = other.Kept.ReadVersion;
    }

private:
    std::shared_ptr<DxfClass> dxfClass_;
};

// The stand-in of an object written by an application the reader does not know.
class ProxyObject : public NonGraphicalObject {
public:
    ProxyObject() = default;

    std::string ObjectName() const override { return "ACAD_PROXY_OBJECT"; }
    std::string SubclassMarker() const override { return "AcDbProxyObject"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.ProxyObject"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<ProxyObject>(new ProxyObject(*this));
    }

    std::shared_ptr<DxfClass> GetDxfClass() const { return dxfClass_; }
    void SetDxfClass(std::shared_ptr<DxfClass> dxfClass) { dxfClass_ = std::move(dxfClass); }
    const std::vector<uint8_t> &BinaryData() const { return binaryData_; }
    void SetBinaryData(std::vector<uint8_t> data) { binaryData_ = std::move(data); }
    const std::vector<uint8_t> &Data() const { return data_; }
    void SetData(std::vector<uint8_t> data) { data_ = std::move(data); }
    int32_t MaintenanceVersion() const { return maintenanceVersion_; }
    void SetMaintenanceVersion(int32_t version) { maintenanceVersion_ = version; }
    int32_t ProxyClassId() const { return proxyClassId_; }
    void SetProxyClassId(int32_t id) { proxyClassId_ = id; }
    ACadVersion Version() const { return version_; }
    void SetVersion(ACadVersion version) { version_ = version; }
    bool OriginalDataFormatDxf() const { return originalDataFormatDxf_; }
    void SetOriginalDataFormatDxf(bool dxf) { originalDataFormatDxf_ = dxf; }
    // The class's number; 0 while no class is set.
    int32_t ClassNumber() const { return dxfClass_ ? dxfClass_->ClassNumber : 0; }
    // MaintenanceVersion * 65536 combined with Version.
    int32_t DrawingFormat() const
    {
        return (maintenanceVersion_ * 65536) | static_cast<int32_t>(version_);
    }

protected:
    ProxyObject(const ProxyObject &other) = default;

private:
    std::shared_ptr<DxfClass> dxfClass_;
    std::vector<uint8_t> binaryData_, data_;
    int32_t maintenanceVersion_ = 0;
    int32_t proxyClassId_ = 499;
    ACadVersion version_ = static_cast<ACadVersion>(0);
    bool originalDataFormatDxf_ = false;
};

// An object that holds a place in a dictionary and nothing else.
class AcdbPlaceHolder : public NonGraphicalObject, public IDxfClassDefined {
public:
    AcdbPlaceHolder() = default;
    std::string ObjectName() const override { return "ACDBPLACEHOLDER"; }
    ObjectType GetObjectType() const override { return ObjectType::ACDBPLACEHOLDER; }
    std::string SubclassMarker() const override { return "AcDbPlaceHolder"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.AcdbPlaceHolder"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        return std::shared_ptr<AcdbPlaceHolder>(new AcdbPlaceHolder(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("AcdbPlaceHolder");
    }

protected:
    AcdbPlaceHolder(const AcdbPlaceHolder &other) = default;
};

} // namespace ostrel::document
