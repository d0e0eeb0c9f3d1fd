// The symbol-table records of the objects section, written: control objects, block headers with
// BLOCK and ENDBLK, layers, line types, text styles, views, UCSs, viewports, application ids,
// dimension styles and viewport entity headers.
#include "dwg/dwg_object_writer.h"

#include "document/cad_utils.h"
#include "document/layout.h"
#include "dwg/dwg_table_record_fields.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/strings.h"

#include <algorithm>
#include <iterator>

namespace ostrel::dwg {

using document::BlockRecord;
using document::DwgReferenceType;
using entities::BlockTypeFlags;

namespace {

// Decimal digits (Unicode category Nd) above U+00FF, as closed ranges.
constexpr std::pair<char32_t, char32_t> kDecimalDigits[] = {
    {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},     {0x966, 0x96F},     {0x9E6, 0x9EF},
    {0xA66, 0xA6F},     {0xAE6, 0xAEF},     {0xB66, 0xB6F},     {0xBE6, 0xBEF},     {0xC66, 0xC6F},
    {0xCE6, 0xCEF},     {0xD66, 0xD6F},     {0xDE6, 0xDEF},     {0xE50, 0xE59},     {0xED0, 0xED9},
    {0xF20, 0xF29},     {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},   {0x1810, 0x1819},
    {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},   {0x1A90, 0x1A99},   {0x1B50, 0x1B59},
    {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},   {0x1C50, 0x1C59},   {0xA620, 0xA629},   {0xA8D0, 0xA8D9},
    {0xA900, 0xA909},   {0xA9D0, 0xA9D9},   {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},   {0xABF0, 0xABF9},
    {0xFF10, 0xFF19},   {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F}, {0x110F0, 0x110F9},
    {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9}, {0x11450, 0x11459}, {0x114D0, 0x114D9},
    {0x11650, 0x11659}, {0x116C0, 0x116C9}, {0x11730, 0x11739}, {0x118E0, 0x118E9}, {0x11950, 0x11959},
    {0x11C50, 0x11C59}, {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x16A60, 0x16A69}, {0x16AC0, 0x16AC9},
    {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149}, {0x1E2F0, 0x1E2F9}, {0x1E950, 0x1E959},
    {0x1FBF0, 0x1FBF9},
};

// True for a decimal digit of any script listed in the table. ASCII digits are answered directly,
// and everything else up to U+00FF is no digit, so superscripts such as U+00B2 are kept in names.
bool IsDecimalDigit(char32_t c)
{
    if (c >= '0' && c <= '9') return true;
    if (c <= 0xFF) return false;
    // Finds the first range starting after c; only the range before it can contain c. For U+0665
    // that is 0x660 to 0x669, so it is a digit, while U+066A lies past the end. The table must
    // stay sorted and free of overlaps for this to work.
    auto it = std::upper_bound(std::begin(kDecimalDigits), std::end(kDecimalDigits), c,
                               [](char32_t v, const auto &range) { return v < range.first; });
    return it != std::begin(kDecimalDigits) && c <= std::prev(it)->second;
}

// The byte length of the UTF-8 sequence that starts with the byte (1 for a stray byte).
size_t SequenceLength(unsigned char lead)
{
    // Lead bytes above 0xF4 would encode beyond U+10FFFF, so they count as stray bytes of length
    // 1.
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    // Continuation bytes 0x80 to 0xBF and the bytes 0xC0 and 0xC1, which cannot start valid UTF-8,
    // fall through to length 1.
    if (lead >= 0xC2) return 2;
    return 1;
}

// Joins the payload bits of one sequence into a code point: C3 A9 gives 3 << 6 | 0x29 = 0xE9. The
// caller must ensure that at + length stays within the text, and the continuation bytes are not
// verified here.
char32_t DecodeAt(const std::string &text, size_t at, size_t length)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    switch (length) {
    case 2: return char32_t(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return char32_t(byte(0) & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4:
        return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 | char32_t(byte(2) & 0x3F) << 6 |
               (byte(3) & 0x3F);
    default: return byte(0);
    }
}

// The name a block header carries: an anonymous block only its two-character prefix, a layout's
// block its name without digits (the BLOCK entity always has the full name).
std::string BlockHeaderName(const BlockRecord &record)
{
    const std::string name = record.Name();
    // The anonymous test comes first, so an anonymous block is shortened even if it also has a
    // layout: "*D12" becomes "*D".
    if ((static_cast<int32_t>(record.Flags()) & static_cast<int32_t>(BlockTypeFlags::Anonymous)) != 0) {
        size_t at = 0;
        // Counts characters and not bytes, so a multi-byte character is not split. The step is
        // limited to the bytes left, which also covers a name ending inside a sequence.
        for (int characters = 0; characters < 2 && at < name.size(); ++characters)
            at += std::min(SequenceLength(static_cast<unsigned char>(name[at])), name.size() - at);
        return name.substr(0, at);
    }
    if (!record.GetLayout()) return name;
    std::string out;
    // Digits are dropped wherever they stand, not just at the end: "*Paper_Space0" becomes
    // "*Paper_Space" and "A1B2" becomes "AB". Other characters are copied byte for byte.
    for (size_t at = 0; at < name.size();) {
        const size_t length = std::min(SequenceLength(static_cast<unsigned char>(name[at])), name.size() - at);
        if (!IsDecimalDigit(DecodeAt(name, at, length))) out.append(name, at, length);
        at += length;
    }
    return out;
}

bool HasFlag(int32_t flags, BlockTypeFlags flag) { return (flags & static_cast<int32_t>(flag)) != 0; }

} // namespace

// ---- control objects ----

void DwgObjectWriter::writeBlockControl()
{
    // Two lists are built: entries holds the whole table for writeEntries, while listed holds what
    // the control record counts.
    auto table = _document.BlockRecords();
    std::vector<std::shared_ptr<document::TableEntry>> entries;
    std::vector<const document::CadObject *> listed;
    for (const auto &record : table->Entries()) {
        entries.push_back(record);
        // Model space and paper space are not part of the counted list; they get their own hard
        // ownership handles after it. Counting them too would list them twice.
        if (io::EqualsIgnoreCase(record->Name(), BlockRecord::ModelSpaceName) ||
            io::EqualsIgnoreCase(record->Name(), BlockRecord::PaperSpaceName))
            continue;
        if (isWritten(*record)) listed.push_back(record.get());
    }
    if (writeCommonNonEntityData(*table)) {
        // The count covers only the listed records. The model space and paper space handles that
        // follow are not included in it.
        _writer->WriteBitLong(static_cast<int32_t>(listed.size()));
        for (const auto *record : listed) handle(DwgReferenceType::SoftOwnership, record);
        handle(DwgReferenceType::HardOwnership, _document.ModelSpace().get());
        handle(DwgReferenceType::HardOwnership, _document.PaperSpace().get());
        registerObject(*table);
    }
    // The entries are passed on even when the control record itself was declined, so the block
    // records do not depend on it.
    writeEntries(entries);
}

void DwgObjectWriter::writeLTypeControlObject()
{
    // Built like the block control, with ByBlock and ByLayer in the role of the two special
    // entries. Both are looked up before anything is written, so a missing one stops the method
    // before the record is begun.
    auto table = _document.LineTypes();
    // A table without either entry cannot be written (key not found).
    auto byBlock = (*table)[document::LineType::ByBlockName];
    auto byLayer = (*table)[document::LineType::ByLayerName];
    std::vector<std::shared_ptr<document::TableEntry>> entries;
    std::vector<const document::CadObject *> listed;
    for (const auto &lineType : table->Entries()) {
        entries.push_back(lineType);
        if (lineType == byBlock || lineType == byLayer) continue;
        // The order of this list is what lineTypeIndex counts, so older multiline styles point to
        // the wrong line type if filtering or order changes here alone.
        if (isWritten(*lineType)) listed.push_back(lineType.get());
    }
    if (writeCommonNonEntityData(*table)) {
        _writer->WriteBitLong(static_cast<int32_t>(listed.size()));
        for (const auto *lineType : listed) handle(DwgReferenceType::SoftOwnership, lineType);
        // ByBlock comes before ByLayer, and neither is included in the count above.
        handle(DwgReferenceType::HardOwnership, byBlock.get());
        handle(DwgReferenceType::HardOwnership, byLayer.get());
        registerObject(*table);
    }
    writeEntries(entries);
}

// ---- blocks ----

void DwgObjectWriter::writeBlockHeader(document::BlockRecord &record)
{
    // Writes the block header and settles which entities belong to the block. A record found in
    // _checkedRecords has been examined before; that fact is passed to getCompatibleEntities, and
    // the stored result is used again for the attributes bit.
    const auto slots = record.Entities().Slots();
    const auto checked = _checkedRecords.find(&record);
    auto compatible = getCompatibleEntities(slots, checked != _checkedRecords.end());
    if (!writeCommonNonEntityData(record)) return;
    IDwgStreamWriter &w = *_writer;

    w.WriteVariableText(BlockHeaderName(record));
    writeXrefDependantBit(record);
    const int32_t flags = static_cast<int32_t>(record.Flags());
    // External references and overlays carry no entity list. This one condition governs the count,
    // the first and last handles and the full handle list, so those parts stay consistent.
    const bool ownsEntities = !HasFlag(flags, BlockTypeFlags::XRef) && !HasFlag(flags, BlockTypeFlags::XRefOverlay);
    w.WriteBit(HasFlag(flags, BlockTypeFlags::Anonymous));
    // For a record already examined the stored flag is used; otherwise the record itself is asked.
    w.WriteBit(checked != _checkedRecords.end() ? checked->second : record.HasAttributes());
    w.WriteBit(HasFlag(flags, BlockTypeFlags::XRef));
    w.WriteBit(HasFlag(flags, BlockTypeFlags::XRefOverlay));
    const auto block = record.BlockEntity();
    if (R2000Plus) w.WriteBit(block->IsUnloaded());
    // From R2004 the number of owned entities is stated here, and writeOwnedEntityHandles later
    // receives the same list.
    if (R2004Plus && ownsEntities) w.WriteBitLong(static_cast<int32_t>(compatible.size()));
    w.Write3BitDouble(block->BasePoint());
    w.WriteVariableText(block->XRefPath().value_or(std::string()));

    // The model-space inserts of this block that get a record.
    std::vector<const document::CadObject *> inserts;
    if (R2000Plus) {
        // Inserts are found by block name. Those without a record are dropped, since their handles
        // are written below.
        const auto &byName = InsertsByBlockName();
        if (auto it = byName.find(record.Name()); it != byName.end())
            for (const auto &insert : it->second)
                if (isWritten(*insert)) inserts.push_back(insert.get());
        // The number of inserts is stored as a run of non-zero bytes ended by a zero: two inserts
        // give 1 1 0. The terminator is written even without inserts, and the run must match the
        // handles written near the end.
        for (size_t i = 0; i < inserts.size(); ++i) w.WriteByte(1);
        w.WriteByte(0);
        w.WriteVariableText(block->Comments().value_or(std::string()));
        w.WriteBitLong(0); // no preview
    }
    if (R2007Plus) {
        w.WriteBitShort(static_cast<int16_t>(record.Units()));
        w.WriteBit(record.IsExplodable());
        w.WriteByte(record.CanScale() ? 1 : 0);
    }

    w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    handle(DwgReferenceType::HardOwnership, block.get());
    // Up to R2000 the block names only its first and last entity. An empty block gets two nulls,
    // and a block with one entity gets that entity twice.
    if (R13_15Only && ownsEntities) {
        handle(DwgReferenceType::SoftPointer, compatible.empty() ? nullptr : compatible.front());
        handle(DwgReferenceType::SoftPointer, compatible.empty() ? nullptr : compatible.back());
    }
    // R2004 and later list the owned entities instead of naming the first and last, in the order
    // of the list counted above.
    if (R2004Plus && ownsEntities)
        writeOwnedEntityHandles(compatible);
    handle(DwgReferenceType::HardOwnership, record.BlockEnd().get());
    if (R2000Plus) {
        // One handle for each 1 byte written above, in the same order; the layout handle comes
        // after them.
        for (const auto *insert : inserts) handle(DwgReferenceType::SoftPointer, insert);
        handle(DwgReferenceType::HardPointer, record.GetLayout().get());
    }
    registerObject(record);
    // Keeps the list for this record under its address. The move empties the local list, so this
    // has to stay the last use of it.
    _blockCompatibleEntities[&record] = std::move(compatible);
}

void DwgObjectWriter::writeBlockBegin(entities::Block &block)
{
    // The BLOCK entity is an entity and not a table record, so it begins with the common entity
    // data. If that is declined, neither name nor registration follows.
    if (!writeCommonEntityData(block)) return;
    _writer->WriteVariableText(block.Name());
    registerObject(block);
}

void DwgObjectWriter::writeBlockEnd(entities::BlockEnd &blockEnd)
{
    // ENDBLK has no fields of its own; the common entity data is the whole record.
    if (!writeCommonEntityData(blockEnd)) return;
    registerObject(blockEnd);
}

// ---- layers, line types, text styles ----

void DwgObjectWriter::writeLayer(document::Layer &layer)
{
    // If the common data is declined, nothing more may be written or registered. The other record
    // writers here start with the same guard.
    if (!writeCommonNonEntityData(layer)) return;
    IDwgStreamWriter &w = *_writer;
    w.WriteVariableText(layer.Name());
    writeXrefDependantBit(layer);

    const int32_t flags = static_cast<int32_t>(layer.Flags());
    const bool frozen = (flags & static_cast<int32_t>(document::LayerFlags::Frozen)) != 0;
    const bool frozenNew = (flags & static_cast<int32_t>(document::LayerFlags::FrozenNewViewports)) != 0;
    const bool locked = (flags & static_cast<int32_t>(document::LayerFlags::Locked)) != 0;
    // R13 and R14 store the states as four separate bits and have no place for line weight or plot
    // flag. The second bit means off, hence the negation.
    if (R13_14Only) {
        w.WriteBit(frozen);
        w.WriteBit(!layer.IsOn());
        w.WriteBit(frozenNew);
        w.WriteBit(locked);
    } else {
        // Later formats pack everything into one short: five state bits at the bottom and the line
        // weight index above them. Index 7 on a frozen layer that is on and plots gives 7 << 5 | 1
        // | 16 = 241.
        int16_t values = static_cast<int16_t>(document::CadUtils::ToIndex(layer.LineWeight()) << 5);
        if (frozen) values |= 1;
        // The bit is set when the layer is off, while the plot bit below is set when the layer
        // does plot.
        if (!layer.IsOn()) values |= 2;
        if (frozenNew) values |= 4;
        if (locked) values |= 8;
        if (layer.PlotFlag()) values |= 16;
        w.WriteBitShort(values);
    }
    w.WriteCmColor(layer.GetColor());

    w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0)); // external reference block
    if (R2000Plus) w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0)); // plot style
    // The material handle stands before the line type handle, so in versions without it the line
    // type follows the plot style slot, or directly the external reference slot.
    if (R2007Plus) handle(DwgReferenceType::HardPointer, layer.Material().get());
    handle(DwgReferenceType::HardPointer, layer.GetLineType().get());
    if (R2013Plus) w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    registerObject(layer);
}

