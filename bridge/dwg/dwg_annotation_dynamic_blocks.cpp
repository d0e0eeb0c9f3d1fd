// The evaluation graph of a dynamic block and its nodes: parameters, actions, grips and the
// grip location component, with the block representation data and the purge preventer, read
// and written. Each record is built from shared parts, innermost first.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "io/cad_exception.h"

#include <algorithm>
#include <limits>

namespace ostrel::dwg {

using namespace document;
using Kind = GroupCodeValueType;

namespace {

// Turns a kind into its enumerator name for the message that NotImplementedCode throws. It returns
// string literals, so the caller has nothing to free.
const char *KindName(Kind kind)
{
    // The switch has no default label, which lets a compiler that checks enum switches point out
    // an enumerator added later without a case here.
    switch (kind) {
    case Kind::None: return "None";
    case Kind::String: return "String";
    case Kind::Point3D: return "Point3D";
    case Kind::Double: return "Double";
    case Kind::Byte: return "Byte";
    case Kind::Int16: return "Int16";
    case Kind::Int32: return "Int32";
    case Kind::Int64: return "Int64";
    case Kind::Handle: return "Handle";
    case Kind::ObjectId: return "ObjectId";
    case Kind::Bool: return "Bool";
    case Kind::Chunk: return "Chunk";
    case Kind::Comment: return "Comment";
    case Kind::ExtendedDataString: return "ExtendedDataString";
    case Kind::ExtendedDataChunk: return "ExtendedDataChunk";
    case Kind::ExtendedDataHandle: return "ExtendedDataHandle";
    case Kind::ExtendedDataDouble: return "ExtendedDataDouble";
    case Kind::ExtendedDataInt16: return "ExtendedDataInt16";
    case Kind::ExtendedDataInt32: return "ExtendedDataInt32";
    }
    // Reached when the value matches none of the enumerators above, for instance an integer cast
    // to Kind, so the function still returns a printable text.
    return "Unknown";
}

// Shared failure path of the value switches in readEvaluationExpression and
// writeEvaluationExpression. Being noreturn, it can end a default case without a break, and the
// code after either switch runs only when a value was really read or written.
[[noreturn]] void NotImplementedCode(Kind kind)
{
    // The std::string on the left makes the + build a string rather than add pointers. For
    // Kind::Handle the message reads "[EvaluationExpression] Code not implemented Handle".
    throw CadException(ErrorKind::NotImplemented,
                       std::string("[EvaluationExpression] Code not implemented ") + KindName(kind));
}

// A BS count that cannot hold more is written as the most it can.
constexpr size_t kMaxShortCount = std::numeric_limits<int16_t>::max();

} // namespace

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readEvaluationGraph()
{
    // The record is consumed strictly in stream order: common object data, two loose values, the
    // counted nodes, then the counted edges. writeEvaluationGraph sends the same fields in the
    // same order after the common data, so a field added or moved here must be added or moved
    // there too.
    auto tmpl = NewTemplate<io::CadEvaluationGraphTemplate>();
    readCommonNonEntityData(*tmpl);
    auto &graph = *tmpl->Typed();
    graph.SetValue96(_objectReader->ReadBitLong());
    graph.SetValue97(_objectReader->ReadBitLong());
    const int32_t nodes = _objectReader->ReadBitLong();
    // The 14 matches the least bits a node can take: seven bit longs (index, flags, id and four
    // data values) at two bits each. The expression handle is not counted in it. A node field
    // added to the loop changes this figure.
    checkCount(nodes, 14, "graph node");
    for (int32_t i = 0; i < nodes; ++i) {
        // The graph creates the node, and the node template below is built on that same node, so
        // the fields set through this pointer belong to the graph's own entry.
        auto node = graph.CreateNode();
        // The stored index is kept as it is, even where it differs from i. The writer does not
        // send this field back; it numbers the nodes by position.
        node->Index = _objectReader->ReadBitLong();
        node->Flags = static_cast<EvaluationGraph::NodeFlags>(_objectReader->ReadBitLong());
        node->Id = _objectReader->ReadBitLong();
        io::CadEvaluationGraphTemplate::GraphNodeTemplate nodeTemplate(node);
        // Only the handle number is noted in the template here; the node does not get its
        // expression object in this method. The reference must be taken between the id and the
        // data values, and once for every node, or the later handles of the record would shift.
        nodeTemplate.ExpressionHandle = handleReference();
        node->Data1 = _objectReader->ReadBitLong();
        node->Data2 = _objectReader->ReadBitLong();
        node->Data3 = _objectReader->ReadBitLong();
        node->Data4 = _objectReader->ReadBitLong();
        tmpl->NodeTemplates.push_back(std::move(nodeTemplate));
    }
    const int32_t edges = _objectReader->ReadBitLong();
    // Ten bit longs at two bits each give the 20. An edge has no handle and no text, so this
    // covers all of its fields.
    checkCount(edges, 20, "graph edge");
    for (int32_t i = 0; i < edges; ++i) {
        EvaluationGraph::Edge edge;
        edge.Index = _objectReader->ReadBitLong();
        edge.Flags = _objectReader->ReadBitLong();
        edge.TrackedCount = _objectReader->ReadBitLong();
        // The two ends are node indexes, not node ids or handles. They are copied without a check
        // against the number of nodes read above.
        edge.FromNodeIndex = _objectReader->ReadBitLong();
        edge.ToNodeIndex = _objectReader->ReadBitLong();
        edge.Data1 = _objectReader->ReadBitLong();
        edge.Data2 = _objectReader->ReadBitLong();
        edge.Data3 = _objectReader->ReadBitLong();
        edge.Data4 = _objectReader->ReadBitLong();
        edge.Data5 = _objectReader->ReadBitLong();
        graph.Edges().push_back(edge);
    }
    return tmpl;
}

// Innermost part of each parameter, action and grip record and of the grip location component. It
// takes the common object data itself, so the methods built on it must not read that again. After
// three values comes a group code that decides whether a value follows and how it is encoded, and
// last the expression's id.
void DwgObjectReader::readEvaluationExpression(io::CadEvaluationExpressionTemplate &tmpl)
{
    readCommonNonEntityData(tmpl);
    auto &e = *tmpl.Typed();
    e.SetUnknown(_objectReader->ReadBitLong());
    e.SetValue98(_objectReader->ReadBitLong());
    e.SetValue99(_objectReader->ReadBitLong());
    // The code is a signed short. Zero or a negative code means that no value follows: the
    // evaluated value is left unset and the next field is the id. The writer sends -9999 for an
    // expression without a value, which takes this path.
    const int16_t code = _objectReader->ReadBitShort();
    if (code > 0) {
        // The code itself does not tell the encoding; its kind does. A code that maps to Point3D
        // is followed by three bit doubles, one that maps to Int16 by a single bit short.
        const Kind kind = GroupCodeValue::TransformValue(code);
        DxfValue value;
        switch (kind) {
        case Kind::String:
        // Text comes from _mergedReaders while numbers come from _objectReader, here and in the
        // rest of the reading code. DWG can keep strings in a stream apart from the other data, so
        // the two readers are not interchangeable.
        case Kind::ExtendedDataString: value = _mergedReaders->ReadVariableText(); break;
        case Kind::Point3D: value = _objectReader->Read3BitDouble(); break;
        case Kind::Double:
        case Kind::ExtendedDataDouble: value = _objectReader->ReadBitDouble(); break;
        case Kind::Int16:
        case Kind::ExtendedDataInt16: value = _objectReader->ReadBitShort(); break;
        case Kind::Int32:
        case Kind::Int64:
        // An Int64 kind shares the 32-bit read with Int32, and the writer likewise takes an
        // int32_t out of the value for it. Both sides must keep the same width, or the id after
        // the value would be read from the wrong bits.
        case Kind::ExtendedDataInt32: value = _objectReader->ReadBitLong(); break;
        // A kind without a known encoding cannot be skipped, because its length in the stream is
        // unknown and the id behind it could not be found. The throw leaves the record unread from
        // here on.
        default: NotImplementedCode(kind);
        }
        // The original code is stored with the value, not just the kind, since several codes share
        // one kind and the writer has to send the code back.
        e.SetEvaluatedValue(DxfValuePair(static_cast<DxfCode>(code), std::move(value)));
    }
    e.SetId(_objectReader->ReadBitLong());
}

// Second layer: the expression part, then the element's name and three values. Parameters, actions
// and grips all start with it, through readBlockParameter, readBlockAction and readBlockGrip.
void DwgObjectReader::readBlockElement(io::CadBlockElementTemplate &tmpl)
{
    readEvaluationExpression(tmpl);
    auto &e = *tmpl.BlockElement();
    e.SetElementName(_mergedReaders->ReadVariableText());
    // The record holds a 98 and 99 pair here in addition to the pair already taken by
    // readEvaluationExpression. Both pairs have to be consumed, although the setters carry the
    // same names.
    e.SetValue98(_objectReader->ReadBitLong());
    e.SetValue99(_objectReader->ReadBitLong());
    e.SetValue1071(_objectReader->ReadBitLong());
}

// Third layer for parameters: two single bits after the element part. The one-point and two-point
// layouts both continue from here.
void DwgObjectReader::readBlockParameter(io::CadBlockParameterTemplate &tmpl)
{
    readBlockElement(tmpl);
    auto &p = *tmpl.BlockParameter();
    p.SetShowProperties(_objectReader->ReadBit());
    p.SetChainActions(_objectReader->ReadBit());
}

// Layout shared by the base point, lookup, point and visibility parameters: one location, the
// connection lists for its X and Y displacement, and the id of one grip.
void DwgObjectReader::readBlock1PtParameter(io::CadBlock1PtParameterTemplate &tmpl)
{
    readBlockParameter(tmpl);
    auto &p = *tmpl.Block1PtParameter();
    p.SetLocation(_objectReader->Read3BitDouble());
    p.SetDisplacementX(readEvalParameterProperty());
    p.SetDisplacementY(readEvalParameterProperty());
    p.SetGripId(_objectReader->ReadBitLong());
}

// Layout shared by the alignment, flip, linear, polar, rotation and XY parameters. Both points
// come first, then four connection lists in the order first X, first Y, second X, second Y, then
// the grip ids and the base location.
void DwgObjectReader::readBlock2PtParameter(io::CadBlock2PtParameterTemplate &tmpl)
{
    readBlockParameter(tmpl);
    auto &p = *tmpl.Block2PtParameter();
    p.SetFirstPoint(_objectReader->Read3BitDouble());
    p.SetSecondPoint(_objectReader->Read3BitDouble());
    p.SetFirstPointDisplacementX(readEvalParameterProperty());
    p.SetFirstPointDisplacementY(readEvalParameterProperty());
    p.SetSecondPointDisplacementX(readEvalParameterProperty());
    p.SetSecondPointDisplacementY(readEvalParameterProperty());
    auto grips = p.GripIds();
    // The record has no count for the grip ids: four bit longs are taken in every case, and the
    // base location follows directly behind them.
    for (int i = 0; i < 4; ++i)
        grips.push_back(_objectReader->ReadBitLong());
    p.SetGripIds(std::move(grips));
    // The base location is stored as a short, unlike the value set type, which is a bit long. The
    // number is cast to the enum without a range check, so an unlisted value is carried along and
    // written back.
    p.SetBaseLocation(static_cast<LinearParameterBaseLocation>(_objectReader->ReadBitShort()));
}

// Common part of the actions: the element part, the label position, the entities acted on and the
// ids of the parameters. The entities are noted in the template as handles, while the parameter
// ids are plain numbers that go straight into the action.
void DwgObjectReader::readBlockAction(io::CadBlockActionTemplate &tmpl)
{
    readBlockElement(tmpl);
    auto &a = *tmpl.BlockAction();
    a.SetLabelPosition(_objectReader->Read3BitDouble());
    const int32_t entities = _objectReader->ReadBitLong();
    // The minimum size is given as 0 because an entity here is just a handle reference, which does
    // not have to take any bits of the data that _objectReader reads.
    checkCount(entities, 0, "action entity");
    // A handle of 0 is read but not added, so the set can hold fewer entries than the count. With
    // a count of 3 and handles 0x2A, 0 and 0x2B, two are kept.
    for (int32_t i = 0; i < entities; ++i)
        if (const uint64_t h = handleReference())
            tmpl.EntityHandles.Add(h);
    const int32_t ids = _objectReader->ReadBitLong();
    checkCount(ids, 2, "action parameter");
    std::vector<int32_t> parameters;
    // The reserve comes after checkCount, so the number from the file has been checked before
    // memory is requested for it.
    parameters.reserve(static_cast<size_t>(ids));
    for (int32_t i = 0; i < ids; ++i)
        parameters.push_back(_objectReader->ReadBitLong());
    a.SetParametersIds(std::move(parameters));
}

// Extension of the action part for the rotation and scale actions: a base point, the two
// connections that update its X and Y, a bit and a further point.
void DwgObjectReader::readBlockActionBasePt(io::CadBlockActionBasePtTemplate &tmpl)
{
    readBlockAction(tmpl);
    auto &a = *tmpl.As<BlockActionBasePt>();
    a.SetBasePoint(_objectReader->Read3BitDouble());
    a.SetUpdateBaseXConnection(readEvalConnection());
    a.SetUpdateBaseYConnection(readEvalConnection());
    a.SetValue280(_objectReader->ReadBit());
    a.SetValue1012(_objectReader->Read3BitDouble());
}

// Common part of the eight grip types. The two expression ids and value 93 are plain numbers, so a
// grip needs no handle beyond those in its common object data.
void DwgObjectReader::readBlockGrip(io::CadBlockGripTemplate &tmpl)
{
    readBlockElement(tmpl);
    auto &g = *tmpl.As<BlockGrip>();
    g.SetExpressionId1(_objectReader->ReadBitLong());
    g.SetExpressionId2(_objectReader->ReadBitLong());
    g.SetLocation(_objectReader->Read3BitDouble());
    g.SetCycling(_objectReader->ReadBit());
    g.SetValue93(_objectReader->ReadBitLong());
}

// A connection is a number followed by a name. It always takes both fields from the stream, also
// for a connection that the writer filled with defaults, so records have no presence flag for it.
EvalConnection DwgObjectReader::readEvalConnection()
{
    EvalConnection connection;
    connection.Id = _objectReader->ReadBitLong();
    connection.Name = _mergedReaders->ReadVariableText();
    return connection;
}

// A property is a short count and that many connections. A count of 0 gives an empty list and
// takes no further field.
EvalParameterProperty DwgObjectReader::readEvalParameterProperty()
{
    EvalParameterProperty property;
    const int16_t n = _objectReader->ReadBitShort();
    // The minimum of 2 bits stands for the bit long id that opens each connection; the name is
    // left out of the figure.
    checkCount(n, 2, "connection");
    for (int16_t i = 0; i < n; ++i)
        property.Connections.push_back(readEvalConnection());
    return property;
}

// A type, three doubles and a counted list of doubles. The four leading fields are present
// whatever the type is, so the type does not change how the rest is read.
ParameterValueSet DwgObjectReader::readParameterValueSet()
{
    ParameterValueSet set;
    set.Type = static_cast<ParameterValueSetType>(_objectReader->ReadBitLong());
    set.Minimum = _objectReader->ReadBitDouble();
    set.Maximum = _objectReader->ReadBitDouble();
    set.Increment = _objectReader->ReadBitDouble();
    const int16_t n = _objectReader->ReadBitShort();
    // A bit double takes at least two bits, the form used for the common values 0.0 and 1.0, hence
    // the 2 for each allowed value.
    checkCount(n, 2, "allowed value");
    for (int16_t i = 0; i < n; ++i)
        set.AllowedValues.push_back(_objectReader->ReadBitDouble());
    return set;
}

// One state of a visibility parameter: its name and two handle lists, first entities, then
// expressions. The name goes into the state itself, while the handles stay beside it in the
// template.
io::CadBlockVisibilityParameterTemplate::StateTemplate DwgObjectReader::readState()
{
    io::CadBlockVisibilityParameterTemplate::StateTemplate state;
    state.State.Name = _mergedReaders->ReadVariableText();
    const int32_t entities = _objectReader->ReadBitLong();
    checkCount(entities, 0, "state entity");
    // Zero handles are consumed but left out, here and in the expression list below, so neither
    // list keeps a slot for a missing object.
    for (int32_t i = 0; i < entities; ++i)
        if (const uint64_t h = handleReference())
            state.EntityHandles.Add(h);
    const int32_t expressions = _objectReader->ReadBitLong();
    checkCount(expressions, 0, "state expression");
    for (int32_t i = 0; i < expressions; ++i)
        if (const uint64_t h = handleReference())
            state.ExpressionHandles.Add(h);
    return state;
}

// Describes one column of a lookup table. The cell texts are not part of it: the caller has read
// them all as one block before the first call.
BlockLookupAction::ColumnData DwgObjectReader::readLookupActionColumn()
{
    BlockLookupAction::ColumnData column;
    column.NodeId = _objectReader->ReadBitLong();
    column.ValueType = _objectReader->ReadBitLong();
    column.Type = _objectReader->ReadBitLong();
    column.IsLookupProperty = _objectReader->ReadBit();
    column.UnmatchedName = _mergedReaders->ReadVariableText();
    // The stored bit has the opposite sense of the property: a 1 in the file gives IsReadOnly
    // false. writeLookupActionColumn inverts it again, so both negations have to stay together.
    column.IsReadOnly = !_objectReader->ReadBit();
    column.ConnectionName = _mergedReaders->ReadVariableText();
    return column;
}

// Reads pairs of an entity handle and a list of point indexes into the template, keyed by the
// handle. Both stretch actions use it, directly before their stretch nodes.
void DwgObjectReader::readStretchBindings(io::CadStretchActionBaseTemplate &tmpl)
{
    const int32_t n = _objectReader->ReadBitLong();
    // Only the point count, a bit long of at least two bits, is counted for a binding. The entity
    // handle in front of it adds nothing to the figure.
    checkCount(n, 2, "stretch binding");
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t entity = handleReference();
        const int32_t q = _objectReader->ReadBitLong();
        checkCount(q, 2, "stretch point");
        StretchEntityBind bind;
        for (int32_t k = 0; k < q; ++k)
            bind.PointIndexes.push_back(_objectReader->ReadBitLong());
        // A handle bound twice fails the record.
        tmpl.Bindings.Add(entity, std::move(bind));
    }
}

