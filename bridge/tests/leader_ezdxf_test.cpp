// Leaders against python3-ezdxf run as an outside reference: leaders and dimension-style
// overrides that ezdxf writes, read through our DXF description and override reader; and a
// leader written from our description, read back by ezdxf.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "document/dxf_map.h"
#include "document/extended_data.h"
#include "document/group_code.h"
#include "entities/dimension_style_override.h"
#include "entities/leader.h"
#include "ezdxf_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::DxfMap;
using document::DxfValue;
using document::GroupCodeValueType;
using math::XYZ;

namespace {

// Reads two lines at a time, the group code and then its value. A code line at the end without a
// value line is dropped, because the second getline fails. A code line that is not a number makes
// std::stoi throw.
std::vector<ostrel_test::Pair> pairsOf(const std::string &text)
{
    std::vector<ostrel_test::Pair> out;
    std::istringstream in(text);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value))
        out.push_back({std::stoi(ostrel_test::trim(code)), ostrel_test::trim(value)});
    return out;
}

// Picks the C++ type from the group code, because the text alone cannot tell 1 as an int16 from 1
// as a double. A Point3D code gives a single double, since DXF writes X, Y and Z under separate
// codes such as 10, 20 and 30. Types without a case are passed on as text.
DxfValue valueOf(int code, const std::string &text)
{
    switch (document::GroupCodeValue::TransformValue(code)) {
    case GroupCodeValueType::Double:
    case GroupCodeValueType::Point3D:
    case GroupCodeValueType::ExtendedDataDouble: return DxfValue(std::stod(text));
    case GroupCodeValueType::Int16:
    case GroupCodeValueType::ExtendedDataInt16:
        return DxfValue(static_cast<int16_t>(std::stoi(text)));
    case GroupCodeValueType::Int32:
    case GroupCodeValueType::ExtendedDataInt32:
        return DxfValue(static_cast<int32_t>(std::stol(text)));
    default: return DxfValue(text);
    }
}

// The LEADER records of a DXF text read into leaders: the AcDbLeader codes through the map,
// the vertices in order, the "ACAD" extended data as records.
std::vector<std::shared_ptr<Leader>> readLeaders(const std::string &text,
                                                 std::vector<std::string> &styleNames)
{
    const DxfMap map = DxfMap::Create<Leader>();
    // Reading goes through the same property table that the writing test below walks, so both
    // directions check one description.
    const auto &props = map.FindSubClass("AcDbLeader")->DxfProperties();
    const auto pairs = pairsOf(text);
    std::vector<std::shared_ptr<Leader>> out;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].code != 0 || pairs[i].value != "LEADER") continue;
        auto l = std::make_shared<Leader>();
        bool inLeader = false;
        std::string app;
        std::vector<std::shared_ptr<document::ExtendedDataRecord>> records;
        // Starts on the pair after "0 LEADER" and runs up to the next code 0, which opens another
        // entity or ends the section.
        for (++i; i < pairs.size() && pairs[i].code != 0; ++i) {
            const auto &[code, value] = pairs[i];
            // A group code has meaning only within its subclass, so the codes below count as
            // leader data only after the AcDbLeader marker. Another marker switches this off
            // again.
            if (code == 100) inLeader = value == "AcDbLeader";
            else if (code == 1001) app = value;
            else if (code >= 1000 && app == "ACAD") {
                // Code 1002 carries a brace, kept as a flag that is true for the closing one.
                // Other records are built from their code type and value.
                if (code == 1002)
                    records.push_back(
                        std::make_shared<document::ExtendedDataControlString>(value == "}"));
                else
                    records.push_back(document::ExtendedDataRecord::Create(
                        document::GroupCodeValue::TransformValue(code), valueOf(code, value)));
            } else if (inLeader && code == 3) styleNames.push_back(value);
            else if (inLeader && code == 10) l->Vertices().push_back(XYZ(std::stod(value), 0, 0));
            else if (inLeader && code == 20) l->Vertices().back().Y = std::stod(value);
            else if (inLeader && code == 30) l->Vertices().back().Z = std::stod(value);
            // 75 is computed and 76 counts the vertices.
            else if (inLeader && code != 75 && code != 76 && props.ContainsKey(code))
                props.At(code).SetValue(code, *l, valueOf(code, value));
        }
        // Steps back onto the code 0 pair that ended the inner loop, since the outer ++i moves on
        // again. Without it a LEADER directly after another one would be missed.
        --i;
        // Adding no "ACAD" entry when there are no records keeps a leader without overrides
        // distinct from one with an empty list.
        if (!records.empty()) l->ExtendedData().Add("ACAD", document::ExtendedData(records));
        out.push_back(l);
    }
    return out;
}

