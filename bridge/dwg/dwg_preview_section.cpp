/*
 * Reads and writes the drawing's preview: a sentinel, a 32-bit size, an entry count, a table of
 * code, address and size, then the data and an end sentinel. The reader takes the data in table
 * order and ignores the stored addresses, so its stream must stand at the start sentinel. The
 * writer stores addresses that depend on where the section lands in the file; when that is unknown
 * it writes them relative to the section, and AddPreviewAddress shifts them later.
 */
#include "dwg/dwg_preview_section.h"

#include "io/cad_exception.h"

namespace ostrel::dwg {

DwgPreviewReader::DwgPreviewReader(document::ACadVersion version, IDwgStreamReader &reader, int64_t previewAddress)
    : DwgSectionIO(version), _startSentinel(DwgSectionDefinition::StartSentinel(DwgSectionDefinition::Preview)),
      _endSentinel(DwgSectionDefinition::EndSentinel(DwgSectionDefinition::Preview)), _reader(reader),
      _previewAddress(previewAddress)
{
}

document::DwgPreview DwgPreviewReader::Read()
{
    _reader.ReadSentinel();
    _reader.ReadRawLong();
    const int count = _reader.ReadByte();
    struct Entry {
        uint8_t code;
        int64_t size;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const uint8_t code = _reader.ReadByte();
        _reader.ReadRawLong();
        // The detour through uint32_t keeps a size with its top bit set positive instead of
        // sign-extending it to a negative length.
        entries.push_back({code, static_cast<int64_t>(static_cast<uint32_t>(_reader.ReadRawLong()))});
    }
    document::PreviewType type = document::PreviewType::Unknown;
    io::Bytes header, image;
    bool haveImage = false;
    for (const auto &e : entries) {
        // Data of a further image is read too, though dropped, because the reader must move past
        // it to reach the end sentinel.
        io::Bytes data = _reader.ReadBytes(e.size);
        if (e.code == 1) {
            header = std::move(data);
        } else if (!haveImage) {
            haveImage = true;
            type = static_cast<document::PreviewType>(e.code);
            image = std::move(data);
        }
    }
    _reader.ReadSentinel();
    return document::DwgPreview(type, std::move(header), std::move(image));
}

DwgPreviewWriter::DwgPreviewWriter(document::ACadVersion version, std::shared_ptr<io::Stream> stream)
    : DwgSectionIO(version),
      _swriter(DwgStreamWriterBase::GetStreamWriter(version, std::move(stream), io::TextEncoding::Windows1252())),
      _startSentinel(DwgSectionDefinition::StartSentinel(DwgSectionDefinition::Preview)),
      _endSentinel(DwgSectionDefinition::EndSentinel(DwgSectionDefinition::Preview))
{
}

void DwgPreviewWriter::Write()
{
    _swriter->WriteBytes(_startSentinel);
    // The size counts what lies between it and the end sentinel, here the single count byte.
    _swriter->WriteRawLong(1);
    _swriter->WriteByte(0);
    _swriter->WriteBytes(_endSentinel);
}

void DwgPreviewWriter::Write(const document::DwgPreview &preview, int64_t startPosition)
{
    const int64_t h = static_cast<int64_t>(preview.RawHeader.size());
    const int64_t i = static_cast<int64_t>(preview.RawImage.size());
    // The 19 bytes are the count and two entries of 9 bytes (code, address, size); the sum must
    // fit the unsigned 32-bit size field.
    if (h + i + 19 > 0xFFFFFFFFll)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The preview image is too large.", "preview");
    _swriter->WriteBytes(_startSentinel);
    _swriter->WriteRawLong(h + i + 19);
    _swriter->WriteByte(2);
    _swriter->WriteByte(1);
    // The header data starts 39 bytes into the section; from R2004 on the section's page also
    // has a 32-byte page header. Before R2004 startPosition is the section's file offset, which
    // the file header writer adds when it places the section (see AddPreviewAddress).
    const int64_t s = startPosition + _swriter->GetStream()->Position() + (R2004Plus ? 49 : 17);
    _swriter->WriteRawLong(s);
    _swriter->WriteRawLong(h);
    _swriter->WriteByte(static_cast<uint8_t>(preview.Code));
    _swriter->WriteRawLong(s + h);
    _swriter->WriteRawLong(i);
    _swriter->WriteBytes(preview.RawHeader);
    _swriter->WriteBytes(preview.RawImage);
    _swriter->WriteBytes(_endSentinel);
}

void DwgPreviewWriter::AddPreviewAddress(io::Stream &section, int64_t address)
{
    // An image preview has two entries, each with its data address at bytes 22 and 31.
    if (section.Length() < 39)
        return;
    uint8_t count = 0;
    // The count follows the 16-byte sentinel and the 4-byte size. An empty preview is 37 bytes
    // long and has already returned above.
    section.SetPosition(20);
    section.Read(&count, 1);
    if (count != 2)
        return;
    for (const int64_t at : {22, 31}) {
        uint8_t raw[4];
        section.SetPosition(at);
        section.Read(raw, 4);
        uint32_t value = uint32_t(raw[0]) | uint32_t(raw[1]) << 8 | uint32_t(raw[2]) << 16 | uint32_t(raw[3]) << 24;
        // Adds to the stored value, so a second call on the same section would shift the addresses
        // twice.
        value += static_cast<uint32_t>(address);
        for (int i = 0; i < 4; ++i) raw[i] = static_cast<uint8_t>(value >> (8 * i));
        section.SetPosition(at);
        section.Write(raw, 4);
    }
    section.SetPosition(0);
}

} // namespace ostrel::dwg
