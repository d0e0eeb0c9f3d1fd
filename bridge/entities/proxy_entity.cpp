/*
 * Copies a proxy entity with its raw data streams and reads or appends text in its string data.
 * The version held by the entity selects the bit reader or writer, so it must suit the stored data
 * before either text method is called. Cloning goes through CopyStream, so reading or writing a
 * clone's streams leaves the source's alone.
 */
#include "entities/proxy_entity.h"

#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"

namespace ostrel::entities {

std::shared_ptr<io::Stream> CopyStream(const std::shared_ptr<io::Stream> &stream)
{
    if (!stream)
        return nullptr;
    std::vector<uint8_t> bytes;
    if (auto *memory = dynamic_cast<io::MemoryStream *>(stream.get())) {
        bytes = memory->ToArray();
    } else {
        // Reading to the end moves the source's position, so it is kept here and put back
        // afterwards.
        const int64_t kept = stream->Position();
        stream->SetPosition(0);
        uint8_t chunk[4096];
        for (size_t got; (got = stream->Read(chunk, sizeof chunk)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        stream->SetPosition(kept);
    }
    auto copy = std::make_shared<io::MemoryStream>();
    if (!bytes.empty())
        copy->Write(bytes.data(), bytes.size());
    // Writing left the copy at its end; it takes the source's position instead.
    copy->SetPosition(stream->Position());
    return copy;
}

// The three streams are duplicated, while the class object is shared with the source.
ProxyEntity::ProxyEntity(const ProxyEntity &other)
    : Entity(other), version_(other.version_), maintenanceVersion_(other.maintenanceVersion_),
      binaryData_(CopyStream(other.binaryData_)), data_(CopyStream(other.data_)),
      stringData_(CopyStream(other.stringData_)), dxfClass_(other.dxfClass_),
      originalDataFormatDxf_(other.originalDataFormatDxf_)
{
}

std::shared_ptr<document::CadObject> ProxyEntity::Clone() const
{
    // The copy constructor is protected, which rules out make_shared here.
    return std::shared_ptr<ProxyEntity>(new ProxyEntity(*this));
}

int32_t ProxyEntity::DrawingFormat() const
{
    const uint32_t version = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(version_)));
    // Maintenance 2 with version value 27 gives 131072 + 27 = 131099.
    return static_cast<int32_t>((static_cast<uint32_t>(maintenanceVersion_) << 16) | version);
}

std::string ProxyEntity::GetStringDataText() const
{
    if (!stringData_)
        return {};
    auto reader = dwg::DwgStreamReaderBase::GetStreamHandler(version_, stringData_, nullptr, true);
    return reader->ReadVariableText();
}

void ProxyEntity::AddStringDataText(const std::string &text, std::shared_ptr<const io::Encoding> encoding)
{
    // The writer is made first, so a version without a bit coding leaves the entity as it was.
    auto target = stringData_ ? stringData_ : std::make_shared<io::MemoryStream>();
    auto writer = dwg::DwgStreamWriterBase::GetStreamWriter(version_, target, std::move(encoding));
    writer->WriteVariableText(text);
    // The last partial byte is written too, or the text's last bits would be lost.
    writer->WriteSpearShift();
    // A newly made stream is attached only once the text is completely written.
    stringData_ = target;
}

} // namespace ostrel::entities
