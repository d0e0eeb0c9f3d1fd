// Block records: the container of a block definition. A record owns the block's entities,
// the BLOCK entity that opens it and the ENDBLK that closes it, and is the space a layout
// shows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/cad_object_collection.h"
#include "document/table_entry.h"
#include "document/unit_style_format.h"
#include "entities/block.h"
#include "math/bounding_box.h"
#include "math/transform.h"

namespace ostrel::entities {
class AttributeDefinition;
class Entity;
class Viewport;
} // namespace ostrel::entities

namespace ostrel::document {

class Layout;
class SortEntitiesTable;

class BlockRecord : public TableEntry {
public:
    static constexpr const char *ModelSpaceName = "*Model_Space";
    static constexpr const char *PaperSpaceName = "*Paper_Space";
    static constexpr const char *AnonymousPrefix = "*A";

    // An unnamed record without the paper-viewport guard (readers).
    BlockRecord();
    // A named record whose paper viewport cannot be removed from its entities.
    explicit BlockRecord(const std::string &name);
    // The record of an external reference: flags XRef | XRefResolved, plus XRefOverlay.
    BlockRecord(const std::string &name, const std::string &xrefFile, bool isOverlay);
    ~BlockRecord() override;

    // "*Model_Space" tied to a new layout "Model".
    static std::shared_ptr<BlockRecord> ModelSpace();
    // "*Paper_Space" tied to a new layout "Layout1" with its paper viewport.
    static std::shared_ptr<BlockRecord> PaperSpace();

    std::string ObjectName() const override { return "BLOCK_RECORD"; }
    ObjectType GetObjectType() const override { return ObjectType::BLOCK_HEADER; }
    std::string SubclassMarker() const override { return "AcDbBlockTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.BlockRecord"; }
    // The entry copy without layout or sort table, with clones of the entities in draw order
    // and of the BLOCK and ENDBLK entities.
    std::shared_ptr<CadObject> Clone() const override;

    // The entities of the block; the record owns them.
    CadObjectCollection<entities::Entity> &Entities() { return entities_; }
    const CadObjectCollection<entities::Entity> &Entities() const { return entities_; }

    // The BLOCK entity; the record owns it.
    std::shared_ptr<entities::Block> BlockEntity() const { return blockEntity_; }
    void SetBlockEntity(std::shared_ptr<entities::Block> block);
    // The ENDBLK entity; the record owns it.
    std::shared_ptr<entities::BlockEnd> BlockEnd() const { return blockEnd_; }
    void SetBlockEnd(std::shared_ptr<entities::BlockEnd> blockEnd);

    // The flags of the BLOCK entity.
    entities::BlockTypeFlags Flags() const;
    void SetFlags(entities::BlockTypeFlags flags);
    bool IsAnonymous() const;
    void SetIsAnonymous(bool anonymous);
    bool IsUnloaded() const;
    void SetIsUnloaded(bool unloaded);

    // The layout that shows the record, or null (normally set by Layout::SetAssociatedBlock).
    std::shared_ptr<document::Layout> GetLayout() const;
    void SetLayout(const std::shared_ptr<document::Layout> &layout);

    UnitsType Units() const { return units_; }
    void SetUnits(UnitsType units) { units_ = units; }
    bool IsExplodable() const { return isExplodable_; }
    void SetIsExplodable(bool explodable) { isExplodable_ = explodable; }
    bool CanScale() const { return canScale_; }
    void SetCanScale(bool canScale) { canScale_ = canScale; }
    std::optional<std::vector<uint8_t>> Preview() const { return preview_; }
    void SetPreview(std::optional<std::vector<uint8_t>> preview) { preview_ = std::move(preview); }

    // The attribute definitions and viewports among the entities, in collection order.
    std::vector<std::shared_ptr<entities::AttributeDefinition>> AttributeDefinitions() const;
    bool HasAttributes() const;
    std::vector<std::shared_ptr<entities::Viewport>> Viewports() const;

    // The extension dictionary's "ACAD_SORTENTS" entry, or null.
    std::shared_ptr<document::SortEntitiesTable> GetSortEntitiesTable() const;
    // The extension dictionary's "ACAD_ENHANCEDBLOCK" entry, or null.
    std::shared_ptr<CadObject> EvaluationGraph() const;
    bool IsDynamic() const { return EvaluationGraph() != nullptr; }
    // The record an anonymous record of a document was made from, through the handle in its
    // "AcDbBlockRepBTag" extended data; null otherwise.
    std::shared_ptr<BlockRecord> Source() const;

    // The sort table of the extension dictionary, created when missing.
    std::shared_ptr<document::SortEntitiesTable> CreateSortEntitiesTable();
    // The entities in draw order (sort handles when there is a sort table, else own handles).
    std::vector<std::shared_ptr<entities::Entity>> GetSortedEntities() const;
    // The merged boxes of the entities; infinite boxes left out when asked.
    math::BoundingBox GetBoundingBox(bool ignoreInfinite = true) const;
    // Transforms every entity, in collection order.
    void ApplyTransform(const math::Transform &transform);

    std::vector<std::shared_ptr<CadObject>> CompanionObjects() const override;
    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

    static const ClassDescriptor &DxfDescriptor();

protected:
    BlockRecord(const BlockRecord &other);

private:
    friend class Layout;
    void installGuard();
    // Holds the layout while the record stands for it outside a document (the factories).
    void holdLayout(std::shared_ptr<document::Layout> layout) { layoutHold_ = std::move(layout); }
    void releaseLayout() { layoutHold_.reset(); }
    void linkLayout(document::Layout *layout);

    CadObjectCollection<entities::Entity> entities_{this};
    std::shared_ptr<entities::Block> blockEntity_;
    std::shared_ptr<entities::BlockEnd> blockEnd_;
    // Non-owning; the layout clears it when it lets the record go.
    document::Layout *layout_ = nullptr;
    std::shared_ptr<document::Layout> layoutHold_;
    UnitsType units_ = static_cast<UnitsType>(0);
    bool isExplodable_ = false;
    bool canScale_ = true;
    std::optional<std::vector<uint8_t>> preview_;
    io::EventToken guard_ = 0;
};

} // namespace ostrel::document
