// The document header: every system variable of the HEADER section, the values only DWG
// carries, the override dimension style, the four UCS records and the current entries.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/acad_version.h"
#include "document/cad_system_variable.h"
#include "document/cad_utils.h"
#include "document/color.h"
#include "document/dimension_style.h"
#include "document/dxf_value.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/mline_style.h"
#include "document/text_style.h"
#include "document/ucs.h"
#include "document/unit_style_format.h"
#include "math/vector.h"

namespace ostrel::document {

class CadDocument;

enum class AttributeVisibilityMode : int32_t { None = 0, Normal = 1, All = 2 };

namespace header {
// How new dimensions are created ($DIMASSOC); not the dimension-association object.
enum class DimensionAssociation : int16_t {
    CreateExplodedDimensions = 0,
    CreateNonAssociativeDimensions = 1,
    CreateAssociativeDimensions = 2,
};
} // namespace header

enum class EntityPlotStyleType : int16_t {
    ByLayer = 0,
    ByBlock = 1,
    ByDictionaryDefault = 2,
    ByObjectId = 3,
};

enum class IndexCreationFlags : uint8_t {
    NoIndex = 0,
    LayerIndex = 1,
    SpatialIndex = 2,
    LayerAndSpatialIndex = 3,
};

enum class MeasurementUnits : int16_t { English = 0, Metric = 1 };

enum class ObjectSnapMode : uint16_t {
    None = 0,
    EndPoint = 1,
    MidPoint = 2,
    Center = 4,
    Node = 8,
    Quadrant = 16,
    Intersection = 32,
    Insertion = 64,
    Perpendicular = 128,
    Tangent = 256,
    Nearest = 512,
    ClearsAllObjectSnaps = 1024,
    ApparentIntersection = 2048,
    Extension = 4096,
    Parallel = 8192,
    AllModes = 16383,
    SwitchedOff = 16384,
};

enum class ObjectSortingFlags : uint8_t {
    Disabled = 0,
    Selection = 1,
    Snap = 2,
    Redraw = 4,
    Slide = 8,
    Regen = 16,
    Plotting = 32,
    Postscript = 64,
    All = 127,
};

enum class ShadeEdgeType : int16_t {
    FacesShadedEdgesNotHighlighted = 0,
    FacesShadedEdgesHighlightedInBlack = 1,
    FacesNotFilledEdgesInEntityColor = 2,
    FacesInEntityColorEdgesInBlack = 3,
};

enum class ShadowMode : uint8_t { CastsAndReceives = 0, Casts = 1, Receives = 2, Ignores = 3 };

enum class SpaceLineTypeScaling : int16_t { Viewport = 0, Normal = 1 };

enum class SplineType : int16_t { None = 0, QuadraticBSpline = 5, CubicBSpline = 6, Bezier = 8 };

enum class XClipFrameType : int32_t { None = 0, DisplayAndPlot = 1, DisplayNotPlot = 2 };

// The justification of a new multiline ($CMLJUST).
enum class VerticalAlignmentType : int32_t { Top = 0, Zero = 1, Bottom = 2 };

// The header map: every `$` variable in the order of the HEADER section, looked up by its
// exact name.
class HeaderMap {
public:
    size_t Count() const { return variables_.size(); }
    // The variable of a name (case-sensitive), or null.
    const CadSystemVariable *Find(const std::string &name) const;
    bool ContainsKey(const std::string &name) const { return Find(name) != nullptr; }
    // Key not found when absent.
    const CadSystemVariable &At(const std::string &name) const;
    std::vector<CadSystemVariable>::const_iterator begin() const { return variables_.begin(); }
    std::vector<CadSystemVariable>::const_iterator end() const { return variables_.end(); }
    const CadSystemVariable &operator[](size_t index) const { return variables_[index]; }

private:
    friend class CadHeader;
    std::vector<CadSystemVariable> variables_;
    std::shared_ptr<const std::map<std::string, size_t>> index_;
};

// The system variables of a document.
class CadHeader {
public:
    CadHeader() : CadHeader(ACadVersion::AC1032) {}
    explicit CadHeader(ACadVersion version);
    explicit CadHeader(CadDocument &document);

