// Dimensions against python3-ezdxf run as an outside reference: every kind that ezdxf
// creates is read through our DXF description and measures what ezdxf measures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "document/dxf_map.h"
#include "document/group_code.h"
#include "entities/dimension_kinds.h"
#include "entities/line.h"
#include "entities/solid.h"
#include "ezdxf_support.h"

using namespace ostrel;
using namespace ostrel::entities;
using document::DxfMap;
using document::DxfValue;
using document::GroupCodeValueType;
using math::XYZ;

namespace {

const char *kScript = R"PY(
import io, ezdxf
doc = ezdxf.new("R2018", setup=True)
msp = doc.modelspace()
dims = [
    msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 10), angle=45),
    msp.add_linear_dim(base=(3, 12), p1=(1, 2), p2=(7, 9), angle=0),
    msp.add_linear_dim(base=(15, 3), p1=(1, 2), p2=(7, 9), angle=90),
    msp.add_linear_dim(base=(2, -4), p1=(-3, 1), p2=(6, -2), angle=150),
    msp.add_aligned_dim(p1=(0, 0), p2=(3, 4), distance=2),
    msp.add_aligned_dim(p1=(2, 7), p2=(-5, 1), distance=-1.5),
    msp.add_angular_dim_3p(base=(3, 3), center=(0, 0), p1=(5, 0), p2=(0, 5)),
    msp.add_angular_dim_3p(base=(3, 3), center=(1, 1), p1=(6, 2), p2=(-2, 5)),
    msp.add_angular_dim_2l(base=(5, 5), line1=((0, 0), (10, 0)), line2=((0, 0), (10, 10))),
    msp.add_angular_dim_2l(base=(3, 3.5), line1=((1, 1), (8, 2)), line2=((0, 3), (3, 9))),
    msp.add_radius_dim(center=(1, 2), radius=3, angle=30),
    msp.add_diameter_dim(center=(1, 2), radius=2.5, angle=60),
    msp.add_ordinate_x_dim(feature_location=(3, 4), offset=(1, 2), origin=(0, 0)),
    msp.add_ordinate_y_dim(feature_location=(3, 4), offset=(1, 2), origin=(0, 0)),
    msp.add_ordinate_x_dim(feature_location=(-7, 2.5), offset=(1, -2), origin=(1, 1)),
]
for d in dims:
    d.render()
for d in dims:
    e = d.dimension
    m = e.get_measurement()
    if e.dimtype == 6:
        m = abs(m.x) if e.dxf.dimtype & 64 else abs(m.y)
    print("MEASURE", e.dxf.handle, repr(float(m)))
s = io.StringIO()
doc.write(s)
print("DXF")
print(s.getvalue(), end="")
)PY";

std::vector<ostrel_test::Pair> pairsOf(std::istream &in)
{
    std::vector<ostrel_test::Pair> out;
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value))
        out.push_back({std::stoi(ostrel_test::trim(code)), ostrel_test::trim(value)});
    return out;
}

DxfValue valueOf(int code, const std::string &text)
{
    switch (document::GroupCodeValue::TransformValue(code)) {
    case GroupCodeValueType::Double:
    case GroupCodeValueType::Point3D: return DxfValue(std::stod(text));
    case GroupCodeValueType::Int16: return DxfValue(static_cast<int16_t>(std::stoi(text)));
    case GroupCodeValueType::Int32: return DxfValue(static_cast<int32_t>(std::stol(text)));
    default: return DxfValue(text);
    }
}

// A new dimension of the kind of the flags, with the DXF map of its class.
std::shared_ptr<Dimension> kindOf(int flags, DxfMap &map)
{
    switch (flags & 15) {
    case 0: map = DxfMap::Create<DimensionLinear>(); return std::make_shared<DimensionLinear>();
    case 1: map = DxfMap::Create<DimensionAligned>(); return std::make_shared<DimensionAligned>();
    case 2:
        map = DxfMap::Create<DimensionAngular2Line>();
        return std::make_shared<DimensionAngular2Line>();
    case 3:
        map = DxfMap::Create<DimensionDiameter>();
        return std::make_shared<DimensionDiameter>();
    case 4: map = DxfMap::Create<DimensionRadius>(); return std::make_shared<DimensionRadius>();
    case 5:
        map = DxfMap::Create<DimensionAngular3Pt>();
        return std::make_shared<DimensionAngular3Pt>();
    case 6:
        map = DxfMap::Create<DimensionOrdinate>();
        return std::make_shared<DimensionOrdinate>();
    }
    return nullptr;
}

