// The LEADER, MULTILEADER and MLINE records.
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

// Writes the bodies of leaders, multilines and multileaders as ordered group codes, with small
// helpers that fix the integer width of flags and enumerations. Leaders and multilines are flat: a
// count goes out before the list it measures. A multileader is nested: writeMultiLeader calls
// writeMultiLeaderAnnotContext, which calls writeLeaderRoot for each root, which calls
// writeLeaderLine for each line. Each nested level is enclosed by an opening text ending in a
// brace and a closing brace text, and the same codes mean different things at different levels, so
// the order of the writes carries meaning.
DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

// The cast selects the integer type the DxfValue is built from and lets scoped enumerations
// through, which do not convert by themselves. i16 suits values within 16 bits: 40000 would come
// out as -25536. The override flags and the background transparency go through i32 instead.
template <class T> DxfValue i16(T value) { return DxfValue(static_cast<int16_t>(value)); }
template <class T> DxfValue i32(T value) { return DxfValue(static_cast<int32_t>(value)); }

// The block transformation of a multileader context, row by row.
constexpr double math::Matrix4::*kMatrixOrder[16] = {
    &math::Matrix4::M00, &math::Matrix4::M10, &math::Matrix4::M20, &math::Matrix4::M30,
    &math::Matrix4::M01, &math::Matrix4::M11, &math::Matrix4::M21, &math::Matrix4::M31,
    &math::Matrix4::M02, &math::Matrix4::M12, &math::Matrix4::M22, &math::Matrix4::M32,
    &math::Matrix4::M03, &math::Matrix4::M13, &math::Matrix4::M23, &math::Matrix4::M33};

// Whether the leader ends in a hook line; a leader whose last two vertices coincide (or whose
// horizontal direction is zero) has no direction to compare and is written without one.
bool hasHookline(const entities::Leader &leader)
{
    // HasHookline reports missing directions by throwing, which must not end the writing of the
    // record. A CadException therefore becomes a 0 in group 75; exceptions of other types still
    // pass through.
    try {
        return leader.HasHookline();
    } catch (const CadException &) {
        return false;
    }
}

} // namespace

// Writes a leader with its vertices inline. The style is named in group 3, and without a style
// that group is left out while the others still go out.
void DxfSectionWriterBase::writeLeader(const entities::Leader &leader)
{
    using entities::HookLineDirection;
    const auto *map = classMap(entities::Leader::DxfDescriptor());
    writer_.WriteValue(100, "AcDbLeader");
    if (const auto style = leader.Style()) writer_.WriteValue(3, style->Name(), map);
    writer_.Write(71, flag16(leader.ArrowHeadEnabled()), map);
    writer_.WriteValue(72, static_cast<int16_t>(leader.PathType()), map);
    writer_.WriteValue(73, static_cast<int16_t>(leader.CreationType()), map);
    // The enumeration is reduced to a flag: Same gives 1, every other direction gives 0.
    writer_.Write(74, flag16(leader.GetHookLineDirection() == HookLineDirection::Same), map);
    writer_.Write(75, flag16(hasHookline(leader)), map);
    writer_.WriteValue(40, leader.TextHeight(), map);
    writer_.WriteValue(41, leader.TextWidth(), map);
    // The count precedes the points, so three vertices give 76 with 3 and then three points under
    // code 10, in the leader's order.
    writer_.WriteValue(76, static_cast<int32_t>(leader.Vertices().size()), map);
    for (const math::XYZ &v : leader.Vertices()) writer_.Write(10, v, map);
    writer_.Write(210, leader.Normal(), map);
    writer_.Write(211, leader.HorizontalDirection(), map);
    writer_.Write(212, leader.BlockOffset(), map);
    writer_.Write(213, leader.AnnotationOffset(), map);
}

// Writes a multiline as a fixed head followed by its vertices, each with a position, direction,
// miter and the parameters of its segments. The head holds the vertex count in 72 and the style's
// element count in 73.
void DxfSectionWriterBase::writeMLine(const entities::MLine &mline)
{
    const auto *map = classMap(entities::MLine::DxfDescriptor());
    // Held in a local for the whole method, since its name, its handle and its element count are
    // all needed.
    const auto style = mline.Style();
    writer_.WriteValue(100, "AcDbMline");
    if (style) {
        writer_.WriteValue(2, style->Name(), map);
        writer_.WriteHandle(340, style.get(), map);
    }
    writer_.WriteValue(40, mline.ScaleFactor());
    writer_.WriteValue(70, static_cast<int16_t>(mline.Justification()));
    writer_.WriteValue(71, static_cast<int16_t>(mline.Flags()));
    writer_.WriteValue(72, static_cast<int16_t>(mline.Vertices().size()));
    // The vertices write no segment count of their own. This number describes them only if each
    // vertex has one segment per style element; without a style there is no number to give and the
    // group is omitted.
    if (style) writer_.WriteValue(73, static_cast<int16_t>(style->Elements().size()));
    writer_.Write(10, mline.StartPoint(), map);
    writer_.Write(210, mline.Normal());
    for (const auto &vertex : mline.Vertices()) {
        writer_.Write(11, vertex.Position(), map);
        writer_.Write(12, vertex.Direction(), map);
        writer_.Write(13, vertex.Miter(), map);
        for (const auto &segment : vertex.Segments()) {
            // Each list is preceded by its length, which is written even when it is 0. A segment
            // with two parameters and no fill gives 74 with 2, two 41 groups, then 75 with 0.
            writer_.WriteValue(74, static_cast<int16_t>(segment.Parameters().size()));
            for (double p : segment.Parameters()) writer_.WriteValue(41, p);
            writer_.WriteValue(75, static_cast<int16_t>(segment.AreaFillParameters().size()));
            for (double p : segment.AreaFillParameters()) writer_.WriteValue(42, p);
        }
    }
}

