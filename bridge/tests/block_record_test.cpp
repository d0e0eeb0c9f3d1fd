// Block records: the entity collection, the BLOCK and ENDBLK brackets, the layout link and
// the paper-viewport guard, draw order, extents, clones and document registration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "document/annotation_objects.h"
#include "document/app_id.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "document/tables.h"
#include "document_fixtures.h"
#include "entities/attribute.h"
#include "entities/block.h"
#include "entities/line.h"
#include "entities/viewport.h"
#include "entities/xline.h"
#include "exception_support.h"

using namespace ostrel;
using namespace ostrel::document;
using entities::BlockTypeFlags;
using entities::Line;
using entities::Viewport;
using document::Color;
using math::XYZ;

namespace {

// Makes a line from (x, 0, 0) to (x + 1, 1, 0) whose handle is set by hand. The records under test
// are mostly outside a document, which would otherwise assign handles, and the handle decides the
// draw order.
std::shared_ptr<Line> lineWithHandle(uint64_t handle, double x)
{
    auto line = std::make_shared<Line>(XYZ{x, 0, 0}, XYZ{x + 1, 1, 0});
    line->SetHandle(handle);
    return line;
}

} // namespace

TEST(BlockRecord, FactoriesTieTheSpacesToTheirLayouts)
{
    auto model = BlockRecord::ModelSpace();
    EXPECT_EQ(model->Name(), "*Model_Space");
    ASSERT_TRUE(model->GetLayout());
    EXPECT_EQ(model->GetLayout()->Name(), "Model");
    // The link runs both ways: the record knows its layout, and the layout leads back to the same
    // record.
    EXPECT_EQ(model->GetLayout()->AssociatedBlock(), model);
    EXPECT_TRUE(model->Viewports().empty());

    auto paper = BlockRecord::PaperSpace();
    EXPECT_EQ(paper->Name(), "*Paper_Space");
    ASSERT_TRUE(paper->GetLayout());
    EXPECT_EQ(paper->GetLayout()->Name(), "Layout1");
    EXPECT_EQ(paper->GetLayout()->AssociatedBlock(), paper);
    ASSERT_EQ(paper->Viewports().size(), 1u);
    // A new paper space already holds one viewport, the one that stands for the sheet. It is
    // centred on it: 297 / 2 = 148.5 and 210 / 2 = 105.
    auto vp = paper->Viewports().front();
    EXPECT_EQ(vp->Width(), 297.0);
    EXPECT_EQ(vp->Height(), 210.0);
    EXPECT_EQ(vp->Center(), (XYZ{148.5, 105, 0}));
    EXPECT_TRUE(vp->RepresentsPaper());

    // The brackets belong to the record and name it.
    EXPECT_EQ(paper->BlockEntity()->Owner(), paper.get());
    EXPECT_EQ(paper->BlockEnd()->Owner(), paper.get());
    EXPECT_EQ(paper->BlockEntity()->Name(), "*Paper_Space");
    paper->BlockEntity()->SetBasePoint({1, 2, 3});
    EXPECT_EQ(paper->BlockEntity()->BasePoint(), (XYZ{1, 2, 3}));
}

TEST(BlockRecord, PaperViewportStaysInANamedRecordOnly)
{
    auto paper = BlockRecord::PaperSpace();
    auto vp = paper->Viewports().front();
    // Refusal is reported by the return value, not by an exception, and the viewport stays in the
    // collection.
    EXPECT_FALSE(paper->Entities().Remove(vp));
    EXPECT_EQ(paper->Entities().Count(), 1u);

    // A second viewport does not stand for the sheet and leaves normally.
    auto second = std::make_shared<Viewport>();
    paper->Entities().Add(second);
    // The sheet's viewport is already there, so the added one gets id 2. RepresentsPaper is false
    // for it, and the guard lets it go.
    EXPECT_EQ(second->Id(), 2);
    EXPECT_FALSE(second->RepresentsPaper());
    EXPECT_TRUE(paper->Entities().Remove(second));

    // A reader's record (no name given) has no guard.
    auto layout = std::make_shared<Layout>();
    layout->SetName("Sheet");
    auto unnamed = std::make_shared<BlockRecord>();
    // The layout has to be linked to the record before UpdatePaperViewport, which works on the
    // block associated with it.
    layout->SetAssociatedBlock(unnamed);
    layout->UpdatePaperViewport();
    auto readerVp = unnamed->Viewports().front();
    ASSERT_TRUE(readerVp->RepresentsPaper());
    // The viewport represents the paper just as in the named record, yet it can be removed, so the
    // missing name makes the difference.
    EXPECT_TRUE(unnamed->Entities().Remove(readerVp));
    EXPECT_EQ(unnamed->Entities().Count(), 0u);
}