// Similar in shape to the bindings, but each list of point indexes belongs to a node id rather
// than to a handle. The result can therefore go straight into the action with no template in
// between.
std::vector<StretchNode> DwgObjectReader::readStretchNodes()
{
    std::vector<StretchNode> nodes;
    const int32_t n = _objectReader->ReadBitLong();
    // Two bit longs, the node id and the point count, make up the smallest node: 4 bits, when its
    // list is empty.
    checkCount(n, 4, "stretch node");
    for (int32_t i = 0; i < n; ++i) {
        StretchNode node;
        node.NodeId = _objectReader->ReadBitLong();
        const int32_t q = _objectReader->ReadBitLong();
        checkCount(q, 2, "stretch point");
        for (int32_t k = 0; k < q; ++k)
            node.PointIndexes.push_back(_objectReader->ReadBitLong());
        nodes.push_back(std::move(node));
    }
    return nodes;
}

// The points are raw doubles, two of 64 bits for each point, which gives the fixed 128 bits passed
// to checkCount. A count of 10 therefore needs 1280 bits of data.
std::vector<math::XY> DwgObjectReader::readBoundary()
{
    std::vector<math::XY> boundary;
    const int32_t n = _objectReader->ReadBitLong();
    checkCount(n, 128, "boundary point");
    for (int32_t i = 0; i < n; ++i)
        boundary.push_back(_objectReader->Read2RawDouble());
    return boundary;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDynamicBlockRecord(const std::string &name)
{
    // Parameters.
    if (name == "BLOCKALIGNMENTPARAMETER") {
        // Where no template type of its own is used, the object is made first and handed to the
        // template. p and the template then share one object, so the fields set through p after
        // the shared part are seen through the template as well.
        auto p = std::make_shared<BlockAlignmentParameter>();
        auto tmpl = NewTemplate<io::CadBlock2PtParameterTemplate>(p);
        readBlock2PtParameter(*tmpl);
        // The shared part must be read before this bit, since the record stores its layers from
        // the innermost outwards. The same holds for the other branches of this method.
        p->SetIsPerpendicular(_objectReader->ReadBit());
        return tmpl;
    }
    if (name == "BLOCKBASEPOINTPARAMETER") {
        auto p = std::make_shared<BlockBasePointParameter>();
        auto tmpl = NewTemplate<io::CadBlock1PtParameterTemplate>(p);
        readBlock1PtParameter(*tmpl);
        p->SetPoint1011(_objectReader->Read3BitDouble());
        p->SetPoint1012(_objectReader->Read3BitDouble());
        return tmpl;
    }
    if (name == "BLOCKFLIPPARAMETER") {
        auto p = std::make_shared<BlockFlipParameter>();
        auto tmpl = NewTemplate<io::CadBlockFlipParameterTemplate>(p);
        readBlock2PtParameter(*tmpl);
        p->SetLabel(_mergedReaders->ReadVariableText());
        p->SetDescription(_mergedReaders->ReadVariableText());
        p->SetBaseStateName(_mergedReaders->ReadVariableText());
        p->SetFlippedStateName(_mergedReaders->ReadVariableText());
        p->SetLabelPosition(_objectReader->Read3BitDouble());
        // The connection closes the record, behind the four texts and the label position. Its own
        // text is thus the fifth one after those of the shared part.
        p->SetUpdatedFlipConnection(readEvalConnection());
        return tmpl;
    }
    if (name == "BLOCKLINEARPARAMETER") {
        auto tmpl = NewTemplate<io::CadBlockLinearParameterTemplate>();
        // Here the template brings its own object, and p is just a typed view of it. The shared
        // part is still read through the template, the rest through p.
        auto p = tmpl->As<BlockLinearParameter>();
        readBlock2PtParameter(*tmpl);
        p->SetLabel(_mergedReaders->ReadVariableText());
        p->SetDescription(_mergedReaders->ReadVariableText());
        p->SetLabelOffset(_objectReader->ReadBitDouble());
        p->SetValueSet(readParameterValueSet());
        return tmpl;
    }
    if (name == "BLOCKLOOKUPPARAMETER") {
        auto tmpl = NewTemplate<io::CadBlockLookupParameterTemplate>();
        auto p = tmpl->As<BlockLookupParameter>();
        readBlock1PtParameter(*tmpl);
        // The id of the action comes before the two texts, unlike the point parameter, where the
        // additional field follows them.
        p->SetActionId(_objectReader->ReadBitLong());
        p->SetLabel(_mergedReaders->ReadVariableText());
        p->SetDescription(_mergedReaders->ReadVariableText());
        return tmpl;
    }
    if (name == "BLOCKPOINTPARAMETER") {
        auto tmpl = NewTemplate<io::CadBlockPointParameterTemplate>();
        auto p = tmpl->As<BlockPointParameter>();
        readBlock1PtParameter(*tmpl);
        p->SetLabel(_mergedReaders->ReadVariableText());
        p->SetDescription(_mergedReaders->ReadVariableText());
        p->SetLabelPosition(_objectReader->Read3BitDouble());
        return tmpl;
    }
    if (name == "BLOCKPOLARPARAMETER") {
        auto p = std::make_shared<BlockPolarParameter>();
        auto tmpl = NewTemplate<io::CadBlock2PtParameterTemplate>(p);
        readBlock2PtParameter(*tmpl);
        p->SetLabel(_mergedReaders->ReadVariableText());
        p->SetDescription(_mergedReaders->ReadVariableText());
        p->SetAngleName(_mergedReaders->ReadVariableText());
        p->SetAngleDescription(_mergedReaders->ReadVariableText());
        p->SetLabelOffset(_objectReader->ReadBitDouble());
        // Two value sets follow each other with nothing in the stream to tell them apart: the
        // first is for the distance, the second for the angle.
        p->SetDistanceValueSet(readParameterValueSet());
        p->SetAngleValueSet(readParameterValueSet());
        return tmpl;
    }
    if (name == "BLOCKROTATIONPARAMETER") {
        auto tmpl = NewTemplate<io::CadBlockRotationParameterTemplate>();
        auto p = tmpl->As<BlockRotationParameter>();
        readBlock2PtParameter(*tmpl);
        // The extra point stands before the texts, directly behind the two-point part.
        p->SetPoint(_objectReader->Read3BitDouble());
        p->SetLabel(_mergedReaders->ReadVariableText());
        p->SetDescription(_mergedReaders->ReadVariableText());
        p->SetLabelOffset(_objectReader->ReadBitDouble());
        p->SetValueSet(readParameterValueSet());
        return tmpl;
    }
    if (name == "BLOCKVISIBILITYPARAMETER") {
        auto tmpl = NewTemplate<io::CadBlockVisibilityParameterTemplate>();
        auto p = tmpl->As<BlockVisibilityParameter>();
        readBlock1PtParameter(*tmpl);
        // A chain-actions bit follows here in addition to the one already taken by
        // readBlockParameter. Leaving it out would shift every field after it by one bit.
        p->SetChainActions(_objectReader->ReadBit());
        p->SetLabel(_mergedReaders->ReadVariableText());
        p->SetDescription(_mergedReaders->ReadVariableText());
        p->SetValue91(_objectReader->ReadBit());
        const int32_t entities = _objectReader->ReadBitLong();
        checkCount(entities, 0, "visibility entity");
        // Unlike the lists inside a state, this one also keeps handles of 0, so its length equals
        // the count in the record.
        for (int32_t i = 0; i < entities; ++i)
            tmpl->EntityHandles.push_back(handleReference());
        const int32_t states = _objectReader->ReadBitLong();
        // The smallest state is taken as 6 bits: two for an empty name and two for each of its two
        // counts.
        checkCount(states, 6, "visibility state");
        for (int32_t i = 0; i < states; ++i)
            tmpl->StateTemplates.push_back(readState());
        return tmpl;
    }
    if (name == "BLOCKXYPARAMETER") {
        auto p = std::make_shared<BlockXYParameter>();
        auto tmpl = NewTemplate<io::CadBlock2PtParameterTemplate>(p);
        readBlock2PtParameter(*tmpl);
        // The order is mixed on purpose of the layout: labels and descriptions come with Y before
        // X, while the offsets and value sets below come with X before Y. The writer repeats
        // exactly this order.
        p->SetLabelY(_mergedReaders->ReadVariableText());
        p->SetLabelX(_mergedReaders->ReadVariableText());
        p->SetDescriptionY(_mergedReaders->ReadVariableText());
        p->SetDescriptionX(_mergedReaders->ReadVariableText());
        p->SetLabelOffsetX(_objectReader->ReadBitDouble());
        p->SetLabelOffsetY(_objectReader->ReadBitDouble());
        p->SetValueSetX(readParameterValueSet());
        p->SetValueSetY(readParameterValueSet());
        return tmpl;
    }

    // Actions.
    if (name == "BLOCKARRAYACTION") {
        // Four connections come first, two for the base and end and two for their updated forms,
        // then the row offset before the column offset.
        auto a = std::make_shared<BlockArrayAction>();
        auto tmpl = NewTemplate<io::CadBlockActionTemplate>(a);
        readBlockAction(*tmpl);
        a->SetBaseConnection(readEvalConnection());
        a->SetEndConnection(readEvalConnection());
        a->SetUpdatedBaseConnection(readEvalConnection());
        a->SetUpdatedEndConnection(readEvalConnection());
        a->SetRowOffset(_objectReader->ReadBitDouble());
        a->SetColumnOffset(_objectReader->ReadBitDouble());
        return tmpl;
    }
    if (name == "BLOCKFLIPACTION") {
        auto tmpl = NewTemplate<io::CadBlockFlipActionTemplate>();
        auto a = tmpl->As<BlockFlipAction>();
        readBlockAction(*tmpl);
        a->SetFlipConnection(readEvalConnection());
        a->SetUpdatedFlipConnection(readEvalConnection());
        a->SetUpdatedBaseConnection(readEvalConnection());
        a->SetUpdatedEndConnection(readEvalConnection());
        return tmpl;
    }
    if (name == "BLOCKLOOKUPACTION") {
        auto tmpl = NewTemplate<io::CadBlockLookupActionTemplate>();
        auto a = tmpl->As<BlockLookupAction>();
        readBlockAction(*tmpl);
        const int32_t rows = _objectReader->ReadBitLong();
        const int32_t columns = _objectReader->ReadBitLong();
        // The columns are checked by themselves because the column loop below depends on them
        // alone. The 6 covers the three bit longs that open a column.
        checkCount(columns, 6, "lookup column");
        // The product is formed in 64 bits. With 65536 rows and 65536 columns it is 4294967296,
        // which 32-bit arithmetic could not hold.
        checkCount(int64_t(rows) * columns, 8, "lookup value");
        tmpl->NumberOfRows = rows;
        tmpl->NumberOfColumns = columns;
        // The cells are stored row by row in one flat list, so the text of row i and column j is
        // at i * columns + j. With 3 columns, row 1 and column 2 is entry 5. Both dimensions are
        // noted in the template above so that the list can be split again.
        for (int64_t i = 0; i < int64_t(rows) * columns; ++i)
            tmpl->RowValues.push_back(_mergedReaders->ReadVariableText());
        auto data = a->Columns();
        // The column descriptions follow after all cells, which is why the cells go into the
        // template first: no column object exists yet to take them.
        for (int32_t j = 0; j < columns; ++j)
            data.push_back(readLookupActionColumn());
        a->SetColumns(std::move(data));
        a->SetUnknownFlag(_objectReader->ReadBit());
        return tmpl;
    }
    if (name == "BLOCKMOVEACTION") {
        auto tmpl = NewTemplate<io::CadBlockMoveActionTemplate>();
        auto a = tmpl->As<BlockMoveAction>();
        readBlockAction(*tmpl);
        a->SetXDeltaConnection(readEvalConnection());
        a->SetYDeltaConnection(readEvalConnection());
        a->SetDistanceMultiplier(_objectReader->ReadBitDouble());
        a->SetAngleOffset(_objectReader->ReadBitDouble());
        // The trailing flag is a whole byte here and in the stretch action, but a single bit in
        // the lookup action.
        a->SetUnknownFlag(_objectReader->ReadByte());
        return tmpl;
    }
    if (name == "BLOCKPOLARSTRETCHACTION") {
        auto tmpl = NewTemplate<io::CadPolarStretchActionTemplate>();
        auto a = tmpl->As<BlockPolarStretchAction>();
        readBlockAction(*tmpl);
        a->SetBaseXDeltaConnection(readEvalConnection());
        a->SetBaseYDeltaConnection(readEvalConnection());
        a->SetBaseConnection(readEvalConnection());
        a->SetEndConnection(readEvalConnection());
        a->SetUpdatedBaseConnection(readEvalConnection());
        a->SetUpdatedEndConnection(readEvalConnection());
        a->SetBoundary(readBoundary());
        const int32_t rotated = _objectReader->ReadBitLong();
        checkCount(rotated, 0, "rotated entity");
        // The rotated entities form a list apart from the stretch bindings that follow. Handles of
        // 0 are kept in it.
        for (int32_t i = 0; i < rotated; ++i)
            tmpl->SelectionHandles.push_back(handleReference());
        readStretchBindings(*tmpl);
        a->SetStretchNodes(readStretchNodes());
        a->SetDistanceMultiplier(_objectReader->ReadBitDouble());
        a->SetAngleOffset(_objectReader->ReadBitDouble());
        // The record ends with a counted list whose values are read and dropped. The writer sends
        // a count of 0 in its place, so these values do not survive a round trip.
        const int32_t u = _objectReader->ReadBitLong();
        checkCount(u, 2, "trailing value");
        for (int32_t i = 0; i < u; ++i)
            _objectReader->ReadBitLong();
        return tmpl;
    }
    // The record name says ROTATE while the class is BlockRotationAction. The string is what
    // selects the branch, so it must keep the spelling used in the file.
    if (name == "BLOCKROTATEACTION") {
        auto tmpl = NewTemplate<io::CadBlockRotationActionTemplate>();
        auto a = tmpl->As<BlockRotationAction>();
        readBlockActionBasePt(*tmpl);
        a->SetAngleDeltaConnection(readEvalConnection());
        return tmpl;
    }
    if (name == "BLOCKSCALEACTION") {
        auto tmpl = NewTemplate<io::CadBlockScaleActionTemplate>();
        auto a = tmpl->As<BlockScaleAction>();
        readBlockActionBasePt(*tmpl);
        a->SetScaleConnection(readEvalConnection());
        a->SetXScaleConnection(readEvalConnection());
        a->SetYScaleConnection(readEvalConnection());
        a->SetScaleType(_objectReader->ReadByte());
        return tmpl;
    }
    if (name == "BLOCKSTRETCHACTION") {
        // The stretch action uses the template type with the binding list directly. The polar
        // stretch template is also accepted by readStretchBindings, so both actions fill their
        // bindings by the same code.
        auto tmpl = NewTemplate<io::CadStretchActionBaseTemplate>();
        auto a = tmpl->As<BlockStretchAction>();
        readBlockAction(*tmpl);
        a->SetEndXDeltaConnection(readEvalConnection());
        a->SetEndYDeltaConnection(readEvalConnection());
        a->SetBoundary(readBoundary());
        readStretchBindings(*tmpl);
        a->SetStretchNodes(readStretchNodes());
        a->SetDistanceMultiplier(_objectReader->ReadBitDouble());
        a->SetAngleOffset(_objectReader->ReadBitDouble());
        a->SetUnknownFlag(_objectReader->ReadByte());
        return tmpl;
    }

    // Grips.
    std::shared_ptr<BlockGrip> grip;
    // This chain just picks the class. The record itself is read once below, as the eight grips
    // begin with the same layout.
    if (name == "BLOCKALIGNMENTGRIP") grip = std::make_shared<BlockAlignmentGrip>();
    else if (name == "BLOCKFLIPGRIP") grip = std::make_shared<BlockFlipGrip>();
    else if (name == "BLOCKLINEARGRIP") grip = std::make_shared<BlockLinearGrip>();
    else if (name == "BLOCKLOOKUPGRIP") grip = std::make_shared<BlockLookupGrip>();
    else if (name == "BLOCKPOLARGRIP") grip = std::make_shared<BlockPolarGrip>();
    else if (name == "BLOCKROTATIONGRIP") grip = std::make_shared<BlockRotationGrip>();
    else if (name == "BLOCKVISIBILITYGRIP") grip = std::make_shared<BlockVisibilityGrip>();
    else if (name == "BLOCKXYGRIP") grip = std::make_shared<BlockXYGrip>();
    // grip stays null when none of the eight names matched, and control then goes on to the
    // remaining record names.
    if (grip) {
        auto tmpl = NewTemplate<io::CadBlockGripTemplate>(grip);
        readBlockGrip(*tmpl);
        // The type picked above decides the tail. Alignment, flip and linear grips have extra
        // fields; the lookup, polar, rotation, visibility and XY grips end with the shared part.
        if (auto *g = dynamic_cast<BlockAlignmentGrip *>(grip.get())) {
            g->SetAlignmentX(_objectReader->ReadBitDouble());
            g->SetAlignmentY(_objectReader->ReadBitDouble());
            g->SetAlignmentZ(_objectReader->ReadBitDouble());
        } else if (auto *f = dynamic_cast<BlockFlipGrip *>(grip.get())) {
            // The flip grip has one more field than the other two, a bit long ahead of its three
            // doubles.
            f->SetFlipExpressionId(_objectReader->ReadBitLong());
            f->SetDirectionX(_objectReader->ReadBitDouble());
            f->SetDirectionY(_objectReader->ReadBitDouble());
            f->SetDirectionZ(_objectReader->ReadBitDouble());
        } else if (auto *l = dynamic_cast<BlockLinearGrip *>(grip.get())) {
            l->SetDistanceX(_objectReader->ReadBitDouble());
            l->SetDistanceY(_objectReader->ReadBitDouble());
            l->SetDistanceZ(_objectReader->ReadBitDouble());
        }
        return tmpl;
    }
    if (name == "BLOCKGRIPLOCATIONCOMPONENT") {
        auto tmpl = NewTemplate<io::CadBlockGripLocationComponentTemplate>();
        // The component builds on the expression part alone. It has no element name and no second
        // group of values, so readBlockElement would take too much here.
        readEvaluationExpression(*tmpl);
        tmpl->As<BlockGripLocationComponent>()->SetConnection(readEvalConnection());
        return tmpl;
    }

    // Block data.
    if (name == "ACDB_BLOCKREPRESENTATION_DATA") {
        auto tmpl = NewTemplate<io::CadBlockRepresentationDataTemplate>();
        // The block data records are not evaluation expressions: the common object data is
        // followed directly by a version and one handle.
        readCommonNonEntityData(*tmpl);
        tmpl->Typed()->SetVersion(_objectReader->ReadBitShort());
        tmpl->BlockHandle = handleReference();
        return tmpl;
    }
    if (name == "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION") {
        auto tmpl = NewTemplate<io::DynamicBlockPurgePreventerTemplate>();
        readCommonNonEntityData(*tmpl);
        tmpl->Typed()->SetVersion(_objectReader->ReadBitShort());
        tmpl->BlockHandle = handleReference();
        return tmpl;
    }
    // No name matched. Nothing has been read from the stream at this point, because each branch
    // tests the name before its first read, so the caller can still treat the record in another
    // way.
    return nullptr;
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeEvaluationGraph(const EvaluationGraph &graph)
{
    // The writing methods begin with the record's own fields. Their reading counterparts take the
    // common object data first, so that data has to be in the stream before these methods run.
    _writer->WriteBitLong(graph.Value96());
    _writer->WriteBitLong(graph.Value97());
    const std::vector<std::shared_ptr<EvaluationGraph::Node>> nodes = graph.Nodes();
    _writer->WriteBitLong(static_cast<int32_t>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto &node = *nodes[i];
        // The position is written as the index, not the node's Index field. A node loaded with
        // index 7 but standing third in the list goes out as 2.
        _writer->WriteBitLong(static_cast<int32_t>(i));
        _writer->WriteBitLong(static_cast<int32_t>(node.Flags));
        _writer->WriteBitLong(node.Id);
        // The graph refers to its expressions by hard ownership, whereas the entities of actions
        // and states below are soft pointers. The handle must stay between the id and the data
        // values, as the reader expects.
        handle(DwgReferenceType::HardOwnership, node.Expression().get());
        _writer->WriteBitLong(node.Data1);
        _writer->WriteBitLong(node.Data2);
        _writer->WriteBitLong(node.Data3);
        _writer->WriteBitLong(node.Data4);
    }
    const std::vector<EvaluationGraph::Edge> edges = graph.Edges();
    _writer->WriteBitLong(static_cast<int32_t>(edges.size()));
    for (size_t i = 0; i < edges.size(); ++i) {
        const auto &edge = edges[i];
        // Edges are renumbered by position like the nodes, but their two node indexes are sent as
        // stored. They therefore have to match the positions of the nodes in the list, since those
        // positions are what was written above.
        _writer->WriteBitLong(static_cast<int32_t>(i));
        _writer->WriteBitLong(edge.Flags);
        _writer->WriteBitLong(edge.TrackedCount);
        _writer->WriteBitLong(edge.FromNodeIndex);
        _writer->WriteBitLong(edge.ToNodeIndex);
        _writer->WriteBitLong(edge.Data1);
        _writer->WriteBitLong(edge.Data2);
        _writer->WriteBitLong(edge.Data3);
        _writer->WriteBitLong(edge.Data4);
        _writer->WriteBitLong(edge.Data5);
    }
}

// Counterpart of readEvaluationExpression and the start of every parameter, action and grip. The
// value kinds handled here have to be the same as in the reader, with the same width for each.
void DwgObjectWriter::writeEvaluationExpression(const EvaluationExpression &e)
{
    _writer->WriteBitLong(e.Unknown());
    _writer->WriteBitLong(e.Value98());
    _writer->WriteBitLong(e.Value99());
    const auto evaluated = e.EvaluatedValue();
    if (!evaluated) {
        // A negative code stands for a missing value. The reader takes a value only when the code
        // is above 0, so it goes straight on to the id.
        _writer->WriteBitShort(-9999);
    } else {
        const int16_t code = static_cast<int16_t>(evaluated->Code);
        _writer->WriteBitShort(code);
        // A stored value whose code is 0 or negative is written as its code alone, in step with
        // the reader, which would not look for a value behind it.
        if (code > 0) {
            const Kind kind = GroupCodeValue::TransformValue(code);
            const DxfValue &value = evaluated->Value;
            switch (kind) {
            case Kind::String:
            // The type asked of the value has to fit the kind derived from its code: text for the
            // string kinds, XYZ for points, int16_t for the short kinds. Whoever sets an evaluated
            // value must choose code and value together.
            case Kind::ExtendedDataString: _writer->WriteVariableText(value.Get<std::string>()); break;
            case Kind::Point3D: _writer->Write3BitDouble(value.Get<math::XYZ>()); break;
            case Kind::Double:
            case Kind::ExtendedDataDouble: _writer->WriteBitDouble(value.Get<double>()); break;
            case Kind::Int16:
            case Kind::ExtendedDataInt16: _writer->WriteBitShort(value.Get<int16_t>()); break;
            case Kind::Int32:
            case Kind::Int64:
            case Kind::ExtendedDataInt32: _writer->WriteBitLong(value.Get<int32_t>()); break;
            // Same limit as in the reader: a kind without an encoding stops the record with an
            // exception. By then the three leading values and the code are already in the stream.
            default: NotImplementedCode(kind);
            }
        }
    }
    _writer->WriteBitLong(e.Id());
}

// Adds the element's name and three values behind the expression part. Like the other layered
// writers it calls the inner layer first, which gives the innermost-first order that the reader
// relies on.
void DwgObjectWriter::writeBlockElement(const BlockElement &e)
{
    writeEvaluationExpression(e);
    _writer->WriteVariableText(e.ElementName());
    _writer->WriteBitLong(e.Value98());
    _writer->WriteBitLong(e.Value99());
    _writer->WriteBitLong(e.Value1071());
}

void DwgObjectWriter::writeBlockParameter(const BlockParameter &p)
{
    writeBlockElement(p);
    _writer->WriteBit(p.ShowProperties());
    _writer->WriteBit(p.ChainActions());
}

void DwgObjectWriter::writeBlock1PtParameter(const Block1PtParameter &p)
{
    writeBlockParameter(p);
    _writer->Write3BitDouble(p.Location());
    writeEvalParameterProperty(p.DisplacementX());
    writeEvalParameterProperty(p.DisplacementY());
    // The grip id is narrowed to 32 bits, the width of a bit long, which is also the width it was
    // read with.
    _writer->WriteBitLong(static_cast<int32_t>(p.GripId()));
}

void DwgObjectWriter::writeBlock2PtParameter(const Block2PtParameter &p)
{
    writeBlockParameter(p);
    _writer->Write3BitDouble(p.FirstPoint());
    _writer->Write3BitDouble(p.SecondPoint());
    writeEvalParameterProperty(p.FirstPointDisplacementX());
    writeEvalParameterProperty(p.FirstPointDisplacementY());
    writeEvalParameterProperty(p.SecondPointDisplacementX());
    writeEvalParameterProperty(p.SecondPointDisplacementY());
    for (int64_t id : p.GripIds())
        _writer->WriteBitLong(static_cast<int32_t>(id));
    _writer->WriteBitShort(static_cast<int16_t>(p.BaseLocation()));
}

void DwgObjectWriter::writeBlockAction(const BlockAction &a)
{
    writeBlockElement(a);
    _writer->Write3BitDouble(a.LabelPosition());
    const auto entities = a.Entities();
    // The count is the size of the object list, and one handle is sent per entry. The two have to
    // agree, since the reader takes exactly as many handles as the count says.
    _writer->WriteBitLong(static_cast<int32_t>(entities.size()));
    for (const auto &entity : entities)
        handle(DwgReferenceType::SoftPointer, entity.get());
    const auto ids = a.ParametersIds();
    _writer->WriteBitLong(static_cast<int32_t>(ids.size()));
    for (int32_t id : ids)
        _writer->WriteBitLong(id);
}

void DwgObjectWriter::writeBlockActionBasePt(const BlockActionBasePt &a)
{
    writeBlockAction(a);
    _writer->Write3BitDouble(a.BasePoint());
    writeEvalConnection(a.UpdateBaseXConnection());
    writeEvalConnection(a.UpdateBaseYConnection());
    _writer->WriteBit(a.Value280());
    _writer->Write3BitDouble(a.Value1012());
}

void DwgObjectWriter::writeBlockGrip(const BlockGrip &g)
{
    writeBlockElement(g);
    _writer->WriteBitLong(g.ExpressionId1());
    _writer->WriteBitLong(g.ExpressionId2());
    _writer->Write3BitDouble(g.Location());
    _writer->WriteBit(g.Cycling());
    _writer->WriteBitLong(g.Value93());
}

// A missing connection is written as a default one, because the record has a fixed place for it
// and no flag to leave it out. After reading it back the connection is present, holding those
// default values.
void DwgObjectWriter::writeEvalConnection(const std::optional<EvalConnection> &connection)
{
    const EvalConnection c = connection.value_or(EvalConnection{});
    _writer->WriteBitLong(c.Id);
    _writer->WriteVariableText(c.Name);
}

void DwgObjectWriter::writeEvalParameterProperty(const EvalParameterProperty &property)
{
    // The count is stored in a signed short, so at most 32767 connections go out. One more would
    // come back as -32768. The loop runs to the same n, which keeps count and entries in step.
    const size_t n = std::min(property.Connections.size(), kMaxShortCount);
    _writer->WriteBitShort(static_cast<int16_t>(n));
    for (size_t i = 0; i < n; ++i)
        writeEvalConnection(property.Connections[i]);
}

void DwgObjectWriter::writeParameterValueSet(const std::optional<ParameterValueSet> &valueSet)
{
    // A missing set is replaced by a default one, as all fields of a set have to be in the record.
    const ParameterValueSet set = valueSet.value_or(ParameterValueSet{});
    _writer->WriteBitLong(static_cast<int32_t>(set.Type));
    _writer->WriteBitDouble(set.Minimum);
    _writer->WriteBitDouble(set.Maximum);
    _writer->WriteBitDouble(set.Increment);
    // The count is a BS, as it is read.
    const size_t n = std::min(set.AllowedValues.size(), kMaxShortCount);
    // A warning is raised when the limit cuts the list. With 40000 allowed values the first 32767
    // are written and the message names that number.
    if (n < set.AllowedValues.size())
        notify("A parameter value set keeps its first " + std::to_string(n) + " allowed values.",
               io::NotificationType::Warning);
    _writer->WriteBitShort(static_cast<int16_t>(n));
    for (size_t i = 0; i < n; ++i)
        _writer->WriteBitDouble(set.AllowedValues[i]);
}

// Writes the name held in the state, then the two lists as soft pointers, entities before
// expressions, in the order readState takes them.
void DwgObjectWriter::writeState(const BlockVisibilityParameter::State &state)
{
    _writer->WriteVariableText(state.Name);
    _writer->WriteBitLong(static_cast<int32_t>(state.Entities.size()));
    for (const auto &entity : state.Entities)
        handle(DwgReferenceType::SoftPointer, entity.get());
    _writer->WriteBitLong(static_cast<int32_t>(state.Expressions.size()));
    for (const auto &expression : state.Expressions)
        handle(DwgReferenceType::SoftPointer, expression.get());
}

void DwgObjectWriter::writeLookupActionColumn(const BlockLookupAction::ColumnData &column)
{
    _writer->WriteBitLong(column.NodeId);
    _writer->WriteBitLong(column.ValueType);
    _writer->WriteBitLong(column.Type);
    _writer->WriteBit(column.IsLookupProperty);
    _writer->WriteVariableText(column.UnmatchedName);
    // Negated to match the reader: a read-only column is stored as 0.
    _writer->WriteBit(!column.IsReadOnly);
    _writer->WriteVariableText(column.ConnectionName);
}

// Each binding goes out as a handle, a count and its point indexes. On reading, the handle is the
// key of the binding, so an entity may appear in this list just once.
void DwgObjectWriter::writeStretchBindings(const std::vector<StretchEntityBind> &bindings)
{
    _writer->WriteBitLong(static_cast<int32_t>(bindings.size()));
    for (const auto &bind : bindings) {
        handle(DwgReferenceType::SoftPointer, bind.Entity.get());
        _writer->WriteBitLong(static_cast<int32_t>(bind.PointIndexes.size()));
        for (int32_t index : bind.PointIndexes)
            _writer->WriteBitLong(index);
    }
}

void DwgObjectWriter::writeStretchNodes(const std::vector<StretchNode> &nodes)
{
    _writer->WriteBitLong(static_cast<int32_t>(nodes.size()));
    for (const auto &node : nodes) {
        _writer->WriteBitLong(node.NodeId);
        _writer->WriteBitLong(static_cast<int32_t>(node.PointIndexes.size()));
        for (int32_t index : node.PointIndexes)
            _writer->WriteBitLong(index);
    }
}

// A point takes two raw doubles without compression, so n points always add 128 * n bits behind
// the count.
void DwgObjectWriter::writeBoundary(const std::vector<math::XY> &boundary)
{
    _writer->WriteBitLong(static_cast<int32_t>(boundary.size()));
    for (const auto &point : boundary)
        _writer->Write2RawDouble(point);
}

// Tries the known classes in turn and writes the record of the first that fits. The result tells
// the caller whether the object was one of them. Every branch mirrors the branch of
// readDynamicBlockRecord for the same class, field by field, so the two must be changed together.
bool DwgObjectWriter::writeDynamicBlockRecord(const CadObject &object)
{
    // Parameters.
    if (auto *p = dynamic_cast<const BlockAlignmentParameter *>(&object)) {
        writeBlock2PtParameter(*p);
        _writer->WriteBit(p->IsPerpendicular());
    } else if (auto *p = dynamic_cast<const BlockBasePointParameter *>(&object)) {
        writeBlock1PtParameter(*p);
        _writer->Write3BitDouble(p->Point1011());
        _writer->Write3BitDouble(p->Point1012());
    } else if (auto *p = dynamic_cast<const BlockFlipParameter *>(&object)) {
        writeBlock2PtParameter(*p);
        _writer->WriteVariableText(p->Label());
        _writer->WriteVariableText(p->Description());
        _writer->WriteVariableText(p->BaseStateName());
        _writer->WriteVariableText(p->FlippedStateName());
        _writer->Write3BitDouble(p->LabelPosition());
        writeEvalConnection(p->UpdatedFlipConnection());
    } else if (auto *p = dynamic_cast<const BlockLinearParameter *>(&object)) {
        writeBlock2PtParameter(*p);
        _writer->WriteVariableText(p->Label());
        _writer->WriteVariableText(p->Description());
        _writer->WriteBitDouble(p->LabelOffset());
        writeParameterValueSet(p->ValueSet());
    } else if (auto *p = dynamic_cast<const BlockLookupParameter *>(&object)) {
        writeBlock1PtParameter(*p);
        _writer->WriteBitLong(p->ActionId());
        _writer->WriteVariableText(p->Label());
        _writer->WriteVariableText(p->Description());
    } else if (auto *p = dynamic_cast<const BlockPointParameter *>(&object)) {
        writeBlock1PtParameter(*p);
        _writer->WriteVariableText(p->Label());
        _writer->WriteVariableText(p->Description());
        _writer->Write3BitDouble(p->LabelPosition());
    } else if (auto *p = dynamic_cast<const BlockPolarParameter *>(&object)) {
        writeBlock2PtParameter(*p);
        _writer->WriteVariableText(p->Label());
        _writer->WriteVariableText(p->Description());
        _writer->WriteVariableText(p->AngleName());
        _writer->WriteVariableText(p->AngleDescription());
        _writer->WriteBitDouble(p->LabelOffset());
        writeParameterValueSet(p->DistanceValueSet());
        writeParameterValueSet(p->AngleValueSet());
    } else if (auto *p = dynamic_cast<const BlockRotationParameter *>(&object)) {
        writeBlock2PtParameter(*p);
        _writer->Write3BitDouble(p->Point());
        _writer->WriteVariableText(p->Label());
        _writer->WriteVariableText(p->Description());
        _writer->WriteBitDouble(p->LabelOffset());
        writeParameterValueSet(p->ValueSet());
    } else if (auto *p = dynamic_cast<const BlockVisibilityParameter *>(&object)) {
        writeBlock1PtParameter(*p);
        // Sent here a second time, after the bit in writeBlockParameter, because the reader takes
        // one bit in each place.
        _writer->WriteBit(p->ChainActions());
        _writer->WriteVariableText(p->Label());
        _writer->WriteVariableText(p->Description());
        _writer->WriteBit(p->Value91());
        _writer->WriteBitLong(static_cast<int32_t>(p->Entities().size()));
        for (const auto &entity : p->Entities())
            handle(DwgReferenceType::SoftPointer, entity.get());
        _writer->WriteBitLong(static_cast<int32_t>(p->States().Size()));
        // The map key is not written. The name in the file comes from the state itself, so a
        // renamed state needs its Name field changed, not just its key.
        for (const auto &[name, state] : p->States())
            writeState(state);
    } else if (auto *p = dynamic_cast<const BlockXYParameter *>(&object)) {
        writeBlock2PtParameter(*p);
        // Y goes before X for the texts and X before Y from the offsets on, just as the record is
        // read.
        _writer->WriteVariableText(p->LabelY());
        _writer->WriteVariableText(p->LabelX());
        _writer->WriteVariableText(p->DescriptionY());
        _writer->WriteVariableText(p->DescriptionX());
        _writer->WriteBitDouble(p->LabelOffsetX());
        _writer->WriteBitDouble(p->LabelOffsetY());
        writeParameterValueSet(p->ValueSetX());
        writeParameterValueSet(p->ValueSetY());
    }
    // Actions.
    else if (auto *a = dynamic_cast<const BlockArrayAction *>(&object)) {
        writeBlockAction(*a);
        writeEvalConnection(a->BaseConnection());
        writeEvalConnection(a->EndConnection());
        writeEvalConnection(a->UpdatedBaseConnection());
        writeEvalConnection(a->UpdatedEndConnection());
        _writer->WriteBitDouble(a->RowOffset());
        _writer->WriteBitDouble(a->ColumnOffset());
    } else if (auto *a = dynamic_cast<const BlockFlipAction *>(&object)) {
        writeBlockAction(*a);
        writeEvalConnection(a->FlipConnection());
        writeEvalConnection(a->UpdatedFlipConnection());
        writeEvalConnection(a->UpdatedBaseConnection());
        writeEvalConnection(a->UpdatedEndConnection());
    } else if (auto *a = dynamic_cast<const BlockLookupAction *>(&object)) {
        writeBlockAction(*a);
        const auto columns = a->Columns();
        // The first column sets the number of rows for the whole table; without columns the table
        // has 0 rows.
        const size_t rows = columns.empty() ? 0 : columns.front().Rows.size();
        _writer->WriteBitLong(static_cast<int32_t>(rows));
        _writer->WriteBitLong(static_cast<int32_t>(columns.size()));
        // Rows are the outer loop, which gives the row-by-row order the reader expects. A column
        // shorter than the first is filled up with empty texts, so exactly rows * columns texts
        // are sent. With lengths 3 and 2, the last cell of the second column is empty.
        for (size_t i = 0; i < rows; ++i)
            for (const auto &column : columns)
                _writer->WriteVariableText(i < column.Rows.size() ? column.Rows[i] : std::string());
        for (const auto &column : columns)
            writeLookupActionColumn(column);
        _writer->WriteBit(a->UnknownFlag());
    } else if (auto *a = dynamic_cast<const BlockMoveAction *>(&object)) {
        writeBlockAction(*a);
        writeEvalConnection(a->XDeltaConnection());
        writeEvalConnection(a->YDeltaConnection());
        _writer->WriteBitDouble(a->DistanceMultiplier());
        _writer->WriteBitDouble(a->AngleOffset());
        _writer->WriteByte(a->UnknownFlag());
    } else if (auto *a = dynamic_cast<const BlockPolarStretchAction *>(&object)) {
        writeBlockAction(*a);
        writeEvalConnection(a->BaseXDeltaConnection());
        writeEvalConnection(a->BaseYDeltaConnection());
        writeEvalConnection(a->BaseConnection());
        writeEvalConnection(a->EndConnection());
        writeEvalConnection(a->UpdatedBaseConnection());
        writeEvalConnection(a->UpdatedEndConnection());
        writeBoundary(a->Boundary());
        // The list is fetched once so that the count and the handles come from the same copy.
        const auto rotated = a->RotateBindings();
        _writer->WriteBitLong(static_cast<int32_t>(rotated.size()));
        for (const auto &entity : rotated)
            handle(DwgReferenceType::SoftPointer, entity.get());
        writeStretchBindings(a->StretchBindings());
        writeStretchNodes(a->StretchNodes());
        _writer->WriteBitDouble(a->DistanceMultiplier());
        _writer->WriteBitDouble(a->AngleOffset());
        // An empty trailing list: the reader finds a count of 0 and takes no further values. The
        // count itself must still be there.
        _writer->WriteBitLong(0);
    } else if (auto *a = dynamic_cast<const BlockRotationAction *>(&object)) {
        writeBlockActionBasePt(*a);
        writeEvalConnection(a->AngleDeltaConnection());
    } else if (auto *a = dynamic_cast<const BlockScaleAction *>(&object)) {
        writeBlockActionBasePt(*a);
        writeEvalConnection(a->ScaleConnection());
        writeEvalConnection(a->XScaleConnection());
        writeEvalConnection(a->YScaleConnection());
        _writer->WriteByte(a->ScaleType());
    } else if (auto *a = dynamic_cast<const BlockStretchAction *>(&object)) {
        writeBlockAction(*a);
        writeEvalConnection(a->EndXDeltaConnection());
        writeEvalConnection(a->EndYDeltaConnection());
        writeBoundary(a->Boundary());
        writeStretchBindings(a->StretchBindings());
        writeStretchNodes(a->StretchNodes());
        _writer->WriteBitDouble(a->DistanceMultiplier());
        _writer->WriteBitDouble(a->AngleOffset());
        _writer->WriteByte(a->UnknownFlag());
    }
    // Grips.
    else if (auto *g = dynamic_cast<const BlockGrip *>(&object)) {
        // The branch matches on the base class, so grips without fields of their own need no case
        // below and are complete after this call.
        writeBlockGrip(*g);
        if (auto *x = dynamic_cast<const BlockAlignmentGrip *>(g)) {
            _writer->WriteBitDouble(x->AlignmentX());
            _writer->WriteBitDouble(x->AlignmentY());
            _writer->WriteBitDouble(x->AlignmentZ());
        } else if (auto *x = dynamic_cast<const BlockFlipGrip *>(g)) {
            _writer->WriteBitLong(x->FlipExpressionId());
            _writer->WriteBitDouble(x->DirectionX());
            _writer->WriteBitDouble(x->DirectionY());
            _writer->WriteBitDouble(x->DirectionZ());
        } else if (auto *x = dynamic_cast<const BlockLinearGrip *>(g)) {
            _writer->WriteBitDouble(x->DistanceX());
            _writer->WriteBitDouble(x->DistanceY());
            _writer->WriteBitDouble(x->DistanceZ());
        }
    } else if (auto *c = dynamic_cast<const BlockGripLocationComponent *>(&object)) {
        writeEvaluationExpression(*c);
        writeEvalConnection(c->Connection());
    }
    // Block data.
    else if (auto *r = dynamic_cast<const BlockRepresentationData *>(&object)) {
        _writer->WriteBitShort(r->Version());
        // The block is referenced by a hard pointer, which keeps the reference strong without
        // making this object its owner.
        handle(DwgReferenceType::HardPointer, r->Block().get());
    } else if (auto *v = dynamic_cast<const DynamicBlockPurgePreventer *>(&object)) {
        _writer->WriteBitShort(v->Version());
        handle(DwgReferenceType::HardPointer, v->Block().get());
    } else {
        // Reached before anything has been written, since each branch tests the type first. The
        // stream is unchanged and the caller can handle the object itself.
        return false;
    }
    return true;
}

} // namespace ostrel::dwg
