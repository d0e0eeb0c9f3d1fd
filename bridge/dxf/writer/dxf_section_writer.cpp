/*
 * Gives the section writers their common ground: the frame around a section, the handles and
 * properties that records share, extended data, and the choice of an entity's writer. An entity
 * passes isEntitySupported, has its kind looked up, and is then written as group 0, common object
 * data, common entity data, its own groups and extended data, in that order. Classes are told
 * apart by dynamic type, with the answers cached for each thread. Extension dictionaries and owned
 * objects met on the way are pushed to the shared holder, which the OBJECTS section empties, so
 * they have to be queued before that section ends.
 */
#include "dxf/writer/dxf_section_writer.h"

#include <typeinfo>

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/cad_utils.h"
#include "document/dimension_style.h"
#include "document/extended_data.h"
#include "document/group_code.h"
#include "document/layer.h"
#include "document/layout.h"
#include "document/line_type.h"
#include "document/side_records.h"
#include "document/type_test.h"
#include "entities/aec_wall.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimension.h"
#include "entities/ellipse.h"
#include "entities/entity.h"
#include "entities/face3d.h"
#include "entities/hatch.h"
#include "entities/insert.h"
#include "entities/leader.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/mechanical_entities.h"
#include "entities/mesh.h"
#include "entities/mline.h"
#include "entities/modeler_geometry.h"
#include "entities/mtext.h"
#include "entities/multileader.h"
#include "entities/ole2_frame.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/proxy_entity.h"
#include "entities/raster_image.h"
#include "entities/ray.h"
#include "entities/seqend.h"
#include "entities/shape.h"
#include "entities/solid.h"
#include "entities/spline.h"
#include "entities/table_entity.h"
#include "entities/text_entity.h"
#include "entities/tolerance.h"
#include "entities/underlay.h"
#include "document/non_graphical_object.h"
#include "entities/unknown_entity.h"
#include "entities/vertex.h"
#include "entities/viewport.h"
#include "entities/wipeout.h"
#include "entities/xline.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::dxf {

using document::CadObject;
using document::DxfValue;
using document::GroupCodeValueType;
using io::NotificationType;

