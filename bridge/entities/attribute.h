// Attributes: the templates a block defines (ATTDEF) and the values an insert carries (ATTRIB).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "entities/mtext.h"
#include "entities/text_entity.h"

namespace ostrel::entities {

enum class AttributeFlags : int32_t {
    None = 0,
    Hidden = 1,
    Constant = 2,
    Verify = 4,
    Preset = 8,
};

enum class AttributeType : int32_t {
    SingleLine = 1,
    MultiLine = 2,
    ConstantMultiLine = 4,
};

// What both attribute kinds add to the text. Its values are written under the marker of the
// concrete kind.
class AttributeBase : public TextEntity {
public:
    std::string Tag() const { return tag_; }
    void SetTag(const std::string &tag) { tag_ = tag; }
    AttributeFlags Flags() const { return flags_; }
    void SetFlags(AttributeFlags flags) { flags_ = flags; }
    entities::AttributeType GetAttributeType() const { return attributeType_; }
    void SetAttributeType(entities::AttributeType type) { attributeType_ = type; }
    // Its own field (group 74), in place of the text's.
    TextVerticalAlignmentType VerticalAlignment() const override { return verticalAlignment_; }
    void SetVerticalAlignment(TextVerticalAlignmentType a) override { verticalAlignment_ = a; }
    uint8_t Version() const { return version_; }
    void SetVersion(uint8_t v) { version_ = v; }
    // The multi-line text of a multi-line attribute, owned by the attribute; may be null.
    std::shared_ptr<entities::MText> GetMText() const { return mtext_; }
    void SetMText(std::shared_ptr<entities::MText> mtext) { mtext_ = std::move(mtext); }
    bool IsLocked() const { return isLocked_; }
    void SetIsLocked(bool locked) { isLocked_ = locked; }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    AttributeBase() = default;
    // The copy made by Clone: the text's copy and a clone of the multi-line text.
    AttributeBase(const AttributeBase &other);

    // Takes the display properties, text values and attribute values of source (not the
    // prompt nor the multi-line text).
    void matchAttributeProperties(const AttributeBase &source);

private:
    std::string tag_;
    AttributeFlags flags_ = AttributeFlags::None;
    entities::AttributeType attributeType_ = entities::AttributeType::SingleLine;
    TextVerticalAlignmentType verticalAlignment_ = TextVerticalAlignmentType::Baseline;
    uint8_t version_ = 0;
    std::shared_ptr<entities::MText> mtext_;
    bool isLocked_ = false;
};

class AttributeEntity;

// The attribute template of a block (ATTDEF, marker AcDbAttributeDefinition).
class AttributeDefinition : public AttributeBase {
public:
    AttributeDefinition() = default;
    // The attribute values of an attribute; the prompt stays empty and no multi-line text is
    // taken.
    explicit AttributeDefinition(const AttributeEntity &source);

    std::string Prompt() const { return prompt_; }
    void SetPrompt(const std::string &prompt) { prompt_ = prompt; }

    std::string ObjectName() const override { return "ATTDEF"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::ATTDEF; }
    std::string SubclassMarker() const override { return "AcDbAttributeDefinition"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.AttributeDefinition"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<AttributeDefinition>(new AttributeDefinition(*this));
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    AttributeDefinition(const AttributeDefinition &) = default;

private:
    std::string prompt_;
};

// The attribute value an insert carries (ATTRIB, marker AcDbAttribute).
class AttributeEntity : public AttributeBase {
public:
    AttributeEntity() = default;
    // The attribute values of a definition and a copy of its multi-line text.
    explicit AttributeEntity(const AttributeDefinition &source);

    std::string ObjectName() const override { return "ATTRIB"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::ATTRIB; }
    std::string SubclassMarker() const override { return "AcDbAttribute"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.AttributeEntity"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<AttributeEntity>(new AttributeEntity(*this));
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    AttributeEntity(const AttributeEntity &) = default;
};

} // namespace ostrel::entities
