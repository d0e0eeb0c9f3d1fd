// Byte-order converters: values to byte arrays and back in a chosen byte order.
#pragma once

#include "io/cad_exception.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace ostrel::io {

using Bytes = std::vector<uint8_t>;

// The converter interface. Conversions from an array alone read its start (or, for the
// inverse converter, the reversed whole array); conversions with an index read the value's
// bytes at that index. An array too short fails with argument out of range.
class IEndianConverter {
public:
    // Allows a converter to be destroyed through a pointer to this interface.
    virtual ~IEndianConverter() = default;

    // The argument's type alone decides the length of the result: 2, 4 or 8 bytes. Arithmetic on
    // two int16_t values yields int, so such a sum needs a cast back to int16_t to be written as 2
    // bytes.
    virtual Bytes GetBytes(char16_t v) const = 0;
    virtual Bytes GetBytes(int16_t v) const = 0;
    virtual Bytes GetBytes(uint16_t v) const = 0;
    virtual Bytes GetBytes(int32_t v) const = 0;
    virtual Bytes GetBytes(uint32_t v) const = 0;
    virtual Bytes GetBytes(int64_t v) const = 0;
    virtual Bytes GetBytes(uint64_t v) const = 0;
    // A plain literal such as 1.0 selects this overload and gives 8 bytes; 1.0f selects the float
    // one and gives 4.
    virtual Bytes GetBytes(double v) const = 0;
    virtual Bytes GetBytes(float v) const = 0;
    // The generic form's answer for a single byte: an array of it, or not supported.
    virtual Bytes GetBytesOfByte(uint8_t v) const = 0;

