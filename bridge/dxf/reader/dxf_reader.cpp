/*
 * Turns a DXF stream, text or binary, into a document. A first pass over the HEADER section finds
 * the version and the text encoding; then a second stream reader starts over and decodes with
 * them. Read walks the sections in the order of the file and hands them to section readers, which
 * share that one stream reader and one builder. The builder gathers what they find and links it at
 * the end. getReader has to run before newBuilder, because the builder is given the version that
 * getReader finds.
 */
#include "dxf/reader/dxf_reader.h"

#include <cstring>
#include <string>

#include "document/cad_utils.h"
#include "document/dxf_class.h"
#include "document/dxf_map.h"
#include "document/group_code.h"
#include "document/side_records.h"
#include "dxf/dxf_text_values.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "dxf/reader/dxf_section_readers.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::dxf {

using document::ACadVersion;
using io::NotificationType;

DxfReader::DxfReader(const std::string &path, io::NotificationCallback notification)
    : CadReaderBase(path, std::move(notification))
{
    // The encoding of the first pass over the header. getReader puts another in its place when the
    // file names a code page.
    encoding_ = io::Encoding::UTF8();
}

DxfReader::DxfReader(std::shared_ptr<io::Stream> stream, io::NotificationCallback notification)
    : CadReaderBase(std::move(stream), std::move(notification))
{
    encoding_ = io::Encoding::UTF8();
}

DxfReader::~DxfReader()
{
    // Closing the stream may throw, and an exception that leaves a destructor ends the program. A
    // caller who wants to see such an error calls Dispose himself, as the static Read forms do.
    try {
        Dispose();
    } catch (...) {
    }
}

void DxfReader::Dispose()
{
    // A second call does nothing: after a static Read the destructor calls Dispose again. The flag
    // is set before the base class closes the stream, so a close that throws is not tried a second
    // time.
    if (disposed_) return;
    disposed_ = true;
    CadReaderBase::Dispose();
    if (configuration_.ClearCache) {
        document::DxfMap::ClearCache();
        document::DxfClassMap::ClearCache();
    }
}

std::shared_ptr<document::CadDocument> DxfReader::Read(const std::string &path,
                                                       const DxfReaderConfiguration *configuration,
                                                       io::NotificationCallback notification)
{
    DxfReader reader(path, std::move(notification));
    if (configuration) reader.SetConfiguration(*configuration);
    auto document = reader.Read();
    // Disposing here lets an error from the close reach the caller. When Read throws instead, the
    // destructor closes the stream on the way out. The document is held by a shared pointer and
    // outlives the reader.
    reader.Dispose();
    return document;
}

std::shared_ptr<document::CadDocument> DxfReader::Read(std::shared_ptr<io::Stream> stream,
                                                       const DxfReaderConfiguration *configuration,
                                                       io::NotificationCallback notification)
{
    DxfReader reader(std::move(stream), std::move(notification));
    if (configuration) reader.SetConfiguration(*configuration);
    auto document = reader.Read();
    reader.Dispose();
    return document;
}

bool DxfReader::IsBinary(const std::string &path)
{
    io::FileStream stream(path, io::FileMode::Open, io::FileAccess::Read, io::FileShare::ReadWrite);
    bool binary = IsBinary(stream, false);
    stream.Close();
    return binary;
}

bool DxfReader::IsBinary(io::Stream &stream, bool resetPosition)
{
    stream.SetPosition(0);
    uint8_t bytes[22];
    size_t got = 0;
    // A stream may give fewer bytes than asked for, so the loop goes on until all 22 are there. A
    // stream of 10 bytes gives 10, then 0, and ends in EndOfStream rather than in the answer
    // false.
    while (got < sizeof bytes) {
        size_t n = stream.Read(bytes + got, sizeof bytes - got);
        if (n == 0) throw CadException(ErrorKind::EndOfStream, "Unable to read beyond the end of the stream.");
        got += n;
    }
    bool binary = std::memcmp(bytes, BinarySentinel.data(), BinarySentinel.size()) == 0;
    // Without the reset the position stays behind the 22 bytes. getReader counts on that when it
    // looks at the bytes that follow the sentinel.
    if (resetPosition) stream.SetPosition(0);
    return binary;
}

bool DxfReader::IsBinary()
{
    return IsBinary(*fileStream_->GetStream(), false);
}

