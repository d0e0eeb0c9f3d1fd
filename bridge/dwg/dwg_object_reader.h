// The reader of the objects section: walks the records from the header handles outward, frames
// each one into its main, string and handle data and turns it into a template for the builder.
#pragma once

#include "document/dxf_class.h"
#include "document/object_type.h"
#include "document/table_entry.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_handle_section.h"
#include "dwg/dwg_merged_reader.h"
#include "dwg/dwg_section_io.h"
#include "dwg/dwg_stream_reader.h"
#include "entities/vertex.h"
#include "entities/wipeout.h"
#include "io/block_pool.h"
#include "io/prefault.h"
#include "io/stream.h"
#include "document/material.h"
#include "document/plot_settings.h"
#include "document/side_records.h"
#include "entities/modeler_geometry.h"
#include "io/templates/cad_block_record_template.h"
#include "io/templates/cad_dimension_template.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/cad_mleader_template.h"
#include "io/templates/dynamic_block_templates.h"
#include "io/templates/cad_value_template.h"
#include "io/templates/cad_entity_template.h"
#include "io/templates/cad_entity_kind_templates.h"
#include "io/templates/cad_insert_template.h"
#include "io/templates/cad_polyline_template.h"
#include "io/templates/cad_table_template.h"
#include "io/templates/cad_table_templates.h"
#include "io/templates/cad_template.h"
#include "io/templates/cad_text_templates.h"
#include "io/templates/table_entry_templates.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ostrel::dwg {

// The entities of a read and their templates come from the reading thread's arena: they are
// made in great numbers on several threads, and the templates are freed together.
template <class T, class... Args>
std::shared_ptr<T> NewEntity(Args &&...args)
{
    return io::MakeArenaShared<T, io::ArenaLane::Lasting>(std::forward<Args>(args)...);
}
template <class T, class... Args>
std::shared_ptr<T> NewTemplate(Args &&...args)
{
    return io::MakeArenaShared<T>(std::forward<Args>(args)...);
}

// The objects section's bytes, held once; every record reader is a view of them.
struct DwgSectionBytes {
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Length = 0;
    const uint8_t *data() const { return Bytes.get(); }
    size_t size() const { return Length; }
    uint8_t operator[](size_t at) const { return Bytes[at]; }
};

// The handles the walk has yet to visit, first in, first out, on one array: what was taken is
// dropped from its front once it is half the array.
class HandleQueue {
public:
    HandleQueue() = default;
    explicit HandleQueue(const std::deque<uint64_t> &handles) : items_(handles.begin(), handles.end()) {}
    bool empty() const { return head_ == items_.size(); }
    size_t size() const { return items_.size() - head_; }
    uint64_t operator[](size_t i) const { return items_[head_ + i]; }
    uint64_t front() const { return items_[head_]; }
    void pop_front()
    {
        constexpr size_t kCompact = 4096;
        if (++head_ == items_.size()) {
            items_.clear();
            head_ = 0;
        } else if (head_ >= kCompact && head_ * 2 >= items_.size()) {
            items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
    }
    void push_back(uint64_t handle) { items_.push_back(handle); }
    // Room for count handles in all, made present ahead.
    void reserve(size_t count)
    {
        items_.reserve(head_ + count);
        io::PrefaultSpare(items_);
    }

private:
    std::vector<uint64_t> items_;
    size_t head_ = 0;
};

class DwgObjectReader : public DwgSectionIO {
public:
    // The section reader's stream is used as it is when it is an in-memory stream, else copied
    // once; every record reader is a view of those bytes. A repeated class number fails.
    DwgObjectReader(document::ACadVersion version, DwgDocumentBuilder &builder,
                    std::shared_ptr<IDwgStreamReader> reader, std::deque<uint64_t> handles,
                    HandleOffsets map, const document::DxfClassCollection &classes);
    // The same over the section's bytes as they are, read with the encoding.
    DwgObjectReader(document::ACadVersion version, DwgDocumentBuilder &builder,
                    std::shared_ptr<const DwgSectionBytes> bytes, std::shared_ptr<const io::Encoding> encoding,
                    std::deque<uint64_t> handles, HandleOffsets map, const document::DxfClassCollection &classes);
    ~DwgObjectReader() override;

