/*
 * Lets a dimension be read before its class is known, then swaps in an object of the right class
 * and links it to its style and block. The swap has to come before the build, which sets style and
 * block on whichever object is wrapped at that time. Names and handles of both stay in the
 * template, so the swap does not lose them.
 */
#include "io/templates/cad_dimension_template.h"

#include <typeinfo>

#include "document/block_record.h"
#include "document/dimension_style.h"
#include "entities/dimension_kinds.h"

namespace ostrel::io {

math::BoundingBox CadDimensionTemplate::DimensionPlaceholder::GetBoundingBox() const
{
    throw CadException(ErrorKind::InvalidOperation, "A dimension placeholder has no bounding box.");
}

void CadDimensionTemplate::DimensionPlaceholder::ApplyTransform(const math::Transform &)
{
    throw CadException(ErrorKind::NotImplemented, "A dimension placeholder cannot be transformed.");
}

void CadDimensionTemplate::DimensionPlaceholder::UpdateBlock()
{
    throw CadException(ErrorKind::NotImplemented, "A dimension placeholder has no block.");
}

void CadDimensionTemplate::SetDimensionFlags(entities::DimensionType flags) { Dimension()->SetFlags(flags); }

void CadDimensionTemplate::SetDimensionObject(std::shared_ptr<entities::Dimension> dimension)
{
    auto old = Dimension();
    const entities::Dimension &from = *old;
    const entities::Dimension &to = *dimension;
    // Compares exact runtime classes, so a base and its derived class count as different. On a
    // match the passed object is dropped and the wrapped one stays.
    if (typeid(from) == typeid(to)) return;

    dimension->SetHandle(old->Handle());
    dimension->SetOwner(old->Owner());
    if (old->XDictionary()) dimension->SetXDictionary(old->XDictionary());
    dimension->SetColor(old->GetColor());
    dimension->SetLineWeight(old->LineWeight());
    dimension->SetLineTypeScale(old->LineTypeScale());
    dimension->SetIsInvisible(old->IsInvisible());
    dimension->SetTransparency(old->GetTransparency());

    dimension->SetVersion(old->Version());
    dimension->SetDefinitionPoint(old->DefinitionPoint());
    dimension->SetTextMiddlePoint(old->TextMiddlePoint());
    dimension->SetInsertionPoint(old->InsertionPoint());
    dimension->SetNormal(old->Normal());
    dimension->SetAttachmentPoint(old->AttachmentPoint());
    dimension->SetLineSpacingStyle(old->LineSpacingStyle());
    dimension->SetLineSpacingFactor(old->LineSpacingFactor());
    dimension->SetText(old->Text());
    dimension->SetTextRotation(old->TextRotation());
    dimension->SetHorizontalDirection(old->HorizontalDirection());
    dimension->SetFlipArrow1(old->FlipArrow1());
    dimension->SetFlipArrow2(old->FlipArrow2());
    dimension->SetFlags(old->Flags());

    // Extension line points and rotation are not among the common values above, so they are copied
    // separately when aligned data turns out to belong to a linear dimension. For other target
    // classes they are not carried over.
    auto *aligned = dynamic_cast<entities::DimensionAligned *>(old.get());
    if (aligned && typeid(to) == typeid(entities::DimensionLinear)) {
        auto &linear = static_cast<entities::DimensionLinear &>(*dimension);
        linear.SetFirstPoint(aligned->FirstPoint());
        linear.SetSecondPoint(aligned->SecondPoint());
        linear.SetExtLineRotation(aligned->ExtLineRotation());
    }
    // From here Dimension() returns the new object; a pointer fetched earlier still refers to the
    // replaced one.
    CadObject = std::move(dimension);
}

void CadDimensionTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto dimension = Dimension();
    std::shared_ptr<document::DimensionStyle> style;
    // An unresolved style or block leaves the dimension's current one untouched, and neither
    // lookup depends on the other.
    if (getTableReference(builder, StyleHandle, StyleName, style)) dimension->SetStyle(style);
    std::shared_ptr<document::BlockRecord> block;
    if (getTableReference(builder, BlockHandle, BlockName, block)) dimension->SetBlock(block);
}

} // namespace ostrel::io
