// The dictionary, small, layout and style records of the DWG objects section, field by field,
// and the typed cell value and GUID encodings.
#include <gtest/gtest.h>

#include "document/annotation_objects.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/raster_objects.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_merged_reader.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg_object_support.h"
#include "dwg_record_sections.h"
#include "io/encoding.h"
#include "io/stream.h"

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

using namespace ostrel;
using namespace ostrel::document;

using dwg_test::Section;

// Probed sections go through this wrapper, so XRecords are written unless a test turns them off,
// and the viewport control is left out throughout.
Section WriteSection(CadDocument &doc, ACadVersion version, bool writeXRecords = true)
{
    return dwg_test::WriteSection(doc, version, {.writeXRecords = writeXRecords, .viewportControl = false});
}

// Frames one record and reads its fields after the common data.
class RecordProbe : public dwg_test::SectionProbe {
public:
    using SectionProbe::SectionProbe;
    // Looks the record up by the object's handle, reads its type and then the common data, in that
    // order, so the returned reader stands at the first field of the record's own type. An object
    // that was not written has no map entry, and at() throws. The template is built around a
    // placeholder object because only the common data are read into it; the tests read the
    // remaining fields themselves.
    dwg::IDwgStreamReader &Open(const CadObject &object)
    {
        getEntityType(_map.at(object.Handle()));
        tmpl = std::make_shared<io::CadTemplate>(std::make_shared<AcdbPlaceHolder>());
        readCommonNonEntityData(*tmpl);
        return *_mergedReaders;
    }
    // Takes the next handle reference of the open record, so calls have to follow the order in
    // which the handles were written.
    uint64_t Handle() { return handleReference(); }
    void PlotSettings(document::PlotSettings &settings) { readPlotSettings(settings); }
    // The object reader alone, without the merging of the other readers that Open returns. The
    // XRecord test uses it to read group codes and values straight from the record's main data.
    dwg::IDwgStreamReader &Main() { return *_objectReader; }
    int64_t RecordEnd() const { return _recordEndBits; }
    std::shared_ptr<io::CadTemplate> tmpl;
};

// Writes the document's section and sets up a reader over it. The member order matters: members
// are initialised as declared, and the reader takes the builder and the section, while the builder
// takes the target document.
struct Probe {
    Probe(CadDocument &doc, ACadVersion version, bool writeXRecords = true)
        : section(WriteSection(doc, version, writeXRecords)), target(false), builder(version, target, {}),
          reader(version, builder, section, doc.Classes())
    {
    }
    Section section;
    CadDocument target;
    dwg::DwgDocumentBuilder builder;
    RecordProbe reader;
};

// The document through a whole file of the version and back.
std::shared_ptr<CadDocument> RoundTrip(CadDocument &doc, ACadVersion version, std::vector<std::string> *notes = nullptr)
{
    // The version is set on the caller's own document and stays there after the call, so a test
    // looping over versions changes the same document each time.
    doc.Header()->SetVersion(version);
    // The writer wants a shared pointer, but the document belongs to the caller, usually as a
    // local variable. The empty deleter keeps the last shared pointer from deleting it.
    auto shared = std::shared_ptr<CadDocument>(&doc, [](CadDocument *) {});
    auto out = std::make_shared<io::MemoryStream>();
    dwg::DwgWriter writer(out, shared);
    // The stream has to stay open after Write, because its bytes are copied out for the reader
    // afterwards.
    writer.Configuration().CloseStream = false;
    // Writer and reader notifications land in the same list, so a test that searches the notes
    // sees both directions. With no list given they are dropped.
    writer.OnNotification.Add([notes](const void *, const io::NotificationEventArgs &n) {
        if (notes) notes->push_back(n.Message());
    });
    writer.Write();
    dwg::DwgReader reader(std::make_shared<io::MemoryStream>(out->ToArray()),
                          [notes](const void *, const io::NotificationEventArgs &n) {
                              if (notes) notes->push_back(n.Message());
                          });
    reader.Configuration().Failsafe = false;
    return reader.Read();
}

std::shared_ptr<CadDictionary> Root(CadDocument &doc)
{
    return std::dynamic_pointer_cast<CadDictionary>(doc.RootDictionary());
}

