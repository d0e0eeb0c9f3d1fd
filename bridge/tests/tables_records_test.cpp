// Layers, line types, text styles, dimension styles and the view records: defaults, checks,
// clones and references kept through the document's tables.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "document/tables.h"
#include "document_fixtures.h"
#include "io/cad_exception.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;

namespace {

// Turns the degree limits of the jogged angle into the radians that the setter takes.
constexpr double kPi = 3.141592653589793;

// Runs f and compares both the kind and the exact message, so changing an error text in the
// library breaks these tests. ADD_FAILURE does not stop the test if nothing was thrown. An
// exception that is not a CadException passes through to the test framework.
template <class F>
void expectError(F &&f, ErrorKind kind, const std::string &message)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const CadException &e) {
        EXPECT_EQ(e.Kind(), kind) << message;
        EXPECT_EQ(e.Message(), message);
    }
}

// A document with the tables that the records refer to. Members are initialized in declaration
// order and the tables are created from *doc, so doc has to stay first. It is also destroyed last,
// after the tables have let go of their pointers.
struct Doc {
    std::unique_ptr<CadDocument> doc = doc_test::NewDocument();
    std::shared_ptr<LineTypesTable> lineTypes = LineTypesTable::Create(*doc);
    std::shared_ptr<TextStylesTable> styles = TextStylesTable::Create(*doc);
    std::shared_ptr<BlockRecordsTable> blocks = BlockRecordsTable::Create(*doc);
    std::shared_ptr<LayersTable> layers = LayersTable::Create(*doc);
    std::shared_ptr<DimensionStylesTable> dimStyles = DimensionStylesTable::Create(*doc);
    Doc()
    {
        // Line types and text styles are filled first, so that layers and dimension styles find
        // entries such as "Continuous" and "Standard" when they join the document.
        lineTypes->CreateDefaultEntries();
        styles->CreateDefaultEntries();
        layers->CreateDefaultEntries();
        dimStyles->CreateDefaultEntries();
    }
};

// The sign of the length decides the kind: above zero is a line, below zero a space, and zero a
// point.
std::shared_ptr<LineType::Segment> segment(double length)
{
    auto s = std::make_shared<LineType::Segment>();
    s->SetLength(length);
    return s;
}

} // namespace

// Covers a layer that belongs to no document. It still has a line type, an object of its own that
// is in no table, so GetLineType() can be used right away.
TEST(TablesLayer, DefaultsAndChecks)
{
    Layer layer("Walls");
    EXPECT_EQ(layer.GetColor().Index(), 7);
    EXPECT_TRUE(layer.IsOn());
    EXPECT_TRUE(layer.PlotFlag());
    EXPECT_EQ(layer.LineWeight(), LineWeightType::Default);
    ASSERT_TRUE(layer.GetLineType());
    EXPECT_EQ(layer.GetLineType()->Name(), "Continuous");
    EXPECT_EQ(layer.GetLineType()->Document(), nullptr);

    expectError([&] { layer.SetColor(Color::ByLayer); }, ErrorKind::InvalidArgument,
                "The layer color cannot be ByLayer or ByBlock");
    expectError([&] { layer.SetColor(Color::ByBlock); }, ErrorKind::InvalidArgument,
                "The layer color cannot be ByLayer or ByBlock");
    // The rejected colors must not have replaced the default.
    EXPECT_EQ(layer.GetColor().Index(), 7);
    EXPECT_THROW(layer.SetLineType(nullptr), CadException);

    auto defpoints = std::make_shared<Layer>("DEFPOINTS");
    // PlotFlag() depends on the name: a layer called DEFPOINTS reads as not plotted even after the
    // flag is set to true. Once it is renamed to "defpoint", the stored true shows again.
    defpoints->SetPlotFlag(true);
    EXPECT_FALSE(defpoints->PlotFlag());
    defpoints->SetName("defpoint");
    EXPECT_TRUE(defpoints->PlotFlag());
    EXPECT_FALSE(Layer::Defpoints()->PlotFlag());
}

