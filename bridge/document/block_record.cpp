/*
 * Builds and maintains the record of a block: its entity collection, the BLOCK and ENDBLK entities
 * that bracket it, and its tie to a layout. The flags live on the BLOCK entity, so flag calls pass
 * through to it. Draw order comes from a sort table in the extension dictionary when there is one,
 * and both cloning and sorting go through that lookup. Joining a document registers the entity
 * collection after the base class has run; leaving takes the steps in reverse, while the document
 * is still known.
 */
#include "document/block_record.h"

#include <algorithm>

#include "document/annotation_objects.h"
#include "document/app_id.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "entities/attribute.h"
#include "entities/viewport.h"
#include "io/cad_exception.h"

namespace ostrel::document {

using entities::BlockTypeFlags;

namespace {

constexpr const char *kEnhancedBlockEntry = "ACAD_ENHANCEDBLOCK";
constexpr const char *kBlockRepApplication = "AcDbBlockRepBTag";

} // namespace

BlockRecord::BlockRecord()
{
    // The brackets get a plain pointer back to the record, because no shared_ptr owns the record
    // yet during construction. The destructor clears that pointer.
    blockEntity_ = std::make_shared<entities::Block>(this);
    blockEnd_ = std::make_shared<entities::BlockEnd>(this);
}

BlockRecord::BlockRecord(const std::string &name) : TableEntry(name, "BlockRecord")
{
    blockEntity_ = std::make_shared<entities::Block>(this);
    blockEnd_ = std::make_shared<entities::BlockEnd>(this);
    installGuard();
}

BlockRecord::BlockRecord(const std::string &name, const std::string &xrefFile, bool isOverlay)
    : BlockRecord(name)
{
    // The delegated constructor has already finished, so a throw from these checks runs the
    // destructor, which detaches the brackets again.
    if (xrefFile.empty())
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "xrefFile");
    if (xrefFile.find('\0') != std::string::npos)
        throw CadException(ErrorKind::InvalidArgument, "File path contains invalid characters.",
                           "xrefFile");
    blockEntity_->SetXRefPath(xrefFile);
    BlockTypeFlags flags = BlockTypeFlags::XRef | BlockTypeFlags::XRefResolved;
    if (isOverlay) flags = flags | BlockTypeFlags::XRefOverlay;
    // SetFlags replaces the whole set, so the value is put together first: XRef and XRefResolved
    // in every case, XRefOverlay only for an overlay.
    SetFlags(flags);
}

// Leaves the entities, the brackets and the layout out. blockEntity_ stays null until Clone sets
// it, and Flags() dereferences it, so the flags must not be read in between.
BlockRecord::BlockRecord(const BlockRecord &other)
    : TableEntry(other), units_(other.units_), isExplodable_(other.isExplodable_),
      canScale_(other.canScale_), preview_(other.preview_)
{
}

BlockRecord::~BlockRecord()
{
    // The bracket entities may outlive the record (held elsewhere); they must not name it.
    if (blockEntity_ && blockEntity_->Owner() == this) blockEntity_->SetOwner(nullptr);
    // A bracket that another record has adopted names that record as its owner and is left alone.
    if (blockEnd_ && blockEnd_->Owner() == this) blockEnd_->SetOwner(nullptr);
}

void BlockRecord::installGuard()
{
    // The handler captures nothing, so it holds no pointer to the record. It vetoes only the
    // viewport that represents the paper; other viewports and entities can be removed.
    guard_ = entities_.OnBeforeRemove.Subscribe([](CollectionChangedEventArgs &e) {
        auto viewport = std::dynamic_pointer_cast<entities::Viewport>(e.Item);
        if (viewport && viewport->RepresentsPaper()) e.Cancel = true;
    });
}

std::shared_ptr<BlockRecord> BlockRecord::ModelSpace()
{
    auto record = std::make_shared<BlockRecord>(ModelSpaceName);
    auto layout = std::make_shared<document::Layout>(document::Layout::ModelLayoutName);
    layout->SetAssociatedBlock(record);
    layout->holdRecordWeakly();
    // The record is the strong side of the pair: a caller that keeps only the returned record
    // keeps the layout too. Strong holds in both directions would form a cycle that never frees
    // either.
    record->holdLayout(layout);
    return record;
}

