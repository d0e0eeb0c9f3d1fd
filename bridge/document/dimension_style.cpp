/*
 * Keeps a dimension style's references to text styles, line types and arrow blocks in step with
 * the document it belongs to, and checks or derives its settings. Inside a document each reference
 * goes through point(), which registers it with the matching table so that the table can replace
 * it later; forget() drops that registration. Entering a document runs every reference through
 * point(), while leaving it forgets them all and then swaps them for private clones. The unit
 * formats and the rounding are computed from the plain properties at each call, so nothing derived
 * is cached.
 */
#include "document/dimension_style.h"

#include <cmath>
#include <type_traits>

#include "document/cad_document.h"
#include "document/tables.h"
#include "io/cad_exception.h"
#include "io/number_format.h"

namespace ostrel::document {

namespace {

// Five and ninety degrees in radians, the bounds of the jogged angle.
constexpr double kFiveDegrees = 0.08726646259971647;
constexpr double kNinetyDegrees = 1.5707963267948966;

// A null reference stays null, so optional arrows and line types remain unset in the copy.
template <class T>
std::shared_ptr<T> cloneOrNull(const std::shared_ptr<T> &p)
{
    return p ? CloneTyped(*p) : nullptr;
}

} // namespace

// Both constructors give the style a text style at once, because SetStyle refuses null and so
// could not express an unset one.
DimensionStyle::DimensionStyle() : style_(TextStyle::Default()) {}

DimensionStyle::DimensionStyle(const std::string &name)
    : TableEntry(name, "DimensionStyle"), style_(TextStyle::Default())
{
}

std::shared_ptr<CadObject> DimensionStyle::Clone() const
{
    // The copy constructor is protected, so make_shared could not reach it. It copies the shared
    // pointers as they are, and until the lines below have run the copy shares its records with
    // this style.
    std::shared_ptr<DimensionStyle> copy(new DimensionStyle(*this));
    copy->style_ = cloneOrNull(style_);
    copy->leaderArrow_ = cloneOrNull(leaderArrow_);
    copy->arrowBlock_ = cloneOrNull(arrowBlock_);
    copy->dimArrow1_ = cloneOrNull(dimArrow1_);
    copy->dimArrow2_ = cloneOrNull(dimArrow2_);
    copy->lineType_ = cloneOrNull(lineType_);
    copy->lineTypeExt1_ = cloneOrNull(lineTypeExt1_);
    copy->lineTypeExt2_ = cloneOrNull(lineTypeExt2_);
    return copy;
}

void DimensionStyle::SetScaleFactor(double value)
{
    // Zero is accepted here and for the arrow size; only the text height must be positive.
    if (value < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The ScaleFactor must be equals or greater than zero.", "value");
    scaleFactor_ = value;
}

void DimensionStyle::SetArrowSize(double value)
{
    if (value < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The ArrowSize must be equals or greater than zero.", "value");
    arrowSize_ = value;
}

void DimensionStyle::SetTextHeight(double value)
{
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(value > 0))
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The TextHeight must be greater than zero.", "value");
    textHeight_ = value;
}

void DimensionStyle::SetJoggedRadiusDimensionTransverseSegmentAngle(double value)
{
    // Radians, compared at six decimals with both bounds inside: files store pi/2 itself.
    double r = io::RoundToEven(value, 6);
    // The bounds become 0.087266 and 1.570796. A value of 1.5707963268 rounds to 1.570796 and
    // passes, and the negated test also rejects NaN.
    if (!(r >= io::RoundToEven(kFiveDegrees, 6) && r <= io::RoundToEven(kNinetyDegrees, 6)))
        throw CadException(
            ErrorKind::ArgumentOutOfRange,
            "The JoggedRadiusDimensionTransverseSegmentAngle must be in range of 5 to 90 degrees.",
            "value");
    // The value is kept as given; the rounding serves the comparison only.
    joggedAngle_ = value;
}

namespace {

// The split of PostFix at the first "<>": prefix and suffix; without it, all is suffix.
void splitPostFix(const std::string &post, std::string &prefix, std::string &suffix)
{
    // "R<> mm" splits into "R" and " mm", while a plain " mm" has an empty prefix and is all
    // suffix. The marker itself belongs to neither part.
    size_t i = post.find("<>");
    if (i == std::string::npos) {
        prefix.clear();
        suffix = post;
        return;
    }
    prefix = post.substr(0, i);
    suffix = post.substr(i + 2);
}

} // namespace

std::string DimensionStyle::Prefix() const
{
    std::string p, s;
    splitPostFix(PostFix_, p, s);
    return p;
}

std::string DimensionStyle::Suffix() const
{
    std::string p, s;
    splitPostFix(PostFix_, p, s);
    return s;
}

void DimensionStyle::SetPrefix(const std::string &value)
{
    std::string p, s;
    splitPostFix(PostFix_, p, s);
    // The marker is written whenever either part has text, so a PostFix of " mm" given the prefix
    // "R" becomes "R<> mm". With both parts empty the whole string is cleared, not left as a bare
    // "<>".
    PostFix_ = (value.empty() && s.empty()) ? std::string() : value + "<>" + s;
}

void DimensionStyle::SetSuffix(const std::string &value)
{
    std::string p, s;
    splitPostFix(PostFix_, p, s);
    // Same rule as SetPrefix: clearing the suffix of "R<> mm" leaves "R<>", and clearing the last
    // remaining part empties the string.
    PostFix_ = (!p.empty() || !value.empty()) ? p + "<>" + value : std::string();
}

// Gives back the record that the caller must store in the member. A null value, a style outside a
// document or a missing table returns the value unregistered; AssignDocument runs the reference
// through here again once there is a document.
template <class T, class TTable>
std::shared_ptr<T> DimensionStyle::point(std::shared_ptr<T> value,
                                         std::shared_ptr<T> DimensionStyle::*member,
                                         DocumentTable kind)
{
    if (!value || !Document()) return value;
    auto table = Document()->GetTable<TTable>(kind);
    if (!table) return value;
    // These callbacks hold a raw pointer to this style, so they must not be called after it is
    // gone. The member pointer lets one template serve all eight references.
    auto store = [this, member](std::shared_ptr<T> v) { this->*member = v; };
    // A removed text style gives way to the table's default; a removed line type or arrow
    // block leaves the reference unset.
    auto replace = [this, member](std::shared_ptr<T> v) {
        this->*member = std::is_same_v<T, TextStyle> ? v : nullptr;
    };
    return table->UpdateReference(
        *this, std::move(value),
        FollowingAssign<T>([this, member] { return this->*member; }, store, replace));
}

// Undoes the registration made by point(). It finds the table through Document() and the entry
// through the record's name, so it must run while both are still in place.
template <class T>
void DimensionStyle::forget(const std::shared_ptr<T> &value, DocumentTable kind)
{
    if (!value || value->Name().empty() || !Document()) return;
    auto table = Document()->GetTable<Table<T>>(kind);
    if (table) table->RemoveReference(value->Name(), *this);
}

void DimensionStyle::SetStyle(std::shared_ptr<TextStyle> style)
{
    // The one reference that cannot be unset; the arrow and line type setters accept null.
    if (!style) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "value");
    style_ = point<TextStyle, TextStylesTable>(std::move(style), &DimensionStyle::style_,
                                               DocumentTable::TextStyles);
}

// The member is named twice: once as the target of the result and once as the pointer through
// which the table's callbacks reach the same field later.
#define OSTREL_BLOCK_SETTER(Setter, member)                                                   \
    void DimensionStyle::Setter(std::shared_ptr<BlockRecord> block)                           \
    {                                                                                          \
        member = point<BlockRecord, BlockRecordsTable>(std::move(block), &DimensionStyle::member, \
                                                       DocumentTable::BlockRecords);          \
    }
OSTREL_BLOCK_SETTER(SetLeaderArrow, leaderArrow_)
OSTREL_BLOCK_SETTER(SetArrowBlock, arrowBlock_)
OSTREL_BLOCK_SETTER(SetDimArrow1, dimArrow1_)
OSTREL_BLOCK_SETTER(SetDimArrow2, dimArrow2_)
#undef OSTREL_BLOCK_SETTER

#define OSTREL_LINETYPE_SETTER(Setter, member)                                                \
    void DimensionStyle::Setter(std::shared_ptr<document::LineType> lineType)                 \
    {                                                                                          \
        member = point<document::LineType, LineTypesTable>(                                   \
            std::move(lineType), &DimensionStyle::member, DocumentTable::LineTypes);           \
    }
OSTREL_LINETYPE_SETTER(SetLineType, lineType_)
OSTREL_LINETYPE_SETTER(SetLineTypeExt1, lineTypeExt1_)
OSTREL_LINETYPE_SETTER(SetLineTypeExt2, lineTypeExt2_)
#undef OSTREL_LINETYPE_SETTER

void DimensionStyle::AssignDocument(CadDocument &document)
{
    // The base call comes first because point() registers nothing while Document() is null.
    CadObject::AssignDocument(document);
    const DocumentTable lt = DocumentTable::LineTypes, br = DocumentTable::BlockRecords;
    // Each reference may end up as a different object, since the table's answer replaces the
    // record held so far.
    style_ = point<TextStyle, TextStylesTable>(style_, &DimensionStyle::style_,
                                               DocumentTable::TextStyles);
    lineType_ = point<document::LineType, LineTypesTable>(lineType_, &DimensionStyle::lineType_, lt);
    lineTypeExt1_ =
        point<document::LineType, LineTypesTable>(lineTypeExt1_, &DimensionStyle::lineTypeExt1_, lt);
    lineTypeExt2_ =
        point<document::LineType, LineTypesTable>(lineTypeExt2_, &DimensionStyle::lineTypeExt2_, lt);
    leaderArrow_ = point<BlockRecord, BlockRecordsTable>(leaderArrow_, &DimensionStyle::leaderArrow_, br);
    dimArrow1_ = point<BlockRecord, BlockRecordsTable>(dimArrow1_, &DimensionStyle::dimArrow1_, br);
    dimArrow2_ = point<BlockRecord, BlockRecordsTable>(dimArrow2_, &DimensionStyle::dimArrow2_, br);
    arrowBlock_ = point<BlockRecord, BlockRecordsTable>(arrowBlock_, &DimensionStyle::arrowBlock_, br);
}

void DimensionStyle::UnassignDocument()
{
    // The registrations go before the base call, because forget() returns early once Document() is
    // null.
    forget(style_, DocumentTable::TextStyles);
    forget(lineType_, DocumentTable::LineTypes);
    forget(lineTypeExt1_, DocumentTable::LineTypes);
    forget(lineTypeExt2_, DocumentTable::LineTypes);
    forget(leaderArrow_, DocumentTable::BlockRecords);
    forget(arrowBlock_, DocumentTable::BlockRecords);
    forget(dimArrow1_, DocumentTable::BlockRecords);
    forget(dimArrow2_, DocumentTable::BlockRecords);
    CadObject::UnassignDocument();
    // The records held so far may belong to the document's tables. Cloning them keeps later edits
    // of the detached style from reaching the document.
    style_ = cloneOrNull(style_);
    leaderArrow_ = cloneOrNull(leaderArrow_);
    arrowBlock_ = cloneOrNull(arrowBlock_);
    dimArrow1_ = cloneOrNull(dimArrow1_);
    dimArrow2_ = cloneOrNull(dimArrow2_);
    lineType_ = cloneOrNull(lineType_);
    lineTypeExt1_ = cloneOrNull(lineTypeExt1_);
    lineTypeExt2_ = cloneOrNull(lineTypeExt2_);
}

UnitStyleFormat DimensionStyle::GetUnitStyleFormat() const
{
    UnitStyleFormat f;
    f.SetLinearDecimalPlaces(DecimalPlaces_);
    // -1 borrows the linear setting: with DecimalPlaces 2 the angles get two places as well, while
    // the default 0 gives none.
    f.SetAngularDecimalPlaces(AngularDecimalPlaces_ == -1 ? DecimalPlaces_ : AngularDecimalPlaces_);
    f.DecimalSeparator = std::string(1, DecimalSeparator_);
    f.SetFractionHeightScale(ToleranceScaleFactor_);
    f.FractionType = FractionFormat_;
    f.LinearZeroHandling = ZeroHandling_;
    f.AngularZeroHandling = AngularZeroHandling_;
    return f;
}

UnitStyleFormat DimensionStyle::GetAlternateUnitStyleFormat() const
{
    // The separator, the fraction settings and the angular zero handling carry over from the
    // primary format; only the places and the linear zero handling are replaced.
    UnitStyleFormat f = GetUnitStyleFormat();
    f.SetLinearDecimalPlaces(AlternateUnitDecimalPlaces_);
    f.SetAngularDecimalPlaces(AlternateUnitDecimalPlaces_);
    f.LinearZeroHandling = AlternateUnitZeroHandling_;
    return f;
}

double DimensionStyle::ApplyRounding(bool alternate, double value) const
{
    double r = alternate ? AlternateUnitRounding_ : Rounding_;
    // Zero means no rounding and must be caught here, as it would be a divisor below.
    if (r == 0) return value;
    // With a step of 0.25, 1.13 becomes 4.52, then 5, then 1.25. In the default rounding mode
    // halves go to the even multiple, so 0.625 gives 2.5, then 2, then 0.5.
    return std::nearbyint(value / r) * r;
}

} // namespace ostrel::document
