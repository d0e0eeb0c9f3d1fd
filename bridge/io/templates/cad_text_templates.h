// Templates of the text entities (TEXT, MTEXT, ATTRIB, ATTDEF): their text style, and the
// multiline text an attribute may carry.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "entities/attribute.h"
#include "entities/mtext.h"
#include "entities/text_entity.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

class CadTextEntityTemplate : public CadEntityTemplate {
public:
    // The entity must be a text (an IText).
    explicit CadTextEntityTemplate(std::shared_ptr<entities::Entity> entity) : CadEntityTemplate(std::move(entity)) {}

    std::optional<uint64_t> StyleHandle;
    std::string StyleName;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadAttributeTemplate : public CadTextEntityTemplate {
public:
    explicit CadAttributeTemplate(std::shared_ptr<entities::AttributeBase> attribute)
        : CadTextEntityTemplate(std::move(attribute)) {}

    // The multiline text embedded in the attribute; built only through the attribute.
    std::shared_ptr<CadTextEntityTemplate> MTextTemplate;
    // Whether the text part (before the attribute's own marker) gave the horizontal alignment.
    bool TextGaveHorizontalAlignment = false;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
