// The field lists of the symbol-table records that read and write the same properties in the
// same order (views, viewports, UCSs, dimension styles): each list is one function template,
// walked once with a field reader and once with a field writer, so the two cannot drift apart.
#pragma once

#include "document/dimension_style.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"

#include "io/cad_exception.h"
#include "io/number_format.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace ostrel::dwg::fields {

// A text property as the record carries it: an absent text is written empty and an empty
// text reads back absent.
inline std::string toText(const std::string &value) { return value; }
inline std::string toText(const std::optional<std::string> &value) { return value.value_or(std::string()); }
// The caller names T, since it cannot be deduced from the argument. For a plain std::string an
// empty text stays an empty string; only the optional form turns it into an absent value.
template <class T> T fromText(std::string text)
{
    if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (text.empty()) return std::nullopt;
        return T(std::move(text));
    } else {
        return text;
    }
}

// The value between `held` (one the setter takes) and `refused` nearest to `refused` that the
// setter `accepts` takes; a refused zero (a scale of nothing) becomes 1 when that is taken, as
// the DXF reader does. Setters refuse intervals, so halving the gap finds the bound.
template <class Accepts> double NearestAccepted(Accepts accepts, double held, double refused);

// The same for a whole number: the one between `held` and `refused` nearest to `refused`.
template <class Accepts> int64_t NearestAcceptedWhole(Accepts accepts, int64_t held, int64_t refused)
{
    // The search needs a start that the setter takes. When even the held value is refused it is
    // returned unsearched, and SetAccepted finds out when it sets it.
    if (!accepts(held)) return held;
    int64_t good = held, bad = refused;
    // `good` stays an accepted value and `bad` a refused one until they are neighbours, on either
    // side. With 5 held, 20 refused and 10 as the upper bound, `bad` moves to 12, `good` to 8 and
    // then 10, `bad` to 11, and the result is 10.
    while (good != bad && good + 1 != bad && good - 1 != bad) {
        // The gap is at least 2 here and the division rounds towards zero, so the midpoint differs
        // from both ends and each pass shrinks the gap. It works downwards too: 5 held, -3 refused
        // and a lower bound of 0 gives the midpoints 1, -1 and 0.
        const int64_t mid = good + (bad - good) / 2;
        (accepts(mid) ? good : bad) = mid;
    }
    return good;
}