// A layer in a document must point at the table's line type objects, not at equally named ones.
// The test goes through joining, assigning, renaming, removing and leaving, as each of these has
// to keep the pointer and the table's reference list in step.
TEST(TablesLayer, LineTypeFollowsTheDocument)
{
    Doc d;
    auto layer = std::make_shared<Layer>("Walls");
    auto detached = layer->GetLineType();
    d.layers->Add(layer);
    // Joining the document swapped the layer's own "Continuous" for the table's entry of that
    // name.
    EXPECT_EQ(layer->GetLineType(), d.lineTypes->Continuous());

    auto hidden = std::make_shared<LineType>("HIDDEN");
    d.lineTypes->Add(hidden);
    // The name is known apart from its case, so the table's HIDDEN is used and the object passed
    // in is not kept.
    layer->SetLineType(std::make_shared<LineType>("hidden"));
    EXPECT_EQ(layer->GetLineType(), hidden);

    auto fresh = std::make_shared<LineType>("DASHDOT");
    // No entry has this name, so the object itself is added to the table. Assigning a line type
    // can therefore make the table grow.
    layer->SetLineType(fresh);
    EXPECT_EQ(layer->GetLineType(), fresh);
    EXPECT_EQ((*d.lineTypes)["dashdot"], fresh);

    // The line type follows a rename and falls back to ByLayer on removal.
    fresh->SetName("Phantom");
    // The reference moved to the new name along with the entry. Were it still filed under DASHDOT,
    // the removal below would not find the layer.
    EXPECT_EQ(d.lineTypes->GetReferences("Phantom").size(), 1u);
    d.lineTypes->Remove("Phantom");
    EXPECT_EQ(layer->GetLineType(), d.lineTypes->ByLayer());

    // Leaving the document keeps a detached clone.
    d.layers->Remove("Walls");
    EXPECT_EQ(layer->Document(), nullptr);
    // Leaving the document replaces the shared line type with a clone that keeps its name. The
    // reference in the table has to go as well, or removing ByLayer's other users would still
    // count this layer.
    EXPECT_NE(layer->GetLineType(), d.lineTypes->ByLayer());
    EXPECT_EQ(layer->GetLineType()->Name(), "ByLayer");
    EXPECT_EQ(layer->GetLineType()->Document(), nullptr);
    EXPECT_TRUE(d.lineTypes->GetReferences("ByLayer").empty());
}

// A layer's clone gets its own line type and material. The description is changed through the
// clone's pointer to show that the source does not see it.
TEST(TablesLayer, CloneOwnsItsLineTypeAndMaterial)
{
    auto layer = std::make_shared<Layer>("Walls");
    layer->SetMaterial(std::make_shared<doc_test::TestObject>("MATERIAL"));
    auto clone = CloneTyped(*layer);
    EXPECT_NE(clone->GetLineType(), layer->GetLineType());
    EXPECT_EQ(clone->GetLineType()->Name(), "Continuous");
    EXPECT_NE(clone->Material(), layer->Material());
    clone->SetColor(Color(int16_t(1)));
    clone->GetLineType()->SetDescription("changed");
    EXPECT_EQ(layer->GetColor().Index(), 7);
    EXPECT_FALSE(layer->GetLineType()->Description().has_value());
}

