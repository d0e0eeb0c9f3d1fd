#include "dwg/dwg_document_builder.h"

#include "io/cad_exception.h"

#include <string>
#include <unordered_map>

namespace ostrel::dwg {

DwgDocumentBuilder::DwgDocumentBuilder(document::ACadVersion version, document::CadDocument &document,
                                       DwgReaderConfiguration configuration)
    : CadDocumentBuilder(version, document), Configuration(std::move(configuration)),
      HeaderHandles(std::make_shared<DwgHeaderHandlesCollection>())
{
}

void DwgDocumentBuilder::BuildDocument()
{
    createMissingHandles();
    // The objects the build adds (missing dictionaries, layouts) take handles above every handle
    // read, so no record of the file is given a new one when the header's seed is low.
    if (auto header = DocumentToBuild().Header(); header && header->HandleSeed() <= InitialHandSeed)
        header->SetHandleSeed(InitialHandSeed + 1);

    std::unordered_map<std::string, std::optional<uint64_t>> spaces{
        {"MODEL_SPACE", HeaderHandles ? HeaderHandles->GetHandle("MODEL_SPACE") : std::nullopt},
        {"PAPER_SPACE", HeaderHandles ? HeaderHandles->GetHandle("PAPER_SPACE") : std::nullopt}};
    const size_t count = BlockRecordTemplates.size();
    for (size_t i = 0; i < count; ++i) {
        BlockRecordTemplates[i]->SetBlockToRecord(*this, spaces);
        if (BlockRecordTemplates.size() != count)
            throw CadException(ErrorKind::InvalidOperation,
                               "Collection was modified; enumeration operation may not execute.");
    }

    RegisterTables();
    BuildTables();
    buildDictionaries();
    CadDocumentBuilder::BuildDocument();

    if (HeaderHandles)
        HeaderHandles->UpdateHeader(*DocumentToBuild().Header(), *this);
}

} // namespace ostrel::dwg
