// The entity dispatch: DXF name → template factory, per-kind reader and the class whose map the
// group loop uses. The table itself is in dxf_entity_dispatch.cpp; a kind's reader lives in a
// file of its own and its row points at it.
#pragma once

#include <memory>
#include <string_view>

#include "document/class_descriptor.h"
#include "document/dxf_class.h"
#include "dxf/reader/dxf_section_reader_base.h"
#include "io/block_pool.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::dxf {

struct EntityDispatchRow {
    // The DXF name, compared exactly.
    std::string_view Name;
    // The template around a new entity (or placeholder) of the kind; null while the kind has no
    // reader: its records are skipped with a notice.
    std::shared_ptr<io::CadEntityTemplate> (*MakeTemplate)();
    // The class whose map the group loop uses.
    const document::ClassDescriptor &(*Descriptor)();
    // The per-kind reader; DxfSectionReaderBase::ReadEntitySubclassMap for kinds without codes
    // of their own.
    EntityReader Reader;
    // A reader of the whole record, or run of records, used instead of the group loop (POLYLINE
    // with its vertices); null for the loop.
    std::shared_ptr<io::CadEntityTemplate> (*Record)(DxfSectionReaderBase &base) = nullptr;
    // Checked after the loop: false discards the record (a dimension whose kind stayed unknown).
    bool (*Keep)(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl) = nullptr;
    // Whether the reader takes none of the common entity codes (IsCommonEntityCode): the loop
    // then hands them on without a call to it.
    bool LeavesCommonCodes = false;
    // The group loop made for the reader (DxfSectionReaderBase::ReadEntityCodesOf), used instead
    // of the loop over the row's reader; null for that loop.
    void (*Loop)(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, const document::ClassDescriptor &type) =
        nullptr;
};

// The row of a DXF name, or null.
const EntityDispatchRow *FindEntityDispatchRow(std::string_view name);

// A plain entity template around a new T, from the reading thread's arena.
template <class T> std::shared_ptr<io::CadEntityTemplate> MakeEntityTemplate()
{
    return io::MakeArenaShared<io::CadEntityTemplateT<T>>(io::MakeArenaShared<T, io::ArenaLane::Lasting>());
}
// The class description of T.
template <class T> const document::ClassDescriptor &DescriptorOf()
{
    return T::DxfDescriptor();
}

} // namespace ostrel::dxf
