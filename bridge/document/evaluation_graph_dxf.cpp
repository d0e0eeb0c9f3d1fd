// The DXF descriptions of the evaluation graph and its expressions. Connections, value sets and
// the nodes and edges of the graph are written by the writers themselves.
#include "document/dxf_descriptors.h"
#include "document/evaluation_graph.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;

// Prop is used three times: quoted as the property's name, as the getter, and with Set in front as
// the setter. OSTREL_ROW(EE, Id, K::Int32, {90}) thus yields the name "Id" and an accessor over
// EE::Id and EE::SetId, so renaming a getter also changes the name in the table. Class appears
// only inside the accessor, which is why the short aliases below are harmless here. The ## before
// __VA_ARGS__ drops the preceding comma when no type name is passed.
#define OSTREL_ROW(Class, Prop, Kind, Codes, ...)                                              \
    {#Prop, Kind, Codes, R::None, Accessor<&Class::Prop, &Class::Set##Prop>(), ##__VA_ARGS__}
// Such a row has a name and a type name but neither codes nor accessor, so nothing can be read or
// set through it. Prop is merely quoted and not checked against a class: a misspelt or outdated
// name still compiles.
#define OSTREL_DATA_ROW(Prop, Type) {#Prop, K::Other, {}, R::None, {}, Type}
// Braces do not shield commas from the preprocessor, so a bare {1010, 1020, 1030} would be split
// into three macro arguments. The parentheses of this call keep the list together as the single
// Codes argument. By DXF convention Y is the X code plus 10 and Z is the X code plus 20.
#define OSTREL_XYZ(A, B, C) (CodeList{A, B, C})

// The two sequences have no codes, count or accessor, so these rows do no more than state their
// names and item types. The two integers are ordinary rows that can be read and set through their
// accessors.
const PropertyDescriptor kGraphProperties[] = {
    OSTREL_ROW(EvaluationGraph, Value96, K::Int32, {96}),
    OSTREL_ROW(EvaluationGraph, Value97, K::Int32, {97}),
    {"Nodes", K::Sequence, {}, R::None, {}, "Node"},
    {"Edges", K::Sequence, {}, R::None, {}, "Edge"},
};

using EE = EvaluationExpression;
// These rows are inherited by every expression class below, directly or through intermediate
// levels. Unknown has an accessor but an empty code list, so the table ties it to no group code,
// while EvaluatedValue has neither.
const PropertyDescriptor kExpressionProperties[] = {
    OSTREL_ROW(EE, Id, K::Int32, {90}),
    OSTREL_ROW(EE, Value98, K::Int32, {98}),
    OSTREL_ROW(EE, Value99, K::Int32, {99}),
    OSTREL_ROW(EE, Unknown, K::Int32, {}),
    OSTREL_DATA_ROW(EvaluatedValue, "DxfValuePair"),
};

// Parameters, actions and grips all reach these rows through their base chain.
// BlockGripLocationComponent does not, because it derives straight from EvaluationExpression.
const PropertyDescriptor kElementProperties[] = {
    OSTREL_ROW(BlockElement, ElementName, K::String, {300}),
    OSTREL_ROW(BlockElement, Value1071, K::Int32, {1071}),
};

// Codes 280 and 281 come back in derived classes with other meanings: 280 is also IsPerpendicular
// in the alignment parameter, and 281 is Value281 in the visibility parameter. A code therefore
// identifies a property only together with its subclass marker.
const PropertyDescriptor kParameterProperties[] = {
    OSTREL_ROW(BlockParameter, ShowProperties, K::Bool, {280}),
    OSTREL_ROW(BlockParameter, ChainActions, K::Bool, {281}),
};

using P1 = Block1PtParameter;
// GripId is a single value under 93, whereas the two-point parameter below holds a counted list of
// ids. The displacements are data rows, so a generic pass over the accessors will not reach them.
const PropertyDescriptor k1PtParameterProperties[] = {
    OSTREL_ROW(P1, Location, K::XYZ, OSTREL_XYZ(1010, 1020, 1030)),
    OSTREL_ROW(P1, GripId, K::Int64, {93}),
    OSTREL_DATA_ROW(DisplacementX, "EvalParameterProperty"),
    OSTREL_DATA_ROW(DisplacementY, "EvalParameterProperty"),
};

using P2 = Block2PtParameter;
// A counted sequence has two sets of codes: the first, with R::Count, is for the number of items,
// and the last is for each item. Three grip ids would be 170 = 3 followed by three values under
// 91. The accessor of GripIds names a getter and no setter, unlike those made by OSTREL_ROW.
// BaseLocation is the one OSTREL_ROW that passes the optional type name, since K::Enum alone does
// not say which enumeration it is.
const PropertyDescriptor k2PtParameterProperties[] = {
    OSTREL_ROW(P2, FirstPoint, K::XYZ, OSTREL_XYZ(1010, 1020, 1030)),
    OSTREL_ROW(P2, SecondPoint, K::XYZ, OSTREL_XYZ(1011, 1021, 1031)),
    OSTREL_ROW(P2, BaseLocation, K::Enum, {177}, "LinearParameterBaseLocation"),
    {"GripIds", K::Sequence, {170}, R::Count, Accessor<&P2::GripIds>(), "Int64", {91}},
    OSTREL_DATA_ROW(FirstPointDisplacementX, "EvalParameterProperty"),
    OSTREL_DATA_ROW(FirstPointDisplacementY, "EvalParameterProperty"),
    OSTREL_DATA_ROW(SecondPointDisplacementX, "EvalParameterProperty"),
    OSTREL_DATA_ROW(SecondPointDisplacementY, "EvalParameterProperty"),
};

// Both lists are counted, but their items differ. Four entities give 71 = 4 and four handles under
// 330, as the closing R::Handle marks the items as references to objects. Parameter ids are plain
// Int32 values under 91 with their count under 70, the same kind as the expression's Id.
const PropertyDescriptor kActionProperties[] = {
    OSTREL_ROW(BlockAction, LabelPosition, K::XYZ, OSTREL_XYZ(1010, 1020, 1030)),
    {"Entities", K::Sequence, {71}, R::Count, Accessor<&BlockAction::Entities>(), "Entity",
     {330}, R::Handle},
    {"ParametersIds", K::Sequence, {70}, R::Count, Accessor<&BlockAction::ParametersIds>(),
     "Int32", {91}},
};

using ABP = BlockActionBasePt;
// This level serves the rotation and scale actions. Its points start at 1011 and 1012, next to the
// label position that BlockAction has at 1010. The two connections are data rows without codes.
const PropertyDescriptor kActionBasePtProperties[] = {
    OSTREL_ROW(ABP, BasePoint, K::XYZ, OSTREL_XYZ(1011, 1021, 1031)),
    OSTREL_ROW(ABP, Value1012, K::XYZ, OSTREL_XYZ(1012, 1022, 1032)),
    OSTREL_ROW(ABP, Value280, K::Bool, {280}),
    OSTREL_DATA_ROW(UpdateBaseXConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdateBaseYConnection, "EvalConnection"),
};

// The codes are left empty because the two derived actions disagree on them. DistanceMultiplier is
// 140 and AngleOffset 141 in BlockStretchAction, but the other way round in
// BlockPolarStretchAction, and the boundary count is 72 in one and 73 in the other. Each derived
// table repeats these three names with its own codes, so putting a code here would be wrong for
// one of them.
const PropertyDescriptor kStretchBaseProperties[] = {
    {"Boundary", K::Sequence, {}, R::None, {}, "XY"},
    {"StretchNodes", K::Sequence, {}, R::None, {}, "StretchNode"},
    {"StretchBindings", K::Sequence, {}, R::None, {}, "StretchEntityBind"},
    {"AngleOffset", K::Double, {}, R::None},
    {"DistanceMultiplier", K::Double, {}, R::None},
};

// All the concrete grips derive from this level, and several add nothing to it. Value93 has the
// same code as FlipExpressionId in the flip grip, and the two are told apart by their subclass
// markers.
const PropertyDescriptor kGripProperties[] = {
    OSTREL_ROW(BlockGrip, Location, K::XYZ, OSTREL_XYZ(1010, 1020, 1030)),
    OSTREL_ROW(BlockGrip, Cycling, K::Bool, {280}),
    OSTREL_ROW(BlockGrip, ExpressionId1, K::Int32, {91}),
    OSTREL_ROW(BlockGrip, ExpressionId2, K::Int32, {92}),
    OSTREL_ROW(BlockGrip, Value93, K::Int32, {93}),
};

// The vector is held as three separate doubles under 140 to 142 rather than as one K::XYZ row, so
// each component has its own name, getter and setter. The flip and linear grips do the same.
const PropertyDescriptor kAlignmentGripProperties[] = {
    OSTREL_ROW(BlockAlignmentGrip, AlignmentX, K::Double, {140}),
    OSTREL_ROW(BlockAlignmentGrip, AlignmentY, K::Double, {141}),
    OSTREL_ROW(BlockAlignmentGrip, AlignmentZ, K::Double, {142}),
};

// The points and grip ids of this parameter come from Block2PtParameter. Code 280 here is separate
// from ShowProperties, which has the same code under the BlockParameter marker.
const PropertyDescriptor kAlignmentParameterProperties[] = {
    OSTREL_ROW(BlockAlignmentParameter, IsPerpendicular, K::Bool, {280}),
};

// The offsets are the only rows here with codes. The four connections are listed by name and type
// alone, so their codes cannot be looked up in this table.
const PropertyDescriptor kArrayActionProperties[] = {
    OSTREL_ROW(BlockArrayAction, RowOffset, K::Double, {140}),
    OSTREL_ROW(BlockArrayAction, ColumnOffset, K::Double, {141}),
    OSTREL_DATA_ROW(BaseConnection, "EvalConnection"),
    OSTREL_DATA_ROW(EndConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdatedBaseConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdatedEndConnection, "EvalConnection"),
};

// These two points are in addition to the Location inherited from Block1PtParameter, which has
// 1010, 1020 and 1030.
const PropertyDescriptor kBasePointParameterProperties[] = {
    OSTREL_ROW(BlockBasePointParameter, Point1011, K::XYZ, OSTREL_XYZ(1011, 1021, 1031)),
    OSTREL_ROW(BlockBasePointParameter, Point1012, K::XYZ, OSTREL_XYZ(1012, 1022, 1032)),
};

// Every row is a data row, so this table offers no codes and no accessors. The action's label
// position, entities and parameter ids come from BlockAction.
const PropertyDescriptor kFlipActionProperties[] = {
    OSTREL_DATA_ROW(FlipConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdatedBaseConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdatedEndConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdatedFlipConnection, "EvalConnection"),
};

// FlipExpressionId reuses 93, which BlockGrip already gives to Value93. Both apply to the same
// object, so a lookup by code has to take the current marker into account.
const PropertyDescriptor kFlipGripProperties[] = {
    OSTREL_ROW(BlockFlipGrip, DirectionX, K::Double, {140}),
    OSTREL_ROW(BlockFlipGrip, DirectionY, K::Double, {141}),
    OSTREL_ROW(BlockFlipGrip, DirectionZ, K::Double, {142}),
    OSTREL_ROW(BlockFlipGrip, FlipExpressionId, K::Int32, {93}),
};

using FP = BlockFlipParameter;
// Codes 305 to 308 hold the label, the description and the names of the two states, in that order.
// The polar and XY parameters use the same four codes for other texts. LabelPosition takes 1012,
// as the inherited first and second points have 1010 and 1011.
const PropertyDescriptor kFlipParameterProperties[] = {
    OSTREL_ROW(FP, Label, K::String, {305}),
    OSTREL_ROW(FP, Description, K::String, {306}),
    OSTREL_ROW(FP, BaseStateName, K::String, {307}),
    OSTREL_ROW(FP, FlippedStateName, K::String, {308}),
    OSTREL_ROW(FP, LabelPosition, K::XYZ, OSTREL_XYZ(1012, 1022, 1032)),
    OSTREL_DATA_ROW(UpdatedFlipConnection, "EvalConnection"),
};

// The class derives directly from EvaluationExpression, so this connection is added to the
// expression rows alone, with no element name and no grip location.
const PropertyDescriptor kGripLocationProperties[] = {
    OSTREL_DATA_ROW(Connection, "EvalConnection"),
};

// Codes 140 to 142 match those of the alignment and flip grips but carry a distance here, so the
// rows cannot be shared through BlockGrip without losing their names.
const PropertyDescriptor kLinearGripProperties[] = {
    OSTREL_ROW(BlockLinearGrip, DistanceX, K::Double, {140}),
    OSTREL_ROW(BlockLinearGrip, DistanceY, K::Double, {141}),
    OSTREL_ROW(BlockLinearGrip, DistanceZ, K::Double, {142}),
};

// Label and Description are at 305 and 306, as in the flip, polar and rotation parameters, which
// also derive from Block2PtParameter. ValueSet is a data row and has no code of its own here.
const PropertyDescriptor kLinearParameterProperties[] = {
    OSTREL_ROW(BlockLinearParameter, Label, K::String, {305}),
    OSTREL_ROW(BlockLinearParameter, Description, K::String, {306}),
    OSTREL_ROW(BlockLinearParameter, LabelOffset, K::Double, {140}),
    OSTREL_DATA_ROW(ValueSet, "ParameterValueSet"),
};

// Columns has an accessor but neither a count code nor item codes. The list can be reached through
// the table, but its layout in DXF cannot be derived from it.
const PropertyDescriptor kLookupActionProperties[] = {
    OSTREL_ROW(BlockLookupAction, UnknownFlag, K::Bool, {280}),
    {"Columns", K::Sequence, {}, R::None, Accessor<&BlockLookupAction::Columns>(), "ColumnData"},
};

// Label and Description are at 303 and 304, as in the point parameter, while the visibility
// parameter uses 301 and 302 and the two-point parameters start at 305. This is why these rows are
// not placed once in BlockParameter.
const PropertyDescriptor kLookupParameterProperties[] = {
    OSTREL_ROW(BlockLookupParameter, Label, K::String, {303}),
    OSTREL_ROW(BlockLookupParameter, Description, K::String, {304}),
    OSTREL_ROW(BlockLookupParameter, ActionId, K::Int32, {94}),
};

// DistanceMultiplier is 140 and AngleOffset 141, the order BlockStretchAction uses as well, but
// the reverse of BlockPolarStretchAction. UnknownFlag is a Byte here and in BlockStretchAction,
// but a Bool in BlockLookupAction, although the code is 280 in all three.
const PropertyDescriptor kMoveActionProperties[] = {
    OSTREL_ROW(BlockMoveAction, DistanceMultiplier, K::Double, {140}),
    OSTREL_ROW(BlockMoveAction, AngleOffset, K::Double, {141}),
    OSTREL_ROW(BlockMoveAction, UnknownFlag, K::Byte, {280}),
    OSTREL_DATA_ROW(XDeltaConnection, "EvalConnection"),
    OSTREL_DATA_ROW(YDeltaConnection, "EvalConnection"),
};

// LabelPosition uses the 1011 triple because the inherited Location already has the one starting
// at 1010.
const PropertyDescriptor kPointParameterProperties[] = {
    OSTREL_ROW(BlockPointParameter, Label, K::String, {303}),
    OSTREL_ROW(BlockPointParameter, Description, K::String, {304}),
    OSTREL_ROW(BlockPointParameter, LabelPosition, K::XYZ, OSTREL_XYZ(1011, 1021, 1031)),
};

using PP = BlockPolarParameter;
// There are two value sets, one for the distance and one for the angle, where the linear and
// rotation parameters have a single ValueSet. Codes 307 and 308 hold the angle's name and
// description here, not the state names of the flip parameter.
const PropertyDescriptor kPolarParameterProperties[] = {
    OSTREL_ROW(PP, Label, K::String, {305}),
    OSTREL_ROW(PP, Description, K::String, {306}),
    OSTREL_ROW(PP, AngleName, K::String, {307}),
    OSTREL_ROW(PP, AngleDescription, K::String, {308}),
    OSTREL_ROW(PP, LabelOffset, K::Double, {140}),
    OSTREL_DATA_ROW(DistanceValueSet, "ParameterValueSet"),
    OSTREL_DATA_ROW(AngleValueSet, "ParameterValueSet"),
};

using PSA = BlockPolarStretchAction;
// AngleOffset comes first at 140 and DistanceMultiplier second at 141, so copying these rows from
// the stretch action would swap the two values. Each boundary vertex takes a pair of codes: four
// vertices give 73 = 4 and then four pairs of 1011 and 1021. RotateBindings can be reached through
// its accessor but has no codes.
const PropertyDescriptor kPolarStretchProperties[] = {
    OSTREL_ROW(PSA, AngleOffset, K::Double, {140}),
    OSTREL_ROW(PSA, DistanceMultiplier, K::Double, {141}),
    {"Boundary", K::Sequence, {73}, R::Count, Accessor<&PSA::Boundary>(), "XY", {1011, 1021}},
    {"RotateBindings", K::Sequence, {}, R::None, Accessor<&PSA::RotateBindings>(), "Entity"},
    OSTREL_DATA_ROW(BaseConnection, "EvalConnection"),
    OSTREL_DATA_ROW(BaseXDeltaConnection, "EvalConnection"),
    OSTREL_DATA_ROW(BaseYDeltaConnection, "EvalConnection"),
    OSTREL_DATA_ROW(EndConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdatedBaseConnection, "EvalConnection"),
    OSTREL_DATA_ROW(UpdatedEndConnection, "EvalConnection"),
};

// Only the angle connection is added here. The base point and its two connections come from
// BlockActionBasePt.
const PropertyDescriptor kRotationActionProperties[] = {
    OSTREL_DATA_ROW(AngleDeltaConnection, "EvalConnection"),
};

using RP = BlockRotationParameter;
// Point reuses the triple starting at 1011 that Block2PtParameter gives to SecondPoint. The two
// are distinct properties under different markers.
const PropertyDescriptor kRotationParameterProperties[] = {
    OSTREL_ROW(RP, Label, K::String, {305}),
    OSTREL_ROW(RP, Description, K::String, {306}),
    OSTREL_ROW(RP, LabelOffset, K::Double, {140}),
    OSTREL_ROW(RP, Point, K::XYZ, OSTREL_XYZ(1011, 1021, 1031)),
    OSTREL_DATA_ROW(ValueSet, "ParameterValueSet"),
};

// ScaleType can be read and set through its accessor, but its code list is empty, so the table
// does not tie it to a group code.
const PropertyDescriptor kScaleActionProperties[] = {
    OSTREL_ROW(BlockScaleAction, ScaleType, K::Byte, {}),
    OSTREL_DATA_ROW(ScaleConnection, "EvalConnection"),
    OSTREL_DATA_ROW(XScaleConnection, "EvalConnection"),
    OSTREL_DATA_ROW(YScaleConnection, "EvalConnection"),
};

using SA = BlockStretchAction;
// This fills in the codes that StretchActionBase leaves open for the multiplier, the offset and
// the boundary. The boundary count is under 72 here and under 73 in the polar stretch action,
// while the vertex codes 1011 and 1021 are the same.
const PropertyDescriptor kStretchActionProperties[] = {
    OSTREL_ROW(SA, DistanceMultiplier, K::Double, {140}),
    OSTREL_ROW(SA, AngleOffset, K::Double, {141}),
    {"Boundary", K::Sequence, {72}, R::Count, Accessor<&SA::Boundary>(), "XY", {1011, 1021}},
    OSTREL_ROW(SA, UnknownFlag, K::Byte, {280}),
    OSTREL_DATA_ROW(EndXDeltaConnection, "EvalConnection"),
    OSTREL_DATA_ROW(EndYDeltaConnection, "EvalConnection"),
};

using VP = BlockVisibilityParameter;
using VisibilityEntitiesGetter = const EntityList &(VP::*)() const;
// The cast picks the const member function that returns const EntityList &. A bare &VP::Entities
// could not be resolved as a template argument if the name is overloaded. Entity handles are under
// 331 with their count under 93, unlike BlockAction, which uses 330 and 71. States gives a count
// code, 92, but no accessor and no item codes, so the table does not describe the contents of a
// state.
const PropertyDescriptor kVisibilityParameterProperties[] = {
    OSTREL_ROW(VP, Label, K::String, {301}),
    OSTREL_ROW(VP, Description, K::String, {302}),
    OSTREL_ROW(VP, Value281, K::Bool, {281}),
    OSTREL_ROW(VP, Value91, K::Bool, {91}),
    {"Entities", K::Sequence, {93}, R::Count,
     Accessor<static_cast<VisibilityEntitiesGetter>(&VP::Entities)>(), "Entity", {331},
     R::Handle},
    {"States", K::Sequence, {92}, R::Count, {}, "State"},
};

using XYP = BlockXYParameter;
// The Y member of each coded pair has the lower code: LabelY is 305 and LabelX 306, and
// LabelOffsetY is 140 and LabelOffsetX 141. Sorting the rows as X before Y without moving the
// codes along with the names would swap the two axes.
const PropertyDescriptor kXYParameterProperties[] = {
    OSTREL_ROW(XYP, LabelY, K::String, {305}),
    OSTREL_ROW(XYP, LabelX, K::String, {306}),
    OSTREL_ROW(XYP, DescriptionY, K::String, {307}),
    OSTREL_ROW(XYP, DescriptionX, K::String, {308}),
    OSTREL_ROW(XYP, LabelOffsetY, K::Double, {140}),
    OSTREL_ROW(XYP, LabelOffsetX, K::Double, {141}),
    OSTREL_DATA_ROW(ValueSetX, "ParameterValueSet"),
    OSTREL_DATA_ROW(ValueSetY, "ParameterValueSet"),
};

#undef OSTREL_ROW
#undef OSTREL_DATA_ROW
#undef OSTREL_XYZ

} // namespace

