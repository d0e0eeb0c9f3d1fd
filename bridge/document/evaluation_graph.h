// The evaluation graph of a dynamic block (kept under "ACAD_ENHANCEDBLOCK" in the block
// record's extension dictionary): nodes holding one expression each, and edges between nodes.
// The expressions are the block's parameters, actions and grips; they are kept and written
// back, never evaluated.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/class_descriptor.h"
#include "document/dxf_class.h"
#include "document/dxf_value.h"
#include "document/group_code.h"
#include "document/non_graphical_object.h"
#include "document/property_macros.h"
#include "io/slot_map.h"
#include "io/strings.h"
#include "math/vector.h"

namespace ostrel::entities {
// A forward declaration is enough here, because entities are held only through shared_ptr. Code
// that clones or dereferences one must include entities/entity.h, as the implementation does.
class Entity;
}

namespace ostrel::document {

// A group code with its value.
struct DxfValuePair {
    DxfValuePair() = default;
    // The value type is derived from the code once, at construction. Assigning Code afterwards
    // does not update GroupCodeValueType, so build a new pair to change the code.
    DxfValuePair(DxfCode code, DxfValue value)
        : Code(code), Value(std::move(value)),
          GroupCodeValueType(GroupCodeValue::TransformValue(code))
    {
    }
    DxfCode Code = static_cast<DxfCode>(0);
    DxfValue Value;
    // The type is written with its namespace because the member carries the same name and hides it
    // inside the struct.
    document::GroupCodeValueType GroupCodeValueType = document::GroupCodeValueType::None;
};

// The base of the objects a node of the graph holds.
class EvaluationExpression : public NonGraphicalObject {
public:
    // EvaluatedValue starts as no pair at all, which is different from a pair with code 0 and an
    // empty value; test the optional before reading it. Unknown is the one number here that starts
    // at -1 and not at 0.
    OSTREL_PROPERTY(int32_t, Id, 0)
    OSTREL_PROPERTY(int32_t, Value98, 0)
    OSTREL_PROPERTY(int32_t, Value99, 0)
    OSTREL_PROPERTY(int32_t, Unknown, -1)
    OSTREL_PROPERTY(std::optional<DxfValuePair>, EvaluatedValue, std::nullopt)

    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbEvalExpr"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.Evaluations.EvaluationExpression";
    }

    static const ClassDescriptor &DxfDescriptor();

protected:
    // Protected, so outside code can neither create a bare expression nor slice a derived one by
    // copying it. Copies of the concrete classes are made through their Clone.
    EvaluationExpression() = default;
    EvaluationExpression(const EvaluationExpression &other) = default;
};

// Owns its nodes through shared pointers, while each node points back with a plain pointer. Edges
// hold numbers and not pointers, so they can be copied as they are. Expressions set before the
// graph has a document are registered when it is assigned to one; later ones are registered at
// once by SetExpression.
class EvaluationGraph : public NonGraphicalObject, public IDxfClassDefined {
public:
    static constexpr const char *DictionaryEntryName = "ACAD_ENHANCEDBLOCK";

    // The values are bits meant to be combined, apart from the named sums. As an enum class it has
    // no built-in | operator, so combining or testing bits needs a cast or an operator of its own.
    enum class NodeFlags : int32_t {
        None = 0,
        Visited = 1,
        OutsideRefed = 2,
        Selected = 4,
        InList = 8,
        // 2 + 4 + 8, that is OutsideRefed, Selected and InList.
        ListAll = 14,
        FirstLevel = 16,
        UnresTree = 32,
        // 1 + 2 + 4 + 8 + 32: the other single bits without FirstLevel (16), so a mask with All
        // drops that bit.
        All = 47,
    };

    // One node; it belongs to the graph that made or received it.
    class Node {
    public:
        // Only ties the node to the graph and does not add it to the graph's list; CreateNode does
        // both.
        explicit Node(EvaluationGraph &graph) : graph_(&graph) {}
        // A plain copy would leave two nodes sharing one expression and one back pointer. CloneFor
        // makes a copy with its own expression for a named graph.
        Node(const Node &) = delete;
        Node &operator=(const Node &) = delete;

