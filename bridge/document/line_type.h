// Line types: the dash pattern of lines, with shapes and texts drawn along them.
#pragma once

#include <cmath>
#include <optional>

#include "document/table_entry.h"
#include "document/text_style.h"
#include "math/vector.h"

namespace ostrel::entities {
class IPolyline;
class Polyline3D;
} // namespace ostrel::entities

namespace ostrel::document {

enum class LineTypeShapeFlags : int16_t {
    None = 0,
    RotationIsAbsolute = 1,
    Text = 2,
    Shape = 4,
};

class LineType : public TableEntry {
public:
    static constexpr const char *ByBlockName = "ByBlock";
    static constexpr const char *ByLayerName = "ByLayer";
    static constexpr const char *ContinuousName = "Continuous";

    // One dash, space, dot, shape or text of the pattern.
    class Segment {
    public:
        Segment() = default;

        // > 0 dash, < 0 space, 0 dot.
        double Length() const { return length_; }
        void SetLength(double length) { length_ = length; }
        LineTypeShapeFlags Flags() const { return flags_; }
        void SetFlags(LineTypeShapeFlags flags) { flags_ = flags; }
        int16_t ShapeNumber() const { return shapeNumber_; }
        void SetShapeNumber(int16_t n) { shapeNumber_ = n; }
        // Kept as the document's own record once the owning line type is in a document.
        std::shared_ptr<TextStyle> Style() const { return style_; }
        void SetStyle(std::shared_ptr<TextStyle> style);
        double Scale() const { return scale_; }
        void SetScale(double scale) { scale_ = scale; }
        // Radians.
        double Rotation() const { return rotation_; }
        void SetRotation(double rotation) { rotation_ = rotation; }
        math::XY Offset() const { return offset_; }
        void SetOffset(math::XY offset) { offset_ = offset; }
        const std::string &Text() const { return text_; }
        void SetText(std::string text) { text_ = std::move(text); }
        // The line type holding the segment, or null.
        LineType *Owner() const { return owner_; }

        bool IsLine() const { return length_ > 0; }
        bool IsSpace() const { return length_ < 0; }
        bool IsPoint() const { return length_ == 0; }
        bool IsShape() const { return hasFlag(LineTypeShapeFlags::Shape); }
        void SetIsShape(bool on) { setFlag(LineTypeShapeFlags::Shape, on); }
        bool IsText() const { return hasFlag(LineTypeShapeFlags::Text); }
        void SetIsText(bool on) { setFlag(LineTypeShapeFlags::Text, on); }

        // A copy without owner, with a clone of the style.
        std::shared_ptr<Segment> Clone() const;

    private:
        friend class LineType;
        bool hasFlag(LineTypeShapeFlags f) const
        {
            return (static_cast<int16_t>(flags_) & static_cast<int16_t>(f)) != 0;
        }
        void setFlag(LineTypeShapeFlags f, bool on)
        {
            int16_t v = static_cast<int16_t>(flags_);
            v = on ? (v | static_cast<int16_t>(f)) : (v & ~static_cast<int16_t>(f));
            flags_ = static_cast<LineTypeShapeFlags>(v);
        }

        double length_ = 0;
        LineTypeShapeFlags flags_ = LineTypeShapeFlags::None;
        int16_t shapeNumber_ = 0;
        std::shared_ptr<TextStyle> style_;
        double scale_ = 1.0;
        double rotation_ = 0;
        math::XY offset_{0, 0};
        std::string text_;
        LineType *owner_ = nullptr;
    };

    LineType() = default;
    explicit LineType(const std::string &name) : TableEntry(name, "LineType") {}

    static std::shared_ptr<LineType> ByLayer() { return std::make_shared<LineType>(ByLayerName); }
    static std::shared_ptr<LineType> ByBlock() { return std::make_shared<LineType>(ByBlockName); }
    static std::shared_ptr<LineType> Continuous()
    {
        return std::make_shared<LineType>(ContinuousName);
    }

    std::string ObjectName() const override { return "LTYPE"; }
    ObjectType GetObjectType() const override { return ObjectType::LTYPE; }
    std::string SubclassMarker() const override { return "AcDbLinetypeTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.LineType"; }
    // A detached copy with clones of the segments.
    std::shared_ptr<CadObject> Clone() const override;

    char Alignment() const { return alignment_; }
    void SetAlignment(char alignment) { alignment_ = alignment; }
    const std::optional<std::string> &Description() const { return description_; }
    void SetDescription(std::optional<std::string> d) { description_ = std::move(d); }
    // The sum of the segments' absolute lengths.
    double PatternLength() const;
    // The total pattern length a file gave (group 40), written back as it was; none for a
    // line type made or changed here.
    const std::optional<double> &StoredPatternLength() const { return storedPatternLength_; }
    void SetStoredPatternLength(std::optional<double> length) { storedPatternLength_ = length; }
    const std::vector<std::shared_ptr<Segment>> &Segments() const { return segments_; }
    bool IsComplex() const { return !segments_.empty(); }
    bool HasShapes() const;

    // Appends a segment that belongs to no line type; its style becomes the document's record.
    void AddSegment(std::shared_ptr<Segment> segment);

    // The pattern laid along a polyline's vertex path (bulges ignored) as new, detached 3D
    // polylines: one per dash, a short piece of `pointSize` per dot. Without a point size the
    // polyline's effective line weight gives it (0.001 for weight 0, else |weight| / 100). A
    // line type without segments gives one polyline through the path.
    std::vector<std::shared_ptr<entities::Polyline3D>> CreateLineTypeShape(
        const entities::IPolyline &polyline, std::optional<double> pointSize = std::nullopt) const;
    // The same along an open path through the points; fewer than two fail with invalid argument
    // "The list must contain at least 2 points to create the shape.".
    std::vector<std::shared_ptr<entities::Polyline3D>> CreateLineTypeShape(
        std::optional<double> pointSize, const std::vector<math::XYZ> &points) const;
    std::vector<std::shared_ptr<entities::Polyline3D>> CreateLineTypeShape(
        std::optional<double> pointSize, const std::vector<math::XY> &points) const;
    std::vector<std::shared_ptr<entities::Polyline3D>> CreateLineTypeShape(
        const std::vector<math::XYZ> &points) const
    {
        return CreateLineTypeShape(std::nullopt, points);
    }
    std::vector<std::shared_ptr<entities::Polyline3D>> CreateLineTypeShape(
        const std::vector<math::XY> &points) const
    {
        return CreateLineTypeShape(std::nullopt, points);
    }

    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

protected:
    LineType(const LineType &other);

private:
    friend class Segment;
    std::shared_ptr<TextStyle> pointStyle(Segment &segment, std::shared_ptr<TextStyle> style);

    char alignment_ = 'A';
    std::optional<std::string> description_;
    std::vector<std::shared_ptr<Segment>> segments_;
    std::optional<double> storedPatternLength_;
};

} // namespace ostrel::document
