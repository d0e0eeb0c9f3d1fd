#include "dxf/reader/dxf_entities_parallel.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dxf/reader/dxf_section_readers.h"
#include "io/uninitialized_allocator.h"

namespace ostrel::dxf {

namespace {

using SplitForm = DxfStreamReaderBase::SplitForm;

// Bytes that are not zeroed when the vector grows: the stream writes them.
using RangeBytes = std::vector<uint8_t, io::UninitializedAllocator<uint8_t>>;

thread_local const ParallelEntitiesTuning *tuningOverride = nullptr;

// The bytes of one range; remembers whether its reader asked for bytes past them.
class RangeStream final : public io::MemoryStream {
public:
    RangeStream(const uint8_t *data, size_t size) : MemoryStream(data, size) {}
    size_t Read(uint8_t *buffer, size_t count) override
    {
        const size_t n = MemoryStream::Read(buffer, count);
        if (n == 0 && count > 0) overran_ = true;
        return n;
    }
    bool Overran() const { return overran_; }

private:
    bool overran_ = false;
};

// The owner templates entity records named last, found as FileEntityTemplate finds them. An
// answer found stays right while the section is read: the builder's templates are neither
// replaced nor dropped then.
class OwnerLookup {
public:
    io::HandleSet *Find(io::DxfDocumentBuilder &builder, uint64_t owner)
    {
        for (const Entry &e : entries_)
            if (e.Owned && e.Handle == owner) return e.Owned;
        document::CadObject *object;
        io::ICadOwnerTemplate *tmpl;
        if (!builder.FindCadObject(owner, object, tmpl) || !tmpl) return nullptr;
        Entry &e = entries_[next_];
        next_ = (next_ + 1) % kSize;
        e = {owner, &tmpl->OwnedObjectsHandlers()};
        return e.Owned;
    }
    // The set found last.
    io::HandleSet *Latest() const { return entries_[(next_ + kSize - 1) % kSize].Owned; }

private:
    static constexpr size_t kSize = 4;
    struct Entry {
        uint64_t Handle = 0;
        io::HandleSet *Owned = nullptr;
    };
    Entry entries_[kSize];
    size_t next_ = 0;
};

// One range of records: from its first record's 0 group to the next range's first group, which
// it holds too (its reader stops on it).
struct Range final : IRecordSink {
    RangeBytes Bytes;
    // The stream offset of Bytes[0] and the Position before its first group.
    int64_t Offset = 0, Position = 0;
    // The bytes up to the next range's first group.
    size_t Size = 0;
    // The events its records are expected to give (room is made for them first).
    size_t Expected = 0;
    // The Position after the next range's first group, and that group's value.
    int64_t Stop = 0;
    std::string StopName;
    // Bytes [HoleBegin, HoleEnd) the scan passed over: the range's reader reads them from Source.
    size_t HoleBegin = 0, HoleEnd = 0;
    const io::Stream *Source = nullptr;
    std::shared_ptr<RangeStream> Stream;
    std::unique_ptr<DxfStreamReaderBase> Reader;

    // What the records handed to the builder, in order; the notifications and the templates
    // other than entity records' apart.
    struct Event {
        enum Kind : uint8_t { Notify, Template, Entity } What;
        // How an entity record's template is filed, found on the range's thread: in model space
        // (no owner handle nor paper-space flag) or in its owner's template (an owner handle
        // other than 0 and its own), both without progress told; otherwise as
        // FileEntityTemplate files it.
        enum Filing : uint8_t { General, ModelSpace, Owned } How;
        uint64_t Handle, Owner;
        std::shared_ptr<io::CadEntityTemplate> Filed;
    };
    std::vector<Event> Events;
    std::vector<io::NotificationEventArgs> Messages;
    std::vector<std::shared_ptr<io::ICadObjectTemplate>> Added;
    // The exception that ended the read of the range.
    std::exception_ptr Error;
    // The stream offset of the section's ENDSEC when the reader stood on it before the next
    // range's first group (binary); -1 otherwise.
    int64_t SectionEnd = -1;
    // Whether the reader stood on the next range's first group at the end.
    bool Ended = false;
    bool Overran = false;
    // Set under the pool's lock.
    bool Done = false;

