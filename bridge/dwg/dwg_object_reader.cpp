/*
 * Walks the objects section of a drawing from a queue of handles. Each handle is looked up in the
 * map of handle to position, its record is turned into a template for the builder, and the handles
 * met on the way join the queue. For one record getEntityType comes first: it sets the record's
 * limits and places the data, text and handle readers, from which readObject and the routines
 * below it then read in file order. In a large section helper threads read entity records early,
 * each with a reader and a scratch builder of its own, and write down what the reading asked for.
 * The walk replays those notes when it reaches the handle, so the order of its queue does not
 * depend on the threads.
 */
#include "dwg/dwg_object_reader.h"

#include "document/cad_dictionary.h"
#include "document/cad_utils.h"
#include "document/extended_data.h"
#include "document/tables.h"
#include "entities/block.h"
#include "entities/proxy_entity.h"
#include "entities/unknown_entity.h"
#include "io/cad_exception.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/object_templates.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

namespace ostrel::dwg {

using document::ObjectType;
using io::NotificationType;

namespace {

// What a record read ahead asked of the walk: a handle referenced (queued when new), the record
// before or after it in handle order (queued when unread), a reference of an unknown record.
enum class AheadStep : uint8_t { Reference, Adjacent, UnknownReference };

// A read-only stream over the section's bytes, shared by every record reader; each view ends
// where its record ends, so a record that overruns fails at its own end.
class SectionView : public io::Stream {
public:
    // The end is cut to the section's size, so a view never reaches past the shared bytes. The
    // shared pointer keeps those bytes alive as long as any view over them.
    SectionView(std::shared_ptr<const DwgSectionBytes> bytes, size_t end)
        : bytes_(std::move(bytes)), end_(std::min(end, bytes_->size()))
    {
    }
    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return false; }
    int64_t Length() const override { return static_cast<int64_t>(end_); }
    int64_t Position() const override { return static_cast<int64_t>(position_); }
    void SetPosition(int64_t position) override
    {
        // Tested before the cast, since a negative number would become a huge unsigned position. A
        // position past the end is accepted, and reading from there gives 0 bytes.
        if (position < 0)
            throw CadException(ErrorKind::ArgumentOutOfRange, "The position lies before the start of the stream.");
        position_ = static_cast<size_t>(position);
    }
    size_t Read(uint8_t *buffer, size_t count) override
    {
        // Returns fewer bytes than asked near the end and none at it. With the end at 100 and the
        // position at 96, a request for 8 copies 4 and leaves the position at 100.
        if (position_ >= end_)
            return 0;
        const size_t n = std::min(count, end_ - position_);
        std::memcpy(buffer, bytes_->data() + position_, n);
        position_ += n;
        return n;
    }
    void Write(const uint8_t *, size_t) override
    {
        throw CadException(ErrorKind::NotSupported, "The section view cannot be written.");
    }
    // Moves the limit when a view is taken over for another record. The position stays where the
    // last record left it, so the caller has to set it before reading.
    void SetEnd(size_t end) { end_ = std::min(end, bytes_->size()); }
    // Hands out pointers to the view's own position and end, so a reader working through the
    // window shares one state with Read, SetPosition and SetEnd.
    Window ReadWindow() override { return {bytes_->data(), &position_, &end_}; }

private:
    std::shared_ptr<const DwgSectionBytes> bytes_;
    size_t end_;
    size_t position_ = 0;
};

// The previous record's reader moved to the new end when nothing else holds it and it is marked
// empty (string data the record does not have) exactly when the new one will be; a new one from
// make otherwise. Records are many and mostly small.
template <class Make>
std::shared_ptr<DwgStreamReaderBase> Reused(std::shared_ptr<DwgStreamReaderBase> reader, size_t end, bool empty,
                                            Make &&make)
{
    // The caller moves its pointer in, so a count of one means that nobody else can notice the
    // reader being moved. A merged reader still holding it raises the count, which is why
    // getEntityType lets go of that one first.
    if (reader && reader.use_count() == 1 && reader->IsEmpty() == empty)
        if (auto *view = dynamic_cast<SectionView *>(reader->GetStream().get())) {
            view->SetEnd(end);
            return reader;
        }
    return make();
}

std::string ObjectTypeName(int16_t type)
{
    // Indexed by the type number, so the numbers without a record need their place too: 19 must
    // stay LINE and 82 LAYOUT. The names do more than fill messages: readObject passes them to
    // readLaterKind, and startReadAhead asks IsEntityRecordName about them, so a changed spelling
    // changes what is read.
    static const char *const kNames[] = {
        "UNDEFINED", "TEXT", "ATTRIB", "ATTDEF", "BLOCK", "ENDBLK", "SEQEND", "INSERT", "MINSERT", "UNKNOW_9",
        "VERTEX_2D", "VERTEX_3D", "VERTEX_MESH", "VERTEX_PFACE", "VERTEX_PFACE_FACE", "POLYLINE_2D",
        "POLYLINE_3D", "ARC", "CIRCLE", "LINE", "DIMENSION_ORDINATE", "DIMENSION_LINEAR", "DIMENSION_ALIGNED",
        "DIMENSION_ANG_3_Pt", "DIMENSION_ANG_2_Ln", "DIMENSION_RADIUS", "DIMENSION_DIAMETER", "POINT", "FACE3D",
        "POLYLINE_PFACE", "POLYLINE_MESH", "SOLID", "TRACE", "SHAPE", "VIEWPORT", "ELLIPSE", "SPLINE", "REGION",
        "SOLID3D", "BODY", "RAY", "XLINE", "DICTIONARY", "OLEFRAME", "MTEXT", "LEADER", "TOLERANCE", "MLINE",
        "BLOCK_CONTROL_OBJ", "BLOCK_HEADER", "LAYER_CONTROL_OBJ", "LAYER", "STYLE_CONTROL_OBJ", "STYLE",
        "UNKNOW_36", "UNKNOW_37", "LTYPE_CONTROL_OBJ", "LTYPE", "UNKNOW_3A", "UNKNOW_3B", "VIEW_CONTROL_OBJ",
        "VIEW", "UCS_CONTROL_OBJ", "UCS", "VPORT_CONTROL_OBJ", "VPORT", "APPID_CONTROL_OBJ", "APPID",
        "DIMSTYLE_CONTROL_OBJ", "DIMSTYLE", "VP_ENT_HDR_CTRL_OBJ", "VP_ENT_HDR", "GROUP", "MLINESTYLE",
        "OLE2FRAME", "DUMMY", "LONG_TRANSACTION", "LWPOLYLINE", "HATCH", "XRECORD", "ACDBPLACEHOLDER",
        "VBA_PROJECT", "LAYOUT"};
    if (type >= 0 && type < static_cast<int16_t>(std::size(kNames)))
        return kNames[type];
    if (type == 498)
        return "ACAD_PROXY_ENTITY";
    if (type == 499)
        return "ACAD_PROXY_OBJECT";
    if (type == -1)
        return "INVALID";
    if (type == -999)
        return "UNLISTED";
    // A number with no name, such as a class number, is given as its digits.
    return std::to_string(type);
}

// The first byte ends up highest: seven bytes that are 0 except for a 1 in the last of them, then
// a 2, give 0x0102, or 258. The callers pass eight bytes, which is what fits.
uint64_t BigEndian64(const io::Bytes &b)
{
    uint64_t v = 0;
    for (uint8_t byte : b)
        v = v << 8 | byte;
    return v;
}

// The class names whose record routines come with later work; their records are read as
// unknown objects until then.
bool IsLaterClassName(std::string_view name)
{
    static const char *const kNames[] = {
        "MESH", "FIELD", "GROUP", "HATCH", "IMAGE", "SCALE", "LAYOUT", "DBCOLOR", "GEODATA", "LWPLINE", "SURFACE",
        "WIPEOUT", "XRECORD", "AEC_WALL", "DIMASSOC", "IMAGEDEF", "MATERIAL", "BINRECORD", "FIELDLIST",
        "ACMBALLOON", "ACAD_TABLE", "TABLESTYLE", "LWPOLYLINE", "ACMPARTREF", "ACMPARTLIST", "BLOCKXYGRIP",
        "MULTILEADER", "NURBSURFACE", "PDFUNDERLAY", "VISUALSTYLE", "MLEADERSTYLE", "PLANESURFACE",
        "SWEPTSURFACE", "PDFREFERENCE", "PLOTSETTINGS", "ARC_DIMENSION", "BLOCKFLIPGRIP", "DICTIONARYVAR",
        "LOFTEDSURFACE", "PDFDEFINITION", "SORTENTSTABLE", "AEC_WALL_STYLE", "BLOCKPOLARGRIP", "SPATIAL_FILTER",
        "EXTRUDEDSURFACE", "BLOCKFLIPACTION", "BLOCKLINEARGRIP", "BLOCKLOOKUPGRIP", "BLOCKMOVEACTION",
        "DICTIONARYWDFLT", "RASTERVARIABLES", "REVOLVEDSURFACE", "BLOCKARRAYACTION", "IMAGEDEF_REACTOR",
        "BLOCKSCALEACTION", "WIPEOUTVARIABLES", "BLOCKXYPARAMETER", "BLOCKROTATEACTION", "BLOCKROTATIONGRIP",
        "BLOCKLOOKUPACTION", "BLOCKALIGNMENTGRIP", "BLOCKFLIPPARAMETER", "BLOCKSTRETCHACTION",
        "BLOCKPOINTPARAMETER", "BLOCKPOLARPARAMETER", "BLOCKVISIBILITYGRIP", "ACDBDICTIONARYWDFLT",
        "BLOCKLINEARPARAMETER", "BLOCKLOOKUPPARAMETER", "ACAD_EVALUATION_GRAPH", "AEC_CLEANUP_GROUP_DEF",
        "BLOCKROTATIONPARAMETER", "BLOCKALIGNMENTPARAMETER", "BLOCKBASEPOINTPARAMETER",
        "BLOCKPOLARSTRETCHACTION", "BLOCKVISIBILITYPARAMETER", "BLOCKGRIPLOCATIONCOMPONENT",
        "ACDB_BLOCKREPRESENTATION_DATA", "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS",
        "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
        "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"};
    // Compared exactly, case included. A match only sends readUnlistedType to readLaterKind; when
    // no family there knows the name, the record is still read as an unknown one.
    for (const char *n : kNames)
        if (name == n)
            return true;
    return false;
}

} // namespace

