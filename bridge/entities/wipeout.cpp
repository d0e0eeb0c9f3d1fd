/*
 * Copies, edits, validates and transforms the state shared by raster images and wipeouts, and ties
 * their image definition to the owning document. Setting a definition goes through
 * pointDefinition, which hands it to the document's image-definition collection when there is one.
 * Joining a document registers that reference; leaving removes it and continues with a private
 * clone. Cloning has two stages: the copy constructor takes the plain values, then completeClone
 * adds the linked objects once a shared_ptr owns the copy.
 */
#include "entities/wipeout.h"

#include <algorithm>

#include "document/cad_document.h"
#include "document/collection_references.h"
#include "document/table.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::CadObject;
using document::FollowingAssign;
using document::ImageDefinition;
using document::ObjectCollectionKind;
using math::XY;
using math::XYZ;

namespace {

// Throwing before the caller's assignment is what keeps the old field value. 100 passes, 101
// throws, and the unsigned type needs no lower check.
uint8_t checkPercent(uint8_t value, const char *name)
{
    if (value > 100)
        throw CadException(ErrorKind::InvalidArgument, std::string("Invalid ") + name +
                                                           " value: " + std::to_string(value) +
                                                           ", must be in range 0-100",
                           "value");
    return value;
}

} // namespace

// Leaves definition_ and definitionReactor_ null, since copying those pointers would share the
// source's objects; completeClone fills them in. A new value field must be added to this list or
// clones lose it.
CadWipeoutBase::CadWipeoutBase(const CadWipeoutBase &other)
    : Entity(other), classVersion_(other.classVersion_), insertPoint_(other.insertPoint_),
      uVector_(other.uVector_), vVector_(other.vVector_), size_(other.size_),
      flags_(other.flags_), clippingState_(other.clippingState_),
      brightness_(other.brightness_), contrast_(other.contrast_), fade_(other.fade_),
      clipMode_(other.clipMode_), clipBoundaryVertices_(other.clipBoundaryVertices_)
{
}

void CadWipeoutBase::completeClone(CadWipeoutBase &copy) const
{
    // The call is virtual, so a derived override of SetDefinition also receives the cloned
    // definition.
    if (definition_) copy.SetDefinition(document::CloneTyped(*definition_));
    if (definitionReactor_) {
        auto reactor = document::CloneTyped(*definitionReactor_);
        // shared_from_this needs a shared_ptr that already owns the copy, which is why Clone wraps
        // the object before calling completeClone.
        reactor->SetImage(copy.shared_from_this());
        copy.SetDefinitionReactor(std::move(reactor));
    }
}

void CadWipeoutBase::SetBrightness(uint8_t value) { brightness_ = checkPercent(value, "Brightness"); }
void CadWipeoutBase::SetContrast(uint8_t value) { contrast_ = checkPercent(value, "Contrast"); }
void CadWipeoutBase::SetFade(uint8_t value) { fade_ = checkPercent(value, "Fade"); }

void CadWipeoutBase::SetShowImage(bool show)
{
    const auto bits = static_cast<int16_t>(flags_);
    const auto bit = static_cast<int16_t>(ImageDisplayFlags::ShowImage);
    // Only the ShowImage bit changes: flags 7 become 6 when hidden, and 6 become 7 when shown.
    flags_ = static_cast<ImageDisplayFlags>(show ? bits | bit : bits & ~bit);
}

std::shared_ptr<ImageDefinition> CadWipeoutBase::pointDefinition(
    std::shared_ptr<ImageDefinition> definition)
{
    // Without a definition, a document or an image-definition collection there is nothing to
    // register with, so the argument comes back untouched.
    if (!definition || !Document() ||
        !document::HasObjectCollection(*Document(), ObjectCollectionKind::ImageDefinitions))
        return definition;
    // The two lambdas give the collection code read and write access to definition_; the write
    // stores null if the object is not an ImageDefinition.
    auto result = document::UpdateCollectionReference(
        *Document(), ObjectCollectionKind::ImageDefinitions, *this, std::move(definition),
        FollowingAssign<CadObject>(
            [this]() -> std::shared_ptr<CadObject> { return definition_; },
            [this](std::shared_ptr<CadObject> d) {
                definition_ = std::dynamic_pointer_cast<ImageDefinition>(d);
            }));
    return std::dynamic_pointer_cast<ImageDefinition>(result);
}

