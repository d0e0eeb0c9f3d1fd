// Every class of the document model and the entities that has a DXF record name has a
// descriptor that names it, and every record kind python3-ezdxf (an outside reading) has a class
// for has a descriptor here.
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "document/annotation_context.h"
#include "document/block_record.h"
#include "document/dxf_descriptors.h"
#include "document/evaluation_graph.h"
#include "document/layout.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/object_descriptors.h"
#include "document/plot_settings.h"
#include "document/table_content.h"
#include "document/table_style.h"
#include "entities/aec_wall.h"
#include "entities/attribute.h"
#include "entities/block.h"
#include "entities/dimension_kinds.h"
#include "entities/dxf_descriptors.h"
#include "entities/insert.h"
#include "entities/mechanical_entities.h"
#include "entities/mtext.h"
#include "entities/multileader.h"
#include "entities/table_entity.h"
#include "entities/text_entity.h"
#include "entities/viewport.h"
#include "ezdxf_support.h"

using ostrel::document::ClassDescriptor;
namespace d = ostrel::document;
namespace e = ostrel::entities;

namespace {

// One expected pairing of class and DXF record name. The descriptor is held as a function pointer
// and not as a reference, so building the table calls nothing; a descriptor is first asked for
// when a test runs, whatever the order in which static objects are set up.
struct Row {
    const char *type;
    const char *dxfName;
    const ClassDescriptor &(*descriptor)();
};

// The list that two of the tests below walk. Free functions and static member functions both fit
// the pointer type, so the entries can mix the two. The type names are distinct but the DXF names
// are not: the polyline and mesh classes share POLYLINE, their vertices VERTEX, and eight
// dimension classes DIMENSION, while DimensionArc has ARC_DIMENSION. A record name can also differ
// from the class name, as with BlockEnd and ENDBLK. The table is kept by hand: a new record class
// is covered only once it has a row here.
const Row kRows[] = {
    // Colours, dictionaries and the other objects.
    {"BookColor", "DBCOLOR", &d::BookColorDescriptor},
    {"CadDictionary", "DICTIONARY", &d::CadDictionaryDescriptor},
    {"CadDictionaryWithDefault", "ACDBDICTIONARYWDFLT", &d::CadDictionaryWithDefaultDescriptor},
    {"DictionaryVariable", "DICTIONARYVAR", &d::DictionaryVariableDescriptor},
    {"XRecord", "XRECORD", &d::XRecordDescriptor},
    {"ProxyObject", "ACAD_PROXY_OBJECT", &d::ProxyObjectDescriptor},
    {"AcdbPlaceHolder", "ACDBPLACEHOLDER", &d::AcdbPlaceHolderDescriptor},
    {"Material", "MATERIAL", &d::MaterialDescriptor},
    {"VisualStyle", "VISUALSTYLE", &d::VisualStyleDescriptor},
    {"MLineStyle", "MLINESTYLE", &d::MLineStyleDescriptor},
    {"Scale", "SCALE", &d::ScaleDescriptor},
    {"Group", "GROUP", &d::GroupDescriptor},
    {"SortEntitiesTable", "SORTENTSTABLE", &d::SortEntitiesTableDescriptor},
    {"ImageDefinition", "IMAGEDEF", &d::ImageDefinitionDescriptor},
    {"ImageDefinitionReactor", "IMAGEDEF_REACTOR", &d::ImageDefinitionReactorDescriptor},
    {"RasterVariables", "RASTERVARIABLES", &d::RasterVariablesDescriptor},
    {"WipeoutVariables", "WIPEOUTVARIABLES", &d::WipeoutVariablesDescriptor},
    {"PdfUnderlayDefinition", "PDFDEFINITION", &d::PdfUnderlayDefinitionDescriptor},
    {"SpatialFilter", "SPATIAL_FILTER", &d::SpatialFilterDescriptor},
    {"GeoData", "GEODATA", &d::GeoDataDescriptor},
    {"AecCleanupGroup", "AEC_CLEANUP_GROUP_DEF", &d::AecCleanupGroupDescriptor},
    {"AecWallStyle", "AEC_WALL_STYLE", &d::AecWallStyleDescriptor},
    {"AecBinRecord", "BINRECORD", &d::AecBinRecordDescriptor},
    {"PlotSettings", "PLOTSETTINGS", &d::PlotSettings::DxfDescriptor},
    {"Layout", "LAYOUT", &d::Layout::DxfDescriptor},
    // Table entries.
    {"AppId", "APPID", &d::AppIdDescriptor},
    {"Layer", "LAYER", &d::LayerDescriptor},
    {"LineType", "LTYPE", &d::LineTypeDescriptor},
    {"TextStyle", "STYLE", &d::TextStyleDescriptor},
    {"BlockRecord", "BLOCK_RECORD", &d::BlockRecord::DxfDescriptor},
    {"DimensionStyle", "DIMSTYLE", &d::DimensionStyleDescriptor},
    {"UCS", "UCS", &d::UCSDescriptor},
    {"View", "VIEW", &d::ViewDescriptor},
    {"VPort", "VPORT", &d::VPortDescriptor},
    // Context data, associations and fields.
    {"BlockReferenceObjectContextData", "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS",
     &d::BlockReferenceObjectContextData::DxfDescriptor},
    {"MTextAttributeObjectContextData", "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS",
     &d::MTextAttributeObjectContextData::DxfDescriptor},
    {"DimensionAssociation", "DIMASSOC", &d::DimensionAssociation::DxfDescriptor},
    {"BlockRepresentationData", "ACDB_BLOCKREPRESENTATION_DATA",
     &d::BlockRepresentationData::DxfDescriptor},
    {"DynamicBlockPurgePreventer", "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
     &d::DynamicBlockPurgePreventer::DxfDescriptor},
    {"Field", "FIELD", &d::Field::DxfDescriptor},
    {"FieldList", "FIELDLIST", &d::FieldList::DxfDescriptor},
    // Tables and multileaders.
    {"TableStyle", "TABLESTYLE", &d::TableStyle::DxfDescriptor},
    {"TableContent", "TABLECONTENT", &d::TableContent::DxfDescriptor},
    {"MultiLeaderStyle", "MLEADERSTYLE", &d::MultiLeaderStyle::DxfDescriptor},
    {"MultiLeaderObjectContextData", "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS",
     &d::MultiLeaderObjectContextData::DxfDescriptor},
    // The evaluation graph.
    {"EvaluationGraph", "ACAD_EVALUATION_GRAPH", &d::EvaluationGraph::DxfDescriptor},
    {"BlockAlignmentGrip", "BLOCKALIGNMENTGRIP", &d::BlockAlignmentGrip::DxfDescriptor},
    {"BlockAlignmentParameter", "BLOCKALIGNMENTPARAMETER",
     &d::BlockAlignmentParameter::DxfDescriptor},
    {"BlockArrayAction", "BLOCKARRAYACTION", &d::BlockArrayAction::DxfDescriptor},
    {"BlockBasePointParameter", "BLOCKBASEPOINTPARAMETER",
     &d::BlockBasePointParameter::DxfDescriptor},
    {"BlockFlipAction", "BLOCKFLIPACTION", &d::BlockFlipAction::DxfDescriptor},
    {"BlockFlipGrip", "BLOCKFLIPGRIP", &d::BlockFlipGrip::DxfDescriptor},
    {"BlockFlipParameter", "BLOCKFLIPPARAMETER", &d::BlockFlipParameter::DxfDescriptor},
    {"BlockGripLocationComponent", "BLOCKGRIPLOCATIONCOMPONENT",
     &d::BlockGripLocationComponent::DxfDescriptor},
    {"BlockLinearGrip", "BLOCKLINEARGRIP", &d::BlockLinearGrip::DxfDescriptor},
    {"BlockLinearParameter", "BLOCKLINEARPARAMETER", &d::BlockLinearParameter::DxfDescriptor},
    {"BlockLookupAction", "BLOCKLOOKUPACTION", &d::BlockLookupAction::DxfDescriptor},
    {"BlockLookupGrip", "BLOCKLOOKUPGRIP", &d::BlockLookupGrip::DxfDescriptor},
    {"BlockLookupParameter", "BLOCKLOOKUPPARAMETER", &d::BlockLookupParameter::DxfDescriptor},
    {"BlockMoveAction", "BLOCKMOVEACTION", &d::BlockMoveAction::DxfDescriptor},
    {"BlockPointParameter", "BLOCKPOINTPARAMETER", &d::BlockPointParameter::DxfDescriptor},
    {"BlockPolarGrip", "BLOCKPOLARGRIP", &d::BlockPolarGrip::DxfDescriptor},
    {"BlockPolarParameter", "BLOCKPOLARPARAMETER", &d::BlockPolarParameter::DxfDescriptor},
    {"BlockPolarStretchAction", "BLOCKPOLARSTRETCHACTION",
     &d::BlockPolarStretchAction::DxfDescriptor},
    {"BlockRotationAction", "BLOCKROTATEACTION", &d::BlockRotationAction::DxfDescriptor},
    {"BlockRotationGrip", "BLOCKROTATIONGRIP", &d::BlockRotationGrip::DxfDescriptor},
    {"BlockRotationParameter", "BLOCKROTATIONPARAMETER",
     &d::BlockRotationParameter::DxfDescriptor},
    {"BlockScaleAction", "BLOCKSCALEACTION", &d::BlockScaleAction::DxfDescriptor},
    {"BlockStretchAction", "BLOCKSTRETCHACTION", &d::BlockStretchAction::DxfDescriptor},
    {"BlockVisibilityGrip", "BLOCKVISIBILITYGRIP", &d::BlockVisibilityGrip::DxfDescriptor},
    {"BlockVisibilityParameter", "BLOCKVISIBILITYPARAMETER",
     &d::BlockVisibilityParameter::DxfDescriptor},
    {"BlockXYGrip", "BLOCKXYGRIP", &d::BlockXYGrip::DxfDescriptor},
    {"BlockXYParameter", "BLOCKXYPARAMETER", &d::BlockXYParameter::DxfDescriptor},
    // Entities.
    {"Line", "LINE", &e::LineDescriptor},
    {"Point", "POINT", &e::PointDescriptor},
    {"Ray", "RAY", &e::RayDescriptor},
    {"XLine", "XLINE", &e::XLineDescriptor},
    {"Circle", "CIRCLE", &e::CircleDescriptor},
    {"Arc", "ARC", &e::ArcDescriptor},
    {"Ellipse", "ELLIPSE", &e::EllipseDescriptor},
    {"Spline", "SPLINE", &e::SplineDescriptor},
    {"Face3D", "3DFACE", &e::Face3DDescriptor},
    {"Solid", "SOLID", &e::SolidDescriptor},
    {"Seqend", "SEQEND", &e::SeqendDescriptor},
    {"Solid3D", "3DSOLID", &e::Solid3DDescriptor},
    {"CadBody", "BODY", &e::CadBodyDescriptor},
    {"Region", "REGION", &e::RegionDescriptor},
    {"Surface", "SURFACE", &e::SurfaceDescriptor},
    {"ExtrudedSurface", "EXTRUDEDSURFACE", &e::ExtrudedSurfaceDescriptor},
    {"LoftedSurface", "LOFTEDSURFACE", &e::LoftedSurfaceDescriptor},
    {"NurbSurface", "NURBSURFACE", &e::NurbSurfaceDescriptor},
    {"PlaneSurface", "PLANESURFACE", &e::PlaneSurfaceDescriptor},
    {"RevolvedSurface", "REVOLVEDSURFACE", &e::RevolvedSurfaceDescriptor},
    {"SweptSurface", "SWEPTSURFACE", &e::SweptSurfaceDescriptor},
    {"Viewport", "VIEWPORT", &e::Viewport::DxfDescriptor},
    {"ProxyEntity", "ACAD_PROXY_ENTITY", &e::ProxyEntityDescriptor},
    {"Ole2Frame", "OLE2FRAME", &e::Ole2FrameDescriptor},
    {"Wall", "AEC_WALL", &e::Wall::DxfDescriptor},
    {"AcmBalloon", "ACMBALLOON", &e::AcmBalloon::DxfDescriptor},
    {"AcmPartList", "ACMPARTLIST", &e::AcmPartList::DxfDescriptor},
    {"AcmPartRef", "ACMPARTREF", &e::AcmPartRef::DxfDescriptor},
    {"LwPolyline", "LWPOLYLINE", &e::LwPolylineDescriptor},
    {"Polyline", "POLYLINE", &e::PolylineDescriptor},
    {"Polyline2D", "POLYLINE", &e::Polyline2DDescriptor},
    {"Polyline3D", "POLYLINE", &e::Polyline3DDescriptor},
    {"PolyfaceMesh", "POLYLINE", &e::PolyfaceMeshDescriptor},
    {"PolygonMesh", "POLYLINE", &e::PolygonMeshDescriptor},
    {"Vertex", "VERTEX", &e::VertexDescriptor},
    {"Vertex2D", "VERTEX", &e::Vertex2DDescriptor},
    {"Vertex3D", "VERTEX", &e::Vertex3DDescriptor},
    {"PolygonMeshVertex", "VERTEX", &e::PolygonMeshVertexDescriptor},
    {"VertexFaceMesh", "VERTEX", &e::VertexFaceMeshDescriptor},
    {"VertexFaceRecord", "VERTEX", &e::VertexFaceRecordDescriptor},
    {"Insert", "INSERT", &e::Insert::DxfDescriptor},
    {"Block", "BLOCK", &e::Block::DxfDescriptor},
    {"BlockEnd", "ENDBLK", &e::BlockEnd::DxfDescriptor},
    {"Hatch", "HATCH", &e::HatchDescriptor},
    {"MLine", "MLINE", &e::MLineDescriptor},
    {"Mesh", "MESH", &e::MeshDescriptor},
    {"RasterImage", "IMAGE", &e::RasterImageDescriptor},
    {"Wipeout", "WIPEOUT", &e::WipeoutDescriptor},
    {"PdfUnderlay", "PDFUNDERLAY", &e::PdfUnderlayDescriptor},
    {"TextEntity", "TEXT", &e::TextEntity::DxfDescriptor},
    {"AttributeDefinition", "ATTDEF", &e::AttributeDefinition::DxfDescriptor},
    {"AttributeEntity", "ATTRIB", &e::AttributeEntity::DxfDescriptor},
    {"MText", "MTEXT", &e::MText::DxfDescriptor},
    {"Tolerance", "TOLERANCE", &e::ToleranceDescriptor},
    {"Shape", "SHAPE", &e::ShapeDescriptor},
    {"Leader", "LEADER", &e::LeaderDescriptor},
    {"Dimension", "DIMENSION", &e::Dimension::DxfDescriptor},
    {"DimensionAligned", "DIMENSION", &e::DimensionAligned::DxfDescriptor},
    {"DimensionLinear", "DIMENSION", &e::DimensionLinear::DxfDescriptor},
    {"DimensionAngular2Line", "DIMENSION", &e::DimensionAngular2Line::DxfDescriptor},
    {"DimensionAngular3Pt", "DIMENSION", &e::DimensionAngular3Pt::DxfDescriptor},
    {"DimensionArc", "ARC_DIMENSION", &e::DimensionArc::DxfDescriptor},
    {"DimensionDiameter", "DIMENSION", &e::DimensionDiameter::DxfDescriptor},
    {"DimensionRadius", "DIMENSION", &e::DimensionRadius::DxfDescriptor},
    {"DimensionOrdinate", "DIMENSION", &e::DimensionOrdinate::DxfDescriptor},
    {"TableEntity", "ACAD_TABLE", &e::TableEntity::DxfDescriptor},
    {"MultiLeader", "MULTILEADER", &e::MultiLeader::DxfDescriptor},
};

} // namespace

