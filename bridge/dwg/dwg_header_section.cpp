/*
 * Reads and writes the drawing header section through one template, Walk, whose rows list the
 * fields in file order. FieldReader and FieldWriter offer the same row operations, so a row added
 * or moved changes both directions at once. DwgHeaderReader opens the section, splits it into
 * data, text and handle streams for R2007 and later, runs the walk and checks the end; the handles
 * land in a DwgHeaderHandlesCollection to be resolved later. DwgHeaderWriter runs the walk into
 * memory first, as the size stands before the data in the file, then frames the bytes with
 * sentinels, size and CRC.
 */
#include "dwg/dwg_header_section.h"

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/object_collections.h"
#include "document/tables.h"
#include "dwg/crc.h"
#include "dwg/dwg_classes_section.h"
#include "dwg/dwg_merged_reader.h"
#include "io/cad_exception.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace ostrel::dwg {

using document::ACadVersion;
using document::CadDateTime;
using document::CadHeader;
using document::CadTimeSpan;
using document::Color;
using document::DwgReferenceType;
using math::XY;
using math::XYZ;

namespace {

constexpr auto kHardPointer = DwgReferenceType::HardPointer;
constexpr auto kHardOwner = DwgReferenceType::HardOwnership;

template <class T> uint64_t HandleOf(const std::shared_ptr<T> &object) { return object ? object->Handle() : 0; }

// The current object a header getter names; a name the document lacks gives the fallback
// (the table's default entry), as the current object falls back to it.
template <class Get, class Fallback> uint64_t CurrentHandle(Get get, Fallback fallback)
{
    // An empty pointer from get gives 0 at once; the fallback runs only when get throws
    // KeyNotFound, which is the case of a current name that its table lacks.
    try {
        return HandleOf(get());
    } catch (const CadException &e) {
        // Any other kind of CadException is passed on, so an unrelated failure isn't written out
        // as the default entry.
        if (e.Kind() != ErrorKind::KeyNotFound)
            throw;
        // The default entry may be missing too. A CadException of any kind then gives handle 0,
        // and the write goes on with a null reference.
        try {
            return HandleOf(fallback());
        } catch (const CadException &) {
            return 0;
        }
    }
}

// Rounds to six decimals so that a limit angle that lost its last digits in storage still passes
// the range test in the walk. 5 degrees is 0.0872664626, which rounds to 0.087266; a stored
// 0.08726646 is a little below the exact limit but rounds to 0.087266 as well and is kept.
double Round6(double v) { return std::round(v * 1e6) / 1e6; }


// Reads the fields into values the walk stores.
struct FieldReader {
    // Walk tests this with if constexpr, so the branch for the other direction is not instantiated
    // and may use members this struct lacks, such as w.
    static constexpr bool Reading = true;
    IDwgStreamReader &r;
    // Kept beside r because the handle seed is read straight from the main stream, even when r
    // takes the other handles from a separate one.
    DwgStreamReaderBase &main;
    DwgHeaderHandlesCollection &handles;
    std::function<void(const std::string &)> note;

    template <class T> void B(T &v) { v = static_cast<T>(r.ReadBit() ? 1 : 0); }
    // This and the next templates cast the number to the type of the property, which Walk takes
    // from the getter. No range check is made here; the rows that need one use VIF, which tests
    // only when reading.
    template <class T> void BS(T &v) { v = static_cast<T>(r.ReadBitShort()); }
    template <class T> void BL(T &v) { v = static_cast<T>(r.ReadBitLong()); }
    template <class T> void BLL(T &v) { v = static_cast<T>(r.ReadBitLongLong()); }
    template <class T> void RC(T &v) { v = static_cast<T>(r.ReadByte()); }
    void BD(double &v) { v = r.ReadBitDouble(); }
    void RD2(XY &v) { v = r.Read2RawDouble(); }
    void BD3(XYZ &v) { v = r.Read3BitDouble(); }
    void T(std::string &v) { v = r.ReadVariableText(); }
    // Reading always leaves a value, even for an empty text, while the writer stores none as an
    // empty text. A property that was none thus comes back as an empty string.
    void T(std::optional<std::string> &v) { v = r.ReadVariableText(); }
    // A date no calendar year from 1 to 9999 holds is read as no date, and named.
    void Date(CadDateTime &v)
    {
        // The walk is a single pass over the whole section, so an exception let through here would
        // lose the fields after the date.
        try {
            v = r.ReadDateTime();
        } catch (const CadException &e) {
            // Only the out-of-range kind is taken as a bad date; any other failure goes on to the
            // caller and ends the walk.
            if (e.Kind() != ErrorKind::ArgumentOutOfRange) throw;
            v = CadDateTime{};
            if (note) note("A header date outside the years 1 to 9999 was read as no date.");
        }
    }
    void Span(CadTimeSpan &v) { v = r.ReadTimeSpan(); }
    void CMC(Color &v) { v = r.ReadCmColor(false); }
    void Handle(const char *name) { handles.SetHandle(name, r.HandleReference()); }
};

// Writes the values the walk hands over.
struct FieldWriter {
    // With false here the walk leaves out every setter call, so writing changes no property of the
    // header.
    static constexpr bool Reading = false;
    IDwgStreamWriter &w;