    std::string SectionName() const override { return DwgSectionDefinition::AcDbObjects; }

    // Reads until no queued handle is left; the templates go to the builder.
    void Read();
    // The handles queued by a reference (or as a start handle) that the map has no record for,
    // in the order met.
    const std::vector<uint64_t> &UnresolvedHandles() const { return _unresolved; }

    // Whether the bytes from start read as UTF-16LE text: pairs with a zero second byte, at
    // least one with a non-zero first byte, up to a pair of two zeros.
    static bool LooksLikeUtf16Le(const uint8_t *bytes, size_t size, int64_t start);

    // Maps of at least this many records (16,384 unless set) have their entity records read
    // ahead on helper threads; the outcome is the same either way.
    static size_t ReadAheadMinimum();
    static void SetReadAheadMinimum(size_t records);

protected:
    // ---- reading core (dwg_object_reader.cpp) ----
    // One handle of the record's handle data, queued for reading when it is new; 0 for null.
    uint64_t handleReference();
    uint64_t handleReference(uint64_t referenceHandle);
    // count handleReference() calls, each handle given to take(handle) in turn. Outside read-ahead
    // and with no unknown record's references pending, the handles are queued as read, unchecked:
    // the walk skips those read by the time it comes to them.
    template <class Take> void handleReferences(size_t count, Take &&take)
    {
        if (_recorder || !_onlyForUnknown.empty()) {
            for (size_t i = 0; i < count; ++i) take(handleReference());
            return;
        }
        _handlesReader->HandleReferences(count, 0, [&](uint64_t handle) {
            if (handle != 0) _handles.push_back(handle);
            take(handle);
        });
    }
    // Frames the record at the offset and returns its type; -1 for a zero size.
    document::ObjectType getEntityType(int64_t offset);
    // Places the handle data (and the R2007 string data) from the RL size before R2010.
    void updateHandleReader();
    std::shared_ptr<io::ICadObjectTemplate> readObject(document::ObjectType type);
    std::shared_ptr<io::ICadObjectTemplate> readUnlistedType(int16_t classNumber);
    std::shared_ptr<io::CadTemplate> readProxyEntity();
    std::shared_ptr<io::CadTemplate> readProxyObject();
    std::shared_ptr<io::CadTemplate> readPlaceHolder();
    std::shared_ptr<io::CadTemplate> readUnknownEntity(std::shared_ptr<document::DxfClass> dxfClass);
    std::shared_ptr<io::CadTemplate> readUnknownNonGraphicalObject(std::shared_ptr<document::DxfClass> dxfClass);
    // The rest of the current record from the readers' positions on, or null when its handle
    // data do not decode.
    std::shared_ptr<document::DwgRawRecord> readRawRecord(uint64_t ownHandle, uint64_t ownerHandle);
    // Control objects without a routine of their own: common data, BL count, the entries.
    template <class TEntry>
    std::shared_ptr<io::CadTemplate> readDocumentTable(std::shared_ptr<document::Table<TEntry>> table)
    {
        auto tmpl = std::make_shared<io::CadTableTemplate<TEntry>>(std::move(table));
        readDocumentTable(*tmpl);
        return tmpl;
    }
    void readDocumentTable(io::CadTemplate &tmpl);

