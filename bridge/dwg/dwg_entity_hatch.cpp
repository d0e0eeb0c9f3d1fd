// HATCH records: gradient block, plane, pattern, boundary paths with their edges and boundary
// objects, pattern definition lines, pixel size and seed points.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "entities/hatch.h"
#include "entities/hatch_pattern.h"
#include "io/cad_exception.h"
#include "io/templates/cad_hatch_template.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace ostrel::dwg {

using document::DwgReferenceType;
using entities::BoundaryPathFlags;
using Path = entities::HatchBoundaryPath;

namespace {

// Kept as plain integers so that path flags can be tested and changed as an int32_t without a cast
// at each step.
constexpr int32_t kPolylineBit = static_cast<int32_t>(BoundaryPathFlags::Polyline);
constexpr int32_t kDerivedBit = static_cast<int32_t>(BoundaryPathFlags::Derived);

// fmod keeps the sign of its first argument, so a negative remainder needs a full turn added.
// -pi/2 becomes 3pi/2, 5pi/2 becomes pi/2, and an exact full turn becomes 0.
double NormalizeAngle(double a)
{
    constexpr double twoPi = 2 * std::numbers::pi;
    a = std::fmod(a, twoPi);
    return a < 0 ? a + twoPi : a;
}

// The segment from p0 to p1 of a polyline edge as a line, or as a circular arc when it bulges.
std::shared_ptr<Path::Edge> SegmentEdge(const math::XYZ &p0, const math::XYZ &p1)
{
    // Z of a vertex is the bulge of the segment that leaves it, so the Z of p1 belongs to the next
    // segment and is not used. A bulge is the tangent of a quarter of the arc's sweep, positive
    // for counter-clockwise.
    const double bulge = p0.Z;
    const math::XY a{p0.X, p0.Y}, b{p1.X, p1.Y};
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    const double chord = std::hypot(dx, dy);
    // Both values are divisors below. A zero bulge has no finite radius, and coincident points
    // give no direction for the normal; either way the result is a line, in the second case one of
    // zero length.
    if (bulge == 0 || chord == 0)
        return std::make_shared<Path::Line>(a, b);
    // Distance from the chord's middle to the centre, along the chord's left normal.
    const double toCentre = chord * (1 - bulge * bulge) / (4 * bulge);
    // (-dy, dx) / chord is the unit normal to the left. From (0, 0) to (2, 0) with a bulge of 0.5
    // the distance is 2 * 0.75 / 2 = 0.75 and the centre is (1, 0.75). A bulge of -0.5 makes the
    // distance negative and gives (1, -0.75).
    const math::XY centre{(a.X + b.X) / 2 - dy / chord * toCentre, (a.Y + b.Y) / 2 + dx / chord * toCentre};
    auto arc = std::make_shared<Path::Arc>();
    arc->Center = centre;
    // In the same example the radius is 2 * 1.25 / 2 = 1.25, which agrees with half the chord, 1,
    // and the distance 0.75: 1 + 0.5625 = 1.5625, the square of 1.25.
    arc->Radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
    // Turns the bulge back into an angle: a bulge of 1 gives 4 * atan(1) = pi, a half circle. The
    // sweep stays positive for either direction, which is held in CounterClockWise.
    const double sweep = 4 * std::atan(std::fabs(bulge));
    const double start = std::atan2(a.Y - centre.Y, a.X - centre.X);
    arc->CounterClockWise = bulge > 0;
    // A clockwise arc keeps its angles mirrored, as the edge model stores them.
    arc->StartAngle = NormalizeAngle(bulge > 0 ? start : -start);
    // The end is not brought back into one turn, so it stays greater than the start. A start of
    // 3pi/2 with a half-turn sweep ends at 5pi/2; reduced to pi/2, it would lie before the start.
    arc->EndAngle = arc->StartAngle + sweep;
    return arc;
}

// The edges a path is written with: a polyline edge among other edges becomes its segments.
std::vector<std::shared_ptr<Path::Edge>> WritableEdges(const Path &path)
{
    std::vector<std::shared_ptr<Path::Edge>> out;
    out.reserve(path.Edges().size());
    for (const auto &edge : path.Edges()) {
        const auto *polyline = dynamic_cast<const Path::Polyline *>(edge.get());
        if (!polyline) {
            // This edge is shared with the path and not copied, so changing it through the
            // returned list would change the hatch.
            out.push_back(edge);
            continue;
        }
        const auto &v = polyline->Vertices;
        // The test adds to i and does not subtract from size(), which is unsigned and would wrap
        // round for an empty list. Four vertices give three segments here; none or one gives none.
        for (size_t i = 0; i + 1 < v.size(); ++i)
            out.push_back(SegmentEdge(v[i], v[i + 1]));
        if (polyline->IsClosed && v.size() > 2)
            out.push_back(SegmentEdge(v.back(), v.front()));
    }
    return out;
}

} // namespace

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readHatch()
{
    // No field carries a marker. Which fields are present follows from the version, the solid bit
    // and the path flags, so writeHatch has to make the same choices in the same places.
    auto hatch = NewEntity<entities::Hatch>();
    auto tmpl = NewTemplate<io::CadHatchTemplate>(hatch);
    readCommonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;

    // From R2004 on this block is part of the record even if the hatch has no gradient. The hatch
    // therefore gets a gradient object in any case, and Enabled tells whether it is switched on.
    if (R2004Plus) {
        auto gradient = NewEntity<entities::HatchGradientPattern>();
        gradient->SetEnabled(r.ReadBitLong() != 0);
        gradient->SetReserved(r.ReadBitLong());
        gradient->SetAngle(r.ReadBitDouble());
        gradient->SetShift(r.ReadBitDouble());
        gradient->SetIsSingleColorGradient(r.ReadBitLong() != 0);
        gradient->SetColorTint(r.ReadBitDouble());
        const int32_t colors = r.ReadBitLong();
        checkCount(colors, 3, "gradient colour");
        for (int32_t i = 0; i < colors; ++i) {
            // The value is read into a local first because C++ does not fix the order in which
            // function arguments are evaluated. With both reads inside the call, the colour could
            // be taken from the stream before the value.
            const double value = r.ReadBitDouble();
            gradient->Colors().emplace_back(value, r.ReadCmColor(false));
        }
        gradient->SetName(r.ReadVariableText());
        hatch->SetGradientColor(std::move(gradient));
    }

    hatch->SetElevation(r.ReadBitDouble());
    hatch->SetNormal(r.Read3BitDouble());
    // Just the name is known at this point. The definition lines come after the boundary paths and
    // are added to this same pattern.
    hatch->SetPattern(NewEntity<entities::HatchPattern>(r.ReadVariableText()));
    hatch->SetIsSolid(r.ReadBit());
    hatch->SetIsAssociative(r.ReadBit());

    // Remembers across the paths whether one of them had the Derived bit, because the pixel size
    // after the pattern data is present only then.
    bool derived = false;
    const int32_t paths = r.ReadBitLong();
    checkCount(paths, 66, "boundary path");
    for (int32_t p = 0; p < paths; ++p) {
        auto pathTemplate = NewTemplate<io::CadHatchTemplate::CadBoundaryPathTemplate>();
        Path &path = *pathTemplate->Path;
        const int32_t flags = r.ReadBitLong();
        path.SetFlags(static_cast<BoundaryPathFlags>(flags));
        if (flags & kDerivedBit)
            derived = true;
        // The bit selects between two layouts. A polyline path is a single vertex list with no
        // edge count and no kind byte; other paths are a counted list of edges, each starting with
        // its kind.
        if (flags & kPolylineBit) {
            const bool bulges = r.ReadBit();
            auto polyline = std::make_shared<Path::Polyline>();
            polyline->IsClosed = r.ReadBit();
            const int32_t n = r.ReadBitLong();
            // Two raw doubles take 2 * 64 = 128 bits, and a bulge adds a BitDouble of at least 2.
            checkCount(n, bulges ? 130 : 128, "polyline vertex");
            polyline->Vertices.reserve(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                const math::XY point = r.Read2RawDouble();
                // The bulge goes into Z, where SegmentEdge looks for it. Without stored bulges it
                // is 0.0, which means a straight segment.
                const double bulge = bulges ? r.ReadBitDouble() : 0.0;
                polyline->Vertices.push_back({point.X, point.Y, bulge});
            }
            path.AddEdge(std::move(polyline));
        } else {
            const int32_t edges = r.ReadBitLong();
            checkCount(edges, 8, "edge");
            for (int32_t e = 0; e < edges; ++e) {
                // The byte is the edge's Type() as writeHatch stores it: 1 line, 2 circular arc, 3
                // elliptic arc, 4 spline. No edge carries a length, so a case that reads one field
                // too many or too few shifts the rest of the record.
                switch (r.ReadByte()) {
                case 1: {
                    auto line = std::make_shared<Path::Line>();
                    line->Start = r.Read2RawDouble();
                    line->End = r.Read2RawDouble();
                    path.AddEdge(std::move(line));
                    break;
                }
                case 2: {
                    auto arc = std::make_shared<Path::Arc>();
                    arc->Center = r.Read2RawDouble();
                    arc->Radius = r.ReadBitDouble();
                    // The angles are taken over as stored, for clockwise arcs too, and writeHatch
                    // returns them unchanged. Converting them on one side alone would break the
                    // round trip.
                    arc->StartAngle = r.ReadBitDouble();
                    arc->EndAngle = r.ReadBitDouble();
                    arc->CounterClockWise = r.ReadBit();
                    path.AddEdge(std::move(arc));
                    break;
                }
                case 3: {
                    auto ellipse = std::make_shared<Path::Ellipse>();
                    ellipse->Center = r.Read2RawDouble();
                    ellipse->MajorAxisEndPoint = r.Read2RawDouble();
                    ellipse->RadiusRatio = r.ReadBitDouble();
                    ellipse->StartAngle = r.ReadBitDouble();
                    ellipse->EndAngle = r.ReadBitDouble();
                    ellipse->CounterClockWise = r.ReadBit();
                    path.AddEdge(std::move(ellipse));
                    break;
                }
                case 4: {
                    auto spline = std::make_shared<Path::Spline>();
                    spline->Degree = r.ReadBitLong();
                    spline->IsRational = r.ReadBit();
                    spline->IsPeriodic = r.ReadBit();
                    // Both counts come before either list, so they are read together here.
                    const int32_t knots = r.ReadBitLong();
                    const int32_t controls = r.ReadBitLong();
                    checkCount(knots, 2, "knot");
                    checkCount(controls, 128, "control point");
                    spline->Knots.reserve(static_cast<size_t>(knots));
                    for (int32_t i = 0; i < knots; ++i)
                        spline->Knots.push_back(r.ReadBitDouble());
                    spline->ControlPoints.reserve(static_cast<size_t>(controls));
                    for (int32_t i = 0; i < controls; ++i) {
                        const math::XY point = r.Read2RawDouble();
                        // Z holds the weight. For a non-rational spline no weight is stored, and
                        // the 0.0 is just a filler that writeHatch leaves out by testing
                        // IsRational.
                        const double weight = spline->IsRational ? r.ReadBitDouble() : 0.0;
                        spline->ControlPoints.push_back({point.X, point.Y, weight});
                    }
                    if (R2010Plus) {
                        const int32_t fits = r.ReadBitLong();
                        // The tangents belong to the fit points: with a count of 0 neither
                        // follows, so their reads have to stay inside this block.
                        if (fits > 0) {
                            checkCount(fits, 128, "fit point");
                            spline->FitPoints.reserve(static_cast<size_t>(fits));
                            for (int32_t i = 0; i < fits; ++i)
                                spline->FitPoints.push_back(r.Read2RawDouble());
                            spline->StartTangent = r.Read2RawDouble();
                            spline->EndTangent = r.Read2RawDouble();
                        }
                    }
                    path.AddEdge(std::move(spline));
                    break;
                }
                default:
                    // An unknown edge kind carries nothing that can be read.
                    break;
                }
            }
        }
        // The boundary objects are kept as handles on the path's template, separate from the
        // edges. The count is present for both path layouts.
        const int32_t objects = r.ReadBitLong();
        checkCount(objects, 0, "boundary object");
        for (int32_t i = 0; i < objects; ++i)
            pathTemplate->Handles.Add(handleReference());
        tmpl->PathTemplates.push_back(std::move(pathTemplate));
    }

    hatch->SetStyle(static_cast<entities::HatchStyleType>(r.ReadBitShort()));
    hatch->SetPatternType(static_cast<entities::HatchPatternType>(r.ReadBitShort()));
    // A solid hatch ends its pattern data here: angle, scale, double flag and definition lines are
    // all absent from the record.
    if (!hatch->IsSolid()) {
        hatch->SetPatternAngle(r.ReadBitDouble());
        hatch->SetPatternScale(r.ReadBitDouble());
        hatch->SetIsDouble(r.ReadBit());
        const int16_t lines = r.ReadBitShort();
        checkCount(lines, 8, "pattern line");
        // Refers to the list inside the pattern created from the name above, so the lines added
        // below land on the hatch directly.
        auto &patternLines = hatch->Pattern()->Lines();
        for (int16_t i = 0; i < lines; ++i) {
            entities::HatchPattern::Line line;
            line.SetAngle(r.ReadBitDouble());
            // Base point and offset are pairs of BitDoubles, unlike the edge points and seed
            // points, which are raw doubles. The two encodings differ in length and cannot be
            // exchanged.
            line.SetBasePoint(r.Read2BitDouble());
            line.SetOffset(r.Read2BitDouble());
            const int16_t dashes = r.ReadBitShort();
            checkCount(dashes, 2, "dash");
            for (int16_t d = 0; d < dashes; ++d)
                line.DashLengths().push_back(r.ReadBitDouble());
            patternLines.push_back(std::move(line));
        }
    }
    // A single path with the Derived bit is enough. Reading the value without such a path would
    // consume the start of the seed point data.
    if (derived)
        hatch->SetPixelSize(r.ReadBitDouble());
    const int32_t seeds = r.ReadBitLong();
    checkCount(seeds, 128, "seed point");
    hatch->SeedPoints().reserve(static_cast<size_t>(seeds));
    for (int32_t i = 0; i < seeds; ++i)
        hatch->SeedPoints().push_back(r.Read2RawDouble());
    return tmpl;
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeHatch(const entities::Hatch &hatch)
{
    IDwgStreamWriter &w = *_writer;
    if (R2004Plus) {
        // Supplies default values when the hatch has no gradient. The block cannot be skipped,
        // because readHatch reads it in every record from R2004 on.
        static const entities::HatchGradientPattern kNone;
        const auto gradientPtr = hatch.GetGradientColor();
        const entities::HatchGradientPattern &gradient = gradientPtr ? *gradientPtr : kNone;
        w.WriteBitLong(gradient.Enabled() ? 1 : 0);
        w.WriteBitLong(gradient.Reserved());
        w.WriteBitDouble(gradient.Angle());
        w.WriteBitDouble(gradient.Shift());
        w.WriteBitLong(gradient.IsSingleColorGradient() ? 1 : 0);
        w.WriteBitDouble(gradient.ColorTint());
        w.WriteBitLong(static_cast<int32_t>(gradient.Colors().size()));
        for (const auto &color : gradient.Colors()) {
            w.WriteBitDouble(color.Value());
            w.WriteCmColor(color.GetColor(), false);
        }
        w.WriteVariableText(gradient.Name());
    }

    w.WriteBitDouble(hatch.Elevation());
    w.Write3BitDouble(hatch.Normal());
    // A hatch without a pattern gets an empty name, and readHatch then creates a pattern from that
    // name, so the pointer is set after a round trip.
    w.WriteVariableText(hatch.Pattern() ? hatch.Pattern()->Name() : std::string());
    w.WriteBit(hatch.IsSolid());
    w.WriteBit(hatch.IsAssociative());

    bool derived = false;
    w.WriteBitLong(static_cast<int32_t>(hatch.Paths().size()));
    for (const auto &path : hatch.Paths()) {
        // The polyline layout holds one vertex list, so it fits only a path whose sole edge is a
        // polyline. The pointer is null for all others, including a path with no edges.
        const auto *polyline = path->Edges().size() == 1
                                   ? dynamic_cast<const Path::Polyline *>(path->Edges().front().get())
                                   : nullptr;
        int32_t flags = static_cast<int32_t>(path->Flags());
        // The bit is set from the edges found, whatever the path's own flags say, since the reader
        // chooses the layout by it. Only the local copy changes; the other bits go out as they
        // are.
        flags = polyline ? (flags | kPolylineBit) : (flags & ~kPolylineBit);
        if (flags & kDerivedBit)
            derived = true;
        w.WriteBitLong(flags);
        if (polyline) {
            // One bit decides for the whole vertex list. When it is clear no bulge is written at
            // all, and readHatch fills in 0.0.
            const bool bulges = polyline->HasBulge();
            w.WriteBit(bulges);
            w.WriteBit(polyline->IsClosed);
            w.WriteBitLong(static_cast<int32_t>(polyline->Vertices.size()));
            for (const auto &v : polyline->Vertices) {
                w.Write2RawDouble({v.X, v.Y});
                if (bulges)
                    w.WriteBitDouble(v.Z);
            }
        } else {
            // The edges are expanded before they are counted, because the count has to match what
            // follows. A line and an open polyline of four vertices give 1 + 3 = 4 edges, not 2.
            const auto edges = WritableEdges(*path);
            w.WriteBitLong(static_cast<int32_t>(edges.size()));
            for (const auto &edge : edges) {
                // The reader picks the fields by this byte, so it has to agree with the branch
                // taken below.
                w.WriteByte(static_cast<uint8_t>(edge->Type()));
                if (const auto *line = dynamic_cast<const Path::Line *>(edge.get())) {
                    w.Write2RawDouble(line->Start);
                    w.Write2RawDouble(line->End);
                } else if (const auto *arc = dynamic_cast<const Path::Arc *>(edge.get())) {
                    w.Write2RawDouble(arc->Center);
                    w.WriteBitDouble(arc->Radius);
                    w.WriteBitDouble(arc->StartAngle);
                    w.WriteBitDouble(arc->EndAngle);
                    w.WriteBit(arc->CounterClockWise);
                } else if (const auto *ellipse = dynamic_cast<const Path::Ellipse *>(edge.get())) {
                    w.Write2RawDouble(ellipse->Center);
                    w.Write2RawDouble(ellipse->MajorAxisEndPoint);
                    w.WriteBitDouble(ellipse->RadiusRatio);
                    w.WriteBitDouble(ellipse->StartAngle);
                    w.WriteBitDouble(ellipse->EndAngle);
                    w.WriteBit(ellipse->CounterClockWise);
                } else if (const auto *spline = dynamic_cast<const Path::Spline *>(edge.get())) {
                    w.WriteBitLong(spline->Degree);
                    w.WriteBit(spline->IsRational);
                    w.WriteBit(spline->IsPeriodic);
                    w.WriteBitLong(static_cast<int32_t>(spline->Knots.size()));
                    w.WriteBitLong(static_cast<int32_t>(spline->ControlPoints.size()));
                    for (double k : spline->Knots)
                        w.WriteBitDouble(k);
                    for (const auto &c : spline->ControlPoints) {
                        w.Write2RawDouble({c.X, c.Y});
                        if (spline->IsRational)
                            w.WriteBitDouble(c.Z);
                    }
                    // Mirrors the reader: the count is written even when it is 0, the tangents
                    // only after at least one fit point. For earlier versions the fit data is left
                    // out.
                    if (R2010Plus) {
                        w.WriteBitLong(static_cast<int32_t>(spline->FitPoints.size()));
                        if (!spline->FitPoints.empty()) {
                            for (const auto &f : spline->FitPoints)
                                w.Write2RawDouble(f);
                            w.Write2RawDouble(spline->StartTangent);
                            w.Write2RawDouble(spline->EndTangent);
                        }
                    }
                } else {
                    // The table is indexed by Type(), and entries 1 to 4 are the kinds readHatch
                    // knows. A value past the end gives "unknown" instead of an access outside the
                    // table. When the exception is thrown, part of the record has already been
                    // written.
                    static const char *const kNames[] = {"Polyline", "Line", "CircularArc", "EllipticArc", "Spline"};
                    const auto type = static_cast<size_t>(edge->Type());
                    throw CadException(ErrorKind::InvalidArgument,
                                       std::string("Unrecognized Boundary type: ") +
                                           (type < std::size(kNames) ? kNames[type] : "unknown"));
                }
            }
        }
        // Empty entries are dropped before counting, so that the count equals the number of
        // handles. Three entries with one null among them give a count of 2 and two handles.
        std::vector<const entities::Entity *> objects;
        for (const auto &entity : path->Entities())
            if (entity)
                objects.push_back(entity.get());
        w.WriteBitLong(static_cast<int32_t>(objects.size()));
        for (const auto *entity : objects)
            handle(DwgReferenceType::SoftPointer, entity);
    }

    w.WriteBitShort(static_cast<int16_t>(hatch.Style()));
    w.WriteBitShort(static_cast<int16_t>(hatch.PatternType()));
    // Has to test the same value as the solid bit written above, because the reader decides by
    // that bit whether these fields follow.
    if (!hatch.IsSolid()) {
        w.WriteBitDouble(hatch.PatternAngle());
        w.WriteBitDouble(hatch.PatternScale());
        w.WriteBit(hatch.IsDouble());
        // Used when the hatch has no pattern. A hatch that is not solid still needs its line
        // count, so 0 is written and no lines follow.
        static const std::vector<entities::HatchPattern::Line> kNoLines;
        const auto &lines = hatch.Pattern() ? hatch.Pattern()->Lines() : kNoLines;
        w.WriteBitShort(static_cast<int16_t>(lines.size()));
        for (const auto &line : lines) {
            w.WriteBitDouble(line.Angle());
            w.Write2BitDouble(line.BasePoint());
            w.Write2BitDouble(line.Offset());
            w.WriteBitShort(static_cast<int16_t>(line.DashLengths().size()));
            for (double d : line.DashLengths())
                w.WriteBitDouble(d);
        }
    }
    // Depends on the flags as they were written, the same values from which readHatch decides
    // whether to read a pixel size.
    if (derived)
        w.WriteBitDouble(hatch.PixelSize());
    // The seed points close the record; without any, the count of 0 is still written because the
    // reader expects it.
    w.WriteBitLong(static_cast<int32_t>(hatch.SeedPoints().size()));
    for (const auto &seed : hatch.SeedPoints())
        w.Write2RawDouble(seed);
}

} // namespace ostrel::dwg
