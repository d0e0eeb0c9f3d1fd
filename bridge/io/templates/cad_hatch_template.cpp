/*
 * Adds the collected boundary paths to the hatch and fills each with the entities its handles lead
 * to.
 */
#include "io/templates/cad_hatch_template.h"

namespace ostrel::io {

void CadHatchTemplate::CadBoundaryPathTemplate::Build(CadDocumentBuilder &builder)
{
    for (uint64_t handle : Handles) {
        std::shared_ptr<entities::Entity> entity;
        if (builder.TryGetCadObject(handle, entity)) Path->Entities().push_back(std::move(entity));
    }
}

void CadHatchTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto hatch = Typed();
    for (const auto &path : PathTemplates) {
        // Hatch and template share the path object, so entities added by Build afterwards appear
        // in the hatch.
        hatch->Paths().push_back(path->Path);
        path->Build(builder);
    }
}

} // namespace ostrel::io
