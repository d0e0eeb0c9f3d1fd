/*
 * Resolves the handles and names of symbol-table records into links to materials, line types, text
 * styles, blocks and UCS records. The build overrides run the base build first, then look up what
 * they need and link what was found. A failed lookup is passed over in silence in some places and
 * reported as a warning in others.
 */
#include "io/templates/table_entry_templates.h"

#include "document/material.h"
#include "document/text_style.h"

namespace ostrel::io {

void CadLayerTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto layer = Typed();
    std::shared_ptr<document::Material> material;
    if (builder.TryGetCadObject(MaterialHandle, material)) layer->SetMaterial(material);

    std::shared_ptr<document::LineType> lineType;
    // Unlike the material above, a line type that cannot be found is reported, and the layer keeps
    // the one it had.
    if (getTableReference(builder, LineTypeHandle, LineTypeName, lineType))
        layer->SetLineType(lineType);
    else
        builder.Notify("Linetype with handle " + FormatHandle(LineTypeHandle) + " could not be found for layer " +
                           layer->Name(),
                       NotificationType::Warning);
}

void CadLineTypeTemplate::SegmentTemplate::Build(CadDocumentBuilder &builder)
{
    std::shared_ptr<document::TextStyle> style;
    if (builder.TryGetCadObject(StyleHandle, style)) Segment->SetStyle(style);
}

void CadLineTypeTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto lineType = Typed();
    for (auto &segment : SegmentTemplates) {
        // The text style is put on the segment before the line type receives it.
        segment.Build(builder);
        lineType->AddSegment(segment.Segment);
    }
    if (TotalLen) lineType->SetStoredPatternLength(*TotalLen);
}

void CadDimensionStyleTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto style = Typed();
    const std::string none;

    std::shared_ptr<document::TextStyle> textStyle;
    if (getTableReference(builder, TextStyleHandle, TextStyle_Name, textStyle)) style->SetStyle(textStyle);

    std::shared_ptr<document::LineType> lineType;
    // The same variable serves three lookups. Each setter runs only when its own lookup succeeds,
    // so a line type left from an earlier one is not assigned by mistake.
    if (getTableReference(builder, Dimltype, none, lineType)) style->SetLineType(lineType);
    if (getTableReference(builder, Dimltex1, none, lineType)) style->SetLineTypeExt1(lineType);
    if (getTableReference(builder, Dimltex2, none, lineType)) style->SetLineTypeExt2(lineType);

    std::shared_ptr<document::BlockRecord> block;
    if (getTableReference(builder, DIMLDRBLK, none, block)) style->SetLeaderArrow(block);
    if (getTableReference(builder, DIMBLK, DIMBL_Name, block)) style->SetArrowBlock(block);
    if (getTableReference(builder, DIMBLK1, DIMBLK1_Name, block)) style->SetDimArrow1(block);
    if (getTableReference(builder, DIMBLK2, DIMBLK2_Name, block)) style->SetDimArrow2(block);
    // Only the warning when the handle names no block record.
    getTableReference(builder, BlockHandle, none, block);
}

void CadBlockCtrlObjectTemplate::build(CadDocumentBuilder &builder)
{
    CadTableTemplate::build(builder);
    auto table = Typed();
    std::shared_ptr<document::BlockRecord> record;
    // Model space is added before paper space. A handle that resolves to no block record is
    // skipped without a notice.
    if (builder.TryGetCadObject(ModelSpaceHandle, record)) table->Add(record);
    if (builder.TryGetCadObject(PaperSpaceHandle, record)) table->Add(record);
}

void CadVPortTemplate::build(CadDocumentBuilder &builder)
{
    CadTemplate::build(builder);
    auto vport = Typed();
    const std::string vportHandle = std::to_string(vport->Handle());
    std::shared_ptr<document::UCS> ucs;
    // Three outcomes: a UCS that is found is linked, an absent or zero handle is silent, and
    // another handle, such as 31, gives a warning that names 31.
    if (builder.TryGetCadObject(BaseUcsHandle, ucs))
        vport->SetBaseUcs(ucs);
    else if (BaseUcsHandle && *BaseUcsHandle != 0)
        builder.Notify("Boundary " + std::to_string(*BaseUcsHandle) + " not found for viewport " + vportHandle,
                       NotificationType::Warning);
    if (builder.TryGetCadObject(NamedUcsHandle, ucs))
        vport->SetNamedUcs(ucs);
    else if (NamedUcsHandle && *NamedUcsHandle != 0)
        builder.Notify("Boundary " + std::to_string(*NamedUcsHandle) + " not found for viewport " + vportHandle,
                       NotificationType::Warning);
}

} // namespace ostrel::io
