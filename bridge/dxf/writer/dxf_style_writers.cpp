// The style records of the OBJECTS section: multiline, multileader and table styles, materials.
#include "document/cad_dictionary.h"
#include "document/material.h"
#include "document/block_record.h"
#include "document/line_type.h"
#include "document/mline_style.h"
#include "document/multileader_style.h"
#include "document/table_style.h"
#include "document/text_style.h"
#include "document/object_descriptors.h"
#include "dxf/writer/dxf_section_writer.h"

namespace ostrel::dxf {

using document::Color;
using document::DxfValue;

// Three things must hold before a material counts as written: the version is at least
// kFirstMaterialVersion, the root dictionary's AcadMaterial entry is the very dictionary behind
// the material collection, and that collection finds this same object under its name. The
// comparison is by identity, not by name. If two objects are both called "Brick" and the
// collection returns the first, the second gives false. An object of another type, a missing
// collection or a missing root also gives false. The layer writer asks here before it names a
// material, so the answer must stay in step with what the OBJECTS section puts out.
bool IsMaterialWritten(const document::CadDocument &document, document::ACadVersion version,
                       const document::CadObject &material)
{
    const auto *named = dynamic_cast<const document::Material *>(&material);
    if (!named || version < kFirstMaterialVersion) return false;
    const auto materials = document.Materials();
    const auto root = std::dynamic_pointer_cast<document::CadDictionary>(document.RootDictionary());
    if (!materials || !root) return false;
    return root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadMaterial) ==
               materials->Dictionary() &&
           materials->GetEntry(named->Name()).get() == named;
}

