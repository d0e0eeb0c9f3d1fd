/*
 * Writes a CAD document to a DWG file or stream by building each section in a memory stream and
 * handing it to a file header writer, which puts the file together at the end. The path overload
 * calls the stream overload, which sets up a writer and runs the member Write. Objects come before
 * handles, because the handles section is made from the map the object writer fills. From R2004
 * on, threads compress the objects and handles while this one builds the sections between them;
 * the finished pages are then added in the fixed section order.
 */
#include "dwg/dwg_writer.h"

#include "document/tables.h"
#include "entities/modeler_geometry.h"
#include "dwg/dwg_app_info_writer.h"
#include "dwg/dwg_classes_section.h"
#include "dwg/dwg_data_storage.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_header_section.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_preview_section.h"
#include "dwg/dwg_small_sections.h"
#include "dwg/dwg_stream_reader.h"
#include "io/file_data_storage_segments.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace ostrel::dwg {

using document::ACadVersion;
using D = DwgSectionDefinition;

void WriteDwgFile(const std::string &path, std::shared_ptr<document::CadDocument> document)
{
    DwgWriter::Write(path, std::move(document));
}

// Returns silently for a version that can be written and throws NotSupported for the rest. In the
// default case a value from 0 to 9 is reported with its VersionName and any other as not
// recognized.
void DwgWriter::CheckVersion(ACadVersion version)
{
    switch (version) {
    case ACadVersion::AC1014:
    case ACadVersion::AC1015:
    case ACadVersion::AC1018:
    case ACadVersion::AC1024:
    case ACadVersion::AC1027:
    case ACadVersion::AC1032: return;
    case ACadVersion::AC1012:
    case ACadVersion::AC1021:
        throw CadException(ErrorKind::NotSupported, "File version not supported: " + VersionName(version));
    default: {
        const int v = static_cast<int>(version);
        if (v >= 0 && v <= 9)
            throw CadException(ErrorKind::NotSupported, "File version not supported: " + VersionName(version));
        throw CadException(ErrorKind::NotSupported, "File version not recognized");
    }
    }
}

DwgWriter::DwgWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document)
    : CadWriterBase(std::move(stream), std::move(document))
{
    // The version is taken from the header once, here; a later change to the header's version does
    // not reach the sections that go by `_version`.
    if (!document_->Header())
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "header");
    _version = document_->Header()->Version();
    // Versions without a file header fail already here.
    DwgFileHeader::CreateFileHeader(_version);
}

void DwgWriter::Write(const std::string &path, std::shared_ptr<document::CadDocument> document,
                      const DwgWriterConfiguration *configuration, io::NotificationEventHandler::Callback notification)
{
    // Document and version are checked before the file is opened, so a refused document leaves no
    // file behind.
    if (!document || !document->Header())
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "document");
    CheckVersion(document->Header()->Version());
    // Opened outside the try block on purpose of order: if opening fails, the code below does not
    // run and whatever is at the path is not removed.
    auto stream = std::make_shared<io::FileStream>(path, io::FileMode::CreateNew, io::FileAccess::ReadWrite);
    try {
        Write(stream, std::move(document), configuration, std::move(notification));
    } catch (...) {
        // The stream is closed before the removal, since Windows does not delete a file that is
        // open in the usual way. The stream overload may have closed it already; when the writer's
        // constructor throws, this is the only close.
        stream->Close();
        std::remove(path.c_str());
        throw;
    }
}

void DwgWriter::Write(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document,
                      const DwgWriterConfiguration *configuration, io::NotificationEventHandler::Callback notification)
{
    DwgWriter writer(stream, std::move(document));
    if (configuration)
        writer.SetConfiguration(*configuration);
    if (notification)
        writer.OnNotification.Add(std::move(notification));
    // Dispose closes the stream after a success as well as after a failure, so the caller's stream
    // is closed on return whatever the configuration's CloseStream says.
    try {
        writer.Write();
    } catch (...) {
        writer.Dispose();
        throw;
    }
    writer.Dispose();
}

void DwgWriter::Dispose()
{
    if (stream_)
        stream_->Close();
}

