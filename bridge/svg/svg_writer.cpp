/*
 * Writes one block or one paper layout of a drawing as an SVG document. SvgWriter holds the output
 * and creates an SvgXmlWriter for each write; that object records units and layout first, opens
 * the root element and a group that flips Y, passes the entities to writeEntity and closes the
 * document. writeEntity calls itself for the contents of dimensions and inserts. Output to a path
 * goes to a staged file, which takes the target's name only after the document has been written
 * without an exception.
 */
#include "svg/svg_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "document/block_record.h"
#include "document/layout.h"
#include "document/line_type.h"
#include "document/text_style.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/dimension.h"
#include "entities/ellipse.h"
#include "entities/entity.h"
#include "entities/hatch.h"
#include "entities/hatch_pattern.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/polyline_extensions.h"
#include "entities/solid.h"
#include "entities/text_entity.h"
#include "io/cad_exception.h"
#include "svg/svg_converter.h"

namespace ostrel::svg {

using document::UnitsType;
using math::XYZ;
using namespace SvgConverter;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char *kSvgNamespace = "http://www.w3.org/2000/svg";

// Compares the dynamic type, so an object of a class derived from T does not match, whereas
// dynamic_cast would accept it.
template <class T, class U> bool isExactly(const U &object) { return typeid(object) == typeid(T); }

// Degrees of an angle, reduced into one turn.
double degreesInTurn(double radians)
{
    // fmod keeps the sign of its first argument: 450 degrees gives 90, but -90 stays -90 until the
    // next step makes it 270.
    double d = std::fmod(radians * 180.0 / kPi, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

// Appends the item, after a blank when the list is not empty.
void appendSpaced(std::string &list, const std::string &item)
{
    if (!list.empty()) list += ' ';
    list += item;
}

// Snaps rounding residue to zero, such as the 6e-17 that cos(pi/2) yields, and turns a negative
// zero into a plain one.
double zeroed(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }

// Paper units other than inches and millimetres become unitless, which ToPixelSize passes through
// instead of throwing.
UnitsType paperUnits(document::PlotPaperUnits units)
{
    switch (units) {
    case document::PlotPaperUnits::Inches: return UnitsType::Inches;
    case document::PlotPaperUnits::Millimeters: return UnitsType::Millimeters;
    default: return UnitsType::Unitless;
    }
}


} // namespace

// The enum value counts hundredths of a millimetre, so 25 gives 0.25. Unitless drawings divide by
// LineWeightRatio instead, and this test comes first, so Default and W0 get no special value
// there. Callers write the result with an "mm" suffix in both cases. fabs keeps a negative enum
// value from producing a negative width.
double SvgConfiguration::GetLineWeightValue(document::LineWeightType weight, UnitsType units) const
{
    const double w = static_cast<double>(static_cast<int16_t>(weight));
    if (units == UnitsType::Unitless) return std::fabs(w) / LineWeightRatio;
    if (weight == document::LineWeightType::Default) return DefaultLineWeight;
    // SVG paints nothing for a stroke width of zero, so the thinnest weight gets a small positive
    // width.
    if (weight == document::LineWeightType::W0) return 0.001;
    return std::fabs(w) / 100.0;
}

// ---- SvgXmlWriter ----------------------------------------------------------------------------

SvgXmlWriter::SvgXmlWriter(std::shared_ptr<io::Stream> stream, const SvgConfiguration &configuration)
    : XmlTextWriter(std::move(stream)), configuration_(configuration)
{
}

void SvgXmlWriter::notify(const std::string &message, io::NotificationType type)
{
    if (OnNotification.Empty()) return;
    OnNotification.Raise(this, io::NotificationEventArgs(message, type));
}

void SvgXmlWriter::WriteAttributeString(std::string_view name, double value)
{
    // The current drawing unit supplies the suffix, so callers pass raw drawing values here.
    // Numbers that must stay bare have to be turned into text before the call.
    WriteAttributeString(name, ToSvg(value, units_));
}

void SvgXmlWriter::WriteAttributeString(std::string_view name, double value, UnitsType units)
{
    WriteAttributeString(name, ToSvg(value, units));
}

std::string SvgXmlWriter::colorText(const document::Color &color) const
{
    document::Color c = color;
    // Index 7 stands for white or black depending on the background. A layout is painted on white,
    // so the index is swapped for the dark entry 250 there; true colours and block output keep
    // their colour.
    if (layout_ && !c.IsTrueColor() && c.Index() == 7) c = document::Color(int16_t(250));
    const auto rgb = c.GetRgb();
    return "rgb(" + std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," +
           std::to_string(rgb[2]) + ")";
}

std::string SvgXmlWriter::pixelPair(const XYZ &point) const
{
    // Path data and point lists take bare numbers without unit suffixes, hence the conversion to
    // pixels. In inches, the point (1,2) becomes "96,192". Z is converted too but dropped by
    // ToSvg.
    return ToSvg(ToPixelSize(point, units_));
}

// Leaves the svg element and the flipping group open for the entities; endDocument closes them.
// layout_ must be set before the call because it decides the background. Units other than
// unitless, inches and millimetres throw at the pixel conversion, after the size attributes have
// been written.
void SvgXmlWriter::startDocument(const math::BoundingBox &box, UnitsType units, bool viewBox)
{
    WriteStartDocument();
    WriteStartElement("svg");
    WriteAttributeString("xmlns", kSvgNamespace);
    // A null box counts as zero size at the origin, so an empty block still gives a well-formed
    // document.
    const double width = box.Extent() == math::BoundingBoxExtent::Null ? 0 : box.LengthX();
    const double height = box.Extent() == math::BoundingBoxExtent::Null ? 0 : box.LengthY();
    const XYZ min = box.Extent() == math::BoundingBoxExtent::Null ? XYZ{0, 0, 0} : box.Min();
    WriteAttributeString("width", width, units);
    WriteAttributeString("height", height, units);
    // The Y axis points up as in the drawing. The flip is the transform of a group inside the
    // "svg" element, with the view box taken over the flipped range: renderers that apply a
    // transform of the root element about its origin would otherwise show nothing.
    const double top = ToPixelSize(min.Y + height, units);
    // The flip sends y to -y, so the visible range starts at -top. With a lower edge of 10 and a
    // height of 20, unitless, top is 30 and the view box covers -30 to -10. The test for zero
    // avoids writing a negative zero.
    if (viewBox) {
        WriteAttributeString("viewBox", ToSvg(ToPixelSize(min.X, units)) + " " + ToSvg(top == 0 ? 0.0 : -top) + " " +
                                            ToSvg(ToPixelSize(width, units)) + " " +
                                            ToSvg(ToPixelSize(height, units)));
    }
    if (layout_) WriteAttributeString("style", "background-color:white");
    WriteStartElement("g");
    // Without a view box the visible range starts at 0, so the flipped content is moved down by
    // top: y = 0 lands on the bottom edge and y = top on 0. SVG applies the list from right to
    // left, so the flip happens before the shift.
    WriteAttributeString("transform", viewBox ? std::string("scale(1,-1)")
                                              : "translate(0," + ToSvg(top) + ")scale(1,-1)");
}

void SvgXmlWriter::endDocument()
{
    // The two calls balance the group and the svg element opened by startDocument, innermost
    // first.
    WriteEndElement();
    WriteEndElement();
    WriteEndDocument();
    Close();
}

void SvgXmlWriter::WriteBlock(const document::BlockRecord &record)
{
    // Cleared before anything is written, because a pointer left from an earlier layout would add
    // the white background and swap colour 7.
    layout_ = nullptr;
    // Must be set before the entities are written, since their coordinates, font heights and
    // dashes are converted with it.
    units_ = record.Units();
    startDocument(record.GetBoundingBox(), units_, true);
    const auto &entities = record.Entities();
    for (size_t i = 0; i < entities.Count(); ++i)
        if (auto entity = entities[i]) writeEntity(*entity, math::Transform());
    endDocument();
}

void SvgXmlWriter::WriteLayout(const document::Layout &layout)
{
    // Marks the output as paper; startDocument and colorText test this pointer for null.
    layout_ = &layout;
    units_ = paperUnits(layout.PaperUnits());
    double width = layout.PaperWidth(), height = layout.PaperHeight();
    // A quarter turn exchanges the sides, so a 210 by 297 sheet becomes 297 by 210. A half turn
    // keeps them.
    if (layout.PaperRotation() == document::PlotRotation::Degrees90 ||
        layout.PaperRotation() == document::PlotRotation::Degrees270)
        std::swap(width, height);
    // The sheet size is given in millimetres whatever units_ holds. With no view box, one user
    // unit is one pixel, so coordinates from ToPixelSize line up with the size in millimetres.
    startDocument(math::BoundingBox(XYZ{0, 0, 0}, XYZ{width, height, 0}), UnitsType::Millimeters,
                  false);
    const math::XY corner = layout.UnprintableMargin().BottomLeftCorner();
    // Moves the drawing origin from the sheet corner to the corner of the printable area. It is
    // converted here because writeTransform emits translations as bare numbers.
    const XYZ translation = ToPixelSize(XYZ{corner.X, corner.Y, 0}, UnitsType::Millimeters);
    // A scale of 1:2 gives 0.5. A zero denominator falls back to 1 instead of dividing by zero.
    const double s = layout.DenominatorScale() != 0 ? layout.NumeratorScale() / layout.DenominatorScale()
                                                    : 1.0;
    const math::Transform transform(translation, XYZ{s, s, s}, XYZ{0, 0, 0});
    if (auto block = layout.AssociatedBlock()) {
        const auto &entities = block->Entities();
        for (size_t i = 0; i < entities.Count(); ++i)
            if (auto entity = entities[i]) writeEntity(*entity, transform);
    }
    endDocument();
}

// Emits the parts that differ from identity and no attribute when none do. Since SVG applies the
// list from right to left, points are scaled before they are moved. A shift in Z alone still
// produces a translate, with zeros for X and Y.
void SvgXmlWriter::writeTransform(const math::Transform &transform)
{
    std::string value;
    const XYZ t = transform.Translation();
    const XYZ s = transform.Scale();
    const double r = transform.EulerRotation().Z;
    if (t.X != 0 || t.Y != 0 || t.Z != 0) value += "translate(" + ToSvg(t.X) + "," + ToSvg(t.Y) + ")";
    if (s.X != 1 || s.Y != 1 || s.Z != 1) value += "scale(" + ToSvg(s.X) + "," + ToSvg(s.Y) + ")";
    if (r != 0) value += "rotate(" + ToSvg(-degreesInTurn(r)) + ")";
    if (!value.empty()) WriteAttributeString("transform", value);
}

// Writes attributes only, so it must be called directly after the shape's start element and before
// any child or text content.
void SvgXmlWriter::writeEntityHeader(const entities::Entity &entity,
                                     const math::Transform &transform, bool stroke)
{
    // Keeps the stroke at its own width when a layout scale or the transform of an enclosing
    // insert enlarges or shrinks the shape.
    WriteAttributeString("vector-effect", "non-scaling-stroke");
    WriteAttributeString("stroke", stroke ? colorText(entity.GetActiveColor()) : std::string("none"));
    const document::LineWeightType weight = entity.GetActiveLineWeightType();
    WriteAttributeString("stroke-width", configuration_.GetLineWeightValue(weight, units_),
                         UnitsType::Millimeters);
    writeTransform(transform);

    const auto lineType = entity.GetActiveLineType();
    // Leaving without a dash array makes the stroke continuous.
    if (!lineType || lineType->Segments().empty()) return;
    // A dash array holds nothing but lengths, so a single shape segment is enough to have the
    // whole line drawn continuous.
    for (const auto &segment : lineType->Segments())
        if (segment && segment->IsShape()) return;
    const int16_t w = static_cast<int16_t>(weight);
    const double pointSize = w == 0 ? 0.001 : w / 100.0;
    std::string dashes;
    for (const auto &segment : lineType->Segments()) {
        if (!segment) continue;
        // A zero length stands for a dot and is made as long as the line is thick: weight 25 gives
        // 0.25 mm, about 0.94 pixels. The sign of other lengths is dropped because SVG tells
        // dashes from gaps by position and does not accept negative values.
        const double length = segment->Length() == 0 ? ToPixelSize(pointSize, UnitsType::Millimeters)
                                                     : ToPixelSize(std::fabs(segment->Length()), units_);
        if (!dashes.empty()) dashes += ' ';
        dashes += ToSvg(length);
    }
    WriteAttributeString("stroke-dasharray", dashes);
}

// The first matching branch wins, so order matters: the exact test for Arc comes before the cast
// to Circle, which also accepts derived classes. A type without a branch draws nothing and raises
// a notification.
void SvgXmlWriter::writeEntity(const entities::Entity &entity, const math::Transform &transform)
{
    using namespace entities;
    // Written before the type is examined, so an entity that cannot be drawn still leaves its name
    // and handle in the output.
    WriteComment(entity.ObjectName() + " | " + std::to_string(entity.Handle()));

    if (isExactly<Arc>(entity)) {
        const auto &arc = static_cast<const Arc &>(entity);
        XYZ start, end;
        arc.GetEndVertices(start, end);
        double sweep = arc.EndAngle() - arc.StartAngle();
        // An arc that crosses the zero angle has an end below its start. From 350 to 10 degrees
        // the difference is -340, corrected to 20; without this the large-arc flag would be set
        // for a short arc.
        if (sweep < 0) sweep += 2 * kPi;
        const std::string r = ToSvg(ToPixelSize(arc.Radius(), units_));
        WriteStartElement("path");
        writeEntityHeader(entity, transform);
        // The final flag 1 draws towards increasing angles, which is counter-clockwise once the
        // page group has flipped Y.
        WriteAttributeString("d", "M " + pixelPair(start) + " A " + r + " " + r + " 0 " +
                                      (std::fabs(sweep) > kPi ? "1" : "0") + " 1 " + pixelPair(end));
        // SVG fills shapes black unless told otherwise, so outlines need an explicit "none".
        WriteAttributeString("fill", "none");
        WriteEndElement();
    } else if (auto *dimension = dynamic_cast<const Dimension *>(&entity)) {
        // The group carries no transform of its own; each child receives the caller's instead.
        // Writing it in both places would apply it twice. A dimension without a block leaves an
        // empty group.
        WriteStartElement("g");
        if (auto block = dimension->GetBlock()) {
            const auto &entities = block->Entities();
            for (size_t i = 0; i < entities.Count(); ++i)
                if (auto e = entities[i]) writeEntity(*e, transform);
        }
        WriteEndElement();
    } else if (isExactly<Line>(entity)) {
        const auto &line = static_cast<const Line &>(entity);
        WriteStartElement("line");
        writeEntityHeader(entity, transform);
        // These attributes accept lengths with units, so the raw coordinate goes out with the
        // drawing's suffix instead of passing through pixelPair.
        WriteAttributeString("x1", zeroed(line.StartPoint().X));
        WriteAttributeString("y1", zeroed(line.StartPoint().Y));
        WriteAttributeString("x2", zeroed(line.EndPoint().X));
        WriteAttributeString("y2", zeroed(line.EndPoint().Y));
        WriteEndElement();
    } else if (isExactly<Point>(entity)) {
        const auto &point = static_cast<const Point &>(entity);
        WriteStartElement("circle");
        writeEntityHeader(entity, transform);
        // Converted to text first so the radius stays a plain number; the overload for double
        // would add the unit suffix.
        WriteAttributeString("r", ToSvg(configuration_.PointRadius));
        WriteAttributeString("cx", zeroed(point.Location().X));
        WriteAttributeString("cy", zeroed(point.Location().Y));
        WriteAttributeString("fill", colorText(entity.GetActiveColor()));
        WriteEndElement();
    } else if (auto *circle = dynamic_cast<const Circle *>(&entity)) {
        WriteStartElement("circle");
        writeEntityHeader(entity, transform);
        WriteAttributeString("r", circle->Radius());
        WriteAttributeString("cx", zeroed(circle->Center().X));
        WriteAttributeString("cy", zeroed(circle->Center().Y));
        WriteAttributeString("fill", "none");
        WriteEndElement();
    } else if (isExactly<Ellipse>(entity)) {
        const auto &ellipse = static_cast<const Ellipse &>(entity);
        if (ellipse.IsFullEllipse()) {
            // The radii in pixels like the points, so the path keeps the ellipse's shape.
            const double a = ToPixelSize(ellipse.MajorAxis() / 2, units_);
            const std::string rx = ToSvg(a);
            const std::string ry = ToSvg(a * ellipse.RadiusRatio());
            const std::string rotation = ToSvg(degreesInTurn(std::fabs(ellipse.Rotation())));
            // An SVG arc whose start and end coincide draws nothing, so the full ellipse is built
            // from two half turns, 0 to pi and pi to 2 pi, that share this command prefix.
            const std::string arc = " A " + rx + " " + ry + " " + rotation + " 0 1 ";
            WriteStartElement("path");
            writeEntityHeader(entity, transform);
            WriteAttributeString("d", "M " + pixelPair(ellipse.PolarCoordinateRelativeToCenter(0)) +
                                          arc + pixelPair(ellipse.PolarCoordinateRelativeToCenter(kPi)) +
                                          arc +
                                          pixelPair(ellipse.PolarCoordinateRelativeToCenter(2 * kPi)));
        } else {
            std::string points;
            // A partial ellipse is approximated by straight pieces between sampled points, so no
            // arc flags have to be chosen.
            for (const XYZ &p : ellipse.PolygonalVertexes(256))
                appendSpaced(points, pixelPair(p));
            WriteStartElement("polyline");
            writeEntityHeader(entity, transform);
            WriteAttributeString("points", points);
        }
        WriteAttributeString("fill", "none");
        WriteEndElement();
    } else if (isExactly<Hatch>(entity)) {
        writeHatch(static_cast<const Hatch &>(entity), transform);
    } else if (auto *insert = dynamic_cast<const Insert *>(&entity)) {
        WriteStartElement("g");
        // The product applies the insert's own transform to a point first and the outer one
        // second. The group carries the result, so the children start from identity, unlike those
        // of a dimension.
        writeTransform(math::Transform(transform.Matrix() * insert->GetTransform().Matrix()));
        if (auto block = insert->GetBlock()) {
            const auto &entities = block->Entities();
            for (size_t i = 0; i < entities.Count(); ++i)
                if (auto e = entities[i]) writeEntity(*e, math::Transform());
        }
        WriteEndElement();
    } else if (auto *polyline = dynamic_cast<const IPolyline *>(&entity)) {
        std::string points;
        for (const XYZ &p : PolylineExtensions::GetPoints<XYZ>(*polyline, configuration_.ArcPoints))
            appendSpaced(points, pixelPair(p));
        // A polygon joins its last point to the first by itself, so the closing edge needs no
        // repeated point.
        WriteStartElement(polyline->IsClosed() ? "polygon" : "polyline");
        writeEntityHeader(entity, transform);
        WriteAttributeString("points", points);
        WriteAttributeString("fill", "none");
        WriteEndElement();
    } else if (auto *text = dynamic_cast<const IText *>(&entity)) {
        writeText(entity, *text, transform);
    } else if (isExactly<Solid>(entity) || isExactly<Trace>(entity)) {
        // For a Trace this cast is valid only as long as that class derives from Solid.
        const auto &solid = static_cast<const Solid &>(entity);
        WriteStartElement("polygon");
        writeEntityHeader(entity, transform);
        WriteAttributeString("points", pixelPair(solid.FirstCorner()) + " " +
                                           pixelPair(solid.SecondCorner()) + " " +
                                           pixelPair(solid.ThirdCorner()) + " " +
                                           pixelPair(solid.FourthCorner()));
        WriteAttributeString("fill", colorText(entity.GetActiveColor()));
        WriteEndElement();
    } else {
        notify("[" + entity.ObjectName() + "] Entity not implemented.",
               io::NotificationType::NotImplemented);
    }
}

// Defines the fill as a pattern element, then draws the boundary as a path that refers to it by
// id. The boundary is written last, after either kind of pattern has used the same id.
void SvgXmlWriter::writeHatch(const entities::Hatch &hatch, const math::Transform &transform)
{
    WriteStartElement("g");
    const auto pattern = hatch.Pattern();
    const std::string name = pattern ? pattern->Name() : std::string("SOLID");
    // One counter serves hatches and their lines, so ids stay distinct when pattern names repeat:
    // a hatch with one line takes 1 and 2, and the next hatch starts at 3.
    const std::string id = std::to_string(++patterns_) + "_" + name;
    const std::string color = colorText(hatch.GetActiveColor());
    // A pattern without lines has nothing to tile, so it is filled like a solid, with a rectangle
    // covering the whole pattern area.
    if (hatch.IsSolid() || !pattern || pattern->Lines().empty()) {
        WriteStartElement("pattern");
        WriteAttributeString("id", id);
        WriteAttributeString("patternUnits", "userSpaceOnUse");
        WriteAttributeString("width", "100%");
        WriteAttributeString("height", "100%");
        WriteStartElement("rect");
        WriteAttributeString("width", "100%");
        WriteAttributeString("height", "100%");
        // Only colours taken from the layer or block need resolving; an explicit colour is used
        // directly.
        WriteAttributeString("fill", colorText(hatch.GetColor().IsByLayer() || hatch.GetColor().IsByBlock()
                                                   ? hatch.GetActiveColor()
                                                   : hatch.GetColor()));
        WriteEndElement();
        WriteEndElement();
    } else {
        const double strokeWidth =
            configuration_.GetLineWeightValue(hatch.GetActiveLineWeightType(), units_);
        // Remembers the id and tile size of each line pattern, because the combined pattern that
        // refers to them is written after the loop.
        std::vector<std::pair<std::string, math::XY>> lines;
        double maxWidth = 0, maxHeight = 0;
        for (const auto &line : pattern->Lines()) {
            const std::string lineId = std::to_string(++patterns_) + "_line";
            const math::XY offset = line.Offset();
            const XYZ base = ToPixelSize(XYZ{line.BasePoint().X, line.BasePoint().Y, 0}, units_);
            WriteStartElement("pattern");
            WriteAttributeString("id", lineId);
            WriteAttributeString("patternUnits", "userSpaceOnUse");
            WriteAttributeString("width", offset.X);
            WriteAttributeString("height", offset.Y);
            // Transforms take bare numbers, so the base point was converted to pixels, while width
            // and height carry a unit suffix.
            WriteAttributeString("patternTransform", "translate(" + ToSvg(base.X) + "," + ToSvg(base.Y) + ")");
            WriteStartElement("line");
            WriteAttributeString("x1", 0.0);
            WriteAttributeString("y1", 0.0);
            // The line runs from the tile origin 10 units along its angle: 45 degrees ends near
            // (7.07, 7.07), and at 90 degrees zeroed turns the tiny cosine into 0.
            WriteAttributeString("x2", zeroed(10 * std::cos(line.Angle())));
            WriteAttributeString("y2", zeroed(10 * std::sin(line.Angle())));
            WriteAttributeString("stroke", color);
            WriteAttributeString("stroke-width", strokeWidth, UnitsType::Millimeters);
            if (!line.DashLengths().empty()) {
                std::string dashes;
                for (double d : line.DashLengths())
                appendSpaced(dashes, ToSvg(ToPixelSize(std::fabs(d), units_)));
                WriteAttributeString("stroke-dasharray", dashes);
            }
            WriteEndElement();
            WriteEndElement();
            lines.emplace_back(lineId, offset);
            // The combined tile takes the largest width and height so that the rectangle of every
            // line fits into it.
            maxWidth = std::max(maxWidth, offset.X);
            maxHeight = std::max(maxHeight, offset.Y);
        }
        WriteStartElement("pattern");
        WriteAttributeString("id", id);
        WriteAttributeString("patternUnits", "userSpaceOnUse");
        WriteAttributeString("width", maxWidth);
        WriteAttributeString("height", maxHeight);
        // A shape has a single fill, so the line patterns are layered here as rectangles, each
        // filled by one of them, and the boundary refers to the combined pattern alone.
        for (const auto &[lineId, size] : lines) {
            WriteStartElement("rect");
            WriteAttributeString("width", size.X);
            WriteAttributeString("height", size.Y);
            WriteAttributeString("fill", "url(#" + lineId + ")");
            WriteEndElement();
        }
        WriteEndElement();
    }

    std::string d;
    // Each boundary becomes its own closed subpath of one path element. Null boundaries and those
    // without points are skipped, which also protects the access to points[0].
    for (const auto &path : hatch.Paths()) {
        if (!path) continue;
        const std::vector<XYZ> points = path->GetPoints(configuration_.ArcPoints);
        if (points.empty()) continue;
        d += "M " + pixelPair(points[0]) + " ";
        for (size_t i = 1; i < points.size(); ++i) d += "L " + pixelPair(points[i]) + " ";
        d += "Z ";
    }
    // Removes the blank after the last "Z". The test is needed because pop_back on an empty string
    // is undefined.
    if (!d.empty()) d.pop_back();
    WriteStartElement("path");
    // With stroke off the boundary itself stays invisible, and the transform goes on the path
    // rather than on the enclosing group.
    writeEntityHeader(hatch, transform, false);
    WriteAttributeString("d", d);
    WriteAttributeString("fill", "url(#" + id + ")");
    WriteEndElement();
    WriteEndElement();
}

// Uses two nested elements: the group carries the entity's outer transform, and the text element
// carries its own position, flip and rotation.
void SvgXmlWriter::writeText(const entities::Entity &entity, const entities::IText &text,
                             const math::Transform &transform)
{
    using namespace entities;
    WriteStartElement("g");
    writeTransform(transform);

    const auto *single = dynamic_cast<const TextEntity *>(&entity);
    XYZ position = text.InsertPoint();
    if (single) {
        const auto h = single->HorizontalAlignment();
        const auto v = single->VerticalAlignment();
        // Text at left and baseline, and text that is aligned or fitted, is placed by its
        // insertion point; other alignments use the alignment point. Entities that are not a
        // TextEntity keep the insertion point.
        if ((h != TextHorizontalAlignment::Left || v != TextVerticalAlignmentType::Baseline) &&
            h != TextHorizontalAlignment::Aligned && h != TextHorizontalAlignment::Fit)
            position = text.AlignmentPoint();
    }
    const XYZ p = ToPixelSize(position, units_);
    // The page group's flip would mirror the glyphs, so the text is flipped back about its own
    // position. Below that second flip Y points down and SVG turns clockwise for positive angles,
    // hence the minus: 30 degrees counter-clockwise is written as rotate(-30).
    std::string t = "translate(" + ToSvg(p.X) + "," + ToSvg(p.Y) + ")scale(1,-1)";
    if (text.Rotation() != 0) t += "rotate(" + ToSvg(-degreesInTurn(text.Rotation())) + ")";

    WriteStartElement("text");
    WriteAttributeString("transform", t);
    WriteAttributeString("fill", colorText(entity.GetActiveColor()));
    std::string font = "font:" + ToSvg(text.Height(), units_);
    // A CSS font size needs a unit, and ToSvg adds none for unitless drawings.
    if (units_ == UnitsType::Unitless) font += "px";
    std::string file;
    if (const auto style = text.Style()) {
        const auto flags = static_cast<int32_t>(style->TrueType());
        if (flags & static_cast<int32_t>(document::FontFlags::Bold)) font += "bold";
        if (flags & static_cast<int32_t>(document::FontFlags::Italic)) font += "italic";
        file = style->Filename();
        // Reduces a font path to its bare name, with either kind of slash: "fonts/arial.ttf"
        // becomes "arial". The folder is cut first so that a dot in a folder name cannot shorten
        // the result.
        const size_t slash = file.find_last_of("/\\");
        if (slash != std::string::npos) file = file.substr(slash + 1);
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos) file = file.substr(0, dot);
    }
    WriteAttributeString("style", font + " " + file);

    if (auto *mtext = dynamic_cast<const MText *>(&entity)) {
        // The values run row by row from 1, three to a row. For 5 the row gives "middle" and (5 -
        // 1) % 3 = 1 gives "middle"; for 9 the result is "baseline" and "end".
        const int a = static_cast<int>(mtext->AttachmentPoint());
        const char *baseline = a <= 3 ? "hanging" : a <= 6 ? "middle" : "baseline";
        const int column = (a - 1) % 3;
        const char *anchor = column == 0 ? "start" : column == 1 ? "middle" : "end";
        WriteAttributeString("alignment-baseline", baseline);
        WriteAttributeString("text-anchor", anchor);
        // SVG text does not break at newlines, so each line is a tspan that returns to x = 0 and
        // moves down by one font height.
        for (const std::string &line : mtext->GetPlainTextLines()) {
            WriteStartElement("tspan");
            WriteAttributeString("x", "0");
            WriteAttributeString("dy", "1em");
            WriteString(line);
            WriteEndElement();
        }
        // Adds one more line below the text. Hidden content is not painted but still takes part in
        // the text layout.
        WriteStartElement("tspan");
        WriteAttributeString("x", "0");
        WriteAttributeString("dy", "1em");
        WriteAttributeString("visibility", "hidden");
        WriteString(".");
        WriteEndElement();
    } else {
        // These defaults hold for left, aligned and fitted text, for bottom alignment, and for
        // text entities that are not a TextEntity.
        const char *anchor = "start", *baseline = "baseline";
        if (single) {
            const auto h = single->HorizontalAlignment();
            if (h == TextHorizontalAlignment::Center || h == TextHorizontalAlignment::Middle) anchor = "middle";
            else if (h == TextHorizontalAlignment::Right) anchor = "end";
            const auto v = single->VerticalAlignment();
            if (v == TextVerticalAlignmentType::Middle) baseline = "middle";
            else if (v == TextVerticalAlignmentType::Top) baseline = "hanging";
        }
        WriteAttributeString("text-anchor", anchor);
        WriteAttributeString("alignment-baseline", baseline);
        WriteString(text.Value());
    }
    WriteEndElement();
    WriteEndElement();
}

// ---- SvgWriter -------------------------------------------------------------------------------

SvgWriter::SvgWriter(const std::string &path, std::shared_ptr<document::CadDocument> document)
    : CadWriterBase(nullptr, std::move(document)), path_(path)
{
    // The base class starts with a null stream and receives the staged one here. The target path
    // is not touched until commit.
    stream_ = io::CreateStagedFile(path, stagedPath_);
}

SvgWriter::SvgWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document)
    : CadWriterBase(std::move(stream), std::move(document))
{
    // stagedPath_ stays empty in this case, which tells commit and the destructor that there is no
    // file to rename or remove.
    if (!stream_) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "stream");
}

