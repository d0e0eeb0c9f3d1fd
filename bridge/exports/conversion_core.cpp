#include "exports/conversion_core.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <span>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_utils.h"
#include "document/extended_data.h"
#include "document/layer.h"
#include "document/release_in_parts.h"
#include "document/side_records.h"
#include "document/tables.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/reader/dxf_reader_configuration.h"
#include "dxf/writer/dxf_writer.h"
#include "dxf/writer/dxf_writer_configuration.h"
#include "math/bounding_box.h"
#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/face3d.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "exports/binary_dxf_repair.h"
#include "exports/conversion_notices.h"
#include "exports/temporary_file.h"
#include "exports/written_dwg_check.h"
#include "io/cached_cast.h"
#include "io/file_data_storage_segments.h"
#include "io/cad_exception.h"
#include "io/stream.h"
#include "io/strings.h"

namespace ostrel::exports::Exports {

namespace {

using document::ACadVersion;

CadException argumentError(std::string message) { return CadException(ErrorKind::InvalidArgument, std::move(message)); }

const char *KindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::InvalidArgument: return "ArgumentException";
    case ErrorKind::NullArgument: return "ArgumentNullException";
    case ErrorKind::ArgumentOutOfRange: return "ArgumentOutOfRangeException";
    case ErrorKind::InvalidOperation: return "InvalidOperationException";
    case ErrorKind::NotSupported: return "NotSupportedException";
    case ErrorKind::NotImplemented: return "NotImplementedException";
    case ErrorKind::EndOfStream: return "EndOfStreamException";
    case ErrorKind::FormatError: return "FormatException";
    case ErrorKind::InvalidCast: return "InvalidCastException";
    case ErrorKind::KeyNotFound: return "KeyNotFoundException";
    case ErrorKind::DuplicateKey: return "DuplicateKeyException";
    case ErrorKind::IndexOutOfRange: return "IndexOutOfRangeException";
    case ErrorKind::InvalidData: return "InvalidDataException";
    }
    return "Exception";
}

// The version number of a document: its name without "AC", as a decimal integer.
int VersionNumber(ACadVersion version)
{
    const std::string name = document::CadUtils::GetNameFromVersion(version);
    int n = 0;
    if (name.size() < 3 || name.compare(0, 2, "AC") != 0) throw argumentError("Unsupported input version " + name);
    for (size_t i = 2; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') throw argumentError("Unsupported input version " + name);
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// A path with its links resolved as far as it exists.
std::string Resolved(const std::string &absolute)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute : canonical.string();
}

bool EndsWithDwg(const std::string &path)
{
    if (path.size() < 4) return false;
    return io::EqualsIgnoreCase(std::string_view(path).substr(path.size() - 4), ".dwg");
}

// The documents of the last conversion, released when the next one starts rather than on the
// way to the caller's result: a worker process that ends after one conversion never spends the
// time of freeing them. The holder is never destroyed, so neither does the end of the process;
// the library is never unloaded once loaded, so they stay reachable.
struct Retired {
    std::mutex mutex;
    std::vector<std::shared_ptr<document::CadDocument>> documents;
};

Retired &RetiredDocuments()
{
    static Retired *retired = new Retired;
    return *retired;
}

void ReleaseRetired()
{
    std::vector<std::shared_ptr<document::CadDocument>> old;
    {
        std::lock_guard<std::mutex> lock(RetiredDocuments().mutex);
        old.swap(RetiredDocuments().documents);
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_LEAK__)
// The leak checker does not look into the entities' arenas: it is shown the documents freed at
// the end of the process. Made after the first conversion, so it goes before what that one made.
struct ReleasedAtExit {
    ~ReleasedAtExit() { ReleaseRetired(); }
};
#endif

// Hands the documents of one conversion to the next one, however the conversion ends.
struct RetiredOnExit {
    std::vector<std::shared_ptr<document::CadDocument>> documents;
    ~RetiredOnExit()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_LEAK__)
        static ReleasedAtExit releasedAtExit;
#endif
        try {
            std::lock_guard<std::mutex> lock(RetiredDocuments().mutex);
            for (auto &document : documents) RetiredDocuments().documents.push_back(std::move(document));
        } catch (...) {
            // Without room in the list the documents are released here.
        }
    }
};