// Compares each descriptor with its row. The expected names are written out in the table rather
// than taken from the descriptors, so a changed name on one side alone makes the test fail.
TEST(DescriptorCoverage, EveryRecordClassHasANamedDescriptor)
{
    for (const Row &row : kRows) {
        // Puts the type name into every failure message of this round; with this many rows the
        // message would otherwise not tell which one failed.
        SCOPED_TRACE(row.type);
        const ClassDescriptor &descriptor = row.descriptor();
        // STREQ compares the characters. Comparing the pointers would depend on whether the
        // compiler merges equal literals.
        EXPECT_STREQ(descriptor.TypeName, row.type);
        // A descriptor may lack a record name, but not one listed here. The check ends the test at
        // the first such row.
        ASSERT_NE(descriptor.DxfName, nullptr);
        EXPECT_STREQ(descriptor.DxfName, row.dxfName);
        const std::string qualified = descriptor.QualifiedName;
        // rfind with start position 0 can match only at the very beginning, so this tests for a
        // prefix: "Ostrel.Objects.Scale" gives 0, and a name with "Ostrel." further inside gives
        // npos.
        EXPECT_EQ(qualified.rfind("Ostrel.", 0), 0u) << qualified;
        // Each listed class derives from another described class, so none may be the root of the
        // descriptor chain.
        EXPECT_NE(descriptor.BaseDescriptor(), nullptr);
    }
}

