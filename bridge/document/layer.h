// Layers: colour, line type, line weight and visibility shared by the objects on them.
#pragma once

#include "document/color.h"
#include "document/line_type.h"
#include "document/table_entry.h"

namespace ostrel::document {

enum class LayerFlags : int16_t {
    None = 0,
    Frozen = 1,
    FrozenNewViewports = 2,
    Locked = 4,
    XrefDependent = 16,
    XrefResolved = 32,
    Referenced = 64,
};

class Layer : public TableEntry {
public:
    static constexpr const char *DefaultName = "0";
    static constexpr const char *DefpointsName = "defpoints";

    Layer();
    explicit Layer(const std::string &name);

    // A new layer "0".
    static std::shared_ptr<Layer> Default() { return std::make_shared<Layer>(DefaultName); }
    // A new layer "defpoints" that does not plot.
    static std::shared_ptr<Layer> Defpoints();

    std::string ObjectName() const override { return "LAYER"; }
    ObjectType GetObjectType() const override { return ObjectType::LAYER; }
    std::string SubclassMarker() const override { return "AcDbLayerTableRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Tables.Layer"; }
    // A detached copy with clones of the line type and the material.
    std::shared_ptr<CadObject> Clone() const override;

    LayerFlags Flags() const { return static_cast<LayerFlags>(rawFlags()); }
    void SetFlags(LayerFlags flags) { setRawFlags(static_cast<int16_t>(flags)); }

    // Never ByLayer or ByBlock.
    Color GetColor() const { return color_; }
    void SetColor(Color color);
    bool IsOn() const { return isOn_; }
    void SetIsOn(bool on) { isOn_ = on; }
    // Never null; the document's own record while the layer is in a document.
    std::shared_ptr<LineType> GetLineType() const { return lineType_; }
    void SetLineType(std::shared_ptr<LineType> lineType);
    LineWeightType LineWeight() const { return lineWeight_; }
    void SetLineWeight(LineWeightType weight) { lineWeight_ = weight; }
    // The material object, or null.
    std::shared_ptr<CadObject> Material() const { return material_; }
    void SetMaterial(std::shared_ptr<CadObject> material) { material_ = std::move(material); }
    // False for a layer named "defpoints" whatever is stored.
    bool PlotFlag() const;
    void SetPlotFlag(bool plot) { plotFlag_ = plot; }
    uint64_t PlotStyleName() const { return plotStyleName_; }
    void SetPlotStyleName(uint64_t handle) { plotStyleName_ = handle; }

    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

protected:
    Layer(const Layer &other) = default;

private:
    std::shared_ptr<LineType> pointLineType(std::shared_ptr<LineType> lineType);

    Color color_{int16_t(7)};
    bool isOn_ = true;
    std::shared_ptr<LineType> lineType_;
    LineWeightType lineWeight_ = LineWeightType::Default;
    std::shared_ptr<CadObject> material_;
    bool plotFlag_ = true;
    uint64_t plotStyleName_ = 0;
};

} // namespace ostrel::document
