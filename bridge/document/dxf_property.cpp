/*
 * Binds one described property of a CAD object to its DXF group codes and moves values between the
 * two. Writing goes through setValue, which picks a conversion by the property's kind and hands
 * the result to the descriptor's accessor. Kinds spread over several codes, such as vectors and
 * paper margins, are read from the object, changed in one part and written back, so a group
 * changes only its own part. Reading goes through GetRawValue, which sends handle codes to
 * GetHandledValue and leaves the rest to RawValueForCode. The descriptor is held by pointer and
 * must outlive the property.
 */
#include "document/dxf_property.h"

#include "io/cad_exception.h"
#include "io/number_format.h"

namespace ostrel::document {

namespace {

// Whether the value is an integer of any width (the width of a group's integer follows its
// code, which need not be the width of the property it sets).
bool isInteger(const DxfValue &value)
{
    // A uint64_t value does not count, nor do bool or floating-point values; setValue passes those
    // to an integer property's setter unconverted.
    return value.Is<int16_t>() || value.Is<int32_t>() || value.Is<int64_t>() || value.Is<uint16_t>() ||
           value.Is<uint8_t>();
}


// Marks a property without a single usable code; AssignedCode returns it and requireAssignedCode
// turns it into an exception.
constexpr int32_t kInvalidCode = static_cast<int32_t>(DxfCode::Invalid);

// The component of a vector that a code addresses: 10, 20, 30 give 0, 1, 2.
int componentOf(int32_t code) { return (code / 10) % 10 - 1; }

// Being noreturn, it lets the component functions end in a call to it without a return value.
[[noreturn]] void throwComponent(int32_t code)
{
    throw CadException(ErrorKind::IndexOutOfRange,
                       "The code " + io::FormatInt(code) +
                           " does not address a component of the vector.");
}

// Returns a reference into the vector, so the same lookup serves reading and writing. Only the
// tens digit counts: 11 and 210 both give X, since 11 / 10 = 1 and 210 / 10 = 21, whose last digit
// is 1. Code 40 gives 3 and throws.
double &component(math::XYZ &p, int32_t code)
{
    switch (componentOf(code)) {
    case 0: return p.X;
    case 1: return p.Y;
    case 2: return p.Z;
    }
    throwComponent(code);
}

// Here a code such as 30 throws, because a flat point has no third component.
double &component(math::XY &p, int32_t code)
{
    switch (componentOf(code)) {
    case 0: return p.X;
    case 1: return p.Y;
    }
    throwComponent(code);
}

// The order is left, bottom, right, top. setValue filters the codes beforehand, so the throw is
// reached only from RawValueForCode.
double &margin(PaperMargin &m, int32_t code)
{
    switch (code) {
    case 40: return m.Left;
    case 41: return m.Bottom;
    case 42: return m.Right;
    case 43: return m.Top;
    }
    throw CadException(ErrorKind::InvalidOperation,
                       "The code " + io::FormatInt(code) + " is not a paper margin.");
}

// Accepts no neighbouring type: the caller decides which stored type is right, and anything else
// raises an invalid cast naming the target. Returning the value lets the check sit directly before
// Get.
const DxfValue &requireType(const DxfValue &value, bool ok, const char *target)
{
    if (!ok) DxfConvert::ThrowInvalidCast(value, target);
    return value;
}

} // namespace

DxfProperty::DxfProperty(const PropertyDescriptor &property, std::optional<int32_t> assignedCode)
    : property_(&property), assignedCode_(assignedCode)
{
    if (!property.HasCodeValue())
        throw CadException(ErrorKind::InvalidArgument,
                           "The property does not implement the DxfCodeValueAttribute",
                           "property");
    // An assigned code has to be one of the property's own codes, so later lookups by it always
    // match the descriptor.
    if (assignedCode && !property.Codes.Contains(*assignedCode))
        throw CadException(ErrorKind::InvalidArgument,
                           "The DxfCodeValueAttribute does not have match with the code " +
                               io::FormatInt(*assignedCode),
                           "property");
}

// An explicit code wins, then the sole declared one. A property with codes 10, 20 and 30 and no
// assigned code yields the invalid code, because no one of them stands for the whole.
int32_t DxfProperty::AssignedCode() const
{
    if (assignedCode_) return *assignedCode_;
    if (property_->Codes.Count == 1) return property_->Codes.Values[0];
    return kInvalidCode;
}

GroupCodeValueType DxfProperty::GroupCode() const
{
    if (property_->Codes.Count == 0)
        throw CadException(ErrorKind::IndexOutOfRange,
                           "Index was outside the bounds of the array.");
    // The first declared code decides, even when another code was assigned.
    return GroupCodeValue::TransformValue(property_->Codes.Values[0]);
}

DxfValue DxfProperty::GetValue(const CadObject &object) const
{
    // A property without a getter reads as empty instead of failing.
    if (!property_->Accessor.Get) return {};
    return property_->Accessor.Get(object);
}

int32_t DxfProperty::requireAssignedCode() const
{
    int32_t code = AssignedCode();
    if (code == kInvalidCode)
        throw CadException(ErrorKind::InvalidOperation,
                           "This property has multiple dxf values assigned or doesn't have a "
                           "default value assigned");
    return code;
}

// Falls back to a default colour when there is no getter or the value is not a colour, so setValue
// can merge without checking first.
Color DxfProperty::currentColor(CadObject &object) const
{
    if (!property_->Accessor.Get) return Color();
    const DxfValue value = property_->Accessor.Get(object);
    return value.Is<Color>() ? value.Get<Color>() : Color();
}

void DxfProperty::setValue(int32_t code, CadObject &object, const DxfValue &value,
                           bool objectForm) const
{
    const PropertyAccessor &acc = property_->Accessor;
    if (!acc.Set) {
        // A missing setter is ignored in one form and an error in the other; this check comes
        // before any conversion, so a bad value for such a property is not reported.
        if (!objectForm) return;
        throw CadException(ErrorKind::InvalidOperation,
                           std::string("The property ") + property_->Name + " has no setter.");
    }
    // Converted before anything is assigned, so a failure leaves the property unchanged.
    DxfValue converted;
    switch (property_->Kind) {
    case DxfValueKind::XY: {
        // The other component must be kept, since each code arrives in a call of its own: 10 with
        // 5.0 and then 20 with 7.0 end as (5, 7).
        math::XY p = acc.Get ? GetValue(object).Get<math::XY>() : math::XY{};
        component(p, code) = DxfConvert::ToDouble(value);
        converted = p;
        break;
    }
    case DxfValueKind::XYZ: {
        // The direct vector accessors are preferred and skip the DxfValue wrapping; without any
        // getter the change starts from a default vector.
        math::XYZ p = acc.GetXYZ ? acc.GetXYZ(object) : acc.Get ? GetValue(object).Get<math::XYZ>() : math::XYZ{};
        component(p, code) = DxfConvert::ToDouble(value);
        if (acc.SetXYZ) return acc.SetXYZ(object, p);
        converted = p;
        break;
    }
    case DxfValueKind::Color:
        if (code == 62 || code == 63) {
            // The index must be stored as exactly Int16; a wider integer is refused, not narrowed.
            const int16_t index = requireType(value, value.Is<int16_t>(), "Int16").Get<int16_t>();
            // An index beside a true colour read before it is kept with that colour.
            const Color current = code == 62 ? currentColor(object) : Color();
            converted = current.IsTrueColor() ? current.WithStoredIndex(index) : Color(index);
        } else if ((code == 90 && !objectForm) || code == 420 || code == 421) {
            Color color = Color::FromDxfTrueColor(requireType(value, value.Is<int32_t>(), "Int32").Get<int32_t>());
            // The counterpart of the code 62 case: an index read earlier moves into the new true
            // colour, so 62 and 420 can come in either order. Codes 90 and 421 replace the colour
            // without carrying the index over.
            if (code == 420) {
                const Color current = currentColor(object);
                if (!current.IsTrueColor()) color = color.WithStoredIndex(current.Index());
            }
            converted = color;
        } else {
            // Other codes leave the colour untouched, including 90 in the object form.
            return;
        }
        break;
    case DxfValueKind::PaperMargin: {
        // Must come before margin, which throws for codes outside 40 to 43.
        if (code < 40 || code > 43) return;
        PaperMargin m = acc.Get ? GetValue(object).Get<PaperMargin>() : PaperMargin{};
        margin(m, code) = DxfConvert::ToDouble(value);
        converted = m;
        break;
    }
    case DxfValueKind::Transparency:
        converted = Transparency::FromAlphaValue(
            requireType(value, value.Is<int32_t>(), "Int32").Get<int32_t>());
        break;
    case DxfValueKind::Bool: converted = DxfConvert::ToBoolean(value); break;
    case DxfValueKind::Char: converted = DxfConvert::ToChar(value); break;
    case DxfValueKind::Byte: converted = DxfConvert::ToByte(value); break;
    case DxfValueKind::UInt16: converted = DxfConvert::ToUInt16(value); break;
    case DxfValueKind::Int16:
        // A non-integer goes to the setter as it is, leaving the setter to deal with it; the two
        // wider integer kinds do the same.
        if (!isInteger(value)) return acc.Set(object, value);
        converted = DxfConvert::ToInt16(value);
        break;
    case DxfValueKind::Int32:
        if (!isInteger(value)) return acc.Set(object, value);
        converted = DxfConvert::ToInt32(value);
        break;
    case DxfValueKind::Int64:
        if (!isInteger(value)) return acc.Set(object, value);
        converted = DxfConvert::ToInt64(value);
        break;
    case DxfValueKind::Enum:
        // The number travels with the name of the enum type, so the setter receives both.
        converted = EnumValue{property_->ValueTypeName(), DxfConvert::ToInt64(value)};
        break;
    default: acc.Set(object, value); return;
    }
    // Reached only with a converted value; the cases that ignore a code or call a setter
    // themselves have already returned.
    acc.Set(object, converted);
}

DxfValue DxfProperty::GetHandledValue(const CadObject &object) const
{
    // A property that is itself a handle carries it directly.
    if (property_->Kind == DxfValueKind::UInt64) return GetValue(object);
    if (property_->Kind != DxfValueKind::Object && property_->Kind != DxfValueKind::NamedObject)
        throw CadException(ErrorKind::InvalidArgument,
                           std::string("Property ") + property_->Name +
                               " for type : " + property_->ValueTypeName() +
                               " does not implement IHandledCadObject");
    DxfValue v = GetValue(object);
    const DxfObject *o = v.TryGet<DxfObject>();
    // Covers both a value that holds no object and a null reference; either gives an empty value,
    // not a zero handle.
    if (!o || !*o) return {};
    return DxfValue((*o)->Handle());
}

DxfValue DxfProperty::GetNamedValue(const CadObject &object) const
{
    if (property_->Kind != DxfValueKind::NamedObject)
        throw CadException(ErrorKind::InvalidArgument,
                           std::string("Property ") + property_->Name +
                               " for type : " + property_->ValueTypeName() +
                               " does not implement INamedCadObject");
    DxfValue v = GetValue(object);
    const DxfObject *o = v.TryGet<DxfObject>();
    if (!o || !*o) return {};
    // The value holds a general object, so the name interface has to be found at run time; an
    // object without it gives an empty value.
    auto *named = dynamic_cast<const INamedCadObject *>(o->get());
    if (!named) return {};
    return DxfValue(named->Name());
}

int32_t DxfProperty::GetCountValue(const CadObject &object) const
{
    if (property_->Kind != DxfValueKind::Sequence)
        throw CadException(ErrorKind::InvalidArgument,
                           std::string("Property ") + property_->Name + " is not a sequence.");
    DxfValue v = GetValue(object);
    const ItemCount *c = v.TryGet<ItemCount>();
    // A value that carries no item count is reported as zero items.
    return c ? static_cast<int32_t>(c->Count) : 0;
}

DxfValue DxfProperty::GetRawValue(int32_t code, const CadObject &object) const
{
    // The code's type decides here, not the property's kind, so a handle code on a property that
    // is neither a handle nor an object throws in GetHandledValue.
    switch (GroupCodeValue::TransformValue(code)) {
    case GroupCodeValueType::Handle:
    case GroupCodeValueType::ObjectId:
    case GroupCodeValueType::ExtendedDataHandle: return GetHandledValue(object);
    default: break;
    }
    if (!property_->Accessor.Get) return {};
    return RawValueForCode(property_->Kind, code, GetValue(object));
}

DxfValue RawValueForCode(DxfValueKind kind, int32_t code, const DxfValue &value)
{
    // Must precede the switch, whose cases extract a concrete type from the value.
    if (value.Empty()) return {};
    switch (kind) {
    case DxfValueKind::XY: {
        // A local copy, because component needs a changeable reference.
        math::XY p = value.Get<math::XY>();
        return component(p, code);
    }
    case DxfValueKind::XYZ: {
        math::XYZ p = value.Get<math::XYZ>();
        return component(p, code);
    }
    case DxfValueKind::DateTime: return CadUtils::ToJulianCalendar(value.Get<CadDateTime>());
    case DxfValueKind::TimeSpan: {
        const CadTimeSpan &t = value.Get<CadTimeSpan>();
        double ms = (((double(t.Days) * 24 + t.Hours) * 60 + t.Minutes) * 60 + t.Seconds) *
                        1000.0 +
                    t.Milliseconds;
        // Converts to a fraction of days: milliseconds times 10000 over the same units per day.
        // One day and 12 hours are 129600000 ms, which gives 1.5.
        return ms * 10000.0 / 864000000000.0;
    }
    case DxfValueKind::Color: {
        Color c = value.Get<Color>();
        switch (code) {
        case 62:
        case 70:
        case 176:
        case 177:
        case 178: return c.Index();
        // The form the reader takes back: 0xRRGGBB.
        case 420: return c.GetDxfTrueColor();
        default: return {};
        }
    }
    case DxfValueKind::PaperMargin: {
        PaperMargin m = value.Get<PaperMargin>();
        return margin(m, code);
    }
    case DxfValueKind::Transparency: return {};
    default: return value;
    }
}

std::string DxfProperty::ToString() const
{
    // Codes come first, each followed by a colon, so codes 10 and 20 on a property called Center
    // give "10:20:Center".
    std::string s;
    for (int32_t c : property_->Codes) {
        s += io::FormatInt(c);
        s += ':';
    }
    s += property_->Name;
    return s;
}

} // namespace ostrel::document