void DwgObjectWriter::writeLineType(document::LineType &lineType)
{
    if (!writeCommonNonEntityData(lineType)) return;
    IDwgStreamWriter &w = *_writer;
    w.WriteVariableText(lineType.Name());
    writeXrefDependantBit(lineType);
    w.WriteVariableText(lineType.Description().value_or(std::string()));
    // The length a file gave is written back as it was; otherwise the sum of the dashes.
    w.WriteBitDouble(lineType.StoredPatternLength().value_or(lineType.PatternLength()));
    w.WriteByte(static_cast<uint8_t>(lineType.Alignment()));

    // The count is one byte: a longer pattern keeps its first 255 segments.
    const auto &all = lineType.Segments();
    const size_t count = std::min<size_t>(all.size(), 255);
    if (count < all.size())
        notify("Line type " + lineType.Name() + " has " + std::to_string(all.size()) +
                   " segments; only the first 255 are written.",
               io::NotificationType::Warning);
    w.WriteByte(static_cast<uint8_t>(count));

    // Only the segments that are written count here, so a text beyond the 255th does not cause a
    // text area.
    bool hasText = false;
    for (size_t i = 0; i < count; ++i) hasText = hasText || all[i]->IsText();
    // The text area: texts and their terminators, from offset 1 in R13-R14, else from 0.
    std::shared_ptr<const io::Encoding> encoding =
        R2007Plus ? io::Encoding::Unicode() : _writer->GetEncoding();
    // Without an encoding from the writer, Windows-1252 is used so that the texts can still be
    // converted.
    if (!encoding) encoding = io::TextEncoding::Windows1252();
    const size_t terminator = R2007Plus ? 2 : 1;
    // Up to R2004 the area is always 256 bytes, with or without texts. From R2007 it is 512 bytes,
    // and present only if a segment has text. It starts zeroed, which supplies the terminators and
    // the unused rest.
    io::Bytes area(R2007Plus ? (hasText ? 512 : 0) : 256, 0);
    size_t offset = R13_14Only ? 1 : 0;

    for (size_t i = 0; i < count; ++i) {
        document::LineType::Segment &segment = *all[i];
        // A text segment stores the offset of its text in the shape number field. In R2000, "GAS"
        // goes to 0 and takes 3 + 1 bytes, so a following "HW" goes to 4; from R2007, with two
        // bytes per unit, it goes to 8.
        if (segment.IsText()) {
            int16_t at = 0;
            if (!area.empty() && !segment.Text().empty()) {
                const std::vector<uint8_t> text = encoding->GetBytes(segment.Text());
                // A text is placed only if it fits together with its terminator. Otherwise it
                // keeps offset 0 and the position does not advance, so a shorter text after it can
                // still find room.
                if (offset + text.size() + terminator <= area.size()) {
                    std::copy(text.begin(), text.end(), area.begin() + static_cast<ptrdiff_t>(offset));
                    at = static_cast<int16_t>(offset);
                    offset += text.size() + terminator;
                }
            }
            // This changes the segment in the document and not just the output: after writing, a
            // text segment's shape number holds its offset.
            segment.SetShapeNumber(at);
        }
        w.WriteBitDouble(segment.Length());
        w.WriteBitShort(segment.ShapeNumber());
        w.WriteRawDouble(segment.Offset().X);
        w.WriteRawDouble(segment.Offset().Y);
        w.WriteBitDouble(segment.Scale());
        w.WriteBitDouble(segment.Rotation());
        w.WriteBitShort(static_cast<int16_t>(segment.Flags()));
    }
    // The area follows the segments in the record, and its content is complete only after the loop
    // has placed the texts.
    for (uint8_t byte : area) w.WriteByte(byte);

    w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0)); // external reference block
    // One style handle for each written segment, in segment order, including segments without a
    // style; the same limit keeps the handles in step with the count byte.
    for (size_t i = 0; i < count; ++i) handle(DwgReferenceType::HardPointer, all[i]->Style().get());
    registerObject(lineType);
}

