// Services of the document model that other parts of the library provide; until they exist
// these report that they are not available.
#include "document/cad_document.h"
#include "document/collection_references.h"
#include "io/cad_exception.h"

namespace ostrel::document {

// The document holds no colour or material collections yet, so references to book colours
// and materials are stored as given.
bool HasObjectCollection(const CadDocument &, ObjectCollectionKind) { return false; }

std::shared_ptr<CadObject> UpdateCollectionReference(CadDocument &, ObjectCollectionKind,
                                                     CadObject &, std::shared_ptr<CadObject>,
                                                     std::function<void(std::shared_ptr<CadObject>)>)
{
    throw CadException(ErrorKind::NotImplemented, "Object collections are not available.");
}

void RemoveCollectionReference(CadDocument &, ObjectCollectionKind, const std::string &,
                               const CadObject &)
{
    throw CadException(ErrorKind::NotImplemented, "Object collections are not available.");
}

} // namespace ostrel::document