    // ---- common data (dwg_object_reader.cpp) ----
    void readCommonData(io::CadTemplate &tmpl);
    void readCommonEntityData(io::CadEntityTemplate &tmpl);
    void readCommonNonEntityData(io::CadTemplate &tmpl);
    void readEntityMode(io::CadEntityTemplate &tmpl);
    void readReactorsAndDictionaryHandle(io::CadTemplate &tmpl);
    void readExtendedData(io::CadTemplate &tmpl);
    io::XDataRecords readExtendedDataRecords(int64_t endPosition);
    // Rows 3-5 (R13-R2004) or 3' (R2007+) of the common table-entry data.
    void readXrefDependantBit(document::TableEntry &entry);
    // Names, as a warning, a value of the file a setter refused and what was kept instead.
    std::function<void(const std::string &)> refusedValue();
    // Counts and sizes read from the record are checked against what the record still holds
    // before anything is allocated for them; a misfit fails the record.
    void checkCount(int64_t count, int64_t bitsPerItem, const char *what) const;

    // ---- symbol-table records (dwg_object_reader_tables.cpp) ----
    // Each is called with the record framed (types 48-71 and 4/5); it reads the common data
    // itself and returns the template without handing it to the builder.
    std::shared_ptr<io::CadTemplate> readBlockControlObject();
    std::shared_ptr<io::CadTemplate> readLTypeControlObject();
    std::shared_ptr<io::CadTemplate> readBlockHeader();
    std::shared_ptr<io::CadTemplate> readBlock();
    std::shared_ptr<io::CadTemplate> readEndBlock();
    std::shared_ptr<io::CadTemplate> readLayer();
    std::shared_ptr<io::CadTemplate> readTextStyle();
    std::shared_ptr<io::CadTemplate> readLType();
    std::shared_ptr<io::CadTemplate> readView();
    std::shared_ptr<io::CadTemplate> readUcs();
    std::shared_ptr<io::CadTemplate> readVPort();
    std::shared_ptr<io::CadTemplate> readAppId();
    std::shared_ptr<io::CadTemplate> readDimStyle();
    std::shared_ptr<io::CadTemplate> readViewportEntityControl();
    std::shared_ptr<io::CadTemplate> readViewportEntityHeader();

    // ---- record families ----
    // The dispatch hands every fixed type name ("DICTIONARY", "LINE") and listed class name
    // ("SCALE", "HATCH") without a routine above to the three families in turn. A family that
    // owns the kind reads the whole record (common data included) and returns its template; any
    // other kind gives null. A kind no family takes is reported as not implemented.
    std::shared_ptr<io::ICadObjectTemplate> readLaterKind(const std::string &name);

    // Dictionaries, xrecords, small objects, layouts, style and definition objects
    // (dwg_object_reader_objects.cpp and the files beside it).
    std::shared_ptr<io::CadTemplate> readObjectRecord(const std::string &name);
    // ---- own members of the object family ----
    struct MaterialMap {
        double BlendFactor = 1.0;
        document::ProjectionMethod Projection = document::ProjectionMethod::Planar;
        document::TilingMethod Tiling = document::TilingMethod::Tile;
        document::AutoTransformMethodFlags AutoTransform{};
        math::Matrix4 Matrix = math::Matrix4::Identity;
        document::MapSource Source = document::MapSource::UseImageFile;
        std::string FileName;
    };
    void readCommonDictionary(io::CadDictionaryTemplate &tmpl);
    std::shared_ptr<io::CadTemplate> readDictionary();
    std::shared_ptr<io::CadTemplate> readDictionaryWithDefault();
    std::shared_ptr<io::CadTemplate> readDictionaryVar();
    std::shared_ptr<io::CadTemplate> readXRecord();
    std::shared_ptr<io::CadTemplate> readGroup();
    std::shared_ptr<io::CadTemplate> readScale();
    std::shared_ptr<io::CadTemplate> readSortentsTable();
    std::shared_ptr<io::CadTemplate> readDbColor();
    std::shared_ptr<io::CadTemplate> readRasterVariables();
    std::shared_ptr<io::CadTemplate> readWipeoutVariables();
    std::shared_ptr<io::CadTemplate> readSpatialFilter();
    std::shared_ptr<io::CadTemplate> readDimensionAssociation();
    std::shared_ptr<io::CadDimensionAssociationTemplate::OsnapPointRefTemplate> readOsnapPointRef();
    std::shared_ptr<io::CadTemplate> readPlotSettings();
    void readPlotSettings(document::PlotSettings &settings);
    std::shared_ptr<io::CadTemplate> readLayout();
    std::shared_ptr<io::CadTemplate> readMaterial();
    document::Color readMaterialColor(document::ColorMethod &method, double &factor);
    MaterialMap readMaterialMap();
    std::shared_ptr<io::CadTemplate> readMLineStyle();
    std::shared_ptr<io::CadTemplate> readVisualStyle();
    std::shared_ptr<io::CadTemplate> readImageDefinition();
    std::shared_ptr<io::CadTemplate> readImageDefinitionReactor();
    std::shared_ptr<io::CadTemplate> readPdfDefinition();
    std::shared_ptr<io::CadTemplate> readGeoData();
    // Twelve BD (M00 to M23; the last row stays 0, 0, 0, 1) and sixteen BD (M00 to M33).
    math::Matrix4 read4x3Matrix();
    math::Matrix4 readMatrix4();
    // The typed value of cells and fields, and the GUID (dwg_cad_value.cpp).
    std::shared_ptr<io::CadValueTemplate> readCadValue(std::shared_ptr<document::CadValue> value);
    std::string readStringCadValue();
    bool readDateCadValue(document::CadDateTime &date);
    entities::Guid readGuid();

