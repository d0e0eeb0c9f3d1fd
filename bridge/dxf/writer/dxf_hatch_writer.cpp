// The HATCH record: header, boundary paths with their edges, pattern lines, seed points and
// the gradient fill.
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

#include "document/color.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/hatch.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::dxf {

using document::Color;
using document::DxfValue;
using entities::BoundaryPathFlags;
using entities::Hatch;
using entities::HatchBoundaryPath;

namespace {

// Factor from radians to degrees, 180 / pi. The hatch holds its boundary and pattern angles in
// radians, while the file takes degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Used on degrees in signedTurn and on radians in boundaryAngles, so a change affects both tests.
constexpr double kAngleTolerance = 1e-12;
constexpr double kFullTurn = 6.283185307179586;

DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }
// The width follows the group code: DXF reads 90 to 99 as 32-bit and 70 to 79 as 16-bit integers.
// Choose between this and count16 by the code being written.
DxfValue count32(size_t n) { return DxfValue(static_cast<int32_t>(n)); }
DxfValue count16(size_t n) { return DxfValue(static_cast<int16_t>(n)); }

// Degrees reduced into (-360, 360], keeping the sign: a full turn stays a full turn.
double signedTurn(double degrees)
{
    // Tested before the reduction, because fmod would turn 360 into 0 and a full circle into
    // nothing. 360 and -360 come back as they are, while 720 gives 0 and -450 gives -90.
    if (std::fabs(std::fabs(degrees) - 360.0) <= kAngleTolerance)
        return std::copysign(360.0, degrees);
    const double r = std::fmod(degrees, 360.0);
    // Rounding can leave a tiny remainder of either sign, which is written as a plain 0.
    return std::fabs(r) <= kAngleTolerance ? 0.0 : r;
}

// Degrees in [0, 360] as every angle group is written.
double positiveTurn(double radians)
{
    // Converts before normalizing, as the limit of 360 is in degrees. The sign is not kept, so
    // boundary angles, where it gives the direction of the sweep, go through signedTurn instead.
    return math::MathHelper::normalizeAngle(radians * kDegreesPerRadian, 360, true);
}