TEST(TablesLineType, SegmentsAndPattern)
{
    LineType dashdot("DASHDOT");
    // The pattern length is the sum of the lengths without their signs: 0.5 + 0.25 + 0 + 0.25 =
    // 1.0. A plain sum would give 0.
    for (double l : {0.5, -0.25, 0.0, -0.25}) dashdot.AddSegment(segment(l));
    EXPECT_DOUBLE_EQ(dashdot.PatternLength(), 1.0);
    EXPECT_TRUE(dashdot.IsComplex());
    EXPECT_FALSE(dashdot.HasShapes());
    // IsShape is a bit in Flags, so setting and clearing it must bring the flags back to None.
    // HasShapes() follows the segments as they are now.
    dashdot.Segments()[1]->SetIsShape(true);
    EXPECT_TRUE(dashdot.HasShapes());
    EXPECT_EQ(dashdot.Segments()[1]->Flags(), LineTypeShapeFlags::Shape);
    dashdot.Segments()[1]->SetIsShape(false);
    EXPECT_EQ(dashdot.Segments()[1]->Flags(), LineTypeShapeFlags::None);
    EXPECT_TRUE(dashdot.Segments()[0]->IsLine());
    EXPECT_TRUE(dashdot.Segments()[1]->IsSpace());
    EXPECT_TRUE(dashdot.Segments()[2]->IsPoint());
    EXPECT_EQ(dashdot.Segments()[0]->Owner(), &dashdot);

    LineType other("OTHER");
    // A segment has one owner. Adding it to a second line type is refused, with the present owner
    // named in the message, and the second list stays empty.
    expectError([&] { other.AddSegment(dashdot.Segments()[0]); }, ErrorKind::InvalidArgument,
                "Segment already assigned to a LineType: DASHDOT");
    EXPECT_TRUE(other.Segments().empty());

    auto clone = CloneTyped(dashdot);
    ASSERT_EQ(clone->Segments().size(), 4u);
    EXPECT_NE(clone->Segments()[0], dashdot.Segments()[0]);
    // The cloned segments must be owned by the clone. If they still named the source as owner, the
    // link from a segment to its line type would be wrong.
    EXPECT_EQ(clone->Segments()[0]->Owner(), clone.get());
    clone->Segments()[0]->SetLength(2);
    EXPECT_EQ(dashdot.Segments()[0]->Length(), 0.5);
    EXPECT_FALSE(LineType::Continuous()->IsComplex());
}

// Segments hold text styles, so these have to follow the document through the line type that owns
// them: when it joins, when a segment is added later, and when it leaves.
TEST(TablesLineType, SegmentStylesFollowTheDocument)
{
    Doc d;
    auto lt = std::make_shared<LineType>("GAS");
    auto text = segment(-0.1);
    text->SetIsText(true);
    text->SetText("GAS");
    // The style is set while the segment is in no document. It is matched with the table's
    // "Standard", ignoring case, once the line type is added.
    text->SetStyle(std::make_shared<TextStyle>("standard"));
    lt->AddSegment(text);
    d.lineTypes->Add(lt);
    EXPECT_EQ(text->Style(), (*d.styles)["Standard"]);

    auto later = segment(0.2);
    later->SetStyle(std::make_shared<TextStyle>("Mono"));
    // The line type is in the document by now, so adding the segment matches its style at once.
    // "Mono" was not in the table and is put there.
    lt->AddSegment(later);
    EXPECT_EQ(later->Style(), (*d.styles)["MONO"]);

    d.lineTypes->Remove("GAS");
    // After removal the segment holds a detached style, while the table keeps its own "Standard".
    EXPECT_EQ(text->Style()->Document(), nullptr);
    EXPECT_NE(text->Style(), (*d.styles)["Standard"]);
}

// A new style has a height of 0 and an empty file name, and BigFontFilename has no value at all,
// which is not the same as an empty string.
TEST(TablesTextStyle, Defaults)
{
    auto s = TextStyle::Default();
    EXPECT_EQ(s->Name(), "Standard");
    EXPECT_EQ(s->Width(), 1.0);
    EXPECT_EQ(s->Height(), 0.0);
    EXPECT_EQ(s->Filename(), "");
    EXPECT_FALSE(s->BigFontFilename().has_value());
    EXPECT_FALSE(s->IsShapeFile());
    // IsShapeFile() is read from the flags, so setting the flags directly is enough to change it.
    s->SetFlags(StyleFlags::IsShape);
    EXPECT_TRUE(s->IsShapeFile());
    EXPECT_EQ(AppId::Default()->Name(), "ACAD");
    EXPECT_EQ(AppId::Default()->ObjectName(), "APPID");
}

