/*
 * Keeps an entity's layer, line type, book colour and material tied to its document, works out the
 * values it is drawn with, and supplies the plane mathematics the entity kinds share. Setters and
 * AssignDocument pass through the point and bind helpers, which register the entity with the
 * document's tables and collections; UnassignDocument undoes that and leaves private copies
 * behind. Less common properties sit in a separately allocated block that is absent while they
 * hold their defaults. The transform helpers are static and read no entity state, so a derived
 * ApplyTransform can combine them freely.
 */
#include "entities/entity.h"

#include <cmath>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/collection_references.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "io/strings.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::BookColor;
using document::CadObject;
using document::Color;
using document::DocumentTable;
using document::FollowingAssign;
using document::Layer;
using document::LineType;
using document::LineWeightType;
using document::Material;
using document::ObjectCollectionKind;
using math::Matrix3;
using math::Transform;
using math::XY;
using math::XYZ;

namespace {

CadException nullValue(const char *name)
{
    return CadException(ErrorKind::NullArgument, "Value cannot be null.", name);
}

template <class T> std::shared_ptr<T> cloneOrNull(const std::shared_ptr<T> &object)
{
    return object ? document::CloneTyped(*object) : nullptr;
}

// The BLOCK entity of the block record that owns an entity, or null.
const Entity *owningBlockEntity(const Entity &entity)
{
    // Null comes back for an entity with no owner, for an owner that is not a block record, and
    // for a block record without a block entity. Callers then leave ByBlock unresolved.
    const auto *record = dynamic_cast<const document::BlockRecord *>(entity.Owner());
    if (!record) return nullptr;
    return dynamic_cast<const Entity *>(record->BlockEntity().get());
}

XYZ fixZero(const XYZ &v) { return math::MathHelper::FixZero(v); }

} // namespace

Entity::Entity() = default;

// The layer and line type links are built from clones and not copied from the other links, so the
// new entity does not take over the source's registrations.
Entity::Entity(const Entity &other)
    : CadObject(other),
      IGeometricEntity(other),
      layer_(cloneOrNull(other.layer_.Get())),
      lineType_(cloneOrNull(other.lineType_.Get())),
      color_(other.color_),
      isInvisible_(other.isInvisible_),
      transparency_(other.transparency_),
      lineWeight_(other.lineWeight_)
{
    // The block is owned through a unique pointer and copied field by field, so a field added to
    // Rare must be added here as well or clones lose it. Null proxy records keep their place in
    // the list.
    if (other.rare_) {
        rare_ = std::make_unique<Rare>();
        rare_->BookColor = other.rare_->BookColor;
        rare_->LineTypeScale = other.rare_->LineTypeScale;
        rare_->Normal = other.rare_->Normal;
        rare_->Thickness = other.rare_->Thickness;
        rare_->Material = cloneOrNull(other.rare_->Material);
        rare_->ProxyGeometries.reserve(other.rare_->ProxyGeometries.size());
        for (const auto &record : other.rare_->ProxyGeometries)
            rare_->ProxyGeometries.push_back(record ? record->Clone() : nullptr);
    }
}

Entity::Rare &Entity::rare()
{
    if (!rare_) rare_ = std::make_unique<Rare>();
    return *rare_;
}

void Entity::storeBookColor(std::shared_ptr<BookColor> color)
{
    // A null has to be written when the block exists, as it may replace an earlier colour. Without
    // the block the colour already reads as null, so nothing is allocated.
    if (color || rare_) rare().BookColor = std::move(color);
}

void Entity::storeMaterial(std::shared_ptr<Material> material)
{
    if (material || rare_) rare().Material = std::move(material);
}

// ---- References through the document -------------------------------------------------------

void Entity::pointLayer(std::shared_ptr<Layer> layer)
{
    // The table receives the link itself and stores into it, which is why this path returns
    // without setting the link. Outside a document, or without a layer table, the record is stored
    // directly.
    if (Document())
        if (auto *table = Document()->TableOf<document::LayersTable>(DocumentTable::Layers))
            return table->UpdateReference(*this, std::move(layer), layer_, false);
    layer_.Set(std::move(layer));
}

void Entity::pointLineType(std::shared_ptr<LineType> type)
{
    if (Document())
        if (auto *table = Document()->TableOf<document::LineTypesTable>(DocumentTable::LineTypes))
            return table->UpdateReference(*this, std::move(type), lineType_, false);
    lineType_.Set(std::move(type));
}