void CadWipeoutBase::storeDefinition(std::shared_ptr<ImageDefinition> definition)
{
    definition_ = pointDefinition(std::move(definition));
}

void CadWipeoutBase::SetDefinition(std::shared_ptr<ImageDefinition> definition)
{
    storeDefinition(std::move(definition));
}

void CadWipeoutBase::SetDefinitionReactor(std::shared_ptr<document::ImageDefinitionReactor> reactor)
{
    definitionReactor_ = std::move(reactor);
    if (definitionReactor_) definitionReactor_->SetOwner(this);
}

bool CadWipeoutBase::IsValid(document::CadFileFormat format, document::ACadVersion version,
                             std::vector<std::string> &messages) const
{
    // A failure of the base check stands: the count test below can only turn valid to false.
    bool valid = Entity::IsValid(format, version, messages);
    // The DWG writer gives an unclipped image its whole-image rectangle.
    if (clipBoundaryVertices_.size() < 2 && format != document::CadFileFormat::DWG) {
        messages.push_back("Invalid ClipBoundaryVertices count: " +
                           std::to_string(clipBoundaryVertices_.size()) +
                           ", must be at least 2.");
        valid = false;
    }
    return valid;
}

void CadWipeoutBase::AssignDocument(document::CadDocument &document)
{
    // The base call precedes pointDefinition, which finds the collection through Document().
    Entity::AssignDocument(document);
    if (!definition_) return;
    // A definition of another document joins as a copy.
    if (definition_->Document() && definition_->Document() != &document)
        definition_ = document::CloneTyped(*definition_);
    definition_ = pointDefinition(definition_);
}

void CadWipeoutBase::UnassignDocument()
{
    if (document::CadDocument *doc = Document()) {
        // Removal goes by name, so it must run while definition_ is still the registered object.
        if (definition_ && !definition_->Name().empty() &&
            document::HasObjectCollection(*doc, ObjectCollectionKind::ImageDefinitions))
            document::RemoveCollectionReference(*doc, ObjectCollectionKind::ImageDefinitions,
                                                definition_->Name(), *this);
    }
    Entity::UnassignDocument();
    // The clone keeps later edits of this entity's definition from reaching the one the document
    // holds.
    if (definition_) definition_ = document::CloneTyped(*definition_);
}

void CadWipeoutBase::ApplyTransform(const math::Transform &transform)
{
    using math::MathHelper::FixZero;
    insertPoint_ = FixZero(transform.ApplyTransform(insertPoint_, false));
    // Translation must not touch the pixel vectors: a move by (10, 0, 0) shifts insertPoint_ but
    // leaves uVector_ (1, 0, 0) as it is.
    const math::Matrix3 linear = linearPart(transform);
    uVector_ = FixZero(linear * uVector_);
    vVector_ = FixZero(linear * vVector_);
}

math::BoundingBox CadWipeoutBase::GetBoundingBox() const
{
    // The box depends on the clip vertices alone; size_ and clippingState_ play no part.
    if (clipBoundaryVertices_.empty()) return math::BoundingBox::Null;
    std::vector<XY> pixels;
    if (clipBoundaryVertices_.size() < 3) {
        // A rectangle given by two opposite corners: all four corners count once the pixel
        // vectors turn it.
        double minX = clipBoundaryVertices_[0].X, maxX = minX;
        double minY = clipBoundaryVertices_[0].Y, maxY = minY;
        for (const XY &p : clipBoundaryVertices_) {
            minX = std::min(minX, p.X);
            maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
        // With insert point 0, U (1, 1, 0) and V (-1, 1, 0), corners (0, 0) and (4, 2) land at (0,
        // 0) and (2, 6), but the other two at (4, 4) and (-2, 2), widening X to -2..4.
        pixels = {XY(minX, minY), XY(maxX, minY), XY(minX, maxY), XY(maxX, maxY)};
    } else {
        pixels = clipBoundaryVertices_;
    }
    std::vector<XYZ> points;
    points.reserve(pixels.size());
    for (const XY &p : pixels) points.push_back(insertPoint_ + uVector_ * p.X + vVector_ * p.Y);
    return math::BoundingBox::FromPoints(points);
}

std::shared_ptr<CadObject> Wipeout::Clone() const
{
    auto copy = std::shared_ptr<Wipeout>(new Wipeout(*this));
    completeClone(*copy);
    return copy;
}

} // namespace ostrel::entities
