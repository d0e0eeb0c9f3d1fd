// The header: the variable map, defaults, setting by name and the range checks.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/cad_header.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "ezdxf_support.h"
#include "io/cad_exception.h"
#include "io/number_format.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::CadException;
using ostrel::ErrorKind;
namespace math = ostrel::math;

namespace {

using test_support::kindOf;

// Enumeration variables come back wrapped in EnumValue, so they are unwrapped here, while plain
// 16-bit variables such as $LUPREC are read with Get<int16_t>.
int64_t enumOf(const DxfValue &v) { return v.Get<EnumValue>().Value; }

} // namespace

TEST(HeaderMap, OrderNamesAndIgnoredVariables)
{
    HeaderMap map = CadHeader::GetHeaderMap();
    // The count and the first and last names pin the map's extent, so adding or removing a
    // variable means changing these numbers.
    ASSERT_EQ(map.Count(), 249u);
    EXPECT_STREQ(map[0].Name(), "$ANGBASE");
    EXPECT_STREQ(map[248].Name(), "$XEDIT");
    EXPECT_TRUE(map.ContainsKey("$CLAYER"));
    // Names are matched with case, unlike the layer names that the header looks up in a document.
    EXPECT_FALSE(map.ContainsKey("$clayer"));
    EXPECT_EQ(kindOf([&] { map.At("$NOPE"); }), ErrorKind::KeyNotFound);

    std::set<std::string> names, ignored, seen;
    for (const CadSystemVariable &v : map) {
        // insert reports false for a name already seen, which catches an entry listed twice.
        EXPECT_TRUE(seen.insert(v.Name()).second) << v.Name();
        if (v.Descriptor().IsName) names.insert(v.Name());
        // The reference type is a set of flags, so it is masked and not compared as a whole.
        if (static_cast<int>(v.ReferenceType()) & static_cast<int>(DxfReferenceType::Ignored))
            ignored.insert(v.Name());
        // Values are read and set through these two function pointers, and a null one would only
        // show when that variable is used.
        EXPECT_NE(v.Descriptor().Get, nullptr) << v.Name();
        EXPECT_NE(v.Descriptor().Set, nullptr) << v.Name();
    }
    // These variables hold the name of an entry kept elsewhere. The whole set is compared, so a
    // flag missing or set by mistake on any variable fails.
    EXPECT_EQ(names, (std::set<std::string>{"$CLAYER", "$CELTYPE", "$TEXTSTYLE", "$DIMSTYLE",
                                            "$DIMTXSTY", "$CMLSTYLE", "$UCSNAME", "$UCSBASE",
                                            "$PUCSNAME", "$PUCSBASE"}));
    EXPECT_EQ(ignored, (std::set<std::string>{"$DIMTFILLCLR", "$LASTSAVEDBY", "$ACADMAINTVER",
                                              "$REQUIREDVERSIONS"}));
    const CadSystemVariable &ext = map.At("$EXTMIN");
    // A point has one group code for each coordinate, in the order X, Y, Z, and the second of them
    // is 20.
    EXPECT_EQ(ext.DxfCodes().Count, 3);
    EXPECT_EQ(ext.DxfCodes().Values[1], 20);
}

