// The base of the DXF section readers: the group loop of one record, the codes every entity and
// every object shares, the fallback onto a class's declared DXF map, the 102 groups, the heads of
// table and object records, and the extended-data and cell-value readers.
//
// Plugging in a reader for one entity kind:
//   1. Write the reader as a free function of the `EntityReader` shape in a file of its own and
//      declare it in dxf_entity_readers.h:
//          bool readFoo(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl,
//                       document::DxfMap &map, std::string_view subclass);
//      It is entered on the group to look at and returns true when it took that group. It reads
//      through `base.Reader()`, may fall back on `base.tryAssignCurrentValue` and
//      `base.readEntitySubclassMap`, and when it read ahead it leaves the first group it did not
//      take current and sets `base.lockPointer`.
//   2. Point the kind's row in dxf_entity_dispatch.cpp at it: the reader and the factory of the
//      kind's template (`MakeTemplate`). A reader of a whole run of records (POLYLINE) goes in
//      the row's `Record` slot instead and returns the template itself.
// Object kinds plug into the OBJECTS reader the same way, with this base's `readCommonCodes`
// and `readCommonObjectData`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "document/class_descriptor.h"
#include "document/dxf_map.h"
#include "document/dxf_kept_groups.h"
#include "document/side_records.h"
#include "dxf/reader/dxf_stream_reader.h"
#include "io/cad_exception.h"
#include "io/dxf_document_builder.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/cad_template.h"
#include "io/templates/cad_value_template.h"

namespace ostrel::dxf {

class DxfSectionReaderBase;
struct EntityDispatchRow;

// A per-kind entity reader: (base, template, map of the record, subclass marker or empty) →
// whether it took the current group.
using EntityReader = bool (*)(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map,
                              std::string_view subclass);

using io::CadValueTemplate;

// Takes what record reads hand to the builder, for records read apart from it (on another
// thread) and replayed later in file order.
class IRecordSink {
public:
    virtual ~IRecordSink() = default;
    virtual void Notify(const std::string &message, io::NotificationType type, std::exception_ptr exception) = 0;
    virtual void AddTemplate(std::shared_ptr<io::ICadObjectTemplate> tmpl) = 0;
    // An entity record's template, to be filed as FileEntityTemplate files it.
    virtual void FileEntity(std::shared_ptr<io::CadEntityTemplate> tmpl) = 0;
};

class DxfSectionReaderBase {
public:
    DxfSectionReaderBase(IDxfStreamReader &reader, io::DxfDocumentBuilder &builder);
    virtual ~DxfSectionReaderBase() = default;
    DxfSectionReaderBase(const DxfSectionReaderBase &) = delete;
    DxfSectionReaderBase &operator=(const DxfSectionReaderBase &) = delete;

    // Reads the section from its first record to its ENDSEC group.
    virtual void Read() = 0;

    IDxfStreamReader &Reader() { return _reader; }
    io::DxfDocumentBuilder &Builder() { return _builder; }
    bool Failsafe() const { return _builder.Configuration.Failsafe; }
    // Whether the builder's version reads entities in the form without subclass markers (R12
    // and older, or a file without a version).
    bool LegacyForm() const;

    // The map of a class, made once per reader and shared with the records of the class.
    const document::DxfMap &SharedMap(const document::ClassDescriptor &type) { return recordMapOf(type).Map; }

    // Value of the last subclass marker of the current record.
    std::string currentSubclass;
    // Set by a reader that read ahead and left the first group it did not take current; the
    // record loop then does not advance once.
    bool lockPointer = false;

    // One entity record of BLOCKS or ENTITIES by its DXF name (dxf_entity_dispatch.cpp): the
    // template, or null for a record that is skipped or discarded. Entered on the record's 0
    // group, left on the 0 group of the next record.
    std::shared_ptr<io::CadEntityTemplate> readEntity();
    std::shared_ptr<io::CadEntityTemplate> readEntityRecord();

    // The group loop of one entity record, entered on the record's 0 group and left on the 0
    // group of the next record. `reader` is any callable of the EntityReader shape without the
    // base argument.
    template <class F>
    io::CadEntityTemplate &readEntityCodes(io::CadEntityTemplate &tmpl, const document::ClassDescriptor &type,
                                          F &&reader)
    {
        return entityCodeLoop(
            tmpl, type, [](int) { return false; },
            [&](io::CadEntityTemplate &t, document::DxfMap &m) { return reader(t, m, std::string_view{}); },
            [this](io::CadEntityTemplate &t, bool &isExtendedData, const document::DxfMap &m, int) {
                readCommonEntityCodes(t, isExtendedData, m);
            });
    }
    template <class T, class F> io::CadEntityTemplate &readEntityCodes(io::CadEntityTemplate &tmpl, F &&reader)
    {
        return readEntityCodes(tmpl, T::DxfDescriptor(), std::forward<F>(reader));
    }
    // The loop with a per-kind reader of the EntityReader shape. `leavesCommonCodes` tells that
    // the reader takes none of the common entity codes (IsCommonEntityCode); they then go to
    // readCommonEntityCodes without it.
    io::CadEntityTemplate &readEntityCodes(io::CadEntityTemplate &tmpl, const document::ClassDescriptor &type,
                                          EntityReader reader, bool leavesCommonCodes = false);

