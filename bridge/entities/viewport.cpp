/*
 * Computes a viewport's paper and model rectangles, picks the model-space entities it shows and
 * keeps its annotation scale in step with the document. Outside a document scale_ holds the scale;
 * inside one GetScale reads the extension-dictionary record instead, so a change first settles
 * scale_ through the document's scales and then writes the record. Assigning to a document also
 * subscribes to the removal of scales, and the token from that is given back on unassignment or
 * destruction.
 */
#include "entities/viewport.h"

#include <cmath>

#include "document/block_record.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/layout.h"
#include "document/object_collections.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::Scale;
using document::XRecord;

namespace {

// Code of the record entry that holds the scale object. GetScale reads the first entry with it,
// while updateScaleXRecord rewrites each one.
constexpr int32_t kScaleCode = 340;

template <class T> std::shared_ptr<T> cloneOrNull(const std::shared_ptr<T> &object)
{
    return object ? document::CloneTyped(*object) : nullptr;
}

} // namespace

// The subscription fields are left at their defaults: a copy that took over the token could end
// the original's subscription.
Viewport::Viewport(const Viewport &other)
    : Entity(other), center_(other.center_), width_(other.width_), height_(other.height_),
      activeStatus_(other.activeStatus_), viewCenter_(other.viewCenter_),
      snapBase_(other.snapBase_), snapSpacing_(other.snapSpacing_),
      gridSpacing_(other.gridSpacing_), viewDirection_(other.viewDirection_),
      viewTarget_(other.viewTarget_), lensLength_(other.lensLength_),
      frontClipPlane_(other.frontClipPlane_), backClipPlane_(other.backClipPlane_),
      viewHeight_(other.viewHeight_), snapAngle_(other.snapAngle_),
      twistAngle_(other.twistAngle_), circleZoomPercent_(other.circleZoomPercent_),
      status_(other.status_), styleSheetName_(other.styleSheetName_),
      renderMode_(other.renderMode_), ucsPerViewport_(other.ucsPerViewport_),
      displayUcsIcon_(other.displayUcsIcon_), ucsOrigin_(other.ucsOrigin_),
      ucsXAxis_(other.ucsXAxis_), ucsYAxis_(other.ucsYAxis_),
      ucsOrthographicType_(other.ucsOrthographicType_), elevation_(other.elevation_),
      shadePlotMode_(other.shadePlotMode_),
      majorGridLineFrequency_(other.majorGridLineFrequency_),
      useDefaultLighting_(other.useDefaultLighting_),
      defaultLightingType_(other.defaultLightingType_), brightness_(other.brightness_),
      contrast_(other.contrast_), ambientLightColor_(other.ambientLightColor_)
{
    boundary_ = cloneOrNull(other.boundary_);
    visualStyle_ = cloneOrNull(other.visualStyle_);
    // Read through GetScale because inside a document the record, not scale_, decides the scale.
    scale_ = cloneOrNull(other.GetScale());
    frozenLayers_.reserve(other.frozenLayers_.size());
    // A null layer stays a null slot, so the copy keeps the length and order of the list.
    for (const auto &layer : other.frozenLayers_) frozenLayers_.push_back(cloneOrNull(layer));
}

Viewport::~Viewport()
{
    // The token belongs to the scales of scalesDocument_ only, so it is used only while the
    // viewport is still in that document. A viewport that was never assigned, or was unassigned
    // before, skips this.
    if (scalesDocument_ && Document() == scalesDocument_)
        if (auto scales = scalesDocument_->Scales()) scales->OnRemove().Unsubscribe(scalesToken_);
}

std::shared_ptr<document::CadObject> Viewport::Clone() const
{
    return std::shared_ptr<Viewport>(new Viewport(*this));
}

int16_t Viewport::Id() const
{
    const auto *record = dynamic_cast<const document::BlockRecord *>(Owner());
    if (!record) return 0;
    // Counted afresh on each call, so the number shifts when viewports before this one come or go.
    // In a record holding a line, viewport A, a circle and viewport B, A gets 1 and B gets 2.
    int16_t id = 0;
    for (const auto &e : record->Entities().Elements()) {
        if (!dynamic_cast<const Viewport *>(e.get())) continue;
        ++id;
        if (e.get() == this) return id;
    }
    return 0;
}

