// The objects section's core: record framing, the reading loop and its failure policy, the
// common object and entity data, extended data, proxies and what the writer leaves out.
#include "dwg_object_support.h"

#include "document/app_id.h"
#include "document/cad_dictionary.h"
#include "document/line_type.h"
#include "dwg/crc.h"
#include "entities/proxy_entity.h"
#include "entities/unknown_entity.h"
#include "io/cad_exception.h"
#include "io/templates/cad_entity_template.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ostrel;
using namespace ostrel::dwg;
using document::ACadVersion;
using document::ObjectType;
using io::Bytes;

namespace {

// A placeholder that reports another object type, to frame records of any type.
class TypedPlaceHolder : public document::AcdbPlaceHolder {
public:
    // Only the reported type changes; the content stays that of a placeholder. The record is thus
    // framed correctly while its type number leads the reader elsewhere.
    TypedPlaceHolder(ObjectType type, uint64_t handle) : type_(type) { SetHandle(handle); }
    ObjectType GetObjectType() const override { return type_; }

private:
    ObjectType type_;
};

// The counterpart for entities, needed because a class marked as an entity must have a record with
// common entity data.
class TypedProxyEntity : public entities::ProxyEntity {
public:
    explicit TypedProxyEntity(ObjectType type) : type_(type) {}
    ObjectType GetObjectType() const override { return type_; }

private:
    ObjectType type_;
};

std::shared_ptr<document::AcdbPlaceHolder> PlaceHolder(uint64_t handle)
{
    // Shared ownership is needed because placeholders are also used as reactors of one another.
    auto p = std::make_shared<document::AcdbPlaceHolder>();
    p->SetHandle(handle);
    return p;
}

// The writer's record routines one by one, over a section of the test.
class CoreWriter : public DwgObjectWriter {
public:
    CoreWriter(std::shared_ptr<io::MemoryStream> stream, document::CadDocument &document)
        : DwgObjectWriter(stream, document, io::TextEncoding::Windows1252())
    {
    }
    // Has to run before the first record. From AC1018 it puts four bytes in front, and the offsets
    // in the map count from the start of the stream, these bytes included.
    void Start() { writeSectionStart(); }
    void Object(document::CadObject &object, const std::function<void(IDwgStreamWriter &)> &extra = {})
    {
        ASSERT_TRUE(writeCommonNonEntityData(object));
        // An empty function means no fields beyond the common data. Calling it without this test
        // would throw std::bad_function_call.
        if (extra) extra(*_writer);
        registerObject(object);
    }
    // Goes through the writer's own choice of routine, unlike Object, which frames whatever it is
    // given. Use this one to see whether an object is left out.
    void WriteObject(document::CadObject &object) { writeObject(object); }
    void Entity(entities::Entity &entity, const entities::Entity *prev = nullptr, const entities::Entity *next = nullptr)
    {
        // The links must be set before writeEntity runs. A null pointer marks the first or last
        // entity of the chain.
        _prev = prev;
        _next = next;
        writeEntity(entity);
    }
    // Gives access to the fields of a record put together by hand. Such a record has to be closed
    // with Register afterwards.
    IDwgStreamWriter &Writer() { return *_writer; }
    void Register(document::CadObject &object) { registerObject(object); }
};

// The source document, the stream and the writer over both. The writer refers to the document, so
// Source stands before it and is destroyed after it.
struct Section {
    std::shared_ptr<document::CadDocument> Source = std::make_shared<document::CadDocument>();
    std::shared_ptr<io::MemoryStream> Stream = std::make_shared<io::MemoryStream>();
    std::unique_ptr<CoreWriter> Writer;
    std::vector<std::string> WriteNotes;

    explicit Section(ACadVersion version)
    {
        // The writer is given no version of its own, so the header must carry the right one before
        // the writer is constructed.
        Source->Header()->SetVersion(version);
        Writer = std::make_unique<CoreWriter>(Stream, *Source);
        // Listening starts before the section start is written, so notes from that step are not
        // missed.
        dwg_test::Collect(Writer->OnNotification, WriteNotes);
        Writer->Start();
    }
};

// Keeps the result of a reading together. The builder works on Document, so a template is valid to
// inspect for as long as this object is held.
struct ReadBack {
    std::shared_ptr<document::CadDocument> Document = std::make_shared<document::CadDocument>(false);
    std::unique_ptr<DwgDocumentBuilder> Builder;
    std::vector<std::string> Notes;