        // The four values share one code, so only their order tells them apart in a file.
        int32_t Data1 = 0; // 92
        int32_t Data2 = 0; // 92
        int32_t Data3 = 0; // 92
        int32_t Data4 = 0; // 92
        NodeFlags Flags = NodeFlags::None; // 93
        // The number RemoveNode searches for. Nothing here keeps it unique, and CreateNode leaves
        // it at 0, so the caller has to set it.
        int32_t Id = 0;    // 95
        // A stored number, separate from the node's position in the list: removing an earlier node
        // shifts the position but not this value.
        int32_t Index = 0; // 91

        EvaluationGraph &Graph() const { return *graph_; }
        // 360, owned. Inside a document the new expression is registered and the old one
        // unregistered; the graph becomes the new expression's owner.
        std::shared_ptr<EvaluationExpression> Expression() const { return expression_; }
        void SetExpression(std::shared_ptr<EvaluationExpression> expression);

        // A copy of the values with a clone of the expression, belonging to graph; nothing is
        // registered.
        std::shared_ptr<Node> CloneFor(EvaluationGraph &graph) const;

    private:
        // Does not keep the graph alive, so a node held by a caller after the graph is gone must
        // not use Graph() or SetExpression.
        EvaluationGraph *graph_;
        // Written only by SetExpression, which also handles the document, and by CloneFor, which
        // on purpose does not.
        std::shared_ptr<EvaluationExpression> expression_;
    };

    // Plain numbers without any pointer to a node. Index shares code 92 with the five data values,
    // and both node indexes share 91, so order matters when these are read or written.
    struct Edge {
        int32_t Data1 = 0, Data2 = 0, Data3 = 0, Data4 = 0, Data5 = 0; // 92
        int32_t Flags = 0;         // 93
        int32_t FromNodeIndex = 0; // 91
        int32_t Index = 0;         // 92
        int32_t ToNodeIndex = 0;   // 91
        int32_t TrackedCount = 0;  // 94
    };

    EvaluationGraph() = default;

    // The copy constructor is written by hand, so a property added here must also be added to its
    // initialiser list or clones will fall back to the default.
    OSTREL_PROPERTY(int32_t, Value96, 0)
    OSTREL_PROPERTY(int32_t, Value97, 0)
    std::vector<std::shared_ptr<Node>> &Nodes() { return nodes_; }
    const std::vector<std::shared_ptr<Node>> &Nodes() const { return nodes_; }
    std::vector<Edge> &Edges() { return edges_; }
    const std::vector<Edge> &Edges() const { return edges_; }

    // Appends a new node of this graph.
    std::shared_ptr<Node> CreateNode();
    // Removes the first node of the id; its expression stays registered.
    bool RemoveNode(int32_t id);

    std::string ObjectName() const override { return "ACAD_EVALUATION_GRAPH"; }
    ObjectType GetObjectType() const override { return ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbEvalGraph"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.Evaluations.EvaluationGraph";
    }
    // A detached copy with clones of the nodes (and their expressions) and the edges.
    std::shared_ptr<CadObject> Clone() const override;
    // The definition is looked up by the class name, not by the DXF name that ObjectName returns.
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("EvaluationGraph");
    }
    // Every node's expression joins the document.
    void AssignDocument(CadDocument &document) override;
    // Every node's expression leaves the document first.
    void UnassignDocument() override;

    static const ClassDescriptor &DxfDescriptor();

protected:
    // Written by hand because a default copy would share the source's nodes, and those point back
    // to the source graph.
    EvaluationGraph(const EvaluationGraph &other);

private:
    // Entries must not be null: copying, removal and the document methods dereference them without
    // a check.
    std::vector<std::shared_ptr<Node>> nodes_;
    std::vector<Edge> edges_;
};

// A named connection of an element to a value of another.
struct EvalConnection {
    // Ready-made texts for Name, which itself accepts any string.
    static constexpr const char *DisplacementX = "DisplacementX";
    static constexpr const char *DisplacementY = "DisplacementY";
    static constexpr const char *Scale = "Scale";
    static constexpr const char *XScale = "XScale";
    static constexpr const char *YScale = "YScale";