    void Notify(const std::string &message, io::NotificationType type, std::exception_ptr exception) override
    {
        Messages.emplace_back(message, type, std::move(exception));
        Events.push_back({Event::Notify, Event::General, 0, 0, nullptr});
    }
    void AddTemplate(std::shared_ptr<io::ICadObjectTemplate> tmpl) override
    {
        Added.push_back(std::move(tmpl));
        Events.push_back({Event::Template, Event::General, 0, 0, nullptr});
    }
    void FileEntity(std::shared_ptr<io::CadEntityTemplate> tmpl) override
    {
        Event e{Event::Entity, Event::General, 0, 0, nullptr};
        if (const document::CadObject *object = tmpl->CadObject.get();
            object && io::CadDocumentBuilder::IsObjectTemplate(*tmpl)) {
            e.Handle = object->Handle();
            if (!tmpl->OwnerHandle) {
                if (tmpl->EntityMode != 1) e.How = Event::ModelSpace;
            } else if (*tmpl->OwnerHandle != 0 && *tmpl->OwnerHandle != e.Handle) {
                e.How = Event::Owned;
                e.Owner = *tmpl->OwnerHandle;
            }
        }
        e.Filed = std::move(tmpl);
        Events.push_back(std::move(e));
    }

    // On a worker: the records of the range, as the section's loop reads them. The bytes stay
    // (for the pool to use again).
    void Read(io::DxfDocumentBuilder &builder, SplitForm form)
    {
        if (HoleEnd > HoleBegin && !fillHole()) {
            // Left unread: not Ended, so the sequential loop reads on from this range.
            Reader.reset();
            Stream.reset();
            return;
        }
        try {
            IDxfStreamReader &reader = *Reader;
            Events.reserve(Expected);
            DxfEntitiesSectionReader section(reader, builder);
            section.SetSink(this);
            reader.ReadNext();
            while (!(reader.Code() == 0 && reader.Position() >= Stop) && reader.ValueAsString() != "ENDSEC")
                section.ReadRecord();
            Ended = reader.Code() == 0 && reader.Position() == Stop && reader.ValueAsString() == StopName;
            if (!Ended && form == SplitForm::Binary && reader.Code() == 0 && reader.Position() < Stop &&
                reader.ValueAsString() == "ENDSEC")
                SectionEnd = sectionEnd(reader.Position());
        } catch (...) {
            Error = std::current_exception();
        }
        Overran = Stream->Overran();
        Reader.reset();
        Stream.reset();
    }

    bool fillHole()
    {
        const size_t want = HoleEnd - HoleBegin;
        try {
            return Source->ReadAt(Offset + int64_t(HoleBegin), Bytes.data() + HoleBegin, want) == want;
        } catch (...) {
            return false;
        }
    }

