/*
 * Turns a DXF stream, in text or binary form, into a sequence of groups: a code, and a value whose
 * kind follows from the code. ReadNext reads one group into a typed slot named by held_, and the
 * ValueAs accessors read or convert that slot. The two concrete readers supply the same primitives
 * to one templated group loop and work in a buffer window from begin_ to end_; quick paths need
 * the value inside the window and otherwise leave the input untouched for a general path. Raw text
 * may be a view into that buffer until it is asked for, so it belongs to the current group. The
 * free scan functions measure groups and lines in a byte range without decoding their values.
 */
#include "dxf/reader/dxf_stream_reader.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dxf/dxf_exception.h"
#include "dxf/dxf_text_values.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::DxfValue;
using document::GroupCodeValueType;
namespace DxfConvert = document::DxfConvert;

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr size_t kBufferSize = 64 * 1024;

[[noreturn]] void throwEndOfStream()
{
    throw CadException(ErrorKind::EndOfStream, "Unable to read beyond the end of the stream.");
}

template <class T> T loadLittle(const uint8_t *p)
{
    // The copy through memcpy lets p stand at any alignment. The stored order is low byte first,
    // so a big-endian host reverses the bytes: 01 02 gives 0x0201, or 513, on both kinds of host.
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) {
        uint8_t b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        for (size_t i = 0; i < sizeof v / 2; ++i) std::swap(b[i], b[sizeof v - 1 - i]);
        std::memcpy(&v, b, sizeof v);
    }
    return v;
}

bool isAsciiCompatible(const io::Encoding &e)
{
    // In these code pages (UTF-7, UTF-16 and UTF-32) a byte below 0x80 need not be the ASCII
    // character of that value. The readers use the answer to decide whether pure ASCII bytes may
    // be copied as they are, without the decoder.
    switch (e.CodePage()) {
    case 65000: case 1200: case 1201: case 12000: case 12001: return false;
    default: return true;
    }
}

// The value kind of a code, through a table for the codes that have one.
struct KindTable {
    document::GroupCodeValueType kinds[1072];
    KindTable()
    {
        for (int c = 0; c < 1072; ++c) kinds[c] = document::GroupCodeValue::TransformValue(c);
    }
};

// Filled when the library is loaded, so that a look-up needs no guard.
const KindTable kKindTable;

document::GroupCodeValueType kindOf(int code)
{
    // Codes from 0 to 1071 come from the table. Negative and larger codes take the call that
    // filled the table, so both ways agree, and the range test has to come before the indexing.
    return code >= 0 && code < 1072 ? kKindTable.kinds[code] : document::GroupCodeValue::TransformValue(code);
}

// Whether a text is all ASCII, and whether it may hold a caret (never false when it does).
struct TextScan {
    bool ascii;
    bool caret;
};

template <class T> uint64_t loadWord(const char *p)
{
    T x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

TextScan scanText(const char *p, size_t n)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    uint64_t high = 0, caret = 0;
    auto scan = [&](uint64_t x) {
        high |= x;
        // The XOR turns a caret into a zero byte, and the next expression sets the high bit of a
        // zero byte. A borrow can also mark the byte above a real caret, which does no harm here
        // because only the presence of one is wanted.
        const uint64_t y = x ^ (kOnes * '^');
        caret |= (y - kOnes) & ~y;
    };
    if (n >= 8) {
        // Bytes seen twice change nothing, since the results are only OR-ed together. A text of 11
        // bytes is scanned as bytes 0 to 7 and then 3 to 10, so no byte past its end is read.
        size_t i = 0;
        for (; i + 8 <= n; i += 8) scan(loadWord<uint64_t>(p + i));
        // The last bytes, in a word that ends with the text.
        if (i < n) scan(loadWord<uint64_t>(p + n - 8));
    } else if (n >= 4) {
        // Two overlapping halves; the bytes above them are zeros, neither high nor carets.
        scan(loadWord<uint32_t>(p) | loadWord<uint32_t>(p + n - 4) << 32);
    } else if (n > 0) {
        // With one to three bytes the indexes 0, n / 2 and n - 1 reach them all: 0, 0, 0 for one
        // byte, 0, 1, 1 for two and 0, 1, 2 for three.
        scan(uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8 | uint64_t(uint8_t(p[n - 1])) << 16);
    }
    return {(high & kHigh) == 0, (caret & kHigh) != 0};
}

// s = the n bytes at p (which lie outside s); a short text is copied in overlapping words,
// without the general assignment's checks and call.
inline void assignText(std::string &s, const char *p, size_t n)
{
    if (n > 16) {
        s.assign(p, n);
        return;
    }
    // The size is set first so that d has n writable bytes. For n = 11 the two words then cover
    // bytes 0 to 7 and 3 to 10, and they agree where they overlap, so the order of the two stores
    // does not matter.
    s.resize(n);
    char *d = s.data();
    if (n >= 8) {
        const uint64_t a = loadWord<uint64_t>(p), b = loadWord<uint64_t>(p + n - 8);
        std::memcpy(d, &a, 8);
        std::memcpy(d + n - 8, &b, 8);
    } else if (n >= 4) {
        const uint32_t a = uint32_t(loadWord<uint32_t>(p)), b = uint32_t(loadWord<uint32_t>(p + n - 4));
        std::memcpy(d, &a, 4);
        std::memcpy(d + n - 4, &b, 4);
    } else if (n > 0) {
        d[0] = p[0];
        d[n / 2] = p[n / 2];
        d[n - 1] = p[n - 1];
    }
}

} // namespace

// ---- the shared part --------------------------------------------------------------------------

DxfValue DxfStreamReaderBase::numericValue() const
{
    // held_ tells which slot the last read filled; the other slots may still hold values of
    // earlier groups and must not be looked at.
    switch (held_) {
    case Held::Null: return {};
    // Carets as the writer escapes them ("^J", "^ " and the others) are undone, so a text
    // comes back unchanged through any number of writes and reads.
    case Held::Text: return DxfValue(escaped_ ? unescaped_ : raw_);
    case Held::Double: return DxfValue(number_.d);
    case Held::Int16: return DxfValue(static_cast<int16_t>(number_.i));
    case Held::Int32: return DxfValue(static_cast<int32_t>(number_.i));
    case Held::Int64: return DxfValue(number_.i);
    case Held::Handle: return DxfValue(number_.h);
    case Held::Bool: return DxfValue(number_.b);
    case Held::Bytes: return DxfValue(bytes_);
    }
    return {};
}

DxfValue DxfStreamReaderBase::Value() const { return numericValue(); }

const std::string &DxfStreamReaderBase::ValueRaw() const
{
    // Number and handle lines are kept as a view into the reader's own memory and copied only
    // here. The copy must happen before the next group is read, as reading may overwrite those
    // bytes; clearing the flag makes later calls return the stored copy.
    if (rawPending_) {
        raw_.assign(rawLine_);
        rawPending_ = false;
    }
    return raw_;
}

std::string DxfStreamReaderBase::ToString() const
{
    return std::to_string(code_) + " | " + Value().ToString();
}