// A dictionary of the root with the given entries.
std::shared_ptr<CadDictionary> AddDictionary(CadDocument &doc, const std::string &name)
{
    auto d = std::make_shared<CadDictionary>(name);
    Root(doc)->Add(d);
    return d;
}

} // namespace

// Walks a dictionary with one entry field by field. R13 has the count and goes straight on to the
// name, R14 puts one zero byte between them, and R2000 has a bit short and a byte there instead. A
// field too many or too few would shift the name and the handle read after it.
TEST(DwgDictionaryRecords, ReservedByteOnlyInR14)
{
    for (ACadVersion v : {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015}) {
        SCOPED_TRACE(dwg::VersionName(v));
        CadDocument doc;
        auto d = AddDictionary(doc, "KV");
        d->SetHardOwnerFlag(true);
        d->Add(std::make_shared<XRecord>("A"));
        Probe p(doc, v);
        auto &r = p.reader.Open(*d);
        EXPECT_EQ(r.ReadBitLong(), 1);
        if (v == ACadVersion::AC1014) {
            EXPECT_EQ(r.ReadByte(), 0);
        }
        if (v >= ACadVersion::AC1015) {
            EXPECT_EQ(r.ReadBitShort(), 0);
            // The 1 is the hard owner flag set on the dictionary above.
            EXPECT_EQ(r.ReadByte(), 1);
        }
        EXPECT_EQ(r.ReadVariableText(), "A");
        EXPECT_EQ(p.reader.Handle(), d->GetEntry<XRecord>("A")->Handle());
    }
}

// Leaving out the records must also leave out the entries that point at them: the record has no
// place in the map and the dictionary's count is 0, not 1 with a dangling handle. The omission was
// asked for, so no note may mention it.
TEST(DwgDictionaryRecords, XRecordsLeftOutWithWriteXRecordsOff)
{
    CadDocument doc;
    auto d = AddDictionary(doc, "KV");
    auto record = std::make_shared<XRecord>("A");
    record->CreateEntry(1, std::string("x"));
    d->Add(record);
    Probe p(doc, ACadVersion::AC1018, false);
    EXPECT_FALSE(p.section.map.count(record->Handle()));
    EXPECT_EQ(p.reader.Open(*d).ReadBitLong(), 0);
    EXPECT_TRUE(p.section.notes.empty() ||
                std::none_of(p.section.notes.begin(), p.section.notes.end(),
                             [](const std::string &n) { return n.find("XRecord") != std::string::npos; }));
}

// Checks the size and first items of the raw record, then the values after a whole file round
// trip. The integers come back as 64 bits, whatever width they were given with.
TEST(DwgXRecordRecords, ItemsKeepTheirKinds)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        CadDocument doc;
        auto d = AddDictionary(doc, "KV");
        auto record = std::make_shared<XRecord>("A");
        record->CreateEntry(90, int32_t(-5));          // Int32: 4 bytes, read back as 64 bits
        record->CreateEntry(290, uint8_t(7));          // Bool: any non-zero byte, written as 1
        record->CreateEntry(1, std::string("Grüße"));  // text
        record->CreateEntry(10, math::XYZ(1, 2, 3));
        record->CreateEntry(1071, int32_t(9));
        record->SetCloningFlags(DictionaryCloningFlags::KeepExisting);
        d->Add(record);
        Probe p(doc, v);
        p.reader.Open(*record);
        auto &r = p.reader.Main();
        const int32_t size = r.ReadBitLong();
        // The text item has a 2-byte group code and a 2-byte length. From R2007 five 2-byte
        // characters follow, 14 bytes in all; before that one extra byte and five single-byte
        // characters, 10 in all. The count is of characters in the file's encoding, not of the 7
        // UTF-8 bytes of the literal.
        const size_t text = v >= ACadVersion::AC1021 ? 2 + 2 + 5 * 2 : 2 + 2 + 1 + 5;
        // The other items take 2+4 for the integer, 2+1 for the bool, 2+24 for the point and 2+4
        // for the last integer, 41 bytes together. The size is therefore 51 in R2000 and 55 in
        // R2018. As the text is counted in, it lies among the data items themselves.
        EXPECT_EQ(size, 2 + 4 + 2 + 1 + int32_t(text) + 2 + 24 + 2 + 4);
        EXPECT_EQ(r.ReadShort(), 90);
        EXPECT_EQ(r.ReadInt(), -5);
        EXPECT_EQ(r.ReadShort(), 290);
        // The entry was given 7, but a bool is normalised on writing, so the byte is 1.
        EXPECT_EQ(r.ReadByte(), 1);

        auto back = RoundTrip(doc, v);
        auto got = Root(*back)->GetEntry<CadDictionary>("KV")->GetEntry<XRecord>("A");
        ASSERT_TRUE(got);
        // Entries are compared by position, so their order has to survive as well as their values.
        ASSERT_EQ(got->Entries().size(), 5u);
        EXPECT_EQ(*got->Entries()[0]->Value().TryGet<int64_t>(), -5);
        EXPECT_EQ(*got->Entries()[1]->Value().TryGet<bool>(), true);
        EXPECT_EQ(*got->Entries()[2]->Value().TryGet<std::string>(), "Grüße");
        EXPECT_EQ(*got->Entries()[3]->Value().TryGet<math::XYZ>(), math::XYZ(1, 2, 3));
        EXPECT_EQ(*got->Entries()[4]->Value().TryGet<int64_t>(), 9);
        EXPECT_EQ(got->CloningFlags(), DictionaryCloningFlags::KeepExisting);
    }
}

