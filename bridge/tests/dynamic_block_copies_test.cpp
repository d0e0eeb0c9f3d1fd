// Copies of dynamic blocks: an insert of a block with an evaluation graph in its dictionary is
// made and copied, a copied visibility parameter's states name the copy's own entities and
// expressions, and a purge preventer in its block's dictionary does not keep the block alive.
#include <gtest/gtest.h>

#include "document/annotation_context.h"
#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/evaluation_graph.h"
#include "document/tables.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/line.h"

#include <memory>

namespace {

using namespace ostrel;
using namespace ostrel::document;

struct DynamicBlock {
    std::shared_ptr<BlockRecord> block = std::make_shared<BlockRecord>("DOOR");
    std::shared_ptr<entities::Line> line = std::make_shared<entities::Line>(math::XYZ(0, 0, 0), math::XYZ(1, 0, 0));
    std::shared_ptr<entities::Circle> circle = std::make_shared<entities::Circle>();
    // Named by a state, listed by no parameter.
    std::shared_ptr<entities::Circle> stray = std::make_shared<entities::Circle>();
    std::shared_ptr<BlockLinearParameter> linear = std::make_shared<BlockLinearParameter>();
    std::shared_ptr<BlockVisibilityParameter> visibility = std::make_shared<BlockVisibilityParameter>();
    std::shared_ptr<EvaluationGraph> graph = std::make_shared<EvaluationGraph>();

    DynamicBlock()
    {
        block->Entities().Add(line);
        block->Entities().Add(circle);
        visibility->Entities() = {line, circle};
        BlockVisibilityParameter::State open;
        open.Name = "Open";
        open.Entities = {line, stray};
        open.Expressions = {linear};
        visibility->AddState(std::move(open));
        BlockVisibilityParameter::State closed;
        closed.Name = "Closed";
        closed.Entities = {circle, stray};
        visibility->AddState(std::move(closed));
        for (const std::shared_ptr<EvaluationExpression> &e :
             {std::shared_ptr<EvaluationExpression>(linear), std::shared_ptr<EvaluationExpression>(visibility)})
            graph->CreateNode()->SetExpression(e);
    }
};

} // namespace

TEST(DynamicBlockCopies, InsertOfABlockWithAGraphIsMadeAndCopied)
{
    CadDocument doc;
    DynamicBlock d;
    doc.BlockRecords()->Add(d.block);
    auto dictionary = std::static_pointer_cast<CadDictionary>(d.block->CreateExtendedDictionary());
    dictionary->Add(EvaluationGraph::DictionaryEntryName, d.graph);

    // An insert made of a block of a document takes a copy of it, and so does a copy of it.
    std::shared_ptr<entities::Insert> insert;
    ASSERT_NO_THROW(insert = std::make_shared<entities::Insert>(d.block));
    std::shared_ptr<entities::Insert> copy;
    ASSERT_NO_THROW(copy = CloneTyped(*insert));
    for (const auto &made : {insert, copy}) {
        ASSERT_TRUE(made->GetBlock());
        auto xdictionary = std::dynamic_pointer_cast<CadDictionary>(made->GetBlock()->XDictionary());
        ASSERT_TRUE(xdictionary);
        // The entry keeps its key although the graph has no name.
        ASSERT_TRUE(xdictionary->ContainsKey(EvaluationGraph::DictionaryEntryName));
        auto graph = std::dynamic_pointer_cast<EvaluationGraph>((*xdictionary)[EvaluationGraph::DictionaryEntryName]);
        ASSERT_TRUE(graph);
        EXPECT_NE(graph, d.graph);
        EXPECT_EQ(graph->Nodes().size(), 2u);
    }
    ASSERT_NO_THROW(doc.ModelSpace()->Entities().Add(copy));

    // A dictionary with a default entry keeps its keys as well.
    CadDictionaryWithDefault withDefault;
    withDefault.Add("Keyed", std::make_shared<EvaluationGraph>());
    auto clone = std::static_pointer_cast<CadDictionaryWithDefault>(withDefault.Clone());
    EXPECT_TRUE(clone->ContainsKey("Keyed"));
}

TEST(DynamicBlockCopies, CopiedVisibilityStatesNameTheCopysOwnEntitiesAndExpressions)
{
    DynamicBlock d;
    auto copy = CloneTyped(*d.visibility);
    ASSERT_EQ(copy->Entities().size(), 2u);
    const auto &line = copy->Entities()[0];
    const auto &circle = copy->Entities()[1];
    EXPECT_NE(line, d.line);
    EXPECT_NE(circle, d.circle);
    const auto &open = *copy->States().Find("Open");
    const auto &closed = *copy->States().Find("Closed");
    ASSERT_EQ(open.Entities.size(), 2u);
    ASSERT_EQ(closed.Entities.size(), 2u);
    EXPECT_EQ(open.Entities[0], line);
    EXPECT_EQ(closed.Entities[0], circle);
    // One copy of an entity the parameter does not list, shared by both states.
    EXPECT_NE(open.Entities[1], d.stray);
    EXPECT_EQ(open.Entities[1], closed.Entities[1]);
    // The source keeps its own.
    EXPECT_EQ(d.visibility->States().Find("Open")->Entities[0], d.line);

    // A copied graph: the states of its visibility parameter name its own linear parameter.
    auto graph = CloneTyped(*d.graph);
    ASSERT_EQ(graph->Nodes().size(), 2u);
    auto linear = graph->Nodes()[0]->Expression();
    auto visibility = std::dynamic_pointer_cast<BlockVisibilityParameter>(graph->Nodes()[1]->Expression());
    ASSERT_TRUE(visibility);
    ASSERT_NE(linear, d.linear);
    const auto &expressions = visibility->States().Find("Open")->Expressions;
    ASSERT_EQ(expressions.size(), 1u);
    EXPECT_EQ(expressions[0], linear);
    EXPECT_EQ(d.visibility->States().Find("Open")->Expressions[0], d.linear);
}

TEST(DynamicBlockCopies, PurgePreventerInItsBlocksDictionaryLetsTheBlockGo)
{
    std::weak_ptr<BlockRecord> gone;
    std::shared_ptr<DynamicBlockPurgePreventer> preventer = std::make_shared<DynamicBlockPurgePreventer>();
    {
        auto block = std::make_shared<BlockRecord>("DOOR");
        auto dictionary = std::static_pointer_cast<CadDictionary>(block->CreateExtendedDictionary());
        preventer->SetBlock(block);
        dictionary->Add("AcDbDynamicBlockPurgePreventer", preventer);
        EXPECT_EQ(preventer->Block(), block);
        gone = block;
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(preventer->Block());
}
