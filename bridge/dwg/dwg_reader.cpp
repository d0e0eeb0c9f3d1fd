/*
 * Opens a DWG file of any supported release and builds a CadDocument from it. The version in the
 * first six bytes picks one of three header layouts, and parsing that header fills the page and
 * section tables that later lookups by name depend on. GetSectionBuffer and GetSectionStream turn
 * a section name into plain bytes or a placed reader, undoing paging, compression and Reed-Solomon
 * interleaving where the release uses them. Read runs the section readers in a fixed order,
 * because each step leaves state in the document, the builder or the header handles that later
 * ones use. Sizes taken from the file are bounded before they drive allocations.
 */
#include "dwg/dwg_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>

#include "document/cad_utils.h"
#include "document/release_in_parts.h"
#include "dwg/crc.h"
#include "dwg/dwg_lz77.h"
#include "dwg/dwg_classes_section.h"
#include "dwg/dwg_data_storage.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_header_section.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_reed_solomon.h"
#include "dwg/dwg_preview_section.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_small_sections.h"
#include "io/cad_exception.h"

#include <algorithm>
#include <cstring>

namespace ostrel::dwg {

namespace {

// Throws a FormatError and does not return; what is a fragment that must read well between the
// colon and the final full stop.
[[noreturn]] void Damaged(const std::string &what)
{
    throw CadException(ErrorKind::FormatError, "The DWG file is damaged: " + what + ".");
}

// The value is put together byte by byte, so p needs no alignment and the host's byte order does
// not matter. The bytes 00 01 00 00 give 0x100.
uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint64_t Le64(const uint8_t *p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

// Reads little-endian values from a decompressed map, failing at its end.
struct MapCursor {
    // Held by reference, so the map must outlive its cursor.
    const std::vector<uint8_t> &bytes;
    size_t at = 0;
    const char *what;
    size_t Left() const { return bytes.size() - at; }
    const uint8_t *Take(size_t n)
    {
        // Compares with what is left rather than adding n to at, which could wrap for a huge n.
        // The cursor does not move when this fails.
        if (n > Left())
            Damaged(std::string(what) + " ends early");
        const uint8_t *p = bytes.data() + at;
        at += n;
        return p;
    }
    uint32_t RL() { return Le32(Take(4)); }
    uint64_t RLL() { return Le64(Take(8)); }
};

// Limits that keep damaged counts from allocating what the file cannot hold.
constexpr uint64_t kMaxPageSize = 0x100000;
// The R2004 compression expands at most 255 times; the R2007 one somewhat more per byte.
constexpr uint64_t kExpansion18 = 256;
// Used as compressedSize * 0x4000 + 0x1000, the constant part leaving room for very small inputs.
constexpr uint64_t kExpansion21 = 0x4000;
// 2 GB, the upper limit for one expanded section.
constexpr uint64_t kMaxSection = uint64_t(1) << 31;
// 64 MB, the upper limit for an expanded R2007 page map or section map.
constexpr uint64_t kMaxMap21 = uint64_t(64) << 20;

} // namespace

std::unique_ptr<io::ICadReader> CreateDwgFileReader(const std::string &path, io::NotificationCallback notification)
{
    return std::make_unique<DwgReader>(path, std::move(notification));
}

DwgReader::DwgReader(const std::string &path, io::NotificationCallback notification)
    : CadReaderBase(path, std::move(notification))
{
}

DwgReader::DwgReader(std::shared_ptr<io::Stream> stream, io::NotificationCallback notification)
    : CadReaderBase(std::move(stream), std::move(notification))
{
}

// The order matters. The file header gives the version the builder is made with, the document
// needs its header before readTemplate writes into it, and readObjects uses both the handles kept
// by ReadHeader and the classes filled by readClasses. The two build calls come last, when the
// builder has received everything.
std::shared_ptr<document::CadDocument> DwgReader::Read()
{
    FileHeader();
    builder_ = std::make_shared<DwgDocumentBuilder>(fileHeader_->AcadVersion, *document_, configuration_);
    builder_->OnNotification.Add(forwardNotifications());
    if (onProgressEventEnabled())
        builder_->OnProgress.Add(forwardProgress());
    document_->SetSummaryInfo(ReadSummaryInfo());
    auto header = ReadHeader();
    header->SetDocument(document_.get());
    document_->SetHeader(header);
    readTemplate();
    readClasses();
    readDataStorage();
    readObjects();
    readAuxHeader();
    builder_->BuildDocument();
    builder_->BuildDataStorage();
    // The build does not use the lists of entities by space; their references (one per entity
    // of a space) are dropped on several threads rather than with the builder.
    for (auto *list : {&builder_->ModelSpaceEntities, &builder_->PaperSpaceEntities}) {
        document::ReleaseInParts(list->size(), [list](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                (*list)[i].reset();
        });
        // Swapping with an empty vector also frees the storage, which clear() would keep.
        std::vector<std::shared_ptr<entities::Entity>>().swap(*list);
    }
    return document_;
}

std::shared_ptr<document::CadDocument> DwgReader::Read(const std::string &path,
                                                       const DwgReaderConfiguration &configuration,
                                                       io::NotificationCallback notification)
{
    DwgReader reader(path, std::move(notification));
    // Has to be set before Read, which hands the configuration to the builder it creates.
    reader.Configuration() = configuration;
    auto document = reader.Read();
    reader.Dispose();
    return document;
}

std::shared_ptr<document::CadDocument> DwgReader::Read(const std::string &path, io::NotificationCallback notification)
{
    return Read(path, DwgReaderConfiguration(), std::move(notification));
}

std::shared_ptr<document::CadDocument> DwgReader::Read(std::shared_ptr<io::Stream> stream,
                                                       const DwgReaderConfiguration &configuration,
                                                       io::NotificationCallback notification)
{
    DwgReader reader(std::move(stream), std::move(notification));
    reader.Configuration() = configuration;
    auto document = reader.Read();
    reader.Dispose();
    return document;
}

std::shared_ptr<document::CadDocument> DwgReader::Read(std::shared_ptr<io::Stream> stream,
                                                       io::NotificationCallback notification)
{
    return Read(std::move(stream), DwgReaderConfiguration(), std::move(notification));
}

// Turns the null of a missing section into an exception, for the sections a drawing cannot be read
// without; optional ones call GetSectionStream and test the result themselves.
std::unique_ptr<DwgStreamReaderBase> DwgReader::requiredSection(const std::string &name)
{
    auto reader = GetSectionStream(name);
    if (!reader)
        throw CadException(ErrorKind::FormatError, "The DWG file has no section " + name + ".");
    return reader;
}

// Fills headerHandles_ as a side effect, and readObjects later starts its queue from those
// handles.
std::shared_ptr<document::CadHeader> DwgReader::ReadHeader()
{
    DwgFileHeader &file = FileHeader();
    auto header = std::make_shared<document::CadHeader>(document::ACadVersion::AC1032);
    // The code page found in the file header wins; when it has no known name the default of the
    // new CadHeader stays.
    header->SetCodePage(document::CadUtils::GetCodePageName(file.DrawingCodePage).value_or(header->CodePage()));
    std::shared_ptr<DwgStreamReaderBase> section = requiredSection(DwgSectionDefinition::Header);
    DwgHeaderReader reader(file.AcadVersion, section, *header);
    reader.OnNotification.Add(forwardNotifications());
    reader.Read(file.AcadMaintenanceVersion, headerHandles_);
    return header;
}

// Does not return null: a release before R2004, a configuration that turns the summary off and a
// file without the section all give an empty summary.
std::shared_ptr<document::CadSummaryInfo> DwgReader::ReadSummaryInfo()
{
    DwgFileHeader &file = FileHeader();
    if (file.AcadVersion < document::ACadVersion::AC1018 || !configuration_.ReadSummaryInfo)
        return std::make_shared<document::CadSummaryInfo>();
    auto section = GetSectionStream(DwgSectionDefinition::SummaryInfo);
    if (!section)
        return std::make_shared<document::CadSummaryInfo>();
    DwgSummaryInfoReader reader(file.AcadVersion, *section);
    reader.OnNotification.Add(forwardNotifications());
    return reader.Read();
}

// Can be called without Read, since FileHeader parses the header on first use. A negative preview
// address gives no preview.
std::optional<document::DwgPreview> DwgReader::ReadPreview()
{
    DwgFileHeader &file = FileHeader();
    if (file.PreviewAddress < 0)
        return std::nullopt;
    auto section = GetSectionStream(DwgSectionDefinition::Preview);
    // With no section of that name to be found, the preview is read from the file itself at the
    // address in the file header.
    if (!section) {
        section = DwgStreamReaderBase::GetStreamHandler(file.AcadVersion, fileStream_->GetStream(), encoding_);
        section->SetPosition(file.PreviewAddress);
    }
    // The preview reader keeps a reference to the stream reader, so it must finish while section
    // is still alive; the temporary does so within this statement.
    return DwgPreviewReader(file.AcadVersion, *section, file.PreviewAddress).Read();
}

// The template section is optional and is looked for from R2004 on; without it the document's
// header stays as ReadHeader left it.
void DwgReader::readTemplate()
{
    DwgFileHeader &file = FileHeader();
    if (file.AcadVersion < document::ACadVersion::AC1018)
        return;
    auto buffer = GetSectionBuffer(DwgSectionDefinition::Template);
    if (buffer)
        ReadTemplate(*buffer, *document_->Header(), file.AcadVersion >= document::ACadVersion::AC1021);
}

void DwgReader::readClasses()
{
    DwgFileHeader &file = FileHeader();
    std::shared_ptr<DwgStreamReaderBase> section = requiredSection(DwgSectionDefinition::Classes);
    DwgClassesReader reader(file.AcadVersion, section, file, document_->Classes());
    reader.OnNotification.Add(forwardNotifications());
    reader.Read();
}

void DwgReader::readDataStorage()
{
    DwgFileHeader &file = FileHeader();
    if (file.AcadVersion < document::ACadVersion::AC1018)
        return;
    auto buffer = GetSectionBuffer(DwgSectionDefinition::AcDsPrototype);
    if (!buffer)
        return;
    std::vector<uint8_t> bytes = buffer->ToArray();
    // The same bytes are read twice, first into the builder and then by the legacy reader, whose
    // result becomes the document's data storage.
    DwgPrototype1bReader reader(file.AcadVersion, *builder_, bytes);
    reader.OnNotification.Add(forwardNotifications());
    reader.Read();
    // The bytes are moved away here, so this has to stay after the first reader's Read.
    DwgPrototype1bReaderObsolete legacy(file.AcadVersion, *builder_, std::move(bytes));
    legacy.OnNotification.Add(forwardNotifications());
    legacyDataStorage_ = legacy.Read();
    document_->SetDataStorage(legacyDataStorage_);
}

// Gives the object map, which tells where each handle's object starts. For R13 to R2000 these
// offsets count from the start of the file, later from the start of the objects section.
HandleOffsets DwgReader::readHandles()
{
    DwgFileHeader &file = FileHeader();
    auto section = requiredSection(DwgSectionDefinition::Handles);
    DwgHandleReader reader(file.AcadVersion, *section);
    reader.OnNotification.Add(forwardNotifications());
    return reader.ReadOffsets();
}

// Gets the object map and the objects' bytes in one of three ways, then hands both to a
// DwgObjectReader. R2004-style files expand the section in parallel with parsing the map, R2007
// files read one after the other, and files up to R2000 are read in place.
void DwgReader::readObjects()
{
    DwgFileHeader &file = FileHeader();
    HandleOffsets map;
    std::shared_ptr<DwgStreamReaderBase> objects;
    std::shared_ptr<DwgSectionBytes> bytes;
    auto *ac18 = dynamic_cast<DwgFileHeaderAC18 *>(&file);
    // The R2007 header derives from the R2004 one, so the first cast succeeds for it as well and
    // it has to be excluded by hand.
    if (ac18 && !dynamic_cast<DwgFileHeaderAC21 *>(&file)) {
        // The object map is read and taken apart while the objects section's pages (read
        // before it) expand on other threads, into room that the expanding threads touch first.
        bool parsed = false;
        auto parse = [&] {
            // Set before the map is read, not after: if readHandles throws, the catch block below
            // must pass that failure on instead of parsing a second time.
            parsed = true;
            map = readHandles();
        };
        bytes = std::make_shared<DwgSectionBytes>();
        bool found;
        try {
            found = expandSection18(*ac18, DwgSectionDefinition::AcDbObjects,
                                    [&bytes](size_t size) {
                                        // The memory is left uninitialised because the expansion
                                        // writes every byte of it. At least one byte is allocated
                                        // even for an empty section.
                                        bytes->Bytes = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(size, 1));
                                        bytes->Length = size;
                                        return bytes->Bytes.get();
                                    },
                                    parse);
        } catch (...) {
            // The map's own failure, met first when the section failed before it was parsed.
            if (!parsed)
                parse();
            throw;
        }
        if (!found) {
            // expandSection18 returns false before it runs its alongside work, so the map has not
            // been parsed yet. Parsing it here lets a failure of the map be reported ahead of the
            // missing section, which the next call then throws.
            parse();
            requiredSection(DwgSectionDefinition::AcDbObjects);
        }
    } else {
        map = readHandles();
        if (file.AcadVersion > document::ACadVersion::AC1015) {
            objects = requiredSection(DwgSectionDefinition::AcDbObjects);
        } else {
            objects = DwgStreamReaderBase::GetStreamHandler(file.AcadVersion, fileStream_->GetStream(), encoding_);
            // Offsets in the object map of these releases are file positions, so the reader covers
            // the whole file and starts at zero.
            objects->SetPosition(0);
        }
    }
    // Handles the header leaves unset are skipped; the others are where the object reader starts.
    std::deque<uint64_t> queue;
    if (headerHandles_)
        for (const auto &handle : headerHandles_->GetHandles())
            if (handle)
                queue.push_back(*handle);
    // Read has normally created the builder by now; this covers a run that reaches the objects
    // without it.
    if (!builder_) {
        builder_ = std::make_shared<DwgDocumentBuilder>(file.AcadVersion, *document_, configuration_);
        builder_->OnNotification.Add(forwardNotifications());
    }
    if (headerHandles_)
        builder_->HeaderHandles = headerHandles_;
    // At this point either bytes or objects is set, never both, and the two constructors match
    // those two cases.
    std::unique_ptr<DwgObjectReader> reader =
        bytes ? std::make_unique<DwgObjectReader>(file.AcadVersion, *builder_, std::move(bytes), encoding_,
                                                  std::move(queue), std::move(map), document_->Classes())
              : std::make_unique<DwgObjectReader>(file.AcadVersion, *builder_, std::move(objects), std::move(queue),
                                                  std::move(map), document_->Classes());
    reader->OnNotification.Add(forwardNotifications());
    reader->Read();
}

void DwgReader::readAuxHeader()
{
    DwgFileHeader &file = FileHeader();
    // An optional section: a file without it is read on without a message from here.
    auto section = GetSectionStream(DwgSectionDefinition::AuxHeader);
    if (!section)
        return;
    DwgAuxHeaderReader reader(file.AcadVersion, *section);
    reader.OnNotification.Add(forwardNotifications());
    reader.Read();
}

int64_t DwgReader::fileLength() const { return fileStream_->GetStream()->Length(); }

// Moves the stream's own position, so it must not run while another thread reads the same stream
// through that position.
std::vector<uint8_t> DwgReader::readAt(int64_t position, uint64_t count)
{
    std::vector<uint8_t> bytes;
    readInto(position, count, bytes, false);
    return bytes;
}

// Fills bytes with exactly count bytes or throws. With atOffset the read goes through ReadAt and
// leaves SetPosition alone, which is what lets several threads call this at once.
void DwgReader::readInto(int64_t position, uint64_t count, std::vector<uint8_t> &bytes, bool atOffset) const
{
    const int64_t length = fileLength();
    // Subtracting from the length, after position is known to lie within it, avoids the overflow
    // that position + count could have.
    if (position < 0 || position > length || count > static_cast<uint64_t>(length - position))
        Damaged("a part lies outside the file");
    bytes.resize(static_cast<size_t>(count));
    const std::shared_ptr<io::Stream> &stream = fileStream_->GetStream();
    if (!atOffset)
        stream->SetPosition(position);
    size_t got = 0;
    // One read may return fewer bytes than asked for, so the loop goes on until the buffer is
    // full; a read of zero bytes means the end was reached.
    while (got < bytes.size()) {
        const size_t n = atOffset ? stream->ReadAt(position + static_cast<int64_t>(got), bytes.data() + got, bytes.size() - got)
                                  : stream->Read(bytes.data() + got, bytes.size() - got);
        if (n == 0)
            Damaged("the file ends early");
        got += n;
    }
}

// Parses the header on the first call and keeps it. Code that needs encoding_ must have come
// through here first, because parsing the header also sets it.
DwgFileHeader &DwgReader::FileHeader()
{
    if (!fileHeader_)
        readFileHeader();
    return *fileHeader_;
}

void DwgReader::readFileHeader()
{
    if (fileLength() < 6)
        throw CadException(ErrorKind::NotSupported, "File version not recognized");
    // The first six bytes name the release, for example AC1015 for R2000 or AC1018 for R2004.
    const std::vector<uint8_t> head = readAt(0, 6);
    const document::ACadVersion version =
        document::CadUtils::GetVersionFromName(std::string(head.begin(), head.end()));
    std::unique_ptr<DwgFileHeader> header = DwgFileHeader::CreateFileHeader(version);
    // The R2007 type is tested first because it would also pass the R2004 test below and be parsed
    // with the wrong layout.
    if (auto *ac21 = dynamic_cast<DwgFileHeaderAC21 *>(header.get()))
        readFileHeaderAC21(*ac21);
    else if (auto *ac18 = dynamic_cast<DwgFileHeaderAC18 *>(header.get()))
        readFileHeaderAC18(*ac18);
    else
        readFileHeaderAC15(dynamic_cast<DwgFileHeaderAC15 &>(*header));
    // Stored only after parsing has succeeded, so a header that failed halfway is not kept and the
    // next FileHeader call starts again.
    fileHeader_ = std::move(header);
}

// Sets two things that must agree: the code page stored in the header and encoding_, which the
// section stream readers are created with.
void DwgReader::setCodePage(DwgFileHeader &header, int index)
{
    header.DrawingCodePage = document::CadUtils::GetCodePage(index);
    encoding_ = getListedEncoding(static_cast<int32_t>(header.DrawingCodePage));
}

// ---- R13 to R2000 -------------------------------------------------------------------------

void DwgReader::readFileHeaderAC15(DwgFileHeaderAC15 &header)
{
    const std::vector<uint8_t> fixed = readAt(0, 0x19);
    header.PreviewAddress = Le32(fixed.data() + 0x0D);
    setCodePage(header, Le16(fixed.data() + 0x13));
    const uint32_t n = Le32(fixed.data() + 0x15);
    // The fixed part is 25 bytes, followed by n records of 9 bytes and 18 bytes of CRC and
    // sentinel. Six records need 6 * 9 + 18 = 72 bytes. The product is taken in 64 bits so that a
    // large n cannot wrap and pass the test.
    if (uint64_t(n) * 9 + 18 > static_cast<uint64_t>(fileLength() - 0x19))
        Damaged("the section locator list passes the end of the file");
    const std::vector<uint8_t> records = readAt(0x19, uint64_t(n) * 9 + 18);
    for (uint32_t i = 0; i < n; ++i) {
        // A record is one byte of section number, a 32-bit file address and a 32-bit size.
        const uint8_t *r = records.data() + 9 * i;
        const int32_t number = r[0];
        DwgSectionLocatorRecord record(number, Le32(r + 1), Le32(r + 5));
        if (!header.Records.emplace(number, record).second)
            throw CadException(ErrorKind::DuplicateKey,
                               "An item with the same key has already been added. Key: " + std::to_string(number));
    }
    // The CRC and the end sentinel are read and not enforced.
}

std::shared_ptr<io::MemoryStream> DwgReader::getSectionBuffer15(DwgFileHeaderAC15 &header, const std::string &name)
{
    // Both a name without a locator number and a number without a record give null, which callers
    // take as a missing section.
    const auto number = DwgSectionDefinition::GetSectionLocatorByName(name);
    if (!number)
        return nullptr;
    auto it = header.Records.find(*number);
    if (it == header.Records.end())
        return nullptr;
    if (it->second.Size < 0)
        Damaged("the section " + name + " has a negative size");
    return std::make_shared<io::MemoryStream>(readAt(it->second.Seeker, static_cast<uint64_t>(it->second.Size)), true);
}

// ---- R2004 and later ----------------------------------------------------------------------

void DwgReader::readFileMetaData(DwgFileHeaderAC18 &header, const uint8_t *b)
{
    // These fields sit at the same offsets in R2004 and R2007 files. The last one ends at 0x28, so
    // b must point to at least that many bytes; the two callers pass 0x100 and 0x80.
    header.AcadMaintenanceVersion = b[0x0B];
    header.PreviewAddress = Le32(b + 0x0D);
    header.DwgVersion = b[0x11];
    header.AppReleaseVersion = b[0x12];
    setCodePage(header, Le16(b + 0x13));
    header.SecurityType = Le32(b + 0x18);
    header.SummaryInfoAddr = Le32(b + 0x20);
    header.VbaProjectAddr = Le32(b + 0x24);
}

namespace {

// The five 32-bit words, 20 bytes in all, that stand in front of a page map or section map; the
// compressed data follows directly.
struct SystemPage {
    uint32_t type, decompressedSize, compressedSize, compression, checksum;
};

} // namespace

// Works in three steps that build on each other: the header block gives the page map's address,
// the page map gives every page number a file address, and the section map then names sections and
// lists their pages by number.
void DwgReader::readFileHeaderAC18(DwgFileHeaderAC18 &header)
{
    const std::vector<uint8_t> meta = readAt(0, 0x100);
    readFileMetaData(header, meta.data());

    // The block is 0x6C bytes long, and the last field read from it, at 0x68, takes its final four
    // bytes.
    std::vector<uint8_t> block(meta.begin() + 0x80, meta.begin() + 0x80 + 0x6C);
    CRC32StreamHandler plain(block, 0);
    const uint8_t *h = block.data();
    static const char kId[] = "AcFssFcAJMB";
    // Twelve bytes are compared, the eleven letters and the terminating zero. A mismatch is
    // reported as a warning and reading goes on.
    if (std::memcmp(h, kId, 12) != 0)
        triggerNotification(std::string("File validation failed, id should be : AcFssFcAJMB") + '\0' + ", but is : " +
                                std::string(reinterpret_cast<const char *>(h), 12),
                            io::NotificationType::Warning);
    header.RootTreeNodeGap = static_cast<int32_t>(Le32(h + 0x18));
    header.LeftGap = static_cast<int32_t>(Le32(h + 0x1C));
    header.RigthGap = static_cast<int32_t>(Le32(h + 0x20));
    header.LastPageId = static_cast<int32_t>(Le32(h + 0x28));
    header.LastSectionAddr = Le64(h + 0x2C);
    header.SecondHeaderAddr = Le64(h + 0x34);
    header.GapAmount = Le32(h + 0x3C);
    header.SectionAmount = Le32(h + 0x40);
    header.SectionPageMapId = Le32(h + 0x50);
    // The file stores this address relative to the end of the first 0x100 bytes, so adding them
    // makes it a file position.
    header.PageMapAddress = Le64(h + 0x54) + 0x100;
    header.SectionMapId = Le32(h + 0x5C);
    header.SectionArrayPageSize = Le32(h + 0x60);
    header.GapArraySize = Le32(h + 0x64);
    header.CRCSeed = Le32(h + 0x68);

    const int64_t length = fileLength();
    // One system page: its header, then its data decompressed.
    auto systemPage = [&](uint64_t address, const char *what) {
        if (address > static_cast<uint64_t>(length))
            Damaged(std::string("the ") + what + " lies outside the file");
        const std::vector<uint8_t> ph = readAt(static_cast<int64_t>(address), 20);
        const SystemPage page{Le32(ph.data()), Le32(ph.data() + 4), Le32(ph.data() + 8), Le32(ph.data() + 12),
                              Le32(ph.data() + 16)};
        // Cannot go below zero, because the 20 header bytes just read prove that the file reaches
        // that far.
        const uint64_t room = static_cast<uint64_t>(length) - address - 20;
        if (page.compressedSize > room)
            Damaged(std::string("the ") + what + " passes the end of the file");
        // Stops a small page from claiming a huge buffer: 100 compressed bytes may claim at most
        // 100 * 256 + 256 = 25856.
        if (page.decompressedSize > uint64_t(page.compressedSize) * kExpansion18 + 0x100)
            Damaged(std::string("the ") + what + " claims a size its data cannot hold");
        const std::vector<uint8_t> data = readAt(static_cast<int64_t>(address + 20), page.compressedSize);
        std::vector<uint8_t> out;
        out.reserve(page.decompressedSize);
        DwgLZ77AC18Decompressor::DecompressBytes(data.data(), data.size(), out, page.decompressedSize);
        // Brings the result to the claimed size whatever the decompressor produced, filling up
        // with zeros if it produced less.
        out.resize(page.decompressedSize);
        return out;
    };

    // The page map: addresses follow from the sizes, starting at 0x100.
    {
        const std::vector<uint8_t> map = systemPage(header.PageMapAddress, "page map");
        MapCursor c{map, 0, "the page map"};
        // The map stores no addresses. Pages lie one after another, so a first page of 0x400 bytes
        // puts the second at 0x500, and leaving out one size would shift all later pages.
        int64_t address = 0x100;
        while (c.Left() >= 8) {
            const int32_t number = static_cast<int32_t>(c.RL());
            const int32_t size = static_cast<int32_t>(c.RL());
            // Requiring a positive size also makes the address grow with each entry.
            if (size <= 0 || address > length)
                Damaged("the page map lists a page outside the file");
            // A negative number marks a gap. It carries 16 further bytes and gets no record, yet
            // its size still counts towards the next address.
            if (number < 0) {
                c.Take(16);
            } else if (!header.Records.emplace(number, DwgSectionLocatorRecord(number, address, size)).second) {
                throw CadException(ErrorKind::DuplicateKey,
                                   "An item with the same key has already been added. Key: " + std::to_string(number));
            }
            address += size;
        }
    }

    // The section map.
    auto sectionMapPage = header.Records.find(static_cast<int32_t>(header.SectionMapId));
    if (sectionMapPage == header.Records.end())
        throw CadException(ErrorKind::KeyNotFound, "The given key '" + std::to_string(header.SectionMapId) +
                                                       "' was not present in the dictionary.");
    // The section map is itself a page listed in the page map, which is why that map had to be
    // read first.
    const std::vector<uint8_t> map = systemPage(static_cast<uint64_t>(sectionMapPage->second.Seeker), "section map");
    MapCursor c{map, 0, "the section map"};
    const uint32_t count = c.RL();
    c.Take(16);
    // A section may hold no more than the file could expand to plus one page of the largest size,
    // and never more than 2 GB.
    const uint64_t sectionCap = std::min<uint64_t>(kMaxSection, uint64_t(length) * kExpansion18 + kMaxPageSize);
    for (uint32_t d = 0; d < count; ++d) {
        DwgSectionDescriptor descriptor;
        // A descriptor takes 96 bytes, 32 of numbers and 64 of name, followed by 16 bytes for each
        // page. Despite the names, the code below uses CompressedSize as the size of the whole
        // section and DecompressedSize as the size of one page.
        descriptor.CompressedSize = c.RLL();
        descriptor.PageCount = static_cast<int32_t>(c.RL());
        descriptor.DecompressedSize = c.RL();
        c.RL();
        descriptor.SetCompressedCode(static_cast<int32_t>(c.RL()));
        descriptor.SectionId = static_cast<int32_t>(c.RL());
        descriptor.Encrypted = static_cast<int32_t>(c.RL());
        const uint8_t *name = c.Take(64);
        // The name ends at its first zero byte, or fills all 64 bytes when it has none.
        const size_t nameLength = std::find(name, name + 64, 0) - name;
        descriptor.Name = io::TextEncoding::Windows1252()->GetString(std::vector<uint8_t>(name, name + nameLength));

        const uint64_t pageSize = descriptor.DecompressedSize;
        // A zero page size would keep the filling loops below from ever advancing and would divide
        // by zero in the remainder.
        if (pageSize == 0 || pageSize > kMaxPageSize)
            Damaged("the section " + descriptor.Name + " has a page size of " + std::to_string(pageSize));
        if (descriptor.PageCount < 0 || uint64_t(descriptor.PageCount) * 16 > c.Left())
            Damaged("the section " + descriptor.Name + " lists more pages than the map holds");
        // Its pages, a tail and the holes the file's size allows.
        const uint64_t cap = std::min(sectionCap, std::max<uint64_t>((uint64_t(descriptor.PageCount) + 1) * pageSize,
                                                                      uint64_t(length) * kExpansion18));
        if (descriptor.CompressedSize > cap)
            Damaged("the section " + descriptor.Name + " is larger than the file can hold");
        uint64_t total = 0;
        // Adds one page of zeros that has no place in the file, and moves total past it.
        auto addEmpty = [&] {
            DwgLocalSectionMap empty;
            empty.IsEmpty = true;
            empty.Offset = total;
            empty.DecompressedSize = pageSize;
            descriptor.LocalSections.push_back(empty);
            total += pageSize;
        };
        for (int32_t p = 0; p < descriptor.PageCount; ++p) {
            DwgLocalSectionMap page;
            page.Compression = 2;
            page.PageNumber = static_cast<int32_t>(c.RL());
            page.CompressedSize = c.RL();
            page.Offset = c.RLL();
            // Without this limit a damaged offset would make the loop below add empty pages almost
            // without end.
            if (page.Offset > cap)
                Damaged("a page of the section " + descriptor.Name + " starts past its end");
            // Fills a hole before the page. With pages of 0x7400 bytes, a first page at offset
            // 0xE800 is preceded by two empty ones.
            while (total < page.Offset)
                addEmpty();
            page.DecompressedSize = pageSize;
            auto record = header.Records.find(page.PageNumber);
            if (record == header.Records.end())
                throw CadException(ErrorKind::KeyNotFound, "The given key '" + std::to_string(page.PageNumber) +
                                                               "' was not present in the dictionary.");
            // Address and size come from the page map, as the section map knows its pages only by
            // number.
            page.Seeker = record->second.Seeker;
            page.Size = record->second.Size;
            descriptor.LocalSections.push_back(page);
            total += pageSize;
        }
        // A tail of zero bytes has no page of its own: it is zeros up to the section's size.
        while (total < descriptor.CompressedSize)
            addEmpty();
        // Cuts the last page to what the section really holds: 0x7500 bytes in pages of 0x7400
        // leave 0x100 for the second page. The expansion adds up these sizes, so the cut decides
        // the length of the result.
        if (descriptor.CompressedSize % pageSize != 0 && !descriptor.LocalSections.empty())
            descriptor.LocalSections.back().DecompressedSize = descriptor.CompressedSize % pageSize;
        header.AddSection(std::move(descriptor));
    }
}

std::shared_ptr<io::MemoryStream> DwgReader::getSectionBuffer18(DwgFileHeaderAC18 &header, const std::string &name)
{
    std::vector<uint8_t> buffer;
    // The lambda sizes the vector once the total is known and returns its storage; a false result
    // means that the section is not in the file.
    if (!expandSection18(header, name, [&buffer](size_t size) {
            buffer.resize(size);
            return buffer.data();
        }))
        return nullptr;
    return std::make_shared<io::MemoryStream>(std::move(buffer), true);
}

// Expands a whole section into memory the caller provides. Returns false, without calling room or
// alongside, when the section does not exist. Otherwise room is called once with the total size,
// before any thread starts, and alongside runs once on the calling thread. Both are skipped if an
// earlier step throws.
bool DwgReader::expandSection18(DwgFileHeaderAC18 &header, const std::string &name,
                                const std::function<uint8_t *(size_t)> &room, const std::function<void()> &alongside)
{
    auto it = header.Descriptors.find(name);
    if (it == header.Descriptors.end())
        return false;
    const DwgSectionDescriptor &descriptor = it->second;
    uint64_t total = 0;
    for (const auto &map : descriptor.LocalSections)
        total += map.DecompressedSize;
    if (total > kMaxSection)
        Damaged("the section " + name + " is too large");
    // Each page is read and, when compressed, expanded straight into its place, on several
    // threads over a file that can be read at an offset from any thread. A failure is the one
    // the first failing page meets, as when the pages are read one by one.
    struct Page {
        int64_t seeker = 0;
        // Place and length in the expanded section. The ranges follow one another without overlap,
        // so threads can write them without a lock.
        size_t at = 0, size = 0;
        bool empty = false;
        // Read ahead, in order, from a stream that cannot read at an offset.
        std::vector<uint8_t> data;
        bool loaded = false;
    };
    std::vector<Page> pages;
    pages.reserve(descriptor.LocalSections.size());
    size_t at = 0;
    for (const auto &map : descriptor.LocalSections) {
        Page page;
        page.seeker = map.Seeker;
        page.at = at;
        page.size = static_cast<size_t>(map.DecompressedSize);
        at += page.size;
        page.empty = map.IsEmpty;
        pages.push_back(page);
    }
    const int64_t length = fileLength();
    const std::shared_ptr<io::Stream> &stream = fileStream_->GetStream();
    const bool readsAt = stream->ReadsAt();
    // count bytes at position into bytes.
    auto readInto = [&](int64_t position, uint64_t count, std::vector<uint8_t> &bytes) {
        this->readInto(position, count, bytes, readsAt);
    };
    // The page's compressed data, after its header masked with its own address.
    auto load = [&](const Page &page, std::vector<uint8_t> &header, std::vector<uint8_t> &data) {
        readInto(page.seeker, 32, header);
        // The mask depends on the page's file address, so the header can be unmasked only with the
        // right one. At address 0x100 the mask is 0x4164526B.
        const uint32_t mask = 0x4164536Bu ^ static_cast<uint32_t>(page.seeker);
        uint32_t words[8];
        for (int w = 0; w < 8; ++w)
            words[w] = Le32(header.data() + 4 * w) ^ mask;
        // Of the eight unmasked words only the third, the length of the stored data, is used here.
        const uint64_t dataSize = words[2];
        if (dataSize > static_cast<uint64_t>(length - page.seeker - 32))
            Damaged("a page of the section " + name + " passes the end of the file");
        readInto(page.seeker + 32, dataSize, data);
    };
    // One slot for each page, sized before the threads start, so each thread writes to slots of
    // its own and no lock is needed.
    std::vector<std::exception_ptr> failures(pages.size());
    if (!readsAt) {
        // Such a stream is read here alone, up to the first page that fails.
        std::vector<uint8_t> header;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].empty) continue;
            try {
                load(pages[i], header, pages[i].data);
                pages[i].loaded = true;
            } catch (...) {
                failures[i] = std::current_exception();
                // Later pages stay unloaded. The earlier ones are still expanded, since one of
                // them may fail there and would then be the first failure.
                break;
            }
        }
    }
    // Each page's range is written whole (its bytes, then zeros), so the room need not be cleared.
    uint8_t *const buffer = room(at);
    const bool compressed = descriptor.IsCompressed();
    // The decompressor is limited to the full page size, even for a shortened last page; the copy
    // below then cuts the output to that page's own length.
    const size_t limit = static_cast<size_t>(descriptor.DecompressedSize);
    // Handles the pages from begin up to but not including end. The three vectors live outside the
    // loop so that their memory is used again from page to page.
    auto expand = [&](size_t begin, size_t end) {
        std::vector<uint8_t> header, data, out;
        for (size_t i = begin; i < end; ++i) {
            const Page &page = pages[i];
            size_t n = 0;
            if (!page.empty) {
                // A page of a stream read ahead that was not read lies past the failing one.
                if (!readsAt && !page.loaded) return;
                try {
                    if (readsAt) load(page, header, data);
                    const std::vector<uint8_t> &in = readsAt ? data : page.data;
                    const uint8_t *from = in.data();
                    n = std::min(in.size(), page.size);
                    if (compressed) {
                        out.clear();
                        DwgLZ77AC18Decompressor::DecompressBytes(in.data(), in.size(), out, limit);
                        from = out.data();
                        n = std::min(out.size(), page.size);
                    }
                    // Nothing is copied for n = 0, where the source pointer of an empty vector may
                    // be null.
                    if (n) std::memcpy(buffer + page.at, from, n);
                } catch (...) {
                    // An exception that left a thread's function would end the process, so it is
                    // stored instead. The rest of this part can be dropped, since later pages
                    // could not be the first failure.
                    failures[i] = std::current_exception();
                    return;
                }
            }
            // Clears what the data did not cover; for an empty page that is the whole range.
            if (n < page.size) std::memset(buffer + page.at + n, 0, page.size - n);
        }
    };
    const size_t threads =
        at >= (size_t(4) << 20) ? std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 12) : 1;
    // Rounded up so that no page is left over: 100 pages on 12 threads give parts of 9, eleven
    // full ones and a last one with a single page.
    const size_t part = (pages.size() + threads - 1) / std::max<size_t>(threads, 1);
    std::vector<std::thread> helpers;
    // With work of its own alongside, the calling thread leaves every part to the helpers.
    const size_t first = alongside && threads > 1 ? 0 : std::min(pages.size(), part);
    for (size_t begin = first; begin < pages.size(); begin += part) {
        const size_t end = std::min(pages.size(), begin + part);
        try {
            helpers.emplace_back(expand, begin, end);
        } catch (...) {
            // If the system refuses another thread, the calling thread does that part itself,
            // which is slower but gives the same bytes.
            expand(begin, end);
        }
    }
    std::exception_ptr besides;
    if (alongside) {
        try {
            alongside();
        } catch (...) {
            // Kept until the helpers are joined, because destroying a thread object that is still
            // joinable ends the process.
            besides = std::current_exception();
        }
    }
    // Does nothing when the helpers were given every part, as first is zero then.
    expand(0, first);
    for (std::thread &helper : helpers)
        helper.join();
    // The work alongside stands for what was read before the section: its failure comes first.
    if (besides)
        std::rethrow_exception(besides);
    // Going through the slots in page order makes the reported failure independent of which thread
    // met its own first.
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return true;
}