// Keeps the section's name next to handing its bytes over. Sections added as finished pages bypass
// this function and record their names themselves.
void DwgWriter::add(const char *name, std::shared_ptr<io::MemoryStream> stream, bool compressed, int32_t pageSize)
{
    _sectionNames.emplace_back(name);
    _fileHeaderWriter->AddSection(name, std::move(stream), compressed, pageSize);
}

void DwgWriter::writeObjects(std::shared_ptr<io::MemoryStream> stream, DwgHandleMap &map)
{
    DwgObjectWriter writer(std::move(stream), *document_, encoding_, configuration_.WriteXRecords,
                           configuration_.WriteXData, configuration_.WriteShapes, configuration_.WriteDynamicBlockData);
    writer.OnNotification.Add(forwardNotifications());
    // Everything the object writer needs has to be set before its Write call: the page pipeline,
    // which is null before R2004, and the handles that own a kept data-storage record.
    writer.Pages = _objectPages.get();
    for (const auto &record : _keptData)
        writer.DataStorageOwners.insert(record.Handle);
    writer.Write();
    map = writer.TakeMap();
}

std::shared_ptr<io::MemoryStream> DwgWriter::writeDataStorage()
{
    // The ACIS data of the written modeler geometry; surfaces have no record in DWG files.
    std::vector<std::shared_ptr<entities::ModelerGeometry>> geometries;
    // Whether an object is modeler geometry depends on its class alone, so the answer is kept per
    // class and thread, and the shared pointer cast below is tried only for objects that pass.
    thread_local ClassAnswers<bool> modeler;
    document_->ForEachObject([&](const std::shared_ptr<document::CadObject> &object) {
        const auto &held = *object;
        if (!modeler.get(typeid(held), [&] {
                return dynamic_cast<const entities::ModelerGeometry *>(object.get()) != nullptr;
            }))
            return;
        auto geometry = std::dynamic_pointer_cast<entities::ModelerGeometry>(object);
        if (geometry && !std::dynamic_pointer_cast<entities::Surface>(geometry) && geometry->AcisData() &&
            !geometry->AcisData()->empty())
            geometries.push_back(std::move(geometry));
    });
    io::CadFileDataStorage storage(geometries);
    // A kept record goes along only if its owner's handle is in the map of written objects, so
    // this must run after writeObjects. Records the storage does not take are named in one
    // warning.
    std::vector<io::KeptDataRecord> unplaced;
    for (const auto &record : _keptData)
        if (_handlesMap.count(record.Handle) && !storage.Add(record))
            unplaced.push_back(record);
    if (!unplaced.empty())
        triggerNotification("The data storage of the drawing loses " + io::CadFileDataStorage::Describe(unplaced) +
                                ": the DWG " + VersionName(_version) + " file has no schema for it.",
                            io::NotificationType::Warning);
    // A null result tells the caller to leave the section out altogether.
    if (storage.Records.empty())
        return nullptr;
    return std::make_shared<io::MemoryStream>(DwgPrototype1bWriter::Write(storage));
}

