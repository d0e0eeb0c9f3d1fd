// The file-header writers: they lay out the finished sections as a DWG file of the version's
// family (R13-R2000 plain sections; R2004 and later pages, maps and checksums).
#pragma once

#include "document/cad_document.h"
#include "dwg/dwg_file_header.h"
#include "dwg/dwg_lz77.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::dwg {

// A page compressed ahead of its section's writing, with the checksum of its compressed bytes.
struct DwgCompressedPage {
    std::vector<uint8_t> Bytes;
    uint32_t Checksum = 0;
};

class IDwgFileHeaderWriter {
public:
    virtual ~IDwgFileHeaderWriter() = default;
    virtual int32_t FileHeaderSize() const = 0;
    // Where object positions start: the file address of the objects (R13-R2000) or 0.
    virtual int32_t HandleSectionOffset() const = 0;
    virtual void AddSection(const std::string &name, std::shared_ptr<io::MemoryStream> stream, bool compressed,
                            int32_t pageSize = 0x7400) = 0;
    virtual void WriteFile() = 0;
};

// What both writers share: the output, the document, the encoding and the version.
template <class THeader>
class DwgFileHeaderWriterBase : public IDwgFileHeaderWriter {
protected:
    DwgFileHeaderWriterBase(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                            std::shared_ptr<document::CadDocument> document);

    // The DWG code-page index of the header's code page; 30 (1252) when it has none.
    int getFileCodePage() const;
    // XORs the bytes with the pseudo-random sequence (at most 256 bytes).
    static void applyMagicSequence(std::vector<uint8_t> &bytes);
    // XORs each 4-byte word with the output position XOR 0x4164536B.
    void applyMask(std::vector<uint8_t> &bytes, size_t start, size_t length) const;
    static bool checkEmptyBytes(const std::vector<uint8_t> &bytes, size_t start, size_t length);
    // Pads the output to a multiple of 32 with the pseudo-random sequence.
    void writeMagicNumber();

    THeader _fileHeader;
    std::shared_ptr<document::CadDocument> _document;
    std::shared_ptr<const io::Encoding> _encoding;
    std::shared_ptr<io::Stream> _stream;
    document::ACadVersion _version;
};

// R13 to R2000: a 97-byte header with six locator records, then the sections in a fixed order.
class DwgFileHeaderWriterAC15 : public DwgFileHeaderWriterBase<DwgFileHeaderAC15> {
public:
    DwgFileHeaderWriterAC15(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                            std::shared_ptr<document::CadDocument> document);

    int32_t FileHeaderSize() const override { return 97; }
    int32_t HandleSectionOffset() const override;
    void AddSection(const std::string &name, std::shared_ptr<io::MemoryStream> stream, bool compressed,
                    int32_t pageSize = 0x7400) override;
    void WriteFile() override;

private:
    // The records in file order, by name.
    std::vector<std::pair<std::string, DwgSectionLocatorRecord>> _records;
    DwgSectionLocatorRecord &record(const std::string &name);
};

// R2004 and later: pages of at most the page size, compressed and checked, then the maps.
class DwgFileHeaderWriterAC18 : public DwgFileHeaderWriterBase<DwgFileHeaderAC18> {
public:
    DwgFileHeaderWriterAC18(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                            std::shared_ptr<document::CadDocument> document);

    int32_t FileHeaderSize() const override { return 0x100; }
    int32_t HandleSectionOffset() const override { return 0; }
    void AddSection(const std::string &name, std::shared_ptr<io::MemoryStream> stream, bool compressed,
                    int32_t pageSize = 0x7400) override;
    void WriteFile() override;

    const DwgFileHeaderAC18 &FileHeader() const { return _fileHeader; }

