// Dimensions: kinds and flags, measurements, the measurement text, style overrides in
// extended data, the generated blocks, the binding to a document and the DXF description.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/annotation_context.h"
#include "document/cad_document.h"
#include "document/dxf_map.h"
#include "document/extended_data.h"
#include "document/tables.h"
#include "entities/dimension_kinds.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/point.h"
#include "entities/solid.h"
#include "document_fixtures.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::BlockRecord;
using document::DimensionStyle;
using document::DxfMap;
using document::ExtendedDataRecord;
using math::XYZ;
using test_support::raised;

namespace {

constexpr double kPi = std::numbers::pi;

// The entities of a dimension's block as "NAME" texts in order.
std::vector<std::string> kindsOf(const Dimension &d)
{
    // A dimension has no block until UpdateBlock has made one, so tests update first; the two-line
    // angular kind still has none afterwards and can't be passed here.
    std::vector<std::string> out;
    for (const auto &e : d.GetBlock()->Entities().Elements()) out.push_back(e->ObjectName());
    return out;
}

// Keeps the drawing order but counts only entities of type T. In an aligned dimension's block,
// Line index 0 is the dimension line although four points come before it.
template <class T> std::vector<std::shared_ptr<T>> blockEntities(const Dimension &d)
{
    std::vector<std::shared_ptr<T>> out;
    for (const auto &e : d.GetBlock()->Entities().Elements())
        if (auto t = std::dynamic_pointer_cast<T>(e)) out.push_back(t);
    return out;
}

// Allows 1e-9 on each coordinate for rounding in square roots and rotations; the label tells which
// point was wrong.
void expectNear(const XYZ &actual, const XYZ &expected, const char *what)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-9) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-9) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-9) << what;
}

std::shared_ptr<DimensionAligned> aligned(XYZ a, XYZ b, double offset)
{
    // The points come first because the offset is measured from them: for (0,0) to (10,0), an
    // offset of 5 puts the definition point at (10,5) and one of -5 at (10,-5).
    auto d = std::make_shared<DimensionAligned>(a, b);
    d->SetOffset(offset);
    return d;
}

// The "ACAD" records as code:value texts.
std::vector<std::string> acadRecords(const document::CadObject &o)
{
    std::vector<std::string> out;
    // Control braces are records too and appear as "1002:{" and "1002:}", so an override block
    // with nothing in it still gives three texts.
    for (const auto &[app, data] : o.ExtendedData().Entries())
        if (app->Name() == "ACAD")
            for (const auto &r : data->Records)
                out.push_back(std::to_string(static_cast<int>(r->Code())) + ":" +
                              r->RawValue().ToString());
    return out;
}

void setAcad(Dimension &d, std::vector<std::shared_ptr<ExtendedDataRecord>> records)
{
    // Clearing first makes the given records the whole extended data, so no override of an earlier
    // step is left to influence the next one.
    d.ExtendedData().Clear();
    d.ExtendedData().Add("ACAD", document::ExtendedData(std::move(records)));
}

// Variadic because the preprocessor splits arguments at commas inside braces and square brackets;
// a lambda containing such a comma would otherwise count as several arguments.
#define EXPECT_RAISES(kind, ...) EXPECT_EQ(test_support::kindOf(__VA_ARGS__), kind)

} // namespace

// Fixes what identifies each kind to readers and writers. A new dimension also starts with a
// private style named "Standard", which belongs to no document, and without a block.
TEST(DimensionEntity, KindsCarryTheirTypeMarkerAndObjectType)
{
    struct Row {
        std::shared_ptr<Dimension> d;
        int flags;
        document::ObjectType type;
        const char *marker;
        const char *name;
        bool angular;
    };
    // The flags are the type number plus 32: linear 0 gives 32, aligned 1 gives 33, ordinate 6
    // gives 38. The arc length shares 37 with the three-point angle, so only its object type,
    // marker and name tell the two apart.
    const Row rows[] = {
        {std::make_shared<DimensionAligned>(), 33, document::ObjectType::DIMENSION_ALIGNED,
         "AcDbAlignedDimension", "DIMENSION", false},
        {std::make_shared<DimensionLinear>(), 32, document::ObjectType::DIMENSION_LINEAR,
         "AcDbRotatedDimension", "DIMENSION", false},
        {std::make_shared<DimensionAngular2Line>(), 34, document::ObjectType::DIMENSION_ANG_2_Ln,
         "AcDb2LineAngularDimension", "DIMENSION", true},
        {std::make_shared<DimensionAngular3Pt>(), 37, document::ObjectType::DIMENSION_ANG_3_Pt,
         "AcDb3PointAngularDimension", "DIMENSION", true},
        {std::make_shared<DimensionArc>(), 37, document::ObjectType::UNLISTED, "AcDbArcDimension",
         "ARC_DIMENSION", true},
        {std::make_shared<DimensionDiameter>(), 35, document::ObjectType::DIMENSION_DIAMETER,
         "AcDbDiametricDimension", "DIMENSION", false},
        {std::make_shared<DimensionRadius>(), 36, document::ObjectType::DIMENSION_RADIUS,
         "AcDbRadialDimension", "DIMENSION", false},
        {std::make_shared<DimensionOrdinate>(), 38, document::ObjectType::DIMENSION_ORDINATE,
         "AcDbOrdinateDimension", "DIMENSION", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.marker);
        EXPECT_EQ(static_cast<int>(r.d->Flags()), r.flags);
        EXPECT_EQ(r.d->GetObjectType(), r.type);
        EXPECT_EQ(r.d->SubclassMarker(), r.marker);
        EXPECT_EQ(r.d->ObjectName(), r.name);
        EXPECT_EQ(r.d->IsAngular(), r.angular);
        EXPECT_EQ(r.d->Style()->Name(), "Standard");
        EXPECT_EQ(r.d->Style()->Document(), nullptr);
        EXPECT_EQ(r.d->GetBlock(), nullptr);
        EXPECT_EQ(r.d->Normal(), XYZ(0, 0, 1));
        EXPECT_FALSE(r.d->HasStyleOverride());
    }

    DimensionOrdinate o;
    o.SetIsOrdinateTypeX(true);
    o.SetIsTextUserDefinedLocation(true);
    // Type 6, the 32 found on each kind, 64 for an X ordinate and 128 for a user-placed text add
    // up to 230. GetDimensionType must mask these bits off, and clearing the two switches must
    // leave 38.
    EXPECT_EQ(static_cast<int>(o.Flags()), 6 + 32 + 64 + 128);
    EXPECT_EQ(o.GetDimensionType(), DimensionType::Ordinate);
    o.SetIsOrdinateTypeX(false);
    o.SetIsTextUserDefinedLocation(false);
    EXPECT_EQ(static_cast<int>(o.Flags()), 38);

    auto arcClass = DimensionArc().GetDxfClass();
    ASSERT_NE(arcClass, nullptr);
    EXPECT_EQ(arcClass->DxfName, "ARC_DIMENSION");
    EXPECT_EQ(arcClass->CppClassName, "AcDbArcDimension");
    EXPECT_EQ(arcClass->ItemClassId(), 498);
    EXPECT_EQ(static_cast<int>(arcClass->GetProxyFlags()), 1025);

    // Because null is refused, Style() can be used without a check, as the tests below do
    // throughout.
    EXPECT_RAISES(ErrorKind::NullArgument, [] { DimensionAligned().SetStyle(nullptr); });
}