    // On the reading thread, in file order; the records' templates are moved to the builder.
    // Filed counts the entity records, Placed those filed in model space or their owner's
    // template without a search.
    void Replay(io::DxfDocumentBuilder &builder, OwnerLookup &owners, size_t &filed, size_t &placed)
    {
        size_t message = 0, added = 0;
        const bool quiet = builder.OnProgress.Empty();
        for (Event &e : Events) {
            switch (e.What) {
            case Event::Notify: {
                const io::NotificationEventArgs &m = Messages[message++];
                builder.Notify(m.Message(), m.GetNotificationType(), m.Exception());
                break;
            }
            case Event::Template: builder.AddTemplate(std::move(Added[added++])); break;
            case Event::Entity: {
                ++filed;
                // The owner's answer is the same before the template joins the builder: the
                // template adds only its own handle.
                io::HandleSet *owned = quiet && e.How == Event::Owned ? owners.Find(builder, e.Owner) : nullptr;
                if (owned) {
                    owned->Add(builder.AddObjectTemplate(std::move(e.Filed), e.Handle));
                    ++placed;
                } else if (quiet && e.How == Event::ModelSpace) {
                    io::CadEntityTemplate *raw = e.Filed.get();
                    builder.AddObjectTemplate(std::move(e.Filed), e.Handle);
                    builder.ModelSpaceEntities.push_back(raw);
                    ++placed;
                } else {
                    FileEntityTemplate(builder, e.Filed, nullptr);
                }
                break;
            }
            }
        }
        Events.clear();
        Messages.clear();
        Added.clear();
    }

private:
    // The offset of the binary ENDSEC group that ends at `end`, or -1 when the bytes before
    // `end` are not that group.
    int64_t sectionEnd(int64_t end) const
    {
        static constexpr char kGroup[] = {0, 0, 'E', 'N', 'D', 'S', 'E', 'C', 0};
        const int64_t at = end - int64_t(sizeof kGroup) - Offset;
        if (at < 0 || uint64_t(at) + sizeof kGroup > Bytes.size()) return -1;
        if (std::memcmp(Bytes.data() + at, kGroup, sizeof kGroup) != 0) return -1;
        return Offset + at;
    }
};

// Whether a record of this name starts where a range may begin: the records an INSERT or a
// POLYLINE reads along with it may not.
bool cuttable(std::string_view name)
{
    return name != "VERTEX" && name != "SEQEND" && name != "ATTRIB";
}

bool nameByte(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'; }

bool hexByte(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

enum class Probe : uint8_t { No, Record, More };

// Whether a binary record where a range may begin looks to start at p: a 0 group named with
// capitals, digits, '_' and '$', then a handle (code 5, hexadecimal digits); or the section's
// ENDSEC. More when the bytes end before that is known.
Probe probeBinaryRecord(const uint8_t *p, const uint8_t *e)
{
    constexpr size_t kMaxName = 64, kMaxHandle = 16;
    if (e - p < 3) return Probe::More;
    if (p[0] || p[1] || !nameByte(p[2])) return Probe::No;
    const uint8_t *name = p + 2, *q = name;
    while (q < e && size_t(q - name) <= kMaxName && nameByte(*q)) ++q;
    if (size_t(q - name) > kMaxName) return Probe::No;
    if (q == e) return Probe::More;
    if (*q) return Probe::No;
    const std::string_view text(reinterpret_cast<const char *>(name), size_t(q - name));
    if (text == "ENDSEC") return Probe::Record;
    if (!cuttable(text)) return Probe::No;
    ++q;
    if (e - q < 3) return Probe::More;
    if (q[0] != 5 || q[1] != 0 || !hexByte(q[2])) return Probe::No;
    const uint8_t *handle = q + 2;
    q = handle;
    while (q < e && size_t(q - handle) <= kMaxHandle && hexByte(*q)) ++q;
    if (size_t(q - handle) > kMaxHandle) return Probe::No;
    if (q == e) return Probe::More;
    return *q ? Probe::No : Probe::Record;
}

// Ranges' bytes kept for the next ranges.
class SpareBytes {
public:
    explicit SpareBytes(size_t keep) : keep_(keep) {}
    RangeBytes Take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.empty()) return {};
        RangeBytes bytes = std::move(spare_.back());
        spare_.pop_back();
        return bytes;
    }
    void Give(RangeBytes &&bytes)
    {
        bytes.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.size() < keep_) spare_.push_back(std::move(bytes));
    }

private:
    std::mutex mutex_;
    std::vector<RangeBytes> spare_;
    size_t keep_;
};

// Cuts the section into ranges while reading the stream in blocks. Text is cut after the lines
// up to rangeBytes_ are counted; binary at the first record start its look finds after
// rangeBytes_, the groups before it not walked (a wrong guess only makes the range's read
// disagree). Where neither works the range is walked group by group.
class RangeScanner {
public:
    RangeScanner(SplitForm form, io::Stream &stream, int64_t offset, int64_t position, size_t rangeBytes,
                 size_t holeBytes, SpareBytes &spares)
        : form_(form), stream_(stream), spares_(spares), offset_(offset), start_(position),
          groupPosition_(position), rangeBytes_(rangeBytes),
          block_(std::clamp<size_t>(rangeBytes / 4, 4096, 256 * 1024)),
          readsAt_(form == SplitForm::Binary && stream.ReadsAt()), length_(readsAt_ ? stream.Length() : 0),
          holeBytes_(std::max<size_t>(holeBytes, 1))
    {
        stream_.SetPosition(offset);
    }

