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

void DxfSectionWriterBase::writeTextEntity(const entities::TextEntity &text)
{
    using namespace entities;
    const auto *map = classMap(TextEntity::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbText"));
    writer_.Write(1, DxfValue(text.Value()), map);
    writer_.Write(10, text.InsertPoint(), map);
    writer_.Write(40, DxfValue(text.Height()), map);
    if (text.WidthFactor() != 1.0) writer_.Write(41, DxfValue(text.WidthFactor()), map);
    if (text.Rotation() != 0) writer_.Write(50, DxfValue(text.Rotation()), map);
    if (text.ObliqueAngle() != 0) writer_.Write(51, DxfValue(text.ObliqueAngle()), map);
    writer_.WriteName(7, text.Style().get());
    writer_.Write(11, text.AlignmentPoint(), map);
    writer_.Write(210, text.Normal(), map);
    if (text.Mirror() != document::TextMirrorFlag::None)
        writer_.Write(71, DxfValue(static_cast<int16_t>(text.Mirror())), map);
    if (text.HorizontalAlignment() != TextHorizontalAlignment::Left)
        writer_.Write(72, DxfValue(static_cast<int16_t>(text.HorizontalAlignment())), map);

    if (typeid(text) == typeid(TextEntity)) {
        writer_.Write(100, DxfValue("AcDbText"));
        if (text.VerticalAlignment() != TextVerticalAlignmentType::Baseline)
            writer_.Write(73, DxfValue(static_cast<int16_t>(text.VerticalAlignment())), map);
    } else if (typeid(text) == typeid(AttributeEntity)) {
        writer_.Write(100, DxfValue("AcDbAttribute"));
        writeAttributeBase(static_cast<const AttributeBase &>(text));
    } else if (typeid(text) == typeid(AttributeDefinition)) {
        const auto &definition = static_cast<const AttributeDefinition &>(text);
        writer_.Write(100, DxfValue("AcDbAttributeDefinition"));
        writer_.Write(3, DxfValue(definition.Prompt()), classMap(AttributeDefinition::DxfDescriptor()));
        writeAttributeBase(definition);
    } else if (dynamic_cast<const AttributeBase *>(&text)) {
        throw CadException(ErrorKind::InvalidArgument,
                           "Unknown AttributeBase type " + text.QualifiedName());
    }
}

void DxfSectionWriterBase::writeAttributeBase(const entities::AttributeBase &attribute)
{
    using namespace entities;
    writer_.Write(2, DxfValue(attribute.Tag()));
    writer_.Write(70, DxfValue(static_cast<int16_t>(attribute.Flags())));
    writer_.Write(73, DxfValue(int16_t(0)));
    if (attribute.VerticalAlignment() != TextVerticalAlignmentType::Baseline)
        writer_.Write(74, DxfValue(static_cast<int16_t>(attribute.VerticalAlignment())));
    if (version_ < ACadVersion::AC1032 || attribute.GetAttributeType() == AttributeType::SingleLine)
        return;
    writer_.Write(71, DxfValue(static_cast<int16_t>(attribute.GetAttributeType())));
    writer_.Write(72, DxfValue(int16_t(0)));
    writer_.Write(11, attribute.AlignmentPoint());
    if (auto mtext = attribute.GetMText()) {
        writer_.Write(101, DxfValue("Embedded Object"));
        writeMText(*mtext, false);
    }
}

void DxfSectionWriterBase::writeMText(const entities::MText &mtext, bool writeMarker)
{
    using namespace entities;
    const auto *map = classMap(MText::DxfDescriptor());
    if (writeMarker) writer_.Write(100, DxfValue("AcDbMText"));
    writer_.Write(10, mtext.InsertPoint(), map);
    writer_.Write(40, DxfValue(mtext.Height()), map);
    writer_.Write(41, DxfValue(mtext.RectangleWidth()), map);
    writer_.Write(44, DxfValue(mtext.LineSpacing()), map);
    if (version_ >= ACadVersion::AC1021) writer_.Write(46, DxfValue(mtext.RectangleHeight()), map);
    writer_.Write(71, DxfValue(static_cast<int16_t>(mtext.AttachmentPoint())), map);
    writer_.Write(72, DxfValue(static_cast<int16_t>(mtext.DrawingDirection())), map);
    writeLongTextValue(1, 3, mtext.Value());
    writer_.WriteName(7, mtext.Style().get());
    writer_.Write(73, DxfValue(static_cast<int16_t>(mtext.LineSpacingStyle())), map);
    writer_.Write(11, mtext.AlignmentPoint(), map);
    writer_.Write(210, mtext.Normal(), map);

    const int flags = static_cast<int>(mtext.GetBackgroundFillFlags());
    if (version_ >= ACadVersion::AC1018 && flags != 0) {
        writer_.Write(90, DxfValue(int32_t(flags)), map);
        if (flags & 0x11) {
            writer_.WriteCmColor(63, mtext.BackgroundColor(), map);
            if (mtext.BackgroundColor().IsTrueColor())
                writer_.WriteTrueColor(421, mtext.BackgroundColor(), map);
            writer_.Write(45, DxfValue(mtext.BackgroundScale()), map);
            writer_.Write(441, DxfValue(document::Transparency::ToAlphaValue(mtext.BackgroundTransparency())), map);
        }
    }

    const auto columns = mtext.ColumnData();
    if (columns && columns->GetColumnType() != ColumnType::NoColumns &&
        version_ >= ACadVersion::AC1032) {
        writer_.Write(101, DxfValue("Embedded Object"));
        writer_.Write(70, DxfValue(int16_t(1)));
        writer_.Write(10, mtext.AlignmentPoint());
        writer_.Write(11, mtext.InsertPoint());
        writer_.Write(40, DxfValue(mtext.RectangleWidth()));
        writer_.Write(41, DxfValue(mtext.RectangleHeight()));
        writer_.Write(42, DxfValue(mtext.HorizontalWidth()));
        writer_.Write(43, DxfValue(mtext.VerticalHeight()));
        writer_.Write(71, DxfValue(static_cast<int16_t>(columns->GetColumnType())));
        writer_.Write(72, DxfValue(static_cast<int16_t>(columns->ColumnCount)));
        writer_.Write(44, DxfValue(columns->Width));
        writer_.Write(45, DxfValue(columns->Gutter));
        writer_.Write(73, DxfValue(int16_t(columns->AutoHeight ? 1 : 0)));
        writer_.Write(74, DxfValue(int16_t(columns->FlowReversed ? 1 : 0)));
        for (double h : columns->Heights) writer_.Write(46, DxfValue(h));
    }
}

} // namespace ostrel::dxf
