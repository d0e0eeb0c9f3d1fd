// The header variables section written and read back for every version: values, presence by
// version, the notes' ranges and flags, framing, handles, dates and colours.
#include "document/tables.h"
#include "dwg/dwg_header_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using document::CadDateTime;
using document::CadHeader;
using document::Color;
using io::Bytes;

namespace {

// Versions the looped round trip and handle tests run through, oldest first. Those tests decide
// which fields to expect by comparing these values with <= and >=, so a version added here also
// has to fit the thresholds used in each test.
const ACadVersion kVersions[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015,
                                 ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                 ACadVersion::AC1027, ACadVersion::AC1032};

// Gives each test a document of its own, so a header changed in one pass of a loop does not leak
// into the next. Versions before AC1018 also get a viewport entity control: up to AC1015 the
// section carries its handle, and HandlesByVersion dereferences VEntityControl() to compare it.
std::shared_ptr<document::CadDocument> DocumentOf(ACadVersion v)
{
    auto doc = std::make_shared<document::CadDocument>();
    doc->Header()->SetVersion(v);
    if (v < ACadVersion::AC1018)
        doc->SetVEntityControl(document::ViewportEntityControl::Create(*doc));
    return doc;
}

// Writes only the header section into memory, without the rest of a drawing. The text encoding has
// to match the one ReadHeader passes, or strings such as the accented menu name would not compare
// equal.
Bytes WriteHeader(const std::shared_ptr<document::CadDocument> &doc)
{
    auto out = std::make_shared<io::MemoryStream>();
    DwgHeaderWriter(out, doc, io::TextEncoding::Windows1252()).Write();
    return out->ToArray();
}

// What one read produces. The header starts with CadHeader's defaults, so a field that the version
// does not carry, or that the reader rejects, shows its default here. `handles` stays null until
// Read fills it, and `notes` keeps the notifications in the order they were raised.
struct ReadBack {
    std::shared_ptr<CadHeader> header = std::make_shared<CadHeader>();
    std::shared_ptr<DwgHeaderHandlesCollection> handles;
    std::vector<std::pair<io::NotificationType, std::string>> notes;
};

// The caller supplies the maintenance version, because together with the version it decides
// whether four more size bytes follow the first size. It has to be the one the section was written
// with, or the fields would be read from the wrong place.
ReadBack ReadHeader(ACadVersion v, const Bytes &bytes, int maintenance)
{
    ReadBack out;
    auto reader = DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(bytes),
                                                        io::TextEncoding::Windows1252());
    DwgHeaderReader r(v, std::move(reader), *out.header);
    // Subscribed before Read, since a notification raised earlier would be lost. The lambda holds
    // a reference to the local `out`, which is still alive while Read runs.
    r.OnNotification.Add(
        [&](const void *, const io::NotificationEventArgs &e) { out.notes.emplace_back(e.GetNotificationType(), e.Message()); });
    r.Read(maintenance, out.handles);
    return out;
}

