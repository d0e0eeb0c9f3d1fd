// The DXF description of the multileader context data, in the order of the class.
#include "document/dxf_descriptors.h"
#include "document/multileader_context.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;
using C = MultiLeaderObjectContextData;

#define OSTREL_ROW(...) OSTREL_PROPERTY_ROW(C, __VA_ARGS__)

using ColumnSizesGetter = const std::vector<double> &(C::*)() const;
using RootsGetter = const std::vector<std::shared_ptr<C::LeaderRoot>> &(C::*)() const;

const PropertyDescriptor kContextDataProperties[] = {
    OSTREL_ROW(ArrowheadSize, K::Double, {140}, R::None),
    OSTREL_ROW(BackgroundFillColor, K::Color, {91}, R::None),
    OSTREL_ROW(BackgroundFillEnabled, K::Bool, {291}, R::None),
    OSTREL_ROW(BackgroundMaskFillOn, K::Bool, {292}, R::None),
    OSTREL_ROW(BackgroundScaleFactor, K::Double, {141}, R::None),
    OSTREL_ROW(BackgroundTransparency, K::Int32, {92}, R::None),
    OSTREL_ROW(BaseDirection, K::XYZ, (CodeList{111, 121, 131}), R::None),
    OSTREL_ROW(BasePoint, K::XYZ, (CodeList{110, 120, 130}), R::None),
    OSTREL_ROW(BaseVertical, K::XYZ, (CodeList{112, 122, 132}), R::None),
    OSTREL_ROW(BlockContent, K::NamedObject, {341}, R::Handle, "BlockRecord"),
    OSTREL_ROW(BlockContentColor, K::Color, {}, R::None),
    OSTREL_ROW(BlockContentConnection, K::Enum, {177}, R::None, "BlockContentConnectionType"),
    OSTREL_ROW(BlockContentLocation, K::XYZ, (CodeList{15, 25, 35}), R::None),
    OSTREL_ROW(BlockContentNormal, K::XYZ, (CodeList{14, 24, 34}), R::None),
    OSTREL_ROW(BlockContentRotation, K::Double, {46}, R::IsAngle),
    OSTREL_ROW(BlockContentScale, K::XYZ, (CodeList{16, 26, 36}), R::None),
    OSTREL_ROW(BoundaryHeight, K::Double, {44}, R::None),
    OSTREL_ROW(BoundaryWidth, K::Double, {43}, R::None),
    OSTREL_ROW(ColumnFlowReversed, K::Bool, {294}, R::None),
    OSTREL_ROW(ColumnGutter, K::Double, {143}, R::None),
    {"ColumnSizes", K::Sequence, {144}, R::None,
     Accessor<static_cast<ColumnSizesGetter>(&C::ColumnSizes)>(), "Double"},
    OSTREL_ROW(ColumnType, K::Int16, {173}, R::None),
    OSTREL_ROW(ColumnWidth, K::Double, {142}, R::None),
    OSTREL_ROW(ContentBasePoint, K::XYZ, (CodeList{10, 20, 30}), R::None),
    OSTREL_ROW(Direction, K::XYZ, (CodeList{13, 23, 33}), R::None),
    OSTREL_ROW(FlowDirection, K::Enum, {172}, R::None, "FlowDirectionType"),
    OSTREL_ROW(HasContentsBlock, K::Bool, {296}, R::None),
    OSTREL_ROW(HasTextContents, K::Bool, {290}, R::None),
    OSTREL_ROW(LandingGap, K::Double, {145}, R::None),
    {"LeaderRoots", K::Sequence, {}, R::None,
     Accessor<static_cast<RootsGetter>(&C::LeaderRoots)>(), "LeaderRoot"},
    OSTREL_ROW(LineSpacing, K::Enum, {170}, R::None, "LineSpacingStyle"),
    OSTREL_ROW(LineSpacingFactor, K::Double, {45}, R::None),
    OSTREL_ROW(NormalReversed, K::Bool, {297}, R::None),
    OSTREL_ROW(ScaleFactor, K::Double, {40}, R::None),
    OSTREL_ROW(TextAlignment, K::Enum, {176}, R::None, "TextAlignmentType"),
    OSTREL_ROW(TextAttachmentPoint, K::Enum, {171}, R::None, "TextAttachmentPointType"),
    OSTREL_ROW(TextBottomAttachment, K::Enum, {272}, R::None, "TextAttachmentType"),
    OSTREL_ROW(TextColor, K::Color, {90}, R::None),
    OSTREL_ROW(TextHeight, K::Double, {41}, R::None),
    OSTREL_ROW(TextHeightAutomatic, K::Bool, {293}, R::None),
    OSTREL_ROW(TextLabel, K::String, {304}, R::None),
    OSTREL_ROW(TextLeftAttachment, K::Enum, {174}, R::None, "TextAttachmentType"),
    OSTREL_ROW(TextLocation, K::XYZ, (CodeList{12, 22, 32}), R::None),
    OSTREL_ROW(TextNormal, K::XYZ, (CodeList{11, 21, 31}), R::None),
    OSTREL_ROW(TextRightAttachment, K::Enum, {175}, R::None, "TextAttachmentType"),
    OSTREL_ROW(TextRotation, K::Double, {42}, R::IsAngle),
    {"TextStyle", K::NamedObject, {340}, R::Handle, Accessor<&C::GetTextStyle, &C::SetTextStyle>(),
     "TextStyle"},
    OSTREL_ROW(TextTopAttachment, K::Enum, {273}, R::None, "TextAttachmentType"),
    {"TransformationMatrix", K::Other, {}, R::None, {}, "Matrix4"},
    OSTREL_ROW(WordBreak, K::Bool, {295}, R::None),
};

#undef OSTREL_ROW

} // namespace

const ClassDescriptor &MultiLeaderObjectContextData::DxfDescriptor()
{
    static const ClassDescriptor d{
        "MultiLeaderObjectContextData", "Ostrel.Objects.MultiLeaderObjectContextData",
        "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", DxfSubClass{"AcDbMLeaderObjectContextData", false},
        &AnnotScaleObjectContextData::DxfDescriptor, kContextDataProperties};
    return d;
}

} // namespace ostrel::document