namespace {

// A derived class does not match; where a whole branch of classes shares a writer or a check, the
// code below uses dynamic_cast instead.
template <class T, class U> bool isExactly(const U &object) { return typeid(object) == typeid(T); }

// Whether an object's dynamic type is T, remembered for the last type asked.
template <class T> class ExactType {
public:
    template <class U> bool operator()(const U &object)
    {
        const std::type_info *type = &typeid(object);
        // Comparing addresses is only the short cut. If one type has two type_info objects, the
        // addresses differ and the types are compared again by value, so the answer stays right.
        if (type != last_) {
            last_ = type;
            is_ = *type == typeid(T);
        }
        return is_;
    }

private:
    // Null until the first call, so the first object is compared in any case. The remembered pair
    // is changed without a lock, and an instance must not be shared between threads.
    const std::type_info *last_ = nullptr;
    bool is_ = false;
};

// The length in bytes of the first `count` characters of a UTF-8 text (all when shorter).
size_t utf8Prefix(std::string_view text, size_t count)
{
    size_t at = 0;
    while (count > 0 && at < text.size()) {
        // One character is a lead byte and the continuation bytes after it, whose top bits are 10.
        // For "aé", three bytes long, a count of 1 gives 1 and a count of 2 gives 3.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        --count;
    }
    return at;
}

// The writer of an entity's kind: OtherPolyline for a polyline class without one, None for an
// entity class without one.
enum class Kind {
    Arc, Circle, Ellipse, Face3D, Line, LwPolyline, MText, Point, Polyline, Ray, Solid, Text,
    Vertex, Viewport, XLine, Insert, Table, Shape, Tolerance, Spline, Mesh, Modeler, Solid3D, Surface, Image,
    PdfUnderlay, Ole2Frame, Proxy, Hatch, Leader, MLine, Dimension, MultiLeader, Kept, OtherPolyline, None,
};

// The first match wins. The exact tests for Arc and TableEntity stand before the casts to Circle
// and Insert, which would take them as well if they derive from those classes. Several classes may
// share a kind: a Wipeout is written as an Image and a Trace as a Solid.
Kind entityKind(const entities::Entity &entity)
{
    using namespace entities;
    if (isExactly<Arc>(entity)) return Kind::Arc;
    else if (isExactly<CadBody>(entity)) return Kind::Modeler;
    else if (dynamic_cast<const Circle *>(&entity)) return Kind::Circle;
    else if (isExactly<Ellipse>(entity)) return Kind::Ellipse;
    else if (isExactly<Face3D>(entity)) return Kind::Face3D;
    else if (isExactly<TableEntity>(entity)) return Kind::Table;
    else if (dynamic_cast<const Insert *>(&entity)) return Kind::Insert;
    else if (isExactly<Line>(entity)) return Kind::Line;
    else if (isExactly<LwPolyline>(entity)) return Kind::LwPolyline;
    else if (isExactly<Mesh>(entity)) return Kind::Mesh;
    else if (isExactly<MText>(entity)) return Kind::MText;
    else if (isExactly<Ole2Frame>(entity)) return Kind::Ole2Frame;
    else if (isExactly<PdfUnderlay>(entity)) return Kind::PdfUnderlay;
    else if (isExactly<Point>(entity)) return Kind::Point;
    else if (dynamic_cast<const IPolyline *>(&entity)) {
        // Four polyline classes have a writer. LwPolyline was taken further up, so any other class
        // that implements IPolyline is marked here and makes writeEntity throw.
        if (!isExactly<Polyline2D>(entity) && !isExactly<Polyline3D>(entity) &&
            !isExactly<PolyfaceMesh>(entity) && !isExactly<PolygonMesh>(entity))
            return Kind::OtherPolyline;
        return Kind::Polyline;
    } else if (isExactly<ProxyEntity>(entity)) return Kind::Proxy;
    else if (isExactly<RasterImage>(entity)) return Kind::Image;
    else if (isExactly<Ray>(entity)) return Kind::Ray;
    else if (isExactly<Region>(entity)) return Kind::Modeler;
    else if (isExactly<Shape>(entity)) return Kind::Shape;
    else if (isExactly<Solid>(entity) || isExactly<Trace>(entity)) return Kind::Solid;
    else if (isExactly<Solid3D>(entity)) return Kind::Solid3D;
    else if (dynamic_cast<const Surface *>(&entity)) return Kind::Surface;
    else if (isExactly<Spline>(entity)) return Kind::Spline;
    else if (dynamic_cast<const TextEntity *>(&entity)) return Kind::Text;
    else if (isExactly<Tolerance>(entity)) return Kind::Tolerance;
    else if (dynamic_cast<const Vertex *>(&entity)) return Kind::Vertex;
    else if (isExactly<Viewport>(entity)) return Kind::Viewport;
    else if (isExactly<Wipeout>(entity)) return Kind::Image;
    else if (isExactly<XLine>(entity)) return Kind::XLine;
    else if (isExactly<Hatch>(entity)) return Kind::Hatch;
    else if (isExactly<Leader>(entity)) return Kind::Leader;
    else if (isExactly<MLine>(entity)) return Kind::MLine;
    else if (dynamic_cast<const Dimension *>(&entity)) return Kind::Dimension;
    else if (isExactly<MultiLeader>(entity)) return Kind::MultiLeader;
    else if (isExactly<UnknownEntity>(entity)) return Kind::Kept;
    // writeEntity throws for this answer before it writes a group.
    return Kind::None;

}

// Which check of isEntitySupported the entity's class meets.
enum class Support { Seqend, NotWritable, Modeler, Shape, Table, Surface, Plain };

// Groups the classes by the check they need, which differs from the grouping by writer: Solid3D
// has a kind apart from CadBody and Region, yet all three share the Modeler check.
Support entitySupport(const entities::Entity &entity)
{
    using namespace entities;
    if (isExactly<Seqend>(entity)) return Support::Seqend;
    // UnknownEntity is in this group too, but entityWritable still lets it through when its kept
    // groups suit the version.
    if (isExactly<UnknownEntity>(entity) || dynamic_cast<const MechanicalEntity *>(&entity) ||
        isExactly<Wall>(entity))
        return Support::NotWritable;
    if (isExactly<Solid3D>(entity) || isExactly<CadBody>(entity) || isExactly<Region>(entity))
        return Support::Modeler;
    if (isExactly<Shape>(entity)) return Support::Shape;
    if (isExactly<TableEntity>(entity)) return Support::Table;
    if (dynamic_cast<const Surface *>(&entity)) return Support::Surface;
    return Support::Plain;
}

// The answers above depend on the dynamic type alone: asked once per type (per thread),
// since a pass over a million entities would otherwise walk the class tree for each.
struct TypeAnswers {
    // Null in an unused slot, which therefore matches no entity.
    const std::type_info *type = nullptr;
    Kind kind = Kind::None;
    Support support = Support::Plain;
};

// A small cache with one place for each slot number. The reference stays good only until another
// type takes the slot on the same thread, so callers read the member they need at once and do not
// keep the reference.
const TypeAnswers &typeAnswers(const entities::Entity &entity)
{
    constexpr size_t kSlots = 32;
    thread_local TypeAnswers slots[kSlots];
    const std::type_info *type = &typeid(entity);
    // The low four bits of the address are dropped and the next five pick the slot: 0x1230 gives
    // 0x123 and then slot 3. The mask works only while kSlots is a power of two.
    TypeAnswers &slot = slots[(reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1)];
    // Types that fall on the same slot, such as those at 0x1230 and 0x1430, replace each other.
    // That costs a new look-up but never gives a wrong answer, since the type itself is compared.
    if (slot.type != type) slot = TypeAnswers{type, entityKind(entity), entitySupport(entity)};
    return slot;
}

} // namespace

// The version is read from the header once, here, so a later change of the header does not reach
// this writer. A document without a header is written as AC1032.
DxfSectionWriterBase::DxfSectionWriterBase(IDxfStreamWriter &writer,
                                           document::CadDocument &document,
                                           io::CadObjectHolder &holder,
                                           const DxfWriterConfiguration &configuration)
    : writer_(writer), document_(document), holder_(holder), configuration_(configuration),
      version_(document.Header() ? document.Header()->Version() : document::ACadVersion::AC1032)
{
}

