/*
 * Keeps a dimension's style and block bound to the tables of the document it belongs to, turns its
 * measurement into display text and builds the block that draws it. AssignDocument and
 * UnassignDocument move the dimension between private clones and table records, and pointStyle and
 * pointBlock do the binding for them and for the setters. The text comes from the active style,
 * which is the plain style or a clone carrying the overrides of the extended data. A drawing kind
 * calls createBlock first, which empties the block, then adds lines, arrows and text through
 * addToBlock; the base UpdateBlock stops after the emptying.
 */
#include "entities/dimension.h"

#include <cmath>
#include <numbers>

#include "document/cad_document.h"
#include "document/dxf_descriptors.h"
#include "document/dxf_property.h"
#include "document/layer.h"
#include "document/table.h"
#include "document/tables.h"
#include "entities/dimension_style_override.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/mtext.h"
#include "entities/point.h"
#include "entities/solid.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"

namespace ostrel::entities {

using document::BlockRecord;
using document::BlockRecordsTable;
using document::DimensionStyle;
using document::DimensionStylesTable;
using document::DocumentTable;
using document::DxfClassMap;
using document::FollowingAssign;
using math::XY;
using math::XYZ;
using math::MathHelper::FixZero;

namespace {

// The flags that share one integer with the type. Radius with a user-placed text is 4 + 32 + 128 =
// 164, and masking these bits off gives 4 again.
constexpr DimensionType kFlagBits = DimensionType::BlockReference | DimensionType::OrdinateTypeX |
                                    DimensionType::TextUserDefinedLocation;

// A style may carry no line type; the line then gets a fresh ByLayer one instead of null.
std::shared_ptr<document::LineType> lineTypeOrByLayer(std::shared_ptr<document::LineType> type)
{
    return type ? std::move(type)
                : std::make_shared<document::LineType>(document::LineType::ByLayerName);
}

XYZ onPlane(const XY &p) { return XYZ(p.X, p.Y, 0); }


} // namespace

// The BlockReference bit is added to the type here, so a radius dimension starts with flags 4 + 32
// = 36.
Dimension::Dimension(DimensionType type)
    : flags_(type | DimensionType::BlockReference), style_(DimensionStyle::Default())
{
}

// Style and block are cloned, not shared: emptying or renaming a shared block through the copy
// would change the drawing of the source.
Dimension::Dimension(const Dimension &other)
    : Entity(other), version_(other.version_),
      block_(other.block_ ? document::CloneTyped(*other.block_) : nullptr),
      definitionPoint_(other.definitionPoint_), textMiddlePoint_(other.textMiddlePoint_),
      insertionPoint_(other.insertionPoint_), flags_(other.flags_),
      attachmentPoint_(other.attachmentPoint_), lineSpacingStyle_(other.lineSpacingStyle_),
      lineSpacingFactor_(other.lineSpacingFactor_), text_(other.text_),
      textRotation_(other.textRotation_), horizontalDirection_(other.horizontalDirection_),
      flipArrow1_(other.flipArrow1_), flipArrow2_(other.flipArrow2_), normal_(other.normal_),
      style_(other.style_ ? document::CloneTyped(*other.style_) : nullptr)
{
}

// ---- References ------------------------------------------------------------------------------

std::shared_ptr<DimensionStyle> Dimension::pointStyle(std::shared_ptr<DimensionStyle> style)
{
    // Without a document there is no table to bind to, so the dimension holds the object it was
    // given.
    if (!style || !Document()) return style;
    auto table = Document()->GetTable<DimensionStylesTable>(DocumentTable::DimensionStyles);
    if (!table) return style;
    return table->UpdateReference(
        *this, std::move(style),
        FollowingAssign<DimensionStyle>(
            [this] { return style_; },
            [this](std::shared_ptr<DimensionStyle> s) { style_ = std::move(s); },
            // A removed style falls back to the table's default; never null.
            [this](std::shared_ptr<DimensionStyle> s) {
                // Keeping the old style on null matters because the text and drawing methods
                // dereference style_ without a check.
                if (s) style_ = std::move(s);
            }));
}

std::shared_ptr<BlockRecord> Dimension::pointBlock(std::shared_ptr<BlockRecord> block)
{
    // Null is a legal value for the block, unlike for the style, and passes straight through.
    if (!block || !Document()) return block;
    auto table = Document()->GetTable<BlockRecordsTable>(DocumentTable::BlockRecords);
    if (!table) return block;
    return table->UpdateReference(
        *this, std::move(block),
        FollowingAssign<BlockRecord>([this] { return block_; },
                                     [this](std::shared_ptr<BlockRecord> b) {
                                         // Null is stored here as it comes; the next createBlock
                                         // then makes a new block.
                                         block_ = std::move(b);
                                     }));
}

void Dimension::SetStyle(std::shared_ptr<DimensionStyle> style)
{
    // Checked before anything is assigned, so a failed call leaves the dimension as it was.
    if (!style) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    style_ = pointStyle(std::move(style));
}

void Dimension::SetBlock(std::shared_ptr<BlockRecord> block) { block_ = pointBlock(std::move(block)); }

void Dimension::AssignDocument(document::CadDocument &document)
{
    // The base goes first because pointStyle and pointBlock ask Document(), and would hand their
    // argument back unbound while it is still unset.
    Entity::AssignDocument(document);
    // Records of another document join as copies.
    if (style_) {
        if (style_->Document() && style_->Document() != &document)
            style_ = document::CloneTyped(*style_);
        style_ = pointStyle(style_);
    }
    // A dimension without a block is done here; createBlock makes and binds one when the drawing
    // is built.
    if (!block_) return;
    if (block_->Document() && block_->Document() != &document)
        block_ = document::CloneTyped(*block_);
    // A block that joins with the dimension joins under a name no other block holds, or the
    // table would hand back that other block.
    if (!block_->Document()) {
        // With handle 26 the block becomes "*D26" if that name is free. If it is taken, the block
        // keeps its present name when no other block has it, and otherwise gets the next free
        // number, such as "*D27".
        if (blockNameFree(generateBlockName(), nullptr)) block_->SetName(generateBlockName());
        else if (!blockNameFree(block_->Name(), nullptr)) block_->SetName(freeBlockName());
    }
    block_ = pointBlock(block_);
    if (!block_) return;

    // The block takes the dimension's own name, unless another block already holds it:
    // renaming into a taken name would break the table.
    const std::string name = generateBlockName();
    // Case is ignored, so a block called "*d26" already counts as carrying the name "*D26" and is
    // not renamed.
    if (io::EqualsIgnoreCase(block_->Name(), name)) return;
    auto table = document.GetTable<BlockRecordsTable>(DocumentTable::BlockRecords);
    std::shared_ptr<BlockRecord> holder;
    if (table && table->TryGetValue(name, holder) && holder != block_) return;
    block_->SetName(name);
}

void Dimension::UnassignDocument()
{
    // The references are released while Document() still gives the old document, since its tables
    // are out of reach once the base has let go. The tables look records up by name, so a nameless
    // record is passed over.
    if (document::CadDocument *doc = Document()) {
        if (style_ && !style_->Name().empty())
            if (auto t = doc->GetTable<DimensionStylesTable>(DocumentTable::DimensionStyles))
                t->RemoveReference(style_->Name(), *this);
        if (block_ && !block_->Name().empty())
            if (auto t = doc->GetTable<BlockRecordsTable>(DocumentTable::BlockRecords))
                t->RemoveReference(block_->Name(), *this);
    }
    Entity::UnassignDocument();
    // The records remain with the document, where other entities may use them; later changes to
    // this dimension touch only its clones.
    if (style_) style_ = document::CloneTyped(*style_);
    if (block_) block_ = document::CloneTyped(*block_);
}

// ---- Flags -----------------------------------------------------------------------------------

DimensionType Dimension::GetDimensionType() const { return flags_ & ~kFlagBits; }

bool Dimension::IsAngular() const
{
    const DimensionType type = GetDimensionType();
    return type == DimensionType::Angular || type == DimensionType::Angular3Point;
}

bool Dimension::IsTextUserDefinedLocation() const
{
    return (flags_ & DimensionType::TextUserDefinedLocation) ==
           DimensionType::TextUserDefinedLocation;
}

void Dimension::SetIsTextUserDefinedLocation(bool value)
{
    flags_ = value ? flags_ | DimensionType::TextUserDefinedLocation
                   : flags_ & ~DimensionType::TextUserDefinedLocation;
}

// ---- Measurement text and overrides -----------------------------------------------------------

std::string Dimension::GetMeasurementText() const
{
    // The temporary pointer lives until the call returns, so a style cloned just for its overrides
    // stays valid while the text is built.
    return GetMeasurementText(*GetActiveDimensionStyle());
}

std::string Dimension::GetMeasurementText(const DimensionStyle &style) const
{
    double value = style.ApplyRounding(false, Measurement());
    const document::UnitStyleFormat format = style.GetUnitStyleFormat();
    std::string text;
    if (measuresAngle()) {
        switch (style.AngularUnit()) {
        case document::AngularUnitFormat::DecimalDegrees: text = format.ToDegrees(value); break;
        case document::AngularUnitFormat::DegreesMinutesSeconds:
            text = format.ToDegreesMinutesSeconds(value);
            break;
        case document::AngularUnitFormat::Gradians: text = format.ToGradians(value); break;
        case document::AngularUnitFormat::Radians: text = format.ToRadians(value); break;
        default: text = format.ToDecimal(value, true); break;
        }
    } else {
        // Only lengths are multiplied by the linear scale factor; an angle stays in radians and
        // its formatter converts it.
        value *= style.LinearScaleFactor();
        switch (style.GetLinearUnitFormat()) {
        case document::LinearUnitFormat::Scientific: text = format.ToScientific(value); break;
        case document::LinearUnitFormat::Engineering: text = format.ToEngineering(value); break;
        case document::LinearUnitFormat::Architectural:
            text = format.ToArchitectural(value);
            break;
        case document::LinearUnitFormat::Fractional: text = format.ToFractional(value); break;
        default: text = format.ToDecimal(value, false); break;
        }
    }

    std::string prefix = style.Prefix();
    if (prefix.empty()) {
        // The default sign appears only when the style sets no prefix. A radius formatted as "5"
        // shows "R5", while a style prefix "r=" gives "r=5".
        if (GetDimensionType() == DimensionType::Diameter) prefix = "\u00D8";
        else if (GetDimensionType() == DimensionType::Radius) prefix = "R";
    }
    const std::string measured = prefix + text + style.Suffix();
    if (!text_ || text_->empty()) return measured;

    std::string result;
    const std::string &pattern = *text_;
    size_t from = 0;
    // Each "<>" is replaced by the measured text: "<> TYP" with "R5" gives "R5 TYP". The search
    // runs over the pattern and not the result, so a "<>" inside the prefix or suffix is not
    // expanded again. An override without the marker, even a single space, replaces the
    // measurement entirely.
    for (size_t at = pattern.find("<>"); at != std::string::npos; at = pattern.find("<>", from)) {
        result.append(pattern, from, at - from);
        result += measured;
        from = at + 2;
    }
    result.append(pattern, from, std::string::npos);
    return result;
}

// The qualifier is needed to reach the free function; the bare name would find this member, which
// takes no argument.
bool Dimension::HasStyleOverride() const { return entities::HasStyleOverride(*this); }

std::optional<DxfClassMap> Dimension::GetStyleOverrideMap() const
{
    return ReadStyleOverrideMap(*this);
}

void Dimension::SetDimensionOverride(const DimensionStyle &other)
{
    // The differences are taken against the plain style, not the active one, so overrides already
    // stored do not serve as the base.
    SetStyleOverrideMap(DimensionOverrideMap(*style_, other));
}

void Dimension::SetStyleOverrideMap(const DxfClassMap &map) { WriteStyleOverrideMap(*this, map); }

std::shared_ptr<DimensionStyle> Dimension::GetActiveDimensionStyle() const
{
    const std::optional<DxfClassMap> overrides = GetStyleOverrideMap();
    // This is the dimension's own style object, inside a document the shared record, so a caller
    // that modifies the result modifies that style. Only the branch below returns a private
    // object.
    if (!overrides) return style_;
    auto active = document::CloneTyped(*style_);
    active->SetName("override");
    for (const auto &[code, property] : overrides->DxfProperties()) {
        const document::DxfValue &value = property->StoredValue();
        // Empty values and values equal to those of the base style are skipped, so the clone
        // differs from it only where an override really changes something.
        if (value.Empty() || value == property->GetRawValue(code, *style_)) continue;
        property->SetValue(code, static_cast<document::CadObject &>(*active), value);
    }
    return active;
}

// ---- Transform -------------------------------------------------------------------------------

void Dimension::transformBase(const math::Transform &transform, math::Matrix3 &planeToWorld,
                              math::Matrix3 &worldToPlane)
{
    const XYZ newNormal = transformNormal(transform, normal_);
    // The matrices need both the old and the new normal, so normal_ must not be overwritten before
    // this call.
    getWorldMatrix(transform, normal_, newNormal, planeToWorld, worldToPlane);
    definitionPoint_ = applyWorldMatrix(definitionPoint_, transform, planeToWorld, worldToPlane);
    // A text point not placed by the user is left alone; the radial layout in angularBlock
    // computes it afresh.
    if (IsTextUserDefinedLocation())
        textMiddlePoint_ =
            applyWorldMatrix(textMiddlePoint_, transform, planeToWorld, worldToPlane);
    normal_ = newNormal;
}

void Dimension::ApplyTransform(const math::Transform &transform)
{
    // The matrices are not used further here. A kind with object points of its own calls
    // transformBase and carries those points with the same pair.
    math::Matrix3 planeToWorld, worldToPlane;
    transformBase(transform, planeToWorld, worldToPlane);
}

XYZ Dimension::transformWorldPoint(const math::Transform &transform, const XYZ &p)
{
    // A rotation by 90 degrees leaves remainders near 6e-17 where zero is meant, because the
    // cosine of a rounded pi/2 is not exactly zero; FixZero clears them.
    return FixZero(transform.ApplyTransform(p, false));
}

// ---- Block building ---------------------------------------------------------------------------

void Dimension::UpdateBlock() { createBlock(); }

// The handle 1A, as DXF writes it in hexadecimal, gives "*D26".
std::string Dimension::generateBlockName() const { return "*D" + std::to_string(Handle()); }

bool Dimension::blockNameFree(const std::string &name, const BlockRecord *own) const
{
    // Outside a document there are no other blocks to collide with, so every name counts as free.
    if (!Document()) return true;
    auto table = Document()->GetTable<BlockRecordsTable>(DocumentTable::BlockRecords);
    std::shared_ptr<BlockRecord> holder;
    return !table || !table->TryGetValue(name, holder) || holder.get() == own;
}

std::string Dimension::freeBlockName() const
{
    std::string name = generateBlockName();
    // Counts upwards from the handle: with "*D26" and "*D27" taken, handle 26 ends at "*D28". The
    // table holds finitely many names, so the search ends.
    for (uint64_t n = Handle() + 1; !blockNameFree(name, nullptr); ++n)
        name = "*D" + std::to_string(n);
    return name;
}

void Dimension::createBlock()
{
    // An existing block is emptied and reused, so its name and its place in the document's table
    // survive a rebuild.
    if (!block_) {
        auto block = std::make_shared<BlockRecord>(freeBlockName());
        block->SetIsAnonymous(true);
        block_ = pointBlock(std::move(block));
    }
    // Last first: the freed positions are taken again most recent first, so the refilled
    // block enumerates in the order the kind adds its entities.
    const auto entities = block_->Entities().Elements();
    // With entities at positions 0, 1 and 2 the slots are freed as 2, 1, 0, and the first entity
    // added afterwards lands in slot 0 again.
    for (auto it = entities.rbegin(); it != entities.rend(); ++it) block_->Entities().Remove(*it);
}

// Dereferences block_ unchecked, so createBlock must have run before.
void Dimension::addToBlock(std::shared_ptr<Entity> entity) { block_->Entities().Add(std::move(entity)); }

std::shared_ptr<Point> Dimension::createDefinitionPoint(const XYZ &location) const
{
    auto point = std::make_shared<Point>(location);
    // AutoCAD does not plot this layer, so the points show on screen but not on paper.
    point->SetLayer(document::Layer::Defpoints());
    return point;
}

std::shared_ptr<Entity> Dimension::dimensionLine(const XYZ &start, const XYZ &end,
                                                 const DimensionStyle &style)
{
    auto line = std::make_shared<Line>(start, end);
    line->SetColor(style.DimensionLineColor());
    line->SetLineType(lineTypeOrByLayer(style.GetLineType()));
    line->SetLineWeight(style.DimensionLineWeight());
    return line;
}

std::shared_ptr<Line> Dimension::extensionLine(const XYZ &start, const XYZ &end,
                                               const DimensionStyle &style,
                                               std::shared_ptr<document::LineType> lineType)
{
    // The line type is a parameter, while colour and weight come from the style, so a caller can
    // give each of the two extension lines its own.
    auto line = std::make_shared<Line>(start, end);
    line->SetColor(style.ExtensionLineColor());
    line->SetLineType(lineTypeOrByLayer(std::move(lineType)));
    line->SetLineWeight(style.ExtensionLineWeight());
    return line;
}

std::shared_ptr<Entity> Dimension::dimensionArrow(const XYZ &tip, const XYZ &direction,
                                                  const DimensionStyle &style,
                                                  std::shared_ptr<BlockRecord> arrowBlock) const
{
    // For the insert this is the scale factor, so an arrow block drawn one unit long comes out at
    // the styled size. For the triangle it is the length, which holds only if direction is a unit
    // vector.
    const double size = style.ArrowSize() * style.ScaleFactor();
    if (arrowBlock) {
        auto insert = std::make_shared<Insert>();
        insert->SetBlock(std::move(arrowBlock));
        insert->SetInsertPoint(tip);
        insert->SetXScale(size);
        insert->SetYScale(size);
        insert->SetZScale(size);
        insert->SetRotation(std::atan2(direction.Y, direction.X));
        insert->SetColor(style.DimensionLineColor());
        insert->SetLineWeight(style.DimensionLineWeight());
        insert->SetNormal(normal_);
        return insert;
    }
    // The cross product with the normal gives the sideways direction in the plane. A tip at (10,
    // 0, 0) pointing along X with size 3 has its base at (7, 0, 0) and its corners at Y -0.5 and
    // 0.5, a third as wide as long.
    const XYZ side = math::VectorExtensions::Normalize(XYZ::Cross(normal_, direction));
    const XYZ base = tip - direction * size;
    auto solid = std::make_shared<Solid>();
    solid->SetFirstCorner(tip);
    solid->SetSecondCorner(base - side * (size / 6));
    solid->SetThirdCorner(base + side * (size / 6));
    // A solid has four corners; repeating the third one makes it a triangle.
    solid->SetFourthCorner(base + side * (size / 6));
    return solid;
}

std::shared_ptr<Line> Dimension::dimensionRadialLine(const XY &start, const XY &end, double angle,
                                                     int16_t side) const
{
    // The shift runs along angle, not along the line itself. With the end at (10, 0), angle 0 and
    // an arrow of 2, side 1 stops at X 8 and side -1 at X 12. A line that starts further out, at X
    // 20, therefore also leaves room for the arrow.
    const double d = -(style_->ArrowSize() * style_->ScaleFactor() * side);
    const XY reach = end + XY(std::cos(angle), std::sin(angle)) * d;
    auto line = std::make_shared<Line>(onPlane(start), onPlane(reach));
    line->SetColor(style_->DimensionLineColor());
    line->SetLineType(lineTypeOrByLayer(style_->GetLineType()));
    line->SetLineWeight(style_->DimensionLineWeight());
    return line;
}

std::vector<std::shared_ptr<Entity>> Dimension::centerCross(const XYZ &center, double radius,
                                                            const DimensionStyle &style)
{
    std::vector<std::shared_ptr<Entity>> lines;
    const double mark = style.CenterMarkSize();
    if (std::fabs(mark) <= math::MathHelper::Epsilon) return lines;
    // The sign of the mark size only selects the style of the mark, so the length uses its
    // absolute value.
    const double e = std::fabs(mark * style.ScaleFactor());
    auto add = [&](const XYZ &a, const XYZ &b) {
        auto line = std::make_shared<Line>(center + a, center + b);
        line->SetColor(style.ExtensionLineColor());
        line->SetLineWeight(style.ExtensionLineWeight());
        lines.push_back(std::move(line));
    };
    add(XYZ(0, -e, 0), XYZ(0, e, 0));
    add(XYZ(-e, 0, 0), XYZ(e, 0, 0));
    // With mark size -2, scale 1 and radius 10, the cross reaches 2 from the centre and each
    // centre line runs from 4 to 12, leaving a gap of 2 and passing the circle by 2.
    if (mark < 0) {
        add(XYZ(2 * e, 0, 0), XYZ(e + radius, 0, 0));
        add(XYZ(-2 * e, 0, 0), XYZ(-radius - e, 0, 0));
        add(XYZ(0, 2 * e, 0), XYZ(0, e + radius, 0));
        add(XYZ(0, -2 * e, 0), XYZ(0, -radius - e, 0));
    }
    return lines;
}

std::shared_ptr<MText> Dimension::createTextEntity(const XYZ &position,
                                                   const std::string &text) const
{
    auto mtext = std::make_shared<MText>();
    mtext->SetValue(text);
    // The default for the kinds; angularBlock replaces it with a left or right attachment.
    mtext->SetAttachmentPoint(AttachmentPointType::MiddleCenter);
    mtext->SetInsertPoint(position);
    mtext->SetHeight(style_->TextHeight());
    return mtext;
}

bool Dimension::readsBackwards(double angle)
{
    const double a = math::MathHelper::NormalizeAngleRadians(angle, true);
    // Pi/2 itself counts as readable and 3pi/2 does not, so after the half turn a caller adds,
    // both vertical directions read upwards.
    return a > std::numbers::pi / 2 && a <= 3 * std::numbers::pi / 2;
}

// Expects createBlock to have run. It also writes textMiddlePoint_ unless the user placed the
// text, and the next call picks its layout from that stored point.
void Dimension::angularBlock(double radius, const XY &center, const XY &arcPoint, double arrowRoom,
                             bool drawOpposite)
{
    const DimensionStyle &style = *style_;
    const double gap = style.DimensionLineGap() * style.ScaleFactor();
    const double textDistance =
        math::VectorExtensions::GetLength(definitionPoint_ - textMiddlePoint_);
    const double angle = (arcPoint - center).GetAngle();

    int16_t side;
    double reach;
    // Side -1 puts the text outside the circle and 1 inside; a text too close to the arc is moved
    // to leave room for the arrow. With radius 10 and room 3, a text distance of 12 gives reach
    // 13, 8 gives 7, 20 stays 20 and 2 stays 2. A distance of exactly 10 meets the first test and
    // goes outside.
    if (radius <= textDistance && textDistance <= radius + arrowRoom) {
        side = -1;
        reach = radius + arrowRoom;
    } else if (radius - arrowRoom <= textDistance && textDistance <= radius) {
        side = 1;
        reach = radius - arrowRoom;
    } else if (textDistance > radius) {
        side = -1;
        reach = textDistance;
    } else {
        side = 1;
        reach = textDistance;
    }
    const XY direction(std::cos(angle), std::sin(angle));
    const XY lineEnd = center + direction * (reach - gap);
    const XY definition(definitionPoint_.X, definitionPoint_.Y);

    addToBlock(createDefinitionPoint(onPlane(arcPoint)));
    if (!style.SuppressFirstDimensionLine() && !style.SuppressSecondDimensionLine()) {
        if (side == -1) {
            addToBlock(dimensionLine(onPlane(definition), onPlane(arcPoint), style));
            addToBlock(dimensionRadialLine(lineEnd, arcPoint, angle, side));
            // The mirrored outer piece takes definitionPoint_ as the far end of the diameter. With
            // the centre at the origin, angle 0, radius 10, room 3, gap 0.5 and arrow 2, it runs
            // from X -12.5 to -12, beside the far point at -10.
            if (drawOpposite) {
                const double opposite = angle + std::numbers::pi;
                const XY start = center + XY(std::cos(opposite), std::sin(opposite)) *
                                              (radius + arrowRoom - gap);
                addToBlock(dimensionRadialLine(start, definition, opposite, side));
            }
        } else {
            addToBlock(dimensionRadialLine(lineEnd, arcPoint, angle, side));
        }
    }
    if (std::fabs(style.CenterMarkSize()) > math::MathHelper::Epsilon)
        for (auto &line : centerCross(onPlane(center), radius, style)) addToBlock(std::move(line));

    const std::string text = GetMeasurementText();
    double textAngle = angle;
    int flip = 1;
    if (readsBackwards(angle)) {
        textAngle = angle + std::numbers::pi;
        flip = -1;
    }
    // The half turn and flip cancel out, so the text always sits one gap beyond the line end, away
    // from the arc: reach 13 with gap 0.5 ends the line at 12.5 and puts the text at 13. A point
    // placed by the user is kept.
    if (!IsTextUserDefinedLocation())
        textMiddlePoint_ =
            onPlane(lineEnd + XY(std::cos(textAngle), std::sin(textAngle)) * (-flip * side * gap));
    auto mtext = createTextEntity(textMiddlePoint_, text);
    // The text is attached by the edge next to the line end, so it grows away from the line.
    // Outside at angle 0 that is the left edge; outside at angle pi the flip makes it the right
    // edge, and the text extends to the left.
    mtext->SetAttachmentPoint(side * flip < 0 ? AttachmentPointType::MiddleLeft
                                              : AttachmentPointType::MiddleRight);
    addToBlock(std::move(mtext));
}

// ---- Writers' regeneration --------------------------------------------------------------------

void UpdateDimensionBlocks(BlockRecord &record)
{
    // The cast gives null for other entities, which are skipped. Only the record's direct entities
    // are visited, not those of blocks inserted in it.
    for (const auto &entity : record.Entities().Elements())
        if (auto *dimension = dynamic_cast<Dimension *>(entity.get())) dimension->UpdateBlock();
}

} // namespace ostrel::entities
