// The base of every writer: its settings, notification callbacks, the document, the output
// stream, and the preparation of the document that every writer does before its output.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "io/cad_configuration.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/notification.h"
#include "io/stream.h"

namespace ostrel::io {

class ICadWriter {
public:
    virtual ~ICadWriter() = default;
    NotificationEventHandler OnNotification;
    virtual void Write() = 0;
};

// The non-generic part of the writers' preparation.
class CadWriterPreparation {
public:
    using Notify = std::function<void(const std::string &, NotificationType, std::exception_ptr)>;
    using UpdateDimensions = std::function<void(document::BlockRecord &)>;

    // Image reactors, DXF classes, then the dimension blocks of model space and of the other
    // block records as the settings ask. Services the document does not offer yet are
    // reported at level NotImplemented and skipped.
    static void Prepare(document::CadDocument &document, const CadWriterConfiguration &configuration,
                        const Notify &notify, const UpdateDimensions &updateDimensions);
    // The encoding of a $DWGCODEPAGE name ("UTF-8" names UTF-8); Windows-1252 with a warning when
    // the platform lacks it.
    static std::shared_ptr<const Encoding> EncodingOf(const std::string &codePageName, const Notify &notify);
};

template <class T>
    requires std::derived_from<T, CadWriterConfiguration> && std::default_initializable<T>
class CadWriterBase : public ICadWriter {
public:
    ~CadWriterBase() override = default;

    T &Configuration() { return configuration_; }
    const T &Configuration() const { return configuration_; }
    void SetConfiguration(T configuration) { configuration_ = std::move(configuration); }

    virtual void Dispose() = 0;

    // Prepares the document; derived writers call it before any output.
    void Write() override
    {
        auto notify = [this](const std::string &m, NotificationType t, std::exception_ptr e) {
            triggerNotification(m, t, std::move(e));
        };
        CadWriterPreparation::Prepare(*document_, configuration_, notify,
                                      [this](document::BlockRecord &record) { updateDimensions(record); });
        auto header = document_->Header();
        encoding_ = getListedEncoding(header ? header->CodePage() : std::string());
    }

protected:
    CadWriterBase(std::shared_ptr<Stream> stream, std::shared_ptr<document::CadDocument> document)
        : document_(std::move(document)), stream_(std::move(stream))
    {
        if (!document_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "document");
    }

    // Regenerates the anonymous block of every dimension of the record.
    virtual void updateDimensions(document::BlockRecord &record);

    std::shared_ptr<const Encoding> getListedEncoding(const std::string &codePageName)
    {
        return CadWriterPreparation::EncodingOf(
            codePageName, [this](const std::string &m, NotificationType t, std::exception_ptr e) {
                triggerNotification(m, t, std::move(e));
            });
    }

    void triggerNotification(const std::string &message, NotificationType type,
                             std::exception_ptr exception = nullptr)
    {
        OnNotification.Raise(this, NotificationEventArgs(message, type, std::move(exception)));
    }
    // Raises what a section writer reports again, keeping the section writer as sender.
    void triggerNotification(const void *sender, const NotificationEventArgs &notification)
    {
        OnNotification.Raise(sender, notification);
    }
    // A callback that forwards into this writer, for its section writers.
    NotificationEventHandler::Callback forwardNotifications()
    {
        return [this](const void *sender, const NotificationEventArgs &n) { triggerNotification(sender, n); };
    }

    T configuration_;
    std::shared_ptr<document::CadDocument> document_;
    std::shared_ptr<const Encoding> encoding_;
    std::shared_ptr<Stream> stream_;
};

void UpdateDimensionsOf(document::BlockRecord &record);

template <class T>
    requires std::derived_from<T, CadWriterConfiguration> && std::default_initializable<T>
void CadWriterBase<T>::updateDimensions(document::BlockRecord &record)
{
    UpdateDimensionsOf(record);
}

} // namespace ostrel::io
