// Raster image and PDF underlay definitions, the image reactors, the document-wide raster
// and wipeout settings, spatial clip filters, geographic data and the objects of the
// architectural add-on that are carried as data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/dxf_class.h"
#include "document/held_reference.h"
#include "document/non_graphical_object.h"
#include "document/unit_style_format.h"
#include "math/matrix.h"
#include "math/vector.h"

namespace ostrel::document {

// Writes the overrides that differ between these classes only in their texts. #Class turns the
// class name into text, so GeoData yields Ostrel.Objects.GeoData. The macro ends in a protected
// section, so a class must write public: after it before declaring its public members. Its copy
// constructor also suppresses the implicit default one, which is why each class using it declares
// its own.
#define OSTREL_NGO_CLASS(Class, DxfName, Marker, DefinitionName)                              \
public:                                                                                        \
    std::string ObjectName() const override { return DxfName; }                                \
    std::string SubclassMarker() const override { return Marker; }                             \
    std::string QualifiedName() const override { return "Ostrel.Objects." #Class; }            \
    std::shared_ptr<CadObject> Clone() const override                                          \
    {                                                                                          \
        return std::shared_ptr<Class>(new Class(*this));                                       \
    }                                                                                          \
    std::shared_ptr<DxfClass> GetDxfClass() const override                                     \
    {                                                                                          \
        return GetDxfClassDefinition(DefinitionName);                                          \
    }                                                                                          \
                                                                                               \
protected:                                                                                     \
    Class(const Class &other) = default;

// The numbers have gaps: 1, 3 and 4 have no name. Convert a stored number by its value, not by its
// position in this list.
enum class ResolutionUnit : uint8_t { None = 0, Centimeters = 2, Inches = 5 };

// Describes one image file that image entities can share. The overrides come from the macro; the
// remaining state is plain stored values.
class ImageDefinition : public NonGraphicalObject, public IDxfClassDefined {
    OSTREL_NGO_CLASS(ImageDefinition, "IMAGEDEF", "AcDbRasterImageDef", "ImageDefinition")
public:
    ImageDefinition() = default;
    explicit ImageDefinition(const std::string &name) { initName(name); }

    // None means that no file name has been set, which differs from an empty one.
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, FileName, std::nullopt)
    // In pixels.
    OSTREL_GET_PROPERTY(math::XY, Size, (math::XY{0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XY, DefaultSize, (math::XY{1, 1}))
    OSTREL_PLAIN_PROPERTY(int32_t, ClassVersion, 0)
    OSTREL_PLAIN_PROPERTY(bool, IsLoaded, true)
    OSTREL_PLAIN_PROPERTY(ResolutionUnit, Units, ResolutionUnit::None)
};

// Links an image definition to one image that uses it.
class ImageDefinitionReactor : public NonGraphicalObject, public IDxfClassDefined {
    // Clone copies the weak pointer, so a cloned reactor still refers to the same image as its
    // source until SetImage is called.
    OSTREL_NGO_CLASS(ImageDefinitionReactor, "IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor",
                     "ImageDefinitionReactor")
public:
    ImageDefinitionReactor() = default;
    // The image becomes the owner and the Image.
    explicit ImageDefinitionReactor(const std::shared_ptr<CadObject> &image) : image_(image)
    {
        // The owner is set from the raw pointer and image_ from the shared one, so both name the
        // same object. A null image gives a null owner and an empty Image.
        SetOwner(image.get());
    }

    // The image served (held weakly: the image owns the reactor).
    std::shared_ptr<CadObject> Image() const { return image_.lock(); }
    // Changes only the weak link. Unlike the constructor it leaves the owner alone, so a reactor
    // moved to another image needs SetOwner as well.
    void SetImage(const std::shared_ptr<CadObject> &image) { image_ = image; }

private:
    // A shared pointer here would form a cycle with the owning image, and neither would be freed.
    // Once the image is gone, lock() returns null, so callers of Image() must test the result.
    std::weak_ptr<CadObject> image_;

    OSTREL_PLAIN_PROPERTY(int32_t, ClassVersion, 2)
};

enum class ImageDisplayQuality : int16_t { Draft = 0, High = 1 };

// Settings for the display of raster images in the whole drawing, not for one image. They are
// values only: changing them here does not alter any ImageDefinition.
class RasterVariables : public NonGraphicalObject, public IDxfClassDefined {
    OSTREL_NGO_CLASS(RasterVariables, "RASTERVARIABLES", "AcDbRasterVariables",
                     "RasterVariables")
public:
    RasterVariables() = default;

    // The version starts at 0 here but at 2 in ImageDefinitionReactor; each class has its own
    // numbering, so the defaults are not interchangeable.
    OSTREL_PLAIN_PROPERTY(int32_t, ClassVersion, 0)
    OSTREL_PLAIN_PROPERTY(bool, IsDisplayFrameShown, false)
    OSTREL_PLAIN_PROPERTY(ImageDisplayQuality, DisplayQuality, ImageDisplayQuality::High)
    OSTREL_PLAIN_PROPERTY(ImageUnits, Units, ImageUnits::Unitless)
};

enum class WipeoutFrameType : int32_t {
    NoDisplayOrPlotted = 0,
    DisplayAndPlotted = 1,
    DisplayNoPlotted = 2,
};

// Counterpart of RasterVariables for wipeouts, holding a single switch that starts off.
class WipeoutVariables : public NonGraphicalObject, public IDxfClassDefined {
    OSTREL_NGO_CLASS(WipeoutVariables, "WIPEOUTVARIABLES", "AcDbWipeoutVariables",
                     "WipeoutVariables")
public:
    WipeoutVariables() = default;

    OSTREL_PLAIN_PROPERTY(bool, DisplayImageFrame, false)
};

// The base of underlay definitions.
class UnderlayDefinition : public NonGraphicalObject {
public:
    // PdfUnderlayDefinition overrides this with the same text, so the marker stays the same
    // whichever level answers.
    std::string SubclassMarker() const override { return "AcDbUnderlayDefinition"; }

    std::optional<std::string> File() const { return file_; }
    // Takes the text by value and moves it in, so a caller that passes a temporary pays for no
    // copy. None clears the file.
    void SetFile(std::optional<std::string> file) { file_ = std::move(file); }

protected:
    // Both constructors are protected, so this class exists only as the base part of a concrete
    // definition; the copy constructor serves the derived class's Clone.
    UnderlayDefinition() = default;
    UnderlayDefinition(const UnderlayDefinition &other) = default;

private:
    std::optional<std::string> file_;
};

// Adds the page to the file held by the base. Clone copies both, since the copy constructor
// written by the macro runs the base's as well.
class PdfUnderlayDefinition : public UnderlayDefinition, public IDxfClassDefined {
    OSTREL_NGO_CLASS(PdfUnderlayDefinition, "PDFDEFINITION", "AcDbUnderlayDefinition",
                     "PdfUnderlayDefinition")
public:
    PdfUnderlayDefinition() = default;

    // None only until SetPage is first called; from then on a text is present, possibly empty. The
    // page is text, not a number, so no numeric check applies.
    std::optional<std::string> Page() const { return page_; }
    // None reads back as the empty text.
    void SetPage(std::optional<std::string> page) { page_ = page ? std::move(page) : ""; }

private:
    std::optional<std::string> page_;
};

// The base of clip filters of block references.
class Filter : public NonGraphicalObject {
public:
    std::string SubclassMarker() const override { return "AcDbFilter"; }

protected:
    // Protected for the same reason as in UnderlayDefinition: a bare filter is not meant to be
    // created, only a derived one.
    Filter() = default;
    explicit Filter(const std::string &name) { initName(name); }
    Filter(const Filter &other) = default;
};

// Clips a block reference to a boundary, with optional front and back planes. Each plane has a
// switch and a distance that are stored apart, so setting a distance does not turn its plane on.
class SpatialFilter : public Filter, public IDxfClassDefined {
    OSTREL_NGO_CLASS(SpatialFilter, "SPATIAL_FILTER", "AcDbSpatialFilter", "SpatialFilter")
public:
    SpatialFilter() = default;
    explicit SpatialFilter(const std::string &name) : Filter(name) {}

    // Returns the list itself, so callers add and remove points in place. Nothing checks the
    // number of points or their order, and references to single points go stale when the list
    // grows.
    std::vector<math::XY> &BoundaryPoints() { return boundaryPoints_; }
    const std::vector<math::XY> &BoundaryPoints() const { return boundaryPoints_; }

private:
    std::vector<math::XY> boundaryPoints_;

    // Defaults such as math::XYZ{0, 0, 1} stand in parentheses because the preprocessor splits
    // macro arguments at commas inside braces, though not inside parentheses. The two transforms
    // below are separate values that both start as the identity: setting one does not compute the
    // other, so code that changes InsertTransform must also set its inverse.
    OSTREL_PLAIN_PROPERTY(math::XYZ, Normal, (math::XYZ{0, 0, 1}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, Origin, (math::XYZ{0, 0, 1}))
    OSTREL_PLAIN_PROPERTY(bool, DisplayBoundary, false)
    OSTREL_PLAIN_PROPERTY(bool, ClipFrontPlane, false)
    OSTREL_PLAIN_PROPERTY(bool, ClipBackPlane, false)
    OSTREL_PLAIN_PROPERTY(double, FrontDistance, 0.0)
    OSTREL_PLAIN_PROPERTY(double, BackDistance, 0.0)
    OSTREL_PLAIN_PROPERTY(math::Matrix4, InsertTransform, math::Matrix4::Identity)
    OSTREL_PLAIN_PROPERTY(math::Matrix4, InverseInsertTransform, math::Matrix4::Identity)
};

// The numbers are format versions counted from 1, not years: R2010 is 2.
enum class GeoDataVersion : int32_t { R2009 = 1, R2010 = 2, R2013 = 3 };
enum class DesignCoordinatesType : int16_t {
    Unknown = 0,
    LocalGrid = 1,
    ProjectedGrid = 2,
    Geographic = 3,
};
// Counts from 1, so None is 1 and a zero-filled value matches no name here. Initialise with the
// name, as GeoData does.
enum class ScaleEstimationType : int32_t {
    None = 1,
    UserSpecifiedScaleFactor = 2,
    GridScaleAtReferencePoint = 3,
    Prismodial = 4,
};

// The geographic location of a drawing.
class GeoData : public NonGraphicalObject, public IDxfClassDefined {
    OSTREL_NGO_CLASS(GeoData, "GEODATA", "AcDbGeoData", "GeoData")
public:
    // Pairs a position in one coordinate system with its position in the other, so the two must be
    // changed together.
    struct GeoMeshPoint {
        math::XY Source{0, 0};
        math::XY Destination{0, 0};
        // "src:{Source} dest:{Destination}".
        std::string ToString() const
        {
            return "src:" + Source.ToString() + " dest:" + Destination.ToString();
        }
    };
    // Three corner indexes of one mesh face. They are plain numbers, so removing or reordering
    // points does not adjust them, and nothing here checks them against the size of the point
    // list.
    struct GeoMeshFace {
        int32_t Index1 = 0, Index2 = 0, Index3 = 0;
    };

    GeoData() = default;

    std::shared_ptr<BlockRecord> HostBlock() const { return hostBlock_.Get(); }
    // Never null; in a document the document's own record of that name.
    void SetHostBlock(std::shared_ptr<BlockRecord> block);

    // Re-registers the current host with the new document's table, which may exchange it for that
    // document's record of the same name. Without a host only the base step runs.
    void AssignDocument(CadDocument &document) override;
    // Drops the registration in the table, then holds the host again outside the document, so
    // HostBlock() still answers after the object has been detached.
    void UnassignDocument() override;

    // Gives direct access to the stored list; the const overload serves readers. Points and Faces
    // are two independent lists, so an edit to one needs a matching edit to the other.
    std::vector<GeoMeshPoint> &Points() { return points_; }
    const std::vector<GeoMeshPoint> &Points() const { return points_; }
    std::vector<GeoMeshFace> &Faces() { return faces_; }
    const std::vector<GeoMeshFace> &Faces() const { return faces_; }

private:
    // The host record: weakly while it is a record of this object's document (the location
    // sits in its host's extension dictionary).
    std::shared_ptr<BlockRecord> point(std::shared_ptr<BlockRecord> block);

    // Each Hold call passes the current Document(), by which the reference can be weak inside the
    // document and strong outside it. After a change of document it must be held again, as
    // AssignDocument and UnassignDocument do; a strong reference left in place could form a cycle
    // with the host that owns this object.
    HeldReference<BlockRecord> hostBlock_;
    std::vector<GeoMeshPoint> points_;
    std::vector<GeoMeshFace> faces_;

    // A new object describes a neutral placement: north along +Y, up along +Z, metres in both
    // directions with a scale of 1, and no scale estimation. The unit and its scale are separate
    // values, so changing HorizontalUnits does not convert HorizontalUnitScale.
    OSTREL_PLAIN_PROPERTY(GeoDataVersion, Version, GeoDataVersion::R2013)
    OSTREL_PLAIN_PROPERTY(DesignCoordinatesType, CoordinatesType, DesignCoordinatesType::LocalGrid)
    OSTREL_PLAIN_PROPERTY(math::XYZ, DesignPoint, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, ReferencePoint, (math::XYZ{0, 0, 0}))
    OSTREL_PLAIN_PROPERTY(math::XY, NorthDirection, (math::XY{0, 1}))
    OSTREL_PLAIN_PROPERTY(math::XYZ, UpDirection, (math::XYZ{0, 0, 1}))
    OSTREL_PLAIN_PROPERTY(double, HorizontalUnitScale, 1.0)
    OSTREL_PLAIN_PROPERTY(double, VerticalUnitScale, 1.0)
    OSTREL_PLAIN_PROPERTY(UnitsType, HorizontalUnits, UnitsType::Meters)
    OSTREL_PLAIN_PROPERTY(UnitsType, VerticalUnits, UnitsType::Meters)
    OSTREL_PLAIN_PROPERTY(ScaleEstimationType, ScaleEstimationMethod, ScaleEstimationType::None)
    OSTREL_PLAIN_PROPERTY(double, UserSpecifiedScaleFactor, 0.0)
    OSTREL_PLAIN_PROPERTY(bool, EnableSeaLevelCorrection, false)
    OSTREL_PLAIN_PROPERTY(double, SeaLevelElevation, 0.0)
    OSTREL_PLAIN_PROPERTY(double, CoordinateProjectionRadius, 0.0)
    OSTREL_PLAIN_PROPERTY(std::string, CoordinateSystemDefinition, {})
    OSTREL_PLAIN_PROPERTY(std::string, GeoRssTag, {})
    OSTREL_PLAIN_PROPERTY(std::string, ObservationFromTag, {})
    OSTREL_PLAIN_PROPERTY(std::string, ObservationToTag, {})
    OSTREL_PLAIN_PROPERTY(std::string, ObservationCoverageTag, {})
};

#undef OSTREL_NGO_CLASS

// Differs from the earlier macro in three ways: it declares the default constructor itself, puts
// AEC into the qualified name, as in Ostrel.Objects.AEC.AecWallStyle, and has no GetDxfClass,
// because these classes do not derive from IDxfClassDefined. It too ends in a protected section.
#define OSTREL_AEC_CLASS(Class, DxfName, Marker)                                              \
public:                                                                                        \
    Class() = default;                                                                         \
    std::string ObjectName() const override { return DxfName; }                                \
    std::string SubclassMarker() const override { return Marker; }                             \
    std::string QualifiedName() const override { return "Ostrel.Objects.AEC." #Class; }        \
    std::shared_ptr<CadObject> Clone() const override                                          \
    {                                                                                          \
        return std::shared_ptr<Class>(new Class(*this));                                       \
    }                                                                                          \
                                                                                               \
protected:                                                                                     \
    Class(const Class &other) = default;

// Carries the add-on's content as bytes without interpreting them; only the version and
// description are separate values, and editing those does not change the bytes.
class AecCleanupGroup : public NonGraphicalObject {
    OSTREL_AEC_CLASS(AecCleanupGroup, "AEC_CLEANUP_GROUP_DEF", "AecDbCleanupGroupDef")
public:
    explicit AecCleanupGroup(const std::string &name) { initName(name); }
    // Version and Description always have a value, while RawData can be none, which is distinct
    // from a present but empty byte list.
    OSTREL_PLAIN_PROPERTY(int32_t, Version, 0)
    OSTREL_PLAIN_PROPERTY(std::string, Description, {})
    OSTREL_PLAIN_PROPERTY(std::optional<std::vector<uint8_t>>, RawData, std::nullopt)
};

// Has the same stored values as AecCleanupGroup but no common base beyond NonGraphicalObject, so a
// change to the shared set has to be made in both classes.
class AecWallStyle : public NonGraphicalObject {
    OSTREL_AEC_CLASS(AecWallStyle, "AEC_WALL_STYLE", "AecDbWallStyle")
public:
    explicit AecWallStyle(const std::string &name) { initName(name); }
    OSTREL_PLAIN_PROPERTY(int32_t, Version, 0)
    OSTREL_PLAIN_PROPERTY(std::string, Description, {})
    OSTREL_PLAIN_PROPERTY(std::optional<std::vector<uint8_t>>, RawData, std::nullopt)
};

// Unlike the two classes above, it has no constructor that takes a name.
class AecBinRecord : public NonGraphicalObject {
    OSTREL_AEC_CLASS(AecBinRecord, "BINRECORD", "BinRecord")
public:
    // BinaryData is a plain list that starts empty, so here no data and empty data are the same
    // state, unlike the optional RawData above.
    OSTREL_PLAIN_PROPERTY(int32_t, Version, 0)
    OSTREL_PLAIN_PROPERTY(std::vector<uint8_t>, BinaryData, {})
    // A text of its own, not the object's name.
    OSTREL_PLAIN_PROPERTY(std::optional<std::string>, RecordName, std::nullopt)
};

#undef OSTREL_AEC_CLASS

} // namespace ostrel::document