// The DIMENSION records of the entities section read through the map of their kind, by
// handle: each code under a dimension marker whose class map holds it, angles from degrees;
// the names of style and block are left out.
std::map<std::string, std::shared_ptr<Dimension>> readDimensions(
    const std::vector<ostrel_test::Pair> &pairs)
{
    std::map<std::string, std::shared_ptr<Dimension>> out;
    bool inEntities = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].code == 2 && i > 0 && pairs[i - 1].value == "SECTION")
            inEntities = pairs[i].value == "ENTITIES";
        if (!inEntities || pairs[i].code != 0 || pairs[i].value != "DIMENSION") continue;
        size_t end = i + 1;
        while (end < pairs.size() && pairs[end].code != 0) ++end;
        std::string handle;
        DxfMap map;
        std::shared_ptr<Dimension> d;
        for (size_t k = i + 1; k < end; ++k) {
            if (pairs[k].code == 5) handle = pairs[k].value;
            if (pairs[k].code == 70) d = kindOf(std::stoi(pairs[k].value), map);
        }
        if (!d) continue;
        const document::DxfClassMap *sub = nullptr;
        for (size_t k = i + 1; k < end; ++k) {
            const auto &[code, text] = pairs[k];
            if (code == 100) {
                // The entity's common part (layer and the like) is not a dimension's concern.
                sub = text == "AcDbEntity" ? nullptr : map.FindSubClass(text);
                continue;
            }
            if (!sub || code == 2 || code == 3) continue;
            // A rotated dimension's angle comes before its own marker: a code the current
            // marker lacks may belong to the next one.
            const document::DxfClassMap *holder = sub;
            if (!holder->DxfProperties().ContainsKey(code)) {
                holder = nullptr;
                for (size_t n = k + 1; n < end && !holder; ++n)
                    if (pairs[n].code == 100) holder = map.FindSubClass(pairs[n].value);
                if (!holder || !holder->DxfProperties().ContainsKey(code)) continue;
            }
            const auto &property = holder->DxfProperties().At(code);
            DxfValue value = valueOf(code, text);
            if ((property.ReferenceType() & document::DxfReferenceType::IsAngle) ==
                document::DxfReferenceType::IsAngle)
                value = DxfValue(std::stod(text) * std::numbers::pi / 180);
            property.SetValue(code, static_cast<document::CadObject &>(*d), value);
        }
        out[handle] = d;
        i = end - 1;
    }
    return out;
}

// The distance of a point from the infinite line through a with direction u (a unit vector).
double offLine(const XYZ &p, const XYZ &a, const XYZ &u)
{
    const XYZ w = p - a;
    return math::VectorExtensions::GetLength(w - u * math::VectorExtensions::Dot(w, u));
}

struct EzdxfDimensions {
    std::map<std::string, double> measured;
    std::map<std::string, std::shared_ptr<Dimension>> dimensions;
    EzdxfDimensions()
    {
        const std::string output = ostrel_test::runPython(kScript);
        std::istringstream in(output);
        std::string line;
        while (std::getline(in, line) && line != "DXF") {
            std::istringstream words(line);
            std::string tag, handle;
            double value;
            if (words >> tag >> handle >> value) measured[handle] = value;
        }
        dimensions = readDimensions(pairsOf(in));
    }
};

} // namespace

const EzdxfDimensions &ezdxfDimensions()
{
    static const EzdxfDimensions ez;
    return ez;
}

TEST(DimensionEzdxf, EveryKindMeasuresAsEzdxfDoes)
{
    const EzdxfDimensions &ez = ezdxfDimensions();
    ASSERT_EQ(ez.measured.size(), 15u) << "python3-ezdxf did not run";
    ASSERT_EQ(ez.dimensions.size(), 15u);
    for (const auto &[handle, expected] : ez.measured) {
        const auto &d = ez.dimensions.at(handle);
        double ours = d->Measurement();
        if (d->IsAngular()) ours *= 180 / std::numbers::pi;
        EXPECT_NEAR(ours, expected, 1e-9) << d->QualifiedName() << " " << handle;
    }
}

