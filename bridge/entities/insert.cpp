/*
 * Implements a placed reference to a block: one matrix, built from base point, scale, rotation,
 * insertion point and normal, carries the block's contents into the world for the box, the
 * explosion and new attributes. Attributes are kept already placed in world coordinates, so a
 * later transform is applied to them directly as well as to the insert's own fields. Block records
 * are copied whenever sharing one would tie the insert to a document it is not in. Joining a
 * document swaps the block for the record in its table, and leaving swaps it back for a copy.
 */
#include "entities/insert.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <unordered_set>

#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/raster_objects.h"
#include "document/tables.h"
#include "entities/arc.h"
#include "entities/block.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::BlockRecord;
using document::CadDictionary;
using math::Matrix3;
using math::Matrix4;
using math::Transform;
using math::XYZ;
using math::MathHelper::FixZero;

namespace {

constexpr const char *kFilterDictionary = "ACAD_FILTER";
constexpr const char *kSpatialEntry = "SPATIAL";
constexpr const char *kNoBlock = "Insert entity has no block reference.";

// The blocks whose copies this thread is making for inserts.
thread_local std::unordered_set<const BlockRecord *> blocksBeingCopied;

// A copy of the block for an insert. A block that holds an insert of itself is copied once: the
// insert inside that copy names no block, so a damaged drawing's cycle cannot recurse without end.
std::shared_ptr<BlockRecord> copyOfBlock(const BlockRecord *block)
{
    // The set insertion doubles as the test: it fails when this thread is already copying the
    // block, which is how the inner insert of a cycle gets null. For a block A that holds an
    // insert of A, the outer call copies A and the nested one returns here.
    if (!block || !blocksBeingCopied.insert(block).second)
        return nullptr;
    // Clears the mark on every way out, also when the cloning throws; a mark left behind would
    // make later copies of this block on the thread come back null. It is built only after the
    // mark was set, so a refused inner call does not clear the outer one's mark.
    struct Release {
        const BlockRecord *block;
        ~Release() { blocksBeingCopied.erase(block); }
    } release{block};
    return document::CloneTyped(*block);
}

double checkedScale(double value, const char *name)
{
    // Only an exact zero is refused; tiny and negative values pass, since a negative scale is a
    // mirrored block.
    if (value == 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           std::string(name) + " value must be none zero.", name);
    return value;
}

// A scale component the transform sent to zero stays usable.
double keepNonZero(double v)
{
    // The result is the positive Epsilon even for a tiny negative value, so the sign is lost
    // there. This keeps the setters' zero check from throwing after ApplyTransform has begun to
    // store its results.
    return (v >= -math::MathHelper::Epsilon && v <= math::MathHelper::Epsilon)
               ? math::MathHelper::Epsilon
               : v;
}

// The attribute definitions among the entities of a record, in order.
std::vector<std::shared_ptr<AttributeDefinition>> definitionsOf(const BlockRecord &record)
{
    // The list shares the record's own definitions; callers only read them and build new
    // attributes from them.
    std::vector<std::shared_ptr<AttributeDefinition>> out;
    for (const auto &entity : record.Entities().Elements())
        if (auto d = std::dynamic_pointer_cast<AttributeDefinition>(entity)) out.push_back(d);
    return out;
}

} // namespace

// During construction the virtual call runs Insert's version, even when a derived class overrides
// it.
Insert::Insert() { initCollections(); }

Insert::Insert(std::shared_ptr<BlockRecord> block) : Insert()
{
    if (!block) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "block");
    // A record without a document is shared with the caller, not copied.
    block_ = block->Document() ? copyOfBlock(block.get()) : block;
    // Scale, rotation and insertion point still have their defaults, so this transform only takes
    // the base point away: with base (2, 3, 0) a definition at (5, 3, 0) gives an attribute at (3,
    // 0, 0). The plain setters called later do not move the attributes; ApplyTransform does.
    const Transform transform = GetTransform();
    for (const auto &definition : definitionsOf(*block)) addAttributeFrom(*definition, transform);
}

