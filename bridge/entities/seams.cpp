// Services of the entity classes that are not built yet; they report that they are not
// available.
#include "entities/dimension_update.h"
#include "io/cad_exception.h"

namespace ostrel::entities {

void UpdateDimensionBlocks(document::BlockRecord &)
{
    throw CadException(ErrorKind::NotImplemented, "Dimension blocks are not available.");
}

} // namespace ostrel::entities
