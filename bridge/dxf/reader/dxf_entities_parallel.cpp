#include "dxf/reader/dxf_entities_parallel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dxf/reader/dxf_section_readers.h"

namespace ostrel::dxf {

namespace {

using SplitForm = DxfStreamReaderBase::SplitForm;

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

// One range of records: from its first record's 0 group to the next range's first group, which
// it holds too (its reader stops on it).
struct Range final : IRecordSink {
    std::vector<uint8_t> Bytes;
    // The stream offset of Bytes[0] and the Position before its first group.
    int64_t Offset = 0, Position = 0;
    // The Position after the next range's first group, and that group's value.
    int64_t Stop = 0;
    std::string StopName;
    std::shared_ptr<RangeStream> Stream;
    std::unique_ptr<DxfStreamReaderBase> Reader;

    // What the records handed to the builder, in order; the notifications apart.
    struct Event {
        enum Kind : uint8_t { Notify, Template, Entity } What;
        std::shared_ptr<io::ICadObjectTemplate> Added;
        std::shared_ptr<io::CadEntityTemplate> Filed;
    };
    std::vector<Event> Events;
    std::vector<io::NotificationEventArgs> Messages;
    // The exception that ended the read of the range.
    std::exception_ptr Error;
    // Whether the reader stood on the next range's first group at the end.
    bool Ended = false;
    bool Overran = false;
    // Set under the pool's lock.
    bool Done = false;

    void Notify(const std::string &message, io::NotificationType type, std::exception_ptr exception) override
    {
        Messages.emplace_back(message, type, std::move(exception));
        Events.push_back({Event::Notify, nullptr, nullptr});
    }
    void AddTemplate(std::shared_ptr<io::ICadObjectTemplate> tmpl) override
    {
        Events.push_back({Event::Template, std::move(tmpl), nullptr});
    }
    void FileEntity(std::shared_ptr<io::CadEntityTemplate> tmpl) override
    {
        Events.push_back({Event::Entity, nullptr, std::move(tmpl)});
    }

    // On a worker: the records of the range, as the section's loop reads them.
    void Read(io::DxfDocumentBuilder &builder)
    {
        try {
            IDxfStreamReader &reader = *Reader;
            DxfEntitiesSectionReader section(reader, builder);
            section.SetSink(this);
            reader.ReadNext();
            while (!(reader.Code() == 0 && reader.Position() >= Stop) && reader.ValueAsString() != "ENDSEC")
                section.ReadRecord();
            Ended = reader.Code() == 0 && reader.Position() == Stop && reader.ValueAsString() == StopName;
        } catch (...) {
            Error = std::current_exception();
        }
        Overran = Stream->Overran();
        Reader.reset();
        Stream.reset();
        std::vector<uint8_t>().swap(Bytes);
    }

    // On the reading thread, in file order.
    void Replay(io::DxfDocumentBuilder &builder)
    {
        size_t message = 0;
        const size_t count = Events.size();
        for (size_t i = 0; i < count; ++i) {
            // The templates and objects of the records ahead were made on another core.
            if (i + 16 < count && Events[i + 16].Filed) __builtin_prefetch(Events[i + 16].Filed.get());
            if (i + 8 < count && Events[i + 8].Filed) __builtin_prefetch(Events[i + 8].Filed->CadObject.get());
            Event &e = Events[i];
            switch (e.What) {
            case Event::Notify: {
                const io::NotificationEventArgs &m = Messages[message++];
                builder.Notify(m.Message(), m.GetNotificationType(), m.Exception());
                break;
            }
            case Event::Template: builder.AddTemplate(std::move(e.Added)); break;
            case Event::Entity: FileEntityTemplate(builder, e.Filed, nullptr); break;
            }
        }
        Events.clear();
        Messages.clear();
    }
};

// Whether a record of this name starts where a range may begin: the records an INSERT or a
// POLYLINE reads along with it may not.
bool cuttable(std::string_view name)
{
    return name != "VERTEX" && name != "SEQEND" && name != "ATTRIB";
}

// Cuts the section into ranges while reading the stream in blocks.
class RangeScanner {
public:
    RangeScanner(SplitForm form, io::Stream &stream, int64_t offset, int64_t position, size_t rangeBytes)
        : form_(form), stream_(stream), offset_(offset), start_(position), groupPosition_(position),
          rangeBytes_(rangeBytes), block_(std::clamp<size_t>(rangeBytes / 4, 4096, 256 * 1024))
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

