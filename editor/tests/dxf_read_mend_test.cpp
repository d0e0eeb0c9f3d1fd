// Structure faults of read files are mended or left out with a notice, so what the editor saves
// from them is well-formed DXF that ezdxf reads and audits clean.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "model/drawing.h"
#include "ops/selection_transform.h"
#include "dxf_read_support.h"

namespace {

// A file of the shared sample folders beside the project (looked for above the source tree).
std::string shared_file(const std::string &folder, const std::string &name)
{
    for (std::filesystem::path p = std::filesystem::absolute(MIRELKAN_SOURCE_DIR); !p.empty(); p = p.parent_path()) {
        std::filesystem::path f = p / "shared" / folder / name;
        if (std::filesystem::exists(f)) return f.string();
        if (p == p.parent_path()) break;
    }
    return "../shared/" + folder + "/" + name;
}

// ezdxf reads each file and audits it: one line per file, "ok" or what went wrong.
const char kAudit[] = R"(import sys, ezdxf
for path in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(path)
        errors = doc.audit().errors
        print(path, 'ok' if not errors else 'audit: ' + '; '.join(e.message for e in errors[:3]))
    except Exception as e:
        print(path, type(e).__name__, e)
)";

TEST(DxfReadMend, FaultFilesOpenWithANoticeAndSaveWellFormed)
{
    struct Case {
        const char *file;
        const char *notice;
    };
    const Case cases[] = {
        {"junk_header_pairs_r2013.dxf", "1 stray header groups were left out."},
        {"swapped_codes.dxf", "2 stray header groups were left out."},
        {"duplicated_entity_r12.dxf", "100 attribute runs or polylines without SEQEND were closed."},
        {"no_endsec_r2007.dxf", "1 attribute runs or polylines without SEQEND were closed."},
        {"repeated_section_r2013.dxf", "23 records that a repeated section held again were left out."},
        {"repeated_section_r2018.dxf", "38 records that a repeated section held again were left out."},
    };
    std::string dir = dxftest::temp_dir("mend");
    std::string saved;
    size_t files = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Drawing d;
        drawing_init(&d);
        char msg[1024] = "";
        ASSERT_TRUE(dxf_read_file_auto(shared_file("faults", c.file).c_str(), &d, msg, sizeof msg)) << msg;
        EXPECT_NE(std::string(msg).find(c.notice), std::string::npos) << msg;
        // 2018 and the file's own version (older ones refuse what these drawings hold).
        std::vector<int> versions{1032};
        if (d.source_version != 1032) versions.push_back(d.source_version);
        for (int version : versions) {
            std::string out = dir + "/" + std::to_string(version) + "_" + c.file;
            ++files;
            EXPECT_TRUE(dxf_save_file(out.c_str(), &d, version, msg, sizeof msg)) << version << ": " << msg;
            saved += " '" + out + "'";
        }
        drawing_free(&d);
    }
    int status = 0;
    std::string report = dxftest::run_python(dir, kAudit, saved, &status);
    EXPECT_EQ(status, 0) << report;
    size_t lines = 0, ok = 0;
    for (size_t at = 0; (at = report.find('\n', at)) != std::string::npos; ++at) ++lines;
    for (size_t at = 0; (at = report.find(" ok\n", at)) != std::string::npos; ++at) ++ok;
    EXPECT_EQ(lines, files) << report;
    EXPECT_EQ(ok, files) << report;
    dxftest::remove_dir(dir);
}