// Defines a class's DxfDescriptor() around a function-local static, so the descriptor is built
// once, on the first call, and the returned reference stays valid afterwards. The base is passed
// as a function address and not called, so building one descriptor does not require its base to be
// built first. Type is quoted for both the short and the full name, so it has to be the real class
// name and not an alias: BlockXYGrip gives "Ostrel.Objects.Evaluations.BlockXYGrip".
#define OSTREL_DESCRIPTOR(Type, DxfName, SubClass, Base, Rows)                                 \
    const ClassDescriptor &Type::DxfDescriptor()                                               \
    {                                                                                          \
        static const ClassDescriptor d{#Type, "Ostrel.Objects.Evaluations." #Type, DxfName,   \
                                       SubClass, &Base, Rows};                                 \
        return d;                                                                              \
    }
// The false is the counterpart of the true in StretchActionBase, which pairs it with a null
// marker. That entry is written out in parentheses because the comma inside its braces would
// otherwise split the macro argument.
#define OSTREL_MARKER(Marker) DxfSubClass{Marker, false}
// For grips that add no properties of their own but still have a marker and a DXF name. A C++
// array cannot have zero elements, so an empty span stands in for the table.
#define OSTREL_NO_ROWS std::span<const PropertyDescriptor>{}

// Levels that serve as bases for other expressions pass nullptr as their DXF name, and the
// concrete classes pass a string. Following the bases from BlockStretchAction gives
// StretchActionBase, BlockAction, BlockElement and EvaluationExpression, with a marker at each
// level but StretchActionBase. Names and markers must be kept letter for letter, since they do not
// always follow the class name: BlockRotationAction is "BLOCKROTATEACTION", BlockLookupGrip has
// "AcDbBlockLookUpGrip" and BlockGripLocationComponent has "AcDbBlockGripExpr".
OSTREL_DESCRIPTOR(EvaluationGraph, "ACAD_EVALUATION_GRAPH", OSTREL_MARKER("AcDbEvalGraph"),
                  NonGraphicalObjectDescriptor, kGraphProperties)
