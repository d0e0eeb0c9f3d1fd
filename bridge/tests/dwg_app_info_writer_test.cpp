// The application-information section: its exact texts in the two text forms.
#include "dwg/dwg_app_info_writer.h"

#include <gtest/gtest.h>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using io::Bytes;

namespace {

// Appends a text as a 16-bit little-endian length, two bytes for each character and a zero
// terminator. With units the length counts characters and the terminator is two bytes, otherwise
// it counts bytes and the terminator is one. For "AB" that is 3, 0, 'A', 0, 'B', 0, 0, 0 against
// 5, 0, 'A', 0, 'B', 0, 0. The text must be ASCII, since each high byte is written as zero.
void PutText(Bytes &b, const std::string &ascii, bool units)
{
    const size_t n = units ? ascii.size() : ascii.size() * 2;
    b.push_back(static_cast<uint8_t>(n + 1));
    b.push_back(static_cast<uint8_t>((n + 1) >> 8));
    for (char c : ascii) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(0);
    }
    b.push_back(0);
    if (units)
        b.push_back(0);
}

} // namespace

TEST(DwgAppInfoWriter, ExactTexts)
{
    const std::string product = "<ProductInformation name =\"Ostrel\" build_version=\"3.8.35.0\" "
                                "registry_version=\"3.8.35.0\" install_id_string=\"Ostrel\" registry_localeID=\"1033\"/>";
    // AC1018 takes the byte-counted form, the two later versions the character-counted one.
    for (ACadVersion v : {ACadVersion::AC1018, ACadVersion::AC1024, ACadVersion::AC1032}) {
        const bool units = v >= ACadVersion::AC1024;
        Bytes expected = {3, 0, 0, 0};
        PutText(expected, "AppInfoDataList", units);
        expected.insert(expected.end(), {3, 0, 0, 0});
        for (const std::string &text : {std::string("3.8.35.0"), std::string("This is a comment from Ostrel"), product}) {
            expected.insert(expected.end(), 16, 0);
            PutText(expected, text, units);
        }
        auto stream = std::make_shared<io::MemoryStream>();
        DwgAppInfoWriter(v, stream).Write();
        EXPECT_EQ(stream->ToArray(), expected) << VersionName(v);
    }
}