// Tries the possible held types in turn and formats the first that matches. Seventeen significant
// digits bring a double back unchanged: 0.4 is written as 0.40000000000000002, which Python parses
// to the same number and prints as 0.4.
std::string text(const DxfValue &v)
{
    char buf[64];
    if (const double *d = v.TryGet<double>()) {
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        return buf;
    }
    if (const bool *b = v.TryGet<bool>()) return *b ? "1" : "0";
    if (const auto *e = v.TryGet<document::EnumValue>()) return std::to_string(e->Value);
    if (const int16_t *i = v.TryGet<int16_t>()) return std::to_string(*i);
    if (const int32_t *i = v.TryGet<int32_t>()) return std::to_string(*i);
    if (const std::string *s = v.TryGet<std::string>()) return *s;
    return v.ToString();
}

} // namespace

// The first leader carries a dimasz override and the second has none, so the second serves as the
// negative case for both the hook line and the override checks.
TEST(LeaderEzdxf, EzdxfLeadersAndOverridesReadBack)
{
    const std::string out = ostrel_test::runPython(R"(
import ezdxf, sys
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_leader([(0, 0), (5, 5), (3, 5)], dimstyle='Standard', override={'dimasz': 0.25})
msp.add_leader([(0, 0), (3, 5), (5, 5)], dimstyle='Standard')
doc.write(sys.stdout)
)");
    ASSERT_FALSE(out.empty()) << "ezdxf gave no answer";
    std::vector<std::string> names;
    const auto leaders = readLeaders(out, names);
    // Must be an ASSERT, because the lines below index both leaders.
    ASSERT_EQ(leaders.size(), 2u);
    EXPECT_EQ(names, (std::vector<std::string>{"Standard", "Standard"}));

    const Leader &hooked = *leaders[0];
    EXPECT_EQ(hooked.Vertices().size(), 3u);
    EXPECT_EQ(hooked.HorizontalDirection(), XYZ(1, 0, 0));
    // Both leaders end in a horizontal segment, and its sense decides the result. From (5,5) to
    // (3,5) it runs against the horizontal direction (1,0,0) and there is a hook line; from (3,5)
    // to (5,5) it runs along it and there is none.
    EXPECT_TRUE(hooked.HasHookline());
    EXPECT_FALSE(leaders[1]->HasHookline());

    ASSERT_TRUE(HasStyleOverride(hooked));
    const auto overrides = ReadStyleOverrideMap(hooked);
    ASSERT_TRUE(overrides.has_value());
    ASSERT_TRUE(overrides->DxfProperties().ContainsKey(41));
    // ezdxf stores dimasz under dimension-style code 41. The value 0.25 is exact in binary, so
    // plain equality holds.
    EXPECT_EQ(overrides->DxfProperties().At(41).StoredValue(), DxfValue(0.25));
    EXPECT_STREQ(overrides->DxfProperties().At(41).Name(), "ArrowSize");
    EXPECT_FALSE(HasStyleOverride(*leaders[1]));
}