// What a helper's reader notes in place of acting. The queue, the read marks and the listeners
// belong to the walk, so a helper must leave them alone, and takeReadAhead carries the notes out
// later.
struct DwgObjectReader::Recorder {
    struct Step {
        uint64_t Handle;
        AheadStep Kind;
    };
    // A message caught on a helper's thread. FromBuilder says which of the two sources raised it,
    // the scratch builder or the reader, so that it is raised again from the matching one.
    struct Notice {
        std::string Message;
        NotificationType Type;
        std::exception_ptr Error;
        bool FromBuilder;
    };
    // The current record's steps and notices.
    std::vector<Step> Steps;
    std::vector<Notice> Notices;
    // Where the steps of the records read are kept, each record's in one run.
    std::vector<std::unique_ptr<Step[]>> Blocks;
    // Both count steps in the last block. They start at 0, so the first record with steps makes
    // the first block.
    size_t BlockUsed = 0, BlockSize = 0;

    // Copies the current steps into a block and returns where they lie. A full block is left as it
    // is and another is added, so the pointers held by earlier slots stay good. With 4090 of 4096
    // places used, a record of 10 steps starts a new block and the last 6 places stay empty. The
    // memory goes with the recorder, so the slots must not be read after their helpers are gone.
    const Step *Keep()
    {
        const size_t n = Steps.size();
        // Null goes together with a StepCount of 0, so the walk never follows it.
        if (n == 0)
            return nullptr;
        if (BlockSize - BlockUsed < n) {
            BlockSize = std::max<size_t>(4096, n);
            Blocks.push_back(std::make_unique_for_overwrite<Step[]>(BlockSize));
            BlockUsed = 0;
        }
        Step *at = Blocks.back().get() + BlockUsed;
        std::copy(Steps.begin(), Steps.end(), at);
        BlockUsed += n;
        return at;
    }
};

// The state shared by the walk and its helpers. Who may touch a slot follows from the record's
// entry in Now: the helper while it is Busy, the walk once it is Ready. Both sides claim an Open
// record by an atomic exchange, so each record is read ahead by one helper or left to the walk,
// not both at once.
struct DwgObjectReader::ReadAhead {
    // Open: nobody took the record; Busy: a helper reads it; Ready: read, waiting for the walk;
    // Declined: a helper left it to the walk; Here: the walk took it.
    enum State : uint8_t { Open, Busy, Ready, Declined, Here };
    // The result of one record read ahead, with everything the walk needs to act as if it had read
    // the record itself.
    struct Slot {
        uint8_t Space = 0; // 1 paper space, 2 model space
        // The template is an object template whose object has Handle: filed without its
        // kind asked again when no progress is told.
        bool Object = false;
        uint64_t Handle = 0;
        uint32_t StepCount = 0;
        // Points into a block of the helper's recorder; the slot does not own it.
        const Recorder::Step *Steps = nullptr;
        std::shared_ptr<io::ICadObjectTemplate> Template;
        std::shared_ptr<entities::Entity> SpaceEntity;
        // Null for a record that raised no message.
        std::unique_ptr<std::vector<Recorder::Notice>> Notices;
    };
    // The reader refers to the scratch builder and the recorder, so it is declared after them and
    // destroyed before them.
    struct Helper {
        Recorder Record;
        std::unique_ptr<DwgDocumentBuilder> Scratch;
        std::unique_ptr<DwgObjectReader> Reader;
        std::thread Thread;
    };
    // Records are taken a batch at a time; the helper that takes a batch makes its slots, so
    // the walk's thread neither makes nor first touches them.
    static constexpr size_t kBatch = 256;

    // One state for each map entry, under the same index as the map. The array is made zeroed and
    // Open is the enumerator with value 0, so every record starts out open; Open has to remain the
    // first state.
    std::unique_ptr<std::atomic<uint8_t>[]> Now;
    // One pointer for each batch, null until the helper that took the batch has made its slots.
    std::unique_ptr<std::atomic<Slot *>[]> Batches;
    size_t Count = 0;
    // The fixed types whose records the helpers read.
    std::array<bool, 83> Kinds{};
    // The first index not yet handed out; it moves by whole batches and may run past Count.
    std::atomic<size_t> Next{0};
    std::atomic<bool> Stop{false};
    std::vector<std::unique_ptr<Helper>> Helpers;

    // The slot of a record whose state was seen past Open (its batch is made by then).
    Slot &SlotAt(size_t index) const
    {
        // Index 600 lies in batch 2, slot 88. The acquire load pairs with the release store of the
        // batch, so the slots are seen constructed.
        return Batches[index / kBatch].load(std::memory_order_acquire)[index % kBatch];
    }

    ~ReadAhead()
    {
        // The threads are joined before a slot is touched, since a helper may still be filling
        // one. Stop is looked at between records, so each helper ends after the record in hand. A
        // helper whose thread was never started is not joinable and is passed over.
        Stop.store(true, std::memory_order_relaxed);
        for (auto &helper : Helpers)
            if (helper->Thread.joinable())
                helper->Thread.join();
        if (!Batches)
            return;
        // A slot the walk took or a helper declined holds nothing: only those left ready are
        // destroyed before their batch's room is given back.
        for (size_t b = 0; b < (Count + kBatch - 1) / kBatch; ++b) {
            Slot *slots = Batches[b].load(std::memory_order_relaxed);
            if (!slots)
                continue;
            // The last batch may be short: 1000 records make 4 batches, the last with 232 slots.
            const size_t begin = b * kBatch, end = std::min(Count, begin + kBatch);
            for (size_t i = begin; i < end; ++i)
                if (Now[i].load(std::memory_order_relaxed) == Ready)
                    std::destroy_at(&slots[i - begin]);
            ::operator delete(slots);
        }
    }

    // The slots of a batch of n records, in room of their own; null when there is none.
    static Slot *MakeBatch(size_t n)
    {
        // Failure gives null rather than an exception, which would end the program if it left a
        // helper's thread. The room comes from the plain operator new because the destructor gives
        // it back with the plain operator delete, without running a destructor for each slot.
        auto *slots = static_cast<Slot *>(::operator new(n * sizeof(Slot), std::nothrow));
        if (slots)
            std::uninitialized_default_construct_n(slots, n);
        return slots;
    }
};

// Reads the whole section out of the stream into memory, because every record reader is then a
// view over the same bytes.
DwgObjectReader::DwgObjectReader(document::ACadVersion version, DwgDocumentBuilder &builder,
                                 std::shared_ptr<IDwgStreamReader> reader, std::deque<uint64_t> handles,
                                 HandleOffsets map, const document::DxfClassCollection &classes)
    : DwgSectionIO(version), _builder(builder), _reader(std::move(reader)), _handles(std::move(handles)),
      _map(std::move(map))
{
    takeClasses(classes);
    // The section's bytes, once.
    auto bytes = std::make_shared<DwgSectionBytes>();
    const std::shared_ptr<io::Stream> &stream = _reader->GetStream();
    const int64_t length = stream->Length();
    if (length > 0) {
        bytes->Bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length));
        stream->SetPosition(0);
        size_t got = 0;
        // A stream may give less than asked, so the loop goes on until the length is reached or a
        // read gives nothing. Length then holds what really came, and a record lying beyond it
        // fails as being outside the section.
        while (got < static_cast<size_t>(length)) {
            const size_t n = stream->Read(bytes->Bytes.get() + got, static_cast<size_t>(length) - got);
            if (n == 0)
                break;
            got += n;
        }
        bytes->Length = got;
    }
    _bytes = std::move(bytes);
    _encoding = _reader->GetEncoding();
    startReading();
}

// For a caller that already has the section's bytes. A null pointer stands for an empty section,
// in which any handle the map knows fails as pointing outside.
DwgObjectReader::DwgObjectReader(document::ACadVersion version, DwgDocumentBuilder &builder,
                                 std::shared_ptr<const DwgSectionBytes> bytes,
                                 std::shared_ptr<const io::Encoding> encoding, std::deque<uint64_t> handles,
                                 HandleOffsets map, const document::DxfClassCollection &classes)
    : DwgSectionIO(version), _builder(builder), _handles(std::move(handles)), _map(std::move(map)),
      _bytes(std::move(bytes)), _encoding(std::move(encoding))
{
    takeClasses(classes);
    if (!_bytes)
        _bytes = std::make_shared<DwgSectionBytes>();
    startReading();
}