    std::string Name;
    // With Id 5 and Name "Scale", ToString gives "5:Scale".
    int32_t Id = 0;
    // "{Id}:{Name}".
    std::string ToString() const { return std::to_string(Id) + ":" + Name; }
};

struct EvalParameterProperty {
    std::vector<EvalConnection> Connections;
};

// The values are powers of two and None is 1, so 0 matches no member; a zero-filled field is not
// the same as None.
enum class ParameterValueSetType : int32_t {
    None = 1,
    Unknown = 2,
    Increment = 4,
    List = 8,
};

// A plain record: nothing here checks that Minimum is at most Maximum, or that AllowedValues is
// filled only when Type is List. Code that edits a set has to keep its fields consistent.
struct ParameterValueSet {
    ParameterValueSetType Type = ParameterValueSetType::None;
    double Minimum = 0;
    double Maximum = 0;
    double Increment = 0;
    std::vector<double> AllowedValues;
};

enum class LinearParameterBaseLocation : int16_t {
    StartPoint = 0,
    MiddlePoint = 1,
};

struct StretchNode {
    StretchNode() = default;
    StretchNode(int32_t nodeId, std::vector<int32_t> pointIndexes)
        : NodeId(nodeId), PointIndexes(std::move(pointIndexes))
    {
    }
    int32_t NodeId = 0;
    std::vector<int32_t> PointIndexes;
};

// Copying a binding copies the shared pointer and not the entity, so the copy of an action still
// refers to the same entity as its source. Visibility states behave differently: copying one
// clones its entities.
struct StretchEntityBind {
    StretchEntityBind() = default;
    StretchEntityBind(std::shared_ptr<entities::Entity> entity, std::vector<int32_t> pointIndexes)
        : Entity(std::move(entity)), PointIndexes(std::move(pointIndexes))
    {
    }
    std::shared_ptr<entities::Entity> Entity;
    std::vector<int32_t> PointIndexes;
};

// ---- The element family ---------------------------------------------------------------------

