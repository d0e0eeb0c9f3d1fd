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

template <class T, class U> bool isExactly(const U &object) { return typeid(object) == typeid(T); }
template <class T> DxfValue i16(T value) { return DxfValue(static_cast<int16_t>(value)); }
template <class T> DxfValue i32(T value) { return DxfValue(static_cast<int32_t>(value)); }
DxfValue byte(bool value) { return DxfValue(uint8_t(value ? 1 : 0)); }
DxfValue flag16(bool value) { return DxfValue(int16_t(value ? 1 : 0)); }

// The UTF-8 text's length in characters.
int32_t characters(const std::string &text)
{
    int32_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

bool DxfObjectsSectionWriter::isDynamicBlockObject(const CadObject &o)
{
    return dynamic_cast<const EvaluationExpression *>(&o) != nullptr;
}

void DxfObjectsSectionWriter::writeField(const Field &field)
{
    writer_.Write(100, DxfValue("AcDbField"));
    if (field.EvaluatorId) writer_.Write(1, DxfValue(*field.EvaluatorId));
    writeLongTextValue(2, 3, field.FieldCode.value_or(""));
    const auto &children = field.Children();
    writer_.Write(90, i32(children.Count()));
    for (size_t i = 0; i < children.Count(); ++i) {
        auto child = children[i];
        if (!child) continue;
        writer_.Write(360, DxfValue(child->Handle()));
        // The field owns its children: they are written with it.
        holder_.Objects.push(child);
    }
    writer_.Write(97, i32(field.CadObjects.size()));
    for (const auto &object : field.CadObjects)
        writer_.Write(331, DxfValue(object ? object->Handle() : uint64_t(0)));
    writer_.Write(91, i32(field.EvaluationOptionFlags));
    writer_.Write(92, i32(field.FilingOptionFlags));
    writer_.Write(94, i32(field.FieldStateFlags));
    writer_.Write(95, i32(field.EvaluationStatusFlags));
    writer_.Write(96, DxfValue(field.EvaluationErrorCode));
    if (field.EvaluationErrorMessage) writer_.Write(300, DxfValue(*field.EvaluationErrorMessage));
    writer_.Write(93, i32(field.Values.Size()));
    for (const auto &[key, value] : field.Values) {
        writer_.Write(6, DxfValue(key));
        writeCadValue(value);
    }
    writer_.Write(7, DxfValue("ACFD_FIELD_VALUE"));
    writeCadValue(field.Value);
    const std::string format = field.FormatString.value_or("");
    writeLongTextValue(301, 9, format);
    writer_.Write(98, DxfValue(characters(format)));
}

void DxfObjectsSectionWriter::writeFieldList(const FieldList &list)
{
    writer_.Write(100, DxfValue("AcDbIdSet"));
    writer_.Write(90, i32(list.Fields().size()));
    for (const auto &field : list.Fields()) {
        if (!field) continue;
        writer_.Write(330, DxfValue(field->Handle()));
        holder_.Objects.push(field);
    }
    writer_.Write(100, DxfValue("AcDbFieldList"));
}

void DxfObjectsSectionWriter::writeAnnotScaleObjectContextData(const AnnotScaleObjectContextData &c)
{
    writer_.Write(100, DxfValue("AcDbAnnotScaleObjectContextData"));
    writer_.WriteHandle(340, c.GetScale().get());
}

void DxfObjectsSectionWriter::writeBlockReferenceObjectContextData(
    const BlockReferenceObjectContextData &c)
{
    const auto *map = classMap(BlockReferenceObjectContextData::DxfDescriptor());
    writeAnnotScaleObjectContextData(c);
    writer_.Write(50, DxfValue(c.Rotation()), map);
    writer_.Write(10, c.InsertionPoint(), map);
    writer_.Write(41, DxfValue(c.XScale()), map);
    writer_.Write(42, DxfValue(c.YScale()), map);
    writer_.Write(43, DxfValue(c.ZScale()), map);
}

// 10 is the insertion point and 11 the alignment point, as the reader takes them.
void DxfObjectsSectionWriter::writeMTextAttributeObjectContextData(
    const MTextAttributeObjectContextData &c)
{
    const auto *map = classMap(MTextAttributeObjectContextData::DxfDescriptor());
    writeAnnotScaleObjectContextData(c);
    writer_.Write(70, i16(c.AttachmentPoint()), map);
    writer_.Write(50, DxfValue(c.Rotation()), map);
    writer_.Write(10, c.InsertPoint(), map);
    writer_.Write(11, c.AlignmentPoint(), map);
    writer_.Write(290, DxfValue(c.Value290()), map);
}

void DxfObjectsSectionWriter::writeEvaluationGraph(const EvaluationGraph &graph)
{
    const auto *map = classMap(EvaluationGraph::DxfDescriptor());
    writer_.Write(100, DxfValue("AcDbEvalGraph"));
    writer_.Write(96, DxfValue(graph.Value96()), map);
    writer_.Write(97, DxfValue(graph.Value97()), map);
    int32_t i = 0;
    for (const auto &node : graph.Nodes()) {
        if (!node) continue;
        writer_.Write(91, DxfValue(i++));
        writer_.Write(93, i32(node->Flags));
        writer_.Write(95, DxfValue(node->Id));
        if (auto expression = node->Expression()) {
            writer_.Write(360, DxfValue(expression->Handle()));
            holder_.Objects.push(expression);
        }
        writer_.Write(92, DxfValue(node->Data1));
        writer_.Write(92, DxfValue(node->Data2));
        writer_.Write(92, DxfValue(node->Data3));
        writer_.Write(92, DxfValue(node->Data4));
    }
    i = 0;
    for (const auto &edge : graph.Edges()) {
        writer_.Write(92, DxfValue(i++));
        writer_.Write(93, DxfValue(edge.Flags));
        writer_.Write(94, DxfValue(edge.TrackedCount));
        writer_.Write(91, DxfValue(edge.FromNodeIndex));
        writer_.Write(91, DxfValue(edge.ToNodeIndex));
        for (int32_t d : {edge.Data1, edge.Data2, edge.Data3, edge.Data4, edge.Data5})
            writer_.Write(92, DxfValue(d));
    }
}

// ---- Shared sub-records ----------------------------------------------------------------------

void DxfObjectsSectionWriter::writeEvalConnection(const std::optional<EvalConnection> &connection,
                                                  int idCode, int nameCode, bool nameFirst)
{
    const EvalConnection c = connection.value_or(EvalConnection{});
    if (nameFirst) writer_.Write(nameCode, DxfValue(c.Name));
    writer_.Write(idCode, DxfValue(c.Id));
    if (!nameFirst) writer_.Write(nameCode, DxfValue(c.Name));
}

void DxfObjectsSectionWriter::writeEvalParameterProperty(const EvalParameterProperty &property,
                                                         int countCode, int idCode, int nameCode)
{
    writer_.Write(countCode, i16(property.Connections.size()));
    for (const auto &c : property.Connections) {
        writer_.Write(idCode, DxfValue(c.Id));
        writer_.Write(nameCode, DxfValue(c.Name));
    }
}

void DxfObjectsSectionWriter::writeParameterValueSet(const std::optional<ParameterValueSet> &set,
                                                     int nameCode, int typeCode, int baseCode,
                                                     int countCode)
{
    const ParameterValueSet s = set.value_or(ParameterValueSet{});
    writer_.Write(nameCode, DxfValue(std::string()));
    writer_.Write(typeCode, i32(s.Type));
    writer_.Write(baseCode, DxfValue(s.Minimum));
    writer_.Write(baseCode + 1, DxfValue(s.Maximum));
    writer_.Write(baseCode + 2, DxfValue(s.Increment));
    writer_.Write(countCode, i32(s.AllowedValues.size()));
    for (double v : s.AllowedValues) writer_.Write(baseCode + 3, DxfValue(v));
}

// ---- Base parts ------------------------------------------------------------------------------

void DxfObjectsSectionWriter::writeEvaluationExpression(const EvaluationExpression &e)
{
    writer_.Write(100, DxfValue("AcDbEvalExpr"));
    writer_.Write(90, DxfValue(e.Id()));
    writer_.Write(98, DxfValue(e.Value98()));
    writer_.Write(99, DxfValue(e.Value99()));
    if (const auto &pair = e.EvaluatedValue()) {
        writer_.Write(1, DxfValue(std::string()));
        writer_.Write(70, i16(pair->Code));
        writeData(static_cast<int>(pair->Code), pair->Value);
    }
}

void DxfObjectsSectionWriter::writeBlockElement(const BlockElement &e)
{
    writeEvaluationExpression(e);
    writer_.Write(100, DxfValue("AcDbBlockElement"));
    writer_.Write(300, DxfValue(e.ElementName()));
    writer_.Write(98, DxfValue(int32_t(33)));
    writer_.Write(99, DxfValue(int32_t(329)));
    writer_.Write(1071, DxfValue(e.Value1071()));
}

void DxfObjectsSectionWriter::writeBlockParameter(const BlockParameter &p)
{
    writeBlockElement(p);
    writer_.Write(100, DxfValue("AcDbBlockParameter"));
    writer_.Write(280, byte(p.ShowProperties()));
    writer_.Write(281, byte(p.ChainActions()));
}

void DxfObjectsSectionWriter::writeBlock1PtParameter(const Block1PtParameter &p)
{
    writeBlockParameter(p);
    writer_.Write(100, DxfValue("AcDbBlock1PtParameter"));
    writer_.Write(1010, p.Location());
    writer_.Write(93, DxfValue(p.GripId()));
    writeEvalParameterProperty(p.DisplacementX(), 170, 91, 301);
    writeEvalParameterProperty(p.DisplacementY(), 171, 92, 302);
}

void DxfObjectsSectionWriter::writeBlock2PtParameter(const Block2PtParameter &p)
{
    writeBlockParameter(p);
    writer_.Write(100, DxfValue("AcDbBlock2PtParameter"));
    writer_.Write(1010, p.FirstPoint());
    writer_.Write(1011, p.SecondPoint());
    writer_.Write(170, DxfValue(int16_t(4)));
    for (int64_t id : p.GripIds()) writer_.Write(91, DxfValue(id));
    writeEvalParameterProperty(p.FirstPointDisplacementX(), 171, 92, 301);
    writeEvalParameterProperty(p.FirstPointDisplacementY(), 172, 93, 302);
    writeEvalParameterProperty(p.SecondPointDisplacementX(), 173, 94, 303);
    writeEvalParameterProperty(p.SecondPointDisplacementY(), 174, 95, 304);
    writer_.Write(177, i16(p.BaseLocation()));
}

void DxfObjectsSectionWriter::writeBlockAction(const BlockAction &a)
{
    writeBlockElement(a);
    writer_.Write(100, DxfValue("AcDbBlockAction"));
    writer_.Write(70, i16(a.ParametersIds().size()));
    for (int32_t id : a.ParametersIds()) writer_.Write(91, DxfValue(id));
    writer_.Write(71, i16(a.Entities().size()));
    for (const auto &e : a.Entities()) writer_.WriteHandle(330, e.get());
    writer_.Write(1010, a.LabelPosition());
}

void DxfObjectsSectionWriter::writeBlockActionBasePt(const BlockActionBasePt &a)
{
    writeBlockAction(a);
    writer_.Write(100, DxfValue("AcDbBlockActionWithBasePt"));
    writer_.Write(92, DxfValue(a.UpdateBaseXConnection().Id));
    writer_.Write(93, DxfValue(a.UpdateBaseYConnection().Id));
    writer_.Write(301, DxfValue(a.UpdateBaseXConnection().Name));
    writer_.Write(302, DxfValue(a.UpdateBaseYConnection().Name));
    writer_.Write(1011, a.BasePoint());
    writer_.Write(280, flag16(a.Value280()));
    writer_.Write(1012, a.Value1012());
}

void DxfObjectsSectionWriter::writeBlockGrip(const BlockGrip &g)
{
    writeBlockElement(g);
    writer_.Write(100, DxfValue("AcDbBlockGrip"));
    writer_.Write(91, DxfValue(g.ExpressionId1()));
    writer_.Write(92, DxfValue(g.ExpressionId2()));
    writer_.Write(1010, g.Location());
    writer_.Write(280, flag16(g.Cycling()));
    writer_.Write(93, DxfValue(g.Value93()));
}

// ---- Leaf classes ----------------------------------------------------------------------------

bool DxfObjectsSectionWriter::writeDynamicBlockObject(const CadObject &o)
{
    if (auto *p = dynamic_cast<const BlockAlignmentParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockAlignmentParameter"));
        writer_.Write(280, byte(p->IsPerpendicular()));
    } else if (auto *p = dynamic_cast<const BlockBasePointParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockBasepointParameter"));
        writer_.Write(1011, p->Point1011());
        writer_.Write(1012, p->Point1012());
    } else if (auto *p = dynamic_cast<const BlockFlipParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockFlipParameter"));
        writer_.Write(305, DxfValue(p->Label()));
        writer_.Write(306, DxfValue(p->Description()));
        writer_.Write(307, DxfValue(p->BaseStateName()));
        writer_.Write(308, DxfValue(p->FlippedStateName()));
        writer_.Write(1012, p->LabelPosition());
        writeEvalConnection(p->UpdatedFlipConnection(), 96, 309, true);
    } else if (auto *p = dynamic_cast<const BlockLinearParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockLinearParameter"));
        writer_.Write(305, DxfValue(p->Label()));
        writer_.Write(306, DxfValue(p->Description()));
        writer_.Write(140, DxfValue(p->LabelOffset()));
        writeParameterValueSet(p->ValueSet(), 307, 96, 141, 175);
    } else if (auto *p = dynamic_cast<const BlockLookupParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockLookUpParameter"));
        writer_.Write(303, DxfValue(p->Label()));
        writer_.Write(304, DxfValue(p->Description()));
        writer_.Write(94, DxfValue(p->ActionId()));
    } else if (auto *p = dynamic_cast<const BlockPointParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockPointParameter"));
        writer_.Write(303, DxfValue(p->Label()));
        writer_.Write(304, DxfValue(p->Description()));
        writer_.Write(1011, p->LabelPosition());
    } else if (auto *p = dynamic_cast<const BlockPolarParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockPolarParameter"));
        writer_.Write(305, DxfValue(p->Label()));
        writer_.Write(306, DxfValue(p->Description()));
        writer_.Write(307, DxfValue(p->AngleName()));
        writer_.Write(308, DxfValue(p->AngleDescription()));
        writer_.Write(140, DxfValue(p->LabelOffset()));
        writeParameterValueSet(p->DistanceValueSet(), 309, 96, 141, 175);
        writeParameterValueSet(p->AngleValueSet(), 410, 97, 145, 176);
    } else if (auto *p = dynamic_cast<const BlockRotationParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockRotationParameter"));
        writer_.Write(305, DxfValue(p->Label()));
        writer_.Write(306, DxfValue(p->Description()));
        writer_.Write(1011, p->Point());
        writer_.Write(140, DxfValue(p->LabelOffset()));
        writeParameterValueSet(p->ValueSet(), 307, 96, 141, 175);
    } else if (auto *p = dynamic_cast<const BlockXYParameter *>(&o)) {
        writeBlock2PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockXYParameter"));
        writer_.Write(305, DxfValue(p->LabelY()));
        writer_.Write(306, DxfValue(p->LabelX()));
        writer_.Write(307, DxfValue(p->DescriptionY()));
        writer_.Write(308, DxfValue(p->DescriptionX()));
        writer_.Write(140, DxfValue(p->LabelOffsetY()));
        writer_.Write(141, DxfValue(p->LabelOffsetX()));
        writeParameterValueSet(p->ValueSetY(), 309, 97, 146, 176);
        writeParameterValueSet(p->ValueSetX(), 410, 96, 142, 175);
    } else if (auto *p = dynamic_cast<const BlockVisibilityParameter *>(&o)) {
        writeBlock1PtParameter(*p);
        writer_.Write(100, DxfValue("AcDbBlockVisibilityParameter"));
        writer_.Write(281, byte(p->Value281()));
        writer_.Write(301, DxfValue(p->Label()));
        writer_.Write(302, DxfValue(p->Description()));
        writer_.Write(91, DxfValue(int32_t(p->Value91() ? 1 : 0)));
        writer_.Write(93, i32(p->Entities().size()));
        for (const auto &e : p->Entities()) writer_.WriteHandle(331, e.get());
        writer_.Write(92, i32(p->States().Size()));
        for (const auto &[name, state] : p->States()) {
            writer_.Write(303, DxfValue(state.Name));
            writer_.Write(94, i32(state.Entities.size()));
            for (const auto &e : state.Entities) writer_.WriteHandle(332, e.get());
            writer_.Write(95, i32(state.Expressions.size()));
            for (const auto &e : state.Expressions) writer_.WriteHandle(333, e.get());
        }
    } else if (auto *a = dynamic_cast<const BlockArrayAction *>(&o)) {
        writeBlockAction(*a);
        writer_.Write(100, DxfValue("AcDbBlockArrayAction"));
        const OptionalConnection c[] = {a->BaseConnection(), a->EndConnection(),
                                        a->UpdatedBaseConnection(), a->UpdatedEndConnection()};
        for (int i = 0; i < 4; ++i) writer_.Write(92 + i, DxfValue(c[i].value_or(EvalConnection{}).Id));
        for (int i = 0; i < 4; ++i)
            writer_.Write(301 + i, DxfValue(c[i].value_or(EvalConnection{}).Name));
        writer_.Write(140, DxfValue(a->RowOffset()));
        writer_.Write(141, DxfValue(a->ColumnOffset()));
    } else if (auto *a = dynamic_cast<const BlockFlipAction *>(&o)) {
        writeBlockAction(*a);
        writer_.Write(100, DxfValue("AcDbBlockFlipAction"));
        const OptionalConnection c[] = {a->FlipConnection(), a->UpdatedFlipConnection(),
                                        a->UpdatedBaseConnection(), a->UpdatedEndConnection()};
        for (int i = 0; i < 4; ++i) writer_.Write(92 + i, DxfValue(c[i].value_or(EvalConnection{}).Id));
        for (int i = 0; i < 4; ++i)
            writer_.Write(301 + i, DxfValue(c[i].value_or(EvalConnection{}).Name));
    } else if (auto *a = dynamic_cast<const BlockLookupAction *>(&o)) {
        writeBlockLookupAction(*a);
    } else if (auto *a = dynamic_cast<const BlockMoveAction *>(&o)) {
        writeBlockAction(*a);
        writer_.Write(100, DxfValue("AcDbBlockMoveAction"));
        writeEvalConnection(a->XDeltaConnection(), 92, 301, false);
        writeEvalConnection(a->YDeltaConnection(), 93, 302, false);
        writer_.Write(140, DxfValue(a->DistanceMultiplier()));
        writer_.Write(141, DxfValue(a->AngleOffset()));
        writer_.Write(280, DxfValue(a->UnknownFlag()));
    } else if (auto *a = dynamic_cast<const BlockRotationAction *>(&o)) {
        writeBlockActionBasePt(*a);
        writer_.Write(100, DxfValue("AcDbBlockRotationAction"));
        writeEvalConnection(a->AngleDeltaConnection(), 94, 303, false);
    } else if (auto *a = dynamic_cast<const BlockScaleAction *>(&o)) {
        writeBlockActionBasePt(*a);
        writer_.Write(100, DxfValue("AcDbBlockScaleAction"));
        const OptionalConnection c[] = {a->ScaleConnection(), a->XScaleConnection(),
                                        a->YScaleConnection()};
        for (int i = 0; i < 3; ++i) writer_.Write(94 + i, DxfValue(c[i].value_or(EvalConnection{}).Id));
        for (int i = 0; i < 3; ++i)
            writer_.Write(303 + i, DxfValue(c[i].value_or(EvalConnection{}).Name));
    } else if (auto *a = dynamic_cast<const BlockPolarStretchAction *>(&o)) {
        writeBlockAction(*a);
        writer_.Write(100, DxfValue("AcDbBlockPolarStretchAction"));
        const OptionalConnection c[] = {a->BaseXDeltaConnection(), a->BaseYDeltaConnection(),
                                        a->BaseConnection(),       a->EndConnection(),
                                        a->UpdatedBaseConnection(), a->UpdatedEndConnection()};
        for (int i = 0; i < 6; ++i) writeEvalConnection(c[i], 92 + i, 301 + i, false);
        writer_.Write(73, i32(a->Boundary().size()));
        for (const math::XY &p : a->Boundary()) writer_.Write(1011, p);
        writer_.Write(72, i32(a->RotateBindings().size()));
        for (const auto &e : a->RotateBindings()) writer_.WriteHandle(331, e.get());
        writer_.Write(74, i32(a->StretchBindings().size()));
        for (const auto &b : a->StretchBindings()) {
            writer_.WriteHandle(332, b.Entity.get());
            writer_.Write(75, i32(b.PointIndexes.size()));
            for (int32_t i : b.PointIndexes) writer_.Write(76, DxfValue(i));
        }
        writer_.Write(78, i32(a->StretchNodes().size()));
        for (const auto &n : a->StretchNodes()) {
            writer_.Write(98, DxfValue(n.NodeId));
            writer_.Write(79, i32(n.PointIndexes.size()));
            for (int32_t i : n.PointIndexes) writer_.Write(76, DxfValue(i));
        }
        writer_.Write(141, DxfValue(a->DistanceMultiplier()));
        writer_.Write(140, DxfValue(a->AngleOffset()));
        writer_.Write(77, DxfValue(int32_t(0)));
    } else if (auto *a = dynamic_cast<const BlockStretchAction *>(&o)) {
        writeBlockAction(*a);
        writer_.Write(100, DxfValue("AcDbBlockStretchAction"));
        writeEvalConnection(a->EndXDeltaConnection(), 92, 301, false);
        writeEvalConnection(a->EndYDeltaConnection(), 93, 302, false);
        writer_.Write(72, i32(a->Boundary().size()));
        for (const math::XY &p : a->Boundary()) writer_.Write(1011, p);
        writer_.Write(73, i32(a->StretchBindings().size()));
        for (const auto &b : a->StretchBindings()) {
            writer_.WriteHandle(331, b.Entity.get());
            writer_.Write(74, i32(b.PointIndexes.size()));
            for (int32_t i : b.PointIndexes) writer_.Write(94, DxfValue(i));
        }
        writer_.Write(75, i32(a->StretchNodes().size()));
        for (const auto &n : a->StretchNodes()) {
            writer_.Write(95, DxfValue(n.NodeId));
            writer_.Write(76, i32(n.PointIndexes.size()));
            for (int32_t i : n.PointIndexes) writer_.Write(94, DxfValue(i));
        }
        writer_.Write(140, DxfValue(a->DistanceMultiplier()));
        writer_.Write(141, DxfValue(a->AngleOffset()));
        writer_.Write(280, DxfValue(a->UnknownFlag()));
    } else if (auto *g = dynamic_cast<const BlockAlignmentGrip *>(&o)) {
        writeBlockGrip(*g);
        writer_.Write(100, DxfValue("AcDbBlockAlignmentGrip"));
        writer_.Write(140, DxfValue(g->AlignmentX()));
        writer_.Write(141, DxfValue(g->AlignmentY()));
        writer_.Write(142, DxfValue(g->AlignmentZ()));
    } else if (auto *g = dynamic_cast<const BlockFlipGrip *>(&o)) {
        writeBlockGrip(*g);
        writer_.Write(100, DxfValue("AcDbBlockFlipGrip"));
        writer_.Write(140, DxfValue(g->DirectionX()));
        writer_.Write(141, DxfValue(g->DirectionY()));
        writer_.Write(142, DxfValue(g->DirectionZ()));
        writer_.Write(93, DxfValue(g->FlipExpressionId()));
    } else if (auto *g = dynamic_cast<const BlockLinearGrip *>(&o)) {
        writeBlockGrip(*g);
        writer_.Write(100, DxfValue("AcDbBlockLinearGrip"));
        writer_.Write(140, DxfValue(g->DistanceX()));
        writer_.Write(141, DxfValue(g->DistanceY()));
        writer_.Write(142, DxfValue(g->DistanceZ()));
    } else if (auto *g = dynamic_cast<const BlockGrip *>(&o);
               g && (isExactly<BlockRotationGrip>(o) || isExactly<BlockVisibilityGrip>(o) ||
                     isExactly<BlockXYGrip>(o) || isExactly<BlockLookupGrip>(o) ||
                     isExactly<BlockPolarGrip>(o))) {
        writeBlockGrip(*g);
        writer_.Write(100, DxfValue(o.SubclassMarker()));
    } else if (auto *c = dynamic_cast<const BlockGripLocationComponent *>(&o)) {
        writeEvaluationExpression(*c);
        writer_.Write(100, DxfValue("AcDbBlockGripExpr"));
        const EvalConnection connection = c->Connection().value_or(EvalConnection{});
        writer_.Write(91, DxfValue(connection.Id));
        writer_.Write(300, DxfValue(connection.Name));
    } else {
        return false;
    }
    return true;
}

// Every column holds as many rows as the first; a shorter one is out of range.
void DxfObjectsSectionWriter::writeBlockLookupAction(const BlockLookupAction &a)
{
    writeBlockAction(a);
    writer_.Write(100, DxfValue("AcDbBlockLookupAction"));
    const auto &columns = a.Columns();
    const size_t rows = columns.empty() ? 0 : columns.front().Rows.size();
    writer_.Write(92, i32(rows));
    writer_.Write(93, i32(columns.size()));
    writer_.Write(301, DxfValue(std::string()));
    for (size_t i = 0; i < rows; ++i) {
        for (const auto &column : columns) {
            if (i >= column.Rows.size())
                throw CadException(ErrorKind::ArgumentOutOfRange,
                                   "Index was out of range. Must be non-negative and less than "
                                   "the size of the collection.",
                                   "index");
            writer_.Write(302, DxfValue(column.Rows[i]));
        }
    }
    for (const auto &column : columns) {
        writer_.Write(303, DxfValue(std::string()));
        writer_.Write(94, DxfValue(column.NodeId));
        writer_.Write(95, DxfValue(column.ValueType));
        writer_.Write(96, DxfValue(column.Type));
        writer_.Write(282, byte(column.IsLookupProperty));
        writer_.Write(305, DxfValue(column.UnmatchedName));
        writer_.Write(281, byte(!column.IsReadOnly));
        writer_.Write(304, DxfValue(column.ConnectionName));
    }
    writer_.Write(280, byte(a.UnknownFlag()));
}

void DxfObjectsSectionWriter::writeBlockRepresentationData(const BlockRepresentationData &data)
{
    writer_.Write(100, DxfValue("AcDbBlockRepresentationData"));
    writer_.Write(70, DxfValue(data.Version()));
    writer_.WriteHandle(340, data.Block().get());
}

void DxfObjectsSectionWriter::writeDynamicBlockPurge(const DynamicBlockPurgePreventer &preventer)
{
    writer_.Write(100, DxfValue("AcDbDynamicBlockPurgePreventer"));
    writer_.Write(70, DxfValue(preventer.Version()));
}

} // namespace ostrel::dxf