    // Returns null for a handle that has not been read, which is how the tests ask whether the
    // walk reached a record.
    template <class T = io::CadTemplate>
    std::shared_ptr<T> Template(uint64_t handle) const
    {
        std::shared_ptr<T> t;
        Builder->TryGetObjectTemplate(handle, t);
        return t;
    }
    // Compares the whole note. Wording, numbers and closing full stop all have to match.
    bool Noted(const std::string &text) const
    {
        for (const auto &n : Notes)
            if (n == text) return true;
        return false;
    }
};

// Reads from the given start handles and follows the references found on the way. Offsets and
// classes are taken directly from the writing side, so the tests need no map or classes section.
std::unique_ptr<ReadBack> Read(const Section &section, std::deque<uint64_t> start, bool failsafe = false)
{
    // The result lives on the heap because the collectors append to its Notes while reading goes
    // on; that list must stay at one address until the caller has it.
    auto back = std::make_unique<ReadBack>();
    const ACadVersion version = section.Source->Header()->Version();
    DwgReaderConfiguration configuration;
    configuration.Failsafe = failsafe;
    back->Builder = std::make_unique<DwgDocumentBuilder>(version, *back->Document, configuration);
    dwg_test::Collect(back->Builder->OnNotification, back->Notes);
    // A fresh copy of the bytes starts at position zero and leaves the section as it was, so one
    // section can be read several times.
    auto bytes = std::make_shared<io::MemoryStream>(section.Stream->ToArray());
    DwgObjectReader reader(version, *back->Builder,
                           DwgStreamReaderBase::GetStreamHandler(version, bytes, io::TextEncoding::Windows1252()),
                           std::move(start), section.Writer->Map(), section.Source->Classes());
    dwg_test::Collect(reader.OnNotification, back->Notes);
    reader.Read();
    return back;
}

const ACadVersion kAll[] = {ACadVersion::AC1012, ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018,
                            ACadVersion::AC1021, ACadVersion::AC1024, ACadVersion::AC1027, ACadVersion::AC1032};

} // namespace

TEST(DwgObjectFraming, SizesCheckValuesAndSectionStart)
{
    auto bytesOf = [](const std::function<void(io::Stream &)> &write) {
        io::MemoryStream s;
        write(s);
        return s.ToArray();
    };
    // A size is stored in units of 15 bits, and the top bit says that another unit follows. 0x7FFF
    // is the largest that fits one unit.
    EXPECT_EQ(bytesOf([](auto &s) { DwgObjectWriter::writeSize(s, 0x7FFF); }), (Bytes{0xFF, 0x7F}));
    // The lower 15 bits of 0x8000 are zero, so the first unit is the continuation bit alone, 00
    // 80. The remaining 1 follows as 01 00.
    EXPECT_EQ(bytesOf([](auto &s) { DwgObjectWriter::writeSize(s, 0x8000); }), (Bytes{0x00, 0x80, 0x01, 0x00}));
    for (uint32_t size : {0x7FFFu, 0x8000u, 0x123456u}) {
        auto s = std::make_shared<io::MemoryStream>(bytesOf([&](auto &out) { DwgObjectWriter::writeSize(out, size); }));
        EXPECT_EQ(DwgStreamReaderBase::GetStreamHandler(ACadVersion::AC1015, s)->ReadModularShort(), int32_t(size));
    }
    EXPECT_EQ(bytesOf([](auto &s) { DwgObjectWriter::writeSizeInBits(s, 0); }), (Bytes{0}));
    EXPECT_EQ(bytesOf([](auto &s) { DwgObjectWriter::writeSizeInBits(s, 127); }), (Bytes{0x7F}));
    // Here the units have seven bits. 300 is 2 times 128 plus 44: 0x2C with the continuation bit
    // gives 0xAC, and 0x02 follows.
    EXPECT_EQ(bytesOf([](auto &s) { DwgObjectWriter::writeSizeInBits(s, 300); }), (Bytes{0xAC, 0x02}));

    for (ACadVersion v : kAll) {
        if (v == ACadVersion::AC1012 || v == ACadVersion::AC1021) continue;
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        auto p = PlaceHolder(0x2A);
        section.Writer->Object(*p);
        const Bytes bytes = section.Stream->ToArray();
        const int64_t at = section.Writer->Map().at(0x2A);
        const bool r2004 = v >= ACadVersion::AC1018;
        // The first record starts right behind the four bytes of the section start, or at zero in
        // versions without them.
        EXPECT_EQ(at, r2004 ? 4 : 0);
        if (r2004) {
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xCA, 0x0D, 0x00, 0x00}));
        }
        // MS, (MC,) data, then the CRC-16 of all of it with seed 0xC0C1.
        const size_t size = bytes[at] | bytes[at + 1] << 8;
        // The placeholder's size fits one two-byte unit. From AC1024 a second size follows, whose
        // bytes have the top bit set except for the last; the loop steps past that last one too.
        // With one such byte, head is 3.
        size_t head = 2;
        if (v >= ACadVersion::AC1024)
            while (bytes[at + head++] & 0x80) {}
        const size_t end = at + head + size;
        // Just the two bytes of the check value may come after the data, as this is the only
        // record in the stream.
        ASSERT_EQ(end + 2, bytes.size());
        // The range begins at the size field and ends before the check value itself. A range that
        // began at the data would give another result.
        const uint16_t crc = CRC8StreamHandler::GetCRCValue(0xC0C1, bytes, at, end - at);
        EXPECT_EQ(bytes[end] | bytes[end + 1] << 8, crc);
    }
}

