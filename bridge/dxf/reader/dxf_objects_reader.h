// The OBJECTS section reader: one template per non-graphical object, filled group by group by
// the routine of the object's class and handed to the document builder.
//
// A routine has the shape `bool (template, map)`: it is entered on the group to look at and
// returns true when it took that group. It may fall back on the class map of a marker through
// `assignFromMap`; when it read ahead it leaves the first group it did not take current and
// sets `lockPointer`. Groups nobody takes go to the common object codes of the base.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/class_descriptor.h"
#include "document/dxf_map.h"
#include "dxf/reader/dxf_section_reader_base.h"
#include "document/evaluation_graph.h"
#include "document/table_content.h"
#include "io/templates/cad_table_templates.h"
#include "io/templates/cad_template.h"
#include "io/templates/dynamic_block_templates.h"
#include "math/matrix.h"

namespace ostrel::dxf {

class DxfObjectsSectionReader : public DxfSectionReaderBase {
public:
    using Routine = bool (DxfObjectsSectionReader::*)(io::CadTemplate &tmpl, document::DxfMap &map);

    using DxfSectionReaderBase::DxfSectionReaderBase;

    // Entered on the 2 "OBJECTS" group, left on the "ENDSEC" group.
    void Read() override;

    // One object from its 0 group to the 0 group of the next record: its template, or null for
    // an object that is skipped.
    std::shared_ptr<io::CadTemplate> readObject();

