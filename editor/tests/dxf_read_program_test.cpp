// The program opens DXF files given on its command line (headless) and refuses damaged ones.
#include <gtest/gtest.h>

#include "dxf_read_support.h"

#include <string>
#include <sys/wait.h>

namespace {

int run(const std::string &dir, const std::string &file, std::string *out)
{
    std::string cmd = "HOME='" + dir + "' XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_VIDEODRIVER=dummy '" MIRELKAN_BINARY
                      "' --headless '" + file + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out->append(buf, n);
    int st = p ? pclose(p) : -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace

TEST(DxfReadProgram, HeadlessOpenLogsAndRefuses)
{
    std::string dir = dxftest::temp_dir("prog");
    std::string good = dir + "/plan.dxf";
    dxftest::write_file(good, dxftest::dxf_file("9\n$ACADVER\n1\nAC1032\n", "",
                                                "0\nBLOCK\n2\nDOOR\n10\n0\n20\n0\n30\n0\n0\nENDBLK\n",
                                                "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nCIRCLE\n10\n0\n20\n0\n40\n1\n"));
    std::string out;
    EXPECT_EQ(run(dir, good, &out), 0) << out;
    EXPECT_NE(out.find("Opened " + good + " [DXF ASCII, 2018 / AC1032] (2 objects, 1 blocks)"), std::string::npos) << out;
    std::string r12 = dir + "/old.dxf";
    dxftest::write_file(r12, dxftest::dxf_file("", "", "", "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n"));
    out.clear();
    EXPECT_EQ(run(dir, r12, &out), 0) << out;
    EXPECT_NE(out.find("[DXF ASCII, R12 / AC1009] (1 objects, 0 blocks)"), std::string::npos) << out;
    std::string bad = dir + "/bad.dxf";
    dxftest::write_file(bad, "0\nSECTION\n2\nENTITIES\n62\n40000\n");
    out.clear();
    EXPECT_EQ(run(dir, bad, &out), 1) << out;
    EXPECT_NE(out.find("DXF: invalid numeric value at line 6."), std::string::npos) << out;
    // A binary DXF named .dxf takes the converter's route, not the ASCII reader's.
    std::string binary = dir + "/bin.dxf";
    dxftest::write_file(binary, std::string("AutoCAD Binary DXF\r\n\x1a", 21) + std::string(40, '\0'));
    out.clear();
    EXPECT_EQ(run(dir, binary, &out), 1) << out;
    // Without the library the editor says so; with it the library's reader refuses the file.
    EXPECT_TRUE(out.find("DWG/binary DXF requires the optional Ostrel converter.") != std::string::npos ||
                out.find("Ostrel.") != std::string::npos)
        << out;
    dxftest::remove_dir(dir);
}

TEST(DxfReadProgram, OpensEzdxfFilesOfEveryVersion)
{
    std::string dir = dxftest::temp_dir("progver");
    const char *script = "import sys, ezdxf\n"
                         "for v in ['R12', 'R2000', 'R2004', 'R2007', 'R2010', 'R2013', 'R2018']:\n"
                         "    doc = ezdxf.new(v)\n"
                         "    msp = doc.modelspace()\n"
                         "    msp.add_line((0, 0), (1, 1))\n"
                         "    msp.add_circle((0, 0), 1)\n"
                         "    msp.add_text('t')\n"
                         "    doc.saveas(v + '.dxf')\n";
    int status = 0;
    std::string out = dxftest::run_python(dir, script, "", &status);
    ASSERT_EQ(status, 0) << out;
    struct Version {
        const char *file, *log;
    } versions[] = {{"R12", "R12 / AC1009"},   {"R2000", "2000 / AC1015"}, {"R2004", "2004 / AC1018"},
                    {"R2007", "2007 / AC1021"}, {"R2010", "2010 / AC1024"}, {"R2013", "2013 / AC1027"},
                    {"R2018", "2018 / AC1032"}};
    for (const Version &v : versions) {
        std::string file = dir + "/" + v.file + ".dxf", log;
        EXPECT_EQ(run(dir, file, &log), 0) << log;
        EXPECT_NE(log.find(std::string("[DXF ASCII, ") + v.log + "] (3 objects"), std::string::npos) << v.file << "\n" << log;
    }
    dxftest::remove_dir(dir);
}
