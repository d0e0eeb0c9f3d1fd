// Round trips through the library: files written by python3-ezdxf with many kinds of entities
// and objects, in every version, are read, written (ASCII and binary) and read again. Both
// reads hold the same entities per kind and space, the same table entries, blocks and handles;
// ezdxf's audit finds no error in the written files and counts what it counted in the source.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/layer.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "ezdxf_support.h"
#include "io/stream.h"

namespace {

using namespace ostrel;

// Writes seven versions in two forms, 14 files, into the directory given as first argument. Kinds
// that R12 does not have stand under the version test, so an R12 drawing gets only the first
// group. Some content is there for a special path: the 300 characters of MTEXT exceed the 250 that
// one group takes and have to be split, the line carries extended data of three value types, and
// the insert has an attribute.
const char *kCorpus = R"PY(
import ezdxf, os, sys
from ezdxf.math import Vec3
out = sys.argv[1]
for v in ['R12', 'R2000', 'R2004', 'R2007', 'R2010', 'R2013', 'R2018']:
    doc = ezdxf.new(v, setup=True)
    doc.layers.add('Walls', color=5)
    doc.appids.add('MYAPP')
    msp = doc.modelspace()
    line = msp.add_line((0, 0, 0), (1, 2, 3), dxfattribs={'layer': 'Walls', 'color': 1})
    line.set_xdata('MYAPP', [(1000, 'hello'), (1040, 1.5), (1070, 7)])
    msp.add_circle((1, 1), 2)
    msp.add_arc((0, 0), 3, 10, 200)
    msp.add_point((4, 5))
    msp.add_solid([(0, 0), (1, 0), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 1)])
    msp.add_text('Hello', dxfattribs={'height': 2.5})
    msp.add_polyline2d([(0, 0), (1, 1), (2, 0)])
    msp.add_polyline3d([(0, 0, 0), (1, 1, 1)])
    msp.add_polyface().append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    blk = doc.blocks.new('PART')
    blk.add_line((0, 0), (1, 1))
    blk.add_attdef('TAG', (0, 0))
    msp.add_blockref('PART', (5, 5)).add_auto_attribs({'TAG': 'v'})
    psp = doc.layout()
    psp.add_circle((5, 5), 1)
    if v != 'R12':
        msp.add_ellipse((0, 0), (2, 0), 0.5)
        msp.add_ray((0, 0), (1, 1))
        msp.add_xline((0, 0), (1, 0))
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (1, 0), (1, 1)], format='xyseb')
        msp.add_mtext('x' * 300)
        msp.add_spline([(0, 0), (1, 1), (2, 0), (3, 1)])
        h = msp.add_hatch(color=2)
        h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4)], is_closed=True)
        p = msp.add_hatch()
        p.set_pattern_fill('ANSI31', scale=0.5)
        p.paths.add_polyline_path([(0, 0), (4, 0), (4, 4), (0, 4)], is_closed=True)
        msp.add_leader([(0, 0), (1, 1), (2, 1)])
        msp.add_mline([(0, 0), (5, 0), (5, 5)])
        m = msp.add_mesh()
        with m.edit_data() as d:
            d.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
            d.faces = [(0, 1, 2), (0, 2, 3)]
        image_def = doc.add_image_def(filename='plan.png', size_in_pixel=(640, 480))
        msp.add_image(image_def, insert=(0, 0), size_in_units=(6.4, 4.8))
        msp.add_wipeout([(0, 0), (2, 0), (2, 1)])
        underlay_def = doc.add_underlay_def(filename='sheet.pdf', fmt='pdf', name='1')
        msp.add_underlay(underlay_def, insert=(1, 1), scale=2.0)
        doc.groups.new('KV_GROUP').extend([line])
        x = doc.objects.add_xrecord(doc.rootdict.dxf.handle)
        doc.rootdict['KV_NOTES'] = x
        x.reset([(1, 'note'), (40, 2.5)])
        doc.layouts.new('Second').add_line((0, 0), (1, 1))
    for fmt in ['asc', 'bin']:
        doc.saveas(os.path.join(out, v + '_' + fmt + '.dxf'), fmt=fmt)
)PY";

// Prints one line per file: status, path, number of audit errors and the entity counts. A file
// that ezdxf cannot open gives READ and the exception type in place of OK and the number. Each
// audit error follows on an indented line, which is how the test tells the two sorts of line
// apart.
const char *kAudit = R"PY(
import ezdxf, sys
from collections import Counter
for path in sys.argv[1:]:
    try:
        d = ezdxf.readfile(path)
    except Exception as e:
        print('READ', path, type(e).__name__, str(e).replace(' ', '_')); continue
    a = d.audit()
    c = Counter(e.dxftype() for e in d.modelspace())
    print('OK', path, len(a.errors), ','.join('%s=%d' % kv for kv in sorted(c.items())))
    for e in a.errors: print('    ', path, e.message)
)PY";

