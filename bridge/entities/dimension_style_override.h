// Dimension-style overrides of a single entity, carried as extended data of the application
// "ACAD": the string "DSTYLE", an opening brace, pairs of (16-bit DIMSTYLE group code, value)
// and a closing brace. Leaders write them here; dimensions read and write them the same way.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "document/dimension_style.h"
#include "document/dxf_map.h"
#include "document/extended_data.h"

namespace ostrel::entities {

// The application the overrides are stored under.
inline constexpr const char *StyleOverrideApplication = "ACAD";

// The extended-data records of one property: nothing for an empty stored value; otherwise a
// 16-bit record holding the assigned code, then the record of the first code's value kind
// holding the stored value.
std::vector<std::shared_ptr<document::ExtendedDataRecord>> ToXDataRecords(
    const document::DxfProperty &property);

// The properties of the dimension-style map (name and flags left out) whose raw value in
// `other` is present and differs from the one in `style`, keyed by code, each holding the
// value of `other`.
document::DxfClassMap DimensionOverrideMap(const document::DimensionStyle &style,
                                           const document::DimensionStyle &other);

// Replaces the records of the object's "ACAD" extended data (adding the entry when missing) by
// the override block of the map's properties, in map order.
void WriteStyleOverrideMap(document::CadObject &object, const document::DxfClassMap &map);

// Whether the object's "ACAD" data starts with the string "DSTYLE".
bool HasStyleOverride(const document::CadObject &object);

// The overrides read back: the records between the first pair of braces, as pairs of code and
// value, each set on the property of that code of the dimension-style map. Nothing without an
// override block or with an odd record count; a code the map lacks is key not found, a code
// given twice a duplicate key.
std::optional<document::DxfClassMap> ReadStyleOverrideMap(const document::CadObject &object);

} // namespace ostrel::entities