bool Viewport::RepresentsPaper() const
{
    const auto *record = dynamic_cast<const document::BlockRecord *>(Owner());
    if (!record) return false;
    auto layout = record->GetLayout();
    return layout && layout->IsPaperSpace() && Id() == PaperViewId;
}

std::shared_ptr<Scale> Viewport::GetScale() const
{
    if (!Document()) return scale_;
    auto dict = std::dynamic_pointer_cast<document::CadDictionary>(XDictionary());
    if (!dict) return nullptr;
    auto record = dict->GetEntry<XRecord>(ASDK_XREC_ANNOTATION_SCALE_INFO);
    if (!record) return nullptr;
    for (const auto &entry : record->Entries()) {
        if (entry->Code() != kScaleCode) continue;
        const auto *object = entry->Value().TryGet<document::DxfObject>();
        // The first matching entry ends the search: if it holds no object, or an object that is
        // not a scale, the result is null.
        return object ? std::dynamic_pointer_cast<Scale>(*object) : nullptr;
    }
    return nullptr;
}

// Returns the scale to store and leaves the storing to the caller. Without a document, a scale or
// a scales collection the argument comes back unchanged.
std::shared_ptr<Scale> Viewport::pointScale(std::shared_ptr<Scale> scale)
{
    document::CadDocument *doc = Document();
    if (!doc || !scale || !doc->Scales()) return scale;
    // A removed scale is replaced through the removal handler (the first scale left), so
    // the collection's fallback to its default entry is not followed.
    return doc->Scales()->UpdateReference(
        *this, std::move(scale),
        document::FollowingAssign<Scale>([this] { return scale_; },
                                         [this](std::shared_ptr<Scale> s) { scale_ = s; },
                                         [](std::shared_ptr<Scale>) {}));
}

void Viewport::SetScale(std::shared_ptr<Scale> scale)
{
    // scale_ has to be settled first, since updateScaleXRecord writes whatever it holds at that
    // moment.
    scale_ = pointScale(std::move(scale));
    updateScaleXRecord();
}

void Viewport::updateScaleXRecord()
{
    if (!Document()) return;
    auto dict = std::dynamic_pointer_cast<document::CadDictionary>(CreateExtendedDictionary());
    // A null scale is written as an empty value; the entry itself stays in the record.
    document::DxfValue value = scale_ ? document::DxfValue(document::DxfObject(scale_))
                                      : document::DxfValue();
    if (auto record = dict->GetEntry<XRecord>(ASDK_XREC_ANNOTATION_SCALE_INFO)) {
        // Entries are fixed once made: rebuild the record with the new scale on every 340.
        std::vector<std::pair<int32_t, document::DxfValue>> entries;
        // Copied out before Clear empties the record. Entries with other codes keep their value
        // and their place in the order.
        for (const auto &entry : record->Entries())
            entries.emplace_back(entry->Code(),
                                 entry->Code() == kScaleCode ? value : entry->Value());
        record->Clear();
        for (auto &[code, v] : entries) record->CreateEntry(code, v);
        return;
    }
    auto record = std::make_shared<XRecord>(ASDK_XREC_ANNOTATION_SCALE_INFO);
    record->CreateEntry(kScaleCode, value);
    dict->Add(record);
}

math::BoundingBox Viewport::GetBoundingBox() const
{
    return math::BoundingBox({center_.X - width_ / 2, center_.Y - height_ / 2, center_.Z},
                             {center_.X + width_ / 2, center_.Y + height_ / 2, center_.Z});
}

