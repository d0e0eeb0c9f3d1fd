// Viewports: defaults, place among the record's viewports, sizes, the annotation scale kept
// in the document, model-space selection, transforms and clones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/annotation_objects.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "document/object_collections.h"
#include "document/tables.h"
#include "entities/line.h"
#include "entities/viewport.h"
#include "entities/xline.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::document;
using entities::Line;
using entities::Viewport;
using math::XYZ;

TEST(Viewport, DefaultsAndDerivedSizes)
{
    Viewport vp;
    EXPECT_EQ(vp.ActiveStatus(), 1);
    EXPECT_EQ(vp.UcsXAxis(), (XYZ{1, 0, 0}));
    EXPECT_EQ(vp.UcsYAxis(), (XYZ{0, 1, 0}));
    EXPECT_EQ(vp.ViewDirection(), (XYZ{0, 0, 1}));
    EXPECT_TRUE(vp.FrozenLayers().empty());
    // No scale object is set by default; ScaleFactor below is worked out from the sizes and does
    // not need one.
    EXPECT_FALSE(vp.GetScale());
    // Zero stands for a viewport that is in no block record; the next test shows the number it
    // gets once added.
    EXPECT_EQ(vp.Id(), 0);
    EXPECT_FALSE(vp.RepresentsPaper());
    EXPECT_EQ(vp.GetRenderMode(), RenderMode::Optimized2D);

    // The factor is paper height over view height, 10 / 100 = 0.1. The view width follows from it,
    // 20 / 0.1 = 200, so it has no value of its own to set.
    vp.SetHeight(10);
    vp.SetViewHeight(100);
    vp.SetWidth(20);
    EXPECT_DOUBLE_EQ(vp.ScaleFactor(), 0.1);
    EXPECT_DOUBLE_EQ(vp.ViewWidth(), 200);
    // Half the width and height on either side of the centre: x runs from 5 - 10 to 5 + 10, y from
    // 5 - 5 to 5 + 5, and z stays at the centre's 2.
    vp.SetCenter({5, 5, 2});
    auto box = vp.GetBoundingBox();
    EXPECT_EQ(box.Min(), (XYZ{-5, 0, 2}));
    EXPECT_EQ(box.Max(), (XYZ{15, 10, 2}));
    // The model box uses the view centre and view sizes, not the paper ones: 50 plus or minus 100
    // in x, 0 plus or minus 50 in y.
    vp.SetViewCenter({50, 0});
    auto model = vp.GetModelBoundingBox();
    EXPECT_EQ(model.Min(), (XYZ{-50, -50, 0}));
    EXPECT_EQ(model.Max(), (XYZ{150, 50, 0}));
}

TEST(Viewport, ScaleLivesInTheAnnotationRecord)
{
    CadDocument doc;
    auto paper = doc.PaperSpace();
    auto vp = std::make_shared<Viewport>();
    paper->Entities().Add(vp);
    // The number is the viewport's place among those of the record, so 2 means that a new
    // document's paper space already holds one.
    EXPECT_EQ(vp->Id(), 2);
    EXPECT_FALSE(vp->GetScale());

    auto half = doc.Scales()->GetEntry("1:2");
    ASSERT_TRUE(half);
    // A separate object with the name of an existing scale, so the next check can tell a lookup by
    // name from simply storing the pointer.
    vp->SetScale(std::make_shared<Scale>("1:2", 1, 2, false));
    EXPECT_EQ(vp->GetScale(), half); // re-pointed to the document's scale of that name
    auto dict = std::dynamic_pointer_cast<CadDictionary>(vp->XDictionary());
    ASSERT_TRUE(dict);
    auto record = dict->GetEntry<XRecord>(Viewport::ASDK_XREC_ANNOTATION_SCALE_INFO);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->Entries().size(), 1u);
    // 340 is a DXF code for a handle to another object: the record refers to the scale and does
    // not copy its values.
    EXPECT_EQ(record->Entries()[0]->Code(), 340);

    auto quarter = doc.Scales()->GetEntry("1:4");
    vp->SetScale(quarter);
    EXPECT_EQ(vp->GetScale(), quarter);
    // The record fetched earlier still has one entry, so a second SetScale replaces the reference
    // instead of appending another.
    EXPECT_EQ(record->Entries().size(), 1u);

    // Removing the scale switches the viewport to the first scale left.
    doc.Scales()->Remove("1:4");
    EXPECT_EQ(vp->GetScale(), doc.Scales()->Items().front());

    // Leaving the document keeps a private copy of the scale.
    auto current = vp->GetScale();
    paper->Entities().Remove(vp);
    ASSERT_TRUE(vp->GetScale());
    EXPECT_NE(vp->GetScale(), current);
    EXPECT_EQ(vp->GetScale()->Name(), current->Name());
}

