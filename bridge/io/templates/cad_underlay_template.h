// Template of underlays: the definition they show, by handle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "entities/underlay.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

// T is the definition kind of the underlay.
template <class T>
class CadUnderlayTemplate : public CadEntityTemplate {
public:
    // The underlay must not be null: build uses the object without testing it.
    explicit CadUnderlayTemplate(std::shared_ptr<entities::UnderlayEntity<T>> underlay)
        : CadEntityTemplate(std::move(underlay)) {}

    // Handle of the definition, resolved only in build, when the other objects can be looked up.
    std::optional<uint64_t> DefinitionHandle;

protected:
    // A failed lookup leaves the underlay without a new definition and gives a warning. An absent
    // or zero handle is not set apart first, as a viewport does for its boundary.
    void build(CadDocumentBuilder &builder) override
    {
        CadEntityTemplate::build(builder);
        auto underlay = std::dynamic_pointer_cast<entities::UnderlayEntity<T>>(CadObject);
        std::shared_ptr<T> definition;
        if (builder.TryGetCadObject(DefinitionHandle, definition))
            underlay->SetDefinition(definition);
        else
            builder.Notify("UnderlayDefinition not found for " + std::to_string(underlay->Handle()),
                           NotificationType::Warning);
    }
};

} // namespace ostrel::io
