// The conversion behind the exports: paths and versions checked, the input read, defaults and
// handles renewed, the output written beside the destination, checked and moved over it.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "document/cad_document.h"
#include "entities/entity.h"
#include "exports/conversion_notices.h"

namespace ostrel::exports {

namespace Exports {

// The UTF-8 path as text (invalid sequences become U+FFFD); null is an argument error.
std::string Text(const char *path);
// Writes the reply: NUL-terminated UTF-8 cut so that it never ends inside a character.
void Message(const std::string &text, char *reply, size_t replySize);
// The entity and, for an insert, its attributes in order.
std::vector<std::shared_ptr<entities::Entity>> WithAttributes(const std::shared_ptr<entities::Entity> &entity);

// The document of a file: ".dwg" (any case) through the DWG reader, anything else as DXF.
// Notifications of the reader that tell of lost or changed data go to the notices, when given.
std::shared_ptr<document::CadDocument> Read(const std::string &path, ConversionNotices *notices = nullptr);

// Adds the default objects (the summary information kept) and renumbers every handle; handles
// that entities and attributes hold in extended data, and the references of unknown DWG
// records, follow their objects. A reference made null is told of in the notices, when given.
void CompleteDocument(document::CadDocument &doc, ConversionNotices *notices = nullptr);

// One conversion; 0 with the notices of what it left out or changed (empty when none), -1 with
// the failure text.
int ConvertCore(const char *input, const char *output, char *reply, size_t replySize, int version, bool binary,
                int expectedVersion);

// The inspection report of a document.
std::string InspectionReport(const document::CadDocument &document);

// "Ostrel.Kind: message" with the lines of its causes, or "Kind: message" when short.
std::string Describe(const std::exception_ptr &failure, bool full);

// The absolute form of a path against the current directory, "." and ".." removed, links kept.
std::string AbsolutePath(const std::string &path);

} // namespace Exports

} // namespace ostrel::exports