// Values off their defaults, one or more of every field code.
void Change(CadHeader &h)
{
    h.SetAssociatedDimensions(false);
    h.SetDIMSAV(true);
    h.SetOrthoMode(true);
    h.SetBlipMode(true);
    h.SetPaperSpaceLineTypeScaling(document::SpaceLineTypeScaling::Viewport);
    h.SetProxyGraphics(false);
    h.SetLinearUnitPrecision(7);
    h.SetUserShort3(-1234);
    h.SetSurfaceIsolineCount(2047);
    h.SetTextQuality(100);
    h.SetLineTypeScale(2.5);
    h.SetFacetResolution(10);
    // The last character is a UTF-8 pair for an accented e, which Windows-1252 holds as one byte.
    // It comes back equal only if the text is converted both when written and when read.
    h.SetMenuFileName("kvmenu \xC3\xA9");
    // The parts are all different numbers, so two swapped parts, or a lost millisecond, would fail
    // the comparison.
    h.SetCreateDateTime(CadDateTime{2021, 3, 4, 5, 6, 7, 8});
    h.SetUpdateDateTime(CadDateTime{2022, 11, 30, 23, 59, 58, 999});
    h.SetTotalEditingTime(document::CadTimeSpan{3, 4, 5, 6, 7});
    h.SetCurrentEntityColor(Color(5));
    h.SetHandleSeed(0x1234);
    h.SetViewportDefaultViewScaleFactor(0.25);
    h.SetPaperSpaceExtMin(math::XYZ{1, 2, 3});
    h.SetModelSpaceLimitsMax(math::XY{420, 297});
    h.SetModelSpaceOrigin(math::XYZ{7, 8, 9});
    h.SetModelSpaceOrthographicBackDOrigin(math::XYZ{0, 0, -4});
    h.SetDimensionPostFix("<> mm");
    h.SetDimensionGenerateTolerances(true);
    h.SetDimensionAlternateUnitDecimalPlaces(4);
    h.SetDimensionScaleFactor(4.0);
    h.SetDimensionFixedExtensionLineLength(0.75);
    h.SetDimensionJoggedRadiusDimensionTransverseSegmentAngle(1.0);
    // A colour given by three components, where the line colour below is an index. The round trip
    // expects both forms back unchanged in the versions that carry them.
    h.SetDimensionTextBackgroundColor(Color(static_cast<uint8_t>(10), 20, 30));
    h.SetDimensionLineColor(Color(3));
    h.SetDimensionMzf(50.0);
    h.SetDimensionMzs(std::string("cm"));
    h.SetDimensionTextDirection(document::TextDirection::RightToLeft);
    h.SetStackedTextSizePercentage(55);
    h.SetHyperLinkBase(std::string("https://example.test/"));
    h.SetCurrentEntityLineWeight(document::LineWeightType::ByBlock);
    h.SetEndCaps(2);
    h.SetJoinStyle(1);
    h.SetXEdit(false);
    h.SetLoadOLEObject(true);
    h.SetInsUnits(static_cast<document::UnitsType>(4));
    h.SetFingerPrintGuid("{11111111-2222-3333-4444-555555555555}");
    h.SetHaloGapPercentage(12);
    h.SetObscuredColor(Color(7));
    h.SetInterfereColor(Color(static_cast<uint8_t>(255), 128, 0));
    h.SetProjectName(std::string("kv project"));
    h.SetCameraDisplayObjects(true);
    h.SetStepsPerSecond(24);
    h.SetLatitude(52.5);
    h.SetTimeZone(-8000);
    h.SetShadowPlaneLocation(-1.5);
}

// The first bit where two equally long sections differ.
int64_t FirstDifferentBit(const Bytes &a, const Bytes &b)
{
    // Bits count from the top of each byte, the order in which the section packs them: k = 0 tests
    // 0x80 and k = 7 tests 0x01. If byte 2 is 0x5A in one section and 0x5B in the other, the
    // result is 2 * 8 + 7 = 23. Equal sections give -1. `b` is indexed up to the size of `a`, so
    // both need the same length.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            for (int k = 0; k < 8; ++k)
                if (((a[i] ^ b[i]) << k) & 0x80)
                    return static_cast<int64_t>(i) * 8 + k;
    return -1;
}

// Overwrites `count` bits from bit `at` with the low bits of `value`, highest first, and leaves
// the neighbouring bits alone. Fields need not start on a byte boundary, so one byte of value may
// span two bytes. Putting 9 (00001001) at bit 10 sets bits 14 and 17, which are mask 0x02 in byte
// 1 and mask 0x40 in byte 2.
void PutBits(Bytes &bytes, int64_t at, uint64_t value, int count)
{
    for (int k = 0; k < count; ++k) {
        const bool bit = (value >> (count - 1 - k)) & 1;
        const int64_t p = at + k;
        uint8_t &b = bytes[static_cast<size_t>(p / 8)];
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (p % 8));
        b = bit ? (b | mask) : (b & ~mask);
    }
}