std::shared_ptr<BlockRecord> BlockRecord::PaperSpace()
{
    auto record = std::make_shared<BlockRecord>(PaperSpaceName);
    auto layout = std::make_shared<document::Layout>(document::Layout::PaperLayoutName);
    layout->SetAssociatedBlock(record);
    // Needs the block association made on the line above, and runs while the layout still has its
    // ordinary hold on the record.
    layout->UpdatePaperViewport();
    layout->holdRecordWeakly();
    record->holdLayout(layout);
    return record;
}

std::shared_ptr<CadObject> BlockRecord::Clone() const
{
    auto copy = std::shared_ptr<BlockRecord>(new BlockRecord(*this));
    // The source's sort table belongs to the source's entities, so its entry is taken out of the
    // copy's extension dictionary.
    if (GetSortEntitiesTable()) {
        if (auto dict = std::dynamic_pointer_cast<CadDictionary>(copy->XDictionary()))
            dict->Remove(SortEntitiesTable::DictionaryEntryName);
    }
    // Adding in draw order moves the order from the sort table into the collection. If the table
    // puts B before A, the copy holds B, A, even when the source collection held A, B.
    for (const auto &entity : GetSortedEntities())
        copy->entities_.Add(CloneTyped(*entity));
    if (blockEntity_) copy->SetBlockEntity(CloneTyped(*blockEntity_));
    if (blockEnd_) copy->SetBlockEnd(CloneTyped(*blockEnd_));
    return copy;
}

void BlockRecord::SetBlockEntity(std::shared_ptr<entities::Block> block)
{
    if (!block) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    // Without this return, setting the current entity again would unregister and disown it before
    // taking it back.
    if (block == blockEntity_) return;
    CadDocument *doc = Document();
    // The old entity leaves the document before the member is overwritten, since afterwards
    // nothing here could reach it. The flags and the xref path go with it, as they are stored on
    // that entity.
    if (doc && blockEntity_) doc->RemoveCadObject(*blockEntity_);
    if (blockEntity_ && blockEntity_->Owner() == this) blockEntity_->SetOwner(nullptr);
    blockEntity_ = std::move(block);
    blockEntity_->adoptedBy(this);
    // An entity that already has a document after adoption is not registered a second time.
    if (doc && !blockEntity_->Document()) doc->AddCadObject(blockEntity_);
}

void BlockRecord::SetBlockEnd(std::shared_ptr<entities::BlockEnd> blockEnd)
{
    if (!blockEnd) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    // The same sequence as SetBlockEntity: unregister the old one, disown it, adopt the new one,
    // then register it if it has no document.
    if (blockEnd == blockEnd_) return;
    CadDocument *doc = Document();
    if (doc && blockEnd_) doc->RemoveCadObject(*blockEnd_);
    if (blockEnd_ && blockEnd_->Owner() == this) blockEnd_->SetOwner(nullptr);
    blockEnd_ = std::move(blockEnd);
    blockEnd_->adoptedBy(this);
    if (doc && !blockEnd_->Document()) doc->AddCadObject(blockEnd_);
}

BlockTypeFlags BlockRecord::Flags() const { return blockEntity_->Flags(); }
void BlockRecord::SetFlags(BlockTypeFlags flags) { blockEntity_->SetFlags(flags); }

bool BlockRecord::IsAnonymous() const
{
    return (Flags() & BlockTypeFlags::Anonymous) == BlockTypeFlags::Anonymous;
}

void BlockRecord::SetIsAnonymous(bool anonymous)
{
    // Only the Anonymous bit changes; the other flags are read back and kept.
    SetFlags(anonymous ? Flags() | BlockTypeFlags::Anonymous
                       : Flags() & ~BlockTypeFlags::Anonymous);
}

bool BlockRecord::IsUnloaded() const { return blockEntity_->IsUnloaded(); }
void BlockRecord::SetIsUnloaded(bool unloaded) { blockEntity_->SetIsUnloaded(unloaded); }