    // The next range; false at the section's end or where the scan stops, the rest being the
    // sequential loop's from ResumeOffset (with ResumePosition).
    bool Next(Range &range)
    {
        while (!done_) {
            const uint8_t *p = buffer_.data() + scan_, *e = buffer_.data() + buffer_.size();
            const bool first = scan_ == 0;
            if (form_ == SplitForm::Text && !first && scan_ < rangeBytes_ && !walk_) {
                if (!skipLines()) {
                    if (eof_) walk_ = true;
                    else readBlock();
                }
                continue;
            }
            if (form_ == SplitForm::Binary && !first && !walk_) {
                if (guessCut()) {
                    const GroupExtent g = ScanBinaryGroup(buffer_.data() + scan_, buffer_.data() + buffer_.size());
                    const std::string_view name(reinterpret_cast<const char *>(buffer_.data() + scan_) +
                                                    g.ValueBegin,
                                                g.ValueLength);
                    const bool end = name == "ENDSEC";
                    emit(range, g, offset_ + int64_t(scan_ + g.Length), name);
                    done_ = end;
                    return true;
                }
                continue;
            }
            // Up to the next 0 group, the groups before it passed over.
            const RecordScan r = form_ == SplitForm::Text ? ScanTextRecord(p, e, eof_) : ScanBinaryRecord(p, e);
            if (first && r.Groups > 0) break;
            scan_ += r.Offset;
            groupPosition_ += 2 * int64_t(r.Groups);
            const GroupExtent &g = r.Group;
            if (g.Kind == GroupExtent::More && !eof_) {
                readBlock();
                continue;
            }
            if (g.Kind != GroupExtent::Group) break;
            p = buffer_.data() + scan_;
            const int64_t after =
                form_ == SplitForm::Text ? groupPosition_ + 2 : offset_ + int64_t(scan_ + g.Length);
            const std::string_view name(reinterpret_cast<const char *>(p) + g.ValueBegin, g.ValueLength);
            const bool end = name == "ENDSEC";
            if (first && end) break;
            if (!first && (end || (scan_ >= rangeBytes_ && cuttable(name)))) {
                emit(range, g, after, name);
                done_ = end;
                return true;
            }
            scan_ += g.Length;
            groupPosition_ = after;
        }
        done_ = true;
        return false;
    }

    int64_t ResumeOffset() const { return offset_; }
    int64_t ResumePosition() const { return start_; }

private:
    // Binary records are a hundred bytes or so: a look this far past rangeBytes_ that finds no
    // start gives the range to the walk.
    static constexpr size_t kLook = 4096, kMaxLook = 64 * 1024;

    // Binary: true with scan_ on the first record start seen at or after rangeBytes_; false when
    // more bytes are read or the walk takes the range.
    bool guessCut()
    {
        const size_t from = std::max(scan_, rangeBytes_);
        if (buffer_.size() < from + kLook && !eof_) {
            leaveHole(from);
            readTo(from + kLook);
            return false;
        }
        const uint8_t *data = buffer_.data(), *e = data + buffer_.size();
        size_t at = std::max(look_, from);
        for (; at < buffer_.size(); ++at) {
            const Probe probe = probeBinaryRecord(data + at, e);
            if (probe == Probe::More) break;
            if (probe == Probe::Record) {
                scan_ = at;
                return true;
            }
        }
        look_ = at;
        if (eof_ || at - from >= kMaxLook) {
            walk_ = true;
            fillHole();
        } else {
            readTo(buffer_.size() + kLook);
        }
        return false;
    }

    // Binary from a stream read at offsets: the bytes up to `from` are not read here but by the
    // range's reader, on its own thread; only the look for the cut is read.
    void leaveHole(size_t from)
    {
        if (!readsAt_ || holeEnd_ > holeBegin_ || buffer_.size() + holeBytes_ > from ||
            offset_ + int64_t(from + kLook) > length_)
            return;
        if (buffer_.capacity() < from + kLook)
            buffer_.reserve(std::max({from + kLook, rangeBytes_ + 2 * block_, 2 * buffer_.capacity()}));
        holeBegin_ = buffer_.size();
        holeEnd_ = from;
        buffer_.resize(from);
        stream_.SetPosition(offset_ + int64_t(from));
    }

    // The walk needs the bytes passed over: read here. Unreadable, the scan stops and the
    // sequential loop reads the range.
    void fillHole()
    {
        if (holeEnd_ <= holeBegin_) return;
        const size_t want = holeEnd_ - holeBegin_;
        if (stream_.ReadAt(offset_ + int64_t(holeBegin_), buffer_.data() + holeBegin_, want) != want) done_ = true;
        holeBegin_ = holeEnd_ = 0;
    }

    // Text far from the cut: the lines up to the one after rangeBytes_ counted, not looked at,
    // unless the section may end among them. False when more bytes are needed.
    bool skipLines()
    {
        const uint8_t *data = buffer_.data(), *e = data + buffer_.size();
        if (buffer_.size() <= rangeBytes_) return false;
        const uint8_t *line = NextTextLine(data + rangeBytes_, e);
        if (!line) return false;
        const std::string_view skipped(reinterpret_cast<const char *>(data + scan_), size_t(line - data) - scan_);
        if (skipped.find("ENDSEC") != std::string_view::npos) {
            walk_ = true;
            return true;
        }
        size_t lines = CountTextLines(data + scan_, line);
        // Groups start on every other line.
        if (lines % 2) {
            line = NextTextLine(line, e);
            if (!line) return false;
            ++lines;
        }
        scan_ = size_t(line - data);
        groupPosition_ += int64_t(lines);
        return true;
    }