void DwgObjectReader::takeClasses(const document::DxfClassCollection &classes)
{
    for (const auto &c : classes.Items()) {
        // Record types are resolved by class number, so two classes under one number would be
        // ambiguous and the second is refused.
        if (!_classes.emplace(c->ClassNumber, c).second)
            throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added. Key: " +
                                                            std::to_string(c->ClassNumber));
    }
}

// Has to run after _bytes and _encoding are set, as newReader uses both. The read marks share the
// map's indexes, so the map must not gain or lose entries from here on.
void DwgObjectReader::startReading()
{
    _map.IndexDirectly();
    _readed.assign(_map.Size(), 0);
    // Runs over the whole section, unlike the record readers, because it reads the size in front
    // of a record before the record's end is known.
    _crcReader = newReader(_bytes->size());
}

// Gives a reader with a view of its own over the shared bytes, so moving one reader does not move
// another. It stands at no particular record; the caller sets the position.
std::shared_ptr<DwgStreamReaderBase> DwgObjectReader::newReader(size_t end)
{
    std::shared_ptr<DwgStreamReaderBase> reader =
        DwgStreamReaderBase::GetStreamHandler(_version, std::make_shared<SectionView>(_bytes, end), _encoding);
    return reader;
}

// Queues a handle unless it is null, its record has been read or the builder has its template. A
// handle that is waiting already can enter twice; Read drops the second copy by its read mark.
void DwgObjectReader::queue(uint64_t handle)
{
    if (handle == 0 || isRead(handle) || _builder.HasObjectTemplate(handle))
        return;
    _handles.push_back(handle);
}

uint64_t DwgObjectReader::handleReference() { return handleReference(0); }

uint64_t DwgObjectReader::handleReference(uint64_t referenceHandle)
{
    // Takes the next reference from the handle data, so calls must follow the order in which the
    // references are stored, and one that is of no interest still has to be read. The argument is
    // the handle that relative references count from.
    const uint64_t handle = _handlesReader->HandleReference(referenceHandle);
    // A helper cannot tell what the walk has read by now, so it notes the handle without testing
    // it; queue tests it at the replay.
    if (_recorder) {
        _recorder->Steps.push_back({handle, AheadStep::Reference});
        return handle;
    }
    queue(handle);
    // Once a known record names the handle, its record is no longer optional, and a failure to
    // read it counts as usual.
    if (!_onlyForUnknown.empty())
        _onlyForUnknown.erase(handle);
    return handle;
}

// Refuses a count that cannot fit in the rest of the record before a loop or an allocation relies
// on it. With 100 bits left and 8 bits an item, 12 passes and 13 throws; 0 passes even at the
// record's end. Dividing what is left, rather than multiplying the count, keeps a huge count from
// overflowing.
void DwgObjectReader::checkCount(int64_t count, int64_t bitsPerItem, const char *what) const
{
    const int64_t left = _recordEndBits - _objectReader->PositionInBits();
    if (count < 0 || (count > 0 && (left <= 0 || count > left / std::max<int64_t>(bitsPerItem, 1))))
        throw CadException(ErrorKind::FormatError, "The record's " + std::string(what) + " count " +
                                                       std::to_string(count) + " does not fit the record.");
}

// Takes handles from the front and lets the records read add more at the back, until none is left.
// A record whose head cannot be opened ends the walk with an exception, unless only unknown
// records name it; a failure in its body does so only when the builder is not failsafe.
void DwgObjectReader::Read()
{
    startReadAhead();
    // The templates of records read ahead were made on other cores: the slots a few handles
    // ahead in the queue and the registry entries their templates go to are asked for early.
    // The slot itself and its state are asked for further ahead, so that reading the slot's
    // pointers does not wait for them.
    constexpr size_t kSlotAhead = 8, kEntryAhead = 4, kSlotFarAhead = 20;
    while (!_handles.empty()) {
        // A hint to the processor, with no effect on the result. Only addresses are computed from
        // the batch pointer and no field of a slot is read, so the relaxed load is enough.
        if (_ahead && _handles.size() > kSlotFarAhead) {
            const size_t far = _map.IndexOf(_handles[kSlotFarAhead]);
            if (far < _ahead->Count) {
                __builtin_prefetch(&_ahead->Now[far]);
                if (const ReadAhead::Slot *batch =
                        _ahead->Batches[far / ReadAhead::kBatch].load(std::memory_order_relaxed)) {
                    const ReadAhead::Slot &slot = batch[far % ReadAhead::kBatch];
                    __builtin_prefetch(&slot.Template);
                    __builtin_prefetch(&slot.SpaceEntity);
                }
            }
        }
        if (_ahead && _handles.size() > kSlotAhead) {
            const size_t at = _map.IndexOf(_handles[kSlotAhead]);
            // Here the slot's pointers themselves are read, so the record must be seen as Ready
            // with an acquire load. No helper touches a slot after that, and the walk is the one
            // that empties it.
            if (at < _ahead->Count && _ahead->Now[at].load(std::memory_order_acquire) == ReadAhead::Ready) {
                const ReadAhead::Slot &slot = _ahead->SlotAt(at);
                __builtin_prefetch(slot.Template.get());
                __builtin_prefetch(slot.SpaceEntity.get());
            }
            _builder.PrefetchObject(_handles[kEntryAhead]);
        }
        const uint64_t handle = _handles.front();
        _handles.pop_front();
        const size_t index = _map.IndexOf(handle);
        // The map's size is the answer for a handle it does not have. Such a handle is kept in
        // _unresolved and the walk goes on.
        if (index == _map.Size()) {
            _unresolved.push_back(handle);
            continue;
        }
        // The queue may hold a handle more than once, and records may refer to each other in
        // circles; this mark is what makes the walk end.
        if (_readed[index])
            continue;
        if (_builder.HasObjectTemplate(handle))
            continue;
        // True means that the record has been replayed in full. False means that the walk now owns
        // the record or a helper declined it, and it is read below in the usual way.
        if (_ahead && takeReadAhead(index))
            continue;

        ObjectType type;
        try {
            type = getEntityType(_map.PositionAt(index));
        } catch (const std::exception &) {
            // A record only unknown records name is left out however it fails.
            if (!_onlyForUnknown.count(handle))
                throw;
            // Marked although nothing was read, so that a later reference does not try the record
            // again.
            _readed[index] = 1;
            _builder.Notify("Could not read the record with handle: " + std::to_string(handle),
                            NotificationType::Warning, std::current_exception());
            continue;
        }
        // Set before the body is read, so that a reference back to this record, from itself or
        // from a neighbour, does not queue it again.
        _readed[index] = 1;

        std::shared_ptr<io::ICadObjectTemplate> tmpl;
        try {
            tmpl = readObject(type);
        } catch (const std::exception &) {
            const bool onlyForUnknown = _onlyForUnknown.count(handle) != 0;
            if (!_builder.Failsafe() && !onlyForUnknown)
                throw;
            const auto number = static_cast<int16_t>(type);
            const auto c = _classes.find(number);
            // A class gives a more telling name than its number, so the fixed names are used when
            // no class has the number.
            const std::string what = c != _classes.end()
                                         ? c->second->DxfName + " number " + std::to_string(c->second->ClassNumber)
                                         : ObjectTypeName(number);
            _builder.Notify("Could not read " + what + " with handle: " + std::to_string(handle),
                            onlyForUnknown ? NotificationType::Warning : NotificationType::Error,
                            std::current_exception());
            continue;
        }
        // Null means that the record's type gave no template, which was already reported while it
        // was read.
        if (tmpl)
            _builder.AddTemplate(tmpl);
    }
    // Joins the helpers and frees what was read ahead for handles the walk never reached.
    _ahead.reset();
}

// ---- reading ahead ----------------------------------------------------------------------

DwgObjectReader::DwgObjectReader(const DwgObjectReader &main, DwgDocumentBuilder &scratch, Recorder &recorder)
    : DwgSectionIO(main._version), _builder(scratch), _classes(main._classes), _bytes(main._bytes),
      _encoding(main._encoding), _recorder(&recorder)
{
    // A helper's reader shares the section's bytes and has the class table, but gets no queue, map
    // or read marks: positions are handed to readAheadRecord, and references go into the recorder.
    // It needs a _crcReader of its own because getEntityType moves it for every record.
    _crcReader = newReader(_bytes->size());
}

// When Read ends by an exception the helpers may still be running, and they use this object's map.
// Resetting _ahead first joins them before any member is destroyed, whatever order the members are
// declared in.
DwgObjectReader::~DwgObjectReader() { _ahead.reset(); }

namespace {
// Below 16384 map entries the walk reads alone. The value is one for the whole process and atomic,
// so it may be changed while another thread starts a walk.
std::atomic<size_t> gReadAheadMinimum{size_t(1) << 14};
}

size_t DwgObjectReader::ReadAheadMinimum() { return gReadAheadMinimum.load(std::memory_order_relaxed); }

// Takes effect for walks started afterwards; one that is running has already decided.
void DwgObjectReader::SetReadAheadMinimum(size_t records) { gReadAheadMinimum.store(records, std::memory_order_relaxed); }

