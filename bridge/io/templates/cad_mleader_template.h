// Templates of multileaders with their context data and leader lines, of multileader styles,
// annotation-scale context data and dimension associations.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "document/annotation_context.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "entities/multileader.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/object_templates.h"

namespace ostrel::io {

// Context data of an annotation scale: the scale by handle.
class CadAnnotScaleObjectContextDataTemplate : public CadNonGraphicalObjectTemplate {
public:
    explicit CadAnnotScaleObjectContextDataTemplate(std::shared_ptr<document::AnnotScaleObjectContextData> data)
        : CadNonGraphicalObjectTemplate(std::move(data)) {}

    std::optional<uint64_t> ScaleHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadMLeaderAnnotContextTemplate : public CadAnnotScaleObjectContextDataTemplate {
public:
    // One leader line with the handles it names.
    class LeaderLineTemplate {
    public:
        LeaderLineTemplate() : LeaderLine(std::make_shared<document::MultiLeaderObjectContextData::LeaderLine>()) {}
        explicit LeaderLineTemplate(std::shared_ptr<document::MultiLeaderObjectContextData::LeaderLine> line)
            : LeaderLine(std::move(line)) {}

        std::shared_ptr<document::MultiLeaderObjectContextData::LeaderLine> LeaderLine;
        std::optional<uint64_t> LineTypeHandle;
        std::optional<uint64_t> ArrowSymbolHandle;

        void Build(CadDocumentBuilder &builder);
    };

    explicit CadMLeaderAnnotContextTemplate(std::shared_ptr<document::MultiLeaderObjectContextData> data)
        : CadAnnotScaleObjectContextDataTemplate(std::move(data)) {}

    std::shared_ptr<document::MultiLeaderObjectContextData> ContextData() const
    {
        return std::static_pointer_cast<document::MultiLeaderObjectContextData>(CadObject);
    }

    // Group 340 inside the context block.
    uint64_t TextStyleHandle = 0;
    uint64_t BlockRecordHandle = 0;
    // In reading order across all leader roots.
    std::vector<std::shared_ptr<LeaderLineTemplate>> LeaderLineTemplates;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadMLeaderTemplate : public CadEntityTemplateT<entities::MultiLeader> {
public:
    CadMLeaderTemplate() : CadMLeaderTemplate(std::make_shared<entities::MultiLeader>()) {}
    explicit CadMLeaderTemplate(std::shared_ptr<entities::MultiLeader> leader)
        : CadEntityTemplateT(leader),
          CadMLeaderAnnotContextTemplate(std::make_shared<io::CadMLeaderAnnotContextTemplate>(leader->ContextData()))
    {
    }

    // Groups 340, 341 and 343.
    uint64_t LeaderStyleHandle = 0;
    std::optional<uint64_t> LeaderLineTypeHandle;
    uint64_t MTextStyleHandle = 0;
    uint64_t BlockContentHandle = 0;
    uint64_t ArrowheadHandle = 0;
    // Per-leader arrowhead overrides with their is-default flag; kept, not applied.
    std::map<uint64_t, bool> ArrowheadHandles;
    // The attribute definition of each block attribute, keyed by the attribute's place in
    // BlockAttributes.
    std::map<const entities::MultiLeader::BlockAttribute *, uint64_t> BlockAttributeHandles;
    // Block attributes read a group at a time, with their definitions' handles; added to the
    // multileader at build.
    std::vector<std::pair<entities::MultiLeader::BlockAttribute, uint64_t>> PendingBlockAttributes;
    // Built through the multileader only; not registered with the builder.
    std::shared_ptr<io::CadMLeaderAnnotContextTemplate> CadMLeaderAnnotContextTemplate;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadMLeaderStyleTemplate : public CadTemplateT<document::MultiLeaderStyle> {
public:
    CadMLeaderStyleTemplate() : CadMLeaderStyleTemplate(std::make_shared<document::MultiLeaderStyle>()) {}
    explicit CadMLeaderStyleTemplate(std::shared_ptr<document::MultiLeaderStyle> style)
        : CadTemplateT(std::move(style)) {}

    // DXF group 340.
    std::optional<uint64_t> LeaderLineTypeHandle;
    // DXF group 342.
    std::optional<uint64_t> MTextStyleHandle;
    std::optional<uint64_t> ArrowheadHandle;
    std::optional<uint64_t> BlockContentHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadDimensionAssociationTemplate : public CadTemplateT<document::DimensionAssociation> {
public:
    // One object-snap reference with the geometry it snaps to.
    class OsnapPointRefTemplate {
    public:
        document::DimensionAssociation::OsnapPointRef OsnapPointRef;
        std::optional<uint64_t> ObjectHandle;

        void Build(CadDocumentBuilder &builder);
    };

    CadDimensionAssociationTemplate()
        : CadDimensionAssociationTemplate(std::make_shared<document::DimensionAssociation>()) {}
    explicit CadDimensionAssociationTemplate(std::shared_ptr<document::DimensionAssociation> association)
        : CadTemplateT(std::move(association)) {}

    // The second 330 of the record (the first is the owner).
    std::optional<uint64_t> DimensionHandle;
    // Null when the reader stored the reference in the association directly (DXF).
    std::shared_ptr<OsnapPointRefTemplate> FirstPointRef;
    std::shared_ptr<OsnapPointRefTemplate> SecondPointRef;
    std::shared_ptr<OsnapPointRefTemplate> ThirdPointRef;
    std::shared_ptr<OsnapPointRefTemplate> FourthPointRef;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
