/*
 * Holds what the section readers share: handing the groups of a record to properties, and reading
 * extended data, reactor lists and typed values. A group of an entity that its own reader declines
 * goes to commonEntityCodes, from there to the "AcDbEntity" class map, then to commonCodes, which
 * reports what is left. A return of true means the group is used up, false that somebody else
 * should look at it. The methods work on the current group of one stream reader, so where each of
 * them leaves it matters. The last subclass marker, in currentSubclass, selects the class map
 * where no other is named.
 */
#include "dxf/reader/dxf_section_reader_base.h"

#include <cstdio>

#include <iterator>
#include <string>

#include "document/dxf_property.h"
#include "dxf/reader/dxf_entity_readers.h"
#include "dxf/reader/dxf_primitive_readers.h"
#include "document/extended_data.h"
#include "document/layer.h"
#include "entities/entity.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::dxf {

using document::DxfCode;
using document::DxfReferenceType;
using io::NotificationType;

namespace {

// The same factor as in the primitive readers, so an angle gives the same double whether it is set
// directly or through a class map.
constexpr double kDegreesToRadians = 0.017453292519943295;

CadException missingKey(std::string_view key)
{
    return CadException(ErrorKind::KeyNotFound,
                        "The given key '" + std::string(key) + "' was not present in the dictionary.");
}

// The name of a DxfCode member of the extended-data range, or the number.
std::string xdataCodeName(int code)
{
    // Serves the warning about codes that readExtendedData has no case for, such as a 1020 that
    // does not follow its 1010. A code outside the list, say 1050, appears as its number.
    switch (code) {
    case 1000: return "ExtendedDataAsciiString";
    case 1001: return "ExtendedDataRegAppName";
    case 1002: return "ExtendedDataControlString";
    case 1003: return "ExtendedDataLayerName";
    case 1004: return "ExtendedDataBinaryChunk";
    case 1005: return "ExtendedDataHandle";
    case 1010: return "ExtendedDataXCoordinate";
    case 1011: return "ExtendedDataWorldXCoordinate";
    case 1012: return "ExtendedDataWorldXDisp";
    case 1013: return "ExtendedDataWorldXDir";
    case 1020: return "ExtendedDataYCoordinate";
    case 1021: return "ExtendedDataWorldYCoordinate";
    case 1022: return "ExtendedDataWorldYDisp";
    case 1023: return "ExtendedDataWorldYDir";
    case 1030: return "ExtendedDataZCoordinate";
    case 1031: return "ExtendedDataWorldZCoordinate";
    case 1032: return "ExtendedDataWorldZDisp";
    case 1033: return "ExtendedDataWorldZDir";
    case 1040: return "ExtendedDataReal";
    case 1041: return "ExtendedDataDist";
    case 1042: return "ExtendedDataScale";
    case 1070: return "ExtendedDataInteger16";
    case 1071: return "ExtendedDataInteger32";
    default: return std::to_string(code);
    }
}

} // namespace

DxfSectionReaderBase::DxfSectionReaderBase(IDxfStreamReader &reader, io::DxfDocumentBuilder &builder)
    : _reader(reader), _builder(builder)
{
}

bool DxfSectionReaderBase::LegacyForm() const
{
    // Files up to AC1009 carry no subclass markers (group 100), so their records cannot be divided
    // by them.
    auto version = _builder.Version();
    return version <= document::ACadVersion::AC1009;
}