    // The compressed pages of a section of the bytes, as AddSection makes them; empty when it
    // would compress them one by one itself. Uses no member, so another thread may run it while
    // sections are added.
    static std::vector<DwgCompressedPage> CompressPages(const uint8_t *content, size_t size, int32_t pageSize);
    // AddSection of a compressed section of the bytes whose pages CompressPages made of them.
    void AddSection(const std::string &name, const uint8_t *content, size_t size, int32_t pageSize,
                    std::vector<DwgCompressedPage> pages);

protected:
    virtual ICompressor &compressor() { return _compressor; }
    virtual void craeteLocalSection(DwgSectionDescriptor &descriptor, const uint8_t *content, int32_t pageSize,
                                    size_t offset, size_t size, bool compressed);

private:
    void addSection(const std::string &name, const uint8_t *content, size_t size, bool compressed, int32_t pageSize,
                    std::vector<DwgCompressedPage> pages);
    void writeDescriptors();
    void writeRecords();
    void writeFileMetaData();
    std::vector<uint8_t> writeFileHeader();
    void compressChecksum(DwgLocalSectionMap &page, const std::vector<uint8_t> &content);
    uint64_t firstPageAddress(const std::string &name);

    DwgLZ77AC18Compressor _compressor;
    std::vector<DwgLocalSectionMap> _localSectionsMaps;
};

// Compresses the pages of a section while the section is still being written: Feed hands every
// page the stream has filled since to threads of its own, Finish compresses the rest and gives
// all pages as CompressPages makes them. A page taken early that differs from the finished
// section is compressed again, so the pages are those of the whole section in any case.
class DwgPagePipeline {
public:
    // Feed uses up to so many threads (0: Finish does all the work).
    DwgPagePipeline(int32_t pageSize, size_t threads);
    ~DwgPagePipeline();
    DwgPagePipeline(const DwgPagePipeline &) = delete;
    DwgPagePipeline &operator=(const DwgPagePipeline &) = delete;

    // Takes the pages the section's stream has filled since the last call; returns at once while
    // none is full. The threads read the taken pages' bytes from the stream itself, so the
    // stream is only appended to and is told ahead of every write through BeforeWrite.
    void Feed(const io::MemoryStream &section)
    {
        if (section.Length() - _taken >= _pageSize)
            take(section);
    }
    // Before a write of so many bytes at the section's end: when it would move the stream's
    // bytes, waits until no taken page is still to be read from them.
    void BeforeWrite(const io::MemoryStream &section, size_t count)
    {
        if (_unread && static_cast<size_t>(section.Length()) + count > section.Capacity())
            drain();
    }
    // Drops what was taken: the section is written again from its start.
    void Reset();
    // The compressed pages of the finished section's bytes, on up to 16 threads.
    std::vector<DwgCompressedPage> Finish(const uint8_t *content, size_t size);

private:
    struct Page {
        // What a thread does with the bytes at from: copies them to source and compresses them
        // (a page taken), compares them with source and compresses them when they differ (a
        // taken page against the finished section), or compresses them (a page of the finished
        // section). Without bytes at from, source is compressed.
        enum class Step : uint8_t { Take, Check, Compress };
        const uint8_t *from = nullptr;
        Step step = Step::Compress;
        std::vector<uint8_t> source;
        DwgCompressedPage compressed;
        bool done = false;
    };
    void take(const io::MemoryStream &section);
    void drain();
    void queue(Page *page);
    void startThreads(size_t count);
    // Compresses queued pages until the queue is empty (or, for a worker, until told to stop).
    void work(bool worker);
    void waitIdle(std::unique_lock<std::mutex> &lock);

    const int64_t _pageSize;
    const size_t _threads;
    int64_t _taken = 0;
    std::vector<std::unique_ptr<Page>> _pages;
    std::vector<std::thread> _workers;
    std::mutex _lock;
    std::condition_variable _wake, _idle;
    std::deque<Page *> _queue;
    size_t _busy = 0;
    // Whether pages taken since the last drain may still be read from the section's stream.
    bool _unread = false;
    bool _stop = false;
    std::exception_ptr _failure;
};

} // namespace ostrel::dwg
