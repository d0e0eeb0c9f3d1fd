// Multileaders and their context data: defaults, leader lines in a document, clones.
#include <memory>

#include <gtest/gtest.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/multileader_context.h"
#include "document/tables.h"
#include "entities/multileader.h"
#include "math/transform.h"

using namespace ostrel::document;
using ostrel::entities::AttributeDefinition;
using ostrel::entities::MultiLeader;
using ostrel::entities::MultiLeaderPropertyOverrideFlags;
using LeaderLine = MultiLeaderObjectContextData::LeaderLine;
using LeaderRoot = MultiLeaderObjectContextData::LeaderRoot;

namespace {

// A multileader with one root of two lines.
std::shared_ptr<MultiLeader> twoLineLeader()
{
    // Built outside a document, so a test chooses when the leader, its root and its lines join
    // one.
    auto m = std::make_shared<MultiLeader>();
    auto root = std::make_shared<LeaderRoot>();
    for (int i = 0; i < 2; ++i) {
        auto line = std::make_shared<LeaderLine>();
        line->Index = i;
        line->Points = {{0, 0, 0}, {1, 1, 0}};
        root->Lines.push_back(line);
    }
    m->ContextData()->LeaderRoots().push_back(root);
    return m;
}

// Reaches into the first root only and checks no index, so the leader must come from twoLineLeader
// or have the same shape. The reference stays valid while the root holds the line.
LeaderLine &lineOf(const MultiLeader &m, size_t i)
{
    return *m.ContextData()->LeaderRoots()[0]->Lines[i];
}

} // namespace

TEST(MultiLeaderContext, Defaults)
{
    MultiLeaderObjectContextData data;
    EXPECT_EQ(data.ArrowheadSize(), 0.18);
    EXPECT_EQ(data.BaseDirection().X, 1);
    EXPECT_EQ(data.BaseVertical().Y, 1);
    // The matrix starts as all zeros and not as the identity, so it has to be set before it can
    // carry points anywhere.
    EXPECT_TRUE(data.TransformationMatrix() == ostrel::math::Matrix4::Zero);
    EXPECT_TRUE(data.LeaderRoots().empty());
    EXPECT_TRUE(data.ColumnSizes().empty());
    EXPECT_EQ(data.BlockContent(), nullptr);
    EXPECT_EQ(data.GetTextStyle()->Name(), "Standard");
    EXPECT_EQ(data.GetTextStyle()->Document(), nullptr);
    EXPECT_EQ(data.Version(), 3);
    EXPECT_EQ(data.GetScale()->Name(), "1:1");
    auto c = data.GetDxfClass();
    EXPECT_EQ(c->DxfName, "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS");
    EXPECT_EQ(static_cast<int>(c->GetProxyFlags()), 1025);
}

TEST(MultiLeaderContext, LeaderLineTypesGoThroughTheDocumentTable)
{
    LeaderLine free;
    auto own = std::make_shared<LineType>("dashed");
    // Outside a document there is no table to ask, so the line keeps the very object it was given.
    free.SetLineType(own);
    EXPECT_EQ(free.GetLineType(), own);

    CadDocument doc;
    auto dashed = std::make_shared<LineType>("DASHED");
    doc.LineTypes()->Add(dashed);
    auto m = twoLineLeader();
    // Adding the multileader also hands the document down through its context data and root to
    // each line. Without that the line could not reach the table of line types, hence the ASSERT
    // below.
    doc.ModelSpace()->Entities().Add(m);
    LeaderLine &line = lineOf(*m, 0);
    ASSERT_EQ(line.Document(), &doc);

    // A new object with the name in lower case resolves to the table's DASHED: names are matched
    // without regard to case, and the object passed in is not kept.
    line.SetLineType(std::make_shared<LineType>("dashed"));
    EXPECT_EQ(line.GetLineType(), dashed);
    lineOf(*m, 1).SetLineType(std::make_shared<LineType>("dashed"));

    // A name the table lacks is added to it.
    auto center = std::make_shared<LineType>("CENTERX");
    LeaderLine &other = lineOf(*m, 1);
    other.SetLineType(center);
    EXPECT_EQ(other.GetLineType(), center);
    EXPECT_EQ((*doc.LineTypes())["CENTERX"], center);

    // Both lines refer to DASHED again, so the removal that follows has to reach two referrers.
    other.SetLineType(dashed);
    doc.LineTypes()->Remove("DASHED");
    // A leader line whose line type is removed ends up with none. It does not fall back to
    // ByLayer, so callers have to expect null here.
    EXPECT_EQ(line.GetLineType(), nullptr);
    EXPECT_EQ(other.GetLineType(), nullptr);
    line.SetLineType(nullptr);
    EXPECT_EQ(line.GetLineType(), nullptr);
}

