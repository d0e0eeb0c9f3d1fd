// MULTILEADER with the annotation context it carries, the stand-alone multileader context and
// MLEADERSTYLE, read and written.
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"

#include "entities/attribute.h"

namespace ostrel::dwg {

using document::DwgReferenceType;
using Context = document::MultiLeaderObjectContextData;

namespace {

// The context's block matrix, column by column: M00, M10, M20, M30, M01, ...
constexpr double math::Matrix4::*kColumnOrder[16] = {
    &math::Matrix4::M00, &math::Matrix4::M10, &math::Matrix4::M20, &math::Matrix4::M30,
    &math::Matrix4::M01, &math::Matrix4::M11, &math::Matrix4::M21, &math::Matrix4::M31,
    &math::Matrix4::M02, &math::Matrix4::M12, &math::Matrix4::M22, &math::Matrix4::M32,
    &math::Matrix4::M03, &math::Matrix4::M13, &math::Matrix4::M23, &math::Matrix4::M33};

// The fewest bits one item of a list can take: a BD or BL is at least 2 bits.
constexpr int64_t kPointBits = 6;

} // namespace

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMultiLeader()
{
    // Reads the common entity data, the embedded context and then the leader's own properties.
    // Values go straight into the entity, while references to other objects are kept as handles on
    // the template. The order of the calls is the record layout and has to match writeMultiLeader.
    auto leader = NewEntity<entities::MultiLeader>();
    auto tmpl = NewTemplate<io::CadMLeaderTemplate>(leader);
    readCommonEntityData(*tmpl);
    if (R2010Plus)
        _objectReader->ReadBitShort(); // class version
    // The embedded context has no common object data, version, flags or scale handle of its own,
    // so only the shared body is read. It fills the context the new leader already holds, and its
    // handles go to the nested template, so neither may be null here.
    readMultiLeaderAnnotContext(*leader->ContextData(), *tmpl->CadMLeaderAnnotContextTemplate);

    tmpl->LeaderStyleHandle = handleReference();
    // The override flags and the line weight are BitLongs, whereas the path type and the other
    // enums in this record are BitShorts. Reading one with the wrong width would misplace all that
    // follows.
    leader->SetPropertyOverrideFlags(
        static_cast<entities::MultiLeaderPropertyOverrideFlags>(_objectReader->ReadBitLong()));
    leader->SetPathType(static_cast<document::MultiLeaderPathType>(_objectReader->ReadBitShort()));
    leader->SetLineColor(_mergedReaders->ReadCmColor());
    tmpl->LeaderLineTypeHandle = handleReference();
    leader->SetLeaderLineWeight(static_cast<document::LineWeightType>(_objectReader->ReadBitLong()));
    leader->SetEnableLanding(_objectReader->ReadBit());
    leader->SetEnableDogleg(_objectReader->ReadBit());
    leader->SetLandingDistance(_objectReader->ReadBitDouble());
    tmpl->ArrowheadHandle = handleReference();
    leader->SetArrowheadSize(_objectReader->ReadBitDouble());
    leader->SetContentType(static_cast<document::LeaderContentType>(_objectReader->ReadBitShort()));
    tmpl->MTextStyleHandle = handleReference();
    leader->SetTextLeftAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    leader->SetTextRightAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    leader->SetTextAngle(static_cast<document::TextAngleType>(_objectReader->ReadBitShort()));
    leader->SetTextAlignment(static_cast<document::TextAlignmentType>(_objectReader->ReadBitShort()));
    leader->SetTextColor(_mergedReaders->ReadCmColor());
    leader->SetTextFrame(_objectReader->ReadBit());
    tmpl->BlockContentHandle = handleReference();
    leader->SetBlockContentColor(_mergedReaders->ReadCmColor());
    leader->SetBlockContentScale(_objectReader->Read3BitDouble());
    leader->SetBlockContentRotation(_objectReader->ReadBitDouble());
    leader->SetBlockContentConnection(
        static_cast<document::BlockContentConnectionType>(_objectReader->ReadBitShort()));
    leader->SetEnableAnnotationScale(_objectReader->ReadBit());

    // Only releases before 2010 have this list in the record. From 2010 on, each leader line
    // carries its own arrowhead handle instead, read in readLeaderLine.
    if (!R2010Plus) {
        const int32_t n = _objectReader->ReadBitLong();
        checkCount(n, 1, "arrowhead override");
        for (int32_t i = 0; i < n; ++i) {
            // The flag stands before the handle in the file, so it is read in a statement of its
            // own. The handle is the key: if one occurs twice, the later flag replaces the
            // earlier.
            const bool isDefault = _objectReader->ReadBit();
            tmpl->ArrowheadHandles[handleReference()] = isDefault;
        }
    }

    const int32_t attributes = _objectReader->ReadBitLong();
    // The index and the width take at least 2 bits each, which gives the 4. The check has to come
    // before the reserve below, where a negative count such as -1 would turn into a huge size_t.
    checkCount(attributes, 4, "block attribute");
    // The attributes are gathered here with their definition handles first and moved into the
    // leader afterwards, so a read that throws halfway leaves the leader's own list untouched.
    std::vector<std::pair<entities::MultiLeader::BlockAttribute, uint64_t>> read;
    read.reserve(static_cast<size_t>(attributes));
    for (int32_t i = 0; i < attributes; ++i) {
        entities::MultiLeader::BlockAttribute attribute;
        const uint64_t definition = handleReference();
        attribute.Text = _mergedReaders->ReadVariableText();
        attribute.Index = _objectReader->ReadBitShort();
        attribute.Width = _objectReader->ReadBitDouble();
        read.emplace_back(std::move(attribute), definition);
    }
    auto &list = leader->BlockAttributes();
    // The handle map is keyed by the address of each attribute inside the leader's list. Reserving
    // the full size first keeps the list from reallocating during the loop: with 0 present and 3
    // read, there is room for 3 and no push moves an earlier one. Growing the list later, while
    // the map is still needed, would leave its keys dangling.
    list.reserve(list.size() + read.size());
    for (auto &[attribute, definition] : read) {
        list.push_back(std::move(attribute));
        // The address is taken after the push, since the attribute in the temporary list is a
        // different object.
        tmpl->BlockAttributeHandles[&list.back()] = definition;
    }

    leader->SetTextDirectionNegative(_objectReader->ReadBit());
    leader->SetTextAligninIPE(_objectReader->ReadBitShort());
    leader->SetTextAttachmentPoint(static_cast<document::TextAttachmentPointType>(_objectReader->ReadBitShort()));
    leader->SetScaleFactor(_objectReader->ReadBitDouble());
    // The bottom attachment comes before the top one here. The context body has them the other way
    // round, so the two blocks cannot be merged or copied as they are.
    if (R2010Plus) {
        leader->SetTextAttachmentDirection(
            static_cast<document::TextAttachmentDirectionType>(_objectReader->ReadBitShort()));
        leader->SetTextBottomAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
        leader->SetTextTopAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    }
    // Added at the very end of the record for 2013 and later; in older releases the property keeps
    // the value the entity was created with.
    if (R2013Plus)
        leader->SetExtendedToText(_objectReader->ReadBit());
    return tmpl;
}

// Reads a context stored as an object of its own. It has the common data, version, flags and scale
// handle in front, and after them the same body as the context embedded in a MULTILEADER.
std::shared_ptr<io::CadTemplate> DwgObjectReader::readMultiLeaderAnnotContext()
{
    auto context = std::make_shared<Context>();
    auto tmpl = NewTemplate<io::CadMLeaderAnnotContextTemplate>(context);
    readAnnotScaleObjectContextData(*tmpl);
    readMultiLeaderAnnotContext(*context, *tmpl);
    return tmpl;
}

// Reads the body shared by the embedded and the stand-alone context. The caller must have consumed
// whatever stands in front of it. Leader roots come first, then general settings, then either text
// or block content, and last the base point and directions.
void DwgObjectReader::readMultiLeaderAnnotContext(Context &context, io::CadMLeaderAnnotContextTemplate &tmpl)
{
    const int32_t roots = _objectReader->ReadBitLong();
    // Even an empty root takes 22 bits: two flags, two points of 6 bits and four numbers of 2. The
    // limit of 20 stays just under that, so it does not refuse a count that could fit.
    checkCount(roots, 20, "leader root");
    for (int32_t i = 0; i < roots; ++i)
        context.LeaderRoots().push_back(readLeaderRoot(tmpl));

    context.SetScaleFactor(_objectReader->ReadBitDouble());
    context.SetContentBasePoint(_objectReader->Read3BitDouble());
    context.SetTextHeight(_objectReader->ReadBitDouble());
    context.SetArrowheadSize(_objectReader->ReadBitDouble());
    context.SetLandingGap(_objectReader->ReadBitDouble());
    context.SetTextLeftAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    context.SetTextRightAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    context.SetTextAlignment(static_cast<document::TextAlignmentType>(_objectReader->ReadBitShort()));
    context.SetBlockContentConnection(
        static_cast<document::BlockContentConnectionType>(_objectReader->ReadBitShort()));

    // This flag picks the branch. The block flag is in the file only when the text flag is clear,
    // so one record gives text, a block or neither, but not both.
    context.SetHasTextContents(_objectReader->ReadBit());
    if (context.HasTextContents()) {
        context.SetTextLabel(_mergedReaders->ReadVariableText());
        context.SetTextNormal(_objectReader->Read3BitDouble());
        // The style handle sits between the normal and the location, and is kept on the template
        // until the handle can be turned into an object.
        tmpl.TextStyleHandle = handleReference();
        context.SetTextLocation(_objectReader->Read3BitDouble());
        context.SetDirection(_objectReader->Read3BitDouble());
        context.SetTextRotation(_objectReader->ReadBitDouble());
        context.SetBoundaryWidth(_objectReader->ReadBitDouble());
        context.SetBoundaryHeight(_objectReader->ReadBitDouble());
        context.SetLineSpacingFactor(_objectReader->ReadBitDouble());
        context.SetLineSpacing(static_cast<document::LineSpacingStyle>(_objectReader->ReadBitShort()));
        context.SetTextColor(_mergedReaders->ReadCmColor());
        context.SetTextAttachmentPoint(
            static_cast<document::TextAttachmentPointType>(_objectReader->ReadBitShort()));
        context.SetFlowDirection(static_cast<document::FlowDirectionType>(_objectReader->ReadBitShort()));
        context.SetBackgroundFillColor(_mergedReaders->ReadCmColor());
        context.SetBackgroundScaleFactor(_objectReader->ReadBitDouble());
        context.SetBackgroundTransparency(_objectReader->ReadBitLong());
        context.SetBackgroundFillEnabled(_objectReader->ReadBit());
        context.SetBackgroundMaskFillOn(_objectReader->ReadBit());
        context.SetColumnType(_objectReader->ReadBitShort());
        context.SetTextHeightAutomatic(_objectReader->ReadBit());
        context.SetColumnWidth(_objectReader->ReadBitDouble());
        context.SetColumnGutter(_objectReader->ReadBitDouble());
        context.SetColumnFlowReversed(_objectReader->ReadBit());
        const int32_t columns = _objectReader->ReadBitLong();
        // A column size is a single BitDouble, which takes at least 2 bits. A count of 0 is valid
        // and adds nothing.
        checkCount(columns, 2, "column size");
        for (int32_t i = 0; i < columns; ++i)
            context.ColumnSizes().push_back(_objectReader->ReadBitDouble());
        context.SetWordBreak(_objectReader->ReadBit());
        // Dropped, but it must be consumed or the base point below would start one bit early.
        _objectReader->ReadBit(); // reserved
    } else {
        context.SetHasContentsBlock(_objectReader->ReadBit());
        if (context.HasContentsBlock()) {
            tmpl.BlockRecordHandle = handleReference();
            context.SetBlockContentNormal(_objectReader->Read3BitDouble());
            context.SetBlockContentLocation(_objectReader->Read3BitDouble());
            context.SetBlockContentScale(_objectReader->Read3BitDouble());
            context.SetBlockContentRotation(_objectReader->ReadBitDouble());
            context.SetBlockContentColor(_mergedReaders->ReadCmColor());
            // The file holds the matrix by columns, so value i belongs to row i % 4 and column i /
            // 4: value 7 goes to M31 and value 12 to M03. The writer walks the same table, which
            // keeps both directions in agreement.
            math::Matrix4 matrix;
            for (auto element : kColumnOrder)
                matrix.*element = _objectReader->ReadBitDouble();
            context.SetTransformationMatrix(matrix);
        }
    }

    // These fields follow whichever content branch was taken, including the case with neither text
    // nor block.
    context.SetBasePoint(_objectReader->Read3BitDouble());
    context.SetBaseDirection(_objectReader->Read3BitDouble());
    context.SetBaseVertical(_objectReader->Read3BitDouble());
    context.SetNormalReversed(_objectReader->ReadBit());
    // Top before bottom, the reverse of the order in the MULTILEADER and MLEADERSTYLE records.
    if (R2010Plus) {
        context.SetTextTopAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
        context.SetTextBottomAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    }
}

// Reads one root with its break points and lines. The root has no handles itself; the context's
// template is passed in only so that readLeaderLine can add the handles of each line to it.
std::shared_ptr<Context::LeaderRoot> DwgObjectReader::readLeaderRoot(io::CadMLeaderAnnotContextTemplate &tmpl)
{
    auto root = std::make_shared<Context::LeaderRoot>();
    root->ContentValid = _objectReader->ReadBit();
    // Kept as read and written back by writeLeaderRoot, so the bit survives a round trip although
    // nothing here interprets it.
    root->Unknown = _objectReader->ReadBit();
    root->ConnectionPoint = _objectReader->Read3BitDouble();
    root->Direction = _objectReader->Read3BitDouble();
    const int32_t pairs = _objectReader->ReadBitLong();
    // A pair is two points of three BitDoubles, each at least 2 bits, so it takes 12 bits or more.
    checkCount(pairs, 2 * kPointBits, "break point pair");
    for (int32_t i = 0; i < pairs; ++i) {
        // Start and end are read in two statements because C++ does not fix the order in which
        // function arguments are evaluated. With both reads inside the emplace_back call, the
        // points could come out swapped.
        const math::XYZ start = _objectReader->Read3BitDouble();
        const math::XYZ end = _objectReader->Read3BitDouble();
        root->BreakStartEndPointsPairs.emplace_back(start, end);
    }
    root->LeaderIndex = _objectReader->ReadBitLong();
    root->LandingDistance = _objectReader->ReadBitDouble();
    const int32_t lines = _objectReader->ReadBitLong();
    // The 6 bits are those of a line without points or breaks before 2010: two counts and the
    // index, 2 bits each.
    checkCount(lines, 6, "leader line");
    for (int32_t i = 0; i < lines; ++i)
        root->Lines.push_back(readLeaderLine(tmpl));
    // This stands behind the lines, not with the root's other fields. Before 2010 it is absent and
    // the root keeps its default.
    if (R2010Plus)
        root->TextAttachmentDirection =
            static_cast<document::TextAttachmentDirectionType>(_objectReader->ReadBitShort());
    return root;
}

// Reads one leader line and splits it in two: the line itself goes back to its root, and its
// handles go to the context's template. The line template is created around the same line object,
// which is how the handles find their way back to it.
std::shared_ptr<Context::LeaderLine> DwgObjectReader::readLeaderLine(io::CadMLeaderAnnotContextTemplate &tmpl)
{
    auto line = std::make_shared<Context::LeaderLine>();
    auto lineTemplate = NewTemplate<io::CadMLeaderAnnotContextTemplate::LeaderLineTemplate>(line);
    const int32_t points = _objectReader->ReadBitLong();
    // The 6 bits are one point whose three coordinates each take the shortest form of a BitDouble.
    checkCount(points, kPointBits, "leader vertex");
    for (int32_t i = 0; i < points; ++i)
        line->Points.push_back(_objectReader->Read3BitDouble());
    const int32_t breaks = _objectReader->ReadBitLong();
    // A break without pairs is a segment index and a count, 2 bits each.
    checkCount(breaks, 4, "break");
    for (int32_t i = 0; i < breaks; ++i)
        line->BreakInfoEntries.push_back(readBreakInfo());
    line->Index = _objectReader->ReadBitLong();
    // The line's own appearance is in the file from 2010 on. In older records the line ends with
    // its index, the members keep their defaults and both handles stay as the template was
    // created.
    if (R2010Plus) {
        line->PathType = static_cast<document::MultiLeaderPathType>(_objectReader->ReadBitShort());
        line->LineColor = _mergedReaders->ReadCmColor();
        lineTemplate->LineTypeHandle = handleReference();
        line->LineWeight = static_cast<document::LineWeightType>(_objectReader->ReadBitLong());
        line->ArrowheadSize = _objectReader->ReadBitDouble();
        lineTemplate->ArrowSymbolHandle = handleReference();
        line->OverrideFlags = static_cast<document::LeaderLinePropertOverrideFlags>(_objectReader->ReadBitLong());
    }
    // The templates of all roots end in this one flat list, in reading order: a root with 2 lines
    // followed by one with 1 line gives 3 entries. The local pointer is empty after the move, so
    // the handles have to be set before it.
    tmpl.LeaderLineTemplates.push_back(std::move(lineTemplate));
    return line;
}

// Reads the segment index and the start and end points of the gaps that belong to it. The entry
// has no handles, so no template is needed. As in readLeaderRoot, the two points are read in
// separate statements to fix their order.
Context::BreakInfo DwgObjectReader::readBreakInfo()
{
    Context::BreakInfo info;
    info.SegmentIndex = _objectReader->ReadBitLong();
    const int32_t pairs = _objectReader->ReadBitLong();
    checkCount(pairs, 2 * kPointBits, "break point pair");
    for (int32_t i = 0; i < pairs; ++i) {
        const math::XYZ start = _objectReader->Read3BitDouble();
        const math::XYZ end = _objectReader->Read3BitDouble();
        info.StartEndPoints.emplace_back(start, end);
    }
    return info;
}

std::shared_ptr<io::CadTemplate> DwgObjectReader::readMultiLeaderStyle()
{
    // The name comes from the dictionary entry that owns the style.
    auto style = std::make_shared<document::MultiLeaderStyle>("");
    // The dictionary name is not part of this record, so the style stays unnamed here. The fields
    // below resemble those of MULTILEADER but differ in order and number, so the two readers
    // cannot share code line for line.
    auto tmpl = NewTemplate<io::CadMLeaderStyleTemplate>(style);
    readCommonNonEntityData(*tmpl);
    if (R2010Plus)
        _objectReader->ReadBitShort(); // class version
    style->SetContentType(static_cast<document::LeaderContentType>(_objectReader->ReadBitShort()));
    style->SetMultiLeaderDrawOrder(static_cast<document::MultiLeaderDrawOrderType>(_objectReader->ReadBitShort()));
    style->SetLeaderDrawOrder(static_cast<document::LeaderDrawOrderType>(_objectReader->ReadBitShort()));
    style->SetMaxLeaderSegmentsPoints(_objectReader->ReadBitLong());
    style->SetFirstSegmentAngleConstraint(_objectReader->ReadBitDouble());
    style->SetSecondSegmentAngleConstraint(_objectReader->ReadBitDouble());
    style->SetPathType(static_cast<document::MultiLeaderPathType>(_objectReader->ReadBitShort()));
    style->SetLineColor(_mergedReaders->ReadCmColor());
    tmpl->LeaderLineTypeHandle = handleReference();
    style->SetLeaderLineWeight(static_cast<document::LineWeightType>(_objectReader->ReadBitLong()));
    // Here the landing gap stands between the landing flag and the dogleg flag. In a MULTILEADER
    // the two flags are adjacent and the gap belongs to the context.
    style->SetEnableLanding(_objectReader->ReadBit());
    style->SetLandingGap(_objectReader->ReadBitDouble());
    style->SetEnableDogleg(_objectReader->ReadBit());
    style->SetLandingDistance(_objectReader->ReadBitDouble());
    // The two texts of the style, this one and the default contents further down, are placed among
    // the numbers, and each has to be read at its position even when it is empty.
    style->SetDescription(_mergedReaders->ReadVariableText());
    tmpl->ArrowheadHandle = handleReference();
    style->SetArrowheadSize(_objectReader->ReadBitDouble());
    style->SetDefaultTextContents(_mergedReaders->ReadVariableText());
    tmpl->MTextStyleHandle = handleReference();
    style->SetTextLeftAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    style->SetTextRightAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    style->SetTextAngle(static_cast<document::TextAngleType>(_objectReader->ReadBitShort()));
    style->SetTextAlignment(static_cast<document::TextAlignmentType>(_objectReader->ReadBitShort()));
    style->SetTextColor(_mergedReaders->ReadCmColor());
    style->SetTextHeight(_objectReader->ReadBitDouble());
    style->SetTextFrame(_objectReader->ReadBit());
    style->SetTextAlignAlwaysLeft(_objectReader->ReadBit());
    style->SetAlignSpace(_objectReader->ReadBitDouble());
    tmpl->BlockContentHandle = handleReference();
    style->SetBlockContentColor(_mergedReaders->ReadCmColor());
    style->SetBlockContentScale(_objectReader->Read3BitDouble());
    // In a style, block scale and block rotation are each followed by a bit that enables them.
    // MULTILEADER has the values without these bits.
    style->SetEnableBlockContentScale(_objectReader->ReadBit());
    style->SetBlockContentRotation(_objectReader->ReadBitDouble());
    style->SetEnableBlockContentRotation(_objectReader->ReadBit());
    style->SetBlockContentConnection(
        static_cast<document::BlockContentConnectionType>(_objectReader->ReadBitShort()));
    style->SetScaleFactor(_objectReader->ReadBitDouble());
    style->SetOverwritePropertyValue(_objectReader->ReadBit());
    style->SetIsAnnotative(_objectReader->ReadBit());
    style->SetBreakGapSize(_objectReader->ReadBitDouble());
    // Bottom before top, as in MULTILEADER and unlike the context body.
    if (R2010Plus) {
        style->SetTextAttachmentDirection(
            static_cast<document::TextAttachmentDirectionType>(_objectReader->ReadBitShort()));
        style->SetTextBottomAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
        style->SetTextTopAttachment(static_cast<document::TextAttachmentType>(_objectReader->ReadBitShort()));
    }
    // Kept under its own name and written back as read, so styles from 2013 and later keep the
    // bit.
    if (R2013Plus)
        style->SetUnknownFlag298(_objectReader->ReadBit());
    return tmpl;
}

// ---- writing --------------------------------------------------------------------------------

void DwgObjectWriter::writeMultiLeader(entities::MultiLeader &leader)
{
    // Writes the fields in the order readMultiLeader takes them; the common entity data must
    // already be out. The class version is the constant 2, because the reader drops the one it
    // finds.
    if (R2010Plus)
        _writer->WriteBitShort(2); // class version
    // Calls the variant without a header. writeMultiLeaderAnnotContext would put a version, two
    // flags and a scale handle in front, which the reader does not expect inside a MULTILEADER.
    writeMultiLeaderAnnotContextSubObject(*leader.ContextData());

    // From here on the references to other objects are written as hard pointers, each at the place
    // where the reader asks for a handle.
    handle(DwgReferenceType::HardPointer, leader.Style().get());
    _writer->WriteBitLong(static_cast<int32_t>(leader.PropertyOverrideFlags()));
    _writer->WriteBitShort(static_cast<int16_t>(leader.PathType()));
    _writer->WriteCmColor(leader.LineColor());
    handle(DwgReferenceType::HardPointer, leader.LeaderLineType().get());
    _writer->WriteBitLong(static_cast<int32_t>(leader.LeaderLineWeight()));
    _writer->WriteBit(leader.EnableLanding());
    _writer->WriteBit(leader.EnableDogleg());
    _writer->WriteBitDouble(leader.LandingDistance());
    handle(DwgReferenceType::HardPointer, leader.Arrowhead().get());
    _writer->WriteBitDouble(leader.ArrowheadSize());
    _writer->WriteBitShort(static_cast<int16_t>(leader.ContentType()));
    handle(DwgReferenceType::HardPointer, leader.GetTextStyle().get());
    _writer->WriteBitShort(static_cast<int16_t>(leader.TextLeftAttachment()));
    _writer->WriteBitShort(static_cast<int16_t>(leader.TextRightAttachment()));
    _writer->WriteBitShort(static_cast<int16_t>(leader.TextAngle()));
    _writer->WriteBitShort(static_cast<int16_t>(leader.TextAlignment()));
    _writer->WriteCmColor(leader.TextColor());
    _writer->WriteBit(leader.TextFrame());
    handle(DwgReferenceType::HardPointer, leader.BlockContent().get());
    _writer->WriteCmColor(leader.BlockContentColor());
    _writer->Write3BitDouble(leader.BlockContentScale());
    _writer->WriteBitDouble(leader.BlockContentRotation());
    _writer->WriteBitShort(static_cast<int16_t>(leader.BlockContentConnection()));
    _writer->WriteBit(leader.EnableAnnotationScale());
    // Writes an empty list. The count itself is still needed, since the reader expects it before
    // 2010 and would otherwise take the attribute count for it.
    if (!R2010Plus)
        _writer->WriteBitLong(0); // arrowhead overrides
    const auto &attributes = leader.BlockAttributes();
    _writer->WriteBitLong(static_cast<int32_t>(attributes.size()));
    // Definition, text, index and width have to keep this order. The definition is written from
    // the attribute's object, not from the handle map, which exists only while reading.
    for (const auto &attribute : attributes) {
        handle(DwgReferenceType::HardPointer, attribute.AttributeDefinition.get());
        _writer->WriteVariableText(attribute.Text);
        _writer->WriteBitShort(attribute.Index);
        _writer->WriteBitDouble(attribute.Width);
    }
    _writer->WriteBit(leader.TextDirectionNegative());
    _writer->WriteBitShort(leader.TextAligninIPE());
    _writer->WriteBitShort(static_cast<int16_t>(leader.TextAttachmentPoint()));
    _writer->WriteBitDouble(leader.ScaleFactor());
    // Bottom goes out before top, matching the reader; the context body below uses the opposite
    // order.
    if (R2010Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(leader.TextAttachmentDirection()));
        _writer->WriteBitShort(static_cast<int16_t>(leader.TextBottomAttachment()));
        _writer->WriteBitShort(static_cast<int16_t>(leader.TextTopAttachment()));
    }
    if (R2013Plus)
        _writer->WriteBit(leader.ExtendedToText());
}