// The readable name of an edge's class, for messages.
std::string className(const std::type_info &type)
{
    int status = 0;
    // The demangler returns a malloc buffer that the caller owns, or null on failure. The name is
    // copied into a string before the free, and on failure the mangled name serves. Freeing null
    // does nothing.
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// Writes the boundary part of a hatch through a writer it only refers to, so the writer has to
// outlive it. It keeps no other state: the order of the calls is the order of the groups.
class HatchGroups {
public:
    explicit HatchGroups(IDxfStreamWriter &writer) : w_(writer) {}

    void boundaryPath(const HatchBoundaryPath &path)
    {
        const BoundaryPathFlags flags = path.Flags();
        w_.WriteValue(92, static_cast<int32_t>(flags));
        // A polyline path has no edge count. Its 93 is the vertex count, which edge() writes after
        // the bulge and closed flags.
        if ((static_cast<int32_t>(flags) & static_cast<int32_t>(BoundaryPathFlags::Polyline)) == 0)
            w_.Write(93, count32(path.Edges().size()));
        for (const auto &edge : path.Edges())
            if (edge) this->edge(*edge);
        // Counted first because the number precedes the handles and has to match them: three
        // entries with one null give 97 = 2 and two 330 groups.
        size_t objects = 0;
        for (const auto &e : path.Entities())
            if (e) ++objects;
        w_.Write(97, count32(objects));
        for (const auto &e : path.Entities())
            if (e) w_.WriteHandle(330, e.get());
    }

    void boundaryAngles(double start, double end)
    {
        double s = signedTurn(start * kDegreesPerRadian);
        double e = signedTurn(end * kDegreesPerRadian);
        // A full turn needs care, since its two ends reduce to the same angle. From 90 to 450
        // degrees both become 90, an empty sweep. Here e becomes the turn of 360, 90 + 360 exceeds
        // 360, so s drops to -270 and e ends at 90. From 0 to 360 stays as it is.
        if (std::fabs(std::fabs(end - start) - kFullTurn) <= kAngleTolerance) {
            e = end > start ? 360.0 : -360.0;
            if (std::fabs(s + e) > 360.0) s -= e;
            e += s;
        }
        w_.WriteValue(50, s);
        w_.WriteValue(51, e);
    }

private:
    void edge(const HatchBoundaryPath::Edge &edge)
    {
        using Type = HatchBoundaryPath::EdgeType;
        // Group 72 is the edge type for all but a polyline, where the same code holds the bulge
        // flag. Writing both would shift every group after it for the reader.
        if (edge.Type() != Type::Polyline) w_.WriteValue(72, static_cast<int16_t>(edge.Type()));
        if (auto *line = dynamic_cast<const HatchBoundaryPath::Line *>(&edge)) {
            w_.Write(10, line->Start);
            w_.Write(11, line->End);
        } else if (auto *arc = dynamic_cast<const HatchBoundaryPath::Arc *>(&edge)) {
            w_.Write(10, arc->Center);
            w_.WriteValue(40, arc->Radius);
            boundaryAngles(arc->StartAngle, arc->EndAngle);
            w_.Write(73, flag16(arc->CounterClockWise));
        } else if (auto *ellipse = dynamic_cast<const HatchBoundaryPath::Ellipse *>(&edge)) {
            w_.Write(10, ellipse->Center);
            w_.Write(11, ellipse->MajorAxisEndPoint);
            w_.WriteValue(40, ellipse->RadiusRatio);
            boundaryAngles(ellipse->StartAngle, ellipse->EndAngle);
            w_.Write(73, flag16(ellipse->CounterClockWise));
        } else if (auto *pl = dynamic_cast<const HatchBoundaryPath::Polyline *>(&edge)) {
            // The flag decides for the whole polyline: once it is set each vertex gets a 42, also
            // a straight one, so that vertices and flag agree.
            const bool bulged = pl->HasBulge();
            w_.Write(72, flag16(bulged));
            w_.Write(73, flag16(pl->IsClosed));
            w_.Write(93, count32(pl->Vertices.size()));
            for (const math::XYZ &v : pl->Vertices) {
                w_.Write(10, math::XY{v.X, v.Y});
                if (bulged) w_.WriteValue(42, v.Z);
            }
        } else if (auto *spline = dynamic_cast<const HatchBoundaryPath::Spline *>(&edge)) {
            w_.WriteValue(94, spline->Degree);
            w_.Write(73, flag16(spline->IsRational));
            w_.Write(74, flag16(spline->IsPeriodic));
            // The knot and control point counts must both precede the data, since readers size
            // their loops by them.
            w_.Write(95, count32(spline->Knots.size()));
            w_.Write(96, count32(spline->ControlPoints.size()));
            for (double k : spline->Knots) w_.WriteValue(40, k);
            for (const math::XYZ &p : spline->ControlPoints) {
                w_.WriteValue(10, p.X);
                w_.WriteValue(20, p.Y);
                // The Z of a control point is its weight, not a height, and has a place in the
                // file only for a rational spline.
                if (spline->IsRational) w_.WriteValue(42, p.Z);
            }
            // Inside a spline 97 counts the fit points. The path's own 97, for its source objects,
            // comes later, and only the order tells them apart. The end tangents belong to the fit
            // points and are left out without them.
            w_.Write(97, count32(spline->FitPoints.size()));
            for (const math::XY &p : spline->FitPoints) {
                w_.WriteValue(11, p.X);
                w_.WriteValue(21, p.Y);
            }
            if (!spline->FitPoints.empty()) {
                w_.WriteValue(12, spline->StartTangent.X);
                w_.WriteValue(22, spline->StartTangent.Y);
                w_.WriteValue(13, spline->EndTangent.X);
                w_.WriteValue(23, spline->EndTangent.Y);
            }
        } else {
            throw CadException(ErrorKind::InvalidArgument,
                               "Unknown Hatch.BoundaryPath.Edge type " + className(typeid(edge)));
        }
    }

    IDxfStreamWriter &w_;
};

} // namespace

// Makes the type check without writing, so a hatch with an unknown edge can be turned down before
// its record is begun. In edge() the same error comes only after earlier groups have gone out. A
// new edge type has to be added in both places.
void checkHatchEdges(const Hatch &hatch)
{
    for (const auto &path : hatch.Paths()) {
        if (!path) continue;
        for (const auto &edge : path->Edges()) {
            if (!edge) continue;
            const auto &e = *edge;
            const auto &t = typeid(e);
            // Compares exact types, so it is stricter than the casts in edge(): a class derived
            // from Line is refused here.
            if (t != typeid(HatchBoundaryPath::Line) && t != typeid(HatchBoundaryPath::Arc) &&
                t != typeid(HatchBoundaryPath::Ellipse) && t != typeid(HatchBoundaryPath::Polyline) &&
                t != typeid(HatchBoundaryPath::Spline))
                throw CadException(ErrorKind::InvalidArgument,
                                   "Unknown Hatch.BoundaryPath.Edge type " + className(t));
        }
    }
}

