// Entities whose shape is modeller (ACIS) data: bodies, regions, 3D solids and surfaces. The
// library keeps the data with its wireframe and silhouette records and never interprets it,
// so these entities neither transform nor have an extent.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/dxf_class.h"
#include "document/dxf_value.h"
#include "entities/entity.h"

namespace ostrel::entities {

// A 128-bit identifier, written in DXF as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct Guid {
    std::array<uint8_t, 16> Bytes{};

    // The braced form (Data1 to Data3 little-endian, as the text shows them).
    std::string ToString() const;
    // The braced or plain form; false for anything else.
    static bool TryParse(const std::string &text, Guid &out);
    bool operator==(const Guid &) const = default;
};

// The base of the modeller kinds (marker AcDbModelerGeometry, no entity name of its own).
class ModelerGeometry : public Entity {
public:
    // A wire of the wireframe: its points and its placement.
    struct Wire {
        uint8_t Type = 0;
        int32_t SelectionMarker = 0;
        document::Color Color = document::Color::ByBlock;
        int32_t AcisIndex = 0;
        std::vector<math::XYZ> Points;
        bool ApplyTransformPresent = false;
        math::XYZ XAxis{0, 0, 0};
        math::XYZ YAxis{0, 0, 0};
        math::XYZ ZAxis{0, 0, 0};
        math::XYZ Translation{0, 0, 0};
        double Scale = 0;
        bool HasRotation = false;
        bool HasReflection = false;
        bool HasShear = false;
    };

    // The outline of the body seen in one viewport.
    struct Silhouette {
        int64_t ViewportId = 0;
        math::XYZ ViewportTarget{0, 0, 0};
        math::XYZ ViewportDirectionFromTarget{0, 0, 0};
        math::XYZ ViewportUpDirection{0, 0, 0};
        bool ViewportPerspective = false;
        std::vector<Wire> Wires;
    };

    // "ACIS BinaryFile": the first bytes of binary modeller data.
    static const std::string &BinarySignature();

    int16_t ModelerFormatVersion() const { return modelerFormatVersion_; }
    void SetModelerFormatVersion(int16_t v) { modelerFormatVersion_ = v; }
    // The modeller data the DWG codec reads, or none.
    const std::optional<std::vector<uint8_t>> &AcisData() const { return acisData_; }
    void SetAcisData(std::optional<std::vector<uint8_t>> data) { acisData_ = std::move(data); }
    // The modeller data of DXF files, as text.
    const std::string &ProprietaryData() const { return proprietaryData_; }
    void SetProprietaryData(std::string data) { proprietaryData_ = std::move(data); }
    // Adds a line of the data at the end, with its line end.
    void AppendProprietaryLine(std::string_view line)
    {
        proprietaryData_.append(line);
        proprietaryData_.push_back('\n');
    }
    std::vector<Silhouette> &Silhouettes() { return silhouettes_; }
    const std::vector<Silhouette> &Silhouettes() const { return silhouettes_; }
    std::vector<Wire> &Wires() { return wires_; }
    const std::vector<Wire> &Wires() const { return wires_; }
    Guid GetGuid() const { return guid_; }
    void SetGuid(const Guid &guid) { guid_ = guid; }
    // The identifier as DXF text; text that is no identifier fails with format error.
    std::string GuidText() const { return guid_.ToString(); }
    void SetGuidText(const std::string &text);
    math::XYZ Point() const { return point_; }
    void SetPoint(const math::XYZ &p) { point_ = p; }

    bool HasWireframeData() const { return !wires_.empty() || !silhouettes_.empty(); }
    bool IsBinaryAcisData() const;
    // The modeller data as ASCII text; none when absent, empty or binary.
    std::optional<std::string> GetAcisText() const;

    std::string SubclassMarker() const override { return "AcDbModelerGeometry"; }

    // The modeller data is not transformed.
    void ApplyTransform(const math::Transform &) override {}
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox::Null; }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    ModelerGeometry() = default;
    ModelerGeometry(const ModelerGeometry &) = default;

private:
    int16_t modelerFormatVersion_ = 1;
    std::optional<std::vector<uint8_t>> acisData_;
    std::string proprietaryData_;
    std::vector<Silhouette> silhouettes_;
    std::vector<Wire> wires_;
    Guid guid_;
    math::XYZ point_{0, 0, 0};
};

