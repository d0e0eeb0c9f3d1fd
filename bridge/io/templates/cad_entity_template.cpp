/*
 * Turns the names and handles gathered while reading an entity into links to its layer, line type,
 * book colour and material, decodes its proxy graphics and hands over ACIS text. Layer and line
 * type can be bound before the build, by ResolveLayerAndLineType or by FindLayerAndLineType
 * followed by BindLayerAndLineType; a shared flag then makes the build leave them alone.
 * GetObjectData and SetUnlinkedReferences work from the same stored names without a builder. ACIS
 * text is joined and decoded piece by piece as it arrives, and stored in the entity only at build.
 */
#include "io/templates/cad_entity_template.h"

#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/collection_references.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/material.h"
#include "entities/proxy_geometry_reader.h"
#include "io/acis_text_codec.h"

namespace ostrel::io {

namespace {

// The colour of the document's colour collection under the name, or null.
std::shared_ptr<document::BookColor> bookColorByName(document::CadDocument &doc, const std::string &name)
{
    if (!document::HasObjectCollection(doc, document::ObjectCollectionKind::Colors)) return nullptr;
    // The root dictionary, the ACAD_COLOR entry or the named colour may be missing; each case ends
    // in null, and the build then sets no book colour.
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc.RootDictionary());
    if (!root) return nullptr;
    auto colors = root->GetEntry<document::CadDictionary>("ACAD_COLOR");
    return colors ? colors->GetEntry<document::BookColor>(name) : nullptr;
}

} // namespace

namespace {

// The line-type name LtypeFlags gives, or the name read.
const std::string &lineTypeNameOf(const std::optional<uint8_t> &flags, const RareString &read)
{
    // The function returns a reference, so the fixed names need static storage. The fallback
    // refers to the string passed in and must not be kept longer than that string.
    static const std::string byLayer = document::LineType::ByLayerName;
    static const std::string byBlock = document::LineType::ByBlockName;
    static const std::string continuous = document::LineType::ContinuousName;
    // With the name "DASHED" read, flags 1 still give the ByBlock name, while flags 3 or no flags
    // give "DASHED".
    if (flags) {
        switch (*flags) {
        case 0: return byLayer;
        case 1: return byBlock;
        case 2: return continuous;
        default: break;
        }
    }
    return read.str();
}

} // namespace

// Use the results only when this returns true: if the layer is found but the line type is not, it
// returns false with layer already filled. On false, ResolveLayerAndLineType is the route that can
// create a missing layer.
bool CadEntityTemplate::FindLayerAndLineType(CadDocumentBuilder &builder, std::shared_ptr<document::Layer> &layer,
                                             std::shared_ptr<document::LineType> &lineType) const
{
    layer = nullptr;
    lineType = nullptr;
    // One that names neither (a file may leave out layer "0") finds nothing, without a lookup.
    const bool namesLayer = !LayerName.empty() || (LayerHandle && *LayerHandle != 0);
    // Flags alone count as naming a line type. Flags 3 with neither name nor handle get past this
    // test, but the later check finds nothing to look up, so lineType stays null and the result is
    // true.
    if (!namesLayer && !LtypeFlags && LineTypeName.empty() && !(LineTypeHandle && *LineTypeHandle != 0)) return true;
    // The handle is tried first, and the name is searched only when the handle yields no layer. A
    // handle of 0 without a name counts as no layer given.
    if (namesLayer)
        if (!(LayerHandle && builder.TryGetCadObject(LayerHandle, layer)) && !builder.TryGetTableEntry(LayerName, layer))
            return false;
    const std::string &lineTypeName = lineTypeNameOf(LtypeFlags, LineTypeName);
    // A line type found by handle wins even when LtypeFlags gives a fixed name; that name is only
    // the fallback.
    if (!lineTypeName.empty() || (LineTypeHandle && *LineTypeHandle != 0))
        if (!builder.TryGetCadObject(LineTypeHandle, lineType) && !builder.TryGetTableEntry(lineTypeName, lineType))
            return false;
    return true;
}

const std::string &CadEntityTemplate::EffectiveLineTypeName() const { return lineTypeNameOf(LtypeFlags, LineTypeName); }

// A null argument means not given and leaves the entity's present value. The flag is set even when
// both are null, so a later build does not search again.
void CadEntityTemplate::BindLayerAndLineType(entities::Entity &entity, std::shared_ptr<document::Layer> layer,
                                             std::shared_ptr<document::LineType> lineType)
{
    if (layerAndLineTypeResolved_) return;
    if (layer) entity.SetLayer(std::move(layer));
    if (lineType) entity.SetLineType(std::move(lineType));
    layerAndLineTypeResolved_ = true;
}

