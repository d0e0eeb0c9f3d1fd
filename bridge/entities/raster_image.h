// The raster image: an image definition shown in a placed, clipped rectangle.
#pragma once

#include "entities/wipeout.h"

namespace ostrel::entities {

// IMAGE, marker AcDbRasterImage. The definition is never set to null.
class RasterImage : public CadWipeoutBase, public document::IDxfClassDefined {
public:
    RasterImage() = default;
    // The definition goes through the setter.
    explicit RasterImage(std::shared_ptr<document::ImageDefinition> definition)
    {
        SetDefinition(std::move(definition));
    }

    // Null fails with null argument "value".
    void SetDefinition(std::shared_ptr<document::ImageDefinition> definition) override;

    // Also needs the definition and its reactor.
    bool IsValid(document::CadFileFormat format, document::ACadVersion version,
                 std::vector<std::string> &messages) const override;
    using CadObject::IsValid;

    std::string ObjectName() const override { return "IMAGE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return "AcDbRasterImage"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.RasterImage"; }
    std::shared_ptr<document::CadObject> Clone() const override;
    // "ISM" / AcDbRasterImage / IMAGE, DWG version 20, proxy flags 32895.
    std::shared_ptr<document::DxfClass> GetDxfClass() const override
    {
        return document::GetDxfClassDefinition("RasterImage");
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    RasterImage(const RasterImage &) = default;
};

} // namespace ostrel::entities
