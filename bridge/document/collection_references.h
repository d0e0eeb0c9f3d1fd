// Re-pointing of references to the named objects of a document's typed collections (book
// colours, materials, multiline styles, image and PDF definitions), the way table references go through Table::UpdateReference.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "document/cad_object.h"

namespace ostrel::document {

class CadDocument;

enum class ObjectCollectionKind {
    Colors,
    Materials,
    MLineStyles,
    ImageDefinitions,
    PdfDefinitions,
};

// Whether the document holds the collection (bound by UpdateCollections).
bool HasObjectCollection(const CadDocument &document, ObjectCollectionKind kind);

// The collection's object of the entry's name (the entry is added when the name is missing),
// registered so that it follows renames and removals, and stored through assign; an entry
// without a name is returned as it is. Invalid
// operation when the document holds no such collection, invalid cast when the entry is not of
// the collection's kind.
std::shared_ptr<CadObject> UpdateCollectionReference(
    CadDocument &document, ObjectCollectionKind kind, CadObject &owner,
    std::shared_ptr<CadObject> entry, std::function<void(std::shared_ptr<CadObject>)> assign);

// Drops the owner's registration under the name.
void RemoveCollectionReference(CadDocument &document, ObjectCollectionKind kind,
                               const std::string &name, const CadObject &owner);

} // namespace ostrel::document