TEST(HeaderDefaults, NewHeaderValues)
{
    CadHeader h;
    struct Case {
        const char *name;
        int64_t value;
    };
    const Case enums[] = {{"$ANGDIR", 1},      {"$OSMODE", 4133}, {"$MEASUREMENT", 1},
                          {"$INSUNITS", 0},    {"$LUNITS", 2},    {"$SPLINETYPE", 6},
                          {"$SHADEDGE", 3},    {"$CELWEIGHT", -1}, {"$XCLIPFRAME", 2},
                          {"$DIMASSOC", 2},    {"$ATTMODE", 1},   {"$PSLTSCALE", 1}};
    // GetValue is asked by name, so each row tests the map entry together with the default behind
    // it.
    for (const Case &c : enums) EXPECT_EQ(enumOf(h.GetValue(c.name)), c.value) << c.name;
    EXPECT_EQ(h.GetValue("$LUPREC").Get<int16_t>(), 4);
    EXPECT_EQ(h.GetValue("$TREEDEPTH").Get<int16_t>(), 3020);
    EXPECT_EQ(h.GetValue("$ACADMAINTVER").Get<int16_t>(), 228);
    EXPECT_EQ(h.GetValue("$HANDSEED").Get<uint64_t>(), 1u);
    EXPECT_EQ(h.GetValue("$LASTSAVEDBY").Get<std::string>(), "Ostrel");
    EXPECT_EQ(h.GetValue("$ACADVER").Get<std::string>(), "AC1032");
    EXPECT_EQ(h.GetValue("$DWGCODEPAGE").Get<std::string>(), "ANSI_1252");
    EXPECT_EQ(h.GetValue("$CLAYER").Get<std::string>(), "0");
    EXPECT_EQ(h.GetValue("$CELTYPE").Get<std::string>(), "ByLayer");
    EXPECT_EQ(h.GetValue("$CMLSTYLE").Get<std::string>(), "Standard");
    EXPECT_EQ(h.GetValue("$DIMLTYPE").Get<std::string>(), "ByBlock");
    // A text that is not set gives an empty value, not an empty string; the round-trip test below
    // skips such variables for that reason.
    EXPECT_TRUE(h.GetValue("$HYPERLINKBASE").Empty());
    EXPECT_DOUBLE_EQ(h.GetValue("$CMLSCALE").Get<double>(), 20.0);
    EXPECT_DOUBLE_EQ(h.GetValue("$LATITUDE").Get<double>(), 37.795);
    EXPECT_DOUBLE_EQ(h.GetValue("$FACETRES").Get<double>(), 0.5);
    EXPECT_TRUE(h.GetValue("$FILLMODE").Get<bool>());
    EXPECT_EQ(h.GetValue("$CECOLOR").Get<Color>(), Color::ByLayer);
    EXPECT_EQ(h.GetValue("$INTERFERECOLOR").Get<Color>().Index(), 1);
    // Values held elsewhere: the override style and the UCS records.
    EXPECT_DOUBLE_EQ(h.GetValue("$DIMASZ").Get<double>(), 0.18);
    EXPECT_DOUBLE_EQ(h.GetValue("$DIMALTF").Get<double>(), 25.4);
    EXPECT_EQ(h.DimensionstyleOverrides()->Name(), "override");
    const math::XYZ x = h.GetValue("$UCSXDIR").Get<math::XYZ>();
    EXPECT_EQ(x.X, 1.0);
    EXPECT_EQ(h.GetValue("$PUCSYDIR").Get<math::XYZ>().Y, 1.0);
    // Two headers get different GUIDs of the 8-4-4-4-12 form.
    CadHeader other;
    // 32 hex digits and four hyphens make 36 characters; the first hyphen is at index 8 and the
    // last at index 23.
    const std::string g = h.FingerPrintGuid();
    ASSERT_EQ(g.size(), 36u);
    EXPECT_EQ(g[8], '-');
    EXPECT_EQ(g[23], '-');
    EXPECT_NE(g, other.FingerPrintGuid());
    EXPECT_NE(g, h.VersionGuid());
    EXPECT_EQ(h.SurfaceIsolineCount(), 4);
    EXPECT_EQ(h.TextQuality(), 50);
}

TEST(HeaderVersion, MaintenanceFollowsVersion)
{
    // The maintenance number is derived from the version, both in the constructor and in
    // SetVersion, so it never has to be set by hand here: AC1018 gives 104, AC1014 gives 0 and
    // AC1015 gives 20.
    CadHeader h(ACadVersion::AC1018);
    EXPECT_EQ(h.MaintenanceVersion(), 104);
    h.SetVersion(ACadVersion::AC1014);
    EXPECT_EQ(h.MaintenanceVersion(), 0);
    // Setting the version by name as text has to take the same path as SetVersion, or the old
    // maintenance number would remain.
    h.SetValue("$ACADVER", {DxfValue("AC1015")});
    EXPECT_EQ(h.Version(), ACadVersion::AC1015);
    EXPECT_EQ(h.GetValue("$ACADMAINTVER").Get<int16_t>(), 20);
    EXPECT_EQ(h.ToString(), "AC1015");
}

