// The modeler-geometry records (REGION, 3DSOLID, BODY, the surfaces) and the mechanical and
// architectural add-on records of the DWG objects section: round trips through an in-memory
// section in every version, and the fields other programs rely on, bit by bit.
#include <gtest/gtest.h>

#include <cstdio>

#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "document/layer.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_object_support.h"
#include "dwg_record_sections.h"
#include "entities/aec_wall.h"
#include "entities/line.h"
#include "entities/mechanical_entities.h"
#include "entities/modeler_geometry.h"
#include "io/acis_text_codec.h"
#include "io/encoding.h"
#include "io/stream.h"
#include "io/templates/cad_entity_kind_templates.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel;
using namespace ostrel::document;
using dwg::IDwgStreamWriter;
using Geometry = entities::ModelerGeometry;
using math::XYZ;

// The coded block must have exactly this length and the text must come back byte for byte, so the
// line ends and the closing newline count as data too.
const std::string kSat = "700 0 1 0\n"
                         "@13 Ostrel tests @12 ACIS 700 NT @24 Mon Dec 28 10:00:00 2026\n"
                         "25.399999999999999 9.9999999999999995e-07 1e-10\n"
                         "body $-1 -1 $-1 $1 $-1 $-1 #\n"
                         "lump $-1 -1 $-1 $-1 $2 $0 #\n"
                         "shell $-1 -1 $-1 $-1 $-1 $-1 $-1 $1 #\n"
                         "End-of-ACIS-data\n";

// Copies by the string's length and does not stop at a zero byte, so text that holds binary
// content keeps its full size.
std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

// Gives the fields values that are easy to tell apart, such as type 2, marker 7 and ACIS index 3,
// so that fields read in the wrong order are noticed. Reflection and shear stay at their defaults,
// which the field-by-field test below reads as false.
Geometry::Wire SampleWire(Color color)
{
    Geometry::Wire wire;
    wire.Type = 2;
    wire.SelectionMarker = 7;
    wire.Color = color;
    wire.AcisIndex = 3;
    wire.Points = {{0, 0, 0}, {10, 0, 0}, {10, 5, 2}};
    // With this flag set the record goes on with three axes, the translation, the scale and the
    // rotation, reflection and shear flags. A wire without it ends at the flag, as wireFields
    // below shows.
    wire.ApplyTransformPresent = true;
    wire.XAxis = {1, 0, 0};
    wire.YAxis = {0, 1, 0};
    wire.ZAxis = {0, 0, 1};
    wire.Translation = {1, 2, 3};
    wire.Scale = 2;
    wire.HasRotation = true;
    return wire;
}

// Stores the text as raw bytes on a new object of the given type. The caller still has to add it
// to a document before its record can be written or looked up by handle.
template <class T>
std::shared_ptr<T> WithSat(const std::string &sat = kSat)
{
    auto geometry = std::make_shared<T>();
    geometry->SetAcisData(Bytes(sat));
    return geometry;
}

// A body with only a wireframe: point, a wire and a silhouette with a wire.
std::shared_ptr<entities::CadBody> WireBody()
{
    // No ACIS data are set, so the round trip of this body depends on the wireframe part of the
    // record alone.
    auto body = std::make_shared<entities::CadBody>();
    body->SetPoint({4, 5, 6});
    body->Wires().push_back(SampleWire(Color(int16_t(5))));
    Geometry::Silhouette silhouette;
    // This value needs more than 32 bits, so an id cut to a 32-bit integer on the way would fail
    // the comparison.
    silhouette.ViewportId = 0x1234567890;
    silhouette.ViewportTarget = {1, 1, 1};
    silhouette.ViewportDirectionFromTarget = {0, 0, 1};
    silhouette.ViewportUpDirection = {0, 1, 0};
    silhouette.ViewportPerspective = true;
    // The silhouette's wire gets another colour than the body's own wire, which keeps the two
    // lists distinguishable. Index 256 has to come back unchanged; the surface test below covers
    // what lies above it.
    silhouette.Wires.push_back(SampleWire(Color(int16_t(256))));
    body->Silhouettes().push_back(silhouette);
    return body;
}

