// The DXF descriptions of the context data, the dimension association, the dynamic-block
// helpers and the fields.
#include "document/annotation_context.h"
#include "document/dxf_descriptors.h"
#include "entities/dimension.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;

#define OSTREL_ROW OSTREL_PROPERTY_ROW
// For properties whose getter carries a Get prefix. The recorded name stays without it:
// AssociativityFlags is bound to GetAssociativityFlags and SetAssociativityFlags. The ## before
// __VA_ARGS__ drops the comma when no type name follows.
#define OSTREL_GET_ROW(Class, Prop, Kind, Codes, Ref, ...)                                     \
    {#Prop, Kind, Codes, Ref, Accessor<&Class::Get##Prop, &Class::Set##Prop>(), ##__VA_ARGS__}
// Binds the data member itself instead of a getter and setter pair, so a property listed this way
// must be an accessible member with exactly this name.
#define OSTREL_FIELD_ROW(Class, Prop, Kind, Codes, Ref, ...)                                   \
    {#Prop, Kind, Codes, Ref, FieldAccessor<&Class::Prop>(), ##__VA_ARGS__}

using OCD = ObjectContextData;
// The empty code list gives HasFileToExtensionDictionary a kind and accessors but no group code,
// unlike the rows around it.
const PropertyDescriptor kObjectContextDataProperties[] = {
    OSTREL_ROW(OCD, Version, K::Int16, {70}, R::None),
    {"HasFileToExtensionDictionary", K::Bool, {}, R::None,
     Accessor<&OCD::HasFileToExtensionDictionary, &OCD::SetHasFileToExtensionDictionary>()},
    OSTREL_ROW(OCD, Default, K::Bool, {290}, R::None),
};

using ASC = AnnotScaleObjectContextData;
const PropertyDescriptor kAnnotScaleProperties[] = {
    {"Scale", K::NamedObject, {}, R::None, Accessor<&ASC::GetScale, &ASC::SetScale>(), "Scale"},
};

using BRC = BlockReferenceObjectContextData;
// The parentheses around CodeList are needed: braces do not group for the preprocessor, so 10, 20
// and 30 would otherwise arrive as separate macro arguments. A single code such as {41} has no
// comma and can stand bare.
const PropertyDescriptor kBlockReferenceContextProperties[] = {
    OSTREL_ROW(BRC, InsertionPoint, K::XYZ, (CodeList{10, 20, 30}), R::None),
    OSTREL_ROW(BRC, XScale, K::Double, {41}, R::None),
    OSTREL_ROW(BRC, YScale, K::Double, {42}, R::None),
    OSTREL_ROW(BRC, ZScale, K::Double, {43}, R::None),
    OSTREL_ROW(BRC, Rotation, K::Double, {50}, R::IsAngle),
};

using MTC = MTextAttributeObjectContextData;
// Codes 70 and 290 also occur in the ObjectContextData rows, for Version and Default. The two uses
// stand under different subclass markers, so a code has to be read together with its marker.
const PropertyDescriptor kMTextAttributeContextProperties[] = {
    OSTREL_ROW(MTC, InsertPoint, K::XYZ, (CodeList{10, 20, 30}), R::None),
    OSTREL_ROW(MTC, AlignmentPoint, K::XYZ, (CodeList{11, 21, 31}), R::None),
    OSTREL_ROW(MTC, AttachmentPoint, K::Enum, {70}, R::None, "AttachmentPointType"),
    OSTREL_ROW(MTC, Rotation, K::Double, {50}, R::IsAngle),
    OSTREL_ROW(MTC, Value290, K::Bool, {290}, R::None),
};

using DA = DimensionAssociation;
// The enum rows go through prefixed getters, and their last argument names the enum type.
// Dimension is a handle reference under 330, not embedded data.
const PropertyDescriptor kDimensionAssociationProperties[] = {
    {"Dimension", K::Object, {330}, R::Handle, Accessor<&DA::Dimension, &DA::SetDimension>(),
     "Dimension"},
    OSTREL_GET_ROW(DA, AssociativityFlags, K::Enum, {90}, R::None, "AssociativityFlags"),
    OSTREL_ROW(DA, IsTransSpace, K::Bool, {70}, R::None),
    OSTREL_GET_ROW(DA, RotatedDimensionType, K::Enum, {71}, R::None, "RotatedDimensionType"),
};

using BRD = BlockRepresentationData;
const PropertyDescriptor kBlockRepresentationProperties[] = {
    OSTREL_ROW(BRD, Version, K::Int16, {70}, R::None),
    {"Block", K::NamedObject, {340}, R::Handle, Accessor<&BRD::Block, &BRD::SetBlock>(),
     "BlockRecord"},
};

using DBP = DynamicBlockPurgePreventer;
// Block has the same kind and type name as in the table above, but neither a group code nor a
// handle reference.
const PropertyDescriptor kPurgePreventerProperties[] = {
    OSTREL_ROW(DBP, Version, K::Int16, {70}, R::None),
    {"Block", K::NamedObject, {}, R::None, Accessor<&DBP::Block, &DBP::SetBlock>(),
     "BlockRecord"},
};

// For a counted sequence the first code holds the number of items and the later list holds the
// item codes: two children give 90 with the value 2, then two handles under 360. Children and
// Value have an empty accessor, so code that walks these rows cannot reach them through the
// descriptor.
const PropertyDescriptor kFieldProperties[] = {
    OSTREL_FIELD_ROW(Field, EvaluatorId, K::String, {1}, R::None),
    OSTREL_FIELD_ROW(Field, FieldCode, K::String, {2}, R::None),
    OSTREL_FIELD_ROW(Field, FormatString, K::String, {301}, R::None),
    {"Children", K::Sequence, {90}, R::Count, {}, "Field", {360}, R::Handle},
    {"CadObjects", K::Sequence, {97}, R::Count, Accessor<&Field::CadObjects>(), "CadObject",
     {331}, R::Handle},
    OSTREL_FIELD_ROW(Field, EvaluationOptionFlags, K::Enum, {91}, R::None,
                     "EvaluationOptionFlags"),
    OSTREL_FIELD_ROW(Field, FilingOptionFlags, K::Enum, {92}, R::None, "FilingOptionFlags"),
    OSTREL_FIELD_ROW(Field, FieldStateFlags, K::Enum, {94}, R::None, "FieldStateFlags"),
    OSTREL_FIELD_ROW(Field, EvaluationStatusFlags, K::Enum, {95}, R::None,
                     "EvaluationStatusFlags"),
    OSTREL_FIELD_ROW(Field, EvaluationErrorCode, K::Int32, {96}, R::None),
    OSTREL_FIELD_ROW(Field, EvaluationErrorMessage, K::String, {300}, R::None),
    {"Values", K::Sequence, {93}, R::Count, Accessor<&Field::Values>(), "CadValue", {6}},
    {"Value", K::Other, {7}, R::None, {}, "CadValue"},
};

const PropertyDescriptor kFieldListProperties[] = {
    {"Fields", K::Sequence, {}, R::None, {}, "Field"},
};

#undef OSTREL_ROW
#undef OSTREL_GET_ROW
#undef OSTREL_FIELD_ROW

} // namespace

// Defines the static member of one class. The descriptor is a local static, built once on the
// first call and returned by reference afterwards. Base is passed as an address and not called, so
// building a descriptor does not build its parent. The type name is used twice: Field gives
// "Field" and "Ostrel.Objects.Field".
#define OSTREL_DESCRIPTOR(Type, DxfName, Marker, Empty, Base, Rows)                            \
    const ClassDescriptor &Type::DxfDescriptor()                                               \
    {                                                                                          \
        static const ClassDescriptor d{#Type, "Ostrel.Objects." #Type, DxfName,                \
                                       DxfSubClass{Marker, Empty}, &Base, Rows};               \
        return d;                                                                              \
    }

// The context classes form a chain through Base: both concrete kinds lead to
// AnnotScaleObjectContextData, then to ObjectContextData, then to NonGraphicalObjectDescriptor.
// The two shared levels have a null DXF name, and the concrete kinds carry their own.
OSTREL_DESCRIPTOR(ObjectContextData, nullptr, "AcDbObjectContextData", false,
                  NonGraphicalObjectDescriptor, kObjectContextDataProperties)
// The scale is written by the writers under the kind's marker.
OSTREL_DESCRIPTOR(AnnotScaleObjectContextData, nullptr, nullptr, true,
                  ObjectContextData::DxfDescriptor, kAnnotScaleProperties)
OSTREL_DESCRIPTOR(BlockReferenceObjectContextData, "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS",
                  "AcDbAnnotScaleObjectContextData", false,
                  AnnotScaleObjectContextData::DxfDescriptor, kBlockReferenceContextProperties)
OSTREL_DESCRIPTOR(MTextAttributeObjectContextData, "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS",
                  "AcDbAnnotScaleObjectContextData", false,
                  AnnotScaleObjectContextData::DxfDescriptor, kMTextAttributeContextProperties)
OSTREL_DESCRIPTOR(DimensionAssociation, "DIMASSOC", "AcDbDimAssoc", false,
                  NonGraphicalObjectDescriptor, kDimensionAssociationProperties)
OSTREL_DESCRIPTOR(BlockRepresentationData, "ACDB_BLOCKREPRESENTATION_DATA",
                  "AcDbBlockRepresentationData", false, NonGraphicalObjectDescriptor,
                  kBlockRepresentationProperties)
OSTREL_DESCRIPTOR(DynamicBlockPurgePreventer, "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
                  "AcDbDynamicBlockPurgePreventer", false, NonGraphicalObjectDescriptor,
                  kPurgePreventerProperties)
OSTREL_DESCRIPTOR(Field, "FIELD", "AcDbField", false, NonGraphicalObjectDescriptor,
                  kFieldProperties)
OSTREL_DESCRIPTOR(FieldList, "FIELDLIST", "AcDbFieldList", false, NonGraphicalObjectDescriptor,
                  kFieldListProperties)

#undef OSTREL_DESCRIPTOR

} // namespace ostrel::document
