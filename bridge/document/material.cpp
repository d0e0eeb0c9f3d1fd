/*
 * Stores a material's three colour factors, with each setter running the 0 to 1 check ahead of the
 * assignment, so a value the check rejects by throwing leaves the old factor in place.
 */
#include "document/material.h"

#include "io/checks.h"

namespace ostrel::document {

void Material::SetAmbientColorFactor(double value)
{
    io::ObjectExtensions::InRange(value, 0, 1, true, "AmbientColorFactor");
    ambientColorFactor_ = value;
}

void Material::SetDiffuseColorFactor(double value)
{
    io::ObjectExtensions::InRange(value, 0, 1, true, "DiffuseColorFactor");
    diffuseColorFactor_ = value;
}

void Material::SetSpecularColorFactor(double value)
{
    io::ObjectExtensions::InRange(value, 0, 1, true, "SpecularColorFactor");
    specularColorFactor_ = value;
}

} // namespace ostrel::document
