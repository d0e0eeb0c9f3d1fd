#include "io/cad_writer_base.h"

#include "document/cad_utils.h"
#include "document/tables.h"
#include "entities/dimension.h"
#include "io/cad_exception.h"
#include "io/cad_reader_base.h"
#include "io/strings.h"

namespace ostrel::io {

namespace {

// Runs a document service; one the document does not offer yet is reported and skipped.
template <class F>
void runService(F service, const CadWriterPreparation::Notify &notify)
{
    try {
        service();
    } catch (const CadException &e) {
        if (e.Kind() != ErrorKind::NotImplemented) throw;
        notify(e.Message(), NotificationType::NotImplemented, std::current_exception());
    }
}

} // namespace

void UpdateDimensionsOf(document::BlockRecord &record)
{
    entities::UpdateDimensionBlocks(record);
}

void CadWriterPreparation::Prepare(document::CadDocument &document, const CadWriterConfiguration &configuration,
                                   const Notify &notify, const UpdateDimensions &updateDimensions)
{
    runService([&] { document.UpdateImageReactors(); }, notify);
    runService([&] { document.UpdateDxfClasses(configuration.ResetDxfClasses); }, notify);

    if (!configuration.UpdateDimensionsInModel && !configuration.UpdateDimensionsInBlocks) return;
    auto records = document.GetTable<document::BlockRecordsTable>(document::DocumentTable::BlockRecords);
    if (!records) return;
    if (configuration.UpdateDimensionsInModel) {
        std::shared_ptr<document::BlockRecord> modelSpace;
        if (records->TryGetValue(document::BlockRecord::ModelSpaceName, modelSpace)) updateDimensions(*modelSpace);
    }
    if (configuration.UpdateDimensionsInBlocks) {
        for (const auto &record : records->Entries())
            if (!EqualsIgnoreCase(record->Name(), document::BlockRecord::ModelSpaceName)) updateDimensions(*record);
    }
}

std::shared_ptr<const Encoding> CadWriterPreparation::EncodingOf(const std::string &codePageName, const Notify &notify)
{
    // The name the conversion gives a document it writes: without it, text of files before
    // AC1021 would be written in Windows-1252 and the check of the written file, which reads
    // UTF-8, would refuse every non-ASCII text.
    if (EqualsIgnoreCase(codePageName, "UTF-8") || EqualsIgnoreCase(codePageName, "UTF8"))
        return TextEncoding::GetListedEncoding(static_cast<int>(CodePage::Utf8));
    int32_t code = static_cast<int32_t>(document::CadUtils::GetCodePage(codePageName));
    std::exception_ptr failure;
    auto encoding = CodePageEncodingOrDefault(code, failure);
    if (failure)
        notify("Encoding with code " + std::to_string(code) + " not found, using Windows-1252 as default",
               NotificationType::Warning, failure);
    return encoding;
}

} // namespace ostrel::io
