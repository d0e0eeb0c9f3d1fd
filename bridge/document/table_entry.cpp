/*
 * Keeps the name rules shared by symbol-table records. Construction and renaming both pass through
 * the same blank check, but only renaming raises OnNameChanged, and it does so before the new name
 * is stored. Validation adds a DXF name test to the checks of the base object and reports problems
 * as messages instead of throwing.
 */
#include "document/table_entry.h"

#include "document/side_records.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::document {

namespace {

// An empty string counts as blank too, because the search then finds nothing. Only ASCII white
// space is skipped, so " a" is not blank.
bool isBlank(const std::string &s)
{
    return s.find_first_not_of(" \t\n\v\f\r") == std::string::npos;
}

} // namespace

TableEntry::TableEntry(const std::string &name, std::string_view typeName)
{
    if (name.empty())
        throw CadException(ErrorKind::NullArgument, std::string(typeName) + " must have a name.",
                           "name");
    // The qualified name is put together from typeName because a virtual QualifiedName() call
    // would not reach the derived record during base construction.
    checkName(name, "Ostrel.Tables." + std::string(typeName));
    name_ = name;
}

// The INamedCadObject base is default-constructed, not copied, so nothing held in that base passes
// from the original to the copy.
TableEntry::TableEntry(const TableEntry &other)
    : CadObject(other), INamedCadObject(), name_(other.name_), flags_(other.flags_)
{
}

void TableEntry::checkName(const std::string &value, std::string_view qualifiedName) const
{
    if (isBlank(value))
        throw CadException(ErrorKind::NullArgument,
                           "Table entry [" + std::string(qualifiedName) + "] must have a name",
                           "value");
}

void TableEntry::SetName(const std::string &value)
{
    checkName(value, QualifiedName());
    OnNameChangedArgs args(name_, value);
    // Listeners run while name_ still holds the old value. One that throws stops the rename and
    // leaves the record unchanged.
    OnNameChanged.Raise(args);
    name_ = value;
}

bool TableEntry::IsValid(CadFileFormat format, ACadVersion version,
                         std::vector<std::string> &messages) const
{
    // The base check runs first and its messages stay in the list, so a record with both kinds of
    // problem reports both.
    bool valid = CadObject::IsValid(format, version, messages);
    if (format == CadFileFormat::DXF && !HasValidDxfName(name_, version)) {
        messages.push_back(QualifiedName() + ": Name has an invalid name for a DXF file.");
        return false;
    }
    return valid;
}

std::string TableEntry::ToString() const { return ObjectName() + ":" + name_; }

} // namespace ostrel::document
