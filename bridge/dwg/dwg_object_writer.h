// The writer of the objects section: tables, the entities of every block and the objects
// reachable from the root dictionary, each framed with its size and check value.
#pragma once

#include "document/annotation_objects.h"
#include "document/app_id.h"
#include "document/book_color.h"
#include "document/cad_dictionary.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/plot_settings.h"
#include "document/raster_objects.h"
#include "document/side_records.h"
#include "entities/modeler_geometry.h"
#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/dimension_style.h"
#include "document/extended_data.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/table_style.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"
#include "dwg/dwg_file_header_writer.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_writer.h"
#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/block.h"
#include "entities/circle.h"
#include "entities/dimension_kinds.h"
#include "entities/ellipse.h"
#include "entities/entity.h"
#include "entities/face3d.h"
#include "entities/hatch.h"
#include "entities/insert.h"
#include "entities/leader.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/mesh.h"
#include "entities/mline.h"
#include "entities/mtext.h"
#include "entities/multileader.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/evaluation_graph.h"
#include "entities/ole2_frame.h"
#include "entities/point.h"
#include "entities/polyline.h"
#include "entities/proxy_entity.h"
#include "entities/ray.h"
#include "entities/shape.h"
#include "entities/solid.h"
#include "entities/spline.h"
#include "entities/text_entity.h"
#include "entities/tolerance.h"
#include "entities/underlay.h"
#include "entities/table_entity.h"
#include "entities/vertex.h"
#include "entities/viewport.h"
#include "entities/wipeout.h"
#include "entities/xline.h"
#include "io/stream.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ostrel::dwg {

// Whether the records of ACAD are a viewport's view (they start with the text MVIEW).
bool IsViewportViewData(const document::ExtendedData &data);

// Answers worked out once per class, found by the address of the class's type_info: hashing or
// comparing type names costs more than the few classes of a drawing take to scan. A class seen
// through two type_info addresses is only worked out twice.
template <class V> class ClassAnswers {
public:
    template <class Work> V get(const std::type_info &type, Work &&work)
    {
        if (last_ < items_.size() && items_[last_].first == &type)
            return items_[last_].second;
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].first == &type) {
                last_ = i;
                return items_[i].second;
            }
        const V answer = work();
        last_ = items_.size();
        items_.emplace_back(&type, answer);
        return answer;
    }

private:
    std::vector<std::pair<const std::type_info *, V>> items_;
    size_t last_ = 0;
};

class DwgObjectWriter : public DwgSectionIO {
public:
    DwgObjectWriter(std::shared_ptr<io::Stream> stream, document::CadDocument &document,
                    std::shared_ptr<const io::Encoding> encoding, bool writeXRecords = true, bool writeXData = true,
                    bool writeShapes = false, bool writeDynamicParameters = false);

    std::string SectionName() const override { return DwgSectionDefinition::AcDbObjects; }

    // Writes the whole section.
    void Write();
    // Section offset of every record written, complete after Write.
    const DwgHandleMap &Map() const { return _map; }
    // The same, taken out of the writer.
    DwgHandleMap TakeMap() { return std::move(_map); }

    bool WriteXRecords = true;
    bool WriteXData = true;
    bool WriteShapes = false;
    bool WriteDynamicParameters = false;
    // Compresses the section's pages as they fill (none when null); the stream holds the
    // section alone, from its start.
    DwgPagePipeline *Pages = nullptr;
    // R2013+: objects whose records of the data-storage section are carried from the read file.
    std::unordered_set<uint64_t> DataStorageOwners;

    // The model-space inserts by the name of their block, built on first use.
    const std::unordered_map<std::string, std::vector<std::shared_ptr<entities::Insert>>> &InsertsByBlockName();

    // Threads that write a long entity list in parts; 0 takes the machine's count. The file is
    // the same whatever the count.
    static std::atomic<unsigned> PartThreads;