TEST(HeaderSetValue, ConversionsByType)
{
    CadHeader h;
    // The number counts days, and 2451545.0 reads as the start of 1 January 2000.
    h.SetValue("$TDCREATE", {2451545.0});
    EXPECT_EQ(h.CreateDateTime(), (CadDateTime{2000, 1, 1, 0, 0, 0, 0}));
    // A date given as text is passed over without an error: the value stays at 1 January and does
    // not go to the 2nd.
    h.SetValue("$TDCREATE", {DxfValue("2451546")});
    EXPECT_EQ(h.CreateDateTime(), (CadDateTime{2000, 1, 1, 0, 0, 0, 0}));
    // A time span is also counted in days, so 1.5 is one day and twelve hours.
    h.SetValue("$TDINDWG", {1.5});
    EXPECT_EQ(h.TotalEditingTime().Days, 1);
    EXPECT_EQ(h.TotalEditingTime().Hours, 12);

    // SetValue takes values in the order of the variable's codes, while GetValues returns them
    // keyed by code, so 2.0 goes in second and comes out under 20.
    h.SetValue("$EXTMIN", {1.0, 2.0, 3.0});
    auto values = h.GetValues("$EXTMIN");
    ASSERT_TRUE(values.has_value());
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ(values->at(10).Get<double>(), 1.0);
    EXPECT_EQ(values->at(20).Get<double>(), 2.0);
    EXPECT_EQ(values->at(30).Get<double>(), 3.0);
    h.SetValue("$LIMMAX", {12.0, 9.0});
    EXPECT_EQ(h.ModelSpaceLimitsMax().Y, 9.0);
    // Reading an unknown name gives no value, whereas setting one raises KeyNotFound, as checked
    // at the end of this test.
    EXPECT_FALSE(h.GetValues("$NOSUCH").has_value());
    EXPECT_EQ(h.GetValues("$LUPREC")->at(70).Get<int16_t>(), 4);

    // Enumerations from the 16-bit code value, booleans from integers, numbers from text.
    h.SetValue("$OSMODE", {int16_t(1)});
    EXPECT_EQ(h.GetObjectSnapMode(), ObjectSnapMode::EndPoint);
    h.SetValue("$MIRRTEXT", {int16_t(1)});
    EXPECT_TRUE(h.MirrorText());
    h.SetValue("$LTSCALE", {DxfValue("2.5")});
    EXPECT_DOUBLE_EQ(h.LineTypeScale(), 2.5);
    h.SetValue("$CECOLOR", {int16_t(3)});
    EXPECT_EQ(h.CurrentEntityColor().Index(), 3);
    h.SetValue("$HANDSEED", {uint64_t(0x2A)});
    EXPECT_EQ(h.HandleSeed(), 0x2Au);
    // The $UCS variables write through to the UCS record that the header holds, and $DIMTXT to its
    // override style, so the result is read there.
    h.SetValue("$UCSORG", {4.0, 5.0, 6.0});
    EXPECT_EQ(h.ModelSpaceUcs()->Origin().Z, 6.0);
    h.SetValue("$UCSNAME", {DxfValue("Front")});
    EXPECT_EQ(h.ModelSpaceUcs()->Name(), "Front");
    h.SetValue("$DIMTXT", {0.25});
    EXPECT_DOUBLE_EQ(h.DimensionstyleOverrides()->TextHeight(), 0.25);

    EXPECT_EQ(kindOf([&] { h.SetValue("$NOSUCH", {1.0}); }), ErrorKind::KeyNotFound);
}

