// The DWG writer: every section of the document's version in memory, laid out by the
// file-header writer of the version's family.
#pragma once

#include "document/cad_document.h"
#include "document/side_records.h"
#include "dwg/dwg_file_header_writer.h"
#include "dwg/dwg_handle_section.h"
#include "io/cad_writer_base.h"
#include "io/file_data_storage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::dwg {

// Writes the document as a DWG file of its header's version at the path, with the default
// writer settings.
void WriteDwgFile(const std::string &path, std::shared_ptr<document::CadDocument> document);

class DwgWriterConfiguration : public io::CadWriterConfiguration {};

class DwgWriter : public io::CadWriterBase<DwgWriterConfiguration> {
public:
    DwgWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document);
    ~DwgWriter() override = default;

    // Creates the file exclusively (an existing file is refused), writes and closes it; a write
    // that fails removes the file it created.
    static void Write(const std::string &path, std::shared_ptr<document::CadDocument> document,
                      const DwgWriterConfiguration *configuration = nullptr,
                      io::NotificationEventHandler::Callback notification = {});
    // Writes to the stream and closes it.
    static void Write(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document,
                      const DwgWriterConfiguration *configuration = nullptr,
                      io::NotificationEventHandler::Callback notification = {});

    void Write() override;
    void Dispose() override;

    // The image to embed; an empty preview is written without one.
    std::optional<document::DwgPreview> Preview;

    // Refuses a version no file-header writer writes, with the file version messages.
    static void CheckVersion(document::ACadVersion version);

protected:
    // The objects section and the map of handle to position within it.
    virtual void writeObjects(std::shared_ptr<io::MemoryStream> stream, DwgHandleMap &map);

    std::unique_ptr<IDwgFileHeaderWriter> _fileHeaderWriter;
    // R2004+: compresses the objects section's pages while it is written.
    std::unique_ptr<DwgPagePipeline> _objectPages;
    DwgHandleMap _handlesMap;
    document::ACadVersion _version;
    // The sections handed to the file-header writer, in order.
    std::vector<std::string> _sectionNames;

    // The records of the read file's data storage whose owners the document still holds.
    std::vector<io::KeptDataRecord> _keptData;

private:
    // R2013+: the data-storage section (null when empty) of the modeler geometry that carries ACIS data and of
    // the kept records whose owners were written.
    std::shared_ptr<io::MemoryStream> writeDataStorage();
    void add(const char *name, std::shared_ptr<io::MemoryStream> stream, bool compressed, int32_t pageSize = 0x7400);
};

} // namespace ostrel::dwg
