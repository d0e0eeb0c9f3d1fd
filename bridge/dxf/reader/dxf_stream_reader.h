// Group-code streams: a DXF file, ASCII or binary, seen as one flat sequence of groups (a code
// and one typed value), one current group at a time.
//
// Values are held as read, without allocating for numbers; a text value is unescaped (caret
// pairs) once, when it is read. Conversions (ValueAsInt and its siblings) run on every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/dxf_value.h"
#include "document/group_code.h"
#include "dxf/dxf_text_values.h"
#include "io/encoding.h"
#include "io/stream.h"

namespace ostrel::dxf {

// The group-code stream every DXF section reader reads through.
class IDxfStreamReader {
public:
    virtual ~IDxfStreamReader() = default;

    // The current code as the enumeration of named codes.
    virtual document::DxfCode GetDxfCode() const = 0;
    // The kind of the current value.
    virtual document::GroupCodeValueType GroupCodeValue() const = 0;
    virtual int Code() const = 0;
    // The current typed value; empty for a null value.
    virtual document::DxfValue Value() const = 0;
    // Lines consumed (ASCII) or the byte offset in the stream (binary).
    virtual int64_t Position() const = 0;
    // The value's text with caret escapes replaced; a null value raises invalid operation.
    virtual const std::string &ValueAsString() const = 0;
    // The last text line (ASCII) or 0x00-terminated string (binary) read.
    virtual const std::string &ValueRaw() const = 0;
    virtual bool ValueAsBool() const = 0;
    virtual int16_t ValueAsShort() const = 0;
    virtual uint16_t ValueAsUShort() const = 0;
    virtual int32_t ValueAsInt() const = 0;
    virtual int64_t ValueAsLong() const = 0;
    virtual double ValueAsDouble() const = 0;
    // The value as a double, degrees to radians.
    virtual double ValueAsAngle() const = 0;
    // The held handle; any other kind raises invalid cast.
    virtual uint64_t ValueAsHandle() const = 0;
    // The held byte array, or null when the value is something else.
    virtual const std::vector<uint8_t> *ValueAsBinaryChunk() const = 0;

    // Rewinds and reads until a value equals `value` or "EOF"; whether it was `value`.
    virtual bool Find(std::string_view value) = 0;
    // Rewinds to stand before the first group.
    virtual void Start() = 0;
    // Reads the next group; comments (999) are skipped.
    virtual void ReadNext() = 0;
    // Reads the next group and raises a DxfException when its code is not `code`.
    virtual void ExpectedCode(int code) = 0;
};

// What the tokenizers share: the current group, the conversions and the group loop. The
// concrete tokenizers read one code or one value from the stream.
class DxfStreamReaderBase : public IDxfStreamReader {
public:
    // "{code} | {value}".
    virtual std::string ToString() const;

    document::DxfCode GetDxfCode() const override { return static_cast<document::DxfCode>(code_); }
    document::GroupCodeValueType GroupCodeValue() const override { return kind_; }
    int Code() const override { return code_; }
    document::DxfValue Value() const override;
    int64_t Position() const override { return position_; }
    virtual void SetPosition(int64_t position) { position_ = position; }
    const std::string &ValueAsString() const override;
    const std::string &ValueRaw() const override;
    bool ValueAsBool() const override;
    int16_t ValueAsShort() const override;
    uint16_t ValueAsUShort() const override;
    int32_t ValueAsInt() const override;
    int64_t ValueAsLong() const override;
    double ValueAsDouble() const override;
    double ValueAsAngle() const override;
    uint64_t ValueAsHandle() const override;
    const std::vector<uint8_t> *ValueAsBinaryChunk() const override;

    bool Find(std::string_view value) override;
    void Start() override;
    void ReadNext() override;
    void ExpectedCode(int code) override;

    // Cutting the stream into ranges read by readers of their own (the ENTITIES section on
    // several threads). The form of the groups when the stream can be cut at group starts:
    // lines of bytes, binary groups with 16-bit codes, or none.
    enum class SplitForm : uint8_t { None, Text, Binary };
    virtual SplitForm Splittable() const { return SplitForm::None; }
    // The stream offset of the first byte not consumed yet.
    virtual int64_t ByteOffset() const { return -1; }
    // A reader of this form and encoding over `stream`, which holds this reader's bytes from
    // stream offset `offset` on; its Position goes on from `position` (the Position before the
    // first group of `stream`).
    virtual std::unique_ptr<DxfStreamReaderBase> ReaderAt(std::shared_ptr<io::Stream> stream, int64_t offset,
                                                          int64_t position) const;
    // Goes on reading from stream offset `offset`, `position` being the Position before the group
    // there.
    virtual void MoveTo(int64_t offset, int64_t position);
    io::Stream &ByteStream() { return baseStream(); }

protected:
    DxfStreamReaderBase() = default;

