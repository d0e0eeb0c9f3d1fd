// DXF files written by python3-ezdxf, ASCII and binary, of every version it writes: each is
// tokenized to its end, its group count, code sum and record names match what ezdxf reads in
// it, and the binary twin holds the same groups as the ASCII file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/reader/dxf_stream_reader.h"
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
    uint8_t head[24] = {};
    const size_t n = stream->Read(head, sizeof head);
    stream->SetPosition(0);
    std::shared_ptr<const io::Encoding> encoding = encodingName == "cp1252"
                                                       ? io::TextEncoding::Windows1252()
                                                       : io::Encoding::Default();
    std::unique_ptr<DxfStreamReaderBase> r;
    if (n >= 24 && std::string(reinterpret_cast<char *>(head), 22) == BinarySentinel) {
        if (head[23] != 0) r = std::make_unique<DxfBinaryReaderAC1009>(stream, encoding);
        else r = std::make_unique<DxfBinaryReader>(stream, encoding);
    } else {
        r = std::make_unique<DxfTextReader>(stream, encoding);
    }
    std::vector<Group> groups;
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

std::vector<Group> joinChunks(const std::vector<Group> &groups)
{
    std::vector<Group> out;
    for (const Group &g : groups) {
        auto *bytes = g.value.TryGet<std::vector<uint8_t>>();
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
    char dir[] = "/tmp/ostrel_streams_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("KV_OUT", dir, 1);
    const std::string out = runPython(kScript);
    if (out.find("R2018_bin") == std::string::npos) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "python3-ezdxf is not available";
    }
    std::istringstream lines(out);
    std::string path, encoding, names;
    size_t count = 0;
    long codeSum = 0;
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
        ASSERT_EQ(binary.size(), ascii.size());
        std::string variable;
        for (size_t i = 0; i < binary.size(); ++i) {
            ASSERT_EQ(binary[i].code, ascii[i].code) << i;
            if (binary[i].code == 9) variable = binary[i].value.ToString();
            if (variable.starts_with("$TD") && binary[i].code == 40) continue;
            if (variable == "$VERSIONGUID" && binary[i].code == 2) continue;
            if (binary[i].value.ToString().find(" @ 20") != std::string::npos) continue;
            EXPECT_EQ(binary[i].value, ascii[i].value)
                << i << " code " << binary[i].code << " after " << variable << ": "
                << binary[i].value.ToString() << " vs " << ascii[i].value.ToString();
        }
    }
    EXPECT_EQ(files, 14);
    std::filesystem::remove_all(dir);
}