void DwgObjectReader::startReadAhead()
{
    // Bounded: each helper holds a scratch builder and a reader, and the walk waits on the slowest.
    // The walk keeps pace with as many as a 16-core machine leaves it.
    constexpr size_t kMostHelpers = 15;
    const size_t count = _map.Size();
    const unsigned cores = std::thread::hardware_concurrency();
    // A reader that has a recorder is itself a helper and must not start more. The core count may
    // be reported as 0 when it is unknown, which also leaves the reading to the walk.
    if (_recorder || count == 0 || count < ReadAheadMinimum() || cores < 2)
        return;
    auto ahead = std::make_unique<ReadAhead>();
    ahead->Now = std::make_unique<std::atomic<uint8_t>[]>(count);
    ahead->Batches = std::make_unique<std::atomic<ReadAhead::Slot *>[]>((count + ReadAhead::kBatch - 1) / ReadAhead::kBatch);
    ahead->Count = count;
    // The entity records; the others (tables, control objects, block headers and ends, classes)
    // change the builder as they are read, and are read by the walk.
    for (int16_t n = 1; n < int16_t(ahead->Kinds.size()); ++n) {
        // These are the numbers that have their own case in readObject, along with the unused ones
        // between them. They put tables into the builder or report as they are read, and in a
        // scratch builder a replaced table would be lost. A type given a case of its own there has
        // to be added here as well.
        const bool ownRoutine = n == 4 || n == 5 || n == 43 || (n >= 48 && n <= 71) || n == 75 || n == 76 ||
                                n == 80 || n == 81;
        ahead->Kinds[size_t(n)] = !ownRoutine && IsEntityRecordName(ObjectTypeName(n));
    }
    // One core is left for the walk: 8 cores give 7 helpers, 16 give 15, and more than that still
    // 15.
    const size_t helpers = std::min<size_t>(kMostHelpers, cores - 1);
    for (size_t i = 0; i < helpers; ++i) {
        auto helper = std::make_unique<ReadAhead::Helper>();
        helper->Scratch = std::make_unique<DwgDocumentBuilder>(_version, _builder.DocumentToBuild(), _builder.Configuration);
        Recorder *record = &helper->Record;
        // The listeners of the real builder must not be called from a helper's thread, so messages
        // are only stored. The captured pointer stays valid when the helper goes into the vector,
        // because the helper itself lies on the heap.
        helper->Scratch->OnNotification.Add([record](const void *, const io::NotificationEventArgs &e) {
            record->Notices.push_back({e.Message(), e.GetNotificationType(), e.Exception(), true});
        });
        helper->Reader.reset(new DwgObjectReader(*this, *helper->Scratch, *record));
        helper->Reader->OnNotification.Add([record](const void *, const io::NotificationEventArgs &e) {
            record->Notices.push_back({e.Message(), e.GetNotificationType(), e.Exception(), false});
        });
        ahead->Helpers.push_back(std::move(helper));
    }
    // All helpers are in place before the first thread starts, so the list of helpers does not
    // change while threads run. The threads keep a reference to the ReadAhead object, which stays
    // put until _ahead is reset.
    _ahead = std::move(ahead);
    // The walk files a template for most records and queues most handles once: room for them
    // is made now, on other cores. Handles taken off the queue keep their places until it
    // compacts, so it has a margin over the count.
    const HandleOffsets &handles = _map;
    _builder.PrepareObjectTemplates(count, [&handles](size_t i) { return handles.HandleAt(i); });
    _handles.reserve(count + count / 16 + 4096);
    ReadAhead &shared = *_ahead;
    for (auto &helper : _ahead->Helpers) {
        DwgObjectReader *reader = helper->Reader.get();
        const HandleOffsets *map = &_map;
        try {
            helper->Thread = std::thread([&shared, reader, map] {
                constexpr size_t kBatch = ReadAhead::kBatch;
                while (!shared.Stop.load(std::memory_order_relaxed)) {
                    // Gives each helper a different batch: the first gets 0 to 255, the next 256
                    // to 511. The counter guards no other data, so relaxed order will do.
                    const size_t begin = shared.Next.fetch_add(kBatch, std::memory_order_relaxed);
                    if (begin >= shared.Count)
                        break;
                    const size_t end = std::min(shared.Count, begin + kBatch);
                    ReadAhead::Slot *slots = ReadAhead::MakeBatch(end - begin);
                    if (!slots)
                        break; // the walk reads what no helper takes
                    // Published before any state in the batch leaves Open. A walk that sees Busy
                    // or Ready can therefore count on SlotAt finding the slots.
                    shared.Batches[begin / kBatch].store(slots, std::memory_order_release);
                    for (size_t i = begin; i < end && !shared.Stop.load(std::memory_order_relaxed); ++i) {
                        uint8_t open = ReadAhead::Open;
                        // The walk may have taken the record in the meantime; the exchange then
                        // fails and the helper goes on to the next.
                        if (shared.Now[i].compare_exchange_strong(open, ReadAhead::Busy, std::memory_order_acquire))
                            reader->readAheadRecord(shared, i, map->PositionAt(i));
                    }
                }
            });
        } catch (const std::system_error &) {
            // The system may refuse another thread. The helpers already started carry on, and the
            // rest stay without one.
            break; // the walk reads what no helper takes
        }
    }
}

// Reads one record on a helper's thread and leaves its result in the slot. It must be called with
// the record set to Busy by this helper, and it ends by setting Ready or Declined, for which the
// walk may be waiting.
void DwgObjectReader::readAheadRecord(ReadAhead &ahead, size_t index, int64_t position)
{
    ReadAhead::Slot &slot = ahead.SlotAt(index);
    Recorder &record = *_recorder;
    record.Steps.clear();
    record.Notices.clear();
    uint8_t outcome = ReadAhead::Declined;
    try {
        const ObjectType type = getEntityType(position);
        const auto number = static_cast<int16_t>(type);
        // The type is known only after the record's head is read. One outside Kinds, every class
        // number included, is declined and its body left unread.
        if (number > 0 && size_t(number) < ahead.Kinds.size() && ahead.Kinds[size_t(number)]) {
            std::shared_ptr<io::ICadObjectTemplate> tmpl = readObject(type);
            auto &paper = _builder.PaperSpaceEntities, &model = _builder.ModelSpaceEntities;
            // A slot has room for one paper or model space entity and for no block record. A
            // record that asked more of the scratch builder than that cannot be replayed from the
            // slot, so it is declined.
            if (_builder.BlockRecordTemplates.empty() && paper.size() + model.size() <= 1) {
                if (tmpl) {
                    const document::CadObject *object = static_cast<const io::CadTemplate &>(*tmpl).CadObject.get();
                    // Settled here so that the walk can file the template by its handle without
                    // looking into the object, whose memory another core has written.
                    slot.Object = object && io::CadDocumentBuilder::IsObjectTemplate(*tmpl);
                    slot.Handle = object ? object->Handle() : 0;
                }
                slot.Template = std::move(tmpl);
                if (!paper.empty()) {
                    slot.Space = 1;
                    slot.SpaceEntity = std::move(paper.front());
                } else if (!model.empty()) {
                    slot.Space = 2;
                    slot.SpaceEntity = std::move(model.front());
                }
                // The steps are copied out of the recorder, whose list is used again for the next
                // record.
                slot.Steps = record.Keep();
                slot.StepCount = static_cast<uint32_t>(record.Steps.size());
                if (!record.Notices.empty())
                    slot.Notices = std::make_unique<std::vector<Recorder::Notice>>(std::move(record.Notices));
                outcome = ReadAhead::Ready;
            }
        }
    } catch (...) {
        // The walk reads the record again and meets the failure itself.
    }
    // The failure may have come after parts of the slot were filled, for instance while the steps
    // were copied. A declined slot is not destroyed later, so whatever it still held would never
    // be freed.
    if (outcome != ReadAhead::Ready) {
        slot.Template.reset();
        slot.SpaceEntity.reset();
        slot.Notices.reset();
        slot.Space = 0;
    }
    // The scratch builder serves the next record too, so an entity left in these lists would be
    // counted with that one.
    _builder.PaperSpaceEntities.clear();
    _builder.ModelSpaceEntities.clear();
    _builder.BlockRecordTemplates.clear();
    // The release store makes everything written to the slot visible to the walk that loads the
    // state with acquire. The helper must not touch the slot after it.
    ahead.Now[index].store(outcome, std::memory_order_release);
}

