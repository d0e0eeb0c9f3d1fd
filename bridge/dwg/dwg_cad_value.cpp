// The typed value of table cells and fields, and the GUID field, both directions.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "io/cad_exception.h"
#include "io/strings.h"


namespace ostrel::dwg {

using document::CadValueType;

namespace {

// Days since 1970-01-01 of a civil date.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // January and February count as months of the year before, so the year begins in March and the
    // leap day is its last day.
    y -= m <= 2;
    // An era is a block of 400 years. Rounding down for negative years too keeps yoe within 0 to
    // 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month. For
    // 1970-01-01 the year is 1969, the month 10 and doy 306, so era is 4, yoe 369 and doe 135080,
    // and 4 * 146097 + 135080 - 719468 gives 0.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The civil date of a day count since 1970-01-01.
void CivilFromDays(int64_t z, int &year, int &month, int &day)
{
    // Undoes DaysFromCivil step by step: the shift moves day zero from 1970-01-01 to 0000-03-01,
    // the start of an era.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The leap days are taken out before the division by 365, otherwise the last days of an era's
    // later years would land in the next year. Day 0 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 10 and 11 of the March-based year are January and February, which belong to the next
    // calendar year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool ValidDate(const document::CadDateTime &t)
{
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to pass this test before it is used as an index into kDays. The upper limit of
    // the day depends on the month and follows below.
    if (t.Year < 1 || t.Year > 9999 || t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Hour < 0 || t.Hour > 23 ||
        t.Minute < 0 || t.Minute > 59 || t.Second < 0 || t.Second > 59 || t.Millisecond < 0 || t.Millisecond > 999)
        return false;
    const bool leap = (t.Year % 4 == 0 && t.Year % 100 != 0) || t.Year % 400 == 0;
    return t.Day <= (t.Month == 2 && !leap ? 28 : kDays[t.Month - 1]);
}

int16_t Little16(const io::Bytes &b, size_t i)
{
    return static_cast<int16_t>(b[i] | (b[i + 1] << 8));
}

} // namespace

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<io::CadValueTemplate> DwgObjectReader::readCadValue(std::shared_ptr<document::CadValue> value)
{
    auto tmpl = std::make_shared<io::CadValueTemplate>(value);
    auto &v = *value;
    // The fields have no tags, so they must be read in exactly the order in which writeCadValue
    // puts them out: flags, type, payload, units, format, formatted text.
    if (R2007Plus)
        v.Flags = _mergedReaders->ReadBitLong();
    const auto type = static_cast<CadValueType>(_mergedReaders->ReadBitLong());
    v.ValueType = type;
    // Before R2007 a payload is read for every value. From R2007 on an empty value has none, but
    // its units and texts still follow.
    if (!R2007Plus || !v.IsEmpty()) {
        switch (type) {
        case CadValueType::Unknown:
        case CadValueType::Long:
            v.SetValue(_mergedReaders->ReadBitLong());
            break;
        case CadValueType::Double:
            v.SetValue(_mergedReaders->ReadBitDouble());
            break;
        case CadValueType::String:
        case CadValueType::General:
            v.SetValue(readStringCadValue());
            break;
        case CadValueType::Date: {
            document::CadDateTime date;
            // On false the value is not set, yet the counted bytes have been consumed, so the next
            // field is read from the right place.
            if (readDateCadValue(date))
                v.SetValue(date);
            break;
        }
        case CadValueType::Point2D: {
            // The count only tells whether a point is present; how many doubles are read is fixed
            // by the type. The writer stores 16 here, or 0 for no point.
            const int32_t n = _mergedReaders->ReadBitLong();
            if (n >= 1)
                v.SetValue(_mergedReaders->Read2RawDouble());
            break;
        }
        case CadValueType::Point3D: {
            const int32_t n = _mergedReaders->ReadBitLong();
            if (n >= 1)
                v.SetValue(_mergedReaders->Read3RawDouble());
            break;
        }
        case CadValueType::Handle:
            // Only the handle is known at this stage, so it goes into the template and the value
            // itself is not set.
            tmpl->ValueHandle = handleReference();
            break;
        default:
            // The payload length of an unknown type cannot be told, so reading on would take
            // payload bits for the units and texts.
            throw CadException(ErrorKind::NotImplemented,
                               "CadValue of type " + std::to_string(static_cast<int32_t>(type)) + " is not implemented.");
        }
    }
    if (R2007Plus) {
        v.Units = static_cast<document::CadValueUnitType>(_mergedReaders->ReadBitLong());
        v.Format = _mergedReaders->ReadVariableText();
        v.FormattedValue = _mergedReaders->ReadVariableText();
    }
    return tmpl;
}

std::string DwgObjectReader::readStringCadValue()
{
    const int32_t n = _mergedReaders->ReadBitLong();
    checkCount(n, 8, "value byte");
    if (n <= 0)
        return {};
    const io::Bytes bytes = _mergedReaders->ReadBytes(n);
    if (R2007Plus) {
        if (n < 2)
            return {};
        std::u16string units;
        // The last two bytes are the terminator and are left out whatever they hold. With n = 6
        // the loop runs for i = 0 and 2 and yields two units; with n = 2 it does not run and the
        // text is empty.
        for (size_t i = 0; i + 1 < size_t(n) - 1; i += 2)
            units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return io::Utf16ToUtf8(units);
    }
    // The writer counts the terminating zero byte in n: it is not part of the text.
    size_t size = bytes.size();
    // The last byte is dropped only if it is zero, so text stored without a terminator keeps its
    // final character.
    if (size > 0 && bytes[size - 1] == 0)
        --size;
    return _encoding->GetString(bytes.data(), size);
}

bool DwgObjectReader::readDateCadValue(document::CadDateTime &date)
{
    const int32_t n = _mergedReaders->ReadBitLong();
    if (n <= 0)
        return false;
    checkCount(n, 8, "date byte");
    const io::Bytes bytes = _mergedReaders->ReadBytes(n);
    if (R2007Plus) {
        document::CadDateTime t;
        // The 16-byte form has the day of the week at offset 4, which is skipped because it
        // follows from the date. The 14-byte form lacks it, so the day and all later parts sit two
        // bytes earlier.
        if (n == 16) {
            t.Year = Little16(bytes, 0);
            t.Month = Little16(bytes, 2);
            t.Day = Little16(bytes, 6);
            t.Hour = Little16(bytes, 8);
            t.Minute = Little16(bytes, 10);
            t.Second = Little16(bytes, 12);
            t.Millisecond = Little16(bytes, 14);
        } else if (n == 14) {
            t.Year = Little16(bytes, 0);
            t.Month = Little16(bytes, 2);
            t.Day = Little16(bytes, 4);
            t.Hour = Little16(bytes, 6);
            t.Minute = Little16(bytes, 8);
            t.Second = Little16(bytes, 10);
            t.Millisecond = Little16(bytes, 12);
        } else {
            return false;
        }
        if (!ValidDate(t))
            throw CadException(ErrorKind::ArgumentOutOfRange, "The date value is out of range.");
        date = t;
        return true;
    }
    if (n != 8)
        return false;
    uint64_t raw = 0;
    // The first byte is the most significant one, unlike the low-byte-first parts above: 00 00 00
    // 00 00 01 51 80 is 86400, or 1970-01-02 00:00:00.
    for (uint8_t b : bytes)
        raw = raw << 8 | b;
    // Seconds since 1970-01-01 00:00:00 UTC: the date is that instant in UTC.
    const int64_t seconds = static_cast<int64_t>(raw);
    constexpr int64_t kDay = 86400;
    constexpr int64_t kLimit = 3000000LL * 365 * kDay; // far beyond the years 1 to 9999
    // This test must come before the day arithmetic: it keeps -seconds from overflowing for the
    // smallest 64-bit number and the resulting year within an int.
    if (seconds < -kLimit || seconds > kLimit)
        throw CadException(ErrorKind::ArgumentOutOfRange, "The date value is out of range.");
    // Rounds down for times before 1970 as well, so rest stays within 0 to 86399. For seconds =
    // -1, days is -1 and rest is 86399, which gives 1969-12-31 23:59:59.
    const int64_t days = seconds >= 0 ? seconds / kDay : -((-seconds + kDay - 1) / kDay);
    const int64_t rest = seconds - days * kDay;
    date = document::CadDateTime{};
    CivilFromDays(days, date.Year, date.Month, date.Day);
    date.Hour = static_cast<int>(rest / 3600);
    date.Minute = static_cast<int>(rest / 60 % 60);
    date.Second = static_cast<int>(rest % 60);
    if (!ValidDate(date))
        throw CadException(ErrorKind::ArgumentOutOfRange, "The date value is out of range.");
    return true;
}

entities::Guid DwgObjectReader::readGuid()
{
    entities::Guid guid;
    // The first three fields are stored as bit-coded numbers, not as raw bytes, and are laid out
    // low byte first: data1 = 0x11223344 fills the Bytes array with 44 33 22 11. The last eight
    // bytes are taken in stream order.
    const auto data1 = static_cast<uint32_t>(_mergedReaders->ReadBitLong());
    const auto data2 = static_cast<uint16_t>(_mergedReaders->ReadBitShort());
    const auto data3 = static_cast<uint16_t>(_mergedReaders->ReadBitShort());
    for (int i = 0; i < 4; ++i)
        guid.Bytes[i] = static_cast<uint8_t>(data1 >> (8 * i));
    guid.Bytes[4] = static_cast<uint8_t>(data2);
    guid.Bytes[5] = static_cast<uint8_t>(data2 >> 8);
    guid.Bytes[6] = static_cast<uint8_t>(data3);
    guid.Bytes[7] = static_cast<uint8_t>(data3 >> 8);
    for (int i = 8; i < 16; ++i)
        guid.Bytes[i] = _mergedReaders->ReadByte();
    return guid;
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeCadValue(const document::CadValue &value)
{
    if (R2007Plus)
        _writer->WriteBitLong(value.Flags);
    _writer->WriteBitLong(static_cast<int32_t>(value.ValueType));
    const document::CadAnyValue &v = value.Value();
    // Raised when the variant holds another kind of data than ValueType announces. A variant that
    // holds nothing is no error: it is written as zero, an empty text or a zero count.
    auto cast = [&]() -> void {
        throw CadException(ErrorKind::InvalidCast, "The value does not match its type " +
                                                       std::to_string(static_cast<int32_t>(value.ValueType)) + ".");
    };
    if (!R2007Plus || !value.IsEmpty()) {
        switch (value.ValueType) {
        case CadValueType::Unknown:
            // Whatever the variant holds is ignored here, but a number must still be written
            // because readCadValue reads one for this type.
            _writer->WriteBitLong(0);
            break;
        case CadValueType::Long:
            if (auto *i = std::get_if<int32_t>(&v)) _writer->WriteBitLong(*i);
            else if (std::holds_alternative<std::monostate>(v)) _writer->WriteBitLong(0);
            else cast();
            break;
        case CadValueType::Double:
            if (auto *d = std::get_if<double>(&v)) _writer->WriteBitDouble(*d);
            else if (std::holds_alternative<std::monostate>(v)) _writer->WriteBitDouble(0);
            else cast();
            break;
        case CadValueType::String:
        case CadValueType::General:
            if (auto *s = std::get_if<std::string>(&v)) writeStringCadValue(*s);
            else if (std::holds_alternative<std::monostate>(v)) writeStringCadValue({});
            else cast();
            break;
        case CadValueType::Date:
            // The null pointer passed for a missing date becomes a zero count, on which
            // readDateCadValue returns false.
            if (auto *d = std::get_if<document::CadDateTime>(&v)) writeDateCadValue(d);
            else if (std::holds_alternative<std::monostate>(v)) writeDateCadValue(nullptr);
            else cast();
            break;
        case CadValueType::Point2D:
            if (auto *p = std::get_if<math::XY>(&v)) {
                // The size in bytes of the two raw doubles that follow, 2 * 8; a 3D point has 3 *
                // 8 = 24.
                _writer->WriteBitLong(16);
                _writer->Write2RawDouble(*p);
            } else if (std::holds_alternative<std::monostate>(v)) {
                _writer->WriteBitLong(0);
            } else {
                cast();
            }
            break;
        case CadValueType::Point3D:
            if (auto *p = std::get_if<math::XYZ>(&v)) {
                _writer->WriteBitLong(24);
                _writer->WriteRawDouble(p->X);
                _writer->WriteRawDouble(p->Y);
                _writer->WriteRawDouble(p->Z);
            } else if (std::holds_alternative<std::monostate>(v)) {
                _writer->WriteBitLong(0);
            } else {
                cast();
            }
            break;
        case CadValueType::Handle: {
            const auto *o = std::get_if<std::shared_ptr<document::CadObject>>(&v);
            // Unlike the other types, a variant that holds no object does not raise the cast
            // error; a null pointer is passed on instead.
            handle(document::DwgReferenceType::SoftPointer, o ? o->get() : nullptr);
            break;
        }
        default:
            throw CadException(ErrorKind::NotImplemented, "CadValue of type " +
                                                              std::to_string(static_cast<int32_t>(value.ValueType)) +
                                                              " is not implemented.");
        }
    }
    if (R2007Plus) {
        _writer->WriteBitLong(static_cast<int32_t>(value.Units));
        _writer->WriteVariableText(value.Format.value_or(""));
        _writer->WriteVariableText(value.FormattedValue.value_or(""));
    }
}

void DwgObjectWriter::writeStringCadValue(const std::string &text)
{
    // An empty text is a bare zero count with no terminator, which readStringCadValue turns back
    // into an empty string.
    if (text.empty()) {
        _writer->WriteBitLong(0);
        return;
    }
    io::Bytes bytes;
    if (R2007Plus) {
        // Each UTF-16 unit takes two bytes, low byte first, and the count written below includes
        // the two terminating zeros: "ab" becomes 61 00 62 00 00 00 with a count of 6. A character
        // outside the basic plane takes two units.
        for (char16_t u : io::Utf8ToUtf16(DecodeUnicodeEscapes(text))) {
            bytes.push_back(static_cast<uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    } else {
        bytes = CodePageTextBytes(*_writer->GetEncoding(), text);
        bytes.push_back(0);
    }
    _writer->WriteBitLong(static_cast<int32_t>(bytes.size()));
    _writer->WriteBytes(bytes);
}

void DwgObjectWriter::writeDateCadValue(const document::CadDateTime *date)
{
    if (!date) {
        _writer->WriteBitLong(0);
        return;
    }
    const document::CadDateTime &d = *date;
    if (R2007Plus) {
        const int64_t days = DaysFromCivil(d.Year, d.Month, d.Day);
        // The remainder lies within -6 to 6 for dates before 1970 too, and adding 11 (4 for
        // Thursday plus 7) makes it positive. Sunday is 0: day 0 gives 4, and day -1 gives 10 % 7
        // = 3, a Wednesday.
        const int dayOfWeek = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
        // The order must match the offsets of the 16-byte form in readDateCadValue, with the day
        // of the week between month and day.
        const int16_t parts[8] = {int16_t(d.Year),   int16_t(d.Month),  int16_t(dayOfWeek), int16_t(d.Day),
                                  int16_t(d.Hour),   int16_t(d.Minute), int16_t(d.Second),  int16_t(d.Millisecond)};
        io::Bytes bytes;
        for (int16_t p : parts) {
            bytes.push_back(static_cast<uint8_t>(p & 0xFF));
            bytes.push_back(static_cast<uint8_t>((p >> 8) & 0xFF));
        }
        _writer->WriteBitLong(16);
        _writer->WriteBytes(bytes);
        return;
    }
    // Dates are UTC: the whole seconds since 1970-01-01 00:00:00 UTC.
    const auto seconds = static_cast<uint64_t>(DaysFromCivil(d.Year, d.Month, d.Day) * 86400 + d.Hour * 3600 +
                                               d.Minute * 60 + d.Second);
    // This form has no room for milliseconds, so they are dropped. A date before 1970 is a
    // negative count, whose bit pattern the reader turns back into a signed number.
    io::Bytes bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(seconds >> shift));
    _writer->WriteBitLong(8);
    _writer->WriteBytes(bytes);
}

void DwgObjectWriter::writeGuid(const entities::Guid &guid)
{
    const auto &b = guid.Bytes;
    // The bytes are widened to unsigned before the shift, because b[3] << 24 on a plain int would
    // reach the sign bit for values from 0x80 up. The fields and their byte order mirror readGuid.
    _writer->WriteBitLong(static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                               uint32_t(b[3]) << 24));
    _writer->WriteBitShort(static_cast<int16_t>(b[4] | b[5] << 8));
    _writer->WriteBitShort(static_cast<int16_t>(b[6] | b[7] << 8));
    for (int i = 8; i < 16; ++i)
        _writer->WriteByte(b[i]);
}

} // namespace ostrel::dwg