// Writes a context that is an object of its own: first the base fields and the scale handle, then
// the body it shares with the embedded form.
void DwgObjectWriter::writeMultiLeaderAnnotContext(const Context &context)
{
    writeAnnotScaleObjectContextData(context);
    writeMultiLeaderAnnotContextSubObject(context);
}

// The counterpart of the reader's shared body. Any change to the order, a width or a release
// condition has to be made in both, and it affects embedded and stand-alone contexts alike.
void DwgObjectWriter::writeMultiLeaderAnnotContextSubObject(const Context &context)
{
    _writer->WriteBitLong(static_cast<int32_t>(context.LeaderRoots().size()));
    // Each root is dereferenced without a test, so the list may not hold null entries.
    for (const auto &root : context.LeaderRoots())
        writeLeaderRoot(*root);

    _writer->WriteBitDouble(context.ScaleFactor());
    _writer->Write3BitDouble(context.ContentBasePoint());
    _writer->WriteBitDouble(context.TextHeight());
    _writer->WriteBitDouble(context.ArrowheadSize());
    _writer->WriteBitDouble(context.LandingGap());
    _writer->WriteBitShort(static_cast<int16_t>(context.TextLeftAttachment()));
    _writer->WriteBitShort(static_cast<int16_t>(context.TextRightAttachment()));
    _writer->WriteBitShort(static_cast<int16_t>(context.TextAlignment()));
    _writer->WriteBitShort(static_cast<int16_t>(context.BlockContentConnection()));

    _writer->WriteBit(context.HasTextContents());
    // Text wins over a block: when the text flag is set, neither the block flag nor the block
    // fields are written, even if the context has both. Writing them would break the reader, which
    // looks for the block flag only after a clear text flag.
    if (context.HasTextContents()) {
        // A context can have text contents but no label; it is written as an empty text to keep
        // the place filled.
        _writer->WriteVariableText(context.TextLabel().value_or(""));
        _writer->Write3BitDouble(context.TextNormal());
        handle(DwgReferenceType::HardPointer, context.GetTextStyle().get());
        _writer->Write3BitDouble(context.TextLocation());
        _writer->Write3BitDouble(context.Direction());
        _writer->WriteBitDouble(context.TextRotation());
        _writer->WriteBitDouble(context.BoundaryWidth());
        _writer->WriteBitDouble(context.BoundaryHeight());
        _writer->WriteBitDouble(context.LineSpacingFactor());
        _writer->WriteBitShort(static_cast<int16_t>(context.LineSpacing()));
        _writer->WriteCmColor(context.TextColor());
        _writer->WriteBitShort(static_cast<int16_t>(context.TextAttachmentPoint()));
        _writer->WriteBitShort(static_cast<int16_t>(context.FlowDirection()));
        _writer->WriteCmColor(context.BackgroundFillColor());
        _writer->WriteBitDouble(context.BackgroundScaleFactor());
        _writer->WriteBitLong(context.BackgroundTransparency());
        _writer->WriteBit(context.BackgroundFillEnabled());
        _writer->WriteBit(context.BackgroundMaskFillOn());
        _writer->WriteBitShort(context.ColumnType());
        _writer->WriteBit(context.TextHeightAutomatic());
        _writer->WriteBitDouble(context.ColumnWidth());
        _writer->WriteBitDouble(context.ColumnGutter());
        _writer->WriteBit(context.ColumnFlowReversed());
        // The count is taken from the list itself, so it cannot disagree with the number of sizes
        // that follow. Without columns it is 0 and the word break bit comes next.
        _writer->WriteBitLong(static_cast<int32_t>(context.ColumnSizes().size()));
        for (double size : context.ColumnSizes())
            _writer->WriteBitDouble(size);
        _writer->WriteBit(context.WordBreak());
        _writer->WriteBit(false); // reserved
    } else {
        _writer->WriteBit(context.HasContentsBlock());
        if (context.HasContentsBlock()) {
            // The block is a soft pointer here, whereas the text style above and the block of the
            // MULTILEADER itself are hard pointers.
            handle(DwgReferenceType::SoftPointer, context.BlockContent().get());
            _writer->Write3BitDouble(context.BlockContentNormal());
            _writer->Write3BitDouble(context.BlockContentLocation());
            _writer->Write3BitDouble(context.BlockContentScale());
            _writer->WriteBitDouble(context.BlockContentRotation());
            _writer->WriteCmColor(context.BlockContentColor());
            // Sixteen BitDoubles go out by columns, through the table the reader uses: M00, M10,
            // M20, M30, then M01 and so on. Walking the matrix by rows would transpose it when
            // read back.
            const math::Matrix4 matrix = context.TransformationMatrix();
            for (auto element : kColumnOrder)
                _writer->WriteBitDouble(matrix.*element);
        }
    }

    _writer->Write3BitDouble(context.BasePoint());
    _writer->Write3BitDouble(context.BaseDirection());
    _writer->Write3BitDouble(context.BaseVertical());
    _writer->WriteBit(context.NormalReversed());
    // Top goes out before bottom here, as the reader of this body expects.
    if (R2010Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(context.TextTopAttachment()));
        _writer->WriteBitShort(static_cast<int16_t>(context.TextBottomAttachment()));
    }
}