// The accessors below read the value of the usual kind inline and leave every conversion to an
// out-of-line part, so that the usual path needs no frame.

const std::string &DxfStreamReaderBase::ValueAsString() const
{
    // The result refers to a member of the reader, so a caller that needs the text after the next
    // read must copy it. Converted values share scratch_, which the next conversion overwrites.
    if (held_ == Held::Text) return escaped_ ? unescaped_ : raw_;
    return [this]() __attribute__((noinline)) -> const std::string & {
        switch (held_) {
        case Held::Null:
            throw CadException(ErrorKind::InvalidOperation, "The value of the current group is null.");
        case Held::Bool: scratch_ = number_.b ? "True" : "False"; return scratch_;
        default: {
            scratch_ = numericValue().ToString();
            return scratch_;
        }
        }
    }();
}

bool DxfStreamReaderBase::ValueAsBool() const
{
    switch (held_) {
    case Held::Null: return false;
    case Held::Bool: return number_.b;
    // Any nonzero integer counts as true, so 2 and -1 do as well as 1.
    case Held::Int16: case Held::Int32: case Held::Int64: return number_.i != 0;
    default: return [this]() __attribute__((noinline)) { return DxfConvert::ToBoolean(numericValue()); }();
    }
}

int16_t DxfStreamReaderBase::ValueAsShort() const
{
    // The cast loses nothing, since a value held as Int16 was read as one. A wider integer goes
    // through the conversion below instead of being cut to 16 bits here.
    if (held_ == Held::Int16) return static_cast<int16_t>(number_.i);
    if (held_ == Held::Null) return 0;
    return [this]() __attribute__((noinline)) { return DxfConvert::ToInt16(numericValue()); }();
}

uint16_t DxfStreamReaderBase::ValueAsUShort() const
{
    if (held_ == Held::Null) return 0;
    return DxfConvert::ToUInt16(numericValue());
}

int32_t DxfStreamReaderBase::ValueAsInt() const
{
    // Int64 is left out on purpose of range: it may not fit in 32 bits, so it takes the converting
    // path, while ValueAsLong can accept all three integer kinds directly.
    if (held_ == Held::Int16 || held_ == Held::Int32) return static_cast<int32_t>(number_.i);
    if (held_ == Held::Null) return 0;
    return [this]() __attribute__((noinline)) { return DxfConvert::ToInt32(numericValue()); }();
}

int64_t DxfStreamReaderBase::ValueAsLong() const
{
    if (held_ == Held::Int16 || held_ == Held::Int32 || held_ == Held::Int64) return number_.i;
    if (held_ == Held::Null) return 0;
    return [this]() __attribute__((noinline)) { return DxfConvert::ToInt64(numericValue()); }();
}

double DxfStreamReaderBase::ValueAsDouble() const
{
    if (held_ == Held::Double) return number_.d;
    if (held_ == Held::Null) return 0.0;
    return [this]() __attribute__((noinline)) { return DxfConvert::ToDouble(numericValue()); }();
}

// The group is taken to hold degrees and the result is in radians: 180 becomes 3.14159.
double DxfStreamReaderBase::ValueAsAngle() const { return ValueAsDouble() * kDegreesToRadians; }

uint64_t DxfStreamReaderBase::ValueAsHandle() const
{
    // Unlike the numeric accessors, this one has no zero for a null value and no conversion from
    // other kinds; anything not read as a handle goes to ThrowInvalidCast.
    if (held_ != Held::Handle)
        [this]() __attribute__((noinline)) { DxfConvert::ThrowInvalidCast(numericValue(), "UInt64"); }();
    return number_.h;
}

const std::vector<uint8_t> *DxfStreamReaderBase::ValueAsBinaryChunk() const
{
    // The pointer is to the reader's own vector, which the next chunk group refills; null means
    // that the current value is no chunk.
    return held_ == Held::Bytes ? &bytes_ : nullptr;
}

void DxfStreamReaderBase::Start()
{
    // -9999 stands for no code: the text reader's readCode returns the same number for a missing
    // or unreadable code line. The derived Start methods call this one first, then reset their own
    // windows, because the stream has been moved under them.
    code_ = -9999;
    kind_ = GroupCodeValueType::None;
    held_ = Held::Text;
    raw_.clear();
    rawPending_ = false;
    escaped_ = false;
    baseStream().SetPosition(0);
    position_ = 0;
}

bool DxfStreamReaderBase::Find(std::string_view value)
{
    // The search begins at the start of the stream wherever the reader stood. It compares values
    // of every kind as text, not only those of some code, and on success leaves the reader on the
    // matching group.
    Start();
    for (;;) {
        ReadNext();
        const std::string &text = ValueAsString();
        if (text == value) return true;
        if (text == "EOF") return false;
    }
}

void DxfStreamReaderBase::ExpectedCode(int code)
{
    // The group is consumed before its code is checked, so after a failure the reader already
    // stands on the unexpected group, and the exception carries that group's code and position.
    ReadNext();
    if (code_ != code) throw DxfException(code_, Position());
}

void DxfStreamReaderBase::ReadNext() { readGroups(*this); }

std::unique_ptr<DxfStreamReaderBase> DxfStreamReaderBase::ReaderAt(std::shared_ptr<io::Stream>, int64_t, int64_t) const
{
    // The base cannot read at an offset, so it answers null here and throws in MoveTo; the text
    // and binary readers override both.
    return nullptr;
}

void DxfStreamReaderBase::MoveTo(int64_t, int64_t)
{
    throw CadException(ErrorKind::NotSupported, "The reader cannot move within its stream.");
}

template <class R> void DxfStreamReaderBase::readGroups(R &self)
{
    // The pending flag is dropped first, because reading may overwrite the bytes its view refers
    // to. The code must come before the value, as it alone tells how the value is stored. Comment
    // groups (999) are read in full and passed over, since the next code starts only after their
    // text.
    do {
        rawPending_ = false;
        code_ = self.readCode();
        kind_ = kindOf(code_);
        readValue(self);
        self.groupRead();
    } while (code_ == 999);
}

template <class R>
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void DxfStreamReaderBase::readValue(R &self)
{
    using K = GroupCodeValueType;
    switch (kind_) {
    case K::String:
    case K::Comment:
    case K::ExtendedDataString:
        // A missing line gives Null and an empty line gives empty text, so the end of the stream
        // stays distinguishable from an empty value.
        if (self.readStringLine()) {
            held_ = Held::Text;
            // The unescaping runs only when the line may contain a caret. When it reports no
            // change escaped_ stays false and the accessors return raw_, so plain text is not
            // copied a second time.
            escaped_ = maybeCaret_ && UnescapeCarets(raw_, unescaped_);
        } else {
            held_ = Held::Null;
            escaped_ = false;
        }
        return;
    case K::Point3D:
    case K::Double:
    case K::ExtendedDataDouble:
        // A point takes one double per group like any other number; its coordinates arrive as
        // separate groups with codes of their own.
        number_.d = self.lineAsDouble();
        held_ = Held::Double;
        return;
    case K::Byte:
    case K::Int16:
    case K::ExtendedDataInt16:
        // Byte kinds are read and held as 16-bit numbers too, so in a binary stream they take two
        // bytes; scanBinaryGroup must count them the same way.
        number_.i = self.lineAsShort();
        held_ = Held::Int16;
        return;
    case K::Int32:
    case K::ExtendedDataInt32:
        number_.i = self.lineAsInt();
        held_ = Held::Int32;
        return;
    case K::Int64:
        number_.i = self.lineAsLong();
        held_ = Held::Int64;
        return;
    case K::Handle:
    case K::ObjectId:
    case K::ExtendedDataHandle:
        number_.h = self.lineAsHandle();
        held_ = Held::Handle;
        return;
    case K::Bool:
        number_.b = self.lineAsBool();
        held_ = Held::Bool;
        return;
    case K::Chunk:
    case K::ExtendedDataChunk:
        self.lineAsBinaryChunk(bytes_);
        held_ = Held::Bytes;
        return;
    case K::None:
        break;
    }
    // Without a known kind the extent of the value is unknown, so reading cannot go on to the next
    // group.
    throw DxfException(code_, Position());
}