    // readEntityCodes(tmpl, type, R, true) with R called directly: the loop of a reader that
    // leaves the common entity codes to them, made in dxf_section_reader_base.cpp for the readers
    // of dxf_primitive_readers.h.
    template <EntityReader R>
    static void ReadEntityCodesOf(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl,
                                  const document::ClassDescriptor &type);

    // Layer, line type, material, colour book; the rest through the "AcDbEntity" map, then
    // the object codes.
    void readCommonEntityCodes(io::CadEntityTemplate &tmpl, bool &isExtendedData, const document::DxfMap &map);
    // Handle, marker, 102 groups, owner, extended data; anything else is reported unhandled.
    void readCommonCodes(io::CadTemplate &tmpl, bool &isExtendedData, const document::DxfMap *map);

    // The current group onto the object through the class map of `currentSubclass`.
    bool tryAssignCurrentValue(document::CadObject &object, const document::DxfMap &map);
    bool tryAssignCurrentValue(document::CadObject &object, const document::DxfClassMap &map);
    // A value the property's setter refused: the nearest valid one (1 for a zero) or none, named
    // in a notification.
    void keepRefusedValue(document::CadObject &object, const document::DxfProperty &property,
                          const document::DxfValue &value, const CadException &refused);

    // The class map of the object's own marker in `map`; a missing marker is a missing-key error.
    // For classes whose marker is fixed per class: the answer for the map of the record being read
    // is remembered for the object's exact type.
    const document::DxfClassMap &ownClassMap(const document::CadObject &object, const document::DxfMap &map);

