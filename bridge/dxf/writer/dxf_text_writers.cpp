// The kind groups of single-line texts, attributes, attribute definitions and multi-line
// texts (also the one an attribute carries as an embedded object).
#include <typeinfo>

#include "dxf/writer/dxf_section_writer.h"
#include "entities/attribute.h"
#include "entities/mtext.h"
#include "entities/text_entity.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::ACadVersion;
using document::DxfValue;

// Writes the groups common to all single-line texts and then continues by exact class, with the
// attribute kinds sharing writeAttributeBase. Width factor 1, rotation 0, oblique angle 0, no
// mirroring and left alignment are left out, so a missing group stands for that value. Text,
// position, height, style, alignment point and normal have no such test here.
void DxfSectionWriterBase::writeTextEntity(const entities::TextEntity &text)
{
    using namespace entities;
    const auto *map = classMap(TextEntity::DxfDescriptor());
    writer_.WriteValue(100, "AcDbText");
    writer_.WriteValue(1, text.Value(), map);
    writer_.Write(10, text.InsertPoint(), map);
    writer_.WriteValue(40, text.Height(), map);
    if (text.WidthFactor() != 1.0) writer_.WriteValue(41, text.WidthFactor(), map);
    if (text.Rotation() != 0) writer_.WriteValue(50, text.Rotation(), map);
    if (text.ObliqueAngle() != 0) writer_.WriteValue(51, text.ObliqueAngle(), map);
    writer_.WriteName(7, text.Style().get());
    writer_.Write(11, text.AlignmentPoint(), map);
    writer_.Write(210, text.Normal(), map);
    if (text.Mirror() != document::TextMirrorFlag::None)
        writer_.WriteValue(71, static_cast<int16_t>(text.Mirror()), map);
    if (text.HorizontalAlignment() != TextHorizontalAlignment::Left)
        writer_.WriteValue(72, static_cast<int16_t>(text.HorizontalAlignment()), map);

    // A plain text repeats its marker, because DXF keeps the vertical alignment in a second
    // AcDbText part. The marker appears even when the alignment is Baseline and no 73 follows.
    if (typeid(text) == typeid(TextEntity)) {
        writer_.WriteValue(100, "AcDbText");
        if (text.VerticalAlignment() != TextVerticalAlignmentType::Baseline)
            writer_.WriteValue(73, static_cast<int16_t>(text.VerticalAlignment()), map);
    } else if (typeid(text) == typeid(AttributeEntity)) {
        writer_.WriteValue(100, "AcDbAttribute");
        writeAttributeBase(static_cast<const AttributeBase &>(text));
    } else if (typeid(text) == typeid(AttributeDefinition)) {
        const auto &definition = static_cast<const AttributeDefinition &>(text);
        writer_.WriteValue(100, "AcDbAttributeDefinition");
        // The prompt belongs to the definition class, so it is looked up in that class's map and
        // not in the one for texts used above.
        writer_.WriteValue(3, definition.Prompt(), classMap(AttributeDefinition::DxfDescriptor()));
        writeAttributeBase(definition);
    } else if (dynamic_cast<const AttributeBase *>(&text)) {
        // This catches a class derived from AttributeBase that is neither of the two handled
        // above. Its common groups have already gone to the writer by then. A text class outside
        // the attribute family passes without an error and has only the common groups.
        throw CadException(ErrorKind::InvalidArgument,
                           "Unknown AttributeBase type " + text.QualifiedName());
    }
}

void DxfSectionWriterBase::writeAttributeBase(const entities::AttributeBase &attribute)
{
    using namespace entities;
    writer_.WriteValue(2, attribute.Tag());
    writer_.WriteValue(70, static_cast<int16_t>(attribute.Flags()));
    writer_.WriteValue(73, int16_t(0));
    // In an attribute the vertical alignment sits under 74, while a plain text has it under 73.
    // Here 73 is always 0.
    if (attribute.VerticalAlignment() != TextVerticalAlignmentType::Baseline)
        writer_.WriteValue(74, static_cast<int16_t>(attribute.VerticalAlignment()));
    // The groups below exist only for attributes of several lines and from AC1032 on. For an older
    // version a multi-line attribute ends here and keeps just its single-line form.
    if (version_ < ACadVersion::AC1032 || attribute.GetAttributeType() == AttributeType::SingleLine)
        return;
    writer_.WriteValue(71, static_cast<int16_t>(attribute.GetAttributeType()));
    writer_.WriteValue(72, int16_t(0));
    writer_.Write(11, attribute.AlignmentPoint());
    if (auto mtext = attribute.GetMText()) {
        writer_.WriteValue(101, "Embedded Object");
        // The marker is suppressed because the 101 group already opens the embedded text. It must
        // come last, since its codes repeat ones used above, such as 10, 40 and 71.
        writeMText(*mtext, false);
    }
}

