// Files of release 12: 8-bit codes in binary form, no groups of later releases, and what the
// release cannot hold left out with a notification.
#include <gtest/gtest.h>

#include "document/layer.h"
#include "dxf_writer_support.h"
#include "entities/line.h"
#include "entities/modeler_geometry.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

std::shared_ptr<document::CadDocument> R12Document(std::shared_ptr<entities::Line> &line)
{
    auto doc = std::make_shared<document::CadDocument>(ACadVersion::AC1009);
    line = std::make_shared<entities::Line>();
    line->SetEndPoint({3, 4, 0});
    line->SetColor(document::Color(10, 20, 30));
    line->SetLineWeight(document::LineWeightType::W50);
    line->SetTransparency(document::Transparency(int16_t(50)));
    doc->ModelSpace()->Entities().Add(line);
    doc->ModelSpace()->Entities().Add(std::make_shared<entities::Solid3D>());
    return doc;
}

} // namespace

TEST(DxfWriterR12, NoLaterGroupsAndSolidsAreReported)
{
    std::shared_ptr<entities::Line> line;
    auto doc = R12Document(line);
    const Written out = Write(doc);
    const auto groups = Groups(out.bytes);
    const auto entities = Section(groups, "ENTITIES");
    const auto record = Records(entities, "LINE").at(0);
    EXPECT_FALSE(HasCode(record, 370));
    EXPECT_FALSE(HasCode(record, 420));
    EXPECT_FALSE(HasCode(record, 440));
    EXPECT_TRUE(HasCode(record, 62)); // the nearest index stands for the true colour
    EXPECT_TRUE(Records(entities, "3DSOLID").empty());
    bool reported = false;
    for (const auto &n : out.notifications)
        reported |= n.Message().find("3DSOLID") != std::string::npos &&
                    n.Message().find("AC1009") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(DxfWriterR12, BinaryFormUsesOneByteCodes)
{
    std::shared_ptr<entities::Line> line;
    auto doc = R12Document(line);
    const std::string bytes = Write(doc, true).bytes;
    const std::string sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
    ASSERT_GT(bytes.size(), 40u);
    EXPECT_EQ(bytes.substr(0, 22), sentinel);
    // Code 0 in one byte, then "SECTION" and its zero byte; code 2 in one byte, "HEADER".
    EXPECT_EQ(bytes.substr(22, 9), std::string("\0SECTION\0", 9));
    EXPECT_EQ(bytes.substr(31, 8), std::string("\x02HEADER\0", 8));
    EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\0EOF\0", 5));
}