// ---- ASCII ------------------------------------------------------------------------------------

DxfTextReader::DxfTextReader(std::shared_ptr<io::Stream> stream,
                             std::shared_ptr<const io::Encoding> encoding)
    : stream_(std::move(stream)), given_(encoding ? std::move(encoding) : io::Encoding::Default()),
      buffer_(kBufferSize), rawInput_(kBufferSize / 3 * 2)
{
    // The check has to come before Start, which rewinds the stream and reads its first bytes.
    if (!stream_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
    Start();
}

void DxfTextReader::Start()
{
    DxfStreamReaderBase::Start();
    begin_ = end_ = 0;
    eof_ = false;
    pendingCr_ = false;
    rawCarry_ = 0;
    highSurrogate_ = 0;
    // The given encoding is restored on every start, since a byte-order mark found earlier may
    // have replaced it. Code pages 1200 and 1201 select the UTF-16 conversion even when the stream
    // has no mark.
    encoding_ = given_;
    const int32_t page = encoding_->CodePage();
    form_ = page == 1200 ? Form::Utf16LE : page == 1201 ? Form::Utf16BE : Form::Bytes;
    // A byte-order mark chooses the encoding.
    uint8_t mark[3] = {0, 0, 0};
    const size_t n = stream_->Read(mark, 3);
    size_t skip = 0;
    if (n >= 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
        encoding_ = io::Encoding::Default();
        form_ = Form::Bytes;
        skip = 3;
    } else if (n >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        form_ = Form::Utf16LE;
        skip = 2;
    } else if (n >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        form_ = Form::Utf16BE;
        skip = 2;
    }
    // Up to three bytes were read to look for a mark. The stream goes back to the first byte that
    // is not part of one: 3 after EF BB BF, 2 after a UTF-16 mark and 0 without a mark.
    stream_->SetPosition(static_cast<int64_t>(skip));
    if (form_ != Form::Bytes) encoding_ = io::Encoding::Default(); // lines arrive as UTF-8
    utf8_ = encoding_->CodePage() == 65001;
    asciiCompatible_ = isAsciiCompatible(*encoding_);
}

bool DxfTextReader::fill()
{
    // The window is discarded, not moved, so callers must have used it up or saved what they need
    // from it. Views into the buffer lose their text here.
    begin_ = end_ = 0;
    if (eof_) return false;
    if (form_ == Form::Bytes) {
        const size_t n = stream_->Read(buffer_.data(), buffer_.size());
        if (n == 0) {
            eof_ = true;
            return false;
        }
        end_ = n;
        return true;
    }
    // UTF-16 input is turned into UTF-8 here, so lines are found the same way.
    auto put = [this](char32_t c) {
        // The bits of c are split into groups of six behind a lead byte that tells the length:
        // U+00E9 becomes C3 A9, from 0xE9 >> 6 = 3 and 0xE9 & 0x3F = 0x29.
        uint8_t *o = buffer_.data() + end_;
        if (c < 0x80) {
            o[0] = uint8_t(c);
            end_ += 1;
        } else if (c < 0x800) {
            o[0] = uint8_t(0xC0 | (c >> 6));
            o[1] = uint8_t(0x80 | (c & 0x3F));
            end_ += 2;
        } else if (c < 0x10000) {
            o[0] = uint8_t(0xE0 | (c >> 12));
            o[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            o[2] = uint8_t(0x80 | (c & 0x3F));
            end_ += 3;
        } else {
            o[0] = uint8_t(0xF0 | (c >> 18));
            o[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
            o[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            o[3] = uint8_t(0x80 | (c & 0x3F));
            end_ += 4;
        }
    };
    for (;;) {
        const size_t n =
            stream_->Read(rawInput_.data() + rawCarry_, rawInput_.size() - rawCarry_);
        if (n == 0) {
            eof_ = true;
            // The stream ended inside a unit or a surrogate pair. One replacement character stands
            // for the lost part and is still delivered as a last window; the next call then stops
            // at eof_.
            if (highSurrogate_ || rawCarry_) put(0xFFFD);
            highSurrogate_ = 0;
            rawCarry_ = 0;
            return end_ > 0;
        }
        const size_t total = rawCarry_ + n;
        for (size_t i = 0; i + 1 < total; i += 2) {
            const char16_t u = form_ == Form::Utf16LE
                                   ? char16_t(rawInput_[i] | (rawInput_[i + 1] << 8))
                                   : char16_t((rawInput_[i] << 8) | rawInput_[i + 1]);
            if (highSurrogate_) {
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
                    // half without its low half becomes U+FFFD below, and the unit after it is
                    // then handled on its own.
                    put(0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (u - 0xDC00));
                    highSurrogate_ = 0;
                    continue;
                }
                put(0xFFFD);
                highSurrogate_ = 0;
            }
            if (u >= 0xD800 && u <= 0xDBFF) highSurrogate_ = u;
            else if (u >= 0xDC00 && u <= 0xDFFF) put(0xFFFD);
            else put(u);
        }
        // An odd last byte is the first half of a unit, so it moves to the front and the next read
        // appends behind it.
        rawCarry_ = total % 2;
        if (rawCarry_) rawInput_[0] = rawInput_[total - 1];
        // A read may yield no character yet, such as a single byte or only a high surrogate. The
        // loop then reads on, because callers index the window as soon as this method returns
        // true.
        if (end_ > 0) return true;
    }
}

namespace {

// The first '\n' or '\r' in [q, e), or e. Eight bytes are tested at once for a byte below 14;
// the lowest such byte is exact (no borrow reaches it), and only it is then looked at.
const uint8_t *findLineEnd(const uint8_t *q, const uint8_t *e)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    while (q != e) {
        if constexpr (std::endian::native == std::endian::little) {
            if (e - q >= 8) {
                uint64_t x;
                std::memcpy(&x, q, 8);
                const uint64_t low = (x - kOnes * 14) & ~x & kHigh;
                if (!low) {
                    q += 8;
                    continue;
                }
                // The marks sit in the top bit of each byte, so a mark in byte 2 is bit 23, and 23
                // >> 3 = 2. Other low bytes, a tab for instance, are marked too; the test below
                // rejects them and the search goes on one byte later.
                q += std::countr_zero(low) >> 3;
            }
        }
        if (*q == '\n' || *q == '\r') return q;
        ++q;
    }
    return e;
}

} // namespace

DxfStreamReaderBase::SplitForm DxfTextReader::Splittable() const
{
    // Offsets can only be exact when the window holds the stream's own bytes, which rules out
    // converted UTF-16. A pending CR also rules it out, since the LF that may follow still belongs
    // to the line already returned.
    return form_ == Form::Bytes && asciiCompatible_ && !pendingCr_ && stream_->CanSeek() ? SplitForm::Text
                                                                                          : SplitForm::None;
}

// The stream stands at the end of the window, so the unread part is subtracted: with the stream at
// 65536 and 1000 bytes unread the next line starts at 64536. This holds for Form::Bytes, as
// converted text differs in length from its source.
int64_t DxfTextReader::ByteOffset() const { return stream_->Position() - int64_t(end_ - begin_); }

std::unique_ptr<DxfStreamReaderBase> DxfTextReader::ReaderAt(std::shared_ptr<io::Stream> stream, int64_t,
                                                             int64_t position) const
{
    // The encoding in use (after a byte-order mark), over bytes that start with a code line.
    auto reader = std::make_unique<DxfTextReader>(std::move(stream), encoding_);
    // The constructor's Start has set the position to 0, so it can be set only afterwards.
    reader->position_ = position;
    return reader;
}

void DxfTextReader::MoveTo(int64_t offset, int64_t position)
{
    // The window, the end flag and the pending CR all describe the old place. With the end flag
    // left set, fill would refuse to read at the new one.
    stream_->SetPosition(offset);
    begin_ = end_ = 0;
    eof_ = false;
    pendingCr_ = false;
    position_ = position;
}

namespace {

inline GroupExtent scanTextGroup(const uint8_t *p, const uint8_t *e, bool atEnd)
{
    // An incomplete group asks for more bytes while there may be some. At the end of the input it
    // is reported as Odd instead, so that a caller does not wait for bytes that cannot come.
    const GroupExtent more{atEnd ? GroupExtent::Odd : GroupExtent::More};
    // The line from q as the tokenizer splits lines; false when its end is not in [q, e) (a
    // last line without end is left to the tokenizer).
    auto line = [&](const uint8_t *q, const uint8_t *&end, size_t &endBytes) {
        end = findLineEnd(q, e);
        // A CR in the last byte does not settle the line, as an LF belonging to it might be the
        // next byte; counting it as a one-byte end would put the next line's start on that LF.
        if (end == e || (*end == '\r' && end + 1 == e)) return false;
        endBytes = *end == '\r' && end[1] == '\n' ? 2 : 1;
        return true;
    };
    const uint8_t *codeEnd, *valueEnd;
    size_t codeBytes, valueBytes;
    if (!line(p, codeEnd, codeBytes)) return more;
    const uint8_t *d = p;
    while (d != codeEnd && *d == ' ') ++d;
    // Only blanks followed by one to four digits are accepted here. Signs, trailing blanks and
    // longer numbers are Odd, although readCode may still be able to parse them.
    if (d == codeEnd || codeEnd - d > 4) return {GroupExtent::Odd};
    int code = 0;
    for (; d != codeEnd; ++d) {
        if (unsigned(*d - '0') >= 10) return {GroupExtent::Odd};
        code = code * 10 + (*d - '0');
    }
    if (kindOf(code) == GroupCodeValueType::None) return {GroupExtent::Odd};
    const uint8_t *value = codeEnd + codeBytes;
    if (!line(value, valueEnd, valueBytes)) return more;
    // For "  0\r\nLINE\r\n" this gives code 0, a value at offset 5 of length 4, and 11 bytes in
    // all. Both line ends are included in the total, so adding it leads to the next group's code
    // line.
    return {GroupExtent::Group, code, size_t(value - p), size_t(valueEnd - value), size_t(valueEnd + valueBytes - p)};
}

} // namespace

GroupExtent ScanTextGroup(const uint8_t *p, const uint8_t *e, bool atEnd) { return scanTextGroup(p, e, atEnd); }

size_t CountTextLines(const uint8_t *p, const uint8_t *e)
{
    // A CR LF pair counts once, and a lone CR or LF counts once, so "a\r\nb\n" has 2. Text after
    // the last line end is not counted, and an LF in the first byte is counted because the byte
    // before the range is not looked at.
    size_t n = 0;
    bool cr = false;
#if defined(__SSE2__)
    if (e - p > 16) {
        // The first byte alone, then each byte with the one before it; the ends are counted in
        // byte lanes, summed before a lane can overflow.
        n = *p == '\r' || *p == '\n';
        // From here p - 1 lies inside the range, which the load of the preceding bytes needs.
        ++p;
        const __m128i lf = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
        __m128i total = zero;
        while (e - p >= 16) {
            __m128i lanes = zero;
            for (int k = 0; k < 255 && e - p >= 16; ++k, p += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 1));
                // A CR, or an LF not right after a CR.
                const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(x, crs),
                                                  _mm_andnot_si128(_mm_cmpeq_epi8(before, crs), _mm_cmpeq_epi8(x, lf)));
                // A matching lane is 0xFF, that is -1, so subtracting it adds one. A lane grows by
                // at most one per block, hence the limit of 255 blocks before the sums move into
                // the 64-bit totals.
                lanes = _mm_sub_epi8(lanes, ends);
            }
            total = _mm_add_epi64(total, _mm_sad_epu8(lanes, zero));
        }
        n += size_t(_mm_cvtsi128_si64(total)) + size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
        // The scalar loop must know whether the last block ended in a CR, or an LF at the start of
        // the rest would be counted as a second line end.
        cr = p[-1] == '\r';
    }
