// Templates of the evaluation graph of a dynamic block and of its elements: parameters,
// actions, grips, grip location components and the block representation data. They keep the
// handles of the entities and expressions the elements name and attach them when built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/annotation_context.h"
#include "document/evaluation_graph.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

// Pairs an evaluation graph with the templates of its nodes, so that the expressions can be
// attached once they can be looked up.
class CadEvaluationGraphTemplate : public CadTemplateT<document::EvaluationGraph> {
public:
    // One node with the handle of its expression.
    class GraphNodeTemplate {
    public:
        explicit GraphNodeTemplate(std::shared_ptr<document::EvaluationGraph::Node> node) : Node(std::move(node)) {}
        // Shared with whoever passed it in, so setting the expression here changes that same node.
        std::shared_ptr<document::EvaluationGraph::Node> Node;
        // Absent or zero for a node without an expression, which is not reported; another handle
        // that cannot be found gives a warning.
        std::optional<uint64_t> ExpressionHandle;
        void Build(CadDocumentBuilder &builder);
    };

    // Starts from a new empty graph; the other constructor wraps an existing one.
    CadEvaluationGraphTemplate() : CadEvaluationGraphTemplate(std::make_shared<document::EvaluationGraph>()) {}
    explicit CadEvaluationGraphTemplate(std::shared_ptr<document::EvaluationGraph> graph)
        : CadTemplateT(std::move(graph))
    {
    }

    // One entry for each node whose expression is to be attached; build goes through them in
    // order.
    std::vector<GraphNodeTemplate> NodeTemplates;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// The base of every element template; the common object build only.
class CadEvaluationExpressionTemplate : public CadTemplateT<document::EvaluationExpression> {
public:
    // Accepts any expression, so a derived template may hold an object of a type it does not
    // expect. That is why the typed accessors can return null.
    explicit CadEvaluationExpressionTemplate(std::shared_ptr<document::EvaluationExpression> expression)
        : CadTemplateT(std::move(expression))
    {
    }
    // The object as a T; null when it is not one.
    template <class T> std::shared_ptr<T> As() const { return std::dynamic_pointer_cast<T>(CadObject); }
};

// Adds typed access for elements and inherits the constructor that takes an existing object.
class CadBlockElementTemplate : public CadEvaluationExpressionTemplate {
public:
    using CadEvaluationExpressionTemplate::CadEvaluationExpressionTemplate;
    // Null when the object is not a block element. The cast is made on each call and the result
    // shares ownership of the object.
    std::shared_ptr<document::BlockElement> BlockElement() const { return As<document::BlockElement>(); }
};

// Common base of the parameter templates; it adds no build step of its own.
class CadBlockParameterTemplate : public CadBlockElementTemplate {
public:
    using CadBlockElementTemplate::CadBlockElementTemplate;
    // Null when the object is not a block parameter, so callers must test it.
    std::shared_ptr<document::BlockParameter> BlockParameter() const { return As<document::BlockParameter>(); }
};

// Base of the point, lookup and visibility parameter templates.
class CadBlock1PtParameterTemplate : public CadBlockParameterTemplate {
public:
    using CadBlockParameterTemplate::CadBlockParameterTemplate;
    std::shared_ptr<document::Block1PtParameter> Block1PtParameter() const
    {
        return As<document::Block1PtParameter>();
    }
};

// Base of the linear, rotation and flip parameter templates.
class CadBlock2PtParameterTemplate : public CadBlockParameterTemplate {
public:
    using CadBlockParameterTemplate::CadBlockParameterTemplate;
    std::shared_ptr<document::Block2PtParameter> Block2PtParameter() const
    {
        return As<document::Block2PtParameter>();
    }
};

// Has no handles to resolve beyond the common object build. The default constructor makes the
// parameter itself, the inherited one takes a given object.
class CadBlockPointParameterTemplate : public CadBlock1PtParameterTemplate {
public:
    CadBlockPointParameterTemplate() : CadBlock1PtParameterTemplate(std::make_shared<document::BlockPointParameter>()) {}
    using CadBlock1PtParameterTemplate::CadBlock1PtParameterTemplate;
};

// Carries only the parameter; the rows of a lookup table belong to CadBlockLookupActionTemplate.
class CadBlockLookupParameterTemplate : public CadBlock1PtParameterTemplate {
public:
    CadBlockLookupParameterTemplate()
        : CadBlock1PtParameterTemplate(std::make_shared<document::BlockLookupParameter>())
    {
    }
    using CadBlock1PtParameterTemplate::CadBlock1PtParameterTemplate;
};

// Resolves the entities of the parameter and of its states. The states are completed in their
// templates first and added to the parameter afterwards.
class CadBlockVisibilityParameterTemplate : public CadBlock1PtParameterTemplate {
public:
    // One state with the handles of what it shows.
    class StateTemplate {
    public:
        StateTemplate() = default;
        explicit StateTemplate(document::BlockVisibilityParameter::State state) : State(std::move(state)) {}
        // Filled by Build and then moved into the parameter, so it must not be read after the
        // parameter's build.
        document::BlockVisibilityParameter::State State;
        // Handles expected to be in the parameter's EntityHandles too; one that is not gives a
        // notification but is still resolved.
        HandleSet EntityHandles;
        HandleSet ExpressionHandles;
        // The entities (each checked against the parent's handles) and the expressions.
        void Build(CadDocumentBuilder &builder, const std::vector<uint64_t> &parentHandles);
    };

