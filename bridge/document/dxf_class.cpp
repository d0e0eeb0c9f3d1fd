/*
 * Supplies DXF class definitions from two fixed tables and keeps a document's own set of them, one
 * per DXF name. A table row becomes a new DxfClass in makeClass: GetDxfClassDefinition picks one
 * row of kDefinitions by class name, and UpdateDxfClasses walks the whole of kDefaultClasses. The
 * collection stores a class under classKey of its DXF name, and inserts, removals and lookups by
 * name build their key the same way. Class numbers run on from 500 once ResetClassNumbers has
 * assigned them, which UpdateDxfClasses does before it appends.
 */
#include "document/dxf_class.h"

#include "document/cad_document.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::document {

namespace {

// One row of constant data for makeClass. className is what GetDxfClassDefinition matches, and
// proxyFlags is a sum of ProxyFlags bits: 1153 is 1024 + 128 + 1, so DisablesProxyWarningDialog,
// CloningAllowed and EraseAllowed; 32895 is 32768 + 127, so R13FormatProxy and the seven flags
// from EraseAllowed to VisibilityChangeAllowed.
struct ClassRow {
    const char *className;
    const char *cppClassName;
    const char *dxfName;
    // Null stands for kWipeoutVariablesApplicationName, which makeClass puts in its place.
    const char *application;
    int16_t dwgVersion;
    int16_t maintenance;
    uint16_t proxyFlags;
    // Decides the item class id as well: true gives 498, false gives 499.
    bool entity;
};

constexpr const char *kDbx = "ObjectDBX Classes";

// GetDxfClassDefinition takes the first row that matches, so class names must be unique here; the
// order of the rows has no other effect.
const ClassRow kDefinitions[] = {
    {"AcdbPlaceHolder", "AcDbPlaceHolder", "ACDBPLACEHOLDER", kDbx, 0, 0, 0, false},
    {"BlockReferenceObjectContextData", "AcDbBlkRefObjectContextData",
     "ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", kDbx, 27, 0, 1153, false},
    {"BlockRepresentationData", "AcDbBlockRepresentationData", "ACDB_BLOCKREPRESENTATION_DATA",
     kDbx, 25, 58, 1153, false},
    {"BookColor", "AcDbColor", "DBCOLOR", kDbx, 23, 14, 0, false},
    {"CadDictionaryWithDefault", "AcDbDictionaryWithDefault", "ACDBDICTIONARYWDFLT", kDbx, 22,
     42, 32768, false},
    {"DictionaryVariable", "AcDbDictionaryVar", "DICTIONARYVAR", kDbx, 20, 0, 0, false},
    {"DimensionAssociation", "AcDbDimAssoc", "DIMASSOC", kDbx, 0, 0, 0, false},
    {"DynamicBlockPurgePreventer", "AcDbDynamicBlockPurgePreventer",
     "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", kDbx, 25, 61, 1153, false},
    {"Field", "AcDbField", "FIELD", kDbx, 25, 0, 1152, false},
    {"FieldList", "AcDbFieldList", "FIELDLIST", kDbx, 25, 0, 1152, false},
    {"GeoData", "AcDbGeoData", "GEODATA", kDbx, 27, 45, 4095, false},
    {"ImageDefinition", "AcDbRasterImageDef", "IMAGEDEF", "ISM", 20, 0, 0, false},
    {"ImageDefinitionReactor", "AcDbRasterImageDefReactor", "IMAGEDEF_REACTOR", "ISM", 20, 0, 1,
     false},
    {"Layout", "AcDbLayout", "LAYOUT", kDbx, 0, 0, 0, false},
    {"Material", "AcDbMaterial", "MATERIAL", kDbx, 0, 0, 1153, false},
    {"MTextAttributeObjectContextData", "AcDbMTextAttributeObjectContextData",
     "ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", kDbx, 27, 0, 1153, false},
    {"MultiLeaderObjectContextData", "AcDbMLeaderObjectContextData",
     "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", kDbx, 0, 0, 1025, false},
    {"MultiLeaderStyle", "AcDbMLeaderStyle", "MLEADERSTYLE", kDbx, 27, 25, 4095, false},
    {"PdfUnderlayDefinition", "AcDbPdfDefinition", "PDFDEFINITION", kDbx, 26, 0, 1153, false},
    {"PlotSettings", "AcDbPlotSettings", "PLOTSETTINGS", kDbx, 23, 42, 0, false},
    {"RasterVariables", "AcDbRasterVariables", "RASTERVARIABLES", "ISM", 20, 0, 0, false},
    {"Scale", "AcDbScale", "SCALE", kDbx, 27, 1, 1153, false},
    {"SortEntitiesTable", "AcDbSortentsTable", "SORTENTSTABLE", kDbx, 21, 0, 0, false},
    {"SpatialFilter", "AcDbSpatialFilter", "SPATIAL_FILTER", kDbx, 20, 0, 0, false},
    {"TableContent", "AcDbTableContent", "TABLECONTENT", kDbx, 25, 21, 1152, false},
    {"TableStyle", "AcDbTableStyle", "TABLESTYLE", kDbx, 25, 0, 4095, false},
    {"VisualStyle", "AcDbVisualStyle", "VISUALSTYLE", kDbx, 27, 0, 4095, false},
    {"WipeoutVariables", "AcDbWipeoutVariables", "WIPEOUTVARIABLES", nullptr, 25, 0, 0, false},
    {"BlockGripLocationComponent", "AcDbBlockGripExpr", "BLOCKGRIPLOCATIONCOMPONENT", kDbx, 25,
     20, 1153, false},
    {"DimensionArc", "AcDbArcDimension", "ARC_DIMENSION", kDbx, 25, 0, 1025, true},
    {"ExtrudedSurface", "AcDbExtrudedSurface", "EXTRUDEDSURFACE", kDbx, 26, 0, 0, true},
    {"LoftedSurface", "AcDbLoftedSurface", "LOFTEDSURFACE", kDbx, 26, 0, 0, true},
    {"Mesh", "AcDbSubDMesh", "MESH", kDbx, 0, 0, 0, true},
    {"MultiLeader", "AcDbMLeader", "MULTILEADER", kDbx, 0, 0, 1025, true},
    {"NurbSurface", "AcDbNurbSurface", "NURBSURFACE", kDbx, 26, 0, 4095, true},
    {"PdfUnderlay", "AcDbPdfReference", "PDFUNDERLAY", kDbx, 26, 0, 4095, true},
    {"PlaneSurface", "AcDbPlaneSurface", "PLANESURFACE", kDbx, 26, 0, 4095, true},
    {"RasterImage", "AcDbRasterImage", "IMAGE", "ISM", 20, 0, 32895, true},
    {"RevolvedSurface", "AcDbRevolvedSurface", "REVOLVEDSURFACE", kDbx, 26, 0, 0, true},
    {"Surface", "AcDbSurface", "SURFACE", kDbx, 26, 0, 4095, true},
    {"SweptSurface", "AcDbSweptSurface", "SWEPTSURFACE", kDbx, 26, 0, 0, true},
    {"TableEntity", "AcDbTable", "ACAD_TABLE", kDbx, 25, 0, 1025, true},
    {"Wipeout", "AcDbWipeout", "WIPEOUT", "WipeOut", 23, 0, 32895, true},
    // Dynamic-block evaluation classes.
    {"BlockAlignmentGrip", "AcDbBlockAlignmentGrip", "BLOCKALIGNMENTGRIP", kDbx, 25, 55, 1153, false},
    {"BlockAlignmentParameter", "AcDbBlockAlignmentParameter", "BLOCKALIGNMENTPARAMETER", kDbx, 25,
     55, 1153, false},
    {"BlockArrayAction", "AcDbBlockArrayAction", "BLOCKARRAYACTION", kDbx, 25, 55, 1153, false},
    {"BlockBasePointParameter", "AcDbBlockBasepointParameter", "BLOCKBASEPOINTPARAMETER", kDbx, 25,
     55, 1153, false},
    {"BlockFlipAction", "AcDbBlockFlipAction", "BLOCKFLIPACTION", kDbx, 25, 55, 1153, false},
    {"BlockFlipGrip", "AcDbBlockFlipGrip", "BLOCKFLIPGRIP", kDbx, 25, 55, 1153, false},
    {"BlockFlipParameter", "AcDbBlockFlipParameter", "BLOCKFLIPPARAMETER", kDbx, 25, 55, 1153, false},
    {"BlockLinearGrip", "AcDbBlockLinearGrip", "BLOCKLINEARGRIP", kDbx, 25, 55, 1153, false},
    {"BlockLinearParameter", "AcDbBlockLinearParameter", "BLOCKLINEARPARAMETER", kDbx, 25, 55, 1153,
     false},
    {"BlockLookupAction", "AcDbBlockLookupAction", "BLOCKLOOKUPACTION", kDbx, 25, 55, 1153, false},
    {"BlockLookupGrip", "AcDbBlockLookUpGrip", "BLOCKLOOKUPGRIP", kDbx, 25, 55, 1153, false},
    {"BlockLookupParameter", "AcDbBlockLookUpParameter", "BLOCKLOOKUPPARAMETER", kDbx, 25, 55, 1153,
     false},
    {"BlockMoveAction", "AcDbBlockMoveAction", "BLOCKMOVEACTION", kDbx, 25, 55, 1153, false},
    {"BlockPointParameter", "AcDbBlockPointParameter", "BLOCKPOINTPARAMETER", kDbx, 25, 55, 1153,
     false},
    {"BlockPolarGrip", "AcDbBlockPolarGrip", "BLOCKPOLARGRIP", kDbx, 25, 55, 1153, false},
    {"BlockPolarParameter", "AcDbBlockPolarParameter", "BLOCKPOLARPARAMETER", kDbx, 25, 55, 1153,
     false},
    {"BlockPolarStretchAction", "AcDbBlockPolarStretchAction", "BLOCKPOLARSTRETCHACTION", kDbx, 25,
     55, 1153, false},
    {"BlockRotationAction", "AcDbBlockRotationAction", "BLOCKROTATEACTION", kDbx, 25, 55, 1153,
     false},
    {"BlockRotationGrip", "AcDbBlockRotationGrip", "BLOCKROTATIONGRIP", kDbx, 25, 55, 1153, false},
    {"BlockRotationParameter", "AcDbBlockRotationParameter", "BLOCKROTATIONPARAMETER", kDbx, 25, 55,
     1153, false},
    {"BlockScaleAction", "AcDbBlockScaleAction", "BLOCKSCALEACTION", kDbx, 25, 55, 1153, false},
    {"BlockStretchAction", "AcDbBlockStretchAction", "BLOCKSTRETCHACTION", kDbx, 25, 55, 1153, false},
    {"BlockVisibilityGrip", "AcDbBlockVisibilityGrip", "BLOCKVISIBILITYGRIP", kDbx, 25, 55, 1153,
     false},
    {"BlockVisibilityParameter", "AcDbBlockVisibilityParameter", "BLOCKVISIBILITYPARAMETER", kDbx,
     25, 55, 1153, false},
    {"BlockXYGrip", "AcDbBlockXYGrip", "BLOCKXYGRIP", kDbx, 25, 55, 1153, false},
    {"BlockXYParameter", "AcDbBlockXYParameter", "BLOCKXYPARAMETER", kDbx, 25, 55, 1153, false},
    {"EvaluationGraph", "AcDbEvalGraph", "ACAD_EVALUATION_GRAPH", kDbx, 25, 55, 1153, false},
};

// The default class list, in the order UpdateDxfClasses adds it.
const ClassRow kDefaultClasses[] = {
    {"", "AcDbCellStyleMap", "CELLSTYLEMAP", kDbx, 27, 25, 1152, false},
    {"", "ExAcXREFPanelObject", "EXACXREFPANELOBJECT", kDbx, 0, 0, 1025, false},
    {"", "AcDbImpNonPersistentObjectsCollection", "NPOCOLLECTION", kDbx, 0, 0, 1153, false},
    {"", "AcDbLayerIndex", "LAYER_INDEX", kDbx, 0, 0, 0, false},
    {"", "AcDbSpatialIndex", "SPATIAL_INDEX", kDbx, 0, 0, 0, false},
    {"", "AcDbIdBuffer", "IDBUFFER", kDbx, 21, 0, 32768, false},
    {"", "AcDbSectionViewStyle", "ACDBSECTIONVIEWSTYLE", kDbx, 0, 0, 1025, false},
    {"", "AcDbDetailViewStyle", "ACDBDETAILVIEWSTYLE", kDbx, 0, 0, 1025, false},
    {"", "AcDbTextObjectContextData", "ACDB_TEXTOBJECTCONTEXTDATA_CLASS", kDbx, 0, 0, 1153, false},
    {"", "AcDbTableGeometry", "TABLEGEOMETRY", kDbx, 0, 0, 1152, false},
};

// Builds a new object on each call, so a caller may change its number or count without touching
// the table or a class made earlier. InstanceCount stays 0 until a caller or a collection sets it.
std::shared_ptr<DxfClass> makeClass(const ClassRow &row)
{
    auto c = std::make_shared<DxfClass>();
    // The test is needed because a std::string cannot be assigned from a null pointer.
    c->ApplicationName = row.application ? row.application : kWipeoutVariablesApplicationName;
    c->CppClassName = row.cppClassName;
    c->DxfName = row.dxfName;
    // A start value shared by all new definitions; it tells classes apart only after
    // UpdateDxfClasses or ResetClassNumbers has replaced it.
    c->ClassNumber = 500;
    c->DwgVersion = static_cast<ACadVersion>(row.dwgVersion);
    c->MaintenanceVersion = row.maintenance;
    // The cast keeps bits that have no name in ProxyFlags: 4095 is 1023 + 1024 + 2048, and 2048
    // has no enumerator.
    c->SetProxyFlags(static_cast<ProxyFlags>(row.proxyFlags));
    c->SetIsAnEntity(row.entity);
    c->WasZombie = false;
    return c;
}

// The one place that turns a DXF name into a key. A lookup with the bare name could miss a class
// whose stored key differs from it in case.
std::string classKey(std::string_view dxfName) { return io::NameKey(dxfName); }

} // namespace