// Compares what the round trip has to keep of a wire. The three axes are not part of it;
// BinaryDataIsWrittenEmptyBeforeR2013 reads those straight from the record.
void ExpectSameWire(const Geometry::Wire &a, const Geometry::Wire &b)
{
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.SelectionMarker, b.SelectionMarker);
    EXPECT_EQ(a.Color, b.Color);
    EXPECT_EQ(a.AcisIndex, b.AcisIndex);
    // On a different count the assertion leaves this helper at once, so the loop below cannot
    // index past the end of the second list. The calling test itself carries on.
    ASSERT_EQ(a.Points.size(), b.Points.size());
    for (size_t i = 0; i < a.Points.size(); ++i) EXPECT_EQ(a.Points[i], b.Points[i]);
    EXPECT_EQ(a.ApplyTransformPresent, b.ApplyTransformPresent);
    EXPECT_EQ(a.Translation, b.Translation);
    EXPECT_EQ(a.Scale, b.Scale);
    EXPECT_EQ(a.HasRotation, b.HasRotation);
    EXPECT_EQ(a.HasReflection, b.HasReflection);
    EXPECT_EQ(a.HasShear, b.HasShear);
}

// ---- sections with records of our own making -----------------------------------------------

// The object writer, with records appended after the section: common data, the given fields.
class TestWriter : public dwg::DwgObjectWriter {
public:
    using DwgObjectWriter::DwgObjectWriter;
    // Builds one record in the order the reader expects: the common data, then the caller's
    // fields, then registration, which closes the record and makes it findable by handle. The
    // object therefore needs its handle beforehand, which the tests get by adding it to the
    // document first.
    void Custom(CadObject &object, const std::function<void(IDwgStreamWriter &)> &fields)
    {
        // Entities and other objects have different common data. Choosing the wrong branch would
        // shift the fields that follow, so the choice is made from the object's real type.
        if (auto *entity = dynamic_cast<entities::Entity *>(&object)) {
            ASSERT_TRUE(writeCommonEntityData(*entity));
        } else {
            ASSERT_TRUE(writeCommonNonEntityData(object));
        }
        fields(*_writer);
        registerObject(object);
    }
};

using dwg_test::Section;

using Custom = std::pair<CadObject *, std::function<void(IDwgStreamWriter &)>>;

// Writes the document's own objects first and then the custom records. An object whose type the
// writer leaves out can thus still have a record in the section, the one given here. The list
// holds plain pointers, so the objects must outlive the call.
Section WriteSection(CadDocument &doc, ACadVersion version, const std::vector<Custom> &custom = {})
{
    return dwg_test::WriteSection<TestWriter>(doc, version, {}, [&custom](TestWriter &writer) {
        for (const auto &[object, fields] : custom) writer.Custom(*object, fields);
    });
}

// Frames one record of a section and reads it with the modeler family's dispatch, or field by
// field after its common data.
class Probe : public dwg_test::SectionProbe {
public:
    using SectionProbe::SectionProbe;
    // The type stored in the record is read merely to get past it, and its value is dropped. The
    // reader is chosen by the name passed in, so that name must fit the record. A handle that is
    // not in the map makes at() throw.
    std::shared_ptr<io::CadTemplate> Read(uint64_t handle, const std::string &name)
    {
        getEntityType(_map.at(handle));
        return readModelerRecord(name);
    }
    // The main data after the common entity data; HandleStart is where the handle data begin.
    dwg::IDwgStreamReader &Open(uint64_t handle)
    {
        getEntityType(_map.at(handle));
        // Before R2010 the record stores the size of its main data as a raw long right here. It is
        // read ahead to find the start of the handle data, and the position is then put back,
        // because readCommonEntityData reads the same long again.
        if (!R2010Plus) {
            const int64_t at = _objectReader->PositionInBits();
            HandleStart = _objectInitialPos + _objectReader->ReadRawLong();
            _objectReader->SetPositionInBits(at);
        } else {
            HandleStart = _handleSectionOffset;
        }
        // The Line is just a holder for the common entity data, which are laid out alike whatever
        // the entity's type. Its own fields are not read, so the stream stands at the first field
        // of the real record when Open returns.
        entity = std::make_shared<io::CadEntityTemplate>(std::make_shared<entities::Line>());
        readCommonEntityData(*entity);
        return *_mergedReaders;
    }
    // When this equals HandleStart, the fields read so far have used up the main data exactly:
    // nothing is left over and nothing was read too far.
    int64_t MainBits() const { return _objectReader->PositionInBits(); }
    using DwgObjectReader::readGuid;
    using DwgObjectReader::readWire;
    // A bit position in the same count as MainBits, set by Open and zero until then.
    int64_t HandleStart = 0;
    std::shared_ptr<io::CadEntityTemplate> entity;
};

