// The DXF descriptions of the symbol-table records: records written by python3-ezdxf (an
// outside reference) fit their maps, and the rows read and write the records' members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include "document/dxf_descriptors.h"
#include "document/dxf_map.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "io/number_format.h"
#include "ezdxf_support.h"

using namespace ostrel;
using namespace ostrel::document;

namespace {

// The script builds a drawing in memory and prints it as DXF text. It adds a view, a UCS, a
// viewport and a layer. It adds no application id, so the APPID record the test needs has to come
// from what ezdxf.new puts in by itself.
const char *kScript = R"PY(
import ezdxf, io
doc = ezdxf.new("R2018")
doc.views.new("PLAN", dxfattribs={"height": 12.5, "width": 20.0, "center": (3, 4)})
doc.ucs.new("FRONT", dxfattribs={"origin": (1, 2, 3), "xaxis": (1, 0, 0), "yaxis": (0, 0, 1)})
v = doc.viewports.new("SPLIT")
v.dxf.height = 33.0
doc.layers.add("WALLS", color=3)
s = io.StringIO()
doc.write(s)
print(s.getvalue())
)PY";

using ostrel_test::Pair;
using ostrel_test::runPython;
using ostrel_test::trim;

// Each record's name and pairs, split by subclass marker ("" before the first).
struct Record {
    // The value of the code 0 pair that starts the record, such as "LAYER".
    std::string type;
    // The first part has an empty marker and holds the pairs before the first code 100, so a
    // record has at least one part.
    std::vector<std::pair<std::string, std::vector<Pair>>> parts;
};

// DXF text alternates a line with a group code and a line with its value. For 0/LAYER, 5/10,
// 100/AcDbLayerTableRecord, 2/WALLS the result is one LAYER record with the part "" holding (5,
// "10") and the part "AcDbLayerTableRecord" holding (2, "WALLS").
std::vector<Record> records(const std::string &text)
{
    std::vector<Record> out;
    size_t pos = 0;
    auto line = [&](std::string &l) {
        if (pos >= text.size()) return false;
        size_t e = text.find('\n', pos);
        // A last line without a line break still counts. pos then ends up beyond the text, and the
        // next call returns false.
        if (e == std::string::npos) e = text.size();
        l = trim(text.substr(pos, e - pos));
        pos = e + 1;
        return true;
    };
    std::string c, v;
    // A code line with no value line after it ends the loop and is dropped.
    while (line(c) && line(v)) {
        // A line that is no number becomes -99999, which can't be mistaken for the codes 0 and 100
        // that open a record or a part.
        int code = int(io::ParseInt(c).value_or(-99999));
        if (code == 0) {
            // The record starts with its unmarked part, so parts.back() below is valid before a
            // marker has been read.
            out.push_back({v, {{"", {}}}});
        } else if (!out.empty()) {
            // Pairs ahead of the first code 0 are skipped. Within a record, the 102 group brackets
            // and the extended data from code 1000 up are left out, but pairs standing between two
            // brackets stay in the current part.
            if (code == 100)
                out.back().parts.push_back({v, {}});
            else if (code != 102 && code < 1000)
                out.back().parts.back().second.push_back({code, v});
        }
    }
    return out;
}

// Takes the first code 2 in part order, or an empty string if there is none. The name is used just
// in failure messages.
std::string nameOf(const Record &r)
{
    for (const auto &[marker, pairs] : r.parts)
        for (const Pair &p : pairs)
            if (p.code == 2) return p.value;
    return {};
}

} // namespace

