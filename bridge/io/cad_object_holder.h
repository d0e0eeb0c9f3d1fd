// The work queues of the DXF writer: entities for ENTITIES, objects for OBJECTS.
#pragma once

#include <memory>
#include <queue>

#include "entities/entity.h"

namespace ostrel::io {

class CadObjectHolder {
public:
    std::queue<std::shared_ptr<entities::Entity>> Entities;
    std::queue<std::shared_ptr<document::CadObject>> Objects;
};

} // namespace ostrel::io
