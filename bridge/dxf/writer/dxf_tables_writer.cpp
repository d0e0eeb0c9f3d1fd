// The TABLES section: the nine symbol tables and the groups of each entry kind.
#include <typeinfo>

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/dimension_style.h"
#include "document/dxf_descriptors.h"
#include "document/layer.h"
#include "document/layout.h"
#include "document/line_type.h"
#include "document/material.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"
#include "dxf/writer/dxf_section_writer.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::dxf {

using document::Color;
using document::DxfValue;

namespace {

// This is 180 divided by pi. It serves the rotation of line type segments, which is converted here
// before it is written.
constexpr double kRadiansToDegrees = 57.29577951308232;

// Gives the index form of a colour for groups that hold only an index. Layers can add the exact
// colour in a group of their own; the dimension style colours have only this index.
int16_t indexOf(const Color &color)
{
    return color.GetApproxIndex();
}

DxfValue flag(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

template <class T> DxfValue i16(T value) { return DxfValue(static_cast<int16_t>(value)); }

} // namespace

// The tables go out in this fixed order. The last argument decides whether writeEntry puts the
// entry's flags under 70. It is false for block records alone, because their 70 holds the units
// instead. Dimension styles are the one table that passes an extra subclass marker.
void DxfTablesSectionWriter::writeSection()
{
    using K = document::DocumentTable;
    writeTable(document_.GetTable<document::VPortsTable>(K::VPorts).get(), nullptr, true);
    writeTable(document_.GetTable<document::LineTypesTable>(K::LineTypes).get(), nullptr, true);
    writeTable(document_.GetTable<document::LayersTable>(K::Layers).get(), nullptr, true);
    writeTable(document_.GetTable<document::TextStylesTable>(K::TextStyles).get(), nullptr, true);
    writeTable(document_.GetTable<document::ViewsTable>(K::Views).get(), nullptr, true);
    writeTable(document_.GetTable<document::UCSTable>(K::UCSs).get(), nullptr, true);
    writeTable(document_.GetTable<document::AppIdsTable>(K::AppIds).get(), nullptr, true);
    writeTable(document_.GetTable<document::DimensionStylesTable>(K::DimensionStyles).get(),
               "AcDbDimStyleTable", true);
    // Release 12 has no block record table.
    if (version_ > document::ACadVersion::AC1009)
        writeTable(document_.GetTable<document::BlockRecordsTable>(K::BlockRecords).get(),
                   nullptr, false);
}

// Frames one table between TABLE and ENDTAB and hands each usable entry to writeEntry. The header
// must be complete before the first entry, since an entry starts with its own 0 group and ends the
// header.
template <class TTable>
void DxfTablesSectionWriter::writeTable(const TTable *table, const char *subclassMarker,
                                        bool writeFlags)
{
    // A table the document doesn't have is left out entirely, without an empty frame.
    if (!table) return;
    // The shared object writer is called with a non-const reference, while the table arrives as
    // const, hence the cast.
    auto &object = const_cast<TTable &>(*table);
    writer_.WriteValue(0, "TABLE");
    writer_.WriteValue(2, table->ObjectName());
    writeCommonObjectData(object);
    writer_.WriteValue(100, "AcDbSymbolTable");
    const size_t count = table->Count();
    // The group is 16 bits wide, so 32767 is the largest count it can hold. A table of 40000
    // entries writes 0 here rather than a number that has wrapped to a negative one.
    writer_.WriteValue(70, int16_t(count > 32767 ? 0 : count));
    if (subclassMarker && *subclassMarker) writer_.WriteValue(100, subclassMarker);

    std::vector<std::string> messages;
    for (const auto &entry : table->Entries()) {
        if (!entry) continue;
        // Validity is judged against both the DXF format and the target version. An entry that
        // fails is skipped with a warning and the loop goes on, so one unsuitable entry does not
        // stop the table.
        if (entry->IsValid(document::CadFileFormat::DXF, version_, messages)) {
            writeEntry(*entry, writeFlags);
        } else {
            notify(entry->QualifiedName() + " with name " + entry->Name() +
                       " is not valid for version " + document_.Header()->ToString() + ".",
                   io::NotificationType::Warning);
        }
    }
    writer_.WriteValue(0, "ENDTAB");
}

// Works in three steps: pick the descriptor for the entry's class, write the groups that all
// entries share, then write those of its kind. An AppId has no branch of its own below, so it
// consists of the shared groups and its extended data.
void DxfTablesSectionWriter::writeEntry(document::TableEntry &entry, bool writeFlags)
{
    using namespace document;
    const document::ClassDescriptor *type = nullptr;
    // The comparison is on the exact class, not on inheritance. An object of a class derived from
    // Layer matches none of these tests and ends in the exception. A new kind of entry needs a
    // line here as well as a branch further down.
    if (typeid(entry) == typeid(VPort)) type = &VPortDescriptor();
    else if (typeid(entry) == typeid(LineType)) type = &LineTypeDescriptor();
    else if (typeid(entry) == typeid(Layer)) type = &LayerDescriptor();
    else if (typeid(entry) == typeid(TextStyle)) type = &TextStyleDescriptor();
    else if (typeid(entry) == typeid(View)) type = &ViewDescriptor();
    else if (typeid(entry) == typeid(UCS)) type = &UCSDescriptor();
    else if (typeid(entry) == typeid(AppId)) type = &AppIdDescriptor();
    else if (typeid(entry) == typeid(DimensionStyle)) type = &DimensionStyleDescriptor();
    else if (typeid(entry) == typeid(BlockRecord)) type = &BlockRecord::DxfDescriptor();
    else
        throw CadException(ErrorKind::NotImplemented,
                           "TableEntry not implemented " + entry.QualifiedName());
    const DxfClassMap *map = type ? classMap(*type) : nullptr;

    writer_.WriteValue(0, entry.ObjectName());
    writeCommonObjectData(entry);
    writer_.WriteValue(100, "AcDbSymbolTableRecord");
    writer_.WriteValue(100, entry.SubclassMarker());
    // The cast is made ahead of the other kinds because the name depends on it, and the text style
    // branch below uses the same pointer again.
    const auto *style = dynamic_cast<const TextStyle *>(&entry);
    // A text style entry that stands for a shape file has an empty name in DXF and is known by its
    // file name. The 2 group is still written, only with an empty string.
    writer_.WriteValue(2, style && style->IsShapeFile() ? std::string() : entry.Name());
    // For a dimension style this 70 holds the flags, and a second 70 with another meaning can
    // follow among its own groups. The flags must therefore come first.
    if (writeFlags) writer_.WriteValue(70, static_cast<int16_t>(entry.Flags()));

    if (auto *vport = dynamic_cast<const VPort *>(&entry)) {
        writer_.Write(10, vport->BottomLeft(), map);
        writer_.Write(11, vport->TopRight(), map);
        writer_.Write(12, vport->Center(), map);
        writer_.Write(13, vport->SnapBasePoint(), map);
        writer_.Write(14, vport->SnapSpacing(), map);
        writer_.Write(15, vport->GridSpacing(), map);
        writer_.Write(16, vport->Direction(), map);
        writer_.Write(17, vport->Target(), map);
        writer_.WriteValue(40, vport->ViewHeight());
        writer_.WriteValue(41, vport->AspectRatio());
        writer_.Write(75, flag(vport->SnapOn()));
        writer_.Write(76, flag(vport->ShowGrid()));
    } else if (auto *lt = dynamic_cast<const LineType *>(&entry)) {
        if (lt->Description()) writer_.WriteValue(3, *lt->Description(), map);
        writer_.Write(72, i16(lt->Alignment()), map);
        writer_.Write(73, i16(lt->Segments().size()), map);
        // A pattern length stored with the line type wins over the computed one, so a stored value
        // is passed on as it is even where the segments would add up to something else.
        writer_.WriteValue(40, lt->StoredPatternLength().value_or(lt->PatternLength()));
        for (const auto &segment : lt->Segments()) {
            if (!segment) continue;
            writer_.WriteValue(49, segment->Length());
            const auto flags = static_cast<int16_t>(segment->Flags());
            writer_.WriteValue(74, flags);
            // Plain dashes, dots and gaps have no flags and end after 49 and 74. The groups below
            // describe an embedded shape or text and would have nothing to refer to.
            if (flags == 0) continue;
            if (flags & int16_t(LineTypeShapeFlags::Shape))
                writer_.WriteValue(75, segment->ShapeNumber());
            // A text segment has no shape number, so its 75 is 0 and the string itself follows
            // last under 9.
            if (flags & int16_t(LineTypeShapeFlags::Text)) writer_.WriteValue(75, int16_t(0));
            // The reference is written even without a style, as handle 0, so a segment with flags
            // always has its 340.
            writer_.WriteValue(340, segment->Style() ? segment->Style()->Handle() : uint64_t(0));
            writer_.WriteValue(46, segment->Scale());
            // The rotation is held in radians and written in degrees: half of pi becomes 90. Minus
            // half of pi becomes -90 before normalizeAngle is applied with a full turn of 360.
            writer_.WriteValue(50, math::MathHelper::normalizeAngle(
                                  segment->Rotation() * kRadiansToDegrees, 360, true));
            writer_.WriteValue(44, segment->Offset().X);
            writer_.WriteValue(45, segment->Offset().Y);
            if (flags & int16_t(LineTypeShapeFlags::Text)) writer_.WriteValue(9, segment->Text());
        }
    } else if (auto *layer = dynamic_cast<const Layer *>(&entry)) {
        const Color color = layer->GetColor();
        const int16_t index = indexOf(color);
        // The sign carries the on/off state, so a layer with index 7 writes 7 when it is on and -7
        // when it is off. The cast is needed because negation widens the value to int.
        writer_.WriteValue(62, int16_t(layer->IsOn() ? index : -index), map);
        // The exact colour is added only for a true colour and from AC1018 on. The 62 group has
        // already given the approximate index, which is all that older versions get.
        if (color.IsTrueColor() && version_ >= ACadVersion::AC1018)
            writer_.WriteTrueColor(420, color, map);
        writer_.WriteName(6, layer->GetLineType().get(), map);
        writer_.WriteValue(290, layer->PlotFlag(), map);
        if (version_ >= ACadVersion::AC1015)
            writer_.Write(370, i16(layer->LineWeight()), map);
        // The plot style the layer names, when it is a placeholder that a dictionary lists (and so
        // is written); otherwise no plot style.
        uint64_t plotStyle = 0;
        if (const auto object = document_.GetCadObject(layer->PlotStyleName()); object && layer->PlotStyleName() != 0) {
            // Taking a reference lets typeid look at the class of the object itself instead of the
            // pointer that holds it. Within this block the name hides the text style pointer
            // declared above.
            const document::CadObject &style = *object;
            if (typeid(style) == typeid(document::AcdbPlaceHolder) &&
                dynamic_cast<const document::CadDictionary *>(style.Owner()))
                plotStyle = layer->PlotStyleName();
        }
        // The group is written in either case, with handle 0 when the checks above found no usable
        // placeholder.
        writer_.WriteValue(390, plotStyle, map);
        // A material that is not written is not named, so the file holds no loose reference.
        if (auto material = layer->Material();
            material && version_ >= ACadVersion::AC1018 && IsMaterialWritten(document_, version_, *material))
            writer_.WriteValue(347, material->Handle(), map);
    } else if (style) {
        // Empty file names leave their group out. The big font can be missing in two ways, unset
        // or set to an empty string, and both are tested.
        if (!style->Filename().empty()) writer_.WriteValue(3, style->Filename(), map);
        if (style->BigFontFilename() && !style->BigFontFilename()->empty())
            writer_.WriteValue(4, *style->BigFontFilename());
        writer_.WriteValue(40, style->Height(), map);
        writer_.WriteValue(41, style->Width(), map);
        writer_.WriteValue(42, style->LastHeight(), map);
        writer_.WriteValue(50, style->ObliqueAngle(), map);
        writer_.Write(71, i16(style->MirrorFlag()), map);
    } else if (auto *view = dynamic_cast<const View *>(&entry)) {
        writer_.WriteValue(40, view->Height(), map);
        writer_.WriteValue(41, view->Width(), map);
        writer_.WriteValue(42, view->LensLength(), map);
        writer_.WriteValue(43, view->FrontClipping(), map);
        writer_.WriteValue(44, view->BackClipping(), map);
        writer_.Write(10, view->Center(), map);
        writer_.Write(11, view->Direction(), map);
        writer_.Write(12, view->Target(), map);
        writer_.WriteValue(50, view->Angle(), map);
        writer_.Write(71, i16(view->ViewMode()));
        writer_.Write(72, flag(view->IsUcsAssociated()), map);
        writer_.Write(79, i16(view->UcsOrthographicType()));
        writer_.Write(281, i16(view->GetRenderMode()));
        writer_.Write(110, view->UcsOrigin());
        // A view without a UCS of its own (72 = 0) has the world axes, never zero vectors.
        const math::XYZ zero{0, 0, 0};
        const bool own = view->IsUcsAssociated();
        // The two axes are tested separately, so an associated view with a valid X axis and a zero
        // Y axis keeps its X and gets (0, 1, 0) for Y. For a view that is not associated, the
        // stored axes are ignored even when they are set.
        writer_.Write(111, own && view->UcsXAxis() != zero ? view->UcsXAxis() : math::XYZ{1, 0, 0});
        writer_.Write(112, own && view->UcsYAxis() != zero ? view->UcsYAxis() : math::XYZ{0, 1, 0});
        writer_.WriteValue(146, view->UcsElevation());
    } else if (auto *ucs = dynamic_cast<const UCS *>(&entry)) {
        writer_.Write(10, ucs->Origin(), map);
        writer_.Write(11, ucs->XAxis(), map);
        writer_.Write(12, ucs->YAxis(), map);
        writer_.Write(71, i16(ucs->GetOrthographicType()), map);
        writer_.Write(79, i16(ucs->OrthographicViewType()), map);
        writer_.WriteValue(146, ucs->Elevation(), map);
    } else if (auto *dim = dynamic_cast<const DimensionStyle *>(&entry)) {
        // Each version gets the variables it knows: R12 has no handles and none of the 27x and
        // 28x groups, R2000 brought the line weights, arrow blocks and unit formats, 2004 the
        // arc symbol, jog angle and line types, 2007 the fixed extension lines and the text
        // fill (whose 70 would otherwise stand for the entry's flags in older files).
        const bool r13 = version_ >= ACadVersion::AC1012;
        // The switches build on one another: for AC1018 the first three are true and r2007 is
        // false. Several groups below are held back by these switches, so a new variable should be
        // placed under the one for the release that introduced it.
        const bool r2000 = version_ >= ACadVersion::AC1015;
        const bool r2004 = version_ >= ACadVersion::AC1018;
        const bool r2007 = version_ >= ACadVersion::AC1021;
        // An unset reference leaves its group out, unlike the segment style of a line type, which
        // is written as handle 0.
        auto handle = [&](int code, const std::shared_ptr<CadObject> &o) {
            if (o) writer_.WriteValue(code, o->Handle(), map);
        };
        writer_.WriteValue(3, dim->PostFix(), map);
        writer_.WriteValue(4, dim->AlternateDimensioningSuffix(), map);
        writer_.WriteValue(40, dim->ScaleFactor(), map);
        writer_.WriteValue(41, dim->ArrowSize(), map);
        writer_.WriteValue(42, dim->ExtensionLineOffset(), map);
        writer_.WriteValue(43, dim->DimensionLineIncrement(), map);
        writer_.WriteValue(44, dim->ExtensionLineExtension(), map);
        writer_.WriteValue(45, dim->Rounding(), map);
        writer_.WriteValue(46, dim->DimensionLineExtension(), map);
        writer_.WriteValue(47, dim->PlusTolerance(), map);
        writer_.WriteValue(48, dim->MinusTolerance(), map);
        if (r2007) writer_.WriteValue(49, dim->FixedExtensionLineLength(), map);
        if (r2004) writer_.WriteValue(50, dim->JoggedRadiusDimensionTransverseSegmentAngle(), map);
        if (r2007) {
            // With a fill mode, 69 gives the mode and 70 the colour index. Without one, 69 is left
            // out and 70 is 0. Either way this is the second 70 of the entry, after the flags.
            if (static_cast<int>(dim->TextBackgroundFillMode()) != 0) {
                writer_.Write(69, i16(dim->TextBackgroundFillMode()), map);
                writer_.WriteValue(70, indexOf(dim->TextBackgroundColor()), map);
            } else {
                writer_.WriteValue(70, int16_t(0), map);
            }
        }
        // Only values other than 1 are written, and only from AC1018 on. Position 1 therefore
        // shows in the file as a missing 90.
        if (r2004 && static_cast<int>(dim->GetArcLengthSymbolPosition()) != 1)
            writer_.WriteValue(90, static_cast<int32_t>(dim->GetArcLengthSymbolPosition()));
        writer_.WriteValue(140, dim->TextHeight());
        writer_.WriteValue(141, dim->CenterMarkSize());
        writer_.WriteValue(142, dim->TickSize());
        writer_.WriteValue(143, dim->AlternateUnitScaleFactor());
        writer_.WriteValue(144, dim->LinearScaleFactor());
        writer_.WriteValue(145, dim->TextVerticalPosition());
        writer_.WriteValue(146, dim->ToleranceScaleFactor());
        writer_.WriteValue(147, dim->DimensionLineGap());
        if (r2000) writer_.WriteValue(148, dim->AlternateUnitRounding());
        writer_.Write(71, flag(dim->GenerateTolerances()));
        writer_.Write(72, flag(dim->LimitsGeneration()));
        writer_.Write(73, flag(dim->TextInsideHorizontal()));
        writer_.Write(74, flag(dim->TextOutsideHorizontal()));
        writer_.Write(75, flag(dim->SuppressFirstExtensionLine()));
        writer_.Write(76, flag(dim->SuppressSecondExtensionLine()));
        writer_.Write(77, i16(dim->TextVerticalAlignment()));
        writer_.Write(78, i16(dim->GetZeroHandling()));
        if (r2000) writer_.Write(79, i16(dim->GetAngularZeroHandling()));
        writer_.Write(170, flag(dim->AlternateUnitDimensioning()));
        writer_.WriteValue(171, dim->AlternateUnitDecimalPlaces());
        writer_.Write(172, flag(dim->TextOutsideExtensions()));
        writer_.Write(173, flag(dim->SeparateArrowBlocks()));
        writer_.Write(174, flag(dim->TextInsideExtensions()));
        writer_.Write(175, flag(dim->SuppressOutsideExtensions()));
        // The three colours are written as an index alone. A true colour is approximated here,
        // with no further group to hold its exact value.
        writer_.WriteValue(176, indexOf(dim->DimensionLineColor()), map);
        writer_.WriteValue(177, indexOf(dim->ExtensionLineColor()), map);
        writer_.WriteValue(178, indexOf(dim->TextColor()), map);
        if (r2000) writer_.WriteValue(179, dim->AngularDecimalPlaces());
        if (r13) {
            writer_.WriteValue(271, dim->DecimalPlaces());
            writer_.WriteValue(272, dim->ToleranceDecimalPlaces());
            writer_.Write(273, i16(dim->AlternateUnitFormat()));
            writer_.WriteValue(274, dim->AlternateUnitToleranceDecimalPlaces());
            writer_.Write(275, i16(dim->AngularUnit()));
        }
        if (r2000) {
            writer_.Write(276, i16(dim->GetFractionFormat()));
            writer_.Write(277, i16(dim->GetLinearUnitFormat()));
            // The character is written as its code, so a point becomes 46 and a comma 44. Going
            // through unsigned char keeps characters above 127 positive where char is signed: 0xB7
            // gives 183 and not -73.
            writer_.Write(278, i16(static_cast<unsigned char>(dim->DecimalSeparator())));
            writer_.Write(279, i16(dim->GetTextMovement()));
        }
        if (r13) {
            writer_.Write(280, i16(dim->TextHorizontalAlignment()));
            writer_.Write(281, flag(dim->SuppressFirstDimensionLine()));
            writer_.Write(282, flag(dim->SuppressSecondDimensionLine()));
            writer_.Write(283, i16(dim->GetToleranceAlignment()));
            writer_.Write(284, i16(dim->ToleranceZeroHandling()));
            writer_.Write(285, i16(dim->AlternateUnitZeroHandling()));
            writer_.Write(286, i16(dim->AlternateUnitToleranceZeroHandling()));
            // The step through uint8_t limits the value to 0 to 255 before it is widened to the 16
            // bits of the group.
            writer_.Write(287, i16(static_cast<uint8_t>(dim->DimensionFit())));
            writer_.Write(288, flag(dim->CursorUpdate()));
        }
        if (r2000) writer_.Write(289, i16(dim->DimensionTextArrowFit()));
        if (r2007) writer_.WriteValue(290, dim->IsExtensionLineLengthFixed());
        if (r13) handle(340, dim->Style());
        // The arrow blocks are named by handle, and each is tested on its own, so a style with
        // only one arrow set writes just that one.
        if (r2000) {
            handle(341, dim->LeaderArrow());
            handle(342, dim->ArrowBlock());
            handle(343, dim->DimArrow1());
            handle(344, dim->DimArrow2());
        }
        if (r2004) {
            handle(345, dim->GetLineType());
            handle(346, dim->LineTypeExt1());
            handle(347, dim->LineTypeExt2());
        }
        if (r2000) {
            writer_.Write(371, i16(dim->DimensionLineWeight()));
            writer_.Write(372, i16(dim->ExtensionLineWeight()));
        }
    } else if (auto *record = dynamic_cast<const BlockRecord *>(&entry)) {
        if (auto layout = record->GetLayout()) writer_.WriteValue(340, layout->Handle(), map);
        // This is the only 70 of a block record, since writeSection turns the flags off for this
        // table. Writing both would give the same code two meanings in one entry.
        writer_.WriteValue(70, static_cast<int16_t>(record->Units()), map);
        writer_.Write(280, flag(record->IsExplodable()), map);
        writer_.Write(281, flag(record->CanScale()), map);
    }

    // Extended data closes the entry, after the groups of its kind. In DXF its codes start at 1000
    // and must not be followed by ordinary groups of the same record.
    writeExtendedData(entry.ExtendedData());
}

} // namespace ostrel::dxf
