// Single-line and multi-line texts and attributes: transforms (reflections keep the text
// readable), line splitting, style binding, attribute copies, clones and DXF maps; texts
// carried by rotations and scales are checked against python3-ezdxf run as an outside
// reference.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "document/dxf_map.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "entities/attribute.h"
#include "entities/mtext.h"
#include "entities/text_entity.h"
#include "exception_support.h"
#include "ezdxf_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::CadDocument;
using document::DxfMap;
using document::TextStyle;
using document::TextStylesTable;
using math::Matrix4;
using math::Transform;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;
// Multiplying degrees by this gives radians, the unit in which the entities hold their angles.
constexpr double kDeg = kPi / 180;

::testing::AssertionResult near(const XYZ &a, const XYZ &b, double tol = 1e-9)
{
    // The tolerance applies to each coordinate separately and is inclusive. A NaN coordinate makes
    // its comparison false, so it fails and never passes by accident.
    if (std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol && std::fabs(a.Z - b.Z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " vs " << b.ToString();
}

Transform matrix(const Matrix4 &m) { return Transform(m); }

// x' = x + k y.
Matrix4 shear(double k)
{
    // Starts from a copy of the identity and puts k where y feeds into x. With k = 20 the point
    // (1, 2, 0) goes to (1 + 20 * 2, 2, 0) = (41, 2, 0).
    Matrix4 m = Matrix4::Identity;
    m.M10 = k;
    return m;
}

// A document with a text-style table holding "Standard".
struct Drawing {
    // The order of these two members matters: the table is created from the document, and members
    // are initialised in the order they are declared.
    std::unique_ptr<CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<TextStylesTable> styles = TextStylesTable::Create(*doc);
    Drawing() { styles->CreateDefaultEntries(); }
};

} // namespace

// Runs one text through several transforms and checks each property it ends up with. Reflections
// must come out as changed alignment and not as mirror-written text.
TEST(TextEntityTest, TransformsCarryPointsAndShape)
{
    // A row holds the transform and the full state expected after it, with angles in radians.
    struct Case {
        const char *name;
        Transform transform;
        XYZ insert, alignment;
        double rotation, height, widthFactor, oblique;
        TextHorizontalAlignment horizontal;
        TextVerticalAlignmentType vertical;
    };
    using H = TextHorizontalAlignment;
    using V = TextVerticalAlignmentType;
    // The text: insert (1,2,0), alignment (4,2,0), height 2.5, width 0.8, bottom left.
    const Case cases[] = {
        {"scale 2", Transform::CreateScaling(XYZ(2, 2, 2)), {2, 4, 0}, {8, 4, 0}, 0, 5, 0.8, 0,
         H::Left, V::Bottom},
        {"turn about Z", Transform::CreateRotation(XYZ::AxisZ, kPi / 2), {-2, 1, 0}, {-2, 4, 0},
         kPi / 2, 2.5, 0.8, 0, H::Left, V::Bottom},
        {"translation", Transform::CreateTranslation(XYZ(1, 1, 0)), {2, 3, 0}, {5, 3, 0}, 0, 2.5,
         0.8, 0, H::Left, V::Bottom},
        // Mirrored about Y: read from the other end, right-aligned, a full turn.
        {"mirror X", matrix(Matrix4::CreateScale(XYZ(-1, 1, 1))), {-1, 2, 0}, {-4, 2, 0},
         2 * kPi, 2.5, 0.8, 0, H::Right, V::Bottom},
        // Mirrored about X: upside down becomes top-aligned.
        {"mirror Y", matrix(Matrix4::CreateScale(XYZ(1, -1, 1))), {1, -2, 0}, {4, -2, 0}, 0,
         2.5, 0.8, 0, H::Left, V::Top},
        // Stretched along X: only the width grows.
        {"stretch X", matrix(Matrix4::CreateScale(XYZ(3, 1, 1))), {3, 2, 0}, {12, 2, 0}, 0, 2.5,
         2.4, 0, H::Left, V::Bottom},
        // A strong shear slants the text beyond the limit.
        {"shear", matrix(shear(20)),
         {41, 2, 0}, {44, 2, 0}, 0, std::cos(85 * kDeg) * std::hypot(50, 2.5),
         2 / (std::cos(85 * kDeg) * std::hypot(50, 2.5)), 85 * kDeg, H::Left, V::Bottom},
    };
    // The shear row is worked out from the height vector: (0, 2.5) goes to (50, 2.5), about 87
    // degrees from upright, which is held at 85. The height is then cos 85° times the length
    // 50.06, about 4.36. The width 0.8 * 2.5 = 2 is unchanged, so the factor becomes 2 / 4.36,
    // about 0.46.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextEntity text("abc");
        text.SetInsertPoint({1, 2, 0});
        text.SetAlignmentPoint({4, 2, 0});
        text.SetHeight(2.5);
        text.SetWidthFactor(0.8);
        // Bottom is set because it has an opposite: a flip across the X axis has to show as Top.
        text.SetVerticalAlignment(V::Bottom);
        text.ApplyTransform(c.transform);
        EXPECT_TRUE(near(text.InsertPoint(), c.insert));
        EXPECT_TRUE(near(text.AlignmentPoint(), c.alignment));
        // Compared without reducing to one turn, so the mirrored row must give 2π and not 0. Its
        // direction is carried to π, and reading from the other end adds another π.
        EXPECT_NEAR(text.Rotation(), c.rotation, 1e-12);
        EXPECT_NEAR(text.Height(), c.height, 1e-9);
        // The factor is relative to the height, so an even scale by 2 leaves 0.8, while a stretch
        // by 3 along X alone gives 2.4.
        EXPECT_NEAR(text.WidthFactor(), c.widthFactor, 1e-9);
        EXPECT_NEAR(text.ObliqueAngle(), c.oblique, 1e-12);
        EXPECT_EQ(text.HorizontalAlignment(), c.horizontal);
        EXPECT_EQ(text.VerticalAlignment(), c.vertical);
        // In each row the normal stays on +Z, for the reflections too: the flip is absorbed by
        // alignment and rotation.
        EXPECT_TRUE(near(text.Normal(), XYZ::AxisZ));
    }
}