    // The routines of the dispatch table (dxf_objects_reader.cpp).
    bool readObjectSubclassMap(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readDictionary(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readDictionaryWithDefault(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readXRecord(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readGroup(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBookColor(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readLayout(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readPlotSettings(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readScale(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readVisualStyle(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readMLineStyle(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readMLeaderStyle(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readMaterial(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readSpatialFilter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readGeoData(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readProxyObject(io::CadTemplate &tmpl, document::DxfMap &map);
    // Table styles, fields and field lists (dxf_object_readers_fields.cpp).
    bool readTableStyle(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readField(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readFieldList(io::CadTemplate &tmpl, document::DxfMap &map);
    // Dimension associations and annotation-scale contexts (dxf_object_readers_associations.cpp).
    bool readDimensionAssociation(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readAnnotScaleObjectContextData(io::CadTemplate &tmpl, document::DxfMap &map);
    // Evaluation graphs and dynamic-block elements (dxf_object_readers_dynamic.cpp).
    bool readEvaluationGraph(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readEvaluationExpression(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readLookupAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockElement(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlock1PtParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlock2PtParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockActionBasePt(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockGrip(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockPointParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockLookupParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockBasePointParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockVisibilityParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockLinearParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockPolarParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockRotationParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockXYParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockFlipParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockAlignmentParameter(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockMoveAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockFlipAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockArrayAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockRotationAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockScaleAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockStretchAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockPolarStretchAction(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockGripSubclass(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockGripLocationComponent(io::CadTemplate &tmpl, document::DxfMap &map);
    bool readBlockRepresentationData(io::CadTemplate &tmpl, document::DxfMap &map);

    // Table content (dxf_object_readers_table_content.cpp): the record's four sections.
    bool readTableContent(io::CadTemplate &tmpl, document::DxfMap &map);

    // Sub-records of dynamic-block elements, read from the current group on; each leaves the
    // stream on the last group it used.
    document::EvalConnection readEvalConnection(bool nameFirst);
    void readEvalParameterProperty(document::EvalParameterProperty &property);
    document::ParameterValueSet readParameterValueSet();
    // One visibility state; `stoppedOnForeignGroup` tells that the stream stands on a group the
    // state did not use (or on the 0 group that ends the object).
    io::CadBlockVisibilityParameterTemplate::StateTemplate readState(bool &stoppedOnForeignGroup);

private:
    // The generic loop of one object, entered on its 0 group.
    std::shared_ptr<io::CadTemplate> readObjectCodes(std::shared_ptr<io::CadTemplate> tmpl,
                                                     const document::ClassDescriptor &type, Routine routine);
    // SORTENTSTABLE reads its whole record itself.
    std::shared_ptr<io::CadTemplate> readSortentsTable();
    std::shared_ptr<io::CadTemplate> readUnknownObject(const std::string &name);
    void readXRecordEntries(io::CadTemplate &tmpl);

    // The current group onto the object through the class map of the marker; a marker the
    // class does not declare is a read error of the object.
    bool assignFromMap(io::CadTemplate &tmpl, const document::DxfMap &map, std::string_view marker);
    // The same through the map of the marker last met; no marker, or one the class does not
    // declare, assigns nothing.
    bool assignFromCurrentMap(io::CadTemplate &tmpl, const document::DxfMap &map);
    // The sections and nested blocks of a table content record. A reader that returns bool
    // tells whether it ended on its own end keyword (false: on a marker of another block, left
    // current).
    void readLinkedData(io::CadTableContentTemplate &tmpl, const document::DxfMap &map);
    void readLinkedTableDataSubclass(io::CadTableContentTemplate &tmpl, const document::DxfMap &map);
    void readFormattedTableDataSubclass(io::CadTableContentTemplate &tmpl, const document::DxfMap &map);
    void readTableContentSubclass(io::CadTableContentTemplate &tmpl, const document::DxfMap &map);
    document::TableColumn readTableColumn();
    bool readLinkedTableColumn(document::TableColumn &column);
    void readFormattedTableColumn(document::TableColumn &column);
    bool readTableColumn(document::TableColumn &column);
    document::TableRow readTableRow();
    void readLinkedTableRow(document::TableRow &row);
    void readFormattedTableRow(document::TableRow &row);
    void readTableRow(document::TableRow &row);
    document::TableCell readCell();
    void readLinkedTableCell(document::TableCell &cell);
    void readFormattedTableCell(document::TableCell &cell);
    void readTableCell(document::TableCell &cell);
    io::CadTableCellContentTemplate readLinkedTableCellContent();
    void readCellContent(io::CadTableCellContentTemplate &tmpl);
    void readFormattedCellContent(document::CellContent &content);
    void readCustomData();
    void readDataMapValue();
    // The formatting blocks: a cell's table format, cell styles, style overrides, margins, grid
    // lines and content formats.
    void readCellTableFormat(document::TableCell &cell);
    bool readCellStyle(io::CadCellStyleTemplate &tmpl);
    void readStyleOverride(io::CadCellStyleTemplate &tmpl);
    void readCellMargin(io::CadCellStyleTemplate &tmpl);
    void readGridFormat(io::CadCellStyleTemplate &tmpl, document::TableStyle::CellBorder &border);
    void readContentFormat(io::CellContentFormatTemplate &tmpl);
    // Whether the current group has this code and this keyword (compared without regard to case).
    bool isKeyword(int code, std::string_view keyword) const;
    // "Unhandled dxf code {code} value {value} at {reader} {position}." or "... method.".
    void notifyUnhandledIn(const char *reader, bool withPosition);
    // A field assignment whose conversion failure, under Failsafe, is reported and assigns nothing.
    template <class F> bool assignGuarded(F &&assign);
    void advanceUnlessEnd();

    // Counted runs of the stretch actions: boundary points, entity bindings, nodes.
    void readStretchBoundary(std::vector<math::XY> &boundary);
    void readStretchBindings(io::CadStretchActionBaseTemplate &tmpl);
    void readStretchNodes(document::StretchActionBase &action);
    // Sixteen values from the current group on (the groups' codes are not examined), taken
    // column by column.
    math::Matrix4 readMatrixValues(int count);

    // The byte chunks (310, 311) of the proxy object being read.
    std::vector<uint8_t> proxyBinaryData_, proxyData_;
};

} // namespace ostrel::dxf