#define OSTREL_EVAL_LEVEL(Type, Base, Marker)                                                  \
public:                                                                                        \
    std::string SubclassMarker() const override { return Marker; }                             \
    std::string QualifiedName() const override { return "Ostrel.Objects.Evaluations." #Type; } \
    static const ClassDescriptor &DxfDescriptor();                                             \
                                                                                               \
protected:                                                                                     \
    Type() = default;                                                                          \
    Type(const Type &other) = default;                                                         \
                                                                                               \
public:

// Completes a concrete class that can be created, cloned and written. The class name is turned
// into text with #Type and used both for QualifiedName and for the class definition lookup, so
// renaming a class changes that lookup key. Clone uses new because the copy constructor is
// protected and out of reach for make_shared. The copy goes member by member, so shared pointers
// in a clone still refer to the source's objects. The macro ends with public:, which makes the
// properties after it public.
#define OSTREL_EVAL_CLASS(Type, DxfName, Marker)                                               \
public:                                                                                        \
    Type() = default;                                                                          \
    std::string ObjectName() const override { return DxfName; }                                \
    std::string SubclassMarker() const override { return Marker; }                             \
    std::string QualifiedName() const override { return "Ostrel.Objects.Evaluations." #Type; } \
    std::shared_ptr<CadObject> Clone() const override                                          \
    {                                                                                          \
        return std::shared_ptr<Type>(new Type(*this));                                         \
    }                                                                                          \
    std::shared_ptr<DxfClass> GetDxfClass() const override                                     \
    {                                                                                          \
        return GetDxfClassDefinition(#Type);                                                   \
    }                                                                                          \
    static const ClassDescriptor &DxfDescriptor();                                             \
                                                                                               \
protected:                                                                                     \
    Type(const Type &other) = default;                                                         \
                                                                                               \
public:

using OptionalConnection = std::optional<EvalConnection>;
using OptionalValueSet = std::optional<ParameterValueSet>;
using EntityList = std::vector<std::shared_ptr<entities::Entity>>;

// The level macro gives it protected constructors and neither ObjectName nor Clone, so it serves
// as a base only. The same holds for the other classes declared with that macro.
class BlockElement : public EvaluationExpression {
    OSTREL_EVAL_LEVEL(BlockElement, EvaluationExpression, "AcDbBlockElement")
    OSTREL_PROPERTY(std::string, ElementName, "")
    OSTREL_PROPERTY(int32_t, Value1071, 0)
};

class BlockParameter : public BlockElement {
    OSTREL_EVAL_LEVEL(BlockParameter, BlockElement, "AcDbBlockParameter")
    OSTREL_PROPERTY(bool, ShowProperties, true)
    OSTREL_PROPERTY(bool, ChainActions, false)
};

// Holds a single GripId, where the two-point parameter keeps a list. Both displacements start
// without connections.
class Block1PtParameter : public BlockParameter {
    OSTREL_EVAL_LEVEL(Block1PtParameter, BlockParameter, "AcDbBlock1PtParameter")
    OSTREL_PROPERTY(math::XYZ, Location, {0, 0, 0})
    OSTREL_PROPERTY(int64_t, GripId, 0)
    OSTREL_PROPERTY(EvalParameterProperty, DisplacementX, {})
    OSTREL_PROPERTY(EvalParameterProperty, DisplacementY, {})
};

// Each of the two points has its own X and Y displacement property, which makes four independent
// connection lists. GripIds starts empty, so check its size before indexing.
class Block2PtParameter : public BlockParameter {
    OSTREL_EVAL_LEVEL(Block2PtParameter, BlockParameter, "AcDbBlock2PtParameter")
    OSTREL_PROPERTY(math::XYZ, FirstPoint, {0, 0, 0})
    OSTREL_PROPERTY(math::XYZ, SecondPoint, {0, 0, 0})
    OSTREL_PROPERTY(LinearParameterBaseLocation, BaseLocation,
                    LinearParameterBaseLocation::StartPoint)
    OSTREL_PROPERTY(std::vector<int64_t>, GripIds, {})
    OSTREL_PROPERTY(EvalParameterProperty, FirstPointDisplacementX, {})
    OSTREL_PROPERTY(EvalParameterProperty, FirstPointDisplacementY, {})
    OSTREL_PROPERTY(EvalParameterProperty, SecondPointDisplacementX, {})
    OSTREL_PROPERTY(EvalParameterProperty, SecondPointDisplacementY, {})
};

// A clone of an action copies the entity list but not the entities, so source and clone refer to
// the same ones. Parameters are named by number through ParametersIds and not by pointer.
class BlockAction : public BlockElement {
    OSTREL_EVAL_LEVEL(BlockAction, BlockElement, "AcDbBlockAction")
    OSTREL_PROPERTY(math::XYZ, LabelPosition, {0, 0, 0})
    // Shared references to entities of the block.
    OSTREL_PROPERTY(EntityList, Entities, {})
    OSTREL_PROPERTY(std::vector<int32_t>, ParametersIds, {})
};

// The two update connections are plain values and so are always present; an unset one shows as an
// empty Name with Id 0, not as a missing optional.
class BlockActionBasePt : public BlockAction {
    OSTREL_EVAL_LEVEL(BlockActionBasePt, BlockAction, "AcDbBlockActionWithBasePt")
    OSTREL_PROPERTY(math::XYZ, BasePoint, {0, 0, 0})
    OSTREL_PROPERTY(math::XYZ, Value1012, {0, 0, 0})
    OSTREL_PROPERTY(bool, Value280, false)
    OSTREL_PROPERTY(EvalConnection, UpdateBaseXConnection, {})
    OSTREL_PROPERTY(EvalConnection, UpdateBaseYConnection, {})
};

// Its properties go under the marker of the derived class.
class StretchActionBase : public BlockAction {
    OSTREL_EVAL_LEVEL(StretchActionBase, BlockAction, "")
    OSTREL_PROPERTY(std::vector<math::XY>, Boundary, {})
    OSTREL_PROPERTY(std::vector<StretchNode>, StretchNodes, {})
    OSTREL_PROPERTY(std::vector<StretchEntityBind>, StretchBindings, {})
    OSTREL_PROPERTY(double, AngleOffset, 0.0)
    OSTREL_PROPERTY(double, DistanceMultiplier, 0.0)
};

// Cycling starts as true, unlike the expression ids, which start at 0. Those ids are plain
// numbers, and nothing here checks that such an expression exists.
class BlockGrip : public BlockElement {
    OSTREL_EVAL_LEVEL(BlockGrip, BlockElement, "AcDbBlockGrip")
    OSTREL_PROPERTY(math::XYZ, Location, {0, 0, 0})
    OSTREL_PROPERTY(bool, Cycling, true)
    OSTREL_PROPERTY(int32_t, ExpressionId1, 0)
    OSTREL_PROPERTY(int32_t, ExpressionId2, 0)
    OSTREL_PROPERTY(int32_t, Value93, 0)
};

class BlockAlignmentGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockAlignmentGrip, "BLOCKALIGNMENTGRIP", "AcDbBlockAlignmentGrip")
    OSTREL_PROPERTY(double, AlignmentX, 0.0)
    OSTREL_PROPERTY(double, AlignmentY, 0.0)
    OSTREL_PROPERTY(double, AlignmentZ, 0.0)
};

class BlockAlignmentParameter : public Block2PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockAlignmentParameter, "BLOCKALIGNMENTPARAMETER",
                      "AcDbBlockAlignmentParameter")
    OSTREL_PROPERTY(bool, IsPerpendicular, false)
};

