// The OBJECTS section ezdxf writes fits the maps of the non-graphical objects.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "document/annotation_objects.h"
#include "document/dxf_map.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/object_descriptors.h"
#include "ezdxf_support.h"

using namespace ostrel::document;
using ostrel_test::Pair;

namespace {

// The test below wants at least one record of each type in its table, so a type that a new ezdxf
// drawing lacks has to be created here. The text is Python, so its lines must keep starting at the
// first column.
const char *const kScript = R"(
import ezdxf, io
doc = ezdxf.new('R2018')
msp = doc.modelspace()
a = msp.add_line((0, 0), (1, 0))
b = msp.add_line((0, 1), (1, 1))
doc.groups.new('Walls').extend([a, b])
image_def = doc.add_image_def('photo.png', size_in_pixel=(640, 480))
msp.add_image(image_def, insert=(0, 0), size_in_units=(6.4, 4.8))
doc.add_underlay_def('plan.pdf', fmt='pdf', name='1')
doc.set_raster_variables(frame=1, quality=1, units='m')
doc.set_wipeout_variables(frame=1)
msp.set_redraw_order([(a.dxf.handle, 'FF'), (b.dxf.handle, 'FE')])
geo = msp.new_geodata()
s = io.StringIO()
doc.write(s)
print(s.getvalue())
print('EOF')
)";

// parts is never empty: parts[0] has an empty marker and takes the pairs that come before the
// first code 100.
struct Record {
    std::string type;
    // (subclass marker, pairs) in order; the first part holds the common codes.
    std::vector<std::pair<std::string, std::vector<Pair>>> parts;
};

// Works in two passes. The first cuts the text into code and value pairs and keeps those from the
// OBJECTS name on; the second groups them into records. inObjects is never reset, so ENDSEC and
// whatever follows become records too, which the caller passes over by type. Text without the
// section gives an empty result.
std::vector<Record> objectRecords(const std::string &text)
{
    std::vector<Pair> pairs;
    size_t pos = 0;
    // Returns the next line trimmed and moves pos past its newline. A last line without a newline
    // counts as the end of the text.
    auto line = [&](std::string &l) {
        size_t e = text.find('\n', pos);
        if (e == std::string::npos) return false;
        l = ostrel_test::trim(text.substr(pos, e - pos));
        pos = e + 1;
        return true;
    };
    std::string c, v;
    bool inObjects = false;
    while (line(c) && line(v)) {
        // std::stoi throws on text that is not a number, so such a line ends the reading instead.
        // If the drawing ends in a newline, print leaves a blank line before the last EOF, and the
        // pair of an empty code and EOF stops here.
        if (c.empty() || c.find_first_not_of("-0123456789") != std::string::npos) break;
        const int code = std::stoi(c);
        // The flag is set before the push, so the pair (2, OBJECTS) itself is stored as the first
        // one.
        if (code == 2 && v == "OBJECTS") inObjects = true;
        if (inObjects) pairs.push_back({code, v});
    }
    std::vector<Record> out;
    for (const Pair &p : pairs) {
        if (p.code == 0) {
            // The record starts with its unnamed part, which lets the last line of this loop use
            // parts.back() without a check.
            out.push_back({p.value, {{"", {}}}});
            continue;
        }
        // Drops what precedes the first code 0, such as the section name.
        if (out.empty()) continue;
        // For example 0 GROUP, 5 2F, 100 AcDbGroup, 300 Walls gives a GROUP with the part ""
        // holding (5, 2F) and the part AcDbGroup holding (300, Walls).
        if (p.code == 100) out.back().parts.push_back({p.value, {}});
        else out.back().parts.back().second.push_back(p);
    }
    return out;
}

} // namespace

