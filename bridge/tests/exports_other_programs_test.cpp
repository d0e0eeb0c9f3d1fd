// Drawings saved as DXF by other CAD programs (the shared sample folder, every file found there)
// convert from ASCII to binary DXF and back, at the file's own version and at 2018, with every
// entity's values as ezdxf reads them in the source. The library writes no R12 DXF: a file of
// that version is converted at 2018 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

#include "ezdxf_support.h"
#include "exports_support.h"

namespace {

namespace fs = std::filesystem;
using namespace exports_test;

// The shared folder beside the project's root (or beside a folder above it, for worktrees).
std::string SharedFolder(const char *name)
{
    fs::path at(OSTREL_SOURCE_DIR);
    for (int up = 0; up < 4; ++up, at = at.parent_path()) {
        const fs::path p = at / ".." / "shared" / name;
        if (fs::is_directory(p)) return fs::canonical(p).string();
        if (at == at.parent_path()) break;
    }
    return {};
}

std::vector<std::string> DxfFilesIn(const std::string &dir)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && ext == ".dxf") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The version number of an ASCII DXF's $ACADVER, 1009 when it names none.
int VersionOf(const std::string &path)
{
    const std::string text = Slurp(path);
    const size_t at = text.find("$ACADVER");
    if (at == std::string::npos) return 1009;
    const size_t ac = text.find("AC", at + 8);
    return ac == std::string::npos ? 1009 : std::atoi(text.c_str() + ac + 2);
}

// Runs an ezdxf script with one file as its argument.
std::string RunOnFile(const std::string &script, const std::string &path)
{
    return ostrel_test::runPython("import sys\nsys.argv = ['', '" + path + "']\n" + script);
}

// Reads the file named by the script's argument as d, with val(t) giving a group's value as
// compared: a handle as the kind of what it names (conversions number handles anew).
constexpr const char *kGroupsAsRead =
    "import ezdxf, sys\nfrom ezdxf.lldxf.types import is_pointer_code\nd = ezdxf.readfile(sys.argv[1])\n"
    "def kind(h):\n    e = d.entitydb.get(h)\n    return e.dxftype() if e else ('null' if h == '0' else 'missing ' + h)\n"
    "def val(t):\n    if t.code in (5, 105): return 'handle'\n    if is_pointer_code(t.code): return kind(t.value)\n"
    "    v = t.value\n    return tuple(round(x, 9) for x in v) if isinstance(v, tuple) or hasattr(v, 'x') else v\n";

// A script routine that puts text just before the end of a section of a DXF's text.
constexpr const char *kBeforeEndsec =
    "def before_endsec(text, section, insert):\n    at = text.index('  2\\n' + section + '\\n')\n"
    "    end = text.index('  0\\nENDSEC\\n', at)\n    return text[:end] + insert + text[end:]\n";

} // namespace

TEST(ExportsOtherPrograms, SamplesConvertToBinaryAndBackWithTheirEntities)
{
    const std::string samples = SharedFolder("dxf-samples");
    ASSERT_FALSE(samples.empty()) << "the shared dxf-samples folder is missing beside " << OSTREL_SOURCE_DIR;
    const std::vector<std::string> files = DxfFilesIn(samples);
    ASSERT_FALSE(files.empty()) << samples;
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    char dir[] = "/tmp/ostrel_samples_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string values = std::string(OSTREL_SOURCE_DIR) + "/editor/tests/tools/dxf_entity_values.py";
    for (const std::string &src : files) {
        const std::string name = fs::path(src).stem().string();
        SCOPED_TRACE(name);
        const int own = VersionOf(src);
        std::vector<int> versions{1032};
        if (own >= 1012 && own != 1032) versions.insert(versions.begin(), 0);
        std::string argv = "'" + src + "'", expected;
        for (int version : versions) {
            const std::string tag = name + "_" + std::to_string(version ? version : own);
            const std::string binary = std::string(dir) + "/" + tag + "_bin.dxf";
            const std::string ascii = std::string(dir) + "/" + tag + "_back.dxf";
            char reply[8192] = "";
            ASSERT_EQ(convert(src.c_str(), binary.c_str(), version, 1, 0, reply, sizeof reply), 0) << reply;
            ASSERT_EQ(convert(binary.c_str(), ascii.c_str(), version, 0, 0, reply, sizeof reply), 0) << reply;
            argv += ", '" + binary + "', '" + ascii + "'";
            expected += "same\nsame\n";
        }
        const std::string script = "import sys\nsys.argv = ['values', " + argv + "]\nexec(open('" + values + "').read())\n";
        EXPECT_EQ(ostrel_test::runPython(script), expected) << "(python3-ezdxf compares the entities)";
    }
    fs::remove_all(dir);
}