// The four connections start filled with a default EvalConnection, so has_value() is true on a new
// action even though nothing was set. Other classes here start theirs as nullopt, so look at the
// declared default before relying on that test.
class BlockArrayAction : public BlockAction, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockArrayAction, "BLOCKARRAYACTION", "AcDbBlockArrayAction")
    OSTREL_PROPERTY(double, RowOffset, 0.0)
    OSTREL_PROPERTY(double, ColumnOffset, 0.0)
    OSTREL_PROPERTY(OptionalConnection, BaseConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, EndConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, UpdatedBaseConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, UpdatedEndConnection, EvalConnection{})
};

// The marker spells Basepoint with a small p, unlike the class name. The two texts are
// independent, and the marker must not be adjusted to match.
class BlockBasePointParameter : public Block1PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockBasePointParameter, "BLOCKBASEPOINTPARAMETER",
                      "AcDbBlockBasepointParameter")
    OSTREL_PROPERTY(math::XYZ, Point1011, {0, 0, 0})
    OSTREL_PROPERTY(math::XYZ, Point1012, {0, 0, 0})
};

class BlockFlipAction : public BlockAction, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockFlipAction, "BLOCKFLIPACTION", "AcDbBlockFlipAction")
    OSTREL_PROPERTY(OptionalConnection, FlipConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, UpdatedBaseConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, UpdatedEndConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, UpdatedFlipConnection, EvalConnection{})
};

// The direction starts as 0, 0, 0, which points nowhere, so a newly made grip needs its components
// set.
class BlockFlipGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockFlipGrip, "BLOCKFLIPGRIP", "AcDbBlockFlipGrip")
    OSTREL_PROPERTY(double, DirectionX, 0.0)
    OSTREL_PROPERTY(double, DirectionY, 0.0)
    OSTREL_PROPERTY(double, DirectionZ, 0.0)
    OSTREL_PROPERTY(int32_t, FlipExpressionId, 0)
};

// UpdatedFlipConnection starts empty here, while the property of the same name in BlockFlipAction
// starts filled; test it before dereferencing.
class BlockFlipParameter : public Block2PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockFlipParameter, "BLOCKFLIPPARAMETER", "AcDbBlockFlipParameter")
    OSTREL_PROPERTY(std::string, Label, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(std::string, BaseStateName, "")
    OSTREL_PROPERTY(std::string, FlippedStateName, "")
    OSTREL_PROPERTY(math::XYZ, LabelPosition, {0, 0, 0})
    OSTREL_PROPERTY(OptionalConnection, UpdatedFlipConnection, std::nullopt)
};

