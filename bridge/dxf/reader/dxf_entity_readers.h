// The per-kind entity readers plugged into the entity dispatch: each is entered on the group to
// look at and returns whether it took it (see dxf_section_reader_base.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "document/dxf_map.h"
#include "dxf/reader/dxf_section_reader_base.h"
#include "entities/mtext.h"
#include "io/templates/cad_entity_template.h"

namespace ostrel::dxf {

// The class map of a marker in the record's map; a missing marker is a missing-key error.
const document::DxfClassMap &RequireSubClass(const document::DxfMap &map, std::string_view marker);
// Codes every entity reads through the common entity codes that the class maps of lines, points,
// circles, arcs, light polylines, inserts, texts and attributes do not hold: their readers leave them to the
// common codes without a look at their own maps.
inline bool IsCommonEntityCode(int code)
{
    // 5, 6, 8, 48, 60, 62, 67, 100 and 102 as bits of two words.
    constexpr uint64_t low = (1ull << 5) | (1ull << 6) | (1ull << 8) | (1ull << 48) | (1ull << 60) | (1ull << 62);
    constexpr uint64_t high = (1ull << (67 - 64)) | (1ull << (100 - 64)) | (1ull << (102 - 64));
    if (unsigned(code) < 64) return (low >> code) & 1;
    if (unsigned(code) < 128) return (high >> (code - 64)) & 1;
    return code == 330 || code == 347 || code == 370 || code == 420 || code == 430 || code == 440 || code == 1001;
}

// The templates the dispatch creates around a new entity (or placeholder) of each kind.
std::shared_ptr<io::CadEntityTemplate> NewInsertTemplate();
std::shared_ptr<io::CadEntityTemplate> NewLeaderTemplate();
std::shared_ptr<io::CadEntityTemplate> NewShapeTemplate();
std::shared_ptr<io::CadEntityTemplate> NewSplineTemplate();
std::shared_ptr<io::CadEntityTemplate> NewToleranceTemplate();
std::shared_ptr<io::CadEntityTemplate> NewViewportTemplate();
std::shared_ptr<io::CadEntityTemplate> NewTextTemplate();
std::shared_ptr<io::CadEntityTemplate> NewMTextTemplate();
std::shared_ptr<io::CadEntityTemplate> NewAttributeTemplate();
std::shared_ptr<io::CadEntityTemplate> NewAttributeDefinitionTemplate();
std::shared_ptr<io::CadEntityTemplate> NewPolylineTemplate();
std::shared_ptr<io::CadEntityTemplate> NewVertexTemplate();

// dxf_entity_readers.cpp (the readers of lines, points, circles, arcs and light polylines are in
// dxf_primitive_readers.h)
bool ReadShape(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadTolerance(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadViewport(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadInsert(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadSpline(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadLeader(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
// An INSERT record with the ATTRIB records and the SEQEND that follow it.
std::shared_ptr<io::CadEntityTemplate> ReadInsertRecord(DxfSectionReaderBase &base);

// dxf_text_readers.cpp
bool ReadTextEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadAttributeDefinition(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
// Entered on the 101 group; reads the rest of the record as column data and stops on the 0
// group of the next record.
void ReadColumnData(DxfSectionReaderBase &base, entities::MText &mtext);

// dxf_polyline_readers.cpp
// A POLYLINE record with its VERTEX and SEQEND records; null for a polyline of no kind.
std::shared_ptr<io::CadEntityTemplate> ReadPolylineRecord(DxfSectionReaderBase &base);
std::shared_ptr<io::CadEntityTemplate> ReadLegacyPolyline(DxfSectionReaderBase &base);
bool ReadPolyline(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadVertex(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);

// dxf_dimension_reader.cpp
std::shared_ptr<io::CadEntityTemplate> NewDimensionTemplate();
bool ReadDimension(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
// False, with the warning, for a record that never named its kind.
bool KeepDimension(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl);

// dxf_hatch_reader.cpp
std::shared_ptr<io::CadEntityTemplate> NewHatchTemplate();
bool ReadHatch(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);

// dxf_image_proxy_readers.cpp
std::shared_ptr<io::CadEntityTemplate> NewRasterImageTemplate();
std::shared_ptr<io::CadEntityTemplate> NewWipeoutTemplate();
std::shared_ptr<io::CadEntityTemplate> NewPdfUnderlayTemplate();
std::shared_ptr<io::CadEntityTemplate> NewOle2FrameTemplate();
std::shared_ptr<io::CadEntityTemplate> NewProxyEntityTemplate();
bool ReadWipeoutBase(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadUnderlayEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadOle2Frame(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadProxyEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);

// dxf_mesh_mline_readers.cpp
std::shared_ptr<io::CadEntityTemplate> NewMeshTemplate();
std::shared_ptr<io::CadEntityTemplate> NewMLineTemplate();
bool ReadMesh(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadMLine(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);

// dxf_modeler_readers.cpp
// A modeler-geometry template around a new T.
template <class T> std::shared_ptr<io::CadEntityTemplate> NewModelerTemplate()
{
    return std::make_shared<io::CadModelerGeometryTemplateT<T>>();
}
std::shared_ptr<io::CadEntityTemplate> NewSolid3DTemplate();
// REGION and BODY; `subclass` names the class map of the other groups (the entity's own when
// empty).
bool ReadModelerGeometry(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadSolid3d(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);
bool ReadSurfaceEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);

// dxf_mleader_reader.cpp
std::shared_ptr<io::CadEntityTemplate> NewMLeaderTemplate();
bool ReadMLeader(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);

// dxf_table_reader.cpp
std::shared_ptr<io::CadEntityTemplate> NewTableEntityTemplate();
bool ReadTableEntity(DxfSectionReaderBase &base, io::CadEntityTemplate &tmpl, document::DxfMap &map, std::string_view subclass);

} // namespace ostrel::dxf
