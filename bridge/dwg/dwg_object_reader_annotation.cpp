// The annotation family's reading dispatch: multileaders and their styles, fields, object
// context data, evaluation graphs and the dynamic-block records.
#include "dwg/dwg_object_reader.h"

namespace ostrel::dwg {

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAnnotationRecord(const std::string &name)
{
    if (name == "MULTILEADER") return readMultiLeader();
    if (name == "MLEADERSTYLE") return readMultiLeaderStyle();
    if (name == "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS") return readMultiLeaderAnnotContext();
    if (name == "FIELD") return readField();
    if (name == "FIELDLIST") return readFieldList();
    if (name == "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS") return readBlkRefObjectContextData();
    if (name == "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS") return readMTextAttributeObjectContextData();
    if (name == "ACAD_EVALUATION_GRAPH") return readEvaluationGraph();
    return readDynamicBlockRecord(name);
}

} // namespace ostrel::dwg
