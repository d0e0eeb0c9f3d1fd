/*
 * Reads and writes the class table of a drawing: sentinel, byte size, class records, CRC,
 * sentinel. The reading side checks both sentinels and turns each record into a class object for
 * the caller's collection; from R2007 on it joins two readers over the same stream, one for the
 * values and one for the texts. The writing side first builds the records in a memory stream,
 * because their size goes ahead of them, and then sends size and records through a checksum to the
 * output. The field order of the two loops has to stay the same.
 */
#include "dwg/dwg_classes_section.h"

#include "dwg/crc.h"
#include "dwg/dwg_merged_reader.h"
#include "dwg/dwg_stream_writer.h"
#include "io/cad_exception.h"

namespace ostrel::dwg {

// Below AC1032 the maintenance release decides: AC1024 with 3 gives false, with 4 true, while
// AC1032 gives true even with 0. Reader and writer both ask here, so they agree on the four extra
// bytes.
bool HasSizeHigh(document::ACadVersion version, int maintenanceVersion)
{
    return (version >= document::ACadVersion::AC1024 && maintenanceVersion > 3) ||
           version >= document::ACadVersion::AC1032;
}

// The collection and the file header are kept as references, so both must outlive the reader.
DwgClassesReader::DwgClassesReader(document::ACadVersion version, std::shared_ptr<DwgStreamReaderBase> reader,
                                   const DwgFileHeader &fileHeader, document::DxfClassCollection &classes)
    : DwgSectionIO(version), _classes(classes), _fileHeader(fileHeader), _sectionReader(std::move(reader))
{
    if (!_sectionReader)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "reader");
}

void DwgClassesReader::Read()
{
    DwgStreamReaderBase &section = *_sectionReader;
    checkSentinel(section, DwgSectionDefinition::StartSentinel(SectionName()));
    // The cast through uint32_t keeps a size of 2^31 or more positive. The end is taken before the
    // optional high word, which does not matter: it bounds the loop only before R2007, and the
    // high word starts at AC1024.
    const int64_t size = static_cast<uint32_t>(section.ReadInt());
    const int64_t end = section.Position() + size;
    if (HasSizeHigh(_fileHeader.AcadVersion, _fileHeader.AcadMaintenanceVersion))
        section.ReadInt();

    std::shared_ptr<IDwgStreamReader> reader = _sectionReader;
    int64_t bound = 0;
    int64_t flag = 0;
    if (R2007Plus) {
        // The bit count n runs from the start of its own field, so p = 160 and n = 1000 put the
        // flag, the last bit, at 1159. SetPositionByFlag moves the section reader, which is why q
        // is saved and put back before the records are read.
        const int64_t p = section.PositionInBits();
        const int64_t n = static_cast<uint32_t>(section.ReadInt());
        flag = p + n - 1;
        const int64_t q = section.PositionInBits();
        const int64_t s = section.SetPositionByFlag(flag);
        section.SetPositionInBits(q);
        auto text = DwgStreamReaderBase::GetStreamHandler(_version, section.GetStream(), section.GetEncoding(), true);
        text->SetPositionInBits(s);
        reader = std::make_shared<DwgMergedReader>(_sectionReader, std::move(text), nullptr);
        reader->ReadBitLong();
        reader->ReadBit();
        bound = s;
    }
    if (_version == document::ACadVersion::AC1018) {
        reader->ReadBitShort();
        reader->ReadByte();
        reader->ReadByte();
        reader->ReadBit();
    }
    // From R2007 on the values end where the texts begin, counted in bits; before that the byte
    // size ends them.
    auto more = [&] { return R2007Plus ? section.PositionInBits() < bound : section.Position() < end; };
    while (more()) {
        auto c = std::make_shared<document::DxfClass>();
        c->ClassNumber = reader->ReadBitShort();
        c->SetProxyFlags(static_cast<document::ProxyFlags>(static_cast<uint16_t>(reader->ReadBitShort())));
        c->ApplicationName = reader->ReadVariableText();
        c->CppClassName = reader->ReadVariableText();
        c->DxfName = reader->ReadVariableText();
        c->WasZombie = reader->ReadBit();
        c->SetItemClassId(reader->ReadBitShort());
        if (R2004Plus) {
            c->InstanceCount = reader->ReadBitLong();
            c->DwgVersion = static_cast<document::ACadVersion>(static_cast<int16_t>(reader->ReadBitLong() & 0xFFFF));
            c->MaintenanceVersion = static_cast<int16_t>(reader->ReadBitLong() & 0xFFFF);
            reader->ReadBitLong();
            reader->ReadBitLong();
        }
        _classes.TryAdd(std::move(c));
    }
    // The loop stops at the start of the texts, so the section reader has to jump to the bit after
    // the flag to get past them.
    if (R2007Plus)
        section.SetPositionInBits(flag + 1);
    section.ResetShift();
    checkSentinel(section, DwgSectionDefinition::EndSentinel(SectionName()));
}

