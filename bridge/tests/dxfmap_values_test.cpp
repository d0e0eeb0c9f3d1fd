// Values set and read through the DXF maps: conversions per property type, colours by code,
// assigned codes and the value kinds of group codes.
#include <gtest/gtest.h>

#include "document/dxf_map.h"
#include "dxfmap_print.h"
#include "entities/line.h"
#include "entities/spline.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::document;
using entities::Line;

namespace {

// Follows the marker to its subclass map and the code to the property in it. The pointer from
// FindSubClass is dereferenced unchecked, so the marker must exist in the map. The result refers
// into the map, which has to outlive it.
const DxfProperty &property(const DxfMap &map, const char *marker, int32_t code)
{
    return map.FindSubClass(marker)->DxfProperties().At(code);
}

using test_support::raised;

} // namespace

TEST(DxfMapValuesTest, AssignedCodeOfAThreeCodePropertyIsInvalid)
{
    const PropertyDescriptor &start = *Line::DxfDescriptor().FindProperty("StartPoint");
    // Built without a code, a property with codes 10, 20 and 30 cannot tell which one is meant: it
    // reports -9999 and lists all three in its text, while its group code kind is still known.
    DxfProperty unassigned(start);
    EXPECT_EQ(unassigned.AssignedCode(), -9999);
    EXPECT_EQ(unassigned.ToString(), "10:20:30:StartPoint");
    EXPECT_EQ(unassigned.GroupCode(), GroupCodeValueType::Point3D);
    EXPECT_EQ(DxfProperty(start, 20).AssignedCode(), 20);
    EXPECT_EQ(DxfProperty(*Line::DxfDescriptor().FindProperty("Thickness")).AssignedCode(), 39);

    Line line;
    // The form of SetValue without a code relies on the assigned code. With none it must throw
    // before touching the line, which the start point still at the origin confirms.
    CadException e = raised([&] { unassigned.SetValue(line, 1.0); });
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidOperation);
    EXPECT_STREQ(e.what(), "This property has multiple dxf values assigned or doesn't have a "
                           "default value assigned");
    EXPECT_EQ(line.StartPoint(), math::XYZ(0, 0, 0));

    // Through the assigned code the object form works.
    DxfProperty(start, 20).SetValue(line, 7.0);
    EXPECT_EQ(line.StartPoint(), math::XYZ(0, 7, 0));

    // A code outside the property's own list is refused at construction, here 40 against 10, 20
    // and 30, so an assigned code is one the property really has.
    e = raised([&] { DxfProperty(start, 40); });
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
    EXPECT_STREQ(e.what(), "The DxfCodeValueAttribute does not have match with the code 40");
    EXPECT_EQ(e.ParamName(), "property");
    PropertyDescriptor uncoded{"Nothing", DxfValueKind::Double, {}};
    e = raised([&] { DxfProperty p(uncoded); });
    EXPECT_STREQ(e.what(), "The property does not implement the DxfCodeValueAttribute");
}

TEST(DxfMapValuesTest, TrueColourCodesReadAs0xRRGGBB)
{
    DxfMap map = DxfMap::Create<Line>();
    const DxfProperty &color420 = property(map, "AcDbEntity", 420);
    // The sum is 0xFF8000: 255 in the third byte, 128 in the second, 0 in the lowest. Reading it
    // in the opposite byte order would swap red and blue, and the unequal components make that
    // visible.
    const int32_t bytes = 0 | (128 << 8) | (255 << 16); // lowest byte first: 0, 128, 255

    Line line;
    // The cast to CadObject selects the reader overload; passing the Line itself, as the calls on
    // typed do below, selects the object form. The two accept different codes, so dropping the
    // cast changes what is tested.
    color420.SetValue(420, static_cast<CadObject &>(line), DxfValue(bytes));
    EXPECT_TRUE(line.GetColor().IsTrueColor());
    EXPECT_EQ(line.GetColor().R(), 255);
    EXPECT_EQ(line.GetColor().G(), 128);
    EXPECT_EQ(line.GetColor().B(), 0);

    // Code 90: the reader form takes it, the object form leaves the colour.
    Line reader, typed;
    color420.SetValue(90, static_cast<CadObject &>(reader), DxfValue(bytes));
    EXPECT_EQ(reader.GetColor(), Color(255, 128, 0));
    color420.SetValue(90, typed, DxfValue(bytes));
    EXPECT_EQ(typed.GetColor(), Color::ByLayer);
    color420.SetValue(421, typed, DxfValue(bytes));
    EXPECT_EQ(typed.GetColor(), Color(255, 128, 0));

    // Written back in the form the reader takes: a round trip keeps the colour.
    DxfValue raw = color420.GetRawValue(420, line);
    EXPECT_EQ(raw, DxfValue(bytes));
    Line back;
    color420.SetValue(420, static_cast<CadObject &>(back), raw);
    EXPECT_EQ(back.GetColor(), line.GetColor());
    // A true colour has no index, so asking under 62 gives -1 in 16 bits. The reverse holds below:
    // an index colour asked under 420 gives -1 in 32 bits, and code 63, which is neither, gives an
    // empty value. Code that writes groups must filter these out.
    EXPECT_EQ(color420.GetRawValue(62, line), DxfValue(int16_t(-1)));

    Line indexed;
    indexed.SetColor(Color(int16_t(5)));
    EXPECT_EQ(color420.GetRawValue(420, indexed), DxfValue(int32_t(-1)));
    EXPECT_EQ(color420.GetRawValue(62, indexed), DxfValue(int16_t(5)));
    EXPECT_TRUE(color420.GetRawValue(63, indexed).Empty());
}