std::shared_ptr<document::Layout> BlockRecord::GetLayout() const
{
    if (!layout_) return nullptr;
    // Locking the weak pointer gives null when no shared_ptr owns the layout any more, where
    // shared_from_this would throw.
    return std::static_pointer_cast<document::Layout>(layout_->weak_from_this().lock());
}

void BlockRecord::SetLayout(const std::shared_ptr<document::Layout> &layout)
{
    // Sets the record's side only and does not keep the layout alive; the layout's own association
    // is not touched here.
    linkLayout(layout.get());
}

void BlockRecord::linkLayout(document::Layout *layout)
{
    layout_ = layout;
    // A hold on a different layout is dropped, so the record never keeps one layout alive while
    // pointing to another. Linking the held layout again keeps the hold.
    if (layoutHold_.get() != layout) layoutHold_.reset();
}

// The entity lists are walked in place (a block may hold the whole drawing), the object type
// sparing a cast for every other entity.
std::vector<std::shared_ptr<entities::AttributeDefinition>> BlockRecord::AttributeDefinitions() const
{
    std::vector<std::shared_ptr<entities::AttributeDefinition>> out;
    for (const auto &e : entities_.Slots())
        if (e && e->GetObjectType() == ObjectType::ATTDEF)
            if (auto d = std::dynamic_pointer_cast<entities::AttributeDefinition>(e)) out.push_back(std::move(d));
    return out;
}

bool BlockRecord::HasAttributes() const
{
    // Slots may be empty, hence the null test. The walk ends at the first match and builds no
    // list.
    for (const auto &e : entities_.Slots())
        if (e && e->GetObjectType() == ObjectType::ATTDEF &&
            dynamic_cast<const entities::AttributeDefinition *>(e.get()))
            return true;
    return false;
}

std::vector<std::shared_ptr<entities::Viewport>> BlockRecord::Viewports() const
{
    std::vector<std::shared_ptr<entities::Viewport>> out;
    for (const auto &e : entities_.Slots())
        if (e && e->GetObjectType() == ObjectType::VIEWPORT)
            if (auto v = std::dynamic_pointer_cast<entities::Viewport>(e)) out.push_back(std::move(v));
    return out;
}

std::shared_ptr<SortEntitiesTable> BlockRecord::GetSortEntitiesTable() const
{
    auto dict = std::dynamic_pointer_cast<CadDictionary>(XDictionary());
    // Reached both when there is no extension dictionary and when the object is of another type.
    // An entry of the wrong type also gives null.
    if (!dict) return nullptr;
    return dict->GetEntry<SortEntitiesTable>(SortEntitiesTable::DictionaryEntryName);
}

std::shared_ptr<CadObject> BlockRecord::EvaluationGraph() const
{
    auto dict = std::dynamic_pointer_cast<CadDictionary>(XDictionary());
    if (!dict) return nullptr;
    auto entry = dict->GetEntry<NonGraphicalObject>(kEnhancedBlockEntry);
    // The entry is told by its object name, not its C++ type, so an UnknownNonGraphicalObject
    // whose class has this DXF name counts as well.
    if (!entry || entry->ObjectName() != "ACAD_EVALUATION_GRAPH") return nullptr;
    return entry;
}

std::shared_ptr<BlockRecord> BlockRecord::Source() const
{
    CadDocument *doc = Document();
    if (!IsAnonymous() || !doc) return nullptr;
    for (const auto &[appId, data] : ExtendedData()) {
        if (!appId || !data || appId->Name() != kBlockRepApplication) continue;
        for (const auto &record : data->Records) {
            auto *handle = dynamic_cast<const IExtendedDataHandleReference *>(record.get());
            if (!handle) continue;
            // The first handle reference decides. With the records text, integer, handle 0x1F, the
            // first two are skipped and 0x1F is looked up; later handles are not tried.
            return doc->GetCadObject<BlockRecord>(handle->Value());
        }
        return nullptr;
    }
    return nullptr;
}