// A section named again keeps only what the first did not hold: the new entries of a table given
// again join that table, and the drawing saves.
TEST(DxfReadMend, RepeatedSectionsAddOnlyWhatIsNew)
{
    const std::string appids = "0\nTABLE\n2\nAPPID\n5\n9\n70\n1\n0\nAPPID\n5\n12\n2\nACAD\n70\n0\n";
    const std::string again = "0\nENDSEC\n0\nSECTION\n2\nTABLES\n";
    const std::string objects = "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n";
    const std::string xrecord = "0\nXRECORD\n5\nD\n330\nC\n100\nAcDbXrecord\n1\nnote\n";
    struct Case {
        const char *name;
        std::string tables;  // the TABLES section's content, and the sections after it
        const char *kept;    // the kept records of TABLES and OBJECTS, "type handle;"
        const char *notice;
    };
    const Case cases[] = {
        {"table given again with a new entry", appids + "0\nENDTAB\n" + again + appids +
             "0\nAPPID\n5\n63\n2\nKV_NOTE\n70\n0\n0\nENDTAB\n",
         "TABLE 9;APPID 12;APPID 63;ENDTAB ;", "3 records that a repeated section held again were left out."},
        {"new table in a repeated section", appids + "0\nENDTAB\n" + again +
             "0\nTABLE\n2\nUCS\n5\n7\n70\n0\n0\nENDTAB\n",
         "TABLE 9;APPID 12;ENDTAB ;TABLE 7;ENDTAB ;", ""},
        {"objects given again", appids + "0\nENDTAB\n" + objects + objects + xrecord,
         "TABLE 9;APPID 12;ENDTAB ;DICTIONARY C;XRECORD D;", "1 records that a repeated section held again were left out."},
        {"no repeat", appids + "0\nENDTAB\n" + objects + xrecord, "TABLE 9;APPID 12;ENDTAB ;DICTIONARY C;XRECORD D;", ""},
    };
    std::string dir = dxftest::temp_dir("repeat");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        drawing_init(&d);
        std::string msg;
        ASSERT_TRUE(dxftest::read_text(dxftest::dxf_file("9\n$ACADVER\n1\nAC1032\n", c.tables, "", "0\nLINE\n"), &d, &msg))
            << msg;
        EXPECT_EQ(msg, c.notice);
        std::string kept;
        for (uint64_t i = 0; i < d.kept_count; ++i) {
            const KeptRecord &k = d.kept_records[i];
            if (std::strcmp(k.section, "TABLES") && std::strcmp(k.section, "OBJECTS")) continue;
            kept += std::string(dxf_groups_find(&k.groups, 0, "")) + " " + dxf_groups_find(&k.groups, 5, "") + ";";
        }
        EXPECT_EQ(kept, c.kept);
        char text[1024] = "";
        EXPECT_TRUE(dxf_save_file((dir + "/saved.dxf").c_str(), &d, 1032, text, sizeof text)) << text;
        drawing_free(&d);
    }
    dxftest::remove_dir(dir);
}