TEST(DwgSmallRecords, BookColorPacksItsColour)
{
    CadDocument doc;
    auto index = std::make_shared<BookColor>("Red");
    index->SetColor(Color(int16_t(1)));
    // The dollar sign separates the book from the colour: the record stores "Ocean" and "Book" as
    // two texts, the colour name first.
    auto rgb = std::make_shared<BookColor>("Book$Ocean");
    rgb->SetColor(Color(uint8_t(10), uint8_t(20), uint8_t(30)));
    doc.Colors()->Add(index);
    doc.Colors()->Add(rgb);
    {
        Probe p(doc, ACadVersion::AC1018);
        auto &r = p.reader.Open(*rgb);
        EXPECT_EQ(r.ReadBitShort(), 0);
        // The top byte is C2 and the rest is the colour, one byte a channel: 10, 20, 30 give 0A,
        // 14, 1E.
        EXPECT_EQ(static_cast<uint32_t>(r.ReadBitLong()), 0xC20A141Eu);
        EXPECT_EQ(r.ReadByte(), 3);
        EXPECT_EQ(r.ReadVariableText(), "Ocean");
        EXPECT_EQ(r.ReadVariableText(), "Book");
        auto &i = p.reader.Open(*index);
        EXPECT_EQ(i.ReadBitShort(), 0);
        // An indexed colour is stored by its RGB value under the same C2 top byte, not by its
        // index: index 1 is red, so the low bytes are FF 00 00.
        EXPECT_EQ(static_cast<uint32_t>(i.ReadBitLong()), 0xC2FF0000u);
    }
    {
        // Before R2004 the record is the BS alone.
        Probe p(doc, ACadVersion::AC1015);
        auto &r = p.reader.Open(*rgb);
        EXPECT_EQ(r.ReadBitShort(), 0);
        // The bound says that fewer than 32 bits (8 + 8 + 16) lie between this position and the
        // end of the record. A full bit long takes 2 + 32 bits, so the packed colour cannot follow
        // the bit short.
        EXPECT_GT(r.PositionInBits() + 8, p.reader.RecordEnd() - 8 - 16);
    }
}