// The base is initialised before the checks in the body, so a missing document is given the
// version Unknown first and then refused.
DwgClassesWriter::DwgClassesWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document,
                                   std::shared_ptr<const io::Encoding> encoding)
    : DwgSectionIO(document && document->Header() ? document->Header()->Version() : document::ACadVersion::Unknown),
      _stream(std::move(stream)), _document(std::move(document)), _sectionStream(std::make_shared<io::MemoryStream>())
{
    if (!_stream || !_document || !_document->Header())
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", _stream ? "document" : "stream");
    _startWriter = DwgStreamWriterBase::GetStreamWriter(_version, _stream, encoding);
    _writer = DwgStreamWriterBase::GetMergedWriter(_version, _sectionStream, encoding);
}

void DwgClassesWriter::Write()
{
    const auto classes = _document->Classes().Items();
    if (R2007Plus)
        _writer->SavePositonForSize();
    if (R2004Plus) {
        // With 505 as the highest number the bytes after the two bits are F9 01 00 00, which read
        // as 505 in both forms.
        int16_t max = 0;
        for (const auto &c : classes)
            max = std::max(max, c->ClassNumber);
        // Always the 16-bit form of BS: from R2007 on the reader takes these 34 bits and the two
        // bytes as one BL, which only matches that form (a document without classes has 0).
        _writer->Write2Bits(0);
        _writer->WriteRawShort(max);
        _writer->WriteByte(0);
        _writer->WriteByte(0);
        _writer->WriteBit(true);
    }
    for (const auto &c : classes) {
        _writer->WriteBitShort(c->ClassNumber);
        _writer->WriteBitShort(static_cast<int16_t>(c->GetProxyFlags()));
        _writer->WriteVariableText(c->ApplicationName);
        _writer->WriteVariableText(c->CppClassName);
        _writer->WriteVariableText(c->DxfName);
        _writer->WriteBit(c->WasZombie);
        _writer->WriteBitShort(c->ItemClassId());
        if (R2004Plus) {
            _writer->WriteBitLong(c->InstanceCount);
            _writer->WriteBitLong(static_cast<int32_t>(c->DwgVersion));
            _writer->WriteBitLong(c->MaintenanceVersion);
            _writer->WriteBitLong(0);
            _writer->WriteBitLong(0);
        }
    }
    _writer->WriteSpearShift();

    const auto &header = *_document->Header();
    _startWriter->WriteBytes(DwgSectionDefinition::StartSentinel(SectionName()));
    // Size words and records go through this handler, so the CRC covers them but not the
    // sentinels. It shares the stream with _startWriter, so the calls have to stay in file order.
    CRC8StreamHandler crc(_stream, 0xC0C1);
    const std::vector<uint8_t> data = _sectionStream->ToArray();
    auto rl = [&](uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        crc.Write(b, 4);
    };
    rl(static_cast<uint32_t>(data.size()));
    if (HasSizeHigh(header.Version(), header.MaintenanceVersion()))
        rl(0);
    crc.Write(data.data(), data.size());
    _startWriter->WriteRawShort(crc.Seed());
    _startWriter->WriteBytes(DwgSectionDefinition::EndSentinel(SectionName()));
    if (R2004Plus) {
        _startWriter->WriteRawLong(0);
        _startWriter->WriteRawLong(0);
    }
}

} // namespace ostrel::dwg
