// The document builder of the DXF reader: a model space for files without one, the entities
// read without an owner, owners met after what they own, and entities built without a document.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "dxf/reader/dxf_reader_configuration.h"
#include "entities/entity.h"
#include "io/cad_document_builder.h"
#include "io/templates/cad_block_record_template.h"

namespace ostrel::io {

class DxfDocumentBuilder : public CadDocumentBuilder {
public:
    DxfDocumentBuilder(document::ACadVersion version, document::CadDocument &document,
                       dxf::DxfReaderConfiguration configuration);

    dxf::DxfReaderConfiguration Configuration;
    // The templates of the entities of the ENTITIES section read without an owner handle, in
    // reading order; the builder holds them. The build hands them to the model-space record,
    // which takes their entities without looking them up, and empties the list.
    std::vector<CadEntityTemplate *> ModelSpaceEntities;
    std::shared_ptr<CadBlockRecordTemplate> ModelSpaceTemplate;
    // The paper-space record's template, for entities that only their paper-space flag places.
    std::shared_ptr<CadBlockRecordTemplate> PaperSpaceTemplate;
    // Entities of the ENTITIES section placed by their paper-space flag alone in a file without a
    // paper-space record; the build makes the record (and empties the list).
    std::vector<std::shared_ptr<entities::Entity>> PaperSpaceEntities;
    // Templates with an owner handle that no owner template took while reading.
    std::vector<std::shared_ptr<CadTemplate>> OrphanTemplates;
    // The block an orphan entity was read in; orphans without one come from the ENTITIES section.
    std::map<const CadTemplate *, std::shared_ptr<CadBlockRecordTemplate>> OrphanBlocks;
    // The templates of blocks that repeat an earlier block's name: never built, so what they
    // would own is filed nowhere.
    std::set<std::shared_ptr<CadBlockRecordTemplate>> LeftOutBlocks;

    bool IgnoreProxyGraphics() const override { return Configuration.IgnoreProxyGraphics; }
    bool KeepUnknownEntities() const override { return Configuration.KeepUnknownEntities; }
    bool KeepUnknownNonGraphicalObjects() const override { return Configuration.KeepUnknownNonGraphicalObjects; }
    bool Failsafe() const override { return Configuration.Failsafe; }

    void BuildDocument() override;
    // Builds only the entity templates, without tables or document: the entities that end
    // without an owner, with handle 0 and free layers and line types of the names read.
    std::vector<std::shared_ptr<entities::Entity>> BuildEntities();

protected:
    void assignOwner(CadTemplate &tmpl);
    // An entity whose owner handle names no object that can own it stays where it was read: in
    // its block, or in model space (paper space when flagged so); true when it was placed.
    void addByLayerAndByBlock();
    bool placeOrphanEntity(CadTemplate &tmpl);
};

} // namespace ostrel::io
