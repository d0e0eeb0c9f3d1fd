// The dynamic-block evaluation graph: element defaults and class records, nodes and the
// registration of their expressions, clones, visibility states.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "document/cad_document.h"
#include "document/evaluation_graph.h"
#include "entities/line.h"
#include "exception_support.h"

using namespace ostrel::document;
using ostrel::ErrorKind;
using test_support::raised;

namespace {

// The name is the expected value for both the object name and the DXF name of the class record, as
// well as the trace label.
struct Kind {
    const char *name;
    std::function<std::shared_ptr<EvaluationExpression>()> make;
};

template <class T> Kind kind(const char *name)
{
    return {name, [] { return std::make_shared<T>(); }};
}

const std::vector<Kind> &concreteKinds()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // Names are spelled out because they can't always be derived from the class:
    // BlockRotationAction goes with BLOCKROTATEACTION. A new concrete expression must be added
    // here to be checked.
    static const std::vector<Kind> kinds = {
        kind<BlockAlignmentGrip>("BLOCKALIGNMENTGRIP"),
        kind<BlockAlignmentParameter>("BLOCKALIGNMENTPARAMETER"),
        kind<BlockArrayAction>("BLOCKARRAYACTION"),
        kind<BlockBasePointParameter>("BLOCKBASEPOINTPARAMETER"),
        kind<BlockFlipAction>("BLOCKFLIPACTION"),
        kind<BlockFlipGrip>("BLOCKFLIPGRIP"),
        kind<BlockFlipParameter>("BLOCKFLIPPARAMETER"),
        kind<BlockGripLocationComponent>("BLOCKGRIPLOCATIONCOMPONENT"),
        kind<BlockLinearGrip>("BLOCKLINEARGRIP"),
        kind<BlockLinearParameter>("BLOCKLINEARPARAMETER"),
        kind<BlockLookupAction>("BLOCKLOOKUPACTION"),
        kind<BlockLookupGrip>("BLOCKLOOKUPGRIP"),
        kind<BlockLookupParameter>("BLOCKLOOKUPPARAMETER"),
        kind<BlockMoveAction>("BLOCKMOVEACTION"),
        kind<BlockPointParameter>("BLOCKPOINTPARAMETER"),
        kind<BlockPolarGrip>("BLOCKPOLARGRIP"),
        kind<BlockPolarParameter>("BLOCKPOLARPARAMETER"),
        kind<BlockPolarStretchAction>("BLOCKPOLARSTRETCHACTION"),
        kind<BlockRotationAction>("BLOCKROTATEACTION"),
        kind<BlockRotationGrip>("BLOCKROTATIONGRIP"),
        kind<BlockRotationParameter>("BLOCKROTATIONPARAMETER"),
        kind<BlockScaleAction>("BLOCKSCALEACTION"),
        kind<BlockStretchAction>("BLOCKSTRETCHACTION"),
        kind<BlockVisibilityGrip>("BLOCKVISIBILITYGRIP"),
        kind<BlockVisibilityParameter>("BLOCKVISIBILITYPARAMETER"),
        kind<BlockXYGrip>("BLOCKXYGRIP"),
        kind<BlockXYParameter>("BLOCKXYPARAMETER"),
    };
    return kinds;
}

// Any concrete expression would serve; the id is what lets a test tell one from another after
// cloning.
std::shared_ptr<EvaluationExpression> expressionWithId(int32_t id)
{
    auto e = std::make_shared<BlockXYGrip>();
    e->SetId(id);
    return e;
}

} // namespace

TEST(EvaluationGraph, ElementDefaultsAndClassRecords)
{
    for (const Kind &k : concreteKinds()) {
        SCOPED_TRACE(k.name);
        auto e = k.make();
        EXPECT_EQ(e->Unknown(), -1);
        EXPECT_EQ(e->ObjectName(), k.name);
        // The pointer cast yields null for other kinds, which simply skips the checks that apply
        // to grips alone.
        if (auto grip = std::dynamic_pointer_cast<BlockGrip>(e)) {
            EXPECT_TRUE(grip->Cycling());
        }
        if (auto p = std::dynamic_pointer_cast<BlockParameter>(e)) {
            EXPECT_TRUE(p->ShowProperties());
            EXPECT_FALSE(p->ChainActions());
        }
        // A cast to a reference throws std::bad_cast on failure, so a listed kind that doesn't
        // implement the interface fails the test instead of being skipped.
        auto c = dynamic_cast<const IDxfClassDefined &>(*e).GetDxfClass();
        // The lines below dereference the record, so a null one ends the whole test, including the
        // kinds not yet reached.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->DxfName, k.name);
        EXPECT_EQ(c->CppClassName, e->SubclassMarker());
        EXPECT_EQ(c->ApplicationName, "ObjectDBX Classes");
        EXPECT_EQ(static_cast<int>(c->DwgVersion), 25);
        EXPECT_EQ(c->MaintenanceVersion,
                  std::string(k.name) == "BLOCKGRIPLOCATIONCOMPONENT" ? 20 : 55);
        EXPECT_EQ(static_cast<int>(c->GetProxyFlags()), 1153);
        EXPECT_EQ(c->ItemClassId(), 499);
    }
    // The graph is a temporary that is gone after this statement, so its class record must not
    // depend on it.
    auto graph = EvaluationGraph().GetDxfClass();
    EXPECT_EQ(graph->DxfName, "ACAD_EVALUATION_GRAPH");
    EXPECT_EQ(graph->CppClassName, "AcDbEvalGraph");
    EXPECT_EQ(graph->MaintenanceVersion, 55);

    // Connections marked new start empty, the others none.
    BlockArrayAction array;
    EXPECT_TRUE(array.BaseConnection().has_value());
    BlockMoveAction move;
    EXPECT_FALSE(move.XDeltaConnection().has_value());
    BlockLinearParameter linear;
    EXPECT_TRUE(linear.ValueSet().has_value());
    EXPECT_EQ(linear.ValueSet()->Type, ParameterValueSetType::None);
    // The text puts the id before the name, the reverse of the initializer's order.
    EXPECT_EQ((EvalConnection{"Scale", 4}).ToString(), "4:Scale");
}