Insert::Insert(const Insert &other)
    : Entity(other),
      block_(copyOfBlock(other.block_.get())),
      insertPoint_(other.insertPoint_),
      xScale_(other.xScale_),
      yScale_(other.yScale_),
      zScale_(other.zScale_),
      rotation_(other.rotation_),
      normal_(other.normal_),
      columnCount_(other.columnCount_),
      rowCount_(other.rowCount_),
      columnSpacing_(other.columnSpacing_),
      rowSpacing_(other.rowSpacing_)
{
    // The collection belongs to one insert and cannot be shared, so a new one is made and filled
    // with clones.
    initCollections();
    for (const auto &attribute : other.attributes_->Elements())
        attributes_->Add(document::CloneTyped(*attribute));
}

void Insert::initCollections() { attributes_ = std::make_unique<AttributeCollection>(this); }

void Insert::SetXScale(double s) { xScale_ = checkedScale(s, "XScale"); }
void Insert::SetYScale(double s) { yScale_ = checkedScale(s, "YScale"); }
void Insert::SetZScale(double s) { zScale_ = checkedScale(s, "ZScale"); }

void Insert::SetAttributes(std::unique_ptr<AttributeCollection> attributes)
{
    if (!attributes)
        throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    document::CadDocument *doc = Document();
    // The old collection must leave the document while attributes_ still points at it.
    if (doc) doc->UnregisterCollection(*attributes_);
    // The new collection is owned by this insert, whatever object made it.
    auto owned = std::make_unique<AttributeCollection>(this);
    for (const auto &attribute : attributes->Elements()) {
        attributes->Remove(attribute);
        owned->Add(attribute);
    }
    attributes_ = std::move(owned);
    if (doc) doc->RegisterCollection(*attributes_);
}

void Insert::addAttributeFrom(const AttributeDefinition &definition, const Transform &transform)
{
    auto attribute = std::make_shared<AttributeEntity>(definition);
    attribute->ApplyTransform(transform);
    attributes_->Add(attribute);
}

// For the operations that mean nothing without a block. GetTransform, UpdateAttributes and
// AssignDocument accept a missing one instead.
const BlockRecord &Insert::requireBlock() const
{
    if (!block_) throw CadException(ErrorKind::InvalidOperation, kNoBlock);
    return *block_;
}

// ---- Spatial filter ------------------------------------------------------------------------

std::shared_ptr<document::SpatialFilter> Insert::GetSpatialFilter() const
{
    // Reading creates nothing: a missing dictionary at either level gives null.
    auto xdict = std::dynamic_pointer_cast<CadDictionary>(XDictionary());
    if (!xdict) return nullptr;
    auto filters = xdict->GetEntry<CadDictionary>(kFilterDictionary);
    if (!filters) return nullptr;
    return filters->GetEntry<document::SpatialFilter>(kSpatialEntry);
}

void Insert::SetSpatialFilter(std::shared_ptr<document::SpatialFilter> filter)
{
    auto xdict = std::dynamic_pointer_cast<CadDictionary>(CreateExtendedDictionary());
    if (!xdict)
        throw CadException(ErrorKind::InvalidOperation,
                           "The extension dictionary is not a dictionary.");
    auto filters = xdict->GetEntry<CadDictionary>(kFilterDictionary);
    if (!filters) {
        filters = std::make_shared<CadDictionary>(kFilterDictionary);
        xdict->Add(filters);
    }
    if (filters->ContainsKey(kSpatialEntry)) filters->Remove(kSpatialEntry);
    filters->Add(kSpatialEntry, std::move(filter));
}

// ---- Transform -----------------------------------------------------------------------------

Transform Insert::GetTransform() const
{
    XYZ base = XYZ::Zero;
    if (block_)
        if (const auto blockEntity = std::dynamic_pointer_cast<Block>(block_->BlockEntity()))
            base = blockEntity->BasePoint();
    // The factors act from right to left. With base (1, 0, 0), scale 2, rotation 90 degrees,
    // insertion point (10, 0, 0) and normal Z, the point (3, 0, 0) becomes (2, 0, 0), (4, 0, 0),
    // (0, 4, 0) and at last (10, 4, 0). The normal's matrix comes last because the insertion point
    // is in object coordinates.
    const Matrix4 m = Matrix4::GetArbitraryAxis(normal_) * Matrix4::CreateTranslation(insertPoint_) *
                      Matrix4::CreateFromAxisAngle(XYZ::AxisZ, rotation_) *
                      Matrix4::CreateScale(XYZ(xScale_, yScale_, zScale_)) *
                      Matrix4::CreateTranslation(-base);
    return Transform(m);
}

