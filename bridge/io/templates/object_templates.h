// Templates of the non-graphical objects whose references are resolved when the document is
// built: groups, draw-order tables, geographic data, multiline styles and the plain objects
// without references of their own.
#pragma once

#include "document/annotation_objects.h"
#include "document/cad_dictionary.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/raster_objects.h"
#include "io/templates/cad_template.h"

namespace ostrel::io {

// Any non-graphical object; only the common object build.
class CadNonGraphicalObjectTemplate : public CadTemplateT<document::NonGraphicalObject> {
public:
    explicit CadNonGraphicalObjectTemplate(std::shared_ptr<document::NonGraphicalObject> object)
        : CadTemplateT(std::move(object)) {}
};

// Resolves the references of a record kept as read: each names its object, or is reported and
// stays null. An object the record owns that no collection holds is taken into its owned list.
void ResolveKeptReferences(CadDocumentBuilder &builder, document::CadObject &record, document::DxfKeptRecord &kept);
// Makes `object`, which no collection holds, owned by `owner`, and registers it with the document
// being built so that it is numbered and written with the others.
void AdoptOwnedObject(CadDocumentBuilder &builder, document::CadObject &owner,
                      const std::shared_ptr<document::CadObject> &object);
// One such reference: false (and a null handle) when it names nothing; the template of the
// object found goes to `found`.
bool ResolveKeptReference(CadDocumentBuilder &builder, document::DxfKeptGroup &group,
                          std::shared_ptr<document::CadObject> &target, std::shared_ptr<CadTemplate> &found);

class CadUnknownNonGraphicalObjectTemplate : public CadNonGraphicalObjectTemplate {
public:
    explicit CadUnknownNonGraphicalObjectTemplate(std::shared_ptr<document::UnknownNonGraphicalObject> object)
        : CadNonGraphicalObjectTemplate(std::move(object)) {}

protected:
    // A record keeps the unknown records it owns, which no collection holds.
    void build(CadDocumentBuilder &builder) override;
};

class CadMaterialTemplate : public CadTemplateT<document::Material> {
public:
    CadMaterialTemplate() : CadMaterialTemplate(std::make_shared<document::Material>()) {}
    explicit CadMaterialTemplate(std::shared_ptr<document::Material> m) : CadTemplateT(std::move(m)) {}
};

class CadProxyObjectTemplate : public CadTemplateT<document::ProxyObject> {
public:
    CadProxyObjectTemplate() : CadProxyObjectTemplate(std::make_shared<document::ProxyObject>()) {}
    explicit CadProxyObjectTemplate(std::shared_ptr<document::ProxyObject> p) : CadTemplateT(std::move(p)) {}
    // Handles of the record; the build does not use them.
    std::vector<uint64_t> Entries;
};

class CadSpatialFilterTemplate : public CadNonGraphicalObjectTemplate {
public:
    CadSpatialFilterTemplate() : CadSpatialFilterTemplate(std::make_shared<document::SpatialFilter>()) {}
    explicit CadSpatialFilterTemplate(std::shared_ptr<document::SpatialFilter> f)
        : CadNonGraphicalObjectTemplate(std::move(f)) {}
    bool HasFrontPlane = false;
    bool InsertTransformRead = false;
};

class CadGroupTemplate : public CadTemplateT<document::Group> {
public:
    CadGroupTemplate() : CadGroupTemplate(std::make_shared<document::Group>()) {}
    explicit CadGroupTemplate(std::shared_ptr<document::Group> g) : CadTemplateT(std::move(g)) {}
    HandleSet Handles;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadSortensTableTemplate : public CadTemplateT<document::SortEntitiesTable> {
public:
    CadSortensTableTemplate() : CadSortensTableTemplate(std::make_shared<document::SortEntitiesTable>()) {}
    explicit CadSortensTableTemplate(std::shared_ptr<document::SortEntitiesTable> t) : CadTemplateT(std::move(t)) {}
    std::optional<uint64_t> BlockOwnerHandle;
    // (sort handle, entity handle).
    std::vector<std::pair<std::optional<uint64_t>, std::optional<uint64_t>>> Values;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadGeoDataTemplate : public CadTemplateT<document::GeoData> {
public:
    CadGeoDataTemplate() : CadGeoDataTemplate(std::make_shared<document::GeoData>()) {}
    explicit CadGeoDataTemplate(std::shared_ptr<document::GeoData> g) : CadTemplateT(std::move(g)) {}
    std::optional<uint64_t> HostBlockHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadMLineStyleTemplate : public CadTemplateT<document::MLineStyle> {
public:
    class ElementTemplate {
    public:
        explicit ElementTemplate(std::shared_ptr<document::MLineStyle::Element> element)
            : Element(std::move(element)) {}
        std::shared_ptr<document::MLineStyle::Element> Element;
        std::string LineTypeName;
        std::optional<uint64_t> LineTypeHandle;
        // 32767 ByLayer, 32766 ByBlock, else a position in the line type table.
        std::optional<int32_t> LinetypeIndex;
        void Build(CadDocumentBuilder &builder);
    };

    CadMLineStyleTemplate() : CadMLineStyleTemplate(std::make_shared<document::MLineStyle>()) {}
    explicit CadMLineStyleTemplate(std::shared_ptr<document::MLineStyle> s) : CadTemplateT(std::move(s)) {}
    std::vector<ElementTemplate> ElementTemplates;

protected:
    void build(CadDocumentBuilder &builder) override;
};

} // namespace ostrel::io
