// The four exported functions through the loaded library: what it exports, the version text,
// reply cutting, the argument refusals that come before the input is read, and that a refusal
// leaves the destination as it was with no temporary file beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/extended_data.h"
#include "dxf_writer_support.h"
#include "entities/attribute.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/seqend.h"
#include "entities/vertex.h"
#include "exports/conversion_core.h"
#include "exports_support.h"

using namespace ostrel;
using namespace ostrel::exports;
using namespace exports_test;

namespace {

// Returns the command's standard output. The exit status is dropped and a failed popen gives an
// empty string, so a caller sees a failing command only as missing text. The command passes
// through the shell, which is why callers put paths in single quotes.
std::string Shell(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace

// Looks from two sides: each name must resolve in the loaded library, and the dynamic symbol table
// must hold those names and no others. The second half fails when a helper symbol becomes visible
// by accident.
TEST(ExportsLibrary, ExportsExactlyTheFourEntryPoints)
{
    Library lib;
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    for (const char *name : {"kv_ostrel_version", "kv_ostrel_convert", "kv_ostrel_convert_options", "kv_ostrel_inspect"})
        EXPECT_NE(lib.Get<void *>(name), nullptr) << name;

    // A set, so the order in which nm prints the symbols does not matter. If nm fails, the set
    // stays empty and the comparison fails instead of passing unnoticed.
    std::set<std::string> defined;
    std::istringstream lines(Shell(std::string("nm -D --defined-only '") + OSTREL_LIBRARY + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // A line of nm holds address, kind and name; lines with fewer fields are skipped. Kind A
        // marks absolute symbols, such as the version nodes a linker script defines, which are not
        // entry points.
        if (fields >> address >> kind >> name && kind != "A") defined.insert(name);
    }
    EXPECT_EQ(defined, (std::set<std::string>{"kv_ostrel_convert", "kv_ostrel_convert_options", "kv_ostrel_inspect",
                                              "kv_ostrel_version"}));
}

TEST(ExportsLibrary, VersionTextEndsWithTheInterfaceVersion)
{
    Library lib;
    auto version = lib.Get<VersionFn>("kv_ostrel_version");
    ASSERT_NE(version, nullptr);
    char text[128];
    // Filled with a non-zero byte, so that the end of the text comes from the terminator the
    // function writes and not from a zeroed buffer.
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(version(text, sizeof text), 1);
    const std::string s(text);
    ASSERT_LT(s.size(), sizeof text);
    // rfind with position 0 matches only at the start, so this is a prefix test; the next check
    // takes the last 8 characters, the length of the expected ending.
    EXPECT_EQ(s.rfind("Ostrel 3.8.35 / ", 0), 0u) << s;
    EXPECT_EQ(s.substr(s.size() - 8), " / ABI 1") << s;
    // A too-small buffer is cut, still NUL-terminated, and the result stays 1.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(version(small, sizeof small), 1);
    EXPECT_STREQ(small, "Ost");
    // Even with no buffer at all the result is 1, so it does not tell a caller whether the text
    // fitted.
    EXPECT_EQ(version(nullptr, 0), 1);
}

TEST(ExportsReply, CutNeverEndsInsideACharacter)
{
    // The size counts the terminating NUL, so size 4 leaves three bytes for text. "aa" plus a
    // two-byte character needs four, and cutting at three would leave half of it, so only "aa"
    // remains. A four-byte character in size 4 leaves an empty string, while size 5 holds it
    // whole.
    struct Case {
        const char *text;
        size_t size;
        const char *expected;
    } cases[] = {
        {"a\xC3\xA9", 4, "a\xC3\xA9"},
        {"aa\xC3\xA9", 4, "aa"},
        {"\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
        {"a\xE2\x82\xAC", 4, "a"},
        {"\xF0\x9D\x84\x9E", 4, ""},
        {"\xF0\x9D\x84\x9Ez", 5, "\xF0\x9D\x84\x9E"},
        {"abc", 1, ""},
        {"abc", 10, "abc"},
    };
    for (const auto &c : cases) {
        char buf[16];
        // The byte just past the given size keeps this 'x' unless the call writes too far. The
        // largest size used is 10, so that byte lies inside the 16-byte array.
        std::memset(buf, 'x', sizeof buf);
        Exports::Message(c.text, buf, c.size);
        EXPECT_STREQ(buf, c.expected) << c.text << " in " << c.size;
        EXPECT_EQ(buf[c.size], 'x') << "wrote past the buffer";
    }
    Exports::Message("abc", nullptr, 10);  // nothing written, no crash
    char one = 'x';
    // With size 0 not even the terminator may be written.
    Exports::Message("abc", &one, 0);
    EXPECT_EQ(one, 'x');
}

namespace {

// Gives each test a new directory holding a minimal DXF, an empty folder, a link to the DXF and a
// link from the directory to itself, so that one file can be reached by several spellings of its
// path.
class ExportsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/ostrel_exports_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
        input_ = dir_ + "/in.dxf";
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before a test body runs.
        std::ofstream(input_) << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n0\nEOF\n";
        ASSERT_EQ(symlink(input_.c_str(), (dir_ + "/link.dxf").c_str()), 0);
        ASSERT_EQ(symlink(dir_.c_str(), (dir_ + "/dirlink").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // The -A option also lists names that start with a dot, so a hidden temporary file left behind
    // would change the result. Both directories are named because ls does not descend by itself.
    std::string Listing() const { return Shell("ls -A '" + dir_ + "' '" + dir_ + "/sub'"); }

    Library lib_;
    std::string dir_, input_;
};

} // namespace

// The same-file cases go from plain text to file system: an identical path, paths equal once "."
// and ".." are folded, then a link to the file on either side and a link to its directory. The
// remaining cases have an ending other than DWG or DXF, including an empty one and ".dxf.bak",
// where only the last part counts.
TEST_F(ExportsFiles, ArgumentsAreRefusedBeforeTheInputIsRead)
{
    auto convert = lib_.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    auto plain = lib_.Get<ConvertFn>("kv_ostrel_convert");
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(plain, nullptr);
    const std::string same = "Input and output must be different files";
    struct Case {
        std::string input, output, message;
    } cases[] = {
        {input_, input_, same},
        {input_, dir_ + "/sub/../in.dxf", same},
        {input_, dir_ + "/./in.dxf", same},
        {input_, dir_ + "/link.dxf", same},
        {dir_ + "/link.dxf", input_, same},
        {input_, dir_ + "/dirlink/in.dxf", same},
        // The output's kind is checked before the input is opened: a missing input does not matter.
        {dir_ + "/missing.dxf", dir_ + "/drawing.txt", "Output must be DWG or DXF"},
        {input_, dir_ + "/drawing", "Output must be DWG or DXF"},
        {input_, dir_ + "/drawing.", "Output must be DWG or DXF"},
        {input_, dir_ + "/sub/.dxf.bak", "Output must be DWG or DXF"},
    };
    const std::string before = Listing();
    for (const auto &c : cases) {
        char reply[512];
        EXPECT_EQ(convert(c.input.c_str(), c.output.c_str(), 1032, 1, 0, reply, sizeof reply), -1) << c.output;
        EXPECT_EQ(FirstLine(reply), "Ostrel.ArgumentException: " + c.message) << c.output;
        // The plain function must refuse with the same first line as the one with options.
        char plainReply[512];
        EXPECT_EQ(plain(c.input.c_str(), c.output.c_str(), plainReply, sizeof plainReply), -1);
        EXPECT_EQ(FirstLine(plainReply), FirstLine(reply));
    }
    EXPECT_EQ(Listing(), before);
    // In the same-file cases the output is the input itself, so a write begun before the refusal
    // would show here as changed bytes.
    EXPECT_EQ(Slurp(input_), "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1027\n0\nENDSEC\n0\nEOF\n");
}

TEST_F(ExportsFiles, NullPathsAndNullReplies)
{
    auto convert = lib_.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    auto inspect = lib_.Get<InspectFn>("kv_ostrel_inspect");
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(inspect, nullptr);
    const std::string out = dir_ + "/out.dxf";
    char reply[256];
    EXPECT_EQ(convert(nullptr, out.c_str(), 0, 0, 0, reply, sizeof reply), -1);
    EXPECT_EQ(FirstLine(reply), "Ostrel.ArgumentNullException: Null UTF-8 path");
    EXPECT_EQ(convert(input_.c_str(), nullptr, 0, 0, 0, reply, sizeof reply), -1);
    EXPECT_EQ(FirstLine(reply), "Ostrel.ArgumentNullException: Null UTF-8 path");
    // A null or one-byte reply buffer still gives the result.
    EXPECT_EQ(convert(input_.c_str(), input_.c_str(), 0, 0, 0, nullptr, 100), -1);
    char one = 'x';
    EXPECT_EQ(convert(input_.c_str(), input_.c_str(), 0, 0, 0, &one, 1), -1);
    EXPECT_EQ(one, '\0');
    EXPECT_EQ(inspect(nullptr, reply, sizeof reply), -1);
    // Unlike the conversion replies, this message has no "Ostrel." in front, and the whole reply
    // is compared, so nothing may follow it.
    EXPECT_STREQ(reply, "ArgumentNullException: Null UTF-8 path");
}

TEST(ExportsPaths, AbsoluteFormsAndExtensions)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(Exports::AbsolutePath("/a/./b/../c.dxf"), "/a/c.dxf");
    EXPECT_EQ(Exports::AbsolutePath("x.dxf"), std::string(cwd) + "/x.dxf");
    // 0xFF can never occur in UTF-8 and comes out as U+FFFD, the bytes EF BF BD. The literals are
    // split because b is a hex digit and would otherwise be read as part of the escape before it.
    EXPECT_EQ(Exports::Text("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(ExportsInspect, ReportOfModelSpace)
{
    auto doc = dxfw_test::NewDocument();
    // With no entities the list of kinds is empty, yet the separator before it stays, so the
    // report ends in "; ".
    EXPECT_EQ(Exports::InspectionReport(*doc),
              "version=AC1032; entities=0; attributes=0; xdata_entities=0; extension_dictionaries=0; ");
    auto &model = doc->ModelSpace()->Entities();
    model.Add(std::make_shared<entities::Line>());
    auto insert = std::make_shared<entities::Insert>();
    insert->Attributes().Add(std::make_shared<entities::AttributeEntity>());
    model.Add(insert);
    model.Add(std::make_shared<entities::Line>());
    // The attribute has its own count and enters neither the three entities nor the list of kinds.
    // INSERT stands before LINE although a line was added first.
    EXPECT_EQ(Exports::InspectionReport(*doc),
              "version=AC1032; entities=3; attributes=1; xdata_entities=0; extension_dictionaries=0; INSERT=1, LINE=2");

    // Attributes count among the members that carry extended data.
    insert->Attributes()[0]->ExtendedData().Add("APP", document::ExtendedData({std::make_shared<document::ExtendedDataString>("v")}));
    // One attribute and one line now carry extended data, giving 2, while the entity count stays
    // 3.
    model[0]->ExtendedData().Add("APP", document::ExtendedData({std::make_shared<document::ExtendedDataString>("v")}));
    doc->Header()->SetVersion(document::ACadVersion::AC1018);
    EXPECT_EQ(Exports::InspectionReport(*doc),
              "version=AC1018; entities=3; attributes=1; xdata_entities=2; extension_dictionaries=0; INSERT=1, LINE=2");
}

TEST(ExportsCore, ExtendedDataHandlesFollowRenumbering)
{
    auto doc = dxfw_test::NewDocument();
    auto &model = doc->ModelSpace()->Entities();
    auto a = std::make_shared<entities::Line>();
    auto b = std::make_shared<entities::Line>();
    // Set before the line joins the document, which keeps a handle given in advance; the assertion
    // below confirms it, since the references that follow rely on this value.
    b->SetHandle(0x7000);
    model.Add(a);
    model.Add(b);
    ASSERT_EQ(b->Handle(), 0x7000u);
    auto toB = std::make_shared<document::ExtendedDataHandle>(0x7000);
    // No object has this handle, so there is nothing to map it to and it must come through
    // unchanged.
    auto dangling = std::make_shared<document::ExtendedDataHandle>(0x6FFF);
    a->ExtendedData().Add("APP", document::ExtendedData({toB, dangling}));
    auto title = doc->SummaryInfo();

    Exports::CompleteDocument(*doc);
    // Shows that renumbering really took place; without it the next check would also hold if
    // nothing had changed.
    EXPECT_NE(b->Handle(), 0x7000u);
    EXPECT_EQ(toB->Value(), b->Handle());
    EXPECT_EQ(dangling->Value(), 0x6FFFu);
    EXPECT_EQ(doc->SummaryInfo(), title);
    EXPECT_EQ(doc->GetCadObject(b->Handle()), b);
}

TEST(ExportsCore, DefaultNamesTakenByObjectsReadAsOtherKindsStay)
{
    // A style the reader kept as another kind of object under the default style's name.
    auto doc = dxfw_test::NewDocument();
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
    ASSERT_TRUE(root);
    auto styles = root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadMLeaderStyle);
    if (!styles) {
        styles = std::make_shared<document::CadDictionary>(document::CadDictionary::AcadMLeaderStyle);
        root->Add(document::CadDictionary::AcadMLeaderStyle, styles);
    }
    // The name must be free before the record is added under it, whether or not the new document
    // already came with such a style.
    if (styles->ContainsKey("Standard")) styles->Remove("Standard");
    auto kept = std::make_shared<document::XRecord>("Standard");
    styles->Add("Standard", kept);

    Exports::CompleteDocument(*doc);
    // Fetched through the general base type because the entry is a record, not a style. The same
    // object must still be there, not a default style put in its place.
    EXPECT_EQ(styles->GetEntry<document::NonGraphicalObject>("Standard"), kept);
    EXPECT_EQ(doc->GetCadObject(kept->Handle()), kept);
}

TEST(ExportsCore, ReplacedSeqendIsRenumberedWithItsPolyline)
{
    auto doc = dxfw_test::NewDocument();
    auto polyline = std::make_shared<entities::Polyline2D>();
    polyline->Vertices().Add(std::make_shared<entities::Vertex2D>(math::XYZ{0, 0, 0}));
    polyline->Vertices().Add(std::make_shared<entities::Vertex2D>(math::XYZ{1, 1, 0}));
    doc->ModelSpace()->Entities().Add(polyline);
    // A SEQEND read from a file replaces the made one after the polyline joined the document.
    auto seqend = std::make_shared<entities::Seqend>();
    seqend->SetHandle(0x7000);
    // Holding the old SEQEND here keeps it alive after the swap, so that its detachment from the
    // document can be checked.
    auto made = polyline->Vertices().Seqend();
    polyline->Vertices().SetSeqend(seqend);
    // Swapping the SEQEND of a polyline already in the document must also register the new one;
    // otherwise renumbering could miss it and leave its old handle.
    EXPECT_EQ(doc->GetCadObject(seqend->Handle()), seqend);
    EXPECT_EQ(made->Document(), nullptr);

    Exports::CompleteDocument(*doc);
    EXPECT_NE(seqend->Handle(), 0x7000u);
    EXPECT_EQ(doc->GetCadObject(seqend->Handle()), seqend);
    std::set<uint64_t> handles;
    // insert reports false for a value already present, so two objects sharing a handle after
    // renumbering fail here, with the handle printed.
    for (const auto &object : doc->Objects()) EXPECT_TRUE(handles.insert(object->Handle()).second) << object->Handle();
}