// ---- R2007 --------------------------------------------------------------------------------

void DwgReader::ReedSolomonDecoding(const uint8_t *encoded, size_t encodedSize, uint8_t *decoded, size_t decodedSize,
                                    int factor, int blockSize)
{
    // Takes interleaved blocks apart: byte k of block i is stored at i + k * factor. With a factor
    // of 3 and 239 data bytes a block, decoded[1] comes from encoded[3] and decoded[239] from
    // encoded[1]. Only data bytes are copied and the parity behind them is not looked at.
    size_t at = 0;
    // Stops as soon as decoded is full, so the last block may give fewer than blockSize bytes.
    for (int i = 0; i < factor && static_cast<size_t>(i) < encodedSize && at < decodedSize; ++i) {
        const size_t n = std::min<size_t>(static_cast<size_t>(blockSize), decodedSize - at);
        for (size_t k = 0; k < n; ++k) {
            const size_t from = static_cast<size_t>(i) + k * static_cast<size_t>(factor);
            if (from >= encodedSize)
                throw CadException(ErrorKind::IndexOutOfRange, "The DWG file is damaged: a protected block ends early.");
            decoded[at++] = encoded[from];
        }
    }
}

// Copies the data out first, as if nothing were damaged, and then overwrites just those blocks
// that could be corrected. A block beyond repair keeps its stored bytes and is counted in the
// result, so the caller decides how to go on.
size_t DwgReader::ReedSolomonRepairing(const uint8_t *encoded, size_t encodedSize, uint8_t *decoded, size_t decodedSize,
                                       int factor, const DwgReedSolomon &code)
{
    ReedSolomonDecoding(encoded, encodedSize, decoded, decodedSize, factor, code.DataSize());
    const size_t k = static_cast<size_t>(code.DataSize());
    const size_t step = static_cast<size_t>(factor);
    uint8_t block[DwgReedSolomon::kBlockSize];
    // Collects one block with its parity from the interleaved bytes. It has no bounds check, so it
    // may be used only for blocks that passed the test for being whole.
    auto gather = [&](size_t i) {
        for (size_t j = 0; j < DwgReedSolomon::kBlockSize; ++j)
            block[j] = encoded[i + j * step];
    };
    // The whole blocks that are no codewords; a block cut short is taken as stored.
    std::vector<size_t> damaged;
    size_t whole = 0;
    for (size_t i = 0; i < step && i * k < decodedSize; ++i) {
        if (i + (DwgReedSolomon::kBlockSize - 1) * step >= encodedSize)
            continue;
        ++whole;
        gather(i);
        if (!code.IsCodeword(block))
            damaged.push_back(i);
    }
    // Every block of several failing means a writer that left the parity out: nothing to repair.
    if (damaged.empty() || (whole >= 2 && damaged.size() == whole))
        return 0;
    size_t unrepaired = 0;
    for (size_t i : damaged) {
        gather(i);
        int repaired = 0;
        // The first k bytes of a block are its data. The last block may reach past the end of
        // decoded, hence the shorter copy.
        if (code.Correct(block, repaired))
            std::memcpy(decoded + i * k, block, std::min(k, decodedSize - i * k));
        else
            ++unrepaired;
    }
    return unrepaired;
}