TEST(DwgObjectReading, WalksOutwardFromTheStartHandlesOnce)
{
    for (ACadVersion v : kAll) {
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        // a, b and c refer to one another in circles, d is written but not mentioned by any of
        // them, and 0x99 is mentioned but not written.
        auto a = PlaceHolder(0x10), b = PlaceHolder(0x11), c = PlaceHolder(0x12), d = PlaceHolder(0x13);
        auto dangling = PlaceHolder(0x99);
        a->AddReactor(b);
        a->AddReactor(c);
        b->AddReactor(a);
        b->AddReactor(dangling);
        c->AddReactor(b);
        for (auto *o : {a.get(), b.get(), c.get(), d.get()})
            section.Writer->Object(*o);
        // The start handle is given twice, and the circles lead back to it as well. The reader
        // must still come to an end and read the records without complaint.
        auto back = Read(section, {0x10, 0x10});
        EXPECT_TRUE(back->Template(0x10) && back->Template(0x11) && back->Template(0x12));
        EXPECT_FALSE(back->Template(0x13)) << "no start handle reaches it";
        EXPECT_FALSE(back->Template(0x99));
        // The message after << is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(back->Notes.empty()) << back->Notes.front();
        auto ta = back->Template(0x10);
        // The reactors come back in the order in which they were added.
        EXPECT_EQ(std::vector<uint64_t>(ta->ReactorsHandles.begin(), ta->ReactorsHandles.end()),
                  (std::vector<uint64_t>{0x11, 0x12}));
        EXPECT_FALSE(ta->XDictHandle);
        EXPECT_TRUE(std::dynamic_pointer_cast<document::AcdbPlaceHolder>(ta->CadObject));
    }
}