// The matrix elements are set to 1 to 16 so that a moved or transposed element shows. Elements 1
// to 12, the first three rows, come back unchanged. The last row does not return as 13 to 16 but
// as 0, 0, 0, 1, the last row of an affine transform.
TEST(DwgSmallRecords, SpatialFilterMatricesKeepTheirLastRow)
{
    CadDocument doc;
    auto d = AddDictionary(doc, "KV");
    auto filter = std::make_shared<SpatialFilter>("F");
    filter->BoundaryPoints() = {{0, 0}, {4, 0}, {4, 3}};
    math::Matrix4 m = math::Matrix4::Identity;
    for (int k = 0; k < 16; ++k) m[k] = k + 1;
    filter->SetInsertTransform(m);
    filter->SetClipFrontPlane(true);
    filter->SetFrontDistance(2.5);
    d->Add(filter);
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1027}) {
        SCOPED_TRACE(dwg::VersionName(v));
        auto back = RoundTrip(doc, v);
        auto got = Root(*back)->GetEntry<CadDictionary>("KV")->GetEntry<SpatialFilter>("F");
        ASSERT_TRUE(got);
        const math::Matrix4 t = got->InsertTransform();
        for (int k = 0; k < 12; ++k) EXPECT_EQ(t[k], k + 1);
        EXPECT_EQ(t.M30, 0);
        EXPECT_EQ(t.M31, 0);
        EXPECT_EQ(t.M32, 0);
        EXPECT_EQ(t.M33, 1);
        EXPECT_EQ(got->FrontDistance(), 2.5);
        EXPECT_EQ(got->BoundaryPoints().size(), 3u);
    }
}

// Each case pairs flags of the model with the bits expected in the record, since the two are
// checked apart: the raw bit short first, then the model value after a round trip. The first case
// expects 2 | 32 = 34, the second 1 | 64 = 65, the third 256 + 512 + 1024 = 1792. A mapping wrong
// in the same way on both sides would pass the round trip, but not the raw check.
TEST(DwgStyleRecords, MLineStyleFlagBits)
{
    struct Case {
        int32_t model;
        int16_t bits;
    };
    const Case cases[] = {
        {int32_t(MLineStyleFlags::FillOn) | int32_t(MLineStyleFlags::StartRoundCap), 2 | 32},
        {int32_t(MLineStyleFlags::DisplayJoints) | int32_t(MLineStyleFlags::StartInnerArcsCap), 1 | 64},
        {int32_t(MLineStyleFlags::EndSquareCap) | int32_t(MLineStyleFlags::EndRoundCap) |
             int32_t(MLineStyleFlags::EndInnerArcsCap),
         256 | 512 | 1024},
    };
    for (const Case &c : cases) {
        CadDocument doc;
        auto style = std::make_shared<MLineStyle>("S");
        style->SetFlags(static_cast<MLineStyleFlags>(c.model));
        doc.MLineStyles()->Add(style);
        Probe p(doc, ACadVersion::AC1015);
        auto &r = p.reader.Open(*style);
        EXPECT_EQ(r.ReadVariableText(), "S");
        // The second text is read only to get past it to the flags.
        r.ReadVariableText();
        EXPECT_EQ(r.ReadBitShort(), c.bits);
        auto back = RoundTrip(doc, ACadVersion::AC1015);
        EXPECT_EQ(static_cast<int32_t>(back->MLineStyles()->GetEntry("S")->Flags()), c.model);
    }
}

TEST(DwgStyleRecords, MLineStyleElementsNameTheirLineTypeBeforeR2018)
{
    CadDocument doc;
    auto center = std::make_shared<LineType>("Center");
    auto dashed = std::make_shared<LineType>("Dashed");
    doc.LineTypes()->Add(center);
    doc.LineTypes()->Add(dashed);
    auto style = std::make_shared<MLineStyle>("S");
    // The elements use the line types in the reverse of the order in which the document got them,
    // so a reference resolved by the wrong position would give the wrong name.
    for (auto lt : {dashed, center}) {
        auto e = std::make_shared<MLineStyle::Element>();
        style->AddElement(e);
        e->SetLineType(lt);
    }
    // This element gets no line type of its own and has to come back with ByLayer.
    style->AddElement(std::make_shared<MLineStyle::Element>());
    doc.MLineStyles()->Add(style);
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1018, ACadVersion::AC1027, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        std::vector<std::string> notes;
        auto back = RoundTrip(doc, v, &notes);
        auto got = back->MLineStyles()->GetEntry("S");
        ASSERT_TRUE(got);
        ASSERT_EQ(got->Elements().size(), 3u);
        EXPECT_EQ(got->Elements()[0]->GetLineType()->Name(), "Dashed");
        EXPECT_EQ(got->Elements()[1]->GetLineType()->Name(), "Center");
        EXPECT_EQ(got->Elements()[2]->GetLineType()->Name(), "ByLayer");
        // The names alone do not show whether the reader complained on the way, so the notes are
        // searched as well.
        for (const auto &n : notes) EXPECT_EQ(n.find("Linetype not assigned"), std::string::npos) << n;
    }
}

