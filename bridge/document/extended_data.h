// Extended data: per application id, an ordered list of typed records (group codes 1000 to
// 1071 after the 1001 application name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/dxf_value.h"
#include "document/group_code.h"
#include "io/strings.h"
#include "math/vector.h"

namespace ostrel::document {

class AppId;
class CadDocument;
class CadObject;
class Layer;

// One record of extended data: its group code and its value.
class ExtendedDataRecord {
public:
    ExtendedDataRecord(DxfCode code, DxfValue value) : code_(code), rawValue_(std::move(value)) {}
    virtual ~ExtendedDataRecord() = default;

    DxfCode Code() const { return code_; }
    const DxfValue &RawValue() const { return rawValue_; }

    // "{code name}:{value}" ("ExtendedDataAsciiString:text").
    std::string ToString() const;

    // The record for a value of a DXF value kind; None is not supported.
    static std::shared_ptr<ExtendedDataRecord> Create(GroupCodeValueType kind,
                                                      const DxfValue &value);

protected:
    void setRawValue(DxfValue value) { rawValue_ = std::move(value); }

private:
    DxfCode code_;
    DxfValue rawValue_;
};

// A record whose value has the type T.
template <class T>
class ExtendedDataRecordOf : public ExtendedDataRecord {
public:
    ExtendedDataRecordOf(DxfCode code, T value) : ExtendedDataRecord(code, DxfValue(std::move(value))) {}

    // Invalid cast when the raw value holds another type.
    T Value() const { return RawValue().template Get<T>(); }
    void SetValue(T value) { setRawValue(DxfValue(std::move(value))); }
};

// A record that refers to an object by handle.
class IExtendedDataHandleReference {
public:
    virtual ~IExtendedDataHandleReference() = default;
    virtual uint64_t Value() const = 0;
    // The object of the handle in the document, or null.
    virtual std::shared_ptr<CadObject> ResolveReference(const CadDocument &document) const = 0;
};

// A handle of an object of class T.
template <class T>
class ExtendedDataReference : public ExtendedDataRecordOf<uint64_t>,
                              public IExtendedDataHandleReference {
public:
    ExtendedDataReference(DxfCode code, uint64_t handle) : ExtendedDataRecordOf<uint64_t>(code, handle) {}
    uint64_t Value() const override { return ExtendedDataRecordOf<uint64_t>::Value(); }
    // The object of the handle when it is of class T; null otherwise.
    std::shared_ptr<CadObject> ResolveReference(const CadDocument &document) const override;
};

class ExtendedDataString : public ExtendedDataRecordOf<std::string> {
public:
    explicit ExtendedDataString(std::string value)
        : ExtendedDataRecordOf(DxfCode::ExtendedDataAsciiString, std::move(value)) {}
};

// An opening "{" or closing "}" of a group.
class ExtendedDataControlString : public ExtendedDataRecord {
public:
    explicit ExtendedDataControlString(bool isClosing)
        : ExtendedDataRecord(DxfCode::ExtendedDataControlString,
                             DxfValue(std::string(isClosing ? "}" : "{"))),
          isClosing_(isClosing) {}

    bool IsClosing() const { return isClosing_; }
    void SetIsClosing(bool closing)
    {
        isClosing_ = closing;
        setRawValue(DxfValue(std::string(closing ? "}" : "{")));
    }
    char Value() const { return isClosing_ ? '}' : '{'; }

