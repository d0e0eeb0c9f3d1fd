// Wipeouts: defaults, display settings, clip kinds, validation, transform, box and clones.
#include "entities/wipeout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "document_fixtures.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::BoundingBoxExtent;
using math::Transform;
using math::XY;
using math::XYZ;

namespace {

// Tests a Wipeout through its public calls: defaults, percent setters, validation, bounding box,
// transforms, cloning and leaving a document. The shared fixture sits at (100, 100, 0) with clip
// vertices (0, 0) and (10, 5), so expected boxes can be worked out by hand as insert point + U * x
// + V * y. Each test builds its own entities, so no state passes between tests and their order
// does not matter.
std::shared_ptr<Wipeout> sample()
{
    auto w = std::make_shared<Wipeout>();
    w->SetInsertPoint(XYZ(100, 100, 0));
    w->ClipBoundaryVertices() = {XY(0, 0), XY(10, 5)};
    return w;
}

} // namespace

TEST(WipeoutEntity, DefaultsAndClipKinds)
{
    Wipeout w;
    EXPECT_EQ(static_cast<int>(w.Flags()), 7);
    EXPECT_TRUE(w.ShowImage());
    EXPECT_EQ(w.Brightness(), 50);
    EXPECT_EQ(w.Contrast(), 50);
    EXPECT_EQ(w.Fade(), 0);
    EXPECT_EQ(w.UVector(), XYZ(1, 0, 0));
    EXPECT_EQ(w.VVector(), XYZ(0, 1, 0));
    EXPECT_EQ(w.GetClipMode(), ClipMode::Outside);
    EXPECT_EQ(w.GetClipType(), ClipType::Rectangular);
    EXPECT_EQ(w.Definition(), nullptr);
    // A fresh wipeout has a Null extent, not a box of zero size at its insert point.
    EXPECT_EQ(w.GetBoundingBox().Extent(), BoundingBoxExtent::Null);
    // Assigning three vertices is enough to turn the clip type from Rectangular to Polygonal; no
    // call sets the type here.
    w.ClipBoundaryVertices() = {XY(0, 0), XY(1, 0), XY(0, 1)};
    EXPECT_EQ(w.GetClipType(), ClipType::Polygonal);

    // Hiding the image takes 1 off the flags (7 to 6) and showing it puts 1 back, so the other two
    // set bits must survive both calls.
    w.SetShowImage(false);
    EXPECT_EQ(static_cast<int>(w.Flags()), 6);
    w.SetShowImage(true);
    EXPECT_EQ(static_cast<int>(w.Flags()), 7);

    EXPECT_EQ(w.ObjectName(), "WIPEOUT");
    EXPECT_EQ(w.SubclassMarker(), "AcDbWipeout");
    EXPECT_EQ(w.GetObjectType(), document::ObjectType::UNLISTED);
    auto cls = w.GetDxfClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->ApplicationName, "WipeOut");
    EXPECT_EQ(cls->CppClassName, "AcDbWipeout");
    EXPECT_EQ(static_cast<int>(cls->DwgVersion), 23);
    EXPECT_EQ(static_cast<int>(cls->GetProxyFlags()), 32895);
    EXPECT_TRUE(cls->IsAnEntity());
}

TEST(WipeoutEntity, PercentSettingsRefuseAbove100AndKeepTheValue)
{
    // Pairs a setter with its getter through member pointers, so one loop covers the three
    // settings. The name also becomes part of the expected error text, so it must match the
    // wording the setter uses.
    struct Case {
        const char *name;
        void (CadWipeoutBase::*set)(uint8_t);
        uint8_t (CadWipeoutBase::*get)() const;
    };
    const Case cases[] = {
        {"Brightness", &CadWipeoutBase::SetBrightness, &CadWipeoutBase::Brightness},
        {"Contrast", &CadWipeoutBase::SetContrast, &CadWipeoutBase::Contrast},
        {"Fade", &CadWipeoutBase::SetFade, &CadWipeoutBase::Fade},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Wipeout w;
        (w.*c.set)(100);
        EXPECT_EQ((w.*c.get)(), 100);
        (w.*c.set)(7);
        // The value is 7 before the refused call, which tells a kept value apart from clamping to
        // 100 or a reset to the default of 50 or 0.
        const CadException e = test_support::raised([&] { (w.*c.set)(101); });
        EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
        EXPECT_EQ(std::string(e.Message()),
                  std::string("Invalid ") + c.name + " value: 101, must be in range 0-100");
        EXPECT_EQ((w.*c.get)(), 7);
    }
}