OSTREL_DESCRIPTOR(EvaluationExpression, nullptr, OSTREL_MARKER("AcDbEvalExpr"),
                  NonGraphicalObjectDescriptor, kExpressionProperties)
OSTREL_DESCRIPTOR(BlockElement, nullptr, OSTREL_MARKER("AcDbBlockElement"),
                  EvaluationExpression::DxfDescriptor, kElementProperties)
OSTREL_DESCRIPTOR(BlockParameter, nullptr, OSTREL_MARKER("AcDbBlockParameter"),
                  BlockElement::DxfDescriptor, kParameterProperties)
OSTREL_DESCRIPTOR(Block1PtParameter, nullptr, OSTREL_MARKER("AcDbBlock1PtParameter"),
                  BlockParameter::DxfDescriptor, k1PtParameterProperties)
OSTREL_DESCRIPTOR(Block2PtParameter, nullptr, OSTREL_MARKER("AcDbBlock2PtParameter"),
                  BlockParameter::DxfDescriptor, k2PtParameterProperties)
OSTREL_DESCRIPTOR(BlockAction, nullptr, OSTREL_MARKER("AcDbBlockAction"),
                  BlockElement::DxfDescriptor, kActionProperties)
OSTREL_DESCRIPTOR(BlockActionBasePt, nullptr, OSTREL_MARKER("AcDbBlockActionWithBasePt"),
                  BlockAction::DxfDescriptor, kActionBasePtProperties)
