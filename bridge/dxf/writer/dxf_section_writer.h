// The section writers of a DXF file: the base that frames a section and writes what several
// sections share (object and entity heads, extended data, typed values, long texts, the entity
// dispatch and the entity writers), and one class per section.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/dxf_kept_groups.h"
#include "document/cad_document.h"
#include "document/class_descriptor.h"
#include "document/dxf_map.h"
#include "document/multileader_context.h"
#include "document/table_style.h"
#include "dxf/writer/dxf_stream_writer.h"
#include "dxf/writer/dxf_writer_configuration.h"
#include "io/cad_object_holder.h"
#include "io/file_data_storage.h"
#include "io/notification.h"

namespace ostrel::document {
class CadValue;
class Layout;
class MLineStyle;
class MultiLeaderStyle;
class GeoData;
class Material;
class SortEntitiesTable;
class SpatialFilter;
class PlotSettings;
class ExtendedDataDictionary;
class TableEntry;
class Field;
class FieldList;
class AnnotScaleObjectContextData;
class BlockReferenceObjectContextData;
class MTextAttributeObjectContextData;
class EvaluationGraph;
class EvaluationExpression;
class BlockElement;
class BlockParameter;
class Block1PtParameter;
class Block2PtParameter;
class BlockAction;
class BlockActionBasePt;
class BlockGrip;
class BlockLookupAction;
class BlockRepresentationData;
class DynamicBlockPurgePreventer;
struct EvalConnection;
struct EvalParameterProperty;
struct ParameterValueSet;
} // namespace ostrel::document

namespace ostrel::entities {
class Entity;
class Arc;
class AttributeBase;
class Circle;
class MText;
class TextEntity;
class Ellipse;
class Face3D;
class Dimension;
class Hatch;
class Leader;
class MLine;
class MultiLeader;
class Line;
class LwPolyline;
class Point;
class PolylineBase;
class Ray;
class Solid;
class Vertex;
class Viewport;
class XLine;
class Insert;
class Shape;
class TableEntity;
class Tolerance;
class Spline;
class Mesh;
class ModelerGeometry;
class Solid3D;
class Surface;
class CadWipeoutBase;
class PdfUnderlay;
class Ole2Frame;
class ProxyEntity;
} // namespace ostrel::entities

namespace ostrel::dxf {

// Materials are written from R2000 on, as the entries of the root dictionary's "ACAD_MATERIAL".
inline constexpr document::ACadVersion kFirstMaterialVersion = document::ACadVersion::AC1015;
// Whether the material is one of those the OBJECTS section writes for the version, so that a
// reference to it names a written object.
bool IsMaterialWritten(const document::CadDocument &document, document::ACadVersion version,
                       const document::CadObject &material);

// Raises invalid argument for a boundary edge of a class the hatch writer does not know, so a
// hatch that cannot be written is refused before any of its groups.
void checkHatchEdges(const entities::Hatch &hatch);

class DxfSectionWriterBase {
public:
    DxfSectionWriterBase(IDxfStreamWriter &writer, document::CadDocument &document,
                         io::CadObjectHolder &holder, const DxfWriterConfiguration &configuration);
    virtual ~DxfSectionWriterBase() = default;
    DxfSectionWriterBase(const DxfSectionWriterBase &) = delete;
    DxfSectionWriterBase &operator=(const DxfSectionWriterBase &) = delete;

    // Receivers of this writer's notifications (sender: this writer).
    io::NotificationEventHandler OnNotification;

    virtual std::string SectionName() const = 0;
    // 0 SECTION, 2 name, the body, 0 ENDSEC.
    void Write();

    // The version of the file: the document header's.
    document::ACadVersion Version() const { return version_; }

protected:
    virtual void writeSection() = 0;

    void notify(const std::string &message, io::NotificationType type,
                std::exception_ptr exception = nullptr);