    void readBlock() { readTo(buffer_.size() + block_); }

    // Reads until the buffer holds `size` bytes or the stream ends.
    void readTo(size_t size)
    {
        if (buffer_.capacity() < size)
            buffer_.reserve(std::max({size, rangeBytes_ + 2 * block_, 2 * buffer_.capacity()}));
        size_t n = buffer_.size();
        buffer_.resize(size);
        while (n < size) {
            const size_t got = stream_.Read(buffer_.data() + n, size - n);
            if (got == 0) {
                eof_ = true;
                break;
            }
            n += got;
        }
        buffer_.resize(n);
    }

    // The range up to and with the group at scan_; the next range starts with that group.
    void emit(Range &range, const GroupExtent &g, int64_t after, std::string_view name)
    {
        range.Offset = offset_;
        range.Position = start_;
        range.Stop = after;
        range.StopName.assign(name);
        range.Size = scan_;
        range.HoleBegin = holeBegin_;
        range.HoleEnd = holeEnd_;
        range.Source = &stream_;
        holeBegin_ = holeEnd_ = 0;
        RangeBytes rest = spares_.Take();
        rest.reserve(rangeBytes_ + 2 * block_);
        rest.assign(buffer_.begin() + std::ptrdiff_t(scan_), buffer_.end());
        range.Bytes = std::move(buffer_);
        range.Bytes.resize(scan_ + g.Length);
        buffer_ = std::move(rest);
        start_ = form_ == SplitForm::Text ? groupPosition_ : offset_ + int64_t(scan_);
        offset_ += int64_t(scan_);
        scan_ = 0;
        look_ = 0;
        walk_ = false;
    }

    SplitForm form_;
    io::Stream &stream_;
    SpareBytes &spares_;
    // The bytes from the current range's start (stream offset offset_, Position start_ before it).
    RangeBytes buffer_;
    int64_t offset_, start_;
    // The next group to look at, and the Position before it (text).
    size_t scan_ = 0;
    int64_t groupPosition_;
    size_t rangeBytes_, block_;
    // Binary: where the look for a cut goes on.
    size_t look_ = 0;
    bool eof_ = false, done_ = false;
    // The current range is looked at group by group.
    bool walk_ = false;
    // Binary over a stream that reads at offsets: bytes of the current range left unread.
    bool readsAt_;
    int64_t length_;
    size_t holeBytes_;
    size_t holeBegin_ = 0, holeEnd_ = 0;
};

// Workers reading ranges in the order given; joined when it goes.
class RangePool {
public:
    RangePool(unsigned threads, io::DxfDocumentBuilder &builder, SplitForm form, SpareBytes &spares)
        : builder_(builder), form_(form), spares_(spares)
    {
        workers_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~RangePool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
            queue_.clear();
            wake_.notify_all();
        }
        for (std::thread &t : workers_) t.join();
    }
    RangePool(const RangePool &) = delete;
    RangePool &operator=(const RangePool &) = delete;

    void Submit(Range &range)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(&range);
        wake_.notify_one();
    }
    // Waits for the range, reading it here when no worker took it yet.
    void Wait(Range &range)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto queued = std::find(queue_.begin(), queue_.end(), &range);
        if (queued != queue_.end()) {
            queue_.erase(queued);
            lock.unlock();
            read(range);
            return;
        }
        done_.wait(lock, [&] { return range.Done; });
    }
    // Ranges not started yet are dropped.
    void Cancel()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
    }

private:
    void work()
    {
        for (;;) {
            Range *range;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                range = queue_.front();
                queue_.pop_front();
            }
            read(*range);
            std::lock_guard<std::mutex> lock(mutex_);
            range->Done = true;
            done_.notify_all();
        }
    }

    void read(Range &range)
    {
        range.Read(builder_, form_);
        spares_.Give(std::move(range.Bytes));
    }

    io::DxfDocumentBuilder &builder_;
    SplitForm form_;
    SpareBytes &spares_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Range *> queue_;
    bool closing_ = false;
    std::vector<std::thread> workers_;
};

} // namespace

