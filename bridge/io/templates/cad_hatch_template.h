// Template of hatches: one path template per boundary loop with the entities it is bound to.
#pragma once

#include <memory>
#include <vector>

#include "entities/hatch.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::io {

class CadHatchTemplate : public CadEntityTemplateT<entities::Hatch> {
public:
    class CadBoundaryPathTemplate {
    public:
        std::shared_ptr<entities::Hatch::BoundaryPath> Path = std::make_shared<entities::Hatch::BoundaryPath>();
        // The entities the loop is associated with (group 330 inside the loop).
        HandleSet Handles;

        void Build(CadDocumentBuilder &builder);
    };

    CadHatchTemplate() = default;
    explicit CadHatchTemplate(std::shared_ptr<entities::Hatch> hatch) : CadEntityTemplateT(std::move(hatch)) {}

    std::vector<std::shared_ptr<CadBoundaryPathTemplate>> PathTemplates;
    // Whether the record's group 98 has been read: the 10 and 20 groups before it belong to the
    // elevation point, those after it are seed points.
    bool SeedPointsStarted = false;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