TEST(DxfMapValuesTest, ReaderConversionsByPropertyType)
{
    DxfMap map = DxfMap::Create<Line>();
    Line line;
    CadObject &object = line;
    auto set = [&](const char *marker, int32_t code, DxfValue v) {
        // A null marker means the property belongs to the map itself rather than to a subclass, as
        // the handle under code 5 does.
        const DxfClassMap *m = marker ? map.FindSubClass(marker) : nullptr;
        const DxfProperty &p = m ? m->DxfProperties().At(code) : map.DxfProperties().At(code);
        p.SetValue(code, object, v);
    };

    // Vector components by code.
    set("AcDbLine", 10, 1.5);
    set("AcDbLine", 20, 2.5);
    set("AcDbLine", 30, 3.5);
    set("AcDbLine", 31, int16_t(4));
    set("AcDbLine", 220, 1.0);
    EXPECT_EQ(line.StartPoint(), math::XYZ(1.5, 2.5, 3.5));
    EXPECT_EQ(line.EndPoint(), math::XYZ(0, 0, 4));
    // The default normal is (0, 0, 1); setting Y to 1 gives (0, 1, 1), which shows that the
    // component is stored without normalising the vector.
    EXPECT_EQ(line.Normal(), math::XYZ(0, 1, 1));

    // Index colour, transparency, enum, boolean, handle.
    set("AcDbEntity", 62, int16_t(3));
    EXPECT_EQ(line.GetColor(), Color::Green);
    set("AcDbEntity", 440, int32_t(0x02000019));
    // The low byte of 0x02000019 is 25. Taken as opacity out of 255 it is close to 10 percent,
    // which leaves a transparency of 90.
    EXPECT_EQ(line.GetTransparency().Value(), 90);
    set("AcDbEntity", 370, int16_t(211));
    EXPECT_EQ(line.LineWeight(), LineWeightType::W211);
    set("AcDbEntity", 60, int16_t(1));
    EXPECT_TRUE(line.IsInvisible());
    set("AcDbEntity", 48, 2.0);
    EXPECT_EQ(line.LineTypeScale(), 2.0);
    set(nullptr, 5, uint64_t(0x2F));
    EXPECT_EQ(line.Handle(), 0x2Fu);

    // Wrong kinds and ranges fail and leave the property as it was.
    struct Bad {
        const char *marker;
        int32_t code;
        DxfValue value;
        ErrorKind kind;
    };
    // The kind of failure depends on what goes wrong. A colour index must arrive as 16 bits, so
    // the 32-bit 3 is a bad cast, while 300 has the right type but is too large. Text is parsed
    // for the boolean and the vector component, so bad text is a format error. Thickness takes no
    // 16-bit integer, although the component under code 31 did.
    const Bad bad[] = {
        {"AcDbEntity", 62, int32_t(3), ErrorKind::InvalidCast},
        {"AcDbEntity", 62, int16_t(300), ErrorKind::ArgumentOutOfRange},
        {"AcDbEntity", 420, int16_t(3), ErrorKind::InvalidCast},
        {"AcDbEntity", 440, int16_t(0), ErrorKind::InvalidCast},
        {"AcDbEntity", 60, std::string("maybe"), ErrorKind::FormatError},
        {"AcDbLine", 39, int16_t(1), ErrorKind::InvalidCast},
        {"AcDbLine", 10, std::string("x"), ErrorKind::FormatError},
    };
    // All rows act on the same line that holds the values set above, so the checks after the loop
    // show whether a failed call wrote something before it threw.
    for (const Bad &b : bad) {
        CadException e = raised([&] { set(b.marker, b.code, b.value); });
        EXPECT_EQ(e.Kind(), b.kind) << b.code;
    }
    EXPECT_EQ(line.GetColor(), Color::Green);
    EXPECT_EQ(line.GetTransparency().Value(), 90);
    EXPECT_TRUE(line.IsInvisible());
    EXPECT_EQ(line.Thickness(), 0.0);
    EXPECT_EQ(line.StartPoint(), math::XYZ(1.5, 2.5, 3.5));

    // Reference rows take objects; a bare name is refused (readers resolve names first).
    const DxfProperty &layer = property(map, "AcDbEntity", 8);
    EXPECT_EQ(raised([&] { layer.SetValue(8, object, std::string("walls")); }).Kind(),
              ErrorKind::InvalidCast);
    auto walls = std::make_shared<Layer>("walls");
    layer.SetValue(8, object, DxfValue(DxfObject(walls)));
    EXPECT_EQ(line.GetLayer(), walls);
    EXPECT_EQ(layer.GetValue(line), DxfValue(DxfObject(walls)));
}

