// The DXF descriptions of the texts, the attributes and the insert.
#include "entities/attribute.h"
#include "entities/dxf_descriptor_rows.h"
#include "document/raster_objects.h"
#include "entities/insert.h"
#include "entities/mtext.h"
#include "entities/text_entity.h"

namespace ostrel::entities {

namespace {

// Each row gives a property's name, value kind, DXF group codes, flags and accessor, and for some
// kinds the name of the value's type. A point takes three codes, one for each coordinate. IsAngle
// marks codes 50 and 51, which DXF expresses in degrees while the entity works in radians: 90 in
// the file corresponds to about 1.5708 in the member. The style is referred to by name under code
// 7, and a null handed to its setter throws.
const PropertyDescriptor kTextProperties[] = {
    {"Value", K::String, {1}, R::None, Accessor<&TextEntity::Value, &TextEntity::SetValue>()},
    {"InsertPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&TextEntity::InsertPoint, &TextEntity::SetInsertPoint>()},
    {"AlignmentPoint", K::XYZ, {11, 21, 31}, R::Optional,
     Accessor<&TextEntity::AlignmentPoint, &TextEntity::SetAlignmentPoint>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None,
     Accessor<&TextEntity::Normal, &TextEntity::SetNormal>()},
    {"Thickness", K::Double, {39}, R::None,
     Accessor<&TextEntity::Thickness, &TextEntity::SetThickness>()},
    {"Height", K::Double, {40}, R::None, Accessor<&TextEntity::Height, &TextEntity::SetHeight>()},
    {"WidthFactor", K::Double, {41}, R::Optional,
     Accessor<&TextEntity::WidthFactor, &TextEntity::SetWidthFactor>()},
    {"Rotation", K::Double, {50}, R::IsAngle,
     Accessor<&TextEntity::Rotation, &TextEntity::SetRotation>()},
    {"ObliqueAngle", K::Double, {51}, R::IsAngle,
     Accessor<&TextEntity::ObliqueAngle, &TextEntity::SetObliqueAngle>()},
    {"Style", K::NamedObject, {7}, R::Name | R::Optional,
     Accessor<&TextEntity::Style, &TextEntity::SetStyle>(), "TextStyle"},
    {"Mirror", K::Enum, {71}, R::None, Accessor<&TextEntity::Mirror, &TextEntity::SetMirror>(),
     "TextMirrorFlag"},
    {"HorizontalAlignment", K::Enum, {72}, R::None,
     Accessor<&TextEntity::HorizontalAlignment, &TextEntity::SetHorizontalAlignment>(),
     "TextHorizontalAlignment"},
    {"VerticalAlignment", K::Enum, {73}, R::Optional,
     Accessor<&TextEntity::VerticalAlignment, &TextEntity::SetVerticalAlignment>(),
     "TextVerticalAlignmentType"},
};

// These rows come on top of the TEXT rows, so a group code alone does not identify a property of
// an attribute: 71 is Mirror in the text table and AttributeType here. The vertical alignment is
// likewise listed in both tables, under 73 there and 74 here. MText and IsLocked have an empty
// code list, so they can be found by name but not by group code.
const PropertyDescriptor kAttributeBaseProperties[] = {
    {"Tag", K::String, {2}, R::None, Accessor<&AttributeBase::Tag, &AttributeBase::SetTag>()},
    {"Flags", K::Enum, {70}, R::None, Accessor<&AttributeBase::Flags, &AttributeBase::SetFlags>(),
     "AttributeFlags"},
    {"AttributeType", K::Enum, {71}, R::None,
     Accessor<&AttributeBase::GetAttributeType, &AttributeBase::SetAttributeType>(),
     "AttributeType"},
    {"VerticalAlignment", K::Enum, {74}, R::None,
     Accessor<&AttributeBase::VerticalAlignment, &AttributeBase::SetVerticalAlignment>(),
     "TextVerticalAlignmentType"},
    {"Version", K::Byte, {280}, R::None,
     Accessor<&AttributeBase::Version, &AttributeBase::SetVersion>()},
    {"MText", K::Object, {}, R::None,
     Accessor<&AttributeBase::GetMText, &AttributeBase::SetMText>(), "MText"},
    {"IsLocked", K::Bool, {}, R::None,
     Accessor<&AttributeBase::IsLocked, &AttributeBase::SetIsLocked>()},
};

// Only the prompt is particular to a definition; tag, flags and text values come from the parent
// descriptors.
const PropertyDescriptor kAttributeDefinitionProperties[] = {
    {"Prompt", K::String, {3}, R::None,
     Accessor<&AttributeDefinition::Prompt, &AttributeDefinition::SetPrompt>()},
};

// Codes are reused with other meanings than in TEXT: 41 is the rectangle width here and the width
// factor there, and 72 and 73 are the drawing direction and the line spacing style instead of the
// alignments. Flags combine with |, as in Rotation, which is both an angle and Ignored. An
// accessor with one argument has a getter only, so Rotation, HasColumns and PlainText cannot be
// set through their rows. BackgroundColor is a single value spread over three codes. ColumnData
// has an empty accessor: its row states the name and type but offers no way to read or set the
// value.
const PropertyDescriptor kMTextProperties[] = {
    {"Value", K::String, {1}, R::None, Accessor<&MText::Value, &MText::SetValue>()},
    {"InsertPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&MText::InsertPoint, &MText::SetInsertPoint>()},
    {"AlignmentPoint", K::XYZ, {11, 21, 31}, R::None,
     Accessor<&MText::AlignmentPoint, &MText::SetAlignmentPoint>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&MText::Normal, &MText::SetNormal>()},
    {"Height", K::Double, {40}, R::None, Accessor<&MText::Height, &MText::SetHeight>()},
    {"RectangleWidth", K::Double, {41}, R::None,
     Accessor<&MText::RectangleWidth, &MText::SetRectangleWidth>()},
    {"HorizontalWidth", K::Double, {42}, R::Ignored,
     Accessor<&MText::HorizontalWidth, &MText::SetHorizontalWidth>()},
    {"VerticalHeight", K::Double, {43}, R::Ignored,
     Accessor<&MText::VerticalHeight, &MText::SetVerticalHeight>()},
    {"LineSpacing", K::Double, {44}, R::None,
     Accessor<&MText::LineSpacing, &MText::SetLineSpacing>()},
    {"BackgroundScale", K::Double, {45}, R::None,
     Accessor<&MText::BackgroundScale, &MText::SetBackgroundScale>()},
    {"RectangleHeight", K::Double, {46}, R::None,
     Accessor<&MText::RectangleHeight, &MText::SetRectangleHeight>()},
    {"Rotation", K::Double, {50}, R::IsAngle | R::Ignored, Accessor<&MText::Rotation>()},
    {"BackgroundColor", K::Color, {63, 421, 430}, R::None,
     Accessor<&MText::BackgroundColor, &MText::SetBackgroundColor>()},
    {"AttachmentPoint", K::Enum, {71}, R::None,
     Accessor<&MText::AttachmentPoint, &MText::SetAttachmentPoint>(), "AttachmentPointType"},
    {"DrawingDirection", K::Enum, {72}, R::None,
     Accessor<&MText::DrawingDirection, &MText::SetDrawingDirection>(), "DrawingDirectionType"},
    {"LineSpacingStyle", K::Enum, {73}, R::None,
     Accessor<&MText::LineSpacingStyle, &MText::SetLineSpacingStyle>(), "LineSpacingStyleType"},
    {"BackgroundFillFlags", K::Enum, {90}, R::None,
     Accessor<&MText::GetBackgroundFillFlags, &MText::SetBackgroundFillFlags>(),
     "BackgroundFillFlags"},
    {"BackgroundTransparency", K::Transparency, {441}, R::None,
     Accessor<&MText::BackgroundTransparency, &MText::SetBackgroundTransparency>()},
    {"Style", K::NamedObject, {7}, R::Name | R::Optional,
     Accessor<&MText::Style, &MText::SetStyle>(), "TextStyle"},
    {"ColumnData", K::Other, {}, R::None, {}, "TextColumnData"},
    {"HasColumns", K::Bool, {}, R::None, Accessor<&MText::HasColumns>()},
    {"IsAnnotative", K::Bool, {}, R::None,
     Accessor<&MText::IsAnnotative, &MText::SetIsAnnotative>()},
    {"PlainText", K::String, {}, R::None, Accessor<&MText::PlainText>()},
};

// One table serves single and multiple inserts; the counts and spacings under 70, 71, 44 and 45
// are Optional. The block is referred to by name under code 2. HasAttributes and IsMultiple have
// getters only, and HasAttributes is also Ignored although it has code 66. Attributes is a
// sequence of AttributeEntity with neither codes nor accessor, so whoever walks this table has to
// handle the attributes separately.
const PropertyDescriptor kInsertProperties[] = {
    {"Block", K::NamedObject, {2}, R::Name, Accessor<&Insert::GetBlock, &Insert::SetBlock>(),
     "BlockRecord"},
    {"InsertPoint", K::XYZ, {10, 20, 30}, R::None,
     Accessor<&Insert::InsertPoint, &Insert::SetInsertPoint>()},
    {"XScale", K::Double, {41}, R::None, Accessor<&Insert::XScale, &Insert::SetXScale>()},
    {"YScale", K::Double, {42}, R::None, Accessor<&Insert::YScale, &Insert::SetYScale>()},
    {"ZScale", K::Double, {43}, R::None, Accessor<&Insert::ZScale, &Insert::SetZScale>()},
    {"Rotation", K::Double, {50}, R::IsAngle, Accessor<&Insert::Rotation, &Insert::SetRotation>()},
    {"Normal", K::XYZ, {210, 220, 230}, R::None, Accessor<&Insert::Normal, &Insert::SetNormal>()},
    {"ColumnCount", K::UInt16, {70}, R::Optional,
     Accessor<&Insert::ColumnCount, &Insert::SetColumnCount>()},
    {"RowCount", K::UInt16, {71}, R::Optional, Accessor<&Insert::RowCount, &Insert::SetRowCount>()},
    {"ColumnSpacing", K::Double, {44}, R::Optional,
     Accessor<&Insert::ColumnSpacing, &Insert::SetColumnSpacing>()},
    {"RowSpacing", K::Double, {45}, R::Optional,
     Accessor<&Insert::RowSpacing, &Insert::SetRowSpacing>()},
    {"HasAttributes", K::Bool, {66}, R::Ignored, Accessor<&Insert::HasAttributes>()},
    {"Attributes", K::Sequence, {}, R::None, {}, "AttributeEntity"},
    {"IsMultiple", K::Bool, {}, R::None, Accessor<&Insert::IsMultiple>()},
    {"SpatialFilter", K::Object, {}, R::None,
     Accessor<&Insert::GetSpatialFilter, &Insert::SetSpatialFilter>(), "SpatialFilter"},
};

} // namespace

const ClassDescriptor &TextEntity::DxfDescriptor()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // The parent is given as a function, not as a descriptor, so building this one does not
    // require the parent's to exist yet. The other descriptors here follow the same pattern.
    static const ClassDescriptor d{"TextEntity", "Ostrel.Entities.TextEntity", "TEXT",
                                   DxfSubClass{"AcDbText", false}, &EntityDescriptor,
                                   kTextProperties};
    return d;
}

const ClassDescriptor &AttributeBase::DxfDescriptor()
{
    // An intermediate level without a DXF name or marker of its own, which is why both are null;
    // it is also the one descriptor here whose second DxfSubClass value is true. Code that walks
    // the parents must accept null for both strings.
    static const ClassDescriptor d{"AttributeBase", "Ostrel.Entities.AttributeBase", nullptr,
                                   DxfSubClass{nullptr, true}, &TextEntity::DxfDescriptor,
                                   kAttributeBaseProperties};
    return d;
}

const ClassDescriptor &AttributeDefinition::DxfDescriptor()
{
    // The parents lead from here to AttributeBase, then TextEntity, then the common entity. For an
    // ATTDEF, code 3 is therefore found in its own table, 2 one level up and 1 two levels up.
    static const ClassDescriptor d{"AttributeDefinition", "Ostrel.Entities.AttributeDefinition",
                                   "ATTDEF", DxfSubClass{"AcDbAttributeDefinition", false},
                                   &AttributeBase::DxfDescriptor, kAttributeDefinitionProperties};
    return d;
}

const ClassDescriptor &AttributeEntity::DxfDescriptor()
{
    // Adds no properties, hence the empty list: an ATTRIB differs from its parent level only in
    // names and marker.
    static const ClassDescriptor d{"AttributeEntity", "Ostrel.Entities.AttributeEntity",
                                   "ATTRIB", DxfSubClass{"AcDbAttribute", false},
                                   &AttributeBase::DxfDescriptor, {}};
    return d;
}

const ClassDescriptor &MText::DxfDescriptor()
{
    // The parent is the common entity and not TextEntity, so nothing is inherited from the TEXT
    // rows. A property that both kinds share, such as Value or Style, needs a row in each table.
    static const ClassDescriptor d{"MText", "Ostrel.Entities.MText", "MTEXT",
                                   DxfSubClass{"AcDbMText", false}, &EntityDescriptor,
                                   kMTextProperties};
    return d;
}

// The marker of a single insert; a multiple insert answers AcDbMInsertBlock itself.
const ClassDescriptor &Insert::DxfDescriptor()
{
    // The row and column properties are part of this descriptor even for a single insert.
    static const ClassDescriptor d{"Insert", "Ostrel.Entities.Insert", "INSERT",
                                   DxfSubClass{"AcDbBlockReference", false}, &EntityDescriptor,
                                   kInsertProperties};
    return d;
}

} // namespace ostrel::entities
