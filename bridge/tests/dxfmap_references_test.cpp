// References through the maps: handles, names and counts of object and collection properties,
// accessors over data members, and header variables.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/book_color.h"
#include "document/cad_header.h"
#include "document/cad_system_variable.h"
#include "document/dxf_map.h"
#include "dxfmap_print.h"

using namespace ostrel;
using namespace ostrel::document;

namespace {

enum class Mode : int16_t { Off = 0, On = 1, Auto = 2 };

// A record with an object reference, a collection, an enum, a character and a date.
class Record : public CadObject {
public:
    // One member serves two rows below: its name is written under 430 and its handle under 340.
    std::shared_ptr<BookColor> Book;
    std::vector<double> Knots;
    Mode Kind = Mode::Off;
    char Separator = '.';
    CadDateTime Created;
    uint8_t Small = 0;
    bool Flag = false;

    std::string ObjectName() const override { return "RECORD"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tests.Record"; }
    // The copy shares Book with the original, since copying a shared_ptr does not copy the object
    // it points to.
    std::shared_ptr<CadObject> Clone() const override { return std::make_shared<Record>(*this); }

    static const ClassDescriptor &DxfDescriptor();
};

// A code may occur just once in the table, or building a map fails with a duplicate key. In the
// Knots row 72 is the code of the count and the trailing 40 is the code of the items. The text
// "Mode" in the Kind row is the type name that appears in error messages.
const PropertyDescriptor kRecordRows[] = {
    {"Book", KindOfMember<&Record::Book>(), {430}, DxfReferenceType::Name,
     FieldAccessor<&Record::Book>()},
    {"BookHandle", KindOfMember<&Record::Book>(), {340}, DxfReferenceType::Handle,
     FieldAccessor<&Record::Book>()},
    {"Knots", KindOfMember<&Record::Knots>(), {72}, DxfReferenceType::Count,
     Accessor<&Record::Knots>(), nullptr, {40}},
    {"Kind", KindOfMember<&Record::Kind>(), {70}, DxfReferenceType::None,
     FieldAccessor<&Record::Kind>(), "Mode"},
    {"Separator", KindOfMember<&Record::Separator>(), {278}, DxfReferenceType::None,
     FieldAccessor<&Record::Separator>()},
    {"Created", KindOfMember<&Record::Created>(), {140}, DxfReferenceType::None,
     FieldAccessor<&Record::Created>()},
    {"Small", KindOfMember<&Record::Small>(), {280}, DxfReferenceType::None,
     FieldAccessor<&Record::Small>()},
    {"Flag", KindOfMember<&Record::Flag>(), {290}, DxfReferenceType::None,
     FieldAccessor<&Record::Flag>()},
};

// Defined outside the class because the rows use pointers to Record's members, which need the
// complete class.
const ClassDescriptor &Record::DxfDescriptor()
{
    static const ClassDescriptor d{"Record", "Ostrel.Tests.Record", "RECORD",
                                   DxfSubClass{"AcDbRecord", false}, &CadObjectDescriptor,
                                   kRecordRows};
    return d;
}

} // namespace

TEST(DxfMapReferencesTest, HandlesNamesAndCountsOfReferences)
{
    // These are settled at compile time, so a change in how member types are classified stops the
    // build before a test can run.
    static_assert(KindOfMember<&Record::Book>() == DxfValueKind::NamedObject);
    static_assert(KindOfMember<&Record::Knots>() == DxfValueKind::Sequence);
    static_assert(KindOfMember<&Record::Kind>() == DxfValueKind::Enum);

    DxfClassMap map = DxfClassMap::Create<Record>();
    Record record;
    // These refer to properties held by map, so map has to outlive them.
    const DxfProperty &name = map.DxfProperties().At(430);
    const DxfProperty &handle = map.DxfProperties().At(340);
    const DxfProperty &knots = map.DxfProperties().At(72);

    // Empty references give empty values and a zero count.
    EXPECT_TRUE(name.GetNamedValue(record).Empty());
    // A missing reference yields an empty value and not handle 0, so a caller can tell that there
    // is nothing to write.
    EXPECT_TRUE(handle.GetRawValue(340, record).Empty());
    EXPECT_EQ(knots.GetCountValue(record), 0);

    // The name comes first and the book second in the constructor, but the named value joins them
    // the other way round: RAL$RAL 1000.
    record.Book = std::make_shared<BookColor>("RAL 1000", "RAL");
    record.Book->SetHandle(0x44);
    record.Knots = {0, 0, 1, 1};
    EXPECT_EQ(name.GetNamedValue(record), DxfValue(std::string("RAL$RAL 1000")));
    EXPECT_EQ(handle.GetRawValue(340, record), DxfValue(uint64_t(0x44)));
    // The count is the number of elements, repeated values included: 0, 0, 1, 1 gives 4.
    EXPECT_EQ(knots.GetCountValue(record), 4);
    // Checked with ASSERT because the next line dereferences the result. A property without item
    // codes gives null, as the name reference shows.
    ASSERT_NE(knots.GetCollectionCodes(), nullptr);
    EXPECT_EQ(knots.GetCollectionCodes()->Values[0], 40);
    EXPECT_EQ(name.GetCollectionCodes(), nullptr);

    // The object form sets an object reference of the right class, refuses another.
    auto other = std::make_shared<BookColor>("X");
    handle.SetValue(340, record, DxfValue(DxfObject(other)));
    EXPECT_EQ(record.Book, other);
    auto wrong = std::make_shared<Record>();
    EXPECT_THROW(handle.SetValue(340, record, DxfValue(DxfObject(wrong))), CadException);
    // The refused object must not disturb the reference set before it.
    EXPECT_EQ(record.Book, other);

    // A name reference on a property that holds no named object.
    try {
        // Code 70 is the enum row. The message combines the row's name, Kind, with its type name,
        // Mode.
        map.DxfProperties().At(70).GetNamedValue(record);
        FAIL();
    } catch (const CadException &e) {
        EXPECT_STREQ(e.what(), "Property Kind for type : Mode does not implement INamedCadObject");
    }
}

TEST(DxfMapReferencesTest, EnumCharByteBoolAndDateConversions)
{
    DxfClassMap map = DxfClassMap::Create<Record>();
    Record record;
    CadObject &object = record;
    map.DxfProperties().At(70).SetValue(70, object, int16_t(2));
    EXPECT_EQ(record.Kind, Mode::Auto);
    // A character is read from a one-character string.
    map.DxfProperties().At(278).SetValue(278, object, std::string(","));
    EXPECT_EQ(record.Separator, ',');
    // A byte takes a 16-bit value as long as it fits: 200 is within 0 to 255, while 300 is refused
    // and not wrapped to 44. Small still holds 200 afterwards.
    map.DxfProperties().At(280).SetValue(280, object, int16_t(200));
    EXPECT_EQ(record.Small, 200);
    EXPECT_THROW(map.DxfProperties().At(280).SetValue(280, object, int16_t(300)), CadException);
    EXPECT_EQ(record.Small, 200);
    map.DxfProperties().At(290).SetValue(290, object, uint8_t(1));
    EXPECT_TRUE(record.Flag);

    record.Created = {2000, 1, 1, 0, 0, 0, 0};
    // A date is given as a day number in a double; midnight on 1 January 2000 is the whole number
    // 2451545.
    EXPECT_EQ(map.DxfProperties().At(140).GetRawValue(140, record), DxfValue(2451545.0));
    // Reading an enum gives an EnumValue with its number, here the 2 set through code 70 above,
    // although it was set from an int16_t.
    EXPECT_EQ(map.DxfProperties().At(70).GetRawValue(70, record),
              DxfValue(EnumValue{"Enum", 2}));
    // Class maps with an object take the raw values of its properties.
    DxfClassMap filled = DxfClassMap::Create(record);
    EXPECT_EQ(filled.DxfProperties().At(280).StoredValue(), DxfValue(uint8_t(200)));
    // Book was not set in this test, so the handle property stores an empty value.
    EXPECT_TRUE(filled.DxfProperties().At(340).StoredValue().Empty());
}

namespace {

// The getters below read this when they are called, so a test changes the variable's value by
// assigning here. The state outlives a test and has to be reset.
std::shared_ptr<BookColor> gCurrent;

const SystemVariableDescriptor kSeed{
    "$HANDSEED", false, DxfValueKind::UInt64, {5}, DxfReferenceType::None,
    [](const CadHeader &h) { return DxfValue(h.HandleSeed()); }, nullptr};
const SystemVariableDescriptor kCurrentName{
    "$CECOLOR", true, DxfValueKind::NamedObject, {8}, DxfReferenceType::Name,
    [](const CadHeader &) { return gCurrent ? DxfValue(DxfObject(gCurrent)) : DxfValue(); },
    nullptr};
// Takes its getter from kCurrentName, so it must stay below that definition: objects at this level
// are initialised in the order they are written. The same holds for kRaw and kCorner.
const SystemVariableDescriptor kCurrentHandle{
    "$CEHANDLE", false, DxfValueKind::NamedObject, {390}, DxfReferenceType::Handle,
    kCurrentName.Get, nullptr};
const SystemVariableDescriptor kCorner{
    "$EXTMIN", false, DxfValueKind::XYZ, {10, 20, 30}, DxfReferenceType::None,
    [](const CadHeader &) { return DxfValue(math::XYZ(1, 2, 3)); }, nullptr};
// Has the same codes and getter as kCorner, so a difference in the results can come from the
// reference type alone.
const SystemVariableDescriptor kRaw{
    "$RAW", false, DxfValueKind::XYZ, {10, 20, 30}, DxfReferenceType::Unprocess, kCorner.Get,
    nullptr};

} // namespace

TEST(DxfMapReferencesTest, HeaderVariablesGiveTheirValuesByReferenceType)
{
    CadHeader header;
    header.SetHandleSeed(0x20);
    EXPECT_EQ(CadSystemVariable(kSeed).GetSystemValue(5, header), DxfValue(uint64_t(0x20)));
    EXPECT_EQ(CadSystemVariable(kSeed).ToString(), "5:$HANDSEED");
    // The variable has three codes and none was chosen in the constructor, so the assigned code is
    // -9999.
    EXPECT_EQ(CadSystemVariable(kCorner).AssignedCode(), -9999);
    // The code picks the component: 20 is the second of 10, 20, 30 and gives Y, 2.0. The
    // unprocessed variable below returns the whole point for the same code.
    EXPECT_EQ(CadSystemVariable(kCorner).GetSystemValue(20, header), DxfValue(2.0));
    EXPECT_EQ(CadSystemVariable(kRaw).GetSystemValue(20, header), DxfValue(math::XYZ(1, 2, 3)));
    // 40 is not one of the variable's codes, so the constructor refuses it.
    EXPECT_THROW(CadSystemVariable(kCorner, 40), CadException);

    gCurrent = nullptr;
    EXPECT_TRUE(CadSystemVariable(kCurrentName).GetSystemValue(8, header).Empty());
    gCurrent = std::make_shared<BookColor>("Blue", "Book");
    gCurrent->SetHandle(0x99);
    EXPECT_EQ(CadSystemVariable(kCurrentName).GetSystemValue(8, header),
              DxfValue(std::string("Book$Blue")));
    // The same object as above, now reduced to its handle because of the descriptor's reference
    // type.
    EXPECT_EQ(CadSystemVariable(kCurrentHandle).GetSystemValue(390, header),
              DxfValue(uint64_t(0x99)));
    // Lets go of the colour so that later tests in this process start without a current one.
    gCurrent = nullptr;
}