void DxfSectionWriterBase::writeHatch(const Hatch &hatch)
{
    const auto *map = classMap(Hatch::DxfDescriptor());
    HatchGroups groups(writer_);
    const auto pattern = hatch.Pattern();

    writer_.WriteValue(100, "AcDbHatch");
    // The elevation point: X and Y are zero and only the Z, in group 30, carries a value.
    writer_.WriteValue(10, 0.0, map);
    writer_.WriteValue(20, 0.0, map);
    writer_.WriteValue(30, hatch.Elevation(), map);
    writer_.Write(210, hatch.Normal(), map);
    if (pattern) writer_.WriteValue(2, pattern->Name(), map);
    writer_.Write(70, flag16(hatch.IsSolid()), map);
    writer_.Write(71, flag16(hatch.IsAssociative()), map);

    // One pass finds the number of paths that exist and whether any is derived. The count must
    // leave out null paths, as the loop that writes them does. The derived flag is needed further
    // down for the pixel size.
    size_t paths = 0;
    bool derived = false;
    for (const auto &path : hatch.Paths()) {
        if (!path) continue;
        ++paths;
        if (static_cast<int32_t>(path->Flags()) & static_cast<int32_t>(BoundaryPathFlags::Derived))
            derived = true;
    }
    writer_.Write(91, count32(paths), map);
    for (const auto &path : hatch.Paths())
        if (path) groups.boundaryPath(*path);

    writer_.WriteValue(75, static_cast<int16_t>(hatch.Style()));
    writer_.WriteValue(76, static_cast<int16_t>(hatch.PatternType()));

    // A solid fill has no line definitions, so angle, scale, double flag and line count are left
    // out together, even if the pattern holds lines.
    if (pattern && !pattern->Lines().empty() && !hatch.IsSolid()) {
        writer_.WriteValue(52, positiveTurn(hatch.PatternAngle()));
        writer_.WriteValue(41, hatch.PatternScale());
        writer_.Write(77, flag16(hatch.IsDouble()));
        writer_.Write(78, count16(pattern->Lines().size()));
        for (const auto &line : pattern->Lines()) {
            writer_.WriteValue(53, positiveTurn(line.Angle()));
            writer_.WriteValue(43, line.BasePoint().X);
            writer_.WriteValue(44, line.BasePoint().Y);
            writer_.WriteValue(45, line.Offset().X);
            writer_.WriteValue(46, line.Offset().Y);
            // A line without dashes gives a count of 0 and no 49 groups, which in DXF means a
            // continuous line.
            writer_.Write(79, count16(line.DashLengths().size()));
            for (double dash : line.DashLengths()) writer_.WriteValue(49, dash);
        }
    }

    // A derived path calls for the pixel size even when it is zero. Otherwise zero means there is
    // nothing to write.
    if (hatch.PixelSize() != 0 || derived) writer_.WriteValue(47, hatch.PixelSize(), map);

    writer_.Write(98, count32(hatch.SeedPoints().size()));
    for (const math::XY &seed : hatch.SeedPoints()) writer_.Write(10, seed);

    const auto gradient = hatch.GetGradientColor();
    // Beside pattern lines only a gradient that is on or has colours is written.
    const bool lines = pattern && !pattern->Lines().empty();
    // Gradient groups belong to AC1018 and later. With no pattern lines the gradient is written
    // even when it is off and has no colours, as 450 = 0 and 453 = 0.
    if (version_ >= document::ACadVersion::AC1018 && gradient &&
        (!lines || gradient->Enabled() || !gradient->Colors().empty())) {
        writer_.WriteValue(450, int32_t(gradient->Enabled() ? 1 : 0));
        writer_.WriteValue(451, gradient->Reserved());
        writer_.WriteValue(460, gradient->Angle());
        writer_.WriteValue(461, gradient->Shift());
        writer_.WriteValue(452, int32_t(gradient->IsSingleColorGradient() ? 1 : 0));
        writer_.WriteValue(462, gradient->ColorTint());
        writer_.Write(453, count32(gradient->Colors().size()));
        for (const auto &c : gradient->Colors()) {
            const Color color = c.GetColor();
            writer_.WriteValue(463, c.Value());
            // Group 63 can hold only an index, so a true colour is given there by its nearest
            // match and then exactly in 421. An indexed colour has no 421.
            writer_.WriteValue(63, color.IsTrueColor()
                                           ? int16_t(Color::ApproxIndex(color.R(), color.G(), color.B()))
                                           : color.Index());
            if (color.IsTrueColor()) writer_.WriteCmColor(421, color);
        }
        writer_.WriteValue(470, gradient->Name());
    }
}

} // namespace ostrel::dxf