// A procedural map source is replaced on writing by the current scene's, with a note to say so.
// The diffuse map's file name and the specular colour must still come back whole, which shows that
// the substitution leaves the other fields of the record in step.
TEST(DwgStyleRecords, ProceduralMaterialMapIsWrittenReadably)
{
    CadDocument doc;
    auto m = std::make_shared<Material>("Wood");
    m->SetBumpMapSource(MapSource::Procedural);
    m->SetDiffuseMapSource(MapSource::UseImageFile);
    m->SetDiffuseMapFileName("wood.png");
    m->SetSpecularColorMethod(ColorMethod::Override);
    m->SetSpecularColor(Color(int16_t(3)));
    doc.Materials()->Add(m);
    for (ACadVersion v : {ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        std::vector<std::string> notes;
        auto back = RoundTrip(doc, v, &notes);
        auto got = back->Materials()->GetEntry("Wood");
        ASSERT_TRUE(got);
        EXPECT_EQ(got->BumpMapSource(), MapSource::UseCurrentScene);
        EXPECT_EQ(got->DiffuseMapFileName().value_or(""), "wood.png");
        // Index 3 is green, so the comparison by RGB holds whether the colour returns as an index
        // or as RGB.
        EXPECT_EQ(got->SpecularColor().GetRgb(), (std::array<uint8_t, 3>{0, 255, 0}));
        EXPECT_NE(std::find(notes.begin(), notes.end(), "A procedural material map is written as the current scene's map."),
                  notes.end());
    }
}

// The bit where the handle data of a record without extended data start, from its stored data
// size (R13 to R2004; R13 and R14 store it after the handle and the empty extended data).
int64_t HandleDataStart(const Section &s, ACadVersion v, uint64_t handle)
{
    // Steps through the start of the record: the modular short with the record's size, the type,
    // and then the data size. It holds only for versions that store that size as a raw long here,
    // so callers must not pass R2010 or later.
    auto r = dwg::DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(s.bytes),
                                                         io::TextEncoding::Windows1252());
    r->SetPositionInBits(s.map.at(handle) * 8);
    r->ReadModularShort();
    // The data size counts from the type, so the position is taken after the modular short and
    // before the type is read.
    const int64_t start = r->PositionInBits();
    r->ReadBitShort();
    if (v < ACadVersion::AC1015) {
        r->HandleReference();
        // A zero here is the size of the extended data. With any present, the next raw long would
        // not be the data size.
        EXPECT_EQ(r->ReadBitShort(), 0);
    }
    return start + r->ReadRawLong();
}

