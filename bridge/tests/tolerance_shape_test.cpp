// Tolerances and shapes: defaults, style rules inside and outside a document, transforms,
// boxes, clones and their DXF maps.
#include "entities/shape.h"
#include "entities/tolerance.h"

#include <gtest/gtest.h>

#include <numbers>

#include "document/dxf_map.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::DimensionStyle;
using document::DimensionStylesTable;
using document::StyleFlags;
using document::TextStyle;
using document::TextStylesTable;
using math::BoundingBoxExtent;
using math::Transform;
using math::XYZ;

namespace {

// A quarter of a full turn in radians, so 90 degrees, and not a quarter of pi.
constexpr double kQuarter = std::numbers::pi / 2;

// The flag is what makes the style usable here: a Shape refuses a style without it, as
// StyleMustBeAShapeFile checks with plain ones.
std::shared_ptr<TextStyle> shapeFile(const std::string &name)
{
    auto style = std::make_shared<TextStyle>(name);
    style->SetFlags(StyleFlags::IsShape);
    return style;
}

// A document with dimension-style and text-style tables.
struct Drawing {
    // Must stay the first member. Members are initialised in declaration order and both table
    // initialisers dereference doc; in destruction the order is reversed, so the fixture lets go
    // of its tables before the document.
    std::unique_ptr<document::CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<DimensionStylesTable> dimStyles = DimensionStylesTable::Create(*doc);
    std::shared_ptr<TextStylesTable> textStyles = TextStylesTable::Create(*doc);
    Drawing()
    {
        // The binding test looks up "Standard" in this table, so the defaults have to exist before
        // an entity joins the document.
        dimStyles->CreateDefaultEntries();
        textStyles->CreateDefaultEntries();
    }
};

} // namespace

TEST(ToleranceEntity, DefaultsTransformAndBox)
{
    Tolerance t;
    ASSERT_NE(t.Style(), nullptr);
    EXPECT_EQ(t.Style()->Name(), "Standard");
    EXPECT_FALSE(t.Text().has_value());
    EXPECT_EQ(t.Direction(), XYZ(0, 0, 0));
    EXPECT_EQ(t.GetObjectType(), document::ObjectType::TOLERANCE);
    EXPECT_EQ(t.SubclassMarker(), "AcDbFcf");
    // A refused null must leave the earlier style in place, which the next check confirms.
    EXPECT_EQ(test_support::kindOf([&] { t.SetStyle(nullptr); }), ErrorKind::NullArgument);
    EXPECT_EQ(t.Style()->Name(), "Standard");

    // The default direction is the zero vector, which no rotation could change, so a real one is
    // set before the transforms. The translation then shifts the insertion point only; direction
    // and normal are vectors and ignore it.
    t.SetDirection(XYZ(1, 0, 0));
    t.ApplyTransform(Transform::CreateTranslation(XYZ(5, 0, 0)));
    EXPECT_EQ(t.InsertionPoint(), XYZ(5, 0, 0));
    EXPECT_EQ(t.Direction(), XYZ(1, 0, 0));
    EXPECT_EQ(t.Normal(), XYZ(0, 0, 1));
    // The turn is about the world origin, so the insertion point swings along with the direction:
    // (5,0,0) goes to (0,5,0) and (1,0,0) to (0,1,0). The normal lies on the axis and stays.
    t.ApplyTransform(Transform::CreateRotation(XYZ(0, 0, 1), kQuarter));
    EXPECT_EQ(t.Direction(), XYZ(0, 1, 0));
    EXPECT_EQ(t.InsertionPoint(), XYZ(0, 5, 0));
    EXPECT_EQ(t.Normal(), XYZ(0, 0, 1));
    // About X, +Z turns to -Y and +Y to +Z. This is the step that shows the normal following a
    // rotation.
    t.ApplyTransform(Transform::CreateRotation(XYZ(1, 0, 0), kQuarter));
    EXPECT_EQ(t.Normal(), XYZ(0, -1, 0));
    EXPECT_EQ(t.Direction(), XYZ(0, 0, 1));

    // The box collapses to the insertion point, so it says nothing about how much room the text
    // takes.
    const math::BoundingBox box = t.GetBoundingBox();
    EXPECT_EQ(box.Extent(), BoundingBoxExtent::Point);
    EXPECT_EQ(box.Min(), t.InsertionPoint());
}