TEST(DwgObjectReading, TypesWithoutReaderAndClasses)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        // Number 500 is listed as an object and 501 as an entity, while 777 is left out on
        // purpose. UNKNOW_9 needs no class, being one of the fixed types.
        auto object = std::make_shared<document::DxfClass>();
        object->DxfName = "KV_THING";
        object->ClassNumber = 500;
        section.Source->Classes().Add(object);
        auto entity = std::make_shared<document::DxfClass>();
        entity->DxfName = "KV_SHAPE";
        entity->ClassNumber = 501;
        entity->SetIsAnEntity(true);
        section.Source->Classes().Add(entity);

        TypedPlaceHolder nine(ObjectType::UNKNOW_9, 0x20), thing(static_cast<ObjectType>(500), 0x21),
            missing(static_cast<ObjectType>(777), 0x23);
        TypedProxyEntity shape(static_cast<ObjectType>(501));
        shape.SetHandle(0x22);
        section.Writer->Object(nine);
        section.Writer->Object(thing);
        // Written by way of Entity, because class 501 is flagged as an entity and the reader will
        // expect common entity data.
        section.Writer->Entity(shape);
        section.Writer->Object(missing);
        auto back = Read(section, {0x20, 0x21, 0x22, 0x23});
        EXPECT_FALSE(back->Template(0x20));
        EXPECT_TRUE(back->Noted("Object type not implemented: UNKNOW_9"));
        auto t = back->Template(0x21);
        ASSERT_TRUE(t);
        EXPECT_TRUE(std::dynamic_pointer_cast<document::UnknownNonGraphicalObject>(t->CadObject));
        // The very same class object is expected, since Read hands the reader the class list of
        // the source document.
        EXPECT_EQ(t->DxfClass, object);
        EXPECT_TRUE(back->Noted("Unlisted object with DXF name KV_THING has been read as an UnknownNonGraphicalObject"));
        auto e = back->Template<io::CadEntityTemplate>(0x22);
        ASSERT_TRUE(e);
        EXPECT_TRUE(std::dynamic_pointer_cast<entities::UnknownEntity>(e->CadObject));
        EXPECT_EQ(e->DxfClass, entity);
        EXPECT_TRUE(back->Noted("Unlisted object with DXF name KV_SHAPE has been read as an UnknownEntity"));
        // Without a class entry the reader cannot tell whether the record is an entity, so no
        // template is made and the note gives the number.
        EXPECT_FALSE(back->Template(0x23));
        EXPECT_TRUE(back->Noted("Class number 777 not found in classes dictionary."));
    }
}

TEST(DwgObjectReading, FailsafeReportsTheRecordAndGoesOn)
{
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1018, ACadVersion::AC1024}) {
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        // A layer control object claiming a million entries: more than the record holds.
        TypedPlaceHolder control(ObjectType::LAYER_CONTROL_OBJ, 0x40);
        // The count is followed by no entries, so the reader runs out of data while it looks for
        // the first ones.
        section.Writer->Object(control, [](IDwgStreamWriter &w) { w.WriteBitLong(1000000); });
        auto next = PlaceHolder(0x41);
        section.Writer->Object(*next);
        auto on = Read(section, {0x40, 0x41}, true);
        // The note gives the handle in decimal: 0x40 is 64.
        EXPECT_TRUE(on->Noted("Could not read LAYER_CONTROL_OBJ with handle: 64"));
        EXPECT_TRUE(on->Template(0x41)) << "the walk goes on";
        // The same bytes without failsafe: the failure leaves Read as an exception and the second
        // record is not returned.
        EXPECT_THROW(Read(section, {0x40, 0x41}, false), CadException);
    }
}