void DwgObjectWriter::writeTextStyle(document::TextStyle &style)
{
    if (!writeCommonNonEntityData(style)) return;
    IDwgStreamWriter &w = *_writer;
    // A shape file has no name of its own in the file.
    w.WriteVariableText(style.IsShapeFile() ? std::string() : style.Name());
    writeXrefDependantBit(style);
    const int32_t flags = static_cast<int32_t>(style.Flags());
    // Of the style's flags only the shape and vertical text bits are stored here, each as a single
    // bit.
    w.WriteBit((flags & static_cast<int32_t>(document::StyleFlags::IsShape)) != 0);
    w.WriteBit((flags & static_cast<int32_t>(document::StyleFlags::VerticalText)) != 0);
    w.WriteBitDouble(style.Height());
    w.WriteBitDouble(style.Width());
    w.WriteBitDouble(style.ObliqueAngle());
    w.WriteByte(static_cast<uint8_t>(style.MirrorFlag()));
    w.WriteBitDouble(style.LastHeight());
    w.WriteVariableText(style.Filename());
    w.WriteVariableText(style.BigFontFilename().value_or(std::string()));
    handle(DwgReferenceType::HardPointer, _document.TextStyles().get());
    registerObject(style);
}

// ---- views, UCSs, viewports, application ids, dimension styles ----