    void readBlock()
    {
        const size_t old = buffer_.size();
        if (buffer_.capacity() < old + block_) buffer_.reserve(std::max(old + block_, rangeBytes_ + 2 * block_));
        buffer_.resize(old + block_);
        size_t n = 0;
        while (n < block_) {
            const size_t got = stream_.Read(buffer_.data() + old + n, block_ - n);
            if (got == 0) {
                eof_ = true;
                break;
            }
            n += got;
        }
        buffer_.resize(old + n);
    }

    // The range up to and with the group at scan_; the next range starts with that group.
    void emit(Range &range, const GroupExtent &g, int64_t after, std::string_view name)
    {
        range.Offset = offset_;
        range.Position = start_;
        range.Stop = after;
        range.StopName.assign(name);
        std::vector<uint8_t> rest;
        rest.reserve(rangeBytes_ + 2 * block_);
        rest.assign(buffer_.begin() + std::ptrdiff_t(scan_), buffer_.end());
        range.Bytes = std::move(buffer_);
        range.Bytes.resize(scan_ + g.Length);
        buffer_ = std::move(rest);
        start_ = form_ == SplitForm::Text ? groupPosition_ : offset_ + int64_t(scan_);
        offset_ += int64_t(scan_);
        scan_ = 0;
        walk_ = false;
    }

    SplitForm form_;
    io::Stream &stream_;
    // The bytes from the current range's start (stream offset offset_, Position start_ before it).
    std::vector<uint8_t> buffer_;
    int64_t offset_, start_;
    // The next group to look at, and the Position before it (text).
    size_t scan_ = 0;
    int64_t groupPosition_;
    size_t rangeBytes_, block_;
    bool eof_ = false, done_ = false;
    // The current range is looked at group by group.
    bool walk_ = false;
};

// Workers reading ranges in the order given; joined when it goes.
class RangePool {
public:
    RangePool(unsigned threads, io::DxfDocumentBuilder &builder) : builder_(builder)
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
            range.Read(builder_);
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
            range->Read(builder_);
            std::lock_guard<std::mutex> lock(mutex_);
            range->Done = true;
            done_.notify_all();
        }
    }

    io::DxfDocumentBuilder &builder_;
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
        threads = std::min(hardware, 4u);
    }
    io::Stream &stream = reader.ByteStream();
    const int64_t offset = reader.ByteOffset();
    const int64_t left = offset < 0 ? -1 : stream.Length() - offset;
    if (left < 0 || uint64_t(left) < tuning.MinBytes) return false;

    RangeScanner scanner(form, stream, offset, reader.Position(), std::max<size_t>(tuning.RangeBytes, 1));
    int64_t resumeOffset = offset, resumePosition = reader.Position();
    {
        // Declared before the pool, so that the workers are joined before the ranges go.
        std::deque<std::unique_ptr<Range>> pending;
        RangePool pool(threads, builder);
        const size_t inFlight = size_t(threads) + 2;
        bool scanning = true, fellBack = false;
        while (!fellBack && (scanning || !pending.empty())) {
            if (scanning && pending.size() < inFlight) {
                auto range = std::make_unique<Range>();
                if (scanner.Next(*range)) {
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
            if (range.Overran || (!range.Error && !range.Ended)) {
                // The cut and the records disagree: the ordinary loop reads from this range on.
                pool.Cancel();
                resumeOffset = range.Offset;
                resumePosition = range.Position;
                fellBack = true;
                break;
            }
            range.Replay(builder);
            if (range.Error) {
                pool.Cancel();
                std::rethrow_exception(range.Error);
            }
            pending.pop_front();
        }
    }
    reader.MoveTo(resumeOffset, resumePosition);
    reader.ReadNext();
    return true;
}

} // namespace ostrel::dxf