void Entity::bindLayer()
{
    // Needs Document() to be set, as it is dereferenced unchecked from here on; AssignDocument
    // calls the base first for that reason. Binding the record already held is tried first, and
    // when the table declines, the record goes through pointLayer like a newly set one.
    if (!layer_.Get()) return pointDefaultLayer();
    auto *table = Document()->TableOf<document::LayersTable>(DocumentTable::Layers);
    if (!table || !table->BindHeld(*this, layer_, false)) pointLayer(layer_.Get());
}

void Entity::bindLineType()
{
    if (!lineType_.Get()) return pointDefaultLineType();
    auto *table = Document()->TableOf<document::LineTypesTable>(DocumentTable::LineTypes);
    if (!table || !table->BindHeld(*this, lineType_, false)) pointLineType(lineType_.Get());
}

std::shared_ptr<BookColor> Entity::pointBookColor(std::shared_ptr<BookColor> color)
{
    // Null, a detached entity and a document without the collection all give the argument back
    // unchanged, so the caller can store the result in every case.
    if (!color || !Document() ||
        !document::HasObjectCollection(*Document(), ObjectCollectionKind::Colors))
        return color;
    // The collection gets a getter and a setter for the field. Both capture this entity, so the
    // registration must end before the entity does; UnassignDocument removes it. An object of
    // another type passed to the setter would be stored as null through the dynamic cast.
    auto result = document::UpdateCollectionReference(
        *Document(), ObjectCollectionKind::Colors, *this, std::move(color),
        FollowingAssign<CadObject>(
            [this]() -> std::shared_ptr<CadObject> { return GetBookColor(); },
            [this](std::shared_ptr<CadObject> c) {
                storeBookColor(std::dynamic_pointer_cast<BookColor>(c));
            }));
    return std::dynamic_pointer_cast<BookColor>(result);
}

std::shared_ptr<Material> Entity::pointMaterial(std::shared_ptr<Material> material)
{
    if (!material || !Document() ||
        !document::HasObjectCollection(*Document(), ObjectCollectionKind::Materials))
        return material;
    auto result = document::UpdateCollectionReference(
        *Document(), ObjectCollectionKind::Materials, *this, std::move(material),
        FollowingAssign<CadObject>(
            [this]() -> std::shared_ptr<CadObject> { return GetMaterial(); },
            [this](std::shared_ptr<CadObject> m) {
                storeMaterial(std::dynamic_pointer_cast<Material>(m));
            }));
    return std::dynamic_pointer_cast<Material>(result);
}

// The document's record of the default name, or a new default record where the document has
// none (it is added then); the field stays null outside a document or without the table.
void Entity::pointDefaultLayer()
{
    if (!Document()) return;
    auto *table = Document()->TableOf<document::LayersTable>(DocumentTable::Layers);
    if (!table) return;
    std::shared_ptr<Layer> layer;
    if (!table->TryGetValue(Layer::DefaultName, layer)) layer = Layer::Default();
    table->UpdateReference(*this, std::move(layer), layer_, false);
}

void Entity::pointDefaultLineType()
{
    if (!Document()) return;
    auto *table = Document()->TableOf<document::LineTypesTable>(DocumentTable::LineTypes);
    if (!table) return;
    std::shared_ptr<LineType> type;
    if (!table->TryGetValue(LineType::ByLayerName, type)) type = LineType::ByLayer();
    table->UpdateReference(*this, std::move(type), lineType_, false);
}

const std::shared_ptr<Layer> &Entity::heldLayer() const
{
    // A const read can write here: the default is made on first use and put into the mutable link
    // without going through a document table. The returned reference points into the link, so it
    // follows later changes of it.
    if (!layer_.Get()) layer_.Set(Layer::Default());
    return layer_.Get();
}

const std::shared_ptr<LineType> &Entity::heldLineType() const
{
    if (!lineType_.Get()) lineType_.Set(LineType::ByLayer());
    return lineType_.Get();
}

std::shared_ptr<Layer> Entity::GetLayer() const { return heldLayer(); }

std::shared_ptr<LineType> Entity::GetLineType() const { return heldLineType(); }