void DwgObjectWriter::writeAppId(document::AppId &appId)
{
    // An application id holds little more than its name and the external reference bit; a zero
    // byte and a null handle complete the record.
    if (!writeCommonNonEntityData(appId)) return;
    _writer->WriteVariableText(appId.Name());
    writeXrefDependantBit(appId);
    _writer->WriteByte(0);
    _writer->HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    registerObject(appId);
}

void DwgObjectWriter::writeUCS(document::UCS &ucs)
{
    if (!writeCommonNonEntityData(ucs)) return;
    _writer->WriteVariableText(ucs.Name());
    writeXrefDependantBit(ucs);
    // The UCS fields are listed in fields::UcsFields and sent through a FieldWriter bound to the
    // same stream, so they land between the external reference bit and the handles.
    fields::FieldWriter f{*_writer};
    fields::UcsFields(f, ucs, *this);
    handle(DwgReferenceType::SoftPointer, _document.UCSs().get());
    // R2000 and later have two more handle slots, and both are written as null.
    if (R2000Plus) {
        _writer->HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        _writer->HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    }
    registerObject(ucs);
}

void DwgObjectWriter::writeView(document::View &view)
{
    if (!writeCommonNonEntityData(view)) return;
    _writer->WriteVariableText(view.Name());
    writeXrefDependantBit(view);
    fields::FieldWriter f{*_writer};
    // As with the UCS, the fields come from a shared field function; what remains here is the
    // handles, whose order depends on version and view.
    fields::ViewFields(f, view, *this);
    IDwgStreamWriter &w = *_writer;
    handle(DwgReferenceType::SoftPointer, _document.Views().get());
    if (R2007Plus) {
        w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardOwnership, uint64_t(0));
    }
    // These two slots exist only for a view with an associated UCS, so the number of handles
    // differs between views of one file. They must stay between the two R2007 groups.
    if (R2000Plus && view.IsUcsAssociated()) {
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
    }
    if (R2007Plus) w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
    registerObject(view);
}