// The quotation marks at both ends belong to the name, and the adjacent literals join into one
// string.
const char *const kWipeoutVariablesApplicationName =
    "\"WipeOut|Product Desc:     WipeOut Dbx Application|Company:          Autodesk, Inc.|"
    "WEB Address:      www.autodesk.com\"";

std::string DxfClass::ToString() const { return DxfName + ":" + std::to_string(ClassNumber); }

// Scans the table with an exact comparison, so "bookcolor" finds nothing, although the collection
// ignores case for DXF names. The default classes are not searched.
std::shared_ptr<DxfClass> GetDxfClassDefinition(std::string_view className)
{
    for (const auto &row : kDefinitions)
        if (className == row.className) return makeClass(row);
    return nullptr;
}

void DxfClassCollection::Add(std::shared_ptr<DxfClass> dxfClass)
{
    if (!dxfClass) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
    // Copied first because the insert moves the pointer away, while the error text still needs the
    // name.
    std::string name = dxfClass->DxfName;
    if (!classes_.Insert(classKey(name), std::move(dxfClass)))
        throw CadException(ErrorKind::DuplicateKey,
                           "An item with the same key has already been added. Key: " + name);
}

bool DxfClassCollection::TryAdd(std::shared_ptr<DxfClass> dxfClass)
{
    // Null gives the same answer as a taken name, where Add throws for both.
    if (!dxfClass) return false;
    // The key gets a statement of its own: the arguments of one call have no fixed order of
    // evaluation, so the pointer could be moved from before its name is read.
    std::string key = classKey(dxfClass->DxfName);
    return classes_.Insert(key, std::move(dxfClass));
}

