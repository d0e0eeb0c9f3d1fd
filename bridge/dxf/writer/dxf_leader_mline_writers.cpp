// The LEADER and MLINE records.
#include "document/dimension_style.h"
#include "document/line_type.h"
#include "document/mline_style.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/text_style.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/leader.h"
#include "entities/mline.h"
#include "entities/multileader.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::DxfValue;

namespace {

DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

template <class T> DxfValue i16(T value) { return DxfValue(static_cast<int16_t>(value)); }
template <class T> DxfValue i32(T value) { return DxfValue(static_cast<int32_t>(value)); }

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

void DxfSectionWriterBase::writeMultiLeader(const entities::MultiLeader &leader)
{
    writer_.Write(100, DxfValue("AcDbMLeader"));
    writer_.Write(270, DxfValue(int32_t(2)));
    if (const auto &context = leader.ContextData()) writeMultiLeaderAnnotContext(*context);
    writer_.WriteHandle(340, leader.Style().get());
    writer_.Write(90, i32(leader.PropertyOverrideFlags()));
    writer_.Write(170, i16(leader.PathType()));
    writer_.WriteCmColor(91, leader.LineColor());
    writer_.WriteHandle(341, leader.LeaderLineType().get());
    writer_.Write(171, i16(leader.LeaderLineWeight()));
    writer_.Write(290, DxfValue(leader.EnableLanding()));
    writer_.Write(291, DxfValue(leader.EnableDogleg()));
    writer_.Write(41, DxfValue(leader.LandingDistance()));
    writer_.Write(42, DxfValue(leader.ArrowheadSize()));
    writer_.Write(172, i16(leader.ContentType()));
    writer_.WriteHandle(343, leader.GetTextStyle().get());
    writer_.Write(173, i16(leader.TextLeftAttachment()));
    writer_.Write(95, i16(leader.TextRightAttachment()));
    writer_.Write(174, i16(leader.TextAngle()));
    writer_.Write(175, i16(leader.TextAlignment()));
    writer_.WriteCmColor(92, leader.TextColor());
    writer_.Write(292, DxfValue(leader.TextFrame()));
    writer_.WriteCmColor(93, leader.BlockContentColor());
    writer_.Write(10, leader.BlockContentScale());
    writer_.Write(43, DxfValue(leader.BlockContentRotation()));
    writer_.Write(176, i16(leader.BlockContentConnection()));
    writer_.Write(293, DxfValue(leader.EnableAnnotationScale()));
    writer_.Write(294, DxfValue(leader.TextDirectionNegative()));
    writer_.Write(178, i16(leader.TextAligninIPE()));
    writer_.Write(179, i16(leader.TextAttachmentPoint()));
    writer_.Write(45, DxfValue(leader.ScaleFactor()));
    writer_.Write(271, i16(leader.TextAttachmentDirection()));
    writer_.Write(272, i16(leader.TextBottomAttachment()));
    writer_.Write(273, i16(leader.TextTopAttachment()));
    writer_.Write(295, DxfValue(int32_t(0)));
}

void DxfSectionWriterBase::writeMultiLeaderAnnotContext(
    const document::MultiLeaderObjectContextData &context)
{
    writer_.Write(300, DxfValue("CONTEXT_DATA{"));
    writer_.Write(40, DxfValue(context.ScaleFactor()));
    writer_.Write(10, context.ContentBasePoint());
    writer_.Write(41, DxfValue(context.TextHeight()));
    writer_.Write(140, DxfValue(context.ArrowheadSize()));
    writer_.Write(145, DxfValue(context.LandingGap()));
    writer_.Write(174, i16(context.TextLeftAttachment()));
    writer_.Write(175, i16(context.TextRightAttachment()));
    writer_.Write(176, i16(context.TextAlignment()));
    writer_.Write(177, i16(context.BlockContentConnection()));
    writer_.Write(290, DxfValue(context.HasTextContents()));
    if (context.TextLabel()) writer_.Write(304, DxfValue(*context.TextLabel()));
    writer_.Write(11, context.TextNormal());
    writer_.WriteHandle(340, context.GetTextStyle().get());
    writer_.Write(12, context.TextLocation());
    writer_.Write(13, context.Direction());
    writer_.Write(42, DxfValue(context.TextRotation()));
    writer_.Write(43, DxfValue(context.BoundaryWidth()));
    writer_.Write(44, DxfValue(context.BoundaryHeight()));
    writer_.Write(45, DxfValue(context.LineSpacingFactor()));
    writer_.Write(170, i16(context.LineSpacing()));
    writer_.WriteCmColor(90, context.TextColor());
    writer_.Write(171, i16(context.TextAttachmentPoint()));
    writer_.Write(172, i16(context.FlowDirection()));
    writer_.WriteCmColor(91, context.BackgroundFillColor());
    writer_.Write(141, DxfValue(context.BackgroundScaleFactor()));
    writer_.Write(92, i32(context.BackgroundTransparency()));
    writer_.Write(291, DxfValue(context.BackgroundFillEnabled()));
    writer_.Write(292, DxfValue(context.BackgroundMaskFillOn()));
    writer_.Write(173, i16(context.ColumnType()));
    writer_.Write(293, DxfValue(context.TextHeightAutomatic()));
    writer_.Write(142, DxfValue(context.ColumnWidth()));
    writer_.Write(143, DxfValue(context.ColumnGutter()));
    writer_.Write(294, DxfValue(context.ColumnFlowReversed()));
    writer_.Write(295, DxfValue(context.WordBreak()));
    writer_.Write(296, DxfValue(context.HasContentsBlock()));
    writer_.Write(110, context.BasePoint());
    writer_.Write(111, context.BaseDirection());
    writer_.Write(112, context.BaseVertical());
    writer_.Write(297, DxfValue(context.NormalReversed()));
    for (const auto &root : context.LeaderRoots())
        if (root) writeLeaderRoot(*root);
    writer_.Write(272, i16(context.TextBottomAttachment()));
    writer_.Write(273, i16(context.TextTopAttachment()));
    writer_.Write(301, DxfValue("}"));
}

void DxfSectionWriterBase::writeLeaderRoot(
    const document::MultiLeaderObjectContextData::LeaderRoot &root)
{
    writer_.Write(302, DxfValue("LEADER{"));
    writer_.Write(290, DxfValue(int16_t(1)));
    writer_.Write(291, DxfValue(int16_t(1)));
    writer_.Write(10, root.ConnectionPoint);
    writer_.Write(11, root.Direction);
    writer_.Write(90, DxfValue(root.LeaderIndex));
    writer_.Write(40, DxfValue(root.LandingDistance));
    for (const auto &line : root.Lines)
        if (line) writeLeaderLine(*line);
    writer_.Write(271, DxfValue(int32_t(0)));
    writer_.Write(303, DxfValue("}"));
}

void DxfSectionWriterBase::writeLeaderLine(
    const document::MultiLeaderObjectContextData::LeaderLine &line)
{
    writer_.Write(304, DxfValue("LEADER_LINE{"));
    for (const math::XYZ &point : line.Points) writer_.Write(10, point);
    writer_.Write(91, DxfValue(line.Index));
    writer_.Write(305, DxfValue("}"));
}

} // namespace ostrel::dxf
