// Render materials (entries of "ACAD_MATERIAL") and visual styles (entries of
// "ACAD_VISUALSTYLE").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "document/color.h"
#include "document/dxf_class.h"
#include "document/non_graphical_object.h"
#include "document/table_entry.h"
#include "math/matrix.h"

namespace ostrel::document {

// The ambient, diffuse and specular colours of a Material each carry their own method, and all
// three start as Current.
enum class ColorMethod : uint8_t { Current = 0, Override = 1 };
// A map starts as UseImageFile while its file name starts as nullopt, so a new map has an image
// source but no name; code reading the name must expect that.
enum class MapSource : uint8_t { UseCurrentScene = 0, UseImageFile = 1, Procedural = 2 };
enum class ProjectionMethod : uint8_t { None = 0, Planar = 1, Box = 2, Cylinder = 3, Sphere = 4 };
enum class TilingMethod : uint8_t { None = 0, Tile = 1, Crop = 2, Clamp = 3 };
// Values are single bits, so ScaleMapper with IncludeCurrentBlock is 2 | 4 = 6. NoAutoTransform is
// a bit of its own (1), distinct from None (0), and is what every map starts with.
enum class AutoTransformMethodFlags : uint8_t {
    None = 0,
    NoAutoTransform = 1,
    ScaleMapper = 2,
    IncludeCurrentBlock = 4,
};
// One bit per channel. No operators are declared beside this scoped enum, so combining goes
// through casts to int32_t: UseDiffuse with UseBump is 1 | 16 = 17.
enum class MaterialChannelFlags : int32_t {
    None = 0,
    UseDiffuse = 1,
    UseSpecular = 2,
    UseReflection = 4,
    UseOpacity = 8,
    UseBump = 16,
    UseRefraction = 32,
    UseNormalMap = 64,
    // The union of the seven bits above, 1 + 2 + 4 + 8 + 16 + 32 + 64 = 127; a further channel bit
    // has to be added to this sum as well.
    UseAll = 127,
};
enum class MaterialIlluminationModel : int32_t { BlinnShader = 0, MetalShader = 1 };
enum class MaterialMode : int32_t { Realistic = 0, Advanced = 1 };

// The stored properties of one map channel of a material.
#define OSTREL_MATERIAL_MAP(Prefix)                                                           \
    OSTREL_PLAIN_PROPERTY(double, Prefix##MapBlendFactor, 1.0)                                 \
    OSTREL_PLAIN_PROPERTY(MapSource, Prefix##MapSource, MapSource::UseImageFile)               \
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, Prefix##MapFileName, std::nullopt)       \
    OSTREL_PLAIN_PROPERTY(ProjectionMethod, Prefix##ProjectionMethod, ProjectionMethod::Planar) \
    OSTREL_PLAIN_PROPERTY(TilingMethod, Prefix##TilingMethod, TilingMethod::Tile)              \
    OSTREL_PLAIN_PROPERTY(AutoTransformMethodFlags, Prefix##AutoTransform,                     \
                          AutoTransformMethodFlags::NoAutoTransform)                           \
    OSTREL_PLAIN_PROPERTY(math::Matrix4, Prefix##Matrix, math::Matrix4::Identity)

// Only the three colour factors are written by hand, because their setters check a range; the rest
// of the state comes from property macros. GetObjectType is not overridden, so the base class
// decides it, while GetDxfClass supplies the class definition.
class Material : public NonGraphicalObject, public IDxfClassDefined {
public:
    // Plain constants: a material constructed with one of these names gets the same property
    // defaults as one with another name.
    static constexpr const char *GlobalName = "Global";
    static constexpr const char *ByLayerName = "ByLayer";
    static constexpr const char *ByBlockName = "ByBlock";

    Material() = default;
    explicit Material(const std::string &name) { initName(name); }

    std::string ObjectName() const override { return "MATERIAL"; }
    std::string SubclassMarker() const override { return "AcDbMaterial"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.Material"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        // The copy constructor is protected, which std::make_shared cannot reach, so the object is
        // created with new inside the class.
        return std::shared_ptr<Material>(new Material(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        // The lookup key is "Material", which differs in case from the "MATERIAL" that ObjectName
        // returns; the two strings are not interchangeable.
        return GetDxfClassDefinition("Material");
    }

    // From 0 to 1.
    double AmbientColorFactor() const { return ambientColorFactor_; }
    // Defined in the .cpp file, which keeps the range-check header out of this one.
    void SetAmbientColorFactor(double value);
    double DiffuseColorFactor() const { return diffuseColorFactor_; }
    void SetDiffuseColorFactor(double value);
    double SpecularColorFactor() const { return specularColorFactor_; }
    void SetSpecularColorFactor(double value);

protected:
    // Memberwise, so a newly added property is cloned without further code. A member holding a
    // shared_ptr would, however, end up shared between original and clone and would need a
    // handwritten copy.
    Material(const Material &other) = default;

private:
    // The factors start at the upper end of their range. They are private so that outside code has
    // to pass the checking setters; initialisers and copying bypass the check.
    double ambientColorFactor_ = 1.0;
    double diffuseColorFactor_ = 1.0;
    double specularColorFactor_ = 1.0;

    // Each OSTREL_MATERIAL_MAP line expands to seven properties that begin with its prefix: Bump
    // gives BumpMapBlendFactor, BumpMapSource, BumpMapFileName, BumpProjectionMethod,
    // BumpTilingMethod, BumpAutoTransform and BumpMatrix. A property added to that macro therefore
    // appears in all six maps at once.
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, Description, std::nullopt)
    OSTREL_PLAIN_PROPERTY(document::ColorMethod, AmbientColorMethod, ColorMethod::Current)
    OSTREL_PLAIN_PROPERTY(Color, AmbientColor, Color())
    OSTREL_PLAIN_PROPERTY(document::ColorMethod, DiffuseColorMethod, ColorMethod::Current)
    OSTREL_PLAIN_PROPERTY(Color, DiffuseColor, Color())
    OSTREL_MATERIAL_MAP(Diffuse)
    OSTREL_PLAIN_PROPERTY(double, SpecularGlossFactor, 0.5)
    OSTREL_PLAIN_PROPERTY(document::ColorMethod, SpecularColorMethod, ColorMethod::Current)
    OSTREL_PLAIN_PROPERTY(Color, SpecularColor, Color())
    OSTREL_MATERIAL_MAP(Specular)
    OSTREL_MATERIAL_MAP(Reflection)
    OSTREL_PLAIN_PROPERTY(double, Opacity, 1.0)
    OSTREL_MATERIAL_MAP(Opacity)
    OSTREL_MATERIAL_MAP(Bump)
    OSTREL_PLAIN_PROPERTY(double, RefractionIndex, 1.0)
    OSTREL_MATERIAL_MAP(Refraction)
    OSTREL_PLAIN_PROPERTY(double, Translucence, 0.0)
    OSTREL_PLAIN_PROPERTY(double, SelfIllumination, 0.0)
    OSTREL_PLAIN_PROPERTY(double, Reflectivity, 0.0)
    OSTREL_PLAIN_PROPERTY(MaterialIlluminationModel, IlluminationModel,
                          MaterialIlluminationModel::BlinnShader)
    OSTREL_PLAIN_PROPERTY(MaterialChannelFlags, ChannelFlags, MaterialChannelFlags::UseDiffuse)
    OSTREL_PLAIN_PROPERTY(MaterialMode, Mode, MaterialMode::Realistic)
};

#undef OSTREL_MATERIAL_MAP

enum class FaceLightingModelType : int16_t { Invisible = 0, Visible = 1, Phong = 2, Gooch = 3 };
enum class FaceLightingQualityType : int16_t {
    NoLighting = 0,
    PerFaceLighting = 1,
    PerVertexLighting = 2,
};
// A single choice, not a set of bits: 3 is CustomColor, not ObjectColor combined with
// BackgroundColor.
enum class FaceColorMode : int16_t {
    NoColor = 0,
    ObjectColor = 1,
    BackgroundColor = 2,
    CustomColor = 3,
    Monochrome = 4,
    Tinted = 5,
    Desaturated = 6,
};
// The levels for opacity and specular are separate properties of VisualStyle, FaceOpacityLevel and
// FaceSpecularLevel, both starting at 0.0.
enum class FaceModifierType : int16_t { None = 0, Opacity = 1, Specular = 2 };
// Used by the property of the same name; VisualStyle also has EdgeStyle, a plain int32_t that is a
// different value.
enum class EdgeStyleModel : int32_t { NoEdges = 0, Isolines = 1, FacetEdges = 2 };

// How viewports display: faces, edges, lighting.
class VisualStyle : public NonGraphicalObject, public IDxfClassDefined {
public:
    // Only a name: constructing a style with it presets none of the properties below.
    static constexpr const char *DefaultName = "2dWireframe";

    VisualStyle() = default;
    explicit VisualStyle(const std::string &name) { initName(name); }

    std::string ObjectName() const override { return "VISUALSTYLE"; }
    std::string SubclassMarker() const override { return "AcDbVisualStyle"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.VisualStyle"; }
    std::shared_ptr<CadObject> Clone() const override
    {
        // Created with new for the same reason as in Material: the copy constructor is protected.
        return std::shared_ptr<VisualStyle>(new VisualStyle(*this));
    }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("VisualStyle");
    }

protected:
    // Copies member by member; the line types below are numbers rather than records, so they need
    // no rebinding in the copy.
    VisualStyle(const VisualStyle &other) = default;

    // Every property starts at zero, false, nullopt, a default Color or the enumerator with value
    // 0. The three properties named like their types (FaceColorMode, Color, EdgeStyleModel) use
    // OSTREL_GET_PROPERTY and spell the type with document::, which keeps the lookup on the
    // namespace's type. EdgeColor and the two edge line types are plain int32_t values, unlike the
    // neighbouring document::Color properties.
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, Description, std::nullopt)
    OSTREL_PLAIN_PROPERTY(int32_t, Type, 0)
    OSTREL_PLAIN_PROPERTY(FaceLightingModelType, FaceLightingModel,
                          FaceLightingModelType::Invisible)
    OSTREL_PLAIN_PROPERTY(FaceLightingQualityType, FaceLightingQuality,
                          FaceLightingQualityType::NoLighting)
    OSTREL_GET_PROPERTY(document::FaceColorMode, FaceColorMode, document::FaceColorMode::NoColor)
    OSTREL_PLAIN_PROPERTY(FaceModifierType, FaceModifiers, FaceModifierType::None)
    OSTREL_PLAIN_PROPERTY(double, FaceOpacityLevel, 0.0)
    OSTREL_PLAIN_PROPERTY(double, FaceSpecularLevel, 0.0)
    OSTREL_GET_PROPERTY(document::Color, Color, document::Color())
    OSTREL_PLAIN_PROPERTY(document::Color, FaceStyleMonoColor, document::Color())
    OSTREL_GET_PROPERTY(document::EdgeStyleModel, EdgeStyleModel,
                        document::EdgeStyleModel::NoEdges)
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeStyle, 0)
    OSTREL_PLAIN_PROPERTY(document::Color, EdgeIntersectionColor, document::Color())
    OSTREL_PLAIN_PROPERTY(document::Color, EdgeObscuredColor, document::Color())
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeObscuredLineType, 0)
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeIntersectionLineType, 0)
    OSTREL_PLAIN_PROPERTY(double, EdgeCreaseAngle, 0.0)
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeModifiers, 0)
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeColor, 0)
    OSTREL_PLAIN_PROPERTY(double, OpacityLevel, 0.0)
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeWidth, 0)
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeOverhang, 0)
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeJitter, 0)
    OSTREL_PLAIN_PROPERTY(document::Color, EdgeSilhouetteColor, document::Color())
    OSTREL_PLAIN_PROPERTY(int32_t, EdgeSilhouetteWidth, 0)
    OSTREL_PLAIN_PROPERTY(int16_t, HaloGap, 0)
    OSTREL_PLAIN_PROPERTY(int16_t, EdgeIsolineCount, 0)
    OSTREL_PLAIN_PROPERTY(int16_t, EdgeApplyStyleFlag, 0)
    OSTREL_PLAIN_PROPERTY(int32_t, DisplaySettings, 0)
    OSTREL_PLAIN_PROPERTY(double, Brightness, 0.0)
    OSTREL_PLAIN_PROPERTY(int16_t, ShadowType, 0)
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, RasterFile, std::nullopt)
    OSTREL_PLAIN_PROPERTY(bool, InternalFlag, false)
    OSTREL_PLAIN_PROPERTY(bool, PrecisionFlag, false)
};

} // namespace ostrel::document
