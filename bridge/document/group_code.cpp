/*
 * Maps a DXF group code to the kind of value it carries, and checks that a value holds the C++
 * type of that kind. The check by code first runs TransformValue and then the check by kind, so
 * the ranges are written in one place.
 */
#include "document/group_code.h"

#include "document/dxf_value.h"

namespace ostrel::document::GroupCodeValue {

namespace {

// Both ends are included.
constexpr bool in(int code, int lo, int hi) { return code >= lo && code <= hi; }

} // namespace

// The ranges do not overlap, so the order of the tests does not affect the result; keep it so when
// adding one. Codes in the gaps, such as 85 or 104, fall through to None.
GroupCodeValueType TransformValue(int code)
{
    using K = GroupCodeValueType;
    if (in(code, 0, 4) || in(code, 6, 9) || in(code, 100, 102) || in(code, 300, 309) ||
        in(code, 410, 419) || in(code, 430, 439) || in(code, 470, 479))
        return K::String;
    if (code == 5 || code == 105 || in(code, 320, 329) || in(code, 480, 481)) return K::Handle;
    if (in(code, 10, 39)) return K::Point3D;
    if (in(code, 40, 59) || in(code, 110, 149) || in(code, 210, 239) || in(code, 460, 469))
        return K::Double;
    if (in(code, 60, 79) || in(code, 170, 179) || in(code, 270, 279) || in(code, 370, 389) ||
        in(code, 400, 409))
        return K::Int16;
    if (in(code, 90, 99) || in(code, 420, 429) || in(code, 440, 459)) return K::Int32;
    if (in(code, 160, 169)) return K::Int64;
    if (in(code, 280, 289)) return K::Byte;
    if (in(code, 290, 299)) return K::Bool;
    if (in(code, 310, 319)) return K::Chunk;
    if (in(code, 330, 369) || in(code, 390, 399)) return K::ObjectId;
    if (code == 999) return K::Comment;
    if (in(code, 1000, 1003)) return K::ExtendedDataString;
    if (code == 1004) return K::ExtendedDataChunk;
    if (in(code, 1005, 1009)) return K::ExtendedDataHandle;
    // Each code here carries a single double, unlike 10 to 39, which give Point3D.
    // ExtendedDataRecord::Create thus makes an ExtendedDataReal for this kind, not a coordinate.
    if (in(code, 1010, 1059)) return K::ExtendedDataDouble;
    if (in(code, 1060, 1070)) return K::ExtendedDataInt16;
    if (code == 1071) return K::ExtendedDataInt32;
    return K::None;
}

bool IsValid(GroupCodeValueType kind, const DxfValue &value)
{
    using K = GroupCodeValueType;
    switch (kind) {
    case K::String:
    case K::Comment:
    case K::ExtendedDataString: return value.Is<std::string>();
    // The one kind that accepts two types, a 2D or a 3D point.
    case K::Point3D: return value.Is<math::XY>() || value.Is<math::XYZ>();
    case K::Double:
    case K::ExtendedDataDouble: return value.Is<double>();
    case K::Byte: return value.Is<uint8_t>();
    case K::Int16:
    case K::ExtendedDataInt16: return value.Is<int16_t>();
    case K::Int32:
    case K::ExtendedDataInt32: return value.Is<int32_t>();
    case K::Int64: return value.Is<int64_t>();
    // A handle must be given as a number; a value holding an object reference is not valid here,
    // though Create accepts it.
    case K::Handle:
    case K::ObjectId:
    case K::ExtendedDataHandle: return value.Is<uint64_t>();
    case K::Bool: return value.Is<bool>();
    case K::Chunk:
    case K::ExtendedDataChunk: return value.Is<std::vector<uint8_t>>();
    case K::None: return false;
    }
    return false;
}

// Code 70 maps to Int16, so an int16_t passes and an int32_t of the same number does not.
bool IsValid(DxfCode code, const DxfValue &value) { return IsValid(TransformValue(code), value); }

} // namespace ostrel::document::GroupCodeValue