    CadBlockVisibilityParameterTemplate()
        : CadBlock1PtParameterTemplate(std::make_shared<document::BlockVisibilityParameter>())
    {
    }
    using CadBlock1PtParameterTemplate::CadBlock1PtParameterTemplate;

    // Serves twice: build resolves these into the parameter's own entities, and each state's
    // handles are checked against them.
    std::vector<uint64_t> EntityHandles;
    // Order matters: when two states share a name, failsafe reading keeps the earlier one and
    // strict reading throws.
    std::vector<StateTemplate> StateTemplates;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Wraps a linear parameter, with no references beyond the common ones.
class CadBlockLinearParameterTemplate : public CadBlock2PtParameterTemplate {
public:
    CadBlockLinearParameterTemplate()
        : CadBlock2PtParameterTemplate(std::make_shared<document::BlockLinearParameter>())
    {
    }
    using CadBlock2PtParameterTemplate::CadBlock2PtParameterTemplate;
};

// Differs from the linear template only in the object its default constructor makes.
class CadBlockRotationParameterTemplate : public CadBlock2PtParameterTemplate {
public:
    CadBlockRotationParameterTemplate()
        : CadBlock2PtParameterTemplate(std::make_shared<document::BlockRotationParameter>())
    {
    }
    using CadBlock2PtParameterTemplate::CadBlock2PtParameterTemplate;
};

// Has no default constructor, so the caller must supply the parameter object.
class CadBlockFlipParameterTemplate : public CadBlock2PtParameterTemplate {
public:
    using CadBlock2PtParameterTemplate::CadBlock2PtParameterTemplate;
};

// Covers grips of different types with one class; as no type is chosen here, the caller must
// supply the object.
class CadBlockGripTemplate : public CadBlockElementTemplate {
public:
    using CadBlockElementTemplate::CadBlockElementTemplate;
};

// Derives straight from the expression template, so it has no BlockElement accessor.
class CadBlockGripLocationComponentTemplate : public CadEvaluationExpressionTemplate {
public:
    CadBlockGripLocationComponentTemplate()
        : CadEvaluationExpressionTemplate(std::make_shared<document::BlockGripLocationComponent>())
    {
    }
    using CadEvaluationExpressionTemplate::CadEvaluationExpressionTemplate;
};

// Gathers the entities an action works on. Derived templates with a build of their own call this
// one first and report missing entities through notifyMissingEntity.
class CadBlockActionTemplate : public CadBlockElementTemplate {
public:
    using CadBlockElementTemplate::CadBlockElementTemplate;
    // Null when the object is not an action; build then returns after the common part.
    std::shared_ptr<document::BlockAction> BlockAction() const { return As<document::BlockAction>(); }