// Text that is already backward turns readable when mirrored, so the reflection is used up by
// clearing the flag and the horizontal alignment stays as it was.
TEST(TextEntityTest, BackwardTextLosesItsFlagWhenMirrored)
{
    using H = TextHorizontalAlignment;
    // Left stands for text placed from one point and Fit for text stretched between two; only
    // their final rotation differs.
    for (H h : {H::Left, H::Fit}) {
        TextEntity text;
        text.SetMirror(TextMirrorFlag::Backward);
        text.SetHorizontalAlignment(h);
        text.ApplyTransform(matrix(Matrix4::CreateScale(XYZ(-1, 1, 1))));
        EXPECT_EQ(text.Mirror(), TextMirrorFlag::None);
        EXPECT_EQ(text.HorizontalAlignment(), h);
        // Fitted text spans its two points, so it keeps the carried direction.
        EXPECT_NEAR(text.Rotation(), h == H::Fit ? kPi : 2 * kPi, 1e-12);
    }
    // Without a reflection the flag stays.
    TextEntity text;
    text.SetMirror(TextMirrorFlag::Backward);
    // A pure turn keeps the handedness, so it must add its angle and touch nothing else.
    text.ApplyTransform(Transform::CreateRotation(XYZ::AxisZ, 1.0));
    EXPECT_EQ(text.Mirror(), TextMirrorFlag::Backward);
    EXPECT_NEAR(text.Rotation(), 1.0, 1e-12);
}

// Attributes get their own check because the swap must act on the value that the attribute's own
// getter and setter use. Only the vertical side changes in a flip across the X axis.
TEST(TextEntityTest, AttributesSwapTheirOwnVerticalAlignment)
{
    AttributeEntity attribute;
    attribute.SetVerticalAlignment(TextVerticalAlignmentType::Top);
    attribute.ApplyTransform(matrix(Matrix4::CreateScale(XYZ(1, -1, 1))));
    EXPECT_EQ(attribute.VerticalAlignment(), TextVerticalAlignmentType::Bottom);
    EXPECT_EQ(attribute.HorizontalAlignment(), TextHorizontalAlignment::Left);
}

// Neither kind of text measures its letters here: the box collapses to a single point, so it says
// nothing about the space the text takes up.
TEST(TextEntityTest, BoxIsTheInsertionPoint)
{
    TextEntity text;
    text.SetInsertPoint({3, 4, 5});
    MText mtext;
    mtext.SetInsertPoint({-1, 2, 0});
    // Shared checks for both kinds come first; where each point lies is checked after the loop,
    // since the two texts sit in different places.
    for (const math::BoundingBox &box : {text.GetBoundingBox(), mtext.GetBoundingBox()}) {
        EXPECT_EQ(box.Extent(), math::BoundingBoxExtent::Point);
        EXPECT_TRUE(near(box.Min(), box.Max()));
    }
    EXPECT_TRUE(near(text.GetBoundingBox().Min(), {3, 4, 5}));
    EXPECT_TRUE(near(mtext.GetBoundingBox().Min(), {-1, 2, 0}));
}

// For this entity the alignment point is a direction, not a position, and the rotation is worked
// out from it: (0, 1, 0) gives a quarter turn.
TEST(MTextTest, RotationFollowsTheDirection)
{
    MText text;
    EXPECT_EQ(text.Rotation(), 0);
    text.SetAlignmentPoint({0, 1, 0});
    EXPECT_NEAR(text.Rotation(), kPi / 2, 1e-15);
}