// A derived class supplies the name and the body; the SECTION and ENDSEC groups come from here, so
// writeSection must not write them itself.
void DxfSectionWriterBase::Write()
{
    writer_.WriteValue(0, "SECTION");
    writer_.WriteValue(2, SectionName());
    writeSection();
    writer_.WriteValue(0, "ENDSEC");
}

void DxfSectionWriterBase::notify(const std::string &message, NotificationType type,
                                  std::exception_ptr exception)
{
    // With no listener the event arguments are not built.
    if (OnNotification.Empty()) return;
    OnNotification.Raise(this, io::NotificationEventArgs(message, type, std::move(exception)));
}

// The address of the descriptor is the key, so a caller has to pass the same lasting object for a
// class each time. The last answer is kept apart, which spares the search when many records of one
// class follow each other. Null is a normal answer and means writing without a map.
const document::DxfClassMap *DxfSectionWriterBase::classMap(const document::ClassDescriptor &type)
{
    if (&type == lastType_) return lastMap_;
    auto it = maps_.find(&type);
    if (it == maps_.end()) {
        // Stays null when Create throws a CadException; other exceptions pass on to the caller.
        std::unique_ptr<document::DxfClassMap> map;
        try {
            map = std::make_unique<document::DxfClassMap>(document::DxfClassMap::Create(type));
        } catch (const CadException &) {
            // A class without a subclass of its own writes its groups without a map.
        }
        // The group writers ask a map only which groups are optional or angles: a map with
        // neither writes as no map does, and saves them the look-up per group.
        if (map) {
            bool marks = false;
            for (const auto &[code, property] : map->DxfProperties())
                marks = marks || document::HasFlag(property->ReferenceType(), document::DxfReferenceType::Optional) ||
                        document::HasFlag(property->ReferenceType(), document::DxfReferenceType::IsAngle);
            if (!marks) map.reset();
        }
        // A null map is stored as well, so that a class without one is not built again on the next
        // call.
        it = maps_.emplace(&type, std::move(map)).first;
    }
    lastType_ = &type;
    // The map lives behind a unique_ptr, so pointers handed out before stay valid while maps_
    // grows.
    lastMap_ = it->second.get();
    return lastMap_;
}

void DxfSectionWriterBase::writeData(int code, const DxfValue &value)
{
    // A code without a value type gives no form in which to write the value, so the group is
    // reported and dropped while the rest of the record goes on.
    if (document::GroupCodeValue::TransformValue(code) == GroupCodeValueType::None) {
        notify("Group code " + std::to_string(code) + " has no value type; the group is not written.",
               NotificationType::Warning);
        return;
    }
    writer_.Write(code, value);
}

// Writes the handles at the head of a record in a fixed order: its own, the extension dictionary,
// the reactors, the owner. The object is not const because its reactor list is cleaned on the way.
void DxfSectionWriterBase::writeCommonObjectData(CadObject &object)
{
    thread_local ExactType<document::DimensionStyle> isDimensionStyle;
    // A dimension style carries its handle under 105, since group 5 has another use in that table
    // entry.
    writer_.WriteValue(isDimensionStyle(object) ? 105 : 5, object.Handle());

    if (std::shared_ptr<CadObject> xdict = object.XDictionary()) {
        writer_.WriteValue(102, "{ACAD_XDICTIONARY");
        writer_.WriteValue(360, xdict->Handle());
        writer_.WriteValue(102, "}");
        // The group above only names the dictionary; queuing it is what gets it written in the
        // OBJECTS section. Queuing it twice does no harm, as handles already written are skipped
        // there.
        holder_.Objects.push(xdict);
    }

    // Cleaned before the list is taken, so that the loop sees what is left afterwards.
    object.CleanReactors();
    const std::vector<std::shared_ptr<CadObject>> reactors = object.Reactors();
    // The opening group waits for the first reactor that is not null, so a list that is empty or
    // holds only nulls leaves no empty pair of braces.
    bool open = false;
    for (const auto &reactor : reactors) {
        if (!reactor) continue;
        if (!open) {
            writer_.WriteValue(102, "{ACAD_REACTORS");
            open = true;
        }
        writer_.WriteValue(330, reactor->Handle());
    }
    if (open) writer_.WriteValue(102, "}");

    const document::IHandledCadObject *owner = object.Owner();
    // An object without an owner still gets the group, with a null handle.
    writer_.WriteValue(330, owner ? owner->Handle() : uint64_t(0));
}

// Writes one group and returns the object it refers to, or null for a plain value or a lost
// reference. Each lost reference adds one to gone, which the caller passes on to
// notifyGoneReferences.
std::shared_ptr<CadObject> DxfSectionWriterBase::writeKeptGroup(const document::DxfKeptGroup &group, size_t &gone)
{
    if (!group.Reference) {
        writer_.Write(group.Code, group.Value);
        return nullptr;
    }
    const uint64_t *read = group.Value.TryGet<uint64_t>();
    // The reference does not keep its object alive: lock gives null once the object has been
    // destroyed.
    std::shared_ptr<CadObject> target = group.Target.lock();
    // An object taken out of the document is gone, unless a record still owns it.
    if (target && target->Document() != &document_ && (target->Document() || !target->Owner())) target.reset();
    if (!target) {
        // A group that was read as 0 never named anything and is not counted. One read as 47 whose
        // object is gone is counted, and both are written as 0.
        if (read && *read) ++gone;
        // A null handle takes the place of the lost one, so the number and order of the record's
        // groups stay as they were kept.
        writer_.WriteValue(group.Code, uint64_t(0));
        return nullptr;
    }
    // The handle comes from the object as it is now and not from the value that was read, so the
    // reference still fits if the object was given another handle.
    writer_.WriteValue(group.Code, target->Handle());
    return target;
}