TEST(BlockRecord, SortedEntitiesFollowTheSortTableOrTheHandles)
{
    auto record = std::make_shared<BlockRecord>("B");
    // The handles run against the order of insertion, so the result shows which of the two
    // decides.
    auto first = lineWithHandle(0x20, 0);
    auto second = lineWithHandle(0x10, 5);
    record->Entities().Add(first);
    record->Entities().Add(second);

    // Without a sort table the entity's own handle is the key: 0x10 comes before 0x20, although it
    // was added second.
    auto sorted = record->GetSortedEntities();
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0], second);
    EXPECT_EQ(sorted[1], first);

    auto table = record->CreateSortEntitiesTable();
    // A second call returns the existing table and does not replace it, so entries made earlier
    // are kept.
    EXPECT_EQ(record->CreateSortEntitiesTable(), table);
    EXPECT_EQ(record->GetSortEntitiesTable(), table);
    EXPECT_EQ(table->BlockOwner(), record);
    // The sort handles 5 and 7 reverse the order while the entities keep their own handles 0x20
    // and 0x10.
    table->Add(first, 0x5);
    table->Add(second, 0x7);
    sorted = record->GetSortedEntities();
    EXPECT_EQ(sorted[0], first);
    EXPECT_EQ(sorted[1], second);
}