// Writes one root with its lines nested inside it. The counts come from the lists, and the
// attachment direction has to wait until the last line is out.
void DwgObjectWriter::writeLeaderRoot(const Context::LeaderRoot &root)
{
    _writer->WriteBit(root.ContentValid);
    _writer->WriteBit(root.Unknown);
    _writer->Write3BitDouble(root.ConnectionPoint);
    _writer->Write3BitDouble(root.Direction);
    _writer->WriteBitLong(static_cast<int32_t>(root.BreakStartEndPointsPairs.size()));
    // Start before end, because the reader tells the two points apart only by their order.
    for (const auto &pair : root.BreakStartEndPointsPairs) {
        _writer->Write3BitDouble(pair.StartPoint);
        _writer->Write3BitDouble(pair.EndPoint);
    }
    _writer->WriteBitLong(root.LeaderIndex);
    _writer->WriteBitDouble(root.LandingDistance);
    _writer->WriteBitLong(static_cast<int32_t>(root.Lines.size()));
    for (const auto &line : root.Lines)
        writeLeaderLine(*line);
    // Left out before 2010, where the reader would take these bits for the start of the next root
    // or of the context's scale factor.
    if (R2010Plus)
        _writer->WriteBitShort(static_cast<int16_t>(root.TextAttachmentDirection));
}

