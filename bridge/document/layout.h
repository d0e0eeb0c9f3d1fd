// Layouts: a page setup that is also a drawing tab, tied to the block record holding the
// tab's entities.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/plot_settings.h"
#include "document/ucs.h"
#include "io/event.h"

namespace ostrel::entities {
class Viewport;
}

namespace ostrel::document {

class BlockRecord;

// Bit set.
enum class LayoutFlags : int16_t { None = 0, PaperSpaceLinetypeScaling = 1, LimitsChecking = 2 };

// LAYOUT (marker AcDbLayout, after AcDbPlotSettings).
class Layout : public PlotSettings {
public:
    static constexpr const char *ModelLayoutName = "Model";
    static constexpr const char *PaperLayoutName = "Layout1";

    // No block record.
    Layout() = default;
    // Layout(name, name).
    explicit Layout(const std::string &name);
    // A new record of blockName becomes the associated block; a paper space gets its paper
    // viewport.
    Layout(const std::string &name, const std::string &blockName);
    ~Layout() override;

    std::string ObjectName() const override { return "LAYOUT"; }
    ObjectType GetObjectType() const override { return ObjectType::LAYOUT; }
    std::string SubclassMarker() const override { return "AcDbLayout"; }
    std::string QualifiedName() const override { return "Ostrel.Objects.Layout"; }
    // The object copy with a clone of the record (which has no layout).
    std::shared_ptr<CadObject> Clone() const override;
    // "LAYOUT:{Name}".
    std::string ToString() const override { return "LAYOUT:" + Name(); }
    std::shared_ptr<DxfClass> GetDxfClass() const override
    {
        return GetDxfClassDefinition("Layout");
    }

    LayoutFlags GetLayoutFlags() const { return layoutFlags_; }
    void SetLayoutFlags(LayoutFlags v) { layoutFlags_ = v; }
    int32_t TabOrder() const { return tabOrder_; }
    void SetTabOrder(int32_t v) { tabOrder_ = v; }
    math::XY MinLimits() const { return minLimits_; }
    void SetMinLimits(const math::XY &v) { minLimits_ = v; }
    math::XY MaxLimits() const { return maxLimits_; }
    void SetMaxLimits(const math::XY &v) { maxLimits_ = v; }
    math::XYZ InsertionBasePoint() const { return insertionBasePoint_; }
    void SetInsertionBasePoint(const math::XYZ &v) { insertionBasePoint_ = v; }
    math::XYZ Origin() const { return origin_; }
    void SetOrigin(const math::XYZ &v) { origin_ = v; }
    math::XYZ MinExtents() const { return minExtents_; }
    void SetMinExtents(const math::XYZ &v) { minExtents_ = v; }
    math::XYZ MaxExtents() const { return maxExtents_; }
    void SetMaxExtents(const math::XYZ &v) { maxExtents_ = v; }
    math::XYZ XAxis() const { return xAxis_; }
    void SetXAxis(const math::XYZ &v) { xAxis_ = v; }
    math::XYZ YAxis() const { return yAxis_; }
    void SetYAxis(const math::XYZ &v) { yAxis_ = v; }
    OrthographicType UcsOrthographicType() const { return ucsOrthographicType_; }
    void SetUcsOrthographicType(OrthographicType v) { ucsOrthographicType_ = v; }
    double Elevation() const { return elevation_; }
    void SetElevation(double v) { elevation_ = v; }

    // The record holding the tab's entities; never set to null.
    std::shared_ptr<BlockRecord> AssociatedBlock() const;
    // Stores the record and makes this layout the record's layout.
    void SetAssociatedBlock(std::shared_ptr<BlockRecord> record);
    std::shared_ptr<entities::Viewport> LastActiveViewport() const { return lastActiveViewport_; }
    void SetLastActiveViewport(std::shared_ptr<entities::Viewport> v);
    std::shared_ptr<UCS> GetUCS() const { return ucs_; }
    void SetUCS(std::shared_ptr<UCS> v) { ucs_ = std::move(v); }
    std::shared_ptr<UCS> BaseUCS() const { return baseUcs_; }
    void SetBaseUCS(std::shared_ptr<UCS> v) { baseUcs_ = std::move(v); }

    // False exactly for the name "Model" (without regard to case).
    bool IsPaperSpace() const;
    // The viewports of the record; empty without a record.
    std::vector<std::shared_ptr<entities::Viewport>> Viewports() const;
    // The first viewport, or null.
    std::shared_ptr<entities::Viewport> PaperViewport() const;
    // Adds the viewport to the record's entities; nothing without a record.
    void AddViewport(std::shared_ptr<entities::Viewport> viewport);
    // Sizes the first viewport of a paper space to the paper, adding one when there is none.
    void UpdatePaperViewport();

    void AssignDocument(CadDocument &document) override;
    void UnassignDocument() override;

    static const ClassDescriptor &DxfDescriptor();

protected:
    Layout(const Layout &other);

private:
    friend class BlockRecord;
    // The record's factories: the record holds the layout, the layout refers back weakly.
    void holdRecordWeakly();

    LayoutFlags layoutFlags_ = LayoutFlags::PaperSpaceLinetypeScaling;
    int32_t tabOrder_ = 0;
    math::XY minLimits_{-20.0, -7.5};
    math::XY maxLimits_{277.0, 202.5};
    math::XYZ insertionBasePoint_{0, 0, 0};
    math::XYZ origin_{0, 0, 0};
    math::XYZ minExtents_{25.7, 19.5, 0};
    math::XYZ maxExtents_{231.3, 175.5, 0};
    math::XYZ xAxis_{1, 0, 0};
    math::XYZ yAxis_{0, 1, 0};
    OrthographicType ucsOrthographicType_ = OrthographicType::None;
    double elevation_ = 0;
    std::shared_ptr<BlockRecord> block_;
    std::weak_ptr<BlockRecord> blockWeak_;
    std::shared_ptr<entities::Viewport> lastActiveViewport_;
    std::shared_ptr<UCS> ucs_;
    std::shared_ptr<UCS> baseUcs_;
    // The block-record table whose removals the layout follows, and the token.
    std::weak_ptr<CadObject> followedTable_;
    io::EventToken tableToken_ = 0;
};

} // namespace ostrel::document

#include "document/object_collections.h"

namespace ostrel::document {

// The layouts of a document: a view of the root's "ACAD_LAYOUT" dictionary.
class LayoutCollection : public ObjectDictionaryCollection<Layout> {
public:
    using ObjectDictionaryCollection::ObjectDictionaryCollection;
    using ObjectDictionaryCollection::Remove;

    // The model layout and the last paper layout stay, so a document always has both: invalid
    // argument "The Layout {name} cannot be removed.".
    bool Remove(const std::string &name, std::shared_ptr<Layout> &entry) override;
};

} // namespace ostrel::document