TEST(EvaluationGraph, RemoveNodeTakesTheFirstOfAnId)
{
    EvaluationGraph graph;
    // CreateNode both appends the node to the graph and returns it, which gives the ids 1, 2, 2 in
    // that order.
    for (int32_t id : {1, 2, 2}) graph.CreateNode()->Id = id;
    // Both duplicates are held by pointer before the removal, because positions shift afterwards.
    auto second = graph.Nodes()[1];
    auto third = graph.Nodes()[2];
    EXPECT_EQ(&second->Graph(), &graph);
    // An unknown id is reported by the return value and leaves the nodes as they were.
    EXPECT_FALSE(graph.RemoveNode(9));
    EXPECT_EQ(graph.Nodes().size(), 3u);
    // Only one of the two nodes with id 2 goes. The former third node moves to index 1, which
    // shows that the earlier one was taken.
    EXPECT_TRUE(graph.RemoveNode(2));
    ASSERT_EQ(graph.Nodes().size(), 2u);
    EXPECT_EQ(graph.Nodes()[1], third);
}

TEST(EvaluationGraph, ExpressionsAreRegisteredThroughTheirNodes)
{
    CadDocument doc;
    auto graph = std::make_shared<EvaluationGraph>();
    auto node = graph->CreateNode();
    auto before = expressionWithId(1);
    node->SetExpression(before);
    // The graph is not in a document yet, so neither is its expression. The owner is already set,
    // and it is the graph rather than the node.
    EXPECT_EQ(before->Document(), nullptr);
    EXPECT_EQ(before->Owner(), graph.get());

    // Adding the graph carries its expressions along: they get the document and a handle of their
    // own.
    doc.AddCadObject(graph);
    EXPECT_EQ(before->Document(), &doc);
    EXPECT_NE(before->Handle(), 0u);

    auto after = expressionWithId(2);
    // Once the graph belongs to a document, replacing an expression must work both ways,
    // registering the new one and releasing the old one.
    node->SetExpression(after);
    EXPECT_EQ(after->Document(), &doc);
    EXPECT_EQ(before->Document(), nullptr);

    // Cloning changes nothing in the document; the clone's expressions join with it.
    const size_t count = doc.ObjectCount();
    auto copy = CloneTyped(*graph);
    // Added to the source after cloning; the clone's edges must stay empty, which proves that the
    // lists are not shared.
    graph->Edges().push_back({});
    EXPECT_EQ(doc.ObjectCount(), count);
    ASSERT_EQ(copy->Nodes().size(), 1u);
    auto copied = copy->Nodes()[0]->Expression();
    // A new object with the same id, not a second pointer to the original expression.
    EXPECT_NE(copied, after);
    EXPECT_EQ(copied->Id(), 2);
    EXPECT_EQ(copied->Document(), nullptr);
    // The node's reference back must lead to the clone; one still leading to the source would tie
    // the node to the wrong graph.
    EXPECT_EQ(&copy->Nodes()[0]->Graph(), copy.get());
    EXPECT_TRUE(copy->Edges().empty());
    doc.AddCadObject(copy);
    EXPECT_EQ(copied->Document(), &doc);

    // Removal must reach the expressions of this graph alone; the clone added above keeps its own
    // in the document.
    doc.RemoveCadObject(*graph);
    EXPECT_EQ(after->Document(), nullptr);
    EXPECT_EQ(copied->Document(), &doc);
}

TEST(EvaluationGraph, VisibilityStatesIgnoreCaseAndCloneTheirItems)
{
    BlockVisibilityParameter parameter;
    BlockVisibilityParameter::State on;
    on.Name = "On";
    on.Entities.push_back(std::make_shared<ostrel::entities::Line>());
    parameter.AddState(on);
    BlockVisibilityParameter::State upper;
    upper.Name = "ON";
    // "ON" collides with the stored "On" because names are compared without case. The rejected
    // state must not be left behind, hence the size check that follows.
    EXPECT_EQ(raised([&] { parameter.AddState(upper); }).Kind(), ErrorKind::DuplicateKey);
    EXPECT_EQ(parameter.States().Size(), 1u);
    // This list belongs to the parameter itself, apart from the entities of its states, so its
    // cloning is checked separately.
    parameter.Entities().push_back(std::make_shared<ostrel::entities::Line>());

    auto copy = CloneTyped(parameter);
    // Looked up in a third spelling, which shows that the clone's collection ignores case too. The
    // next line dereferences the result, so a null must stop the test.
    ASSERT_NE(copy->States().Find("on"), nullptr);
    // Differing pointers show that the entities inside the state were cloned as well, not shared
    // with the source.
    EXPECT_NE(copy->States().Find("on")->Entities[0], parameter.States().Find("On")->Entities[0]);
    EXPECT_NE(copy->Entities()[0], parameter.Entities()[0]);
}