    // The reader of kinds without codes of their own: the class map of `subclass`, or of the
    // entity's own marker when it is empty.
    bool readEntitySubclassMap(io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
    static bool ReadEntitySubclassMap(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl,
                                      document::DxfMap &map, std::string_view subclass)
    {
        return base.readEntitySubclassMap(tmpl, map, subclass);
    }

    // The current group as kept as read; a handle-valued group is kept as a reference, resolved
    // at build.
    document::DxfKeptGroup keptGroup() const;
    void keepGroup(document::DxfKeptRecord &kept) { kept.Groups.push_back(keptGroup()); }

    // Entered on a 102 group that opens a group, left on its closing 102 group.
    void readDefinedGroups(io::CadTemplate &tmpl);
    void readDefinedGroups(std::optional<uint64_t> &xdictHandle, io::HandleSet &reactors);
    io::HandleSet readReactors();

    // The head of an object record up to its first 100 group (left current).
    void readCommonObjectData(io::CadTemplate &tmpl);
    // The head of a table record up to the next 0 or 100 group.
    void readCommonObjectData(std::string &name, uint64_t &handle, std::optional<uint64_t> &ownerHandle,
                              std::optional<uint64_t> &xdictHandle, io::HandleSet &reactors);

    // Extended data from a 1001 group; left on the first group below 1000.
    void readExtendedData(io::InsertionMap<std::string, io::XDataRecords> &edata);
    // A value block; left on its closing 304 group, or on the first group after it when the
    // block has none (the group is left current: lockPointer).
    CadValueTemplate readCadValue(std::shared_ptr<document::CadValue> value);
    static bool endsUnterminatedValue(int code);

    // Rethrows the library failure being handled with the record it came from named in its
    // message: "a FIELD object", "a HELIX entity", with the handle when it was read.
    [[noreturn]] static void rethrowNaming(const std::string &record, uint64_t handle);

    // A notification through the builder.
    void notify(const std::string &message, io::NotificationType type, std::exception_ptr exception = nullptr)
    {
        if (sink_) sink_->Notify(message, type, std::move(exception));
        else _builder.Notify(message, type, std::move(exception));
    }
    // A template read with a record, registered with the builder.
    void AddTemplate(std::shared_ptr<io::ICadObjectTemplate> tmpl)
    {
        if (sink_) sink_->AddTemplate(std::move(tmpl));
        else _builder.AddTemplate(std::move(tmpl));
    }
    // Records read from now on hand their notifications and templates to `sink` (null: the
    // builder).
    void SetSink(IRecordSink *sink) { sink_ = sink; }
    // Whether anybody listens (messages of unhandled groups are only built then).
    bool listening() const { return !_builder.OnNotification.Empty(); }

protected:
    IDxfStreamReader &_reader;
    io::DxfDocumentBuilder &_builder;
    IRecordSink *sink_ = nullptr;

    // The map of the records of one class with its "AcDbEntity" class map, made on the first
    // record of the class this reader meets; the records of the class share it (readers only
    // look maps up, they never change them).
    struct RecordMap {
        const document::ClassDescriptor *Type;
        document::DxfMap Map;
        const document::DxfClassMap *Entity;
    };
    RecordMap &recordMapOf(const document::ClassDescriptor &type)
    {
        if (lastRecordMap_ && lastRecordMap_->Type == &type) return *lastRecordMap_;
        return findRecordMap(type);
    }
    RecordMap &findRecordMap(const document::ClassDescriptor &type);
    // The group loop of an entity record: groups `skip` passes over go straight to `common`,
    // the others to `take` first; extended data and a locked pointer keep the current group.
    template <class Skip, class Take, class Common>
    io::CadEntityTemplate &entityCodeLoop(io::CadEntityTemplate &tmpl, const document::ClassDescriptor &type,
                                          Skip &&skip, Take &&take, Common &&common)
    {
        _reader.ReadNext();
        RecordMap &cached = recordMapOf(type);
        document::DxfMap &map = cached.Map;
        RecordEntityMap recordMap(*this, map, cached.Entity);
        for (int code = _reader.Code(); code != 0; code = _reader.Code()) {
            bool handled = false;
            if (!skip(code)) {
                handled = take(tmpl, map);
                if (!handled) code = _reader.Code();
            }
            if (!handled) {
                bool isExtendedData = false;
                common(tmpl, isExtendedData, map, code);
                if (isExtendedData) continue;
            }
            if (lockPointer) {
                lockPointer = false;
                continue;
            }
            if (_reader.Code() != 0) _reader.ReadNext();
        }
        return tmpl;
    }

private:
    void notifyUnhandled();
    void notifyUnidentifiedSubclass(const io::CadTemplate &tmpl);
    // The bodies of readCommonEntityCodes and readCommonCodes for the group of code `code`.
    void commonEntityCodes(io::CadEntityTemplate &tmpl, bool &isExtendedData, const document::DxfMap &map,
                           int code);
    void commonCodes(io::CadTemplate &tmpl, bool &isExtendedData, const document::DxfMap *map, int code);

    // The list of the application named by the current 1001 group (a name met before in
    // another case is that name's list; the same name twice is a duplicate key).
    io::XDataRecords &extendedDataList(io::InsertionMap<std::string, io::XDataRecords> &edata);
    // The "AcDbEntity" class map of `map`: looked up once per record for the map of the record
    // being read.
    const document::DxfClassMap *entityClassMap(const document::DxfMap &map);

    // Makes `map` the map of the record being read for its lifetime (records read inside
    // another one restore the outer map on leaving).
    class RecordEntityMap {
    public:
        RecordEntityMap(DxfSectionReaderBase &base, const document::DxfMap &map,
                        const document::DxfClassMap *entityMap)
            : base_(base), map_(base.recordMap_), entity_(base.recordEntityMap_)
        {
            base.recordMap_ = &map;
            base.recordEntityMap_ = entityMap;
        }
        ~RecordEntityMap()
        {
            base_.recordMap_ = map_;
            base_.recordEntityMap_ = entity_;
        }
        RecordEntityMap(const RecordEntityMap &) = delete;
        RecordEntityMap &operator=(const RecordEntityMap &) = delete;

    private:
        DxfSectionReaderBase &base_;
        const document::DxfMap *map_;
        const document::DxfClassMap *entity_;
    };

    const document::DxfMap *recordMap_ = nullptr;
    const document::DxfClassMap *recordEntityMap_ = nullptr;
    // The last answer of ownClassMap for a record's map.
    const document::DxfMap *ownMap_ = nullptr;
    const std::type_info *ownType_ = nullptr;
    const document::DxfClassMap *own_ = nullptr;
    // The dispatch row of the last entity record (records of one kind come in runs).
    const EntityDispatchRow *lastRow_ = nullptr;
    // Held apart so that a map stays where it is while more are made.
    std::vector<std::unique_ptr<RecordMap>> recordMaps_;
    RecordMap *lastRecordMap_ = nullptr;
    // The records of the extended-data block being read.
    io::XDataRecords xdataRecords_;
};

} // namespace ostrel::dxf