    // Simple entities, texts, inserts, polylines, splines, meshes, multilines, dimensions
    // (dwg_object_reader_entities.cpp).
    std::shared_ptr<io::CadTemplate> readEntityRecord(const std::string &name);
    // Whether readEntityRecord has a routine for the name.
    static bool IsEntityRecordName(std::string_view name);
    // ---- own members of the entity family ----
    // The record routines of the family, in files by kind (dwg_entity_*.cpp).
    // Simple entities.
    std::shared_ptr<io::CadTemplate> readLine();
    std::shared_ptr<io::CadTemplate> readPoint();
    std::shared_ptr<io::CadTemplate> readCircle();
    std::shared_ptr<io::CadTemplate> readArc();
    std::shared_ptr<io::CadTemplate> readEllipse();
    std::shared_ptr<io::CadTemplate> readRay();
    std::shared_ptr<io::CadTemplate> readXLine();
    std::shared_ptr<io::CadTemplate> readSolid();
    std::shared_ptr<io::CadTemplate> read3dFace();
    std::shared_ptr<io::CadTemplate> readShape();
    std::shared_ptr<io::CadTemplate> readTolerance();
    std::shared_ptr<io::CadTemplate> readSeqend();

    // Texts, attributes and inserts.
    std::shared_ptr<io::CadTemplate> readText();
    std::shared_ptr<io::CadTemplate> readAttribute();
    std::shared_ptr<io::CadTemplate> readAttributeDefinition();
    void readCommonTextData(io::CadTextEntityTemplate &tmpl);
    void readCommonAttData(io::CadAttributeTemplate &tmpl);
    std::shared_ptr<io::CadTemplate> readMText();
    // The MTEXT fields into the template's text; readCommonData off for the text an attribute embeds.
    void readMText(io::CadTextEntityTemplate &tmpl, bool readCommonData);
    std::shared_ptr<io::CadTemplate> readInsert();
    std::shared_ptr<io::CadTemplate> readMInsert();
    void readInsertCommonData(io::CadInsertTemplate &tmpl);
    void readInsertCommonHandles(io::CadInsertTemplate &tmpl);

    // Polylines and vertices.
    std::shared_ptr<io::CadTemplate> readPolyline2D();
    std::shared_ptr<io::CadTemplate> readPolyline3D();
    std::shared_ptr<io::CadTemplate> readPolyfaceMesh();
    std::shared_ptr<io::CadTemplate> readPolylineMesh();
    void readPolylineOwnedHandles(io::CadPolyLineTemplate &tmpl);
    std::shared_ptr<io::CadTemplate> readVertex2D();
    std::shared_ptr<io::CadTemplate> readVertex3D(std::shared_ptr<entities::Vertex> vertex);
    std::shared_ptr<io::CadTemplate> readPfaceVertex();
    std::shared_ptr<io::CadTemplate> readLWPolyline();