void Entity::SetLayer(std::shared_ptr<Layer> layer)
{
    if (!layer) throw nullValue("value");
    pointLayer(std::move(layer));
}

void Entity::SetLineType(std::shared_ptr<LineType> lineType)
{
    if (!lineType) throw nullValue("value");
    pointLineType(std::move(lineType));
}

void Entity::SetBookColor(std::shared_ptr<BookColor> color)
{
    storeBookColor(pointBookColor(std::move(color)));
}

void Entity::SetMaterial(std::shared_ptr<Material> material)
{
    storeMaterial(pointMaterial(std::move(material)));
}

std::vector<std::shared_ptr<IProxyGeometry>> &Entity::ProxyGeometries()
{
    return rare().ProxyGeometries;
}

bool Entity::detachForRelease()
{
    // These tests come before anything is dropped, so an entity refused here is left untouched.
    // Proxy records do not prevent the release, while a book colour or material does.
    if (!holdsValuesOnly() || (rare_ && (rare_->BookColor || rare_->Material))) return false;
    if (!dropSharedLinks()) return false;
    layer_.Set(nullptr);
    lineType_.Set(nullptr);
    return true;
}

void Entity::AssignDocument(document::CadDocument &document)
{
    // The base call comes first because the point and bind helpers read Document(). Foreign
    // records are then replaced by copies, and the binding comes last, when no held record belongs
    // to another document.
    CadObject::AssignDocument(document);
    // A record of another document (set while the entity was detached) joins as a copy, so
    // joining never fails half-way on a record that cannot be added.
    auto own = [&document](auto &ref) {
        if (ref && ref->Document() && ref->Document() != &document) ref = document::CloneTyped(*ref);
    };
    if (rare_) {
        own(rare_->BookColor);
        own(rare_->Material);
    }
    auto ownLink = [&document](auto &link) {
        const auto &ref = link.Get();
        if (ref && ref->Document() && ref->Document() != &document) link.Set(document::CloneTyped(*ref));
    };
    ownLink(layer_);
    ownLink(lineType_);
    if (rare_ && rare_->BookColor) storeBookColor(pointBookColor(rare_->BookColor));
    if (rare_ && rare_->Material) storeMaterial(pointMaterial(rare_->Material));
    bindLayer();
    bindLineType();
}

void Entity::UnassignDocument()
{
    // References are removed while the document is still reachable and the names can be read. The
    // local shares keep both records alive during removal, and an unnamed record is skipped
    // because removal goes by name.
    if (document::CadDocument *doc = Document()) {
        const auto bookColor = GetBookColor();
        const auto material = GetMaterial();
        if (bookColor && !bookColor->Name().empty() &&
            document::HasObjectCollection(*doc, ObjectCollectionKind::Colors))
            document::RemoveCollectionReference(*doc, ObjectCollectionKind::Colors,
                                                bookColor->Name(), *this);
        if (material && !material->Name().empty() &&
            document::HasObjectCollection(*doc, ObjectCollectionKind::Materials))
            document::RemoveCollectionReference(*doc, ObjectCollectionKind::Materials,
                                                material->Name(), *this);
    }
    // The links leave their tables before the base forgets the document. Their values remain
    // readable afterwards, which the cloning below depends on.
    layer_.Release();
    lineType_.Release();
    CadObject::UnassignDocument();
    // From here the entity holds its own copies, so editing the detached entity's layer or line
    // type does not alter the document's entries.
    if (layer_.Get()) layer_.Set(document::CloneTyped(*layer_.Get()));
    if (lineType_.Get()) lineType_.Set(document::CloneTyped(*lineType_.Get()));
    if (rare_) {
        if (rare_->BookColor) rare_->BookColor = document::CloneTyped(*rare_->BookColor);
        rare_->Material = cloneOrNull(rare_->Material);
    }
}

// ---- Effective values ----------------------------------------------------------------------

Color Entity::GetActiveColor() const
{
    if (color_.IsByLayer()) return GetLayer()->GetColor();
    if (color_.IsByBlock()) {
        if (const Entity *block = owningBlockEntity(*this)) {
            // The block is followed for one step. If its colour is ByLayer, the layer of this
            // entity decides and not the block's layer; if it is ByBlock, that value is returned
            // unresolved.
            const Color c = block->GetColor();
            return c.IsByLayer() ? GetLayer()->GetColor() : c;
        }
    }
    return color_;
}

