// Files that showed faults (../shared/faults, beside the project), each converted to DXF and DWG
// of several versions: a file either converts, and then what was written reads back (through
// the library's reader and python3-ezdxf, a DWG through its conversion back to DXF), or is
// refused with a message that leaves no file behind; never a crash. The files whose faults
// were mended here also say how they end. Besides them, blocks nested 50,000 deep.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

#include "exports/conversion_core.h"
#include "ezdxf_support.h"

namespace {

namespace fs = std::filesystem;
using ostrel::exports::Exports::ConvertCore;

// ../shared/<folder> beside the project, or beside the folder that holds it (a worktree).
fs::path SharedFolder(const std::string &folder)
{
    for (const fs::path &up : {fs::path(OSTREL_SOURCE_DIR).parent_path(), fs::path(OSTREL_SOURCE_DIR).parent_path().parent_path()}) {
        const fs::path dir = up / "shared" / folder;
        if (fs::is_directory(dir)) return dir;
    }
    return {};
}

struct Target {
    const char *name;
    const char *extension;
    int version;
    bool binary;
};

const Target kTargets[] = {{"dxf2018", ".dxf", 1032, false}, {"binary2000", ".dxf", 1015, true},
                           {"dwg2018", ".dwg", 1032, false}, {"dwg2004", ".dwg", 1018, false},
                           {"dwg2000", ".dwg", 1015, false}};

// How a file must end at every target: converted with the notice (when given), or refused with
// a first line holding the text.
struct Expected {
    const char *notice = nullptr;
    const char *refusal = nullptr;
};

const std::map<std::string, Expected> kExpected = {
    // A block repeated without a template of its own and an orphan entity in it.
    {"dxf_uaf_orphan_ascii.dxf", {"repeats a block of the same name", nullptr}},
    {"bindxf_zeroed_segv.dxf", {}},
    {"cyclic_block.dxf", {"block C0 would contain itself", nullptr}},
    {"empty_polyface.dxf", {}},
    {"empty_polyline2d.dxf", {}},
    {"huge_nan.dxf", {nullptr, "holds a number that is not finite"}},
    {"header_tdindwg_nan.dxf", {"$TDINDWG", nullptr}},
    {"header_tdindwg_1e300.dxf", {"$TDINDWG", nullptr}},
};

int Leftovers(const fs::path &dir)
{
    int n = 0;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".zelpa-") != std::string::npos) ++n;
    return n;
}

// One conversion: 0 or -1 and the reply.
int Convert(const fs::path &in, const fs::path &out, int version, bool binary, std::string &reply)
{
    char text[8192] = {};
    const int result = ConvertCore(in.c_str(), out.c_str(), text, sizeof text, version, binary, 0);
    reply = text;
    return result;
}

