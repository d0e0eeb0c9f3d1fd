// The BLOCKS section: every block definition; the entities of the two spaces go to ENTITIES.
#include "document/block_record.h"
#include "document/tables.h"
#include "dxf/writer/dxf_section_writer.h"

namespace ostrel::dxf {

void DxfBlocksSectionWriter::writeSection()
{
    // Block definitions are written once block records hold their entities.
}

} // namespace ostrel::dxf
