// The base of every symbol-table record: a name that tables look up without regard to case,
// and the standard flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/cad_object.h"

namespace ostrel::document {

// Code 70 of every record.
enum class StandardFlags : int16_t {
    None = 0,
    XrefDependent = 16,
    XrefResolved = 32,
    Referenced = 64,
};

// The same members as a 32-bit set.
enum class EntryFlags : int32_t {
    None = 0,
    XrefDependent = 16,
    XrefResolved = 32,
    Referenced = 64,
};

// A plain stored property: the getter Name(), the setter SetName(value) and the member.
#define OSTREL_PLAIN_PROPERTY(Type, Name, Default)                                            \
public:                                                                                        \
    Type Name() const { return Name##_; }                                                      \
    void Set##Name(Type value) { Name##_ = std::move(value); }                                 \
                                                                                               \
private:                                                                                       \
    Type Name##_ = Default;

// The same for a property named after its type: the getter is GetName().
#define OSTREL_GET_PROPERTY(Type, Name, Default)                                              \
public:                                                                                        \
    Type Get##Name() const { return Name##_; }                                                 \
    void Set##Name(Type value) { Name##_ = std::move(value); }                                 \
                                                                                               \
private:                                                                                       \
    Type Name##_ = Default;

// A named record of a symbol table.
class TableEntry : public CadObject, public INamedCadObject {
public:
    std::string Name() const final { return name_; }
    // The name in place, for lookups that need no copy.
    const std::string &NameRef() const { return name_; }
    // Raises OnNameChanged (a table refuses a default or taken name) and then stores.
    void SetName(const std::string &value) override;

    StandardFlags Flags() const { return static_cast<StandardFlags>(flags_); }
    void SetFlags(StandardFlags flags) { flags_ = static_cast<int32_t>(flags); }

    // Also refuses a name that cannot be written to DXF.
    bool IsValid(CadFileFormat format, ACadVersion version,
                 std::vector<std::string> &messages) const override;
    // "{ObjectName}:{Name}".
    std::string ToString() const override;
    std::string SubclassMarker() const override { return "AcDbSymbolTableRecord"; }

protected:
    // A record without a name, for readers.
    TableEntry() = default;
    // typeName is the record class's short name ("Layer"), used in the messages.
    TableEntry(const std::string &name, std::string_view typeName);
    // A copy known to no table.
    TableEntry(const TableEntry &other);

    // The flag word shared by the typed flag properties of the records.
    int32_t rawFlags() const { return flags_; }
    void setRawFlags(int32_t flags) { flags_ = flags; }

    // Stores a name without announcing it.
    void storeName(std::string name) { name_ = std::move(name); }

private:
    void checkName(const std::string &value, std::string_view qualifiedName) const;

    std::string name_;
    int32_t flags_ = 0;
};

} // namespace ostrel::document