void DwgObjectWriter::writeVPort(document::VPort &vport)
{
    if (!writeCommonNonEntityData(vport)) return;
    _writer->WriteVariableText(vport.Name());
    writeXrefDependantBit(vport);
    fields::FieldWriter f{*_writer};
    // The field function writes the viewport's data; the handles after it are added group by group
    // according to the version.
    fields::VPortFields(f, vport, *this);
    IDwgStreamWriter &w = *_writer;
    w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0)); // external reference block
    if (R2007Plus) {
        w.HandleReference(DwgReferenceType::SoftPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        w.HandleReference(DwgReferenceType::HardOwnership, uint64_t(0));
    }
    if (R2000Plus) {
        // At most one of the two UCS handles is set, chosen by the orthographic type. The named
        // UCS comes first and the base UCS second, the reverse of the order in writeLayout.
        if (vport.GetOrthographicType() == document::OrthographicType::None) {
            handle(DwgReferenceType::HardPointer, vport.NamedUcs().get());
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
        } else {
            w.HandleReference(DwgReferenceType::HardPointer, uint64_t(0));
            handle(DwgReferenceType::HardPointer, vport.BaseUcs().get());
        }
    }
    registerObject(vport);
}

void DwgObjectWriter::writeDimensionStyle(document::DimensionStyle &style)
{
    if (!writeCommonNonEntityData(style)) return;
    _writer->WriteVariableText(style.Name());
    writeXrefDependantBit(style);
    fields::FieldWriter f{*_writer};
    // The style's fields go first through the field function. The references to text style, arrow
    // blocks and line types follow as handles.
    fields::DimStyleFields(f, style, *this, {});
    _writer->HandleReference(DwgReferenceType::HardPointer, uint64_t(0)); // external reference block
    handle(DwgReferenceType::HardPointer, style.Style().get());
    // Arrow blocks are handles from R2000 on, in the order leader, general arrow, first arrow,
    // second arrow. All have the same reference type, so a wrong order would swap arrowheads
    // without any error.
    if (R2000Plus) {
        handle(DwgReferenceType::HardPointer, style.LeaderArrow().get());
        handle(DwgReferenceType::HardPointer, style.ArrowBlock().get());
        handle(DwgReferenceType::HardPointer, style.DimArrow1().get());
        handle(DwgReferenceType::HardPointer, style.DimArrow2().get());
    }
    // The dimension line's type and those of the two extension lines are added from R2007 and must
    // come after the arrow handles.
    if (R2007Plus) {
        handle(DwgReferenceType::HardPointer, style.GetLineType().get());
        handle(DwgReferenceType::HardPointer, style.LineTypeExt1().get());
        handle(DwgReferenceType::HardPointer, style.LineTypeExt2().get());
    }
    registerObject(style);
}

void DwgObjectWriter::writeVPortEntityControl()
{
    // The headers themselves have no record, so the control lists none of them.
    auto control = _document.VEntityControl();
    // A document without this control gets neither a record nor any entries.
    if (!control) return;
    std::vector<std::shared_ptr<document::TableEntry>> entries;
    for (const auto &header : control->Entries()) entries.push_back(header);
    if (writeCommonNonEntityData(*control)) {
        // The count is fixed at 0 and no handles follow, whatever the table holds. The headers
        // still go to writeEntries below.
        _writer->WriteBitLong(0);
        registerObject(*control);
    }
    writeEntries(entries);
}

void DwgObjectWriter::writeVPortEntityHeader(document::ViewportEntityHeader &header)
{
    // Writes nothing to the stream and registers nothing; it only reports the header by its
    // qualified name. This is why the control must not list it.
    notify("Table entry not implemented : " + header.QualifiedName(), io::NotificationType::NotImplemented);
}

} // namespace ostrel::dwg