// Pins the defaults, then the limits of the checked setters. A setter that throws must leave the
// former value in place.
TEST(TablesDimensionStyle, DefaultsAndChecks)
{
    DimensionStyle s("Standard");
    EXPECT_EQ(s.TextHeight(), 0.18);
    EXPECT_EQ(s.ArrowSize(), 0.18);
    EXPECT_EQ(s.CenterMarkSize(), 0.09);
    EXPECT_EQ(s.DimensionLineGap(), 0.625);
    EXPECT_EQ(s.ExtensionLineOffset(), 0.625);
    EXPECT_EQ(s.ExtensionLineExtension(), 1.25);
    EXPECT_EQ(s.DimensionLineIncrement(), 3.75);
    EXPECT_EQ(s.AlternateUnitScaleFactor(), 25.4);
    EXPECT_EQ(s.DecimalSeparator(), '.');
    EXPECT_EQ(s.TextVerticalAlignment(), DimensionTextVerticalAlignment::Above);
    EXPECT_TRUE(s.DimensionLineColor().IsByBlock());
    EXPECT_TRUE(s.TextColor().IsByBlock());
    EXPECT_EQ(s.DimensionLineWeight(), LineWeightType::ByBlock);
    EXPECT_EQ(s.GetZeroHandling(), ZeroHandling::SuppressDecimalTrailingZeroes);
    EXPECT_EQ(s.DimensionTextArrowFit(), TextArrowFitType::BestFit);
    ASSERT_TRUE(s.Style());
    EXPECT_EQ(s.Style()->Name(), "Standard");
    EXPECT_EQ(s.Style()->Document(), nullptr);

    // Zero is allowed for the arrow size and the scale factor, whereas the text height below has
    // to be greater than zero.
    s.SetArrowSize(0);
    s.SetScaleFactor(0);
    expectError([&] { s.SetTextHeight(0); }, ErrorKind::ArgumentOutOfRange,
                "The TextHeight must be greater than zero.");
    expectError([&] { s.SetArrowSize(-1); }, ErrorKind::ArgumentOutOfRange,
                "The ArrowSize must be equals or greater than zero.");
    expectError([&] { s.SetScaleFactor(-1); }, ErrorKind::ArgumentOutOfRange,
                "The ScaleFactor must be equals or greater than zero.");
    EXPECT_EQ(s.TextHeight(), 0.18);
    EXPECT_THROW(s.SetStyle(nullptr), CadException);

    const std::string jogged =
        "The JoggedRadiusDimensionTransverseSegmentAngle must be in range of 5 to 90 degrees.";
    // A limit case: the angle in radians, and whether the setter takes it.
    struct Case {
        double value;
        bool accepted;
    };
    // Both bounds are inside: pi/2 is what other programs store in their standard styles.
    const Case cases[] = {{kPi / 2, true},
                          {kPi / 2 + 0.001, false},
                          {kPi / 2 - 0.001, true},
                          {5 * kPi / 180, true},
                          {4.999 * kPi / 180, false},
                          {5.0001 * kPi / 180, true}};
    for (const auto &c : cases) {
        if (c.accepted) {
            s.SetJoggedRadiusDimensionTransverseSegmentAngle(c.value);
            EXPECT_EQ(s.JoggedRadiusDimensionTransverseSegmentAngle(), c.value);
        } else {
            // The value before is the one the last accepted case left. When 4.999 degrees is
            // refused, for instance, the style must still hold 5 degrees.
            double before = s.JoggedRadiusDimensionTransverseSegmentAngle();
            expectError([&] { s.SetJoggedRadiusDimensionTransverseSegmentAngle(c.value); },
                        ErrorKind::ArgumentOutOfRange, jogged);
            EXPECT_EQ(s.JoggedRadiusDimensionTransverseSegmentAngle(), before);
        }
    }
}

