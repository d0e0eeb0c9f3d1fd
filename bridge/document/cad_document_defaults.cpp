// The document operations beyond the registry: the default document, the typed collections
// of the root dictionary, the current entries and the upkeep the writers ask for.
#include <algorithm>
#include <exception>
#include <typeinfo>
#include <unordered_set>

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "document/layout.h"
#include "document/multileader_style.h"
#include "document/object_collections.h"
#include "document/release_in_parts.h"
#include "document/side_records.h"
#include "document/table_style.h"
#include "document/tables.h"
#include "document/type_test.h"
#include "entities/modeler_geometry.h"
#include "entities/raster_image.h"
#include "io/file_data_storage.h"
#include "io/cad_exception.h"
#include "io/strings.h"

namespace ostrel::document {

namespace {

// "*Model_Space", "*Paper_Space" and the further paper spaces "*Paper_Space0", "*Paper_Space1", ...
bool isSpaceRecordName(const std::string &name)
{
    // Space names compare without regard to case, so "*MODEL_SPACE" counts as the model space. The
    // model name must match as a whole; only the paper name may have something after it.
    if (io::EqualsIgnoreCase(name, BlockRecord::ModelSpaceName)) return true;
    const std::string_view paper = BlockRecord::PaperSpaceName;
    if (name.size() < paper.size() || !io::EqualsIgnoreCase(std::string_view(name).substr(0, paper.size()), paper))
        return false;
    // The size check above keeps this start inside the name. The plain paper name leaves an empty
    // rest, for which all_of is true; "*Paper_Space12" passes on its digits, while
    // "*Paper_Space1a" fails at the "a" and is treated as an ordinary block.
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(paper.size()), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::shared_ptr<CadDictionary> rootOf(const CadDocument &document)
{
    // Null both when the document has no root and when the root is an object of another class.
    // CreateDefaults and UpdateCollections treat the two alike and set a new root.
    return std::dynamic_pointer_cast<CadDictionary>(document.RootDictionary());
}

// Gives each model or paper space record that has no layout a new one; readers expect every
// space record to have its layout, and files of light writers omit them.
void addMissingSpaceLayouts(CadDocument &document)
{
    // The layout collection and the block-record table must both exist, as neither is tested for
    // null here. CreateDefaults therefore calls this as its last step.
    const auto layouts = document.Layouts();
    // The records are gathered before any layout is added, so the walk over the table has ended
    // when the document starts to change.
    std::vector<std::shared_ptr<BlockRecord>> bare;
    for (const auto &entry : document.BlockRecords()->Entries()) {
        auto record = std::dynamic_pointer_cast<BlockRecord>(entry);
        if (record && !record->GetLayout() && isSpaceRecordName(record->Name())) bare.push_back(std::move(record));
    }
    if (bare.empty()) return;
    // A local list of the names in use. Each name given below is appended to it, so two records
    // handled in the same run cannot get the same layout name.
    auto names = layouts->Dictionary()->EntryNames();
    const auto taken = [&names](const std::string &name) {
        return std::any_of(names.begin(), names.end(),
                           [&name](const std::string &n) { return io::EqualsIgnoreCase(n, name); });
    };
    // Starts at 0, the tab of the model layout, so a paper layout gets at least 1. With layouts on
    // tabs 0, 1 and 3, the first new paper layout gets 4 and the next 5.
    int32_t lastTab = 0;
    for (const auto &layout : layouts->Items()) lastTab = std::max(lastTab, layout->TabOrder());
    for (const auto &record : bare) {
        const bool model = io::EqualsIgnoreCase(record->Name(), BlockRecord::ModelSpaceName);
        std::string name = model ? Layout::ModelLayoutName : Layout::PaperLayoutName;
        // The model layout is known by its name alone; a paper one takes the next free number.
        if (taken(name)) {
            // A model record whose layout name is already in use stays without a layout, since no
            // numbered name could stand in for it.
            if (model) continue;
            // The condition does the work: it assigns the next candidate to name and tests it. If
            // the default paper name and "Layout2" are both in use, the loop stops with "Layout3"
            // in name. The list is finite, so a free number is always reached.
            for (int n = 2; taken(name = "Layout" + std::to_string(n)); ++n) {
            }
        }
        auto layout = std::make_shared<Layout>(name);
        layout->SetAssociatedBlock(record);
        layout->SetTabOrder(model ? 0 : ++lastTab);
        layouts->Add(layout);
        names.push_back(name);
    }
}

// The root's sub-dictionary of a name, created when missing and asked; null otherwise.
std::shared_ptr<CadDictionary> subDictionary(CadDictionary &root, const char *name,
                                             bool create)
{
    if (auto found = root.GetEntry<CadDictionary>(name)) return found;
    // The name may be held by an entry that is not a dictionary. It is left alone and null is
    // returned, so the caller does not bind its collection and nothing in the drawing is
    // overwritten.
    if (!create || root.ContainsKey(name)) return nullptr;
    auto dictionary = std::make_shared<CadDictionary>(name);
    root.Add(name, dictionary);
    return dictionary;
}

// Walks the registry's entries in order with visit(state, entry) and gives the states: one for
// a small registry or one with holes, else one for each of the parts walked on several threads,
// in the parts' order. The objects lie apart in memory: one a few places on is asked for
// meanwhile. A failure in any part is thrown once all have ended.
template <class State, class Registry, class Visit>
std::vector<State> WalkRegistry(const Registry &registry, const Visit &visit)
{
    constexpr size_t kAhead = 8, kThreads = 8;
    // The walk in parts reaches entries by position, which needs a registry without holes;
    // otherwise the map's own walk is used. Both ways give a vector of states, so callers loop
    // over the result without knowing which one ran.
    if (!registry.Contiguous() || registry.Size() < kReleaseInPartsMinimum) {
        std::vector<State> states(1);
        registry.ForEachAhead(
            kAhead, [](const auto &ahead) { __builtin_prefetch(ahead.second.get()); },
            [&](const auto &entry) { visit(states[0], entry); });
        return states;
    }
    // Here visit runs on several threads at once. It may write only to the state it is given and
    // must just read the registry and its objects; callers make their changes after the walk has
    // returned.
    return InPartsWithStates<State>(registry.Size(), kThreads, [&](State &state, size_t begin, size_t end) {
        for (size_t position = begin; position < end; ++position) {
            // The bound keeps the look-ahead inside this part, so its last 8 entries are not asked
            // for in advance. The document's own entry holds null, which is harmless to a
            // prefetch.
            if (position + kAhead < end) __builtin_prefetch(registry.At(position + kAhead)->second.get());
            visit(state, *registry.At(position));
        }
    });
}

} // namespace

// Builds the exception without throwing it, so that the throw stands at the caller: the generic
// GetCurrent in the header and SetCurrent.
CadException CadDocument::notConfigurable(const std::string &typeName)
{
    return CadException(ErrorKind::NotSupported,
                        "The type " + typeName + " is not a configurable type in the document.");
}

// Like the table accessors below, this gives null also when the table registered under the kind is
// not of the expected class.
std::shared_ptr<BlockRecordsTable> CadDocument::BlockRecords() const
{
    return GetTable<BlockRecordsTable>(DocumentTable::BlockRecords);
}
std::shared_ptr<LayersTable> CadDocument::Layers() const
{
    return GetTable<LayersTable>(DocumentTable::Layers);
}
std::shared_ptr<DimensionStylesTable> CadDocument::DimensionStyles() const
{
    return GetTable<DimensionStylesTable>(DocumentTable::DimensionStyles);
}
std::shared_ptr<TextStylesTable> CadDocument::TextStyles() const
{
    return GetTable<TextStylesTable>(DocumentTable::TextStyles);
}
std::shared_ptr<LineTypesTable> CadDocument::LineTypes() const
{
    return GetTable<LineTypesTable>(DocumentTable::LineTypes);
}
std::shared_ptr<ViewsTable> CadDocument::Views() const
{
    return GetTable<ViewsTable>(DocumentTable::Views);
}
std::shared_ptr<UCSTable> CadDocument::UCSs() const
{
    return GetTable<UCSTable>(DocumentTable::UCSs);
}
std::shared_ptr<VPortsTable> CadDocument::VPorts() const
{
    return GetTable<VPortsTable>(DocumentTable::VPorts);
}
std::shared_ptr<AppIdsTable> CadDocument::AppIds() const
{
    return GetTable<AppIdsTable>(DocumentTable::AppIds);
}

std::shared_ptr<BlockRecord> CadDocument::ModelSpace() const
{
    std::shared_ptr<BlockRecord> record;
    if (auto table = BlockRecords()) table->TryGetValue(BlockRecord::ModelSpaceName, record);
    return record;
}

std::shared_ptr<BlockRecord> CadDocument::PaperSpace() const
{
    std::shared_ptr<BlockRecord> record;
    if (auto table = BlockRecords()) table->TryGetValue(BlockRecord::PaperSpaceName, record);
    return record;
}

// Works on an empty document as well as on a partly filled one: a header, table or dictionary that
// is already there is kept. The order matters, because tables and dictionaries must exist before
// their default entries and the space layouts are added.
void CadDocument::CreateDefaults()
{
    if (!header_) header_ = std::make_shared<CadHeader>(*this);
    summaryInfo_ = std::make_shared<CadSummaryInfo>();

    // The steps below use several of these tables without a null test, so Create has to leave its
    // table registered with the document under its kind.
    if (!BlockRecords()) BlockRecordsTable::Create(*this);
    if (!Layers()) LayersTable::Create(*this);
    if (!DimensionStyles()) DimensionStylesTable::Create(*this);
    if (!TextStyles()) TextStylesTable::Create(*this);
    if (!LineTypes()) LineTypesTable::Create(*this);
    if (!Views()) ViewsTable::Create(*this);
    if (!UCSs()) UCSTable::Create(*this);
    if (!VPorts()) VPortsTable::Create(*this);
    if (!AppIds()) AppIdsTable::Create(*this);

    if (auto root = rootOf(*this))
        root->CreateDefaultEntries();
    else
        SetRootDictionary(CadDictionary::CreateRoot());

    // Creates the missing dictionaries and their default entries. It has to run before the space
    // records below, which go through layouts_, and before addMissingSpaceLayouts.
    UpdateCollections(true, true);

    AppIds()->CreateDefaultEntries();
    LineTypes()->CreateDefaultEntries();
    Layers()->CreateDefaultEntries();
    TextStyles()->CreateDefaultEntries();
    DimensionStyles()->CreateDefaultEntries();
    VPorts()->CreateDefaultEntries();

    // The new record comes with its layout, and it is the layout that is handed to the document;
    // no separate call here adds the record to the table.
    if (!BlockRecords()->Contains(BlockRecord::ModelSpaceName)) {
        auto record = BlockRecord::ModelSpace();
        layouts_->Add(record->GetLayout());
    }
    if (!BlockRecords()->Contains(BlockRecord::PaperSpaceName)) {
        auto record = BlockRecord::PaperSpace();
        auto layout = record->GetLayout();
        // The number addMissingSpaceLayouts would give the first paper layout too, with 0 kept for
        // the model.
        layout->SetTabOrder(1);
        layouts_->Add(layout);
    }
    // Runs last, so the two records made above already have their layouts and only space records
    // that were there before without one are served.
    addMissingSpaceLayouts(*this);
}

// Each call makes new collection objects, so a pointer taken earlier from Layouts() or its like is
// no longer the one the document holds. A dictionary that is neither found nor created leaves its
// member untouched.
void CadDocument::UpdateCollections(bool createDictionaries, bool createDefaults)
{
    auto root = rootOf(*this);
    if (!root) {
        if (!createDictionaries) return;
        SetRootDictionary(CadDictionary::CreateRoot());
        // Read back through the document, which gives the new root as a CadDictionary.
        root = rootOf(*this);
    }

    if (auto d = subDictionary(*root, CadDictionary::AcadLayout, createDictionaries))
        layouts_ = std::make_shared<LayoutCollection>(d);
    if (auto d = subDictionary(*root, CadDictionary::AcadGroup, createDictionaries))
        groups_ = std::make_shared<GroupCollection>(d);
    // The two flags are independent: with createDefaults alone, a dictionary that exists still
    // gets its default entries, while a missing one is passed over. Layouts, groups, image and PDF
    // definitions and colors get no default entries here.
    if (auto d = subDictionary(*root, CadDictionary::AcadScaleList, createDictionaries)) {
        scales_ = std::make_shared<ScaleCollection>(d);
        if (createDefaults) scales_->CreateDefaults();
    }
    if (auto d = subDictionary(*root, CadDictionary::AcadMLineStyle, createDictionaries)) {
        mlineStyles_ = std::make_shared<MLineStyleCollection>(d);
        if (createDefaults) mlineStyles_->CreateDefaults();
    }
    if (auto d = subDictionary(*root, CadDictionary::AcadMLeaderStyle, createDictionaries)) {
        mleaderStyles_ = std::make_shared<MultiLeaderStyleCollection>(d);
        if (createDefaults) mleaderStyles_->CreateDefaults();
    }
    if (auto d = subDictionary(*root, CadDictionary::AcadTableStyle, createDictionaries)) {
        tableStyles_ = std::make_shared<TableStyleCollection>(d);
        if (createDefaults) tableStyles_->CreateDefaults();
    }
    if (auto d = subDictionary(*root, CadDictionary::AcadImageDict, createDictionaries))
        imageDefinitions_ = std::make_shared<ImageDefinitionCollection>(d);
    if (auto d = subDictionary(*root, CadDictionary::AcadPdfDefinitions, createDictionaries))
        pdfDefinitions_ = std::make_shared<PdfDefinitionCollection>(d);
    if (auto d = subDictionary(*root, CadDictionary::AcadColor, createDictionaries))
        colors_ = std::make_shared<ColorCollection>(d);
    if (auto d = subDictionary(*root, CadDictionary::VariableDictionary, createDictionaries)) {
        dictionaryVariables_ = std::make_shared<DictionaryVariableCollection>(d);
        if (createDefaults) dictionaryVariables_->CreateDefaults();
    }
    if (auto d = subDictionary(*root, CadDictionary::AcadMaterial, createDictionaries)) {
        materials_ = std::make_shared<MaterialCollection>(d);
        if (createDefaults) materials_->CreateDefaults();
    }
}

// This and the four specializations below replace the generic GetCurrent, which throws. Their
// declarations in the header must stay, so that callers do not instantiate the generic one.
// Without a header they give null.
template <> std::shared_ptr<Layer> CadDocument::GetCurrent<Layer>() const
{
    return header_ ? header_->CurrentLayer() : nullptr;
}
template <> std::shared_ptr<LineType> CadDocument::GetCurrent<LineType>() const
{
    return header_ ? header_->CurrentLineType() : nullptr;
}
template <> std::shared_ptr<TextStyle> CadDocument::GetCurrent<TextStyle>() const
{
    return header_ ? header_->CurrentTextStyle() : nullptr;
}
template <> std::shared_ptr<DimensionStyle> CadDocument::GetCurrent<DimensionStyle>() const
{
    return header_ ? header_->CurrentDimensionStyle() : nullptr;
}
template <> std::shared_ptr<MLineStyle> CadDocument::GetCurrent<MLineStyle>() const
{
    return header_ ? header_->CurrentMLineStyle() : nullptr;
}

void CadDocument::SetCurrent(const std::shared_ptr<CadObject> &entry)
{
    if (!entry) throw notConfigurable("null");
    // Asked for before any table is touched, so a failure here leaves the tables as they were.
    CadHeader &header = requireHeader();
    const CadObject &object = *entry;
    const std::type_info &type = typeid(object);
    // Passes the table or collection through when there is one, so that TryAdd can be chained to
    // it, and throws InvalidOperation when it is null.
    auto require = [&](auto table) {
        if (!table)
            throw CadException(ErrorKind::InvalidOperation,
                               "The document has no collection for " + entry->QualifiedName() +
                                   ".");
        return table;
    };
    // The test is for the exact class: an object of a class derived from Layer ends in the
    // not-supported branch. This exactness is also what makes the static casts below valid.
    if (type == typeid(Layer)) {
        auto held = require(Layers())->TryAdd(std::static_pointer_cast<Layer>(entry));
        // The header is given a name, not the object. It is read from the entry TryAdd returns
        // rather than from the one passed in.
        header.SetCurrentLayerName(held->Name());
    } else if (type == typeid(LineType)) {
        auto held = require(LineTypes())->TryAdd(std::static_pointer_cast<LineType>(entry));
        header.SetCurrentLineTypeName(held->Name());
    } else if (type == typeid(TextStyle)) {
        auto held = require(TextStyles())->TryAdd(std::static_pointer_cast<TextStyle>(entry));
        header.SetCurrentTextStyleName(held->Name());
    } else if (type == typeid(DimensionStyle)) {
        auto held =
            require(DimensionStyles())->TryAdd(std::static_pointer_cast<DimensionStyle>(entry));
        header.SetCurrentDimensionStyleName(held->Name());
    } else if (type == typeid(MLineStyle)) {
        // Multiline styles live in a dictionary collection, not a table, so this throws until
        // UpdateCollections has bound it.
        auto held = require(MLineStyles())->TryAdd(std::static_pointer_cast<MLineStyle>(entry));
        header.SetCurrentMLineStyleName(held->Name());
    } else {
        throw notConfigurable(entry->QualifiedName());
    }
}

// Without reset, a class that no longer has objects keeps its record with a count of 0; with
// reset, only classes found in the registry are listed again. The counts must be cleared first: a
// class with 5 objects would otherwise show 10 after a second call.
void CadDocument::UpdateDxfClasses(bool reset)
{
    if (reset)
        classes_->Clear();
    else
        for (const auto &c : classes_->Items()) c->InstanceCount = 0;
    // The objects of a class are listed in their order, then counted in it.
    struct Found {
        // Part of the state, so that threads walking different parts do not share one.
        TypeTest<IDxfClassDefined> classDefined;
        // Plain pointers suffice, as the registry owns the objects and does not change until they
        // are counted.
        std::vector<const IDxfClassDefined *> objects;
    };
    // The walk only gathers; the class list is changed afterwards on this thread. As the parts
    // come back in registry order, the order of the counting does not depend on the threads.
    const auto found = WalkRegistry<Found>(registry_, [](Found &part, const auto &entry) {
        const CadObject *object = entry.second.get();
        if (object && part.classDefined(*object)) part.objects.push_back(dynamic_cast<const IDxfClassDefined *>(object));
    });
    for (const Found &part : found)
        for (const IDxfClassDefined *object : part.objects) classes_->IncreaseInstanceCount(object->GetDxfClass());
    classes_->ResetClassNumbers();
}

} // namespace ostrel::document

namespace ostrel::document {

void CadDocument::UpdateImageReactors()
{
    // The reactors of an earlier call leave the registry and their definitions' lists, so
    // only the ones made now are written; they keep their handle but no longer point at the
    // document (which may go before them).
    struct Found {
        TypeTest<ImageDefinitionReactor> isReactor;
        TypeTest<entities::RasterImage> isImage;
        std::vector<std::shared_ptr<CadObject>> reactors;
        std::vector<std::shared_ptr<entities::RasterImage>> images;
    };
    const auto found = WalkRegistry<Found>(registry_, [](Found &part, const auto &entry) {
        const auto &object = entry.second;
        if (!object) return;
        if (part.isReactor(*object))
            part.reactors.push_back(object);
        else if (part.isImage(*object))
            part.images.push_back(std::dynamic_pointer_cast<entities::RasterImage>(object));
    });
    // The parts are joined in their order, so the new reactors are made in the registry order of
    // their images.
    std::vector<std::shared_ptr<CadObject>> reactors;
    std::vector<std::shared_ptr<entities::RasterImage>> images;
    for (const Found &part : found) {
        reactors.insert(reactors.end(), part.reactors.begin(), part.reactors.end());
        images.insert(images.end(), part.images.begin(), part.images.end());
    }
    // Holds bare addresses. The reactors vector keeps those objects alive until the end, so no
    // reactor made below can get the address of an old one and be mistaken for it.
    std::unordered_set<const CadObject *> stale;
    // Done only after the walk, as erasing changes the registry that was being walked.
    for (const auto &object : reactors) {
        registry_.Erase(object->Handle());
        object->ForgetDocument();
        stale.insert(object.get());
    }
    // A definition shared by many images is cleaned once, at its first image: later images
    // only add reactors made here.
    std::unordered_set<const CadObject *> cleaned;
    for (const auto &image : images) {
        if (image->Document() != this) continue;
        auto definition = image->Definition();
        if (!definition) continue;
        // With no old reactors the definition's list is not scanned at all. The second member of
        // insert's result is true only when the definition was not yet in the set.
        if (!stale.empty() && cleaned.insert(definition.get()).second)
            definition->RemoveReactorsIf(
                [&](const CadObject *reactor) { return reactor && stale.count(reactor); });
        // The new reactor becomes known in three places: the image, the registry and the
        // definition's list. The next call finds it through the registry; without AddCadObject it
        // would never be gathered as stale and would stay in the definition's list.
        auto reactor = std::make_shared<ImageDefinitionReactor>(image);
        reactor->SetClassVersion(2);
        image->SetDefinitionReactor(reactor);
        AddCadObject(reactor);
        definition->AddReactor(reactor);
    }
}

} // namespace ostrel::document

namespace ostrel::document {

std::shared_ptr<io::CadFileDataStorage> CadDocument::CreateDataStorage() const
{
    std::vector<std::shared_ptr<entities::ModelerGeometry>> geometries;
    TypeTest<entities::ModelerGeometry> isGeometry;
    // Objects() leaves out the document's null entry, so each object can be dereferenced without a
    // test. It also sets the order of the records, which follow the registry.
    for (const auto &object : Objects()) {
        if (!isGeometry(*object)) continue;
        auto geometry = std::dynamic_pointer_cast<entities::ModelerGeometry>(object);
        // Missing data and empty data are treated alike, so an entity without any content does not
        // by itself cause a storage to be made.
        if (geometry && geometry->AcisData() && !geometry->AcisData()->empty())
            geometries.push_back(std::move(geometry));
    }
    if (geometries.empty()) return nullptr;
    return std::make_shared<io::CadFileDataStorage>(geometries);
}

} // namespace ostrel::document

namespace ostrel::document {

std::shared_ptr<io::CadFileDataStorage> CreateDataStorage(const CadDocument &document)
{
    // Gives the member's result unchanged, so null must be expected here too.
    return document.CreateDataStorage();
}

} // namespace ostrel::document
