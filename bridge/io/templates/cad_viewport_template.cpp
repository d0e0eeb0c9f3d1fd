#include "io/templates/cad_viewport_template.h"

#include "document/layer.h"

namespace ostrel::io {

void CadViewportTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto viewport = Typed();
    const std::string handle = std::to_string(viewport->Handle());

    std::shared_ptr<entities::Entity> boundary;
    if (builder.TryGetCadObject(BoundaryHandle, boundary))
        viewport->SetBoundary(boundary);
    else if (BoundaryHandle && *BoundaryHandle != 0)
        builder.Notify("Boundary " + std::to_string(*BoundaryHandle) + " not found for viewport " + handle,
                       NotificationType::Warning);

    if (NamedUcsHandle && *NamedUcsHandle != 0)
        builder.Notify("Named ucs not implemented for Viewport, handle " + std::to_string(*NamedUcsHandle),
                       NotificationType::None);
    if (BaseUcsHandle && *BaseUcsHandle != 0)
        builder.Notify("Base ucs not implemented for Viewport, handle " + std::to_string(*BaseUcsHandle),
                       NotificationType::None);

    for (uint64_t layerHandle : FrozenLayerHandles) {
        std::shared_ptr<document::Layer> layer;
        if (builder.TryGetCadObject(layerHandle, layer))
            viewport->FrozenLayers().push_back(layer);
        else
            builder.Notify("Frozen layer " + std::to_string(layerHandle) + " not found for viewport " + handle,
                           NotificationType::Warning);
    }
}

} // namespace ostrel::io
