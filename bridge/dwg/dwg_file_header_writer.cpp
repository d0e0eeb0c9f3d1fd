/*
 * Lays out a DWG container on a seekable stream. The R13 to R2000 writer holds its sections in
 * memory and writes them in WriteFile, once their addresses can be worked out. The R2004 writer
 * sends a section's pages to the stream as it is added, behind 0x100 reserved bytes; its WriteFile
 * then appends the section map, the page map and a header copy, and goes back to fill the reserved
 * bytes. Sections must therefore be added before WriteFile. DwgPagePipeline compresses pages on
 * threads while a section still grows, and its Finish returns the page list that one AddSection
 * overload accepts.
 */
#include "dwg/dwg_file_header_writer.h"

#include "dwg/dwg_preview_section.h"

#include "document/cad_utils.h"
#include "dwg/crc.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_reader.h"
#include "io/cad_exception.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace ostrel::dwg {

namespace {

// The page AddSection compressed ahead for the next craeteLocalSection, or null.
thread_local DwgCompressedPage *tPrecompressed = nullptr;

// Compresses a page and sums the compressed bytes, as a page is written.
void CompressPage(DwgLZ77AC18Compressor &compressor, const uint8_t *bytes, size_t size, DwgCompressedPage &page)
{
    // The pipeline may compress the same page twice, so an earlier result is dropped first.
    page.Bytes.clear();
    compressor.CompressBytes(bytes, size, page.Bytes);
    // Seed 0 over the compressed bytes, the same sum craeteLocalSection takes when it compresses a
    // page itself. The two have to agree, since it goes into the page header either way.
    page.Checksum = DwgCheckSumCalculator::Calculate(0, page.Bytes.data(), 0, page.Bytes.size());
}

} // namespace

namespace {

void Put32(std::vector<uint8_t> &b, uint32_t v)
{
    // Low byte first: 0x7400 becomes 00 74 00 00.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t> &b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put64(std::vector<uint8_t> &b, uint64_t v)
{
    Put32(b, static_cast<uint32_t>(v));
    Put32(b, static_cast<uint32_t>(v >> 32));
}

void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    // Overwrites four bytes that must already exist; nothing is appended, so at + 4 may not pass
    // the end.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A section with no stream counts as empty.
std::vector<uint8_t> ContentOf(io::MemoryStream *stream) { return stream ? stream->ToArray() : std::vector<uint8_t>{}; }

} // namespace

// ---- base ---------------------------------------------------------------------------------

template <class THeader>
DwgFileHeaderWriterBase<THeader>::DwgFileHeaderWriterBase(std::shared_ptr<io::Stream> stream,
                                                          std::shared_ptr<const io::Encoding> encoding,
                                                          std::shared_ptr<document::CadDocument> document)
    : _fileHeader(document && document->Header() ? document->Header()->Version() : document::ACadVersion::Unknown),
      _document(std::move(document)), _encoding(std::move(encoding)), _stream(std::move(stream))
{
    if (!_stream || !_stream->CanSeek() || !_stream->CanWrite())
        throw CadException(ErrorKind::InvalidArgument, "The output stream must allow seeking and writing.", "stream");
    // A null document gets this far because the initializer list falls back to the Unknown version
    // instead of reading through the pointer.
    if (!_document || !_document->Header())
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "document");
    _version = _document->Header()->Version();
}

template <class THeader>
int DwgFileHeaderWriterBase<THeader>::getFileCodePage() const
{
    const io::CodePage codePage = document::CadUtils::GetCodePage(_document->Header()->CodePage());
    const int index = document::CadUtils::GetCodeIndex(codePage);
    // An index of 0 or less is replaced by 30, so the header gets a positive code.
    return index <= 0 ? 30 : index;
}

template <class THeader>
void DwgFileHeaderWriterBase<THeader>::applyMagicSequence(std::vector<uint8_t> &bytes)
{
    const auto &m = DwgCheckSumCalculator::MagicSequence();
    if (bytes.size() > m.size())
        throw CadException(ErrorKind::ArgumentOutOfRange, "At most 256 bytes are scrambled.", "bytes");
    // XOR undoes itself: a second pass over the scrambled bytes gives the plain ones back.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= m[i];
}

template <class THeader>
void DwgFileHeaderWriterBase<THeader>::applyMask(std::vector<uint8_t> &bytes, size_t start, size_t length) const
{
    // The mask depends on where the stream stands, so this must run when the next write is the
    // masked header. At position 0x100 the mask is 0x4164536B ^ 0x100 = 0x4164526B, applied low
    // byte first.
    const uint32_t mask = 0x4164536Bu ^ static_cast<uint32_t>(_stream->Position());
    // Whole groups of four are masked; one to three bytes left at the end would stay as they are.
    for (size_t i = start; i + 4 <= start + length; i += 4)
        for (int k = 0; k < 4; ++k)
            bytes[i + k] ^= static_cast<uint8_t>(mask >> (8 * k));
}

