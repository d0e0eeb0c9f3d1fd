// Files written by python3-ezdxf in every version it writes, ASCII and binary, read with
// Failsafe off: no error, and the entity counts per kind in model space, paper space (in R12 by
// the paper-space flag alone) and each block, and the names and handles of the table entries,
// equal what ezdxf reads from the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dxf/reader/dxf_reader.h"
#include "ezdxf_support.h"

namespace {

using namespace ostrel;

// The kinds the reader builds; the others are skipped until their readers exist.
const std::set<std::string> kReadKinds = {"LINE", "CIRCLE", "ARC", "POINT", "ELLIPSE", "SOLID", "3DFACE", "RAY", "XLINE"};

// Writes each drawing in both forms, then reads the saved file back and prints what ezdxf finds
// there, so the expected values describe the file and not the drawing in memory. Each line is a
// tag with fields split by blanks, which is why blanks in table names become underscores. Kinds
// that R12 lacks are added from R2000 on. A kind with no entities gets no COUNT line.
const char *kScript = R"PY(
import ezdxf, os, sys
from collections import Counter
out = sys.argv[1]
for v in ['R12', 'R2000', 'R2004', 'R2007', 'R2010', 'R2013', 'R2018']:
    doc = ezdxf.new(v, setup=True)
    doc.layers.add('Walls', color=5)
    doc.layers.add('Doors', color=2)
    doc.appids.add('MYAPP')
    msp = doc.modelspace()
    line = msp.add_line((0, 0, 0), (1, 2, 3), dxfattribs={'layer': 'Walls', 'color': 1})
    line.set_xdata('MYAPP', [(1000, 'hello'), (1040, 1.5), (1070, 7), (1010, (1, 2, 3))])
    msp.add_circle((1, 1), 2, dxfattribs={'layer': 'Doors'})
    msp.add_arc((0, 0), 3, 10, 200)
    msp.add_point((4, 5))
    msp.add_solid([(0, 0), (1, 0), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 1)])
    msp.add_text('Hello')
    msp.add_polyline2d([(0, 0), (1, 1), (2, 0)])
    msp.add_polyline3d([(0, 0, 0), (1, 1, 1)])
    if v != 'R12':
        msp.add_ellipse((0, 0), (2, 0), 0.5)
        msp.add_ray((0, 0), (1, 1))
        msp.add_xline((0, 0), (1, 0))
        msp.add_lwpolyline([(0, 0), (1, 0), (1, 1)])
        msp.add_mtext('x' * 300)
        msp.add_spline([(0, 0), (1, 1), (2, 0), (3, 1)])
    psp = doc.layout()
    psp.add_line((0, 0), (10, 10))
    psp.add_circle((5, 5), 1)
    blk = doc.blocks.new('PART')
    blk.add_line((0, 0), (1, 1))
    blk.add_circle((0, 0), 1)
    blk.add_attdef('TAG', (0, 0))
    msp.add_blockref('PART', (5, 5)).add_auto_attribs({'TAG': 'v'})
    for fmt in ['asc', 'bin']:
        path = os.path.join(out, v + '_' + fmt + '.dxf')
        doc.saveas(path, fmt=fmt)
        d = ezdxf.readfile(path)
        print('FILE', path)
        for kind, n in Counter(e.dxftype() for e in d.modelspace()).items():
            print('COUNT *Model_Space', kind, n)
        for kind, n in Counter(e.dxftype() for e in d.layout()).items():
            print('COUNT *Paper_Space', kind, n)
        for b in d.blocks:
            if b.block_record.is_any_layout:
                continue
            for kind, n in Counter(e.dxftype() for e in b).items():
                print('COUNT', b.name, kind, n)
        tables = [('LAYER', d.layers), ('LTYPE', d.linetypes), ('STYLE', d.styles), ('DIMSTYLE', d.dimstyles),
                  ('APPID', d.appids)]
        for name, table in tables:
            for entry in table:
                print('ENTRY', name, entry.dxf.name.replace(' ', '_'), entry.dxf.handle)
)PY";

// What ezdxf reports for one file. A pair absent from counts means no such entity, not an unknown
// number.
struct Expected {
    std::string path;
    // (space or block, kind) → count.
    std::map<std::pair<std::string, std::string>, int> counts;
    // (table, name) → handle.
    std::map<std::pair<std::string, std::string>, std::string> entries;
};

