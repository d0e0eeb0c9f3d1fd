/*
 * Finds the style of a text entity and gives it to whichever of the two text classes the entity
 * turns out to be. For an attribute, the multiline text it carries is built afterwards.
 */
#include "io/templates/cad_text_templates.h"

#include "document/text_style.h"

namespace ostrel::io {

void CadTextEntityTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    std::shared_ptr<document::TextStyle> style;
    if (!getTableReference(builder, StyleHandle, StyleName, style)) return;
    if (auto *text = dynamic_cast<entities::TextEntity *>(CadObject.get()))
        text->SetStyle(style);
    else if (auto *mtext = dynamic_cast<entities::MText *>(CadObject.get()))
        mtext->SetStyle(style);
}

void CadAttributeTemplate::build(CadDocumentBuilder &builder)
{
    // A style that is not found ends only this call; the embedded text is still built.
    CadTextEntityTemplate::build(builder);
    if (MTextTemplate) MTextTemplate->Build(builder);
}

} // namespace ostrel::io
