// DXF files written by python3-ezdxf, ASCII and binary, of every version it writes: each is
// tokenized to its end, its group count, code sum and record names match what ezdxf reads in
// it, and the binary twin holds the same groups as the ASCII file. The other way round, ezdxf
// reads the groups our writers write in each form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader/dxf_stream_reader.h"
#include "dxf/writer/dxf_stream_writer.h"
#include "ezdxf_support.h"
#include "io/encoding.h"
#include "io/stream.h"

using namespace ostrel;
using namespace ostrel::dxf;
using ostrel_test::runPython;

namespace {

const char *kScript = R"PY(
import ezdxf, os, sys
from ezdxf.lldxf import tagger
out = sys.argv[1] if len(sys.argv) > 1 else os.environ['KV_OUT']
for ver in ['R12', 'R2000', 'R2004', 'R2007', 'R2010', 'R2013', 'R2018']:
    doc = ezdxf.new(ver)
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (1.0 / 3, 2.5e-7, -1e20), dxfattribs={'layer': 'W\u00e4nde', 'color': 3})
    msp.add_circle((5, 5), 2.25)
    msp.add_text('A^B caret', dxfattribs={'height': 0.5})
    if ver != 'R12':
        msp.add_lwpolyline([(0, 0), (1, 0, 0.5), (1, 1)])
        msp.add_mtext('line one\\Pline two')
        doc.appids.new('KVTEST')
        msp.add_point((1, 2)).set_xdata('KVTEST', [(1000, 'x'), (1004, bytes(range(200))),
                                                   (1070, 12), (1071, 70000), (1040, 1.5)])
    for fmt in ('asc', 'bin'):
        fn = os.path.join(out, ver + '_' + fmt + '.dxf')
        doc.saveas(fn, fmt=fmt)
        if fmt == 'bin':
            tags = list(tagger.binary_tags_loader(open(fn, 'rb').read()))
        else:
            tags = list(tagger.ascii_tags_loader(open(fn, encoding=doc.output_encoding,
                                                      errors='surrogateescape')))
        names = '|'.join(str(t.value) for t in tags if t.code == 0)
        print(fn, doc.output_encoding, len(tags), sum(t.code for t in tags), names)
)PY";

struct Group {
    int code;
    document::DxfValue value;
};

// Every group of a file up to its EOF group, read by the tokenizer the file's first bytes ask
// for; chunk pieces in a row of one code are joined.
std::vector<Group> tokenize(const std::string &path, const std::string &encodingName,
                            std::string &names)
{
    auto stream = std::make_shared<io::FileStream>(path, io::FileMode::Open, io::FileAccess::Read);
    // 24 bytes are the 22 of the binary sentinel and the first two after it, which tell the two
    // binary forms apart.
    uint8_t head[24] = {};
    const size_t n = stream->Read(head, sizeof head);
    // The reader must see the file from its first byte, sentinel included, so the peek is undone.
    stream->SetPosition(0);
    // Names other than "cp1252" fall to the default encoding, so a further code page in the script
    // would need its own case here.
    std::shared_ptr<const io::Encoding> encoding = encodingName == "cp1252"
                                                       ? io::TextEncoding::Windows1252()
                                                       : io::Encoding::Default();
    std::unique_ptr<DxfStreamReaderBase> r;
    // A file shorter than 24 bytes leaves part of head unread and is taken as text. The string is
    // built with an explicit length so that a zero byte does not cut the comparison short.
    if (n >= 24 && std::string(reinterpret_cast<char *>(head), 22) == BinarySentinel) {
        // The first group has code 0. With 16-bit codes both bytes after the sentinel are 0; with
        // 8-bit codes the second one is already the 'S' of SECTION, so a nonzero head[23] selects
        // the AC1009 reader.
        if (head[23] != 0) r = std::make_unique<DxfBinaryReaderAC1009>(stream, encoding);
        else r = std::make_unique<DxfBinaryReader>(stream, encoding);
    } else {
        r = std::make_unique<DxfTextReader>(stream, encoding);
    }
    std::vector<Group> groups;
    // The EOF group is stored before the loop ends, so it counts in the size, the code sum and the
    // names. A file without one leaves the loop through the reader's exception, which the caller
    // turns into a test failure.
    for (;;) {
        r->ReadNext();
        groups.push_back({r->Code(), r->Value()});
        if (r->Code() == 0) {
            if (!names.empty()) names += '|';
            names += r->ValueAsString();
            if (r->ValueAsString() == "EOF") break;
        }
    }
    return groups;
}