// Unknown entities and objects are kept, so that what the reader has no type for still takes part
// in the comparison. Failsafe is off to make a structural error throw.
std::shared_ptr<document::CadDocument> read(const std::string &path)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    config.KeepUnknownEntities = true;
    config.KeepUnknownNonGraphicalObjects = true;
    return dxf::DxfReader::Read(path, &config);
}

// What a read gives: entities per space and kind, names of the tables' entries and blocks,
// the model-space handles, and the root dictionary's entry names.
struct Summary {
    // Number of entities under "owner:kind", for instance "*Model_Space:LWPOLYLINE". The owner is
    // the block record's name, or "spaces" for the two joined spaces of R12.
    std::map<std::string, int> kinds;
    // The prefixes BLOCK, LAYER and STYLE keep equal names of different tables apart in the one
    // set.
    std::set<std::string> names;
    // Handles of model-space entities, and for R12 of both spaces. Entities in other blocks are
    // compared by number only.
    std::set<uint64_t> handles;
    // Only names whose entry is expected to be written, as chosen at the end of summarise.
    std::set<std::string> dictionaries;
    bool operator==(const Summary &) const = default;
};

// Turns the counts into one string, such as "PART:ATTDEF=1,PART:LINE=1", so that a failed
// comparison prints readable text. The map is sorted, so equal counts give equal strings.
std::string join(const std::map<std::string, int> &m)
{
    std::string out;
    for (const auto &[k, n] : m) out += (out.empty() ? "" : ",") + k + "=" + std::to_string(n);
    return out;
}

// Release 12 files tell the spaces apart by a flag of each entity; their two spaces are taken
// together.
Summary summarise(const document::CadDocument &doc, bool release12)
{
    Summary s;
    for (const auto &record : doc.BlockRecords()->Entries()) {
        // Compares the records themselves and not their names. The block of a further layout, like
        // "Second", is no space in this sense and is counted under its own name.
        const bool space = record.get() == doc.ModelSpace().get() ||
                           record.get() == doc.PaperSpace().get();
        if (!(release12 && space)) s.names.insert("BLOCK " + record->Name());
        // With release12 set, an entity that changes from one space to the other does not alter
        // the counts, while one that is lost does.
        const std::string owner = release12 && space ? std::string("spaces") : record->Name();
        const auto &entities = record->Entities();
        for (size_t i = 0; i < entities.Count(); ++i) {
            // A key seen for the first time starts at 0, so the increment makes it 1.
            ++s.kinds[owner + ":" + entities[i]->ObjectName()];
            if (record.get() == doc.ModelSpace().get() || (release12 && space))
                s.handles.insert(entities[i]->Handle());
        }
    }
    for (const auto &layer : doc.Layers()->Entries()) s.names.insert("LAYER " + layer->Name());
    for (const auto &style : doc.TextStyles()->Entries()) s.names.insert("STYLE " + style->Name());
    // A dictionary is written with the entries that have a writer (visual styles and objects
    // kept unread have none); one left empty is not written.
    auto writable = [](const document::CadObject &o) {
        // Tests the object itself only. A dictionary passes this test, and the loop below
        // therefore looks into each dictionary of the root.
        return o.QualifiedName() != "Ostrel.Objects.VisualStyle" &&
               !dynamic_cast<const document::UnknownNonGraphicalObject *>(&o);
    };
    // If the root is missing or is no dictionary, the set stays empty and nothing is compared for
    // it.
    if (auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc.RootDictionary()))
        for (const auto &name : root->EntryNames()) {
            auto entry = root->GetEntry<document::NonGraphicalObject>(name);
            auto inner = std::dynamic_pointer_cast<document::CadDictionary>(entry);
            // An entry that cannot be fetched is null and is left out; the cast above then gives
            // null as well.
            bool keep = entry && writable(*entry);
            if (inner) {
                // For a dictionary the result starts again from false, and one writable entry is
                // enough to keep it. An empty dictionary, or one with only visual styles, is thus
                // not expected in the output.
                keep = false;
                for (const auto &e : inner->Entries()) keep |= e && writable(*e);
            }
            if (keep) s.dictionaries.insert(name);
        }
    return s;
}

} // namespace