// One warning covers the whole record, however many references it lost; with none there is no
// message.
void DxfSectionWriterBase::notifyGoneReferences(const CadObject &record, size_t gone)
{
    if (!gone) return;
    notify(record.ObjectName() + " with handle " + std::to_string(record.Handle()) + ": " + std::to_string(gone) +
               (gone == 1 ? " reference names an object" : " references name objects") +
               " no longer in the drawing; written as null handles.",
           NotificationType::Warning);
}

// Plays the kept groups back in their stored order and gathers the lost references of the whole
// record for a single warning.
void DxfSectionWriterBase::writeKeptGroups(const CadObject &record, const document::DxfKeptRecord &kept)
{
    size_t gone = 0;
    for (const auto &group : kept.Groups) {
        std::shared_ptr<CadObject> target = writeKeptGroup(group, gone);
        // A hard owner's object goes with it.
        if (target && group.Code >= 360 && group.Code <= 369 &&
            dynamic_cast<const document::NonGraphicalObject *>(target.get()))
            holder_.Objects.push(std::move(target));
    }
    // These objects are queued whether or not a group above named them. One that was pushed in
    // both loops is still written once.
    for (const auto &owned : kept.Owned)
        if (owned) holder_.Objects.push(owned);
    notifyGoneReferences(record, gone);
}

void DxfSectionWriterBase::writeCommonEntityData(const entities::Entity &entity)
{
    // A null map is a valid answer, so a flag of its own records that the map was asked for.
    if (!entityMapKnown_) entityMap_ = classMap(entities::Entity::DxfDescriptor()), entityMapKnown_ = true;
    const document::DxfClassMap *map = entityMap_;
    // True colours, colour names and transparency are written from AC1018 on; for older versions
    // the colour has to be given by its index.
    const bool hasTrueColor = version_ >= document::ACadVersion::AC1018;

    writer_.WriteValue(100, "AcDbEntity");
    const std::string &layer = entity.LayerName();
    // Release 12 readers need the layer of every entity.
    if (layer != "0" || version_ <= document::ACadVersion::AC1009) writer_.WriteValue(8, layer);
    const std::string &lineType = entity.LineTypeName();
    // A missing group 6 means ByLayer in DXF, so that value needs no group.
    if (lineType != "ByLayer") writer_.WriteValue(6, lineType);
    // As for layers, only a material that is written is named.
    if (const auto material = entity.GetMaterial();
        material && version_ >= document::ACadVersion::AC1018 &&
        IsMaterialWritten(document_, version_, *material))
        writer_.WriteValue(347, material->Handle(), map);

    // A book colour takes the place of the entity's own colour. Before AC1018 only its index is
    // written, and the name is lost.
    if (const auto &book = entity.GetBookColor()) {
        const document::Color color = book->GetColor();
        writer_.WriteCmColor(62, color);
        if (hasTrueColor) {
            writer_.WriteTrueColor(420, color);
            writer_.WriteValue(430, book->Name());
        }
    } else {
        const document::Color color = entity.GetColor();
        // Three cases: an indexed colour writes its index under 62 in every version, a true colour
        // goes under 420 where the version has it, and otherwise it is brought down to an index.
        if (!color.IsTrueColor()) {
            writer_.WriteValue(62, color.Index());
        } else if (hasTrueColor) {
            // An index the source gave beside the true colour stays beside it.
            if (color.StoredIndex()) writer_.WriteValue(62, color.StoredIndex());
            writer_.WriteTrueColor(420, color);
        } else {
            writer_.WriteCmColor(62, color); // the given index, else the nearest one
        }
    }

    // A negative value means no group at all; from 0 up the value is converted to its alpha form
    // first.
    const document::Transparency transparency = entity.GetTransparency();
    if (hasTrueColor && transparency.Value() >= 0)
        writer_.WriteValue(440, document::Transparency::ToAlphaValue(transparency));

    // The scale 1.0 and a visible entity are the defaults, and are left out.
    if (entity.LineTypeScale() != 1.0) writer_.WriteValue(48, entity.LineTypeScale(), map);
    if (entity.IsInvisible()) writer_.WriteValue(60, int16_t(1), map);

    // A paper-space record without a layout (read from R12) still places its entities by 67.
    // Entities come in runs of one owner: its answer is kept for the next entity.
    if (const document::IHandledCadObject *owner = entity.Owner(); owner != spaceOwner_ || !owner) {
        spaceOwner_ = owner;
        // -1 stands for no group 67: the owner is not a block record, or it has no layout and is
        // not named as paper space. An entity without an owner is worked out anew each time and
        // ends at -1 as well.
        spaceFlag_ = -1;
        if (const auto *record = dynamic_cast<const document::BlockRecord *>(owner)) {
            if (const auto layout = record->GetLayout())
                spaceFlag_ = layout->IsPaperSpace() ? 1 : 0;
            else if (io::EqualsIgnoreCase(record->Name(), document::BlockRecord::PaperSpaceName))
                spaceFlag_ = 1;
        }
    }
    // An owner with a layout writes the group in both cases, 0 for model space and 1 for paper
    // space.
    if (spaceFlag_ >= 0) writer_.WriteValue(67, int16_t(spaceFlag_));

    if (version_ >= document::ACadVersion::AC1015 &&
        entity.LineWeight() != document::LineWeightType::ByLayer)
        writer_.WriteValue(370, static_cast<int16_t>(entity.LineWeight()), map);
}

