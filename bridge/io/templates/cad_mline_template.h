// Template of multilines: the style by handle, and the vertex records decoded while the record
// is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "entities/mline.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

class CadMLineTemplate : public CadEntityTemplateT<entities::MLine> {
public:
    CadMLineTemplate() = default;
    explicit CadMLineTemplate(std::shared_ptr<entities::MLine> mline) : CadEntityTemplateT(std::move(mline)) {}

    std::string MLineStyleName;
    std::optional<uint64_t> MLineStyleHandle;
    std::optional<int32_t> NVertex;
    std::optional<int32_t> NElements;

    // Takes the vertex codes (11-13, 21-23, 31-33, 41, 42, 74, 75); false for any other code.
    bool TryReadVertex(int code, double value);

protected:
    void build(CadDocumentBuilder &builder) override;

private:
    // Indices into the vertices and the current vertex's segments: the lists grow while read.
    std::optional<size_t> vertex_;
    std::optional<std::pair<size_t, size_t>> segment_;
};

} // namespace ostrel::io
