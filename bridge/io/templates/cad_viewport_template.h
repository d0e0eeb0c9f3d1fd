// Template of viewports: clipping boundary and the layers frozen in the viewport.
#pragma once

#include <cstdint>
#include <optional>

#include "entities/viewport.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

// Holds the handles met while reading a viewport until build can turn them into objects.
class CadViewportTemplate : public CadEntityTemplateT<entities::Viewport> {
public:
    CadViewportTemplate() = default;
    explicit CadViewportTemplate(std::shared_ptr<entities::Viewport> viewport) : CadEntityTemplateT(std::move(viewport)) {}

    // Absent or zero when there is no boundary; build then stays silent.
    std::optional<uint64_t> BoundaryHandle;
    std::optional<uint64_t> NamedUcsHandle;
    std::optional<uint64_t> BaseUcsHandle;
    // Layers to freeze in this viewport, added to those that build may have taken from the
    // extended data.
    HandleSet FrozenLayerHandles;
    std::optional<uint64_t> VisualStyleHandle;
    std::optional<int16_t> ViewportId;
    std::optional<uint64_t> ViewportHeaderHandle;
    std::optional<uint64_t> BlockHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
