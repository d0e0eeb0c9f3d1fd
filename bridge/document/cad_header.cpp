/*
 * Connects the drawing header's variables to the names and group codes they are read and written
 * by. One macro table, expanded here into descriptors and in the class into accessors and storage,
 * lets a lookup by name end in the matching member getter or setter. Reading by name goes through
 * the descriptor's getter. Writing first shapes the raw values to the variable's kind, then calls
 * the setter, so range checks and name lookups apply there too. Current entries such as the layer
 * are held as objects, but once a document is attached they are resolved by name in that document
 * on each read.
 */
#include "document/cad_header.h"

#include <ctime>
#include <random>

#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "io/checks.h"

namespace ostrel::document {

namespace {

// Marks a string variable that holds an entry name; SetValue ignores an empty string for such a
// variable.
constexpr int kName = 1;
// Gives the descriptor the reference type Ignored instead of None.
constexpr int kIgnored = 2;

// Instantiated once per getter, so each table row can store a plain function pointer. The value
// type comes from the getter's return type, stripped of const and reference.
template <auto Getter> DxfValue headerGet(const CadHeader &h)
{
    using Value = std::remove_cvref_t<decltype((h.*Getter)())>;
    return detail::ToDxf<Value>((h.*Getter)());
}

// Declared without a body because it is only named inside decltype, where it yields the parameter
// type of a one-argument setter.
template <class C, class P> P setterArg(void (C::*)(P));

// Converts to the setter's own parameter type rather than to the descriptor's kind, so a generic
// value such as an enum's integer becomes the real type here.
template <auto Setter> void headerSet(CadHeader &h, const DxfValue &v)
{
    using Value = std::remove_cvref_t<decltype(setterArg(Setter))>;
    (h.*Setter)(detail::FromDxf<Value>(v));
}

// Group codes come as one parenthesised macro argument so that their commas do not split it.
// Placing this name before the parentheses strips them: (10, 20, 30) becomes 10, 20, 30 inside the
// CodeList braces.
#define OSTREL_UNPACK(...) __VA_ARGS__
// Builds one descriptor. Prop and Getter are separate arguments because the setter is always named
// Set plus Prop, while the getter may have another name. The trailing comma lets rows follow one
// another in the array initializer.
#define OSTREL_HEADER_ROW(Name, Codes, Prop, Getter, Type, Flags)                              \
    SystemVariableDescriptor{Name,                                                             \
                             ((Flags) & kName) != 0,                                           \
                             detail::KindOf<Type>(),                                           \
                             CodeList{OSTREL_UNPACK Codes},                                    \
                             ((Flags) & kIgnored) != 0 ? DxfReferenceType::Ignored             \
                                                       : DxfReferenceType::None,               \
                             &headerGet<&CadHeader::Getter>,                                   \
                             &headerSet<&CadHeader::Set##Prop>},
// The row shapes differ only in how the class stores the value, so here each one drops its extra
// arguments and yields the same descriptor. In the class the same rows generate the accessors and
// fields.
#define OSTREL_HEADER_FIELD(Name, Codes, Prop, Getter, Type, Default, Flags)                   \
    OSTREL_HEADER_ROW(Name, Codes, Prop, Getter, Type, Flags)
#define OSTREL_HEADER_LIMITED OSTREL_HEADER_FIELD
#define OSTREL_HEADER_STYLE(Name, Codes, Prop, Getter, Type, StyleGetter, StyleSetter, Flags)  \
    OSTREL_HEADER_ROW(Name, Codes, Prop, Getter, Type, Flags)
#define OSTREL_HEADER_UCS(Name, Codes, Prop, Getter, Type, Record, Member, Flags)              \
    OSTREL_HEADER_ROW(Name, Codes, Prop, Getter, Type, Flags)
#define OSTREL_HEADER_CUSTOM OSTREL_HEADER_ROW

// Row order matters: positions in this array are what the name index stores, and header maps list
// their variables in the same order.
const SystemVariableDescriptor kHeaderVariables[] = {
#include "document/header_variables.inc"
};

#undef OSTREL_HEADER_FIELD
#undef OSTREL_HEADER_LIMITED
#undef OSTREL_HEADER_STYLE
#undef OSTREL_HEADER_UCS
#undef OSTREL_HEADER_CUSTOM
#undef OSTREL_HEADER_ROW
#undef OSTREL_UNPACK

// Maps a variable name to its position in the descriptor table. The map is const and shared, so
// each HeaderMap can hold a reference to it instead of building its own.
const std::shared_ptr<const std::map<std::string, size_t>> &headerIndex()
{
    // A function-local static is built on first use, and the language guarantees that concurrent
    // first calls build it only once.
    static const auto index = [] {
        auto m = std::make_shared<std::map<std::string, size_t>>();
        // With emplace, the first row of a name wins if the table ever lists that name twice.
        for (size_t i = 0; i < std::size(kHeaderVariables); ++i)
            m->emplace(kHeaderVariables[i].Name, i);
        return std::shared_ptr<const std::map<std::string, size_t>>(std::move(m));
    }();
    return index;
}

// Lookup for callers that treat an unknown name as an error; GetValues searches the index itself
// so that it can return nothing instead.
const SystemVariableDescriptor &requireVariable(const std::string &name)
{
    const auto &index = *headerIndex();
    auto it = index.find(name);
    if (it == index.end())
        throw CadException(ErrorKind::KeyNotFound,
                           "The given key '" + name + "' was not present in the dictionary.");
    return kHeaderVariables[it->second];
}

// Returns the exception instead of throwing it, so the throw stays visible at the call site and
// the compiler sees that the path ends there.
CadException keyNotFound(const std::string &name)
{
    return CadException(ErrorKind::KeyNotFound,
                        "The given key '" + name + "' was not present in the dictionary.");
}

// The C calendar counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
// January 2024. The last field, which std::tm has no counterpart for, is set to 0.
CadDateTime dateOf(const std::tm &t)
{
    return CadDateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                       t.tm_min,         t.tm_sec,     0};
}

// Formats 128 random bits as lowercase 8-4-4-4-12 hexadecimal text without braces, after forcing
// the version and variant bits.
std::string newGuid()
{
    // One engine per thread, seeded at that thread's first call, so generation needs no lock.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    uint64_t hi = engine(), lo = engine();
    // Version 4, variant 1.
    hi = (hi & ~0xF000ull) | 0x4000ull;
    // The version step replaces the top digit of the third group, so ABCD becomes 4BCD. This one
    // forces the two highest bits to 10, so the fourth group starts with 8, 9, a or b.
    lo = (lo & ~(3ull << 62)) | (2ull << 62);
    // The text takes 36 characters plus the terminator, so it fits without truncation.
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>(hi >> 32),
                  static_cast<unsigned long long>((hi >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(hi & 0xFFFF),
                  static_cast<unsigned long long>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return text;
}

// Maintenance number that goes with each file version; a version without a case gets 0. The AC1032
// value equals the field's initial value in the class.
int16_t maintenanceOf(ACadVersion version)
{
    switch (version) {
    case ACadVersion::AC1015: return 20;
    case ACadVersion::AC1018: return 104;
    case ACadVersion::AC1021: return 50;
    case ACadVersion::AC1024: return 226;
    case ACadVersion::AC1027: return 125;
    case ACadVersion::AC1032: return 228;
    default: return 0;
    }
}

template <class TTable>
std::shared_ptr<TTable> tableOf(CadDocument *document, DocumentTable kind)
{
    return document ? document->GetTable<TTable>(kind) : nullptr;
}

// The document's entry of a name: key not found when the document or its table lacks it.
template <class TTable, class T>
std::shared_ptr<T> entryOf(CadDocument &document, DocumentTable kind, const std::string &name)
{
    // The table is fetched anew on each call, so a result reflects the document's present content
    // and not an earlier lookup.
    auto table = document.GetTable<TTable>(kind);
    if (!table) throw keyNotFound(name);
    return (*table)[name];
}

// Multiline styles live in a dictionary under the document's root dictionary, not in a table, so
// they need their own lookup. A missing root, a missing style dictionary and a missing entry all
// end in the same key-not-found error.
std::shared_ptr<MLineStyle> mlineStyleOf(CadDocument &document, const std::string &name)
{
    auto root = std::dynamic_pointer_cast<CadDictionary>(document.RootDictionary());
    std::shared_ptr<CadDictionary> styles;
    if (root) styles = root->GetEntry<CadDictionary>(CadDictionary::AcadMLineStyle);
    std::shared_ptr<MLineStyle> style;
    if (!styles || !styles->TryGetEntry(name, style)) throw keyNotFound(name);
    return style;
}

std::shared_ptr<UCS> newUcs() { return std::make_shared<UCS>(); }

} // namespace

// ---- Header map -----------------------------------------------------------------------------

const CadSystemVariable *HeaderMap::Find(const std::string &name) const
{
    // A default-constructed map has no index yet and therefore finds nothing. In a map from
    // GetHeaderMap, the index positions fit the vector because both follow the descriptor table.
    if (!index_) return nullptr;
    auto it = index_->find(name);
    return it == index_->end() ? nullptr : &variables_[it->second];
}

const CadSystemVariable &HeaderMap::At(const std::string &name) const
{
    const CadSystemVariable *v = Find(name);
    if (!v) throw keyNotFound(name);
    return *v;
}

// Creates one variable per descriptor, in table order. That order must be kept, since the shared
// index is used to address this vector.
HeaderMap CadHeader::GetHeaderMap()
{
    HeaderMap map;
    map.variables_.reserve(std::size(kHeaderVariables));
    for (const SystemVariableDescriptor &d : kHeaderVariables) map.variables_.emplace_back(d);
    map.index_ = headerIndex();
    return map;
}

// ---- Construction ---------------------------------------------------------------------------

CadHeader::CadHeader(ACadVersion version)
    : overrides_(std::make_shared<DimensionStyle>("override")), ModelSpaceUcs_(newUcs()),
      ModelSpaceUcsBase_(newUcs()), PaperSpaceUcs_(newUcs()), PaperSpaceUcsBase_(newUcs()),
      currentDimensionStyle_(std::make_shared<DimensionStyle>(DimensionStyle::DefaultName)),
      currentLayer_(std::make_shared<Layer>(Layer::DefaultName)),
      currentLineType_(std::make_shared<LineType>(LineType::ByLayerName)),
      currentMLineStyle_(MLineStyle::Default()),
      currentTextStyle_(std::make_shared<TextStyle>(TextStyle::DefaultName)),
      dimensionTextStyle_(std::make_shared<TextStyle>(TextStyle::DefaultName))
{
    // Goes through the setter so that the maintenance number matches the requested version instead
    // of keeping the field's initial value.
    SetVersion(version);
    // The clock is read once, so the local and universal times describe the same instant, and
    // creation and update times start out equal.
    std::time_t now = std::time(nullptr);
    std::tm local{}, utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    CreateDateTime_ = UpdateDateTime_ = dateOf(local);
    UniversalCreateDateTime_ = UniversalUpdateDateTime_ = dateOf(utc);
    FingerPrintGuid_ = newGuid();
    VersionGuid_ = newGuid();
}

// The delegated constructor first fills in the default entries while no document is attached; the
// pointer is set afterwards. It is a plain, non-owning pointer, so the document must outlive its
// use here.
CadHeader::CadHeader(CadDocument &document) : CadHeader(ACadVersion::AC1032)
{
    document_ = &document;
}

// Overwrites any maintenance number set earlier. To keep a specific one, set the version first and
// the maintenance number after it.
void CadHeader::SetVersion(ACadVersion version)
{
    version_ = version;
    maintenanceVersion_ = maintenanceOf(version);
}

std::string CadHeader::ToString() const { return CadUtils::GetNameFromVersion(version_); }

// ---- Hand-written variables -----------------------------------------------------------------

uint64_t CadHeader::HandleSeed() const { return handleSeed_; }
void CadHeader::SetHandleSeed(uint64_t seed) { handleSeed_ = seed; }

int16_t CadHeader::MaintenanceVersion() const { return maintenanceVersion_; }
void CadHeader::SetMaintenanceVersion(int16_t value) { maintenanceVersion_ = value; }

std::string CadHeader::VersionString() const { return CadUtils::GetNameFromVersion(version_); }
// Uses SetVersion, so assigning the version by name also resets the maintenance number.
void CadHeader::SetVersionString(std::string value)
{
    SetVersion(CadUtils::GetVersionFromName(value));
}

// As in the other limited setters, the check comes before the assignment, so a value rejected by
// an exception leaves the old one in place.
void CadHeader::SetAngularUnitPrecision(int16_t value)
{
    io::ObjectExtensions::InRange(value, 0, 8, "AUPREC valid values are from 0 to 8", true,
                                  "AngularUnitPrecision");
    AngularUnitPrecision_ = value;
}

void CadHeader::SetLinearUnitPrecision(int16_t value)
{
    io::ObjectExtensions::InRange(value, 0, 8, "LUPREC valid values are from 0 to 8", true,
                                  "LinearUnitPrecision");
    LinearUnitPrecision_ = value;
}

void CadHeader::SetFacetResolution(double value)
{
    io::ObjectExtensions::InRange(value, 0.01, 10.0, "FACETRES valid values are from 0.01 to 10.0",
                                  true, "FacetResolution");
    FacetResolution_ = value;
}

void CadHeader::SetStepsPerSecond(double value)
{
    io::ObjectExtensions::InRange(value, 1, 30, "STEPSPERSEC valid values are from 1 to 30", true,
                                  "StepsPerSecond");
    StepsPerSecond_ = value;
}

void CadHeader::SetSurfaceIsolineCount(int16_t value)
{
    io::ObjectExtensions::InRange(value, 0, 2047, "ISOLINES valid values are from 0 to 2047", true,
                                  "SurfaceIsolineCount");
    surfaceIsolineCount_ = value;
}

void CadHeader::SetTextQuality(int16_t value)
{
    io::ObjectExtensions::InRange(value, 0, 100, "TEXTQLTY valid values are from 0 to 100", true,
                                  "TextQuality");
    textQuality_ = value;
}

// The generated UCS variables read and write straight through these records without a null check,
// so a null record must never be stored. Replacing a record also changes what those variables
// return.
void CadHeader::SetModelSpaceUcs(std::shared_ptr<UCS> ucs)
{
    io::ObjectExtensions::ThrowIfNull(ucs, "value");
    ModelSpaceUcs_ = std::move(ucs);
}
void CadHeader::SetModelSpaceUcsBase(std::shared_ptr<UCS> ucs)
{
    io::ObjectExtensions::ThrowIfNull(ucs, "value");
    ModelSpaceUcsBase_ = std::move(ucs);
}
void CadHeader::SetPaperSpaceUcs(std::shared_ptr<UCS> ucs)
{
    io::ObjectExtensions::ThrowIfNull(ucs, "value");
    PaperSpaceUcs_ = std::move(ucs);
}
void CadHeader::SetPaperSpaceUcsBase(std::shared_ptr<UCS> ucs)
{
    io::ObjectExtensions::ThrowIfNull(ucs, "value");
    PaperSpaceUcsBase_ = std::move(ucs);
}

// ---- Current entries ------------------------------------------------------------------------

#define OSTREL_CURRENT_ENTRY(Prop, NameProp, Type, Member, Table, Kind)                        \
    std::shared_ptr<Type> CadHeader::Prop() const                                              \
    {                                                                                          \
        if (!document_) return Member;                                                         \
        return entryOf<Table, Type>(*document_, DocumentTable::Kind, Member->Name());          \
    }                                                                                          \
    void CadHeader::Set##Prop(std::shared_ptr<Type> value)                                     \
    {                                                                                          \
        io::ObjectExtensions::ThrowIfNull(value, "value");                                     \
        Member = std::move(value);                                                             \
    }                                                                                          \
    std::string CadHeader::NameProp() const { return Member->Name(); }                         \
    void CadHeader::Set##NameProp(std::string name)                                            \
    {                                                                                          \
        if (!document_) Member = std::make_shared<Type>(name);                                 \
        else Member = entryOf<Table, Type>(*document_, DocumentTable::Kind, name);             \
    }

// Each expansion gives four methods around one held object. With a document, the getter uses only
// the held object's name and looks it up again on each call, so it can throw after an entry is
// removed. The object setter stores its argument without consulting the document. The name setter
// creates a fresh object when there is no document; otherwise it looks the entry up first, so a
// failed lookup keeps the previous one.
OSTREL_CURRENT_ENTRY(CurrentDimensionStyle, CurrentDimensionStyleName, DimensionStyle,
                     currentDimensionStyle_, DimensionStylesTable, DimensionStyles)
OSTREL_CURRENT_ENTRY(CurrentLayer, CurrentLayerName, Layer, currentLayer_, LayersTable, Layers)
OSTREL_CURRENT_ENTRY(CurrentLineType, CurrentLineTypeName, LineType, currentLineType_,
                     LineTypesTable, LineTypes)
OSTREL_CURRENT_ENTRY(CurrentTextStyle, CurrentTextStyleName, TextStyle, currentTextStyle_,
                     TextStylesTable, TextStyles)
OSTREL_CURRENT_ENTRY(DimensionTextStyle, DimensionTextStyleName, TextStyle, dimensionTextStyle_,
                     TextStylesTable, TextStyles)
#undef OSTREL_CURRENT_ENTRY

std::shared_ptr<MLineStyle> CadHeader::CurrentMLineStyle() const
{
    // Same rule as the table-based entries, but resolved through the style dictionary.
    if (!document_) return currentMLineStyle_;
    return mlineStyleOf(*document_, currentMLineStyle_->Name());
}

void CadHeader::SetCurrentMLineStyle(std::shared_ptr<MLineStyle> style)
{
    // The name getter and the document lookup both dereference the held style, so null is refused
    // here.
    io::ObjectExtensions::ThrowIfNull(style, "value");
    currentMLineStyle_ = std::move(style);
}

std::string CadHeader::CurrentMLineStyleName() const { return currentMLineStyle_->Name(); }

void CadHeader::SetCurrentMLineStyleName(std::string name)
{
    // Without a document any name is accepted and a new style is made for it. With one, the lookup
    // throws before the assignment, so an unknown name leaves the current style unchanged.
    if (!document_) currentMLineStyle_ = std::make_shared<MLineStyle>(name);
    else currentMLineStyle_ = mlineStyleOf(*document_, name);
}

// ---- By name --------------------------------------------------------------------------------

DxfValue CadHeader::GetValue(const std::string &name) const
{
    return requireVariable(name).Get(*this);
}

std::optional<std::map<int32_t, DxfValue>> CadHeader::GetValues(const std::string &name) const
{
    const auto &index = *headerIndex();
    auto it = index.find(name);
    // An unknown name is an ordinary outcome here, unlike in GetValue and SetValue, which throw.
    if (it == index.end()) return std::nullopt;
    const SystemVariableDescriptor &v = kHeaderVariables[it->second];
    std::map<int32_t, DxfValue> out;
    DxfValue value = v.Get(*this);
    // A variable with a single code keeps its value whole, in its own type.
    if (v.Codes.Count == 1) {
        out.emplace(v.Codes.Values[0], std::move(value));
        return out;
    }
    // Several codes mean a vector, split into one double per code. With codes 10, 20, 30 and the
    // point (1, 2, 3) the result is 10 to 1, 20 to 2 and 30 to 3. A value that is neither XYZ nor
    // XY would give 0 for each code.
    for (uint8_t i = 0; i < v.Codes.Count; ++i) {
        double c = 0;
        if (const math::XYZ *p = value.TryGet<math::XYZ>()) c = i == 0 ? p->X : i == 1 ? p->Y : p->Z;
        else if (const math::XY *q = value.TryGet<math::XY>()) c = i == 0 ? q->X : q->Y;
        out.emplace(v.Codes.Values[i], c);
    }
    return out;
}

void CadHeader::SetValue(const std::string &name, const std::vector<DxfValue> &values)
{
    // The name is resolved before the values are looked at, so an unknown name throws even when
    // the list is empty; a known name with no values changes nothing.
    const SystemVariableDescriptor &v = requireVariable(name);
    if (values.empty()) return;
    const DxfValue &first = values[0];
    // Checks that the first n values exist and are stored as doubles. Integers do not count, and
    // extra values are ignored.
    auto allDoubles = [&](size_t n) {
        if (values.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!values[i].Is<double>()) return false;
        return true;
    };

    DxfValue converted;
    using K = DxfValueKind;
    switch (v.Kind) {
    // The concrete enum type is not known at this point, so only the integer is carried under a
    // generic type name; headerSet converts it to the setter's type.
    case K::Enum: converted = EnumValue{"Enum", DxfConvert::ToInt32(first)}; break;
    case K::DateTime:
        // A double is taken as a Julian date and a ready date passes through. Any other type
        // leaves the variable as it was, without an error.
        if (const double *d = first.TryGet<double>()) converted = CadUtils::FromJulianCalendar(*d);
        else if (first.Is<CadDateTime>()) converted = first;
        else return;
        break;
    case K::TimeSpan:
        // Same pattern as for dates: a double is converted, a ready time span passes through, and
        // anything else is ignored.
        if (const double *d = first.TryGet<double>()) converted = CadUtils::EditingTime(*d);
        else if (first.Is<CadTimeSpan>()) converted = first;
        else return;
        break;
    case K::XY:
        // Accepts either separate components, so 1.0 and 2.0 become the point (1, 2), or a
        // complete value in the first position.
        if (allDoubles(2)) converted = math::XY{values[0].Get<double>(), values[1].Get<double>()};
        else converted = first;
        break;
    case K::XYZ:
        // With fewer than three doubles, for example only X and Y, no point is assembled and the
        // first value is handed on unchanged.
        if (allDoubles(3))
            converted = math::XYZ{values[0].Get<double>(), values[1].Get<double>(),
                                  values[2].Get<double>()};
        else converted = first;
        break;
    case K::Color:
        // Only a 16-bit integer is turned into a colour here; integers of other widths go on to
        // the setter's conversion as they are.
        if (const int16_t *i = first.TryGet<int16_t>()) converted = Color(*i);
        else converted = first;
        break;
    case K::String:
        if (const std::string *s = first.TryGet<std::string>()) {
            // An empty name would make a nameless entry, or a failing lookup when a document is
            // attached, so the current entry is kept instead.
            if (v.IsName && s->empty()) return;
            converted = *s;
        } else {
            converted = first.ToString();
        }
        break;
    // The remaining scalar kinds use only the first value and are converted to the exact width of
    // the variable.
    case K::Bool: converted = DxfConvert::ToBoolean(first); break;
    case K::Char: converted = DxfConvert::ToChar(first); break;
    case K::Byte: converted = DxfConvert::ToByte(first); break;
    case K::Int16: converted = DxfConvert::ToInt16(first); break;
    case K::Int32: converted = DxfConvert::ToInt32(first); break;
    case K::Int64: converted = DxfConvert::ToInt64(first); break;
    case K::UInt16: converted = DxfConvert::ToUInt16(first); break;
    case K::UInt64: converted = DxfConvert::ToUInt64(first); break;
    case K::Double: converted = DxfConvert::ToDouble(first); break;
    default: converted = first; break;
    }
    // Runs the public setter, so limits are checked and entry names are resolved in the document.
    // An exception from there reaches the caller.
    v.Set(*this, converted);
}

} // namespace ostrel::document