template <class Accepts> double NearestAccepted(Accepts accepts, double held, double refused)
{
    // There is no gap to halve towards a NaN, as its comparisons fail, so the held value stays.
    // The second test also covers a held value that the setter itself would refuse.
    if (std::isnan(refused) || !accepts(held)) return held;
    // This comes before the search because halving towards zero would end in a tiny number: from
    // 2, with a setter that takes only positive values, 80 halvings leave about 1.7e-24.
    if (refused == 0 && accepts(1.0)) return 1.0;
    // Half of an infinite gap is infinite, so with an infinity the midpoint would equal `bad` and
    // the loop would stop at once on the held value. The largest finite double gives the search an
    // end it can move.
    refused = std::clamp(refused, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    double good = held, bad = refused;
    // Eighty halvings are the limit; the loop ends sooner once the midpoint rounds to one of the
    // ends, which means that no double is left between them. The result is then the last accepted
    // value before the bound.
    for (int i = 0; i < 80; ++i) {
        const double mid = good + (bad - good) / 2;
        if (mid == good || mid == bad) break;
        (accepts(mid) ? good : bad) = mid;
    }
    return good;
}

// Sets `value` through a setter that may refuse it (its range check): a refused value gives way
// to the nearest the setter takes between the property's value and the file's, and `refused`
// names the change. Without `refused`, and for other failures, the setter's error passes on.
template <class Object, class O, class V, class U, class R>
void SetAccepted(Object &object, V (O::*get)() const, void (O::*set)(U), std::decay_t<U> value, const R &refused)
{
    using T = std::decay_t<U>;
    // The getter and setter belong to O, which may be a base class of Object, so both are called
    // through a reference of that type.
    O &o = object;
    try {
        (o.*set)(value);
        return;
    } catch (const CadException &e) {
        // Only a range or argument refusal is repaired, and only when somebody listens for it. Any
        // other error leaves here with the property as the setter left it.
        if (!refused || (e.Kind() != ErrorKind::ArgumentOutOfRange && e.Kind() != ErrorKind::InvalidArgument)) throw;
        // The property is read after the refused call, so this counts on a setter that throws
        // before it stores anything. The value is the accepted end from which the search starts.
        const T held = static_cast<T>((o.*get)());
        T used;
        if constexpr (std::is_floating_point_v<T>) {
            // The setter itself is the test. Each trial value it takes is stored in the object, so
            // the property passes through the accepted midpoints until the search is over.
            used = NearestAccepted([&](double x) {
                try {
                    (o.*set)(x);
                    return true;
                } catch (const CadException &) {
                    return false;
                }
            }, held, value);
        } else {
            // Enums and the narrower integers share one search in int64_t. The trial values lie
            // between two values of T, so the cast back to T loses nothing.
            used = static_cast<T>(NearestAcceptedWhole([&](int64_t x) {
                try {
                    (o.*set)(static_cast<T>(x));
                    return true;
                } catch (const CadException &) {
                    return false;
                }
            }, static_cast<int64_t>(held), static_cast<int64_t>(value)));
        }
        // The chosen value is set once more, so the property does not depend on which trial came
        // last. If even this is refused, the first refusal is passed on and not the one from the
        // retry.
        try {
            (o.*set)(used);
        } catch (const CadException &) {
            throw e;
        }
        const auto text = [](T x) {
            if constexpr (std::is_floating_point_v<T>) return io::FormatDouble(x);
            else return std::to_string(static_cast<int64_t>(x));
        };
        refused(o.ObjectName() + " with handle " + std::to_string(o.Handle()) + ": value " + text(value) +
                " was refused (" + e.Message() + "); " + text(used) + " was used.");
    }
}

// Reads each field into the model through its setter. A value the setter refuses does not end
// the read: a number takes the nearest value the setter takes, anything else leaves the
// property as it was, and `refused` (when set) names what was changed.
struct FieldReader {
    // The field lists test this with `if constexpr`, so a branch that uses `f.r` is not
    // instantiated for the writer, which has no such member, and the same holds for `f.w` and the
    // reader.
    static constexpr bool Reading = true;
    IDwgStreamReader &r;
    // Left empty, it makes the read strict: the first refused value ends it with the setter's
    // exception.
    std::function<void(const std::string &)> refused = {};

    // These are the two kinds that SetAccepted repairs as well. Other errors end the read even
    // when `refused` is set.
    static bool IsRefusal(const CadException &e)
    {
        return e.Kind() == ErrorKind::ArgumentOutOfRange || e.Kind() == ErrorKind::InvalidArgument;
    }
    template <class O> void report(const O &o, const std::string &value, const CadException &e,
                                   const std::string &used)
    {
        if (!refused) throw e;
        refused(o.ObjectName() + " with handle " + std::to_string(o.Handle()) + ": value " + value +
                " was refused (" + e.Message() + "); " + used + ".");
    }
    // Bits, whole numbers, points, colours and texts come through here, and a refused one is
    // reported but not replaced; only the doubles of BD move to the nearest accepted value. The
    // value has left the stream before the setter runs, so the next field starts at its right
    // place either way.
    template <class O, class U, class V> void assign(O &o, void (O::*set)(U), V &&value)
    {
        try {
            (o.*set)(std::forward<V>(value));
        } catch (const CadException &e) {
            if (!IsRefusal(e)) throw;
            report(o, "read", e, "the value was left out");
        }
    }

    // The getter is not used; it is taken so that a field list can hand the same getter and setter
    // pair to the reader and the writer.
    template <class O, class G, class U> void B(O &o, G, void (O::*set)(U))
    {
        assign(o, set, static_cast<std::decay_t<U>>(r.ReadBit()));
    }
    template <class O, class G, class U> void RC(O &o, G, void (O::*set)(U))
    {
        assign(o, set, static_cast<std::decay_t<U>>(r.ReadByte()));
    }
    // The cast to the setter's own type lets one function serve numbers and enums. It checks
    // nothing: a number without a named enum value reaches the setter as it is.
    template <class O, class G, class U> void BS(O &o, G, void (O::*set)(U))
    {
        assign(o, set, static_cast<std::decay_t<U>>(r.ReadBitShort()));
    }
    // The one read function that uses the getter, because the search for an accepted value starts
    // from what the property holds.
    template <class O, class G, class U> void BD(O &o, G get, void (O::*set)(U))
    {
        SetAccepted(o, get, set, r.ReadBitDouble(), refused);
    }
    template <class O, class G, class U> void BD3(O &o, G, void (O::*set)(U)) { assign(o, set, r.Read3BitDouble()); }
    template <class O, class G, class U> void RD2(O &o, G, void (O::*set)(U)) { assign(o, set, r.Read2RawDouble()); }
    template <class O, class G, class U> void CMC(O &o, G, void (O::*set)(U)) { assign(o, set, r.ReadCmColor()); }
    // The setter's parameter type decides whether an empty text becomes an empty string or an
    // absent value.
    template <class O, class G, class U> void T(O &o, G, void (O::*set)(U))
    {
        assign(o, set, fromText<std::decay_t<U>>(r.ReadVariableText()));
    }
};

// Writes each field from the model through its getter.
struct FieldWriter {
    static constexpr bool Reading = false;
    IDwgStreamWriter &w;

    // The setter is ignored here as the getter is in the reader. Nothing is range-checked on
    // writing: the model's values go out as the getters give them.
    template <class O, class V, class S> void B(O &o, V (O::*get)() const, S)
    {
        w.WriteBit(static_cast<bool>((o.*get)()));
    }
    template <class O, class V, class S> void RC(O &o, V (O::*get)() const, S)
    {
        w.WriteByte(static_cast<uint8_t>((o.*get)()));
    }
    // The stream takes 16 bits, so a wider property comes back unchanged only between -32768 and
    // 32767. For RC the same holds between 0 and 255.
    template <class O, class V, class S> void BS(O &o, V (O::*get)() const, S)
    {
        w.WriteBitShort(static_cast<int16_t>((o.*get)()));
    }
    template <class O, class V, class S> void BD(O &o, V (O::*get)() const, S) { w.WriteBitDouble((o.*get)()); }
    template <class O, class V, class S> void BD3(O &o, V (O::*get)() const, S) { w.Write3BitDouble((o.*get)()); }
    template <class O, class V, class S> void RD2(O &o, V (O::*get)() const, S) { w.Write2RawDouble((o.*get)()); }
    template <class O, class V, class S> void CMC(O &o, V (O::*get)() const, S) { w.WriteCmColor((o.*get)()); }
    template <class O, class V, class S> void T(O &o, V (O::*get)() const, S)
    {
        w.WriteVariableText(toText((o.*get)()));
    }
};

// The four view-mode bits of views and viewports (1, 2, 4, 16): reading adds each set bit to
// the mode the record already has.
template <class F, class O> void ViewModeBits(F &f, O &o)
{
    // The order is that of the bits in the stream. The value 8 is not in the list because
    // VPortFields carries it at a later place. A mode of 17 is written as set, clear, clear, set,
    // and these bits read onto a mode of 0 give 1 | 16 = 17 again.
    static constexpr int32_t kBits[] = {1, 2, 4, 16};
    for (int32_t bit : kBits) {
        if constexpr (F::Reading) {
            if (f.r.ReadBit())
                o.SetViewMode(static_cast<document::ViewModeType>(static_cast<int32_t>(o.ViewMode()) | bit));
        } else {
            f.w.WriteBit((static_cast<int32_t>(o.ViewMode()) & bit) != 0);
        }
    }
}

// Expands to two arguments, the getter and the setter, in the order that the reader and writer
// functions take them. The macros are undefined at the end of the header.
#define OSTREL_P(Class, Name) &Class::Name, &Class::Set##Name
// The same pair for properties whose getter carries the prefix Get.
#define OSTREL_G(Class, Name) &Class::Get##Name, &Class::Set##Name

// VIEW rows 4-19 (after the common table-entry data; before the handles).
template <class F> void ViewFields(F &f, document::View &v, const DwgSectionIO &io)
{
    using document::View;
    // The stream holds no names or lengths for the fields, so the order and type of these calls
    // are the layout. A line added, moved or dropped shifts every later field, and a file written
    // with one list cannot be read with another.
    f.BD(v, OSTREL_P(View, Height));
    f.BD(v, OSTREL_P(View, Width));
    f.RD2(v, OSTREL_P(View, Center));
    f.BD3(v, OSTREL_P(View, Target));
    f.BD3(v, OSTREL_P(View, Direction));
    f.BD(v, OSTREL_P(View, Angle));
    f.BD(v, OSTREL_P(View, LensLength));
    f.BD(v, OSTREL_P(View, FrontClipping));
    f.BD(v, OSTREL_P(View, BackClipping));
    ViewModeBits(f, v);
    // A field behind a version flag is in the stream only for those versions, so `io` must
    // describe the version of the stream, not of the document, whenever the two could differ.
    if (io.R2000Plus) f.RC(v, OSTREL_G(View, RenderMode));
    if (io.R2007Plus) {
        // Default lights, lighting type, brightness, contrast and ambient colour: fixed values.
        if constexpr (F::Reading) {
            // These values are dropped, but they have to be read to move the stream on to the next
            // field. The types must match the five writes below one for one: a bit, a byte, two
            // doubles and a colour.
            f.r.ReadBit();
            f.r.ReadByte();
            f.r.ReadBitDouble();
            f.r.ReadBitDouble();
            f.r.ReadCmColor();
        } else {
            f.w.WriteBit(true);
            f.w.WriteByte(1);
            f.w.WriteBitDouble(0.0);
            f.w.WriteBitDouble(0.0);
            f.w.WriteCmColor(document::Color(int16_t(250)));
        }
    }
    // Paper-space view: bit 1 of the entry's flags.
    if constexpr (F::Reading) {
        // Reading only adds the bit and keeps the other flags, so 64 becomes 65. A clear bit does
        // not take away a flag that the entry already has.
        if (f.r.ReadBit())
            v.SetFlags(static_cast<document::StandardFlags>(static_cast<int16_t>(v.Flags()) | 1));
    } else {
        f.w.WriteBit((static_cast<int16_t>(v.Flags()) & 1) != 0);
    }
    if (io.R2000Plus) {
        f.B(v, OSTREL_P(View, IsUcsAssociated));
        // The flag has passed through the record just before this test, so reading branches on the
        // value just stored and writing on the value just written. Moved above the line before,
        // the test would see the old property when reading.
        if (v.IsUcsAssociated()) {
            f.BD3(v, OSTREL_P(View, UcsOrigin));
            f.BD3(v, OSTREL_P(View, UcsXAxis));
            f.BD3(v, OSTREL_P(View, UcsYAxis));
            f.BD(v, OSTREL_P(View, UcsElevation));
            f.BS(v, OSTREL_P(View, UcsOrthographicType));
        }
    }
    if (io.R2007Plus) f.B(v, OSTREL_P(View, IsPlottable));
}

// VPORT rows 4-41. The file holds the view width; the model its ratio to the height.
template <class F> void VPortFields(F &f, document::VPort &p, const DwgSectionIO &io)
{
    using document::VPort;
    // The height has to come before the width, because reading divides the width by the height
    // already stored in the record.
    f.BD(p, OSTREL_P(VPort, ViewHeight));
    if constexpr (F::Reading) {
        // A height of 10 and a width of 16 give a ratio of 1.6, which is written back as 1.6 * 10
        // = 16. If BD had to replace the height, the replaced one is the divisor.
        const double width = f.r.ReadBitDouble();
        // A viewport without height keeps its ratio: the division has no value.
        if (p.ViewHeight() != 0.0) p.SetAspectRatio(width / p.ViewHeight());
    } else {
        f.w.WriteBitDouble(p.AspectRatio() * p.ViewHeight());
    }
    f.RD2(p, OSTREL_P(VPort, Center));
    f.BD3(p, OSTREL_P(VPort, Target));
    f.BD3(p, OSTREL_P(VPort, Direction));
    f.BD(p, OSTREL_P(VPort, TwistAngle));
    f.BD(p, OSTREL_P(VPort, LensLength));
    f.BD(p, OSTREL_P(VPort, FrontClippingPlane));
    f.BD(p, OSTREL_P(VPort, BackClippingPlane));
    ViewModeBits(f, p);
    if (io.R2000Plus) f.RC(p, OSTREL_G(VPort, RenderMode));
    if (io.R2007Plus) {
        f.B(p, OSTREL_P(VPort, UseDefaultLighting));
        f.RC(p, OSTREL_P(VPort, DefaultLighting));
        f.BD(p, OSTREL_P(VPort, Brightness));
        f.BD(p, OSTREL_P(VPort, Contrast));
        f.CMC(p, OSTREL_P(VPort, AmbientColor));
    }
    f.RD2(p, OSTREL_P(VPort, BottomLeft));
    f.RD2(p, OSTREL_P(VPort, TopRight));
    // Taken after ViewModeBits, so when reading it already holds the bits 1, 2, 4 and 16 that were
    // set. `icon` serves only the write branch below.
    const int32_t mode = static_cast<int32_t>(p.ViewMode());
    const int16_t icon = static_cast<int16_t>(p.UcsIconDisplay());
    if constexpr (F::Reading) {
        // The remaining mode bit stands apart from the other four in the stream: a mode of 17
        // becomes 25 when it is set, and stays 17 when it is clear.
        if (f.r.ReadBit()) p.SetViewMode(static_cast<document::ViewModeType>(mode | 8));
    } else {
        f.w.WriteBit((mode & 8) != 0);
    }
    f.BS(p, OSTREL_P(VPort, CircleZoomPercent));
    if constexpr (F::Reading) {
        f.r.ReadBit(); // fast zoom
        // The order of the two tests counts: when both bits are set the second one decides. When
        // both are clear the record keeps the icon setting it had.
        if (f.r.ReadBit()) p.SetUcsIconDisplay(document::UscIconType::OnLower);
        if (f.r.ReadBit()) p.SetUcsIconDisplay(document::UscIconType::OnOrigin);
    } else {
        f.w.WriteBit(true);
        // The second bit needs both low bits of the icon value: 0 is written as clear and clear, 1
        // as set and clear, 3 as set and set.
        f.w.WriteBit((icon & 1) != 0);
        f.w.WriteBit((icon & 3) == 3);
    }
    f.B(p, OSTREL_P(VPort, ShowGrid));
    f.RD2(p, OSTREL_P(VPort, GridSpacing));
    f.B(p, OSTREL_P(VPort, SnapOn));
    f.B(p, OSTREL_P(VPort, IsometricSnap));
    f.BS(p, OSTREL_P(VPort, SnapIsoPair));
    f.BD(p, OSTREL_P(VPort, SnapRotation));
    f.RD2(p, OSTREL_P(VPort, SnapBasePoint));
    f.RD2(p, OSTREL_P(VPort, SnapSpacing));
    if (io.R2000Plus) {
        if constexpr (F::Reading) {
            // Neither bit is kept. Unlike in a view, the UCS fields that follow do not depend on a
            // flag and are read for every viewport of these versions.
            f.r.ReadBit();
            f.r.ReadBit();
        } else {
            f.w.WriteBit(false);
            f.w.WriteBit(true); // UCS per viewport
        }
        f.BD3(p, OSTREL_P(VPort, Origin));
        f.BD3(p, OSTREL_P(VPort, XAxis));
        f.BD3(p, OSTREL_P(VPort, YAxis));
        f.BD(p, OSTREL_P(VPort, Elevation));
        f.BS(p, OSTREL_G(VPort, OrthographicType));
    }
    if (io.R2007Plus) {
        f.BS(p, OSTREL_G(VPort, GridFlags));
        f.BS(p, OSTREL_P(VPort, MinorGridLinesPerMajorGridLine));
    }
}

// UCS rows 4-9.
template <class F> void UcsFields(F &f, document::UCS &u, const DwgSectionIO &io)
{
    using document::UCS;
    f.BD3(u, OSTREL_P(UCS, Origin));
    f.BD3(u, OSTREL_P(UCS, XAxis));
    f.BD3(u, OSTREL_P(UCS, YAxis));
    // Older records end after the origin and the two axes, so the elevation and the orthographic
    // types keep what the record held before the read.
    if (io.R2000Plus) {
        f.BD(u, OSTREL_P(UCS, Elevation));
        f.BS(u, OSTREL_P(UCS, OrthographicViewType));
        f.BS(u, OSTREL_G(UCS, OrthographicType));
    }
}

// The texts of the R13-R14 arrow-block names: the reader keeps them for the builder, the
// writer takes them from the referenced records.
struct DimArrowNames {
    // The strings belong to the caller and must outlive the walk. They are used only when reading;
    // a null pointer means that the name is read and dropped.
    std::string *Block = nullptr;
    std::string *Block1 = nullptr;
    std::string *Block2 = nullptr;
};

// DIMSTYLE rows 4-128.
template <class F> void DimStyleFields(F &f, document::DimensionStyle &s, const DwgSectionIO &io,
                                       const DimArrowNames &names)
{
    using document::DimensionStyle;
    // One helper for both directions: reading uses `target` and ignores `block`, writing does the
    // opposite. A style without an arrow block writes an empty name, so the text is in the stream
    // in each case.
    auto arrowName = [&](std::string *target, const std::shared_ptr<document::BlockRecord> &block) {
        if constexpr (F::Reading) {
            std::string text = f.r.ReadVariableText();
            if (target) *target = std::move(text);
        } else {
            f.w.WriteVariableText(block ? block->Name() : std::string());
        }
    };
    // R13-R14 and R2000 have lists of their own because both the order and the widths differ:
    // ZeroHandling, for one, is a byte here and a bit short there. A property in both lists has to
    // be changed in both.
    if (io.R13_14Only) {
        f.B(s, OSTREL_P(DimensionStyle, GenerateTolerances));
        f.B(s, OSTREL_P(DimensionStyle, LimitsGeneration));
        f.B(s, OSTREL_P(DimensionStyle, TextOutsideHorizontal));
        f.B(s, OSTREL_P(DimensionStyle, SuppressFirstExtensionLine));
        f.B(s, OSTREL_P(DimensionStyle, SuppressSecondExtensionLine));
        f.B(s, OSTREL_P(DimensionStyle, TextInsideHorizontal));
        f.B(s, OSTREL_P(DimensionStyle, AlternateUnitDimensioning));
        f.B(s, OSTREL_P(DimensionStyle, TextOutsideExtensions));
        f.B(s, OSTREL_P(DimensionStyle, SeparateArrowBlocks));
        f.B(s, OSTREL_P(DimensionStyle, TextInsideExtensions));
        f.B(s, OSTREL_P(DimensionStyle, SuppressOutsideExtensions));
        f.RC(s, OSTREL_P(DimensionStyle, AlternateUnitDecimalPlaces));
        f.RC(s, OSTREL_G(DimensionStyle, ZeroHandling));
        f.B(s, OSTREL_P(DimensionStyle, SuppressFirstDimensionLine));
        f.B(s, OSTREL_P(DimensionStyle, SuppressSecondDimensionLine));
        f.RC(s, OSTREL_G(DimensionStyle, ToleranceAlignment));
        f.RC(s, OSTREL_P(DimensionStyle, TextHorizontalAlignment));
        f.RC(s, OSTREL_P(DimensionStyle, DimensionFit));
        f.B(s, OSTREL_P(DimensionStyle, CursorUpdate));
        f.RC(s, OSTREL_P(DimensionStyle, ToleranceZeroHandling));
        f.RC(s, OSTREL_P(DimensionStyle, AlternateUnitZeroHandling));
        f.RC(s, OSTREL_P(DimensionStyle, AlternateUnitToleranceZeroHandling));
        f.RC(s, OSTREL_P(DimensionStyle, TextVerticalAlignment));
        // This list carries the unit format as one number, DimensionUnit. The R2000 list has
        // LinearUnitFormat, FractionFormat and DecimalSeparator and does not carry DimensionUnit.
        f.BS(s, OSTREL_P(DimensionStyle, DimensionUnit));
        f.BS(s, OSTREL_P(DimensionStyle, AngularUnit));
        f.BS(s, OSTREL_P(DimensionStyle, DecimalPlaces));
        f.BS(s, OSTREL_P(DimensionStyle, ToleranceDecimalPlaces));
        f.BS(s, OSTREL_P(DimensionStyle, AlternateUnitFormat));
        f.BS(s, OSTREL_P(DimensionStyle, AlternateUnitToleranceDecimalPlaces));
    }
    // This and the next two groups have the same order and types in both layouts, so they are
    // written once and called where each layout places them. A change inside a group reaches both.
    auto scales = [&] {
        f.BD(s, OSTREL_P(DimensionStyle, ScaleFactor));
        f.BD(s, OSTREL_P(DimensionStyle, ArrowSize));
        f.BD(s, OSTREL_P(DimensionStyle, ExtensionLineOffset));
        f.BD(s, OSTREL_P(DimensionStyle, DimensionLineIncrement));
        f.BD(s, OSTREL_P(DimensionStyle, ExtensionLineExtension));
        f.BD(s, OSTREL_P(DimensionStyle, Rounding));
        f.BD(s, OSTREL_P(DimensionStyle, DimensionLineExtension));
        f.BD(s, OSTREL_P(DimensionStyle, PlusTolerance));
        f.BD(s, OSTREL_P(DimensionStyle, MinusTolerance));
    };
    // Kept apart from `scales` because the R2000 layout puts the flags and alignment fields
    // between the two, while R13-R14 has them back to back.
    auto sizes = [&] {
        f.BD(s, OSTREL_P(DimensionStyle, TextHeight));
        f.BD(s, OSTREL_P(DimensionStyle, CenterMarkSize));
        f.BD(s, OSTREL_P(DimensionStyle, TickSize));
        f.BD(s, OSTREL_P(DimensionStyle, AlternateUnitScaleFactor));
        f.BD(s, OSTREL_P(DimensionStyle, LinearScaleFactor));
        f.BD(s, OSTREL_P(DimensionStyle, TextVerticalPosition));
        f.BD(s, OSTREL_P(DimensionStyle, ToleranceScaleFactor));
        f.BD(s, OSTREL_P(DimensionStyle, DimensionLineGap));
    };
    auto colours = [&] {
        f.CMC(s, OSTREL_P(DimensionStyle, DimensionLineColor));
        f.CMC(s, OSTREL_P(DimensionStyle, ExtensionLineColor));
        f.CMC(s, OSTREL_P(DimensionStyle, TextColor));
    };
    // The second half of the R13-R14 record, directly after the bits, bytes and shorts above; the
    // groups defined in between read and write nothing until they are called.
    if (io.R13_14Only) {
        scales();
        sizes();
        f.T(s, OSTREL_P(DimensionStyle, PostFix));
        f.T(s, OSTREL_P(DimensionStyle, AlternateDimensioningSuffix));
        arrowName(names.Block, s.ArrowBlock());
        arrowName(names.Block1, s.DimArrow1());
        arrowName(names.Block2, s.DimArrow2());
        colours();
    }
    // In this layout the two texts come first, ahead of the scales. No arrow names are carried, so
    // the strings in `names` are left untouched.
    if (io.R2000Plus) {
        f.T(s, OSTREL_P(DimensionStyle, PostFix));
        f.T(s, OSTREL_P(DimensionStyle, AlternateDimensioningSuffix));
        scales();
        // R2007 inserts its fields in the middle of the record, so they have to stay between the
        // scales and the flags.
        if (io.R2007Plus) {
            f.BD(s, OSTREL_P(DimensionStyle, FixedExtensionLineLength));
            f.BD(s, OSTREL_P(DimensionStyle, JoggedRadiusDimensionTransverseSegmentAngle));
            f.BS(s, OSTREL_P(DimensionStyle, TextBackgroundFillMode));
            f.CMC(s, OSTREL_P(DimensionStyle, TextBackgroundColor));
        }
        f.B(s, OSTREL_P(DimensionStyle, GenerateTolerances));
        f.B(s, OSTREL_P(DimensionStyle, LimitsGeneration));
        f.B(s, OSTREL_P(DimensionStyle, TextInsideHorizontal));
        f.B(s, OSTREL_P(DimensionStyle, TextOutsideHorizontal));
        f.B(s, OSTREL_P(DimensionStyle, SuppressFirstExtensionLine));
        f.B(s, OSTREL_P(DimensionStyle, SuppressSecondExtensionLine));
        f.BS(s, OSTREL_P(DimensionStyle, TextVerticalAlignment));
        f.BS(s, OSTREL_G(DimensionStyle, ZeroHandling));
        f.BS(s, OSTREL_G(DimensionStyle, AngularZeroHandling));
        // Present from R2007 on only, between the zero handling and the sizes; for R2000 and R2004
        // the sizes follow directly.
        if (io.R2007Plus) f.BS(s, OSTREL_G(DimensionStyle, ArcLengthSymbolPosition));
        sizes();
        f.BD(s, OSTREL_P(DimensionStyle, AlternateUnitRounding));
        f.B(s, OSTREL_P(DimensionStyle, AlternateUnitDimensioning));
        f.BS(s, OSTREL_P(DimensionStyle, AlternateUnitDecimalPlaces));
        f.B(s, OSTREL_P(DimensionStyle, TextOutsideExtensions));
        f.B(s, OSTREL_P(DimensionStyle, SeparateArrowBlocks));
        f.B(s, OSTREL_P(DimensionStyle, TextInsideExtensions));
        f.B(s, OSTREL_P(DimensionStyle, SuppressOutsideExtensions));
        colours();
        f.BS(s, OSTREL_P(DimensionStyle, AngularDecimalPlaces));
        f.BS(s, OSTREL_P(DimensionStyle, DecimalPlaces));
        f.BS(s, OSTREL_P(DimensionStyle, ToleranceDecimalPlaces));
        f.BS(s, OSTREL_P(DimensionStyle, AlternateUnitFormat));
        f.BS(s, OSTREL_P(DimensionStyle, AlternateUnitToleranceDecimalPlaces));
        f.BS(s, OSTREL_P(DimensionStyle, AngularUnit));
        f.BS(s, OSTREL_G(DimensionStyle, FractionFormat));
        f.BS(s, OSTREL_G(DimensionStyle, LinearUnitFormat));
        f.BS(s, OSTREL_P(DimensionStyle, DecimalSeparator));
        f.BS(s, OSTREL_G(DimensionStyle, TextMovement));
        f.BS(s, OSTREL_P(DimensionStyle, TextHorizontalAlignment));
        f.B(s, OSTREL_P(DimensionStyle, SuppressFirstDimensionLine));
        f.B(s, OSTREL_P(DimensionStyle, SuppressSecondDimensionLine));
        f.BS(s, OSTREL_G(DimensionStyle, ToleranceAlignment));
        f.BS(s, OSTREL_P(DimensionStyle, ToleranceZeroHandling));
        f.BS(s, OSTREL_P(DimensionStyle, AlternateUnitZeroHandling));
        f.BS(s, OSTREL_P(DimensionStyle, AlternateUnitToleranceZeroHandling));
        f.B(s, OSTREL_P(DimensionStyle, CursorUpdate));
        // $DIMATFIT: always written as 3.
        if constexpr (F::Reading) s.SetDimensionFit(f.r.ReadBitShort());
        else f.w.WriteBitShort(3);
        if (io.R2007Plus) f.B(s, OSTREL_P(DimensionStyle, IsExtensionLineLengthFixed));
        if (io.R2010Plus) {
            // A set bit stands for right to left. The value goes straight to the setter and not
            // through the reader's functions, so a refusal here would not be reported but passed
            // on.
            if constexpr (F::Reading)
                s.SetTextDirection(f.r.ReadBit() ? document::TextDirection::RightToLeft
                                                 : document::TextDirection::LeftToRight);
            else
                f.w.WriteBit(s.GetTextDirection() == document::TextDirection::RightToLeft);
            f.BD(s, OSTREL_P(DimensionStyle, AltMzf));
            f.T(s, OSTREL_P(DimensionStyle, AltMzs));
            f.BD(s, OSTREL_P(DimensionStyle, Mzf));
            f.T(s, OSTREL_P(DimensionStyle, Mzs));
        }
        // The line weights end the R2000 part, after whatever the R2007 and R2010 conditions have
        // added before them.
        f.BS(s, OSTREL_P(DimensionStyle, DimensionLineWeight));
        f.BS(s, OSTREL_P(DimensionStyle, ExtensionLineWeight));
    }
    // Reserved bit.
    if constexpr (F::Reading) f.r.ReadBit();
    else f.w.WriteBit(false);
}

#undef OSTREL_P
#undef OSTREL_G

} // namespace ostrel::dwg::fields
