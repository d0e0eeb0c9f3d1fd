// An entity of a class the readers do not know, kept when the reader is asked to keep unknown
// entities.
#pragma once

#include "document/acad_version.h"
#include "document/dwg_raw_record.h"
#include "document/dxf_class.h"
#include "document/dxf_value.h"
#include "entities/entity.h"

#include <memory>
#include <vector>

namespace ostrel::entities {

class UnknownEntity : public Entity {
public:
    explicit UnknownEntity(std::shared_ptr<document::DxfClass> dxfClass) : dxfClass_(std::move(dxfClass)) {}

    const std::shared_ptr<document::DxfClass> &GetDxfClass() const { return dxfClass_; }

    // The groups of the record after its common entity part (its own subclasses, markers
    // included), as a DXF file of `ReadVersion` held them; handle groups are not kept. Written
    // back as they are to files of that version and newer.
    struct Group {
        int Code = 0;
        document::DxfValue Value;
    };
    std::vector<Group> &Groups() { return groups_; }
    const std::vector<Group> &Groups() const { return groups_; }
    document::ACadVersion ReadVersion = document::ACadVersion::Unknown;
    // The record as a DWG file held it (null when read from DXF); a copy has none.
    std::shared_ptr<document::DwgRawRecord> RawRecord;

    // The class's DXF name, or "UNKNOWN" without a class.
    std::string ObjectName() const override { return dxfClass_ ? dxfClass_->DxfName : "UNKNOWN"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNDEFINED; }
    // The class's C++ class name, or "AcDbEntity" without a class.
    std::string SubclassMarker() const override { return dxfClass_ ? dxfClass_->CppClassName : "AcDbEntity"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.UnknownEntity"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<UnknownEntity>(new UnknownEntity(*this));
    }

    void ApplyTransform(const math::Transform &) override {}
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }

protected:
    UnknownEntity(const UnknownEntity &other)
        : Entity(other), ReadVersion(other.ReadVersion), dxfClass_(other.dxfClass_), groups_(other.groups_)
    {
    }

private:
    std::shared_ptr<document::DxfClass> dxfClass_;
    std::vector<Group> groups_;
};

} // namespace ostrel::entities
