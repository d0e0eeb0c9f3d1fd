// The frame of an embedded or linked OLE object.
#pragma once

#include "entities/entity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrel::entities {

// Numbering starts at 1, so a zero read from elsewhere matches no enumerator.
enum class OleObjectType : int32_t {
    Link = 1,
    Embedded = 2,
    Static = 3,
};

// OLE2FRAME, marker AcDbOle2Frame.
class Ole2Frame : public Entity {
public:
    Ole2Frame() = default;

    int16_t Version() const { return version_; }
    void SetVersion(int16_t v) { version_ = v; }
    // The accessor has the same name as the enum and hides it inside the class, so the type must
    // be written with entities:: here and in the members below.
    entities::OleObjectType OleObjectType() const { return oleObjectType_; }
    void SetOleObjectType(entities::OleObjectType t) { oleObjectType_ = t; }
    // The object's bytes as DXF carries them (none when absent).
    const std::optional<std::vector<uint8_t>> &BinaryData() const { return binaryData_; }
    // Taken by value and moved in, so a caller that passes a temporary avoids copying the bytes.
    // An empty vector still counts as present; only nullopt means absent.
    void SetBinaryData(std::optional<std::vector<uint8_t>> b) { binaryData_ = std::move(b); }
    // Stored apart from BinaryData: setting one does not update the other. The returned reference
    // points into the frame and shows later changes.
    const std::optional<std::vector<uint8_t>> &OleData() const { return oleData_; }
    void SetOleData(std::optional<std::vector<uint8_t>> b) { oleData_ = std::move(b); }
    const std::optional<std::string> &SourceApplication() const { return sourceApplication_; }
    void SetSourceApplication(std::optional<std::string> s) { sourceApplication_ = std::move(s); }
    bool IsPaperSpace() const { return isPaperSpace_; }
    void SetIsPaperSpace(bool v) { isPaperSpace_ = v; }
    math::XYZ UpperLeftCorner() const { return upperLeftCorner_; }
    // The corners are stored as given, without checking that this one lies above and to the left
    // of the other.
    void SetUpperLeftCorner(const math::XYZ &p) { upperLeftCorner_ = p; }
    math::XYZ LowerRightCorner() const { return lowerRightCorner_; }
    void SetLowerRightCorner(const math::XYZ &p) { lowerRightCorner_ = p; }

    std::string ObjectName() const override { return "OLE2FRAME"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::OLE2FRAME; }
    std::string SubclassMarker() const override { return "AcDbOle2Frame"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Ole2Frame"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        // Uses new because make_shared cannot reach the protected copy constructor.
        return std::shared_ptr<Ole2Frame>(new Ole2Frame(*this));
    }

    // Only the translation moves the corners; rotation and scale are ignored.
    void ApplyTransform(const math::Transform &transform) override;
    // The box of the two corners.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // Memberwise copying is enough for the frame's own fields: they are all held by value, so a
    // clone gets its own bytes and shares no buffer with its source.
    Ole2Frame(const Ole2Frame &) = default;

private:
    int16_t version_ = 2;
    entities::OleObjectType oleObjectType_ = entities::OleObjectType::Embedded;
    std::optional<std::vector<uint8_t>> binaryData_;
    std::optional<std::vector<uint8_t>> oleData_;
    std::optional<std::string> sourceApplication_;
    bool isPaperSpace_ = false;
    math::XYZ upperLeftCorner_{0, 0, 0};
    math::XYZ lowerRightCorner_{1, 1, 0};
};

} // namespace ostrel::entities