// Derives straight from EvaluationExpression and not from BlockElement, so it has no ElementName.
// Code that casts a node's expression to BlockElement has to expect a null result for this class.
class BlockGripLocationComponent : public EvaluationExpression, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockGripLocationComponent, "BLOCKGRIPLOCATIONCOMPONENT",
                      "AcDbBlockGripExpr")
    OSTREL_PROPERTY(OptionalConnection, Connection, EvalConnection{})
};

class BlockLinearGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockLinearGrip, "BLOCKLINEARGRIP", "AcDbBlockLinearGrip")
    OSTREL_PROPERTY(double, DistanceX, 0.0)
    OSTREL_PROPERTY(double, DistanceY, 0.0)
    OSTREL_PROPERTY(double, DistanceZ, 0.0)
};

// ValueSet starts present with Type None, whereas the rotation, polar and XY parameters start
// without a set. A missing set and a set of type None are therefore two different states.
class BlockLinearParameter : public Block2PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockLinearParameter, "BLOCKLINEARPARAMETER", "AcDbBlockLinearParameter")
    OSTREL_PROPERTY(std::string, Label, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(double, LabelOffset, 0.0)
    OSTREL_PROPERTY(OptionalValueSet, ValueSet, ParameterValueSet{})
};

class BlockLookupAction : public BlockAction, public IDxfClassDefined {
public:
    // One column of the table together with its cells. Nothing here forces the columns to have
    // equally many Rows, so code that walks the table by row must check each column's size.
    // Declared ahead of the properties because Columns needs the complete type.
    struct ColumnData {
        std::string ConnectionName;
        std::string UnmatchedName;
        std::vector<std::string> Rows;
        int32_t NodeId = 0;
        int32_t Type = 0;
        int32_t ValueType = 0;
        bool IsLookupProperty = false;
        bool IsReadOnly = false;
    };
    OSTREL_EVAL_CLASS(BlockLookupAction, "BLOCKLOOKUPACTION", "AcDbBlockLookupAction")
    OSTREL_PROPERTY(bool, UnknownFlag, false)
    OSTREL_PROPERTY(std::vector<ColumnData>, Columns, {})
};

// Adds no data to BlockGrip and exists for its own names and descriptor. The marker spells LookUp
// with a capital U, unlike the class name, and has to stay that way.
class BlockLookupGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockLookupGrip, "BLOCKLOOKUPGRIP", "AcDbBlockLookUpGrip")
};

class BlockLookupParameter : public Block1PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockLookupParameter, "BLOCKLOOKUPPARAMETER", "AcDbBlockLookUpParameter")
    OSTREL_PROPERTY(std::string, Label, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(int32_t, ActionId, 0)
};

// DistanceMultiplier starts at 0.0 and not at a neutral 1.0, so a new action needs it set. Both
// delta connections start empty.
class BlockMoveAction : public BlockAction, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockMoveAction, "BLOCKMOVEACTION", "AcDbBlockMoveAction")
    OSTREL_PROPERTY(double, DistanceMultiplier, 0.0)
    OSTREL_PROPERTY(double, AngleOffset, 0.0)
    OSTREL_PROPERTY(uint8_t, UnknownFlag, 0)
    OSTREL_PROPERTY(OptionalConnection, XDeltaConnection, std::nullopt)
    OSTREL_PROPERTY(OptionalConnection, YDeltaConnection, std::nullopt)
};

class BlockPointParameter : public Block1PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockPointParameter, "BLOCKPOINTPARAMETER", "AcDbBlockPointParameter")
    OSTREL_PROPERTY(std::string, Label, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(math::XYZ, LabelPosition, {0, 0, 0})
};

class BlockPolarGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockPolarGrip, "BLOCKPOLARGRIP", "AcDbBlockPolarGrip")
};

// Distance and angle each have their own optional value set, and either may be missing while the
// other is present. Label and Description stand beside a separate pair of texts for the angle.
class BlockPolarParameter : public Block2PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockPolarParameter, "BLOCKPOLARPARAMETER", "AcDbBlockPolarParameter")
    OSTREL_PROPERTY(std::string, Label, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(std::string, AngleName, "")
    OSTREL_PROPERTY(std::string, AngleDescription, "")
    OSTREL_PROPERTY(double, LabelOffset, 0.0)
    OSTREL_PROPERTY(OptionalValueSet, DistanceValueSet, std::nullopt)
    OSTREL_PROPERTY(OptionalValueSet, AngleValueSet, std::nullopt)
};