// Prefix and suffix are not stored on their own but cut out of PostFix at "<>", which marks the
// place of the measured value. The setters put the string together again and must keep the other
// half.
TEST(TablesDimensionStyle, PrefixAndSuffixSplitThePostFix)
{
    DimensionStyle s;
    s.SetPostFix("<> mm");
    EXPECT_EQ(s.Prefix(), "");
    EXPECT_EQ(s.Suffix(), " mm");
    // With the suffix " mm" already there, the new prefix goes in front of the marker and the
    // suffix stays.
    s.SetPrefix("\u00D8");
    EXPECT_EQ(s.PostFix(), "\u00D8<> mm");
    s.SetSuffix("");
    EXPECT_EQ(s.PostFix(), "\u00D8<>");
    // Without a "<>" the whole text counts as the suffix.
    s.SetPostFix("mm");
    EXPECT_EQ(s.Prefix(), "");
    EXPECT_EQ(s.Suffix(), "mm");
    s.SetPostFix("<>");
    // When both halves are empty, PostFix becomes an empty string and not a bare "<>".
    s.SetPrefix("");
    EXPECT_EQ(s.PostFix(), "");
}

// Checks the values a dimension style hands to its unit formats and the rounding to a step, for
// primary and alternate units.
TEST(TablesDimensionStyle, UnitFormatsAndRounding)
{
    DimensionStyle s;
    // A negative count of angular places stands for the linear one, so the format below reports 4
    // for both.
    s.SetAngularDecimalPlaces(-1);
    s.SetDecimalPlaces(4);
    s.SetDecimalSeparator(',');
    UnitStyleFormat f = s.GetUnitStyleFormat();
    EXPECT_EQ(f.AngularDecimalPlaces(), 4);
    EXPECT_EQ(f.LinearDecimalPlaces(), 4);
    EXPECT_EQ(f.ToDecimal(1.5), "1,5");
    UnitStyleFormat alt = s.GetAlternateUnitStyleFormat();
    EXPECT_EQ(alt.LinearDecimalPlaces(), 3);
    EXPECT_EQ(alt.LinearZeroHandling, ZeroHandling::SuppressZeroFeetAndInches);

    s.SetRounding(0.25);
    // 1.26 / 0.25 is 5.04, which rounds to 5 steps, or 1.25.
    EXPECT_DOUBLE_EQ(s.ApplyRounding(false, 1.26), 1.25);
    s.SetRounding(0.125);
    // 0.0625 is exactly half a step of 0.125, and this tie goes down to 0. Replacing the rounding
    // with one that takes halves upward would give 0.125.
    EXPECT_DOUBLE_EQ(s.ApplyRounding(false, 0.0625), 0.0);
    s.SetRounding(0);
    // A step of 0 turns rounding off, so it must not be used as a divisor.
    EXPECT_DOUBLE_EQ(s.ApplyRounding(false, 1.26), 1.26);
    s.SetAlternateUnitRounding(0.5);
    // The argument true selects the alternate step: 1.3 / 0.5 is 2.6, rounded to 3 steps, or 1.5.
    EXPECT_DOUBLE_EQ(s.ApplyRounding(true, 1.3), 1.5);
}

// A dimension style refers to three other tables: text styles, line types and block records. The
// fallback after a removal differs between them, so each kind is removed in turn.
TEST(TablesDimensionStyle, ReferencesFollowTheDocument)
{
    Doc d;
    auto dashed = std::make_shared<LineType>("Dashed");
    d.lineTypes->Add(dashed);
    auto arrow = std::make_shared<BlockRecord>("_DOT");
    auto style = std::make_shared<DimensionStyle>("Arch");
    // The arrow block is set before the style has a document. Adding the style must then bring the
    // block into the block table as the same object.
    style->SetDimArrow1(arrow);
    d.dimStyles->Add(style);
    EXPECT_EQ(style->Style(), (*d.styles)["Standard"]);
    EXPECT_EQ(style->DimArrow1(), arrow);
    EXPECT_EQ((*d.blocks)["_dot"], arrow);

    style->SetLineType(std::make_shared<LineType>("DASHED"));
    EXPECT_EQ(style->GetLineType(), dashed);

    // A removed text style falls back to "Standard"; a removed line type leaves null.
    auto mono = std::make_shared<TextStyle>("Mono");
    style->SetStyle(mono);
    EXPECT_EQ((*d.styles)["mono"], mono);
    d.styles->Remove("Mono");
    EXPECT_EQ(style->Style(), (*d.styles)["Standard"]);
    d.lineTypes->Remove("Dashed");
    EXPECT_EQ(style->GetLineType(), nullptr);
    // Holds on to the block so that it can be set again after its removal has cleared the arrow.
    auto dot = (*d.blocks)["_DOT"];
    d.blocks->Remove("_DOT");
    EXPECT_EQ(style->DimArrow1(), nullptr);
    // Gives the style an arrow again, so that the clone and the removal from the document have one
    // to deal with.
    style->SetDimArrow1(dot);

    auto clone = CloneTyped(*style);
    EXPECT_NE(clone->Style(), style->Style());
    EXPECT_NE(clone->DimArrow1(), style->DimArrow1());
    EXPECT_EQ(clone->DimArrow1()->Name(), "_DOT");

    d.dimStyles->Remove("Arch");
    // On leaving, the text style and the arrow block are both replaced by objects without a
    // document.
    EXPECT_EQ(style->Style()->Document(), nullptr);
    EXPECT_EQ(style->DimArrow1()->Document(), nullptr);
}