    // 5 (105 for a dimension style) handle, extension dictionary, reactors, 330 owner.
    void writeCommonObjectData(document::CadObject &object);
    // The groups of a record kept as read: references with the handles of the objects they
    // name (null, with a notice, for one gone); the objects it owns are queued.
    void writeKeptGroups(const document::CadObject &record, const document::DxfKeptRecord &kept);
    // One such group; the object a reference names, null for a plain group or one gone (counted).
    std::shared_ptr<document::CadObject> writeKeptGroup(const document::DxfKeptGroup &group, size_t &gone);
    void notifyGoneReferences(const document::CadObject &record, size_t gone);
    // The AcDbEntity groups.
    void writeCommonEntityData(const entities::Entity &entity);
    // Every application's records, except those of `skipApp` when it is given.
    void writeExtendedData(const document::ExtendedDataDictionary &data,
                           const char *skipApp = nullptr);
    void writeCadValue(const document::CadValue &value);
    // Pieces of 250 characters under subsequentCode, the rest (maybe empty) under code.
    void writeLongTextValue(int code, int subsequentCode, const std::string &text);
    bool isEntitySupported(const entities::Entity &entity);
    bool entityWritable(const entities::Entity &entity);
    // The whole record of an entity, or nothing when it is not supported.
    void writeEntity(entities::Entity &entity);
    // Whether the entity's record reads only the entity and what the document holds without
    // changing it, and queues nothing but its extension dictionary: such records can be
    // written on several threads at once.
    bool writesAlone(const entities::Entity &entity) const;

    // A group whose code comes from data: a code of no value kind is left out and reported.
    void writeData(int code, const document::DxfValue &value);

    // The class map of a class description (cached for the writer), or null when the class
    // has no subclass map or none of its groups is optional or an angle.
    const document::DxfClassMap *classMap(const document::ClassDescriptor &type);

    IDxfStreamWriter &writer_;
    document::CadDocument &document_;
    io::CadObjectHolder &holder_;
    const DxfWriterConfiguration &configuration_;
    document::ACadVersion version_;

private:
    void writeArc(const entities::Arc &arc);
    void writeCircle(const entities::Circle &circle);
    void writeEllipse(const entities::Ellipse &ellipse);
    void writeFace3D(const entities::Face3D &face);
    void writeLine(const entities::Line &line);
    void writeLwPolyline(const entities::LwPolyline &polyline);
    void writePoint(const entities::Point &point);
    void writePolyline(entities::PolylineBase &polyline);
    void writeRay(const entities::Ray &ray);
    void writeSolid(const entities::Solid &solid);
    void writeVertex(const entities::Vertex &vertex);
    void writeXLine(const entities::XLine &xline);
    void writeSeqend(const document::CadObject &seqend);
    void writeViewport(const entities::Viewport &viewport);
    void writeViewportRelease12(const entities::Viewport &viewport);
    // A light polyline as the POLYLINE, VERTEX and SEQEND records of release 12.
    void writeLwPolylineRelease12(entities::LwPolyline &polyline);
    // Whether release 12 has the entity's kind (light polylines are written as polylines).
    bool isRelease12Entity(const entities::Entity &entity) const;
    void writeTextEntity(const entities::TextEntity &text);
    void writeAttributeBase(const entities::AttributeBase &attribute);
    void writeMText(const entities::MText &mtext, bool writeMarker);
    void writeInsert(entities::Insert &insert);
    void writeShape(const entities::Shape &shape);
    void writeTableEntity(const entities::TableEntity &table);
    void writeTolerance(const entities::Tolerance &tolerance);
    void writeSpline(const entities::Spline &spline);
    void writeMesh(const entities::Mesh &mesh);
    void writeModelerGeometry(const entities::ModelerGeometry &geometry);
    void writeSolid3D(const entities::Solid3D &solid);
    void writeSurface(const entities::Surface &surface);
    void writeEncryptedSAT(const entities::ModelerGeometry &geometry);
    void writeCadImage(const entities::CadWipeoutBase &image);
    void writePdfUnderlay(const entities::PdfUnderlay &underlay);
    void writeOle2Frame(const entities::Ole2Frame &frame);
    void writeProxyEntity(entities::ProxyEntity &proxy);
    void writeDimension(const entities::Dimension &dimension);
    void writeHatch(const entities::Hatch &hatch);
    void writeLeader(const entities::Leader &leader);
    void writeMLine(const entities::MLine &mline);
    void writeMultiLeader(const entities::MultiLeader &leader);
    void writeMultiLeaderAnnotContext(const document::MultiLeaderObjectContextData &context);
    void writeLeaderRoot(const document::MultiLeaderObjectContextData::LeaderRoot &root);
    void writeLeaderLine(const document::MultiLeaderObjectContextData::LeaderLine &line);

