// The DXF reader: an ASCII or binary DXF file of any version from AC1002 on into a document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/acad_version.h"
#include "document/cad_document.h"
#include "document/cad_header.h"
#include "dxf/reader/dxf_reader_configuration.h"
#include "dxf/reader/dxf_stream_reader.h"
#include "entities/entity.h"
#include "io/cad_reader_base.h"
#include "io/dxf_document_builder.h"
#include "io/stream.h"

namespace ostrel::dxf {

class DxfTablesSectionReader;

class DxfReader : public io::CadReaderBase<DxfReaderConfiguration> {
public:
    DxfReader(const std::string &path, io::NotificationCallback notification = {});
    DxfReader(std::shared_ptr<io::Stream> stream, io::NotificationCallback notification = {});
    ~DxfReader() override;
    DxfReader(const DxfReader &) = delete;
    DxfReader &operator=(const DxfReader &) = delete;

    // Build a reader, set the configuration when one is given, read and dispose, also when the
    // read fails (the stream forms close the caller's stream).
    static std::shared_ptr<document::CadDocument> Read(const std::string &path,
                                                       const DxfReaderConfiguration *configuration,
                                                       io::NotificationCallback notification = {});
    static std::shared_ptr<document::CadDocument> Read(std::shared_ptr<io::Stream> stream,
                                                       const DxfReaderConfiguration *configuration,
                                                       io::NotificationCallback notification = {});

    // Whether the file starts with the binary sentinel.
    static bool IsBinary(const std::string &path);
    // Reads the first 22 bytes of the stream from position 0; resetPosition moves back to 0.
    static bool IsBinary(io::Stream &stream, bool resetPosition);
    bool IsBinary();

    std::shared_ptr<document::CadDocument> Read() override;
    // Only the HEADER section, into a header of no document.
    std::shared_ptr<document::CadHeader> ReadHeader() override;
    // Only the TABLES section.
    std::shared_ptr<document::CadDocument> ReadTables();
    // Only the ENTITIES section: the entities without document.
    std::vector<std::shared_ptr<entities::Entity>> ReadEntities();

    // Closes the stream; empties the map cache when ClearCache is set.
    void Dispose() override;

    document::ACadVersion Version() const { return version_; }

private:
    IDxfStreamReader &getReader();
    std::unique_ptr<DxfStreamReaderBase> createReader(bool binary, bool eightBitCodes);
    void newBuilder();
    // Stands on the group naming the section, searching from the start when it is elsewhere.
    void goToSection(const std::string &name);
    void readClasses();
    void readClass();
    // The OBJECTS section.
    void readObjects();

    std::unique_ptr<io::DxfDocumentBuilder> builder_;
    std::unique_ptr<DxfStreamReaderBase> reader_;
    document::ACadVersion version_ = document::ACadVersion::Unknown;
    bool disposed_ = false;
};

// A DXF reader on the file at the path.
std::unique_ptr<io::ICadReader> CreateDxfFileReader(const std::string &path, io::NotificationCallback notification);

} // namespace ostrel::dxf
