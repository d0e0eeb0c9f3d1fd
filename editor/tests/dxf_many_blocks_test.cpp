// A drawing of 33,000 block definitions, each inserted once, saves and opens again in a time
// that grows with the count (names are found through a hash, not by a walk of every block),
// and block names stay case-blind: a second definition differing only in case is refused, an
// insert of a missing block too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "dxf_read_support.h"
#include "dxf_write_support.h"
#include "files/dxf_save.h"
#include "model/file_op_guard.h"

using namespace dxfwrite;

namespace {

constexpr int kBlocks = 33000;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kBoundSeconds = 300;
#else
constexpr double kBoundSeconds = 8;
#endif

void fill_blocks(Drawing *d, int count)
{
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "B%05d", i);
        int32_t b = block_append(d, name, Vec3{0, 0, 0});
        EntityRecord line = entity_init(ENTITY_LINE, 0);
        line.p1 = Vec3{1, double(i % 7 + 1), 0};
        entity_list_append(&d->blocks[b].entities, line);
        EntityRecord insert = entity_init(ENTITY_INSERT, 0);
        entity_set_name(&insert, name);
        insert.p0 = Vec3{double(i % 200), double(i / 200), 0};
        entity_list_append(&d->entities, insert);
    }
}

} // namespace

TEST(DxfManyBlocks, ThirtyThreeThousandBlocksSaveAndOpenInLinearTime)
{
    const std::string dir = dxftest::temp_dir("blocks");
    const std::string path = dir + "/blocks.dxf";
    TestDrawing t;
    fill_blocks(&t.d, kBlocks);
    // The save's and the read's own time guards are scaled for release speed; an outer guard
    // holds both to the test's bound instead (only the outermost guard sets the deadline).
    file_op_begin("Saving and reading DXF", (int64_t)(kBoundSeconds * 1000));
    const auto start = std::chrono::steady_clock::now();
    bool ok = false;
    const std::string saved = save(&t.d, path, 1032, &ok);
    if (!ok)
        file_op_end(false, nullptr, 0);
    ASSERT_TRUE(ok) << saved;
    TestDrawing back;
    char msg[512] = "";
    bool read = dxf_read_file(path.c_str(), &back.d, 0, msg, sizeof msg);
    read = file_op_end(read, msg, sizeof msg);
    ASSERT_TRUE(read) << msg;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, kBoundSeconds);
    EXPECT_EQ(back.d.entities.count, uint64_t(kBlocks));
    int32_t last = block_lookup(&back.d, "b32999");
    ASSERT_GE(last, 0);
    EXPECT_EQ(back.d.blocks[last].entities.count, 1u);
    dxftest::remove_dir(dir);
}

TEST(DxfManyBlocks, BlockNamesStayCaseBlind)
{
    const std::string dir = dxftest::temp_dir("blocks");
    struct Case {
        const char *what, *blocks, *insert, *refusal;
    };
    const std::string line = "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
    auto block = [&](const char *name) {
        return std::string("0\nBLOCK\n8\n0\n2\n") + name + "\n70\n0\n10\n0\n20\n0\n30\n0\n" + line + "0\nENDBLK\n8\n0\n";
    };
    const Case cases[] = {
        {"one block, insert in other case", "A", "a", nullptr},
        {"same name in two cases", "A|a", "A", "DXF has duplicate block definitions."},
        {"insert of a missing block", "A", "B", "DXF references an undefined block: B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "0\nSECTION\n2\nBLOCKS\n";
        std::string names = c.blocks;
        for (size_t at = 0; at <= names.size();) {
            size_t bar = names.find('|', at);
            if (bar == std::string::npos) bar = names.size();
            text += block(names.substr(at, bar - at).c_str());
            at = bar + 1;
        }
        text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\n" + std::string(c.insert) +
                "\n10\n0\n20\n0\n30\n0\n0\nENDSEC\n0\nEOF\n";
        const std::string path = dir + "/case.dxf";
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        TestDrawing t;
        char msg[512] = "";
        const bool read = dxf_read_file(path.c_str(), &t.d, 0, msg, sizeof msg);
        if (!c.refusal) {
            EXPECT_TRUE(read) << msg;
            EXPECT_EQ(t.d.entities.count, 1u);
        } else {
            EXPECT_FALSE(read);
            EXPECT_NE(std::string(msg).find(c.refusal), std::string::npos) << msg;
        }
    }
    dxftest::remove_dir(dir);
}