std::vector<Expected> parse(const std::string &text)
{
    std::vector<Expected> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "FILE") {
            out.emplace_back();
            words >> out.back().path;
        } else if (tag == "COUNT" && !out.empty()) {
            std::string owner, kind;
            int n = 0;
            words >> owner >> kind >> n;
            out.back().counts[{owner, kind}] = n;
        } else if (tag == "ENTRY" && !out.empty()) {
            std::string table, name, handle;
            words >> table >> name >> handle;
            out.back().entries[{table, name}] = handle;
        }
    }
    return out;
}

// Uppercase without leading zeros, 255 giving "FF", so that it can be compared as text with the
// handles ezdxf prints.
std::string hex(uint64_t h)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h));
    return buf;
}

// Adds a table's names and handles to out under the given table name. A null table adds nothing,
// and its entries are then reported as missing by the test.
template <class T>
void collectEntries(const std::shared_ptr<T> &table, const std::string &name,
                    std::map<std::pair<std::string, std::string>, std::string> &out)
{
    if (!table) return;
    for (const auto &entry : table->Entries()) {
        std::string n = entry->Name();
        // Must match the replacement in the script, or a name with a blank would never be found.
        for (char &c : n)
            if (c == ' ') c = '_';
        out[{name, n}] = hex(entry->Handle());
    }
}

// True for model space and any paper space, whatever the case and with any suffix, such as
// "*Paper_Space0". Finding the prefix at position 0 is a "starts with" test.
bool isLayout(const std::string &name)
{
    std::string upper;
    // The cast is needed because toupper is undefined for negative values, which a plain char can
    // hold.
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    return upper.rfind("*MODEL_SPACE", 0) == 0 || upper.rfind("*PAPER_SPACE", 0) == 0;
}

TEST(DxfReaderEzdxf, EveryVersionAndFormReadsLikeEzdxf)
{
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("ostrel_dxfr_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The script reads its output directory from sys.argv[1], so the list is set in front of it;
    // 'x' fills the place of the program name.
    std::string script = std::string("import sys\nsys.argv = ['x', '") + dir.string() + "']\n" + kScript;
    std::vector<Expected> files = parse(ostrel_test::runPython(script));
    if (files.empty()) FAIL() << "python3-ezdxf is not available";
    // Seven versions in two forms.
    ASSERT_EQ(files.size(), 14u);

    for (const auto &file : files) {
        SCOPED_TRACE(file.path);
        dxf::DxfReaderConfiguration config;
        // A read error has to come out as an exception; the handler below records it and goes on
        // with the next file, so one bad file does not hide the others.
        config.Failsafe = false;
        config.KeepUnknownEntities = true;
        config.KeepUnknownNonGraphicalObjects = true;
        std::shared_ptr<document::CadDocument> doc;
        try {
            doc = dxf::DxfReader::Read(file.path, &config);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            continue;
        }

        std::map<std::pair<std::string, std::string>, int> counts;
        for (const auto &record : doc->BlockRecords()->Entries()) {
            std::string owner = record->Name();
            // The script prints the model space and one paper space, so further layouts have
            // nothing to be compared with.
            if (isLayout(owner) && owner != "*Model_Space" && owner != "*Paper_Space") continue;
            for (const auto &entity : record->Entities().Elements()) ++counts[{owner, entity->ObjectName()}];
        }
        for (const auto &[key, n] : file.counts) {
            if (!kReadKinds.count(key.second)) continue;
            // Indexing gives 0 for a kind the reader did not produce, so a missing kind fails as a
            // wrong count.
            EXPECT_EQ(counts[key], n) << key.first << " " << key.second;
        }
        // The other direction: a kind or block that was read but that ezdxf did not list. The zero
        // entries added by the loop above do no harm, as their keys come from file.counts.
        for (const auto &[key, n] : counts) {
            if (!kReadKinds.count(key.second)) continue;
            auto it = file.counts.find(key);
            EXPECT_TRUE(it != file.counts.end()) << "extra " << key.first << " " << key.second;
        }

        std::map<std::pair<std::string, std::string>, std::string> entries;
        collectEntries(doc->Layers(), "LAYER", entries);
        collectEntries(doc->LineTypes(), "LTYPE", entries);
        collectEntries(doc->TextStyles(), "STYLE", entries);
        collectEntries(doc->DimensionStyles(), "DIMSTYLE", entries);
        collectEntries(doc->AppIds(), "APPID", entries);
        // Checked one way: each entry ezdxf lists must exist with the same handle, while
        // additional entries in the document are not reported.
        for (const auto &[key, handle] : file.entries) {
            auto it = entries.find(key);
            if (it == entries.end()) {
                ADD_FAILURE() << "missing " << key.first << " " << key.second;
                continue;
            }
            EXPECT_EQ(it->second, handle) << key.first << " " << key.second;
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