// The bodies of readCommonEntityCodes and readCommonCodes, inlined into the group loop of
// entity records.
[[gnu::always_inline]] inline void DxfSectionReaderBase::commonCodes(io::CadTemplate &tmpl, bool &isExtendedData,
                                                                     const document::DxfMap *map, int code)
{
    // The flag is true only after a 1001. readExtendedData then has already moved to the first
    // group behind the extended data, and a caller that stepped on would lose that group.
    isExtendedData = false;
    switch (code) {
    case 5: tmpl.CadObject->SetHandle(_reader.ValueAsHandle()); return;
    case 100:
        // The marker is kept even when the map does not know it. Lookups by currentSubclass then
        // find no class map and decline the groups until the next marker.
        currentSubclass = _reader.ValueAsString();
        if (map && !map->FindSubClass(currentSubclass)) notifyUnidentifiedSubclass(tmpl);
        return;
    case 102: readDefinedGroups(tmpl); return;
    // The 330 groups inside a reactor list do not arrive here, as readDefinedGroups consumes them
    // with their 102 pair. What arrives is the owner.
    case 330: tmpl.OwnerHandle = _reader.ValueAsHandle(); return;
    case 1001:
        isExtendedData = true;
        readExtendedData(tmpl.EDataTemplateByAppName);
        return;
    default: notifyUnhandled(); return;
    }
}

// Tries the cheap ways first: codes set directly or put into the template, then codes known to be
// absent from the class map, then the map itself. Only what the map declines reaches commonCodes.
[[gnu::always_inline]] inline void DxfSectionReaderBase::commonEntityCodes(io::CadEntityTemplate &tmpl,
                                                                           bool &isExtendedData,
                                                                           const document::DxfMap &map, int code)
{
    isExtendedData = false;
    switch (code) {
    case 6: tmpl.LineTypeName = _reader.ValueAsString(); return;
    case 8: tmpl.LayerName = _reader.ValueAsString(); return;
    case 67:
        // Kept for files without owners, where it alone tells paper space.
        tmpl.EntityMode = _reader.ValueAsShort() == 1 ? 1 : 0;
        return;
    case 62:
        // The colour index straight onto the entity, as its class map sets it; a refused index
        // takes the map's path, which names it.
        if (_reader.GroupCodeValue() == document::GroupCodeValueType::Int16 && entityClassMap(map)) {
            const int16_t index = _reader.ValueAsShort();
            if (index >= 0 && index <= 257) {
                auto &entity = static_cast<entities::Entity &>(*tmpl.CadObject);
                const document::Color current = entity.GetColor();
                // A true colour set by an earlier group stays and takes the index along; otherwise
                // the index itself becomes the colour.
                entity.SetColor(current.IsTrueColor() ? current.WithStoredIndex(index) : document::Color(index));
                return;
            }
        }
        break;
    // Scale, visibility, line weight and transparency straight onto the entity, converted as
    // the class map converts them (a double, a non-zero short, the short as the enumeration,
    // the alpha value).
    case 48:
    case 60:
    case 370:
    case 440:
        // Without an "AcDbEntity" map nothing is set here, and the code ends in the missing-key
        // error below, just as it would on the map's path.
        if (entityClassMap(map)) {
            auto &entity = static_cast<entities::Entity &>(*tmpl.CadObject);
            switch (code) {
            case 48: entity.SetLineTypeScale(_reader.ValueAsDouble()); return;
            case 60: entity.SetIsInvisible(_reader.ValueAsShort() != 0); return;
            case 370: entity.SetLineWeight(static_cast<document::LineWeightType>(_reader.ValueAsShort())); return;
            default: entity.SetTransparency(document::Transparency::FromAlphaValue(_reader.ValueAsInt())); return;
            }
        }
        break;
    // Codes the "AcDbEntity" class map does not hold.
    case 5:
    case 100:
    case 102:
    case 330:
    case 1001:
        if (!entityClassMap(map)) throw missingKey("AcDbEntity");
        // Goes past the search in the class map, which could not succeed for these codes.
        commonCodes(tmpl, isExtendedData, &map, code);
        return;
    case 92:
    case 160:
    // Accepted without effect. Left to the default they would be searched in the map and, if it
    // does not hold them, reported as unhandled for every group of a long run.
    case 310: return;
    case 347: tmpl.MaterialHandle = _reader.ValueAsHandle(); return;
    case 430: tmpl.BookColorName = _reader.ValueAsString(); return;
    default: break;
    }
    const document::DxfClassMap *entityMap = entityClassMap(map);
    if (!entityMap) throw missingKey("AcDbEntity");
    // Also false for properties that refer to other objects by handle or name; commonCodes then
    // gets a chance at the group.
    if (tryAssignCurrentValue(*tmpl.CadObject, *entityMap)) return;
    commonCodes(tmpl, isExtendedData, &map, code);
}

