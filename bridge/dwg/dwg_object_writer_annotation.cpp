// The annotation family's writing dispatch: multileaders and their styles, fields, object
// context data, evaluation graphs and the dynamic-block records. The MTEXT attribute context
// has no writer: it is reported and left out, and its dictionary entry with it. The graph and
// the block data are written only with WriteDynamicParameters on (the core's skip rules).
#include "dwg/dwg_object_writer.h"

namespace ostrel::dwg {

bool DwgObjectWriter::hasAnnotationRecordWriter(const document::CadObject &object)
{
    return dynamic_cast<const entities::MultiLeader *>(&object) ||
           dynamic_cast<const document::MultiLeaderStyle *>(&object) ||
           dynamic_cast<const document::MultiLeaderObjectContextData *>(&object) ||
           dynamic_cast<const document::Field *>(&object) || dynamic_cast<const document::FieldList *>(&object) ||
           dynamic_cast<const document::BlockReferenceObjectContextData *>(&object) ||
           dynamic_cast<const document::EvaluationGraph *>(&object) ||
           dynamic_cast<const document::EvaluationExpression *>(&object) ||
           dynamic_cast<const document::BlockRepresentationData *>(&object) ||
           dynamic_cast<const document::DynamicBlockPurgePreventer *>(&object);
}

bool DwgObjectWriter::writeAnnotationRecord(document::CadObject &object)
{
    if (!byClass<&hasAnnotationRecordWriter>(object))
        return false;
    if (auto *leader = dynamic_cast<entities::MultiLeader *>(&object)) {
        if (!writeCommonEntityData(*leader))
            return true;
        writeMultiLeader(*leader);
        registerObject(*leader);
        return true;
    }
    if (!writeCommonNonEntityData(object))
        return true;
    if (auto *x = dynamic_cast<const document::MultiLeaderStyle *>(&object)) writeMultiLeaderStyle(*x);
    else if (auto *x = dynamic_cast<const document::MultiLeaderObjectContextData *>(&object)) writeMultiLeaderAnnotContext(*x);
    else if (auto *x = dynamic_cast<const document::Field *>(&object)) writeField(*x);
    else if (auto *x = dynamic_cast<const document::FieldList *>(&object)) writeFieldList(*x);
    else if (auto *x = dynamic_cast<const document::BlockReferenceObjectContextData *>(&object))
        writeBlockReferenceObjectContextData(*x);
    else if (auto *x = dynamic_cast<const document::EvaluationGraph *>(&object)) writeEvaluationGraph(*x);
    else writeDynamicBlockRecord(object);
    registerObject(object);
    // The graph's parameters, actions and grips follow it, in node order.
    if (auto *graph = dynamic_cast<const document::EvaluationGraph *>(&object))
        for (const auto &node : graph->Nodes())
            if (auto expression = node->Expression())
                enqueueValidObject(expression);
    // Child fields follow their parent.
    if (auto *field = dynamic_cast<const document::Field *>(&object))
        for (const auto &child : field->Children().Elements())
            enqueueValidObject(child);
    return true;
}

} // namespace ostrel::dwg