TEST(MultiLeaderContext, ClonesAndDetachedLinesOwnTheirLists)
{
    CadDocument doc;
    auto dashed = std::make_shared<LineType>("DASHED");
    doc.LineTypes()->Add(dashed);
    auto m = twoLineLeader();
    doc.ModelSpace()->Entities().Add(m);
    lineOf(*m, 0).SetLineType(dashed);

    auto copy = CloneTyped(*m->ContextData());
    LeaderLine &copied = *copy->LeaderRoots()[0]->Lines[0];
    // The point list belongs to the copied line, so the source still has its two points.
    copied.Points.push_back({5, 5, 0});
    EXPECT_EQ(lineOf(*m, 0).Points.size(), 2u);
    EXPECT_NE(copy->LeaderRoots()[0], m->ContextData()->LeaderRoots()[0]);
    // The copy belongs to no document: its line type is a copy and its changes stay out of
    // the source's table.
    EXPECT_EQ(copied.Document(), nullptr);
    // The ASSERT comes before the comparison because a null line type would also differ from
    // dashed and let the test pass for the wrong reason.
    ASSERT_NE(copied.GetLineType(), nullptr);
    EXPECT_NE(copied.GetLineType(), dashed);
    copied.SetLineType(std::make_shared<LineType>("ONLYCOPY"));
    EXPECT_FALSE(doc.LineTypes()->Contains("ONLYCOPY"));
    EXPECT_NE(copy->GetTextStyle(), m->ContextData()->GetTextStyle());

    // Leaving the document turns the table's line type into a private copy of the same name, so
    // the line keeps its look without pointing into the table.
    doc.ModelSpace()->Entities().Remove(m);
    LeaderLine &detached = lineOf(*m, 0);
    EXPECT_EQ(detached.Document(), nullptr);
    ASSERT_NE(detached.GetLineType(), nullptr);
    EXPECT_NE(detached.GetLineType(), dashed);
    EXPECT_EQ(detached.GetLineType()->Name(), "DASHED");
    EXPECT_EQ(m->ContextData()->GetTextStyle()->Document(), nullptr);
    // The detached line no longer follows the table.
    doc.LineTypes()->Remove("DASHED");
    // While the line was in the document, this removal would have set its line type to null; a
    // detached line is no longer a referrer and keeps its copy.
    EXPECT_NE(detached.GetLineType(), nullptr);
}

TEST(MultiLeader, DefaultsBoxAndTransform)
{
    MultiLeader m;
    EXPECT_TRUE(m.LineColor().IsByLayer());
    EXPECT_EQ(m.LeaderLineWeight(), LineWeightType::ByLayer);
    EXPECT_EQ(m.ScaleFactor(), 1.0);
    EXPECT_EQ(m.BlockContentScale().X, 1);
    EXPECT_EQ(m.BlockContentScale().Z, 1);
    EXPECT_EQ(m.TextAngle(), TextAngleType::Horizontal);
    EXPECT_EQ(m.ContentType(), LeaderContentType::None);
    EXPECT_EQ(m.PathType(), MultiLeaderPathType::Invisible);
    EXPECT_EQ(m.PropertyOverrideFlags(), MultiLeaderPropertyOverrideFlags::None);
    EXPECT_TRUE(m.BlockAttributes().empty());
    ASSERT_NE(m.ContextData(), nullptr);
    EXPECT_EQ(m.ContextData()->ArrowheadSize(), 0.18);
    EXPECT_EQ(m.Style()->Name(), "Standard");
    EXPECT_EQ(m.GetTextStyle()->Name(), "Standard");
    EXPECT_EQ(m.LeaderLineType()->Name(), "ByLayer");

    m.ContextData()->SetBasePoint({1, 2, 3});
    m.ApplyTransform(ostrel::math::Transform::CreateTranslation({5, 5, 5}));
    // After a translation by (5, 5, 5) the base point still has X 1 and not 6: ApplyTransform does
    // not carry it along.
    EXPECT_EQ(m.ContextData()->BasePoint().X, 1);
    // The box stays empty although a base point is set, so code that adds up extents must cope
    // with a multileader that contributes nothing.
    EXPECT_EQ(m.GetBoundingBox().Extent(), ostrel::math::BoundingBoxExtent::Null);

    auto c = m.GetDxfClass();
    EXPECT_EQ(c->DxfName, "MULTILEADER");
    EXPECT_TRUE(c->IsAnEntity());
    EXPECT_EQ(c->ItemClassId(), 498);
}

TEST(MultiLeader, StyleFollowsTheDocumentAndClonesKeepDefinitions)
{
    CadDocument doc;
    auto standard = doc.MLeaderStyles()->GetEntry("Standard");
    auto m = twoLineLeader();
    auto definition = std::make_shared<AttributeDefinition>();
    for (int16_t i = 0; i < 2; ++i) {
        MultiLeader::BlockAttribute a;
        // Both attributes point at the same definition object, so the clone can be checked for
        // keeping that pointer.
        a.AttributeDefinition = definition;
        a.Index = i;
        a.Text = "v";
        m->BlockAttributes().push_back(a);
    }
    doc.ModelSpace()->Entities().Add(m);
    // The leader brought its own default style; on joining, it is exchanged for the document's
    // entry of the same name.
    EXPECT_EQ(m->Style(), standard);
    EXPECT_EQ(m->GetTextStyle(), (*doc.TextStyles())["Standard"]);
    EXPECT_EQ(m->ContextData()->Document(), &doc);

    auto copy = CloneTyped(*m);
    EXPECT_NE(copy->Style(), standard);
    EXPECT_EQ(copy->Style()->Document(), nullptr);
    EXPECT_NE(copy->ContextData(), m->ContextData());
    ASSERT_EQ(copy->BlockAttributes().size(), 2u);
    // The attributes are held by value, so a changed text stays in the copy, while the definition
    // behind them remains shared between source and clone.
    copy->BlockAttributes()[0].Text = "changed";
    EXPECT_EQ(m->BlockAttributes()[0].Text, "v");
    EXPECT_EQ(copy->BlockAttributes()[1].AttributeDefinition, definition);

    doc.ModelSpace()->Entities().Remove(m);
    // Removal gives the leader a private Standard style with no document, and its context data
    // lets go of the document as well.
    EXPECT_NE(m->Style(), standard);
    EXPECT_EQ(m->Style()->Name(), "Standard");
    EXPECT_EQ(m->Style()->Document(), nullptr);
    EXPECT_EQ(m->ContextData()->Document(), nullptr);
}