TEST(DxfMapValuesTest, IntegersOfAnyWidthSetAn32BitProperty)
{
    // A group's integer has the width of its code (71 is 16-bit), not the property's.
    const DxfMap map = DxfMap::Create<entities::Spline>();
    const DxfProperty &degree = property(map, "AcDbSpline", 71);
    struct Case {
        DxfValue value;
        int32_t degree;    // the degree after the assignment
        ErrorKind refused; // InvalidOperation when the value is taken
    };
    // Each integer is judged by its value. 40000 arrives unsigned and must stay 40000, where a
    // detour through a signed 16-bit number would give -25536; 1 << 40 does not fit in 32 bits and
    // is out of range.
    const Case cases[] = {
        {DxfValue(int16_t(2)), 2, ErrorKind::InvalidOperation},
        {DxfValue(int16_t(-7)), -7, ErrorKind::InvalidOperation},
        {DxfValue(uint8_t(200)), 200, ErrorKind::InvalidOperation},
        {DxfValue(uint16_t(40000)), 40000, ErrorKind::InvalidOperation},
        {DxfValue(int32_t(70000)), 70000, ErrorKind::InvalidOperation},
        {DxfValue(int64_t(3)), 3, ErrorKind::InvalidOperation},
        {DxfValue(int64_t(1) << 40), 9, ErrorKind::ArgumentOutOfRange},
        // Other kinds still need the property's type.
        {DxfValue(3.0), 9, ErrorKind::InvalidCast},
        {DxfValue(std::string("3")), 9, ErrorKind::InvalidCast},
    };
    for (const Case &c : cases) {
        entities::Spline spline;
        // No row assigns 9, so finding it afterwards proves that a refused value left the degree
        // alone.
        spline.SetDegree(9);
        CadObject &object = spline;
        if (c.refused == ErrorKind::InvalidOperation)
            degree.SetValue(71, object, c.value);
        else
            EXPECT_EQ(raised([&] { degree.SetValue(71, object, c.value); }).Kind(), c.refused)
                << c.value.ToString();
        EXPECT_EQ(spline.Degree(), c.degree) << c.value.ToString();
    }
}

TEST(DxfMapValuesTest, RawValuesForWriting)
{
    DxfMap map = DxfMap::Create<Line>();
    Line line({1, 2, 3}, {4, 5, 6});
    line.SetHandle(0x1A);
    line.SetTransparency(Transparency(int16_t(50)));
    EXPECT_EQ(property(map, "AcDbLine", 21).GetRawValue(21, line), DxfValue(5.0));
    EXPECT_EQ(property(map, "AcDbLine", 30).GetRawValue(30, line), DxfValue(3.0));
    EXPECT_EQ(property(map, "AcDbLine", 39).GetRawValue(line), DxfValue(0.0));
    EXPECT_EQ(map.DxfProperties().At(5).GetRawValue(5, line), DxfValue(uint64_t(0x1A)));
    // Although the line has a transparency of 50, no raw value comes back for 440, so callers have
    // to check for an empty value before writing.
    EXPECT_TRUE(property(map, "AcDbEntity", 440).GetRawValue(440, line).Empty());
    // No owner: the handle reference is empty.
    EXPECT_TRUE(map.DxfProperties().At(330).GetRawValue(330, line).Empty());
    // GetValue returns an enumeration as an EnumValue holding a type name and the number, not as a
    // plain integer. A writer has to take the number out itself, as the round trip at the end of
    // these tests does.
    EXPECT_EQ(property(map, "AcDbEntity", 370).GetValue(line),
              DxfValue(EnumValue{"Enum", -1}));

    // A handle code on a property that holds no object.
    try {
        property(map, "AcDbLine", 39).GetHandledValue(line);
        FAIL();
    } catch (const CadException &x) {
        EXPECT_EQ(x.Kind(), ErrorKind::InvalidArgument);
        EXPECT_STREQ(x.what(), "Property Thickness for type : Double does not implement "
                               "IHandledCadObject");
    }
}

