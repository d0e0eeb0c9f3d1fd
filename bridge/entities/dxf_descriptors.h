// The DXF descriptions of the entity classes.
#pragma once

#include "document/class_descriptor.h"

namespace ostrel::entities {

const document::ClassDescriptor &EntityDescriptor();
const document::ClassDescriptor &LineDescriptor();
const document::ClassDescriptor &SplineDescriptor();
const document::ClassDescriptor &PointDescriptor();
const document::ClassDescriptor &RayDescriptor();
const document::ClassDescriptor &XLineDescriptor();
// SEQEND: no marker of its own.
const document::ClassDescriptor &SeqendDescriptor();
const document::ClassDescriptor &CircleDescriptor();
const document::ClassDescriptor &ArcDescriptor();
const document::ClassDescriptor &EllipseDescriptor();
const document::ClassDescriptor &Face3DDescriptor();
const document::ClassDescriptor &SolidDescriptor();
// The modeller kinds: BODY and REGION add no marker to AcDbModelerGeometry.
const document::ClassDescriptor &ModelerGeometryDescriptor();
const document::ClassDescriptor &CadBodyDescriptor();
const document::ClassDescriptor &RegionDescriptor();
const document::ClassDescriptor &Solid3DDescriptor();
const document::ClassDescriptor &SurfaceDescriptor();
const document::ClassDescriptor &ExtrudedSurfaceDescriptor();
const document::ClassDescriptor &LoftedSurfaceDescriptor();
const document::ClassDescriptor &NurbSurfaceDescriptor();
const document::ClassDescriptor &PlaneSurfaceDescriptor();
const document::ClassDescriptor &RevolvedSurfaceDescriptor();
const document::ClassDescriptor &SweptSurfaceDescriptor();
// Vertex: the empty marker AcDbVertex; its kinds add their own marker and no codes.
const document::ClassDescriptor &VertexDescriptor();
const document::ClassDescriptor &Vertex2DDescriptor();
const document::ClassDescriptor &Vertex3DDescriptor();
const document::ClassDescriptor &PolygonMeshVertexDescriptor();
const document::ClassDescriptor &VertexFaceMeshDescriptor();
const document::ClassDescriptor &VertexFaceRecordDescriptor();
const document::ClassDescriptor &LwPolylineDescriptor();
// POLYLINE: no marker of its own; each kind adds its marker.
const document::ClassDescriptor &PolylineDescriptor();
const document::ClassDescriptor &Polyline2DDescriptor();
const document::ClassDescriptor &Polyline3DDescriptor();
const document::ClassDescriptor &PolyfaceMeshDescriptor();
const document::ClassDescriptor &PolygonMeshDescriptor();

// The carried entities (entities/carried_entities_dxf.cpp).
const document::ClassDescriptor &ProxyEntityDescriptor();
const document::ClassDescriptor &Ole2FrameDescriptor();
// The vertical products' entities carry no DXF codes: their descriptions only name them.
const document::ClassDescriptor &WallDescriptor();
const document::ClassDescriptor &AcmBalloonDescriptor();
const document::ClassDescriptor &AcmPartListDescriptor();
const document::ClassDescriptor &AcmPartRefDescriptor();

// Multilines, meshes, images, wipeouts and underlays (entities/image_mline_dxf.cpp). The image
// and underlay bases have no marker: their codes go under the kind's marker.
const document::ClassDescriptor &MLineDescriptor();
const document::ClassDescriptor &MeshDescriptor();
const document::ClassDescriptor &CadWipeoutBaseDescriptor();
const document::ClassDescriptor &RasterImageDescriptor();
const document::ClassDescriptor &WipeoutDescriptor();
const document::ClassDescriptor &UnderlayEntityDescriptor();
const document::ClassDescriptor &PdfUnderlayDescriptor();

// The hatch (entities/hatch_dxf.cpp).
const document::ClassDescriptor &HatchDescriptor();

// The leader (entities/leader_dxf.cpp).
const document::ClassDescriptor &LeaderDescriptor();

// The dimensions (entities/dimension_dxf.cpp). Dimension is abstract: its codes go under
// AcDbDimension before the kind's marker.
const document::ClassDescriptor &DimensionDescriptor();
const document::ClassDescriptor &DimensionAlignedDescriptor();
const document::ClassDescriptor &DimensionLinearDescriptor();
const document::ClassDescriptor &DimensionAngular2LineDescriptor();
const document::ClassDescriptor &DimensionAngular3PtDescriptor();
const document::ClassDescriptor &DimensionArcDescriptor();
const document::ClassDescriptor &DimensionDiameterDescriptor();
const document::ClassDescriptor &DimensionRadiusDescriptor();
const document::ClassDescriptor &DimensionOrdinateDescriptor();

// The multileader (entities/multileader_dxf.cpp) and the table entity
// (entities/table_entity_dxf.cpp).
const document::ClassDescriptor &MultiLeaderDescriptor();
const document::ClassDescriptor &TableEntityDescriptor();

// The geometric tolerance and the shape (entities/tolerance_shape_dxf.cpp).
const document::ClassDescriptor &ToleranceDescriptor();
const document::ClassDescriptor &ShapeDescriptor();

} // namespace ostrel::entities