TEST(ToleranceEntity, StyleFollowsTheDocumentAndLeavesItBehind)
{
    Drawing d;
    auto tolerance = std::make_shared<Tolerance>();
    tolerance->SetText("{\\Fgdt;j}%%v0.5");
    d.doc->AddCadObject(tolerance);
    // The free "Standard" became the document's own entry.
    EXPECT_EQ(tolerance->Style(), (*d.dimStyles)["Standard"]);

    // A style under another name than the one already bound, assigned while the entity is in the
    // document, to show that the setter binds styles too and not just the adding.
    auto free = std::make_shared<DimensionStyle>("ISO-25");
    tolerance->SetStyle(free);
    // Read back from the table instead of assumed to be the object passed in: the rule tested is
    // that entity and table share one style object. It also keeps the entry at hand for the checks
    // after the removal.
    auto held = (*d.dimStyles)["ISO-25"];
    EXPECT_EQ(tolerance->Style(), held);

    // A clone refers to nothing of the document.
    auto copy = std::dynamic_pointer_cast<Tolerance>(tolerance->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Style(), held);
    EXPECT_EQ(copy->Style()->Name(), "ISO-25");
    EXPECT_EQ(copy->Style()->Document(), nullptr);
    EXPECT_EQ(copy->Text(), tolerance->Text());
    // Both edits go through the copy, and the next two checks read the source, so any shared text
    // or style would show up. The new name "Mine" is also the key looked up in the second document
    // below.
    copy->SetText("changed");
    copy->Style()->SetName("Mine");
    EXPECT_EQ(tolerance->Text(), "{\\Fgdt;j}%%v0.5");
    EXPECT_EQ(held->Name(), "ISO-25");

    // The clone joins another document without complaint.
    Drawing other;
    other.doc->AddCadObject(copy);
    EXPECT_EQ(copy->Style(), (*other.dimStyles)["Mine"]);

    // Leaving the document keeps a private clone; the table entry stays behind.
    d.doc->RemoveCadObject(*tolerance);
    // After removal the entity no longer points at the table's object but at a documentless style
    // of the same name, while the entry still belongs to the first document.
    EXPECT_NE(tolerance->Style(), held);
    EXPECT_EQ(tolerance->Style()->Document(), nullptr);
    EXPECT_EQ(tolerance->Style()->Name(), "ISO-25");
    EXPECT_EQ(held->Document(), d.doc.get());
    // The same entity can join a second document because nothing ties it to the first any more;
    // its style is then found there by name.
    other.doc->AddCadObject(tolerance);
    EXPECT_EQ(tolerance->Style(), (*other.dimStyles)["ISO-25"]);
}

TEST(ShapeEntity, StyleMustBeAShapeFile)
{
    // A style that lacks the shape flag is reported with the same error kind as a null one, so
    // callers cannot tell the two apart by kind.
    EXPECT_EQ(test_support::kindOf([] { Shape{std::make_shared<TextStyle>("plain")}; }),
              ErrorKind::NullArgument);
    const CadException e = test_support::raised([] { Shape{nullptr}; });
    EXPECT_EQ(e.ParamName(), "value");

    Shape shape(shapeFile("gdt"));
    EXPECT_EQ(shape.ShapeStyle()->Name(), "gdt");
    EXPECT_EQ(shape.Size(), 1.0);
    EXPECT_EQ(shape.RelativeXScale(), 1.0);
    EXPECT_EQ(shape.ShapeIndex(), 0);
    EXPECT_EQ(shape.GetObjectType(), document::ObjectType::SHAPE);
    // The setter keeps the same rule as the constructor, and a refusal leaves "gdt" in place.
    EXPECT_EQ(test_support::kindOf([&] { shape.SetShapeStyle(std::make_shared<TextStyle>("x")); }),
              ErrorKind::NullArgument);
    EXPECT_EQ(shape.ShapeStyle()->Name(), "gdt");

    // The default constructor skips the style check, so a null style is a legal state that code
    // handling shapes has to expect.
    Shape unread;
    EXPECT_EQ(unread.ShapeStyle(), nullptr);
}