TEST(DxfMapValuesTest, GroupCodeValueKinds)
{
    using K = GroupCodeValueType;
    struct Row {
        int code;
        K kind;
    };
    // The rows sit at the edges of the code ranges and in the gaps between them: 79 is still Int16
    // and 80 is None, 369 is an ObjectId and 370 an Int16. Code 5 is a handle between the strings
    // 4 and 6. The kind comes from the number alone: 39 counts as Point3D although the thickness
    // stored under it is a Double.
    const Row rows[] = {
        {0, K::String},       {5, K::Handle},         {105, K::Handle},
        {4, K::String},       {6, K::String},         {10, K::Point3D},
        {39, K::Point3D},     {40, K::Double},        {59, K::Double},
        {60, K::Int16},       {79, K::Int16},         {80, K::None},
        {90, K::Int32},       {100, K::String},       {103, K::None},
        {110, K::Double},     {160, K::Int64},        {170, K::Int16},
        {210, K::Double},     {270, K::Int16},        {280, K::Byte},
        {290, K::Bool},       {300, K::String},       {310, K::Chunk},
        {320, K::Handle},     {330, K::ObjectId},     {369, K::ObjectId},
        {370, K::Int16},      {390, K::ObjectId},     {400, K::Int16},
        {410, K::String},     {420, K::Int32},        {430, K::String},
        {440, K::Int32},      {460, K::Double},       {470, K::String},
        {480, K::Handle},     {482, K::None},         {999, K::Comment},
        {1000, K::ExtendedDataString}, {1004, K::ExtendedDataChunk},
        {1005, K::ExtendedDataHandle}, {1010, K::ExtendedDataDouble},
        {1059, K::ExtendedDataDouble}, {1070, K::ExtendedDataInt16},
        {1071, K::ExtendedDataInt32},  {1072, K::None},
        {-1, K::None},        {-9999, K::None},
    };
    for (const Row &r : rows) EXPECT_EQ(GroupCodeValue::TransformValue(r.code), r.kind) << r.code;
    EXPECT_EQ(GroupCodeValue::TransformValue(DxfCode::DimVarHandle), K::Handle);

    EXPECT_TRUE(GroupCodeValue::IsValid(K::Int16, DxfValue(int16_t(1))));
    // The type held must match exactly; a 32-bit 1 is refused although it would fit. Likewise a
    // handle must be unsigned.
    EXPECT_FALSE(GroupCodeValue::IsValid(K::Int16, DxfValue(int32_t(1))));
    EXPECT_TRUE(GroupCodeValue::IsValid(K::Handle, DxfValue(uint64_t(1))));
    EXPECT_FALSE(GroupCodeValue::IsValid(K::Handle, DxfValue(int64_t(1))));
    EXPECT_TRUE(GroupCodeValue::IsValid(DxfCode::LayerName, DxfValue("0")));
    EXPECT_TRUE(GroupCodeValue::IsValid(DxfCode::XCoordinate, DxfValue(math::XYZ(1, 2, 3))));
    EXPECT_FALSE(GroupCodeValue::IsValid(K::None, DxfValue(1.0)));
    EXPECT_FALSE(GroupCodeValue::IsValid(K::Double, DxfValue()));
}