TEST(Viewport, SelectEntitiesOfModelSpace)
{
    // Without a document there is no model space to search, so the call throws instead of
    // returning an empty list.
    Viewport detached;
    auto e = test_support::raised([&] { detached.SelectEntities(); });
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidOperation);
    EXPECT_STREQ(e.what(), "Viewport needs to be assigned to a document.");

    CadDocument doc;
    // The view set up below covers 0 to 10 in x and y. This line lies wholly within it, the next
    // leaves it at x = 50, and the third starts at 30 and never enters.
    auto inside = std::make_shared<Line>(XYZ{1, 1, 0}, XYZ{2, 2, 0});
    auto across = std::make_shared<Line>(XYZ{1, 1, 0}, XYZ{50, 2, 0});
    auto outside = std::make_shared<Line>(XYZ{30, 30, 0}, XYZ{40, 40, 0});
    // An infinite line has no finite box, and neither selection mode below returns it.
    auto infinite = std::make_shared<entities::XLine>();
    for (const auto &entity : std::vector<std::shared_ptr<entities::Entity>>{
             inside, across, outside, infinite})
        doc.ModelSpace()->Entities().Add(entity);
    auto vp = std::make_shared<Viewport>();
    // Equal paper width and height make the view square: a view height of 10 gives a view width of
    // 10, centred on (5,5).
    vp->SetViewCenter({5, 5});
    vp->SetViewHeight(10);
    vp->SetHeight(1);
    vp->SetWidth(1);
    doc.PaperSpace()->Entities().Add(vp);

    // With false an entity must lie entirely inside the view; with true, crossing its edge is
    // enough. The index checks below also expect the results in the order the entities were added.
    auto whole = vp->SelectEntities(false);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0], inside);
    auto partial = vp->SelectEntities(true);
    ASSERT_EQ(partial.size(), 2u);
    EXPECT_EQ(partial[0], inside);
    EXPECT_EQ(partial[1], across);
}

TEST(Viewport, TransformMovesTheBoundaryOrTheSheet)
{
    Viewport vp;
    vp.SetCenter({10, 5, 0});
    vp.SetWidth(20);
    vp.SetHeight(10);
    vp.ApplyTransform(math::Transform::CreateTranslation({1, 2, 0}));
    EXPECT_EQ(vp.Center(), (XYZ{11, 7, 0}));
    EXPECT_DOUBLE_EQ(vp.Width(), 20);
    EXPECT_DOUBLE_EQ(vp.Height(), 10);

    // Width and height take the factors of their own axes: 20 * 2 = 40 and 10 * 3 = 30.
    vp.ApplyTransform(math::Transform::CreateScaling({2, 3, 1}));
    EXPECT_DOUBLE_EQ(vp.Width(), 40);
    EXPECT_DOUBLE_EQ(vp.Height(), 30);

    Viewport clipped;
    clipped.SetCenter({10, 5, 0});
    auto boundary = std::make_shared<Line>(XYZ{0, 0, 0}, XYZ{1, 0, 0});
    // With a boundary set, ApplyTransform moves that entity and leaves the viewport's own centre
    // alone. The viewport holds the very object passed in, so the test sees the move through its
    // own pointer.
    clipped.SetBoundary(boundary);
    clipped.ApplyTransform(math::Transform::CreateTranslation({1, 0, 0}));
    EXPECT_EQ(clipped.Center(), (XYZ{10, 5, 0}));
    EXPECT_EQ(boundary->StartPoint(), (XYZ{1, 0, 0}));
}

TEST(Viewport, CloneOwnsItsReferences)
{
    Viewport source;
    source.SetBoundary(std::make_shared<Line>(XYZ{0, 0, 0}, XYZ{1, 0, 0}));
    source.SetVisualStyle(std::make_shared<VisualStyle>("Shaded"));
    source.FrozenLayers().push_back(std::make_shared<Layer>("Hidden"));
    // The viewport is in no document here, so the scale has no table to be matched against and is
    // still returned by GetScale.
    source.SetScale(std::make_shared<Scale>("1:5", 1, 5, false));

    auto clone = CloneTyped(source);
    ASSERT_EQ(clone->FrozenLayers().size(), 1u);
    EXPECT_NE(clone->FrozenLayers()[0], source.FrozenLayers()[0]);
    EXPECT_NE(clone->Boundary(), source.Boundary());
    EXPECT_NE(clone->GetVisualStyle(), source.GetVisualStyle());
    EXPECT_NE(clone->GetScale(), source.GetScale());
    EXPECT_EQ(clone->GetScale()->Name(), "1:5");

    // The rename must come before the clear, as the layer can no longer be reached through the
    // clone's list afterwards. Together they test both the layer object and the list for sharing.
    clone->FrozenLayers()[0]->SetName("Other");
    clone->FrozenLayers().clear();
    // The static cast relies on the boundary having been set as a Line above; another entity type
    // here would need a checked cast.
    std::static_pointer_cast<Line>(clone->Boundary())->SetEndPoint({9, 9, 9});
    clone->GetScale()->SetName("1:6");
    EXPECT_EQ(source.FrozenLayers().size(), 1u);
    EXPECT_EQ(source.FrozenLayers()[0]->Name(), "Hidden");
    EXPECT_EQ(std::static_pointer_cast<Line>(source.Boundary())->EndPoint(), (XYZ{1, 0, 0}));
    EXPECT_EQ(source.GetScale()->Name(), "1:5");
}