math::BoundingBox Viewport::GetModelBoundingBox() const
{
    // With width 20, height 10, view height 5 and the view centre at the origin, w is 5 / 10 * 20
    // = 10, so the area runs from (-5, -2.5) to (5, 2.5).
    const double w = ViewWidth(), h = viewHeight_;
    return math::BoundingBox({viewCenter_.X - w / 2, viewCenter_.Y - h / 2, 0},
                             {viewCenter_.X + w / 2, viewCenter_.Y + h / 2, 0});
}

std::vector<std::shared_ptr<Entity>> Viewport::SelectEntities(bool partial) const
{
    document::CadDocument *doc = Document();
    if (!doc)
        throw CadException(ErrorKind::InvalidOperation,
                           "Viewport needs to be assigned to a document.");
    std::vector<std::shared_ptr<Entity>> out;
    auto model = doc->ModelSpace();
    if (!model) return out;
    const math::BoundingBox area = GetModelBoundingBox();
    for (const auto &e : model->Entities().Elements()) {
        const math::BoundingBox box = e->GetBoundingBox();
        // An entity without an extent (NaN corners) lies nowhere, so it is never inside.
        if (box.Extent() == math::BoundingBoxExtent::Null) continue;
        bool some = false;
        // IsIn reports full containment as its result and partial containment through some, which
        // counts only when the caller asked for partial matches.
        const bool all = area.IsIn(box, some);
        if (all || (partial && some)) out.push_back(e);
    }
    return out;
}

void Viewport::ApplyTransform(const math::Transform &transform)
{
    if (boundary_) {
        boundary_->ApplyTransform(transform);
        return;
    }
    center_ = math::MathHelper::FixZero(transform.ApplyTransform(center_));
    // Only the linear part is applied, so a move leaves the size alone. A quarter turn of a 4 by 2
    // viewport carries the half size (2, 1) to (-1, 2); the absolute values then give width 2 and
    // height 4.
    const math::XYZ half =
        math::MathHelper::FixZero(linearPart(transform) * math::XYZ{width_ / 2, height_ / 2, 0});
    width_ = 2 * std::fabs(half.X);
    height_ = 2 * std::fabs(half.Y);
}

void Viewport::AssignDocument(document::CadDocument &document)
{
    // Runs first because pointScale and updateScaleXRecord do nothing useful until Document() is
    // set.
    Entity::AssignDocument(document);
    auto scales = document.Scales();
    if (scale_ && scales) {
        scale_ = pointScale(scale_);
        updateScaleXRecord();
    } else if (scale_) {
        // Without a scales collection there is nothing to point to, but the record is still needed
        // for GetScale to find the scale.
        updateScaleXRecord();
    }
    if (!scales) return;
    // The handler holds a weak pointer, so the subscription neither keeps the viewport alive nor
    // touches it once it is gone.
    std::weak_ptr<document::CadObject> self = weak_from_this();
    scalesToken_ = scales->OnRemove().Subscribe([self](document::CollectionChangedEventArgs &e) {
        auto viewport = std::static_pointer_cast<Viewport>(self.lock());
        if (!viewport || !viewport->Document()) return;
        auto current = viewport->GetScale();
        // Other scales may be removed without effect. When the viewport's own scale goes, the
        // first of the collection's items takes over, or null when there are none.
        if (!current || e.Item != current) return;
        auto collection = viewport->Document()->Scales();
        auto remaining = collection ? collection->Items() : std::vector<std::shared_ptr<Scale>>{};
        viewport->SetScale(remaining.empty() ? nullptr : remaining.front());
    });
    scalesDocument_ = &document;
}

void Viewport::UnassignDocument()
{
    if (scalesDocument_ && Document() == scalesDocument_)
        if (auto scales = scalesDocument_->Scales()) scales->OnRemove().Unsubscribe(scalesToken_);
    scalesDocument_ = nullptr;
    scalesToken_ = 0;
    // Read before the base class detaches the viewport: afterwards GetScale would return scale_
    // rather than the record's scale. The clone below then keeps the detached viewport from
    // sharing an object with the document.
    std::shared_ptr<Scale> current = GetScale();
    Entity::UnassignDocument();
    scale_ = cloneOrNull(current);
}

} // namespace ostrel::entities