    // A new opening or closing record on every call.
    static std::shared_ptr<ExtendedDataControlString> Open()
    {
        return std::make_shared<ExtendedDataControlString>(false);
    }
    static std::shared_ptr<ExtendedDataControlString> Close()
    {
        return std::make_shared<ExtendedDataControlString>(true);
    }

private:
    bool isClosing_;
};

class ExtendedDataLayer : public ExtendedDataReference<Layer> {
public:
    explicit ExtendedDataLayer(uint64_t handle)
        : ExtendedDataReference(DxfCode::ExtendedDataLayerName, handle) {}
};

class ExtendedDataBinaryChunk : public ExtendedDataRecordOf<std::vector<uint8_t>> {
public:
    explicit ExtendedDataBinaryChunk(std::vector<uint8_t> value)
        : ExtendedDataRecordOf(DxfCode::ExtendedDataBinaryChunk, std::move(value)) {}
};

class ExtendedDataHandle : public ExtendedDataReference<CadObject> {
public:
    explicit ExtendedDataHandle(uint64_t handle)
        : ExtendedDataReference(DxfCode::ExtendedDataHandle, handle) {}
};

#define OSTREL_XDATA_RECORD(Class, Type, Code)                                                \
    class Class : public ExtendedDataRecordOf<Type> {                                          \
    public:                                                                                    \
        explicit Class(Type value) : ExtendedDataRecordOf(DxfCode::Code, value) {}             \
    };
OSTREL_XDATA_RECORD(ExtendedDataCoordinate, math::XYZ, ExtendedDataXCoordinate)
OSTREL_XDATA_RECORD(ExtendedDataWorldCoordinate, math::XYZ, ExtendedDataWorldXCoordinate)
OSTREL_XDATA_RECORD(ExtendedDataDisplacement, math::XYZ, ExtendedDataWorldXDisp)
OSTREL_XDATA_RECORD(ExtendedDataDirection, math::XYZ, ExtendedDataWorldXDir)
OSTREL_XDATA_RECORD(ExtendedDataReal, double, ExtendedDataReal)
OSTREL_XDATA_RECORD(ExtendedDataDistance, double, ExtendedDataDist)
OSTREL_XDATA_RECORD(ExtendedDataScale, double, ExtendedDataScale)
OSTREL_XDATA_RECORD(ExtendedDataInteger16, int16_t, ExtendedDataInteger16)
OSTREL_XDATA_RECORD(ExtendedDataInteger32, int32_t, ExtendedDataInteger32)
#undef OSTREL_XDATA_RECORD

// The records of one application, in order.
class ExtendedData {
public:
    ExtendedData() = default;
    explicit ExtendedData(std::vector<std::shared_ptr<ExtendedDataRecord>> records)
        : Records(std::move(records)) {}

    std::vector<std::shared_ptr<ExtendedDataRecord>> Records;

    // Frames the records with an opening and a closing control string where they lack one.
    void AddControlStrings();
};

// The extended data of one object, keyed by the application-id objects themselves (not by
// their names), in insertion order.
class ExtendedDataDictionary {
public:
    using Entry = std::pair<std::shared_ptr<AppId>, std::shared_ptr<ExtendedData>>;

    explicit ExtendedDataDictionary(CadObject *owner) : owner_(owner) {}
    ExtendedDataDictionary(const ExtendedDataDictionary &) = delete;
    ExtendedDataDictionary &operator=(const ExtendedDataDictionary &) = delete;

    CadObject *Owner() const { return owner_; }
    // The owner's document, or null.
    CadDocument *Document() const;

    size_t Count() const;
    bool Empty() const;
    void Clear();

    // Adds data under an application id; inside a document the id becomes the document's
    // record of that name (added to its table when missing). A present id is a duplicate key.
    ExtendedData &Add(std::shared_ptr<AppId> appId, ExtendedData data);
    ExtendedData &Add(std::shared_ptr<AppId> appId);
    ExtendedData &Add(const std::string &name);
    ExtendedData &Add(const std::string &name, ExtendedData data);
    // Adds a copy of the records under the id as given, without consulting the document.
    ExtendedData &Add(std::shared_ptr<AppId> appId,
                      const std::vector<std::shared_ptr<ExtendedDataRecord>> &records);

    bool ContainsKey(const AppId &appId) const { return find(appId) != nullptr; }
    // Case-sensitive.
    bool ContainsKeyName(const std::string &name) const;

    // Key not found when absent; by name without regard to case.
    ExtendedData &Get(const AppId &appId);
    ExtendedData &Get(const std::string &name);
    bool TryGet(const AppId &appId, ExtendedData *&data);
    bool TryGet(const std::string &name, ExtendedData *&data);

    // The data stored under the name (without regard to case), else adds data under a new id.
    ExtendedData &TryAdd(const std::string &name, ExtendedData data);

    // The data by application name; two names that differ only in case are a duplicate key.
    std::unordered_map<std::string, ExtendedData, io::NameHash, io::NameEqual>
    GetExtendedDataByName() const;

    // The (id, data) pairs in insertion order.
    const std::vector<Entry> &Entries() const;
    std::vector<Entry>::const_iterator begin() const { return Entries().begin(); }
    std::vector<Entry>::const_iterator end() const { return Entries().end(); }

    // Re-adds every pair so the keys become the document's application ids.
    void BindToDocument(CadDocument &document);
    // Replaces every application id by a detached clone.
    void DetachFromDocument();

private:
    static const std::vector<Entry> &none();
    const Entry *find(const AppId &appId) const;
    Entry *findByName(const std::string &name);
    ExtendedData &insert(std::shared_ptr<AppId> appId, ExtendedData data);
    std::shared_ptr<AppId> resolve(std::shared_ptr<AppId> appId, CadDocument &document) const;

    // The entries, kept with the owner's rarely used links (most objects carry no extended
    // data); null while there are none.
    std::vector<Entry> *entries() const;
    std::vector<Entry> &makeEntries();

    CadObject *owner_;
};

} // namespace ostrel::document