// Ties together what is needed to read single records without loading a whole document. The
// members depend on their order of declaration: the builder takes the target document and the
// probe takes the builder, so each must exist before the next is constructed.
struct Reading {
    Reading(const Section &s, const CadDocument &doc, ACadVersion version)
        : target(false), builder(version, target, {}), probe(version, builder, s, doc.Classes())
    {
        target.SetHeader(std::make_shared<CadHeader>(target));
        // Builder and probe report into the same list, so a test need not know which of the two
        // raised a note.
        dwg_test::Collect(builder.OnNotification, notes);
        dwg_test::Collect(probe.OnNotification, notes);
    }
    CadDocument target;
    dwg::DwgDocumentBuilder builder;
    Probe probe;
    std::vector<std::string> notes;
};

// Looks for a part of a note, not the whole of it. Callers can leave off a changing tail, such as
// the reason that follows "file: " in the notes about records left out.
bool Has(const std::vector<std::string> &notes, const std::string &text)
{
    for (const auto &n : notes)
        if (n.find(text) != std::string::npos) return true;
    return false;
}

// ---- round trips ----------------------------------------------------------------------------

class DwgModelerRoundTrip : public ::testing::TestWithParam<ACadVersion> {};

// Sends five entities through one section: three with SAT data, one with wires alone and one with
// a true-colour wire. What has to come back depends on the version, since AC1027 moves the ACIS
// data out of the record and adds the GUID.
TEST_P(DwgModelerRoundTrip, SolidsRegionsAndBodiesComeBack)
{
    const ACadVersion version = GetParam();
    CadDocument doc;
    auto solid = WithSat<entities::Solid3D>();
    auto region = WithSat<entities::Region>();
    auto body = WithSat<entities::CadBody>();
    auto wires = WireBody();
    // A true-colour wire is written with its nearest index, which the reader accepts.
    auto tinted = std::make_shared<entities::Region>();
    tinted->Wires().push_back(SampleWire(Color(uint8_t(255), uint8_t(0), uint8_t(0))));
    entities::Guid guid;
    // The bytes run 0x01, 0x12, 0x23 and so on to 0xEF; the last one is 0x100 cut to 0x00. No two
    // are equal, so a GUID with its bytes in another order would not match.
    for (int i = 0; i < 16; ++i) guid.Bytes[size_t(i)] = uint8_t(0x11 * i + 1);
    solid->SetGuid(guid);
    for (auto e : std::vector<std::shared_ptr<entities::Entity>>{solid, region, body, wires, tinted})
        doc.ModelSpace()->Entities().Add(e);

    const Section section = WriteSection(doc, version);
    // The list starts with the writer's notes and is then handed to the reader, so the check below
    // looks at both directions.
    std::vector<std::string> notes = section.notes;
    auto back = dwg_test::ReadSection(section, doc, version, &notes);
    // A note with "not" in it, which includes "cannot", counts as a failure unless it is about
    // MultiLeaderStyle. Notes without the word are let through.
    for (const auto &n : notes)
        EXPECT_TRUE(n.find("not") == std::string::npos || n.find("MultiLeaderStyle") != std::string::npos) << n;

    const bool storage = version >= ACadVersion::AC1027;
    for (const auto &source : std::vector<std::shared_ptr<Geometry>>{solid, region, body}) {
        SCOPED_TRACE(source->ObjectName());
        auto read = back->GetCadObject<Geometry>(source->Handle());
        ASSERT_TRUE(read);
        // The object was fetched by its base type, so the name is what shows that a region came
        // back as a region and not as another kind of geometry.
        EXPECT_EQ(read->ObjectName(), source->ObjectName());
        // From R2013 the data live in the data-storage section, not in the record.
        if (storage) EXPECT_FALSE(read->AcisData());
        else {
            ASSERT_TRUE(read->AcisData());
            EXPECT_EQ(*read->AcisData(), *source->AcisData());
        }
    }
    auto readSolid = back->GetCadObject<entities::Solid3D>(solid->Handle());
    ASSERT_TRUE(readSolid);
    // Older records have no place for the GUID. The solid read from them keeps the default one,
    // although the source had a value set.
    EXPECT_EQ(readSolid->GetGuid(), storage ? guid : entities::Guid{});

    auto readWires = back->GetCadObject<entities::CadBody>(wires->Handle());
    ASSERT_TRUE(readWires);
    EXPECT_EQ(readWires->Point(), wires->Point());
    ASSERT_EQ(readWires->Wires().size(), 1u);
    ExpectSameWire(readWires->Wires()[0], wires->Wires()[0]);
    ASSERT_EQ(readWires->Silhouettes().size(), 1u);
    const auto &s = readWires->Silhouettes()[0];
    EXPECT_EQ(s.ViewportId, 0x1234567890);
    EXPECT_EQ(s.ViewportDirectionFromTarget, (math::XYZ{0, 0, 1}));
    EXPECT_TRUE(s.ViewportPerspective);
    ASSERT_EQ(s.Wires.size(), 1u);
    ExpectSameWire(s.Wires[0], wires->Silhouettes()[0].Wires[0]);

    auto readTinted = back->GetCadObject<entities::Region>(tinted->Handle());
    ASSERT_TRUE(readTinted);
    ASSERT_EQ(readTinted->Wires().size(), 1u);
    // The source colour was red, 255, 0, 0. Its nearest entry in the colour index is 1, so this
    // index is expected in place of the RGB value.
    EXPECT_EQ(readTinted->Wires()[0].Color, Color(int16_t(1)));
}

