/*
 * Builds the merged writers and joins their gathered streams into one record. Main fields go
 * straight to the caller's stream, while handles, and from R2007 on also texts, wait in memory
 * streams. WriteSpearShift ends the record: it measures the data, fills in the size placeholder if
 * SavePositonForSize reserved one, and appends what was gathered at exact bit positions.
 * SavePositonForSize therefore has to run before it, at the place where the size belongs.
 */
#include "dwg/dwg_merged_stream_writer.h"

#include "dwg/dwg_stream_reader.h"
#include "io/cad_exception.h"

namespace ostrel::dwg {

namespace {

[[noreturn]] void NotImplemented()
{
    throw CadException(ErrorKind::NotImplemented, "The operation is not implemented by the merged object writer.");
}

// Also true for writers derived from the R2004 class, since dynamic_cast accepts them.
bool IsR2004Writer(IDwgStreamWriter &w) { return dynamic_cast<DwgStreamWriterAC18 *>(&w) != nullptr; }

} // namespace

std::unique_ptr<IDwgStreamWriter> DwgStreamWriterBase::GetMergedWriter(
    document::ACadVersion version, std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding)
{
    using document::ACadVersion;
    switch (version) {
    case ACadVersion::AC1012:
    case ACadVersion::AC1014:
    case ACadVersion::AC1015:
    case ACadVersion::AC1018: {
        // The main writer works on the caller's own stream, so it gets a copy of the pointer
        // before the original is moved into the merged writer.
        auto main = GetStreamWriter(version, stream, encoding);
        auto handle = GetStreamWriter(version, std::make_shared<io::MemoryStream>(), encoding);
        return std::make_unique<DwgMergedStreamWriterAC14>(std::move(stream), std::move(main), std::move(handle));
    }
    case ACadVersion::AC1021:
    case ACadVersion::AC1024:
    case ACadVersion::AC1027:
    case ACadVersion::AC1032: {
        auto main = GetStreamWriter(version, stream, encoding);
        auto text = GetStreamWriter(version, std::make_shared<io::MemoryStream>(), encoding);
        auto handle = GetStreamWriter(version, std::make_shared<io::MemoryStream>(), encoding);
        return std::make_unique<DwgMergedStreamWriter>(std::move(stream), std::move(main), std::move(text),
                                                       std::move(handle));
    }
    // The plain factory gets the first chance to throw; the error after it is reached only for a
    // version that the factory accepts but that has no merged form.
    default:
        // The version errors of the plain writer.
        GetStreamWriter(version, stream, encoding);
        throw CadException(ErrorKind::NotSupported, "Dwg version not supported: " + VersionName(version));
    }
}

DwgMergedStreamWriter::DwgMergedStreamWriter(std::shared_ptr<io::Stream> stream, std::unique_ptr<IDwgStreamWriter> main,
                                             std::unique_ptr<IDwgStreamWriter> text,
                                             std::unique_ptr<IDwgStreamWriter> handle)
    : stream_(std::move(stream)), main_(std::move(main)), ownedText_(std::move(text)), handle_(std::move(handle))
{
    if (!main_ || !handle_)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "writer");
    // text_ does not own its writer: ownedText_ or main_ keeps it alive. Without a text writer,
    // texts land in the main data.
    text_ = ownedText_ ? ownedText_.get() : main_.get();
}

void DwgMergedStreamWriter::SetPositionInBits(int64_t) { NotImplemented(); }
void DwgMergedStreamWriter::SetPositionByFlag(int64_t) { NotImplemented(); }
void DwgMergedStreamWriter::WriteShiftValue() { NotImplemented(); }

void DwgMergedStreamWriter::WriteCmColor(const document::Color &value, bool useTextStream)
{
    if (!IsR2004Writer(*main_) && !useTextStream) {
        main_->WriteCmColor(value, false);
        return;
    }
    // The order of short, long and byte has to match DwgMergedReader::ReadCmColor. The final zero
    // byte announces no names, so nothing is added to the text data.
    main_->WriteBitShort(value.IsTrueColor() ? value.GetApproxIndex() : 0);
    main_->WriteBitLong(static_cast<int32_t>(CmColorValue(value)));
    main_->WriteByte(0);
}