// The two references differ when the lookup fails: a named layer is created, whereas for a line
// type the entity simply keeps the one it has.
void CadEntityTemplate::ResolveLayerAndLineType(CadDocumentBuilder &builder)
{
    if (layerAndLineTypeResolved_) return;
    entities::Entity *entity = CachedCast<entities::Entity>(CadObject.get());

    std::shared_ptr<document::Layer> layer;
    if (getTableReference(builder, LayerHandle, LayerName, layer)) {
        entity->SetLayer(std::move(layer));
    } else if (!LayerName.empty()) {
        // The message depends on TablesExpected, the creation does not: an input without tables
        // gets its layers made without this warning.
        if (builder.TablesExpected)
            builder.Notify("Layer " + LayerName.str() + " not found in the LAYER table, created for " +
                               entity->QualifiedName() + " with handle " + std::to_string(entity->Handle()),
                           NotificationType::Warning);
        // The entity takes the layer TryAdd returns, which need not be the object just made.
        entity->SetLayer(builder.Layers->TryAdd(std::make_shared<document::Layer>(LayerName)));
    }

    std::shared_ptr<document::LineType> lineType;
    if (getTableReference(builder, LineTypeHandle, EffectiveLineTypeName(), lineType))
        entity->SetLineType(std::move(lineType));
    // Set whatever was found, so a second call neither repeats the warning nor tries to create the
    // layer again.
    layerAndLineTypeResolved_ = true;
}

void CadEntityTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    entities::Entity *entity = CachedCast<entities::Entity>(CadObject.get());
    ResolveLayerAndLineType(builder);

    std::shared_ptr<document::BookColor> color;
    // The handle has priority; the name is tried only when there is no handle or it leads to no
    // book colour.
    if (ColorHandle && builder.TryGetCadObject(ColorHandle, color))
        entity->SetBookColor(color);
    else if (!BookColorName.empty() && (color = bookColorByName(builder.DocumentToBuild(), BookColorName.str())))
        entity->SetBookColor(color);

    std::shared_ptr<document::Material> material;
    if (MaterialHandle && builder.TryGetCadObject(MaterialHandle, material)) entity->SetMaterial(material);

    if (ProxyGraphics && !builder.IgnoreProxyGraphics()) {
        // Undecodable graphics lose only the graphics, not the entity.
        try {
            auto geometries = entities::ProxyGeometryReader::ReadGeometries(builder.Version(), nullptr, *ProxyGraphics);
            // Decoding has finished by now, so a CadException from the reader leaves the list as
            // it was. The new geometries go after those already present. Other exception types are
            // not caught here.
            auto &list = entity->ProxyGeometries();
            list.insert(list.end(), geometries.begin(), geometries.end());
        } catch (const CadException &) {
            builder.Notify("Proxy graphics of " + entity->QualifiedName() + " with handle " +
                               std::to_string(entity->Handle()) + " could not be read",
                           NotificationType::Warning, std::current_exception());
        }
    }
}

// The line-type name depends on the moment of the call. With flags 0 and no name read, it is empty
// before the references are resolved and the ByLayer name afterwards.
CadObjectData CadEntityTemplate::GetObjectData() const
{
    auto entity = Typed();
    EntityData data(ReferenceData(BookColorName.str(), ColorHandle), entity->GetColor(), entity->IsInvisible(),
                    ReferenceData(LayerName, LayerHandle),
                    ReferenceData(layerAndLineTypeResolved_ ? EffectiveLineTypeName() : LineTypeName.str(), LineTypeHandle),
                    entity->LineTypeScale(), entity->LineWeight());
    return CadObjectData(*CadObject, OwnerHandle, XDictHandle, std::move(data));
}

// Every call makes new objects, so two entities naming the same layer get two separate Layer
// objects. Empty names leave the entity's values alone.
void CadEntityTemplate::SetUnlinkedReferences()
{
    auto entity = Typed();
    if (!LayerName.empty()) entity->SetLayer(std::make_shared<document::Layer>(LayerName));
    if (!LineTypeName.empty()) entity->SetLineType(std::make_shared<document::LineType>(LineTypeName.str()));
}

void CadModelerGeometryTemplate::AppendAcisLine(const std::string &text)
{
    // The break goes before a new line, not after it, so the text never gains a closing one. Line
    // "a", continuation "b" and line "c" give "ab", a break, then "c"; empty lines before the
    // first text leave no trace.
    if (!acisText_.empty()) acisText_.push_back('\n');
    append(text);
}

void CadModelerGeometryTemplate::AppendAcisContinuation(const std::string &text) { append(text); }

void CadModelerGeometryTemplate::append(const std::string &text)
{
    if (text.empty()) return;
    // The first piece that is not empty decides for the whole record, and later pieces follow that
    // decision without being tested.
    if (!encoded_) encoded_ = AcisTextCodec::IsEncoded(text);
    acisText_ += *encoded_ ? AcisTextCodec::Decode(text) : text;
}

void CadModelerGeometryTemplate::build(CadDocumentBuilder &builder)
{
    CadEntityTemplate::build(builder);
    auto entity = std::dynamic_pointer_cast<entities::ModelerGeometry>(CadObject);
    // Data the entity already has takes precedence over the collected text.
    if (!acisText_.empty() && !entity->AcisData()) entity->SetAcisData(Encoding::ASCII()->GetBytes(acisText_));
}

} // namespace ostrel::io