void Insert::ApplyTransform(const Transform &transform)
{
    XYZ newNormal = transformNormal(transform, normal_);
    // A transform that flattens the block has no carried normal; the plane stays.
    if (!std::isfinite(newNormal.X) || !std::isfinite(newNormal.Y) || !std::isfinite(newNormal.Z))
        newNormal = normal_;
    // Both matrices are filled by getWorldMatrix, so it has to run before applyWorldMatrix and
    // carry use them.
    Matrix3 planeToWorld, worldToPlane;
    const Matrix3 linear = getWorldMatrix(transform, normal_, newNormal, planeToWorld, worldToPlane);
    const XYZ newInsert = applyWorldMatrix(insertPoint_, transform, planeToWorld, worldToPlane);

    // Turned about Z by the rotation, then from the old object coordinates through the
    // transform into the new ones.
    const double rc = std::cos(rotation_), rs = std::sin(rotation_);
    auto carry = [&](const XYZ &v) {
        const XYZ turned(v.X * rc - v.Y * rs, v.X * rs + v.Y * rc, v.Z);
        return worldToPlane * (linear * (planeToWorld * turned));
    };
    // The new rotation is the angle of the carried X axis in the new plane.
    const XYZ x = carry(XYZ(1, 0, 0));
    const double rotation = std::atan2(x.Y, x.X);
    const XYZ s = carry(XYZ(xScale_, yScale_, zScale_));
    const double c = std::cos(rotation), sn = std::sin(rotation);
    // Turns the carried scale vector back by the new rotation to read it along the block's axes.
    // Scale (2, 3, 1) at rotation 0 under a quarter turn is carried to (-3, 2, 1); with c = 0 and
    // sn = 1 this gives 2 and 3 again.
    const XYZ scale(keepNonZero(s.X * c + s.Y * sn), keepNonZero(s.Y * c - s.X * sn),
                    keepNonZero(s.Z));

    // Stored only now, because the steps above read the old normal, insertion point and scales.
    normal_ = newNormal;
    insertPoint_ = newInsert;
    SetXScale(scale.X);
    SetYScale(scale.Y);
    SetZScale(scale.Z);
    rotation_ = rotation;
    for (const auto &attribute : attributes_->Elements()) attribute->ApplyTransform(transform);
}

// ---- Box and explosion ---------------------------------------------------------------------

math::BoundingBox Insert::GetBoundingBox() const
{
    const math::BoundingBox box = requireBlock().GetBoundingBox(true);
    if (box.Extent() == math::BoundingBoxExtent::Null) return math::BoundingBox::Null;
    const Transform transform = GetTransform();
    const XYZ &lo = box.Min(), &hi = box.Max();
    std::vector<XYZ> corners;
    corners.reserve(8);
    // The bits of k choose the corner: 5 takes high X, low Y and high Z. Two opposite corners
    // would not do once the block is turned: a 2 by 1 box at the origin turned by 45 degrees spans
    // X from -0.71 to 1.41, but its low and high corners give only 0 to 0.71.
    for (int k = 0; k < 8; ++k) {
        const XYZ corner((k & 1) ? hi.X : lo.X, (k & 2) ? hi.Y : lo.Y, (k & 4) ? hi.Z : lo.Z);
        corners.push_back(FixZero(transform.Matrix() * corner));
    }
    return math::BoundingBox::FromPoints(corners);
}

