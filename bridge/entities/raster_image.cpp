/*
 * Holds an image to having a definition: the setter refuses null, while IsValid catches images
 * built without one.
 */
#include "entities/raster_image.h"

#include "io/cad_exception.h"

namespace ostrel::entities {

void RasterImage::SetDefinition(std::shared_ptr<document::ImageDefinition> definition)
{
    // Checked before storing, so a refused call leaves the old definition in place.
    if (!definition)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    storeDefinition(std::move(definition));
}

bool RasterImage::IsValid(document::CadFileFormat format, document::ACadVersion version,
                          std::vector<std::string> &messages) const
{
    // The base result does not end the checks, so messages collects every problem in one pass.
    bool valid = CadWipeoutBase::IsValid(format, version, messages);
    if (!DefinitionReactor()) {
        messages.push_back("The DefinitionReactor property is null.");
        valid = false;
    }
    if (!Definition()) {
        messages.push_back("The Definition property is null.");
        valid = false;
    }
    return valid;
}

std::shared_ptr<document::CadObject> RasterImage::Clone() const
{
    auto copy = std::shared_ptr<RasterImage>(new RasterImage(*this));
    completeClone(*copy);
    return copy;
}

} // namespace ostrel::entities
