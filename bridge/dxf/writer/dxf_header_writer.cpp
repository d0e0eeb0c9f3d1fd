// The HEADER, CLASSES, ENTITIES and ACDSDATA section bodies.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <vector>

#include "document/block_record.h"
#include "document/cad_header.h"
#include "document/dxf_class.h"
#include "document/release_in_parts.h"
#include "dxf/writer/dxf_release12_writer.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/entity.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::DxfValue;

void DxfHeaderSectionWriter::writeSection()
{
    const std::shared_ptr<document::CadHeader> header = document_.Header();
    if (!header) return;
    static const document::HeaderMap map = document::CadHeader::GetHeaderMap();
    const auto &names = configuration_.HeaderVariables();
    std::vector<std::pair<int, DxfValue>> groups;
    const bool release12 = version_ <= document::ACadVersion::AC1009;
    for (const document::CadSystemVariable &variable : map) {
        const std::string name = variable.Name();
        if (!configuration_.WriteAllHeaderVariables && !names.contains(name)) continue;
        if (document::HasFlag(variable.ReferenceType(), document::DxfReferenceType::Ignored))
            continue;

        if (release12) {
            // A variable of a later release would leave its name without a value.
            bool known = true;
            for (int32_t code : variable.DxfCodes()) known &= IsRelease12Code(code);
            if (!known) continue;
        }
        if (name == "$HANDSEED") {
            if (release12) {
                // The entities carry handles.
                writer_.WriteValue(9, "$HANDLING");
                writer_.WriteValue(70, int16_t(1));
            }
            writer_.WriteValue(9, name);
            writer_.WriteValue(5, header->HandleSeed());
            continue;
        }
        if (name == "$CECOLOR") {
            writer_.WriteValue(9, name);
            writer_.WriteCmColor(62, header->CurrentEntityColor());
            continue;
        }

        // A reference variable whose entry is not in the document has no value.
        groups.clear();
        try {
            if (variable.GetValue(*header).Empty()) continue;
            for (int32_t code : variable.DxfCodes()) {
                DxfValue value = variable.GetSystemValue(code, *header);
                if (!value.Empty()) groups.emplace_back(code, std::move(value));
            }
        } catch (const CadException &e) {
            if (e.Kind() != ErrorKind::KeyNotFound) throw;
            continue;
        }
        writer_.WriteValue(9, name);
        for (const auto &[code, value] : groups) writeData(code, value);
    }
}

void DxfClassesSectionWriter::writeSection()
{
    for (const auto &c : document_.Classes().Items()) {
        if (!c) continue;
        writer_.WriteValue(0, "CLASS");
        writer_.WriteValue(1, c->DxfName);
        writer_.WriteValue(2, c->CppClassName);
        writer_.WriteValue(3, c->ApplicationName);
        writer_.WriteValue(90, static_cast<int32_t>(c->GetProxyFlags()));
        if (version_ >= document::ACadVersion::AC1018)
            writer_.WriteValue(91, int32_t(c->InstanceCount));
        writer_.WriteValue(280, int16_t(c->WasZombie ? 1 : 0));
        writer_.WriteValue(281, int16_t(c->IsAnEntity() ? 1 : 0));
    }
}

namespace {

// Entities written by one thread at a time, and the fewest that are worth more threads.
constexpr size_t kRunSize = 4096;
constexpr size_t kFewestForRuns = 4 * kRunSize;
// Threads that write runs at most.
constexpr size_t kRunThreads = 10;
// Runs written ahead of the one being put in place, per thread.
constexpr size_t kRunsAheadPerThread = 4;
// Lists from this many records on are looked through on several threads before their runs.
constexpr size_t kAloneInPartsFrom = document::kReleaseInPartsMinimum;

// What a run of records left: their bytes, the objects they queued and their notifications,
// in order, and the failure that ended the run early.
struct Run {
    std::unique_ptr<DxfBufferedWriter> out;
    std::vector<std::shared_ptr<document::CadObject>> objects;
    std::vector<io::NotificationEventArgs> notices;
    std::exception_ptr failure;
    bool done = false;
};

} // namespace