// When a layer changes its line type, it must also give up its reference to the old one. If the
// entry for First stayed behind, removing First would push the layer to ByLayer although it uses
// Second.
TEST(TablesLayer, RemovingARecordTheLayerNoLongerUsesKeepsItsLineType)
{
    Doc d;
    auto layer = std::make_shared<Layer>("Walls");
    d.layers->Add(layer);
    auto first = std::make_shared<LineType>("First"), second = std::make_shared<LineType>("Second");
    layer->SetLineType(first);
    layer->SetLineType(second);
    d.lineTypes->Remove("First");
    EXPECT_EQ(layer->GetLineType(), second);
    d.lineTypes->Remove("Second");
    EXPECT_EQ(layer->GetLineType(), d.lineTypes->ByLayer());
}

// Records without a name take the first free number; many in turn (a damaged file may hold
// tens of thousands) must not cost a look at every number taken before.
TEST(TablesNames, UnnamedRecordsTakeTheFirstFreeNumber)
{
    Doc d;
    // A look at every number taken before would make these about two billion looks.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 60000; ++i) d.layers->Add(std::make_shared<Layer>());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    // Numbering starts at 0, so 60000 unnamed layers take unnamed0 to unnamed59999.
    EXPECT_TRUE(d.layers->Contains("unnamed59999"));
    EXPECT_FALSE(d.layers->Contains("unnamed60000"));
    // Removing a layer frees its number, and the next unnamed layer must take 17 before 60000.
    d.layers->Remove("unnamed17");
    auto removedNumber = std::make_shared<Layer>();
    d.layers->Add(removedNumber);
    EXPECT_EQ(removedNumber->Name(), "unnamed17");
    (*d.layers)["unnamed5"]->SetName("Walls");
    // The rename above freed number 5 without a removal, so renames have to be tracked as well.
    // The first of these layers takes 5. With no gap left, the second gets 60000.
    auto renamedNumber = std::make_shared<Layer>(), next = std::make_shared<Layer>();
    d.layers->Add(renamedNumber);
    d.layers->Add(next);
    EXPECT_EQ(renamedNumber->Name(), "unnamed5");
    EXPECT_EQ(next->Name(), "unnamed60000");
}

