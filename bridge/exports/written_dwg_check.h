// The check of a DWG file the conversion has just written, before it may replace the
// destination: the file reads back through the library's own DWG reader, as the converter
// reads it, and holds each entity of the document it was written from under the entity's
// handle with its type.
#pragma once

#include <memory>
#include <string>

#include "document/cad_document.h"

namespace ostrel::exports {

// The document read back; an invalid-data error ending in "destination preserved." when the
// file does not read back or names an entity's handle with an object of another type. Entities
// the writer left out (with its notices) are not looked for.
std::shared_ptr<document::CadDocument> CheckWrittenDwg(const std::string &path, const document::CadDocument &document);

} // namespace ostrel::exports
