/*
 * Reads and writes the small DWG sections: summary information, auxiliary header, template, free
 * space, revision history and file dependencies. The first two go through the version's stream
 * reader or writer, while the others put or take little-endian bytes directly on the stream.
 * Fields have no tags, so the order of calls is the file layout, and a change on the writing side
 * needs its match on the reading side. Damaged summary or template data leaves defaults or partial
 * results instead of failing the read.
 */
#include "dwg/dwg_small_sections.h"

#include "io/cad_exception.h"
#include "io/encoding.h"

#include <algorithm>

namespace ostrel::dwg {

using document::ACadVersion;

namespace {

// Removes every NUL, not just a trailing one, so a stored terminator never becomes part of a title
// or a property key.
std::string WithoutNul(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// Writes the low byte first, for at most 8 bytes: 512 in 4 bytes becomes 00 02 00 00.
void PutLe(io::Stream &stream, uint64_t value, int bytes)
{
    uint8_t b[8];
    for (int i = 0; i < bytes; ++i)
        b[i] = static_cast<uint8_t>(value >> (8 * i));
    stream.Write(b, static_cast<size_t>(bytes));
}

} // namespace

// ---- summary information -----------------------------------------------------------------

DwgSummaryInfoReader::DwgSummaryInfoReader(ACadVersion version, IDwgStreamReader &reader)
    : DwgSectionIO(version), _reader(reader)
{
}

// Before AC1021 a text is a signed 16-bit byte count followed by that many Windows-1252 bytes,
// whatever the code page of the file. A zero or negative count gives an empty text and consumes
// nothing more.
std::string DwgSummaryInfoReader::readText()
{
    if (_version >= ACadVersion::AC1021)
        return WithoutNul(_reader.ReadTextUnicode());
    const int16_t n = _reader.ReadShort();
    if (n <= 0)
        return {};
    const io::Bytes bytes = _reader.ReadBytes(n);
    return WithoutNul(io::TextEncoding::Windows1252()->GetString(bytes));
}

std::shared_ptr<document::CadSummaryInfo> DwgSummaryInfoReader::Read()
{
    auto summary = std::make_shared<document::CadSummaryInfo>();
    // Values are stored as they are read, so those read before an exception stay in the summary
    // that is returned.
    try {
        summary->Title = readText();
        summary->Subject = readText();
        summary->Author = readText();
        summary->Keywords = readText();
        summary->Comments = readText();
        summary->LastSavedBy = readText();
        summary->RevisionNumber = readText();
        summary->HyperlinkBase = readText();
        // These two integers are dropped, but they must be read to reach the dates; the writer
        // puts zeros here.
        _reader.ReadInt();
        _reader.ReadInt();
        summary->CreatedDate = _reader.Read8BitJulianDate();
        summary->ModifiedDate = _reader.Read8BitJulianDate();
        const int16_t n = _reader.ReadShort();
        // A negative count runs no iteration, so it reads as no properties.
        for (int i = 0; i < n; ++i) {
            std::string name = readText();
            std::string value = readText();
            // emplace does not overwrite: for a repeated name the first value stays, the later one
            // is reported, and reading continues with the next pair.
            if (!summary->Properties.emplace(name, std::move(value)).second)
                notify("[SummaryInfo] An error ocurred while adding a property in the SummaryInfo",
                       io::NotificationType::Error,
                       std::make_exception_ptr(CadException(
                           ErrorKind::DuplicateKey, "An item with the same key has already been added. Key: " + name)));
        }
        _reader.ReadInt();
        _reader.ReadInt();
    } catch (...) {
        const auto &stream = _reader.GetStream();
        // An exception with the stream already at its end is taken as a section that simply stops
        // early, and is not reported.
        if (stream->Position() < stream->Length())
            notify("An error occurred while reading the Summary Info", io::NotificationType::Error,
                   std::current_exception());
    }
    return summary;
}

DwgSummaryInfoWriter::DwgSummaryInfoWriter(ACadVersion version, std::shared_ptr<io::Stream> stream)
    : DwgSectionIO(version),
      _writer(DwgStreamWriterBase::GetStreamWriter(version, std::move(stream), io::TextEncoding::Windows1252()))
{
}

void DwgSummaryInfoWriter::Write(const document::CadSummaryInfo &summary)
{
    // The same eight texts in the same order as DwgSummaryInfoReader::Read expects them.
    for (const std::string *text : {&summary.Title, &summary.Subject, &summary.Author, &summary.Keywords,
                                    &summary.Comments, &summary.LastSavedBy, &summary.RevisionNumber,
                                    &summary.HyperlinkBase})
        _writer->WriteTextUnicode(*text);
    _writer->WriteInt(0);
    _writer->WriteInt(0);
    _writer->Write8BitJulianDate(summary.CreatedDate);
    _writer->Write8BitJulianDate(summary.ModifiedDate);
    _writer->WriteRawShort(static_cast<uint16_t>(summary.Properties.size()));
    for (const auto &[name, value] : summary.Properties) {
        _writer->WriteTextUnicode(name);
        _writer->WriteTextUnicode(value);
    }
    _writer->WriteInt(0);
    _writer->WriteInt(0);
}

// ---- auxiliary header --------------------------------------------------------------------

DwgAuxHeaderReader::DwgAuxHeaderReader(ACadVersion version, IDwgStreamReader &reader)
    : DwgSectionIO(version), _sreader(reader)
{
}

void DwgAuxHeaderReader::Read()
{
    // Every field is read and dropped; the maintenance version is an RS in every version
    // (2018 files add three RS at the end), and the two dates are taken as raw pairs, so a date
    // no calendar holds never refuses the file.
    for (int i = 0; i < 3; ++i)
        _sreader.ReadByte();
    _sreader.ReadShort();
    _sreader.ReadShort();
    _sreader.ReadInt();
    _sreader.ReadInt();
    _sreader.ReadShort();
    _sreader.ReadShort();
    _sreader.ReadInt();
    // The writer fills these ten with two pairs of version number and maintenance version, then
    // six fixed values.
    for (int i = 0; i < 10; ++i)
        _sreader.ReadShort();
    // Five integers, then two dates of two integers each; the writer emits the creation and update
    // dates here.
    for (int i = 0; i < 5 + 4; ++i)
        _sreader.ReadInt();
    _sreader.ReadInt();
    _sreader.ReadInt();
    _sreader.ReadShort();
    _sreader.ReadShort();
    for (int i = 0; i < 8; ++i)
        _sreader.ReadInt();
    if (_version >= ACadVersion::AC1032)
        for (int i = 0; i < 3; ++i)
            _sreader.ReadShort();
}

DwgAuxHeaderWriter::DwgAuxHeaderWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                                       const document::CadHeader &header)
    : DwgSectionIO(header.Version()), _header(header), _stream(std::move(stream))
{
    // _version is already set from the header by the base class, so it can select the writer here.
    _writer = DwgStreamWriterBase::GetStreamWriter(_version, _stream, std::move(encoding));
}

void DwgAuxHeaderWriter::Write()
{
    // The numeric value of the version enumeration is what gets stored, three times in this
    // section.
    const int16_t number = static_cast<int16_t>(_version);
    auto maintenance = [&] { _writer->WriteRawShort(_header.MaintenanceVersion()); };
    _writer->WriteByte(0xFF);
    _writer->WriteByte(0x77);
    _writer->WriteByte(0x01);
    _writer->WriteRawShort(number);
    maintenance();
    _writer->WriteInt(1);
    _writer->WriteInt(-1);
    _writer->WriteRawShort(int16_t(1));
    _writer->WriteRawShort(int16_t(0));
    _writer->WriteInt(0);
    _writer->WriteRawShort(number);
    maintenance();
    _writer->WriteRawShort(number);
    maintenance();
    for (int16_t v : {5, 0x893, 5, 0x893, 0, 1})
        _writer->WriteRawShort(v);
    for (int i = 0; i < 5; ++i)
        _writer->WriteInt(0);
    _writer->Write8BitJulianDate(_header.CreateDateTime());
    _writer->Write8BitJulianDate(_header.UpdateDateTime());
    const uint64_t seed = _header.HandleSeed();
    // The field is a signed 32-bit integer, so a larger seed is replaced by a marker: 0x7FFFFFFF
    // is written as it is, 0x80000000 as -1.
    _writer->WriteInt(seed <= 0x7FFFFFFF ? static_cast<int32_t>(seed) : -1);
    _writer->WriteInt(0);
    _writer->WriteRawShort(int16_t(0));
    _writer->WriteRawShort(int16_t(1));
    for (int32_t v : {0, 0, 0, 1, 0, 0, 0, 0})
        _writer->WriteInt(v);
    // The condition has to match the one in DwgAuxHeaderReader::Read, which takes three extra
    // shorts from AC1032 on.
    if (_version >= ACadVersion::AC1032)
        for (int i = 0; i < 3; ++i)
            _writer->WriteRawShort(int16_t(0));
    _writer->WriteSpearShift();
}

// ---- fixed small sections ------------------------------------------------------------------

void WriteObjFreeSpace(io::Stream &stream, const document::CadHeader &header, uint32_t objectCount)
{
    // Versions before AC1015 get the header's plain update time, later ones its universal update
    // time.
    const auto date = header.Version() < ACadVersion::AC1015 ? header.UpdateDateTime() : header.UniversalUpdateDateTime();
    int32_t day, ms;
    DwgJulianDate(date, day, ms);
    PutLe(stream, 0, 4);
    PutLe(stream, objectCount, 4);
    PutLe(stream, static_cast<uint32_t>(day), 4);
    PutLe(stream, static_cast<uint32_t>(ms), 4);
    PutLe(stream, 0, 4);
    PutLe(stream, 4, 1);
    for (uint32_t v : {50u, 0u, 100u, 0u, 512u, 0u, 0xFFFFFFFFu, 0u})
        PutLe(stream, v, 4);
}

void WriteTemplate(io::Stream &stream, const document::CadHeader &header)
{
    // The zero is the length of an empty description, so the units follow at once and the section
    // is 4 bytes, the least that ReadTemplate accepts.
    PutLe(stream, 0, 2);
    PutLe(stream, static_cast<uint16_t>(header.GetMeasurementUnits()), 2);
}

// Takes the measurement units that follow the description. Every early return leaves the header's
// units as they were, so a short section is no error.
void ReadTemplate(io::Stream &section, document::CadHeader &header, bool unicodeDescription)
{
    const int64_t length = section.Length();
    if (length < 4)
        return;
    uint8_t b[2];
    section.SetPosition(0);
    if (section.Read(b, 2) != 2)
        return;
    // From R2007 on the description is UTF-16: its length counts code units of two bytes.
    const int32_t n = static_cast<int16_t>(b[0] | b[1] << 8) * (unicodeDescription ? 2 : 1);
    if (n > 0) {
        // The section must hold the length, the description and the units. A UTF-16 description of
        // 10 units gives n = 20, so at least 24 bytes are needed and the units start at 22.
        if (length < n + 4)
            return;
        section.SetPosition(2 + n);
    }
    // With a zero or negative length the position is still 2, directly behind the length field.
    if (section.Read(b, 2) != 2)
        return;
    header.SetMeasurementUnits(static_cast<document::MeasurementUnits>(static_cast<int16_t>(b[0] | b[1] << 8)));
}

// The section is 12 zero bytes, independent of the document.
void WriteRevHistory(io::Stream &stream)
{
    for (int i = 0; i < 3; ++i)
        PutLe(stream, 0, 4);
}

// The section is 8 zero bytes, so no file dependency is recorded.
void WriteFileDepList(io::Stream &stream)
{
    for (int i = 0; i < 2; ++i)
        PutLe(stream, 0, 4);
}

} // namespace ostrel::dwg
