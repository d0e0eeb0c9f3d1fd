// DWG files written by other programs: the 2007 ones converted to DXF 2018 carry the entities,
// values, tables and header of the DXF the writing program exported; the header sections of
// every version read back the DXF's header variables; the fixed section bytes are those found
// in the files.
#include "document/cad_header.h"
#include "document/dxf_value.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_small_sections.h"
#include "exports_support.h"
#include "shared_samples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

using namespace ostrel;
using namespace ostrel::dwg;
using io::Bytes;
namespace fs = std::filesystem;

namespace {

// File names are joined to this by plain concatenation, as in kSamples + n, so the string has to
// end in a separator.
const std::string kSamples = ostrel_test::SharedFolder("dwg-samples");

// The shell sends the error stream into the same pipe as the output, so a Python traceback or a
// "not found" message becomes part of the returned text. The exit status is not passed on: callers
// judge a run by its text alone. If the pipe cannot be opened the result is an empty string, which
// equals none of the answers the tests wait for.
std::string RunCommand(const std::string &command)
{
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        // A read returns up to 4096 bytes and 0 at the end of the output. The append takes the
        // count, since the buffer is not zero-terminated.
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The samples of the suffix that have the exported DXF beside them, in name order.
std::vector<std::string> SamplesWithDxf(const std::string &suffix)
{
    std::vector<std::string> names;
    // The iterator throws when the folder does not exist, so absent samples show up as a failed
    // test and not as an empty list.
    for (const auto &e : fs::directory_iterator(kSamples)) {
        const std::string n = e.path().filename().string();
        // The length test comes first because the subtraction is unsigned: for a name shorter than
        // the suffix it would wrap round and compare would throw. For "a_2007.dwg" (10 characters)
        // and "_2007.dwg" (9) the comparison starts at position 1. Cutting the last 4 characters
        // then gives "a_2007", whose ".dxf" must exist.
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            fs::exists(kSamples + n.substr(0, n.size() - 4) + ".dxf"))
            names.push_back(n);
    }
    // A directory is listed in no specified order; sorting gives the same sequence of drawings,
    // and of failure messages, on every machine.
    std::sort(names.begin(), names.end());
    return names;
}

// The process id in the name keeps test processes running at the same time out of each other's
// files. The trailing slash lets callers append file names directly.
std::string ScratchFolder(const std::string &name)
{
    const fs::path dir = fs::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir.string() + "/";
}

// Binary mode and the stream buffer iterators keep every byte, whitespace and line ends included,
// so an index into the result equals the offset in the file. A file that cannot be opened gives an
// empty result.
Bytes FileBytes(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// These four arrays are written out here, and not taken from the library, so that the sentinel
// test compares the library's own values with an independent copy.
const Bytes kHeaderStart = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                            0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};
const Bytes kHeaderEnd = {0x30, 0x84, 0xE0, 0xDC, 0x02, 0x21, 0xC7, 0x56,
                          0xA0, 0x83, 0x97, 0x47, 0xB1, 0x92, 0xCC, 0xA0};
const Bytes kClassesStart = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                             0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
const Bytes kClassesEnd = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                           0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

} // namespace

