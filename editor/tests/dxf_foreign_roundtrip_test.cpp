// DXF written by other programs opens and saves: ezdxf drawings edited as other writers leave
// them (a viewport naming a missing visual style, texts naming a missing style) are opened and
// saved, the opening names what it dropped, and ezdxf reads the saved file with the source's
// entities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dxf_read_support.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "model/drawing.h"

namespace {

// Each table row makes one ezdxf drawing whose saved text is then altered to look like another
// writer's output. A first Python run makes all the sources, the program opens and saves each one,
// and a second Python run prints one line per file with its model space types and layout entity
// counts. The line of each saved file must equal that of its source. The row index ties the stages
// together: it names the srcN and outN files and sets the order of the arguments, and so of the
// printed lines.
struct Fixture {
    const char *name;
    const char *version;
    const char *make;   // ezdxf code filling doc and msp
    const char *edit;   // Python statements changing the saved text t
    const char *notice; // what the opening says; null: nothing asked
};

// Both Python texts are pasted into the script at top level, so they must be whole statements;
// "pass" serves where ezdxf can write the odd content itself. A replace or re.sub that matches
// nothing raises no error, so the patterns have to follow ezdxf's layout exactly, including the
// blanks that pad short group codes.
const Fixture kFixtures[] = {
    {"viewport names a missing visual style", "R2018", "msp.add_line((0, 0), (1, 1))",
     "t = t.replace('AcDbViewportTableRecord\\n  2\\n*Active\\n', 'AcDbViewportTableRecord\\n  2\\n*Active\\n348\\nFFFFF\\n')",
     "1 references to missing objects were dropped."},
    {"texts name a missing style", "R2018",
     "msp.add_mtext('x', dxfattribs={'style': 'unicode2'}); msp.add_text('y', dxfattribs={'style': 'unicode2'})",
     "pass", "2 entities named styles missing from the tables and now use Standard."},
    {"layouts and block records without owners", "R2000",
     "msp.add_line((0, 0), (1, 1)); doc.layout('Layout1').add_circle((1, 1), 1)",
     "t = re.sub(r'(\\n  0\\nLAYOUT\\n  5\\n[0-9A-F]+\\n)330\\n[0-9A-F]+\\n', r'\\1', t)\n"
     "t = re.sub(r'(\\n  0\\nBLOCK_RECORD\\n  5\\n[0-9A-F]+\\n)330\\n[0-9A-F]+\\n', r'\\1', t)",
     nullptr},
    {"insert with a zero scale", "R2000",
     "b = doc.blocks.new('B'); b.add_line((0, 0), (1, 0)); msp.add_blockref('B', (0, 0)).dxf.zscale = 0.5",
     "t = t.replace(' 43\\n0.5\\n', ' 43\\n0.0\\n')", nullptr},
    {"layout dictionary with an extension dictionary", "R2018",
     "msp.add_line((0, 0), (1, 1)); doc.rootdict.get('ACAD_LAYOUT').new_extension_dict()", "pass", nullptr},
    {"dictionary names a missing extension dictionary", "R2018",
     "msp.add_line((0, 0), (1, 1)); doc.rootdict.get('ACAD_GROUP').new_extension_dict()",
     "t = re.sub(r'(\\{ACAD_XDICTIONARY\\n360\\n)[0-9A-F]+', r'\\1FFFFF', t, count=1)",
     "1 references to missing objects were dropped."},
    {"extended data names a missing handle", "R2000",
     "doc.appids.new('APP'); msp.add_line((0, 0), (1, 1)).set_xdata('APP', [(1070, 341), (1005, 'FFFFF')])", "pass",
     nullptr},
    {"attributes of an insert drawn last", "R2000",
     "b = doc.blocks.new('B'); b.add_attdef('T', (0, 0)); i = msp.add_blockref('B', (0, 0)); "
     "i.add_attrib('T', 'v', (0, 0)); msp.add_line((0, 0), (1, 1)); msp.set_redraw_order({i.dxf.handle: 'FFFF'})",
     "pass", nullptr},
    {"trace", "R2000", "msp.add_trace([(0, 0), (1, 0), (0, 1), (1, 1)])", "pass", nullptr},
};

} // namespace