SvgWriter::~SvgWriter()
{
    // An exception leaving a destructor would end the program, so a failure to close is swallowed.
    // Closing precedes the removal because some platforms refuse to delete an open file.
    try {
        Dispose();
    } catch (...) {
    }
    // Reached with a staged file when no write succeeded, so a failed or unused writer leaves no
    // partial output behind.
    if (!stagedPath_.empty() && !committed_) std::remove(stagedPath_.c_str());
}

SvgXmlWriter &SvgWriter::createWriter()
{
    writer_ = std::make_unique<SvgXmlWriter>(stream_, configuration_);
    // Subscribed before the writer is handed out, so notifications raised during the write reach
    // the listeners of SvgWriter.
    writer_->OnNotification.Add(forwardNotifications());
    return *writer_;
}

// Must run after the document has been closed, since the rename publishes the file as it stands.
// If the rename fails, committed_ stays false and the destructor removes the staged file.
void SvgWriter::commit()
{
    if (stagedPath_.empty()) return;
    if (std::rename(stagedPath_.c_str(), path_.c_str()) != 0)
        throw CadException(ErrorKind::InvalidOperation,
                           "Could not write file '" + path_ + "': " + std::strerror(errno));
    committed_ = true;
}

void SvgWriter::Write()
{
    auto model = document_->ModelSpace();
    if (!model) throw CadException(ErrorKind::InvalidOperation, "The document has no model space.");
    Write(*model);
}

void SvgWriter::Write(const document::BlockRecord &record)
{
    // An exception here skips commit, so an existing target file keeps its content. The layout
    // overload relies on the same order.
    createWriter().WriteBlock(record);
    commit();
}

void SvgWriter::Write(const document::Layout &layout)
{
    createWriter().WriteLayout(layout);
    commit();
}

void SvgWriter::Dispose()
{
    // Also closes a stream supplied by the caller. The destructor calls this again after an
    // explicit Dispose, so the stream has to accept a second Close.
    if (stream_) stream_->Close();
}

} // namespace ostrel::svg
