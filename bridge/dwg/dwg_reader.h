// The DWG reader: the file header of each version family and the named sections.
#pragma once

#include <memory>
#include <string>

#include "document/side_records.h"
#include "dwg/dwg_file_header.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_header_handles.h"
#include "dwg/dwg_stream_reader.h"

#include <functional>
#include <map>
#include <optional>
#include "io/cad_reader_base.h"
#include "io/file_data_storage_segments.h"

namespace ostrel::dwg {

class DwgDocumentBuilder;
class DwgReedSolomon;

// A DWG reader on the file at the path.
std::unique_ptr<io::ICadReader> CreateDwgFileReader(const std::string &path, io::NotificationCallback notification);

// The DWG reader's settings.
class DwgReaderConfiguration : public io::CadReaderConfiguration {
public:
    // Kept for callers; reading never compares check values.
    bool CrcCheck = false;
    bool ReadSummaryInfo = true;
};

class DwgReader : public io::CadReaderBase<DwgReaderConfiguration> {
public:
    DwgReader(const std::string &path, io::NotificationCallback notification = {});
    DwgReader(std::shared_ptr<io::Stream> stream, io::NotificationCallback notification = {});

    // The file header, summary, header, template, classes, objects and auxiliary header, in
    // this order.
    std::shared_ptr<document::CadDocument> Read() override;
    // A reader with the configuration (a new one when not given) reads the file or stream and
    // is disposed; the stream forms read from the stream's position and close it.
    static std::shared_ptr<document::CadDocument> Read(const std::string &path,
                                                       const DwgReaderConfiguration &configuration,
                                                       io::NotificationCallback notification = {});
    static std::shared_ptr<document::CadDocument> Read(const std::string &path,
                                                       io::NotificationCallback notification = {});
    static std::shared_ptr<document::CadDocument> Read(std::shared_ptr<io::Stream> stream,
                                                       const DwgReaderConfiguration &configuration,
                                                       io::NotificationCallback notification = {});
    static std::shared_ptr<document::CadDocument> Read(std::shared_ptr<io::Stream> stream,
                                                       io::NotificationCallback notification = {});
    // A new header from "AcDb:Header"; its handle variables go to HeaderHandles.
    std::shared_ptr<document::CadHeader> ReadHeader() override;
    // The summary of R2004 and later files; otherwise a new empty one.
    std::shared_ptr<document::CadSummaryInfo> ReadSummaryInfo();
    // The preview, or none when the file names no preview address.
    std::optional<document::DwgPreview> ReadPreview();
    // The handle variables of the last header read, or null.
    const std::shared_ptr<DwgHeaderHandlesCollection> &HeaderHandles() const { return headerHandles_; }

    // The file header, read on first use.
    DwgFileHeader &FileHeader();
    // The text encoding of the file's code page (after the file header).
    const std::shared_ptr<const io::Encoding> &FileEncoding() const { return encoding_; }
    // The data-storage section as the last read found it, segment by segment (also the
    // document's); none when the file has none.
    const std::shared_ptr<io::DataStorage> &DataStorage() const { return legacyDataStorage_; }
    // A bit reader of the file's version over the section, or none when the file has none.
    std::unique_ptr<DwgStreamReaderBase> GetSectionStream(const std::string &name);
    // The bytes of a section (R13-R2000: its locator record's range), or none.
    std::shared_ptr<io::MemoryStream> GetSectionBuffer(const std::string &name);

    // Takes factor interleaved blocks apart: decoded byte k of block i is encoded[i + k*factor];
    // each block gives at most blockSize bytes and the parity bytes are dropped.
    static void ReedSolomonDecoding(const uint8_t *encoded, size_t encodedSize, uint8_t *decoded, size_t decodedSize,
                                    int factor, int blockSize);
    // The same for blocks of the code, each whole block that is no codeword first repaired;
    // blocks beyond repair, and all blocks when every one of several fails (a writer that left
    // the parity out), are taken as stored. Returns the number of blocks beyond repair.
    static size_t ReedSolomonRepairing(const uint8_t *encoded, size_t encodedSize, uint8_t *decoded,
                                       size_t decodedSize, int factor, const DwgReedSolomon &code);

protected:
    void readTemplate();
    void readClasses();
    // The data-storage section, when the file has one: the builder's storage records and the
    // document's older picture of them.
    void readDataStorage();
    // The object map, handle to position.
    HandleOffsets readHandles();
    void readObjects();
    void readAuxHeader();

private:
    // The stream of a section that every file has; its absence fails the read.
    std::unique_ptr<DwgStreamReaderBase> requiredSection(const std::string &name);
    void readFileHeader();
    void readFileMetaData(DwgFileHeaderAC18 &header, const uint8_t *bytes);
    void readFileHeaderAC15(DwgFileHeaderAC15 &header);
    void readFileHeaderAC18(DwgFileHeaderAC18 &header);
    void readFileHeaderAC21(DwgFileHeaderAC21 &header);
    void setCodePage(DwgFileHeader &header, int index);
    std::shared_ptr<io::MemoryStream> getSectionBuffer15(DwgFileHeaderAC15 &header, const std::string &name);
    std::shared_ptr<io::MemoryStream> getSectionBuffer18(DwgFileHeaderAC18 &header, const std::string &name);
    // The section's bytes into room(size), which need not be cleared; false when the file has
    // no such section. alongside (when given) runs on the calling thread while the pages expand,
    // and its failure is the one raised.
    bool expandSection18(DwgFileHeaderAC18 &header, const std::string &name, const std::function<uint8_t *(size_t)> &room,
                         const std::function<void()> &alongside = {});
    std::shared_ptr<io::MemoryStream> getSectionBuffer21(DwgFileHeaderAC21 &header, const std::string &name);
    std::vector<uint8_t> getPageBuffer(uint64_t pageOffset, uint64_t compressedSize, uint64_t uncompressedSize,
                                       uint64_t correctionFactor, const char *what);
    // Warns of protected blocks of `what` that were beyond repair.
    void warnUnrepaired(size_t blocks, const std::string &what);
    // count bytes at the file position; short or out-of-file reads fail.
    std::vector<uint8_t> readAt(int64_t position, uint64_t count);
    // count bytes at position into bytes: at an offset (from any thread, when the stream reads at
    // offsets) or from the stream's position, which it moves.
    void readInto(int64_t position, uint64_t count, std::vector<uint8_t> &bytes, bool atOffset) const;
    int64_t fileLength() const;

    std::unique_ptr<DwgFileHeader> fileHeader_;
    std::shared_ptr<DwgHeaderHandlesCollection> headerHandles_;
    std::shared_ptr<io::DataStorage> legacyDataStorage_;
    std::shared_ptr<DwgDocumentBuilder> builder_;
};

} // namespace ostrel::dwg
