#include "entities/dimension_style_override.h"

#include "document/app_id.h"
#include "document/dxf_descriptors.h"
#include "document/dxf_property.h"
#include "document/table_entry.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::entities {

using document::CadObject;
using document::DimensionStyle;
using document::DxfClassMap;
using document::DxfCode;
using document::DxfProperty;
using document::ExtendedData;
using document::ExtendedDataControlString;
using document::ExtendedDataInteger16;
using document::ExtendedDataRecord;
using document::ExtendedDataString;

namespace {

const ExtendedData *findApplication(const CadObject &object)
{
    for (const auto &[app, data] : object.ExtendedData().Entries())
        if (app && io::EqualsIgnoreCase(app->Name(), StyleOverrideApplication)) return data.get();
    return nullptr;
}

const ExtendedDataControlString *asControl(const std::shared_ptr<ExtendedDataRecord> &record)
{
    return dynamic_cast<const ExtendedDataControlString *>(record.get());
}

} // namespace

std::vector<std::shared_ptr<ExtendedDataRecord>> ToXDataRecords(const DxfProperty &property)
{
    if (property.StoredValue().Empty()) return {};
    const int32_t code = property.AssignedCode();
    return {std::make_shared<ExtendedDataInteger16>(static_cast<int16_t>(code)),
            ExtendedDataRecord::Create(property.GroupCode(), property.StoredValue())};
}

DxfClassMap DimensionOverrideMap(const DimensionStyle &style, const DimensionStyle &other)
{
    DxfClassMap fresh = DxfClassMap::Create(document::DimensionStyleDescriptor());
    fresh.DxfProperties().Remove(2);
    fresh.DxfProperties().Remove(70);

    DxfClassMap overrides(DimensionStyle::StyleOverrideEntryName);
    for (const auto &[code, property] : fresh.DxfProperties()) {
        const document::DxfValue mine = property->GetRawValue(code, style);
        document::DxfValue theirs = property->GetRawValue(code, other);
        if (theirs.Empty() || theirs == mine) continue;
        auto kept = std::make_shared<DxfProperty>(property->Descriptor(), code);
        kept->SetStoredValue(std::move(theirs));
        overrides.DxfProperties().Add(code, std::move(kept));
    }
    return overrides;
}

void WriteStyleOverrideMap(CadObject &object, const DxfClassMap &map)
{
    ExtendedData *data = nullptr;
    if (!object.ExtendedData().TryGet(StyleOverrideApplication, data))
        data = &object.ExtendedData().Add(std::make_shared<document::AppId>(StyleOverrideApplication));

    std::vector<std::shared_ptr<ExtendedDataRecord>> records;
    records.push_back(std::make_shared<ExtendedDataString>(DimensionStyle::StyleOverrideEntryName));
    records.push_back(ExtendedDataControlString::Open());
    for (const auto &[code, property] : map.DxfProperties())
        for (auto &record : ToXDataRecords(*property)) records.push_back(std::move(record));
    records.push_back(ExtendedDataControlString::Close());
    data->Records = std::move(records);
}

bool HasStyleOverride(const CadObject &object)
{
    const ExtendedData *data = findApplication(object);
    if (!data || data->Records.empty()) return false;
    const auto *first = dynamic_cast<const ExtendedDataString *>(data->Records.front().get());
    return first && first->Value() == DimensionStyle::StyleOverrideEntryName;
}

std::optional<DxfClassMap> ReadStyleOverrideMap(const CadObject &object)
{
    if (!HasStyleOverride(object)) return std::nullopt;
    const auto &records = findApplication(object)->Records;

    size_t begin = 0;
    while (begin < records.size() && !asControl(records[begin])) ++begin;
    if (begin == records.size()) return std::nullopt;
    ++begin;
    size_t end = begin;
    while (end < records.size() && !asControl(records[end])) ++end;
    if ((end - begin) % 2 != 0) return std::nullopt;

    const DxfClassMap styleMap = DxfClassMap::Create(document::DimensionStyleDescriptor());
    DxfClassMap result(DimensionStyle::StyleOverrideEntryName);
    for (size_t i = begin; i < end; i += 2) {
        const auto *codeRecord = dynamic_cast<const ExtendedDataInteger16 *>(records[i].get());
        // A pair that does not start with a code is no override block.
        if (!codeRecord) return std::nullopt;
        const int32_t code = codeRecord->Value();
        const DxfProperty &property = styleMap.DxfProperties().At(code);
        auto read = std::make_shared<DxfProperty>(property.Descriptor(), code);
        read->SetStoredValue(records[i + 1]->RawValue());
        result.DxfProperties().Add(code, std::move(read));
    }
    return result;
}

} // namespace ostrel::entities
