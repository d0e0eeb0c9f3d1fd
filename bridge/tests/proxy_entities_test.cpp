// The carried entities: the proxy entity and its string data, the unknown entity, the OLE
// frame and the vertical-product entities.
#include "entities/aec_wall.h"
#include "entities/mechanical_entities.h"
#include "entities/ole2_frame.h"
#include "entities/proxy_entity.h"
#include "entities/unknown_entity.h"
#include "document/dxf_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ostrel;
using namespace ostrel::entities;
using document::ACadVersion;
using math::BoundingBoxExtent;
using math::Transform;
using math::XYZ;

namespace {

// Returns the message of the CadException that f throws, or "no exception". The kind is written
// only when one is caught, so callers start from a known value; exceptions of other types pass
// through and fail the test.
std::string Fail(const std::function<void()> &f, ErrorKind *kind = nullptr)
{
    try {
        f();
    } catch (const CadException &e) {
        if (kind)
            *kind = e.Kind();
        return e.Message();
    }
    return "no exception";
}

// Counterclockwise about Z: (1, 0, 0) goes to (0, 1, 0), and points on the Z axis stay.
const Transform kQuarterTurn = Transform::CreateRotation(XYZ(0, 0, 1), std::numbers::pi / 2);

} // namespace

TEST(ProxyEntities, ProxyEntityIdentityAndDrawingFormat)
{
    ProxyEntity proxy;
    EXPECT_EQ(proxy.ProxyClassId(), 498);
    EXPECT_EQ(proxy.ClassNumber(), 0);
    // Without a data stream the text is empty and no error is raised, although the default version
    // could not be decoded.
    EXPECT_EQ(proxy.GetStringDataText(), "");
    EXPECT_EQ(proxy.Version(), ACadVersion::MC0_0);
    EXPECT_EQ(proxy.ObjectName(), "ACAD_PROXY_ENTITY");
    EXPECT_EQ(proxy.SubclassMarker(), "AcDbProxyEntity");
    EXPECT_EQ(proxy.GetObjectType(), document::ObjectType::ACAD_PROXY_ENTITY);
    EXPECT_EQ(proxy.GetBoundingBox().Extent(), BoundingBoxExtent::Null);

    proxy.SetMaintenanceVersion(3);
    proxy.SetVersion(ACadVersion::AC1015);
    // The maintenance version sits above the low 16 bits and the version below: 3 * 65536 + 23 =
    // 196631.
    EXPECT_EQ(proxy.DrawingFormat(), 196631);
    proxy.SetVersion(ACadVersion::Unknown);
    // An unknown version gives -1 as a whole, even though the maintenance version is still 3.
    EXPECT_EQ(proxy.DrawingFormat(), -1);

    auto cls = std::make_shared<document::DxfClass>();
    cls->ClassNumber = 510;
    proxy.SetDxfClass(cls);
    // The class number is read from the attached class; without one it was 0 above.
    EXPECT_EQ(proxy.ClassNumber(), 510);
}

TEST(ProxyEntities, ProxyStringDataThroughTheBitCoding)
{
    ProxyEntity proxy;
    ErrorKind kind{};
    EXPECT_EQ(Fail([&] { proxy.AddStringDataText("A", nullptr); }, &kind), "Dwg version not supported: MC0_0");
    EXPECT_EQ(kind, ErrorKind::NotSupported);
    // The refused call leaves no stream behind, so a failed write does not look like empty data.
    EXPECT_EQ(proxy.StringData(), nullptr);
    // Reading needs a stream to get as far as the version check, since without one it returns an
    // empty text. The bytes themselves do not matter here.
    proxy.SetStringData(std::make_shared<io::MemoryStream>(std::vector<uint8_t>{0x40, 0x40}));
    EXPECT_EQ(Fail([&] { proxy.GetStringDataText(); }, &kind), "File version not supported: MC0_0");

    // Written and read back in the coding of each family: bytes before R2007, UTF-16 later.
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1032}) {
        ProxyEntity p;
        p.SetVersion(v);
        // The text is read with the default encoding, so it is written with it too.
        p.AddStringDataText("Wand \xC3\xA9", nullptr);
        p.AddStringDataText("second", nullptr);
        // Two texts were written one after the other, and reading gives the first, so it starts at
        // the beginning of the stream and not at the writer's position.
        EXPECT_EQ(p.GetStringDataText(), "Wand \xC3\xA9");
        // The stream stays where the writer left it; reading does not move it.
        const int64_t end = p.StringData()->Position();
        // The position is the end of the data, where the next text is appended; if reading moved
        // it, a later write would overwrite what is there.
        EXPECT_EQ(end, p.StringData()->Length());
        p.GetStringDataText();
        EXPECT_EQ(p.StringData()->Position(), end);
    }

    // A clone has string data of its own.
    ProxyEntity source;
    source.SetVersion(ACadVersion::AC1015);
    source.AddStringDataText("first", nullptr);
    auto copy = std::dynamic_pointer_cast<ProxyEntity>(source.Clone());
    ASSERT_TRUE(copy);
    // Dropping the stream makes the next write start a new one. Appended to the cloned data,
    // "other" would come second and the reader would still return "first".
    copy->SetStringData(nullptr);
    copy->AddStringDataText("other", nullptr);
    EXPECT_EQ(copy->GetStringDataText(), "other");
    EXPECT_EQ(source.GetStringDataText(), "first");
    EXPECT_NE(copy->StringData(), source.StringData());

    // A transform leaves a proxy alone.
    proxy.ApplyTransform(Transform::CreateTranslation(XYZ(1, 2, 3)));
}

