// Leaders: defaults, the hook-line rule, transforms, boxes, clones, the style through the
// document, dimension-style overrides in extended data and the DXF description.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document/dxf_map.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "entities/dimension_style_override.h"
#include "entities/leader.h"
#include "entities/line.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::DimensionStyle;
using document::DimensionStylesTable;
using document::DxfMap;
using math::Transform;
using math::XYZ;
using test_support::raised;

namespace {

std::shared_ptr<Leader> leaderThrough(std::vector<XYZ> vertices)
{
    auto l = std::make_shared<Leader>();
    l->Vertices() = std::move(vertices);
    return l;
}

const std::vector<XYZ> kHooked{XYZ(0, 0, 0), XYZ(5, 5, 0), XYZ(3, 5, 0)};

Transform rotationZ(double angle)
{
    Transform t;
    t.SetEulerRotation(XYZ(0, 0, angle));
    return t;
}

// The "ACAD" records as code:value texts.
std::vector<std::string> acadRecords(const document::CadObject &o)
{
    std::vector<std::string> out;
    for (const auto &[app, data] : o.ExtendedData().Entries())
        if (app->Name() == "ACAD")
            for (const auto &r : data->Records)
                out.push_back(std::to_string(static_cast<int>(r->Code())) + ":" +
                              r->RawValue().ToString());
    return out;
}

// A document with a dimension-style table holding "Standard".
struct Drawing {
    std::unique_ptr<document::CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<DimensionStylesTable> styles = DimensionStylesTable::Create(*doc);
    Drawing() { styles->CreateDefaultEntries(); }
};

} // namespace