// When the name is present, the stored object keeps its number, version and flags, and the class
// passed in serves only for its name. When the name is free, the class goes in with the
// InstanceCount it came with, so a caller that wants a current count sets it beforehand.
void DxfClassCollection::AddOrUpdate(std::shared_ptr<DxfClass> dxfClass)
{
    if (!dxfClass) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
    std::string key = classKey(dxfClass->DxfName);
    if (auto *present = classes_.Find(key)) {
        (*present)->InstanceCount = document_->GetInstanceCount(dxfClass->DxfName);
        return;
    }
    classes_.Insert(key, std::move(dxfClass));
}

// Counts in steps of one without asking the document. Starting from a free name, three calls leave
// the count at 1, 2 and 3.
void DxfClassCollection::IncreaseInstanceCount(std::shared_ptr<DxfClass> dxfClass)
{
    if (!dxfClass) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "item");
    std::string key = classKey(dxfClass->DxfName);
    if (auto *present = classes_.Find(key)) {
        (*present)->InstanceCount++;
        return;
    }
    // Overwrites whatever count the caller's object held, since the stored class is that same
    // object.
    dxfClass->InstanceCount = 1;
    classes_.Insert(key, std::move(dxfClass));
}

// Goes by name and not by identity: another object with the same DXF name removes the stored
// class.
bool DxfClassCollection::Remove(const DxfClass &dxfClass)
{
    return classes_.Erase(classKey(dxfClass.DxfName));
}