// The version names become part of the test names, which GoogleTest requires to be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Versions, DwgModelerRoundTrip,
                         ::testing::Values(ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015,
                                           ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                           ACadVersion::AC1027, ACadVersion::AC1032),
                         [](const auto &info) { return dwg::VersionName(info.param); });

// ---- the record, bit by bit -----------------------------------------------------------------

TEST(DwgModelerRecords, SatIsOneCodedBlockAndNothingMore)
{
    CadDocument doc;
    auto solid = WithSat<entities::Solid3D>();
    doc.ModelSpace()->Entities().Add(solid);
    const Section s = WriteSection(doc, ACadVersion::AC1015);
    Reading reading(s, doc, ACadVersion::AC1015);
    auto &r = reading.probe.Open(solid->Handle());
    EXPECT_FALSE(r.ReadBit()); // ACIS empty
    EXPECT_FALSE(r.ReadBit()); // reserved
    // This number tells the format of the data: 1 is coded text. The surface test below uses 2 for
    // binary data, and 7 stands for a format the reader does not recognize.
    EXPECT_EQ(r.ReadBitShort(), 1);
    const int32_t n = r.ReadBitLong();
    // The length is that of the plain text, since the coding replaces bytes one for one and adds
    // none. It must be confirmed before it is used as the count for ReadBytes.
    ASSERT_EQ(n, int32_t(kSat.size()));
    const auto block = r.ReadBytes(n);
    // Decoding the plain text yields the stored bytes: for this text the coding undoes itself, so
    // the same routine serves both ways.
    EXPECT_EQ(block, io::AcisTextCodec::Decode(Bytes(kSat)));
    // Without this check a codec that changed nothing would pass the comparison above.
    EXPECT_NE(block, Bytes(kSat));
    // A block length of zero ends the data. In AC1015 no further field follows it, which the
    // position check below confirms.
    EXPECT_EQ(r.ReadBitLong(), 0);
    EXPECT_EQ(reading.probe.MainBits(), reading.probe.HandleStart);
}