    template <class T> void B(T &v) { w.WriteBit(static_cast<int64_t>(v) != 0); }
    // The cast keeps the low 16 bits: a property holding 40000 would be written as -25536. BL and
    // RC narrow in the same way to 32 and 8 bits.
    template <class T> void BS(T &v) { w.WriteBitShort(static_cast<int16_t>(v)); }
    template <class T> void BL(T &v) { w.WriteBitLong(static_cast<int32_t>(v)); }
    template <class T> void BLL(T &v) { w.WriteBitLongLong(static_cast<int64_t>(v)); }
    template <class T> void RC(T &v) { w.WriteByte(static_cast<uint8_t>(v)); }
    void BD(double &v) { w.WriteBitDouble(v); }
    void RD2(XY &v) { w.Write2RawDouble(v); }
    void BD3(XYZ &v) { w.Write3BitDouble(v); }
    void T(std::string &v) { w.WriteVariableText(v); }
    void T(std::optional<std::string> &v) { w.WriteVariableText(v.value_or(std::string())); }
    void Date(CadDateTime &v) { w.WriteDateTime(v); }
    void Span(CadTimeSpan &v) { w.WriteTimeSpan(v); }
    void CMC(Color &v) { w.WriteCmColor(v, false); }
    void Handle(DwgReferenceType type, uint64_t handle) { w.HandleReference(type, handle); }
};

// A value row: the property is read into and written from.
#define V(When, Code, Prop, Getter)                                                                \
    if (When) {                                                                                    \
        auto v = h.Getter();                                                                       \
        io.Code(v);                                                                                \
        if constexpr (IO::Reading) h.Set##Prop(v);                                                 \
    }
// A value row stored only when the value read passes the test on v.
#define VIF(When, Code, Prop, Getter, Test)                                                        \
    if (When) {                                                                                    \
        auto v = h.Getter();                                                                       \
        io.Code(v);                                                                                \
        if constexpr (IO::Reading)                                                                 \
            if (Test) h.Set##Prop(v);                                                              \
    }
// A field read and dropped, written as the constant.
#define D(When, Code, Type, Value)                                                                 \
    if (When) {                                                                                    \
        Type v = Value;                                                                            \
        io.Code(v);                                                                                \
    }
// A handle row: read into the collection, written from the expression.
#define H(When, Name, Type, Expr)                                                                  \
    if (When) {                                                                                    \
        if constexpr (IO::Reading) io.Handle(Name);                                                \
        else io.Handle(Type, Expr);                                                                \
    }

// Every field of the section, in file order; reader and writer walk the same rows.
template <class IO>
void Walk(IO &io, const DwgSectionIO &s, CadHeader &h, document::CadDocument *doc)
{
    // The condition for rows that every version has. A row whose condition is false takes no bits
    // at all, so one wrong condition would shift every field after it.
    const bool all = true;
    // Local copies let the rows name a version range without the s prefix. A property can stand in
    // two rows with different codes: DimensionZeroHandling is a byte among the R13-R14 rows and a
    // bit short further down for R2000Plus.
    const bool R13_14Only = s.R13_14Only, R13_15Only = s.R13_15Only, R2000Plus = s.R2000Plus;
    const bool R2004Pre = s.R2004Pre, R2004Plus = s.R2004Plus, R2007Plus = s.R2007Plus;
    const bool R2010Plus = s.R2010Plus, R2013Plus = s.R2013Plus;

    // Opening fields.
    if (R2013Plus) {
        // The reader keeps the value in the header; the writer puts 0 here whatever the header
        // holds.
        int64_t v = 0;
        if constexpr (IO::Reading) {
            io.BLL(v);
            h.SetRequiredVersions(v);
        } else {
            io.BLL(v);
        }
    }
    // D rows hold the places of fields that are not kept in the header. The reader takes the value
    // off the stream and forgets it, whatever it is, while the writer puts the constant shown.
    D(all, BD, double, 412148564080.0)
    D(all, BD, double, 1.0)
    D(all, BD, double, 1.0)
    D(all, BD, double, 1.0)
    D(all, T, std::string, "m")
    D(all, T, std::string, "")
    D(all, T, std::string, "")
    D(all, T, std::string, "")
    D(all, BL, int32_t, 24)
    D(all, BL, int32_t, 0)
    D(R13_14Only, BS, int16_t, 0)
    if (R2004Pre) {
        // The reference is read only to get past it and isn't entered in the collection. The
        // writer puts a null pointer in its place, so both sides pass over one handle field.
        if constexpr (IO::Reading) io.r.HandleReference();
        else io.Handle(kHardPointer, 0);
    }

    // Modes.
    V(all, B, AssociatedDimensions, AssociatedDimensions)
    V(all, B, UpdateDimensionsWhileDragging, UpdateDimensionsWhileDragging)
    V(R13_14Only, B, DIMSAV, DIMSAV)
    V(all, B, PolylineLineTypeGeneration, PolylineLineTypeGeneration)
    V(all, B, OrthoMode, OrthoMode)
    V(all, B, RegenerationMode, RegenerationMode)
    V(all, B, FillMode, FillMode)
    V(all, B, QuickTextMode, QuickTextMode)
    {
        // The file holds a bit where the header holds an enum, so the value is turned by hand
        // rather than by a V row: 1 stands for Normal and 0 for Viewport.
        bool v = h.PaperSpaceLineTypeScaling() == document::SpaceLineTypeScaling::Normal;
        io.B(v);
        if constexpr (IO::Reading)
            h.SetPaperSpaceLineTypeScaling(v ? document::SpaceLineTypeScaling::Normal
                                             : document::SpaceLineTypeScaling::Viewport);
    }
    // In a V row the getter is called when reading too, since its result gives v the right type;
    // the value itself is then overwritten. Some getters carry a Get prefix, as
    // GetAngularDirection does, so they are named apart from the property. A VIF row takes its
    // field off the stream in any case and only the storing depends on the test: a
    // LinearUnitPrecision of 9 is read, fails v <= 8 and leaves the header's earlier value, and
    // the next field still starts at the right bit.
    V(all, B, LimitCheckingOn, LimitCheckingOn)
    V(R13_14Only, B, BlipMode, BlipMode)
    D(R2004Plus, B, bool, false)
    V(all, B, UserTimer, UserTimer)
    V(all, B, SketchPolylines, SketchPolylines)
    V(all, B, AngularDirection, GetAngularDirection)
    V(all, B, ShowSplineControlPoints, ShowSplineControlPoints)
    D(R13_14Only, B, bool, false)
    D(R13_14Only, B, bool, false)
    V(all, B, MirrorText, MirrorText)
    V(all, B, WorldView, WorldView)
    D(R13_14Only, B, bool, false)
    V(all, B, ShowModelSpace, ShowModelSpace)
    V(all, B, PaperSpaceLimitsChecking, PaperSpaceLimitsChecking)
    V(all, B, RetainXRefDependentVisibilitySettings, RetainXRefDependentVisibilitySettings)
    D(R13_14Only, B, bool, false)
    V(all, B, DisplaySilhouetteCurves, DisplaySilhouetteCurves)
    V(all, B, CreateEllipseAsPolyline, CreateEllipseAsPolyline)
    V(all, BS, ProxyGraphics, ProxyGraphics)

    // Units, counts and other integer settings.
    D(R13_14Only, BS, int16_t, 0)
    V(all, BS, SpatialIndexMaxTreeDepth, SpatialIndexMaxTreeDepth)
    V(all, BS, LinearUnitFormat, GetLinearUnitFormat)
    VIF(all, BS, LinearUnitPrecision, LinearUnitPrecision, v >= 0 && v <= 8)
    V(all, BS, AngularUnit, AngularUnit)
    VIF(all, BS, AngularUnitPrecision, AngularUnitPrecision, v >= 0 && v <= 8)
    V(R13_14Only, BS, ObjectSnapMode, GetObjectSnapMode)
    V(all, BS, AttributeVisibility, AttributeVisibility)
    D(R13_14Only, BS, int16_t, 0)
    V(all, BS, PointDisplayMode, PointDisplayMode)
    D(R13_14Only, BS, int16_t, 0)
    D(R2004Plus, BL, int32_t, 0)
    D(R2004Plus, BL, int32_t, 0)
    D(R2004Plus, BL, int32_t, 0)
    V(all, BS, UserShort1, UserShort1)
    V(all, BS, UserShort2, UserShort2)
    V(all, BS, UserShort3, UserShort3)
    V(all, BS, UserShort4, UserShort4)
    V(all, BS, UserShort5, UserShort5)
    V(all, BS, NumberOfSplineSegments, NumberOfSplineSegments)
    V(all, BS, SurfaceDensityU, SurfaceDensityU)
    V(all, BS, SurfaceDensityV, SurfaceDensityV)
    V(all, BS, SurfaceType, SurfaceType)
    V(all, BS, SurfaceMeshTabulationCount1, SurfaceMeshTabulationCount1)
    V(all, BS, SurfaceMeshTabulationCount2, SurfaceMeshTabulationCount2)
    V(all, BS, SplineType, GetSplineType)
    V(all, BS, ShadeEdge, ShadeEdge)
    V(all, BS, ShadeDiffuseToAmbientPercentage, ShadeDiffuseToAmbientPercentage)
    V(all, BS, UnitMode, UnitMode)
    V(all, BS, MaxViewportCount, MaxViewportCount)
    VIF(all, BS, SurfaceIsolineCount, SurfaceIsolineCount, v >= 0 && v <= 2047)
    V(all, BS, CurrentMultiLineJustification, CurrentMultiLineJustification)
    VIF(all, BS, TextQuality, TextQuality, v >= 0 && v <= 100)

    // Real-valued defaults and the menu name.
    V(all, BD, LineTypeScale, LineTypeScale)
    V(all, BD, TextHeightDefault, TextHeightDefault)
    V(all, BD, TraceWidthDefault, TraceWidthDefault)
    V(all, BD, SketchIncrement, SketchIncrement)
    V(all, BD, FilletRadius, FilletRadius)
    V(all, BD, ThicknessDefault, ThicknessDefault)
    V(all, BD, AngleBase, AngleBase)
    V(all, BD, PointDisplaySize, PointDisplaySize)
    V(all, BD, PolylineWidthDefault, PolylineWidthDefault)
    V(all, BD, UserDouble1, UserDouble1)
    V(all, BD, UserDouble2, UserDouble2)
    V(all, BD, UserDouble3, UserDouble3)
    V(all, BD, UserDouble4, UserDouble4)
    V(all, BD, UserDouble5, UserDouble5)
    V(all, BD, ChamferDistance1, ChamferDistance1)
    V(all, BD, ChamferDistance2, ChamferDistance2)
    V(all, BD, ChamferLength, ChamferLength)
    V(all, BD, ChamferAngle, ChamferAngle)
    VIF(all, BD, FacetResolution, FacetResolution, v > 0 && v <= 10)
    V(all, BD, CurrentMultilineScale, CurrentMultilineScale)
    V(all, BD, CurrentEntityLinetypeScale, CurrentEntityLinetypeScale)
    V(all, T, MenuFileName, MenuFileName)

    // Dates, current colour, handle seed and current objects.
    V(all, Date, CreateDateTime, CreateDateTime)
    V(all, Date, UpdateDateTime, UpdateDateTime)
    D(R2004Plus, BL, int32_t, 0)
    D(R2004Plus, BL, int32_t, 0)
    D(R2004Plus, BL, int32_t, 0)
    V(all, Span, TotalEditingTime, TotalEditingTime)
    V(all, Span, UserElapsedTimeSpan, UserElapsedTimeSpan)
    V(all, CMC, CurrentEntityColor, CurrentEntityColor)
    if constexpr (IO::Reading) h.SetHandleSeed(io.main.HandleReference());
    else io.w.Main().HandleReference(h.HandleSeed());
    // The rows for current objects go through CurrentHandle, so a layer name the document lacks is
    // written as the default layer's handle, and as 0 if that is missing too. For the multiline
    // style the fallback is the style named Standard. When reading, only the handle is stored
    // under the quoted name, which must be spelled as in the collection's accessors for
    // UpdateHeader to find it.
    H(all, "CLAYER", kHardPointer,
      CurrentHandle([&] { return h.CurrentLayer(); }, [&] { return doc->Layers()->GetDefaultEntry(); }))
    H(all, "TEXTSTYLE", kHardPointer,
      CurrentHandle([&] { return h.CurrentTextStyle(); }, [&] { return doc->TextStyles()->GetDefaultEntry(); }))
    H(all, "CELTYPE", kHardPointer,
      CurrentHandle([&] { return h.CurrentLineType(); }, [&] { return doc->LineTypes()->GetDefaultEntry(); }))
    H(R2007Plus, "CMATERIAL", kHardPointer, 0)
    H(all, "DIMSTYLE", kHardPointer,
      CurrentHandle([&] { return h.CurrentDimensionStyle(); }, [&] { return doc->DimensionStyles()->GetDefaultEntry(); }))
    H(all, "CMLSTYLE", kHardPointer,
      CurrentHandle([&] { return h.CurrentMLineStyle(); }, [&] { return (*doc->MLineStyles())["Standard"]; }))

    // Paper space.
    V(R2000Plus, BD, ViewportDefaultViewScaleFactor, ViewportDefaultViewScaleFactor)
    V(all, BD3, PaperSpaceInsertionBase, PaperSpaceInsertionBase)
    V(all, BD3, PaperSpaceExtMin, PaperSpaceExtMin)
    V(all, BD3, PaperSpaceExtMax, PaperSpaceExtMax)
    V(all, RD2, PaperSpaceLimitsMin, PaperSpaceLimitsMin)
    V(all, RD2, PaperSpaceLimitsMax, PaperSpaceLimitsMax)
    V(all, BD, PaperSpaceElevation, PaperSpaceElevation)
    V(all, BD3, PaperSpaceUcsOrigin, PaperSpaceUcsOrigin)
    V(all, BD3, PaperSpaceUcsXAxis, PaperSpaceUcsXAxis)
    V(all, BD3, PaperSpaceUcsYAxis, PaperSpaceUcsYAxis)
    H(all, "UCSNAME_PSPACE", kHardPointer, HandleOf(h.PaperSpaceUcs()))
    H(R2000Plus, "PUCSORTHOREF", kHardPointer, 0)
    D(R2000Plus, BS, int16_t, 0)
    H(R2000Plus, "PUCSBASE", kHardPointer, 0)
    V(R2000Plus, BD3, PaperSpaceOrthographicTopDOrigin, PaperSpaceOrthographicTopDOrigin)
    V(R2000Plus, BD3, PaperSpaceOrthographicBottomDOrigin, PaperSpaceOrthographicBottomDOrigin)
    V(R2000Plus, BD3, PaperSpaceOrthographicLeftDOrigin, PaperSpaceOrthographicLeftDOrigin)
    V(R2000Plus, BD3, PaperSpaceOrthographicRightDOrigin, PaperSpaceOrthographicRightDOrigin)
    V(R2000Plus, BD3, PaperSpaceOrthographicFrontDOrigin, PaperSpaceOrthographicFrontDOrigin)
    V(R2000Plus, BD3, PaperSpaceOrthographicBackDOrigin, PaperSpaceOrthographicBackDOrigin)

    // Model space, and the R2000 dimension texts.
    V(all, BD3, ModelSpaceInsertionBase, ModelSpaceInsertionBase)
    V(all, BD3, ModelSpaceExtMin, ModelSpaceExtMin)
    V(all, BD3, ModelSpaceExtMax, ModelSpaceExtMax)
    V(all, RD2, ModelSpaceLimitsMin, ModelSpaceLimitsMin)
    V(all, RD2, ModelSpaceLimitsMax, ModelSpaceLimitsMax)
    V(all, BD, Elevation, Elevation)
    V(all, BD3, ModelSpaceOrigin, ModelSpaceOrigin)
    V(all, BD3, ModelSpaceXAxis, ModelSpaceXAxis)
    V(all, BD3, ModelSpaceYAxis, ModelSpaceYAxis)
    H(all, "UCSNAME_MSPACE", kHardPointer, HandleOf(h.ModelSpaceUcs()))
    H(R2000Plus, "UCSORTHOREF", kHardPointer, 0)
    D(R2000Plus, BS, int16_t, 0)
    H(R2000Plus, "UCSBASE", kHardPointer, 0)
    V(R2000Plus, BD3, ModelSpaceOrthographicTopDOrigin, ModelSpaceOrthographicTopDOrigin)
    V(R2000Plus, BD3, ModelSpaceOrthographicBottomDOrigin, ModelSpaceOrthographicBottomDOrigin)
    V(R2000Plus, BD3, ModelSpaceOrthographicLeftDOrigin, ModelSpaceOrthographicLeftDOrigin)
    V(R2000Plus, BD3, ModelSpaceOrthographicRightDOrigin, ModelSpaceOrthographicRightDOrigin)
    V(R2000Plus, BD3, ModelSpaceOrthographicFrontDOrigin, ModelSpaceOrthographicFrontDOrigin)
    V(R2000Plus, BD3, ModelSpaceOrthographicBackDOrigin, ModelSpaceOrthographicBackDOrigin)
    V(R2000Plus, T, DimensionPostFix, DimensionPostFix)
    V(R2000Plus, T, DimensionAlternateDimensioningSuffix, DimensionAlternateDimensioningSuffix)

    // Dimension variables in the R13-R14 layout.
    V(R13_14Only, B, DimensionGenerateTolerances, DimensionGenerateTolerances)
    V(R13_14Only, B, DimensionLimitsGeneration, DimensionLimitsGeneration)
    V(R13_14Only, B, DimensionTextInsideHorizontal, DimensionTextInsideHorizontal)
    V(R13_14Only, B, DimensionTextOutsideHorizontal, DimensionTextOutsideHorizontal)
    V(R13_14Only, B, DimensionSuppressFirstExtensionLine, DimensionSuppressFirstExtensionLine)
    V(R13_14Only, B, DimensionSuppressSecondExtensionLine, DimensionSuppressSecondExtensionLine)
    V(R13_14Only, B, DimensionAlternateUnitDimensioning, DimensionAlternateUnitDimensioning)
    V(R13_14Only, B, DimensionTextOutsideExtensions, DimensionTextOutsideExtensions)
    V(R13_14Only, B, DimensionSeparateArrowBlocks, DimensionSeparateArrowBlocks)
    V(R13_14Only, B, DimensionTextInsideExtensions, DimensionTextInsideExtensions)
    V(R13_14Only, B, DimensionSuppressOutsideExtensions, DimensionSuppressOutsideExtensions)
    V(R13_14Only, RC, DimensionAlternateUnitDecimalPlaces, DimensionAlternateUnitDecimalPlaces)
    V(R13_14Only, RC, DimensionZeroHandling, DimensionZeroHandling)
    V(R13_14Only, B, DimensionSuppressFirstDimensionLine, DimensionSuppressFirstDimensionLine)
    V(R13_14Only, B, DimensionSuppressSecondDimensionLine, DimensionSuppressSecondDimensionLine)
    V(R13_14Only, RC, DimensionToleranceAlignment, DimensionToleranceAlignment)
    V(R13_14Only, RC, DimensionTextHorizontalAlignment, GetDimensionTextHorizontalAlignment)
    V(R13_14Only, RC, DimensionFit, DimensionFit)
    V(R13_14Only, B, DimensionCursorUpdate, DimensionCursorUpdate)
    V(R13_14Only, RC, DimensionToleranceZeroHandling, DimensionToleranceZeroHandling)
    V(R13_14Only, RC, DimensionAlternateUnitZeroHandling, DimensionAlternateUnitZeroHandling)
    V(R13_14Only, RC, DimensionAlternateUnitToleranceZeroHandling, DimensionAlternateUnitToleranceZeroHandling)
    V(R13_14Only, RC, DimensionTextVerticalAlignment, GetDimensionTextVerticalAlignment)
    V(R13_14Only, BS, DimensionUnit, DimensionUnit)
    V(R13_14Only, BS, DimensionAngularDimensionDecimalPlaces, DimensionAngularDimensionDecimalPlaces)
    V(R13_14Only, BS, DimensionDecimalPlaces, DimensionDecimalPlaces)
    V(R13_14Only, BS, DimensionToleranceDecimalPlaces, DimensionToleranceDecimalPlaces)
    V(R13_14Only, BS, DimensionAlternateUnitFormat, DimensionAlternateUnitFormat)
    V(R13_14Only, BS, DimensionAlternateUnitToleranceDecimalPlaces, DimensionAlternateUnitToleranceDecimalPlaces)
    H(R13_14Only, "DIMTXSTY", kHardPointer,
      CurrentHandle([&] { return h.DimensionTextStyle(); }, [&] { return doc->TextStyles()->GetDefaultEntry(); }))

    // Dimension variables.
    V(all, BD, DimensionScaleFactor, DimensionScaleFactor)
    V(all, BD, DimensionArrowSize, DimensionArrowSize)
    V(all, BD, DimensionExtensionLineOffset, DimensionExtensionLineOffset)
    V(all, BD, DimensionLineIncrement, DimensionLineIncrement)
    V(all, BD, DimensionExtensionLineExtension, DimensionExtensionLineExtension)
    V(all, BD, DimensionRounding, DimensionRounding)
    V(all, BD, DimensionLineExtension, DimensionLineExtension)
    V(all, BD, DimensionPlusTolerance, DimensionPlusTolerance)
    V(all, BD, DimensionMinusTolerance, DimensionMinusTolerance)
    V(R2007Plus, BD, DimensionFixedExtensionLineLength, DimensionFixedExtensionLineLength)
    VIF(R2007Plus, BD, DimensionJoggedRadiusDimensionTransverseSegmentAngle,
        DimensionJoggedRadiusDimensionTransverseSegmentAngle,
        (Round6(v) >= Round6(5 * std::numbers::pi / 180) && Round6(v) <= Round6(std::numbers::pi / 2)))
    V(R2007Plus, BS, DimensionTextBackgroundFillMode, GetDimensionTextBackgroundFillMode)
    V(R2007Plus, CMC, DimensionTextBackgroundColor, DimensionTextBackgroundColor)
    V(R2000Plus, B, DimensionGenerateTolerances, DimensionGenerateTolerances)
    V(R2000Plus, B, DimensionLimitsGeneration, DimensionLimitsGeneration)
    V(R2000Plus, B, DimensionTextInsideHorizontal, DimensionTextInsideHorizontal)
    V(R2000Plus, B, DimensionTextOutsideHorizontal, DimensionTextOutsideHorizontal)
    V(R2000Plus, B, DimensionSuppressFirstExtensionLine, DimensionSuppressFirstExtensionLine)
    V(R2000Plus, B, DimensionSuppressSecondExtensionLine, DimensionSuppressSecondExtensionLine)
    V(R2000Plus, BS, DimensionTextVerticalAlignment, GetDimensionTextVerticalAlignment)
    V(R2000Plus, BS, DimensionZeroHandling, DimensionZeroHandling)
    V(R2000Plus, BS, DimensionAngularZeroHandling, DimensionAngularZeroHandling)
    V(R2007Plus, BS, DimensionArcLengthSymbolPosition, DimensionArcLengthSymbolPosition)
    V(all, BD, DimensionTextHeight, DimensionTextHeight)
    V(all, BD, DimensionCenterMarkSize, DimensionCenterMarkSize)
    V(all, BD, DimensionTickSize, DimensionTickSize)
    V(all, BD, DimensionAlternateUnitScaleFactor, DimensionAlternateUnitScaleFactor)
    V(all, BD, DimensionLinearScaleFactor, DimensionLinearScaleFactor)
    V(all, BD, DimensionTextVerticalPosition, DimensionTextVerticalPosition)
    V(all, BD, DimensionToleranceScaleFactor, DimensionToleranceScaleFactor)
    V(all, BD, DimensionLineGap, DimensionLineGap)
    V(R13_14Only, T, DimensionPostFix, DimensionPostFix)
    V(R13_14Only, T, DimensionAlternateDimensioningSuffix, DimensionAlternateDimensioningSuffix)
    V(R13_14Only, T, DimensionBlockName, DimensionBlockName)
    V(R13_14Only, T, DimensionBlockNameFirst, DimensionBlockNameFirst)
    V(R13_14Only, T, DimensionBlockNameSecond, DimensionBlockNameSecond)
    V(R2000Plus, BD, DimensionAlternateUnitRounding, DimensionAlternateUnitRounding)
    V(R2000Plus, B, DimensionAlternateUnitDimensioning, DimensionAlternateUnitDimensioning)
    V(R2000Plus, BS, DimensionAlternateUnitDecimalPlaces, DimensionAlternateUnitDecimalPlaces)
    V(R2000Plus, B, DimensionTextOutsideExtensions, DimensionTextOutsideExtensions)
    V(R2000Plus, B, DimensionSeparateArrowBlocks, DimensionSeparateArrowBlocks)
    V(R2000Plus, B, DimensionTextInsideExtensions, DimensionTextInsideExtensions)
    V(R2000Plus, B, DimensionSuppressOutsideExtensions, DimensionSuppressOutsideExtensions)
    V(all, CMC, DimensionLineColor, DimensionLineColor)
    V(all, CMC, DimensionExtensionLineColor, DimensionExtensionLineColor)
    V(all, CMC, DimensionTextColor, DimensionTextColor)
    V(R2000Plus, BS, DimensionAngularDimensionDecimalPlaces, DimensionAngularDimensionDecimalPlaces)
    V(R2000Plus, BS, DimensionDecimalPlaces, DimensionDecimalPlaces)
    V(R2000Plus, BS, DimensionToleranceDecimalPlaces, DimensionToleranceDecimalPlaces)
    V(R2000Plus, BS, DimensionAlternateUnitFormat, DimensionAlternateUnitFormat)
    V(R2000Plus, BS, DimensionAlternateUnitToleranceDecimalPlaces, DimensionAlternateUnitToleranceDecimalPlaces)
    V(R2000Plus, BS, DimensionAngularUnit, DimensionAngularUnit)
    V(R2000Plus, BS, DimensionFractionFormat, DimensionFractionFormat)
    V(R2000Plus, BS, DimensionLinearUnitFormat, DimensionLinearUnitFormat)
    V(R2000Plus, BS, DimensionDecimalSeparator, DimensionDecimalSeparator)
    V(R2000Plus, BS, DimensionTextMovement, DimensionTextMovement)
    V(R2000Plus, BS, DimensionTextHorizontalAlignment, GetDimensionTextHorizontalAlignment)
    V(R2000Plus, B, DimensionSuppressFirstDimensionLine, DimensionSuppressFirstDimensionLine)
    V(R2000Plus, B, DimensionSuppressSecondDimensionLine, DimensionSuppressSecondDimensionLine)
    V(R2000Plus, BS, DimensionToleranceAlignment, DimensionToleranceAlignment)
    V(R2000Plus, BS, DimensionToleranceZeroHandling, DimensionToleranceZeroHandling)
    V(R2000Plus, BS, DimensionAlternateUnitZeroHandling, DimensionAlternateUnitZeroHandling)
    V(R2000Plus, BS, DimensionAlternateUnitToleranceZeroHandling, DimensionAlternateUnitToleranceZeroHandling)
    V(R2000Plus, B, DimensionCursorUpdate, DimensionCursorUpdate)
    V(R2000Plus, BS, DimensionDimensionTextArrowFit, DimensionDimensionTextArrowFit)
    V(R2007Plus, B, DimensionIsExtensionLineLengthFixed, DimensionIsExtensionLineLengthFixed)
    if (R2010Plus) {
        bool v = h.DimensionTextDirection() == document::TextDirection::RightToLeft;
        io.B(v);
        if constexpr (IO::Reading)
            h.SetDimensionTextDirection(v ? document::TextDirection::RightToLeft : document::TextDirection::LeftToRight);
    }
    // After these rows the dimension blocks come as handles, which UpdateHeader turns into block
    // names. The R13-R14 layout carries three of these names as text in its own rows above, and
    // there the header has them straight from the walk.
    V(R2010Plus, BD, DimensionAltMzf, DimensionAltMzf)
    V(R2010Plus, T, DimensionAltMzs, DimensionAltMzs)
    V(R2010Plus, BD, DimensionMzf, DimensionMzf)
    V(R2010Plus, T, DimensionMzs, DimensionMzs)
    H(R2000Plus, "DIMTXSTY", kHardPointer,
      CurrentHandle([&] { return h.DimensionTextStyle(); }, [&] { return doc->TextStyles()->GetDefaultEntry(); }))
    H(R2000Plus, "DIMLDRBLK", kHardPointer, 0)
    H(R2000Plus, "DIMBLK", kHardPointer, 0)
    H(R2000Plus, "DIMBLK1", kHardPointer, 0)
    H(R2000Plus, "DIMBLK2", kHardPointer, 0)
    H(R2007Plus, "DIMLTYPE", kHardPointer, 0)
    H(R2007Plus, "DIMLTEX1", kHardPointer, 0)
    H(R2007Plus, "DIMLTEX2", kHardPointer, 0)
    V(R2000Plus, BS, DimensionLineWeight, DimensionLineWeight)
    V(R2000Plus, BS, ExtensionLineWeight, ExtensionLineWeight)

    // Control objects and dictionaries.
    H(all, "BLOCK_CONTROL_OBJECT", kHardOwner, HandleOf(doc->BlockRecords()))
    H(all, "LAYER_CONTROL_OBJECT", kHardOwner, HandleOf(doc->Layers()))
    H(all, "STYLE_CONTROL_OBJECT", kHardOwner, HandleOf(doc->TextStyles()))
    H(all, "LINETYPE_CONTROL_OBJECT", kHardOwner, HandleOf(doc->LineTypes()))
    H(all, "VIEW_CONTROL_OBJECT", kHardOwner, HandleOf(doc->Views()))
    H(all, "UCS_CONTROL_OBJECT", kHardOwner, HandleOf(doc->UCSs()))
    H(all, "VPORT_CONTROL_OBJECT", kHardOwner, HandleOf(doc->VPorts()))
    H(all, "APPID_CONTROL_OBJECT", kHardOwner, HandleOf(doc->AppIds()))
    H(all, "DIMSTYLE_CONTROL_OBJECT", kHardOwner, HandleOf(doc->DimensionStyles()))
    H(R13_15Only, "VIEWPORT_ENTITY_HEADER_CONTROL_OBJECT", kHardOwner, HandleOf(doc->VEntityControl()))
    H(all, "DICTIONARY_ACAD_GROUP", kHardPointer, HandleOf(doc->Groups()))
    H(all, "DICTIONARY_ACAD_MLINESTYLE", kHardPointer, HandleOf(doc->MLineStyles()))
    H(all, "DICTIONARY_NAMED_OBJECTS", kHardOwner, HandleOf(doc->RootDictionary()))
    V(R2000Plus, BS, StackedTextAlignment, StackedTextAlignment)
    V(R2000Plus, BS, StackedTextSizePercentage, StackedTextSizePercentage)
    V(R2000Plus, T, HyperLinkBase, HyperLinkBase)
    V(R2000Plus, T, StyleSheetName, StyleSheetName)
    H(R2000Plus, "DICTIONARY_LAYOUTS", kHardPointer, HandleOf(doc->Layouts()))
    H(R2000Plus, "DICTIONARY_PLOTSETTINGS", kHardPointer, 0)
    H(R2000Plus, "DICTIONARY_PLOTSTYLES", kHardPointer, 0)
    H(R2004Plus, "DICTIONARY_MATERIALS", kHardPointer, HandleOf(doc->Materials()))
    H(R2004Plus, "DICTIONARY_COLORS", kHardPointer, HandleOf(doc->Colors()))
    H(R2007Plus, "DICTIONARY_VISUALSTYLE", kHardPointer, 0)
    H(R2013Plus, "DICTIONARY_VISUALSTYLE", kHardPointer, 0)

    // R2000 and later settings: the flags word carries eight values.
    if (R2000Plus) {
        // Bits 0 to 4 hold the line weight index, 5 and 6 the end caps, 7 and 8 the join style,
        // and single bits the rest. Index 29 (0x1D), end caps 1 (0x20), join style 2 (0x100) and
        // hidden line weights (0x200) give 0x33D when the other settings add no bit. Reading takes
        // it apart again: 0x33D & 0x1F is 29, (0x33D & 0x60) >> 5 is 1, and (0x33D & 0x180) >> 7
        // is 2.
        int32_t flags = 0;
        if constexpr (!IO::Reading) {
            // The mask keeps the index from running into the end caps bits.
            flags = document::CadUtils::ToIndex(h.CurrentEntityLineWeight()) & 0x1F;
            flags |= (h.EndCaps() & 3) << 5;
            flags |= (h.JoinStyle() & 3) << 7;
            // These two bits are inverted: a set bit means off, so a word of 0 stands for line
            // weights shown and XEdit on. The reader compares with 0 for the same reason.
            if (!h.DisplayLineWeight()) flags |= 0x200;
            if (!h.XEdit()) flags |= 0x400;
            if (h.ExtendedNames()) flags |= 0x800;
            // Only a mode of exactly 1 sets the bit, so a header with another value is read back
            // as 0.
            if (h.PlotStyleMode() == 1) flags |= 0x2000;
            if (h.LoadOLEObject()) flags |= 0x4000;
        }
        io.BL(flags);
        if constexpr (IO::Reading) {
            // The masks and shifts from here on must stay the mirror of those above; a bit moved
            // on one side only would still be read, but into the wrong setting.
            h.SetCurrentEntityLineWeight(document::CadUtils::ToValue(static_cast<uint8_t>(flags & 0x1F)));
            h.SetEndCaps(static_cast<int16_t>((flags & 0x60) >> 5));
            h.SetJoinStyle(static_cast<int16_t>((flags & 0x180) >> 7));
            h.SetDisplayLineWeight((flags & 0x200) == 0);
            h.SetXEdit((flags & 0x400) == 0);
            h.SetExtendedNames((flags & 0x800) != 0);
            h.SetPlotStyleMode((flags & 0x2000) ? 1 : 0);
            h.SetLoadOLEObject((flags & 0x4000) != 0);
        }
    }
    // The plot style row has to stay ahead of the CPSNID row, whose condition asks the header for
    // the value just read. If the style is ByObjectId one more handle follows; for the other
    // styles there is none, and reading one would take the handle that belongs to a later row.
    V(R2000Plus, BS, InsUnits, InsUnits)
    V(R2000Plus, BS, CurrentEntityPlotStyle, CurrentEntityPlotStyle)
    H(R2000Plus && h.CurrentEntityPlotStyle() == document::EntityPlotStyleType::ByObjectId, "CPSNID", kHardPointer, 0)
    V(R2000Plus, T, FingerPrintGuid, FingerPrintGuid)
    V(R2000Plus, T, VersionGuid, VersionGuid)

    // R2004 and later settings.
    V(R2004Plus, RC, EntitySortingFlags, EntitySortingFlags)
    V(R2004Plus, RC, IndexCreationFlags, GetIndexCreationFlags)
    V(R2004Plus, RC, HideText, HideText)
    V(R2004Plus, RC, ExternalReferenceClippingBoundaryType, ExternalReferenceClippingBoundaryType)
    V(R2004Plus, RC, DimensionAssociativity, DimensionAssociativity)
    V(R2004Plus, RC, HaloGapPercentage, HaloGapPercentage)
    if (R2004Plus) {
        // Colour indices; a true colour goes as its nearest index (the R2007 CMC below keeps the
        // interference colour in full).
        int16_t obscured = h.ObscuredColor().GetApproxIndex();
        io.BS(obscured);
        int16_t interfere = h.InterfereColor().GetApproxIndex();
        io.BS(interfere);
        if constexpr (IO::Reading) {
            // The obscured colour has no later row with the full colour, so a true colour written
            // here comes back as its index colour even from R2007 on.
            h.SetObscuredColor(Color(obscured));
            h.SetInterfereColor(Color(interfere));
        }
    }
    // Among the rows after this, the ByLayer, ByBlock and Continuous line types are looked up with
    // HandleOf alone, without CurrentHandle. An empty pointer is written as 0, but an exception
    // from the look-up leaves the walk.
    V(R2004Plus, RC, ObscuredType, ObscuredType)
    V(R2004Plus, RC, IntersectionDisplay, IntersectionDisplay)
    V(R2004Plus, T, ProjectName, ProjectName)

    // Layout blocks and standard line types.
    H(all, "PAPER_SPACE", kHardPointer, HandleOf(doc->PaperSpace()))
    H(all, "MODEL_SPACE", kHardPointer, HandleOf(doc->ModelSpace()))
    H(all, "BYLAYER", kHardPointer, HandleOf((*doc->LineTypes())["ByLayer"]))
    H(all, "BYBLOCK", kHardPointer, HandleOf((*doc->LineTypes())["ByBlock"]))
    H(all, "CONTINUOUS", kHardPointer, HandleOf((*doc->LineTypes())["Continuous"]))

    // R2007 and later settings.
    V(R2007Plus, B, CameraDisplayObjects, CameraDisplayObjects)
    D(R2007Plus, BL, int32_t, 0)
    D(R2007Plus, BL, int32_t, 0)
    D(R2007Plus, BD, double, 0.0)
    VIF(R2007Plus, BD, StepsPerSecond, StepsPerSecond, v >= 1 && v <= 30)
    V(R2007Plus, BD, StepSize, StepSize)
    V(R2007Plus, BD, Dw3DPrecision, Dw3DPrecision)
    V(R2007Plus, BD, LensLength, LensLength)
    V(R2007Plus, BD, CameraHeight, CameraHeight)
    V(R2007Plus, RC, SolidsRetainHistory, SolidsRetainHistory)
    V(R2007Plus, RC, ShowSolidsHistory, ShowSolidsHistory)
    V(R2007Plus, BD, SweptSolidWidth, SweptSolidWidth)
    V(R2007Plus, BD, SweptSolidHeight, SweptSolidHeight)
    V(R2007Plus, BD, DraftAngleFirstCrossSection, DraftAngleFirstCrossSection)
    V(R2007Plus, BD, DraftAngleSecondCrossSection, DraftAngleSecondCrossSection)
    V(R2007Plus, BD, DraftMagnitudeFirstCrossSection, DraftMagnitudeFirstCrossSection)
    V(R2007Plus, BD, DraftMagnitudeSecondCrossSection, DraftMagnitudeSecondCrossSection)
    V(R2007Plus, BS, SolidLoftedShape, SolidLoftedShape)
    V(R2007Plus, RC, LoftedObjectNormals, LoftedObjectNormals)
    V(R2007Plus, BD, Latitude, Latitude)
    V(R2007Plus, BD, Longitude, Longitude)
    V(R2007Plus, BD, NorthDirection, NorthDirection)
    V(R2007Plus, BL, TimeZone, TimeZone)
    V(R2007Plus, RC, DisplayLightGlyphs, DisplayLightGlyphs)
    D(R2007Plus, RC, uint8_t, 48)
    V(R2007Plus, RC, DwgUnderlayFramesVisibility, DwgUnderlayFramesVisibility)
    V(R2007Plus, RC, DgnUnderlayFramesVisibility, DgnUnderlayFramesVisibility)
    D(R2007Plus, B, bool, false)
    V(R2007Plus, CMC, InterfereColor, InterfereColor)
    H(R2007Plus, "INTERFEREOBJVS", kHardPointer, 0)
    H(R2007Plus, "INTERFEREVPVS", kHardPointer, 0)
    H(R2007Plus, "DRAGVS", kHardPointer, 0)
    V(R2007Plus, RC, ShadowMode, GetShadowMode)
    V(R2007Plus, BD, ShadowPlaneLocation, ShadowPlaneLocation)

    // Trailer, written only.
    if constexpr (!IO::Reading) {
        // The reader has no rows for the trailer and needs none, because Read jumps to the end of
        // the section by its size. From AC1014 on there are four shorts of -1.
        if (s.Version() >= ACadVersion::AC1014)
            for (int i = 0; i < 4; ++i) io.w.WriteBitShort(-1);
        if (R2004Plus) {
            io.w.WriteBitLong(0);
            io.w.WriteBitLong(0);
            io.w.WriteBit(false);
        }
    }
}

#undef V
#undef VIF
#undef D
#undef H

} // namespace

