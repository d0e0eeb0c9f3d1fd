/*
 * Builds the standard arrowheads as block records, each drawn from a few primitives. A shape
 * function makes a named record, draws into it and returns it, and the caller then holds the sole
 * reference. The drawing helpers take coordinates at Z 0 and end in setDefault, so an entity gets
 * its ByBlock properties before it joins the record. Nothing is cached, so changing one result
 * leaves later ones untouched.
 */
#include "entities/dimension_arrowhead.h"

#include <initializer_list>

#include "document/layer.h"
#include "document/line_type.h"
#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/solid.h"

namespace ostrel::entities {

using document::BlockRecord;
using math::XY;
using math::XYZ;

namespace {

using Record = std::shared_ptr<BlockRecord>;

// Gives the entity the properties that let the insert decide: layer "0", line type, colour and
// line weight ByBlock; then adds it to the record.
void setDefault(BlockRecord &record, std::shared_ptr<Entity> entity)
{
    entity->SetLayer(std::make_shared<document::Layer>(document::Layer::DefaultName));
    entity->SetLineType(std::make_shared<document::LineType>(document::LineType::ByBlockName));
    entity->SetColor(document::Color::ByBlock);
    entity->SetLineWeight(document::LineWeightType::ByBlock);
    record.Entities().Add(std::move(entity));
}

XYZ at(double x, double y) { return XYZ(x, y, 0); }

void line(BlockRecord &record, double x1, double y1, double x2, double y2)
{
    setDefault(record, std::make_shared<Line>(at(x1, y1), at(x2, y2)));
}

void circle(BlockRecord &record, double radius)
{
    setDefault(record, std::make_shared<Circle>(at(0, 0), radius));
}

// Four corners are read without a check, so a triangle has to repeat its last one. They go in
// zigzag order as in a DXF SOLID: the outline runs first, second, fourth, third, and corners given
// in ring order would draw a bow tie.
void solid(BlockRecord &record, std::initializer_list<XY> corners)
{
    auto s = std::make_shared<Solid>();
    const XY *c = corners.begin();
    s->SetFirstCorner(at(c[0].X, c[0].Y));
    s->SetSecondCorner(at(c[1].X, c[1].Y));
    s->SetThirdCorner(at(c[2].X, c[2].Y));
    s->SetFourthCorner(at(c[3].X, c[3].Y));
    setDefault(record, std::move(s));
}

// A closed two-vertex polyline of constant width, both vertices with the bulge.
void polyline(BlockRecord &record, XY a, XY b, double bulge, double width)
{
    // A bulge is the tangent of a quarter of the arc's angle. With 1 each of the two segments is a
    // half circle, together a full one; with 0 they are one straight stroke drawn there and back.
    LwPolyline::Vertex first(a), second(b);
    first.SetBulge(bulge);
    second.SetBulge(bulge);
    auto p = std::make_shared<LwPolyline>(std::vector<LwPolyline::Vertex>{first, second});
    p->SetIsClosed(true);
    p->SetConstantWidth(width);
    setDefault(record, std::move(p));
}

Record named(const char *name) { return std::make_shared<BlockRecord>(name); }

// Half the height of the closed and open heads at their back, x = -1, which makes the whole head a
// third as high as it is long.
constexpr double kSixth = 1.0 / 6;

} // namespace

Record DimensionArrowhead::ArchitecturalTick()
{
    Record r = named(ArchitecturalTickName);
    polyline(*r, XY(-0.5, -0.5), XY(0.5, 0.5), 0, 0.15);
    return r;
}

Record DimensionArrowhead::BoxBlank()
{
    Record r = named(BoxBlankName);
    line(*r, -0.5, -0.5, 0.5, -0.5);
    line(*r, 0.5, -0.5, 0.5, 0.5);
    line(*r, 0.5, 0.5, -0.5, 0.5);
    line(*r, -0.5, 0.5, -0.5, -0.5);
    line(*r, -0.5, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::BoxFilled()
{
    Record r = named(BoxFilledName);
    solid(*r, {XY(-0.5, 0.5), XY(0.5, 0.5), XY(-0.5, -0.5), XY(0.5, -0.5)});
    line(*r, -0.5, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::Closed()
{
    Record r = named(ClosedName);
    line(*r, -1, kSixth, 0, 0);
    line(*r, 0, 0, -1, -kSixth);
    line(*r, -1, kSixth, -1, -kSixth);
    line(*r, 0, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::ClosedBlank()
{
    Record r = named(ClosedBlankName);
    line(*r, -1, kSixth, 0, 0);
    line(*r, 0, 0, -1, -kSixth);
    line(*r, -1, kSixth, -1, -kSixth);
    return r;
}

Record DimensionArrowhead::DatumFilled()
{
    Record r = named(DatumFilledName);
    // The half height is 1 / sqrt(3), so the base on x = 0 is 1.1547 long and the triangle is
    // equilateral with a height of 1.
    solid(*r, {XY(0, 0.57735027), XY(-1, 0), XY(0, -0.57735027), XY(0, -0.57735027)});
    return r;
}

Record DimensionArrowhead::DatumTriangle()
{
    constexpr double k = 0.5773502691896258;
    Record r = named(DatumBlankName);
    line(*r, 0, k, -1, 0);
    line(*r, -1, 0, 0, -k);
    line(*r, 0, -k, 0, k);
    return r;
}

Record DimensionArrowhead::Dot()
{
    Record r = named(DotName);
    // The centre line is a circle of radius 0.25, and the width 0.5 covers 0.25 to either side of
    // it. That fills the disc from its centre out to 0.5, where the tail begins.
    polyline(*r, XY(-0.25, 0), XY(0.25, 0), 1, 0.5);
    line(*r, -0.5, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::DotBlank()
{
    Record r = named(DotBlankName);
    circle(*r, 0.5);
    line(*r, -0.5, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::DotSmall()
{
    Record r = named(DotSmallName);
    polyline(*r, XY(-0.0625, 0), XY(0.0625, 0), 1, 0.5);
    return r;
}

Record DimensionArrowhead::DotSmallBlank()
{
    Record r = named(DotSmallBlankName);
    circle(*r, 0.25);
    return r;
}

Record DimensionArrowhead::Integral()
{
    constexpr double radius = 0.4541666700000001;
    Record r = named(IntegralName);
    // The second arc is the first turned half a circle about the origin: its centre is negated and
    // its angles are larger by pi (1.78024 + 3.14159 = 4.92183). The radius equals the distance
    // from either centre to the origin, so both circles pass through it. Change one arc and the
    // other must follow.
    setDefault(*r, std::make_shared<Arc>(at(0.44488802, -0.09133463), radius, 1.78024, 2.93215));
    setDefault(*r, std::make_shared<Arc>(at(-0.44488802, 0.09133463), radius, 4.9218284909877905,
                                         6.073745796984934));
    return r;
}

Record DimensionArrowhead::None() { return named(NoneName); }

Record DimensionArrowhead::Oblique()
{
    Record r = named(ObliqueName);
    line(*r, -0.5, -0.5, 0.5, 0.5);
    return r;
}

Record DimensionArrowhead::Open()
{
    Record r = named(OpenName);
    line(*r, -1, kSixth, 0, 0);
    line(*r, 0, 0, -1, -kSixth);
    line(*r, 0, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::Open30()
{
    // The tangent of 15 degrees, so that the two legs open 30 degrees between them.
    constexpr double t = 0.2679491924311228;
    Record r = named(Open30Name);
    line(*r, -1, t, 0, 0);
    line(*r, 0, 0, -1, -t);
    line(*r, 0, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::Open90()
{
    Record r = named(Open90Name);
    line(*r, -0.5, 0.5, 0, 0);
    line(*r, 0, 0, -0.5, -0.5);
    line(*r, 0, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::OriginIndicator()
{
    Record r = named(OriginIndicatorName);
    circle(*r, 0.5);
    line(*r, 0, 0, -1, 0);
    return r;
}

Record DimensionArrowhead::OriginIndicator2()
{
    Record r = named(OriginIndicator2Name);
    circle(*r, 0.5);
    circle(*r, 0.25);
    line(*r, -0.5, 0, -1, 0);
    return r;
}

} // namespace ostrel::entities