// Gives the map of one record type, made at its first use and kept for the following records of
// that type. The descriptor is compared by address, so a type has to be passed as the same
// descriptor object every time.
DxfSectionReaderBase::RecordMap &DxfSectionReaderBase::findRecordMap(const document::ClassDescriptor &type)
{
    for (auto &cached : recordMaps_)
        if (cached->Type == &type) return *(lastRecordMap_ = cached.get());
    auto made = std::make_unique<RecordMap>(RecordMap{&type, document::DxfMap::Create(type), nullptr});
    // Entity points into Map, so it is set after the map has reached its final place on the heap.
    // The vector holds pointers; when it grows, the maps stay where they are and the remembered
    // addresses remain valid.
    made->Entity = made->Map.FindSubClass("AcDbEntity");
    recordMaps_.push_back(std::move(made));
    return *(lastRecordMap_ = recordMaps_.back().get());
}

const document::DxfClassMap *DxfSectionReaderBase::entityClassMap(const document::DxfMap &map)
{
    // For the map of the current record the answer is already known, which spares a search by name
    // at each group. Both ways may give null, and the callers test for it.
    return &map == recordMap_ ? recordEntityMap_ : map.FindSubClass("AcDbEntity");
}

// The form for a reader known only at run time. Whether the reader leaves the common codes alone
// is a flag here, and the empty subclass name makes readEntitySubclassMap use the object's own
// marker.
io::CadEntityTemplate &DxfSectionReaderBase::readEntityCodes(io::CadEntityTemplate &tmpl,
                                                             const document::ClassDescriptor &type,
                                                             EntityReader reader, bool leavesCommonCodes)
{
    return entityCodeLoop(
        tmpl, type, [leavesCommonCodes](int code) { return leavesCommonCodes && IsCommonEntityCode(code); },
        [&](io::CadEntityTemplate &t, document::DxfMap &m) { return reader(*this, t, m, {}); },
        [this](io::CadEntityTemplate &t, bool &isExtendedData, const document::DxfMap &m, int code) {
            commonEntityCodes(t, isExtendedData, m, code);
        });
}

// The same loop with the reader as a template argument. There is no flag for the common codes: a
// kind may be instantiated here only if its reader leaves them to the base.
template <EntityReader R>
void DxfSectionReaderBase::ReadEntityCodesOf(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl,
                                             const document::ClassDescriptor &type)
{
    base.entityCodeLoop(
        tmpl, type, [](int code) { return IsCommonEntityCode(code); },
        [&base](io::CadEntityTemplate &t, document::DxfMap &m) { return R(base, t, m, {}); },
        [&base](io::CadEntityTemplate &t, bool &isExtendedData, const document::DxfMap &m, int code) {
            base.commonEntityCodes(t, isExtendedData, m, code);
        });
}

// The template's body stands in this source file, so other files can link only to the kinds
// instantiated here. A further kind needs its own line, or the program does not link.
#define OSTREL_ENTITY_CODES_OF(R)                                                                   \
    template void DxfSectionReaderBase::ReadEntityCodesOf<R>(DxfSectionReaderBase &, io::CadEntityTemplate &, \
                                                             const document::ClassDescriptor &)
OSTREL_ENTITY_CODES_OF(ReadLine);
OSTREL_ENTITY_CODES_OF(ReadPoint);
OSTREL_ENTITY_CODES_OF(ReadCircle);
OSTREL_ENTITY_CODES_OF(ReadArc);
OSTREL_ENTITY_CODES_OF(ReadLwPolyline);
#undef OSTREL_ENTITY_CODES_OF

void DxfSectionReaderBase::readCommonEntityCodes(io::CadEntityTemplate &tmpl, bool &isExtendedData,
                                                 const document::DxfMap &map)
{
    commonEntityCodes(tmpl, isExtendedData, map, _reader.Code());
}