// No marker: its properties go under the derived class's marker.
OSTREL_DESCRIPTOR(StretchActionBase, nullptr, (DxfSubClass{nullptr, true}),
                  BlockAction::DxfDescriptor, kStretchBaseProperties)
OSTREL_DESCRIPTOR(BlockGrip, nullptr, OSTREL_MARKER("AcDbBlockGrip"),
                  BlockElement::DxfDescriptor, kGripProperties)

OSTREL_DESCRIPTOR(BlockAlignmentGrip, "BLOCKALIGNMENTGRIP", OSTREL_MARKER("AcDbBlockAlignmentGrip"),
                  BlockGrip::DxfDescriptor, kAlignmentGripProperties)
OSTREL_DESCRIPTOR(BlockAlignmentParameter, "BLOCKALIGNMENTPARAMETER",
                  OSTREL_MARKER("AcDbBlockAlignmentParameter"), Block2PtParameter::DxfDescriptor,
                  kAlignmentParameterProperties)
OSTREL_DESCRIPTOR(BlockArrayAction, "BLOCKARRAYACTION", OSTREL_MARKER("AcDbBlockArrayAction"),
                  BlockAction::DxfDescriptor, kArrayActionProperties)
OSTREL_DESCRIPTOR(BlockBasePointParameter, "BLOCKBASEPOINTPARAMETER",
                  OSTREL_MARKER("AcDbBlockBasepointParameter"), Block1PtParameter::DxfDescriptor,
                  kBasePointParameterProperties)