// Damage that cannot be repaired is a warning and not an error; the caller goes on with the bytes
// as stored, and nothing is sent for zero blocks.
void DwgReader::warnUnrepaired(size_t blocks, const std::string &what)
{
    if (blocks > 0)
        triggerNotification("The DWG file is damaged: " + std::to_string(blocks) + " protected block" +
                                (blocks == 1 ? "" : "s") + " of " + what + " could not be repaired.",
                            io::NotificationType::Warning);
}

// Fetches and expands one R2007 system page, such as the page map or the section map. The encoded
// length is not stored but worked out from the compressed size and the correction factor.
std::vector<uint8_t> DwgReader::getPageBuffer(uint64_t pageOffset, uint64_t compressedSize, uint64_t uncompressedSize,
                                              uint64_t correctionFactor, const char *what)
{
    const int blockSize = DwgReedSolomon::SystemPages().DataSize();
    const uint64_t length = static_cast<uint64_t>(fileLength());
    // These limits come first so that the products further down stay small enough not to wrap in
    // 64 bits.
    if (compressedSize > length || correctionFactor == 0 || correctionFactor > 255 ||
        uncompressedSize > std::min<uint64_t>(kMaxMap21, compressedSize * kExpansion21 + 0x1000))
        Damaged("a map of the file has impossible sizes");
    // The size is rounded up to a multiple of 8, multiplied and split into blocks. With 239 data
    // bytes to a block, a compressed size of 100 and a factor of 3 give 104 * 3 = 312 bytes, thus
    // 2 blocks or 510 encoded bytes.
    const uint64_t v = ((compressedSize + 7) & ~uint64_t(7)) * correctionFactor;
    const uint64_t blocks = (v + static_cast<uint64_t>(blockSize) - 1) / static_cast<uint64_t>(blockSize);
    if (pageOffset > length || blocks * 255 > length)
        Damaged("a map of the file lies outside it");
    // Page offsets count from the end of the first 0x480 bytes, which are the 0x80 of plain fields
    // and the 0x400 of the encoded header.
    const std::vector<uint8_t> encoded = readAt(static_cast<int64_t>(pageOffset + 0x480), blocks * 255);
    std::vector<uint8_t> decoded(static_cast<size_t>(v));
    warnUnrepaired(ReedSolomonRepairing(encoded.data(), encoded.size(), decoded.data(), decoded.size(),
                                        static_cast<int>(blocks), DwgReedSolomon::SystemPages()),
                   what);
    std::vector<uint8_t> out(static_cast<size_t>(uncompressedSize));
    // Only the first compressedSize bytes are the compressed map; the rest of decoded comes from
    // the rounding and the factor.
    DwgLZ77AC21Decompressor::Decompress(decoded.data(), 0, static_cast<size_t>(compressedSize), out.data(), out.size());
    return out;
}

