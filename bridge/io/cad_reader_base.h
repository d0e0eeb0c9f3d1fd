// The base of every reader: its settings, notification and progress callbacks, the input stream,
// the document being read and the code-page encoding of the file's texts.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "document/cad_document.h"
#include "document/cad_header.h"
#include "io/cad_configuration.h"
#include "io/encoding.h"
#include "io/notification.h"
#include "io/stream.h"
#include "io/stream_io.h"

namespace ostrel::io {

using NotificationCallback = NotificationEventHandler::Callback;

class ICadReader {
public:
    virtual ~ICadReader() = default;
    NotificationEventHandler OnNotification;
    ProgressEventHandler OnProgress;
    virtual std::shared_ptr<document::CadDocument> Read() = 0;
    virtual std::shared_ptr<document::CadHeader> ReadHeader() = 0;
};

// The encoding of a code page number from the platform's converter; Windows-1252 with
// `failure` set when the platform has none.
std::shared_ptr<const Encoding> CodePageEncodingOrDefault(int32_t codePage, std::exception_ptr &failure);

// Opens a file for reading, shared with other readers and writers that share it.
std::shared_ptr<Stream> OpenSharedForReading(const std::string &path);

template <class T>
    requires std::derived_from<T, CadReaderConfiguration> && std::default_initializable<T>
class CadReaderBase : public ICadReader {
public:
    ~CadReaderBase() override = default;

    T &Configuration() { return configuration_; }
    const T &Configuration() const { return configuration_; }
    void SetConfiguration(T configuration) { configuration_ = std::move(configuration); }

    // Closes the input stream.
    virtual void Dispose()
    {
        if (fileStream_ && fileStream_->GetStream()) fileStream_->GetStream()->Close();
    }

protected:
    explicit CadReaderBase(NotificationCallback notification)
        : document_(std::make_shared<document::CadDocument>(false)), encoding_(Encoding::Default())
    {
        if (notification) OnNotification.Add(std::move(notification));
    }
    CadReaderBase(const std::string &path, NotificationCallback notification)
        : CadReaderBase(OpenSharedForReading(path), std::move(notification))
    {
    }
    // Reads the stream from its present position, without copying it.
    CadReaderBase(std::shared_ptr<Stream> stream, NotificationCallback notification)
        : CadReaderBase(std::move(notification))
    {
        fileStream_ = std::make_unique<StreamIO>(std::move(stream));
    }

    // The encoding of a code page; a code page the platform lacks is a warning and gives the
    // built-in Windows-1252.
    std::shared_ptr<const Encoding> getListedEncoding(int32_t code)
    {
        std::exception_ptr failure;
        auto encoding = CodePageEncodingOrDefault(code, failure);
        if (failure)
            triggerNotification("Encoding with codee " + std::to_string(code) +
                                    " not found, using Windows-1252 as default",
                                NotificationType::Warning, failure);
        return encoding;
    }

    void triggerNotification(const std::string &message, NotificationType type,
                             std::exception_ptr exception = nullptr)
    {
        OnNotification.Raise(this, NotificationEventArgs(message, type, std::move(exception)));
    }
    // Raises what a builder or section reader reports again, with the reader as sender.
    void onNotificationEvent(const void *, const NotificationEventArgs &notification)
    {
        OnNotification.Raise(this, notification);
    }
    void onProgressEvent(const void *, const ProgressEventArgs &progress) { OnProgress.Raise(this, progress); }
    bool onProgressEventEnabled() const { return !OnProgress.Empty(); }

    // Callbacks that forward into this reader, for its builder and section readers.
    NotificationCallback forwardNotifications()
    {
        return [this](const void *sender, const NotificationEventArgs &n) { onNotificationEvent(sender, n); };
    }
    ProgressEventHandler::Callback forwardProgress()
    {
        return [this](const void *sender, const ProgressEventArgs &p) { onProgressEvent(sender, p); };
    }

    T configuration_;
    std::unique_ptr<StreamIO> fileStream_;
    std::shared_ptr<document::CadDocument> document_;
    std::shared_ptr<const Encoding> encoding_;
};

enum class CadFileFormat : int32_t { Unknown = 0, DWG = 1, DXF = 2 };

namespace CadReaderFactory {

// ".dwg" and ".dxf", in lower case only; anything else is Unknown.
CadFileFormat GetFileFormat(const std::string &path);
// The DWG or DXF reader on the file; other extensions are not supported.
std::unique_ptr<ICadReader> CreateReader(const std::string &path, NotificationCallback notification = {});

} // namespace CadReaderFactory

} // namespace ostrel::io