TEST(DwgModelerRecords, BinaryDataIsWrittenEmptyBeforeR2013)
{
    CadDocument doc;
    // The signature at the front is what marks the data as binary; the rest is filler. Wires and a
    // point are added to show that they are still written when the ACIS data are dropped.
    auto solid = WithSat<entities::Solid3D>(Geometry::BinarySignature() + " binary body End-of-ACIS-data");
    solid->Wires().push_back(SampleWire(Color(int16_t(3))));
    solid->SetPoint(XYZ(4, 5, 6));
    doc.ModelSpace()->Entities().Add(solid);
    const Section s = WriteSection(doc, ACadVersion::AC1018);
    // The loss of the geometry is not an error that stops the writing. The caller learns of it
    // from this note, which names the entity type and the version.
    EXPECT_TRUE(Has(s.notes, "Binary ACIS data cannot be written for 3DSOLID in AC1018, the geometry will be empty"));
    Reading reading(s, doc, ACadVersion::AC1018);
    auto &r = reading.probe.Open(solid->Handle());
    // Field by field as the record lays them out, not through the reader's own wire routine.
    EXPECT_TRUE(r.ReadBit()); // ACIS empty
    EXPECT_TRUE(r.ReadBit()); // wireframe
    EXPECT_TRUE(r.ReadBit()); // point
    EXPECT_EQ(r.Read3BitDouble(), XYZ(4, 5, 6));
    // The test sets no number of isolines, so the 1 read here does not come from the solid
    // prepared above.
    EXPECT_EQ(r.ReadBitLong(), 1); // isolines
    EXPECT_TRUE(r.ReadBit());
    EXPECT_EQ(r.ReadBitLong(), 1); // wires
    EXPECT_EQ(r.ReadByte(), 2);    // type
    EXPECT_EQ(r.ReadBitLong(), 7); // selection marker
    // The wire's colour is stored as a plain index, here the 3 given to SampleWire.
    EXPECT_EQ(r.ReadBitShort(), 3);
    EXPECT_EQ(r.ReadBitLong(), 3); // ACIS index
    ASSERT_EQ(r.ReadBitLong(), 3);
    for (const XYZ &p : {XYZ(0, 0, 0), XYZ(10, 0, 0), XYZ(10, 5, 2)}) EXPECT_EQ(r.Read3BitDouble(), p);
    EXPECT_TRUE(r.ReadBit()); // transform
    // The first three vectors are the axes and the fourth is the translation; the scale follows
    // them as a single number.
    for (const XYZ &v : {XYZ(1, 0, 0), XYZ(0, 1, 0), XYZ(0, 0, 1), XYZ(1, 2, 3)}) EXPECT_EQ(r.Read3BitDouble(), v);
    EXPECT_EQ(r.ReadBitDouble(), 2);
    EXPECT_TRUE(r.ReadBit());  // rotation
    EXPECT_FALSE(r.ReadBit()); // reflection
    EXPECT_FALSE(r.ReadBit()); // shear
    EXPECT_EQ(r.ReadBitLong(), 0); // silhouettes
    EXPECT_TRUE(r.ReadBit());      // final ACIS empty
    // Every field up to the handle data has now been read, so an additional or missing field in
    // the record would show here even if the values above happened to fit.
    EXPECT_EQ(reading.probe.MainBits(), reading.probe.HandleStart);
}

TEST(DwgModelerRecords, R2013RecordsCarryNoAcisBytes)
{
    CadDocument doc;
    auto solid = WithSat<entities::Solid3D>();
    doc.ModelSpace()->Entities().Add(solid);
    const Section s = WriteSection(doc, ACadVersion::AC1027);
    Reading reading(s, doc, ACadVersion::AC1027);
    auto &r = reading.probe.Open(solid->Handle());
    // This flag belongs to the common entity data and says that the binary data are kept outside
    // the record. It has to be set although the record itself holds no ACIS bytes.
    EXPECT_TRUE(reading.probe.entity->HasDsBinaryData);
    // In this version the first field is already the wireframe flag. The ACIS part that opens the
    // record in AC1018 is gone, so reading it here would shift what follows.
    EXPECT_FALSE(r.ReadBit()); // no wireframe
    EXPECT_EQ(r.ReadBitLong(), 0); // materials
    EXPECT_FALSE(r.ReadBit());     // empty GUID
    reading.probe.readGuid();
    EXPECT_EQ(r.ReadBitLong(), 0);
    // Up to eight bits may remain before the handle data here, whereas the tests of the older
    // versions ask for an exact match.
    EXPECT_LE(reading.probe.HandleStart - reading.probe.MainBits(), 8);
}

