/*
 * Turns a CAD document into the run of framed DWG object records and fills _map with the stream
 * position of each handle. A pass writes the table controls and their entries, then the blocks
 * with their entities, and last a queue of other objects that the earlier records and the root
 * dictionary have filled. A record is built in _msmain through _writer: the common data resets
 * that buffer and begins it, and registerObject frames it and copies it to _stream, so one record
 * must be finished before the next begins. References go through isWritten and referenced, and if
 * the first pass leaves one without a record, Write does a second pass with the exact set of
 * handles. Long entity lists are shared out to child writers, which read the parent's answers and
 * whose results are merged in list order.
 */
#include "dwg/dwg_object_writer.h"

#include "document/annotation_context.h"
#include "document/cad_dictionary.h"
#include "document/cad_utils.h"
#include "document/evaluation_graph.h"
#include "dwg/crc.h"
#include "dwg/dwg_merged_stream_writer.h"
#include "entities/aec_wall.h"
#include "entities/mechanical_entities.h"
#include "entities/modeler_geometry.h"
#include "entities/proxy_entity.h"
#include "entities/proxy_geometry_writer.h"
#include "entities/seqend.h"
#include "entities/shape.h"
#include "entities/unknown_entity.h"
#include "io/cad_exception.h"
#include "io/strings.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace ostrel::dwg {

using document::DwgReferenceType;
using document::ObjectType;
using io::NotificationType;

