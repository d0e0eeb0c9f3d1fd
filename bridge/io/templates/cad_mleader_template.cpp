/*
 * Resolves the handles of multileaders, their styles, their context data and dimension
 * associations into object links. A multileader builds its context template itself, and that
 * template in turn builds its leader lines. Pending block attributes are moved into the
 * multileader before their definitions are looked up. Throughout, a handle that yields no object
 * of the wanted type leaves the target as it was.
 */
#include "io/templates/cad_mleader_template.h"

#include "document/block_record.h"
#include "document/line_type.h"
#include "document/text_style.h"
#include "entities/attribute.h"
#include "entities/dimension.h"

namespace ostrel::io {

// The static cast relies on the constructor, which accepts only scale context data.
void CadAnnotScaleObjectContextDataTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    std::shared_ptr<document::Scale> scale;
    if (builder.TryGetCadObject(ScaleHandle, scale))
        std::static_pointer_cast<document::AnnotScaleObjectContextData>(CadObject)->SetScale(scale);
}

void CadMLeaderAnnotContextTemplate::LeaderLineTemplate::Build(CadDocumentBuilder &builder)
{
    std::shared_ptr<document::LineType> lineType;
    if (builder.TryGetCadObject(LineTypeHandle, lineType)) LeaderLine->SetLineType(lineType);
    std::shared_ptr<document::BlockRecord> arrow;
    if (builder.TryGetCadObject(ArrowSymbolHandle, arrow)) LeaderLine->Arrowhead = arrow;
}

// The base build sets the scale first; then the text style and block go into the context data, and
// each leader line resolves its own line type and arrowhead.
void CadMLeaderAnnotContextTemplate::build(CadDocumentBuilder &builder)
{
    CadAnnotScaleObjectContextDataTemplate::build(builder);
    auto data = ContextData();
    std::shared_ptr<document::TextStyle> style;
    if (builder.TryGetCadObject(TextStyleHandle, style)) data->SetTextStyle(style);
    std::shared_ptr<document::BlockRecord> block;
    if (builder.TryGetCadObject(BlockRecordHandle, block)) data->SetBlockContent(block);
    for (const auto &line : LeaderLineTemplates) line->Build(builder);
}

void CadMLeaderTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    CadMLeaderAnnotContextTemplate->Build(builder);
    auto leader = Typed();
    std::shared_ptr<document::MultiLeaderStyle> style;
    if (builder.TryGetCadObject(LeaderStyleHandle, style)) leader->SetStyle(style);
    std::shared_ptr<document::LineType> lineType;
    if (builder.TryGetCadObject(LeaderLineTypeHandle, lineType)) leader->SetLeaderLineType(lineType);
    std::shared_ptr<document::TextStyle> textStyle;
    if (builder.TryGetCadObject(MTextStyleHandle, textStyle)) leader->SetTextStyle(textStyle);
    std::shared_ptr<document::BlockRecord> block;
    if (builder.TryGetCadObject(BlockContentHandle, block)) leader->SetBlockContent(block);
    std::shared_ptr<document::BlockRecord> arrow;
    if (builder.TryGetCadObject(ArrowheadHandle, arrow)) leader->SetArrowhead(arrow);
    auto &attributes = leader->BlockAttributes();
    // The map below is keyed by element address. Reserving room for all of them first keeps
    // push_back from moving the elements while addresses are being recorded: with 2 present and 3
    // pending, there is room for 5 before the first is added.
    attributes.reserve(attributes.size() + PendingBlockAttributes.size());
    for (auto &[attribute, definition] : PendingBlockAttributes) {
        attributes.push_back(std::move(attribute));
        // The address is taken from the list after the move, because the later search uses
        // elements of that list and not the pending ones.
        BlockAttributeHandles[&attributes.back()] = definition;
    }
    // The entries have been moved from; clearing them keeps another build from adding them again.
    PendingBlockAttributes.clear();
    // Runs over the whole list, including attributes that were there before the pending ones.
    // Those without a recorded definition handle are passed over.
    for (auto &attribute : attributes) {
        auto it = BlockAttributeHandles.find(&attribute);
        if (it == BlockAttributeHandles.end()) continue;
        std::shared_ptr<entities::AttributeDefinition> definition;
        if (builder.TryGetCadObject(it->second, definition)) attribute.AttributeDefinition = definition;
    }
}

// The style's four handles are resolved independently, so one that fails does not affect the
// others.
void CadMLeaderStyleTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto style = Typed();
    std::shared_ptr<document::LineType> lineType;
    if (builder.TryGetCadObject(LeaderLineTypeHandle, lineType)) style->SetLeaderLineType(lineType);
    std::shared_ptr<document::BlockRecord> arrow;
    if (builder.TryGetCadObject(ArrowheadHandle, arrow)) style->SetArrowhead(arrow);
    std::shared_ptr<document::TextStyle> textStyle;
    if (builder.TryGetCadObject(MTextStyleHandle, textStyle)) style->SetTextStyle(textStyle);
    std::shared_ptr<document::BlockRecord> block;
    if (builder.TryGetCadObject(BlockContentHandle, block)) style->SetBlockContent(block);
}

void CadDimensionAssociationTemplate::OsnapPointRefTemplate::Build(CadDocumentBuilder &builder)
{
    std::shared_ptr<document::CadObject> geometry;
    if (builder.TryGetCadObject(ObjectHandle, geometry)) OsnapPointRef.Geometry = geometry;
}

void CadDimensionAssociationTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto association = Typed();
    std::shared_ptr<entities::Dimension> dimension;
    if (builder.TryGetCadObject(DimensionHandle, dimension)) association->SetDimension(dimension);
    // A missing template leaves the target untouched, so a reference already stored in the
    // association survives.
    auto point = [&](const std::shared_ptr<OsnapPointRefTemplate> &tmpl,
                     std::optional<document::DimensionAssociation::OsnapPointRef> &target) {
        if (!tmpl) return;
        // Must come before the assignment, which copies the reference by value; geometry found
        // afterwards would not reach the association.
        tmpl->Build(builder);
        target = tmpl->OsnapPointRef;
    };
    // Each point keeps its own place: with only the first and third templates present, the second
    // and fourth references stay unchanged and nothing moves up.
    point(FirstPointRef, association->FirstPointRef);
    point(SecondPointRef, association->SecondPointRef);
    point(ThirdPointRef, association->ThirdPointRef);
    point(FourthPointRef, association->FourthPointRef);
}

} // namespace ostrel::io