    // The underlying byte stream.
    virtual io::Stream &baseStream() = 0;
    // One code; the value readers below read one value of each kind. readStringLine stores the
    // text in raw_ and returns false when there is none (end of an ASCII stream).
    virtual int readCode() = 0;
    virtual bool readStringLine() = 0;
    virtual void lineAsBinaryChunk(std::vector<uint8_t> &bytes) = 0;
    virtual bool lineAsBool() = 0;
    virtual double lineAsDouble() = 0;
    virtual uint64_t lineAsHandle() = 0;
    virtual int32_t lineAsInt() = 0;
    virtual int64_t lineAsLong() = 0;
    virtual int16_t lineAsShort() = 0;
    // Called after each group, comments included.
    virtual void groupRead() {}

    // What the value holds.
    enum class Held : uint8_t { Null, Text, Double, Int16, Int32, Int64, Handle, Bool, Bytes };

    int code_ = -9999;
    document::GroupCodeValueType kind_ = document::GroupCodeValueType::None;
    int64_t position_ = 0;
    Held held_ = Held::Text;
    union {
        double d;
        int64_t i;
        uint64_t h;
        bool b;
    } number_{};
    mutable std::string raw_;
    // A number line is kept as raw_ only when asked for: rawLine_ (valid until the next line is
    // read) stands for it while rawPending_.
    std::string_view rawLine_;
    mutable bool rawPending_ = false;
    // The text value with carets replaced, when it holds any.
    std::string unescaped_;
    bool escaped_ = false;
    // Set by readStringLine unless the text is known to hold no caret.
    bool maybeCaret_ = true;
    std::vector<uint8_t> bytes_;
    // The text of a value that is not text, made on request.
    mutable std::string scratch_;

    // The group loop of ReadNext for the reader R, whose value readers are called directly.
    template <class R> void readGroups(R &self);
    // The value of the group whose code was just read.
    template <class R> void readValue(R &self);

private:
    // The held value when it is not text (no allocation).
    document::DxfValue numericValue() const;
};

// ASCII DXF of every version: two lines per group.
class DxfTextReader final : public DxfStreamReaderBase {
public:
    // A byte-order mark at the start of the stream overrides the encoding.
    DxfTextReader(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding);

    void Start() override;
    void ReadNext() override;

    SplitForm Splittable() const override;
    int64_t ByteOffset() const override;
    std::unique_ptr<DxfStreamReaderBase> ReaderAt(std::shared_ptr<io::Stream> stream, int64_t offset,
                                                  int64_t position) const override;
    void MoveTo(int64_t offset, int64_t position) override;

protected:
    io::Stream &baseStream() override { return *stream_; }
    int readCode() override;
    bool readStringLine() override;
    void lineAsBinaryChunk(std::vector<uint8_t> &bytes) override;
    bool lineAsBool() override;
    double lineAsDouble() override;
    uint64_t lineAsHandle() override;
    int32_t lineAsInt() override;
    int64_t lineAsLong() override;
    int16_t lineAsShort() override;
    void groupRead() override { position_ += 2; }

private:
    friend class DxfStreamReaderBase;

    // The next line's bytes (after decoding to UTF-8 for UTF-16 input) as `current_`; false at
    // the end of the stream. The line found whole in the buffer is the inline case.
    bool nextLine();
    bool nextLineSlow();
    // The usual code line, found whole in the buffer: blanks, then up to four digits; false
    // (nothing consumed) for any other.
    bool readShortCode(int &code);
    bool fill();
    // raw_ = the current line as UTF-8 text.
    void storeRaw();
    template <class T, class F> T numberLine(F parse, T fallback);
    // The usual integer (an optional '-' and one to nine digits, within T) or handle (one to 16
    // hexadecimal digits) line, parsed in the buffer; false, with nothing consumed, for any other.
    template <class T> bool plainIntegerLine(T &value);
    bool plainHandleLine(uint64_t &value);
    // Takes the line of n bytes at p, ended by the byte at p + n, as the current and raw line.
    void acceptNumberLine(const char *p, size_t n);

    enum class Form : uint8_t { Bytes, Utf16LE, Utf16BE };

