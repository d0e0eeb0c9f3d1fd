// The DWG writer.
#pragma once

#include <memory>
#include <string>

#include "document/cad_document.h"

namespace ostrel::dwg {

// Writes the document as a DWG file of its header's version at the path, with the default
// writer settings.
void WriteDwgFile(const std::string &path, std::shared_ptr<document::CadDocument> document);

} // namespace ostrel::dwg