// Surfaces are read, never written: a record of our own making stands for another program's.
TEST(DwgModelerRecords, SurfacesAreReadWithSabCutAtItsEndAndWiresOfIndexAbove256)
{
    CadDocument doc;
    auto sab = std::make_shared<entities::ExtrudedSurface>();
    auto wired = std::make_shared<entities::PlaneSurface>();
    doc.ModelSpace()->Entities().Add(sab);
    doc.ModelSpace()->Entities().Add(wired);
    const std::string body = Geometry::BinarySignature() + " data End-of-ASM-data";
    // Binary data have no length in front of them, so the reader has to find the end marker by
    // itself. Here "trailing bytes" follows directly after "End-of-ASM-data" and must not end up
    // in the geometry.
    auto sabFields = [&](IDwgStreamWriter &w) {
        w.WriteBit(false);
        w.WriteBit(false);
        w.WriteBitShort(2);
        w.WriteBytes(Bytes(body + "trailing bytes"));
    };
    // The smallest wireframe that still has a wire: no point, one wire without points or
    // transform, and no silhouettes. The field order is the one the AC1018 test above reads.
    auto wireFields = [&](IDwgStreamWriter &w) {
        w.WriteBit(true); // ACIS empty
        w.WriteBit(true); // wireframe
        w.WriteBit(false);
        w.WriteBitLong(1);
        w.WriteBit(true);
        w.WriteBitLong(1);
        w.WriteByte(1);
        w.WriteBitLong(0);
        // An index above 256, which the reader is expected to bring down to 256.
        w.WriteBitShort(300);
        w.WriteBitLong(0);
        w.WriteBitLong(0);
        w.WriteBit(false);
        w.WriteBitLong(0);
        w.WriteBit(true);
        w.WriteBitLong(0); // materials (R2007+)
    };
    const ACadVersion version = ACadVersion::AC1024;
    const Section s = WriteSection(doc, version, {{sab.get(), sabFields}, {wired.get(), wireFields}});
    // The writer skips the surface on its own and says so. The record read below is therefore the
    // one appended by sabFields under the same handle.
    EXPECT_TRUE(Has(s.notes, "EXTRUDEDSURFACE with handle " + std::to_string(sab->Handle()) + " is left out of the DWG AC1024 file: "));

    Reading reading(s, doc, version);
    auto tmpl = reading.probe.Read(sab->Handle(), "EXTRUDEDSURFACE");
    ASSERT_TRUE(tmpl);
    auto readSab = std::dynamic_pointer_cast<entities::ExtrudedSurface>(tmpl->CadObject);
    ASSERT_TRUE(readSab);
    ASSERT_TRUE(readSab->AcisData());
    EXPECT_EQ(*readSab->AcisData(), Bytes(body));
    EXPECT_TRUE(readSab->IsBinaryAcisData());

    tmpl = reading.probe.Read(wired->Handle(), "PLANESURFACE");
    auto readWired = std::dynamic_pointer_cast<entities::PlaneSurface>(tmpl->CadObject);
    ASSERT_TRUE(readWired);
    ASSERT_EQ(readWired->Wires().size(), 1u);
    EXPECT_EQ(readWired->Wires()[0].Color, Color(int16_t(256)));
}

TEST(DwgModelerRecords, AnUnknownDataFormatIsReportedAndReadingGoesOn)
{
    CadDocument doc;
    auto surface = std::make_shared<entities::Surface>();
    doc.ModelSpace()->Entities().Add(surface);
    const Section s = WriteSection(doc, ACadVersion::AC1015, {{surface.get(), [](IDwgStreamWriter &w) {
                                                                  w.WriteBit(false);
                                                                  w.WriteBit(false);
                                                                  // The record's own fields end after the unknown
                                                                  // format number, so the reader has no data to take
                                                                  // from it. It must still return a template, with the
                                                                  // ACIS data unset.
                                                                  w.WriteBitShort(7);
                                                              }}});
    Reading reading(s, doc, ACadVersion::AC1015);
    auto tmpl = reading.probe.Read(surface->Handle(), "SURFACE");
    ASSERT_TRUE(tmpl);
    EXPECT_FALSE(std::static_pointer_cast<Geometry>(tmpl->CadObject)->AcisData());
    EXPECT_TRUE(Has(reading.notes, "Modeler geometry data version 7 not recognized for SURFACE"));
}