TEST(DimensionEntity, Measurements)
{
    // The helpers return the base type so that different kinds fit into the same table; the casts
    // lose nothing, as Measurement is called through the base.
    auto linear = [](XYZ a, XYZ b, double rotation) {
        auto d = std::make_shared<DimensionLinear>();
        d->SetFirstPoint(a);
        d->SetSecondPoint(b);
        d->SetRotation(rotation);
        return std::static_pointer_cast<Dimension>(d);
    };
    auto angular3 = [](XYZ v, XYZ a, XYZ b) {
        auto d = std::make_shared<DimensionAngular3Pt>();
        d->SetAngleVertex(v);
        d->SetFirstPoint(a);
        d->SetSecondPoint(b);
        return std::static_pointer_cast<Dimension>(d);
    };
    auto arc = [](XYZ c, XYZ a, XYZ b) {
        auto d = std::make_shared<DimensionArc>();
        d->SetCenter(c);
        d->SetFirstPoint(a);
        d->SetSecondPoint(b);
        return std::static_pointer_cast<Dimension>(d);
    };
    auto ordinate = [](bool x) {
        auto d = std::make_shared<DimensionOrdinate>();
        d->SetFeatureLocation(XYZ(3, 4, 0));
        d->SetIsOrdinateTypeX(x);
        return std::static_pointer_cast<Dimension>(d);
    };
    auto radius = std::make_shared<DimensionRadius>();
    // The definition point is the centre and the angle vertex lies on the arc. The differences 3
    // and 4 give a radius of 5.
    radius->SetDefinitionPoint(XYZ(1, 1, 0));
    radius->SetAngleVertex(XYZ(4, 5, 0));
    auto diameter = std::make_shared<DimensionDiameter>();
    diameter->SetDefinitionPoint(XYZ(-3, 0, 0));
    diameter->SetAngleVertex(XYZ(3, 0, 0));
    auto twoLine = std::make_shared<DimensionAngular2Line>();
    // The first line runs from the first to the second point, the other from the angle vertex to
    // the definition point, so they cross at 45 degrees. The arc point (3,1) lies between them and
    // selects that angle rather than its supplement.
    twoLine->SetFirstPoint(XYZ(0, 0, 0));
    twoLine->SetSecondPoint(XYZ(10, 0, 0));
    twoLine->SetAngleVertex(XYZ(0, 0, 0));
    twoLine->SetDefinitionPoint(XYZ(5, 5, 0));
    twoLine->SetDimensionArc(XYZ(3, 1, 0));

    // A linear dimension measures along its rotation only: from (0,0) to (10,10) it gives 10 at
    // angle 0 and the full 14.14 at 45 degrees. An arc length is radius times angle, so a quarter
    // of radius 2 gives pi.
    struct Row {
        const char *name;
        std::shared_ptr<Dimension> d;
        double expected;
    } const rows[] = {
        {"aligned", aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5), 10},
        {"linear at 0", linear(XYZ(0, 0, 0), XYZ(10, 10, 0), 0), 10},
        {"linear at pi/4", linear(XYZ(0, 0, 0), XYZ(10, 10, 0), kPi / 4), 14.142135623730951},
        {"linear vertical", linear(XYZ(0, 0, 0), XYZ(3, 4, 0), kPi / 2), 4},
        {"linear of coinciding points", linear(XYZ(1, 1, 0), XYZ(1, 1, 0), 0), 0},
        {"three-point right angle", angular3(XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(0, 1, 0)), kPi / 2},
        {"three-point straight angle", angular3(XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(-2, 0, 0)), kPi},
        {"three-point legs on one ray", angular3(XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(2, 0, 0)), 0},
        {"three-point equal legs", angular3(XYZ(0, 0, 0), XYZ(1, 1, 0), XYZ(1, 1, 0)), 0},
        {"arc quarter of radius 2", arc(XYZ(0, 0, 0), XYZ(2, 0, 0), XYZ(0, 2, 0)), kPi},
        {"arc half of radius 2", arc(XYZ(0, 0, 0), XYZ(2, 0, 0), XYZ(-2, 0, 0)), 2 * kPi},
        {"ordinate X", ordinate(true), 3},
        {"ordinate Y", ordinate(false), 4},
        {"radius", radius, 5},
        {"diameter", diameter, 6},
        {"two lines, arc inside the angle", twoLine, kPi / 4},
    };
    // Must run before the arc point below is moved, because the table shares that dimension and
    // would measure its later state.
    for (const Row &r : rows) EXPECT_NEAR(r.d->Measurement(), r.expected, 1e-12) << r.name;

    // The arc point on the other side of the first line measures the supplement.
    twoLine->SetDimensionArc(XYZ(3, -1, 0));
    // The point (3,-1) lies below the first line, so the angle becomes 180 - 45 = 135 degrees. The
    // crossing point stays where it was.
    EXPECT_NEAR(twoLine->Measurement(), 3 * kPi / 4, 1e-12);
    expectNear(twoLine->Center(), XYZ(0, 0, 0), "two-line centre");

    // A leg that starts and ends at the vertex has no direction, so measuring raises an error
    // instead of returning a number. Coinciding points of a linear dimension are valid and measure
    // 0.
    EXPECT_RAISES(ErrorKind::InvalidOperation, [&] {
        angular3(XYZ(0, 0, 0), XYZ(0, 0, 0), XYZ(0, 1, 0))->Measurement();
    });
}