    // MS and unsigned MC as the record frame writes them.
    static void writeSize(io::Stream &stream, uint32_t size);
    static void writeSizeInBits(io::Stream &stream, uint64_t bits);

protected:
    // ---- writing core (dwg_object_writer.cpp) ----
    // R2004 and later: the four bytes before the first record.
    void writeSectionStart();
    // The entities of the list that the version can hold, in order. A list computeLeftOut has
    // checked asks again only of the entities it left out, to report them.
    std::vector<entities::Entity *> getCompatibleEntities(std::span<const std::shared_ptr<entities::Entity>> entities,
                                                          bool checked = false);
    bool isEntitySupported(const entities::Entity &entity);
    // The same, reporting nothing when report is off.
    bool isEntitySupported(const entities::Entity &entity, bool report);
    // 0 inside a block or another entity, 1 paper space, 2 model space.
    uint8_t getEntMode(const entities::Entity &entity) const;
    void writeTable(document::CadObject &table, const std::vector<std::shared_ptr<document::TableEntry>> &entries,
                    bool dimensionStyles);
    void writeEntries(const std::vector<std::shared_ptr<document::TableEntry>> &entries);
    void writeBlockEntities();
    void writeEntry(document::TableEntry &entry);
    void writeEntity(entities::Entity &entity);
    void writeEntityBody(entities::Entity &entity);
    void writeObjects();
    void writeObject(document::CadObject &object);
    void writeObjectBody(document::CadObject &object);
    void enqueueValidObject(std::shared_ptr<document::CadObject> object);
    // Whether the object gets a record (its type is written and something queues it);
    // references to one that does not are written null.
    bool isWritten(const document::CadObject &object) const;
    // Whether the object's type can be framed: a fixed type, or a class the document lists.
    bool canFrame(const document::CadObject &object) const;
    void writeProxyEntity(entities::ProxyEntity &proxy);

    // Records of unknown classes kept as read: the record of an object of such a class, the
    // reason it cannot be written to this file (empty when it can), and its writing.
    static const document::DwgRawRecord *rawRecordOf(const document::CadObject &object);
    std::string rawRecordRefusal(const document::CadObject &object) const;
    void writeRawRecord(const document::DwgRawRecord &raw);

    // ---- common data (dwg_object_writer.cpp) ----
    // False when the object cannot be framed (no type, or no class for it): nothing is written
    // and the caller leaves the record out.
    bool writeCommonData(const document::CadObject &object);
    bool writeCommonEntityData(const entities::Entity &entity);
    bool writeCommonNonEntityData(const document::CadObject &object);
    void writeEntityMode(const entities::Entity &entity);
    void writeReactorsAndDictionaryHandle(const document::CadObject &object);
    void writeExtendedData(const document::CadObject &object);
    // The view of an R13/R14 viewport as the records of ACAD.
    document::ExtendedData viewportViewData(const entities::Viewport &viewport);
    void writeExtendedDataEntry(const document::AppId &app, const document::ExtendedData &data);
    void writeXrefDependantBit(const document::TableEntry &entry);
    // A handle reference to the object, or null when it is not written.
    void handle(document::DwgReferenceType type, const document::CadObject *object);
    // Closes the record and frames it into the section; a handle written twice fails.
    void registerObject(const document::CadObject &object);

    // ---- symbol-table records (dwg_object_writer_tables.cpp) ----
    // Each writes one whole record: common data, its fields, registerObject.
    void writeBlockControl();
    void writeLTypeControlObject();
    // Also fills the record's compatible entities into _blockCompatibleEntities.
    void writeBlockHeader(document::BlockRecord &record);
    void writeBlockBegin(entities::Block &block);
    void writeBlockEnd(entities::BlockEnd &blockEnd);
    void writeLayer(document::Layer &layer);
    void writeLineType(document::LineType &lineType);
    void writeTextStyle(document::TextStyle &style);
    void writeAppId(document::AppId &appId);
    void writeUCS(document::UCS &ucs);
    void writeView(document::View &view);
    void writeDimensionStyle(document::DimensionStyle &style);
    void writeVPort(document::VPort &vport);
    // Before R2004: the viewport entity control and its headers.
    void writeVPortEntityControl();
    void writeVPortEntityHeader(document::ViewportEntityHeader &header);

