/*
 * Links leaders and tolerances to their dimension style, and leaders also to their annotation,
 * once the common entity links are made.
 */
#include "io/templates/cad_leader_template.h"

#include "document/dimension_style.h"

namespace ostrel::io {

void CadLeaderTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto leader = Typed();
    std::shared_ptr<document::DimensionStyle> style;
    // When no style is found, the leader keeps the one it has; the same holds for the annotation
    // below.
    if (getTableReference(builder, DIMSTYLEHandle, DIMSTYLEName, style)) leader->SetStyle(style);
    std::shared_ptr<entities::Entity> annotation;
    if (builder.TryGetCadObject(AnnotationHandle, annotation)) leader->SetAssociatedAnnotation(annotation);
}

void CadToleranceTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    std::shared_ptr<document::DimensionStyle> style;
    if (getTableReference(builder, DimensionStyleHandle, DimensionStyleName, style)) Typed()->SetStyle(style);
}

} // namespace ostrel::io