TEST(LeaderEzdxf, WrittenLeaderReadByEzdxf)
{
    Leader l;
    l.Vertices() = {XYZ(0, 0, 0), XYZ(5, 5, 0), XYZ(3, 5, 0)};
    l.SetArrowHeadEnabled(true);
    l.SetHorizontalDirection(XYZ(1, 0, 0));
    document::DimensionStyle changed("Changed");
    changed.SetArrowSize(0.25);
    changed.SetTextHeight(0.4);
    // The leader keeps its own style, Standard, which is what ezdxf reads back below. The name
    // "Changed" is not written; the two values set here travel in the extended data.
    l.SetDimensionOverride(changed);

    // The entity from our description: the AcDbLeader codes in map order.
    const DxfMap map = DxfMap::Create<Leader>();
    std::ostringstream dxf;
    dxf << "0\nSECTION\n2\nENTITIES\n0\nLEADER\n5\n2F\n100\nAcDbEntity\n8\n0\n100\nAcDbLeader\n";
    for (const auto &[code, property] : map.FindSubClass("AcDbLeader")->DxfProperties()) {
        if (code == 340) continue; // no annotation
        if (code == 3) {
            // Code 3 refers to the style by name, so the named value is written and not the style
            // object.
            dxf << "3\n" << text(property->GetNamedValue(l)) << "\n";
        } else if (code == 76) {
            // The vertices are no property of their own in this loop, so they are written right
            // after their count, as one 10, 20, 30 group per vertex.
            dxf << "76\n" << property->GetCountValue(l) << "\n";
            for (const XYZ &v : l.Vertices())
                dxf << "10\n" << v.X << "\n20\n" << v.Y << "\n30\n" << v.Z << "\n";
        } else {
            dxf << code << "\n" << text(property->GetRawValue(code, l)) << "\n";
        }
    }
    // Extended data comes after the subclass data, and its 1001 pair names the application that
    // the following records belong to.
    dxf << "1001\nACAD\n";
    // The record order must be kept, since an override is a 1070 record with the style code
    // followed by a record with its value.
    for (const auto &r : l.ExtendedData().Get("ACAD").Records)
        dxf << static_cast<int>(r->Code()) << "\n" << text(r->RawValue()) << "\n";
    dxf << "0\nENDSEC\n0\nEOF\n";

    // The text holds just an ENTITIES section, so it is loaded with ezdxf's recover module, which
    // copes with incomplete files. It is pasted between triple quotes, so it must contain neither
    // those quotes nor backslashes.
    const std::string out = ostrel_test::runPython(R"(
import ezdxf, io
from ezdxf import recover
text = )" + std::string("'''") + dxf.str() + R"('''
doc, auditor = recover.read(io.BytesIO(text.encode()))
leader = doc.modelspace().query('LEADER')[0]
print(len(leader.vertices), leader.dxf.dimstyle, leader.dxf.has_arrowhead, leader.dxf.has_hookline)
print(repr(leader.dxf.horizontal_direction.x))
print(' '.join('%d:%s' % (t[0], t[1]) for t in leader.get_xdata('ACAD')))
)");
    std::istringstream in(out);
    int count = 0, arrow = -1, hook = -1;
    std::string style, xdata;
    double dirX = 0;
    ASSERT_TRUE(static_cast<bool>(in >> count >> style >> arrow >> hook >> dirX))
        << "ezdxf gave: " << out;
    in >> std::ws;
    // The last line has blanks in it and is taken whole. Without the white-space skip before it,
    // getline would return the empty rest of the line that held dirX.
    std::getline(in, xdata);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(style, "Standard");
    EXPECT_EQ(arrow, 1);
    EXPECT_EQ(hook, 1);
    EXPECT_EQ(dirX, 1.0);
    // Reads as code 41 with 0.25, then code 140 with 0.4, between the braces of the DSTYLE list.
    EXPECT_EQ(xdata, "1000:DSTYLE 1002:{ 1070:41 1040:0.25 1070:140 1040:0.4 1002:}");
}