// Writes the groups in a fixed sequence: the name, then the ambient, diffuse, specular,
// reflection, opacity, bump and refraction parts, then the single factors and modes. The lambdas
// carry the shared rules, so a change to one of them reaches each colour or map channel at once.
void DxfObjectsSectionWriter::writeMaterial(const document::Material &m)
{
    using document::Material;
    const auto *map = classMap(document::MaterialDescriptor());
    // Enum and flag values are narrowed to the integer width of their group before they become a
    // DxfValue. These local lambdas serve this method alone, as the templates of the same names
    // are declared further down.
    const auto i16 = [](auto value) { return DxfValue(static_cast<int16_t>(value)); };
    const auto i32 = [](auto value) { return DxfValue(static_cast<int32_t>(value)); };
    // Colours are kept only as true colours, in the packed form of the file.
    const auto color = [&](int code, const Color &c) {
        // An indexed colour leaves no group at all. Its method and factor are still written by the
        // lines around the call, so for the ambient part 70 and 40 appear without a 90.
        if (c.IsTrueColor()) writer_.WriteCmColor(code, c, map);
    };
    const auto matrix = [&](int code, const math::Matrix4 &value) {
        // An identity matrix is left out, so a channel without a transform has no matrix groups.
        // Any other matrix gives sixteen groups with the same code, told apart only by their
        // order: k = 1 takes value(1, 0), k = 4 takes value(0, 1) and k = 15 takes value(3, 3).
        if (value == math::Matrix4::Identity) return;
        // Row by row, as the reader takes them.
        for (int k = 0; k < 16; ++k) writer_.WriteValue(code, value(k % 4, k / 4));
    };
    // Bundles the arguments of one channel call. The file name and the matrix are references, so a
    // Channel is meant to live only for the call it is built in; one that was stored could outlast
    // what it refers to.
    struct Channel {
        double blend;
        document::MapSource source;
        const std::optional<std::string> &file;
        document::ProjectionMethod projection;
        document::TilingMethod tiling;
        document::AutoTransformMethodFlags autoTransform;
        const math::Matrix4 &transform;
    };
    // One map channel: blend, source, file, projection, tiling, automatic transform, matrix.
    const auto channel = [&](const Channel &c, const int (&codes)[7]) {
        writer_.WriteValue(codes[0], c.blend, map);
        writer_.Write(codes[1], i16(c.source), map);
        // The file name is the one optional value among the first six groups. An unset name skips
        // its group, while a name that is set but empty is still written.
        if (c.file) writer_.WriteValue(codes[2], *c.file, map);
        writer_.Write(codes[3], i16(c.projection), map);
        writer_.Write(codes[4], i16(c.tiling), map);
        writer_.Write(codes[5], i16(c.autoTransform), map);
        matrix(codes[6], c.transform);
    };
// Token pasting builds the getter names from the prefix, so Diffuse gives
// m.DiffuseMapBlendFactor(), m.DiffuseMapSource() and so on. The argument order must match the
// member order of Channel, because the braces fill it by position. The macro relies on the local
// names m and Channel and is undefined again at the end of the method.
#define OSTREL_CHANNEL(Prefix)                                                                   \
    Channel{m.Prefix##MapBlendFactor(), m.Prefix##MapSource(),      m.Prefix##MapFileName(),    \
            m.Prefix##ProjectionMethod(), m.Prefix##TilingMethod(), m.Prefix##AutoTransform(), \
            m.Prefix##Matrix()}

    writer_.WriteValue(100, "AcDbMaterial");
    writer_.WriteValue(1, m.Name(), map);
    if (m.Description()) writer_.WriteValue(2, *m.Description(), map);
    writer_.Write(70, i16(m.AmbientColorMethod()), map);
    writer_.WriteValue(40, m.AmbientColorFactor(), map);
    color(90, m.AmbientColor());
    writer_.Write(71, i16(m.DiffuseColorMethod()), map);
    writer_.WriteValue(41, m.DiffuseColorFactor(), map);
    color(91, m.DiffuseColor());
    // The seven codes follow the order blend, source, file, projection, tiling, automatic
    // transform, matrix. They don't run in sequence from channel to channel: the specular set
    // jumps from 79 to 170, for example. Each list is therefore spelled out rather than computed
    // from a base code.
    channel(OSTREL_CHANNEL(Diffuse), {42, 72, 3, 73, 74, 75, 43});
    writer_.WriteValue(44, m.SpecularGlossFactor(), map);
    writer_.Write(76, i16(m.SpecularColorMethod()), map);
    writer_.WriteValue(45, m.SpecularColorFactor(), map);
    color(92, m.SpecularColor());
    channel(OSTREL_CHANNEL(Specular), {46, 77, 4, 78, 79, 170, 47});
    channel(OSTREL_CHANNEL(Reflection), {48, 171, 6, 172, 173, 174, 49});
    writer_.WriteValue(140, m.Opacity(), map);
    channel(OSTREL_CHANNEL(Opacity), {141, 175, 7, 176, 177, 178, 142});
    channel(OSTREL_CHANNEL(Bump), {143, 179, 8, 270, 271, 272, 144});
    writer_.WriteValue(145, m.RefractionIndex(), map);
    channel(OSTREL_CHANNEL(Refraction), {146, 273, 9, 274, 275, 276, 147});
    writer_.WriteValue(148, m.Translucence(), map);
    writer_.WriteValue(149, m.SelfIllumination(), map);
    writer_.WriteValue(468, m.Reflectivity(), map);
    writer_.Write(93, i32(m.IlluminationModel()), map);
    writer_.Write(94, i32(m.ChannelFlags()), map);
    writer_.Write(282, i16(m.Mode()), map);
#undef OSTREL_CHANNEL
}

// Writes the style's own groups first and then a run of groups for each element. Code 62 occurs in
// both parts, as the fill colour before the 71 and as an element colour after a 49, so the two
// parts must not be mixed.
void DxfObjectsSectionWriter::writeMLineStyle(const document::MLineStyle &style)
{
    const auto *map = classMap(document::MLineStyleDescriptor());
    const Color fill = style.FillColor();
    writer_.WriteValue(100, "AcDbMlineStyle");
    writer_.WriteValue(2, style.Name(), map);
    writer_.WriteValue(70, static_cast<int16_t>(style.Flags()), map);
    if (style.Description()) writer_.WriteValue(3, *style.Description(), map);
    // A true colour has no index of its own, so the fill takes the nearest one that ApproxIndex
    // finds for its red, green and blue. An indexed colour goes out unchanged.
    writer_.WriteValue(62, fill.IsTrueColor()
                                   ? int16_t(Color::ApproxIndex(fill.R(), fill.G(), fill.B()))
                                   : fill.Index(),
                  map);
    writer_.WriteValue(51, style.StartAngle(), map);
    writer_.WriteValue(52, style.EndAngle(), map);
    writer_.WriteValue(71, static_cast<int16_t>(style.Elements().size()), map);
    for (const auto &element : style.Elements()) {
        if (!element) continue;
        const Color color = element->GetColor();
        // The offset comes first in each element, and the colour and line type that follow belong
        // to it. With no marker between elements, the next 49 is what starts a new one.
        writer_.WriteValue(49, element->Offset(), map);
        writer_.WriteValue(62, color.IsTrueColor() ? int16_t(-1) : color.Index(), map);
        // An element without a line type simply has no 6 group.
        if (auto lineType = element->GetLineType()) writer_.WriteValue(6, lineType->Name(), map);
    }
}

namespace {

template <class T> DxfValue i16(T value) { return DxfValue(static_cast<int16_t>(value)); }
template <class T> DxfValue i32(T value) { return DxfValue(static_cast<int32_t>(value)); }
// Some on/off values are stored in 16-bit integer groups, so true becomes 1 and false becomes 0
// instead of a boolean value.
DxfValue flag(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

// Reduces any colour to a 16-bit index for groups that can hold nothing else. The red, green and
// blue of a true colour are approximated, so the exact shade is not kept in the cell styles that
// use this.
int16_t indexOf(const Color &color)
{
    return color.IsTrueColor() ? int16_t(Color::ApproxIndex(color.R(), color.G(), color.B()))
                               : color.Index();
}

} // namespace

// Nearly every property is written whether or not it holds a default, and without a check on the
// version. The sequence does not follow the numbers: 178 stands between 174 and 175, because the
// left and right text attachments are kept together.
void DxfObjectsSectionWriter::writeMultiLeaderStyle(const document::MultiLeaderStyle &style)
{
    const auto *map = classMap(document::MultiLeaderStyle::DxfDescriptor());
    // The scale is read once and split over three codes that are not consecutive: X goes to 47, Y
    // to 49 and Z to 140.
    const math::XYZ scale = style.BlockContentScale();
    writer_.WriteValue(100, "AcDbMLeaderStyle");
    writer_.WriteValue(179, int32_t(2));
    writer_.Write(170, i16(style.ContentType()), map);
    writer_.Write(171, i16(style.MultiLeaderDrawOrder()), map);
    writer_.Write(172, i16(style.LeaderDrawOrder()), map);
    writer_.Write(90, i32(style.MaxLeaderSegmentsPoints()), map);
    writer_.WriteValue(40, style.FirstSegmentAngleConstraint(), map);
    writer_.WriteValue(41, style.SecondSegmentAngleConstraint(), map);
    writer_.Write(173, i16(style.PathType()), map);
    writer_.WriteCmColor(91, style.LineColor(), map);
    writer_.WriteHandle(340, style.LeaderLineType().get(), map);
    writer_.Write(92, i16(style.LeaderLineWeight()), map);
    writer_.WriteValue(290, style.EnableLanding(), map);
    writer_.WriteValue(42, style.LandingGap(), map);
    writer_.WriteValue(291, style.EnableDogleg(), map);
    writer_.WriteValue(43, style.LandingDistance(), map);
    writer_.WriteValue(3, style.Description(), map);
    writer_.WriteHandle(341, style.Arrowhead().get(), map);
    writer_.WriteValue(44, style.ArrowheadSize(), map);
    writer_.WriteValue(300, style.DefaultTextContents(), map);
    writer_.WriteHandle(342, style.GetTextStyle().get(), map);
    writer_.Write(174, i16(style.TextLeftAttachment()), map);
    writer_.Write(178, i16(style.TextRightAttachment()), map);
    writer_.Write(175, i16(style.TextAngle()), map);
    writer_.Write(176, i16(style.TextAlignment()), map);
    writer_.WriteCmColor(93, style.TextColor(), map);
    writer_.WriteValue(45, style.TextHeight(), map);
    writer_.WriteValue(292, style.TextFrame(), map);
    writer_.WriteValue(297, style.TextAlignAlwaysLeft(), map);
    writer_.WriteValue(46, style.AlignSpace(), map);
    writer_.WriteHandle(343, style.BlockContent().get(), map);
    writer_.WriteCmColor(94, style.BlockContentColor(), map);
    writer_.WriteValue(47, scale.X, map);
    writer_.WriteValue(49, scale.Y, map);
    writer_.WriteValue(140, scale.Z, map);
    writer_.WriteValue(293, style.EnableBlockContentScale(), map);
    writer_.WriteValue(141, style.BlockContentRotation(), map);
    writer_.WriteValue(294, style.EnableBlockContentRotation(), map);
    writer_.Write(177, i16(style.BlockContentConnection()), map);
    writer_.WriteValue(142, style.ScaleFactor(), map);
    writer_.WriteValue(295, style.OverwritePropertyValue(), map);
    writer_.WriteValue(296, style.IsAnnotative(), map);
    writer_.WriteValue(143, style.BreakGapSize(), map);
    writer_.Write(271, i16(style.TextAttachmentDirection()), map);
    writer_.Write(272, i16(style.TextBottomAttachment()), map);
    writer_.Write(273, i16(style.TextTopAttachment()), map);
    writer_.WriteValue(298, false);
}

// The table-wide groups come first, since writeCellStyle uses some of the same codes again with
// another meaning. Code 170, 62 and the border codes belong to a cell style, and 7 marks where the
// first of them begins.
void DxfObjectsSectionWriter::writeTableStyle(const document::TableStyle &style)
{
    const auto *map = classMap(document::TableStyle::DxfDescriptor());
    writer_.WriteValue(100, "AcDbTableStyle");
    if (style.Description()) writer_.WriteValue(3, *style.Description(), map);
    writer_.Write(70, i16(style.FlowDirection()), map);
    writer_.WriteValue(71, style.Flags(), map);
    writer_.WriteValue(40, style.HorizontalCellMargin(), map);
    writer_.WriteValue(41, style.VerticalCellMargin(), map);
    writer_.Write(280, flag(style.SuppressTitle()), map);
    writer_.Write(281, flag(style.SuppressHeaderRow()), map);
    using CellStyle = document::TableStyle::CellStyle;
    // The order is data, title, header, and each call passes the name to use when the cell style
    // has none. Swapping a style without its default name would label the cell style wrongly.
    writeCellStyle(style.DataCellStyle(), CellStyle::DataCellStyleName);
    writeCellStyle(style.TitleCellStyle(), CellStyle::TitleCellStyleName);
    writeCellStyle(style.HeaderCellStyle(), CellStyle::HeaderCellStyleName);
}

// One of the three cell styles of a table style. The groups are those the reader takes back:
// 62 is the colour of the content format, 91 the style class and 284 + n is set when border n
// is invisible. The name follows the text style under 300 ("_DATA", "_TITLE", "_HEADER" when
// the cell style has none), so each style returns to its place.
void DxfObjectsSectionWriter::writeCellStyle(const document::TableStyle::CellStyle &cell,
                                             const char *defaultName)
{
    // No marker separates the three cell styles, so this group must stay first and must always be
    // written. A cell style without a text style falls back to the name "Standard".
    writer_.WriteValue(7, cell.TextStyle ? cell.TextStyle->Name() : std::string("Standard"));
    writer_.WriteValue(300, cell.Name && !cell.Name->empty() ? *cell.Name : std::string(defaultName));
    writer_.WriteValue(140, cell.TextHeight);
    writer_.Write(170, i16(cell.CellAlignment));
    writer_.WriteValue(62, indexOf(cell.Color));
    writer_.WriteValue(63, indexOf(cell.BackgroundColor));
    writer_.Write(283, flag(cell.IsFillColorOn));
    writer_.Write(90, i32(cell.Type));
    writer_.Write(91, i32(cell.StyleClass));
    // The position in this array sets the group codes of a border, so the order is part of the
    // file format. Reordering it would move line weights, visibility and colours to other edges.
    const document::TableStyle::CellBorder *borders[] = {
        &cell.TopBorder,  &cell.HorizontalInsideBorder, &cell.BottomBorder,
        &cell.LeftBorder, &cell.VerticalInsideBorder,   &cell.RightBorder,
    };
    // Each border takes one code from each of three ranges. For n = 2, the bottom border, the line
    // weight goes to 276, the invisible flag to 286 and the colour to 66. The last one, n = 5,
    // reaches 279, 289 and 69.
    for (int n = 0; n < 6; ++n) {
        writer_.Write(274 + n, i16(borders[n]->LineWeight));
        writer_.Write(284 + n, flag(borders[n]->IsInvisible));
        writer_.WriteValue(64 + n, indexOf(borders[n]->Color));
    }
}

} // namespace ostrel::dxf