OSTREL_DESCRIPTOR(BlockFlipAction, "BLOCKFLIPACTION", OSTREL_MARKER("AcDbBlockFlipAction"),
                  BlockAction::DxfDescriptor, kFlipActionProperties)
OSTREL_DESCRIPTOR(BlockFlipGrip, "BLOCKFLIPGRIP", OSTREL_MARKER("AcDbBlockFlipGrip"),
                  BlockGrip::DxfDescriptor, kFlipGripProperties)
OSTREL_DESCRIPTOR(BlockFlipParameter, "BLOCKFLIPPARAMETER", OSTREL_MARKER("AcDbBlockFlipParameter"),
                  Block2PtParameter::DxfDescriptor, kFlipParameterProperties)
OSTREL_DESCRIPTOR(BlockGripLocationComponent, "BLOCKGRIPLOCATIONCOMPONENT",
                  OSTREL_MARKER("AcDbBlockGripExpr"), EvaluationExpression::DxfDescriptor,
                  kGripLocationProperties)
OSTREL_DESCRIPTOR(BlockLinearGrip, "BLOCKLINEARGRIP", OSTREL_MARKER("AcDbBlockLinearGrip"),
                  BlockGrip::DxfDescriptor, kLinearGripProperties)
OSTREL_DESCRIPTOR(BlockLinearParameter, "BLOCKLINEARPARAMETER",
                  OSTREL_MARKER("AcDbBlockLinearParameter"), Block2PtParameter::DxfDescriptor,
                  kLinearParameterProperties)
