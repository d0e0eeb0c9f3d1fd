// The multiline style record of the OBJECTS section (every document holds "Standard").
#include "document/line_type.h"
#include "document/mline_style.h"
#include "document/object_descriptors.h"
#include "dxf/writer/dxf_section_writer.h"

namespace ostrel::dxf {

using document::Color;
using document::DxfValue;

void DxfObjectsSectionWriter::writeMLineStyle(const document::MLineStyle &style)
{
    const auto *map = classMap(document::MLineStyleDescriptor());
    const Color fill = style.FillColor();
    writer_.Write(100, DxfValue("AcDbMlineStyle"));
    writer_.Write(2, DxfValue(style.Name()), map);
    writer_.Write(70, DxfValue(static_cast<int16_t>(style.Flags())), map);
    if (style.Description()) writer_.Write(3, DxfValue(*style.Description()), map);
    writer_.Write(62, DxfValue(fill.IsTrueColor()
                                   ? int16_t(Color::ApproxIndex(fill.R(), fill.G(), fill.B()))
                                   : fill.Index()),
                  map);
    writer_.Write(51, DxfValue(style.StartAngle()), map);
    writer_.Write(52, DxfValue(style.EndAngle()), map);
    writer_.Write(71, DxfValue(static_cast<int16_t>(style.Elements().size())), map);
    for (const auto &element : style.Elements()) {
        if (!element) continue;
        const Color color = element->GetColor();
        writer_.Write(49, DxfValue(element->Offset()), map);
        writer_.Write(62, DxfValue(color.IsTrueColor() ? int16_t(-1) : color.Index()), map);
        if (auto lineType = element->GetLineType()) writer_.Write(6, DxfValue(lineType->Name()), map);
    }
}

} // namespace ostrel::dxf