// A viewport starts with a usable view: a height of 10, looking along Z, with the grid on. A named
// view starts with a height and a Z direction of 0, so these have to be set before it shows
// anything of use.
TEST(TablesViewRecords, DefaultsAndClones)
{
    VPort v("*Active");
    EXPECT_EQ(v.ViewHeight(), 10);
    EXPECT_EQ(v.AspectRatio(), 1);
    EXPECT_EQ(v.LensLength(), 50);
    EXPECT_EQ(v.CircleZoomPercent(), 1000);
    EXPECT_EQ(v.GridSpacing().X, 10);
    EXPECT_EQ(v.SnapSpacing().Y, 0.5);
    EXPECT_EQ(v.TopRight().X, 1);
    EXPECT_EQ(v.Direction().Z, 1);
    EXPECT_TRUE(v.ShowGrid());
    EXPECT_EQ(v.UcsIconDisplay(), UscIconType::OnOrigin);
    EXPECT_EQ(v.AmbientColor().Index(), 250);
    EXPECT_EQ(static_cast<int>(v.GetGridFlags()), 3);
    EXPECT_EQ(v.ViewMode(), ViewModeType::FrontClippingZ);

    View view("Plan");
    EXPECT_EQ(view.Direction().Z, 0);
    EXPECT_EQ(view.Height(), 0);
    UCS ucs("Front");
    EXPECT_EQ(ucs.XAxis().X, 1);
    EXPECT_EQ(ucs.YAxis().Y, 1);
    EXPECT_EQ(ucs.Origin().X, 0);

    auto port = VPort::Default();
    port->SetNamedUcs(std::make_shared<UCS>("Named"));
    port->SetVisualStyle(std::make_shared<doc_test::TestObject>("VISUALSTYLE"));
    auto clone = CloneTyped(*port);
    // The clone gets its own copy of the named UCS, while a reference that was not set, such as
    // BaseUcs, stays null.
    EXPECT_NE(clone->NamedUcs(), port->NamedUcs());
    EXPECT_EQ(clone->NamedUcs()->Name(), "Named");
    EXPECT_EQ(clone->BaseUcs(), nullptr);
    // A viewport's clone shares the visual style with its source, unlike the UCS. The clone of a
    // view, checked below, gets one of its own, so the two classes must not be treated alike here.
    EXPECT_EQ(clone->VisualStyle(), port->VisualStyle());

    auto planView = std::make_shared<View>("Plan");
    planView->SetVisualStyle(std::make_shared<doc_test::TestObject>("VISUALSTYLE"));
    EXPECT_NE(CloneTyped(*planView)->VisualStyle(), planView->VisualStyle());
}

// Values and referenced records are changed through the clone, and the source is read afterwards.
// Changes made through a pointer, such as the style's width, reveal a reference that was copied
// without cloning its target.
TEST(TablesClones, ClonesNeverShareStateWithTheirSource)
{
    TextStyle style("Mono");
    auto styleClone = CloneTyped(style);
    styleClone->SetWidth(2);
    // Renaming is tested because a clone that was still tied to its source could carry the new
    // name back.
    styleClone->SetName("Other");
    EXPECT_EQ(style.Width(), 1.0);
    EXPECT_EQ(style.Name(), "Mono");

    UCS ucs("Front");
    auto ucsClone = CloneTyped(ucs);
    ucsClone->SetOrigin({1, 2, 3});
    EXPECT_EQ(ucs.Origin().X, 0);

    DimensionStyle dim("Arch");
    // A dimension style's line type may be null, so one is set to give the clone something to
    // copy.
    dim.SetLineType(std::make_shared<LineType>("Dashed"));
    auto dimClone = CloneTyped(dim);
    dimClone->SetTextHeight(1);
    dimClone->Style()->SetWidth(3);
    dimClone->GetLineType()->SetDescription("changed");
    EXPECT_EQ(dim.TextHeight(), 0.18);
    EXPECT_EQ(dim.Style()->Width(), 1.0);
    EXPECT_FALSE(dim.GetLineType()->Description().has_value());

    // A table's clone holds clones of the records and is known to no document.
    auto d = doc_test::NewDocument();
    auto layers = LayersTable::Create(*d);
    layers->Add(std::make_shared<Layer>("Walls"));
    // Cloning a table clones its records too. The clone has to find "Walls" by name, yet return a
    // different layer from the one in the document.
    auto tableClone = CloneTyped(*layers);
    EXPECT_EQ(tableClone->Count(), 1u);
    EXPECT_NE((*tableClone)["Walls"], (*layers)["Walls"]);
    EXPECT_EQ(tableClone->Document(), nullptr);
    (*tableClone)["Walls"]->SetName("Doors");
    // The rename took place in the clone's table. The source must still find the layer under its
    // old name, so the two tables can't share a name index.
    EXPECT_TRUE(layers->Contains("Walls"));
}