TEST(HeaderSetValue, CurrentEntriesByName)
{
    // A header without a document has no table to check against: an empty name leaves "0" in
    // place, and any other name is accepted and gives a layer of that name.
    CadHeader detached;
    detached.SetValue("$CLAYER", {DxfValue("")});
    EXPECT_EQ(detached.CurrentLayerName(), "0");
    detached.SetValue("$CLAYER", {DxfValue("Walls")});
    EXPECT_EQ(detached.CurrentLayer()->Name(), "Walls");

    auto doc = doc_test::NewDocument();
    auto layers = LayersTable::Create(*doc);
    layers->Add(std::make_shared<Layer>("0"));
    layers->Add(std::make_shared<Layer>("Doors"));
    // This header is tied to the document, so names are now resolved in its tables.
    CadHeader h(*doc);
    // The lookup ignores case, and the current name afterwards has the spelling of the table
    // entry, "Doors".
    h.SetValue("$CLAYER", {DxfValue("doors")});
    EXPECT_EQ(h.CurrentLayer(), (*layers)["Doors"]);
    h.SetValue("$CLAYER", {DxfValue("")});
    EXPECT_EQ(h.CurrentLayerName(), "Doors");
    // Inside a document an unknown name is refused, and the current layer must stay what it was.
    EXPECT_EQ(kindOf([&] { h.SetValue("$CLAYER", {DxfValue("Missing")}); }),
              ErrorKind::KeyNotFound);
    EXPECT_EQ(h.CurrentLayerName(), "Doors");
    // No line-type table in this document: the held name cannot be resolved.
    EXPECT_EQ(kindOf([&] { h.CurrentLineType(); }), ErrorKind::KeyNotFound);

    // The multiline style is looked up in the root dictionary.
    doc->SetRootDictionary(CadDictionary::CreateRoot());
    auto root = std::dynamic_pointer_cast<CadDictionary>(doc->RootDictionary());
    auto styles = root->GetEntry<CadDictionary>(CadDictionary::AcadMLineStyle);
    // A new header names "Standard" as its multiline style, so adding a style of that name is
    // enough for the header to find this very object.
    auto standard = std::make_shared<MLineStyle>("Standard");
    styles->Add(standard);
    EXPECT_EQ(h.CurrentMLineStyle(), standard);
}

TEST(HeaderRanges, LimitedSettersKeepOldValue)
{
    CadHeader h;
    // Both limits belong to the range, so neither of these calls may raise an error.
    h.SetFacetResolution(0.01);
    h.SetFacetResolution(10);
    std::string message;
    EXPECT_EQ(kindOf([&] { h.SetFacetResolution(10.000001); }, &message),
              ErrorKind::ArgumentOutOfRange);
    EXPECT_EQ(message, "FACETRES valid values are from 0.01 to 10.0");
    EXPECT_EQ(h.FacetResolution(), 10.0);
    // NaN is neither below the minimum nor above the maximum, so a check that only looks for
    // values outside the limits would let it through.
    EXPECT_EQ(kindOf([&] { h.SetFacetResolution(std::nan("")); }), ErrorKind::ArgumentOutOfRange);

    // The rows cover one step past the limits on either side. $STEPSPERSEC takes fractions, and
    // 30.5 must be refused as it stands, not rounded to 30 first.
    struct Case {
        const char *name;
        DxfValue value;
        const char *message;
    };
    const Case cases[] = {
        {"$AUPREC", int16_t(9), "AUPREC valid values are from 0 to 8"},
        {"$LUPREC", int16_t(-1), "LUPREC valid values are from 0 to 8"},
        {"$STEPSPERSEC", 0.5, "STEPSPERSEC valid values are from 1 to 30"},
        {"$STEPSPERSEC", 30.5, "STEPSPERSEC valid values are from 1 to 30"},
    };
    for (const Case &c : cases) {
        // The old value is copied before the attempt, so the check below shows that a refused
        // value changes nothing.
        DxfValue before = h.GetValue(c.name);
        EXPECT_EQ(kindOf([&] { h.SetValue(c.name, {c.value}); }, &message),
                  ErrorKind::ArgumentOutOfRange)
            << c.name;
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(h.GetValue(c.name), before) << c.name;
    }
    // 2047 is the last valid number, so 2048 is the first that must fail.
    EXPECT_EQ(kindOf([&] { h.SetSurfaceIsolineCount(2048); }, &message),
              ErrorKind::ArgumentOutOfRange);
    EXPECT_EQ(message, "ISOLINES valid values are from 0 to 2047");
    EXPECT_EQ(kindOf([&] { h.SetTextQuality(101); }, &message), ErrorKind::ArgumentOutOfRange);
    EXPECT_EQ(message, "TEXTQLTY valid values are from 0 to 100");
    h.SetTextQuality(100);
    EXPECT_EQ(h.TextQuality(), 100);

    // The style-limited ones fail in the override style and leave it unchanged.
    EXPECT_EQ(kindOf([&] { h.SetValue("$DIMASZ", {-1.0}); }), ErrorKind::ArgumentOutOfRange);
    EXPECT_DOUBLE_EQ(h.DimensionstyleOverrides()->ArrowSize(), 0.18);
    EXPECT_EQ(kindOf([&] { h.SetValue("$DIMSCALE", {-2.0}); }), ErrorKind::ArgumentOutOfRange);
    EXPECT_DOUBLE_EQ(h.DimensionScaleFactor(), 1.0);
}

