// The HEADER, CLASSES, ENTITIES and ACDSDATA section bodies.
#include <vector>

#include "document/cad_header.h"
#include "document/dxf_class.h"
#include "dxf/writer/dxf_release12_writer.h"
#include "dxf/writer/dxf_section_writer.h"
#include "entities/entity.h"
#include "io/cad_exception.h"

namespace ostrel::dxf {

using document::DxfValue;

void DxfHeaderSectionWriter::writeSection()
{
    const std::shared_ptr<document::CadHeader> header = document_.Header();
    if (!header) return;
    static const document::HeaderMap map = document::CadHeader::GetHeaderMap();
    const auto &names = configuration_.HeaderVariables();
    std::vector<std::pair<int, DxfValue>> groups;
    const bool release12 = version_ <= document::ACadVersion::AC1009;
    for (const document::CadSystemVariable &variable : map) {
        const std::string name = variable.Name();
        if (!configuration_.WriteAllHeaderVariables && !names.contains(name)) continue;
        if (document::HasFlag(variable.ReferenceType(), document::DxfReferenceType::Ignored))
            continue;

        if (release12) {
            // A variable of a later release would leave its name without a value.
            bool known = true;
            for (int32_t code : variable.DxfCodes()) known &= IsRelease12Code(code);
            if (!known) continue;
        }
        if (name == "$HANDSEED") {
            if (release12) {
                // The entities carry handles.
                writer_.WriteValue(9, "$HANDLING");
                writer_.WriteValue(70, int16_t(1));
            }
            writer_.WriteValue(9, name);
            writer_.WriteValue(5, header->HandleSeed());
            continue;
        }
        if (name == "$CECOLOR") {
            writer_.WriteValue(9, name);
            writer_.WriteCmColor(62, header->CurrentEntityColor());
            continue;
        }

        // A reference variable whose entry is not in the document has no value.
        groups.clear();
        try {
            if (variable.GetValue(*header).Empty()) continue;
            for (int32_t code : variable.DxfCodes()) {
                DxfValue value = variable.GetSystemValue(code, *header);
                if (!value.Empty()) groups.emplace_back(code, std::move(value));
            }
        } catch (const CadException &e) {
            if (e.Kind() != ErrorKind::KeyNotFound) throw;
            continue;
        }
        writer_.WriteValue(9, name);
        for (const auto &[code, value] : groups) writeData(code, value);
    }
}

void DxfClassesSectionWriter::writeSection()
{
    for (const auto &c : document_.Classes().Items()) {
        if (!c) continue;
        writer_.WriteValue(0, "CLASS");
        writer_.WriteValue(1, c->DxfName);
        writer_.WriteValue(2, c->CppClassName);
        writer_.WriteValue(3, c->ApplicationName);
        writer_.WriteValue(90, static_cast<int32_t>(c->GetProxyFlags()));
        if (version_ >= document::ACadVersion::AC1018)
            writer_.WriteValue(91, int32_t(c->InstanceCount));
        writer_.WriteValue(280, int16_t(c->WasZombie ? 1 : 0));
        writer_.WriteValue(281, int16_t(c->IsAnEntity() ? 1 : 0));
    }
}

void DxfEntitiesSectionWriter::writeSection()
{
    while (!holder_.Entities.empty()) {
        std::shared_ptr<entities::Entity> entity = std::move(holder_.Entities.front());
        holder_.Entities.pop();
        if (entity) writeEntity(*entity);
    }
}

void DxfAcdsDataSectionWriter::writeSection()
{
    writer_.WriteValue(70, int16_t(2));
    writer_.WriteValue(71, int16_t(8));
    if (!storage_) return;
    for (const io::AcdsSchema &schema : storage_->Schemes) {
        writer_.WriteValue(0, "ACDSSCHEMA");
        writer_.WriteValue(90, static_cast<int32_t>(schema.Index));
        if (schema.Name) writer_.WriteValue(1, *schema.Name);
        for (const io::AcdsSchemaProperty &p : schema.Properties) {
            writer_.WriteValue(2, p.Name);
            if (p.Type) writer_.WriteValue(280, static_cast<int16_t>(*p.Type));
            writer_.WriteValue(91, static_cast<int32_t>(p.PropertyFlags));
        }
        // Embedded schema records have no written form: the schema goes out without them.
        if (!schema.EmbeddedRecords.empty())
            notify("Embedded records of the schema " + schema.Name.value_or("") +
                       " are not written.",
                   io::NotificationType::NotImplemented);
    }
    for (const io::AcdsRecord &record : storage_->Records) {
        writer_.WriteValue(0, "ACDSRECORD");
        writer_.WriteValue(90, static_cast<int32_t>(record.Index));
        for (const auto &[name, column] : record.Columns) {
            writer_.WriteValue(2, column.Name);
            writer_.WriteValue(280, column.DataType);
            if (column.DataType == 10) {
                writer_.WriteValue(320, column.Handle);
            } else if (column.DataType == 15) {
                std::vector<uint8_t> bytes = column.Data ? column.Data->ToArray() : std::vector<uint8_t>{};
                writer_.WriteValue(94, static_cast<int32_t>(bytes.size()));
                writer_.WriteValue(310, std::move(bytes));
            }
        }
    }
}

} // namespace ostrel::dxf
