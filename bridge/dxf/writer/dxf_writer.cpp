/*
 * Turns a whole document into a DXF stream, section by section. Write checks the header, has
 * createStreamWriter pick the encoding and group writer for its version, then runs the sections in
 * file order; they share that group writer, the document, the object holder and the configuration.
 * Results also pass between sections: BLOCKS supplies the space records for ENTITIES, and OBJECTS
 * the geometries for ACDSDATA. The path form writes to a staged file that is renamed over the
 * destination at the end, and destruction without that rename removes it.
 */
#include "dxf/writer/dxf_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "document/cad_utils.h"
#include "dxf/writer/dxf_release12_writer.h"
#include "dxf/writer/dxf_section_writer.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/file_data_storage.h"
#include "io/file_data_storage_segments.h"
#include "io/strings.h"

namespace ostrel::dxf {

using document::ACadVersion;

namespace {

// Documents from this many objects on are surveyed for the OBJECTS section on a thread of its own.
constexpr size_t kSurveyApartFrom = size_t(1) << 14;

// ASCII with every other character as the "\U+XXXX" escapes of its UTF-16 units.
class EscapingEncoding final : public io::Encoding {
public:
    int32_t CodePage() const override { return 20127; }
    std::string BodyName() const override { return "us-ascii"; }
    // The escaped text is pure ASCII, so each character becomes one byte: a single é leaves as the
    // seven bytes of \U+00E9.
    std::vector<uint8_t> GetBytes(std::string_view text) const override
    {
        const std::string escaped = io::EscapeWideText(text);
        return std::vector<uint8_t>(escaped.begin(), escaped.end());
    }
    std::string GetString(const uint8_t *data, size_t size) const override
    {
        return std::string(reinterpret_cast<const char *>(data), size);
    }
};

} // namespace

DxfWriter::DxfWriter(const std::string &path, std::shared_ptr<document::CadDocument> document,
                     bool binary)
    : CadWriterBase(nullptr, std::move(document)), isBinary_(binary), path_(path)
{
    // The stream is opened in the body because the staged path is a member and does not exist yet
    // while the base is being built. A non-empty staged path later marks the path form.
    stream_ = io::CreateStagedFile(path, stagedPath_);
}

DxfWriter::DxfWriter(std::shared_ptr<io::Stream> stream,
                     std::shared_ptr<document::CadDocument> document, bool binary)
    : CadWriterBase(std::move(stream), std::move(document)), isBinary_(binary)
{
    if (!stream_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
}

DxfWriter::~DxfWriter()
{
    // Closing can throw, and an exception leaving a destructor ends the program, so it is
    // swallowed. The close comes before the removal below, so the file is no longer in use by
    // then.
    try {
        Dispose();
    } catch (...) {
    }
    if (!stagedPath_.empty() && !committed_) std::remove(stagedPath_.c_str());
}

void DxfWriter::Write(std::shared_ptr<io::Stream> stream,
                      std::shared_ptr<document::CadDocument> document, bool binary,
                      const DxfWriterConfiguration *configuration,
                      io::NotificationEventHandler::Callback notification)
{
    DxfWriter writer(std::move(stream), std::move(document), binary);
    if (configuration) writer.SetConfiguration(*configuration);
    if (notification) writer.OnNotification.Add(std::move(notification));
    writer.Write();
    // Disposing here, rather than leaving it to the destructor, lets a failed close reach the
    // caller.
    writer.Dispose();
}

void DxfWriter::Write(const std::string &path, std::shared_ptr<document::CadDocument> document,
                      bool binary, const DxfWriterConfiguration *configuration,
                      io::NotificationEventHandler::Callback notification)
{
    DxfWriter writer(path, std::move(document), binary);
    if (configuration) writer.SetConfiguration(*configuration);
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
        // Reached when the stream was opened but no group writer was made, for example after Write
        // found no header. A caller's stream is left alone in that case.
        stream_->Close();
    }
}

void DxfWriter::createStreamWriter()
{
    const auto &header = *document_->Header();
    std::shared_ptr<const io::Encoding> encoding;
    // From AC1021 on the text is UTF-8, and neither EscapeWideText nor the header's code page has
    // a say.
    if (header.Version() >= ACadVersion::AC1021)
        encoding = io::TextEncoding::GetListedEncoding(static_cast<int>(io::CodePage::Utf8));
    else if (configuration_.EscapeWideText)
        encoding = std::make_shared<EscapingEncoding>();
    else
        encoding = getListedEncoding(header.CodePage());
    if (!encoding) encoding = io::Encoding::Default();
    if (isBinary_) {
        if (header.Version() <= ACadVersion::AC1009)
            writer_ = std::make_unique<DxfBinaryWriterAC1009>(stream_, encoding);
        else
            writer_ = std::make_unique<DxfBinaryWriter>(stream_, encoding);
    } else {
        auto ascii = std::make_unique<DxfAsciiWriter>(stream_, encoding);
        // Decimals and padding concern ASCII output only, so they are set on the concrete type
        // before it moves into the general pointer.
        ascii->SetDecimalPrecision(configuration_.DecimalPrecision);
        ascii->SetPadCodes(configuration_.PadGroupCodes);
        writer_ = std::move(ascii);
    }
    writer_->SetWriteOptional(configuration_.WriteOptionalValues);
    // The wrapper takes ownership of the writer configured above, and the sections then reach it
    // through the wrapper.
    if (header.Version() <= ACadVersion::AC1009)
        writer_ = std::make_unique<DxfRelease12Writer>(std::move(writer_));
}

void DxfWriter::Write()
{
    if (!document_->Header())
        throw CadException(ErrorKind::InvalidOperation, "The document has no header.");
    CadWriterBase::Write();
    document::CadDocument &document = *document_;
    const DxfWriterConfiguration &config = configuration_;

    // The sections bind to *writer_, so the group writer must exist before the first of them is
    // built.
    createStreamWriter();
    // Release 12 files have no classes and no objects.
    const bool release12 = document.Header()->Version() <= ACadVersion::AC1009;
    if (auto root = document.RootDictionary(); root && !release12) objectHolder_.Objects.push(root);

    auto run = [&](DxfSectionWriterBase &section) {
        section.OnNotification.Add(forwardNotifications());
        section.Write();
    };
    {
        DxfHeaderSectionWriter s(*writer_, document, objectHolder_, config);
        run(s);
    }
    if (!release12) {
        DxfClassesSectionWriter s(*writer_, document, objectHolder_, config);
        run(s);
    }
    {
        DxfTablesSectionWriter s(*writer_, document, objectHolder_, config);
        run(s);
    }
    // The spaces' entities are taken where their records hold them, when ENTITIES is written.
    SpaceRecords spaces;
    {
        DxfBlocksSectionWriter s(*writer_, document, objectHolder_, config);
        s.NameSpacesIn(spaces);
        run(s);
    }
    // A large document's objects are surveyed for the OBJECTS section beside the ENTITIES section.
    DxfObjectsSectionWriter::Survey survey;
    // A plain bool is enough: the thread sets it after the survey is complete, and it is read
    // after the join, which makes both writes visible here.
    bool surveyed = false;
    std::thread surveyor;
    // Destroying a thread object that is still joinable ends the program, so this joins when a
    // section throws. It is declared after survey and surveyed, and is therefore destroyed before
    // the variables the thread writes to.
    struct Join {
        std::thread &thread;
        ~Join()
        {
            if (thread.joinable()) thread.join();
        }
    } join{surveyor};
    // The limit is 16384, so a document of 16383 objects starts no thread. If the thread cannot be
    // started, surveyed stays false and the OBJECTS section gets no survey handed over.
    if (!release12 && document.ObjectCount() >= kSurveyApartFrom) {
        try {
            surveyor = std::thread([&] {
                try {
                    survey = DxfObjectsSectionWriter::SurveyObjects(document);
                    surveyed = true;
                } catch (...) {
                    // The section surveys them itself.
                }
            });
        } catch (const std::system_error &) {
        }
    }
    {
        DxfEntitiesSectionWriter s(*writer_, document, objectHolder_, config);
        s.WriteSpaces(spaces);
        run(s);
    }
    // The OBJECTS section's pass over the document's objects finds the geometries ACDSDATA holds.
    std::vector<std::shared_ptr<entities::ModelerGeometry>> geometries;
    if (!release12) {
        if (surveyor.joinable()) surveyor.join();
        DxfObjectsSectionWriter s(*writer_, document, objectHolder_, config);
        if (surveyed) s.UseSurvey(std::move(survey));
        run(s);
        geometries = s.TakeGeometries();
    }
    // The records of a read DWG data storage whose owners the document holds go with them.
    std::vector<io::KeptDataRecord> kept;
    if (const auto storage = document.DataStorage(); storage && !release12)
        for (auto &record : io::CadFileDataStorage::KeptRecords(*storage))
            if (document.GetCadObject(record.Handle)) kept.push_back(std::move(record));
    // The comparison is strict: AC1024 itself gets no ACDSDATA section, only versions after it do.
    const bool acds = document.Header()->Version() > ACadVersion::AC1024 && config.WriteACISData;
    if (acds && (!geometries.empty() || !kept.empty())) {
        auto storage = std::make_shared<io::CadFileDataStorage>(geometries);
        std::vector<io::KeptDataRecord> unplaced;
        // A record the new storage refuses does not stop the write; the refused ones are gathered
        // and reported in one warning.
        for (const auto &record : kept)
            if (!storage->Add(record)) unplaced.push_back(record);
        if (!unplaced.empty())
            triggerNotification("The data storage of the drawing loses " + io::CadFileDataStorage::Describe(unplaced) +
                                    ": the DXF file has no schema for it.",
                                io::NotificationType::Warning);
        DxfAcdsDataSectionWriter s(storage, *writer_, document, objectHolder_, config);
        run(s);
    } else if (!kept.empty()) {
        // Kept records come here only when acds is false, so with WriteACISData on, the version
        // must be the reason; that is how the message picks its ending.
        triggerNotification("The data storage of the drawing (" + io::CadFileDataStorage::Describe(kept) +
                                ") is left out of the DXF " +
                                document::CadUtils::GetNameFromVersion(document.Header()->Version()) + " file: " +
                                (config.WriteACISData ? "the version has no ACDSDATA section."
                                                      : "ACIS data are not written."),
                            io::NotificationType::Warning);
    }

    writer_->Write(0, document::DxfValue("EOF"));
    // Buffered bytes must reach the staged file before it takes the destination's name.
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
