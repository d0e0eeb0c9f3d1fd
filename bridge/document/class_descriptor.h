// Static, declarative DXF descriptions of the classes: the record name, the subclass marker
// and, per declared property, the group codes and the reference kind, with accessors built
// from member pointers.
//
// A class's description is one ClassDescriptor and one table of PropertyDescriptor rows, in
// the order the class declares its properties:
//
//   const PropertyDescriptor kLineProperties[] = {
//       {"EndPoint", DxfValueKind::XYZ, {11, 21, 31}, DxfReferenceType::None,
//        Accessor<&Line::EndPoint, &Line::SetEndPoint>()},
//       ...
//   };
//   const ClassDescriptor &LineDescriptor()
//   {
//       static const ClassDescriptor d{"Line", "Ostrel.Entities.Line", "LINE",
//                                      {"AcDbLine"}, &EntityDescriptor, kLineProperties};
//       return d;
//   }
//
// A row without an accessor is data only: it lists codes and order but reads as empty and
// ignores values (a class whose members are bound later).
#pragma once

#include <cstddef>
#include <typeinfo>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "document/cad_object.h"
#include "document/dxf_value.h"
#include "document/group_code.h"
#include "io/cached_cast.h"
#include "io/cad_exception.h"

namespace ostrel::document {

// The value type of a property, as the maps convert it.
enum class DxfValueKind : uint8_t {
    Other,
    String,
    Bool,
    Byte,
    Char,
    Int16,
    Int32,
    Int64,
    UInt16,
    UInt64,
    Double,
    Bytes,
    XY,
    XYZ,
    DateTime,
    TimeSpan,
    Enum,
    // An object with a handle.
    Object,
    // An object with a handle and a name.
    NamedObject,
    // A collection of items.
    Sequence,
    Color,
    Transparency,
    PaperMargin,
};

// The name of a value kind ("XYZ", "Double").
const char *DxfValueKindName(DxfValueKind kind);

// Up to four group codes in order.
struct CodeList {
    int32_t Values[4] = {0, 0, 0, 0};
    uint8_t Count = 0;

    constexpr CodeList() = default;
    constexpr CodeList(std::initializer_list<int32_t> codes)
    {
        for (int32_t c : codes)
            if (Count < 4) Values[Count++] = c;
    }
    constexpr const int32_t *begin() const { return Values; }
    constexpr const int32_t *end() const { return Values + Count; }
    constexpr bool Contains(int32_t code) const
    {
        for (int32_t c : *this)
            if (c == code) return true;
        return false;
    }
};

// Reads and writes one property of an object through the dynamic value; either may be null.
struct PropertyAccessor {
    DxfValue (*Get)(const CadObject &) = nullptr;
    // Takes a value already converted to the property's kind.
    void (*Set)(CadObject &, const DxfValue &) = nullptr;
    // Get and Set without the dynamic value, for a member held as a point (XYZ); null otherwise.
    math::XYZ (*GetXYZ)(const CadObject &) = nullptr;
    void (*SetXYZ)(CadObject &, const math::XYZ &) = nullptr;
};

// One declared property: the DXF code entry (codes and reference kind), optionally the codes
// of its collection items, and its accessors.
struct PropertyDescriptor {
    constexpr PropertyDescriptor(const char *name, DxfValueKind kind, CodeList codes,
                                 DxfReferenceType referenceType = DxfReferenceType::None,
                                 PropertyAccessor accessor = {}, const char *typeName = nullptr,
                                 CodeList collectionCodes = {},
                                 DxfReferenceType collectionReferenceType =
                                     DxfReferenceType::None)
        : Name(name), Kind(kind), Codes(codes), ReferenceType(referenceType),
          Accessor(accessor), CollectionCodes(collectionCodes),
          CollectionReferenceType(collectionReferenceType), TypeName(typeName)
    {
    }

    const char *Name = "";
    DxfValueKind Kind = DxfValueKind::Other;
    // The codes of the value; none means the property takes no part in the maps.
    CodeList Codes;
    DxfReferenceType ReferenceType = DxfReferenceType::None;
    PropertyAccessor Accessor;
    // The codes of the items of a collection property (reported only).
    CodeList CollectionCodes;
    DxfReferenceType CollectionReferenceType = DxfReferenceType::None;
    // The enumeration's name for an Enum property; the kind's name otherwise.
    const char *TypeName = nullptr;

    bool HasCodeValue() const { return Codes.Count > 0; }
    bool HasCollectionCodeValue() const { return CollectionCodes.Count > 0; }
    const char *ValueTypeName() const { return TypeName ? TypeName : DxfValueKindName(Kind); }
};

// The subclass entry of a class: its marker (may be absent) and whether the class's
// properties are written under the marker of the nearest more-derived class.
struct DxfSubClass {
    const char *ClassName = nullptr;
    bool IsEmpty = false;
};

// The DXF description of one class.
struct ClassDescriptor {
    // The class name ("Line").
    const char *TypeName = "";
    // The full name used in messages ("Ostrel.Entities.Line").
    const char *QualifiedName = "";
    // The DXF record name of a concrete record class, or null.
    const char *DxfName = nullptr;
    // The subclass entry, or none.
    std::optional<DxfSubClass> SubClass;
    // The base class's description; null only for CadObject.
    const ClassDescriptor &(*Base)() = nullptr;
    // The properties the class itself declares, in declaration order.
    std::span<const PropertyDescriptor> Properties;

