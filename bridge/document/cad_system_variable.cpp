/*
 * Reads header variables through a descriptor and shapes their values for a group code. The header
 * is passed in on each call, so results follow its current content and do not use the stored
 * value. GetSystemValue picks the conversion by the descriptor's reference type and builds on
 * GetValue.
 */
#include "document/cad_system_variable.h"

#include "document/cad_object.h"
#include "document/dxf_property.h"
#include "io/cad_exception.h"
#include "io/number_format.h"

namespace ostrel::document {

// Only the descriptor's address is kept, so the descriptor must outlive this object. Checking the
// code here lets AssignedCode return it untested.
CadSystemVariable::CadSystemVariable(const SystemVariableDescriptor &variable,
                                     std::optional<int32_t> assignedCode)
    : variable_(&variable), assignedCode_(assignedCode)
{
    if (assignedCode && !variable.Codes.Contains(*assignedCode))
        throw CadException(ErrorKind::InvalidArgument,
                           "The DxfCodeValueAttribute does not have match with the code " +
                               io::FormatInt(*assignedCode),
                           "property");
}

int32_t CadSystemVariable::AssignedCode() const
{
    if (assignedCode_) return *assignedCode_;
    // With the single code 70 the answer is 70; with 10 and 20 and nothing assigned the choice is
    // ambiguous, so Invalid is returned.
    if (variable_->Codes.Count == 1) return variable_->Codes.Values[0];
    return static_cast<int32_t>(DxfCode::Invalid);
}

GroupCodeValueType CadSystemVariable::GroupCode() const
{
    // Guards the read of the first code below. That code decides the type even when another one is
    // assigned.
    if (variable_->Codes.Count == 0)
        throw CadException(ErrorKind::IndexOutOfRange,
                           "Index was outside the bounds of the array.");
    return GroupCodeValue::TransformValue(variable_->Codes.Values[0]);
}

DxfValue CadSystemVariable::GetValue(const CadHeader &header) const
{
    return variable_->Get ? variable_->Get(header) : DxfValue();
}

DxfValue CadSystemVariable::GetSystemValue(int32_t code, const CadHeader &header) const
{
    const std::string name = variable_->Name;
    // The kind is tested before the getter runs, so a mismatched descriptor throws even if the
    // header holds no object. A null result means the value is absent.
    auto objectOf = [&](const char *iface) -> const IHandledCadObject * {
        if (variable_->Kind != DxfValueKind::Object && variable_->Kind != DxfValueKind::NamedObject)
            throw CadException(ErrorKind::InvalidArgument, "Property " + name + " for type : " +
                                                               DxfValueKindName(variable_->Kind) +
                                                               " does not implement " + iface);
        DxfValue v = GetValue(header);
        const DxfObject *o = v.TryGet<DxfObject>();
        return o ? o->get() : nullptr;
    };
    switch (variable_->ReferenceType) {
    case DxfReferenceType::Handle: {
        const IHandledCadObject *o = objectOf("IHandledCadObject");
        return o ? DxfValue(o->Handle()) : DxfValue();
    }
    case DxfReferenceType::Name: {
        // Needed besides the test in objectOf, which would let a plain Object through.
        if (variable_->Kind != DxfValueKind::NamedObject)
            throw CadException(ErrorKind::InvalidArgument,
                               "Property " + name + " for type : " +
                                   DxfValueKindName(variable_->Kind) +
                                   " does not implement INamedCadObject");
        // A null object stays null through the cast and gives an empty value.
        auto *named = dynamic_cast<const INamedCadObject *>(objectOf("INamedCadObject"));
        return named ? DxfValue(named->Name()) : DxfValue();
    }
    case DxfReferenceType::Count: {
        if (variable_->Kind != DxfValueKind::Sequence)
            throw CadException(ErrorKind::InvalidArgument,
                               "Property " + name + " is not a sequence.");
        DxfValue v = GetValue(header);
        const ItemCount *c = v.TryGet<ItemCount>();
        // A missing count is written as 0, unlike a missing handle or name, which gives an empty
        // value.
        return static_cast<int32_t>(c ? c->Count : 0);
    }
    case DxfReferenceType::Unprocess: return GetValue(header);
    // The only case that uses the code argument.
    default: return RawValueForCode(variable_->Kind, code, GetValue(header));
    }
}

std::string CadSystemVariable::ToString() const
{
    std::string s;
    // Codes 10 and 20 with the name $X give "10:20:$X"; without codes only the name remains.
    for (int32_t c : variable_->Codes) {
        s += io::FormatInt(c);
        s += ':';
    }
    s += variable_->Name;
    return s;
}

} // namespace ostrel::document