void DxfSectionReaderBase::readCommonCodes(io::CadTemplate &tmpl, bool &isExtendedData, const document::DxfMap *map)
{
    commonCodes(tmpl, isExtendedData, map, _reader.Code());
}

document::DxfKeptGroup DxfSectionReaderBase::keptGroup() const
{
    const auto kind = _reader.GroupCodeValue();
    // Both kinds of handle are stored as a handle value and marked as a reference, which tells
    // them from a plain number of the same value.
    const bool reference = kind == document::GroupCodeValueType::Handle || kind == document::GroupCodeValueType::ObjectId;
    document::DxfKeptGroup group;
    group.Code = _reader.Code();
    group.Reference = reference;
    group.Value = reference ? document::DxfValue(_reader.ValueAsHandle()) : _reader.Value();
    return group;
}

void DxfSectionReaderBase::notifyUnidentifiedSubclass(const io::CadTemplate &tmpl)
{
    notify("[" + tmpl.CadObject->ObjectName() + "] Unidentified subclass " + currentSubclass, NotificationType::Warning);
}

void DxfSectionReaderBase::notifyUnhandled()
{
    // Tested before the text is put together, since an unhandled code may come up at many groups
    // of a large file.
    if (!listening()) return;
    notify("[" + currentSubclass + "] Unhandled dxf code " + std::to_string(_reader.Code()) + " with value " +
               _reader.ValueAsString(),
           NotificationType::None);
}

bool DxfSectionReaderBase::tryAssignCurrentValue(document::CadObject &object, const document::DxfMap &map)
{
    // Before the first marker of a record there is no subclass to choose a map by, so the group is
    // declined.
    if (currentSubclass.empty()) return false;
    const document::DxfClassMap *classMap = map.FindSubClass(currentSubclass);
    if (!classMap) return false;
    return tryAssignCurrentValue(object, *classMap);
}

void DxfSectionReaderBase::keepRefusedValue(document::CadObject &object, const document::DxfProperty &property,
                                            const document::DxfValue &value, const CadException &refused)
{
    // A value the model refuses does not end the read: a zero (a scale) becomes 1, anything else
    // leaves the property as it was, and either change is named.
    std::string used = "the value was left out";
    // Only a zero held as a double is replaced. An integer zero has no double to point at and
    // leaves the property unchanged.
    if (const double *number = value.TryGet<double>(); number && *number == 0) {
        try {
            // A scale of 0 becomes 1 and the warning says so. If the property refuses 1 as well,
            // the text stays at "the value was left out".
            property.SetValue(_reader.Code(), object, document::DxfValue(1.0));
            used = "1 was used";
        } catch (const CadException &) {
        }
    }
    notify(object.ObjectName() + " with handle " + std::to_string(object.Handle()) + ": group " +
               std::to_string(_reader.Code()) + " value " + _reader.ValueAsString() + " was refused (" +
               refused.Message() + "); " + used + ".",
           NotificationType::Warning);
}

// Sets the property that the class map ties to the current code. True also covers a value that was
// counted or refused, because the group is then dealt with; false passes it on to the caller's
// next step.
bool DxfSectionReaderBase::tryAssignCurrentValue(document::CadObject &object, const document::DxfClassMap &map)
{
    try {
        const document::DxfProperty *property = map.DxfProperties().Find(_reader.Code());
        if (!property) return false;
        DxfReferenceType flags = property->ReferenceType();
        // A count is taken without being stored, and the caller does not go on to report it.
        if (document::HasFlag(flags, DxfReferenceType::Count)) return true;
        // Such a value points at another object, which may not have been read yet. It is declined
        // here so that it can go into a template as a name or handle and be resolved in the build.
        if (document::HasFlag(flags, DxfReferenceType::Handle) || document::HasFlag(flags, DxfReferenceType::Name))
            return false;
        document::DxfValue value = _reader.Value();
        if (document::HasFlag(flags, DxfReferenceType::IsAngle)) {
            const double *degrees = value.TryGet<double>();
            if (!degrees)
                throw CadException(ErrorKind::InvalidCast, "The value of an angle must be a double.");
            // The file gives degrees and the model takes radians: 90 becomes 1.5707963.
            value = document::DxfValue(*degrees * kDegreesToRadians);
        }
        try {
            property->SetValue(_reader.Code(), object, value);
        } catch (const CadException &refused) {
            // Only a refusal of the value itself is mended. Other errors, such as a wrong type, go
            // to the outer handler.
            if (refused.Kind() != ErrorKind::ArgumentOutOfRange && refused.Kind() != ErrorKind::InvalidArgument) throw;
            keepRefusedValue(object, *property, value, refused);
        }
        return true;
    } catch (...) {
        // Without the failsafe setting the error ends the read. With it the error is reported and
        // the group declined, so the record goes on with its next group.
        if (!Failsafe()) throw;
        notify("An error occurred while assigning a property using mapper", NotificationType::Error,
               std::current_exception());
        return false;
    }
}