TEST(DimensionEntity, MeasurementText)
{
    auto d = aligned(XYZ(0, 0, 0), XYZ(12.5, 0, 0), 1);
    // With this setting trailing zeros are kept. The style's default drops them, which is why the
    // radius further down reads "R2" and not "R2.00".
    d->Style()->SetZeroHandling(document::ZeroHandling::SuppressZeroFeetAndInches);
    EXPECT_EQ(d->GetMeasurementText(), "12.50");
    // The marker <> stands for the measured value and is replaced wherever it occurs. A text
    // without it is shown as it is, so "fixed" hides the measurement.
    d->SetText(std::string("L=<> mm"));
    EXPECT_EQ(d->GetMeasurementText(), "L=12.50 mm");
    d->SetText(std::string("<> and <>"));
    EXPECT_EQ(d->GetMeasurementText(), "12.50 and 12.50");
    d->SetText(std::string("fixed"));
    EXPECT_EQ(d->GetMeasurementText(), "fixed");
    // An empty text means the same as none: the measurement is shown, not a blank.
    d->SetText(std::string());
    EXPECT_EQ(d->GetMeasurementText(), "12.50");
    d->SetText(std::nullopt);
    d->Style()->SetPostFix("<> mm");
    // The factor applies to the measured length before formatting, so 12.5 * 2 is written as
    // "25.00", and the style's postfix then places it before " mm".
    d->Style()->SetLinearScaleFactor(2);
    EXPECT_EQ(d->GetMeasurementText(), "25.00 mm");

    DimensionRadius radius;
    radius.SetAngleVertex(XYZ(2, 0, 0));
    EXPECT_EQ(radius.GetMeasurementText(), "R2");
    DimensionDiameter diameter;
    diameter.SetAngleVertex(XYZ(4, 0, 0));
    EXPECT_EQ(diameter.GetMeasurementText(), "\u00D84");
    // A prefix of the style replaces the kind's.
    diameter.Style()->SetPostFix("D<>");
    // The style's pattern takes the place of the diameter sign rather than being added to it, so
    // the result is "D4".
    EXPECT_EQ(diameter.GetMeasurementText(), "D4");

    DimensionAngular3Pt angle;
    angle.SetFirstPoint(XYZ(1, 0, 0));
    angle.SetSecondPoint(XYZ(0, 1, 0));
    EXPECT_EQ(angle.GetMeasurementText(), "90\u00B0");
    // The arc length shares the three-point type but shows a length.
    DimensionArc arc;
    arc.SetFirstPoint(XYZ(2, 0, 0));
    arc.SetSecondPoint(XYZ(0, 2, 0));
    EXPECT_TRUE(arc.IsAngular());
    // Formatting can't rely on IsAngular alone, which is true here as well. The value is a length,
    // 2 * pi / 2, and is written with two decimals instead of in degrees.
    EXPECT_EQ(arc.GetMeasurementText(), "3.14");
}

TEST(DimensionEntity, StyleOverridesInExtendedData)
{
    DimensionAligned d(XYZ(0, 0, 0), XYZ(1, 0, 0));
    // An override is the name DSTYLE followed by braces holding pairs of a code and its value;
    // here code 41 sets the arrow size to 0.25.
    setAcad(d, {std::make_shared<document::ExtendedDataString>("DSTYLE"),
                document::ExtendedDataControlString::Open(),
                std::make_shared<document::ExtendedDataInteger16>(41),
                std::make_shared<document::ExtendedDataReal>(0.25),
                document::ExtendedDataControlString::Close()});
    EXPECT_TRUE(d.HasStyleOverride());
    auto active = d.GetActiveDimensionStyle();
    EXPECT_EQ(active->Name(), "override");
    EXPECT_DOUBLE_EQ(active->ArrowSize(), 0.25);
    // The active style is a separate object, so applying an override must not change the
    // dimension's own style, which others may share.
    EXPECT_DOUBLE_EQ(d.Style()->ArrowSize(), 0.18);
    ASSERT_TRUE(d.GetStyleOverrideMap());
    EXPECT_EQ(d.GetStyleOverrideMap()->Name(), "DSTYLE");

    // An odd count between the braces is no override block: the style itself is in force.
    setAcad(d, {std::make_shared<document::ExtendedDataString>("DSTYLE"),
                document::ExtendedDataControlString::Open(),
                std::make_shared<document::ExtendedDataInteger16>(41),
                document::ExtendedDataControlString::Close()});
    // HasStyleOverride looks for the leading name only and stays true, while the map is empty for
    // want of a complete pair. To learn what is in force, ask for the active style.
    EXPECT_TRUE(d.HasStyleOverride());
    EXPECT_FALSE(d.GetStyleOverrideMap());
    EXPECT_EQ(d.GetActiveDimensionStyle(), d.Style());

    // The first record must be exactly "DSTYLE".
    setAcad(d, {std::make_shared<document::ExtendedDataString>("dstyle")});
    EXPECT_FALSE(d.HasStyleOverride());
    EXPECT_EQ(d.GetActiveDimensionStyle(), d.Style());

    setAcad(d, {std::make_shared<document::ExtendedDataString>("DSTYLE"),
                document::ExtendedDataControlString::Open(),
                std::make_shared<document::ExtendedDataInteger16>(9999),
                std::make_shared<document::ExtendedDataReal>(1.0),
                document::ExtendedDataControlString::Close()});
    // Here the pairs are complete but code 9999 is no property of a style. It is not skipped:
    // asking for the active style raises the error.
    EXPECT_RAISES(ErrorKind::KeyNotFound, [&] { d.GetActiveDimensionStyle(); });

    // An equal style writes an empty block; a different one its differences, which the
    // active style then carries while the text follows the override's units.
    DimensionAligned e(XYZ(0, 0, 0), XYZ(1.5, 0, 0));
    // The values are compared, not the objects, so a clone with nothing changed writes just the
    // name and the two braces.
    e.SetDimensionOverride(*document::CloneTyped(*e.Style()));
    EXPECT_EQ(acadRecords(e), (std::vector<std::string>{"1000:DSTYLE", "1002:{", "1002:}"}));
    auto other = document::CloneTyped(*e.Style());
    other->SetArrowSize(0.5);
    other->SetDecimalPlaces(4);
    other->SetZeroHandling(document::ZeroHandling::SuppressZeroFeetAndInches);
    // Only the differing values are stored, and they replace the empty block written before
    // instead of joining it.
    e.SetDimensionOverride(*other);
    auto overridden = e.GetActiveDimensionStyle();
    EXPECT_DOUBLE_EQ(overridden->ArrowSize(), 0.5);
    EXPECT_EQ(overridden->DecimalPlaces(), 4);
    // The override brings four decimals and keeps trailing zeros. The next line passes a style
    // explicitly, which bypasses the override and gives "1.5".
    EXPECT_EQ(e.GetMeasurementText(), "1.5000");
    EXPECT_EQ(e.GetMeasurementText(*e.Style()), "1.5");
}