std::shared_ptr<LineType> Entity::GetActiveLineType() const
{
    std::shared_ptr<LineType> type = GetLineType();
    // ByLayer and ByBlock are recognised by name, ignoring case, because they are ordinary line
    // type records. The layer's or block's line type is returned as found, without resolving it
    // again.
    if (io::EqualsIgnoreCase(type->Name(), LineType::ByLayerName)) return GetLayer()->GetLineType();
    if (io::EqualsIgnoreCase(type->Name(), LineType::ByBlockName))
        if (const Entity *block = owningBlockEntity(*this)) return block->GetLineType();
    return type;
}

LineWeightType Entity::GetActiveLineWeightType() const
{
    const Entity *current = this;
    // A chain of blocks cannot loop back without a record owning itself; the bound keeps a
    // damaged drawing from hanging the walk.
    for (int depth = 0; current->lineWeight_ == LineWeightType::ByBlock; ++depth) {
        const Entity *block = owningBlockEntity(*current);
        if (!block || depth > 1024) return LineWeightType::ByBlock;
        current = block;
    }
    // ByLayer is read from the layer of the entity where the walk stopped. If this entity is
    // ByBlock and its block entity is ByLayer, the block entity's layer gives the weight, unlike
    // in GetActiveColor.
    if (current->lineWeight_ == LineWeightType::ByLayer) return current->GetLayer()->LineWeight();
    return current->lineWeight_;
}

void Entity::MatchProperties(const Entity *entity)
{
    if (!entity) throw nullValue("entity");
    // Within one document the records can be shared. Otherwise, also when both entities are
    // detached, clones are passed so that neither entity can change the other's records.
    if (entity->Document() && entity->Document() == Document()) {
        SetLayer(entity->GetLayer());
        SetLineType(entity->GetLineType());
        SetMaterial(entity->GetMaterial());
    } else {
        SetLayer(document::CloneTyped(*entity->GetLayer()));
        SetLineType(document::CloneTyped(*entity->GetLineType()));
        SetMaterial(cloneOrNull(entity->GetMaterial()));
    }
    color_ = entity->color_;
    lineWeight_ = entity->lineWeight_;
    // Goes through the setter so that a scale of 1 does not allocate the rare block. The normal
    // and thickness stored there are geometry and are not matched.
    SetLineTypeScale(entity->LineTypeScale());
    isInvisible_ = entity->isInvisible_;
    transparency_ = entity->transparency_;
}

// ---- Transforms ----------------------------------------------------------------------------

void Entity::ApplyTranslation(const XYZ &translation)
{
    // Like the three helpers after it, this builds a matrix and hands it to the virtual
    // ApplyTransform, so a kind overrides one method to support them all.
    ApplyTransform(Transform::CreateTranslation(translation));
}

void Entity::ApplyRotation(const XYZ &axis, double angle)
{
    ApplyTransform(Transform(math::Matrix4::CreateFromAxisAngle(axis, angle)));
}

void Entity::ApplyScaling(const XYZ &scale)
{
    ApplyTransform(Transform(math::Matrix4::CreateScale(scale)));
}

void Entity::ApplyScaling(const XYZ &scale, const XYZ &origin)
{
    ApplyTransform(Transform(math::Matrix4::CreateScale(scale, origin)));
}

std::vector<XY> Entity::applyRotation(const std::vector<XY> &points, double rotation)
{
    // Returning the input keeps the coordinates exact when there is no turn. Otherwise the
    // rotation is counterclockwise: (1, 0) turned by pi/2 gives (0, 1) up to rounding.
    if (std::fabs(rotation) <= math::MathHelper::Epsilon) return points;
    const double c = std::cos(rotation), s = std::sin(rotation);
    std::vector<XY> out;
    out.reserve(points.size());
    for (const XY &p : points) out.emplace_back(p.X * c - p.Y * s, p.Y * c + p.X * s);
    return out;
}

Matrix3 Entity::getWorldMatrix(const Transform &transform, const XYZ &normal,
                               const XYZ &newNormal, Matrix3 &planeToWorld,
                               Matrix3 &worldToPlane)
{
    // The plane axes are orthonormal, so the transpose is the inverse and no matrix inversion is
    // needed. The two matrices use different normals, so the caller must have worked out the new
    // normal first.
    planeToWorld = Matrix3::ArbitraryAxis(normal).Transpose();
    worldToPlane = Matrix3::ArbitraryAxis(newNormal);
    return linearPart(transform);
}

