// The handle-valued header variables of a DWG file, by name, as the header section gives them.
#pragma once

#include "document/cad_header.h"
#include "io/cad_document_builder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::dwg {

class DwgHeaderHandlesCollection {
public:
    DwgHeaderHandlesCollection() = default;

    // The value stored under the name (exact comparison), or none.
    std::optional<uint64_t> GetHandle(const std::string &name) const;
    // Stores the value under the name; a name set again keeps its first place.
    void SetHandle(const std::string &name, std::optional<uint64_t> handle);
    // Every stored value, none values included, in the order the names were first entered.
    std::vector<std::optional<uint64_t>> GetHandles() const;

    // Gives the header the names of the current objects the builder has built.
    void UpdateHeader(document::CadHeader &header, const io::CadDocumentBuilder &builder) const;

#define OSTREL_HEADER_HANDLE(Name)                                                                 \
    std::optional<uint64_t> Name() const { return GetHandle(#Name); }                              \
    void Set##Name(std::optional<uint64_t> value) { SetHandle(#Name, value); }
    OSTREL_HEADER_HANDLE(CMATERIAL)
    OSTREL_HEADER_HANDLE(CLAYER)
    OSTREL_HEADER_HANDLE(TEXTSTYLE)
    OSTREL_HEADER_HANDLE(CELTYPE)
    OSTREL_HEADER_HANDLE(DIMSTYLE)
    OSTREL_HEADER_HANDLE(CMLSTYLE)
    OSTREL_HEADER_HANDLE(UCSNAME_PSPACE)
    OSTREL_HEADER_HANDLE(UCSNAME_MSPACE)
    OSTREL_HEADER_HANDLE(PUCSORTHOREF)
    OSTREL_HEADER_HANDLE(PUCSBASE)
    OSTREL_HEADER_HANDLE(UCSORTHOREF)
    OSTREL_HEADER_HANDLE(DIMTXSTY)
    OSTREL_HEADER_HANDLE(DIMLDRBLK)
    OSTREL_HEADER_HANDLE(DIMBLK)
    OSTREL_HEADER_HANDLE(DIMBLK1)
    OSTREL_HEADER_HANDLE(DIMBLK2)
    OSTREL_HEADER_HANDLE(DICTIONARY_LAYOUTS)
    OSTREL_HEADER_HANDLE(DICTIONARY_PLOTSETTINGS)
    OSTREL_HEADER_HANDLE(DICTIONARY_PLOTSTYLES)
    OSTREL_HEADER_HANDLE(CPSNID)
    OSTREL_HEADER_HANDLE(PAPER_SPACE)
    OSTREL_HEADER_HANDLE(MODEL_SPACE)
    OSTREL_HEADER_HANDLE(BYLAYER)
    OSTREL_HEADER_HANDLE(BYBLOCK)
    OSTREL_HEADER_HANDLE(CONTINUOUS)
    OSTREL_HEADER_HANDLE(DIMLTYPE)
    OSTREL_HEADER_HANDLE(DIMLTEX1)
    OSTREL_HEADER_HANDLE(DIMLTEX2)
    OSTREL_HEADER_HANDLE(VIEWPORT_ENTITY_HEADER_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(DICTIONARY_ACAD_GROUP)
    OSTREL_HEADER_HANDLE(DICTIONARY_ACAD_MLINESTYLE)
    OSTREL_HEADER_HANDLE(DICTIONARY_NAMED_OBJECTS)
    OSTREL_HEADER_HANDLE(BLOCK_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(LAYER_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(STYLE_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(LINETYPE_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(VIEW_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(UCS_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(VPORT_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(APPID_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(DIMSTYLE_CONTROL_OBJECT)
    OSTREL_HEADER_HANDLE(DICTIONARY_MATERIALS)
    OSTREL_HEADER_HANDLE(DICTIONARY_COLORS)
    OSTREL_HEADER_HANDLE(DICTIONARY_VISUALSTYLE)
    OSTREL_HEADER_HANDLE(INTERFEREOBJVS)
    OSTREL_HEADER_HANDLE(INTERFEREVPVS)
    OSTREL_HEADER_HANDLE(DRAGVS)
    OSTREL_HEADER_HANDLE(UCSBASE)
#undef OSTREL_HEADER_HANDLE

private:
    std::vector<std::pair<std::string, std::optional<uint64_t>>> _handles;
};

} // namespace ostrel::dwg