// Also fixes the drawing order in the block: four definition points, the dimension line, two
// arrows, two extension lines and the text. The tests that pick entities by index depend on it.
TEST(DimensionEntity, AlignedBlock)
{
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5);
    expectNear(d->DefinitionPoint(), XYZ(10, 5, 0), "definition point");
    EXPECT_DOUBLE_EQ(d->Offset(), 5);
    d->UpdateBlock();
    ASSERT_NE(d->GetBlock(), nullptr);
    // The number in the name is the dimension's handle, and outside a document that handle is 0.
    EXPECT_EQ(d->GetBlock()->Name(), "*D0");
    EXPECT_TRUE(d->GetBlock()->IsAnonymous());
    EXPECT_EQ(kindsOf(*d), (std::vector<std::string>{"POINT", "POINT", "POINT", "POINT", "LINE",
                                                     "SOLID", "SOLID", "LINE", "LINE", "MTEXT"}));

    auto points = blockEntities<Point>(*d);
    const XYZ expectedPoints[] = {XYZ(0, 0, 0), XYZ(10, 0, 0), XYZ(0, 5, 0), XYZ(10, 5, 0)};
    // The first two are the measured points, the other two the ends of the dimension line.
    for (size_t i = 0; i < 4; ++i) {
        expectNear(points[i]->Location(), expectedPoints[i], "definition point");
        EXPECT_EQ(points[i]->GetLayer()->Name(), "defpoints");
    }
    auto lines = blockEntities<Line>(*d);
    expectNear(lines[0]->StartPoint(), XYZ(0, 5, 0), "dimension line start");
    expectNear(lines[0]->EndPoint(), XYZ(10, 5, 0), "dimension line end");
    EXPECT_EQ(lines[0]->GetColor(), document::Color::ByBlock);
    EXPECT_EQ(lines[0]->GetLineType()->Name(), "ByLayer");
    // Extension lines from offset 0.625 past the points to 1.25 beyond the dimension line.
    expectNear(lines[1]->StartPoint(), XYZ(0, 0.625, 0), "first extension start");
    // The line sits at y = 5 and the extension goes 1.25 beyond it, to 6.25.
    expectNear(lines[1]->EndPoint(), XYZ(0, 6.25, 0), "first extension end");
    expectNear(lines[2]->StartPoint(), XYZ(10, 0.625, 0), "second extension start");
    expectNear(lines[2]->EndPoint(), XYZ(10, 6.25, 0), "second extension end");

    auto arrows = blockEntities<Solid>(*d);
    expectNear(arrows[0]->FirstCorner(), XYZ(0, 5, 0), "first arrow tip");
    // An arrow of size 0.18 has its base 0.18 behind the tip and a sixth of that, 0.03, to each
    // side. The second arrow is turned by half a circle, so its upper base corner is the third
    // corner and not the second.
    expectNear(arrows[0]->SecondCorner(), XYZ(0.18, 5.03, 0), "first arrow base");
    expectNear(arrows[1]->FirstCorner(), XYZ(10, 5, 0), "second arrow tip");
    expectNear(arrows[1]->ThirdCorner(), XYZ(10 - 0.18, 5.03, 0), "second arrow base");

    auto texts = blockEntities<MText>(*d);
    ASSERT_EQ(texts.size(), 1u);
    // The text is centred on the line, 0.625 above it. UpdateBlock also stores this point in the
    // dimension, as the next check shows, so the property is current only after an update.
    expectNear(texts[0]->InsertPoint(), XYZ(5, 5.625, 0), "text");
    expectNear(d->TextMiddlePoint(), XYZ(5, 5.625, 0), "text middle point");
    EXPECT_EQ(texts[0]->Value(), "10");
    EXPECT_EQ(texts[0]->AttachmentPoint(), AttachmentPointType::MiddleCenter);
    EXPECT_DOUBLE_EQ(texts[0]->Height(), 0.18);

    // Twice gives the same block with the same contents.
    auto block = d->GetBlock();
    const auto before = kindsOf(*d);
    d->UpdateBlock();
    // An update empties and refills the same record. A new one would break references to the
    // block, and refilling without emptying would double its ten entities.
    EXPECT_EQ(d->GetBlock(), block);
    EXPECT_EQ(kindsOf(*d), before);
    expectNear(blockEntities<Line>(*d)[0]->EndPoint(), XYZ(10, 5, 0), "after a second update");
}

TEST(DimensionEntity, AlignedBelowItsPointsKeepsItsLineParallel)
{
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), -5);
    expectNear(d->DefinitionPoint(), XYZ(10, -5, 0), "definition point");
    // Offset gives a plain distance without sign. On which side the line lies is recorded only by
    // the definition point, here at y = -5.
    EXPECT_DOUBLE_EQ(d->Offset(), 5);
    d->UpdateBlock();
    auto lines = blockEntities<Line>(*d);
    expectNear(lines[0]->StartPoint(), XYZ(0, -5, 0), "dimension line start");
    expectNear(lines[0]->EndPoint(), XYZ(10, -5, 0), "dimension line end");
    // Gap and overshoot follow the side of the line: the extension starts at -0.625 and ends at -5
    // - 1.25 = -6.25.
    expectNear(lines[1]->StartPoint(), XYZ(0, -0.625, 0), "extension towards the line");
    expectNear(lines[1]->EndPoint(), XYZ(0, -6.25, 0), "extension past the line");
}

TEST(DimensionEntity, SuppressedLinesAndArrowBlocks)
{
    auto d = aligned(XYZ(0, 0, 0), XYZ(0, 10, 0), 2);
    auto arrow = std::make_shared<BlockRecord>("_Open");
    d->Style()->SetDimArrow1(arrow);
    d->Style()->SetDimArrow2(arrow);
    d->Style()->SetArrowSize(0.5);
    d->Style()->SetScaleFactor(2);
    d->Style()->SetSuppressFirstExtensionLine(true);
    d->UpdateBlock();
    EXPECT_EQ(kindsOf(*d), (std::vector<std::string>{"POINT", "POINT", "POINT", "POINT", "LINE",
                                                     "INSERT", "INSERT", "LINE", "MTEXT"}));
    auto inserts = blockEntities<Insert>(*d);
    EXPECT_EQ(inserts[0]->GetBlock(), arrow);
    // The insert is scaled by arrow size times the style's scale factor, 0.5 * 2 = 1.
    EXPECT_DOUBLE_EQ(inserts[0]->XScale(), 1);
    // The line runs upwards at pi / 2. The second arrow takes that angle, while the first points
    // the opposite way, pi / 2 + pi, which is the same direction as -pi / 2.
    EXPECT_NEAR(inserts[0]->Rotation(), -kPi / 2, 1e-12);
    EXPECT_NEAR(inserts[1]->Rotation(), kPi / 2, 1e-12);
    expectNear(inserts[1]->InsertPoint(), d->DefinitionPoint(), "second arrow at the definition");

    // The first extension line is still suppressed from above. Suppressing just the second half of
    // the dimension line takes both arrows and one of the two remaining lines away; the points and
    // the text stay.
    d->Style()->SetSuppressSecondDimensionLine(true);
    d->UpdateBlock();
    EXPECT_EQ(kindsOf(*d), (std::vector<std::string>{"POINT", "POINT", "POINT", "POINT", "LINE",
                                                     "MTEXT"}));
}