    // ---- record families ----
    // Whether the record writer of the object's kind is built: the core's kinds or one of the
    // three families'. An object without one is reported and left out, and references to it are
    // written null.
    static bool hasRecordWriter(const document::CadObject &object);
    static bool classHasRecordWriter(const document::CadObject &object);
    // Test's answer for the object's class, worked out once per class and thread: a failing
    // dynamic_cast walks the whole class tree, and every record asks several families.
    template <bool (*Test)(const document::CadObject &)> static bool byClass(const document::CadObject &object)
    {
        thread_local ClassAnswers<bool> answers;
        return answers.get(typeid(object), [&] { return Test(object); });
    }
    // The entities of the list, then the SEQEND when there is one, with the neighbour links of
    // the list (the last child's next is the parent's successor); nothing for an empty list.
    void writeChildEntities(const std::vector<std::shared_ptr<entities::Entity>> &children, entities::Entity *seqend);

    // Each family says by the object's class whether it writes the object, and writes the whole
    // record (common data, fields, registerObject, and records that follow it, such as an
    // insert's attributes and SEQEND) when it does; false leaves the object to the next family.
    // writeEntity asks the entity and complex families, writeObject the object and complex ones.

    // Dictionaries, xrecords, small objects, layouts, style and definition objects
    // (dwg_object_writer_objects.cpp and the files beside it).
    static bool hasObjectRecordWriter(const document::CadObject &object);
    bool writeObjectRecord(document::CadObject &object);
    // ---- own members of the object family ----
    // Each writes the record's own fields after the common data.
    void writeDictionary(document::CadDictionary &dictionary);
    void writeCadDictionaryWithDefault(document::CadDictionaryWithDefault &dictionary);
    void writeDictionaryVariable(document::DictionaryVariable &variable);
    void writeXRecord(document::XRecord &record);
    // One item text of an xrecord's item stream.
    void writeStringInStream(io::Bytes &buffer, const std::string &text);
    void writeGroup(document::Group &group);
    void writeScale(document::Scale &scale);
    void writeSortEntitiesTable(document::SortEntitiesTable &table);
    void writeBookColor(document::BookColor &color);
    void writeRasterVariables(document::RasterVariables &variables);
    void writeWipeoutVariables(document::WipeoutVariables &variables);
    void writeSpatialFilter(document::SpatialFilter &filter);
    void writePlotSettings(document::PlotSettings &settings);
    void writeLayout(document::Layout &layout);
    void writeMaterial(document::Material &material);
    void writeMaterialColor(document::ColorMethod method, const document::Color &color, double factor);
    void writeMaterialMap(double blendFactor, document::ProjectionMethod projection, document::TilingMethod tiling,
                          document::AutoTransformMethodFlags autoTransform, const math::Matrix4 &matrix,
                          document::MapSource source, const std::optional<std::string> &fileName);
    void writeMLineStyle(document::MLineStyle &style);
    // 32767 ByLayer, 32766 ByBlock, else the position among the line types the control lists.
    int16_t lineTypeIndex(const document::LineType *lineType);
    void writeImageDefinition(document::ImageDefinition &definition);
    void writeImageDefinitionReactor(document::ImageDefinitionReactor &reactor);
    void writePdfDefinition(document::PdfUnderlayDefinition &definition);
    void writeGeoData(document::GeoData &geo);
    void write4x3Matrix(const math::Matrix4 &matrix);
    void writeMatrix4(const math::Matrix4 &matrix);
    // The typed value of cells and fields, and the GUID (dwg_cad_value.cpp).
    void writeCadValue(const document::CadValue &value);
    void writeStringCadValue(const std::string &text);
    void writeDateCadValue(const document::CadDateTime *date);
    void writeGuid(const entities::Guid &guid);
    // Objects the writer leaves out without a word: xrecords with WriteXRecords off, the
    // dynamic-block objects with WriteDynamicParameters off.
    bool skipsSilently(const document::CadObject &object) const;

