// The multiline: a polyline of parallel elements laid out by a multiline style.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/mline_style.h"
#include "entities/entity.h"

namespace ostrel::entities {

enum class MLineJustification : int32_t {
    Top = 0,
    Zero = 1,
    Bottom = 2,
};

enum class MLineFlags : int32_t {
    None = 0,
    HasVertices = 1,
    Closed = 2,
    NoStartCaps = 4,
    NoEndCaps = 8,
};

constexpr MLineFlags operator|(MLineFlags a, MLineFlags b)
{
    return static_cast<MLineFlags>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr MLineFlags operator&(MLineFlags a, MLineFlags b)
{
    return static_cast<MLineFlags>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}

// MLINE, marker AcDbMline. Positions, directions and miters are world coordinates.
class MLine : public Entity {
public:
    class Vertex {
    public:
        // The parameters of one style element at a vertex: the distances along the miter and
        // the direction (41 values) and the fill parameters (42 values).
        class Segment {
        public:
            std::vector<double> &Parameters() { return parameters_; }
            const std::vector<double> &Parameters() const { return parameters_; }
            std::vector<double> &AreaFillParameters() { return areaFillParameters_; }
            const std::vector<double> &AreaFillParameters() const { return areaFillParameters_; }

            // Multiplies every parameter and every fill parameter by the factor.
            void ApplyScale(double factor);

        private:
            std::vector<double> parameters_;
            std::vector<double> areaFillParameters_;
        };

        math::XYZ Position() const { return position_; }
        void SetPosition(const math::XYZ &p) { position_ = p; }
        // The direction of the segment that starts here.
        math::XYZ Direction() const { return direction_; }
        void SetDirection(const math::XYZ &d) { direction_ = d; }
        // The direction of the miter at this vertex.
        math::XYZ Miter() const { return miter_; }
        void SetMiter(const math::XYZ &m) { miter_ = m; }
        // One per style element.
        std::vector<Segment> &Segments() { return segments_; }
        const std::vector<Segment> &Segments() const { return segments_; }

        // A copy with copies of the segments and their parameter lists.
        Vertex Clone() const { return *this; }

    private:
        math::XYZ position_{0, 0, 0};
        math::XYZ direction_{0, 0, 0};
        math::XYZ miter_{0, 0, 0};
        std::vector<Segment> segments_;
    };

    // Style "Standard" (a new default style), scale 1, no vertices.
    MLine();

    // Never null; inside a document the document's style of that name (added when missing).
    std::shared_ptr<document::MLineStyle> Style() const { return style_; }
    // Null fails with null argument "value", "Multi line style cannot be null".
    void SetStyle(std::shared_ptr<document::MLineStyle> style);
    double ScaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(double s) { scaleFactor_ = s; }
    MLineJustification Justification() const { return justification_; }
    void SetJustification(MLineJustification j) { justification_ = j; }
    MLineFlags Flags() const { return flags_; }
    void SetFlags(MLineFlags f) { flags_ = f; }
    math::XYZ StartPoint() const { return startPoint_; }
    void SetStartPoint(const math::XYZ &p) { startPoint_ = p; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    std::vector<Vertex> &Vertices() { return vertices_; }
    const std::vector<Vertex> &Vertices() const { return vertices_; }

    std::string ObjectName() const override { return "MLINE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::MLINE; }
    std::string SubclassMarker() const override { return "AcDbMline"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.MLine"; }
    // A detached copy with a clone of the style and copies of the vertices.
    std::shared_ptr<document::CadObject> Clone() const override;

    void AssignDocument(document::CadDocument &document) override;
    // The multiline keeps a private clone of its style.
    void UnassignDocument() override;

    // Points move with the transform, directions and miters through its linear part; the
    // segment parameters follow the change of the miter's length. Scale factor and style stay.
    void ApplyTransform(const math::Transform &transform) override;
    // The box of the vertex positions; the null box without vertices.
    math::BoundingBox GetBoundingBox() const override;

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    MLine(const MLine &other);
    bool HasZeroNormal() const override { return normal_ == math::XYZ::Zero; }

private:
    std::shared_ptr<document::MLineStyle> pointStyle(std::shared_ptr<document::MLineStyle> style);

    std::shared_ptr<document::MLineStyle> style_;
    double scaleFactor_ = 1.0;
    MLineJustification justification_ = MLineJustification::Top;
    MLineFlags flags_ = MLineFlags::None;
    math::XYZ startPoint_{0, 0, 0};
    math::XYZ normal_{0, 0, 1};
    std::vector<Vertex> vertices_;
};

} // namespace ostrel::entities