TEST(DimensionEntity, LinearBlockRotated)
{
    DimensionLinear d;
    d.SetFirstPoint(XYZ(0, 0, 0));
    d.SetSecondPoint(XYZ(10, 10, 0));
    d.SetRotation(kPi / 4);
    d.SetOffset(2);
    // The offset of 2 is taken at right angles to a line at 45 degrees, so it moves a point by
    // -sqrt(2) in x and sqrt(2) in y.
    const double h = std::sqrt(2.0);
    expectNear(d.DefinitionPoint(), XYZ(10 - h, 10 + h, 0), "definition point");
    d.UpdateBlock();
    auto lines = blockEntities<Line>(d);
    ASSERT_EQ(lines.size(), 3u);
    // Both measured points move by the same step: (0,0) to (-h, h) and (10,10) to (10 - h, 10 +
    // h), which keeps the line parallel to the rotation.
    expectNear(lines[0]->StartPoint(), XYZ(-h, h, 0), "dimension line start");
    expectNear(lines[0]->EndPoint(), XYZ(10 - h, 10 + h, 0), "dimension line end");
    auto texts = blockEntities<MText>(d);
    EXPECT_EQ(texts[0]->Value(), "14.14");

    // A horizontal dimension over points at different heights.
    DimensionLinear flat;
    flat.SetFirstPoint(XYZ(0, 0, 0));
    flat.SetSecondPoint(XYZ(4, 3, 0));
    // Setting the definition point directly replaces SetOffset. With rotation 0 only its height
    // matters for the line, which therefore lies at y = 6.
    flat.SetDefinitionPoint(XYZ(4, 6, 0));
    flat.UpdateBlock();
    lines = blockEntities<Line>(flat);
    expectNear(lines[0]->StartPoint(), XYZ(0, 6, 0), "dimension line start");
    expectNear(lines[1]->StartPoint(), XYZ(0, 0.625, 0), "first extension");
    // Each extension starts 0.625 from its own point, so the second begins at 3.625 and not at the
    // height of the first. Both end 1.25 above the line at 7.25.
    expectNear(lines[2]->StartPoint(), XYZ(4, 3.625, 0), "second extension");
    expectNear(lines[2]->EndPoint(), XYZ(4, 7.25, 0), "second extension end");
    expectNear(flat.TextMiddlePoint(), XYZ(2, 6.625, 0), "text");
}

TEST(DimensionEntity, RadialBlocks)
{
    DimensionRadius radius;
    radius.SetDefinitionPoint(XYZ(0, 0, 0));
    radius.SetAngleVertex(XYZ(5, 0, 0));
    // At 8 the text lies beyond the radius of 5, which selects the layout for text outside the
    // arc.
    radius.SetTextMiddlePoint(XYZ(8, 0, 0));
    radius.UpdateBlock();
    // Text outside: a line from the centre to the arc, the radial line and the centre mark.
    EXPECT_EQ(kindsOf(radius),
              (std::vector<std::string>{"POINT", "LINE", "LINE", "LINE", "LINE", "MTEXT"}));
    auto lines = blockEntities<Line>(radius);
    expectNear(lines[0]->StartPoint(), XYZ(0, 0, 0), "centre to arc");
    expectNear(lines[0]->EndPoint(), XYZ(5, 0, 0), "centre to arc");
    // The radial line starts 0.625 short of the text at 7.375 and comes back towards the arc,
    // stopping one arrow size outside it at 5 + 0.18.
    expectNear(lines[1]->StartPoint(), XYZ(8 - 0.625, 0, 0), "radial line start");
    expectNear(lines[1]->EndPoint(), XYZ(5.18, 0, 0), "radial line past the arc");
    auto text = blockEntities<MText>(radius)[0];
    EXPECT_EQ(text->Value(), "R5");
    // Attaching the text by its left side makes it grow away from the arc, so a longer text can't
    // run back over the line.
    EXPECT_EQ(text->AttachmentPoint(), AttachmentPointType::MiddleLeft);
    expectNear(radius.TextMiddlePoint(), XYZ(8, 0, 0), "text middle point");

    // Pointing to the lower left the text still reads from the arc outwards.
    DimensionRadius lower;
    lower.SetAngleVertex(XYZ(-3, -4, 0));
    lower.SetTextMiddlePoint(XYZ(-6, -8, 0));
    lower.UpdateBlock();
    // The text lies to the left of the arc here and is held by its right side. The upper left case
    // below gives the same, so up or down plays no part.
    EXPECT_EQ(blockEntities<MText>(lower)[0]->AttachmentPoint(), AttachmentPointType::MiddleRight);
    DimensionRadius upper;
    upper.SetAngleVertex(XYZ(-3, 4, 0));
    upper.SetTextMiddlePoint(XYZ(-6, 8, 0));
    upper.UpdateBlock();
    EXPECT_EQ(blockEntities<MText>(upper)[0]->AttachmentPoint(), AttachmentPointType::MiddleRight);

    DimensionDiameter diameter;
    diameter.SetDefinitionPoint(XYZ(-0.25, 0, 0));
    diameter.SetAngleVertex(XYZ(0.25, 0, 0));
    diameter.UpdateBlock();
    // The style drops the zero before the decimal point as well, so 0.5 is written as ".5".
    EXPECT_EQ(blockEntities<MText>(diameter)[0]->Value(), ".5");
    EXPECT_EQ(kindsOf(diameter), (std::vector<std::string>{"POINT", "LINE", "LINE", "LINE", "MTEXT"}));
    // Both points are at the origin by default. The update must get by without a direction, and a
    // value of 0 leaves an empty text because its zeros are all suppressed.
    DimensionDiameter zero;
    zero.UpdateBlock();
    EXPECT_EQ(blockEntities<MText>(zero)[0]->Value(), "");
    DimensionDiameter wide;
    wide.SetDefinitionPoint(XYZ(-6.125, 0, 0));
    wide.SetAngleVertex(XYZ(6.125, 0, 0));
    wide.UpdateBlock();
    EXPECT_EQ(blockEntities<MText>(wide)[0]->Value(), "12.25");
}

