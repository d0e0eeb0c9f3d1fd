// The records of mechanical and architectural add-on applications, read only: the part-list
// entities, the wall entity, its style, cleanup group and binary record.
#include "dwg/dwg_object_reader.h"

#include "document/raster_objects.h"
#include "io/templates/object_templates.h"

#include <algorithm>
#include <cstdio>

namespace ostrel::dwg {

using io::NotificationType;

namespace {

// Gives uppercase hex digits with no prefix or padding, so 0x1AF becomes "1AF". A 64-bit value
// needs at most 16 digits plus the terminator, which the 24-character buffer holds.
std::string HexHandle(uint64_t handle)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(handle));
    return text;
}

// Handle 0 means "no reference" in a record. Turning it into an empty optional keeps the templates
// from holding 0 as if it named an object.
std::optional<uint64_t> NonNull(uint64_t handle)
{
    if (handle == 0)
        return std::nullopt;
    return handle;
}

} // namespace

// Takes the whole bytes between the object reader's position and the record's end, so it must be
// the last read of the object data. Leftover bits are dropped: with the end at bit 1000 and the
// reader at 907, 93 / 8 gives 11 bytes and 5 bits stay unread. A reader at or past the end yields
// an empty result.
io::Bytes DwgObjectReader::readBytesToRecordEnd()
{
    const int64_t left = (_recordEndBits - _objectReader->PositionInBits()) / 8;
    if (left <= 0)
        return {};
    return _objectReader->ReadBytes(left);
}