// The objects answer the names their descriptors give them.
TEST(DescriptorCoverage, ObjectsAnswerTheirDescriptorsNames)
{
    using Object = std::shared_ptr<ostrel::document::CadObject>;
    // Pairs a default-built object with the descriptor of its class. The descriptor functions
    // return references, so their addresses can be kept for the loop. The objects are held through
    // the common base CadObject, so the calls below show what the object itself answers and not
    // what its static type would suggest.
    const std::pair<Object, const ClassDescriptor *> rows[] = {
        {std::make_shared<e::Wall>(), &e::Wall::DxfDescriptor()},
        {std::make_shared<e::AcmBalloon>(), &e::AcmBalloon::DxfDescriptor()},
        {std::make_shared<e::AcmPartList>(), &e::AcmPartList::DxfDescriptor()},
        {std::make_shared<e::AcmPartRef>(), &e::AcmPartRef::DxfDescriptor()},
        {std::make_shared<e::DimensionAligned>(), &e::DimensionAligned::DxfDescriptor()},
        {std::make_shared<e::DimensionLinear>(), &e::DimensionLinear::DxfDescriptor()},
        {std::make_shared<e::DimensionAngular2Line>(), &e::DimensionAngular2Line::DxfDescriptor()},
        {std::make_shared<e::DimensionAngular3Pt>(), &e::DimensionAngular3Pt::DxfDescriptor()},
        {std::make_shared<e::DimensionArc>(), &e::DimensionArc::DxfDescriptor()},
        {std::make_shared<e::DimensionDiameter>(), &e::DimensionDiameter::DxfDescriptor()},
        {std::make_shared<e::DimensionRadius>(), &e::DimensionRadius::DxfDescriptor()},
        {std::make_shared<e::DimensionOrdinate>(), &e::DimensionOrdinate::DxfDescriptor()},
    };
    for (const auto &[object, descriptor] : rows) {
        SCOPED_TRACE(descriptor->TypeName);
        // Although each is asked through CadObject, a DimensionArc has to answer ARC_DIMENSION and
        // a DimensionLinear DIMENSION. A class that failed to override the name would show its
        // base's answer here.
        EXPECT_EQ(object->ObjectName(), descriptor->DxfName);
        // The subclass part is optional, and reading it while empty is undefined, so it must be
        // checked before the next line follows it.
        ASSERT_TRUE(descriptor->SubClass.has_value());
        // The marker is the class's own one. It tells apart the dimension kinds that share the
        // record name DIMENSION.
        EXPECT_EQ(object->SubclassMarker(), descriptor->SubClass->ClassName);
        // The qualified name completes the set: record name, subclass marker and full type name
        // must all come from the same descriptor.
        EXPECT_EQ(object->QualifiedName(), descriptor->QualifiedName);
    }
}