XYZ Entity::applyWorldMatrix(const XYZ &point, const Transform &transform,
                             const Matrix3 &planeToWorld, const Matrix3 &worldToPlane)
{
    // Read from right to left: out of the old plane, through the full transform in world space,
    // then into the new plane. Snapping happens in world space, and the last product is not
    // snapped again, unlike in carryVector.
    const XYZ w = fixZero(transform.Matrix() * (planeToWorld * point));
    return worldToPlane * w;
}

XYZ Entity::carryVector(const XYZ &vector, const Matrix3 &linear, const Matrix3 &planeToWorld,
                        const Matrix3 &worldToPlane)
{
    const XYZ w = fixZero(linear * (planeToWorld * vector));
    return fixZero(worldToPlane * w);
}

XYZ Entity::transformNormal(const Transform &transform, const XYZ &normal)
{
    // The inverse transpose of the linear part keeps the normal perpendicular to the carried
    // plane under any rotation, scale or reflection, and on the side the transform carries
    // the normal to (n . L^-1 L n > 0). It is the cofactor matrix over the determinant; only
    // the determinant's sign matters before normalising.
    const Matrix3 l = linearPart(transform);
    const double det = determinant(l);
    // Catches a zero, NaN or infinite determinant. A transform that flattens space has no inverse,
    // so the normal is turned by the rotation part alone.
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
        const XYZ n = math::Matrix4::CreateRotationMatrix(transform.EulerRotation()) * normal;
        return math::VectorExtensions::Normalize(fixZero(n));
    }
    Matrix3 cof;
    cof.M00 = l.M11 * l.M22 - l.M12 * l.M21;
    cof.M01 = l.M12 * l.M20 - l.M10 * l.M22;
    cof.M02 = l.M10 * l.M21 - l.M11 * l.M20;
    cof.M10 = l.M02 * l.M21 - l.M01 * l.M22;
    cof.M11 = l.M00 * l.M22 - l.M02 * l.M20;
    cof.M12 = l.M01 * l.M20 - l.M00 * l.M21;
    cof.M20 = l.M01 * l.M12 - l.M02 * l.M11;
    cof.M21 = l.M02 * l.M10 - l.M00 * l.M12;
    cof.M22 = l.M00 * l.M11 - l.M01 * l.M10;
    XYZ n = cof * normal;
    // The cofactors carry the determinant's sign, which has to be taken out again. For a mirror in
    // X, the normal (0, 0, 1) gives (0, 0, -1) from the cofactors and is restored to (0, 0, 1),
    // while (1, 0, 0) becomes (-1, 0, 0).
    if (det < 0) n = -n;
    return math::VectorExtensions::Normalize(fixZero(n));
}

Matrix3 Entity::linearPart(const Transform &transform)
{
    return Matrix3(transform.Matrix()).Transpose();
}

double Entity::determinant(const Matrix3 &m)
{
    return m.M00 * (m.M11 * m.M22 - m.M12 * m.M21) - m.M01 * (m.M10 * m.M22 - m.M12 * m.M20) +
           m.M02 * (m.M10 * m.M21 - m.M11 * m.M20);
}

bool Entity::isMirroring(const Transform &transform)
{
    // An odd number of flipped axes mirrors and an even number does not: scaling by (-1, 1, 1)
    // gives -1, but (-1, -1, 1) gives 1, which is a half turn.
    return determinant(linearPart(transform)) < 0;
}

XYZ Entity::transformDirection(const Transform &transform, const XYZ &direction)
{
    const double length = math::VectorExtensions::GetLength(direction);
    // A zero vector has no direction and would lead to a division by zero below.
    if (length == 0) return direction;
    const XYZ d = fixZero(linearPart(transform) * direction);
    const double carried = math::VectorExtensions::GetLength(d);
    // A direction flattened to nothing is returned as it is, since no factor could restore its
    // length.
    if (!(carried > 0)) return d;
    // Scaling by 3 takes (2, 0, 0) to (6, 0, 0), and the factor 2/6 brings it back to (2, 0, 0).
    // Equal lengths skip the multiplication and its rounding.
    return carried == length ? d : fixZero(d * (length / carried));
}

} // namespace ostrel::entities