// Where in a conversion a failure arose, for the lines after the first.
struct Stage {
    const char *name = "checking the arguments";
};

// Keeps the handle references of extended data through a renumbering.
struct KeptReference {
    std::shared_ptr<document::ExtendedDataRecord> record;
    std::shared_ptr<document::CadObject> object;
};

// Adds to `kept` the handle references in the extended data of the entities from `begin` to `end`
// of a block's list and of an insert's attributes, where the collections hold them; the entities
// lie apart in memory, so one a few places on is fetched meanwhile. A run of entities of one
// class that is no insert is asked once.
void KeepReferencesOf(const document::CadDocument &doc, std::span<const std::shared_ptr<entities::Entity>> inBlock,
                      size_t begin, size_t end, std::vector<KeptReference> &kept)
{
    const auto keep = [&](const entities::Entity &member) {
        if (member.ExtendedData().Empty()) return;
        for (const auto &[app, data] : member.ExtendedData())
            for (const auto &record : data->Records) {
                const auto *reference = dynamic_cast<const document::IExtendedDataHandleReference *>(record.get());
                if (!reference) continue;
                if (auto object = doc.GetCadObject(reference->Value())) kept.push_back({record, object});
            }
    };
    const std::type_info *notInsert = nullptr;
    for (size_t i = begin; i < end; ++i) {
        if (i + 8 < end) __builtin_prefetch(inBlock[i + 8].get());
        const entities::Entity *entity = inBlock[i].get();
        if (!entity) continue;
        keep(*entity);
        const std::type_info *type = &typeid(*entity);
        if (type == notInsert) continue;
        if (const auto *insert = io::CachedCast<entities::Insert>(entity)) {
            for (const auto &attribute : insert->Attributes().Slots())
                if (attribute) keep(*attribute);
        } else {
            notInsert = type;
        }
    }
}

// Blocks of this many entities are looked through in parts on several threads.
constexpr size_t kKeepInPartsFrom = document::kReleaseInPartsMinimum;
constexpr size_t kKeepThreads = 8;

std::vector<KeptReference> KeepReferences(const document::CadDocument &doc)
{
    std::vector<KeptReference> kept;
    const auto records = doc.BlockRecords();
    if (!records) return kept;
    for (const auto &block : records->Entries()) {
        const auto inBlock = block->Entities().Slots();
        if (inBlock.size() < kKeepInPartsFrom) {
            KeepReferencesOf(doc, inBlock, 0, inBlock.size(), kept);
            continue;
        }
        // Each part keeps its own list; they join in the entities' order.
        auto parts = document::InPartsWithStates<std::vector<KeptReference>>(
            inBlock.size(), kKeepThreads, [&](std::vector<KeptReference> &out, size_t begin, size_t end) {
                KeepReferencesOf(doc, inBlock, begin, end, out);
            });
        for (auto &part : parts)
            for (auto &reference : part) kept.push_back(std::move(reference));
    }
    return kept;
}

void RestoreReferences(const std::vector<KeptReference> &kept)
{
    for (const auto &k : kept)
        if (auto *value = dynamic_cast<document::ExtendedDataRecordOf<uint64_t> *>(k.record.get()))
            value->SetValue(k.object->Handle());
}

