/*
 * Builds table entities and keeps their block, content and cell access consistent. Each
 * constructor leaves the entity with a content object of its own, and cell lookups read through to
 * its rows. Both lookup overloads share one bounds check, and validation adds a format rule to
 * that of the insert.
 */
#include "entities/table_entity.h"

#include "io/cad_exception.h"

namespace ostrel::entities {

TableEntity::TableEntity() : content_(std::make_shared<document::TableContent>()) {}

bool TableEntity::IsValid(document::CadFileFormat format, document::ACadVersion version,
                          std::vector<std::string> &messages) const
{
    // The insert's check runs first and its result is kept, so a caller gets the messages of both
    // checks, and this one can only turn the result to false.
    bool valid = Insert::IsValid(format, version, messages);
    if (format == document::CadFileFormat::DWG && version < document::ACadVersion::AC1024) {
        messages.push_back("Tables are written to DWG only from AC1024 on.");
        valid = false;
    }
    return valid;
}

TableEntity::TableEntity(std::shared_ptr<document::BlockRecord> block) : TableEntity()
{
    // Delegation has already created the content here; the null test comes before the block is
    // handed to the insert.
    if (!block) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "block");
    SetBlock(std::move(block));
}

// The content is cloned: a copy that shared it would edit the source's rows.
TableEntity::TableEntity(const TableEntity &other)
    : Insert(other), IDxfClassDefined(other), Version_(other.Version_),
      HorizontalDirection_(other.HorizontalDirection_), ValueFlag_(other.ValueFlag_),
      OverrideFlag_(other.OverrideFlag_), OverrideBorderColor_(other.OverrideBorderColor_),
      OverrideBorderLineWeight_(other.OverrideBorderLineWeight_),
      OverrideBorderVisibility_(other.OverrideBorderVisibility_),
      HasBreadData_(other.HasBreadData_), content_(document::CloneTyped(*other.content_)),
      breakData_(other.breakData_), breakRowRanges_(other.breakRowRanges_),
      keptGroups_(other.keptGroups_)
{
}

namespace {

[[noreturn]] void indexOutOfRange()
{
    throw CadException(ErrorKind::IndexOutOfRange,
                       "Index was out of range. Must be non-negative and less than the size of "
                       "the collection.",
                       "index");
}

} // namespace

TableEntity::Cell &TableEntity::GetCell(int row, int column)
{
    // Dropping const is sound because this overload runs only on a non-const entity.
    return const_cast<Cell &>(static_cast<const TableEntity &>(*this).GetCell(row, column));
}

const TableEntity::Cell &TableEntity::GetCell(int row, int column) const
{
    const std::vector<Row> &rows = Rows();
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) indexOutOfRange();
    const std::vector<Cell> &cells = rows[row].Cells;
    // The limit is this row's own cell count, so rows may differ in length: with 2 cells, column 1
    // is found and column 2 throws.
    if (column < 0 || static_cast<size_t>(column) >= cells.size()) indexOutOfRange();
    return cells[column];
}

} // namespace ostrel::entities
