// Multileader styles: defaults, the block scale, references through the document and clones.
#include <memory>

#include <gtest/gtest.h>

#include "document/cad_document.h"
#include "document/multileader_style.h"
#include "document/table_style.h"
#include "document/tables.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::ErrorKind;
using test_support::raised;

TEST(MultiLeaderStyle, DefaultIsANewStandardStyleEveryTime)
{
    auto a = MultiLeaderStyle::Default();
    auto b = MultiLeaderStyle::Default();
    // Comparing shared pointers compares addresses: two calls must yield two objects, or a change
    // to one default would show up in the other.
    EXPECT_NE(a, b);
    for (const auto &s : {a, b}) {
        EXPECT_EQ(s->Name(), "Standard");
        EXPECT_EQ(s->ArrowheadSize(), 0.18);
        EXPECT_EQ(s->TextHeight(), 0.18);
        EXPECT_EQ(s->LandingDistance(), 0.36);
        EXPECT_EQ(s->LandingGap(), 0.09);
        EXPECT_EQ(s->BreakGapSize(), 0.125);
        EXPECT_EQ(s->ScaleFactor(), 1.0);
        // The style starts with text content, whereas a new MultiLeader starts with
        // LeaderContentType::None.
        EXPECT_EQ(s->ContentType(), LeaderContentType::MText);
        EXPECT_EQ(s->PathType(), MultiLeaderPathType::Invisible);
        EXPECT_EQ(s->LeaderLineWeight(), LineWeightType::ByBlock);
        EXPECT_EQ(s->MaxLeaderSegmentsPoints(), 2);
        EXPECT_TRUE(s->EnableLanding());
        EXPECT_TRUE(s->EnableDogleg());
        EXPECT_EQ(s->TextAngle(), TextAngleType::Horizontal);
        EXPECT_EQ(s->LeaderLineType()->Name(), "ByLayer");
        EXPECT_EQ(s->GetTextStyle()->Name(), "Standard");
        EXPECT_TRUE(s->LineColor().IsByBlock());
        EXPECT_EQ(s->Arrowhead(), nullptr);
    }
    // The nested text styles are separate objects as well, so changing the text of one default
    // style cannot reach another.
    EXPECT_NE(a->GetTextStyle(), b->GetTextStyle());

    auto c = a->GetDxfClass();
    EXPECT_EQ(c->DxfName, "MLEADERSTYLE");
    EXPECT_EQ(c->CppClassName, "AcDbMLeaderStyle");
    EXPECT_EQ(static_cast<int>(c->DwgVersion), 27);
    EXPECT_EQ(c->MaintenanceVersion, 25);
    EXPECT_EQ(static_cast<int>(c->GetProxyFlags()), 4095);
    EXPECT_FALSE(c->IsAnEntity());
}

TEST(MultiLeaderStyle, BlockScaleComponentsAreTheScaleVector)
{
    MultiLeaderStyle style;
    // The component setters and the vector setter work on one stored value. Setting Y leaves X and
    // Z at 1, and setting the whole vector is visible through each component getter.
    style.SetBlockContentScaleY(2);
    EXPECT_EQ(style.BlockContentScale().X, 1);
    EXPECT_EQ(style.BlockContentScale().Y, 2);
    EXPECT_EQ(style.BlockContentScale().Z, 1);
    style.SetBlockContentScale({3, 4, 5});
    EXPECT_EQ(style.BlockContentScaleX(), 3);
    EXPECT_EQ(style.BlockContentScaleY(), 4);
    EXPECT_EQ(style.BlockContentScaleZ(), 5);
}

