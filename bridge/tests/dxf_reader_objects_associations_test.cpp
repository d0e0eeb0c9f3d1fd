// Dimension associations, annotation-scale contexts and purge preventers through the OBJECTS
// reader.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/annotation_context.h"
#include "io/templates/cad_mleader_template.h"
#include "objects_read_support.h"

namespace {

using namespace objects_test;
using math::XYZ;

// Flags 5 open the first and third slots: two references fill them in order, a third one is
// dropped and its groups are reported; the group after a reference is read by the loop.
TEST(DxfReaderDimensionAssociation, ReferencesFillTheSlotsTheFlagsOpen)
{
    // Flags 5 are 1 + 4, which opens slots one and three. Group 330 occurs twice with different
    // meanings: before the class marker it is the owner, after it the dimension. Groups 70 and 71
    // follow a reference, and thus test that the end of a reference hands its next group back to
    // the loop.
    ObjectsRead read({{0, "DIMASSOC"}, {5, "60"}, {330, "50"}, {100, "AcDbDimAssoc"}, {330, "50"}, {90, "5"},
                      {1, "AcDbOsnapPointRef"}, {72, "1"}, {331, "21"}, {73, "1"}, {91, "7"}, {74, "2"},
                      {92, "9"}, {40, "0.5"}, {10, "1"}, {20, "2"}, {30, "3"}, {75, "1"}, {302, "x"}, {332, "22"},
                      {1, "AcDbOsnapPointRef"}, {72, "13"}, {331, "23"}, {10, "4"}, {20, "5"}, {30, "6"},
                      {70, "1"},
                      {1, "AcDbOsnapPointRef"}, {72, "2"}, {331, "24"},
                      {71, "2"}});
    read.run();
    auto tmpl = read.get<io::CadDimensionAssociationTemplate>(0x60);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(0x50));
    EXPECT_EQ(tmpl->DimensionHandle, std::optional<uint64_t>(0x50));
    const auto &assoc = *tmpl->Typed();
    EXPECT_TRUE(assoc.IsTransSpace());
    // Group 71 stands after the dropped third reference, so its value shows that dropping a
    // reference does not swallow what follows it.
    EXPECT_EQ(assoc.GetRotatedDimensionType(), document::RotatedDimensionType::Perpendicular);

    ASSERT_TRUE(tmpl->FirstPointRef && assoc.FirstPointRef);
    // The reference also carries a second handle, 22 in group 332, which must not overwrite the
    // one from group 331.
    EXPECT_EQ(tmpl->FirstPointRef->ObjectHandle, std::optional<uint64_t>(0x21));
    const auto &first = tmpl->FirstPointRef->OsnapPointRef;
    EXPECT_EQ(first.ObjectOsnapType, document::ObjectOsnapType::Endpoint);
    EXPECT_EQ(first.SubentType, document::SubentType::Edge);
    EXPECT_EQ(first.IntersectionSubType, document::SubentType::Face);
    EXPECT_EQ(first.GsMarker, 7);
    EXPECT_EQ(first.IntersectionGsMarker, 9);
    EXPECT_EQ(first.GeometryParameter, 0.5);
    EXPECT_EQ(first.OsnapPoint, XYZ(1, 2, 3));
    EXPECT_TRUE(first.HasLastPointRef);
    // The template and the finished object must agree: the object's reference carries the point
    // that was read through the template.
    EXPECT_EQ(assoc.FirstPointRef->OsnapPoint, XYZ(1, 2, 3));

    // The second slot belongs to flag 2, which is not set, so it stays empty although a second
    // reference was read; that one went to slot three.
    EXPECT_FALSE(tmpl->SecondPointRef || assoc.SecondPointRef);
    ASSERT_TRUE(tmpl->ThirdPointRef && assoc.ThirdPointRef);
    EXPECT_EQ(tmpl->ThirdPointRef->ObjectHandle, std::optional<uint64_t>(0x23));
    EXPECT_EQ(tmpl->ThirdPointRef->OsnapPointRef.ObjectOsnapType, document::ObjectOsnapType::StartPoint);
    EXPECT_EQ(assoc.ThirdPointRef->OsnapPoint, XYZ(4, 5, 6));
    EXPECT_FALSE(tmpl->FourthPointRef || assoc.FourthPointRef);

    // The dropped reference's 72 and 331 are the only groups nobody took.
    EXPECT_EQ(read.of(NotificationType::None).size(), 2u);
}

