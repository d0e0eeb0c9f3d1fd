// Texts in DWG text fields: characters outside the code page as \U+XXXX escapes before 2007 and
// as themselves from 2007 on, and texts up to the 16-bit length field's 65535 written whole (the
// outside reader @mlightcad/libdxfrw-web and ours read them, and the field after them), longer
// ones refused naming the record, the destination left as it was.
#include "document/layer.h"
#include "document/tables.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"
#include "exports/conversion_core.h"
#include "entities/mtext.h"
#include "entities/text_entity.h"
#include "io/encoding.h"
#include "outside_reader_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

using outside_test::Shell;

// Reads in binary, so the bytes come back as they lie on disk. A file that cannot be opened gives
// an empty string, not an error, and the comparisons below then fail on it.
std::string Slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// An MTEXT of argv[2] characters, a TEXT after it and a layer of a 65535-character name.
const char *kMake = R"PY(
import sys, ezdxf
doc = ezdxf.new('R2018')
doc.layers.add('N' * 65535)
msp = doc.modelspace()
msp.add_mtext('m' * int(sys.argv[2]), dxfattribs={'char_height': 2.5, 'attachment_point': 5})
msp.add_text('after', dxfattribs={'height': 1.5})
doc.saveas(sys.argv[1])
)PY";

// Prints one line per MTEXT and TEXT, sorted so that their order in the file does not count, then
// the length of the longest layer name. The comparison with a repeated 'm' shows that the content
// came through, not just the length.
const char *kProbe = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
lines = []
for e in doc.modelspace():
    if e.dxftype() == 'MTEXT':
        lines.append('MTEXT %d %s %s %s' % (len(e.text), e.text == 'm' * len(e.text), e.dxf.char_height, e.dxf.attachment_point))
    elif e.dxftype() == 'TEXT':
        lines.append('TEXT %s %s' % (e.dxf.text, e.dxf.height))
print('\n'.join(sorted(lines)))
print('LAYER', max(len(l.dxf.name) for l in doc.layers))
)PY";

} // namespace

TEST(DwgTextFields, CharactersOutsideTheCodePageBecomeEscapesAndBack)
{
    const auto cp1252 = io::Encoding::GetEncoding(1252);
    // The en dash is in code page 1252 (byte 0x96), so it goes as one byte, while the two Chinese
    // characters beside it become escapes. For U+1F600 the surrogates come from 0xF600, what is
    // left after taking off 0x10000: 0xD800 + 0x3D and 0xDC00 + 0x200. The "\xDF" literal is
    // closed before the "e", which would otherwise be taken as a third hex digit.
    struct Row {
        const char *text, *bytes;
    } rows[] = {
        {"plain ?", "plain ?"},
        {"Grüße Ø", "Gr\xFC\xDF" "e \xD8"},
        {"– 中文", "\x96 \\U+4E2D\\U+6587"},
        {"\xF0\x9F\x98\x80", "\\U+D83D\\U+DE00"}, // outside the basic plane: its two surrogates
    };
    for (const Row &row : rows) {
        const std::vector<uint8_t> bytes = dwg::CodePageTextBytes(*cp1252, row.text);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.bytes) << row.text;
        // The way back takes two steps in this order: the code page turns the bytes into text, in
        // which the escapes are still plain ASCII, and then the escapes are resolved.
        EXPECT_EQ(dwg::DecodeUnicodeEscapes(cp1252->GetString(bytes)), row.text);
    }
    // Decoding takes either case of the u and of the digits, and exactly four digits: in
    // "x\U+0041y" the y stays text. A sequence with a wrong digit or too few of them comes back
    // unchanged.
    struct Escape {
        const char *in, *out;
    } escapes[] = {
        {"\\U+4e2d\\u+6587", "中文"},
        {"\\U+D83D\\U+DE00", "\xF0\x9F\x98\x80"},
        {"\\U+D83D alone", "\\U+D83D alone"}, // a lone surrogate stays as written
        {"\\U+12G4 \\U+12", "\\U+12G4 \\U+12"},
        {"x\\U+0041y", "xAy"},
    };
    for (const Escape &e : escapes) EXPECT_EQ(dwg::DecodeUnicodeEscapes(e.in), e.out) << e.in;
}