OSTREL_DESCRIPTOR(BlockLookupAction, "BLOCKLOOKUPACTION", OSTREL_MARKER("AcDbBlockLookupAction"),
                  BlockAction::DxfDescriptor, kLookupActionProperties)
OSTREL_DESCRIPTOR(BlockLookupGrip, "BLOCKLOOKUPGRIP", OSTREL_MARKER("AcDbBlockLookUpGrip"),
                  BlockGrip::DxfDescriptor, OSTREL_NO_ROWS)
OSTREL_DESCRIPTOR(BlockLookupParameter, "BLOCKLOOKUPPARAMETER",
                  OSTREL_MARKER("AcDbBlockLookUpParameter"), Block1PtParameter::DxfDescriptor,
                  kLookupParameterProperties)
OSTREL_DESCRIPTOR(BlockMoveAction, "BLOCKMOVEACTION", OSTREL_MARKER("AcDbBlockMoveAction"),
                  BlockAction::DxfDescriptor, kMoveActionProperties)
OSTREL_DESCRIPTOR(BlockPointParameter, "BLOCKPOINTPARAMETER",
                  OSTREL_MARKER("AcDbBlockPointParameter"), Block1PtParameter::DxfDescriptor,
                  kPointParameterProperties)
OSTREL_DESCRIPTOR(BlockPolarGrip, "BLOCKPOLARGRIP", OSTREL_MARKER("AcDbBlockPolarGrip"),
                  BlockGrip::DxfDescriptor, OSTREL_NO_ROWS)