std::vector<std::shared_ptr<Entity>> Insert::Explode() const
{
    const BlockRecord &block = requireBlock();
    const Transform transform = GetTransform();
    const bool mirrors = isMirroring(transform);
    std::vector<std::shared_ptr<Entity>> out;
    for (const auto &entity : block.Entities().Elements()) {
        const Entity &item = *entity;
        // Matches Arc exactly; a class derived from it goes on to the later branches.
        if (typeid(item) == typeid(Arc)) {
            const auto &arc = static_cast<const Arc &>(*entity);
            XYZ start, end;
            arc.GetEndVertices(start, end);
            const XYZ center = FixZero(transform.Matrix() * arc.WorldCenter());
            start = FixZero(transform.Matrix() * start);
            end = FixZero(transform.Matrix() * end);
            // The arc runs about its carried normal; a reflection reverses its sense.
            const XYZ normal = transformNormal(transform, arc.Normal());
            // Mirrored in X, the quarter arc from (1, 0) to (0, 1) has its ends at (-1, 0) and (0,
            // 1). Counter-clockwise in that order it would cover three quarters, so the ends are
            // swapped.
            auto exploded = mirrors ? std::make_shared<Arc>(center, end, start, normal)
                                    : std::make_shared<Arc>(center, start, end, normal);
            exploded->SetThickness(arc.Thickness());
            exploded->MatchProperties(&arc);
            out.push_back(exploded);
        } else if (const auto *circle = dynamic_cast<const Circle *>(entity.get())) {
            // The major axis lies in the circle's own plane, so a tilted circle gives a valid
            // ellipse.
            auto ellipse = std::make_shared<Ellipse>();
            ellipse->SetCenter(circle->WorldCenter());
            ellipse->SetNormal(circle->Normal());
            ellipse->SetMajorAxisEndPoint(Matrix3::ArbitraryAxis(circle->Normal()).Transpose() *
                                          XYZ(circle->Radius(), 0, 0));
            // Starts as the circle itself, with equal axes; the transform below then works out the
            // axes that uneven scales give.
            ellipse->SetRadiusRatio(1.0);
            ellipse->SetThickness(circle->Thickness());
            ellipse->MatchProperties(circle);
            ellipse->ApplyTransform(transform);
            out.push_back(ellipse);
        } else {
            // The block's entity stays untouched. A nested insert comes out as an insert, so one
            // call opens one level, and attribute definitions are copied like other entities.
            auto copy = document::CloneTyped(*entity);
            copy->ApplyTransform(transform);
            out.push_back(copy);
        }
    }
    return out;
}

// ---- Attributes ----------------------------------------------------------------------------

void Insert::UpdateAttributes()
{
    // Without a block there is nothing to compare with, and the attributes are kept rather than
    // dropped.
    if (!block_) return;
    const auto definitions = definitionsOf(*block_);
    auto hasTag = [](const auto &items, const std::string &tag) {
        return std::any_of(items.begin(), items.end(),
                           [&tag](const auto &item) { return item->Tag() == tag; });
    };
    for (const auto &attribute : attributes_->Elements())
        if (!hasTag(definitions, attribute->Tag())) attributes_->Remove(attribute);
    const Transform transform = GetTransform();
    // The attributes are looked up afresh for each definition, so two definitions with the same
    // tag add one attribute, whereas the constructor adds one for each.
    for (const auto &definition : definitions)
        if (!hasTag(attributes_->Elements(), definition->Tag()))
            addAttributeFrom(*definition, transform);
}

// ---- Document ------------------------------------------------------------------------------

bool Insert::IsValid(document::CadFileFormat format, document::ACadVersion version,
                     std::vector<std::string> &messages) const
{
    // The base check runs first and its messages are kept, so a caller sees its findings together
    // with the missing block.
    bool valid = Entity::IsValid(format, version, messages);
    if (!block_) {
        messages.emplace_back(kNoBlock);
        valid = false;
    }
    return valid;
}

void Insert::AssignDocument(document::CadDocument &document)
{
    Entity::AssignDocument(document);
    document.RegisterCollection(*attributes_);
    if (!block_) return;
    auto table =
        document.GetTable<document::BlockRecordsTable>(document::DocumentTable::BlockRecords);
    // Without a block table the insert keeps the block it has.
    if (!table) return;
    // A record of another document joins as a copy.
    if (block_->Document() && block_->Document() != &document)
        block_ = copyOfBlock(block_.get());
    // The copy is null when this thread is already copying that block.
    if (!block_) return;
    // The insert takes the record that the table returns, which need not be the one offered.
    block_ = table->TryAdd(block_);
}

void Insert::UnassignDocument()
{
    // The insert leaves with a copy, and the record stays with the document. The collection is
    // unregistered before the base call, while Document() still names the document.
    if (block_) block_ = copyOfBlock(block_.get());
    if (document::CadDocument *doc = Document()) doc->UnregisterCollection(*attributes_);
    Entity::UnassignDocument();
}

} // namespace ostrel::entities