    const ClassDescriptor *BaseDescriptor() const { return Base ? &Base() : nullptr; }
    // The row of a declared property, or null.
    const PropertyDescriptor *FindProperty(std::string_view name) const;
};

// The description of CadObject: handle 5 and owner 330 by handle.
const ClassDescriptor &CadObjectDescriptor();

// ---- Accessor adapters ----------------------------------------------------------------------

namespace detail {

template <class T> struct IsSharedPtr : std::false_type {};
template <class T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = T;
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {
    using Element = T;
};

// A collection: a standard container or one of the library's ordered maps (Size()).
template <class T>
concept Sized = (requires(const T &t) { t.size(); } || requires(const T &t) { t.Size(); }) &&
                !std::same_as<T, std::string> && !std::same_as<T, std::vector<uint8_t>>;

template <Sized T> size_t SizeOf(const T &t)
{
    if constexpr (requires { t.size(); }) return t.size();
    else return t.Size();
}

// The value kind of a C++ member type.
template <class T> constexpr DxfValueKind KindOf()
{
    using K = DxfValueKind;
    if constexpr (IsOptional<T>::value) return KindOf<typename IsOptional<T>::Element>();
    else if constexpr (std::is_same_v<T, std::string>) return K::String;
    else if constexpr (std::is_same_v<T, bool>) return K::Bool;
    else if constexpr (std::is_same_v<T, uint8_t>) return K::Byte;
    else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, char>) return K::Char;
    else if constexpr (std::is_same_v<T, int16_t>) return K::Int16;
    else if constexpr (std::is_same_v<T, int32_t>) return K::Int32;
    else if constexpr (std::is_same_v<T, int64_t>) return K::Int64;
    else if constexpr (std::is_same_v<T, uint16_t>) return K::UInt16;
    else if constexpr (std::is_same_v<T, uint64_t>) return K::UInt64;
    else if constexpr (std::is_same_v<T, double>) return K::Double;
    else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) return K::Bytes;
    else if constexpr (std::is_same_v<T, math::XY>) return K::XY;
    else if constexpr (std::is_same_v<T, math::XYZ>) return K::XYZ;
    else if constexpr (std::is_same_v<T, CadDateTime>) return K::DateTime;
    else if constexpr (std::is_same_v<T, CadTimeSpan>) return K::TimeSpan;
    else if constexpr (std::is_enum_v<T>) return K::Enum;
    else if constexpr (std::is_same_v<T, Color>) return K::Color;
    else if constexpr (std::is_same_v<T, Transparency>) return K::Transparency;
    else if constexpr (std::is_same_v<T, PaperMargin>) return K::PaperMargin;
    else if constexpr (IsSharedPtr<T>::value) {
        using E = typename IsSharedPtr<T>::Element;
        if constexpr (std::is_base_of_v<INamedCadObject, E>) return K::NamedObject;
        else return K::Object;
    } else if constexpr (Sized<T>) return K::Sequence;
    else return K::Other;
}

template <class T> DxfValue ToDxf(const T &v)
{
    if constexpr (IsOptional<T>::value) {
        if (!v) return {};
        return ToDxf(*v);
    } else if constexpr (std::is_same_v<T, char>) return DxfValue(char16_t(uint8_t(v)));
    else if constexpr (std::is_enum_v<T>)
        return DxfValue(EnumValue{"Enum", static_cast<int64_t>(v)});
    else if constexpr (IsSharedPtr<T>::value) {
        if (!v) return {};
        return DxfValue(DxfObject(v));
    } else if constexpr (KindOf<T>() == DxfValueKind::Sequence)
        return DxfValue(ItemCount{static_cast<int64_t>(SizeOf(v))});
    else return DxfValue(v);
}

template <class T> T FromDxf(const DxfValue &v)
{
    if constexpr (IsOptional<T>::value) {
        if (v.Empty()) return std::nullopt;
        return FromDxf<typename IsOptional<T>::Element>(v);
    } else if constexpr (std::is_same_v<T, char>) return static_cast<char>(v.Get<char16_t>());
    else if constexpr (std::is_enum_v<T>) {
        if (const EnumValue *e = v.TryGet<EnumValue>()) return static_cast<T>(e->Value);
        DxfConvert::ThrowInvalidCast(v, "Enum");
    } else if constexpr (IsSharedPtr<T>::value) {
        using E = typename IsSharedPtr<T>::Element;
        if (v.Empty()) return nullptr;
        const DxfObject &o = v.Get<DxfObject>();
        if (!o) return nullptr;
        auto typed = std::dynamic_pointer_cast<E>(o);
        if (!typed) DxfConvert::ThrowInvalidCast(v, "the property's object type");
        return typed;
    } else return v.Get<T>();
}