    std::shared_ptr<io::Stream> stream_;
    std::shared_ptr<const io::Encoding> given_;
    std::shared_ptr<const io::Encoding> encoding_;
    // Whether ASCII bytes stand for themselves in the encoding (lines of ASCII bytes are then
    // taken as they are).
    bool asciiCompatible_ = true;
    bool utf8_ = true;
    Form form_ = Form::Bytes;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool pendingCr_ = false;
    std::vector<uint8_t> rawInput_;
    size_t rawCarry_ = 0;
    char16_t highSurrogate_ = 0;
    // A line that spans two buffers is gathered here.
    std::string line_;
    // The current line: in buffer_ or in line_; valid until the next line is read.
    std::string_view current_;
};

// Binary DXF with 16-bit group codes (R13 and later).
class DxfBinaryReader : public DxfStreamReaderBase {
public:
    // Texts decoded as ASCII.
    explicit DxfBinaryReader(std::shared_ptr<io::Stream> stream);
    DxfBinaryReader(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding);

    // The byte offset in the stream.
    int64_t Position() const override { return base_ + int64_t(begin_); }
    void Start() override;
    void ReadNext() override;

    SplitForm Splittable() const override;
    int64_t ByteOffset() const override { return Position(); }
    std::unique_ptr<DxfStreamReaderBase> ReaderAt(std::shared_ptr<io::Stream> stream, int64_t offset,
                                                  int64_t position) const override;
    void MoveTo(int64_t offset, int64_t position) override;

protected:
    // Codes of one byte, or 255 and a 16-bit code (R12).
    DxfBinaryReader(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                    bool byteCodes);
    // Over bytes without the sentinel, the first standing at stream offset `base`.
    DxfBinaryReader(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding,
                    int64_t base);

    io::Stream &baseStream() override { return *stream_; }
    int readCode() final;
    bool readStringLine() final;
    void lineAsBinaryChunk(std::vector<uint8_t> &bytes) final;
    bool lineAsBool() final;
    double lineAsDouble() final;
    uint64_t lineAsHandle() final;
    int32_t lineAsInt() final;
    int64_t lineAsLong() final;
    int16_t lineAsShort() final;
    // Nothing is counted per group (ReadNext's own path for numbers relies on it).
    void groupRead() final {}

    uint8_t readByte();
    // n bytes; an end of stream raises end of stream.
    const uint8_t *readExact(size_t n);

private:
    friend class DxfStreamReaderBase;

    bool fill(size_t wanted);

    std::shared_ptr<io::Stream> stream_;
    std::shared_ptr<const io::Encoding> encoding_;
    bool asciiCompatible_ = true;
    bool byteCodes_ = false;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
    // Stream offset of buffer_[0].
    int64_t base_ = 0;
};

// One group at the start of [p, e) as the tokenizers read it, for cutting a stream at group
// starts without reading it. More: the group goes on past e (for text, `atEnd` tells that the
// stream ends at e). Odd: a group in any form the cut must not guess at (a code line other than
// blanks and up to four digits, a code of no value kind).
struct GroupExtent {
    enum Result : uint8_t { Group, More, Odd } Kind;
    int Code = 0;
    // The value's bytes, from p.
    size_t ValueBegin = 0, ValueLength = 0;
    // The bytes of the group with its line ends.
    size_t Length = 0;
};
GroupExtent ScanTextGroup(const uint8_t *p, const uint8_t *e, bool atEnd);
GroupExtent ScanBinaryGroup(const uint8_t *p, const uint8_t *e);
// The groups from p up to the first 0 group: that group (or where the scan stopped), its
// offset from p and the number of groups before it.
struct RecordScan {
    GroupExtent Group;
    size_t Offset;
    size_t Groups;
};
RecordScan ScanTextRecord(const uint8_t *p, const uint8_t *e, bool atEnd);
// The lines of text that end in [p, e), p being a line start, as the tokenizer counts them.
size_t CountTextLines(const uint8_t *p, const uint8_t *e);
// The start of the line after the one that holds p, or null when its end is not in [p, e).
const uint8_t *NextTextLine(const uint8_t *p, const uint8_t *e);
RecordScan ScanBinaryRecord(const uint8_t *p, const uint8_t *e);

// Binary DXF with 8-bit group codes (R12): one byte, or 255 and a 16-bit code.
class DxfBinaryReaderAC1009 final : public DxfBinaryReader {
public:
    DxfBinaryReaderAC1009(std::shared_ptr<io::Stream> stream, std::shared_ptr<const io::Encoding> encoding);
};

} // namespace ostrel::dxf