namespace {

// Handles in extended data go high byte first, unlike the numbers around them: 0x1A2 becomes 00 00
// 00 00 00 00 01 A2.
void PutBigEndian64(io::Bytes &out, uint64_t v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The type of the argument sets the width written, so callers cast to uint16_t where the format
// wants two bytes. The bytes are copied as the machine holds them, which is low byte first on a
// little-endian host.
template <class T>
void PutLittle(io::Bytes &out, T value)
{
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

void PutXYZ(io::Bytes &out, const math::XYZ &p)
{
    PutLittle(out, p.X);
    PutLittle(out, p.Y);
    PutLittle(out, p.Z);
}

bool ValidFor(const document::CadObject &object, document::ACadVersion version)
{
    return object.IsValid(document::CadFileFormat::DWG, version);
}

// A text too long for its field fails the write, naming the record it belongs to.
[[noreturn]] void TextTooLong(const DwgTextTooLong &e, const document::CadObject &object,
                              document::ACadVersion version)
{
    std::string name = object.ObjectName();
    if (auto *entry = dynamic_cast<const document::TableEntry *>(&object)) {
        std::string entryName = entry->Name();
        // The name is cut at 40 bytes, not characters. A UTF-8 continuation byte has the form
        // 10xxxxxx, so the cut moves back to a lead byte: with a two-byte character at offsets 39
        // and 40 it ends up at 39 and the message stays valid UTF-8.
        if (entryName.size() > 40) {
            size_t cut = 40;
            while (cut > 0 && (static_cast<unsigned char>(entryName[cut]) & 0xC0) == 0x80) --cut;
            entryName = entryName.substr(0, cut) + "...";
        }
        name += " \"" + entryName + "\"";
    }
    throw CadException(ErrorKind::NotSupported, name + " with handle " + std::to_string(object.Handle()) +
                                                    " cannot be written to DWG " +
                                                    VersionName(version) + ": " + e.Message() + ".");
}

// A record's size as a modular short: 2 bytes, or 4 from 0x8000 on; the count written.
size_t SizeBytes(uint8_t *out, uint32_t size)
{
    if (size < 0x8000) {
        out[0] = static_cast<uint8_t>(size & 0xFF);
        out[1] = static_cast<uint8_t>((size >> 8) & 0xFF);
        return 2;
    }
    // The low 15 bits fill the first two bytes, bit 15 is the mark that two more follow, and the
    // next 16 bits go into those. 0x12345 becomes 45 A3 02 00: 0x23 with the mark is 0xA3, and
    // 0x12345 >> 15 is 2.
    out[0] = static_cast<uint8_t>(size & 0xFF);
    out[1] = static_cast<uint8_t>(((size >> 8) & 0x7F) | 0x80);
    out[2] = static_cast<uint8_t>((size >> 15) & 0xFF);
    out[3] = static_cast<uint8_t>((size >> 23) & 0xFF);
    return 4;
}

// A size in bits as a modular char (one byte for 0); at most 10 bytes.
size_t SizeInBitsBytes(uint8_t *out, uint64_t bits)
{
    size_t n = 0;
    // Seven bits go out at a time, lowest first, with the high bit set while more follow: 300
    // gives AC 02. The test at the end of the loop is what gives a zero its one byte.
    do {
        uint8_t b = static_cast<uint8_t>(bits & 0x7F);
        if (bits >= 128)
            b |= 0x80;
        bits >>= 7;
        out[n++] = b;
    } while (bits != 0);
    return n;
}

// The largest extended data block the BS size can give.
constexpr size_t kMaxXDataBlock = 32767;

// A block's entity list is written on several threads from this many entities per thread, on
// at most so many.
constexpr size_t kPartEntities = 4096;
constexpr size_t kMaxParts = 16;

// Runs work(from, to, part) over parts of 0..count, of at least kPartEntities items each, on up
// to so many threads, this one included; the first failure is thrown once all have ended.
// Returns the number of parts.
template <class Work> size_t InParts(size_t count, size_t threads, Work &&work)
{
    // Fewer than 8192 items make one part whatever the number of threads; 20000 items on 8 threads
    // make 4 parts, as 20000 / 4096 is 4.
    const size_t parts = std::max<size_t>(1, std::min({threads, kMaxParts, count / kPartEntities}));
    // A single part runs here without a thread, and its exception goes straight to the caller.
    if (parts == 1) {
        work(size_t(0), count, size_t(0));
        return 1;
    }
    // One slot for each part, so threads can store a failure without a lock. An exception that
    // left a thread's function would end the process.
    std::vector<std::exception_ptr> failures(parts);
    auto run = [&](size_t p) {
        try {
            // The end of a part is computed as the start of the next, so nothing is skipped or
            // done twice: 13000 items in 3 parts are 0..4333, 4333..8666 and 8666..13000.
            work(count * p / parts, count * (p + 1) / parts, p);
        } catch (...) {
            failures[p] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    // Room is taken before the first thread starts, because a failed growth of the vector later
    // would destroy running threads, and destroying a joinable thread ends the process.
    workers.reserve(parts - 1);
    size_t started = 1;
    for (; started < parts; ++started) {
        try {
            workers.emplace_back(run, started);
        } catch (const std::system_error &) {
            break;
        }
    }
    // This thread takes the first part and those no thread could be started for.
    run(0);
    for (size_t p = started; p < parts; ++p)
        run(p);
    // The threads use this function's locals and the caller's work, so they must end before the
    // failures are read or thrown.
    for (auto &t : workers)
        t.join();
    // The failure of the lowest part is the one thrown, whichever came first in time.
    for (auto &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return parts;
}

} // namespace

DwgObjectWriter::DwgObjectWriter(std::shared_ptr<io::Stream> stream, document::CadDocument &document,
                                 std::shared_ptr<const io::Encoding> encoding, bool writeXRecords, bool writeXData,
                                 bool writeShapes, bool writeDynamicParameters)
    : DwgSectionIO(document.Header()->Version()), WriteXRecords(writeXRecords), WriteXData(writeXData),
      WriteShapes(writeShapes), WriteDynamicParameters(writeDynamicParameters), _stream(std::move(stream)),
      _document(document), _msmain(std::make_shared<io::MemoryStream>())
{
    // A record is put together in _msmain and not in _stream, because its size stands before it
    // and is known only when the record is complete.
    _writer = DwgStreamWriterBase::GetMergedWriter(_version, _msmain, std::move(encoding));
    // Null when the output is some other kind of stream. Feeding the pages and reserving room are
    // then skipped, and Write makes do with one pass.
    _memory = dynamic_cast<io::MemoryStream *>(_stream.get());
}

// 0 leaves the number of threads to the machine. A set value is taken as it is by partThreads, but
// the places that split work still cap it at kMaxParts.
std::atomic<unsigned> DwgObjectWriter::PartThreads{0};

// Makes the writer of one piece of an entity list, with a record buffer, stream writer and output
// stream of its own. The model and paper space handles are copied because writeAll, which finds
// them, is not run on a child. The parent must outlive it.
DwgObjectWriter::DwgObjectWriter(const DwgObjectWriter &parent, std::shared_ptr<io::MemoryStream> stream)
    : DwgSectionIO(parent._version), WriteXRecords(parent.WriteXRecords), WriteXData(parent.WriteXData),
      WriteShapes(parent.WriteShapes), WriteDynamicParameters(parent.WriteDynamicParameters),
      _stream(std::move(stream)), _document(parent._document), _msmain(std::make_shared<io::MemoryStream>()),
      _modelHandle(parent._modelHandle), _paperHandle(parent._paperHandle), _hasModel(parent._hasModel),
      _hasPaper(parent._hasPaper)
{
    _writer = DwgStreamWriterBase::GetMergedWriter(_version, _msmain, parent._writer->GetEncoding());
    // This pointer is what makes a child: isWritten and referenced ask the parent's sets, and
    // registerObject collects places in _placed and leaves the map alone.
    _parent = &parent;
    _quiet = parent._quiet;
}

// ---- the seam of the record kinds still to come -------------------------------------------

bool DwgObjectWriter::hasRecordWriter(const document::CadObject &object)
{
    // Asked several times for every entity written; the answer depends on the class alone.
    return byClass<&classHasRecordWriter>(object);
}

bool DwgObjectWriter::classHasRecordWriter(const document::CadObject &o)
{
    // Must agree with the code that writes the records. An entity or object class accepted here
    // without a writer runs into the NotImplemented exceptions of writeEntityBody or
    // writeObjectBody, and one missing here is left out and referred to as null. The answer is
    // kept by class, so it must not differ between two objects of one class.
    if (dynamic_cast<const document::TableEntry *>(&o))
        return true;
    if (auto *table = dynamic_cast<const document::IObservableCadCollection *>(&o);
        table && table->TableKind() != document::DocumentTable::None)
        return true;
    if (dynamic_cast<const document::ViewportEntityControl *>(&o))
        return true;
    if (dynamic_cast<const entities::Block *>(&o) || dynamic_cast<const entities::BlockEnd *>(&o) ||
        dynamic_cast<const entities::ProxyEntity *>(&o) || dynamic_cast<const entities::Seqend *>(&o) ||
        dynamic_cast<const document::AcdbPlaceHolder *>(&o) ||
        dynamic_cast<const document::UnknownNonGraphicalObject *>(&o) ||
        dynamic_cast<const entities::UnknownEntity *>(&o))
        return true;
    return hasObjectRecordWriter(o) || hasEntityRecordWriter(o) || hasComplexRecordWriter(o) ||
           hasAnnotationRecordWriter(o) || hasModelerRecordWriter(o);
}

// ---- what is written ------------------------------------------------------------------------

const document::DwgRawRecord *DwgObjectWriter::rawRecordOf(const document::CadObject &object)
{
    // Null has two meanings: the class is a known one, or it is unknown and came without a DWG
    // record.
    if (auto *o = dynamic_cast<const document::UnknownNonGraphicalObject *>(&object))
        return o->RawRecord.get();
    if (auto *e = dynamic_cast<const entities::UnknownEntity *>(&object))
        return e->RawRecord.get();
    return nullptr;
}

// An empty string means the kept record can be written. Its bits are copied without being
// understood, so the target version must share the layout it was read with, and the document needs
// a class of that name, since writeCommonData takes the type number from there.
std::string DwgObjectWriter::rawRecordRefusal(const document::CadObject &object) const
{
    const document::DwgRawRecord *raw = rawRecordOf(object);
    if (!raw)
        return "its class is unknown and no DWG record of it was read.";
    if (!document::DwgRawRecord::SameLayout(raw->Version, _version))
        return "its class is unknown and its record was read from a DWG " + VersionName(raw->Version) +
               " file, whose object layout differs.";
    if (!_document.Classes().Contains(object.ObjectName()))
        return "its class " + object.ObjectName() + " is not in the document's classes.";
    return {};
}

bool DwgObjectWriter::canFrame(const document::CadObject &object) const
{
    // Foretells whether writeCommonData will find a type number, so the cases here must follow the
    // ones there. If this said yes where that one fails, references would be written to an object
    // that gets no record.
    const ObjectType t = object.GetObjectType();
    if (t == ObjectType::UNDEFINED)
        return rawRecordOf(object) && rawRecordRefusal(object).empty();
    if (t == ObjectType::INVALID)
        return false;
    // These types have no fixed number here and take the one of the document's class of the same
    // name. A layout belongs to them where R2004Pre holds.
    if (t == ObjectType::UNLISTED || (t == ObjectType::LAYOUT && R2004Pre))
        return _document.Classes().Contains(object.ObjectName());
    return true;
}

// Decides whether a reference to the object is written or becomes null, and which objects are
// counted in lists.
bool DwgObjectWriter::isWritten(const document::CadObject &object) const
{
    // The sets are filled in the parent; a child's own are empty.
    const DwgObjectWriter &own = _parent ? *_parent : *this;
    // In the second pass this set holds exactly the handles that got a record in the first, so no
    // other test is needed.
    if (own._writtenHandles) return own._writtenHandles->count(object.Handle()) != 0;
    // In the first pass the answer is an estimate from the version, the class and the options. It
    // can be yes for an object that nothing queues, which referencesDangle finds afterwards.
    return (own._leftOut.empty() || !own._leftOut.count(object.Handle())) && canFrame(object) &&
           hasRecordWriter(object) && !skipsSilently(object);
}

bool DwgObjectWriter::skipsSilently(const document::CadObject &object) const
{
    // By class, worked out once per class and thread: every handle written asks.
    enum class Kind : uint8_t { Other, XRecord, Dynamic };
    thread_local ClassAnswers<Kind> byClass;
    const Kind kind = byClass.get(typeid(object), [&] {
        if (dynamic_cast<const document::XRecord *>(&object))
            return Kind::XRecord;
        if (dynamic_cast<const document::EvaluationGraph *>(&object) ||
            dynamic_cast<const document::EvaluationExpression *>(&object) ||
            dynamic_cast<const document::BlockRepresentationData *>(&object) ||
            dynamic_cast<const document::DynamicBlockPurgePreventer *>(&object))
            return Kind::Dynamic;
        return Kind::Other;
    });
    // The options are asked outside the kept answer: the answers live as long as the thread and
    // serve other writers, whose options may differ.
    switch (kind) {
    case Kind::XRecord: return !WriteXRecords;
    case Kind::Dynamic: return !WriteDynamicParameters;
    default: return false;
    }
}

// Gathers the handles that get no record in this version. It runs before the first record, so that
// a reference written early to an entity that comes late is already null.
void DwgObjectWriter::computeLeftOut()
{
    auto entries = [&](const auto &table) {
        if (!table) return;
        for (const auto &e : table->Entries())
            if (!ValidFor(*e, _version))
                _leftOut.insert(e->Handle());
    };
    entries(_document.BlockRecords());
    entries(_document.Layers());
    entries(_document.TextStyles());
    entries(_document.LineTypes());
    entries(_document.Views());
    entries(_document.UCSs());
    entries(_document.VPorts());
    entries(_document.AppIds());
    entries(_document.DimensionStyles());
    if (R2004Plus) {
        // The viewport entity headers have no record from R2004 on.
        if (auto control = _document.VEntityControl()) {
            _leftOut.insert(control->Handle());
            for (const auto &e : control->Entries())
                _leftOut.insert(e->Handle());
        }
    }
    if (auto blocks = _document.BlockRecords()) {
        // A long list is checked on threads: the check reads the entity and the document only.
        // The same walk tells the attribute definitions and gathers the model space's inserts.
        struct Part {
            std::vector<uint64_t> leftOut;
            std::vector<std::shared_ptr<entities::Insert>> inserts;
            bool attributes = false;
        };
        // One slot for each possible part, used again for the next block record. A thread touches
        // its own slot alone, and merging starts once InParts has returned.
        std::vector<Part> found(kMaxParts);
        const auto model = _document.ModelSpace();
        for (const auto &record : blocks->Entries()) {
            const auto slots = record->Entities().Slots();
            const bool inModel = record == model;
            const size_t parts = InParts(slots.size(), partThreads(), [&](size_t from, size_t to, size_t p) {
                Part &part = found[p];
                ClassAnswers<bool> inserts;
                for (size_t i = from; i < to; ++i) {
                    const auto &entity = slots[i];
                    if (!entity)
                        continue;
                    // Nothing is reported here, since this may run on several threads.
                    // getCompatibleEntities asks again for the entities left out and gives the
                    // reason then.
                    if (!isEntitySupported(*entity, false))
                        part.leftOut.push_back(entity->Handle());
                    const ObjectType type = entity->GetObjectType();
                    // The cheap comparison of the type comes first, and after one attribute
                    // definition is found the part stops looking.
                    if (type == ObjectType::ATTDEF && !part.attributes &&
                        dynamic_cast<const entities::AttributeDefinition *>(entity.get()))
                        part.attributes = true;
                    const auto &held = *entity;
                    if (inModel && inserts.get(typeid(held), [&] {
                            return dynamic_cast<const entities::Insert *>(entity.get()) != nullptr;
                        }))
                        part.inserts.push_back(std::static_pointer_cast<entities::Insert>(entity));
                }
            });
            bool attributes = false;
            // Going through the parts in order keeps the inserts of a block in the order of the
            // model space, as the walk on one thread in InsertsByBlockName would.
            for (size_t p = 0; p < parts; ++p) {
                Part &part = found[p];
                _leftOut.insert(part.leftOut.begin(), part.leftOut.end());
                attributes = attributes || part.attributes;
                for (auto &insert : part.inserts) {
                    auto block = insert->GetBlock();
                    // Inserts without a block are gathered under the empty name.
                    _insertsByBlockName[block ? block->Name() : std::string()].push_back(std::move(insert));
                }
                // Empties the slot for the next block record, whose merge would otherwise take
                // these entries again.
                part = Part();
            }
            // Set even when no insert was found, so that InsertsByBlockName does not walk the
            // model space again. Without a model space it stays unset.
            if (inModel)
                _insertsBuilt = true;
            // An entry here tells that the record's entities were checked; its value tells whether
            // one of them is an attribute definition.
            _checkedRecords[record.get()] = attributes;
        }
    }
}

size_t DwgObjectWriter::partThreads()
{
    const unsigned asked = PartThreads.load();
    // hardware_concurrency may return 0 when it cannot tell, hence the lower bound of 1.
    return asked ? asked : std::max(1u, std::thread::hardware_concurrency());
}

// Writes one hard ownership reference for each entity of the list, null ones included, so the
// number written equals the size of the list on both paths.
void DwgObjectWriter::writeOwnedEntityHandles(const std::vector<entities::Entity *> &list)
{
    auto *merged = dynamic_cast<DwgMergedStreamWriter *>(_writer.get());
    // Below this length InParts would make a single part anyway, and without a merged writer there
    // is no handle stream to put ready bytes into.
    if (!merged || list.size() < 2 * kPartEntities) {
        for (const auto *entity : list)
            handle(DwgReferenceType::HardOwnership, entity);
        return;
    }
    // Each part makes the references' bytes and the handles referred to as handle() would;
    // they are written in order after.
    struct Part {
        io::Bytes bytes;
        std::vector<uint64_t> referenced;
    };
    std::vector<Part> parts(kMaxParts);
    const std::unordered_set<uint64_t> *written = _writtenHandles ? &*_writtenHandles : nullptr;
    const size_t count = InParts(list.size(), partThreads(), [&](size_t from, size_t to, size_t p) {
        Part &part = parts[p];
        // Room for the longest reference: one byte of code and length, then up to eight bytes of
        // handle. The rest is cut off at the end of the part.
        part.bytes.resize((to - from) * 9);
        size_t used = 0;
        for (size_t i = from; i < to; ++i) {
            const entities::Entity *entity = list[i];
            uint64_t h = entity && isWritten(*entity) ? entity->Handle() : 0;
            // Does the work of handle() and referenced() without touching the writer, so a change
            // to either belongs here too. In the first pass the handles are kept with the part,
            // because _referenced has no lock.
            if (h != 0) {
                if (written)
                    h = written->count(h) ? h : 0;
                else
                    part.referenced.push_back(h);
            }
            used += DwgStreamWriterBase::HandleReferenceBytes(DwgReferenceType::HardOwnership, h,
                                                              part.bytes.data() + used);
        }
        part.bytes.resize(used);
    });
    IDwgStreamWriter &handles = merged->HandleWriter();
    for (size_t p = 0; p < count; ++p) {
        // References are whole bytes long, so the parts can be written one after another without
        // shifting bits between them.
        handles.WriteBytes(parts[p].bytes);
        _referenced.insert(_referenced.end(), parts[p].referenced.begin(), parts[p].referenced.end());
    }
}

// ---- write order ----------------------------------------------------------------------------

void DwgObjectWriter::Write()
{
    // Done once for both passes; the second does not clear its results.
    computeLeftOut();
    auto *memory = dynamic_cast<io::MemoryStream *>(_stream.get());
    // The stream need not be at 0, and the second pass must begin at the same place for the
    // positions in the map to hold.
    const int64_t start = _stream->Position();
    writeAll();
    // The first pass answers isWritten by type: an object of a written type that nothing
    // queued got no record, and a reference to it would dangle. Write again, counting as written
    // exactly what this pass wrote (the same records, the dangling references null), quietly:
    // the first pass has reported everything.
    if (!memory || !referencesDangle())
        return;
    // The handles are copied out before the map is cleared below. From the moment the set is in
    // place, isWritten and referenced answer from it.
    std::unordered_set<uint64_t> written;
    written.reserve(_map.size());
    _map.ForEach([&](uint64_t h, int64_t) { written.insert(h); });
    _writtenHandles = std::move(written);
    // Pages has been fed bytes of the first pass that are about to be replaced.
    if (Pages)
        Pages->Reset();
    memory->SetLength(start);
    memory->SetPosition(start);
    // What a pass fills must be empty again. A handle left in _queued would keep its object from
    // being written, and one left in _map would fail as a duplicate key.
    _map.clear();
    _objects.clear();
    _queued.clear();
    _prev = _next = nullptr;
    _referenced.clear();
    _quiet = true;
    writeAll();
    _quiet = false;
}

bool DwgObjectWriter::referencesDangle()
{
    // Must come after writeAll, when the map is complete and the references of the children are
    // merged. Handle 0 is not in the list, so null references do not count as dangling.
    for (const uint64_t h : _referenced)
        if (!_map.Contains(h))
            return true;
    return false;
}

// Gives the handle to put into a reference and, in the first pass, notes it for referencesDangle.
// A handle written without coming through here is not checked there.
uint64_t DwgObjectWriter::referenced(uint64_t handle)
{
    if (handle == 0)
        return 0;
    const DwgObjectWriter &own = _parent ? *_parent : *this;
    if (own._writtenHandles)
        return own._writtenHandles->count(handle) ? handle : 0;
    // A small memory of 64 places that keeps repeated handles, such as a common layer, from
    // filling the list. 0x41 and 0x81 share place 1 and push each other out, which costs no more
    // than a repeated entry. An empty place holds 0, and that value has returned above.
    uint64_t &recent = _recentReferences[handle & 63];
    if (recent != handle) {
        recent = handle;
        _referenced.push_back(handle);
    }
    return handle;
}

// One complete pass over the document. The order of the steps is the order of the records in the
// section, and both passes must go through it alike.
void DwgObjectWriter::writeAll()
{
    const auto paper = _document.PaperSpace();
    const auto model = _document.ModelSpace();
    // Kept as handles for getEntMode, which compares them with the owner of every entity written.
    _hasPaper = paper != nullptr;
    _paperHandle = paper ? paper->Handle() : 0;
    _hasModel = model != nullptr;
    _modelHandle = model ? model->Handle() : 0;
    // A handle remembered from before would be taken as already noted and would be missing from
    // _referenced.
    std::fill(std::begin(_recentReferences), std::end(_recentReferences), 0);
    writeSectionStart();
    // The root dictionary is queued here and written by writeObjects, ahead of the objects queued
    // later.
    if (auto root = _document.RootDictionary())
        enqueueValidObject(root);

    writeBlockControl();
    auto table = [&](const auto &t, bool dimensionStyles) {
        if (!t) return;
        // The tables have different entry types; the copy gives writeTable one list type for them.
        std::vector<std::shared_ptr<document::TableEntry>> list;
        for (const auto &e : t->Entries())
            list.push_back(e);
        writeTable(*t, list, dimensionStyles);
    };
    table(_document.Layers(), false);
    table(_document.TextStyles(), false);
    writeLTypeControlObject();
    table(_document.Views(), false);
    table(_document.UCSs(), false);
    table(_document.VPorts(), false);
    table(_document.AppIds(), false);
    table(_document.DimensionStyles(), true);
    if (R2004Pre && _document.VEntityControl())
        writeVPortEntityControl();

    writeBlockEntities();
    // Comes last because the tables and entities written before it add their extension
    // dictionaries to the queue.
    writeObjects();
}

void DwgObjectWriter::writeSectionStart()
{
    if (R2004Plus) {
        const uint8_t start[4] = {0xCA, 0x0D, 0x00, 0x00};
        // These bytes precede the first record, and the positions in the map count them.
        _stream->Write(start, 4);
    }
}

void DwgObjectWriter::writeTable(document::CadObject &table,
                                 const std::vector<std::shared_ptr<document::TableEntry>> &entries,
                                 bool dimensionStyles)
{
    // Without a type number for the control object its entries are not written either.
    if (!writeCommonNonEntityData(table))
        return;
    // The count stands before the handles and must match them, so the entries without a record are
    // dropped first.
    std::vector<const document::TableEntry *> listed;
    for (const auto &e : entries)
        if (isWritten(*e))
            listed.push_back(e.get());
    _writer->WriteBitLong(static_cast<int32_t>(listed.size()));
    if (R2000Plus && dimensionStyles)
        _writer->WriteByte(0);
    for (const auto *e : listed)
        handle(DwgReferenceType::SoftOwnership, e);
    // The control record must be framed before the entries are written, since they are built in
    // the same buffer. The full list is passed on, so that an entry not valid for the version gets
    // its warning.
    registerObject(table);
    writeEntries(entries);
}

void DwgObjectWriter::writeEntries(const std::vector<std::shared_ptr<document::TableEntry>> &entries)
{
    for (const auto &entry : entries) {
        if (!ValidFor(*entry, _version)) {
            notify(entry->QualifiedName() + " with name " + entry->Name() + " is not valid for version " +
                       VersionName(_version) + ".",
                   NotificationType::Warning);
            continue;
        }
        document::TableEntry &e = *entry;
        try {
            writeEntry(e);
        } catch (const DwgTextTooLong &error) {
            TextTooLong(error, e, _version);
        }
    }
}

void DwgObjectWriter::writeEntry(document::TableEntry &e)
{
    // The first cast that fits wins, so a class derived from another one in this chain would have
    // to stand before it.
    if (auto *x = dynamic_cast<document::AppId *>(&e)) writeAppId(*x);
    else if (auto *x = dynamic_cast<document::BlockRecord *>(&e)) writeBlockHeader(*x);
    else if (auto *x = dynamic_cast<document::Layer *>(&e)) writeLayer(*x);
    else if (auto *x = dynamic_cast<document::LineType *>(&e)) writeLineType(*x);
    else if (auto *x = dynamic_cast<document::TextStyle *>(&e)) writeTextStyle(*x);
    else if (auto *x = dynamic_cast<document::UCS *>(&e)) writeUCS(*x);
    else if (auto *x = dynamic_cast<document::View *>(&e)) writeView(*x);
    else if (auto *x = dynamic_cast<document::DimensionStyle *>(&e)) writeDimensionStyle(*x);
    else if (auto *x = dynamic_cast<document::VPort *>(&e)) writeVPort(*x);
    else if (auto *x = dynamic_cast<document::ViewportEntityHeader *>(&e)) writeVPortEntityHeader(*x);
    else notify("Table entry not implemented : " + e.QualifiedName(), NotificationType::NotImplemented);
}

// ---- entities -------------------------------------------------------------------------------

const std::unordered_map<std::string, std::vector<std::shared_ptr<entities::Insert>>> &
DwgObjectWriter::InsertsByBlockName()
{
    // Does the walk here if computeLeftOut has not already done it. The flag is set first, so a
    // document without a model space gives an empty map and is not looked at again.
    if (!_insertsBuilt) {
        _insertsBuilt = true;
        if (auto model = _document.ModelSpace()) {
            thread_local ClassAnswers<bool> inserts;
            for (const auto &entity : model->Entities().Slots()) {
                if (!entity)
                    continue;
                const auto &held = *entity;
                if (!inserts.get(typeid(held), [&] {
                        return dynamic_cast<const entities::Insert *>(entity.get()) != nullptr;
                    }))
                    continue;
                // The static cast relies on the kept answer, which came from a dynamic cast to the
                // same class.
                auto insert = std::static_pointer_cast<entities::Insert>(entity);
                auto block = insert->GetBlock();
                _insertsByBlockName[block ? block->Name() : std::string()].push_back(insert);
            }
        }
    }
    return _insertsByBlockName;
}

// Drops empty slots and unsupported entities and keeps the order, on which the links between
// neighbours depend. With checked set, an entity missing from _leftOut is taken without another
// test, and one found there goes through isEntitySupported again, which reports why it is left
// out. The pointers own nothing.
std::vector<entities::Entity *> DwgObjectWriter::getCompatibleEntities(
    std::span<const std::shared_ptr<entities::Entity>> entities, bool checked)
{
    std::vector<entities::Entity *> out;
    out.reserve(entities.size());
    for (const auto &e : entities)
        if (e && ((checked && (_leftOut.empty() || !_leftOut.count(e->Handle()))) || isEntitySupported(*e)))
            out.push_back(e.get());
    return out;
}

bool DwgObjectWriter::isEntitySupported(const entities::Entity &entity) { return isEntitySupported(entity, true); }

// Tells whether the entity gets a record. With report unset nothing is notified; the answer is the
// same.
bool DwgObjectWriter::isEntitySupported(const entities::Entity &entity, bool report)
{
    auto say = [&](const std::string &message, NotificationType type) {
        if (report) notify(message, type);
    };
    // What the version cannot hold is left out with a notice naming it; the write goes on.
    auto leftOut = [&](const std::string &reason) {
        say(entity.ObjectName() + " with handle " + std::to_string(entity.Handle()) + " is left out of the DWG " +
                VersionName(_version) +
                " file: " + reason,
            NotificationType::Warning);
    };
    if (!ValidFor(entity, _version)) {
        // Validity is asked a second time to get the reasons, which are joined by spaces into one
        // notice. That cost falls on entities left out, not on the many that pass.
        std::vector<std::string> messages;
        entity.IsValid(document::CadFileFormat::DWG, _version, messages);
        std::string reason;
        for (const auto &m : messages) reason += (reason.empty() ? "" : " ") + m;
        leftOut(reason.empty() ? "the version cannot hold it." : reason);
        return false;
    }
    // The kind by class, worked out once per class and thread.
    enum class Kind : uint8_t { Other, Unknown, Shape, NotImplemented };
    thread_local ClassAnswers<Kind> byClass;
    const Kind kind = byClass.get(typeid(entity), [&] {
        if (dynamic_cast<const entities::UnknownEntity *>(&entity))
            return Kind::Unknown;
        if (dynamic_cast<const entities::Shape *>(&entity))
            return Kind::Shape;
        if (dynamic_cast<const entities::Wall *>(&entity) ||
            dynamic_cast<const entities::MechanicalEntity *>(&entity) ||
            dynamic_cast<const entities::Surface *>(&entity))
            return Kind::NotImplemented;
        return Kind::Other;
    });
    if (kind == Kind::Unknown) {
        const std::string refusal = rawRecordRefusal(entity);
        if (refusal.empty())
            return true;
        leftOut(refusal);
        return false;
    }
    // A shape left out because of the option gives no notice, unlike the other cases here.
    if (kind == Kind::Shape)
        return WriteShapes && hasRecordWriter(entity);
    if (kind == Kind::NotImplemented) {
        leftOut("surfaces, walls and mechanical entities are read from DWG, not written.");
        return false;
    }
    // A record needs both a writer for its body and a type number for its head.
    if (!hasRecordWriter(entity) || !canFrame(entity)) {
        say("The DWG writer of " + entity.QualifiedName() + " records is not available; the entity with handle " +
                std::to_string(entity.Handle()) + " is left out.",
            NotificationType::NotImplemented);
        return false;
    }
    return true;
}

// 1 stands for an owner that is the paper space, 2 for the model space, and 0 for another owner or
// none. With 0 writeEntityMode adds a reference to the owner, so the two must agree.
uint8_t DwgObjectWriter::getEntMode(const entities::Entity &entity) const
{
    const document::IHandledCadObject *owner = entity.Owner();
    if (!owner)
        return 0;
    const uint64_t h = owner->Handle();
    if (_hasPaper && h == _paperHandle)
        return 1;
    if (_hasModel && h == _modelHandle)
        return 2;
    return 0;
}

void DwgObjectWriter::writeBlockEntities()
{
    auto blocks = _document.BlockRecords();
    if (!blocks)
        return;
    for (const auto &record : blocks->Entries()) {
        if (!isWritten(*record))
            continue;
        // The begin and end records of a block have no neighbours; pointers left from the entities
        // before would be written as their links.
        _prev = _next = nullptr;
        if (auto block = record->BlockEntity())
            writeBlockBegin(*block);
        const auto found = _blockCompatibleEntities.find(record.get());
        if (found != _blockCompatibleEntities.end()) {
            const auto &list = found->second;
            // Lists shorter than 8192 entities are written on this thread. 20000 entities on 8
            // threads give 4.
            const size_t parts = std::min({partThreads(), kMaxParts, list.size() / kPartEntities});
            if (parts > 1)
                writeEntitiesInParts(list, parts);
            else
                writeEntityRange(list, 0, list.size());
        }
        _prev = _next = nullptr;
        if (auto end = record->BlockEnd())
            writeBlockEnd(*end);
    }
}

void DwgObjectWriter::writeEntityRange(const std::vector<entities::Entity *> &list, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i) {
        // The neighbours come from the whole list and not from the range, so the entities at the
        // border of two pieces still link to each other.
        _prev = i > 0 ? list[i - 1] : nullptr;
        _next = i + 1 < list.size() ? list[i + 1] : nullptr;
        writeEntity(*list[i]);
    }
}

void DwgObjectWriter::writeEntitiesInParts(const std::vector<entities::Entity *> &list, size_t threads)
{
    // A record depends on its entity, the neighbours and the shared answers alone, so pieces of
    // the list are written at once, taken in order by the threads. This thread puts each piece's
    // records, places, queued objects, references and notifications into the section in list
    // order, as one pass would have, and writes pieces itself while the next is not done.
    struct Piece {
        std::shared_ptr<io::MemoryStream> stream = std::make_shared<io::MemoryStream>();
        std::unique_ptr<DwgObjectWriter> writer;
        // The notifications wait here until the merge, so listeners hear them on the calling
        // thread and in list order.
        std::vector<io::NotificationEventArgs> notes;
        std::exception_ptr error;
        std::atomic<bool> done{false};
    };
    // With more pieces than threads a slow piece holds the others up less, and merged pieces are
    // freed while later ones are written. 100000 entities on 4 threads make 16 pieces of 6250.
    const size_t count = threads * 4;
    // Sized once and not changed after: the threads and the notification handlers keep references
    // into it.
    std::vector<Piece> pieces(count);
    for (Piece &piece : pieces) {
        piece.writer.reset(new DwgObjectWriter(*this, piece.stream));
        piece.writer->OnNotification.Add(
            [&notes = piece.notes](const void *, const io::NotificationEventArgs &e) { notes.push_back(e); });
    }
    std::atomic<size_t> next{0};
    auto run = [&](size_t p) {
        Piece &piece = pieces[p];
        try {
            piece.writer->writeEntityRange(list, list.size() * p / count, list.size() * (p + 1) / count);
        } catch (...) {
            piece.error = std::current_exception();
        }
        // Set after a failure too, otherwise the merge would wait for this piece for ever. The
        // release pairs with the acquire in the merge loop, which may then read the piece's
        // stream, notes and error.
        piece.done.store(true, std::memory_order_release);
        piece.done.notify_all();
    };
    auto work = [&] {
        // fetch_add gives each number to one thread alone; a number from count on means that no
        // piece is left.
        for (size_t p; (p = next.fetch_add(1)) < count;)
            run(p);
    };
    std::vector<std::thread> workers;
    // On every way out, no piece is started any more and the workers are joined.
    struct Join {
        std::atomic<size_t> &next;
        size_t count;
        std::vector<std::thread> &workers;
        ~Join()
        {
            // A worker finishes the piece it has and finds no further one. The object is declared
            // after the pieces and the counter, so it is destroyed before them, while the workers
            // may still be using both.
            next.store(count);
            for (auto &t : workers)
                t.join();
        }
    } join{next, count, workers};
    // Starts at 1 because the calling thread does its share below.
    for (size_t t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &) {
            break; // this thread writes what no worker takes
        }
    }

    const int64_t listStart = _stream->Position();
    for (size_t p = 0; p < count; ++p) {
        Piece &piece = pieces[p];
        while (!piece.done.load(std::memory_order_acquire)) {
            // While its next piece is not ready, this thread writes another one and then looks
            // again. It sleeps when no piece is left to take, which means a worker has the one it
            // waits for.
            const size_t q = next.fetch_add(1);
            if (q < count)
                run(q);
            else
                piece.done.wait(false, std::memory_order_acquire);
        }
        // Passed on before the error is thrown, so the notices given before a failure are not
        // lost.
        for (const auto &note : piece.notes)
            notify(note.Message(), note.GetNotificationType(), note.Exception());
        if (piece.error)
            std::rethrow_exception(piece.error);
        DwgObjectWriter &w = *piece.writer;
        // Positions in a piece count from the start of its own stream: a record at 120 in a piece
        // merged at 5000 lies at 5120.
        const int64_t base = _stream->Position();
        if (_memory) {
            // Room for the rest of the list at the rate of the pieces so far, taken at once.
            const size_t length = static_cast<size_t>(piece.stream->Length());
            if (static_cast<size_t>(base) + length > _memory->Capacity()) {
                // After 12500 of 100000 entities have taken 1250000 bytes, the other 87500 are
                // expected to take 8750000, and an eighth more is added as a margin. The bound of
                // 1 on done avoids a division by zero.
                const size_t merged = static_cast<size_t>(base - listStart) + length;
                const size_t done = std::max<size_t>(1, list.size() * (p + 1) / count);
                const size_t rest = merged * (list.size() - done) / done;
                const size_t room = length + rest + rest / 8;
                // Pages is told before the stream grows, in the same order as in registerObject.
                if (Pages)
                    Pages->BeforeWrite(*_memory, room);
                _memory->Reserve(static_cast<size_t>(base) + room);
            }
        }
        piece.stream->WriteTo(*_stream);
        for (const auto &[h, position] : w._placed) {
            // The children do not see each other's handles, so a handle used twice in the list
            // shows here.
            if (!_map.Add(h, base + position))
                throw CadException(ErrorKind::DuplicateKey,
                                   "An item with the same key has already been added. Key: " + std::to_string(h));
        }
        _referenced.insert(_referenced.end(), w._referenced.begin(), w._referenced.end());
        // Two pieces may have queued the same object. Queueing it again in the parent keeps the
        // first, in the order one pass would give.
        for (auto &object : w._objects)
            enqueueValidObject(std::move(object));
        if (Pages && _memory)
            Pages->Feed(*_memory);
        // What is merged is no longer needed.
        piece.stream.reset();
        piece.writer.reset();
    }
}

void DwgObjectWriter::writeEntity(entities::Entity &entity)
{
    try {
        writeEntityBody(entity);
    } catch (const DwgTextTooLong &e) {
        TextTooLong(e, entity, _version);
    }
}

void DwgObjectWriter::writeEntityBody(entities::Entity &entity)
{
    // A writer that returns true has taken the entity over completely, with its common data and
    // registerObject, since nothing more is done for it here.
    if (writeEntityRecord(entity) || writeComplexRecord(entity) || writeAnnotationRecord(entity) ||
        writeModelerRecord(entity))
        return;
    // The reason has been notified there. The buffer holds an unfinished record, which must not be
    // framed.
    if (!writeCommonEntityData(entity))
        return;
    // A proxy writes its class data and an unknown entity its kept bits. The end of a sequence has
    // nothing beyond the common data, and another class stops the write before a record without
    // its body is framed.
    if (auto *proxy = dynamic_cast<entities::ProxyEntity *>(&entity))
        writeProxyEntity(*proxy);
    else if (const document::DwgRawRecord *raw = rawRecordOf(entity))
        writeRawRecord(*raw);
    else if (dynamic_cast<entities::Seqend *>(&entity))
        ;
    else
        throw CadException(ErrorKind::NotImplemented, "Entity not implemented : " + entity.QualifiedName());
    registerObject(entity);
}

// Writes the children of a compound entity as a chain of their own, then the end of the sequence.
// The parent's record must be framed before, because the children use the same buffer. Without
// children the end is not written either.
void DwgObjectWriter::writeChildEntities(const std::vector<std::shared_ptr<entities::Entity>> &children,
                                         entities::Entity *seqend)
{
    if (children.empty())
        return;
    // The children overwrite these two; they are put back at the end, so that the parent's caller
    // finds them as they were.
    const entities::Entity *prev = _prev;
    const entities::Entity *next = _next;
    // The last child links on to the parent's successor: readers that walk a block's chain
    // through the children carry on from there instead of stopping after the parent.
    for (size_t i = 0; i < children.size(); ++i) {
        _prev = i > 0 ? children[i - 1].get() : nullptr;
        _next = i + 1 < children.size() ? children[i + 1].get() : next;
        writeEntity(*children[i]);
    }
    if (seqend) {
        _prev = _next = nullptr;
        writeEntity(*seqend);
    }
    _prev = prev;
    _next = next;
}

void DwgObjectWriter::writeProxyEntity(entities::ProxyEntity &proxy)
{
    const auto &c = proxy.GetDxfClass();
    // Without a class the number is written as 0, so that the fields after it keep their places.
    _writer->WriteBitLong(c ? c->ClassNumber : 0);
    if (R2000Plus) {
        if (R2004Plus)
            _writer->WriteVariableText(c ? c->CppClassName : std::string());
        if (R2018Plus) {
            _writer->WriteBitLong(static_cast<int32_t>(proxy.Version()));
            _writer->WriteBitLong(proxy.MaintenanceVersion());
        } else {
            // Both versions share one number, the maintenance version in the upper half:
            // maintenance 3 and version 27 give 3 * 65536 + 27 = 196635. From R2018 on they are
            // two numbers.
            _writer->WriteBitLong(static_cast<int32_t>((uint32_t(proxy.MaintenanceVersion()) << 16) |
                                                       (uint32_t(proxy.Version()) & 0xFFFF)));
        }
        _writer->WriteBit(proxy.OriginalDataFormatDxf());
    } else {
        _writer->WriteBitLong(c ? c->ItemClassId() : 0);
    }
}

// ---- objects --------------------------------------------------------------------------------

void DwgObjectWriter::enqueueValidObject(std::shared_ptr<document::CadObject> object)
{
    // A handle stays in _queued after its object is written, so an object reached by several ways,
    // or by a cycle of references, is written once.
    if (!object || !_queued.insert(object->Handle()).second)
        return;
    _objects.push_back(std::move(object));
}

void DwgObjectWriter::writeObjects()
{
    while (!_objects.empty()) {
        // Taken out of the queue before it is written, since writing it can add objects to the
        // same queue.
        auto object = std::move(_objects.front());
        _objects.pop_front();
        writeObject(*object);
    }
}

void DwgObjectWriter::writeObject(document::CadObject &object)
{
    try {
        writeObjectBody(object);
    } catch (const DwgTextTooLong &e) {
        TextTooLong(e, object, _version);
    }
}

void DwgObjectWriter::writeObjectBody(document::CadObject &object)
{
    // This is a warning alone; the object goes on through the tests below.
    if (!ValidFor(object, _version))
        notify("Invalid object " + object.QualifiedName() + " with handle " + std::to_string(object.Handle()),
               NotificationType::Warning);
    if (skipsSilently(object))
        return;
    if (auto *unknown = dynamic_cast<const document::UnknownNonGraphicalObject *>(&object)) {
        const std::string refusal = rawRecordRefusal(object);
        if (!refusal.empty()) {
            notify(object.ObjectName() + " with handle " + std::to_string(object.Handle()) +
                       " is left out of the DWG " + VersionName(_version) + " file: " + refusal,
                   NotificationType::Warning);
            return;
        }
        // The handle may already have a record, and a second one would fail in registerObject as a
        // duplicate key.
        if (_map.Contains(object.Handle()))
            return;
        if (!writeCommonNonEntityData(object))
            return;
        writeRawRecord(*unknown->RawRecord);
        registerObject(object);
        // The kept record refers to the objects it owns, and queueing them here is what gets them
        // records of their own.
        for (const auto &owned : unknown->RawRecord->Owned)
            enqueueValidObject(owned);
        return;
    }
    // A proxy object is reported and dropped here even if its class has a writer.
    if (!hasRecordWriter(object) || dynamic_cast<const document::ProxyObject *>(&object)) {
        notify("Object type not implemented " + object.QualifiedName(), NotificationType::NotImplemented);
        return;
    }
    if (writeObjectRecord(object) || writeComplexRecord(object) || writeAnnotationRecord(object))
        return;
    if (!writeCommonNonEntityData(object))
        return;
    if (!dynamic_cast<const document::AcdbPlaceHolder *>(&object))
        throw CadException(ErrorKind::NotImplemented, "Object not implemented : " + object.QualifiedName());
    registerObject(object);
}

// ---- common data ----------------------------------------------------------------------------

bool DwgObjectWriter::writeCommonData(const document::CadObject &object)
{
    // Begins a record: type, own handle and extended data. On false no type number was found and a
    // notice has been given; the caller must return without registerObject.
    _writer->ResetStream();
    ObjectType t = object.GetObjectType();
    // An unknown object with a kept record is numbered through the document's classes, like an
    // unlisted one.
    if (t == ObjectType::UNDEFINED && rawRecordOf(object))
        t = ObjectType::UNLISTED;
    if (t == ObjectType::UNDEFINED || t == ObjectType::INVALID) {
        notify("CadObject type: " + std::string(t == ObjectType::UNDEFINED ? "UNDEFINED" : "INVALID") +
                   " fullname: " + object.QualifiedName(),
               NotificationType::NotImplemented);
        return false;
    }
    if (t == ObjectType::UNLISTED || (t == ObjectType::LAYOUT && R2004Pre)) {
        std::shared_ptr<document::DxfClass> c;
        if (!_document.Classes().TryGetByName(object.ObjectName(), c)) {
            notify("Dxf Class not found for " + std::string(t == ObjectType::UNLISTED ? "UNLISTED" : "LAYOUT") +
                       " fullname: " + object.QualifiedName(),
                   NotificationType::Warning);
            return false;
        }
        _writer->WriteObjectType(c->ClassNumber);
    } else {
        _writer->WriteObjectType(t);
    }
    // From R2000 to R2007 the size in bits stands directly after the type. R13 and R14 have it
    // later, so their callers save the place, and from R2010 on registerObject puts a size into
    // the frame.
    if (_version >= document::ACadVersion::AC1015 && _version < document::ACadVersion::AC1024)
        _writer->SavePositonForSize();
    // The record's own handle belongs to the data, so it goes to the main stream; references made
    // through _writer itself go to the handle stream.
    _writer->Main().HandleReference(object.Handle());
    writeExtendedData(object);
    return true;
}

bool DwgObjectWriter::writeCommonEntityData(const entities::Entity &entity)
{
    if (!writeCommonData(entity))
        return false;
    if (entity.HasProxyGeometries()) {
        _writer->WriteBit(true);
        auto &mutableEntity = const_cast<entities::Entity &>(entity);
        const std::vector<uint8_t> bytes =
            entities::ProxyGeometryWriter::WriteGeometries(_version, _writer->GetEncoding(), mutableEntity.ProxyGeometries());
        // The width of the length depends on the version, and the graphics follow it byte by byte,
        // so a reader can skip them.
        if (R2010Plus)
            _writer->WriteBitLongLong(static_cast<int64_t>(bytes.size()));
        else
            _writer->WriteRawLong(static_cast<int64_t>(bytes.size()));
        _writer->WriteBytes(bytes);
    } else {
        _writer->WriteBit(false);
    }
    if (R13_14Only)
        _writer->SavePositonForSize();
    writeEntityMode(entity);
    return true;
}

// Writes the fields common to entities, in the order that the version lays down. A flag and the
// reference it announces must agree, because readers count handles by the flags.
void DwgObjectWriter::writeEntityMode(const entities::Entity &entity)
{
    const uint8_t mode = getEntMode(entity);
    _writer->Write2Bits(mode);
    // Modes 1 and 2 already name the owner, so the reference is written for 0 alone.
    if (mode == 0)
        _writer->HandleReference(DwgReferenceType::SoftPointer, referenced(entity.Owner() ? entity.Owner()->Handle() : 0));

    writeReactorsAndDictionaryHandle(entity);

    // Without a share of the layer and line type: the part writers would contend for their counts.
    const document::Layer &layer = entity.LayerRecord();
    const document::LineType &lineType = entity.LineTypeRecord();
    const std::string &lineTypeName = lineType.NameRef();
    if (R13_14Only) {
        handle(DwgReferenceType::HardPointer, &layer);
        const bool byLayer = lineTypeName == "ByLayer";
        _writer->WriteBit(byLayer);
        if (!byLayer)
            handle(DwgReferenceType::HardPointer, &lineType);
    }
    if (R2004Pre) {
        const uint64_t h = entity.Handle();
        // When the neighbours have the handles directly before and after, one bit replaces both
        // links: 0x50 and 0x52 around 0x51. The first and last entities of a list lack a neighbour
        // and write both links, the missing one as 0.
        const bool noLinks = _prev && _prev->Handle() == h - 1 && _next && _next->Handle() == h + 1;
        _writer->WriteBit(noLinks);
        if (!noLinks) {
            _writer->HandleReference(DwgReferenceType::SoftPointer, _prev ? _prev->Handle() : 0);
            _writer->HandleReference(DwgReferenceType::SoftPointer, _next ? _next->Handle() : 0);
        }
    }
    const auto book = entity.GetBookColor();
    // The colour says whether a book colour reference follows. If the book colour gets no record,
    // the flag is unset and no reference is written.
    const bool hasBook = R2004Plus && book && isWritten(*book);
    _writer->WriteEnColor(entity.GetColor(), entity.GetTransparency(), hasBook);
    if (hasBook)
        handle(DwgReferenceType::HardPointer, book.get());
    _writer->WriteBitDouble(entity.LineTypeScale());
    // The record's common part ends here for R13 and R14, whose layer and line type were written
    // further up.
    if (R13_14Only) {
        _writer->WriteBitShort(entity.IsInvisible() ? 1 : 0);
        return;
    }
    handle(DwgReferenceType::HardPointer, &layer);
    // Three line types have a code of their own; for another one the code 3 announces a reference.
    if (lineTypeName == "ByLayer") {
        _writer->Write2Bits(0);
    } else if (lineTypeName == "ByBlock") {
        _writer->Write2Bits(1);
    } else if (lineTypeName == "Continuous") {
        _writer->Write2Bits(2);
    } else {
        _writer->Write2Bits(3);
        handle(DwgReferenceType::HardPointer, &lineType);
    }
    if (R2007Plus) {
        const auto material = entity.GetMaterial();
        // The code 3 announces a reference to the material; a material without a record is written
        // like none.
        if (material && isWritten(*material)) {
            _writer->Write2Bits(3);
            handle(DwgReferenceType::HardPointer, material.get());
        } else {
            _writer->Write2Bits(0);
        }
        _writer->WriteByte(0);
    }
    _writer->Write2Bits(0);
    if (R2010Plus) {
        _writer->WriteBit(false);
        _writer->WriteBit(false);
        _writer->WriteBit(false);
    }
    _writer->WriteBitShort(entity.IsInvisible() ? 1 : 0);
    // The line weight goes as a one-byte index and not as its own value.
    _writer->WriteByte(document::CadUtils::ToIndex(entity.LineWeight()));
}

bool DwgObjectWriter::writeCommonNonEntityData(const document::CadObject &object)
{
    if (!writeCommonData(object))
        return false;
    if (R13_14Only)
        _writer->SavePositonForSize();
    const document::IHandledCadObject *owner = object.Owner();
    uint64_t ownerHandle = 0;
    // The document is not an object with a record, so being owned by it is written as 0. An
    // unknown object with no owner falls back to the owner handle kept with its raw record.
    if (owner && !dynamic_cast<const document::CadDocument *>(owner))
        ownerHandle = owner->Handle();
    else if (!owner)
        if (const document::DwgRawRecord *raw = rawRecordOf(object))
            ownerHandle = raw->OwnerHandle;
    _writer->HandleReference(DwgReferenceType::SoftPointer, referenced(ownerHandle));
    writeReactorsAndDictionaryHandle(object);
    return true;
}

void DwgObjectWriter::writeReactorsAndDictionaryHandle(const document::CadObject &object)
{
    auto &mutableObject = const_cast<document::CadObject &>(object);
    mutableObject.CleanReactors();
    // The number of reactors stands before their handles, so those without a record are dropped
    // before counting.
    std::vector<std::shared_ptr<document::CadObject>> reactors;
    for (auto &r : object.Reactors())
        if (r && isWritten(*r))
            reactors.push_back(r);
    _writer->WriteBitLong(static_cast<int32_t>(reactors.size()));
    for (const auto &r : reactors)
        handle(DwgReferenceType::SoftPointer, r.get());

    const auto dictionary = object.XDictionary();
    const bool has = dictionary && isWritten(*dictionary);
    // The bit is set when there is no dictionary. Versions before R2004 have no such bit and write
    // the reference in either case, null if there is none.
    if (R2004Plus)
        _writer->WriteBit(!has);
    if (!R2004Plus || has)
        handle(DwgReferenceType::HardOwnership, has ? dictionary.get() : nullptr);
    if (R2013Plus)
        _writer->WriteBit(hasDataStorageRecord(object));
    // The record above refers to the dictionary, so it must be queued to be written later.
    if (has)
        enqueueValidObject(dictionary);
}

void DwgObjectWriter::writeExtendedData(const document::CadObject &object)
{
    // R13 and R14 keep the view of a viewport in the data of ACAD, opened by MVIEW.
    std::shared_ptr<document::AppId> acad;
    if (R13_14Only && _document.AppIds())
        if (auto *viewport = dynamic_cast<const entities::Viewport *>(&object);
            viewport && _document.AppIds()->TryGetValue("ACAD", acad) && acad && isWritten(*acad)) {
            // The view is written even when WriteXData is off, as the test of the option comes
            // after it.
            document::ExtendedData view = viewportViewData(*viewport);
            // Other data of ACAD follows the view; an older view is replaced.
            for (const auto &[app, records] : object.ExtendedData().Entries())
                if (app && records && io::EqualsIgnoreCase(app->Name(), "ACAD") && !IsViewportViewData(*records))
                    view.Records.insert(view.Records.end(), records->Records.begin(), records->Records.end());
            writeExtendedDataEntry(*acad, view);
        }
    if (WriteXData) {
        // The data of ACAD is skipped here when it went out with the view above; an application
        // has one block in a record.
        for (const auto &[app, records] : object.ExtendedData().Entries())
            if (app && records && !(acad && io::EqualsIgnoreCase(app->Name(), "ACAD")))
                writeExtendedDataEntry(*app, *records);
    }
    // A size of 0 ends the list of blocks. That is why writeExtendedDataEntry returns on an empty
    // buffer and writes no block of size 0.
    _writer->WriteBitShort(0);
}

void DwgObjectWriter::writeExtendedDataEntry(const document::AppId &app, const document::ExtendedData &data)
{
    using namespace document;
    if (!isWritten(app)) {
        notify("Extended data of the application " + app.Name() + " is left out: the application id is not written.",
               NotificationType::Warning);
        return;
    }
    // The block is built aside because its size goes first, and because a block that is too long
    // must leave the record untouched.
    io::Bytes buffer;
    const CadDocument *doc = app.Document() ? app.Document() : &_document;
    for (const auto &record : data.Records) {
        const ExtendedDataRecord &r = *record;
        if (auto *s = dynamic_cast<const ExtendedDataString *>(&r)) {
            // The byte that marks a kind of value is its group code less 1000, so 1000 becomes 0.
            // The other branches write such bytes as constants.
            buffer.push_back(static_cast<uint8_t>(static_cast<int>(r.Code()) - 1000));
            const std::string text = s->Value();
            if (R2007Plus) {
                const std::u16string units = io::Utf8ToUtf16(DecodeUnicodeEscapes(text));
                // The count includes the closing zero: "AB" is written as 3, then 41 00 42 00 00
                // 00.
                PutLittle(buffer, static_cast<uint16_t>(units.size() + 1));
                for (char16_t u : units)
                    PutLittle(buffer, static_cast<uint16_t>(u));
                PutLittle(buffer, static_cast<uint16_t>(0));
            } else {
                const std::vector<uint8_t> bytes =
                    text.empty() ? std::vector<uint8_t>() : CodePageTextBytes(*_writer->GetEncoding(), text);
                // Before R2007 the length is in bytes of the code page, without a closing zero,
                // and the index of the code page stands between length and text. 255 is written
                // when the page has no index.
                PutLittle(buffer, static_cast<uint16_t>(bytes.size()));
                const int index = CadUtils::GetCodeIndex(CadUtils::GetCodePage(_document.Header()->CodePage()));
                buffer.push_back(static_cast<uint8_t>(index < 0 ? 255 : index));
                buffer.insert(buffer.end(), bytes.begin(), bytes.end());
            }
        } else if (auto *c = dynamic_cast<const ExtendedDataControlString *>(&r)) {
            buffer.push_back(2);
            buffer.push_back(c->IsClosing() ? 1 : 0);
        } else if (auto *chunk = dynamic_cast<const ExtendedDataBinaryChunk *>(&r)) {
            // The length is one byte: a longer chunk goes as several.
            const std::vector<uint8_t> bytes = chunk->Value();
            size_t at = 0;
            // 600 bytes go as chunks of 255, 255 and 90. An empty chunk still gives one of length
            // 0, because the test comes after the first round.
            do {
                const size_t n = std::min<size_t>(255, bytes.size() - at);
                buffer.push_back(4);
                buffer.push_back(static_cast<uint8_t>(n));
                buffer.insert(buffer.end(), bytes.begin() + at, bytes.begin() + at + n);
                at += n;
            } while (at < bytes.size());
        } else if (auto *ref = dynamic_cast<const IExtendedDataHandleReference *>(&r)) {
            // A layer and a plain handle differ in this byte alone; both are followed by eight
            // bytes of handle, 0 when the target is not found or has no record.
            buffer.push_back(dynamic_cast<const ExtendedDataLayer *>(&r) ? 3 : 5);
            std::shared_ptr<CadObject> target = doc ? ref->ResolveReference(*doc) : nullptr;
            PutBigEndian64(buffer, target && isWritten(*target) ? target->Handle() : 0);
        } else if (auto *p = dynamic_cast<const ExtendedDataCoordinate *>(&r)) {
            buffer.push_back(10);
            PutXYZ(buffer, p->Value());
        } else if (auto *p = dynamic_cast<const ExtendedDataWorldCoordinate *>(&r)) {
            buffer.push_back(11);
            PutXYZ(buffer, p->Value());
        } else if (auto *p = dynamic_cast<const ExtendedDataDisplacement *>(&r)) {
            buffer.push_back(12);
            PutXYZ(buffer, p->Value());
        } else if (auto *p = dynamic_cast<const ExtendedDataDirection *>(&r)) {
            buffer.push_back(13);
            PutXYZ(buffer, p->Value());
        } else if (auto *d = dynamic_cast<const ExtendedDataReal *>(&r)) {
            buffer.push_back(40);
            PutLittle(buffer, d->Value());
        } else if (auto *d = dynamic_cast<const ExtendedDataDistance *>(&r)) {
            buffer.push_back(41);
            PutLittle(buffer, d->Value());
        } else if (auto *d = dynamic_cast<const ExtendedDataScale *>(&r)) {
            buffer.push_back(42);
            PutLittle(buffer, d->Value());
        } else if (auto *i = dynamic_cast<const ExtendedDataInteger16 *>(&r)) {
            buffer.push_back(70);
            PutLittle(buffer, i->Value());
        } else if (auto *i = dynamic_cast<const ExtendedDataInteger32 *>(&r)) {
            buffer.push_back(71);
            PutLittle(buffer, i->Value());
        } else {
            throw CadException(ErrorKind::NotSupported, "ExtendedDataRecord of type " + std::string(typeid(r).name()) +
                                                            " not supported.");
        }
    }
    if (buffer.empty())
        return;
    // The size is written as a signed 16-bit number, in which 32768 would turn into -32768. The
    // whole block is left out, and a cut in the middle of a value is thereby avoided.
    if (buffer.size() > kMaxXDataBlock) {
        notify("Extended data of the application " + app.Name() + " (" + std::to_string(buffer.size()) +
                   " bytes) is longer than a DWG record holds and is left out.",
               NotificationType::Warning);
        return;
    }
    _writer->WriteBitShort(static_cast<int16_t>(buffer.size()));
    // The application's handle stands between the size and the bytes, so it goes to the main
    // stream and not to the handle stream. isWritten has been asked above.
    _writer->Main().HandleReference(DwgReferenceType::HardPointer, app.Handle());
    _writer->WriteBytes(buffer);
}

void DwgObjectWriter::writeXrefDependantBit(const document::TableEntry &entry)
{
    const auto flags = static_cast<int32_t>(entry.Flags());
    // From R2007 on one short carries the 16 flag as 256 or 0. Before that the 64 and 16 flags are
    // single bits around a short of 0: flags of 80 give 1, 0, 1.
    if (R2007Plus) {
        _writer->WriteBitShort((flags & 16) ? 256 : 0);
    } else {
        _writer->WriteBit((flags & 64) != 0);
        _writer->WriteBitShort(0);
        _writer->WriteBit((flags & 16) != 0);
    }
}

void DwgObjectWriter::handle(DwgReferenceType type, const document::CadObject *object)
{
    // An absent object and one without a record both give a null reference, so the number of
    // handles in a record does not depend on them.
    _writer->HandleReference(type, object && isWritten(*object) ? referenced(object->Handle()) : 0);
}

void DwgObjectWriter::writeRawRecord(const document::DwgRawRecord &raw)
{
    // Puts a stretch of kept bits back as it was read. The whole bytes go first, then the
    // remaining bits from the high end: 19 bits are 2 bytes and the top 3 bits of the third.
    auto bits = [](IDwgStreamWriter &to, const document::DwgRawRecord::Bits &from) {
        const size_t whole = static_cast<size_t>(from.Count / 8);
        to.WriteBytes(from.Bytes, 0, whole);
        for (int64_t i = 0; i < from.Count % 8; ++i)
            to.WriteBit(((from.Bytes[whole] >> (7 - i)) & 1) != 0);
    };
    bits(_writer->Main(), raw.Data);
    if (raw.Text.Count > 0) {
        auto *merged = dynamic_cast<DwgMergedStreamWriter *>(_writer.get());
        // Strings kept apart must go back to a text stream; within the data they would shift the
        // bits that follow.
        if (!merged)
            throw CadException(ErrorKind::InvalidOperation, "The record's strings have no stream of their own.");
        bits(merged->TextWriter(), raw.Text);
    }
    // The forms relative to the record's own handle name no kind; they are written as soft pointers.
    for (const auto &reference : raw.References)
        _writer->HandleReference(reference.Code <= 5 ? static_cast<DwgReferenceType>(reference.Code)
                                                     : DwgReferenceType::SoftPointer,
                                 referenced(reference.Handle));
}

// ---- framing --------------------------------------------------------------------------------

void DwgObjectWriter::registerObject(const document::CadObject &object)
{
    // Must come before the length is taken: it completes the record in _msmain.
    _writer->WriteSpearShift();
    // The place of a record in the map is that of its size, not of its first data byte.
    const int64_t position = _stream->Position();
    const size_t size = static_cast<size_t>(_msmain->Length());
    _record.resize(size);
    if (_msmain->ReadAt(0, _record.data(), size) != size)
        throw CadException(ErrorKind::InvalidOperation, "The object record could not be read back.");
    const uint8_t *bytes = _record.data();
    // The sizes, the record and its CRC, framed in place.
    uint8_t head[16];
    size_t used = SizeBytes(head, static_cast<uint32_t>(size));
    // The bits after the saved position are the handle stream's size: 100 bytes with the position
    // at 620 give 800 - 620 = 180, written as B4 01. These bytes lie outside the record's own
    // size, and with at most 4 + 10 bytes the head fits its 16.
    if (R2010Plus)
        used += SizeInBitsBytes(head + used,
                                uint64_t(size) * 8 - static_cast<uint64_t>(_writer->SavedPositionInBits()));
    uint16_t value = CRC::ApplyCrc8(0xC0C1, head, used);
    // The checksum of the head is the start value for the body, so it covers both as one run. It
    // is stored low byte first.
    value = CRC::ApplyCrc8(value, bytes, size);
    const uint8_t check[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    if (_parent) {
        // The parent puts the part's records in place and finds repeated handles.
        _placed.emplace_back(object.Handle(), position);
    } else {
        if (!_map.Add(object.Handle(), position))
            throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added. Key: " +
                                                            std::to_string(object.Handle()));
    }
    // Announces the exact number of bytes of the three writes that follow: head, record and two
    // bytes of checksum.
    if (Pages && _memory)
        Pages->BeforeWrite(*_memory, used + size + 2);
    _stream->Write(head, used);
    _stream->Write(bytes, size);
    _stream->Write(check, 2);
    if (Pages && _memory)
        Pages->Feed(*_memory);
}

void DwgObjectWriter::writeSize(io::Stream &stream, uint32_t size)
{
    uint8_t b[4];
    stream.Write(b, SizeBytes(b, size));
}

void DwgObjectWriter::writeSizeInBits(io::Stream &stream, uint64_t bits)
{
    // Ten bytes suffice, since 64 bits in groups of seven need at most 10.
    uint8_t b[10];
    stream.Write(b, SizeInBitsBytes(b, bits));
}

} // namespace ostrel::dwg