ScopedParallelEntitiesTuning::ScopedParallelEntitiesTuning(const ParallelEntitiesTuning &tuning)
    : previous_(tuningOverride)
{
    tuningOverride = &tuning;
}

ScopedParallelEntitiesTuning::~ScopedParallelEntitiesTuning() { tuningOverride = previous_; }

bool ReadEntitiesInParallel(DxfStreamReaderBase &reader, io::DxfDocumentBuilder &builder)
{
    static const ParallelEntitiesTuning defaults;
    const ParallelEntitiesTuning &tuning = tuningOverride ? *tuningOverride : defaults;
    const SplitForm form = reader.Splittable();
    if (form == SplitForm::None) return false;
    unsigned threads = tuning.Threads;
    if (threads == 0) {
        const unsigned hardware = std::thread::hardware_concurrency();
        if (hardware < 2) return false;
        threads = std::min(hardware, 8u);
    }
    io::Stream &stream = reader.ByteStream();
    const int64_t offset = reader.ByteOffset();
    const int64_t left = offset < 0 ? -1 : stream.Length() - offset;
    if (left < 0 || uint64_t(left) < tuning.MinBytes) return false;

    const size_t inFlight = size_t(threads) + 2;
    SpareBytes spares(2);
    RangeScanner scanner(form, stream, offset, reader.Position(), std::max<size_t>(tuning.RangeBytes, 1),
                         tuning.HoleBytes, spares);
    int64_t resumeOffset = offset, resumePosition = reader.Position();
    {
        // Declared before the pool, so that the workers are joined before the ranges go.
        std::deque<std::unique_ptr<Range>> pending;
        RangePool pool(threads, builder, form, spares);
        OwnerLookup owners;
        bool scanning = true, fellBack = false, first = true;
        double eventsPerByte = 0;
        while (!fellBack && (scanning || !pending.empty())) {
            if (scanning && pending.size() < inFlight) {
                auto range = std::make_unique<Range>();
                if (scanner.Next(*range)) {
                    range->Expected = size_t(double(range->Size) * eventsPerByte * 1.05) + 16;
                    range->Stream = std::make_shared<RangeStream>(range->Bytes.data(), range->Bytes.size());
                    range->Reader = reader.ReaderAt(range->Stream, range->Offset, range->Position);
                    pool.Submit(*range);
                    pending.push_back(std::move(range));
                    continue;
                }
                scanning = false;
                resumeOffset = scanner.ResumeOffset();
                resumePosition = scanner.ResumePosition();
                continue;
            }
            Range &range = *pending.front();
            pool.Wait(range);
            if (range.Overran || (!range.Error && !range.Ended && range.SectionEnd < 0)) {
                // The cut and the records disagree: the ordinary loop reads from this range on.
                pool.Cancel();
                resumeOffset = range.Offset;
                resumePosition = range.Position;
                fellBack = true;
                break;
            }
            const size_t before = builder.ModelSpaceEntities.size();
            // The rate of the latest range sizes the event lists of the next.
            if (range.Size > 0) eventsPerByte = double(range.Events.size()) / double(range.Size);
            size_t filed = 0, placed = 0;
            range.Replay(builder, owners, filed, placed);
            if (first) {
                // Room for the templates of the whole stream at the first range's rate, so that
                // the lists are not moved as they grow: the object templates, the model space
                // entities, and the owner the records named last.
                first = false;
                const auto estimate = [&](size_t added) {
                    return std::min(size_t(left) / 16, size_t(double(added) * double(left) / double(range.Size)));
                };
                const size_t added = builder.ModelSpaceEntities.size() - before;
                if (range.Size > 0) {
                    if (added > 0) builder.ModelSpaceEntities.reserve(before + estimate(added));
                    if (filed > 0) builder.ReserveObjectTemplates(estimate(filed));
                    if (io::HandleSet *owned = owners.Latest(); owned && placed > added)
                        owned->Reserve(owned->Count() + estimate(placed - added));
                }
            }
            if (range.Error) {
                pool.Cancel();
                std::rethrow_exception(range.Error);
            }
            if (range.SectionEnd >= 0) {
                // The section ended inside the range: what was cut after it is not its.
                pool.Cancel();
                resumeOffset = resumePosition = range.SectionEnd;
                break;
            }
            pending.pop_front();
        }
    }
    reader.MoveTo(resumeOffset, resumePosition);
    reader.ReadNext();
    return true;
}

} // namespace ostrel::dxf