// Starts with the main reader as the reader for everything; Read puts a merged reader in its place
// for R2007 and later. The version goes into the header here, before any field is read.
DwgHeaderReader::DwgHeaderReader(ACadVersion version, std::shared_ptr<DwgStreamReaderBase> reader, CadHeader &header)
    : DwgSectionIO(version), _mainReader(std::move(reader)), _header(header)
{
    if (!_mainReader)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "reader");
    _reader = _mainReader;
    _header.SetVersion(version);
}

// Reads the section from its start sentinel, which must be at the main reader's position. The
// caller's pointer is replaced by a new collection first, so it holds the handles read so far even
// if the walk throws. Failures in the walk go to the caller, while those at the end of the section
// are only reported.
void DwgHeaderReader::Read(int maintenanceVersion, std::shared_ptr<DwgHeaderHandlesCollection> &handles)
{
    handles = std::make_shared<DwgHeaderHandlesCollection>();
    DwgStreamReaderBase &main = *_mainReader;
    checkSentinel(main, DwgSectionDefinition::StartSentinel(SectionName()));
    // The cast through uint32_t keeps a size with the top bit set from becoming negative when it
    // widens to 64 bits.
    const int64_t size = static_cast<uint32_t>(main.ReadInt());
    // Some versions put a second 32-bit number after the size. It is read only to step over it,
    // and the writer uses the same test to put a 0 there.
    if (HasSizeHigh(_version, maintenanceVersion))
        main.ReadInt();
    // Taken after the size fields, because the size counts from here; both the split of the
    // streams and the end of the section are worked out from this bit position.
    const int64_t p0 = main.PositionInBits();
    if (R2007Plus) {
        // A length in bits, counted from p0 and thus including its own 32 bits. With p0 = 160 and
        // n = 8000, the data and text take bits 160 to 8159: the flag for the text is the last of
        // them, 8159, and the handles start at 8160.
        const int64_t n = static_cast<uint32_t>(main.ReadInt());
        const int64_t flag = p0 + n - 1;
        // The place right after n, p0 + 32, where the fields begin. It is saved because the two
        // handlers made next work from main's stream and placing them may move it.
        const int64_t q = main.PositionInBits();
        auto text = DwgStreamReaderBase::GetStreamHandler(_version, main.GetStream(), main.GetEncoding(), true);
        text->SetPositionByFlag(flag);
        auto handle = DwgStreamReaderBase::GetStreamHandler(_version, main.GetStream(), main.GetEncoding(), true);
        handle->SetPositionInBits(flag + 1);
        main.SetPositionInBits(q);
        // From here a row call goes to the stream that holds its kind of field: plain values from
        // main, texts and handles from their own.
        _reader = std::make_shared<DwgMergedReader>(_mainReader, std::move(text), std::move(handle));
    }
    FieldReader io{*_reader, main, *handles,
                   [this](const std::string &message) { notify(message, io::NotificationType::Warning); }};
    // No document is passed, as reading does without it: the handle rows use doc only in the
    // writing branch, which is not instantiated here.
    Walk(io, *this, _header, nullptr);

    try {
        // Finds the end from the size and not from where the walk stopped, since the walk leaves
        // the trailer unread. With p0 = 160 and a size of 1200 bytes the data ends at bit 160 +
        // 9600 = 9760.
        main.SetPositionInBits(p0 + 8 * size);
        // The writer puts a 16-bit CRC between the data and the end sentinel, so the reader has to
        // be past it before the sentinel is compared.
        main.ResetShift();
        checkSentinel(main, DwgSectionDefinition::EndSentinel(SectionName()));
    } catch (...) {
        // The header is already filled at this point, so a bad ending is reported along with its
        // exception and not thrown.
        notify("An error ocurred at the end of the Header reading", io::NotificationType::Error,
               std::current_exception());
    }
}