TEST(DwgTextFields, LongTextsGoWholeUpToTheFieldAndLongerOnesAreRefusedNamingTheRecord)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_text_fields_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "make.py") << kMake;
    std::ofstream(dir / "probe.py") << kProbe;
    const std::string make = "/usr/bin/python3 '" + (dir / "make.py").string() + "' ";
    const std::string probe = "/usr/bin/python3 '" + (dir / "probe.py").string() + "' ";
    const std::string package = outside_test::OutsideReaderPackage();

    const std::string source = (dir / "long.dxf").string();
    ASSERT_EQ(Shell(make + "'" + source + "' 40000"), "") << "python3-ezdxf";
    for (int version : {1014, 1015, 1018, 1024, 1032}) {
        SCOPED_TRACE(version);
        const std::string dwg = (dir / ("long" + std::to_string(version) + ".dwg")).string();
        char reply[4096] = {};
        ASSERT_EQ(exports::Exports::ConvertCore(source.c_str(), dwg.c_str(), reply, sizeof reply, version, false, 0), 0)
            << reply;
        dwg::DwgReader reader(dwg);
        reader.Configuration().Failsafe = false;
        const auto doc = reader.Read();
        std::string seen;
        for (const auto &e : doc->ModelSpace()->Entities().Elements()) {
            // std::to_string gives a double six decimals, hence 2.500000 in the expected text.
            // Entities of other kinds add no line here.
            if (auto m = std::dynamic_pointer_cast<entities::MText>(e))
                seen += "MTEXT " + std::to_string(m->Value().size()) + " " + std::to_string(m->Height()) + "\n";
            else if (auto t = std::dynamic_pointer_cast<entities::TextEntity>(e))
                seen += "TEXT " + t->Value() + " " + std::to_string(t->Height()) + "\n";
        }
        size_t longest = 0;
        // The document may hold other layers too, so the longest name is taken as that of the
        // 65535-character one.
        for (const auto &layer : doc->Layers()->Entries()) longest = std::max(longest, layer->Name().size());
        EXPECT_EQ(seen, "MTEXT 40000 2.500000\nTEXT after 1.500000\n");
        EXPECT_EQ(longest, 65535u);
        // The outside reader checks the targets 1014, 1015 and 1018; the files of 1024 and 1032
        // are checked by our reader alone.
        if (version <= 1018) {
            const std::string outside = dwg + ".outside.dxf";
            const std::string read = Shell("LIBDXFRW_WEB_DIR='" + package + "' node '" + OSTREL_SOURCE_DIR +
                                           "/bridge/tests/tools/dwg_outside_entities.mjs' '" + dwg + "' '" + outside + "'");
            ASSERT_EQ(read.rfind("OK ", 0), 0u) << "node with @mlightcad/libdxfrw-web: " << read;
            EXPECT_EQ(Shell(probe + "'" + outside + "'"), "MTEXT 40000 True 2.5 5\nTEXT after 1.5\nLAYER 65535\n");
        }
    }

    // One character more than the field holds: refused, naming the record; the destination stays.
    const std::string longer = (dir / "longer.dxf").string();
    // The layer name in this source still fits with its 65535 characters, so the MTEXT of 65536 is
    // the one text that can be refused.
    ASSERT_EQ(Shell(make + "'" + longer + "' 65536"), "") << "python3-ezdxf";
    const std::string dwg = (dir / "kept.dwg").string();
    // The stream is a temporary, closed at the end of the statement, so the contents are on disk
    // before the conversion starts.
    std::ofstream(dwg) << "kept";
    // One version from each side of 2007, as the two sides write their texts differently.
    for (int version : {1015, 1032}) {
        char reply[4096] = {};
        EXPECT_EQ(exports::Exports::ConvertCore(longer.c_str(), dwg.c_str(), reply, sizeof reply, version, false, 0), -1);
        const std::string text = reply;
        // The reply has to give three things: which record, how long its text is and how long it
        // may be.
        EXPECT_NE(text.find("MTEXT with handle "), std::string::npos) << text;
        EXPECT_NE(text.find("a text of 65536 "), std::string::npos) << text;
        EXPECT_NE(text.find("at most 65535"), std::string::npos) << text;
        EXPECT_EQ(Slurp(dwg), "kept");
    }
    // An ASSERT that fails returns from the test before this line and leaves the files in place;
    // the process number in the folder's name keeps a later run apart from them.
    fs::remove_all(dir);
}

TEST(DwgTextFields, EscapesOfAnR2000DxfBecomeCharactersInA2007File)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_text_escapes_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // python3-ezdxf writes the characters outside the code page of an R2000 file as \U+ escapes.
    const std::string source = (dir / "r2000.dxf").string();
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"import ezdxf; d = ezdxf.new('R2000'); "
                    "d.modelspace().add_text('\\u4e2d\\u6587 Gr\\u00fc\\u00dfe'); d.saveas('" + source + "')\""),
              "")
        << "python3-ezdxf";
    // Makes sure that the source holds escapes and not the characters themselves; otherwise the
    // conversions below would pass without decoding anything.
    ASSERT_NE(Slurp(source).find("\\U+4e2d\\U+6587"), std::string::npos);
    // 1015 has to write the characters as escapes again, while 1024 and 1032 hold them as
    // themselves; read back, the three give the same text.
    for (int version : {1015, 1024, 1032}) {
        SCOPED_TRACE(version);
        const std::string dwg = (dir / ("text" + std::to_string(version) + ".dwg")).string();
        char reply[4096] = {};
        ASSERT_EQ(exports::Exports::ConvertCore(source.c_str(), dwg.c_str(), reply, sizeof reply, version, false, 0), 0)
            << reply;
        const auto doc = dwg::DwgReader::Read(dwg);
        ASSERT_EQ(doc->ModelSpace()->Entities().Count(), 1u);
        auto text = std::dynamic_pointer_cast<entities::TextEntity>(doc->ModelSpace()->Entities().Elements()[0]);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->Value(), "中文 Grüße");
    }
    fs::remove_all(dir);
}