    std::unordered_map<const document::ClassDescriptor *, std::unique_ptr<document::DxfClassMap>>
        maps_;
    const document::ClassDescriptor *lastType_ = nullptr;
    const document::DxfClassMap *lastMap_ = nullptr;
    const document::DxfClassMap *entityMap_ = nullptr;
    bool entityMapKnown_ = false;
    // The owner of the last entity and its group 67 (-1: none).
    const document::IHandledCadObject *spaceOwner_ = nullptr;
    int spaceFlag_ = -1;
};

class DxfHeaderSectionWriter : public DxfSectionWriterBase {
public:
    using DxfSectionWriterBase::DxfSectionWriterBase;
    std::string SectionName() const override { return "HEADER"; }

protected:
    void writeSection() override;
};

class DxfClassesSectionWriter : public DxfSectionWriterBase {
public:
    using DxfSectionWriterBase::DxfSectionWriterBase;
    std::string SectionName() const override { return "CLASSES"; }

protected:
    void writeSection() override;
};

class DxfTablesSectionWriter : public DxfSectionWriterBase {
public:
    using DxfSectionWriterBase::DxfSectionWriterBase;
    std::string SectionName() const override { return "TABLES"; }

protected:
    void writeSection() override;

private:
    template <class TTable>
    void writeTable(const TTable *table, const char *subclassMarker, bool writeFlags);
    void writeEntry(document::TableEntry &entry, bool writeFlags);
};

// The block records of the spaces in order, whose entities go to the ENTITIES section.
using SpaceRecords = std::vector<std::shared_ptr<document::BlockRecord>>;

class DxfBlocksSectionWriter : public DxfSectionWriterBase {
public:
    using DxfSectionWriterBase::DxfSectionWriterBase;
    std::string SectionName() const override { return "BLOCKS"; }
    // The spaces' records go to the list instead of their entities to the holder's queue.
    void NameSpacesIn(SpaceRecords &spaces) { spaces_ = &spaces; }

protected:
    void writeSection() override;

private:
    void handOn(const std::shared_ptr<document::BlockRecord> &space);
    SpaceRecords *spaces_ = nullptr;
};

class DxfEntitiesSectionWriter : public DxfSectionWriterBase {
public:
    using DxfSectionWriterBase::DxfSectionWriterBase;
    std::string SectionName() const override { return "ENTITIES"; }
    // After the holder's queue, the entities of the spaces, where the records hold them.
    void WriteSpaces(const SpaceRecords &spaces) { spaces_ = &spaces; }

protected:
    void writeSection() override;

private:
    // The records of the entities in runs written on several threads and put in place in
    // order, with their notifications and queued objects; false (nothing written) when the
    // writer does not allow it. Every entity must write alone.
    bool writeInRuns(std::span<entities::Entity *const> entities);
    // Whether each record of a long list writes alone (a byte each), found on several threads;
    // empty for a short list, or when an answer could not be had.
    std::vector<uint8_t> findWritingAlone(std::span<entities::Entity *const> entities) const;
    const SpaceRecords *spaces_ = nullptr;
};

class DxfObjectsSectionWriter : public DxfSectionWriterBase {
public:
    using DxfSectionWriterBase::DxfSectionWriterBase;
    std::string SectionName() const override { return "OBJECTS"; }
    // The modeller geometries with ACIS data in registry order, met by the section's closing
    // pass over the document's objects.
    std::vector<std::shared_ptr<entities::ModelerGeometry>> TakeGeometries() { return std::move(geometries_); }