// Chooses the class map by the given name or, when that is empty, by the object's own marker. It
// does not look at currentSubclass, so groups find their property even where the file has no
// marker or an unexpected one. The map must hold the name; otherwise the key error is thrown.
bool DxfSectionReaderBase::readEntitySubclassMap(io::CadEntityTemplate &tmpl, document::DxfMap &map,
                                                 std::string_view subclass)
{
    if (!subclass.empty()) {
        const document::DxfClassMap *classMap = map.FindSubClass(subclass);
        if (!classMap) throw missingKey(subclass);
        return tryAssignCurrentValue(*tmpl.CadObject, *classMap);
    }
    const std::string marker = tmpl.CadObject->SubclassMarker();
    const document::DxfClassMap *classMap = map.FindSubClass(marker);
    if (!classMap) throw missingKey(marker);
    return tryAssignCurrentValue(*tmpl.CadObject, *classMap);
}

const document::DxfClassMap &DxfSectionReaderBase::ownClassMap(const document::CadObject &object,
                                                               const document::DxfMap &map)
{
    // Only the maps of records are remembered: they live as long as this reader.
    const std::type_info &type = typeid(object);
    // Saves building the marker text and searching for it while records of one type follow each
    // other. typeid gives the dynamic type, so an arc passed as its base class is not taken for a
    // circle.
    if (&map == recordMap_ && &map == ownMap_ && &type == ownType_) return *own_;
    const std::string marker = object.SubclassMarker();
    const document::DxfClassMap *found = map.FindSubClass(marker);
    if (!found) throw missingKey(marker);
    if (&map == recordMap_) {
        ownMap_ = &map;
        ownType_ = &type;
        own_ = found;
    }
    return *found;
}

void DxfSectionReaderBase::readDefinedGroups(io::CadTemplate &tmpl)
{
    std::optional<uint64_t> xdict;
    io::HandleSet reactors;
    readDefinedGroups(xdict, reactors);
    // A record may carry a dictionary group and a reactor group, and each call reads one of them.
    // A call that met the reactors brings no dictionary handle and must not wipe out the one found
    // before.
    if (xdict) tmpl.XDictHandle = xdict;
    for (uint64_t handle : reactors) tmpl.ReactorsHandles.Add(handle);
}

// Called on the opening 102. Every branch ends on the closing 102 and leaves it current, so the
// caller steps on once as after any other group.
void DxfSectionReaderBase::readDefinedGroups(std::optional<uint64_t> &xdictHandle, io::HandleSet &reactors)
{
    xdictHandle.reset();
    reactors = io::HandleSet();
    const std::string &value = _reader.ValueAsString();
    if (value == "{ACAD_XDICTIONARY") {
        _reader.ReadNext();
        xdictHandle = _reader.ValueAsHandle();
        _reader.ReadNext();
    } else if (value == "{ACAD_REACTORS") {
        reactors = readReactors();
    } else {
        // The opening group has code 102 itself, so the reader has to move before the test;
        // testing first would end the loop at once and leave the content of the group to the
        // caller.
        do {
            _reader.ReadNext();
        } while (_reader.Code() != 102);
    }
}