std::unique_ptr<DxfStreamReaderBase> DxfReader::createReader(bool binary, bool eightBitCodes)
{
    // The encoding is taken at the moment of the call. A reader made earlier keeps its own when
    // encoding_ changes later, which is why getReader makes a second one.
    auto encoding = encoding_ ? encoding_ : io::Encoding::ASCII();
    const auto &stream = fileStream_->GetStream();
    std::unique_ptr<DxfStreamReaderBase> reader;
    if (binary && eightBitCodes) reader = std::make_unique<DxfBinaryReaderAC1009>(stream, encoding);
    else if (binary) reader = std::make_unique<DxfBinaryReader>(stream, encoding);
    else reader = std::make_unique<DxfTextReader>(stream, encoding);
    reader->Start();
    return reader;
}

// Finds version, encoding and form of the file at the first call and keeps the reader made for
// them. Later calls return that same reader wherever it stands, so callers share one position in
// the file.
IDxfStreamReader &DxfReader::getReader()
{
    if (reader_) return *reader_;
    version_ = ACadVersion::Unknown;
    io::Stream &stream = *fileStream_->GetStream();
    bool binary = IsBinary(stream, false);
    bool eightBitCodes = false;
    if (binary) {
        uint8_t byte = 0;
        if (stream.Read(&byte, 1) == 1) {
            if (stream.Read(&byte, 1) != 1)
                throw CadException(ErrorKind::EndOfStream, "Unable to read beyond the end of the stream.");
            // A DXF file opens with the group 0 SECTION. With codes of two bytes the sentinel is
            // followed by 0 and 0; with codes of one byte it is followed by 0 and the letter S.
            // The second byte therefore tells the two forms apart.
            eightBitCodes = byte != 0;
        }
    }

    auto first = createReader(binary, eightBitCodes);
    if (!first->Find("HEADER")) {
        triggerNotification("Header section not found, using a generic reader.", NotificationType::Warning);
        version_ = ACadVersion::Unknown;
        // The search for the header has moved this reader through the file, so it is started again
        // before it is kept.
        first->Start();
        reader_ = std::move(first);
        return *reader_;
    }

    while (first->ValueAsString() != "ENDSEC") {
        const std::string &value = first->ValueAsString();
        if (value == "$ACADVER") {
            first->ReadNext();
            version_ = document::CadUtils::GetVersionFromName(first->ValueAsString());
            // From AC1021 on the text of a DXF file is UTF-8. A code page met earlier is overruled
            // and a later one is not looked for.
            if (version_ >= ACadVersion::AC1021) {
                encoding_ = io::Encoding::UTF8();
                break;
            }
            if (version_ < ACadVersion::AC1002) {
                // A version that is named but not known ends the read, while a header that names
                // none only brings the warning below.
                if (version_ == ACadVersion::Unknown) throw document::CadErrors::NotSupported();
                // The version by its enumeration name ("AC1_50").
                std::string versionName = document::CadUtils::GetNameFromVersion(version_);
                for (char &c : versionName)
                    if (c == '.') c = '_';
                throw CadException(ErrorKind::NotSupported, "File version not supported: " + versionName);
            }
        } else if (value == "$DWGCODEPAGE") {
            first->ReadNext();
            // The name is put in lower case for the lookup, so ANSI_1252 and ansi_1252 give the
            // same code page.
            auto codePage = static_cast<int32_t>(document::CadUtils::GetCodePage(io::ToLower(first->ValueAsString())));
            if (auto listed = io::TextEncoding::GetListedEncoding(codePage)) encoding_ = listed;
            else encoding_ = getListedEncoding(codePage);
        }
        first->ReadNext();
    }

    if (version_ == ACadVersion::Unknown)
        triggerNotification("Dxf version not found, using a generic reader.", NotificationType::Warning);
    // The first reader decodes with the encoding it was made with. This one begins anew on the
    // same stream with the encoding found above; without it, names and texts of a file with a code
    // page would be decoded as UTF-8.
    reader_ = createReader(binary, eightBitCodes);
    return *reader_;
}

void DxfReader::newBuilder()
{
    // Needs version_ from getReader. The handlers are looked at here, once: when none is present
    // by now, messages of the builder are not forwarded to one added later.
    builder_ = std::make_unique<io::DxfDocumentBuilder>(version_, *document_, configuration_);
    // Messages and progress records are made only when somebody listens.
    if (!OnNotification.Empty()) builder_->OnNotification.Add(forwardNotifications());
    if (onProgressEventEnabled()) builder_->OnProgress.Add(forwardProgress());
}