TEST(ProxyEntities, UnknownEntityNamesFollowItsClass)
{
    // An entity without a class must still answer with usable names, so it falls back to fixed
    // ones.
    UnknownEntity bare(nullptr);
    EXPECT_EQ(bare.ObjectName(), "UNKNOWN");
    EXPECT_EQ(bare.SubclassMarker(), "AcDbEntity");
    EXPECT_EQ(bare.GetObjectType(), document::ObjectType::UNDEFINED);
    EXPECT_EQ(bare.GetBoundingBox().Extent(), BoundingBoxExtent::Null);

    auto cls = std::make_shared<document::DxfClass>();
    cls->DxfName = "ACAD_TABLE_X";
    cls->CppClassName = "AcDbTableX";
    UnknownEntity known(cls);
    EXPECT_EQ(known.ObjectName(), "ACAD_TABLE_X");
    EXPECT_EQ(known.SubclassMarker(), "AcDbTableX");
    auto copy = std::dynamic_pointer_cast<UnknownEntity>(known.Clone());
    ASSERT_TRUE(copy);
    // The clone shares the class object with its source; unlike string data, the class is not
    // copied.
    EXPECT_EQ(copy->GetDxfClass(), cls);
}

TEST(ProxyEntities, OleFrameMovesOnlyByTranslation)
{
    Ole2Frame frame;
    EXPECT_EQ(frame.Version(), 2);
    EXPECT_EQ(frame.OleObjectType(), OleObjectType::Embedded);
    // A new frame spans one unit, so its box has a size before any corner is set.
    EXPECT_EQ(frame.UpperLeftCorner(), XYZ(0, 0, 0));
    EXPECT_EQ(frame.LowerRightCorner(), XYZ(1, 1, 0));
    EXPECT_EQ(frame.ObjectName(), "OLE2FRAME");
    EXPECT_EQ(frame.GetObjectType(), document::ObjectType::OLE2FRAME);

    // Both corners move by the same vector: (0, 0) and (1, 1) become (5, 5) and (6, 6).
    frame.ApplyTransform(Transform::CreateTranslation(XYZ(5, 5, 0)));
    EXPECT_EQ(frame.UpperLeftCorner(), XYZ(5, 5, 0));
    EXPECT_EQ(frame.LowerRightCorner(), XYZ(6, 6, 0));
    // The rotation and the scaling are ignored without an error. If either were applied, the
    // corners checked below would leave (5, 5) and (6, 6).
    frame.ApplyTransform(kQuarterTurn);
    frame.ApplyTransform(Transform::CreateScaling(XYZ(3, 3, 3)));
    EXPECT_EQ(frame.UpperLeftCorner(), XYZ(5, 5, 0));
    EXPECT_EQ(frame.LowerRightCorner(), XYZ(6, 6, 0));
    const math::BoundingBox box = frame.GetBoundingBox();
    EXPECT_EQ(box.Min(), XYZ(5, 5, 0));
    EXPECT_EQ(box.Max(), XYZ(6, 6, 0));

    frame.SetBinaryData(std::vector<uint8_t>{1, 2, 3});
    auto copy = std::dynamic_pointer_cast<Ole2Frame>(frame.Clone());
    ASSERT_TRUE(copy);
    // The clone gets other bytes and another corner, and the source must keep its three bytes and
    // its place.
    copy->SetBinaryData(std::vector<uint8_t>{9});
    copy->SetUpperLeftCorner(XYZ(0, 0, 0));
    EXPECT_EQ(frame.BinaryData()->size(), 3u);
    EXPECT_EQ(frame.UpperLeftCorner(), XYZ(5, 5, 0));
}