// Each 2007 drawing goes through the conversion function the built library exports, and a Python
// script then compares the result with the DXF that lies beside the drawing.
TEST(DwgOtherProgramsFiles, R2007FilesConvertToDxf2018AsTheirDxf)
{
    const auto names = SamplesWithDxf("_2007.dwg");
    // Without a lower bound the loop would pass having compared nothing when the samples are
    // incomplete.
    ASSERT_GE(names.size(), 7u) << kSamples;
    exports_test::Library library;
    auto convert = library.Get<exports_test::ConvertOptionsFn>("kv_ostrel_convert_options");
    ASSERT_TRUE(convert);
    const std::string dir = ScratchFolder("dwg_r2007_files");
    for (const auto &n : names) {
        const std::string out = dir + n.substr(0, n.size() - 4) + ".dxf";
        // Zeroed anew for each drawing, so that it is a terminated string even if the call writes
        // nothing, and holds no text of the drawing before.
        char reply[8192] = {};
        ASSERT_EQ(convert((kSamples + n).c_str(), out.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << n << ": " << reply;
        // A return of 0 is not enough: the reply may still report something that was given up, so
        // its text is searched as well.
        EXPECT_EQ(std::string(reply).find("could not be repaired"), std::string::npos) << n << ": " << reply;
        const std::string diff = RunCommand("/usr/bin/python3 '" + std::string(OSTREL_SOURCE_DIR) +
                                     "/bridge/tests/tools/dxf_same_drawing.py' '" + out + "' '" + kSamples +
                                     n.substr(0, n.size() - 4) + ".dxf'");
        // The whole output must match. Since it includes the error stream, a Python error fails
        // here too and is shown in the message.
        EXPECT_EQ(diff, "ok\n") << n << " (python3-ezdxf)";
    }
    fs::remove_all(dir);
}

// The header variables read by the version flags of each file's version: general ones, those of
// R2000+, and those of R2007+ after the rows of R2004+; a flag set wrong for a version shifts
// every later row of its files.
TEST(DwgOtherProgramsFiles, HeadersOfEveryVersionReadTheVariablesOfTheirDxf)
{
    // A name our header has no values for is not listed, and one the DXF lacks is passed over by
    // the script. The minimum counts further down keep the comparison from shrinking unnoticed.
    const char *variables[] = {
        "$INSBASE", "$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX", "$LTSCALE", "$TEXTSIZE", "$TRACEWID", "$SKETCHINC",
        "$FILLETRAD", "$CHAMFERA", "$CHAMFERB", "$PDSIZE", "$PLINEWID", "$USERR1", "$ANGBASE", "$ELEVATION",
        "$DIMSCALE", "$DIMASZ", "$DIMEXO", "$DIMDLI", "$DIMEXE", "$DIMTXT", "$DIMCEN", "$DIMTSZ", "$DIMALTF",
        "$DIMLFAC", "$DIMTFAC", "$DIMGAP", "$UCSORG", "$UCSXDIR", "$PUCSORG", "$LUPREC", "$AUPREC", "$SURFU",
        "$SPLINESEGS", "$CELWEIGHT", "$INSUNITS", "$DIMLWD", "$DIMLWE", "$DIMADEC", "$DIMFRAC", "$PSTYLEMODE",
        "$CAMERAHEIGHT", "$LENSLENGTH", "$STEPSIZE", "$STEPSPERSEC", "$DIMFXL", "$DIMJOGANG", "$LATITUDE",
        "$LONGITUDE", "$NORTHDIRECTION", "$LOFTANG1", "$LOFTANG2", "$LOFTMAG1", "$PSOLWIDTH", "$PSOLHEIGHT",
        "$SHADOWPLANELOCATION", "$TIMEZONE", "$3DDWFPREC", "$DIMTFILL", "$DIMARCSYM", "$LOFTPARAM",
    };
    std::vector<std::string> names;
    for (const char *suffix : {"_2000.dwg", "_2004.dwg", "_2007.dwg", "_2010.dwg", "_2013.dwg"}) {
        const auto some = SamplesWithDxf(suffix);
        EXPECT_FALSE(some.empty()) << suffix;
        names.insert(names.end(), some.begin(), some.end());
    }
    const std::string dir = ScratchFolder("dwg_headers");
    // Two lines per drawing, the listing and then its DXF. The script splits the file at
    // whitespace and takes the entries in turn, so neither path may contain a space.
    std::ofstream pairs(dir + "pairs.txt");
    // The keys are also the drawings whose headers were read: the result loop looks names up here
    // and compares the number of results with its size.
    std::map<std::string, int> minimum;
    for (const auto &n : names) {
        std::vector<std::string> notices;
        DwgReader reader(kSamples + n, [&](const void *, const io::NotificationEventArgs &e) {
            if (e.GetNotificationType() != io::NotificationType::None)
                notices.push_back(e.Message());
        });
        std::shared_ptr<document::CadHeader> header;
        try {
            header = reader.ReadHeader();
        } catch (const CadException &e) {
            // The remaining drawings are still tested. This one gets no pair and no minimum, so no
            // result is expected for it later.
            ADD_FAILURE() << n << ": " << e.Message();
            continue;
        }
        // No sentinel or other warning: the fixed bytes are those of the file.
        EXPECT_TRUE(notices.empty()) << n << ": " << notices.front();
        std::ofstream listing(dir + n + ".txt");
        // Seventeen significant digits bring a double back unchanged from text. The default of six
        // would exceed the script's relative tolerance of 1e-9.
        listing.precision(17);
        int listed = 0;
        for (const char *name : variables) {
            const auto values = header->GetValues(name);
            if (!values)
                continue;
            // One line per variable: the name, then its numbers in the order of their codes. A
            // point gives several, and the script also compares how many there are.
            listing << name;
            for (const auto &[code, value] : *values)
                listing << ' ' << document::DxfConvert::ToDouble(value);
            listing << '\n';
            ++listed;
        }
        // Handles, read after every value row: the current records, control objects and
        // dictionaries.
        const char *handles[] = {"CLAYER", "TEXTSTYLE", "CELTYPE", "DIMSTYLE", "BLOCK_CONTROL_OBJECT",
                                 "LAYER_CONTROL_OBJECT", "STYLE_CONTROL_OBJECT", "LINETYPE_CONTROL_OBJECT",
                                 "VIEW_CONTROL_OBJECT", "UCS_CONTROL_OBJECT", "VPORT_CONTROL_OBJECT",
                                 "APPID_CONTROL_OBJECT", "DIMSTYLE_CONTROL_OBJECT", "DICTIONARY_ACAD_GROUP",
                                 "DICTIONARY_ACAD_MLINESTYLE", "DICTIONARY_NAMED_OBJECTS", "DICTIONARY_LAYOUTS"};
        for (const char *name : handles) {
            // The script compares handles as text with the DXF's upper-case hexadecimal, so 31
            // must appear as 1F. An absent handle is written as 0 and shows up as a difference.
            // The "H:" prefix tells the script to look the name up among the handles and not in
            // the header.
            const auto h = reader.HeaderHandles()->GetHandle(name);
            listing << "H:" << name << ' ' << std::hex << std::uppercase << (h ? *h : 0) << std::dec << '\n';
        }
        listing.close();
        EXPECT_GE(listed, 40) << n;
        pairs << dir + n + ".txt" << '\n' << kSamples + n.substr(0, n.size() - 4) + ".dxf" << '\n';
        // The script counts the 17 handles together with the variables: 72 asks for 55 of the 63
        // variables, 55 for 38 of them. "_201" matches both the 2010 and the 2013 files.
        minimum[n] = n.find("_2007") != std::string::npos || n.find("_201") != std::string::npos ? 72 : 55;
    }
    // The stream is still in scope when the script runs, so it must be closed here for the last
    // pairs to reach the disk.
    pairs.close();
    // One run of ezdxf over every pair: "name compared ok" or the differences.
    std::ofstream(dir + "compare.py")
        << "import ezdxf, sys, os\n"
           "lines = open(sys.argv[1]).read().split()\n"
           "for listing, dxf in zip(lines[0::2], lines[1::2]):\n"
           "    ref = ezdxf.readfile(dxf)\n"
           "    compared, bad = 0, []\n"
           "    r = ref.rootdict\n"
           "    named = {'CLAYER': lambda: ref.layers.get(ref.header['$CLAYER']),\n"
           "             'TEXTSTYLE': lambda: ref.styles.get(ref.header['$TEXTSTYLE']),\n"
           "             'CELTYPE': lambda: ref.linetypes.get(ref.header['$CELTYPE']),\n"
           "             'DIMSTYLE': lambda: ref.dimstyles.get(ref.header['$DIMSTYLE']),\n"
           "             'BLOCK_CONTROL_OBJECT': lambda: ref.block_records.head,\n"
           "             'LAYER_CONTROL_OBJECT': lambda: ref.layers.head,\n"
           "             'STYLE_CONTROL_OBJECT': lambda: ref.styles.head,\n"
           "             'LINETYPE_CONTROL_OBJECT': lambda: ref.linetypes.head,\n"
           "             'VIEW_CONTROL_OBJECT': lambda: ref.views.head,\n"
           "             'UCS_CONTROL_OBJECT': lambda: ref.ucs.head,\n"
           "             'VPORT_CONTROL_OBJECT': lambda: ref.viewports.head,\n"
           "             'APPID_CONTROL_OBJECT': lambda: ref.appids.head,\n"
           "             'DIMSTYLE_CONTROL_OBJECT': lambda: ref.dimstyles.head,\n"
           "             'DICTIONARY_ACAD_GROUP': lambda: r['ACAD_GROUP'],\n"
           "             'DICTIONARY_ACAD_MLINESTYLE': lambda: r['ACAD_MLINESTYLE'],\n"
           "             'DICTIONARY_NAMED_OBJECTS': lambda: r,\n"
           "             'DICTIONARY_LAYOUTS': lambda: r['ACAD_LAYOUT']}\n"
           "    for line in open(listing):\n"
           "        name, *ours = line.split()\n"
           "        if name.startswith('H:'):\n"
           "            compared += 1\n"
           "            theirs = named[name[2:]]().dxf.handle.upper()\n"
           "            if ours[0] != theirs: bad.append(f'{name}: {ours[0]} against {theirs}')\n"
           "            continue\n"
           "        if name not in ref.header: continue\n"
           "        v = ref.header[name]\n"
           "        theirs = list(v) if hasattr(v, '__iter__') else [v]\n"
           "        compared += 1\n"
           "        if len(theirs) != len(ours) or any(abs(float(a) - float(b)) > 1e-9 * max(abs(float(a)), "
           "abs(float(b))) + 1e-12 for a, b in zip(ours, theirs)):\n"
           "            bad.append(f'{name}: {ours} against {theirs}')\n"
           "    print(os.path.basename(listing)[:-4], compared, '; '.join(bad) or 'ok')\n";
    std::istringstream results(RunCommand("/usr/bin/python3 '" + dir + "compare.py' '" + dir + "pairs.txt'"));
    std::string line;
    size_t checked = 0;
    while (std::getline(results, line)) {
        std::istringstream words(line);
        std::string name, verdict;
        int compared = 0;
        words >> name >> compared;
        // The script drops the listing's last four characters, so "a_2010.dwg.txt" is reported as
        // "a_2010.dwg", the key used in minimum. From "a_2010.dwg 80 ok" come the name, 80 and
        // "ok"; the verdict is the rest of the line because a list of differences contains spaces.
        std::getline(words >> std::ws, verdict);
        // This must come before minimum[name], which would insert an unknown name and change the
        // size compared at the end. A line of a Python traceback stops the test here and is shown.
        ASSERT_TRUE(minimum.count(name)) << "python3-ezdxf: " << line;
        EXPECT_GE(compared, minimum[name]) << line;
        EXPECT_EQ(verdict, "ok") << name;
        ++checked;
    }
    // A script that ends early prints fewer lines, which the checks inside the loop cannot notice.
    EXPECT_EQ(checked, minimum.size()) << "python3-ezdxf";
    fs::remove_all(dir);
}

// R14 and R2000: the header and classes sections found through their locator numbers begin and
// end with the sentinels the library checks, which are those in the files.
TEST(DwgOtherProgramsFiles, LocatorsFindSectionsFramedByTheirSentinels)
{
    EXPECT_EQ(DwgSectionDefinition::StartSentinel(DwgSectionDefinition::Header), kHeaderStart);
    EXPECT_EQ(DwgSectionDefinition::EndSentinel(DwgSectionDefinition::Header), kHeaderEnd);
    EXPECT_EQ(DwgSectionDefinition::StartSentinel(DwgSectionDefinition::Classes), kClassesStart);
    EXPECT_EQ(DwgSectionDefinition::EndSentinel(DwgSectionDefinition::Classes), kClassesEnd);
    EXPECT_EQ(DwgSectionDefinition::GetSectionLocatorByName(DwgSectionDefinition::Preview), std::nullopt);

    int files = 0;
    for (const auto &e : fs::directory_iterator(kSamples)) {
        const std::string n = e.path().filename().string();
        if (n.find("_R14.dwg") == std::string::npos && n.find("_2000.dwg") == std::string::npos)
            continue;
        ++files;
        const Bytes file = FileBytes(kSamples + n);
        DwgReader reader(std::make_shared<io::MemoryStream>(file, true));
        // The cast to a reference throws if the reader chose another kind of file header for one
        // of these versions, which fails the test.
        auto &records = dynamic_cast<DwgFileHeaderAC15 &>(reader.FileHeader()).Records;
        const std::pair<std::string, std::pair<Bytes, Bytes>> framed[] = {
            {DwgSectionDefinition::Header, {kHeaderStart, kHeaderEnd}},
            {DwgSectionDefinition::Classes, {kClassesStart, kClassesEnd}},
        };
        for (const auto &[name, sentinels] : framed) {
            const auto number = DwgSectionDefinition::GetSectionLocatorByName(name);
            ASSERT_TRUE(number) << name;
            const auto &record = records.at(*number);
            // Checked before iterators are made from the record, as they would otherwise point
            // past the end of the file's bytes.
            ASSERT_LE(size_t(record.Seeker + record.Size), file.size()) << n << " " << name;
            const auto at = file.begin() + record.Seeker;
            // The record's span includes both sentinels. With Seeker 100 and Size 200 the first is
            // at bytes 100 to 115 and the second at 284 to 299.
            EXPECT_EQ(Bytes(at, at + 16), sentinels.first) << n << " " << name;
            EXPECT_EQ(Bytes(at + record.Size - 16, at + record.Size), sentinels.second) << n << " " << name;
        }
    }
    EXPECT_GE(files, 10);
}

// The template of R2007 and later files describes itself in UTF-16: one unit of description
// (two bytes), then the measurement (1, metric), as in the 2007 files.
TEST(DwgOtherProgramsFiles, TemplateDescriptionsOfR2007AndLaterAreUtf16)
{
    document::CadHeader header;
    // Set to the opposite value first, so that Metric afterwards can only come from the bytes
    // read.
    header.SetMeasurementUnits(document::MeasurementUnits::English);
    // The length 1 counts a two-byte unit here, so 00 00 is the description and 01 00 the
    // measurement. Taken as a single byte, it would leave 00 01 next, which is 256 and not 1.
    io::MemoryStream r2007(Bytes{0x01, 0x00, 0x00, 0x00, 0x01, 0x00});
    ReadTemplate(r2007, header, true);
    EXPECT_EQ(header.GetMeasurementUnits(), document::MeasurementUnits::Metric);
    header.SetMeasurementUnits(document::MeasurementUnits::English);
    // With false the same length 1 covers the single byte FF, and the measurement 01 00 follows at
    // once.
    io::MemoryStream r2004(Bytes{0x01, 0x00, 0xFF, 0x01, 0x00});
    ReadTemplate(r2004, header, false);
    EXPECT_EQ(header.GetMeasurementUnits(), document::MeasurementUnits::Metric);
}