void DwgReader::readFileHeaderAC21(DwgFileHeaderAC21 &header)
{
    const std::vector<uint8_t> meta = readAt(0, 0x80);
    readFileMetaData(header, meta.data());
    const std::vector<uint8_t> area = readAt(0x80, 0x400);
    // Three interleaved blocks of 239 data bytes each make the 717 bytes.
    std::vector<uint8_t> decoded(717);
    warnUnrepaired(ReedSolomonRepairing(area.data(), area.size(), decoded.data(), decoded.size(), 3,
                                        DwgReedSolomon::SystemPages()),
                   "the file header");
    const int32_t compressedLength = static_cast<int32_t>(Le32(decoded.data() + 0x18));
    if (compressedLength < 0)
        throw CadException(ErrorKind::NotImplemented, "Uncompressed R2007 file headers are not implemented.");
    // The compressed fields start at 0x20, which leaves them at most 717 - 32 = 685 bytes.
    if (static_cast<size_t>(compressedLength) > decoded.size() - 0x20)
        Damaged("the file header's data passes its area");
    std::vector<uint8_t> fields(Dwg21CompressedMetadata::kFieldCount * 8);
    DwgLZ77AC21Decompressor::Decompress(decoded.data(), 0x20, static_cast<size_t>(compressedLength), fields.data(),
                                        fields.size());
    Dwg21CompressedMetadata &m = header.CompressedMetadata;
    // The metadata is a plain run of 64-bit little-endian values, stored in the order in which
    // Fields() lists them.
    for (int i = 0; i < Dwg21CompressedMetadata::kFieldCount; ++i)
        m.Fields()[i] = Le64(fields.data() + 8 * i);

    // The page map: (size, id) pairs; addresses follow from the sizes.
    {
        const std::vector<uint8_t> map = getPageBuffer(m.PagesMapOffset, m.PagesMapSizeCompressed,
                                                       m.PagesMapSizeUncompressed, m.PagesMapCorrectionFactor, "the page map");
        MapCursor c{map, 0, "the page map"};
        // Addresses start at zero here, not at 0x100 as in R2004; the 0x480 bytes in front are
        // added when a page is read.
        int64_t address = 0;
        const int64_t length = fileLength();
        while (c.Left() >= 16) {
            const int64_t size = static_cast<int64_t>(c.RLL());
            const int64_t id = static_cast<int64_t>(c.RLL());
            // INT64_MIN is refused by name because negating it, as the next line does for negative
            // ids, would overflow.
            if (size < 0 || size > length || address > length || id == INT64_MIN || id > INT32_MAX || id < -INT32_MAX)
                Damaged("the page map lists a page outside the file");
            // A negative id is recorded under its positive number, so unlike the gaps of R2004 it
            // takes part in the duplicate check.
            const int32_t number = static_cast<int32_t>(id < 0 ? -id : id);
            if (!header.Records.emplace(number, DwgSectionLocatorRecord(number, address, size)).second)
                throw CadException(ErrorKind::DuplicateKey,
                                   "An item with the same key has already been added. Key: " + std::to_string(number));
            address += size;
        }
    }

    auto sectionMapPage = header.Records.find(static_cast<int32_t>(m.SectionsMapId));
    // The lookup above narrows the id to 32 bits, so a larger id could hit some other page; this
    // test rejects it even if a record was found.
    if (m.SectionsMapId > INT32_MAX || sectionMapPage == header.Records.end())
        throw CadException(ErrorKind::KeyNotFound,
                           "The given key '" + std::to_string(m.SectionsMapId) + "' was not present in the dictionary.");
    const std::vector<uint8_t> map =
        getPageBuffer(static_cast<uint64_t>(sectionMapPage->second.Seeker), m.SectionsMapSizeCompressed,
                      m.SectionsMapSizeUncompressed, m.SectionsMapCorrectionFactor, "the section map");
    MapCursor c{map, 0, "the section map"};
    const uint64_t sectionCap = kMaxSection;
    // The fixed part of a descriptor is eight 64-bit values, 64 bytes. Fewer bytes than that at
    // the end of the map are ignored.
    while (c.Left() >= 64) {
        DwgSectionDescriptor descriptor;
        descriptor.CompressedSize = c.RLL();
        descriptor.DecompressedSize = c.RLL();
        descriptor.Encrypted = static_cast<int32_t>(c.RLL());
        descriptor.HashCode = c.RLL();
        const int64_t nameLength = static_cast<int64_t>(c.RLL());
        c.RLL();
        descriptor.Encoding = c.RLL();
        const uint64_t pageCount = c.RLL();
        // A page record takes 56 bytes. Dividing what is left by 56, rather than multiplying the
        // count, keeps a huge count from wrapping past the test.
        if (nameLength < 0 || static_cast<uint64_t>(nameLength) > c.Left() || pageCount > c.Left() / 56 ||
            (pageCount > 0 && (descriptor.DecompressedSize == 0 || descriptor.DecompressedSize > kMaxPageSize)))
            Damaged("a section of the section map has impossible sizes");
        const uint64_t cap = std::min(sectionCap, std::max<uint64_t>((pageCount + 1) * descriptor.DecompressedSize,
                                                                      uint64_t(fileLength()) * kExpansion18));
        descriptor.PageCount = static_cast<int32_t>(pageCount);
        const uint8_t *name = c.Take(static_cast<size_t>(nameLength));
        std::u16string units;
        // The length counts bytes of little-endian UTF-16. Zero units, such as a terminator, are
        // dropped so that the name matches the constants used for lookup, and an odd last byte is
        // ignored.
        for (int64_t k = 0; k + 1 < nameLength; k += 2) {
            const char16_t u = static_cast<char16_t>(name[k] | name[k + 1] << 8);
            if (u != 0)
                units.push_back(u);
        }
        descriptor.Name = io::Utf16ToUtf8(units);
        uint64_t position = 0;
        for (uint64_t p = 0; p < pageCount; ++p) {
            DwgLocalSectionMap page;
            page.Compression = 2;
            page.Offset = c.RLL();
            page.Size = static_cast<int64_t>(c.RLL());
            page.PageNumber = static_cast<int32_t>(c.RLL());
            page.DecompressedSize = c.RLL();
            page.CompressedSize = c.RLL();
            page.Checksum = c.RLL();
            page.CRC = c.RLL();
            // The descriptor's page size is no bound: other programs write pages somewhat larger.
            if (page.Offset > cap || page.DecompressedSize > kMaxPageSize ||
                page.DecompressedSize > page.CompressedSize * kExpansion21 + 0x1000)
                Damaged("a page of the section " + descriptor.Name + " has impossible sizes");
            // A hole becomes one empty entry of exactly its length, where R2004 sections are
            // filled in steps of a page.
            if (position < page.Offset) {
                DwgLocalSectionMap empty;
                empty.IsEmpty = true;
                empty.Offset = position;
                empty.DecompressedSize = page.Offset - position;
                descriptor.LocalSections.push_back(empty);
            }
            descriptor.LocalSections.push_back(page);
            // Moves on by the page's own size and not by the descriptor's, since the two can
            // differ.
            position = page.Offset + page.DecompressedSize;
        }
        // A descriptor without a name cannot be looked up, so it is left out; its pages were still
        // read to bring the cursor to the next descriptor.
        if (nameLength > 0)
            header.AddSection(std::move(descriptor));
    }
}

