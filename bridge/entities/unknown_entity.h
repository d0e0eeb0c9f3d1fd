// An entity of a class the readers do not know, kept when the reader is asked to keep unknown
// entities.
#pragma once

#include "document/acad_version.h"
#include "document/dwg_raw_record.h"
#include "document/dxf_class.h"
#include "document/dxf_kept_groups.h"
#include "entities/entity.h"

#include <memory>
#include <vector>

namespace ostrel::entities {

class UnknownEntity : public Entity {
public:
    explicit UnknownEntity(std::shared_ptr<document::DxfClass> dxfClass) : dxfClass_(std::move(dxfClass)) {}
    ~UnknownEntity() override { Kept.ReleaseOwned(*this); }

    const std::shared_ptr<document::DxfClass> &GetDxfClass() const { return dxfClass_; }

    // The groups of the record after its common entity part, as a DXF file of
    // `Kept.ReadVersion` held them, and the objects it owns. Written back as they are to files of
    // that version and newer.
    using Group = document::DxfKeptGroup;
    document::DxfKeptRecord Kept;
    std::vector<Group> &Groups() { return Kept.Groups; }
    const std::vector<Group> &Groups() const { return Kept.Groups; }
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
    UnknownEntity(const UnknownEntity &other) : Entity(other), dxfClass_(other.dxfClass_)
    {
        Kept.Groups = other.Kept.Groups;
        Kept.ReadVersion = other.Kept.ReadVersion;
    }

private:
    std::shared_ptr<document::DxfClass> dxfClass_;
};

} // namespace ostrel::entities
