// The wall of an architectural vertical product, carried as data the DWG codec fills.
#pragma once

#include "document/class_descriptor.h"
#include "document/raster_objects.h"
#include "entities/entity.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ostrel::entities {

// The base of the architectural entities.
class AecEntity : public Entity {
public:
    // The type does not tell a wall from another entity derived from this base; ObjectName and
    // SubclassMarker do.
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }

protected:
    // Both constructors are protected, so the base is created and copied only as part of a derived
    // entity, and a copy cannot cut off the derived fields.
    AecEntity() = default;
    AecEntity(const AecEntity &) = default;
};

// The values are spelled out over a fixed 32-bit type, so reordering the names does not change
// their numbers. A cast from an integer is not checked and can yield a value outside 0 to 3.
enum class WallJustification : int32_t {
    Left = 0,
    Center = 1,
    Right = 2,
    Baseline = 3,
};

// AEC_WALL, marker AecDbWall.
class Wall : public AecEntity {
public:
    Wall() = default;

    // The bin record and the cleanup group exist twice, as a shared object and as a handle. The
    // setters do not touch each other, so whoever changes one has to set the other. The style has
    // an object reference only.
    const std::shared_ptr<document::AecBinRecord> &BinRecord() const { return binRecord_; }
    void SetBinRecord(std::shared_ptr<document::AecBinRecord> r) { binRecord_ = std::move(r); }
    const std::shared_ptr<document::AecCleanupGroup> &CleanupGroup() const { return cleanupGroup_; }
    void SetCleanupGroup(std::shared_ptr<document::AecCleanupGroup> g) { cleanupGroup_ = std::move(g); }
    const std::shared_ptr<document::AecWallStyle> &Style() const { return style_; }
    void SetStyle(std::shared_ptr<document::AecWallStyle> s) { style_ = std::move(s); }
    // An absent value and an empty vector are different states: no data were set, or data of zero
    // bytes were.
    const std::optional<std::vector<uint8_t>> &RawData() const { return rawData_; }
    void SetRawData(std::optional<std::vector<uint8_t>> d) { rawData_ = std::move(d); }
    double BaseHeight() const { return baseHeight_; }
    void SetBaseHeight(double v) { baseHeight_ = v; }
    uint64_t BinRecordHandle() const { return binRecordHandle_; }
    void SetBinRecordHandle(uint64_t h) { binRecordHandle_ = h; }
    uint64_t CleanupGroupHandle() const { return cleanupGroupHandle_; }
    void SetCleanupGroupHandle(uint64_t h) { cleanupGroupHandle_ = h; }
    double Height() const { return height_; }
    void SetHeight(double v) { height_ = v; }
    // The length is a stored value, not derived from the points: with the start at (0, 0, 0) and
    // the end set to (3, 4, 0) it stays 0 until SetLength(5) is called.
    double Length() const { return length_; }
    void SetLength(double v) { length_ = v; }
    double Width() const { return width_; }
    void SetWidth(double v) { width_ = v; }
    WallJustification Justification() const { return justification_; }
    void SetJustification(WallJustification j) { justification_ = j; }
    int32_t Version() const { return version_; }
    void SetVersion(int32_t v) { version_ = v; }
    math::XYZ EndPoint() const { return endPoint_; }
    void SetEndPoint(const math::XYZ &p) { endPoint_ = p; }
    // The vector is kept as given, without being brought to unit length.
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    math::XYZ StartPoint() const { return startPoint_; }
    void SetStartPoint(const math::XYZ &p) { startPoint_ = p; }

    std::string ObjectName() const override { return "AEC_WALL"; }
    std::string SubclassMarker() const override { return "AecDbWall"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.AEC.Wall"; }
    // The copy constructor is protected and out of reach for make_shared, hence the plain new. The
    // clone gets its own raw data but shares the bin record, cleanup group and style with the
    // source, so a change made inside one of those shows in both walls.
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Wall>(new Wall(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

    // The start and end points as points, snapped within 1e-12; nothing else changes.
    void ApplyTransform(const math::Transform &transform) override;
    // Not implemented: fails with not implemented.
    math::BoundingBox GetBoundingBox() const override;

protected:
    // Copying member by member means a new field is carried into clones without further code.
    Wall(const Wall &) = default;

private:
    std::shared_ptr<document::AecBinRecord> binRecord_;
    std::shared_ptr<document::AecCleanupGroup> cleanupGroup_;
    std::shared_ptr<document::AecWallStyle> style_;
    std::optional<std::vector<uint8_t>> rawData_;
    double baseHeight_ = 0;
    // Both handles start at zero, so a wall without references has null pointers and zero handles
    // alike.
    uint64_t binRecordHandle_ = 0;
    uint64_t cleanupGroupHandle_ = 0;
    double height_ = 0;
    double length_ = 0;
    double width_ = 0;
    WallJustification justification_ = WallJustification::Left;
    int32_t version_ = 0;
    math::XYZ endPoint_{0, 0, 0};
    math::XYZ normal_{0, 0, 1};
    math::XYZ startPoint_{0, 0, 0};
};

} // namespace ostrel::entities
