// Records written by python3-ezdxf (an outside reference) against the maps: every record's
// markers, the codes under each marker (lines, points, rays, texts, attributes, hatches and the
// tables), and a LINE read back through the maps.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "document/dxf_descriptors.h"
#include "document/dxf_map.h"
#include "dxfmap_print.h"
#include "entities/dxf_descriptors.h"
#include "entities/attribute.h"
#include "entities/hatch.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/text_entity.h"
#include "io/number_format.h"
#include "ezdxf_support.h"

using namespace ostrel;
using namespace ostrel::document;

namespace {

// Both tests run this script. The LINE's values are repeated as expected results in the second
// test, so the two must change together. The raw literal hands backslashes to Python untouched,
// and Python turns the doubled one before P into a single one. The finished DXF text goes to
// standard output, where runPython picks it up.
const char *kScript = R"PY(
import ezdxf, io
doc = ezdxf.new("R2018")
msp = doc.modelspace()
doc.layers.add("WALLS", color=3).rgb = (10, 20, 30)
doc.dimstyles.new("MINE", dxfattribs={"dimasz": 0.25, "dimtxt": 0.3, "dimdec": 3,
                                      "dimclrd": 1, "dimpost": "<> mm", "dimtad": 1})
l = msp.add_line((1, 2, 3), (4, 5, 6), dxfattribs={"layer": "WALLS", "thickness": 0.5,
                                                   "ltscale": 2.0, "lineweight": 35})
l.rgb = (255, 128, 0)
l.transparency = 0.5
l.dxf.extrusion = (0, 0.6, 0.8)
p = msp.add_polyline2d([(0, 0), (1, 0), (1, 1)], format="xy")
p.vertices[0].dxf.bulge = 0.5
p.vertices[0].dxf.start_width = 0.1
p.vertices[0].dxf.end_width = 0.2
msp.add_point((1, 2), dxfattribs={"angle": 30, "thickness": 1})
msp.add_ray((0, 0), (1, 1))
msp.add_xline((0, 0), (0, 1))
msp.add_text("abc", dxfattribs={"height": 2, "rotation": 10, "width": 0.8, "oblique": 5,
                                "halign": 1, "valign": 2, "align_point": (3, 4), "thickness": 1})
msp.add_mtext("line one\\Pline two", dxfattribs={"char_height": 2, "width": 30, "rotation": 5,
                                                   "line_spacing_factor": 1.5})
b = doc.blocks.new("TAG")
b.add_attdef("T", (0, 0), "default", dxfattribs={"prompt": "Value?", "height": 1})
msp.add_blockref("TAG", (5, 5)).add_attrib("T", "given", (5, 5), dxfattribs={"height": 1})
h = msp.add_hatch(color=3)
h.set_pattern_fill("ANSI31", scale=2)
h.paths.add_polyline_path([(0, 0), (4, 0), (4, 4)])
h.paths.add_edge_path().add_line((0, 0), (1, 0))
s = io.StringIO()
doc.write(s)
print(s.getvalue())
)PY";

using ostrel_test::Pair;
using ostrel_test::runPython;
using ostrel_test::trim;

// The records of a DXF text, each as its pairs after the 0 pair.
std::vector<std::pair<std::string, std::vector<Pair>>> records(const std::string &text)
{
    // A pair with code 0 opens a record and gives it its name; the pairs after it are added to
    // that record.
    std::vector<std::pair<std::string, std::vector<Pair>>> out;
    size_t pos = 0;
    // Reads the next trimmed line and moves pos past its newline. A last line without a newline is
    // still returned: pos then becomes size + 1 and the next call gives false.
    auto line = [&](std::string &l) {
        if (pos >= text.size()) return false;
        size_t e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        l = trim(text.substr(pos, e - pos));
        pos = e + 1;
        return true;
    };
    std::string c, v;
    // Code and value sit on alternate lines, so two lines are read per turn; a lone code at the
    // end of the text is dropped.
    while (line(c) && line(v)) {
        // A code line that is not a number becomes -99999, so it cannot be taken for a 0 and start
        // a record.
        int code = int(io::ParseInt(c).value_or(-99999));
        // Pairs ahead of the first 0 have no record to go to and are dropped.
        if (code == 0) out.push_back({v, {}});
        else if (!out.empty()) out.back().second.push_back({code, v});
    }
    return out;
}