io::HandleSet DxfSectionReaderBase::readReactors()
{
    io::HandleSet reactors;
    _reader.ReadNext();
    // Whatever stands before the closing 102 is taken as a handle, without a look at its code.
    while (_reader.Code() != 102) {
        reactors.Add(_reader.ValueAsHandle());
        _reader.ReadNext();
    }
    return reactors;
}

// Reads the groups ahead of the first subclass marker and leaves that marker current. The group 0
// that opens the record is passed over.
void DxfSectionReaderBase::readCommonObjectData(io::CadTemplate &tmpl)
{
    while (_reader.Code() != 100) {
        switch (_reader.Code()) {
        case 0: break;
        case 5: tmpl.CadObject->SetHandle(_reader.ValueAsHandle()); break;
        case 102: readDefinedGroups(tmpl); break;
        case 330: tmpl.OwnerHandle = _reader.ValueAsHandle(); break;
        default:
            if (listening())
                notify("Unhandled dxf code " + std::to_string(_reader.Code()) + " at line " +
                           std::to_string(_reader.Position()) + ".",
                       NotificationType::None);
            break;
        }
        _reader.ReadNext();
    }
}

void DxfSectionReaderBase::readCommonObjectData(std::string &name, uint64_t &handle,
                                                std::optional<uint64_t> &ownerHandle,
                                                std::optional<uint64_t> &xdictHandle, io::HandleSet &reactors)
{
    name.clear();
    handle = 0;
    ownerHandle.reset();
    xdictHandle.reset();
    reactors = io::HandleSet();
    // The call may start on the record's opening group or on a marker. Both also end the loop
    // below, so without this step nothing would be read.
    if (_reader.Code() == 0 || _reader.Code() == 100) _reader.ReadNext();
    while (_reader.Code() != 0 && _reader.Code() != 100) {
        switch (_reader.Code()) {
        case 2: name = _reader.ValueAsString(); break;
        // Entries of the DIMSTYLE table give their handle as 105, other records as 5.
        case 5:
        case 105: handle = _reader.ValueAsHandle(); break;
        case 102: readDefinedGroups(xdictHandle, reactors); break;
        case 330: ownerHandle = _reader.ValueAsHandle(); break;
        default:
            if (listening())
                notify("Unhandled dxf code " + std::to_string(_reader.Code()) + " at line " +
                           std::to_string(_reader.Position()) + ".",
                       NotificationType::None);
            break;
        }
        _reader.ReadNext();
    }
}