void DxfEntitiesSectionWriter::writeSection()
{
    // The queue is only read here: taken whole, it is written in the same order, then the
    // spaces' entities where their collections hold them (the document keeps them meanwhile).
    std::vector<std::shared_ptr<entities::Entity>> queued;
    queued.reserve(holder_.Entities.size());
    for (; !holder_.Entities.empty(); holder_.Entities.pop()) queued.push_back(std::move(holder_.Entities.front()));
    size_t count = queued.size();
    if (spaces_)
        for (const auto &space : *spaces_) count += space->Entities().Count();
    std::vector<entities::Entity *> entities;
    entities.reserve(count);
    for (const auto &entity : queued)
        if (entity) entities.push_back(entity.get());
    if (spaces_)
        for (const auto &space : *spaces_)
            for (const auto &entity : space->Entities().Slots())
                if (entity) entities.push_back(entity.get());
    // Long stretches of records that write alone go out in runs on several threads; the
    // records between them one after another, with no run being written meanwhile.
    const auto *out = dynamic_cast<DxfBufferedWriter *>(&writer_);
    const bool inRuns = entities.size() >= kFewestForRuns && out && out->HeldCopy();
    // Which records write alone, found on several threads for a long ASCII list.
    const std::vector<uint8_t> writeAlone =
        inRuns && !out->Binary() ? findWritingAlone(entities) : std::vector<uint8_t>{};
    const std::type_info *alone = nullptr;
    for (size_t i = 0; i < entities.size();) {
        size_t j = i;
        if (inRuns && !writeAlone.empty()) {
            while (j < entities.size() && writeAlone[j]) ++j;
        } else if (inRuns) {
            // The entities lie apart in memory: one a few places on is fetched meanwhile. The
            // answer depends on the class alone, so a run of one class is asked once.
            for (; j < entities.size(); ++j) {
                if (j + 8 < entities.size()) __builtin_prefetch(entities[j + 8]);
                const auto &entity = *entities[j];
                const std::type_info *type = &typeid(entity);
                if (type == alone) continue;
                if (!writesAlone(entity)) break;
                alone = type;
            }
        }
        if (inRuns && j - i >= kFewestForRuns && writeInRuns(std::span(entities).subspan(i, j - i))) i = j;
        // The stretch when it was not written in runs, else the record that ended it.
        const size_t end = std::min(entities.size(), j > i ? j : i + 1);
        for (; i < end; ++i) writeEntity(*entities[i]);
    }
}

std::vector<uint8_t> DxfEntitiesSectionWriter::findWritingAlone(std::span<entities::Entity *const> entities) const
{
    std::vector<uint8_t> alone;
    if (entities.size() < kAloneInPartsFrom) return alone;
    alone.resize(entities.size());
    std::atomic<bool> failed{false};
    document::InParts(entities.size(), kRunThreads, [&](size_t begin, size_t end) {
        // The answer depends on the class alone: a run of one class is asked once.
        const std::type_info *yes = nullptr;
        try {
            for (size_t k = begin; k < end; ++k) {
                if (k + 8 < end) __builtin_prefetch(entities[k + 8]);
                const auto &entity = *entities[k];
                const std::type_info *type = &typeid(entity);
                if (type != yes && !writesAlone(entity)) continue;
                alone[k] = 1;
                yes = type;
            }
        } catch (...) {
            failed = true;
        }
    });
    // Without every answer the records are asked one after another.
    if (failed) alone.clear();
    return alone;
}

