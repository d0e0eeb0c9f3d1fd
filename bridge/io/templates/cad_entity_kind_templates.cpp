/*
 * Finishes entities that refer to other objects by handle or name: each build runs the common
 * entity build first, then looks up its own references and sets those it finds. A reference that
 * does not resolve leaves the entity's value as it was.
 */
#include "io/templates/cad_entity_kind_templates.h"

#include "document/block_record.h"
#include "document/raster_objects.h"
#include "document/text_style.h"
#include "io/templates/object_templates.h"

namespace ostrel::io {

void CadShapeTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    std::shared_ptr<document::TextStyle> style;
    if (!getTableReference(builder, ShapeFileHandle, ShapeFileName, style)) return;
    // Shape files and text fonts share the TextStyle class, so a successful lookup may still give
    // a style unfit for a shape. Such a style is reported and not set.
    if (!style->IsShapeFile()) {
        builder.Notify("Shape style " + FormatHandle(ShapeFileHandle) + " | " + ShapeFileName + " not found",
                       NotificationType::Warning);
        return;
    }
    std::static_pointer_cast<entities::Shape>(CadObject)->SetShapeStyle(style);
}

void CadWipeoutBaseTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto entity = std::static_pointer_cast<entities::CadWipeoutBase>(CadObject);
    std::shared_ptr<document::ImageDefinition> definition;
    if (builder.TryGetCadObject(ImgDefHandle, definition)) entity->SetDefinition(definition);
    std::shared_ptr<document::ImageDefinitionReactor> reactor;
    if (builder.TryGetCadObject(ImgReactorHandle, reactor)) {
        entity->SetDefinitionReactor(reactor);
        // The link goes both ways: the entity gets the reactor, and the reactor gets the entity as
        // its owner, passed as a plain pointer.
        reactor->SetOwner(entity.get());
    }
}

void CadWallTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto wall = Typed();
    // Without raw data the wall keeps what it already holds.
    if (RawData) wall->SetRawData(RawData);
    std::shared_ptr<document::AecBinRecord> record;
    if (builder.TryGetCadObject(BinRecordHandle, record)) wall->SetBinRecord(record);
    std::shared_ptr<document::AecWallStyle> style;
    if (builder.TryGetCadObject(StyleHandle, style)) wall->SetStyle(style);
    std::shared_ptr<document::AecCleanupGroup> group;
    if (builder.TryGetCadObject(CleanupGroupHandle, group)) wall->SetCleanupGroup(group);
}

void CadAcmBalloonTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    std::shared_ptr<document::BlockRecord> block;
    // No block name is passed, so the handle alone identifies the block.
    if (getTableReference(builder, BlockHandle, std::string(), block)) Typed()->SetBlock(block);
}

void CadUnknownEntityTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto &entity = static_cast<entities::UnknownEntity &>(*CadObject);
    // Works on the entity's own Kept data, passed along with the entity that holds it.
    ResolveKeptReferences(builder, entity, entity.Kept);
}

} // namespace ostrel::io