void DwgWriter::Write()
{
    CadWriterBase::Write();
    // The older versions need this control object, so a missing one is made before the header and
    // the objects are written.
    if (_version < ACadVersion::AC1018 && !document_->VEntityControl())
        document_->SetVEntityControl(document::ViewportEntityControl::Create(*document_));
    // Checked here as well because only the path overload checks the version beforehand.
    CheckVersion(_version);
    if (_version >= ACadVersion::AC1018)
        _fileHeaderWriter = std::make_unique<DwgFileHeaderWriterAC18>(stream_, encoding_, document_);
    else
        _fileHeaderWriter = std::make_unique<DwgFileHeaderWriterAC15>(stream_, encoding_, document_);
    const auto &header = *document_->Header();
    const bool r2004 = _version >= ACadVersion::AC1018;

    auto section = [] { return std::make_shared<io::MemoryStream>(); };

    auto headerStream = section();
    DwgHeaderWriter headerWriter(headerStream, document_, encoding_);
    headerWriter.OnNotification.Add(forwardNotifications());
    headerWriter.Write();
    add(D::Header, headerStream, true);

    auto classes = section();
    DwgClassesWriter(classes, document_, encoding_).Write();
    add(D::Classes, classes, true);

    if (r2004) {
        auto summary = section();
        auto info = document_->SummaryInfo() ? document_->SummaryInfo() : std::make_shared<document::CadSummaryInfo>();
        DwgSummaryInfoWriter(_version, summary).Write(*info);
        add(D::SummaryInfo, summary, false, 0x100);
    }

    auto preview = section();
    DwgPreviewWriter previewWriter(_version, preview);
    // Without a usable preview the section is still added, in its empty form and with a fixed page
    // size; with one, the page size follows from the length.
    if (!Preview || Preview->Code == document::PreviewType::Unknown) {
        previewWriter.Write();
        add(D::Preview, preview, false, 0x400);
    } else {
        // Before R2004 the file header writer adds the section's place once it is known.
        previewWriter.Write(*Preview, r2004 ? stream_->Position() : 0);
        add(D::Preview, preview, false, DwgPreviewWriter::PageSizeFor(preview->Length()));
    }

    if (r2004) {
        auto appInfo = section();
        DwgAppInfoWriter(_version, appInfo).Write();
        add(D::AppInfo, appInfo, false, 0x80);
        auto depList = section();
        WriteFileDepList(*depList);
        add(D::FileDepList, depList, false, 0x80);
        auto revHistory = section();
        WriteRevHistory(*revHistory);
        add(D::RevHistory, revHistory, true);
    }

    auto aux = section();
    DwgAuxHeaderWriter(aux, encoding_, header).Write();
    add(D::AuxHeader, aux, true);

    // The records of a read data-storage section go with their owners where the version has the
    // section; elsewhere they are left out with a notice.
    _keptData.clear();
    // Only records whose owner is still in the document are kept. The list must be settled before
    // writeObjects, which passes the owners on to the object writer.
    if (const auto kept = document_->DataStorage())
        for (auto &record : io::CadFileDataStorage::KeptRecords(*kept))
            if (document_->GetCadObject(record.Handle))
                _keptData.push_back(std::move(record));
    if (!_keptData.empty() && _version < ACadVersion::AC1027) {
        triggerNotification("The data storage of the drawing (" + io::CadFileDataStorage::Describe(_keptData) +
                                ") is left out of the DWG " + VersionName(_version) +
                                " file: the version has no data-storage section.",
                            io::NotificationType::Warning);
        // Emptied so that the object writer is not told of owners whose data will not be in the
        // file.
        _keptData.clear();
    }

    auto objects = section();
    _handlesMap.clear();
    // Half the hardware threads, from 1 to 8: 12 give 6, 32 give 8, and 0, the answer when the
    // number is unknown, gives 1. The page size 0x7400 is the one passed to AddSection with the
    // finished pages and has to stay equal to it.
    _objectPages = r2004 ? std::make_unique<DwgPagePipeline>(
                               0x7400, std::min(8u, std::max(1u, std::thread::hardware_concurrency() / 2)))
                         : nullptr;
    // The pipeline's threads read the objects stream: they are stopped before it is freed, also
    // when a record is refused.
    struct StopPages {
        std::unique_ptr<DwgPagePipeline> &pages;
        ~StopPages() { pages.reset(); }
    } stopPages{_objectPages};
    writeObjects(objects, _handlesMap);

    // From R2004 on the objects' pages are compressed as they fill; the rest are done on another
    // thread while the sections after them are made (their positions do not depend on the
    // pages), and all are added in order after. The objects stream is not written again, so its
    // bytes are compressed and added where they are.
    auto *paged = r2004 ? dynamic_cast<DwgFileHeaderWriterAC18 *>(_fileHeaderWriter.get()) : nullptr;
    const uint8_t *objectBytes = objects->Data();
    const size_t objectSize = static_cast<size_t>(objects->Length());
    std::vector<DwgCompressedPage> objectPages;
    std::exception_ptr compressFailure;
    std::thread compressing;
    if (paged) {
        try {
            compressing = std::thread([objectBytes, objectSize, &objectPages, &compressFailure,
                                       pipeline = _objectPages.get()] {
                // An exception that left the thread's function would end the program, so it is
                // stored and thrown again on the calling thread after the join.
                try {
                    objectPages = pipeline->Finish(objectBytes, objectSize);
                } catch (...) {
                    compressFailure = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
            // If no thread can be started, the objects take the same way as before R2004 and are
            // added as a whole stream just below.
            paged = nullptr;
        }
    }
    // On every way out the compression is waited for.
    struct Join {
        // Locals are destroyed in reverse order, so the thread is joined before the pipeline is
        // reset and before the page list and the stored exception it writes to are gone. A
        // joinable std::thread that is destroyed would end the program.
        std::thread &thread;
        ~Join()
        {
            if (thread.joinable())
                thread.join();
        }
    } join{compressing};
    if (!paged)
        add(D::AcDbObjects, objects, true);

    // The handles section depends on the objects' places alone: from R2004 on it is written and
    // its pages compressed on a thread of its own while the sections before it are made.
    auto handles = std::make_shared<io::MemoryStream>();
    std::vector<DwgCompressedPage> handlePages;
    std::exception_ptr handlesFailure;
    std::thread handling;
    if (paged) {
        try {
            // The offset is fetched on this thread before the new one starts, so the file header
            // writer is not shared. Until the join this thread only looks things up in
            // `_handlesMap`; nothing may change it in that time.
            handling = std::thread([this, handles, &handlePages, &handlesFailure,
                                    offset = _fileHeaderWriter->HandleSectionOffset()] {
                try {
                    DwgHandleWriter(_version, handles, _handlesMap).Write(offset);
                    handlePages = DwgFileHeaderWriterAC18::CompressPages(
                        handles->Data(), static_cast<size_t>(handles->Length()), 0x7400);
                } catch (...) {
                    handlesFailure = std::current_exception();
                }
            });
        } catch (const std::system_error &) {
        }
    }
    Join joinHandles{handling};

    // With paged objects this section and the next two are made now but added later, so that both
    // ways give the order objects, data storage, free space, template, handles.
    auto dataStorage = _version >= ACadVersion::AC1027 ? writeDataStorage() : nullptr;
    if (dataStorage && !paged)
        add(D::AcDsPrototype, dataStorage, true);

    auto freeSpace = section();
    WriteObjFreeSpace(*freeSpace, header, static_cast<uint32_t>(_handlesMap.size()));
    if (!paged)
        add(D::ObjFreeSpace, freeSpace, true);

    auto templ = section();
    WriteTemplate(*templ, header);
    if (!paged)
        add(D::Template, templ, true);

    // Reached without a handles thread when the objects are not paged or the thread could not be
    // started. In the unpaged case the offset is asked for only now, after the sections before the
    // handles were added.
    if (!handling.joinable())
        DwgHandleWriter(_version, handles, _handlesMap).Write(_fileHeaderWriter->HandleSectionOffset());
    if (paged) {
        compressing.join();
        if (compressFailure)
            std::rethrow_exception(compressFailure);
        _sectionNames.emplace_back(D::AcDbObjects);
        paged->AddSection(D::AcDbObjects, objectBytes, objectSize, 0x7400, std::move(objectPages));
        // The pages have been handed over, so the pipeline is no longer needed; the guard above
        // then finds an empty pointer and does nothing.
        _objectPages.reset();
        if (dataStorage)
            add(D::AcDsPrototype, dataStorage, true);
        add(D::ObjFreeSpace, freeSpace, true);
        add(D::Template, templ, true);
    }
    // The handles thread is started only when `paged` is set, so the pointer can be used here
    // without another test.
    if (handling.joinable()) {
        handling.join();
        if (handlesFailure)
            std::rethrow_exception(handlesFailure);
        _sectionNames.emplace_back(D::Handles);
        paged->AddSection(D::Handles, handles->Data(), static_cast<size_t>(handles->Length()), 0x7400,
                          std::move(handlePages));
    } else {
        add(D::Handles, handles, true);
    }

    // Comes last because the sections have to be complete by now. CloseStream matters to callers
    // that run this function on a writer of their own.
    _fileHeaderWriter->WriteFile();
    stream_->Flush();
    if (configuration_.CloseStream)
        stream_->Close();
}

} // namespace ostrel::dwg