#endif
    for (; p != e; ++p) {
        if (*p == '\r') {
            ++n;
            cr = true;
            continue;
        }
        if (*p == '\n' && !cr) ++n;
        cr = false;
    }
    return n;
}

const uint8_t *NextTextLine(const uint8_t *p, const uint8_t *e)
{
    const uint8_t *q = findLineEnd(p, e);
    // Null means that the line's end is not settled within the range. When the end is the last
    // thing in the range the result is e itself, which callers must not read from.
    if (q == e || (*q == '\r' && q + 1 == e)) return nullptr;
    return q + (*q == '\r' && q[1] == '\n' ? 2 : 1);
}

RecordScan ScanTextRecord(const uint8_t *p, const uint8_t *e, bool atEnd)
{
    size_t groups = 0;
    for (const uint8_t *q = p;; ++groups) {
        const GroupExtent g = scanTextGroup(q, e, atEnd);
        // The scan stops before a group of code 0, or at one it cannot measure, and returns that
        // group, its offset and the number of groups passed. It has to start after the record's
        // own 0 group, or it stops at once with a count of 0.
        if (g.Kind != GroupExtent::Group || g.Code == 0) return {g, size_t(q - p), groups};
        q += g.Length;
    }
}

void DxfTextReader::ReadNext()
{
    // The group loop with its first code line read in place, when it has the usual form.
    int code;
    // A failed attempt consumes nothing, so the group loop starts again from the same code line.
    if (!readShortCode(code)) return readGroups(*this);
    rawPending_ = false;
    code_ = code;
    kind_ = kindOf(code);
    readValue(*this);
    groupRead();
    // The group just read was a comment; the loop carries on until it has read one that is not.
    if (code_ == 999) readGroups(*this);
}

