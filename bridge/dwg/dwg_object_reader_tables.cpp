// The symbol-table records of the objects section, read: control objects, block headers with
// BLOCK and ENDBLK, layers, line types, text styles, views, UCSs, viewports, application ids,
// dimension styles and viewport entity headers.
#include "dwg/dwg_object_reader.h"

#include "document/app_id.h"
#include "document/cad_utils.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "dwg/dwg_table_record_fields.h"
#include "entities/block.h"
#include "io/cad_exception.h"
#include "io/encoding.h"
#include "io/string_extensions.h"
#include "io/strings.h"

namespace ostrel::dwg {

using document::BlockRecord;
using entities::BlockTypeFlags;

namespace {

bool IsBlank(const std::string &text) { return io::StringExtensions::IsNullOrWhiteSpace(text); }

// Turns an empty text into "no value", so the model can tell an absent path or comment from a
// present one. The test is for emptiness only: a text of blanks is kept, unlike with IsBlank.
std::optional<std::string> OptionalText(std::string text)
{
    if (text.empty()) return std::nullopt;
    return text;
}

// The template of a BLOCK entity: the block is owned by a nameless record of its own, which
// carries the block's name until the header's record adopts the block.
class CadBlockEntityTemplate : public io::CadEntityTemplateT<entities::Block> {
public:
    // The base class is initialised before holder_, so the block is fetched from the record while
    // the parameter still points to it. The move into holder_ empties the parameter afterwards.
    explicit CadBlockEntityTemplate(std::shared_ptr<BlockRecord> holder)
        : CadEntityTemplateT(holder->BlockEntity()), holder_(std::move(holder))
    {
    }

private:
    // Keeps the nameless record alive as long as the template. readBlock creates the record in
    // place and holds no pointer to it after the constructor call.
    std::shared_ptr<BlockRecord> holder_;
};

// Whether the code page stores a character in one byte.
bool IsSingleByte(const io::Encoding &encoding)
{
    // The answer decides whether ReadLineTypeTextString looks for UTF-16 at all. A code page that
    // is not listed counts as single-byte.
    switch (encoding.CodePage()) {
    case 932: case 936: case 949: case 950: case 1361: // double-byte code pages
    case 1200: case 1201: case 12000: case 12001:       // UTF-16 and UTF-32
    case 65000: case 65001:                             // UTF-7, UTF-8
        return false;
    default:
        return true;
    }
}

// The text of a line-type text area at the offset: UTF-16LE when a single-byte code page's
// bytes look like it, else up to the first zero byte in the encoding.
std::string ReadLineTypeTextString(const io::Bytes &area, int64_t offset, const io::Encoding &encoding)
{
    // A negative offset or one past the end gives an empty text, which also makes the conversion
    // to size_t below valid.
    if (offset < 0 || offset >= static_cast<int64_t>(area.size())) return {};
    const size_t start = static_cast<size_t>(offset);
    if (IsSingleByte(encoding) && DwgObjectReader::LooksLikeUtf16Le(area.data(), area.size(), offset)) {
        std::u16string units;
        // Units are built low byte first, so 41 00 gives 0x0041, the letter A. The condition i + 1
        // < size leaves out an odd last byte, and a zero unit ends the text.
        for (size_t i = start; i + 1 < area.size(); i += 2) {
            const char16_t unit = static_cast<char16_t>(area[i] | (area[i + 1] << 8));
            if (unit == 0) break;
            units.push_back(unit);
        }
        return io::Utf16ToUtf8(units);
    }
    // Without a zero byte the text runs to the end of the area, so no terminator is needed.
    size_t end = start;
    while (end < area.size() && area[end] != 0) ++end;
    if (end == start) return {};
    return encoding.GetString(area.data() + start, end - start);
}

} // namespace

// ---- control objects ----

std::shared_ptr<io::CadTemplate> DwgObjectReader::readBlockControlObject()
{
    auto tmpl = NewTemplate<io::CadBlockCtrlObjectTemplate>(std::make_shared<document::BlockRecordsTable>());
    readCommonNonEntityData(*tmpl);
    const int32_t count = _mergedReaders->ReadBitLong();
    checkCount(count, 8, "block control entries");
    // Null handles are consumed but not added, so the table may hold fewer entries than the count
    // says. The model space and paper space handles follow the list and are kept apart from it.
    for (int32_t i = 0; i < count; ++i)
        if (uint64_t handle = handleReference()) tmpl->EntryHandles().Add(handle);
    tmpl->ModelSpaceHandle = handleReference();
    tmpl->PaperSpaceHandle = handleReference();
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readLTypeControlObject()
{
    auto tmpl =
        NewTemplate<io::CadTableTemplate<document::LineType>>(std::make_shared<document::LineTypesTable>());
    readCommonNonEntityData(*tmpl);
    const int32_t count = _mergedReaders->ReadBitLong();
    checkCount(count, 8, "line type control entries");
    // The count does not cover the two handles after the list, which are read by the second loop
    // and added to the same collection.
    for (int32_t i = 0; i < count; ++i)
        if (uint64_t handle = handleReference()) tmpl->EntryHandles().Add(handle);
    // ByBlock, then ByLayer.
    for (int i = 0; i < 2; ++i)
        if (uint64_t handle = handleReference()) tmpl->EntryHandles().Add(handle);
    return tmpl;
}

std::function<void(const std::string &)> DwgObjectReader::refusedValue()
{
    // The callback captures this reader, so it must not outlive it. The methods below hand it to a
    // FieldReader that lives no longer than the call, and a refused value then becomes a warning
    // in the builder.
    return [this](const std::string &message) { _builder.Notify(message, io::NotificationType::Warning); };
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readViewportEntityControl()
{
    auto tmpl = NewTemplate<io::CadViewportEntityControlTemplate>();
    readCommonNonEntityData(*tmpl);
    const int32_t count = _mergedReaders->ReadBitLong();
    checkCount(count, 8, "viewport entity control entries");
    for (int32_t i = 0; i < count; ++i)
        if (uint64_t handle = handleReference()) tmpl->EntryHandles.Add(handle);
    return tmpl;
}

// ---- blocks ----

std::shared_ptr<io::CadTemplate> DwgObjectReader::readBlockHeader()
{
    auto record = std::make_shared<BlockRecord>();
    auto tmpl = NewTemplate<io::CadBlockRecordTemplate>(record);
    // The builder gets the template in a list of its own, besides the one returned to the caller.
    _builder.BlockRecordTemplates.push_back(tmpl);

    readCommonNonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    // Only the two space blocks keep the header's name; the BLOCK entity has the full one.
    std::string name = r.ReadVariableText();
    // The comparison ignores case, but the name is set as the file spells it. For other blocks the
    // record keeps its initial name at this stage.
    if (io::EqualsIgnoreCase(name, BlockRecord::ModelSpaceName) || io::EqualsIgnoreCase(name, BlockRecord::PaperSpaceName))
        record->SetName(name);
    readXrefDependantBit(*record);

    // The flags start from those already on the record, so anything set there earlier survives the
    // bits added below.
    int32_t flags = static_cast<int32_t>(record->Flags());
    if (r.ReadBit()) flags |= static_cast<int32_t>(BlockTypeFlags::Anonymous);
    r.ReadBit(); // has attribute definitions
    const bool xref = r.ReadBit();
    const bool overlay = r.ReadBit();
    if (xref) flags |= static_cast<int32_t>(BlockTypeFlags::XRef);
    if (overlay) flags |= static_cast<int32_t>(BlockTypeFlags::XRefOverlay);
    record->SetFlags(static_cast<BlockTypeFlags>(flags));
    // A block that is an external reference or an overlay stores no entity list of its own. This
    // value therefore controls both the R2004 count and the first and last handles of older files.
    const bool ownsEntities = !xref && !overlay;

    auto block = record->BlockEntity();
    if (R2000Plus) block->SetIsUnloaded(r.ReadBit());
    // The count is read here among the data, but the handles come much later. It stays 0 for older
    // files and external references, so the later handle loop then reads nothing.
    int32_t owned = 0;
    if (R2004Plus && ownsEntities) {
        owned = r.ReadBitLong();
        checkCount(owned, 8, "block entities");
    }
    block->SetBasePoint(r.Read3BitDouble());
    block->SetXRefPath(OptionalText(r.ReadVariableText()));

    // The number of inserts is not stored as a number: there is one nonzero byte for each insert
    // and a zero at the end. The bytes 01 01 00 mean two inserts. The total is needed again below,
    // where that many handles are read.
    int64_t inserts = 0;
    if (R2000Plus) {
        while (r.ReadByte() != 0) ++inserts;
        checkCount(inserts, 8, "block inserts");
        block->SetComments(OptionalText(r.ReadVariableText()));
        const int32_t previewSize = r.ReadBitLong();
        checkCount(previewSize, 8, "block preview bytes");
        // A size of 0 means that no preview follows, and the record's preview is left unset.
        if (previewSize > 0) {
            io::Bytes preview = r.ReadBytes(previewSize);
            record->SetPreview(std::vector<uint8_t>(preview.begin(), preview.end()));
        }
    }
    if (R2007Plus) {
        record->SetUnits(static_cast<document::UnitsType>(r.ReadBitShort()));
        record->SetIsExplodable(r.ReadBit());
        record->SetCanScale(r.ReadByte() != 0);
    }

    // From here on the handles are taken in their stored order. The null handle has no use but
    // must be passed over, or each one after it would land in the wrong member.
    handleReference(); // null
    tmpl->BeginBlockHandle = handleReference();
    // Older files give just the first and last entity of the block, where R2004 and later list
    // each owned handle.
    if (R13_15Only && ownsEntities) {
        tmpl->FirstEntityHandle = handleReference();
        tmpl->LastEntityHandle = handleReference();
    }
    if (R2004Plus) {
        // Reserving is reasonable because the count went through checkCount above. Null handles
        // are dropped, so the collection may end up smaller than the reserved size.
        auto &ownedHandles = tmpl->OwnedObjectsHandlers();
        ownedHandles.Reserve(static_cast<size_t>(owned));
        handleReferences(static_cast<size_t>(owned), [&ownedHandles](uint64_t handle) {
            if (handle) ownedHandles.Add(handle);
        });
    }
    tmpl->EndBlockHandle = handleReference();
    if (R2000Plus) {
        // Insert handles are stored without a null test, so the list has exactly as many items as
        // bytes were counted.
        for (int64_t i = 0; i < inserts; ++i) tmpl->InsertHandles.push_back(handleReference());
        tmpl->LayoutHandle = handleReference();
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readBlock()
{
    // The template is made with a fresh record because a block entity is reached through a
    // record's BlockEntity(). The name set below goes to that block.
    auto tmpl = std::make_shared<CadBlockEntityTemplate>(std::make_shared<BlockRecord>());
    readCommonEntityData(*tmpl);
    std::string name = _mergedReaders->ReadVariableText();
    // A blank name is not assigned, so the block keeps the name it was created with. The table
    // records below follow the same rule.
    if (!IsBlank(name)) tmpl->Typed()->SetName(name);
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readEndBlock()
{
    auto tmpl = NewTemplate<io::CadEntityTemplateT<entities::BlockEnd>>(
        NewEntity<entities::BlockEnd>());
    readCommonEntityData(*tmpl);
    return tmpl;
}

// ---- layers, line types, text styles ----

std::shared_ptr<io::CadTemplate> DwgObjectReader::readLayer()
{
    auto tmpl = NewTemplate<io::CadLayerTemplate>();
    auto layer = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    std::string name = r.ReadVariableText();
    if (!IsBlank(name)) layer->SetName(name);
    readXrefDependantBit(*layer);

    int32_t flags = static_cast<int32_t>(layer->Flags());
    // The oldest files store the layer's states as single bits, the later ones pack them into one
    // short. In both, the second state is inverted: a set bit means that the layer is off.
    if (R13_14Only) {
        if (r.ReadBit()) flags |= static_cast<int32_t>(document::LayerFlags::Frozen);
        layer->SetIsOn(!r.ReadBit());
        if (r.ReadBit()) flags |= static_cast<int32_t>(document::LayerFlags::FrozenNewViewports);
        if (r.ReadBit()) flags |= static_cast<int32_t>(document::LayerFlags::Locked);
    } else {
        // A value of 178 is 128 + 32 + 16 + 2: bit 2 turns the layer off, bit 16 sets the plot
        // flag, and (178 >> 5) & 31 = 5 is passed to ToValue as the line weight's index. The mask
        // limits that index to 0 to 31 and removes the sign bits that a negative short would shift
        // in.
        const int16_t values = r.ReadBitShort();
        if (values & 1) flags |= static_cast<int32_t>(document::LayerFlags::Frozen);
        layer->SetIsOn((values & 2) == 0);
        if (values & 4) flags |= static_cast<int32_t>(document::LayerFlags::FrozenNewViewports);
        if (values & 8) flags |= static_cast<int32_t>(document::LayerFlags::Locked);
        layer->SetPlotFlag((values & 16) != 0);
        layer->SetLineWeight(document::CadUtils::ToValue(static_cast<uint8_t>((values >> 5) & 31)));
    }
    layer->SetFlags(static_cast<document::LayerFlags>(flags));

    // A layer cannot be ByLayer or ByBlock.
    document::Color color = r.ReadCmColor();
    // Such a colour would refer back to the layer or block itself, so index 7 takes its place.
    if (color.IsByBlock() || color.IsByLayer()) color = document::Color(int16_t(7));
    layer->SetColor(color);

    // The line type's handle comes last of the ones kept, behind the plot style and material
    // handles that depend on the version. Leaving out either test would put a foreign handle into
    // LineTypeHandle.
    tmpl->LayerControlHandle = handleReference();
    if (R2000Plus) tmpl->PlotStyleHandle = handleReference();
    if (R2007Plus) tmpl->MaterialHandle = handleReference();
    tmpl->LineTypeHandle = handleReference();
    if (R2013Plus) handleReference(); // reserved
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readLType()
{
    auto tmpl = NewTemplate<io::CadLineTypeTemplate>();
    auto lineType = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    std::string name = r.ReadVariableText();
    if (!IsBlank(name)) lineType->SetName(name);
    readXrefDependantBit(*lineType);

    lineType->SetDescription(r.ReadVariableText());
    tmpl->TotalLen = r.ReadBitDouble();
    lineType->SetAlignment(static_cast<char>(r.ReadByte()));
    // The count is one byte, so at most 255 segments follow.
    const int count = r.ReadByte();
    bool hasText = false;
    for (int i = 0; i < count; ++i) {
        io::CadLineTypeTemplate::SegmentTemplate segment;
        auto &s = *segment.Segment;
        s.SetLength(r.ReadBitDouble());
        s.SetShapeNumber(r.ReadBitShort());
        s.SetOffset(r.Read2RawDouble());
        s.SetScale(r.ReadBitDouble());
        s.SetRotation(r.ReadBitDouble());
        s.SetFlags(static_cast<document::LineTypeShapeFlags>(r.ReadBitShort()));
        // One text segment is enough to set this for the whole line type. From R2007 on it decides
        // whether a text area is stored at all.
        hasText = hasText || s.IsText();
        tmpl->SegmentTemplates.push_back(std::move(segment));
    }
    // The text area: 256 bytes up to R2004, from R2007 512 bytes only when a segment is a text.
    io::Bytes area;
    // Before R2007 the area is present even when no segment is a text, so it has to be read in any
    // case to keep the stream in step.
    if (!R2007Plus)
        area = r.ReadBytes(256);
    else if (hasText)
        area = r.ReadBytes(512);
    if (hasText && !area.empty()) {
        // The area holds raw bytes, so the reader's own encoding is needed to decode them; ASCII
        // steps in when the reader has none.
        std::shared_ptr<const io::Encoding> encoding = r.GetEncoding();
        if (!encoding) encoding = io::Encoding::ASCII();
        for (auto &segment : tmpl->SegmentTemplates) {
            auto &s = *segment.Segment;
            if (!s.IsText()) continue;
            // For a text segment the shape number is really the offset of its text in the area.
            // With a 256-byte area, 12 points into it, whereas 300 gives a warning and an empty
            // text.
            const int16_t offset = s.ShapeNumber();
            if (offset < static_cast<int64_t>(area.size())) {
                s.SetText(ReadLineTypeTextString(area, offset, *encoding));
            } else {
                _builder.Notify("Unable to read linetype text segment; offset " + std::to_string(offset) +
                                    " is outside the available buffer (" + std::to_string(area.size()) +
                                    " bytes).",
                                io::NotificationType::Warning);
                s.SetText(std::string());
            }
            // The offset has served its purpose and would be mistaken for a real shape number, so
            // it is cleared. Segments that are not texts keep theirs.
            s.SetShapeNumber(0);
        }
    }

    tmpl->LtypeControlHandle = handleReference();
    // There is one style handle for each segment, shape or text, in segment order and after the
    // control handle. This is why the segments are collected first and completed here.
    for (auto &segment : tmpl->SegmentTemplates) segment.StyleHandle = handleReference();
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readTextStyle()
{
    auto tmpl = NewTemplate<io::CadTableEntryTemplate<document::TextStyle>>(
        std::make_shared<document::TextStyle>());
    auto style = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    IDwgStreamReader &r = *_mergedReaders;
    std::string name = r.ReadVariableText();
    if (!IsBlank(name)) style->SetName(name);
    readXrefDependantBit(*style);

    // The two bits are added to the flags the style already has instead of replacing them.
    int32_t flags = static_cast<int32_t>(style->Flags());
    if (r.ReadBit()) flags |= static_cast<int32_t>(document::StyleFlags::IsShape);
    if (r.ReadBit()) flags |= static_cast<int32_t>(document::StyleFlags::VerticalText);
    style->SetFlags(static_cast<document::StyleFlags>(flags));
    style->SetHeight(r.ReadBitDouble());
    style->SetWidth(r.ReadBitDouble());
    style->SetObliqueAngle(r.ReadBitDouble());
    style->SetMirrorFlag(static_cast<document::TextMirrorFlag>(r.ReadByte()));
    style->SetLastHeight(r.ReadBitDouble());
    style->SetFilename(r.ReadVariableText());
    // An empty big font name becomes "no value", while the main file name above is stored even
    // when it is empty.
    style->SetBigFontFilename(OptionalText(r.ReadVariableText()));
    handleReference(); // external reference block
    return tmpl;
}

// ---- views, UCSs, viewports, application ids, dimension styles ----

std::shared_ptr<io::CadTemplate> DwgObjectReader::readView()
{
    auto tmpl = NewTemplate<io::CadViewTemplate>();
    auto view = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    std::string name = _mergedReaders->ReadVariableText();
    if (!IsBlank(name)) view->SetName(name);
    readXrefDependantBit(*view);
    // The view's own fields are read by ViewFields from the same merged stream, right behind the
    // name and the dependency bit. The handles below follow once it has finished.
    fields::FieldReader f{*_mergedReaders, refusedValue()};
    fields::ViewFields(f, *view, *this);

    handleReference(); // external reference block
    if (R2007Plus)
        for (int i = 0; i < 3; ++i) handleReference(); // background, visual style, sun
    // The two UCS handles are present only when the view has an associated UCS. The flag is taken
    // from the view, so this test has to come after ViewFields.
    if (R2000Plus && view->IsUcsAssociated()) {
        tmpl->UcsHandle = handleReference();
        tmpl->NamedUcsHandle = handleReference();
    }
    if (R2007Plus) handleReference(); // live section
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readVPort()
{
    auto tmpl = NewTemplate<io::CadVPortTemplate>();
    auto vport = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    std::string name = _mergedReaders->ReadVariableText();
    if (!IsBlank(name)) vport->SetName(name);
    readXrefDependantBit(*vport);
    fields::FieldReader f{*_mergedReaders, refusedValue()};
    fields::VPortFields(f, *vport, *this);

    // The control handle comes first and is kept, unlike the block handle that views and UCSs
    // skip. The named UCS precedes the base UCS here, while readUcs meets them in the opposite
    // order.
    tmpl->VportControlHandle = handleReference();
    if (R2007Plus) {
        tmpl->BackgroundHandle = handleReference();
        tmpl->StyleHandle = handleReference();
        tmpl->SunHandle = handleReference();
    }
    if (R2000Plus) {
        tmpl->NamedUcsHandle = handleReference();
        tmpl->BaseUcsHandle = handleReference();
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readUcs()
{
    auto tmpl = NewTemplate<io::CadUcsTemplate>();
    auto ucs = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    std::string name = _mergedReaders->ReadVariableText();
    if (!IsBlank(name)) ucs->SetName(name);
    readXrefDependantBit(*ucs);
    fields::FieldReader f{*_mergedReaders, refusedValue()};
    // UcsFields fills the values of the UCS itself. The handles after it are consumed without
    // being stored in the template.
    fields::UcsFields(f, *ucs, *this);

    handleReference(); // external reference block
    if (R2000Plus) {
        handleReference(); // base UCS
        handleReference(); // named UCS
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAppId()
{
    auto tmpl = NewTemplate<io::CadTableEntryTemplate<document::AppId>>(std::make_shared<document::AppId>());
    auto appId = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    std::string name = _mergedReaders->ReadVariableText();
    if (!IsBlank(name)) appId->SetName(name);
    readXrefDependantBit(*appId);
    // Neither this byte nor the handle after it is kept, so an application id yields just its name
    // and the common data.
    _mergedReaders->ReadByte(); // reserved
    handleReference();          // external reference block
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readDimStyle()
{
    auto tmpl = NewTemplate<io::CadDimensionStyleTemplate>();
    auto style = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    std::string name = _mergedReaders->ReadVariableText();
    if (!IsBlank(name)) style->SetName(name);
    readXrefDependantBit(*style);
    fields::FieldReader f{*_mergedReaders, refusedValue()};
    // The template lends the addresses of its three block name members, so names found among the
    // fields are kept there and not on the style. The arrow blocks' handles are read separately
    // below, for R2000 and later.
    fields::DimStyleFields(f, *style, *this, {&tmpl->DIMBL_Name, &tmpl->DIMBLK1_Name, &tmpl->DIMBLK2_Name});

    tmpl->BlockHandle = handleReference();
    tmpl->TextStyleHandle = handleReference();
    if (R2000Plus) {
        // The leader's block comes before the general one and the two arrow blocks. The four
        // handles look alike, so only this order tells them apart.
        tmpl->DIMLDRBLK = handleReference();
        tmpl->DIMBLK = handleReference();
        tmpl->DIMBLK1 = handleReference();
        tmpl->DIMBLK2 = handleReference();
    }
    if (R2007Plus) {
        tmpl->Dimltype = handleReference();
        tmpl->Dimltex1 = handleReference();
        tmpl->Dimltex2 = handleReference();
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readViewportEntityHeader()
{
    auto tmpl = NewTemplate<io::CadViewportEntityHeaderTemplate>(
        std::make_shared<document::ViewportEntityHeader>());
    auto header = tmpl->Typed();
    readCommonNonEntityData(*tmpl);
    // The name is assigned without the blank test the other records use, so a blank one is stored
    // as well.
    header->SetName(_mergedReaders->ReadVariableText());
    readXrefDependantBit(*header);
    _mergedReaders->ReadBit(); // 1-flag
    handleReference();         // control object
    handleReference();         // external reference block
    // The block's handle is the third in the record, so the two above must be consumed to reach
    // it.
    tmpl->BlockHandle = handleReference();
    return tmpl;
}

} // namespace ostrel::dwg
