// The DWG reader: the file header of each version family and the named sections.
#pragma once

#include <memory>
#include <string>

#include "dwg/dwg_file_header.h"
#include "dwg/dwg_stream_reader.h"
#include "io/cad_reader_base.h"

namespace ostrel::dwg {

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

    std::shared_ptr<document::CadDocument> Read() override;
    std::shared_ptr<document::CadHeader> ReadHeader() override;

    // The file header, read on first use.
    DwgFileHeader &FileHeader();
    // The text encoding of the file's code page (after the file header).
    const std::shared_ptr<const io::Encoding> &FileEncoding() const { return encoding_; }
    // A bit reader of the file's version over the section, or none when the file has none.
    std::unique_ptr<DwgStreamReaderBase> GetSectionStream(const std::string &name);
    // The bytes of a section (R13-R2000: its locator record's range), or none.
    std::shared_ptr<io::MemoryStream> GetSectionBuffer(const std::string &name);

    // Takes factor interleaved blocks apart: decoded byte k of block i is encoded[i + k*factor];
    // each block gives at most blockSize bytes and the parity bytes are dropped.
    static void ReedSolomonDecoding(const uint8_t *encoded, size_t encodedSize, uint8_t *decoded, size_t decodedSize,
                                    int factor, int blockSize);

private:
    void readFileHeader();
    void readFileMetaData(DwgFileHeaderAC18 &header, const uint8_t *bytes);
    void readFileHeaderAC15(DwgFileHeaderAC15 &header);
    void readFileHeaderAC18(DwgFileHeaderAC18 &header);
    void readFileHeaderAC21(DwgFileHeaderAC21 &header);
    void setCodePage(DwgFileHeader &header, int index);
    std::shared_ptr<io::MemoryStream> getSectionBuffer15(DwgFileHeaderAC15 &header, const std::string &name);
    std::shared_ptr<io::MemoryStream> getSectionBuffer18(DwgFileHeaderAC18 &header, const std::string &name);
    std::shared_ptr<io::MemoryStream> getSectionBuffer21(DwgFileHeaderAC21 &header, const std::string &name);
    std::vector<uint8_t> getPageBuffer(uint64_t pageOffset, uint64_t compressedSize, uint64_t uncompressedSize,
                                       uint64_t correctionFactor, int blockSize);
    // count bytes at the file position; short or out-of-file reads fail.
    std::vector<uint8_t> readAt(int64_t position, uint64_t count);
    int64_t fileLength() const;

    std::unique_ptr<DwgFileHeader> fileHeader_;
};

} // namespace ostrel::dwg