TEST(DwgLayoutRecords, ViewportCountIsABitLongAndTheDataEndsInZeroPadding)
{
    // The layout part ends with the extents and, from R2004, the viewport count as BL. Up to
    // R2004 zero bits follow it up to the stored data size (8 after the extents, 40 from the
    // count), which readers framing by that size skip and the outside reader needs.
    auto doc = std::make_shared<CadDocument>();
    auto layout = doc->Layouts()->GetEntry("Layout1");
    ASSERT_TRUE(layout);
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1024}) {
        SCOPED_TRACE(dwg::VersionName(v));
        Probe p(*doc, v);
        auto &r = p.reader.Open(*layout);
        Layout got;
        // The plot settings come first in a layout record. The reader's own routine consumes them,
        // so the reads by hand start at the layout's name.
        p.reader.PlotSettings(got);
        EXPECT_EQ(r.ReadVariableText(), "Layout1");
        EXPECT_EQ(r.ReadBitLong(), layout->TabOrder());
        // From here to the maximum extents the fields are read only to move on. Their kinds and
        // order must match the record exactly, and the comparison of the extents after them shows
        // whether they did.
        r.ReadBitShort();
        r.Read3BitDouble();
        r.Read2RawDouble();
        r.Read2RawDouble();
        for (int i = 0; i < 3; ++i) r.Read3BitDouble();
        r.ReadBitDouble();
        r.ReadBitShort();
        r.Read3BitDouble();
        EXPECT_EQ(r.Read3BitDouble(), layout->MaxExtents());
        // The distance to the handle data is measured from here, after the extents and before the
        // viewport count, so it includes the count where there is one.
        const int64_t countAt = r.PositionInBits();
        if (v >= ACadVersion::AC1018) {
            EXPECT_EQ(r.ReadBitLong(), 1);
        }
        // The data size is not found in the same place from R2010, so that version is checked only
        // as far as the count.
        if (v >= ACadVersion::AC1024) continue;
        const int64_t end = HandleDataStart(p.section, v, layout->Handle());
        // In R14 and R2000 all 8 bits are padding. In R2004 a count of 1 takes 10 of the 40 bits,
        // a 2-bit prefix and one byte, which leaves 30 zero bits. The loop below reads each
        // remaining bit up to the handle data.
        EXPECT_EQ(end, countAt + (v >= ACadVersion::AC1018 ? 40 : 8));
        while (r.PositionInBits() < end) EXPECT_FALSE(r.ReadBit());
    }
}

// A layout with no block must still get a record rather than be dropped. The base UCS coming back
// by name, and no named UCS appearing, shows that the null block does not shift the record's other
// references.
TEST(DwgLayoutRecords, LayoutWithoutBlockIsWrittenWithANullBlock)
{
    CadDocument doc;
    auto layout = std::make_shared<Layout>();
    layout->SetName("Loose");
    layout->SetUcsOrthographicType(OrthographicType::Top);
    auto ucs = std::make_shared<UCS>("Base");
    doc.UCSs()->Add(ucs);
    layout->SetBaseUCS(ucs);
    doc.Layouts()->Add(layout);
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(v));
        Probe p(doc, v);
        ASSERT_TRUE(p.section.map.count(layout->Handle()));
        auto back = RoundTrip(doc, v);
        auto got = back->Layouts()->GetEntry("Loose");
        ASSERT_TRUE(got);
        ASSERT_TRUE(got->BaseUCS());
        EXPECT_EQ(got->BaseUCS()->Name(), "Base");
        EXPECT_FALSE(got->GetUCS());
    }
}

// ---- typed values and GUIDs -------------------------------------------------------------------

namespace {

// Writes values through the writer's routines into one record's data and reads them back.
class ValueWriter : public dwg::DwgObjectWriter {
public:
    ValueWriter(CadDocument &doc)
        : DwgObjectWriter(std::make_shared<io::MemoryStream>(), doc, io::TextEncoding::Windows1252())
    {
        _writer->ResetStream();
    }
    void Value(const CadValue &v) { writeCadValue(v); }
    void Guid(const entities::Guid &g) { writeGuid(g); }
    std::vector<uint8_t> Bytes()
    {
        // Bit-coded values can end inside a byte, so the writer finishes its last byte before the
        // bytes are copied out.
        _writer->WriteSpearShift();
        return _msmain->ToArray();
    }
};

class ValueReader : public dwg::DwgObjectReader {
public:
    ValueReader(CadDocument &doc, dwg::DwgDocumentBuilder &builder, const std::vector<uint8_t> &bytes, ACadVersion v)
        : DwgObjectReader(v, builder,
                          dwg::DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(bytes),
                                                                    io::TextEncoding::Windows1252()),
                          {}, {}, doc.Classes())
    {
        // The reading routines work on the current record's readers, and here no record is ever
        // opened. They are set by hand instead, on a fresh stream at the first bit of the value.
        _objectReader = dwg::DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(bytes),
                                                                    io::TextEncoding::Windows1252());
        // One reader serves for all three parts, so whatever is read through the merged reader
        // advances the same position.
        _mergedReaders = std::make_shared<dwg::DwgMergedReader>(_objectReader, _objectReader, _objectReader);
        // The end is counted in bits: 16 bytes of GUID, for example, give 128. It takes the place
        // of the limit that an opened record would set.
        _recordEndBits = int64_t(bytes.size()) * 8;
    }
    std::shared_ptr<CadValue> Value()
    {
        auto v = std::make_shared<CadValue>();
        readCadValue(v);
        return v;
    }
    entities::Guid Guid() { return readGuid(); }
};