// ezdxf keeps a linear or aligned dimension's definition point on the first extension line,
// where our own layout has it on the second: the blocks built for its dimensions still have a
// dimension line through the definition point, parallel to the measured direction and as long
// as the measurement, with both extension lines running from their points to it.
TEST(DimensionEzdxf, LinearAndAlignedBlocksOfEzdxfDimensionsAreWhole)
{
    using math::VectorExtensions::Dot;
    using math::VectorExtensions::GetLength;
    using math::VectorExtensions::Normalize;
    const EzdxfDimensions &ez = ezdxfDimensions();
    ASSERT_EQ(ez.dimensions.size(), 15u) << "python3-ezdxf did not run";
    int checked = 0;
    for (const auto &[handle, shared] : ez.dimensions) {
        auto *al = dynamic_cast<DimensionAligned *>(shared.get());
        if (!al) continue;
        SCOPED_TRACE(al->QualifiedName() + " " + handle);
        ++checked;
        const XYZ first = al->FirstPoint(), second = al->SecondPoint();
        const auto *linear = dynamic_cast<DimensionLinear *>(al);
        const XYZ along = linear
                              ? XYZ(std::cos(linear->Rotation()), std::sin(linear->Rotation()), 0)
                              : Normalize(second - first);
        al->UpdateBlock();
        std::vector<std::shared_ptr<Line>> lines;
        std::vector<std::shared_ptr<Solid>> arrows;
        for (const auto &e : al->GetBlock()->Entities().Elements()) {
            if (auto l = std::dynamic_pointer_cast<Line>(e)) lines.push_back(l);
            if (auto a = std::dynamic_pointer_cast<Solid>(e)) arrows.push_back(a);
        }
        ASSERT_EQ(lines.size(), 3u);
        ASSERT_EQ(arrows.size(), 2u);
        const Line &dim = *lines[0];
        const XYZ run = dim.EndPoint() - dim.StartPoint();
        EXPECT_NEAR(GetLength(run), ez.measured.at(handle), 1e-9);
        ASSERT_GT(GetLength(run), 1e-9);
        const XYZ u = Normalize(run);
        EXPECT_NEAR(std::fabs(Dot(u, along)), 1, 1e-12);
        EXPECT_NEAR(offLine(al->DefinitionPoint(), dim.StartPoint(), u), 0, 1e-9);
        // Arrow tips at the two ends of the dimension line.
        EXPECT_NEAR(GetLength(arrows[0]->FirstCorner() - dim.StartPoint()), 0, 1e-9);
        EXPECT_NEAR(GetLength(arrows[1]->FirstCorner() - dim.EndPoint()), 0, 1e-9);
        // Each extension line lies across the dimension line through its own point and reaches
        // the style's extension past it.
        const double reach = al->Style()->ExtensionLineExtension() * al->Style()->ScaleFactor();
        const XYZ points[] = {first, second};
        const XYZ ends[] = {dim.StartPoint(), dim.EndPoint()};
        for (int i = 0; i < 2; ++i) {
            const Line &ext = *lines[1 + i];
            const XYZ v = ext.EndPoint() - ext.StartPoint();
            if (GetLength(ends[i] - points[i]) < 1e-9) continue;
            EXPECT_NEAR(Dot(Normalize(v), u), 0, 1e-12) << "extension line " << i;
            EXPECT_NEAR(offLine(points[i], ext.StartPoint(), Normalize(v)), 0, 1e-9);
            EXPECT_NEAR(offLine(ends[i], ext.StartPoint(), Normalize(v)), 0, 1e-9);
            EXPECT_NEAR(offLine(ext.EndPoint(), dim.StartPoint(), u), reach, 1e-9);
        }
        EXPECT_NEAR(offLine(al->TextMiddlePoint(), dim.StartPoint(), u),
                    al->Style()->DimensionLineGap() * al->Style()->ScaleFactor(), 1e-9);
    }
    EXPECT_EQ(checked, 6);
}

// Every kind that draws a block draws it for ezdxf's dimensions without lines of zero length
// or coordinates that are not numbers.
TEST(DimensionEzdxf, BlocksOfEveryKindHaveNoDegenerateLines)
{
    const EzdxfDimensions &ez = ezdxfDimensions();
    ASSERT_EQ(ez.dimensions.size(), 15u) << "python3-ezdxf did not run";
    for (const auto &[handle, d] : ez.dimensions) {
        SCOPED_TRACE(d->QualifiedName() + " " + handle);
        ASSERT_NO_THROW(d->UpdateBlock());
        if (!d->GetBlock()) continue;
        for (const auto &e : d->GetBlock()->Entities().Elements()) {
            const auto line = std::dynamic_pointer_cast<Line>(e);
            if (!line) continue;
            const double length =
                math::VectorExtensions::GetLength(line->EndPoint() - line->StartPoint());
            EXPECT_TRUE(std::isfinite(length));
            EXPECT_GT(length, 1e-9);
        }
    }
}