// Extents of the model space's entities for a header that holds none (both corners at zero).
void KeepExtents(document::CadDocument &doc)
{
    auto header = doc.Header();
    const math::XYZ zero{0, 0, 0};
    if (!header || !(header->ModelSpaceExtMin() == zero && header->ModelSpaceExtMax() == zero)) return;
    const auto model = doc.ModelSpace();
    if (!model) return;
    struct Part {
        bool any = false;
        math::XYZ low{0, 0, 0}, high{0, 0, 0};
        // Positions of entities boxed after the parts.
        std::vector<size_t> later;
        void take(const math::XYZ &a, const math::XYZ &b)
        {
            if (!any) {
                low = a;
                high = b;
                any = true;
                return;
            }
            low = {std::min(low.X, a.X), std::min(low.Y, a.Y), std::min(low.Z, a.Z)};
            high = {std::max(high.X, b.X), std::max(high.Y, b.Y), std::max(high.Z, b.Z)};
        }
        void take(const entities::Entity &entity)
        {
            math::BoundingBox box;
            try {
                box = entity.GetBoundingBox();
            } catch (const CadException &) {
                return;
            }
            if (box.Extent() != math::BoundingBoxExtent::Finite && box.Extent() != math::BoundingBoxExtent::Point) return;
            const math::XYZ a = box.Min(), b = box.Max();
            if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(a.Z) || !std::isfinite(b.X) ||
                !std::isfinite(b.Y) || !std::isfinite(b.Z))
                return;
            take(a, b);
        }
    };
    // Lines, circles, arcs and faces are boxed from their own points alone, on several threads;
    // any other kind (whose box may read a block or records that entities share) is boxed here
    // after them. The entities are walked in place, one a few ahead asked for early.
    const auto slots = model->Entities().Slots();
    std::vector<Part> parts = document::InPartsWithStates<Part>(slots.size(), 8, [&](Part &part, size_t begin, size_t end) {
        constexpr size_t kAhead = 8;
        for (size_t k = begin; k < end; ++k) {
            if (k + kAhead < end) __builtin_prefetch(slots[k + kAhead].get());
            const entities::Entity *entity = slots[k].get();
            if (!entity) continue;
            const std::type_info &type = typeid(*entity);
            if (type == typeid(entities::Line) || type == typeid(entities::Circle) || type == typeid(entities::Arc) ||
                type == typeid(entities::Face3D))
                part.take(*entity);
            else
                part.later.push_back(k);
        }
    });
    Part all;
    for (const Part &part : parts)
        if (part.any) all.take(part.low, part.high);
    for (const Part &part : parts)
        for (size_t k : part.later) all.take(*slots[k]);
    if (!all.any) return;
    header->SetModelSpaceExtMin(all.low);
    header->SetModelSpaceExtMax(all.high);
}

// The limits of the written-file check for the output of an input file.
BinaryDxfRepair::Limits InputLimits(const std::string &input)
{
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(input, error);
    return BinaryDxfRepair::LimitsFor(error ? 0 : bytes);
}

// A file removed when it goes out of scope (whether it was made or not).
struct RemovedOnExit {
    std::string path;
    ~RemovedOnExit() { ::unlink(path.c_str()); }
};

// The bytes an ASCII DXF file of the document is expected to take: a LINE takes about 150.
uint64_t ExpectedAsciiBytes(const document::CadDocument &doc) { return uint64_t(doc.ObjectCount()) * 160; }

// Writes the document as DXF at the path and checks the file as written, rewriting it when the
// check changes it.
void WriteCheckedDxf(const std::string &path, const std::shared_ptr<document::CadDocument> &doc, bool binary,
                     const BinaryDxfRepair::Limits &limits, ConversionNotices &notices, Stage &stage)
{
    stage.name = "writing DXF";
    // Files from 2007 on are UTF-8; older ones are written as the check leaves them: ASCII,
    // with text past it escaped, under the code page ANSI_1252.
    const bool legacy = doc->Header()->Version() < ACadVersion::AC1021;
    doc->Header()->SetCodePage(legacy ? "ANSI_1252" : "UTF-8");
    // The drawing extents go with the file: as read, or from the model space when the source gave none.
    dxf::DxfWriterConfiguration configuration;
    configuration.EscapeWideText = legacy;
    configuration.AddHeaderVariable("$EXTMIN");
    configuration.AddHeaderVariable("$EXTMAX");
    // Code lines as the check writes them, so an ASCII file passes it unchanged.
    configuration.PadGroupCodes = false;
    KeepExtents(*doc);
    // Shapes are written as every DXF version holds them; an entity the target version
    // cannot hold is left out with its notice and is not looked for by the check.
    configuration.WriteShapes = true;
    configuration.LeftOut = std::make_shared<dxf::LeftOutEntities>();
    // The file is written as it is made and checked where it lies; it is written again only
    // when the check changes it.
    // An ASCII file has its room reserved before the write.
    std::shared_ptr<io::Stream> stream;
    if (binary)
        stream = std::make_shared<io::FileStream>(path, io::FileMode::CreateNew, io::FileAccess::ReadWrite);
    else
        stream = std::make_shared<ReservedFile>(path, ExpectedAsciiBytes(*doc));
    dxf::DxfWriter::Write(std::move(stream), doc, binary, &configuration, notices.Callback());
    stage.name = "checking the written DXF";
    std::string normalised;
    MappedFile written(path);
    const std::unordered_set<uint64_t> leftOut = configuration.LeftOut->Handles();
    const bool changed = BinaryDxfRepair::Normalize(written.Bytes(), *doc, binary, normalised, limits, &leftOut);
    written.Release();
    if (changed) {
        stage.name = "writing DXF";
        io::FileStream file(path, io::FileMode::Create, io::FileAccess::ReadWrite);
        file.Write(reinterpret_cast<const uint8_t *>(normalised.data()), normalised.size());
        file.Close();
    }
}