// Long binary data may be cut into pieces of different lengths in the two forms, so neighbours of
// one code that both hold bytes are merged before files are compared: pieces of 127 and 73 bytes
// become one group of 200. Group counts are checked on the unmerged list, since ezdxf counts
// pieces too.
std::vector<Group> joinChunks(const std::vector<Group> &groups)
{
    std::vector<Group> out;
    for (const Group &g : groups) {
        auto *bytes = g.value.TryGet<std::vector<uint8_t>>();
        // bytes points into the input list, so it stays valid while out grows or its last value is
        // replaced.
        if (bytes && !out.empty() && out.back().code == g.code &&
            out.back().value.Is<std::vector<uint8_t>>()) {
            auto joined = out.back().value.Get<std::vector<uint8_t>>();
            joined.insert(joined.end(), bytes->begin(), bytes->end());
            out.back().value = document::DxfValue(std::move(joined));
        } else {
            out.push_back(g);
        }
    }
    return out;
}

} // namespace

TEST(DxfStreamEzdxf, FilesOfEveryVersionTokenizeAsEzdxfReadsThem)
{
    // mkdtemp overwrites the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char dir[] = "/tmp/ostrel_streams_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("KV_OUT", dir, 1);
    const std::string out = runPython(kScript);
    // R2018_bin is the last file the script reports, so finding it shows that the script ran to
    // its end. The directory is removed first because FAIL returns from the test.
    if (out.find("R2018_bin") == std::string::npos) {
        std::filesystem::remove_all(dir);
        FAIL() << "python3-ezdxf is not available";
    }
    std::istringstream lines(out);
    std::string path, encoding, names;
    size_t count = 0;
    long codeSum = 0;
    // Carries the merged groups of the ASCII file over to the next pass, where its binary twin is
    // read.
    std::vector<Group> ascii;
    int files = 0;
    while (lines >> path >> encoding >> count >> codeSum >> names) {
        SCOPED_TRACE(path);
        ++files;
        std::string read;
        std::vector<Group> groups;
        ASSERT_NO_THROW(groups = tokenize(path, encoding, read));
        EXPECT_EQ(groups.size(), count);
        long sum = 0;
        for (const Group &g : groups) sum += g.code;
        EXPECT_EQ(sum, codeSum);
        EXPECT_EQ(read, names);

        if (path.ends_with("_asc.dxf")) {
            ascii = joinChunks(groups);
            continue;
        }
        // The binary twin: the same groups with the same typed values, but for what ezdxf
        // makes anew for each file: the save times, the version GUID and its own stamp.
        const std::vector<Group> binary = joinChunks(groups);
        // Fatal on a mismatch, because the loop below indexes both lists with the same i.
        ASSERT_EQ(binary.size(), ascii.size());
        // The last header variable name seen. It stays set after the header ends, which is why the
        // exceptions below also test the group code.
        std::string variable;
        for (size_t i = 0; i < binary.size(); ++i) {
            // Codes are compared before any exception applies, so a skipped value must still stand
            // under the same code. Once the codes drift apart, later pairs mean nothing, hence the
            // fatal check.
            ASSERT_EQ(binary[i].code, ascii[i].code) << i;
            if (binary[i].code == 9) variable = binary[i].value.ToString();
            // The prefix covers the time variables such as $TDCREATE and $TDUPDATE, whose values
            // are doubles under code 40.
            if (variable.starts_with("$TD") && binary[i].code == 40) continue;
            if (variable == "$VERSIONGUID" && binary[i].code == 2) continue;
            if (binary[i].value.ToString().find(" @ 20") != std::string::npos) continue;
            EXPECT_EQ(binary[i].value, ascii[i].value)
                << i << " code " << binary[i].code << " after " << variable << ": "
                << binary[i].value.ToString() << " vs " << ascii[i].value.ToString();
        }
    }
    // Seven versions in two forms. This also catches a report line that does not parse, which
    // would end the loop early without an error.
    EXPECT_EQ(files, 14);
    std::filesystem::remove_all(dir);
}

namespace {

// Files are read in sorted order, which the a_ to f_ prefixes of the test fix. A file that ezdxf
// refuses prints an ERROR line and the rest still run, so the final comparison shows which form
// failed. Standard output is set to UTF-8 because the text holds letters beyond ASCII.
const char *kReadScript = R"PY(
import ezdxf, os, sys
sys.stdout.reconfigure(encoding='utf-8')
d = os.environ['KV_OUT']
for name in sorted(os.listdir(d)):
    try:
        doc = ezdxf.readfile(os.path.join(d, name))
    except Exception as e:
        print(name, 'ERROR', type(e).__name__, e)
        continue
    for e in doc.modelspace():
        if e.dxftype() == 'LINE':
            print(name, 'LINE', e.dxf.layer, e.dxf.color, tuple(e.dxf.start), tuple(e.dxf.end))
        elif e.dxftype() == 'TEXT':
            print(name, 'TEXT', e.dxf.text)
)PY";