template <class THeader>
bool DwgFileHeaderWriterBase<THeader>::checkEmptyBytes(const std::vector<uint8_t> &bytes, size_t start, size_t length)
{
    return std::all_of(bytes.begin() + static_cast<ptrdiff_t>(start),
                       bytes.begin() + static_cast<ptrdiff_t>(start + length), [](uint8_t b) { return b == 0; });
}

template <class THeader>
void DwgFileHeaderWriterBase<THeader>::writeMagicNumber()
{
    const auto &m = DwgCheckSumCalculator::MagicSequence();
    // Bytes up to the next multiple of 32. At position 261 the remainder is 5 and 27 bytes bring
    // it to 288; the outer remainder turns 32 into 0 when the position is already aligned.
    const int64_t pad = (32 - _stream->Position() % 32) % 32;
    _stream->Write(m.data(), static_cast<size_t>(pad));
}

// The member templates are defined in this source file, so these instantiations are what other
// files link against. Another header type needs its own line here.
template class DwgFileHeaderWriterBase<DwgFileHeaderAC15>;
template class DwgFileHeaderWriterBase<DwgFileHeaderAC18>;

// ---- R13 to R2000 -------------------------------------------------------------------------

DwgFileHeaderWriterAC15::DwgFileHeaderWriterAC15(std::shared_ptr<io::Stream> stream,
                                                 std::shared_ptr<const io::Encoding> encoding,
                                                 std::shared_ptr<document::CadDocument> document)
    : DwgFileHeaderWriterBase(std::move(stream), std::move(encoding), std::move(document))
{
    using D = DwgSectionDefinition;
    // The order of this list is the order of the sections in the file: HandleSectionOffset and
    // WriteFile both walk it to work out addresses.
    for (const char *name : {D::AuxHeader, D::Preview, D::Header, D::Classes, D::AcDbObjects, D::Handles,
                             D::ObjFreeSpace, D::Template})
        _records.emplace_back(name, DwgSectionLocatorRecord(D::GetSectionLocatorByName(name)));
}

DwgSectionLocatorRecord &DwgFileHeaderWriterAC15::record(const std::string &name)
{
    for (auto &r : _records)
        if (r.first == name)
            return r.second;
    throw CadException(ErrorKind::KeyNotFound, "The given key '" + name + "' was not present in the dictionary.");
}

// Gives the address WriteFile will assign to the object section. The sections before it must
// already be added at their final length: one still missing counts as 0 and makes the result too
// small.
int32_t DwgFileHeaderWriterAC15::HandleSectionOffset() const
{
    // The length of the header WriteFile builds: 25 bytes up to the locator count, with a version
    // name of six characters, six locators of 9 bytes, 2 of CRC and 16 of sentinel, so 25 + 54 + 2
    // + 16 = 97.
    int64_t offset = 97;
    for (const auto &r : _records) {
        if (r.first == DwgSectionDefinition::AcDbObjects)
            break;
        offset += r.second.Stream ? r.second.Stream->Length() : 0;
    }
    return static_cast<int32_t>(offset);
}

void DwgFileHeaderWriterAC15::AddSection(const std::string &name, std::shared_ptr<io::MemoryStream> stream, bool,
                                         int32_t)
{
    // The stream is just held, and a second call with the same name replaces it. Length and bytes
    // are taken in WriteFile. An unknown name throws in record.
    record(name).Stream = std::move(stream);
}

void DwgFileHeaderWriterAC15::WriteFile()
{
    int64_t address = 97;
    // Addresses are settled before anything is written, because the header in front lists them.
    // With 123 bytes in the first section, the second starts at 97 + 123 = 220.
    for (auto &r : _records) {
        r.second.Seeker = address;
        r.second.Size = r.second.Stream ? r.second.Stream->Length() : 0;
        address += r.second.Size;
    }
    // The preview needs its own file address, known just now, and must get it before its bytes are
    // copied out below. Its length has to stay the same, as the addresses after it are already
    // set.
    if (auto &preview = record(DwgSectionDefinition::Preview); preview.Stream)
        DwgPreviewWriter::AddPreviewAddress(*preview.Stream, preview.Seeker);
    std::vector<uint8_t> h;
    const std::string name = VersionName(_version);
    h.insert(h.end(), name.begin(), name.end());
    for (uint8_t b : {0, 0, 0, 0, 0, 0x0F, 0x01})
        h.push_back(b);
    Put32(h, static_cast<uint32_t>(record(DwgSectionDefinition::Preview).Seeker));
    h.push_back(0x1B);
    h.push_back(0x19);
    Put16(h, static_cast<uint16_t>(getFileCodePage()));
    Put32(h, 6);
    // Locators are written by number, not in file order, so the list is searched again for each
    // number. A record without a number differs from any int and is passed over, though its bytes
    // are still written.
    for (int number = 0; number < 6; ++number) {
        for (const auto &r : _records) {
            if (r.second.Number != number)
                continue;
            h.push_back(static_cast<uint8_t>(number));
            Put32(h, static_cast<uint32_t>(r.second.Seeker));
            Put32(h, static_cast<uint32_t>(r.second.Size));
        }
    }
    // The CRC covers what has been gathered so far, so it is added before the sentinel.
    Put16(h, CRC::ApplyCrc8(0xC0C1, h));
    const io::Bytes &sentinel = DwgFileHeaderAC15::EndSentinel();
    h.insert(h.end(), sentinel.begin(), sentinel.end());
    // The addresses count from 0 and there is no seek here, so the stream has to stand at its
    // start.
    _stream->Write(h.data(), h.size());
    // The same walk as the one that set the addresses, without gaps, so the bytes land where the
    // locators point.
    for (auto &r : _records) {
        if (r.second.Number)
            _fileHeader.Records[*r.second.Number] = r.second;
        const std::vector<uint8_t> bytes = ContentOf(r.second.Stream.get());
        _stream->Write(bytes.data(), bytes.size());
    }
    _stream->Flush();
}