// Writes group 1001 with the name of each application, followed by its records. An application
// named in skipApp is left out whole, whatever the case of its letters; null means none is
// skipped.
void DxfSectionWriterBase::writeExtendedData(const document::ExtendedDataDictionary &data,
                                             const char *skipApp)
{
    using namespace document;
    if (!configuration_.WriteXData || data.Empty()) return;
    for (const auto &[appId, xdata] : data) {
        // Tested before group 1001 goes out, so no application name is written for an entry
        // without data.
        if (!appId || !xdata) continue;
        if (skipApp && io::EqualsIgnoreCase(appId->Name(), skipApp)) continue;
        writer_.WriteValue(1001, appId->Name());
        for (const auto &record : xdata->Records) {
            if (!record) continue;
            const int code = static_cast<int>(record->Code());
            const ExtendedDataRecord *r = record.get();
            // The class of the record decides how its value is written, and the first cast that
            // fits wins. The code comes from the record, except for layers and handle references,
            // which are written under 1003 and 1005.
            if (auto *chunk = dynamic_cast<const ExtendedDataBinaryChunk *>(r)) {
                writer_.WriteValue(code, chunk->Value());
            } else if (auto *control = dynamic_cast<const ExtendedDataControlString *>(r)) {
                // The brace follows from IsClosing alone. Opening and closing records are not
                // matched against each other here.
                writer_.WriteValue(code, std::string(control->IsClosing() ? "}" : "{"));
            } else if (auto *i16 = dynamic_cast<const ExtendedDataInteger16 *>(r)) {
                writer_.WriteValue(code, i16->Value());
            } else if (auto *i32 = dynamic_cast<const ExtendedDataInteger32 *>(r)) {
                writer_.WriteValue(code, i32->Value());
            } else if (auto *real = dynamic_cast<const ExtendedDataReal *>(r)) {
                writer_.WriteValue(code, real->Value());
            } else if (auto *scale = dynamic_cast<const ExtendedDataScale *>(r)) {
                writer_.WriteValue(code, scale->Value());
            } else if (auto *dist = dynamic_cast<const ExtendedDataDistance *>(r)) {
                writer_.WriteValue(code, dist->Value());
            } else if (auto *p = dynamic_cast<const ExtendedDataDisplacement *>(r)) {
                writer_.Write(code, p->Value());
            } else if (auto *p = dynamic_cast<const ExtendedDataDirection *>(r)) {
                writer_.Write(code, p->Value());
            } else if (auto *p = dynamic_cast<const ExtendedDataCoordinate *>(r)) {
                writer_.Write(code, p->Value());
            } else if (auto *p = dynamic_cast<const ExtendedDataWorldCoordinate *>(r)) {
                writer_.Write(code, p->Value());
            } else if (auto *layer = dynamic_cast<const ExtendedDataLayer *>(r)) {
                // Layers are referred to by name.
                auto target = std::dynamic_pointer_cast<Layer>(layer->ResolveReference(document_));
                if (target) {
                    // The layer's present name is written. A layer that cannot be found has no
                    // name to give, so its record is dropped with a warning.
                    writer_.WriteValue(1003, target->Name());
                } else {
                    notify("Extended data of " + appId->Name() + " refers to a layer with handle " +
                               std::to_string(layer->Value()) +
                               " that is not in the document; the reference is not written.",
                           NotificationType::Warning);
                }
            } else if (auto *ref = dynamic_cast<const IExtendedDataHandleReference *>(r)) {
                std::shared_ptr<CadObject> target = ref->ResolveReference(document_);
                // A handle that leads to no object is written as 0 and the record stays, unlike a
                // lost layer reference.
                writer_.WriteValue(1005, target ? ref->Value() : uint64_t(0));
            } else if (auto *text = dynamic_cast<const document::ExtendedDataString *>(r)) {
                writer_.WriteValue(code, text->Value());
            } else {
                // A record class that is not listed above stops the writing with an exception. New
                // classes of extended data need a branch of their own here.
                throw CadException(ErrorKind::NotSupported,
                                   "ExtendedDataRecord of type " + std::string(typeid(*r).name()) +
                                       " not supported.");
            }
        }
    }
}

