// The line pattern of a hatch: families of parallel dashed lines, their re-placement under a
// turn, scale and move, and the pattern definition files (.pat) that hold them.
#pragma once

#include <string>
#include <vector>

#include "math/geometry.h"
#include "math/vector.h"

namespace ostrel::entities {

class HatchPattern {
public:
    // One family of parallel pattern lines in the hatch's object coordinates.
    class Line {
    public:
        Line() = default;

        // Radians.
        double Angle() const { return angle_; }
        void SetAngle(double angle) { angle_ = angle; }
        math::XY BasePoint() const { return basePoint_; }
        void SetBasePoint(const math::XY &p) { basePoint_ = p; }
        // The displacement from one line of the family to the next.
        math::XY Offset() const { return offset_; }
        void SetOffset(const math::XY &v) { offset_ = v; }
        // Greater than 0 a dash, less than 0 a gap of its absolute length, 0 a dot.
        std::vector<double> &DashLengths() { return dashLengths_; }
        const std::vector<double> &DashLengths() const { return dashLengths_; }

        // (cos Angle, sin Angle).
        math::XY Direction() const;
        // The offset's component across the line.
        double LineOffset() const;
        // The offset's component along the line.
        double Shift() const;
        // The line through the base point along the direction.
        math::Line2D ToLine2D() const { return math::Line2D(basePoint_, Direction()); }

        Line Clone() const { return *this; }

    private:
        double angle_ = 0;
        math::XY basePoint_{0, 0};
        math::XY offset_{0, 0};
        std::vector<double> dashLengths_;
    };

    explicit HatchPattern(const std::string &name) : name_(name) {}

    // A new pattern "SOLID" without lines on every call.
    static HatchPattern Solid() { return HatchPattern("SOLID"); }

    const std::string &Name() const { return name_; }
    void SetName(const std::string &name) { name_ = name; }
    // Empty when the pattern has none.
    const std::string &Description() const { return description_; }
    void SetDescription(const std::string &description) { description_ = description; }
    std::vector<Line> &Lines() { return lines_; }
    const std::vector<Line> &Lines() const { return lines_; }

    std::string ToString() const { return name_; }
    // A copy with copies of the lines.
    HatchPattern Clone() const { return *this; }

    // Every line turned by `rotation` (radians, counter-clockwise about the origin), then
    // scaled by `scale` and moved by `translation`: the base point as a point, the offset as a
    // direction, the dash lengths scaled.
    void Update(const math::XY &translation, double rotation, double scale);

    // The patterns of a pattern definition file in file order. The text is UTF-8 unless a
    // byte-order mark names UTF-16 or UTF-32. A file that cannot be read raises invalid
    // operation; a header without "," argument out of range; a pattern line with fewer than
    // five fields index out of range; a field that is not a finite number, or a pattern line
    // before the first header, a format error. Every message names the line.
    static std::vector<HatchPattern> LoadFrom(const std::string &path);
    // Writes the patterns as a UTF-8 pattern definition file, replacing the file through a
    // new file beside it. Failures raise invalid operation with the path and the reason.
    static void SavePatterns(const std::string &path, const std::vector<HatchPattern> &patterns);

    // The file text of the patterns, and the patterns of a file's bytes (BOM detection
    // included); what SavePatterns writes and LoadFrom reads.
    static std::string WritePatterns(const std::vector<HatchPattern> &patterns);
    static std::vector<HatchPattern> ReadPatterns(const std::vector<uint8_t> &bytes);

private:
    std::string name_;
    std::string description_;
    std::vector<Line> lines_;
};

} // namespace ostrel::entities