// A section whose field holds `wanted`: written twice with values differing in the field's
// first byte's lowest bit, then patched there.
template <class Set>
Bytes WithRaw(ACadVersion v, Set set, double a, double b, double wanted)
{
    // The header is never given `wanted` itself; it reaches the reader only through the patch. `a`
    // and `b` must not be 0.0 or 1.0, because a bit double shortens those to a two-bit code and
    // leaves no eight bytes to overwrite.
    auto doc = DocumentOf(v);
    set(*doc->Header(), a);
    const Bytes x = WriteHeader(doc);
    set(*doc->Header(), b);
    const Bytes y = WriteHeader(doc);
    // A double is stored low byte first, and `a` and `b` differ only in the lowest bit of that
    // byte. That bit is the last of the byte's eight, so the field starts seven bits earlier.
    const int64_t start = FirstDifferentBit(x, y) - 7;
    Bytes out = x;
    uint64_t raw;
    std::memcpy(&raw, &wanted, 8);
    // Puts the bytes back in stored order, lowest first. For 10.5, which is 0x4025000000000000,
    // that is six zero bytes, then 0x25, then 0x40. Only these 64 bits change; the rest stays as
    // written for `a`.
    for (int i = 0; i < 8; ++i)
        PutBits(out, start + 8 * i, (raw >> (8 * i)) & 0xFF, 8);
    return out;
}

} // namespace