// Gives the walk the result of a record read ahead: it replays the noted steps, the space entity,
// the messages and the template, and returns true. It returns false when the walk has to read the
// record itself.
bool DwgObjectReader::takeReadAhead(size_t index)
{
    std::atomic<uint8_t> &now = _ahead->Now[index];
    uint8_t state = now.load(std::memory_order_acquire);
    // Claims a record that no helper has reached. If a helper gets there first, the failed
    // exchange puts the current state into state, and the lines below go on from that. The slot is
    // not looked at on this path, since its batch may not exist yet.
    if (state == ReadAhead::Open && now.compare_exchange_strong(state, ReadAhead::Here, std::memory_order_acquire))
        return false;
    // A helper is in the middle of this one record, so waiting is preferred to reading it a second
    // time.
    while (state == ReadAhead::Busy) {
        std::this_thread::yield();
        state = now.load(std::memory_order_acquire);
    }
    if (state != ReadAhead::Ready)
        return false;
    // From here the destructor passes the slot over, so everything it owns must be moved out or
    // reset below.
    now.store(ReadAhead::Here, std::memory_order_relaxed);
    ReadAhead::Slot &slot = _ahead->SlotAt(index);
    // As the record's reading would have done it, in the same order.
    _readed[index] = 1;
    for (uint32_t i = 0; i < slot.StepCount; ++i) {
        const uint64_t h = slot.Steps[i].Handle;
        switch (slot.Steps[i].Kind) {
        // The part of handleReference that a reader with a recorder leaves out.
        case AheadStep::Reference:
            queue(h);
            if (!_onlyForUnknown.empty())
                _onlyForUnknown.erase(h);
            break;
        case AheadStep::Adjacent:
            // The same test as in readEntityMode; a neighbour that already has a template is
            // dropped when Read comes to it.
            if (!isRead(h))
                _handles.push_back(h);
            break;
        case AheadStep::UnknownReference:
            queueUnknownReference(h);
            break;
        }
    }
    if (slot.Space != 0) {
        auto &space = slot.Space == 1 ? _builder.PaperSpaceEntities : _builder.ModelSpaceEntities;
        // Room for as many as records are left and the few block records the walk reads after
        // them, so that the list is not moved as it grows.
        if (space.size() == space.capacity()) {
            constexpr size_t kBlockRecords = 8;
            space.reserve(space.size() + std::max<size_t>(space.size(), _ahead->Count - index) + kBlockRecords);
            io::PrefaultSpare(space);
        }
        space.push_back(std::move(slot.SpaceEntity));
    }
    if (slot.Notices) {
        for (Recorder::Notice &notice : *slot.Notices) {
            // Raised from the source it first came from, so that listeners of the builder and of
            // the reader each hear their own messages.
            if (notice.FromBuilder)
                _builder.Notify(notice.Message, notice.Type, notice.Error);
            else
                notify(notice.Message, notice.Type, notice.Error);
        }
        // Freed by hand, because a slot the walk took is not destroyed later.
        slot.Notices.reset();
    }
    std::shared_ptr<io::ICadObjectTemplate> tmpl = std::move(slot.Template);
    // The shorter way needs the handle the helper noted, and it is taken only when nobody listens
    // for progress; otherwise the template goes through AddTemplate like one the walk has read.
    if (tmpl && slot.Object && _builder.OnProgress.Empty())
        _builder.AddObjectTemplate(std::move(tmpl), slot.Handle);
    else if (tmpl)
        _builder.AddTemplate(std::move(tmpl));
    return true;
}

// Opens the record at a byte offset: reads its size, sets its limits, places the three readers and
// returns its type. Afterwards _objectReader stands just behind the type. All positions kept in
// the members are bits from the start of the section.
ObjectType DwgObjectReader::getEntityType(int64_t offset)
{
    if (offset < 0 || static_cast<uint64_t>(offset) >= _bytes->size())
        throw CadException(ErrorKind::FormatError, "The object map points outside the objects section.");
    _crcReader->SetPosition(offset);
    _size = static_cast<uint32_t>(_crcReader->ReadModularShort());
    _handleSectionOffset = -1;
    _handleStartBits = -1;
    // An empty record has no type to read. The readers are not placed in this case, so nothing may
    // be read through them for it.
    if (_size == 0)
        return ObjectType::INVALID;

    uint64_t handleSize = 0;
    if (R2010Plus)
        handleSize = _crcReader->ReadModularChar();
    // The size counts from here, behind the size fields themselves. With a start at bit 800 and a
    // size of 20 bytes, the record ends at bit 960.
    const int64_t start = _crcReader->PositionInBits();
    const int64_t end = start + int64_t(_size) * 8;
    if (end > int64_t(_bytes->size()) * 8)
        throw CadException(ErrorKind::FormatError, "The record at " + std::to_string(offset) +
                                                       " passes the end of the objects section.");
    _recordEndBits = end;
    const size_t endByte = static_cast<size_t>((end + 7) / 8);

    // The readers of the last record are taken over when nothing else holds them.
    _mergedReaders.reset();
    std::shared_ptr<DwgStreamReaderBase> text = std::dynamic_pointer_cast<DwgStreamReaderBase>(_textReader);
    _textReader.reset();
    // Where strings lie among the data, the text reader is the object reader itself. The second
    // pointer is dropped so that the object reader can be taken over.
    if (text == _objectReader)
        text.reset();
    auto make = [&] { return newReader(endByte); };
    _objectReader = Reused(std::move(_objectReader), endByte, false, make);
    _objectReader->SetPositionInBits(start);
    _objectInitialPos = start;
    _handlesReader = Reused(std::move(_handlesReader), endByte, false, make);
    ObjectType type;
    if (R2010Plus) {
        // Checked while still unsigned, so that the subtraction below cannot put the handle data
        // before the record's start.
        if (handleSize > uint64_t(_size) * 8)
            throw CadException(ErrorKind::FormatError, "The record's handle data are larger than the record.");
        // The handle data close the record. With the end at bit 960 and 40 bits of handles they
        // begin at bit 920, and the string flag is bit 919.
        _handleSectionOffset = end - static_cast<int64_t>(handleSize);
        _handleStartBits = _handleSectionOffset;
        type = _objectReader->ReadObjectType();
        _handlesReader->SetPositionInBits(_handleSectionOffset);
        // The flag bit before the handle data says whether the record has string data.
        const int64_t flag = _handleSectionOffset - 1;
        if (flag >= 0 && flag < int64_t(endByte) * 8) {
            // Bits count from the high end of a byte: bit 919 is in byte 114, at its lowest place.
            // The flag is looked at ahead of time because Reused needs to know whether the new
            // record's text reader will be marked empty.
            const bool empty = (((*_bytes)[size_t(flag >> 3)] >> (7 - (flag & 7))) & 1) == 0;
            text = Reused(std::move(text), endByte, empty, make);
        } else {
            text = make();
        }
        text->SetPositionByFlag(flag);
        _textReader = text;
    } else {
        type = static_cast<ObjectType>(_objectReader->ReadBitShort());
        // Only a placeholder: these versions store the size of the data later in the record, and
        // updateHandleReader moves the reader once it has been read.
        _handlesReader->SetPositionInBits(0);
        _textReader = _objectReader;
    }
    // Made anew for each record, because it holds the readers themselves and those may have been
    // replaced.
    _mergedReaders = std::make_shared<DwgMergedReader>(_objectReader, _textReader, _handlesReader);
    return type;
}

// Reads the size of the data in bits and places the handle reader behind them. The size counts
// from the record's start, so a start at bit 800 and a size of 120 put the handles at bit 920. It
// must be called exactly where the size is stored, which differs by version.
void DwgObjectReader::updateHandleReader()
{
    const int64_t bits = _objectReader->ReadRawLong();
    const int64_t at = bits + _objectInitialPos;
    if (bits < 0 || at > _recordEndBits)
        throw CadException(ErrorKind::FormatError, "The record's data size passes its end.");
    _handlesReader->SetPositionInBits(at);
    _handleStartBits = at;
    // In this version strings have a stream of their own, which is found from the flag bit just
    // before the handles.
    if (_version == document::ACadVersion::AC1021) {
        auto text = newReader(static_cast<size_t>((_recordEndBits + 7) / 8));
        text->SetPositionByFlag(at - 1);
        _textReader = text;
    }
    // The old merged reader may still point to the former text reader.
    _mergedReaders = std::make_shared<DwgMergedReader>(_objectReader, _textReader, _handlesReader);
}