// Writes flags, type, the value in the groups its type calls for, and an end mark. ValueType picks
// the groups, while the variant may hold another alternative, so each case converts what it finds.
void DxfSectionWriterBase::writeCadValue(const document::CadValue &value)
{
    using T = document::CadValueType;
    writer_.WriteValue(93, int32_t(value.Flags));
    writer_.WriteValue(90, static_cast<int32_t>(value.ValueType));
    const document::CadAnyValue &v = value.Value();
    switch (value.ValueType) {
    case T::Unknown:
    case T::Date:
    case T::Buffer:
    case T::ResultBuffer:
        writer_.WriteValue(91, int32_t(0));
        break;
    case T::Long: {
        // Any number the variant holds is turned into an integer: true gives 1, 2.9 gives 2, since
        // the fraction is cut off. If it holds no number, 0 is written.
        int64_t n = 0;
        if (auto *i = std::get_if<int32_t>(&v)) n = *i;
        else if (auto *l = std::get_if<int64_t>(&v)) n = *l;
        else if (auto *d = std::get_if<double>(&v)) n = static_cast<int64_t>(*d);
        else if (auto *b = std::get_if<bool>(&v)) n = *b;
        writer_.WriteValue(91, int64_t(n));
        break;
    }
    case T::Double: {
        double d = 0;
        if (auto *x = std::get_if<double>(&v)) d = *x;
        else if (auto *i = std::get_if<int32_t>(&v)) d = *i;
        else if (auto *l = std::get_if<int64_t>(&v)) d = static_cast<double>(*l);
        writer_.WriteValue(140, d);
        break;
    }
    case T::String:
    case T::General: {
        // A string is written as it is and other values through ToString. With no value the text
        // stays empty, and writeLongTextValue still writes one empty group 1.
        std::string text;
        if (auto *s = std::get_if<std::string>(&v)) text = *s;
        else if (!std::holds_alternative<std::monostate>(v)) text = value.ToString();
        writeLongTextValue(1, 2, text);
        break;
    }
    case T::Point2D:
    case T::Point3D: {
        // A 2D value gets Z = 0, and a variant without a point gives the origin, so group 11
        // always has three coordinates.
        math::XYZ p{0, 0, 0};
        if (auto *x = std::get_if<math::XYZ>(&v)) p = *x;
        else if (auto *xy = std::get_if<math::XY>(&v)) p = math::XYZ{xy->X, xy->Y, 0};
        writer_.Write(11, p);
        break;
    }
    case T::Handle:
        // A missing object writes no handle; the end mark then follows the type directly.
        if (auto *o = std::get_if<std::shared_ptr<CadObject>>(&v); o && *o)
            writer_.WriteValue(330, (*o)->Handle());
        break;
    }
    writer_.WriteValue(304, "ACVALUE_END");
}

// Splits a text into pieces of 250 characters. All but the last go out under subsequentCode and
// the last under code, which tells a reader where the text ends. With codes 1 and 2, a text of 600
// characters gives two groups 2 of 250 and one group 1 of 100.
void DxfSectionWriterBase::writeLongTextValue(int code, int subsequentCode, const std::string &text)
{
    std::string_view rest(text);
    constexpr size_t kPiece = 250;
    for (;;) {
        // The count is in characters and the result in bytes, so a cut never falls inside a
        // character: 250 times "é" makes a piece of 500 bytes.
        const size_t n = utf8Prefix(rest, kPiece);
        // Equality ends the loop too, so a text of exactly 250 characters is one group under code,
        // with no empty group after it. An empty text also leaves here and is written as one empty
        // group.
        if (n >= rest.size()) break;
        writer_.WriteValue(subsequentCode, std::string(rest.substr(0, n)));
        rest.remove_prefix(n);
    }
    writer_.WriteValue(code, std::string(rest));
}

// Asks entityWritable and notes the handle of a refused entity in the LeftOut collection when the
// configuration has one. The messages themselves come from entityWritable.
bool DxfSectionWriterBase::isEntitySupported(const entities::Entity &entity)
{
    if (entityWritable(entity)) return true;
    // A SEQEND is written by its owner, not left out.
    if (configuration_.LeftOut && typeAnswers(entity).support != Support::Seqend)
        configuration_.LeftOut->Add(entity.Handle());
    return false;
}