// Called on a 1001, it reads all the blocks that follow one another and returns with the first
// code below 1000 current. For 1001 ACAD, 1000 "a", 1070 5, 0 LINE the list of ACAD gets two
// records and the reader stands on the 0.
void DxfSectionReaderBase::readExtendedData(io::InsertionMap<std::string, io::XDataRecords> &edata)
{
    // The records of a block are gathered in xdataRecords_ and moved to their list at the end of
    // the block (or when it fails), which then is allocated once and at its size.
    io::XDataRecords *records = nullptr;
    auto flush = [&] {
        if (!records || xdataRecords_.empty()) return;
        records->insert(records->end(), std::make_move_iterator(xdataRecords_.begin()),
                        std::make_move_iterator(xdataRecords_.end()));
        xdataRecords_.clear();
    };
    xdataRecords_.clear();
    try {
        for (;;) {
            // At this point records still points to the list of the block before, so its contents
            // have to be moved there before the next list is looked up.
            flush();
            records = &extendedDataList(edata);
            _reader.ReadNext();
            // A block without records leaves an empty list under its name.
            if (_reader.Code() < 1000) return flush();
            while (_reader.Code() != 1001) {
                std::shared_ptr<document::ExtendedDataRecord> record;
                int code = _reader.Code();
                switch (code) {
                case 1000: record = std::make_shared<document::ExtendedDataString>(_reader.ValueAsString()); break;
                case 1002:
                    // True stands for the closing brace; any other text counts as the opening one.
                    record = std::make_shared<document::ExtendedDataControlString>(_reader.ValueAsString() == "}");
                    break;
                case 1003: {
                    std::shared_ptr<document::Layer> layer;
                    const std::string &layerName = _reader.ValueAsString();
                    // The record keeps the handle of the layer, not its name, so the layer must
                    // already be in the builder's table. If it is not, no record is made and the
                    // warning takes its place.
                    if (_builder.Layers && _builder.Layers->TryGetValue(layerName, layer))
                        record = std::make_shared<document::ExtendedDataLayer>(layer->Handle());
                    else
                        notify("[XData] Could not found the linked Layer " + layerName + ".", NotificationType::Warning);
                    break;
                }
                case 1004: {
                    const std::vector<uint8_t> *bytes = _reader.ValueAsBinaryChunk();
                    record = std::make_shared<document::ExtendedDataBinaryChunk>(bytes ? *bytes : std::vector<uint8_t>{});
                    break;
                }
                case 1005: record = std::make_shared<document::ExtendedDataHandle>(_reader.ValueAsHandle()); break;
                case 1010:
                case 1011:
                case 1012:
                case 1013: {
                    // A point is spread over three groups, for example 1011, 1021 and 1031. The
                    // second and third are taken by their order, without a check of their codes.
                    // The reader ends on Z, which the common step below passes.
                    math::XYZ point;
                    point.X = _reader.ValueAsDouble();
                    _reader.ReadNext();
                    point.Y = _reader.ValueAsDouble();
                    _reader.ReadNext();
                    point.Z = _reader.ValueAsDouble();
                    // The reader has moved on to Z, so the kind of point is told by the code saved
                    // before.
                    if (code == 1010) record = std::make_shared<document::ExtendedDataCoordinate>(point);
                    else if (code == 1011) record = std::make_shared<document::ExtendedDataWorldCoordinate>(point);
                    else if (code == 1012) record = std::make_shared<document::ExtendedDataDisplacement>(point);
                    else record = std::make_shared<document::ExtendedDataDirection>(point);
                    break;
                }
                case 1040: record = std::make_shared<document::ExtendedDataReal>(_reader.ValueAsDouble()); break;
                case 1041: record = std::make_shared<document::ExtendedDataDistance>(_reader.ValueAsDouble()); break;
                case 1042: record = std::make_shared<document::ExtendedDataScale>(_reader.ValueAsDouble()); break;
                case 1070: record = std::make_shared<document::ExtendedDataInteger16>(_reader.ValueAsShort()); break;
                case 1071: record = std::make_shared<document::ExtendedDataInteger32>(_reader.ValueAsInt()); break;
                default:
                    notify("Unknown code for extended data: " + xdataCodeName(code), NotificationType::Warning);
                    break;
                }
                // Codes that gave no record add nothing, and the block goes on with the next
                // group.
                if (record) xdataRecords_.push_back(std::move(record));
                _reader.ReadNext();
                if (_reader.Code() < 1000) return flush();
            }
        }
    } catch (...) {
        flush();
        throw;
    }
}

io::XDataRecords &DxfSectionReaderBase::extendedDataList(io::InsertionMap<std::string, io::XDataRecords> &edata)
{
    // Names that differ only in case name one application (they resolve to one entry of the
    // application table): their records join the list of the name met first.
    const std::string &appName = _reader.ValueAsString();
    // An exact repeat is an error, while a name in other letters is joined. After ACAD, the name
    // Acad adds to the list of ACAD, but a second ACAD throws.
    if (edata.Contains(appName))
        throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added. Key: " +
                                                        appName);
    for (const auto &entry : edata)
        if (io::EqualsIgnoreCase(entry.first, appName)) return edata[entry.first];
    return edata[appName];
}