TEST(LeaderEntity, Defaults)
{
    Leader l;
    ASSERT_NE(l.Style(), nullptr);
    EXPECT_EQ(l.Style()->Name(), "Standard");
    EXPECT_EQ(l.Style()->Document(), nullptr);
    EXPECT_FALSE(l.ArrowHeadEnabled());
    EXPECT_EQ(l.PathType(), LeaderPathType::StraightLineSegments);
    EXPECT_EQ(l.CreationType(), LeaderCreationType::CreatedWithoutAnnotation);
    EXPECT_EQ(l.GetHookLineDirection(), HookLineDirection::Opposite);
    EXPECT_EQ(l.Normal(), XYZ(0, 0, 1));
    EXPECT_EQ(l.HorizontalDirection(), XYZ(1, 0, 0));
    EXPECT_EQ(l.BlockOffset(), XYZ(0, 0, 0));
    EXPECT_EQ(l.AnnotationOffset(), XYZ(0, 0, 0));
    EXPECT_TRUE(l.Vertices().empty());
    EXPECT_EQ(l.AssociatedAnnotation(), nullptr);
    EXPECT_FALSE(l.HasHookline());
    EXPECT_EQ(l.GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
    EXPECT_EQ(l.GetObjectType(), document::ObjectType::LEADER);
    EXPECT_EQ(l.ObjectName(), "LEADER");
    EXPECT_EQ(l.SubclassMarker(), "AcDbLeader");

    auto style = l.Style();
    const CadException e = raised([&] { l.SetStyle(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "value");
    EXPECT_EQ(l.Style(), style);
}

TEST(LeaderEntity, HookLine)
{
    struct Case {
        const char *name;
        std::vector<XYZ> vertices;
        XYZ direction;
        bool hook;
    };
    const Case cases[] = {
        {"ends against the direction", kHooked, XYZ(1, 0, 0), true},
        {"reversed", {XYZ(0, 0, 0), XYZ(3, 5, 0), XYZ(5, 5, 0)}, XYZ(1, 0, 0), false},
        {"one vertex", {XYZ(1, 1, 0)}, XYZ(1, 0, 0), false},
        {"slanted end", {XYZ(0, 0, 0), XYZ(5, 5, 0), XYZ(3, 4, 0)}, XYZ(1, 0, 0), false},
        {"longer direction", kHooked, XYZ(7, 0, 0), true},
        {"slanted direction",
         {XYZ(0, 0, 0), XYZ(0.3, 0.7, 0.1), XYZ(0.1, 0.1, -0.3)},
         XYZ(0.2, 0.6, 0.4),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto l = leaderThrough(c.vertices);
        l->SetHorizontalDirection(c.direction);
        EXPECT_EQ(l->HasHookline(), c.hook);
    }

    for (auto [vertices, direction] :
         {std::pair{std::vector<XYZ>{XYZ(0, 0, 0), XYZ(2, 2, 0), XYZ(2, 2, 0)}, XYZ(1, 0, 0)},
          std::pair{kHooked, XYZ(0, 0, 0)}}) {
        auto l = leaderThrough(vertices);
        l->SetHorizontalDirection(direction);
        const CadException e = raised([&] { (void)l->HasHookline(); });
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidOperation);
        EXPECT_EQ(e.Message(), "Cannot calculate the angle between two vectors, if one is zero.");
    }
}

TEST(LeaderEntity, TransformMovesVerticesAndTurnsDirections)
{
    auto l = leaderThrough(kHooked);
    l->SetBlockOffset(XYZ(1, 1, 1));
    l->SetAnnotationOffset(XYZ(2, 0, 0));

    Transform move;
    move.SetTranslation(XYZ(1, 2, 3));
    l->ApplyTransform(move);
    EXPECT_EQ(l->Vertices(), (std::vector<XYZ>{XYZ(1, 2, 3), XYZ(6, 7, 3), XYZ(4, 7, 3)}));
    EXPECT_EQ(l->Normal(), XYZ(0, 0, 1));
    EXPECT_EQ(l->HorizontalDirection(), XYZ(1, 0, 0));
    EXPECT_EQ(l->BlockOffset(), XYZ(1, 1, 1));
    EXPECT_EQ(l->AnnotationOffset(), XYZ(2, 0, 0));
    EXPECT_TRUE(l->HasHookline());

    auto turned = leaderThrough(kHooked);
    turned->ApplyTransform(rotationZ(std::numbers::pi / 2));
    EXPECT_EQ(turned->HorizontalDirection(), XYZ(0, 1, 0));
    EXPECT_EQ(turned->Normal(), XYZ(0, 0, 1));
    EXPECT_NEAR(turned->Vertices()[1].X, -5, 1e-12);
    EXPECT_NEAR(turned->Vertices()[1].Y, 5, 1e-12);
    EXPECT_TRUE(turned->HasHookline());

    // Turns off the axes keep the hook line (the rounded cosine of parallel vectors often
    // lands one step beside 1).
    for (int i = 1; i <= 40; ++i) {
        auto slanted = leaderThrough(kHooked);
        slanted->ApplyTransform(rotationZ(i * 0.037));
        EXPECT_TRUE(slanted->HasHookline()) << "turn " << i * 0.037;
    }

    Transform stretch;
    stretch.SetScale(XYZ(2, 1, 1));
    auto scaled = leaderThrough(kHooked);
    scaled->ApplyTransform(stretch);
    EXPECT_EQ(scaled->Vertices()[1], XYZ(10, 5, 0));
    EXPECT_EQ(scaled->HorizontalDirection(), XYZ(1, 0, 0));
    EXPECT_TRUE(scaled->HasHookline());

    // A mirror turns the direction with the vertices, so the hook line stays.
    Transform mirror;
    mirror.SetScale(XYZ(-1, 1, 1));
    auto mirrored = leaderThrough(kHooked);
    mirrored->ApplyTransform(mirror);
    EXPECT_EQ(mirrored->Vertices()[2], XYZ(-3, 5, 0));
    EXPECT_EQ(mirrored->HorizontalDirection(), XYZ(-1, 0, 0));
    EXPECT_TRUE(mirrored->HasHookline());

    const math::BoundingBox box = leaderThrough(kHooked)->GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(0, 0, 0));
    EXPECT_EQ(box.Max(), XYZ(5, 5, 0));
}

TEST(LeaderEntity, CloneSharesNothingButTheAnnotation)
{
    Drawing d;
    auto source = leaderThrough(kHooked);
    auto note = std::make_shared<Line>();
    source->SetAssociatedAnnotation(note);
    source->SetTextHeight(2.5);
    d.doc->AddCadObject(source);
    ASSERT_EQ(source->Style(), (*d.styles)["Standard"]);

    auto clone = std::dynamic_pointer_cast<Leader>(source->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->Document(), nullptr);
    EXPECT_EQ(clone->Handle(), 0u);
    EXPECT_NE(clone->Style(), source->Style());
    EXPECT_EQ(clone->Style()->Name(), "Standard");
    EXPECT_EQ(clone->Style()->Document(), nullptr);
    EXPECT_EQ(clone->Style()->Owner(), nullptr);
    EXPECT_EQ(clone->AssociatedAnnotation(), note);
    EXPECT_EQ(clone->TextHeight(), 2.5);

    clone->Vertices()[0] = XYZ(9, 9, 9);
    clone->Vertices().push_back(XYZ(1, 1, 1));
    clone->Style()->SetArrowSize(3);
    EXPECT_EQ(source->Vertices(), kHooked);
    EXPECT_EQ(source->Style()->ArrowSize(), 0.18);
}

TEST(LeaderEntity, StyleFollowsTheDocument)
{
    Drawing d;
    auto l = std::make_shared<Leader>();
    l->SetStyle(std::make_shared<DimensionStyle>("standard"));
    d.doc->AddCadObject(l);
    const auto standard = (*d.styles)["Standard"];
    EXPECT_EQ(l->Style(), standard);
    EXPECT_EQ(d.styles->Count(), 1u);
    EXPECT_EQ(d.styles->GetReferences("Standard").size(), 1u);

    // A new style joins the table; renaming it is followed.
    auto notes = std::make_shared<DimensionStyle>("Notes");
    l->SetStyle(notes);
    EXPECT_EQ(l->Style(), notes);
    EXPECT_EQ(notes->Document(), d.doc.get());
    notes->SetName("Callouts");
    EXPECT_EQ(l->Style()->Name(), "Callouts");

    d.doc->RemoveCadObject(*l);
    EXPECT_EQ(l->Document(), nullptr);
    EXPECT_NE(l->Style(), notes);
    EXPECT_EQ(l->Style()->Name(), "Callouts");
    EXPECT_EQ(l->Style()->Document(), nullptr);
    EXPECT_TRUE(d.styles->GetReferences("Callouts").empty());

    // A style of another document joins as a copy.
    Drawing other;
    auto foreign = std::make_shared<DimensionStyle>("Foreign");
    other.styles->Add(foreign);
    auto stray = std::make_shared<Leader>();
    stray->SetStyle(foreign);
    d.doc->AddCadObject(stray);
    EXPECT_NE(stray->Style(), foreign);
    EXPECT_EQ(stray->Style(), (*d.styles)["Foreign"]);
    EXPECT_EQ(foreign->Document(), other.doc.get());
}

TEST(LeaderOverrides, WrittenAsAcadExtendedData)
{
    Leader l;
    DimensionStyle changed("Changed");
    changed.SetArrowSize(0.25);
    l.SetDimensionOverride(changed);
    EXPECT_EQ(acadRecords(l),
              (std::vector<std::string>{"1000:DSTYLE", "1002:{", "1070:41", "1040:0.25", "1002:}"}));
    EXPECT_TRUE(HasStyleOverride(l));
    const auto read = ReadStyleOverrideMap(l);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Name(), "DSTYLE");
    ASSERT_EQ(read->DxfProperties().Keys(), std::vector<int32_t>{41});
    EXPECT_EQ(read->DxfProperties().At(41).StoredValue(), document::DxfValue(0.25));

    // Writing again replaces the block; an equal style leaves only the frame.
    changed.SetArrowSize(0.18);
    changed.SetTextHeight(0.5);
    changed.SetPostFix("<> mm");
    l.SetDimensionOverride(changed);
    EXPECT_EQ(acadRecords(l), (std::vector<std::string>{"1000:DSTYLE", "1002:{", "1070:3",
                                                        "1000:<> mm", "1070:140", "1040:0.5",
                                                        "1002:}"}));
    l.SetDimensionOverride(DimensionStyle("Other"));
    EXPECT_EQ(acadRecords(l), (std::vector<std::string>{"1000:DSTYLE", "1002:{", "1002:}"}));
    EXPECT_EQ(l.ExtendedData().Count(), 1u);
}

TEST(LeaderOverrides, ReadingRefusesDamagedBlocks)
{
    using namespace document;
    auto withRecords = [](std::vector<std::shared_ptr<ExtendedDataRecord>> records) {
        auto l = std::make_shared<Leader>();
        l->ExtendedData().Add("ACAD", ExtendedData(std::move(records)));
        return l;
    };
    auto text = [](const char *s) { return std::make_shared<ExtendedDataString>(s); };
    auto code = [](int16_t c) { return std::make_shared<ExtendedDataInteger16>(c); };
    auto real = [](double v) { return std::make_shared<ExtendedDataReal>(v); };
    auto open = [] { return ExtendedDataControlString::Open(); };
    auto close = [] { return ExtendedDataControlString::Close(); };

    EXPECT_FALSE(HasStyleOverride(Leader()));
    EXPECT_FALSE(HasStyleOverride(*withRecords({text("dstyle"), open(), close()})));
    auto odd = withRecords({text("DSTYLE"), open(), code(41), close()});
    EXPECT_TRUE(HasStyleOverride(*odd));
    EXPECT_FALSE(ReadStyleOverrideMap(*odd).has_value());

    auto unknown = withRecords({text("DSTYLE"), open(), code(9999), real(1), close()});
    EXPECT_EQ(raised([&] { (void)ReadStyleOverrideMap(*unknown); }).Kind(),
              ErrorKind::KeyNotFound);
    auto twice =
        withRecords({text("DSTYLE"), open(), code(41), real(1), code(41), real(2), close()});
    EXPECT_EQ(raised([&] { (void)ReadStyleOverrideMap(*twice); }).Kind(),
              ErrorKind::DuplicateKey);
}

TEST(LeaderDxf, DescriptionAndValues)
{
    const DxfMap map = DxfMap::Create<Leader>();
    EXPECT_EQ(map.Name(), "LEADER");
    ASSERT_EQ(map.SubClassCount(), 2u);
    EXPECT_EQ(map.SubClasses()[1].first, "AcDbLeader");
    const auto &props = map.FindSubClass("AcDbLeader")->DxfProperties();
    EXPECT_EQ(props.Keys(), (std::vector<int32_t>{3, 71, 72, 73, 74, 75, 40, 41, 76, 340, 210,
                                                  220, 230, 211, 221, 231, 212, 222, 232, 213,
                                                  223, 233}));

    auto l = leaderThrough(kHooked);
    EXPECT_EQ(props.At(3).GetNamedValue(*l), document::DxfValue(std::string("Standard")));
    EXPECT_EQ(props.At(76).GetCountValue(*l), 3);
    EXPECT_EQ(props.At(75).GetValue(*l), document::DxfValue(true));
    props.At(221).SetValue(221, *l, 1.0);
    props.At(73).SetValue(73, *l, int16_t(0));
    props.At(40).SetValue(40, *l, 2.0);
    EXPECT_EQ(l->HorizontalDirection(), XYZ(1, 1, 0));
    EXPECT_EQ(l->CreationType(), LeaderCreationType::CreatedWithTextAnnotation);
    EXPECT_EQ(l->TextHeight(), 2.0);
}