// ---- mechanical and architectural records ---------------------------------------------------

void AddClass(CadDocument &doc, const std::string &name, bool entity)
{
    // The same name serves as DXF and C++ class name. The entity flag must fit the object, as it
    // tells records with common entity data from those without.
    auto c = std::make_shared<DxfClass>();
    c->DxfName = name;
    c->CppClassName = name;
    c->ApplicationName = "ObjectDBX Classes";
    c->SetIsAnEntity(entity);
    doc.Classes().AddOrUpdate(c);
}

TEST(DwgModelerRecords, AddOnRecordsAreReadAndNotWritten)
{
    // The three versions cover a record without the leading version number (AC1014) and two with
    // it.
    for (ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(version));
        CadDocument doc;
        for (const char *n : {"ACMPARTLIST", "ACMPARTREF", "ACMBALLOON", "AEC_WALL"}) AddClass(doc, n, true);
        for (const char *n : {"AEC_WALL_STYLE", "BINRECORD"}) AddClass(doc, n, false);
        auto list = std::make_shared<entities::AcmPartList>();
        auto ref = std::make_shared<entities::AcmPartRef>();
        auto wall = std::make_shared<entities::Wall>();
        auto line = std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 1, 0});
        for (auto e : std::vector<std::shared_ptr<entities::Entity>>{list, ref, wall, line})
            doc.ModelSpace()->Entities().Add(e);
        // The layer is a real one because its handle is compared at the end. Handles such as 0x21
        // or 0x31 need no object behind them: the templates are checked before anything is
        // resolved.
        auto own = std::make_shared<Layer>("PARTS");
        doc.Layers()->Add(own);
        auto style = std::make_shared<AecWallStyle>("STYLE");
        auto bin = std::make_shared<AecBinRecord>();
        doc.AddCadObject(style);
        doc.AddCadObject(bin);

        // Part list and part reference begin with the same fields: a long, the position and two
        // handles, the first of which comes back as StandardDINHandle.
        auto header = [](IDwgStreamWriter &w) {
            w.WriteBitLong(0);
            w.Write3BitDouble({1, 2, 3});
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x21));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x22));
        };
        auto listFields = [&](IDwgStreamWriter &w) {
            header(w);
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x31));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x32));
            // The rows have no count in front of them. The null handle after 0x41 and 0x42 ends
            // the list, and the two handles after it are read as separate fields.
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x41));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x42));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x51));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x52));
        };
        auto refFields = [&](IDwgStreamWriter &w) {
            header(w);
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x61));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x62));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0x63));
            w.HandleReference(DwgReferenceType::HardPointer, own->Handle());
        };
        auto wallFields = [&](IDwgStreamWriter &w) {
            // From AC1015 the record starts with its version number. In AC1014 the field is
            // missing, and the object read back keeps version 0.
            if (version >= ACadVersion::AC1015) w.WriteBitLong(4);
            w.WriteBytes(Bytes("wall data"));
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
            // The style is the second of three handles, so a reader that took the first or the
            // last would get null.
            w.HandleReference(DwgReferenceType::HardPointer, style->Handle());
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        };
        auto styleFields = [&](IDwgStreamWriter &w) {
            if (version >= ACadVersion::AC1015) w.WriteBitLong(2);
            w.WriteVariableText("Brick");
        };
        auto binFields = [&](IDwgStreamWriter &w) {
            if (version >= ACadVersion::AC1015) w.WriteBitLong(9);
        };
        const Section s = WriteSection(doc, version,
                                       {{list.get(), listFields}, {ref.get(), refFields}, {wall.get(), wallFields},
                                        {style.get(), styleFields}, {bin.get(), binFields}});
        for (const auto &[name, entity] : {std::pair<std::string, const entities::Entity *>{"ACMPARTLIST", list.get()},
                                           {"ACMPARTREF", ref.get()}, {"AEC_WALL", wall.get()}})
            EXPECT_TRUE(Has(s.notes, name + " with handle " + std::to_string(entity->Handle()) + " is left out of the DWG " +
                                         dwg::VersionName(version) + " file: "))
                << name;
        // The rest is written, the model space's entity chain (R13-R2000) included.
        std::vector<std::string> readNotes;
        auto back = dwg_test::ReadSection(s, doc, version, &readNotes);
        auto readLine = back->GetCadObject<entities::Line>(line->Handle());
        ASSERT_TRUE(readLine);
        // The owner must be the model space of the document read back, not that of the source,
        // which is still alive in this test.
        EXPECT_EQ(readLine->Owner(), back->ModelSpace().get());

        Reading reading(s, doc, version);
        auto listT = std::dynamic_pointer_cast<io::CadAcmPartListTemplate>(
            reading.probe.Read(list->Handle(), "ACMPARTLIST"));
        ASSERT_TRUE(listT);
        EXPECT_EQ(std::static_pointer_cast<entities::AcmPartList>(listT->CadObject)->Position(),
                  (math::XYZ{1, 2, 3}));
        EXPECT_EQ(listT->StandardDINHandle, uint64_t(0x21));
        EXPECT_EQ(listT->BomHandle, uint64_t(0x31));
        EXPECT_EQ(listT->RowHandles, (std::vector<uint64_t>{0x41, 0x42}));
        EXPECT_EQ(listT->UnknownHandle1, uint64_t(0x51));
        EXPECT_EQ(listT->UnknownHandle2, uint64_t(0x52));

        auto refT = std::dynamic_pointer_cast<io::CadAcmPartRefTemplate>(reading.probe.Read(ref->Handle(), "ACMPARTREF"));
        ASSERT_TRUE(refT);
        EXPECT_EQ(refT->DataEntryPartHandle, uint64_t(0x63));
        EXPECT_EQ(refT->LayerHandle, own->Handle());

        auto wallT = std::dynamic_pointer_cast<io::CadWallTemplate>(reading.probe.Read(wall->Handle(), "AEC_WALL"));
        ASSERT_TRUE(wallT);
        EXPECT_EQ(wallT->StyleHandle, style->Handle());
        EXPECT_EQ(std::static_pointer_cast<entities::Wall>(wallT->CadObject)->Version(),
                  version >= ACadVersion::AC1015 ? 4 : 0);
        ASSERT_TRUE(wallT->RawData);
        // The text written is nine bytes long. More may come back, because the raw data have no
        // length of their own in the record.
        EXPECT_GE(wallT->RawData->size(), 9u);

        auto styleT = reading.probe.Read(style->Handle(), "AEC_WALL_STYLE");
        ASSERT_TRUE(styleT);
        auto readStyle = std::static_pointer_cast<AecWallStyle>(styleT->CadObject);
        EXPECT_EQ(readStyle->Description(), "Brick");
        EXPECT_EQ(readStyle->Version(), version >= ACadVersion::AC1015 ? 2 : 0);

        // The bytes after the version run to the record's end, its handle data included.
        reading.notes.clear();
        auto binT = reading.probe.Read(bin->Handle(), "BINRECORD");
        ASSERT_TRUE(binT);
        auto readBin = std::static_pointer_cast<AecBinRecord>(binT->CadObject);
        EXPECT_EQ(readBin->Version(), version >= ACadVersion::AC1015 ? 9 : 0);
        // Exactly two notes are expected, which is why the list was cleared just before: notes
        // from the records read earlier would otherwise be counted.
        ASSERT_EQ(reading.notes.size(), 2u);
        // The position differs between versions, so the test compares just the start of the note.
        EXPECT_EQ(reading.notes[0].rfind("BinRecord: Handle reader at position ", 0), 0u);
        EXPECT_EQ(reading.notes[1], "BinRecord: Read " + std::to_string(readBin->BinaryData().size()) +
                                        " bytes of binary data. Version: " + std::to_string(readBin->Version()) +
                                        ", Handle: " + [&] {
                                            // The note gives the handle in upper-case hexadecimal
                                            // without a prefix. A 64-bit handle takes at most 16
                                            // digits, so the buffer has room for it and the
                                            // closing zero.
                                            char t[24];
                                            std::snprintf(t, sizeof t, "%llX", (unsigned long long)bin->Handle());
                                            return std::string(t);
                                        }());
    }
}

} // namespace