TEST(DxfMapValuesTest, ConversionsOfTheDynamicValue)
{
    EXPECT_EQ(DxfConvert::ToByte(DxfValue(int16_t(255))), 255);
    EXPECT_EQ(DxfConvert::ToByte(DxfValue(2.5)), 2); // half to even
    EXPECT_EQ(DxfConvert::ToByte(DxfValue(std::string(" 7 "))), 7);
    EXPECT_TRUE(DxfConvert::ToBoolean(DxfValue(std::string("true"))));
    EXPECT_FALSE(DxfConvert::ToBoolean(DxfValue(0.0)));
    EXPECT_EQ(DxfConvert::ToChar(DxfValue(std::string("A"))), u'A');
    EXPECT_EQ(DxfConvert::ToChar(DxfValue(int16_t(46))), u'.');
    EXPECT_EQ(DxfConvert::ToUInt16(DxfValue(int32_t(65535))), 65535);
    EXPECT_EQ(DxfConvert::ToDouble(DxfValue(int32_t(-3))), -3.0);
    EXPECT_EQ(DxfConvert::ToUInt64(DxfValue(uint64_t(~0ull))), ~0ull);

    struct Bad {
        DxfValue value;
        int target; // 0 byte, 1 uint16, 2 char, 3 int16
        ErrorKind kind;
    };
    // The first three rows lie one step outside the range of their target. A char can be made from
    // an integer code or a one-character string, but neither from a double nor from two
    // characters. A point and an empty value have no number to convert and are bad casts.
    const Bad bad[] = {
        {DxfValue(int16_t(256)), 0, ErrorKind::ArgumentOutOfRange},
        {DxfValue(int16_t(-1)), 0, ErrorKind::ArgumentOutOfRange},
        {DxfValue(int32_t(65536)), 1, ErrorKind::ArgumentOutOfRange},
        {DxfValue(1.0), 2, ErrorKind::InvalidCast},
        {DxfValue(std::string("ab")), 2, ErrorKind::FormatError},
        {DxfValue(uint64_t(~0ull)), 3, ErrorKind::ArgumentOutOfRange},
        {DxfValue(math::XY(1, 2)), 3, ErrorKind::InvalidCast},
        {DxfValue(), 0, ErrorKind::InvalidCast},
    };
    for (const Bad &b : bad) {
        CadException e = raised([&] {
            switch (b.target) {
            case 0: DxfConvert::ToByte(b.value); break;
            case 1: DxfConvert::ToUInt16(b.value); break;
            case 2: DxfConvert::ToChar(b.value); break;
            default: DxfConvert::ToInt16(b.value); break;
            }
        });
        EXPECT_EQ(e.Kind(), b.kind) << b.value.TypeName();
    }
}

TEST(DxfMapValuesTest, EveryCodeWrittenThroughTheMapReadsBackTheSameLine)
{
    Line source({1.25, -2, 3}, {4, 5e-7, -6});
    source.SetNormal({0, 0.6, 0.8});
    source.SetThickness(0.75);
    source.SetColor(Color(12, 34, 56));
    source.SetLineWeight(LineWeightType::W50);
    source.SetLineTypeScale(3);
    source.SetIsInvisible(true);

    DxfMap map = DxfMap::Create<Line>();
    Line copy;
    int assigned = 0;
    for (const auto &[marker, classMap] : map.SubClasses())
        for (const auto &[code, property] : classMap->DxfProperties()) {
            // Such rows stand for other objects, like the layer under code 8, and need the object
            // itself, which this plain copy of values does not supply.
            if (property->ReferenceType() != DxfReferenceType::None) continue;
            DxfValue raw = property->GetRawValue(code, source);
            if (raw.Empty()) continue;
            // Enumerations are written as their integers of the code's width.
            if (const EnumValue *e = raw.TryGet<EnumValue>()) raw = int16_t(e->Value);
            // The index of a true colour (-1) is not written.
            if (code == 62 && raw == DxfValue(int16_t(-1))) continue;
            property->SetValue(code, static_cast<CadObject &>(copy), raw);
            ++assigned;
        }
    // Nine components of the start point, end point and normal, plus thickness, colour, line
    // weight, line type scale and visibility make 14. The count catches a property that drops out
    // of the map or is skipped by one of the conditions above.
    EXPECT_EQ(assigned, 14);
    EXPECT_EQ(copy.StartPoint(), source.StartPoint());
    EXPECT_EQ(copy.EndPoint(), source.EndPoint());
    EXPECT_EQ(copy.Normal(), source.Normal());
    EXPECT_EQ(copy.Thickness(), source.Thickness());
    EXPECT_EQ(copy.GetColor(), source.GetColor());
    EXPECT_EQ(copy.LineWeight(), source.LineWeight());
    EXPECT_EQ(copy.LineTypeScale(), source.LineTypeScale());
    EXPECT_EQ(copy.IsInvisible(), source.IsInvisible());
}
