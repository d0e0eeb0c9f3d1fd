// The OBJECTS section loop, the dispatch from DXF name to template and routine, the generic
// group loop, the map-only routine and unknown objects.
#include "dxf/reader/dxf_objects_reader.h"

#include <functional>
#include <unordered_map>

#include "document/annotation_objects.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/dxf_class.h"
#include "document/cad_header.h"
#include "document/dxf_descriptors.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/multileader_style.h"
#include "document/object_descriptors.h"
#include "document/plot_settings.h"
#include "document/raster_objects.h"
#include "io/cad_document_builder.h"
#include "io/cad_exception.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/cad_mleader_template.h"
#include "io/templates/cad_table_templates.h"
#include "io/templates/dynamic_block_templates.h"
#include "io/templates/layout_templates.h"
#include "io/templates/object_templates.h"
#include "io/templates/xrecord_template.h"

namespace ostrel::dxf {

using document::ClassDescriptor;
using document::DxfMap;
using io::CadTemplate;

namespace {

using Factory = std::shared_ptr<CadTemplate> (*)();
using DescriptorOf = const ClassDescriptor &(*)();

// The recipe for one DXF object name. readObject calls Make and Descriptor once for every object
// it meets and hands the results, with Routine, to readObjectCodes. Rows in the table below are
// brace-initialised, so the field order here is part of their meaning.
struct ObjectKind {
    // A function instead of a ready instance, because the row lives as long as the program while
    // every object read needs a template of its own.
    Factory Make;
    // Only the address is stored, so building the table calls no descriptor function; that happens
    // when an object of the kind turns up.
    DescriptorOf Descriptor;
    // Called once per group with the reader standing on it. True means the group was dealt with;
    // false passes it on to readCommonCodes.
    DxfObjectsSectionReader::Routine Routine;
};

// For templates that are default constructed; no object is passed in, so the template has to
// supply its own CadObject.
template <class Template> std::shared_ptr<CadTemplate> make() { return std::make_shared<Template>(); }

// For objects without a template type of their own: they all share CadNonGraphicalObjectTemplate,
// and only the wrapped object differs.
template <class Object> std::shared_ptr<CadTemplate> makePlain()
{
    return std::make_shared<io::CadNonGraphicalObjectTemplate>(std::make_shared<Object>());
}

// For one template type that serves several object types. CadBlockGripTemplate, for example, is
// paired with eight different grip objects below, so the object has to be chosen in the row.
template <class Template, class Object> std::shared_ptr<CadTemplate> makeWith()
{
    return std::make_shared<Template>(std::make_shared<Object>());
}

// Differs from makePlain in the template's static type: CadTemplateT<Object> is a distinct type
// for each object, so code holding the template can tell the kinds apart by it.
template <class Object> std::shared_ptr<CadTemplate> makeTyped()
{
    return std::make_shared<io::CadTemplateT<Object>>(std::make_shared<Object>());
}

// Gives the same result as makeWith<io::CadPlotSettingsTemplate, document::PlotSettings> would.
std::shared_ptr<CadTemplate> makePlotSettings()
{
    return std::make_shared<io::CadPlotSettingsTemplate>(std::make_shared<document::PlotSettings>());
}

// These five wrappers give the table functions of exactly the DescriptorOf type. They return
// references, so the descriptor must outlive the call; a descriptor built as a local would dangle.
const ClassDescriptor &layoutDescriptor() { return document::Layout::DxfDescriptor(); }
const ClassDescriptor &plotSettingsDescriptor() { return document::PlotSettings::DxfDescriptor(); }
const ClassDescriptor &tableStyleDescriptor() { return document::TableStyle::DxfDescriptor(); }
const ClassDescriptor &fieldDescriptor() { return document::Field::DxfDescriptor(); }
const ClassDescriptor &fieldListDescriptor() { return document::FieldList::DxfDescriptor(); }

using R = DxfObjectsSectionReader;

// The object kinds by DXF name (compared exactly). Names without a row are unknown objects;
// SORTENTSTABLE reads its record itself.
const std::unordered_map<std::string_view, ObjectKind> &objectKinds()
{
    // Built on the first call and shared by all later ones; C++ makes that initialisation happen
    // once even with several threads. The keys are views of string literals, which live for the
    // whole program, so a key made from a temporary string must not be added. If a name were
    // listed twice, only one row would be kept, with no error.
    static const std::unordered_map<std::string_view, ObjectKind> kinds = {
        {"DICTIONARY", {make<io::CadDictionaryTemplate>, document::CadDictionaryDescriptor, &R::readDictionary}},
        {"ACDBDICTIONARYWDFLT",
         {make<io::CadDictionaryWithDefaultTemplate>, document::CadDictionaryWithDefaultDescriptor,
          &R::readDictionaryWithDefault}},
        {"DICTIONARYVAR",
         {makeTyped<document::DictionaryVariable>, document::DictionaryVariableDescriptor,
          &R::readObjectSubclassMap}},
        {"XRECORD", {make<io::CadXRecordTemplate>, document::XRecordDescriptor, &R::readXRecord}},
        {"GROUP", {make<io::CadGroupTemplate>, document::GroupDescriptor, &R::readGroup}},
        {"DBCOLOR", {makePlain<document::BookColor>, document::BookColorDescriptor, &R::readBookColor}},
        {"LAYOUT", {make<io::CadLayoutTemplate>, layoutDescriptor, &R::readLayout}},
        {"PLOTSETTINGS", {makePlotSettings, plotSettingsDescriptor, &R::readPlotSettings}},
        {"SCALE", {makeTyped<document::Scale>, document::ScaleDescriptor, &R::readScale}},
        {"VISUALSTYLE", {makeTyped<document::VisualStyle>, document::VisualStyleDescriptor, &R::readVisualStyle}},
        {"IMAGEDEF",
         {makePlain<document::ImageDefinition>, document::ImageDefinitionDescriptor, &R::readObjectSubclassMap}},
        {"IMAGEDEF_REACTOR",
         {makePlain<document::ImageDefinitionReactor>, document::ImageDefinitionReactorDescriptor,
          &R::readObjectSubclassMap}},
        {"RASTERVARIABLES",
         {makePlain<document::RasterVariables>, document::RasterVariablesDescriptor, &R::readObjectSubclassMap}},
        {"WIPEOUTVARIABLES",
         {makePlain<document::WipeoutVariables>, document::WipeoutVariablesDescriptor, &R::readObjectSubclassMap}},
        {"PDFDEFINITION",
         {makePlain<document::PdfUnderlayDefinition>, document::PdfUnderlayDefinitionDescriptor,
          &R::readObjectSubclassMap}},
        {"ACDBPLACEHOLDER",
         {makePlain<document::AcdbPlaceHolder>, document::AcdbPlaceHolderDescriptor, &R::readObjectSubclassMap}},
        {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
         {makePlain<document::DynamicBlockPurgePreventer>, &document::DynamicBlockPurgePreventer::DxfDescriptor,
          &R::readObjectSubclassMap}},
        {"MLINESTYLE", {make<io::CadMLineStyleTemplate>, document::MLineStyleDescriptor, &R::readMLineStyle}},
        {"MLEADERSTYLE",
         {make<io::CadMLeaderStyleTemplate>, &document::MultiLeaderStyle::DxfDescriptor, &R::readMLeaderStyle}},
        {"MATERIAL", {make<io::CadMaterialTemplate>, document::MaterialDescriptor, &R::readMaterial}},
        {"SPATIAL_FILTER",
         {make<io::CadSpatialFilterTemplate>, document::SpatialFilterDescriptor, &R::readSpatialFilter}},
        {"GEODATA", {make<io::CadGeoDataTemplate>, document::GeoDataDescriptor, &R::readGeoData}},
        {"ACAD_PROXY_OBJECT", {make<io::CadProxyObjectTemplate>, document::ProxyObjectDescriptor, &R::readProxyObject}},
        {"TABLESTYLE", {make<io::CadTableStyleTemplate>, tableStyleDescriptor, &R::readTableStyle}},
        {"FIELD", {make<io::CadFieldTemplate>, fieldDescriptor, &R::readField}},
        {"FIELDLIST", {make<io::CadFieldListTemplate>, fieldListDescriptor, &R::readFieldList}},
        {"DIMASSOC",
         {make<io::CadDimensionAssociationTemplate>, &document::DimensionAssociation::DxfDescriptor,
          &R::readDimensionAssociation}},
        {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS",
         {makeWith<io::CadAnnotScaleObjectContextDataTemplate, document::BlockReferenceObjectContextData>,
          &document::BlockReferenceObjectContextData::DxfDescriptor, &R::readAnnotScaleObjectContextData}},
        {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS",
         {makeWith<io::CadAnnotScaleObjectContextDataTemplate, document::MTextAttributeObjectContextData>,
          &document::MTextAttributeObjectContextData::DxfDescriptor, &R::readAnnotScaleObjectContextData}},
        {"TABLECONTENT",
         {make<io::CadTableContentTemplate>, &document::TableContent::DxfDescriptor, &R::readTableContent}},
        {"ACAD_EVALUATION_GRAPH",
         {makeWith<io::CadEvaluationGraphTemplate, document::EvaluationGraph>, &document::EvaluationGraph::DxfDescriptor, &R::readEvaluationGraph}},
        {"BLOCKLOOKUPACTION",
         {makeWith<io::CadBlockLookupActionTemplate, document::BlockLookupAction>, &document::BlockLookupAction::DxfDescriptor, &R::readLookupAction}},
        {"BLOCKVISIBILITYPARAMETER",
         {makeWith<io::CadBlockVisibilityParameterTemplate, document::BlockVisibilityParameter>, &document::BlockVisibilityParameter::DxfDescriptor, &R::readBlockVisibilityParameter}},
        {"BLOCKBASEPOINTPARAMETER",
         {makeWith<io::CadBlock1PtParameterTemplate, document::BlockBasePointParameter>, &document::BlockBasePointParameter::DxfDescriptor, &R::readBlockBasePointParameter}},
        {"BLOCKPOINTPARAMETER",
         {makeWith<io::CadBlockPointParameterTemplate, document::BlockPointParameter>, &document::BlockPointParameter::DxfDescriptor, &R::readBlockPointParameter}},
        {"BLOCKLOOKUPPARAMETER",
         {makeWith<io::CadBlockLookupParameterTemplate, document::BlockLookupParameter>, &document::BlockLookupParameter::DxfDescriptor, &R::readBlockLookupParameter}},
        {"BLOCKALIGNMENTPARAMETER",
         {makeWith<io::CadBlock2PtParameterTemplate, document::BlockAlignmentParameter>, &document::BlockAlignmentParameter::DxfDescriptor, &R::readBlockAlignmentParameter}},
        {"BLOCKFLIPPARAMETER",
         {makeWith<io::CadBlockFlipParameterTemplate, document::BlockFlipParameter>, &document::BlockFlipParameter::DxfDescriptor, &R::readBlockFlipParameter}},
        {"BLOCKLINEARPARAMETER",
         {makeWith<io::CadBlockLinearParameterTemplate, document::BlockLinearParameter>, &document::BlockLinearParameter::DxfDescriptor, &R::readBlockLinearParameter}},
        {"BLOCKPOLARPARAMETER",
         {makeWith<io::CadBlock2PtParameterTemplate, document::BlockPolarParameter>, &document::BlockPolarParameter::DxfDescriptor, &R::readBlockPolarParameter}},
        {"BLOCKROTATIONPARAMETER",
         {makeWith<io::CadBlockRotationParameterTemplate, document::BlockRotationParameter>, &document::BlockRotationParameter::DxfDescriptor, &R::readBlockRotationParameter}},
        {"BLOCKXYPARAMETER",
         {makeWith<io::CadBlock2PtParameterTemplate, document::BlockXYParameter>, &document::BlockXYParameter::DxfDescriptor, &R::readBlockXYParameter}},
        {"BLOCKMOVEACTION",
         {makeWith<io::CadBlockMoveActionTemplate, document::BlockMoveAction>, &document::BlockMoveAction::DxfDescriptor, &R::readBlockMoveAction}},
        {"BLOCKROTATEACTION",
         {makeWith<io::CadBlockRotationActionTemplate, document::BlockRotationAction>, &document::BlockRotationAction::DxfDescriptor, &R::readBlockRotationAction}},
        {"BLOCKSCALEACTION",
         {makeWith<io::CadBlockScaleActionTemplate, document::BlockScaleAction>, &document::BlockScaleAction::DxfDescriptor, &R::readBlockScaleAction}},
        {"BLOCKSTRETCHACTION",
         {makeWith<io::CadStretchActionBaseTemplate, document::BlockStretchAction>, &document::BlockStretchAction::DxfDescriptor, &R::readBlockStretchAction}},
        {"BLOCKPOLARSTRETCHACTION",
         {makeWith<io::CadPolarStretchActionTemplate, document::BlockPolarStretchAction>, &document::BlockPolarStretchAction::DxfDescriptor, &R::readBlockPolarStretchAction}},
        {"BLOCKFLIPACTION",
         {makeWith<io::CadBlockFlipActionTemplate, document::BlockFlipAction>, &document::BlockFlipAction::DxfDescriptor, &R::readBlockFlipAction}},
        {"BLOCKARRAYACTION",
         {makeWith<io::CadBlockActionTemplate, document::BlockArrayAction>, &document::BlockArrayAction::DxfDescriptor, &R::readBlockArrayAction}},
        {"BLOCKALIGNMENTGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockAlignmentGrip>, &document::BlockAlignmentGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKFLIPGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockFlipGrip>, &document::BlockFlipGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKLINEARGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockLinearGrip>, &document::BlockLinearGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKLOOKUPGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockLookupGrip>, &document::BlockLookupGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKPOLARGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockPolarGrip>, &document::BlockPolarGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKROTATIONGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockRotationGrip>, &document::BlockRotationGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKVISIBILITYGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockVisibilityGrip>, &document::BlockVisibilityGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKXYGRIP",
         {makeWith<io::CadBlockGripTemplate, document::BlockXYGrip>, &document::BlockXYGrip::DxfDescriptor, &R::readBlockGripSubclass}},
        {"BLOCKGRIPLOCATIONCOMPONENT",
         {makeWith<io::CadBlockGripLocationComponentTemplate, document::BlockGripLocationComponent>, &document::BlockGripLocationComponent::DxfDescriptor, &R::readBlockGripLocationComponent}},
        {"ACDB_BLOCKREPRESENTATION_DATA",
         {makeWith<io::CadBlockRepresentationDataTemplate, document::BlockRepresentationData>, &document::BlockRepresentationData::DxfDescriptor, &R::readBlockRepresentationData}},
    };
    return kinds;
}

} // namespace

// Reads objects until the ENDSEC value and leaves the reader standing on it. The first ReadNext
// steps from the section's opening to its first record. From then on the loop relies on each pass
// ending on the next code 0 group, whose value is either another object name or ENDSEC.
void DxfObjectsSectionReader::Read()
{
    _reader.ReadNext();
    while (_reader.ValueAsString() != "ENDSEC") {
        std::shared_ptr<CadTemplate> tmpl;
        if (Failsafe()) {
            // Remembered so that the handler can tell whether the failed read moved the reader at
            // all. If it did not, the reader would still be on the same code 0 group, the skip
            // loop would stop at once, and the same object would come round forever.
            const int64_t start = _reader.Position();
            try {
                tmpl = readObject();
            } catch (const std::exception &) {
                // The position is the one where reading stopped, not where the object began, so
                // the message points near the group that failed. The exception itself goes along
                // with the notification.
                notify("Error while reading an object at line " + std::to_string(_reader.Position()),
                       io::NotificationType::Error, std::current_exception());
                // An object that fails on its first group is stepped over, never read again.
                if (_reader.Position() == start) _reader.ReadNext();
                while (_reader.Code() != 0) _reader.ReadNext();
                // The reader now stands on the next code 0 group, so the outer loop can test it as
                // usual. The failed object is dropped whole: readObject threw before returning, so
                // no half-filled template reaches the builder.
                continue;
            }
        } else {
            // Outside failsafe mode an exception leaves Read, and the rest of the section is not
            // read.
            tmpl = readObject();
        }
        // The result is empty for an unknown name that has no class in the document; its groups
        // have been consumed, but there is nothing to add.
        if (tmpl) _builder.AddTemplate(tmpl);
    }
}

// Expects the reader on the code 0 group that names the object and picks the way to read it. The
// table-driven and unknown-object paths both return with the reader on the following code 0 group,
// which is what Read needs.
std::shared_ptr<CadTemplate> DxfObjectsSectionReader::readObject()
{
    // These members outlive a single object. A marker left from the previous object would make
    // readObjectSubclassMap search the new map for a foreign subclass and throw. Proxy data can be
    // left over when readObjectCodes exits by exception, before its own clearing, and would
    // otherwise end up in the next proxy object.
    currentSubclass.clear();
    proxyBinaryData_.clear();
    proxyData_.clear();
    const std::string name = _reader.ValueAsString();
    // Tested before the lookup because this name has no row and would otherwise be treated as an
    // unknown object.
    if (name == "SORTENTSTABLE") return readSortentsTable();
    const auto &kinds = objectKinds();
    auto it = kinds.find(name);
    if (it == kinds.end()) return readUnknownObject(name);
    const ObjectKind &kind = it->second;
    return readObjectCodes(kind.Make(), kind.Descriptor(), kind.Routine);
}

// The generic group loop. Each group is offered to the kind's routine first and to readCommonCodes
// only if the routine declines it, so a routine can override how a common code is read. The loop
// ends on the next object's code 0 group without consuming it.
std::shared_ptr<CadTemplate> DxfObjectsSectionReader::readObjectCodes(std::shared_ptr<CadTemplate> tmpl,
                                                                      const ClassDescriptor &type, Routine routine)
{
    _reader.ReadNext();
    DxfMap map = DxfMap::Create(type);
    try {
        while (_reader.Code() != 0) {
            if (!(this->*routine)(*tmpl, map)) {
                bool isExtendedData = false;
                readCommonCodes(*tmpl, isExtendedData, &map);
                // The step at the bottom of the loop is skipped here, because after extended data
                // the reader already stands on the next unread group; another ReadNext would lose
                // that group.
                if (isExtendedData) continue;
            }
            // A one-shot flag for reading ahead: when it is set, the reader stays where it is and
            // the current group is offered again on the next pass. Say a routine reads a list and
            // stops on the first group that is not part of it; with the flag set, that group is
            // still handled. Resetting it here lets the following pass advance normally.
            if (lockPointer) {
                lockPointer = false;
                continue;
            }
            // The code is tested again because the routine may itself have moved the reader onto
            // the next object's code 0 group. Stepping past that would swallow the object's name
            // and read its groups into this one.
            if (_reader.Code() != 0) _reader.ReadNext();
        }
    } catch (const CadException &) {
        // Only a CadException gets the object's name and handle added; other exceptions pass
        // through as they are. The handle is whatever the object holds at that moment, so a
        // failure before its handle was read shows the initial value.
        rethrowNaming("a " + tmpl->CadObject->ObjectName() + " object", tmpl->CadObject->Handle());
    }
    // Proxy data is gathered in reader members while the groups go by and handed over once, after
    // the last group. The cast restricts this to proxy objects; for another kind the gathered data
    // is discarded.
    if (!proxyBinaryData_.empty() || !proxyData_.empty()) {
        if (auto *proxy = dynamic_cast<document::ProxyObject *>(tmpl->CadObject.get())) {
            proxy->SetBinaryData(std::move(proxyBinaryData_));
            proxy->SetData(std::move(proxyData_));
        }
        // Needed after the moves too, since a moved-from container is valid but not guaranteed to
        // be empty.
        proxyBinaryData_.clear();
        proxyData_.clear();
    }
    return tmpl;
}

// Tries the current group against one subclass of the map. A marker the map does not know is an
// error, raised as a CadException so that readObjectCodes can add the object's name. A known
// marker without this group's code is no error: the false result sends the group to the common
// codes.
bool DxfObjectsSectionReader::assignFromMap(CadTemplate &tmpl, const DxfMap &map, std::string_view marker)
{
    const document::DxfClassMap *classMap = map.FindSubClass(marker);
    if (!classMap)
        throw CadException(ErrorKind::KeyNotFound,
                           "The given key '" + std::string(marker) + "' was not present in the dictionary.");
    return tryAssignCurrentValue(*tmpl.CadObject, *classMap);
}

// Serves kinds whose groups are all described by their map. Once a subclass marker has been seen,
// that subclass decides, and a marker missing from the map throws. Before any marker the object's
// own subclass is tried, and there a missing class map just gives false; the test of own also
// keeps the null pointer from being dereferenced.
bool DxfObjectsSectionReader::readObjectSubclassMap(CadTemplate &tmpl, DxfMap &map)
{
    if (!currentSubclass.empty()) return assignFromMap(tmpl, map, currentSubclass);
    // A class that declares no groups of its own (ACDBPLACEHOLDER) leaves every group to the
    // common codes.
    const document::DxfClassMap *own = map.FindSubClass(tmpl.CadObject->SubclassMarker());
    return own && tryAssignCurrentValue(*tmpl.CadObject, *own);
}

// Consumes an object that has no row in the table, up to the next code 0 group. The document's
// class list must be filled before this runs, since it decides whether a template is made at all:
// a listed name gives an unknown object tied to its class, an unlisted one gives an empty result.
std::shared_ptr<CadTemplate> DxfObjectsSectionReader::readUnknownObject(const std::string &name)
{
    std::shared_ptr<CadTemplate> tmpl;
    std::shared_ptr<document::DxfClass> dxfClass;
    if (_builder.DocumentToBuild().Classes().TryGetByName(name, dxfClass)) {
        notify("NonGraphicalObject not supported read as an UnknownNonGraphicalObject: " + name,
               io::NotificationType::NotImplemented);
        tmpl = std::make_shared<io::CadUnknownNonGraphicalObjectTemplate>(
            std::make_shared<document::UnknownNonGraphicalObject>(dxfClass));
    } else {
        notify("UnknownNonGraphicalObject not supported: " + name, io::NotificationType::NotImplemented);
    }

    // With no specific class to go by, the base object descriptor is used; the map serves
    // readCommonCodes only.
    const DxfMap map = DxfMap::Create(document::CadObjectDescriptor());
    // When this is false, every group is stepped over unread, and a template returned for a listed
    // class carries just that class.
    const bool keep = tmpl && _builder.KeepUnknownNonGraphicalObjects();
    // From the first marker on, the object's own groups are kept as read for the writer.
    document::UnknownNonGraphicalObject *unknown =
        keep ? static_cast<document::UnknownNonGraphicalObject *>(tmpl->CadObject.get()) : nullptr;
    // Non-null exactly when keep is true, which is why the loop below can use it after testing
    // keep alone.
    if (unknown) {
        const auto header = _builder.DocumentToBuild().Header();
        // The version is stored beside the raw groups so that they stay tied to the format they
        // were read from; a document without a header gives Unknown.
        unknown->Kept.ReadVersion = header ? header->Version() : document::ACadVersion::Unknown;
    }
    // Turns true at the first code 100 group and stays true to the end of the object.
    bool own = false;
    _reader.ReadNext();
    while (_reader.Code() != 0) {
        if (keep) {
            const int code = _reader.Code();
            if (code == 100) own = true;
            // Codes from 1000 up are extended data and go to the common codes even after the
            // marker. For groups 5, 330, 100, 90, 1001 the first two are read as common codes, 100
            // and 90 are kept raw, the marker included since own is set just before this test, and
            // 1001 goes to readCommonCodes.
            if (own && code < 1000) {
                keepGroup(unknown->Kept);
                _reader.ReadNext();
                continue;
            }
            bool isExtendedData = false;
            readCommonCodes(*tmpl, isExtendedData, &map);
            // As in readObjectCodes, the reader is already past the extended data, so the step
            // below must not run.
            if (isExtendedData) continue;
        }
        // Reached after a common group and, when nothing is kept, for every group, so the loop
        // always moves towards the next code 0.
        _reader.ReadNext();
    }
    return tmpl;
}

} // namespace ostrel::dxf
