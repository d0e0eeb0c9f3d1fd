// Group codes: how a property is referenced in DXF, the value kind each code carries and the
// named codes.
#pragma once

#include <cstdint>

namespace ostrel::document {

struct DxfValue;

// How a property's codes carry its value (flags).
enum class DxfReferenceType : uint8_t {
    None = 0,
    // The property holds an object; the codes carry its handle.
    Handle = 1,
    // The property holds a named object; the codes carry its name.
    Name = 2,
    // The codes carry the number of items of a collection property.
    Count = 4,
    // Written only when optional values are to be written.
    Optional = 8,
    // Header variables that are never written.
    Ignored = 16,
    // Radians in memory, degrees in DXF.
    IsAngle = 32,
    // Header variables written unconverted.
    Unprocess = 64,
};

constexpr DxfReferenceType operator|(DxfReferenceType a, DxfReferenceType b)
{
    return static_cast<DxfReferenceType>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr DxfReferenceType operator&(DxfReferenceType a, DxfReferenceType b)
{
    return static_cast<DxfReferenceType>(static_cast<uint8_t>(a) & static_cast<uint8_t>(b));
}
// Whether every flag of `flag` is set in `value`.
constexpr bool HasFlag(DxfReferenceType value, DxfReferenceType flag)
{
    return (value & flag) == flag;
}

// The value kind of a group code.
enum class GroupCodeValueType : int32_t {
    None = 0,
    String = 1,
    Point3D = 2,
    Double = 3,
    Byte = 4,
    Int16 = 5,
    Int32 = 6,
    Int64 = 7,
    Handle = 8,
    ObjectId = 9,
    Bool = 10,
    Chunk = 11,
    Comment = 12,
    ExtendedDataString = 13,
    ExtendedDataChunk = 14,
    ExtendedDataHandle = 15,
    ExtendedDataDouble = 16,
    ExtendedDataInt16 = 17,
    ExtendedDataInt32 = 18,
};

// The group codes by name.
enum class DxfCode : int32_t {
    Invalid = -9999,
    XDictionary = -6,
    PReactors = -5,
    Operator = -4,
    XDataStart = -3,
    AppEntityNameReference = -2,
    End = -1,
    Start = 0,
    PrimaryText = 1,
    Name = 2,
    Text = 3,
    Text2 = 4,
    Handle = 5,
    LinetypeName = 6,
    TextStyleName = 7,
    LayerName = 8,
    CLShapeText = 9,
    XCoordinate = 10,
    YCoordinate = 20,
    ZCoordinate = 30,
    Elevation = 38,
    Thickness = 39,
    Real = 40,
    Real2 = 41,
    Real3 = 42,
    Real4 = 43,
    Real5 = 44,
    Real6 = 45,
    Real7 = 46,
    Real8 = 47,
    LinetypeScale = 48,
    DashLength = 49,
    Angle = 50,
    Angle1 = 51,
    Visibility = 60,
    LayerLinetype = 61,
    Color = 62,
    HasSubentities = 66,
    ViewportVisibility = 67,
    ViewportActive = 68,
    ViewportNumber = 69,
    Int16 = 70,
    ViewMode = 71,
    CircleSides = 72,
    ViewportZoom = 73,
    ViewportIcon = 74,
    ViewportSnap = 75,
    ViewportGrid = 76,
    ViewportSnapStyle = 77,
    ViewportSnapPair = 78,
    Int32 = 90,
    Subclass = 100,
    EmbeddedObjectStart = 101,
    ControlString = 102,
    DimVarHandle = 105,
    UcsOrg = 110,
    UcsOrientationX = 111,
    UcsOrientationY = 112,
    XReal = 140,
    ViewBrightness = 141,
    ViewContrast = 142,
    Int64 = 160,
    XInt16 = 170,
    NormalX = 210,
    NormalY = 220,
    NormalZ = 230,
    XXInt16 = 270,
    Int8 = 280,
    RenderMode = 281,
    Bool = 290,
    XTextString = 300,
    BinaryChunk = 310,
    ArbitraryHandle = 320,
    SoftPointerId = 330,
    HardPointerId = 340,
    SoftOwnershipId = 350,
    HardOwnershipId = 360,
    LineWeight = 370,
    PlotStyleNameType = 380,
    PlotStyleNameId = 390,
    ExtendedInt16 = 400,
    LayoutName = 410,
    ColorRgb = 420,
    ColorName = 430,
    Alpha = 440,
    GradientObjType = 450,
    GradientPatType = 451,
    GradientTintType = 452,
    GradientColCount = 453,
    GradientAngle = 460,
    GradientShift = 461,
    GradientTintVal = 462,
    GradientColVal = 463,
    GradientName = 470,
    Comment = 999,
    ExtendedDataAsciiString = 1000,
    ExtendedDataRegAppName = 1001,
    ExtendedDataControlString = 1002,
    ExtendedDataLayerName = 1003,
    ExtendedDataBinaryChunk = 1004,
    ExtendedDataHandle = 1005,
    ExtendedDataXCoordinate = 1010,
    ExtendedDataWorldXCoordinate = 1011,
    ExtendedDataWorldXDisp = 1012,
    ExtendedDataWorldXDir = 1013,
    ExtendedDataYCoordinate = 1020,
    ExtendedDataWorldYCoordinate = 1021,
    ExtendedDataWorldYDisp = 1022,
    ExtendedDataWorldYDir = 1023,
    ExtendedDataZCoordinate = 1030,
    ExtendedDataWorldZCoordinate = 1031,
    ExtendedDataWorldZDisp = 1032,
    ExtendedDataWorldZDir = 1033,
    ExtendedDataReal = 1040,
    ExtendedDataDist = 1041,
    ExtendedDataScale = 1042,
    ExtendedDataInteger16 = 1070,
    ExtendedDataInteger32 = 1071,
};

namespace GroupCodeValue {

// The value kind of a group code; None for every unlisted code, negative ones included.
GroupCodeValueType TransformValue(int code);
inline GroupCodeValueType TransformValue(DxfCode code)
{
    return TransformValue(static_cast<int>(code));
}

// Whether the value's own type is exactly the one the kind carries; None and the empty value
// give false.
bool IsValid(GroupCodeValueType kind, const DxfValue &value);
bool IsValid(DxfCode code, const DxfValue &value);

} // namespace GroupCodeValue

} // namespace ostrel::document