// Appends the pages to one buffer in the order of the section map, one at a time. A missing
// section gives null, while a page number unknown to the page map throws.
std::shared_ptr<io::MemoryStream> DwgReader::getSectionBuffer21(DwgFileHeaderAC21 &header, const std::string &name)
{
    auto it = header.Descriptors.find(name);
    if (it == header.Descriptors.end())
        return nullptr;
    const DwgSectionDescriptor &descriptor = it->second;
    uint64_t total = 0;
    for (const auto &map : descriptor.LocalSections)
        total += map.DecompressedSize;
    // The sum is tested before the buffer grows, as many pages of an allowed size can still add up
    // to too much.
    if (total > kMaxSection)
        Damaged("the section " + name + " is too large");
    std::vector<uint8_t> buffer;
    for (const auto &map : descriptor.LocalSections) {
        if (map.IsEmpty) {
            buffer.resize(buffer.size() + map.DecompressedSize, 0);
            continue;
        }
        auto record = header.Records.find(map.PageNumber);
        if (record == header.Records.end())
            throw CadException(ErrorKind::KeyNotFound,
                               "The given key '" + std::to_string(map.PageNumber) + "' was not present in the dictionary.");
        std::vector<uint8_t> page = readAt(record->second.Seeker + 0x480, static_cast<uint64_t>(record->second.Size));
        // With this encoding the page is split into interleaved Reed-Solomon blocks of 251 data
        // bytes; with another one its bytes are used as stored.
        if (descriptor.Encoding && *descriptor.Encoding == 4) {
            const uint64_t v = (map.CompressedSize + 7) & ~uint64_t(7);
            // Rounds up to whole blocks: 1000 bytes take (1000 + 250) / 251 = 4 blocks, which hold
            // 1004.
            const uint64_t blocks = (v + 250) / 251;
            if (blocks * 251 > page.size() * 2 + 251 || v > page.size())
                Damaged("a page of the section " + name + " is shorter than its data");
            std::vector<uint8_t> plain(static_cast<size_t>(blocks * 251));
            warnUnrepaired(ReedSolomonRepairing(page.data(), page.size(), plain.data(), plain.size(),
                                                static_cast<int>(blocks), DwgReedSolomon::DataPages()),
                           "the section " + name);
            page = std::move(plain);
        }
        // Equal sizes mean that the page was stored without compression, so it goes to the copy
        // below.
        if (map.CompressedSize != map.DecompressedSize) {
            if (map.CompressedSize > page.size())
                Damaged("a page of the section " + name + " is shorter than its data");
            // The offset is kept instead of a pointer, because the resize may move the buffer.
            const size_t at = buffer.size();
            buffer.resize(at + map.DecompressedSize, 0);
            DwgLZ77AC21Decompressor::Decompress(page.data(), 0, static_cast<size_t>(map.CompressedSize),
                                                buffer.data() + at, static_cast<size_t>(map.DecompressedSize));
        } else {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(map.DecompressedSize, page.size()));
            buffer.insert(buffer.end(), page.begin(), page.begin() + static_cast<ptrdiff_t>(n));
            // A page that is shorter than its stated size is filled up with zeros, so the
            // following pages keep their offsets.
            buffer.resize(buffer.size() + (map.DecompressedSize - n), 0);
        }
    }
    return std::make_shared<io::MemoryStream>(std::move(buffer), true);
}