// AngleOffset, DistanceMultiplier and Boundary are declared again here and hide the names in
// StretchActionBase. Through this type they reach this class's own values; through a reference to
// the base they reach the base's. Use the same type for reading and writing them.
class BlockPolarStretchAction : public StretchActionBase, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockPolarStretchAction, "BLOCKPOLARSTRETCHACTION",
                      "AcDbBlockPolarStretchAction")
    OSTREL_PROPERTY(double, AngleOffset, 0.0)
    OSTREL_PROPERTY(double, DistanceMultiplier, 0.0)
    OSTREL_PROPERTY(std::vector<math::XY>, Boundary, {})
    OSTREL_PROPERTY(EntityList, RotateBindings, {})
    OSTREL_PROPERTY(OptionalConnection, BaseConnection, std::nullopt)
    OSTREL_PROPERTY(OptionalConnection, BaseXDeltaConnection, std::nullopt)
    OSTREL_PROPERTY(OptionalConnection, BaseYDeltaConnection, std::nullopt)
    OSTREL_PROPERTY(OptionalConnection, EndConnection, std::nullopt)
    OSTREL_PROPERTY(OptionalConnection, UpdatedBaseConnection, std::nullopt)
    OSTREL_PROPERTY(OptionalConnection, UpdatedEndConnection, std::nullopt)
};

// The DXF name says ROTATE while the class name and the marker say Rotation, so none of the three
// can be derived from another.
class BlockRotationAction : public BlockActionBasePt, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockRotationAction, "BLOCKROTATEACTION", "AcDbBlockRotationAction")
    OSTREL_PROPERTY(OptionalConnection, AngleDeltaConnection, std::nullopt)
};

class BlockRotationGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockRotationGrip, "BLOCKROTATIONGRIP", "AcDbBlockRotationGrip")
};

class BlockRotationParameter : public Block2PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockRotationParameter, "BLOCKROTATIONPARAMETER",
                      "AcDbBlockRotationParameter")
    OSTREL_PROPERTY(std::string, Label, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(double, LabelOffset, 0.0)
    OSTREL_PROPERTY(math::XYZ, Point, {0, 0, 0})
    OSTREL_PROPERTY(OptionalValueSet, ValueSet, std::nullopt)
};

// All three scale connections start filled with an empty EvalConnection, so a new action reports
// each as present before anything is set.
class BlockScaleAction : public BlockActionBasePt, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockScaleAction, "BLOCKSCALEACTION", "AcDbBlockScaleAction")
    OSTREL_PROPERTY(uint8_t, ScaleType, 0)
    OSTREL_PROPERTY(OptionalConnection, ScaleConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, XScaleConnection, EvalConnection{})
    OSTREL_PROPERTY(OptionalConnection, YScaleConnection, EvalConnection{})
};

// Hides the base's DistanceMultiplier, AngleOffset and Boundary in the same way as the polar
// stretch action, while StretchNodes and StretchBindings are still the inherited ones.
class BlockStretchAction : public StretchActionBase, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockStretchAction, "BLOCKSTRETCHACTION", "AcDbBlockStretchAction")
    OSTREL_PROPERTY(double, DistanceMultiplier, 0.0)
    OSTREL_PROPERTY(double, AngleOffset, 0.0)
    OSTREL_PROPERTY(std::vector<math::XY>, Boundary, {})
    OSTREL_PROPERTY(uint8_t, UnknownFlag, 0)
    OSTREL_PROPERTY(OptionalConnection, EndXDeltaConnection, std::nullopt)
    OSTREL_PROPERTY(OptionalConnection, EndYDeltaConnection, std::nullopt)
};

class BlockVisibilityGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockVisibilityGrip, "BLOCKVISIBILITYGRIP", "AcDbBlockVisibilityGrip")
};

