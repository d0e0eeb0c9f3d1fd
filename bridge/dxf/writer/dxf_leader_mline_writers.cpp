// The LEADER and MLINE records.
#include "document/dimension_style.h"
#include "document/mline_style.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/leader.h"
#include "entities/mline.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::DxfValue;

namespace {

DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

// Whether the leader ends in a hook line; a leader whose last two vertices coincide (or whose
// horizontal direction is zero) has no direction to compare and is written without one.
bool hasHookline(const entities::Leader &leader)
{
    try {
        return leader.HasHookline();
    } catch (const CadException &) {
        return false;
    }
}

} // namespace

void DxfSectionWriterBase::writeLeader(const entities::Leader &leader)
{
    using entities::HookLineDirection;
    const auto *map = classMap(entities::Leader::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbLeader"));
    if (const auto style = leader.Style()) writer_.Write(3, DxfValue(style->Name()), map);
    writer_.Write(71, flag16(leader.ArrowHeadEnabled()), map);
    writer_.Write(72, DxfValue(static_cast<int16_t>(leader.PathType())), map);
    writer_.Write(73, DxfValue(static_cast<int16_t>(leader.CreationType())), map);
    writer_.Write(74, flag16(leader.GetHookLineDirection() == HookLineDirection::Same), map);
    writer_.Write(75, flag16(hasHookline(leader)), map);
    writer_.Write(40, DxfValue(leader.TextHeight()), map);
    writer_.Write(41, DxfValue(leader.TextWidth()), map);
    writer_.Write(76, DxfValue(static_cast<int32_t>(leader.Vertices().size())), map);
    for (const math::XYZ &v : leader.Vertices()) writer_.Write(10, v, map);
    writer_.Write(210, leader.Normal(), map);
    writer_.Write(211, leader.HorizontalDirection(), map);
    writer_.Write(212, leader.BlockOffset(), map);
    writer_.Write(213, leader.AnnotationOffset(), map);
}

void DxfSectionWriterBase::writeMLine(const entities::MLine &mline)
{
    const auto *map = classMap(entities::MLine::DxfDescriptor());
    const auto style = mline.Style();
    writer_.Write(100, DxfValue("AcDbMline"));
    if (style) {
        writer_.Write(2, DxfValue(style->Name()), map);
        writer_.WriteHandle(340, style.get(), map);
    }
    writer_.Write(40, DxfValue(mline.ScaleFactor()));
    writer_.Write(70, DxfValue(static_cast<int16_t>(mline.Justification())));
    writer_.Write(71, DxfValue(static_cast<int16_t>(mline.Flags())));
    writer_.Write(72, DxfValue(static_cast<int16_t>(mline.Vertices().size())));
    if (style) writer_.Write(73, DxfValue(static_cast<int16_t>(style->Elements().size())));
    writer_.Write(10, mline.StartPoint(), map);
    writer_.Write(210, mline.Normal());
    for (const auto &vertex : mline.Vertices()) {
        writer_.Write(11, vertex.Position(), map);
        writer_.Write(12, vertex.Direction(), map);
        writer_.Write(13, vertex.Miter(), map);
        for (const auto &segment : vertex.Segments()) {
            writer_.Write(74, DxfValue(static_cast<int16_t>(segment.Parameters().size())));
            for (double p : segment.Parameters()) writer_.Write(41, DxfValue(p));
            writer_.Write(75, DxfValue(static_cast<int16_t>(segment.AreaFillParameters().size())));
            for (double p : segment.AreaFillParameters()) writer_.Write(42, DxfValue(p));
        }
    }
}

} // namespace ostrel::dxf