TEST(DxfReadMend, StrayHeaderGroupsAreLeftOut)
{
    struct Case {
        const char *name;
        const char *header;
        const char *kept;  // the kept header record's groups, "code=value;"
        const char *notice;
    };
    const Case cases[] = {
        {"undefined code", "9\n$CHAMFERA\n585\n1e999\n40\n0.5\n", "9=$CHAMFERA;40=0.5;",
         "1 stray header groups were left out."},
        {"comment as value", "9\n$LOFTANG2\n999\n1.5\n9\n$LOFTANG1\n40\n1\n", "9=$LOFTANG1;40=1;",
         "2 stray header groups were left out."},
        {"named twice", "9\n$CHAMFERA\n40\n1\n9\n$CHAMFERA\n40\n2\n", "9=$CHAMFERA;40=1;",
         "2 stray header groups were left out."},
        {"plain", "9\n$CHAMFERA\n40\n1\n9\n$LIMMIN\n10\n0\n20\n0\n", "9=$CHAMFERA;40=1;9=$LIMMIN;10=0;20=0;", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        drawing_init(&d);
        std::string msg;
        ASSERT_TRUE(dxftest::read_text(dxftest::dxf_file(c.header, "", "", "0\nLINE\n"), &d, &msg)) << msg;
        EXPECT_EQ(msg, c.notice);
        std::string kept;
        for (uint64_t i = 0; i < d.kept_count; ++i)
            if (!std::strcmp(d.kept_records[i].section, "HEADER"))
                for (uint64_t k = 0; k < d.kept_records[i].groups.count; ++k)
                    kept += std::to_string(d.kept_records[i].groups.items[k].code) + "=" +
                            d.kept_records[i].groups.items[k].value + ";";
        EXPECT_EQ(kept, c.kept);
        drawing_free(&d);
    }
}

TEST(DxfReadMend, RunsWithoutTheirSeqendAndStrayRecords)
{
    const std::string block = "0\nBLOCK\n2\nB\n0\nATTDEF\n2\nTAG\n0\nENDBLK\n";
    const std::string insert = "0\nINSERT\n2\nB\n66\n1\n0\nATTRIB\n2\nTAG\n1\nv\n";
    struct Case {
        const char *name;
        std::string entities;
        const char *types;  // the model's records, in order
        const char *notice;
    };
    const Case cases[] = {
        {"polyline cut by a line", "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n0\nVERTEX\n10\n1\n0\nLINE\n", "PL",
         "1 attribute runs or polylines without SEQEND were closed."},
        {"polyline at the section end", "0\nPOLYLINE\n70\n0\n0\nVERTEX\n10\n0\n", "P",
         "1 attribute runs or polylines without SEQEND were closed."},
        {"attribute run cut by a line", insert + "0\nLINE\n", "IAQL",
         "1 attribute runs or polylines without SEQEND were closed."},
        {"attribute run at the section end", insert, "IAQ", "1 attribute runs or polylines without SEQEND were closed."},
        {"stray ATTRIB and SEQEND", "0\nATTRIB\n2\nTAG\n1\nv\n0\nSEQEND\n0\nLINE\n", "L",
         "2 ATTRIB or SEQEND records outside an insert or polyline were left out."},
        {"closed run", insert + "0\nSEQEND\n0\nLINE\n", "IAQL", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawing d;
        drawing_init(&d);
        std::string msg;
        ASSERT_TRUE(dxftest::read_text(dxftest::dxf_file("", "", block, c.entities), &d, &msg)) << msg;
        EXPECT_EQ(msg, c.notice);
        std::string types;
        for (uint64_t i = 0; i < d.entities.count; ++i) {
            const EntityRecord &e = std::as_const(d.entities).items[i];
            types += e.type == ENTITY_POLYLINE ? 'P' : e.type == ENTITY_LINE ? 'L' : e.type == ENTITY_INSERT ? 'I'
                     : e.type == ENTITY_ATTRIB ? 'A' : e.type == ENTITY_PROXY ? 'Q' : '?';
        }
        EXPECT_EQ(types, c.types);
        drawing_free(&d);
    }
}

}  // namespace

namespace {

// The attributes and SEQEND after an INSERT belong to it whatever owner they name, so an edit of
// the insert takes them along; a SEQEND the run lacked is the insert's too.
TEST(DxfReadMend, AttributeRunsBelongToTheirInsert)
{
    const std::string block = "0\nBLOCK\n2\nB\n0\nATTDEF\n2\nTAG\n0\nENDBLK\n";
    const std::string insert = "0\nINSERT\n5\n2A\n330\n1F\n2\nB\n66\n1\n0\nATTRIB\n5\n2B\n330\n1F\n2\nTAG\n1\nv\n";
    for (const std::string &end : {std::string("0\nSEQEND\n5\n2C\n330\n1F\n"), std::string("0\nLINE\n")}) {
        SCOPED_TRACE(end);
        Drawing d;
        drawing_init(&d);
        std::string msg;
        ASSERT_TRUE(dxftest::read_text(dxftest::dxf_file("9\n$ACADVER\n1\nAC1015\n", "", block, insert + end), &d, &msg))
            << msg;
        ASSERT_GE(d.entities.count, 3u);
        for (uint64_t i = 1; i < 3; ++i) {
            const EntityRecord &e = std::as_const(d.entities).items[i];
            EXPECT_TRUE(entity_owned_by(e.type, e.preserved, 0x2A)) << i;
        }
        drawing_free(&d);
    }
}

}  // namespace