TEST(DwgHeaderSection, EveryVersionRoundTripsItsFields)
{
    for (ACadVersion v : kVersions) {
        SCOPED_TRACE(VersionName(v));
        auto doc = DocumentOf(v);
        Change(*doc->Header());
        const Bytes first = WriteHeader(doc);
        ReadBack back = ReadHeader(v, first, doc->Header()->MaintenanceVersion());
        EXPECT_TRUE(back.notes.empty());
        const CadHeader &h = *back.header;
        // These flags mark the version from which a group of fields is present. An expectation
        // such as `value == changed, r2007` checks both sides: newer versions must return the
        // changed value, and older ones must not, because the read header keeps its default there.
        const bool r13_14 = v <= ACadVersion::AC1014, r2000 = v >= ACadVersion::AC1015;
        const bool r2004 = v >= ACadVersion::AC1018, r2007 = v >= ACadVersion::AC1021;
        const bool r2010 = v >= ACadVersion::AC1024;
        EXPECT_EQ(h.Version(), v);
        EXPECT_FALSE(h.AssociatedDimensions());
        // DIMSAV and BLIPMODE go the other way from most fields: they are carried up to AC1014 and
        // dropped from AC1015 on.
        EXPECT_EQ(h.DIMSAV(), r13_14);
        EXPECT_EQ(h.BlipMode(), r13_14);
        EXPECT_EQ(h.PaperSpaceLineTypeScaling(), document::SpaceLineTypeScaling::Viewport);
        EXPECT_FALSE(h.ProxyGraphics());
        EXPECT_EQ(h.LinearUnitPrecision(), 7);
        EXPECT_EQ(h.UserShort3(), -1234);
        EXPECT_EQ(h.SurfaceIsolineCount(), 2047);
        EXPECT_EQ(h.TextQuality(), 100);
        EXPECT_EQ(h.LineTypeScale(), 2.5);
        EXPECT_EQ(h.FacetResolution(), 10);
        EXPECT_EQ(h.MenuFileName(), "kvmenu \xC3\xA9");
        EXPECT_EQ(h.CreateDateTime(), (CadDateTime{2021, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(h.UpdateDateTime(), (CadDateTime{2022, 11, 30, 23, 59, 58, 999}));
        EXPECT_EQ(h.TotalEditingTime(), (document::CadTimeSpan{3, 4, 5, 6, 7}));
        EXPECT_EQ(h.CurrentEntityColor(), Color(5));
        EXPECT_EQ(h.HandleSeed(), 0x1234u);
        // A version without the field is compared with a fresh CadHeader, so the expectation
        // follows the default if that changes. The stacked text size below names its default, 70,
        // directly.
        EXPECT_EQ(h.ViewportDefaultViewScaleFactor(), r2000 ? 0.25 : CadHeader().ViewportDefaultViewScaleFactor());
        EXPECT_EQ(h.PaperSpaceExtMin(), (math::XYZ{1, 2, 3}));
        EXPECT_EQ(h.ModelSpaceLimitsMax(), (math::XY{420, 297}));
        EXPECT_EQ(h.ModelSpaceOrigin(), (math::XYZ{7, 8, 9}));
        EXPECT_EQ(h.ModelSpaceOrthographicBackDOrigin(), (r2000 ? math::XYZ{0, 0, -4} : math::XYZ{}));
        EXPECT_EQ(h.DimensionPostFix(), "<> mm");
        EXPECT_TRUE(h.DimensionGenerateTolerances());
        EXPECT_EQ(h.DimensionAlternateUnitDecimalPlaces(), 4);
        EXPECT_EQ(h.DimensionScaleFactor(), 4.0);
        EXPECT_EQ(h.DimensionFixedExtensionLineLength() == 0.75, r2007);
        EXPECT_EQ(h.DimensionJoggedRadiusDimensionTransverseSegmentAngle() == 1.0, r2007);
        EXPECT_EQ(h.DimensionTextBackgroundColor() == Color(static_cast<uint8_t>(10), 20, 30), r2007);
        EXPECT_EQ(h.DimensionLineColor(), Color(3));
        EXPECT_EQ(h.DimensionMzf() == 50.0, r2010);
        EXPECT_EQ(h.DimensionTextDirection() == document::TextDirection::RightToLeft, r2010);
        EXPECT_EQ(h.StackedTextSizePercentage(), r2000 ? 55 : 70);
        EXPECT_EQ(h.HyperLinkBase() == std::optional<std::string>("https://example.test/"), r2000);
        EXPECT_EQ(h.CurrentEntityLineWeight() == document::LineWeightType::ByBlock, r2000);
        EXPECT_EQ(h.EndCaps(), r2000 ? 2 : 0);
        EXPECT_EQ(h.JoinStyle(), r2000 ? 1 : 0);
        EXPECT_EQ(h.XEdit(), r2000 ? false : CadHeader().XEdit());
        EXPECT_EQ(h.LoadOLEObject(), r2000);
        EXPECT_EQ(h.HaloGapPercentage(), r2004 ? 12 : 0);
        EXPECT_EQ(h.ObscuredColor() == Color(7), r2004);
        EXPECT_EQ(h.ProjectName() == std::optional<std::string>("kv project"), r2004);
        EXPECT_EQ(h.CameraDisplayObjects(), r2007);
        EXPECT_EQ(h.StepsPerSecond() == 24, r2007);
        EXPECT_EQ(h.TimeZone() == -8000, r2007);
        EXPECT_EQ(h.ShadowPlaneLocation() == -1.5, r2007);

        // Every field the version carries comes back: the read header writes the same section.
        back.header->SetDocument(doc.get());
        // The document now writes from the header that was read, so a field lost on the way
        // changes the bytes even if no expectation above names it. Fields the version does not
        // carry are back at their defaults by now, which cannot show in the section.
        doc->SetHeader(back.header);
        EXPECT_EQ(WriteHeader(doc), first);
    }
}

TEST(DwgHeaderSection, OutOfRangeValuesAreIgnored)
{
    const auto v = ACadVersion::AC1032;
    // One patched read per row. `a` is a valid value that is written first, `wanted` is the raw
    // value put in its place, and `kept` says whether the reader should accept it. The rows sit at
    // or near the limits: FACETRES takes 10 but not 0 or 10.5, STEPSPERSEC takes 30 but not 0.5 or
    // 31, and DIMJOGANG takes pi/2 but not 1.6.
    struct Case {
        const char *name;
        void (*set)(CadHeader &, double);
        double (*get)(const CadHeader &);
        double a, wanted;
        bool kept;
    } cases[] = {
        {"FACETRES 10.5", [](CadHeader &h, double x) { h.SetFacetResolution(x); },
         [](const CadHeader &h) { return h.FacetResolution(); }, 2.0, 10.5, false},
        {"FACETRES 0", [](CadHeader &h, double x) { h.SetFacetResolution(x); },
         [](const CadHeader &h) { return h.FacetResolution(); }, 2.0, 0.0, false},
        {"FACETRES 10", [](CadHeader &h, double x) { h.SetFacetResolution(x); },
         [](const CadHeader &h) { return h.FacetResolution(); }, 2.0, 10.0, true},
        {"STEPSPERSEC 0.5", [](CadHeader &h, double x) { h.SetStepsPerSecond(x); },
         [](const CadHeader &h) { return h.StepsPerSecond(); }, 2.0, 0.5, false},
        {"STEPSPERSEC 31", [](CadHeader &h, double x) { h.SetStepsPerSecond(x); },
         [](const CadHeader &h) { return h.StepsPerSecond(); }, 2.0, 31.0, false},
        {"STEPSPERSEC 30", [](CadHeader &h, double x) { h.SetStepsPerSecond(x); },
         [](const CadHeader &h) { return h.StepsPerSecond(); }, 2.0, 30.0, true},
        {"DIMJOGANG pi/2",
         [](CadHeader &h, double x) { h.SetDimensionJoggedRadiusDimensionTransverseSegmentAngle(x); },
         [](const CadHeader &h) { return h.DimensionJoggedRadiusDimensionTransverseSegmentAngle(); }, 1.25,
         std::numbers::pi / 2, true},
        {"DIMJOGANG 1.6",
         [](CadHeader &h, double x) { h.SetDimensionJoggedRadiusDimensionTransverseSegmentAngle(x); },
         [](const CadHeader &h) { return h.DimensionJoggedRadiusDimensionTransverseSegmentAngle(); }, 1.25, 1.6,
         false},
        {"DIMJOGANG 1.0",
         [](CadHeader &h, double x) { h.SetDimensionJoggedRadiusDimensionTransverseSegmentAngle(x); },
         [](const CadHeader &h) { return h.DimensionJoggedRadiusDimensionTransverseSegmentAngle(); }, 1.25, 1.0,
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // nextafter gives the very next double above `a`, which changes only the lowest bit of 2.0
        // or 1.25. WithRaw needs exactly that difference to find the field.
        const Bytes bytes = WithRaw(v, c.set, c.a, std::nextafter(c.a, 100.0), c.wanted);
        ReadBack back = ReadHeader(v, bytes, 228);
        // A rejected value leaves the default of a fresh header, not `a`: the patch replaced `a`
        // in the bytes, and the reader never saw it.
        EXPECT_EQ(c.get(*back.header), c.kept ? c.wanted : c.get(CadHeader()));
    }
    // LUPREC 9: the BS's byte patched after its two code bits.
    auto doc = DocumentOf(v);
    doc->Header()->SetLinearUnitPrecision(4);
    Bytes x = WriteHeader(doc);
    doc->Header()->SetLinearUnitPrecision(5);
    // 4 and 5 are 00000100 and 00000101, so the first difference is the last bit of the field's
    // byte and the byte starts seven bits before it. A bit short has a single byte only for values
    // from 1 to 255; 0 has a code of its own with no byte to patch.
    const int64_t last = FirstDifferentBit(x, WriteHeader(doc));
    PutBits(x, last - 7, 9, 8);
    doc->Header()->SetLinearUnitPrecision(6);
    ReadBack back = ReadHeader(v, x, 228);
    EXPECT_EQ(back.header->LinearUnitPrecision(), CadHeader().LinearUnitPrecision());
}

TEST(DwgHeaderSection, FlagsWordAndLineWeight)
{
    // 0x0A65: line weight index 5, end caps 3, join 0, no line-weight display, extended names.
    auto doc = DocumentOf(ACadVersion::AC1015);
    CadHeader &h = *doc->Header();
    // The word adds up from these settings: index 5 gives 0x05, end caps 3 give 3 * 0x20 = 0x60,
    // the line-weight display being off gives 0x200 because that flag is stored inverted, and
    // extended names give 0x800. XEdit is inverted too, so true adds nothing.
    h.SetCurrentEntityLineWeight(document::CadUtils::ToValue(5));
    h.SetEndCaps(3);
    h.SetJoinStyle(0);
    h.SetDisplayLineWeight(false);
    h.SetXEdit(true);
    h.SetExtendedNames(true);
    h.SetPlotStyleMode(0);
    h.SetLoadOLEObject(false);
    ReadBack back = ReadHeader(ACadVersion::AC1015, WriteHeader(doc), 0);
    EXPECT_EQ(back.header->CurrentEntityLineWeight(), document::CadUtils::ToValue(5));
    // Makes the line before it meaningful: the word holds an index, and the header must hold the
    // weight that index stands for. A reader that stored the bare 5 would fail here.
    EXPECT_NE(static_cast<int>(back.header->CurrentEntityLineWeight()), 5);
    EXPECT_EQ(back.header->EndCaps(), 3);
    EXPECT_EQ(back.header->JoinStyle(), 0);
    EXPECT_FALSE(back.header->DisplayLineWeight());
    EXPECT_TRUE(back.header->XEdit());
    EXPECT_TRUE(back.header->ExtendedNames());
    EXPECT_EQ(back.header->PlotStyleMode(), 0);
    EXPECT_FALSE(back.header->LoadOLEObject());
    // ByLayer, ByBlock and Default come back as themselves.
    for (auto weight : {document::LineWeightType::ByLayer, document::LineWeightType::ByBlock,
                        document::LineWeightType::Default}) {
        h.SetCurrentEntityLineWeight(weight);
        EXPECT_EQ(ReadHeader(ACadVersion::AC1015, WriteHeader(doc), 0).header->CurrentEntityLineWeight(), weight);
    }
}

TEST(DwgHeaderSection, FramingAndItsFailures)
{
    // `high` says whether four more size bytes follow the first four. AC1024 has them with
    // maintenance 4 but not with 3, AC1032 has them even with 0, and AC1018 does not have them
    // with 4.
    struct Case {
        ACadVersion version;
        int16_t maintenance;
        bool high;
    } cases[] = {{ACadVersion::AC1018, 4, false}, {ACadVersion::AC1024, 3, false}, {ACadVersion::AC1024, 4, true},
                 {ACadVersion::AC1032, 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(VersionName(c.version) + " " + std::to_string(c.maintenance));
        auto doc = DocumentOf(c.version);
        doc->Header()->SetMaintenanceVersion(c.maintenance);
        const Bytes bytes = WriteHeader(doc);
        const auto &start = DwgSectionDefinition::StartSentinel(DwgSectionDefinition::Header);
        EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
        // The size follows the 16-byte start sentinel, low byte first. The top byte is widened to
        // unsigned before the shift, so a set high bit cannot land in the sign of an int.
        const uint32_t size = bytes[16] | bytes[17] << 8 | bytes[18] << 16 | uint32_t(bytes[19]) << 24;
        // The size counts only the data. The start sentinel, the size field, the optional high
        // part, the two bytes after the data and the 16-byte end sentinel are added on top.
        EXPECT_EQ(bytes.size(), 16u + 4 + (c.high ? 4 : 0) + size + 2 + 16);
        ReadBack back = ReadHeader(c.version, bytes, c.maintenance);
        EXPECT_TRUE(back.notes.empty());
    }
    // A damaged end sentinel is one warning; a size beyond the data one error, and Read returns.
    auto doc = DocumentOf(ACadVersion::AC1018);
    doc->Header()->SetLineTypeScale(3.0);
    Bytes damaged = WriteHeader(doc);
    // The last byte of the section belongs to the end sentinel, so every field before it is still
    // intact and the reader has only the sentinel to report.
    damaged.back() ^= 0xFF;
    ReadBack warned = ReadHeader(ACadVersion::AC1018, damaged, 0);
    ASSERT_EQ(warned.notes.size(), 1u);
    EXPECT_EQ(warned.notes[0].first, io::NotificationType::Warning);
    EXPECT_EQ(warned.notes[0].second, "Invalid section sentinel found in AcDb:Header");
    Bytes shortData = WriteHeader(doc);
    // Byte 18 is the third byte of the size, so 0x10 there makes it at least 0x100000, over a
    // million bytes and far more than the section holds.
    shortData[18] = 0x10;
    ReadBack failed = ReadHeader(ACadVersion::AC1018, shortData, 0);
    ASSERT_EQ(failed.notes.size(), 1u);
    EXPECT_EQ(failed.notes[0].first, io::NotificationType::Error);
    EXPECT_EQ(failed.notes[0].second, "An error ocurred at the end of the Header reading");
    // The fields read before the failure stay in the header, so a bad size costs the end of the
    // section and not the values already taken.
    EXPECT_EQ(failed.header->LineTypeScale(), 3.0);
}

TEST(DwgHeaderSection, HandlesByVersion)
{
    for (ACadVersion v : kVersions) {
        SCOPED_TRACE(VersionName(v));
        auto doc = DocumentOf(v);
        // CPSNID is written only for a plot style given by object id, so without this line the
        // expectation on it below would fail from AC1015 on.
        doc->Header()->SetCurrentEntityPlotStyle(document::EntityPlotStyleType::ByObjectId);
        ReadBack back = ReadHeader(v, WriteHeader(doc), doc->Header()->MaintenanceVersion());
        const auto &hh = *back.handles;
        EXPECT_EQ(hh.VIEWPORT_ENTITY_HEADER_CONTROL_OBJECT().has_value(), v <= ACadVersion::AC1015);
        if (v <= ACadVersion::AC1015) {
            EXPECT_EQ(*hh.VIEWPORT_ENTITY_HEADER_CONTROL_OBJECT(), doc->VEntityControl()->Handle());
        }
        EXPECT_EQ(hh.LAYER_CONTROL_OBJECT(), doc->Layers()->Handle());
        EXPECT_EQ(hh.BLOCK_CONTROL_OBJECT(), doc->BlockRecords()->Handle());
        EXPECT_EQ(hh.DICTIONARY_NAMED_OBJECTS(), doc->RootDictionary()->Handle());
        EXPECT_EQ(hh.MODEL_SPACE(), doc->ModelSpace()->Handle());
        EXPECT_EQ(hh.CONTINUOUS(), (*doc->LineTypes())["Continuous"]->Handle());
        EXPECT_EQ(hh.CLAYER(), doc->Layers()->GetDefaultEntry()->Handle());
        EXPECT_EQ(hh.DICTIONARY_COLORS().has_value(), v >= ACadVersion::AC1018);
        // An optional holding 0 means the section carries a null handle; nullopt means the version
        // has no such handle at all. The two must not be merged.
        EXPECT_EQ(hh.CMATERIAL(), v >= ACadVersion::AC1021 ? std::optional<uint64_t>(0) : std::nullopt);
        EXPECT_EQ(hh.CPSNID(), v >= ACadVersion::AC1015 ? std::optional<uint64_t>(0) : std::nullopt);
        EXPECT_EQ(back.header->HandleSeed(), doc->Header()->HandleSeed());
        // Handles listed once each, in row order: the first is CLAYER.
        const auto all = hh.GetHandles();
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front(), hh.CLAYER());
        for (const auto &h : all)
            EXPECT_TRUE(h.has_value());
        // Plot style by dictionary default writes no CPSNID.
        doc->Header()->SetCurrentEntityPlotStyle(document::EntityPlotStyleType::ByDictionaryDefault);
        EXPECT_FALSE(ReadHeader(v, WriteHeader(doc), doc->Header()->MaintenanceVersion()).handles->CPSNID());
    }
    DwgHeaderHandlesCollection fresh;
    EXPECT_TRUE(fresh.GetHandles().empty());
    EXPECT_FALSE(fresh.CLAYER());
    // GetHandles keeps the order in which the names were first set. Setting a name again replaces
    // its value in place, so 9 takes the position of 5, and the 0 given to CLAYER still counts as
    // a set handle.
    fresh.SetDICTIONARY_VISUALSTYLE(5);
    fresh.SetCLAYER(0);
    fresh.SetDICTIONARY_VISUALSTYLE(9);
    EXPECT_EQ(fresh.GetHandles(), (std::vector<std::optional<uint64_t>>{9, 0}));
}

TEST(DwgHeaderSection, UnsetDatesAndTrueColoursStayReadable)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        auto doc = DocumentOf(v);
        doc->Header()->SetCreateDateTime(CadDateTime{});
        // A time on the first day of year 1, the lowest day the reader accepts. It must come back
        // with its 6:30 and not be taken for an unset date.
        doc->Header()->SetUpdateDateTime(CadDateTime{1, 1, 1, 6, 30, 0, 0});
        const Color orange(static_cast<uint8_t>(255), 128, 0);
        doc->Header()->SetInterfereColor(orange);
        doc->Header()->SetObscuredColor(Color(static_cast<uint8_t>(0), 0, 255));
        ReadBack back = ReadHeader(v, WriteHeader(doc), doc->Header()->MaintenanceVersion());
        EXPECT_EQ(back.header->CreateDateTime(), CadDateTime{});
        EXPECT_EQ(back.header->UpdateDateTime(), (CadDateTime{1, 1, 1, 6, 30, 0, 0}));
        // A day no calendar year from 1 to 9999 holds: no date, named, and the read goes on.
        doc->Header()->SetCreateDateTime(CadDateTime{2000, 1, 2, 12, 0, 0, 0});
        Bytes dated = WriteHeader(doc);
        doc->Header()->SetCreateDateTime(CadDateTime{2000, 1, 3, 12, 0, 0, 0});
        // The two dates are a day apart at the same time, so only the day number differs. As
        // Julian days they are 2451546 and 2451547, with low bytes 0x5A and 0x5B; the first
        // difference is the last bit of the lowest byte, and the field starts seven bits earlier.
        const int64_t day = FirstDifferentBit(dated, WriteHeader(doc)) - 7;
        // Stored low byte first, FF FF FF 7F is 0x7FFFFFFF, the largest signed 32-bit day.
        for (int i = 0; i < 4; ++i)
            PutBits(dated, day + 8 * i, i == 3 ? 0x7F : 0xFF, 8);
        ReadBack far = ReadHeader(v, dated, doc->Header()->MaintenanceVersion());
        EXPECT_EQ(far.header->CreateDateTime(), CadDateTime{});
        // The update date lies after the patched field, so its correct value shows that the reader
        // used up the bad date completely and stayed in step.
        EXPECT_EQ(far.header->UpdateDateTime(), (CadDateTime{1, 1, 1, 6, 30, 0, 0}));
        ASSERT_EQ(far.notes.size(), 1u);
        EXPECT_EQ(far.notes[0].second, "A header date outside the years 1 to 9999 was read as no date.");
        // AC1015 carries neither colour, so there is nothing to compare. The obscured colour comes
        // back as the nearest index in every later version tested here, while the interfere colour
        // keeps its three components from AC1021 on and falls back to the nearest index only in
        // AC1018.
        if (v >= ACadVersion::AC1018) {
            EXPECT_EQ(back.header->ObscuredColor(), Color(Color::ApproxIndex(0, 0, 255)));
            EXPECT_EQ(back.header->InterfereColor(),
                      v >= ACadVersion::AC1021 ? orange : Color(Color::ApproxIndex(255, 128, 0)));
        }
    }
}
