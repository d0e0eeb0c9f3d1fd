// HATCH: the pattern lines, the boundary loops with their edges, the seed points and the
// gradient, read by walking the group stream; each step leaves the first group it does not take
// current.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "dxf/reader/dxf_entity_readers.h"
#include "entities/hatch.h"
#include "io/templates/cad_hatch_template.h"

namespace ostrel::dxf {

namespace {

using document::DxfMap;
using entities::Hatch;
using io::CadHatchTemplate;
using Path = entities::HatchBoundaryPath;

// Pi / 180, for the arc and ellipse edges, whose angles are converted by hand from plain doubles.
constexpr double kDegreesToRadians = 0.017453292519943295;

// A boundary that does not start as expected is reported through this and reading goes on; only a
// value with no point to belong to throws.
void notifyNone(DxfSectionReaderBase &base, const std::string &message)
{
    base.notify(message, io::NotificationType::None);
}

// Entered on the group that holds the line count. On return the reader is on the first group that
// belongs to no pattern line; with a count of 0 that is simply the next group.
void readPattern(DxfSectionReaderBase &base, entities::HatchPattern &pattern, int32_t count)
{
    auto &reader = base.Reader();
    reader.ReadNext();
    for (int32_t i = 0; i < count; ++i) {
        entities::HatchPattern::Line line;
        double baseX = 0;
        math::XY offset{0, 0};
        // Pattern lines have no separator, so a code seen twice marks the start of the next line.
        // After 53, 43, 44, 45, 46 and 79, a second 53 ends the first line.
        std::set<int> seen;
        bool done = false;
        while (!done) {
            const int code = reader.Code();
            // Leaves without ReadNext, so the repeated group is read again as the first of the
            // next line.
            if (!seen.insert(code).second) break;
            switch (code) {
            case 53: line.SetAngle(reader.ValueAsAngle()); break;
            case 43: baseX = reader.ValueAsDouble(); break;
            // The point is set when Y arrives, so 43 has to come before 44; otherwise X is 0.
            case 44: line.SetBasePoint({baseX, reader.ValueAsDouble()}); break;
            case 45:
                // The offset is set again after either half, so 45 and 46 may come in any order or
                // alone.
                offset.X = reader.ValueAsDouble();
                line.SetOffset(offset);
                break;
            case 46:
                offset.Y = reader.ValueAsDouble();
                line.SetOffset(offset);
                break;
            // Reads the dash lengths here, because as separate turns of the loop the second 49
            // would count as a repeated code and end the line. With 79 = 2 followed by 0.5 and
            // -0.25, the line gets those two lengths, and the ReadNext below leaves the last one.
            case 79: {
                const int32_t dashes = reader.ValueAsInt();
                for (int32_t k = 0; k < dashes; ++k) {
                    reader.ReadNext();
                    line.DashLengths().push_back(reader.ValueAsDouble());
                }
                break;
            }
            case 49: line.DashLengths().push_back(reader.ValueAsDouble()); break;
            // Here continue skips the ReadNext below, which leaves the group current for whoever
            // reads next.
            default: done = true; continue;
            }
            reader.ReadNext();
        }
        pattern.Lines().push_back(std::move(line));
    }
}

// Entered on the 92 group of the loop. Returns null with a notice if 72 does not follow, leaving
// that group current; otherwise it stops at the first group that is not 72, 73 or 93.
std::shared_ptr<Path::Polyline> readPolylineBoundary(DxfSectionReaderBase &base)
{
    auto &reader = base.Reader();
    auto polyline = std::make_shared<Path::Polyline>();
    reader.ReadNext();
    if (reader.Code() != 72) {
        notifyNone(base, "Polyline Boundary path should start with code 72 but was " + std::to_string(reader.Code()));
        return nullptr;
    }
    bool hasBulge = false;
    for (;;) {
        switch (reader.Code()) {
        case 72:
            // Has to be known before 93, since it decides whether a vertex takes two groups or
            // three.
            hasBulge = reader.ValueAsBool();
            reader.ReadNext();
            break;
        case 73:
            polyline->IsClosed = reader.ValueAsBool();
            reader.ReadNext();
            break;
        case 93: {
            const int32_t count = reader.ValueAsInt();
            reader.ReadNext();
            // Vertices are read by position, not by code. With bulges, the values 4, 5, 1 make the
            // vertex {4, 5, 1}; without them, 4, 5 make {4, 5, 0}.
            for (int32_t i = 0; i < count; ++i) {
                const double x = reader.ValueAsDouble();
                reader.ReadNext();
                const double y = reader.ValueAsDouble();
                reader.ReadNext();
                double bulge = 0;
                if (hasBulge) {
                    bulge = reader.ValueAsDouble();
                    reader.ReadNext();
                }
                polyline->Vertices.push_back({x, y, bulge});
            }
            break;
        }
        default: return polyline;
        }
    }
}

// Takes groups until one is not a spline code, which may be the 72 of the next edge, and leaves
// that group current.
std::shared_ptr<Path::Edge> readSplineEdge(IDxfStreamReader &reader)
{
    auto spline = std::make_shared<Path::Spline>();
    double controlX = 0, weight = 1, fitX = 0;
    for (;;) {
        switch (reader.Code()) {
        case 10:
            controlX = reader.ValueAsDouble();
            weight = 1.0;
            break;
        // A control point is complete at its Y, and its Z carries the weight. Groups 10 = 2, 20 =
        // 3 give {2, 3, 1}, and a following 42 = 0.5 changes it to {2, 3, 0.5}.
        case 20: spline->ControlPoints.push_back({controlX, reader.ValueAsDouble(), weight}); break;
        case 42:
            // The weight is written into the last control point, so one must exist already.
            if (spline->ControlPoints.empty())
                throw CadException(ErrorKind::ArgumentOutOfRange, "A spline edge weight comes before its control point.");
            spline->ControlPoints.back().Z = reader.ValueAsDouble();
            break;
        case 11: fitX = reader.ValueAsDouble(); break;
        case 21: spline->FitPoints.push_back({fitX, reader.ValueAsDouble()}); break;
        case 12: spline->StartTangent.X = reader.ValueAsDouble(); break;
        case 22: spline->StartTangent.Y = reader.ValueAsDouble(); break;
        case 13: spline->EndTangent.X = reader.ValueAsDouble(); break;
        case 23: spline->EndTangent.Y = reader.ValueAsDouble(); break;
        case 40: spline->Knots.push_back(reader.ValueAsDouble()); break;
        case 73: spline->IsRational = reader.ValueAsBool(); break;
        case 74: spline->IsPeriodic = reader.ValueAsBool(); break;
        case 94: spline->Degree = reader.ValueAsInt(); break;
        // The lists grow group by group, so the counts are not needed. A 97 behind the edge is
        // taken here too, and readLoop still accepts the 330 groups after it.
        case 95:
        case 96:
        case 97: break;
        default: return spline;
        }
        reader.ReadNext();
    }
}

// Reads one edge, starting on its 72 group, and leaves the first group that is not part of it
// current. Null means no edge: either 72 was missing, and the reader has not moved, or the type is
// none of 1 to 4.
std::shared_ptr<Path::Edge> readEdge(DxfSectionReaderBase &base)
{
    auto &reader = base.Reader();
    if (reader.Code() != 72) {
        notifyNone(base, "Edge Boundary path should define the type with code 72 but was " +
                             std::to_string(reader.Code()));
        return nullptr;
    }
    const int32_t type = reader.ValueAsInt();
    reader.ReadNext();
    switch (type) {
    // A straight line. Each coordinate is set on its own, so the order of the groups does not
    // matter, and the next edge's 72 ends the loop.
    case 1: {
        auto line = std::make_shared<Path::Line>();
        for (;;) {
            switch (reader.Code()) {
            case 10: line->Start.X = reader.ValueAsDouble(); break;
            case 20: line->Start.Y = reader.ValueAsDouble(); break;
            case 11: line->End.X = reader.ValueAsDouble(); break;
            case 21: line->End.Y = reader.ValueAsDouble(); break;
            default: return line;
            }
            reader.ReadNext();
        }
    }
    case 2: {
        auto arc = std::make_shared<Path::Arc>();
        for (;;) {
            switch (reader.Code()) {
            case 10: arc->Center.X = reader.ValueAsDouble(); break;
            case 20: arc->Center.Y = reader.ValueAsDouble(); break;
            case 40: arc->Radius = reader.ValueAsDouble(); break;
            // The file holds degrees and the edge radians: 90 becomes about 1.5708.
            case 50: arc->StartAngle = reader.ValueAsDouble() * kDegreesToRadians; break;
            case 51: arc->EndAngle = reader.ValueAsDouble() * kDegreesToRadians; break;
            case 73: arc->CounterClockWise = reader.ValueAsBool(); break;
            default: return arc;
            }
            reader.ReadNext();
        }
    }
    case 3: {
        auto ellipse = std::make_shared<Path::Ellipse>();
        for (;;) {
            switch (reader.Code()) {
            case 10: ellipse->Center.X = reader.ValueAsDouble(); break;
            case 20: ellipse->Center.Y = reader.ValueAsDouble(); break;
            case 11: ellipse->MajorAxisEndPoint.X = reader.ValueAsDouble(); break;
            case 21: ellipse->MajorAxisEndPoint.Y = reader.ValueAsDouble(); break;
            // For an ellipse 40 is a ratio, not a radius as for the arc; the size comes from the
            // major axis end point in 11 and 21.
            case 40: ellipse->RadiusRatio = reader.ValueAsDouble(); break;
            case 50: ellipse->StartAngle = reader.ValueAsDouble() * kDegreesToRadians; break;
            case 51: ellipse->EndAngle = reader.ValueAsDouble() * kDegreesToRadians; break;
            case 73: ellipse->CounterClockWise = reader.ValueAsBool(); break;
            default: return ellipse;
            }
            reader.ReadNext();
        }
    }
    case 4: return readSplineEdge(reader);
    // Only the 72 has been read at this point, so the groups of such an edge are still ahead.
    default: return nullptr;
    }
}

// Entered on the 92 group, whose value holds the flags. Null drops the whole loop and happens only
// when an edge boundary lacks its 93.
std::shared_ptr<CadHatchTemplate::CadBoundaryPathTemplate> readLoop(DxfSectionReaderBase &base)
{
    auto &reader = base.Reader();
    auto path = std::make_shared<CadHatchTemplate::CadBoundaryPathTemplate>();
    const auto flags = static_cast<entities::BoundaryPathFlags>(reader.ValueAsInt());
    path->Path->SetFlags(flags);
    // The polyline bit decides the layout: one polyline edge, or a 93 count followed by separate
    // edges. A polyline that could not be read still leaves a path, just without an edge.
    if ((static_cast<int32_t>(flags) & static_cast<int32_t>(entities::BoundaryPathFlags::Polyline)) != 0) {
        if (auto polyline = readPolylineBoundary(base)) path->Path->AddEdge(polyline);
    } else {
        reader.ReadNext();
        if (reader.Code() != 93) {
            notifyNone(base, "Edge Boundary path should start with code 93 but was " + std::to_string(reader.Code()));
            return nullptr;
        }
        const int32_t count = reader.ValueAsInt();
        reader.ReadNext();
        // An edge that comes back null is left out, so a path can hold fewer edges than the count
        // says.
        for (int32_t i = 0; i < count; ++i)
            if (auto edge = readEdge(base)) path->Path->AddEdge(edge);
    }
    // The handles of the objects the loop was made from. They must be taken here, because a 330
    // left over would reach the entity's group loop, where it is a common code.
    while (reader.Code() == 97 || reader.Code() == 330) {
        if (reader.Code() == 330) path->Handles.Add(reader.ValueAsHandle());
        reader.ReadNext();
    }
    return path;
}

// Reads up to count loops, each of which must start at a 92. If one does not, reading stops with a
// notice and the loops already read are kept.
void readLoops(DxfSectionReaderBase &base, CadHatchTemplate &tmpl, int32_t count)
{
    auto &reader = base.Reader();
    if (reader.Code() == 91) reader.ReadNext();
    for (int32_t i = 0; i < count; ++i) {
        if (reader.Code() != 92) {
            notifyNone(base, "Boundary path should start with code 92 but was " + std::to_string(reader.Code()));
            return;
        }
        if (auto path = readLoop(base)) tmpl.PathTemplates.push_back(std::move(path));
    }
}

} // namespace

std::shared_ptr<io::CadEntityTemplate> NewHatchTemplate() { return std::make_shared<CadHatchTemplate>(); }

// Called once per group, so what must last between calls lives in the template or the hatch:
// SeedPointsStarted and the last seed point or gradient colour. The counted parts, 78 and 91, are
// read whole in one call.
bool ReadHatch(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, DxfMap &map, std::string_view)
{
    auto &reader = base.Reader();
    auto &hatchTemplate = static_cast<CadHatchTemplate &>(tmpl);
    auto &hatch = static_cast<Hatch &>(*tmpl.CadObject);
    auto &gradient = *hatch.GetGradientColor();
    switch (reader.Code()) {
    case 2: hatch.Pattern()->SetName(reader.ValueAsString()); return true;
    case 10:
        // Before group 98 the pair is the elevation point, whose height group 30 carries.
        if (hatchTemplate.SeedPointsStarted) hatch.SeedPoints().push_back({reader.ValueAsDouble(), 0});
        return true;
    case 20:
        // After 98, groups 10 = 5 and 20 = 6 make the seed point {5, 6}. Before 98 the same codes
        // are taken and dropped.
        if (hatchTemplate.SeedPointsStarted) {
            if (hatch.SeedPoints().empty())
                throw CadException(ErrorKind::ArgumentOutOfRange, "Group 20 of a hatch comes before its seed point.");
            hatch.SeedPoints().back().Y = reader.ValueAsDouble();
        }
        return true;
    case 30: hatch.SetElevation(reader.ValueAsDouble()); return true;
    case 53: hatch.SetPatternAngle(reader.ValueAsAngle()); return true;
    // Colours the entry that the latest 463 added; before any 463 the group is taken without
    // effect.
    case 63:
        if (!gradient.Colors().empty())
            gradient.Colors().back().SetColor(document::Color(static_cast<int16_t>(reader.ValueAsUShort())));
        return true;
    // From here on 10 and 20 mean seed points; the count itself is not used.
    case 98: hatchTemplate.SeedPointsStarted = true; return true;
    case 421:
        // The true colour of the last gradient colour: 0xRRGGBB, or packed with 0xC2 above it.
        if (!gradient.Colors().empty()) {
            const uint32_t word = static_cast<uint32_t>(reader.ValueAsInt());
            if (word >> 24 != 0xC1)
                gradient.Colors().back().SetColor(document::Color::FromDxfTrueColor(int32_t(word & 0xFFFFFF)));
        }
        return true;
    case 75: {
        // 0 normal, 1 outer, 2 ignore; anything else keeps the normal style.
        const int16_t style = reader.ValueAsShort();
        // The range is checked before the cast, so no value outside the three styles gets into the
        // hatch.
        if (style >= 0 && style <= 2) hatch.SetStyle(static_cast<entities::HatchStyleType>(style));
        return true;
    }
    case 90:
    case 453: return true;
    case 78:
        readPattern(base, *hatch.Pattern(), reader.ValueAsInt());
        // readPattern has already moved to a group that is still to be read, so the calling loop
        // must not advance again. The same holds after readLoops.
        base.lockPointer = true;
        return true;
    case 91:
        readLoops(base, hatchTemplate, reader.ValueAsInt());
        base.lockPointer = true;
        return true;
    case 450: gradient.SetEnabled(reader.ValueAsBool()); return true;
    case 451: gradient.SetReserved(reader.ValueAsInt()); return true;
    case 452: gradient.SetIsSingleColorGradient(reader.ValueAsBool()); return true;
    case 460: gradient.SetAngle(reader.ValueAsDouble()); return true;
    case 461: gradient.SetShift(reader.ValueAsDouble()); return true;
    case 462: gradient.SetColorTint(reader.ValueAsDouble()); return true;
    // Starts a new gradient entry with a default colour, which the 63 and 421 groups behind it
    // then replace.
    case 463: gradient.Colors().emplace_back(reader.ValueAsDouble(), document::Color()); return true;
    case 470: gradient.SetName(reader.ValueAsString()); return true;
    default: return base.tryAssignCurrentValue(hatch, RequireSubClass(map, hatch.SubclassMarker()));
    }
}

} // namespace ostrel::dxf
