// Objects written by our writer and read back by our reader, ASCII and binary: the spatial
// filter of a clipped reference with its boundary, planes and both transforms; the geographic
// location of model space with its host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/raster_objects.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf_writer_support.h"
#include "entities/line.h"
#include "io/stream.h"

namespace {

using namespace ostrel;
using document::CadDictionary;

// Reads a drawing straight from memory, so these tests need no temporary files. Failsafe is off,
// which lets the ASSERT_NO_THROW around each call catch an exception from the reader.
std::shared_ptr<document::CadDocument> readBytes(const std::string &bytes)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
    return dxf::DxfReader::Read(stream, &config);
}

// An affine matrix whose twelve written values all differ.
math::Matrix4 affine(double base)
{
    // Only j = 0 to 2 is overwritten; the elements with j = 3 keep their identity values 0, 0, 0,
    // 1. With base 100 the values run from 100.25 at (0, 0) to 111.25 at (3, 2).
    math::Matrix4 m = math::Matrix4::Identity;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = base + 3 * i + j + 0.25;
    return m;
}

// Flattens all sixteen elements, including the fixed identity ones, so that two matrices can be
// compared exactly as vectors and a mismatch is printed element by element.
std::vector<double> values(const math::Matrix4 &m)
{
    std::vector<double> out;
    for (int k = 0; k < 16; ++k) out.push_back(m[k]);
    return out;
}

TEST(DxfObjectsRoundTrip, SpatialFilterKeepsBoundaryPlanesAndTransforms)
{
    struct Case {
        const char *name;
        bool front, back;
    };
    // The "front only" case proves that the two flags are kept apart: a reader or writer that tied
    // them together would pass the first two cases.
    const Case cases[] = {{"both planes", true, true}, {"no planes", false, false}, {"front only", true, false}};
    for (const Case &c : cases) {
        auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
        auto line = std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{5, 5, 0});
        doc->ModelSpace()->Entities().Add(line);
        auto filter = std::make_shared<document::SpatialFilter>("SPATIAL");
        // Four different points that form no rectangle, one with a negative coordinate. The
        // vectors are compared whole, so the order and number of points must survive too.
        filter->BoundaryPoints() = {{0, 0}, {10, 0}, {10, 5.5}, {-2, 7}};
        // A unit vector, as 0.36 + 0.64 = 1. Neither 0.6 nor 0.8 is exact in binary, so the exact
        // comparison below needs the ASCII form to carry enough digits to restore the same double.
        filter->SetNormal(math::XYZ{0, 0.6, 0.8});
        filter->SetOrigin(math::XYZ{1, 2, 3});
        filter->SetDisplayBoundary(true);
        filter->SetClipFrontPlane(c.front);
        // A distance is nonzero only when its plane is on, so a switched-off plane is expected
        // back with distance 0.
        filter->SetFrontDistance(c.front ? 4.5 : 0);
        filter->SetClipBackPlane(c.back);
        filter->SetBackDistance(c.back ? -1.5 : 0);
        // The bases 100 and 200 give ranges that do not overlap, so swapping the two transforms on
        // either side cannot go unnoticed.
        filter->SetInverseInsertTransform(affine(100));
        filter->SetInsertTransform(affine(200));

        // Builds the chain from the line's extension dictionary through "ACAD_FILTER" to
        // "SPATIAL". Add receives no key here; the names given to the constructors are the keys
        // that the lookups after the read use.
        line->SetXDictionary(std::make_shared<CadDictionary>());
        auto filters = std::make_shared<CadDictionary>("ACAD_FILTER");
        std::dynamic_pointer_cast<CadDictionary>(line->XDictionary())->Add(filters);
        filters->Add(filter);

        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (binary ? " binary" : " ASCII"));
            const auto written = dxfw_test::Write(doc, binary);
            std::shared_ptr<document::CadDocument> back;
            ASSERT_NO_THROW(back = readBytes(written.bytes));
            // The line is found by its original handle, so the handle must survive the round trip
            // before anything about the filter can be checked.
            auto backLine = back->GetCadObject(line->Handle());
            ASSERT_TRUE(backLine && backLine->XDictionary());
            auto backFilters =
                std::dynamic_pointer_cast<CadDictionary>(backLine->XDictionary())->GetEntry<CadDictionary>("ACAD_FILTER");
            ASSERT_TRUE(backFilters);
            auto read = backFilters->GetEntry<document::SpatialFilter>("SPATIAL");
            ASSERT_TRUE(read);
            EXPECT_EQ(read->Handle(), filter->Handle());
            EXPECT_EQ(read->BoundaryPoints(), filter->BoundaryPoints());
            EXPECT_EQ(read->Normal(), filter->Normal());
            EXPECT_EQ(read->Origin(), filter->Origin());
            EXPECT_TRUE(read->DisplayBoundary());
            EXPECT_EQ(read->ClipFrontPlane(), c.front);
            EXPECT_EQ(read->FrontDistance(), filter->FrontDistance());
            EXPECT_EQ(read->ClipBackPlane(), c.back);
            EXPECT_EQ(read->BackDistance(), filter->BackDistance());
            EXPECT_EQ(values(read->InverseInsertTransform()), values(filter->InverseInsertTransform()));
            EXPECT_EQ(values(read->InsertTransform()), values(filter->InsertTransform()));
        }
    }
}

TEST(DxfObjectsRoundTrip, GeographicDataKeepsItsHostAndOwner)
{
    auto doc = std::make_shared<document::CadDocument>(document::ACadVersion::AC1032);
    auto location = std::make_shared<document::GeoData>();
    auto xdict = std::dynamic_pointer_cast<CadDictionary>(doc->ModelSpace()->CreateExtendedDictionary());
    ASSERT_TRUE(xdict);
    // Here the key is passed explicitly, unlike the filter above, which is added under its own
    // name.
    xdict->Add("ACAD_GEOGRAPHICDATA", location);
    location->SetHostBlock(doc->ModelSpace());
    location->SetReferencePoint(math::XYZ{20, 10, 30});
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const auto written = dxfw_test::Write(doc, binary);
        std::shared_ptr<document::CadDocument> back;
        ASSERT_NO_THROW(back = readBytes(written.bytes));
        auto read = back->GetCadObject<document::GeoData>(location->Handle());
        ASSERT_TRUE(read);
        ASSERT_TRUE(read->HostBlock());
        // Compares pointers within the document that was read: the host must be that document's
        // own model space, not a second record like it.
        EXPECT_EQ(read->HostBlock(), back->ModelSpace());
        ASSERT_TRUE(back->ModelSpace()->XDictionary());
        // The owner must be the dictionary that holds the entry, while the host is the block
        // itself; the two links are checked separately.
        EXPECT_EQ(read->Owner(), back->ModelSpace()->XDictionary().get());
        EXPECT_EQ(read->ReferencePoint(), location->ReferencePoint());
    }
}

} // namespace