// Picks the routine for a type. It relies on getEntityType having just placed the readers for the
// same record, and returns null after a message when no routine knows the type.
std::shared_ptr<io::ICadObjectTemplate> DwgObjectReader::readObject(ObjectType type)
{
    std::shared_ptr<io::ICadObjectTemplate> tmpl;
    const auto number = static_cast<int16_t>(type);
    // Puts the table just read in place of the builder's own. The template must be set by then; an
    // object of another table kind is refused rather than stored as null.
    auto replaceTable = [&](auto &slot) {
        using Table = typename std::decay_t<decltype(slot)>::element_type;
        auto table = std::dynamic_pointer_cast<Table>(tmpl->GetCadObject());
        if (!table)
            throw CadException(ErrorKind::InvalidCast, "The control object is not a table of its kind.");
        slot = table;
    };
    switch (type) {
    case ObjectType::BLOCK: tmpl = readBlock(); break;
    case ObjectType::ENDBLK: tmpl = readEndBlock(); break;
    case ObjectType::BLOCK_CONTROL_OBJ:
        tmpl = readBlockControlObject();
        if (tmpl) replaceTable(_builder.BlockRecords);
        break;
    case ObjectType::BLOCK_HEADER: tmpl = readBlockHeader(); break;
    case ObjectType::LAYER_CONTROL_OBJ:
        tmpl = readDocumentTable<document::Layer>(std::make_shared<document::LayersTable>());
        replaceTable(_builder.Layers);
        break;
    case ObjectType::LAYER: tmpl = readLayer(); break;
    case ObjectType::STYLE_CONTROL_OBJ:
        tmpl = readDocumentTable<document::TextStyle>(std::make_shared<document::TextStylesTable>());
        replaceTable(_builder.TextStyles);
        break;
    case ObjectType::STYLE: tmpl = readTextStyle(); break;
    case ObjectType::LTYPE_CONTROL_OBJ:
        tmpl = readLTypeControlObject();
        if (tmpl) replaceTable(_builder.LineTypesTable);
        break;
    case ObjectType::LTYPE: tmpl = readLType(); break;
    case ObjectType::VIEW_CONTROL_OBJ:
        tmpl = readDocumentTable<document::View>(std::make_shared<document::ViewsTable>());
        replaceTable(_builder.Views);
        break;
    case ObjectType::VIEW: tmpl = readView(); break;
    case ObjectType::UCS_CONTROL_OBJ:
        tmpl = readDocumentTable<document::UCS>(std::make_shared<document::UCSTable>());
        replaceTable(_builder.UCSs);
        break;
    case ObjectType::UCS: tmpl = readUcs(); break;
    case ObjectType::VPORT_CONTROL_OBJ:
        tmpl = readDocumentTable<document::VPort>(std::make_shared<document::VPortsTable>());
        replaceTable(_builder.VPorts);
        break;
    case ObjectType::VPORT: tmpl = readVPort(); break;
    case ObjectType::APPID_CONTROL_OBJ:
        tmpl = readDocumentTable<document::AppId>(std::make_shared<document::AppIdsTable>());
        replaceTable(_builder.AppIds);
        break;
    case ObjectType::APPID: tmpl = readAppId(); break;
    case ObjectType::DIMSTYLE_CONTROL_OBJ:
        tmpl = readDocumentTable<document::DimensionStyle>(std::make_shared<document::DimensionStylesTable>());
        replaceTable(_builder.DimensionStyles);
        break;
    case ObjectType::DIMSTYLE: tmpl = readDimStyle(); break;
    case ObjectType::VP_ENT_HDR_CTRL_OBJ: tmpl = readViewportEntityControl(); break;
    case ObjectType::VP_ENT_HDR: tmpl = readViewportEntityHeader(); break;
    case ObjectType::OLEFRAME:
    case ObjectType::DUMMY:
        // No class describes these fixed types, so only the common data are read and no raw copy
        // is kept.
        tmpl = readUnknownEntity(nullptr);
        _builder.Notify("Unlisted object with DXF name " + ObjectTypeName(number) + " has been read as an UnknownEntity",
                        NotificationType::Warning);
        return tmpl;
    case ObjectType::LONG_TRANSACTION:
    case ObjectType::VBA_PROJECT:
        tmpl = readUnknownNonGraphicalObject(nullptr);
        _builder.Notify("Unlisted object with DXF name " + ObjectTypeName(number) +
                            " has been read as an UnknownNonGraphicalObject",
                        NotificationType::Warning);
        return tmpl;
    case ObjectType::ACDBPLACEHOLDER: tmpl = readPlaceHolder(); break;
    case ObjectType::ACAD_PROXY_ENTITY: tmpl = readProxyEntity(); break;
    case ObjectType::ACAD_PROXY_OBJECT: tmpl = readProxyObject(); break;
    default:
        // Numbers past 82 belong to classes and mean something only through the class table, apart
        // from the two proxy types handled above.
        if (number < 0 || number > 82)
            return readUnlistedType(number);
        // 0, 9, 54, 55, 58 and 59 have no record; the rest come with later record families.
        if (number != 0 && number != 9 && number != 54 && number != 55 && number != 58 && number != 59)
            tmpl = readLaterKind(ObjectTypeName(number));
        break;
    }
    if (!tmpl)
        _builder.Notify("Object type not implemented: " + ObjectTypeName(number), NotificationType::NotImplemented);
    return tmpl;
}

// Asks one family after another until one knows the name. A family that answers null must leave
// the readers where they were, because the next family, or the reading as an unknown record,
// starts from the same place.
std::shared_ptr<io::ICadObjectTemplate> DwgObjectReader::readLaterKind(const std::string &name)
{
    // Entities first: they are most of a drawing, and no name belongs to two families.
    if (auto tmpl = readEntityRecord(name))
        return tmpl;
    if (auto tmpl = readObjectRecord(name))
        return tmpl;
    if (auto tmpl = readModelerRecord(name))
        return tmpl;
    if (auto tmpl = readComplexRecord(name))
        return tmpl;
    return readAnnotationRecord(name);
}