std::vector<uint8_t> Written(ACadVersion v, const CadValue &value)
{
    // The writer takes its version from the document, so each call makes one of the wanted
    // version.
    CadDocument doc(v);
    ValueWriter w(doc);
    w.Value(value);
    return w.Bytes();
}

// Everything read back from bytes written in the version (before R2007: one stream).
std::shared_ptr<CadValue> ReadBack(ACadVersion v, const CadValue &value)
{
    CadDocument doc(v);
    CadDocument target(false);
    dwg::DwgDocumentBuilder builder(v, target, {});
    ValueReader r(doc, builder, Written(v, value), v);
    return r.Value();
}

} // namespace

TEST(DwgCadValue, StringsAreCountedWithTheirTerminator)
{
    CadValue abc;
    abc.SetValue(std::string("abc"), CadValueType::String);
    {
        auto bytes = Written(ACadVersion::AC1021, abc);
        auto r = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1021, std::make_shared<io::MemoryStream>(bytes),
                                                            io::TextEncoding::Windows1252());
        // R2007 begins a value with flags. Earlier versions start at the type, as the R2004 reads
        // in this file do.
        EXPECT_EQ(r->ReadBitLong(), 0);  // flags
        EXPECT_EQ(r->ReadBitLong(), 4);  // type
        // The size is in bytes and includes the terminator: (3 + 1) characters of 2 bytes each.
        EXPECT_EQ(r->ReadBitLong(), 8);
        EXPECT_EQ(r->ReadBytes(8), (io::Bytes{'a', 0, 'b', 0, 'c', 0, 0, 0}));
    }
    // Before R2007 the terminator is one byte, and it is not part of the text read back.
    auto back = ReadBack(ACadVersion::AC1018, abc);
    EXPECT_EQ(std::get<std::string>(back->Value()), "abc");
    // Writing the value that was read is the real check: a terminator left in the text would make
    // it one character longer with every pass.
    auto twice = ReadBack(ACadVersion::AC1018, *back);
    EXPECT_EQ(std::get<std::string>(twice->Value()), "abc");

    CadValue empty;
    empty.SetValue(std::string(), CadValueType::String);
    auto bytes = Written(ACadVersion::AC1018, empty);
    auto r = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018, std::make_shared<io::MemoryStream>(bytes),
                                                        io::TextEncoding::Windows1252());
    EXPECT_EQ(r->ReadBitLong(), 4);
    // An empty string is written with size 0 and has no terminator, unlike "abc".
    EXPECT_EQ(r->ReadBitLong(), 0);
    EXPECT_EQ(std::get<std::string>(ReadBack(ACadVersion::AC1018, empty)->Value()), "");
}