// Checks the maps against DXF from an independent writer: the subclass markers must match, and the
// codes in the marked parts must have a property in the map. Codes a map has but the record lacks
// are not reported.
TEST(TablesDxfDescriptors, EzdxfRecordsFitTheMaps)
{
    const std::string out = runPython(kScript);
    // DXF ends with an EOF entry, so its absence means the script did not run to the end. FAIL
    // also leaves the test.
    if (out.find("EOF") == std::string::npos) FAIL() << "python3-ezdxf is not available";
    const std::map<std::string, const ClassDescriptor *> types = {
        {"UCS", &UCSDescriptor()}, {"VIEW", &ViewDescriptor()}, {"VPORT", &VPortDescriptor()},
        {"LAYER", &LayerDescriptor()}, {"APPID", &AppIdDescriptor()},
    };
    // Viewport codes the model does not keep: fast zoom (73) and the per-viewport UCS (65).
    const std::map<std::string, std::vector<int>> notKept = {{"VPORT", {73, 65}}};
    std::map<std::string, int> seen;
    for (const Record &r : records(out)) {
        auto t = types.find(r.type);
        // Other record types are passed over, as are records with no subclass marker, which have
        // nothing to compare with a map.
        if (t == types.end() || r.parts.size() < 2) continue;
        ++seen[r.type];
        DxfMap map = DxfMap::Create(*t->second);
        std::vector<std::string> markers, ours;
        // Counting starts at 1 to leave out the unmarked part, whose codes are not looked up in
        // the map either.
        for (size_t i = 1; i < r.parts.size(); ++i) markers.push_back(r.parts[i].first);
        for (const auto &s : map.SubClasses()) ours.push_back(s.first);
        // The vectors are compared in order, so the map must list its subclasses in the order in
        // which the file writes them.
        EXPECT_EQ(markers, ours) << r.type;
        for (size_t i = 1; i < r.parts.size(); ++i) {
            const DxfClassMap *m = map.FindSubClass(r.parts[i].first);
            // The assertion is fatal because m is dereferenced for the pairs below.
            ASSERT_TRUE(m) << r.parts[i].first;
            for (const Pair &p : r.parts[i].second) {
                auto skip = notKept.find(r.type);
                if (skip != notKept.end() &&
                    std::find(skip->second.begin(), skip->second.end(), p.code) !=
                        skip->second.end())
                    continue;
                EXPECT_TRUE(m->DxfProperties().ContainsKey(p.code))
                    << r.type << " " << nameOf(r) << " code " << p.code;
            }
        }
    }
    // Without this check the test would pass on output in which no record was recognized.
    // seen[name] yields 0 for a type that never came up.
    for (const auto &[name, type] : types) EXPECT_GT(seen[name], 0) << name;
}

// Reads and writes go through accessors found by member name, and are then compared with the typed
// getters, so a row bound to the wrong member shows up.
TEST(TablesDxfDescriptors, RowsReadAndWriteTheMembers)
{
    auto row = [](const ClassDescriptor &d, const char *name) {
        const PropertyDescriptor *p = d.FindProperty(name);
        EXPECT_TRUE(p && p->Accessor.Get) << name;
        return p;
    };

    DimensionStyle style("Arch");
    const ClassDescriptor &dim = DimensionStyleDescriptor();
    EXPECT_EQ(row(dim, "TextHeight")->Accessor.Get(style).Get<double>(), 0.18);
    EXPECT_EQ(row(dim, "DecimalSeparator")->Accessor.Get(style).Get<char16_t>(), u'.');
    // PostFix holds prefix and suffix around "<>", so writing "<> mm" through the row has to
    // change what Suffix() returns.
    row(dim, "PostFix")->Accessor.Set(style, DxfValue("<> mm"));
    EXPECT_EQ(style.Suffix(), " mm");
    // The rows go through the checked setters.
    EXPECT_THROW(row(dim, "TextHeight")->Accessor.Set(style, DxfValue(0.0)), CadException);
    // The rejected 0.0 must leave the earlier height in place.
    EXPECT_EQ(style.TextHeight(), 0.18);
    row(dim, "DecimalPlaces")->Accessor.Set(style, DxfValue(int16_t(4)));
    EXPECT_EQ(style.DecimalPlaces(), 4);

    Layer layer("Walls");
    const ClassDescriptor &lay = LayerDescriptor();
    EXPECT_TRUE(row(lay, "PlotFlag")->Accessor.Get(layer).Get<bool>());
    row(lay, "Color")->Accessor.Set(layer, DxfValue(Color(int16_t(3))));
    EXPECT_EQ(layer.GetColor().Index(), 3);
    // The Name row comes from the descriptor of table entries in general and is applied to a Layer
    // here.
    row(TableEntryDescriptor(), "Name")->Accessor.Set(layer, DxfValue("Doors"));
    EXPECT_EQ(layer.Name(), "Doors");

    VPort vport("*Active");
    const ClassDescriptor &vp = VPortDescriptor();
    EXPECT_EQ(row(vp, "ViewHeight")->Accessor.Get(vport).Get<double>(), 10.0);
    row(vp, "GridSpacing")->Accessor.Set(vport, DxfValue(math::XY{2, 3}));
    EXPECT_EQ(vport.GridSpacing().Y, 3);
    // An unset reference reads as an empty value, so code that uses the row has to test Empty()
    // before asking for an object.
    EXPECT_TRUE(row(vp, "NamedUcs")->Accessor.Get(vport).Empty());

    View view("Plan");
    row(ViewDescriptor(), "Height")->Accessor.Set(view, DxfValue(12.5));
    EXPECT_EQ(view.Height(), 12.5);
    UCS ucs("Front");
    EXPECT_EQ(row(UCSDescriptor(), "XAxis")->Accessor.Get(ucs).Get<math::XYZ>().X, 1.0);
}
