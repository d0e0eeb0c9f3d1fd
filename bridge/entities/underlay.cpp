/*
 * Range checks that the underlay setters and transform share, and the lookup that tells a PDF
 * underlay which document collection holds its definitions. Each check hands back the value it was
 * given, so a caller can assign the result and keeps its old value when the check throws.
 */
#include "entities/underlay.h"

namespace ostrel::entities {

namespace detail {

uint8_t CheckUnderlayPercent(uint8_t value, const char *name)
{
    // The type is unsigned, so only the upper end needs a test: 100 passes, 101 throws.
    if (value > 100)
        throw CadException(ErrorKind::InvalidArgument, std::string("Invalid ") + name +
                                                           " value: " + std::to_string(value) +
                                                           ", must be in range 0-100",
                           "value");
    return value;
}

double CheckUnderlayScale(double value, const char *name)
{
    // Negative factors pass; ApplyTransform needs that when a reflection reverses the Y scale.
    if (value == 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           std::string(name) + " value must be none zero.", name);
    return value;
}

} // namespace detail

bool PdfUnderlay::getDocumentCollection(const document::CadDocument *document,
                                        document::ObjectCollectionKind &kind) const
{
    // Set even when the result is false, so callers must go by the return value.
    kind = document::ObjectCollectionKind::PdfDefinitions;
    return document && document::HasObjectCollection(*document, kind);
}

} // namespace ostrel::entities