// Resolves a class number to its class and reads by the class's name. It returns null when the
// drawing has no such class; otherwise there is always a template, if need be that of an unknown
// record.
std::shared_ptr<io::ICadObjectTemplate> DwgObjectReader::readUnlistedType(int16_t classNumber)
{
    const auto found = _classes.find(classNumber);
    if (found == _classes.end()) {
        notify("Class number " + std::to_string(classNumber) + " not found in classes dictionary.",
               NotificationType::Warning);
        return nullptr;
    }
    const std::shared_ptr<document::DxfClass> &c = found->second;
    std::shared_ptr<io::CadTemplate> tmpl;
    if (c->DxfName == "ACDBPLACEHOLDER")
        tmpl = readPlaceHolder();
    else if (c->DxfName == "ACAD_PROXY_ENTITY")
        tmpl = readProxyEntity();
    else if (c->DxfName == "ACAD_PROXY_OBJECT")
        tmpl = readProxyObject();
    else if (IsLaterClassName(c->DxfName))
        tmpl = std::dynamic_pointer_cast<io::CadTemplate>(readLaterKind(c->DxfName));
    if (!tmpl) {
        // The class decides which unknown form is used. It matters for the reading too, as
        // entities and other objects begin with different common data.
        if (c->IsAnEntity()) {
            tmpl = readUnknownEntity(c);
            _builder.Notify("Unlisted object with DXF name " + c->DxfName + " has been read as an UnknownEntity",
                            NotificationType::Warning);
        } else {
            tmpl = readUnknownNonGraphicalObject(c);
            _builder.Notify("Unlisted object with DXF name " + c->DxfName +
                                " has been read as an UnknownNonGraphicalObject",
                            NotificationType::Warning);
        }
    }
    tmpl->DxfClass = c;
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readPlaceHolder()
{
    auto tmpl = NewTemplate<io::CadTemplate>(std::make_shared<document::AcdbPlaceHolder>());
    readCommonNonEntityData(*tmpl);
    return tmpl;
}

// Without a class only the common entity data are read.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readUnknownEntity(std::shared_ptr<document::DxfClass> dxfClass)
{
    auto entity = NewEntity<entities::UnknownEntity>(dxfClass);
    auto tmpl = NewTemplate<io::CadUnknownEntityTemplate>(entity);
    readCommonEntityData(*tmpl);
    // Comes last: the readers now stand behind the common data, and the raw copy takes everything
    // from there to the record's end.
    if (dxfClass)
        entity->RawRecord = readRawRecord(entity->Handle(), tmpl->OwnerHandle.value_or(0));
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readUnknownNonGraphicalObject(
    std::shared_ptr<document::DxfClass> dxfClass)
{
    auto object = std::make_shared<document::UnknownNonGraphicalObject>(dxfClass);
    auto tmpl = NewTemplate<io::CadUnknownNonGraphicalObjectTemplate>(object);
    readCommonNonEntityData(*tmpl);
    if (dxfClass)
        object->RawRecord = readRawRecord(object->Handle(), tmpl->OwnerHandle.value_or(0));
    return tmpl;
}

// Keeps the part of a record that no routine understands: its data bits, its string bits and its
// references. It starts where the data and handle readers now stand and does not move them. Null
// is returned when the pieces do not fit together, and the record is then kept without a raw copy.
std::shared_ptr<document::DwgRawRecord> DwgObjectReader::readRawRecord(uint64_t ownHandle, uint64_t ownerHandle)
{
    const int64_t handleStart = _handleStartBits;
    if (handleStart < 0 || handleStart > _recordEndBits)
        return nullptr;
    const size_t endByte = static_cast<size_t>((_recordEndBits + 7) / 8);
    // Copies a range of bits so that it starts at the first bit of out. A rest of fewer than 8
    // bits goes into the high end of one more byte: 21 bits become 2 full bytes and one that uses
    // its upper 5 bits.
    auto bits = [&](int64_t from, int64_t to, document::DwgRawRecord::Bits &out) {
        if (from < 0 || to < from)
            return false;
        auto r = newReader(endByte);
        r->SetPositionInBits(from);
        out.Count = to - from;
        out.Bytes = r->ReadBytes(out.Count / 8);
        if (out.Count % 8) {
            uint8_t last = 0;
            for (int64_t i = 0; i < out.Count % 8; ++i)
                last = static_cast<uint8_t>(last | (r->ReadBit() ? 0x80 >> i : 0));
            out.Bytes.push_back(last);
        }
        return true;
    };
    auto raw = std::make_shared<document::DwgRawRecord>();
    raw->Version = _version;
    raw->OwnerHandle = ownerHandle;
    int64_t dataEnd = handleStart;
    if (R2007Plus) {
        // The strings lie between the data and a size trailer ending in a flag before the handles.
        if (handleStart < 1)
            return nullptr;
        auto r = newReader(endByte);
        r->SetPositionInBits(handleStart - 1);
        dataEnd = handleStart - 1;
        // A set flag means that there are strings. Their size lies in the 16 bits before the flag,
        // so this part is read backwards.
        if (r->ReadBit()) {
            int64_t e = handleStart - 1 - 16;
            if (e < 0)
                return nullptr;
            r->SetPositionInBits(e);
            // Cast to unsigned first; otherwise a set high bit would spread through the wider
            // number.
            uint64_t size = static_cast<uint16_t>(r->ReadShort());
            // The high bit says that 16 more bits of size lie before these. A first word of 0x8005
            // and a second of 2 give 5 + 2 * 32768 = 65541 bits.
            if (size & 0x8000) {
                e -= 16;
                if (e < 0)
                    return nullptr;
                r->SetPositionInBits(e);
                size = (size & 0x7FFF) + static_cast<uint64_t>(static_cast<uint16_t>(r->ReadShort())) * 0x8000;
            }
            const int64_t textStart = e - static_cast<int64_t>(size);
            // The strings may not begin before the point the data reader has reached, or they
            // would overlap the common data.
            if (textStart < _objectReader->PositionInBits() || !bits(textStart, e, raw->Text))
                return nullptr;
            dataEnd = textStart;
        }
    }
    if (!bits(_objectReader->PositionInBits(), dataEnd, raw->Data))
        return nullptr;
    // The references up to the end of the record; fewer than 8 bits left are its padding.
    document::DwgRawRecord::Bits handles;
    if (!bits(_handlesReader->PositionInBits(), _recordEndBits, handles))
        return nullptr;
    int64_t at = 0;
    // Takes n bits with the highest first. The caller checks that they are there.
    auto take = [&](int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i, ++at)
            v = v << 1 | ((handles.Bytes[static_cast<size_t>(at / 8)] >> (7 - at % 8)) & 1);
        return v;
    };
    // A reference is four bits of code, four bits giving the number of bytes, then those bytes
    // with the highest first: 0x51 0x2A is code 5 and handle 0x2A.
    while (handles.Count - at >= 8) {
        const auto code = static_cast<uint8_t>(take(4));
        const auto counter = static_cast<int>(take(4));
        // More than eight bytes would not fit the 64-bit value, and a count passing the end would
        // read beyond the copied bits.
        if (counter > 8 || handles.Count - at < counter * 8)
            return nullptr;
        const uint64_t value = take(counter * 8);
        uint64_t handle = 0;
        switch (code) {
        // Codes 0 to 5 hold the handle itself, and the others count from the record's own. With
        // own handle 0x50, code 6 means 0x51, and code 0xC with value 3 means 0x4D.
        case 0: case 1: case 2: case 3: case 4: case 5: handle = value; break;
        case 6: handle = ownHandle + 1; break;
        case 8: handle = ownHandle - 1; break;
        case 0xA: handle = ownHandle + value; break;
        case 0xC: handle = ownHandle - value; break;
        default: return nullptr;
        }
        raw->References.push_back({code, handle});
    }
    // Queued only after all of them were decoded, so a record given up half way asks nothing of
    // the walk.
    for (const auto &reference : raw->References) {
        if (_recorder)
            _recorder->Steps.push_back({reference.Handle, AheadStep::UnknownReference});
        else
            queueUnknownReference(reference.Handle);
    }
    return raw;
}

// Queues a handle that an unknown record names. It is also put into _onlyForUnknown, which makes
// Read turn a failure into a warning, since the reference may lead to something unreadable;
// handleReference takes it out again. The set also keeps a second mention from queueing the handle
// twice.
void DwgObjectReader::queueUnknownReference(uint64_t handle)
{
    if (handle == 0 || isRead(handle) || _builder.HasObjectTemplate(handle))
        return;
    if (_onlyForUnknown.insert(handle).second)
        _handles.push_back(handle);
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readProxyEntity()
{
    auto proxy = NewEntity<entities::ProxyEntity>();
    auto tmpl = NewTemplate<io::CadProxyEntityTemplate>(proxy);
    readCommonEntityData(*tmpl);
    readCommonProxyData(*tmpl, *proxy);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readProxyObject()
{
    auto proxy = std::make_shared<document::ProxyObject>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(proxy);
    readCommonNonEntityData(*tmpl);
    readCommonProxyData(*tmpl, *proxy);
    return tmpl;
}

// Reads what proxy entities and proxy objects share, after their common data. One of the two casts
// fits, so the setters below run for that kind.
void DwgObjectReader::readCommonProxyData(io::CadTemplate &tmpl, document::CadObject &object)
{
    auto *entity = dynamic_cast<entities::ProxyEntity *>(&object);
    auto *proxy = dynamic_cast<document::ProxyObject *>(&object);
    const int32_t classId = _mergedReaders->ReadBitLong();
    // The class number is the low 16 bits. A number without a class is passed over and the reading
    // goes on.
    const auto c = _classes.find(static_cast<int16_t>(classId & 0xFFFF));
    if (c != _classes.end()) {
        tmpl.DxfClass = c->second;
        if (entity) entity->SetDxfClass(c->second);
        if (proxy) proxy->SetDxfClass(c->second);
    }
    if (R2000Plus) {
        // The value is not kept, but the text has to be read so that the next one starts in the
        // right place.
        if (R2004Plus)
            _mergedReaders->ReadVariableText();
        int32_t version = 0;
        int32_t maintenance = 0;
        if (R2018Plus) {
            version = _mergedReaders->ReadBitLong() & 0xFFFF;
            maintenance = _mergedReaders->ReadBitLong();
        } else {
            // One number holds both parts, the version in the low half: 0x00060019 is version 0x19
            // and maintenance 6. Later versions store two numbers.
            const uint32_t v = static_cast<uint32_t>(_mergedReaders->ReadBitLong());
            version = static_cast<int32_t>(v & 0xFFFF);
            maintenance = static_cast<int16_t>(v >> 16);
        }
        const bool dxf = _mergedReaders->ReadBit();
        if (entity) {
            entity->SetVersion(static_cast<document::ACadVersion>(version));
            entity->SetMaintenanceVersion(maintenance);
            entity->SetOriginalDataFormatDxf(dxf);
        }
        if (proxy) {
            proxy->SetVersion(static_cast<document::ACadVersion>(version));
            proxy->SetMaintenanceVersion(maintenance);
            proxy->SetOriginalDataFormatDxf(dxf);
        }
    } else {
        _mergedReaders->ReadBitLong();
    }
    // The offset is set by getEntityType for versions that store the size of the handle data; for
    // others it is still -1 and no data are taken.
    if (_handleSectionOffset >= 1) {
        const int64_t n = _handleSectionOffset - _objectReader->PositionInBits();
        if (n >= 1) {
            // Rounded up to whole bytes, so 20 bits left are read as 3 bytes and the last of them
            // may contain bits from beyond the data.
            io::Bytes data = _objectReader->ReadBytes((n + 7) / 8);
            if (entity) entity->SetData(NewTemplate<io::MemoryStream>(std::move(data)));
            if (proxy) proxy->SetData(std::move(data));
        }
    }
}

// The number of entries lies in the data, the entries themselves in the handle data. Each
// reference is read and queued, which is how the walk reaches a table's entries; null ones are not
// added to the table.
void DwgObjectReader::readDocumentTable(io::CadTemplate &tmpl)
{
    readCommonNonEntityData(tmpl);
    auto *table = dynamic_cast<io::ICadTableTemplate *>(&tmpl);
    const int32_t n = _objectReader->ReadBitLong();
    // A reference takes at least 8 bits, its code and its byte count, which gives the smallest
    // size of an entry.
    checkCount(n, 8, "entry");
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t h = handleReference();
        if (table && h != 0)
            table->EntryHandles().Add(h);
    }
}

// ---- common data ------------------------------------------------------------------------

void DwgObjectReader::readCommonData(io::CadTemplate &tmpl)
{
    // In these versions the size of the data comes right after the type. Older ones store it
    // further on, where the callers read it, and in later ones getEntityType has already placed
    // the handle reader.
    if (_version >= document::ACadVersion::AC1015 && _version < document::ACadVersion::AC1024)
        updateHandleReader();
    // The record's own handle lies in the data, not among the references, and is not queued. It
    // has to be set before any reference is read that counts from it.
    tmpl.CadObject->SetHandle(_objectReader->HandleReference());
    readExtendedData(tmpl);
}

// Reads the head every entity has. The order is that of the file, and the handle reader has to be
// in place before readEntityMode takes references from it.
void DwgObjectReader::readCommonEntityData(io::CadEntityTemplate &tmpl)
{
    readCommonData(tmpl);
    if (_objectReader->ReadBit()) {
        const int64_t size = R2010Plus ? _objectReader->ReadBitLongLong() : _objectReader->ReadRawLong();
        // Checked before the bytes are asked for, so a damaged size does not lead to a huge
        // allocation.
        checkCount(size, 8, "proxy graphics byte");
        tmpl.ProxyGraphics = _objectReader->ReadBytes(size);
    }
    if (R13_14Only)
        updateHandleReader();
    readEntityMode(tmpl);
}

void DwgObjectReader::readCommonNonEntityData(io::CadTemplate &tmpl)
{
    readCommonData(tmpl);
    if (R13_14Only)
        updateHandleReader();
    // The owner may be given relative to the record's own handle. Through handleReference it is
    // queued too, so the walk also goes from an object up to its owner.
    tmpl.OwnerHandle = handleReference(tmpl.CadObject->Handle());
    readReactorsAndDictionaryHandle(tmpl);
}

// Reads the entity settings after the common head. Data and handle readers advance side by side:
// flags in the data say which references exist, so leaving out one flag or one reference shifts
// all that follow.
void DwgObjectReader::readEntityMode(io::CadEntityTemplate &tmpl)
{
    auto &entity = *tmpl.Typed();
    const uint64_t own = entity.Handle();
    tmpl.EntityMode = _objectReader->Read2Bits();
    // In mode 0 the owner is stored as a reference, which is noted but not queued. Modes 1 and 2
    // store none and put the entity into the paper or model space list instead.
    if (tmpl.EntityMode == 0)
        tmpl.OwnerHandle = _handlesReader->HandleReference(own);
    else if (tmpl.EntityMode == 1)
        _builder.PaperSpaceEntities.push_back(tmpl.Typed());
    else if (tmpl.EntityMode == 2)
        _builder.ModelSpaceEntities.push_back(tmpl.Typed());

    readReactorsAndDictionaryHandle(tmpl);

    if (R13_14Only) {
        tmpl.LayerHandle = handleReference();
        if (!_objectReader->ReadBit())
            tmpl.LineTypeHandle = handleReference();
    }
    if (R2004Pre) {
        // A clear bit means that both neighbours are stored as references. A set bit means that
        // they are the handles just before and after this one: entity 0x40 then leads to 0x3F and
        // 0x41.
        if (!_objectReader->ReadBit()) {
            tmpl.PrevEntity = handleReference(own);
            tmpl.NextEntity = handleReference(own);
        } else if (_recorder) {
            // Below handle 1 there is no neighbour to ask for. Whether the others have been read
            // is left to the walk, which knows its own marks.
            if (own > 1)
                _recorder->Steps.push_back({own - 1, AheadStep::Adjacent});
            _recorder->Steps.push_back({own + 1, AheadStep::Adjacent});
        } else {
            if (own > 1 && !isRead(own - 1))
                _handles.push_back(own - 1);
            if (!isRead(own + 1))
                _handles.push_back(own + 1);
        }
    }
    document::Transparency transparency;
    bool isBook = false;
    entity.SetColor(_objectReader->ReadEnColor(transparency, isBook));
    entity.SetTransparency(transparency);
    // A colour from a colour book is stored as a reference to the object that describes it.
    if (R2004Plus && isBook)
        tmpl.ColorHandle = handleReference();
    entity.SetLineTypeScale(_objectReader->ReadBitDouble());
    // The oldest versions end here; their layer and line type were read above, before the
    // neighbours.
    if (R13_14Only) {
        entity.SetIsInvisible((_objectReader->ReadBitShort() & 1) != 0);
        return;
    }
    tmpl.LayerHandle = handleReference();
    tmpl.LtypeFlags = _objectReader->Read2Bits();
    // The value 3 says that a reference follows; the other values are kept in the flags and have
    // none. The material below follows the same pattern.
    if (*tmpl.LtypeFlags == 3)
        tmpl.LineTypeHandle = handleReference();
    if (R2007Plus) {
        if (_objectReader->Read2Bits() == 3)
            tmpl.MaterialHandle = handleReference();
        _objectReader->ReadByte();
    }
    // The handle is not kept, but reading it moves the handle reader on and queues the object. The
    // three flags below are treated in the same way.
    if (_objectReader->Read2Bits() == 3)
        handleReference();
    if (R2010Plus) {
        for (int i = 0; i < 3; ++i)
            if (_objectReader->ReadBit())
                handleReference();
    }
    entity.SetIsInvisible((_objectReader->ReadBitShort() & 1) != 0);
    entity.SetLineWeight(document::CadUtils::ToValue(_objectReader->ReadByte()));
}

// Reads the objects to be told of changes and the extension dictionary, in that order, queueing
// each.
void DwgObjectReader::readReactorsAndDictionaryHandle(io::CadTemplate &tmpl)
{
    const int32_t n = _objectReader->ReadBitLong();
    checkCount(n, 8, "reactor");
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t h = handleReference();
        if (h != 0)
            tmpl.ReactorsHandles.Add(h);
    }
    // Versions before this flag existed store the reference every time, so it must be read for
    // them even when it is null.
    const bool noDictionary = R2004Plus ? _objectReader->ReadBit() : false;
    if (!noDictionary) {
        const uint64_t h = handleReference();
        if (h != 0)
            tmpl.XDictHandle = h;
    }
    if (R2013Plus)
        tmpl.HasDsBinaryData = _objectReader->ReadBit();
}

// Reads one block for each application until a size of 0 ends the list.
void DwgObjectReader::readExtendedData(io::CadTemplate &tmpl)
{
    int16_t size = _objectReader->ReadBitShort();
    while (size != 0) {
        if (size < 0)
            throw CadException(ErrorKind::FormatError, "The extended data block has a negative size.");
        // The application's handle is not part of the size, so the end is worked out after reading
        // it: a position of 200 and a size of 12 give an end of 212. The handle comes from the
        // data reader and is not queued.
        const uint64_t app = _objectReader->HandleReference();
        checkCount(size, 8, "extended data byte");
        const int64_t end = _objectReader->Position() + size;
        io::XDataRecords records = readExtendedDataRecords(end);
        tmpl.EDataTemplate.Add(app, std::move(records));
        size = _objectReader->ReadBitShort();
    }
}

// Reads values up to a byte position, each with a code byte in front that fixes its form. The end
// is tested between values only, so a value beginning before the end is read in full.
io::XDataRecords DwgObjectReader::readExtendedDataRecords(int64_t endPosition)
{
    using namespace document;
    io::XDataRecords records;
    auto &r = *_objectReader;
    while (r.Position() < endPosition) {
        const uint8_t code = r.ReadByte();
        switch (code) {
        case 0:
        case 1:
            records.push_back(std::make_shared<ExtendedDataString>(r.ReadTextUnicode()));
            break;
        case 2:
            // The byte 1 gives true and any other value false.
            records.push_back(std::make_shared<ExtendedDataControlString>(r.ReadByte() == 1));
            break;
        case 3:
            records.push_back(std::make_shared<ExtendedDataLayer>(BigEndian64(r.ReadBytes(8))));
            break;
        case 4: {
            // One byte of length, so a chunk has at most 255 bytes.
            const uint8_t n = r.ReadByte();
            records.push_back(std::make_shared<ExtendedDataBinaryChunk>(r.ReadBytes(n)));
            break;
        }
        case 5:
            records.push_back(std::make_shared<ExtendedDataHandle>(BigEndian64(r.ReadBytes(8))));
            break;
        case 10:
        case 11:
        case 12:
        case 13: {
            math::XYZ p;
            p.X = r.ReadDouble();
            p.Y = r.ReadDouble();
            p.Z = r.ReadDouble();
            if (code == 10) records.push_back(std::make_shared<ExtendedDataCoordinate>(p));
            else if (code == 11) records.push_back(std::make_shared<ExtendedDataWorldCoordinate>(p));
            else if (code == 12) records.push_back(std::make_shared<ExtendedDataDisplacement>(p));
            else records.push_back(std::make_shared<ExtendedDataDirection>(p));
            break;
        }
        case 40: records.push_back(std::make_shared<ExtendedDataReal>(r.ReadDouble())); break;
        case 41: records.push_back(std::make_shared<ExtendedDataDistance>(r.ReadDouble())); break;
        case 42: records.push_back(std::make_shared<ExtendedDataScale>(r.ReadDouble())); break;
        case 70: records.push_back(std::make_shared<ExtendedDataInteger16>(r.ReadShort())); break;
        case 71: records.push_back(std::make_shared<ExtendedDataInteger32>(r.ReadInt())); break;
        default: {
            // The length of a value with an unknown code cannot be told, so the rest of the block
            // is skipped. The values already read are kept, and the next block starts in the right
            // place.
            const int64_t left = endPosition - r.Position();
            if (left > 0)
                r.Advance(static_cast<int>(left));
            // The file stores the codes less 1000, so the message adds it back: a stored 72 is
            // reported as 1072.
            _builder.Notify("Unknown code for extended data: " + std::to_string(int(code) + 1000),
                            NotificationType::Warning);
            return records;
        }
        }
    }
    return records;
}

// Adds the external reference bits to the flags the entry already has; nothing is cleared.
void DwgObjectReader::readXrefDependantBit(document::TableEntry &entry)
{
    auto flags = static_cast<int32_t>(entry.Flags());
    if (R2007Plus) {
        // One word replaces the separate fields of older versions, and of its bits only 0x100 is
        // used, giving flag 16.
        const int16_t word = _objectReader->ReadBitShort();
        if (word & 0x100)
            flags |= 16;
    } else {
        if (_objectReader->ReadBit())
            flags |= 64;
        // Not used, but it lies between the two bits and has to be read past.
        _objectReader->ReadBitShort();
        if (_objectReader->ReadBit())
            flags |= 16;
    }
    entry.SetFlags(static_cast<document::StandardFlags>(flags));
}

// Tells whether bytes look like zero-ended UTF-16 text, low byte first, whose characters all lie
// below 256. 41 00 42 00 00 00 passes; 41 42 fails at its first pair, as the high byte is not 0.
bool DwgObjectReader::LooksLikeUtf16Le(const uint8_t *bytes, size_t size, int64_t start)
{
    if (!bytes || start < 0)
        return false;
    bool nonZero = false;
    for (size_t i = static_cast<size_t>(start); i + 1 < size; i += 2) {
        // A zero pair ends the text, and a text without any character before it does not count.
        if (bytes[i] == 0 && bytes[i + 1] == 0)
            return nonZero;
        if (bytes[i + 1] != 0)
            return false;
        nonZero = true;
    }
    // The bytes ran out before a closing zero pair, so the answer is no.
    return false;
}

} // namespace ostrel::dwg