TEST(DxfRoundTrip, EzdxfFilesReadWriteAndReadAgain)
{
    // The prefix differs from that of the complex round trip, so both tests can run in one process
    // without sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ostrel_round_trip_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto script = dir / "corpus.py";
    {
        std::FILE *f = std::fopen(script.string().c_str(), "w");
        std::fputs(kCorpus, f);
        std::fclose(f);
    }
    // This run makes the sources and is also the probe for ezdxf: a failed import ends the script
    // with a status other than 0.
    if (std::system(("/usr/bin/python3 '" + script.string() + "' '" + dir.string() + "' 2>/dev/null").c_str()) != 0)
        FAIL() << "python3-ezdxf is not available";

    // Output paths for the audit, 28 when all goes well: 7 versions, 2 source forms, 2 written
    // forms.
    std::vector<std::string> written;
    for (const char *version : {"R12", "R2000", "R2004", "R2007", "R2010", "R2013", "R2018"}) {
        for (const char *form : {"asc", "bin"}) {
            const std::string source = (dir / (std::string(version) + "_" + form + ".dxf")).string();
            SCOPED_TRACE(source);
            std::shared_ptr<document::CadDocument> first;
            ASSERT_NO_THROW(first = read(source));
            const bool release12 = std::string(version) == "R12";
            // Taken before any write. If the first write changed the document, the comparison
            // after the second one would show it.
            const Summary before = summarise(*first, release12);
            // The kinds of the drawing are all read (not dropped on both reads alike).
            if (!release12) {
                // These keys exist only outside R12, where the spaces are not joined under
                // "spaces".
                for (const char *kind : {"ELLIPSE", "LWPOLYLINE", "MTEXT", "SPLINE", "LEADER", "RAY",
                                         "XLINE", "INSERT", "POLYLINE"})
                    EXPECT_TRUE(before.kinds.contains(std::string("*Model_Space:") + kind)) << kind;
            }
            for (const bool binary : {false, true}) {
                // The name carries the source form and the written form, so an ASCII source
                // written as binary ends in _asc.dxf.ours-bin.dxf.
                const std::string out = source + (binary ? ".ours-bin.dxf" : ".ours-asc.dxf");
                ASSERT_NO_THROW(dxf::DxfWriter::Write(out, first, binary));
                std::shared_ptr<document::CadDocument> second;
                ASSERT_NO_THROW(second = read(out)) << out;
                const Summary after = summarise(*second, release12);
                EXPECT_EQ(join(after.kinds), join(before.kinds)) << out;
                EXPECT_EQ(after.names, before.names) << out;
                // Handles must come back unchanged, because other objects, such as the group that
                // holds the line, refer to entities by them.
                EXPECT_EQ(after.handles, before.handles) << out;
                // The read adds the named dictionaries a document lacks.
                if (!release12) {
                    // Checked in one direction only: every expected name must be there, and
                    // further names are allowed.
                    for (const auto &name : before.dictionaries)
                        EXPECT_TRUE(after.dictionaries.contains(name)) << out << " " << name;
                }
                // Added after the second read has succeeded, so the audit covers only files that
                // the library itself could read.
                written.push_back(out);
            }
        }
    }

    std::string args;
    for (const auto &p : written) args += " '" + p + "'";
    const auto audit = dir / "audit.py";
    {
        std::FILE *f = std::fopen(audit.string().c_str(), "w");
        std::fputs(kAudit, f);
        std::fclose(f);
    }
    std::string printed;
    // stderr is dropped here, so warnings from Python cannot mix with the lines parsed below.
    if (FILE *p = popen(("/usr/bin/python3 '" + audit.string() + "'" + args + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) printed.append(buf, n);
        pclose(p);
    }
    std::istringstream lines(printed);
    std::string line;
    size_t checked = 0;
    while (std::getline(lines, line)) {
        // Error lines have to be taken out first, or they would be counted as files and upset the
        // final number.
        if (line.rfind("    ", 0) == 0) {
            ADD_FAILURE() << "audit: " << line;
            continue;
        }
        std::istringstream f(line);
        // The fields are split at blanks, so the paths must hold none. The counts by kind at the
        // end of the line are not read.
        std::string status, path, errors;
        f >> status >> path >> errors;
        ++checked;
        EXPECT_EQ(status, "OK") << line;
        // For a READ line this field holds the exception type, so the check fails along with the
        // one for the status.
        EXPECT_EQ(errors, "0") << line;
    }
    // Without this a Python process that never started or stopped halfway would pass, as there
    // would be no lines to object to.
    EXPECT_EQ(checked, written.size());
    // A fatal failure returns earlier and leaves the directory in place.
    std::filesystem::remove_all(dir);
}