std::shared_ptr<SortEntitiesTable> BlockRecord::CreateSortEntitiesTable()
{
    auto dict = std::dynamic_pointer_cast<CadDictionary>(CreateExtendedDictionary());
    if (auto existing = dict->GetEntry<SortEntitiesTable>(SortEntitiesTable::DictionaryEntryName))
        return existing;
    // The record must be owned by a shared_ptr here, otherwise shared_from_this throws.
    auto self = std::static_pointer_cast<BlockRecord>(shared_from_this());
    auto table = std::make_shared<SortEntitiesTable>(self);
    // Filed under the table's own name, which has to equal DictionaryEntryName for the lookup
    // above to find it next time.
    dict->Add(table);
    return table;
}

std::vector<std::shared_ptr<entities::Entity>> BlockRecord::GetSortedEntities() const
{
    std::vector<std::shared_ptr<entities::Entity>> items = entities_.Elements();
    std::vector<std::pair<uint64_t, size_t>> keys;
    keys.reserve(items.size());
    auto sorter = GetSortEntitiesTable();
    // Each key pairs a handle with an index into items. Without a sort table, handles 42, 31 and
    // 57 give (42,0), (31,1), (57,2), which sort to the indexes 1, 0, 2.
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(sorter ? sorter->GetSorterHandle(*items[i]) : items[i]->Handle(), i);
    // Stable, so entities with equal handles, such as several that are still 0, keep their
    // collection order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::shared_ptr<entities::Entity>> out;
    out.reserve(items.size());
    for (const auto &k : keys) out.push_back(items[k.second]);
    return out;
}

namespace {

// The deepest nesting of blocks the walk of boxes follows through inserts: deeper (a block that
// inserts itself among them) is an invalid-data error, not a stack overflow.
constexpr int kMaxBoxNesting = 1000;
// Counted per thread, so walks running in parallel do not add to each other's depth.
thread_local int boxDepth = 0;

} // namespace

math::BoundingBox BlockRecord::GetBoundingBox(bool ignoreInfinite) const
{
    // Tested before counting: the outermost call sees 0, the 1000th nested call sees 999 and runs,
    // the next sees 1000 and throws.
    if (boxDepth >= kMaxBoxNesting)
        throw CadException(ErrorKind::InvalidData, "The block " + Name() + " inserts itself or is nested more than " +
                                                       std::to_string(kMaxBoxNesting) + " blocks deep.");
    // The destructor lowers the count on every way out, including an exception from deeper down,
    // so a failed walk leaves the thread's count where it began.
    struct Depth {
        Depth() { ++boxDepth; }
        ~Depth() { --boxDepth; }
    } depth;
    // Returned unchanged for a block without entities, or when each box was infinite and skipped.
    math::BoundingBox box = math::BoundingBox::Null;
    for (const auto &e : entities_.Elements()) {
        math::BoundingBox b = e->GetBoundingBox();
        if (ignoreInfinite && b.Extent() == math::BoundingBoxExtent::Infinite) continue;
        box = box.Merge(b);
    }
    return box;
}

void BlockRecord::ApplyTransform(const math::Transform &transform)
{
    // Reaches the contained entities only; the BLOCK and ENDBLK entities are not transformed.
    for (const auto &e : entities_.Elements()) e->ApplyTransform(transform);
}

std::vector<std::shared_ptr<CadObject>> BlockRecord::CompanionObjects() const
{
    return {blockEntity_, blockEnd_};
}

void BlockRecord::AssignDocument(CadDocument &document)
{
    CadObject::AssignDocument(document);
    document.RegisterCollection(entities_);
}

void BlockRecord::UnassignDocument()
{
    // Document() has to be read before the base call at the end, which ends the record's
    // membership.
    if (CadDocument *doc = Document()) {
        doc->UnregisterCollection(entities_);
        // The bracket entities joined with the record and leave with it.
        if (blockEntity_ && blockEntity_->Document() == doc) doc->RemoveCadObject(*blockEntity_);
        if (blockEnd_ && blockEnd_->Document() == doc) doc->RemoveCadObject(*blockEnd_);
    }
    CadObject::UnassignDocument();
}

} // namespace ostrel::document
