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
// Vertex: the empty marker AcDbVertex; its kinds add their own marker and no codes.
const document::ClassDescriptor &VertexDescriptor();
const document::ClassDescriptor &Vertex2DDescriptor();
const document::ClassDescriptor &Vertex3DDescriptor();
const document::ClassDescriptor &PolygonMeshVertexDescriptor();
const document::ClassDescriptor &VertexFaceMeshDescriptor();
const document::ClassDescriptor &VertexFaceRecordDescriptor();

} // namespace ostrel::entities