// The record kinds ezdxf knows are read here through descriptors of their own, but for the few this
// library does not model (they are kept as unknown records).
TEST(DescriptorCoverage, EveryRecordKindEzdxfKnowsHasADescriptor)
{
    // The script prints the keys of ezdxf's table of entity classes, one to a line, and the output
    // is then read back as text.
    std::istringstream names(ostrel_test::runPython(
        "from ezdxf.entities import factory\nfor n in sorted(factory.ENTITY_CLASSES): print(n)\n"));
    std::set<std::string> ezdxf;
    // Each line becomes one name. If the script printed nothing, the loop ends at once and the set
    // stays empty.
    for (std::string n; std::getline(names, n);) ezdxf.insert(n);
    // Without this check an empty list would pass the test, since nothing could be missing from
    // it. The limit of 50 only separates a usable answer from a failed call; it is not the
    // expected number of kinds. A machine without the Python package fails here instead of
    // skipping the test.
    ASSERT_GT(ezdxf.size(), 50u) << "python3-ezdxf is not available";
    std::set<std::string> ours;
    // Names shared by several rows collapse in the set, so the six vertex classes add a single
    // VERTEX. A null record name must not reach insert, as a string cannot be built from it; the
    // first test checks the rows for that.
    for (const Row &row : kRows) ours.insert(row.descriptor().DxfName);
    // CLASS is a header record; MLEADER is MULTILEADER's old name; TABLE the old ACAD_TABLE.
    const std::set<std::string> notModelled = {"CLASS", "DGNDEFINITION", "DGNUNDERLAY", "DWFDEFINITION",
                                               "DWFUNDERLAY", "HELIX", "IDBUFFER", "LARGE_RADIAL_DIMENSION",
                                               "LAYER_FILTER", "LIGHT", "MLEADER", "MPOLYGON", "SUN",
                                               "TABLE", "TRACE", "VBA_PROJECT"};
    // The comparison goes one way. Names that ezdxf has and this library lacks are collected;
    // names found only in kRows are not reported.
    std::set<std::string> missing;
    // LINE is dropped because a row has it, and SUN because it is listed as not modelled. A kind
    // that a newer ezdxf adds is in neither set and ends up in missing, which calls for either a
    // row in kRows or an entry in notModelled. An entry that stays in notModelled after its class
    // has gained a row goes unnoticed.
    for (const std::string &n : ezdxf)
        if (!ours.count(n) && !notModelled.count(n)) missing.insert(n);
    // The lambda is called on the spot to build the message. The streamed part of a gtest check is
    // evaluated only when the check fails, so a passing run does not build the string.
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string m;
        // Joins the names with spaces, so a single failure shows all the missing kinds and not
        // just the first.
        for (const auto &n : missing) m += n + " ";
        return m;
    }();
}