// Declares a modeller kind: names, type and clone.
#define OSTREL_MODELER_KIND(Class, Base, Name, Type)                                          \
public:                                                                                        \
    Class() = default;                                                                         \
    std::string ObjectName() const override { return Name; }                                   \
    document::ObjectType GetObjectType() const override { return document::ObjectType::Type; } \
    std::string QualifiedName() const override { return "Ostrel.Entities." #Class; }           \
    std::shared_ptr<document::CadObject> Clone() const override                                \
    {                                                                                          \
        return std::shared_ptr<Class>(new Class(*this));                                       \
    }                                                                                          \
    static const document::ClassDescriptor &DxfDescriptor();                                   \
                                                                                               \
protected:                                                                                     \
    Class(const Class &) = default;

class CadBody : public ModelerGeometry {
    OSTREL_MODELER_KIND(CadBody, ModelerGeometry, "BODY", BODY)
};

class Region : public ModelerGeometry {
    OSTREL_MODELER_KIND(Region, ModelerGeometry, "REGION", REGION)
};

class Solid3D : public ModelerGeometry {
    OSTREL_MODELER_KIND(Solid3D, ModelerGeometry, "3DSOLID", SOLID3D)

public:
    std::string SubclassMarker() const override { return "AcDb3dSolid"; }
};

// A surface: isoline counts and the class record the writers list it under.
class Surface : public ModelerGeometry, public document::IDxfClassDefined {
    OSTREL_MODELER_KIND(Surface, ModelerGeometry, "SURFACE", UNLISTED)

public:
    std::string SubclassMarker() const override { return "AcDbSurface"; }
    int16_t UIsolines() const { return uIsolines_; }
    void SetUIsolines(int16_t n) { uIsolines_ = n; }
    int16_t VIsolines() const { return vIsolines_; }
    void SetVIsolines(int16_t n) { vIsolines_ = n; }

    // The groups of the kind's own subclass (after its marker), as a DXF file held them;
    // handle groups are not kept. Written back as they are.
    struct Group {
        int Code = 0;
        document::DxfValue Value;
    };
    std::vector<Group> &KindGroups() { return kindGroups_; }
    const std::vector<Group> &KindGroups() const { return kindGroups_; }

    // A new class record: "ObjectDBX Classes", number 500, the marker and entity name, DWG
    // version 26, an entity class, and the kind's proxy flags.
    std::shared_ptr<document::DxfClass> GetDxfClass() const override;

protected:
    virtual document::ProxyFlags surfaceProxyFlags() const
    {
        return static_cast<document::ProxyFlags>(4095);
    }

private:
    int16_t uIsolines_ = 0;
    int16_t vIsolines_ = 0;
    std::vector<Group> kindGroups_;
};

#define OSTREL_SURFACE_KIND(Class, Name, Marker, Flags)                                        \
    class Class : public Surface {                                                             \
        OSTREL_MODELER_KIND(Class, Surface, Name, UNLISTED)                                    \
                                                                                               \
    public:                                                                                    \
        std::string SubclassMarker() const override { return Marker; }                         \
                                                                                               \
    protected:                                                                                 \
        document::ProxyFlags surfaceProxyFlags() const override                                \
        {                                                                                      \
            return static_cast<document::ProxyFlags>(Flags);                                   \
        }                                                                                      \
    };

OSTREL_SURFACE_KIND(ExtrudedSurface, "EXTRUDEDSURFACE", "AcDbExtrudedSurface", 0)
OSTREL_SURFACE_KIND(LoftedSurface, "LOFTEDSURFACE", "AcDbLoftedSurface", 0)
OSTREL_SURFACE_KIND(NurbSurface, "NURBSURFACE", "AcDbNurbSurface", 4095)
OSTREL_SURFACE_KIND(PlaneSurface, "PLANESURFACE", "AcDbPlaneSurface", 4095)
OSTREL_SURFACE_KIND(RevolvedSurface, "REVOLVEDSURFACE", "AcDbRevolvedSurface", 0)
OSTREL_SURFACE_KIND(SweptSurface, "SWEPTSURFACE", "AcDbSweptSurface", 0)

#undef OSTREL_SURFACE_KIND
#undef OSTREL_MODELER_KIND

} // namespace ostrel::entities