// Serves both a standalone text, with its subclass marker, and the one inside an attribute,
// without it.
void DxfSectionWriterBase::writeMText(const entities::MText &mtext, bool writeMarker)
{
    using namespace entities;
    const auto *map = classMap(MText::DxfDescriptor());
    if (writeMarker) writer_.WriteValue(100, "AcDbMText");
    writer_.Write(10, mtext.InsertPoint(), map);
    writer_.WriteValue(40, mtext.Height(), map);
    writer_.WriteValue(41, mtext.RectangleWidth(), map);
    writer_.WriteValue(44, mtext.LineSpacing(), map);
    if (version_ >= ACadVersion::AC1021) writer_.WriteValue(46, mtext.RectangleHeight(), map);
    writer_.WriteValue(71, static_cast<int16_t>(mtext.AttachmentPoint()), map);
    writer_.WriteValue(72, static_cast<int16_t>(mtext.DrawingDirection()), map);
    // Two codes are passed because DXF splits long contents over several groups, with 3 for the
    // additional pieces and 1 for the text proper.
    writeLongTextValue(1, 3, mtext.Value());
    writer_.WriteName(7, mtext.Style().get());
    writer_.WriteValue(73, static_cast<int16_t>(mtext.LineSpacingStyle()), map);
    writer_.Write(11, mtext.AlignmentPoint(), map);
    writer_.Write(210, mtext.Normal(), map);

    const int flags = static_cast<int>(mtext.GetBackgroundFillFlags());
    if (version_ >= ACadVersion::AC1018 && flags != 0) {
        writer_.WriteValue(90, int32_t(flags), map);
        // Either of the bits 0x01 and 0x10 brings in the colour, scale and transparency. Flags of
        // 0x02 write the 90 alone, while 0x10 or 0x03 write the whole set.
        if (flags & 0x11) {
            writer_.WriteCmColor(63, mtext.BackgroundColor(), map);
            if (mtext.BackgroundColor().IsTrueColor())
                writer_.WriteTrueColor(421, mtext.BackgroundColor(), map);
            writer_.WriteValue(45, mtext.BackgroundScale(), map);
            writer_.WriteValue(441, document::Transparency::ToAlphaValue(mtext.BackgroundTransparency()), map);
        }
    }

    const auto columns = mtext.ColumnData();
    // Columns need all three: column data, a type other than NoColumns, and AC1032 or later.
    // Otherwise the text ends without this part.
    if (columns && columns->GetColumnType() != ColumnType::NoColumns &&
        version_ >= ACadVersion::AC1032) {
        writer_.WriteValue(101, "Embedded Object");
        writer_.WriteValue(70, int16_t(1));
        // The two points change places here: 10 holds the alignment point and 11 the insertion
        // point, the reverse of the groups in the main part.
        writer_.Write(10, mtext.AlignmentPoint());
        writer_.Write(11, mtext.InsertPoint());
        writer_.WriteValue(40, mtext.RectangleWidth());
        writer_.WriteValue(41, mtext.RectangleHeight());
        writer_.WriteValue(42, mtext.HorizontalWidth());
        writer_.WriteValue(43, mtext.VerticalHeight());
        writer_.WriteValue(71, static_cast<int16_t>(columns->GetColumnType()));
        writer_.WriteValue(72, static_cast<int16_t>(columns->ColumnCount));
        writer_.WriteValue(44, columns->Width);
        writer_.WriteValue(45, columns->Gutter);
        writer_.WriteValue(73, int16_t(columns->AutoHeight ? 1 : 0));
        writer_.WriteValue(74, int16_t(columns->FlowReversed ? 1 : 0));
        // One 46 is written for each height, in column order, and none when the list is empty. In
        // the main part the same code holds the rectangle height.
        for (double h : columns->Heights) writer_.WriteValue(46, h);
    }
}

} // namespace ostrel::dxf
