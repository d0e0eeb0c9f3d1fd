// Template of OLE frames: the binary chunks of the record, parsed at build for the corners and
// the embedded OLE data.
#pragma once

#include <cstdint>
#include <vector>

#include "entities/ole2_frame.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

class CadOle2FrameTemplate : public CadEntityTemplateT<entities::Ole2Frame> {
public:
    CadOle2FrameTemplate() = default;
    explicit CadOle2FrameTemplate(std::shared_ptr<entities::Ole2Frame> frame) : CadEntityTemplateT(std::move(frame)) {}

    std::vector<std::vector<uint8_t>> Chunks;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
