// The OBJECTS records of fields, field lists, annotation-scale contexts, evaluation graphs and
// the dynamic-block elements they hold: each element record is its chain of subclass parts,
// most general first.
#include <stdexcept>
#include <typeinfo>

#include "document/annotation_context.h"
#include "document/annotation_objects.h"
#include "document/block_record.h"
#include "document/evaluation_graph.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/entity.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::CadObject;
using document::DxfValue;
using namespace document;

namespace {

// Compares run-time classes, so a class derived from T does not match. The grip branch of
// writeDynamicBlockObject depends on this.
template <class T, class U> bool isExactly(const U &object) { return typeid(object) == typeid(T); }
// These helpers fix the integer width of a value before it reaches the writer, so an enum or a
// size_t count goes out as the type its group needs.
template <class T> DxfValue i16(T value) { return DxfValue(static_cast<int16_t>(value)); }
template <class T> DxfValue i32(T value) { return DxfValue(static_cast<int32_t>(value)); }
// The 8-bit counterpart of flag16. Both are used with code 280, so the choice between them belongs
// to the record and not to the code.
DxfValue byte(bool value) { return DxfValue(uint8_t(value ? 1 : 0)); }
DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

// The UTF-8 text's length in characters.
int32_t characters(const std::string &text)
{
    int32_t n = 0;
    // Continuation bytes have the form 10xxxxxx and add 0, all other bytes add 1. The two bytes of
    // "é" count as one character.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

// Accepts whatever derives from EvaluationExpression. That is wider than the set of classes
// writeDynamicBlockObject has a branch for, so a true here does not promise that a record gets
// written there.
bool DxfObjectsSectionWriter::isDynamicBlockObject(const CadObject &o)
{
    return dynamic_cast<const EvaluationExpression *>(&o) != nullptr;
}

// Besides its own groups, a field queues its child fields, so writing one field leads to the whole
// tree below it. Code, children, referred objects, state, named values, own value and format
// follow in that order.
void DxfObjectsSectionWriter::writeField(const Field &field)
{
    writer_.WriteValue(100, "AcDbField");
    if (field.EvaluatorId) writer_.WriteValue(1, *field.EvaluatorId);
    // A missing field code is written as an empty text, so the group is present either way.
    writeLongTextValue(2, 3, field.FieldCode.value_or(""));
    const auto &children = field.Children();
    writer_.Write(90, i32(children.Count()));
    for (size_t i = 0; i < children.Count(); ++i) {
        auto child = children[i];
        if (!child) continue;
        writer_.WriteValue(360, child->Handle());
        // The field owns its children: they are written with it.
        holder_.Objects.push(child);
    }
    writer_.Write(97, i32(field.CadObjects.size()));
    // A null object is written as handle 0, which keeps the number of 331 groups equal to the 97
    // before them. These objects are only referred to and are not queued.
    for (const auto &object : field.CadObjects)
        writer_.WriteValue(331, object ? object->Handle() : uint64_t(0));
    writer_.Write(91, i32(field.EvaluationOptionFlags));
    writer_.Write(92, i32(field.FilingOptionFlags));
    writer_.Write(94, i32(field.FieldStateFlags));
    writer_.Write(95, i32(field.EvaluationStatusFlags));
    writer_.WriteValue(96, field.EvaluationErrorCode);
    if (field.EvaluationErrorMessage) writer_.WriteValue(300, *field.EvaluationErrorMessage);
    writer_.Write(93, i32(field.Values.Size()));
    // Each named value is its key in 6 followed by the groups of writeCadValue, and the 93 before
    // the loop says how many such pairs come.
    for (const auto &[key, value] : field.Values) {
        writer_.WriteValue(6, key);
        writeCadValue(value);
    }
    // The field's own value has the same shape as the named ones, but its fixed key goes into 7
    // instead of 6, and it is not part of the 93 count.
    writer_.WriteValue(7, "ACFD_FIELD_VALUE");
    writeCadValue(field.Value);
    const std::string format = field.FormatString.value_or("");
    writeLongTextValue(301, 9, format);
    // The length is in characters, not bytes: a format of "é" gives 1. It comes from the same
    // string as the 301 text, so a missing format gives 0.
    writer_.WriteValue(98, characters(format));
}

// The content belongs to the AcDbIdSet part; the closing AcDbFieldList marker has no groups of its
// own.
void DxfObjectsSectionWriter::writeFieldList(const FieldList &list)
{
    writer_.WriteValue(100, "AcDbIdSet");
    writer_.Write(90, i32(list.Fields().size()));
    for (const auto &field : list.Fields()) {
        if (!field) continue;
        writer_.WriteValue(330, field->Handle());
        // The 330 is only a handle. Queuing the field here is what leads to its own record.
        holder_.Objects.push(field);
    }
    writer_.WriteValue(100, "AcDbFieldList");
}

// The general part of the two context records below, which call it before writing their own
// groups.
void DxfObjectsSectionWriter::writeAnnotScaleObjectContextData(const AnnotScaleObjectContextData &c)
{
    writer_.WriteValue(100, "AcDbAnnotScaleObjectContextData");
    writer_.WriteHandle(340, c.GetScale().get());
}

void DxfObjectsSectionWriter::writeBlockReferenceObjectContextData(
    const BlockReferenceObjectContextData &c)
{
    // The map is that of the block reference context; the scale handle is written by the base
    // part, without a map.
    const auto *map = classMap(BlockReferenceObjectContextData::DxfDescriptor());
    writeAnnotScaleObjectContextData(c);
    writer_.WriteValue(50, c.Rotation(), map);
    writer_.Write(10, c.InsertionPoint(), map);
    writer_.WriteValue(41, c.XScale(), map);
    writer_.WriteValue(42, c.YScale(), map);
    writer_.WriteValue(43, c.ZScale(), map);
}

// 10 is the insertion point and 11 the alignment point, as the reader takes them.
void DxfObjectsSectionWriter::writeMTextAttributeObjectContextData(
    const MTextAttributeObjectContextData &c)
{
    const auto *map = classMap(MTextAttributeObjectContextData::DxfDescriptor());
    writeAnnotScaleObjectContextData(c);
    writer_.Write(70, i16(c.AttachmentPoint()), map);
    writer_.WriteValue(50, c.Rotation(), map);
    writer_.Write(10, c.InsertPoint(), map);
    writer_.Write(11, c.AlignmentPoint(), map);
    writer_.WriteValue(290, c.Value290(), map);
}

// Writes the nodes and then the edges, each with a running number. Codes 91, 92 and 93 occur in
// both lists with different meanings, so the groups can be told apart only by their order.
void DxfObjectsSectionWriter::writeEvaluationGraph(const EvaluationGraph &graph)
{
    const auto *map = classMap(EvaluationGraph::DxfDescriptor());
    writer_.WriteValue(100, "AcDbEvalGraph");
    writer_.WriteValue(96, graph.Value96(), map);
    writer_.WriteValue(97, graph.Value97(), map);
    int32_t i = 0;
    for (const auto &node : graph.Nodes()) {
        if (!node) continue;
        // Null nodes are skipped before the counter moves, so the numbers written have no gaps:
        // three nodes give 0, 1 and 2.
        writer_.WriteValue(91, i++);
        writer_.Write(93, i32(node->Flags));
        writer_.WriteValue(95, node->Id);
        // A node may have no expression and then has no 360. An expression that is present gets a
        // record of its own in this section, so it is queued along with its handle.
        if (auto expression = node->Expression()) {
            writer_.WriteValue(360, expression->Handle());
            holder_.Objects.push(expression);
        }
        // The four values share code 92 and are known only by their place.
        writer_.WriteValue(92, node->Data1);
        writer_.WriteValue(92, node->Data2);
        writer_.WriteValue(92, node->Data3);
        writer_.WriteValue(92, node->Data4);
    }
    // The edges are numbered from 0 again, independently of the nodes.
    i = 0;
    for (const auto &edge : graph.Edges()) {
        // In an edge the first 92 is its number, while the five after the two 91 groups are data.
        // The 91 pair is the from node and then the to node.
        writer_.WriteValue(92, i++);
        writer_.WriteValue(93, edge.Flags);
        writer_.WriteValue(94, edge.TrackedCount);
        writer_.WriteValue(91, edge.FromNodeIndex);
        writer_.WriteValue(91, edge.ToNodeIndex);
        for (int32_t d : {edge.Data1, edge.Data2, edge.Data3, edge.Data4, edge.Data5})
            writer_.WriteValue(92, d);
    }
}

// ---- Shared sub-records ----------------------------------------------------------------------

void DxfObjectsSectionWriter::writeEvalConnection(const std::optional<EvalConnection> &connection,
                                                  int idCode, int nameCode, bool nameFirst)
{
    // A missing connection is written as a default-built one, so both groups are present in every
    // case and the groups after them keep their places.
    const EvalConnection c = connection.value_or(EvalConnection{});
    // nameFirst changes only the order of the two groups. The flip parameter asks for the name
    // first; the actions ask for the id first.
    if (nameFirst) writer_.WriteValue(nameCode, c.Name);
    writer_.WriteValue(idCode, c.Id);
    if (!nameFirst) writer_.WriteValue(nameCode, c.Name);
}

// Writes a count and then that many pairs of id and name, all pairs with the same two codes.
// DisplacementX of a one-point parameter, for example, has its count in 170, its ids in 91 and its
// names in 301.
void DxfObjectsSectionWriter::writeEvalParameterProperty(const EvalParameterProperty &property,
                                                         int countCode, int idCode, int nameCode)
{
    writer_.Write(countCode, i16(property.Connections.size()));
    for (const auto &c : property.Connections) {
        writer_.WriteValue(idCode, c.Id);
        writer_.WriteValue(nameCode, c.Name);
    }
}

// Uses four codes in a row from baseCode: minimum, maximum, increment and allowed values. A base
// of 141 takes 141 to 144, so a second set in the same record must start at 145 or later.
void DxfObjectsSectionWriter::writeParameterValueSet(const std::optional<ParameterValueSet> &set,
                                                     int nameCode, int typeCode, int baseCode,
                                                     int countCode)
{
    // Without a set the groups of a default-built one are written, so the record has the same
    // layout with or without it.
    const ParameterValueSet s = set.value_or(ParameterValueSet{});
    writer_.WriteValue(nameCode, std::string());
    writer_.Write(typeCode, i32(s.Type));
    writer_.WriteValue(baseCode, s.Minimum);
    writer_.WriteValue(baseCode + 1, s.Maximum);
    writer_.WriteValue(baseCode + 2, s.Increment);
    writer_.Write(countCode, i32(s.AllowedValues.size()));
    // Each allowed value repeats the same code; the count just before the loop tells how many
    // there are.
    for (double v : s.AllowedValues) writer_.WriteValue(baseCode + 3, v);
}

// ---- Base parts ------------------------------------------------------------------------------

void DxfObjectsSectionWriter::writeEvaluationExpression(const EvaluationExpression &e)
{
    // The root of the chain: each element record starts with this part, and the more specific
    // writers reach it through their first call.
    writer_.WriteValue(100, "AcDbEvalExpr");
    writer_.WriteValue(90, e.Id());
    writer_.WriteValue(98, e.Value98());
    writer_.WriteValue(99, e.Value99());
    // An expression without an evaluated value has none of these three groups.
    if (const auto &pair = e.EvaluatedValue()) {
        writer_.WriteValue(1, std::string());
        writer_.Write(70, i16(pair->Code));
        // The 70 names the group code under which the value itself follows. A pair with code 40
        // gives a 70 of 40 and then the value in group 40.
        writeData(static_cast<int>(pair->Code), pair->Value);
    }
}

// Adds the element part that parameters, actions and grips have in common.
void DxfObjectsSectionWriter::writeBlockElement(const BlockElement &e)
{
    writeEvaluationExpression(e);
    writer_.WriteValue(100, "AcDbBlockElement");
    writer_.WriteValue(300, e.ElementName());
    // Here 98 and 99 are constants, while the same codes in the AcDbEvalExpr part come from the
    // object.
    writer_.WriteValue(98, int32_t(33));
    writer_.WriteValue(99, int32_t(329));
    writer_.WriteValue(1071, e.Value1071());
}

// Common to the one-point and two-point parameters, each of which calls it before its own part.
void DxfObjectsSectionWriter::writeBlockParameter(const BlockParameter &p)
{
    writeBlockElement(p);
    writer_.WriteValue(100, "AcDbBlockParameter");
    writer_.Write(280, byte(p.ShowProperties()));
    writer_.Write(281, byte(p.ChainActions()));
}

// Its two displacements use neighbouring codes: 170, 91 and 301 for X, 171, 92 and 302 for Y.
void DxfObjectsSectionWriter::writeBlock1PtParameter(const Block1PtParameter &p)
{
    writeBlockParameter(p);
    writer_.WriteValue(100, "AcDbBlock1PtParameter");
    writer_.Write(1010, p.Location());
    writer_.WriteValue(93, p.GripId());
    writeEvalParameterProperty(p.DisplacementX(), 170, 91, 301);
    writeEvalParameterProperty(p.DisplacementY(), 171, 92, 302);
}

void DxfObjectsSectionWriter::writeBlock2PtParameter(const Block2PtParameter &p)
{
    writeBlockParameter(p);
    writer_.WriteValue(100, "AcDbBlock2PtParameter");
    writer_.Write(1010, p.FirstPoint());
    writer_.Write(1011, p.SecondPoint());
    // The count is a constant, so it is right only while GripIds holds four ids. A change to that
    // list has to change this number too.
    writer_.WriteValue(170, int16_t(4));
    for (int64_t id : p.GripIds()) writer_.WriteValue(91, id);
    // The four properties step through neighbouring codes: counts 171 to 174, ids 92 to 95, names
    // 301 to 304. They start one higher than in the one-point parameter for counts and ids because
    // 170 and 91 hold the grips here.
    writeEvalParameterProperty(p.FirstPointDisplacementX(), 171, 92, 301);
    writeEvalParameterProperty(p.FirstPointDisplacementY(), 172, 93, 302);
    writeEvalParameterProperty(p.SecondPointDisplacementX(), 173, 94, 303);
    writeEvalParameterProperty(p.SecondPointDisplacementY(), 174, 95, 304);
    writer_.Write(177, i16(p.BaseLocation()));
}

// The parameters are given by expression id and the entities by handle, each list after its own
// count. The entities are only referred to and not queued.
void DxfObjectsSectionWriter::writeBlockAction(const BlockAction &a)
{
    writeBlockElement(a);
    writer_.WriteValue(100, "AcDbBlockAction");
    writer_.Write(70, i16(a.ParametersIds().size()));
    for (int32_t id : a.ParametersIds()) writer_.WriteValue(91, id);
    writer_.Write(71, i16(a.Entities().size()));
    for (const auto &e : a.Entities()) writer_.WriteHandle(330, e.get());
    writer_.Write(1010, a.LabelPosition());
}

void DxfObjectsSectionWriter::writeBlockActionBasePt(const BlockActionBasePt &a)
{
    writeBlockAction(a);
    writer_.WriteValue(100, "AcDbBlockActionWithBasePt");
    // Both ids come before both names, so writeEvalConnection, which writes an id and its name
    // side by side, doesn't fit here. An action that builds on this part continues with 94 and
    // 303.
    writer_.WriteValue(92, a.UpdateBaseXConnection().Id);
    writer_.WriteValue(93, a.UpdateBaseYConnection().Id);
    writer_.WriteValue(301, a.UpdateBaseXConnection().Name);
    writer_.WriteValue(302, a.UpdateBaseYConnection().Name);
    writer_.Write(1011, a.BasePoint());
    // This 280 is 16 bits wide, while the 280 of a block parameter is a single byte.
    writer_.Write(280, flag16(a.Value280()));
    writer_.Write(1012, a.Value1012());
}

// The common part of the grip kinds. Most of them add values under another marker, and five add
// the marker alone.
void DxfObjectsSectionWriter::writeBlockGrip(const BlockGrip &g)
{
    writeBlockElement(g);
    writer_.WriteValue(100, "AcDbBlockGrip");
    writer_.WriteValue(91, g.ExpressionId1());
    writer_.WriteValue(92, g.ExpressionId2());
    writer_.Write(1010, g.Location());
    writer_.Write(280, flag16(g.Cycling()));
    writer_.WriteValue(93, g.Value93());
}

// ---- Leaf classes ----------------------------------------------------------------------------

bool DxfObjectsSectionWriter::writeDynamicBlockObject(const CadObject &o)
{
    // Each branch calls the writer of its base part, which writes the more general parts first,
    // and then adds its own marker and groups. For this kind the markers run AcDbEvalExpr,
    // AcDbBlockElement, AcDbBlockParameter, AcDbBlock2PtParameter and last the one below.
    if (auto *p = dynamic_cast<const BlockAlignmentParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockAlignmentParameter");
        writer_.Write(280, byte(p->IsPerpendicular()));
    } else if (auto *p = dynamic_cast<const BlockBasePointParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockBasepointParameter");
        // 1011 and 1012 follow the 1010 that the one-point part has already written for the
        // location.
        writer_.Write(1011, p->Point1011());
        writer_.Write(1012, p->Point1012());
    } else if (auto *p = dynamic_cast<const BlockFlipParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockFlipParameter");
        writer_.WriteValue(305, p->Label());
        writer_.WriteValue(306, p->Description());
        writer_.WriteValue(307, p->BaseStateName());
        writer_.WriteValue(308, p->FlippedStateName());
        writer_.Write(1012, p->LabelPosition());
        // The only place where the name, 309, goes before the id, 96.
        writeEvalConnection(p->UpdatedFlipConnection(), 96, 309, true);
    } else if (auto *p = dynamic_cast<const BlockLinearParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockLinearParameter");
        writer_.WriteValue(305, p->Label());
        writer_.WriteValue(306, p->Description());
        writer_.WriteValue(140, p->LabelOffset());
        // The set fills 141 to 144, right after the label offset in 140.
        writeParameterValueSet(p->ValueSet(), 307, 96, 141, 175);
    } else if (auto *p = dynamic_cast<const BlockLookupParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockLookUpParameter");
        writer_.WriteValue(303, p->Label());
        writer_.WriteValue(304, p->Description());
        writer_.WriteValue(94, p->ActionId());
    } else if (auto *p = dynamic_cast<const BlockPointParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockPointParameter");
        writer_.WriteValue(303, p->Label());
        writer_.WriteValue(304, p->Description());
        // 1011 is the label position here; in the base point parameter the same code holds another
        // point. The marker decides which meaning applies.
        writer_.Write(1011, p->LabelPosition());
    } else if (auto *p = dynamic_cast<const BlockPolarParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockPolarParameter");
        writer_.WriteValue(305, p->Label());
        writer_.WriteValue(306, p->Description());
        writer_.WriteValue(307, p->AngleName());
        writer_.WriteValue(308, p->AngleDescription());
        writer_.WriteValue(140, p->LabelOffset());
        // The distance set takes 141 to 144 and the angle set 145 to 148, so their numbers don't
        // collide. The type codes 96 and 97 and the counts 175 and 176 are kept apart in the same
        // way.
        writeParameterValueSet(p->DistanceValueSet(), 309, 96, 141, 175);
        writeParameterValueSet(p->AngleValueSet(), 410, 97, 145, 176);
    } else if (auto *p = dynamic_cast<const BlockRotationParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockRotationParameter");
        writer_.WriteValue(305, p->Label());
        writer_.WriteValue(306, p->Description());
        writer_.Write(1011, p->Point());
        writer_.WriteValue(140, p->LabelOffset());
        writeParameterValueSet(p->ValueSet(), 307, 96, 141, 175);
    } else if (auto *p = dynamic_cast<const BlockXYParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockXYParameter");
        // In the label, description and offset pairs Y has the lower code and X the higher one.
        writer_.WriteValue(305, p->LabelY());
        writer_.WriteValue(306, p->LabelX());
        writer_.WriteValue(307, p->DescriptionY());
        writer_.WriteValue(308, p->DescriptionX());
        writer_.WriteValue(140, p->LabelOffsetY());
        writer_.WriteValue(141, p->LabelOffsetX());
        // 140 and 141 are taken by the offsets, so the X set covers 142 to 145 and the Y set 146
        // to 149. Y is written first although its codes are the higher ones.
        writeParameterValueSet(p->ValueSetY(), 309, 97, 146, 176);
        writeParameterValueSet(p->ValueSetX(), 410, 96, 142, 175);
    } else if (auto *p = dynamic_cast<const BlockVisibilityParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.WriteValue(100, "AcDbBlockVisibilityParameter");
        writer_.Write(281, byte(p->Value281()));
        writer_.WriteValue(301, p->Label());
        writer_.WriteValue(302, p->Description());
        // This flag is a 32-bit integer, unlike the one-byte 281 above.
        writer_.WriteValue(91, int32_t(p->Value91() ? 1 : 0));
        // These are the entities of the parameter as a whole, under 331. Those of each state
        // follow under 332.
        writer_.Write(93, i32(p->Entities().size()));
        for (const auto &e : p->Entities()) writer_.WriteHandle(331, e.get());
        writer_.Write(92, i32(p->States().Size()));
        for (const auto &[name, state] : p->States()) {
            // The name comes from the state itself; the key of the collection is not used. Each
            // state then has two counted handle lists, 94 with 332 for entities and 95 with 333
            // for expressions.
            writer_.WriteValue(303, state.Name);
            writer_.Write(94, i32(state.Entities.size()));
            for (const auto &e : state.Entities) writer_.WriteHandle(332, e.get());
            writer_.Write(95, i32(state.Expressions.size()));
            for (const auto &e : state.Expressions) writer_.WriteHandle(333, e.get());
        }
    } else if (auto *a = dynamic_cast<const BlockArrayAction *>(&o)) {
        writeBlockAction(*a);
        writer_.WriteValue(100, "AcDbBlockArrayAction");
        // The position in the array decides the codes: entry i gets 92 + i for its id and 301 + i
        // for its name. Reordering the entries would attach connections to the wrong codes.
        const OptionalConnection c[] = {a->BaseConnection(), a->EndConnection(),
                                        a->UpdatedBaseConnection(), a->UpdatedEndConnection()};
        // All four ids go out before the four names. A missing connection writes default values,
        // so no code is left out.
        for (int i = 0; i < 4; ++i) writer_.WriteValue(92 + i, c[i].value_or(EvalConnection{}).Id);
        for (int i = 0; i < 4; ++i)
            writer_.WriteValue(301 + i, c[i].value_or(EvalConnection{}).Name);
        writer_.WriteValue(140, a->RowOffset());
        writer_.WriteValue(141, a->ColumnOffset());
    } else if (auto *a = dynamic_cast<const BlockFlipAction *>(&o)) {
        writeBlockAction(*a);
        writer_.WriteValue(100, "AcDbBlockFlipAction");
        // Same codes and order as in the array action, 92 to 95 and then 301 to 304, but the first
        // two connections are those of the flip.
        const OptionalConnection c[] = {a->FlipConnection(), a->UpdatedFlipConnection(),
                                        a->UpdatedBaseConnection(), a->UpdatedEndConnection()};
        for (int i = 0; i < 4; ++i) writer_.WriteValue(92 + i, c[i].value_or(EvalConnection{}).Id);
        for (int i = 0; i < 4; ++i)
            writer_.WriteValue(301 + i, c[i].value_or(EvalConnection{}).Name);
    } else if (auto *a = dynamic_cast<const BlockLookupAction *>(&o)) {
        writeBlockLookupAction(*a);
    } else if (auto *a = dynamic_cast<const BlockMoveAction *>(&o)) {
        writeBlockAction(*a);
        writer_.WriteValue(100, "AcDbBlockMoveAction");
        // Here each id is followed directly by its name: 92, 301, 93, 302.
        writeEvalConnection(a->XDeltaConnection(), 92, 301, false);
        writeEvalConnection(a->YDeltaConnection(), 93, 302, false);
        writer_.WriteValue(140, a->DistanceMultiplier());
        writer_.WriteValue(141, a->AngleOffset());
        writer_.WriteValue(280, a->UnknownFlag());
    } else if (auto *a = dynamic_cast<const BlockRotationAction *>(&o)) {
        writeBlockActionBasePt(*a);
        writer_.WriteValue(100, "AcDbBlockRotationAction");
        // The base point part has used 92, 93, 301 and 302, so this connection takes the next
        // ones.
        writeEvalConnection(a->AngleDeltaConnection(), 94, 303, false);
    } else if (auto *a = dynamic_cast<const BlockScaleAction *>(&o)) {
        writeBlockActionBasePt(*a);
        writer_.WriteValue(100, "AcDbBlockScaleAction");
        const OptionalConnection c[] = {a->ScaleConnection(), a->XScaleConnection(),
                                        a->YScaleConnection()};
        // Three ids in 94 to 96 and then three names in 303 to 305, again starting after the codes
        // of the base point part.
        for (int i = 0; i < 3; ++i) writer_.WriteValue(94 + i, c[i].value_or(EvalConnection{}).Id);
        for (int i = 0; i < 3; ++i)
            writer_.WriteValue(303 + i, c[i].value_or(EvalConnection{}).Name);
    } else if (auto *a = dynamic_cast<const BlockPolarStretchAction *>(&o)) {
        writeBlockAction(*a);
        writer_.WriteValue(100, "AcDbBlockPolarStretchAction");
        const OptionalConnection c[] = {a->BaseXDeltaConnection(), a->BaseYDeltaConnection(),
                                        a->BaseConnection(),       a->EndConnection(),
                                        a->UpdatedBaseConnection(), a->UpdatedEndConnection()};
        // Six connections as pairs of id and name, from 92 with 301 to 97 with 306.
        for (int i = 0; i < 6; ++i) writeEvalConnection(c[i], 92 + i, 301 + i, false);
        writer_.Write(73, i32(a->Boundary().size()));
        for (const math::XY &p : a->Boundary()) writer_.Write(1011, p);
        // These entities are given by handle alone, while the stretch bindings after them also
        // list point indexes.
        writer_.Write(72, i32(a->RotateBindings().size()));
        for (const auto &e : a->RotateBindings()) writer_.WriteHandle(331, e.get());
        writer_.Write(74, i32(a->StretchBindings().size()));
        // Two levels of lists: 74 counts the bindings, and each binding has its own 75 count
        // before its 76 indexes.
        for (const auto &b : a->StretchBindings()) {
            writer_.WriteHandle(332, b.Entity.get());
            writer_.Write(75, i32(b.PointIndexes.size()));
            for (int32_t i : b.PointIndexes) writer_.WriteValue(76, i);
        }
        writer_.Write(78, i32(a->StretchNodes().size()));
        for (const auto &n : a->StretchNodes()) {
            // A stretch node is named by its id in 98 instead of an entity handle and counts its
            // indexes in 79, but the indexes share code 76 with the bindings.
            writer_.WriteValue(98, n.NodeId);
            writer_.Write(79, i32(n.PointIndexes.size()));
            for (int32_t i : n.PointIndexes) writer_.WriteValue(76, i);
        }
        // In this kind 141 is the distance multiplier and 140 the angle offset; in the move and
        // stretch actions the two codes are the other way round.
        writer_.WriteValue(141, a->DistanceMultiplier());
        writer_.WriteValue(140, a->AngleOffset());
        writer_.WriteValue(77, int32_t(0));
    } else if (auto *a = dynamic_cast<const BlockStretchAction *>(&o)) {
        writeBlockAction(*a);
        writer_.WriteValue(100, "AcDbBlockStretchAction");
        writeEvalConnection(a->EndXDeltaConnection(), 92, 301, false);
        writeEvalConnection(a->EndYDeltaConnection(), 93, 302, false);
        // The list codes are not those of the polar stretch: here 72 counts the boundary, 73 the
        // bindings and 75 the nodes, and the point indexes of both lists are in 94.
        writer_.Write(72, i32(a->Boundary().size()));
        for (const math::XY &p : a->Boundary()) writer_.Write(1011, p);
        writer_.Write(73, i32(a->StretchBindings().size()));
        for (const auto &b : a->StretchBindings()) {
            writer_.WriteHandle(331, b.Entity.get());
            writer_.Write(74, i32(b.PointIndexes.size()));
            for (int32_t i : b.PointIndexes) writer_.WriteValue(94, i);
        }
        writer_.Write(75, i32(a->StretchNodes().size()));
        for (const auto &n : a->StretchNodes()) {
            writer_.WriteValue(95, n.NodeId);
            writer_.Write(76, i32(n.PointIndexes.size()));
            for (int32_t i : n.PointIndexes) writer_.WriteValue(94, i);
        }
        writer_.WriteValue(140, a->DistanceMultiplier());
        writer_.WriteValue(141, a->AngleOffset());
        writer_.WriteValue(280, a->UnknownFlag());
    } else if (auto *g = dynamic_cast<const BlockAlignmentGrip *>(&o)) {
        writeBlockGrip(*g);
        writer_.WriteValue(100, "AcDbBlockAlignmentGrip");
        // The direction goes out as three separate numbers and not as one point group.
        writer_.WriteValue(140, g->AlignmentX());
        writer_.WriteValue(141, g->AlignmentY());
        writer_.WriteValue(142, g->AlignmentZ());
    } else if (auto *g = dynamic_cast<const BlockFlipGrip *>(&o)) {
        writeBlockGrip(*g);
        writer_.WriteValue(100, "AcDbBlockFlipGrip");
        writer_.WriteValue(140, g->DirectionX());
        writer_.WriteValue(141, g->DirectionY());
        writer_.WriteValue(142, g->DirectionZ());
        // The grip part has already written a 93 with another meaning; the marker in between
        // separates the two.
        writer_.WriteValue(93, g->FlipExpressionId());
    } else if (auto *g = dynamic_cast<const BlockLinearGrip *>(&o)) {
        writeBlockGrip(*g);
        writer_.WriteValue(100, "AcDbBlockLinearGrip");
        writer_.WriteValue(140, g->DistanceX());
        writer_.WriteValue(141, g->DistanceY());
        writer_.WriteValue(142, g->DistanceZ());
    } else if (auto *g = dynamic_cast<const BlockGrip *>(&o);
               g && (isExactly<BlockRotationGrip>(o) || isExactly<BlockVisibilityGrip>(o) ||
                     isExactly<BlockXYGrip>(o) || isExactly<BlockLookupGrip>(o) ||
                     isExactly<BlockPolarGrip>(o))) {
        // These five kinds add nothing but their marker, which the object supplies. They are
        // matched exactly, so a grip of some other class isn't written here as if it were one of
        // them.
        writeBlockGrip(*g);
        writer_.WriteValue(100, o.SubclassMarker());
    } else if (auto *c = dynamic_cast<const BlockGripLocationComponent *>(&o)) {
        // Builds on the expression part directly, so this record has no AcDbBlockElement part.
        writeEvaluationExpression(*c);
        writer_.WriteValue(100, "AcDbBlockGripExpr");
        const EvalConnection connection = c->Connection().value_or(EvalConnection{});
        writer_.WriteValue(91, connection.Id);
        writer_.WriteValue(300, connection.Name);
    } else {
        // No writer has been called on this path, so a false result means that nothing of the
        // object was written.
        return false;
    }
    return true;
}

// Every column holds as many rows as the first; a shorter one is out of range.
void DxfObjectsSectionWriter::writeBlockLookupAction(const BlockLookupAction &a)
{
    // Writes the table in two passes: first the cells row by row, then the description of each
    // column. With 2 columns and 3 rows the 92 is 3, the 93 is 2, six 302 groups follow, and then
    // two column blocks.
    writeBlockAction(a);
    writer_.WriteValue(100, "AcDbBlockLookupAction");
    const auto &columns = a.Columns();
    // The first column sets the number of rows, and a table without columns has 0 rows. The empty
    // check is needed because front() must not be called on an empty list.
    const size_t rows = columns.empty() ? 0 : columns.front().Rows.size();
    writer_.Write(92, i32(rows));
    writer_.Write(93, i32(columns.size()));
    writer_.WriteValue(301, std::string());
    for (size_t i = 0; i < rows; ++i) {
        for (const auto &column : columns) {
            // Checked cell by cell, so the exception comes after the base parts, the counts and
            // the cells before the missing one have been written.
            if (i >= column.Rows.size())
                throw CadException(ErrorKind::ArgumentOutOfRange,
                                   "Index was out of range. Must be non-negative and less than "
                                   "the size of the collection.",
                                   "index");
            writer_.WriteValue(302, column.Rows[i]);
        }
    }
    for (const auto &column : columns) {
        // Each column block opens with an empty 303, before its node id.
        writer_.WriteValue(303, std::string());
        writer_.WriteValue(94, column.NodeId);
        writer_.WriteValue(95, column.ValueType);
        writer_.WriteValue(96, column.Type);
        writer_.Write(282, byte(column.IsLookupProperty));
        writer_.WriteValue(305, column.UnmatchedName);
        // The sense is turned round: 281 is 1 for a column that can be edited and 0 for one that
        // is read-only.
        writer_.Write(281, byte(!column.IsReadOnly));
        writer_.WriteValue(304, column.ConnectionName);
    }
    writer_.Write(280, byte(a.UnknownFlag()));
}

// The block is given by its handle alone and is not queued here.
void DxfObjectsSectionWriter::writeBlockRepresentationData(const BlockRepresentationData &data)
{
    writer_.WriteValue(100, "AcDbBlockRepresentationData");
    writer_.WriteValue(70, data.Version());
    writer_.WriteHandle(340, data.Block().get());
}

void DxfObjectsSectionWriter::writeDynamicBlockPurge(const DynamicBlockPurgePreventer &preventer)
{
    writer_.WriteValue(100, "AcDbDynamicBlockPurgePreventer");
    writer_.WriteValue(70, preventer.Version());
}

} // namespace ostrel::dxf