// The base class is set up before the members, so document is still whole when its version is
// read, although _document takes it over by move further on. A missing document or header gives
// Unknown, which lets the construction reach the null test in the body.
DwgHeaderWriter::DwgHeaderWriter(std::shared_ptr<io::Stream> stream, std::shared_ptr<document::CadDocument> document,
                                 std::shared_ptr<const io::Encoding> encoding)
    : DwgSectionIO(document && document->Header() ? document->Header()->Version() : ACadVersion::Unknown),
      _stream(std::move(stream)), _msmain(std::make_shared<io::MemoryStream>()), _document(std::move(document)),
      _encoding(std::move(encoding))
{
    // The members are tested, as the parameters were emptied by the moves above.
    if (!_stream || !_document || !_document->Header())
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", _stream ? "document" : "stream");
    _header = _document->Header();
    _startWriter = DwgStreamWriterBase::GetStreamWriter(_version, _stream, _encoding);
    _writer = DwgStreamWriterBase::GetStreamWriter(_version, _msmain, _encoding);
}

// Writes the whole section to the target stream. The fields go to memory first and the frame is
// put around them after. _msmain isn't emptied here, so one writer object serves for one call.
void DwgHeaderWriter::Write()
{
    if (R2007Plus) {
        // From R2007 on texts and handles go into streams of their own, so the plain writer made
        // in the constructor is replaced before a field is written.
        _writer = DwgStreamWriterBase::GetMergedWriter(_version, _msmain, _encoding);
        // Has to come before the walk: it keeps a place at the front of the data for the bit
        // length that Read takes as n.
        _writer->SavePositonForSize();
    }
    FieldWriter io{*_writer};
    Walk(io, *this, *_header, _document.get());
    // Must run before ToArray copies the bytes, so that bits still held by the writer are in the
    // copy and in the size.
    _writer->WriteSpearShift();

    _startWriter->WriteBytes(DwgSectionDefinition::StartSentinel(SectionName()));
    // Bytes passed to crc.Write both go to the stream and count in the checksum, which starts from
    // 0xC0C1. crc and _startWriter share one stream, so the order of the calls is the order in the
    // file, and the sentinels stay out of the checksum by going through _startWriter.
    CRC8StreamHandler crc(_stream, 0xC0C1);
    const std::vector<uint8_t> data = _msmain->ToArray();
    auto rl = [&](uint32_t v) {
        // Low byte first whatever the machine's own byte order: 1200 is 0x4B0 and goes out as B0
        // 04 00 00.
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        crc.Write(b, 4);
    };
    // Counts the data alone, without the size fields, the CRC or the sentinels, which matches the
    // reader's end at p0 + 8 * size.
    rl(static_cast<uint32_t>(data.size()));
    // The test must give the same answer as the one in Read, or the reader would take the first 32
    // bits of data for this number, or this number for data.
    if (HasSizeHigh(_version, _header->MaintenanceVersion()))
        rl(0);
    crc.Write(data.data(), data.size());
    // The running value after the last data byte is the checksum. It is asked for only now, and
    // written outside crc so that it doesn't count itself.
    _startWriter->WriteRawShort(crc.Seed());
    _startWriter->WriteBytes(DwgSectionDefinition::EndSentinel(SectionName()));
}

} // namespace ostrel::dwg