    // Splines, meshes, multilines.
    std::shared_ptr<io::CadTemplate> readSpline();
    std::shared_ptr<io::CadTemplate> readMesh();
    std::shared_ptr<io::CadTemplate> readMLine();

    // Dimensions.
    void readCommonDimensionData(io::CadDimensionTemplate &tmpl);
    void readCommonDimensionAlignedData(io::CadDimensionTemplate &tmpl);
    void readCommonDimensionHandles(io::CadDimensionTemplate &tmpl);
    std::shared_ptr<io::CadTemplate> readDimOrdinate();
    std::shared_ptr<io::CadTemplate> readDimLinear();
    std::shared_ptr<io::CadTemplate> readDimAligned();
    std::shared_ptr<io::CadTemplate> readDimAngular3pt();
    std::shared_ptr<io::CadTemplate> readDimLine2pt();
    std::shared_ptr<io::CadTemplate> readDimRadius();
    std::shared_ptr<io::CadTemplate> readDimDiameter();
    std::shared_ptr<io::CadTemplate> readDimArc();


    // Viewports, OLE frames, leaders, images, underlays, hatches, tables and their styles
    // (dwg_object_reader_complex.cpp).
    std::shared_ptr<io::CadTemplate> readComplexRecord(const std::string &name);
    // ---- own members of the complex family ----
    // (dwg_entity_viewport.cpp, dwg_entity_leader_ole.cpp, dwg_entity_image.cpp,
    // dwg_entity_hatch.cpp, dwg_entity_table.cpp); each reads the common data itself.
    std::shared_ptr<io::CadTemplate> readViewport();
    std::shared_ptr<io::CadTemplate> readLeader();
    std::shared_ptr<io::CadTemplate> readOle2Frame();
    // IMAGE and WIPEOUT: the new image of the record's kind.
    std::shared_ptr<io::CadTemplate> readCadImage(std::shared_ptr<entities::CadWipeoutBase> image);
    std::shared_ptr<io::CadTemplate> readPdfUnderlay();
    std::shared_ptr<io::CadTemplate> readHatch();
    // TABLESTYLE and its sub-records (dwg_object_table_style.cpp).
    std::shared_ptr<io::CadTemplate> readTableStyle();
    void readCellStyle(io::CadCellStyleTemplate &tmpl);
    void readCellStyleWithId(io::CadCellStyleTemplate &tmpl);
    void readCellContentFormat(io::CellContentFormatTemplate &tmpl, document::TableStyle::ContentFormat &format);
    void readBorder(io::CadCellStyleTemplate &tmpl, document::TableStyle::CellBorder &border);
    // An R2007- row style into a new cell style template of the style.
    void readRowCellStyle(io::CadTableStyleTemplate &tmpl);
    void readBorderStyle(document::TableStyle::CellBorder &border);
    // ACAD_TABLE (dwg_entity_table.cpp).
    std::shared_ptr<io::CadTemplate> readTableEntity();
    void readTableContent(io::CadTableEntityTemplate &tmpl);
    void readTableCell(io::CadTableCellTemplate &tmpl);
    void readTableCellContent(io::CadTableCellContentTemplate &tmpl);
    void readCustomTableData(std::vector<document::CustomDataEntry> &entries);
    // The R2007- form after the insert data: the grid, its cells and the table's overrides.
    void readTableEntityR2007Form(io::CadTableEntityTemplate &tmpl);
    void readTableCellData(io::CadTableCellTemplate &tmpl);
    // A cell style of the table, a row, a column or a cell; its text style's handle apart.
    document::TableStyle::CellStyle readTableCellStyle(std::optional<uint64_t> &textStyle);

