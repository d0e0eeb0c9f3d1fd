// Line types read from a drawing of python3-ezdxf keep the text style of their text segments.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <memory>
#include <string>

#include "document/cad_document.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dxf/reader/dxf_reader.h"
#include "ezdxf_support.h"

namespace {

using namespace ostrel;

TEST(DxfReaderLineTypes, TextSegmentsKeepTheirStyle)
{
    // A writable array is needed, because mkstemp replaces the six X characters in place.
    char path[] = "/tmp/ostrel_ltype_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The file was made just to reserve its name; the Python script writes the drawing to that
    // path.
    close(fd);
    const std::string printed = ostrel_test::trim(ostrel_test::runPython(std::string(R"PY(
import ezdxf
doc = ezdxf.new('R2018')
doc.linetypes.new('GASLINE', dxfattribs={'description': 'gas', 'length': 1,
    'pattern': 'A,.5,-.2,["GAS",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25'})
doc.saveas(')PY") + path + R"PY(')
print(doc.styles.get('Standard').dxf.handle)
)PY"));
    // Nothing printed means that the script did not get as far as its last line.
    ASSERT_FALSE(printed.empty());

    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    auto doc = dxf::DxfReader::Read(std::string(path), &config);
    // Removed before the checks, so that a failing assertion leaves no file behind.
    std::remove(path);
    auto gas = (*doc->LineTypes())["GASLINE"];
    ASSERT_TRUE(gas);
    // The pattern has the lengths .5, -.2 and -.25, and the text in brackets belongs to the -.2
    // before it, hence the index 1 below.
    ASSERT_EQ(gas->Segments().size(), 3u);
    auto style = gas->Segments()[1]->Style();
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Handle(), std::stoull(printed, nullptr, 16));
    // Compares pointers: the segment must share the style object of the table, not hold a copy
    // with the same handle.
    EXPECT_EQ(style, (*doc->TextStyles())["Standard"]);
    EXPECT_EQ(gas->Segments()[1]->Text(), "GAS");
}

} // namespace