OSTREL_DESCRIPTOR(BlockPolarParameter, "BLOCKPOLARPARAMETER",
                  OSTREL_MARKER("AcDbBlockPolarParameter"), Block2PtParameter::DxfDescriptor,
                  kPolarParameterProperties)
OSTREL_DESCRIPTOR(BlockPolarStretchAction, "BLOCKPOLARSTRETCHACTION",
                  OSTREL_MARKER("AcDbBlockPolarStretchAction"), StretchActionBase::DxfDescriptor,
                  kPolarStretchProperties)
OSTREL_DESCRIPTOR(BlockRotationAction, "BLOCKROTATEACTION", OSTREL_MARKER("AcDbBlockRotationAction"),
                  BlockActionBasePt::DxfDescriptor, kRotationActionProperties)
OSTREL_DESCRIPTOR(BlockRotationGrip, "BLOCKROTATIONGRIP", OSTREL_MARKER("AcDbBlockRotationGrip"),
                  BlockGrip::DxfDescriptor, OSTREL_NO_ROWS)
OSTREL_DESCRIPTOR(BlockRotationParameter, "BLOCKROTATIONPARAMETER",
                  OSTREL_MARKER("AcDbBlockRotationParameter"), Block2PtParameter::DxfDescriptor,
                  kRotationParameterProperties)
