// The DXF writer: a whole document as one ASCII or binary DXF file, in the header's version.
#pragma once

#include <memory>
#include <string>

#include "document/cad_document.h"
#include "dxf/writer/dxf_stream_writer.h"
#include "dxf/writer/dxf_writer_configuration.h"
#include "io/cad_object_holder.h"
#include "io/notification.h"
#include "io/stream.h"

namespace ostrel::dxf {

class DxfWriter {
public:
    // Writes to a new file beside the path, moved over the path once the file is complete.
    DxfWriter(const std::string &path, document::CadDocument &document, bool binary);
    // Writes to a stream the caller opened.
    DxfWriter(std::shared_ptr<io::Stream> stream, document::CadDocument &document, bool binary);
    // Disposes; an unfinished file of the path form is removed and the destination kept.
    ~DxfWriter();
    DxfWriter(const DxfWriter &) = delete;
    DxfWriter &operator=(const DxfWriter &) = delete;

    static void Write(const std::string &path, document::CadDocument &document, bool binary,
                      std::shared_ptr<const DxfWriterConfiguration> configuration = nullptr,
                      io::NotificationEventHandler::Callback notification = nullptr);
    static void Write(std::shared_ptr<io::Stream> stream, document::CadDocument &document,
                      bool binary,
                      std::shared_ptr<const DxfWriterConfiguration> configuration = nullptr,
                      io::NotificationEventHandler::Callback notification = nullptr);

    bool IsBinary() const { return isBinary_; }
    const DxfWriterConfiguration &Configuration() const { return *configuration_; }
    void SetConfiguration(std::shared_ptr<const DxfWriterConfiguration> configuration);

    // Notifications of the writer and its section writers (the sender of the latter is the
    // section writer).
    io::NotificationEventHandler OnNotification;

    // Writes the whole file.
    void Write();
    // Closes the group writer and with it the stream.
    void Dispose();

private:
    void createStreamWriter();
    void triggerNotification(const std::string &message, io::NotificationType type,
                             std::exception_ptr exception = nullptr);
    std::shared_ptr<const io::Encoding> encodingFor(const std::string &codePage);

    document::CadDocument &document_;
    std::shared_ptr<io::Stream> stream_;
    bool isBinary_;
    std::shared_ptr<const DxfWriterConfiguration> configuration_;
    std::shared_ptr<const io::Encoding> encoding_;
    io::CadObjectHolder objectHolder_;
    std::unique_ptr<IDxfStreamWriter> writer_;
    // The path form: the destination, the staged file and whether it replaced the destination.
    std::string path_;
    std::string stagedPath_;
    bool committed_ = false;
};

} // namespace ostrel::dxf
