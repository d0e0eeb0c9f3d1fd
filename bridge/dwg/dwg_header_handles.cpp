/*
 * Stores optional handles under names in a flat list that keeps the order of first entry, and
 * later turns some of them into header names. Look-ups compare the names one by one, and
 * UpdateHeader needs the handles set and the builder's objects built before it runs.
 */
#include "dwg/dwg_header_handles.h"

#include "document/block_record.h"
#include "document/mline_style.h"
#include "document/table_entry.h"

namespace ostrel::dwg {

std::optional<uint64_t> DwgHeaderHandlesCollection::GetHandle(const std::string &name) const
{
    for (const auto &[key, value] : _handles)
        if (key == name)
            return value;
    // None here is the same answer as for a name stored with no value.
    return std::nullopt;
}

void DwgHeaderHandlesCollection::SetHandle(const std::string &name, std::optional<uint64_t> handle)
{
    for (auto &[key, value] : _handles)
        if (key == name) {
            value = handle;
            return;
        }
    _handles.emplace_back(name, handle);
}

std::vector<std::optional<uint64_t>> DwgHeaderHandlesCollection::GetHandles() const
{
    std::vector<std::optional<uint64_t>> out;
    out.reserve(_handles.size());
    for (const auto &entry : _handles)
        out.push_back(entry.second);
    return out;
}

void DwgHeaderHandlesCollection::UpdateHeader(document::CadHeader &header, const io::CadDocumentBuilder &builder) const
{
    std::shared_ptr<document::TableEntry> entry;
    std::shared_ptr<document::MLineStyle> mlineStyle;
    std::shared_ptr<document::BlockRecord> record;
    // A look-up that fails leaves the header's name as it was. The one entry pointer can serve
    // several look-ups, since it is used only after a successful one.
    if (builder.TryGetCadObject(CLAYER(), entry))
        header.SetCurrentLayerName(entry->Name());
    if (builder.TryGetCadObject(CELTYPE(), entry))
        header.SetCurrentLineTypeName(entry->Name());
    if (builder.TryGetCadObject(CMLSTYLE(), mlineStyle))
        header.SetCurrentMLineStyleName(mlineStyle->Name());
    if (builder.TryGetCadObject(TEXTSTYLE(), entry))
        header.SetCurrentTextStyleName(entry->Name());
    if (builder.TryGetCadObject(DIMTXSTY(), entry))
        header.SetDimensionTextStyleName(entry->Name());
    if (builder.TryGetCadObject(DIMSTYLE(), entry))
        header.SetCurrentDimensionStyleName(entry->Name());
    // The arrow block handles are resolved as block records, since the header keeps these blocks
    // by name.
    if (builder.TryGetCadObject(DIMBLK(), record))
        header.SetDimensionBlockName(record->Name());
    if (builder.TryGetCadObject(DIMLDRBLK(), record))
        header.SetArrowBlockName(record->Name());
    if (builder.TryGetCadObject(DIMBLK1(), record))
        header.SetDimensionBlockNameFirst(record->Name());
    if (builder.TryGetCadObject(DIMBLK2(), record))
        header.SetDimensionBlockNameSecond(record->Name());
}

} // namespace ostrel::dwg
