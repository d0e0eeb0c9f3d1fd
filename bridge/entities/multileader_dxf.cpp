// The DXF description of the multileader, in the order of the class. The context data is
// written by the codecs as the embedded context block.
#include "entities/dxf_descriptor_rows.h"
#include "entities/multileader.h"

namespace ostrel::entities {

namespace {

using M = MultiLeader;

// Fixes the class argument, so that a row states only the property name, its kind, its group
// codes, its reference flags and, where needed, a type name. It is undefined again after the
// table.
#define OSTREL_ROW(...) OSTREL_PROPERTY_ROW(M, __VA_ARGS__)

using AttributesGetter = const std::vector<M::BlockAttribute> &(M::*)() const;

// Three rows are spelled out because the accessors do not fit the macro's naming. BlockAttributes
// has two overloads, and the cast picks the const one; ContextData has a getter but no setter;
// TextStyle is read through GetTextStyle. The first two have empty code lists, as they hold nested
// data and not one coded value. The code list of BlockContentScale stands in parentheses because
// braces do not shield commas from the preprocessor: {10, 20, 30} would be split into three macro
// arguments.
const PropertyDescriptor kMultiLeaderProperties[] = {
    OSTREL_ROW(Arrowhead, K::NamedObject, {342}, R::Handle, "BlockRecord"),
    OSTREL_ROW(ArrowheadSize, K::Double, {42}, R::None),
    {"BlockAttributes", K::Sequence, {}, R::None,
     Accessor<static_cast<AttributesGetter>(&M::BlockAttributes)>(), "BlockAttribute"},
    OSTREL_ROW(BlockContent, K::NamedObject, {344}, R::Handle, "BlockRecord"),
    OSTREL_ROW(BlockContentColor, K::Color, {93}, R::None),
    OSTREL_ROW(BlockContentConnection, K::Enum, {176}, R::None, "BlockContentConnectionType"),
    OSTREL_ROW(BlockContentRotation, K::Double, {43}, R::IsAngle),
    OSTREL_ROW(BlockContentScale, K::XYZ, (CodeList{10, 20, 30}), R::None),
    OSTREL_ROW(ContentType, K::Enum, {172}, R::None, "LeaderContentType"),
    {"ContextData", K::Object, {}, R::None, Accessor<&M::ContextData>(),
     "MultiLeaderObjectContextData"},
    OSTREL_ROW(EnableAnnotationScale, K::Bool, {293}, R::None),
    OSTREL_ROW(EnableDogleg, K::Bool, {291}, R::None),
    OSTREL_ROW(EnableLanding, K::Bool, {290}, R::None),
    OSTREL_ROW(ExtendedToText, K::Bool, {295}, R::None),
    OSTREL_ROW(LandingDistance, K::Double, {41}, R::None),
    OSTREL_ROW(LeaderLineType, K::NamedObject, {341}, R::Handle, "LineType"),
    OSTREL_ROW(LeaderLineWeight, K::Enum, {171}, R::None, "LineWeightType"),
    OSTREL_ROW(LineColor, K::Color, {91}, R::None),
    OSTREL_ROW(PathType, K::Enum, {170}, R::None, "MultiLeaderPathType"),
    OSTREL_ROW(PropertyOverrideFlags, K::Enum, {90}, R::None, "MultiLeaderPropertyOverrideFlags"),
    OSTREL_ROW(ScaleFactor, K::Double, {45}, R::None),
    OSTREL_ROW(Style, K::NamedObject, {340}, R::Handle, "MultiLeaderStyle"),
    OSTREL_ROW(TextAligninIPE, K::Int16, {178}, R::None),
    OSTREL_ROW(TextAlignment, K::Enum, {175}, R::None, "TextAlignmentType"),
    OSTREL_ROW(TextAngle, K::Enum, {174}, R::None, "TextAngleType"),
    OSTREL_ROW(TextAttachmentDirection, K::Enum, {271}, R::None, "TextAttachmentDirectionType"),
    OSTREL_ROW(TextAttachmentPoint, K::Enum, {179}, R::None, "TextAttachmentPointType"),
    OSTREL_ROW(TextBottomAttachment, K::Enum, {272}, R::None, "TextAttachmentType"),
    OSTREL_ROW(TextColor, K::Color, {92}, R::None),
    OSTREL_ROW(TextDirectionNegative, K::Bool, {294}, R::None),
    OSTREL_ROW(TextFrame, K::Bool, {292}, R::None),
    OSTREL_ROW(TextLeftAttachment, K::Enum, {173}, R::None, "TextAttachmentType"),
    OSTREL_ROW(TextRightAttachment, K::Enum, {95}, R::None, "TextAttachmentType"),
    {"TextStyle", K::NamedObject, {343}, R::Handle, Accessor<&M::GetTextStyle, &M::SetTextStyle>(),
     "TextStyle"},
    OSTREL_ROW(TextTopAttachment, K::Enum, {273}, R::None, "TextAttachmentType"),
};

#undef OSTREL_ROW

} // namespace

const ClassDescriptor &MultiLeaderDescriptor()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and every caller gets the same object. EntityDescriptor is linked as the base,
    // which is why the table above lists no common entity properties.
    static const ClassDescriptor d{"MultiLeader", "Ostrel.Entities.MultiLeader", "MULTILEADER",
                                   DxfSubClass{"AcDbMLeader", false}, &EntityDescriptor,
                                   kMultiLeaderProperties};
    return d;
}

// Forwards to the free function, so both ways of asking yield the same descriptor.
const ClassDescriptor &MultiLeader::DxfDescriptor() { return MultiLeaderDescriptor(); }

} // namespace ostrel::entities