void DxfReader::goToSection(const std::string &name)
{
    IDxfStreamReader &reader = getReader();
    // Inside the read the current group names the section, whatever its code; searching from
    // the start again would read earlier sections twice and never end.
    if (reader.Code() != -9999) {
        // A current group that cannot be given as text counts as one that does not name the
        // section, and the search goes on.
        try {
            if (reader.ValueAsString() == name) return;
        } catch (const CadException &) {
        }
    }
    reader.Find(name);
}

std::shared_ptr<document::CadDocument> DxfReader::Read()
{
    document_->SetSummaryInfo(std::make_shared<document::CadSummaryInfo>());
    IDxfStreamReader &reader = getReader();
    newBuilder();

    // One reader serves all tables found outside a TABLES section, so the warning is given once
    // however many there are.
    std::unique_ptr<DxfTablesSectionReader> strayTables;
    bool hasHeader = false, hasTables = false, hasObjects = false;
    int64_t last = -1;
    while (reader.ValueAsString() != "EOF") {
        // The data ends without an EOF record: stop with what was read.
        if (reader.Position() == last) break;
        last = reader.Position();
        const std::string &value = reader.ValueAsString();
        if (value == "TABLE") {
            if (!strayTables) {
                triggerNotification(
                    "Non-standard DXF: TABLE entry found outside of a TABLES section. Attempting recovery.",
                    NotificationType::Warning);
                strayTables = std::make_unique<DxfTablesSectionReader>(reader, *builder_);
            }
            strayTables->ReadTable();
            hasTables = true;
            // The group on which ReadTable ends has not been looked at yet, so the loop judges it
            // instead of stepping over it.
            continue;
        }
        if (value != "SECTION") {
            reader.ReadNext();
            continue;
        }
        reader.ReadNext();
        // A copy, because the section readers move the stream reader on while the handler below
        // still needs the name.
        std::string name = reader.ValueAsString();
        // A failure without a text of its own names the section it came from.
        try {
            if (name == "HEADER") {
                auto header = ReadHeader();
                header->SetDocument(document_.get());
                // Zero is the null handle in DXF, so a missing or zero seed becomes 1 before the
                // builder takes it over.
                if (header->HandleSeed() == 0) header->SetHandleSeed(1);
                builder_->InitialHandSeed = header->HandleSeed();
                document_->SetHeader(header);
                hasHeader = true;
            } else if (name == "CLASSES") {
                readClasses();
            } else if (name == "TABLES") {
                goToSection(name);
                DxfTablesSectionReader(reader, *builder_).Read();
                hasTables = true;
            } else if (name == "BLOCKS") {
                goToSection(name);
                DxfBlockSectionReader(reader, *builder_).Read();
            } else if (name == "ENTITIES") {
                goToSection(name);
                DxfEntitiesSectionReader(reader, *builder_).Read();
            } else if (name == "OBJECTS") {
                goToSection(name);
                readObjects();
                hasObjects = true;
            } else if (name == "ACDSDATA") {
                goToSection(name);
                DxfAcdsDataSectionReader(reader, *builder_).Read();
            } else {
                triggerNotification("Section not implemented " + name, NotificationType::NotImplemented);
                // The groups of such a section are passed one by one by the loop above, as none of
                // them is expected to be SECTION.
                continue;
            }
        } catch (const CadException &e) {
            if (!e.Message().empty()) throw;
            throw CadException(e.Kind(), "The record could not be read (reading the " + name + " section).",
                               e.ParamName());
        }
        reader.ReadNext();
    }

    if (!hasHeader) {
        auto header = std::make_shared<document::CadHeader>(ACadVersion::AC1032);
        header->SetDocument(document_.get());
        document_->SetHeader(header);
    }
    // A file without tables or objects gets them as defaults; their absence is no news then.
    builder_->TablesExpected = hasTables;
    builder_->RootDictionaryExpected = hasObjects;
    // Templates keep references as names and handles, such as LayerName and OwnerHandle. An entity
    // may point at something that stands later in the file, so linking waits until the sections
    // are read.
    builder_->BuildDocument();
    builder_->BuildDataStorage();
    return document_;
}

void DxfReader::readObjects() { DxfObjectsSectionReader(getReader(), *builder_).Read(); }