// Every variable takes back the values it gives for its codes, as a file reader passes them.
TEST(HeaderSetValue, EveryVariableRoundTripsThroughItsCodes)
{
    // A few variables get values that differ from those of a new header. Where source and target
    // already agree, the comparison cannot tell a working setter from one that does nothing.
    CadHeader source;
    source.SetValue("$EXTMAX", {10.0, 20.0, 30.0});
    source.SetValue("$CLAYER", {DxfValue("Walls")});
    // The fraction .25 is six hours, so the time of day has to survive as well as the date.
    source.SetValue("$TDCREATE", {2460000.25});
    source.SetValue("$OSMODE", {int16_t(37)});
    CadHeader target;
    int checked = 0;
    for (const CadSystemVariable &v : CadHeader::GetHeaderMap()) {
        std::vector<DxfValue> values;
        // One value is fetched for each code, in code order, which is the order SetValue expects.
        for (int32_t code : v.DxfCodes()) values.push_back(v.GetSystemValue(code, source));
        if (values.empty() || values[0].Empty()) continue;
        ++checked;
        ASSERT_NO_THROW(target.SetValue(v.Name(), values)) << v.Name();
        EXPECT_EQ(target.GetValue(v.Name()), source.GetValue(v.Name())) << v.Name();
    }
    // Only the variables without a value (texts that are none) are left out.
    EXPECT_GT(checked, 240);
}

// The HEADER section ezdxf writes: every variable we know has our codes, and its values set.
TEST(HeaderEzdxf, ReadsTheHeaderOfAnEzdxfDrawing)
{
    const std::string out = ostrel_test::runPython(R"(
import ezdxf, io
doc = ezdxf.new('R2018')
doc.header['$INSUNITS'] = 4
doc.header['$LTSCALE'] = 3.5
doc.header['$INSBASE'] = (1, 2, 3)
s = io.StringIO()
doc.write(s)
print(s.getvalue())
)");
    ASSERT_FALSE(out.empty()) << "python3-ezdxf is missing";
    std::vector<ostrel_test::Pair> pairs;
    {
        size_t pos = 0;
        // Each call takes the next line and moves pos past it, returning false once no line break
        // is left. Trimming matters because DXF pads group codes with blanks, and the code is
        // compared with "0" as text.
        auto line = [&](std::string &l) {
            size_t e = out.find('\n', pos);
            if (e == std::string::npos) return false;
            l = ostrel_test::trim(out.substr(pos, e - pos));
            pos = e + 1;
            return true;
        };
        std::string c, v;
        // DXF text alternates a code line and a value line, so they are read in twos. The first
        // ENDSEC closes the header, and the rest of the drawing is not needed.
        while (line(c) && line(v)) {
            pairs.push_back({std::stoi(c), v});
            if (c == "0" && v == "ENDSEC") break;
        }
    }
    HeaderMap map = CadHeader::GetHeaderMap();
    CadHeader h;
    int known = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].code != 9) continue;
        const std::string name = pairs[i].value;
        const CadSystemVariable *var = map.Find(name);
        std::vector<ostrel_test::Pair> group;
        // Collects the values after a variable's name up to the next name (code 9) or the end of
        // the section (code 0). It advances i itself, so the outer loop goes on at the next name.
        // $INSBASE gives a group of three: 1, 2 and 3.
        while (i + 1 < pairs.size() && pairs[i + 1].code != 9 && pairs[i + 1].code != 0)
            group.push_back(pairs[++i]);
        // The group has been consumed by now, so skipping an unknown variable does not leave its
        // values in the way.
        if (!var) continue;
        ++known;
        const bool ignored = static_cast<int>(var->ReferenceType()) &
                             static_cast<int>(DxfReferenceType::Ignored);
        // The loop below indexes the variable's codes by the group's size, so a different count
        // must stop the test here.
        ASSERT_EQ(group.size(), var->DxfCodes().Count) << name;
        std::vector<DxfValue> values;
        for (size_t k = 0; k < group.size(); ++k) {
            const int code = group[k].code;
            // The variables we never write may differ in code; their values are taken in order.
            if (!ignored) {
                EXPECT_EQ(code, var->DxfCodes().Values[k]) << name;
            }
            // The group code decides which type the text becomes. A point coordinate arrives as
            // one double for each code, so it is handled like any other double.
            switch (GroupCodeValue::TransformValue(code)) {
            case GroupCodeValueType::Double:
            case GroupCodeValueType::Point3D:
                values.push_back(ostrel::io::ParseDouble(group[k].value).value_or(0.0));
                break;
            case GroupCodeValueType::Int16:
            case GroupCodeValueType::Byte:
                values.push_back(int16_t(std::stoi(group[k].value)));
                break;
            case GroupCodeValueType::Int32: values.push_back(int32_t(std::stol(group[k].value))); break;
            case GroupCodeValueType::Bool: values.push_back(group[k].value != "0"); break;
            case GroupCodeValueType::Handle:
                // Handles are written in hexadecimal, so "2A" has to become 42.
                values.push_back(uint64_t(std::stoull(group[k].value, nullptr, 16)));
                break;
            default: values.push_back(group[k].value); break;
            }
        }
        // Ignored variables are set too; only their codes are exempt from the comparison above.
        EXPECT_NO_THROW(h.SetValue(name, values)) << name;
    }
    EXPECT_GT(known, 200);
    EXPECT_EQ(h.InsUnits(), UnitsType::Millimeters);
    EXPECT_DOUBLE_EQ(h.LineTypeScale(), 3.5);
    EXPECT_EQ(h.ModelSpaceInsertionBase().Z, 3.0);
    EXPECT_EQ(h.Version(), ACadVersion::AC1032);
    // A new header starts with seed 1, so a larger number shows that the value came from the
    // drawing.
    EXPECT_GT(h.HandleSeed(), 1u);
}

