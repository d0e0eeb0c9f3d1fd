// Records beside the document model: summary information, the preview image, typed cell
// values, data-storage page references, the library's error forms and the DXF name check.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "document/acad_version.h"
#include "document/cad_object.h"
#include "document/cad_utils.h"
#include "io/cad_exception.h"
#include "math/vector.h"

namespace ostrel::document {

// The drawing properties.
class CadSummaryInfo {
public:
    // Texts empty, both dates the local time of construction.
    CadSummaryInfo();

    std::string Title, Subject, Author, Keywords, Comments, LastSavedBy, RevisionNumber,
        HyperlinkBase;
    CadDateTime CreatedDate, ModifiedDate;
    // Custom properties, keys compared exactly.
    std::map<std::string, std::string> Properties;
};

enum class PreviewType : int32_t {
    Unknown = 0,
    Bmp = 2,
    Wmf = 3,
    Png = 6,
};

// The preview image kept from a DWG file.
class DwgPreview {
public:
    DwgPreview() = default;
    DwgPreview(PreviewType code, std::vector<uint8_t> rawHeader, std::vector<uint8_t> rawImage)
        : Code(code), RawHeader(std::move(rawHeader)), RawImage(std::move(rawImage)) {}

    PreviewType Code = PreviewType::Unknown;
    std::vector<uint8_t> RawHeader;
    std::vector<uint8_t> RawImage;

    // Writes the image bytes (not the header) to path; only Bmp, Wmf and Png.
    void Save(const std::string &path) const;
};

enum class CadValueType : int32_t {
    Unknown = 0,
    Long = 1,
    Double = 2,
    String = 4,
    Date = 8,
    Point2D = 16,
    Point3D = 32,
    Handle = 64,
    Buffer = 128,
    ResultBuffer = 256,
    General = 512,
};

enum class CadValueUnitType : int32_t {
    NoUnits = 0,
    Distance = 1,
    Angle = 2,
    Area = 4,
    Volume = 8,
    Currency = 16,
    Percentage = 32,
};

// A value of any kind a cell or field may be given.
using CadAnyValue =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, CadDateTime,
                 math::XY, math::XYZ, math::XYZM, std::shared_ptr<CadObject>,
                 std::vector<uint8_t>>;

// One typed value of a table cell or field.
class CadValue {
public:
    std::optional<std::string> Format;         // DXF 300
    std::optional<std::string> FormattedValue; // DXF 302
    int32_t Flags = 0;                         // DXF 93; bit 0 is IsEmpty
    CadValueUnitType Units = CadValueUnitType::NoUnits; // DXF 94
    CadValueType ValueType = CadValueType::Unknown;     // DXF 90

    bool IsEmpty() const { return (Flags & 1) != 0; }
    void SetIsEmpty(bool empty) { Flags = empty ? (Flags | 1) : (Flags & ~1); }

    const CadAnyValue &Value() const { return value_; }
    // Checks the value against ValueType and stores it; a mismatch is an invalid operation.
    void SetValue(const CadAnyValue &value);
    void SetValue(const CadAnyValue &value, CadValueType type);

    // The text form of the value.
    std::string ToString() const;

private:
    CadAnyValue value_;
};

// The paged form of data in the older data-storage model of a DWG file.
struct DataBlobReference {
    uint64_t TotalDataSize = 0;
    uint32_t PageCount = 0;
    uint32_t RecordSize = 0;
    uint32_t PageSize = 0;
    uint32_t LastPageSize = 0;
    uint32_t Unknown1 = 0;
    uint32_t Unknown2 = 0;
    // The page pointers; none until set.
    std::optional<std::vector<std::pair<uint32_t, uint32_t>>> SegmentPointers;
};

// Errors of the file codecs.
namespace CadErrors {
// "File version not recognized".
CadException NotSupported();
// "File version not supported: {version}".
CadException NotSupported(ACadVersion version);
// A DWG error with its message.
CadException Dwg(const std::string &message);
// "Invalid dxf code with value {code}, at line {line}."
CadException Dxf(int code, int64_t line);
// "{message}, at line {line}."
CadException Dxf(const std::string &message, int64_t line);
CadException Dxf(const std::string &message);
} // namespace CadErrors

// Whether a name may be written as a DXF record name for the version.
bool HasValidDxfName(std::string_view name, ACadVersion version);
bool HasValidDxfName(const INamedCadObject &object, ACadVersion version);

} // namespace ostrel::document