// What ezdxf says of each file: "ok" and its entity count, or the error.
std::map<std::string, std::string> EzdxfReadings(const std::vector<fs::path> &files)
{
    std::string script = "import ezdxf, sys\nfor path in sys.argv[1:] or [";
    for (const auto &f : files) script += "'" + f.string() + "',";
    script += R"PY(]:
    try:
        doc = ezdxf.readfile(path)
        print(path + '\tok ' + str(len(doc.modelspace())))
    except Exception as e:
        print(path + '\t' + type(e).__name__ + ': ' + str(e).replace('\n', ' '))
)PY";
    std::map<std::string, std::string> out;
    std::string printed = ostrel_test::runPython(script);
    size_t at = 0;
    while (at < printed.size()) {
        const size_t nl = printed.find('\n', at);
        const std::string line = printed.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        at = nl == std::string::npos ? printed.size() : nl + 1;
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

// Converts the file to every target (or those given) and checks what each gives; `expected`
// when the file's ending is known.
void CheckConversions(const fs::path &input, const fs::path &dir, const Expected *expected,
                      const std::vector<Target> &targets)
{
    std::vector<fs::path> dxf;
    for (const Target &t : targets) {
        SCOPED_TRACE(std::string(t.name));
        const fs::path out = dir / (input.stem().string() + "." + t.name + t.extension);
        std::string reply;
        const int result = Convert(input, out, t.version, t.binary, reply);
        EXPECT_EQ(Leftovers(dir), 0);
        if (result != 0) {
            const std::string first = reply.substr(0, reply.find('\n'));
            EXPECT_NE(first, "") << "a refusal without a message";
            EXPECT_FALSE(fs::exists(out));
            if (expected && expected->refusal) {
                EXPECT_NE(first.find(expected->refusal), std::string::npos) << reply;
            } else if (expected) {
                ADD_FAILURE() << "refused: " << reply;
            }
            continue;
        }
        if (expected && expected->refusal) ADD_FAILURE() << "converted where it must be refused: " << reply;
        if (expected && expected->notice) {
            EXPECT_NE(reply.find(expected->notice), std::string::npos) << reply;
        }
        ASSERT_TRUE(fs::exists(out));
        // Our own reader takes what was written; a DWG also converts back to DXF.
        try {
            ostrel::exports::Exports::Read(out.string());
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the library's reader refuses what it wrote: " << e.what();
        }
        if (std::string(t.extension) == ".dxf") {
            dxf.push_back(out);
            continue;
        }
        const fs::path back = dir / (input.stem().string() + "." + t.name + ".back.dxf");
        std::string backReply;
        EXPECT_EQ(Convert(out, back, -1, false, backReply), 0) << "the DWG written does not convert back: " << backReply;
        if (fs::exists(back)) dxf.push_back(back);
    }
    const auto readings = EzdxfReadings(dxf);
    for (const auto &f : dxf) {
        const auto found = readings.find(f.string());
        ASSERT_NE(found, readings.end()) << "python3-ezdxf did not answer for " << f;
        EXPECT_EQ(found->second.rfind("ok ", 0), 0u) << f.filename() << ": " << found->second;
    }
}

class FaultFiles : public testing::TestWithParam<std::string> {};

TEST_P(FaultFiles, ConvertSoundlyOrAreRefusedWithAMessage)
{
    const fs::path faults = SharedFolder("faults");
    ASSERT_FALSE(faults.empty()) << "../shared/faults not found beside " << OSTREL_SOURCE_DIR;
    const fs::path input = faults / GetParam();
    ASSERT_TRUE(fs::exists(input)) << input;
    const fs::path dir = fs::path(testing::TempDir()) / ("fault_files_" + std::to_string(getpid()) + "_" + input.stem().string());
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto known = kExpected.find(GetParam());
    CheckConversions(input, dir, known == kExpected.end() ? nullptr : &known->second,
                     std::vector<Target>(std::begin(kTargets), std::end(kTargets)));
    if (!HasFailure()) fs::remove_all(dir);
}

// Every file of the folder, so a file added there is checked too; the files named above must be
// among them.
std::vector<std::string> FaultFileNames()
{
    std::set<std::string> names;
    for (const auto &[name, expected] : kExpected) names.insert(name);
    const fs::path faults = SharedFolder("faults");
    if (!faults.empty())
        for (const auto &e : fs::directory_iterator(faults))
            if (e.path().extension() == ".dxf" || e.path().extension() == ".dwg") names.insert(e.path().filename().string());
    return std::vector<std::string>(names.begin(), names.end());
}

INSTANTIATE_TEST_SUITE_P(Shared, FaultFiles, testing::ValuesIn(FaultFileNames()),
                         [](const testing::TestParamInfo<std::string> &info) {
                             std::string name = info.param;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Blocks nested 50,000 deep, each inserting the next: reading, the extents of the model space,
// writing, checking and freeing the drawing take no stack in proportion to the depth.
TEST(FaultFiles, DeeplyNestedBlocksConvert)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("fault_files_nested_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path input = dir / "nested.dxf";
    {
        std::ofstream f(input);
        f << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n";
        constexpr int kDepth = 50000;
        for (int i = 0; i < kDepth; ++i) {
            f << "0\nBLOCK\n8\n0\n2\nB" << i << "\n70\n0\n10\n0\n20\n0\n30\n0\n";
            if (i + 1 < kDepth) f << "0\nINSERT\n8\n0\n2\nB" << i + 1 << "\n10\n1\n20\n0\n30\n0\n";
            else f << "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
            f << "0\nENDBLK\n8\n0\n";
        }
        f << "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nB0\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
    }
    const Expected converts;
    CheckConversions(input, dir, &converts, {kTargets[0], kTargets[2]});
    if (!HasFailure()) fs::remove_all(dir);
}

} // namespace

// A block inserting itself twice: leaving the first insert out copies the block, which still
// holds the second one.
TEST(FaultFiles, BlockInsertingItselfTwiceConverts)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("fault_files_twice_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path input = dir / "twice.dxf";
    {
        std::ofstream f(input);
        const char *self = "0\nINSERT\n8\n0\n2\nC0\n10\n1\n20\n0\n30\n0\n";
        f << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
          << "0\nBLOCK\n8\n0\n2\nC0\n70\n0\n10\n0\n20\n0\n30\n0\n" << self << self
          << "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
          << "0\nSECTION\n2\nENTITIES\n" << self << "0\nENDSEC\n0\nEOF\n";
    }
    const Expected leftOut{"block C0 would contain itself", nullptr};
    CheckConversions(input, dir, &leftOut, std::vector<Target>(std::begin(kTargets), std::end(kTargets)));
    if (!HasFailure()) fs::remove_all(dir);
}

// A block of many entities, looked through in parts, inserting itself far into its list.
TEST(FaultFiles, LargeBlockInsertingItselfConverts)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("fault_files_large_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path input = dir / "large.dxf";
    {
        std::ofstream f(input);
        f << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n"
          << "0\nBLOCK\n8\n0\n2\nD1\n70\n0\n10\n0\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n"
          << "0\nENDBLK\n8\n0\n0\nBLOCK\n8\n0\n2\nC0\n70\n0\n10\n0\n20\n0\n30\n0\n";
        for (int i = 0; i < 70000; ++i) {
            if (i == 30000) f << "0\nINSERT\n8\n0\n2\nD1\n10\n1\n20\n0\n30\n0\n";
            if (i == 60000) f << "0\nINSERT\n8\n0\n2\nC0\n10\n1\n20\n0\n30\n0\n";
            f << "0\nLINE\n8\n0\n10\n" << i << "\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
        }
        f << "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nC0\n10\n1\n20\n0\n30\n0\n"
          << "0\nENDSEC\n0\nEOF\n";
    }
    const Expected leftOut{"block C0 would contain itself", nullptr};
    CheckConversions(input, dir, &leftOut, {kTargets[0]});
    if (!HasFailure()) fs::remove_all(dir);
}
