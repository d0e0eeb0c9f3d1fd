/*
 * Turns the templates gathered while reading a DXF file into a linked document, or into loose
 * entities when no document is wanted. BuildDocument first files the entities whose owner was not
 * met, makes the space records that are missing, and gives out handles. Only then does it build
 * tables, dictionaries and the rest through the base class. Orphans that are not placed as
 * entities wait in a list until the dictionaries are built, and assignOwner then tries them once
 * more.
 */
#include "io/dxf_document_builder.h"

#include <typeinfo>

#include "document/cad_dictionary.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/owner_assignment.h"

namespace ostrel::io {

DxfDocumentBuilder::DxfDocumentBuilder(document::ACadVersion version, document::CadDocument &document,
                                       dxf::DxfReaderConfiguration configuration)
    : CadDocumentBuilder(version, document), Configuration(std::move(configuration))
{
}

void DxfDocumentBuilder::BuildDocument()
{
    std::vector<std::shared_ptr<CadTemplate>> orphans;
    // This pass must come first: it can add to ModelSpaceEntities and PaperSpaceEntities, and the
    // second list decides below whether a paper-space record is made.
    for (const auto &orphan : OrphanTemplates)
        if (!placeOrphanEntity(*orphan)) orphans.push_back(orphan);
    // From here on a model-space template exists, and the code below dereferences it without a
    // test.
    if (!ModelSpaceTemplate) {
        auto modelSpace = document::BlockRecord::ModelSpace();
        BlockRecords->Add(modelSpace);
        ModelSpaceTemplate = std::make_shared<CadBlockRecordTemplate>(modelSpace);
        AddTemplate(ModelSpaceTemplate);
    }
    if (!PaperSpaceEntities.empty() && !PaperSpaceTemplate) {
        // A bare record, as a paper-space block of R12 makes: its layout comes with the defaults.
        auto paperSpace = std::make_shared<document::BlockRecord>(document::BlockRecord::PaperSpaceName);
        BlockRecords->Add(paperSpace);
        PaperSpaceTemplate = std::make_shared<CadBlockRecordTemplate>(paperSpace);
        AddTemplate(PaperSpaceTemplate);
    }
    // Runs after the records above are added and before the paper-space loop below, which files
    // entities by handle.
    createMissingHandles();
    releaseSpareRoom();
    // The records take the handles; the lists are not needed after.
    std::vector<CadEntityTemplate *> &members = ModelSpaceTemplate->MemberTemplates;
    // The usual case swaps the whole list in without copying; members already present are kept and
    // the new ones follow them.
    if (members.empty()) members.swap(ModelSpaceEntities);
    else members.insert(members.end(), ModelSpaceEntities.begin(), ModelSpaceEntities.end());
    if (PaperSpaceTemplate) {
        HandleSet &paperSpace = PaperSpaceTemplate->OwnedObjectsHandlers();
        paperSpace.Reserve(paperSpace.Count() + PaperSpaceEntities.size());
        for (const auto &entity : PaperSpaceEntities) paperSpace.Add(entity->Handle());
    }
    // Swapping with an empty temporary gives the memory back, which clear() need not do.
    std::vector<CadEntityTemplate *>().swap(ModelSpaceEntities);
    std::vector<std::shared_ptr<entities::Entity>>().swap(PaperSpaceEntities);

    RegisterTables();
    BuildTables();
    addByLayerAndByBlock();
    buildDictionaries();
    // Comes after the dictionaries because assignOwner skips an object that has an owner by then.
    for (const auto &orphan : orphans) assignOwner(*orphan);

    CadDocumentBuilder::BuildDocument();
    if (Configuration.CreateDefaults) DocumentToBuild().CreateDefaults();
}

// Files of R12 and before may lack the ByLayer and ByBlock line types every later drawing holds;
// they are made before the entities that name them are linked.
void DxfDocumentBuilder::addByLayerAndByBlock()
{
    // A line type the file did define is kept, since only absent names are added.
    if (!LineTypesTable) return;
    for (const char *name : {document::LineType::ByLayerName, document::LineType::ByBlockName})
        if (!LineTypesTable->Contains(name)) LineTypesTable->Add(std::make_shared<document::LineType>(name));
}

// Returns false to leave the template for assignOwner, and true once the entity is filed. The
// fallback goes from the block it was read in to paper space when EntityMode is 1, then to model
// space.
bool DxfDocumentBuilder::placeOrphanEntity(CadTemplate &tmpl)
{
    auto *entityTemplate = dynamic_cast<CadEntityTemplate *>(&tmpl);
    if (!entityTemplate || !tmpl.OwnerHandle || tmpl.CadObject->Owner()) return false;
    std::shared_ptr<ICadObjectTemplate> owner;
    if (TryGetObjectTemplate(tmpl.OwnerHandle, owner)) {
        if (dynamic_cast<const CadDictionaryTemplate *>(owner.get())) return false;
        const ICadObjectTemplate &held = *owner;
        // The exact type is compared, so a template derived from the block record's goes on to the
        // sequence test. assignOwner also leaves an entity under a plain block record alone.
        if (typeid(held) == typeid(CadBlockRecordTemplate)) return false;
        if (AssignToSequenceOwner(*owner, *tmpl.CadObject)) return true;
    }
    const uint64_t handle = tmpl.CadObject->Handle();
    // The lookup is by the template's address, so the entry must have been made with this same
    // object.
    const auto block = OrphanBlocks.find(&tmpl);
    std::string place;
    if (block != OrphanBlocks.end() && block->second) {
        block->second->OwnedObjectsHandlers().Add(handle);
        place = block->second->Typed()->Name();
    } else if (entityTemplate->EntityMode == 1) {
        if (PaperSpaceTemplate) PaperSpaceTemplate->OwnedObjectsHandlers().Add(handle);
        else PaperSpaceEntities.push_back(entityTemplate->Typed());
        place = "paper space";
    } else {
        // Without a template yet, the entity waits in the list that BuildDocument hands to the
        // record it makes.
        if (ModelSpaceTemplate) ModelSpaceTemplate->OwnedObjectsHandlers().Add(handle);
        else ModelSpaceEntities.push_back(entityTemplate);
        place = "model space";
    }
    // Handles are printed in decimal: an owner written as 1F in the file appears as 31.
    Notify("Owner " + std::to_string(*tmpl.OwnerHandle) + " not found for " + tmpl.CadObject->ObjectName() +
               " with handle " + std::to_string(handle) + "; the entity was kept in " + place + ".",
           NotificationType::Warning);
    return true;
}

// Last attempt to link an object to its owner; whatever cannot be linked is reported as a warning
// and stays without one.
void DxfDocumentBuilder::assignOwner(CadTemplate &tmpl)
{
    auto object = tmpl.CadObject;
    if (object->Owner() || dynamic_cast<const document::CadDictionary *>(object.get()) || !tmpl.OwnerHandle) return;

    std::shared_ptr<ICadObjectTemplate> owner;
    if (!TryGetObjectTemplate(tmpl.OwnerHandle, owner)) {
        Notify("Owner " + std::to_string(*tmpl.OwnerHandle) + " not found for " + TemplateTypeName(tmpl, true) +
                   " with handle " + std::to_string(object->Handle()),
               NotificationType::Warning);
        return;
    }
    if (dynamic_cast<const CadDictionaryTemplate *>(owner.get())) return;
    const ICadObjectTemplate &held = *owner;
    if (typeid(held) == typeid(CadBlockRecordTemplate) && dynamic_cast<const entities::Entity *>(object.get()))
        return;
    if (AssignToSequenceOwner(*owner, *object)) return;

    std::string objectType = object->QualifiedName();
    // Keeps the part after the last dot. Without a dot, rfind gives npos, adding 1 wraps to 0, and
    // the whole name stays.
    objectType = objectType.substr(objectType.rfind('.') + 1);
    Notify("Owner " + TemplateTypeName(*owner, false) + " with handle " + std::to_string(*tmpl.OwnerHandle) +
               " assignation not implemented for " + objectType + " with handle " + std::to_string(object->Handle()),
           NotificationType::Warning);
}

std::vector<std::shared_ptr<entities::Entity>> DxfDocumentBuilder::BuildEntities()
{
    // Entities read without a handle wait for one; they must be built too.
    createMissingHandles();
    std::vector<CadEntityTemplate *> built;
    for (ICadObjectTemplate *tmpl : objectTemplates()) {
        auto *entityTemplate = dynamic_cast<CadEntityTemplate *>(tmpl);
        if (!entityTemplate) continue;
        entityTemplate->Build(*this);
        entityTemplate->SetUnlinkedReferences();
        built.push_back(entityTemplate);
    }
    // A second pass, because building a later template can still give an owner to an entity built
    // earlier.
    std::vector<std::shared_ptr<entities::Entity>> out;
    for (CadEntityTemplate *tmpl : built) {
        auto entity = tmpl->Typed();
        if (entity->Owner()) continue;
        // The handle is cleared only after all templates are built, as links between them are
        // found by handle.
        entity->SetHandle(0);
        out.push_back(std::move(entity));
    }
    return out;
}

} // namespace ostrel::io