bool DxfEntitiesSectionWriter::writeInRuns(std::span<entities::Entity *const> entities)
{
    auto *out = dynamic_cast<DxfBufferedWriter *>(&writer_);
    if (!out) return false;
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), kRunThreads);
    if (threads < 2) return false;

    std::vector<Run> runs((entities.size() + kRunSize - 1) / kRunSize);
    // Held writers whose bytes went out, for later runs.
    std::vector<std::unique_ptr<DxfBufferedWriter>> spare;
    std::mutex mutex;
    std::condition_variable doneOne, placedOne;
    size_t next = 0, placed = 0;
    bool stop = false;
    const size_t ahead = kRunsAheadPerThread * threads;

    const auto writeRun = [&](size_t k) {
        Run &run = runs[k];
        {
            std::lock_guard lock(mutex);
            if (!spare.empty()) run.out = std::move(spare.back()), spare.pop_back();
        }
        if (!run.out) run.out = out->HeldCopy();
        io::CadObjectHolder queued;
        DxfEntitiesSectionWriter section(*run.out, document_, queued, configuration_);
        section.OnNotification.Add([&run](const void *, const io::NotificationEventArgs &args) {
            run.notices.push_back(args);
        });
        try {
            const size_t end = std::min(entities.size(), (k + 1) * kRunSize);
            for (size_t i = k * kRunSize; i < end; ++i)
                section.writeEntity(*entities[i]);
        } catch (...) {
            run.failure = std::current_exception();
        }
        for (; !queued.Objects.empty(); queued.Objects.pop()) run.objects.push_back(std::move(queued.Objects.front()));
    };
    const auto work = [&] {
        for (;;) {
            size_t k;
            {
                std::unique_lock lock(mutex);
                placedOne.wait(lock, [&] { return stop || next >= runs.size() || next < placed + ahead; });
                if (stop || next >= runs.size()) return;
                k = next++;
            }
            writeRun(k);
            {
                std::lock_guard lock(mutex);
                runs[k].done = true;
            }
            doneOne.notify_all();
        }
    };

    std::vector<std::thread> workers;
    // The workers are stopped and joined however the loop below ends.
    struct Joiner {
        std::vector<std::thread> &workers;
        std::mutex &mutex;
        bool &stop;
        std::condition_variable &placedOne;
        ~Joiner()
        {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            placedOne.notify_all();
            for (auto &worker : workers) worker.join();
        }
    } joiner{workers, mutex, stop, placedOne};
    try {
        for (size_t t = 0; t < threads; ++t) workers.emplace_back(work);
    } catch (const std::system_error &) {
        // As many threads as could be had; with none the records go out one after another.
        if (workers.empty()) return false;
    }

    for (size_t k = 0; k < runs.size(); ++k) {
        {
            std::unique_lock lock(mutex);
            doneOne.wait(lock, [&] { return runs[k].done; });
        }
        Run &run = runs[k];
        // As the records would have gone out one after another: bytes, queued objects, notices.
        out->AppendHeld(*run.out);
        for (auto &object : run.objects) holder_.Objects.push(std::move(object));
        for (const auto &notice : run.notices)
            notify(notice.Message(), notice.GetNotificationType(), notice.Exception());
        if (run.failure) std::rethrow_exception(run.failure);
        {
            std::lock_guard lock(mutex);
            spare.push_back(std::move(run.out));
            placed = k + 1;
        }
        placedOne.notify_all();
    }
    return true;
}

void DxfAcdsDataSectionWriter::writeSection()
{
    writer_.WriteValue(70, int16_t(2));
    writer_.WriteValue(71, int16_t(8));
    if (!storage_) return;
    for (const io::AcdsSchema &schema : storage_->Schemes) {
        writer_.WriteValue(0, "ACDSSCHEMA");
        writer_.WriteValue(90, static_cast<int32_t>(schema.Index));
        if (schema.Name) writer_.WriteValue(1, *schema.Name);
        for (const io::AcdsSchemaProperty &p : schema.Properties) {
            writer_.WriteValue(2, p.Name);
            if (p.Type) writer_.WriteValue(280, static_cast<int16_t>(*p.Type));
            writer_.WriteValue(91, static_cast<int32_t>(p.PropertyFlags));
        }
        // Embedded schema records have no written form: the schema goes out without them.
        if (!schema.EmbeddedRecords.empty())
            notify("Embedded records of the schema " + schema.Name.value_or("") +
                       " are not written.",
                   io::NotificationType::NotImplemented);
    }
    for (const io::AcdsRecord &record : storage_->Records) {
        writer_.WriteValue(0, "ACDSRECORD");
        writer_.WriteValue(90, static_cast<int32_t>(record.Index));
        for (const auto &[name, column] : record.Columns) {
            writer_.WriteValue(2, column.Name);
            writer_.WriteValue(280, column.DataType);
            if (column.DataType == 10) {
                writer_.WriteValue(320, column.Handle);
            } else if (column.DataType == 15) {
                std::vector<uint8_t> bytes = column.Data ? column.Data->ToArray() : std::vector<uint8_t>{};
                writer_.WriteValue(94, static_cast<int32_t>(bytes.size()));
                writer_.WriteValue(310, std::move(bytes));
            }
        }
    }
}

} // namespace ostrel::dxf
