// One property bound to its group codes: writes a value read from DXF into an object and gives
// the value a file needs for a code.
#pragma once

#include <concepts>
#include <optional>
#include <string>

#include "document/class_descriptor.h"
#include "document/dxf_value.h"
#include "document/group_code.h"

namespace ostrel::document {

// The value to write for a code from a property's value (vector components, Julian dates,
// days, colour index or 0xRRGGBB, paper margins; transparency gives empty).
DxfValue RawValueForCode(DxfValueKind kind, int32_t code, const DxfValue &value);

// A property of a class description with an optional assigned code and a stored value.
class DxfProperty {
public:
    // A row without codes raises invalid argument "The property does not implement the
    // DxfCodeValueAttribute"; a code that is not among the row's codes raises invalid argument
    // "The DxfCodeValueAttribute does not have match with the code {code}".
    explicit DxfProperty(const PropertyDescriptor &property,
                         std::optional<int32_t> assignedCode = std::nullopt);

    const PropertyDescriptor &Descriptor() const { return *property_; }
    const char *Name() const { return property_->Name; }

    // The row's codes in order.
    const CodeList &DxfCodes() const { return property_->Codes; }
    // The assigned code; else the only code; else -9999.
    int32_t AssignedCode() const;
    DxfReferenceType ReferenceType() const { return property_->ReferenceType; }
    // The value kind of the first code.
    GroupCodeValueType GroupCode() const;
    // The codes of the collection items, or null.
    const CodeList *GetCollectionCodes() const
    {
        return property_->HasCollectionCodeValue() ? &property_->CollectionCodes : nullptr;
    }

    const DxfValue &StoredValue() const { return stored_; }
    void SetStoredValue(DxfValue value) { stored_ = std::move(value); }

    // The property's value on the object; empty without a getter.
    DxfValue GetValue(const CadObject &object) const;

    // The reader's form: converts the value for the code and assigns it; a property without a
    // setter is left unchanged. A Color takes 62/63 as an index and 90/420/421 as 0xRRGGBB.
    void SetValue(int32_t code, CadObject &object, const DxfValue &value) const
    {
        setValue(code, object, value, false);
    }
    // The form over an object of a model class: a Color takes 62/63 and 420/421 (not 90); a
    // property without a setter raises invalid operation.
    template <class T>
        requires(std::derived_from<T, CadObject> && !std::same_as<T, CadObject>)
    void SetValue(int32_t code, T &object, const DxfValue &value) const
    {
        setValue(code, object, value, true);
    }
    // The object form through AssignedCode; -9999 raises invalid operation "This property has
    // multiple dxf values assigned or doesn't have a default value assigned".
    template <class T>
        requires std::derived_from<T, CadObject>
    void SetValue(T &object, const DxfValue &value) const
    {
        setValue(requireAssignedCode(), object, value, true);
    }

    // The value to write for a code.
    DxfValue GetRawValue(int32_t code, const CadObject &object) const;
    DxfValue GetRawValue(const CadObject &object) const
    {
        return GetRawValue(AssignedCode(), object);
    }

    // The handle, name or count that a reference carries.
    DxfValue GetHandledValue(const CadObject &object) const;
    DxfValue GetNamedValue(const CadObject &object) const;
    int32_t GetCountValue(const CadObject &object) const;

    // "10:20:30:Location".
    std::string ToString() const;

private:
    void setValue(int32_t code, CadObject &object, const DxfValue &value,
                  bool objectForm) const;
    int32_t requireAssignedCode() const;
    // The colour the object holds now (default when the property gives none).
    Color currentColor(CadObject &object) const;

    const PropertyDescriptor *property_;
    std::optional<int32_t> assignedCode_;
    DxfValue stored_;
};

} // namespace ostrel::document
