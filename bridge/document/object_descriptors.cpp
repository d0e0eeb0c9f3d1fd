// The DXF descriptions of the dictionaries and the other non-graphical objects, in
// declaration order, bound to the objects' members.
#include "document/object_descriptors.h"

#include "document/annotation_objects.h"
#include "document/cad_dictionary.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/raster_objects.h"

namespace ostrel::document {

namespace {

using K = DxfValueKind;
using R = DxfReferenceType;
using NGO = NonGraphicalObject;

// Short names for the tables below, undefined again after the last one. A row's name string is
// made from the member name, so renaming a member also renames its row.
#define OSTREL_ROW OSTREL_PROPERTY_ROW
// For members read through GetX instead of X; the row's name still leaves out the "Get". (VS,
// Color, ...) becomes {"Color", ..., Accessor<&VS::GetColor, &VS::SetColor>()}. The ## before
// __VA_ARGS__ drops the comma when no type name follows. The preprocessor splits arguments at
// commas inside braces, so a list of several codes has to be passed in parentheses as
// (CodeList{62, 63}), while a single {73} can stand bare.
#define OSTREL_GET_ROW(Class, Prop, Kind, Codes, Ref, ...)                                     \
    {#Prop, Kind, Codes, Ref, Accessor<&Class::Get##Prop, &Class::Set##Prop>(), ##__VA_ARGS__}

// Codes have a meaning only within one table: 280 is the owner flag here but the cloning flags in
// an extended record, where the dictionary uses 281. The spelling ClonningFlags follows the
// member, so the two classes also have different row names for it. EntryNames has a getter and no
// setter, and EntryHandles has no accessor at all, so entries cannot be set through these rows.
const PropertyDescriptor kDictionaryProperties[] = {
    OSTREL_ROW(CadDictionary, ClonningFlags, K::Enum, {281}, R::None, "DictionaryCloningFlags"),
    OSTREL_ROW(CadDictionary, HardOwnerFlag, K::Bool, {280}, R::None),
    {"EntryNames", K::Sequence, {3}, R::None, Accessor<&CadDictionary::EntryNames>()},
    {"EntryHandles", K::Sequence, {350}, R::Handle},
};

// Holds just what this class adds. The codes 281, 280, 3 and 350 come from the dictionary's table,
// since its descriptor is named as the base.
const PropertyDescriptor kDictionaryWithDefaultProperties[] = {
    OSTREL_ROW(CadDictionaryWithDefault, DefaultEntry, K::Object, {340}, R::Handle, "CadObject"),
};

// The value is text whatever the variable means: the wipeout frame default, for one, is stored as
// "1".
const PropertyDescriptor kDictionaryVariableProperties[] = {
    OSTREL_ROW(DictionaryVariable, Value, K::String, {1}, R::None),
    OSTREL_ROW(DictionaryVariable, ObjectSchemaNumber, K::Int32, {280}, R::None),
};

// The entries of a record have no row, because each one brings its own code and no fixed list
// could name them.
const PropertyDescriptor kXRecordProperties[] = {
    OSTREL_ROW(XRecord, CloningFlags, K::Enum, {280}, R::None, "DictionaryCloningFlags"),
};

// ClassNumber and DrawingFormat are bound to a getter alone, so they can be read but not set
// through the table.
const PropertyDescriptor kProxyObjectProperties[] = {
    OSTREL_ROW(ProxyObject, BinaryData, K::Bytes, {310}, R::None),
    OSTREL_ROW(ProxyObject, Data, K::Bytes, {311}, R::None),
    OSTREL_ROW(ProxyObject, ProxyClassId, K::Int32, {90}, R::None),
    OSTREL_ROW(ProxyObject, OriginalDataFormatDxf, K::Bool, {70}, R::None),
    {"ClassNumber", K::Int32, {91}, R::None, Accessor<&ProxyObject::ClassNumber>()},
    {"DrawingFormat", K::Int32, {95}, R::None, Accessor<&ProxyObject::DrawingFormat>()},
};

// Makes the seven rows that each texture map of a material has. The numbers are matched by
// position alone, so two swapped ones still compile. (Diffuse, 42, 72, 3, 73, 74, 75, 43) gives
// DiffuseMapBlendFactor 42, DiffuseMapSource 72, DiffuseMapFileName 3, DiffuseProjectionMethod 73,
// DiffuseTilingMethod 74, DiffuseAutoTransform 75 and DiffuseMatrix 43. The matrix row has no
// accessor, so it describes the code without reaching the value. No comma ends the macro; the
// place of use supplies it.
#define OSTREL_MAP_ROWS(Prefix, Blend, Source, File, Projection, Tiling, Auto, Matrix)          \
    OSTREL_ROW(Material, Prefix##MapBlendFactor, K::Double, {Blend}, R::None),                 \
        OSTREL_ROW(Material, Prefix##MapSource, K::Enum, {Source}, R::None, "MapSource"),      \
        OSTREL_ROW(Material, Prefix##MapFileName, K::String, {File}, R::None),                 \
        OSTREL_ROW(Material, Prefix##ProjectionMethod, K::Enum, {Projection}, R::None,         \
                   "ProjectionMethod"),                                                        \
        OSTREL_ROW(Material, Prefix##TilingMethod, K::Enum, {Tiling}, R::None, "TilingMethod"), \
        OSTREL_ROW(Material, Prefix##AutoTransform, K::Enum, {Auto}, R::None,                  \
                   "AutoTransformMethodFlags"),                                                \
        {#Prefix "Matrix", K::Other, {Matrix}, R::None}

// Name is listed per class, bound to the base class methods, because its code differs: 1 here, 2
// for a multiline style, 300 for a scale. The numbers of the maps cannot be worked out from one
// another. DXF ties the type of a value to the range of its code, so the integer codes jump from
// 79 to 170 and from 179 to 270, and the doubles from 49 to 140. The file names go 3, 4, 6 because
// 5 is the code of an object's handle.
const PropertyDescriptor kMaterialProperties[] = {
    {"Name", K::String, {1}, R::None, Accessor<&NGO::Name, &NGO::SetName>()},
    OSTREL_ROW(Material, Description, K::String, {2}, R::None),
    OSTREL_ROW(Material, AmbientColorMethod, K::Enum, {70}, R::None, "ColorMethod"),
    OSTREL_ROW(Material, AmbientColorFactor, K::Double, {40}, R::None),
    OSTREL_ROW(Material, AmbientColor, K::Color, {90}, R::None),
    OSTREL_ROW(Material, DiffuseColorMethod, K::Enum, {71}, R::None, "ColorMethod"),
    OSTREL_ROW(Material, DiffuseColorFactor, K::Double, {41}, R::None),
    OSTREL_ROW(Material, DiffuseColor, K::Color, {91}, R::None),
    OSTREL_MAP_ROWS(Diffuse, 42, 72, 3, 73, 74, 75, 43),
    OSTREL_ROW(Material, SpecularGlossFactor, K::Double, {44}, R::None),
    OSTREL_ROW(Material, SpecularColorMethod, K::Enum, {76}, R::None, "ColorMethod"),
    OSTREL_ROW(Material, SpecularColorFactor, K::Double, {45}, R::None),
    OSTREL_ROW(Material, SpecularColor, K::Color, {92}, R::None),
    OSTREL_MAP_ROWS(Specular, 46, 77, 4, 78, 79, 170, 47),
    OSTREL_MAP_ROWS(Reflection, 48, 171, 6, 172, 173, 174, 49),
    OSTREL_ROW(Material, Opacity, K::Double, {140}, R::None),
    OSTREL_MAP_ROWS(Opacity, 141, 175, 7, 176, 177, 178, 142),
    OSTREL_MAP_ROWS(Bump, 143, 179, 8, 270, 271, 272, 144),
    OSTREL_ROW(Material, RefractionIndex, K::Double, {145}, R::None),
    OSTREL_MAP_ROWS(Refraction, 146, 273, 9, 274, 275, 276, 147),
    OSTREL_ROW(Material, Translucence, K::Double, {148}, R::None),
    OSTREL_ROW(Material, SelfIllumination, K::Double, {149}, R::None),
    OSTREL_ROW(Material, Reflectivity, K::Double, {468}, R::None),
    OSTREL_ROW(Material, IlluminationModel, K::Enum, {93}, R::None, "MaterialIlluminationModel"),
    OSTREL_ROW(Material, ChannelFlags, K::Enum, {94}, R::None, "MaterialChannelFlags"),
    OSTREL_ROW(Material, Mode, K::Enum, {282}, R::None, "MaterialMode"),
};
#undef OSTREL_MAP_ROWS

using VS = VisualStyle;
// The rows follow the declaration order, not the codes. Color is one property with two codes, 62
// and 63. EdgeColor is a plain Int32, unlike the other edge colors, and the line types are
// integers too, not handles to line type records. For enums the last string names the enum type,
// which can differ from the property: FaceLightingModel is a FaceLightingModelType.
const PropertyDescriptor kVisualStyleProperties[] = {
    OSTREL_ROW(VS, Description, K::String, {2}, R::None),
    OSTREL_ROW(VS, Type, K::Int32, {70}, R::None),
    OSTREL_ROW(VS, FaceLightingModel, K::Enum, {71}, R::None, "FaceLightingModelType"),
    OSTREL_ROW(VS, FaceLightingQuality, K::Enum, {72}, R::None, "FaceLightingQualityType"),
    OSTREL_GET_ROW(VS, FaceColorMode, K::Enum, {73}, R::None, "FaceColorMode"),
    OSTREL_ROW(VS, FaceModifiers, K::Enum, {90}, R::None, "FaceModifierType"),
    OSTREL_ROW(VS, FaceOpacityLevel, K::Double, {40}, R::None),
    OSTREL_ROW(VS, FaceSpecularLevel, K::Double, {41}, R::None),
    OSTREL_GET_ROW(VS, Color, K::Color, (CodeList{62, 63}), R::None),
    OSTREL_ROW(VS, FaceStyleMonoColor, K::Color, {421}, R::None),
    OSTREL_GET_ROW(VS, EdgeStyleModel, K::Enum, {74}, R::None, "EdgeStyleModel"),
    OSTREL_ROW(VS, EdgeStyle, K::Int32, {91}, R::None),
    OSTREL_ROW(VS, EdgeIntersectionColor, K::Color, {64}, R::None),
    OSTREL_ROW(VS, EdgeObscuredColor, K::Color, {65}, R::None),
    OSTREL_ROW(VS, EdgeObscuredLineType, K::Int32, {75}, R::None),
    OSTREL_ROW(VS, EdgeIntersectionLineType, K::Int32, {175}, R::None),
    OSTREL_ROW(VS, EdgeCreaseAngle, K::Double, {42}, R::None),
    OSTREL_ROW(VS, EdgeModifiers, K::Int32, {92}, R::None),
    OSTREL_ROW(VS, EdgeColor, K::Int32, {66}, R::None),
    OSTREL_ROW(VS, OpacityLevel, K::Double, {43}, R::None),
    OSTREL_ROW(VS, EdgeWidth, K::Int32, {76}, R::None),
    OSTREL_ROW(VS, EdgeOverhang, K::Int32, {77}, R::None),
    OSTREL_ROW(VS, EdgeJitter, K::Int32, {78}, R::None),
    OSTREL_ROW(VS, EdgeSilhouetteColor, K::Color, {67}, R::None),
    OSTREL_ROW(VS, EdgeSilhouetteWidth, K::Int32, {79}, R::None),
    OSTREL_ROW(VS, HaloGap, K::Int16, {170}, R::None),
    OSTREL_ROW(VS, EdgeIsolineCount, K::Int16, {171}, R::None),
    OSTREL_ROW(VS, EdgeApplyStyleFlag, K::Int16, {174}, R::None),
    OSTREL_ROW(VS, DisplaySettings, K::Int32, {93}, R::None),
    OSTREL_ROW(VS, Brightness, K::Double, {44}, R::None),
    OSTREL_ROW(VS, ShadowType, K::Int16, {173}, R::None),
    OSTREL_ROW(VS, RasterFile, K::String, {1}, R::None),
    OSTREL_ROW(VS, InternalFlag, K::Bool, {291}, R::None),
    OSTREL_ROW(VS, PrecisionFlag, K::Bool, {290}, R::None),
};

// The two angles are marked IsAngle to set them apart from plain doubles; EdgeCreaseAngle of a
// visual style has no such mark. Code 71 holds the number of elements, and 49, 62 and 6 repeat for
// each one, so a style of three elements has 71 with 3 and then three such groups. Code 62 is thus
// both the fill color and a part of each element, and only its place before or after the count
// tells which.
const PropertyDescriptor kMLineStyleProperties[] = {
    {"Name", K::String, {2}, R::None, Accessor<&NGO::Name, &NGO::SetName>()},
    OSTREL_ROW(MLineStyle, Description, K::String, {3}, R::None),
    OSTREL_ROW(MLineStyle, Flags, K::Enum, {70}, R::None, "MLineStyleFlags"),
    OSTREL_ROW(MLineStyle, FillColor, K::Color, {62}, R::None),
    OSTREL_ROW(MLineStyle, StartAngle, K::Double, {51}, R::IsAngle),
    OSTREL_ROW(MLineStyle, EndAngle, K::Double, {52}, R::IsAngle),
    {"Elements", K::Sequence, {71}, R::Count, Accessor<&MLineStyle::Elements>(), "Element",
     {49, 62, 6}},
};

// The default scale "1:50" has 1 under 140, 50 under 141 and a false unit flag; "10:1" has 10 and
// 1.
const PropertyDescriptor kScaleProperties[] = {
    {"Name", K::String, {300}, R::None, Accessor<&NGO::Name, &NGO::SetName>()},
    OSTREL_ROW(Scale, PaperUnits, K::Double, {140}, R::None),
    OSTREL_ROW(Scale, DrawingUnits, K::Double, {141}, R::None),
    OSTREL_ROW(Scale, IsUnitScale, K::Bool, {290}, R::None),
};

// A group's own name has no row, and code 300, the name in a scale, is the description here.
// IsUnnamed has no setter. Entities has neither a code nor a count of its own: its items are
// handles under 340, one for each entity, so a reader learns the end of the list from the next
// different code.
const PropertyDescriptor kGroupProperties[] = {
    OSTREL_ROW(Group, Description, K::String, {300}, R::None),
    {"IsUnnamed", K::Bool, {70}, R::None, Accessor<&Group::IsUnnamed>()},
    OSTREL_ROW(Group, Selectable, K::Bool, {71}, R::None),
    {"Entities", K::Sequence, {}, R::None, {}, "Entity", {340}, R::Handle},
};

// Describes just the link to the block record; the sort order itself has no row.
const PropertyDescriptor kSortEntitiesTableProperties[] = {
    OSTREL_ROW(SortEntitiesTable, BlockOwner, K::NamedObject, {330}, R::Handle, "BlockRecord"),
};

// A point takes one code per coordinate, X first: a size of 640 by 480 is 640 under 10 and 480
// under 20.
const PropertyDescriptor kImageDefinitionProperties[] = {
    OSTREL_ROW(ImageDefinition, FileName, K::String, {1}, R::None),
    OSTREL_GET_ROW(ImageDefinition, Size, K::XY, (CodeList{10, 20}), R::None),
    OSTREL_ROW(ImageDefinition, DefaultSize, K::XY, (CodeList{11, 21}), R::None),
    OSTREL_ROW(ImageDefinition, ClassVersion, K::Int32, {90}, R::None),
    OSTREL_ROW(ImageDefinition, IsLoaded, K::Bool, {280}, R::None),
    OSTREL_ROW(ImageDefinition, Units, K::Enum, {281}, R::None, "ResolutionUnit"),
};

// Code 330 also gives the owner among the codes common to DXF objects; the one meant here is the
// one after the subclass marker.
const PropertyDescriptor kImageDefinitionReactorProperties[] = {
    OSTREL_ROW(ImageDefinitionReactor, ClassVersion, K::Int32, {90}, R::None),
    OSTREL_ROW(ImageDefinitionReactor, Image, K::Object, {330}, R::Handle, "RasterImage"),
};

// Units is an ImageUnits here but a ResolutionUnit in the image definition, so the values of the
// two must not be exchanged.
const PropertyDescriptor kRasterVariablesProperties[] = {
    OSTREL_ROW(RasterVariables, ClassVersion, K::Int32, {90}, R::None),
    OSTREL_ROW(RasterVariables, IsDisplayFrameShown, K::Bool, {70}, R::None),
    OSTREL_ROW(RasterVariables, DisplayQuality, K::Enum, {71}, R::None, "ImageDisplayQuality"),
    OSTREL_ROW(RasterVariables, Units, K::Enum, {72}, R::None, "ImageUnits"),
};

// This 70 and the one of the raster variables are told apart by the subclass marker they follow.
const PropertyDescriptor kWipeoutVariablesProperties[] = {
    OSTREL_ROW(WipeoutVariables, DisplayImageFrame, K::Bool, {70}, R::None),
};

// Kept apart from the page so that other kinds of underlay definition can share it through the
// base descriptor.
const PropertyDescriptor kUnderlayDefinitionProperties[] = {
    OSTREL_ROW(UnderlayDefinition, File, K::String, {1}, R::None),
};

// The page is text, not a number. With the base class writing no marker of its own, this 2 and the
// file's 1 both belong under "AcDbUnderlayDefinition".
const PropertyDescriptor kPdfUnderlayDefinitionProperties[] = {
    OSTREL_ROW(PdfUnderlayDefinition, Page, K::String, {2}, R::None),
};

// A boundary of four points has 70 with 4 and then four pairs of 10 and 20. The row has no
// accessor, so the points cannot be reached through the table. The base descriptor, for Filter,
// has a marker but no rows.
const PropertyDescriptor kSpatialFilterProperties[] = {
    {"BoundaryPoints", K::Sequence, {70}, R::Count, {}, "XY", {10, 20}},
    OSTREL_ROW(SpatialFilter, Normal, K::XYZ, (CodeList{210, 220, 230}), R::None),
    OSTREL_ROW(SpatialFilter, Origin, K::XYZ, (CodeList{11, 21, 31}), R::None),
    OSTREL_ROW(SpatialFilter, DisplayBoundary, K::Bool, {71}, R::None),
    OSTREL_ROW(SpatialFilter, ClipFrontPlane, K::Bool, {72}, R::None),
    OSTREL_ROW(SpatialFilter, ClipBackPlane, K::Bool, {73}, R::None),
    OSTREL_ROW(SpatialFilter, FrontDistance, K::Double, {40}, R::None),
    OSTREL_ROW(SpatialFilter, BackDistance, K::Double, {41}, R::None),
};

// Points and Faces give only the code of their count and the type of an item. With no accessor and
// no item codes, the layout of a mesh point or face cannot be learned from here.
const PropertyDescriptor kGeoDataProperties[] = {
    OSTREL_ROW(GeoData, Version, K::Enum, {90}, R::None, "GeoDataVersion"),
    OSTREL_ROW(GeoData, CoordinatesType, K::Enum, {70}, R::None, "DesignCoordinatesType"),
    OSTREL_ROW(GeoData, DesignPoint, K::XYZ, (CodeList{10, 20, 30}), R::None),
    OSTREL_ROW(GeoData, ReferencePoint, K::XYZ, (CodeList{11, 21, 31}), R::None),
    OSTREL_ROW(GeoData, NorthDirection, K::XY, (CodeList{12, 22}), R::None),
    OSTREL_ROW(GeoData, UpDirection, K::XYZ, (CodeList{210, 220, 230}), R::None),
    OSTREL_ROW(GeoData, HorizontalUnitScale, K::Double, {41}, R::None),
    OSTREL_ROW(GeoData, VerticalUnitScale, K::Double, {40}, R::None),
    OSTREL_ROW(GeoData, HorizontalUnits, K::Enum, {91}, R::None, "UnitsType"),
    OSTREL_ROW(GeoData, VerticalUnits, K::Enum, {92}, R::None, "UnitsType"),
    OSTREL_ROW(GeoData, ScaleEstimationMethod, K::Enum, {95}, R::None, "ScaleEstimationType"),
    OSTREL_ROW(GeoData, UserSpecifiedScaleFactor, K::Double, {141}, R::None),
    OSTREL_ROW(GeoData, EnableSeaLevelCorrection, K::Bool, {294}, R::None),
    OSTREL_ROW(GeoData, SeaLevelElevation, K::Double, {142}, R::None),
    OSTREL_ROW(GeoData, CoordinateProjectionRadius, K::Double, {143}, R::None),
    OSTREL_ROW(GeoData, CoordinateSystemDefinition, K::String, {301}, R::None),
    OSTREL_ROW(GeoData, GeoRssTag, K::String, {302}, R::None),
    OSTREL_ROW(GeoData, ObservationFromTag, K::String, {305}, R::None),
    OSTREL_ROW(GeoData, ObservationToTag, K::String, {306}, R::None),
    OSTREL_ROW(GeoData, ObservationCoverageTag, K::String, {307}, R::None),
    {"Points", K::Sequence, {93}, R::Count, {}, "GeoMeshPoint"},
    {"Faces", K::Sequence, {96}, R::Count, {}, "GeoMeshFace"},
};

#undef OSTREL_ROW
#undef OSTREL_GET_ROW

} // namespace

// Defines a function that builds its descriptor on the first call and returns that same object
// from then on; the language makes this first call thread-safe. &Base is the address of the base's
// function, not of its result, so building one descriptor does not build the base and the order of
// first calls does not matter. Type is turned into text twice: Scale gives "Scale" and
// "Ostrel.Objects.Scale".
#define OSTREL_DESCRIPTOR(Function, Type, DxfName, Marker, Empty, Base, Rows)                  \
    const ClassDescriptor &Function()                                                          \
    {                                                                                          \
        static const ClassDescriptor d{#Type, "Ostrel.Objects." #Type, DxfName,                \
                                       DxfSubClass{Marker, Empty}, &Base, Rows};               \
        return d;                                                                              \
    }

// The base argument forms the chain that inherited rows come through: a dictionary with default
// leads to the dictionary and from there to the non-graphical object. DXF names and markers are
// file format strings and follow no rule that would let one be derived from the other:
// "DICTIONARYVAR" goes with "DictionaryVariables", and "AcDbXrecord" has a small r. A null DXF
// name, as for UnderlayDefinition and Filter, belongs to a class that serves as a base and has no
// record type of its own.
OSTREL_DESCRIPTOR(CadDictionaryDescriptor, CadDictionary, "DICTIONARY", "AcDbDictionary", false,
                  NonGraphicalObjectDescriptor, kDictionaryProperties)
OSTREL_DESCRIPTOR(CadDictionaryWithDefaultDescriptor, CadDictionaryWithDefault,
                  "ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", false,
                  CadDictionaryDescriptor, kDictionaryWithDefaultProperties)
OSTREL_DESCRIPTOR(DictionaryVariableDescriptor, DictionaryVariable, "DICTIONARYVAR",
                  "DictionaryVariables", false, NonGraphicalObjectDescriptor,
                  kDictionaryVariableProperties)
OSTREL_DESCRIPTOR(XRecordDescriptor, XRecord, "XRECORD", "AcDbXrecord", false,
                  NonGraphicalObjectDescriptor, kXRecordProperties)
OSTREL_DESCRIPTOR(ProxyObjectDescriptor, ProxyObject, "ACAD_PROXY_OBJECT", "AcDbProxyObject",
                  false, NonGraphicalObjectDescriptor, kProxyObjectProperties)
OSTREL_DESCRIPTOR(MaterialDescriptor, Material, "MATERIAL", "AcDbMaterial", false,
                  NonGraphicalObjectDescriptor, kMaterialProperties)
OSTREL_DESCRIPTOR(VisualStyleDescriptor, VisualStyle, "VISUALSTYLE", "AcDbVisualStyle", false,
                  NonGraphicalObjectDescriptor, kVisualStyleProperties)
OSTREL_DESCRIPTOR(MLineStyleDescriptor, MLineStyle, "MLINESTYLE", "AcDbMlineStyle", false,
                  NonGraphicalObjectDescriptor, kMLineStyleProperties)
OSTREL_DESCRIPTOR(ScaleDescriptor, Scale, "SCALE", "AcDbScale", false,
                  NonGraphicalObjectDescriptor, kScaleProperties)
OSTREL_DESCRIPTOR(GroupDescriptor, Group, "GROUP", "AcDbGroup", false,
                  NonGraphicalObjectDescriptor, kGroupProperties)
OSTREL_DESCRIPTOR(SortEntitiesTableDescriptor, SortEntitiesTable, "SORTENTSTABLE",
                  "AcDbSortentsTable", false, NonGraphicalObjectDescriptor,
                  kSortEntitiesTableProperties)
OSTREL_DESCRIPTOR(ImageDefinitionDescriptor, ImageDefinition, "IMAGEDEF", "AcDbRasterImageDef",
                  false, NonGraphicalObjectDescriptor, kImageDefinitionProperties)
OSTREL_DESCRIPTOR(ImageDefinitionReactorDescriptor, ImageDefinitionReactor, "IMAGEDEF_REACTOR",
                  "AcDbRasterImageDefReactor", false, NonGraphicalObjectDescriptor,
                  kImageDefinitionReactorProperties)
OSTREL_DESCRIPTOR(RasterVariablesDescriptor, RasterVariables, "RASTERVARIABLES",
                  "AcDbRasterVariables", false, NonGraphicalObjectDescriptor,
                  kRasterVariablesProperties)
OSTREL_DESCRIPTOR(WipeoutVariablesDescriptor, WipeoutVariables, "WIPEOUTVARIABLES",
                  "AcDbWipeoutVariables", false, NonGraphicalObjectDescriptor,
                  kWipeoutVariablesProperties)
// The file is written under the marker of the definition class.
OSTREL_DESCRIPTOR(UnderlayDefinitionDescriptor, UnderlayDefinition, nullptr, nullptr, true,
                  NonGraphicalObjectDescriptor, kUnderlayDefinitionProperties)
OSTREL_DESCRIPTOR(PdfUnderlayDefinitionDescriptor, PdfUnderlayDefinition, "PDFDEFINITION",
                  "AcDbUnderlayDefinition", false, UnderlayDefinitionDescriptor,
                  kPdfUnderlayDefinitionProperties)
OSTREL_DESCRIPTOR(FilterDescriptor, Filter, nullptr, "AcDbFilter", false,
                  NonGraphicalObjectDescriptor, {})
OSTREL_DESCRIPTOR(SpatialFilterDescriptor, SpatialFilter, "SPATIAL_FILTER", "AcDbSpatialFilter",
                  false, FilterDescriptor, kSpatialFilterProperties)
OSTREL_DESCRIPTOR(GeoDataDescriptor, GeoData, "GEODATA", "AcDbGeoData", false,
                  NonGraphicalObjectDescriptor, kGeoDataProperties)
#define OSTREL_AEC_DESCRIPTOR(Function, Type, DxfName, Marker)                               \
    const ClassDescriptor &Function()                                                          \
    {                                                                                          \
        static const ClassDescriptor d{#Type, "Ostrel.Objects.AEC." #Type, DxfName,            \
                                       DxfSubClass{Marker, false},                             \
                                       &NonGraphicalObjectDescriptor, {}};                     \
        return d;                                                                              \
    }

OSTREL_AEC_DESCRIPTOR(AecCleanupGroupDescriptor, AecCleanupGroup, "AEC_CLEANUP_GROUP_DEF",
                      "AecDbCleanupGroupDef")
OSTREL_AEC_DESCRIPTOR(AecWallStyleDescriptor, AecWallStyle, "AEC_WALL_STYLE", "AecDbWallStyle")
OSTREL_AEC_DESCRIPTOR(AecBinRecordDescriptor, AecBinRecord, "BINRECORD", "BinRecord")

#undef OSTREL_AEC_DESCRIPTOR
#undef OSTREL_DESCRIPTOR

// A place holder writes no marker at all: only the codes of every object.
const ClassDescriptor &AcdbPlaceHolderDescriptor()
{
    // Written out by hand because the macros always build a DxfSubClass, while this object needs
    // none. That differs from UnderlayDefinition, which has a subclass with a null marker. The
    // base is also the plain object descriptor, not the non-graphical one, so no rows of the
    // latter are inherited.
    static const ClassDescriptor d{"AcdbPlaceHolder", "Ostrel.Objects.AcdbPlaceHolder",
                                   "ACDBPLACEHOLDER", std::nullopt, &CadObjectDescriptor, {}};
    return d;
}

} // namespace ostrel::document
