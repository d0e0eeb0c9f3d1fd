/*
 * Attaches to a layout the paper-space block, last active viewport and UCS records that its
 * template holds as handles; a lookup that fails leaves that setting of the layout as it was.
 */
#include "io/templates/layout_templates.h"

#include "document/block_record.h"
#include "document/ucs.h"
#include "entities/viewport.h"
#include "io/cad_document_builder.h"

namespace ostrel::io {

void CadLayoutTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto layout = Typed();
    std::shared_ptr<document::BlockRecord> block;
    if (builder.TryGetCadObject(PaperSpaceBlockHandle, block)) layout->SetAssociatedBlock(block);
    std::shared_ptr<entities::Viewport> viewport;
    // The second handle is tried only when the first lookup fails, because || stops at success.
    if (builder.TryGetCadObject(ActiveViewportHandle, viewport) ||
        builder.TryGetCadObject(LasActiveViewportHandle, viewport))
        layout->SetLastActiveViewport(viewport);
    std::shared_ptr<document::UCS> ucs;
    if (builder.TryGetCadObject(BaseUcsHandle, ucs)) layout->SetBaseUCS(ucs);
    if (builder.TryGetCadObject(NamesUcsHandle, ucs)) layout->SetUCS(ucs);
}

} // namespace ostrel::io