    CadDocument *Document() const { return document_; }
    void SetDocument(CadDocument *document) { document_ = document; }

    ACadVersion Version() const { return version_; }
    // Also sets MaintenanceVersion.
    void SetVersion(ACadVersion version);

    // A new map of every variable, in table order.
    static HeaderMap GetHeaderMap();
    // The variable's value as the property holds it; key not found for an unknown name.
    DxfValue GetValue(const std::string &name) const;
    // Group code to value (vector variables by component); none for an unknown name.
    std::optional<std::map<int32_t, DxfValue>> GetValues(const std::string &name) const;
    // Sets a variable from the values of its codes, in code order; key not found for an
    // unknown name.
    void SetValue(const std::string &name, const std::vector<DxfValue> &values);

    // The version's name ("AC1032").
    std::string ToString() const;

    // The variables, generated from the table.
#define OSTREL_HEADER_FIELD(Name, Codes, Prop, Getter, Type, Default, Flags)                   \
    Type Getter() const { return Prop##_; }                                                    \
    void Set##Prop(Type value) { Prop##_ = std::move(value); }
#define OSTREL_HEADER_LIMITED(Name, Codes, Prop, Getter, Type, Default, Flags)                 \
    Type Getter() const { return Prop##_; }                                                    \
    void Set##Prop(Type value);
#define OSTREL_HEADER_STYLE(Name, Codes, Prop, Getter, Type, StyleGetter, StyleSetter, Flags)  \
    Type Getter() const { return overrides_->StyleGetter(); }                                  \
    void Set##Prop(Type value) { overrides_->StyleSetter(std::move(value)); }
#define OSTREL_HEADER_UCS(Name, Codes, Prop, Getter, Type, Record, Member, Flags)              \
    Type Getter() const { return Record##_->Member(); }                                        \
    void Set##Prop(Type value) { Record##_->Set##Member(std::move(value)); }
#define OSTREL_HEADER_CUSTOM(Name, Codes, Prop, Getter, Type, Flags)                           \
    Type Getter() const;                                                                       \
    void Set##Prop(Type value);
#include "document/header_variables.inc"
#undef OSTREL_HEADER_FIELD
#undef OSTREL_HEADER_LIMITED
#undef OSTREL_HEADER_STYLE
#undef OSTREL_HEADER_UCS
#undef OSTREL_HEADER_CUSTOM

    // Values only the DWG header carries.
    uint8_t IntersectionDisplay() const { return intersectionDisplay_; }
    void SetIntersectionDisplay(uint8_t value) { intersectionDisplay_ = value; }
    bool LoadOLEObject() const { return loadOLEObject_; }
    void SetLoadOLEObject(bool value) { loadOLEObject_ = value; }
    Color ObscuredColor() const { return obscuredColor_; }
    void SetObscuredColor(Color value) { obscuredColor_ = value; }
    uint8_t ObscuredType() const { return obscuredType_; }
    void SetObscuredType(uint8_t value) { obscuredType_ = value; }
    int16_t StackedTextAlignment() const { return stackedTextAlignment_; }
    void SetStackedTextAlignment(int16_t value) { stackedTextAlignment_ = value; }
    int16_t StackedTextSizePercentage() const { return stackedTextSizePercentage_; }
    void SetStackedTextSizePercentage(int16_t value) { stackedTextSizePercentage_ = value; }
    // 0 to 2047.
    int16_t SurfaceIsolineCount() const { return surfaceIsolineCount_; }
    void SetSurfaceIsolineCount(int16_t value);
    // 0 to 100.
    int16_t TextQuality() const { return textQuality_; }
    void SetTextQuality(int16_t value);
    bool DIMSAV() const { return dimsav_; }
    void SetDIMSAV(bool value) { dimsav_ = value; }

    // The dimension variables of the header.
    std::shared_ptr<DimensionStyle> DimensionstyleOverrides() const { return overrides_; }

    std::shared_ptr<UCS> ModelSpaceUcs() const { return ModelSpaceUcs_; }
    void SetModelSpaceUcs(std::shared_ptr<UCS> ucs);
    std::shared_ptr<UCS> ModelSpaceUcsBase() const { return ModelSpaceUcsBase_; }
    void SetModelSpaceUcsBase(std::shared_ptr<UCS> ucs);
    std::shared_ptr<UCS> PaperSpaceUcs() const { return PaperSpaceUcs_; }
    void SetPaperSpaceUcs(std::shared_ptr<UCS> ucs);
    std::shared_ptr<UCS> PaperSpaceUcsBase() const { return PaperSpaceUcsBase_; }
    void SetPaperSpaceUcsBase(std::shared_ptr<UCS> ucs);

    // The current entries: with a document, the document's entry of the held name (key not
    // found when it has none); without one, the held object.
    std::shared_ptr<DimensionStyle> CurrentDimensionStyle() const;
    void SetCurrentDimensionStyle(std::shared_ptr<DimensionStyle> style);
    std::shared_ptr<Layer> CurrentLayer() const;
    void SetCurrentLayer(std::shared_ptr<Layer> layer);
    std::shared_ptr<document::LineType> CurrentLineType() const;
    void SetCurrentLineType(std::shared_ptr<document::LineType> lineType);
    std::shared_ptr<MLineStyle> CurrentMLineStyle() const;
    void SetCurrentMLineStyle(std::shared_ptr<MLineStyle> style);
    std::shared_ptr<TextStyle> CurrentTextStyle() const;
    void SetCurrentTextStyle(std::shared_ptr<TextStyle> style);
    std::shared_ptr<TextStyle> DimensionTextStyle() const;
    void SetDimensionTextStyle(std::shared_ptr<TextStyle> style);

private:
    CadDocument *document_ = nullptr;
    ACadVersion version_ = ACadVersion::AC1032;
    int16_t maintenanceVersion_ = 228;
    uint64_t handleSeed_ = 1;

    std::shared_ptr<DimensionStyle> overrides_;
    std::shared_ptr<UCS> ModelSpaceUcs_, ModelSpaceUcsBase_, PaperSpaceUcs_, PaperSpaceUcsBase_;
    std::shared_ptr<DimensionStyle> currentDimensionStyle_;
    std::shared_ptr<Layer> currentLayer_;
    std::shared_ptr<document::LineType> currentLineType_;
    std::shared_ptr<MLineStyle> currentMLineStyle_;
    std::shared_ptr<TextStyle> currentTextStyle_;
    std::shared_ptr<TextStyle> dimensionTextStyle_;

#define OSTREL_HEADER_FIELD(Name, Codes, Prop, Getter, Type, Default, Flags)                   \
    Type Prop##_ = Default;
#define OSTREL_HEADER_LIMITED OSTREL_HEADER_FIELD
#define OSTREL_HEADER_STYLE(...)
#define OSTREL_HEADER_UCS(...)
#define OSTREL_HEADER_CUSTOM(...)
#include "document/header_variables.inc"
#undef OSTREL_HEADER_FIELD
#undef OSTREL_HEADER_LIMITED
#undef OSTREL_HEADER_STYLE
#undef OSTREL_HEADER_UCS
#undef OSTREL_HEADER_CUSTOM

    uint8_t intersectionDisplay_ = 0;
    bool loadOLEObject_ = false;
    Color obscuredColor_;
    uint8_t obscuredType_ = 0;
    int16_t stackedTextAlignment_ = 1;
    int16_t stackedTextSizePercentage_ = 70;
    int16_t surfaceIsolineCount_ = 4;
    int16_t textQuality_ = 50;
    bool dimsav_ = false;
};

} // namespace ostrel::document