TEST(DwgObjectCommonData, EntityLinksLineTypesAndModes)
{
    for (ACadVersion v : kAll) {
        SCOPED_TRACE(VersionName(v));
        const bool links = v < ACadVersion::AC1018;
        Section section(v);
        // The two names differ only in case. The first is expected as flag 2 without a handle, the
        // second as flag 3 with its handle, so the comparison must respect case.
        auto continuous = std::make_shared<document::LineType>("Continuous");
        continuous->SetHandle(0x50);
        auto upper = std::make_shared<document::LineType>("CONTINUOUS");
        upper->SetHandle(0x51);
        entities::ProxyEntity e1, e2, e3;
        e1.SetHandle(0x60);
        e2.SetHandle(0x61);
        e3.SetHandle(0x62);
        e1.SetLineType(continuous);
        e2.SetLineType(upper);
        e2.SetLineTypeScale(2.5);
        e2.SetIsInvisible(true);
        // The handles are consecutive, so the neighbours of e2 are exactly its handle minus one
        // and plus one. This is the case in which no links need to be stored.
        section.Writer->Entity(e1, nullptr, &e2);
        section.Writer->Entity(e2, &e1, &e3);
        section.Writer->Entity(e3, &e2, nullptr);

        // Only the middle one is asked for: without links its neighbours h-1 and h+1 follow.
        auto back = Read(section, {0x61});
        auto t2 = back->Template<io::CadEntityTemplate>(0x61);
        ASSERT_TRUE(t2);
        // Before AC1018 the walk goes from the middle entity to both neighbours. Later versions
        // keep no chain in the entity, so neither of them is reached.
        EXPECT_EQ(bool(back->Template(0x60)), links);
        EXPECT_EQ(bool(back->Template(0x62)), links);
        EXPECT_EQ(t2->CadObject->Handle(), 0x61u);
        EXPECT_EQ(t2->Typed()->LineTypeScale(), 2.5);
        EXPECT_TRUE(t2->Typed()->IsInvisible());
        EXPECT_EQ(t2->EntityMode, 0);
        EXPECT_FALSE(t2->PrevEntity) << "no links: the neighbours are h-1 and h+1";
        if (v >= ACadVersion::AC1015) {
            EXPECT_EQ(t2->LtypeFlags, 3);
            EXPECT_EQ(t2->LineTypeHandle, 0x51u);
            auto t1 = Read(section, {0x60})->Template<io::CadEntityTemplate>(0x60);
            ASSERT_TRUE(t1);
            EXPECT_EQ(t1->LtypeFlags, 2);
            EXPECT_FALSE(t1->LineTypeHandle);
            if (links) {
                // e1 has no predecessor, so the rule of adjacent handles does not hold for it.
                // Both links are stored, the missing one as zero.
                EXPECT_EQ(t1->PrevEntity, 0u);
                EXPECT_EQ(t1->NextEntity, 0x61u);
            }
        } else {
            // AC1012 and AC1014 are checked for the handle alone, which must be there for a line
            // type that is not the standard one.
            EXPECT_EQ(t2->LineTypeHandle, 0x51u);
        }
    }
}

TEST(DwgObjectCommonData, ExtendedData)
{
    using namespace document;
    for (ACadVersion v : kAll) {
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        auto app = std::make_shared<AppId>("KV_APP");
        // The data read back are looked up by the handle of the application, so each one needs a
        // handle of its own.
        app->SetHandle(0x70);
        auto big = std::make_shared<AppId>("KV_BIG");
        big->SetHandle(0x71);
        auto p = PlaceHolder(0x72);
        std::vector<uint8_t> chunk(600);
        // The values run from 0 to 255 and start again, so pieces joined in the wrong order would
        // not equal the original.
        for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i);
        // The text has two characters beyond ASCII, which must survive the code page of the older
        // versions as well as Unicode. The control strings open and close a group around the other
        // items.
        p->ExtendedData().Add(app, ExtendedData({std::make_shared<ExtendedDataString>("Gr\xC3\xBC\xC3\x9F"),
                                                 std::make_shared<ExtendedDataControlString>(false),
                                                 std::make_shared<ExtendedDataInteger16>(int16_t(-7)),
                                                 std::make_shared<ExtendedDataInteger32>(123456),
                                                 std::make_shared<ExtendedDataReal>(1.25),
                                                 std::make_shared<ExtendedDataScale>(3.0),
                                                 std::make_shared<ExtendedDataCoordinate>(math::XYZ{1, 2, 3}),
                                                 std::make_shared<ExtendedDataDirection>(math::XYZ{0, 0, 1}),
                                                 std::make_shared<ExtendedDataBinaryChunk>(chunk),
                                                 std::make_shared<ExtendedDataControlString>(true)}));
        // The size in front of a block is a bit short, which cannot hold 40000. The block of this
        // application is dropped with a note, and that of the first application stays.
        p->ExtendedData().Add(big, ExtendedData({std::make_shared<ExtendedDataBinaryChunk>(std::vector<uint8_t>(40000, 1))}));
        auto plain = PlaceHolder(0x73);
        section.Writer->Object(*p);
        section.Writer->Object(*plain);
        EXPECT_EQ(section.WriteNotes.size(), 1u);
        if (!section.WriteNotes.empty()) {
            EXPECT_EQ(section.WriteNotes[0].rfind("Extended data of the application KV_BIG", 0), 0u);
        }

        auto back = Read(section, {0x72, 0x73});
        auto t = back->Template(0x72);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->EDataTemplate.Find(0x70));
        EXPECT_FALSE(t->EDataTemplate.Find(0x71)) << "a block over 32767 bytes is left out";
        const auto &records = *t->EDataTemplate.Find(0x70);
        ASSERT_EQ(records.size(), 12u) << "the 600-byte chunk arrives as 255 + 255 + 90";
        EXPECT_EQ(std::dynamic_pointer_cast<ExtendedDataString>(records[0])->Value(), "Gr\xC3\xBC\xC3\x9F");
        EXPECT_FALSE(std::dynamic_pointer_cast<ExtendedDataControlString>(records[1])->IsClosing());
        EXPECT_EQ(std::dynamic_pointer_cast<ExtendedDataInteger16>(records[2])->Value(), -7);
        EXPECT_EQ(std::dynamic_pointer_cast<ExtendedDataInteger32>(records[3])->Value(), 123456);
        EXPECT_EQ(std::dynamic_pointer_cast<ExtendedDataReal>(records[4])->Value(), 1.25);
        EXPECT_EQ(std::dynamic_pointer_cast<ExtendedDataScale>(records[5])->Value(), 3.0);
        EXPECT_EQ(std::dynamic_pointer_cast<ExtendedDataCoordinate>(records[6])->Value().Y, 2.0);
        EXPECT_EQ(std::dynamic_pointer_cast<ExtendedDataDirection>(records[7])->Value().Z, 1.0);
        std::vector<uint8_t> joined;
        // The three pieces stand at 8, 9 and 10, where the source had a single item; the closing
        // control string has moved from 9 to 11.
        for (int i = 8; i < 11; ++i) {
            const auto part = std::dynamic_pointer_cast<ExtendedDataBinaryChunk>(records[i])->Value();
            EXPECT_LE(part.size(), 255u);
            joined.insert(joined.end(), part.begin(), part.end());
        }
        EXPECT_EQ(joined, chunk);
        EXPECT_TRUE(std::dynamic_pointer_cast<ExtendedDataControlString>(records[11])->IsClosing());
        // The record after the long one must still be read, and without data taken over from its
        // neighbour.
        EXPECT_EQ(back->Template(0x73)->EDataTemplate.Count(), 0u);
    }
}