    // Handles of the entities to append to those the action already holds; one that cannot be
    // found is reported and skipped.
    HandleSet EntityHandles;

protected:
    // The entities of EntityHandles join the action's entities.
    void build(CadDocumentBuilder &builder) override;
    // "[{action}] entity with handle {handle} not found." at level None.
    void notifyMissingEntity(CadDocumentBuilder &builder, uint64_t handle) const;
};

// Common base of the rotation and scale action templates; it adds no data or build step.
class CadBlockActionBasePtTemplate : public CadBlockActionTemplate {
public:
    using CadBlockActionTemplate::CadBlockActionTemplate;
};

// Needs nothing beyond the entities resolved by the action base.
class CadBlockMoveActionTemplate : public CadBlockActionTemplate {
public:
    CadBlockMoveActionTemplate() : CadBlockActionTemplate(std::make_shared<document::BlockMoveAction>()) {}
    using CadBlockActionTemplate::CadBlockActionTemplate;
};

class CadBlockFlipActionTemplate : public CadBlockActionTemplate {
public:
    CadBlockFlipActionTemplate() : CadBlockActionTemplate(std::make_shared<document::BlockFlipAction>()) {}
    using CadBlockActionTemplate::CadBlockActionTemplate;
};

// Makes a rotation action by default and leaves its entities to the action base.
class CadBlockRotationActionTemplate : public CadBlockActionBasePtTemplate {
public:
    CadBlockRotationActionTemplate() : CadBlockActionBasePtTemplate(std::make_shared<document::BlockRotationAction>())
    {
    }
    using CadBlockActionBasePtTemplate::CadBlockActionBasePtTemplate;
};

class CadBlockScaleActionTemplate : public CadBlockActionBasePtTemplate {
public:
    CadBlockScaleActionTemplate() : CadBlockActionBasePtTemplate(std::make_shared<document::BlockScaleAction>()) {}
    using CadBlockActionBasePtTemplate::CadBlockActionBasePtTemplate;
};

// Keeps the table as a flat list with its dimensions until build can spread the values over the
// action's columns.
class CadBlockLookupActionTemplate : public CadBlockActionTemplate {
public:
    CadBlockLookupActionTemplate() : CadBlockActionTemplate(std::make_shared<document::BlockLookupAction>()) {}
    using CadBlockActionTemplate::CadBlockActionTemplate;

    // Both counts must be present for rows to be assigned. A negative count is treated as 0, which
    // yields no rows.
    std::optional<int32_t> NumberOfRows;
    std::optional<int32_t> NumberOfColumns;
    // The table's values row by row.
    std::vector<std::string> RowValues;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Adds stretch bindings to the plain entities of an action. The default object is a
// BlockStretchAction, while derived templates pass their own through the inherited constructor.
class CadStretchActionBaseTemplate : public CadBlockActionTemplate {
public:
    CadStretchActionBaseTemplate() : CadBlockActionTemplate(std::make_shared<document::BlockStretchAction>()) {}
    using CadBlockActionTemplate::CadBlockActionTemplate;

    // Entity handle to the point indexes of the entity; a handle is bound once.
    InsertionMap<uint64_t, document::StretchEntityBind> Bindings;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Extends the stretch bindings with entities that are rotated. Its build runs the whole chain:
// common object, entities, stretch bindings, then the rotated ones.
class CadPolarStretchActionTemplate : public CadStretchActionBaseTemplate {
public:
    CadPolarStretchActionTemplate()
        : CadStretchActionBaseTemplate(std::make_shared<document::BlockPolarStretchAction>())
    {
    }
    using CadStretchActionBaseTemplate::CadStretchActionBaseTemplate;

    // Handles of the entities to rotate, resolved in this order; they need not be in EntityHandles
    // or Bindings, as no check compares them.
    std::vector<uint64_t> SelectionHandles;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Links the representation data to a block record, which is known only by handle until build.
class CadBlockRepresentationDataTemplate : public CadTemplateT<document::BlockRepresentationData> {
public:
    CadBlockRepresentationDataTemplate()
        : CadBlockRepresentationDataTemplate(std::make_shared<document::BlockRepresentationData>())
    {
    }
    explicit CadBlockRepresentationDataTemplate(std::shared_ptr<document::BlockRepresentationData> data)
        : CadTemplateT(std::move(data))
    {
    }

    // The block is left unset by build when this does not lead to a block record.
    std::optional<uint64_t> BlockHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Works like the representation data template, for an object of another type: one block reference,
// resolved in build.
class DynamicBlockPurgePreventerTemplate : public CadTemplateT<document::DynamicBlockPurgePreventer> {
public:
    DynamicBlockPurgePreventerTemplate()
        : DynamicBlockPurgePreventerTemplate(std::make_shared<document::DynamicBlockPurgePreventer>())
    {
    }
    explicit DynamicBlockPurgePreventerTemplate(std::shared_ptr<document::DynamicBlockPurgePreventer> preventer)
        : CadTemplateT(std::move(preventer))
    {
    }

    std::optional<uint64_t> BlockHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