// The pairs of a record split by marker: "" for those before the first marker.
std::vector<std::pair<std::string, std::vector<Pair>>> byMarker(const std::vector<Pair> &pairs)
{
    // The unnamed part is there from the start, so out.back() is valid even for a record without
    // markers. For example 5, 100 AcDbEntity, 8, 100 AcDbLine, 10 gives three parts: the unnamed
    // one with 5, AcDbEntity with 8 and AcDbLine with 10.
    std::vector<std::pair<std::string, std::vector<Pair>>> out{{"", {}}};
    for (const Pair &p : pairs) {
        if (p.code == 100) out.push_back({p.value, {}});
        else if (p.code == 102 || p.code >= 1000) continue; // application groups, xdata
        else out.back().second.push_back(p);
    }
    return out;
}

// Turns the text of a pair into the value type that belongs to its code. A numeric code needs text
// that parses, because the parse results are dereferenced directly. Point codes carry one
// coordinate per pair, so they are read as a plain double.
DxfValue typed(int code, const std::string &text)
{
    switch (GroupCodeValue::TransformValue(code)) {
    case GroupCodeValueType::Double:
    case GroupCodeValueType::Point3D: return *io::ParseDouble(text);
    case GroupCodeValueType::Int16: return int16_t(*io::ParseInt(text));
    case GroupCodeValueType::Int32: return int32_t(*io::ParseInt(text));
    case GroupCodeValueType::Bool: return *io::ParseInt(text) != 0;
    case GroupCodeValueType::Byte: return uint8_t(*io::ParseInt(text));
    default: return text;
    }
}

// Gives the first code 2 value to tell records of one kind apart in failure messages; it is empty
// for a record without that code.
std::string nameOf(const std::vector<Pair> &pairs)
{
    for (const Pair &p : pairs)
        if (p.code == 2) return p.value;
    return {};
}

} // namespace

TEST(DxfMapEzdxfTest, RecordsOfEzdxfFitTheMaps)
{
    const std::string out = runPython(kScript);
    // EOF is the closing record of a DXF file, so finding it shows that the script ran through to
    // its print. FAIL also leaves the test here, before an empty result is examined.
    if (out.find("EOF") == std::string::npos) FAIL() << "python3-ezdxf is not available";

    // Keyed by the record name in the file. A type added here also needs an entity or table entry
    // in the script, because the last loop demands at least one record of it.
    const std::map<std::string, const ClassDescriptor *> types = {
        {"LINE", &entities::LineDescriptor()},
        {"VERTEX", &entities::Vertex2DDescriptor()},
        {"LAYER", &LayerDescriptor()},
        {"DIMSTYLE", &DimensionStyleDescriptor()},
        {"LTYPE", &LineTypeDescriptor()},
        {"STYLE", &TextStyleDescriptor()},
        {"APPID", &AppIdDescriptor()},
        {"POINT", &entities::PointDescriptor()},
        {"RAY", &entities::RayDescriptor()},
        {"XLINE", &entities::XLineDescriptor()},
        {"TEXT", &entities::TextEntity::DxfDescriptor()},
        {"MTEXT", &entities::MText::DxfDescriptor()},
        {"ATTDEF", &entities::AttributeDefinition::DxfDescriptor()},
        {"ATTRIB", &entities::AttributeEntity::DxfDescriptor()},
        {"HATCH", &entities::Hatch::DxfDescriptor()},
    };
    // Codes the readers take themselves: the paper-space flag and the layout name; in a HATCH its
    // boundary paths and edges, pattern lines and seed points; in an attribute the repeated 72.
    const std::set<int> carriedElsewhere = {67, 410};
    const std::set<int> hatchReaderCodes = {10, 20, 11, 21, 40, 42, 43, 44, 45, 46, 49, 50, 51, 53, 72,
                                            73, 74, 78, 79, 92, 93, 94, 95, 96, 97, 330};
    std::map<std::string, int> seen;
    for (const auto &[name, pairs] : records(out)) {
        auto t = types.find(name);
        if (t == types.end()) continue;
        // One vertex is enough: the first is the one that the script gives a bulge and widths.
        if (name == "VERTEX" && seen[name] > 0) continue;
        ++seen[name];
        DxfMap map = DxfMap::Create(*t->second);
        auto parts = byMarker(pairs);
        // Markers in file order, starting after the unnamed part. Just neighbouring repeats are
        // folded, so a marker that came back after a different one would be listed twice and fail
        // the comparison.
        std::vector<std::string> markers;
        // A TEXT repeats its AcDbText marker before the vertical alignment.
        for (size_t i = 1; i < parts.size(); ++i)
            if (markers.empty() || markers.back() != parts[i].first) markers.push_back(parts[i].first);
        std::vector<std::string> ours;
        for (const auto &s : map.SubClasses()) ours.push_back(s.first);
        EXPECT_EQ(markers, ours) << name << " " << nameOf(pairs);

        for (const auto &[marker, codes] : parts) {
            // Codes before the first marker are checked against the map's own properties, the
            // others against the class map of their marker. The cast gives both branches a common
            // pointer type.
            const DxfMapBase *m = marker.empty() ? static_cast<const DxfMapBase *>(&map)
                                                 : map.FindSubClass(marker);
            // An unknown marker has already failed the comparison of marker lists, so its codes
            // are not reported as well.
            if (!m) continue;
            // The exceptions are narrow: the hatch codes count just under AcDbHatch, and 72 just
            // under markers that begin with AcDbAttribute, which is what rfind at position 0
            // tests.
            for (const Pair &p : codes)
                EXPECT_TRUE(m->DxfProperties().ContainsKey(p.code) || carriedElsewhere.count(p.code) ||
                            (name == "HATCH" && marker == "AcDbHatch" && hatchReaderCodes.count(p.code)) ||
                            (marker.rfind("AcDbAttribute", 0) == 0 && p.code == 72))
                    << name << " " << nameOf(pairs) << " marker '" << marker << "' code "
                    << p.code;
        }
    }
    // Without this a record type absent from the output would pass unnoticed, since the loop above
    // checks just what it meets.
    for (const auto &[name, type] : types) EXPECT_GT(seen[name], 0) << name;
}

