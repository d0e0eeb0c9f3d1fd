/*
 * Turns fixed-size numbers into byte arrays and back by copying their memory image and, where
 * asked, reversing it. The default converter passes false for the reversal and the inverse
 * converter passes true, so both share the same three templates. The little-endian and big-endian
 * classes hold no conversion code: each hands one of these two converters to its base class, which
 * forwards calls to it. Nothing here tests the machine's byte order, so the two class names fit
 * their output on a little-endian machine.
 */
#include "io/endian_converter.h"

#include <algorithm>
#include <cstring>

namespace ostrel::io {

namespace {

// The result always has sizeof(T) bytes. On a little-endian machine int32_t 1 gives 01 00 00 00,
// and 00 00 00 01 with reverse set.
template <class T> Bytes ToBytes(T v, bool reverse)
{
    Bytes b(sizeof(T));
    // Copying raw bytes keeps the exact bit pattern of floating-point values, with no rounding or
    // numeric conversion.
    std::memcpy(b.data(), &v, sizeof(T));
    if (reverse)
        std::reverse(b.begin(), b.end());
    return b;
}

// Being marked noreturn tells the compiler that code after a failed length check is never reached.
[[noreturn]] void ThrowShort()
{
    throw CadException(ErrorKind::ArgumentOutOfRange,
                       "Destination array is not long enough to copy all the items in the collection. "
                       "Check array index and length.",
                       "value");
}

// Reads sizeof(T) bytes at byte offset i of a buffer of n bytes; whatever lies before or after
// them is ignored.
template <class T> T FromBytes(const uint8_t *d, size_t n, size_t i, bool reverse)
{
    // The order matters: i > n is ruled out before n - i, which would otherwise wrap round because
    // both are unsigned. With n = 4 and i = 2 an int16_t passes (2 < 2 is false) and an int32_t
    // fails (2 < 4).
    if (d == nullptr || i > n || n - i < sizeof(T))
        ThrowShort();
    uint8_t tmp[sizeof(T)];
    // Working on a copy leaves the caller's buffer unchanged by the reversal and puts no alignment
    // demand on d + i.
    std::memcpy(tmp, d + i, sizeof(T));
    if (reverse)
        std::reverse(tmp, tmp + sizeof(T));
    T v;
    std::memcpy(&v, tmp, sizeof(T));
    return v;
}

// The whole array reversed, then the value read from index 0.
template <class T> T FromReversedArray(const Bytes &b)
{
    // This check also keeps b.size() - 1 - k from going below zero in the loop.
    if (b.size() < sizeof(T))
        ThrowShort();
    uint8_t tmp[sizeof(T)];
    // Only the last sizeof(T) bytes are needed, taken from the end backwards. For the array 00 00
    // 12 34 and int16_t, tmp becomes 34 12, which is 0x1234 on a little-endian machine.
    for (size_t k = 0; k < sizeof(T); ++k)
        tmp[k] = b[b.size() - 1 - k];
    T v;
    std::memcpy(&v, tmp, sizeof(T));
    return v;
}

} // namespace

Bytes DefaultEndianConverter::GetBytes(char16_t v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(int16_t v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(uint16_t v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(int32_t v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(uint32_t v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(int64_t v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(uint64_t v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(double v) const { return ToBytes(v, false); }
Bytes DefaultEndianConverter::GetBytes(float v) const { return ToBytes(v, false); }

// The type is spelled out in each of these calls because FromBytes uses T only in its result, so
// it can't be deduced from the arguments.
char16_t DefaultEndianConverter::ToChar(const uint8_t *d, size_t n, size_t i) const { return FromBytes<char16_t>(d, n, i, false); }
int16_t DefaultEndianConverter::ToInt16(const uint8_t *d, size_t n, size_t i) const { return FromBytes<int16_t>(d, n, i, false); }
uint16_t DefaultEndianConverter::ToUInt16(const uint8_t *d, size_t n, size_t i) const { return FromBytes<uint16_t>(d, n, i, false); }
int32_t DefaultEndianConverter::ToInt32(const uint8_t *d, size_t n, size_t i) const { return FromBytes<int32_t>(d, n, i, false); }
uint32_t DefaultEndianConverter::ToUInt32(const uint8_t *d, size_t n, size_t i) const { return FromBytes<uint32_t>(d, n, i, false); }
int64_t DefaultEndianConverter::ToInt64(const uint8_t *d, size_t n, size_t i) const { return FromBytes<int64_t>(d, n, i, false); }
uint64_t DefaultEndianConverter::ToUInt64(const uint8_t *d, size_t n, size_t i) const { return FromBytes<uint64_t>(d, n, i, false); }
double DefaultEndianConverter::ToDouble(const uint8_t *d, size_t n, size_t i) const { return FromBytes<double>(d, n, i, false); }
float DefaultEndianConverter::ToSingle(const uint8_t *d, size_t n, size_t i) const { return FromBytes<float>(d, n, i, false); }

Bytes InverseConverter::GetBytes(char16_t v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(int16_t v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(uint16_t v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(int32_t v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(uint32_t v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(int64_t v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(uint64_t v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(double v) const { return ToBytes(v, true); }
Bytes InverseConverter::GetBytes(float v) const { return ToBytes(v, true); }
// Always fails, unlike the default converter, which answers with a one-byte array. Code that
// writes single bytes through the generic form therefore works with one byte order and throws with
// the other.
Bytes InverseConverter::GetBytesOfByte(uint8_t) const
{
    throw CadException(ErrorKind::NotSupported, "type uint8_t not supported");
}

// The offset still names the first byte in the buffer; only the bytes of the one value are
// reversed, not the buffer.
char16_t InverseConverter::ToChar(const uint8_t *d, size_t n, size_t i) const { return FromBytes<char16_t>(d, n, i, true); }
int16_t InverseConverter::ToInt16(const uint8_t *d, size_t n, size_t i) const { return FromBytes<int16_t>(d, n, i, true); }
uint16_t InverseConverter::ToUInt16(const uint8_t *d, size_t n, size_t i) const { return FromBytes<uint16_t>(d, n, i, true); }
int32_t InverseConverter::ToInt32(const uint8_t *d, size_t n, size_t i) const { return FromBytes<int32_t>(d, n, i, true); }
uint32_t InverseConverter::ToUInt32(const uint8_t *d, size_t n, size_t i) const { return FromBytes<uint32_t>(d, n, i, true); }
int64_t InverseConverter::ToInt64(const uint8_t *d, size_t n, size_t i) const { return FromBytes<int64_t>(d, n, i, true); }
uint64_t InverseConverter::ToUInt64(const uint8_t *d, size_t n, size_t i) const { return FromBytes<uint64_t>(d, n, i, true); }
double InverseConverter::ToDouble(const uint8_t *d, size_t n, size_t i) const { return FromBytes<double>(d, n, i, true); }
float InverseConverter::ToSingle(const uint8_t *d, size_t n, size_t i) const { return FromBytes<float>(d, n, i, true); }

// For arrays longer than the value these differ from the indexed form at 0: with eight bytes,
// ToInt32(b) uses bytes 4 to 7 and ToInt32(b, 0) uses bytes 0 to 3.
char16_t InverseConverter::ToChar(const Bytes &b) const { return FromReversedArray<char16_t>(b); }
int16_t InverseConverter::ToInt16(const Bytes &b) const { return FromReversedArray<int16_t>(b); }
uint16_t InverseConverter::ToUInt16(const Bytes &b) const { return FromReversedArray<uint16_t>(b); }
int32_t InverseConverter::ToInt32(const Bytes &b) const { return FromReversedArray<int32_t>(b); }
uint32_t InverseConverter::ToUInt32(const Bytes &b) const { return FromReversedArray<uint32_t>(b); }
int64_t InverseConverter::ToInt64(const Bytes &b) const { return FromReversedArray<int64_t>(b); }
uint64_t InverseConverter::ToUInt64(const Bytes &b) const { return FromReversedArray<uint64_t>(b); }
double InverseConverter::ToDouble(const Bytes &b) const { return FromReversedArray<double>(b); }
float InverseConverter::ToSingle(const Bytes &b) const { return FromReversedArray<float>(b); }

// The reference stays valid only as long as the inner converter is kept alive, so the forwarding
// methods use it at once and don't store it.
const IEndianConverter &EndianConverter::Inner() const
{
    if (!inner_)
        throw CadException(ErrorKind::InvalidOperation, "The converter has no inner converter.");
    return *inner_;
}

LittleEndianConverter::LittleEndianConverter()
    : EndianConverter(std::make_shared<DefaultEndianConverter>())
{
}

const std::shared_ptr<const LittleEndianConverter> &LittleEndianConverter::Instance()
{
    // A local static is built on the first call, and the language guarantees a single
    // initialization even when several threads arrive together.
    static const std::shared_ptr<const LittleEndianConverter> instance =
        std::make_shared<LittleEndianConverter>();
    return instance;
}

// Reversing the machine order gives most significant byte first only where the machine itself is
// little-endian.
BigEndianConverter::BigEndianConverter() : EndianConverter(std::make_shared<InverseConverter>()) {}

const std::shared_ptr<const BigEndianConverter> &BigEndianConverter::Instance()
{
    static const std::shared_ptr<const BigEndianConverter> instance =
        std::make_shared<BigEndianConverter>();
    return instance;
}

} // namespace ostrel::io