// Each sample converts to DWG 2000 and 2018 and back to DXF: the written-DWG check refuses none
// (a TRACE, which DWG readers give back as a SOLID, among them).
TEST(ExportsOtherPrograms, SamplesConvertToDwgAndBack)
{
    const std::string samples = SharedFolder("dxf-samples");
    ASSERT_FALSE(samples.empty()) << "the shared dxf-samples folder is missing beside " << OSTREL_SOURCE_DIR;
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    char dir[] = "/tmp/ostrel_samples_dwg_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const std::string &src : DxfFilesIn(samples)) {
        const std::string name = fs::path(src).stem().string();
        for (int version : {1015, 1032}) {
            SCOPED_TRACE(name + " as DWG " + std::to_string(version));
            const std::string dwg = std::string(dir) + "/" + name + "_" + std::to_string(version) + ".dwg";
            const std::string back = std::string(dir) + "/" + name + "_" + std::to_string(version) + ".dxf";
            char reply[8192] = "";
            EXPECT_EQ(convert(src.c_str(), dwg.c_str(), version, 0, 0, reply, sizeof reply), 0) << reply;
            EXPECT_EQ(convert(dwg.c_str(), back.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
        }
    }
    fs::remove_all(dir);
}

// A kind the library keeps but the target version cannot hold (a helix below 2007, a surface
// before 2007) is left out with its notice; the conversion goes on and the rest of the drawing
// arrives.
TEST(ExportsOtherPrograms, KindsLeftOutAreNamedAndTheConversionGoesOn)
{
    char dir[] = "/tmp/ostrel_leftout_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string src = std::string(dir) + "/src.dxf";
    ASSERT_EQ(ostrel_test::runPython("import ezdxf\ndoc = ezdxf.new('R2018')\nmsp = doc.modelspace()\n"
                                     "msp.add_helix(2, 1, 3)\nmsp.add_extruded_surface()\nmsp.add_line((0, 0), (4, 2))\n"
                                     "doc.saveas('" + src + "')\nprint('made')\n"),
              "made\n")
        << "python3-ezdxf is not available";
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    const struct {
        int version;
        bool held; // the helix and the surface
    } cases[] = {{1018, false}, {1032, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const std::string out = std::string(dir) + "/out" + std::to_string(c.version) + ".dxf";
        char reply[16384] = "";
        ASSERT_EQ(convert(src.c_str(), out.c_str(), c.version, 1, 0, reply, sizeof reply), 0) << reply;
        const std::string text(reply);
        EXPECT_EQ(text.find("Entity HELIX with handle") != std::string::npos, !c.held) << text;
        EXPECT_EQ(text.find("Entity EXTRUDEDSURFACE with handle") != std::string::npos, !c.held) << text;
        const std::string seen = ostrel_test::runPython(
            "import ezdxf\nprint(sorted(e.dxftype() for e in ezdxf.readfile('" + out + "').modelspace()))\n");
        EXPECT_EQ(seen, c.held ? "['EXTRUDEDSURFACE', 'HELIX', 'LINE']\n" : "['LINE']\n");
    }
    fs::remove_all(dir);
}

// Surfaces of every kind ezdxf writes, with their ACIS data (in the record in 2007 files, in
// ACDSDATA from 2013 on) and their own groups, convert to binary DXF and back, at their own
// version and at 2018, with every value ezdxf reads in the source; ezdxf's audit finds nothing.
TEST(ExportsOtherPrograms, SurfacesConvertWithTheirAcisDataAndOwnGroups)
{
    char dir[] = "/tmp/ostrel_surfaces_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string make =
        "import ezdxf, sys\nfrom ezdxf.math import Matrix44\n"
        "doc = ezdxf.new(sys.argv[1])\nmsp = doc.modelspace()\n"
        "sat = ['400 0 1 0', '16 ASM-BODY 1.0 1 0 0 ', '12 Ostrel 7 ACIS 1 Sat \\'quoted\\' 24 Wed', "
        "'body $-1 -1 $-1 $2 $-1 $-1 #', 'End-of-ACIS-data']\n"
        "m = Matrix44.chain(Matrix44.translate(1, 2, 3), Matrix44.scale(2))\n"
        "e = msp.add_extruded_surface(dxfattribs={'u_count': 3, 'v_count': 5, 'layer': 'S'})\n"
        "e.dxf.sweep_vector = (1, 2, 3); e.dxf.draft_angle = 0.25; e.dxf.twist_angle = 0.5; e.dxf.bank = 1\n"
        "e.transformation_matrix_extruded_entity = m; e.sweep_entity_transformation_matrix = m\n"
        "l = msp.add_lofted_surface(dxfattribs={'u_count': 2})\n"
        "l.dxf.start_draft_angle = 0.75; l.dxf.ruled_surface = 1; l.transformation_matrix_lofted_entity = m\n"
        "r = msp.add_revolved_surface(dxfattribs={'v_count': 7})\n"
        "r.dxf.axis_point = (4, 5, 6); r.dxf.axis_vector = (0, 1, 0); r.dxf.revolve_angle = 1.5\n"
        "r.transformation_matrix_revolved_entity = m\n"
        "w = msp.add_swept_surface()\nw.dxf.scale_factor = 1.25; w.dxf.align_angle = 0.125\n"
        "w.transformation_matrix_sweep_entity = m; w.transformation_matrix_path_entity = m\n"
        "msp.add_surface()\n"
        "for s in msp.query('*'):\n"
        "    if doc.dxfversion < 'AC1027': s.sat = sat\n"
        "    else: s.sab = b'ACIS BinaryFile' + bytes(range(256)) * 3\n"
        "doc.saveas(sys.argv[2])\nprint('made')\n";
    // One line per file: the surfaces' types and values, then the audit's error count. With
    // "own" first, the values of the kinds' own groups alone (the modeller part differs by version).
    const std::string dump =
        "import ezdxf, sys, json\nfrom ezdxf.math import Matrix44\n"
        "own = sys.argv[1] == 'own'\nMODELER = ('version', 'flags', 'uid', 'sat', 'sab')\n"
        "def num(v):\n    return round(v, 9) if isinstance(v, float) else v\n"
        "def val(v):\n    return [num(x) for x in v] if isinstance(v, (tuple, list)) or hasattr(v, 'x') else num(v)\n"
        "for path in sys.argv[2:]:\n"
        "    d = ezdxf.readfile(path)\n    out = []\n"
        "    for e in d.modelspace():\n"
        "        a = {k: val(v) for k, v in e.dxf.all_existing_dxf_attribs().items() if k not in ('handle', 'owner')}\n"
        "        for k, v in (('u_count', 0), ('v_count', 0), ('layer', '0'), ('color', 256)):\n"
        "            a[k] = e.dxf.get(k, v)\n"
        "        if 'uid' in a:\n            a['uid'] = a['uid'].upper()\n"
        "        for name in dir(e):\n"
        "            if 'matrix' in name and isinstance(getattr(e, name, None), Matrix44):\n"
        "                a[name] = [num(x) for x in getattr(e, name)]\n"
        "        a['sat'] = list(e.sat)\n        a['sab'] = bytes(e.sab).hex()\n"
        "        a['acis'] = bool(a['sat']) or bool(a['sab'])\n"
        "        out.append([e.dxftype(), {k: v for k, v in a.items() if not own or k not in MODELER}])\n"
        "    print(json.dumps(out, sort_keys=True), len(d.audit().errors))\n";
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    for (const char *release : {"R2007", "R2018"}) {
        SCOPED_TRACE(release);
        const std::string src = std::string(dir) + "/" + release + ".dxf";
        ASSERT_EQ(ostrel_test::runPython("import sys\nsys.argv = ['', '" + std::string(release) + "', '" + src +
                                         "']\n" + make),
                  "made\n")
            << "python3-ezdxf is not available";
        const auto values = [&](const char *mode, const std::string &path) {
            return ostrel_test::runPython("import sys\nsys.argv = ['', '" + std::string(mode) + "', '" + path + "']\n" +
                                          dump);
        };
        const std::string source = values("all", src);
        ASSERT_NE(source.find("\"EXTRUDEDSURFACE\""), std::string::npos) << source;
        ASSERT_NE(source.find(release == std::string("R2007") ? "ASM-BODY" : "\"sab\": \"41434953"), std::string::npos)
            << source;
        ASSERT_EQ(source.substr(source.size() - 3), " 0\n") << source;
        for (int version : {0, 1032}) {
            SCOPED_TRACE(version);
            // The 2018 file's own version is 2018.
            if (version && release == std::string("R2018")) continue;
            const std::string tag = std::string(dir) + "/" + release + "_" + std::to_string(version);
            char reply[16384] = "";
            ASSERT_EQ(convert(src.c_str(), (tag + "_bin.dxf").c_str(), version, 1, 0, reply, sizeof reply), 0) << reply;
            EXPECT_EQ(std::string(reply).find("SURFACE"), std::string::npos) << reply;
            ASSERT_EQ(convert((tag + "_bin.dxf").c_str(), (tag + ".dxf").c_str(), version, 0, 0, reply, sizeof reply), 0)
                << reply;
            EXPECT_EQ(std::string(reply).find("SURFACE"), std::string::npos) << reply;
            const char *mode = version ? "own" : "all";
            EXPECT_EQ(values(mode, tag + ".dxf"), values(mode, src));
        }
    }
    fs::remove_all(dir);
}

// A section plane (SECTIONOBJECT, a class the library does not model) and its settings object
// (SECTION_SETTINGS, owned by the plane and listed by no dictionary, with an extension dictionary
// holding a record) are kept with their groups, references included, and written back through
// binary DXF at their version with their class entries: ezdxf reads the same records, handles
// and links, and its audit finds nothing.
TEST(ExportsOtherPrograms, SectionObjectReadsAndRoundTrips)
{
    char dir[] = "/tmp/ostrel_section_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string src = std::string(dir) + "/src.dxf";
    const std::string make =
        "import ezdxf, sys\ndoc = ezdxf.new('R2018')\nmsp = doc.modelspace()\nmsp.add_line((0, 0), (4, 2))\n"
        "path = sys.argv[1]\ndoc.saveas(path)\ntext = open(path).read()\nowner = msp.block_record_handle\n"
        "cls = ('  0\\nCLASS\\n  1\\nSECTIONOBJECT\\n  2\\nAcDbSection\\n  3\\nObjectDBX Classes\\n 90\\n1025\\n 91\\n1\\n"
        "280\\n0\\n281\\n1\\n  0\\nCLASS\\n  1\\nSECTION_SETTINGS\\n  2\\nAcDbSectionSettings\\n  3\\nObjectDBX Classes\\n"
        " 90\\n1025\\n 91\\n1\\n280\\n0\\n281\\n0\\n')\n"
        "sec = ('  0\\nSECTIONOBJECT\\n  5\\nA00\\n330\\n' + owner + '\\n100\\nAcDbEntity\\n  8\\n0\\n100\\nAcDbSection\\n"
        " 90\\n1\\n 91\\n0\\n  1\\nSection Plane(1)\\n 10\\n0.0\\n 20\\n0.0\\n 30\\n1.0\\n 40\\n12.5\\n 41\\n-2.25\\n 70\\n70\\n"
        " 63\\n1\\n 92\\n2\\n 11\\n0.0\\n 21\\n0.0\\n 31\\n0.0\\n 11\\n10.0\\n 21\\n5.0\\n 31\\n0.0\\n 93\\n2\\n 12\\n0.0\\n"
        " 22\\n1.0\\n 32\\n0.0\\n 12\\n10.0\\n 22\\n6.0\\n 32\\n0.0\\n360\\nA01\\n')\n"
        "settings = ('  0\\nSECTION_SETTINGS\\n  5\\nA01\\n102\\n{ACAD_XDICTIONARY\\n360\\nA02\\n102\\n}\\n"
        "102\\n{ACAD_REACTORS\\n330\\nA00\\n102\\n}\\n330\\nA00\\n"
        "100\\nAcDbSectionSettings\\n 90\\n1\\n 91\\n1\\n  1\\nSectionTypeSettings\\n 90\\n1\\n 91\\n0\\n 92\\n0\\n  1\\n\\n"
        " 93\\n1\\n  2\\nSectionGeometrySettings\\n 90\\n1\\n 91\\n0\\n 92\\n0\\n 63\\n7\\n  8\\n0\\n  6\\nByLayer\\n 40\\n1.0\\n"
        "  1\\nByColor\\n370\\n-1\\n 70\\n0\\n 71\\n0\\n 72\\n1\\n  2\\nANSI31\\n 41\\n0.0\\n 42\\n1.0\\n 43\\n1.0\\n"
        "  3\\nSectionGeometrySettingsEnd\\n  3\\nSectionTypeSettingsEnd\\n"
        "  0\\nDICTIONARY\\n  5\\nA02\\n330\\nA01\\n100\\nAcDbDictionary\\n280\\n1\\n281\\n1\\n  3\\nOSTREL\\n360\\nA03\\n"
        "  0\\nXRECORD\\n  5\\nA03\\n330\\nA02\\n100\\nAcDbXrecord\\n280\\n1\\n  1\\nnested\\n340\\nA00\\n')\n"
        + std::string(kBeforeEndsec) +
        "text = before_endsec(text, 'CLASSES', cls)\ntext = before_endsec(text, 'ENTITIES', sec)\n"
        "text = before_endsec(text, 'OBJECTS', settings)\n"
        "seed = text.index('$HANDSEED\\n  5\\n') + 14\ntext = text[:seed] + 'B00' + text[text.index('\\n', seed):]\n"
        "open(path, 'w').write(text)\nprint('made')\n";
    ASSERT_EQ(RunOnFile(make, src), "made\n")
        << "python3-ezdxf is not available";
    // The plane, its settings and their nested objects, each group as ezdxf reads it (a handle
    // as the kind of what it names: the conversion numbers handles anew), the class entries, and
    // the audit's errors.
    const std::string records =
        std::string(kGroupsAsRead) +
        "for e in d.modelspace().query('SECTIONOBJECT'):\n"
        "    print([t.value for t in e.xtags.get_subclass('AcDbEntity') if t.code == 8] or ['0'], kind(e.dxf.owner),\n"
        "          [(t.code, val(t)) for sub in e.xtags.subclasses[2:] for t in sub])\n"
        "for o in d.objects:\n    owner = d.entitydb.get(o.dxf.owner)\n"
        "    if o.dxftype() == 'SECTION_SETTINGS':\n"
        "        print([(t.code, val(t)) for sub in o.xtags.subclasses for t in sub])\n"
        "    elif o.dxftype() == 'DICTIONARY' and kind(o.dxf.owner) == 'SECTION_SETTINGS':\n"
        "        print(sorted((k, v.dxftype()) for k, v in o.items()))\n"
        "    elif o.dxftype() == 'XRECORD' and owner and kind(owner.dxf.owner) == 'SECTION_SETTINGS':\n"
        "        print(kind(o.dxf.owner), [(t.code, val(t)) for t in o.tags])\n"
        "print(sorted(c.dxf.name for c in d.classes if c.dxf.name.startswith('SECTION')))\n"
        "print(sorted(e.dxftype() for e in d.modelspace()), len(d.audit().errors))\n";
    const auto read = [&](const std::string &path) { return RunOnFile(records, path); };
    const std::string source = read(src);
    ASSERT_NE(source.find("Section Plane(1)"), std::string::npos) << source;
    ASSERT_NE(source.find("SectionGeometrySettingsEnd"), std::string::npos) << source;
    ASSERT_NE(source.find("(360, 'SECTION_SETTINGS')"), std::string::npos) << source;
    ASSERT_NE(source.find("[('OSTREL', 'XRECORD')]\nDICTIONARY [(1, 'nested'), (340, 'SECTIONOBJECT')]"),
              std::string::npos)
        << source;
    ASSERT_NE(source.find("['LINE', 'SECTIONOBJECT'] 0"), std::string::npos) << source;
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    const std::string binary = std::string(dir) + "/bin.dxf", back = std::string(dir) + "/back.dxf";
    char reply[16384] = "";
    ASSERT_EQ(convert(src.c_str(), binary.c_str(), 0, 1, 0, reply, sizeof reply), 0) << reply;
    EXPECT_EQ(std::string(reply).find("left out"), std::string::npos) << reply;
    EXPECT_EQ(std::string(reply).find("null handle"), std::string::npos) << reply;
    ASSERT_EQ(convert(binary.c_str(), back.c_str(), 0, 0, 0, reply, sizeof reply), 0) << reply;
    EXPECT_EQ(read(binary), source);
    EXPECT_EQ(read(back), source);
    fs::remove_all(dir);
}

// Objects ezdxf writes that the library does not model (a SUN in a dictionary of the root) and
// one of a class only the file's CLASSES section declares (with a point, texts, numbers, a link
// to a line, an object of its own that nothing else lists, and a link to a handle that names
// nothing) go through binary DXF and back at 2018 with their groups and class entries; the link
// to nothing becomes a null handle with a notice, and ezdxf's audit finds nothing. A file of an
// older version leaves them out with a notice, and its audit finds nothing either.
TEST(ExportsOtherPrograms, UnknownObjectsRoundTripWithTheirReferences)
{
    char dir[] = "/tmp/ostrel_unknown_objects_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string src = std::string(dir) + "/src.dxf";
    const std::string make =
        "import ezdxf, sys\ndoc = ezdxf.new('R2018')\nmsp = doc.modelspace()\nline = msp.add_line((0, 0), (4, 2))\n"
        "d = doc.rootdict.add_new_dict('OSTREL_TEST')\n"
        "sun = doc.objects.new_entity('SUN', dxfattribs={'owner': d.dxf.handle, 'intensity': 2.5, 'shadow_softness': 3})\n"
        "d['SUN1'] = sun\npath = sys.argv[1]\ndoc.saveas(path)\ntext = open(path).read()\n"
        "cls = ('  0\\nCLASS\\n  1\\nOSTREL_NOTE\\n  2\\nOstrelNote\\n  3\\nOstrel Tests\\n 90\\n1\\n 91\\n2\\n"
        "280\\n0\\n281\\n0\\n')\n"
        "notes = ('  0\\nOSTREL_NOTE\\n  5\\nC00\\n330\\n' + d.dxf.handle + '\\n100\\nOstrelNote\\n  1\\nfirst note\\n"
        " 10\\n1.5\\n 20\\n-2.0\\n 30\\n0.25\\n 40\\n0.1\\n 90\\n7\\n 70\\n3\\n340\\n' + line.dxf.handle + '\\n"
        "360\\nC01\\n340\\nFF0\\n100\\nOstrelNoteMore\\n  1\\nmore\\n"
        "  0\\nOSTREL_NOTE\\n  5\\nC01\\n330\\nC00\\n100\\nOstrelNote\\n  1\\nowned note\\n 90\\n8\\n340\\nC00\\n')\n"
        "entry = '  3\\nSUN1\\n350\\n' + sun.dxf.handle + '\\n'\n"
        "text = text.replace(entry, entry + '  3\\nNOTE1\\n350\\nC00\\n', 1)\n"
        + std::string(kBeforeEndsec) +
        "text = before_endsec(text, 'CLASSES', cls)\ntext = before_endsec(text, 'OBJECTS', notes)\n"
        "seed = text.index('$HANDSEED\\n  5\\n') + 14\ntext = text[:seed] + 'D00' + text[text.index('\\n', seed):]\n"
        "open(path, 'w').write(text)\nprint('made')\n";
    ASSERT_EQ(RunOnFile(make, src), "made\n")
        << "python3-ezdxf is not available";
    // The records' groups as ezdxf reads them (a handle as the kind of what it names: the
    // conversion numbers handles anew), the dictionary's entries, the class entries and the
    // audit's errors.
    const std::string records =
        std::string(kGroupsAsRead) +
        "for o in d.objects:\n"
        "    if o.dxftype() == 'OSTREL_NOTE':\n        print([(t.code, val(t)) for sub in o.xtags.subclasses for t in sub])\n"
        "    elif o.dxftype() == 'SUN':\n"
        "        print(kind(o.dxf.owner), sorted((k, v) for k, v in o.dxf.all_existing_dxf_attribs().items()\n"
        "                                        if k not in ('handle', 'owner')))\n"
        "print(sorted((k, v.dxftype()) for k, v in d.rootdict['OSTREL_TEST'].items()))\n"
        "print(sorted(c.dxf.name for c in d.classes if c.dxf.name in ('SUN', 'OSTREL_NOTE')))\n"
        "print(len(d.audit().errors))\n";
    const auto read = [&](const std::string &path) { return RunOnFile(records, path); };
    const std::string source = read(src);
    ASSERT_NE(source.find("(340, 'LINE'), (360, 'OSTREL_NOTE'), (340, 'missing FF0')"), std::string::npos) << source;
    ASSERT_NE(source.find("[('NOTE1', 'OSTREL_NOTE'), ('SUN1', 'SUN')]"), std::string::npos) << source;
    // The link to nothing comes back as a null handle; nothing else changes.
    std::string expected = source;
    expected.replace(expected.find("'missing FF0'"), 13, "'null'");
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    const std::string binary = std::string(dir) + "/bin.dxf", back = std::string(dir) + "/back.dxf";
    char reply[16384] = "";
    ASSERT_EQ(convert(src.c_str(), binary.c_str(), 0, 1, 0, reply, sizeof reply), 0) << reply;
    EXPECT_NE(std::string(reply).find("OSTREL_NOTE with handle 3072: 1 reference names nothing (first 4080); "
                                      "written as null handles."),
              std::string::npos)
        << reply;
    EXPECT_EQ(std::string(reply).find("left out"), std::string::npos) << reply;
    ASSERT_EQ(convert(binary.c_str(), back.c_str(), 0, 0, 0, reply, sizeof reply), 0) << reply;
    EXPECT_EQ(std::string(reply).find("left out"), std::string::npos) << reply;
    EXPECT_EQ(read(binary), expected);
    EXPECT_EQ(read(back), expected);

    // 2013 holds neither record in the form read: both are left out, and the rest is whole.
    const std::string older = std::string(dir) + "/older.dxf";
    ASSERT_EQ(convert(src.c_str(), older.c_str(), 1027, 0, 0, reply, sizeof reply), 0) << reply;
    EXPECT_NE(std::string(reply).find("Object OSTREL_NOTE with handle "), std::string::npos) << reply;
    EXPECT_NE(std::string(reply).find(" is not supported in version AC1027 and is left out."), std::string::npos) << reply;
    EXPECT_NE(std::string(reply).find("Object SUN with handle"), std::string::npos) << reply;
    // Their class entries stay, with no instances, as DXF allows.
    EXPECT_EQ(read(older), "[]\n['OSTREL_NOTE', 'SUN']\n0\n");
    fs::remove_all(dir);
}

// The objects of the sample drawings whose kinds the library does not model (associative
// networks and their actions, view styles, cell style maps, table geometry, data tables) come
// back from binary DXF, at their file's version and at 2018, with every group as ezdxf reads it
// in the source (a handle as the kind of what it names: the conversion numbers handles anew),
// and the audit finds nothing.
TEST(ExportsOtherPrograms, UnmodelledObjectsOfTheSamplesComeBackWithTheirGroups)
{
    const std::string samples = SharedFolder("dxf-samples");
    ASSERT_FALSE(samples.empty()) << "the shared dxf-samples folder is missing beside " << OSTREL_SOURCE_DIR;
    char dir[] = "/tmp/ostrel_unmodelled_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string records =
        std::string(kGroupsAsRead) +
        "KINDS = ('ACDBDATATABLE', 'ACDBDETAILVIEWSTYLE', 'ACDBSECTIONVIEWSTYLE', 'ACDBPERSSUBENTMANAGER',\n"
        "         'CELLSTYLEMAP', 'TABLEGEOMETRY')\n"
        "n = 0\nfor o in d.objects:\n"
        "    if o.dxftype() in KINDS or o.dxftype().startswith('ACDBASSOC'):\n        n += 1\n"
        "        print([(t.code, val(t)) for sub in o.xtags.subclasses for t in sub])\n"
        "print(n, len(d.audit().errors))\n";
    const auto read = [&](const std::string &path) { return RunOnFile(records, path); };
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    size_t seen = 0;
    for (const std::string &src : DxfFilesIn(samples)) {
        SCOPED_TRACE(src);
        if (VersionOf(src) < 1015) continue;
        const std::string source = read(src);
        const size_t count = std::strtoul(source.substr(source.rfind('\n', source.size() - 2) + 1).c_str(), nullptr, 10);
        if (!count) continue;
        seen += count;
        for (int version : {0, 1032}) {
            SCOPED_TRACE(version);
            const std::string tag = std::string(dir) + "/" + fs::path(src).stem().string() + std::to_string(version);
            char reply[16384] = "";
            ASSERT_EQ(convert(src.c_str(), (tag + "_bin.dxf").c_str(), version, 1, 0, reply, sizeof reply), 0) << reply;
            ASSERT_EQ(convert((tag + "_bin.dxf").c_str(), (tag + ".dxf").c_str(), version, 0, 0, reply, sizeof reply), 0)
                << reply;
            EXPECT_EQ(read(tag + "_bin.dxf"), source);
            EXPECT_EQ(read(tag + ".dxf"), source);
        }
    }
    EXPECT_GE(seen, 20u);
    fs::remove_all(dir);
}

// The tables of other programs' drawings convert to binary DXF and back, at their own version
// and at 2018, with the same table record as ezdxf reads it in the source: the block reference,
// rows, columns, their heights and widths, every cell's groups and texts, references included
// (the 2007 version group and the style and block links left aside). One copy adds what the
// record keeps as read: the cell margins and flow direction; a cell's text style, height and
// alignment, override flags, colours, a border's line weight and visibility, fill on; a cell
// holding a number; a block cell with its block, scale and attribute definition.
TEST(ExportsOtherPrograms, TablesConvertWithTheirWholeRecord)
{
    const std::string samples = SharedFolder("dxf-samples");
    ASSERT_FALSE(samples.empty()) << "the shared dxf-samples folder is missing beside " << OSTREL_SOURCE_DIR;
    char dir[] = "/tmp/ostrel_tables_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string overridden = std::string(dir) + "/overrides.dxf";
    ASSERT_EQ(ostrel_test::runPython(
                  "text = open('" + samples + "/ts1_2000.dxf', newline='', encoding='latin-1').read()\n"
                  "at = text.index('100\\r\\nAcDbTable\\r\\n', text.index('  0\\r\\nACAD_TABLE\\r\\n'))\n"
                  "cell = text.index('\\n  1\\r\\n', at) + 6\nend = text.index('\\n', cell) + 1\n"
                  "extra = '  7\\r\\nStandard\\r\\n140\\r\\n2.5\\r\\n170\\r\\n     5\\r\\n'\n"
                  "extra += ''.join('%3d\\r\\n%6d\\r\\n' % g for g in ((64, 3), (63, 5), (279, 35), (283, 1), (289, 1)))\n"
                  "text = text[:end] + extra + text[end:]\n"
                  "flags = text.index('177\\r\\n     0\\r\\n', at)\n"
                  "text = text[:flags] + '177\\r\\n     1\\r\\n' + text[flags + 13:]\n"
                  "rows = text.index('141\\r\\n', at)\n"
                  "text = text[:rows] + ' 40\\r\\n1.5\\r\\n 41\\r\\n0.75\\r\\n 70\\r\\n     1\\r\\n' + text[rows:]\n"
                  "end = text.index('\\n', text.index('\\n  1\\r\\n', rows) + 6) + 1\n"
                  "at = text.index('\\n  1\\r\\n', end) + 1\nstop = text.index('\\n', at + 5) + 1\n"
                  "value = '301\\r\\nCELL_VALUE\\r\\n 93\\r\\n     0\\r\\n 90\\r\\n     2\\r\\n140\\r\\n2.5\\r\\n'\n"
                  "text = text[:at] + value + '304\\r\\nACVALUE_END\\r\\n' + text[stop:]\n"
                  "at = text.index('\\n  1\\r\\n', at) + 1\nstop = text.index('\\n', at + 5) + 1\n"
                  "kind = text.rindex('171\\r\\n     1\\r\\n', 0, at)\n"
                  "block = '340\\r\\n58\\r\\n144\\r\\n1.25\\r\\n179\\r\\n     1\\r\\n331\\r\\n15B\\r\\n300\\r\\nTAG\\r\\n'\n"
                  "text = text[:kind] + '171\\r\\n     2' + text[kind + 11:at] + block + text[stop:]\n"
                  "open('" + overridden + "', 'w', newline='', encoding='latin-1').write(text)\nprint('made')\n"),
              "made\n");
    const std::string tables =
        "import ezdxf, sys\nfrom ezdxf.lldxf.types import is_pointer_code\nd = ezdxf.readfile(sys.argv[1])\n"
        "def val(t):\n    if not is_pointer_code(t.code): return t.value\n"
        "    e = d.entitydb.get(t.value)\n    return e.dxftype() if e else 'missing ' + t.value\n"
        "for e in d.modelspace().query('ACAD_TABLE'):\n"
        "    ref = {41: 1.0, 42: 1.0, 43: 1.0, 50: 0.0, 210: (0.0, 0.0, 1.0)}\n"
        "    ref.update((t.code, tuple(t.value) if hasattr(t.value, 'x') else t.value)\n"
        "               for t in e.xtags.get_subclass('AcDbBlockReference'))\n"
        "    print(sorted(ref.items()))\n"
        "    print([(t.code, val(t)) for t in e.xtags.get_subclass('AcDbTable') if t.code not in (280, 342, 343, 360)])\n";
    const auto read = [&](const std::string &path) { return RunOnFile(tables, path); };
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    for (const std::string &src : {samples + "/example_2000.dxf", overridden}) {
        SCOPED_TRACE(src);
        const std::string source = read(src);
        ASSERT_NE(source.find("(171, 1)"), std::string::npos) << source;
        if (src == overridden) {
            ASSERT_NE(source.find("(7, 'Standard'), (140, 2.5), (170, 5), (64, 3), (63, 5), (279, 35), (283, 1), (289, 1)"),
                      std::string::npos)
                << source;
            ASSERT_NE(source.find("(96, 0), (40, 1.5), (41, 0.75), (70, 1), (141,"), std::string::npos) << source;
            ASSERT_NE(source.find("(177, 1)"), std::string::npos) << source;
            ASSERT_NE(source.find("(171, 2)"), std::string::npos) << source;
            ASSERT_NE(source.find("(340, 'BLOCK_RECORD'), (144, 1.25), (179, 1), (331, 'ATTDEF'), (300, 'TAG')"),
                      std::string::npos)
                << source;
            ASSERT_NE(source.find("(301, 'CELL_VALUE'), (93, 0), (90, 2), (140, 2.5)"), std::string::npos) << source;
        }
        for (int version : {0, 1032}) {
            SCOPED_TRACE(version);
            const std::string tag = std::string(dir) + "/" + fs::path(src).stem().string() + std::to_string(version);
            char reply[16384] = "";
            ASSERT_EQ(convert(src.c_str(), (tag + "_bin.dxf").c_str(), version, 1, 0, reply, sizeof reply), 0) << reply;
            ASSERT_EQ(convert((tag + "_bin.dxf").c_str(), (tag + ".dxf").c_str(), version, 0, 0, reply, sizeof reply), 0)
                << reply;
            EXPECT_EQ(read(tag + ".dxf"), source);
        }
    }
    fs::remove_all(dir);
}

// Carets of texts, attributes and attribute definitions come back unchanged through any number
// of conversions, ASCII and binary.
TEST(ExportsOtherPrograms, TextCaretsSurviveRepeatedConversions)
{
    char dir[] = "/tmp/ostrel_carets_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string src = std::string(dir) + "/src.dxf";
    const char *texts[] = {"A^Jb^ c", "x^Iy", "^ ^M end"};
    std::string make = "import ezdxf\ndoc = ezdxf.new('R2018')\nmsp = doc.modelspace()\nb = doc.blocks.new('B')\n"
                       "i = msp.add_blockref('B', (0, 0))\n";
    for (int k = 0; k < 3; ++k) {
        const std::string t = std::string("'") + texts[k] + "'", tag = "'T" + std::to_string(k) + "'";
        make += "msp.add_text(" + t + ")\nb.add_attdef(" + tag + ", (0, 0), " + t + ")\ni.add_attrib(" + tag +
                ", " + t + ", (0, 0))\n";
    }
    const std::string list = "import ezdxf, sys\nd = ezdxf.readfile(sys.argv[1])\nm = d.modelspace()\n"
                             "print([e.dxf.text for e in m.query('TEXT')], [a.dxf.text for e in m.query('INSERT') "
                             "for a in e.attribs], [a.dxf.text for a in d.blocks['B'].query('ATTDEF')])\n";
    ASSERT_EQ(ostrel_test::runPython(make + "doc.saveas('" + src + "')\nprint('made')\n"), "made\n")
        << "python3-ezdxf is not available";
    const std::string source = RunOnFile(list, src);
    ASSERT_NE(source.find("A^Jb^ c"), std::string::npos) << source;
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    std::string from = src;
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const std::string to = std::string(dir) + "/round" + std::to_string(round) + ".dxf";
        char reply[8192] = "";
        ASSERT_EQ(convert(from.c_str(), to.c_str(), 1032, round % 2, 0, reply, sizeof reply), 0) << reply;
        EXPECT_EQ(RunOnFile(list, to), source);
        from = to;
    }
    fs::remove_all(dir);
}

// An R12 file without ByBlock and ByLayer line types: its entities on BYBLOCK keep it, the
// written table holds both, and the conversion tells of nothing missing.
TEST(ExportsOtherPrograms, ByBlockAndByLayerLineTypesOfR12AreMadeWithoutNotice)
{
    const std::string samples = SharedFolder("dxf-samples");
    ASSERT_FALSE(samples.empty()) << "the shared dxf-samples folder is missing beside " << OSTREL_SOURCE_DIR;
    const std::string src = samples + "/leader_r12.dxf";
    ASSERT_EQ(Slurp(src).find("BYLAYER\r\n 70"), std::string::npos) << "the sample holds a BYLAYER line type";
    Library lib;
    const auto convert = lib.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_NE(convert, nullptr) << dlerror();
    char dir[] = "/tmp/ostrel_r12_ltypes_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out = std::string(dir) + "/leader.dxf";
    char reply[8192] = "";
    ASSERT_EQ(convert(src.c_str(), out.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
    EXPECT_EQ(std::string(reply).find("not found"), std::string::npos) << reply;
    EXPECT_EQ(ostrel_test::runPython("import ezdxf, sys, collections\n"
                                     "d = ezdxf.readfile('" + out + "')\n"
                                     "print(sorted(l.dxf.name.upper() for l in d.linetypes))\n"
                                     "c = collections.Counter(e.dxf.linetype.upper() for b in d.blocks for e in b\n"
                                     "                        if e.dxf.hasattr('linetype'))\n"
                                     "print(sorted(c.items()))\n"
                                     "print(len(d.audit().errors))\n"),
              "['ACAD_ISO02W100', 'BYBLOCK', 'BYLAYER', 'CONTINUOUS']\n[('BYBLOCK', 5)]\n0\n");
    fs::remove_all(dir);
}