TEST(DimensionEntity, CenterMarks)
{
    struct Row {
        double mark;
        // The sign of the size chooses the mark: positive draws a cross of two lines, negative
        // adds four centre lines to it, and 0 draws nothing.
        size_t lines;
    } const rows[] = {{0.09, 2}, {-0.09, 6}, {0, 0}};
    for (const Row &r : rows) {
        DimensionRadius d;
        d.SetAngleVertex(XYZ(2, 0, 0));
        d.Style()->SetCenterMarkSize(r.mark);
        // With the dimension line suppressed, the lines left in the block belong to the mark, so
        // they can simply be counted.
        d.Style()->SetSuppressFirstDimensionLine(true);
        d.UpdateBlock();
        auto lines = blockEntities<Line>(d);
        ASSERT_EQ(lines.size(), r.lines) << r.mark;
        if (r.mark > 0) {
            // The size is measured from the centre to one end, so each line of the cross is twice
            // as long: 2 * 0.09 = 0.18.
            for (const auto &l : lines)
                EXPECT_NEAR(math::VectorExtensions::GetLength(l->EndPoint() - l->StartPoint()),
                            0.18, 1e-12);
        }
        if (r.mark < 0) {
            // Indices 0 and 1 are the cross. The first centre line starts at twice the size, which
            // leaves a gap after the cross, and ends one size beyond the circle at 2 + 0.09.
            expectNear(lines[2]->StartPoint(), XYZ(0.18, 0, 0), "centre line start");
            expectNear(lines[2]->EndPoint(), XYZ(2.09, 0, 0), "centre line end");
        }
    }
}

TEST(DimensionEntity, OrdinateBlock)
{
    DimensionOrdinate d;
    d.SetFeatureLocation(XYZ(3, 4, 0));
    d.SetLeaderEndpoint(XYZ(3, 10, 0));
    d.SetIsOrdinateTypeX(true);
    d.UpdateBlock();
    EXPECT_EQ(kindsOf(d),
              (std::vector<std::string>{"POINT", "POINT", "LINE", "LINE", "LINE", "MTEXT"}));
    auto lines = blockEntities<Line>(d);
    // The leader is drawn as three lines that begin 0.625 past the feature and finish exactly at
    // the leader's endpoint; the text follows another 0.625 further on.
    expectNear(lines[0]->StartPoint(), XYZ(3, 4.625, 0), "leader from the feature");
    expectNear(lines[2]->EndPoint(), XYZ(3, 10, 0), "leader to its end");
    expectNear(d.TextMiddlePoint(), XYZ(3, 10.625, 0), "text past the leader end");
    auto text = blockEntities<MText>(d)[0];
    // The value is the feature's X coordinate, not the leader's length, which is 6 here.
    EXPECT_EQ(text->Value(), "3");
    EXPECT_EQ(text->AttachmentPoint(), AttachmentPointType::MiddleLeft);
}

TEST(DimensionEntity, AngularKindsBlocks)
{
    DimensionAngular2Line twoLine;
    twoLine.UpdateBlock();
    // An update does not promise a block: the two-line kind keeps null, and the three-point kind
    // gets a block with no entities in it. Callers have to allow for both results.
    EXPECT_EQ(twoLine.GetBlock(), nullptr);
    DimensionAngular3Pt threePoint;
    threePoint.SetFirstPoint(XYZ(1, 0, 0));
    threePoint.SetSecondPoint(XYZ(0, 1, 0));
    threePoint.UpdateBlock();
    ASSERT_NE(threePoint.GetBlock(), nullptr);
    EXPECT_EQ(threePoint.GetBlock()->Entities().Count(), 0u);
}

namespace {

// A document with only the tables a dimension binds to and one block to hold it, so low
// handles stay free.
struct SmallDrawing {
    // Members are built in the order of their declaration, and the tables below take *doc, so the
    // document must stay first. They are also destroyed in reverse, so the document outlives them.
    std::unique_ptr<document::CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<document::BlockRecordsTable> blocks =
        document::BlockRecordsTable::Create(*doc);
    std::shared_ptr<document::DimensionStylesTable> styles =
        document::DimensionStylesTable::Create(*doc);
    std::shared_ptr<document::LayersTable> layers = document::LayersTable::Create(*doc);
    std::shared_ptr<document::LineTypesTable> lineTypes = document::LineTypesTable::Create(*doc);
    std::shared_ptr<BlockRecord> space = std::make_shared<BlockRecord>("SPACE");
    SmallDrawing()
    {
        styles->CreateDefaultEntries();
        layers->CreateDefaultEntries();
        lineTypes->CreateDefaultEntries();
        // Once this block is in the table, whatever is added to its entities joins the document
        // too.
        blocks->Add(space);
    }
};

} // namespace

TEST(DimensionEntity, DocumentBindingNamesTheBlock)
{
    SmallDrawing drawing;
    document::CadDocument &doc = *drawing.doc;
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5);
    d->UpdateBlock();
    // Set before joining, and the document keeps it because the handle is free. The block name
    // uses the decimal form, so 0x1F gives "*D31".
    d->SetHandle(0x1F);
    drawing.space->Entities().Add(d);
    EXPECT_EQ(d->Handle(), 0x1Fu);
    EXPECT_EQ(d->GetBlock()->Name(), "*D31");
    EXPECT_EQ(doc.BlockRecords()->operator[]("*D31"), d->GetBlock());
    // On joining, the private style is exchanged for the document's style of the same name, so
    // later changes to that style reach the dimension.
    EXPECT_EQ(d->Style(), doc.DimensionStyles()->operator[]("Standard"));
    EXPECT_EQ(d->GetBlock()->Entities().Count(), 10u);
    // The contents of the block are registered as well: they receive handles, and their layer
    // becomes the document's own object.
    EXPECT_NE(d->GetBlock()->Entities()[0]->Handle(), 0u);
    EXPECT_EQ(d->GetBlock()->Entities()[0]->GetLayer(), doc.Layers()->operator[]("defpoints"));

    // Updating inside the document keeps the record and registers the new entities.
    d->UpdateBlock();
    EXPECT_EQ(doc.BlockRecords()->operator[]("*D31"), d->GetBlock());
    for (const auto &e : d->GetBlock()->Entities().Elements()) EXPECT_EQ(e->Document(), &doc);

    // A new dimension in the document gets its block in the table.
    auto second = aligned(XYZ(0, 0, 0), XYZ(1, 0, 0), 1);
    // This one joins without a block, so the update has to create it directly in the document's
    // table, named after the handle the document has assigned.
    drawing.space->Entities().Add(second);
    second->UpdateBlock();
    EXPECT_EQ(second->GetBlock()->Name(), "*D" + std::to_string(second->Handle()));
    EXPECT_EQ(second->GetBlock()->Document(), &doc);

    // Leaving the document: private clones of style and block.
    auto style = d->Style();
    auto block = d->GetBlock();
    drawing.space->Entities().Remove(d);
    EXPECT_NE(d->Style(), style);
    EXPECT_EQ(d->Style()->Document(), nullptr);
    EXPECT_NE(d->GetBlock(), block);
    EXPECT_EQ(d->GetBlock()->Document(), nullptr);
    // The cloned block arrives with its contents, so the dimension can still be drawn without
    // another update.
    EXPECT_EQ(d->GetBlock()->Entities().Count(), 10u);
}