// ---- sections -----------------------------------------------------------------------------

std::shared_ptr<io::MemoryStream> DwgReader::GetSectionBuffer(const std::string &name)
{
    // Tests the header types from the most derived one down, as an R2007 header would also match
    // the R2004 case. The result is null for a section the file does not have.
    DwgFileHeader &header = FileHeader();
    if (auto *ac21 = dynamic_cast<DwgFileHeaderAC21 *>(&header))
        return getSectionBuffer21(*ac21, name);
    if (auto *ac18 = dynamic_cast<DwgFileHeaderAC18 *>(&header))
        return getSectionBuffer18(*ac18, name);
    return getSectionBuffer15(dynamic_cast<DwgFileHeaderAC15 &>(header), name);
}

std::unique_ptr<DwgStreamReaderBase> DwgReader::GetSectionStream(const std::string &name)
{
    DwgFileHeader &header = FileHeader();
    if (!dynamic_cast<DwgFileHeaderAC18 *>(&header)) {
        // R13-R2000: a reader on the file itself, at the section's address.
        auto &records = dynamic_cast<DwgFileHeaderAC15 &>(header).Records;
        const auto number = DwgSectionDefinition::GetSectionLocatorByName(name);
        if (!number)
            return nullptr;
        auto it = records.find(*number);
        if (it == records.end())
            return nullptr;
        if (it->second.Seeker < 0 || it->second.Seeker > fileLength())
            Damaged("the section " + name + " lies outside the file");
        // This reader works on the shared file stream and is not told the section's size, so
        // reading past the section's end is not stopped here. Positions in it count from the start
        // of the file.
        auto reader = DwgStreamReaderBase::GetStreamHandler(header.AcadVersion, fileStream_->GetStream(), encoding_);
        reader->SetPosition(it->second.Seeker);
        return reader;
    }
    auto buffer = GetSectionBuffer(name);
    if (!buffer)
        return nullptr;
    // From R2004 on the reader gets a buffer of its own, with positions counted from the start of
    // the section.
    return DwgStreamReaderBase::GetStreamHandler(header.AcadVersion, buffer, encoding_);
}

} // namespace ostrel::dwg