void Convert(const char *input, const char *output, int version, bool binary, int expectedVersion, Stage &stage,
             std::string &tmp, ConversionNotices &notices)
{
    RetiredOnExit retired;
    const std::string in = AbsolutePath(Text(input));
    const std::string out = AbsolutePath(Text(output));
    if (in == out || Resolved(in) == Resolved(out)) throw argumentError("Input and output must be different files");
    const std::string ext = LowerExtension(out);
    if (ext != ".dwg" && ext != ".dxf") throw argumentError("Output must be DWG or DXF");

    stage.name = "reading the input";
    const auto doc = Read(in, &notices);
    retired.documents.push_back(doc);
    if (!doc || !doc->Header()) throw CadException(ErrorKind::InvalidData, "The input has no header.");
    const int n = VersionNumber(doc->Header()->Version());
    if (expectedVersion != 0 && expectedVersion != n)
        throw argumentError("DXF version mismatch: file is AC" + std::to_string(n) + ", selected AC" +
                            std::to_string(expectedVersion) + ". Use Auto or matching version.");
    int t = version;
    if (t == -1) t = n < 1012 ? 1032 : n;
    if (t != 0) {
        const std::string name = "AC" + std::to_string(t);
        const ACadVersion wanted = document::CadUtils::GetVersionFromName(name);
        if (wanted == ACadVersion::Unknown || document::CadUtils::GetNameFromVersion(wanted) != name)
            throw argumentError("Unsupported output version");
        doc->Header()->SetVersion(wanted);
    }
    if (ext == ".dxf" && doc->Header()->Version() < ACadVersion::AC1012)
        throw argumentError("Ostrel cannot write R12 DXF. Choose R13 or newer, or native ASCII R12.");

    stage.name = "completing the document";
    CompleteDocument(*doc, &notices);

    tmp = TemporaryPathBeside(out, ext);
    if (ext == ".dwg") {
        stage.name = "writing DWG";
        if (t == 0) doc->Header()->SetVersion(ACadVersion::AC1032);
        // An entity this build cannot write yet would be left out of the file: the write fails.
        // Objects that DWG files do not carry (or this build does not write yet) are left out
        // with their notice, which reaches the caller.
        std::string missing;
        const auto report = notices.Callback();
        dwg::DwgWriter::Write(tmp, doc, nullptr, [&](const void *sender, const io::NotificationEventArgs &args) {
            if (args.GetNotificationType() == io::NotificationType::NotImplemented && missing.empty() &&
                args.Message().rfind("Object type not implemented ", 0) != 0)
                missing = args.Message();
            report(sender, args);
        });
        if (!missing.empty())
            throw CadException(ErrorKind::NotImplemented,
                               "The DWG object writer is not available for every object of this drawing: " + missing);
        stage.name = "checking the written DWG";
        const auto written = CheckWrittenDwg(tmp, *doc);
        retired.documents.push_back(written);
        // The file converts back to DXF, as the editor opens it; that DXF is made beside it,
        // checked and removed.
        stage.name = "checking the written DWG converts to DXF";
        CompleteDocument(*written);
        const RemovedOnExit back{TemporaryPathBeside(out, ".dxf")};
        ConversionNotices dropped;
        Stage inner;
        WriteCheckedDxf(back.path, written, false, InputLimits(tmp), dropped, inner);
    } else {
        WriteCheckedDxf(tmp, doc, binary, InputLimits(in), notices, stage);
    }
    stage.name = "replacing the destination";
    if (std::rename(tmp.c_str(), out.c_str()) != 0)
        throw CadException(ErrorKind::InvalidOperation,
                           "Could not move the output over '" + out + "': " + std::strerror(errno));
    tmp.clear();
}

} // namespace

