// FIELD and FIELDLIST, the parts every object context starts with, and the block reference
// and MTEXT attribute contexts, read and written.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "io/cad_exception.h"
#include "io/templates/cad_table_templates.h"

namespace ostrel::dwg {

using document::DwgReferenceType;

namespace {

// The characters of a UTF-8 text: its bytes less the continuation bytes.
int32_t CharacterCount(const std::string &text)
{
    // A continuation byte has the top bits 10, so masking with 0xC0 leaves 0x80 and the byte is
    // passed over. For the two bytes C3 A9 (é), C3 masks to C0 and counts, A9 masks to 80 and does
    // not, which gives 1. An empty text gives 0.
    int32_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readField()
{
    // The calls below follow the record's layout and must stay in step with writeField, since a
    // field read too early or too late shifts everything behind it. Child and object handles are
    // only collected on the template here, as numbers.
    auto field = std::make_shared<document::Field>();
    auto tmpl = NewTemplate<io::CadFieldTemplate>(field);
    readCommonNonEntityData(*tmpl);
    field->EvaluatorId = _mergedReaders->ReadVariableText();
    field->FieldCode = _mergedReaders->ReadVariableText();
    const int32_t children = _objectReader->ReadBitLong();
    // The count comes from the file, so it is checked before it drives the loop. The second
    // argument is the fewest bits one item can take.
    checkCount(children, 2, "child field");
    for (int32_t i = 0; i < children; ++i)
        tmpl->ChildrenHandles.push_back(handleReference());
    const int32_t objects = _objectReader->ReadBitLong();
    checkCount(objects, 2, "field object");
    for (int32_t i = 0; i < objects; ++i)
        tmpl->CadObjectsHandles.push_back(handleReference());
    // In releases before 2007 the format string stands in the record twice. This copy has to be
    // consumed to keep the position, but the read after the value replaces what it stored.
    if (!R2007Plus)
        field->FormatString = _mergedReaders->ReadVariableText();
    field->EvaluationOptionFlags = static_cast<document::EvaluationOptionFlags>(_objectReader->ReadBitLong());
    field->FilingOptionFlags = static_cast<document::FilingOptionFlags>(_objectReader->ReadBitLong());
    field->FieldStateFlags = static_cast<document::FieldStateFlags>(_objectReader->ReadBitLong());
    field->EvaluationStatusFlags = static_cast<document::EvaluationStatusFlags>(_objectReader->ReadBitLong());
    field->EvaluationErrorCode = _objectReader->ReadBitLong();
    field->EvaluationErrorMessage = _mergedReaders->ReadVariableText();
    // The value is read into the field's own value object.
    tmpl->CadValueTemplates.push_back(*readCadValue(std::shared_ptr<document::CadValue>(field, &field->Value)));
    field->FormatString = _mergedReaders->ReadVariableText();
    // Read only to move past it; writeField works the length out again from the format string.
    _objectReader->ReadBitLong(); // the value string's length
    const int32_t values = _objectReader->ReadBitLong();
    checkCount(values, 4, "child value");
    for (int32_t i = 0; i < values; ++i) {
        const std::string key = _mergedReaders->ReadVariableText();
        // A repeated key ends the read with an exception before its value is read, so no earlier
        // value is silently replaced.
        if (field->Values.Contains(key))
            throw CadException(ErrorKind::DuplicateKey, "An item with the same key has already been added.");
        // Unlike the field's own value, which is read in place through a pointer that shares the
        // field's ownership, each child value starts as an object of its own.
        auto value = readCadValue(std::make_shared<document::CadValue>());
        field->Values.Insert(key, *value->Value);
        tmpl->CadValueTemplates.push_back(*value);
    }
    return tmpl;
}

// Reads the count, one flag that is dropped, then the handles. Null handles are skipped, so the
// list can end up shorter than the count: handles 1A, 0 and 1B leave two entries.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readFieldList()
{
    auto tmpl = NewTemplate<io::CadFieldListTemplate>();
    readCommonNonEntityData(*tmpl);
    const int32_t n = _objectReader->ReadBitLong();
    checkCount(n, 1, "field");
    _objectReader->ReadBit(); // flag
    for (int32_t i = 0; i < n; ++i)
        if (const uint64_t h = handleReference())
            tmpl->OwnedObjectsHandlers.Add(h);
    return tmpl;
}

// Reads the common object data and then the three fields that open each context record read
// through here. The cast is unchecked, so the template must already hold an ObjectContextData.
void DwgObjectReader::readObjectContextData(io::CadTemplate &tmpl)
{
    readCommonNonEntityData(tmpl);
    auto &context = static_cast<document::ObjectContextData &>(*tmpl.CadObject);
    context.SetVersion(_objectReader->ReadBitShort());
    context.SetHasFileToExtensionDictionary(_objectReader->ReadBit());
    context.SetDefault(_objectReader->ReadBit());
}

// Adds the scale handle directly after the base fields. Block reference contexts and stand-alone
// multileader contexts both start this way, and their own fields follow.
void DwgObjectReader::readAnnotScaleObjectContextData(io::CadAnnotScaleObjectContextDataTemplate &tmpl)
{
    readObjectContextData(tmpl);
    tmpl.ScaleHandle = handleReference();
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readBlkRefObjectContextData()
{
    auto context = std::make_shared<document::BlockReferenceObjectContextData>();
    auto tmpl = NewTemplate<io::CadAnnotScaleObjectContextDataTemplate>(context);
    readAnnotScaleObjectContextData(*tmpl);
    context->SetRotation(_objectReader->ReadBitDouble());
    context->SetInsertionPoint(_objectReader->Read3BitDouble());
    // The setters refuse a scale of 0, which fails the record.
    context->SetXScale(_objectReader->ReadBitDouble());
    context->SetYScale(_objectReader->ReadBitDouble());
    context->SetZScale(_objectReader->ReadBitDouble());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMTextAttributeObjectContextData()
{
    // The record's fields are not read; the object is not kept.
    auto tmpl = NewTemplate<io::CadAnnotScaleObjectContextDataTemplate>(
        std::make_shared<document::MTextAttributeObjectContextData>());
    (void)tmpl;
    return nullptr;
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeField(const document::Field &field)
{
    // The common object data that readField takes first is not written here, so it must already be
    // out. A missing text is written as an empty one, so the two look the same when read back.
    _writer->WriteVariableText(field.EvaluatorId.value_or(""));
    _writer->WriteVariableText(field.FieldCode.value_or(""));
    const auto children = field.Children().Elements();
    _writer->WriteBitLong(static_cast<int32_t>(children.size()));
    // Child fields are written as owned by this field, while the objects it refers to below are
    // only soft pointers.
    for (const auto &child : children)
        handle(DwgReferenceType::HardOwnership, child.get());
    _writer->WriteBitLong(static_cast<int32_t>(field.CadObjects.size()));
    for (const auto &object : field.CadObjects)
        handle(DwgReferenceType::SoftPointer, object.get());
    // Kept in a local because it is written once or twice, depending on the release, and then
    // measured.
    const std::string format = field.FormatString.value_or("");
    if (!R2007Plus)
        _writer->WriteVariableText(format);
    _writer->WriteBitLong(static_cast<int32_t>(field.EvaluationOptionFlags));
    _writer->WriteBitLong(static_cast<int32_t>(field.FilingOptionFlags));
    _writer->WriteBitLong(static_cast<int32_t>(field.FieldStateFlags));
    _writer->WriteBitLong(static_cast<int32_t>(field.EvaluationStatusFlags));
    _writer->WriteBitLong(field.EvaluationErrorCode);
    _writer->WriteVariableText(field.EvaluationErrorMessage.value_or(""));
    writeCadValue(field.Value);
    _writer->WriteVariableText(format);
    // Counts characters, not bytes: the format "10°" is 4 bytes of UTF-8 and is written as 3.
    _writer->WriteBitLong(CharacterCount(format));
    _writer->WriteBitLong(static_cast<int32_t>(field.Values.Size()));
    for (const auto &[key, value] : field.Values) {
        _writer->WriteVariableText(key);
        writeCadValue(value);
    }
}

void DwgObjectWriter::writeFieldList(const document::FieldList &list)
{
    _writer->WriteBitLong(static_cast<int32_t>(list.Fields().size()));
    // Fills the place of the flag that readFieldList reads and drops.
    _writer->WriteBit(true);
    for (const auto &field : list.Fields())
        handle(DwgReferenceType::SoftPointer, field.get());
}

// Must keep the order and widths of readObjectContextData: a BitShort and two bits.
void DwgObjectWriter::writeObjectContextData(const document::ObjectContextData &context)
{
    _writer->WriteBitShort(context.Version());
    _writer->WriteBit(context.HasFileToExtensionDictionary());
    _writer->WriteBit(context.Default());
}

// The base fields have to come first, because the reader expects the scale handle right behind
// them.
void DwgObjectWriter::writeAnnotScaleObjectContextData(const document::AnnotScaleObjectContextData &context)
{
    writeObjectContextData(context);
    handle(DwgReferenceType::HardPointer, context.GetScale().get());
}

void DwgObjectWriter::writeBlockReferenceObjectContextData(const document::BlockReferenceObjectContextData &context)
{
    writeAnnotScaleObjectContextData(context);
    _writer->WriteBitDouble(context.Rotation());
    _writer->Write3BitDouble(context.InsertionPoint());
    _writer->WriteBitDouble(context.XScale());
    _writer->WriteBitDouble(context.YScale());
    _writer->WriteBitDouble(context.ZScale());
}

} // namespace ostrel::dwg