namespace {

// The text of a value as a DXF file carries it.
std::string dxfText(int32_t code, const DxfValue &v)
{
    // TryGet gives a pointer only if the value holds that type, so each line handles one type and
    // the rest falls through to ToString.
    if (const std::string *s = v.TryGet<std::string>()) return *s;
    if (const double *d = v.TryGet<double>()) return ostrel::io::FormatDouble(*d);
    if (const bool *b = v.TryGet<bool>()) return *b ? "1" : "0";
    if (const uint64_t *h = v.TryGet<uint64_t>()) {
        char text[24];
        // Under code 5 the number is a handle and is written in hexadecimal; under other codes it
        // is decimal. The longest decimal form has 20 digits, which fits the buffer with its end
        // mark.
        std::snprintf(text, sizeof text, code == 5 ? "%llX" : "%llu",
                      static_cast<unsigned long long>(*h));
        return text;
    }
    // The cast makes to_string print the number of the character or byte, not the character
    // itself.
    if (const char16_t *c = v.TryGet<char16_t>()) return std::to_string(int(*c));
    if (const uint8_t *b = v.TryGet<uint8_t>()) return std::to_string(int(*b));
    if (const int16_t *i = v.TryGet<int16_t>()) return std::to_string(*i);
    if (const int32_t *i = v.TryGet<int32_t>()) return std::to_string(*i);
    if (const int64_t *i = v.TryGet<int64_t>()) return std::to_string(*i);
    if (const uint16_t *i = v.TryGet<uint16_t>()) return std::to_string(*i);
    return v.ToString();
}

} // namespace