template <class C> const C &Downcast(const CadObject &o)
{
    if constexpr (std::is_same_v<C, CadObject>) return o;
    else {
        // The object's own class (the common case) needs no search of the hierarchy.
        if constexpr (std::is_final_v<C> || !std::is_abstract_v<C>)
            if (typeid(o) == typeid(C)) return static_cast<const C &>(o);
        // A base class's property on objects of a few classes in turn (an entity's colour on
        // lines, arcs and circles): the offsets found for those classes are reused.
        const C *c = io::CachedCast<C>(&o);
        if (!c)
            throw CadException(ErrorKind::InvalidCast,
                               "The object " + o.QualifiedName() +
                                   " does not have the property's class.");
        return *c;
    }
}
template <class C> C &Downcast(CadObject &o)
{
    return const_cast<C &>(Downcast<C>(static_cast<const CadObject &>(o)));
}

template <class M> struct GetterTraits;
template <class C, class R> struct GetterTraits<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
    static constexpr bool Function = true;
};
template <class C, class R> struct GetterTraits<R (C::*)() const noexcept> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
    static constexpr bool Function = true;
};
template <class C, class T>
    requires(!std::is_function_v<T>)
struct GetterTraits<T C::*> {
    using Class = C;
    using Value = T;
    static constexpr bool Function = false;
};

template <class M> struct SetterTraits;
template <class C, class P> struct SetterTraits<void (C::*)(P)> {
    using Class = C;
    using Value = std::remove_cvref_t<P>;
    static constexpr bool Function = true;
};
template <class C, class P> struct SetterTraits<void (C::*)(P) noexcept> {
    using Class = C;
    using Value = std::remove_cvref_t<P>;
    static constexpr bool Function = true;
};
template <class C, class T>
    requires(!std::is_function_v<T>)
struct SetterTraits<T C::*> {
    using Class = C;
    using Value = T;
    static constexpr bool Function = false;
};

template <auto G> DxfValue GetThunk(const CadObject &o)
{
    using Tr = GetterTraits<decltype(G)>;
    const auto &c = Downcast<typename Tr::Class>(o);
    if constexpr (Tr::Function) return ToDxf<typename Tr::Value>((c.*G)());
    else return ToDxf<typename Tr::Value>(c.*G);
}

template <auto S> void SetThunk(CadObject &o, const DxfValue &v)
{
    using Tr = SetterTraits<decltype(S)>;
    auto &c = Downcast<typename Tr::Class>(o);
    if constexpr (Tr::Function) (c.*S)(FromDxf<typename Tr::Value>(v));
    else c.*S = FromDxf<typename Tr::Value>(v);
}

template <auto G> math::XYZ GetXYZThunk(const CadObject &o)
{
    using Tr = GetterTraits<decltype(G)>;
    const auto &c = Downcast<typename Tr::Class>(o);
    if constexpr (Tr::Function) return (c.*G)();
    else return c.*G;
}

template <auto S> void SetXYZThunk(CadObject &o, const math::XYZ &v)
{
    using Tr = SetterTraits<decltype(S)>;
    auto &c = Downcast<typename Tr::Class>(o);
    if constexpr (Tr::Function) (c.*S)(v);
    else c.*S = v;
}

} // namespace detail

// Accessors from a getter (member function or data member) and an optional setter (member
// function taking the value, or the same data member).
template <auto Getter, auto Setter = nullptr> constexpr PropertyAccessor Accessor()
{
    PropertyAccessor a;
    a.Get = &detail::GetThunk<Getter>;
    if constexpr (std::is_same_v<typename detail::GetterTraits<decltype(Getter)>::Value, math::XYZ>)
        a.GetXYZ = &detail::GetXYZThunk<Getter>;
    if constexpr (!std::is_same_v<decltype(Setter), std::nullptr_t>) {
        a.Set = &detail::SetThunk<Setter>;
        if constexpr (std::is_same_v<typename detail::SetterTraits<decltype(Setter)>::Value, math::XYZ>)
            a.SetXYZ = &detail::SetXYZThunk<Setter>;
    }
    return a;
}

// A descriptor row of the property Prop of Class, read with Class::Prop and written with
// Class::SetProp; the type name and the collection codes follow when given.
#define OSTREL_PROPERTY_ROW(Class, Prop, Kind, Codes, Ref, ...)                                \
    {#Prop, Kind, Codes, Ref, ::ostrel::document::Accessor<&Class::Prop, &Class::Set##Prop>(),     \
     ##__VA_ARGS__}

// A data member read and written directly.
template <auto Member> constexpr PropertyAccessor FieldAccessor()
{
    return Accessor<Member, Member>();
}

// The value kind of a member's type, for rows written next to their accessors.
template <auto Getter> constexpr DxfValueKind KindOfMember()
{
    return detail::KindOf<typename detail::GetterTraits<decltype(Getter)>::Value>();
}

} // namespace ostrel::document