// Spells out by hand what the class macro gives the others, because its copy constructor cannot be
// the default one: states must name the copy's entities and not the source's. After a copy the
// states still name the source's expressions until the owning graph calls ReplaceExpressions.
class BlockVisibilityParameter : public Block1PtParameter, public IDxfClassDefined {
public:
    // One visibility state: the entities and expressions it shows.
    struct State {
        State() = default;
        // Clones of the source's entities and expressions.
        State(const State &other);
        State &operator=(const State &other);
        // Moving hands over the pointers without cloning. Pass a state with std::move into
        // AddState when its entities must remain the very objects listed in the parameter, since
        // passing a copy would store clones.
        State(State &&) = default;
        State &operator=(State &&) = default;

        // AddState takes the map key from this text once; changing it afterwards does not move the
        // state to a new key.
        std::string Name; // 303
        EntityList Entities;
        std::vector<std::shared_ptr<EvaluationExpression>> Expressions;
    };
    // Names compare without regard to case.
    using StateMap = io::SlotMap<std::string, State, io::NameHash, io::NameEqual>;

    BlockVisibilityParameter() = default;
    std::string ObjectName() const override { return "BLOCKVISIBILITYPARAMETER"; }
    std::string SubclassMarker() const override { return "AcDbBlockVisibilityParameter"; }
    std::string QualifiedName() const override
    {
        return "Ostrel.Objects.Evaluations.BlockVisibilityParameter";
    }
    // Clones of the entities and a copy of every state naming those clones.
    std::shared_ptr<CadObject> Clone() const override;
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("BlockVisibilityParameter");
    }
    static const ClassDescriptor &DxfDescriptor();

    // The copy constructor lists these properties one by one, so a new one has to be added there
    // too.
    OSTREL_PROPERTY(std::string, Label, "")
    OSTREL_PROPERTY(std::string, Description, "")
    OSTREL_PROPERTY(bool, Value281, false)
    OSTREL_PROPERTY(bool, Value91, false)
    EntityList &Entities() { return entities_; }
    const EntityList &Entities() const { return entities_; }
    // Inserting directly into the map reports a taken name only through the result of Insert;
    // AddState turns that result into an error.
    StateMap &States() { return states_; }
    const StateMap &States() const { return states_; }
    // Adds the state under its name; a name already present (in any case) is a duplicate
    // key.
    void AddState(State state);
    // Points the states' expressions found in the map at their counterparts.
    void ReplaceExpressions(
        const std::unordered_map<const EvaluationExpression *, std::shared_ptr<EvaluationExpression>> &counterparts);

protected:
    BlockVisibilityParameter(const BlockVisibilityParameter &other);

private:
    // On copying, entry i is paired with its clone at i, and the states are redirected through
    // those pairs. Null entries are tolerated and keep their place.
    EntityList entities_;
    StateMap states_;
};

class BlockXYGrip : public BlockGrip, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockXYGrip, "BLOCKXYGRIP", "AcDbBlockXYGrip")
};

// Keeps label, description, offset and value set once per axis, where the linear parameter has one
// of each. Both value sets start empty, so each must be tested on its own.
class BlockXYParameter : public Block2PtParameter, public IDxfClassDefined {
    OSTREL_EVAL_CLASS(BlockXYParameter, "BLOCKXYPARAMETER", "AcDbBlockXYParameter")
    OSTREL_PROPERTY(std::string, LabelY, "")
    OSTREL_PROPERTY(std::string, LabelX, "")
    OSTREL_PROPERTY(std::string, DescriptionY, "")
    OSTREL_PROPERTY(std::string, DescriptionX, "")
    OSTREL_PROPERTY(double, LabelOffsetY, 0.0)
    OSTREL_PROPERTY(double, LabelOffsetX, 0.0)
    OSTREL_PROPERTY(OptionalValueSet, ValueSetX, std::nullopt)
    OSTREL_PROPERTY(OptionalValueSet, ValueSetY, std::nullopt)
};

#undef OSTREL_EVAL_LEVEL
#undef OSTREL_EVAL_CLASS

} // namespace ostrel::document