    // Generic GetBytes over the supported types; other types fail with not supported.
    template <class T> Bytes GetBytesOf(T value) const
    {
        // Bytes need their own branch: passed to GetBytes, a uint8_t would be promoted to int and
        // come out as four bytes. The tests compare exact types at compile time, but an unlisted
        // type such as int8_t or bool still compiles and fails only when the call runs.
        if constexpr (std::is_same_v<T, uint8_t>)
            return GetBytesOfByte(value);
        else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, int16_t> ||
                           std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, uint32_t> || std::is_same_v<T, int64_t> ||
                           std::is_same_v<T, uint64_t> || std::is_same_v<T, double> ||
                           std::is_same_v<T, float>)
            return GetBytes(value);
        else
            throw CadException(ErrorKind::NotSupported, "type " + TypeName<T>() + " not supported");
    }

    // In these nine methods size is the length of the whole buffer, not of the part after index,
    // and index counts bytes, not values. The second int32_t of a packed array is therefore at
    // index 4.
    virtual char16_t ToChar(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual int16_t ToInt16(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual uint16_t ToUInt16(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual int32_t ToInt32(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual uint32_t ToUInt32(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual int64_t ToInt64(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual uint64_t ToUInt64(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual double ToDouble(const uint8_t *data, size_t size, size_t index) const = 0;
    virtual float ToSingle(const uint8_t *data, size_t size, size_t index) const = 0;

    // From a whole array.
    virtual char16_t ToChar(const Bytes &b) const = 0;
    // An array longer than the value gives different answers by converter. On a little-endian
    // machine, 01 00 00 00 read as int16_t is 1 with the default converter (first two bytes) and 0
    // with the inverse one (last two).
    virtual int16_t ToInt16(const Bytes &b) const = 0;
    virtual uint16_t ToUInt16(const Bytes &b) const = 0;
    virtual int32_t ToInt32(const Bytes &b) const = 0;
    virtual uint32_t ToUInt32(const Bytes &b) const = 0;
    virtual int64_t ToInt64(const Bytes &b) const = 0;
    virtual uint64_t ToUInt64(const Bytes &b) const = 0;
    virtual double ToDouble(const Bytes &b) const = 0;
    virtual float ToSingle(const Bytes &b) const = 0;

    // From an array and a start index.
    char16_t ToChar(const Bytes &b, size_t i) const { return ToChar(b.data(), b.size(), i); }
    // These overloads are not virtual: they unpack the array and call the pointer form, which does
    // the bounds check. An empty array or an index past the end therefore fails there, in the
    // converter's own implementation.
    int16_t ToInt16(const Bytes &b, size_t i) const { return ToInt16(b.data(), b.size(), i); }
    uint16_t ToUInt16(const Bytes &b, size_t i) const { return ToUInt16(b.data(), b.size(), i); }
    int32_t ToInt32(const Bytes &b, size_t i) const { return ToInt32(b.data(), b.size(), i); }
    uint32_t ToUInt32(const Bytes &b, size_t i) const { return ToUInt32(b.data(), b.size(), i); }
    int64_t ToInt64(const Bytes &b, size_t i) const { return ToInt64(b.data(), b.size(), i); }
    uint64_t ToUInt64(const Bytes &b, size_t i) const { return ToUInt64(b.data(), b.size(), i); }
    double ToDouble(const Bytes &b, size_t i) const { return ToDouble(b.data(), b.size(), i); }
    float ToSingle(const Bytes &b, size_t i) const { return ToSingle(b.data(), b.size(), i); }

    // Supplies the type's name for the error text of GetBytesOf. Types without a branch here fall
    // back to typeid, whose text depends on the compiler, so it should not be compared or parsed.
    template <class T> static std::string TypeName()
    {
        if constexpr (std::is_same_v<T, uint8_t>)
            return "uint8_t";
        else if constexpr (std::is_same_v<T, int8_t>)
            return "int8_t";
        else if constexpr (std::is_same_v<T, bool>)
            return "bool";
        else if constexpr (std::is_same_v<T, long double>)
            return "long double";
        else if constexpr (std::is_same_v<T, std::string>)
            return "std::string";
        else
            return typeid(T).name();
    }
};

// The machine's byte order (little-endian on the target machine).
class DefaultEndianConverter : public IEndianConverter {
public:
    using IEndianConverter::GetBytes;
    using IEndianConverter::ToChar;
    using IEndianConverter::ToDouble;
    using IEndianConverter::ToInt16;
    using IEndianConverter::ToInt32;
    using IEndianConverter::ToInt64;
    using IEndianConverter::ToSingle;
    using IEndianConverter::ToUInt16;
    using IEndianConverter::ToUInt32;
    using IEndianConverter::ToUInt64;

    // The nine overloads copy the value's memory image as it stands, so the result follows the
    // byte order of the machine that runs the code.
    Bytes GetBytes(char16_t v) const override;
    Bytes GetBytes(int16_t v) const override;
    Bytes GetBytes(uint16_t v) const override;
    Bytes GetBytes(int32_t v) const override;
    Bytes GetBytes(uint32_t v) const override;
    Bytes GetBytes(int64_t v) const override;
    Bytes GetBytes(uint64_t v) const override;
    Bytes GetBytes(double v) const override;
    Bytes GetBytes(float v) const override;
    // The braces matter: Bytes{v} is an array holding the one element v, while Bytes(v) would be
    // an array of v zero bytes.
    Bytes GetBytesOfByte(uint8_t v) const override { return Bytes{v}; }

    // Overriding a name hides the base class overloads of that name. The using-declarations above
    // bring back the forms taking an array and an index, which are defined only in the interface.
    char16_t ToChar(const uint8_t *d, size_t n, size_t i) const override;
    int16_t ToInt16(const uint8_t *d, size_t n, size_t i) const override;
    uint16_t ToUInt16(const uint8_t *d, size_t n, size_t i) const override;
    int32_t ToInt32(const uint8_t *d, size_t n, size_t i) const override;
    uint32_t ToUInt32(const uint8_t *d, size_t n, size_t i) const override;
    int64_t ToInt64(const uint8_t *d, size_t n, size_t i) const override;
    uint64_t ToUInt64(const uint8_t *d, size_t n, size_t i) const override;
    double ToDouble(const uint8_t *d, size_t n, size_t i) const override;
    float ToSingle(const uint8_t *d, size_t n, size_t i) const override;

    // Reading from index 0 means extra bytes at the end are ignored: 2A 00 00 00 FF read with
    // ToInt32 gives 42 on a little-endian machine. An array shorter than the value fails in the
    // indexed form.
    char16_t ToChar(const Bytes &b) const override { return ToChar(b.data(), b.size(), 0); }
    int16_t ToInt16(const Bytes &b) const override { return ToInt16(b.data(), b.size(), 0); }
    uint16_t ToUInt16(const Bytes &b) const override { return ToUInt16(b.data(), b.size(), 0); }
    int32_t ToInt32(const Bytes &b) const override { return ToInt32(b.data(), b.size(), 0); }
    uint32_t ToUInt32(const Bytes &b) const override { return ToUInt32(b.data(), b.size(), 0); }
    int64_t ToInt64(const Bytes &b) const override { return ToInt64(b.data(), b.size(), 0); }
    uint64_t ToUInt64(const Bytes &b) const override { return ToUInt64(b.data(), b.size(), 0); }
    double ToDouble(const Bytes &b) const override { return ToDouble(b.data(), b.size(), 0); }
    float ToSingle(const Bytes &b) const override { return ToSingle(b.data(), b.size(), 0); }
};

// The reverse of the machine order.
class InverseConverter : public IEndianConverter {
public:
    using IEndianConverter::GetBytes;
    using IEndianConverter::ToChar;
    using IEndianConverter::ToDouble;
    using IEndianConverter::ToInt16;
    using IEndianConverter::ToInt32;
    using IEndianConverter::ToInt64;
    using IEndianConverter::ToSingle;
    using IEndianConverter::ToUInt16;
    using IEndianConverter::ToUInt32;
    using IEndianConverter::ToUInt64;

    // The same bytes as the default converter's, in opposite order: on a little-endian machine
    // uint16_t 0x1234 becomes 12 34.
    Bytes GetBytes(char16_t v) const override;
    Bytes GetBytes(int16_t v) const override;
    Bytes GetBytes(uint16_t v) const override;
    Bytes GetBytes(int32_t v) const override;
    Bytes GetBytes(uint32_t v) const override;
    Bytes GetBytes(int64_t v) const override;
    Bytes GetBytes(uint64_t v) const override;
    Bytes GetBytes(double v) const override;
    Bytes GetBytes(float v) const override;
    // Throws not supported for every value, so GetBytesOf with a uint8_t fails on this converter.
    Bytes GetBytesOfByte(uint8_t v) const override;

    // Reverses just the bytes of the value found at i. In 12 34 56 78, ToUInt16 at index 2 gives
    // 0x5678 on a little-endian machine.
    char16_t ToChar(const uint8_t *d, size_t n, size_t i) const override;
    int16_t ToInt16(const uint8_t *d, size_t n, size_t i) const override;
    uint16_t ToUInt16(const uint8_t *d, size_t n, size_t i) const override;
    int32_t ToInt32(const uint8_t *d, size_t n, size_t i) const override;
    uint32_t ToUInt32(const uint8_t *d, size_t n, size_t i) const override;
    int64_t ToInt64(const uint8_t *d, size_t n, size_t i) const override;
    uint64_t ToUInt64(const uint8_t *d, size_t n, size_t i) const override;
    double ToDouble(const uint8_t *d, size_t n, size_t i) const override;
    float ToSingle(const uint8_t *d, size_t n, size_t i) const override;

    // The whole array reversed, read from index 0.
    char16_t ToChar(const Bytes &b) const override;
    // The value is taken from the end of the array, so pass an array of exactly the value's size
    // if the start is meant. For 00 00 00 00 00 00 00 05, ToInt32 gives 5 on a little-endian
    // machine, while the same call with index 0 gives 0.
    int16_t ToInt16(const Bytes &b) const override;
    uint16_t ToUInt16(const Bytes &b) const override;
    int32_t ToInt32(const Bytes &b) const override;
    uint32_t ToUInt32(const Bytes &b) const override;
    int64_t ToInt64(const Bytes &b) const override;
    uint64_t ToUInt64(const Bytes &b) const override;
    double ToDouble(const Bytes &b) const override;
    float ToSingle(const Bytes &b) const override;
};

// Forwards every operation to an inner converter.
class EndianConverter : public IEndianConverter {
public:
    using IEndianConverter::GetBytes;
    using IEndianConverter::ToChar;
    using IEndianConverter::ToDouble;
    using IEndianConverter::ToInt16;
    using IEndianConverter::ToInt32;
    using IEndianConverter::ToInt64;
    using IEndianConverter::ToSingle;
    using IEndianConverter::ToUInt16;
    using IEndianConverter::ToUInt32;
    using IEndianConverter::ToUInt64;

    // No inner converter: every operation fails with invalid operation until one is given.
    EndianConverter() = default;
    // Shares ownership of the given converter. A null pointer is accepted here and leaves the
    // object in the same state as the default constructor, so the failure comes at the first
    // conversion.
    explicit EndianConverter(std::shared_ptr<const IEndianConverter> inner) : inner_(std::move(inner)) {}

    // Each forwarding method fetches the converter through Inner(), which repeats the null check
    // on every call; using inner_ directly would dereference a null pointer in an object without
    // one.
    Bytes GetBytes(char16_t v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(int16_t v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(uint16_t v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(int32_t v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(uint32_t v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(int64_t v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(uint64_t v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(double v) const override { return Inner().GetBytes(v); }
    Bytes GetBytes(float v) const override { return Inner().GetBytes(v); }
    // The answer depends on the inner converter: a one-byte array from the default converter, not
    // supported from the inverse one.
    Bytes GetBytesOfByte(uint8_t v) const override { return Inner().GetBytesOfByte(v); }

    // Pointer, size and index pass through unchanged, and the bounds check is left to the inner
    // converter.
    char16_t ToChar(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToChar(d, n, i); }
    int16_t ToInt16(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToInt16(d, n, i); }
    uint16_t ToUInt16(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToUInt16(d, n, i); }
    int32_t ToInt32(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToInt32(d, n, i); }
    uint32_t ToUInt32(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToUInt32(d, n, i); }
    int64_t ToInt64(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToInt64(d, n, i); }
    uint64_t ToUInt64(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToUInt64(d, n, i); }
    double ToDouble(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToDouble(d, n, i); }
    float ToSingle(const uint8_t *d, size_t n, size_t i) const override { return Inner().ToSingle(d, n, i); }

    // Forwards to the inner method of the same form rather than to the indexed one at 0. The two
    // are not interchangeable: the inverse converter reads the end of the array here, and index 0
    // would read its start.
    char16_t ToChar(const Bytes &b) const override { return Inner().ToChar(b); }
    int16_t ToInt16(const Bytes &b) const override { return Inner().ToInt16(b); }
    uint16_t ToUInt16(const Bytes &b) const override { return Inner().ToUInt16(b); }
    int32_t ToInt32(const Bytes &b) const override { return Inner().ToInt32(b); }
    uint32_t ToUInt32(const Bytes &b) const override { return Inner().ToUInt32(b); }
    int64_t ToInt64(const Bytes &b) const override { return Inner().ToInt64(b); }
    uint64_t ToUInt64(const Bytes &b) const override { return Inner().ToUInt64(b); }
    double ToDouble(const Bytes &b) const override { return Inner().ToDouble(b); }
    float ToSingle(const Bytes &b) const override { return Inner().ToSingle(b); }

protected:
    // Gives the inner converter, or fails with invalid operation when there is none.
    const IEndianConverter &Inner() const;
    // May be null. It points to a const converter, so one converter can serve several wrappers
    // without any of them changing it through this pointer. Derived classes can reach it, and
    // nothing guards it against being replaced during a conversion on another thread.
    std::shared_ptr<const IEndianConverter> inner_;
};

// Least significant byte first.
class LittleEndianConverter : public EndianConverter {
public:
    // Installs a new DefaultEndianConverter, so bytes are copied without reversal; this is least
    // significant byte first because the target machine is little-endian.
    LittleEndianConverter();
    // Gives one shared object, created on first use. It is const and its conversions keep no
    // state, so callers can share it; copying the returned pointer also shares ownership.
    static const std::shared_ptr<const LittleEndianConverter> &Instance();
};

// Most significant byte first.
class BigEndianConverter : public EndianConverter {
public:
    // Installs a new InverseConverter and so takes on its special cases: single bytes are not
    // supported, and conversions from a whole array read its last bytes.
    BigEndianConverter();
    // Like the little-endian one, a single object made on first use, but held separately, so
    // asking for one byte order never creates the other.
    static const std::shared_ptr<const BigEndianConverter> &Instance();
};

} // namespace ostrel::io
