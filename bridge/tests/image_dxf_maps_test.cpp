// The DXF maps of multilines, meshes, images, wipeouts and PDF underlays: markers, codes and
// values read and set through the maps.
#include <gtest/gtest.h>

#include "document/dxf_map.h"
#include "entities/mesh.h"
#include "entities/mline.h"
#include "entities/raster_image.h"
#include "entities/underlay.h"
#include "entities/wipeout.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::DxfMap;

namespace {

// The markers keep the iteration order of the map, so comparing the result with a vector catches a
// wrong order as well as a missing or extra marker.
std::vector<std::string> markers(const DxfMap &map)
{
    std::vector<std::string> out;
    for (const auto &s : map.SubClasses()) out.push_back(s.first);
    return out;
}

// Shared by the image and wipeout cases, which must expose the same 22 codes. Keys() is compared
// with it as a vector, so the order of the entries counts too.
const std::vector<int32_t> kImageCodes{90, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23,
                                       70, 71, 280, 281, 282, 283, 290, 91, 340, 360};

} // namespace

TEST(ImageDxfMaps, MarkersAndCodes)
{
    struct Case {
        DxfMap map;
        std::string name, marker;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {DxfMap::Create<MLine>(), "MLINE", "AcDbMline",
         {340, 40, 70, 71, 10, 20, 30, 210, 220, 230, 72}},
        {DxfMap::Create<Mesh>(), "MESH", "AcDbSubDMesh", {71, 72, 91, 92, 93, 94}},
        {DxfMap::Create<RasterImage>(), "IMAGE", "AcDbRasterImage", kImageCodes},
        {DxfMap::Create<Wipeout>(), "WIPEOUT", "AcDbWipeout", kImageCodes},
        {DxfMap::Create<PdfUnderlay>(), "PDFUNDERLAY", "AcDbUnderlayReference",
         {340, 10, 20, 30, 41, 42, 43, 50, 210, 220, 230, 280, 281, 282}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.map.Name(), c.name);
        EXPECT_EQ(markers(c.map), (std::vector<std::string>{"AcDbEntity", c.marker}));
        // A marker that is not found ends the whole test here, because the next line dereferences
        // the pointer.
        ASSERT_NE(c.map.FindSubClass(c.marker), nullptr);
        EXPECT_EQ(c.map.FindSubClass(c.marker)->DxfProperties().Keys(), c.codes);
    }
}

TEST(ImageDxfMaps, ValuesThroughTheMaps)
{
    Wipeout w;
    w.ClipBoundaryVertices() = {math::XY(0, 0), math::XY(1, 1), math::XY(1, 0)};
    const DxfMap map = DxfMap::Create<Wipeout>();
    const auto &props = map.FindSubClass("AcDbWipeout")->DxfProperties();
    // No clip type is set in this test, so the 2 read under code 71 is what the wipeout supplies
    // by itself. It must arrive as an EnumValue, not as a plain integer.
    const document::DxfValue clipType = props.At(71).GetValue(w);
    ASSERT_NE(clipType.TryGet<document::EnumValue>(), nullptr);
    EXPECT_EQ(clipType.TryGet<document::EnumValue>()->Value, 2);
    // Code 91 is read as the length of the vertex list: the three points above give 3.
    EXPECT_EQ(props.At(91).GetCountValue(w), 3);
    // The code is passed twice: At finds the property by it, and SetValue receives it again
    // together with the value.
    props.At(281).SetValue(281, w, uint8_t(80));
    EXPECT_EQ(w.Brightness(), 80);

    PdfUnderlay u;
    const DxfMap underlayMap = DxfMap::Create<PdfUnderlay>();
    underlayMap.FindSubClass("AcDbUnderlayReference")->DxfProperties().At(41).SetValue(41, u, 3.0);
    EXPECT_EQ(u.XScale(), 3.0);

    MLine m;
    const DxfMap mlineMap = DxfMap::Create<MLine>();
    const auto &mlineProps = mlineMap.FindSubClass("AcDbMline")->DxfProperties();
    // GetNamedValue gives the target of code 340 as a name. A new multiline already refers to
    // Standard, without any setup here.
    EXPECT_EQ(mlineProps.At(340).GetNamedValue(m), document::DxfValue(std::string("Standard")));
    mlineProps.At(40).SetValue(40, m, 2.5);
    EXPECT_EQ(m.ScaleFactor(), 2.5);
}
