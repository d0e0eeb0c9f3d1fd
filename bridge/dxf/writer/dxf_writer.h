// The DXF writer: a whole document as one ASCII or binary DXF file, in the header's version.
#pragma once

#include <memory>
#include <string>

#include "document/cad_document.h"
#include "dxf/writer/dxf_stream_writer.h"
#include "dxf/writer/dxf_writer_configuration.h"
#include "io/cad_object_holder.h"
#include "io/cad_writer_base.h"
#include "io/notification.h"
#include "io/stream.h"

namespace ostrel::dxf {

class DxfWriter : public io::CadWriterBase<DxfWriterConfiguration> {
public:
    // Writes to a new file beside the path, moved over the path once the file is complete.
    DxfWriter(const std::string &path, std::shared_ptr<document::CadDocument> document, bool binary);
    // Writes to a stream the caller opened.
    DxfWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document,
              bool binary);
    // Disposes; an unfinished file of the path form is removed and the destination kept.
    ~DxfWriter() override;
    DxfWriter(const DxfWriter &) = delete;
    DxfWriter &operator=(const DxfWriter &) = delete;

    // Builds a writer, replaces its settings by the given ones (when not null), attaches the
    // callback (when given), writes and disposes, also when the write fails.
    static void Write(const std::string &path, std::shared_ptr<document::CadDocument> document,
                      bool binary, const DxfWriterConfiguration *configuration = nullptr,
                      io::NotificationEventHandler::Callback notification = nullptr);
    static void Write(std::shared_ptr<io::Stream> stream,
                      std::shared_ptr<document::CadDocument> document, bool binary,
                      const DxfWriterConfiguration *configuration = nullptr,
                      io::NotificationEventHandler::Callback notification = nullptr);

    bool IsBinary() const { return isBinary_; }

    // Writes the whole file.
    void Write() override;
    // Closes the group writer and with it the stream.
    void Dispose() override;

private:
    void createStreamWriter();

    bool isBinary_;
    io::CadObjectHolder objectHolder_;
    std::unique_ptr<IDxfStreamWriter> writer_;
    // The path form: the destination, the staged file and whether it replaced the destination.
    std::string path_;
    std::string stagedPath_;
    bool committed_ = false;
};

} // namespace ostrel::dxf
