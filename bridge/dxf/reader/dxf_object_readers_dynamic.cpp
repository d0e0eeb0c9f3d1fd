// Routines of dynamic blocks: the evaluation graph, the expression part every element shares,
// the sub-records of elements (connections, value sets, visibility states), and the readers of
// parameters, actions, grips, grip location components and representation data.
//
// The element readers form a chain that follows the class tree: each takes its own groups,
// then offers the group to the class map of its marker, then hands it to the reader of its
// base class; the chain ends at the expression reader.
#include <algorithm>

#include "document/annotation_context.h"
#include "document/evaluation_graph.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "io/cad_exception.h"
#include "io/templates/dynamic_block_templates.h"

namespace ostrel::dxf {

using document::DxfMap;
using document::EvalConnection;
using io::CadTemplate;

namespace {

// The cast is unchecked, so T must be the class of the object in the template or one of its bases.
// Each reader in the chain asks for its own level of the class tree, which holds as long as a
// reader is given a template made for that class or for one derived from it.
template <class T> T &objectOf(CadTemplate &tmpl) { return static_cast<T &>(*tmpl.CadObject); }

} // namespace

// ---- Sub-records ------------------------------------------------------------------------------

bool DxfObjectsSectionReader::assignFromCurrentMap(CadTemplate &tmpl, const DxfMap &map)
{
    // Uses the map of the marker being read at the moment instead of a marker named by the caller.
    // Before the first marker there is nothing to look up, and a marker without a class map gives
    // a null pointer; both yield false, so the group passes on to the next reader in the chain.
    if (currentSubclass.empty()) return false;
    const document::DxfClassMap *classMap = map.FindSubClass(currentSubclass);
    return classMap && tryAssignCurrentValue(*tmpl.CadObject, *classMap);
}

// Takes two adjacent groups, starting on the one the reader already stands on, and leaves the
// reader on the second. Callers therefore return true without setting lockPointer. The group codes
// are not looked at: the order of the two is known solely from nameFirst, so a wrong flag would
// read the name as a number.
EvalConnection DxfObjectsSectionReader::readEvalConnection(bool nameFirst)
{
    EvalConnection connection;
    if (nameFirst) {
        connection.Name = _reader.ValueAsString();
        _reader.ReadNext();
        connection.Id = _reader.ValueAsInt();
    } else {
        connection.Id = _reader.ValueAsInt();
        _reader.ReadNext();
        connection.Name = _reader.ValueAsString();
    }
    return connection;
}

void DxfObjectsSectionReader::readEvalParameterProperty(document::EvalParameterProperty &property)
{
    // The current group holds the count, and each connection after it takes two groups, id then
    // name. A count of 2 reads four more groups and ends on the second name; a count of 0 reads
    // nothing and stays on the count. Connections are appended to those the property already has.
    const int16_t n = _reader.ValueAsShort();
    for (int16_t i = 0; i < n; ++i) {
        _reader.ReadNext();
        property.Connections.push_back(readEvalConnection(false));
    }
}

// Reads a run of groups by position, without looking at their codes: type, minimum, maximum,
// increment, a count and that many allowed values. On entry the reader stands on the text group
// that the caller matched, such as 307, 309 or 410. It ends on the last group used, which is the
// count itself when there are no allowed values, so the caller does not set lockPointer.
document::ParameterValueSet DxfObjectsSectionReader::readParameterValueSet()
{
    document::ParameterValueSet set;
    // The first group is a text that names nothing.
    _reader.ReadNext();
    set.Type = static_cast<document::ParameterValueSetType>(_reader.ValueAsInt());
    _reader.ReadNext();
    set.Minimum = _reader.ValueAsDouble();
    _reader.ReadNext();
    set.Maximum = _reader.ValueAsDouble();
    _reader.ReadNext();
    set.Increment = _reader.ValueAsDouble();
    _reader.ReadNext();
    const int32_t n = _reader.ValueAsInt();
    for (int32_t i = 0; i < n; ++i) {
        _reader.ReadNext();
        set.AllowedValues.push_back(_reader.ValueAsDouble());
    }
    return set;
}

// Collects one visibility state from a name (303) and two counted handle lists (94 and 95) that
// may come in any order. There are two ways to end, and the flag tells them apart: false means the
// reader stands on the last group of this state, true means it stands on a group that the state
// did not use and that somebody else still has to read.
io::CadBlockVisibilityParameterTemplate::StateTemplate DxfObjectsSectionReader::readState(bool &stoppedOnForeignGroup)
{
    io::CadBlockVisibilityParameterTemplate::StateTemplate state;
    stoppedOnForeignGroup = false;
    // The groups still awaited. A code that has been seen is overwritten with -1, so a repeated
    // 303 does not lower the count a second time and cannot end the state before both lists have
    // arrived.
    int expected[] = {303, 94, 95};
    int remaining = 3;
    if (_reader.Code() == 0) {
        stoppedOnForeignGroup = true;
        return state;
    }
    for (;;) {
        const int code = _reader.Code();
        for (int &e : expected)
            if (e == code) {
                e = -1;
                --remaining;
            }
        switch (code) {
        case 303: state.State.Name = _reader.ValueAsString(); break;
        case 94:
        case 95: {
            io::HandleSet &handles = code == 94 ? state.EntityHandles : state.ExpressionHandles;
            // The count is followed by that many handles, which are consumed here. They never
            // reach the switch above, so their own group codes do not matter.
            const int32_t n = _reader.ValueAsInt();
            for (int32_t i = 0; i < n; ++i) {
                _reader.ReadNext();
                handles.Add(_reader.ValueAsHandle());
            }
            break;
        }
        default:
            // What has been read so far is returned as a partial state. The reader is not moved,
            // because this group may be the start of the next state or belong to the parameter.
            stoppedOnForeignGroup = true;
            return state;
        }
        // Checked before moving on, so a complete state ends on its own last group. With the order
        // 303, 94, 95 that is the last handle of the 95 list, or the 95 itself if its count is 0.
        if (remaining == 0) return state;
        _reader.ReadNext();
        if (_reader.Code() == 0) {
            stoppedOnForeignGroup = true;
            return state;
        }
    }
}

// ---- Graph, expression and lookup action ---------------------------------------------------------

bool DxfObjectsSectionReader::readEvaluationGraph(CadTemplate &tmpl, DxfMap &map)
{
    auto &graphTemplate = static_cast<io::CadEvaluationGraphTemplate &>(tmpl);
    auto &graph = objectOf<document::EvaluationGraph>(tmpl);
    switch (_reader.Code()) {
    case 91:
        // Takes all consecutive nodes in one go. The 93, 95 and 92 groups inside a node must be
        // used up here, since a 92 that came back to the switch would be taken for the start of an
        // edge. The node's expression is kept as a handle in the node template, beside the graph's
        // own node.
        while (_reader.Code() == 91) {
            io::CadEvaluationGraphTemplate::GraphNodeTemplate node(graph.CreateNode());
            node.Node->Index = _reader.ValueAsInt();
            _reader.ExpectedCode(93);
            node.Node->Flags = static_cast<document::EvaluationGraph::NodeFlags>(_reader.ValueAsInt());
            _reader.ExpectedCode(95);
            node.Node->Id = _reader.ValueAsInt();
            _reader.ExpectedCode(360);
            node.ExpressionHandle = _reader.ValueAsHandle();
            _reader.ExpectedCode(92);
            // The four data values share code 92, so nothing but their position tells them apart.
            node.Node->Data1 = _reader.ValueAsInt();
            _reader.ExpectedCode(92);
            node.Node->Data2 = _reader.ValueAsInt();
            _reader.ExpectedCode(92);
            node.Node->Data3 = _reader.ValueAsInt();
            _reader.ExpectedCode(92);
            node.Node->Data4 = _reader.ValueAsInt();
            _reader.ReadNext();
            graphTemplate.NodeTemplates.push_back(std::move(node));
        }
        // The loop ends on the first group that is not a 91, which nobody has read yet, often the
        // 92 of the first edge. The lock keeps the section loop from stepping over it.
        lockPointer = true;
        return true;
    case 92:
        // An edge is 92, 93, 94, two 91 groups and five more 92 groups. The 91 groups are the from
        // and to node indexes in that order and must be read here, because in the switch a 91
        // starts a node. After the fifth data value one more step decides: another 92 is a new
        // edge, anything else ends the list.
        while (_reader.Code() == 92) {
            document::EvaluationGraph::Edge edge;
            edge.Index = _reader.ValueAsInt();
            _reader.ExpectedCode(93);
            edge.Flags = _reader.ValueAsInt();
            _reader.ExpectedCode(94);
            edge.TrackedCount = _reader.ValueAsInt();
            _reader.ExpectedCode(91);
            edge.FromNodeIndex = _reader.ValueAsInt();
            _reader.ExpectedCode(91);
            edge.ToNodeIndex = _reader.ValueAsInt();
            int32_t *data[] = {&edge.Data1, &edge.Data2, &edge.Data3, &edge.Data4, &edge.Data5};
            for (int32_t *d : data) {
                _reader.ExpectedCode(92);
                *d = _reader.ValueAsInt();
            }
            _reader.ReadNext();
            graph.Edges().push_back(edge);
        }
        // As with the nodes, the reader is already one group past the last edge, and that group
        // has still to be handled.
        lockPointer = true;
        return true;
    default:
        return assignFromMap(tmpl, map, "AcDbEvalGraph");
    }
}

bool DxfObjectsSectionReader::readEvaluationExpression(CadTemplate &tmpl, DxfMap &map)
{
    // The result takes three groups: the 1, a number giving the group code of the value, and the
    // value. If the second group holds 40 and the third a real number, the pair becomes (40, that
    // number). The code in the pair comes from the second group, not from the code the third one
    // was read under.
    if (_reader.Code() == 1) {
        _reader.ReadNext();
        const auto code = static_cast<document::DxfCode>(_reader.ValueAsInt());
        _reader.ReadNext();
        objectOf<document::EvaluationExpression>(tmpl).SetEvaluatedValue(document::DxfValuePair(code, _reader.Value()));
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbEvalExpr");
}

bool DxfObjectsSectionReader::readLookupAction(CadTemplate &tmpl, DxfMap &map)
{
    auto &lookup = static_cast<io::CadBlockLookupActionTemplate &>(tmpl);
    switch (_reader.Code()) {
    case 92:
        lookup.NumberOfRows = _reader.ValueAsInt();
        return true;
    case 93:
        lookup.NumberOfColumns = _reader.ValueAsInt();
        return true;
    // Cell texts are gathered in one flat list in file order, next to the row and column counts.
    // Nothing is split into rows here, so the order of the list has to be kept.
    case 302:
        lookup.RowValues.push_back(_reader.ValueAsString());
        return true;
    case 301:
        return true;
    // One 303 opens a column and the seven groups after it are read in fixed order. Reading them
    // here also keeps the 94, 95 and 304 groups from being offered to the class maps or the action
    // readers. The reader ends on the 304, a group already used, so no lock is needed.
    case 303: {
        document::BlockLookupAction::ColumnData column;
        _reader.ExpectedCode(94);
        column.NodeId = _reader.ValueAsInt();
        _reader.ExpectedCode(95);
        column.ValueType = _reader.ValueAsInt();
        _reader.ExpectedCode(96);
        column.Type = _reader.ValueAsInt();
        _reader.ExpectedCode(282);
        column.IsLookupProperty = _reader.ValueAsShort() == 1;
        _reader.ExpectedCode(305);
        column.UnmatchedName = _reader.ValueAsString();
        _reader.ExpectedCode(281);
        column.IsReadOnly = _reader.ValueAsShort() == 0;
        _reader.ExpectedCode(304);
        column.ConnectionName = _reader.ValueAsString();
        auto &action = objectOf<document::BlockLookupAction>(tmpl);
        // This is a copy of the list, so the new column takes effect when the extended copy is set
        // again. Columns read earlier are kept, and file order is preserved.
        auto columns = action.Columns();
        columns.push_back(std::move(column));
        action.SetColumns(std::move(columns));
        return true;
    }
    default:
        return assignFromMap(tmpl, map, "AcDbBlockLookupAction") || readBlockAction(tmpl, map);
    }
}

// ---- The bases of the chain ------------------------------------------------------------------------

bool DxfObjectsSectionReader::readBlockElement(CadTemplate &tmpl, DxfMap &map)
{
    // The element part repeats 98 and 99 with fixed values (33, 329): the expression keeps its own.
    const int code = _reader.Code();
    // The test on the marker matters: under any other marker 98 and 99 go on to the maps and from
    // there to the expression reader.
    if (currentSubclass == "AcDbBlockElement" && (code == 98 || code == 99)) return true;
    return assignFromMap(tmpl, map, "AcDbBlockElement") || readEvaluationExpression(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockParameter(CadTemplate &tmpl, DxfMap &map)
{
    return assignFromMap(tmpl, map, "AcDbBlockParameter") || readBlockElement(tmpl, map);
}

bool DxfObjectsSectionReader::readBlock1PtParameter(CadTemplate &tmpl, DxfMap &map)
{
    auto &parameter = objectOf<document::Block1PtParameter>(tmpl);
    switch (_reader.Code()) {
    case 170: {
        // The property is copied, extended and set back. Starting from the present value instead
        // of an empty one keeps the fields that are not read here.
        auto property = parameter.DisplacementX();
        readEvalParameterProperty(property);
        parameter.SetDisplacementX(std::move(property));
        return true;
    }
    case 171: {
        auto property = parameter.DisplacementY();
        readEvalParameterProperty(property);
        parameter.SetDisplacementY(std::move(property));
        return true;
    }
    default:
        return assignFromMap(tmpl, map, "AcDbBlock1PtParameter") || readBlockParameter(tmpl, map);
    }
}

bool DxfObjectsSectionReader::readBlock2PtParameter(CadTemplate &tmpl, DxfMap &map)
{
    auto &parameter = objectOf<document::Block2PtParameter>(tmpl);
    using Getter = document::EvalParameterProperty (document::Block2PtParameter::*)() const;
    using Setter = void (document::Block2PtParameter::*)(document::EvalParameterProperty);
    // The four displacement cases differ just in which property they touch, so they pick a getter
    // and setter pair and share the code below the switch. Code 171 is the X of the first point
    // here but the Y displacement in the one-point reader; the two do not clash because both
    // readers go straight to readBlockParameter and never through each other.
    Getter get = nullptr;
    Setter set = nullptr;
    switch (_reader.Code()) {
    case 91: {
        auto ids = parameter.GripIds();
        // Each 91 carries a single grip id, and repeated groups build up the list in file order.
        ids.push_back(_reader.ValueAsLong());
        parameter.SetGripIds(std::move(ids));
        return true;
    }
    case 171:
        get = &document::Block2PtParameter::FirstPointDisplacementX;
        set = &document::Block2PtParameter::SetFirstPointDisplacementX;
        break;
    case 172:
        get = &document::Block2PtParameter::FirstPointDisplacementY;
        set = &document::Block2PtParameter::SetFirstPointDisplacementY;
        break;
    case 173:
        get = &document::Block2PtParameter::SecondPointDisplacementX;
        set = &document::Block2PtParameter::SetSecondPointDisplacementX;
        break;
    case 174:
        get = &document::Block2PtParameter::SecondPointDisplacementY;
        set = &document::Block2PtParameter::SetSecondPointDisplacementY;
        break;
    default:
        // The map of the current marker is used, not a fixed one, so a code found in several parts
        // of the object is assigned according to the part it stands in. This also serves derived
        // parameters, whose marker differs from that of the two-point part.
        return assignFromCurrentMap(tmpl, map) || readBlockParameter(tmpl, map);
    }
    // Both pointers are set at this point, since the cases that leave them null have returned.
    auto property = (parameter.*get)();
    readEvalParameterProperty(property);
    (parameter.*set)(std::move(property));
    return true;
}

bool DxfObjectsSectionReader::readBlockAction(CadTemplate &tmpl, DxfMap &map)
{
    auto &action = objectOf<document::BlockAction>(tmpl);
    switch (_reader.Code()) {
    case 71: {
        auto &handles = static_cast<io::CadBlockActionTemplate &>(tmpl).EntityHandles;
        // The 71 is a count followed by that many entity handles. The handles go to the template,
        // not to the action. The reader ends on the last handle, or on the 71 if the count is 0.
        const int32_t n = _reader.ValueAsInt();
        for (int32_t i = 0; i < n; ++i) {
            _reader.ReadNext();
            handles.Add(_reader.ValueAsHandle());
        }
        return true;
    }
    case 91:
        // The ids of the parameters the action follows (their count is the 70 before them).
        if (currentSubclass == "AcDbBlockAction") {
            // Under another marker the same code is left to the class maps and the element reader,
            // so a 91 from a different part does not end up among the parameter ids.
            auto ids = action.ParametersIds();
            ids.push_back(_reader.ValueAsInt());
            action.SetParametersIds(std::move(ids));
            return true;
        }
        break;
    default:
        break;
    }
    return assignFromMap(tmpl, map, "AcDbBlockAction") || readBlockElement(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockActionBasePt(CadTemplate &tmpl, DxfMap &map)
{
    auto &action = objectOf<document::BlockActionBasePt>(tmpl);
    const int code = _reader.Code();
    if (code == 92 || code == 93 || code == 301 || code == 302) {
        // Codes 92 and 301 are the id and name of the X connection, 93 and 302 those of the Y
        // connection. Each group changes one field of a copy that is then set back, so id and name
        // may arrive apart and in either order without erasing one another.
        const bool x = code == 92 || code == 301;
        EvalConnection connection = x ? action.UpdateBaseXConnection() : action.UpdateBaseYConnection();
        if (code < 300)
            connection.Id = _reader.ValueAsInt();
        else
            connection.Name = _reader.ValueAsString();
        if (x)
            action.SetUpdateBaseXConnection(connection);
        else
            action.SetUpdateBaseYConnection(connection);
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbBlockActionWithBasePt") || readBlockAction(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockGrip(CadTemplate &tmpl, DxfMap &map)
{
    return assignFromMap(tmpl, map, "AcDbBlockGrip") || readBlockElement(tmpl, map);
}

// ---- Parameters ------------------------------------------------------------------------------------

bool DxfObjectsSectionReader::readBlockPointParameter(CadTemplate &tmpl, DxfMap &map)
{
    return assignFromMap(tmpl, map, "AcDbBlockPointParameter") || readBlock1PtParameter(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockLookupParameter(CadTemplate &tmpl, DxfMap &map)
{
    return assignFromMap(tmpl, map, "AcDbBlockLookUpParameter") || readBlock1PtParameter(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockBasePointParameter(CadTemplate &tmpl, DxfMap &map)
{
    return assignFromMap(tmpl, map, "AcDbBlockBasepointParameter") || readBlock1PtParameter(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockVisibilityParameter(CadTemplate &tmpl, DxfMap &map)
{
    auto &visibility = static_cast<io::CadBlockVisibilityParameterTemplate &>(tmpl);
    const int code = _reader.Code();
    if (code == 92) {
        const int32_t n = _reader.ValueAsInt();
        bool stopped = false;
        for (int32_t i = 0; i < n; ++i) {
            // A state that stopped on a group it did not use hands that group to the next one.
            if (!stopped) _reader.ReadNext();
            // The state is stored even if it was cut short. With a count of 2, a first state that
            // is complete leaves the reader on its last group and the loop steps forward; one that
            // stopped early leaves the reader on an unread group, and the second state starts
            // right there.
            visibility.StateTemplates.push_back(readState(stopped));
            // A group code of 0 begins the next object, so no further states can follow whatever
            // the count says.
            if (stopped && _reader.Code() == 0) break;
        }
        // This reflects the last state read. If it was complete, its final group is used up and
        // the section loop may advance; if not, the current group still has to be read by someone,
        // at the latest as the 0 of the next object.
        if (stopped) lockPointer = true;
        return true;
    }
    // The marker is checked because a 93 elsewhere in the object is to be offered to the maps and
    // base readers instead of being read as a handle count.
    if (code == 93 && currentSubclass == "AcDbBlockVisibilityParameter") {
        const int32_t n = _reader.ValueAsInt();
        for (int32_t i = 0; i < n; ++i) {
            _reader.ReadNext();
            visibility.EntityHandles.push_back(_reader.ValueAsHandle());
        }
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbBlockVisibilityParameter") || readBlock1PtParameter(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockLinearParameter(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 307) {
        objectOf<document::BlockLinearParameter>(tmpl).SetValueSet(readParameterValueSet());
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbBlockLinearParameter") || readBlock2PtParameter(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockPolarParameter(CadTemplate &tmpl, DxfMap &map)
{
    auto &parameter = objectOf<document::BlockPolarParameter>(tmpl);
    switch (_reader.Code()) {
    // Both value sets have the same layout and share one reader; the code of the opening text
    // tells distance (309) from angle (410). The XY parameter uses the same two codes for its Y
    // and X sets.
    case 309: parameter.SetDistanceValueSet(readParameterValueSet()); return true;
    case 410: parameter.SetAngleValueSet(readParameterValueSet()); return true;
    default: return assignFromCurrentMap(tmpl, map) || readBlock2PtParameter(tmpl, map);
    }
}

bool DxfObjectsSectionReader::readBlockRotationParameter(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 307) {
        objectOf<document::BlockRotationParameter>(tmpl).SetValueSet(readParameterValueSet());
        return true;
    }
    return assignFromCurrentMap(tmpl, map) || readBlock2PtParameter(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockXYParameter(CadTemplate &tmpl, DxfMap &map)
{
    auto &parameter = objectOf<document::BlockXYParameter>(tmpl);
    switch (_reader.Code()) {
    case 309: parameter.SetValueSetY(readParameterValueSet()); return true;
    case 410: parameter.SetValueSetX(readParameterValueSet()); return true;
    default: return assignFromMap(tmpl, map, "AcDbBlockXYParameter") || readBlock2PtParameter(tmpl, map);
    }
}

bool DxfObjectsSectionReader::readBlockFlipParameter(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 309) {
        // In this pair the name comes first, under the 309, and the id follows, the reverse of the
        // connections in the action readers.
        objectOf<document::BlockFlipParameter>(tmpl).SetUpdatedFlipConnection(readEvalConnection(true));
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbBlockFlipParameter") || readBlock2PtParameter(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockAlignmentParameter(CadTemplate &tmpl, DxfMap &map)
{
    return assignFromMap(tmpl, map, "AcDbBlockAlignmentParameter") || readBlock2PtParameter(tmpl, map);
}

// ---- Actions ---------------------------------------------------------------------------------------

namespace {

// One connection of four set field by field: codes `idCode`.. give the ids, `nameCode`.. the
// names.
template <class T>
bool setConnectionField(T &object, int code, int idCode, int nameCode,
                        std::optional<EvalConnection> (T::*const *getters)() const,
                        void (T::*const *setters)(std::optional<EvalConnection>), int count, const IDxfStreamReader &reader)
{
    // Turns a group code into a position in the getter and setter tables. With idCode 92, nameCode
    // 301 and count 4, code 94 gives index 2 as an id and code 302 gives index 1 as a name. Both
    // tables must hold at least count entries in the same order, and the two code ranges must not
    // overlap, since the id range is tested first.
    int index = -1;
    bool isName = false;
    if (code >= idCode && code < idCode + count) index = code - idCode;
    else if (code >= nameCode && code < nameCode + count) {
        index = code - nameCode;
        isName = true;
    }
    // The group is none of these connections; false lets the caller offer it to its map and base
    // reader.
    if (index < 0) return false;
    std::optional<EvalConnection> connection = (object.*getters[index])();
    // The first field to arrive creates the connection, and the second finds it and fills the
    // other half. Until then one half keeps its default.
    if (!connection) connection = EvalConnection{};
    if (isName)
        connection->Name = reader.ValueAsString();
    else
        connection->Id = reader.ValueAsInt();
    (object.*setters[index])(connection);
    return true;
}

} // namespace

bool DxfObjectsSectionReader::readBlockMoveAction(CadTemplate &tmpl, DxfMap &map)
{
    auto &action = objectOf<document::BlockMoveAction>(tmpl);
    switch (_reader.Code()) {
    // Here the name directly follows its id, so the pair is read at once. The name group never
    // comes back to the switch.
    case 92: action.SetXDeltaConnection(readEvalConnection(false)); return true;
    case 93: action.SetYDeltaConnection(readEvalConnection(false)); return true;
    default: return assignFromMap(tmpl, map, "AcDbBlockMoveAction") || readBlockAction(tmpl, map);
    }
}

bool DxfObjectsSectionReader::readBlockFlipAction(CadTemplate &tmpl, DxfMap &map)
{
    using A = document::BlockFlipAction;
    // The order of the entries is the order of the group codes: 92 and 301 belong to the first, 95
    // and 304 to the last. Reordering one table without the other would read one connection and
    // overwrite another.
    static std::optional<EvalConnection> (A::*const getters[])() const = {
        &A::FlipConnection, &A::UpdatedFlipConnection, &A::UpdatedBaseConnection, &A::UpdatedEndConnection};
    static void (A::*const setters[])(std::optional<EvalConnection>) = {
        &A::SetFlipConnection, &A::SetUpdatedFlipConnection, &A::SetUpdatedBaseConnection,
        &A::SetUpdatedEndConnection};
    if (setConnectionField(objectOf<A>(tmpl), _reader.Code(), 92, 301, getters, setters, 4, _reader)) return true;
    return assignFromMap(tmpl, map, "AcDbBlockFlipAction") || readBlockAction(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockArrayAction(CadTemplate &tmpl, DxfMap &map)
{
    using A = document::BlockArrayAction;
    static std::optional<EvalConnection> (A::*const getters[])() const = {
        &A::BaseConnection, &A::EndConnection, &A::UpdatedBaseConnection, &A::UpdatedEndConnection};
    static void (A::*const setters[])(std::optional<EvalConnection>) = {
        &A::SetBaseConnection, &A::SetEndConnection, &A::SetUpdatedBaseConnection, &A::SetUpdatedEndConnection};
    // Same code ranges as the flip action but other connections: 92 and 301 are the base, 93 and
    // 302 the end, then the updated base and updated end.
    if (setConnectionField(objectOf<A>(tmpl), _reader.Code(), 92, 301, getters, setters, 4, _reader)) return true;
    return assignFromMap(tmpl, map, "AcDbBlockArrayAction") || readBlockAction(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockRotationAction(CadTemplate &tmpl, DxfMap &map)
{
    if (_reader.Code() == 94) {
        objectOf<document::BlockRotationAction>(tmpl).SetAngleDeltaConnection(readEvalConnection(false));
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbBlockRotationAction") || readBlockActionBasePt(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockScaleAction(CadTemplate &tmpl, DxfMap &map)
{
    using A = document::BlockScaleAction;
    static std::optional<EvalConnection> (A::*const getters[])() const = {&A::ScaleConnection, &A::XScaleConnection,
                                                                          &A::YScaleConnection};
    static void (A::*const setters[])(std::optional<EvalConnection>) = {
        &A::SetScaleConnection, &A::SetXScaleConnection, &A::SetYScaleConnection};
    // The ids start at 94 and the names at 303 because 92, 93, 301 and 302 belong to the base
    // point reader further down the chain. A 95 or a 304 thus sets the X scale connection. Ranges
    // starting lower would take the base point groups away from that reader.
    if (setConnectionField(objectOf<A>(tmpl), _reader.Code(), 94, 303, getters, setters, 3, _reader)) return true;
    return assignFromMap(tmpl, map, "AcDbBlockScaleAction") || readBlockActionBasePt(tmpl, map);
}

// The count is in points, not groups: a count of 4 reads eight groups, X and Y in turn. Points are
// added to what the vector already holds.
void DxfObjectsSectionReader::readStretchBoundary(std::vector<math::XY> &boundary)
{
    const int32_t n = _reader.ValueAsInt();
    for (int32_t i = 0; i < n; ++i) {
        math::XY point;
        _reader.ReadNext();
        point.X = _reader.ValueAsDouble();
        _reader.ReadNext();
        point.Y = _reader.ValueAsDouble();
        boundary.push_back(point);
    }
}

// Reads nested counted lists: the number of bindings, then for each a handle, a number of indexes
// and the indexes. One binding with the indexes 0 and 3 takes four groups after the outer count.
// An inner count of 0 still yields a binding, with no indexes.
void DxfObjectsSectionReader::readStretchBindings(io::CadStretchActionBaseTemplate &tmpl)
{
    const int32_t n = _reader.ValueAsInt();
    for (int32_t i = 0; i < n; ++i) {
        _reader.ReadNext();
        const uint64_t handle = _reader.ValueAsHandle();
        _reader.ReadNext();
        document::StretchEntityBind bind;
        const int32_t m = _reader.ValueAsInt();
        for (int32_t j = 0; j < m; ++j) {
            _reader.ReadNext();
            bind.PointIndexes.push_back(_reader.ValueAsInt());
        }
        // A handle bound twice is a duplicate key.
        tmpl.Bindings.Add(handle, std::move(bind));
    }
}

// The layout matches that of the bindings, with a node id in place of the handle. The entries go
// into a list instead of a keyed map, so an id that appears twice gives two entries.
void DxfObjectsSectionReader::readStretchNodes(document::StretchActionBase &action)
{
    auto nodes = action.StretchNodes();
    const int32_t n = _reader.ValueAsInt();
    for (int32_t i = 0; i < n; ++i) {
        _reader.ReadNext();
        const int32_t id = _reader.ValueAsInt();
        _reader.ReadNext();
        const int32_t m = _reader.ValueAsInt();
        std::vector<int32_t> indexes;
        for (int32_t j = 0; j < m; ++j) {
            _reader.ReadNext();
            indexes.push_back(_reader.ValueAsInt());
        }
        nodes.emplace_back(id, std::move(indexes));
    }
    action.SetStretchNodes(std::move(nodes));
}

bool DxfObjectsSectionReader::readBlockStretchAction(CadTemplate &tmpl, DxfMap &map)
{
    auto &action = objectOf<document::BlockStretchAction>(tmpl);
    switch (_reader.Code()) {
    // The counted lists must be consumed as a whole by their helpers. If one stopped early, its
    // remaining groups would return to this switch and be matched by code as if they were fields
    // of the action.
    case 72: {
        auto boundary = action.Boundary();
        readStretchBoundary(boundary);
        action.SetBoundary(std::move(boundary));
        return true;
    }
    case 73: readStretchBindings(static_cast<io::CadStretchActionBaseTemplate &>(tmpl)); return true;
    case 75: readStretchNodes(action); return true;
    case 92: action.SetEndXDeltaConnection(readEvalConnection(false)); return true;
    case 93: action.SetEndYDeltaConnection(readEvalConnection(false)); return true;
    default: return assignFromMap(tmpl, map, "AcDbBlockStretchAction") || readBlockAction(tmpl, map);
    }
}

bool DxfObjectsSectionReader::readBlockPolarStretchAction(CadTemplate &tmpl, DxfMap &map)
{
    auto &polar = static_cast<io::CadPolarStretchActionTemplate &>(tmpl);
    auto &action = objectOf<document::BlockPolarStretchAction>(tmpl);
    using A = document::BlockPolarStretchAction;
    // Filled in by the connection cases alone. The others return inside the switch, so the pointer
    // is never null when it is called below.
    void (A::*set)(std::optional<EvalConnection>) = nullptr;
    switch (_reader.Code()) {
    // The codes are shifted against the plain stretch action: 72 lists selection handles here,
    // while the boundary is 73, the bindings 74 and the nodes 78. The two switches cannot be
    // merged, although they share the list helpers.
    case 72: {
        const int32_t n = _reader.ValueAsInt();
        for (int32_t i = 0; i < n; ++i) {
            _reader.ReadNext();
            polar.SelectionHandles.push_back(_reader.ValueAsHandle());
        }
        return true;
    }
    case 73: {
        auto boundary = action.Boundary();
        readStretchBoundary(boundary);
        action.SetBoundary(std::move(boundary));
        return true;
    }
    case 74: readStretchBindings(polar); return true;
    // Taken and dropped, so it reaches neither the class map nor the base readers.
    case 77: return true;
    case 78: readStretchNodes(action); return true;
    case 92: set = &A::SetBaseXDeltaConnection; break;
    case 93: set = &A::SetBaseYDeltaConnection; break;
    case 94: set = &A::SetBaseConnection; break;
    case 95: set = &A::SetEndConnection; break;
    case 96: set = &A::SetUpdatedBaseConnection; break;
    case 97: set = &A::SetUpdatedEndConnection; break;
    default: return assignFromMap(tmpl, map, "AcDbBlockPolarStretchAction") || readBlockAction(tmpl, map);
    }
    (action.*set)(readEvalConnection(false));
    return true;
}

// ---- Grips, grip location components, representation data --------------------------------------

bool DxfObjectsSectionReader::readBlockGripSubclass(CadTemplate &tmpl, DxfMap &map)
{
    // One reader serves grip classes that add no groups needing special handling. Their fields are
    // found through the current marker, and what that map does not know goes on to the common grip
    // part.
    return assignFromCurrentMap(tmpl, map) || readBlockGrip(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockGripLocationComponent(CadTemplate &tmpl, DxfMap &map)
{
    // The 91 is the id and the next group the name. Groups not taken here go directly to the
    // expression reader, without passing through the element or grip readers, so the 98 and 99
    // rule of the element part does not apply.
    if (_reader.Code() == 91) {
        objectOf<document::BlockGripLocationComponent>(tmpl).SetConnection(readEvalConnection(false));
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbBlockGripExpr") || readEvaluationExpression(tmpl, map);
}

bool DxfObjectsSectionReader::readBlockRepresentationData(CadTemplate &tmpl, DxfMap &map)
{
    // The block is noted as a handle in the template. This reader stands outside the chain: a
    // group its own map does not take is reported as unread, with no base reader to try.
    if (_reader.Code() == 340) {
        static_cast<io::CadBlockRepresentationDataTemplate &>(tmpl).BlockHandle = _reader.ValueAsHandle();
        return true;
    }
    return assignFromMap(tmpl, map, "AcDbBlockRepresentationData");
}

} // namespace ostrel::dxf