// A HEADER section written from the map is read by ezdxf with the same values.
TEST(HeaderEzdxf, EzdxfReadsTheVariablesAsWritten)
{
    CadHeader h;
    h.SetValue("$INSUNITS", {int16_t(4)});
    h.SetValue("$LTSCALE", {2.5});
    h.SetValue("$CLAYER", {DxfValue("Walls")});
    h.SetValue("$UCSORG", {1.0, 2.0, 3.0});
    h.SetValue("$DIMTXT", {0.35});
    std::string text = "0\nSECTION\n2\nHEADER\n";
    std::map<std::string, std::string> written;
    for (const CadSystemVariable &v : CadHeader::GetHeaderMap()) {
        if (static_cast<int>(v.ReferenceType()) & static_cast<int>(DxfReferenceType::Ignored))
            continue;
        std::string part = "9\n" + std::string(v.Name()) + "\n", joined;
        bool any = false;
        for (int32_t code : v.DxfCodes()) {
            // The seed is taken from the header directly as a 64-bit number, so that dxfText can
            // write it as a handle.
            DxfValue value = std::string(v.Name()) == "$HANDSEED" ? DxfValue(h.HandleSeed())
                                                                  : v.GetSystemValue(code, h);
            if (value.Empty()) continue;
            any = true;
            const std::string t = dxfText(code, value);
            // part collects the DXF lines and joined the same values separated by commas, which is
            // the form the Python script prints points in.
            part += std::to_string(code) + "\n" + t + "\n";
            joined += (joined.empty() ? "" : ",") + t;
        }
        // A name without a value after it would be an incomplete entry, so the variable is left
        // out of both the file and the comparison.
        if (!any) continue;
        text += part;
        written[v.Name()] = joined;
    }
    text += "0\nENDSEC\n0\nEOF\n";
    // mkstemp creates the file and fills in the name, so the array must be writable. fdopen takes
    // over the descriptor, and fclose flushes and closes it before Python opens the path.
    char path[] = "/tmp/ostrel_header_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE *f = fdopen(fd, "w");
    fputs(text.c_str(), f);
    fclose(f);
    // Each variable is printed as name|value, points as floats joined by commas. The closing EOF
    // is printed only if the drawing was read and the loop ran to its end.
    const std::string out = ostrel_test::runPython(std::string(R"(
import ezdxf
doc = ezdxf.readfile(')") + path + R"(')
for name in doc.header.varnames():
    v = doc.header[name]
    if isinstance(v, (tuple, list)) or type(v).__name__ == 'Vec3':
        v = ','.join(repr(float(c)) for c in v)
    print(name + '|' + str(v))
print('EOF')
)");
    // The file is removed before the check below, which may end the test.
    std::remove(path);
    ASSERT_NE(out.find("EOF"), std::string::npos) << "python3-ezdxf is missing";
    std::map<std::string, std::string> read;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t e = out.find('\n', pos);
        if (e == std::string::npos) e = out.size();
        const std::string l = out.substr(pos, e - pos);
        pos = e + 1;
        // The line is split at the first bar, so a value may contain bars itself. The EOF line has
        // none and is passed over.
        const size_t bar = l.find('|');
        if (bar != std::string::npos) read[l.substr(0, bar)] = l.substr(bar + 1);
    }
    // ezdxf refreshes these itself when it loads a drawing.
    const std::set<std::string> refreshed = {"$TDCREATE", "$TDUCREATE", "$TDUPDATE", "$TDUUPDATE",
                                             "$TDINDWG", "$HANDSEED"};
    int compared = 0;
    for (const auto &[name, ours] : written) {
        auto it = read.find(name);
        // Variables that ezdxf does not list are skipped; the count after the loop keeps this from
        // hiding a header that was hardly read.
        if (it == read.end() || refreshed.count(name)) continue;
        ++compared;
        const std::string &theirs = it->second;
        // Turns a comma-separated text into numbers, or into an empty list as soon as one part is
        // not a number: "1,2,3" gives three values, "Walls" gives none.
        auto numbers = [](const std::string &s) {
            std::vector<double> out;
            size_t p = 0;
            while (p <= s.size()) {
                size_t c = s.find(',', p);
                if (c == std::string::npos) c = s.size();
                auto d = ostrel::io::ParseDouble(s.substr(p, c - p));
                if (!d) return std::vector<double>{};
                out.push_back(*d);
                p = c + 1;
            }
            return out;
        };
        std::vector<double> a = numbers(ours), b = numbers(theirs);
        // Numbers are compared by value, so "1" and "1.0" agree. Texts, and points with a
        // different number of coordinates, fall to the exact comparison below.
        if (!a.empty() && a.size() == b.size()) {
            for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << name;
        } else {
            EXPECT_EQ(ours, theirs) << name;
        }
    }
    EXPECT_GT(compared, 200);
    // Indexing the map adds an empty text for a missing name, so a variable that was not read
    // fails here as unequal.
    EXPECT_EQ(read["$CLAYER"], "Walls");
    EXPECT_EQ(read["$INSUNITS"], "4");
}