TEST(WipeoutEntity, ValidationNeedsTwoClipVertices)
{
    Wipeout w;
    w.ClipBoundaryVertices() = {XY(0, 0)};
    std::vector<std::string> notes;
    EXPECT_FALSE(w.IsValid(document::CadFileFormat{}, document::ACadVersion::AC1032, notes));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Invalid ClipBoundaryVertices count: 1, must be at least 2.");
    w.ClipBoundaryVertices().push_back(XY(1, 1));
    EXPECT_TRUE(w.IsValid(document::CadFileFormat{}, document::ACadVersion::AC1032, notes));
    // The same vector still held the note from the failed run, so a passing IsValid has to clear
    // it rather than only add nothing.
    EXPECT_TRUE(notes.empty());
}

TEST(WipeoutEntity, BoxPlacesTheClipThroughThePixelVectors)
{
    auto w = sample();
    math::BoundingBox box = w->GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(100, 100, 0));
    // U and V have unit length here, so the far corner is (100 + 10, 100 + 5).
    EXPECT_EQ(box.Max(), XYZ(110, 105, 0));

    // Pixels of 0.5 units: the clip covers half the distance.
    w->SetUVector(XYZ(0.5, 0, 0));
    w->SetVVector(XYZ(0, 0.5, 0));
    // The far corner is now 100 + 10 * 0.5 = 105 and 100 + 5 * 0.5 = 102.5.
    box = w->GetBoundingBox();
    EXPECT_EQ(box.Max(), XYZ(105, 102.5, 0));

    // A polygonal clip counts every vertex; a tilted V vector lifts the box out of the plane.
    w->SetVVector(XYZ(0, 0.5, 0.5));
    w->ClipBoundaryVertices() = {XY(0, 0), XY(4, 0), XY(2, 6)};
    // Vertex (4, 0) lands on (102, 100, 0) and (2, 6) on (101, 103, 3). The maximum mixes both,
    // taking x from the first and y and z from the second.
    box = w->GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(100, 100, 0));
    EXPECT_EQ(box.Max(), XYZ(102, 103, 3));
}

TEST(WipeoutEntity, TransformCarriesPointAndPixelVectorsAndTheBoxFollows)
{
    {
        auto w = sample();
        w->ApplyTransform(Transform::CreateTranslation(XYZ(5, -5, 1)));
        EXPECT_EQ(w->InsertPoint(), XYZ(105, 95, 1));
        // U and V are directions, so a translation must leave them alone; only the insert point
        // moves.
        EXPECT_EQ(w->UVector(), XYZ(1, 0, 0));
        EXPECT_EQ(w->VVector(), XYZ(0, 1, 0));
        EXPECT_EQ(w->Size(), XY(0, 0));
    }
    {
        auto w = sample();
        // Scaling works about the world origin, so the insert point doubles along with the pixel
        // vectors. The far corner becomes 200 + 10 * 2 = 220 and 200 + 5 * 2 = 210.
        w->ApplyTransform(Transform::CreateScaling(XYZ(2, 2, 2)));
        EXPECT_EQ(w->InsertPoint(), XYZ(200, 200, 0));
        EXPECT_EQ(w->UVector(), XYZ(2, 0, 0));
        EXPECT_EQ(w->VVector(), XYZ(0, 2, 0));
        EXPECT_EQ(w->GetBoundingBox().Max(), XYZ(220, 210, 0));
    }
    {
        // A quarter turn: the box is the turned rectangle, not the clip added to the point.
        auto w = sample();
        w->ApplyTransform(Transform::CreateRotation(XYZ(0, 0, 1), std::numbers::pi / 2));
        EXPECT_EQ(w->InsertPoint(), XYZ(-100, 100, 0));
        EXPECT_EQ(w->UVector(), XYZ(0, 1, 0));
        EXPECT_EQ(w->VVector(), XYZ(-1, 0, 0));
        // Clip corner (10, 5) maps to x = -100 + 5 * -1 = -105 and y = 100 + 10 * 1 = 110. The
        // insert point is therefore the box's right end in x and its low end in y.
        const math::BoundingBox box = w->GetBoundingBox();
        EXPECT_EQ(box.Min(), XYZ(-105, 100, 0));
        EXPECT_EQ(box.Max(), XYZ(-100, 110, 0));
        // Clip vertices stay in pixel units; the turn is held by U and V alone. Changing both
        // would apply it twice.
        EXPECT_EQ(w->ClipBoundaryVertices()[1], XY(10, 5));
    }
}