inline bool DxfTextReader::nextLine()
{
    if (!pendingCr_ && end_ - begin_ > 1) {
        // The usual case: the line and its end are in the buffer.
        const uint8_t *p = buffer_.data() + begin_, *e = buffer_.data() + end_;
        // The last byte of the window is kept out of the search so that q[1] can be read when a CR
        // is found. A line ending exactly there is left to the slow path.
        const uint8_t *q = findLineEnd(p, e - 1);
        if (q != e - 1) {
            current_ = std::string_view(reinterpret_cast<const char *>(p), size_t(q - p));
            begin_ = size_t(q - buffer_.data()) + 1;
            if (*q == '\r' && q[1] == '\n') ++begin_;
            return true;
        }
    }
    return nextLineSlow();
}

bool DxfTextReader::nextLineSlow()
{
    line_.clear();
    // any records that a part of the line was saved before the window ran out. At the end of the
    // stream it makes an unterminated last line count as a line; only when nothing was left does
    // the method return false.
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !fill()) {
            current_ = line_;
            return any;
        }
        // The previous line ended in a CR at the very end of its window. An LF found first in the
        // new window completes that line end and is skipped, after which the window may be empty
        // again, hence the new round.
        if (pendingCr_) {
            pendingCr_ = false;
            if (buffer_[begin_] == '\n') {
                ++begin_;
                continue;
            }
        }
        const uint8_t *p = buffer_.data() + begin_, *e = buffer_.data() + end_;
        const uint8_t *q = findLineEnd(p, e);
        if (q == e) {
            // The line goes on in the next buffer: keep its start.
            line_.append(reinterpret_cast<const char *>(p), size_t(q - p));
            begin_ = end_;
            any = true;
            continue;
        }
        if (any) {
            line_.append(reinterpret_cast<const char *>(p), size_t(q - p));
            current_ = line_;
        } else {
            current_ = std::string_view(reinterpret_cast<const char *>(p), size_t(q - p));
        }
        begin_ = size_t(q - buffer_.data()) + 1;
        if (*q == '\r') {
            if (begin_ < end_) {
                if (buffer_[begin_] == '\n') ++begin_;
            } else {
                // The line is returned at once, without reading ahead just to see whether an LF
                // follows. The quick paths test this flag and step aside until it is resolved
                // here.
                pendingCr_ = true;
            }
        }
        return true;
    }
}

void DxfTextReader::storeRaw()
{
    const TextScan scan = scanText(current_.data(), current_.size());
    maybeCaret_ = scan.caret;
    // Converted UTF-16 is UTF-8 already, and pure ASCII reads the same in a compatible encoding,
    // so both are copied. Other text is decoded, and since the scan saw only the undecoded bytes,
    // it is then treated as possibly holding a caret.
    if (form_ != Form::Bytes || (asciiCompatible_ && scan.ascii)) {
        raw_.assign(current_);
    } else {
        maybeCaret_ = true;
        raw_ = encoding_->GetString(reinterpret_cast<const uint8_t *>(current_.data()),
                                    current_.size());
    }
}

inline bool DxfTextReader::readShortCode(int &code)
{
    if constexpr (std::endian::native == std::endian::little) {
        // The line ended within its first eight bytes.
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        // Eight bytes are loaded, and a ninth must exist because p[k + 1] is read when the CR is
        // the eighth byte. In "  0\r\nLINE" the end is at k = 3, the blanks stop at i = 2, the
        // code is 0 and begin_ moves by 5.
        if (!pendingCr_ && end_ - begin_ >= 9) {
            const uint8_t *p = buffer_.data() + begin_;
            uint64_t x;
            std::memcpy(&x, p, 8);
            if (const uint64_t low = (x - kOnes * 14) & ~x & kHigh) {
                const size_t k = size_t(std::countr_zero(low) >> 3);
                if (p[k] == '\n' || p[k] == '\r') {
                    size_t i = 0;
                    while (i < k && p[i] == ' ') ++i;
                    if (i < k && k - i <= 4) {
                        int v = 0;
                        for (; i < k && unsigned(p[i] - '0') < 10; ++i) v = v * 10 + (p[i] - '0');
                        if (i == k) {
                            current_ = std::string_view(reinterpret_cast<const char *>(p), k);
                            begin_ += k + 1 + (p[k] == '\r' && p[k + 1] == '\n');
                            code = v;
                            return true;
                        }
                    }
                }
            }
        }
    }
    return false;
}

