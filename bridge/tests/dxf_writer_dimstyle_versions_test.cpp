// Dimension styles carry the variables of the file's version only.
#include <gtest/gtest.h>

#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

// Writes the tables section of a new document for each listed version and looks only at group
// codes, not their values, in the first DIMSTYLE record. A version passes when its present codes
// are found, its absent codes are missing and code 70 occurs the stated number of times.
TEST(DxfWriterDimStyleVersions, EachVersionWritesTheVariablesItKnows)
{
    struct Case {
        ACadVersion version;
        std::vector<int> present;
        std::vector<int> absent;
        size_t flagGroups; // groups 70: the entry's flags, and from 2007 on the fill colour
    };
    // A code in neither list of a row is not checked: the AC1014 row says nothing about 290.
    // Reading down the rows shows where a variable starts, such as 50, absent for AC1015 and
    // present from AC1018.
    const Case cases[] = {
        {ACadVersion::AC1009, {3, 40, 147, 71, 78, 170, 178}, {79, 148, 179, 271, 280, 288, 289, 340, 371, 49, 50, 290}, 1},
        {ACadVersion::AC1014, {271, 275, 280, 287, 288, 340}, {79, 148, 179, 276, 279, 289, 371, 372, 50, 49}, 1},
        {ACadVersion::AC1015, {79, 148, 179, 276, 279, 289, 340, 371, 372}, {50, 49, 69, 290}, 1},
        {ACadVersion::AC1018, {50, 289, 371}, {49, 69, 290}, 1},
        {ACadVersion::AC1021, {49, 50, 290, 371}, {69}, 2},
        {ACadVersion::AC1032, {49, 50, 290, 340, 371}, {}, 2},
    };
    for (const Case &c : cases) {
        auto doc = NewDocument(c.version);
        io::CadObjectHolder holder;
        const auto body = SectionBody<dxf::DxfTablesSectionWriter>(*doc, holder);
        const auto records = Records(body, "DIMSTYLE");
        ASSERT_FALSE(records.empty());
        const auto &record = records.at(0);
        const std::string name = doc->Header()->ToString();
        for (int code : c.present) EXPECT_TRUE(HasCode(record, code)) << name << " " << code;
        for (int code : c.absent) EXPECT_FALSE(HasCode(record, code)) << name << " " << code;
        // HasCode cannot tell one group 70 from two, so they are counted; each comparison adds 0
        // or 1.
        size_t seventies = 0;
        for (const auto &g : record) seventies += g.code == 70;
        EXPECT_EQ(seventies, c.flagGroups) << name;
    }
}