    // Multileaders and their styles, fields, object context data, evaluation graphs and the
    // dynamic-block records (dwg_object_reader_annotation.cpp).
    std::shared_ptr<io::CadTemplate> readAnnotationRecord(const std::string &name);
    // ---- own members of the annotation family ----
    // MULTILEADER, its context and MLEADERSTYLE (dwg_annotation_multileader.cpp).
    std::shared_ptr<io::CadTemplate> readMultiLeader();
    std::shared_ptr<io::CadTemplate> readMultiLeaderAnnotContext();
    void readMultiLeaderAnnotContext(document::MultiLeaderObjectContextData &context,
                                     io::CadMLeaderAnnotContextTemplate &tmpl);
    std::shared_ptr<document::MultiLeaderObjectContextData::LeaderRoot> readLeaderRoot(
        io::CadMLeaderAnnotContextTemplate &tmpl);
    std::shared_ptr<document::MultiLeaderObjectContextData::LeaderLine> readLeaderLine(
        io::CadMLeaderAnnotContextTemplate &tmpl);
    document::MultiLeaderObjectContextData::BreakInfo readBreakInfo();
    std::shared_ptr<io::CadTemplate> readMultiLeaderStyle();
    // Fields, field lists and the context records (dwg_annotation_fields.cpp).
    std::shared_ptr<io::CadTemplate> readField();
    std::shared_ptr<io::CadTemplate> readFieldList();
    void readObjectContextData(io::CadTemplate &tmpl);
    void readAnnotScaleObjectContextData(io::CadAnnotScaleObjectContextDataTemplate &tmpl);
    std::shared_ptr<io::CadTemplate> readBlkRefObjectContextData();
    std::shared_ptr<io::CadTemplate> readMTextAttributeObjectContextData();
    // The evaluation graph and the dynamic-block records (dwg_annotation_dynamic_blocks.cpp).
    std::shared_ptr<io::CadTemplate> readEvaluationGraph();
    std::shared_ptr<io::CadTemplate> readDynamicBlockRecord(const std::string &name);
    void readEvaluationExpression(io::CadEvaluationExpressionTemplate &tmpl);
    void readBlockElement(io::CadBlockElementTemplate &tmpl);
    void readBlockParameter(io::CadBlockParameterTemplate &tmpl);
    void readBlock1PtParameter(io::CadBlock1PtParameterTemplate &tmpl);
    void readBlock2PtParameter(io::CadBlock2PtParameterTemplate &tmpl);
    void readBlockAction(io::CadBlockActionTemplate &tmpl);
    void readBlockActionBasePt(io::CadBlockActionBasePtTemplate &tmpl);
    void readBlockGrip(io::CadBlockGripTemplate &tmpl);
    document::EvalConnection readEvalConnection();
    document::EvalParameterProperty readEvalParameterProperty();
    document::ParameterValueSet readParameterValueSet();
    io::CadBlockVisibilityParameterTemplate::StateTemplate readState();
    document::BlockLookupAction::ColumnData readLookupActionColumn();
    void readStretchBindings(io::CadStretchActionBaseTemplate &tmpl);
    std::vector<document::StretchNode> readStretchNodes();
    std::vector<math::XY> readBoundary();