TEST(WipeoutEntity, CloneOwnsItsStateAndItsReactor)
{
    auto source = sample();
    auto definition = std::make_shared<document::ImageDefinition>("photo");
    source->SetDefinition(definition);
    auto reactor = std::make_shared<document::ImageDefinitionReactor>(source);
    source->SetDefinitionReactor(reactor);
    EXPECT_EQ(reactor->Owner(), source.get());

    auto copy = std::dynamic_pointer_cast<Wipeout>(source->Clone());
    ASSERT_NE(copy, nullptr);
    // The copy starts detached, with handle 0 and no owner.
    EXPECT_EQ(copy->Handle(), 0u);
    EXPECT_EQ(copy->Owner(), nullptr);
    ASSERT_NE(copy->Definition(), nullptr);
    EXPECT_NE(copy->Definition(), definition);
    EXPECT_EQ(copy->Definition()->Name(), "photo");
    ASSERT_NE(copy->DefinitionReactor(), nullptr);
    EXPECT_NE(copy->DefinitionReactor(), reactor);
    // Both back links of the cloned reactor must lead to the copy. If they still led to the
    // source, the two images would be tied together.
    EXPECT_EQ(copy->DefinitionReactor()->Owner(), copy.get());
    EXPECT_EQ(copy->DefinitionReactor()->Image(), copy);

    // Changes one value in each part of the copy, then checks that the source's vertices,
    // brightness, definition and reactor kept theirs.
    copy->ClipBoundaryVertices().push_back(XY(20, 20));
    copy->SetBrightness(90);
    copy->Definition()->SetName("other");
    copy->DefinitionReactor()->SetClassVersion(9);
    EXPECT_EQ(source->ClipBoundaryVertices().size(), 2u);
    EXPECT_EQ(source->Brightness(), 50);
    EXPECT_EQ(definition->Name(), "photo");
    EXPECT_EQ(reactor->ClassVersion(), 2);
    EXPECT_EQ(reactor->Owner(), source.get());
    EXPECT_EQ(reactor->Image(), source);

    // Without a definition or reactor the copy has none either.
    auto bare = std::dynamic_pointer_cast<Wipeout>(sample()->Clone());
    EXPECT_EQ(bare->Definition(), nullptr);
    EXPECT_EQ(bare->DefinitionReactor(), nullptr);
}

TEST(WipeoutEntity, LeavingADocumentKeepsAPrivateDefinition)
{
    auto doc = doc_test::NewDocument();
    auto definition = std::make_shared<document::ImageDefinition>("photo");
    auto w = sample();
    w->SetDefinition(definition);
    doc->AddCadObject(w);
    EXPECT_EQ(w->Document(), doc.get());
    // Only the name is compared while the wipeout is in the document, so this test does not settle
    // which definition object it holds there.
    EXPECT_EQ(w->Definition()->Name(), "photo");
    doc->RemoveCadObject(*w);
    EXPECT_EQ(w->Document(), nullptr);
    ASSERT_NE(w->Definition(), nullptr);
    // After removal the wipeout holds a different definition object with the same name and no
    // document, so it no longer depends on the one passed in.
    EXPECT_NE(w->Definition(), definition);
    EXPECT_EQ(w->Definition()->Name(), "photo");
    EXPECT_EQ(w->Definition()->Document(), nullptr);
}