TEST(DimensionEntity, BindingNeverRenamesIntoATakenBlockName)
{
    document::CadDocument doc;
    auto taken = std::make_shared<BlockRecord>("TAKEN");
    doc.BlockRecords()->Add(taken);
    // Named after the handle the dimension will get.
    const uint64_t next = doc.Header()->HandleSeed();
    // The seed is read after the block was added, as that may have used up handles. Renaming the
    // block to "*D" plus that number puts it exactly where the dimension's block would go.
    taken->SetName("*D" + std::to_string(next));
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5);
    d->UpdateBlock();
    ASSERT_NO_THROW(doc.ModelSpace()->Entities().Add(d));
    // Stops the test if the handle isn't the predicted one, because then there would be no name
    // clash left to check.
    ASSERT_EQ(d->Handle(), next);
    EXPECT_NE(d->GetBlock(), taken);
    // The preferred name is taken, so the block keeps the one it came with, which is free in this
    // document.
    EXPECT_EQ(d->GetBlock()->Name(), "*D0");
    EXPECT_EQ(doc.BlockRecords()->operator[]("*D" + std::to_string(next)), taken);
    EXPECT_EQ(taken->Entities().Count(), 0u);

    // Another dimension whose own name and whose block's name are both taken joins with a
    // block of its own under a free name, and leaves the other blocks alone.
    auto later = aligned(XYZ(0, 0, 0), XYZ(3, 0, 0), 1);
    later->UpdateBlock();
    ASSERT_EQ(later->GetBlock()->Name(), "*D0");
    // 0x500 is 1280, so the preferred name is "*D1280", while the block's present name "*D0"
    // already belongs to the first dimension. Both ways out are closed.
    later->SetHandle(0x500);
    doc.BlockRecords()->Add(std::make_shared<BlockRecord>("*D1280"));
    doc.BlockRecords()->Add(std::make_shared<BlockRecord>("*D1281"));
    doc.ModelSpace()->Entities().Add(later);
    ASSERT_EQ(later->Handle(), 0x500u);
    EXPECT_NE(later->GetBlock(), d->GetBlock());
    // The number is counted up from the handle until a name is free: 1280 and 1281 are taken, so
    // it becomes 1282.
    EXPECT_EQ(later->GetBlock()->Name(), "*D1282");
    EXPECT_EQ(d->GetBlock()->Name(), "*D0");
    EXPECT_EQ(d->GetBlock()->Entities().Count(), 10u);

    // A dimension without a block whose own name is taken makes a new block under a free
    // name instead of emptying the block that holds the name.
    auto bare = aligned(XYZ(0, 0, 0), XYZ(4, 0, 0), 1);
    bare->SetHandle(0x600);
    doc.ModelSpace()->Entities().Add(bare);
    ASSERT_EQ(bare->Handle(), 0x600u);
    // Joining alone makes no block for a dimension that has none. The name is still free at this
    // point, so the user's block can take it before the first update.
    ASSERT_FALSE(doc.BlockRecords()->Contains("*D1536"));
    auto user = std::make_shared<BlockRecord>("*D1536");
    doc.BlockRecords()->Add(user);
    user->Entities().Add(std::make_shared<Line>(XYZ(0, 0, 0), XYZ(1, 1, 0)));
    bare->UpdateBlock();
    EXPECT_NE(bare->GetBlock(), user);
    EXPECT_EQ(bare->GetBlock()->Name(), "*D1537");
    // The user's line must still be there: an update empties only the dimension's own block, never
    // one that merely has the expected name.
    EXPECT_EQ(user->Entities().Count(), 1u);
    EXPECT_EQ(bare->GetBlock()->Entities().Count(), 10u);
}

TEST(DimensionEntity, CloneHoldsItsOwnStyleAndBlock)
{
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5);
    d->SetText(std::string("<> mm"));
    d->UpdateBlock();
    auto copy = std::dynamic_pointer_cast<DimensionAligned>(d->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Style(), d->Style());
    EXPECT_NE(copy->GetBlock(), d->GetBlock());
    EXPECT_EQ(copy->GetBlock()->Entities().Count(), d->GetBlock()->Entities().Count());
    EXPECT_EQ(copy->SecondPoint(), d->SecondPoint());
    EXPECT_EQ(copy->DefinitionPoint(), d->DefinitionPoint());
    EXPECT_EQ(copy->Text(), d->Text());
    // Changes the copy and then reads the original, which proves that the styles are independent
    // and not just different pointers to shared values.
    copy->Style()->SetArrowSize(1);
    EXPECT_DOUBLE_EQ(d->Style()->ArrowSize(), 0.18);
}

