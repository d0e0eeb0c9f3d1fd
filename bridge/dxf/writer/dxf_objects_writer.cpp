// The OBJECTS section: the object queue, the filter and the writers of dictionaries,
// extension records, groups and the small objects.
#include <optional>
#include <typeinfo>

#include "document/annotation_context.h"
#include "document/annotation_objects.h"
#include "document/evaluation_graph.h"
#include "document/multileader_style.h"
#include "document/table_style.h"
#include "document/type_test.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/group_code.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/object_descriptors.h"
#include "document/raster_objects.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/entity.h"
#include "entities/modeler_geometry.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::CadObject;
using document::DxfValue;
using document::GroupCodeValueType;

namespace {

// Compares dynamic types, so an object of a class derived from T does not match. U has to be
// polymorphic, or typeid would give the static type instead.
template <class T, class U> bool isExactly(const U &object) { return typeid(object) == typeid(T); }

// Gives a bool as a 16-bit 1 or 0, the form in which the group, image definition, raster
// variables, scale and wipeout cases pass their switches.
DxfValue flag(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

// The writer of an object's class; none for a class the OBJECTS section cannot write.
enum class ObjectKind {
    PlaceHolder, BookColor, Dictionary, DictionaryVariable, GeoData, Group, ImageDefinition,
    ImageDefinitionReactor, Layout, Material, MLineStyle, PdfUnderlayDefinition, PlotSettings,
    RasterVariables, Scale, SortentsTable, SpatialFilter, WipeoutVariables, XRecord,
    BlockReferenceContext, MTextAttributeContext, Field, FieldList, EvaluationGraph,
    BlockRepresentationData, PurgePreventer, MultiLeaderStyle, TableStyle, DynamicBlock, Kept,
};

// The first match wins, so the order of the tests counts. Exact tests take one class; the
// dynamic_cast tests take a whole branch of derived classes, and a class that needs its own writer
// has to be tested before a cast that would also take it.
std::optional<ObjectKind> objectKind(const CadObject &object)
{
    using namespace document;
    using Kind = ObjectKind;
    if (isExactly<AcdbPlaceHolder>(object)) return Kind::PlaceHolder;
    if (isExactly<BookColor>(object)) return Kind::BookColor;
    // The cast also takes derived dictionaries such as CadDictionaryWithDefault, whose extra
    // groups writeDictionary adds at its end.
    if (dynamic_cast<const CadDictionary *>(&object)) return Kind::Dictionary;
    if (isExactly<DictionaryVariable>(object)) return Kind::DictionaryVariable;
    if (isExactly<GeoData>(object)) return Kind::GeoData;
    if (isExactly<Group>(object)) return Kind::Group;
    if (isExactly<ImageDefinition>(object)) return Kind::ImageDefinition;
    if (isExactly<ImageDefinitionReactor>(object)) return Kind::ImageDefinitionReactor;
    if (isExactly<Layout>(object)) return Kind::Layout;
    if (isExactly<Material>(object)) return Kind::Material;
    if (isExactly<MLineStyle>(object)) return Kind::MLineStyle;
    // This cast would take a Layout as well if that class derives from PlotSettings; the exact
    // test for Layout above keeps it with its own writer.
    if (dynamic_cast<const PlotSettings *>(&object)) return Kind::PlotSettings;
    if (isExactly<PdfUnderlayDefinition>(object)) return Kind::PdfUnderlayDefinition;
    if (isExactly<RasterVariables>(object)) return Kind::RasterVariables;
    if (isExactly<Scale>(object)) return Kind::Scale;
    if (isExactly<SortEntitiesTable>(object)) return Kind::SortentsTable;
    if (isExactly<SpatialFilter>(object)) return Kind::SpatialFilter;
    if (isExactly<WipeoutVariables>(object)) return Kind::WipeoutVariables;
    if (isExactly<XRecord>(object)) return Kind::XRecord;
    if (isExactly<BlockReferenceObjectContextData>(object)) return Kind::BlockReferenceContext;
    if (isExactly<MTextAttributeObjectContextData>(object)) return Kind::MTextAttributeContext;
    if (isExactly<Field>(object)) return Kind::Field;
    if (isExactly<FieldList>(object)) return Kind::FieldList;
    if (isExactly<EvaluationGraph>(object)) return Kind::EvaluationGraph;
    if (isExactly<BlockRepresentationData>(object)) return Kind::BlockRepresentationData;
    if (isExactly<DynamicBlockPurgePreventer>(object)) return Kind::PurgePreventer;
    if (isExactly<MultiLeaderStyle>(object)) return Kind::MultiLeaderStyle;
    if (isExactly<TableStyle>(object)) return Kind::TableStyle;
    // Every class derived from EvaluationExpression that no test above has taken ends here and
    // goes to writeDynamicBlockObject.
    if (dynamic_cast<const EvaluationExpression *>(&object)) return Kind::DynamicBlock;
    // An unknown object has a writer only when groups were kept for it; without them the answer is
    // empty. The version is not looked at here, since isObjectSupported asks Kept.Writable for
    // that.
    if (isExactly<UnknownNonGraphicalObject>(object) &&
        !static_cast<const UnknownNonGraphicalObject &>(object).Kept.Groups.empty())
        return Kind::Kept;
    return std::nullopt;
}

} // namespace

// Collects in one pass what the end of writeSection needs: the modeller geometries and the
// non-graphical objects other than dictionaries. The count stored beside them lets writeSection
// tell whether a survey taken earlier still fits the document.
DxfObjectsSectionWriter::Survey DxfObjectsSectionWriter::SurveyObjects(const document::CadDocument &document)
{
    Survey survey;
    survey.Count = document.ObjectCount();
    document::TypeTest<document::NonGraphicalObject> isObject;
    document::TypeTest<document::CadDictionary> isDictionary;
    document::TypeTest<entities::ModelerGeometry> isGeometry;
    const auto objects = document.Objects();
    // The bound on the look-ahead keeps the index in range: of 20 objects, the pass at i = 11
    // fetches place 19 and the later passes fetch nothing ahead.
    for (size_t i = 0; i < objects.size(); ++i) {
        // The objects lie apart in memory: one a few places on is fetched meanwhile.
        if (i + 8 < objects.size()) __builtin_prefetch(objects[i + 8].get());
        const CadObject &object = *objects[i];
        // Geometries and plain objects share one list; writeSection runs the same type tests again
        // to tell them apart.
        if (isGeometry(object) || (isObject(object) && !isDictionary(object))) survey.Objects.push_back(objects[i]);
    }
    return survey;
}

// Empties the queue first in, first out. Writing an object may push more objects, which the same
// loop then reaches, so a whole tree of dictionaries is written from its root. The holder is
// shared with the other section writers: what they push after this loop has ended is not written
// here.
void DxfObjectsSectionWriter::writeSection()
{
    while (!holder_.Objects.empty()) {
        // The pointer is moved out before pop destroys the front element, and it keeps the object
        // alive while writeObject pushes onto the same queue.
        std::shared_ptr<CadObject> object = std::move(holder_.Objects.front());
        holder_.Objects.pop();
        if (!object) continue;
        // An object can be queued more than once, for instance by a dictionary and by a record
        // that owns it. The second insert of its handle fails, so it is written once and a cycle
        // of references comes to an end. The handle is marked before writing, so an object that
        // writeObject refuses counts as dealt with too.
        if (!writtenHandles_.insert(object->Handle()).second) continue;
        writeObject(*object);
    }
    // An object that no dictionary or owner lists is never reached above; it is left out, but
    // not silently. The same pass keeps the modeller geometries for the ACDSDATA section.
    const Survey survey = surveyed_ && survey_.Count == document_.ObjectCount() ? std::move(survey_)
                                                                                : SurveyObjects(document_);
    // The stored survey may just have been moved from; with the flag cleared, a further call walks
    // the document again instead of using the emptied one.
    surveyed_ = false;
    document::TypeTest<document::NonGraphicalObject> isObject;
    document::TypeTest<document::CadDictionary> isDictionary;
    document::TypeTest<entities::ModelerGeometry> isGeometry;
    // One pass does two jobs: it gathers the geometries and reports the objects that the queue
    // never reached.
    for (const auto &object : survey.Objects) {
        if (isGeometry(*object)) {
            auto geometry = std::static_pointer_cast<entities::ModelerGeometry>(object);
            // A geometry with no ACIS data, or with empty data, is not kept. The move empties only
            // the local pointer; the survey still holds the object for the test that follows.
            if (geometry->AcisData() && !geometry->AcisData()->empty()) geometries_.push_back(std::move(geometry));
        }
        // Empty dictionaries are left out on purpose.
        if (!isObject(*object) || isDictionary(*object)) continue;
        // Reached through the queue above, so it was either written or already refused by
        // writeObject.
        if (writtenHandles_.count(object->Handle())) continue;
        // An object without a writer is named with its kind below.
        if (const auto kind = leftOut_.find(object->ObjectName());
            kind != leftOut_.end() && kind->second.count(object->Handle()))
            continue;
        notify("Object not written, nothing lists it : " + object->QualifiedName() +
                   " with handle " + std::to_string(object->Handle()),
               io::NotificationType::Warning);
    }
    // One summary line for each object name: three handles under one name give "left out: 3 ...
    // objects", a single one gives "left out: 1 ... object".
    for (const auto &[name, handles] : leftOut_)
        notify("left out: " + std::to_string(handles.size()) + " " + name + (handles.size() == 1 ? " object" : " objects"),
               io::NotificationType::Warning);
}

// The checks run in order: validity, the dynamic-block setting, the kept groups of unknown
// objects, then whether a writer exists. writeDictionary asks before it lists an entry and
// writeObject asks again before it writes, so a dictionary does not name an object that this check
// refuses.
bool DxfObjectsSectionWriter::isObjectSupported(const CadObject &object)
{
    using namespace document;
    std::vector<std::string> messages;
    if (!object.IsValid(CadFileFormat::DXF, version_, messages)) {
        notify("Invalid object " + object.QualifiedName() + " with handle " +
                   std::to_string(object.Handle()),
               io::NotificationType::Warning);
        return false;
    }
    // The dynamic-block data is written only when asked for.
    if (isExactly<EvaluationGraph>(object) || isExactly<BlockRepresentationData>(object) ||
        isExactly<DynamicBlockPurgePreventer>(object) || isDynamicBlockObject(object))
        return configuration_.WriteDynamicBlockData;
    // An object of a class the library does not model goes back as it was read, to files of
    // that version and newer.
    if (isExactly<UnknownNonGraphicalObject>(object)) {
        const DxfKeptRecord &kept = static_cast<const UnknownNonGraphicalObject &>(object).Kept;
        // The kept groups decide by version; objectKind is not asked on this path.
        if (kept.Writable(version_)) return true;
        // The handle is noted under the object's name, so that writeSection counts it in the
        // summary and does not also report it as an object that nothing lists.
        leftOut_[object.ObjectName()].insert(object.Handle());
        if (!kept.Groups.empty())
            notify("Object " + object.ObjectName() + " with handle " + std::to_string(object.Handle()) +
                       " is not supported in version " + CadUtils::GetNameFromVersion(version_) + " and is left out.",
                   io::NotificationType::NotSupported);
        else
            notify("Object not implemented : " + object.QualifiedName(), io::NotificationType::NotImplemented);
        return false;
    }
    // Objects without a writer (unknown and proxy objects kept on reading, visual
    // styles, table contents and every class added later) are left out with a notification,
    // so the rest of the file is still written.
    if (!objectKind(object)) {
        // Noted for the same two uses at the end of writeSection as an unknown object above.
        leftOut_[object.ObjectName()].insert(object.Handle());
        notify("Object not implemented : " + object.QualifiedName(),
               io::NotificationType::NotImplemented);
        return false;
    }
    return true;
}

// Writes one whole record: group 0 with the name, the common handles, the groups of the kind, then
// the extended data. Both refusals at the top return before group 0, so a refused object leaves
// nothing in the file.
void DxfObjectsSectionWriter::writeObject(CadObject &object)
{
    using namespace document;
    if (!isObjectSupported(object)) return;
    // writeDictionary makes this test for its own entries; here it catches records that were
    // queued by another route, such as an object owned by a kept record.
    if (isExactly<XRecord>(object) && !configuration_.WriteXRecords) return;

    const std::optional<ObjectKind> found = objectKind(object);
    // isObjectSupported answers for dynamic-block and kept objects before it asks objectKind, so
    // an empty answer is still possible here.
    if (!found) return;
    using Kind = ObjectKind;
    const Kind kind = *found;
    // An element class without a writer of its own is reported before anything is written.
    if (kind == Kind::DynamicBlock) {
        writer_.WriteValue(0, object.ObjectName());
        writeCommonObjectData(object);
        if (!writeDynamicBlockObject(object))
            notify("Object not implemented : " + object.QualifiedName(),
                   io::NotificationType::NotImplemented);
        writeExtendedData(object.ExtendedData());
        return;
    }

    writer_.WriteValue(0, object.ObjectName());
    writeCommonObjectData(object);

    switch (kind) {
    // A placeholder has no groups of its own: the common data and the extended data are its whole
    // record.
    case Kind::PlaceHolder:
        break;
    case Kind::BookColor: {
        const auto &c = static_cast<const BookColor &>(object);
        writer_.WriteValue(100, "AcDbColor");
        // The same colour goes out twice, as an index under 62 and as a true colour under 420,
        // with the book's colour name under 430.
        writer_.WriteCmColor(62, c.GetColor());
        writer_.WriteTrueColor(420, c.GetColor());
        writer_.WriteValue(430, c.Name());
        break;
    }
    case Kind::Dictionary:
        writeDictionary(object);
        break;
    case Kind::DictionaryVariable: {
        const auto &v = static_cast<const DictionaryVariable &>(object);
        // The map tells the stream writer which groups are optional or angles. It is null for a
        // class that marks neither, and the groups are then written without one.
        const auto *map = classMap(DictionaryVariableDescriptor());
        writer_.WriteValue(100, "DictionaryVariables");
        if (v.Value()) writer_.WriteValue(1, *v.Value(), map);
        writer_.WriteValue(280, int16_t(v.ObjectSchemaNumber()), map);
        break;
    }
    case Kind::Group: {
        const auto &g = static_cast<const Group &>(object);
        writer_.WriteValue(100, "AcDbGroup");
        writer_.WriteValue(300, g.Description());
        writer_.Write(70, flag(g.IsUnnamed()));
        writer_.Write(71, flag(g.Selectable()));
        // A null member has no handle to give and is passed over.
        for (const auto &e : g.Entities())
            if (e) writer_.WriteValue(340, e->Handle());
        break;
    }
    case Kind::ImageDefinition: {
        const auto &d = static_cast<const ImageDefinition &>(object);
        const auto *map = classMap(ImageDefinitionDescriptor());
        writer_.WriteValue(100, "AcDbRasterImageDef");
        writer_.WriteValue(90, d.ClassVersion(), map);
        if (d.FileName()) writer_.WriteValue(1, *d.FileName(), map);
        writer_.Write(10, d.GetSize(), map);
        writer_.Write(11, d.DefaultSize(), map);
        writer_.Write(280, flag(d.IsLoaded()), map);
        writer_.WriteValue(281, static_cast<int16_t>(d.Units()), map);
        break;
    }
    case Kind::ImageDefinitionReactor: {
        const auto &r = static_cast<const ImageDefinitionReactor &>(object);
        writer_.WriteValue(100, "AcDbRasterImageDefReactor");
        writer_.WriteValue(90, r.ClassVersion());
        // Without an image the group is left out; no null handle is written in its place.
        if (auto image = r.Image()) writer_.WriteValue(330, image->Handle());
        break;
    }
    case Kind::Layout:
        writeLayout(static_cast<const Layout &>(object));
        break;
    case Kind::Material:
        writeMaterial(static_cast<const Material &>(object));
        break;
    case Kind::MLineStyle:
        writeMLineStyle(static_cast<const MLineStyle &>(object));
        break;
    case Kind::PlotSettings:
        writePlotSettings(static_cast<const PlotSettings &>(object));
        break;
    case Kind::PdfUnderlayDefinition: {
        const auto &d = static_cast<const PdfUnderlayDefinition &>(object);
        const auto *map = classMap(PdfUnderlayDefinitionDescriptor());
        writer_.WriteValue(100, "AcDbUnderlayDefinition");
        if (d.File()) writer_.WriteValue(1, *d.File(), map);
        if (d.Page()) writer_.WriteValue(2, *d.Page(), map);
        break;
    }
    case Kind::RasterVariables: {
        const auto &v = static_cast<const RasterVariables &>(object);
        const auto *map = classMap(RasterVariablesDescriptor());
        writer_.WriteValue(100, "AcDbRasterVariables");
        writer_.WriteValue(90, v.ClassVersion(), map);
        writer_.Write(70, flag(v.IsDisplayFrameShown()), map);
        writer_.WriteValue(71, static_cast<int16_t>(v.DisplayQuality()), map);
        writer_.WriteValue(72, static_cast<int16_t>(v.Units()), map);
        break;
    }
    case Kind::Scale: {
        const auto &s = static_cast<const Scale &>(object);
        writer_.WriteValue(100, "AcDbScale");
        writer_.WriteValue(70, int32_t(0));
        writer_.WriteValue(300, s.Name());
        writer_.WriteValue(140, s.PaperUnits());
        writer_.WriteValue(141, s.DrawingUnits());
        writer_.Write(290, flag(s.IsUnitScale()));
        break;
    }
    case Kind::WipeoutVariables: {
        const auto &v = static_cast<const WipeoutVariables &>(object);
        const auto *map = classMap(WipeoutVariablesDescriptor());
        writer_.WriteValue(100, "AcDbWipeoutVariables");
        writer_.Write(70, flag(v.DisplayImageFrame()), map);
        break;
    }
    case Kind::GeoData:
        writeGeoData(static_cast<const GeoData &>(object));
        break;
    case Kind::SortentsTable:
        writeSortentsTable(static_cast<SortEntitiesTable &>(object));
        break;
    case Kind::SpatialFilter:
        writeSpatialFilter(static_cast<const SpatialFilter &>(object));
        break;
    case Kind::BlockReferenceContext:
        writeBlockReferenceObjectContextData(static_cast<const BlockReferenceObjectContextData &>(object));
        break;
    case Kind::MTextAttributeContext:
        writeMTextAttributeObjectContextData(static_cast<const MTextAttributeObjectContextData &>(object));
        break;
    case Kind::Field:
        writeField(static_cast<const Field &>(object));
        break;
    case Kind::FieldList:
        writeFieldList(static_cast<const FieldList &>(object));
        break;
    case Kind::EvaluationGraph:
        writeEvaluationGraph(static_cast<const EvaluationGraph &>(object));
        break;
    case Kind::BlockRepresentationData:
        writeBlockRepresentationData(static_cast<const BlockRepresentationData &>(object));
        break;
    case Kind::PurgePreventer:
        writeDynamicBlockPurge(static_cast<const DynamicBlockPurgePreventer &>(object));
        break;
    case Kind::MultiLeaderStyle:
        writeMultiLeaderStyle(static_cast<const MultiLeaderStyle &>(object));
        break;
    case Kind::TableStyle:
        writeTableStyle(static_cast<const TableStyle &>(object));
        break;
    // Dealt with before the switch, which it never reaches; the label keeps the switch complete
    // over ObjectKind.
    case Kind::DynamicBlock:
        break;
    case Kind::Kept:
        writeKeptGroups(object, static_cast<const UnknownNonGraphicalObject &>(object).Kept);
        break;
    case Kind::XRecord: {
        const auto &x = static_cast<const XRecord &>(object);
        writer_.WriteValue(100, "AcDbXrecord");
        writer_.WriteValue(280, static_cast<int16_t>(x.CloningFlags()));
        // The value type of an entry's group code picks the way it is written: codes without a
        // type are reported, handle codes are written from the object they refer to, and the rest
        // go out with the value as stored.
        for (const auto &entry : x.Entries()) {
            if (!entry) continue;
            const int code = entry->Code();
            const DxfValue &value = entry->Value();
            switch (entry->GroupCode()) {
            case GroupCodeValueType::None:
                writeData(code, value); // reported and left out
                break;
            case GroupCodeValueType::Handle:
            case GroupCodeValueType::ObjectId:
            case GroupCodeValueType::ExtendedDataHandle:
                // The handle is taken from the object itself. An entry that holds no object, or a
                // null one, writes no group.
                if (auto *o = value.TryGet<document::DxfObject>(); o && *o) {
                    writer_.WriteValue(code, (*o)->Handle());
                    // An object the record owns goes with it.
                    auto owned = std::dynamic_pointer_cast<document::NonGraphicalObject>(*o);
                    // Codes 360 to 369 are hard-owner references, but the object is queued only if
                    // this record really is its owner. An entry with code 340, or one owned
                    // elsewhere, only has its handle written.
                    if (owned && code >= 360 && code <= 369 && owned->Owner() == &x) holder_.Objects.push(owned);
                }
                break;
            default:
                writer_.Write(code, value);
                break;
            }
        }
        break;
    }
    }

    // Extended data closes the record, after all the groups of the kind.
    writeExtendedData(object.ExtendedData());
}

// Writes the name and handle of each entry that passes the filters and queues that same entry, so
// listing and writing stay in step. Entries are not written in place: writeSection reaches them
// after this record is complete.
void DxfObjectsSectionWriter::writeDictionary(const CadObject &object)
{
    using namespace document;
    const auto &dictionary = static_cast<const CadDictionary &>(object);
    writer_.WriteValue(100, "AcDbDictionary");
    writer_.WriteValue(280, dictionary.HardOwnerFlag());
    writer_.WriteValue(281, static_cast<int16_t>(dictionary.ClonningFlags()));

    // Names and handles are parallel lists, paired by index; the loop stops at the end of the
    // shorter one.
    const std::vector<std::string> names = dictionary.EntryNames();
    const std::vector<uint64_t> handles = dictionary.EntryHandles();
    for (size_t i = 0; i < handles.size() && i < names.size(); ++i) {
        // The entry is looked up by name; one that is missing or is not a non-graphical object is
        // skipped.
        std::shared_ptr<NonGraphicalObject> entry = dictionary.GetEntry<NonGraphicalObject>(names[i]);
        if (!entry) continue;
        if (isExactly<XRecord>(*entry) && !configuration_.WriteXRecords) continue;
        // Only a dictionary that holds no entries is skipped. One whose entries are all refused
        // later is still listed and written, with no entries in it.
        if (auto *inner = dynamic_cast<const CadDictionary *>(entry.get()); inner && inner->Count() == 0)
            continue;
        // Before the first version with materials the whole dictionary is dropped, so its
        // materials are not queued through it either.
        if (names[i] == CadDictionary::AcadMaterial && version_ < kFirstMaterialVersion) continue;
        // Asked last because it may notify; entries dropped by the tests above raise no message
        // here.
        if (!isObjectSupported(*entry)) continue;
        writer_.WriteValue(3, names[i]);
        // 360 is a hard-owner reference and 350 a soft-owner one, so the code has to agree with
        // the flag written under 280 above.
        writer_.WriteValue(dictionary.HardOwnerFlag() ? 360 : 350, handles[i]);
        holder_.Objects.push(entry);
    }

    // The second subclass is written for exactly this class, not for one derived from it. The
    // default entry is only named by its handle and is not queued here, so it has to be reached as
    // an entry or by another route to be written.
    if (const auto *withDefault = dynamic_cast<const CadDictionaryWithDefault *>(&dictionary);
        withDefault && isExactly<CadDictionaryWithDefault>(dictionary)) {
        writer_.WriteValue(100, "AcDbDictionaryWithDefault");
        if (auto d = withDefault->DefaultEntry()) writer_.WriteValue(340, d->Handle());
    }
}

} // namespace ostrel::dxf