// The checks go from general to particular: validity, SEQEND, the classes release 12 has, then the
// rule of the entity's support group. The first refusal ends them, so an entity gets at most one
// message.
bool DxfSectionWriterBase::entityWritable(const entities::Entity &entity)
{
    using namespace entities;
    std::vector<std::string> messages;
    if (!entity.IsValid(document::CadFileFormat::DXF, version_, messages)) {
        notify("Invalid entity " + entity.QualifiedName() + " with handle " +
                   std::to_string(entity.Handle()),
               NotificationType::Warning);
        return false;
    }
    const Support support = typeAnswers(entity).support;
    // A SEQEND is written by its owner.
    if (support == Support::Seqend) return false;
    // This gate comes before the class rules, so a Mesh or a Solid3D is refused here for release
    // 12. A Shape passes it and still has to meet its own rule below.
    if (version_ <= document::ACadVersion::AC1009 && !isRelease12Entity(entity)) {
        notify("Entity " + entity.ObjectName() + " with handle " + std::to_string(entity.Handle()) +
                   " is not supported in version " + document::CadUtils::GetNameFromVersion(version_) +
                   " and is left out.",
               NotificationType::NotSupported);
        return false;
    }
    switch (support) {
    case Support::NotWritable:
        // An entity of a class the library does not know, kept with its groups as a file of
        // some version held them: written back as they are to that version and newer.
        if (isExactly<UnknownEntity>(entity)) {
            const auto &kept = static_cast<const UnknownEntity &>(entity).Kept;
            // Without kept groups, or without the version they were read from, there is nothing to
            // write back, and the general message below applies.
            if (!kept.Groups.empty() && kept.ReadVersion != document::ACadVersion::Unknown) {
                if (kept.Writable(version_)) return true;
                notify("Entity " + entity.ObjectName() + " with handle " + std::to_string(entity.Handle()) +
                           " is not supported in version " + document::CadUtils::GetNameFromVersion(version_) +
                           " and is left out.",
                       NotificationType::NotSupported);
                return false;
            }
        }
        notify("Entity " + entity.ObjectName() + " (" + entity.QualifiedName() + ") with handle " +
                   std::to_string(entity.Handle()) + " cannot be written to DXF and is left out.",
               NotificationType::NotSupported);
        return false;
    case Support::Modeler:
        if (version_ >= document::ACadVersion::AC1014) return true;
        notify("Entity " + entity.ObjectName() + " with handle " + std::to_string(entity.Handle()) +
                   " is not supported in version " + document::CadUtils::GetNameFromVersion(version_) +
                   " and is left out.",
               NotificationType::NotSupported);
        return false;
    case Support::Table:
        // Tables are written in the form of the 2000 to 2007 files, which every later reader takes.
        if (version_ >= document::ACadVersion::AC1015) return true;
        notify("Entity " + entity.ObjectName() + " with handle " + std::to_string(entity.Handle()) +
                   " is not supported in version " + document::CadUtils::GetNameFromVersion(version_) +
                   " and is left out.",
               NotificationType::NotSupported);
        return false;
    case Support::Shape:
        // Shapes depend on the setting and not on the version.
        if (configuration_.WriteShapes) return true;
        notify("Shape with handle " + std::to_string(entity.Handle()) +
                   " is left out: writing shapes is switched off.",
               NotificationType::NotSupported);
        return false;
    case Support::Surface:
        // Surfaces came with the 2007 files.
        if (version_ < document::ACadVersion::AC1021) {
            notify("Entity " + entity.ObjectName() + " with handle " + std::to_string(entity.Handle()) +
                       " is not supported in version " + document::CadUtils::GetNameFromVersion(version_) +
                       " and is left out.",
                   NotificationType::NotSupported);
            return false;
        }
        // Readers refuse a swept, extruded, lofted or revolved surface without its own groups
        // (its matrices among them), which only a DXF file gives.
        if ((isExactly<ExtrudedSurface>(entity) || isExactly<LoftedSurface>(entity) ||
             isExactly<RevolvedSurface>(entity) || isExactly<SweptSurface>(entity)) &&
            static_cast<const Surface &>(entity).KindGroups().empty()) {
            notify("Entity " + entity.ObjectName() + " with handle " + std::to_string(entity.Handle()) +
                       " has no data of its own kind to write and is left out.",
                   NotificationType::NotSupported);
            return false;
        }
        return true;
    // A SEQEND has already returned above; its label keeps the switch complete. Plain classes have
    // no rule beyond the general checks.
    case Support::Seqend:
    case Support::Plain:
        break;
    }
    return true;
}

// LwPolyline passes although it is not written as such: writeEntity sends it to
// writeLwPolylineRelease12. Dimensions are known by their object name, so a dimension class with
// another name is refused, as is an MText.
bool DxfSectionWriterBase::isRelease12Entity(const entities::Entity &entity) const
{
    using namespace entities;
    return isExactly<Line>(entity) || isExactly<Point>(entity) || isExactly<Circle>(entity) ||
           isExactly<Arc>(entity) || isExactly<Solid>(entity) || isExactly<Trace>(entity) ||
           isExactly<Face3D>(entity) ||
           isExactly<Shape>(entity) || isExactly<Viewport>(entity) ||
           isExactly<LwPolyline>(entity) || dynamic_cast<const TextEntity *>(&entity) ||
           dynamic_cast<const Insert *>(&entity) || dynamic_cast<const IPolyline *>(&entity) ||
           dynamic_cast<const Vertex *>(&entity) || entity.ObjectName() == "DIMENSION";
}

// Looks at the version and the kind only, not at isEntitySupported, so true does not promise that
// the entity will be written. Kinds that write records of their own after the entity, such as
// Insert and Polyline, answer false, and so does everything in release 12.
bool DxfSectionWriterBase::writesAlone(const entities::Entity &entity) const
{
    if (version_ <= document::ACadVersion::AC1009) return false;
    switch (typeAnswers(entity).kind) {
    case Kind::Arc:
    case Kind::Circle:
    case Kind::Ellipse:
    case Kind::Face3D:
    case Kind::Line:
    case Kind::LwPolyline:
    case Kind::MText:
    case Kind::Point:
    case Kind::Ray:
    case Kind::Solid:
    case Kind::Text:
    case Kind::XLine:
    case Kind::Spline:
        return true;
    default:
        return false;
    }
}