void DwgMergedStreamWriter::ResetStream()
{
    main_->ResetStream();
    text_->ResetStream();
    handle_->ResetStream();
}

void DwgMergedStreamWriter::SavePositonForSize()
{
    _savedPosition = true;
    // Taken before the write, so that it points at the placeholder and not past it.
    positionInBits_ = main_->PositionInBits();
    main_->WriteRawLong(0);
}

// The source has to be ended with its own WriteSpearShift first, so that its last partial byte is
// in the stream. Whole bytes are appended, at whatever bit the main writer stands.
void DwgMergedStreamWriter::appendStream(IDwgStreamWriter &from)
{
    auto &s = from.GetStream();
    const int64_t length = s->Length();
    if (length <= 0)
        return;
    // Kept between records: every record appends its handles.
    thread_local io::Bytes bytes;
    bytes.resize(static_cast<size_t>(length));
    s->SetPosition(0);
    size_t got = 0;
    while (got < bytes.size()) {
        const size_t n = s->Read(bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    s->SetPosition(length);
    // Passes on only the bytes really read, which can be fewer than the buffer holds.
    main_->WriteBytes(bytes, 0, got);
}

void DwgMergedStreamWriter::WriteSpearShift()
{
    const int64_t m = main_->PositionInBits();
    const int64_t s = text_->PositionInBits();
    // Checked before anything is written, so a refused record leaves the main data and the
    // placeholder as they were.
    if (s >= kMaxStringBits)
        throw CadException(ErrorKind::InvalidOperation,
                           "The texts of the object record are too long: " + std::to_string(s) +
                               " bits of string data, the limit is " + std::to_string(kMaxStringBits - 1) + ".");
    main_->WriteSpearShift();
    // The bit where main data, texts and trailer end. The trailer is a single flag bit without
    // texts, otherwise the flag plus 16 or 32 bits of size. With m = 1000, s = 0 gives 1001, s =
    // 203 gives 1220 and s = 40000 gives 41033.
    const int64_t r = m + s + (s == 0 ? 1 : s < 0x8000 ? 17 : 33);
    if (_savedPosition) {
        main_->SetPositionInBits(positionInBits_);
        main_->WriteRawLong(r);
        main_->WriteShiftValue();
    }
    main_->SetPositionInBits(m);
    if (s == 0) {
        main_->WriteBit(false);
    } else {
        text_->WriteSpearShift();
        appendStream(*text_);
        main_->WriteSpearShift();
        // The append wrote whole bytes, so it can run past the last text bit: from m = 1000, 203
        // bits take 26 bytes and end at 1208. Going back to 1203 puts the size directly behind the
        // texts.
        main_->SetPositionInBits(m + s);
        main_->SetPositionByFlag(s);
        // The flag comes after the size, as the last bit before the handles, so a reader that
        // knows the end can work backwards from it.
        main_->WriteBit(true);
    }
    handle_->WriteSpearShift();
    savedPositionInBits_ = main_->PositionInBits();
    appendStream(*handle_);
    main_->WriteSpearShift();
}

DwgMergedStreamWriterAC14::DwgMergedStreamWriterAC14(std::shared_ptr<io::Stream> stream,
                                                     std::unique_ptr<IDwgStreamWriter> main,
                                                     std::unique_ptr<IDwgStreamWriter> handle)
    : DwgMergedStreamWriter(std::move(stream), std::move(main), nullptr, std::move(handle))
{
}

// Texts are already in the main data, so there is no trailer, and m is both the size to store and
// the bit where the handles begin.
void DwgMergedStreamWriterAC14::WriteSpearShift()
{
    const int64_t m = main_->PositionInBits();
    if (_savedPosition) {
        main_->WriteSpearShift();
        main_->SetPositionInBits(positionInBits_);
        main_->WriteRawLong(m);
        main_->WriteShiftValue();
        // Filling the placeholder moved the main writer back; without this return the handles
        // would overwrite the data behind it.
        main_->SetPositionInBits(m);
    }
    handle_->WriteSpearShift();
    appendStream(*handle_);
    main_->WriteSpearShift();
}

} // namespace ostrel::dwg
