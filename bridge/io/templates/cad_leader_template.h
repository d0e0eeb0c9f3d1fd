// Templates of leaders and geometric tolerances: their dimension style and, for leaders, the
// annotation they point at.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "entities/leader.h"
#include "entities/tolerance.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

// The style may be given by handle or by name, and build passes both to a single lookup. The
// annotation has only a handle.
class CadLeaderTemplate : public CadEntityTemplateT<entities::Leader> {
public:
    CadLeaderTemplate() = default;
    explicit CadLeaderTemplate(std::shared_ptr<entities::Leader> leader) : CadEntityTemplateT(std::move(leader)) {}

    std::string DIMSTYLEName;
    // Starts at 0 instead of as an empty optional, so an unset handle and a handle read as 0 look
    // the same here.
    uint64_t DIMSTYLEHandle = 0;
    uint64_t AnnotationHandle = 0;
    double Dimasz = 0;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Its style handle is optional, so a handle that was never read stays distinct from 0.
class CadToleranceTemplate : public CadEntityTemplateT<entities::Tolerance> {
public:
    CadToleranceTemplate() = default;
    explicit CadToleranceTemplate(std::shared_ptr<entities::Tolerance> tolerance)
        : CadEntityTemplateT(std::move(tolerance)) {}

    std::string DimensionStyleName;
    std::optional<uint64_t> DimensionStyleHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