// Writes the multileader's own properties around the nested context block. Codes are reused
// between the levels: 290 is the landing switch here but tells whether there is text inside the
// context, so a group moved across the context's braces changes its meaning.
void DxfSectionWriterBase::writeMultiLeader(const entities::MultiLeader &leader)
{
    writer_.WriteValue(100, "AcDbMLeader");
    writer_.WriteValue(270, int32_t(2));
    // The context writes its own opening and closing texts, so a multileader without one leaves no
    // empty braces behind.
    if (const auto &context = leader.ContextData()) writeMultiLeaderAnnotContext(*context);
    writer_.WriteHandle(340, leader.Style().get());
    writer_.Write(90, i32(leader.PropertyOverrideFlags()));
    writer_.Write(170, i16(leader.PathType()));
    writer_.WriteCmColor(91, leader.LineColor());
    writer_.WriteHandle(341, leader.LeaderLineType().get());
    writer_.Write(171, i16(leader.LeaderLineWeight()));
    writer_.WriteValue(290, leader.EnableLanding());
    writer_.WriteValue(291, leader.EnableDogleg());
    writer_.WriteValue(41, leader.LandingDistance());
    writer_.WriteValue(42, leader.ArrowheadSize());
    writer_.Write(172, i16(leader.ContentType()));
    writer_.WriteHandle(343, leader.GetTextStyle().get());
    writer_.Write(173, i16(leader.TextLeftAttachment()));
    writer_.Write(95, i16(leader.TextRightAttachment()));
    writer_.Write(174, i16(leader.TextAngle()));
    writer_.Write(175, i16(leader.TextAlignment()));
    writer_.WriteCmColor(92, leader.TextColor());
    writer_.WriteValue(292, leader.TextFrame());
    writer_.WriteHandle(344, leader.BlockContent().get());
    writer_.WriteCmColor(93, leader.BlockContentColor());
    writer_.Write(10, leader.BlockContentScale());
    writer_.WriteValue(43, leader.BlockContentRotation());
    writer_.Write(176, i16(leader.BlockContentConnection()));
    writer_.WriteValue(293, leader.EnableAnnotationScale());
    // 330 opens each attribute, so one without a definition still writes it (as 0).
    for (const auto &attribute : leader.BlockAttributes()) {
        // No attribute count is written; the repeated 330 separates them. Two attributes give 330,
        // 177, 44, 302 and then the same four codes again.
        writer_.Write(330, DxfValue(attribute.AttributeDefinition ? attribute.AttributeDefinition->Handle() : 0));
        writer_.WriteValue(177, attribute.Index);
        writer_.WriteValue(44, attribute.Width);
        writer_.WriteValue(302, attribute.Text);
    }
    writer_.WriteValue(294, leader.TextDirectionNegative());
    writer_.Write(178, i16(leader.TextAligninIPE()));
    writer_.Write(179, i16(leader.TextAttachmentPoint()));
    writer_.WriteValue(45, leader.ScaleFactor());
    writer_.Write(271, i16(leader.TextAttachmentDirection()));
    writer_.Write(272, i16(leader.TextBottomAttachment()));
    writer_.Write(273, i16(leader.TextTopAttachment()));
    writer_.WriteValue(295, int32_t(0));
}

