/*
 * Implements copying and document membership for the evaluation graph and its visibility
 * parameter. An expression joins the document through SetExpression when the graph is already in
 * one, or through AssignDocument when the graph enters later. Copying runs in two passes: nodes
 * and their expressions are cloned, then the visibility states are redirected from the source's
 * expressions to the clones. Entities in those states are matched inside the parameter's own copy
 * constructor, before the graph's second pass.
 */
#include "document/evaluation_graph.h"

#include "document/cad_document.h"
#include "entities/entity.h"
#include "io/cad_exception.h"

#include <unordered_map>

namespace ostrel::document {

void EvaluationGraph::Node::SetExpression(std::shared_ptr<EvaluationExpression> expression)
{
    CadDocument *document = graph_->Document();
    if (expression && document) document->AddCadObject(expression);
    // The comparison keeps an expression that is set again on its own node from being taken out of
    // the document. A null argument passes through here as well, which empties the node.
    if (expression_ && document && expression_ != expression) document->RemoveCadObject(*expression_);
    expression_ = std::move(expression);
    if (expression_) expression_->SetOwner(graph_);
}

std::shared_ptr<EvaluationGraph::Node> EvaluationGraph::Node::CloneFor(EvaluationGraph &graph) const
{
    auto copy = std::make_shared<Node>(graph);
    copy->Data1 = Data1;
    copy->Data2 = Data2;
    copy->Data3 = Data3;
    copy->Data4 = Data4;
    copy->Flags = Flags;
    copy->Id = Id;
    copy->Index = Index;
    if (expression_) {
        // Written straight to the field, because SetExpression would register the clone if the
        // target graph is in a document.
        copy->expression_ = CloneTyped(*expression_);
        copy->expression_->SetOwner(&graph);
    }
    return copy;
}

EvaluationGraph::EvaluationGraph(const EvaluationGraph &other)
    : NonGraphicalObject(other), IDxfClassDefined(other), Value96_(other.Value96_),
      Value97_(other.Value97_), edges_(other.edges_)
{
    // Runs in the body because each clone needs this graph as its owner. Edges are copied as plain
    // values, since they refer to nodes by number and those numbers are kept.
    for (const auto &node : other.nodes_) nodes_.push_back(node->CloneFor(*this));
    // Visibility states of the copy name the copy's expressions, not the source's.
    std::unordered_map<const EvaluationExpression *, std::shared_ptr<EvaluationExpression>> counterparts;
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (auto source = other.nodes_[i]->Expression()) counterparts.emplace(source.get(), nodes_[i]->Expression());
    // A separate pass, because a state may name an expression held by a later node, whose clone
    // must already be in the map.
    for (const auto &node : nodes_)
        if (auto visibility = std::dynamic_pointer_cast<BlockVisibilityParameter>(node->Expression()))
            visibility->ReplaceExpressions(counterparts);
}

std::shared_ptr<CadObject> EvaluationGraph::Clone() const
{
    return std::shared_ptr<EvaluationGraph>(new EvaluationGraph(*this));
}

std::shared_ptr<EvaluationGraph::Node> EvaluationGraph::CreateNode()
{
    auto node = std::make_shared<Node>(*this);
    nodes_.push_back(node);
    return node;
}

// Edges and the Index values of the remaining nodes are left untouched.
bool EvaluationGraph::RemoveNode(int32_t id)
{
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it)
        if ((*it)->Id == id) {
            nodes_.erase(it);
            return true;
        }
    return false;
}

void EvaluationGraph::AssignDocument(CadDocument &document)
{
    NonGraphicalObject::AssignDocument(document);
    for (const auto &node : nodes_)
        if (auto expression = node->Expression()) {
            document.AddCadObject(expression);
            expression->SetOwner(this);
        }
}

void EvaluationGraph::UnassignDocument()
{
    // Done before the base call, while Document() still gives the document to leave. Expressions
    // registered elsewhere, or nowhere, are skipped.
    if (CadDocument *document = Document())
        for (const auto &node : nodes_)
            if (auto expression = node->Expression())
                if (expression->Document() == document) document->RemoveCadObject(*expression);
    NonGraphicalObject::UnassignDocument();
}

namespace {

// Null items stay null in place, so item i of the result always matches item i of the source; the
// parameter's copy constructor pairs entities by that index.
template <class T> std::vector<std::shared_ptr<T>> cloneAll(const std::vector<std::shared_ptr<T>> &items)
{
    std::vector<std::shared_ptr<T>> out;
    out.reserve(items.size());
    for (const auto &item : items) out.push_back(item ? CloneTyped(*item) : nullptr);
    return out;
}

} // namespace

BlockVisibilityParameter::State::State(const State &other)
    : Name(other.Name), Entities(cloneAll(other.Entities)),
      Expressions(cloneAll(other.Expressions))
{
}

BlockVisibilityParameter::State &BlockVisibilityParameter::State::operator=(const State &other)
{
    // Clones into a temporary and then moves it in, so a clone that throws leaves this state
    // unchanged.
    if (this != &other) *this = State(other);
    return *this;
}

BlockVisibilityParameter::BlockVisibilityParameter(const BlockVisibilityParameter &other)
    : Block1PtParameter(other), IDxfClassDefined(other), Label_(other.Label_),
      Description_(other.Description_), Value281_(other.Value281_), Value91_(other.Value91_),
      entities_(cloneAll(other.entities_))
{
    // A state names entities of the parameter: the copy's states name the copy's clones of them.
    // An entity the parameter does not list gets one clone, shared by every state naming it.
    // Expressions belong to the graph and stay as they are (a copied graph points them at its
    // own copies).
    std::unordered_map<const entities::Entity *, std::shared_ptr<entities::Entity>> counterpart;
    for (size_t i = 0; i < entities_.size(); ++i)
        if (other.entities_[i]) counterpart.emplace(other.entities_[i].get(), entities_[i]);
    for (const auto &[name, state] : other.states_) {
        // Filled field by field, because State's copy constructor would clone each entity
        // separately and lose the link to entities_.
        State copy;
        copy.Name = state.Name;
        copy.Expressions = state.Expressions;
        copy.Entities.reserve(state.Entities.size());
        for (const auto &entity : state.Entities) {
            if (!entity) {
                copy.Entities.push_back(nullptr);
                continue;
            }
            // Inserts an empty pointer when the entity is new to the map; only then is a clone
            // made, and the next state naming it finds that clone.
            auto [it, added] = counterpart.try_emplace(entity.get());
            if (added) it->second = CloneTyped(*entity);
            copy.Entities.push_back(it->second);
        }
        states_.Insert(name, std::move(copy));
    }
}

void BlockVisibilityParameter::ReplaceExpressions(
    const std::unordered_map<const EvaluationExpression *, std::shared_ptr<EvaluationExpression>> &counterparts)
{
    for (auto &[name, state] : states_)
        for (auto &expression : state.Expressions)
            if (expression)
                if (auto it = counterparts.find(expression.get()); it != counterparts.end())
                    expression = it->second;
}

std::shared_ptr<CadObject> BlockVisibilityParameter::Clone() const
{
    return std::shared_ptr<BlockVisibilityParameter>(new BlockVisibilityParameter(*this));
}

void BlockVisibilityParameter::AddState(State state)
{
    // Copied before the move, since both the key and the error message need it.
    std::string name = state.Name;
    if (!states_.Insert(name, std::move(state)))
        throw CadException(ErrorKind::DuplicateKey,
                           "An item with the same key has already been added. Key: " + name);
}

} // namespace ostrel::document