int DxfTextReader::readCode()
{
    if (int v; readShortCode(v)) return v;
    int32_t code = 0;
    if (!nextLine()) {
        position_ += 1;
        return -9999;
    }
    // The usual form: blanks, then up to four digits.
    const char *p = current_.data(), *e = p + current_.size();
    while (p != e && *p == ' ') ++p;
    // A sign, a trailing blank or a longer line does not fit this form and is left to
    // ParseInteger. If that fails too, the code is -9999, as for a missing line.
    if (p != e && e - p <= 4) {
        int v = 0;
        const char *d = p;
        while (d != e && *d >= '0' && *d <= '9') v = v * 10 + (*d++ - '0');
        if (d == e) return v;
    }
    if (!ParseInteger(current_, code)) {
        position_ += 1;
        return -9999;
    }
    return code;
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline bool DxfTextReader::readStringLine()
{
    if constexpr (std::endian::native == std::endian::little) {
        // The usual line, found whole in the buffer: its end, bytes above 0x7F and carets are
        // looked for in one pass of whole words.
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        const uint8_t *p = buffer_.data() + begin_, *e = buffer_.data() + end_;
        uint64_t high = 0, caret = 0;
        // Nine bytes must remain so that the byte after a line end in the eighth place can be
        // read. begin_ stays where it is until the line is accepted, so leaving this loop lets the
        // general path read the line from its start.
        for (const uint8_t *q = p; !pendingCr_ && e - q >= 9; q += 8) {
            uint64_t x;
            std::memcpy(&x, q, 8);
            const uint64_t y = x ^ (kOnes * '^');
            const uint64_t carets = (y - kOnes) & ~y & kHigh, low = (x - kOnes * 14) & ~x & kHigh;
            if (!low) {
                high |= x;
                caret |= carets;
                continue;
            }
            // The lowest byte below 14 is exact; any but CR or LF is left to the general path.
            const size_t j = size_t(std::countr_zero(low) >> 3);
            if (q[j] != '\n' && q[j] != '\r') break;
            // This sets the bits below the lowest mark, so high bytes and carets of the text after
            // the line end are left out: with the end in byte 2 the mark is bit 23 and the mask
            // covers bits 0 to 22.
            const uint64_t before = (low & (0 - low)) - 1;
            high |= x & before;
            caret |= carets & before;
            // Text with high bytes needs the decoder unless it was converted from UTF-16, so it
            // goes to the general path and storeRaw.
            if (form_ == Form::Bytes && !(asciiCompatible_ && !(high & kHigh))) break;
            const size_t n = size_t(q - p) + j;
            current_ = std::string_view(reinterpret_cast<const char *>(p), n);
            assignText(raw_, reinterpret_cast<const char *>(p), n);
            maybeCaret_ = caret != 0;
            begin_ += n + 1 + (q[j] == '\r' && q[j + 1] == '\n');
            return true;
        }
    }
    if (!nextLine()) {
        raw_.clear();
        return false;
    }
    storeRaw();
    return true;
}

// The next line read as a number by `parse`; `fallback` when the line is missing or is no
// such number. A line that parses is plain ASCII, so it is kept as the raw text unchecked.
template <class T, class F> T DxfTextReader::numberLine(F parse, T fallback)
{
    if (!nextLine()) {
        raw_.clear();
        return fallback;
    }
    T v{};
    if (parse(current_, v)) {
        rawLine_ = current_;
        rawPending_ = true;
        return v;
    }
    // The value reads as the fallback, but the text of the line is still decoded and kept, so
    // ValueRaw shows what the file contained.
    storeRaw();
    return fallback;
}

#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline double DxfTextReader::lineAsDouble()
{
    if (!pendingCr_ && end_ - begin_ > 1) {
        // The usual line, parsed in the buffer, its end being the byte after the number.
        const char *p = reinterpret_cast<const char *>(buffer_.data()) + begin_;
        const char *e = reinterpret_cast<const char *>(buffer_.data()) + end_ - 1;
        double v;
        // The number must reach exactly to the line end. A trailing blank, or a number that runs
        // up to e and might continue in the next window, is left to the general path, which starts
        // again from begin_.
        if (const char *q = ParseDoublePrefix(p, e, v); q && q != e && (*q == '\n' || *q == '\r')) {
            // Both views stored from registers (copying one to the other would read back the
            // halves just written as one wide load, which stalls).
            const std::string_view line(p, size_t(q - p));
            current_ = line;
            rawLine_ = line;
            rawPending_ = true;
            begin_ += size_t(q - p) + 1 + (*q == '\r' && q[1] == '\n');
            return v;
        }
    }
    return numberLine<double>(
        [](std::string_view t, double &v) { return ParseDoubleText(t, v); }, 0.0);
}

inline void DxfTextReader::acceptNumberLine(const char *p, size_t n)
{
    // The caller must have checked that p[n] is a line end and that p[n + 1] lies in the window.
    // The view stays valid only until the buffer is refilled.
    const std::string_view line(p, n);
    current_ = line;
    rawLine_ = line;
    rawPending_ = true;
    begin_ += n + 1 + (p[n] == '\r' && p[n + 1] == '\n');
}

template <class T> inline bool DxfTextReader::plainIntegerLine(T &value)
{
    // A sign, nine digits, the line end and the byte after it make twelve, so no further bounds
    // test is needed below.
    if (pendingCr_ || end_ - begin_ < 12) return false;
    // Eleven bytes at most are looked at; the line end must come before the buffer's last byte.
    const char *p = reinterpret_cast<const char *>(buffer_.data()) + begin_;
    const bool negative = *p == '-';
    const char *d = p + negative, *q = d;
    int64_t v = 0;
    for (; q - d < 10 && unsigned(*q - '0') < 10; ++q) v = v * 10 + (*q - '0');
    // Nine digits cannot overflow the sum; a tenth is read only to notice that the number is
    // longer. Longer numbers, and values outside T such as 40000 for a 16-bit one, are left to
    // ParseInteger with nothing consumed.
    if (q == d || q - d > 9 || (*q != '\n' && *q != '\r')) return false;
    if (negative) v = -v;
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
    value = T(v);
    acceptNumberLine(p, size_t(q - p));
    return true;
}

inline bool DxfTextReader::plainHandleLine(uint64_t &value)
{
    if (pendingCr_ || end_ - begin_ < 19) return false;
    const char *p = reinterpret_cast<const char *>(buffer_.data()) + begin_, *q = p;
    uint64_t h = 0;
    // Sixteen hexadecimal digits fill the 64 bits, and a seventeenth is read only so that the test
    // below can refuse it. "1F" gives 1 * 16 + 15 = 31.
    for (int d; q - p < 17 && (d = HexDigitValue(uint8_t(*q))) >= 0; ++q) h = h << 4 | unsigned(d);
    if (q == p || q - p > 16 || (*q != '\n' && *q != '\r')) return false;
    value = h;
    acceptNumberLine(p, size_t(q - p));
    return true;
}

int16_t DxfTextReader::lineAsShort()
{
    if (int16_t v; plainIntegerLine(v)) return v;
    return numberLine<int16_t>([](std::string_view t, int16_t &v) { return ParseInteger(t, v); }, 0);
}

int32_t DxfTextReader::lineAsInt()
{
    if (int32_t v; plainIntegerLine(v)) return v;
    return numberLine<int32_t>([](std::string_view t, int32_t &v) { return ParseInteger(t, v); }, 0);
}

int64_t DxfTextReader::lineAsLong()
{
    return numberLine<int64_t>([](std::string_view t, int64_t &v) { return ParseInteger(t, v); }, 0);
}

bool DxfTextReader::lineAsBool()
{
    // Only 0 to 255 is accepted as a number here, so "2" is true, while "256" and "-1" give the
    // fallback and read as false.
    const int32_t v = numberLine<int32_t>(
        [](std::string_view t, int32_t &n) { return ParseInteger(t, n) && n >= 0 && n <= 255; }, 0);
    return v != 0;
}

uint64_t DxfTextReader::lineAsHandle()
{
    if (uint64_t v; plainHandleLine(v)) return v;
    return numberLine<uint64_t>([](std::string_view t, uint64_t &v) { return ParseHandleText(t, v); }, 0);
}

void DxfTextReader::lineAsBinaryChunk(std::vector<uint8_t> &bytes)
{
    // A missing line throws here, where the number readers return zero. The hexadecimal digits are
    // parsed from current_, which both paths of readStringLine set.
    if (!readStringLine()) throwEndOfStream();
    ParseHexBytes(current_, bytes);
}

// ---- binary -----------------------------------------------------------------------------------

DxfBinaryReader::DxfBinaryReader(std::shared_ptr<io::Stream> stream)
    : DxfBinaryReader(std::move(stream), nullptr) {}

DxfBinaryReader::DxfBinaryReader(std::shared_ptr<io::Stream> stream,
                                 std::shared_ptr<const io::Encoding> encoding)
    : DxfBinaryReader(std::move(stream), std::move(encoding), false) {}

DxfBinaryReader::DxfBinaryReader(std::shared_ptr<io::Stream> stream,
                                 std::shared_ptr<const io::Encoding> encoding, bool byteCodes)
    : stream_(std::move(stream)), encoding_(encoding ? std::move(encoding) : io::Encoding::ASCII()),
      byteCodes_(byteCodes), buffer_(kBufferSize)
{
    if (!stream_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
    // This has to be known before the first text is read, as it decides between copying and
    // decoding.
    asciiCompatible_ = isAsciiCompatible(*encoding_);
    Start();
}

DxfBinaryReader::DxfBinaryReader(std::shared_ptr<io::Stream> stream,
                                 std::shared_ptr<const io::Encoding> encoding, int64_t base)
    : stream_(std::move(stream)), encoding_(std::move(encoding)), buffer_(kBufferSize), base_(base)
{
    // Start is not called: the stream already stands at a group, with no sentinel to skip. base_
    // is the offset of the buffer's first byte, so starting it at the given offset keeps later
    // positions relative to the whole file.
    asciiCompatible_ = isAsciiCompatible(*encoding_);
}

DxfStreamReaderBase::SplitForm DxfBinaryReader::Splittable() const
{
    // One-byte codes are excluded because scanBinaryGroup expects two-byte ones, and wide
    // encodings because their text may contain zero bytes before its end.
    return !byteCodes_ && asciiCompatible_ && stream_->CanSeek() ? SplitForm::Binary : SplitForm::None;
}

std::unique_ptr<DxfStreamReaderBase> DxfBinaryReader::ReaderAt(std::shared_ptr<io::Stream> stream, int64_t offset,
                                                               int64_t) const
{
    return std::unique_ptr<DxfStreamReaderBase>(new DxfBinaryReader(std::move(stream), encoding_, offset));
}

void DxfBinaryReader::MoveTo(int64_t offset, int64_t)
{
    stream_->SetPosition(offset);
    // The buffered bytes belong to the old place, and base_ must name the offset of whatever is
    // read into the buffer next.
    begin_ = end_ = 0;
    base_ = offset;
}

namespace {

inline GroupExtent scanBinaryGroup(const uint8_t *p, const uint8_t *e)
{
    const size_t avail = size_t(e - p);
    if (avail < 2) return {GroupExtent::More};
    const int code = loadLittle<int16_t>(p);
    size_t n = 0, text = 0;
    using K = GroupCodeValueType;
    switch (kindOf(code)) {
    case K::String:
    case K::Comment:
    case K::ExtendedDataString:
    case K::Handle:
    case K::ObjectId:
    case K::ExtendedDataHandle: {
        // The usual short text ends within the first word; longer ones are searched.
        const uint8_t *t = p + 2;
        uint64_t zero = 0;
        if (avail - 2 >= 8) {
            constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
            const uint64_t x = loadLittle<uint64_t>(t);
            zero = (x - kOnes) & ~x & kHigh;
        }
        if (zero) {
            // The lowest mark is the first zero byte and is exact. Loading low byte first makes
            // its bit index match the byte order of the text on any host.
            text = size_t(std::countr_zero(zero) >> 3);
        } else {
            const void *z = std::memchr(t, 0, avail - 2);
            if (!z) return {GroupExtent::More};
            text = size_t(static_cast<const uint8_t *>(z) - t);
        }
        n = text + 1;
        break;
    }
    case K::Point3D:
    case K::Double:
    case K::ExtendedDataDouble:
    case K::Int64: n = 8; break;
    case K::Byte:
    case K::Int16:
    case K::ExtendedDataInt16: n = 2; break;
    case K::Int32:
    case K::ExtendedDataInt32: n = 4; break;
    case K::Bool: n = 1; break;
    case K::Chunk:
    case K::ExtendedDataChunk:
        if (avail < 3) return {GroupExtent::More};
        // A chunk is one count byte followed by that many bytes, so a count of 5 makes the value 6
        // bytes long.
        n = 1 + size_t(p[2]);
        break;
    case K::None: return {GroupExtent::Odd};
    }
    // A value cut off by the end of the range gives More, even at the end of the input; the caller
    // has to know when no more bytes will come.
    if (avail - 2 < n) return {GroupExtent::More};
    // Code 0 with "LINE" and its 0x00 gives a text length of 4 and a total of 2 + 5 = 7. For
    // numbers and chunks the text length is 0.
    return {GroupExtent::Group, code, 2, text, 2 + n};
}

} // namespace

GroupExtent ScanBinaryGroup(const uint8_t *p, const uint8_t *e) { return scanBinaryGroup(p, e); }

RecordScan ScanBinaryRecord(const uint8_t *p, const uint8_t *e)
{
    size_t groups = 0;
    for (const uint8_t *q = p;; ++groups) {
        const GroupExtent g = scanBinaryGroup(q, e);
        if (g.Kind != GroupExtent::Group || g.Code == 0) return {g, size_t(q - p), groups};
        q += g.Length;
    }
}

void DxfBinaryReader::Start()
{
    DxfStreamReaderBase::Start();
    begin_ = end_ = 0;
    base_ = 0;
    // The sentinel is stepped over without being compared, so that the next read starts on a code.
    // A stream shorter than the sentinel throws here.
    readExact(BinarySentinel.size());
}

bool DxfBinaryReader::fill(size_t wanted)
{
    // The unread bytes slide to the front and base_ grows by the distance, so base_ + begin_ still
    // names the same place. Pointers and views into the buffer are invalid after this call.
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        base_ += int64_t(begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // At least doubling the size keeps a long text, which asks for a little more on each round,
    // from causing a copy each time.
    if (buffer_.size() < wanted) buffer_.resize(std::max(wanted, buffer_.size() * 2));
    while (end_ < wanted) {
        const size_t n = stream_->Read(buffer_.data() + end_, buffer_.size() - end_);
        if (n == 0) return false;
        end_ += n;
    }
    return true;
}

const uint8_t *DxfBinaryReader::readExact(size_t n)
{
    if (end_ - begin_ < n && !fill(n)) {
        // The stream position stands at its end.
        base_ += int64_t(end_);
        begin_ = end_ = 0;
        throwEndOfStream();
    }
    // The pointer is good only until the next fill, so a caller must use or copy the bytes before
    // it reads again.
    const uint8_t *p = buffer_.data() + begin_;
    begin_ += n;
    return p;
}

uint8_t DxfBinaryReader::readByte() { return *readExact(1); }

void DxfBinaryReader::ReadNext()
{
    // Ten bytes hold a two-byte code and the widest fixed value taken here, eight bytes. Texts and
    // handles may still run past the window, so they go through their own readers, which can
    // refill.
    if (!byteCodes_ && end_ - begin_ >= 10) {
        // The usual group: a 16-bit code in the buffer, then a text, a handle or a number of
        // fixed size (in the buffer too), read as the group loop reads them.
        const uint8_t *p = buffer_.data() + begin_;
        const int code = loadLittle<int16_t>(p);
        const GroupCodeValueType kind = kindOf(code);
        using K = GroupCodeValueType;
        switch (kind) {
        case K::String:
        case K::ExtendedDataString:
            rawPending_ = false;
            code_ = code;
            kind_ = kind;
            begin_ += 2;
            readStringLine();
            held_ = Held::Text;
            escaped_ = maybeCaret_ && UnescapeCarets(raw_, unescaped_);
            return;
        case K::Handle:
        case K::ObjectId:
        case K::ExtendedDataHandle:
            rawPending_ = false;
            code_ = code;
            kind_ = kind;
            begin_ += 2;
            number_.h = lineAsHandle();
            held_ = Held::Handle;
            return;
        case K::Point3D:
        case K::Double:
        case K::ExtendedDataDouble:
            number_.d = loadLittle<double>(p + 2);
            held_ = Held::Double;
            begin_ += 10;
            break;
        case K::Byte:
        case K::Int16:
        case K::ExtendedDataInt16:
            number_.i = loadLittle<int16_t>(p + 2);
            held_ = Held::Int16;
            begin_ += 4;
            break;
        case K::Int32:
        case K::ExtendedDataInt32:
            number_.i = loadLittle<int32_t>(p + 2);
            held_ = Held::Int32;
            begin_ += 6;
            break;
        // Nothing has been consumed yet, so the loop reads the code again. Comments come this way
        // as well, since it is the loop that passes over them.
        default: goto other;
        }
        rawPending_ = false;
        code_ = code;
        kind_ = kind;
        return;
    }
other:
    // Kept out of line, so the path above stays short.
    [this]() __attribute__((noinline)) { readGroups(*this); }();
}

int DxfBinaryReader::readCode()
{
    if (byteCodes_) {
        const uint8_t b = readByte();
        // The byte 255 announces a code that does not fit in one byte, which follows in two: FF E8
        // 03 is code 1000.
        if (b != 255) return b;
    }
    return loadLittle<int16_t>(readExact(2));
}

bool DxfBinaryReader::readStringLine()
{
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time: the terminating 0x00, bytes above 0x7F and carets before it.
        constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        const uint8_t *s = buffer_.data() + begin_, *p = s, *e = buffer_.data() + end_;
        uint64_t high = 0, caret = 0;
        while (e - p >= 8) {
            uint64_t x;
            std::memcpy(&x, p, 8);
            const uint64_t zero = (x - kOnes) & ~x & kHigh, y = x ^ (kOnes * '^');
            const uint64_t carets = (y - kOnes) & ~y & kHigh;
            if (!zero) {
                high |= x;
                caret |= carets;
                p += 8;
                continue;
            }
            // Only the bits below the first zero byte count, so the bytes of the next group cannot
            // make this text look non-ASCII or seem to hold a caret.
            const uint64_t before = (zero & (0 - zero)) - 1;
            high |= x & before;
            caret |= carets & before;
            const size_t len = size_t(p - s) + size_t(std::countr_zero(zero) >> 3);
            const char *text = reinterpret_cast<const char *>(s);
            if (asciiCompatible_ && !(high & kHigh)) {
                assignText(raw_, text, len);
                maybeCaret_ = caret != 0;
            } else {
                raw_ = encoding_->GetString(s, len);
                maybeCaret_ = true;
            }
            begin_ += len + 1;
            return true;
        }
    }
    // No end was found in whole words of the window. This general search starts over from begin_,
    // and searched then spares the bytes already seen; being relative to begin_, it stays right
    // when fill moves the data.
    size_t searched = 0;
    for (;;) {
        const uint8_t *p = buffer_.data() + begin_ + searched;
        const size_t avail = end_ - begin_ - searched;
        if (const void *z = std::memchr(p, 0, avail)) {
            const size_t len = size_t(static_cast<const uint8_t *>(z) - (buffer_.data() + begin_));
            const char *text = reinterpret_cast<const char *>(buffer_.data() + begin_);
            const TextScan scan = scanText(text, len);
            maybeCaret_ = scan.caret;
            if (asciiCompatible_ && scan.ascii) {
                raw_.assign(text, len);
            } else {
                raw_ = encoding_->GetString(buffer_.data() + begin_, len);
                maybeCaret_ = true;
            }
            begin_ += len + 1;
            return true;
        }
        searched = end_ - begin_;
        // Asking for one byte more than is held forces a read. A text without its 0x00 at the end
        // of the stream throws, with the position left at the end.
        if (!fill(end_ - begin_ + 1)) {
            base_ += int64_t(end_);
            begin_ = end_ = 0;
            throwEndOfStream();
        }
    }
}

double DxfBinaryReader::lineAsDouble() { return loadLittle<double>(readExact(8)); }
int16_t DxfBinaryReader::lineAsShort() { return loadLittle<int16_t>(readExact(2)); }
int32_t DxfBinaryReader::lineAsInt() { return loadLittle<int32_t>(readExact(4)); }
int64_t DxfBinaryReader::lineAsLong() { return loadLittle<int64_t>(readExact(8)); }
bool DxfBinaryReader::lineAsBool() { return readByte() != 0; }

uint64_t DxfBinaryReader::lineAsHandle()
{
    const uint8_t *p = buffer_.data() + begin_;
    const size_t avail = end_ - begin_;
    if (asciiCompatible_) {
        // The usual text: 1 to 16 hexadecimal digits and the 0x00, parsed as they are found.
        uint64_t h = 0;
        size_t i = 0;
        // Up to seventeen bytes are looked at, so that after sixteen digits i can stand on the
        // 0x00. Seventeen digits leave i = 17, which the test below refuses, as the first digit
        // would have been shifted out.
        for (; i < avail && i <= 16; ++i) {
            const int d = HexDigitValue(p[i]);
            if (d < 0) break;
            h = h << 4 | unsigned(d);
        }
        if (i > 0 && i <= 16 && i < avail && p[i] == 0) {
            rawLine_ = std::string_view(reinterpret_cast<const char *>(p), i);
            rawPending_ = true;
            begin_ += i + 1;
            return h;
        }
    }
    if (const void *z = asciiCompatible_ ? std::memchr(p, 0, avail) : nullptr) {
        // Parsed in the buffer; the text is kept as raw_ only when asked for.
        const std::string_view text(reinterpret_cast<const char *>(p),
                                    size_t(static_cast<const uint8_t *>(z) - p));
        uint64_t h = 0;
        if (ParseHandleText(text, h)) {
            begin_ += text.size() + 1;
            rawLine_ = text;
            rawPending_ = true;
            return h;
        }
    }
    // The last resort also serves a text that runs past the window or needs decoding, since
    // readStringLine can refill and decode. Text that is still no handle gives 0 but remains in
    // raw_.
    readStringLine();
    uint64_t h = 0;
    return ParseHandleText(raw_, h) ? h : 0;
}

void DxfBinaryReader::lineAsBinaryChunk(std::vector<uint8_t> &bytes)
{
    // The count is copied out before the data is requested, because that request may move the
    // buffer. It is one byte, so a chunk holds at most 255 bytes, and a count of 0 gives an empty
    // vector.
    const size_t n = readByte();
    const uint8_t *p = readExact(n);
    bytes.assign(p, p + n);
}

DxfBinaryReaderAC1009::DxfBinaryReaderAC1009(std::shared_ptr<io::Stream> stream,
                                             std::shared_ptr<const io::Encoding> encoding)
    : DxfBinaryReader(std::move(stream), std::move(encoding), true) {}

} // namespace ostrel::dxf