OSTREL_DESCRIPTOR(BlockScaleAction, "BLOCKSCALEACTION", OSTREL_MARKER("AcDbBlockScaleAction"),
                  BlockActionBasePt::DxfDescriptor, kScaleActionProperties)
OSTREL_DESCRIPTOR(BlockStretchAction, "BLOCKSTRETCHACTION", OSTREL_MARKER("AcDbBlockStretchAction"),
                  StretchActionBase::DxfDescriptor, kStretchActionProperties)
OSTREL_DESCRIPTOR(BlockVisibilityGrip, "BLOCKVISIBILITYGRIP",
                  OSTREL_MARKER("AcDbBlockVisibilityGrip"), BlockGrip::DxfDescriptor,
                  OSTREL_NO_ROWS)
OSTREL_DESCRIPTOR(BlockVisibilityParameter, "BLOCKVISIBILITYPARAMETER",
                  OSTREL_MARKER("AcDbBlockVisibilityParameter"), Block1PtParameter::DxfDescriptor,
                  kVisibilityParameterProperties)
OSTREL_DESCRIPTOR(BlockXYGrip, "BLOCKXYGRIP", OSTREL_MARKER("AcDbBlockXYGrip"),
                  BlockGrip::DxfDescriptor, OSTREL_NO_ROWS)
OSTREL_DESCRIPTOR(BlockXYParameter, "BLOCKXYPARAMETER", OSTREL_MARKER("AcDbBlockXYParameter"),
                  Block2PtParameter::DxfDescriptor, kXYParameterProperties)

#undef OSTREL_DESCRIPTOR
#undef OSTREL_MARKER
#undef OSTREL_NO_ROWS

} // namespace ostrel::document
