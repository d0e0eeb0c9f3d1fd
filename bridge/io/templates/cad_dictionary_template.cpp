/*
 * Fills a dictionary from the entry handles collected for it, resolving each through the builder.
 * An entry that cannot be resolved or added is reported and skipped, so the others still join.
 */
#include "io/templates/cad_dictionary_template.h"

#include "io/cad_document_builder.h"

namespace ostrel::io {

void CadDictionaryTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto dictionary = Typed();
    auto &document = builder.DocumentToBuild();
    // The first dictionary built with owner handle 0 becomes the root; an absent owner handle does
    // not count as 0.
    if (OwnerHandle && *OwnerHandle == 0 && !document.RootDictionary()) document.SetRootDictionary(dictionary);

    const std::string self = dictionary->Name() + "|" + std::to_string(dictionary->Handle());
    for (const auto &[name, handle] : Entries) {
        std::shared_ptr<document::NonGraphicalObject> entry;
        if (!builder.TryGetCadObject(handle, entry)) {
            builder.Notify("Entry not found " + name + "|" + FormatHandle(handle) + " for dictionary " + self,
                           NotificationType::Warning);
            continue;
        }
        // An object's own name wins over the entry name: key "A" with an object named "B" is added
        // as "B".
        if (entry->Name().empty()) entry->SetName(name);
        try {
            dictionary->Add(entry->Name(), entry);
        } catch (const std::exception &) {
            builder.Notify("Error when trying to add the entry " + entry->Name() + " to " + self,
                           NotificationType::Error, std::current_exception());
        }
    }
    if (dictionary->Count() || dictionary->HasXDictionary()) builder.WatchForCycles(dictionary);
}

void CadDictionaryWithDefaultTemplate::build(CadDocumentBuilder &builder)
{
    CadDictionaryTemplate::build(builder);
    std::shared_ptr<document::CadObject> fallback;
    if (builder.TryGetCadObject(DefaultEntryHandle, fallback)) {
        std::static_pointer_cast<document::CadDictionaryWithDefault>(CadObject)->SetDefaultEntry(fallback);
        // Needed even after the base build, which does not register a dictionary without entries
        // or extension dictionary.
        builder.WatchForCycles(CadObject);
    }
}

} // namespace ostrel::io