// The counterpart of the single-line cases: the attachment point takes the place of the two
// alignments, and a direction vector takes the place of the angle.
TEST(MTextTest, TransformsTurnTheDirectionAndSwapTheAttachment)
{
    using A = AttachmentPointType;
    // Holds the attachment before and after, since that is the part a reflection changes, followed
    // by the expected position, direction and size.
    struct Case {
        const char *name;
        Transform transform;
        A before, after;
        XYZ insert, direction;
        double height, width;
    };
    // Scaling by 2 about (1, 0, 0) moves (1, 2, 0) to (1, 4, 0): the distance from the centre
    // doubles, here only in y. Height and width double too, but the direction must stay of unit
    // length.
    const Case cases[] = {
        {"mirror Y", matrix(Matrix4::CreateScale(XYZ(1, -1, 1))), A::TopLeft, A::BottomLeft,
         {1, -2, 0}, {1, 0, 0}, 2, 10},
        {"mirror Y, middle", matrix(Matrix4::CreateScale(XYZ(1, -1, 1))), A::MiddleRight,
         A::MiddleRight, {1, -2, 0}, {1, 0, 0}, 2, 10},
        {"mirror X", matrix(Matrix4::CreateScale(XYZ(-1, 1, 1))), A::TopLeft, A::TopRight,
         {-1, 2, 0}, {1, 0, 0}, 2, 10},
        {"mirror X, centre", matrix(Matrix4::CreateScale(XYZ(-1, 1, 1))), A::BottomCenter,
         A::BottomCenter, {-1, 2, 0}, {1, 0, 0}, 2, 10},
        {"turn about Z", Transform::CreateRotation(XYZ::AxisZ, kPi / 2), A::TopLeft, A::TopLeft,
         {-2, 1, 0}, {0, 1, 0}, 2, 10},
        {"scale 2 about a point", Transform::CreateScaling(XYZ(2, 2, 2), XYZ(1, 0, 0)),
         A::BottomRight, A::BottomRight, {1, 4, 0}, {1, 0, 0}, 4, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MText text("x");
        text.SetInsertPoint({1, 2, 0});
        text.SetHeight(2);
        text.SetRectangleWidth(10);
        text.SetAttachmentPoint(c.before);
        text.ApplyTransform(c.transform);
        // A flip across X swaps top with bottom and one across Y swaps left with right, while
        // middle and centre positions map to themselves.
        EXPECT_EQ(text.AttachmentPoint(), c.after);
        EXPECT_TRUE(near(text.InsertPoint(), c.insert));
        // No direction is set above, so the default +X is what gets carried. Mirroring along X
        // leaves it at +X and not at -X, which keeps the text readable.
        EXPECT_TRUE(near(text.AlignmentPoint(), c.direction));
        EXPECT_NEAR(text.Height(), c.height, 1e-12);
        EXPECT_NEAR(text.RectangleWidth(), c.width, 1e-12);
    }
}

// A line ends at a carriage return, a line feed, the two together or the code \P. Splitting never
// drops empty lines, so n breaks give n + 1 entries.
TEST(MTextTest, SplitsLinesAtEveryBreak)
{
    struct Case {
        const char *value;
        std::vector<std::string> lines;
    };
    // The pair CR LF counts as one break but a lone CR as another, so CR CR LF makes two breaks
    // and three lines. The code is case sensitive: \p stays in the text. An empty value still
    // gives one empty line.
    const Case cases[] = {
        {"a\r\nb\\Pc", {"a", "b", "c"}},
        {"", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"\r\r\n", {"", "", ""}},
        {"x\\py\\P", {"x\\py", ""}},
    };
    for (const Case &c : cases) {
        MText text(c.value);
        EXPECT_EQ(text.GetTextLines(), c.lines) << c.value;
    }
    // The plain form also strips braces and the \H height code, and still splits at \P outside the
    // group.
    MText formatted("{\\H2x;big}\\Psmall");
    EXPECT_EQ(formatted.GetPlainTextLines(), (std::vector<std::string>{"big", "small"}));
}

// Follows a style through an entity's life: alone, joining a document, changed while inside, its
// table entry removed, leaving, and arriving from another document. Inside a document an entity
// must point at the table's own entry.
TEST(TextStyleBindingTest, StylesBindToTheDocumentAndLeaveAsCopies)
{
    TextEntity text;
    MText mtext;
    EXPECT_EQ(text.Style()->Name(), "Standard");
    // The plus sign turns each lambda into a plain function pointer; without it the two would have
    // different types and could not share one list.
    for (auto set : {+[](TextEntity &t, MText &) { t.SetStyle(nullptr); },
                     +[](TextEntity &, MText &m) { m.SetStyle(nullptr); }}) {
        ostrel::CadException e = test_support::raised([&] { set(text, mtext); });
        EXPECT_EQ(e.Kind(), ostrel::ErrorKind::NullArgument);
        EXPECT_EQ(e.ParamName(), "value");
    }

    Drawing d;
    auto bound = std::make_shared<TextEntity>();
    bound->SetStyle(std::make_shared<TextStyle>("Notes"));
    auto boundM = std::make_shared<MText>();
    // Two separate style objects whose names differ only in case. Adding the first text brings
    // Notes into the table, and the second must then join that entry and not make another.
    boundM->SetStyle(std::make_shared<TextStyle>("notes"));
    d.doc->AddCadObject(bound);
    d.doc->AddCadObject(boundM);
    // The entry is fetched from the table and not taken from the objects made above, so the checks
    // hold whether the table adopts the given style or a copy.
    const auto notes = (*d.styles)["Notes"];
    ASSERT_TRUE(notes);
    EXPECT_EQ(bound->Style(), notes);
    EXPECT_EQ(boundM->Style(), notes);

    // Set inside the document: the table's entry of that name.
    bound->SetStyle(std::make_shared<TextStyle>("STANDARD"));
    // The new style object is only used for its name: the text ends on the existing entry,
    // although the case differs.
    EXPECT_EQ(bound->Style(), (*d.styles)["Standard"]);
    // A removed style sends its users to the default one.
    d.styles->Remove("Notes");
    // Only the multi-line text still used Notes at this point, as the other had just moved to
    // Standard.
    EXPECT_EQ(boundM->Style(), (*d.styles)["Standard"]);

    // Leaving the document leaves a detached copy behind.
    d.doc->RemoveCadObject(*bound);
    // The copy keeps the name but has no document, so later edits to the removed text's style
    // cannot reach the drawing's table.
    EXPECT_NE(bound->Style(), (*d.styles)["Standard"]);
    EXPECT_EQ(bound->Style()->Document(), nullptr);
    EXPECT_EQ(bound->Style()->Name(), "Standard");

    // A style of another document joins as a copy.
    Drawing other;
    auto foreign = std::make_shared<TextStyle>("Foreign");
    other.styles->Add(foreign);
    auto visitor = std::make_shared<TextEntity>();
    visitor->SetStyle(foreign);
    d.doc->AddCadObject(visitor);
    // Looked up by name in the receiving table, which had no such entry until the text was added.
    EXPECT_EQ(visitor->Style(), (*d.styles)["Foreign"]);
    EXPECT_NE(visitor->Style(), foreign);
    // The source drawing must keep its own entry: joining copies the style and does not move it.
    EXPECT_EQ((*other.styles)["Foreign"], foreign);
}

// Goes from definition to attribute and back again, then repeats the first step with a registered
// definition, because style sharing depends on document membership.
TEST(AttributeTest, AttributesAndDefinitionsCopyEachOther)
{
    // Values are chosen away from the defaults so that a field forgotten by the copying
    // constructor shows up as a difference.
    AttributeDefinition definition;
    definition.SetTag("NO");
    definition.SetPrompt("Number?");
    definition.SetValue("42");
    definition.SetInsertPoint({1, 2, 3});
    definition.SetAlignmentPoint({5, 2, 3});
    definition.SetHeight(3.5);
    definition.SetRotation(0.25);
    definition.SetFlags(AttributeFlags::Preset);
    definition.SetAttributeType(AttributeType::MultiLine);
    definition.SetVerticalAlignment(TextVerticalAlignmentType::Top);
    definition.SetHorizontalAlignment(TextHorizontalAlignment::Center);
    definition.SetVersion(3);
    definition.SetIsLocked(true);
    definition.SetColor(document::Color(3));
    definition.SetLayer(std::make_shared<document::Layer>("Marks"));
    auto style = std::make_shared<TextStyle>("Notes");
    definition.SetStyle(style);
    definition.SetMText(std::make_shared<MText>("line 1\\Pline 2"));

    // The attribute is built straight from the definition and belongs to no document, even when
    // its source does.
    AttributeEntity attribute(definition);
    EXPECT_EQ(attribute.Tag(), "NO");
    EXPECT_EQ(attribute.Value(), "42");
    EXPECT_TRUE(near(attribute.InsertPoint(), {1, 2, 3}));
    EXPECT_TRUE(near(attribute.AlignmentPoint(), {5, 2, 3}));
    EXPECT_EQ(attribute.Height(), 3.5);
    EXPECT_EQ(attribute.Rotation(), 0.25);
    EXPECT_EQ(attribute.Flags(), AttributeFlags::Preset);
    EXPECT_EQ(attribute.GetAttributeType(), AttributeType::MultiLine);
    EXPECT_EQ(attribute.VerticalAlignment(), TextVerticalAlignmentType::Top);
    EXPECT_EQ(attribute.HorizontalAlignment(), TextHorizontalAlignment::Center);
    EXPECT_EQ(attribute.Version(), 3);
    EXPECT_TRUE(attribute.IsLocked());
    EXPECT_EQ(attribute.GetColor().Index(), 3);
    EXPECT_EQ(attribute.GetLayer()->Name(), "Marks");
    // Both detached: the style is shared.
    EXPECT_EQ(attribute.Style(), style);
    ASSERT_TRUE(attribute.GetMText());
    // A different pointer with the same value shows a deep copy, so editing the attribute's text
    // cannot change the definition.
    EXPECT_NE(attribute.GetMText(), definition.GetMText());
    EXPECT_EQ(attribute.GetMText()->Value(), "line 1\\Pline 2");

    // The way back loses two things: the prompt, which is empty, and the multi-line text, which is
    // not carried although the attribute has one.
    AttributeDefinition back(attribute);
    EXPECT_EQ(back.Tag(), "NO");
    EXPECT_EQ(back.Prompt(), "");
    EXPECT_EQ(back.GetMText(), nullptr);
    EXPECT_EQ(back.VerticalAlignment(), TextVerticalAlignmentType::Top);

    // A style of a document the new attribute does not belong to is copied.
    Drawing d;
    auto registered = std::make_shared<AttributeDefinition>();
    registered->SetStyle(std::make_shared<TextStyle>("Bound"));
    // Joining the document binds the style to the table, and from here on sharing it would tie a
    // detached attribute to that table's entry.
    d.doc->AddCadObject(registered);
    AttributeEntity fromRegistered(*registered);
    EXPECT_NE(fromRegistered.Style(), registered->Style());
    EXPECT_EQ(fromRegistered.Style()->Name(), "Bound");
    // Having no document proves that the copy was not registered in the source's table under the
    // same name.
    EXPECT_EQ(fromRegistered.Style()->Document(), nullptr);
}

// Each block changes the clone and then reads the original, so anything still shared between them,
// such as a style, an inner text or column data, shows as a change in the original.
TEST(TextCloneTest, ClonesOwnTheirState)
{
    auto text = std::make_shared<TextEntity>("a");
    auto textClone = document::CloneTyped(*text);
    textClone->SetValue("b");
    // The style is reached through the clone; a shared pointer here would give the original's
    // style height 7 as well.
    textClone->Style()->SetHeight(7);
    EXPECT_EQ(text->Value(), "a");
    EXPECT_EQ(text->Style()->Height(), 0);

    AttributeDefinition definition;
    definition.SetTag("A");
    definition.SetMText(std::make_shared<MText>("m"));
    auto defClone = document::CloneTyped(definition);
    defClone->SetTag("B");
    defClone->SetPrompt("p");
    // The inner text is an object of its own and needs cloning too: copying just the pointer would
    // let this edit through to the definition.
    defClone->GetMText()->SetValue("changed");
    EXPECT_EQ(definition.Tag(), "A");
    EXPECT_EQ(definition.Prompt(), "");
    EXPECT_EQ(definition.GetMText()->Value(), "m");
    // The clone must keep its exact type and not fall back to the plain text it is built upon.
    EXPECT_EQ(defClone->GetObjectType(), document::ObjectType::ATTDEF);

    // Made from the definition after the clone was edited, so it also starts from the unchanged
    // values.
    AttributeEntity attribute(definition);
    auto attClone = document::CloneTyped(attribute);
    attClone->SetVerticalAlignment(TextVerticalAlignmentType::Middle);
    attClone->GetMText()->SetHeight(9);
    EXPECT_EQ(attribute.VerticalAlignment(), TextVerticalAlignmentType::Baseline);
    EXPECT_EQ(attribute.GetMText()->Height(), 1.0);

    MText mtext("m");
    mtext.ColumnData()->SetColumnType(ColumnType::StaticColumns);
    mtext.ColumnData()->Heights = {1, 2};
    auto mClone = document::CloneTyped(mtext);
    // Stops the test if both share one column object, as the edits below would then act on the
    // original and the later failures would only repeat that.
    ASSERT_NE(mClone->ColumnData(), mtext.ColumnData());
    mClone->ColumnData()->Heights.push_back(3);
    mClone->ColumnData()->ColumnCount = 4;
    mClone->Style()->SetName("Other");
    // The clone gained a third height, so a list of two here shows that the vector itself was
    // copied along with its owner.
    EXPECT_EQ(mtext.ColumnData()->Heights, (std::vector<double>{1, 2}));
    EXPECT_EQ(mtext.ColumnData()->ColumnCount, 0);
    EXPECT_EQ(mtext.Style()->Name(), "Standard");
    EXPECT_TRUE(mClone->HasColumns());
    mtext.SetColumnData(nullptr);
    EXPECT_FALSE(mtext.HasColumns());
    // Column data may be absent, and cloning has to carry the null over without reading through
    // it.
    EXPECT_EQ(document::CloneTyped(mtext)->ColumnData(), nullptr);

    // Column data can also be cloned by itself, outside a text, with the same independence.
    TextColumnData columns;
    columns.Heights = {5};
    auto columnsClone = columns.Clone();
    columnsClone->Heights[0] = 6;
    EXPECT_EQ(columns.Heights[0], 5);
}

namespace {

// Keeps the order in which the map lists its subclasses, so callers compare the sequence as well
// as the names.
std::vector<std::string> markers(const DxfMap &map)
{
    std::vector<std::string> names;
    for (const auto &s : map.SubClasses()) names.push_back(s.first);
    return names;
}

// Every value the maps carry, read from one object and written to another through the
// reader's form; the second must then give the same values.
template <class T> void expectMapRoundTrip(const T &source, T &target)
{
    // The map is made from the type alone and then used on both objects, so reading and writing go
    // through the same property entries.
    const DxfMap map = DxfMap::Create<T>();
    for (const auto &[marker, classMap] : map.SubClasses()) {
        // The common entity section is left out; only the sections of the text classes themselves
        // are carried and compared.
        if (marker == "AcDbEntity") continue;
        for (int32_t code : classMap->DxfProperties().Keys()) {
            const auto &p = classMap->DxfProperties().At(code);
            const auto type = p.ReferenceType();
            // The flags can be combined, so each is tested by its bit. Names and ignored codes are
            // not written to the target, but the second loop still compares them: both objects
            // must already agree there, as with two default Standard styles.
            if ((static_cast<int>(type) & static_cast<int>(document::DxfReferenceType::Name)) ||
                (static_cast<int>(type) & static_cast<int>(document::DxfReferenceType::Ignored)))
                continue;
            // Colour words and transparency have no raw form on these codes.
            if (p.GetRawValue(code, source).Empty()) continue;
            // Caught for each code so that one failing setter is reported with its marker and
            // number and the remaining codes are still tried.
            try {
                p.SetValue(code, static_cast<document::CadObject &>(target),
                           p.GetRawValue(code, source));
            } catch (const ostrel::CadException &e) {
                ADD_FAILURE() << marker << " " << code << ": " << e.what();
            }
        }
        // A separate loop that runs once a section is fully written, so a code whose setter
        // disturbs the value of an earlier code is caught.
        for (int32_t code : classMap->DxfProperties().Keys()) {
            const auto &p = classMap->DxfProperties().At(code);
            // Compared as text, which lets values of different kinds go through one check and
            // shows both readable forms on failure.
            EXPECT_EQ(p.GetRawValue(code, target).ToString(), p.GetRawValue(code, source).ToString())
                << marker << " " << code;
        }
    }
}

} // namespace

// The marker lists are compared in order. Attributes and their definitions reuse the AcDbText
// section and add one of their own after it.
TEST(TextDxfMapTest, RecordsHaveTheirMarkers)
{
    const DxfMap text = DxfMap::Create<TextEntity>();
    EXPECT_EQ(text.Name(), "TEXT");
    EXPECT_EQ(markers(text), (std::vector<std::string>{"AcDbEntity", "AcDbText"}));
    // Code 7 is the style: a reference by name that may be left out. The Name bit is what makes
    // the round trip above skip writing it.
    EXPECT_EQ(text.FindSubClass("AcDbText")->DxfProperties().At(7).ReferenceType(),
              document::DxfReferenceType::Name | document::DxfReferenceType::Optional);

    const DxfMap attrib = DxfMap::Create<AttributeEntity>();
    EXPECT_EQ(attrib.Name(), "ATTRIB");
    EXPECT_EQ(markers(attrib),
              (std::vector<std::string>{"AcDbEntity", "AcDbText", "AcDbAttribute"}));

    const DxfMap attdef = DxfMap::Create<AttributeDefinition>();
    EXPECT_EQ(attdef.Name(), "ATTDEF");
    EXPECT_EQ(markers(attdef),
              (std::vector<std::string>{"AcDbEntity", "AcDbText", "AcDbAttributeDefinition"}));

    const DxfMap mtext = DxfMap::Create<MText>();
    EXPECT_EQ(mtext.Name(), "MTEXT");
    EXPECT_EQ(markers(mtext), (std::vector<std::string>{"AcDbEntity", "AcDbMText"}));
}

// Each source is filled with values unlike the defaults and each target is fresh, so a code that
// carries nothing leaves a visible difference.
TEST(TextDxfMapTest, MapsCarryEveryValueBetweenObjects)
{
    TextEntity text("abc");
    text.SetInsertPoint({1, 2, 3});
    text.SetAlignmentPoint({4, 5, 6});
    text.SetNormal({0, 1, 0});
    text.SetThickness(0.5);
    text.SetHeight(2);
    text.SetWidthFactor(0.7);
    text.SetRotation(0.3);
    text.SetObliqueAngle(0.1);
    text.SetMirror(TextMirrorFlag::UpsideDown);
    text.SetHorizontalAlignment(TextHorizontalAlignment::Fit);
    text.SetVerticalAlignment(TextVerticalAlignmentType::Top);
    TextEntity textTarget;
    expectMapRoundTrip(text, textTarget);

    AttributeDefinition definition;
    definition.SetTag("T");
    definition.SetPrompt("P");
    definition.SetFlags(AttributeFlags::Verify);
    definition.SetAttributeType(AttributeType::ConstantMultiLine);
    definition.SetVerticalAlignment(TextVerticalAlignmentType::Middle);
    definition.SetVersion(2);
    AttributeDefinition definitionTarget;
    expectMapRoundTrip(definition, definitionTarget);
    // Checked through the getter as well, because the map comparison only reads back what the map
    // itself wrote and would miss a value stored in the wrong place.
    EXPECT_EQ(definitionTarget.VerticalAlignment(), TextVerticalAlignmentType::Middle);

    MText mtext("m");
    mtext.SetInsertPoint({1, 2, 3});
    mtext.SetAlignmentPoint({0, 1, 0});
    mtext.SetHeight(3);
    mtext.SetRectangleWidth(20);
    mtext.SetLineSpacing(1.5);
    mtext.SetBackgroundScale(2);
    mtext.SetRectangleHeight(8);
    mtext.SetBackgroundColor(document::Color(200, 100, 50));
    mtext.SetAttachmentPoint(AttachmentPointType::MiddleCenter);
    mtext.SetDrawingDirection(DrawingDirectionType::ByStyle);
    mtext.SetLineSpacingStyle(LineSpacingStyleType::Exact);
    mtext.SetBackgroundFillFlags(BackgroundFillFlags::TextFrame);
    mtext.SetBackgroundTransparency(document::Transparency(40));
    MText mtextTarget;
    expectMapRoundTrip(mtext, mtextTarget);
}

namespace {

// The shorter way round between two angles, from 0 to π. For 0.1 and 2π - 0.1 the plain difference
// is 2π - 0.2, and the result is 0.2. It lets a full turn count as equal to zero.
double angleGap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 2 * kPi);
    return std::min(d, 2 * kPi - d);
}

} // namespace

