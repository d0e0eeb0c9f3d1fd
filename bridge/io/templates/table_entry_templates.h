// Templates of the symbol-table entries and of the DWG control objects: the handles and names
// each record refers to, resolved when the document is built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"
#include "io/templates/cad_table_template.h"

namespace ostrel::io {

// Pairs a layer with the references read for it. The build links the material by handle alone and
// the line type by handle or name.
class CadLayerTemplate : public CadTableEntryTemplate<document::Layer> {
public:
    CadLayerTemplate() : CadLayerTemplate(std::make_shared<document::Layer>()) {}
    explicit CadLayerTemplate(std::shared_ptr<document::Layer> layer) : CadTableEntryTemplate(std::move(layer)) {}

    uint64_t LayerControlHandle = 0;
    uint64_t PlotStyleHandle = 0;
    // Zero stands for no material; unlike LineTypeHandle, it cannot tell a handle that was not
    // read from a null one.
    uint64_t MaterialHandle = 0;
    std::optional<uint64_t> LineTypeHandle;
    std::string LineTypeName;
    std::string TrueColorName;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// The line type gets these segments only at build time; until then they wait in SegmentTemplates,
// in the order they will be added.
class CadLineTypeTemplate : public CadTableEntryTemplate<document::LineType> {
public:
    // Copying the template copies the pointer, not the segment, so a copy in SegmentTemplates
    // still fills the same segment.
    class SegmentTemplate {
    public:
        // Build dereferences Segment when a style is found, so it must not be null; this
        // constructor makes sure of it.
        SegmentTemplate() : Segment(std::make_shared<document::LineType::Segment>()) {}
        std::shared_ptr<document::LineType::Segment> Segment;
        std::optional<uint64_t> StyleHandle;
        void Build(CadDocumentBuilder &builder);
    };

    CadLineTypeTemplate() : CadLineTypeTemplate(std::make_shared<document::LineType>()) {}
    explicit CadLineTypeTemplate(std::shared_ptr<document::LineType> lineType)
        : CadTableEntryTemplate(std::move(lineType)) {}

    std::optional<uint64_t> LtypeControlHandle;
    // Empty when no length was read; the build then leaves the stored pattern length alone.
    std::optional<double> TotalLen;
    std::vector<SegmentTemplate> SegmentTemplates;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// Gathers the text style, line types and arrow blocks of a dimension style. Some are given by
// handle and name, others by handle alone, and each has its own lookup in the build.
class CadDimensionStyleTemplate : public CadTableEntryTemplate<document::DimensionStyle> {
public:
    CadDimensionStyleTemplate() : CadDimensionStyleTemplate(std::make_shared<document::DimensionStyle>()) {}
    explicit CadDimensionStyleTemplate(std::shared_ptr<document::DimensionStyle> style)
        : CadTableEntryTemplate(std::move(style)) {}

    std::optional<uint64_t> TextStyleHandle;
    std::string TextStyle_Name;
    std::optional<uint64_t> Dimltype;
    uint64_t Dimltex1 = 0;
    uint64_t Dimltex2 = 0;
    std::optional<uint64_t> DIMLDRBLK;
    std::optional<uint64_t> DIMBLK;
    // Used together with DIMBLK in one lookup, as the two numbered names are with DIMBLK1 and
    // DIMBLK2.
    std::string DIMBL_Name;
    std::optional<uint64_t> DIMBLK1;
    std::string DIMBLK1_Name;
    std::optional<uint64_t> DIMBLK2;
    std::string DIMBLK2_Name;
    // DWG: the external-reference block the style comes from (0 for none).
    std::optional<uint64_t> BlockHandle;
    bool DxfFlagsAssigned = false;

protected:
    void build(CadDocumentBuilder &builder) override;
};

// DWG block control object: the block table with its two space records.
class CadBlockCtrlObjectTemplate : public CadTableTemplate<document::BlockRecord> {
public:
    // There is no default constructor: the caller supplies the table, and the build adds the two
    // space records to that same table.
    explicit CadBlockCtrlObjectTemplate(std::shared_ptr<document::BlockRecordsTable> table)
        : CadTableTemplate(std::move(table)) {}

    // When this is empty or names no block record, the build adds nothing for that space; the same
    // holds for PaperSpaceHandle.
    std::optional<uint64_t> ModelSpaceHandle;
    std::optional<uint64_t> PaperSpaceHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadUcsTemplate : public CadTableEntryTemplate<document::UCS> {
public:
    CadUcsTemplate() : CadUcsTemplate(std::make_shared<document::UCS>()) {}
    explicit CadUcsTemplate(std::shared_ptr<document::UCS> ucs) : CadTableEntryTemplate(std::move(ucs)) {}
};

class CadViewTemplate : public CadTableEntryTemplate<document::View> {
public:
    CadViewTemplate() : CadViewTemplate(std::make_shared<document::View>()) {}
    explicit CadViewTemplate(std::shared_ptr<document::View> view) : CadTableEntryTemplate(std::move(view)) {}

    std::optional<uint64_t> VisualStyleHandle;
    std::optional<uint64_t> NamedUcsHandle;
    std::optional<uint64_t> UcsHandle;
};

// The build links the named and base UCS; a nonzero handle that names no UCS is reported.
class CadVPortTemplate : public CadTableEntryTemplate<document::VPort> {
public:
    CadVPortTemplate() : CadVPortTemplate(std::make_shared<document::VPort>()) {}
    explicit CadVPortTemplate(std::shared_ptr<document::VPort> vport) : CadTableEntryTemplate(std::move(vport)) {}

    uint64_t VportControlHandle = 0;
    std::optional<uint64_t> BackgroundHandle;
    std::optional<uint64_t> StyleHandle;
    std::optional<uint64_t> SunHandle;
    std::optional<uint64_t> NamedUcsHandle;
    std::optional<uint64_t> BaseUcsHandle;

protected:
    void build(CadDocumentBuilder &builder) override;
};

class CadViewportEntityHeaderTemplate : public CadTableEntryTemplate<document::ViewportEntityHeader> {
public:
    explicit CadViewportEntityHeaderTemplate(std::shared_ptr<document::ViewportEntityHeader> header)
        : CadTableEntryTemplate(std::move(header)) {}
    std::optional<uint64_t> BlockHandle;
};

// The stand-in object of the DWG viewport-entity control object, which the model has no
// table for.
class VPEntityPlaceholder : public document::CadObject {
public:
    document::ObjectType GetObjectType() const override { return document::ObjectType::UNLISTED; }
    std::string SubclassMarker() const override { return {}; }
    std::string QualifiedName() const override { return "Ostrel.IO.Templates.VPEntityPlaceholder"; }
    // Copy construction carries over whatever state the CadObject base copies; the class adds no
    // fields of its own.
    std::shared_ptr<document::CadObject> Clone() const override { return std::make_shared<VPEntityPlaceholder>(*this); }
};

// Derives from the untyped CadTemplate and gives it a placeholder, so CadObject is not null
// although no table exists for these entries.
class CadViewportEntityControlTemplate : public CadTemplate {
public:
    CadViewportEntityControlTemplate() : CadTemplate(std::make_shared<VPEntityPlaceholder>()) {}
    HandleSet EntryHandles;
};

} // namespace ostrel::io
