// Templates of layouts and plot settings.
#pragma once

#include <cstdint>
#include <optional>

#include "document/layout.h"
#include "document/plot_settings.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

class CadPlotSettingsTemplate : public CadTemplateT<document::PlotSettings> {
public:
    explicit CadPlotSettingsTemplate(std::shared_ptr<document::PlotSettings> settings)
        : CadTemplateT(std::move(settings)) {}
};

class CadLayoutTemplate : public CadTemplateT<document::Layout> {
public:
    CadLayoutTemplate() : CadLayoutTemplate(std::make_shared<document::Layout>()) {}
    explicit CadLayoutTemplate(std::shared_ptr<document::Layout> layout) : CadTemplateT(std::move(layout)) {}

    std::optional<uint64_t> PaperSpaceBlockHandle;
    std::optional<uint64_t> ActiveViewportHandle;
    std::optional<uint64_t> BaseUcsHandle;
    std::optional<uint64_t> NamesUcsHandle;
    // The last active viewport as DXF gives it; used when ActiveViewportHandle gives none.
    std::optional<uint64_t> LasActiveViewportHandle;
    HandleSet ViewportHandles;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