void CompleteDocument(document::CadDocument &doc, ConversionNotices *notices)
{
    const auto kept = KeepReferences(doc);
    // Layers name their plot style by handle; it follows its object through the renumbering.
    std::vector<std::pair<std::shared_ptr<document::Layer>, std::shared_ptr<document::CadObject>>> plotStyles;
    if (const auto layers = doc.Layers())
        for (const auto &layer : layers->Entries())
            if (layer->PlotStyleName() != 0)
                if (auto object = doc.GetCadObject(layer->PlotStyleName())) plotStyles.emplace_back(layer, object);
    // The data-storage records name their owners by handle too; a record whose owner is gone
    // names none, so that it never lands on another object.
    std::vector<std::pair<uint64_t *, std::shared_ptr<document::CadObject>>> owners;
    if (const auto storage = doc.DataStorage()) {
        for (auto &field : storage->DataFields)
            for (auto &entry : field.Entries) owners.emplace_back(&entry.Header.Handle, doc.GetCadObject(entry.Header.Handle));
        for (auto &search : storage->SchemaSearch.Entries)
            for (auto &group : search.IdEntryObjects)
                for (auto &object : group) owners.emplace_back(&object.Handle, doc.GetCadObject(object.Handle));
    }
    const auto summary = doc.SummaryInfo();
    doc.CreateDefaults();
    doc.SetSummaryInfo(summary);
    for (const auto &line : doc.RestoreHandles())
        if (notices) notices->Add(line);
    RestoreReferences(kept);
    for (const auto &[layer, object] : plotStyles) layer->SetPlotStyleName(object->Handle());
    for (const auto &[handle, object] : owners) *handle = object ? object->Handle() : 0;
}

std::string Text(const char *path)
{
    if (!path) throw CadException(ErrorKind::NullArgument, "Null UTF-8 path");
    const std::string_view raw(path);
    std::string text;
    text.reserve(raw.size());
    size_t pos = 0;
    while (pos < raw.size()) io::AppendUtf8(text, io::Utf8Next(raw, pos));
    return text;
}

void Message(const std::string &text, char *reply, size_t replySize)
{
    if (!reply || replySize == 0) return;
    size_t n = std::min(replySize - 1, text.size());
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(reply, text.data(), n);
    reply[n] = '\0';
}

std::vector<std::shared_ptr<entities::Entity>> WithAttributes(const std::shared_ptr<entities::Entity> &entity)
{
    std::vector<std::shared_ptr<entities::Entity>> out{entity};
    if (const auto *insert = dynamic_cast<const entities::Insert *>(entity.get()))
        for (const auto &attribute : insert->Attributes().Elements()) out.push_back(attribute);
    return out;
}

