// Named user coordinate systems.
#pragma once

#include "document/table_entry.h"
#include "math/vector.h"

namespace ostrel::document {

// The values are written out, so a new member must not shift the existing numbers.
enum class OrthographicType : int32_t {
    None = 0,
    Top = 1,
    Bottom = 2,
    Front = 3,
    Back = 4,
    Left = 5,
    Right = 6,
};

// Only the X and Y axes are kept; the Z axis is their cross product, (0, 0, 1) for the defaults.
class UCS : public TableEntry {
public:
    UCS() = default;
    explicit UCS(const std::string &name) : TableEntry(name, "UCS") {}
    UCS(const UCS &other) = default;

    std::string ObjectName() const override { return "UCS"; }
    ObjectType GetObjectType() const override { return ObjectType::UCS; }
    std::string SubclassMarker() const override { return "AcDbUCSTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.UCS"; }
    std::shared_ptr<CadObject> Clone() const override { return std::make_shared<UCS>(*this); }

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The enum is qualified with its namespace below because the property of the same
    // name hides it inside the class.
    OSTREL_PLAIN_PROPERTY(math::XYZ, Origin, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, XAxis, (math::XYZ{1, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, YAxis, (math::XYZ{0, 1, 0}))
    OSTREL_GET_PROPERTY(document::OrthographicType, OrthographicType,
                        document::OrthographicType::None)
    OSTREL_PLAIN_PROPERTY(document::OrthographicType, OrthographicViewType,
                          document::OrthographicType::None)
    OSTREL_PLAIN_PROPERTY(double, Elevation, 0.0)
};

} // namespace ostrel::document
