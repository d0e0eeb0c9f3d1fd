// A header variable bound to its group codes: the value a file needs for a code.
#pragma once

#include <optional>
#include <string>

#include "document/class_descriptor.h"
#include "document/dxf_value.h"
#include "document/group_code.h"

namespace ostrel::document {

class CadHeader;

// The description of one `$` variable: its name, whether it names a table entry or another
// named object, its kind and codes, and its accessors over the header.
struct SystemVariableDescriptor {
    const char *Name = "";
    bool IsName = false;
    DxfValueKind Kind = DxfValueKind::Other;
    CodeList Codes;
    DxfReferenceType ReferenceType = DxfReferenceType::None;
    DxfValue (*Get)(const CadHeader &) = nullptr;
    void (*Set)(CadHeader &, const DxfValue &) = nullptr;
};

// One header variable with an optional assigned code and a stored value.
class CadSystemVariable {
public:
    // A code that is not among the variable's codes raises invalid argument "The
    // DxfCodeValueAttribute does not have match with the code {code}".
    explicit CadSystemVariable(const SystemVariableDescriptor &variable,
                               std::optional<int32_t> assignedCode = std::nullopt);

    const SystemVariableDescriptor &Descriptor() const { return *variable_; }
    // The `$` name.
    const char *Name() const { return variable_->Name; }
    const CodeList &DxfCodes() const { return variable_->Codes; }
    // The assigned code; else the only code; else -9999.
    int32_t AssignedCode() const;
    DxfReferenceType ReferenceType() const { return variable_->ReferenceType; }
    // The value kind of the first code; no codes raise index out of range.
    GroupCodeValueType GroupCode() const;

    const DxfValue &StoredValue() const { return stored_; }
    void SetStoredValue(DxfValue value) { stored_ = std::move(value); }

    // The variable's value; empty without a getter.
    DxfValue GetValue(const CadHeader &header) const;
    // The value to write for a code, by the exact reference type: Handle the handle, Name the
    // name, Count the number of items, Unprocess the value unconverted, any other the value
    // converted for the code.
    DxfValue GetSystemValue(int32_t code, const CadHeader &header) const;

    // "9:$ACADVER" style: each code, then the name.
    std::string ToString() const;

private:
    const SystemVariableDescriptor *variable_;
    std::optional<int32_t> assignedCode_;
    DxfValue stored_;
};

} // namespace ostrel::document
