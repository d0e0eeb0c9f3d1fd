/*
 * These tests write small documents through the DXF writer and check the raw bytes, in the ASCII
 * and the binary form. The first checks how a file starts, ends and orders its sections, the
 * second how a layer name is encoded in two versions. The third goes through a real path in a
 * temporary directory, where a good write comes first and a failing one second, because the
 * failing one needs an existing destination that must survive it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "document/cad_dictionary.h"
#include "dxf_writer_support.h"
#include "exception_support.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(DxfWriterFront, FileFramesInBothForms)
{
    auto doc = NewDocument(ACadVersion::AC1018);
    const std::string ascii = Write(doc).bytes;
    ASSERT_GT(ascii.size(), 8u);
    EXPECT_EQ(ascii.substr(0, 16), "  0\nSECTION\n  2\n");
    EXPECT_EQ(ascii.substr(ascii.size() - 19), "  0\nENDSEC\n  0\nEOF\n");
    std::vector<std::string> sections;
    const auto groups = Groups(ascii);
    // Stopping one short of the end leaves room to read the group after each SECTION, which holds
    // the section's name.
    for (size_t i = 0; i + 1 < groups.size(); ++i)
        if (groups[i] == Group{0, "SECTION"}) sections.push_back(groups[i + 1].value);
    EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS",
                                                  "ENTITIES", "OBJECTS"}));

    const std::string binary = Write(doc, true).bytes;
    // The length is given because the sentinel ends in a NUL, which a plain C string would drop:
    // 18 letters and spaces, CR, LF, 0x1A and NUL make 22 bytes.
    const std::string sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
    EXPECT_EQ(binary.substr(0, 22), sentinel);
    // Group code 0 takes two zero bytes here, followed by the text EOF and its terminating NUL.
    EXPECT_EQ(binary.substr(binary.size() - 6), std::string("\0\0EOF\0", 6));
}

TEST(DxfWriterFront, TextEncodingFollowsTheVersion)
{
    for (const auto version : {ACadVersion::AC1018, ACadVersion::AC1021}) {
        auto doc = NewDocument(version);
        auto layers = doc->GetTable<document::LayersTable>(document::DocumentTable::Layers);
        layers->Add(std::make_shared<document::Layer>("Mauer\xC3\xA4")); // a-umlaut
        const std::string out = Write(doc).bytes;
        if (version == ACadVersion::AC1018) {
            // The older version stores the a-umlaut as the single code page byte E4, while AC1021
            // below keeps the two UTF-8 bytes and adds no byte order mark.
            EXPECT_NE(out.find("\n  2\nMauer\xE4\n"), std::string::npos);
        } else {
            EXPECT_NE(out.find("\n  2\nMauer\xC3\xA4\n"), std::string::npos);
            EXPECT_NE(out.substr(0, 3), "\xEF\xBB\xBF");
        }
    }
}

TEST(DxfWriterFront, PathFormReplacesTheDestinationOnlyWhenComplete)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_dxfw_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "out.dxf";
    {
        // The temporary stream closes at the end of this statement, so the file is complete and
        // released before the writer replaces it.
        std::ofstream(path) << "old";
    }
    auto doc = NewDocument();
    dxf::DxfWriter::Write(path.string(), doc, false);
    const std::string written = readFile(path);
    EXPECT_EQ(written.substr(written.size() - 8), "  0\nEOF\n");

    // A write that fails keeps the destination and leaves no staged file behind.
    {
        std::ofstream(path) << "old";
    }
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
    auto broken = std::make_shared<document::XRecord>("KV_BROKEN");
    // Code 40 holds a real number, so a text value under it makes the write fail after the
    // document itself was built without trouble.
    broken->CreateEntry(40, document::DxfValue(std::string("not a number")));
    root->Add(broken);
    std::string message = test_support::messageOf([&] { dxf::DxfWriter::Write(path.string(), doc, true); });
    EXPECT_NE(message, "(no error)");
    EXPECT_EQ(readFile(path), "old");
    size_t files = 0;
    for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir)) ++files;
    // Only out.dxf may remain; a leftover staged file would raise the count to 2.
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(dir);
}