std::shared_ptr<document::CadHeader> DxfReader::ReadHeader()
{
    goToSection("HEADER");
    IDxfStreamReader &reader = getReader();
    auto header = std::make_shared<document::CadHeader>(ACadVersion::AC1032);
    document::HeaderMap map = document::CadHeader::GetHeaderMap();
    reader.ReadNext();
    while (reader.ValueAsString() != "ENDSEC") {
        std::string name = reader.ValueAsString();
        const document::CadSystemVariable *variable = map.Find(name);
        if (!variable) {
            reader.ReadNext();
            continue;
        }
        const auto &codes = variable->DxfCodes();
        std::vector<document::DxfValue> values(codes.Count);
        for (size_t i = 0; i < codes.Count; ++i) {
            reader.ReadNext();
            // Code 9 names the next variable and code 0 closes the section, so the variable ended
            // early. If three components are expected and the file gives 10 and 20, the turn with
            // i = 2 puts 0.0 and leaves the loop with the next name current.
            if (reader.Code() == 9 || reader.Code() == 0) {
                using K = document::GroupCodeValueType;
                switch (document::GroupCodeValue::TransformValue(codes.Values[i])) {
                // A missing component is zero (as a double where the header takes doubles).
                case K::Point3D:
                case K::Double: values[i] = document::DxfValue(0.0); break;
                case K::Byte:
                case K::Int16:
                case K::Int32:
                case K::Int64: values[i] = document::DxfValue(int32_t(0)); break;
                case K::Bool: values[i] = document::DxfValue(false); break;
                default: break;
                }
                break;
            }
            values[i] = reader.Value();
        }
        // A value the header refuses costs that one variable and a warning; the variables after it
        // are still read.
        try {
            header->SetValue(name, values);
        } catch (const std::exception &) {
            std::string first = values.empty() ? std::string() : values[0].ToString();
            triggerNotification("Invalid value for header variable " + name + " | " + first,
                                NotificationType::Warning, std::current_exception());
        }
        // After an early end the current group is already the next name, and stepping on would
        // lose that variable. Otherwise the last value is current and has to be passed.
        if (reader.Code() == 9 || reader.Code() == 0) continue;
        reader.ReadNext();
    }
    return header;
}

void DxfReader::readClasses()
{
    goToSection("CLASSES");
    IDxfStreamReader &reader = getReader();
    reader.ReadNext();
    while (reader.ValueAsString() != "ENDSEC") {
        if (reader.ValueAsString() == "CLASS") readClass();
        else reader.ReadNext();
    }
}

void DxfReader::readClass()
{
    IDxfStreamReader &reader = getReader();
    auto cls = std::make_shared<document::DxfClass>();
    cls->ApplicationName = "ObjectDBX Classes";
    cls->ClassNumber = 500;
    reader.ReadNext();
    // Stops on the next group 0, the following CLASS or the ENDSEC, and leaves it current for
    // readClasses to judge.
    while (reader.Code() != 0) {
        switch (reader.Code()) {
        case 1: cls->DxfName = reader.ValueAsString(); break;
        case 2: cls->CppClassName = reader.ValueAsString(); break;
        case 3: cls->ApplicationName = reader.ValueAsString(); break;
        // The flags are cut to their low 16 bits: 65537 becomes 1.
        case 90: cls->SetProxyFlags(static_cast<document::ProxyFlags>(uint16_t(reader.ValueAsInt()))); break;
        case 91: cls->InstanceCount = reader.ValueAsInt(); break;
        case 280: cls->WasZombie = reader.ValueAsBool(); break;
        case 281: cls->SetIsAnEntity(reader.ValueAsBool()); break;
        default: break;
        }
        reader.ReadNext();
    }
    auto &classes = document_->Classes();
    // No group sets the number, so it is given here by the count of classes held: 500 to the
    // first, 501 to the second.
    if (cls->ClassNumber <= 500) cls->ClassNumber = int16_t(500 + classes.Count());
    classes.TryAdd(cls);
}

std::shared_ptr<document::CadDocument> DxfReader::ReadTables()
{
    IDxfStreamReader &reader = getReader();
    newBuilder();
    goToSection("TABLES");
    DxfTablesSectionReader(reader, *builder_).Read();
    // The HEADER section is not carried over in this form; the document gets a new header.
    document_->SetHeader(std::make_shared<document::CadHeader>(ACadVersion::AC1032));
    builder_->RegisterTables();
    builder_->BuildTables();
    return document_;
}

std::vector<std::shared_ptr<entities::Entity>> DxfReader::ReadEntities()
{
    IDxfStreamReader &reader = getReader();
    newBuilder();
    goToSection("ENTITIES");
    DxfEntitiesSectionReader(reader, *builder_).Read();
    return builder_->BuildEntities();
}

std::unique_ptr<io::ICadReader> CreateDxfFileReader(const std::string &path, io::NotificationCallback notification)
{
    return std::make_unique<DxfReader>(path, std::move(notification));
}

} // namespace ostrel::dxf