TEST(DwgCadValue, DatesBeforeR2007AreUtcSecondsSince1970)
{
    const char *old = std::getenv("TZ");
    // The value is copied because the pointer from getenv may no longer be valid once setenv has
    // run. Afterwards the pointer is only tested for null.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    CadValue date;
    date.SetValue(CadDateTime{2001, 9, 9, 1, 46, 40, 0}, CadValueType::Date);
    auto bytes = Written(ACadVersion::AC1018, date);
    auto r = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018, std::make_shared<io::MemoryStream>(bytes),
                                                        io::TextEncoding::Windows1252());
    EXPECT_EQ(r->ReadBitLong(), 8);
    EXPECT_EQ(r->ReadBitLong(), 8);
    // The date is 1,000,000,000 seconds after the start of 1970, or 0x3B9ACA00, stored in 8 bytes
    // with the highest first.
    EXPECT_EQ(r->ReadBytes(8), (io::Bytes{0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x00}));
    EXPECT_EQ(std::get<CadDateTime>(ReadBack(ACadVersion::AC1018, date)->Value()), (CadDateTime{2001, 9, 9, 1, 46, 40, 0}));
    // Dates are UTC whatever the time zone: the same bytes, and a file's instant reads as UTC
    // (read as local time it moved by the zone's offset).
    setenv("TZ", "CET-1", 1);
    tzset();
    bytes = Written(ACadVersion::AC1018, date);
    r = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1018, std::make_shared<io::MemoryStream>(bytes),
                                                   io::TextEncoding::Windows1252());
    r->ReadBitLong();
    r->ReadBitLong();
    EXPECT_EQ(r->ReadBytes(8), (io::Bytes{0, 0, 0, 0, 0x3B, 0x9A, 0xCA, 0x00}));
    auto back = ReadBack(ACadVersion::AC1018, date);
    EXPECT_EQ(std::get<CadDateTime>(back->Value()), (CadDateTime{2001, 9, 9, 1, 46, 40, 0}));
    EXPECT_EQ(std::get<CadDateTime>(ReadBack(ACadVersion::AC1018, *back)->Value()),
              (CadDateTime{2001, 9, 9, 1, 46, 40, 0}));
    // Before 1970 too.
    CadValue early;
    // One second before 1970 is -1, which needs a signed count and is also the value the C time
    // functions return on failure. It must still be read as a date.
    early.SetValue(CadDateTime{1969, 12, 31, 23, 59, 59, 0}, CadValueType::Date);
    EXPECT_EQ(std::get<CadDateTime>(ReadBack(ACadVersion::AC1015, early)->Value()), (CadDateTime{1969, 12, 31, 23, 59, 59, 0}));
    // Restores the environment for the tests that follow in the same process. A variable that was
    // not set is removed again, as an empty TZ is not the same as none.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();

    // R2007 and later: the 16-byte form with the day of the week (a Sunday).
    bytes = Written(ACadVersion::AC1021, date);
    r = dwg::DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1021, std::make_shared<io::MemoryStream>(bytes),
                                                   io::TextEncoding::Windows1252());
    r->ReadBitLong();
    EXPECT_EQ(r->ReadBitLong(), 8);
    EXPECT_EQ(r->ReadBitLong(), 16);
    // Eight little-endian shorts: year 0x07D1 = 2001, month 9, weekday 0 for Sunday, day 9, then
    // 1, 46 and 40 for the time and 0 for the milliseconds.
    EXPECT_EQ(r->ReadBytes(16), (io::Bytes{0xD1, 0x07, 9, 0, 0, 0, 9, 0, 1, 0, 46, 0, 40, 0, 0, 0}));
}

TEST(DwgCadValue, OtherKindsAndTheGuid)
{
    CadValue point;
    point.SetValue(math::XY(1.5, -2), CadValueType::Point2D);
    EXPECT_EQ(std::get<math::XY>(ReadBack(ACadVersion::AC1015, point)->Value()), math::XY(1.5, -2));
    CadValue none;
    // Only the type is set, so the value has a kind but no content, and it has to come back empty
    // rather than as the point 0, 0.
    none.ValueType = CadValueType::Point2D;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ReadBack(ACadVersion::AC1015, none)->Value()));
    CadValue number;
    number.SetValue(42, CadValueType::Long);
    EXPECT_EQ(std::get<int32_t>(ReadBack(ACadVersion::AC1015, number)->Value()), 42);
    CadValue buffer;
    buffer.ValueType = CadValueType::Buffer;
    // A buffer value is refused with an exception, so no bytes are produced for it.
    EXPECT_THROW(Written(ACadVersion::AC1015, buffer), CadException);

    CadDocument doc(ACadVersion::AC1018);
    entities::Guid guid;
    // The bytes run 0x11, 0x22 up to 0xFF, and the last, 0x110, is cut to 0x10. All sixteen
    // differ, so any two swapped by the GUID's mixed byte order would fail the comparison.
    for (int i = 0; i < 16; ++i) guid.Bytes[i] = static_cast<uint8_t>(0x11 * (i + 1));
    ValueWriter w(doc);
    w.Guid(guid);
    CadDocument target(false);
    dwg::DwgDocumentBuilder builder(ACadVersion::AC1018, target, {});
    ValueReader r(doc, builder, w.Bytes(), ACadVersion::AC1018);
    EXPECT_EQ(r.Guid(), guid);
}
