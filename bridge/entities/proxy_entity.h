// The proxy entity: the placeholder a drawing stores for an object whose application is not
// present, carried with its data so it can be written back.
#pragma once

#include "document/acad_version.h"
#include "document/dxf_class.h"
#include "entities/entity.h"
#include "io/encoding.h"
#include "io/stream.h"

#include <memory>
#include <string>

namespace ostrel::entities {

// ACAD_PROXY_ENTITY, marker AcDbProxyEntity.
class ProxyEntity : public Entity {
public:
    ProxyEntity() = default;

    // The version its data was written for (chooses the bit coding of the string data).
    document::ACadVersion Version() const { return version_; }
    void SetVersion(document::ACadVersion v) { version_ = v; }
    int32_t MaintenanceVersion() const { return maintenanceVersion_; }
    void SetMaintenanceVersion(int32_t v) { maintenanceVersion_ = v; }
    const std::shared_ptr<io::Stream> &BinaryData() const { return binaryData_; }
    void SetBinaryData(std::shared_ptr<io::Stream> s) { binaryData_ = std::move(s); }
    const std::shared_ptr<io::Stream> &Data() const { return data_; }
    void SetData(std::shared_ptr<io::Stream> s) { data_ = std::move(s); }
    const std::shared_ptr<io::Stream> &StringData() const { return stringData_; }
    void SetStringData(std::shared_ptr<io::Stream> s) { stringData_ = std::move(s); }
    const std::shared_ptr<document::DxfClass> &GetDxfClass() const { return dxfClass_; }
    void SetDxfClass(std::shared_ptr<document::DxfClass> c) { dxfClass_ = std::move(c); }
    bool OriginalDataFormatDxf() const { return originalDataFormatDxf_; }
    void SetOriginalDataFormatDxf(bool v) { originalDataFormatDxf_ = v; }

    int32_t ProxyClassId() const { return 498; }
    // The class's number, 0 without a class.
    int32_t ClassNumber() const { return dxfClass_ ? dxfClass_->ClassNumber : 0; }
    // MaintenanceVersion << 16, or-ed with the version widened with its sign.
    int32_t DrawingFormat() const;

    // The first text of the string data ("" without string data), read in the bit coding of
    // Version; a Version without one fails with not supported.
    std::string GetStringDataText() const;
    // Appends a text to the string data (made when absent) in the bit coding of Version.
    void AddStringDataText(const std::string &text, std::shared_ptr<const io::Encoding> encoding);

    std::string ObjectName() const override { return "ACAD_PROXY_ENTITY"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::ACAD_PROXY_ENTITY; }
    std::string SubclassMarker() const override { return "AcDbProxyEntity"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.ProxyEntity"; }
    std::shared_ptr<document::CadObject> Clone() const override;

    // The data is not geometry: a transform changes nothing and the box is null.
    void ApplyTransform(const math::Transform &) override {}
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    ProxyEntity(const ProxyEntity &other);

private:
    document::ACadVersion version_ = document::ACadVersion::MC0_0;
    int32_t maintenanceVersion_ = 0;
    std::shared_ptr<io::Stream> binaryData_;
    std::shared_ptr<io::Stream> data_;
    std::shared_ptr<io::Stream> stringData_;
    std::shared_ptr<document::DxfClass> dxfClass_;
    bool originalDataFormatDxf_ = false;
};

// An independent in-memory copy of a stream (all its bytes, the same position), or null.
std::shared_ptr<io::Stream> CopyStream(const std::shared_ptr<io::Stream> &stream);

} // namespace ostrel::entities