TEST(ShapeEntity, OnlyTheTranslationMovesIt)
{
    Shape shape(shapeFile("gdt"));
    shape.SetInsertionPoint(XYZ(2, 3, 0));
    shape.SetRotation(0.25);
    // Unlike a Tolerance, a Shape is not swung around the origin: a full rotation would take
    // (2,3,0) to (-3,2,0), yet the point stays, and so does the stored angle of 0.25.
    shape.ApplyTransform(Transform::CreateRotation(XYZ(0, 0, 1), kQuarter));
    EXPECT_EQ(shape.InsertionPoint(), XYZ(2, 3, 0));
    EXPECT_EQ(shape.Rotation(), 0.25);
    EXPECT_EQ(shape.Normal(), XYZ(0, 0, 1));
    shape.ApplyTransform(Transform::CreateTranslation(XYZ(1, 1, 1)));
    EXPECT_EQ(shape.InsertionPoint(), XYZ(3, 4, 1));
    // The normal does follow the rotation, from +Z to -Y, while the position remains (3,4,1), as
    // the box check below shows.
    shape.ApplyTransform(Transform::CreateRotation(XYZ(1, 0, 0), kQuarter));
    EXPECT_EQ(shape.Normal(), XYZ(0, -1, 0));
    EXPECT_EQ(shape.Size(), 1.0);
    EXPECT_EQ(shape.GetBoundingBox().Extent(), BoundingBoxExtent::Point);
    EXPECT_EQ(shape.GetBoundingBox().Max(), XYZ(3, 4, 1));
}

TEST(ShapeEntity, CloneAndDocumentBinding)
{
    Drawing d;
    auto shape = std::make_shared<Shape>(shapeFile("gdt"));
    d.doc->AddCadObject(shape);
    auto held = (*d.textStyles)["gdt"];
    EXPECT_EQ(shape->ShapeStyle(), held);

    auto copy = std::dynamic_pointer_cast<Shape>(shape->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->ShapeStyle(), held);
    EXPECT_EQ(copy->ShapeStyle()->Name(), "gdt");
    copy->SetSize(4);
    copy->ShapeStyle()->SetName("other");
    EXPECT_EQ(shape->Size(), 1.0);
    EXPECT_EQ(held->Name(), "gdt");

    d.doc->RemoveCadObject(*shape);
    EXPECT_NE(shape->ShapeStyle(), held);
    EXPECT_EQ(shape->ShapeStyle()->Document(), nullptr);
    // The private clone has to keep the shape flag, or it would no longer meet the rule that
    // SetShapeStyle enforces.
    EXPECT_TRUE(shape->ShapeStyle()->IsShapeFile());

    // A shape read without its style yet clones as such.
    Shape unread;
    auto bare = std::dynamic_pointer_cast<Shape>(unread.Clone());
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->ShapeStyle(), nullptr);
}

TEST(ToleranceShapeDxf, MarkersAndCodes)
{
    const document::DxfMap tolerance = document::DxfMap::Create<Tolerance>();
    EXPECT_EQ(tolerance.Name(), "TOLERANCE");
    ASSERT_NE(tolerance.FindSubClass("AcDbFcf"), nullptr);
    // Comparing whole vectors fixes the order of the codes as well as the set. The order is not
    // ascending: the text, code 1, comes last.
    EXPECT_EQ(tolerance.FindSubClass("AcDbFcf")->DxfProperties().Keys(),
              (std::vector<int32_t>{3, 10, 20, 30, 11, 21, 31, 210, 220, 230, 1}));
    const document::DxfMap shape = document::DxfMap::Create<Shape>();
    EXPECT_EQ(shape.Name(), "SHAPE");
    ASSERT_NE(shape.FindSubClass("AcDbShape"), nullptr);
    EXPECT_EQ(shape.FindSubClass("AcDbShape")->DxfProperties().Keys(),
              (std::vector<int32_t>{2, 10, 20, 30, 40, 41, 50, 51, 39, 210, 220, 230}));

    Tolerance t;
    const auto &props = tolerance.FindSubClass("AcDbFcf")->DxfProperties();
    // The map is built from the type alone, so the entity to write to is passed with each call.
    props.At(1).SetValue(1, t, std::string("frame"));
    EXPECT_EQ(t.Text(), "frame");
    // Code 3 yields the name of the style, not the style object.
    EXPECT_EQ(props.At(3).GetNamedValue(t), document::DxfValue(std::string("Standard")));
}