// ---- R2004 and later ----------------------------------------------------------------------

DwgFileHeaderWriterAC18::DwgFileHeaderWriterAC18(std::shared_ptr<io::Stream> stream,
                                                 std::shared_ptr<const io::Encoding> encoding,
                                                 std::shared_ptr<document::CadDocument> document)
    : DwgFileHeaderWriterBase(std::move(stream), std::move(encoding), std::move(document))
{
    // Holds the place of the file header, which is known only at the end; writeFileMetaData
    // overwrites it. The first page then starts at 0x100, already a multiple of 32.
    const std::vector<uint8_t> zeros(0x100, 0);
    _stream->Write(zeros.data(), zeros.size());
}

namespace {

// The pages a section of the bytes takes: the whole ones and a last part unless it is all zeros.
size_t PageCount(const uint8_t *content, size_t size, size_t page)
{
    // With pages of 29696 bytes, 60000 bytes give 2 whole pages and a rest of 608: 3 pages, or 2
    // if the rest is all zeros. Whole pages count even when they are zeros, and no bytes give 0.
    const size_t full = size / page;
    const uint8_t *rest = content + full * page;
    return full + (std::any_of(rest, content + size, [](uint8_t b) { return b != 0; }) ? 1 : 0);
}

} // namespace

std::vector<DwgCompressedPage> DwgFileHeaderWriterAC18::CompressPages(const uint8_t *content, size_t size,
                                                                     int32_t pageSize)
{
    if (pageSize <= 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The page size must be positive.", "pageSize");
    const size_t page = static_cast<size_t>(pageSize);
    const size_t count = PageCount(content, size, page);
    // Pages compress independently: a large section's pages are compressed on several threads.
    const size_t workers = count >= 8 ? std::min<size_t>(16, std::max(1u, std::thread::hardware_concurrency())) : 1;
    std::vector<DwgCompressedPage> pages;
    // An empty list is not a failure: it tells addSection to compress page by page. Seven pages or
    // fewer end here.
    if (workers <= 1)
        return pages;
    // Sized before the threads start, so a worker writes to its own elements without a lock and
    // the vector does not move under it.
    pages.resize(count);
    std::vector<std::thread> threads;
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&](size_t w) {
        try {
            DwgLZ77AC18Compressor compressor;
            std::vector<uint8_t> bytes;
            // Workers step through the pages in strides: with 4 workers and 10 pages, worker 1
            // takes 1, 5 and 9. No page is taken twice.
            for (size_t i = w; i < count; i += workers) {
                const size_t at = i * page;
                const size_t n = std::min(page, size - at);
                bytes.assign(content + at, content + at + n);
                // A short last page is filled with zeros, as craeteLocalSection does, so a page
                // comes out the same on either path.
                bytes.resize(page, 0);
                CompressPage(compressor, bytes.data(), bytes.size(), pages[i]);
            }
        } catch (...) {
            // An exception that left a thread would end the program, so the first one is kept and
            // thrown again after the join.
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    for (size_t w = 1; w < workers; ++w) {
        try {
            threads.emplace_back(work, w);
        } catch (const std::system_error &) {
            // Failing to start a thread is no error; the loop after this one does that worker's
            // share.
            break;
        }
    }
    // This thread takes its own share and the shares of workers that could not start.
    for (size_t w = threads.size() + 1; w < workers; ++w)
        work(w);
    work(0);
    // Joined before the failure is thrown: the threads use this function's locals, and destroying
    // a joinable std::thread ends the program.
    for (auto &t : threads) t.join();
    if (failure) std::rethrow_exception(failure);
    return pages;
}

void DwgFileHeaderWriterAC18::AddSection(const std::string &name, std::shared_ptr<io::MemoryStream> stream,
                                         bool compressed, int32_t pageSize)
{
    if (pageSize <= 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The page size must be positive.", "pageSize");
    const std::vector<uint8_t> content = ContentOf(stream.get());
    std::vector<DwgCompressedPage> pages;
    if (compressed)
        pages = CompressPages(content.data(), content.size(), pageSize);
    // The pages go to the stream before this returns, so the order of the AddSection calls is the
    // order in the file.
    addSection(name, content.data(), content.size(), compressed, pageSize, std::move(pages));
}

void DwgFileHeaderWriterAC18::AddSection(const std::string &name, const uint8_t *content, size_t size,
                                         int32_t pageSize, std::vector<DwgCompressedPage> pages)
{
    if (pageSize <= 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The page size must be positive.", "pageSize");
    // The pages must come from these same bytes and this page size. The content is still needed,
    // to count the pages and find their sizes; an empty list has them compressed here.
    addSection(name, content, size, true, pageSize, std::move(pages));
}

void DwgFileHeaderWriterAC18::addSection(const std::string &name, const uint8_t *content, size_t contentSize,
                                         bool compressed, int32_t pageSize, std::vector<DwgCompressedPage> pages)
{
    DwgSectionDescriptor descriptor(name);
    // The two sizes do not mean what their names say: DecompressedSize takes the length of one
    // page and CompressedSize the plain length of the whole section. writeDescriptors stores them
    // in that sense.
    descriptor.DecompressedSize = static_cast<uint64_t>(pageSize);
    descriptor.CompressedSize = contentSize;
    descriptor.SetCompressedCode(compressed ? 2 : 1);
    // A repeated name throws here, before any of its pages reaches the stream.
    _fileHeader.AddSection(std::move(descriptor));
    DwgSectionDescriptor &added = _fileHeader.GetDescriptor(name);

    const size_t page = static_cast<size_t>(pageSize);
    const size_t full = contentSize / page;
    const size_t rest = contentSize % page;
    const size_t count = PageCount(content, contentSize, page);
    // Pages made from other bytes or with another page size usually differ in number; an empty
    // list means none were made ahead.
    if (!pages.empty() && pages.size() != count)
        throw CadException(ErrorKind::InvalidOperation, "The compressed pages of " + name + " do not match its bytes.");
    // Pages compressed ahead go into room taken at once for them and some of what follows.
    if (auto *memory = dynamic_cast<io::MemoryStream *>(_stream.get()); memory && !pages.empty()) {
        // 64 bytes a page leave room for the 32-byte page header and the padding, and an eighth is
        // added for what follows. Other kinds of stream skip this step.
        size_t bytes = 0;
        for (const auto &p : pages)
            bytes += p.Bytes.size() + 64;
        memory->Reserve(static_cast<size_t>(memory->Position()) + bytes + bytes / 8);
    }
    for (size_t i = 0; i < count; ++i) {
        // craeteLocalSection finds the page through this thread's pointer rather than a parameter,
        // so setting it, the call and the reset stay together on one thread.
        tPrecompressed = pages.empty() ? nullptr : &pages[i];
        craeteLocalSection(added, content, pageSize, i * page, i < full ? page : rest, compressed);
        tPrecompressed = nullptr;
    }
}

void DwgFileHeaderWriterAC18::craeteLocalSection(DwgSectionDescriptor &descriptor, const uint8_t *content,
                                                 int32_t pageSize, size_t offset, size_t size, bool compressed)
{
    std::vector<uint8_t> data;
    uint32_t oda;
    if (compressed && tPrecompressed) {
        // The bytes are moved out, so a page made ahead can be written once.
        data = std::move(tPrecompressed->Bytes);
        oda = tPrecompressed->Checksum;
    } else {
        std::vector<uint8_t> bytes(content + offset, content + offset + size);
        // The page is filled to its full length with zeros before it is compressed or stored,
        // while the map below keeps the real size.
        bytes.resize(static_cast<size_t>(pageSize), 0);
        if (compressed)
            _compressor.CompressBytes(bytes.data(), bytes.size(), data);
        else
            data = std::move(bytes);
        oda = DwgCheckSumCalculator::Calculate(0, data.data(), 0, data.size());
    }

    // Must come before the position is recorded and the header masked, since both depend on where
    // the page starts.
    writeMagicNumber();
    DwgLocalSectionMap map;
    map.Compression = 2;
    map.Offset = offset;
    map.Seeker = _stream->Position();
    // Numbers start at 1 and follow the shared list across sections. WriteFile foretells the
    // numbers of the two maps from this rule.
    map.PageNumber = static_cast<int32_t>(_localSectionsMaps.size()) + 1;
    map.ODA = oda;
    map.CompressedSize = data.size();
    map.DecompressedSize = size;
    const int padding = DwgCheckSumCalculator::CompressionCalculator(static_cast<int64_t>(data.size()));
    // The 32 is the length of the page header below: six 4-byte fields and an 8-byte offset.
    map.PageSize = static_cast<int64_t>(data.size()) + padding + 32;

    auto pageHeader = [&](uint32_t checksum) {
        std::vector<uint8_t> h;
        Put32(h, static_cast<uint32_t>(DwgSectionDescriptor::kPageType));
        Put32(h, static_cast<uint32_t>(descriptor.SectionId));
        Put32(h, static_cast<uint32_t>(map.CompressedSize));
        Put32(h, static_cast<uint32_t>(map.PageSize));
        Put64(h, map.Offset);
        Put32(h, checksum);
        Put32(h, map.ODA);
        return h;
    };
    // The header is built twice: the checksum is taken with 0 in its own field and seeded with the
    // sum of the data, then put in. A check has to zero that field again first.
    const std::vector<uint8_t> unchecked = pageHeader(0);
    map.Checksum = DwgCheckSumCalculator::Calculate(map.ODA, unchecked.data(), 0, unchecked.size());
    std::vector<uint8_t> header = pageHeader(static_cast<uint32_t>(map.Checksum));
    // Masked after the checksum, which covers the plain bytes, and before the write, while the
    // stream still stands at the page's start.
    applyMask(header, 0, header.size());
    _stream->Write(header.data(), header.size());

    _stream->Write(data.data(), data.size());
    // Compressed pages are filled up from the magic sequence. A stored page must need no filling:
    // a page size of 29696, 928 times 32, passes, one of 1000 throws.
    if (compressed) {
        _stream->Write(DwgCheckSumCalculator::MagicSequence().data(), static_cast<size_t>(padding));
    } else if (padding != 0) {
        throw CadException(ErrorKind::InvalidOperation,
                           "A stored page of " + descriptor.Name + " is not a multiple of 32 bytes long.");
    }
    descriptor.PageCount++;
    map.Size = _stream->Position() - map.Seeker;
    // Two copies are kept: the descriptor's for the section map and the shared list's for the page
    // map. A later change to one does not reach the other.
    descriptor.LocalSections.push_back(map);
    _localSectionsMaps.push_back(map);
}

// Writes a map page: a 20-byte header, not masked, and the compressed content. The sizes and
// checksum are set in the record passed in. Aligning the stream before and after is left to the
// callers.
void DwgFileHeaderWriterAC18::compressChecksum(DwgLocalSectionMap &page, const std::vector<uint8_t> &content)
{
    page.DecompressedSize = content.size();
    std::vector<uint8_t> data;
    _compressor.CompressBytes(content.data(), content.size(), data);
    page.CompressedSize = data.size();
    auto header = [&](uint32_t checksum) {
        std::vector<uint8_t> h;
        Put32(h, static_cast<uint32_t>(page.SectionMap));
        Put32(h, static_cast<uint32_t>(page.DecompressedSize));
        Put32(h, static_cast<uint32_t>(page.CompressedSize));
        Put32(h, 2);
        Put32(h, checksum);
        return h;
    };
    const std::vector<uint8_t> unchecked = header(0);
    uint32_t checksum = DwgCheckSumCalculator::Calculate(0, unchecked.data(), 0, unchecked.size());
    // The sum of the header, taken with a zero checksum field, is the seed for the sum of the
    // data. This is the reverse of a section page, where the data comes first.
    checksum = DwgCheckSumCalculator::Calculate(checksum, data.data(), 0, data.size());
    page.Checksum = checksum;
    const std::vector<uint8_t> h = header(checksum);
    _stream->Write(h.data(), h.size());
    _stream->Write(data.data(), data.size());
}

void DwgFileHeaderWriterAC18::writeDescriptors()
{
    std::vector<uint8_t> c;
    const uint32_t count = static_cast<uint32_t>(_fileHeader.DescriptorOrder.size());
    Put32(c, count);
    Put32(c, 2);
    Put32(c, 0x7400);
    Put32(c, 0);
    Put32(c, count);
    for (const std::string &name : _fileHeader.DescriptorOrder) {
        const DwgSectionDescriptor &d = _fileHeader.GetDescriptor(name);
        Put64(c, d.CompressedSize);
        Put32(c, static_cast<uint32_t>(d.PageCount));
        Put32(c, static_cast<uint32_t>(d.DecompressedSize));
        Put32(c, 1);
        Put32(c, static_cast<uint32_t>(d.CompressedCode()));
        Put32(c, static_cast<uint32_t>(d.SectionId));
        Put32(c, static_cast<uint32_t>(d.Encrypted));
        std::vector<uint8_t> text = io::TextEncoding::Windows1252()->GetBytes(d.Name);
        // The name field is fixed at 64 bytes: a shorter name is filled with zeros and a longer
        // one is cut.
        text.resize(64, 0);
        c.insert(c.end(), text.begin(), text.end());
        for (const auto &page : d.LocalSections) {
            if (page.PageNumber < 1)
                continue;
            Put32(c, static_cast<uint32_t>(page.PageNumber));
            Put32(c, static_cast<uint32_t>(page.CompressedSize));
            Put64(c, page.Offset);
        }
    }
    writeMagicNumber();
    DwgLocalSectionMap entry(0x4163003B);
    entry.Seeker = _stream->Position();
    compressChecksum(entry, c);
    const auto &m = DwgCheckSumCalculator::MagicSequence();
    // Fills the map page to a multiple of 32 so that the next one follows without a gap: 120 bytes
    // written get 8 more.
    const int64_t pad = (32 - (_stream->Position() - entry.Seeker) % 32) % 32;
    _stream->Write(m.data(), static_cast<size_t>(pad));
    entry.Size = _stream->Position() - entry.Seeker;
    entry.PageNumber = static_cast<int32_t>(_localSectionsMaps.size()) + 1;
    _localSectionsMaps.push_back(entry);
}

void DwgFileHeaderWriterAC18::writeRecords()
{
    writeMagicNumber();
    DwgLocalSectionMap entry(0x41630E3B);
    entry.PageNumber = static_cast<int32_t>(_localSectionsMaps.size()) + 1;
    entry.Seeker = _stream->Position();
    // The page map lists itself, so its size is settled before its content exists: 8 bytes an
    // entry, rounded up to 32. Ten entries take 80 bytes and give 96.
    const int64_t a = static_cast<int64_t>(_localSectionsMaps.size()) + 1;
    entry.Size = (8 * a + 31) / 32 * 32;
    _localSectionsMaps.push_back(entry);
    std::vector<uint8_t> c;
    // Pages are listed in file order with number and size but no address, so a reader finds an
    // address by adding up the sizes before it.
    for (const auto &page : _localSectionsMaps) {
        Put32(c, static_cast<uint32_t>(page.PageNumber));
        Put32(c, static_cast<uint32_t>(page.Size));
    }
    // The stored record is passed, not the local copy, so the sizes and checksum end up in the
    // list.
    compressChecksum(_localSectionsMaps.back(), c);
    _fileHeader.GapAmount = 0;
    _fileHeader.LastPageId = entry.PageNumber;
    // Counted from the end of the reserved 0x100 bytes, not from the start of the file.
    _fileHeader.LastSectionAddr = static_cast<uint64_t>(entry.Size + entry.Seeker - 0x100);
    _fileHeader.SectionAmount = static_cast<uint32_t>(a - 1);
    _fileHeader.PageMapAddress = static_cast<uint64_t>(entry.Seeker);
}

// Returns the 0x6C bytes that are written twice. It reads fields set by WriteFile, writeRecords
// and writeFileMetaData, so it can run only after them.
std::vector<uint8_t> DwgFileHeaderWriterAC18::writeFileHeader()
{
    std::vector<uint8_t> b;
    const std::string id = "AcFssFcAJMB";
    b.insert(b.end(), id.begin(), id.end());
    b.push_back(0);
    Put32(b, 0);
    Put32(b, 0x6C);
    Put32(b, 4);
    Put32(b, static_cast<uint32_t>(_fileHeader.RootTreeNodeGap));
    Put32(b, static_cast<uint32_t>(_fileHeader.LeftGap));
    Put32(b, static_cast<uint32_t>(_fileHeader.RigthGap));
    Put32(b, 1);
    Put32(b, static_cast<uint32_t>(_fileHeader.LastPageId));
    Put64(b, _fileHeader.LastSectionAddr);
    Put64(b, _fileHeader.SecondHeaderAddr);
    Put32(b, _fileHeader.GapAmount);
    Put32(b, _fileHeader.SectionAmount);
    Put32(b, 0x20);
    Put32(b, 0x80);
    Put32(b, 0x40);
    Put32(b, _fileHeader.SectionPageMapId);
    Put64(b, _fileHeader.PageMapAddress - 0x100);
    Put32(b, _fileHeader.SectionMapId);
    Put32(b, _fileHeader.SectionArrayPageSize);
    Put32(b, _fileHeader.GapArraySize);
    Put32(b, 0);
    // The sum is taken while its field, the last four bytes at 0x68, is still 0. The memory stream
    // just takes the bytes; the result is read from Seed. Scrambling comes last, so the sum covers
    // plain bytes.
    CRC32StreamHandler crc(std::make_shared<io::MemoryStream>(), 0);
    crc.Write(b.data(), b.size());
    Set32(b, 0x68, crc.Seed());
    applyMagicSequence(b);
    return b;
}

uint64_t DwgFileHeaderWriterAC18::firstPageAddress(const std::string &name)
{
    const DwgSectionDescriptor &d = _fileHeader.GetDescriptor(name);
    // A section that is empty, or shorter than a page and all zeros, has no page. The three
    // sections looked up in writeFileMetaData must therefore hold something.
    if (d.LocalSections.empty())
        throw CadException(ErrorKind::IndexOutOfRange, "The section " + name + " has no page.");
    return static_cast<uint64_t>(d.LocalSections.front().Seeker);
}

void DwgFileHeaderWriterAC18::writeFileMetaData()
{
    // Set first, because the block built next contains this address.
    _fileHeader.SecondHeaderAddr = static_cast<uint64_t>(_stream->Position());
    const std::vector<uint8_t> block = writeFileHeader();
    _stream->Write(block.data(), block.size());

    const int16_t maintenance = _document->Header()->MaintenanceVersion();
    std::vector<uint8_t> m;
    const std::string name = VersionName(_version);
    m.insert(m.end(), name.begin(), name.end());
    m.resize(0x0B, 0);
    m.push_back(static_cast<uint8_t>(maintenance));
    m.push_back(3);
    // The added 0x20 steps over the 32-byte page header, so the address points at the page's data.
    Put32(m, static_cast<uint32_t>(firstPageAddress(DwgSectionDefinition::Preview) + 0x20));
    m.push_back(0x21);
    m.push_back(static_cast<uint8_t>(maintenance));
    Put16(m, static_cast<uint16_t>(getFileCodePage()));
    m.resize(0x18, 0);
    Put32(m, 0);
    Put32(m, 0);
    Put32(m, static_cast<uint32_t>(firstPageAddress(DwgSectionDefinition::SummaryInfo) + 0x20));
    Put32(m, 0);
    Put32(m, 0x80);
    Put32(m, static_cast<uint32_t>(firstPageAddress(DwgSectionDefinition::AppInfo) + 0x20));
    // The parts fill the reserved space exactly: 0x80 bytes, the 0x6C of the block and the last 20
    // of the 256 magic bytes make 0x100. A longer header would overwrite the first page.
    m.resize(0x80, 0);
    m.insert(m.end(), block.begin(), block.end());
    const auto &seq = DwgCheckSumCalculator::MagicSequence();
    m.insert(m.end(), seq.begin() + 236, seq.end());
    const int64_t end = _stream->Position();
    _stream->SetPosition(0);
    _stream->Write(m.data(), m.size());
    _stream->SetPosition(end);
}

void DwgFileHeaderWriterAC18::WriteFile()
{
    // Foretells the numbers of the two pages still to come: after 10 section pages the section map
    // is 11 and the page map 12. This holds while writeDescriptors and writeRecords add one page
    // apiece, in this order.
    const uint32_t n = static_cast<uint32_t>(_localSectionsMaps.size()) + 2;
    _fileHeader.SectionArrayPageSize = n;
    _fileHeader.SectionPageMapId = n;
    _fileHeader.SectionMapId = n - 1;
    writeDescriptors();
    writeRecords();
    writeFileMetaData();
    _stream->Flush();
}

// ---- pages compressed while the section is written --------------------------------------

DwgPagePipeline::DwgPagePipeline(int32_t pageSize, size_t threads)
    : _pageSize(pageSize), _threads(std::min<size_t>(threads, 16))
{
    if (pageSize <= 0)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The page size must be positive.", "pageSize");
}

DwgPagePipeline::~DwgPagePipeline()
{
    {
        // The scope frees the lock before the joins, as a worker needs it to see _stop. Queued
        // pages are dropped, and a page in work is finished first.
        std::lock_guard<std::mutex> hold(_lock);
        _stop = true;
        _queue.clear();
    }
    _wake.notify_all();
    for (auto &t : _workers)
        t.join();
}

void DwgPagePipeline::startThreads(size_t count)
{
    // Adds threads up to the count and does not end any. Finish calls this with the lock held; new
    // threads then wait until it is released.
    while (_workers.size() < count) {
        try {
            _workers.emplace_back([this] { work(true); });
        } catch (const std::system_error &) {
            break; // Finish compresses what no thread takes
        }
    }
}

void DwgPagePipeline::queue(Page *page)
{
    {
        std::lock_guard<std::mutex> hold(_lock);
        _queue.push_back(page);
    }
    _wake.notify_one();
}

void DwgPagePipeline::take(const io::MemoryStream &section)
{
    startThreads(_threads);
    const size_t page = static_cast<size_t>(_pageSize);
    // Takes whole pages and leaves the rest for a later call or for Finish: 60000 bytes with pages
    // of 29696 give two pages and leave 608.
    while (section.Length() - _taken >= _pageSize) {
        auto p = std::make_unique<Page>();
        if (_workers.empty()) {
            p->source.resize(page);
            if (section.ReadAt(_taken, p->source.data(), page) != page)
                throw CadException(ErrorKind::InvalidOperation, "The section's page could not be read back.");
        } else {
            // The page points into the section's own memory, so that memory may not move or be
            // freed until drain returns.
            p->from = section.Data() + _taken;
            p->step = Page::Step::Take;
            _unread = true;
        }
        _taken += _pageSize;
        Page *raw = p.get();
        _pages.push_back(std::move(p));
        // With no worker running nothing is queued; Finish then compresses the page from the
        // finished section.
        if (!raw->from)
            continue;
        queue(raw);
    }
}

void DwgPagePipeline::drain()
{
    std::unique_lock<std::mutex> lock(_lock);
    // After this no thread reads the section's memory, so its buffer may grow and move again.
    waitIdle(lock);
    _unread = false;
}

// A worker waits for pages until _stop is set. Finish calls this with false to help, and then it
// returns as soon as the queue is empty, though others may still be busy.
void DwgPagePipeline::work(bool worker)
{
    DwgLZ77AC18Compressor compressor;
    std::unique_lock<std::mutex> lock(_lock);
    for (;;) {
        if (worker)
            _wake.wait(lock, [&] { return _stop || !_queue.empty(); });
        if (_queue.empty() || (worker && _stop))
            return;
        Page *page = _queue.front();
        _queue.pop_front();
        // Counted before the lock is released; otherwise waitIdle could see an empty queue and
        // take a page still in work for finished.
        ++_busy;
        lock.unlock();
        try {
            const size_t size = static_cast<size_t>(_pageSize);
            const uint8_t *bytes = page->from;
            // Without a section pointer the page holds its own padded bytes. A Take step copies
            // the bytes for a later comparison and compresses them; a Check step that finds them
            // unchanged keeps the earlier result and compresses nothing.
            if (!bytes) {
                bytes = page->source.data();
            } else if (page->step == Page::Step::Take) {
                page->source.assign(bytes, bytes + size);
            } else if (page->step == Page::Step::Check && page->done &&
                       std::memcmp(page->source.data(), bytes, size) == 0) {
                bytes = nullptr;
            }
            page->from = nullptr;
            if (bytes)
                CompressPage(compressor, bytes, size, page->compressed);
            page->done = true;
        } catch (...) {
            // The first failure is kept for Finish to throw. The lock is released again because
            // the line after the handler takes it on both paths.
            lock.lock();
            if (!_failure)
                _failure = std::current_exception();
            lock.unlock();
        }
        lock.lock();
        if (--_busy == 0 && _queue.empty())
            _idle.notify_all();
    }
}

void DwgPagePipeline::waitIdle(std::unique_lock<std::mutex> &lock)
{
    _idle.wait(lock, [&] { return _queue.empty() && _busy == 0; });
}

void DwgPagePipeline::Reset()
{
    std::unique_lock<std::mutex> lock(_lock);
    // Emptied first, so the wait is just for pages already in work. Once idle, no thread holds a
    // pointer to a page and they can be freed; the threads stay for the next section.
    _queue.clear();
    waitIdle(lock);
    _pages.clear();
    _taken = 0;
    _unread = false;
    _failure = nullptr;
}

std::vector<DwgCompressedPage> DwgPagePipeline::Finish(const uint8_t *content, size_t size)
{
    // What was fed is done first, this thread helping.
    work(false);
    {
        // The done flags are read below, so pages other threads still hold must be finished first.
        std::unique_lock<std::mutex> lock(_lock);
        waitIdle(lock);
    }
    const size_t page = static_cast<size_t>(_pageSize);
    const size_t count = PageCount(content, size, page);
    std::vector<Page *> all;
    all.reserve(count);
    {
        std::lock_guard<std::mutex> hold(_lock);
        // Pages taken early stand when the section still holds their bytes: the threads compare
        // them with the finished section and compress again those that differ. The whole pages
        // after them are compressed where they are; only a last part page is copied, padded.
        _unread = false;
        for (size_t i = 0; i < count; ++i) {
            if (i == _pages.size())
                _pages.push_back(std::make_unique<Page>());
            Page *p = _pages[i].get();
            all.push_back(p);
            const size_t n = std::min(page, size - i * page);
            if (n < page) {
                p->from = nullptr;
                p->source.assign(content + i * page, content + i * page + n);
                p->source.resize(page, 0);
                p->done = false;
            } else {
                // The pointer leads into the caller's content, which has to stay unchanged until
                // this method returns. A page taken early is compared; one not yet compressed goes
                // straight to compression.
                p->from = content + i * page;
                p->step = p->done ? Page::Step::Check : Page::Step::Compress;
            }
            _queue.push_back(p);
        }
        // A long rest goes on more threads.
        if (_queue.size() >= 8)
            startThreads(std::min<size_t>({16, std::max(1u, std::thread::hardware_concurrency()), _queue.size()}) - 1);
    }
    _wake.notify_all();
    work(false);
    std::unique_lock<std::mutex> lock(_lock);
    // The queue is empty by now, but other threads may still hold its last pages. The failure is
    // thrown after this wait, when nothing reads the content any more.
    waitIdle(lock);
    if (_failure)
        std::rethrow_exception(_failure);
    std::vector<DwgCompressedPage> pages(count);
    // Results are gathered by page index, whatever order the threads finished in. They are moved
    // out while the pages stay marked as done, so Reset has to come before the next section.
    for (size_t i = 0; i < count; ++i)
        pages[i] = std::move(all[i]->compressed);
    return pages;
}

} // namespace ostrel::dwg