    // Regions, 3D solids, bodies and surfaces, and the mechanical and architectural add-on
    // records (dwg_object_reader_modeler.cpp).
    std::shared_ptr<io::CadTemplate> readModelerRecord(const std::string &name);
    // ---- own members of the modeler family ----
    // (dwg_entity_modeler.cpp, dwg_entity_addons.cpp); each reads the common data itself.
    std::shared_ptr<io::CadTemplate> readModelerGeometry(std::shared_ptr<io::CadModelerGeometryTemplate> tmpl);
    std::shared_ptr<io::CadTemplate> readSolid3D();
    // The ACIS data block: SAT text blocks or SAB bytes up to the record's end.
    void readModelerGeometryData(io::CadModelerGeometryTemplate &tmpl);
    entities::ModelerGeometry::Wire readWire();
    entities::ModelerGeometry::Silhouette readSilhouette();
    void readMechanicalEntity(entities::MechanicalEntity &entity, std::optional<uint64_t> &standardDin,
                              std::optional<uint64_t> &bomStandardDin);
    std::shared_ptr<io::CadTemplate> readAcmBalloon();
    std::shared_ptr<io::CadTemplate> readAcmPartList();
    std::shared_ptr<io::CadTemplate> readAcmPartRef();
    std::shared_ptr<io::CadTemplate> readAecWall();
    std::shared_ptr<io::CadTemplate> readAecWallStyle();
    std::shared_ptr<io::CadTemplate> readAecCleanupGroup();
    std::shared_ptr<io::CadTemplate> readBinRecord();
    // The whole bytes from the main data's position to the record's end.
    io::Bytes readBytesToRecordEnd();


    DwgDocumentBuilder &_builder;
    std::shared_ptr<IDwgStreamReader> _reader;
    HandleQueue _handles;
    HandleOffsets _map;
    std::unordered_map<int16_t, std::shared_ptr<document::DxfClass>> _classes;
    // Per entry of the map: whether its record was read (or failed).
    std::vector<uint8_t> _readed;
    bool isRead(uint64_t handle) const
    {
        const size_t at = _map.IndexOf(handle);
        return at < _readed.size() && _readed[at];
    }
    // Handles queued only by the references of unknown records: a record among them that does
    // not read is left out with a notice, whatever the failsafe setting.
    std::unordered_set<uint64_t> _onlyForUnknown;
    std::vector<uint64_t> _unresolved;

    // The section's bytes, held once; the record readers are views of them.
    std::shared_ptr<const DwgSectionBytes> _bytes;
    std::shared_ptr<const io::Encoding> _encoding;
    std::shared_ptr<DwgStreamReaderBase> _crcReader;
    // Per record: main data, string data (the main reader before R2007), handle data, and the
    // three merged by field kind.
    std::shared_ptr<DwgStreamReaderBase> _objectReader;
    std::shared_ptr<IDwgStreamReader> _textReader;
    std::shared_ptr<DwgStreamReaderBase> _handlesReader;
    std::shared_ptr<DwgMergedReader> _mergedReaders;
    uint32_t _size = 0;
    int64_t _handleSectionOffset = -1;
    int64_t _objectInitialPos = 0;
    // Bit position where the current record's data end (its handle data included).
    int64_t _recordEndBits = 0;
    // Bit position where the current record's handle data start (-1 while unknown).
    int64_t _handleStartBits = -1;

private:
    // The class table by number (a repeated number fails) and the record bookkeeping.
    void takeClasses(const document::DxfClassCollection &classes);
    void startReading();
    // Large maps have their entity records read ahead on helper threads, each with a reader of
    // its own over the same bytes; what a record's reading asks of the walk (handles to queue,
    // notices, the space it joins) is recorded and given back when the walk reaches the record,
    // so the outcome is that of reading the records one by one.
    struct Recorder;
    struct ReadAhead;
    DwgObjectReader(const DwgObjectReader &main, DwgDocumentBuilder &scratch, Recorder &recorder);
    void startReadAhead();
    // Gives the record at the map's place back from the helpers; false when it is to be read here.
    bool takeReadAhead(size_t index);
    void readAheadRecord(ReadAhead &ahead, size_t index, int64_t position);
    // A reference of an unknown record: queued, and marked as such, when new.
    void queueUnknownReference(uint64_t handle);
    Recorder *_recorder = nullptr;
    std::unique_ptr<ReadAhead> _ahead;

    // A record reader over the section's bytes up to end (no copy).
    std::shared_ptr<DwgStreamReaderBase> newReader(size_t end);
    void readCommonProxyData(io::CadTemplate &tmpl, document::CadObject &proxy);
    void queue(uint64_t handle);
};

} // namespace ostrel::dwg