// Writes everything between CONTEXT_DATA{ and its closing brace: general sizes, text, optional
// block content, base vectors and then the leader roots. The opening and closing groups, 300 and
// 301, must stay paired around all of it.
void DxfSectionWriterBase::writeMultiLeaderAnnotContext(
    const document::MultiLeaderObjectContextData &context)
{
    writer_.WriteValue(300, "CONTEXT_DATA{");
    writer_.WriteValue(40, context.ScaleFactor());
    writer_.Write(10, context.ContentBasePoint());
    writer_.WriteValue(41, context.TextHeight());
    writer_.WriteValue(140, context.ArrowheadSize());
    writer_.WriteValue(145, context.LandingGap());
    writer_.Write(174, i16(context.TextLeftAttachment()));
    writer_.Write(175, i16(context.TextRightAttachment()));
    writer_.Write(176, i16(context.TextAlignment()));
    writer_.Write(177, i16(context.BlockContentConnection()));
    writer_.WriteValue(290, context.HasTextContents());
    // An absent label writes no 304, but the text properties after it go out regardless, even when
    // 290 says there is no text. Code 304 also opens a leader line, though that happens only
    // inside a root.
    if (context.TextLabel()) writer_.WriteValue(304, *context.TextLabel());
    writer_.Write(11, context.TextNormal());
    writer_.WriteHandle(340, context.GetTextStyle().get());
    writer_.Write(12, context.TextLocation());
    writer_.Write(13, context.Direction());
    writer_.WriteValue(42, context.TextRotation());
    writer_.WriteValue(43, context.BoundaryWidth());
    writer_.WriteValue(44, context.BoundaryHeight());
    writer_.WriteValue(45, context.LineSpacingFactor());
    writer_.Write(170, i16(context.LineSpacing()));
    writer_.WriteCmColor(90, context.TextColor());
    writer_.Write(171, i16(context.TextAttachmentPoint()));
    writer_.Write(172, i16(context.FlowDirection()));
    writer_.WriteCmColor(91, context.BackgroundFillColor());
    writer_.WriteValue(141, context.BackgroundScaleFactor());
    writer_.Write(92, i32(context.BackgroundTransparency()));
    writer_.WriteValue(291, context.BackgroundFillEnabled());
    writer_.WriteValue(292, context.BackgroundMaskFillOn());
    writer_.Write(173, i16(context.ColumnType()));
    writer_.WriteValue(293, context.TextHeightAutomatic());
    writer_.WriteValue(142, context.ColumnWidth());
    writer_.WriteValue(143, context.ColumnGutter());
    writer_.WriteValue(294, context.ColumnFlowReversed());
    writer_.WriteValue(295, context.WordBreak());
    writer_.WriteValue(296, context.HasContentsBlock());
    // Unlike the text, the block properties depend on their flag: with 296 false, nothing from 341
    // to the matrix is written.
    if (context.HasContentsBlock()) {
        writer_.WriteHandle(341, context.BlockContent().get());
        writer_.Write(14, context.BlockContentNormal());
        writer_.Write(15, context.BlockContentLocation());
        writer_.Write(16, context.BlockContentScale());
        writer_.WriteValue(46, context.BlockContentRotation());
        writer_.WriteCmColor(93, context.BlockContentColor());
        // Fetched once, then read through the member pointers of kMatrixOrder. All sixteen
        // elements share code 47, so only their position identifies them: the first is M00, the
        // second M10 and the fifth M01. Reordering the table would change the transformation.
        const math::Matrix4 matrix = context.TransformationMatrix();
        for (const auto element : kMatrixOrder) writer_.WriteValue(47, matrix.*element);
    }
    writer_.Write(110, context.BasePoint());
    writer_.Write(111, context.BaseDirection());
    writer_.Write(112, context.BaseVertical());
    writer_.WriteValue(297, context.NormalReversed());
    // Empty slots are skipped without a trace. Each remaining root is a complete braced block, and
    // the two attachment groups after the loop belong to the context again.
    for (const auto &root : context.LeaderRoots())
        if (root) writeLeaderRoot(*root);
    writer_.Write(272, i16(context.TextBottomAttachment()));
    writer_.Write(273, i16(context.TextTopAttachment()));
    writer_.WriteValue(301, "}");
}

// Writes one root between LEADER{ and its brace. Its connection point and direction use codes 10
// and 11, which mean the content base point and the text normal in the surrounding context.
void DxfSectionWriterBase::writeLeaderRoot(
    const document::MultiLeaderObjectContextData::LeaderRoot &root)
{
    writer_.WriteValue(302, "LEADER{");
    writer_.WriteValue(290, int16_t(1));
    writer_.WriteValue(291, int16_t(1));
    writer_.Write(10, root.ConnectionPoint);
    writer_.Write(11, root.Direction);
    writer_.WriteValue(90, root.LeaderIndex);
    writer_.WriteValue(40, root.LandingDistance);
    // The lines are nested inside the root, so they must go out before 303 closes it. A root
    // without lines is still written with its own groups.
    for (const auto &line : root.Lines)
        if (line) writeLeaderLine(*line);
    writer_.WriteValue(271, int32_t(0));
    writer_.WriteValue(303, "}");
}

// Writes one line of a root as its points followed by its index. No point count is given: the
// repeated 10 groups up to 91 form the list, and a line without points writes just the index
// between its braces.
void DxfSectionWriterBase::writeLeaderLine(
    const document::MultiLeaderObjectContextData::LeaderLine &line)
{
    writer_.WriteValue(304, "LEADER_LINE{");
    for (const math::XYZ &point : line.Points) writer_.Write(10, point);
    writer_.WriteValue(91, line.Index);
    writer_.WriteValue(305, "}");
}

} // namespace ostrel::dxf