TEST(BlockRecord, BoundingBoxLeavesInfiniteEntitiesOutByDefault)
{
    auto record = std::make_shared<BlockRecord>("B");
    // An empty record has no extent at all, which differs from a box of size zero at the origin.
    EXPECT_EQ(record->GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
    record->Entities().Add(std::make_shared<entities::XLine>());
    EXPECT_EQ(record->GetBoundingBox().Extent(), math::BoundingBoxExtent::Null);
    // With false the infinite line is counted, and it makes the whole extent infinite.
    EXPECT_EQ(record->GetBoundingBox(false).Extent(), math::BoundingBoxExtent::Infinite);

    record->Entities().Add(std::make_shared<Line>(XYZ{1, 2, 0}, XYZ{4, -1, 3}));
    math::BoundingBox box = record->GetBoundingBox();
    // Limits are taken axis by axis, so neither corner is an end point of the line: X runs from 1
    // to 4, Y from -1 to 2 and Z from 0 to 3.
    EXPECT_EQ(box.Min(), (XYZ{1, -1, 0}));
    EXPECT_EQ(box.Max(), (XYZ{4, 2, 3}));
    // The BLOCK entity reports the same extent over the record's entities.
    EXPECT_EQ(record->BlockEntity()->GetBoundingBox().Extent(),
              math::BoundingBoxExtent::Infinite);
}

TEST(BlockRecord, FlagsLiveInTheBlockEntity)
{
    auto record = std::make_shared<BlockRecord>("X", "ref.dwg", true);
    // 44 is 32 + 8 + 4. With false as the last argument, as in the 36 below, the 8 is absent.
    EXPECT_EQ(static_cast<int>(record->Flags()), 44);
    EXPECT_EQ(record->BlockEntity()->XRefPath(), "ref.dwg");
    EXPECT_EQ(static_cast<int>(std::make_shared<BlockRecord>("Y", "a.dwg", false)->Flags()), 36);

    // An empty path is treated like a missing one and reported with the name of the parameter.
    auto e = test_support::raised([] { BlockRecord("X", "", true); });
    EXPECT_EQ(e.Kind(), ErrorKind::NullArgument);
    EXPECT_EQ(e.ParamName(), "xrefFile");
    // The explicit length of 3 keeps the zero character inside the string. Built from the literal
    // alone, the path would end after "a" and be valid.
    e = test_support::raised([] { BlockRecord("X", std::string("a\0b", 3), false); });
    EXPECT_EQ(e.Kind(), ErrorKind::InvalidArgument);
    EXPECT_STREQ(e.what(), "File path contains invalid characters.");

    auto anon = std::make_shared<BlockRecord>("*U");
    // The record stores no flag of its own here: setting it shows up in the flags of the BLOCK
    // entity, and so does the unloaded state below.
    anon->SetIsAnonymous(true);
    EXPECT_EQ(anon->BlockEntity()->Flags(), BlockTypeFlags::Anonymous);
    anon->SetIsUnloaded(true);
    EXPECT_TRUE(anon->BlockEntity()->IsUnloaded());
    anon->SetIsAnonymous(false);
    EXPECT_FALSE(anon->IsAnonymous());

    auto doc = doc_test::NewDocument();
    auto table = BlockRecordsTable::Create(*doc);
    auto a = std::make_shared<BlockRecord>("*U");
    auto b = std::make_shared<BlockRecord>("*U");
    a->SetIsAnonymous(true);
    b->SetIsAnonymous(true);
    table->Add(a);
    // The second anonymous record has a name that is already taken. The table renames it instead
    // of rejecting it, and the BLOCK entity shows the new name as well.
    table->Add(b);
    EXPECT_EQ(b->Name(), "*A0");
    EXPECT_EQ(b->BlockEntity()->Name(), "*A0");
}

TEST(BlockRecord, CloneIsDetachedAndInDrawOrder)
{
    auto source = BlockRecord::PaperSpace();
    auto extra = lineWithHandle(0x3, 0);
    source->Entities().Add(extra);
    source->Viewports().front()->SetHandle(0x9);
    auto table = source->CreateSortEntitiesTable();
    // The sort handle 0x50 puts the line behind the viewport with 9. By its own handle 3 the line
    // would come first, so the order in the clone shows that the sort table was used.
    table->Add(extra, 0x50);
    source->BlockEntity()->SetBasePoint({5, 5, 0});

    auto clone = CloneTyped(*source);
    // The clone belongs to no layout and has no sort table. Draw order is kept by the order in
    // which the entities were copied into it.
    EXPECT_FALSE(clone->GetLayout());
    EXPECT_FALSE(clone->GetSortEntitiesTable());
    ASSERT_EQ(clone->Entities().Count(), 2u);
    // Draw order: the viewport (own handle 9) before the line (sort handle 0x50).
    EXPECT_TRUE(std::dynamic_pointer_cast<Viewport>(clone->Entities()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<Line>(clone->Entities()[1]));
    // Copied entities and both brackets must point to the clone. An owner left at the source would
    // tie the two records together.
    EXPECT_EQ(clone->Entities()[1]->Owner(), clone.get());
    EXPECT_EQ(clone->BlockEntity()->Owner(), clone.get());
    EXPECT_EQ(clone->BlockEnd()->Owner(), clone.get());
    EXPECT_EQ(clone->BlockEntity()->BasePoint(), (XYZ{5, 5, 0}));

    // Mutating the clone leaves the source alone.
    std::static_pointer_cast<Line>(clone->Entities()[1])->SetStartPoint({100, 0, 0});
    // Base point, line and collection are changed in the clone, then the same three are checked in
    // the source.
    clone->BlockEntity()->SetBasePoint({0, 0, 0});
    clone->Entities().Add(std::make_shared<Line>());
    EXPECT_EQ(extra->StartPoint(), (XYZ{0, 0, 0}));
    EXPECT_EQ(source->BlockEntity()->BasePoint(), (XYZ{5, 5, 0}));
    EXPECT_EQ(source->Entities().Count(), 2u);
    EXPECT_TRUE(source->GetSortEntitiesTable());

    // Bracket clones keep the name through a record of their own.
    auto blockClone = CloneTyped(*source->BlockEntity());
    EXPECT_EQ(blockClone->Name(), "*Paper_Space");
    EXPECT_NE(blockClone->Owner(), source.get());
    EXPECT_EQ(source->BlockEntity()->Owner(), source.get());
}

TEST(BlockRecord, EntitiesJoinAndLeaveWithTheRecord)
{
    auto doc = doc_test::NewDocument(0x40);
    auto table = BlockRecordsTable::Create(*doc);
    auto record = std::make_shared<BlockRecord>("B");
    auto before = std::make_shared<Line>();
    // Added while the record is outside a document, so the line has to be registered later, when
    // the record joins the table.
    record->Entities().Add(before);
    table->Add(record);
    // Adding the record registers four objects: the record, its BLOCK and ENDBLK entities and the
    // line. The line also receives a handle at that point.
    EXPECT_EQ(record->Document(), doc.get());
    EXPECT_EQ(record->BlockEntity()->Document(), doc.get());
    EXPECT_EQ(record->BlockEnd()->Document(), doc.get());
    EXPECT_EQ(before->Document(), doc.get());
    EXPECT_NE(before->Handle(), 0u);

    auto after = std::make_shared<Line>();
    // The record is in a document now, so the added line is registered at once and can be found by
    // its handle.
    record->Entities().Add(after);
    EXPECT_EQ(doc->GetCadObject(after->Handle()), after);
    record->Entities().Remove(after);
    EXPECT_EQ(after->Document(), nullptr);

    // A replaced BLOCK entity leaves the registry; the new one joins.
    auto oldBlock = record->BlockEntity();
    auto newBlock = std::make_shared<entities::Block>();
    record->SetBlockEntity(newBlock);
    EXPECT_EQ(oldBlock->Document(), nullptr);
    EXPECT_EQ(newBlock->Document(), doc.get());
    // The new entity was given no name. It takes the one of the record that now owns it.
    EXPECT_EQ(newBlock->Name(), "B");

    // Taken just before the removal. The second line and the old BLOCK entity have left by then,
    // so the difference is 4: record, BLOCK, ENDBLK and the first line.
    size_t count = doc->ObjectCount();
    table->Remove("B");
    EXPECT_EQ(record->Document(), nullptr);
    EXPECT_EQ(before->Document(), nullptr);
    EXPECT_EQ(newBlock->Document(), nullptr);
    EXPECT_EQ(record->BlockEnd()->Document(), nullptr);
    EXPECT_EQ(doc->ObjectCount(), count - 4);
}

TEST(BlockRecord, SourceComesFromTheBlockRepresentationHandle)
{
    auto doc = doc_test::NewDocument(0x40);
    auto table = BlockRecordsTable::Create(*doc);
    auto original = std::make_shared<BlockRecord>("Door");
    // The original has to join the document first, because the extended data below stores its
    // handle.
    table->Add(original);
    auto anon = std::make_shared<BlockRecord>("*U1");
    anon->SetIsAnonymous(true);
    EXPECT_FALSE(anon->Source());
    // The reference is a bare handle filed under the application name. It takes the document to
    // turn it into a record, so Source stays empty until the record is added.
    anon->ExtendedData().Add(std::make_shared<AppId>("AcDbBlockRepBTag"),
                             ExtendedData({std::make_shared<ExtendedDataHandle>(original->Handle())}));
    EXPECT_FALSE(anon->Source()); // not in a document yet
    table->Add(anon);
    EXPECT_EQ(anon->Source(), original);
    // The extended data is still in place, but Source answers only for an anonymous record.
    anon->SetIsAnonymous(false);
    EXPECT_FALSE(anon->Source());
}

TEST(BlockRecord, BracketClonesAreIndependent)
{
    auto record = std::make_shared<BlockRecord>("Frame");
    record->BlockEntity()->SetComments(std::string("outer frame"));
    record->BlockEntity()->SetColor(Color(int16_t(3)));
    record->BlockEnd()->SetColor(Color(int16_t(4)));

    auto block = CloneTyped(*record->BlockEntity());
    auto end = CloneTyped(*record->BlockEnd());
    EXPECT_EQ(block->Comments(), "outer frame");
    EXPECT_EQ(end->GetColor(), Color(int16_t(4)));
    // The clone of the end bracket also has a record as owner, and that record carries the same
    // name.
    EXPECT_EQ(dynamic_cast<BlockRecord *>(end->Owner())->Name(), "Frame");

    block->SetComments(std::string("changed"));
    // Renaming goes to the clone's own record. If it shared the source's record, "Frame" would
    // change too.
    block->SetName("Other");
    block->SetColor(Color(int16_t(1)));
    end->SetColor(Color(int16_t(1)));
    EXPECT_EQ(record->BlockEntity()->Comments(), "outer frame");
    EXPECT_EQ(record->Name(), "Frame");
    EXPECT_EQ(record->BlockEntity()->GetColor(), Color(int16_t(3)));
    EXPECT_EQ(record->BlockEnd()->GetColor(), Color(int16_t(4)));

    // A block without a record keeps its own name.
    entities::Block loose;
    loose.SetName("Loose");
    EXPECT_EQ(loose.Name(), "Loose");
    EXPECT_EQ(loose.BlockOwner(), nullptr);
    EXPECT_EQ(CloneTyped(loose)->Name(), "Loose");
}

TEST(BlockRecord, AttributeDefinitionsComeTypedInCollectionOrder)
{
    BlockRecord record("Door");
    EXPECT_FALSE(record.HasAttributes());
    auto first = std::make_shared<entities::AttributeDefinition>();
    first->SetTag("WIDTH");
    first->SetPrompt("Width?");
    auto second = std::make_shared<entities::AttributeDefinition>();
    second->SetTag("MAKER");
    // Plain lines stand before and between the definitions to show that they are filtered out.
    // Their handle is 0, so the expected order comes from the collection and not from sorting.
    record.Entities().Add(lineWithHandle(0, 0));
    record.Entities().Add(first);
    record.Entities().Add(lineWithHandle(0, 5));
    record.Entities().Add(second);

    const auto definitions = record.AttributeDefinitions();
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0], first);
    // The elements are typed as attribute definitions, so the prompt can be read without a cast.
    EXPECT_EQ(definitions[0]->Prompt(), "Width?");
    EXPECT_EQ(definitions[1]->Tag(), "MAKER");
    EXPECT_TRUE(record.HasAttributes());
}