TEST(DxfReaderAnnotationContext, ScaleByHandleAndPropertiesThroughTheMarkers)
{
    // Both objects use groups 70 and 290 ahead of the scale marker, and the second object uses
    // them again after it. A reader that went by the code alone would overwrite the version 3 with
    // the attachment 5.
    ObjectsRead read({{0, "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS"}, {5, "70"}, {330, "6F"},
                      {100, "AcDbObjectContextData"}, {70, "4"}, {290, "1"},
                      {100, "AcDbAnnotScaleObjectContextData"}, {340, "3A"}, {50, "90"}, {10, "1"}, {20, "2"},
                      {30, "3"}, {41, "2"}, {42, "3"}, {43, "4"},
                      {0, "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS"}, {5, "71"}, {330, "6E"},
                      {100, "AcDbObjectContextData"}, {70, "3"}, {290, "0"},
                      {100, "AcDbAnnotScaleObjectContextData"}, {340, "3B"}, {70, "5"}, {50, "180"},
                      {10, "7"}, {20, "8"}, {30, "9"}, {11, "1"}, {21, "1"}, {31, "0"}, {290, "1"}});
    read.run();
    auto block = read.get<io::CadAnnotScaleObjectContextDataTemplate>(0x70);
    ASSERT_TRUE(block);
    // The scale is kept as a handle in the template; no scale object exists in this input.
    EXPECT_EQ(block->ScaleHandle, std::optional<uint64_t>(0x3A));
    EXPECT_EQ(block->OwnerHandle, std::optional<uint64_t>(0x6F));
    // The cast checks that the class name in group 0 chose the right kind of object.
    auto blockData = std::dynamic_pointer_cast<document::BlockReferenceObjectContextData>(block->CadObject);
    ASSERT_TRUE(blockData);
    EXPECT_EQ(blockData->Version(), 4);
    EXPECT_TRUE(blockData->Default());
    // The file gives degrees and the object holds radians: 90 becomes pi/2. The tolerance allows
    // for rounding in the conversion.
    EXPECT_NEAR(blockData->Rotation(), M_PI / 2, 1e-12);
    EXPECT_EQ(blockData->InsertionPoint(), XYZ(1, 2, 3));
    // Packs the three scale factors into one point so that a single comparison covers them.
    EXPECT_EQ(XYZ(blockData->XScale(), blockData->YScale(), blockData->ZScale()), XYZ(2, 3, 4));

    auto text = read.get<io::CadAnnotScaleObjectContextDataTemplate>(0x71);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->ScaleHandle, std::optional<uint64_t>(0x3B));
    auto textData = std::dynamic_pointer_cast<document::MTextAttributeObjectContextData>(text->CadObject);
    ASSERT_TRUE(textData);
    // 70 and 290 mean the version and default flag before the second marker, the attachment
    // and the attribute flag after it.
    EXPECT_EQ(textData->Version(), 3);
    EXPECT_FALSE(textData->Default());
    EXPECT_EQ(static_cast<int>(textData->AttachmentPoint()), 5);
    EXPECT_NEAR(textData->Rotation(), M_PI, 1e-12);
    EXPECT_EQ(textData->InsertPoint(), XYZ(7, 8, 9));
    EXPECT_EQ(textData->AlignmentPoint(), XYZ(1, 1, 0));
    EXPECT_TRUE(textData->Value290());
    // Every group was taken by some property. Comparing with an empty list, rather than its size
    // with 0, prints the leftover groups on failure.
    EXPECT_EQ(read.of(NotificationType::None), std::vector<std::string>{});
}

TEST(DxfReaderAnnotationContext, MarkerUnknownToTheClassIsAReadError)
{
    // The block reference context carries the marker AcDbMText, which does not belong to its
    // class. A sound object follows, to show where reading resumes.
    const Groups body = {{0, "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS"}, {5, "70"}, {100, "AcDbMText"}, {10, "1"},
                         {0, "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION"}, {5, "72"}, {330, "1F"},
                         {100, "AcDbDynamicBlockPurgePreventer"}, {70, "1"}};
    ObjectsRead strict(body);
    EXPECT_TRUE(strict.fails());
    // The same groups, now read with errors tolerated, so that the fault costs one object and not
    // the whole read.
    ObjectsRead tolerant(body, true);
    tolerant.run();
    // The failed object leaves no template behind, not even a partly filled one.
    EXPECT_FALSE(tolerant.get<io::CadTemplate>(0x70));
    // The object after it is read normally.
    auto preventer = tolerant.object<document::DynamicBlockPurgePreventer>(0x72);
    ASSERT_TRUE(preventer);
    EXPECT_EQ(preventer->Version(), 1);
}

} // namespace
