// Services of the document model that other parts of the library provide; until they exist
// these report that they are not available.
#include "document/cad_document.h"
#include "io/cad_exception.h"

namespace ostrel::document {

void CadDocument::CreateDefaults()
{
    throw CadException(ErrorKind::NotImplemented, "Document defaults are not available.");
}

} // namespace ostrel::document