// Writes one entity with all its groups. An entity that the check refuses is skipped without a
// further message, since the check has reported it; a class without a writer throws.
void DxfSectionWriterBase::writeEntity(entities::Entity &entity)
{
    using namespace entities;
    if (!isEntitySupported(entity)) return;
    const bool release12 = version_ <= document::ACadVersion::AC1009;
    // This has to come before the common head is written, because the release 12 writer takes over
    // the whole entity apart from its extended data.
    if (release12 && isExactly<LwPolyline>(entity)) {
        writeLwPolylineRelease12(static_cast<LwPolyline &>(entity));
        writeExtendedData(entity.ExtendedData());
        return;
    }

    // The kind's writer is chosen before anything is written, so an entity without one
    // leaves no partial record behind.
    const Kind kind = typeAnswers(entity).kind;
    // This and the next refusal reach the caller as exceptions, not as notifications like those of
    // isEntitySupported.
    if (kind == Kind::OtherPolyline)
        throw CadException(ErrorKind::NotImplemented, "Polyline not implemented " + entity.QualifiedName());
    if (kind == Kind::None)
        throw CadException(ErrorKind::NotImplemented, "Entity not implemented " + entity.QualifiedName());
    // The edges are checked while nothing of the hatch is in the file yet.
    if (kind == Kind::Hatch) checkHatchEdges(static_cast<const Hatch &>(entity));

    writer_.WriteValue(0, entity.ObjectName());
    writeCommonObjectData(entity);
    writeCommonEntityData(entity);

    // The static casts rest on entityKind having tested the same class. The Solid case also
    // receives Trace, and the Modeler case receives CadBody and Region, so a class added to a kind
    // must derive from the type its case casts to.
    switch (kind) {
    case Kind::Arc: writeArc(static_cast<const Arc &>(entity)); break;
    case Kind::Circle: writeCircle(static_cast<const Circle &>(entity)); break;
    case Kind::Ellipse: writeEllipse(static_cast<const Ellipse &>(entity)); break;
    case Kind::Face3D: writeFace3D(static_cast<const Face3D &>(entity)); break;
    case Kind::Line: writeLine(static_cast<const Line &>(entity)); break;
    case Kind::LwPolyline: writeLwPolyline(static_cast<const LwPolyline &>(entity)); break;
    case Kind::MText: writeMText(static_cast<const MText &>(entity), true); break;
    case Kind::Point: writePoint(static_cast<const Point &>(entity)); break;
    case Kind::Polyline: writePolyline(dynamic_cast<PolylineBase &>(entity)); break;
    case Kind::Ray: writeRay(static_cast<const Ray &>(entity)); break;
    case Kind::Solid: writeSolid(static_cast<const Solid &>(entity)); break;
    case Kind::Text: writeTextEntity(static_cast<const TextEntity &>(entity)); break;
    case Kind::Vertex: writeVertex(static_cast<const Vertex &>(entity)); break;
    case Kind::Viewport: writeViewport(static_cast<const Viewport &>(entity)); break;
    case Kind::XLine: writeXLine(static_cast<const XLine &>(entity)); break;
    case Kind::Insert: writeInsert(dynamic_cast<Insert &>(entity)); break;
    case Kind::Table: writeTableEntity(static_cast<const TableEntity &>(entity)); break;
    case Kind::Shape: writeShape(static_cast<const Shape &>(entity)); break;
    case Kind::Tolerance: writeTolerance(static_cast<const Tolerance &>(entity)); break;
    case Kind::Spline: writeSpline(static_cast<const Spline &>(entity)); break;
    case Kind::Mesh: writeMesh(dynamic_cast<const Mesh &>(entity)); break;
    case Kind::Modeler: writeModelerGeometry(static_cast<const ModelerGeometry &>(entity)); break;
    case Kind::Surface: writeSurface(static_cast<const Surface &>(entity)); break;
    case Kind::Solid3D: writeSolid3D(static_cast<const Solid3D &>(entity)); break;
    case Kind::Image: writeCadImage(dynamic_cast<const CadWipeoutBase &>(entity)); break;
    case Kind::PdfUnderlay: writePdfUnderlay(dynamic_cast<const PdfUnderlay &>(entity)); break;
    case Kind::Ole2Frame: writeOle2Frame(static_cast<const Ole2Frame &>(entity)); break;
    case Kind::Proxy: writeProxyEntity(static_cast<ProxyEntity &>(entity)); break;
    case Kind::Hatch: writeHatch(static_cast<const Hatch &>(entity)); break;
    case Kind::Leader: writeLeader(static_cast<const Leader &>(entity)); break;
    case Kind::MLine: writeMLine(static_cast<const MLine &>(entity)); break;
    case Kind::Dimension: writeDimension(dynamic_cast<const Dimension &>(entity)); break;
    case Kind::MultiLeader: writeMultiLeader(static_cast<const MultiLeader &>(entity)); break;
    // Reached only by an unknown entity whose kept groups entityWritable found fit for this
    // version. Its common data was written above, as for any other entity.
    case Kind::Kept: writeKeptGroups(entity, static_cast<const UnknownEntity &>(entity).Kept); break;
    case Kind::OtherPolyline:
    case Kind::None: break; // refused above
    }

    // Polylines and inserts wrote theirs before the records they own. The MVIEW records of a
    // release 12 viewport are its ACAD data.
    if (kind != Kind::Polyline && kind != Kind::Insert)
        writeExtendedData(entity.ExtendedData(), release12 && kind == Kind::Viewport ? "ACAD" : nullptr);
}

} // namespace ostrel::dxf