    // Simple entities, texts, inserts, polylines, splines, meshes, multilines, dimensions
    // (dwg_object_writer_entities.cpp).
    static bool hasEntityRecordWriter(const document::CadObject &object);
    bool writeEntityRecord(entities::Entity &entity);
    // ---- own members of the entity family ----
    static bool entityClassHasRecordWriter(const document::CadObject &object);
    // The fields of an entity of the family after its common data, by class; false for another
    // class. Inserts and polylines then give their children to writeChildEntities.
    bool writeEntityFields(entities::Entity &entity);
    void writeEntityChildren(entities::Entity &entity);

    // The record routines of the family, in files by kind (dwg_entity_*.cpp).
    void writeLine(entities::Line &line);
    void writePoint(entities::Point &point);
    void writeCircle(entities::Circle &circle);
    void writeArc(entities::Arc &arc);
    void writeEllipse(entities::Ellipse &ellipse);
    void writeRay(entities::Ray &ray);
    void writeXLine(entities::XLine &xline);
    void writeSolid(entities::Solid &solid);
    void writeFace3D(entities::Face3D &face);
    void writeShape(entities::Shape &shape);
    void writeTolerance(entities::Tolerance &tolerance);

    void writeTextEntity(entities::TextEntity &text);
    void writeCommonAttData(entities::AttributeBase &attribute);
    void writeAttribute(entities::AttributeEntity &attribute);
    void writeAttDefinition(entities::AttributeDefinition &definition);
    // The MTEXT fields; the text an attribute embeds has no common data of its own.
    void writeMText(entities::MText &mtext, bool withCommonData = true);
    void writeCommonInsertData(entities::Insert &insert);
    void writeInsert(entities::Insert &insert);

    void writePolyline2D(entities::Polyline2D &polyline);
    void writePolyline3D(entities::Polyline3D &polyline);
    void writePolyfaceMesh(entities::PolyfaceMesh &mesh);
    void writePolygonMesh(entities::PolygonMesh &mesh);
    void writeVertex2D(entities::Vertex2D &vertex);
    void writeVertex(entities::Vertex &vertex);
    void writeFaceRecord(entities::VertexFaceRecord &face);
    void writeLwPolyline(entities::LwPolyline &polyline);

    void writeSpline(entities::Spline &spline);
    void writeMesh(entities::Mesh &mesh);
    void writeMLine(entities::MLine &mline);

    void writeCommonDimensionData(entities::Dimension &dimension);
    void writeDimensionOrdinate(entities::DimensionOrdinate &dimension);
    void writeDimensionLinear(entities::DimensionLinear &dimension);
    void writeDimensionAligned(entities::DimensionAligned &dimension);
    void writeDimensionAngular3Pt(entities::DimensionAngular3Pt &dimension);
    void writeDimensionAngular2Line(entities::DimensionAngular2Line &dimension);
    void writeDimensionRadius(entities::DimensionRadius &dimension);
    void writeDimensionDiameter(entities::DimensionDiameter &dimension);
    void writeDimensionArc(entities::DimensionArc &dimension);