TEST(MultiLeaderStyle, NullReferences)
{
    MultiLeaderStyle style;
    style.SetArrowhead(std::make_shared<BlockRecord>("_Dot"));
    // An arrowhead is optional, so null clears it, while the text style and the line type below
    // refuse null.
    style.SetArrowhead(nullptr);
    EXPECT_EQ(style.Arrowhead(), nullptr);

    auto text = style.GetTextStyle();
    auto e = raised([&] { style.SetTextStyle(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "value");
    // The refused call must leave the old reference in place, so a caller that catches the
    // exception still has a usable style.
    EXPECT_EQ(style.GetTextStyle(), text);
    auto line = style.LeaderLineType();
    EXPECT_EQ(raised([&] { style.SetLeaderLineType(nullptr); }).Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(style.LeaderLineType(), line);
}

TEST(MultiLeaderStyle, ReferencesFollowTheDocument)
{
    CadDocument doc;
    auto standard = (*doc.TextStyles())["Standard"];
    auto style = std::make_shared<MultiLeaderStyle>("Notes");
    // The references are set before the style has a document. They stay as given until Add
    // resolves them, which matches the lower-case name to the document's Standard.
    style->SetTextStyle(std::make_shared<TextStyle>("standard"));
    style->SetArrowhead(std::make_shared<BlockRecord>("_Dot"));
    doc.MLeaderStyles()->Add(style);
    ASSERT_EQ(style->Document(), &doc);
    EXPECT_EQ(style->GetTextStyle(), standard);
    // The default line type was never set by the test, yet it too has to be exchanged for the
    // table's own ByLayer entry.
    EXPECT_EQ(style->LeaderLineType(), (*doc.LineTypes())["ByLayer"]);
    auto dot = (*doc.BlockRecords())["_Dot"];
    // The style must hold the record that is in the table, not a second block of the same name
    // beside it.
    EXPECT_EQ(style->Arrowhead(), dot);

    // A line type the document lacks joins its table; removing it re-points the style at the
    // table's default.
    style->SetLeaderLineType(std::make_shared<LineType>("DASHED"));
    EXPECT_EQ(style->LeaderLineType(), (*doc.LineTypes())["DASHED"]);
    doc.LineTypes()->Remove("DASHED");
    // This differs from a leader line of a MultiLeader, which is left with null: a style always
    // needs a line type, so it gets ByLayer.
    EXPECT_EQ(style->LeaderLineType()->Name(), "ByLayer");

    // A clone holds copies that belong to no document.
    auto copy = CloneTyped(*style);
    // The casts bring three pointer types to the common base that a braced list needs. The raw
    // pointers stay valid because copy holds the objects during the loop.
    for (const CadObject *o : {static_cast<const CadObject *>(copy->GetTextStyle().get()),
                               static_cast<const CadObject *>(copy->LeaderLineType().get()),
                               static_cast<const CadObject *>(copy->Arrowhead().get())})
        EXPECT_EQ(o->Document(), nullptr);
    EXPECT_NE(copy->GetTextStyle(), standard);
    EXPECT_EQ(copy->GetTextStyle()->Name(), "Standard");

    doc.MLeaderStyles()->Remove("Notes");
    EXPECT_EQ(style->Document(), nullptr);
    // After leaving, the style holds copies with the old names. Later changes to the document's
    // tables no longer reach it, and the arrowhead survives as a block of its own.
    EXPECT_NE(style->GetTextStyle(), standard);
    EXPECT_EQ(style->GetTextStyle()->Document(), nullptr);
    EXPECT_NE(style->Arrowhead(), dot);
    EXPECT_EQ(style->Arrowhead()->Name(), "_Dot");
}

TEST(MultiLeaderStyle, TheDefaultDocumentHoldsStandardStyles)
{
    CadDocument doc;
    auto mleader = doc.MLeaderStyles()->GetEntry("Standard");
    ASSERT_NE(mleader, nullptr);
    // A handle other than 0 shows that the style was registered with the document and not just
    // placed in the dictionary.
    EXPECT_NE(mleader->Handle(), 0u);
    // The text style of the built-in entry has to be the table's object, or it would not follow
    // when the table's Standard style is edited.
    EXPECT_EQ(mleader->GetTextStyle(), (*doc.TextStyles())["Standard"]);
    auto table = doc.TableStyles()->GetEntry("Standard");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->Handle(), 0u);
    EXPECT_EQ(doc.MLeaderStyles()->Dictionary()->Name(), "ACAD_MLEADERSTYLE");
    EXPECT_EQ(doc.TableStyles()->Dictionary()->Name(), "ACAD_TABLESTYLE");
}