TEST(DwgObjectCommonData, NoExtendedDataIsOneZeroAndUnknownCodesAreSkipped)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        auto p = PlaceHolder(0x80);
        section.Writer->Object(*p);
        // The record's main data: type, (RL size,) handle, then BS 0 and the reactor count.
        auto bytes = std::make_shared<io::MemoryStream>(section.Stream->ToArray());
        auto r = DwgStreamReaderBase::GetStreamHandler(v, bytes);
        // The map gives the byte offset of the record, which also steps over the section start in
        // AC1032.
        r->SetPosition(section.Writer->Map().at(0x80));
        r->ReadModularShort();
        if (v >= ACadVersion::AC1024) r->ReadModularChar();
        EXPECT_EQ(r->ReadObjectType(), ObjectType::ACDBPLACEHOLDER);
        if (v < ACadVersion::AC1024) r->ReadRawLong();
        EXPECT_EQ(r->HandleReference(), 0x80u);
        EXPECT_EQ(r->ReadBitShort(), 0);
        EXPECT_EQ(r->ReadBitLong(), 0);

        // A block whose second item has a code the format does not know: the first is kept.
        Section odd(v);
        auto q = PlaceHolder(0x81);
        auto &w = odd.Writer->Writer();
        // Clears what an earlier record may have left in the writer. The fields below must follow
        // in exactly the order the reader takes them.
        w.ResetStream();
        w.WriteObjectType(ObjectType::ACDBPLACEHOLDER);
        if (v < ACadVersion::AC1024) w.SavePositonForSize();
        // Main() puts the handle among the main data, where the reader looks for the record's own
        // handle and that of the application. The references written without it belong to the
        // handle data.
        w.Main().HandleReference(0x81);
        w.WriteBitShort(6);
        w.Main().HandleReference(document::DwgReferenceType::HardPointer, 0x70);
        // Six bytes, as announced above: code 70 with the two-byte value 5, then code 99, which
        // the reader reports as 1000 plus 99. The rest of the block has to be skipped, so that the
        // zero after it ends the data.
        w.WriteBytes(Bytes{70, 5, 0, 99, 1, 2});
        w.WriteBitShort(0);
        w.HandleReference(document::DwgReferenceType::SoftPointer, uint64_t(0));
        w.WriteBitLong(0);
        // From AC1018 a set bit says that there is no extension dictionary and no handle follows.
        // Older versions store a null handle instead.
        if (v >= ACadVersion::AC1018) w.WriteBit(true);
        else w.HandleReference(document::DwgReferenceType::HardOwnership, uint64_t(0));
        if (v >= ACadVersion::AC1027) w.WriteBit(false);
        // The placeholder serves just to enter the record in the map, so its handle must be the
        // 0x81 written above.
        odd.Writer->Register(*q);
        auto back = Read(odd, {0x81});
        auto t = back->Template(0x81);
        ASSERT_TRUE(t);
        EXPECT_TRUE(back->Noted("Unknown code for extended data: 1099"));
        ASSERT_TRUE(t->EDataTemplate.Find(0x70));
        EXPECT_EQ(t->EDataTemplate.Find(0x70)->size(), 1u);
    }
}