TEST(DxfForeignFiles, OpenAndSaveKeepTheEntities)
{
    const std::string dir = dxftest::temp_dir("foreign");
    std::string script = "import ezdxf, re, sys\n";
    for (size_t i = 0; i < std::size(kFixtures); ++i) {
        const std::string path = dir + "/src" + std::to_string(i) + ".dxf";
        // All fixtures share one script, so doc, msp and t are simply assigned anew for each of
        // them.
        script += "doc = ezdxf.new('" + std::string(kFixtures[i].version) + "')\nmsp = doc.modelspace()\n" + std::string(kFixtures[i].make) + "\n";
        // The edit works on the text read back after saveas, so it can leave references that
        // ezdxf's own objects would not hold.
        script += "doc.saveas('" + path + "')\nt = open('" + path + "').read()\n" + kFixtures[i].edit + "\n";
        script += "open('" + path + "', 'w').write(t)\n";
    }
    script += "print('made')\n";
    int status = 0;
    // An exception in the code of any fixture ends the script before its last print, so this also
    // stops the test when a single row is wrong.
    ASSERT_EQ(dxftest::run_python(dir, script, "", &status), "made\n") << "python3-ezdxf is not available";

    // Errors are caught per file and printed as a line of their own, which keeps exactly one line
    // per argument. Sorting makes the comparison blind to entity order; coordinates are not
    // compared here.
    std::string probe = "import ezdxf, sys\nfor p in sys.argv[1:]:\n"
                        "    try:\n        doc = ezdxf.readfile(p)\n"
                        "        print(sorted(e.dxftype() for e in doc.modelspace()), sorted((l.name, len(l)) for l in doc.layouts))\n"
                        "    except Exception as e:\n        print('error', e)\n";
    std::string args;
    for (size_t i = 0; i < std::size(kFixtures); ++i) {
        SCOPED_TRACE(kFixtures[i].name);
        const std::string src = dir + "/src" + std::to_string(i) + ".dxf", out = dir + "/out" + std::to_string(i) + ".dxf";
        Drawing d;
        drawing_init(&d);
        char msg[4096] = "";
        EXPECT_TRUE(dxf_read_file_auto(src.c_str(), &d, msg, sizeof msg)) << msg;
        if (kFixtures[i].notice) {
            EXPECT_NE(std::string(msg).find(kFixtures[i].notice), std::string::npos) << msg;
        }
        // Cleared so that a failing save does not show the notice left by the opening.
        msg[0] = 0;
        EXPECT_TRUE(dxf_save_file(out.c_str(), &d, 1032, msg, sizeof msg)) << msg;
        drawing_free(&d);
        // The source goes before the saved file; the loop that splits the output relies on this
        // pairing.
        args += " '" + src + "' '" + out + "'";
    }
    const std::string lines = dxftest::run_python(dir, probe, args, &status);
    size_t at = 0;
    for (size_t i = 0; i < std::size(kFixtures); ++i) {
        SCOPED_TRACE(kFixtures[i].name);
        // Here a ends the source's line and b the saved file's: for "S\nT\n" they are 1 and 3, and
        // the next pair starts at 4. If a is npos, b stays npos too, because npos + 1 would wrap
        // to 0 and search from the start again.
        const size_t a = lines.find('\n', at), b = a == std::string::npos ? a : lines.find('\n', a + 1);
        ASSERT_NE(b, std::string::npos) << lines;
        const std::string source = lines.substr(at, a - at), saved = lines.substr(a + 1, b - a - 1);
        // Without this check two unreadable files could print the same error and pass as equal.
        EXPECT_EQ(source.rfind("error", 0), std::string::npos) << source;
        EXPECT_EQ(saved, source);
        at = b + 1;
    }
    dxftest::remove_dir(dir);
}
