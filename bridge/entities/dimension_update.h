// Regeneration of the anonymous blocks of dimensions.
#pragma once

#include "document/block_record.h"

namespace ostrel::entities {

// Regenerates the block of every dimension of the record, in order.
void UpdateDimensionBlocks(document::BlockRecord &record);

} // namespace ostrel::entities