    // The objects the closing pass looks at (the ones it may name and the modeller geometries)
    // in registry order, with the document's object count when they were taken.
    struct Survey {
        std::vector<std::shared_ptr<document::CadObject>> Objects;
        size_t Count = 0;
    };
    static Survey SurveyObjects(const document::CadDocument &document);
    // The closing pass takes its objects from a survey; one taken before objects came or went
    // is taken again.
    void UseSurvey(Survey survey)
    {
        survey_ = std::move(survey);
        surveyed_ = true;
    }

protected:
    void writeSection() override;

private:
    void writeObject(document::CadObject &object);
    bool isObjectSupported(const document::CadObject &object);
    void writeDictionary(const document::CadObject &dictionary);
    void writePlotSettings(const document::PlotSettings &settings);
    void writeLayout(const document::Layout &layout);
    void writeMLineStyle(const document::MLineStyle &style);
    void writeMaterial(const document::Material &material);
    void writeMultiLeaderStyle(const document::MultiLeaderStyle &style);
    void writeTableStyle(const document::TableStyle &style);
    void writeCellStyle(const document::TableStyle::CellStyle &cell, const char *defaultName);
    void writeSortentsTable(document::SortEntitiesTable &table);
    void writeSpatialFilter(const document::SpatialFilter &filter);
    void writeGeoData(const document::GeoData &data);
    void writeField(const document::Field &field);
    void writeFieldList(const document::FieldList &list);
    void writeAnnotScaleObjectContextData(const document::AnnotScaleObjectContextData &context);
    void writeBlockReferenceObjectContextData(
        const document::BlockReferenceObjectContextData &context);
    void writeMTextAttributeObjectContextData(
        const document::MTextAttributeObjectContextData &context);
    void writeEvaluationGraph(const document::EvaluationGraph &graph);
    void writeBlockRepresentationData(const document::BlockRepresentationData &data);
    void writeDynamicBlockPurge(const document::DynamicBlockPurgePreventer &preventer);

    // The dynamic-block elements: every evaluation expression of the graph.
    static bool isDynamicBlockObject(const document::CadObject &object);
    // The record of an element class this writer knows; false (nothing written) otherwise.
    bool writeDynamicBlockObject(const document::CadObject &object);
    void writeEvaluationExpression(const document::EvaluationExpression &expression);
    void writeBlockElement(const document::BlockElement &element);
    void writeBlockParameter(const document::BlockParameter &parameter);
    void writeBlock1PtParameter(const document::Block1PtParameter &parameter);
    void writeBlock2PtParameter(const document::Block2PtParameter &parameter);
    void writeBlockAction(const document::BlockAction &action);
    void writeBlockActionBasePt(const document::BlockActionBasePt &action);
    void writeBlockGrip(const document::BlockGrip &grip);
    void writeBlockLookupAction(const document::BlockLookupAction &action);
    void writeEvalConnection(const std::optional<document::EvalConnection> &connection,
                             int idCode, int nameCode, bool nameFirst);
    void writeEvalParameterProperty(const document::EvalParameterProperty &property,
                                    int countCode, int idCode, int nameCode);
    void writeParameterValueSet(const std::optional<document::ParameterValueSet> &set,
                                int nameCode, int typeCode, int baseCode, int countCode);
    std::unordered_set<uint64_t> writtenHandles_;
    // Objects without a writer, by DXF name: summed up once the section is written.
    std::map<std::string, std::unordered_set<uint64_t>> leftOut_;
    std::vector<std::shared_ptr<entities::ModelerGeometry>> geometries_;
    Survey survey_;
    bool surveyed_ = false;
};

class DxfAcdsDataSectionWriter : public DxfSectionWriterBase {
public:
    DxfAcdsDataSectionWriter(std::shared_ptr<const io::CadFileDataStorage> storage,
                             IDxfStreamWriter &writer, document::CadDocument &document,
                             io::CadObjectHolder &holder,
                             const DxfWriterConfiguration &configuration)
        : DxfSectionWriterBase(writer, document, holder, configuration),
          storage_(std::move(storage)) {}
    std::string SectionName() const override { return "ACDSDATA"; }

protected:
    void writeSection() override;

private:
    std::shared_ptr<const io::CadFileDataStorage> storage_;
};

} // namespace ostrel::dxf