    // Viewports, OLE frames, leaders, images, underlays, hatches, tables and their styles
    // (dwg_object_writer_complex.cpp).
    static bool hasComplexRecordWriter(const document::CadObject &object);
    bool writeComplexRecord(document::CadObject &object);
    // ---- own members of the complex family ----
    // The fields after the common entity data (dwg_entity_*.cpp).
    void writeViewport(const entities::Viewport &viewport);
    void writeLeader(const entities::Leader &leader);
    void writeOle2Frame(const entities::Ole2Frame &frame);
    void writeCadImage(const entities::CadWipeoutBase &image);
    void writePdfUnderlay(const entities::PdfUnderlay &underlay);
    void writeHatch(const entities::Hatch &hatch);
    // TABLESTYLE (after the common object data) and its sub-records (dwg_object_table_style.cpp).
    void writeTableStyle(const document::TableStyle &style);
    void writeCellStyle(const document::TableStyle::CellStyle &style);
    void writeCellStyleWithId(const document::TableStyle::CellStyle &style);
    void writeCellContentFormat(const document::TableStyle::ContentFormat &format);
    void writeBorder(const document::TableStyle::CellBorder &border);
    void writeRowCellStyle(const document::TableStyle::CellStyle &style);
    void writeBorderStyle(const document::TableStyle::CellBorder &border);
    // The document's text style of the format's text style name, as a hard pointer.
    void writeTextStyleOf(const document::TableStyle::ContentFormat &format);
    // ACAD_TABLE after the common entity data, R2010+ only (dwg_entity_table.cpp).
    void writeTableEntity(entities::TableEntity &table);
    void writeTableContent(const entities::TableEntity &table);
    void writeTableCell(const document::TableCell &cell);
    void writeTableCellContent(const document::CellContent &content);
    void writeCustomTableData(const std::vector<document::CustomDataEntry> &entries);

    // Multileaders and their styles, fields, object context data, evaluation graphs and the
    // dynamic-block records (dwg_object_writer_annotation.cpp).
    static bool hasAnnotationRecordWriter(const document::CadObject &object);
    bool writeAnnotationRecord(document::CadObject &object);
    // ---- own members of the annotation family ----
    // MULTILEADER after the common entity data, its context and MLEADERSTYLE after the common
    // object data (dwg_annotation_multileader.cpp).
    void writeMultiLeader(entities::MultiLeader &leader);
    void writeMultiLeaderAnnotContextSubObject(const document::MultiLeaderObjectContextData &context);
    void writeLeaderRoot(const document::MultiLeaderObjectContextData::LeaderRoot &root);
    void writeLeaderLine(const document::MultiLeaderObjectContextData::LeaderLine &line);
    void writeMultiLeaderAnnotContext(const document::MultiLeaderObjectContextData &context);
    void writeMultiLeaderStyle(const document::MultiLeaderStyle &style);
    // Fields, field lists and the context records (dwg_annotation_fields.cpp).
    void writeField(const document::Field &field);
    void writeFieldList(const document::FieldList &list);
    void writeObjectContextData(const document::ObjectContextData &context);
    void writeAnnotScaleObjectContextData(const document::AnnotScaleObjectContextData &context);
    void writeBlockReferenceObjectContextData(const document::BlockReferenceObjectContextData &context);
    // The evaluation graph and the dynamic-block records (dwg_annotation_dynamic_blocks.cpp).
    void writeEvaluationGraph(const document::EvaluationGraph &graph);
    // The record's fields after the common object data, by class; false for another class.
    bool writeDynamicBlockRecord(const document::CadObject &object);
    void writeEvaluationExpression(const document::EvaluationExpression &expression);
    void writeBlockElement(const document::BlockElement &element);
    void writeBlockParameter(const document::BlockParameter &parameter);
    void writeBlock1PtParameter(const document::Block1PtParameter &parameter);
    void writeBlock2PtParameter(const document::Block2PtParameter &parameter);
    void writeBlockAction(const document::BlockAction &action);
    void writeBlockActionBasePt(const document::BlockActionBasePt &action);
    void writeBlockGrip(const document::BlockGrip &grip);
    void writeEvalConnection(const std::optional<document::EvalConnection> &connection);
    void writeEvalParameterProperty(const document::EvalParameterProperty &property);
    void writeParameterValueSet(const std::optional<document::ParameterValueSet> &set);
    void writeState(const document::BlockVisibilityParameter::State &state);
    void writeLookupActionColumn(const document::BlockLookupAction::ColumnData &column);
    void writeStretchBindings(const std::vector<document::StretchEntityBind> &bindings);
    void writeStretchNodes(const std::vector<document::StretchNode> &nodes);
    void writeBoundary(const std::vector<math::XY> &boundary);