TEST(DwgObjectWriting, ObjectsWithoutTypeOrWriterAreLeftOutAndReferencedAsNull)
{
    for (ACadVersion v : {ACadVersion::AC1015, ACadVersion::AC1018}) {
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        // Without a class the object has no type number that could be written, so it cannot get a
        // record.
        auto unknown = std::make_shared<document::UnknownNonGraphicalObject>(nullptr);
        unknown->SetHandle(0x90);
        auto dictionary = std::make_shared<document::CadDictionary>();
        // The dictionary gets a handle but is not written in this test. The reference to it
        // depends on whether its type has a writer, not on whether its record is in the section.
        dictionary->SetHandle(0x91);
        auto p = PlaceHolder(0x92);
        p->AddReactor(unknown);
        p->SetXDictionary(dictionary);
        section.Writer->Object(*p);
        section.Writer->WriteObject(*unknown);
        // Nothing may be entered in the map, as an entry would lead a reader to a record that does
        // not exist.
        EXPECT_FALSE(section.Writer->Map().count(0x90));
        auto back = Read(section, {0x92});
        auto t = back->Template(0x92);
        ASSERT_TRUE(t);
        // The reactor was the unwritten object, so no handle of it may reach the reader.
        EXPECT_EQ(t->ReactorsHandles.Count(), 0u);
        // A dictionary has a writer: the extension dictionary stays referenced.
        EXPECT_EQ(t->XDictHandle.value_or(0), 0x91u);
    }
}

TEST(DwgObjectRecords, ProxyEntityFields)
{
    for (ACadVersion v : {ACadVersion::AC1014, ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(VersionName(v));
        Section section(v);
        auto c = std::make_shared<document::DxfClass>();
        c->DxfName = "KV_PROXY";
        c->CppClassName = "KvProxy";
        // The class number becomes the type of the record, and the reader uses it to find the
        // class again.
        c->ClassNumber = 510;
        c->SetIsAnEntity(true);
        section.Source->Classes().Add(c);
        entities::ProxyEntity proxy;
        proxy.SetHandle(0xA0);
        proxy.SetDxfClass(c);
        // The number is simply carried through the record and need not be one of the named
        // versions.
        proxy.SetVersion(static_cast<ACadVersion>(27));
        proxy.SetMaintenanceVersion(3);
        proxy.SetOriginalDataFormatDxf(true);
        section.Writer->Entity(proxy);
        auto back = Read(section, {0xA0});
        auto t = back->Template<io::CadEntityTemplate>(0xA0);
        ASSERT_TRUE(t);
        auto read = std::dynamic_pointer_cast<entities::ProxyEntity>(t->CadObject);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetDxfClass(), c);
        // For AC1014 the test stops at the class; the version numbers and the format flag are
        // checked from AC1015.
        if (v >= ACadVersion::AC1015) {
            EXPECT_EQ(static_cast<int>(read->Version()), 27);
            EXPECT_EQ(read->MaintenanceVersion(), 3);
            EXPECT_TRUE(read->OriginalDataFormatDxf());
        }
    }
}
