#include "dxf/writer/dxf_writer.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "document/cad_utils.h"
#include "document/dxf_class.h"
#include "dxf/writer/dxf_section_writer.h"
#include "io/cad_exception.h"
#include "io/encoding.h"

namespace ostrel::dxf {

using document::ACadVersion;

namespace {

// A file created exclusively beside the destination.
std::shared_ptr<io::Stream> createStaged(const std::string &path, std::string &stagedPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0;; ++attempt) {
        stagedPath = path + "." + std::to_string(static_cast<unsigned long>(getpid())) + "-" +
                     std::to_string(counter++) + ".tmp";
        try {
            return std::make_shared<io::FileStream>(stagedPath, io::FileMode::CreateNew,
                                                    io::FileAccess::ReadWrite);
        } catch (const CadException &) {
            if (errno != EEXIST || attempt >= 100) {
                stagedPath.clear();
                throw;
            }
        }
    }
}

} // namespace

DxfWriter::DxfWriter(const std::string &path, document::CadDocument &document, bool binary)
    : document_(document), isBinary_(binary),
      configuration_(std::make_shared<DxfWriterConfiguration>()), path_(path)
{
    stream_ = createStaged(path, stagedPath_);
}

DxfWriter::DxfWriter(std::shared_ptr<io::Stream> stream, document::CadDocument &document,
                     bool binary)
    : document_(document), stream_(std::move(stream)), isBinary_(binary),
      configuration_(std::make_shared<DxfWriterConfiguration>())
{
    if (!stream_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
}

DxfWriter::~DxfWriter()
{
    try {
        Dispose();
    } catch (...) {
    }
    if (!stagedPath_.empty() && !committed_) std::remove(stagedPath_.c_str());
}

void DxfWriter::SetConfiguration(std::shared_ptr<const DxfWriterConfiguration> configuration)
{
    if (configuration) configuration_ = std::move(configuration);
}

void DxfWriter::Write(std::shared_ptr<io::Stream> stream, document::CadDocument &document,
                      bool binary, std::shared_ptr<const DxfWriterConfiguration> configuration,
                      io::NotificationEventHandler::Callback notification)
{
    DxfWriter writer(std::move(stream), document, binary);
    writer.SetConfiguration(std::move(configuration));
    if (notification) writer.OnNotification.Add(std::move(notification));
    writer.Write();
    writer.Dispose();
}

void DxfWriter::Write(const std::string &path, document::CadDocument &document, bool binary,
                      std::shared_ptr<const DxfWriterConfiguration> configuration,
                      io::NotificationEventHandler::Callback notification)
{
    DxfWriter writer(path, document, binary);
    writer.SetConfiguration(std::move(configuration));
    if (notification) writer.OnNotification.Add(std::move(notification));
    writer.Write();
    writer.Dispose();
}

void DxfWriter::Dispose()
{
    if (writer_) {
        writer_->Close();
        writer_.reset();
    } else if (!stagedPath_.empty() && stream_) {
        stream_->Close();
    }
}

void DxfWriter::triggerNotification(const std::string &message, io::NotificationType type,
                                    std::exception_ptr exception)
{
    if (OnNotification.Empty()) return;
    OnNotification.Raise(this, io::NotificationEventArgs(message, type, std::move(exception)));
}

std::shared_ptr<const io::Encoding> DxfWriter::encodingFor(const std::string &codePage)
{
    const int code = static_cast<int>(document::CadUtils::GetCodePage(codePage));
    if (auto listed = io::TextEncoding::GetListedEncoding(code)) return listed;
    try {
        if (auto e = io::Encoding::GetEncoding(code)) return e;
    } catch (const CadException &) {
        triggerNotification("Encoding with code " + std::to_string(code) +
                                " not found, using Windows-1252 as default",
                            io::NotificationType::Warning, std::current_exception());
        return io::TextEncoding::Windows1252();
    }
    return io::TextEncoding::Windows1252();
}

void DxfWriter::createStreamWriter()
{
    const auto &header = *document_.Header();
    encoding_ = header.Version() >= ACadVersion::AC1021
                    ? io::TextEncoding::GetListedEncoding(static_cast<int>(io::CodePage::Utf8))
                    : encodingFor(header.CodePage());
    if (!encoding_) encoding_ = io::Encoding::Default();
    if (isBinary_) {
        if (header.Version() <= ACadVersion::AC1009)
            writer_ = std::make_unique<DxfBinaryWriterAC1009>(stream_, encoding_);
        else
            writer_ = std::make_unique<DxfBinaryWriter>(stream_, encoding_);
    } else {
        auto ascii = std::make_unique<DxfAsciiWriter>(stream_, encoding_);
        ascii->SetDecimalPrecision(configuration_->DecimalPrecision);
        writer_ = std::move(ascii);
    }
    writer_->SetWriteOptional(configuration_->WriteOptionalValues);
}

void DxfWriter::Write()
{
    if (!document_.Header())
        throw CadException(ErrorKind::InvalidOperation, "The document has no header.");
    const DxfWriterConfiguration &config = *configuration_;

    if (config.ResetDxfClasses) document_.Classes().Clear();
    document_.Classes().UpdateDxfClasses();
    // The code page of versions before AC1021 is looked up here and again for the group writer.
    if (document_.Header()->Version() < ACadVersion::AC1021) encodingFor(document_.Header()->CodePage());

    createStreamWriter();
    if (auto root = document_.RootDictionary()) objectHolder_.Objects.push(root);

    auto run = [&](DxfSectionWriterBase &section) {
        section.OnNotification.Add([this](const void *sender, const io::NotificationEventArgs &e) {
            if (!OnNotification.Empty()) OnNotification.Raise(sender, e);
        });
        section.Write();
    };
    {
        DxfHeaderSectionWriter s(*writer_, document_, objectHolder_, config);
        run(s);
    }
    {
        DxfClassesSectionWriter s(*writer_, document_, objectHolder_, config);
        run(s);
    }
    {
        DxfTablesSectionWriter s(*writer_, document_, objectHolder_, config);
        run(s);
    }
    {
        DxfBlocksSectionWriter s(*writer_, document_, objectHolder_, config);
        run(s);
    }
    {
        DxfEntitiesSectionWriter s(*writer_, document_, objectHolder_, config);
        run(s);
    }
    {
        DxfObjectsSectionWriter s(*writer_, document_, objectHolder_, config);
        run(s);
    }
    if (document_.Header()->Version() > ACadVersion::AC1024 && config.WriteACISData) {
        if (auto storage = document::CreateDataStorage(document_)) {
            DxfAcdsDataSectionWriter s(storage, *writer_, document_, objectHolder_, config);
            run(s);
        }
    }

    writer_->Write(0, document::DxfValue("EOF"));
    writer_->Flush();
    if (!stagedPath_.empty()) {
        // The staged file replaces the destination only once it is complete.
        if (std::rename(stagedPath_.c_str(), path_.c_str()) != 0)
            throw CadException(ErrorKind::InvalidOperation,
                               "Could not write file '" + path_ + "': " + std::strerror(errno));
        committed_ = true;
    }
    if (config.CloseStream) writer_->Close();
}

} // namespace ostrel::dxf
