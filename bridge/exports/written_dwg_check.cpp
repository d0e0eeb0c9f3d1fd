/*
 * Reads a written DWG back and compares it with the document it came from, returning the read-back
 * document on success. Any failure of the read is turned into one kind of error; after that, the
 * entities in the source's block records are looked up by handle, and a differing object name
 * raises the same kind.
 */
#include "exports/written_dwg_check.h"

#include <cstdio>
#include <exception>

#include "document/block_record.h"
#include "document/tables.h"
#include "exports/conversion_core.h"
#include "io/cad_exception.h"

namespace ostrel::exports {

namespace {

std::string Hex(uint64_t handle)
{
    // A 64-bit handle needs at most 16 hex digits, so 20 bytes also hold the terminator; 255 gives
    // FF.
    char text[20];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
    return text;
}

} // namespace

std::shared_ptr<document::CadDocument> CheckWrittenDwg(const std::string &path, const document::CadDocument &document)
{
    std::shared_ptr<document::CadDocument> written;
    try {
        written = Exports::Read(path);
    } catch (...) {
        throw CadException(ErrorKind::InvalidData, "The written DWG does not read back (" +
                                                       Exports::Describe(std::current_exception(), false) +
                                                       "); destination preserved.");
    }
    const auto records = document.BlockRecords();
    if (!records) return written;
    for (const auto &record : records->Entries()) {
        for (const auto &entity : record->Entities().Slots()) {
            if (!entity) continue;
            const auto found = written->GetCadObject(entity->Handle());
            if (!found || found->ObjectName() == entity->ObjectName()) continue;
            // SOLID and TRACE share one record; the reader gives a TRACE back as a SOLID.
            if (entity->ObjectName() == "TRACE" && found->ObjectName() == "SOLID") continue;
            // The first mismatch ends the walk, so the message names one entity even when several
            // differ. A SOLID read back as a TRACE also ends here, since the exemption runs one
            // way.
            throw CadException(ErrorKind::InvalidData, "The written DWG holds a " + found->ObjectName() + " under the handle " +
                                                           Hex(entity->Handle()) + " of the " + entity->ObjectName() +
                                                           " written; destination preserved.");
        }
    }
    return written;
}

} // namespace ostrel::exports