// Writes points, breaks and index, and for 2010 and later the line's own appearance. The breaks
// are written in place here, while the reader has readBreakInfo for them.
void DwgObjectWriter::writeLeaderLine(const Context::LeaderLine &line)
{
    _writer->WriteBitLong(static_cast<int32_t>(line.Points.size()));
    for (const auto &point : line.Points)
        _writer->Write3BitDouble(point);
    _writer->WriteBitLong(static_cast<int32_t>(line.BreakInfoEntries.size()));
    // Each break is its segment index, the number of pairs and the pairs. One break on segment 2
    // with one gap goes out as 1, 2, 1, start, end, where the first 1 is the number of breaks.
    for (const auto &info : line.BreakInfoEntries) {
        _writer->WriteBitLong(info.SegmentIndex);
        _writer->WriteBitLong(static_cast<int32_t>(info.StartEndPoints.size()));
        for (const auto &pair : info.StartEndPoints) {
            _writer->Write3BitDouble(pair.StartPoint);
            _writer->Write3BitDouble(pair.EndPoint);
        }
    }
    _writer->WriteBitLong(line.Index);
    // For releases before 2010 the line's type, color, line type, weight and arrowhead are not
    // stored, so a line with its own appearance loses it when saved to such a release.
    if (R2010Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(line.PathType));
        _writer->WriteCmColor(line.LineColor);
        handle(DwgReferenceType::HardPointer, line.GetLineType().get());
        _writer->WriteBitLong(static_cast<int32_t>(line.LineWeight));
        _writer->WriteBitDouble(line.ArrowheadSize);
        handle(DwgReferenceType::HardPointer, line.Arrowhead.get());
        _writer->WriteBitLong(static_cast<int32_t>(line.OverrideFlags));
    }
}

