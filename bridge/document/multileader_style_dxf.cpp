// The DXF description of the multileader style, in the order of the class.
#include "document/dxf_descriptors.h"
#include "document/multileader_style.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;
using S = MultiLeaderStyle;

#define OSTREL_ROW(...) OSTREL_PROPERTY_ROW(S, __VA_ARGS__)

const PropertyDescriptor kMultiLeaderStyleProperties[] = {
    OSTREL_ROW(AlignSpace, K::Double, {46}, R::None),
    OSTREL_ROW(Arrowhead, K::NamedObject, {341}, R::Handle, "BlockRecord"),
    OSTREL_ROW(ArrowheadSize, K::Double, {44}, R::None),
    OSTREL_ROW(BlockContent, K::NamedObject, {343}, R::Handle, "BlockRecord"),
    OSTREL_ROW(BlockContentColor, K::Color, {94}, R::None),
    OSTREL_ROW(BlockContentConnection, K::Enum, {177}, R::None, "BlockContentConnectionType"),
    OSTREL_ROW(BlockContentRotation, K::Double, {141}, R::IsAngle),
    OSTREL_ROW(BlockContentScale, K::XYZ, {}, R::None),
    OSTREL_ROW(BlockContentScaleX, K::Double, {47}, R::None),
    OSTREL_ROW(BlockContentScaleY, K::Double, {49}, R::None),
    OSTREL_ROW(BlockContentScaleZ, K::Double, {140}, R::None),
    OSTREL_ROW(BreakGapSize, K::Double, {143}, R::None),
    OSTREL_ROW(ContentType, K::Enum, {170}, R::None, "LeaderContentType"),
    OSTREL_ROW(DefaultTextContents, K::String, {300}, R::None),
    OSTREL_ROW(Description, K::String, {3}, R::None),
    OSTREL_ROW(EnableBlockContentRotation, K::Bool, {294}, R::None),
    OSTREL_ROW(EnableBlockContentScale, K::Bool, {293}, R::None),
    OSTREL_ROW(EnableDogleg, K::Bool, {291}, R::None),
    OSTREL_ROW(EnableLanding, K::Bool, {290}, R::None),
    OSTREL_ROW(FirstSegmentAngleConstraint, K::Double, {40}, R::None),
    OSTREL_ROW(IsAnnotative, K::Bool, {296}, R::None),
    OSTREL_ROW(LandingDistance, K::Double, {43}, R::None),
    OSTREL_ROW(LandingGap, K::Double, {42}, R::None),
    OSTREL_ROW(LeaderDrawOrder, K::Enum, {172}, R::None, "LeaderDrawOrderType"),
    OSTREL_ROW(LeaderLineType, K::NamedObject, {340}, R::Handle, "LineType"),
    OSTREL_ROW(LeaderLineWeight, K::Enum, {92}, R::None, "LineWeightType"),
    OSTREL_ROW(LineColor, K::Color, {91}, R::None),
    OSTREL_ROW(MaxLeaderSegmentsPoints, K::Int32, {90}, R::None),
    OSTREL_ROW(MultiLeaderDrawOrder, K::Enum, {171}, R::None, "MultiLeaderDrawOrderType"),
    OSTREL_ROW(OverwritePropertyValue, K::Bool, {295}, R::None),
    OSTREL_ROW(PathType, K::Enum, {173}, R::None, "MultiLeaderPathType"),
    OSTREL_ROW(ScaleFactor, K::Double, {142}, R::None),
    OSTREL_ROW(SecondSegmentAngleConstraint, K::Double, {41}, R::None),
    OSTREL_ROW(TextAlignAlwaysLeft, K::Bool, {297}, R::None),
    OSTREL_ROW(TextAlignment, K::Enum, {176}, R::None, "TextAlignmentType"),
    OSTREL_ROW(TextAngle, K::Enum, {175}, R::None, "TextAngleType"),
    OSTREL_ROW(TextAttachmentDirection, K::Enum, {271}, R::None, "TextAttachmentDirectionType"),
    OSTREL_ROW(TextBottomAttachment, K::Enum, {272}, R::None, "TextAttachmentType"),
    OSTREL_ROW(TextColor, K::Color, {93}, R::None),
    OSTREL_ROW(TextFrame, K::Bool, {292}, R::None),
    OSTREL_ROW(TextHeight, K::Double, {45}, R::None),
    OSTREL_ROW(TextLeftAttachment, K::Enum, {174}, R::None, "TextAttachmentType"),
    OSTREL_ROW(TextRightAttachment, K::Enum, {178}, R::None, "TextAttachmentType"),
    {"TextStyle", K::NamedObject, {342}, R::Handle, Accessor<&S::GetTextStyle, &S::SetTextStyle>(),
     "TextStyle"},
    OSTREL_ROW(TextTopAttachment, K::Enum, {273}, R::None, "TextAttachmentType"),
    OSTREL_ROW(UnknownFlag298, K::Bool, {298}, R::None),
};

#undef OSTREL_ROW

} // namespace

const ClassDescriptor &MultiLeaderStyle::DxfDescriptor()
{
    static const ClassDescriptor d{"MultiLeaderStyle", "Ostrel.Objects.MultiLeaderStyle",
                                   "MLEADERSTYLE", DxfSubClass{"AcDbMLeaderStyle", false},
                                   &NonGraphicalObjectDescriptor, kMultiLeaderStyleProperties};
    return d;
}

} // namespace ostrel::document