// To be called from within a catch handler: the bare throw takes up the exception being handled,
// and without one the program would end. Exceptions other than CadException pass through
// unchanged.
void DxfSectionReaderBase::rethrowNaming(const std::string &record, uint64_t handle)
{
    try {
        throw;
    } catch (const CadException &e) {
        char hex[24];
        // Handles are written as in the file: 255 gives FF. Sixteen digits and the end mark fit
        // the buffer. A handle of 0 is left out of the text.
        std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(handle));
        const std::string what = record + (handle ? std::string(" with handle ") + hex : std::string());
        // A message that already names a record is passed on as it is, so the innermost record
        // stays named when outer ones call this too.
        if (e.Message().find(" (reading ") != std::string::npos) throw;
        throw CadException(e.Kind(), (e.Message().empty() ? std::string("The record could not be read.") : e.Message()) +
                                         " (reading " + what + ")",
                           e.ParamName());
    }
}

// None of these codes has a case in readCadValue. That must stay so: a code in both places would
// end the value before its own group was read.
bool DxfSectionReaderBase::endsUnterminatedValue(int code)
{
    return code == 0 || code == 6 || code == 7 || code == 9 || code == 98 || code == 301;
}

// Called on the group before the value, it normally returns with the end group 304 current, which
// the caller then passes.
CadValueTemplate DxfSectionReaderBase::readCadValue(std::shared_ptr<document::CadValue> value)
{
    _reader.ReadNext();
    CadValueTemplate result(std::move(value));
    document::CadValue &v = *result.Value;
    while (_reader.Code() != 304) {
        // A value written without its end group (fields of older files) ends before the next
        // group of its field or record, which is left current.
        if (endsUnterminatedValue(_reader.Code())) {
            // Tells the caller that the current group is still unread, so that it does not step
            // past it.
            lockPointer = true;
            return result;
        }
        switch (_reader.Code()) {
        case 1: v.SetValue(_reader.ValueAsString()); break;
        case 2: {
            const std::string *text = std::get_if<std::string>(&v.Value());
            // Long texts come in pieces, each added to what is there: "abc" and then "de" give
            // "abcde". If no text is held yet, the first piece starts from an empty one.
            v.SetValue((text ? *text : std::string()) + _reader.ValueAsString());
            break;
        }
        case 11: v.SetValue(math::XYZ{_reader.ValueAsDouble(), 0, 0}); break;
        case 21:
        case 31: {
            // Y and Z change the vector already held, so an 11 has to come first; without a vector
            // the value is refused as a wrong type. With 11 = 1, 21 = 2 and 31 = 3 it goes from
            // (1, 0, 0) over (1, 2, 0) to (1, 2, 3).
            math::XYZ point;
            if (const auto *xy = std::get_if<math::XY>(&v.Value())) point = math::XYZ{xy->X, xy->Y, 0};
            else if (const auto *xyz = std::get_if<math::XYZ>(&v.Value())) point = *xyz;
            else if (const auto *xyzm = std::get_if<math::XYZM>(&v.Value())) point = math::XYZ{xyzm->X, xyzm->Y, xyzm->Z};
            else throw CadException(ErrorKind::InvalidCast, "The value is not a vector.");
            if (_reader.Code() == 21) point.Y = _reader.ValueAsDouble();
            else point.Z = _reader.ValueAsDouble();
            v.SetValue(point);
            break;
        }
        case 90: v.ValueType = static_cast<document::CadValueType>(_reader.ValueAsInt()); break;
        case 91: v.SetValue(_reader.ValueAsInt()); break;
        case 93: v.Flags = _reader.ValueAsInt(); break;
        case 94: v.Units = static_cast<document::CadValueUnitType>(_reader.ValueAsInt()); break;
        case 140: v.SetValue(_reader.ValueAsDouble()); break;
        case 300: v.Format = _reader.ValueAsString(); break;
        case 302: v.FormattedValue = _reader.ValueAsString(); break;
        // Only the handle is noted; the object it names may stand later in the file.
        case 330: result.ValueHandle = _reader.ValueAsHandle(); break;
        default:
            if (listening())
                notify("Unhandled dxf code " + std::to_string(_reader.Code()) + " value " + _reader.ValueAsString() +
                           " at readCadValue method.",
                       NotificationType::None);
            break;
        }
        _reader.ReadNext();
    }
    return result;
}

} // namespace ostrel::dxf