TEST(DxfMapEzdxfTest, LineReadThroughTheMapMatchesWhatEzdxfWrote)
{
    const std::string out = runPython(kScript);
    if (out.find("EOF") == std::string::npos) FAIL() << "python3-ezdxf is not available";

    DxfMap map = DxfMap::Create<entities::Line>();
    entities::Line line;
    // The same Line seen through its base class, so what SetValue stores shows up in the getters
    // below.
    CadObject &object = line;
    bool found = false;
    for (const auto &[name, pairs] : records(out)) {
        if (name != "LINE") continue;
        found = true;
        for (const auto &[marker, codes] : byMarker(pairs)) {
            const DxfClassMap *m = map.FindSubClass(marker);
            // The part before the first marker matches no class map, so the record's codes 5 and
            // 330 are passed over here.
            if (!m) continue;
            for (const Pair &p : codes) {
                const DxfProperty *property = m->DxfProperties().Find(p.code);
                // This must stop the test on failure, because the pointer is dereferenced next.
                ASSERT_NE(property, nullptr) << p.code;
                // Names and handles are left to the reader.
                if (HasFlag(property->ReferenceType(), DxfReferenceType::Name) ||
                    HasFlag(property->ReferenceType(), DxfReferenceType::Handle))
                    continue;
                // A point arrives one coordinate at a time: 10, 20 and 30 set X, Y and Z of the
                // start point in three calls, so the earlier components have to survive the later
                // ones.
                property->SetValue(p.code, object, typed(p.code, p.value));
            }
        }
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(line.StartPoint(), math::XYZ(1, 2, 3));
    EXPECT_EQ(line.EndPoint(), math::XYZ(4, 5, 6));
    // The vector (0, 0.6, 0.8) already has length 1, since 0.36 + 0.64 = 1, so scaling it to unit
    // length could change it by rounding alone.
    EXPECT_NEAR(line.Normal().Y, 0.6, 1e-12);
    EXPECT_NEAR(line.Normal().Z, 0.8, 1e-12);
    EXPECT_EQ(line.Thickness(), 0.5);
    EXPECT_EQ(line.LineTypeScale(), 2.0);
    EXPECT_EQ(line.LineWeight(), LineWeightType::W35);
    EXPECT_EQ(line.GetColor(), Color(255, 128, 0));
    // The fraction 0.5 in the script corresponds to 50 here.
    EXPECT_EQ(line.GetTransparency().Value(), 50);

    // Written back through the map, the colour is what ezdxf wrote.
    EXPECT_EQ(map.FindSubClass("AcDbEntity")->DxfProperties().At(420).GetRawValue(420, line),
              DxfValue(int32_t(0xFF8000)));
}