// The part shared by the balloon, part list and part reference. It has to run straight after the
// common entity data and before the record's own fields, because the readers only move forward.
// The two handles go to the caller's template for later resolving.
void DwgObjectReader::readMechanicalEntity(entities::MechanicalEntity &entity, std::optional<uint64_t> &standardDin,
                                           std::optional<uint64_t> &bomStandardDin)
{
    // The value is not kept; reading it moves the reader on to the position.
    _mergedReaders->ReadBitLong();
    entity.SetPosition(_mergedReaders->Read3BitDouble());
    standardDin = NonNull(handleReference());
    bomStandardDin = NonNull(handleReference());
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAcmBalloon()
{
    auto balloon = NewEntity<entities::AcmBalloon>();
    auto tmpl = NewTemplate<io::CadAcmBalloonTemplate>(balloon);
    readCommonEntityData(*tmpl);
    readMechanicalEntity(*balloon, tmpl->StandardDINHandle, tmpl->BOMStandardDINHandle);
    // Two points are read and dropped, which keeps the reader in step with the record's layout.
    _mergedReaders->Read3BitDouble();
    _mergedReaders->Read3BitDouble();
    tmpl->BomRowHandle = NonNull(handleReference());
    tmpl->BlockHandle = NonNull(handleReference());
    handleReference();
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAcmPartList()
{
    auto list = NewEntity<entities::AcmPartList>();
    auto tmpl = NewTemplate<io::CadAcmPartListTemplate>(list);
    readCommonEntityData(*tmpl);
    readMechanicalEntity(*list, tmpl->StandardDINHandle, tmpl->BOMStandardDINHandle);
    tmpl->BomHandle = NonNull(handleReference());
    tmpl->ItemFilterCustomHandle = NonNull(handleReference());
    // The rows end at the first null handle; the handle data's end stops a damaged list.
    while (_handlesReader->PositionInBits() < _recordEndBits) {
        // The closing null handle is consumed here too. With handles 2A, 2B, 0, 30, 31 the rows
        // are 2A and 2B, and the two reads after the loop get 30 and 31.
        const uint64_t row = handleReference();
        if (row == 0)
            break;
        tmpl->RowHandles.push_back(row);
    }
    tmpl->UnknownHandle1 = NonNull(handleReference());
    tmpl->UnknownHandle2 = NonNull(handleReference());
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAcmPartRef()
{
    auto ref = NewEntity<entities::AcmPartRef>();
    auto tmpl = NewTemplate<io::CadAcmPartRefTemplate>(ref);
    readCommonEntityData(*tmpl);
    readMechanicalEntity(*ref, tmpl->StandardDINHandle, tmpl->BOMStandardDINHandle);
    tmpl->LineResHandle = NonNull(handleReference());
    tmpl->UnknownHandle1 = NonNull(handleReference());
    tmpl->DataEntryPartHandle = NonNull(handleReference());
    // The record's own layer replaces the one of its common data.
    if (const uint64_t layer = handleReference())
        tmpl->LayerHandle = layer;
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAecWall()
{
    auto wall = NewEntity<entities::Wall>();
    auto tmpl = NewTemplate<io::CadWallTemplate>(wall);
    readCommonEntityData(*tmpl);
    if (R2000Plus)
        wall->SetVersion(_mergedReaders->ReadBitLong());
    // An unused handle comes before the style; without this read the style and cleanup group would
    // each take the handle before their own.
    handleReference();
    tmpl->StyleHandle = NonNull(handleReference());
    tmpl->CleanupGroupHandle = NonNull(handleReference());
    // The bytes up to the handle data's position, rounded up but never past the record's end.
    const int64_t at = _objectReader->PositionInBits();
    // The handles reader has already passed the handles read above, so moving those reads would
    // change how many bytes are kept.
    const int64_t bits = _handlesReader->PositionInBits() - at;
    // For 93 bits the rounding gives 12 bytes, but with only 95 bits left in the record the limit
    // is 95 / 8 = 11.
    const int64_t bytes = std::min((bits + 7) / 8, (_recordEndBits - at) / 8);
    if (bits > 0 && bytes > 0)
        tmpl->RawData = _objectReader->ReadBytes(bytes);
    return tmpl;
}

// Unlike the cleanup group, nothing is caught here, so a read error goes on to the caller.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readAecWallStyle()
{
    auto style = std::make_shared<document::AecWallStyle>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(style);
    readCommonNonEntityData(*tmpl);
    if (R2000Plus)
        style->SetVersion(_mergedReaders->ReadBitLong());
    style->SetDescription(_mergedReaders->ReadVariableText());
    io::Bytes raw = readBytesToRecordEnd();
    if (!raw.empty())
        style->SetRawData(std::move(raw));
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readAecCleanupGroup()
{
    auto group = std::make_shared<document::AecCleanupGroup>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(group);
    readCommonNonEntityData(*tmpl);
    // Only the group's own fields are guarded. An error in them is reported and the template is
    // still returned with whatever was set before it, while an error in the common data above
    // leaves the method.
    try {
        if (R2000Plus)
            group->SetVersion(_mergedReaders->ReadBitLong());
        group->SetDescription(_mergedReaders->ReadVariableText());
        io::Bytes raw = readBytesToRecordEnd();
        if (!raw.empty())
            group->SetRawData(std::move(raw));
    } catch (const std::exception &e) {
        _builder.Notify("Error reading AEC_CLEANUP_GROUP [Handle: " + HexHandle(group->Handle()) + "]: " + e.what(),
                        NotificationType::Error, std::current_exception());
    }
    return tmpl;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readBinRecord()
{
    auto record = std::make_shared<document::AecBinRecord>();
    auto tmpl = NewTemplate<io::CadNonGraphicalObjectTemplate>(record);
    readCommonNonEntityData(*tmpl);
    if (R2000Plus)
        record->SetVersion(_mergedReaders->ReadBitLong());
    const std::string handle = HexHandle(record->Handle());
    _builder.Notify("BinRecord: Handle reader at position " + std::to_string(_objectReader->PositionInBits()) + ", " +
                        "BinRecord Handle: " + handle,
                    NotificationType::None);
    io::Bytes data = readBytesToRecordEnd();
    if (!data.empty())
        _builder.Notify("BinRecord: Read " + std::to_string(data.size()) + " bytes of binary data. " +
                            "Version: " + std::to_string(record->Version()) + ", Handle: " + handle,
                        NotificationType::None);
    // Set even when empty, unlike the raw data of the style and group. The move comes after the
    // notification because that still needs the size.
    record->SetBinaryData(std::move(data));
    return tmpl;
}

} // namespace ostrel::dwg
