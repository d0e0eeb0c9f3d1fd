/*
 * Binds a layout to its block record and keeps the two in step as the layout enters and leaves a
 * document. The record is held either strongly in block_ or weakly in blockWeak_, and
 * AssociatedBlock hides which. Entering a document adds the record to the block-record table and
 * subscribes to that table's removals, so that removing the record removes the layout as well.
 * Leaving cancels the subscription and exchanges the record for a clone. The layout collection at
 * the end refuses removals that would leave no model or no paper layout.
 */
#include "document/layout.h"

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/tables.h"
#include "entities/viewport.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::document {

Layout::Layout(const std::string &name) : Layout(name, name) {}

Layout::Layout(const std::string &name, const std::string &blockName)
{
    // The name must be set before IsPaperSpace reads it, and the record must be in place before
    // UpdatePaperViewport adds a viewport to its entities.
    SetName(name);
    SetAssociatedBlock(std::make_shared<BlockRecord>(blockName));
    if (IsPaperSpace()) UpdatePaperViewport();
}

// Leaves out the record, last active viewport, both UCS references and the table subscription, so
// a copy starts with none of them; Clone then supplies a record.
Layout::Layout(const Layout &other)
    : PlotSettings(other), layoutFlags_(other.layoutFlags_), tabOrder_(other.tabOrder_),
      minLimits_(other.minLimits_), maxLimits_(other.maxLimits_),
      insertionBasePoint_(other.insertionBasePoint_), origin_(other.origin_),
      minExtents_(other.minExtents_), maxExtents_(other.maxExtents_), xAxis_(other.xAxis_),
      yAxis_(other.yAxis_), ucsOrthographicType_(other.ucsOrthographicType_),
      elevation_(other.elevation_)
{
}

Layout::~Layout()
{
    // The record can outlive the layout and points back with a raw pointer, so that pointer is
    // cleared, but only if it still names this layout.
    if (auto record = AssociatedBlock(); record && record->layout_ == this) record->layout_ = nullptr;
    if (auto table = followedTable_.lock()) {
        if (auto *collection = dynamic_cast<IObservableCadCollection *>(table.get()))
            collection->OnRemove.Unsubscribe(tableToken_);
    }
}

std::shared_ptr<CadObject> Layout::Clone() const
{
    auto copy = std::shared_ptr<Layout>(new Layout(*this));
    // Assigned directly, since SetAssociatedBlock would link the cloned record to the copy.
    if (auto record = AssociatedBlock()) copy->block_ = CloneTyped(*record);
    return copy;
}

std::shared_ptr<BlockRecord> Layout::AssociatedBlock() const
{
    return block_ ? block_ : blockWeak_.lock();
}

void Layout::SetAssociatedBlock(std::shared_ptr<BlockRecord> record)
{
    if (!record) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    // An old record that already belongs to another layout keeps that link.
    if (auto old = AssociatedBlock(); old && old != record && old->layout_ == this)
        old->linkLayout(nullptr);
    block_ = std::move(record);
    blockWeak_.reset();
    block_->linkLayout(this);
}

void Layout::holdRecordWeakly()
{
    // The weak reference is taken before the strong one goes. From here on someone else must keep
    // the record alive, or AssociatedBlock returns null.
    blockWeak_ = block_;
    block_.reset();
}

void Layout::SetLastActiveViewport(std::shared_ptr<entities::Viewport> v)
{
    lastActiveViewport_ = std::move(v);
}

// An empty name also counts as paper space.
bool Layout::IsPaperSpace() const { return !io::EqualsIgnoreCase(Name(), ModelLayoutName); }

std::vector<std::shared_ptr<entities::Viewport>> Layout::Viewports() const
{
    auto record = AssociatedBlock();
    if (!record) return {};
    return record->Viewports();
}

std::shared_ptr<entities::Viewport> Layout::PaperViewport() const
{
    auto viewports = Viewports();
    return viewports.empty() ? nullptr : viewports.front();
}

void Layout::AddViewport(std::shared_ptr<entities::Viewport> viewport)
{
    if (auto record = AssociatedBlock()) record->Entities().Add(std::move(viewport));
}

void Layout::UpdatePaperViewport()
{
    auto record = AssociatedBlock();
    if (!IsPaperSpace() || !record) return;
    auto viewports = record->Viewports();
    std::shared_ptr<entities::Viewport> paper;
    if (viewports.empty()) {
        paper = std::make_shared<entities::Viewport>();
        record->Entities().Add(paper);
    } else {
        paper = viewports.front();
    }
    paper->SetHeight(PaperHeight());
    paper->SetWidth(PaperWidth());
    // Centres the viewport so its lower left corner lies at the origin: a 297 by 210 paper gives
    // (148.5, 105, 0).
    paper->SetCenter({paper->Width() / 2, paper->Height() / 2, 0});
}

void Layout::AssignDocument(CadDocument &document)
{
    auto record = AssociatedBlock();
    auto table = document.GetTable<BlockRecordsTable>(DocumentTable::BlockRecords);
    // A taken record name is refused before the layout changes.
    if (record && table && !record->Document() && table->Contains(record->Name()))
        throw CadException(ErrorKind::DuplicateKey,
                           "An item with the same key has already been added. Key: " +
                               record->Name());
    CadObject::AssignDocument(document);
    if (!record) return;
    // Inside the document the layout holds its record; the record refers back weakly.
    block_ = record;
    blockWeak_.reset();
    record->releaseLayout();
    if (!table) return;
    if (!record->Document()) table->Add(record);
    // A weak reference keeps the subscription from prolonging the layout's life. The handler also
    // ignores events once the layout has left this document, and removals of other records.
    std::weak_ptr<CadObject> self = weak_from_this();
    CadDocument *doc = &document;
    tableToken_ = table->OnRemove.Subscribe([self, doc](CollectionChangedEventArgs &e) {
        auto layout = std::static_pointer_cast<Layout>(self.lock());
        if (!layout || layout->Document() != doc) return;
        if (e.Item != layout->AssociatedBlock()) return;
        if (auto layouts = doc->Layouts()) layouts->Remove(layout->Name());
    });
    followedTable_ = table;
}

void Layout::UnassignDocument()
{
    // Unsubscribing comes first, so a later removal of the old record no longer acts on this
    // layout.
    if (auto table = followedTable_.lock()) {
        if (auto *collection = dynamic_cast<IObservableCadCollection *>(table.get()))
            collection->OnRemove.Unsubscribe(tableToken_);
    }
    followedTable_.reset();
    tableToken_ = 0;
    if (auto record = AssociatedBlock()) {
        if (record->layout_ == this) record->linkLayout(nullptr);
        block_ = CloneTyped(*record);
        blockWeak_.reset();
    }
    CadObject::UnassignDocument();
}

} // namespace ostrel::document

namespace ostrel::document {

bool LayoutCollection::Remove(const std::string &name, std::shared_ptr<Layout> &entry)
{
    entry = nullptr;
    const std::shared_ptr<Layout> layout = GetEntry(name);
    if (!layout) return false;
    bool otherPaper = false;
    if (layout->IsPaperSpace())
        for (const auto &item : Items())
            if (item != layout && item->IsPaperSpace()) otherPaper = true;
    // With Model, Layout1 and Layout2, removing Layout1 succeeds; Layout2 is then the only paper
    // layout and is refused, as Model is at any time. An unknown name has already returned false.
    if (!layout->IsPaperSpace() || !otherPaper)
        throw CadException(ErrorKind::InvalidArgument, "The Layout " + layout->Name() + " cannot be removed.");
    return ObjectDictionaryCollection::Remove(name, entry);
}

} // namespace ostrel::document
