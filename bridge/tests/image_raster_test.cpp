// Raster images: the definition rule, validation notes, class record, transform and clones.
#include "entities/raster_image.h"

#include <gtest/gtest.h>

#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using math::Transform;
using math::XY;
using math::XYZ;

TEST(ImageRaster, DefinitionIsNeverNull)
{
    auto definition = std::make_shared<document::ImageDefinition>("plan");
    RasterImage image(definition);
    EXPECT_EQ(image.Definition(), definition);
    EXPECT_EQ(static_cast<int>(image.Flags()), 0);

    // The setter must throw before it stores anything: the definition is compared again below and
    // has to be the one given to the constructor.
    const CadException e = test_support::raised([&] { image.SetDefinition(nullptr); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "value");
    EXPECT_EQ(image.Definition(), definition);
    // The constructor that takes a definition refuses null as the setter does. The default
    // constructor used in ValidationNotes does leave the definition null, and IsValid then reports
    // it.
    EXPECT_EQ(test_support::kindOf([] { RasterImage{nullptr}; }), ErrorKind::NullArgument);

    EXPECT_EQ(image.ObjectName(), "IMAGE");
    EXPECT_EQ(image.SubclassMarker(), "AcDbRasterImage");
    auto cls = image.GetDxfClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->ApplicationName, "ISM");
    EXPECT_EQ(cls->DxfName, "IMAGE");
    EXPECT_EQ(static_cast<int>(cls->DwgVersion), 20);
    EXPECT_EQ(static_cast<int>(cls->GetProxyFlags()), 32895);
}

TEST(ImageRaster, ValidationNotes)
{
    struct Case {
        size_t clipVertices;
        bool definition, reactor;
        std::vector<std::string> notes;
    };
    // The notes are compared as a vector, so their order is fixed: clip vertex count, then
    // reactor, then definition. Two vertices are the lowest accepted count, and a missing part
    // does not stop the later checks.
    const Case cases[] = {
        {1, false, false,
         {"Invalid ClipBoundaryVertices count: 1, must be at least 2.",
          "The DefinitionReactor property is null.", "The Definition property is null."}},
        {2, true, false, {"The DefinitionReactor property is null."}},
        {2, false, true, {"The Definition property is null."}},
        {2, true, true, {}},
    };
    for (const Case &c : cases) {
        auto image = std::make_shared<RasterImage>();
        // Every vertex is the same point. The check goes by the number of vertices, so two
        // coinciding ones still pass.
        image->ClipBoundaryVertices().assign(c.clipVertices, XY(1, 1));
        if (c.definition) image->SetDefinition(std::make_shared<document::ImageDefinition>("a"));
        if (c.reactor)
            image->SetDefinitionReactor(std::make_shared<document::ImageDefinitionReactor>(image));
        std::vector<std::string> notes;
        // The result must agree with the notes: true exactly when the list stays empty. The list
        // is new for each case, so nothing carries over from the one before.
        EXPECT_EQ(image->IsValid(document::CadFileFormat{}, document::ACadVersion::AC1032, notes),
                  c.notes.empty());
        EXPECT_EQ(notes, c.notes);
    }
}

TEST(ImageRaster, ScalingDoublesThePixelVectors)
{
    RasterImage image(std::make_shared<document::ImageDefinition>("a"));
    image.SetInsertPoint(XYZ(1, 2, 3));
    image.SetUVector(XYZ(0.25, 0, 0));
    image.SetVVector(XYZ(0, 0.25, 0));
    // The clip corners are in pixels relative to the insertion point, and the pixel vectors turn
    // them into drawing units. Scaling must therefore leave them alone, or the box below would
    // grow by the factor twice.
    image.ClipBoundaryVertices() = {XY(-0.5, -0.5), XY(399.5, 199.5)};
    image.ApplyTransform(Transform::CreateScaling(XYZ(2, 2, 2)));
    EXPECT_EQ(image.InsertPoint(), XYZ(2, 4, 6));
    EXPECT_EQ(image.UVector(), XYZ(0.5, 0, 0));
    EXPECT_EQ(image.VVector(), XYZ(0, 0.5, 0));
    const math::BoundingBox box = image.GetBoundingBox();
    // With the insertion point at (2, 4) and pixels of 0.5, the corner -0.5 gives 2 - 0.25 = 1.75
    // and 4 - 0.25 = 3.75. The far corner gives 2 + 199.75 = 201.75 and 4 + 99.75 = 103.75. These
    // numbers are exact in binary, so plain equality works.
    EXPECT_EQ(box.Min(), XYZ(1.75, 3.75, 6));
    EXPECT_EQ(box.Max(), XYZ(201.75, 103.75, 6));
}

TEST(ImageRaster, CloneHasItsOwnDefinitionAndReactor)
{
    auto definition = std::make_shared<document::ImageDefinition>("plan");
    definition->SetFileName("plan.png");
    auto source = std::make_shared<RasterImage>(definition);
    source->SetDefinitionReactor(std::make_shared<document::ImageDefinitionReactor>(source));
    source->ClipBoundaryVertices() = {XY(0, 0), XY(3, 3)};

    auto copy = std::dynamic_pointer_cast<RasterImage>(source->Clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->Definition(), nullptr);
    // The pointers must differ while the file name is equal: the definition is copied, not shared.
    EXPECT_NE(copy->Definition(), definition);
    EXPECT_EQ(copy->Definition()->FileName(), "plan.png");
    EXPECT_NE(copy->DefinitionReactor(), source->DefinitionReactor());
    // The copied reactor has to point at the copy. If it kept the source's image, the clone would
    // be tied to the wrong entity.
    EXPECT_EQ(copy->DefinitionReactor()->Image(), copy);

    // Each part of the clone is changed and the source is read afterwards, which would expose a
    // definition, vertex list or reactor still shared between the two.
    copy->Definition()->SetFileName("other.png");
    copy->ClipBoundaryVertices()[1] = XY(9, 9);
    copy->SetInsertPoint(XYZ(5, 5, 5));
    EXPECT_EQ(definition->FileName(), "plan.png");
    EXPECT_EQ(source->ClipBoundaryVertices()[1], XY(3, 3));
    EXPECT_EQ(source->InsertPoint(), XYZ(0, 0, 0));
    EXPECT_EQ(source->DefinitionReactor()->Image(), source);
}