// One Python script is built for all cases and run once, and its printed numbers are then read
// back while the same cases run here. Both sides must go through the cases in the same order and
// use the same input values.
TEST(TextEzdxfTest, CarriedTextsAgree)
{
    struct Case {
        const char *name;
        Matrix4 matrix;
    };
    const Case cases[] = {
        {"about X", Matrix4::CreateFromAxisAngle(XYZ::AxisX, 0.8)},
        {"about Y", Matrix4::CreateFromAxisAngle(XYZ::AxisY, -1.3)},
        {"about (1,2,3)", Matrix4::CreateFromAxisAngle(XYZ(1, 2, 3), 0.9)},
        {"scale and move", Matrix4::CreateTranslation(XYZ(3, -2, 1)) * Matrix4::CreateScale(2.5)},
        {"stretch", Matrix4::CreateScale(XYZ(1, 3, 1))},
    };
    // The second normal is a tilted unit vector, since 0.36 + 0.64 = 1, so the text's own plane
    // differs from the world's XY plane.
    const XYZ normals[] = {XYZ::AxisZ, XYZ(0.6, 0, 0.8)};

    std::ostringstream py;
    // Seventeen significant digits are enough for a double to survive being written as text and
    // read again; fewer would put rounding into the comparison.
    py.precision(17);
    py << "import ezdxf, math\nfrom ezdxf.math import Matrix44\n"
          "doc = ezdxf.new()\nmsp = doc.modelspace()\n"
          "def show(v): print(repr(v.x), repr(v.y), repr(v.z))\n";
    // Writes the block for one matrix and one normal. Each block prints 21 numbers: 13 for the
    // text and 8 for the multi-line text, which is exactly what the reading loop takes for one
    // pass.
    for (const Case &c : cases)
        for (const XYZ &n : normals) {
            py << "m = Matrix44([";
            // The sixteen elements go out in the matrix's own index order, and Matrix44 takes them
            // as one flat list.
            for (int k = 0; k < 16; ++k) py << (k ? "," : "") << c.matrix[k];
            py << "])\n"
               << "t = msp.add_text('abc', dxfattribs={'insert': (1, 2, 0.5), 'align_point': (4, 3, "
                  "0.5), 'height': 2.5, 'width': 0.8, 'rotation': 20, 'oblique': 10, "
                  "'extrusion': ("
               << n.X << "," << n.Y << "," << n.Z
               << ")})\nt.transform(m)\nshow(t.dxf.insert)\nshow(t.dxf.align_point)\n"
                  "print(repr(math.radians(t.dxf.rotation)), repr(t.dxf.height), "
                  "repr(t.dxf.width), repr(math.radians(t.dxf.oblique)))\nshow(t.dxf.extrusion)\n"
                  "mt = msp.add_mtext('abc', dxfattribs={'insert': (1, 2, 0.5), "
                  "'text_direction': (0.8, 0.6, 0), 'char_height': 2.5, 'width': 10})\n"
                  "mt.transform(m)\nshow(mt.dxf.insert)\nshow(mt.dxf.text_direction)\n"
                  "print(repr(mt.dxf.char_height), repr(mt.dxf.width))\n";
        }
    std::istringstream out(ostrel_test::runPython(py.str()));
    // Reads three numbers into a point and returns false when the output ends early or holds
    // something that is not a number.
    auto next = [&out](XYZ &p) { return static_cast<bool>(out >> p.X >> p.Y >> p.Z); };

    for (const Case &c : cases)
        for (const XYZ &n : normals) {
            SCOPED_TRACE(std::string(c.name) + " normal " + n.ToString());
            // Must repeat the values in the script above: the same points, height 2.5, width 0.8,
            // rotation 20 and slant 10 degrees. The script gives angles in degrees and here they
            // are turned into radians.
            TextEntity text("abc");
            text.SetInsertPoint({1, 2, 0.5});
            text.SetAlignmentPoint({4, 3, 0.5});
            text.SetHeight(2.5);
            text.SetWidthFactor(0.8);
            text.SetRotation(20 * kDeg);
            text.SetObliqueAngle(10 * kDeg);
            text.SetNormal(n);
            text.ApplyTransform(Transform(c.matrix));
            XYZ insert, align, normal;
            double rotation, height, width, oblique;
            // Reads have to follow the order of the print calls, and && keeps the two in sequence.
            // A failed read ends the test, because every later value would come from the wrong
            // place.
            ASSERT_TRUE(next(insert) && next(align));
            ASSERT_TRUE(out >> rotation >> height >> width >> oblique);
            ASSERT_TRUE(next(normal));
            EXPECT_TRUE(near(text.InsertPoint(), insert));
            EXPECT_TRUE(near(text.AlignmentPoint(), align));
            EXPECT_TRUE(near(text.Normal(), normal));
            // Compared round the circle, since the two sides may differ by whole turns and still
            // describe the same rotation.
            EXPECT_LT(angleGap(text.Rotation(), rotation), 1e-9);
            // A stretched slanted text: the height here is the distance of the top line
            // from the base line, which ezdxf measures differently.
            if (std::string(c.name) != "stretch") {
                EXPECT_NEAR(text.Height(), height, 1e-9);
                EXPECT_NEAR(text.WidthFactor(), width, 1e-9);
            }
            EXPECT_LT(angleGap(text.ObliqueAngle(), oblique), 1e-9);

            // The normal is not used for this entity, so it runs twice with the same input for
            // each matrix. The second pass is still needed because the script prints its results
            // both times.
            MText mtext("abc");
            mtext.SetInsertPoint({1, 2, 0.5});
            mtext.SetAlignmentPoint({0.8, 0.6, 0});
            mtext.SetHeight(2.5);
            mtext.SetRectangleWidth(10);
            mtext.ApplyTransform(Transform(c.matrix));
            XYZ mInsert, mDirection;
            double mHeight, mWidth;
            ASSERT_TRUE(next(mInsert) && next(mDirection));
            ASSERT_TRUE(out >> mHeight >> mWidth);
            EXPECT_TRUE(near(mtext.InsertPoint(), mInsert));
            // Both are brought to unit length first: only the direction is compared, so a side
            // that lets the vector grow with the scale still agrees.
            EXPECT_TRUE(near(math::VectorExtensions::Normalize(mtext.AlignmentPoint()),
                             math::VectorExtensions::Normalize(mDirection)));
            // Sizes are left out for the uneven stretch, as for the text above, while position and
            // direction are checked for every matrix.
            if (std::string(c.name) != "stretch") {
                EXPECT_NEAR(mtext.Height(), mHeight, 1e-9);
                EXPECT_NEAR(mtext.RectangleWidth(), mWidth, 1e-9);
            }
        }
}
