// The program's --export of the demonstration drawing in every version, and the block nesting
// limit shared by BLOCK, the reader and the writer.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>

#include "dxf_write_support.h"
#include "files/dxf_versions.h"
#include "model/memory.h"
#include "ops/block.h"

using namespace dxfwrite;

TEST(DxfWriteProgram, ExportDemoInEveryVersion)
{
    std::string home = dxftest::temp_dir("dxfexport");
    std::string config = home + "/.config/mirelkan";
    ASSERT_EQ(std::system(("mkdir -p '" + config + "'").c_str()), 0);
    for (int v : kDxfVersions) {
        SCOPED_TRACE(dxf_version_name(v));
        // The export version is not given on the command line. The program, started as a process
        // of its own, reads it from this file, which is rewritten for every version.
        dxftest::write_file(config + "/options.conf", "version=1\nsave_dxf_version=" + std::to_string(v) + "\n");
        std::string out = home + "/plan-" + std::to_string(v) + ".dxf";
        // An empty XDG_CONFIG_HOME counts as unset, so the program falls back to .config under the
        // temporary HOME and never touches the settings of whoever runs the test.
        std::string cmd = "cd '" + home + "' && env HOME='" + home + "' XDG_CONFIG_HOME= XDG_DATA_HOME= " +
                          MIRELKAN_BINARY + " --headless --demo --export '" + out + "' > '" + home + "/log.txt' 2>&1";
        int status = std::system(cmd.c_str());
        // std::system returns a wait status, not an exit code; the code is valid only after
        // WIFEXITED. On failure the log, which holds both output streams, is shown.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_all(home + "/log.txt");
        EXPECT_NE(read_all(home + "/log.txt").find("Saved: " + out), std::string::npos) << read_all(home + "/log.txt");
        char msg[256] = "";
        EXPECT_TRUE(dxf_validate_staged(out.c_str(), v, msg, sizeof msg)) << msg;
        TestDrawing back;
        ASSERT_TRUE(dxf_read_file(out.c_str(), &back.d, 0, msg, sizeof msg)) << msg;
        EXPECT_EQ(back.d.entities.count, 18u);
        EXPECT_EQ(back.d.source_version, v);
        std::string audit = ezdxf_audit(out);
        EXPECT_NE(audit.find("OK"), std::string::npos) << audit;
        EXPECT_EQ(audit.find("ERROR"), std::string::npos) << audit;
    }
    std::system(("rm -rf '" + home + "'").c_str());
}

TEST(DxfWriteProgram, BlockNestingLimitIsShared)
{
    // Chains N0 inserts N1 ... of 23 and 24 blocks; BLOCK puts a new block above N0.
    for (int chain : {23, 24}) {
        SCOPED_TRACE(chain);
        TestDrawing t;
        for (int i = 0; i < chain; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "N%d", i);
            int32_t b = block_append(&t.d, name, Vec3{});
            // Each block inserts the next by name, before that block exists. The last holds a
            // plain line, which ends the chain.
            if (i + 1 < chain) {
                EntityRecord ins = entity_init(ENTITY_INSERT, 0);
                std::snprintf(name, sizeof name, "N%d", i + 1);
                entity_set_name(&ins, name);
                entity_list_append(&t.d.blocks[b].entities, ins);
            } else {
                entity_list_append(&t.d.blocks[b].entities, entity_init(ENTITY_LINE, 0));
            }
        }
        EntityRecord top = entity_init(ENTITY_INSERT, 0);
        entity_set_name(&top, "N0");
        // block_define builds the new block from the selected entities, so this insert of N0 ends
        // up inside TOP.
        top.selected = 1;
        entity_list_append(&t.d.entities, top);
        char msg[256] = "";
        bool made = block_define(&t.d, "TOP", msg, sizeof msg, Vec3{});
        if (chain == 24) {
            EXPECT_FALSE(made);
            // The chain has no cycle, yet one that is too deep is refused with the same message as
            // a recursive one.
            EXPECT_STREQ(msg, "Recursive block definition rejected.");
            continue;
        }
        ASSERT_TRUE(made) << msg;
        // 24 levels: saved, validated and read back.
        std::string dir = dxftest::temp_dir("dxfnest");
        std::string path = dir + "/nest.dxf";
        bool ok = false;
        std::string m = save(&t.d, path, 1032, &ok);
        ASSERT_TRUE(ok) << m;
        TestDrawing back;
        EXPECT_TRUE(dxf_read_file(path.c_str(), &back.d, 0, msg, sizeof msg)) << msg;
        // The 23 blocks of the chain and TOP make 24, so the reader accepts the same depth and the
        // writer adds no blocks that stay after reading.
        EXPECT_EQ(back.d.block_count, 24u);
        std::remove(path.c_str());
        std::remove(dir.c_str());
    }
}
