/*
 * Gives the symbol tables their Create and Clone, and gives two of them their own answer to a name
 * that is taken. Create makes an empty table and registers it with the document, while Clone fills
 * a detached one. Clones go in through the concrete table's Add, so the rules for taken names
 * apply to them as well. Block records get a new name there, whereas viewports keep their name and
 * change their key.
 */
#include "document/tables.h"

#include "document/cad_document.h"

namespace ostrel::document {

namespace {

template <class TTable>
std::shared_ptr<TTable> createIn(CadDocument &document)
{
    auto table = std::make_shared<TTable>();
    document.RegisterCollection(*table);
    return table;
}

// A detached table holding clones of the source's records.
template <class TTable>
std::shared_ptr<CadObject> cloneTable(const TTable &source)
{
    auto copy = std::make_shared<TTable>();
    for (const auto &entry : source.Entries()) copy->Add(CloneTyped(*entry));
    return copy;
}

} // namespace

// Both bodies are the same for each table, which needs a constructor without arguments for
// make_shared.
#define OSTREL_TABLE_COMMON(Class)                                                            \
    std::shared_ptr<Class> Class::Create(CadDocument &document)                               \
    {                                                                                          \
        return createIn<Class>(document);                                                      \
    }                                                                                          \
    std::shared_ptr<CadObject> Class::Clone() const { return cloneTable(*this); }

OSTREL_TABLE_COMMON(AppIdsTable)
OSTREL_TABLE_COMMON(BlockRecordsTable)
OSTREL_TABLE_COMMON(DimensionStylesTable)
OSTREL_TABLE_COMMON(LayersTable)
OSTREL_TABLE_COMMON(LineTypesTable)
OSTREL_TABLE_COMMON(TextStylesTable)
OSTREL_TABLE_COMMON(UCSTable)
OSTREL_TABLE_COMMON(ViewsTable)
OSTREL_TABLE_COMMON(VPortsTable)
OSTREL_TABLE_COMMON(ViewportEntityControl)
#undef OSTREL_TABLE_COMMON

void BlockRecordsTable::Add(std::shared_ptr<BlockRecord> record)
{
    if (record && record->IsAnonymous()) {
        if (auto existing = find(record->Name())) {
            // Refused before SetName runs, since renaming here would change the name of a record
            // the table already holds.
            if (existing == record)
                throw CadException(ErrorKind::InvalidArgument, "The BlockRecord with name " +
                                                                   record->Name() +
                                                                   " has already been added.");
            record->SetName(createName(BlockRecord::AnonymousPrefix));
        }
    }
    // Null records and named duplicates arrive here untouched, so Table's own Add decides about
    // them.
    Table<BlockRecord>::Add(std::move(record));
}

void VPortsTable::Add(std::shared_ptr<VPort> vport)
{
    // Must come first, because the next line reads the name through the pointer.
    if (!vport) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
    // Copied before the pointer is moved away, so the key doesn't depend on the order in which the
    // arguments of add are evaluated.
    std::string key = vport->Name();
    if (Contains(key))
        addHandlePrefix(std::move(vport));
    else
        add(key, std::move(vport));
}

} // namespace ostrel::document
