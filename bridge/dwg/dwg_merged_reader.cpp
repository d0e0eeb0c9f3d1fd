/*
 * Refuses the operations that have no single meaning over several combined readers, and carries
 * out the reads that involve more than the main one. Texts come from the text reader and are an
 * empty string when it has no data, handles are reached through a null-checked accessor, and
 * colours combine main fields with names from the text data. Separate readers keep separate
 * positions, so a text left unread puts the later text reads out of step while the main reads go
 * on.
 */
#include "dwg/dwg_merged_reader.h"

#include "io/cad_exception.h"

namespace ostrel::dwg {

namespace {

[[noreturn]] void Refused()
{
    throw CadException(ErrorKind::InvalidOperation, "The operation is not valid for a merged object reader.");
}

[[noreturn]] void NotImplemented()
{
    throw CadException(ErrorKind::NotImplemented, "The operation is not implemented by the merged object reader.");
}

} // namespace

DwgMergedReader::DwgMergedReader(std::shared_ptr<IDwgStreamReader> mainReader,
                                 std::shared_ptr<IDwgStreamReader> textReader,
                                 std::shared_ptr<IDwgStreamReader> handleReader)
    : _mainReader(std::move(mainReader)), _textReader(std::move(textReader)), _handleReader(std::move(handleReader))
{
    // A missing handle reader is accepted here and reported by handles() only when a handle is
    // read.
    if (!_mainReader || !_textReader)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "reader");
}

int DwgMergedReader::BitShift() const { Refused(); }

IDwgStreamReader &DwgMergedReader::handles()
{
    if (!_handleReader)
        throw CadException(ErrorKind::InvalidOperation, "This merged object reader has no handle data.");
    return *_handleReader;
}

void DwgMergedReader::SetEncoding(std::shared_ptr<const io::Encoding> encoding)
{
    // The pointer is copied for the first two readers and moved only into the last one, because a
    // moved-from pointer would pass on null.
    _mainReader->SetEncoding(encoding);
    _textReader->SetEncoding(encoding);
    if (_handleReader)
        _handleReader->SetEncoding(std::move(encoding));
}

void DwgMergedReader::SetPosition(int64_t) { Refused(); }

const std::shared_ptr<io::Stream> &DwgMergedReader::GetStream() const { Refused(); }

void DwgMergedReader::AdvanceByte() { Refused(); }

int64_t DwgMergedReader::SetPositionByFlag(int64_t) { Refused(); }

document::CadDateTime DwgMergedReader::Read8BitJulianDate() { NotImplemented(); }
double DwgMergedReader::ReadDouble() { NotImplemented(); }
int32_t DwgMergedReader::ReadInt() { NotImplemented(); }
uint32_t DwgMergedReader::ReadUInt() { NotImplemented(); }
uint64_t DwgMergedReader::ReadModularChar() { NotImplemented(); }
int64_t DwgMergedReader::ReadSignedModularChar() { NotImplemented(); }
int32_t DwgMergedReader::ReadModularShort() { NotImplemented(); }
document::ObjectType DwgMergedReader::ReadObjectType() { NotImplemented(); }
int16_t DwgMergedReader::ReadShort(const io::IEndianConverter &) { NotImplemented(); }

document::Color DwgMergedReader::ReadColorByIndex()
{
    // Only the low byte of the short is kept, so the index is 0 to 255: 257 gives 1 and -1 gives
    // 255.
    return document::Color(static_cast<int16_t>(static_cast<uint16_t>(_mainReader->ReadBitShort()) & 0xFF));
}

document::Color DwgMergedReader::ReadCmColor(bool useTextStream)
{
    // A main reader of the R2004 class, or of one derived from it, takes the layout below even
    // without useTextStream, so its names go through ReadVariableText of this class.
    if (!useTextStream && !dynamic_cast<DwgStreamReaderAC18 *>(_mainReader.get()))
        return _mainReader->ReadCmColor(false);
    // The R2004 layout whatever the version; the names come from the string data and are dropped.
    const int16_t index = _mainReader->ReadBitShort();
    const document::Color color = ColorOfCmValue(static_cast<uint32_t>(_mainReader->ReadBitLong())).WithStoredIndex(index);
    const uint8_t names = _mainReader->ReadByte();
    // Bits 0 and 1 each announce one text, so 3 means two. They are read although unused, or the
    // next text field would receive a colour name.
    if (names & 1)
        ReadVariableText();
    if (names & 2)
        ReadVariableText();
    return color;
}

std::string DwgMergedReader::ReadVariableText()
{
    if (_textReader->IsEmpty())
        return {};
    return _textReader->ReadVariableText();
}

std::string DwgMergedReader::ReadTextUnicode()
{
    if (_textReader->IsEmpty())
        return {};
    return _textReader->ReadTextUnicode();
}

} // namespace ostrel::dwg