bool DxfClassCollection::Contains(std::string_view dxfName) const
{
    return classes_.Contains(classKey(dxfName));
}

// Goes by identity, so a copy of a stored class is not contained. To ask whether a name is taken,
// use the overload for a name.
bool DxfClassCollection::Contains(const DxfClass &dxfClass) const
{
    for (const auto &[key, c] : classes_)
        if (c.get() == &dxfClass) return true;
    return false;
}

// Hands out the stored object itself, so changes to it show in the collection. Its DxfName must
// stay as it is while stored: the key was taken from the name at insertion and does not follow a
// change.
std::shared_ptr<DxfClass> DxfClassCollection::GetByName(std::string_view dxfName) const
{
    const auto *c = classes_.Find(classKey(dxfName));
    return c ? *c : nullptr;
}

bool DxfClassCollection::TryGetByName(std::string_view dxfName,
                                      std::shared_ptr<DxfClass> &out) const
{
    // A miss sets `out` to null, so an earlier value in it does not survive.
    out = GetByName(dxfName);
    return out != nullptr;
}

// Numbers are not a key, hence the scan over all classes. If several share a number, as new
// definitions do with 500, the first in enumeration order is returned.
std::shared_ptr<DxfClass> DxfClassCollection::GetByClassNumber(int16_t number) const
{
    for (const auto &[key, c] : classes_)
        if (c->ClassNumber == number) return c;
    return nullptr;
}