std::shared_ptr<document::CadDocument> Read(const std::string &path, ConversionNotices *notices)
{
    io::NotificationCallback callback;
    if (notices) callback = notices->Callback();
    std::unique_ptr<io::ICadReader> reader;
    // DWG records this build cannot read yet would be dropped: the read fails instead.
    auto missing = std::make_shared<std::string>();
    if (EndsWithDwg(path)) {
        reader = dwg::CreateDwgFileReader(path, [callback, missing](const void *sender, const io::NotificationEventArgs &args) {
            if (args.GetNotificationType() == io::NotificationType::NotImplemented && missing->empty())
                *missing = args.Message();
            if (callback) callback(sender, args);
        });
        if (auto *configured = dynamic_cast<io::CadReaderBase<dwg::DwgReaderConfiguration> *>(reader.get())) {
            configured->Configuration().Failsafe = false;
            configured->Configuration().KeepUnknownEntities = true;
            configured->Configuration().KeepUnknownNonGraphicalObjects = true;
        }
    } else {
        reader = dxf::CreateDxfFileReader(path, callback);
        if (auto *configured = dynamic_cast<io::CadReaderBase<dxf::DxfReaderConfiguration> *>(reader.get())) {
            configured->Configuration().Failsafe = false;
            configured->Configuration().KeepUnknownEntities = true;
            configured->Configuration().KeepUnknownNonGraphicalObjects = true;
            configured->Configuration().CreateDefaults = false;
        }
    }
    auto doc = reader->Read();
    if (!missing->empty())
        throw CadException(ErrorKind::NotImplemented,
                           "The DWG object reader is not available for every record of this file: " + *missing);
    return doc;
}

std::string AbsolutePath(const std::string &path)
{
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::error_code error;
        auto cwd = std::filesystem::current_path(error);
        if (error) throw CadException(ErrorKind::InvalidOperation, "No current directory: " + error.message());
        p = cwd / p;
    }
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

int ConvertCore(const char *input, const char *output, char *reply, size_t replySize, int version, bool binary,
                int expectedVersion)
{
    Stage stage;
    std::string tmp;
    ConversionNotices notices;
    try {
        ReleaseRetired();
        Convert(input, output, version, binary, expectedVersion, stage, tmp, notices);
        Message(notices.Reply(replySize), reply, replySize);
        return 0;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!tmp.empty()) ::unlink(tmp.c_str());
        try {
            Message(Describe(failure, true) + "\n   while " + stage.name, reply, replySize);
        } catch (...) {
            Message("Ostrel.OutOfMemoryException", reply, replySize);
        }
        return -1;
    }
}

std::string InspectionReport(const document::CadDocument &document)
{
    std::vector<std::shared_ptr<entities::Entity>> entities;
    if (auto model = document.ModelSpace()) entities = model->Entities().Elements();
    size_t members = 0, xdata = 0, dictionaries = 0;
    std::map<std::string, size_t> types;
    for (const auto &entity : entities) {
        ++types[entity->ObjectName()];
        for (const auto &member : WithAttributes(entity)) {
            ++members;
            if (!member->ExtendedData().Empty()) ++xdata;
            if (member->XDictionary()) ++dictionaries;
        }
    }
    std::string list;
    for (const auto &[name, count] : types) {
        if (!list.empty()) list += ", ";
        list += name + "=" + std::to_string(count);
    }
    const auto header = document.Header();
    return "version=" + document::CadUtils::GetNameFromVersion(header ? header->Version() : ACadVersion::Unknown) +
           "; entities=" + std::to_string(entities.size()) + "; attributes=" + std::to_string(members - entities.size()) +
           "; xdata_entities=" + std::to_string(xdata) + "; extension_dictionaries=" + std::to_string(dictionaries) +
           "; " + list;
}

std::string Describe(const std::exception_ptr &failure, bool full)
{
    const std::string prefix = full ? "Ostrel." : "";
    try {
        std::rethrow_exception(failure);
    } catch (const CadException &e) {
        std::string text = prefix + KindName(e.Kind()) + ": " + e.Message();
        if (full && !e.ParamName().empty()) text += "\n   parameter: " + e.ParamName();
        return text;
    } catch (const std::bad_alloc &) {
        return prefix + "OutOfMemoryException: Insufficient memory to continue the execution of the program.";
    } catch (const std::exception &e) {
        return prefix + "Exception: " + e.what();
    } catch (...) {
        return prefix + "Exception: An unknown failure.";
    }
}

} // namespace ostrel::exports::Exports