TEST(ObjectsEzdxf, RecordsOfEzdxfFitTheMaps)
{
    const std::string out = ostrel_test::runPython(kScript);
    // Without ezdxf the test fails rather than being skipped, and FAIL leaves the function before
    // anything is parsed.
    if (out.find("EOF") == std::string::npos) FAIL() << "python3-ezdxf is not available";
    // The keys are the values of code 0 as they stand in the file, because r.type is looked up
    // here unchanged.
    const std::map<std::string, const ClassDescriptor *> types = {
        {"DICTIONARY", &CadDictionaryDescriptor()},
        {"ACDBDICTIONARYWDFLT", &CadDictionaryWithDefaultDescriptor()},
        {"DICTIONARYVAR", &DictionaryVariableDescriptor()},
        {"ACDBPLACEHOLDER", &AcdbPlaceHolderDescriptor()},
        {"MATERIAL", &MaterialDescriptor()},
        {"MLINESTYLE", &MLineStyleDescriptor()},
        {"GROUP", &GroupDescriptor()},
        {"IMAGEDEF", &ImageDefinitionDescriptor()},
        {"IMAGEDEF_REACTOR", &ImageDefinitionReactorDescriptor()},
        {"PDFDEFINITION", &PdfUnderlayDefinitionDescriptor()},
        {"RASTERVARIABLES", &RasterVariablesDescriptor()},
        {"WIPEOUTVARIABLES", &WipeoutVariablesDescriptor()},
        {"SORTENTSTABLE", &SortEntitiesTableDescriptor()},
        {"GEODATA", &GeoDataDescriptor()},
    };
    // Codes of the items of a collection, which the writers put after the count, and the
    // host block of the geodata, which the writers take themselves.
    const std::map<std::string, std::set<int>> items = {
        {"MLINESTYLE", {49, 62, 6}},
        {"GROUP", {340}},
        {"SORTENTSTABLE", {331, 5}},
        {"GEODATA", {330, 13, 23, 14, 24, 97, 98, 99}},
    };
    std::map<std::string, int> seen;
    for (const Record &r : objectRecords(out)) {
        auto t = types.find(r.type);
        if (t == types.end()) continue;
        ++seen[r.type];
        DxfMap map = DxfMap::Create(*t->second);
        std::vector<std::string> markers, ours;
        // Counting from 1 leaves out the unnamed part, whose common codes are not compared with
        // the map.
        for (size_t i = 1; i < r.parts.size(); ++i) markers.push_back(r.parts[i].first);
        for (const auto &s : map.SubClasses()) ours.push_back(s.first);
        // Comparing vectors checks the order of the subclasses as well as their names and number.
        // EXPECT lets the remaining records be checked after a mismatch.
        EXPECT_EQ(markers, ours) << r.type;
        for (size_t i = 1; i < r.parts.size(); ++i) {
            const DxfClassMap *m = map.FindSubClass(r.parts[i].first);
            // A marker the map lacks has already failed the comparison above, and there is no
            // class map to look its codes up in.
            if (!m) continue;
            for (const Pair &p : r.parts[i].second) {
                auto skip = items.find(r.type);
                if (skip != items.end() && skip->second.count(p.code)) continue;
                EXPECT_TRUE(m->DxfProperties().ContainsKey(p.code))
                    << r.type << " " << r.parts[i].first << " code " << p.code;
            }
        }
    }
    // Without this a type that ezdxf never wrote would pass unchecked. seen[name] yields 0 for a
    // type that was not counted.
    for (const auto &[name, type] : types) EXPECT_GT(seen[name], 0) << name;
}

// Every description builds a map, and its rows read and write the objects' members.
TEST(ObjectsDescriptors, MapsBuildAndRowsReachTheMembers)
{
    // Also holds the descriptions that the ezdxf test does not reach, among them XRecord, Scale,
    // VisualStyle and the Aec ones.
    const ClassDescriptor *all[] = {
        &CadDictionaryDescriptor(),       &CadDictionaryWithDefaultDescriptor(),
        &DictionaryVariableDescriptor(),  &XRecordDescriptor(),
        &ProxyObjectDescriptor(),         &AcdbPlaceHolderDescriptor(),
        &MaterialDescriptor(),            &VisualStyleDescriptor(),
        &MLineStyleDescriptor(),          &ScaleDescriptor(),
        &GroupDescriptor(),               &SortEntitiesTableDescriptor(),
        &ImageDefinitionDescriptor(),     &ImageDefinitionReactorDescriptor(),
        &RasterVariablesDescriptor(),     &WipeoutVariablesDescriptor(),
        &PdfUnderlayDefinitionDescriptor(), &SpatialFilterDescriptor(),
        &GeoDataDescriptor(),             &AecCleanupGroupDescriptor(),
        &AecWallStyleDescriptor(),        &AecBinRecordDescriptor(),
    };
    for (const ClassDescriptor *d : all) EXPECT_NO_THROW(DxfMap::Create(*d)) << d->TypeName;
    // The keys are compared as a sequence, so 2 has to come before 1; a numerically sorted list
    // would fail.
    EXPECT_EQ(DxfMap::Create(PdfUnderlayDefinitionDescriptor())
                  .FindSubClass("AcDbUnderlayDefinition")
                  ->DxfProperties()
                  .Keys(),
              (std::vector<int32_t>{2, 1}));

    // EXPECT is used because ASSERT returns without a value, which does not compile in a lambda
    // that returns a pointer.
    auto row = [](const ClassDescriptor &d, const char *name) {
        const PropertyDescriptor *p = d.FindProperty(name);
        EXPECT_TRUE(p && p->Accessor.Get) << name;
        return p;
    };
    MLineStyle style("S");
    // Writes through the row and reads through the member, so a row bound to another member would
    // show up.
    row(MLineStyleDescriptor(), "StartAngle")->Accessor.Set(style, DxfValue(1.0));
    EXPECT_EQ(style.StartAngle(), 1.0);
    EXPECT_EQ(row(MLineStyleDescriptor(), "Name")->Accessor.Get(style).Get<std::string>(), "S");
    // The two units differ on purpose of the check: a row bound to the first one would read 1.0
    // instead of 2.0.
    Scale scale("1:2", 1, 2, false);
    EXPECT_EQ(row(ScaleDescriptor(), "DrawingUnits")->Accessor.Get(scale).Get<double>(), 2.0);
    Material material;
    // 2.0 is above the factor's limit of 1, and the exception has to come out through the
    // accessor.
    EXPECT_THROW(row(MaterialDescriptor(), "DiffuseColorFactor")->Accessor.Set(material, 2.0),
                 ostrel::CadException);
    // Nothing but the name is given, so a name like *D1 is enough for the group to read as
    // unnamed.
    Group group("*D1");
    EXPECT_TRUE(row(GroupDescriptor(), "IsUnnamed")->Accessor.Get(group).Get<bool>());
}