bool DxfClassCollection::TryGetByClassNumber(int16_t number, std::shared_ptr<DxfClass> &out) const
{
    out = GetByClassNumber(number);
    return out != nullptr;
}

// The vector is a snapshot that later inserts and removals do not reach, but its elements are the
// stored objects.
std::vector<std::shared_ptr<DxfClass>> DxfClassCollection::Items() const
{
    std::vector<std::shared_ptr<DxfClass>> out;
    out.reserve(classes_.Size());
    for (const auto &[key, c] : classes_) out.push_back(c);
    return out;
}

// Closes the gaps that removed classes leave: three classes become 500, 501 and 502 whatever they
// had before. A number noted before the call may name another class afterwards.
void DxfClassCollection::ResetClassNumbers()
{
    int16_t number = 500;
    for (auto &[key, c] : classes_) c->ClassNumber = number++;
}

void DxfClassCollection::UpdateDxfClasses()
{
    // Has to come first: 500 + Size() below is a free number only when the present classes fill
    // the range from 500 to 499 + Size().
    ResetClassNumbers();
    for (const auto &row : kDefaultClasses) {
        auto c = makeClass(row);
        // With three classes present, the first missing default gets 503 and the next 504. For a
        // default that is already present, AddOrUpdate drops this object with its number, Size()
        // does not grow, and the next row is offered 503 again.
        c->ClassNumber = static_cast<int16_t>(500 + classes_.Size());
        // AddOrUpdate asks for the count only of a class it already holds, so a newly inserted one
        // needs it here.
        c->InstanceCount = document_->GetInstanceCount(c->DxfName);
        AddOrUpdate(std::move(c));
    }
}

} // namespace ostrel::document