TEST(DimensionEntity, Transforms)
{
    math::Transform move;
    move.SetTranslation(XYZ(1, 2, 0));
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5);
    d->SetTextMiddlePoint(XYZ(5, 6, 0));
    d->ApplyTransform(move);
    expectNear(d->FirstPoint(), XYZ(1, 2, 0), "first point");
    expectNear(d->SecondPoint(), XYZ(11, 2, 0), "second point");
    expectNear(d->DefinitionPoint(), XYZ(11, 7, 0), "definition point");
    // A text point that isn't marked as user-placed is left alone, since the next update computes
    // it anyway. Once marked, it moves along from (5,6) to (6,8).
    expectNear(d->TextMiddlePoint(), XYZ(5, 6, 0), "computed text point stays");
    d->SetIsTextUserDefinedLocation(true);
    d->ApplyTransform(move);
    expectNear(d->TextMiddlePoint(), XYZ(6, 8, 0), "user text point moves");

    math::Transform turn;
    turn.SetEulerRotation(XYZ(0, 0, kPi / 2));
    DimensionOrdinate o;
    o.SetFeatureLocation(XYZ(3, 4, 0));
    o.SetLeaderEndpoint(XYZ(3, 10, 0));
    o.ApplyTransform(turn);
    // A quarter turn maps (x, y) to (-y, x), so (3,4) becomes (-4,3).
    expectNear(o.FeatureLocation(), XYZ(-4, 3, 0), "feature");
    expectNear(o.LeaderEndpoint(), XYZ(-10, 3, 0), "leader end");

    DimensionRadius r;
    r.SetAngleVertex(XYZ(2, 0, 0));
    r.ApplyTransform(move);
    expectNear(r.AngleVertex(), XYZ(3, 2, 0), "arc point");
    // The centre was never set and starts at the origin. It has to move together with the arc
    // point, otherwise the radius would no longer be 2.
    expectNear(r.DefinitionPoint(), XYZ(1, 2, 0), "centre");
    EXPECT_DOUBLE_EQ(r.Measurement(), 2);

    const math::BoundingBox box = d->GetBoundingBox();
    // After two moves the measured points are (2,4) and (12,4). The box covers these two only and
    // leaves out the definition point at y = 9.
    expectNear(box.Min(), XYZ(2, 4, 0), "box min");
    expectNear(box.Max(), XYZ(12, 4, 0), "box max");
}

TEST(DimensionEntity, WritersRegenerateTheDimensionsOfARecord)
{
    BlockRecord record("B");
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5);
    auto line = std::make_shared<Line>(XYZ(0, 0, 0), XYZ(1, 1, 0));
    record.Entities().Add(line);
    record.Entities().Add(d);
    // Goes through the entities of one record, here without a document, and gives the dimension
    // the block it lacked; the line beside it is passed over.
    UpdateDimensionBlocks(record);
    ASSERT_NE(d->GetBlock(), nullptr);
    EXPECT_EQ(d->GetBlock()->Entities().Count(), 10u);
}

TEST(DimensionEntity, DxfMapOfTheKinds)
{
    const DxfMap map = DxfMap::Create<DimensionLinear>();
    EXPECT_EQ(map.Name(), "DIMENSION");
    std::vector<std::string> markers;
    for (const auto &sub : map.SubClasses()) markers.push_back(sub.first);
    // The sections run from the base to the most derived type. A linear dimension is built on the
    // aligned one, so it carries both markers, and code 13 is found under the aligned one.
    EXPECT_EQ(markers, (std::vector<std::string>{"AcDbEntity", "AcDbDimension",
                                                 "AcDbAlignedDimension", "AcDbRotatedDimension"}));
    const auto &dimension = map.FindSubClass("AcDbDimension")->DxfProperties();
    for (int code : {280, 2, 10, 11, 12, 70, 71, 72, 41, 42, 1, 53, 51, 74, 75, 210, 3})
        EXPECT_TRUE(dimension.ContainsKey(code)) << code;
    const auto &rotated = map.FindSubClass("AcDbRotatedDimension")->DxfProperties();
    EXPECT_TRUE(rotated.ContainsKey(50));
    EXPECT_TRUE(map.FindSubClass("AcDbAlignedDimension")->DxfProperties().ContainsKey(13));

    EXPECT_EQ(rotated.At(50).ReferenceType(), document::DxfReferenceType::IsAngle);
    // Compares the whole set of marks, so code 53 has to be optional and an angle at once, with
    // nothing else added.
    EXPECT_EQ(dimension.At(53).ReferenceType(),
              document::DxfReferenceType::Optional | document::DxfReferenceType::IsAngle);

    DimensionLinear d;
    // Writing through the map goes to the same flags the setters use: 32 + 128 switches on the
    // user-placed text.
    dimension.At(70).SetValue(70, d, document::DxfValue(static_cast<int16_t>(32 + 128)));
    EXPECT_TRUE(d.IsTextUserDefinedLocation());
    // Code 3 takes the style object itself rather than its name, so a reader has to find the style
    // before it sets the value.
    dimension.At(3).SetValue(3, d, document::DxfValue(document::DxfObject(
                                       std::make_shared<DimensionStyle>("Mine"))));
    EXPECT_EQ(d.Style()->Name(), "Mine");
    // Reading code 42 gives the measurement calculated from the points: 3 and 4 make 5.
    EXPECT_DOUBLE_EQ(map.FindSubClass("AcDbDimension")->DxfProperties().At(42).GetValue(
                         *aligned(XYZ(0, 0, 0), XYZ(3, 4, 0), 1)).Get<double>(),
                     5);

    const DxfMap arc = DxfMap::Create<DimensionArc>();
    EXPECT_EQ(arc.Name(), "ARC_DIMENSION");
    const auto &arcCodes = arc.FindSubClass("AcDbArcDimension")->DxfProperties();
    // Codes 41, 70 and 71 also occur in the common dimension section, so a code identifies a
    // property only together with its subclass.
    for (int code : {13, 14, 15, 16, 17, 40, 41, 70, 71}) EXPECT_TRUE(arcCodes.ContainsKey(code));
}

// An association holds a dimension: read through its map, a dimension is taken and any other
// entity refused.
TEST(DimensionEntity, AssociationHoldsADimension)
{
    const DxfMap map = DxfMap::Create<document::DimensionAssociation>();
    const auto &codes = map.FindSubClass("AcDbDimAssoc")->DxfProperties();
    document::DimensionAssociation assoc;
    auto d = aligned(XYZ(0, 0, 0), XYZ(10, 0, 0), 5);
    // The value holds just a general object, so the check that it is a dimension is made when the
    // map sets it.
    codes.At(330).SetValue(330, assoc, document::DxfValue(document::DxfObject(d)));
    const std::shared_ptr<Dimension> held = assoc.Dimension();
    EXPECT_EQ(held, d);
    EXPECT_RAISES(ErrorKind::InvalidCast, [&] {
        codes.At(330).SetValue(330, assoc,
                               document::DxfValue(document::DxfObject(std::make_shared<Line>())));
    });
    // The refused value must not clear or replace what was held before, so the earlier dimension
    // is still there after the error.
    EXPECT_EQ(assoc.Dimension(), d);
}