// The least drawing ezdxf reads: the version, a LINE and a TEXT.
void writeMinimal(IDxfStreamWriter &w, const char *version)
{
    using document::DxfValue;
    w.Write(0, DxfValue("SECTION"));
    w.Write(2, DxfValue("HEADER"));
    w.Write(9, DxfValue("$ACADVER"));
    w.Write(1, DxfValue(version));
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("SECTION"));
    w.Write(2, DxfValue("ENTITIES"));
    w.Write(0, DxfValue("LINE"));
    w.Write(8, DxfValue("Walls"));
    // Group 62 is a 16-bit integer, and the cast gives the value that type instead of int.
    w.Write(62, DxfValue(int16_t(3)));
    // One call writes the whole point. The coordinates test a fraction without a finite binary
    // form, a small negative exponent and a large magnitude.
    w.Write(10, math::XYZ{1.0 / 3, -2.5e-7, 1e20});
    w.Write(11, math::XYZ{4, 5, 6});
    w.Write(0, DxfValue("TEXT"));
    w.Write(8, DxfValue("0"));
    w.Write(10, math::XYZ{0, 0, 0});
    w.Write(40, DxfValue(0.5));
    // The literal is split before the 'e' because that letter is a hex digit and would be drawn
    // into the \x9F escape.
    w.Write(1, DxfValue("Gr\xC3\xBC\xC3\x9F" "e 100%"));
    w.Write(0, DxfValue("ENDSEC"));
    w.Write(0, DxfValue("EOF"));
    w.Close();
}

} // namespace

TEST(DxfStreamEzdxf, EzdxfReadsWhatTheWritersWrite)
{
    char dir[] = "/tmp/ostrel_writers_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string base = dir;
    auto open = [&](const char *name) {
        return std::make_shared<io::FileStream>(base + "/" + name, io::FileMode::Create,
                                                io::FileAccess::Write);
    };
    const auto cp1252 = io::TextEncoding::Windows1252();
    {
        // Each writer has its own block, so it is destroyed and lets go of its stream before the
        // script opens the files.
        DxfAsciiWriter w(open("a_r12_ascii.dxf"), cp1252);
        writeMinimal(w, "AC1009");
    }
    {
        DxfBinaryWriterAC1009 w(open("b_r12_binary.dxf"), cp1252);
        writeMinimal(w, "AC1009");
    }
    {
        DxfAsciiWriter w(open("c_r2000_ascii.dxf"), cp1252);
        writeMinimal(w, "AC1015");
    }
    {
        DxfBinaryWriter w(open("d_r2000_binary.dxf"), cp1252);
        writeMinimal(w, "AC1015");
    }
    {
        // From here the text is written in the default encoding instead of cp1252, yet ezdxf must
        // report the same letters for all six files.
        DxfAsciiWriter w(open("e_r2018_ascii.dxf"), io::Encoding::Default());
        writeMinimal(w, "AC1032");
    }
    {
        DxfBinaryWriter w(open("f_r2018_binary.dxf"), io::Encoding::Default());
        writeMinimal(w, "AC1032");
    }
    setenv("KV_OUT", dir, 1);
    const std::string out = runPython(kReadScript);
    // Removed before any check, so a failing comparison leaves no files behind.
    std::filesystem::remove_all(dir);
    if (out.empty()) FAIL() << "python3-ezdxf is not available";
    std::string expected;
    for (const char *name : {"a_r12_ascii", "b_r12_binary", "c_r2000_ascii", "d_r2000_binary",
                             "e_r2018_ascii", "f_r2018_binary"}) {
        // Python prints the shortest digits that read back to the same double, so the match shows
        // that 1/3 lost no precision on its way through the file.
        expected += std::string(name) +
                    ".dxf LINE Walls 3 (0.3333333333333333, -2.5e-07, 1e+20) (4.0, 5.0, 6.0)\n";
        expected += std::string(name) + ".dxf TEXT Gr\xC3\xBC\xC3\x9F" "e 100%\n";
    }
    // The whole output is compared at once, so a missing entity, an extra one or an ERROR line
    // fails the test.
    EXPECT_EQ(out, expected);
}
