// The BLOCKS and ENTITIES sections.
#include <string>

#include "document/block_record.h"
#include "dxf/dxf_exception.h"
#include "dxf/reader/dxf_entities_parallel.h"
#include "dxf/reader/dxf_section_readers.h"
#include "io/strings.h"
#include "io/templates/cad_block_record_template.h"

namespace ostrel::dxf {

namespace {

using io::NotificationType;

// The BLOCK entity of a block; the record's template takes the handles of what it owns.
class BlockBeginTemplate : public io::CadEntityTemplateT<entities::Block>, public io::ICadOwnerTemplate {
public:
    explicit BlockBeginTemplate(std::shared_ptr<entities::Block> block) : CadEntityTemplateT(std::move(block)) {}
    io::HandleSet &OwnedObjectsHandlers() override { return owned_; }

private:
    io::HandleSet owned_;
};

// Compares without regard to the case of a to z, independent of the locale: 'm' (109) becomes 'M'
// (77) on both sides, while bytes outside that range must match exactly.
bool equalsAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Skips to the next 0 group; a failure that left the reader on the group the record started
// on moves past it first, so the same record is never read again.
void skipToNextRecord(IDxfStreamReader &reader, int64_t recordStart)
{
    if (reader.Code() == 0 && reader.Position() == recordStart) reader.ReadNext();
    while (reader.Code() != 0) reader.ReadNext();
}

} // namespace

// Registers an entity's template and finds the place it belongs to: the block being read, the
// owner its handle names, or a list for later. ReadRecord passes no block; readBlock passes the
// template of its record.
void FileEntityTemplate(io::DxfDocumentBuilder &builder, const std::shared_ptr<io::CadEntityTemplate> &tmpl,
                        const std::shared_ptr<io::CadBlockRecordTemplate> &block)
{
    builder.AddTemplate(tmpl);
    // The block repeats an earlier one (see readBlock): its entity stays registered with the
    // builder but is put under no owner.
    if (block && builder.LeftOutBlocks.count(block)) return;
    if (!tmpl->OwnerHandle) {
        if (block) block->ReferenceTemplates.push_back(tmpl);
        // Without an owner (R12) the paper-space flag places the entity.
        else if (tmpl->EntityMode == 1 && builder.PaperSpaceTemplate)
            builder.PaperSpaceTemplate->ReferenceTemplates.push_back(tmpl);
        else if (tmpl->EntityMode == 1) builder.PaperSpaceEntities.push_back(tmpl->Typed());
        else builder.ModelSpaceEntities.push_back(tmpl.get());
        return;
    }
    // The owner's template in place where its object is found (the builder keeps both alive),
    // else as a shared template.
    document::CadObject *ownerObject;
    // Both pointers start without a value, so they may be looked at only after FindCadObject has
    // returned true.
    io::ICadOwnerTemplate *ownerTemplate;
    if (builder.FindCadObject(*tmpl->OwnerHandle, ownerObject, ownerTemplate) && ownerTemplate) {
        ownerTemplate->OwnedObjectsHandlers().Add(tmpl->CadObject->Handle());
        return;
    }
    std::shared_ptr<io::ICadOwnerTemplate> owner;
    if (builder.TryGetObjectTemplate(tmpl->OwnerHandle, owner)) {
        owner->OwnedObjectsHandlers().Add(tmpl->CadObject->Handle());
        return;
    }
    // No owner is known under this handle at this point, so the template is set aside together
    // with the block it was read in, if there was one.
    builder.OrphanTemplates.push_back(tmpl);
    if (block) builder.OrphanBlocks[tmpl.get()] = block;
}

void DxfEntitiesSectionReader::Read()
{
    // The parallel read leaves the reader where this loop goes on: on ENDSEC, or on the first
    // record it did not read.
    auto *stream = dynamic_cast<DxfStreamReaderBase *>(&_reader);
    // With a sink the records are read here one by one and handed on by ReadRecord. If the
    // parallel read is not tried or returns false, the reader still has to step off the section's
    // opening group.
    if (sink_ || !stream || !ReadEntitiesInParallel(*stream, _builder)) _reader.ReadNext();
    while (_reader.ValueAsString() != "ENDSEC") ReadRecord();
}

void DxfEntitiesSectionReader::ReadRecord()
{
    // Remembered so that skipToNextRecord can tell a failure on the record's first group from one
    // further in.
    int64_t start = _reader.Position();
    std::shared_ptr<io::CadEntityTemplate> tmpl;
    try {
        tmpl = readEntity();
    } catch (...) {
        if (!Failsafe()) throw;
        notify("Error while reading an entity at line " + std::to_string(_reader.Position()),
               NotificationType::Error, std::current_exception());
        // Leaves the reader on a 0 group, where the loop in Read can take up the next record.
        skipToNextRecord(_reader, start);
        return;
    }
    // readEntity may give no template, and then there is nothing to file.
    if (!tmpl) return;
    if (sink_) sink_->FileEntity(std::move(tmpl));
    else FileEntityTemplate(_builder, tmpl, nullptr);
}

void DxfBlockSectionReader::Read()
{
    _reader.ReadNext();
    while (_reader.ValueAsString() != "ENDSEC") {
        int64_t start = _reader.Position();
        try {
            // Checked inside the try, so that in failsafe mode a stray record is reported and
            // skipped like a damaged block.
            if (_reader.ValueAsString() != "BLOCK")
                throw DxfException("Unexpected token at the BLOCKS table: " + _reader.ValueAsString(),
                                   _reader.Position());
            readBlock();
        } catch (...) {
            if (!Failsafe()) throw;
            notify("Error while reading a block at line " + std::to_string(_reader.Position()),
                   NotificationType::Error, std::current_exception());
            // A BLOCK that failed on its own first group would otherwise stop the loop below at
            // once and be read again without end.
            if (_reader.Position() == start) _reader.ReadNext();
            // Goes past the rest of the damaged block, its entities and ENDBLK included. The code
            // is tested too, because a text group may hold the word BLOCK as its value.
            while (!(_reader.Code() == 0 &&
                     (_reader.ValueAsString() == "ENDSEC" || _reader.ValueAsString() == "BLOCK"))) {
                int64_t before = _reader.Position();
                _reader.ReadNext();
                if (_reader.Position() == before)  // the end of the file, no ENDSEC
                    throw CadException(ErrorKind::EndOfStream, "BLOCKS section without ENDSEC");
            }
        }
    }
}

// Reads one block in three steps: the header groups up to the next 0 group, which find or make the
// block record; the entities up to ENDBLK; and the groups of ENDBLK itself.
void DxfBlockSectionReader::readBlock()
{
    _reader.ReadNext();
    const document::DxfMap &map = recordMapOf(entities::Block::DxfDescriptor()).Map;
    auto block = std::make_shared<entities::Block>();
    auto blockTemplate = std::make_shared<BlockBeginTemplate>(block);
    const document::DxfClassMap *beginMap = map.FindSubClass("AcDbBlockBegin");
    std::shared_ptr<document::BlockRecord> record;
    std::string name;
    bool named = false;

    // Sets the record and makes this BLOCK its block entity, for a record found by name, found by
    // handle or newly made.
    auto link = [&](const std::shared_ptr<document::BlockRecord> &found) {
        record = found;
        record->SetBlockEntity(block);
    };

    while (_reader.Code() != 0) {
        switch (_reader.Code()) {
        case 2:
        case 3: {
            // Groups 2 and 3 both carry the name and the later one stays in it, but the lookup
            // runs only while no record is linked, so the first match holds.
            name = _reader.ValueAsString();
            named = true;
            // The dollar forms are turned into the star forms before the lookup, so "$model_space"
            // finds a record listed as "*Model_Space".
            if (equalsAscii(name, "$MODEL_SPACE")) name = "*Model_Space";
            else if (equalsAscii(name, "$PAPER_SPACE")) name = "*Paper_Space";
            if (!record) {
                std::shared_ptr<document::BlockRecord> found;
                if (_builder.TryGetTableEntry(name, found)) link(found);
            }
            if (!record)
                notify("Block record [" + name + "] not found at line " + std::to_string(_reader.Position()),
                       NotificationType::Warning);
            break;
        }
        case 330: {
            uint64_t handle = _reader.ValueAsHandle();
            if (!record) {
                std::shared_ptr<document::BlockRecord> found;
                if (_builder.TryGetCadObject(std::optional<uint64_t>(handle), found)) link(found);
            }
            if (!record)
                notify("Block record with handle [" + std::to_string(handle) + "] not found at line " +
                           std::to_string(_reader.Position()),
                       NotificationType::Warning);
            break;
        }
        default: {
            // The block's own class map is tried first, and what it does not take goes to the
            // codes common to all entities.
            if (beginMap && tryAssignCurrentValue(*block, *beginMap)) break;
            bool isExtendedData = false;
            readCommonEntityCodes(*blockTemplate, isExtendedData, map);
            // The reader is then already past the extended data, and the ReadNext below would drop
            // a group.
            if (isExtendedData) continue;
            break;
        }
        }
        _reader.ReadNext();
    }

    std::shared_ptr<io::CadBlockRecordTemplate> recordTemplate;
    if (record) {
        if (!_builder.TryGetObjectTemplate(std::optional<uint64_t>(record->Handle()), recordTemplate)) {
            // A record without a template of its own was made by an earlier block of this name:
            // this template is never built.
            recordTemplate = std::make_shared<io::CadBlockRecordTemplate>(record);
            _builder.LeftOutBlocks.insert(recordTemplate);
            notify("Block [" + record->Name() + "] at line " + std::to_string(_reader.Position()) +
                       " repeats a block of the same name; its entities are left out.",
                   NotificationType::Warning);
        }
    } else {
        // With neither a record nor a name there is nothing to file the entities under; in
        // failsafe mode Read reports this and skips to the next block.
        if (!named || name.empty())
            throw CadException(ErrorKind::InvalidArgument, "A block record must have a name.");
        // No table entry or handle matched, so the record is made from the block's name and added
        // to the table, where a later block of that name will find it.
        auto created = std::make_shared<document::BlockRecord>(name);
        link(created);
        recordTemplate = std::make_shared<io::CadBlockRecordTemplate>(created);
        _builder.AddTemplate(recordTemplate);
        _builder.BlockRecords->Add(created);
        if (equalsAscii(name, "*Model_Space")) _builder.ModelSpaceTemplate = recordTemplate;
        // The name was normalised above, so a "$PAPER_SPACE" block arrives here too.
        // FileEntityTemplate later puts paper-space entities that have neither owner nor block
        // under this template.
        if (equalsAscii(name, "*Paper_Space")) _builder.PaperSpaceTemplate = recordTemplate;
    }
    recordTemplate->BlockEntityTemplate = blockTemplate;

    while (_reader.ValueAsString() != "ENDBLK") {
        int64_t start = _reader.Position();
        std::shared_ptr<io::CadEntityTemplate> tmpl;
        try {
            tmpl = readEntity();
        } catch (...) {
            if (!Failsafe()) throw;
            notify("Error while reading a block with name " + record->Name() + " at line " +
                       std::to_string(_reader.Position()),
                   NotificationType::Error, std::current_exception());
            // skipToNextRecord moves the reader on by itself, so the continue may bypass the
            // position check at the end of the loop.
            skipToNextRecord(_reader, start);
            continue;
        }
        if (tmpl) FileEntityTemplate(_builder, tmpl, recordTemplate);
        // A block that runs into the end of the file has no ENDBLK to stop at.
        if (_reader.Position() == start)
            throw CadException(ErrorKind::FormatError, "Block without ENDBLK at line " + std::to_string(start));
    }

    // The record is set on every path to this line: linked in the header or created above, since a
    // block without both record and name has thrown.
    readBlockEnd(record->BlockEnd());
    // Added after the contents and the end are read, so a block that throws on the way does not
    // register its BLOCK template.
    _builder.AddTemplate(blockTemplate);
}

// Fills the block end that the record already holds, and returns on the next 0 group, which the
// loop in Read expects to be BLOCK or ENDSEC.
void DxfBlockSectionReader::readBlockEnd(const std::shared_ptr<entities::BlockEnd> &blockEnd)
{
    const document::DxfMap &map = recordMapOf(entities::BlockEnd::DxfDescriptor()).Map;
    const document::DxfClassMap *endMap = map.FindSubClass("AcDbBlockEnd");
    auto tmpl = std::make_shared<io::CadEntityTemplate>(blockEnd);
    // Steps off the ENDBLK group itself; without it the loop below would see code 0 and end before
    // reading anything.
    if (_reader.Code() == 0) _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (endMap && tryAssignCurrentValue(*blockEnd, *endMap)) {
            _reader.ReadNext();
            continue;
        }
        bool isExtendedData = false;
        readCommonEntityCodes(*tmpl, isExtendedData, map);
        // As in readBlock, the reader is already on the group after the extended data.
        if (isExtendedData) continue;
        _reader.ReadNext();
    }
    _builder.AddTemplate(tmpl);
}

} // namespace ostrel::dxf
