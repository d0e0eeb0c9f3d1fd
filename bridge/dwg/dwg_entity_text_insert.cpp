// The text and block reference records, read and written: TEXT, ATTRIB, ATTDEF (with the
// multiline text an attribute may embed), MTEXT, INSERT and MINSERT.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_table_record_fields.h"

#include "entities/seqend.h"

namespace ostrel::dwg {

using document::DwgReferenceType;
using math::XY;
using math::XYZ;

// ---- reading ----------------------------------------------------------------------------------

void DwgObjectReader::readCommonTextData(io::CadTextEntityTemplate &tmpl)
{
    // The cast is unchecked, so callers must pass a template whose CadObject is a TextEntity or
    // derives from it. The statements below follow the field order of writeTextEntity, and a read
    // added, dropped or moved here shifts the fields after it.
    auto &text = static_cast<entities::TextEntity &>(*tmpl.CadObject);
    IDwgStreamReader &r = *_mergedReaders;
    // This layout has no flag byte: every field is stored, even at its default. The single
    // elevation becomes the Z of both the insertion and the alignment point.
    if (R13_14Only) {
        const double elevation = r.ReadBitDouble();
        const XY insert = r.Read2RawDouble();
        const XY align = r.Read2RawDouble();
        text.SetInsertPoint(XYZ(insert.X, insert.Y, elevation));
        text.SetAlignmentPoint(XYZ(align.X, align.Y, elevation));
        text.SetNormal(r.Read3BitDouble());
        text.SetThickness(r.ReadBitDouble());
        text.SetObliqueAngle(r.ReadBitDouble());
        text.SetRotation(r.ReadBitDouble());
        text.SetHeight(r.ReadBitDouble());
        text.SetWidthFactor(r.ReadBitDouble());
        text.SetValue(r.ReadVariableText());
        text.SetMirror(static_cast<document::TextMirrorFlag>(r.ReadBitShort()));
        text.SetHorizontalAlignment(static_cast<entities::TextHorizontalAlignment>(r.ReadBitShort()));
        text.SetVerticalAlignment(static_cast<entities::TextVerticalAlignmentType>(r.ReadBitShort()));
    } else {
        // A set bit means the field is not stored. Apart from elevation, which becomes 0.0, the
        // setter is then skipped and the entity keeps the value it was created with. With 0xF7,
        // for instance, only bit 0x08 is clear, so of the eight optional fields just the rotation
        // is read.
        const uint8_t flags = r.ReadByte();
        const double elevation = (flags & 0x01) ? 0.0 : _objectReader->ReadDouble();
        const XY insert = r.Read2RawDouble();
        text.SetInsertPoint(XYZ(insert.X, insert.Y, elevation));
        if (!(flags & 0x02)) {
            // The insertion point serves as the default, so the insertion coordinates have to be
            // read first. The writer passes the same pair as its default.
            const XY align = r.Read2BitDoubleWithDefault(insert);
            text.SetAlignmentPoint(XYZ(align.X, align.Y, elevation));
        }
        text.SetNormal(r.ReadBitExtrusion());
        text.SetThickness(r.ReadBitThickness());
        if (!(flags & 0x04)) text.SetObliqueAngle(_objectReader->ReadDouble());
        if (!(flags & 0x08)) text.SetRotation(_objectReader->ReadDouble());
        text.SetHeight(_objectReader->ReadDouble());
        if (!(flags & 0x10)) text.SetWidthFactor(_objectReader->ReadDouble());
        text.SetValue(r.ReadVariableText());
        if (!(flags & 0x20)) text.SetMirror(static_cast<document::TextMirrorFlag>(r.ReadBitShort()));
        if (!(flags & 0x40))
            text.SetHorizontalAlignment(static_cast<entities::TextHorizontalAlignment>(r.ReadBitShort()));
        if (!(flags & 0x80))
            text.SetVerticalAlignment(static_cast<entities::TextVerticalAlignmentType>(r.ReadBitShort()));
    }
    // A zero handle leaves StyleHandle as it was. Only the handle is kept here, on the template;
    // the style object itself is not set on the text.
    if (const uint64_t h = handleReference()) tmpl.StyleHandle = h;
}

// Reads the part ATTRIB and ATTDEF share, after readCommonTextData has consumed the text fields.
// In R2018 and later a complete MTEXT body can sit between the type byte and the tag, so the tag
// can be reached only by parsing that body in full.
void DwgObjectReader::readCommonAttData(io::CadAttributeTemplate &tmpl)
{
    auto &attribute = static_cast<entities::AttributeBase &>(*tmpl.CadObject);
    IDwgStreamReader &r = *_mergedReaders;
    if (R2010Plus) attribute.SetVersion(r.ReadByte());
    if (R2018Plus) {
        const auto type = static_cast<entities::AttributeType>(r.ReadByte());
        attribute.SetAttributeType(type);
        if (type == entities::AttributeType::MultiLine || type == entities::AttributeType::ConstantMultiLine) {
            auto mtext = NewEntity<entities::MText>();
            auto mtmpl = NewTemplate<io::CadTextEntityTemplate>(mtext);
            // The embedded text has no full common entity block, only the entity mode data. That
            // is why readEntityMode is called here and readMText is told not to read common data.
            readEntityMode(*mtmpl);
            readMText(*mtmpl, false);
            // A size above zero announces that many bytes, then a handle and a short. All of it is
            // read and dropped just to reach the tag. writeCommonAttData stores 0 here, so records
            // it writes skip this branch.
            const int16_t size = _mergedReaders->ReadBitShort();
            if (size > 0) {
                checkCount(size, 8, "annotative data byte");
                _mergedReaders->ReadBytes(size);
                handleReference();
                _mergedReaders->ReadBitShort();
            }
            attribute.SetMText(mtext);
            // The nested template holds the style handle read for the embedded text, so it has to
            // be kept along with the MText itself.
            tmpl.MTextTemplate = mtmpl;
        }
    }
    IDwgStreamReader &f = *_mergedReaders;
    attribute.SetTag(f.ReadVariableText());
    // This value is discarded, but it must be consumed because the flags byte follows it. The
    // writer puts 0 in its place.
    f.ReadBitShort();
    attribute.SetFlags(static_cast<entities::AttributeFlags>(f.ReadByte()));
    if (R2007Plus) attribute.SetIsLocked(f.ReadBit());
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readText()
{
    auto tmpl = NewTemplate<io::CadTextEntityTemplate>(NewEntity<entities::TextEntity>());
    readCommonEntityData(*tmpl);
    readCommonTextData(*tmpl);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAttribute()
{
    auto tmpl = NewTemplate<io::CadAttributeTemplate>(NewEntity<entities::AttributeEntity>());
    readCommonEntityData(*tmpl);
    readCommonTextData(*tmpl);
    readCommonAttData(*tmpl);
    return tmpl;
}

// Starts like readAttribute, then takes the fields only a definition has: a further version byte
// and the prompt.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readAttributeDefinition()
{
    auto definition = NewEntity<entities::AttributeDefinition>();
    auto tmpl = NewTemplate<io::CadAttributeTemplate>(definition);
    readCommonEntityData(*tmpl);
    readCommonTextData(*tmpl);
    readCommonAttData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // From R2010 on the version is stored twice in a definition, once in the shared attribute data
    // and once here. Both go to the same property, so this later value wins. The writer emits the
    // same version in both places.
    if (R2010Plus) definition->SetVersion(r.ReadByte());
    definition->SetPrompt(r.ReadVariableText());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMText()
{
    auto tmpl = NewTemplate<io::CadTextEntityTemplate>(NewEntity<entities::MText>());
    readMText(*tmpl, true);
    return tmpl;
}

// Serves both a standalone MTEXT and the one embedded in an attribute. Pass true only when the
// common entity data is still unread; for the embedded form the caller has already read the entity
// mode. The body is the same in both cases.
void DwgObjectReader::readMText(io::CadTextEntityTemplate &tmpl, bool readCommonData)
{
    if (readCommonData) readCommonEntityData(tmpl);
    auto &mtext = static_cast<entities::MText &>(*tmpl.CadObject);
    IDwgStreamReader &r = *_mergedReaders;
    mtext.SetInsertPoint(r.Read3BitDouble());
    mtext.SetNormal(r.Read3BitDouble());
    mtext.SetAlignmentPoint(r.Read3BitDouble());
    mtext.SetRectangleWidth(r.ReadBitDouble());
    if (R2007Plus) mtext.SetRectangleHeight(r.ReadBitDouble());
    mtext.SetHeight(r.ReadBitDouble());
    mtext.SetAttachmentPoint(static_cast<entities::AttachmentPointType>(r.ReadBitShort()));
    mtext.SetDrawingDirection(static_cast<entities::DrawingDirectionType>(r.ReadBitShort()));
    // These two doubles are consumed and dropped to reach the text value; writeMText stores 0.0
    // for both.
    r.ReadBitDouble();
    r.ReadBitDouble();
    mtext.SetValue(r.ReadVariableText());
    if (const uint64_t h = handleReference()) tmpl.StyleHandle = h;
    if (R2000Plus) {
        mtext.SetLineSpacingStyle(static_cast<entities::LineSpacingStyleType>(r.ReadBitShort()));
        mtext.SetLineSpacing(r.ReadBitDouble());
        r.ReadBit();
    }
    if (R2004Plus) {
        const int32_t flags = r.ReadBitLong();
        mtext.SetBackgroundFillFlags(static_cast<entities::BackgroundFillFlags>(flags));
        // Bit 0x10 brings the scale, colour and transparency only from R2018 on. With flags 0x10,
        // an R2010 record goes straight on, while an R2018 record has three more fields to read.
        // The writer tests the same condition, and the two must stay alike.
        if ((flags & 0x01) || (R2018Plus && (flags & 0x10))) {
            mtext.SetBackgroundScale(r.ReadBitDouble());
            mtext.SetBackgroundColor(r.ReadCmColor());
            mtext.SetBackgroundTransparency(document::Transparency::FromAlphaValue(r.ReadBitLong()));
        }
    }
    if (!R2018Plus) return;
    // The stored bit is the inverse of the property: 1 means not annotative. Only then does the
    // block below follow, so an annotative text ends here and gets no column data.
    const bool notAnnotative = r.ReadBit();
    mtext.SetIsAnnotative(!notAnnotative);
    if (!notAnnotative) return;
    // Everything from here to the column type is skipped over without being stored. The number and
    // kind of these reads must match what writeMText emits after its own notAnnotative bit, or the
    // column type would be taken from the wrong position.
    r.ReadBitShort();
    r.ReadBit();
    handleReference();
    r.ReadBitLong();
    r.Read3BitDouble();
    r.Read3BitDouble();
    r.ReadBitDouble();
    r.ReadBitDouble();
    r.ReadBitDouble();
    r.ReadBitDouble();
    auto columns = NewEntity<entities::TextColumnData>();
    columns->SetColumnType(static_cast<entities::ColumnType>(r.ReadBitShort()));
    mtext.SetColumnData(columns);
    // The column data object is already attached at this point, so a text without columns still
    // has one, with its type set to NoColumns.
    if (columns->GetColumnType() == entities::ColumnType::NoColumns) return;
    columns->ColumnCount = r.ReadBitLong();
    columns->Width = r.ReadBitDouble();
    columns->Gutter = r.ReadBitDouble();
    columns->AutoHeight = r.ReadBit();
    columns->FlowReversed = r.ReadBit();
    // Individual heights are stored only for dynamic columns without automatic height. The count
    // comes from the record itself, so it goes through checkCount before it drives the loop.
    if (!columns->AutoHeight && columns->GetColumnType() == entities::ColumnType::DynamicColumns) {
        checkCount(columns->ColumnCount, 2, "column height");
        for (int32_t i = 0; i < columns->ColumnCount; ++i) columns->Heights.push_back(r.ReadBitDouble());
    }
}

// Reads the fields INSERT and MINSERT share, up to the attribute flag. The handles are left to
// readInsertCommonHandles, because a MINSERT has its grid fields in between. HasAtts and
// OwnedObjectsCount carry the result over to that call.
void DwgObjectReader::readInsertCommonData(io::CadInsertTemplate &tmpl)
{
    auto &insert = *tmpl.Typed();
    IDwgStreamReader &r = *_mergedReaders;
    insert.SetInsertPoint(r.Read3BitDouble());
    double x = 1, y = 1, z = 1;
    if (R13_14Only) {
        const XYZ scale = r.Read3BitDouble();
        x = scale.X;
        y = scale.Y;
        z = scale.Z;
    } else {
        // The two-bit code says which scales are stored. Code 0 holds X in full, with Y and Z
        // defaulting to X; code 1 means X is 1 and holds Y and Z with default 1.0; code 2 holds
        // one value for all three; code 3 holds nothing and leaves them at 1. So code 2 followed
        // by 2.5 gives 2.5, 2.5, 2.5.
        switch (r.Read2Bits()) {
        case 0:
            x = _objectReader->ReadDouble();
            y = r.ReadBitDoubleWithDefault(x);
            z = r.ReadBitDoubleWithDefault(x);
            break;
        case 1:
            y = r.ReadBitDoubleWithDefault(1.0);
            z = r.ReadBitDoubleWithDefault(1.0);
            break;
        case 2:
            x = y = z = _objectReader->ReadDouble();
            break;
        default:
            break;
        }
    }
    using entities::Insert;
    fields::SetAccepted(insert, &Insert::XScale, &Insert::SetXScale, x, refusedValue());
    fields::SetAccepted(insert, &Insert::YScale, &Insert::SetYScale, y, refusedValue());
    fields::SetAccepted(insert, &Insert::ZScale, &Insert::SetZScale, z, refusedValue());
    insert.SetRotation(r.ReadBitDouble());
    insert.SetNormal(r.Read3BitDouble());
    tmpl.HasAtts = r.ReadBit();
    // Reset first, so the count stays zero when there are no attributes or the version stores no
    // count.
    tmpl.OwnedObjectsCount = 0;
    if (R2004Plus && tmpl.HasAtts) {
        tmpl.OwnedObjectsCount = r.ReadBitLong();
        checkCount(tmpl.OwnedObjectsCount, 8, "owned object");
    }
}

// Must run after readInsertCommonData, and for a MINSERT after the grid fields, since it relies on
// HasAtts and OwnedObjectsCount. The block handle is read in every case; without attributes
// nothing follows it, not even a seqend handle.
void DwgObjectReader::readInsertCommonHandles(io::CadInsertTemplate &tmpl)
{
    if (const uint64_t h = handleReference()) tmpl.BlockHeaderHandle = h;
    if (!tmpl.HasAtts) return;
    // The older form names only the first and last attribute, whereas the newer one lists each
    // attribute. In the list a zero handle still uses up one of the counted entries but is not
    // added.
    if (R2004Pre) {
        tmpl.FirstAttributeHandle = handleReference();
        tmpl.EndAttributeHandle = handleReference();
    } else {
        for (int32_t i = 0; i < tmpl.OwnedObjectsCount; ++i)
            if (const uint64_t h = handleReference()) tmpl.OwnedObjectsHandlers().Add(h);
    }
    tmpl.SeqendHandle = handleReference();
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readInsert()
{
    auto tmpl = NewTemplate<io::CadInsertTemplate>(NewEntity<entities::Insert>());
    readCommonEntityData(*tmpl);
    readInsertCommonData(*tmpl);
    readInsertCommonHandles(*tmpl);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMInsert()
{
    auto insert = NewEntity<entities::Insert>();
    auto tmpl = NewTemplate<io::CadInsertTemplate>(insert);
    readCommonEntityData(*tmpl);
    readInsertCommonData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // The counts are stored as signed shorts and reinterpreted as unsigned, so the full 16-bit
    // range survives: 40000 is written as -25536 and becomes 40000 again here.
    insert->SetColumnCount(static_cast<uint16_t>(r.ReadBitShort()));
    insert->SetRowCount(static_cast<uint16_t>(r.ReadBitShort()));
    insert->SetColumnSpacing(r.ReadBitDouble());
    insert->SetRowSpacing(r.ReadBitDouble());
    // The handles come last because the writer emits the grid fields ahead of the block handle.
    readInsertCommonHandles(*tmpl);
    return tmpl;
}

// ---- writing ----------------------------------------------------------------------------------

void DwgObjectWriter::writeTextEntity(entities::TextEntity &text)
{
    // Writes the fields in the order readCommonTextData expects. Only the insertion point's Z is
    // stored as elevation; on reading, the alignment point receives that same Z.
    const XYZ insert = text.InsertPoint();
    const XYZ align = text.AlignmentPoint();
    const auto mirror = static_cast<int16_t>(text.Mirror());
    const auto horizontal = static_cast<int16_t>(text.HorizontalAlignment());
    const auto vertical = static_cast<int16_t>(text.VerticalAlignment());
    if (R13_14Only) {
        _writer->WriteBitDouble(insert.Z);
        _writer->Write2RawDouble(XY(insert));
        _writer->Write2RawDouble(XY(align));
        _writer->Write3BitDouble(text.Normal());
        _writer->WriteBitDouble(text.Thickness());
        _writer->WriteBitDouble(text.ObliqueAngle());
        _writer->WriteBitDouble(text.Rotation());
        _writer->WriteBitDouble(text.Height());
        _writer->WriteBitDouble(text.WidthFactor());
        _writer->WriteVariableText(text.Value());
        _writer->WriteBitShort(mirror);
        _writer->WriteBitShort(horizontal);
        _writer->WriteBitShort(vertical);
    } else {
        // Each bit marks a field that is left out because it has its default value, and the later
        // tests use these bits instead of comparing again. A text at Z 0 with alignment point
        // zero, rotation 0.5 and all other optional fields at default gives 0xF7: besides the
        // fields that are always written, only the rotation follows.
        uint8_t flags = 0;
        if (insert.Z == 0.0) flags |= 0x01;
        if (align == XYZ::Zero) flags |= 0x02;
        if (text.ObliqueAngle() == 0.0) flags |= 0x04;
        if (text.Rotation() == 0.0) flags |= 0x08;
        // The width factor is the one optional field here whose omitted value is 1.0 and not zero.
        if (text.WidthFactor() == 1.0) flags |= 0x10;
        if (mirror == 0) flags |= 0x20;
        if (horizontal == 0) flags |= 0x40;
        if (vertical == 0) flags |= 0x80;
        _writer->WriteByte(flags);
        if (!(flags & 0x01)) _writer->WriteRawDouble(insert.Z);
        _writer->Write2RawDouble(XY(insert));
        if (!(flags & 0x02)) _writer->Write2BitDoubleWithDefault(XY(align), XY(insert));
        _writer->WriteBitExtrusion(text.Normal());
        _writer->WriteBitThickness(text.Thickness());
        if (!(flags & 0x04)) _writer->WriteRawDouble(text.ObliqueAngle());
        if (!(flags & 0x08)) _writer->WriteRawDouble(text.Rotation());
        _writer->WriteRawDouble(text.Height());
        if (!(flags & 0x10)) _writer->WriteRawDouble(text.WidthFactor());
        _writer->WriteVariableText(text.Value());
        if (!(flags & 0x20)) _writer->WriteBitShort(mirror);
        if (!(flags & 0x40)) _writer->WriteBitShort(horizontal);
        if (!(flags & 0x80)) _writer->WriteBitShort(vertical);
    }
    handle(DwgReferenceType::HardPointer, text.Style().get());
}

void DwgObjectWriter::writeCommonAttData(entities::AttributeBase &attribute)
{
    if (R2010Plus) _writer->WriteByte(attribute.Version());
    if (R2018Plus) {
        const auto mtext = attribute.GetMText();
        const auto type = attribute.GetAttributeType();
        // Without an embedded text the type is written as SingleLine, whatever the attribute says.
        // A multiline type would make readCommonAttData expect an MTEXT body that is not there.
        if (!mtext) {
            _writer->WriteByte(static_cast<uint8_t>(entities::AttributeType::SingleLine));
        } else {
            _writer->WriteByte(static_cast<uint8_t>(type));
            if (type == entities::AttributeType::MultiLine || type == entities::AttributeType::ConstantMultiLine) {
                // Same sequence as in the reader: entity mode, then the body without common data,
                // then a zero size so that no annotative bytes, handle or short are expected.
                writeEntityMode(*mtext);
                writeMText(*mtext, false);
                _writer->WriteBitShort(0);
            }
        }
    }
    _writer->WriteVariableText(attribute.Tag());
    _writer->WriteBitShort(0);
    _writer->WriteByte(static_cast<uint8_t>(attribute.Flags()));
    if (R2007Plus) _writer->WriteBit(attribute.IsLocked());
}

void DwgObjectWriter::writeAttribute(entities::AttributeEntity &attribute)
{
    writeTextEntity(attribute);
    writeCommonAttData(attribute);
}

void DwgObjectWriter::writeAttDefinition(entities::AttributeDefinition &definition)
{
    writeTextEntity(definition);
    writeCommonAttData(definition);
    // Repeats the version already written by writeCommonAttData, because readAttributeDefinition
    // reads it a second time before the prompt.
    if (R2010Plus) _writer->WriteByte(definition.Version());
    _writer->WriteVariableText(definition.Prompt());
}

// The flag is unnamed because the body is the same either way: no common entity data is written
// here. The embedded case has its entity mode written by writeCommonAttData beforehand. Any change
// to the field order has to be made in readMText as well.
void DwgObjectWriter::writeMText(entities::MText &mtext, bool)
{
    _writer->Write3BitDouble(mtext.InsertPoint());
    _writer->Write3BitDouble(mtext.Normal());
    _writer->Write3BitDouble(mtext.AlignmentPoint());
    _writer->WriteBitDouble(mtext.RectangleWidth());
    if (R2007Plus) _writer->WriteBitDouble(mtext.RectangleHeight());
    _writer->WriteBitDouble(mtext.Height());
    _writer->WriteBitShort(static_cast<int16_t>(mtext.AttachmentPoint()));
    _writer->WriteBitShort(static_cast<int16_t>(mtext.DrawingDirection()));
    _writer->WriteBitDouble(0.0);
    _writer->WriteBitDouble(0.0);
    _writer->WriteVariableText(mtext.Value());
    handle(DwgReferenceType::HardPointer, mtext.Style().get());
    if (R2000Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(mtext.LineSpacingStyle()));
        _writer->WriteBitDouble(mtext.LineSpacing());
        _writer->WriteBit(false);
    }
    if (R2004Plus) {
        const auto flags = static_cast<int32_t>(mtext.GetBackgroundFillFlags());
        _writer->WriteBitLong(flags);
        if ((flags & 0x01) || (R2018Plus && (flags & 0x10))) {
            _writer->WriteBitDouble(mtext.BackgroundScale());
            _writer->WriteCmColor(mtext.BackgroundColor());
            _writer->WriteBitLong(document::Transparency::ToAlphaValue(mtext.BackgroundTransparency()));
        }
    }
    if (!R2018Plus) return;
    // Written inverted, as the reader expects. For an annotative text this bit is the last thing
    // written, so its columns are not stored.
    const bool notAnnotative = !mtext.IsAnnotative();
    _writer->WriteBit(notAnnotative);
    if (!notAnnotative) return;
    _writer->WriteBitShort(4);
    _writer->WriteBit(true);
    _writer->HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    // The attachment, both points and the rectangle size are written again here, although they
    // already appear in the body. Note that the alignment point now comes before the insertion
    // point. readMText takes its values from the first set and skips these.
    _writer->WriteBitLong(static_cast<int32_t>(mtext.AttachmentPoint()));
    _writer->Write3BitDouble(mtext.AlignmentPoint());
    _writer->Write3BitDouble(mtext.InsertPoint());
    _writer->WriteBitDouble(mtext.RectangleWidth());
    _writer->WriteBitDouble(mtext.RectangleHeight());
    _writer->WriteBitDouble(mtext.HorizontalWidth());
    _writer->WriteBitDouble(mtext.VerticalHeight());
    const auto columns = mtext.ColumnData();
    // A text with no column data object is treated as NoColumns. The early return below therefore
    // also guarantees that columns is not null where it is dereferenced.
    const auto type = columns ? columns->GetColumnType() : entities::ColumnType::NoColumns;
    _writer->WriteBitShort(static_cast<int16_t>(type));
    if (type == entities::ColumnType::NoColumns) return;
    _writer->WriteBitLong(columns->ColumnCount);
    _writer->WriteBitDouble(columns->Width);
    _writer->WriteBitDouble(columns->Gutter);
    _writer->WriteBit(columns->AutoHeight);
    _writer->WriteBit(columns->FlowReversed);
    // With ColumnCount 3 and a single stored height, that height and two 0.0 values are written.
    // With ColumnCount 1 and three stored heights, only the first one is.
    if (!columns->AutoHeight && type == entities::ColumnType::DynamicColumns) {
        // The reader takes as many heights as the column count says.
        for (int32_t i = 0; i < columns->ColumnCount; ++i)
            _writer->WriteBitDouble(size_t(i) < columns->Heights.size() ? columns->Heights[size_t(i)] : 0.0);
    }
}

// Writes an INSERT or MINSERT body in one pass, where the reader splits it into common data, grid
// and handles.
void DwgObjectWriter::writeCommonInsertData(entities::Insert &insert)
{
    _writer->Write3BitDouble(insert.InsertPoint());
    const double x = insert.XScale(), y = insert.YScale(), z = insert.ZScale();
    if (R13_14Only) {
        _writer->Write3BitDouble(XYZ(x, y, z));
    } else if (x == 1.0 && y == 1.0 && z == 1.0) {
        _writer->Write2Bits(3);
    } else if (x == y && x == z) {
        _writer->Write2Bits(2);
        _writer->WriteRawDouble(x);
    } else if (x != 1.0) {
        _writer->Write2Bits(0);
        _writer->WriteRawDouble(x);
        _writer->WriteBitDoubleWithDefault(y, x);
        _writer->WriteBitDoubleWithDefault(z, x);
    } else {
        _writer->Write2Bits(1);
        _writer->WriteBitDoubleWithDefault(y, 1.0);
        _writer->WriteBitDoubleWithDefault(z, 1.0);
    }
    _writer->WriteBitDouble(insert.Rotation());
    _writer->Write3BitDouble(insert.Normal());
    const auto &attributes = insert.Attributes().Elements();
    const bool hasAttributes = !attributes.empty();
    _writer->WriteBit(hasAttributes);
    // The reader loops over exactly this many handles, so the count must equal the number of
    // ownership handles written below.
    if (R2004Plus && hasAttributes) _writer->WriteBitLong(static_cast<int32_t>(attributes.size()));
    // Only readMInsert consumes these four fields. The record type must therefore agree with
    // IsMultiple, or the block handle and what follows would be misread.
    if (insert.IsMultiple()) {
        _writer->WriteBitShort(static_cast<int16_t>(insert.ColumnCount()));
        _writer->WriteBitShort(static_cast<int16_t>(insert.RowCount()));
        _writer->WriteBitDouble(insert.ColumnSpacing());
        _writer->WriteBitDouble(insert.RowSpacing());
    }
    handle(DwgReferenceType::HardPointer, insert.GetBlock().get());
    // Matches the early return in readInsertCommonHandles, and also protects the front and back
    // calls below from an empty list.
    if (!hasAttributes) return;
    if (R2004Pre) {
        // With a single attribute, front and back are the same object and its handle is written
        // twice, since the reader takes two handles regardless.
        handle(DwgReferenceType::SoftPointer, attributes.front().get());
        handle(DwgReferenceType::SoftPointer, attributes.back().get());
    } else {
        for (const auto &attribute : attributes) handle(DwgReferenceType::HardOwnership, attribute.get());
    }
    handle(DwgReferenceType::HardOwnership, insert.Attributes().Seqend().get());
}

void DwgObjectWriter::writeInsert(entities::Insert &insert) { writeCommonInsertData(insert); }

} // namespace ostrel::dwg