    // Regions, 3D solids and bodies (dwg_object_writer_modeler.cpp). Surfaces, walls and the
    // mechanical entities are read only.
    static bool hasModelerRecordWriter(const document::CadObject &object);
    bool writeModelerRecord(document::CadObject &object);
    // Whether the object's record says it has data in the data-storage section: R2013+ modeler
    // geometry with ACIS data.
    bool hasDataStorageRecord(const document::CadObject &object) const;
    // ---- own members of the modeler family ----
    // (dwg_entity_modeler.cpp) after the common entity data.
    void writeModelerGeometry(const entities::ModelerGeometry &geometry);
    void writeModelerGeometryData(const entities::ModelerGeometry &geometry);
    void writeWire(const entities::ModelerGeometry::Wire &wire);
    void writeSolid3D(const entities::Solid3D &solid);


    std::shared_ptr<io::Stream> _stream;
    // The stream when it is in memory.
    io::MemoryStream *_memory = nullptr;
    document::CadDocument &_document;
    std::shared_ptr<io::MemoryStream> _msmain;
    std::unique_ptr<IDwgStreamWriter> _writer;
    DwgHandleMap _map;
    std::deque<std::shared_ptr<document::CadObject>> _objects;
    const entities::Entity *_prev = nullptr;
    const entities::Entity *_next = nullptr;
    // The entities of each block that get a record; the document holds them while it is written.
    std::unordered_map<const document::BlockRecord *, std::vector<entities::Entity *>> _blockCompatibleEntities;

private:
    // A writer of one part of a long entity list, on a thread of its own: the parent's settings
    // and answers, its own stream (offsets from 0), queue, references and notifications.
    DwgObjectWriter(const DwgObjectWriter &parent, std::shared_ptr<io::MemoryStream> stream);
    // The entities from..to of a block's list, with the list's neighbour links.
    void writeEntityRange(const std::vector<entities::Entity *> &list, size_t from, size_t to);
    // The same for the whole list, its pieces written on so many threads at once and put into
    // the section in order.
    void writeEntitiesInParts(const std::vector<entities::Entity *> &list, size_t threads);
    // The writer whose answers a part writer shares (null for the section's own writer).
    const DwgObjectWriter *_parent = nullptr;
    // A part writer's records, in the order written, with their offsets in its stream.
    std::vector<std::pair<uint64_t, int64_t>> _placed;
    void computeLeftOut();
    // The threads a long list is worked on with.
    static size_t partThreads();
    // The hard-owner references of a block's entities in its header; a long list is made on
    // threads and written at once.
    void writeOwnedEntityHandles(const std::vector<entities::Entity *> &list);
    // One pass of the write order.
    void writeAll();
    // Whether the pass referred to an object it gave no record.
    bool referencesDangle();
    // A referenced handle as written: 0 in the second pass for an object the first left out.
    uint64_t referenced(uint64_t handle);
    // Handles the pass wrote as references (0 excepted), in the first pass only.
    std::vector<uint64_t> _referenced;
    // The handles last pushed to _referenced, by their low bits: repeats (owner, layer) are kept once.
    uint64_t _recentReferences[64] = {};
    // The bytes of the record being framed, kept between records.
    std::vector<uint8_t> _record;
    // The model and paper space records' handles, for the entity mode.
    uint64_t _modelHandle = 0, _paperHandle = 0;
    bool _hasModel = false, _hasPaper = false;
    // The second pass's answer to isWritten: exactly what the first one wrote.
    std::optional<std::unordered_set<uint64_t>> _writtenHandles;
    std::unordered_map<std::string, std::vector<std::shared_ptr<entities::Insert>>> _insertsByBlockName;
    bool _insertsBuilt = false;
    // Handles of objects that get no record (unwritable type, skipped kind, invalid entry).
    std::unordered_set<uint64_t> _leftOut;
    // The block records whose entities computeLeftOut checked, with whether one of them is an
    // attribute definition.
    std::unordered_map<const document::BlockRecord *, bool> _checkedRecords;
    std::unordered_set<uint64_t> _queued;
};

} // namespace ostrel::dwg