TEST(ProxyEntities, VerticalProductEntities)
{
    AcmBalloon balloon;
    AcmPartList list;
    AcmPartRef ref;
    const std::tuple<MechanicalEntity *, const char *, const char *> mech[] = {
        {&balloon, "ACMBALLOON", "AcmBalloon"}, {&list, "ACMPARTLIST", "AcmPartList"}, {&ref, "ACMPARTREF", "AcmPartRef"}};
    // The three kinds share position, transform and box through their base class, so one loop
    // checks them, and only the names differ.
    for (auto [e, name, marker] : mech) {
        EXPECT_EQ(e->ObjectName(), name);
        EXPECT_EQ(e->SubclassMarker(), marker);
        EXPECT_EQ(e->GetObjectType(), document::ObjectType::UNLISTED);
        e->SetPosition(XYZ(1, 0, 0));
        e->ApplyTransform(kQuarterTurn);
        // The quarter turn takes (1, 0, 0) to (0, 1, 0).
        EXPECT_EQ(e->Position(), XYZ(0, 1, 0));
        const math::BoundingBox box = e->GetBoundingBox();
        // The box is just the position, a single point without extent.
        EXPECT_EQ(box.Extent(), BoundingBoxExtent::Point);
        EXPECT_EQ(box.Min(), XYZ(0, 1, 0));
    }
    EXPECT_EQ(balloon.Block(), nullptr);

    Wall wall;
    EXPECT_EQ(wall.ObjectName(), "AEC_WALL");
    EXPECT_EQ(wall.SubclassMarker(), "AecDbWall");
    EXPECT_EQ(wall.Justification(), WallJustification::Left);
    EXPECT_EQ(wall.Normal(), XYZ(0, 0, 1));
    wall.SetStartPoint(XYZ(1, 0, 0));
    wall.SetEndPoint(XYZ(2, 0, 0));
    wall.SetWidth(0.3);
    // Both ends turn about the origin, (2, 0, 0) going to (0, 2, 0). The normal lies on the axis
    // of the turn and stays, and so does the width.
    wall.ApplyTransform(kQuarterTurn);
    EXPECT_EQ(wall.StartPoint(), XYZ(0, 1, 0));
    EXPECT_EQ(wall.EndPoint(), XYZ(0, 2, 0));
    EXPECT_EQ(wall.Normal(), XYZ(0, 0, 1));
    EXPECT_EQ(wall.Width(), 0.3);
    ErrorKind kind{};
    // Only the kind of the error is checked, so the returned message is dropped. A wall has no box
    // yet: asking for one throws and does not return an empty box.
    Fail([&] { wall.GetBoundingBox(); }, &kind);
    EXPECT_EQ(kind, ErrorKind::NotImplemented);
}

TEST(ProxyEntities, DxfDescriptions)
{
    const document::DxfMap proxyMap = document::DxfMap::Create<ProxyEntity>();
    ASSERT_NE(proxyMap.FindSubClass("AcDbProxyEntity"), nullptr);
    // The codes are compared in order, not as a set.
    EXPECT_EQ(proxyMap.FindSubClass("AcDbProxyEntity")->DxfProperties().Keys(), (std::vector<int32_t>{71, 97, 90, 70, 91, 95}));
    ProxyEntity proxy;
    proxy.SetMaintenanceVersion(3);
    const auto &format = proxyMap.FindSubClass("AcDbProxyEntity")->DxfProperties().At(97);
    // Writes through the description, as a caller that knows only the group code would: code 97
    // leads to the maintenance version and turns 3 into 5.
    format.SetValue(97, proxy, int32_t(5));
    EXPECT_EQ(proxy.MaintenanceVersion(), 5);

    const document::DxfMap oleMap = document::DxfMap::Create<Ole2Frame>();
    ASSERT_NE(oleMap.FindSubClass("AcDbOle2Frame"), nullptr);
    // The corners appear as single coordinates: 10, 20, 30 for the first point and 11, 21, 31 for
    // the second.
    EXPECT_EQ(oleMap.FindSubClass("AcDbOle2Frame")->DxfProperties().Keys(),
              (std::vector<int32_t>{70, 71, 310, 3, 72, 10, 20, 30, 11, 21, 31}));
    // The common entity subclass must be in the map next to the frame's own one.
    EXPECT_NE(oleMap.FindSubClass("AcDbEntity"), nullptr);
}