// Writes the style in the order of readMultiLeaderStyle. Its name is not written, because it is
// kept in the dictionary entry that owns the style.
void DwgObjectWriter::writeMultiLeaderStyle(const document::MultiLeaderStyle &style)
{
    if (R2010Plus)
        _writer->WriteBitShort(2); // class version
    _writer->WriteBitShort(static_cast<int16_t>(style.ContentType()));
    _writer->WriteBitShort(static_cast<int16_t>(style.MultiLeaderDrawOrder()));
    _writer->WriteBitShort(static_cast<int16_t>(style.LeaderDrawOrder()));
    _writer->WriteBitLong(style.MaxLeaderSegmentsPoints());
    _writer->WriteBitDouble(style.FirstSegmentAngleConstraint());
    _writer->WriteBitDouble(style.SecondSegmentAngleConstraint());
    _writer->WriteBitShort(static_cast<int16_t>(style.PathType()));
    _writer->WriteCmColor(style.LineColor());
    handle(DwgReferenceType::HardPointer, style.LeaderLineType().get());
    _writer->WriteBitLong(static_cast<int32_t>(style.LeaderLineWeight()));
    _writer->WriteBit(style.EnableLanding());
    // The gap goes between the two flags, unlike in MULTILEADER; both are single bits, so a
    // swapped order would be hard to notice from the data alone.
    _writer->WriteBitDouble(style.LandingGap());
    _writer->WriteBit(style.EnableDogleg());
    _writer->WriteBitDouble(style.LandingDistance());
    _writer->WriteVariableText(style.Description());
    handle(DwgReferenceType::HardPointer, style.Arrowhead().get());
    _writer->WriteBitDouble(style.ArrowheadSize());
    _writer->WriteVariableText(style.DefaultTextContents());
    handle(DwgReferenceType::HardPointer, style.GetTextStyle().get());
    _writer->WriteBitShort(static_cast<int16_t>(style.TextLeftAttachment()));
    _writer->WriteBitShort(static_cast<int16_t>(style.TextRightAttachment()));
    _writer->WriteBitShort(static_cast<int16_t>(style.TextAngle()));
    _writer->WriteBitShort(static_cast<int16_t>(style.TextAlignment()));
    _writer->WriteCmColor(style.TextColor());
    _writer->WriteBitDouble(style.TextHeight());
    _writer->WriteBit(style.TextFrame());
    _writer->WriteBit(style.TextAlignAlwaysLeft());
    _writer->WriteBitDouble(style.AlignSpace());
    handle(DwgReferenceType::HardPointer, style.BlockContent().get());
    _writer->WriteCmColor(style.BlockContentColor());
    _writer->Write3BitDouble(style.BlockContentScale());
    // The enabling bit follows its value directly, here for the scale and two lines down for the
    // rotation.
    _writer->WriteBit(style.EnableBlockContentScale());
    _writer->WriteBitDouble(style.BlockContentRotation());
    _writer->WriteBit(style.EnableBlockContentRotation());
    _writer->WriteBitShort(static_cast<int16_t>(style.BlockContentConnection()));
    _writer->WriteBitDouble(style.ScaleFactor());
    _writer->WriteBit(style.OverwritePropertyValue());
    _writer->WriteBit(style.IsAnnotative());
    _writer->WriteBitDouble(style.BreakGapSize());
    // Three BitShorts that the reader takes under the same condition, again bottom before top.
    if (R2010Plus) {
        _writer->WriteBitShort(static_cast<int16_t>(style.TextAttachmentDirection()));
        _writer->WriteBitShort(static_cast<int16_t>(style.TextBottomAttachment()));
        _writer->WriteBitShort(static_cast<int16_t>(style.TextTopAttachment()));
    }
    // The last bit of the record, present from 2013 on.
    if (R2013Plus)
        _writer->WriteBit(style.UnknownFlag298());
}

} // namespace ostrel::dwg
