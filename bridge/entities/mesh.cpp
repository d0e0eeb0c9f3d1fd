/*
 * Stores a mesh's texture coordinates in an XRecord of its extended dictionary, not in a member,
 * and transforms and bounds its vertices. Reading leaves the dictionary alone, while writing
 * creates the dictionary and record on demand. Reader and writer share one layout: codes 43, 44
 * and 45 for each coordinate.
 */
#include "entities/mesh.h"

#include "document/cad_dictionary.h"
#include "io/number_format.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::CadDictionary;
using document::XRecord;
using math::XYZ;

namespace {

// Null when the mesh has no extended dictionary or no such record, which TextureCoordinates
// reports as an empty list.
std::shared_ptr<XRecord> textureRecord(const document::CadObject &mesh)
{
    auto dictionary = std::dynamic_pointer_cast<CadDictionary>(mesh.XDictionary());
    if (!dictionary) return nullptr;
    return dictionary->GetEntry<XRecord>(Mesh::TextureCoordsXRecordName);
}

XRecord &createTextureRecord(document::CadObject &mesh)
{
    auto dictionary = std::dynamic_pointer_cast<CadDictionary>(mesh.CreateExtendedDictionary());
    // An existing record is reused, so AddTextureCoordinate appends to the earlier entries.
    if (auto record = dictionary->GetEntry<XRecord>(Mesh::TextureCoordsXRecordName))
        return *record;
    auto record = std::make_shared<XRecord>(Mesh::TextureCoordsXRecordName);
    dictionary->Add(record->Name(), record);
    return *record;
}

// Code 45 must come last, because the reader completes a coordinate on it.
void appendCoordinate(XRecord &record, const XYZ &c)
{
    record.CreateEntry(43, document::DxfValue(c.X));
    record.CreateEntry(44, document::DxfValue(c.Y));
    record.CreateEntry(45, document::DxfValue(c.Z));
}

} // namespace

std::string Mesh::Edge::ToString() const
{
    std::string text = std::to_string(Start);
    text += '|';
    text += std::to_string(End);
    // Start 3 and End 7 give "3|7"; a crease adds a third part.
    if (Crease) {
        text += '|';
        text += io::FormatDouble(*Crease);
    }
    return text;
}

std::vector<XYZ> Mesh::TextureCoordinates() const
{
    std::vector<XYZ> coordinates;
    const auto record = textureRecord(*this);
    if (!record) return coordinates;
    double u = 0, v = 0;
    bool hasU = false, hasV = false;
    for (const auto &entry : record->Entries()) {
        switch (entry->Code()) {
        case 43:
            u = document::DxfConvert::ToDouble(entry->Value());
            hasU = true;
            break;
        case 44:
            v = document::DxfConvert::ToDouble(entry->Value());
            hasV = true;
            break;
        case 45:
            // Entries 43=0.5, 44=0.25, 45=0 yield (0.5, 0.25, 0). A 45 without both others before
            // it is skipped.
            if (hasU && hasV)
                coordinates.emplace_back(u, v, document::DxfConvert::ToDouble(entry->Value()));
            hasU = hasV = false;
            break;
        default: break;
        }
    }
    return coordinates;
}

void Mesh::SetTextureCoordinates(const std::vector<XYZ> &coordinates)
{
    XRecord &record = createTextureRecord(*this);
    // Without clearing, the new list would follow the old one.
    record.Clear();
    for (const XYZ &c : coordinates) appendCoordinate(record, c);
}

void Mesh::AddTextureCoordinate(const XYZ &coordinate)
{
    appendCoordinate(createTextureRecord(*this), coordinate);
}

void Mesh::ApplyTransform(const math::Transform &transform)
{
    for (XYZ &p : vertices_) p = math::MathHelper::FixZero(transform.ApplyTransform(p, false));
}

math::BoundingBox Mesh::GetBoundingBox() const { return math::BoundingBox::FromPoints(vertices_); }

} // namespace ostrel::entities
